// The list grid of the record list window as the user meets it: a double-click opens the row's
// record, browse lists stay closed, the approval worklist opens the record behind its row under that
// kind's right, pickers hand their rows back, only the approval marks are edited and the totals grid
// follows the column widths.
#include "input_fixture.h"

#include "data/dlg_input.h"
#include "records/input/list_grid_events.h"
#include "records/list/frm_document.h"
#include "records/list/list_fixture.h"
#include "records/list/list_forms.h"
#include "security/password_hash.h"
#include "support/list_ready.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <QTest>

using namespace inputtest;

namespace {

// One hand-back as the list made it. A test compares these entries by position, so the order of
// the calls is checked as well as their values.
struct Picked {
    QString code, name;
    qint64 id;
};

// A window that asks the list for records.
class PickWindow : public QWidget, public mdlDoc::PickTarget {
public:
    std::vector<Picked> picks;
    void SetControlText(const QString& code, const QString& name, qint64 id) override {
        picks.push_back({code, name, id});
    }
};

// Fixture for the grid handlers, run through two routes: some tests click a loaded list with the
// mouse, others fill a grid by hand and call the mdlDoc functions directly. Both find the same
// nine equipment records in the database.
class ListGridEventsTest : public InputTest {
protected:
    void SetUp() override {
        InputTest::SetUp();
        // A skip or fatal failure in the base SetUp only returns from that function, so without
        // this check the inserts below would run on a fixture that was not set up.
        if (IsSkipped() || HasFatalFailure()) return;
        mdlDoc::InstallListGridEvents();
        const auto [groupID, groupName] = firstGroup();
        group = groupName;
        // ID and code run in step, which the tests rely on: i = 7 gives ID 7, code SB-007 (padded
        // to three digits) and name 设备7.
        for (int i = 1; i <= 9; ++i)
            addEquipment(i, QStringLiteral("SB-%1").arg(i, 3, 10, QLatin1Char('0')),
                         QStringLiteral("设备%1").arg(i), groupID);
    }

