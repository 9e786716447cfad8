/*
 * Checks the open, save and folder dialog functions without showing a window. Each function builds
 * a request with title, filter, starting folder, extension and flags, hands it to the provider set
 * in mdlLinks::Core(), and turns the answer into the returned path. Saving also asks through
 * message boxes when the chosen file exists or is read-only; MsgBoxCapture answers these from a
 * queue. The links are shared state, so each test holds a KeepLinks object while it replaces them.
 */
#include "core/core_links.h"
#include "core/file_dialogs.h"
#include "core/msg_box.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <deque>

using namespace mdlFile;

namespace {

// Records what each dialog was asked and answers from queues.
class RecordingProvider : public FileDialogProvider {
public:
    // Copies of the requests in call order, to be checked after the dialog function has returned.
    std::vector<FileDialogRequest> opens, saves;
    std::vector<FolderDialogRequest> folders;
    // Stays in force for each later call until a test changes it; an empty list stands for a
    // cancelled dialog.
    QStringList openAnswer;
    // One answer for each SaveFile call, taken from the front, because one save may show the
    // dialog several times.
    std::deque<QString> saveAnswers;
    QString folderAnswer;

    QStringList OpenFiles(const FileDialogRequest& r) override {
        opens.push_back(r);
        return openAnswer;
    }
    QString SaveFile(const FileDialogRequest& r) override {
        saves.push_back(r);
        // A queue that has run out answers as if the user had cancelled. This ends a repeated
        // dialog, and it keeps front() from being called on an empty deque, which is undefined.
        if (saveAnswers.empty()) return {};
        QString a = saveAnswers.front();
        saveAnswers.pop_front();
        return a;
    }
    QString Folder(const FolderDialogRequest& r) override {
        folders.push_back(r);
        return folderAnswer;
    }
};

// Installs a fresh recording provider for each test, so no requests or answers carry over from one
// test to the next.
class FileDialogs : public testing::Test {
protected:
    void SetUp() override {
        provider = std::make_shared<RecordingProvider>();
        mdlLinks::Core().fileDialogs = provider;
        // Builds the path from the name it is asked for, so the folder in a request shows which
        // default was looked up: DftPathMtl gives /dft/DftPathMtl.
        mdlLinks::Core().defaultFolder = [](const QString& name) { return "/dft/" + name; };
    }
    // Begins with a bar because it is appended to a filter that already holds at least one pair of
    // description and pattern.
    static QString AllFiles() { return QStringLiteral("|所有文件(*.*)|*.*"); }

    std::shared_ptr<RecordingProvider> provider;
    // As a member it is constructed with the fixture, before SetUp runs, so it is made from the
    // links as they were before the test's provider and folders went in.
    mdlLinks::KeepLinks<CoreLinks> keep{mdlLinks::Core()};
};

} // namespace

