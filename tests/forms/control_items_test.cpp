// Field controls made one by one: what Text, Value, Enabled, Visible and Tag do for each kind,
// names and keys, look-ups, locking, pools, and the events raised to the window.
#include "forms_fixture.h"

#include "app/date_range_ui.h"
#include "data/tree_index.h"
#include "platform/vb/vb_error.h"
#include "support/wait.h"

#include <optional>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace formstest;
using mdlControl::VbComboBox;
using mdlControl::VbDatePicker;
using mdlControl::VbTreeCombo;

namespace {

// Drives field controls through a ControlItems collection on a host window, without a database.
// AddCtrl makes a widget and the ControlItem that wraps it; the tests then either write through
// the item and read the widget, or act on the widget and watch the signals the collection raises.
// Pools, name batches and the clean state belong to the collection, so later steps of a test often
// build on what earlier ones left. Steps that move the focus need the window shown and active
// first.
QColor baseOf(const QWidget* w) {
    return w->palette().color(QPalette::Base);
}
// Taken from the style's standard palette, not the widget's own, which the code under test
// changes.
QColor buttonFace(const QWidget* w) {
    return w->style()->standardPalette().color(QPalette::Button);
}
QColor windowBack(const QWidget* w) {
    return w->style()->standardPalette().color(QPalette::Base);
}

// Gives each entry the key a tree node has, its ID followed by K, so 12 becomes 12K. Qt selects
// the first entry added to an empty combo box, hence the reset to -1 at the end: callers start
// with nothing selected.
void fillTree(QComboBox* combo, const QList<std::pair<int, QString>>& nodes) {
    for (const auto& [id, name] : nodes) {
        combo->addItem(name);
        combo->setItemData(combo->count() - 1, QString::number(id) + u'K', mdlIndex::KeyRole);
    }
    combo->setCurrentIndex(-1);
}

} // namespace

