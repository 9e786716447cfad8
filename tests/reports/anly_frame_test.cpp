// The analysis frame on both engines: a run lands whole or not at all, the user is told which
// analysis failed, every user works on copies of his own, and the boxes' texts enter checked.
#include "anly_fixture.h"
#include "reports/analyses/anly_frame.h"
#include "support/fail_each_statement.h"
#include "support/wait.h"

#include <QCoreApplication>
#include <QSemaphore>

namespace anlytest {

class AnlyFrameTest : public AnlyDbTest {};

// A failing statement in the middle rolls back what the run wrote before it: the work table keeps
// the previous run's rows and the user is told which analysis failed; the next run goes through.
TEST_P(AnlyFrameTest, FailureRollsBackTheWholeRun) {
    auto fill = [](mdlRpt::AnlyWork& w, const char* code) {
        const QString t = w.UserTable(QStringLiteral("Anly_CKCJB"));
        w.Exec(QStringLiteral("Insert Into ") + t + QStringLiteral(" (CLCode, QMAmount) Values (?, 1)"),
               {QString::fromUtf8(code)});
        w.Exec(QStringLiteral("Insert Into ") + t + QStringLiteral(" (CLCode, QMAmount) Values (?, 2)"),
               {QString::fromUtf8(code)});
    };
    ASSERT_TRUE(mdlRpt::RunAnalysis("AnlyTest", QStringLiteral("正在统计"), QStringLiteral("收发存汇总"),
                                    [&](mdlRpt::AnlyWork& w) { fill(w, "A01"); }));
    const QString table = isPg() ? QStringLiteral("Anly_CKCJB007") : QStringLiteral("Anly_CKCJB");
    EXPECT_ROWS(rows(QStringLiteral("Select CLCode, Sum(QMAmount) From ") + table +
                     QStringLiteral(" Group By CLCode")),
                QStringList{QStringLiteral("A01|3")});
    EXPECT_EQ(msgs->Count(), 0);

    // Fail each statement of the run in turn, the commit included: whatever came before is undone.
    const int failed = vrtest::FailEachStatementInTurn(
        AnlyFault(),
        {.prepare = [&] { msgs->Clear(); },
         .op =
             [&] {
                 return mdlRpt::RunAnalysis("AnlyTest", QStringLiteral("正在统计"),
                                            QStringLiteral("收发存汇总"),
                                            [&](mdlRpt::AnlyWork& w) { fill(w, "B02"); });
             },
         .afterFailure =
             [&](int) {
                 EXPECT_ROWS(rows(QStringLiteral("Select CLCode, Sum(QMAmount) From ") + table +
                                  QStringLiteral(" Group By CLCode")),
                             QStringList{QStringLiteral("A01|3")});
                 ASSERT_EQ(msgs->Count(), 1);
                 EXPECT_TRUE(msgs->LastPrompt().startsWith(QStringLiteral("收发存汇总没有完成")))
                     << msgs->LastPrompt().toStdString();
                 EXPECT_FALSE(msgs->LastPrompt().contains(QStringLiteral("Insert"), Qt::CaseInsensitive));
             },
         .maxRounds = 19});
    EXPECT_GE(failed, 3); // the emptying, two inserts and the commit each failed once
    EXPECT_TRUE(QString::fromUtf8(dir.ErrorLog()).contains(QStringLiteral("AnlyTest")));
    EXPECT_ROWS(rows(QStringLiteral("Select CLCode, Sum(QMAmount) From ") + table +
                     QStringLiteral(" Group By CLCode")),
                QStringList{QStringLiteral("B02|3")});
}

// Forced copies are the user's own: two users' runs leave each other's rows alone.
TEST_P(AnlyFrameTest, TwoUsersWorkOnTheirOwnCopies) {
    for (int user : {7, 8}) {
        gSession.UserID = user;
        ASSERT_TRUE(
            mdlRpt::RunAnalysis("AnlyTest", QString(), QStringLiteral("测试"), [&](mdlRpt::AnlyWork& w) {
                const QString t = w.UserTable(QStringLiteral("Anly_CKCJB"), true, QStringLiteral("1"));
                EXPECT_EQ(t, QStringLiteral("Anly_CKCJB%1").arg(user, 3, 10, QLatin1Char('0')) +
                                 QStringLiteral("1"));
                w.Exec(QStringLiteral("Insert Into ") + t + QStringLiteral(" (CLCode) Values (?)"), {user});
            }));
    }
    EXPECT_ROWS(rows(QStringLiteral("Select CLCode From Anly_CKCJB0071")), QStringList{QStringLiteral("7")});
    EXPECT_ROWS(rows(QStringLiteral("Select CLCode From Anly_CKCJB0081")), QStringList{QStringLiteral("8")});
    EXPECT_ROWS(rows(QStringLiteral("Select Count(*) From Anly_CKCJB")), QStringList{QStringLiteral("0")});
}

// The window keeps painting while the work runs: events posted meanwhile are handled before the
// run returns.
TEST_P(AnlyFrameTest, EventLoopRunsBesideTheWork) {
    // The work goes on once the event was handled: a loop that stood still lets the wait run out.
    QSemaphore handled;
    ASSERT_TRUE(mdlRpt::RunAnalysis("AnlyTest", QString(), QStringLiteral("测试"), [&](mdlRpt::AnlyWork& w) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [&] { handled.release(); }, Qt::QueuedConnection);
        EXPECT_TRUE(handled.tryAcquire(1, vrtest::kWaitMs));
        w.Scalar(QStringLiteral("Select Count(*) From JXC_IOCK"));
    }));
}

