// Column value lists from fixed lists and lookup lists, and batch edit of one column over the
// selected rows, on both engines.
#include "app/session.h"
#include "core/app_info.h"
#include "data/grid_value_lists.h"
#include "platform/db/recordset.h"
#include "platform/db/schema_def.h"
#include "platform/grid/flex_grid.h"
#include "platform/vb/codepage.h"
#include "support/db_test_support.h"
#include "support/program_dir.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

using vgrid::FlexGrid;

// Pub_TypeList names the lists and Pub_TypeDetail holds their entries, tied to a list by ObjID.
// Dept is a table that a list can draw from through tblName. Item is the target of the batch edits
// and has a text, double, long, date and money column, so that each conversion and range check has
// a field to work on.
const char* kSchema = R"(
table Pub_TypeList
    ID long key
    Code text
    tblName text
    DataField text

table Pub_TypeDetail
    ID long key
    ObjID long
    Name text
    OrderNo long
    BackColor double default 0

table Dept
    ID long key
    Name text
    OrderNo long

table Item
    ID long key
    Name text
    Qty double
    GroupID long default 0
    BuyDate date
    Price money
)";

// Gives each test its own tables and points the global session at the test's connection, because
// the mdlGridEx calls are handed a grid but no connection. The lookup lists are kept between
// calls, so they are reset before and after a test; otherwise one test could see another's lists.
class GridValueListsTest : public vrtest::DbTest {
protected:
    vrtest::TestProgramDir programDir;

    void SetUp() override {
        DbTest::SetUp();
        // A skip or a fatal failure in the base SetUp returns only from that function, so it has
        // to be checked here before db is used.
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_NO_FATAL_FAILURE(MakeSchema(kSchema));
        gSession.DbConn = db->conn;
        mdlGridEx::ResetLookupComboLists();
    }
    void TearDown() override {
        // The session outlives the test, so it lets go of the connection before the base class
        // takes the database down.
        gSession.DbConn.reset();
        mdlGridEx::ResetLookupComboLists();
        DbTest::TearDown();
    }
    // The assertion leaves only this helper: a failed statement is reported with its SQL, but the
    // calling test carries on.
    void exec(const QString& sql, const QVariantList& params = {}) {
        ASSERT_TRUE(conn().ExecuteP(sql, params))
            << conn().LastError().toStdString() << " " << sql.toStdString();
    }
    // Row 0 and column 0 are fixed, so keys[i] lands in column i + 1 and data rows run from 1 to
    // rows. Ten keys and one row give 11 columns and 2 rows, with the first key in column 1.
    std::unique_ptr<FlexGrid> grid(const QStringList& keys, int rows) {
        auto g = std::make_unique<FlexGrid>();
        g->SetCols(int(keys.size()) + 1);
        g->SetRows(rows + 1);
        g->SetFixedRows(1);
        g->SetFixedCols(1);
        for (int i = 0; i < keys.size(); ++i)
            g->SetColKey(i + 1, keys[i]);
        return g;
    }
    QVariant field(int id, const char* name) {
        auto rs = conn().OpenRecordsetP(QStringLiteral("Select %1 From Item Where ID = ?").arg(name), {id});
        return rs && !rs->EOF_() ? rs->Value(0) : QVariant(QStringLiteral("<none>"));
    }
};

