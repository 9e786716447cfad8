// Grid layouts read from GridList and GridDisp, written back, and kept in the cache.
#include "app/session.h"
#include "app/sys_parms.h"
#include "core/app_info.h"
#include "data/grid_disp.h"
#include "platform/db/schema_def.h"
#include "platform/vb/vb_error.h"
#include "support/db_test_support.h"
#include "support/fail_each_statement.h"
#include "support/test_dirs.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

// Layout tests run on a database prepared by the fixture: they store GridList and GridDisp rows,
// read them into a clsGridDisp, and compare the columns with plain clsGridCol values built by this
// helper. CreatePage and the mdlGridEx cache take their connection from the global gDbSys, so
// SetUp has to point it at the test database before a layout is read. Layout cache, parameter
// cache, session versions and application path are global too and are set or cleared around each
// test. Writes are checked by reading back into a fresh object and by querying the tables
// directly.
clsGridCol col(const char* key, const char* caption, int width, int dataType, int alignment,
               const char* format, bool hidden, int sqlNo = 0, int sqlFlag = 0, const char* totalFunc = "") {
    clsGridCol c;
    c.key = QString::fromUtf8(key);
    c.Caption = QString::fromUtf8(caption);
    c.Width = width;
    c.DataType = dataType;
    c.Alignment = alignment;
    c.Format = QString::fromUtf8(format);
    c.Hidden = hidden;
    c.SqlNo = sqlNo;
    c.SQLFlag = sqlFlag;
    c.TotalFunc = QString::fromUtf8(totalFunc);
    return c;
}

// Copies the columns by value, so the result can be compared with == and does not change when the
// layout is edited later. Order counts in that comparison.
std::vector<clsGridCol> columnsOf(const clsGridDisp& d) {
    std::vector<clsGridCol> out;
    for (const auto& c : d)
        out.push_back(*c);
    return out;
}

// Returns 0 when the call raises nothing, so comparing with an expected number also fails if no
// error came. Only VbError is caught; another exception type passes through and fails the test.
int errorOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const vb::VbError& e) {
        return e.Number();
    }
    return 0;
}

