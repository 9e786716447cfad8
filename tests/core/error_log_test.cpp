// The error and information logs: exact bytes of the stored lines, and what happens without a folder.
#include "core/app_info.h"
#include "core/error_log.h"
#include "platform/vb/vb_error.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// The log names an object by its class name, which Qt supplies through Q_OBJECT; without the macro
// the meta object would report QObject. As the class is declared in a .cpp file, the generated
// error_log_test.moc has to be included after it.
class frmMain : public QObject {
    Q_OBJECT
};

namespace ui {
// Qt reports this class as ui::frmPicture, which lets a test check that the namespace is dropped
// from the logged name.
class frmPicture : public QObject {
    Q_OBJECT
};
} // namespace ui

namespace {

// The default title "卓衡设备管理系统" in code page 936.
const QByteArray kTitleGbk("\xd7\xbf\xba\xe2\xc9\xe8\xb1\xb8\xb9\xdc\xc0\xed\xcf\xb5\xcd\xb3");
// "记录不存在" in code page 936.
const QByteArray kNoRecordGbk("\xbc\xc7\xc2\xbc\xb2\xbb\xb4\xe6\xd4\xda");
// The same text as kNoRecordGbk: this form is passed in, and the bytes are what the file must
// hold.
const QString kNoRecord = QStringLiteral("记录不存在");

// Points the program at a temporary folder with a Log subfolder and notes the start time, the
// lower bound for the time stamps a test accepts. The application path and the current error
// outlive a test, so both are reset at each end.
class LogFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(QDir(dir.path()).mkdir("Log"));
        mdlApp::SetAppPath(dir.path());
        vb::Err().Clear();
        before = QDateTime::currentDateTime();
    }
    void TearDown() override {
        mdlApp::SetAppPath(QString());
        vb::Err().Clear();
    }

    QString logFile(const char* name) const { return dir.path() + "/Log/" + name; }

    // A file that cannot be opened reads as empty, which fails the line end check in expectLines
    // instead of passing unnoticed.
    static QByteArray readAll(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // Checks the file holds exactly one stored line per tail, in order. The time segment may be
    // any second between the start of the test and now.
    void expectLines(const QString& path, const std::vector<QByteArray>& tails) const {
        const QDateTime after = QDateTime::currentDateTime();
        QByteArray content = readAll(path);
        ASSERT_TRUE(content.endsWith("\r\n")) << content.toStdString();
        // The last CR LF is cut off first, so splitting leaves no empty piece at the end. Two
        // lines A and B become "A\r" and "B": each piece but the last still has its CR, which the
        // loop checks and removes.
        QList<QByteArray> lines = content.left(content.size() - 2).split('\n');
        ASSERT_EQ(lines.size(), qsizetype(tails.size())) << content.toStdString();
        for (size_t i = 0; i < tails.size(); ++i) {
            QByteArray line = lines[qsizetype(i)];
            if (i + 1 < tails.size()) {
                ASSERT_TRUE(line.endsWith('\r'));
                line.chop(1);
            }
            bool matched = false;
            // The fraction of a second must not lose the last second. From 10:00:00.900 to
            // 10:00:01.100 the second try is 10:00:01.900, which is 800 ms too late, but secsTo
            // cuts that to 0 and the try still counts, so a stamp of 10:00:01 is found.
            for (QDateTime t = before; t.secsTo(after) >= 0 && !matched; t = t.addSecs(1)) {
                // The line is rebuilt as bytes, so the comparison covers the code page and the
                // surrounding quotes as well. No space is added after the time, because each tail
                // brings its own.
                const QByteArray expected = '"' + kTitleGbk + ".Ver:" + mdlApp::VersionText().toLatin1() +
                                            ' ' + t.toString("yyyy-MM-dd HH:mm:ss").toLatin1() + tails[i] +
                                            '"';
                matched = line == expected;
            }
            EXPECT_TRUE(matched) << "line " << i << ": " << line.toStdString();
        }
    }

    QTemporaryDir dir;
    QDateTime before;
};

