// Record sets over both engines: fields, moves, paging over a large table, changes written back.
#include "platform/vb/vb_error.h"
#include "support/db_test_support.h"

#include <QDateTime>

using vrtest::DbTest;

namespace {

// Each test gets a new fixture object, and SetUp gives it the same three rows: row 1 has a price,
// a date and a set flag, row 2 has a name and a price, and row 3 only its key and code. The gaps
// are deliberate material for the null and default checks, so a change to these rows reaches most
// of the expectations below.
class RecordsetTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        // A skip or a fatal failure in the base SetUp returns only from that function, so it has
        // to be asked for here before conn() is used.
        if (IsSkipped() || HasFatalFailure()) return;
        // The DDL is written once per engine, while the inserts after it are shared. On both
        // engines the text columns compare without regard to case, citext on one side and NOCASE
        // on the other, and later tests rely on that when they look for 'd4' or 'b2'.
        const QString ddl =
            isPg()
                ? QStringLiteral(
                      "CREATE TABLE Equip (ID integer PRIMARY KEY, Code citext NOT NULL, Name citext, "
                      "Price double precision DEFAULT 0, BuyDate timestamp, Flag vr_bool DEFAULT 0, "
                      "Memo vr_memo, Qty vr_smallint);"
                      "COMMENT ON TABLE Equip IS 'Equip'; COMMENT ON COLUMN Equip.ID IS 'ID';"
                      "COMMENT ON COLUMN Equip.Code IS 'Code'; COMMENT ON COLUMN Equip.BuyDate IS 'BuyDate';"
                      "CREATE UNIQUE INDEX equip_code ON Equip (Code);")
                : QStringLiteral(
                      "CREATE TABLE Equip (ID INTEGER PRIMARY KEY, Code TEXT COLLATE NOCASE NOT NULL, "
                      "Name TEXT COLLATE NOCASE, Price DOUBLE DEFAULT 0, BuyDate DATETEXT, "
                      "Flag BOOLINT DEFAULT 0, Memo MEMOTEXT COLLATE NOCASE, Qty SMALLINT);"
                      "CREATE UNIQUE INDEX equip_code ON Equip (Code);");
        ASSERT_TRUE(conn().ExecuteScript(ddl)) << conn().LastError().toStdString();
        // The date between # signs and the word True are sent unchanged to both engines. The tests
        // read them back as midnight of that day and as -1.
        ASSERT_TRUE(conn().Execute(QStringLiteral("Insert Into Equip (ID, Code, Name, Price, BuyDate, Flag) "
                                                  "Values (1, 'A1', '车床', 10.5, #2024-01-31#, True)")));
        // BuyDate stays null here and Flag takes its default 0, which the date checks and the
        // search for Flag = False depend on.
        ASSERT_TRUE(conn().Execute(
            QStringLiteral("Insert Into Equip (ID, Code, Name, Price) Values (2, 'B2', 'Drill', 3)")));
        ASSERT_TRUE(conn().Execute(QStringLiteral("Insert Into Equip (ID, Code) Values (3, 'C3')")));
    }

    // Fills Big with n rows, IDs 1..n.
    void makeBig(int n) {
        // Val is twice the ID, so a row read from anywhere in the set can be checked against its
        // own position. Each engine generates the rows inside one statement instead of taking n
        // inserts.
        const QString sql =
            isPg() ? QStringLiteral("CREATE TABLE Big (ID integer PRIMARY KEY, Val integer);"
                                    "INSERT INTO Big SELECT i, i * 2 FROM generate_series(1, %1) AS i;")
                         .arg(n)
                   : QStringLiteral(
                         "CREATE TABLE Big (ID INTEGER PRIMARY KEY, Val INTEGER);"
                         "WITH RECURSIVE s(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM s WHERE i < %1) "
                         "INSERT INTO Big SELECT i, i * 2 FROM s;")
                         .arg(n);
        ASSERT_TRUE(conn().ExecuteScript(sql)) << conn().LastError().toStdString();
    }

    // Counts through the connection and not through a record set, so the answer shows what is
    // stored in the table. The condition is pasted in as SQL text and may use the same literals as
    // the inserts.
    int countWhere(const QString& where) {
        return conn().Scalar(QStringLiteral("Select Count(*) From Equip Where ") + where).toInt();
    }
};

