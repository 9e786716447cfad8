// The message-box helper: default answers, titles, and the capturing test handler.
#include "core/app_info.h"
#include "core/core_links.h"
#include "core/msg_box.h"

#include <gtest/gtest.h>

namespace {

// A style is one sum of button set, icon and default flag. Answers() lists the buttons in order,
// and DefaultAnswer() picks from that list by the flag: vbDefaultButton2 on vbOKCancel gives the
// second entry, vbCancel.
TEST(MsgBox, DefaultAnswerFollowsButtonsAndDefaultFlag) {
    struct Case {
        int style;
        std::vector<int> answers;
        int defaultAnswer;
    };
    const std::vector<Case> cases = {
        {vbOKOnly, {vbOK}, vbOK},
        {vbOKOnly + vbInformation, {vbOK}, vbOK},
        {vbOKCancel + vbQuestion, {vbOK, vbCancel}, vbOK},
        {vbOKCancel + vbDefaultButton2, {vbOK, vbCancel}, vbCancel},
        {vbYesNo + vbQuestion + vbDefaultButton2, {vbYes, vbNo}, vbNo},
        {vbYesNoCancel + vbExclamation + vbDefaultButton3, {vbYes, vbNo, vbCancel}, vbCancel},
        {vbAbortRetryIgnore + vbCritical + vbDefaultButton2, {vbAbort, vbRetry, vbIgnore}, vbRetry},
        {vbRetryCancel, {vbRetry, vbCancel}, vbRetry},
        // A default flag naming a button the box does not have falls back to the first.
        {vbYesNo + vbDefaultButton3, {vbYes, vbNo}, vbYes},
        {vbOKOnly + vbDefaultButton4, {vbOK}, vbOK},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.style);
        const MsgBoxRequest r{"q", c.style, "t"};
        EXPECT_EQ(r.Answers(), c.answers);
        EXPECT_EQ(r.DefaultAnswer(), c.defaultAnswer);
    }
    // The icon must be separated from the button set and default flag added to the same number.
    EXPECT_EQ((MsgBoxRequest{"q", vbYesNo + vbQuestion + vbDefaultButton2, "t"}.Icon()), int(vbQuestion));
}

TEST(MsgBox, WithoutHandlerAnswersTheDefaultButton) {
    mdlLinks::KeepLinks keep(mdlLinks::Core());
    // With an empty link no handler takes the request, so MsgBox returns the box's default answer.
    mdlLinks::Core().msgBox = {};
    EXPECT_EQ(MsgBox("确定要退出系统吗？", vbYesNo + vbQuestion + vbDefaultButton2), vbNo);
    EXPECT_EQ(MsgBox("ok", vbOKOnly), vbOK);
}

TEST(MsgBox, CaptureRecordsAndAnswersFromQueueThenFixedThenDefault) {
    MsgBoxCapture capture(vbCancel);
    capture.Queue({vbYes, vbNo});
    // The queue is used up in order: "a" takes vbYes and "b" takes vbNo. "c" finds it empty and
    // gets the fixed vbCancel, although its own default button is vbOK.
    EXPECT_EQ(MsgBox("a", vbYesNo), vbYes);
    EXPECT_EQ(MsgBox("b", vbYesNo, "自定"), vbNo);
    EXPECT_EQ(MsgBox("c", vbOKCancel), vbCancel);
    ASSERT_EQ(capture.Count(), 3);
    // A call without a title is recorded with the application title.
    EXPECT_EQ(capture.Messages()[0].title, mdlApp::AppTitle());
    EXPECT_EQ(capture.Messages()[1].title, "自定");
    EXPECT_EQ(capture.Messages()[2].style, int(vbOKCancel));
    EXPECT_EQ(capture.LastPrompt(), "c");

    // Built without a fixed answer, so with nothing queued it falls through to the default button.
    MsgBoxCapture defaults;
    EXPECT_EQ(MsgBox("d", vbYesNoCancel + vbDefaultButton3), vbCancel);
    EXPECT_EQ(defaults.LastPrompt(), "d");
    // The newer capture does not pass requests on, so the count stays at three.
    EXPECT_EQ(capture.Count(), 3);
}

TEST(MsgBox, CaptureRestoresThePreviousHandler) {
    MsgBoxCapture outer(vbRetry);
    {
        // Neither fixed answer is vbAbort, the box's default, so the reply shows which capture
        // gave it.
        MsgBoxCapture inner(vbIgnore);
        EXPECT_EQ(MsgBox("x", vbAbortRetryIgnore), vbIgnore);
    }
    EXPECT_EQ(MsgBox("y", vbAbortRetryIgnore), vbRetry);
    EXPECT_EQ(outer.Count(), 1);
    EXPECT_EQ(outer.LastPrompt(), "y");
}

} // namespace
