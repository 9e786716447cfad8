// The input window's page lines: written back with the record (whole or not at all), deleted at
// once, their totals, the quantity rules of equipment lines as the user edits them, lines from a
// pick, what a pick fills in the fields, the page date picker and the remark boxes' paste guard.
#include "save_fixture.h"
#include "support/fail_each_statement.h"

#include "../pickers/pick_list.h"
#include "data/modal_script.h"

#include "data/material_line.h"
#include "forms/field_values.h"
#include "forms/field_widgets.h"
#include "platform/grid/flex_types.h"
#include "support/calendar_popup.h"
#include "support/wait.h"

#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>

using namespace inputtest;

namespace {

// kPageGrid is the grid type of the page columns. It differs from the record's own grid type, for
// which addPageKind uses the kind number, and all kinds registered by addPageKind share it.
constexpr int kPageKind = 9951, kPageGrid = 99510;

// PageLine belongs to PageHead through PID. N, D, B and T give the save one plain column of each
// type to convert: number, date, Boolean and text. PageHead has more columns than a default page
// kind shows; a test that needs one of the others names it as an extra field of addPageKind.
const char* kPageSchema = R"(
table PageHead
    ID long key
    Code text
    Name text
    ZCIOType text
    TotalAmount double
    TotalAmountEx double
    TotalPrice money
    TotalPriceEx money
    TotalPrice1 text
    TotalPrice2 text
    TotalPrice11 text
    TotalPrice12 text
    TotalPrice21 text
    TotalPrice22 text
    JFFrom text
    LYType text
    yzcode text
    yzname text
    userlistsee text
    empman text
    DepartMent text
    NewDepartMent text
table PageLine
    ID long key
    PID long
    ObjID long
    Code text
    CWCode text
    Amount double
    AmountEx double
    AmountIn double
    AmountOut double
    AmountKC double
    PDAmount double
    Price money
    SumP money
    SumP1 money
    SumP2 money
    SumPrice money
    Amount1 double
    Amount2 double
    AmountDiff double
    IOState text
    N double
    D date
    B bool
    T text
    PDFlag text
    PDDate text
    PDMan text
)";

// The page columns by key, with the data type of the date and Boolean ones.
const std::pair<const char*, int> kPageCols[] = {
    {"ID", 3},       {"pid", 3},       {"objid", 3},    {"Code", 8},     {"Amount", 5},  {"AmountEx", 5},
    {"AmountIn", 5}, {"AmountOut", 5}, {"AmountKC", 5}, {"PDAmount", 5}, {"Price", 5},   {"SumP", 5},
    {"SumP1", 5},    {"SumP2", 5},     {"SumPrice", 5}, {"Amount1", 5},  {"Amount2", 5}, {"AmountDiff", 5},
    {"IOState", 8},  {"N", 5},         {"D", 7},        {"B", 8},        {"T", 8},       {"NoSuch", 8},
    {"PDFlag", 11},  {"PDDate", 8},    {"PDMan", 8},    {"CWCode", 8}};

// The tests change page cells in two ways. setCell writes the text straight into the grid, to
// prepare a state; typeInto goes through the cell's editor, so the checks and recalculations of a
// user's edit run as well. Most tests use the small PageHead and PageLine tables, while those on
// kinds 6003, 6073 and 5106 open the tables of these kinds with their own grids.
class InputPageTest : public SaveTestBase {
protected:
    // The order matters: the tables come first, then the grid's columns, then the kind that refers
    // to both, and last the two records the tests open.
    void SetUp() override {
        SaveTestBase::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_NO_FATAL_FAILURE(MakeSchema(kPageSchema));
        // The page save is a callback held by mdlDoc::InputSave(). Bound here to the window's own
        // SaveProp, it makes a save in these tests write real page lines.
        mdlDoc::InputSave().saveProp = [](dlgInputEx& w) { w.SaveProp(); };
        auto& c = *cfg->conn;
        // One fixed row puts the first data line at row 1. Several tests use the literal 1 for it,
        // so changing FixRows here would break them.
        ASSERT_TRUE(c.ExecuteP(QStringLiteral("Insert Into GridList (GridType, FixRows) Values (?, 1)"),
                               {kPageGrid}));
        // Columns are numbered from 1 in the order of kPageCols, and the key doubles as the
        // caption. "NoSuch" is a column without a field in PageLine, which the save has to pass
        // over.
        int n = 0;
        for (const auto& [key, type] : kPageCols)
            ASSERT_TRUE(
                c.ExecuteP(QStringLiteral("Insert Into GridDisp (GridType, OrderNo, Key, Caption, Width, "
                                          "DataType) Values (?, ?, ?, ?, 800, ?)"),
                           {kPageGrid, ++n, QString::fromLatin1(key), QString::fromLatin1(key), type}));
        ASSERT_NO_FATAL_FAILURE(addPageKind(kPageKind));
        // Two records, so that a test can save or delete lines of record 5 and check that those of
        // record 6 stay as they were.
        exec(QStringLiteral("Insert Into PageHead (ID, Code, Name) Values (5, 'P5', '甲')"));
        exec(QStringLiteral("Insert Into PageHead (ID, Code, Name) Values (6, 'P6', '乙')"));
    }

    // A record kind over PageHead whose page is PageLine, related by PID.
    void addPageKind(int kind, std::initializer_list<FieldDef> extra = {}) {
        // The fields a page kind has by default. JFFrom is deliberately not among them, because
        // the totals are distributed differently when the form has that field.
        std::vector<FieldDef> fields{{"Code"},         {"Name"},          {"ZCIOType"},
                                     {"TotalAmount"},  {"TotalAmountEx"}, {"TotalPrice"},
                                     {"TotalPriceEx"}, {"TotalPrice1"},   {"TotalPrice2"}};
        fields.insert(fields.end(), extra.begin(), extra.end());
        auto& c = *cfg->conn;
        // Any earlier definition of the kind goes first. Tests pass numbers such as 5036 and 6073,
        // and the test of the derived columns registers 5036 three times; without the two deletes
        // old fields would stay beside the new ones.
        ASSERT_TRUE(c.ExecuteP(QStringLiteral("Delete From DBTblList Where ID=?"), {kind}));
        ASSERT_TRUE(c.ExecuteP(QStringLiteral("Delete From DBTblField Where ObjID=?"), {kind}));
        ASSERT_TRUE(c.ExecuteP(
            QStringLiteral(
                "Insert Into DBTblList (ID, GridType, tblName, Caption, ParentPath, PreCode, Format, "
                "AutoCode, lblWidth, ColWidth, SpaceColWidth, RowHeight, SpaceRowHeight, TableSub, "
                "TableRel, RelField, GridTypeC, PropType) Values (?, ?, 'PageHead', '明细测试', '测试', "
                "'S', '0000', 0, 1100, 2000, 150, 300, 80, 'PageLine', 'EquipMent', 'PID', ?, 0)"),
            {kind, kind, kPageGrid}));
        // Three fields to a form row, in columns 2, 4 and 6. For example the fifth field has col
        // 4, so it gets row 1 + 4/3 = 2 and column 2 + 2*(4%3) = 4. Its ID is kind * 100 + col,
        // 995104 for kind 9951, which stays unique while a kind has at most 100 fields.
        int col = 0;
        for (const FieldDef& f : fields) {
            ASSERT_TRUE(
                c.ExecuteP(QStringLiteral("Insert Into DBTblField (ID, ObjID, GridType, Row, Col, Code, "
                                          "Title, Style, NotNull, RowCount, ColCount, HasButton) Values "
                                          "(?, ?, ?, ?, ?, ?, ?, ?, 0, 1, 1, 0)"),
                           {kind * 100 + col, kind, kind, 1 + col / 3, 2 + 2 * (col % 3),
                            QString::fromLatin1(f.code), QString::fromLatin1(f.code), f.style}));
            ++col;
        }
    }
    // Operation 3 with a record's ID edits that record, 2 with -1 starts a new one, and 1 opens a
    // record to be looked at.
    dlgInputEx& openPage(long operation, int id, int kind = kPageKind) {
        return open(kind, "PageHead", operation, id);
    }
    // The code is stored in T as well, while N, D and B are left null. An untouched line therefore
    // reads "9|other|<null>|<null>|<null>|other" in lines().
    void addLine(int id, int pid, const QString& code, double amount = 0) {
        exec(QStringLiteral("Insert Into PageLine (ID, PID, Code, Amount, T) Values (?, ?, ?, ?, ?)"),
             {id, pid, code, amount, code});
    }
    // Rows of the record's page as text: "ID|Code|N|D|B|T" in ID order.
    QStringList lines(int pid) {
        // A null is written as "<null>" to keep it apart from an empty text, since the save tests
        // depend on the difference. The list is empty when the record has no lines, and also when
        // the query gives no recordset.
        QStringList out;
        auto rs =
            conn().OpenRecordsetP(QStringLiteral("Select ID, Code, N, D, B, T From PageLine Where PID=? "
                                                 "Order By ID"),
                                  {pid});
        for (; rs && !rs->EOF_(); rs->MoveNext()) {
            QStringList cells;
            for (int i = 0; i < 6; ++i) {
                const QVariant v = rs->Value(i);
                cells << (v.isNull() ? QStringLiteral("<null>") : mdlControl::ValueText(v));
            }
            out << cells.join(u'|');
        }
        return out;
    }
    // A missing column is a failure here, but the assertion leaves this helper alone and the
    // calling test goes on.
    static void setCell(vgrid::FlexGrid* g, int row, const char* key, const QString& text) {
        const int c = g->ColIndex(QString::fromLatin1(key));
        ASSERT_GE(c, 0) << key;
        g->SetTextMatrix(row, c, text);
    }
    // Unlike setCell this returns a value, and a fatal assertion needs a void function. A missing
    // column is therefore recorded as a plain failure and read as empty text.
    static QString cell(vgrid::FlexGrid* g, int row, const char* key) {
        const int c = g->ColIndex(QString::fromLatin1(key));
        EXPECT_GE(c, 0) << key;
        return c < 0 ? QString() : g->TextMatrix(row, c);
    }
    // Types into a page cell as the user does: the editor opened on the cell, the text, Enter.
    static void typeInto(vgrid::FlexGrid* g, int row, const char* key, const QString& text) {
        // The current cell has to be set first, as EditCell takes no position and opens the editor
        // where the grid stands.
        g->SetRow(row);
        g->SetCol(g->ColIndex(QString::fromLatin1(key)));
        g->EditCell();
        QApplication::processEvents();
        QWidget* editor = g->EditWindow();
        auto* line = qobject_cast<QLineEdit*>(editor);
        // The editor may be a line edit itself or a widget that contains one, so both forms are
        // tried before giving up.
        if (!line && editor) line = editor->findChild<QLineEdit*>();
        ASSERT_NE(line, nullptr) << key;
        // Selecting the old text makes the typed text replace it. Without this "7" typed into a
        // cell holding 1 could become "17" or "71".
        line->selectAll();
        QTest::keyClicks(line, text);
        // Enter commits the edit, and with it the checks run. A refused value may bring up a
        // message, so a test that expects one clears the boxes before calling this helper and
        // reads them afterwards.
        QTest::keyClick(line, Qt::Key_Return);
        QApplication::processEvents();
        // A refused edit leaves its editor open: the user gives up with Esc.
        if (QWidget* open = g->EditWindow(); open && open->isVisible()) QTest::keyClick(open, Qt::Key_Escape);
        QApplication::processEvents();
    }
    // The code also serves as the name unless the values contain a Name of their own, which is
    // applied afterwards and replaces it.
    int addEquip(int id, const QString& code,
                 std::initializer_list<std::pair<const char*, QVariant>> values) {
        exec(QStringLiteral("Insert Into EquipMent (ID, Code, Name) Values (?, ?, ?)"), {id, code, code});
        // One update per field. The field name is put into the statement text because a column
        // name cannot be a bound parameter; the value is bound, so its type and any quotes in it
        // survive.
        for (const auto& [field, value] : values)
            exec(QStringLiteral("Update EquipMent Set %1=? Where ID=?").arg(QString::fromLatin1(field)),
                 {value, id});
        return id;
    }
};

