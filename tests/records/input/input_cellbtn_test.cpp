// The input window's buttons in page cells (user lists, check lists), the link cells of its field
// grids, lines taken from a related bill, and groups picked in a list window's tree.
#include "save_fixture.h"

#include "forms/field_values.h"

#include "data/grid_oper_cols.h"
#include "data/modal_script.h"
#include "records/approval/dlg_exec.h"

#include <QLineEdit>
#include <QPushButton>

using namespace inputtest;

namespace {

// The two ids that tie the test's configuration together: kCellKind is the kind's row in
// DBTblList, kCellGrid the GridType of its page columns. SetUp joins them through GridTypeC.
constexpr int kCellKind = 9961, kCellGrid = 99610;

// CellHead holds the record and CellLine its page lines, joined by PID. Both tables have
// authmanlist and userlistperm, so a test can tell whether a pick landed in the record's field or
// in the page cell of the same name.
const char* kCellSchema = R"(
table CellHead
    ID long key
    Code text
    Name text
    authmanlist text
    userlistperm text
    UseDepartment text
    Remark text
table CellLine
    ID long key
    PID long
    RelID long
    Memo text
    authmanlist text
    userlistperm text
    execcont memo
    Result text
    NoPass text
)";

// Builds a kind of its own with a head table, a line table and a configurable page grid, so that
// the tests can click real cells and compare what lands in the page, in the fields and in the
// database. A test that needs other page columns calls pageColumns() before it opens the window
// with shown().
class InputCellBtnTest : public SaveTestBase {
protected:
    void SetUp() override {
        SaveTestBase::SetUp();
        // A return from the base SetUp does not end this one, so a skipped or failed base has to
        // be checked before its connections are used.
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_NO_FATAL_FAILURE(MakeSchema(kCellSchema));
        // ProcSave reaches the page lines through this hook; the related-bill test counts on it
        // when it reads CellLine after saving.
        mdlDoc::InputSave().saveProp = [](dlgInputEx& w) { w.SaveProp(); };
        ASSERT_NO_FATAL_FAILURE(pageColumns(
            {"ID", "RelID", "Memo", "authmanlist", "userlistperm", "execcont", "Result", "NoPass"}));
        ASSERT_NO_FATAL_FAILURE(
            addKind(kCellKind, "CellHead",
                    {{"Code"}, {"Name"}, {"authmanlist"}, {"userlistperm"}, {"UseDepartment"}, {"Remark"}}));
        // Makes CellLine the kind's line table, with PID pointing to the head record. It comes
        // after addKind because an Update changes only a row that is already there.
        ASSERT_TRUE(cfg->conn->ExecuteP(QStringLiteral("Update DBTblList Set TableSub='CellLine', "
                                                       "RelField='PID', GridTypeC=? Where ID=?"),
                                        {kCellGrid, kCellKind}));
        // The record that shown() and the group test open by its ID 5.
        exec(QStringLiteral("Insert Into CellHead (ID, Code, Name) Values (5, 'C5', '甲')"));
        // 李四 and 王五 are the two users the picker test chooses by name.
        exec(QStringLiteral("Insert Into Sys_Users (ID, ParentID, OrderNo, Name, AuthGrade, IsGroup) "
                            "Values (3, 1, 2, '李四', 0, 0)"));
        exec(QStringLiteral("Insert Into Sys_Users (ID, ParentID, OrderNo, Name, AuthGrade, IsGroup) "
                            "Values (4, 1, 3, '王五', 0, 0)"));
    }
    // Replaces the whole column set of the page grid. The old rows are deleted first, so a second
    // call after SetUp leaves just the new keys, as the test without the NoPass column needs.
    void pageColumns(std::initializer_list<const char*> keys) {
        auto& c = *cfg->conn;
        ASSERT_TRUE(c.ExecuteP(QStringLiteral("Delete From GridDisp Where GridType=?"), {kCellGrid}));
        ASSERT_TRUE(c.ExecuteP(QStringLiteral("Delete From GridList Where GridType=?"), {kCellGrid}));
        ASSERT_TRUE(c.ExecuteP(QStringLiteral("Insert Into GridList (GridType, FixRows) Values (?, 1)"),
                               {kCellGrid}));
        // Numbers the columns from 1 in the order of the keys: the eight keys of SetUp get OrderNo
        // 1 to 8.
        int n = 0;
        for (const char* key : keys)
            ASSERT_TRUE(c.ExecuteP(QStringLiteral("Insert Into GridDisp (GridType, OrderNo, Key, Caption, "
                                                  "Width, DataType) Values (?, ?, ?, ?, 1500, 8)"),
                                   {kCellGrid, ++n, QString::fromLatin1(key), QString::fromLatin1(key)}));
    }
    // The record C5 open for editing, shown, with empty page lines.
    dlgInputEx& shown(int lines = 2) {
        dlgInputEx& d = open(kCellKind, "CellHead", 3, 5);
        d.resize(1200, 800);
        d.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&d));
        // `lines` counts data rows without the fixed ones: with one fixed row and the default of 2
        // the grid gets 3 rows, and the tests click rows 1 and 2.
        d.grdPage->SetRows(d.grdPage->FixedRows() + lines);
        QApplication::processEvents();
        return d;
    }
    // Presses the left button in the page cell, at `fromRight` pixels left of its right edge.
    static void clickCell(vgrid::FlexGrid* g, int row, const char* key, int fromRight) {
        const int col = g->ColIndex(QString::fromLatin1(key));
        ASSERT_GE(col, 0) << key;
        // The cell is scrolled into view and the events are handled before its rectangle is read,
        // since a scroll afterwards would make the click miss it.
        g->ShowCell(row, col);
        QApplication::processEvents();
        const QRect cell = g->CellRect(row, col);
        // The mouse event goes to the viewport, so the point is mapped from the grid's coordinates
        // to the viewport's. A `fromRight` of 4 hits the button, one of 60 falls to the left of
        // it.
        const QPoint at = g->viewport()->mapFrom(g, QPoint(cell.right() - fromRight, cell.center().y()));
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, at);
        QApplication::processEvents();
    }
    static QString cell(vgrid::FlexGrid* g, int row, const char* key) {
        const int c = g->ColIndex(QString::fromLatin1(key));
        // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value. An unknown key fails the test and gives an empty text instead of
        // reading column -1.
        EXPECT_GE(c, 0) << key;
        return c < 0 ? QString() : g->TextMatrix(row, c);
    }
    static bool hasPicture(vgrid::FlexGrid* g, int row, const char* key) {
        return g->Cell(vgrid::CellSetting::Picture, row, g->ColIndex(QString::fromLatin1(key))).isValid();
    }
};

