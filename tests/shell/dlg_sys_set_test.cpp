// The system options window as an administrator meets it: the pages and the tree, each option's
// key and encoding through load, Apply and reload, the refusal of other users, a failed parameter
// write that is only logged and leaves the parameters as they were, the folders, the colours and
// the connection test.
#include "shell_fixture.h"

#include "app/sys_parms.h"
#include "app/user_settings.h"
#include "core/core_links.h"
#include "core/error_log.h"
#include "core/file_dialogs.h"
#include "core/ini_file.h"
#include "core/item_roles.h"
#include "core/password_text.h"
#include "core/settings_store.h"
#include "platform/db/db_driver.h"
#include "platform/grid/flex_grid.h"
#include "platform/vb/codepage.h"
#include "shell/color_settings.h"
#include "shell/dlg_sys_set.h"
#include "support/fail_each_statement.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QClipboard>
#include <QKeyEvent>
#include <QGroupBox>
#include <QTabBar>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace shelltest;

namespace {

// The folder picker answers with a set folder (empty: cancelled) and remembers where it started.
class PickedFolder : public mdlFile::FileDialogProvider {
public:
    QString folder;
    QStringList started;
    QStringList OpenFiles(const mdlFile::FileDialogRequest&) override { return {}; }
    QString SaveFile(const mdlFile::FileDialogRequest&) override { return {}; }
    // The start folder is noted before the answer is given, so a cancelled pick leaves its trace
    // as well. The answer is read at the time of the call, which lets a test change it between two
    // picks.
    QString Folder(const mdlFile::FolderDialogRequest& r) override {
        started << r.initialFolder;
        return folder;
    }
};

// A click on a check box or option button where its mark is: a box stretched by its layout takes
// clicks only on its mark and text.
void press(QAbstractButton* b) {
    // Six pixels from the left edge at half height falls on the mark. The centre of a stretched
    // box can lie in the blank space behind its text, where a click changes nothing.
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(6, b->height() / 2));
}

// Adds to the account set of the base fixture a fixed product number, a product root inside the
// test's folder, freshly loaded settings and parameters, and a scripted folder picker. Tests drive
// the window held in dlg and then look into the stores themselves: setting() for the user
// settings, parm() for the parameter table and folder->iniValue() for the run information file.
class SysSetTest : public AccountSetTest {
protected:
    void SetUp() override {
        AccountSetTest::SetUp();
        // A skip or a fatal failure in the base only returns from the base's SetUp, so it has to
        // be asked for here. The lines below need the folder and the connection which the base
        // prepares.
        if (IsSkipped() || HasFatalFailure()) return;
        savedSoftID = gSoftID;
        // Set before anything is loaded. The names of the reminder settings end in this number, as
        // in ShowRemind106, and it also decides whether the kitchen page is offered.
        gSoftID = 106;
        mdlSystem::SetProductRoot(folder->dir.filePath(QStringLiteral("home")));
        QDir().mkpath(folder->dir.filePath(QStringLiteral("home")));
        mdlSystem::LoadSysSetting();
        mdlSystem::InitParmTable(); // the rows a new account set starts with
        // Must follow InitParmTable: it reads into gParms the rows that were just made, and the
        // window is filled from what the session holds.
        mdlSystem::LoadSysParms();
        picker = std::make_shared<PickedFolder>();
        mdlLinks::Core().fileDialogs = picker;
    }
    void TearDown() override {
        // The window goes first, while the globals it works with still have their values and
        // before the base fixture is taken down.
        dlg.reset();
        // The colour test installs lambdas that refer to its local variables. Left in place, they
        // would point to variables that no longer exist.
        mdlColor::ColorDialog() = nullptr;
        mdlSystem::SetProductRoot(QString());
        gSoftID = savedSoftID;
        // The parameters are global and outlive the fixture, so they are emptied to keep one
        // test's values out of the next.
        gParms = ParmsRecord();
        gParmCache.clear();
        AccountSetTest::TearDown();
    }
    // Makes a fresh window and lets go of the one from an earlier call, so a second call shows
    // what is read back rather than what was left in the controls. It waits until the window is
    // exposed because clicks and visibility checks need a window that is laid out and on screen.
    dlgSysSet& open() {
        dlg = std::make_unique<dlgSysSet>();
        dlg->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(dlg.get()));
        return *dlg;
    }
    // Asks the database instead of gParms or the parameter cache, so a value found here has really
    // been written.
    QString parm(const QString& code) {
        return conn().Scalar(QStringLiteral("Select Value From Pub_ParmSet Where Code=?"), {code}).toString();
    }
    // The marker tells a name that was never stored from one stored with an empty text, which an
    // empty default could not do.
    QString setting(const QString& name) { return mdlReg::GetRegSetting(name, QStringLiteral("<none>")).toString(); }
    // Looks for the key kept in the item's data, not for its caption. Null means the tree does not
    // offer that page, and some tests ask exactly that.
    QTreeWidgetItem* node(const QString& key) {
        for (QTreeWidgetItemIterator it(dlg->treeNavigate); *it; ++it)
            if ((*it)->data(0, vb::kNodeKeyRole).toString() == key) return *it;
        return nullptr;
    }
    // Goes through a real click, so the tree's own selection handling runs. The item is scrolled
    // into view first, as the rectangle of an item outside the viewport cannot be hit. ASSERT_TRUE
    // leaves only this helper: after a missing node the calling test is marked failed but goes on.
    void clickNode(const QString& key) {
        QTreeWidgetItem* n = node(key);
        ASSERT_TRUE(n) << key.toStdString();
        dlg->treeNavigate->scrollToItem(n);
        QTest::mouseClick(dlg->treeNavigate->viewport(), Qt::LeftButton, {},
                          dlg->treeNavigate->visualItemRect(n).center());
    }
    // Replaces the text by key presses, so whatever the box does with single keys takes effect.
    // setText would go past that handling.
    void retype(QLineEdit* box, const QString& text) {
        box->selectAll();
        QTest::keyClick(box, Qt::Key_Backspace);
        // Typed one character at a time; characters outside ASCII arrive as input methods send them.
        for (const QChar c : text) {
            if (c.unicode() < 128) {
                QTest::keyClicks(box, QString(c));
                continue;
            }
            // Such a character has no key of its own, so the event carries key code 0 and the text
            // alone, and the line edit inserts the text.
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(box, &press);
        }
    }
    // Every row of the parameter table, code to value.
    std::map<QString, QString> parmTable() {
        // A map puts the rows in order of their code, so two snapshots can be compared whatever
        // order the database returns them in. A recordset that did not open gives an empty map.
        std::map<QString, QString> out;
        auto rs = conn().OpenRecordsetP(QStringLiteral("Select Code, Value From Pub_ParmSet"), {});
        for (; rs && !rs->EOF_(); rs->MoveNext())
            out[rs->Value(QStringLiteral("Code")).toString()] = rs->Value(QStringLiteral("Value")).toString();
        return out;
    }
    // gSoftID is shared by the whole test program, so TearDown puts back the number found here.
    int savedSoftID = 0;
    // Shared with mdlLinks::Core(), which passes the folder requests to it. The fixture keeps its
    // own pointer to set the answer and read the start folders.
    std::shared_ptr<PickedFolder> picker;
    std::unique_ptr<dlgSysSet> dlg;
};