// Fixture for the layout tests. GoogleTest builds a new fixture object for each test, so every
// test gets its own programDir, and SetUp sets the session versions anew, which lets a test lower
// them freely.
class GridLayoutTest : public vrtest::DbTest {
protected:
    // The application path points here, so the error log of a test lands in a folder of its own
    // and logged() starts out false.
    QTemporaryDir programDir;
    void SetUp() override {
        // Has to be assigned ahead of DbTest::SetUp if that call is to see it.
        shippedTables = QStringLiteral("vrcfg");
        DbTest::SetUp();
        // A skip or fatal assertion in the base SetUp only leaves that function, not this one.
        // Without this check the lines below would go on to use a connection that may not be
        // there.
        if (IsSkipped() || HasFatalFailure()) return;
        QString err;
        ASSERT_TRUE(vrtest::CreateShippedSchema(conn(), "vrcfg", &err)) << err.toStdString();
        gDbSys = db->conn;
        // The cache outlives a test. A layout kept from another test's database would otherwise
        // answer for the same grid type.
        gGridDispCache.Clear();
        // At versions 3 and 6 CreatePage reads frozen columns and column totals; the test that
        // sets 2 and 5 gets neither.
        gSession.SysDBVer = 3;
        gSession.SysVer = 6;
        QDir(programDir.path()).mkpath(QStringLiteral("Log"));
        mdlApp::SetAppPath(programDir.path());
    }
    // GoogleTest calls TearDown even when SetUp failed or skipped. The globals are released before
    // the base runs, so gDbSys no longer holds the test connection by then.
    void TearDown() override {
        gDbSys.reset();
        gGridDispCache.Clear();
        gParmCache.clear();
        mdlApp::SetAppPath(QString());
        DbTest::TearDown();
    }
    // Looks only at whether the file exists. Once something has been logged this stays true for
    // the rest of the test, so checks for silence must come before the first expected error.
    bool logged() { return QFile::exists(programDir.filePath(QStringLiteral("Log/ErrorOper.log"))); }
    // ASSERT_TRUE returns from exec alone: a failing statement marks the test as failed, but the
    // calling test carries on with its next line.
    void exec(const QString& sql, const QVariantList& params = {}) {
        ASSERT_TRUE(conn().ExecuteP(sql, params))
            << conn().LastError().toStdString() << " " << sql.toStdString();
    }
    // Row height 450 and word wrap 1 are fixed for each row stored here; the write-back test later
    // relies on the 450 to see that an unset height leaves the stored one.
    void listRow(int gridType, int fixRows, int frozen, const QString& funcs) {
        exec(
            QStringLiteral(
                "Insert Into GridList (GridType, SoftID, FixRows, FrozenCols, RowHeight, WordWrap, FuncList) "
                "Values (?, 106, ?, ?, 450, 1, ?)"),
            {gridType, fixRows, frozen, funcs});
    }
    // ID, GridType, OrderNo, Key, Caption, Width, DataType, Alignment, Format, IsHidden, SqlNo, SQLFlag,
    // TotalFunc
    void dispRow(const QVariantList& v) {
        // The 13 values are bound by position, so their order must match the column list. EditType
        // is a constant because clsGridDisp does not carry it: if it survives a write, the row was
        // updated and not replaced.
        exec(QStringLiteral(
                 "Insert Into GridDisp (ID, GridType, OrderNo, [Key], Caption, Width, DataType, Alignment, "
                 "Format, IsHidden, SqlNo, SQLFlag, TotalFunc, EditType) "
                 "Values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 'tpEdit')"),
             v);
    }
    // Grid type 700: two header rows, rows stored out of order, one key twice in other letter case.
    void storeSample() {
        listRow(700, 2, 1, QStringLiteral("SumP=Amount*Price;"));
        const QVariant null;
        // IDs run against OrderNo on purpose: this row has ID 1 but order 3, so a reader sorting
        // by ID would put Price first.
        dispRow({1, 700, 3, "Price", "单价", 900, 5, 7, "#,##0.00", 0, 0, 1, "Avg"});
        dispRow({2, 700, 1, "ID", "序号", 0, 5, 7, "GridFormatPDFlag", -1, 0, 0, ""});
        // The nulls test the reader: a null IsHidden must read as visible and a null TotalFunc as
        // an empty text.
        dispRow({3, 700, 2, "Name", "名称", 1800, 8, 1, "", null, 1, 1, null});
        // Order 4 comes after Name at order 2, so of the two spellings the first in column order
        // is kept and this one is dropped.
        dispRow({4, 700, 4, "name", "别名", 500, 8, 1, "", 0, 0, 0, ""});
        // The format name in lower case is not the special one: it stays as text, while the exact
        // spelling in the ID row is read as an empty format.
        dispRow({5, 700, 5, "SumP", "金额", 1200, 5, 7, "gridformatpdflag", 0, 0, 0, "Sum"});
        dispRow({6, 700, 6, "SumQ", "金额", 1000, 5, 7, "#,##0.##", 0, 0, 0, ""});
        // Belongs to another grid type. It must not show up when 700 is read, nor disappear when
        // 700 is written.
        dispRow({7, 701, 1, "Other", "别的", 1000, 8, 1, "", 0, 0, 0, ""});
    }
    // What CreatePage should give for storeSample at the versions from SetUp: six stored rows
    // become five columns, and the -1 in IsHidden becomes true.
    const std::vector<clsGridCol> sampleCols{
        col("ID", "序号", 0, 5, 7, "", true),
        col("Name", "名称", 1800, 8, 1, "", false, 1, 1), // IsHidden null: visible
        col("Price", "单价", 900, 5, 7, "#,##0.00", false, 0, 1, "Avg"),
        col("SumP", "金额", 1200, 5, 7, "gridformatpdflag", false, 0, 0, "Sum"),
        col("SumQ", "金额", 1000, 5, 7, "#,##0.##", false),
    };
};

