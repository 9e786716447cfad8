/*
 * Keeps the account set's parameters in three forms: rows of Pub_ParmSet, a text cache keyed by
 * code, and typed fields in gParms and gSession. LoadSysParms reads the rows into the cache and
 * then derives the typed fields from it, filling an empty table first. Later reads go through the
 * cache, the table or the kept reads, depending on the getter. Writes update the row and the cache
 * but not the typed fields, which follow at the next LoadSysParms. Table access goes through
 * gSession.DbConn, so the connection has to be open before the load.
 */
#include "app/sys_parms.h"

#include "app/cfg_import.h"
#include "app/kept_reads.h"
#include "app/session.h"
#include "app/sys_db.h"
#include "core/msg_box.h"
#include "core/text_convert.h"
#include "platform/db/vollex11_conn.h"
#include "platform/vb/vb_error.h"

#include <functional>

ParmsRecord gParms;
// Code to value, as text. QHash compares keys by case, so a caller must spell a code exactly as
// its row does to hit the cache.
QHash<QString, QString> gParmCache;

namespace mdlSystem {
namespace {

// Value holds text here: parameters carry host names, paths and field lists as well as numbers.
const char* const kCreateParmTable =
    "CREATE TABLE [Pub_ParmSet] (  [ParentID] [int] NULL  DEFAULT (0),  [ID] [int] NULL  DEFAULT (0), "
    "[Code] [nvarchar] (50) NULL , [Name] [nvarchar] (50) NULL , [OrderNo] [int] NULL  DEFAULT (0), "
    "[Value] [ntext] NULL  DEFAULT ('0'),  [IsSys] [int] NULL )ON [PRIMARY]";

// Used when the template copy brings no rows. InitParmTable writes them under ParentID 1, which
// passes the ParentID>=0 filter of LoadSysParms.
const struct {
    const char* code;
    int value;
} kDefaultParms[] = {
    {"NeedAudit", 1},    {"AllowSameMakeOrder", 1}, {"AllowZeroKC", 1},
    {"AllowFKCJZ", 1},   {"THAutoCalcDD", 1},       {"GoodsPriceCalcType", 0},
    {"AutoBuildLLD", 0}, {"AmountLen", 2},          {"MoneyLen", 2},
};

// A null becomes the empty text. Floating values are written with 15 significant digits, which
// hides binary rounding: 0.1 + 0.2 gives "0.3", not "0.30000000000000004".
QString ValueText(const QVariant& v) {
    if (!v.isValid() || v.isNull()) return QString();
    if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float)
        return QString::number(v.toDouble(), 'g', 15);
    return v.toString();
}

// True means the query opened, not that a row exists, so callers still test EOF_. The code is a
// bound value, so quotes in it need no escaping. Failures are not caught here; each caller wraps
// the call in SkipFailure. There is no ParentID filter, so field lists are found too.
bool ParmRowFor(const QString& code, RecordsetPtr* rs) {
    if (!gSession.DbConn) return false;
    *rs = gSession.DbConn->OpenRecordsetP(QStringLiteral("Select * From Pub_ParmSet  Where Code=?"), {code});
    return *rs != nullptr;
}

// The typed fields. A missing code reads as the empty text; "whole" leaves the field as it was when
// the text is no number, "leading" when the number does not fit.
void SetFields() {
    auto text = [](const char* code) { return gParmCache.value(QString::fromLatin1(code)); };
    auto has = [](const char* code) { return gParmCache.contains(QString::fromLatin1(code)); };
    // A code without a row sets the field to 0, so a value from the previous account set does not
    // linger.
    auto whole = [&](const char* code, int& field) {
        if (!has(code)) {
            field = 0;
            return;
        }
        if (auto v = mdlConvert::WholeOf(text(code))) field = *v;
    };
    // `missing` applies only when the code has no row: without a ZDDays row the field becomes 22,
    // while a row holding "0" gives 0.
    auto leading = [&](const char* code, int& field, int missing = 0) {
        if (!has(code)) {
            field = missing;
            return;
        }
        if (auto v = mdlConvert::LeadingOf(text(code))) field = *v;
    };

    gParms.Cess = mdlConvert::LeadingValue(text("Cess"));
    whole("NeedAudit", gParms.NeedAudit);
    whole("AuditSame", gParms.AuditSame);
    whole("AllowSameMakeOrder", gParms.AllowSameMakeOrder);
    whole("OnlySeeMe", gParms.OnlySeeMe);
    whole("YYCheck", gParms.YYCheck);
    whole("DelState", gParms.DelState);
    whole("PrintOne", gParms.PrintOne);
    whole("PrintFlagAuth", gParms.PrintFlagAuth);
    // This switch and the next four belong to the session record, so loading parameters changes
    // gSession as well as gParms.
    whole("UseSysUGruopDept", gSession.UseSysUGruopDept);
    whole("MergeDeptGroup", gSession.MergeDeptGroup);
    whole("UseDftDept", gSession.UseDftDept);
    whole("OnlySeeDept", gSession.OnlySeeDept);
    whole("OnlyOperMe", gSession.OnlyOperMe);
    whole("PrintExec", gParms.PrintExec);
    whole("AllowZeroKC", gParms.AllowZeroKC);
    whole("AllowFKCJZ", gParms.AllowFKCJZ);
    whole("THAutoCalcDD", gParms.THAutoCalcDD);
    leading("GoodsPriceCalcType", gParms.GoodsPriceCalcType);
    leading("AutoBuildLLD", gParms.AutoBuildLLD);
    gParms.StrBarCodeMode = text("StrBarCodeMode");
    leading("AmountLen", gParms.AmountLen);
    leading("MoneyLen", gParms.MoneyLen);
    leading("ZDDays", gParms.ZDDays, 22);
    leading("WHDays", gParms.WHDays, 22);
    leading("UseZRDaysLY", gParms.UseZRDaysLY);
    leading("UseZRDaysWH", gParms.UseZRDaysWH);
    // Pictures are always kept as files.
    gParms.ImgSaveMode = 0;
    gParms.ServerFTP = text("ServerFTP");
    gParms.ServerHTTP = text("ServerHTTP");
    gParms.FtpUser = text("FtpUser");
    gParms.FtpPwd = text("FtpPwd");
    whole("ImgPath", gParms.ImgPath);
    gParms.ServerSharePath = text("ServerSharePath");
    gParms.SoftVerPath = text("SoftVerPath");
    leading("SoftVerDB", gParms.SoftVerDB);
    gParms.SoftVerUser = text("SoftVerUser");
    gParms.SoftVerPwd = text("SoftVerPwd");
    // Held as text but passed through a number first, so the field has one spelling for equal
    // values.
    gParms.UseServerShare = QString::number(mdlConvert::LeadingValue(text("UseServerShare")), 'g', 15);
    leading("FileSaveToDB", gParms.FileSaveToDB);
    // LoadDBVer sets this field too. A missing row writes 0 here, so whichever of the two runs
    // last decides.
    leading("UsePermGroup", gSession.UsePermGroup);
}

} // namespace

