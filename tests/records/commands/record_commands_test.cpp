// Adding, copying, editing and deleting equipment records from the ledger's toolbar and context
// menu as a user does, the rights of each at its own position, and the in-place add from the keys.
#include "commands_fixture.h"

#include "app/user_settings.h"
#include "data/tree_index.h"
#include "forms/control_item.h"
#include "forms/control_items.h"
#include "forms/field_widgets.h"
#include "records/commands/record_commands.h"
#include "records/input/dlg_input_ex.h"

#include <QMenu>
#include <QTreeWidget>
#include <map>

using namespace cmdtest;

namespace {

// The tests act as a user does, and the fixture's script and boxes answer for the windows that
// come up. Input windows open inside the call that triggers them, so a test queues its step first
// and reads the captured texts afterwards. Each test runs for both list forms; where they differ,
// the expected value is chosen by formCopies().
class RecordCommandsTest : public CommandsTest {
protected:
    // A field the window does not have gets no entry in the map. Reading it with operator[] then
    // gives an empty text, so an emptiness check cannot tell a blank field from an absent one.
    struct Shown {
        QString title;
        std::map<QString, QString> fields;
    };
    // The input window's next showing: its caption and the fields' texts, then Cancel.
    void readInputWindow(Shown& out, std::initializer_list<const char*> fields) {
        // The names are copied because the step runs later, when the caller's initializer list is
        // gone. The step holds out by reference, so the Shown passed in must live until the window
        // has been shown.
        std::vector<QString> names;
        for (const char* f : fields) names.push_back(QString::fromLatin1(f));
        script.steps.push_back([&out, names](QDialog& d) {
            auto* w = dynamic_cast<dlgInputEx*>(&d);
            // A failed assertion leaves only this lambda; the test that queued the step carries
            // on.
            ASSERT_TRUE(w);
            out.title = w->windowTitle();
            for (const QString& n : names)
                if (ControlItem* item = w->mCtrlItems ? w->mCtrlItems->GetItem(n) : nullptr)
                    out.fields[n] = item->Text();
            // Leaving through Cancel keeps the database as it was, which the record counts in the
            // tests rely on.
            if (QAction* cancel = w->TopButton(QStringLiteral("Cancel"))) cancel->trigger();
        });
    }
    // Searches the top level of the menu only and returns null when the id is not there.
    // Separators are passed over first, since one without data would read as id 0.
    static QAction* menuItem(QMenu& menu, long id) {
        for (QAction* a : menu.actions())
            if (!a->isSeparator() && a->data().toLongLong() == id) return a;
        return nullptr;
    }
};

// One letter for each position of a right. Positions count from 1, and a '0' refuses the operation
// there: position 2 refused is "A0AAAAA".
const QString kAll = QStringLiteral("AAAAAAA");

// The first form adds a copy of the current record; the second offers copy-add and does nothing.
bool formCopies() {
    return listtest::FormName() != QLatin1String("dlgCustomer");
}

} // namespace

TEST_P(RecordCommandsTest, TheUserAddsCopiesAndEditsFromTheToolbar) {
    ASSERT_NO_FATAL_FAILURE(equipment(3));
    // Record 2 alone gets a known bar code, so that the copy can be checked for having one of its
    // own: filled in, yet not 690001.
    ASSERT_TRUE(conn().ExecuteP(QStringLiteral("Update EquipMent Set BarCode=? Where ID=2"), {QStringLiteral("690001")}));
    auto w = openLedger();

    Shown added;
    readInputWindow(added, {"Code", "Name"});
    click(w->tbrTop[1], "Add");
    EXPECT_EQ(added.title, QStringLiteral("设备台账_增加"));
    EXPECT_TRUE(added.fields[QStringLiteral("Name")].isEmpty());

    ASSERT_NO_FATAL_FAILURE(selectRecords(*w, {2}));
    Shown copied;
    if (formCopies()) {
        // Queued only where a window will open. A step left over here would be taken by the edit
        // window further down.
        readInputWindow(copied, {"Name", "BarCode"});
        click(w->tbrTop[1], "AddLike");
        EXPECT_EQ(copied.title, QStringLiteral("设备台账_增加"));
        EXPECT_EQ(copied.fields[QStringLiteral("Name")], QStringLiteral("设备2"));
        EXPECT_FALSE(copied.fields[QStringLiteral("BarCode")].isEmpty());
        EXPECT_NE(copied.fields[QStringLiteral("BarCode")], QStringLiteral("690001"));
    } else {
        boxes.Clear();
        click(w->tbrTop[1], "AddLike");
        // Still 1 from the plain add above: no window came up for the copy, and no message either.
        EXPECT_EQ(script.shown, 1);
        EXPECT_EQ(boxes.Count(), 0) << allSaid().toStdString();
    }

    ASSERT_NO_FATAL_FAILURE(selectRecords(*w, {3}));
    Shown edited;
    readInputWindow(edited, {"Code", "Name"});
    click(w->tbrTop[1], "Edit");
    EXPECT_EQ(edited.title, QStringLiteral("设备台账_修改"));
    EXPECT_EQ(edited.fields[QStringLiteral("Code")], QStringLiteral("E3"));
    // Three windows are add, copy and edit; the second form skips the copy and shows two.
    EXPECT_EQ(script.shown, formCopies() ? 3 : 2);
    EXPECT_EQ(count(QStringLiteral("EquipMent")), 3); // every window cancelled
}

