// New record keys: max plus one, its failures, and writers racing for the same key.
#include "app/session.h"
#include "core/app_info.h"
#include "data/record_ids.h"
#include "platform/db/schema_def.h"
#include "platform/vb/vb_error.h"
#include "support/db_test_support.h"
#include "support/program_dir.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <set>
#include <thread>

namespace {

// Checks the mdlIndex helpers that hand out integer record keys, running them against a small
// table built from this schema for each database test. The single-connection tests fill the table,
// ask for a key and compare it with a worked-out value or a raised error number. The racing tests
// give each thread a connection of its own and let InsertWithNewID pick the key while a callback
// writes the row, then compare the reported keys with the stored rows. The accounting period and
// the session connection are globals, so the fixture resets them after each test. The last test
// reads keys from text and needs no database.
const char* kSchema = R"(
table IdCase
    ID long key
    Num double
    Txt text
    BillDate date
    CertOrderNo long
)";

class RecordIdTest : public vrtest::DbTest {
protected:
    vrtest::TestProgramDir programDir;
    void SetUp() override {
        DbTest::SetUp();
        // A skip or fatal failure in the base SetUp only returns from that function, so it has to
        // be checked here before a schema is made.
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_NO_FATAL_FAILURE(MakeSchema(kSchema));
    }
    void TearDown() override {
        // One test stores the fixture's own connection in the session; this reference is dropped
        // before the base class tears the database down.
        gSession.DbConn.reset();
        gAcctYear = gAcctMonth = 0;
        DbTest::TearDown();
    }
    // Tells only whether the log file exists, not which call wrote it, so a test must check that
    // it is absent before provoking the failure it expects to see logged.
    bool logged() { return QFile::exists(programDir.filePath(QStringLiteral("Log/ErrorOper.log"))); }
    // The assertion leaves only this helper when the insert fails: the failure is recorded, but
    // the calling test carries on.
    void insert(int id, const QVariant& num = {}, const QVariant& txt = {}) {
        ASSERT_TRUE(conn().ExecuteP(QStringLiteral("Insert Into IdCase (ID, Num, Txt) Values (?, ?, ?)"),
                                    {id, num, txt}))
            << conn().LastError().toStdString();
    }
    int rowCount() { return conn().Scalar(QStringLiteral("Select Count(*) From IdCase")).toInt(); }
};

TEST_P(RecordIdTest, NewMaxAndMinKeys) {
    struct Case {
        const char* what;
        QString field;
        QVariantList values; // of the field, one row each
        int newId, maxId, minId;
    };
    // One is added before rounding, and halves go to the even neighbour. 12.5 gives a new key of
    // 14 (13.5 rounded up) although its maximum reads as 12; 13.5 also gives 14 (14.5 rounded
    // down), the same as its maximum.
    const Case cases[] = {
        {"empty table", QString(), {}, 1, 0, 0},
        {"keys are never reused", QString(), {1, 2, 7}, 8, 7, 1},
        {"negative keys", QStringLiteral("ID"), {-5, -3}, -2, -3, -5},
        {"text with a leading number", QStringLiteral("Txt"), {QStringLiteral("12A")}, 13, 12, 12},
        {"text without one", QStringLiteral("Txt"), {QStringLiteral("A12")}, 1, 0, 0},
        {"blanks inside the number", QStringLiteral("Txt"), {QStringLiteral("1 2")}, 13, 12, 12},
        {"hexadecimal", QStringLiteral("Txt"), {QStringLiteral("&H1F")}, 32, 31, 31},
        {"13.5 rounds to even", QStringLiteral("Num"), {12.5}, 14, 12, 12},
        {"14.5 rounds to even", QStringLiteral("Num"), {13.5}, 14, 14, 14},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one table, so rows of the previous case would otherwise count towards
        // the next maximum.
        ASSERT_TRUE(conn().Execute(QStringLiteral("Delete From IdCase")));
        // Rows tested on Num or Txt get IDs from 100 up, far from the expected values, so a helper
        // that read ID instead of the named field would be caught.
        int id = 100;
        for (const QVariant& v : c.values) {
            if (c.field == QLatin1String("Num"))
                insert(id++, v);
            else if (c.field == QLatin1String("Txt"))
                insert(id++, {}, v);
            else
                insert(v.toInt());
        }
        EXPECT_EQ(mdlIndex::GetNewID(conn(), QStringLiteral("IdCase"), c.field), c.newId);
        // Still the old maximum right after GetNewID: asking for a key reserves nothing and writes
        // no row.
        EXPECT_EQ(mdlIndex::GetMaxID(conn(), QStringLiteral("IdCase"), c.field), c.maxId);
        EXPECT_EQ(mdlIndex::GetMinID(conn(), QStringLiteral("IdCase"), c.field), c.minId);
    }
}