void LoadSysParms() {
    // A new login or account set: what was kept of the last one is read again.
    mdlKept::Forget();
    int attempts = 0;
    // Each pass reads the table, and an empty one is filled and read again. With attempts at 0 and
    // then 1 the table is filled; a third empty read finds 2 and gives up, which keeps the loop
    // finite.
    for (;;) {
        gParmCache.clear();
        RecordsetPtr rs;
        if (gSession.DbConn)
            rs = gSession.DbConn->OpenRecordset(
                QStringLiteral("Select * From Pub_ParmSet Where ParentID>=0 Order By ID"), 2, 3, 3, 300);
        // Leaving here skips SetFields: the cache is already cleared, but the typed fields keep
        // their earlier values.
        if (!rs) {
            MsgBox(QStringLiteral("检测到数据库结构过旧，可能需要升级,请联系开发商升级数据库！"),
                   vbExclamation);
            return;
        }
        // Starts as true so that a failing EOF_ counts as an empty table.
        bool empty = true;
        vdb::SkipFailure([&] { empty = rs->EOF_(); });
        if (empty) {
            if (attempts > 1) return;
            QVariant copied;
            vdb::SkipFailure([&] {
                // The template database is opened only when needed, as most loads find rows.
                if (!gDbTemp || !gDbTemp->IsOpen()) OpenDbTemp();
                if (gDbTemp && gDbTemp->IsOpen())
                    copied = DBUpdateTableSysToAdo(*gDbTemp, QStringLiteral("Pub_ParmSet"));
            });
            if (!copied.toBool()) {
                MsgBox(
                    QStringLiteral("系统检测到您的配置文件[tmpvr.sys]不是最新版本！请联系我们升级最新版本！"),
                    vbExclamation);
                InitParmTable();
            }
            ++attempts;
            continue;
        }
        vdb::SkipFailure([&] {
            for (; !rs->EOF_(); rs->MoveNext()) {
                const QString code = ValueText(rs->Value(QStringLiteral("Code")));
                // The first row of a code (lowest ID) wins.
                if (!code.isEmpty() && !gParmCache.contains(code))
                    gParmCache.insert(code, ValueText(rs->Value(QStringLiteral("Value"))));
            }
        });
        break;
    }
    SetFields();
}