TEST_P(GridValueListsTest, FixedAndLookupListsByColumnKey) {
    exec("Insert Into Pub_TypeList (ID, Code, tblName, DataField) Values (1, 'department', '', ''), "
         "(2, 'certtype', '', ''), (3, 'Color', '', ''), (4, 'empty', '', ''), (5, 'dept2', 'Dept', 'ID'), "
         "(6, 'bad', 'Dept; Drop Table Item', 'ID')");
    // The department names are inserted against their OrderNo, so the expected text shows which
    // order counts. List 3 has one empty name beside a real one, and list 4 has nothing but an
    // empty name.
    exec("Insert Into Pub_TypeDetail (ID, ObjID, Name, OrderNo) Values (1, 1, '财务部', 2), (2, 1, '工程部', "
         "1), "
         "(3, 2, '身份证', 1), (4, 3, '红', 1), (5, 3, '', 2), (6, 4, '', 1)");
    exec("Insert Into Dept (ID, Name, OrderNo) Values (1, '甲', 2), (2, '乙', 1)");
    auto g = grid(
        {"Sex", "OldDepartment", "idclass", "color", "empty", "mtltype", "clcode", "dept2", "bad", "Name"},
        1);
    // Columns 7, 9 and 10 start with a text of their own, so a column left alone can be told from
    // one that was cleared.
    g->SetColComboList(7, "keep");
    g->SetColComboList(10, "mine");
    g->SetColComboList(9, "was");
    mdlGridEx::InitGridComboList(g.get(), 0, false);
    // The fixed list starts with one bar and the lists read from the tables with two, which also
    // tells them apart when a lookup list takes over below.
    EXPECT_EQ(g->ColComboList(1), "|男|女");
    EXPECT_EQ(g->ColComboList(2), "||工程部|财务部");
    EXPECT_EQ(g->ColComboList(3), "||身份证");
    EXPECT_EQ(g->ColComboList(4), "||红");
    EXPECT_EQ(g->ColComboList(5), ""); // a list without names clears the column's list
    EXPECT_EQ(g->ColComboList(6),
              "|#0;一般商品类|#1;人工服务类|#2;房间包房类|#3;菜品类(经营性)|#7;费用杂费类");
    EXPECT_EQ(g->ColComboList(7), "keep");
    // The names come from Dept, not from Pub_TypeDetail, again by OrderNo: 乙 has 1 and 甲 has 2.
    EXPECT_EQ(g->ColComboList(8), "||乙|甲");
    EXPECT_EQ(g->ColComboList(9), "was"); // a list table that is no plain name is not read
    EXPECT_EQ(g->ColComboList(10), "mine");
    EXPECT_EQ(field(1, "Name"), QVariant(QStringLiteral("<none>"))); // the Item table is still there
    EXPECT_TRUE(conn().IsExistTable("Item"));

    auto e = grid({"sex", "mtltype", "empty"}, 1);
    // With true as the last argument the sex list and the empty list end in an edit entry, while
    // the mtltype list stays as it was.
    mdlGridEx::InitGridComboList(e.get(), 0, true);
    EXPECT_EQ(e->ColComboList(1), "|男|女|      编辑...|");
    EXPECT_EQ(e->ColComboList(2),
              "|#0;一般商品类|#1;人工服务类|#2;房间包房类|#3;菜品类(经营性)|#7;费用杂费类");
    EXPECT_EQ(e->ColComboList(3), "|      编辑...|");

    // A sex lookup list replaces the fixed one (read afresh after the reset).
    exec("Insert Into Pub_TypeList (ID, Code, tblName, DataField) Values (7, 'SEX', '', '')");
    exec("Insert Into Pub_TypeDetail (ID, ObjID, Name, OrderNo) Values (7, 7, '未知', 1)");
    mdlGridEx::ResetLookupComboLists();
    mdlGridEx::InitGridComboList(e.get(), 0, false);
    EXPECT_EQ(e->ColComboList(1), "||未知");
}