TEST_P(RecordCommandsTest, RightsFollowTheOperationNotItsCode) {
    ASSERT_NO_FATAL_FAILURE(equipment(1));
    auto w = openLedger();
    ASSERT_NO_FATAL_FAILURE(selectRecords(*w, {1}));
    struct Case {
        const char* what;
        long id;
        int refusedPosition; // of the window's id 16020
        bool opens;
    };
    // Each command is tried with the position it depends on refused and then with another one
    // refused. Copying depends on position 2, as adding does, and not on position 3; editing
    // depends on position 1.
    const Case cases[] = {
        {"add, add refused", 1134, 2, false},   {"add, edit refused", 1134, 1, true},
        {"copy, add refused", 1135, 2, false},  {"copy, edit refused", 1135, 3, true},
        {"edit, edit refused", 1136, 1, false}, {"edit, position 3 refused", 1136, 3, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QString rights = kAll;
        // Starts from the full rights in every round, so one case's refusal does not reach the
        // next. Position 2 changes index 1.
        rights[c.refusedPosition - 1] = u'0';
        listtest::SetRights(false, {{16020, rights}});
        script.shown = 0;
        boxes.Clear();
        w->WinCmdMsg(c.id);
        // The second form's copy-add neither opens nor asks for a right.
        const bool inert = c.id == 1135 && !formCopies();
        // A refused command shows no window and one message; an allowed one shows a window and no
        // message. The inert copy-add shows neither, even in the case where the add right is
        // refused.
        EXPECT_EQ(script.shown, c.opens && !inert ? 1 : 0);
        EXPECT_EQ(boxes.Count(), c.opens || inert ? 0 : 1) << allSaid().toStdString();
    }
}

TEST_P(RecordCommandsTest, TheContextMenuDeletesTheSelectedRowsAfterListingThem) {
    ASSERT_NO_FATAL_FAILURE(equipment(3));
    auto w = openLedger();
    ASSERT_NO_FATAL_FAILURE(selectRecords(*w, {1, 2}));
    auto menu = w->ShowPopupMenu(1, false);
    QAction* del = menuItem(*menu, 1137);
    ASSERT_TRUE(del);
    EXPECT_EQ(del->text(), QStringLiteral("删除"));
    // The answer must be waiting before the command runs, because the question is asked inside the
    // call.
    boxes.Queue({vbYes});
    w->CommandBars_Execute(del);
    ASSERT_GE(boxes.Count(), 1);
    EXPECT_TRUE(boxes.Messages().front().prompt.contains(QStringLiteral("E1"))) << allSaid().toStdString();
    EXPECT_EQ(count(QStringLiteral("EquipMent")), 1);
    EXPECT_EQ(scalar(QStringLiteral("Select Code From EquipMent")).toString(), QStringLiteral("E3"));
    // -1 means the record is no longer in the list; a row from FixedRows() on is a data row.
    EXPECT_EQ(w->FindRecordRow(1), -1);
    EXPECT_GE(w->FindRecordRow(3), w->grdPage->FixedRows());

    // And the edit item of the menu opens the remaining record.
    ASSERT_NO_FATAL_FAILURE(selectRecords(*w, {3}));
    menu = w->ShowPopupMenu(1, false);
    // 1135 is the copy-add entry. In the first form it opens a window filled from record 3; in the
    // second the count of windows and the captured texts stay as they were.
    QAction* copy = menuItem(*menu, 1135);
    ASSERT_TRUE(copy);
    Shown copied;
    if (formCopies()) readInputWindow(copied, {"Name"});
    const int shown = script.shown;
    w->CommandBars_Execute(copy);
    EXPECT_EQ(script.shown, shown + (formCopies() ? 1 : 0));
    EXPECT_EQ(copied.fields[QStringLiteral("Name")], formCopies() ? QStringLiteral("设备3") : QString());
}

TEST_P(RecordCommandsTest, InsertAndDownOnTheLastRowAddARowInPlace) {
    ASSERT_NO_FATAL_FAILURE(equipment(3));
    // Gives orders 10, 20 and 30, which differ from the row numbers, so the check at the end can
    // see that they were rewritten.
    ASSERT_TRUE(conn().ExecuteP(QStringLiteral("Update EquipMent Set OrderNo=ID*10"), {}));
    auto w = openLedger();
    // Set directly instead of through a click in the tree; the added records must carry it as
    // their GroupID.
    w->mCurGroupIndex = 6;
    struct Case {
        const char* what;
        int key, shift, keyDownAppend;
        bool adds;
    };
    // The shift values add up: 1 is Shift, 2 Ctrl, 4 Alt, so 3 is Ctrl with Shift. Insert adds
    // alone or with Ctrl held, but not with Shift or Alt alone. Down adds only while appending is
    // on.
    const Case cases[] = {
        {"Insert", 45, 0, 0, true},           {"Ctrl+Insert", 45, 2, 0, true},
        {"Ctrl+Shift+Insert", 45, 3, 0, true}, {"Shift+Insert", 45, 1, 0, false},
        {"Alt+Insert", 45, 4, 0, false},       {"Down, appending off", 40, 0, 0, false},
        {"Down, appending on", 40, 0, 1, true},
    };
    // The setting is global, so it is put back after the loop for the tests that follow.
    const int keep = gSettings.KeyDownAppend;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gSettings.KeyDownAppend = c.keyDownAppend;
        vgrid::FlexGrid* g = w->grdPage;
        g->SetRow(g->Rows() - 1); // the last row
        // Counted anew in each round, as earlier rounds have added rows: four of the seven cases
        // add, taking the table from 3 records to 7.
        const int rows = g->Rows(), records = count(QStringLiteral("EquipMent"));
        EXPECT_EQ(mdlDoc::grdPage_KeyDownEx(*w, c.key, c.shift), c.adds);
        EXPECT_EQ(g->Rows(), rows + (c.adds ? 1 : 0));
        EXPECT_EQ(count(QStringLiteral("EquipMent")), records + (c.adds ? 1 : 0));
        if (!c.adds) continue;
        const qlonglong id = w->CurRecordID();
        // Rows count from 0, so the old number of rows is the index of the new one. With one
        // header row and three records Rows() is 4, and the new row is row 4.
        EXPECT_EQ(g->Row(), rows);
        EXPECT_EQ(g->TextMatrix(rows, 0), QString::number(rows));
        EXPECT_EQ(scalar(QStringLiteral("Select OrderNo From EquipMent Where ID=?"), {id}).toLongLong(), rows);
        EXPECT_EQ(scalar(QStringLiteral("Select GroupID From EquipMent Where ID=?"), {id}).toInt(), 6);
    }
    gSettings.KeyDownAppend = keep;
    // Every row shown stores its row number as its order.
    const int row2 = w->FindRecordRow(2);
    ASSERT_GE(row2, w->grdPage->FixedRows());
    EXPECT_EQ(scalar(QStringLiteral("Select OrderNo From EquipMent Where ID=2")).toInt(), row2);
}

