// The buttons beside field controls as a user clicks them: the category picker writes the picked
// entry into its field (from the grid and from a tree list), cancelling changes nothing, and a file
// attached through a file field's button is copied at once into the shared folder under a safe,
// free name.
#include "data/modal_script.h"
#include "data/type_set_fixture.h"

#include "app/sys_parms.h"
#include "core/core_links.h"
#include "core/file_dialogs.h"
#include "core/file_paths.h"
#include "core/msg_box.h"
#include "data/dlg_tree.h"
#include "forms/control_items.h"
#include "forms/field_pickers.h"
#include "forms/forms_fixture.h"
#include "support/program_dir.h"

#include <QAction>
#include <QComboBox>
#include <QDirIterator>
#include <QFile>
#include <QPushButton>
#include <QTest>
#include <QToolBar>
#include <QTreeWidget>

// The record input window as far as the attachment button reaches it by name.
class dlgInputEx : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString mstrFileName MEMBER mstrFileName)
public:
    // Set by a test to the folder the record claims for its files, relative to the shared folder.
    QString rel;
    // Declared as a Qt property, so code that knows the window only as a QWidget can write the
    // chosen path here by name. The property name in the macro has to stay the same as the one
    // that code uses.
    QString mstrFileName;
    // Q_INVOKABLE puts the method into the meta-object, where it can be called by name. Renaming
    // it would still compile, but callers by name would no longer find it.
    Q_INVOKABLE QString GetRelPath() const { return rel; }
};

namespace {

using namespace typesettest;

// Drives the category picker with real mouse clicks on top of the type tables of TypeSetFixture.
// Tests may replace the form links freely, because keepForms is taken before the test body and
// released after it.
class PickerTest : public TypeSetFixture {
protected:
    // Held through a pointer so that it begins after the base set-up and ends before the base
    // tear-down; a plain member would last as long as the fixture object.
    std::unique_ptr<mdlLinks::KeepLinks<FormsLinks>> keepForms;
    void SetUp() override {
        TypeSetFixture::SetUp();
        keepForms = std::make_unique<mdlLinks::KeepLinks<FormsLinks>>(mdlLinks::Forms());
    }
    void TearDown() override {
        keepForms.reset();
        TypeSetFixture::TearDown();
    }
    // A text field with its "..." button on the host, the button wired as the windows wire it.
    QPushButton* pickField(formstest::FormHost& host, const char* field) {
        // Text box and button get the same field name, which is how the click finds the field it
        // serves. The box runs from 120 to 2520, exactly where the button starts.
        host.items.AddCtrl(CtrlType::TextBox, QString::fromLatin1(field), QStringLiteral("字段"), 120, 120,
                           2400, 300);
        host.items.AddCtrl(CtrlType::CommandButton, QString::fromLatin1(field), QStringLiteral("..."), 2520,
                           120, 350, 300);
        QObject::connect(&host.items, &ControlItems::Click, &host.items,
                         [&host](ControlItem* item) { mdlControl::ClickFieldButton(host.items, item); });
        // Shown before the button is returned, because the tests press it with simulated mouse
        // events.
        host.show();
        // The button's object name is "cmd" followed by the field name. A null result means that
        // no such button was made, so callers check it first.
        return host.findChild<QPushButton*>(QStringLiteral("cmd") + QString::fromLatin1(field));
    }
};

TEST_P(PickerTest, APickFillsItsFieldAndACancelLeavesIt) {
    formstest::FormHost host;
    QPushButton* button = pickField(host, "Department");
    ASSERT_TRUE(button);
    ControlItem* field = host.items.GetItem(QStringLiteral("Department"));
    // The click below does not return while the picker is open, so the script that answers it has
    // to be in place beforehand.
    vrtest::ModalScript pick("dlgTypeSet", [](QWidget* w) {
        auto* dlg = static_cast<dlgTypeSet*>(w);
        vgrid::FlexGrid* g = dlg->grdPage;
        const int nameCol = g->ColIndex(QStringLiteral("Name"));
        // Finds the row by its name, so the test does not depend on the order of the grid.
        for (int r = g->FixedRows(); r < g->Rows(); ++r)
            if (g->TextMatrix(r, nameCol) == QStringLiteral("设备部")) g->SetRow(r);
        QAction* select = dlg->Button(QStringLiteral("Select"));
        ASSERT_TRUE(select->isVisible());
        QTest::mouseClick(dlg->tbrTop->widgetForAction(select), Qt::LeftButton);
    });
    QTest::mouseClick(button, Qt::LeftButton);
    pick.stop();
    EXPECT_EQ(pick.shown, 1);
    EXPECT_EQ(field->Text(), QStringLiteral("设备部"));
    // The field keeps the list it found for later clicks.
    EXPECT_EQ(field->Tag().toInt(), 51);

    // Same button, but the window is closed without a choice. The field must still show the
    // earlier pick and must not be emptied.
    vrtest::ModalScript cancel("dlgTypeSet", [](QWidget* w) { w->close(); });
    QTest::mouseClick(button, Qt::LeftButton);
    cancel.stop();
    EXPECT_EQ(cancel.shown, 1);
    EXPECT_EQ(field->Text(), QStringLiteral("设备部"));
}

// The nodes are found by keys made of the row's ID and a K, here 21K for 二号楼. A click followed by
// a double click picks the leaf, with no use of the toolbar.
TEST_P(PickerTest, ATreeListIsPickedByItsLeaf) {
    formstest::FormHost host;
    QPushButton* button = pickField(host, "Address");
    ASSERT_TRUE(button);
    vrtest::ModalScript pick("dlgTypeSet", [](QWidget* w) {
        auto* dlg = static_cast<dlgTypeSet*>(w);
        QTreeWidget* tree = dlg->treeRight;
        QTreeWidgetItem* leaf = mdlIndex::NodeByKey(tree, QStringLiteral("21K"));
        ASSERT_TRUE(leaf);
        tree->setCurrentItem(leaf);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(leaf).center());
        QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(leaf).center());
    });
    QTest::mouseClick(button, Qt::LeftButton);
    pick.stop();
    EXPECT_EQ(host.items.GetItem(QStringLiteral("Address"))->Text(), QStringLiteral("二号楼"));
}