TEST_P(SysSetTest, TreeAndPages) {
    // Stored before the window is made, because the window picks its opening page from this
    // setting.
    mdlReg::SaveRegSetting(QStringLiteral("SysKey"), QStringLiteral("03K"));
    open();
    // Two roots; six pages under them in this product, no kitchen printing.
    ASSERT_EQ(dlg->treeNavigate->topLevelItemCount(), 2);
    // Gathers the captions of both roots in tree order, so one comparison checks the number, the
    // order and the wording of the pages.
    QStringList children;
    for (int r = 0; r < 2; ++r) {
        QTreeWidgetItem* root = dlg->treeNavigate->topLevelItem(r);
        EXPECT_TRUE(root->isExpanded());
        for (int i = 0; i < root->childCount(); ++i)
            children << root->child(i)->text(0);
    }
    EXPECT_EQ(children, (QStringList{"进销存设置", "操作设置", "文件设置", "颜色设置", "提醒设置", "版本设置"}));
    EXPECT_EQ(node(QStringLiteral("08K")), nullptr);
    // With the tab bar hidden the tab widget is only a stack of pages, and the tree is what moves
    // the user between them.
    EXPECT_TRUE(dlg->TabMain->tabBar()->isHidden());
    // The page last used opens.
    EXPECT_EQ(dlg->TabMain->currentIndex(), dlg->PageOf(QStringLiteral("03K")));
    EXPECT_EQ(dlg->lblCaption->text(), QStringLiteral("颜色设置"));
    clickNode(QStringLiteral("07K"));
    EXPECT_EQ(dlg->mstrCurSysKey, QStringLiteral("07K"));
    EXPECT_EQ(dlg->lblCaption->text(), QStringLiteral("版本设置"));
    // A root leaves the page and the key as they are.
    clickNode(QStringLiteral("0K"));
    clickNode(QStringLiteral("1K"));
    EXPECT_EQ(dlg->mstrCurSysKey, QStringLiteral("07K"));
    EXPECT_EQ(dlg->TabMain->currentIndex(), dlg->PageOf(QStringLiteral("07K")));
    // The hidden frames stay hidden; the single-user edition hides the connection.
    EXPECT_FALSE(dlg->frameSoftVer->isVisible());
    EXPECT_FALSE(dlg->frameFileServer->isVisible());
    // DBType is 0 for the single-user edition and 1 for the one with a server, and it is also the
    // index into optVersion. It depends on the engine of this run, so the first checks are worked
    // out from it; the presses after them visit both editions in a fixed order.
    const int edition = gSession.DBType; // the test's engine
    EXPECT_TRUE(dlg->optVersion[edition]->isChecked());
    EXPECT_EQ(dlg->frameConnect->isVisible(), edition == 1);
    press(dlg->optVersion[0]);
    EXPECT_FALSE(dlg->frameConnect->isVisible());
    EXPECT_FALSE(dlg->cmdTest->isVisible());
    press(dlg->optVersion[1]);
    EXPECT_TRUE(dlg->frameConnect->isVisible());
    EXPECT_TRUE(dlg->cmdTest->isVisible());
    // Apply remembers the page.
    QTest::mouseClick(dlg->cmdApply, Qt::LeftButton);
    // 07K was the last page clicked. The two roots clicked after it did not replace the key, so
    // this is what Apply has to store.
    EXPECT_EQ(setting(QStringLiteral("SysKey")), QStringLiteral("07K"));
    EXPECT_TRUE(dlg->isVisible());
    // Apply sets 1 and leaves the window open, while Cancel sets 2 and closes it.
    EXPECT_EQ(dlg->ModalResult, 1);
    QTest::mouseClick(dlg->cmdCancel, Qt::LeftButton);
    EXPECT_EQ(dlg->ModalResult, 2);
    EXPECT_FALSE(dlg->isVisible());

    // A key naming no node opens the first page; Init stores its key at once.
    for (const char* stored : {"99K", "0K", ""}) {
        // 99K matches no item, 0K is a root without a page of its own, and the empty text is no
        // key at all. All three have to end at 01K.
        mdlReg::SaveRegSetting(QStringLiteral("SysKey"), QString::fromLatin1(stored));
        open();
        EXPECT_EQ(dlg->TabMain->currentIndex(), dlg->PageOf(QStringLiteral("01K"))) << stored;
    }
    // Built by hand instead of with open(), because Init has to run before show() and its stored
    // key is checked while the window is still hidden.
    dlg = std::make_unique<dlgSysSet>();
    dlg->Init(QStringLiteral("09K"));
    EXPECT_EQ(setting(QStringLiteral("SysKey")), QStringLiteral("09K"));
    dlg->show();
    EXPECT_EQ(dlg->TabMain->currentIndex(), dlg->PageOf(QStringLiteral("09K")));
}