TEST_P(InputCellBtnTest, TheUserListButtonAddsPickedUsersOnceEach) {
    dlgInputEx& d = shown();
    vgrid::FlexGrid* g = d.grdPage;
    // The script below captures this list by reference, so whatever it holds at the next click
    // decides the picks of that opening; an empty list closes the picker with none.
    QStringList queue;
    vrtest::ModalScript pick("dlgCustomer", [&](QWidget* win) {
        for (const QString& name : queue)
            PickUserInList(win, name);
        win->close();
    });
    // Left of the button: the button shows, nothing opens.
    ASSERT_NO_FATAL_FAILURE(clickCell(g, 2, "authmanlist", 60));
    EXPECT_EQ(pick.shown, 0);
    EXPECT_TRUE(hasPicture(g, 2, "authmanlist"));
    // On the button, also as the first click of a cell: the picker; two picks in one opening.
    queue = {QStringLiteral("李四"), QStringLiteral("王五")};
    ASSERT_NO_FATAL_FAILURE(clickCell(g, 1, "authmanlist", 4));
    EXPECT_EQ(pick.shown, 1);
    EXPECT_EQ(cell(g, 1, "authmanlist"), QStringLiteral("李四,王五"));
    EXPECT_FALSE(hasPicture(g, 1, "authmanlist"));
    EXPECT_FALSE(hasPicture(g, 2, "authmanlist")); // the button of the cell clicked before
    // A name the list's text holds already is not added again, also inside a longer name.
    g->SetTextMatrix(2, g->ColIndex(QStringLiteral("userlistperm")), QStringLiteral("李四丰"));
    // 李四 is already contained in 李四丰 and is skipped, the first 王五 is appended after a comma, and
    // the second is then found in the text, which gives 李四丰,王五.
    queue = {QStringLiteral("李四"), QStringLiteral("王五"), QStringLiteral("王五")};
    ASSERT_NO_FATAL_FAILURE(clickCell(g, 2, "userlistperm", 4));
    EXPECT_EQ(pick.shown, 2);
    EXPECT_EQ(cell(g, 2, "userlistperm"), QStringLiteral("李四丰,王五"));
    EXPECT_EQ(cell(g, 1, "authmanlist"), QStringLiteral("李四,王五"));
    EXPECT_EQ(d.mlngPickTarget, 0);

    // A picker closed without a pick: the next pick goes to the fields again, not into the page.
    queue.clear();
    ASSERT_NO_FATAL_FAILURE(clickCell(g, 1, "authmanlist", 4));
    EXPECT_EQ(pick.shown, 3);
    EXPECT_EQ(d.mlngPickTarget, 0);
    // The page has an authmanlist column too, so a pick target left over from the closed picker
    // would show up as 赵六 in the cell instead of the field.
    d.mstrCurField = QStringLiteral("authmanlist");
    d.SetControlText(QStringLiteral("U9"), QStringLiteral("赵六"), 9);
    EXPECT_EQ(cell(g, 1, "authmanlist"), QStringLiteral("李四,王五"));
    EXPECT_EQ(Field(d, "authmanlist")->Text(), QStringLiteral("赵六"));
}