TEST_P(RecordsetTest, FieldsByNameAndPositionWithTheirTypes) {
    RecordsetPtr rs = conn().OpenRecordset(QStringLiteral("Select * From Equip Order By ID"), 2, 3, 3, 300);
    ASSERT_TRUE(rs) << conn().LastError().toStdString();
    ASSERT_EQ(rs->FieldCount(), 8);
    EXPECT_EQ(rs->FieldAt(0).Name, QStringLiteral("ID"));
    EXPECT_EQ(rs->FieldAt(4).Name, QStringLiteral("BuyDate"));
    // The expected type codes in column order: 3 for ID, 202 for Code and Name, 5 for Price, 7 for
    // BuyDate, 11 for Flag, 203 for Memo and 2 for Qty. Both engines must report the same codes
    // although their column types are declared differently.
    const int expected[] = {3, 202, 202, 5, 7, 11, 203, 2};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(rs->FieldAt(i).Type, expected[i]) << rs->FieldAt(i).Name.toStdString();
    // Field names are found whatever their case, and positions count from 0, so Code is both
    // "code" and 1.
    EXPECT_EQ(rs->Value(QStringLiteral("code")).toString(), QStringLiteral("A1"));
    EXPECT_EQ(rs->Value(QStringLiteral("NAME")).toString(), QStringLiteral("车床"));
    EXPECT_EQ(rs->Value(1), rs->Value(QStringLiteral("Code")));
    EXPECT_DOUBLE_EQ(rs->Value(QStringLiteral("Price")).toDouble(), 10.5);
    EXPECT_EQ(rs->Value(QStringLiteral("BuyDate")).toDateTime(), QDateTime(QDate(2024, 1, 31), QTime(0, 0)));
    // A true flag reads as -1, not 1, so code that compares with 1 would miss it.
    EXPECT_EQ(rs->Value(QStringLiteral("Flag")).toInt(), -1);
    EXPECT_EQ(rs->RecordCount(), 3);

    // Every field at once is what each gives alone, a date field's text made a date, on every row.
    QList<QVariant> dates;
    for (RecordsetPtr all = conn().OpenRecordset(QStringLiteral("Select * From Equip Order By ID")); !all->EOF_();
         all->MoveNext()) {
        const QVector<QVariant> values = all->Values();
        ASSERT_EQ(values.size(), 8);
        dates << values[4];
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(values[i], all->Value(i)) << all->FieldName(i).toStdString();
    }
    ASSERT_EQ(dates.size(), 3);
    // The stored type is checked before the value because toDateTime() would also convert a text,
    // and a date left as text would then pass unnoticed.
    EXPECT_EQ(dates[0].typeId(), QMetaType::QDateTime);
    EXPECT_EQ(dates[0].toDateTime(), QDateTime(QDate(2024, 1, 31), QTime(0, 0)));
    EXPECT_TRUE(dates[1].isNull() && dates[2].isNull());

    try {
        rs->Value(QStringLiteral("NoSuchField"));
        // Without this line the test would pass silently if nothing were thrown. The error number
        // is compared too, so another error raised on the way does not count as the right one.
        ADD_FAILURE() << "a missing field must raise";
    } catch (const vb::VbError& e) {
        EXPECT_EQ(e.Number(), vb::ErrNo::ItemNotFound);
    }
    // The eight fields have positions 0 to 7, so 8 is the first one out of range.
    EXPECT_THROW(rs->Value(8), vb::VbError);
}

