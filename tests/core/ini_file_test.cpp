#include "core/ini_file.h"
#include "platform/vb/codepage.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeAll(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// For a while, files changed a moment ago count as long unchanged (their lines are kept).
struct StillFiles {
    StillFiles() { iniDoc::SetClockAhead(3); }
    ~StillFiles() { iniDoc::SetClockAhead(0); }
};

// Returns once a file written now gets a later change time than `path` has, so a change from here
// on moves the file's times however coarse the file system's clock.
void waitForFileClock(const QString& path) {
    const QDateTime was = QFileInfo(path).metadataChangeTime();
    const QString probe = path + QStringLiteral(".clock");
    QDateTime now;
    for (int i = 0; i < 100000 && !(now > was); ++i) {
        writeAll(probe, "x");
        now = QFileInfo(probe).metadataChangeTime();
    }
    QFile::remove(probe);
    ASSERT_GT(now, was);
}

class IniFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath("test.ini");
    }
    // Lines joined with CR LF, in code page 936.
    void writeLines(const QStringList& lines) { writeAll(path, vb::ToCP936(lines.join("\r\n") + "\r\n")); }

    QTemporaryDir dir;
    QString path;
};

const QString kSec = QStringLiteral("SOFTWARE\\Vantor\\prog\\Setting");