TEST(ControlItemTest, PropertiesFollowTheControlKind) {
    FormHost host;
    ControlItems& items = host.items;
    items.AddCtrl(CtrlType::CheckBox, QStringLiteral("IsMain"), QStringLiteral("主设备"), 0, 0, 1000, 300);
    // Field names are looked up without regard to case.
    ControlItem* chk = items.GetItem(QStringLiteral("ismain"));
    ASSERT_TRUE(chk);
    chk->SetText(QStringLiteral("1"));
    EXPECT_EQ(chk->Text(), QStringLiteral("1"));
    chk->SetText(QStringLiteral("1.6")); // rounds to 2: greyed
    EXPECT_EQ(chk->Text(), QStringLiteral("2"));
    EXPECT_EQ(chk->chkBox->checkState(), Qt::PartiallyChecked);
    // Text that is no number counts as 0, so the box goes from greyed to unchecked.
    chk->SetText(QStringLiteral("abc"));
    EXPECT_EQ(chk->Value().toInt(), 0);

    // The closing 1 keeps this a real date picker. Without it AddCtrl makes a text box, as the
    // BuyDate field of the next test shows.
    items.AddCtrl(CtrlType::DTPicker, QStringLiteral("BeginDate"), QStringLiteral("启用日期"), 0, 400, 2000,
                  300, 0, 0, 1);
    ControlItem* dtp = items.GetItem(QStringLiteral("BeginDate"));
    ASSERT_TRUE(dtp && dtp->dtp);
    dtp->SetText(QStringLiteral("2024-03-05"));
    dtp->SetText(QStringLiteral("2024-13-05")); // no date: left as it was
    EXPECT_EQ(dtp->Text(), QStringLiteral("2024-03-05"));
    // 1901-01-01 stands for no date: the picker shows as empty instead of holding that day.
    dtp->SetValue(QStringLiteral("1901-01-01"));
    EXPECT_TRUE(dtp->dtp->IsEmpty());

    items.AddCtrl(CtrlType::ComboBox, QStringLiteral("UseState"), QStringLiteral("状态"), 0, 800, 2000, 300);
    ControlItem* cmb = items.GetItem(QStringLiteral("UseState"));
    cmb->SetText(QStringLiteral("在用"));
    EXPECT_EQ(cmb->Text(), QStringLiteral("在用"));
    // The text was set although the list has no entries, so there is no entry to take a Value
    // from.
    EXPECT_FALSE(cmb->Value().isValid());
    cmb->SetValue(QStringLiteral("停用")); // combo boxes take Text only
    EXPECT_EQ(cmb->Text(), QStringLiteral("在用"));
    cmb->SetEnabled(false);
    // The item paints the background itself: button face while disabled, the window colour once
    // enabled.
    EXPECT_EQ(baseOf(cmb->cmbBox), buttonFace(cmb->cmbBox));
    cmb->SetEnabled(true);
    EXPECT_EQ(baseOf(cmb->cmbBox), windowBack(cmb->cmbBox));

    items.AddCtrl(CtrlType::ImageCombo, QStringLiteral("GroupID"), QStringLiteral("分组"), 0, 1200, 2000,
                  300);
    ControlItem* tree = items.GetItem(QStringLiteral("GroupID"));
    ASSERT_TRUE(tree && tree->cmbTree);
    // Two entries share the key 12K, to show which one a selection by ID takes.
    fillTree(tree->cmbTree,
             {{3, QStringLiteral("泵")}, {12, QStringLiteral("阀")}, {12, QStringLiteral("阀二")}});
    EXPECT_FALSE(tree->Value().isValid());
    tree->SetSelect(12);
    EXPECT_EQ(tree->cmbTree->currentIndex(), 1); // the first entry keyed 12K
    // Value is the number in front of the K of the selected key.
    EXPECT_EQ(tree->Value().toDouble(), 12.0);

    items.AddCtrl(CtrlType::TextBox, QStringLiteral("Code"), QStringLiteral("编号"), 0, 1600, 2000, 300);
    ControlItem* txt = items.GetItem(QStringLiteral("Code"));
    // The box is not enabled again in what follows; SetVisible(true) alone brings the window
    // colour back.
    txt->SetEnabled(false);
    txt->SetVisible(false);
    txt->SetVisible(true);
    EXPECT_EQ(baseOf(txt->txtBox), windowBack(txt->txtBox)); // shown again with the window colour
    txt->SetTag(QStringLiteral("t1"));
    EXPECT_EQ(txt->Tag().toString(), QStringLiteral("t1"));

    // A label may share its field name with the input it describes: it is kept apart and found
    // through GetLableItem. The line break in the caption is taken out.
    items.AddCtrl(CtrlType::Label, QStringLiteral("Code"), QStringLiteral("编\n号"), 0, 1600, 1000, 300);
    ControlItem* lbl = items.GetLableItem(QStringLiteral("code"));
    ASSERT_TRUE(lbl);
    EXPECT_FALSE(lbl->Enabled());
    // A label reports itself as disabled whatever is set.
    lbl->SetEnabled(true);
    EXPECT_FALSE(lbl->Enabled());
    EXPECT_EQ(qobject_cast<QLabel*>(lbl->mCtrl.data())->text(), QStringLiteral("编号"));

    items.AddCtrl(CtrlType::VSFlexGrid, QStringLiteral("Parts"), QStringLiteral("配件"), 0, 2000, 4000, 900);
    ControlItem* grid = items.GetItem(QStringLiteral("Parts"));
    ASSERT_TRUE(grid && grid->Grid);
    // A grid's Tag is read as a number and starts at 0.
    EXPECT_EQ(grid->Tag().toInt(), 0);
    grid->SetTag(QStringLiteral("7"));
    EXPECT_EQ(grid->Tag().toInt(), 7);

    // On a single item the step is a distance in twips, so 1600 becomes 1300. The collection's
    // MoveStep counts rows instead.
    txt->MoveStep(-300);
    EXPECT_EQ(TwipsRect(txt->txtBox), QStringLiteral("0,1300,2000,300"));
}

