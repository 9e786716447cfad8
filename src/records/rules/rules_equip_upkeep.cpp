// The upkeep branches of the after-save rules: an item's maintenance and upkeep dates, the derived
// columns of accident and working-day records, and the cost lines of what was saved.
#include "core/period_dates.h"
#include "data/tree_index.h"
#include "platform/db/recordset.h"
#include "platform/db/vollex11_conn.h"
#include "records/rules/equip_rules.h"
#include "records/rules/rel_dispatch.h"

#include <QDateTime>
#include <cmath>

namespace mdlControl {

namespace {

// The item's last maintenance date from its latest maintenance record, then its next maintenance
// date: BeginDate plus WXPeriod months before the first maintenance, EditDate plus WXPeriod after.
void upkeepMaintenance(const RelDataCall& c) {
    vdb::Vollex11Conn& conn = RelConn();
    auto rs = RelLatestRow(QStringLiteral("Equip_WX"), c.objID, QStringLiteral("WXDate"));
    if (!rs->EOF_()) {
        const QVariant last = rs->Value(QStringLiteral("WXDate"));
        // A record without a date leaves the item's date as it was.
        if (last.isValid() && !last.isNull())
            conn.ExecuteOrRaise(QStringLiteral("Update EquipMent Set EditDate =? Where ID=?"),
                                {last, c.objID});
    }
    conn.ExecuteOrRaise(QStringLiteral("Update EquipMent Set WXDateN =DateAdd('m',WXPeriod,BeginDate) Where "
                                       "EditDate is null And ID=?"),
                        {c.objID});
    conn.ExecuteOrRaise(QStringLiteral("Update EquipMent Set WXDateN =DateAdd('m',WXPeriod,EditDate) Where "
                                       "EditDate is not  null And ID=?"),
                        {c.objID});
    EquipADDFYMX(c.tableName, c.recordID);
}

// The saved upkeep's next date (its date plus the item's upkeep period in months), then the item's
// next upkeep date from the latest of its upkeep records.
void upkeepService(const RelDataCall& c) {
    vdb::Vollex11Conn& conn = RelConn();
    double period = 0;
    {
        auto item = mdlJxc::OpenRsByID(int(c.objID), &conn, QStringLiteral("Equipment"));
        if (!item->EOF_()) period = std::nearbyint(RelNumber(*item, QStringLiteral("BYPeriod")));
    }
    // Without a usable date in the window (a list, no such field, no date) the saved record keeps its
    // next date.
    const QDateTime done = mdlSystem::DateFromText(c.CtrlText(QStringLiteral("BYDate")));
    if (done.isValid() && std::fabs(period) < 1e5) {
        const QDateTime next(done.date().addMonths(int(period)), QTime(0, 0));
        conn.ExecuteOrRaise(QStringLiteral("Update Equip_BY Set  BYDateN=? Where ID=?"), {next, c.recordID});
    }
    auto latest = RelConn().OpenOrRaise(
        QStringLiteral("Select Top 1 * From Equip_BY Where ObjID=? order by BYDateN desc"), {c.objID});
    if (latest->EOF_()) return;
    const QVariant next = latest->Value(QStringLiteral("BYDateN"));
    if (next.isValid() && !next.isNull())
        conn.ExecuteOrRaise(QStringLiteral("Update EquipMent Set BYDateN =? Where ID=?"), {next, c.objID});
}

void upkeepCostOnly(const RelDataCall& c) {
    EquipADDFYMX(c.tableName, c.recordID);
}

void upkeepAccident(const RelDataCall& c) {
    RelConn().ExecuteOrRaise(QStringLiteral("Update EQUIP_SG  Set SGSumFY=TJFY+SGSHMoney Where ID =?"),
                             {c.recordID});
    EquipADDFYMX(c.tableName, c.recordID);
}

// The ratios of a working-day record. A ratio over a zero divisor is not written: the column keeps
// its value and what is computed from it later uses that value.
void upkeepWorkingDays(const RelDataCall& c) {
    static const char* const kRatioSteps[][2] = {
        {"PerCQ = CQDays / ZDDays", "ZDDays"},
        {"PerWH = (ZDDays - WXDays) / ZDDays", "ZDDays"},
        {"YHYX = Amount / LJYZhours", "LJYZhours"},
        {"YHJC = YHYX - YHED", nullptr},
        {"JCRY =  YHED *LJYZhours/100 -Amount", nullptr},
        {"JCJE =  JCRY*Price", nullptr},
        {"YZMoney = LJYZHours*PriceED", nullptr},
    };
    vdb::Vollex11Conn& conn = RelConn();
    for (const auto& step : kRatioSteps) {
        QString sql = QStringLiteral("Update ") + c.tableName + QStringLiteral(" Set   ") +
                      QString::fromLatin1(step[0]) + QStringLiteral(" Where ID=?");
        if (step[1]) {
            const QString divisor = QString::fromLatin1(step[1]);
            sql += QStringLiteral(" And (") + divisor + QStringLiteral(" Is Null Or ") + divisor +
                   QStringLiteral("<>0)");
        }
        conn.ExecuteOrRaise(sql, {c.recordID});
    }
    EquipADDFYMX(c.tableName, c.recordID);
}

} // namespace

void installEquipUpkeepBranches() {
    RegisterRelBranch({QStringLiteral("EQUIP_WX")}, upkeepMaintenance);
    RegisterRelBranch({QStringLiteral("EQUIP_BY")}, upkeepService);
    RegisterRelBranch({QStringLiteral("EQUIP_RY")}, upkeepCostOnly);
    RegisterRelBranch({QStringLiteral("EQUIP_SG")}, upkeepAccident);
    RegisterRelBranch({QStringLiteral("EQUIP_DAYS")}, upkeepWorkingDays);
    RegisterRelBranch({QStringLiteral("EQUIP_FYM")}, upkeepCostOnly);
    RegisterRelBranch({QStringLiteral("EQUIP_ZJDETAIL")}, upkeepCostOnly);
}

} // namespace mdlControl