    // The equipment list, shown and loaded.
    std::unique_ptr<frmDocument> openList() {
        auto w = std::make_unique<frmDocument>(listtest::FormName());
        w->InitEx(6020, QStringLiteral("DBTblList"), nullptr);
        // The condition binds 0, and the IDs start at 1, so all nine records match.
        w->SetSqlCont(QStringLiteral("ID>?"), {0});
        w->resize(1000, 700);
        w->show();
        // EXPECT rather than ASSERT, because an ASSERT can't be used in a function that returns a
        // value.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(w.get()));
        listtest::SettleList(*w);
        return w;
    }
    // The search starts below the fixed rows, so a header cell can't match. A code that isn't
    // found gives -1, which the caller has to check where it matters.
    static int rowOf(frmDocument& w, const QString& code) {
        const int c = w.grdPage->ColIndex(QStringLiteral("Code"));
        for (int r = w.grdPage->FixedRows(); r < w.grdPage->Rows(); ++r)
            if (w.grdPage->TextMatrix(r, c) == code) return r;
        return -1;
    }
    static void doubleClick(frmDocument& w, int row) {
        vgrid::FlexGrid* g = w.grdPage;
        // The double-click handler takes no row argument and works from the grid's current row, so
        // the row is set before the click as well as being clicked.
        g->SetRow(row);
        const int col = g->ColIndex(QStringLiteral("Name"));
        // visualRect answers in viewport coordinates, so the click is sent to the viewport and not
        // to the grid widget itself. The cell has to lie in the visible part of the grid to be
        // hit.
        const QRect rect = g->visualRect(g->model()->index(row, col));
        QTest::mouseDClick(g->viewport(), Qt::LeftButton, {}, rect.center());
    }
    // A grid filled by hand as the list shows it.
    static void fill(vgrid::FlexGrid* g, const QStringList& keys, const std::vector<QStringList>& rows) {
        // Column 0 stays without a key and row 0 is the header, so data is shifted by one both
        // ways: keys[0] belongs to column 1 and rows[0] to row 1. Three keys make four columns.
        g->SetCols(keys.size() + 1);
        g->SetFixedRows(1);
        g->SetRows(int(rows.size()) + 1);
        // The handlers and the tests look columns up by key through ColIndex, so the keys matter
        // here and the header texts are left unset.
        for (int c = 0; c < keys.size(); ++c)
            g->SetColKey(c + 1, keys[c]);
        for (int r = 0; r < int(rows.size()); ++r)
            for (int c = 0; c < rows[r].size(); ++c)
                g->SetTextMatrix(r + 1, c + 1, rows[r][c]);
    }
    // Name of the group that all nine records belong to, kept to compare with what the group field
    // displays.
    QString group;
};

TEST_P(ListGridEventsTest, DoubleClickingARowOpensItsRecordInItsFields) {
    auto w = openList();
    const int row = rowOf(*w, QStringLiteral("SB-007"));
    ASSERT_GT(row, 0);
    QString title, code, groupText;
    // The step is queued before the click because the record window is modal: it runs while the
    // window is open, and doubleClick returns only after it has closed. The texts are therefore
    // copied out to locals for the checks that follow.
    script().steps.push_back([&](QDialog& d) {
        // The cast is to a reference, so any other kind of dialog throws std::bad_cast instead of
        // being read as a record window.
        auto& in = dynamic_cast<dlgInputEx&>(d);
        title = in.windowTitle();
        code = Field(in, "Code")->Text();
        groupText = Field(in, "GroupID")->Text();
        ClickTop(in, "Cancel");
    });
    doubleClick(*w, row);
    EXPECT_EQ(script().shown, 1);
    EXPECT_EQ(title, QStringLiteral("设备台账_修改"));
    EXPECT_EQ(code, QStringLiteral("SB-007"));
    // The record was stored with the group's ID, yet the field has to show the group's name.
    EXPECT_EQ(groupText, group);
}

TEST_P(ListGridEventsTest, ABrowseListOpensNothingEvenForTheAdministrator) {
    for (bool admin : {false, true}) {
        // Both rounds get the same rights entry, so they differ only in the administrator flag.
        SetRights(admin, {{1133, QStringLiteral("AAAAA")}});
        auto w = openList();
        w->SetBrowState(1);
        script().shown = 0;
        // No window is expected, but a step is queued all the same: should one open, it is
        // cancelled and counted in shown instead of leaving the test waiting on a modal window.
        script().steps.push_back([](QDialog& d) { ClickTop(dynamic_cast<dlgInputEx&>(d), "Cancel"); });
        doubleClick(*w, rowOf(*w, QStringLiteral("SB-003")));
        EXPECT_EQ(script().shown, 0) << admin;
        // The step is left over when nothing opened, and would otherwise be taken by the first
        // window of the next round.
        script().steps.clear();
    }
}

TEST_P(ListGridEventsTest, TheWorklistOpensTheRecordBehindTheRowUnderItsKindsRight) {
    frmDocument w(listtest::FormName());
    w.SetAuthState(1); // the approval worklist: its rows name the record kind and the record
    fill(w.grdPage,
         {QStringLiteral("ID"), QStringLiteral("ObjID"), QStringLiteral("DBID"), QStringLiteral("Code")},
         {{QStringLiteral("501"), QStringLiteral("4"), QStringLiteral("6020"), QStringLiteral("W-1")}});
    w.grdPage->SetRow(1);
    // The two right strings differ in their last letter alone, so that letter decides whether the
    // row opens for approval.
    struct Case {
        const char* perm; // the equipment kind's right 16020
        bool opens;
    };
    for (const Case& c : {Case{"AAAAA", true}, Case{"AAAAN", false}}) {
        SetRights(false, {{16020, QString::fromLatin1(c.perm)}});
        script().shown = 0;
        QString code, title;
        script().steps.push_back([&](QDialog& d) {
            auto& in = dynamic_cast<dlgInputEx&>(d);
            code = Field(in, "Code")->Text();
            title = in.windowTitle();
            ClickTop(in, "Cancel");
        });
        mdlDoc::grdPage_DblClick(w);
        EXPECT_EQ(script().shown, c.opens ? 1 : 0) << c.perm;
        // The grid is filled again so that the second round starts from the same row, whatever the
        // handler did to the list. In the refused round code and title stay empty, which is why
        // they are checked only when the window opens.
        fill(w.grdPage,
             {QStringLiteral("ID"), QStringLiteral("ObjID"), QStringLiteral("DBID"), QStringLiteral("Code")},
             {{QStringLiteral("501"), QStringLiteral("4"), QStringLiteral("6020"), QStringLiteral("W-1")}});
        w.grdPage->SetRow(1);
        if (c.opens) {
            // The record (equipment 4), not the worklist row 501.
            EXPECT_EQ(code, QStringLiteral("SB-004"));
            // The same kind of record opened from the equipment list has a title ending in 修改;
            // from the worklist it is opened for approval, and the title tells the two operations
            // apart.
            EXPECT_EQ(title, QStringLiteral("设备台账_审批"));
        }
        script().steps.clear();
    }
}

// A browse list opens nothing on a double-click, except the asset choice (5114) for the user whose
// name is admin in any letter case.
TEST_P(ListGridEventsTest, ABrowseListOpensOnlyForTheUserNamedAdmin) {
    frmDocument w(listtest::FormName());
    w.InitEx(5114, QStringLiteral("DBTblList"), nullptr);
    w.SetBrowState(1);
    SetRights(false, {{16020, QStringLiteral("AAAAA")}}); // the record's kind may be opened
    // Copies, not references: gSession is global and outlives this test, so the values must
    // survive the changes made in the loop.
    const auto saved = std::make_pair(gSession.UserName, gSession.IsAdmin);
    for (const auto& [name, opens] : {std::pair{"ADMIN", true}, std::pair{"张三", false}}) {
        SCOPED_TRACE(name);
        gSession.UserName = QString::fromUtf8(name);
        // With the flag off in both rounds, only the name can make the difference: ADMIN opens the
        // row and 张三 does not.
        gSession.IsAdmin = false; // the stored name need not be written "Admin"
        fill(w.grdPage,
             {QStringLiteral("ID"), QStringLiteral("ObjID"), QStringLiteral("DBID"), QStringLiteral("Code")},
             {{QStringLiteral("501"), QStringLiteral("4"), QStringLiteral("6020"), QStringLiteral("W-1")}});
        w.grdPage->SetRow(1);
        script().shown = 0;
        script().steps.push_back([](QDialog& d) { ClickTop(dynamic_cast<dlgInputEx&>(d), "Cancel"); });
        mdlDoc::grdPage_DblClick(w);
        EXPECT_EQ(script().shown, opens ? 1 : 0);
        script().steps.clear();
    }
    // The checks in the loop are EXPECTs, so a failed one still reaches this restore.
    gSession.UserName = saved.first;
    gSession.IsAdmin = saved.second;
}

TEST_P(ListGridEventsTest, APickerHandsItsSelectedRowsBackInOrder) {
    for (long mulInsert : {0L, 1L}) {
        // Declared before the list window that receives its address, so it is destroyed after that
        // window.
        PickWindow target;
        frmDocument w(listtest::FormName());
        w.InitEx(6020, QStringLiteral("DBTblList"), &target);
        w.SetMulInsert(mulInsert);
        // The window must really be visible first, or the isVisible check at the end would prove
        // nothing about closing.
        ASSERT_TRUE(vrtest::ShowSetUp(w));
        fill(w.grdPage, {QStringLiteral("ID"), QStringLiteral("Code"), QStringLiteral("Name")},
             {{QStringLiteral("1"), QStringLiteral("A1"), QStringLiteral("甲")},
              {QStringLiteral("2"), QStringLiteral("A2"), QStringLiteral("乙")},
              {QStringLiteral("3"), QStringLiteral("A3"), QStringLiteral("丙")}});
        w.grdPage->SetRow(1);
        w.grdPage->SetIsSelected(1, true);
        // Row 2 is left out on purpose: the hand-back must follow the selection, not the range
        // between the first and last selected row.
        w.grdPage->SetIsSelected(3, true);
        mdlDoc::grdPage_DblClick(w);
        // Fatal, because the next lines index into the first two entries.
        ASSERT_EQ(target.picks.size(), 2u) << mulInsert;
        EXPECT_EQ(target.picks[0].code, QStringLiteral("A1"));
        EXPECT_EQ(target.picks[0].id, 1);
        EXPECT_EQ(target.picks[1].name, QStringLiteral("丙"));
        EXPECT_EQ(target.picks[1].id, 3);
        // The picked rows leave the list; the picker closes unless it takes several picks.
        ASSERT_EQ(w.grdPage->Rows(), 2);
        // Four rows less the two picked leave the header and A2, which moves up from row 2 to row
        // 1.
        EXPECT_EQ(w.grdPage->TextMatrix(1, w.grdPage->ColIndex(QStringLiteral("Code"))),
                  QStringLiteral("A2"));
        EXPECT_EQ(w.isVisible(), mulInsert == 1);
    }
}

TEST_P(ListGridEventsTest, ASingleChoicePickerOnTheHeaderRowAsksForARow) {
    frmDocument w(listtest::FormName());
    w.InitEx(6020, QStringLiteral("DBTblList"), nullptr);
    w.SetSelState(1);
    fill(w.grdPage, {QStringLiteral("ID"), QStringLiteral("Code")},
         {{QStringLiteral("2"), QStringLiteral("SB-002")}});
    // Row 0 is the header, so there is no record to choose: the user gets the prompt and mAdoRs
    // stays empty.
    w.grdPage->SetRow(0);
    mdlDoc::ProcSelObj(w, 0);
    EXPECT_EQ(boxes().LastPrompt(), QStringLiteral("还未选择项目，请先选中然后双击确认！"));
    EXPECT_FALSE(w.mAdoRs);
    w.grdPage->SetRow(1);
    // The hand-filled row carries ID 2, which SetUp stored as SB-002, so the choice now points at
    // an existing record and mAdoRs must stand on it.
    mdlDoc::ProcSelObj(w, 0);
    ASSERT_TRUE(w.mAdoRs && !w.mAdoRs->EOF_());
    EXPECT_EQ(w.mAdoRs->Value(QStringLiteral("Code")).toString(), QStringLiteral("SB-002"));
}

TEST_P(ListGridEventsTest, OnlyTheApprovalMarksAreEditedAndTheMarksRowSetsEveryRow) {
    frmDocument w(listtest::FormName());
    const QStringList keys = {QStringLiteral("@IsLock"), QStringLiteral("@AuthPass"),
                              QStringLiteral("@AuthNoPass"), QStringLiteral("@AuthNote"),
                              QStringLiteral("Code")};
    // Row 1 is the marks row, row 2 is record A with a rejection already set, and row 3 is record
    // B, which is locked.
    fill(w.grdPage, keys,
         {{QString(), QString(), QString(), QString(), QString()},
          {QString(), QStringLiteral("False"), QStringLiteral("True"), QString(), QStringLiteral("A")},
          {QStringLiteral("True"), QString(), QString(), QString(), QStringLiteral("B")}});
    auto col = [&](const char* key) { return w.grdPage->ColIndex(QString::fromLatin1(key)); };
    struct Case {
        int row;
        const char* key;
        bool refused;
    };
    const Case cases[] = {{2, "@AuthPass", false},
                          {2, "@AuthNote", false},
                          {2, "Code", true},
                          {3, "@AuthPass", true},
                          {3, "@AuthNote", true}};
    // BeforeEdit returns true to refuse the edit. Row 2 accepts its marks and note but not its
    // code; row 3 refuses even the marks, because @IsLock is True there.
    for (const Case& c : cases)
        EXPECT_EQ(mdlDoc::grdPage_BeforeEdit(w, c.row, col(c.key)), c.refused) << c.row << c.key;
    // Pass ticked on the marks row: every row passes, none is rejected.
    w.grdPage->SetTextMatrix(1, col("@AuthPass"), QStringLiteral("True"));
    // The handler is called directly, so the cell was first given the value an edit would have
    // left. Row 3 is expected to change too: the lock refuses edits in the row itself, but the
    // marks row still reaches it.
    mdlDoc::grdPage_AfterEdit(w, 1, col("@AuthPass"));
    for (int r = 1; r <= 3; ++r) {
        EXPECT_EQ(w.grdPage->TextMatrix(r, col("@AuthPass")), QStringLiteral("True")) << r;
        EXPECT_EQ(w.grdPage->TextMatrix(r, col("@AuthNoPass")), QStringLiteral("False")) << r;
    }
    // Reject on one row clears that row's pass only.
    w.grdPage->SetTextMatrix(2, col("@AuthNoPass"), QStringLiteral("True"));
    mdlDoc::grdPage_AfterEdit(w, 2, col("@AuthNoPass"));
    EXPECT_EQ(w.grdPage->TextMatrix(2, col("@AuthPass")), QStringLiteral("False"));
    // Row 3 still has the pass it received from the marks row, so an edit on a record row stays
    // within that row.
    EXPECT_EQ(w.grdPage->TextMatrix(3, col("@AuthPass")), QStringLiteral("True"));
}

TEST_P(ListGridEventsTest, TheTotalsGridFollowsTheColumnWidths) {
    frmDocument w(listtest::FormName());
    fill(w.grdPage,
         {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D"),
          QStringLiteral("E")},
         {});
    w.grdSum->SetCols(w.grdPage->Cols());
    // The two grids start with different widths in both columns (400 against 900, 1000 against
    // 2400), so an equal width afterwards can only come from the handler.
    w.grdSum->SetColWidth(0, 400);
    w.grdSum->SetColWidth(5, 1000);
    w.grdPage->SetColWidth(5, 2400);
    w.grdPage->SetColWidth(0, 900);
    mdlDoc::grdPage_AfterUserResize(w, -1, 5);
    mdlDoc::grdPage_AfterUserResize(w, -1, 0);
    EXPECT_EQ(w.grdSum->ColWidth(5), w.grdPage->ColWidth(5));
    // Column 0 is the exception: the totals grid keeps its own width there even when the list's
    // column 0 is resized.
    EXPECT_NE(w.grdSum->ColWidth(0), w.grdPage->ColWidth(0));
}

TEST_P(ListGridEventsTest, AMemberCardPasswordIsTheCardsOwnOrLeftEmpty) {
    // A fatal failure inside MakeSchema would only leave that function; the wrapper ends this test
    // too, before the inserts run.
    ASSERT_NO_FATAL_FAILURE(
        MakeSchema("table MemCard\n    ID long key\n    Code text\n    Name text\n    pwd text\n"));
    exec(QStringLiteral("Insert Into MemCard (ID, Code, Name, pwd) Values (1, 'M1', '会员甲', ?)"),
         {mdlPassword::HashPassword(QStringLiteral("1234"))});
    exec(QStringLiteral("Insert Into MemCard (ID, Code, Name, pwd) Values (2, 'M2', '会员乙', Null)"));
    exec(QStringLiteral("Insert Into MemCard (ID, Code, Name, pwd) Values (3, 'M3', '会员丙', 'Ab12')"));
    exec(QStringLiteral("Update Sys_Users Set Pwd=? Where ID=2"),
         {mdlPassword::HashPassword(QStringLiteral("op-pw"))});
    frmDocument w(listtest::FormName());
    w.SetSoftID(3);
    struct Case {
        int card;
        const char* typed;
        bool passes;
    };
    // An empty entry passes on every card; the operator's own password is no card password.
    const Case cases[] = {{1, "1234", true}, {1, "", true},      {1, "12345", false}, {2, "", true},
                          {2, "op-pw", false}, {3, "Ab12", true}, {3, "ab12", false}};
    for (const Case& c : cases) {
        // CheckMemberPwd takes the card from the window's current record, so each case opens a
        // recordset holding just that card.
        w.mAdoRs = conn().OpenRecordset(QStringLiteral("Select * From MemCard Where ID=%1").arg(c.card));
        QString prompt;
        bool masked = false;
        // Prompt and echo mode are read before OK is clicked, since the box is gone once
        // CheckMemberPwd returns. An empty typed text sends no keys and confirms the entry as it
        // opened.
        script().steps.push_back([&](QDialog& d) {
            auto& box = dynamic_cast<dlgInput&>(d);
            prompt = box.lblInput->text();
            masked = box.txtEdit->echoMode() == QLineEdit::Password;
            QTest::keyClicks(box.txtEdit, QString::fromUtf8(c.typed));
            QTest::mouseClick(box.cmdOK, Qt::LeftButton);
        });
        // Cleared for each case, so the count below covers this call alone: no message for a pass,
        // exactly one for a refusal.
        boxes().Clear();
        EXPECT_EQ(mdlDoc::CheckMemberPwd(w), c.passes) << c.card << c.typed;
        EXPECT_TRUE(masked);
        EXPECT_TRUE(prompt.startsWith(QStringLiteral("会员卡号:M%1").arg(c.card))) << prompt.toStdString();
        EXPECT_EQ(boxes().Count(), c.passes ? 0 : 1) << c.card << c.typed;
        if (!c.passes) {
            EXPECT_EQ(boxes().LastPrompt(), QStringLiteral("密码错误，请重新输入！"));
        }
    }
    // Other variants never ask.
    w.SetSoftID(106);
    script().shown = 0;
    // The result is false although no password was asked for, so a caller can't read false as a
    // wrong entry alone.
    EXPECT_FALSE(mdlDoc::CheckMemberPwd(w));
    EXPECT_EQ(script().shown, 0);
}

VR_INSTANTIATE_LIST_FORMS_TEST(ListGridEventsTest);

} // namespace
