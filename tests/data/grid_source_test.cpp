// Large lists as a window meets them: the first page before the count, the rest read on a worker
// and handed back, stale results thrown away, values kept as the engine gave them; and a real grid
// built offscreen showing such a list.
#include "data/grid_load.h"
#include "data/grid_source.h"
#include "platform/db/recordset.h"
#include "platform/db/vollex11_conn.h"
#include "platform/grid/flex_grid.h"
#include "support/db_test_support.h"
#include "support/wait.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QTest>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <numeric>

namespace {

using mdlGridEx::QueryRows;

constexpr int kRows = 2000;
const QString kQuery = QStringLiteral("Select * From Items Order By ID");

class GridSourceTest : public vrtest::DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        fill(kRows);
    }
    void fill(int n) {
        ASSERT_TRUE(conn().Execute(QStringLiteral("Create Table Items (ID integer primary key, Code text, "
                                                  "Price double precision, Made timestamp)")));
        const QString rows =
            isPg() ? QStringLiteral("INSERT INTO Items SELECT i, 'E' || i, i * 1.5, "
                                    "timestamp '2024-01-02 03:04:05' FROM generate_series(1, %1) i;")
                   : QStringLiteral(
                         "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                         "INSERT INTO Items SELECT i, 'E' || i, i * 1.5, '2024-01-02 03:04:05' FROM n;");
        ASSERT_TRUE(conn().ExecuteScript(rows.arg(n))) << conn().LastError().toStdString();
    }
    static bool waitFor(const std::function<bool()>& done) { return QTest::qWaitFor(done, vrtest::kWaitMs); }
};

TEST_P(GridSourceTest, FirstPageBeforeTheCountThenEveryRowWithItsType) {
    QString err;
    auto rows = QueryRows::Open(conn(), kQuery, &err);
    ASSERT_TRUE(rows) << err.toStdString();
    // Nothing has been handed back yet: the first page is all there is.
    EXPECT_FALSE(rows->CountKnown());
    EXPECT_EQ(rows->RowCount(), QueryRows::kPageSize);
    EXPECT_TRUE(rows->HasRow(QueryRows::kPageSize - 1));
    EXPECT_FALSE(rows->HasRow(QueryRows::kPageSize));
    ASSERT_TRUE(waitFor([&] { return rows->CountKnown(); }));
    EXPECT_EQ(rows->RowCount(), kRows);
    EXPECT_TRUE(rows->LastError().isEmpty()) << rows->LastError().toStdString();

    const int id = rows->FieldIndex(QStringLiteral("id")), code = rows->FieldIndex(QStringLiteral("CODE")),
              price = rows->FieldIndex(QStringLiteral("Price")),
              made = rows->FieldIndex(QStringLiteral("Made"));
    ASSERT_TRUE(id >= 0 && code >= 0 && price >= 0 && made >= 0);
    EXPECT_EQ(rows->FieldIndex(QStringLiteral("missing")), -1);
    for (int r : {0, 299, 300, 1234, kRows - 1}) {
        SCOPED_TRACE(r);
        rows->Value(r, id); // asks for the page
        ASSERT_TRUE(waitFor([&] { return rows->HasRow(r); }));
        const QVariant v = rows->Value(r, id);
        EXPECT_TRUE(v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Int) << v.typeName();
        EXPECT_EQ(v.toInt(), r + 1);
        EXPECT_EQ(rows->Value(r, code).toString(), QStringLiteral("E%1").arg(r + 1));
        EXPECT_EQ(rows->Value(r, price).typeId(), QMetaType::Double);
        EXPECT_DOUBLE_EQ(rows->Value(r, price).toDouble(), (r + 1) * 1.5);
        EXPECT_EQ(rows->Value(r, made).typeId(), QMetaType::QDateTime);
        EXPECT_EQ(rows->Value(r, made).toDateTime(), QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5)));
    }
    EXPECT_FALSE(rows->Value(kRows, id).isValid()); // past the end
    EXPECT_TRUE(rows->LastError().isEmpty()) << rows->LastError().toStdString();
}

TEST_P(GridSourceTest, AShortListIsWholeAtOnceWithoutAWorker) {
    auto rows = QueryRows::Open(conn(), QStringLiteral("Select * From Items Where ID <= 7 Order By ID"));
    ASSERT_TRUE(rows);
    EXPECT_TRUE(rows->CountKnown());
    EXPECT_EQ(rows->RowCount(), 7);
    EXPECT_EQ(rows->Value(6, rows->FieldIndex(QStringLiteral("Code"))).toString(), QStringLiteral("E7"));
    QString err;
    EXPECT_FALSE(QueryRows::Open(conn(), QStringLiteral("Select * From NoSuchTable"), &err));
    EXPECT_FALSE(err.isEmpty());
}

TEST_P(GridSourceTest, SumsOfTheWholeResultFromOneStatementWithTheBoundValues) {
    const struct {
        const char* sql;
        QVariantList params;
        double ids; // sum of ID; Price is 1.5 times it
        bool later; // read by the worker, handed back later
    } cases[] = {
        {"Select * From Items Order By ID", {}, 2001000, true},
        {"Select ID, Price From Items Where ID > ? Order By Code Desc", {1000}, 1500500, true},
        {"Select * From Items Where ID <= ? Order By ID", {7}, 28, false},
        {"Select * From Items Where ID < ?", {0}, 0, false}, // no rows: Null sums read 0
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql);
        QString err;
        auto rows = QueryRows::Open(conn(), QString::fromLatin1(c.sql), &err, QueryRows::kPageSize, c.params);
        ASSERT_TRUE(rows) << err.toStdString();
        QVector<double> sums;
        bool done = false;
        rows->RequestSums({QStringLiteral("Price"), QStringLiteral("ID")}, [&](const QVector<double>& s) {
            sums = s;
            done = true;
        });
        EXPECT_EQ(done, !c.later);
        ASSERT_TRUE(waitFor([&] { return done; }));
        ASSERT_EQ(sums.size(), 2);
        EXPECT_DOUBLE_EQ(sums[0], c.ids * 1.5);
        EXPECT_DOUBLE_EQ(sums[1], c.ids);
        EXPECT_TRUE(rows->LastError().isEmpty()) << rows->LastError().toStdString();
    }
}

