// Room rankings (consumption items, payment modes), the year comparison and the stay list.
#include "core/dates.h"
#include "core/text_convert.h"
#include "data/tree_index.h"
#include "platform/db/recordset.h"
#include "platform/db/vollex11_conn.h"
#include "platform/vb/vb_error.h"
#include "reports/analyses/anly_frame.h"
#include "reports/analyses/anly_hotel.h"

namespace mdlHotelAnly {

namespace {

// Copies grouped rows (Name, SumCount, SumJZ, SumPrice) into a ranking table with their discount;
// gives the sums of the rows copied.
struct RankingSums {
    // Totals over the copied groups: jz is the list value, price the amount charged and yh the sum
    // of jz - price. All stay 0 when the query gives no rows.
    double count = 0, jz = 0, yh = 0, price = 0;
};

// The query must deliver the four columns by these names. rowNo is raised before each insert, so a
// caller that starts it at 0 gets rows from 1 and finds the last number used in it afterwards.
RankingSums copyRankingRows(vdb::Vollex11Conn& conn, const QString& sql, const QVariantList& params,
                            const QString& table, int* rowNo) {
    RankingSums sums;
    RecordsetPtr rs = conn.OpenOrRaise(sql, params);
    for (; !rs->EOF_(); rs->MoveNext()) {
        const double count = mdlJxc::NumberOfValue(rs->Value(QStringLiteral("SumCount")));
        const QVariant listValue = rs->Value(QStringLiteral("SumJZ"));
        // A group without a list value cannot give its discount: the run ends there.
        if (listValue.isNull()) throw vb::VbError(94, QStringLiteral("无效使用 Null"));
        const double jz = mdlJxc::NumberOfValue(listValue);
        const double price = mdlJxc::NumberOfValue(rs->Value(QStringLiteral("SumPrice")));
        const QVariant name = rs->Value(QStringLiteral("Name"));
        // The discount is derived here, not read: a list value of 500 charged at 450 stores 50,
        // and a charge above the list value stores a negative discount. A Null name is stored as
        // empty text.
        conn.ExecuteOrRaise(
            QStringLiteral("Insert Into ") + table +
                QStringLiteral(" (RowNo, Name, SumCount, SumJZ, SumYHMoney, SumPrice) Values (?,?,?,?,?,?)"),
            {++*rowNo, name.isNull() ? QVariant(QString()) : QVariant(name.toString()), count, jz, jz - price,
             price});
        sums.count += count;
        sums.jz += jz;
        sums.yh += jz - price;
        sums.price += price;
    }
    return sums;
}

// The figures of one month from the consumption lines.
struct RoomMonth {
    // kfl is a fraction of the room days, not a percentage; revenue takes in goods as well as room
    // lines, while the other figures come from room lines only.
    double lines = 0, kfl = 0, fees = 0, perPrice = 0, revenue = 0;
};

RoomMonth roomMonth(vdb::Vollex11Conn& conn, int year, int month, int rooms) {
    const QDateTime from(QDate(year, month, 1), QTime(0, 0));
    // The first of the next month is the excluded bound, so every time on the last day counts;
    // December runs up to 1 January of the following year.
    const QDateTime to = from.addMonths(1);
    RoomMonth m;
    RecordsetPtr rs = conn.OpenOrRaise(
        QStringLiteral(
            "Select Sum(SumP)  As SumFJFY ,Sum(Amount) As SumAmount, Count(*) As SumFJS From v_HotelXF "
            "Where XFDate>=? And XFDate<? And IsRoom=1"),
        {from, to});
    // Sums without a Group By give one row even for a month without lines, so no end-of-rows check
    // is needed. These values must be read before rs is reused below.
    const double amount = mdlJxc::NumberOfValue(rs->Value(QStringLiteral("SumAmount")));
    m.lines = mdlJxc::NumberOfValue(rs->Value(QStringLiteral("SumFJS")));
    m.fees = mdlJxc::NumberOfValue(rs->Value(QStringLiteral("SumFJFY")));
    rs = conn.OpenOrRaise(
        QStringLiteral("Select Sum(SumP)  As SumPrice From v_HotelXF Where XFDate>=? And XFDate<?"),
        {from, to});
    m.revenue = mdlJxc::NumberOfValue(rs->Value(QStringLiteral("SumPrice")));
    const qint64 roomDays = qint64(rooms) * mdlSystem::GetMonthDays(year, month);
    // No rooms: the division fails and the run ends, as a division by zero does.
    if (roomDays == 0) throw vb::VbError(11, QStringLiteral("除数为零"));
    // With 20 rooms in a 30-day month, 450 room lines over 600 room days give 0.75.
    m.kfl = m.lines / double(roomDays);
    // An amount of zero or less is replaced by 1, so the average then equals the fees; otherwise
    // fees of 600 over an amount of 4 give 150.
    m.perPrice = m.fees / (amount > 0 ? amount : 1.0);
    return m;
}

} // namespace

// The same condition is appended to both queries, so it may only use columns that v_HotelXF and
// Hotel_SFB both have.
void FillRoomRankings(vdb::Vollex11Conn& conn, const QDateTime& begin, const QDateTime& end,
                      const QString& condition, const QString& itemTable, const QString& payTable) {
    const QString cond = mdlRpt::AnlyAndCondition(condition);
    conn.ExecuteOrRaise(QStringLiteral("Delete From ") + itemTable);
    conn.ExecuteOrRaise(QStringLiteral("Delete From ") + payTable);
    int rowNo = 0;
    // Lines are chosen by the stay's end date, not their own date: a stay that ended in the period
    // brings in what it consumed before begin too.
    copyRankingRows(
        conn,
        QStringLiteral("Select CLName As Name ,Count(*) As SumCount,Sum(Amount*OriginPrice) As SumJZ,"
                       "Sum(SumP) As SumPrice  From v_HotelXF  Where  RZState='已经离店' And EndDate>=? "
                       "And EndDate< ?") +
            cond + QStringLiteral(" Group By CLName"),
        {begin, end}, itemTable, &rowNo);
    rowNo = 0;
    // Bills with a Null JSState drop out as well, because a comparison with Null is not true.
    const RankingSums sums = copyRankingRows(
        conn,
        QStringLiteral(
            "Select SKMode As Name ,Count(*) As SumCount,Sum(TotalSumHK) As SumJZ ,Sum(TotalPrice) As "
            "SumPrice  From Hotel_SFB  Where  JSState<>'退单' And  BillDate>=? And BillDate< ?") +
            cond + QStringLiteral(" Group By SKMode"),
        {begin, end}, payTable, &rowNo);
    // The total continues the numbering: after three payment modes it is row 4, which puts it last
    // when read by RowNo. Without bills it is the only row, with zeros.
    conn.ExecuteOrRaise(
        QStringLiteral("Insert Into ") + payTable +
            QStringLiteral(" (RowNo, Name, SumCount, SumJZ, SumYHMoney, SumPrice) Values (?,?,?,?,?,?)"),
        {++rowNo, QStringLiteral("合计"), sums.count, sums.jz, sums.yh, sums.price});
}

// Only the year of today matters, so months still to come get rows too. The present room count
// serves both years, so past occupancy is measured against today's rooms.
void FillRoomYear(vdb::Vollex11Conn& conn, const QDate& today, const QString& yearTable) {
    const int rooms = conn.OpenOrRaise(QStringLiteral("Select Count(*) From Hotel"))->Value(0).toInt();
    conn.ExecuteOrRaise(QStringLiteral("Delete From ") + yearTable);
    const int year = today.year();
    for (int m = 1; m <= 12; ++m) {
        const RoomMonth cur = roomMonth(conn, year, m, rooms);
        const RoomMonth pre = roomMonth(conn, year - 1, m, rooms);
        conn.ExecuteOrRaise(
            QStringLiteral("Insert Into ") + yearTable +
                QStringLiteral(
                    " (MonthEx, SumFJS, SumKFL, SumFJFY, PerPrice, SumPrice, SumFJSPre, SumKFLPre, "
                    "SumFJFYPre, PerPricePre, SumPricePre) Values (?,?,?,?,?,?,?,?,?,?,?)"),
            {m, cur.lines, cur.kfl, cur.fees, cur.perPrice, cur.revenue, pre.lines, pre.kfl, pre.fees,
             pre.perPrice, pre.revenue});
    }
}

// The time of day in begin is dropped. For 3 May, "12:00" and "30" give 12:30 that day; "23:50"
// and "30" carry over to 00:20 on 4 May.
QDateTime RoomCutOff(const QDateTime& begin, const QString& halfDayTime, const QString& graceMinutes) {
    QTime at(0, 0);
    const QString t = halfDayTime.trimmed();
    if (!t.isEmpty()) {
        // The format must match the whole text, so "12:00:00" fails here and is taken by the
        // second try.
        at = QTime::fromString(t, QStringLiteral("H:mm"));
        if (!at.isValid()) at = QTime::fromString(t, QStringLiteral("H:mm:ss"));
        if (!at.isValid()) return QDateTime();
    }
    const double grace = mdlConvert::LeadingValue(graceMinutes);
    return QDateTime(begin.date(), at).addSecs(qint64(grace * 60));
}

// The three selects must keep the same ten columns in the same order, since the sort goes by
// position: room code, bill code, then MemoF. The Null test keeps stays without an end date, which
// the comparison alone would drop.
QString RoomStayListSql() {
    // A new stay opened in the period; a continuing one opened by its start and not checked out
    // before the cut-off; goods consumed in the period. Room fees cover the whole stay.
    return QStringLiteral(
        "Select Code,BillCode,BillDate,EndDate,Customer,'房费' As CLName ,1 As KFAmount, 0 As SumAmount, "
        "Sum(SumP)As SumPrice ,'新开房' As MemoF From v_HotelXF"
        "       Where IsRoom=1  And BillDate>=? And BillDate< ?"
        "       Group By BillCode ,BillDate,EndDate,Code,IsRoom,Customer"
        "       UNION Select Code,BillCode,BillDate,EndDate,Customer,'房费' As CLName ,1 As KFAmount, 0 As "
        "SumAmount, "
        "Sum(SumP)As SumPrice ,'续住房' As MemoF From v_HotelXF"
        "       Where IsRoom=1 And  BillDate<=? And (EndDate >= ? Or EndDate Is Null)"
        "       Group By BillCode ,BillDate,EndDate,Code,IsRoom,Customer"
        "       UNION Select Code,BillCode,BillDate,EndDate,Customer,'商品消费' As CLName ,0 As KFAmount, "
        "Sum(Amount) As SumAmount, Sum(SumP) As SumPrice ,'商品消费' As MemoF  From v_HotelXF"
        "       Where IsRoom = 0 And XFDate>=? And XFDate< ?"
        "       Group By BillCode ,BillDate,EndDate,Code,IsRoom,Customer"
        "       Order By 1, 2, 10");
}

// Values are bound by position, one pair per select: new stays, continuing stays (begin, then
// cut-off), goods. A change to the placeholders in RoomStayListSql must be matched here.
QVariantList RoomStayListParams(const QDateTime& begin, const QDateTime& end, const QDateTime& cutOff) {
    return {begin, end, begin, cutOff, begin, end};
}

} // namespace mdlHotelAnly