TEST_P(SysSetTest, KitchenPageOnlyInItsVariants) {
    for (int variant : {21, 22}) {
        gSoftID = variant;
        open();
        ASSERT_NE(node(QStringLiteral("08K")), nullptr) << variant;
        EXPECT_EQ(node(QStringLiteral("08K"))->parent(), node(QStringLiteral("1K")));
        clickNode(QStringLiteral("08K"));
        EXPECT_EQ(dlg->TabMain->currentIndex(), dlg->PageOf(QStringLiteral("08K")));
        EXPECT_TRUE(dlg->chkPrintAfter->isVisible());
        EXPECT_TRUE(dlg->framePrintByType->isVisible());
        // The box starts clear with the frame showing. Ticking it hides the frame, and Apply then
        // stores 1.
        press(dlg->chkPrintAfter);
        EXPECT_FALSE(dlg->framePrintByType->isVisible());
        QTest::mouseClick(dlg->cmdApply, Qt::LeftButton);
        EXPECT_EQ(setting(QStringLiteral("PrintAfter")), QStringLiteral("1"));
        // Puts the setting back and reloads it. Otherwise the second variant would open with the
        // box ticked and the frame hidden, and the visibility check above would fail.
        mdlReg::SaveRegSetting(QStringLiteral("PrintAfter"), 0);
        mdlSystem::LoadSysSetting();
    }
    // In this product the page is not shown nor loaded: Apply writes its controls' initial values.
    gSoftID = 106;
    // Both stored values differ from what the untouched controls hold, 1 against a clear box and a
    // name against an empty one, so it shows when Apply overwrites them.
    mdlReg::SaveRegSetting(QStringLiteral("PrintAfter"), 1);
    mdlReg::SaveRegSetting(QStringLiteral("PrinterDftNamePre"), QStringLiteral("前台"));
    mdlSystem::LoadSysSetting();
    open();
    QTest::mouseClick(dlg->cmdApply, Qt::LeftButton);
    EXPECT_EQ(setting(QStringLiteral("PrintAfter")), QStringLiteral("0"));
    const QString printer = setting(QStringLiteral("PrinterDftNamePre"));
    // An empty text and an absent entry are both accepted. What matters is that the printer name
    // stored above is gone.
    EXPECT_TRUE(printer.isEmpty() || printer == QLatin1String("<none>")) << printer.toStdString();
}

TEST_P(SysSetTest, DefaultsOfAFreshAccountSet) {
    open();
    EXPECT_TRUE(dlg->chkShowSysIcon->isChecked());
    EXPECT_FALSE(dlg->chkShowRemind->isChecked());
    EXPECT_EQ(dlg->txtRemindMinutes->text(), QStringLiteral("10"));
    EXPECT_TRUE(dlg->optEnter[0]->isChecked());
    EXPECT_EQ(dlg->cmbDftPriceType->currentIndex(), 0);
    EXPECT_EQ(dlg->txtZDDays->text(), QStringLiteral("22"));
    EXPECT_EQ(dlg->txtWHDays->text(), QStringLiteral("22"));
    EXPECT_TRUE(dlg->chkNeedAudit->isChecked());
    EXPECT_EQ(dlg->txtMoneyDecimalLen->text(), QStringLiteral("2"));
    EXPECT_TRUE(dlg->optGoodsPriceCalcType[0]->isChecked());
    EXPECT_EQ(dlg->cmbBarCodeMode->count(), 5);
    EXPECT_EQ(dlg->cmbFontSize->currentText(), QStringLiteral("14"));
    EXPECT_EQ(dlg->txtServer->text(), QStringLiteral("127.0.0.1"));
    // The folders begin at row 1, so eight rows make seven folders. Column 0 holds the caption,
    // column 1 the path, and RowData the name of the setting under which a picked folder is
    // stored.
    ASSERT_EQ(dlg->grdFilePath->Rows(), 8);
    EXPECT_EQ(dlg->grdFilePath->TextMatrix(3, 0), QStringLiteral("价格文件"));
    EXPECT_EQ(dlg->grdFilePath->RowData(3).toString(), QStringLiteral("DftPathMtl"));
    EXPECT_EQ(dlg->grdFilePath->TextMatrix(1, 1), gSettings.DftPathWork);
}

