// The context menus of the input window's grids: what each offers, the right button that opens
// them, and what their commands do.
#include "save_fixture.h"

#include "data/dlg_grid_set.h"
#include "support/wait.h"

#include <QMenu>

using namespace inputtest;

namespace {

// The number is repeated as a literal in the SQL of the column settings test below (Where
// ID=9931), so the two have to change together.
constexpr int kKind = 9931;

// Works on a small table of its own, MenuRec, holding the single row 5. That row has to exist
// before open() is called, because open() asks the base fixture for exactly that record. Dialogs
// and message boxes are answered from queues filled in advance.
class InputMenuTest : public SaveTestBase {
protected:
    void SetUp() override {
        SaveTestBase::SetUp();
        // A skip or a fatal failure inside the base's SetUp returns from that call alone, so it
        // has to be tested for here before the database is used.
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_NO_FATAL_FAILURE(MakeSchema("table MenuRec\n    ID long key\n    Code text\n    Name text\n"));
        ASSERT_NO_FATAL_FAILURE(addKind(kKind, "MenuRec", {{"Code"}, {"Name"}}));
        exec(QStringLiteral("Insert Into MenuRec (ID, Code, Name) Values (5, 'M5', '甲')"));
    }
    dlgInputEx& open(int kind = kKind) { return SaveTestBase::open(kind, "MenuRec", 3, 5); }

    // The captions and command ids of a grid's menu.
    static QStringList items(QMenu& menu) {
        QStringList out;
        for (QAction* a : menu.actions())
            out << a->text() + u' ' + a->data().toString();
        return out;
    }
    // The next dialog must be the column settings: its grid type is kept, and it is cancelled.
    void expectGridSet(int* gridType) {
        // The step runs later, when the dialog appears, and writes through the plain pointer: the
        // caller's int must outlive the dialog. Queue it before the command that opens the dialog.
        script().steps.push_back([gridType](QDialog& dlg) {
            auto* set = qobject_cast<dlgGridSet*>(&dlg);
            ASSERT_TRUE(set);
            *gridType = set->GridType();
            dlg.reject();
        });
    }
    // A missing caption records a failure but does not end the test, so callers assert the pointer
    // before using it.
    static QAction* action(QMenu& menu, const QString& caption) {
        for (QAction* a : menu.actions())
            if (a->text() == caption) return a;
        ADD_FAILURE() << "no item " << caption.toStdString();
        return nullptr;
    }
};

TEST_P(InputMenuTest, EachGridOffersItsOwnItems) {
    // Kind 5036 gets the same table and fields as kKind, so a difference between their menus can
    // come from the kind number alone.
    ASSERT_NO_FATAL_FAILURE(addKind(5036, "MenuRec", {{"Code"}, {"Name"}}));
    struct Case {
        int kind, mode;
        QStringList expected;
    };
    const Case cases[] = {
        {kKind, 0, {"插入 1124", "删除 1126", "显示隐藏列 3"}},
        {5036, 0, {"插入 1124", "删除 1126", "显示隐藏列 3", "自动盘点资产 -4"}},
        {kKind, 1, {"显示隐藏列 4"}},
        {kKind, 3, {"删除 5"}},
        {kKind, 7, {}},
    };
    // The menu is new in each round: BuildPopupMenu adds to the menu it is given, and the list
    // compared must hold the items of one call.
    for (const Case& c : cases) {
        dlgInputEx& d = open(c.kind);
        QMenu menu;
        d.BuildPopupMenu(menu, c.mode, 2);
        EXPECT_EQ(items(menu), c.expected) << c.kind << " mode " << c.mode;
    }
}

TEST_P(InputMenuTest, TheApprovalGridsRightButtonOpensItsColumnSettings) {
    dlgInputEx& d = open();
    // The record was not given an approval flow, so the test shows this panel itself, before the
    // window is laid out.
    d.elcRight->show();
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    int gridType = 0;
    expectGridSet(&gridType);
    QWidget* cells = d.grdAuth->viewport();
    QTest::mouseClick(cells, Qt::RightButton, {}, QPoint(10, 10));
    QMenu* menu = d.findChild<QMenu*>(QStringLiteral("Popup"));
    ASSERT_TRUE(menu);
    ASSERT_TRUE(QTest::qWaitFor([&] { return menu->isVisible(); }, vrtest::kWaitMs));
    EXPECT_EQ(items(*menu), QStringList{QStringLiteral("显示隐藏列 4")});
    QAction* columns = action(*menu, QStringLiteral("显示隐藏列"));
    ASSERT_TRUE(columns);
    // A QPointer turns null when its object is deleted, which is how the test can tell that the
    // menu went without touching freed memory.
    QPointer<QMenu> gone(menu);
    // A real click on the item, not trigger(), so that the menu also closes the way it does for a
    // user.
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(columns).center());
    EXPECT_TRUE(QTest::qWaitFor([&] { return script().shown == 1; }, vrtest::kWaitMs));
    EXPECT_EQ(gridType, 95);
    // The menu closed with the choice and went.
    EXPECT_TRUE(QTest::qWaitFor([&] { return gone.isNull(); }, vrtest::kWaitMs));