// Looks in the cache, then the table, and finally stores the default, so asking for an unknown
// code creates its row. A field list, left out at load, enters the cache on its first request
// here.
QString GetParmStr(const QString& code, const QString& dft) {
    auto it = gParmCache.constFind(code);
    if (it != gParmCache.constEnd()) return *it;
    // Another workstation may have made the code since the last load: its value stands.
    RecordsetPtr rs;
    bool found = false;
    QString stored;
    vdb::SkipFailure([&] {
        if (ParmRowFor(code, &rs) && !rs->EOF_()) {
            stored = ValueText(rs->Value(QStringLiteral("Value")));
            found = true;
        }
    });
    if (found) {
        gParmCache.insert(code, stored);
        return stored;
    }
    SetParmValue(code, dft);
    return dft;
}

// Reads the table each time and neither consults nor fills the cache. An invalid QVariant means no
// connection or a failed read; dft means the code has no row, and nothing is written for it.
QVariant GetParmValue(const QString& code, const QString& dft) {
    QVariant result;
    vdb::SkipFailure([&] {
        RecordsetPtr rs;
        if (!ParmRowFor(code, &rs)) return;
        result = rs->EOF_() ? QVariant(dft) : QVariant(ValueText(rs->Value(QStringLiteral("Value"))));
    });
    return result;
}

// Gives the same three outcomes as GetParmValue, but through the kept reads, which LoadSysParms
// forgets at its start.
QVariant GetParmValueKept(const QString& code, const QString& dft) {
    if (!gSession.DbConn) return QVariant();
    vdb::RowsRead read;
    if (!mdlKept::ReadRows(*gSession.DbConn, QStringLiteral("Select * From Pub_ParmSet  Where Code=?"),
                           {code}, &read))
        return QVariant();
    if (read.rows.isEmpty()) return dft;
    const int value = read.FieldIndex(QStringLiteral("Value"));
    return value < 0 ? QVariant() : QVariant(ValueText(read.rows.first().at(value)));
}

bool WriteParmValue(const QString& code, const QString& value) {
    bool written = false;
    vdb::SkipFailure([&] {
        RecordsetPtr rs;
        if (!ParmRowFor(code, &rs)) return;
        // Only a new row needs its Code set; an existing one just gets the new value.
        if (rs->EOF_()) {
            rs->AddNew();
            rs->SetValue(QStringLiteral("Code"), code);
        }
        rs->SetValue(QStringLiteral("Value"), value);
        // Field lists stay out of the cache at load time.
        if (code.startsWith(QLatin1String("fieldlist"))) rs->SetValue(QStringLiteral("ParentID"), -1);
        written = rs->Update();
        // A refused update would otherwise leave the edit pending on the recordset.
        if (!written) rs->CancelUpdate();
        rs->Close();
    });
    // The cache says what the table holds: a refused write leaves it as it was.
    if (written) gParmCache.insert(code, value);
    return written;
}

// Unlike WriteParmValue it reports no result, so a caller that must know whether the row was
// stored uses that one.
void SetParmValue(const QString& code, const QString& value) {
    WriteParmValue(code, value);
    // The cache takes the value even when the table refused it, until the next load.
    gParmCache.insert(code, value);
}

void InitParmTable() {
    if (!gSession.DbConn) return;
    vdb::Vollex11Conn& conn = *gSession.DbConn;
    bool exists = false;
    vdb::SkipFailure([&] { exists = conn.IsExistTable(QStringLiteral("Pub_ParmSet")); });
    if (!exists) {
        conn.Execute(QString::fromLatin1(kCreateParmTable), 600);
        MsgBox(QStringLiteral("系统参数表不存在，请联系开发商索取最新版本数据库！"), vbOKOnly);
        return;
    }
    // The nine rows land together or not at all.
    bool begun = false, ok = false;
    vdb::SkipFailure([&] {
        // The condition matches no row: the recordset serves only to add new ones.
        RecordsetPtr rs =
            conn.OpenRecordset(QStringLiteral("Select * From Pub_ParmSet Where 1=-1"), 2, 3, 3, 300);
        if (!rs || !(begun = conn.BeginTrans())) return;
        ok = true;
        // After the first refused row, && skips the rest, and ok stays false for the rollback
        // below.
        for (const auto& row : kDefaultParms)
            ok = ok && AddParmRow(*rs, 1, QString::fromLatin1(row.code), row.value);
    });
    // Without a started transaction there is nothing to commit or roll back.
    if (!begun) return;
    if (!ok || !conn.CommitTrans()) conn.RollbackTrans();
}

// Adds without looking for an existing row of the same code, and leaves the cache alone. A raised
// failure and a refused update both return false, so the caller can decide about its transaction.
bool AddParmRow(vdb::Recordset& rs, int parentID, const QString& code, const QVariant& value) {
    bool saved = false;
    vdb::SkipFailure([&] {
        rs.AddNew();
        rs.SetValue(QStringLiteral("Code"), code);
        rs.SetValue(QStringLiteral("ParentID"), parentID);
        rs.SetValue(QStringLiteral("Value"), value);
        saved = rs.Update();
        if (!saved) rs.CancelUpdate();
    });
    return saved;
}

} // namespace mdlSystem