// Each case changes one control as a user does and names the store, key and text it must hold.
struct OptionCase {
    // Printed when a check fails, since all the cases share one test and the line number alone
    // would not tell them apart.
    const char* what;
    // Does nothing in the cases that look at what Apply writes without any action by the user.
    std::function<void(dlgSysSet&)> change;
    dlgSysSet::Option::Store store;
    const char* key;
    const char* expected;
    // Asked of a second window after the first has been closed. For the edition it expects the
    // session's old value, not the one just stored.
    std::function<bool(dlgSysSet&)> shownAfterReload;
};

// All the cases change the same window and are saved by one Apply, so an option that overwrites
// the key of another is noticed too. Each value is then looked up in its store, and a new window
// has to show it again.
TEST_P(SysSetTest, EachOptionThroughLoadApplyAndReload) {
    using O = dlgSysSet::Option;
    auto click = [](QAbstractButton* b) { press(b); };
    auto type = [this](QLineEdit* box, const char* text) { retype(box, QString::fromUtf8(text)); };
    // Without its row, the "missing code made" case shows that Apply adds a code the table does
    // not have. An update alone would touch no row and lose the value. The reload afterwards keeps
    // the session in step with the table.
    ASSERT_TRUE(conn().ExecuteP(QStringLiteral("Delete From Pub_ParmSet Where Code=?"), {QStringLiteral("AuditSame")}));
    mdlSystem::LoadSysParms();
    const int edition = gSession.DBType; // the test's engine
    // The edition case clicks the button that is not chosen, so the expected text is the opposite
    // of the running edition: with DBType 0 it is "1".
    const char* otherEdition = edition == 0 ? "1" : "0";
    // A click reverses the box's starting state: the tray icon box starts ticked, so one click
    // must store "0". The two chkAutoCKTip boxes stand for one setting, and clearing the second
    // clears the first. For the day counts, "12天" ends as 12 and "abc" as 0, whereas the "x" of
    // "3x" never gets into the decimal box.
    const std::vector<OptionCase> cases = {
        {"reminder", [&](dlgSysSet& d) { click(d.chkShowRemind); }, O::Setting, "ShowRemind106", "1",
         [](dlgSysSet& d) { return d.chkShowRemind->isChecked(); }},
        {"minutes", [&](dlgSysSet& d) { type(d.txtRemindMinutes, "25"); }, O::Setting, "RemindMinutes106", "25",
         [](dlgSysSet& d) { return d.txtRemindMinutes->text() == "25"; }},
        {"tray", [&](dlgSysSet& d) { click(d.chkShowSysIcon); }, O::Setting, "ShowSysIcon", "0",
         [](dlgSysSet& d) { return !d.chkShowSysIcon->isChecked(); }},
        {"enter", [&](dlgSysSet& d) { click(d.optEnter[2]); }, O::Setting, "KeyEnter", "2",
         [](dlgSysSet& d) { return d.optEnter[2]->isChecked(); }},
        {"append", [&](dlgSysSet& d) { click(d.chkAllowAppend); }, O::Setting, "KeyDownAppend", "1",
         [](dlgSysSet& d) { return d.chkAllowAppend->isChecked(); }},
        {"warehouse trimmed", [](dlgSysSet& d) { d.cmbCK->setEditText(QStringLiteral("  主仓库 ")); }, O::Setting,
         "DftCK", "主仓库", [](dlgSysSet& d) { return d.cmbCK->currentText() == QStringLiteral("主仓库"); }},
        {"price", [](dlgSysSet& d) { d.cmbDftPriceType->setCurrentIndex(3); }, O::Setting, "DftPriceType", "3",
         [](dlgSysSet& d) { return d.cmbDftPriceType->currentIndex() == 3; }},
        {"stock tip, other box", [&](dlgSysSet& d) { click(d.chkAutoCKTip[1]); }, O::Setting, "AutoCKTip", "0",
         [](dlgSysSet& d) { return !d.chkAutoCKTip[0]->isChecked() && !d.chkAutoCKTip[1]->isChecked(); }},
        {"log", [&](dlgSysSet& d) { click(d.chkAutoLog); }, O::Setting, "AutoLog", "0",
         [](dlgSysSet& d) { return !d.chkAutoLog->isChecked(); }},
        {"edition", [&](dlgSysSet& d) { click(d.optVersion[1 - edition]); }, O::Ini, "DBType", otherEdition,
         [&](dlgSysSet& d) { return d.optVersion[edition]->isChecked(); }}, // the session keeps its edition
        {"audit", [&](dlgSysSet& d) { click(d.chkNeedAudit); }, O::Parm, "NeedAudit", "0",
         [](dlgSysSet& d) { return !d.chkNeedAudit->isChecked(); }},
        {"missing code made", [&](dlgSysSet& d) { click(d.chkAuditSame); }, O::Parm, "AuditSame", "1",
         [](dlgSysSet& d) { return d.chkAuditSame->isChecked(); }},
        {"tax", [&](dlgSysSet& d) { type(d.txtCess, "17.5"); }, O::Parm, "Cess", "17.5",
         [](dlgSysSet& d) { return d.txtCess->text() == "17.5"; }},
        {"days with letters", [&](dlgSysSet& d) { type(d.txtZDDays, "12天"); }, O::Parm, "ZDDays", "12",
         [](dlgSysSet& d) { return d.txtZDDays->text() == "12"; }},
        {"days letters only", [&](dlgSysSet& d) { type(d.txtWHDays, "abc"); }, O::Parm, "WHDays", "0",
         [](dlgSysSet& d) { return d.txtWHDays->text() == "0"; }},
        {"letters dropped from a decimal box", [&](dlgSysSet& d) { type(d.txtMoneyDecimalLen, "3x"); }, O::Parm,
         "MoneyLen", "3", [](dlgSysSet& d) { return d.txtMoneyDecimalLen->text() == "3"; }},
        {"cost method", [&](dlgSysSet& d) { click(d.optGoodsPriceCalcType[2]); }, O::Parm, "GoodsPriceCalcType", "2",
         [](dlgSysSet& d) { return d.optGoodsPriceCalcType[2]->isChecked(); }},
        {"barcode", [](dlgSysSet& d) { d.cmbBarCodeMode->setCurrentIndex(2); }, O::Parm, "StrBarCodeMode",
         "FWWWWWWNNNNNC", [](dlgSysSet& d) { return d.cmbBarCodeMode->currentText() == "FWWWWWWNNNNNC"; }},
        {"natural days", [&](dlgSysSet& d) { click(d.chkUseZRDaysLY); }, O::Parm, "UseZRDaysLY", "1",
         [](dlgSysSet& d) { return d.chkUseZRDaysLY->isChecked(); }},
        {"share", [&](dlgSysSet& d) { type(d.txtServerSharePath, "//srv/共享"); }, O::Parm, "ServerSharePath",
         "//srv/共享", [](dlgSysSet& d) { return d.txtServerSharePath->text() == QStringLiteral("//srv/共享"); }},
        {"merge departments", [&](dlgSysSet& d) { click(d.chkMergeDeptGroup); }, O::Parm, "MergeDeptGroup", "1",
         [](dlgSysSet& d) { return d.chkMergeDeptGroup->isChecked(); }},
        {"pictures always as files", [](dlgSysSet&) {}, O::Parm, "ImgSaveMode", "0",
         [](dlgSysSet& d) { return d.optImgSaveMode[0]->isChecked(); }},
        {"hidden page written back", [](dlgSysSet&) {}, O::Parm, "OnlyOperMe", "0",
         [](dlgSysSet& d) { return !d.chkOnlyOperMe->isChecked(); }},
    };
    open();
    // The events go straight to each control, so its page need not be the one on show.
    for (const OptionCase& c : cases)
        c.change(*dlg);
    QTest::mouseClick(dlg->cmdApply, Qt::LeftButton);
    ASSERT_EQ(dlg->ModalResult, 1);
    for (const OptionCase& c : cases) {
        const QString key = QString::fromLatin1(c.key);
        // Each case is read from its own store and not from the session, which could hold the new
        // value without its ever having been saved.
        const QString stored = c.store == O::Parm  ? parm(key)
                               : c.store == O::Ini ? folder->iniValue(key)
                                                   : setting(key);
        EXPECT_EQ(stored, QString::fromUtf8(c.expected)) << c.what;
    }
    // The session sees the new values at once, the edition only at the next start.
    EXPECT_EQ(gParms.ZDDays, 12);
    EXPECT_EQ(gParms.MoneyLen, 3);
    EXPECT_EQ(gSettings.KeyEnter, 2);
    EXPECT_EQ(gSession.DBType, edition);
    // A second Apply writes the same again and keeps the window.
    QTest::mouseClick(dlg->cmdApply, Qt::LeftButton);
    EXPECT_EQ(parm(QStringLiteral("ZDDays")), QStringLiteral("12"));
    EXPECT_TRUE(dlg->isVisible());
    QTest::mouseClick(dlg->cmdOK, Qt::LeftButton);
    EXPECT_FALSE(dlg->isVisible());
    // This window is filled afresh, so what its controls show has made the whole way out to the
    // stores and back.
    open();
    for (const OptionCase& c : cases)
        EXPECT_TRUE(c.shownAfterReload(*dlg)) << c.what;
}