// Three things are covered here: a combo field whose pick is accepted, the same field with a pick
// that is refused, and a grid field that takes several rows at once and skips those it already
// holds.
TEST_P(PickerTest, ComboAndGridFieldsTakeWhatTheirKindTakes) {
    formstest::FormHost host;
    // A combo field: its list is refilled, and the code fill may refuse the pick.
    host.items.AddCtrl(CtrlType::ComboBox, QStringLiteral("Department"), QStringLiteral("部门"), 120, 120,
                       2400, 300);
    host.items.AddCtrl(CtrlType::CommandButton, QStringLiteral("Department"), QStringLiteral("..."), 2520,
                       120, 350, 300);
    // A grid field of lines keyed by name and code.
    host.items.AddCtrl(CtrlType::VSFlexGrid, QStringLiteral("Lines"), QStringLiteral("明细"), 120, 520, 4000,
                       1500);
    host.items.AddCtrl(CtrlType::CommandButton, QStringLiteral("Lines"), QStringLiteral("..."), 4120, 520,
                       350, 300);
    QObject::connect(&host.items, &ControlItems::Click, &host.items,
                     [&host](ControlItem* item) { mdlControl::ClickFieldButton(host.items, item); });
    host.show();
    int refills = 0;
    // Counts the refills and empties the list only when asked to, so the test also notices a click
    // that does not reload the list.
    mdlLinks::Forms().loadCmbList = [&](QComboBox& combo, const QString&, bool clear, int) {
        ++refills;
        if (clear) combo.clear();
        for (const char* name : {"公司", "设备部", "生产部"})
            combo.addItem(QString::fromUtf8(name));
    };
    QList<int> asked;
    // Notes each ID it is asked about and refuses 3. The return value decides whether the pick may
    // stand.
    mdlLinks::Forms().updateCtrlCodeByName = [&](ControlItems&, const QString&, int id) {
        asked << id;
        return id != 3; // 生产部 is refused
    };
    // Makes a script that picks the given names. The names are captured by value because the
    // script runs long after this call has returned. The selection spans from the first match to
    // the last, so the names must be neighbours in the grid.
    auto pickRows = [](const QStringList& names) {
        return [names](QWidget* w) {
            auto* dlg = static_cast<dlgTypeSet*>(w);
            vgrid::FlexGrid* g = dlg->grdPage;
            const int nameCol = g->ColIndex(QStringLiteral("Name"));
            int first = -1, last = -1;
            for (int r = g->FixedRows(); r < g->Rows(); ++r)
                if (names.contains(g->TextMatrix(r, nameCol))) {
                    if (first < 0) first = r;
                    last = r;
                }
            g->Select(first, nameCol, last, nameCol);
            QTest::mouseClick(dlg->tbrTop->widgetForAction(dlg->Button(QStringLiteral("Select"))),
                              Qt::LeftButton);
        };
    };
    ControlItem* dept = host.items.GetItem(QStringLiteral("Department"));
    auto* deptButton = host.findChild<QPushButton*>(QStringLiteral("cmdDepartment"));
    {
        // Each script lives in a block of its own and is gone before the next is created, so two
        // of them never answer the same window.
        vrtest::ModalScript pick("dlgTypeSet", pickRows({QStringLiteral("设备部")}));
        QTest::mouseClick(deptButton, Qt::LeftButton);
    }
    EXPECT_EQ(dept->Text(), QStringLiteral("设备部"));
    {
        vrtest::ModalScript pick("dlgTypeSet", pickRows({QStringLiteral("生产部")}));
        QTest::mouseClick(deptButton, Qt::LeftButton);
    }
    EXPECT_EQ(dept->Text(), QStringLiteral("设备部"));
    // Both picks were put to the code fill, ID 2 and then ID 3. The refusal of 3 is why the field
    // still shows 设备部, and the list was nevertheless refilled for both clicks.
    EXPECT_EQ(asked, (QList<int>{2, 3}));
    EXPECT_EQ(refills, 2);

    ControlItem* lines = host.items.GetItem(QStringLiteral("Lines"));
    ASSERT_TRUE(lines && lines->Grid);
    vgrid::FlexGrid* g = lines->Grid;
    // The field's grid starts with a header row and one line, 公司. Its Name and Code columns carry
    // the keys under which the picker's values are copied.
    g->SetCols(3);
    g->SetColKey(1, QStringLiteral("Name"));
    g->SetColKey(2, QStringLiteral("Code"));
    g->SetRows(2);
    g->SetTextMatrix(1, 1, QStringLiteral("公司"));
    // The tag tells the click which list to open. 51 is the list that the Department field found
    // for itself in the first test, and this grid's own name has no such list.
    lines->SetTag(51);
    {
        // Of the two names picked, 公司 is already in the grid, so the row count goes from 2 to 3
        // and not to 4.
        vrtest::ModalScript pick("dlgTypeSet", pickRows({QStringLiteral("公司"), QStringLiteral("设备部")}));
        QTest::mouseClick(host.findChild<QPushButton*>(QStringLiteral("cmdLines")), Qt::LeftButton);
    }
    // One new row for the name it did not hold, with the columns both grids share.
    ASSERT_EQ(g->Rows(), 3);
    EXPECT_EQ(g->TextMatrix(2, g->ColIndex(QStringLiteral("Name"))), QStringLiteral("设备部"));
    EXPECT_EQ(g->TextMatrix(2, g->ColIndex(QStringLiteral("Code"))), QStringLiteral("02"));
    EXPECT_GT(g->Cols(), 3); // the row link columns
}