TEST_F(IniFileTest, ReadsValuesByTheFileRules) {
    writeLines({"[Other]", "Color=Red", "", "[SOFTWARE\\Vantor\\prog\\Setting]", "Color=Blue",
                "Empty=", "Spaced=  7  ", "  Padded Key  =x", "Name=设备台账", "Dup=first", "Dup=second",
                "NoEquals", "[SOFTWARE\\Vantor\\prog\\Setting\\Sub]", "Deep=1"});
    clsIniFile ini;
    ini.SpecifyIni("  " + path + "  ");

    struct Case {
        QString section, key, raw, ex;
    };
    const Case cases[] = {
        {kSec, "Color", "Blue", "Blue"},
        {"Other", "Color", "Red", "Red"},
        {"software\\vantor\\PROG\\setting", "COLOR", "Blue", "Blue"}, // names without regard to case
        {"SOFTWARE/Vantor/prog/Setting", "Color", "", "dflt"},        // a slash is not a backslash
        {"SOFTWARE\\Vantor\\prog", "Color", "", "dflt"},              // a parent is another section
        {kSec, "Deep", "", "dflt"},                                   // keys of a sub-section stay there
        {kSec, "Missing", "", "dflt"},
        {kSec, "Empty", "", "dflt"},
        {kSec, "Spaced", "  7  ", "7"},
        {kSec, "Padded Key", "x", "x"},
        {kSec, "Name", "设备台账", "设备台账"},
        {kSec, "Dup", "first", "first"},
        {kSec, "NoEquals", "", "dflt"},
        {"Missing", "Color", "", "dflt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.section + " / " + c.key).toStdString());
        EXPECT_EQ(ini.ReadString(c.section, c.key), c.raw);
        EXPECT_EQ(ini.ReadStringEx(c.section, c.key, "dflt").toString(), c.ex);
        EXPECT_TRUE(ini.ErrorMsg.isEmpty());
    }
    // The default comes back with its own type.
    EXPECT_EQ(ini.ReadStringEx(kSec, "Missing", 5), QVariant(5));
}

// Values read again come from the file as it is now, however it was changed: in place with the
// same size, at once again, or replaced by a write of ours.
TEST_F(IniFileTest, ReadingAgainSeesEveryChangeOfTheFile) {
    writeLines({"[S]", "A=1", "B=x"});
    clsIniFile ini;
    ini.SpecifyIni(path);
    EXPECT_EQ(ini.ReadString("S", "A"), "1");
    {
        StillFiles still; // still long enough for its lines to be kept
        EXPECT_EQ(ini.ReadString("S", "A"), "1");
    }
    ASSERT_NO_FATAL_FAILURE(waitForFileClock(path));
    const char* const values[] = {"2", "3", "4"};
    for (const char* v : values) {
        writeLines({"[S]", QStringLiteral("A=%1").arg(QLatin1String(v)), "B=x"}); // same size, same file
        EXPECT_EQ(ini.ReadString("S", "A"), QLatin1String(v));
    }
    ASSERT_TRUE(ini.WriteString("S", "B", "y"));
    EXPECT_EQ(ini.ReadString("S", "B"), "y");
    QFile::remove(path);
    EXPECT_EQ(ini.ReadString("S", "A"), "");
}

// A file an editor saved as UTF-8 with a byte-order mark keeps its first section and its text.
TEST_F(IniFileTest, AByteOrderMarkDoesNotHideTheFirstSection) {
    writeAll(path, QByteArray("\xEF\xBB\xBF") +
                       QStringLiteral("[SysInfo]\r\nShowDebug=0\r\nName=设备台账\r\n").toUtf8());
    clsIniFile ini;
    ini.SpecifyIni(path);
    EXPECT_EQ(ini.ReadString("SysInfo", "ShowDebug"), "0");
    EXPECT_EQ(ini.ReadString("SysInfo", "Name"), QStringLiteral("设备台账"));
    EXPECT_EQ(iniDoc::SectionNames(path).value(0), "SysInfo");
    // A write keeps the section whole.
    ASSERT_TRUE(ini.WriteString("SysInfo", "FirstRun", "0"));
    EXPECT_EQ(ini.ReadString("SysInfo", "ShowDebug"), "0");
    EXPECT_EQ(ini.ReadString("SysInfo", "FirstRun"), "0");
}

// Settings files can hold a password: whatever mode the file had, a write leaves it its owner's only.
TEST_F(IniFileTest, WrittenFilesAreTheOwnersOnly) {
    const auto others =
        QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther | QFileDevice::WriteOther;
    writeLines({"[DBSet]", "DBUser=sa"});
    ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                QFileDevice::ReadGroup | QFileDevice::ReadOther));
    const QString fresh = dir.filePath("new.ini");
    for (const QString& file : {path, fresh}) {
        clsIniFile ini;
        ini.SpecifyIni(file);
        ASSERT_TRUE(ini.WriteString("DBSet", "DBPwd", "secret"));
        EXPECT_EQ(QFileInfo(file).permissions() & others, QFileDevice::Permissions()) << file.toStdString();
        EXPECT_EQ(ini.ReadString("DBSet", "DBPwd"), "secret");
    }
}

TEST_F(IniFileTest, MissingFileReadsAsMissingKeys) {
    clsIniFile ini;
    ini.SpecifyIni(dir.filePath("none.ini"), true);
    EXPECT_EQ(ini.ReadString("S", "k"), "");
    EXPECT_EQ(ini.ReadStringEx("S", "k", "d").toString(), "d");
    EXPECT_EQ(ini.ReadInt("S", "k"), 0);
    EXPECT_EQ(ini.ErrorMsg, "不能读取");
    EXPECT_FALSE(QFile::exists(dir.filePath("none.ini")));
}

TEST_F(IniFileTest, LongValuesAreCutInCodePageBytes) {
    const QString ascii(600, u'a');
    const QString chinese = QString(300, QChar(0x8BBE)); // 600 bytes in code page 936
    const QString mixed = "a" + QString(300, QChar(0x8BBE));
    writeLines({"[S]", "A=" + ascii, "C=" + chinese, "M=" + mixed});
    clsIniFile ini;
    ini.SpecifyIni(path);

    struct Case {
        const char* key;
        qsizetype rawChars, exChars;
    };
    // A two-byte character that does not fit whole is left out.
    const Case cases[] = {{"A", 255, 511}, {"C", 127, 255}, {"M", 128, 256}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        const QString raw = ini.ReadString("S", c.key);
        const QString ex = ini.ReadStringEx("S", c.key, "d").toString();
        EXPECT_EQ(raw.size(), c.rawChars);
        EXPECT_EQ(ex.size(), c.exChars);
        EXPECT_LE(vb::ToCP936(raw).size(), 255);
        EXPECT_LE(vb::ToCP936(ex).size(), 511);
        EXPECT_FALSE(raw.contains(QChar(0xFFFD)));
        EXPECT_TRUE(ex.startsWith(raw));
    }
}

