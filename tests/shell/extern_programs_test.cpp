// External programs, the tool program, addresses and the help pages.
#include "shell_fixture.h"

#include "core/app_info.h"
#include "core/ini_file.h"
#include "shell/extern_programs.h"

#include <QTemporaryDir>
#include <QTextBrowser>
#include <gtest/gtest.h>

using apptest::AppFolder;

namespace {

// Replaces the two hooks through which programs are started and targets handed to the desktop, so
// nothing really runs; the calls are noted and reported as successful. keep copies the old hooks
// before the constructor body changes them, and the destructor puts them back. The hooks hold a
// pointer to this object, so it has to stay in place while they are installed.
struct Started {
    std::vector<std::pair<QString, QStringList>> programs;
    std::vector<QString> opened;
    mdlSystem::ExternLinks keep = mdlSystem::Extern();
    Started() {
        mdlSystem::Extern().startProgram = [this](const QString& p, const QStringList& a) {
            programs.emplace_back(p, a);
            return true;
        };
        mdlSystem::Extern().openTarget = [this](const QString& t) {
            opened.push_back(t);
            return true;
        };
    }
    ~Started() { mdlSystem::Extern() = keep; }
};

} // namespace

TEST(ExternPrograms, OnlyTheRunInformationFilesProgramsRun) {
    AppFolder folder;
    // Set outright and not left to the system's defaults. If others could write to the file, the
    // runs below would be refused.
    QFile::setPermissions(folder.ini, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    Started started;
    const QString exe = QStringLiteral("/bin/true");
    // Entry n serves command 1651 + n, so 1653 takes the third one. The part before the bar is
    // what gets started or opened.
    gExternExe = {QStringLiteral("/bin/true|一"), QString(), exe + QStringLiteral("|第三"), exe,
                  folder.ini + QStringLiteral("|文档")};
    mdlSystem::RunExternExe(1653);
    mdlSystem::RunExternExe(1652); // empty: nothing
    mdlSystem::RunExternExe(1654); // no "|": the whole text
    mdlSystem::RunExternExe(1650); // outside 1651-1655
    mdlSystem::RunExternExe(1656);
    mdlSystem::RunExternExe(1655); // a document opens with the desktop's handler
    // Of the six calls only 1653 and 1654 start a program; 1655 goes to openTarget instead.
    ASSERT_EQ(started.programs.size(), 2u);
    EXPECT_EQ(started.programs[0].first, exe);
    EXPECT_TRUE(started.programs[0].second.isEmpty());
    EXPECT_EQ(started.programs[1].first, exe);
    EXPECT_EQ(started.opened, std::vector<QString>{folder.ini});
    EXPECT_EQ(folder.boxes.Count(), 0);
    // A run-information file that others may change names no program that runs.
    QFile::setPermissions(folder.ini,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::WriteOther);
    // The entry for 1651 names a program that exists, so only the file's permissions stand in its
    // way.
    mdlSystem::RunExternExe(1651);
    EXPECT_EQ(started.programs.size(), 2u);
    EXPECT_TRUE(folder.boxes.LastPrompt().contains(QStringLiteral("不予运行")));
    gExternExe = {};
}

TEST(ExternPrograms, TheToolProgramRunsWithItsNumber) {
    AppFolder folder;
    Started started;
    const QString tool = QDir(folder.bin).filePath(QStringLiteral("ReRade.exe"));
    mdlSystem::RunToolExe(1030);
    EXPECT_EQ(folder.boxes.LastPrompt(),
              QStringLiteral("文件[") + tool + QStringLiteral("]丢失，请重装或者修复后再运行！"));
    EXPECT_TRUE(started.programs.empty());
    QFile f(tool);
    // An empty file will do, as the tool only has to exist and the hook starts nothing.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    // The tool's numbers do not follow the order of the commands, 1104 giving 1 and 1027 giving 2,
    // so each pair is written out.
    for (auto [id, number] : {std::pair{1104, "1"}, {1027, "2"}, {1030, "3"}, {1028, "4"}, {1160, "5"}}) {
        mdlSystem::RunToolExe(id);
        ASSERT_FALSE(started.programs.empty());
        EXPECT_EQ(started.programs.back().first, tool);
        EXPECT_EQ(started.programs.back().second, QStringList{QString::fromLatin1(number)});
    }
    // 1026 is not a command of this tool: the count stays at five, and the single message is still
    // the one about the missing file.
    mdlSystem::RunToolExe(1026);
    EXPECT_EQ(started.programs.size(), 5u);
    EXPECT_EQ(folder.boxes.Count(), 1);
}

// No calculator or text editor on the desktop: nothing starts and nothing is said.
TEST(ExternPrograms, AMissingDesktopToolIsPassedOverInSilence) {
    AppFolder folder;
    Started started;
    const QByteArray path = qgetenv("PATH");
    QTemporaryDir empty;
    // With an empty folder as the whole search path no desktop tool can be found. The old path is
    // restored before the final checks, so later tests find their programs again.
    qputenv("PATH", empty.path().toLocal8Bit());
    for (int id : {1026, 1185})
        EXPECT_FALSE(mdlSystem::RunDesktopTool(id));
    qputenv("PATH", path);
    EXPECT_TRUE(started.programs.empty());
    EXPECT_EQ(folder.boxes.Count(), 0);
}

// From the tools menu: a tool program that does not start, a program that does not start and a
// document the desktop cannot open are passed over; nothing is shown and nothing else happens.
TEST(ExternPrograms, ProgramsThatDoNotStartArePassedOverInSilence) {
    AppFolder folder;
    QFile::setPermissions(folder.ini, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const QString tool = QDir(folder.bin).filePath(QStringLiteral("ReRade.exe"));
    QFile f(tool);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    gExternExe = {QString(), QString(), QStringLiteral("/bin/true|第三"), QString(),
                  folder.ini + QStringLiteral("|文档")};
    // Wanted here for its destructor: the hooks set below replace its own, and it restores the
    // original ones at the end.
    Started keep;
    std::vector<QString> tried;
    mdlSystem::Extern().startProgram = [&tried](const QString& p, const QStringList& a) {
        // Joined with a space, so a program without arguments leaves one at its end, as in
        // "/bin/true ".
        tried.push_back(p + u' ' + a.join(u' '));
        return false;
    };
    mdlSystem::Extern().openTarget = [&tried](const QString& t) {
        tried.push_back(t);
        return false;
    };
    shelltest::SetRights(true, {});
    frmMain w;
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    // Counted before the commands run, so a page opened by any of them would show as a difference.
    const auto windowsBefore = w.MDIClient->subWindowList().size();
    for (int id : {1030, 1653, 1655}) {
        CommandBarControl* entry = w.CmdBars->ActiveMenuBar()->FindControl(id, true);
        ASSERT_TRUE(entry && entry->Action()) << id;
        entry->Action()->trigger();
    }
    EXPECT_EQ(tried, (std::vector<QString>{tool + QStringLiteral(" 3"), QStringLiteral("/bin/true "), folder.ini}));
    EXPECT_EQ(folder.boxes.Count(), 0) << folder.boxes.LastPrompt().toStdString();
    EXPECT_EQ(w.MDIClient->subWindowList().size(), windowsBefore);
    EXPECT_TRUE(w.isVisible());
    gExternExe = {};
    // The rights set above are held globally and are dropped so that the next test does not
    // inherit them.
    gPermCache.reset();
}

TEST(ExternPrograms, AddressesAreTrimmedAndHelpPagesShown) {
    AppFolder folder;
    Started started;
    QString address = QStringLiteral("  https://example.org/a b  ");
    mdlSystem::GoWebURL(address);
    // GoWebURL trims the caller's own string, and the space inside the address stays.
    EXPECT_EQ(address, QStringLiteral("https://example.org/a b"));
    EXPECT_EQ(started.opened, std::vector<QString>{address});

    frmMain w;
    mdlSystem::ShowHelpFile(&w);
    EXPECT_EQ(folder.boxes.LastPrompt(), QStringLiteral("无法显示帮助文件[") + mdlSystem::HelpFilePath() +
                                             QStringLiteral("]，该工程没有相关联的帮助。"));
    // The help path names a folder, and index.html in it is enough for the pages to show.
    QDir().mkpath(mdlSystem::HelpFilePath());
    QFile page(QDir(mdlSystem::HelpFilePath()).filePath(QStringLiteral("index.html")));
    ASSERT_TRUE(page.open(QIODevice::WriteOnly));
    // The heading is written as UTF-8 bytes and the page declares no encoding, so the check below
    // also shows that it is read as UTF-8.
    page.write("<html><body><h1>\xe7\x9b\xae\xe5\xbd\x95</h1></body></html>");
    page.close();
    mdlSystem::ShowHelpFile(&w);
    auto* browser = w.findChild<QTextBrowser*>(QStringLiteral("txtHelp"));
    ASSERT_TRUE(browser);
    EXPECT_TRUE(browser->toPlainText().contains(QStringLiteral("目录")));
    EXPECT_FALSE(browser->openExternalLinks());
}