TEST_P(GridSourceTest, ResultsOfAnEarlierReadAndStaleRequestsAreDropped) {
    auto rows = QueryRows::Open(conn(), kQuery);
    ASSERT_TRUE(rows);
    std::vector<int> counts;
    rows->onRowCountChanged = [&] { counts.push_back(rows->RowCount()); };
    // Half the rows go before anything of the first read was handed back; the list is read again.
    ASSERT_TRUE(conn().Execute(QStringLiteral("Delete From Items Where ID > 1000")));
    rows->Refresh();
    ASSERT_TRUE(waitFor([&] { return rows->CountKnown(); }));
    EXPECT_EQ(rows->RowCount(), 1000);
    EXPECT_EQ(counts, std::vector<int>{1000}); // the first read's count never showed

    const int code = rows->FieldIndex(QStringLiteral("Code"));
    rows->Value(999, code);
    ASSERT_TRUE(waitFor([&] { return rows->HasRow(999); }));
    EXPECT_EQ(rows->Value(999, code).toString(), QStringLiteral("E1000"));
    // Late results of the first read have come in by now, and were thrown away.
    EXPECT_EQ(rows->RowCount(), 1000);
    EXPECT_EQ(counts, std::vector<int>{1000});
}

TEST_P(GridSourceTest, ManyJumpsLeaveAllButTheLastPagesUnread) {
    auto rows = QueryRows::Open(conn(), kQuery);
    ASSERT_TRUE(rows);
    ASSERT_TRUE(waitFor([&] { return rows->CountKnown(); }));
    const int code = rows->FieldIndex(QStringLiteral("Code"));
    const int pages = kRows / QueryRows::kPageSize; // 6 full pages after the first
    // Asked for while the worker is busy elsewhere, as behind a slow server: the oldest are stale.
    rows->HoldPages(true);
    for (int p = 1; p <= pages; ++p)
        rows->Value(p * QueryRows::kPageSize, code);
    EXPECT_GT(rows->DroppedRequests(), 0);
    EXPECT_FALSE(rows->HasRow(pages * QueryRows::kPageSize));
    rows->HoldPages(false);
    ASSERT_TRUE(waitFor([&] { return rows->HasRow(pages * QueryRows::kPageSize); }));
    EXPECT_EQ(rows->Value(pages * QueryRows::kPageSize, code).toString(),
              QStringLiteral("E%1").arg(pages * QueryRows::kPageSize + 1));
}

TEST_P(GridSourceTest, PagesPastTheMiddleComeInTheListsOrderWhicheverWayTheyAreRead) {
    // Codes sorted as text: E1, E10, E100, E1000, E1001, …
    std::vector<int> byCode(kRows);
    std::iota(byCode.begin(), byCode.end(), 1);
    std::sort(byCode.begin(), byCode.end(),
              [](int a, int b) { return QString::number(a) < QString::number(b); });
    struct Case {
        QString sql;
        QVariantList params;
        int count;
        std::function<int(int)> idAt; // the ID of row r
    };
    const Case cases[] = {
        {kQuery, {}, kRows, [](int r) { return r + 1; }},
        {QStringLiteral("Select * From Items Order By ID Desc"), {}, kRows, [](int r) { return kRows - r; }},
        {QStringLiteral("Select * From Items Order By Code, ID"), {}, kRows, [&](int r) { return byCode[size_t(r)]; }},
        // Ties on Made, broken by the key, either way.
        {QStringLiteral("Select * From Items Order By Made, ID"), {}, kRows, [](int r) { return r + 1; }},
        {QStringLiteral("Select * From Items I Order By I.Made Desc, I.ID Desc"), {}, kRows,
         [](int r) { return kRows - r; }},
        // Ties the order leaves open, broken by the key either way.
        {QStringLiteral("Select * From Items Order By Made"), {}, kRows, [](int r) { return r + 1; }},
        // A view joining a group by its key, some groups missing, read backwards by the order the
        // tie-breaker completes.
        {QStringLiteral("Select * From v_Items Order By Made Desc"), {}, kRows, [](int r) { return r + 1; }},
        {QStringLiteral("Select * From v_Items Where 1=1 Order By Code Asc"), {}, kRows,
         [&](int r) { return byCode[size_t(r)]; }},
        // A join repeats the key (each item with two tags): read forward, ties broken by every field.
        {QStringLiteral("Select I.ID, T.N From Items I Inner Join Tags T On T.ItemID = I.ID Order By I.ID"), {},
         2 * kRows, [](int r) { return r / 2 + 1; }},
        // A query bounding its own rows: no second limit, and never read backwards.
        {QStringLiteral("Select Top 1500 * From Items Order By ID"), {}, 1500, [](int r) { return r + 1; }},
        {QStringLiteral("Select Top 1500 * From Items Order By ID Desc"), {}, 1500,
         [](int r) { return kRows - r; }},
        // The same values bound on every read.
        {QStringLiteral("Select * From Items Where ID > ? Order By ID"), {100}, kRows - 100,
         [](int r) { return r + 101; }},
    };
    ASSERT_TRUE(conn().Execute(QStringLiteral("Create Table Tags (ID integer primary key, ItemID integer, N integer)")));
    ASSERT_TRUE(conn().Execute(QStringLiteral("Insert Into Tags (ID, ItemID, N) Select ID, ID, 1 From Items")));
    ASSERT_TRUE(conn().Execute(QStringLiteral("Insert Into Tags (ID, ItemID, N) Select ID + 100000, ID, 2 From Items")));
    ASSERT_TRUE(conn().Execute(QStringLiteral("Create Table Grps (ID integer primary key, Name text)")));
    ASSERT_TRUE(conn().Execute(QStringLiteral("Insert Into Grps (ID, Name) Values (1, 'G1'), (2, 'G2'), (3, 'G3')")));
    ASSERT_TRUE(conn().Execute(QStringLiteral("Create View v_Items As Select I.*, G.Name As GroupName From Items "
                                              "As I Left Join Grps As G On G.ID = I.ID % 5")));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql.toStdString());
        auto rows = QueryRows::Open(conn(), c.sql, nullptr, QueryRows::kPageSize, c.params);
        ASSERT_TRUE(rows);
        ASSERT_TRUE(waitFor([&] { return rows->CountKnown(); }));
        ASSERT_EQ(rows->RowCount(), c.count);
        const int id = rows->FieldIndex(QStringLiteral("ID"));
        // The last row, a page's edges past the middle, and rows before the middle.
        for (int r : {c.count - 1, c.count - 300, 1800, 1799, 1001, 999, 0}) {
            if (r >= c.count) continue;
            rows->Value(r, id);
            ASSERT_TRUE(waitFor([&] { return rows->HasRow(r); })) << r;
            EXPECT_EQ(rows->Value(r, id).toInt(), c.idAt(r)) << r;
            const int n = rows->FieldIndex(QStringLiteral("N"));
            if (n >= 0) { // the join's ties, in order
                EXPECT_EQ(rows->Value(r, n).toInt(), r % 2 + 1) << r;
            }
        }
        EXPECT_TRUE(rows->LastError().isEmpty()) << rows->LastError().toStdString();
    }
}

