// Loading the user settings: defaults, conversions of stored texts, and the default folders.
#include "app/print_info.h"
#include "app/session.h"
#include "app/soft_const.h"
#include "app/user_settings.h"
#include "app/wow64.h"
#include "core/app_info.h"
#include "core/core_links.h"
#include "core/file_dialogs.h"
#include "core/settings_store.h"
#include "support/user_store.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Gives each test a temporary root with an app and a home folder, its own settings files and a
// fixed default printer. The settings, paths and title are shared by the whole process, so SetUp
// points them at the root and TearDown puts them back. The tests store texts with SaveRegSetting,
// call LoadSysSetting and compare gSettings, the folders on disk and the error log.
class UserSettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(root.isValid());
        appDir = root.filePath("app");
        home = root.filePath("home");
        ASSERT_TRUE(QDir().mkpath(appDir));
        ASSERT_TRUE(QDir().mkpath(home));
        // Read before InitSoftConst, so that TearDown restores the title that was set before this
        // test.
        oldTitle = mdlApp::AppTitle();
        mdlSoftParm::InitSoftConst();
        mdlApp::SetAppPath(appDir);
        mdlSystem::SetProductRoot(home);
        // The reset comes before the store, registry path and ini file are set, so these start
        // without leftovers from an earlier test.
        mdlReg::ResetForTest();
        userStore.Use(root.filePath("user.ini"));
        mdlReg::InitRegPath("SOFTWARE\\Test\\vrequip", "Postion", "Setting");
        mdlReg::SetRegIni(appDir + "/Config.ini");
        // A fixed name makes the results independent of the printers installed on the machine.
        gPrint.SetDftPrinterSourceForTest([] { return QStringLiteral("前台打印机"); });
        // A number that cannot be converted keeps the old value, so a record left by another test
        // would show through.
        gSettings = UserSettingsRecord{};
    }
    void TearDown() override {
        // Some tests install a source that refers to their local counter. It must go before
        // anything asks for a printer again, because that counter ended with the test body.
        gPrint.SetDftPrinterSourceForTest({});
        mdlReg::ResetForTest();
        mdlSystem::SetProductRoot(QString());
        mdlApp::SetAppPath(QString());
        mdlApp::SetAppTitle(oldTitle);
        gSettings = UserSettingsRecord{};
    }

    // Built from the current title on each call, so it follows whatever InitSoftConst or
    // SetAppTitle last set.
    QString workFolder() const { return home + "/" + gSoftName + "/" + mdlApp::AppTitle(); }
    QString errorLog() const { return appDir + "/Log/ErrorOper.log"; }
    // Counts line ends, one for each entry. A log that cannot be opened counts as 0, which is also
    // the result when nothing was ever logged.
    int errorLines() const {
        QFile f(errorLog());
        if (!f.open(QIODevice::ReadOnly)) return 0;
        return int(f.readAll().count("\r\n"));
    }
    // Every folder and file below the temporary root, so a second load can be compared.
    QStringList tree() const {
        QStringList all;
        // Hidden entries are included, so a stray hidden file also shows up as a difference.
        QDirIterator it(root.path(), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            all << it.next();
        // The iterator promises no order, so two lists can be compared only after sorting.
        all.sort();
        return all;
    }

    QTemporaryDir root;
    vrtest::UserStore userStore;
    QString appDir;
    QString home;
    QString oldTitle;
};

