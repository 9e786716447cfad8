// Message boxes as windows: Chinese buttons in order, the default button, and the answers.
#include "app/msg_box_ui.h"
#include "core/core_links.h"
#include "core/msg_box.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

class MsgBoxUiTest : public ::testing::Test {
protected:
    void SetUp() override { previous = std::exchange(mdlLinks::Core().msgBox, mdlMsgBoxUi::ShowMsgBox); }
    void TearDown() override { mdlLinks::Core().msgBox = std::move(previous); }

    // Runs `act` on the message box once it is shown; records what the box looked like.
    void onBox(std::function<void(QMessageBox*)> act) {
        auto* timer = new QTimer(qApp);
        timer->setInterval(10);
        QObject::connect(timer, &QTimer::timeout, [this, timer, act] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible()) return;
            timer->stop();
            timer->deleteLater();
            title = box->windowTitle();
            text = box->text();
            icon = box->icon();
            buttons.clear();
            for (QAbstractButton* b : box->buttons())
                buttons << b->text();
            defaultButton = box->defaultButton() ? box->defaultButton()->text() : QString();
            act(box);
        });
        timer->start();
    }

    static void click(QMessageBox* box, const QString& caption) {
        for (QAbstractButton* b : box->buttons())
            if (b->text() == caption) {
                QTest::mouseClick(b, Qt::LeftButton);
                return;
            }
        ADD_FAILURE() << "no button " << caption.toStdString();
        box->reject();
    }

    MsgBoxHandler previous;
    QString title, text, defaultButton;
    QStringList buttons;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
};

TEST_F(MsgBoxUiTest, ButtonsDefaultAndAnswers) {
    struct Case {
        int style;
        QStringList buttons;
        QString defaultButton;
        QString click;
        int answer;
        QMessageBox::Icon icon;
    };
    const std::vector<Case> cases = {
        {vbOKOnly + vbInformation, {"确定"}, "确定", "确定", vbOK, QMessageBox::Information},
        {vbOKCancel + vbExclamation, {"确定", "取消"}, "确定", "取消", vbCancel, QMessageBox::Warning},
        {vbYesNo + vbQuestion + vbDefaultButton2, {"是", "否"}, "否", "是", vbYes, QMessageBox::Question},
        {vbYesNoCancel + vbCritical + vbDefaultButton3,
         {"是", "否", "取消"},
         "取消",
         "否",
         vbNo,
         QMessageBox::Critical},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.style);
        onBox([&](QMessageBox* box) { click(box, c.click); });
        EXPECT_EQ(MsgBox("确定要退出系统吗？", c.style), c.answer);
        EXPECT_EQ(title, QStringLiteral("卓衡设备管理系统"));
        EXPECT_EQ(text, QStringLiteral("确定要退出系统吗？"));
        EXPECT_EQ(buttons, c.buttons);
        EXPECT_EQ(defaultButton, c.defaultButton);
        EXPECT_EQ(icon, c.icon);
    }
}

// Escape answers Cancel where there is one, or OK for a lone OK. A box with neither (yes and no;
// abort, retry, ignore) stays until a button is chosen: neither Escape nor its close button answers.
TEST_F(MsgBoxUiTest, EscapeAnswersCancelOrALoneOk) {
    const struct {
        int style;
        int answer;
    } cases[] = {{vbYesNoCancel, vbCancel}, {vbOKOnly, vbOK}, {vbOKCancel, vbCancel}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.style);
        onBox([](QMessageBox* box) {
            QTest::keyClick(box, Qt::Key_Escape);
            if (box->isVisible()) box->buttons().first()->click(); // Escape did nothing
        });
        EXPECT_EQ(MsgBox("继续？", c.style, "标题"), c.answer);
        EXPECT_EQ(title, "标题");
    }
}

TEST_F(MsgBoxUiTest, YesNoAndAbortRetryIgnoreCannotBeEscaped) {
    const struct {
        int style;
        const char* chosen;
        int answer;
    } cases[] = {{vbYesNo + vbDefaultButton2, "是", vbYes},
                 {vbYesNo + vbDefaultButton1, "否", vbNo},
                 {vbAbortRetryIgnore + vbDefaultButton3, "重试", vbRetry}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chosen);
        onBox([&c](QMessageBox* box) {
            QTest::keyClick(box, Qt::Key_Escape);
            QTest::keyClick(box, Qt::Key_Escape);
            box->close();
            ASSERT_TRUE(box->isVisible());
            click(box, c.chosen);
        });
        EXPECT_EQ(MsgBox("删除？", c.style), c.answer);
    }
}

// A short message under a long title: the box is as wide as the title with the frame's icon and
// buttons, so the title is not cut off.
TEST_F(MsgBoxUiTest, TheBoxIsWideEnoughForItsTitle) {
    const QString longTitle = QStringLiteral("卓衡设备管理系统提示");
    int width = 0;
    onBox([&](QMessageBox* box) {
        width = box->width();
        QTest::keyClick(box, Qt::Key_Escape);
    });
    MsgBox("好", vbOKOnly, longTitle);
    const int titleWidth =
        QFontMetrics(QApplication::font("QMdiSubWindowTitleBar")).horizontalAdvance(longTitle);
    EXPECT_GE(width, titleWidth + 120) << "title " << titleWidth;
}

// A message naming a long file or server stays within the screen: the long name wraps, and the
// text read is still the message's own.
TEST_F(MsgBoxUiTest, LongNamesWrapWithinTheScreen) {
    const QString path = QStringLiteral("/home/user/") + QString(60, u'a') + QStringLiteral("/") +
                         QString(90, u'b') + QStringLiteral("/account_set_of_the_workshop.sys");
    const QString prompt =
        QStringLiteral("文件") + path + QStringLiteral("不存在！请删掉该帐套后新建一个帐套！");
    QRect boxRect;
    QRect screen;
    bool labelFits = false;
    onBox([&](QMessageBox* box) {
        boxRect = box->frameGeometry();
        screen = box->screen()->availableGeometry();
        // Every piece that cannot be broken fits the label's width.
        if (auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
            QString piece;
            int widest = 0;
            for (QChar ch : label->text() + QLatin1Char(' ')) {
                if (ch.isSpace() || ch == QChar(0x200B) || ch.unicode() >= 0x2E80) {
                    widest = std::max(widest, label->fontMetrics().horizontalAdvance(piece));
                    piece.clear();
                } else {
                    piece += ch;
                }
            }
            labelFits = label->wordWrap() && widest <= label->width();
        }
        click(box, "确定");
    });
    MsgBox(prompt, vbExclamation);
    ASSERT_FALSE(boxRect.isEmpty());
    EXPECT_LE(boxRect.width(), screen.width());
    EXPECT_TRUE(labelFits);
    QString shown = text;
    shown.remove(QChar(0x200B));
    EXPECT_EQ(shown, prompt);
}

} // namespace