TEST_P(RecordsetTest, MovesBofEofAndEmptySets) {
    RecordsetPtr rs = conn().OpenRecordset(QStringLiteral("Select ID From Equip Order By ID"));
    ASSERT_TRUE(rs);
    // A set that has rows opens on its first one, so the loop can read before it moves.
    EXPECT_FALSE(rs->BOF());
    QList<int> ids;
    while (!rs->EOF_()) {
        ids << rs->Value(0).toInt();
        rs->MoveNext();
    }
    EXPECT_EQ(ids, (QList<int>{1, 2, 3}));
    EXPECT_THROW(rs->MoveNext(), vb::VbError); // already at EOF
    EXPECT_THROW(rs->Value(0), vb::VbError);   // no current record
    EXPECT_THROW(rs->Values(), vb::VbError);
    // Running off the end is not final: MoveLast brings the set back to a current record.
    rs->MoveLast();
    EXPECT_EQ(rs->Value(0).toInt(), 3);
    rs->MovePrevious();
    rs->MovePrevious();
    EXPECT_EQ(rs->Value(0).toInt(), 1);
    rs->MovePrevious();
    EXPECT_TRUE(rs->BOF());
    // From BOF the moves count as if it were position 0, so Move(2) lands on row 2, not row 3.
    rs->Move(2);
    EXPECT_EQ(rs->Value(0).toInt(), 2);
    rs->Move(-1);
    EXPECT_EQ(rs->Value(0).toInt(), 1);

    // The condition is never true, which is the way to get a table's fields without its rows. Such
    // a set is at BOF and EOF at once.
    RecordsetPtr empty = conn().OpenRecordset(QStringLiteral("Select * From Equip Where 1=-1"));
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->BOF() && empty->EOF_());
    EXPECT_EQ(empty->RecordCount(), 0);
    EXPECT_EQ(empty->FieldCount(), 8); // the table's fields, without rows
    EXPECT_EQ(empty->FieldAt(1).Name, QStringLiteral("Code"));
}

TEST_P(RecordsetTest, PagesThroughAMillionRowsBothWays) {
    makeBig(1000000);
    RecordsetPtr rs = conn().OpenRecordset(QStringLiteral("Select * From Big Order By ID"), 2, 3, 3, 300);
    ASSERT_TRUE(rs) << conn().LastError().toStdString();
    EXPECT_EQ(rs->Value(QStringLiteral("ID")).toInt(), 1);
    rs->SetPageSize(300);
    EXPECT_EQ(rs->RecordCount(), 1000000);
    // 1000000 / 300 is 3333 full pages, or 999900 rows, and the remaining 100 rows make page 3334.
    EXPECT_EQ(rs->PageCount(), 3334); // the last page holds 100 rows
    // The first ID of a page is (page - 1) * 300 + 1, so page 1700 starts at 1699 * 300 + 1 =
    // 509701. The order jumps to the far end, the middle and back to the start, so rows are
    // reached in both directions and not only by reading on.
    struct Step {
        int page, firstId;
    } steps[] = {{2, 301}, {3334, 999901}, {1700, 509701}, {1, 1}, {3, 601}};
    for (const Step& s : steps) {
        rs->SetAbsolutePage(s.page);
        EXPECT_EQ(rs->AbsolutePage(), s.page);
        EXPECT_EQ(rs->Value(QStringLiteral("ID")).toInt(), s.firstId) << "page " << s.page;
        // Walk the page forwards, then back to its first row.
        int n = 0;
        // The EOF test ends the walk on the short last page, where n stops at 100 instead of 300.
        for (; n < rs->PageSize() && !rs->EOF_(); ++n) {
            EXPECT_EQ(rs->Value(0).toInt(), s.firstId + n);
            EXPECT_EQ(rs->Value(1).toInt(), 2 * (s.firstId + n));
            rs->MoveNext();
        }
        EXPECT_EQ(n, s.page == 3334 ? 100 : 300);
        // After a full page the current row is the first of the next one: page 2 ends on 601, and
        // 300 back is 301. On the last page the walk ends at EOF, which counts as position
        // 1000001, so 100 back gives 999901.
        rs->Move(-n);
        EXPECT_EQ(rs->Value(0).toInt(), s.firstId);
    }
    rs->MoveLast();
    EXPECT_EQ(rs->Value(0).toInt(), 1000000);
    EXPECT_THROW(rs->SetAbsolutePage(3335), vb::VbError);

    // Changes land in the table, deep in the set.
    rs->SetAbsolutePage(2000);
    // Page 2000 starts at ID 1999 * 300 + 1 = 599701. Val is positive in every generated row, so
    // the -5 read back can only come from this update.
    const int id = rs->Value(0).toInt();
    rs->SetValue(QStringLiteral("Val"), -5);
    ASSERT_TRUE(rs->Update()) << rs->LastError().toStdString();
    EXPECT_EQ(conn().Scalar(QStringLiteral("Select Val From Big Where ID=?"), {id}).toInt(), -5);
    ASSERT_TRUE(rs->Delete());
    EXPECT_EQ(conn().Scalar(QStringLiteral("Select Count(*) From Big")).toInt(), 999999);
    // The set's own count follows its deletion without being reopened, and agrees with the
    // table's.
    EXPECT_EQ(rs->RecordCount(), 999999);
}