TEST_F(FileDialogs, OpenKindsChooseTitleFilterAndFolder) {
    // The kind is matched without regard to case: MDB gets the title, filter and folder for mdb.
    // The kinds exe, doc and picex have a filter but no default folder, while csv and mdf get just
    // the plain title 打开.
    struct Case {
        QString kind, title, filter, folder;
    } cases[] = {
        {"exe", "选用应用程序", "应用程序(*.exe)|*.exe" + AllFiles(), ""},
        {"grd", "打开", "设计样式文件(*.grd)|*.grd" + AllFiles(), "/dft/DftPathWork"},
        {"bmp", "打开", "位图文件(*.bmp)|*.bmp|图像(*.gif)|*.gif|JPEG图像(*.jpg)|*.jpg", "/dft/DftPathWork"},
        {"MDB", "Access数据库", "Access数据库(*.mdb)|*.mdb" + AllFiles(), "/dft/DftPathWork"},
        {"lb_mdb", "鲁班算量接口", "鲁班算量接口(*.mdb)|*.mdb" + AllFiles(), "/dft/DftPathOutput"},
        {"yd_mdb", "易达招投标接口", "易达招投标接口(*.mdb)|*.mdb" + AllFiles(), "/dft/DftPathOutput"},
        {"xls", "电子表格文件", "电子表格文件(*.xls)|*.xls" + AllFiles(), "/dft/DftPathWork"},
        {"xlsx", "电子表格文件", "电子表格文件Excel(*.xls;*.xlsx)|*.xls;*.xlsx;", "/dft/DftPathWork"},
        {"sys", "打开", "系统文件(*.sys)|*.sys" + AllFiles(), "/dft/DftPathWork"},
        {"mtl", "商品价格文件", "电子表格文件(*.mtl)|*.mtl" + AllFiles(), "/dft/DftPathMtl"},
        {"ini", "打开", "INI文件(*.ini)|*.ini" + AllFiles(), "/dft/DftPathWork"},
        {"txt", "文本文件", "文本文件(*.txt)|*.txt" + AllFiles(), "/dft/DftPathBackup"},
        {"rtf", "打开", "RTF 格式(*.rtf)|*.rtf|TXT 格式(*.txt)|*.txt" + AllFiles(), "/dft/DftPathWork"},
        {"doc", "打开",
         "Word97-2003文档(*.doc)|*.doc|Word 文档(*.docx)|*.docx|RTF 格式(*.rtf)|*.rtf|TXT 格式(*.txt)|*.txt" +
             AllFiles(),
         ""},
        {"xls_mdb", "打开", "电子表格文件(*.xls)|*.xls|Access数据库(*.mdb)|*.mdb", "/dft/DftPathWork"},
        {"rpt", "打开", "报表文件(*.tab)|*.tab|报表文件(*.rpt)|*.rpt" + AllFiles(), "/dft/DftPathRpt"},
        {"tab", "打开", "报表文件(*.tab)|*.tab|报表文件(*.rpt)|*.rpt" + AllFiles(), "/dft/DftPathRpt"},
        {"fmt", "打开", "报表文件(*.tab)|*.tab|报表文件(*.rpt)|*.rpt" + AllFiles(), "/dft/DftPathRpt"},
        {"bak", "选用备份文件", "备份文件(*.bak)|*.bak" + AllFiles(), "/dft/DftPathBackup"},
        {"jpg", "选用图片文件", "图片文件(*.jpg)|*.jpg" + AllFiles(), "/dft/DftPathPhoto"},
        {"pic", "选用图片文件", "所有图片文件|*.jpg;*.bmp;*.png;*.ico;*.jpeg;*.gif;" + AllFiles(),
         "/dft/DftPathPhoto"},
        {"picex", "选用图片文件", "所有图片文件|*.jpg;*.bmp;*.png;*.ico;*.jpeg;*.gif;" + AllFiles(), ""},
        {"csv", "打开", "", ""},
        {"mdf", "打开", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind.toStdString());
        // Requests pile up in the provider, so they are cleared to make front() the request of
        // this case.
        provider->opens.clear();
        EXPECT_EQ(ShowOpenFileDialog(QString(), c.kind), QString()); // cancelled
        ASSERT_EQ(provider->opens.size(), 1u);
        const FileDialogRequest& r = provider->opens.front();
        EXPECT_EQ(r.title, c.title);
        EXPECT_EQ(r.filter, c.filter);
        EXPECT_EQ(r.folder, c.folder);
        // Opening passes the extension on in lower case, MDB as mdb, whereas saving keeps it as
        // the caller wrote it.
        EXPECT_EQ(r.defaultExt, c.kind.toLower());
        EXPECT_EQ(r.fileName, QString());
        EXPECT_EQ(r.flags, 0x80806);
    }
}