TEST_P(GridLayoutTest, ReadsALayoutWithItsColumnsInOrder) {
    storeSample();
    clsGridDisp d;
    EXPECT_TRUE(d.CreatePage(700));
    // CreatePage drops the repeated key without a log line, whereas CreatePageEx logs it.
    EXPECT_FALSE(logged());
    EXPECT_EQ(columnsOf(d), sampleCols); // "name" repeats Name in other letter case: dropped
    EXPECT_EQ(d.GetFixRows(), 2);
    EXPECT_EQ(d.GetFrozeCols(), 1);
    EXPECT_EQ(d.GetFuncList(), QStringLiteral("SumP=Amount*Price;"));
    EXPECT_EQ(d.Item(QStringLiteral("PRICE")).Caption, QStringLiteral("单价"));
    // Positions start at 1, so 2 is the column after ID.
    EXPECT_EQ(d.Item(2).key, QStringLiteral("Name"));

    // The header: every header row carries every caption; equal neighbours merge across all of them.
    const QStringList captions{"", "序号", "名称", "单价", "金额", "金额"};
    // Entry 0 is the empty caption of the fixed column, which puts layout column n at index n. The
    // two equal lists come from the two fixed rows.
    EXPECT_EQ(d.HeaderCaptions(), QVector<QStringList>(2, captions));
    // With two header rows each is 250 high; a single header row gets 350, as
    // ItemsByPositionAndKey checks.
    EXPECT_EQ(d.HeaderRowHeight(), 250);
    // 4 and 5 are grid columns counted with the fixed column as 0: SumP and SumQ have different
    // keys but the same caption, and merging goes by caption.
    EXPECT_EQ(d.HeaderMerges(), (QVector<GridHeaderMerge>{{4, 5, QStringLiteral("金额")}}));

    // Reading again keeps the columns held and adds none twice.
    EXPECT_TRUE(d.CreatePage(700));
    EXPECT_EQ(d.Count(), 5);
}

TEST_P(GridLayoutTest, OlderConfigurationVersionsAndTheSecondReader) {
    storeSample();
    // Lowered before the read because the versions are looked at while CreatePage runs. The stored
    // rows still hold one frozen column and the total "Avg"; both must be ignored.
    gSession.SysDBVer = 2;
    gSession.SysVer = 5;
    clsGridDisp d;
    ASSERT_TRUE(d.CreatePage(700));
    EXPECT_EQ(d.GetFrozeCols(), 0);
    EXPECT_EQ(d.Item(QStringLiteral("Price")).TotalFunc, QString());

    // CreatePageEx: only GridDisp, from the connection given, formats as stored and no totals.
    auto other = db->OpenAnother();
    clsGridDisp e;
    ASSERT_TRUE(e.CreatePageEx(*other, 700));
    // GridList says 2 for this type, so 0 shows that CreatePageEx did not read that table.
    EXPECT_EQ(e.GetFixRows(), 0);
    EXPECT_EQ(e.Count(), 5);
    EXPECT_EQ(e.Item(QStringLiteral("ID")).Format, QStringLiteral("GridFormatPDFlag"));
    EXPECT_FALSE(e.Item(QStringLiteral("Name")).Hidden);
    EXPECT_TRUE(e.Item(QStringLiteral("ID")).Hidden);
    EXPECT_EQ(e.Item(QStringLiteral("Price")).TotalFunc, QString());
    EXPECT_TRUE(logged()); // the repeated key is logged by CreatePageEx
}

TEST_P(GridLayoutTest, MissingRowsReadNothingAndSay) {
    listRow(702, 3, 2, QStringLiteral("f"));
    clsGridDisp d;
    // False does not mean the object is unchanged: the GridList values are already in it, as the
    // next checks show.
    EXPECT_FALSE(d.CreatePage(702)); // a GridList row without columns
    EXPECT_EQ(d.Count(), 0);
    EXPECT_EQ(d.GetFixRows(), 3);
    EXPECT_EQ(d.GetFrozeCols(), 2);
    EXPECT_EQ(d.GetFuncList(), QStringLiteral("f"));
    dispRow({9, 703, 1, "A", "甲", 100, 8, 1, "", 0, 0, 0, ""});
    clsGridDisp e;
    EXPECT_FALSE(e.CreatePage(703)); // columns without a GridList row
    EXPECT_EQ(e.Count(), 0);
    EXPECT_FALSE(e.CreatePageEx(conn(), 702));
    EXPECT_FALSE(logged());
    // Missing rows are an ordinary result and leave no log line, but reading without a connection
    // is an error and does.
    gDbSys.reset();
    EXPECT_FALSE(e.CreatePage(703));
    EXPECT_TRUE(logged());
}