TEST_P(InputCellBtnTest, TheCheckListButtonWritesTheItemsAndTheirResult) {
    dlgInputEx& d = shown();
    vgrid::FlexGrid* g = d.grdPage;
    // Two check items with no result yet; the dialog must list them as two rows.
    const QString items = QStringLiteral(R"([{"Name":"外观","Result":""},{"Name":"功能","Result":""}])");
    g->SetTextMatrix(1, g->ColIndex(QStringLiteral("execcont")), items);
    // Cancelled: nothing changes.
    script().steps.push_back([](QDialog& dlg) {
        auto* exec = dynamic_cast<dlgExec*>(&dlg);
        ASSERT_TRUE(exec);
        exec->cmdCancel->click();
    });
    // The step is queued before the click because the dialog opens, and is answered, while the
    // click is being handled.
    ASSERT_NO_FATAL_FAILURE(clickCell(g, 1, "execcont", 4));
    EXPECT_EQ(script().shown, 1);
    EXPECT_EQ(cell(g, 1, "execcont"), items);
    EXPECT_EQ(cell(g, 1, "Result"), QString());
    // The first item passed, the second not: the line fails, naming the second.
    script().steps.push_back([](QDialog& dlg) {
        auto* exec = dynamic_cast<dlgExec*>(&dlg);
        ASSERT_TRUE(exec);
        vgrid::FlexGrid* list = exec->grdPage;
        ASSERT_EQ(list->Rows() - list->FixedRows(), 2);
        // Just the first row gets a result. The second stays blank, and a blank result counts as
        // not passed.
        list->SetTextMatrix(list->FixedRows(), list->ColIndex(QStringLiteral("Result")),
                            QStringLiteral("通过"));
        exec->cmdOK->click();
    });
    ASSERT_NO_FATAL_FAILURE(clickCell(g, 1, "execcont", 4));
    EXPECT_EQ(script().shown, 2);
    EXPECT_EQ(cell(g, 1, "Result"), QStringLiteral("不通过"));
    // Each failed item's name is followed by a space, so the trailing space belongs to the
    // expected text.
    EXPECT_EQ(cell(g, 1, "NoPass"), QStringLiteral("功能 "));
    EXPECT_TRUE(cell(g, 1, "execcont").contains(QStringLiteral("通过")));
    EXPECT_EQ(d.mlngPickTarget, 0);
}

TEST_P(InputCellBtnTest, APageWithoutTheResultColumnsStillLeavesLaterPicksToTheFields) {
    // Leaves out NoPass but keeps Result, and has to run before the window opens and loads its
    // columns.
    ASSERT_NO_FATAL_FAILURE(pageColumns({"ID", "Memo", "execcont", "Result"}));
    dlgInputEx& d = shown();
    vgrid::FlexGrid* g = d.grdPage;
    script().steps.push_back([](QDialog& dlg) { dynamic_cast<dlgExec&>(dlg).cmdOK->click(); });
    ASSERT_NO_FATAL_FAILURE(clickCell(g, 1, "execcont", 4));
    EXPECT_EQ(script().shown, 1);
    // The cell held no check items, so OK alone gives a pass. Result is filled before the missing
    // NoPass column is reached.
    EXPECT_EQ(cell(g, 1, "Result"), QStringLiteral("通过"));
    // The write-back stopped at the missing column; the pick target is back all the same.
    EXPECT_EQ(d.mlngPickTarget, 0);
    d.mstrCurField = QStringLiteral("Name");
    d.SetControlText(QStringLiteral("U3"), QStringLiteral("李四"), 3);
    EXPECT_EQ(Field(d, "Name")->Text(), QStringLiteral("李四"));
}