TEST_F(FileDialogs, OpenStartingFolder) {
    // For report kinds such as tab and RPT a given report folder comes first, even before the
    // folder of the path. Otherwise the folder of the path is used, and the default of the kind
    // only when there is no path. The file name in the path is not proposed: /work/in/book.xls
    // gives the folder /work/in and an empty fileName.
    struct Case {
        const char* name;
        QString path, kind, reportFolder, folder;
        bool multi;
        int flags;
    } cases[] = {
        {"folder of the path wins over the default", "/work/in/book.xls", "xls", "", "/work/in", false,
         0x80806},
        {"path ending in a separator is the folder", "C:\\In\\", "xls", "", "C:\\In", false, 0x80806},
        {"report folder replaces the default", "", "tab", "/reports", "/reports", false, 0x80806},
        {"report folder replaces even the path's", "/work/x.tab", "RPT", "/reports", "/reports", false,
         0x80806},
        {"report folder ignored for other kinds", "", "xls", "/reports", "/dft/DftPathWork", false, 0x80806},
        {"multi-select flag", "", "jpg", "", "/dft/DftPathPhoto", true, 0x80A06},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        provider->opens.clear();
        ShowOpenFileDialog(c.path, c.kind, c.multi, c.reportFolder);
        ASSERT_EQ(provider->opens.size(), 1u);
        EXPECT_EQ(provider->opens.front().folder, c.folder);
        EXPECT_EQ(provider->opens.front().fileName, QString());
        // Asking for several files changes one thing in the flags: 0x80806 + 0x200 = 0x80A06.
        EXPECT_EQ(provider->opens.front().flags, c.flags);
    }
}

TEST_F(FileDialogs, OpenResultForOneAndSeveralFiles) {
    // A single file comes back as its full path even when several were allowed, so a caller must
    // handle both forms.
    provider->openAnswer = {"/pics/a.jpg"};
    EXPECT_EQ(ShowOpenFileDialog(QString(), "jpg", true), "/pics/a.jpg");
    provider->openAnswer = {"/pics/a.jpg", "/pics/b.jpg", "/pics/照片.jpg"};
    const QString multi = ShowOpenFileDialog(QString(), "jpg", true);
    // Several files come back in one string separated by null characters, the folder first and
    // then the bare names. Three files in /pics therefore give four parts.
    EXPECT_EQ(multi.split(QChar(0)), QStringList({"/pics", "a.jpg", "b.jpg", "照片.jpg"}));
    provider->openAnswer = {"/not/there.xls"}; // a typed name comes back as typed
    EXPECT_EQ(ShowOpenFileDialog(QString(), "xls"), "/not/there.xls");
}

