// The lists' first use is prepared in the login's idle turns: never while the user types, to its
// end once the user pauses, and not again when the main window asks for it after the login.
#include "records/list/list_fixture.h"
#include "records/list/list_opener.h"
#include "security/frm_login.h"
#include "support/wait.h"

#include <QElapsedTimer>
#include <QLineEdit>
#include <gtest/gtest.h>

namespace {

class ListPreparationTest : public listtest::ListTest {
protected:
    listtest::ProgramLinksForTest links;
    MsgBoxCapture answers;
};

// Hidden list windows standing on their own.
int preparedWindows() {
    int n = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<frmDocument*>(w) && !w->isVisible()) ++n;
    return n;
}

TEST_P(ListPreparationTest, TheLoginPreparesTheFirstListOnlyWhileTheUserPauses) {
    // Whatever an earlier window of this process prepared is finished, then forgotten.
    bool earlier = false;
    mdlDoc::PrepareListWindows([&] { earlier = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return earlier; }, vrtest::kWaitMs));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    mdlDoc::ForgetListWindowsPreparedForTest();
    ASSERT_FALSE(mdlDoc::ListWindowsPrepared());
    const int before = preparedWindows();

    frmLogin login;
    login.show();
    // The user types the password at once, a key every 50 ms for most of a second: no step runs.
    // A machine so busy that the next key comes 300 ms or more after the last one makes that a pause
    // as the program sees it (the steps may start then): the typing ends there.
    QTest::keyClick(login.txtPwd, Qt::Key_A);
    QElapsedTimer typing;
    typing.start();
    int typed = 1;
    while (typing.elapsed() < 800) {
        QElapsedTimer sinceKey;
        sinceKey.start();
        QTest::keyClick(login.txtPwd, Qt::Key_A);
        ++typed;
        QTest::qWait(50);
        if (sinceKey.elapsed() >= 300) break;
        ASSERT_EQ(preparedWindows(), before) << "after " << typing.elapsed() << " ms of typing";
        ASSERT_FALSE(mdlDoc::ListWindowsPrepared());
    }
    EXPECT_EQ(login.txtPwd->text(), QString(typed, QLatin1Char('a')));
    // The user pauses: the list window is made, painted off screen and kept hidden for the first
    // list, not as a window of its own.
    ASSERT_TRUE(QTest::qWaitFor([&] { return mdlDoc::ListWindowsPrepared(); }, vrtest::kWaitMs));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(preparedWindows(), before);
    EXPECT_TRUE(mdlDoc::SpareListWindowReady());

    // The main window asks again after the login: done at once, nothing made again.
    bool again = false;
    mdlDoc::PrepareListWindows([&] { again = true; });
    EXPECT_TRUE(again);
    QTest::qWait(50);
    EXPECT_EQ(preparedWindows(), before);
    login.reject();
}

VR_INSTANTIATE_DB_TEST(ListPreparationTest);

} // namespace