TEST_P(RecordIdTest, FailuresAreRaisedNotTakenForAnEmptyTable) {
    // Turns a raised VbError into its number, and a call that returns normally into 0, so a
    // missing error shows up as a mismatch.
    const auto number = [](auto&& call) {
        try {
            call();
        } catch (const vb::VbError& e) {
            return e.Number();
        }
        return 0;
    };
    EXPECT_EQ(number([&] { mdlIndex::GetNewID(conn(), QStringLiteral("NoSuchTable")); }),
              vb::ErrNo::DbFailure);
    EXPECT_EQ(
        number([&] { mdlIndex::GetMaxID(conn(), QStringLiteral("IdCase"), QStringLiteral("NoField")); }),
        vb::ErrNo::DbFailure);
    EXPECT_EQ(number([&] { mdlIndex::GetMinID(conn(), QStringLiteral("NoSuchTable")); }),
              vb::ErrNo::DbFailure);
    insert(2147483647);
    // The largest 32-bit key is in use, so adding one has no valid result. Reading that maximum
    // must still work, as the next check shows.
    EXPECT_EQ(number([&] { mdlIndex::GetNewID(conn(), QStringLiteral("IdCase")); }), vb::ErrNo::Overflow);
    EXPECT_EQ(mdlIndex::GetMaxID(conn(), QStringLiteral("IdCase")), 2147483647);
    EXPECT_FALSE(logged()); // raised to the caller, not logged here
}

TEST_P(RecordIdTest, NewIDByMonthCountsWithinTheAccountingMonth) {
    const auto add = [&](int id, const char* date, int no) {
        ASSERT_TRUE(
            conn().ExecuteP(QStringLiteral("Insert Into IdCase (ID, BillDate, CertOrderNo) Values (?, ?, ?)"),
                            {id, QDateTime::fromString(QString::fromLatin1(date), Qt::ISODate), no}))
            << conn().LastError().toStdString();
    };
    // Two rows lie in March 2024, one of them late on the last day to test the upper bound. The
    // April row and the one from March 2023 carry larger numbers, so ignoring the month or the
    // year would change the result.
    add(1, "2024-03-02T10:00:00", 4);
    add(2, "2024-03-31T23:00:00", 9);
    add(3, "2024-04-01T08:00:00", 20);
    add(4, "2023-03-15T08:00:00", 30);
    const QString f = QStringLiteral("CertOrderNo");
    EXPECT_EQ(mdlIndex::GetNewIDByMonth(conn(), QStringLiteral("IdCase"), f), 1); // no period assigned
    gAcctYear = 2024;
    gAcctMonth = 3;
    // 9 is the largest number within March 2024, hence 10; the 20 and 30 outside it do not count.
    EXPECT_EQ(mdlIndex::GetNewIDByMonth(conn(), QStringLiteral("IdCase"), f), 10);
    gAcctMonth = 5;
    // A month without rows starts again at 1.
    EXPECT_EQ(mdlIndex::GetNewIDByMonth(conn(), QStringLiteral("IdCase"), f), 1);
}

