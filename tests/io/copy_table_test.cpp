// Table copies between two databases of the test's engine: export empties and refills, import
// gives new IDs by a map and never writes its source, a failure anywhere leaves the target whole.
#include "io/copy_table.h"
#include "platform/db/vollex11_conn.h"
#include "support/db_test_support.h"
#include "support/fail_each_statement.h"

#include <gtest/gtest.h>

namespace {

// ObjID in both property tables names the Rec row that owns the property. ID is each table's own
// key, so an import has to renumber the two columns separately.
const char* kCopySchema = "table Rec\n    ID long key\n    Name text\n    GroupID long\n"
                          "table RecPropA\n    ID long key\n    ObjID long\n    Note text\n"
                          "table RecPropB\n    ID long key\n    ObjID long\n    Qty double\n";

// conn() is the source and target() the other database in all the tests here. Both start with the
// same empty tables.
class CopyTableTest : public vrtest::DbTest {
protected:
    void SetUp() override {
        vrtest::DbTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_NO_FATAL_FAILURE(MakeSchema(kCopySchema));
        other = std::make_unique<vrtest::TempDatabase>(GetParam());
        ASSERT_TRUE(other->ok()) << other->error.toStdString();
        // The same tables in the target.
        std::swap(db, other);
        // MakeSchema takes no connection and works on the fixture's own database, so the target
        // stands in its place for this call.
        ASSERT_NO_FATAL_FAILURE(MakeSchema(kCopySchema));
        // Swapped back, so that conn() means the source again for the tests.
        std::swap(db, other);
    }
    Vollex11Conn& target() { return *other->conn; }
    // Fills from..to with the ID repeated as ObjID, so property n belongs to record n. With
    // groupEvery 3 the records 3, 6 and 9 go to group 2 and the others to group 1; 0 puts them all
    // in group 1, and the test before the modulo avoids a division by zero. A failed ASSERT only
    // leaves this function, hence the ASSERT_NO_FATAL_FAILURE around the calls.
    static void rows(Vollex11Conn& c, const QString& table, int from, int to, int groupEvery = 0) {
        for (int id = from; id <= to; ++id) {
            if (table == QLatin1String("Rec"))
                ASSERT_TRUE(c.ExecuteP(QStringLiteral("Insert Into Rec (ID,Name,GroupID) Values (?,?,?)"),
                                       {id, QStringLiteral("记录%1").arg(id), groupEvery && id % groupEvery == 0 ? 2 : 1}));
            else
                ASSERT_TRUE(c.ExecuteP(QStringLiteral("Insert Into ") + table + QStringLiteral(" (ID,ObjID) Values (?,?)"),
                                       {id, id}));
        }
    }
    static QVariant scalar(Vollex11Conn& c, const QString& sql) { return c.Scalar(sql); }
    std::unique_ptr<vrtest::TempDatabase> other;
};

TEST_P(CopyTableTest, ImportMovesIDsByAMapAndLeavesTheSource) {
    ASSERT_NO_FATAL_FAILURE(rows(target(), QStringLiteral("Rec"), 1, 100));
    ASSERT_NO_FATAL_FAILURE(rows(target(), QStringLiteral("RecPropA"), 1, 7));
    ASSERT_NO_FATAL_FAILURE(rows(conn(), QStringLiteral("Rec"), 1, 20));
    ASSERT_NO_FATAL_FAILURE(rows(conn(), QStringLiteral("RecPropA"), 1, 20));
    ASSERT_NO_FATAL_FAILURE(rows(conn(), QStringLiteral("RecPropB"), 3, 4));
    // The result counts the rows copied from the three tables together: 20 + 20 + 2 = 42. The list
    // of property tables may end in a separator.
    EXPECT_EQ(mdlIO::CopyTable(mdlIO::CopyImport, conn(), target(), QStringLiteral("Rec"),
                               QStringLiteral("RecPropA|RecPropB|"), {}),
              42);
    // The target held 1 to 100, so the source's 1 to 20 become 101 to 120, and source record 5 is
    // found at 105.
    EXPECT_EQ(scalar(target(), QStringLiteral("Select Min(ID) From Rec Where ID>100")).toInt(), 101);
    EXPECT_EQ(scalar(target(), QStringLiteral("Select Max(ID) From Rec")).toInt(), 120);
    EXPECT_EQ(scalar(target(), QStringLiteral("Select Name From Rec Where ID=105")).toString(), QStringLiteral("记录5"));
    // Property rows: their own IDs above the target's (7), their owners followed by the map.
    EXPECT_EQ(scalar(target(), QStringLiteral("Select ObjID From RecPropA Where ID=8")).toInt(), 101);
    // The seven properties the target already had keep their owners 1 to 7 and are not counted.
    EXPECT_EQ(scalar(target(), QStringLiteral("Select Count(*) From RecPropA Where ObjID>100")).toInt(), 20);
    // RecPropB was empty in the target, so its IDs start at 1 although the source row had ID 3.
    // Its owner 3 became 103.
    EXPECT_EQ(scalar(target(), QStringLiteral("Select ObjID From RecPropB Where ID=1")).toInt(), 103);
    // The source is as it was.
    EXPECT_EQ(scalar(conn(), QStringLiteral("Select Max(ID) From Rec")).toInt(), 20);
    EXPECT_EQ(scalar(conn(), QStringLiteral("Select Max(ObjID) From RecPropA")).toInt(), 20);
}

// The new IDs follow the target's highest, not the source's: after 5, the records 100 to 102
// become 6, 7 and 8. The shift here is negative.
TEST_P(CopyTableTest, ImportBelowTheTargetShiftsDown) {
    ASSERT_NO_FATAL_FAILURE(rows(target(), QStringLiteral("Rec"), 1, 5));
    ASSERT_NO_FATAL_FAILURE(rows(conn(), QStringLiteral("Rec"), 100, 102));
    mdlIO::CopyTable(mdlIO::CopyImport, conn(), target(), QStringLiteral("Rec"), QString(), {});
    EXPECT_EQ(scalar(target(), QStringLiteral("Select Count(*) From Rec Where ID Between 6 And 8")).toInt(), 3);
}

TEST_P(CopyTableTest, ExportEmptiesAndCopiesTheScopeOnly) {
    ASSERT_NO_FATAL_FAILURE(rows(target(), QStringLiteral("Rec"), 1, 50));
    ASSERT_NO_FATAL_FAILURE(rows(target(), QStringLiteral("RecPropA"), 1, 50));
    ASSERT_NO_FATAL_FAILURE(rows(conn(), QStringLiteral("Rec"), 1, 9, 3));
    ASSERT_NO_FATAL_FAILURE(rows(conn(), QStringLiteral("RecPropA"), 1, 9));
    // The value is bound to the question mark. Group 2 holds records 3, 6 and 9.
    mdlIO::CopyScope scope{QStringLiteral("GroupID = ?"), {2}};
    // Three records and their three properties make 6. The properties have no GroupID, so they are
    // chosen through the records that own them.
    EXPECT_EQ(mdlIO::CopyTable(mdlIO::CopyExport, conn(), target(), QStringLiteral("Rec"), QStringLiteral("RecPropA"),
                               scope),
              6);
    EXPECT_EQ(scalar(target(), QStringLiteral("Select Count(*) From Rec")).toInt(), 3);
    // An export keeps the IDs, unlike an import. The sums also show that none of the 50 older rows
    // is left.
    EXPECT_EQ(scalar(target(), QStringLiteral("Select Sum(ID) From Rec")).toInt(), 3 + 6 + 9);
    EXPECT_EQ(scalar(target(), QStringLiteral("Select Sum(ObjID) From RecPropA")).toInt(), 3 + 6 + 9);
}

TEST_P(CopyTableTest, AFailureAtAnyStatementLeavesTheTargetWhole) {
    ASSERT_NO_FATAL_FAILURE(rows(target(), QStringLiteral("Rec"), 1, 4));
    ASSERT_NO_FATAL_FAILURE(rows(conn(), QStringLiteral("Rec"), 1, 3));
    ASSERT_NO_FATAL_FAILURE(rows(conn(), QStringLiteral("RecPropA"), 1, 3));
    vrtest::FailEachStatementInTurn(
        target(),
        [&] {
            // The transaction is opened around the import by the caller, and rolling it back is
            // what undoes the rows written before the failing statement.
            vdb::RunInTransaction(target(), [&] {
                mdlIO::CopyTable(mdlIO::CopyImport, conn(), target(), QStringLiteral("Rec"), QStringLiteral("RecPropA"), {});
            });
            return true;
        },
        [&](int) {
            // Runs after a failed attempt. The attempts share one target, so rows left by any of
            // them would show in these counts.
            EXPECT_EQ(scalar(target(), QStringLiteral("Select Count(*) From Rec")).toInt(), 4);
            EXPECT_EQ(scalar(target(), QStringLiteral("Select Count(*) From RecPropA")).toInt(), 0);
        },
        39);
    // 4 + 3 records and 3 properties: the import took effect exactly once.
    EXPECT_EQ(scalar(target(), QStringLiteral("Select Count(*) From Rec")).toInt(), 7);
    EXPECT_EQ(scalar(target(), QStringLiteral("Select Count(*) From RecPropA")).toInt(), 3);
}

TEST_P(CopyTableTest, NamesThatAreNoTablesAreRefused) {
    // A table name cannot be bound as a parameter and becomes part of the statement, so text that
    // is more than a name, and the empty name, must throw.
    for (const char* bad : {"Rec;Drop Table Rec", "Rec Where 1=1", ""})
        EXPECT_THROW(mdlIO::CopyTable(mdlIO::CopyExport, conn(), target(), QString::fromLatin1(bad), QString(), {}),
                     std::exception)
            << bad;
    // The main table and the first property table are valid here. The bad name is the last one in
    // the list, so checking the first entry would not be enough.
    EXPECT_THROW(mdlIO::CopyTable(mdlIO::CopyExport, conn(), target(), QStringLiteral("Rec"),
                                  QStringLiteral("RecPropA|x y"), {}),
                 std::exception);
    EXPECT_EQ(scalar(conn(), QStringLiteral("Select Count(*) From Rec")).toInt(), 0);
}

VR_INSTANTIATE_DB_TEST(CopyTableTest);

} // namespace