TEST_F(FileDialogs, SaveKindsChooseFilterFolderAndExtension) {
    struct Case {
        QString path, kind, title;
        QString expTitle, filter, folder, fileName, ext;
    } cases[] = {
        {"", "xls", "", "另存为...", "电子表格文件(*.xls)|*.xls" + AllFiles(), "/dft/DftPathOutput", "",
         "xls"},
        {"C:\\Out\\", "xls", "导出", "导出", "电子表格文件(*.xls)|*.xls" + AllFiles(), "C:\\Out", "", "xls"},
        {"", "XLS", "", "另存为...", "电子表格文件(*.xls)|*.xls" + AllFiles(), "/dft/DftPathOutput", "",
         "XLS"},
        {"", "tab", "", "另存为...", "报表文件(*.tab)|*.tab|报表文件(*.rpt)|*.rpt" + AllFiles(),
         "/dft/DftPathRpt", "", "tab"},
        {"/b/set.bak", "bak", "", "另存为...", "备份文件(*.bak)|*.bak" + AllFiles(), "/b", "set.bak", "bak"},
        {"", "grd", "", "另存为...", "设计样式文件(*.grd)|*.grd" + AllFiles(), "/dft/DftPathWork", "", "grd"},
        {"", "mdb", "", "另存为...", "Access数据库(*.mdb)|*.mdb" + AllFiles(), "/dft/DftPathWork", "", "mdb"},
        {"", "csv", "", "另存为...", "电子表格文件(*.csv)|*.csv" + AllFiles(), "/dft/DftPathOutput", "",
         "csv"},
        {"", "rpt", "", "另存为...", "报表文件(*.tab)|*.tab|报表文件(*.rpt)|*.rpt" + AllFiles(),
         "/dft/DftPathRpt", "", "rpt"},
        {"", "bmp", "", "另存为...", "位图文件(*.bmp)|*.bmp" + AllFiles(), "/dft/DftPathBackup", "", "bmp"},
        {"", "txt", "", "另存为...", "文本文件(*.txt)|*.txt" + AllFiles(), "/dft/DftPathBackup", "", "txt"},
        {"", "mtl", "", "另存为...", "电子表格文件(*.mtl)|*.mtl" + AllFiles(), "/dft/DftPathMtl", "", "mtl"},
        {"out.doc", "doc", "", "另存为...", "", "", "out.doc", "doc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.path + " " + c.kind).toStdString());
        provider->saves.clear();
        // No answers are queued, so the dialog counts as cancelled: one request is recorded and
        // the result is empty.
        EXPECT_EQ(ShowSaveFileDialog(c.path, c.kind, c.title), QString());
        ASSERT_EQ(provider->saves.size(), 1u);
        const FileDialogRequest& r = provider->saves.front();
        EXPECT_EQ(r.title, c.expTitle);
        EXPECT_EQ(r.filter, c.filter);
        EXPECT_EQ(r.folder, c.folder);
        EXPECT_EQ(r.fileName, c.fileName);
        // The extension keeps the case of the caller: XLS finds the filter and folder of xls but
        // is passed on as XLS.
        EXPECT_EQ(r.defaultExt, c.ext);
        EXPECT_EQ(r.flags, 0x80806);
    }
}

TEST_F(FileDialogs, SaveAsksBeforeOverwriting) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString existing = dir.path() + "/old.xls";
    const QString fresh = dir.path() + "/new.xls";
    QFile f(existing);
    // Opening for writing creates old.xls on disk, while new.xls stays a mere name. That
    // difference decides whether a question is asked.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();

    { // a new name: no question
        MsgBoxCapture box;
        provider->saveAnswers = {fresh};
        EXPECT_EQ(ShowSaveFileDialog(QString(), "xls"), fresh);
        EXPECT_EQ(box.Count(), 0);
    }
    { // an existing file, Yes: its path
        MsgBoxCapture box;
        box.Queue({vbYes});
        provider->saveAnswers = {existing};
        EXPECT_EQ(ShowSaveFileDialog(QString(), "xls"), existing);
        ASSERT_EQ(box.Count(), 1);
        EXPECT_EQ(box.LastPrompt(), "[" + existing + "]已存在,是否替换它?");
        EXPECT_EQ(box.Messages()[0].ButtonSet(), vbYesNo);
        // No is the default button, so confirming the box without a choice does not replace the
        // file.
        EXPECT_EQ(box.Messages()[0].DefaultAnswer(), vbNo);
    }
    { // No goes back to the dialog, proposing that file; then another name
        MsgBoxCapture box;
        box.Queue({vbNo});
        provider->saves.clear();
        // The first answer exists and is refused, so the dialog opens again with the folder and
        // name of that file. The second answer is new and needs no question, so a single queued
        // vbNo is enough.
        provider->saveAnswers = {existing, fresh};
        EXPECT_EQ(ShowSaveFileDialog(QString(), "xls"), fresh);
        ASSERT_EQ(provider->saves.size(), 2u);
        EXPECT_EQ(provider->saves[1].folder, dir.path());
        EXPECT_EQ(provider->saves[1].fileName, "old.xls");
    }
}