// ---- saving and deleting ------------------------------------------------------------------------

TEST_P(InputPageTest, OkRewritesThePageByEachFieldsTypeWithNewIDsAndTheRecordsID) {
    // Stored IDs are 1 to 4 for this record and 9 for the other one. The check further down that
    // new IDs are greater than 9 depends on 9 being the highest.
    for (int i = 1; i <= 4; ++i)
        addLine(i, 5, QStringLiteral("L%1").arg(i));
    addLine(9, 6, QStringLiteral("other"));
    dlgInputEx& d = openPage(3, 5);
    vgrid::FlexGrid* g = d.grdPage;
    ASSERT_EQ(g->Rows() - g->FixedRows(), 4);
    // A line removed from the grid alone is gone after OK too.
    g->RemoveItem(g->FixedRows() + 3);
    const int r = g->FixedRows();
    struct Case {
        const char *n, *d, *b, *t;
    };
    // What each row shows, by type. "12abc" keeps its leading number 12, "abc" becomes 0 and an
    // empty number becomes null. The impossible month 13 and the empty date become null. "True" is
    // stored as -1, while empty text and "abc" are stored as 0. The text with a quote is kept as
    // it is, and an empty text stays empty, not null.
    const Case cases[] = {
        {"12abc", "2024-13-01", "", "甲'乙"}, {"abc", "2024-03-05", "True", ""}, {"", "", "abc", "x"}};
    for (int i = 0; i < 3; ++i) {
        setCell(g, r + i, "N", QString::fromUtf8(cases[i].n));
        setCell(g, r + i, "D", QString::fromUtf8(cases[i].d));
        setCell(g, r + i, "B", QString::fromUtf8(cases[i].b));
        setCell(g, r + i, "T", QString::fromUtf8(cases[i].t));
        // Neither the relation column nor the ID column decides what is stored there.
        setCell(g, r + i, "pid", QStringLiteral("6"));
        setCell(g, r + i, "ID", QStringLiteral("9"));
        // Setting this cell must not make the save fail, although the table has no such field.
        setCell(g, r + i, "NoSuch", QStringLiteral("dropped"));
    }
    ASSERT_TRUE(d.ProcSave(true)) << boxes().LastPrompt().toStdString();
    const QStringList stored = lines(5);
    // Three lines, not four: the fourth had been taken out of the grid without being deleted in
    // the database, and the save went by what the grid holds.
    ASSERT_EQ(stored.size(), 3);
    // section(u'|', 1) leaves out the first part, the ID, since the new IDs are not known
    // beforehand. They are checked separately below.
    EXPECT_EQ(stored[0].section(u'|', 1), QStringLiteral("L1|12|<null>|0|甲'乙"));
    EXPECT_EQ(stored[1].section(u'|', 1), QStringLiteral("L2|0|2024-03-05|-1|"));
    EXPECT_EQ(stored[2].section(u'|', 1), QStringLiteral("L3|<null>|<null>|0|x"));
    for (const QString& line : stored)
        EXPECT_GT(line.section(u'|', 0, 0).toInt(), 9) << line.toStdString();
    // The other record's line is untouched.
    EXPECT_EQ(lines(6), QStringList{QStringLiteral("9|other|<null>|<null>|<null>|other")});

    // An empty page leaves the record without lines.
    dlgInputEx& again = openPage(3, 5);
    again.grdPage->SetRows(again.grdPage->FixedRows());
    Field(again, "Name")->SetText(QStringLiteral("改"));
    ASSERT_TRUE(again.ProcSave(true));
    EXPECT_TRUE(lines(5).isEmpty());
    EXPECT_EQ(lines(6).size(), 1);
}

TEST_P(InputPageTest, AFailureAtAnyWriteOfTheSaveKeepsTheStoredLines) {
    addLine(1, 5, QStringLiteral("L1"));
    addLine(2, 5, QStringLiteral("L2"));
    const QStringList before = lines(5);
    dlgInputEx& d = openPage(3, 5);
    vgrid::FlexGrid* g = d.grdPage;
    // L1 is removed and the remaining L2 gets a new text, so the save has both a line to drop and
    // a line to change. A save that stopped halfway would be visible in either of them.
    g->RemoveItem(g->FixedRows());
    setCell(g, g->FixedRows(), "T", QStringLiteral("新"));
    bool saved = false;
    // The save is tried again and again with a different statement failing, until it succeeds. All
    // tries use the same window and its edited grid, so the last one also proves that failed saves
    // left the user's edits in place. After each failure the stored lines equal the old ones, IDs
    // included, and mRet is still 2.
    vrtest::FailEachStatementInTurn(conn(), {.prepare = [&] { boxes().Clear(); },
                                             .op = [&] { return saved = d.ProcSave(true); },
                                             .afterFailure =
                                                 [&](int) {
                                                     EXPECT_EQ(lines(5), before);
                                                     EXPECT_EQ(d.mRet, 2);
                                                 }});
    ASSERT_TRUE(saved);
    const QStringList after = lines(5);
    ASSERT_EQ(after.size(), 1);
    EXPECT_EQ(after[0].section(u'|', 1, 1), QStringLiteral("L2"));
    EXPECT_EQ(after[0].section(u'|', 5), QStringLiteral("新"));
}

