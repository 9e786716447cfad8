// The error block: what it returns, what it leaves in the error log, and which failures pass silently.
#include "core/app_info.h"
#include "core/error_block.h"
#include "platform/vb/codepage.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <stdexcept>

namespace {

// Gives each test a fresh application folder with a Log subfolder and an empty current error. The
// application path and the current error outlive a test, so both are reset at each end; otherwise
// a leftover would reach the next test.
class ErrorBlockTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(QDir(dir.path()).mkdir("Log"));
        mdlApp::SetAppPath(dir.path());
        vb::Err().Clear();
    }
    void TearDown() override {
        // An empty path drops the override, so later tests do not log into the temporary folder,
        // which is deleted with the fixture.
        mdlApp::SetAppPath(QString());
        vb::Err().Clear();
    }

    // The logged lines without the quotes and the title, version and time in front.
    QStringList loggedTails() const {
        QFile f(dir.path() + "/Log/ErrorOper.log");
        if (!f.open(QIODevice::ReadOnly)) return {};
        QStringList tails;
        // The log is stored in code page 936 with CR LF line ends; skipping empty parts drops the
        // piece after the last line end.
        for (const QString& line : vb::FromCP936(f.readAll()).split("\r\n", Qt::SkipEmptyParts)) {
            // title.Ver:x.y.z yyyy-MM-dd HH:mm:ss <source>...
            const QString inner = line.mid(1, line.size() - 2);
            // Sections are split at spaces and counted from 0: title with version is 0, the date
            // 1, the time 2. Section 3 onward is the rest, with its inner spaces kept. This holds
            // only while the title has no space.
            tails << inner.section(' ', 3);
        }
        return tails;
    }

    QTemporaryDir dir;
};

TEST_F(ErrorBlockTest, SuccessReturnsTheBodyAndLogsNothing) {
    EXPECT_EQ(ErrorBlock("mdlIndex", "GetNewID", "Pub_Type", -1, [] { return 42; }), 42);
    // A void body has no value to give back, so no failure value is passed and the result is a
    // bool.
    EXPECT_TRUE(ErrorBlock("mdlIndex", "Touch", {}, [] {}));
    EXPECT_FALSE(QFile::exists(dir.path() + "/Log/ErrorOper.log"));
}

TEST_F(ErrorBlockTest, FailureRecordsLogsAndReturnsTheFailureValue) {
    struct Case {
        const char* name;
        std::function<void()> thrower;
        QString tail;
    };
    // Program errors keep their own number. Other exceptions are mapped: out_of_range to 9 and
    // runtime_error to 5, each with its what() text, and a thrown value that is no exception to 5
    // with a fixed text.
    const std::vector<Case> cases = {
        {"program error", [] { throw vb::VbError(3021, QStringLiteral("无当前记录")); },
         QStringLiteral("mdlIndexGetNewID(Pub_Type) Err(3021):无当前记录")},
        {"raised through the current error", [] { vb::Err().Raise(-2147217864, "gone"); },
         "mdlIndexGetNewID(Pub_Type) Err(-2147217864):gone"},
        {"index out of range", [] { throw std::out_of_range("at"); }, "mdlIndexGetNewID(Pub_Type) Err(9):at"},
        {"other library failure", [] { throw std::runtime_error("disk"); },
         "mdlIndexGetNewID(Pub_Type) Err(5):disk"},
        {"not an exception", [] { throw 17; }, "mdlIndexGetNewID(Pub_Type) Err(5):unknown exception"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(dir.path() + "/Log/ErrorOper.log");
        // The body's return 1 makes the lambda an int function. It is reached only if nothing was
        // thrown, and would then fail the check for -1.
        const int id = ErrorBlock("mdlIndex", "GetNewID", "Pub_Type", -1, [&] {
            c.thrower();
            return 1;
        });
        EXPECT_EQ(id, -1);
        EXPECT_EQ(loggedTails(), QStringList{c.tail});
        // The logger has read the error and cleared it.
        EXPECT_EQ(vb::Err().Number, 0);
    }
}

TEST_F(ErrorBlockTest, VoidBodyReportsFailureAndObjectSourceIsNamed) {
    QObject owner;
    // An object source is logged as its class name with a dot before the procedure, while a text
    // source such as mdlIndex is joined to it directly.
    EXPECT_FALSE(ErrorBlock(&owner, "Refresh", 12, [] { throw vb::VbError(13, "type"); }));
    EXPECT_EQ(loggedTails(), QStringList{"QObject.Refresh(12) Err(13):type"});
}

TEST_F(ErrorBlockTest, ContextFunctionIsReadAtTheFailure) {
    int current = 0;
    // The context is a function that reads current by reference. It is called after the throw,
    // when the loop stands at 3, so the log shows 3 and not the 0 that current held when
    // ErrorBlock was called.
    const QString name = ErrorBlock(
        "mdlSystem", "CopyRs", [&] { return QString::number(current); }, QString("none"),
        [&] {
            for (current = 1; current <= 5; ++current)
                if (current == 3) throw vb::VbError(6, "overflow");
            return QString("all");
        });
    EXPECT_EQ(name, "none");
    EXPECT_EQ(loggedTails(), QStringList{"mdlSystemCopyRs(3) Err(6):overflow"});
}

TEST_F(ErrorBlockTest, MissingFieldPassesSilentlyWhenAsked) {
    const auto missingField = [] {
        throw vb::VbError(vb::ErrNo::ItemNotFound, "not in collection");
        // Never reached, but it gives the lambda the return type QString, which matches the
        // failure value.
        return QString("x");
    };
    // The missing field gives the failure value, an empty string, with no log line and no current
    // error left behind.
    EXPECT_EQ(ErrorBlock("mdlGridEx", "GetField", "Memo", QString(), missingField, kPassMissingField), "");
    EXPECT_EQ(vb::Err().Number, 0);
    EXPECT_TRUE(loggedTails().isEmpty());

    // Other numbers are still logged under the same option, and without it 3265 is logged too.
    ErrorBlock(
        "mdlGridEx", "GetField", "A", QString(),
        [] {
            throw vb::VbError(3021, "eof");
            return QString();
        },
        kPassMissingField);
    ErrorBlock("mdlGridEx", "GetField", "B", QString(), missingField);
    EXPECT_EQ(loggedTails(), (QStringList{"mdlGridExGetField(A) Err(3021):eof",
                                          "mdlGridExGetField(B) Err(3265):not in collection"}));
}

TEST_F(ErrorBlockTest, AfterSeesTheFailureTheLoggerCleared) {
    int seenNumber = 0;
    QString seenText;
    ErrOptions options;
    // The logger has already cleared the current error when this runs, so number and text arrive
    // as arguments; vb::Err() can no longer supply them.
    options.after = [&](int number, const QString& text) {
        seenNumber = number;
        seenText = text;
        EXPECT_EQ(vb::Err().Number, 0);
    };
    EXPECT_FALSE(ErrorBlock(
        "mdlMain", "Main", {}, [] { throw vb::VbError(53, "file not found"); }, options));
    EXPECT_EQ(seenNumber, 53);
    EXPECT_EQ(seenText, "file not found");
    // The callback comes on top of the logging and does not replace it: one line is still written.
    EXPECT_EQ(loggedTails().size(), 1);
}

} // namespace