TEST_F(UserSettingsTest, DefaultsWhenNothingIsStored) {
    mdlSystem::LoadSysSetting();
    const UserSettingsRecord& s = gSettings;

    const struct {
        const char* name;
        int value;
        int expected;
    } numbers[] = {{"RemindMinutes", s.RemindMinutes, 10},
                   {"ShowRemind", s.ShowRemind, 0},
                   {"ShowRemindMinutesFlag", s.ShowRemindMinutesFlag, 0},
                   {"ShowSysIcon", s.ShowSysIcon, 1},
                   {"KeyDownAppend", s.KeyDownAppend, 0},
                   {"KeyEnter", s.KeyEnter, 0},
                   {"SkinType", s.SkinType, mdlSystem::IsWow64() ? 2 : 0},
                   {"SkinFile", s.SkinFile, 0},
                   {"SkinSaveToolBar", s.SkinSaveToolBar, 0},
                   {"VisualTheme", s.VisualTheme, 2},
                   {"ShowIconSize", s.ShowIconSize, 1},
                   {"ShowHideRpt", s.ShowHideRpt, 0},
                   {"PrintByType", s.PrintByType, 0},
                   {"PrintAfter", s.PrintAfter, 0},
                   {"AutoLog", s.AutoLog, 1},
                   {"AutoCKTip", s.AutoCKTip, 1},
                   {"AutoCalcCMtlAmount", s.AutoCalcCMtlAmount, 0},
                   {"DftPriceType", s.DftPriceType, 0},
                   {"UseFZUnit", s.UseFZUnit, 0},
                   {"ImgBrowMode", s.ImgBrowMode, 1}};
    // The name is printed with a mismatch, as the two numbers alone would not tell which setting
    // is wrong.
    for (const auto& n : numbers)
        EXPECT_EQ(n.value, n.expected) << n.name;

    EXPECT_EQ(s.SkinColor, "Blue");
    EXPECT_EQ(s.SkinFontSize, "NormalSize");
    EXPECT_EQ(s.SysFontSize, "NormalSize");
    EXPECT_EQ(s.PrinterDftNamePre, "前台打印机");
    EXPECT_EQ(s.PrinterDftNameAfter, "前台打印机");
    EXPECT_TRUE(s.DftCK.isEmpty());
    EXPECT_TRUE(s.CurDept.isEmpty());

    const QString work = workFolder();
    // The defaults build on each other: the company folder lies in home, the work folder in the
    // company folder, and the picture, price, output and backup folders in the work folder. Log
    // and Report lie beside the program instead.
    EXPECT_EQ(s.DftPathCorp, home + "/" + gSoftName);
    EXPECT_EQ(s.DftPathWork, work);
    EXPECT_EQ(s.DftPathPhoto, work + "/Image");
    EXPECT_EQ(s.DftPathMtl, work + "/Price");
    EXPECT_EQ(s.DftPathOutput, work + "/Output");
    EXPECT_EQ(s.DftPathBackup, work + "/Backup");
    EXPECT_EQ(s.DftPathLog, appDir + "/Log");
    EXPECT_EQ(s.DftPathRpt, appDir + "/Report");
    // Data is created as well, although no path checked above points to it.
    for (const QString& folder : {work + "/Data", work + "/Image", work + "/Price", work + "/Output",
                                  work + "/Backup", appDir + "/Log"})
        EXPECT_TRUE(QFileInfo(folder).isDir()) << folder.toStdString();
    // The report folder gets a path but is not created, and its absence is not logged as an error.
    EXPECT_FALSE(QFileInfo::exists(appDir + "/Report"));
    EXPECT_FALSE(QFileInfo::exists(errorLog()));
}

TEST_F(UserSettingsTest, TheReminderSettingsCarryTheVariantNumber) {
    // The keys below have 106 written into them, so they reach this variant only while gSoftID is
    // 106.
    ASSERT_EQ(gSoftID, 106);
    mdlReg::SaveRegSetting("RemindMinutes106", "30");
    mdlReg::SaveRegSetting("ShowRemind106", "1");
    mdlReg::SaveRegSetting("ShowRemindMinutesFlag", "1"); // without the number: not this variant's
    mdlSystem::LoadSysSetting();
    EXPECT_EQ(gSettings.RemindMinutes, 30);
    EXPECT_EQ(gSettings.ShowRemind, 1);
    EXPECT_EQ(gSettings.ShowRemindMinutesFlag, 0);
}

TEST_F(UserSettingsTest, ThePrintSystemIsAskedOnlyForPrintersNotStored) {
    int asked = 0;
    gPrint.SetDftPrinterSourceForTest([&] {
        ++asked;
        return QStringLiteral("前台打印机");
    });
    mdlSystem::LoadSysSetting();
    EXPECT_EQ(asked, 1); // once for both settings
    EXPECT_EQ(gSettings.PrinterDftNameAfter, QStringLiteral("前台打印机"));
    mdlReg::SaveRegSetting("PrinterDftNamePre", QStringLiteral("后台打印机"));
    mdlSystem::LoadSysSetting();
    // One of the two names is still not stored, so this load asks once more: 1 + 1 = 2. The stored
    // name wins over the answer.
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(gSettings.PrinterDftNamePre, QStringLiteral("后台打印机"));
    EXPECT_EQ(gSettings.PrinterDftNameAfter, QStringLiteral("前台打印机"));
    mdlReg::SaveRegSetting("PrinterDftNameAfter", QStringLiteral("票据打印机"));
    mdlSystem::LoadSysSetting();
    EXPECT_EQ(asked, 2); // both stored: start-up does not wake the print system
    EXPECT_EQ(gSettings.PrinterDftNameAfter, QStringLiteral("票据打印机"));
}

