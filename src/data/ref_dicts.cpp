/*
 * Reads the reference tables of the open account set into global dictionaries and answers small
 * look-ups against that database. InitSysParms, InitYHType and InitMemGrade each empty their
 * dictionaries and fill them anew, so what they hold is as old as the last load. Units and
 * currencies are loaded row by row with each failure contained, whereas the member dictionaries
 * give up at the first one. UpdateMemGrade relies on the order in which InitMemGrade adds the
 * grades. The look-ups by code and by ID go to the database each time.
 */
#include "ref_dicts.h"

#include "app/session.h"
#include "app/sys_parms.h"
#include "core/error_block.h"
#include "core/error_log.h"
#include "core/msg_box.h"
#include "core/text_convert.h"
#include "grid_load.h"
#include "platform/db/db_error.h"
#include "platform/db/vollex11_conn.h"
#include "platform/vb/vb_error.h"

#include <cmath>

KeyedDict<clsUnit> gDicUnit;
KeyedDict<clsUnit> gDicMoney;
KeyedDict<clsCalcParm> gDicYHType;
KeyedDict<clsCalcParm> gDicMemGrade;
QString gCurMoney;

namespace mdlSystem {

namespace {

const char* kModule = "mdlSystem";

QString valueText(vdb::Recordset& rs, const char* column) {
    return mdlGridEx::GridCellText(rs.Value(QString::fromLatin1(column)));
}

// Throws rather than returning null, so callers need it inside something that handles a VbError.
vdb::Vollex11Conn& accountSet() {
    if (!gSession.DbConn) throw vb::VbError(91, QStringLiteral("对象变量未设置"));
    return *gSession.DbConn;
}

// Fills the dictionary from the unit or currency table, every row on its own; answers the base of the
// last row read.
QString loadUnits(KeyedDict<clsUnit>& dict, const QString& table) {
    // Emptied before the query: a failed load leaves no old entries, and pointers obtained from
    // Find are invalid from here on.
    dict.Clear();
    QString base;
    vdb::RecordsetPtr rs;
    ErrorBlock(kModule, "InitSysParms", QString(), [&] {
        rs = accountSet().OpenOrRaise(QStringLiteral("Select * From ") + table +
                                      QStringLiteral(" Order By OrderNo"));
    });
    // Still null when the block above caught a failure; the base is then empty.
    if (!rs) return base;
    for (; !rs->EOF_(); rs->MoveNext()) {
        clsUnit unit;
        // Each row has three blocks of its own, so a failure in one still lets the next run with
        // what unit holds by then.
        ErrorBlock(kModule, "InitSysParms", QString(), [&] {
            unit.BaseUnit = valueText(*rs, "BaseUnit");
            // Taken before the name is read, so a row whose name fails still counts for the base.
            base = unit.BaseUnit;
            unit.name = valueText(*rs, "Name");
        });
        ErrorBlock(kModule, "InitSysParms", table + QLatin1Char('|') + unit.name, [&] {
            const QString xs = valueText(*rs, "XS").trimmed();
            bool ok = false;
            const double value = xs.toDouble(&ok);
            if (ok && std::isfinite(value)) {
                unit.dXS = value;
                return;
            }
            // A factor of 0 would turn every quantity or amount converted with it into 0.
            unit.dXS = 1;
            // Thrown after the factor is set, only to have the block log it; the row is still
            // added below with factor 1.
            throw vb::VbError(vb::ErrNo::TypeMismatch,
                              QStringLiteral("换算系数不是数字：[%1]，按 1 计算").arg(xs));
        });
        const QString key = unit.name + QLatin1Char('K');
        ErrorBlock(kModule, "InitSysParms", table + QLatin1Char('|') + unit.name, [&] {
            if (!dict.Add(key, unit))
                throw vb::VbError(457, QStringLiteral("此键已与该集合的一个元素相关联"));
        });
    }
    return base;
}

// Discount types and grades: stops at the first failure, keeping what it read before it.
void loadMemberDict(KeyedDict<clsCalcParm>& dict, const char* procedure, const QString& sql,
                    const char* valueColumn, const char* codeColumn) {
    dict.Clear();
    // One block around the whole loop: an exception from any row leaves it, and the entries added
    // before stay.
    ErrorBlock(kModule, procedure, QString(), [&] {
        auto rs = accountSet().OpenOrRaise(sql);
        for (; !rs->EOF_(); rs->MoveNext()) {
            clsCalcParm parm;
            parm.key = valueText(*rs, "ID") + QLatin1Char('K');
            const QVariant name = rs->Value(QStringLiteral("Name"));
            // Checked on the raw value, because toString would turn a Null into an empty name.
            if (!name.isValid() || name.isNull()) throw vb::VbError(94, QStringLiteral("无效使用 Null"));
            parm.name = name.toString();
            // Reads the leading number of the text.
            parm.Value = mdlConvert::LeadingValue(valueText(*rs, valueColumn));
            parm.Code = valueText(*rs, codeColumn);
            if (!dict.Add(parm.key, parm))
                throw vb::VbError(457, QStringLiteral("此键已与该集合的一个元素相关联"));
        }
    });
}

} // namespace

void InitSysParms() {
    // The units' base is dropped; only the currency table's base goes on to gCurMoney.
    loadUnits(gDicUnit, QStringLiteral("Sys_UnitTran"));
    QString base = loadUnits(gDicMoney, QStringLiteral("Sys_MoneyTran"));
    ErrorBlock(kModule, "InitSysParms", QString(), [&] { LoadSysParms(); });
    if (base.isEmpty()) base = QStringLiteral("人民币");
    // Assigned after LoadSysParms, so the currency table or the default has the last word here.
    gCurMoney = base;
}

void InitYHType() {
    loadMemberDict(gDicYHType, "InitYHType", QStringLiteral("Select * From Mem_YHType "), "Agio", "YHType");
}

// The descending order is what UpdateMemGrade needs: its first match is then the highest grade.
void InitMemGrade() {
    loadMemberDict(gDicMemGrade, "InitMemGrade",
                   QStringLiteral("Select * From Mem_Grade Order By Data Desc "), "Data", "Agio");
}

bool UpdateMemGrade(int memberId, double amount) {
    // A failed or empty load leaves the count at 0, so the next call queries again.
    if (gDicMemGrade.Count() == 0) InitMemGrade();
    for (const auto& [key, grade] : gDicMemGrade) {
        // Strictly below: with thresholds 5000, 1000 and 0, an amount of 1000 gets the grade of 0,
        // and 1000.01 that of 1000.
        if (!(grade.Value < amount)) continue;
        // YHAgio is a text column: it gets the rate's plain text ("0.9", "1"), not a driver's rendering
        // of a double ("1.0" on one engine, "1" on another).
        const QString agio = mdlGridEx::GridCellText(mdlConvert::LeadingValue(grade.Code));
        return accountSet().ExecuteP(QStringLiteral("Update Member Set YHAgio=? ,MemGrade=? Where ID=?"),
                                     {agio, grade.name, memberId}, 600);
    }
    return false;
}

QString GetMemberInfoText(int orderType, const QString& customer, QString& orderMemGrade,
                          vdb::Recordset& member) {
    // Returns before touching orderMemGrade or reading member, so other kinds need no valid row.
    if (orderType != 46 && orderType != 47) return QString();
    orderMemGrade = valueText(member, "MemGrade");
    return QStringLiteral("客户：") + customer + QStringLiteral(" 等级:") + orderMemGrade +
           QStringLiteral(" 可用金额:") + valueText(member, "TotalJE") + QStringLiteral(" 可用积分:") +
           valueText(member, "TotalJF");
}

int GetIDByCode(const QString& code, const QString& table) {
    int id = 0;
    // A failure is swallowed here without a message, so 0 can mean either no such code or an
    // unreadable table.
    vdb::SkipFailure([&] {
        auto rs = accountSet().OpenOrRaise(
            QStringLiteral("Select * From ") + table + QStringLiteral(" Where Code=?"), {code});
        // Only the first row counts when several share the code.
        if (!rs->EOF_()) id = mdlConvert::LeadingOf(valueText(*rs, "ID")).value_or(0);
    });
    return id;
}

int GetGridTypeByID(const QString& table, int id) {
    int type = 0;
    try {
        auto rs = accountSet().OpenOrRaise(QStringLiteral("Select GridType From ") + table +
                                           QStringLiteral(" Where ID=") + QString::number(id));
        if (!rs->EOF_()) type = mdlConvert::LeadingOf(valueText(*rs, "GridType")).value_or(0);
        rs->Close();
    } catch (const vb::VbError& e) {
        // type is still 0 unless the failure came after it was read, as from Close.
        MsgBox(e.Description(), vbExclamation);
    }
    return type;
}

} // namespace mdlSystem