// One call of WriteErrorLog. errNumber and errDescription are the current error set before the
// call, message is the text passed in, and tail is what must follow the time stamp, including the
// space in front.
struct ErrorLineCase {
    const char* name;
    std::function<mdlFile::LogSource()> source;
    QString procedure;
    QString context;
    QString message;
    int errNumber;
    QString errDescription;
    QByteArray tail;
};

TEST_F(LogFileTest, ErrorLineSegments) {
    frmMain window;
    ui::frmPicture picture;
    // Text sources are joined directly to the procedure; objects and LogSource::Object get a dot
    // in between, and a null object is written as Nothing. An empty message is replaced by " : "
    // and the description of the current error, which explains the two colons in "Err(3021): : ".
    const std::vector<ErrorLineCase> cases = {
        {"module source", [] { return mdlFile::LogSource("mdlSystem"); }, "IsExistID", "12", "abc", 91, "x",
         " mdlSystemIsExistID(12) Err(91):abc"},
        {"window source", [&] { return mdlFile::LogSource(&window); }, "Form_Load", "", "boom", 0, "",
         " frmMain.Form_Load() Err(0):boom"},
        {"namespace left out", [&] { return mdlFile::LogSource(&picture); }, "Draw", "A1", "m", 0, "",
         " frmPicture.Draw(A1) Err(0):m"},
        {"empty message takes the description", [&] { return mdlFile::LogSource(&window); }, "Form_Load", "",
         "", 3021, kNoRecord, " frmMain.Form_Load() Err(3021): : " + kNoRecordGbk},
        {"quote stays undoubled", [] { return mdlFile::LogSource("mdlGridEx"); }, "Load", "", "say \"hi\"", 0,
         "", " mdlGridExLoad() Err(0):say \"hi\""},
        {"null object", [] { return mdlFile::LogSource(nullptr); }, "Init", "", "m", 0, "",
         " Nothing.Init() Err(0):m"},
        {"null window pointer", [] { return mdlFile::LogSource(static_cast<const frmMain*>(nullptr)); },
         "Init", "", "m", 0, "", " Nothing.Init() Err(0):m"},
        {"class that is no QObject", [] { return mdlFile::LogSource::Object("clsIniFile"); }, "ReadKey",
         "DBSet", "m", 0, "", " clsIniFile.ReadKey(DBSet) Err(0):m"},
        {"negative number, Chinese text", [] { return mdlFile::LogSource("mdlIndex"); }, "GetNewID",
         kNoRecord, kNoRecord, -2147217864, "",
         " mdlIndexGetNewID(" + kNoRecordGbk + ") Err(-2147217864):" + kNoRecordGbk},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The logger appends, so the log of the previous case has to go before expectLines can ask
        // for exactly one line.
        QFile::remove(logFile("ErrorOper.log"));
        // The number goes into the line in either case, the description only when the message is
        // empty: with 91, "x" and the message "abc" the line ends in Err(91):abc and the x is
        // dropped. The logger clears the error, so it is set again for each case.
        vb::Err().Set(c.errNumber, c.errDescription);
        mdlFile::WriteErrorLog(c.source(), c.procedure, c.context, c.message);
        expectLines(logFile("ErrorOper.log"), {c.tail});
        EXPECT_EQ(vb::Err().Number, 0);
        EXPECT_TRUE(vb::Err().Description.isEmpty());
    }
}

TEST_F(LogFileTest, TwoCallsAppendTwoLinesInOrder) {
    mdlFile::WriteErrorLog("mdlA", "One", "", "first");
    // The first call ran without a current error and logs 0. The second passes an empty message,
    // so both the number 5 and the text "bad" come from this error.
    vb::Err().Set(5, "bad");
    mdlFile::WriteErrorLog("mdlB", "Two", "2", "");
    expectLines(logFile("ErrorOper.log"), {" mdlAOne() Err(0):first", " mdlBTwo(2) Err(5): : bad"});
}