VR_INSTANTIATE_DB_TEST(PickerTest);

// A host window as the record windows are to the department tree: it gives its rights id and takes
// the picked department.
class DeptHost : public formstest::FormHost {
    Q_OBJECT
public:
    // One entry for each call of SetControlText, so its size also tells how often the window was
    // given a pick.
    QStringList picked;
    Q_INVOKABLE int GetMsgID() const { return 16003; }
    // Joins text and ID into one string, such as 生产部#3, so a single comparison checks both. The
    // field name is ignored, and no control is changed here.
    Q_INVOKABLE void SetControlText(const QString&, const QString& text, int id) {
        picked << text + u'#' + QString::number(id);
    }
};

// Adds two tables with a parent column, the accounts and the user groups, for pickers that show a
// tree. In both, ParentID 0 marks a top-level row.
class TreePickerTest : public PickerTest {
protected:
    void SetUp() override {
        PickerTest::SetUp();
        // The base may have skipped or failed, and its return does not stop this function; without
        // a database the statements below could not run.
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_NO_FATAL_FAILURE(MakeSchema(R"(
table CW_SubjectNew
    ID long key
    ParentID long default 0
    OrderNo long
    Code text
    Name text
table Sys_UGroup
    ID long key
    ParentID long default 0
    OrderNo long
    Code text
    Name text
    IsHide long default 0
)"));
        // Registers the list under the code subname, marked as a tree. Its entries are the rows of
        // the table named in tblName, not type details.
        exec("Insert Into Pub_TypeList (ID, Code, Name, GridType, IsTree, NotDropDown, OrderNo, ParentID, "
             "tblName) Values (191, 'subname', '会计科目', 12, 1, 0, 9, 0, 'CW_SubjectNew')");
        // Account 3 stands below account 2, which gives the test one node with children and one
        // leaf under it.
        exec("Insert Into CW_SubjectNew (ID, ParentID, OrderNo, Code, Name) Values (1, 0, 1, '1001', "
             "'库存现金'), "
             "(2, 0, 2, '1002', '银行存款'), (3, 2, 1, '100201', '工商银行')");
        exec("Insert Into Sys_UGroup (ID, ParentID, OrderNo, Code, Name) Values (1, 0, 1, '01', '总公司'), "
             "(2, 1, 1, '0101', '设备部'), (3, 1, 2, '0102', '生产部')");
    }
    void TearDown() override {
        // A global switch set by one of the tests; left on, it would send the department buttons
        // of later tests to the other window.
        gSession.UseSysUGruopDept = 0;
        PickerTest::TearDown();
    }
};

// The leaf lies below a closed node, so the script opens the parent first and picks the child
// afterwards. Only the name of the account goes into the field, not its code.
TEST_P(TreePickerTest, TheSubjectTreeWritesThePickedSubjectsName) {
    formstest::FormHost host;
    QPushButton* button = pickField(host, "SubName");
    ASSERT_TRUE(button);
    ControlItem* field = host.items.GetItem(QStringLiteral("SubName"));
    auto pickLeaf = [](QWidget* w) {
        auto* dlg = static_cast<dlgTypeSet*>(w);
        QTreeWidget* tree = dlg->treeRight;
        ASSERT_TRUE(tree->isVisible());
        QTreeWidgetItem* bank = mdlIndex::NodeByKey(tree, QStringLiteral("2K"));
        ASSERT_TRUE(bank);
        // Qt gives no usable rectangle for an item under a collapsed parent, so the node is opened
        // and the pending events are run before the child is looked up and its position is taken.
        tree->expandItem(bank);
        QApplication::processEvents();
        QTreeWidgetItem* leaf = mdlIndex::NodeByKey(tree, QStringLiteral("3K"));
        ASSERT_TRUE(leaf);
        const QPoint at = tree->visualItemRect(leaf).center();
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, at);
    };
    {
        vrtest::ModalScript pick("dlgTypeSet", pickLeaf);
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_EQ(pick.shown, 1);
    }
    EXPECT_EQ(field->Text(), QStringLiteral("工商银行"));
    // A node with children is no pick: the window stays until closed, and the field keeps its text.
    {
        vrtest::ModalScript branch("dlgTypeSet", [](QWidget* w) {
            auto* dlg = static_cast<dlgTypeSet*>(w);
            QTreeWidget* tree = dlg->treeRight;
            QTreeWidgetItem* node = mdlIndex::NodeByKey(tree, QStringLiteral("2K"));
            ASSERT_TRUE(node);
            tree->setCurrentItem(node);
            QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(node).center());
            // Checked inside the script, while the picker is still open: after the click returns,
            // a window closed by the double click would look the same as one closed by the script.
            EXPECT_TRUE(dlg->isVisible());
            dlg->close();
        });
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_EQ(branch.shown, 1);
    }
    EXPECT_EQ(field->Text(), QStringLiteral("工商银行"));
}