TEST_P(InputPageTest, DeleteRemovesTheSelectedLinesAtOnceAndTheTotalsFollow) {
    addLine(1, 5, QStringLiteral("L1"), 2);
    addLine(2, 5, QStringLiteral("L2"), 3);
    dlgInputEx& d = openPage(3, 5);
    vgrid::FlexGrid* g = d.grdPage;
    // A value no calculation would give. When it has turned into 5 (2 + 3), the total was
    // recomputed although no line was deleted.
    Field(d, "TotalAmount")->SetText(QStringLiteral("x"));
    // Nothing selected: nothing deleted, the totals recomputed all the same.
    g->clearSelection();
    ASSERT_EQ(g->SelectedRows(), 0);
    boxes().Clear();
    // Deletion is started here from the page's button and further down by command 1126, the number
    // the context menu gives its delete item, so both ways are covered.
    d.PropButton(QStringLiteral("Delete"))->trigger();
    EXPECT_TRUE(boxes().LastPrompt().isEmpty());
    EXPECT_EQ(lines(5).size(), 2);
    EXPECT_EQ(Field(d, "TotalAmount")->Text(), QStringLiteral("5"));
    // The second line selected, the deletion confirmed.
    g->Select(g->FixedRows() + 1, 1);
    // The yes has to be queued before the command, which asks while it runs. In the earlier try
    // with nothing selected no question came.
    boxes().Queue({vbYes});
    d.CmdBars_Execute(1126);
    // ProcSave has not been called: the line is already gone from the table, not merely from the
    // grid.
    EXPECT_EQ(lines(5).size(), 1);
    EXPECT_EQ(g->Rows() - g->FixedRows(), 1);
    EXPECT_EQ(cell(g, g->FixedRows(), "Code"), QStringLiteral("L1"));
    EXPECT_EQ(Field(d, "TotalAmount")->Text(), QStringLiteral("2"));
}