TEST_P(RecordIdTest, IsExistIDLooksInTheAccountSet) {
    // IsExistID takes no connection argument, so the session has to point at the test database
    // first.
    gSession.DbConn = db->conn;
    insert(7);
    EXPECT_TRUE(mdlIndex::IsExistID(QStringLiteral("IdCase"), 7));
    EXPECT_FALSE(mdlIndex::IsExistID(QStringLiteral("IdCase"), 8));
    EXPECT_FALSE(logged());
    // Unlike the key functions above, a failed lookup here raises nothing: it answers false and
    // leaves an entry in the error log.
    EXPECT_FALSE(mdlIndex::IsExistID(QStringLiteral("NoSuchTable"), 7));
    EXPECT_TRUE(logged());
}

// Another user inserts the key this writer was given before it writes its row.
TEST_P(RecordIdTest, AKeyTakenMeanwhileIsTakenAgainWithTheNextOne) {
    auto other = db->OpenAnother();
    ASSERT_TRUE(other && other->IsOpen());
    insert(1);
    // On SQLite the helper's transaction holds the file's write lock, so no other writer gets in between;
    // only the server lets a writer that goes around the helper race with it.
    if (!isPg()) GTEST_SKIP() << "no writer gets between the key and the row on a file";
    for (bool inTransaction : {false, true}) {
        SCOPED_TRACE(inTransaction ? "in a transaction" : "single statements");
        if (inTransaction) {
            ASSERT_TRUE(conn().BeginTrans());
            insert(50); // the caller's earlier row must survive the collision
        }
        int calls = 0;
        // Predicts the key the helper will try first. The first pass finds 1 and gets 2; the
        // second sees its own uncommitted row 50 and gets 51.
        const int first = mdlIndex::GetNewID(conn(), QStringLiteral("IdCase"));
        const int id = mdlIndex::InsertWithNewID(conn(), QStringLiteral("IdCase"), QString(), [&](int id) {
            // Only the first attempt is made to collide, so the second can succeed with the
            // following key.
            if (++calls == 1) {
                EXPECT_TRUE(other->ExecuteP(
                    QStringLiteral("Insert Into IdCase (ID, Txt) Values (?, 'other')"), {id}));
            }
            return conn().ExecuteP(QStringLiteral("Insert Into IdCase (ID, Txt) Values (?, 'mine')"), {id});
        });
        EXPECT_EQ(calls, 2);
        EXPECT_EQ(id, first + 1);
        if (inTransaction) {
            ASSERT_TRUE(conn().CommitTrans()) << conn().LastError().toStdString();
        }
        // The other writer's row must keep its text: the retry adds a new row and does not
        // overwrite the one that won.
        EXPECT_EQ(conn().Scalar(QStringLiteral("Select Txt From IdCase Where ID=?"), {first}).toString(),
                  "other");
        EXPECT_EQ(conn().Scalar(QStringLiteral("Select Txt From IdCase Where ID=?"), {id}).toString(),
                  "mine");
    }
    if (isPg()) {
        EXPECT_EQ(conn().Scalar(QStringLiteral("Select Count(*) From IdCase Where ID=50")).toInt(), 1);
    }
}

TEST_P(RecordIdTest, AFailureOtherThanACollisionIsRaisedAtOnce) {
    int calls = 0;
    const auto attempt = [&] {
        try {
            mdlIndex::InsertWithNewID(conn(), QStringLiteral("IdCase"), QString(), [&](int) {
                ++calls;
                // A missing table is not a duplicate key, so trying another number could not help
                // and the callback must run just once.
                return conn().Execute(QStringLiteral("Insert Into NoSuchTable (ID) Values (1)"));
            });
        } catch (const vb::VbError& e) {
            return e.Number();
        }
        return 0;
    };
    EXPECT_EQ(attempt(), vb::ErrNo::DbFailure);
    EXPECT_EQ(calls, 1);
    // Inside a transaction the caller's transaction stays usable and its rows can still commit.
    calls = 0;
    ASSERT_TRUE(conn().BeginTrans());
    insert(3);
    EXPECT_EQ(attempt(), vb::ErrNo::DbFailure);
    // PostgreSQL refuses further statements in a transaction after an error unless it is rolled
    // back to a savepoint, so this insert shows that the failed attempt was undone without losing
    // row 3.
    insert(4);
    ASSERT_TRUE(conn().CommitTrans()) << conn().LastError().toStdString();
    EXPECT_EQ(rowCount(), 2);
}