TEST_P(InputCellBtnTest, TheFieldGridsLinksMoveAndDeleteRowsOfThatGridOnly) {
    dlgInputEx& d = shown(0);
    vgrid::FlexGrid* g = d.mCtrlItems->Grid(0);
    ASSERT_TRUE(g);
    g->SetCols(2);
    // One fixed row and one fixed column leave three data rows, 行1 to 行3, in the single column
    // keyed Name.
    g->SetFixedRows(1);
    g->SetFixedCols(1);
    g->SetRows(4);
    g->SetColKey(1, QStringLiteral("Name"));
    for (int r = 1; r < 4; ++r)
        g->SetTextMatrix(r, 1, QStringLiteral("行%1").arg(r));
    // Adds the link columns that the clicks below find by the keys moveup, movedown and delete.
    mdlGridEx::GridAddOperMoveCols(g);
    g->SetEditable(2);     // an entry grid
    g->setParent(nullptr); // shown on its own, as large as it needs
    g->resize(600, 300);
    g->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(g));
    auto names = [&] {
        QStringList out;
        // The column is looked up by its key on every call, so the reading does not depend on
        // where the link columns were put.
        const int c = g->ColIndex(QStringLiteral("Name"));
        for (int r = g->FixedRows(); r < g->Rows(); ++r)
            out << g->TextMatrix(r, c);
        return out;
    };
    auto click = [&](int row, const char* key) {
        const int col = g->ColIndex(QString::fromLatin1(key));
        ASSERT_GE(col, 0) << key;
        const QRect rect = g->CellRect(row, col);
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->viewport()->mapFrom(g, rect.center()));
        QApplication::processEvents();
    };
    // Row 3 holds 行3; moving it up swaps it with 行2. Moving row 1 down afterwards swaps 行1 with
    // 行3.
    ASSERT_NO_FATAL_FAILURE(click(3, "moveup"));
    EXPECT_EQ(names(), (QStringList{"行1", "行3", "行2"}));
    ASSERT_NO_FATAL_FAILURE(click(1, "movedown"));
    EXPECT_EQ(names(), (QStringList{"行3", "行1", "行2"}));
    // Deleting asks for confirmation, so the answer is queued before the click. Row 2 holds 行1 at
    // this point, and that is the row that goes.
    boxes().Queue({vbYes});
    ASSERT_NO_FATAL_FAILURE(click(2, "delete"));
    EXPECT_EQ(names(), (QStringList{"行3", "行2"}));
    // A click on a plain cell is the grid's own: nothing moves.
    ASSERT_NO_FATAL_FAILURE(click(1, "Name"));
    EXPECT_EQ(names(), (QStringList{"行3", "行2"}));
    // Without a parent the grid is no longer deleted along with its window, so the test deletes
    // it.
    delete g;
}