TEST_P(GridSourceTest, AJoinedViewInTheOrderItsTieBreakerCompletesIsReadBackwards) {
    ASSERT_TRUE(conn().Execute(QStringLiteral("Create Table Grps (ID integer primary key, Name text)")));
    ASSERT_TRUE(conn().Execute(QStringLiteral("Create View v_Items As Select I.*, G.Name As GroupName, G.ID As "
                                              "GroupID From Items As I Left Join Grps As G On G.ID = I.ID % 5")));
    struct Case {
        QString sql;
        bool backwards;
    };
    const Case cases[] = {
        {QStringLiteral("Select * From v_Items Where 1=1 Order By Code Asc"), true},
        {QStringLiteral("Select * From v_Items Order By Made Desc, ID"), true},
        {QStringLiteral("Select * From v_Items Order By Upper(Code)"), false},      // an expression
        {QStringLiteral("Select Top 10 * From v_Items Order By Code"), false},      // bounds its own rows
        {QStringLiteral("select\n distinct\ttop  10 * From v_Items Order By Code"), false},
        {QStringLiteral("Select * From v_Items Where Code In (Select Top 3 Code From v_Items Order By Code) "
                        "Order By Code"),
         false},
        // Words that only look like a bound: in a literal, part of a name.
        {QStringLiteral("Select * From v_Items Where Code <> 'select top 1' Order By Code Asc"), true},
        {QStringLiteral("Select Code As SelectTop, * From v_Items Order By Code"), true},
        {QStringLiteral("Select * From v_Items"), false},                           // no order
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql.toStdString());
        vdb::RecordsetPtr rs = conn().OpenRecordsetP(c.sql, {}, 300);
        ASSERT_TRUE(rs) << conn().LastError().toStdString();
        const QString reversed = mdlGridEx::ReversedQuery(c.sql, *rs);
        EXPECT_EQ(!reversed.isEmpty(), c.backwards) << reversed.toStdString();
        if (reversed.isEmpty()) continue;
        // The reversed statement runs and gives the last row first.
        vdb::RecordsetPtr back = conn().OpenRecordsetP(reversed + QStringLiteral(" Limit 1"), {});
        ASSERT_TRUE(back) << reversed.toStdString() << conn().LastError().toStdString();
        rs->MoveLast();
        EXPECT_EQ(back->Value(QStringLiteral("ID")).toInt(), rs->Value(QStringLiteral("ID")).toInt());
    }
}