TEST_P(GridLayoutTest, ALayoutWrittenBackReadsTheSame) {
    storeSample();
    clsGridDisp d;
    ASSERT_TRUE(d.CreatePage(700));
    d.SetRowHeightMin(420);
    d.SetWordWrap(1);
    ASSERT_TRUE(d.WriteToDB(conn(), 710)); // a grid type without rows yet
    clsGridDisp copy;
    ASSERT_TRUE(copy.CreatePage(710));
    // Also covers values that CreatePage changes while reading, such as the emptied format of ID:
    // once written back, they must read the same again.
    EXPECT_EQ(columnsOf(copy), columnsOf(d));
    EXPECT_EQ(copy.GetFixRows(), 2);
    EXPECT_EQ(copy.GetFrozeCols(), 1);
    EXPECT_EQ(copy.GetFuncList(), d.GetFuncList());
    EXPECT_EQ(conn().Scalar(QStringLiteral("Select RowHeight From GridList Where GridType=710")).toInt(),
              420);

    // Change it: reorder, drop Price, add a column, hide Name; write over the stored rows.
    const QVariant nameRow =
        conn().Scalar(QStringLiteral("Select ID From GridDisp Where GridType=700 And [Key]='Name'"));
    // Built from nothing instead of read from the table, so the write has to find the stored rows
    // by grid type and key; the object knows no row IDs.
    clsGridDisp changed;
    changed.SetFixRows(1);
    changed.SetFrozeCols(0);
    changed.SetFuncList(QString());
    // Name now stands before ID, the reverse of the stored order, so the write must renumber kept
    // rows as well as change their values.
    const std::vector<clsGridCol> cols{col("Name", "名称", 2000, 8, 4, "", true, 0, 0, ""),
                                       col("ID", "序号", 0, 5, 7, "", true),
                                       col("Remark", "备注", 3000, 8, 1, "@", false, 2, 1, "")};
    for (const auto& c : cols)
        changed.Add(c.key, c.Caption, c.Width, c.DataType, c.Alignment, c.Format, c.Hidden, c.SqlNo,
                    c.SQLFlag, c.TotalFunc);
    ASSERT_TRUE(changed.WriteToDB(conn(), 700));
    clsGridDisp back;
    ASSERT_TRUE(back.CreatePage(700));
    EXPECT_EQ(columnsOf(back), cols);
    EXPECT_EQ(back.GetFixRows(), 1);
    // Six rows were stored: Price, name, SumP and SumQ go, Name and ID stay and Remark is new, 6 -
    // 4 + 1 = 3.
    EXPECT_EQ(conn().Scalar(QStringLiteral("Select Count(*) From GridDisp Where GridType=700")).toInt(), 3);
    // A kept column keeps its row and what the layout does not carry; other grid types are untouched.
    EXPECT_EQ(conn().Scalar(QStringLiteral("Select ID From GridDisp Where GridType=700 And [Key]='Name'")),
              nameRow);
    EXPECT_EQ(conn()
                  .Scalar(QStringLiteral("Select EditType From GridDisp Where GridType=700 And [Key]='Name'"))
                  .toString(),
              QStringLiteral("tpEdit"));
    // No row height was set on this layout, so the stored 450 stays; the copy to 710 stored 420
    // because that was set.
    EXPECT_EQ(conn().Scalar(QStringLiteral("Select RowHeight From GridList Where GridType=700")).toInt(),
              450);
    EXPECT_EQ(conn().Scalar(QStringLiteral("Select Count(*) From GridDisp Where GridType=701")).toInt(), 1);
    EXPECT_FALSE(logged());
}

TEST_P(GridLayoutTest, AFailedWriteLeavesTheOldLayout) {
    storeSample();
    clsGridDisp old;
    ASSERT_TRUE(old.CreatePage(700));
    clsGridDisp next;
    next.SetFixRows(1);
    // Only Name is shared with the stored layout, so this write needs inserts, an update and
    // deletes, and a failure can strike between them.
    next.Add(QStringLiteral("Code"), QStringLiteral("编号"), 1000, 8, 1, QString(), false, 0, 0, QString());
    next.Add(QStringLiteral("Name"), QStringLiteral("名称"), 1500, 8, 1, QString(), false, 0, 0, QString());
    next.Add(QStringLiteral("Memo"), QStringLiteral("说明"), 1500, 8, 1, QString(), false, 0, 0, QString());
    // Fail each statement of the write in turn; every failure must leave the stored layout whole.
    bool written = false;
    const int failed = vrtest::FailEachStatementInTurn(
        conn(), [&] { return written = next.WriteToDB(conn(), 700); },
        [&](int) {
            // A fresh object for each failed round, so the comparison sees the tables and not
            // columns held from an earlier read.
            clsGridDisp now;
            ASSERT_TRUE(now.CreatePage(700));
            EXPECT_EQ(columnsOf(now), columnsOf(old));
            EXPECT_EQ(now.GetFixRows(), 2);
            // Counts the rows themselves: the second name row is dropped on reading, so its loss
            // would not show in the column comparison.
            EXPECT_EQ(
                conn().Scalar(QStringLiteral("Select Count(*) From GridDisp Where GridType=700")).toInt(), 6);
        });
    // Holds the result of the last attempt, which must be the one that ran through without a
    // failure.
    EXPECT_TRUE(written);
    EXPECT_GE(failed, 5); // it did fail along the way
    clsGridDisp now;
    ASSERT_TRUE(now.CreatePage(700));
    EXPECT_EQ(columnsOf(now), columnsOf(next));
    EXPECT_TRUE(logged());
}