TEST_P(InputPageTest, AnEquipmentListPageLetsOnlyItsCountColumnsBeEdited) {
    dlgInputEx& d = openPage(2, -1);
    d.show();
    // The kind is registered with PropType 0, and the value is changed in the window after it
    // opened. The restriction therefore has to be decided when a cell is about to be edited, not
    // when the page is loaded.
    d.mlngPropType = 6;
    vgrid::FlexGrid* g = d.grdPage;
    g->SetRows(g->FixedRows() + 1);
    // The first element is written out as a std::pair to give the list its element type; the other
    // braces are converted to it.
    for (const auto& [key, editable] :
         {std::pair{"Price", false}, {"Code", false}, {"PDAmount", true}, {"AmountEx", true}}) {
        g->SetRow(1);
        g->SetCol(g->ColIndex(QString::fromLatin1(key)));
        g->EditCell();
        QApplication::processEvents();
        QWidget* editor = g->EditWindow();
        // No editor at all and an editor that stays hidden both count as not editable.
        EXPECT_EQ(editor && editor->isVisible(), editable) << key;
        if (editor && editor->isVisible()) QTest::keyClick(editor, Qt::Key_Escape);
        QApplication::processEvents();
    }
    // A record opened to be looked at loads no lines, yet its page is edited as in any other mode.
    addLine(1, 5, QStringLiteral("L1"));
    dlgInputEx& view = openPage(1, 5);
    view.show();
    vgrid::FlexGrid* lines = view.grdPage;
    ASSERT_EQ(lines->Rows() - lines->FixedRows(), 0); // nothing loaded for a view
    // With no line loaded, the test adds an empty one to have a cell to type into.
    lines->SetRows(lines->FixedRows() + 1);
    lines->SetRow(1);
    lines->SetCol(lines->ColIndex(QStringLiteral("T")));
    lines->setFocus();
    // No EditCell here: pressing a character key on the cell has to start the edit by itself, and
    // that character becomes the first of the new text.
    QTest::keyClick(lines, Qt::Key_X);
    QApplication::processEvents();
    ASSERT_TRUE(lines->EditWindow() && lines->EditWindow()->isVisible());
    QTest::keyClick(lines->EditWindow(), Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(cell(lines, 1, "T"), QStringLiteral("x"));
}

TEST_P(InputPageTest, TickingTheCountedMarkStampsTheTimeAndTheUser) {
    dlgInputEx& d = openPage(2, -1);
    d.show();
    vgrid::FlexGrid* g = d.grdPage;
    g->SetRows(g->FixedRows() + 1);
    g->SetRow(1);
    // PDFlag is the one page column registered with data type 11, and the space key toggles its
    // value between "1" and "0".
    g->SetCol(g->ColIndex(QStringLiteral("PDFlag")));
    g->setFocus();
    QTest::keyClick(g, Qt::Key_Space);
    EXPECT_EQ(cell(g, 1, "PDFlag"), QStringLiteral("1"));
    // The moment of the tick is not known to the test, so it checks that the text is a full date
    // and time in the expected format and not which one.
    EXPECT_TRUE(QDateTime::fromString(cell(g, 1, "PDDate"), QStringLiteral("yyyy-MM-dd HH:mm:ss")).isValid())
        << cell(g, 1, "PDDate").toStdString();
    EXPECT_EQ(cell(g, 1, "PDMan"), QStringLiteral("张三"));
    // Taking the mark back must clear both stamps; a time or a name left behind would belong to a
    // count that no longer stands.
    QTest::keyClick(g, Qt::Key_Space);
    EXPECT_EQ(cell(g, 1, "PDFlag"), QStringLiteral("0"));
    EXPECT_EQ(cell(g, 1, "PDDate"), QString());
    EXPECT_EQ(cell(g, 1, "PDMan"), QString());
}

// ---- totals -------------------------------------------------------------------------------------

TEST_P(InputPageTest, TheLineValueTotalGoesToTheFundingFieldsOfTheSource) {
    // This kind has the source field JFFrom, its companion LYType and the four finer totals. The
    // presence of the source field is what changes the distribution, as the second part of the
    // test shows with the default kind.
    ASSERT_NO_FATAL_FAILURE(addPageKind(
        9952,
        {{"TotalPrice11"}, {"TotalPrice12"}, {"TotalPrice21"}, {"TotalPrice22"}, {"JFFrom"}, {"LYType"}}));
    struct Case {
        const char *from, *use;
        std::map<QString, QString> filled;
    };
    // In these cases the source chooses between TotalPrice1 and TotalPrice2, and the use then
    // chooses the finer field below it. The first source with an empty use fills 1 and 12, the
    // second with 供应部队 fills 2 and 21. A source that is neither fills none of the six, while
    // TotalPrice gets its 30 all the same.
    const Case cases[] = {
        {"上级调拨", "", {{"TotalPrice1", "30"}, {"TotalPrice12", "30"}}},
        {"本级自筹", "供应部队", {{"TotalPrice2", "30"}, {"TotalPrice21", "30"}}},
        {"其他", "", {}},
    };
    for (const Case& c : cases) {
        dlgInputEx& d = openPage(2, -1, 9952);
        vgrid::FlexGrid* g = d.grdPage;
        g->SetRows(g->FixedRows() + 2);
        setCell(g, 1, "SumP", QStringLiteral("10"));
        // The leading number counts and the rest is ignored, so the two lines add up to 10 + 20 =
        // 30.
        setCell(g, 2, "SumP", QStringLiteral("20abc"));
        // With a source field present this 7 must not show up in TotalPrice1. In the plain kind
        // below the same column does go there.
        setCell(g, 1, "SumP1", QStringLiteral("7"));
        Field(d, "JFFrom")->SetText(QString::fromUtf8(c.from));
        Field(d, "LYType")->SetText(QString::fromUtf8(c.use));
        d.CalcPropTotal();
        EXPECT_EQ(Field(d, "TotalPrice")->Text(), QStringLiteral("30")) << c.from;
        for (const char* f :
             {"TotalPrice1", "TotalPrice2", "TotalPrice11", "TotalPrice12", "TotalPrice21", "TotalPrice22"}) {
            const auto it = c.filled.find(QString::fromLatin1(f));
            // A field the case does not list has to be empty, so a total written to a wrong field
            // is noticed too.
            EXPECT_EQ(Field(d, f)->Text(), it == c.filled.end() ? QString() : it->second)
                << c.from << " " << f;
        }
    }
    // Without a source field the moved-in and moved-out values are the two funding totals.
    dlgInputEx& plain = openPage(2, -1);
    plain.grdPage->SetRows(plain.grdPage->FixedRows() + 1);
    setCell(plain.grdPage, 1, "SumP1", QStringLiteral("7"));
    plain.CalcPropTotal();
    EXPECT_EQ(Field(plain, "TotalPrice1")->Text(), QStringLiteral("7"));
    // SumP2 was left empty on the line, and the sum of empty cells is written as 0, not as an
    // empty text.
    EXPECT_EQ(Field(plain, "TotalPrice2")->Text(), QStringLiteral("0"));
}

// ---- the quantity rules -------------------------------------------------------------------------

TEST_P(InputPageTest, AQuantityOverTheLimitOfTheInOutTypeIsRefusedWithItsReason) {
    struct Case {
        const char* type;
        double amount, in, out, kc;
        const char* typed;
        const char* stored; // the cell afterwards
        const char* message;
    };
    // The limit depends on the type. For 入库 it is the registered quantity less what came in, 10 -
    // 4 = 6, so 6 passes and 7 is refused. For 直接领用 it is registered less gone out, 5 - 5 = 0, so
    // 0 still passes. For 出库 it is the stock, 3. Without a type there is no limit, and the text is
    // just turned into a number: "2.50" gives 2.5 and "abc" gives 0.
    const Case cases[] = {
        {"入库", 10, 4, 0, 0, "6", "6", ""},
        {"入库", 10, 4, 0, 0, "7", "1", "已入库4本次入库不能大于 (6)"},
        {"直接领用", 5, 0, 5, 0, "1", "1", "资产登记是5已经出库 5,本次直接领用不能大于 (0)"},
        {"直接领用", 5, 0, 5, 0, "0", "0", ""},
        {"出库", 0, 0, 0, 3, "3", "3", ""},
        {"出库", 0, 0, 0, 3, "4", "1", "库存只有3本次出库不能大于 (3)"},
        {"", 0, 0, 0, 0, "2.50", "2.5", ""},
        {"", 0, 0, 0, 0, "abc", "0", ""},
    };
    dlgInputEx& d = openPage(2, -1);
    d.show();
    vgrid::FlexGrid* g = d.grdPage;
    g->SetRows(g->FixedRows() + 1);
    const int r = g->FixedRows();
    for (const Case& c : cases) {
        Field(d, "ZCIOType")->SetText(QString::fromUtf8(c.type));
        // All cases share one window and one line, so each quantity is set anew. Written directly,
        // these values are not checked against the limits themselves.
        setCell(g, r, "Amount", mdlControl::ValueText(c.amount));
        setCell(g, r, "AmountIn", mdlControl::ValueText(c.in));
        setCell(g, r, "AmountOut", mdlControl::ValueText(c.out));
        setCell(g, r, "AmountKC", mdlControl::ValueText(c.kc));
        // The starting quantity is 1, and a refused entry has to bring the cell back to it. With a
        // price of 100 the prepared SumPrice of 100 already agrees, so it must still be 100 after
        // a refusal and, for instance, 250 after 2.50.
        setCell(g, r, "AmountEx", QStringLiteral("1"));
        setCell(g, r, "Price", QStringLiteral("100"));
        setCell(g, r, "SumPrice", QStringLiteral("100"));
        boxes().Clear();
        ASSERT_NO_FATAL_FAILURE(typeInto(g, r, "AmountEx", QString::fromUtf8(c.typed)));
        const QString why = QString::fromUtf8(c.message);
        EXPECT_EQ(cell(g, r, "AmountEx"), QString::fromUtf8(c.stored)) << c.type << c.typed;
        EXPECT_EQ(boxes().LastPrompt().toStdString(), why.toStdString()) << c.type << c.typed;
        // The line's value and the totals follow the quantity that stands.
        EXPECT_EQ(cell(g, r, "SumPrice"),
                  mdlControl::ValueText(100 * mdlControl::VbVal(cell(g, r, "AmountEx"))))
            << c.type << c.typed;
        // The page has a single line, so the total must equal that line's quantity, whether the
        // typed one or the restored one.
        EXPECT_EQ(Field(d, "TotalAmountEx")->Text(), cell(g, r, "AmountEx")) << c.type << c.typed;
    }
}

TEST_P(InputPageTest, TheDerivedColumnsOfAnEquipmentLineFollowTheRecordKind) {
    struct Case {
        int kind;
        const char *ex, *pd;
        const char *amount1, *amount2, *sumP1, *sumP2, *diff;
    };
    // Kind 6073 puts the quantity 2 into the first pair (Amount1, SumP1), 6027 into the second and
    // 6038 into both; the difference is 5 - 2 = 3. Kind 5036 compares the counted quantity with
    // the book one: 7 - 10 = -3 is a shortage and fills the second pair with 3 and 300, while 12 -
    // 10 = 2 is a surplus and fills the first with 2 and 200. An equal count gives zeros, and a
    // kind without a rule moves nothing but still gets its difference.
    const Case cases[] = {
        {6073, "2", "", "2", "0", "200", "0", "3"},    {6027, "2", "", "0", "2", "0", "200", "3"},
        {6038, "2", "", "2", "2", "200", "200", "3"},  {5036, "10", "7", "0", "3", "0", "300", "-3"},
        {5036, "10", "12", "2", "0", "200", "0", "2"}, {5036, "10", "10", "0", "0", "0", "0", "0"},
        {kPageKind, "2", "", "0", "0", "0", "0", "3"},
    };
    for (const Case& c : cases) {
        // SetUp has registered kPageKind already; the others are given the same form and page
        // here, so the kind number is what makes the results differ.
        if (c.kind != kPageKind) {
            ASSERT_NO_FATAL_FAILURE(addPageKind(c.kind));
        }
        dlgInputEx& d = openPage(2, -1, c.kind);
        vgrid::FlexGrid* g = d.grdPage;
        g->SetRows(g->FixedRows() + 1);
        const int r = g->FixedRows();
        setCell(g, r, "Amount", QStringLiteral("5"));
        setCell(g, r, "Price", QStringLiteral("100"));
        setCell(g, r, "AmountEx", QString::fromLatin1(c.ex));
        setCell(g, r, "PDAmount", QString::fromLatin1(c.pd));
        // Called directly, since setCell does not go through an edit that would trigger the
        // calculation.
        d.CalcEquipAmount(g, r);
        EXPECT_EQ(cell(g, r, "Amount1"), QString::fromLatin1(c.amount1)) << c.kind;
        EXPECT_EQ(cell(g, r, "Amount2"), QString::fromLatin1(c.amount2)) << c.kind;
        EXPECT_EQ(cell(g, r, "SumP1"), QString::fromLatin1(c.sumP1)) << c.kind;
        EXPECT_EQ(cell(g, r, "SumP2"), QString::fromLatin1(c.sumP2)) << c.kind;
        EXPECT_EQ(cell(g, r, "AmountDiff"), QString::fromLatin1(c.diff)) << c.kind;
        // The value of the line is the registered quantity times the price, 5 * 100, whatever the
        // kind does with the other columns.
        EXPECT_EQ(cell(g, r, "SumP"), QStringLiteral("500")) << c.kind;
    }
    // A line without a quantity yet is left as it is.
    dlgInputEx& d = openPage(2, -1, 6073);
    vgrid::FlexGrid* g = d.grdPage;
    g->SetRows(g->FixedRows() + 1);
    setCell(g, 1, "Price", QStringLiteral("100"));
    // There is a price but no quantity. The derived value has to stay empty and must not turn into
    // a 0.
    d.CalcEquipAmount(g, 1);
    EXPECT_EQ(cell(g, 1, "SumP1"), QString());
}

// ---- lines from a pick --------------------------------------------------------------------------

TEST_P(InputPageTest, APickedEquipmentArrivesOnceWithItsQuantityForTheInOutType) {
    // The quantities are chosen so that every type gives a different result, and a mix-up between
    // the types cannot go unnoticed.
    addEquip(71, QStringLiteral("E71"),
             {{"Amount", 10},
              {"AmountIn", 4},
              {"AmountOut", 3},
              {"AmountKC", 2},
              {"Price", 100},
              {"CWCode", QStringLiteral("财-01")},
              {"NewDepartMent", QStringLiteral("设备部")}});
    // From the asset above: 10 - 4 = 6 still to come in, 10 - 3 = 7 still to be handed out, 2 in
    // stock, and the full 10 when no type is set.
    const std::pair<const char*, const char*> cases[] = {
        {"入库", "6"}, {"直接领用", "7"}, {"出库", "2"}, {"", "10"}};
    for (const auto& [type, book] : cases) {
        dlgInputEx& d = openPage(2, -1);
        // The type has to be there before the pick, because the quantity of the new line is worked
        // out from it when the line is added.
        Field(d, "ZCIOType")->SetText(QString::fromUtf8(type));
        // No field is waiting for the pick (mstrCurField is empty), so it becomes a page line.
        // Picking the same asset again must not add a second one.
        d.SetControlText(QStringLiteral("E71"), QStringLiteral("E71"), 71);
        d.SetControlText(QStringLiteral("E71"), QStringLiteral("E71"), 71); // on the page once
        vgrid::FlexGrid* g = d.grdPage;
        ASSERT_EQ(g->Rows() - g->FixedRows(), 1) << type;
        EXPECT_EQ(cell(g, 1, "objid"), QStringLiteral("71"));
        EXPECT_EQ(cell(g, 1, "ID"), QString()); // not stored yet: no ID of its own, nor the asset's
        EXPECT_EQ(cell(g, 1, "AmountEx"), QString::fromLatin1(book)) << type;
        // The registered quantity stays what the asset holds.
        EXPECT_EQ(cell(g, 1, "Amount"), QStringLiteral("10")) << type;
        EXPECT_EQ(cell(g, 1, "IOState"), QStringLiteral("完好"));
        // The asset's finance number is no voucher code of the new line.
        EXPECT_EQ(cell(g, 1, "CWCode"), QString());
        EXPECT_EQ(Field(d, "TotalAmountEx")->Text(), QString::fromLatin1(book)) << type;
        // The asset's price of 100 times the proposed quantity, for example 600 for 入库, and not
        // times the registered 10.
        EXPECT_EQ(Field(d, "TotalPriceEx")->Text(), QString::number(100 * QString::fromLatin1(book).toInt()))
            << type;
    }
}

TEST_P(InputPageTest, AScrappedAssetIsRefusedForADemandPlanAndAStockTakingCountsTheScan) {
    addEquip(72, QStringLiteral("E72"), {{"Amount", 5}, {"UseState", QStringLiteral("已报废")}});
    ASSERT_NO_FATAL_FAILURE(addPageKind(4051));
    dlgInputEx& plan = openPage(2, -1, 4051);
    boxes().Clear();
    plan.SetControlText(QStringLiteral("E72"), QString(), 72);
    // Only the fixed rows are there: the refused asset did not leave a half-filled line behind.
    EXPECT_EQ(plan.grdPage->Rows(), plan.grdPage->FixedRows());
    EXPECT_EQ(boxes().LastPrompt(), QStringLiteral("该设备处于[已报废]状态，不能做设备需求引用计划！"));

    ASSERT_NO_FATAL_FAILURE(addPageKind(5036));
    dlgInputEx& count = openPage(2, -1, 5036);
    auto rs = conn().OpenRecordset(QStringLiteral("Select * From EquipMent Where ID=72"));
    double scanned = 3;
    // The second argument is passed by reference and used in both directions. It brings in the
    // counted quantity 3 and comes back holding the asset's book quantity 5, so a caller that
    // still needs the count has to keep a copy.
    count.InsertSBByRs(rs.get(), scanned);
    EXPECT_EQ(scanned, 5);
    EXPECT_EQ(cell(count.grdPage, 1, "AmountEx"), QStringLiteral("5"));
    EXPECT_EQ(cell(count.grdPage, 1, "PDAmount"), QStringLiteral("3"));
    // Counted less book, 3 - 5, in the manner of kind 5036 in the test of the derived columns.
    EXPECT_EQ(cell(count.grdPage, 1, "AmountDiff"), QStringLiteral("-2"));
}

// ---- material lines ------------------------------------------------------------------------------

TEST_P(InputPageTest, AMaintenanceRecordAddsMaterialLinesOnceEachAndTheirValuesFollow) {
    // This kind brings its own form and material columns, with CLCode as the code, and so does not
    // use the PageLine columns of the fixture.
    dlgInputEx& d = SaveTestBase::open(6003, "Equip_WX", 2, -1);
    d.show();
    vgrid::FlexGrid* g = d.grdPage;
    QAction* add = d.PropButton(QStringLiteral("Add"));
    ASSERT_TRUE(add && add->isVisible());
    add->trigger();
    ASSERT_EQ(g->Rows() - g->FixedRows(), 1);
    EXPECT_EQ(cell(g, 1, "Amount"), QStringLiteral("1"));
    // The context menu's 插入 adds another empty line below it.
    d.CmdBars_Execute(1124);
    ASSERT_EQ(g->Rows() - g->FixedRows(), 2);
    clsMtl goods;
    goods.Code = QStringLiteral("M1");
    goods.name = QStringLiteral("轴承");
    goods.Amount = 5;
    d.InsertMtl(goods);
    d.InsertMtl(goods); // a code is on the page once
    // The two empty lines added before plus one for M1, although the material was inserted twice.
    ASSERT_EQ(g->Rows() - g->FixedRows(), 3);
    // The row is found by its code, so the test does not depend on where InsertMtl places the
    // line.
    const int r = g->FindRow(QStringLiteral("M1"), 1, g->ColIndex(QStringLiteral("CLCode")));
    ASSERT_GE(r, 1);
    EXPECT_EQ(cell(g, r, "Amount"), QStringLiteral("5"));
    EXPECT_EQ(goods.OriginPrice(), 0); // the caller's line is its own
    ASSERT_NO_FATAL_FAILURE(typeInto(g, r, "Price", QStringLiteral("20")));
    ASSERT_NO_FATAL_FAILURE(typeInto(g, r, "Amount", QStringLiteral("3")));
    EXPECT_EQ(cell(g, r, "SumP"), QStringLiteral("60"));
    // A new price on a line that has its quantity: the line's amount follows.
    ASSERT_NO_FATAL_FAILURE(typeInto(g, r, "Price", QStringLiteral("30")));
    EXPECT_EQ(cell(g, r, "SumP"), QStringLiteral("90"));
    ASSERT_NO_FATAL_FAILURE(typeInto(g, r, "Price", QStringLiteral("20")));
    // The price is back at 20 and the quantity is 3. The two empty lines add nothing to the total
    // of 60.
    EXPECT_EQ(Field(d, "TotalPrice")->Text(), QStringLiteral("60"));

    // OK keeps the lines with the record; reopening shows them.
    addEquip(40, QStringLiteral("E40"), {{"GroupID", firstGroup().first}});
    // Naming the waiting field sends the next pick to the owner field instead of the page. It is
    // cleared right after, or a later pick would go there as well.
    d.mstrCurField = QStringLiteral("ObjName");
    d.SetControlText(QStringLiteral("E40"), QStringLiteral("E40"), 40);
    d.mstrCurField.clear();
    Field(d, "WXType")->SetText(QStringLiteral("大修"));
    Field(d, "WXDate")->SetText(QStringLiteral("2024-03-05"));
    Field(d, "WXState")->SetText(QStringLiteral("完成"));
    ASSERT_TRUE(d.ProcSave(true)) << boxes().LastPrompt().toStdString();
    // Read after the save, which gave the new record its ID; the lines are stored with it as their
    // PID.
    const long id = d.mlngID;
    // The two lines without a material are stored too: the save keeps what the page shows.
    EXPECT_EQ(scalar(QStringLiteral("Select Count(*) From Equip_WXMX Where PID=?"), {qlonglong(id)}).toInt(),
              3);
    dlgInputEx& again = SaveTestBase::open(6003, "Equip_WX", 3, int(id));
    vgrid::FlexGrid* page = again.grdPage;
    ASSERT_EQ(page->Rows() - page->FixedRows(), 3);
    const int back = page->FindRow(QStringLiteral("M1"), 1, page->ColIndex(QStringLiteral("CLCode")));
    ASSERT_GE(back, 1);
    EXPECT_EQ(cell(page, back, "SumP"), QStringLiteral("60"));
    EXPECT_EQ(cell(page, back, "Amount"), QStringLiteral("3"));
}

TEST_P(InputPageTest, AReceiptBillTakesPickedAssetsKeepsTheirLimitsAndShowsItsLinesWhenReopened) {
    const auto [groupID, groupName] = firstGroup();
    // E61 has 10 registered and 4 received, so 6 are proposed. E62 has received nothing, so its
    // full 3 are proposed. The totals expected after the pick follow from that: 6 + 3 = 9 and 6 *
    // 100 + 3 * 50 = 750.
    addEquip(61, QStringLiteral("E61"),
             {{"Amount", 10}, {"AmountIn", 4}, {"Price", 100}, {"GroupID", groupID}});
    addEquip(62, QStringLiteral("E62"), {{"Amount", 3}, {"Price", 50}, {"GroupID", groupID}});
    dlgInputEx& d = SaveTestBase::open(6073, "Equip_IOM", 2, -1);
    d.show();
    Field(d, "ZCIOType")->SetText(QStringLiteral("入库"));
    Field(d, "BillDate")->SetText(QStringLiteral("2024-03-05"));
    int shown = 0;
    // Set up before the button is triggered, because the picker is modal: trigger() returns once
    // the script has closed it, and everything checked after that sees the finished pick.
    vrtest::ModalScript pick("dlgCustomer", [&](QWidget* win) {
        ++shown;
        auto* list = qobject_cast<frmDocument*>(win);
        ASSERT_TRUE(list);
        ASSERT_NO_FATAL_FAILURE(picktest::ChooseGroup(*list, groupName));
        // Several may be taken: the list stays open until it is closed.
        ASSERT_NO_FATAL_FAILURE(picktest::PickRow(win, "Code", QStringLiteral("E61")));
        ASSERT_NO_FATAL_FAILURE(picktest::PickRow(win, "Code", QStringLiteral("E62")));
        // The script has to close the list itself, since picking a row leaves it open; otherwise
        // trigger() would not return.
        win->close();
    });
    QAction* sel = d.PropButton(QStringLiteral("Sel"));
    ASSERT_TRUE(sel && sel->isVisible());
    sel->trigger();
    EXPECT_EQ(shown, 1);
    vgrid::FlexGrid* g = d.grdPage;
    ASSERT_EQ(g->Rows() - g->FixedRows(), 2);
    const int codeCol = g->ColIndex(QStringLiteral("Code"));
    const int r61 = g->FindRow(QStringLiteral("E61"), 1, codeCol),
              r62 = g->FindRow(QStringLiteral("E62"), 1, codeCol);
    ASSERT_GE(r61, 1);
    ASSERT_GE(r62, 1);
    EXPECT_EQ(cell(g, r61, "AmountEx"), QStringLiteral("6"));
    EXPECT_EQ(cell(g, r62, "AmountEx"), QStringLiteral("3"));
    EXPECT_EQ(Field(d, "TotalAmountEx")->Text(), QStringLiteral("9"));
    EXPECT_EQ(Field(d, "TotalPriceEx")->Text(), QStringLiteral("750"));
    boxes().Clear();
    // One above the limit of 6. The refusal leaves the line at 6, and the 5 typed next is
    // accepted.
    ASSERT_NO_FATAL_FAILURE(typeInto(g, r61, "AmountEx", QStringLiteral("7")));
    EXPECT_EQ(boxes().LastPrompt(), QStringLiteral("已入库4本次入库不能大于 (6)"));
    ASSERT_NO_FATAL_FAILURE(typeInto(g, r61, "AmountEx", QStringLiteral("5")));
    EXPECT_EQ(Field(d, "TotalAmountEx")->Text(), QStringLiteral("8"));
    // 5 * 100 + 3 * 50: the total follows the edited line while the other one keeps its part.
    EXPECT_EQ(Field(d, "TotalPriceEx")->Text(), QStringLiteral("650"));
    ASSERT_TRUE(d.ProcSave(true)) << boxes().LastPrompt().toStdString();
    const long id = d.mlngID;
    EXPECT_EQ(scalar(QStringLiteral("Select Count(*) From Equip_IOD Where PID=?"), {qlonglong(id)}).toInt(),
              2);

    dlgInputEx& again = SaveTestBase::open(6073, "Equip_IOM", 3, int(id));
    vgrid::FlexGrid* page = again.grdPage;
    ASSERT_EQ(page->Rows() - page->FixedRows(), 2);
    // Searched by code again, as the order in which the lines come back is not part of what is
    // tested.
    const int back = page->FindRow(QStringLiteral("E61"), 1, page->ColIndex(QStringLiteral("Code")));
    ASSERT_GE(back, 1);
    EXPECT_EQ(cell(page, back, "AmountEx"), QStringLiteral("5"));
    EXPECT_EQ(cell(page, back, "ObjID"), QStringLiteral("61"));
    EXPECT_EQ(Field(again, "TotalAmountEx")->Text(), QStringLiteral("8"));
}

// ---- acceptance lines (kind 5106) ---------------------------------------------------------------

TEST_P(InputPageTest, AnAcceptedQuantityKeepsWithinWhatTheAssetHasLeftAndOnlyTheSaveRecounts) {
    // Three have been accepted under another record (PID 900), and the line of this record holds
    // 1. What may be accepted here is 10 registered - 0 disposed - 3 accepted elsewhere = 7. The
    // record's own line does not count against itself, or the limit would be 6.
    addEquip(80, QStringLiteral("E80"),
             {{"ZCIOType", QStringLiteral("直接领用")}, {"AmountDJ", 10}, {"Price", 50}});
    addEquip(81, QStringLiteral("E81"), {{"ZCIOType", QStringLiteral("出库")}, {"AmountDJ", 10}});
    // The acceptance record is itself a row of EquipMent, and its lines are the Equip_FS rows with
    // PID 90. It is filled out further than in the two tests that follow, because this is the one
    // that gets saved.
    addEquip(90, QStringLiteral("REC"),
             {{"ZCIOType", QStringLiteral("直接领用")},
              {"GroupID", firstGroup().first},
              {"EquipType", QStringLiteral("固定资产")},
              {"UseDepartMent", QStringLiteral("设备部")},
              {"BGMan", QStringLiteral("张三")},
              {"BeginDate", QStringLiteral("2024-03-05")}});
    exec(QStringLiteral(
        "Insert Into Equip_FS (ID, PID, ObjID, Code, AmountEx) Values (1, 900, 80, 'E80', 3)"));
    exec(
        QStringLiteral("Insert Into Equip_FS (ID, PID, ObjID, Code, AmountEx) Values (2, 90, 80, 'E80', 1)"));
    exec(
        QStringLiteral("Insert Into Equip_FS (ID, PID, ObjID, Code, AmountEx) Values (3, 90, 81, 'E81', 1)"));
    // Kept as it is found, whatever it may be, to show later that editing the lines did not write
    // to the asset.
    const QVariant hbBefore = scalar(QStringLiteral("Select AmountHB From EquipMent Where ID=80"));
    dlgInputEx& d = SaveTestBase::open(5106, "EquipMent", 3, 90);
    d.show();
    vgrid::FlexGrid* g = d.grdPage;
    ASSERT_EQ(g->Rows() - g->FixedRows(), 2);
    const int r80 = g->FindRow(QStringLiteral("E80"), g->FixedRows(), g->ColIndex(QStringLiteral("Code")));
    const int r81 = g->FindRow(QStringLiteral("E81"), g->FixedRows(), g->ColIndex(QStringLiteral("Code")));
    ASSERT_GE(r80, 1);
    ASSERT_GE(r81, 1);
    boxes().Clear();
    // One more than the 7 that are left. The message names the parts of the sum, and the cell goes
    // back to the stored 1.
    ASSERT_NO_FATAL_FAILURE(typeInto(g, r80, "AmountEx", QStringLiteral("8")));
    EXPECT_EQ(boxes().LastPrompt(),
              QStringLiteral("该资产登记[10]已处置[0]已验收[3]本次处置数量不能大于 (7)"));
    EXPECT_EQ(cell(g, r80, "AmountEx"), QStringLiteral("1"));
    boxes().Clear();
    ASSERT_NO_FATAL_FAILURE(typeInto(g, r80, "AmountEx", QStringLiteral("7")));
    EXPECT_EQ(boxes().Count(), 0) << boxes().LastPrompt().toStdString();
    EXPECT_EQ(cell(g, r80, "AmountEx"), QStringLiteral("7"));
    // An accepted quantity is carried over to Amount, and the value follows as 7 * 50 = 350.
    EXPECT_EQ(cell(g, r80, "Amount"), QStringLiteral("7"));
    EXPECT_EQ(cell(g, r80, "SumP"), QStringLiteral("350"));
    // An asset whose in/out type gives no limit is refused by name.
    ASSERT_NO_FATAL_FAILURE(typeInto(g, r81, "AmountEx", QStringLiteral("1")));
    EXPECT_EQ(boxes().LastPrompt(), QStringLiteral("该资产的出入库类型为[出库]，不能在此验收处置！"));
    // Editing wrote nothing; the save stores the line and recounts the asset.
    EXPECT_EQ(scalar(QStringLiteral("Select AmountHB From EquipMent Where ID=80")), hbBefore);
    EXPECT_EQ(scalar(QStringLiteral("Select AmountEx From Equip_FS Where PID=90 And ObjID=80")).toDouble(),
              1);
    ASSERT_TRUE(d.ProcSave(true)) << boxes().LastPrompt().toStdString();
    EXPECT_EQ(scalar(QStringLiteral("Select AmountEx From Equip_FS Where PID=90 And ObjID=80")).toDouble(),
              7);
    // The recount covers all acceptances of the asset, the 3 of the other record and the 7 saved
    // now.
    EXPECT_EQ(scalar(QStringLiteral("Select AmountHB From EquipMent Where ID=80")).toDouble(), 10);
}

// A record of the kind that names its own in/out type: a quantity over that limit is refused, but
// when the asset's disposal limit passes the line's quantity follows the typed one all the same.
TEST_P(InputPageTest, AnAcceptedQuantityRefusedByTheRecordsInOutTypeStillSetsTheLineQuantity) {
    addEquip(80, QStringLiteral("E80"),
             {{"ZCIOType", QStringLiteral("直接领用")}, {"AmountDJ", 10}, {"Price", 50}});
    addEquip(90, QStringLiteral("REC"), {{"ZCIOType", QStringLiteral("出库")}});
    exec(
        QStringLiteral("Insert Into Equip_FS (ID, PID, ObjID, Code, AmountEx) Values (2, 90, 80, 'E80', 1)"));
    // Puts the in/out type on the form of kind 5106. With the field there, the record's own 出库
    // brings in the stock limit, which the test before this one did not meet.
    ASSERT_TRUE(cfg->conn->ExecuteP(
        QStringLiteral("Insert Into DBTblField (ID, ObjID, GridType, Row, Col, Code, Title, Style, NotNull, "
                       "RowCount, ColCount, HasButton) Values (510699, 5106, 5106, 9, 2, 'ZCIOType', "
                       "'ZCIOType', 0, 0, 1, 1, 0)"),
        {}));
    dlgInputEx& d = SaveTestBase::open(5106, "EquipMent", 3, 90);
    d.show();
    vgrid::FlexGrid* g = d.grdPage;
    const int r80 = g->FindRow(QStringLiteral("E80"), g->FixedRows(), g->ColIndex(QStringLiteral("Code")));
    ASSERT_GE(r80, 1);
    // Remembered for the comparison at the end: Amount changes to 5, but the line's value must
    // stay where it was.
    const QString sumBefore = cell(g, r80, "SumP");
    boxes().Clear();
    ASSERT_NO_FATAL_FAILURE(typeInto(g, r80, "AmountEx", QStringLiteral("5")));
    EXPECT_EQ(boxes().LastPrompt(), QStringLiteral("库存只有0本次出库不能大于 (0)"));
    // Exactly one message, that of the stock limit. The disposal limit is 10, so the 5 passes
    // there and adds no second one.
    EXPECT_EQ(boxes().Count(), 1);
    EXPECT_EQ(cell(g, r80, "AmountEx"), QStringLiteral("1"));
    EXPECT_EQ(cell(g, r80, "Amount"), QStringLiteral("5"));
    EXPECT_EQ(cell(g, r80, "SumP"), sumBefore);
}

TEST_P(InputPageTest, AnAssetPickedForAcceptanceThatCannotBeReadIsNotAdded) {
    addEquip(82, QStringLiteral("E82"), {{"ZCIOType", QStringLiteral("直接领用")}, {"AmountDJ", 10}});
    addEquip(90, QStringLiteral("REC"), {{"ZCIOType", QStringLiteral("直接领用")}});
    exec(QStringLiteral("Insert Into Equip_FS (ID, PID, ObjID, Code, AmountEx) Values (1, 900, 82, 'E82', 3)"));
    // Assets picked from the ledger.
    ASSERT_TRUE(cfg->conn->ExecuteP(QStringLiteral("Update DBTblList Set TableRel='EquipMent' Where ID=5106"), {}));
    dlgInputEx& d = SaveTestBase::open(5106, "EquipMent", 3, 90);
    vgrid::FlexGrid* g = d.grdPage;
    const int before = g->Rows();
    // Once armed with n, it makes the nth statement on this connection fail. fired() tells whether
    // that many statements were run at all.
    const vrtest::StatementFault fault = vrtest::FaultOn(conn());
    // Each statement of the pick fails in turn: the asset's read, then each count of what it has had.
    int failed = 0;
    // n grows until the pick finishes before its nth statement, and then every statement has had
    // its turn. The limit of 20 merely keeps the loop finite.
    for (int n = 1; n <= 20; ++n) {
        boxes().Clear();
        fault.arm(n);
        d.SetControlText(QStringLiteral("E82"), QStringLiteral("E82"), 82);
        // Read before disarm(), so that the result belongs to this pick; disarming next keeps the
        // fault away from whatever uses the connection afterwards.
        const bool fired = fault.fired();
        fault.disarm();
        const int r = g->FindRow(QStringLiteral("E82"), g->FixedRows(), g->ColIndex(QStringLiteral("Code")));
        if (!fired) {
            // Read whole: the quantity left after what was accepted before.
            ASSERT_GE(r, g->FixedRows());
            // 10 registered less the 3 accepted under record 900.
            EXPECT_EQ(cell(g, r, "AmountEx"), QStringLiteral("7"));
            break;
        }
        ++failed;
        EXPECT_LT(r, 0) << "statement " << n;
        // The row count is compared as well as the code, because a line added before its code was
        // filled in would escape the search.
        EXPECT_EQ(g->Rows(), before) << "statement " << n;
        // The asset that cannot be read adds nothing, silently; counts that cannot be read are told.
        if (n == 1)
            EXPECT_EQ(boxes().Count(), 0) << boxes().LastPrompt().toStdString();
        else
            EXPECT_TRUE(boxes().LastPrompt().contains(QStringLiteral("未加入明细"))) << "statement " << n;
    }
    // At least the read of the asset and one count must have failed once. Otherwise the loop would
    // have ended early without testing the refusals.
    EXPECT_GE(failed, 2);
}

// ---- what a pick fills --------------------------------------------------------------------------

TEST_P(InputPageTest, APickFillsTheWaitingFieldByItsRules) {
    ASSERT_NO_FATAL_FAILURE(addPageKind(
        9953, {{"yzcode"}, {"yzname"}, {"userlistsee"}, {"empman"}, {"DepartMent"}, {"NewDepartMent"}}));
    // The first of three seals, one for each outcome: Y1 is in order and free, Y2 is damaged, and
    // Y3 is in order but already lent to a project.
    exec(QStringLiteral("Insert Into HT_YZB (ID, Code, YZState, ProjName) Values (1, 'Y1', '正常', '')"));
    exec(QStringLiteral("Insert Into HT_YZB (ID, Code, YZState, ProjName) Values (2, 'Y2', '损坏', '')"));
    exec(QStringLiteral(
        "Insert Into HT_YZB (ID, Code, YZState, ProjName) Values (3, 'Y3', '正常', '东区工程')"));
    exec(QStringLiteral(
        "Insert Into RS_Employee (ID, Code, Name, NewDepartMent) Values (1, 'R1', '王五', '维修部')"));
    dlgInputEx& d = openPage(2, -1, 9953);
    // Does what a field's button does around a pick: names the waiting field, delivers the pick
    // and clears the name. Case is ignored in the name, as "UserListSee" below reaches the field
    // defined as "userlistsee".
    auto pick = [&](const char* field, const QString& code, const QString& name, qint64 id) {
        d.mstrCurField = QString::fromLatin1(field);
        d.SetControlText(code, name, id);
        d.mstrCurField.clear();
    };
    boxes().Clear();
    pick("yzname", QStringLiteral("Y2"), QStringLiteral("公章"), 2);
    EXPECT_EQ(boxes().LastPrompt(), QStringLiteral("印章【Y2】不是正常状态,请选择完好状态印章！"));
    pick("yzname", QStringLiteral("Y3"), QStringLiteral("公章"), 3);
    EXPECT_EQ(boxes().LastPrompt(),
              QStringLiteral("印章【Y3】已经借出工程【东区工程】了,请选择还未使用的工程！"));
    // Neither refusal has written to the form; the code is filled by the accepted pick that comes
    // next.
    EXPECT_EQ(Field(d, "yzcode")->Text(), QString());
    pick("yzname", QStringLiteral("Y1"), QStringLiteral("合同章"), 1);
    EXPECT_EQ(Field(d, "yzcode")->Text(), QStringLiteral("Y1"));
    EXPECT_EQ(Field(d, "yzname")->Text(), QStringLiteral("合同章"));

    Field(d, "userlistsee")->SetText(QStringLiteral("张三丰"));
    for (const char* name : {"张三", "李四", "张三"})
        pick("UserListSee", QString(), QString::fromUtf8(name), 0);
    EXPECT_EQ(Field(d, "userlistsee")->Text(), QStringLiteral("张三丰,李四"));

    // The two department fields are not part of the pick. They are read from the employee's row,
    // found by the ID 1.
    pick("empman", QString(), QStringLiteral("王五"), 1);
    EXPECT_EQ(Field(d, "empman")->Text(), QStringLiteral("王五"));
    EXPECT_EQ(Field(d, "DepartMent")->Text(), QStringLiteral("维修部"));
    EXPECT_EQ(Field(d, "NewDepartMent")->Text(), QStringLiteral("维修部"));
    // No employee has the ID 2, so the name is taken over and the department fields keep what the
    // previous pick put there. The name contains a quote, which must not upset the lookup.
    pick("empman", QString(), QStringLiteral("O'Brien"), 2);
    EXPECT_EQ(Field(d, "empman")->Text(), QStringLiteral("O'Brien"));
    EXPECT_EQ(Field(d, "DepartMent")->Text(), QStringLiteral("维修部"));
    // No field waiting: the pick is a page line, never a field.
    EXPECT_EQ(d.grdPage->Rows(), d.grdPage->FixedRows());
}

TEST_P(InputPageTest, AnOwnerPickReadsTheTableOfTheKindsRange) {
    // All three tables have a row with ID 1 but under different names, so the name that appears in
    // the field tells which table was read.
    exec(QStringLiteral("Insert Into Pub_CustomerEx (ID, Code, Name) Values (1, 'X1', '会员甲')"));
    exec(QStringLiteral("Insert Into Pub_Customer (ID, Code, Name) Values (1, 'C1', '客户甲')"));
    addEquip(1, QStringLiteral("E1"), {{"Name", QStringLiteral("车床")}});
    // The neighbours 2086 and 2087 read different customer tables, 2999 and 3000 read none, and
    // 4261 and 6073 read the equipment.
    const std::pair<int, const char*> cases[] = {{2086, "会员甲"}, {2087, "客户甲"}, {2999, ""},
                                                 {3000, ""},       {4261, "车床"},   {6073, "车床"}};
    for (const auto& [kind, name] : cases) {
        ASSERT_NO_FATAL_FAILURE(addPageKind(kind, {{"objid"}, {"ObjName"}}));
        dlgInputEx& d = openPage(2, -1, kind);
        d.mstrCurField = QStringLiteral("ObjName");
        // The name handed over with the pick is one that no table contains. It must not reach the
        // field, not even for the kinds where no name is found.
        d.SetControlText(QString(), QStringLiteral("列表名"), 1);
        // The owner's ID is kept for all of these kinds, also for those whose name stays empty.
        EXPECT_EQ(d.mlngObjID, 1) << kind;
        EXPECT_EQ(Field(d, "ObjName")->Text(), QString::fromUtf8(name)) << kind;
        EXPECT_EQ(d.grdPage->Rows(), d.grdPage->FixedRows()) << kind; // a field waited: no page line
    }
}

// ---- the page date picker and the remark boxes ---------------------------------------------------

TEST_P(InputPageTest, ThePageDatePickerWritesItsDateEscTakesItBackEnterKeepsIt) {
    dlgInputEx& d = openPage(2, -1);
    d.show();
    vgrid::FlexGrid* g = d.grdPage;
    g->SetRows(g->FixedRows() + 1);
    setCell(g, 1, "D", QStringLiteral("2024-03-05"));
    // Starts the edit on the date cell and returns the picker found by its object name. It may
    // exist while hidden, so the callers also check that it is visible.
    auto openPicker = [&] {
        g->SetRow(1);
        g->SetCol(g->ColIndex(QStringLiteral("D")));
        g->EditCell();
        QApplication::processEvents();
        return d.findChild<QDateTimeEdit*>(QStringLiteral("dtPick"));
    };
    QDateTimeEdit* picker = openPicker();
    ASSERT_TRUE(picker);
    ASSERT_TRUE(picker->isVisible());
    EXPECT_EQ(g->EditWindow(), nullptr); // the grid's own editor is not used
    EXPECT_EQ(picker->date(), QDate(2024, 3, 5));
    // The date goes into the cell as soon as it is set, before any key confirms it. That is why
    // Esc has to restore the old date and cannot simply close the picker.
    picker->setDate(QDate(2024, 4, 1));
    EXPECT_EQ(cell(g, 1, "D"), QStringLiteral("2024-04-01"));
    QTest::keyClick(picker, Qt::Key_Escape);
    EXPECT_FALSE(picker->isVisible());
    EXPECT_EQ(cell(g, 1, "D"), QStringLiteral("2024-03-05"));
    EXPECT_TRUE(d.isVisible()); // Esc closed the picker, not the window

    picker = openPicker();
    ASSERT_TRUE(picker->isVisible());
    picker->setDate(QDate(2024, 5, 6));
    // Enter has nothing left to write; it closes the picker and lets the date stand.
    QTest::keyClick(picker, Qt::Key_Return);
    EXPECT_FALSE(picker->isVisible());
    EXPECT_EQ(cell(g, 1, "D"), QStringLiteral("2024-05-06"));

    // An empty cell opens at yesterday.
    setCell(g, 1, "D", QString());
    picker = openPicker();
    EXPECT_EQ(picker->date(), QDate::currentDate().addDays(-1));
}

TEST_P(InputPageTest, EditingADateCellDropsTheCalendarAndTheDayChosenFillsTheCell) {
    dlgInputEx& d = openPage(2, -1);
    d.show();
    d.activateWindow();
    // The keys and the calendar popup depend on the window being active, so the test waits for
    // that instead of assuming it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
    vgrid::FlexGrid* g = d.grdPage;
    g->SetRows(g->FixedRows() + 1);
    setCell(g, 1, "D", QStringLiteral("2024-03-05"));
    const int col = g->ColIndex(QStringLiteral("D"));
    // The cell is clicked, then F2 starts its edit.
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->visualRect(g->model()->index(1, col)).center());
    // The click has made this the current cell, and F2 is sent to the grid and edits whatever cell
    // is current.
    ASSERT_EQ(g->Row(), 1);
    ASSERT_EQ(g->Col(), col);
    QTest::keyClick(g, Qt::Key_F2);
    // Assigned inside the wait below, which asks again until a calendar is open; a null pointer
    // therefore means that none came in time.
    QCalendarWidget* calendar = nullptr;
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return (calendar = vrtest::OpenCalendar()) != nullptr; }, vrtest::kWaitMs));
    EXPECT_EQ(calendar->selectedDate(), QDate(2024, 3, 5));
    // The calendar opened on the 5th, so the next day is the 6th, and choosing it both closes the
    // popup and fills the cell.
    vrtest::PickNextDay(calendar);
    EXPECT_EQ(vrtest::OpenCalendar(), nullptr);
    EXPECT_EQ(cell(g, 1, "D"), QStringLiteral("2024-03-06"));
}