// The window's first page is the worker's first page: rows tying on the order come in the same order
// on both sides of a page's edge, the worker reads on from the second page without reading the
// first again, and on a server it begins only after the events waiting (the window's paint) are done.
TEST_P(GridSourceTest, TheFirstPageIsReadOnceAndTheWorkerBeginsAfterIt) {
    std::atomic<int> workerReads{0};
    QueryRows::SetReadHook([&](const QString&) {
        if (QThread::currentThread() != qApp->thread()) ++workerReads;
    });
    struct HookOff {
        ~HookOff() { QueryRows::SetReadHook(nullptr); }
    } hookOff;
    // Every row ties on Made: the key orders them.
    auto rows = QueryRows::Open(conn(), QStringLiteral("Select * From Items Order By Made"));
    ASSERT_TRUE(rows);
    int firstRowTold = 0;
    rows->onRowsChanged = [&](int from, int) { firstRowTold += from == 0; };
    const int id = rows->FieldIndex(QStringLiteral("ID"));
    EXPECT_EQ(rows->Value(QueryRows::kPageSize - 1, id).toInt(), QueryRows::kPageSize);
    if (isPg()) {
        QThread::msleep(150); // time enough for a worker that began at once
        EXPECT_EQ(workerReads.load(), 0);
    }
    ASSERT_TRUE(waitFor([&] { return rows->CountKnown(); }));
    // The second page is read ahead, unasked, and follows the first: the worker's one read (a file's
    // count runs beside it and may be known before the worker began).
    ASSERT_TRUE(waitFor([&] { return rows->HasRow(2 * QueryRows::kPageSize - 1); }));
    EXPECT_EQ(workerReads.load(), 1);
    EXPECT_EQ(rows->Value(QueryRows::kPageSize, id).toInt(), QueryRows::kPageSize + 1);
    for (int r = 0; r < 2 * QueryRows::kPageSize; ++r)
        ASSERT_EQ(rows->Value(r, id).toInt(), r + 1) << r;
    EXPECT_EQ(firstRowTold, 0);
    EXPECT_TRUE(rows->LastError().isEmpty()) << rows->LastError().toStdString();
}

// A list started before the window reads it: the load of the same statement takes its worker over,
// another statement stops it, and one dropped before its count leaves nothing behind.
TEST_P(GridSourceTest, AListStartedEarlyIsTakenOverOnlyByTheSameStatement) {
    QString err;
    auto started = QueryRows::Start(conn(), kQuery);
    ASSERT_TRUE(started);
    auto rows = QueryRows::Open(conn(), kQuery, &err, QueryRows::kPageSize, {}, started);
    ASSERT_TRUE(rows) << err.toStdString();
    EXPECT_EQ(rows.get(), started.get());
    ASSERT_TRUE(waitFor([&] { return rows->HasRow(0); }));
    ASSERT_TRUE(waitFor([&] { return rows->CountKnown(); }));
    EXPECT_EQ(rows->RowCount(), kRows);
    rows->Value(kRows - 1, 0);
    ASSERT_TRUE(waitFor([&] { return rows->HasRow(kRows - 1); }));
    EXPECT_EQ(rows->Value(kRows - 1, rows->FieldIndex(QStringLiteral("Code"))).toString(), QStringLiteral("E2000"));
    rows.reset();
    started.reset();

    const QString fewer = QStringLiteral("Select * From Items Where ID > ? Order By ID");
    started = QueryRows::Start(conn(), fewer, {1000});
    auto other = QueryRows::Open(conn(), fewer, &err, QueryRows::kPageSize, {1500}, started);
    ASSERT_TRUE(other);
    EXPECT_NE(other.get(), started.get());
    ASSERT_TRUE(waitFor([&] { return other->CountKnown(); }));
    EXPECT_EQ(other->RowCount(), 500);
    other.reset();
    started.reset();
    ASSERT_TRUE(waitFor([] { return QueryRows::LiveWorkers() == 0; }));

    // Dropped at once: its count, posted or not, reaches no one.
    started = QueryRows::Start(conn(), kQuery);
    started.reset();
    ASSERT_TRUE(waitFor([] { return QueryRows::LiveWorkers() == 0; }));
    QTest::qWait(20);
}

// A list closed while its count still runs: the worker ends once the count has, the count reaches
// no one, and the connections it leaves serve the next list, whose count is exact.
TEST_P(GridSourceTest, AListClosedWhileItsCountRunsLeavesNothingBehind) {
    ASSERT_TRUE(conn().Execute(
        QStringLiteral("Create View Pairs As Select a.ID As A, b.ID As B From Items a Cross Join Items b")));
    // Closed at once: its four million pairs are still being counted.
    auto rows = QueryRows::Open(conn(), QStringLiteral("Select * From Pairs Order By A, B"));
    ASSERT_TRUE(rows) << conn().LastError().toStdString();
    EXPECT_EQ(rows->RowCount(), QueryRows::kPageSize);
    rows.reset();
    ASSERT_TRUE(waitFor([] { return QueryRows::LiveWorkers() == 0; }));
    QTest::qWait(20);

    auto few = QueryRows::Open(conn(), QStringLiteral("Select * From Pairs Where A <= ? Order By A, B"),
                               nullptr, QueryRows::kPageSize, {3});
    ASSERT_TRUE(few) << conn().LastError().toStdString();
    ASSERT_TRUE(waitFor([&] { return few->CountKnown(); }));
    EXPECT_EQ(few->RowCount(), 3 * kRows);
    EXPECT_TRUE(few->LastError().isEmpty()) << few->LastError().toStdString();
}

// A file's count is stopped with its list: a list left at once (the user going down the group tree)
// takes no core from the window for a count nobody waits for, and its connections serve the next
// list, whose count is exact. On a server the count is the server's work and is left to end.
TEST_P(GridSourceTest, AFilesCountStopsWithItsList) {
    if (isPg()) GTEST_SKIP() << "a server's count is not stopped from the window";
    ASSERT_TRUE(conn().Execute(QStringLiteral(
        "Create View Triples As Select a.ID As A, b.ID As B, c.ID As C From Items a, Items b, Items c")));
    for (int i = 0; i < 2; ++i) {
        // Eight thousand million rows: counted to the end, the worker would stay for minutes.
        auto rows = QueryRows::Open(conn(), QStringLiteral("Select * From Triples"));
        ASSERT_TRUE(rows) << conn().LastError().toStdString();
        QTest::qWait(50); // the count is under way
        rows.reset();
        ASSERT_TRUE(QTest::qWaitFor([] { return QueryRows::LiveWorkers() == 0; }, vrtest::kWaitMs)) << i;
    }
    auto next = QueryRows::Open(conn(), kQuery);
    ASSERT_TRUE(next) << conn().LastError().toStdString();
    ASSERT_TRUE(waitFor([&] { return next->CountKnown(); }));
    EXPECT_EQ(next->RowCount(), kRows);
    EXPECT_TRUE(next->LastError().isEmpty()) << next->LastError().toStdString();
}