// A number past what the column holds is refused on both engines alike before anything is written,
// and the refusal goes to the error log; a text that is no number stores its leading number (0).
TEST_P(GridValueListsTest, BatchEditRefusesNumbersTheColumnCannotHold) {
    exec("Insert Into Item (ID, Name, Qty, GroupID, Price) Values (1, 'a', 1, 0, 5), (2, 'b', 2, 0, 6)");
    auto g = grid({"ID", "Name", "Qty", "GroupID", "BuyDate", "Price"}, 2);
    for (int r = 1; r <= 2; ++r)
        g->SetTextMatrix(r, 1, QString::number(r));
    g->SetSelectionMode(vgrid::SelMode::ListBox);
    g->SetIsSelected(1, true);
    g->SetIsSelected(2, true);
    // GroupID is a 32-bit column, from -2147483648 to 2147483647: 3e9 is far above that and
    // -2147483649 is one below. The largest value is accepted further down.
    const struct {
        const char *key, *value, *message;
    } refusals[] = {
        {"Price", "1e15", "超出了字段[Price]能保存的范围"},
        {"Price", "-1e15", "超出了字段[Price]能保存的范围"}, {"Price", "1e300", "超出了字段[Price]能保存的范围"},
        {"GroupID", "3e9", "超出了字段[GroupID]能保存的范围"},
        {"GroupID", "-2147483649", "超出了字段[GroupID]能保存的范围"},
    };
    for (const auto& r : refusals) {
        QString msg;
        EXPECT_EQ(mdlGridEx::GridBatchEditRows(g.get(), "Item", r.key, r.value, r.value, &msg), -1)
            << r.key << " " << r.value;
        EXPECT_TRUE(msg.contains(QString::fromUtf8(r.message))) << r.value << ": " << msg.toStdString();
        // The log is written in code page 936, so it is decoded before the Chinese message is
        // searched for.
        EXPECT_TRUE(vb::FromCP936(programDir.ErrorLog()).contains(QString::fromUtf8(r.message))) << r.value;
    }
    EXPECT_DOUBLE_EQ(field(1, "Price").toDouble(), 5);
    EXPECT_DOUBLE_EQ(field(2, "Qty").toDouble(), 2);
    EXPECT_EQ(field(1, "GroupID").toInt(), 0);
    EXPECT_TRUE(g->TextMatrix(1, 6).isEmpty());

    QString msg;
    // Number parsers often accept these words as not-a-number or infinity; here they must count as
    // text and store 0.
    for (const char* text : {"NaN", "inf", "-inf"}) {
        for (int r = 1; r <= 2; ++r)
            g->SetTextMatrix(r, 3, QString()); // the list shows no value to compare
        EXPECT_EQ(mdlGridEx::GridBatchEditRows(g.get(), "Item", "Qty", text, text, &msg), 2) << text;
        EXPECT_DOUBLE_EQ(field(2, "Qty").toDouble(), 0) << text;
    }
    // The three decimals must survive in the money column. The fraction .125 is exact in binary,
    // so the value read back can be compared directly.
    EXPECT_EQ(mdlGridEx::GridBatchEditRows(g.get(), "Item", "Price", "-99999999999.125", "-99999999999.125", &msg), 2)
        << msg.toStdString();
    EXPECT_DOUBLE_EQ(field(2, "Price").toDouble(), -99999999999.125);
    EXPECT_EQ(mdlGridEx::GridBatchEditRows(g.get(), "Item", "GroupID", "2147483647", "2147483647", &msg), 2)
        << msg.toStdString();
    EXPECT_EQ(field(1, "GroupID").toLongLong(), 2147483647LL);
}