TEST_P(RecordsetTest, AddNewUpdateDeleteLandInTheTable) {
    // An empty set is enough for adding records, since AddNew needs the fields but no current row.
    RecordsetPtr rs = conn().OpenRecordset(QStringLiteral("Select * From Equip Where 1=-1"));
    ASSERT_TRUE(rs);
    rs->AddNew();
    EXPECT_EQ(rs->GetEditMode(), vdb::EditMode::Add);
    rs->SetValue(QStringLiteral("ID"), 4);
    rs->Fields(QStringLiteral("Code")) = QStringLiteral("D4");
    // Date and price are given as text and turned into the column's type on the way. The date has
    // a one-digit month and hour, and falls on a leap day.
    rs->SetValue(QStringLiteral("BuyDate"), QStringLiteral("2024/2/29 8:05"));
    rs->SetValue(QStringLiteral("Price"), QStringLiteral("12.25"));
    ASSERT_TRUE(rs->Update()) << rs->LastError().toStdString();
    // Defaults of the table come back into the record.
    EXPECT_EQ(rs->Value(QStringLiteral("Flag")).toInt(), 0);
    EXPECT_EQ(rs->Value(QStringLiteral("BuyDate")).toDateTime(), QDateTime(QDate(2024, 2, 29), QTime(8, 5)));
    // The new record belongs to the set although the set's own condition, 1=-1, would never select
    // it.
    EXPECT_EQ(rs->RecordCount(), 1);
    EXPECT_EQ(
        countWhere(QStringLiteral("ID=4 And Code='d4' And Price=12.25 And BuyDate=#2024-02-29 08:05:00#")),
        1);

    // The parameter 'b2' finds the row stored as 'B2'. The set holds only ID and Name, which is
    // enough to update and delete the row in Equip.
    RecordsetPtr one = conn().OpenRecordsetP(QStringLiteral("Select ID, Name From Equip Where Code=?"),
                                             {QStringLiteral("b2")});
    ASSERT_TRUE(one);
    ASSERT_EQ(one->RecordCount(), 1);
    one->SetValue(QStringLiteral("Name"), QStringLiteral("钻床"));
    ASSERT_TRUE(one->Update());
    EXPECT_EQ(countWhere(QStringLiteral("ID=2 And Name='钻床'")), 1);
    ASSERT_TRUE(one->Delete());
    EXPECT_EQ(countWhere(QStringLiteral("ID=2")), 0);
    EXPECT_EQ(one->RecordCount(), 0);
}