// Start-up reads the settings without the print system and asks it once the login is done.
TEST_F(UserSettingsTest, StartUpAsksForTheDefaultPrinterAfterwards) {
    int asked = 0;
    gPrint.SetDftPrinterSourceForTest([&] {
        ++asked;
        return QStringLiteral("前台打印机");
    });
    mdlReg::SaveRegSetting("PrinterDftNameAfter", QStringLiteral("票据打印机"));
    // With false, a printer that is not stored stays empty instead of being asked for.
    mdlSystem::LoadSysSetting(false);
    EXPECT_EQ(asked, 0);
    EXPECT_TRUE(gSettings.PrinterDftNamePre.isEmpty());
    EXPECT_EQ(gSettings.PrinterDftNameAfter, QStringLiteral("票据打印机"));
    // Called twice on purpose: the second call must not ask again, and neither may replace the
    // stored name.
    mdlSystem::ReadDefaultPrinters();
    mdlSystem::ReadDefaultPrinters();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(gSettings.PrinterDftNamePre, QStringLiteral("前台打印机"));
    EXPECT_EQ(gSettings.PrinterDftNameAfter, QStringLiteral("票据打印机"));
}

TEST_F(UserSettingsTest, StoredTextsAreConvertedAndBadNumbersKeepTheOldValue) {
    // A whole setting (KeyEnter, default 0) and a leading one (AutoLog, default 1), both starting at 99.
    const struct {
        const char* stored;
        int keyEnter;
        int autoLog;
        bool logged; // only a text that is no number fails, and only for the whole setting
    } cases[] = {
        {"2.5", 2, 2, false}, {"3.5", 4, 4, false},       {"-1.5", -2, -2, false},
        {" 7", 7, 7, false},  {"12abc", 99, 12, true},    {"abc", 99, 0, true},
        {"", 0, 1, false},    {"1e3", 1000, 1000, false}, {"2147483648", 99, 99, true},
    };
    // Halves go to the even neighbour: 2.5 gives 2, 3.5 gives 4 and -1.5 gives -2. For 12abc the
    // whole setting keeps 99 and the leading one takes 12; abc has no leading digits and gives 0.
    // An empty text gives the defaults 0 and 1. 2147483648 is one more than a 32-bit int holds, so
    // both keep 99.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        // The log is removed for each case, so the count below belongs to this text alone.
        QFile::remove(errorLog());
        mdlReg::SaveRegSetting("KeyEnter", c.stored);
        mdlReg::SaveRegSetting("AutoLog", c.stored);
        // None of the stored texts converts to 99, so finding it afterwards means that the old
        // value was kept.
        gSettings.KeyEnter = 99;
        gSettings.AutoLog = 99;
        mdlSystem::LoadSysSetting();
        EXPECT_EQ(gSettings.KeyEnter, c.keyEnter);
        EXPECT_EQ(gSettings.AutoLog, c.autoLog);
        // 2147483648 fails for both settings and still leaves one line, because a load logs once
        // however many values fail.
        EXPECT_EQ(errorLines(), c.logged ? 1 : 0);
    }
}

TEST_F(UserSettingsTest, OneLogLineNamesTheLastFailure) {
    mdlReg::SaveRegSetting("KeyEnter", "x");
    // Too large for a 32-bit int, while x above is no number at all. The two failures differ in
    // kind, so the word Overflow in the log shows which one was kept.
    mdlReg::SaveRegSetting("UseFZUnit", "99999999999");
    mdlSystem::LoadSysSetting();
    ASSERT_EQ(errorLines(), 1);
    QFile f(errorLog());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray line = f.readAll();
    EXPECT_TRUE(line.contains(" mdlMain.LoadSysSetting")) << line.toStdString();
    EXPECT_TRUE(line.contains("Overflow")) << line.toStdString();
}