TEST_P(InputPageTest, AUserWithoutTheRightToPasteCannotPasteIntoARemarkBox) {
    // Name is defined so that it becomes a multi-line box, which is reached through txtBoxMul
    // instead of txtBox.
    ASSERT_NO_FATAL_FAILURE(addKind(9954, "PageHead", {{"Code"}, {"Name", 0, 0, 3}}));
    for (bool denied : {true, false}) {
        // The two rights differ in their last letter alone. They are set before the window is
        // opened, so that it starts out with them.
        SetRights(false, {{kMsg, denied ? QStringLiteral("AAN") : QStringLiteral("AAA")}});
        dlgInputEx& d = SaveTestBase::open(9954, "PageHead", 2, -1);
        d.show();
        auto* box = Field(d, "Name")->txtBoxMul.data();
        ASSERT_TRUE(box);
        QApplication::clipboard()->setText(QStringLiteral("粘贴的"));
        box->setFocus();
        // Typing has to work for both users: it is pasting that is refused, not editing.
        QTest::keyClicks(box, QStringLiteral("ab"));
        // Both keyboard ways to paste are tried. For the user who may paste, the clipboard text
        // therefore appears twice after "ab".
        QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
        QTest::keyClick(box, Qt::Key_Insert, Qt::ShiftModifier);
        EXPECT_EQ(box->toPlainText(), denied ? QStringLiteral("ab") : QStringLiteral("ab粘贴的粘贴的"))
            << denied;
        auto* menu = d.findChild<QMenu*>(QStringLiteral("mnuEdit"));
        ASSERT_TRUE(menu);
        if (!denied) continue; // the box's own menu for a user who may paste
        // The event is sent to the viewport directly, with the position given both in the box and
        // on the screen, so no mouse movement is involved.
        QContextMenuEvent right(QContextMenuEvent::Mouse, QPoint(5, 5), box->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(box->viewport(), &right);
        EXPECT_TRUE(menu->isVisible());
        {
            boxes().Clear();
            menu->actions().at(1)->trigger(); // 复制
            EXPECT_EQ(boxes().LastPrompt(),
                      QStringLiteral("您没有该操作的权限，请联系管理员授予相应修改的权限！"));
            // Cut and Paste do nothing at all.
            boxes().Clear();
            menu->actions().at(0)->trigger();
            menu->actions().at(2)->trigger();
            EXPECT_EQ(boxes().Count(), 0);
            menu->hide();
            EXPECT_EQ(box->toPlainText(), QStringLiteral("ab"));
        }
        // A popup still open would take the input meant for the window of the next round.
        if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
    }
}

VR_INSTANTIATE_DB_TEST(InputPageTest);

} // namespace