// A decimal-places box takes digits, Backspace and Delete; every other typed character, the
// clipboard keys among them, is dropped.
TEST_P(SysSetTest, DecimalBoxesTakeDigitsBackspaceAndDelete) {
    open();
    struct Case {
        const char* what;
        int key;
        Qt::KeyboardModifiers mods;
        // A key press carries a character besides its key code: 0x08 for Backspace, 0x7f for
        // Delete and 0x16 for Ctrl+V. The events are built by hand so that each carries exactly
        // this text.
        QString text; // as the desktop sends it
        // Position 2 is the end of "12". Delete starts at 0 instead, where it removes the "1" and
        // leaves "2"; at the end it would have nothing to remove.
        int cursor;
        QString expected;
    };
    const Case cases[] = {
        {"digit", Qt::Key_7, Qt::NoModifier, QStringLiteral("7"), 2, QStringLiteral("127")},
        {"letter", Qt::Key_A, Qt::NoModifier, QStringLiteral("a"), 2, QStringLiteral("12")},
        {"Backspace", Qt::Key_Backspace, Qt::NoModifier, QStringLiteral("\b"), 2, QStringLiteral("1")},
        {"Delete", Qt::Key_Delete, Qt::NoModifier, QStringLiteral("\x7f"), 0, QStringLiteral("2")},
        {"paste", Qt::Key_V, Qt::ControlModifier, QStringLiteral("\x16"), 2, QStringLiteral("12")},
    };
    // Digits on purpose: they would be welcome in the box if typed, so a paste that got through
    // would give "1234" and fail the check.
    QApplication::clipboard()->setText(QStringLiteral("34"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case starts again from "12". setText is no key press, so the filter under test
        // does not touch it.
        dlg->txtMoneyDecimalLen->setText(QStringLiteral("12"));
        dlg->txtMoneyDecimalLen->setCursorPosition(c.cursor);
        QKeyEvent press(QEvent::KeyPress, c.key, c.mods, c.text);
        QApplication::sendEvent(dlg->txtMoneyDecimalLen, &press);
        EXPECT_EQ(dlg->txtMoneyDecimalLen->text(), c.expected);
    }
}

TEST_P(SysSetTest, OnlyLoadedValuesAreWritten) {
    // A stored list index outside the list is not loaded, so Apply keeps what the store holds.
    mdlReg::SaveRegSetting(QStringLiteral("DftPriceType"), 9);
    mdlSystem::LoadSysSetting();
    // Makes sure that loading kept the odd index. Had it been corrected to a valid one, the rest
    // of the test would prove nothing.
    ASSERT_EQ(gSettings.DftPriceType, 9);
    mdlSystem::SetParmValue(QStringLiteral("ImgPath"), QStringLiteral("7"));
    mdlSystem::LoadSysParms();
    open();
    QTest::mouseClick(dlg->cmdApply, Qt::LeftButton);
    EXPECT_EQ(dlg->ModalResult, 1);
    EXPECT_EQ(setting(QStringLiteral("DftPriceType")), QStringLiteral("9"));
    EXPECT_EQ(parm(QStringLiteral("ImgPath")), QStringLiteral("7"));
    // The two values above outlived Apply because their options carry no loaded mark, and this
    // looks at the mark itself.
    for (const auto& o : dlg->Options())
        if (o.key == QLatin1String("DftPriceType") || o.key == QLatin1String("ImgPath")) {
            EXPECT_FALSE(o.loaded);
        }
}

TEST_P(SysSetTest, AFailedParameterWriteIsLoggedAndLeavesTheParameters) {
    open();
    press(dlg->chkNeedAudit);
    retype(dlg->txtZDDays, QStringLiteral("9"));
    retype(dlg->txtFtpPwd, QStringLiteral("秘密口令"));
    press(dlg->chkShowSysIcon);
    retype(dlg->txtPwd, QStringLiteral("服务器口令"));
    // Taken before the first Apply. Every failed round must leave the table equal to this
    // snapshot.
    const auto before = parmTable();
    // In each round prepare resets what the checks look at, op runs Apply with a statement made to
    // fail, and afterFailure examines what is left. landed recognises the round in which the
    // parameters did arrive, by the 9 typed above. The typed values stay in the window throughout,
    // so each Apply tries to save the same changes.
    const int failures = vrtest::FailEachStatementInTurn(
        conn(), {.prepare =
                     [&] {
                         folder->boxes.Clear();
                         // Cleared so that the 1 expected after a failure comes from this round's
                         // Apply and not from an earlier one.
                         dlg->ModalResult = 0;
                         // The box is clear, so Apply stores 0. Starting each round from 1 proves
                         // that this round wrote it.
                         mdlReg::SaveRegSetting(QStringLiteral("ShowSysIcon"), 1);
                     },
                 .op = [&] { return dlg->Apply(); },
                 .landed = [&] { return parm(QStringLiteral("ZDDays")) == QLatin1String("9"); },
                 .afterFailure =
                     [&](int) {
                         // The parameters stay as they were, nobody is told, and Apply ends as usual.
                         EXPECT_EQ(parmTable(), before);
                         EXPECT_EQ(folder->boxes.Count(), 0);
                         EXPECT_EQ(dlg->ModalResult, 1);
                         // The user settings and the connection were written before the parameters.
                         EXPECT_EQ(setting(QStringLiteral("ShowSysIcon")), QStringLiteral("0"));
                         EXPECT_EQ(mdlString::DecodeText(folder->iniValue(QStringLiteral("DBPwd"))),
                                   QStringLiteral("服务器口令"));
                         // The session must agree with the table after a failed write: still 22
                         // days although the box says 9, and still auditing although that box was
                         // clicked.
                         EXPECT_EQ(gParms.ZDDays, 22);
                         EXPECT_EQ(mdlSystem::GetParmStr(QStringLiteral("NeedAudit"), QString()),
                                   QStringLiteral("1"));
                     },
                 .maxRounds = 399});
    EXPECT_GT(failures, 40); // every parameter write was hit
    // Read after the round that went through, so the changes refused in the earlier rounds are now
    // in the table.
    EXPECT_EQ(parm(QStringLiteral("ZDDays")), QStringLiteral("9"));
    EXPECT_EQ(parm(QStringLiteral("NeedAudit")), QStringLiteral("0"));
    EXPECT_EQ(dlg->ModalResult, 1);
    // Neither password reached the log.
    QFile log(QDir(mdlFile::LogFolder()).filePath(QStringLiteral("ErrorOper.log")));
    // The log is written in code page 936. Searching its raw bytes for the Chinese passwords would
    // find nothing, and the checks below would pass without meaning.
    const QString logged = log.open(QIODevice::ReadOnly) ? vb::FromCP936(log.readAll()) : QString();
    // Proves that the log was found and the failure entered in it. If the file had not opened,
    // logged would be empty and the two checks after this one would hold by themselves.
    EXPECT_TRUE(logged.contains(QStringLiteral("SaveSysSetting")));
    EXPECT_FALSE(logged.contains(QStringLiteral("秘密口令")));
    EXPECT_FALSE(logged.contains(QStringLiteral("服务器口令")));
    // The server password is stored transformed.
    EXPECT_EQ(mdlString::DecodeText(folder->iniValue(QStringLiteral("DBPwd"))), QStringLiteral("服务器口令"));
}

TEST_P(SysSetTest, ARefusedUserSavesNothing) {
    SetRights(false, {}, {1249, 1073});
    // open() would wait for the window to be exposed and report a failure, as this window closes
    // itself.
    dlg = std::make_unique<dlgSysSet>();
    dlg->show();
    EXPECT_EQ(folder->boxes.Count(), 1);
    EXPECT_TRUE(folder->boxes.LastPrompt().startsWith(QStringLiteral("您没有权限执行此项操作")));
    // Lets the event loop run, so that a close still waiting in it is carried out before the
    // check.
    QTest::qWait(20);
    EXPECT_FALSE(dlg->isVisible());
    // Called directly, past the buttons: Apply has to refuse on its own account and not rely on
    // the window being closed.
    EXPECT_FALSE(dlg->Apply());
    EXPECT_EQ(setting(QStringLiteral("ShowSysIcon")), QStringLiteral("<none>"));
    EXPECT_EQ(setting(QStringLiteral("SysKey")), QStringLiteral("<none>"));
}

TEST_P(SysSetTest, FolderPickedIsSavedAtOnce) {
    open();
    clickNode(QStringLiteral("02K"));
    vgrid::FlexGrid* g = dlg->grdFilePath;
    const int row = 5; // 备份文件
    // Ties the row number to its setting, so a change in the order of the folders fails here and
    // not somewhere further down.
    ASSERT_EQ(g->RowData(row).toString(), QStringLiteral("DftPathBackup"));
    const QString was = g->TextMatrix(row, 1);
    // The caption column starts no edit.
    g->SetRow(row);
    g->SetCol(0);
    g->EditCell();
    EXPECT_EQ(g->EditWindow(), nullptr);
    // Opens the editor of the path cell, presses its folder button and leaves the cell with
    // Escape. As Escape abandons the edit, a path found in the store afterwards was put there by
    // the pick itself.
    auto pick = [&] {
        g->SetRow(row);
        g->SetCol(1);
        g->EditCell();
        ASSERT_NE(g->EditWindow(), nullptr);
        auto* button = g->EditWindow()->findChild<QToolButton*>(QStringLiteral("CellButton"));
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    };
    // Cancelled, or the folder already shown: nothing stored.
    picker->folder.clear();
    pick();
    picker->folder = was;
    pick();
    EXPECT_EQ(setting(QStringLiteral("DftPathBackup")), QStringLiteral("<none>"));
    // The cancelled pick was noted too, and it started at the folder shown. value(0) gives an
    // empty text if the picker was never asked, so that case fails the check instead of reading
    // past the list.
    EXPECT_EQ(picker->started.value(0), was);
    // The test never creates this folder, so finding it at the end is the program's doing.
    const QString chosen = folder->dir.filePath(QStringLiteral("新备份"));
    picker->folder = chosen;
    pick();
    EXPECT_EQ(g->TextMatrix(row, 1), chosen);
    EXPECT_EQ(setting(QStringLiteral("DftPathBackup")), chosen);
    // Cancel keeps it; the next Apply makes it the session's, creating the folder.
    QTest::mouseClick(dlg->cmdCancel, Qt::LeftButton);
    EXPECT_EQ(setting(QStringLiteral("DftPathBackup")), chosen);
    open();
    EXPECT_EQ(dlg->grdFilePath->TextMatrix(row, 1), was); // the session's value until Apply
    QTest::mouseClick(dlg->cmdApply, Qt::LeftButton);
    EXPECT_EQ(gSettings.DftPathBackup, chosen);
    EXPECT_TRUE(QFileInfo(chosen).isDir());
}

TEST_P(SysSetTest, BackgroundColourAndFontSize) {
    open();
    clickNode(QStringLiteral("03K"));
    // The colour behind the button is entry 10 of the array but is stored as ObjBackColor9, one
    // lower than its index.
    const qint32 before = gColorBack[10];
    std::vector<QString> titles;
    // Takes the place of the colour dialog, with nullopt standing for Cancel. It notes each title,
    // so the comparison below also shows that one click asks once.
    mdlColor::ColorDialog() = [&](const QColor&, const QString& title) -> std::optional<QColor> {
        titles.push_back(title);
        return std::nullopt;
    };
    QTest::mouseClick(dlg->cmdSetBackColor, Qt::LeftButton);
    EXPECT_FALSE(dlg->IsChangeColor);
    EXPECT_EQ(gColorBack[10], before);
    mdlColor::ColorDialog() = [&](const QColor&, const QString& title) -> std::optional<QColor> {
        titles.push_back(title);
        return QColor(0, 255, 0);
    };
    QTest::mouseClick(dlg->cmdSetBackColor, Qt::LeftButton);
    EXPECT_TRUE(dlg->IsChangeColor);
    // The session has the new colour as soon as it is picked, while the stored value is looked at
    // only after OK.
    EXPECT_EQ(gColorBack[10], 0x00ff00);
    EXPECT_EQ(titles, (std::vector<QString>{"背景颜色", "背景颜色"}));
    // The size box takes free text: this is the name of a Chinese type size, not a number, and it
    // must be stored as typed.
    dlg->cmbFontSize->setEditText(QStringLiteral("小四"));
    QTest::mouseClick(dlg->cmdOK, Qt::LeftButton);
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_FALSE(dlg->IsChangeColor);
    EXPECT_EQ(mdlReg::GetRegSetting(QStringLiteral("ObjBackColor9")).toLongLong(), 0x00ff00);
    EXPECT_EQ(setting(QStringLiteral("grdFontSize")), QStringLiteral("小四"));
}

TEST_P(SysSetTest, ConnectionTestAndSettings) {
    open();
    clickNode(QStringLiteral("07K"));
    // In a session of the single-user edition the connection boxes are hidden until this button is
    // chosen.
    press(dlg->optVersion[1]);
    EXPECT_TRUE(dlg->cmdTest->isVisible());
    // Nothing normally listens on port 1 of the local machine, so the attempt is refused quickly
    // instead of running into a long wait.
    retype(dlg->txtServer, QStringLiteral("127.0.0.1:1"));
    retype(dlg->txtUserName, QStringLiteral("nobody"));
    retype(dlg->txtPwd, QStringLiteral("wrong"));
    retype(dlg->txtDBName, QStringLiteral("vrdbmng"));
    QTest::mouseClick(dlg->cmdTest, Qt::LeftButton);
    ASSERT_EQ(folder->boxes.Count(), 1);
    EXPECT_TRUE(folder->boxes.LastPrompt().startsWith(QStringLiteral("连接服务器错误")));
    // The mask picks out icon bits of the style. vbExclamation is 48 and fills both of them, so a
    // critical (16) or question (32) icon would fail.
    EXPECT_EQ(folder->boxes.Messages().back().style & 0x30, vbExclamation);
    // Nothing was saved by the test.
    EXPECT_EQ(folder->iniValue(QStringLiteral("DBSource")), QStringLiteral("<missing>"));
    // These steps need a server that answers. They put right one thing at a time, first the
    // password and then the database name, so each message belongs to a single cause.
    if (isPg()) {
        vdb::Vollex11Conn server;
        // The object only carries the address and login of the test server to the text boxes and
        // is not opened here.
        vrtest::ConfigureServer(server);
        retype(dlg->txtServer, server.DataSource);
        retype(dlg->txtUserName, server.User);
        // An added letter makes the password differ from the right one whatever that is, even an
        // empty one.
        retype(dlg->txtPwd, server.Password + QStringLiteral("x"));
        QTest::mouseClick(dlg->cmdTest, Qt::LeftButton);
        EXPECT_TRUE(folder->boxes.LastPrompt().startsWith(QStringLiteral("连接服务器错误")));
        retype(dlg->txtPwd, server.Password);
        retype(dlg->txtDBName, QStringLiteral("vr_no_such_db"));
        QTest::mouseClick(dlg->cmdTest, Qt::LeftButton);
        EXPECT_EQ(folder->boxes.LastPrompt(),
                  QStringLiteral("连接服务器成功，但是数据库vr_no_such_db并不存在，建议先创建数据库！"));
        // The test itself is connected to this database, so it is sure to exist.
        retype(dlg->txtDBName, conn().Database);
        QTest::mouseClick(dlg->cmdTest, Qt::LeftButton);
        EXPECT_TRUE(folder->boxes.LastPrompt().endsWith(QStringLiteral("如果要应用新的连接设置，则必须重新启动程序！")));
    }
    // Apply: the four keys trimmed, the password transformed, re-read into the session.
    retype(dlg->txtServer, QStringLiteral("  db.example  "));
    retype(dlg->txtUserName, QStringLiteral(" vr "));
    retype(dlg->txtPwd, QStringLiteral("p'w"));
    retype(dlg->txtDBName, QStringLiteral(" 项目库 "));
    QTest::mouseClick(dlg->cmdApply, Qt::LeftButton);
    EXPECT_EQ(folder->iniValue(QStringLiteral("DBSource")), QStringLiteral("db.example"));
    EXPECT_EQ(folder->iniValue(QStringLiteral("DBUser")), QStringLiteral("vr"));
    EXPECT_EQ(mdlString::DecodeText(folder->iniValue(QStringLiteral("DBPwd"))), QStringLiteral("p'w"));
    // Decoding alone would also succeed if the password were stored as it is, so the stored text
    // has to differ from it.
    EXPECT_NE(folder->iniValue(QStringLiteral("DBPwd")), QStringLiteral("p'w"));
    EXPECT_EQ(folder->iniValue(QStringLiteral("DBProj")), QStringLiteral("项目库"));
    // Follows from the button pressed at the start, whichever edition the session runs.
    EXPECT_EQ(folder->iniValue(QStringLiteral("DBType")), QStringLiteral("1"));
    EXPECT_EQ(gSession.DBPwd, QStringLiteral("p'w"));
    EXPECT_EQ(gSession.DBProj, QStringLiteral("项目库"));
}

// A TEST_P suite does not run until it is instantiated. The database engine comes in as the
// parameter, which is why tests ask isPg() or gSession.DBType.
VR_INSTANTIATE_DB_TEST(SysSetTest);

} // namespace