TEST(ControlItemsTest, NamesKeysAndLookUps) {
    FormHost host;
    auto* frame = new QWidget(&host);
    frame->setObjectName(QStringLiteral("fraA"));
    ControlItems items;
    // With a frame given, its name goes in front of the field name in object names and keys, so
    // Unit becomes fraAUnit. This keeps equal fields in different frames of one window apart.
    items.SetForm(&host, frame);
    // Multi-line fields are not created but taken from boxes made here in advance, three of them.
    items.SetRemarkTextBox(&host, 3);
    items.AddCtrl(CtrlType::ComboBox, QStringLiteral("Unit"), QStringLiteral("单位"), 0, 0, 1000, 300);
    items.AddCtrl(CtrlType::Label, QStringLiteral("Unit"), QStringLiteral("单位"), 0, 0, 1000, 300);
    items.AddCtrl(CtrlType::ImageCombo, QStringLiteral("Dept"), QStringLiteral("部门"), 0, 400, 1000, 300);
    items.AddCtrl(CtrlType::TextBox, QStringLiteral("Memo"), QStringLiteral("备注"), 0, 800, 3000, 600, 1);
    items.AddCtrl(CtrlType::DTPicker, QStringLiteral("BuyDate"), QStringLiteral("购置"), 0, 1500, 1000, 300);
    EXPECT_TRUE(host.findChild<QComboBox*>(QStringLiteral("fraAUnit")));
    EXPECT_TRUE(host.findChild<QLabel*>(QStringLiteral("lblfraAUnit")));
    // A tree combo box carries the frame's name twice. Code that searches the window by object
    // name has to use exactly this form.
    EXPECT_TRUE(host.findChild<VbTreeCombo*>(QStringLiteral("cmbfraAfraADept")));
    EXPECT_EQ(items.GetItem(QStringLiteral("UNIT"))->key, QStringLiteral("fraAUnit"));
    ControlItem* memo = items.GetItem(QStringLiteral("memo"));
    ASSERT_TRUE(memo && memo->txtBoxMul);
    // A pooled box keeps the object name it was made with, and its item's key has no frame prefix,
    // unlike the other fields here.
    EXPECT_EQ(memo->key, QStringLiteral("Memo"));
    EXPECT_EQ(memo->txtBoxMul->objectName(), QStringLiteral("txtRemark"));
    ControlItem* buy = items.GetItem(QStringLiteral("BuyDate"));
    EXPECT_EQ(buy->ControlType, CtrlType::TextBox); // an optional date is typed as text
    EXPECT_EQ(buy->ControlTypeEx, 2);
    // Item ignores the case of a key, while IsExist wants it exact.
    EXPECT_TRUE(items.Item(QStringLiteral("fraaunit")));
    EXPECT_FALSE(items.IsExist(QStringLiteral("fraaunit")));
    EXPECT_TRUE(items.IsExist(QStringLiteral("fraAUnit")));
    // Positions count from 1, in the order the fields were added; a position past the end gives
    // null.
    EXPECT_EQ(items.Item(1)->FieldName, QStringLiteral("Unit"));
    EXPECT_FALSE(items.Item(99));
    EXPECT_EQ(items.AddCtrl(7, QStringLiteral("X7"), QString()), nullptr);
    // Unit, Dept, Memo and BuyDate: the label is not counted, and the refused kind above left
    // nothing behind.
    EXPECT_EQ(items.Count(), 4);
}

TEST(ControlItemsTest, DuplicateFieldsArePointedOutAndTheFirstStays) {
    // One control at a time, and in a batch that reads the form's names once (as a form is built).
    for (bool batch : {false, true}) {
        SCOPED_TRACE(batch);
        FormHost host;
        // The count is never cleared within a pass, so the expected numbers add up: 1 for the
        // second Code, still 1 after the date picker, 2 for the label and 3 for Later.
        MsgBoxCapture box;
        auto* own = new QLineEdit(host.items.mForm); // a control of the window itself
        // Collides with the label of the field Name, since a label's object name is lbl followed
        // by the field.
        own->setObjectName(QStringLiteral("lblName"));
        // Optional, so that one loop body serves both ways and the batch can be ended in the
        // middle by reset().
        std::optional<ControlItems::NameBatch> names;
        if (batch) names.emplace(host.items);
        host.items.AddCtrl(CtrlType::TextBox, QStringLiteral("Code"), QStringLiteral("编号"), 0, 0, 1000, 300);
        // The refused field returns null and adds no item, so the first Code stays usable.
        EXPECT_EQ(host.items.AddCtrl(CtrlType::TextBox, QStringLiteral("Code"), QStringLiteral("编号"), 0, 400,
                                     1000, 300),
                  nullptr);
        ASSERT_EQ(box.Count(), 1);
        EXPECT_TRUE(box.Messages()[0].prompt.startsWith(
            QStringLiteral("设计产生了错误，请仔细检查错误，是否有重复字段设计")));
        EXPECT_EQ(host.items.Count(), 1);
        // A date picker of a taken name fails silently.
        host.items.AddCtrl(CtrlType::DTPicker, QStringLiteral("Code"), QString(), 0, 0, 1000, 300, 0, 0, 1);
        EXPECT_EQ(box.Count(), 1);
        EXPECT_EQ(host.items.Count(), 1);
        // A name the window had before is taken too.
        EXPECT_EQ(host.items.AddCtrl(CtrlType::Label, QStringLiteral("Name"), QStringLiteral("名称")), nullptr);
        EXPECT_EQ(box.Count(), 2);
        names.reset();
        // Once the batch is over, a control made meanwhile by others still counts.
        auto* later = new QLineEdit(host.items.mForm);
        later->setObjectName(QStringLiteral("Later"));
        EXPECT_EQ(host.items.AddCtrl(CtrlType::TextBox, QStringLiteral("Later"), QString()), nullptr);
        EXPECT_EQ(box.Count(), 3);
    }
}