TEST_P(RecordsetTest, AFailedUpdateLeavesTheTableAsItWas) {
    RecordsetPtr rs = conn().OpenRecordset(QStringLiteral("Select * From Equip Order By ID"));
    ASSERT_TRUE(rs);
    // The code of another row: the unique index refuses it.
    rs->SetValue(QStringLiteral("Code"), QStringLiteral("b2"));
    // This change would be valid by itself. It is set together with the refused code to show that
    // a row is written whole or not at all: afterwards neither value is in the table.
    rs->SetValue(QStringLiteral("Name"), QStringLiteral("changed"));
    EXPECT_FALSE(rs->Update());
    EXPECT_FALSE(rs->LastError().isEmpty());
    EXPECT_EQ(countWhere(QStringLiteral("ID=1 And Code='A1' And Name='车床'")), 1);
    // The refused values stay pending after a failed Update until they are cancelled; then the
    // field shows the stored 'A1' again.
    rs->CancelUpdate();
    EXPECT_EQ(rs->Value(QStringLiteral("Code")).toString(), QStringLiteral("A1"));

    // A value of the wrong type is refused before anything is sent.
    rs->SetValue(QStringLiteral("Price"), QStringLiteral("十元"));
    EXPECT_FALSE(rs->Update());
    rs->CancelUpdate();

    // A row deleted behind the record set's back cannot be updated.
    ASSERT_TRUE(conn().Execute(QStringLiteral("Delete * From Equip Where ID=1")));
    // The set still holds its copy of row 1, so setting a value works. It is Update that has to
    // report failure when no row in the table is left to take the change, and it must not insert
    // one either.
    rs->SetValue(QStringLiteral("Name"), QStringLiteral("ghost"));
    EXPECT_FALSE(rs->Update());
    EXPECT_EQ(countWhere(QStringLiteral("Name='ghost'")), 0);
}

TEST_P(RecordsetTest, DeletedRowsAreSkippedAndLaterBlocksStayInStep) {
    makeBig(1000);
    RecordsetPtr rs = conn().OpenRecordset(QStringLiteral("Select * From Big Order By ID"), 2, 3, 3, 10);
    ASSERT_TRUE(rs);
    // Delete rows 3 and 4 while only the first block is held.
    rs->Move(2);
    ASSERT_TRUE(rs->Delete());
    rs->MoveNext();
    ASSERT_TRUE(rs->Delete());
    rs->MoveNext();
    EXPECT_EQ(rs->Value(0).toInt(), 5);
    QList<int> seen;
    rs->MoveFirst();
    while (!rs->EOF_()) {
        seen << rs->Value(0).toInt();
        rs->MoveNext();
    }
    // The blocks after the first are read from a table that is now two rows shorter. Passing over
    // 10 rows of it would start the next block at ID 13 and lose 11 and 12, which the count and
    // the run of consecutive IDs would both reveal.
    ASSERT_EQ(seen.size(), 998);
    EXPECT_EQ(seen[1], 2);
    EXPECT_EQ(seen[2], 5);
    EXPECT_EQ(seen.last(), 1000);
    // The only gap, from 2 to 5, lies between positions 1 and 2, so the check for consecutive IDs
    // starts at position 3.
    for (int i = 3; i < seen.size(); ++i)
        ASSERT_EQ(seen[i], seen[i - 1] + 1);
    EXPECT_EQ(rs->RecordCount(), 998);
}