TEST_P(GridLayoutTest, ItemsByPositionAndKey) {
    clsGridDisp d;
    d.Add(QStringLiteral("Code"), QStringLiteral("编号"), 1000, 8, 1, QString(), false, 0, 0, QString());
    // With one column only position 1 is valid; 0 and 2 test both edges. An unknown key raises a
    // different error from a bad position.
    EXPECT_EQ(errorOf([&] { d.Item(0); }), vb::ErrNo::SubscriptOutOfRange);
    EXPECT_EQ(errorOf([&] { d.Item(2); }), vb::ErrNo::SubscriptOutOfRange);
    EXPECT_EQ(errorOf([&] { d.Item(QStringLiteral("Name")); }), vb::ErrNo::InvalidArgument);
    // Keys are compared without regard to case, so CODE collides with Code. The rejected Add must
    // leave the layout as it was, with one column.
    EXPECT_EQ(errorOf([&] {
                  d.Add(QStringLiteral("CODE"), QStringLiteral("x"), 1, 8, 1, QString(), false, 0, 0,
                        QString());
              }),
              457);
    EXPECT_EQ(d.Count(), 1);
    // Item gives access to the held column itself, not a copy: the width set by key is then seen
    // by position.
    d.Item(QStringLiteral("code")).Width = 1234;
    EXPECT_EQ(d.Item(1).Width, 1234);
    d.SetFixRows(1);
    d.Clear();
    EXPECT_EQ(d.Count(), 0);
    // Clear removes the columns but keeps grid-wide values such as the number of fixed rows.
    EXPECT_EQ(d.GetFixRows(), 1);
    EXPECT_EQ(d.HeaderRowHeight(), 350);
}

TEST_P(GridLayoutTest, GridWideValues) {
    clsGridDisp d;
    EXPECT_EQ(d.GridFixColWidth(), 250); // never set
    EXPECT_EQ(d.GetRowHeightMin(), 300);
    EXPECT_EQ(d.StoredRowHeightMin(), 300); // and kept
    struct {
        // Setting 0 is not the same as never setting a width: it gives 300, while an untouched
        // layout gives 250. Other values below 250 are raised to it, so 200 gives 250, and 251
        // passes unchanged.
        int set, grid;
    } widths[] = {{0, 300}, {200, 250}, {250, 250}, {251, 251}, {900, 900}};
    for (auto w : widths) {
        d.SetFixColWidth(w.set);
        EXPECT_EQ(d.GridFixColWidth(), w.grid) << w.set;
    }
    d.SetRowHeightMin(200);
    // The stored value stays 200 as set, while the getter answers 300 for it.
    EXPECT_EQ(d.StoredRowHeightMin(), 200);
    EXPECT_EQ(d.GetRowHeightMin(), 300);
    EXPECT_EQ(clsGridDisp::GetColFormat(QStringLiteral("GridFormatPDFlag")), QString());
    // The match is by exact case: any other spelling is handed back as an ordinary format.
    EXPECT_EQ(clsGridDisp::GetColFormat(QStringLiteral("gridFormatPDflag")),
              QStringLiteral("gridFormatPDflag"));
}