// Two users, each on a connection of its own, insert rows at the same time.
TEST_P(RecordIdTest, TwoConnectionsRacingGetDistinctKeys) {
    constexpr int kEach = 25;
    for (bool inTransaction : {false, true}) {
        SCOPED_TRACE(inTransaction ? "each insert in a transaction" : "single statements");
        ASSERT_TRUE(conn().Execute(QStringLiteral("Delete From IdCase")));
        std::vector<std::shared_ptr<Vollex11Conn>> conns{db->OpenAnother(), db->OpenAnother()};
        // Sized before the threads start, and each thread touches only its own element, so no lock
        // is needed.
        std::vector<std::vector<int>> ids(2);
        std::vector<QString> failures(2);
        std::vector<std::thread> threads;
        for (int w = 0; w < 2; ++w) {
            // The writer number is captured by value because the loop variable changes while
            // threads run; everything else is shared by reference and outlives the joins.
            threads.emplace_back([&, w] {
                Vollex11Conn& c = *conns[w];
                // An exception leaving a thread function would end the whole process, so the
                // message is kept and checked after the join.
                try {
                    for (int i = 0; i < kEach; ++i) {
                        if (inTransaction && !c.BeginTrans()) throw vb::VbError(1, c.LastError());
                        ids[w].push_back(
                            mdlIndex::InsertWithNewID(c, QStringLiteral("IdCase"), QString(), [&](int id) {
                                return c.ExecuteP(
                                    QStringLiteral("Insert Into IdCase (ID, CertOrderNo) Values (?, ?)"),
                                    {id, w});
                            }));
                        if (inTransaction && !c.CommitTrans()) throw vb::VbError(1, c.LastError());
                    }
                } catch (const vb::VbError& e) {
                    failures[w] = e.Description();
                }
            });
        }
        for (auto& t : threads)
            t.join();
        EXPECT_TRUE(failures[0].isEmpty()) << failures[0].toStdString();
        EXPECT_TRUE(failures[1].isEmpty()) << failures[1].toStdString();
        std::set<int> all(ids[0].begin(), ids[0].end());
        all.insert(ids[1].begin(), ids[1].end());
        // A set drops duplicates, so 50 entries mean that both writers finished all 25 inserts and
        // no key was given twice.
        EXPECT_EQ(all.size(), size_t(2 * kEach));
        EXPECT_EQ(rowCount(), 2 * kEach);
        // Each key reported is the one its writer's row carries.
        for (int w = 0; w < 2; ++w)
            for (int id : ids[w])
                EXPECT_EQ(
                    conn().Scalar(QStringLiteral("Select CertOrderNo From IdCase Where ID=?"), {id}).toInt(),
                    w);
    }
}