TEST_P(GridValueListsTest, BatchEditByFieldTypeWithRefusals) {
    exec("Insert Into Item (ID, Name, Qty, GroupID, BuyDate) Values (1, 'a', 1, 0, '2024-01-02 00:00:00'), "
         "(2, 'b', 2, 0, '2024-01-02 00:00:00'), (3, 'c', 3, 0, '2024-01-02 00:00:00')");
    auto g = grid({"ID", "Name", "Qty", "GroupID", "BuyDate"}, 3);
    for (int r = 1; r <= 3; ++r) {
        g->SetTextMatrix(r, 1, QString::number(r));
        g->SetTextMatrix(r, 3, QString::number(r));
        g->SetTextMatrix(r, 5, "2024-01-02");
    }
    g->SetSelectionMode(vgrid::SelMode::ListBox);
    // Row 2 stays unselected between two selected rows, so its old values show that the edit
    // follows the selection and not a range. A full success therefore returns 2.
    g->SetIsSelected(1, true);
    g->SetIsSelected(3, true);

    // display is the text for the grid cell and stored is the value for the table; they differ
    // only for list fields such as GroupID.
    struct Refusal {
        const char *key, *display, *stored, *message;
    };
    const Refusal refusals[] = {
        {"Nope", "1", "1", "不在表中"},
        {"Name = 'x' --", "1", "1", "无效"},
    };
    for (const Refusal& r : refusals) {
        QString msg;
        EXPECT_EQ(mdlGridEx::GridBatchEditRows(g.get(), "Item", r.key, r.display, r.stored, &msg), -1)
            << r.key;
        EXPECT_TRUE(msg.contains(QString::fromUtf8(r.message))) << msg.toStdString();
    }
    EXPECT_EQ(field(1, "Qty").toDouble(), 1.0);
    EXPECT_EQ(g->TextMatrix(1, 3), "1");
    EXPECT_EQ(g->TextMatrix(1, 5), "2024-01-02");
    EXPECT_FALSE(field(1, "BuyDate").toString().isEmpty());

    QString msg;
    // Text is bound: a quote is stored as it stands.
    EXPECT_EQ(mdlGridEx::GridBatchEditRows(g.get(), "Item", "Name", "O'Neil", "O'Neil", &msg), 2)
        << msg.toStdString();
    EXPECT_EQ(field(1, "Name").toString(), "O'Neil");
    EXPECT_EQ(field(2, "Name").toString(), "b");
    EXPECT_EQ(g->TextMatrix(3, 2), "O'Neil");
    // The Name column was never filled in the grid, so an unselected row still shows nothing.
    EXPECT_EQ(g->TextMatrix(2, 2), "");
    // A list field stores the ID and shows the name.
    EXPECT_EQ(mdlGridEx::GridBatchEditRows(g.get(), "Item", "GroupID", "工程部", "7", &msg), 2);
    EXPECT_EQ(field(3, "GroupID").toInt(), 7);
    EXPECT_EQ(g->TextMatrix(3, 4), "工程部");
    EXPECT_EQ(mdlGridEx::GridBatchEditRows(g.get(), "Item", "Qty", "2.5", "2.5", &msg), 2);
    EXPECT_DOUBLE_EQ(field(1, "Qty").toDouble(), 2.5);
    EXPECT_EQ(mdlGridEx::GridBatchEditRows(g.get(), "Item", "BuyDate", "2025-3-4", "2025-3-4", &msg), 2);
    // The table gets a proper date while the grid keeps the text as typed. Only the start is
    // compared, so a time part after the date does not matter.
    EXPECT_TRUE(field(3, "BuyDate").toString().startsWith("2025-03-04"))
        << field(3, "BuyDate").toString().toStdString();
    EXPECT_EQ(g->TextMatrix(3, 5), "2025-3-4");
    EXPECT_TRUE(field(2, "BuyDate").toString().startsWith("2024-01-02"));
    // An empty date, or a text that is no date, clears the field; a text that is no number stores 0.
    for (const char* text : {"", "2024-02-30", "明天"}) {
        // A real date is put back before each text, so that an empty field afterwards comes from
        // this edit and not from the previous round.
        ASSERT_EQ(mdlGridEx::GridBatchEditRows(g.get(), "Item", "BuyDate", "2025-3-4", "2025-3-4", &msg), 2);
        EXPECT_EQ(mdlGridEx::GridBatchEditRows(g.get(), "Item", "BuyDate", text, text, &msg), 2) << text;
        EXPECT_TRUE(field(1, "BuyDate").isNull() || field(1, "BuyDate").toString().isEmpty()) << text;
        EXPECT_EQ(g->TextMatrix(1, 5), QString::fromUtf8(text));
    }
    for (const char* text : {"abc", ""}) {
        EXPECT_EQ(mdlGridEx::GridBatchEditRows(g.get(), "Item", "Qty", text, text, &msg), 2) << text;
        EXPECT_DOUBLE_EQ(field(1, "Qty").toDouble(), 0) << text;
    }
    ASSERT_EQ(mdlGridEx::GridBatchEditRows(g.get(), "Item", "Qty", "2.5", "2.5", &msg), 2);

    // A failure at any step (reading the field, starting, reading the first row under the lock)
    // changes nothing in the table or the grid.
    g->SetTextMatrix(1, 3, "9");
    // The step that fails moves on by one each round, up to 4 on PostgreSQL and 3 otherwise, and
    // each round must end in -1.
    for (int n = 1; n <= (isPg() ? 4 : 3); ++n) {
        conn().SetFailAfter(n);
        EXPECT_EQ(mdlGridEx::GridBatchEditRows(g.get(), "Item", "Qty", "4", "4", &msg), -1) << n;
        // The failure is switched off before the checks, because field() reads over the same
        // connection.
        conn().SetFailAfter(0);
        EXPECT_FALSE(msg.isEmpty());
        EXPECT_DOUBLE_EQ(field(1, "Qty").toDouble(), 2.5) << n;
        EXPECT_DOUBLE_EQ(field(3, "Qty").toDouble(), 2.5) << n;
        // The cell shows 9, which is neither the stored 2.5 nor the new 4, so a write to it in
        // either direction would be noticed.
        EXPECT_EQ(g->TextMatrix(1, 3), "9");
        EXPECT_EQ(g->TextMatrix(3, 3), "2.5");
    }

    // No selected rows: nothing changes.
    g->SetIsSelected(1, false);
    g->SetIsSelected(3, false);
    // An empty selection returns 0, the number of rows changed, and not the -1 of a refusal or
    // failure.
    EXPECT_EQ(mdlGridEx::GridBatchEditRows(g.get(), "Item", "Qty", "8", "8", &msg), 0);
    EXPECT_DOUBLE_EQ(field(1, "Qty").toDouble(), 2.5);
}

// TEST_P only defines the test bodies; without this line they would not run on any engine.
VR_INSTANTIATE_DB_TEST(GridValueListsTest);

} // namespace