TEST_F(FileDialogs, SaveOntoReadOnlyFileAsksAgain) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString locked = dir.path() + "/locked.bak";
    QFile f(locked);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    // With write permission taken away the file counts as read-only, which brings up a second
    // question after the one about replacing.
    ASSERT_TRUE(QFile::setPermissions(locked, QFile::ReadOwner | QFile::ReadUser));
    const QString question = "[" + locked + "]是一个只读文件,是否强行覆盖它?";

    struct Case {
        const char* name;
        int answer;
        QString expected;
    } cases[] = {{"Yes keeps the path", vbYes, locked}, {"No gives nothing", vbNo, QString()}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MsgBoxCapture box;
        box.Queue({vbYes, c.answer}); // replace it? then: read-only, overwrite anyway?
        // Only one name is queued, so a further dialog would be answered as cancelled.
        provider->saveAnswers = {locked};
        EXPECT_EQ(ShowSaveFileDialog(QString(), "bak"), c.expected);
        ASSERT_EQ(box.Count(), 2);
        EXPECT_EQ(box.Messages()[1].prompt, question);
        EXPECT_EQ(box.Messages()[1].style, vbQuestion | vbYesNo);
        EXPECT_TRUE(box.Messages()[1].title.size() > 0);
    }
    // Yes merely lets the path through. The dialog function does not lift the write protection, so
    // the caller still faces a read-only file.
    EXPECT_FALSE(QFileInfo(locked).permissions() & QFile::WriteOwner); // the attribute stays
    // Write permission is restored so that the temporary folder can be removed; Windows, for one,
    // refuses to delete a read-only file.
    QFile::setPermissions(locked, QFile::ReadOwner | QFile::WriteOwner);
}

TEST_F(FileDialogs, FolderPickersPassTitleAndInitialFolder) {
    // Both pickers get the same answer, so the difference lies in the requests: BrowseForFolder
    // fills only the title, BrowseForFolderEx only the initial folder.
    provider->folderAnswer = "/data/备份";
    EXPECT_EQ(BrowseForFolder(nullptr, "选择备份文件夹"), "/data/备份");
    EXPECT_EQ(BrowseForFolderEx(nullptr, "/data/中文 目录"), "/data/备份");
    ASSERT_EQ(provider->folders.size(), 2u);
    EXPECT_EQ(provider->folders[0].title, "选择备份文件夹");
    EXPECT_EQ(provider->folders[0].initialFolder, QString());
    EXPECT_EQ(provider->folders[1].title, QString());
    EXPECT_EQ(provider->folders[1].initialFolder, "/data/中文 目录");
}

TEST(FileDialogsDefault, WithoutAProviderEveryDialogIsCancelled) {
    // This test does not use the fixture, so it needs its own KeepLinks object, made before the
    // provider is changed.
    mdlLinks::KeepLinks keep(mdlLinks::Core());
    // A null provider is a valid state: each function then gives the empty result of a cancelled
    // dialog.
    mdlLinks::Core().fileDialogs = nullptr;
    EXPECT_EQ(ShowOpenFileDialog("/x/", "xls"), QString());
    EXPECT_EQ(ShowSaveFileDialog("/x/a.xls", "xls"), QString());
    EXPECT_EQ(BrowseForFolder(nullptr, "t"), QString());
}

TEST(FileDialogsDefault, AFailingProviderGivesAnEmptyResult) {
    // Each dialog throws. The calling functions must catch this and return an empty string, so the
    // result alone does not tell a failure from a cancelled dialog.
    struct Throwing : FileDialogProvider {
        QStringList OpenFiles(const FileDialogRequest&) override { throw std::runtime_error("dialog"); }
        QString SaveFile(const FileDialogRequest&) override { throw std::runtime_error("dialog"); }
        QString Folder(const FolderDialogRequest&) override { throw std::runtime_error("dialog"); }
    };
    mdlLinks::KeepLinks keep(mdlLinks::Core());
    mdlLinks::Core().fileDialogs = std::make_shared<Throwing>();
    EXPECT_EQ(ShowOpenFileDialog("", "xls"), QString());
    EXPECT_EQ(ShowSaveFileDialog("", "xls"), QString());
    EXPECT_EQ(BrowseForFolderEx(nullptr, "/x"), QString());
}
