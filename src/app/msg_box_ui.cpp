#include "msg_box_ui.h"

#include "core/msg_box.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QScreen>
#include <QSpacerItem>
#include <QMessageBox>
#include <QPushButton>

#include <algorithm>

namespace mdlMsgBoxUi {
namespace {

QString buttonText(int answer) {
    switch (answer) {
    case vbOK:
        return QStringLiteral("确定");
    case vbCancel:
        return QStringLiteral("取消");
    case vbAbort:
        return QStringLiteral("中止");
    case vbRetry:
        return QStringLiteral("重试");
    case vbIgnore:
        return QStringLiteral("忽略");
    case vbYes:
        return QStringLiteral("是");
    default:
        return QStringLiteral("否");
    }
}

QMessageBox::Icon icon(int flags) {
    switch (flags) {
    case vbCritical:
        return QMessageBox::Critical;
    case vbQuestion:
        return QMessageBox::Question;
    case vbExclamation:
        return QMessageBox::Warning;
    case vbInformation:
        return QMessageBox::Information;
    default:
        return QMessageBox::NoIcon;
    }
}

// A long run without a break (a folder path, a server address) would widen the box past the
// screen: invisible break chances go after its separators and, failing those, every so often.
QString breakable(const QString& text) {
    constexpr int kRun = 32;
    QString out;
    out.reserve(text.size() + text.size() / 16);
    int run = 0;
    for (QChar ch : text) {
        out += ch;
        const bool breaks = ch.isSpace() || ch.unicode() >= 0x2E80; // CJK text breaks anywhere
        run = breaks ? 0 : run + 1;
        if (run >= kRun || (run >= 8 && QStringView(u"/\\_-.:,;").contains(ch))) {
            out += QChar(0x200B);
            run = 0;
        }
    }
    return out;
}

// The window frame does not widen a box for its title: a short message under a long title would
// show the title cut off. The box is made as wide as the title with the frame's icon and buttons,
// within the width the box allows itself.
void wideEnoughForTitle(QMessageBox& box) {
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (!grid) return;
    const QFont titleFont = QApplication::font("QMdiSubWindowTitleBar");
    constexpr int kFrameControls = 160; // the frame's icon and its three buttons
    int width = QFontMetrics(titleFont).horizontalAdvance(box.windowTitle()) + kFrameControls;
    // No wider than the box lets itself grow for its text, or it would be cut at the right.
    if (const QScreen* screen = box.screen())
        width = std::min(width, std::min(screen->availableGeometry().width() - 480, 1000));
    const QMargins m = grid->contentsMargins();
    width -= m.left() + m.right();
    if (width <= 0) return;
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0, 1,
                  grid->columnCount());
}

int show(const MsgBoxRequest& request) {
    QMessageBox box(icon(request.Icon()), request.title, breakable(request.prompt), QMessageBox::NoButton,
                    QApplication::activeWindow());
    box.setObjectName(QStringLiteral("MsgBox"));
    const std::vector<int> answers = request.Answers();
    std::vector<QPushButton*> buttons;
    for (int answer : answers) {
        // One role for all keeps the buttons in the order given, whatever the platform's layout.
        QPushButton* b = box.addButton(buttonText(answer), QMessageBox::ActionRole);
        b->setProperty("vbAnswer", answer);
        buttons.push_back(b);
    }
    box.setDefaultButton(buttons[request.DefaultIndex()]);
    // Escape and the close button answer Cancel, or OK for a lone OK; a box without either
    // cannot be dismissed without choosing (a Yes/No question is answered, never escaped).
    for (QPushButton* b : buttons) {
        const int answer = b->property("vbAnswer").toInt();
        if (answer == vbCancel || (answers.size() == 1 && answer == vbOK)) box.setEscapeButton(b);
    }
    wideEnoughForTitle(box);
    box.exec();
    auto* clicked = box.clickedButton();
    if (clicked) return clicked->property("vbAnswer").toInt();
    // Closed without a click: the escape answer when there is one, else the default.
    return box.escapeButton() ? box.escapeButton()->property("vbAnswer").toInt() : request.DefaultAnswer();
}

} // namespace

int ShowMsgBox(const MsgBoxRequest& request) {
    return show(request);
}

} // namespace mdlMsgBoxUi