// A list stopped as its count's statement was about to begin: the count ends by itself and its
// connection goes to the next list without that stop, so a later failure there (a time-out) is told
// as a failure, not taken for the user's stop; the next list's rows and count are whole.
TEST_P(GridSourceTest, AStopThatReachedNoCountIsNotHandedOnWithItsConnection) {
    if (isPg()) GTEST_SKIP() << "a server's count is not stopped from the window";
    QueryRows::CloseIdleConnections();
    QueryRows::HoldCounts(true);
    auto rows = QueryRows::Open(conn(), kQuery);
    if (!rows) QueryRows::HoldCounts(false);
    ASSERT_TRUE(rows) << conn().LastError().toStdString();
    // The count's connection is open and stands for the list's count.
    ASSERT_TRUE(waitFor([] { return QueryRows::CountsHeld() == 1; }));
    rows.reset();
    QueryRows::HoldCounts(false);
    ASSERT_TRUE(waitFor([] { return QueryRows::LiveWorkers() == 0; }));
    QTest::qWait(20);

    int kept = 0;
    QueryRows::WithIdleConnections([&](vdb::Vollex11Conn& c) {
        ++kept;
        EXPECT_EQ(c.CountRows(QStringLiteral("Select * From Items a, Items b, Items c"), {}, 1), -1);
        EXPECT_FALSE(c.LastFailure().cancelled);
        EXPECT_TRUE(c.LastError().contains(QStringLiteral("超时"))) << c.LastError().toStdString();
    });
    EXPECT_GE(kept, 2); // the count's and the worker's

    auto next = QueryRows::Open(conn(), kQuery);
    ASSERT_TRUE(next) << conn().LastError().toStdString();
    ASSERT_TRUE(waitFor([&] { return next->CountKnown(); }));
    EXPECT_EQ(next->RowCount(), kRows);
    next->Value(kRows - 1, 0);
    ASSERT_TRUE(waitFor([&] { return next->HasRow(kRows - 1); })) << next->LastError().toStdString();
    EXPECT_EQ(next->Value(kRows - 1, next->FieldIndex(QStringLiteral("Code"))).toString(), QStringLiteral("E2000"));
    EXPECT_TRUE(next->LastError().isEmpty()) << next->LastError().toStdString();
}