    // Dismissed without a choice: nothing opens.
    QTest::mouseClick(cells, Qt::RightButton, {}, QPoint(10, 10));
    // Looked up again, since the pointer from the first opening no longer refers to a living menu.
    menu = d.findChild<QMenu*>(QStringLiteral("Popup"));
    ASSERT_TRUE(menu);
    gone = menu;
    QTest::keyClick(menu, Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return gone.isNull(); }, vrtest::kWaitMs));
    EXPECT_EQ(script().shown, 1);
}

TEST_P(InputMenuTest, ThePageGridsColumnSettingsAreThoseOfItsGridType) {
    // Changed before the window is opened. The value 8165 differs from the kind number 9931 and
    // from the approval grid's 95, so neither of them can pass for it.
    ASSERT_TRUE(cfg->conn->Execute(QStringLiteral("Update DBTblList Set GridTypeC=8165 Where ID=9931")));
    dlgInputEx& d = open();
    int gridType = 0;
    expectGridSet(&gridType);
    QMenu menu;
    d.BuildPopupMenu(menu, 0);
    QAction* columns = action(menu, QStringLiteral("显示隐藏列"));
    ASSERT_TRUE(columns);
    columns->trigger();
    EXPECT_TRUE(QTest::qWaitFor([&] { return script().shown == 1; }, vrtest::kWaitMs));
    EXPECT_EQ(gridType, 8165);
}

TEST_P(InputMenuTest, AutomaticStockTakingFillsThePageAndAFieldGridDeletesItsSelectedRows) {
    // The asset's department matches the one set in the form's DepartMent field below, and its
    // Amount of 2 is what arrives as PDAmount.
    exec(QStringLiteral("Insert Into EquipMent (ID, Code, Name, UseDepartment, Amount) "
                        "Values (31, 'SB-31', '车床', '设备部', 2)"));
    dlgInputEx& d = open(5036);
    Field(d, "DepartMent")->SetText(QStringLiteral("设备部"));
    {
        QMenu menu;
        d.BuildPopupMenu(menu, 0);
        QAction* a = action(menu, QStringLiteral("自动盘点资产"));
        ASSERT_TRUE(a);
        a->trigger();
        QCoreApplication::processEvents();
        vgrid::FlexGrid* page = d.grdPage;
        ASSERT_EQ(page->Rows() - page->FixedRows(), 1);
        EXPECT_EQ(page->TextMatrix(1, page->ColIndex(QStringLiteral("Code"))), QStringLiteral("SB-31"));
        EXPECT_EQ(page->TextMatrix(1, page->ColIndex(QStringLiteral("PDAmount"))), QStringLiteral("2"));
    }

    // The field grid the menu was opened on loses its selected rows, after the confirmation.
    vgrid::FlexGrid* second = d.mCtrlItems->Grid(1);
    vgrid::FlexGrid* first = d.mCtrlItems->Grid(0);
    ASSERT_TRUE(first && second);
    for (vgrid::FlexGrid* g : {first, second}) {
        g->SetCols(2);
        g->SetFixedRows(1);
        g->SetRows(4);
        for (int r = 1; r < 4; ++r)
            g->SetTextMatrix(r, 1, QStringLiteral("行%1").arg(r));
    }
    for (vgrid::FlexGrid* g : {first, second})
        g->SetEditable(2);
    // Row 0 is fixed and rows 1 to 3 are data. With row 2 deleted, 3 rows remain and the text of
    // old row 3 moves up to row 2.
    second->Select(2, 1);
    QMenu menu;
    d.BuildPopupMenu(menu, 3, 1);
    boxes().Clear();
    // The answer is queued before the command runs, because the deletion asks for confirmation
    // while it is executing.
    boxes().Queue({vbYes});
    QAction* del = action(menu, QStringLiteral("删除"));
    ASSERT_TRUE(del);
    del->trigger();
    QCoreApplication::processEvents();
    EXPECT_EQ(second->Rows(), 3) << boxes().LastPrompt().toStdString();
    EXPECT_EQ(second->TextMatrix(2, 1), QStringLiteral("行3"));
    EXPECT_EQ(first->Rows(), 4);
}

} // namespace

VR_INSTANTIATE_DB_TEST(InputMenuTest);
