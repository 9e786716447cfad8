// A date field as the user meets it: typed in the program's format after a single click, kept when
// the field is left, and its calendar opening at today with Chinese names.
#include "forms/field_widgets.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using mdlControl::VbDatePicker;

namespace {

// A window with the date field and a second field to leave it for.
struct DateWindow {
    QWidget window;
    VbDatePicker* date = nullptr;
    QLineEdit* other = nullptr;
    explicit DateWindow(bool empty, int dataType = 0) {
        auto* box = new QVBoxLayout(&window);
        date = new VbDatePicker(&window);
        date->setObjectName(QStringLiteral("DelDate"));
        date->SetDataType(dataType);
        other = new QLineEdit(&window);
        box->addWidget(date);
        box->addWidget(other);
        if (empty) date->setDate(mdlControl::NoDate());
        window.show();
        window.activateWindow();
        QApplication::processEvents();
        other->setFocus();
        QApplication::processEvents();
    }
    QLineEdit* edit() const { return date->findChild<QLineEdit*>(); }
    // One click into the field, at the start of its text, as the user clicks.
    void clickIn() {
        QTest::mouseClick(edit(), Qt::LeftButton, {}, QPoint(6, edit()->height() / 2));
        QApplication::processEvents();
    }
    void leave() {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QApplication::processEvents();
    }
};

TEST(DateFieldTest, ADateTypedInTheProgramsFormatAfterOneClickIsKept) {
    struct Case {
        bool empty;
        const char* typed;
        QDate expected;
    };
    const Case cases[] = {
        {true, "2026-12-13", QDate(2026, 12, 13)},
        {false, "2026-12-13", QDate(2026, 12, 13)},
        {true, "1999-01-31", QDate(1999, 1, 31)},
        {false, "2001-02-03", QDate(2001, 2, 3)},
    };
    for (const Case& c : cases) {
        DateWindow w(c.empty);
        w.clickIn();
        ASSERT_TRUE(w.date->hasFocus());
        QTest::keyClicks(QApplication::focusWidget(), QString::fromLatin1(c.typed));
        EXPECT_EQ(w.edit()->text(), QString::fromLatin1(c.typed)) << c.typed;
        w.leave();
        EXPECT_TRUE(w.other->hasFocus());
        EXPECT_EQ(w.date->date(), c.expected) << c.typed << " empty " << c.empty;
        EXPECT_EQ(w.edit()->text(), QString::fromLatin1(c.typed));
    }
}

TEST(DateFieldTest, AnEmptyFieldLeftWithoutTypingStaysEmpty) {
    DateWindow w(true);
    w.clickIn();
    w.leave();
    EXPECT_EQ(w.date->date(), mdlControl::NoDate());
    EXPECT_TRUE(w.edit()->text().trimmed().isEmpty());
}

TEST(DateFieldTest, TheCalendarOpensAtTodayInChinese) {
    for (bool empty : {true, false}) {
        DateWindow w(empty);
        if (!empty) w.date->setDate(QDate(2020, 5, 6));
        QCalendarWidget* calendar = w.date->calendarWidget();
        ASSERT_TRUE(calendar);
        // Opened as the user opens it: a click on the field's arrow.
        QTest::mouseClick(w.date, Qt::LeftButton, {}, QPoint(w.date->width() - 5, w.date->height() / 2));
        QApplication::processEvents();
        ASSERT_TRUE(calendar->isVisible());
        const QDate shown(calendar->yearShown(), calendar->monthShown(), 1);
        const QDate expected = empty ? QDate::currentDate() : QDate(2020, 5, 6);
        EXPECT_EQ(shown.year(), expected.year()) << empty;
        EXPECT_EQ(shown.month(), expected.month()) << empty;
        EXPECT_EQ(calendar->locale().language(), QLocale::Chinese);
        EXPECT_EQ(calendar->locale().monthName(12), QStringLiteral("十二月"));
        // Opening the calendar picks nothing.
        if (empty) { // namespace
            EXPECT_EQ(w.date->date(), mdlControl::NoDate());
        }
        QTest::keyClick(calendar, Qt::Key_Escape);
    }
}

TEST(DateFieldTest, ADateTypedWhileTheCalendarIsOpenGoesIntoTheField) {
    for (bool empty : {true, false}) {
        DateWindow w(empty);
        if (!empty) w.date->setDate(QDate(2020, 5, 6));
        QTest::mouseClick(w.date, Qt::LeftButton, {}, QPoint(w.date->width() - 5, w.date->height() / 2));
        QApplication::processEvents();
        ASSERT_TRUE(w.date->calendarWidget()->isVisible());
        // The keys go where the user's keyboard sends them: to the open calendar.
        for (const char c : QByteArrayLiteral("2026-12-13"))
            QTest::keyClick(w.window.windowHandle(), c);
        EXPECT_FALSE(w.date->calendarWidget()->isVisible()) << empty;
        EXPECT_EQ(w.edit()->text(), QStringLiteral("2026-12-13")) << empty;
        w.leave();
        EXPECT_EQ(w.date->date(), QDate(2026, 12, 13)) << empty;
    }
}

} // namespace