// The load taking a started list over gets the first page and the fields from its worker and reads
// nothing itself (a statement of its own would fail here); the rows are those a read of its own gives.
// A statement the worker cannot read is read by the load, which tells why.
TEST_P(GridSourceTest, AListTakenOverGetsItsFirstPageFromTheWorker) {
    struct Case {
        QString sql;
        QVariantList values;
        int count;
    };
    const QString upTo = QStringLiteral("Select * From Items Where ID <= ? Order By ID");
    const Case cases[] = {{kQuery, {}, kRows}, {upTo, {5}, 5}, {upTo, {0}, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        QString err;
        auto own = QueryRows::Open(conn(), c.sql, &err, QueryRows::kPageSize, c.values);
        ASSERT_TRUE(own) << err.toStdString();
        auto started = QueryRows::Start(conn(), c.sql, c.values);
        ASSERT_TRUE(started);
        conn().SetFailAfter(1);
        auto rows = QueryRows::Open(conn(), c.sql, &err, QueryRows::kPageSize, c.values, started);
        conn().SetFailAfter(0);
        ASSERT_TRUE(rows) << err.toStdString();
        ASSERT_TRUE(waitFor([&] { return !rows->FirstPending(); }));
        // A result shorter than a page is whole at once.
        if (c.count < QueryRows::kPageSize) {
            EXPECT_TRUE(rows->CountKnown());
        }
        ASSERT_EQ(rows->FieldCount(), own->FieldCount());
        EXPECT_EQ(rows->FieldIndex(QStringLiteral("code")), own->FieldIndex(QStringLiteral("Code")));
        for (int r = 0; r < std::min(c.count, QueryRows::kPageSize); ++r)
            for (int f = 0; f < own->FieldCount(); ++f)
                ASSERT_EQ(rows->Value(r, f), own->Value(r, f)) << r << " " << f;
        ASSERT_TRUE(waitFor([&] { return rows->CountKnown(); }));
        EXPECT_EQ(rows->RowCount(), c.count);
        rows.reset();
        own.reset();
        started.reset();
        ASSERT_TRUE(waitFor([] { return QueryRows::LiveWorkers() == 0; }));
    }
    const QString missing = QStringLiteral("Select * From NoSuchTable Order By ID");
    auto started = QueryRows::Start(conn(), missing);
    ASSERT_TRUE(started);
    ASSERT_TRUE(waitFor([&] { return !started->LastError().isEmpty(); })); // the worker failed first
    QString err;
    EXPECT_FALSE(QueryRows::Open(conn(), missing, &err, QueryRows::kPageSize, {}, started));
    EXPECT_FALSE(err.isEmpty());
    started.reset();
    ASSERT_TRUE(waitFor([] { return QueryRows::LiveWorkers() == 0; }));
}

// A worker slower than the load: the load returns at once without rows and without a read of its
// own (it would fail here), and the first page and fields come from the worker, told to the grid,
// with no second read of that page. A worker that then fails is told, for the caller to read itself.
TEST_P(GridSourceTest, ALoadTakingOverASlowWorkerReturnsAtOnceAndItsFirstPageFollows) {
    struct Case {
        QString sql;
        int count;
    };
    const Case cases[] = {{kQuery, kRows}, {QStringLiteral("Select * From Items Where ID <= 5 Order By ID"), 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        QueryRows::HoldOpenings(true);
        auto started = QueryRows::Start(conn(), c.sql);
        ASSERT_TRUE(started);
        QString err;
        conn().SetFailAfter(1);
        auto rows = QueryRows::Open(conn(), c.sql, &err, QueryRows::kPageSize, {}, started);
        conn().SetFailAfter(0);
        ASSERT_TRUE(rows) << err.toStdString();
        EXPECT_TRUE(rows->FirstPending());
        EXPECT_EQ(rows->RowCount(), 0);
        EXPECT_FALSE(rows->CountKnown());
        int told = 0, failed = 0;
        rows->onRowsChanged = [&](int first, int) { told += first == 0; };
        rows->whenFirstFailed = [&] { ++failed; };
        QueryRows::HoldOpenings(false);
        ASSERT_TRUE(waitFor([&] { return !rows->FirstPending(); }));
        EXPECT_EQ(told, 1);
        EXPECT_EQ(failed, 0);
        EXPECT_TRUE(rows->HasRow(std::min(c.count, QueryRows::kPageSize) - 1));
        if (c.count < QueryRows::kPageSize) { // whole: no count to wait for
            EXPECT_TRUE(rows->CountKnown());
        }
        EXPECT_EQ(rows->Value(0, rows->FieldIndex(QStringLiteral("code"))).toString(), QStringLiteral("E1"));
        ASSERT_TRUE(waitFor([&] { return rows->CountKnown(); }));
        EXPECT_EQ(rows->RowCount(), c.count);
        QTest::qWait(20);
        EXPECT_EQ(told, 1) << "page 0 read again";
        rows.reset();
        started.reset();
        ASSERT_TRUE(waitFor([] { return QueryRows::LiveWorkers() == 0; }));
    }

    const QString missing = QStringLiteral("Select * From NoSuchTable Order By ID");
    QueryRows::HoldOpenings(true);
    auto started = QueryRows::Start(conn(), missing);
    QString err;
    auto rows = QueryRows::Open(conn(), missing, &err, QueryRows::kPageSize, {}, started);
    ASSERT_TRUE(rows);
    EXPECT_TRUE(rows->FirstPending());
    int failed = 0;
    rows->whenFirstFailed = [&] { ++failed; };
    QueryRows::HoldOpenings(false);
    ASSERT_TRUE(waitFor([&] { return failed > 0; }));
    EXPECT_EQ(failed, 1);
    EXPECT_FALSE(rows->FirstPending());
    EXPECT_EQ(rows->RowCount(), 0);
    rows.reset();
    started.reset();
    ASSERT_TRUE(waitFor([] { return QueryRows::LiveWorkers() == 0; }));
}

// The last rows read from the end before the count is known become the pages they fill.
TEST_P(GridSourceTest, TheLastRowsReadFromTheEndFillTheLastPagesOnceCounted) {
    auto rows = QueryRows::Open(conn(), kQuery);
    ASSERT_TRUE(rows);
    // The count is handed over only by the event loop, which does not run here.
    bool read = false;
    for (QDeadlineTimer deadline(vrtest::kWaitMs); !read && !deadline.hasExpired();) {
        QThread::msleep(10);
        read = rows->ReadTail(conn(), 450);
    }
    ASSERT_TRUE(read);
    ASSERT_FALSE(rows->CountKnown());
    const int id = rows->FieldIndex(QStringLiteral("ID"));
    ASSERT_EQ(rows->TailRowCount(), 450);
    EXPECT_EQ(rows->TailValue(0, id).toInt(), kRows - 449);
    EXPECT_EQ(rows->TailValue(449, id).toInt(), kRows);
    ASSERT_TRUE(waitFor([&] { return rows->CountKnown(); }));
    EXPECT_EQ(rows->TailRowCount(), 0);
    // The last page (rows 1800..1999), whole among them, is here without a read; the one before,
    // only partly among them, is not.
    rows->HoldPages(true);
    for (int r : {1800, 1999})
        EXPECT_TRUE(rows->HasRow(r)) << r;
    EXPECT_FALSE(rows->HasRow(1799));
    EXPECT_EQ(rows->Value(1800, id).toInt(), 1801);
    EXPECT_EQ(rows->Value(1999, id).toInt(), 2000);
    rows->HoldPages(false);
    EXPECT_FALSE(rows->ReadTail(conn(), 10)); // counted: the pages are read as usual
}

// The grid with columns keyed by field, in another order than the query's.
std::unique_ptr<vgrid::FlexGrid> newGrid() {
    auto g = std::make_unique<vgrid::FlexGrid>();
    g->resize(600, 400);
    g->SetCols(4);
    g->SetRows(1);
    g->SetColKey(1, QStringLiteral("Code"));
    g->SetColKey(2, QStringLiteral("Price"));
    g->SetColKey(3, QStringLiteral("ID"));
    g->show();
    return g;
}

TEST_P(GridSourceTest, AGridShowsTheFirstPageAtOnceAndTheEndAfterAJump) {
    auto g = newGrid();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(g.get()));
    mdlGridEx::LoadGridBySQL(g.get(), conn(), kQuery);
    ASSERT_NE(g->DataSource(), nullptr);
    EXPECT_EQ(g->Rows(), 1 + QueryRows::kPageSize); // the first page, before the count
    EXPECT_EQ(g->TextMatrix(1, 1), QStringLiteral("E1"));
    EXPECT_EQ(g->TextMatrix(1, 0), QStringLiteral("1"));
    ASSERT_TRUE(waitFor([&] { return g->Rows() == 1 + kRows; }));
    const int last = g->Rows() - 1;
    g->ShowCell(last, 1);
    ASSERT_TRUE(waitFor([&] { return g->TextMatrix(last, 1) == QStringLiteral("E2000"); }));
    EXPECT_EQ(g->TextMatrix(last, 2), QStringLiteral("3000"));
    EXPECT_DOUBLE_EQ(g->ValueMatrix(last, 2), 3000.0);
    EXPECT_EQ(g->TextMatrix(last, 3), QStringLiteral("2000"));
    // A column given another key shows that field from then on, and a key no field has shows nothing.
    g->SetColKey(1, QStringLiteral("price"));
    g->SetColKey(3, QStringLiteral("NoSuchField"));
    EXPECT_EQ(g->TextMatrix(last, 1), QStringLiteral("3000"));
    EXPECT_EQ(g->TextMatrix(last, 3), QString());
    g->SetColKey(1, QStringLiteral("Code"));
    g->SetColKey(3, QStringLiteral("ID"));
    EXPECT_EQ(g->TextMatrix(last, 1), QStringLiteral("E2000"));

    // Adding a row stores every row first: none but the new one may come out empty.
    const int added = mdlFile::GetGridCurRow(g.get(), true);
    EXPECT_EQ(g->DataSource(), nullptr);
    EXPECT_EQ(g->Rows(), 2 + kRows);
    EXPECT_GT(added, 0);
    QStringList empty;
    for (int r = 1; r < g->Rows(); ++r)
        if (g->TextMatrix(r, 1).isEmpty()) empty << QString::number(r);
    EXPECT_EQ(empty, QStringList{QString::number(added)});
}

// A list another one replaces on its grid stops reading at once; its rows go once the window's
// waiting events are handled, nothing of it kept after.
TEST_P(GridSourceTest, AListReplacedOnItsGridStopsAtOnceAndGoesAfterThePaint) {
    if (isPg()) GTEST_SKIP() << "a server's count is not stopped from the window";
    ASSERT_TRUE(conn().Execute(QStringLiteral(
        "Create View Triples As Select a.ID As A, b.ID As B, c.ID As C From Items a, Items b, Items c")));
    auto g = newGrid();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(g.get()));
    auto endless = QueryRows::Open(conn(), QStringLiteral("Select * From Triples"));
    ASSERT_TRUE(endless) << conn().LastError().toStdString();
    mdlGridEx::ShowQueryRows(g.get(), endless);
    const std::weak_ptr<QueryRows> old = endless;
    endless.reset();
    QTest::qWait(50); // its count is under way
    auto next = QueryRows::Open(conn(), kQuery);
    ASSERT_TRUE(next) << conn().LastError().toStdString();
    mdlGridEx::ShowQueryRows(g.get(), next);
    EXPECT_EQ(g->TextMatrix(1, 1), QStringLiteral("E1"));
    // No event handled yet: the old list's worker and count end by themselves, the new one's stays.
    for (QDeadlineTimer deadline(vrtest::kWaitMs); QueryRows::LiveWorkers() > 1 && !deadline.hasExpired();)
        QThread::msleep(10);
    EXPECT_EQ(QueryRows::LiveWorkers(), 1);
    ASSERT_TRUE(waitFor([&] { return old.expired(); }));
    ASSERT_TRUE(waitFor([&] { return next->CountKnown(); }));
    EXPECT_EQ(next->RowCount(), kRows);
}