// The in-place add asks for the add right, as the add command does; a browse or picker list adds
// like any other.
TEST_P(RecordCommandsTest, TheInPlaceAddNeedsTheAddRightOnly) {
    ASSERT_NO_FATAL_FAILURE(equipment(1));
    QWidget caller;
    struct Case {
        const char* what;
        std::function<void(frmDocument&)> set;
        std::map<long, QString> rights;
        bool adds;
    };
    // The first two cases change the kind of list and keep full rights; the third keeps an
    // ordinary list and refuses position 2 only.
    const Case cases[] = {
        {"browse list", [](frmDocument& w) { w.SetBrowState(1); }, {{16020, QStringLiteral("AAAAAAA")}}, true},
        {"picker", [&caller](frmDocument& w) { w.Init(106, &caller); }, {{16020, QStringLiteral("AAAAAAA")}}, true},
        {"no add right", [](frmDocument&) {}, {{16020, QStringLiteral("A0AAAAA")}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new window for each case, since the browse state or the picker's parent would
        // otherwise carry over.
        auto w = openLedger();
        c.set(*w);
        listtest::SetRights(false, c.rights);
        boxes.Clear();
        const int rows = w->grdPage->Rows(), records = count(QStringLiteral("EquipMent"));
        EXPECT_EQ(mdlDoc::ObjectAddDel(*w, 2), c.adds);
        EXPECT_EQ(w->grdPage->Rows(), rows + (c.adds ? 1 : 0));
        EXPECT_EQ(count(QStringLiteral("EquipMent")), records + (c.adds ? 1 : 0));
        if (c.adds) {
            EXPECT_EQ(boxes.Count(), 0) << allSaid().toStdString();
        } else {
            EXPECT_TRUE(said(QStringLiteral("没有对该操作的权限"))) << allSaid().toStdString();
        }
    }
}

TEST_P(RecordCommandsTest, AddFromAGroupPresetsThatGroupAndTheKeysAddInPlace) {
    ASSERT_NO_FATAL_FAILURE(equipment(2));
    auto w = openLedger();
    QTreeWidgetItem* node = mdlIndex::FindNode(w->treeGroup, 3);
    ASSERT_TRUE(node);
    // The click makes group 3 current, and both ways of adding below must take their group from
    // it.
    w->treeGroup_NodeClick(node);
    ASSERT_EQ(w->mCurGroupIndex, 3);
    Shown added;
    readInputWindow(added, {"GroupID", "ZJMethod"});
    auto menu = w->ShowPopupMenu(1, false);
    QAction* add = menuItem(*menu, 1134);
    ASSERT_TRUE(add);
    w->CommandBars_Execute(add);
    EXPECT_EQ(added.title, QStringLiteral("设备台账_增加"));
    // The field shows the group's name, not its number 3.
    EXPECT_EQ(added.fields[QStringLiteral("GroupID")], QStringLiteral("检测仪器"));
    EXPECT_EQ(added.fields[QStringLiteral("ZJMethod")], QStringLiteral("平均年限法"));

    // Insert pressed in the list adds a record to the group in place.
    const int rows = w->grdPage->Rows();
    w->grdPage->setFocus();
    QTest::keyClick(w->grdPage, Qt::Key_Insert);
    EXPECT_EQ(w->grdPage->Rows(), rows + 1);
    // Exactly one: the add window was cancelled, and neither of the two starting records is in
    // group 3.
    EXPECT_EQ(scalar(QStringLiteral("Select Count(*) From EquipMent Where GroupID=3")).toInt(), 1);
}

TEST_P(RecordCommandsTest, TheDetailTextIsTheCurrentRecordsAndEmptyOnAHeaderRow) {
    ASSERT_NO_FATAL_FAILURE(equipment(2));
    auto w = openLedger();
    ASSERT_NO_FATAL_FAILURE(selectRecords(*w, {2}));
    const QString text = mdlDoc::GetDetailInfo(*w);
    EXPECT_TRUE(text.contains(QStringLiteral("E2"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("设备2"))) << text.toStdString();
    ASSERT_TRUE(w->mAdoRs);
    w->grdPage->SetRow(0);
    // On a header row the call must return an empty text and leave the window's record set as it
    // is, neither reloaded nor dropped.
    const auto kept = w->mAdoRs;
    EXPECT_TRUE(mdlDoc::GetDetailInfo(*w).isEmpty());
    EXPECT_EQ(w->mAdoRs, kept);
}

VR_INSTANTIATE_LIST_FORMS_TEST(RecordCommandsTest);