TEST_F(LogFileTest, InfoLogGoesToItsOwnFile) {
    vb::Err().Set(13, "type");
    // The source text brings its own dot, because text sources are joined to the procedure without
    // one.
    mdlFile::WriteInfoLog("frmBarcode.", "DrawCode", "6901234567892", "");
    expectLines(logFile("LogInfo.log"), {" frmBarcode.DrawCode(6901234567892) Err(13): : type"});
    EXPECT_FALSE(QFile::exists(logFile("ErrorOper.log")));
    EXPECT_EQ(vb::Err().Number, 0);
}

// The logs name account sets, statements and users: a new log is its owner's only, and one an older
// build left readable to others is closed up at the next line.
TEST_F(LogFileTest, LogsAreTheOwnersOnly) {
    const auto others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                        QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    // This log exists beforehand and is readable by group and others, while ErrorOper.log does not
    // exist yet. The two writes below therefore cover both an existing log and a new one.
    QFile old(logFile("LogInfo.log"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.close();
    ASSERT_TRUE(QFile::setPermissions(old.fileName(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                          QFileDevice::ReadGroup | QFileDevice::ReadOther));
    mdlFile::WriteErrorLog("mdlA", "One", "", "first");
    mdlFile::WriteInfoLog("mdlA", "Two", "", "second");
    for (const char* name : {"ErrorOper.log", "LogInfo.log"}) {
        const QFileInfo info(logFile(name));
        EXPECT_EQ(info.permissions() & others, QFileDevice::Permissions()) << name;
        EXPECT_TRUE(info.permissions() & QFileDevice::WriteOwner) << name;
        EXPECT_FALSE(readAll(logFile(name)).isEmpty()) << name;
    }
}

TEST_F(LogFileTest, MissingLogFolderWritesNothing) {
    // rmdir removes only an empty folder, so this has to come before the first log line.
    ASSERT_TRUE(QDir(dir.path()).rmdir("Log"));
    vb::Err().Set(3021, kNoRecord);
    EXPECT_NO_THROW(mdlFile::WriteErrorLog("mdlSystem", "IsExistID", "1", ""));
    // The current error is cleared even though no line could be written, so the caller sees the
    // same state as after a successful write. That is also why it is set again before the next
    // call.
    EXPECT_EQ(vb::Err().Number, 0);
    vb::Err().Set(3021, kNoRecord);
    EXPECT_NO_THROW(mdlFile::WriteInfoLog("mdlSystem", "IsExistID", "1", ""));
    EXPECT_EQ(vb::Err().Number, 0);
    EXPECT_FALSE(QDir(dir.path()).exists("Log"));
    // The missing folder is not created, and no log file lands beside it in the application
    // folder.
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
}

TEST_F(LogFileTest, WriteTextFile) {
    struct Case {
        const char* name;
        const char* existing; // nullptr: no file before
        QString text;
        bool append;
        QByteArray expected;
    };
    // One CR LF follows each text, even the empty one, which leaves a bare line end when it
    // overwrites. Unlike log lines, the text gets no quotes, title or time stamp.
    const std::vector<Case> cases = {
        {"new file", nullptr, "abc", false, "abc\r\n"},
        {"new file by appending", nullptr, "abc", true, "abc\r\n"},
        {"overwrite keeps only the new text", "old line\r\nmore\r\n", "new", false, "new\r\n"},
        {"append adds at the end", "old\r\n", "new", true, "old\r\nnew\r\n"},
        {"code page 936, no quotes", nullptr, kNoRecord + " \"x\"", false, kNoRecordGbk + " \"x\"\r\n"},
        {"empty text", "old\r\n", "", false, "\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.path() + "/result.txt";
        QFile::remove(path);
        if (c.existing) {
            // The inner block closes the file, and so flushes it, before WriteTextFile opens the
            // same path.
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.existing);
        }
        EXPECT_TRUE(mdlFile::WriteTextFile(c.text, path, c.append));
        EXPECT_EQ(readAll(path), c.expected);
    }
}

TEST_F(LogFileTest, WriteTextFileIntoMissingFolderFails) {
    const QString path = dir.path() + "/missing/result.txt";
    // Starts as true, so the check below can pass only if the call really returned false.
    bool result = true;
    EXPECT_NO_THROW(result = mdlFile::WriteTextFile("abc", path, true));
    EXPECT_FALSE(result);
    EXPECT_FALSE(QDir(dir.path()).exists("missing"));
}

TEST(AppInfo, TitleVersionAndPaths) {
    EXPECT_EQ(mdlApp::AppTitle(), QStringLiteral("卓衡设备管理系统"));
    // Three numbers separated by dots, without leading zeros: 1.0.12 matches, 1.02.3 does not.
    EXPECT_TRUE(QRegularExpression("^(0|[1-9][0-9]*)\\.(0|[1-9][0-9]*)\\.(0|[1-9][0-9]*)$")
                    .match(mdlApp::VersionText())
                    .hasMatch())
        << mdlApp::VersionText().toStdString();
    EXPECT_FALSE(mdlApp::AppPath().isEmpty());
    // Parts are joined with a single forward slash whatever separators they bring, empty parts are
    // skipped, and a lone "/" stays the root.
    EXPECT_EQ(mdlApp::PathJoin({"/opt/app/", "\\Log\\", "ErrorOper.log"}), "/opt/app/Log/ErrorOper.log");
    EXPECT_EQ(mdlApp::PathJoin("/", "Data/"), "/Data");
    EXPECT_EQ(mdlApp::PathJoin({"/opt/app", "", "Data"}), "/opt/app/Data");
    mdlApp::SetAppPath("/tmp/x/");
    EXPECT_EQ(mdlApp::AppPath(), "/tmp/x");
    // An empty path goes back to the default folder. Without this the override would stay in force
    // for the tests that run afterwards.
    mdlApp::SetAppPath(QString());
    EXPECT_NE(mdlApp::AppPath(), "/tmp/x");
}

} // namespace

#include "error_log_test.moc"

// A test program's lines never land in the build's own Log: they go to the folder of the run.
TEST(ProgramLog, TestsWriteOutsideTheProgramsOwnLogFolder) {
    // There is no fixture here, so an override left by another test is dropped first; the default
    // log folder is what is being checked.
    mdlApp::SetAppPath(QString());
    const QString own = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("Log"));
    ASSERT_NE(QDir(mdlFile::LogFolder()).absolutePath(), QDir(own).absolutePath());
    // Logging appends, so the files may hold lines of earlier runs. A mark made from the current
    // time in milliseconds tells the lines of this run apart.
    const QString mark = QStringLiteral("probe-%1").arg(QDateTime::currentMSecsSinceEpoch());
    mdlFile::WriteErrorLog("mdlTest", QStringLiteral("Probe"), mark, QStringLiteral("m"));
    mdlFile::WriteInfoLog("mdlTest", QStringLiteral("Probe"), mark, QStringLiteral("m"));
    for (const char* name : {"ErrorOper.log", "LogInfo.log"}) {
        SCOPED_TRACE(name);
        QFile written(QDir(mdlFile::LogFolder()).filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(written.open(QIODevice::ReadOnly));
        EXPECT_TRUE(written.readAll().contains(mark.toLatin1()));
        QFile mine(QDir(own).filePath(QString::fromLatin1(name)));
        // The program's own log need not exist, which is fine. If it does, it must not contain the
        // mark.
        if (mine.open(QIODevice::ReadOnly)) {
            EXPECT_FALSE(mine.readAll().contains(mark.toLatin1()));
        }
    }
}