TEST_P(GridSourceTest, AShortListIsStoredInTheGrid) {
    auto g = newGrid();
    mdlGridEx::LoadGridBySQL(g.get(), conn(),
                             QStringLiteral("Select * From Items Where ID <= 3 Order By ID Desc"));
    EXPECT_EQ(g->DataSource(), nullptr);
    ASSERT_EQ(g->Rows(), 4);
    EXPECT_EQ(g->TextMatrix(1, 1), QStringLiteral("E3"));
    EXPECT_EQ(g->TextMatrix(3, 2), QStringLiteral("1.5"));
}

// A closed list's connection serves the next list of the same database: it sees what changed
// meanwhile, and a database file put in the place of the old one is read as the new file.
TEST_P(GridSourceTest, AClosedListsConnectionServesTheNextListOfTheSameDatabase) {
    const auto countOf = [&](const QString& sql) {
        auto rows = QueryRows::Open(conn(), sql);
        if (!rows || !waitFor([&] { return rows->CountKnown(); })) return -1;
        const int n = rows->RowCount();
        rows.reset();
        waitFor([] { return QueryRows::LiveWorkers() == 0; });
        return n;
    };
    ASSERT_EQ(countOf(kQuery), kRows);
    ASSERT_TRUE(conn().Execute(QStringLiteral("Delete From Items Where ID > 1500")));
    EXPECT_EQ(countOf(kQuery), 1500);
    QueryRows::CloseIdleConnections();
    EXPECT_EQ(countOf(kQuery), 1500);
    if (isPg()) {
        // The server ended the kept sessions meanwhile: the next list's count and its pages are
        // read on connections of their own, without a failure shown.
        const auto endKept = [&] {
            return conn().OpenRecordset(QStringLiteral(
                "Select pg_terminate_backend(pid) From pg_stat_activity Where datname = current_database() "
                "And pid <> pg_backend_pid()"));
        };
        ASSERT_TRUE(endKept()) << conn().LastError().toStdString();
        EXPECT_EQ(countOf(kQuery), 1500);
        ASSERT_TRUE(endKept()) << conn().LastError().toStdString();
        QString err;
        auto started = QueryRows::Start(conn(), kQuery);
        auto rows = QueryRows::Open(conn(), kQuery, &err, QueryRows::kPageSize, {}, started);
        ASSERT_TRUE(rows) << err.toStdString();
        ASSERT_TRUE(waitFor([&] { return rows->CountKnown(); }));
        EXPECT_EQ(rows->RowCount(), 1500);
        rows->Value(1499, 0);
        ASSERT_TRUE(waitFor([&] { return rows->HasRow(1499); })) << rows->LastError().toStdString();
        EXPECT_EQ(rows->Value(1499, rows->FieldIndex(QStringLiteral("Code"))).toString(), QStringLiteral("E1500"));
        EXPECT_TRUE(rows->LastError().isEmpty()) << rows->LastError().toStdString();
        return;
    }

    // Another file of 700 items takes the database's place.
    const QString path = conn().DataSource, other = path + QStringLiteral(".new");
    {
        vdb::Vollex11Conn made;
        made.DataSource = other;
        made.CreateIfMissing = true;
        ASSERT_TRUE(made.Open()) << made.LastError().toStdString();
        ASSERT_TRUE(made.ExecuteScript(QStringLiteral(
            "Create Table Items (ID integer primary key, Code text, Price double precision, Made timestamp);\n"
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 700) "
            "INSERT INTO Items SELECT i, 'N' || i, i, '2024-01-02 03:04:05' FROM n;")))
            << made.LastError().toStdString();
    }
    for (const char* journal : {"-wal", "-shm"}) // as a restore leaves it
        QFile::remove(path + QLatin1String(journal));
    ASSERT_EQ(::rename(QFile::encodeName(other).constData(), QFile::encodeName(path).constData()), 0);
    vdb::Vollex11Conn fresh;
    fresh.DataSource = path;
    ASSERT_TRUE(fresh.Open());
    auto rows = QueryRows::Open(fresh, kQuery);
    ASSERT_TRUE(rows && waitFor([&] { return rows->CountKnown(); }));
    EXPECT_EQ(rows->RowCount(), 700);
}