VR_INSTANTIATE_DB_TEST(AnlyFrameTest);

// Texts of the boxes: years and dates are checked, field lists are plain names, conditions are one
// bracketed term.
TEST(AnlyFrameText, ArgumentsEnterChecked) {
    MsgBoxCapture msgs;
    struct YearCase {
        const char* text;
        int year; // 0: refused
    } years[] = {{"2024", 2024}, {" 2025 ", 2025}, {"", 0}, {"20x4", 0}, {"2024 or 1=1", 0}, {"99", 0}};
    for (const auto& c : years) {
        SCOPED_TRACE(c.text);
        int y = -1;
        msgs.Clear();
        EXPECT_EQ(mdlRpt::AnlyYearArg(QString::fromUtf8(c.text), &y), c.year != 0);
        if (c.year) {
            EXPECT_EQ(y, c.year);
        }
        EXPECT_EQ(msgs.Count(), c.year ? 0 : 1);
    }
    QDateTime d;
    EXPECT_TRUE(mdlRpt::AnlyDateArg(QStringLiteral("2024-03-01"), &d));
    EXPECT_EQ(mdlRpt::AnlyEndBound(d), QDateTime(QDate(2024, 3, 2), QTime(0, 0)));
    EXPECT_FALSE(mdlRpt::AnlyDateArg(QStringLiteral("2024-03-01' or '1'='1"), &d));

    EXPECT_EQ(mdlRpt::AnlyFields(QStringLiteral("CLCode,Unit,CLName,XHType ,PiHao")),
              (QStringList{"CLCode", "Unit", "CLName", "XHType", "PiHao"}));
    EXPECT_THROW(mdlRpt::AnlyFields(QStringLiteral("CLCode,Unit) From x;--")), std::exception);

    struct CondCase {
        const char* in;
        const char* out;
    } conds[] = {{"", ""},
                 {"  ", ""},
                 {"AND CKName='一号库'", " And (CKName='一号库')"},
                 {"and a=1 or b=2", " And (a=1 or b=2)"},
                 {"CKName='andy'", " And (CKName='andy')"},
                 {"android=1", " And (android=1)"}};
    for (const auto& c : conds)
        EXPECT_EQ(mdlRpt::AnlyAndCondition(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

} // namespace anlytest