// Twenty users save at once through the helper, each on a connection of its own: single rows, and
// transactions of twenty rows. No save fails, no key is given twice, nothing is lost, and the keys
// stay "largest plus one": together they are 1..N without a gap.
TEST_P(RecordIdTest, TwentyWritersNeverFailASave) {
    constexpr int kWriters = 20, kSingles = 10, kTransactions = 3, kRowsEach = 20;
    std::vector<std::shared_ptr<Vollex11Conn>> conns;
    for (int w = 0; w < kWriters; ++w) {
        conns.push_back(db->OpenAnother());
        // Checked before any thread exists: returning from the test with unjoined threads would
        // terminate the program.
        ASSERT_TRUE(conns.back()->IsOpen()) << conns.back()->LastError().toStdString();
    }
    std::vector<std::vector<int>> ids(kWriters);
    std::vector<QString> failures(kWriters);
    std::vector<std::thread> threads;
    for (int w = 0; w < kWriters; ++w) {
        threads.emplace_back([&, w] {
            Vollex11Conn& c = *conns[w];
            // The sequence number runs on through single rows and transactions, so writer and
            // number together identify one row, which the grouped count below relies on.
            auto save = [&](int seq) {
                ids[w].push_back(
                    mdlIndex::InsertWithNewID(c, QStringLiteral("IdCase"), QString(), [&](int id) {
                        return c.ExecuteP(
                            QStringLiteral("Insert Into IdCase (ID, CertOrderNo, Num) Values (?, ?, ?)"),
                            {id, w, seq});
                    }));
            };
            try {
                int seq = 0;
                for (int t = 0; t < kTransactions; ++t) {
                    // The integer division gives 10 / 3 + 1 = 4 single rows per round, so a writer
                    // saves 12 of them over three rounds, not 10.
                    for (int i = 0; i < kSingles / kTransactions + 1; ++i)
                        save(seq++);
                    // The guard lives for one round only, so the single rows of the next round run
                    // outside its transaction.
                    vdb::TransGuard order(c);
                    if (!order.Begun()) vdb::RaiseDbError(c);
                    for (int i = 0; i < kRowsEach; ++i)
                        save(seq++);
                    if (!order.Commit()) vdb::RaiseDbError(c);
                }
            } catch (const vb::VbError& e) {
                failures[w] = e.Description();
            }
        });
    }
    for (auto& t : threads)
        t.join();
    for (int w = 0; w < kWriters; ++w)
        EXPECT_TRUE(failures[w].isEmpty()) << "writer " << w << ": " << failures[w].toStdString();
    std::set<int> all;
    size_t given = 0;
    for (const auto& list : ids) {
        all.insert(list.begin(), list.end());
        given += list.size();
    }
    // Each round saves 4 + 20 = 24 rows, so three rounds make 72 per writer and 1440 for all
    // twenty.
    const int expected = kWriters * kTransactions * (kSingles / kTransactions + 1 + kRowsEach);
    EXPECT_EQ(given, size_t(expected));
    EXPECT_EQ(all.size(), given) << "a key given twice";
    EXPECT_EQ(rowCount(), expected);
    // With 1440 distinct keys counted up from an empty table, a maximum of 1440 leaves no room for
    // a gap.
    EXPECT_EQ(conn().Scalar(QStringLiteral("Select Max(ID) From IdCase")).toInt(), expected);
    // Each writer's rows are all there, each once, under the keys it was given.
    EXPECT_EQ(conn()
                  .Scalar(QStringLiteral("Select Count(*) From (Select CertOrderNo, Num From IdCase "
                                         "Group By CertOrderNo, Num) As g"))
                  .toInt(),
              expected);
    for (int w = 0; w < kWriters; ++w)
        for (int id : ids[w])
            ASSERT_EQ(
                conn().Scalar(QStringLiteral("Select CertOrderNo From IdCase Where ID=?"), {id}).toInt(), w);
}

// TEST_P bodies run only for the parameters that an instantiation supplies.
VR_INSTANTIATE_DB_TEST(RecordIdTest);

} // namespace

namespace {

// A key read from a cell: plain digits, blanks, hexadecimal and octal forms, a leading number.
TEST(ReadIDNumber, ReadsTheKeyAListCellHolds) {
    // The result is a double, so 12345678901 fits although it exceeds a 32-bit key, and 3.5 comes
    // back unrounded. &H1F is 16 + 15 = 31 and &o17 is 8 + 7 = 15. Full-width digits are not read
    // as digits and give 0, as text without a leading number does.
    const struct {
        const char* text;
        double value;
    } cases[] = {{"0", 0},
                 {"7", 7},
                 {"000123", 123},
                 {"999999999", 999999999},
                 {"1234567890", 1234567890},
                 {"12345678901", 12345678901.0},
                 {" 12 ", 12},
                 {"1 2", 12},
                 {"-5", -5},
                 {"12abc", 12},
                 {"3.5", 3.5},
                 {"&H1F", 31},
                 {"&o17", 15},
                 {"", 0},
                 {"abc", 0},
                 {"１２", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(mdlIndex::ReadIDNumber(QString::fromUtf8(c.text)), c.value);
    }
}

} // namespace