TEST(ControlItemsTest, PoolsAreHandedOutAndComeBackOnClear) {
    FormHost host(3);
    ControlItems& items = host.items;
    // Several rounds show that Clear really gives the boxes back; otherwise the second round would
    // find the pool empty.
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < 4; ++i)
            items.AddCtrl(CtrlType::TextBox, QStringLiteral("Memo%1").arg(i), QString(), 0, i * 700, 3000,
                          600, 1);
        // The fourth multi-line field finds the pool of three used up.
        EXPECT_EQ(items.Count(), 3) << "round " << round;
        EXPECT_EQ(items.RemarkCount(), 3);
        // Text left behind on purpose: the box is reused, and the next field would show it if
        // Clear did not empty it.
        items.GetItem(QStringLiteral("Memo0"))->SetText(QStringLiteral("旧文字"));
        items.Clear();
        EXPECT_EQ(items.Count(), 0);
        EXPECT_FALSE(items.GetItem(QStringLiteral("Memo0")));
        EXPECT_TRUE(host.txtRemark[0]->isHidden());
        EXPECT_TRUE(host.txtRemark[0]->toPlainText().isEmpty());
    }
    // An index outside the pool throws, unlike Item, which returns null.
    EXPECT_THROW(items.txtRemark(11), vb::VbError);
}

TEST(ControlItemsTest, EnableLockAndClearByField) {
    FormHost host;
    ControlItems& items = host.items;
    for (const char* code : {"A", "B", "C"})
        items.AddCtrl(CtrlType::TextBox, QString::fromLatin1(code), QString(), 0, 0, 1000, 300);
    items.AddCtrl(CtrlType::ComboBox, QStringLiteral("K"), QString(), 0, 0, 1000, 300);
    items.AddCtrl(CtrlType::DTPicker, QStringLiteral("D"), QString(), 0, 0, 1000, 300, 0, 0, 1);
    items.AddCtrl(CtrlType::TextBox, QStringLiteral("M"), QString(), 0, 0, 1000, 600, 1);
    // A name counts when a bar follows it, so A|B reaches A alone and B needs A|B| to be found.
    // Callers must end the list with a bar.
    items.EnalbleByField(QStringLiteral("A|B"), false);
    EXPECT_FALSE(items.GetItem(QStringLiteral("A"))->Enabled());
    EXPECT_TRUE(items.GetItem(QStringLiteral("B"))->Enabled());
    items.EnalbleByField(QStringLiteral("A|B|"), false);
    EXPECT_FALSE(items.GetItem(QStringLiteral("B"))->Enabled());
    // The collection's own flag is separate from its fields: disabling A and B by name leaves it
    // true.
    EXPECT_TRUE(items.Enalble());
    items.EnalbleAll(true);
    EXPECT_TRUE(items.GetItem(QStringLiteral("A"))->Enabled());

    // Locking differs by kind: a text box turns read-only, a combo box gets its own lock, a date
    // picker is disabled, and a multi-line box stays open to typing.
    items.LockAll(true);
    EXPECT_TRUE(items.GetItem(QStringLiteral("C"))->txtBox->isReadOnly());
    EXPECT_TRUE(items.GetItem(QStringLiteral("K"))->cmbBox->Locked());
    EXPECT_FALSE(items.GetItem(QStringLiteral("D"))->dtp->isEnabled());
    EXPECT_FALSE(items.GetItem(QStringLiteral("M"))->txtBoxMul->isReadOnly());
    // A locked combo box keeps its text against typing.
    ControlItem* k = items.GetItem(QStringLiteral("K"));
    // The lock holds off the user, not the program: SetText still writes.
    k->SetText(QStringLiteral("甲"));
    QTest::keyClicks(k->cmbBox, QStringLiteral("xy"));
    EXPECT_EQ(k->Text(), QStringLiteral("甲"));

    items.GetItem(QStringLiteral("C"))->SetText(QStringLiteral("c"));
    // Empties locked fields too; neither C nor K has been unlocked by now.
    items.ClearText();
    EXPECT_TRUE(items.GetItem(QStringLiteral("C"))->Text().isEmpty());
    EXPECT_TRUE(k->Text().isEmpty());

    // The collection moves by whole rows: 2 steps of 300 twips put the field at 600, and -2 brings
    // it back to 0.
    items.RowHeight = 300;
    items.MoveStep(2);
    EXPECT_EQ(mdlControl::TwipsTop(items.GetItem(QStringLiteral("A"))->mCtrl), 600);
    items.MoveStep(-2);
    EXPECT_EQ(mdlControl::TwipsTop(items.GetItem(QStringLiteral("A"))->mCtrl), 0);
}

