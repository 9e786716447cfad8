// The date presets on real widgets, on a fixed clock.
#include "app/date_range_ui.h"
#include "core/app_info.h"
#include "core/core_links.h"
#include "core/dates.h"
#include "platform/vb/vb_error.h"

#include <QAction>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDir>
#include <QMap>
#include <QMenu>
#include <QTemporaryDir>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {
// Checks that a chosen preset, from a combo box or a toolbar menu, becomes a start and an end
// date. The ranges hang on the current time, so this guard replaces the shared clock with 15 May
// 2024, 10:30 and empties the hook when the test ends, even after a failed assertion. It must be
// created before a range is asked for.
struct FixedClock {
    FixedClock() {
        mdlLinks::Core().now = [] { return QDateTime(QDate(2024, 5, 15), QTime(10, 30)); };
    }
    ~FixedClock() { mdlLinks::Core().now = {}; }
};
} // namespace

TEST(DateRangeUi, PresetComboFillsTheTwoFields) {
    FixedClock clock;
    QComboBox combo;
    combo.addItem(QStringLiteral("kept"));
    mdlSystem::InitDateRangeCombo(combo);
    ASSERT_EQ(combo.count(), 5); // appended, not cleared
    EXPECT_EQ(combo.itemText(1), QStringLiteral("所有"));
    // The item data counts the presets and not the combo's rows: "kept" holds row 0, so the second
    // preset sits in row 2 and carries 1.
    EXPECT_EQ(combo.itemData(2).toInt(), 1);
    EXPECT_EQ(combo.itemText(4), QStringLiteral("自定义"));

    QMap<QString, QString> fields;
    const auto setText = [&](const QString& f, const QString& t) { fields[f] = t; };
    combo.setCurrentText(QStringLiteral("本月至今"));
    mdlSystem::GetDateRange(setText, combo, QStringLiteral("BDate"), QStringLiteral("EDate"));
    EXPECT_EQ(fields.value(QStringLiteral("BDate")), QStringLiteral("2024-05-01 00:00:00"));
    // Only the month of the end date is checked, so this test does not pin down its day or time.
    EXPECT_TRUE(fields.value(QStringLiteral("EDate")).startsWith(QStringLiteral("2024-05-")));

    fields.clear();
    combo.setCurrentText(QStringLiteral("kept")); // no preset: raises, nothing written
    EXPECT_THROW(mdlSystem::GetDateRange(setText, combo, QStringLiteral("BDate"), QStringLiteral("EDate")),
                 vb::VbError);
    EXPECT_TRUE(fields.isEmpty());
}

TEST(DateRangeUi, ToolbarMenuOnceAndItsRanges) {
    FixedClock clock;
    QTemporaryDir dir;
    QDir(dir.path()).mkpath(QStringLiteral("Log"));
    mdlApp::SetAppPath(dir.path());
    QToolButton button;
    mdlSystem::InitTbrDateMenu(button, 0);
    mdlSystem::InitTbrDateMenu(button, 1); // the same menu, not a second one
    ASSERT_TRUE(button.menu());
    const QList<QAction*> items = button.menu()->actions();
    ASSERT_EQ(items.size(), 13);
    EXPECT_EQ(items.first()->text(), QStringLiteral("当日报表"));
    EXPECT_EQ(button.popupMode(), QToolButton::MenuButtonPopup);

    QDateTimeEdit start, end;
    // A date far from the fixed clock, so that a field left untouched can be told from one that
    // was filled.
    const QDateTime before(QDate(2000, 1, 1), QTime(0, 0));
    start.setDateTime(before);
    end.setDateTime(before);
    // The entry is found by its object name, which does not depend on the caption shown.
    QAction* daycur = button.menu()->findChild<QAction*>(QStringLiteral("daycur"));
    ASSERT_TRUE(daycur);
    mdlSystem::TbrButtonMenuClick(*daycur, start, end);
    EXPECT_EQ(start.dateTime().date(), QDate(2024, 5, 15));
    EXPECT_EQ(end.dateTime().date(), QDate(2024, 5, 15));

    mdlSystem::InitTbrDateMenu(button, 2); // the plan menu replaces it
    ASSERT_EQ(button.menu()->actions().size(), 4);
    start.setDateTime(before);
    mdlSystem::TbrButtonMenuClick(*button.menu()->actions().first(), start, end); // plan keys have no range
    EXPECT_EQ(start.dateTime(), before);
    mdlSystem::InitTbrDateMenu(button, 7);
    // A kind without a menu, such as 7, puts the button back to the delayed mode.
    EXPECT_EQ(button.popupMode(), QToolButton::DelayedPopup);
    mdlApp::SetAppPath(QString());
}
