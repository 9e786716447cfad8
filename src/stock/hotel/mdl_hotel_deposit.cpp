// Deposits of a room bill and a member's running totals.
#include "core/dates.h"
#include "core/error_block.h"
#include "core/text_convert.h"
#include "data/record_ids.h"
#include "data/ref_dicts.h"
#include "data/tree_index.h"
#include "platform/db/db_error.h"
#include "platform/db/recordset.h"
#include "platform/db/vollex11_conn.h"
#include "stock/hotel/cls_hotel.h"
#include "stock/hotel/mdl_hotel.h"
#include "stock/hotel/mdl_hotel_support.h"

namespace mdlHotel {

// Stores one deposit of a room bill and refreshes the bill's deposit total, and separately
// recomputes a member's running totals. Both totals are summed again from stored rows inside the
// transaction instead of being adjusted by a difference, so a replaced deposit is not counted
// twice. HotelAddYJ takes the ID lock, replaces the row, then updates the bill; rec.YJMoney goes
// in as this deposit and comes out as the bill's total, so it must be set again before another
// save. SavePropEx uses its table name just to decide whether to recompute.
bool HotelAddYJ(clsHotel& rec, const QString& billCode, vdb::Vollex11Conn* conn) {
    return ErrorBlock("dlgOrder", "HotelAddYJ", {}, [&] {
        vdb::Vollex11Conn& c = HotelConnOrRaise(conn);
        double total = rec.YJMoney;
        vdb::RunInTransaction(c, [&] {
            // The lock comes before GetNewID below, so that two saves at once do not draw the same
            // ID.
            if (!c.LockForNewID(QStringLiteral("Hotel_YJGL"))) vdb::RaiseDbError(c);
            // A deposit saved again replaces its earlier row.
            c.ExecuteOrRaise(QStringLiteral("Delete From Hotel_YJGL Where BillCode=?"), {rec.BillCode});
            auto rs = c.OpenOrRaise(QStringLiteral("Select * From Hotel_YJGL Where BillCode=?"), {billCode});
            rs->AddNew();
            // The record's own fields go in first; the values set after this line take precedence
            // over what Serial wrote.
            rec.Serial(false, *rs);
            rs->SetValue(QStringLiteral("ID"), mdlIndex::GetNewID(c, QStringLiteral("Hotel_YJGL")));
            rs->SetValue(QStringLiteral("RelBillCode"), billCode);
            rs->SetValue(QStringLiteral("TotalPrice"), rec.YJMoney);
            // A deposit without a payment mode, or with a negative amount whatever its mode, is
            // stored as cash.
            if (rec.SKMode.isEmpty() || rec.YJMoney < 0)
                rs->SetValue(QStringLiteral("SKMode"), QStringLiteral("现金"));
            rs->SetValue(QStringLiteral("BillDate"), FmtDateTime(mdlSystem::Now()));
            if (!rs->Update()) vb::Err().Raise(vb::ErrNo::InvalidArgument, rs->LastError());
            rs.reset();
            c.ExecuteOrRaise(QStringLiteral("Update Hotel_BKKD Set YZDays=YZDays+? Where  BillCode=?"),
                             {rec.XZDays, billCode});
            bool isNull = false;
            // Summed after the insert and in the same transaction, so the new row counts: rows of
            // 200, 100 and -50 give 250.
            total = mdlJxc::GetSumByWhere(&c, QStringLiteral("Hotel_YJGL"), QStringLiteral("TotalPrice"),
                                          QStringLiteral("RelBillCode=?"), {billCode}, &isNull);
            c.ExecuteOrRaise(QStringLiteral("Update Hotel_BKKD Set YJMoney=? Where BillCode=?"),
                             {total, billCode});
        });
        // Set once the transaction has ended, so a rollback leaves rec with the amount that was
        // entered.
        rec.YJMoney = total;
    });
}

bool SavePropEx(const QString& table, const QString& memberCode, vdb::Vollex11Conn* conn) {
    return ErrorBlock("dlgOrder", "SavePropEx", {}, [&] {
        vdb::Vollex11Conn& c = HotelConnOrRaise(conn);
        vdb::RowsRead member;
        if (!c.ReadRows(QStringLiteral("Select ID From Member Where Code=?"), {memberCode}, &member))
            vdb::RaiseDbError(c);
        // An unknown member code ends the call without an error and without a change.
        if (member.rows.isEmpty()) return;
        const qint64 id = qint64(mdlJxc::NumberOfValue(member.rows.first().value(0)));
        const QString t = table.toLower();
        if (t != QLatin1String("mem_pay") && t != QLatin1String("jxc_iock") &&
            t != QLatin1String("hotel_sfb"))
            return;
        vdb::RunInTransaction(c, [&] {
            const QString card = QStringLiteral(" And SKMode='储值卡扣除'");
            // The sign turns issues into spending: 100 with InOutType -1 counts +100, a return of
            // 30 with InOutType 1 counts -30, together 70.
            const QString out = QStringLiteral("-1*TotalPrice*InOutType");
            double balance =
                mdlJxc::GetSumByObjID(&c, QStringLiteral("mem_pay"), id, QStringLiteral("JFValue"), {});
            // Stock bills are found by the member's ID, but hotel_sfb rows by his code, so both
            // keys are needed.
            const double spent =
                mdlJxc::GetSumByObjID(&c, QStringLiteral("jxc_iock"), id, out, {}) +
                mdlJxc::GetSumByWhere(&c, QStringLiteral("hotel_sfb"), QStringLiteral("TotalPrice"),
                                      QStringLiteral("CustomerCode=?"), {memberCode});
            const double spentByCard =
                mdlJxc::GetSumByObjID(&c, QStringLiteral("jxc_iock"), id, out, card) +
                mdlJxc::GetSumByWhere(&c, QStringLiteral("hotel_sfb"), QStringLiteral("TotalPrice"),
                                      QStringLiteral("CustomerCode=?") + card, {memberCode});
            // Only card payments reduce the balance: 500 paid in, 300 spent of which 120 by card,
            // leaves 380.
            balance -= spentByCard;
            // Points are those of mem_pay, less order type 47, plus order type 46: 100 - 20 + 50 =
            // 130.
            const double points =
                mdlJxc::GetSumByObjID(&c, QStringLiteral("mem_pay"), id, QStringLiteral("JF"), {}) +
                mdlJxc::GetSumByObjID(&c, QStringLiteral("jxc_iock"), id, QStringLiteral("-1*TotalJF"),
                                      QStringLiteral(" And OrderType=47")) +
                mdlJxc::GetSumByObjID(&c, QStringLiteral("jxc_iock"), id, QStringLiteral("TotalJF"),
                                      QStringLiteral(" And OrderType=46"));
            c.ExecuteOrRaise(QStringLiteral("Update Member Set TotalJE =? ,TotalJF=?,TotalXF=? Where ID=?"),
                             {balance, mdlConvert::NumberText(points), spent, id});
            c.ExecuteOrRaise(QStringLiteral("Update Member Set TotalXFCZK =?  Where ID=?"),
                             {spentByCard, id});
            // The grade is written in a nested level of its own: a member without a grade above his
            // points keeps his grade and the totals stand.
            vdb::TransGuard grade(c);
            if (mdlSystem::UpdateMemGrade(int(id), points))
                grade.Commit();
            else
                grade.Rollback();
        });
    });
}

} // namespace mdlHotel
