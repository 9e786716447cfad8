/*
 * Reads the lookup lists of an account set from the database and answers which list serves a
 * field. InitSysComboList fetches the database version before building the registry, because the
 * version decides whether a list's NotDropDown mark counts. The registry belongs to one
 * connection: EnsureTypeListRegistry rebuilds it when gSession holds a different one, and
 * ForgetTypeListRegistry forces a rebuild at the next use. GetTypeDetailList and
 * GetTypeListIDByField do not use the registry but query the open connection on each call, and the
 * latter can also add a missing list.
 */
#include "type_lists.h"

#include "app/session.h"
#include "app/sys_db.h"
#include "core/error_block.h"
#include "core/msg_box.h"
#include "core/text_convert.h"
#include "grid_load.h"
#include "platform/db/db_error.h"
#include "platform/db/vollex11_conn.h"
#include "platform/vb/vb_error.h"
#include "record_ids.h"

#include <QHash>

KeyedDict<clsCalcParm> gDicTypeList;
int gMinorVer = 0;
std::vector<RateTypeEntry> gDicRateType;

namespace mdlSystem {

namespace {

const char* kTypeListsModule = "mdlSystem";

// The connection the registry was built from; null when it is not built.
const vdb::Vollex11Conn* gRegistryConn = nullptr;

// Turns a missing connection into error 91, so callers can use the reference without a null test
// of their own. The reference does not keep the connection alive; the session's pointer does.
vdb::Vollex11Conn& accountSet(const std::shared_ptr<vdb::Vollex11Conn>& conn) {
    if (!conn) throw vb::VbError(91, QStringLiteral("对象变量未设置"));
    return *conn;
}

void buildRegistry(SessionRecord& session) {
    gDicTypeList.Clear();
    // Set before the query runs, so a failed read counts as built too and EnsureTypeListRegistry
    // does not repeat it for the same connection. Without a connection this stays null and the
    // next call tries again.
    gRegistryConn = session.DbConn.get();
    vdb::RecordsetPtr rs;
    // Has its own error block: if the query fails, rs stays null and the loop below is skipped.
    ErrorBlock(kTypeListsModule, "InitSysComboList", QString(), [&] {
        rs = accountSet(session.DbConn).OpenOrRaise(QStringLiteral("Select * From Pub_TypeList Order By ID"));
    });
    for (; rs && !rs->EOF_(); rs->MoveNext()) {
        // One block for each row, so a row that fails is left out and the loop goes on to the
        // next.
        ErrorBlock(kTypeListsModule, "InitSysComboList", QString(), [&] {
            // A column an older account set lacks reads as "": NotDropDown missing, the list is offered.
            const auto text = [&](const char* column) {
                QString value;
                // Only the missing column is tolerated. Any other error leaves the lambda and
                // costs the whole row.
                vdb::SkipFailure({vb::ErrNo::ItemNotFound}, [&] {
                    value = mdlGridEx::GridCellText(rs->Value(QString::fromLatin1(column)));
                });
                return value;
            };
            const QString code = text("Code");
            QString dataField = text("DataField");
            if (dataField.isEmpty()) dataField = QStringLiteral("ID");
            const QString table = text("tblName");
            // Up to version 12 the column is not looked at and counts as 0, so each list is
            // offered. From 13 on, a text such as "1" keeps the list out of the registry.
            const double notDropDown = session.DBVer > 12 ? mdlConvert::LeadingValue(text("NotDropDown")) : 0;
            // Leaves only this row's block, not the loop.
            if (notDropDown != 0) return;
            clsCalcParm parm;
            parm.name = table;
            parm.key = dataField;
            parm.Func = QStringLiteral("null");
            // Codes differing only in letter case share one key: the smallest ID came first and stays.
            gDicTypeList.Add(code.toLower(), parm);
        });
    }
    if (rs) rs->Close();
}

} // namespace

void InitSysComboList(SessionRecord& session) {
    // If the version cannot be read, the assignment does not happen and the registry is built with
    // the DBVer the session already had.
    ErrorBlock(kTypeListsModule, "InitSysComboList", QString(),
               [&] { session.DBVer = LoadDBVer(accountSet(session.DbConn)); });
    buildRegistry(session);
    InitSysParms();
    gMinorVer = 6;
}

void EnsureTypeListRegistry() {
    // Compares addresses only; the remembered connection is never dereferenced, so it may have
    // been closed since.
    if (!gRegistryConn || gRegistryConn != gSession.DbConn.get()) buildRegistry(gSession);
}

void ForgetTypeListRegistry() {
    gDicTypeList.Clear();
    gRegistryConn = nullptr;
}

QString GetTypeDetailList(const QString& code, const QString& table, const QString& dataField) {
    Q_UNUSED(dataField);
    // A table name cannot be bound as a parameter and is joined into the SQL text, hence the
    // check. The code is bound with a question mark and needs none.
    if (!table.isEmpty() && !IsPlainName(table)) return QString();
    QString text;
    try {
        vdb::Vollex11Conn& conn = accountSet(gSession.DbConn);
        vdb::RecordsetPtr rs =
            !table.isEmpty()
                ? conn.OpenOrRaise(QStringLiteral("Select *  From ") + table +
                                   QStringLiteral(" Order By OrderNo"))
                : conn.OpenOrRaise(
                      QStringLiteral("SELECT Pub_TypeDetail.*, Pub_TypeList.Code FROM Pub_TypeDetail "
                                     "INNER JOIN Pub_TypeList ON Pub_TypeDetail.ObjID = "
                                     "Pub_TypeList.ID  Where Pub_TypeList.Code =? Order By "
                                     "Pub_TypeDetail.OrderNo"),
                      {code});
        for (; !rs->EOF_(); rs->MoveNext()) {
            const QString name = mdlGridEx::GridCellText(rs->Value(QStringLiteral("Name")));
            // An entry without a name would leave two bars in a row in the middle of the text, so
            // it is skipped.
            if (!name.isEmpty()) text += QLatin1Char('|') + name;
        }
    } catch (...) {
        // Callers learn of a failure only through the empty result, so the error state is cleared
        // as well. A list that was read but has no entries gives "|" instead.
        vb::Err().Clear();
        return QString();
    }
    return QLatin1Char('|') + text;
}

QString TypeListCodeOfField(const QString& fieldName) {
    // Built once, on the first call. The keys must be written in lower case, because the lookup
    // lowers the field name: "InCk" is sought as "inck" and gives "CkSet".
    static const QHash<QString, QString> codes = [] {
        QHash<QString, QString> h;
        const auto put = [&](std::initializer_list<const char*> names, const char* code) {
            for (const char* n : names)
                h.insert(QString::fromLatin1(n), QString::fromLatin1(code));
        };
        put({"department", "indepartment", "outdepartment", "olddepartment", "newdepartment", "pzdepartment",
             "usedepartment"},
            "Department");
        put({"headship", "oldheadship", "newheadship"}, "HeadShip");
        put({"inck", "outck", "ckname", "ckset"}, "CkSet");
        put({"memcardtype"}, "memcardtype");
        put({"tech", "zcname"}, "Tech");
        put({"pyzw"}, "headship");
        put({"zzmm"}, "Visage");
        put({"skmode", "fkmode"}, "SFKMode");
        put({"inaccount", "outaccount"}, "Bank");
        put({"newbgman"}, "bgman");
        put({"empman", "reqman"}, "empman");
        put({"pzman"}, "pzman");
        put({"customer", "j_corpname"}, "customer");
        // The combo lists serve y_corpname with the vendors, so its list is the vendors' too.
        put({"y_corpname"}, "vender");
        put({"certtype", "idclass"}, "certtype");
        put({"bycont"}, "bytype");
        put({"djcont", "jycont"}, "djtype");
        return h;
    }();
    // An unlisted name comes back with its letter case unchanged, not in the lowered form used for
    // the lookup.
    return codes.value(fieldName.toLower(), fieldName);
}

// Looks up the list's ID and, if there is none, offers to create the list. It can therefore open a
// message box and write to the database. Errors are not caught here, unlike in GetTypeDetailList.
int GetTypeListIDByField(const QString& fieldName) {
    const QString code = TypeListCodeOfField(fieldName);
    vdb::Vollex11Conn& conn = accountSet(gSession.DbConn);
    const QString find = QStringLiteral("Select * From Pub_TypeList  Where Code=?");
    auto rs = conn.OpenOrRaise(find, {code});
    if (!rs->EOF_())
        return mdlConvert::LeadingOf(mdlGridEx::GridCellText(rs->Value(QStringLiteral("ID")))).value_or(0);
    // Closed before the question, so that no recordset stays open while the user decides.
    rs->Close();
    if (MsgBox(QStringLiteral("系统中不存在 字段 【") + code +
                   QStringLiteral("】的下拉内容！单击确定将会自动添加下拉内容"),
               vbOKCancel | vbQuestion) != vbOK)
        return 0;
    // Under the table's key lock, so that two users adding lists at once take different IDs.
    return vdb::RunInTransaction(conn, [&] {
        if (!conn.LockForNewID(QStringLiteral("Pub_TypeList"))) vdb::RaiseDbError(conn);
        // Looks again under the lock, since someone else may have added the list while the message
        // box was open. In that case the existing ID is returned and nothing is inserted.
        auto again = conn.OpenOrRaise(find, {code});
        if (!again->EOF_())
            return mdlConvert::LeadingOf(mdlGridEx::GridCellText(again->Value(QStringLiteral("ID"))))
                .value_or(0);
        // New lists count downwards: with -3 as the smallest ID the new one gets -4. The lock must
        // be held until the insert, or two users could arrive at the same number.
        const int id = mdlIndex::GetMinID(conn, QStringLiteral("Pub_TypeList"), QStringLiteral("ID")) - 1;
        // The code is stored as the list's name too, as no other name is known at this point.
        conn.ExecuteOrRaise(
            QStringLiteral("Insert Into Pub_TypeList (ID, GridType, Code, Name) Values (?, 12, ?, ?)"),
            {id, code, code});
        return id;
    });
}

} // namespace mdlSystem