TEST_F(UserSettingsTest, AWorkFolderWithoutParentIsLeftMissingAndTheLoadGoesOn) {
    // Neither missing nor parent exists. The load does not create a chain of parents for a stored
    // work folder, so nothing may appear below the root here.
    const QString work = root.filePath("missing/parent/work");
    mdlReg::SaveRegSetting("DftPathWork", work);
    mdlReg::SaveRegSetting("DftPriceType", "3");
    mdlSystem::LoadSysSetting();
    EXPECT_EQ(gSettings.DftPathWork, work);
    // The folders below still take their paths from the stored work folder, even though it could
    // not be created.
    EXPECT_EQ(gSettings.DftPathPhoto, work + "/Image");
    EXPECT_FALSE(QFileInfo::exists(root.filePath("missing")));
    EXPECT_TRUE(QFileInfo(appDir + "/Log").isDir());
    EXPECT_EQ(gSettings.DftPriceType, 3);
    // The work folder and those inside it are all absent, yet the load writes a single line.
    EXPECT_EQ(errorLines(), 1);
}

TEST_F(UserSettingsTest, PresentFoldersAreLeftAloneAndASecondLoadChangesNothing) {
    const QString work = workFolder();
    // Made before the first load, so the load meets a work folder that is partly there and has to
    // add the rest around it.
    ASSERT_TRUE(QDir().mkpath(work + "/Backup"));
    QFile keep(work + "/Backup/keep.bak");
    ASSERT_TRUE(keep.open(QIODevice::WriteOnly));
    keep.write("data");
    keep.close();
    mdlReg::SaveRegSetting("KeyEnter", "2");

    mdlSystem::LoadSysSetting();
    // A copy, because the second load writes into gSettings again.
    const UserSettingsRecord first = gSettings;
    const QStringList after = tree();
    mdlSystem::LoadSysSetting();

    EXPECT_EQ(tree(), after);
    QFile again(work + "/Backup/keep.bak");
    ASSERT_TRUE(again.open(QIODevice::ReadOnly));
    // The content proves that the folder was not removed and made anew.
    EXPECT_EQ(again.readAll(), "data");
    EXPECT_EQ(gSettings.KeyEnter, 2);
    EXPECT_EQ(gSettings.DftPathWork, first.DftPathWork);
    EXPECT_EQ(gSettings.DftPathBackup, first.DftPathBackup);
    EXPECT_EQ(gSettings.AutoLog, first.AutoLog);
    EXPECT_FALSE(QFileInfo::exists(errorLog()));
}

TEST_F(UserSettingsTest, ANewCompanyFolderKeepsTheWorkFolderInUse) {
    mdlSystem::LoadSysSetting();
    const QString work = gSettings.DftPathWork;
    ASSERT_TRUE(QFileInfo(work).isDir());
    // The work folder is in use but not stored: so far it is just a default worked out from the
    // company folder.
    EXPECT_TRUE(mdlReg::GetRegSetting("DftPathWork").toString().isEmpty());

    const QString corp = root.filePath("corp");
    mdlReg::SaveRegSetting("DftPathCorp", corp);
    mdlSystem::LoadSysSetting();
    EXPECT_TRUE(QFileInfo(corp).isDir());
    // A new company folder would also move the default work folder, away from the files already
    // there. The load therefore stores the old path, and from then on it counts as the user's own
    // setting.
    EXPECT_EQ(mdlReg::GetRegSetting("DftPathWork").toString(), work);
    EXPECT_EQ(gSettings.DftPathWork, work);
}

} // namespace

namespace {
// Records the folder each file dialog starts in.
class FolderRecorder : public mdlFile::FileDialogProvider {
public:
    // Stays empty until a dialog is asked for, so a call that never reaches the provider fails the
    // comparison at the end.
    QString folder;
    QStringList OpenFiles(const mdlFile::FileDialogRequest& r) override {
        folder = r.folder;
        // An empty list stands for a cancelled dialog, so no file is needed and no window opens.
        return {};
    }
    QString SaveFile(const mdlFile::FileDialogRequest& r) override {
        folder = r.folder;
        return {};
    }
    QString Folder(const mdlFile::FolderDialogRequest&) override { return {}; }
};

TEST_F(UserSettingsTest, FileDialogsStartInTheLoadedFolders) {
    mdlSystem::LoadSysSetting();
    auto recorder = std::make_shared<FolderRecorder>();
    // Taken before the two links below are replaced, since Core() is shared with the other tests.
    mdlLinks::KeepLinks keep(mdlLinks::Core());
    mdlLinks::Core().fileDialogs = recorder;
    mdlLinks::Core().defaultFolder = mdlSystem::DefaultFolder;
    mdlFile::ShowOpenFileDialog(QString(), QStringLiteral("grd"));
    // Both sides are cleaned, so a trailing or doubled slash does not count as a difference.
    EXPECT_EQ(QDir::cleanPath(recorder->folder), QDir::cleanPath(gSettings.DftPathWork));
}
} // namespace