TEST_P(InputCellBtnTest, RelatedBillRowsBecomeNewLinesSavedWithTheRecord) {
    dlgInputEx& d = shown(0);
    vgrid::FlexGrid* page = d.grdPage;
    vgrid::FlexGrid* src =
        listGrid({"ID", "Memo", "BillCode"},
                 {{"21", "甲", "B1"}, {"22", "乙", "B2"}, {"23", "丙", "B3"}, {"24", "丁", "B4"}});
    // This mode lets separate rows be selected, which the choice of rows 1, 3 and 4 needs.
    src->SetSelectionMode(vgrid::SelMode::ListBox);
    // Nothing selected: nothing taken, nothing said.
    for (int r = 0; r < src->Rows(); ++r)
        src->SetIsSelected(r, false);
    boxes().Clear();
    EXPECT_FALSE(d.InsertRelOrderInfo(src));
    EXPECT_EQ(boxes().Count(), 0);
    for (int r : {1, 3, 4})
        src->SetIsSelected(r, true);
    ASSERT_TRUE(d.InsertRelOrderInfo(src));
    EXPECT_EQ(boxes().LastPrompt(), QStringLiteral("成功导入3条记录!"));
    QStringList got;
    for (int r = page->FixedRows(); r < page->Rows(); ++r)
        got << cell(page, r, "ID") + u'/' + cell(page, r, "RelID") + u'/' + cell(page, r, "Memo");
    // The selected rows arrive last first. Each has ID 0 as a line not yet stored, the source
    // row's ID in RelID, and the Memo copied; BillCode has no column in the page and is left
    // behind.
    EXPECT_EQ(got, (QStringList{"0/24/丁", "0/23/丙", "0/21/甲"}));

    // A source without IDs links nothing.
    vgrid::FlexGrid* noID = listGrid({"Memo"}, {{"戊"}, {"己"}});
    noID->SetSelectionMode(vgrid::SelMode::ListBox);
    noID->SetIsSelected(1, true);
    noID->SetIsSelected(2, true);
    ASSERT_TRUE(d.InsertRelOrderInfo(noID));
    // Three lines from the first source and two from this one. The new ones stand below the old,
    // in rows 4 and 5.
    ASSERT_EQ(page->Rows() - page->FixedRows(), 5);
    EXPECT_EQ(cell(page, 4, "RelID"), QString());
    EXPECT_EQ(cell(page, 5, "RelID"), QString());

    ASSERT_TRUE(d.ProcSave(false)) << boxes().LastPrompt().toStdString();
    // The Is Not Null condition leaves out the two lines taken without an ID, and ordering by
    // RelID makes the result independent of the page order.
    auto rs = conn().OpenRecordset(QStringLiteral(
        "Select ID, RelID, Memo From CellLine Where PID=5 And RelID Is Not Null Order By RelID"));
    QStringList stored;
    // A stored line's own ID is assigned on saving, so it is reduced to 1 for "greater than zero"
    // and the expected text needs no actual key.
    for (; rs && !rs->EOF_(); rs->MoveNext())
        stored << QString::number(rs->Value(0).toInt() > 0) + u'/' + mdlControl::ValueText(rs->Value(1)) +
                      u'/' + rs->Value(2).toString();
    EXPECT_EQ(stored, (QStringList{"1/21/甲", "1/23/丙", "1/24/丁"}));
    // All five lines are stored, the two without a RelID included.
    EXPECT_EQ(scalar(QStringLiteral("Select Count(*) From CellLine Where PID=5")).toInt(), 5);
}

TEST_P(InputCellBtnTest, AGroupPickGoesIntoTheFieldWaitingForIt) {
    // The stored name differs from the 树上的名字 passed in the first case, which shows that
    // UseDepartment takes its text from the group's row and not from the tree.
    exec(QStringLiteral("Insert Into Equip_Group (ID, Code, Name) Values (801, 'G801', '机修车间')"));
    struct Case {
        const char* field;
        long target;
        const char* before;
        const char* name;
        const char* after;     // the field's text
        const char* approvers; // the next-approvers box
    };
    // A list field such as userlistperm gets the name appended after a comma unless its text
    // already contains it, while Remark is overwritten. Target 2 writes the name to the
    // next-approvers box as well as to the field.
    const Case cases[] = {
        {"UseDepartment", 0, "", "树上的名字", "机修车间", ""},
        {"userlistperm", 0, "李四", "维修组", "李四,维修组", ""},
        {"userlistperm", 0, "李四,维修组", "维修组", "李四,维修组", ""},
        {"userlistperm", 0, "维修组长", "维修组", "维修组长", ""}, // held inside a longer name
        {"Remark", 0, "旧", "维修组", "维修组", ""},
        {"NoSuchField", 0, "", "维修组", "", ""},
        {"Remark", 2, "", "维修组", "维修组", "维修组"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        dlgInputEx& d = open(kCellKind, "CellHead", 3, 5);
        // Null for NoSuchField, hence the checks before each use; that case shows that a pick for
        // an unknown field changes nothing.
        ControlItem* field = d.mCtrlItems->GetItem(QString::fromLatin1(c.field));
        if (field) field->SetText(QString::fromUtf8(c.before));
        d.txtNextAuthManList->clear();
        // The field name is handed over in lower case, so the pick has to find UseDepartment from
        // usedepartment.
        d.mstrCurField = QString::fromLatin1(c.field).toLower();
        {
            // The target holds for this inner block only; it is gone before the results are
            // compared.
            dlgInputEx::PickTargetScope target(d, c.target);
            d.SetSelGroup(801, QString::fromUtf8(c.name), QStringLiteral("Equip_Group"));
        }
        EXPECT_EQ(field ? field->Text() : QString(), QString::fromUtf8(c.after));
        EXPECT_EQ(d.txtNextAuthManList->text(), QString::fromUtf8(c.approvers));
    }
}

} // namespace

// TEST_P only defines the tests; they run for the parameters the suite is instantiated with.
VR_INSTANTIATE_DB_TEST(InputCellBtnTest);