TEST_F(IniFileTest, WithoutFileName) {
    clsIniFile ini;
    EXPECT_EQ(ini.ReadStringEx("S", "k", "dflt"), QVariant(QString()));
    EXPECT_EQ(ini.ErrorMsg, "没有指定 INI 文件");
    EXPECT_EQ(ini.ReadString("S", "k"), "");
    EXPECT_FALSE(ini.WriteString("S", "k", "v"));
    EXPECT_EQ(ini.ErrorMsg, "没有指定 INI 文件");
    ini.SpecifyIni("   ", true); // forced, but still nothing to write to
    EXPECT_FALSE(ini.WriteString("S", "k", "v"));
    EXPECT_EQ(ini.ErrorMsg, "写入失败");
}

TEST_F(IniFileTest, ReadIntFollowsTheProfileRules) {
    writeLines({"[S]", "Zero=0", "Text=abc", "Num=42", "Neg= -3", "Lead=12abc", "Empty=", "Dec=2.9"});
    struct Case {
        const char* key;
        int value;
        bool missing;
    };
    const Case cases[] = {{"Zero", 0, false},  {"Text", 0, false}, {"Num", 42, false}, {"Neg", -3, false},
                          {"Lead", 12, false}, {"Dec", 2, false},  {"Empty", 0, true}, {"Nope", 0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        clsIniFile ini;
        ini.SpecifyIni(path);
        EXPECT_EQ(ini.ReadInt("S", c.key), c.value);
        EXPECT_EQ(ini.ErrorMsg, c.missing ? "不能读取" : "");
    }
}

TEST_F(IniFileTest, WritingKeepsTheOtherLinesInCodePage936) {
    // A file edited by hand: LF line ends, comments, a blank line, a key in another case.
    writeAll(path, vb::ToCP936("; 注释\n[SysInfo]\nrunInfo=1\nMobile = 138\n\n[DBSet]\nDBType=0\n"));
    clsIniFile ini;
    ini.SpecifyIni(path, true);
    ASSERT_TRUE(ini.WriteString("sysinfo", "RunInfo", "0"));       // replaced in place
    ASSERT_TRUE(ini.WriteString("SysInfo", "FirstRun", "中文值")); // added to its section
    ASSERT_TRUE(ini.WriteString(kSec, "Color", ""));               // a new section at the end
    EXPECT_TRUE(ini.ErrorMsg.isEmpty());

    const QByteArray expected =
        vb::ToCP936("; 注释\r\n[SysInfo]\r\nRunInfo=0\r\nMobile = 138\r\nFirstRun=中文值\r\n\r\n"
                    "[DBSet]\r\nDBType=0\r\n[" +
                    kSec + "]\r\nColor=\r\n");
    EXPECT_EQ(readAll(path), expected);

    clsIniFile again;
    again.SpecifyIni(path);
    EXPECT_EQ(again.ReadString("SysInfo", "FirstRun"), "中文值");
    EXPECT_EQ(again.ReadString("DBSet", "DBType"), "0");
    EXPECT_EQ(again.ReadStringEx(kSec, "Color", "none").toString(), "none");
}

TEST_F(IniFileTest, AValueStoredAsItStandsIsNotWrittenAgain) {
    writeLines({"[S]", "k=v", "n=1"});
    const QDateTime past = QDateTime::currentDateTime().addSecs(-3600);
    auto aged = [&] {
        QFile f(path);
        return f.open(QIODevice::ReadWrite) && f.setFileTime(past, QFileDevice::FileModificationTime);
    };
    ASSERT_TRUE(aged());
    clsIniFile ini;
    ini.SpecifyIni(path);
    ASSERT_TRUE(ini.WriteString("S", "k", "v"));
    EXPECT_EQ(QFileInfo(path).lastModified(), past); // the file untouched

    ASSERT_TRUE(ini.WriteString("S", "n", "2"));
    EXPECT_NE(QFileInfo(path).lastModified(), past);
    EXPECT_EQ(ini.ReadString("S", "n"), "2");
    EXPECT_EQ(ini.ReadString("S", "k"), "v");
}

TEST_F(IniFileTest, WritesThatWouldCorruptTheFileAreRefused) {
    writeLines({"[S]", "k=v"});
    const QByteArray before = readAll(path);
    clsIniFile ini;
    ini.SpecifyIni(path);
    struct Case {
        QString section, key, value;
    };
    const Case cases[] = {
        {"S", "k", "line1\r\nx=injected"}, // would add a key
        {"S", "a=b", "v"},
        {"S]", "k", "v"},
        {"S", "k", QString(QChar(0x1F600))}, // no code-page-936 form: would be lost
        {"", "k", "v"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value.toStdString());
        EXPECT_FALSE(ini.WriteString(c.section, c.key, c.value));
        EXPECT_EQ(ini.ErrorMsg, "写入失败");
    }
    EXPECT_EQ(readAll(path), before);
}

TEST_F(IniFileTest, FailedWriteReportsIt) {
    clsIniFile ini;
    ini.SpecifyIni(dir.filePath("no/such/folder/x.ini"));
    EXPECT_FALSE(ini.WriteString("S", "k", "v"));
    EXPECT_EQ(ini.ErrorMsg, "写入失败");
    // The file is a folder: it cannot be replaced, and stays as it was.
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder.ini"));
    ini.SpecifyIni(dir.filePath("folder.ini"));
    EXPECT_FALSE(ini.WriteString("S", "k", "v"));
    EXPECT_TRUE(QFileInfo(dir.filePath("folder.ini")).isDir());
}

// Values are read again once the file changed, whoever changed it and however little: in place with
// the same size and its old modification time put back, replaced by a write of ours, or removed.
TEST(IniFileReread, AChangedFileIsReadAgain) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("re.ini");
    const QDateTime old = QDateTime::currentDateTime().addSecs(-3600);
    const auto writeInPlace = [&](const QByteArray& text) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        f.write(text);
        f.flush();
        ASSERT_TRUE(f.setFileTime(old, QFileDevice::FileModificationTime));
    };
    writeInPlace("[S]\r\nA=1\r\n");
    {
        StillFiles still; // long unchanged: read once and kept
        for (int i = 0; i < 2; ++i)
            EXPECT_EQ(iniDoc::ReadValue(path, "S", "A"), QStringLiteral("1"));
    }
    ASSERT_NO_FATAL_FAILURE(waitForFileClock(path));
    writeInPlace("[S]\r\nA=2\r\n");
    EXPECT_EQ(iniDoc::ReadValue(path, "S", "A"), QStringLiteral("2"));
    {
        StillFiles still;
        EXPECT_EQ(iniDoc::ReadValue(path, "S", "A"), QStringLiteral("2"));
    }
    ASSERT_TRUE(iniDoc::WriteValue(path, "S", "A", "3"));
    EXPECT_EQ(iniDoc::ReadValue(path, "S", "A"), QStringLiteral("3"));
    EXPECT_EQ(iniDoc::SectionNames(path), QStringList{"S"});
    ASSERT_TRUE(QFile::remove(path));
    EXPECT_FALSE(iniDoc::ReadValue(path, "S", "A"));
}

} // namespace