TEST_P(RecordsetTest, FindClonesAndDetach) {
    RecordsetPtr rs = conn().OpenRecordset(QStringLiteral("Select * From Equip Order By ID"));
    ASSERT_TRUE(rs);
    EXPECT_TRUE(rs->Find(QStringLiteral("Code='c3'")));
    EXPECT_EQ(rs->Value(0).toInt(), 3);
    // Find searches onwards from the current row, that row included. The search before this one
    // ended on row 3, so without going back row 1 would not be found.
    rs->MoveFirst();
    EXPECT_TRUE(rs->Find(QStringLiteral("Price > 5")));
    EXPECT_EQ(rs->Value(0).toInt(), 1);
    EXPECT_TRUE(rs->Find(QStringLiteral("Name Like 'dr%'"), 1));
    EXPECT_EQ(rs->Value(0).toInt(), 2);
    rs->MoveFirst();
    // The criterion understands True and False: row 1 holds -1 and matches the first, row 2 has
    // the default 0 and matches the second.
    EXPECT_TRUE(rs->Find(QStringLiteral("Flag = True")));
    EXPECT_EQ(rs->Value(0).toInt(), 1);
    EXPECT_TRUE(rs->Find(QStringLiteral("Flag = False"), 1));
    EXPECT_EQ(rs->Value(0).toInt(), 2);
    // A search without a match returns false and leaves the set at EOF, so the caller has to move
    // before reading again. A text that is no comparison raises an error instead.
    EXPECT_FALSE(rs->Find(QStringLiteral("ID = 99")));
    EXPECT_TRUE(rs->EOF_());
    EXPECT_THROW(rs->Find(QStringLiteral("no criterion")), vb::VbError);

    // A clone works on the same rows: what is updated through it shows in the first set without
    // reopening that one.
    RecordsetPtr clone = rs->Clone();
    clone->MoveLast();
    clone->SetValue(QStringLiteral("Name"), QStringLiteral("克隆"));
    ASSERT_TRUE(clone->Update());
    rs->MoveLast();
    EXPECT_EQ(rs->Value(QStringLiteral("Name")).toString(), QStringLiteral("克隆"));

    rs->Detach();
    EXPECT_TRUE(rs->IsDetached());
    rs->MoveFirst();
    // Once detached, Update still succeeds and the new value can be read, but it changes only the
    // rows in memory. The count in the table stays 0.
    rs->SetValue(QStringLiteral("Name"), QStringLiteral("只在内存"));
    ASSERT_TRUE(rs->Update());
    EXPECT_EQ(rs->Value(QStringLiteral("Name")).toString(), QStringLiteral("只在内存"));
    EXPECT_EQ(countWhere(QStringLiteral("Name='只在内存'")), 0);
    rs->Close();
    EXPECT_THROW(rs->RecordCount(), vb::VbError);
}

// GoogleTest runs the bodies of TEST_P only for a suite that is instantiated, so each fixture
// class needs such a line of its own.
VR_INSTANTIATE_DB_TEST(RecordsetTest);

// A set read whole at its opening is cut from the connection without running its statement
// again (an analysis's grouped query would run twice); one read in part still gets the rest.
class DetachReadTest : public DbTest {};

TEST_P(DetachReadTest, ASetReadWholeIsCutWithoutASecondRunOfItsStatement) {
    ASSERT_TRUE(conn().ExecuteScript(QStringLiteral("CREATE TABLE T (ID integer PRIMARY KEY, A integer)")));
    for (int i = 1; i <= 5; ++i)
        conn().ExecuteOrRaise(QStringLiteral("Insert Into T (ID, A) Values (?, ?)"), {i, i * 10});
    struct Case {
        int pageSize, detachStatements;
    };
    // With a page of 100 or 6, the first read brings 5 rows, fewer than asked for, which shows
    // that the end was reached. With a page of 2 there are rows still to fetch, so Detach has to
    // send something.
    for (const Case c : {Case{100, 0}, Case{5 + 1, 0}, Case{2, 1}}) {
        SCOPED_TRACE(c.pageSize);
        RecordsetPtr rs = conn().OpenOrRaise(QStringLiteral("Select ID, A From T Order By ID"), {}, c.pageSize);
        const int sent = vrtest::StatementsSent(conn(), [&] { rs->Detach(); });
        if (c.detachStatements == 0)
            EXPECT_EQ(sent, 0);
        else
            EXPECT_GE(sent, c.detachStatements);
        ASSERT_EQ(rs->RecordCount(), 5);
        // The values are 10 to 50, so a sum of 150 after the detach shows that every row came
        // along with its value.
        int sum = 0;
        for (rs->MoveFirst(); !rs->EOF_(); rs->MoveNext()) sum += rs->Value(1).toInt();
        EXPECT_EQ(sum, 150);
    }
}

