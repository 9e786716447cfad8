/*
 * Runs the program's InputBox on a real modal Qt box, with a queued timer typing and clicking in
 * the user's place, and checks the text returned.
 */
#include "app/input_box_ui.h"
#include "core/core_links.h"
#include "core/input_box.h"

#include <QApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {
// Types into the box that opens next and presses one of its buttons.
void answerNextBox(const QString& text, bool ok) {
    QTimer::singleShot(0, [text, ok] {
        auto* dlg = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
        ASSERT_TRUE(dlg);
        auto* edit = dlg->findChild<QLineEdit*>();
        ASSERT_TRUE(edit);
        // Typing then replaces the preset text; otherwise "EQ-123" could be joined to "old".
        edit->selectAll();
        QTest::keyClicks(edit, text);
        for (auto* b : dlg->findChildren<QPushButton*>())
            if (b->text() == (ok ? QStringLiteral("确定") : QStringLiteral("取消")))
                QTest::mouseClick(b, Qt::LeftButton);
    });
}
} // namespace

TEST(InputBoxUi, TypedTextComesBackAndCancelGivesNothing) {
    mdlLinks::KeepLinks keep(mdlLinks::Core());
    mdlLinks::Core().inputBox = mdlInputBoxUi::ShowInputBox;
    answerNextBox(QStringLiteral("EQ-123"), true);
    EXPECT_EQ(InputBox(QStringLiteral("请输入编号"), QString(), QStringLiteral("old")),
              QStringLiteral("EQ-123"));
    // Text is typed before cancelling, so the empty result shows that it was discarded and not
    // merely that nothing was entered.
    answerNextBox(QStringLiteral("ignored"), false);
    EXPECT_EQ(InputBox(QStringLiteral("请输入编号")), QString());
}