TEST_P(GridLayoutTest, TheCacheReadsColumnsOnFirstUseAndReloads) {
    // Grid type 0 yields no layout at all, unlike an unknown type, which yields an object with
    // defaults.
    EXPECT_EQ(mdlGridEx::GetGridDisp(0), nullptr);
    listRow(720, 2, 1, QString());
    auto d = mdlGridEx::GetGridDisp(720);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->Count(), 0);
    EXPECT_EQ(d->GetFixRows(), 2);
    // A grid type without columns is read again at the next use.
    dispRow({30, 720, 1, "Code", "编号", 1000, 8, 1, "", 0, 0, 0, ""});
    // The same object is filled in place, so whoever already holds the pointer sees the new column
    // too.
    EXPECT_EQ(mdlGridEx::GetGridDisp(720), d);
    EXPECT_EQ(d->Count(), 1);
    // Once it has them, the cached layout stands until reloaded.
    dispRow({31, 720, 2, "Name", "名称", 1000, 8, 1, "", 0, 0, 0, ""});
    EXPECT_EQ(mdlGridEx::GetGridDisp(720)->Count(), 1);
    // A value set only in memory, to show below that a reload starts from a new object.
    d->SetSearchSqlString(QStringLiteral(" Order By Code"));
    auto fresh = mdlGridEx::ReloadGridDisp(720);
    ASSERT_TRUE(fresh);
    // Reloading replaces the cached object, so a pointer taken earlier still shows the old layout.
    // Callers that need the change must take the new pointer.
    EXPECT_NE(fresh, d);
    EXPECT_EQ(fresh->Count(), 2);
    EXPECT_TRUE(fresh->SearchSqlString().isEmpty());
    EXPECT_EQ(gGridDispCache.Item(QStringLiteral("720K")), fresh);
    // A grid type without a GridList row: one header row and no columns.
    dispRow({32, 721, 1, "Code", "编号", 1000, 8, 1, "", 0, 0, 0, ""});
    auto none = mdlGridEx::GetGridDisp(721);
    EXPECT_EQ(none->Count(), 0);
    EXPECT_EQ(none->GetFixRows(), 1);
    EXPECT_EQ(none->GetRowHeightMin(), 300);
}

TEST_P(GridLayoutTest, ConfidentialColumnsFromTheParameter) {
    struct {
        const char* value;
        // A key counts only if a bar follows it: "ID|Price" gives ID alone, because the text after
        // the last bar is dropped. Empty parts yield no key.
        QStringList keys;
    } cases[] = {{"ID|Price|", {"ID", "Price"}}, {"ID|Price", {"ID"}}, {"", {}}, {"|", {}}};
    for (const auto& c : cases) {
        // Put straight into the parameter cache, so no parameter row is needed. The name ends in
        // the grid type, here 2101.
        gParmCache.insert(QStringLiteral("fieldcrypt2101"), QString::fromUtf8(c.value));
        EXPECT_EQ(mdlGridEx::GetConfidentialKeys(2101), c.keys) << c.value;
    }
}

// The shipped configuration: real layouts for a fresh install.
TEST_P(GridLayoutTest, ShippedLayouts) {
    // A second database of its own, filled with the shipped rows; the fixture's database holds the
    // schema the other tests add rows to.
    vrtest::TempDatabase shipped(GetParam());
    ASSERT_TRUE(shipped.ok()) << shipped.error.toStdString();
    if (isPg()) {
        ASSERT_TRUE(vdb::InstallPgFunctions(*shipped.conn));
    }
    QString err;
    ASSERT_TRUE(vrtest::MakeShipped(*shipped.conn, QStringLiteral("vrcfg"), &err)) << err.toStdString();
    // CreatePage reads through this global, so it must be switched before the first layout is
    // read.
    gDbSys = shipped.conn;
    clsGridDisp ledger;
    ASSERT_TRUE(ledger.CreatePage(6020));
    ASSERT_EQ(ledger.Count(), 19);
    EXPECT_EQ(ledger.Item(1), col("ID", "序号", 0, 5, 7, "", true));
    EXPECT_EQ(ledger.Item(2), col("Code", "设备编号", 1200, 8, 1, "", false, 1, 1));
    EXPECT_EQ(ledger.Item(QStringLiteral("BeginDate")).Format, QStringLiteral("yyyy-mm-dd"));
    EXPECT_EQ(ledger.Item(QStringLiteral("OriginValue")).Format, QStringLiteral("#,##0.00"));
    EXPECT_EQ(ledger.GetFrozeCols(), 2);
    // The account-set manager finds its grid by table name and relies on these keys.
    const int accounts =
        shipped.conn->Scalar(QStringLiteral("Select GridType From GridList Where tblName ='wzdFile'"))
            .toInt();
    clsGridDisp list;
    ASSERT_TRUE(list.CreatePage(accounts));
    for (const char* key : {"ChineseName", "DBName", "DBSource", "CreateTime", "IsDft"})
        EXPECT_TRUE(list.Exists(QString::fromLatin1(key))) << key;
    EXPECT_EQ(list.Item(QStringLiteral("IsDft")).DataType, 11);
}

// TEST_P bodies run only for parameters given by an instantiation, here the database engines.
// Without this line none of the tests above would run.
VR_INSTANTIATE_DB_TEST(GridLayoutTest);

} // namespace
