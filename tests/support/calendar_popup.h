#pragma once
// The calendar a date picker drops down, found and used as a user meets it.
#include <QApplication>
#include <QCalendarWidget>
#include <QTableView>
#include <QTest>

namespace vrtest {

// The calendar now dropped down over the windows, or null when none is open.
inline QCalendarWidget* OpenCalendar() {
    QWidget* popup = QApplication::activePopupWidget();
    return popup && popup->isVisible() ? popup->findChild<QCalendarWidget*>() : nullptr;
}

// Chooses the day after the one the calendar shows, with the arrow and Enter keys.
inline void PickNextDay(QCalendarWidget* calendar) {
    auto* days = calendar->findChild<QTableView*>(QStringLiteral("qt_calendar_calendarview"));
    QWidget* target = days ? static_cast<QWidget*>(days) : calendar;
    QTest::keyClick(target, Qt::Key_Right);
    QTest::keyClick(target, Qt::Key_Return);
}

} // namespace vrtest
