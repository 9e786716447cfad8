// Room occupancy statistics: stays that departed in the month to date and in the period, by customer
// source and by room type, with rates, and the front-office counters.
#include "reports/analyses/anly_hotel.h"

#include "reports/analyses/anly_frame.h"

#include "core/error_block.h"
#include "core/text_convert.h"
#include "data/tree_index.h"
#include "forms/field_values.h"
#include "platform/db/recordset.h"
#include "platform/db/vollex11_conn.h"

#include <QHash>

namespace mdlHotelAnly {

namespace {

// One result row of a pass: the month figures, then the period figures of the same group.
struct RoomStatRow {
    // The database's value, used to match period rows to month rows. It is not written to the
    // table; name is what the report shows and may gain a room count.
    QString group;
    QString name;
    double monFJS = 0, monSJSR = 0, monPerPrice = 0, monKFL = 0;
    QVariant dayFJS, daySJSR, dayPerPrice, dayKFL; // Null while the period has no stays of the group
};

// Month and period rows must both pass through this conversion, or their group texts would not
// compare equal.
QString roomGroupText(const QVariant& v) {
    return mdlControl::ValueText(v);
}

// Runs one step in its own savepoint: a failure is logged, undone and leaves the next step to run.
template <class F> bool roomStatStep(vdb::Vollex11Conn& conn, F&& body) {
    // Returns false after a failure instead of raising. Callers join the result with &=, which
    // always evaluates its right side, so an earlier failure does not skip a later step.
    return ErrorBlock("mdlHotel", "AnlyHotel", {}, [&] { vdb::RunInTransaction(conn, body); });
}

// The values follow the order of the column list, so a new column has to go into both at the same
// place. A period figure that was never set is passed on as a null value.
void insertRoomStatRow(vdb::Vollex11Conn& conn, const QString& table, int rowNo, const RoomStatRow& r) {
    conn.ExecuteOrRaise(
        QStringLiteral("Insert Into ") + table +
            QStringLiteral(" (RowNo, Name, MonFJS, MonSJSR, MonPerPrice, MonKFL, DayFJS, DaySJSR, "
                           "DayPerPrice, DayKFL) Values (?,?,?,?,?,?,?,?,?,?)"),
        {rowNo, r.name, r.monFJS, r.monSJSR, r.monPerPrice, r.monKFL, r.dayFJS, r.daySJSR, r.dayPerPrice,
         r.dayKFL});
}

// The grouped statement of the stays (or items) that departed from `from` to the end.
QString roomGroupedSql(const QString& group, const QString& prefix, const QString& amount,
                       const QString& source, const QString& condition, const QString& extra) {
    // The callers read the result by position: 0 the group, 1 the count, 2 the sum, 3 the average.
    // The two placeholders take the lower bound, which is included, and the upper bound, which is
    // not. The condition and extra texts follow directly, so each must be empty or start with "
    // And".
    return QStringLiteral("Select ") + group + QStringLiteral(" ,Count(*) As ") + prefix +
           QStringLiteral("FJS,Sum(") + amount + QStringLiteral(") As ") + prefix +
           QStringLiteral("SJSR ,AVG(") + amount + QStringLiteral(") As ") + prefix +
           QStringLiteral("PerPrice From ") + source +
           QStringLiteral(" Where  RZState='已经离店' And EndDate>=? And EndDate< ?") + condition + extra +
           QStringLiteral(" Group By ") + group + QStringLiteral(" Order By ") + group;
}

// A percentage: 30 stays against 600 room days give 5. Without rooms the rate is 0 instead of a
// division by zero.
double roomRate(double stays, double rooms) {
    return rooms == 0 ? 0.0 : 100.0 * stays / rooms;
}

} // namespace

// Works through separate steps, so one that fails leaves its own part empty or at zero while the
// others still deliver. The result is true only when every step went through; the counters are
// handed over in either case. The sourceTable and typeTable names go into the SQL as text and must
// name tables whose contents may be deleted.
bool FillRoomStats(vdb::Vollex11Conn& conn, const QDateTime& begin, const QDateTime& end,
                   const QString& condition, const QString& sourceTable, const QString& typeTable,
                   QVariantMap* counters, const QDateTime& endAt) {
    bool ok = true;
    const QString cond = mdlRpt::AnlyAndCondition(condition);

    // Room-type sizes and the totals of the period.
    QHash<QString, double> typeRooms;
    // If this step fails before reading a row, the sizes stay empty and the second pass counts one
    // room for each type.
    ok &= roomStatStep(conn, [&] {
        RecordsetPtr rs =
            conn.OpenOrRaise(QStringLiteral("Select GroupName,Count(*) From v_Hotel Group By GroupName"));
        for (; !rs->EOF_(); rs->MoveNext())
            typeRooms.insert(roomGroupText(rs->Value(0)), mdlJxc::NumberOfValue(rs->Value(1)));
    });
    int totalRooms = 0;
    ok &= roomStatStep(conn, [&] {
        // A count without grouping yields one row even for an empty table, so the value can be
        // read without an end check.
        totalRooms = conn.OpenOrRaise(QStringLiteral("Select Count(*) From Hotel"))->Value(0).toInt();
    });
    // The day of the month of begin is the number of days the month rates count: with begin on 15
    // March and 40 rooms, monthRooms is 40 × 15 = 600.
    const int dayCount = begin.date().day();
    const QDateTime monthStart(QDate(begin.date().year(), begin.date().month(), 1), QTime(0, 0));
    // Whole-number products as the counts are: rooms × days.
    const double monthRooms = double(qint64(totalRooms) * dayCount);

    // Both tables are emptied in one step, so if the second delete fails the first is undone as
    // well.
    ok &= roomStatStep(conn, [&] {
        conn.ExecuteOrRaise(QStringLiteral("Delete From ") + sourceTable);
        conn.ExecuteOrRaise(QStringLiteral("Delete From ") + typeTable);
    });

    // Both passes read the same stays: the first groups them by customer source, the second by
    // room type. Only the target table, the grouping column and the room base of the rates differ.
    for (int pass = 1; pass <= 2; ++pass) {
        const QString table = pass == 1 ? sourceTable : typeTable;
        const QString group = pass == 1 ? QStringLiteral("CusSource") : QStringLiteral("GroupName");
        const QString amount = QStringLiteral("TotalPrice");
        // Customer sources share all the rooms, while a room type has only its own. A type without
        // known rooms counts as 1, so its rate still shows a figure: 3 stays over 15 days give 100
        // × 3 / 15 = 20.
        auto roomsOf = [&](const QString& type) {
            if (pass == 1) return double(totalRooms);
            const double n = typeRooms.value(type, 0);
            return n == 0 ? 1.0 : n;
        };
        QList<RoomStatRow> rows;
        // Runs on through the group rows, the total and, in the second pass, the item rows, which
        // fixes their order in the table. It is not set back when an insert step is undone, so
        // later rows still get higher numbers.
        int rowNo = 0;
        // Month rows, then the period figures of each group.
        const bool monthOk = roomStatStep(conn, [&] {
            RecordsetPtr rs = conn.OpenOrRaise(roomGroupedSql(group, QStringLiteral("Mon"), amount,
                                                              QStringLiteral("Hotel_BKKD "), cond, QString()),
                                               {monthStart, end});
            for (; !rs->EOF_(); rs->MoveNext()) {
                RoomStatRow r;
                r.group = r.name = roomGroupText(rs->Value(0));
                r.monFJS = mdlJxc::NumberOfValue(rs->Value(1));
                r.monSJSR = mdlJxc::NumberOfValue(rs->Value(2));
                r.monPerPrice = mdlJxc::NumberOfValue(rs->Value(3));
                // For a type of 20 rooms on day 15 the base is 300 room days, so 90 stays give 30
                // percent.
                r.monKFL = roomRate(r.monFJS, pass == 1 ? monthRooms : roomsOf(r.group) * dayCount);
                rows << r;
            }
        });
        // Since monthStart is never after begin and both queries stop at the same end, a group
        // found here also has stays in the month query. The figures therefore go into existing
        // rows and no row is added.
        const bool periodOk = roomStatStep(conn, [&] {
            RecordsetPtr rs = conn.OpenOrRaise(roomGroupedSql(group, QStringLiteral("Day"), amount,
                                                              QStringLiteral("Hotel_BKKD "), cond, QString()),
                                               {begin, end});
            for (; !rs->EOF_(); rs->MoveNext()) {
                const QString g = roomGroupText(rs->Value(0));
                for (RoomStatRow& r : rows) {
                    if (r.group.compare(g, Qt::CaseInsensitive) != 0) continue;
                    r.dayFJS = mdlJxc::NumberOfValue(rs->Value(1));
                    r.daySJSR = mdlJxc::NumberOfValue(rs->Value(2));
                    r.dayPerPrice = mdlJxc::NumberOfValue(rs->Value(3));
                    // The base is the rooms alone, with no day factor: 12 stays in a type of 20
                    // rooms give 60 percent.
                    r.dayKFL = roomRate(r.dayFJS.toDouble(), roomsOf(g));
                    // Only a type with stays in the period gets its room count in brackets; the
                    // others keep the bare name. The match uses group, so changing name here does
                    // not disturb it.
                    if (pass == 2)
                        r.name = g + QStringLiteral("(") + mdlConvert::NumberText(roomsOf(g)) +
                                 QStringLiteral(")");
                }
            }
        });
        ok &= monthOk && periodOk;

        ok &= roomStatStep(conn, [&] {
            // Built from the sums of the rows, so this step must run after both reads.
            RoomStatRow total;
            total.name = QStringLiteral("合计");
            double dayFJS = 0, daySJSR = 0;
            for (const RoomStatRow& r : rows) {
                insertRoomStatRow(conn, table, ++rowNo, r);
                total.monFJS += r.monFJS;
                total.monSJSR += r.monSJSR;
                // A period figure still null reads as 0 here, so the total row shows 0 where a
                // group row may be empty.
                dayFJS += r.dayFJS.toDouble();
                daySJSR += r.daySJSR.toDouble();
            }
            const double monWhole = mdlConvert::RoundEven(total.monFJS),
                         dayWhole = mdlConvert::RoundEven(dayFJS);
            // The average is taken over all stays, not over the group averages: 2 stays for 300
            // and 1 stay for 300 give 600 / 3 = 200, where averaging 150 and 300 would give 225.
            // With no stays the divisor is 1, which avoids dividing by zero.
            total.monPerPrice = total.monSJSR / (monWhole == 0 ? 1.0 : monWhole);
            total.monKFL = roomRate(total.monFJS, monthRooms);
            total.dayFJS = dayFJS;
            total.daySJSR = daySJSR;
            total.dayPerPrice = daySJSR / (dayWhole == 0 ? 1.0 : dayWhole);
            total.dayKFL = roomRate(dayWhole, totalRooms);
            insertRoomStatRow(conn, table, ++rowNo, total);
        });
        // The item rows belong to the room-type table only.
        if (pass == 1) continue;

        // The hourly-room and extra-bed items follow the total row and are not part of it.
        const QString items = QStringLiteral(" And (CLName='钟点房' Or CLName='加床费') ");
        QList<RoomStatRow> itemRows;
        // Reading and writing share one step, so if the period query fails, no item rows are
        // written at all, not even with their month figures.
        ok &= roomStatStep(conn, [&] {
            RecordsetPtr rs = conn.OpenOrRaise(roomGroupedSql(QStringLiteral("CLName"), QStringLiteral("Mon"),
                                                              QStringLiteral("SumP"),
                                                              QStringLiteral("v_HotelXF "), cond, items),
                                               {monthStart, end});
            for (; !rs->EOF_(); rs->MoveNext()) {
                RoomStatRow r;
                r.group = r.name = roomGroupText(rs->Value(0));
                r.monFJS = mdlJxc::NumberOfValue(rs->Value(1));
                r.monSJSR = mdlJxc::NumberOfValue(rs->Value(2));
                r.monPerPrice = mdlJxc::NumberOfValue(rs->Value(3));
                // An item is not tied to a room type, so its rate is taken against all rooms: 3
                // extra beds against 600 room days give 0.5 percent.
                r.monKFL = roomRate(r.monFJS, monthRooms);
                itemRows << r;
            }
            rs = conn.OpenOrRaise(roomGroupedSql(QStringLiteral("CLName"), QStringLiteral("Day"),
                                                 QStringLiteral("SumP"), QStringLiteral("v_HotelXF "), cond,
                                                 items),
                                  {begin, end});
            for (; !rs->EOF_(); rs->MoveNext()) {
                const QString g = roomGroupText(rs->Value(0));
                for (RoomStatRow& r : itemRows) {
                    if (r.group.compare(g, Qt::CaseInsensitive) != 0) continue;
                    r.dayFJS = mdlJxc::NumberOfValue(rs->Value(1));
                    r.daySJSR = mdlJxc::NumberOfValue(rs->Value(2));
                    r.dayPerPrice = mdlJxc::NumberOfValue(rs->Value(3));
                    r.dayKFL = roomRate(r.dayFJS.toDouble(), totalRooms);
                }
            }
            for (const RoomStatRow& r : itemRows)
                insertRoomStatRow(conn, table, ++rowNo, r);
        });
    }

    // The front-office counters, under the lower-case codes. The window's condition does not apply.
    QVariantMap found;
    // The code is entered even when its query fails, with the value 0, so a reader of the map
    // finds every code requested here. The parameters must follow the order of the placeholders in
    // the SQL.
    auto counter = [&](const char* code, const QString& sql, const QVariantList& params) {
        double v = 0;
        ok &= roomStatStep(conn, [&] { v = mdlJxc::NumberOfValue(conn.OpenOrRaise(sql, params)->Value(0)); });
        found.insert(QString::fromLatin1(code).toLower(), v);
    };
    const QString hotelCount = QStringLiteral("Select Count(*) As SumCount From Hotel Where State=");
    const QString orderCount = QStringLiteral("Select Count(*) As SumCount From Hotel_Order ");
    const QString ydglCount = QStringLiteral("Select Count(*) As SumCount From Hotel_YDGL ");
    const QString billCount = QStringLiteral("Select Count(*) As SumCount From Hotel_BKKD ");
    // Adds up the guests on the bills instead of counting the bills, so a bill for three guests
    // adds 3.
    const QString guestSum = QStringLiteral("Select Sum(CusCount) As SumCount From Hotel_BKKD ");
    // Brings two placeholders with it, so each query that uses it must pass begin and end. It
    // starts with the bare column, so the text before it has to end in Where or And.
    const QString inPeriod = QStringLiteral(" BillDate>=? And BillDate< ?");
    // The counters that look forward from a moment use endAt when the caller gives a valid one,
    // otherwise the end of the period.
    const QDateTime atEnd = endAt.isValid() ? endAt : end;
    counter("DXF", hotelCount + QStringLiteral("4"), {});
    counter("KSF", hotelCount + QStringLiteral("0"), {});
    counter("KZF", hotelCount + QStringLiteral("0"), {});
    // Taken from the room count read at the start, with no second query; it is 0 if that step
    // failed.
    found.insert(QStringLiteral("zfjs"), totalRooms);
    counter("TTYD", orderCount + QStringLiteral("Where CusType='团体客户' And ") + inPeriod, {begin, end});
    counter("SKYD", orderCount + QStringLiteral("Where CusType='散客' And ") + inPeriod, {begin, end});
    counter("YDWD", orderCount + QStringLiteral("Where BeginDate>=?"), {atEnd});
    counter("QXYD", ydglCount + QStringLiteral("Where BeginDate>=?  And BeginDate< ?"), {begin, end});
    counter("YDRZ", ydglCount + QStringLiteral("Where  OrderCaption='预定入住' And ") + inPeriod,
            {begin, end});
    counter("SKRZ", billCount + QStringLiteral("Where IsHotel=1 And  CusType='散客'"), {});
    counter("LZRS", billCount + QStringLiteral("Where IsHotel=1 And YDLKDate>=?"), {atEnd});
    counter("ZZD", billCount + QStringLiteral("Where RZState='正在消费' And IsHotel=1"), {});
    counter("YUQLD",
            billCount +
                QStringLiteral("Where RZState='正在消费' And IsHotel=1 And YDLKDate>=? And YDLKDate< ?"),
            {begin, end});
    counter("TQLD", billCount + QStringLiteral("Where RZState='已经离店' And IsHotel=1 And YDLKDate>=?"),
            {atEnd});
    counter("YANQLD", billCount + QStringLiteral("Where RZState='正在消费' And IsHotel=1 And YDLKDate<=?"),
            {begin});
    counter("LDZS",
            billCount +
                QStringLiteral("Where RZState='已经离店' And IsHotel=1 And EndDate>=? And EndDate< ?"),
            {begin, end});
    counter("NANBK", guestSum + QStringLiteral("Where Sex='男' And IsHotel=1 And ") + inPeriod, {begin, end});
    counter("NVBK", guestSum + QStringLiteral("Where Sex='女' And IsHotel=1 And ") + inPeriod, {begin, end});
    counter("ONEBK", guestSum + QStringLiteral("Where CusCount=1 And IsHotel=1 And ") + inPeriod,
            {begin, end});
    // This is a number of guests, not of bills: four bills for two guests each give 8.
    counter("TWOBK", guestSum + QStringLiteral("Where CusCount=2 And IsHotel=1 And ") + inPeriod,
            {begin, end});
    counter("THREEBK", guestSum + QStringLiteral("Where CusCount=3 And IsHotel=1 And ") + inPeriod,
            {begin, end});

    // Guests by region: only the seven regions, spelled exactly.
    static const QHash<QString, QString> regions = {
        {QStringLiteral("国内"), QStringLiteral("dqgn")}, {QStringLiteral("香港"), QStringLiteral("dqxg")},
        {QStringLiteral("澳门"), QStringLiteral("dqam")}, {QStringLiteral("台湾"), QStringLiteral("dqtw")},
        {QStringLiteral("日本"), QStringLiteral("dqrb")}, {QStringLiteral("欧美"), QStringLiteral("dqom")},
        {QStringLiteral("其他"), QStringLiteral("dqtz")},
    };
    // Unlike the counters above, a region without guests in the period gets no entry, so a reader
    // has to treat a missing code as 0.
    ok &= roomStatStep(conn, [&] {
        RecordsetPtr rs = conn.OpenOrRaise(
            QStringLiteral(
                "Select CusArea ,Sum(CusCount) As SumCount From Hotel_BKKD  Where   IsHotel=1 And ") +
                inPeriod + QStringLiteral(" Group By CusArea"),
            {begin, end});
        for (; !rs->EOF_(); rs->MoveNext()) {
            // Text compares ignore letter case in the database; the region names must match exactly.
            const QString area = roomGroupText(rs->Value(0));
            auto it = regions.constFind(area);
            if (it == regions.constEnd()) continue;
            // Adds to what is already there, so groups that lead to the same code are summed and
            // not overwritten; a code not yet entered starts from 0.
            found.insert(*it, found.value(*it).toDouble() + mdlJxc::NumberOfValue(rs->Value(1)));
        }
    });
    // Replaces whatever the caller's map held. A null pointer means the counters are not wanted,
    // though their queries have run by then and still count towards the result.
    if (counters) *counters = found;
    return ok;
}

} // namespace mdlHotelAnly
