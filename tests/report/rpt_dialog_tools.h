#pragma once
// Answering the report control's modal dialogs as a user does: wait for the dialog by its name, then
// type, pick and click in it. The control's notices are collected instead of shown.
#include "platform/report/china_excel.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace vrtest {

// Runs answer on the modal dialog named name once it is shown. A dialog that never shows fails the
// test, and any other modal window is closed so that the test cannot hang.
inline void WhenModal(const char* name, std::function<void(QDialog*)> answer) {
    auto tries = std::make_shared<int>(0);
    auto poll = std::make_shared<std::function<void()>>();
    const QString wanted = QString::fromLatin1(name);
    *poll = [=] {
        auto* w = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (w && w->objectName() == wanted && w->isVisible()) {
            answer(w);
            return;
        }
        if (++*tries < 300) {
            QTimer::singleShot(10, *poll);
            return;
        }
        ADD_FAILURE() << "the dialog " << name << " did not show";
        if (w) w->reject();
    };
    QTimer::singleShot(0, *poll);
}

// A file dialog of the control answered by typing the path and pressing Return.
inline void AnswerFileDialog(const char* name, const QString& path) {
    WhenModal(name, [path](QDialog* d) {
        auto* edit = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_TRUE(edit);
        // Pasted rather than typed: the completer's popup would take the Return.
        edit->setFocus();
        edit->setText(path);
        QTest::keyClick(edit, Qt::Key_Return);
    });
}

inline void ClickButton(QDialog* dlg, const char* name) {
    auto* b = dlg->findChild<QAbstractButton*>(QString::fromLatin1(name));
    ASSERT_TRUE(b) << name;
    QTest::mouseClick(b, Qt::LeftButton);
}

// Toggles a check box or chooses a radio button with the space bar (on its page when it sits in tabs).
inline void PressSpace(QDialog* dlg, const char* name) {
    auto* b = dlg->findChild<QAbstractButton*>(QString::fromLatin1(name));
    ASSERT_TRUE(b) << name;
    for (QWidget* w = b->parentWidget(); w && w != dlg; w = w->parentWidget())
        if (auto* stack = qobject_cast<QStackedWidget*>(w->parentWidget())) stack->setCurrentWidget(w);
    b->setFocus();
    QTest::keyClick(b, Qt::Key_Space);
}

// Clears a line edit and types the text into it.
inline void TypeInto(QDialog* dlg, const char* name, const QString& text) {
    auto* e = dlg->findChild<QLineEdit*>(QString::fromLatin1(name));
    ASSERT_TRUE(e) << name;
    e->setFocus();
    e->selectAll();
    QTest::keyClick(e, Qt::Key_Delete);
    bool ascii = true;
    for (QChar ch : text) ascii = ascii && ch.unicode() < 128;
    if (ascii) QTest::keyClicks(e, text);
    else e->insert(text); // as an input method commits it

}

// Picks the list entry with the text, as a click on it.
inline void PickListItem(QDialog* dlg, const char* list, const QString& text) {
    auto* l = dlg->findChild<QListWidget*>(QString::fromLatin1(list));
    ASSERT_TRUE(l) << list;
    const auto found = l->findItems(text, Qt::MatchFixedString); // without regard to case, as the database spells it
    ASSERT_FALSE(found.isEmpty()) << text.toStdString();
    l->scrollToItem(found.first());
    QTest::mouseClick(l->viewport(), Qt::LeftButton, {}, l->visualItemRect(found.first()).center());
}

// The control's notices while the object lives.
class NoticeCatcher {
public:
    NoticeCatcher() {
        vrpt::SetReportNotice([this](const QString& t) { texts << t; });
    }
    ~NoticeCatcher() { vrpt::SetReportNotice({}); }
    QStringList texts;
};

} // namespace vrtest
