/*
 * Checks the path helpers on Windows and Unix forms of a path, then the ones that touch the disk.
 * The text helpers run from tables, and SCOPED_TRACE names the row that failed. The disk tests
 * work inside a QTemporaryDir, which removes its content when the test ends. The application path
 * in mdlApp is the one value set here that outlives a test's own objects, so the test that sets it
 * also clears it.
 */
#include "core/app_info.h"
#include "core/file_paths.h"
#include "platform/vb/vb_error.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

using namespace mdlFile;

// A trailing separator does not count as a level: "C:\A\B\" gives "C:\A", just as without it.
// Below a root the two styles differ: "C:\A" gives "C:" with no separator, while "/home" keeps
// "/". A root or a bare name has no parent and gives an empty text.
TEST(FilePaths, ParentPath) {
    struct Case {
        QString path, expected;
    } cases[] = {
        {"C:\\A\\B", "C:\\A"},
        {"C:\\A\\B\\", "C:\\A"},
        {"C:\\A", "C:"},
        {"C:\\", ""},
        {"\\\\server\\share\\folder", "\\\\server\\share"},
        {"/home/user/data", "/home/user"},
        {"/home/user/data/", "/home/user"},
        {"/home", "/"},
        {"/", ""},
        {"//server/share/folder", "//server/share"},
        {"name", ""},
        {"设备\\账套\\数据", "设备\\账套"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        EXPECT_EQ(GetParentPath(c.path), c.expected);
    }
}

TEST(FilePaths, ParentOfEmptyPathIsAboveTheProgramFolder) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString program = dir.path() + QStringLiteral("/bin");
    // The bin folder is not created, so the parent has to come from the text of the path.
    mdlApp::SetAppPath(program);
    EXPECT_EQ(GetParentPath(QString()), dir.path());
    // Cleared so that later tests in this process do not work with a folder that is gone.
    mdlApp::SetAppPath(QString());
}

// The added separator follows the style of the folder, and one already there is not doubled. An
// empty folder gives "/x".
TEST(FilePaths, JoinPath) {
    struct Case {
        QString folder, name, expected;
    } cases[] = {
        {"C:\\A", "x", "C:\\A\\x"},
        {"C:\\A\\", "x", "C:\\A\\x"},
        {"/data/a", "x", "/data/a/x"},
        {"/data/a/", "x", "/data/a/x"},
        {"", "x", "/x"},
        {"/data", "图片", "/data/图片"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.folder + " + " + c.name).toStdString());
        EXPECT_EQ(JoinPath(c.folder, c.name), c.expected);
    }
}

// A path that ends in a separator is a folder without a file name. The folder loses that separator
// unless it is a root: "C:\book.xls" gives "C:\", where GetParentPath would give "C:".
TEST(FilePaths, SplitDialogPath) {
    struct Case {
        QString path, folder, name;
    } cases[] = {
        {"", "", ""},
        {"C:\\Out\\", "C:\\Out", ""},
        {"C:\\Out\\book.xls", "C:\\Out", "book.xls"},
        {"C:\\book.xls", "C:\\", "book.xls"},
        {"book.xls", "", "book.xls"},
        {"/tmp/out/", "/tmp/out", ""},
        {"/tmp/out/报表.tab", "/tmp/out", "报表.tab"},
        {"/book.xls", "/", "book.xls"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        const SplitPath s = SplitDialogPath(c.path);
        EXPECT_EQ(s.folder, c.folder);
        EXPECT_EQ(s.fileName, c.name);
    }
}

TEST(FilePaths, CreateFolderTreeMakesEveryMissingLevel) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString deep = dir.path() + QStringLiteral("/A/B/账套");
    CreateFolderTree(deep);
    EXPECT_TRUE(QFileInfo(deep).isDir());
    CreateFolderTree(deep); // existing tree: nothing to do, no error

    // The returned text keeps the backslash as given, but the folder must appear on disk as /A/C,
    // also where a backslash is an ordinary character in file names.
    const QString joined = JoinPathCreate(dir.path() + QStringLiteral("/A\\"), QStringLiteral("C"));
    EXPECT_EQ(joined, dir.path() + QStringLiteral("/A\\C"));
    EXPECT_TRUE(QFileInfo(dir.path() + QStringLiteral("/A/C")).isDir());
}

TEST(FilePaths, CreateFolderTreeFailsWithAnErrorAndStops) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.path() + QStringLiteral("/plain.txt");
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    // A file stands where a folder has to be made.
    EXPECT_THROW(CreateFolderTree(file + QStringLiteral("/sub/dir")), vb::VbError);
    EXPECT_THROW(JoinPathCreate(file, QStringLiteral("x")), vb::VbError);
    EXPECT_FALSE(QFileInfo(file + QStringLiteral("/sub")).exists());
}

// A copy of an account set is its owner's only before a byte of it is written; an existing file (or
// a link planted where the copy goes) is never written through, and a failed copy leaves nothing.
TEST(FilePaths, CopyPrivate) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const auto others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                        QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    const QString source = dir.filePath("src.sys");
    {
        QFile f(source);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(3 << 20, 'x') + "end"); // more than one block
    }
    // The source is readable by everyone, so a copy that merely took over its permissions would
    // fail the check of the target.
    ASSERT_TRUE(QFile::setPermissions(source, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                  QFileDevice::ReadGroup | QFileDevice::ReadOther));
    const QString target = dir.filePath("copy.sys");
    QString error;
    ASSERT_TRUE(CopyPrivate(source, target, &error)) << error.toStdString();
    EXPECT_EQ(QFileInfo(target).permissions() & others, QFileDevice::Permissions());
    EXPECT_TRUE(QFileInfo(target).permissions() & QFileDevice::WriteOwner);
    QFile a(source), b(target);
    ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
    EXPECT_EQ(a.readAll(), b.readAll());

    // An existing target, a link in its place and a missing source: refused, nothing written.
    const QString elsewhere = dir.filePath("elsewhere.txt");
    {
        QFile f(elsewhere);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("keep");
    }
    const QString link = dir.filePath("link.sys");
    ASSERT_TRUE(QFile::link(elsewhere, link));
    for (const QString& t : {elsewhere, link}) {
        error.clear();
        EXPECT_FALSE(CopyPrivate(source, t, &error)) << t.toStdString();
        EXPECT_FALSE(error.isEmpty());
    }
    QFile kept(elsewhere);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    // Writing through the link would have changed this file, so its content covers both refused
    // targets.
    EXPECT_EQ(kept.readAll(), QByteArray("keep"));
    EXPECT_FALSE(CopyPrivate(dir.filePath("none.sys"), dir.filePath("none-copy.sys"), &error));
    EXPECT_FALSE(QFile::exists(dir.filePath("none-copy.sys")));
}