TEST(ControlItemsTest, EventsReachTheWindowWithTheFieldFirst) {
    FormHost host;
    ControlItems& items = host.items;
    items.AddCtrl(CtrlType::TextBox, QStringLiteral("Name"), QString(), 0, 0, 2000, 300);
    items.AddCtrl(CtrlType::TextBox, QStringLiteral("Other"), QString(), 0, 400, 2000, 300);
    items.AddCtrl(CtrlType::ComboBox, QStringLiteral("UseState"), QString(), 0, 800, 2000, 300, 0, 0, 0, 0);
    // Makes the combo box list-only, which the key presses further down rely on.
    items.GetItem(QStringLiteral("UseState"))->CmbStyle = 1;
    items.AddCtrl(CtrlType::TextBox, QStringLiteral("BuyDate"), QString(), 0, 1200, 2000, 300);
    // A button takes the name of the field it belongs to. There is no clash, because its object
    // name and key begin with cmd, and GetItem still returns the field.
    items.AddCtrl(CtrlType::CommandButton, QStringLiteral("BuyDate"), QStringLiteral("X"), 2000, 1200, 250,
                  300);
    items.AddCtrl(CtrlType::DTPicker, QStringLiteral("BeginDate"), QString(), 0, 1600, 2000, 300, 0, 0, 1);
    items.AddCtrl(CtrlType::CommandButton, QStringLiteral("BeginDate"), QStringLiteral("X"), 2000, 1600, 250,
                  300);
    items.AddCtrl(CtrlType::CommandButton, QStringLiteral("Factory"), QStringLiteral("..."), 0, 2000, 350,
                  300);
    items.AddCtrl(CtrlType::UpDown, QStringLiteral("UseYears"), QStringLiteral("..."), 0, 2400, 350, 300);

    QStringList seen;
    // Records the key, not the field name, so a button or spinner can be told from the field
    // sharing its name: cmdBuyDate against BuyDate.
    auto tag = [](const char* ev, ControlItem* it) { return QString::fromLatin1(ev) + u':' + it->key; };
    QObject::connect(&items, &ControlItems::Change, &items,
                     [&](ControlItem* it) { seen << tag("Change", it); });
    QObject::connect(&items, &ControlItems::Click, &items,
                     [&](ControlItem* it) { seen << tag("Click", it); });
    // The key arguments are references: what a handler writes there is what the control goes on
    // with.
    QObject::connect(&items, &ControlItems::KeyDown, &items, [&](ControlItem* it, int& code, int&) {
        seen << tag("KeyDown", it) + QString::number(code);
    });
    QObject::connect(&items, &ControlItems::KeyUp, &items,
                     [&](ControlItem* it, int&, int&) { seen << tag("KeyUp", it); });
    QObject::connect(&items, &ControlItems::KeyPress, &items, [&](ControlItem* it, int& ascii) {
        seen << tag("KeyPress", it) + QString::number(ascii);
        // Setting the character to 0 drops it before the box sees it. 22 is the control character
        // of Ctrl+V, V being the 22nd letter.
        if (ascii == 'q' || ascii == 22) ascii = 0; // the window swallows q and Ctrl+V
    });
    // True at first, so that the first attempt to leave a field is refused.
    bool cancelNext = true;
    QObject::connect(&items, &ControlItems::Validate, &items, [&](ControlItem* it, bool& cancel) {
        seen << tag("Validate", it);
        cancel = cancelNext;
    });
    QObject::connect(&items, &ControlItems::UpClick, &items,
                     [&](ControlItem* it) { seen << tag("UpClick", it); });
    host.show();
    host.activateWindow();
    // Focus events reach a widget only in the active window, so everything below waits for this.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&host));

    ControlItem* name = items.GetItem(QStringLiteral("Name"));
    name->SetFocus();
    QTest::keyClick(name->txtBox, Qt::Key_A);
    QTest::keyClick(name->txtBox, Qt::Key_Q);
    EXPECT_EQ(name->Text(), QStringLiteral("a"));
    // KeyDown carries the key code, 65 for A, and KeyPress the character, 97 for a small a. Just
    // the first four are compared, because the swallowed q adds events of its own.
    EXPECT_EQ(seen.mid(0, 4),
              (QStringList{QStringLiteral("KeyDown:Name65"), QStringLiteral("KeyPress:Name97"),
                           QStringLiteral("Change:Name"), QStringLiteral("KeyUp:Name")}));

    // Ctrl with a letter reaches the window as its control character: Ctrl+A as 1, which the box
    // then acts on; Ctrl+V as 22, which the window swallowed, so nothing is pasted.
    seen.clear();
    // Something to paste must be there, or an unchanged text would prove nothing: a paste let
    // through would give azz.
    QApplication::clipboard()->setText(QStringLiteral("zz"));
    QTest::keyClick(name->txtBox, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(name->txtBox->selectedText(), QStringLiteral("a"));
    name->txtBox->deselect();
    QTest::keyClick(name->txtBox, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(name->Text(), QStringLiteral("a"));
    EXPECT_TRUE(seen.contains(QStringLiteral("KeyPress:Name1")));
    EXPECT_TRUE(seen.contains(QStringLiteral("KeyPress:Name22")));

    // Cancel in Validate keeps the focus in the box.
    seen.clear();
    ASSERT_TRUE(name->txtBox->hasFocus());
    items.GetItem(QStringLiteral("Other"))->txtBox->setFocus(Qt::TabFocusReason);
    EXPECT_TRUE(seen.contains(QStringLiteral("Validate:Name")));
    // The focus may come back only after the event loop has run, so this waits for it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return name->txtBox->hasFocus(); }, vrtest::kWaitMs));
    // From here fields can be left again; otherwise Name would pull the focus back at every
    // following click.
    cancelNext = false;
    // A click into a field places the cursor and selects nothing.
    items.GetItem(QStringLiteral("Other"))->SetText(QStringLiteral("123"));
    items.GetItem(QStringLiteral("Other"))->DateType = 1;
    QTest::mouseClick(items.GetItem(QStringLiteral("Other"))->txtBox, Qt::LeftButton);
    // Lets work queued by the click finish first, as a selection made late would otherwise go
    // unseen.
    QApplication::processEvents();
    EXPECT_TRUE(items.GetItem(QStringLiteral("Other"))->txtBox->selectedText().isEmpty());

    // A list-only combo box: every key reaches the window as 0 and the text stays.
    seen.clear();
    ControlItem* state = items.GetItem(QStringLiteral("UseState"));
    QTest::keyClicks(state->cmbBox, QStringLiteral("ab"));
    EXPECT_TRUE(state->Text().isEmpty());
    // The whole list is compared, so this also says that no Change, KeyDown or KeyUp is raised for
    // these keys.
    EXPECT_EQ(seen,
              (QStringList{QStringLiteral("KeyPress:UseState0"), QStringLiteral("KeyPress:UseState0")}));

    // The X buttons clear their field before the click is raised; "..." clears nothing.
    items.GetItem(QStringLiteral("BuyDate"))->SetText(QStringLiteral("2024-01-02"));
    items.GetItem(QStringLiteral("BeginDate"))->SetText(QStringLiteral("2024-01-02"));
    seen.clear();
    QTest::mouseClick(host.findChild<QPushButton*>(QStringLiteral("cmdBuyDate")), Qt::LeftButton);
    EXPECT_TRUE(items.GetItem(QStringLiteral("BuyDate"))->Text().isEmpty());
    EXPECT_EQ(seen.last(), QStringLiteral("Click:cmdBuyDate"));
    QTest::mouseClick(host.findChild<QPushButton*>(QStringLiteral("cmdBeginDate")), Qt::LeftButton);
    EXPECT_TRUE(items.GetItem(QStringLiteral("BeginDate"))->dtp->IsEmpty());
    EXPECT_EQ(seen.last(), QStringLiteral("Click:cmdBeginDate"));
    QTest::mouseClick(host.findChild<QPushButton*>(QStringLiteral("cmdFactory")), Qt::LeftButton);
    EXPECT_EQ(seen.last(), QStringLiteral("Click:cmdFactory"));

    // The spinner tells its direction, and its value change is a Change.
    seen.clear();
    items.GetItem(QStringLiteral("UseYears"))->updDown->stepBy(1);
    EXPECT_TRUE(seen.contains(QStringLiteral("UpClick:updUseYears")));
    EXPECT_TRUE(seen.contains(QStringLiteral("Change:updUseYears")));
}

TEST(ControlItemsTest, GetDateRangeWritesThroughTheFieldSetter) {
    FormHost host;
    // One end is a date picker and the other a text box, so the setter has to serve both kinds.
    host.items.AddCtrl(CtrlType::DTPicker, QStringLiteral("DateS"), QString(), 0, 0, 2000, 300, 0, 0, 1);
    host.items.AddCtrl(CtrlType::TextBox, QStringLiteral("DateE"), QString(), 0, 400, 2000, 300);
    QComboBox preset;
    preset.addItem(QStringLiteral("本月至今"));
    mdlLinks::KeepLinks<CoreLinks> keep(mdlLinks::Core());
    // A fixed clock makes the range predictable: on 17 May 2024 the month to date begins on
    // 2024-05-01. KeepLinks above restores the real clock at the end.
    mdlLinks::Core().now = [] { return QDateTime(QDate(2024, 5, 17), QTime(10, 0)); };
    // The range code gets a setter that writes by field name and needs no knowledge of the
    // controls behind it.
    mdlSystem::GetDateRange(mdlControl::FieldTextSetter(host.items), preset, QStringLiteral("DateS"),
                            QStringLiteral("DateE"));
    EXPECT_EQ(host.items.GetItem(QStringLiteral("DateS"))->Text(), QStringLiteral("2024-05-01"));
    EXPECT_EQ(host.items.GetItem(QStringLiteral("DateE"))->Text(),
              mdlSystem::GetDateRangeOf(QStringLiteral("本月至今")).EndText);
}

TEST(ControlItemsTest, EveryFieldKindTellsWhenItsValueChanged) {
    FormHost host;
    ControlItems& items = host.items;
    items.AddCtrl(CtrlType::TextBox, QStringLiteral("Name"), QString(), 0, 0, 2000, 300);
    items.AddCtrl(CtrlType::TextBox, QStringLiteral("Memo"), QString(), 0, 400, 3000, 600, 1);
    items.AddCtrl(CtrlType::ComboBox, QStringLiteral("UseState"), QString(), 0, 1100, 2000, 300);
    items.AddCtrl(CtrlType::ImageCombo, QStringLiteral("GroupID"), QString(), 0, 1500, 2000, 300);
    items.AddCtrl(CtrlType::DTPicker, QStringLiteral("BuyDate"), QString(), 0, 1900, 2000, 300, 0, 0, 1);
    items.AddCtrl(CtrlType::CheckBox, QStringLiteral("IsMain"), QString(), 0, 2300, 2000, 300);
    items.AddCtrl(CtrlType::UpDown, QStringLiteral("UseYears"), QString(), 2000, 0, 350, 300);
    items.AddCtrl(CtrlType::VSFlexGrid, QStringLiteral("Parts"), QString(), 0, 2700, 4000, 1000);
    // Stops here if a kind was not made, since the cases below use the items without checking for
    // null.
    ASSERT_EQ(items.Count(), 8);
    ControlItem* state = items.GetItem(QStringLiteral("UseState"));
    state->cmbBox->addItems({QStringLiteral("在用"), QStringLiteral("停用")});
    fillTree(items.GetItem(QStringLiteral("GroupID"))->cmbTree,
             {{1, QStringLiteral("车间")}, {2, QStringLiteral("仓库")}});
    vgrid::FlexGrid* parts = items.GetItem(QStringLiteral("Parts"))->Grid;
    ASSERT_TRUE(parts);
    parts->SetCols(2);
    parts->SetFixedRows(1);
    // One row, and that one fixed: the grid starts without data rows, and its case adds the first.
    parts->SetRows(1);
    parts->SetColKey(1, QStringLiteral("PartName"));
    // Takes the present values as the starting point, so that filling the lists and shaping the
    // grid does not count as a change.
    items.MarkClean();
    host.show();

    QStringList edited;
    QObject::connect(&items, &ControlItems::Edited, &items,
                     [&](ControlItem* it) { edited << it->FieldName; });
    auto field = [&](const char* name) { return items.GetItem(QString::fromLatin1(name)); };
    struct Case {
        const char* field;
        std::function<void()> userChange;
    };
    // The cases run in order on the same fields and keep their results: the second UseState case
    // types into the entry the first one picked, and later steps rely on Lathe and on the ticked
    // IsMain.
    const Case cases[] = {
        {"Name", [&] { QTest::keyClicks(field("Name")->txtBox, QStringLiteral("Lathe")); }},
        {"Memo", [&] { QTest::keyClicks(field("Memo")->txtBoxMul, QStringLiteral("memo")); }},
        {"UseState", [&] { state->cmbBox->setCurrentIndex(1); }},
        {"UseState", [&] { QTest::keyClicks(state->cmbBox, QStringLiteral("x")); }}, // typed, no entry
        {"GroupID", [&] { field("GroupID")->cmbTree->setCurrentIndex(1); }},
        {"BuyDate", [&] { field("BuyDate")->dtp->setDate(QDate(2020, 5, 6)); }},
        {"IsMain",
         [&] {
             // Clicks near the left edge, on the box itself. A check box without a caption does
             // not react over its full width, so a click in the middle could miss.
             QTest::mouseClick(field("IsMain")->chkBox, Qt::LeftButton, {},
                               QPoint(6, field("IsMain")->chkBox->height() / 2));
         }},
        {"UseYears", [&] { field("UseYears")->updDown->stepBy(1); }},
        {"Parts",
         [&] {
             // The row must exist before its cell is written; row 0 is the fixed one.
             parts->SetRows(2);
             parts->SetTextMatrix(1, 1, QStringLiteral("轴承"));
         }},
    };
    for (const Case& c : cases) {
        edited.clear();
        c.userChange();
        // Asks whether the field was reported, not how often: typing a word may raise Edited more
        // than once.
        EXPECT_TRUE(edited.contains(QString::fromLatin1(c.field))) << c.field;
        EXPECT_TRUE(items.IsChanged()) << c.field;
        // The value just entered becomes the new reference, so the next case is judged by its own
        // change alone.
        items.MarkClean();
        EXPECT_FALSE(items.IsChanged()) << c.field;
    }

    // The same value written again, values loaded quietly, and a click handler that undoes the
    // click are no change.
    edited.clear();
    field("Name")->SetText(QStringLiteral("Lathe"));
    {
        // Works by scope: writes are quiet until the block closes. Setting IsMain to 0 really
        // unticks it, as its case left it ticked, and the click further down needs it unticked.
        ControlItems::Quiet loading(items, true);
        field("Memo")->SetText(QStringLiteral("装载的"));
        field("IsMain")->SetText(QStringLiteral("0"));
    }
    EXPECT_FALSE(items.IsChanged());
    // The handler puts the tick back during Click. No Edited follows, so the value must be
    // compared after the handlers have run, not at the moment of the click.
    auto undo = QObject::connect(&items, &ControlItems::Click, &items, [&](ControlItem* it) {
        if (it->chkBox && it->chkBox->isChecked()) it->chkBox->setChecked(false);
    });
    QTest::mouseClick(field("IsMain")->chkBox, Qt::LeftButton, {},
                      QPoint(6, field("IsMain")->chkBox->height() / 2));
    // Left connected, it would undo later clicks too.
    QObject::disconnect(undo);
    EXPECT_FALSE(field("IsMain")->chkBox->isChecked());
    EXPECT_TRUE(edited.isEmpty()) << edited.join(u',').toStdString();

    // A list filled on entering the field keeps its value: no change; a value the entry itself
    // changes is one.
    QObject::connect(&items, &ControlItems::GotFocus, &items, [&](ControlItem* it) {
        if (it != state) return;
        // clear() empties the text along with the list, so the text is saved first and written
        // back after the refill. The field ends as it began, though it was briefly empty.
        const QString kept = state->Text();
        state->cmbBox->clear();
        state->cmbBox->addItems({QStringLiteral("在用"), QStringLiteral("停用"), QStringLiteral("报废")});
        state->SetText(kept);
    });
    host.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&host));
    state->cmbBox->setFocus(Qt::OtherFocusReason);
    // Proves that the handler ran; without this, the empty list of edits could simply mean that
    // nothing happened.
    EXPECT_EQ(state->cmbBox->count(), 3);
    EXPECT_TRUE(edited.isEmpty()) << edited.join(u',').toStdString();
    // The focus has to leave first, or the next setFocus would be no entry and raise no GotFocus.
    field("Name")->txtBox->setFocus(Qt::OtherFocusReason);
    // Added to the handler above, not in place of it. Qt calls them in the order they were
    // connected, so the list is refilled and the old text restored before this one writes 报废.
    QObject::connect(&items, &ControlItems::GotFocus, &items, [&](ControlItem* it) {
        if (it == state) state->SetText(QStringLiteral("报废"));
    });
    state->cmbBox->setFocus(Qt::OtherFocusReason);
    // Exactly one report although the text was cleared, restored and replaced: entering the field
    // is judged by its value before and after.
    EXPECT_EQ(edited, QStringList{QStringLiteral("UseState")});
}
