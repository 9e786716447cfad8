/*
 * Exercises the mdlReg settings functions in their two modes: values go to an INI file as text
 * once SetRegIni has named one, and otherwise to a per-user store that keeps whole numbers and
 * text apart. The module's state is global, so the fixture resets it around each test and sets the
 * key paths again before the body runs. The tests mostly write through mdlReg and read back
 * through it, and where that could hide a mistake they check the file, the open key or a second
 * reader instead.
 */
#include "core/ini_file.h"
#include "core/settings_store.h"
#include "support/user_store.h"

#include <QDate>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class SettingsStoreTest : public ::testing::Test {
protected:
    // A failed ASSERT here is fatal, so the test body does not run without a usable directory. The
    // reset comes before InitRegPath so that the paths set here are the ones the test starts with.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        userStore.Use(dir.filePath("user/UserSettings.ini"));
        mdlReg::ResetForTest();
        mdlReg::InitRegPath("SOFTWARE\\Vantor\\prog", "Postion", "Setting", "WzdFile", "RecentFile");
    }
    void TearDown() override {
        mdlReg::ResetForTest();
    }
    QString configIni() const { return dir.filePath("Config.ini"); }

    // Declared before userStore, so it is destroyed after it: the directory still exists while the
    // user store object is torn down.
    QTemporaryDir dir;
    vrtest::UserStore userStore;
};

TEST_F(SettingsStoreTest, KeyPaths) {
    // The setting and position paths are the base path, a backslash and the second and third names
    // given to InitRegPath in SetUp.
    EXPECT_EQ(mdlReg::RegBasePath(), "SOFTWARE\\Vantor\\prog");
    EXPECT_EQ(mdlReg::RegSettingPath(), "SOFTWARE\\Vantor\\prog\\Setting");
    EXPECT_EQ(mdlReg::RegPostionPath(), "SOFTWARE\\Vantor\\prog\\Postion");
    EXPECT_FALSE(mdlReg::RegUseIni());
    mdlReg::SetRegIni(configIni());
    EXPECT_TRUE(mdlReg::RegUseIni());
    ASSERT_TRUE(mdlReg::RegIni());
    EXPECT_EQ(mdlReg::RegIni()->FileName(), configIni());
    EXPECT_FALSE(mdlReg::RegUseDB());
    // Even a null database switches RegUseDB on, so the flag follows the call and not the pointer.
    mdlReg::SetRegDB(nullptr);
    EXPECT_TRUE(mdlReg::RegUseDB());
}