TEST_P(TreePickerTest, DepartmentsAsUserGroupsArePickedFromTheirTree) {
    // With this switch on, the department button opens dlgTree over the user groups instead of
    // dlgTypeSet over the type list.
    gSession.UseSysUGruopDept = 1;
    DeptHost host;
    host.items.AddCtrl(CtrlType::ComboBox, QStringLiteral("DepartMent"), QStringLiteral("部门"), 120, 120,
                       2400, 300);
    host.items.AddCtrl(CtrlType::CommandButton, QStringLiteral("DepartMent"), QStringLiteral("..."), 2520,
                       120, 350, 300);
    QObject::connect(&host.items, &ControlItems::Click, &host.items,
                     [&host](ControlItem* item) { mdlControl::ClickFieldButton(host.items, item); });
    host.show();
    // The entries carry the IDs of the Sys_UGroup rows, so the text shown in the field leads to
    // its node: 设备部 is ID 2.
    mdlLinks::Forms().loadCmbList = [](QComboBox& combo, const QString&, bool clear, int) {
        if (clear) combo.clear();
        combo.addItem(QStringLiteral("总公司"), 1);
        combo.addItem(QStringLiteral("设备部"), 2);
        combo.addItem(QStringLiteral("生产部"), 3);
    };
    ControlItem* field = host.items.GetItem(QStringLiteral("DepartMent"));
    auto* button = host.findChild<QPushButton*>(QStringLiteral("cmdDepartMent"));
    ASSERT_TRUE(field && button);
    // The department shown is preselected in the tree; the one picked goes to the window.
    field->SetText(QStringLiteral("设备部"));
    QString preselected;
    {
        // Notes the node that is current when the tree opens, then picks a different one, so the
        // preselection cannot pass for the pick. The note is compared after the window has closed.
        vrtest::ModalScript pick("dlgTree", [&](QWidget* w) {
            auto* dlg = static_cast<dlgTree*>(w);
            QTreeWidget* tree = dlg->treeGroup;
            if (tree->currentItem()) preselected = tree->currentItem()->text(0);
            QTreeWidgetItem* other = mdlIndex::NodeByKey(tree, QStringLiteral("3K"));
            ASSERT_TRUE(other);
            tree->setCurrentItem(other);
            QTest::mouseClick(dlg->tbrGroup->widgetForAction(dlg->Button(QStringLiteral("Sel"))),
                              Qt::LeftButton);
        });
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_EQ(pick.shown, 1);
    }
    EXPECT_EQ(preselected, QStringLiteral("设备部"));
    // The pick arrives at the host through SetControlText with both its name and its ID.
    EXPECT_EQ(host.picked, QStringList{QStringLiteral("生产部#3")});
    // A text no department has: nothing preselected; closing the tree picks nothing.
    field->cmbBox->setCurrentIndex(-1);
    field->cmbBox->setEditText(QStringLiteral("不存在"));
    // Starts as true, so the check below passes only if the script ran and found no selection.
    bool anySelected = true;
    {
        vrtest::ModalScript none("dlgTree", [&](QWidget* w) {
            anySelected = !static_cast<dlgTree*>(w)->treeGroup->selectedItems().isEmpty();
            w->close();
        });
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_EQ(none.shown, 1);
    }
    EXPECT_FALSE(anySelected);
    // Still the one pick from before: closing the tree did not call the window again.
    EXPECT_EQ(host.picked.size(), 1);
    // Filling the list changed nothing the field showed.
    EXPECT_EQ(field->Text(), QStringLiteral("不存在"));
}