VR_INSTANTIATE_DB_TEST(DetachReadTest);

} // namespace

namespace {
// A column added after the table was first read is written back like the others.
class AddedColumnTest : public vrtest::DbTest {};

TEST_P(AddedColumnTest, AColumnAddedLaterIsUpdatable) {
    ASSERT_TRUE(
        conn().ExecuteScript(isPg() ? QStringLiteral("CREATE TABLE T (ID integer PRIMARY KEY, A citext)")
                                    : QStringLiteral("CREATE TABLE T (ID INTEGER PRIMARY KEY, A TEXT)")));
    ASSERT_TRUE(conn().Execute(QStringLiteral("Insert Into T (ID, A) Values (1, 'a')")));
    // This opening lets the connection learn the table with two columns, so the second one has
    // something outdated to fall back on.
    ASSERT_TRUE(conn().OpenRecordset(QStringLiteral("Select * From T"))); // the table is read once
    ASSERT_TRUE(conn().Execute(QStringLiteral("Alter Table T Add B Varchar(50)")));
    RecordsetPtr rs = conn().OpenRecordset(QStringLiteral("Select * From T"));
    ASSERT_TRUE(rs);
    ASSERT_EQ(rs->FieldCount(), 3);
    // The link to a table column is what makes the field writable. The name is lowered before
    // comparing, since PostgreSQL folds unquoted names to lower case.
    EXPECT_EQ(rs->FieldAt(2).BaseColumn.toLower(), QStringLiteral("b"));
    rs->SetValue(QStringLiteral("B"), QStringLiteral("新"));
    ASSERT_TRUE(rs->Update()) << rs->LastError().toStdString();
    EXPECT_EQ(conn().Scalar(QStringLiteral("Select B From T Where ID=1")).toString(), QStringLiteral("新"));
}

// What a record set learnt of a statement is kept for the next one over it, but never serves a table
// changed since: by the same connection or by another one.
TEST_P(AddedColumnTest, AReopenedStatementShowsAColumnAddedSince) {
    struct Case {
        const char* sql;
        bool otherConnection;
    };
    // Each of the two statements is tried with the change made by the same connection and by
    // another one, because a connection does not see a foreign ALTER among its own statements.
    const Case cases[] = {{"Select * From T", false},
                          {"Select * From T", true},
                          {"Select * From T Order By A", false},
                          {"Select * From T Order By A", true}};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.sql) + (c.otherConnection ? " / another connection" : ""));
        // The table is made anew for each case, so each one starts from two columns whatever the
        // case before it added.
        ASSERT_TRUE(
            conn().ExecuteScript(isPg() ? QStringLiteral("DROP TABLE IF EXISTS T; "
                                                         "CREATE TABLE T (ID integer PRIMARY KEY, A citext)")
                                        : QStringLiteral("DROP TABLE IF EXISTS T; "
                                                         "CREATE TABLE T (ID INTEGER PRIMARY KEY, A TEXT)")));
        ASSERT_TRUE(conn().Execute(QStringLiteral("Insert Into T (ID, A) Values (1, 'a')")));
        const QString sql = QString::fromLatin1(c.sql);
        for (int i = 0; i < 3; ++i) // known and kept by now
            ASSERT_EQ(conn().OpenRecordset(sql)->FieldCount(), 2);
        RecordsetPtr before = conn().OpenRecordset(sql);
        // The columns are named B1 to B4, one per case, so a description kept from an earlier case
        // would fail the lookup by name.
        const QString column = QStringLiteral("B%1").arg(++n);
        const QString alter = QStringLiteral("Alter Table T Add %1 Varchar(50)").arg(column);
        if (c.otherConnection) {
            std::shared_ptr<Vollex11Conn> other = db->OpenAnother();
            ASSERT_TRUE(other && other->Execute(alter)) << (other ? other->LastError().toStdString() : "");
            // The row existed before the column, so it needs an update to hold a value that the
            // reopened set can show.
            ASSERT_TRUE(other->ExecuteP(QStringLiteral("Update T Set %1=? Where ID=1").arg(column), {"新"}));
        } else {
            ASSERT_TRUE(conn().Execute(alter));
            ASSERT_TRUE(conn().ExecuteP(QStringLiteral("Update T Set %1=? Where ID=1").arg(column), {"新"}));
        }
        RecordsetPtr rs = conn().OpenRecordset(sql);
        ASSERT_TRUE(rs) << conn().LastError().toStdString();
        ASSERT_EQ(rs->FieldCount(), 3);
        EXPECT_EQ(rs->FieldIndex(column), 2);
        EXPECT_EQ(rs->FieldIndex(column.toLower()), 2);
        EXPECT_EQ(rs->Value(column).toString(), QStringLiteral("新"));
        // Reading the added column is not enough: the set must also know where to write it, so a
        // change is sent through it and checked in the table.
        rs->SetValue(column, QStringLiteral("改"));
        ASSERT_TRUE(rs->Update()) << rs->LastError().toStdString();
        EXPECT_EQ(conn().Scalar(QStringLiteral("Select %1 From T Where ID=1").arg(column)).toString(),
                  QStringLiteral("改"));
        EXPECT_EQ(before->FieldCount(), 2); // one opened before keeps the fields it was opened with
    }
}