TEST_F(SettingsStoreTest, IniModeGivesTextOrTheDefaultAsText) {
    mdlReg::SetRegIni(configIni());
    QFile f(configIni());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The key path itself serves as the section name. The 600 characters of Long are deliberately
    // more than one read returns.
    f.write("[SOFTWARE\\Vantor\\prog\\Setting]\r\nEmpty=\r\nSpaced=  7  \r\nLong=" + QByteArray(600, 'x') +
            "\r\n");
    f.close();

    struct Case {
        const char* name;
        QVariant dflt;
        QString expected;
    };
    // Missing and empty entries both fall back to the default, turned into text: 5 becomes "5" and
    // true becomes "True". Blanks around a value are dropped, so "  7  " reads as "7", and a long
    // value is cut to 511 characters.
    const Case cases[] = {
        {"Missing", 5, "5"},         {"Empty", 5, "5"},         {"Spaced", 5, "7"},
        {"Missing", "Blue", "Blue"}, {"Missing", true, "True"}, {"Long", 0, QString(511, u'x')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QVariant v = mdlReg::GetRegSetting(c.name, c.dflt);
        // The type is checked apart from the text, because an integer default handed back
        // unchanged would also give "5" from toString.
        EXPECT_EQ(v.typeId(), QMetaType::QString);
        EXPECT_EQ(v.toString(), c.expected);
    }
    // Nothing was written to the per-user store.
    EXPECT_FALSE(QFile::exists(mdlReg::UserStorePath()));
}

TEST_F(SettingsStoreTest, IniModeWritesTextRoundTrip) {
    mdlReg::SetRegIni(configIni());
    struct Case {
        const char* name;
        QVariant value;
        QString expected;
    };
    // Each value has one fixed text form, such as ISO order for the date. The path ends in a
    // backslash to show that it is not taken as an escape of the line end.
    const Case cases[] = {
        {"Bool", true, "True"},
        {"Int", 42, "42"},
        {"Double", 1.5, "1.5"},
        {"Date", QDate(2024, 3, 5), "2024-03-05"},
        {"Text", QStringLiteral("默认仓库"), "默认仓库"},
        {"Path", QStringLiteral("D:\\备份\\"), "D:\\备份\\"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mdlReg::SaveRegSetting(c.name, c.value);
        // The default 0 would read as "0", which matches no expected text, so a value that was not
        // saved cannot pass.
        EXPECT_EQ(mdlReg::GetRegSetting(c.name, 0).toString(), c.expected);
    }
    // Replacing a value; an empty value writes "name=" and reads as the default.
    mdlReg::SaveRegSetting("Int", 7);
    EXPECT_EQ(mdlReg::GetRegSetting("Int", 0).toString(), "7");
    mdlReg::SaveRegSetting("Int", QString());
    EXPECT_EQ(mdlReg::GetRegSetting("Int", 9).toString(), "9");
    // A null value writes nothing.
    mdlReg::SaveRegSetting("Text", QVariant());
    // The text from the loop above must still be there; a null that was saved as empty would read
    // as "0" here.
    EXPECT_EQ(mdlReg::GetRegSetting("Text", 0).toString(), "默认仓库");

    // A separate reader opens the same file, which shows that the values reached the disk under
    // the key path as section. It also sees the emptied Int as "", without the fallback that
    // GetRegSetting applies.
    clsIniFile raw;
    raw.SpecifyIni(configIni());
    EXPECT_EQ(raw.ReadString("SOFTWARE\\Vantor\\prog\\Setting", "Bool"), "True");
    EXPECT_EQ(raw.ReadString("SOFTWARE\\Vantor\\prog\\Setting", "Int"), "");
}

TEST_F(SettingsStoreTest, RegistryModeKeepsTypes) {
    using namespace mdlReg;
    const QString key = RegSettingPath();
    WriteRegValue(HKEY_CURRENT_USER, key, "Bool", true);
    WriteRegValue(HKEY_CURRENT_USER, key, "Int", -5);
    WriteRegValue(HKEY_CURRENT_USER, key, "Text", QStringLiteral("蓝色"));
    WriteRegValue(HKEY_CURRENT_USER, key, "Empty", QString(""));
    WriteRegValue(HKEY_CURRENT_USER, key, "Double", 2.25);

    struct Case {
        const char* name;
        QVariant expected;
    };
    // Only whole numbers and text come back as such: true is read as the number -1, and 2.25 as
    // the text "2.25".
    const Case cases[] = {
        {"Bool", -1},
        {"Int", -5},
        {"Text", QStringLiteral("蓝色")},
        {"Empty", QString("")}, // a zero-length text is not the default
        {"Double", QStringLiteral("2.25")},
        {"Missing", QStringLiteral("dflt")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QVariant v = GetRegSetting(c.name, QStringLiteral("dflt"));
        // QVariant treats equal numbers of different numeric types as equal, so the value check
        // alone would not notice a changed type.
        EXPECT_EQ(v.typeId(), c.expected.typeId());
        EXPECT_EQ(v, c.expected);
    }
    // Missing key: the default with its own type.
    EXPECT_EQ(ReadRegValue(HKEY_CURRENT_USER, "SOFTWARE\\Other", "x", 3), QVariant(3));
}

TEST_F(SettingsStoreTest, RegistryModeOddValues) {
    using namespace mdlReg;
    const QString key = RegBasePath() + "\\Postion\\frmMain";
    // A null value still creates the key.
    WriteRegValue(HKEY_CURRENT_USER, key, "Null", QVariant());
    // The key is opened before Left and Caption are written. The later reads through this handle
    // must still find them, so it may not be a snapshot of the key.
    const auto open = OpenRegKey(HKEY_CURRENT_USER, key);
    ASSERT_TRUE(open);
    EXPECT_EQ(ReadRegValue(HKEY_CURRENT_USER, key, "Null", 4), QVariant(4));

    WriteRegValue(HKEY_CURRENT_USER, key, "Left", 120);
    WriteRegValue(HKEY_CURRENT_USER, key, "Caption", "120");
    EXPECT_EQ(ReadRegDword(*open, "Left", 9), 120);
    EXPECT_EQ(ReadRegDword(*open, "Caption", 9), 9); // text is not a number value
    EXPECT_EQ(ReadRegDword(*open, "Missing", 9), 9);

    // A value of another type reads as the default.
    ASSERT_TRUE(iniDoc::WriteValue(UserStorePath(), key, "Binary", "hex:01,02"));
    EXPECT_EQ(ReadRegValue(HKEY_CURRENT_USER, key, "Binary", "d"), QVariant("d"));
    // Opening a key does not create it; a missing one gives a result that tests as false.
    EXPECT_FALSE(OpenRegKey(HKEY_CURRENT_USER, RegBasePath() + "\\Nope"));
}

TEST_F(SettingsStoreTest, ForcedRegistryInIniMode) {
    using namespace mdlReg;
    SetRegIni(configIni());
    // The last argument forces the per-user store although INI mode is on. Without it the same
    // read goes to Config.ini, finds no Width and gives the default as the text "0".
    WriteRegValue(HKEY_CURRENT_USER, RegPostionPath(), "Width", 800, true);
    EXPECT_EQ(ReadRegValue(HKEY_CURRENT_USER, RegPostionPath(), "Width", 0, true), QVariant(800));
    EXPECT_EQ(ReadRegValue(HKEY_CURRENT_USER, RegPostionPath(), "Width", 0, false).toString(), "0");
    // Neither the forced write nor the unforced read may create the INI file.
    EXPECT_FALSE(QFile::exists(configIni()));
}

TEST_F(SettingsStoreTest, DeletingKeys) {
    using namespace mdlReg;
    DelRegPostion(); // nothing there: nothing happens
    // Deleting a key that does not exist reports false and is not an error.
    EXPECT_FALSE(DeleteKeyTree(HKEY_CURRENT_USER, RegPostionPath()));

    SaveRegSetting("Color", "Blue");
    // Values are placed at three depths, so the deletion has to remove the whole tree and not just
    // the top key.
    WriteRegValue(HKEY_CURRENT_USER, RegPostionPath(), "x", 1);
    WriteRegValue(HKEY_CURRENT_USER, RegPostionPath() + "\\frmMain", "Left", 1);
    WriteRegValue(HKEY_CURRENT_USER, RegPostionPath() + "\\frmMain\\vsGrid", "Cols", 1);
    WriteRegValue(HKEY_CURRENT_USER, RegBasePath() + "\\PostionOld", "y", 1); // a name that only starts alike

    DelRegPostion();
    EXPECT_FALSE(OpenRegKey(HKEY_CURRENT_USER, RegPostionPath()));
    EXPECT_FALSE(OpenRegKey(HKEY_CURRENT_USER, RegPostionPath() + "\\frmMain\\vsGrid"));
    // Keys must be matched by whole path parts: a plain prefix test on "Postion" would take
    // PostionOld along.
    EXPECT_TRUE(OpenRegKey(HKEY_CURRENT_USER, RegBasePath() + "\\PostionOld"));
    EXPECT_EQ(GetRegSetting("Color", ""), QVariant("Blue"));

    DelRegSetting();
    EXPECT_EQ(GetRegSetting("Color", "gone"), QVariant("gone"));
    EXPECT_TRUE(OpenRegKey(HKEY_CURRENT_USER, RegBasePath() + "\\PostionOld"));
}

TEST_F(SettingsStoreTest, FirstRunDeletionsLeaveConfigIni) {
    using namespace mdlReg;
    SetRegIni(configIni());
    SaveRegSetting("Color", "Blue");
    // The same name holds Blue in Config.ini and Red in the per-user store, so each later read
    // shows which of the two was deleted.
    WriteRegValue(HKEY_CURRENT_USER, RegSettingPath(), "Color", "Red", true);
    // DelRegSetting works on the per-user store even in INI mode. Config.ini keeps Blue, while the
    // forced read falls back to "none".
    DelRegSetting();
    EXPECT_EQ(GetRegSetting("Color", "").toString(), "Blue");
    EXPECT_EQ(ReadRegValue(HKEY_CURRENT_USER, RegSettingPath(), "Color", "none", true), QVariant("none"));
}

} // namespace

TEST_F(SettingsStoreTest, ThePerUserStoreIsReadableByItsOwnerOnly) {
    mdlReg::SaveRegSetting(QStringLiteral("UserName"), QStringLiteral("张三"));
    const QFile::Permissions p = QFile::permissions(mdlReg::UserStorePath());
    EXPECT_TRUE(p & QFileDevice::ReadOwner);
    // The mask covers four rights at once, and a single one of them set is enough to fail the
    // check.
    EXPECT_FALSE(p & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup |
                      QFileDevice::WriteOther));
    // Line breaks of saved lists come back as they went in.
    mdlReg::SaveRegSetting(QStringLiteral("List"), QStringLiteral("a\rb\r\nc\n"));
    // The text mixes a lone CR, a CRLF pair and a lone LF, so a store that turned all breaks into
    // one kind would fail.
    EXPECT_EQ(mdlReg::GetRegSetting(QStringLiteral("List")).toString(), QStringLiteral("a\rb\r\nc\n"));
}