// Connections opened ahead of a first list: three, each having made the given read, and the list's
// worker and count started meanwhile take two of them instead of opening their own (a server's
// sessions, a file's schema read); closing the kept connections waits for those still being opened.
TEST_P(GridSourceTest, SessionsOpenedAheadServeTheFirstListWithoutMore) {
    QueryRows::CloseIdleConnections();
    const auto others = [&](const QString& where) {
        vdb::RecordsetPtr rs = conn().OpenRecordset(
            QStringLiteral("Select Count(*) From pg_stat_activity Where datname = current_database() "
                           "And pid <> pg_backend_pid() ") + where);
        return rs ? rs->Fields(0).Value().toInt() : -1;
    };
    mdlGridEx::PrepareConnections(conn(), {QStringLiteral("Select * From Items Where 1=0 Order By Code")});
    if (!isPg()) {
        const auto kept = [] {
            int n = 0;
            QueryRows::WithIdleConnections([&](vdb::Vollex11Conn&) { ++n; });
            return n;
        };
        ASSERT_TRUE(waitFor([] { return QueryRows::SideReads() == 0; }));
        EXPECT_EQ(kept(), 3);
        auto rows = QueryRows::Open(conn(), kQuery);
        ASSERT_TRUE(rows) << conn().LastError().toStdString();
        ASSERT_TRUE(waitFor([&] { return rows->CountKnown(); }));
        EXPECT_EQ(rows->RowCount(), kRows);
        rows.reset();
        ASSERT_TRUE(waitFor([] { return QueryRows::LiveWorkers() == 0; }));
        // The two handed back are those taken: with two opened beside them, one would have gone.
        EXPECT_EQ(kept(), 3);
        QueryRows::CloseIdleConnections();
        EXPECT_EQ(kept(), 0);
        return;
    }
    auto rows = QueryRows::Open(conn(), kQuery);
    ASSERT_TRUE(rows) << conn().LastError().toStdString();
    ASSERT_TRUE(waitFor([&] { return rows->CountKnown(); }));
    EXPECT_EQ(rows->RowCount(), kRows);
    ASSERT_TRUE(waitFor([&] { return others(QString()) == 3; })) << others(QString());
    // The one still kept, its read made; the others' last statements are the list's.
    EXPECT_TRUE(waitFor([&] { return others(QStringLiteral("And query Like '%1=0%'")) == 1; }));
    rows.reset();
    ASSERT_TRUE(waitFor([] { return QueryRows::LiveWorkers() == 0; }));
    QueryRows::CloseIdleConnections();
    ASSERT_TRUE(waitFor([&] { return others(QString()) == 0; })) << others(QString());

    mdlGridEx::PrepareConnections(conn());
    QueryRows::CloseIdleConnections();
    EXPECT_TRUE(waitFor([&] { return others(QString()) == 0; })) << others(QString());
}

VR_INSTANTIATE_DB_TEST(GridSourceTest);
} // namespace