VR_INSTANTIATE_DB_TEST(TreePickerTest);

// Needs no database: a temporary folder holds both the files a user picks and the share they are
// copied to. The file dialog, the message boxes and the share settings are replaced, so one press
// of the button runs the whole way from choice to copy without waiting for input.
class AttachmentTest : public testing::Test {
protected:
    QTemporaryDir dir;
    QString share;
    // Shared between the fixture and the core links, so a test can set the path that the next file
    // dialog answers with.
    std::shared_ptr<OneFile> dialogs = std::make_shared<OneFile>();
    mdlLinks::KeepLinks<CoreLinks> keepCore{mdlLinks::Core()};
    // A copy of the global settings taken before SetUp changes them; TearDown writes it back.
    ParmsRecord savedParms = gParms;
    vrtest::TestProgramDir program;
    MsgBoxCapture boxes;
    // Declared before the items that use it as their form. Members are destroyed in reverse order,
    // so the window is still there while the items go.
    dlgInputEx window;
    ControlItems items;

    void SetUp() override {
        share = dir.filePath(QStringLiteral("share"));
        QDir().mkpath(share);
        QDir().mkpath(dir.filePath(QStringLiteral("picked")));
        mdlLinks::Core().fileDialogs = dialogs;
        // The setting is text: "1" turns the copy to the share on, and a test below uses "0" to
        // turn it off.
        gParms.UseServerShare = QStringLiteral("1");
        gParms.ServerSharePath = share;
        fileField(window, items);
    }
    void TearDown() override { gParms = savedParms; }
    // The file fields with the "..." button on the host, the button wired as the windows wire it.
    static void fileField(QWidget& host, ControlItems& on) {
        on.SetForm(&host);
        // All four boxes lie on the same spot, which does no harm because the tests only read and
        // set their text. The button starts at 2520, right of them, so nothing covers it.
        for (const char* f : {"FilePath", "FileExt", "FileName", "RelPath"})
            on.AddCtrl(CtrlType::TextBox, QString::fromLatin1(f), QString::fromLatin1(f), 120, 120, 2400, 300);
        on.AddCtrl(CtrlType::CommandButton, QStringLiteral("FilePath"), QStringLiteral("..."), 2520, 120, 350,
                   300);
        QObject::connect(&on, &ControlItems::Click, &on,
                         [&on](ControlItem* item) { mdlControl::ClickFieldButton(on, item); });
        host.show();
    }
    // The user presses the button of the field on the host; the dialog answers with file.
    static void click(QWidget& host, const QString& file, const std::shared_ptr<OneFile>& dialogs) {
        auto* button = host.findChild<QPushButton*>(QStringLiteral("cmdFilePath"));
        ASSERT_TRUE(button && button->isVisible());
        // Set before the press, because the dialog is asked and answered inside the click. An
        // empty path stands for a cancelled dialog.
        dialogs->path = file;
        QTest::mouseClick(button, Qt::LeftButton);
    }
    void click(const QString& file) { click(window, file, dialogs); }
    // Writes a file for the user to choose and returns its full path. The QFile closes on return,
    // so the content is complete before any click copies it.
    QString pickedFile(const QString& name, const QByteArray& content) {
        const QString path = dir.filePath(QStringLiteral("picked/") + name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
        return path;
    }
    static QString text(ControlItems& on, const char* field) {
        return on.GetItem(QString::fromLatin1(field))->Text();
    }
    QString text(const char* field) { return text(items, field); }
    // A file that cannot be opened gives a text of its own, so a missing copy is not mistaken for
    // an empty one.
    static QByteArray read(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(missing)");
    }
    // Every file below the folder, relative to it.
    static QStringList filesBelow(const QString& folder) {
        QStringList out;
        // Hidden files count too, so a stray copy whose name starts with a dot would also be
        // noticed.
        QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            out << QDir(folder).relativeFilePath(it.next());
        // The iterator promises no order; sorting makes the result comparable with a fixed list.
        out.sort();
        return out;
    }
};

TEST_F(AttachmentTest, TheClickCopiesTheFileIntoTheRecordsFolderUnderASafeFreeName) {
    // A name that means folders on the other system, and a record folder that climbs out.
    const QString first = pickedFile(QStringLiteral("..\\..\\evil.txt"), "first");
    // The parts that climb or stay in place are dropped and the rest is kept, so the copy goes to
    // outside/rec1 below the share.
    window.rel = QStringLiteral("../../outside/./rec1");
    click(first);
    // The window remembers the path exactly as the user chose it, while the fields show the
    // cleaned name, split into name and extension.
    EXPECT_EQ(window.mstrFileName, first);
    EXPECT_EQ(text("FilePath"), QStringLiteral("evil.txt"));
    EXPECT_EQ(text("FileName"), QStringLiteral("evil"));
    EXPECT_EQ(text("FileExt"), QStringLiteral("txt"));
    EXPECT_EQ(text("RelPath"), QStringLiteral("outside/rec1"));
    EXPECT_EQ(filesBelow(share), QStringList{QStringLiteral("outside/rec1/evil.txt")});
    EXPECT_EQ(read(share + QStringLiteral("/outside/rec1/evil.txt")), "first");
    // Looks through the whole temporary folder and not just the share, so a copy that had climbed
    // out of the share into it would count as a third.
    EXPECT_EQ(filesBelow(dir.path()).filter(QStringLiteral("evil")).size(), 2); // the picked one and the copy
    // The same name again: the stored file is another record's too, the copy gets a name of its own.
    click(pickedFile(QStringLiteral("evil.txt"), "second"));
    EXPECT_EQ(text("FilePath"), QStringLiteral("evil(1).txt"));
    EXPECT_EQ(text("FileName"), QStringLiteral("evil(1)"));
    EXPECT_EQ(read(share + QStringLiteral("/outside/rec1/evil.txt")), "first");
    EXPECT_EQ(read(share + QStringLiteral("/outside/rec1/evil(1).txt")), "second");
    // A cancelled dialog forgets the file in the window; the fields and the copies stay.
    click(QString());
    EXPECT_EQ(window.mstrFileName, QString());
    EXPECT_EQ(text("FilePath"), QStringLiteral("evil(1).txt"));
    EXPECT_EQ(filesBelow(share).size(), 2);
    // Neither the renamed copy nor the cancelled dialog is worth a message to the user.
    EXPECT_EQ(boxes.Count(), 0);
}

// A plain host has no GetRelPath to ask, so the record folder is empty and the file goes straight
// into the share. The name without a dot also shows that the extension field becomes empty.
TEST_F(AttachmentTest, OutsideTheInputWindowTheCopyLandsInTheRootOfTheShare) {
    formstest::FormHost host;
    ControlItems& on = host.items;
    fileField(host, on);
    // An old value that must be cleared; left in place, it would point to a folder where the copy
    // is not.
    on.GetItem(QStringLiteral("RelPath"))->SetText(QStringLiteral("old"));
    click(host, pickedFile(QStringLiteral("plan"), "p"), dialogs);
    EXPECT_EQ(text(on, "FilePath"), QStringLiteral("plan"));
    EXPECT_EQ(text(on, "FileName"), QStringLiteral("plan"));
    EXPECT_EQ(text(on, "FileExt"), QString());
    EXPECT_EQ(text(on, "RelPath"), QString());
    EXPECT_EQ(filesBelow(share), QStringList{QStringLiteral("plan")});
    EXPECT_EQ(read(share + QStringLiteral("/plan")), "p");
}

// FilePath then holds the full path of the user's own file, because there is no copy to name. Name
// and extension are still split off, giving manual and pdf.
TEST_F(AttachmentTest, WithoutTheShareTheFieldKeepsThePathAndNothingIsCopied) {
    gParms.UseServerShare = QStringLiteral("0");
    const QString file = pickedFile(QStringLiteral("manual.pdf"), "x");
    click(file);
    EXPECT_EQ(text("FilePath"), file);
    EXPECT_EQ(text("FileName"), QStringLiteral("manual"));
    EXPECT_EQ(text("FileExt"), QStringLiteral("pdf"));
    EXPECT_TRUE(filesBelow(share).isEmpty());
}

TEST_F(AttachmentTest, AShareThatCannotBeMadeOrACopyThatFailsLeavesTheFields) {
    // An ordinary file. No folder can be created below it, which makes the share in the first case
    // impossible to set up.
    const QString blocker = dir.filePath(QStringLiteral("blocker"));
    {
        QFile f(blocker);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    const QString told =
        QStringLiteral("创建文件失败，请确定服务器是否开放了文件上传权限，正确设置服务器共享问题！");
    // One way for the copy to fail, with what the user is told. The first two cases fail over the
    // share and show the message; the last one fails at the copy and leaves only a log entry.
    struct Case {
        const char* name;
        QString root;
        bool fileThere; // false: the chosen file is gone before the copy
        QString message; // empty: only the error log tells
    };
    const Case cases[] = {
        {"a file where the share goes", blocker + QStringLiteral("/share"), true, told},
        {"no share set", QString(), true, told},
        {"the chosen file gone", share, false, QString()},
    };
    window.rel = QStringLiteral("rec1");
    for (const Case& c : cases) {
        // Filled again for each case, so a field that was written or emptied in the failed attempt
        // stands out.
        for (const char* f : {"FilePath", "FileExt", "FileName", "RelPath"})
            items.GetItem(QString::fromLatin1(f))->SetText(QStringLiteral("before"));
        gParms.ServerSharePath = c.root;
        QString file = pickedFile(QStringLiteral("a.txt"), "A");
        // The picked file is removed and a name that was never created is chosen instead, so the
        // share can be made but there is nothing to copy.
        if (!c.fileThere) {
            QFile::remove(file);
            file = dir.filePath(QStringLiteral("picked/gone.txt"));
        }
        boxes.Clear();
        // The log carries over from case to case, so only the part added after this point is
        // searched.
        const QByteArray logBefore = program.ErrorLog();
        click(file);
        // The window keeps the chosen path even when the copy fails; only the four fields have to
        // stay as they were.
        EXPECT_EQ(window.mstrFileName, file) << c.name;
        for (const char* f : {"FilePath", "FileExt", "FileName", "RelPath"})
            EXPECT_EQ(text(f), QStringLiteral("before")) << c.name << f;
        EXPECT_TRUE(filesBelow(dir.path()).filter(QStringLiteral("rec1")).isEmpty()) << c.name;
        if (c.message.isEmpty()) {
            EXPECT_EQ(boxes.Count(), 0) << c.name;
            EXPECT_TRUE(program.ErrorLog().mid(logBefore.size()).contains("CtrlItems_Click")) << c.name;
        } else {
            // Must hold before the next lines, since back() needs at least one message.
            ASSERT_EQ(boxes.Count(), 1) << c.name;
            EXPECT_EQ(boxes.LastPrompt(), c.message) << c.name;
            EXPECT_EQ(boxes.Messages().back().ButtonSet(), vbOKOnly) << c.name;
        }
    }
}

// Both kinds of slash separate folders whatever the system, and only the last part survives as a
// file name. A name with nothing usable left becomes an underscore, so the result is not empty.
TEST(SafeNames, UserTextNeverNamesAFolder) {
    const std::pair<const char*, const char*> names[] = {{"..\\..\\evil.txt", "evil.txt"},
                                                         {"../x.doc", "x.doc"},
                                                         {"..", "_"},
                                                         {"...doc", "_.doc"},
                                                         {"a:b*c?.txt", "a_b_c_.txt"},
                                                         {"  ", "_"},
                                                         {"报告.docx", "报告.docx"}};
    for (const auto& [in, out] : names)
        EXPECT_EQ(mdlFile::SafeFileName(QString::fromUtf8(in)), QString::fromUtf8(out)) << in;
    // The .. parts are dropped, not resolved: resolving a/../b would lose the a, but the result
    // keeps it as a/b/c.
    EXPECT_EQ(mdlFile::SafeRelPath(QStringLiteral("..\\a/../b/./c")), QStringLiteral("a/b/c"));
    // When nothing is left, the path is empty, which means the root of the share.
    EXPECT_EQ(mdlFile::SafeRelPath(QStringLiteral("/../..")), QString());
}

} // namespace

#include "field_pickers_test.moc"