VR_INSTANTIATE_DB_TEST(AddedColumnTest);
} // namespace

namespace {
// A value set on a field that has no column of the table to go to is refused, not dropped.
class UnwritableFieldTest : public vrtest::DbTest {};

TEST_P(UnwritableFieldTest, ExpressionFieldsAreRefusedNotDropped) {
    ASSERT_TRUE(
        conn().ExecuteScript(isPg() ? QStringLiteral("CREATE TABLE T (ID integer PRIMARY KEY, A citext)")
                                    : QStringLiteral("CREATE TABLE T (ID INTEGER PRIMARY KEY, A TEXT)")));
    ASSERT_TRUE(conn().Execute(QStringLiteral("Insert Into T (ID, A) Values (1, 'a')")));
    // Shout is computed, 'a!' for this row, and has no column of T behind it, while ID and A in
    // the same set do.
    RecordsetPtr rs = conn().OpenRecordset(QStringLiteral("Select ID, A, A & '!' As Shout From T"));
    ASSERT_TRUE(rs);
    rs->SetValue(QStringLiteral("Shout"), QStringLiteral("changed"));
    // SetValue accepts the value, and the refusal comes from Update, so a caller has to check its
    // result.
    EXPECT_FALSE(rs->Update());
    // The message has to name the field. Case is ignored because PostgreSQL returns the unquoted
    // alias in lower case.
    EXPECT_TRUE(rs->LastError().contains(QStringLiteral("Shout"), Qt::CaseInsensitive));
    // Drops the refused value, so that the next Update carries only the change to A. One computed
    // field does not make the rest of the set read-only.
    rs->CancelUpdate();
    rs->SetValue(QStringLiteral("A"), QStringLiteral("b")); // a column of the table is written
    EXPECT_TRUE(rs->Update()) << rs->LastError().toStdString();
    EXPECT_EQ(conn().Scalar(QStringLiteral("Select A From T")).toString(), QStringLiteral("b"));
}

VR_INSTANTIATE_DB_TEST(UnwritableFieldTest);
} // namespace
