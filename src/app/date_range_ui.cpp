/*
 * Puts the date presets on combos, tool buttons and date pickers. The key stored in each menu
 * action is what TbrButtonMenuClick later turns back into a range.
 */
#include "date_range_ui.h"

#include "core/dates.h"

#include <QAction>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QMenu>
#include <QToolButton>

namespace mdlSystem {

void InitDateRangeCombo(QComboBox& combo) {
    for (const auto& [text, data] : DateRangeComboItems())
        combo.addItem(text, data);
}

void GetDateRange(const std::function<void(const QString&, const QString&)>& setText, const QComboBox& combo,
                  const QString& startField, const QString& endField) {
    // Worked out before setText is tested, so an unknown preset raises even without a setter.
    const DateRange r = GetDateRangeOf(combo.currentText());
    if (!setText) return;
    setText(startField, r.StartText);
    setText(endField, r.EndText);
}

void InitTbrDateMenu(QToolButton& button, int mode) {
    if (mode != 0 && mode != 1 && mode != 2) {
        button.setPopupMode(QToolButton::DelayedPopup);
        return;
    }
    button.setPopupMode(QToolButton::MenuButtonPopup);
    // The tag: a second call with mode 0 or 1 keeps the menu it made.
    const int tag = mode == 2 ? 2 : 1;
    // Modes 0 and 1 share tag 1, so whichever comes first decides the menu. Mode 2 is rebuilt on
    // each call, and going from 2 back to 0 rebuilds too.
    if (tag == 1 && button.property("vrDateMenu").toInt() == 1) return;
    QMenu* menu = button.menu();
    if (!menu) {
        // The button is the parent, so the menu goes with it.
        menu = new QMenu(&button);
        button.setMenu(menu);
    }
    menu->clear();
    for (const auto& [key, caption] : TbrDateMenuItems(mode)) {
        QAction* a = menu->addAction(caption);
        a->setData(key);
        a->setObjectName(key);
    }
    button.setProperty("vrDateMenu", tag);
}

void TbrButtonMenuClick(const QAction& item, QDateTimeEdit& start, QDateTimeEdit& end) {
    DateRange r;
    if (!TbrMenuDateRange(item.data().toString(), &r)) return;
    start.setDateTime(r.Start);
    end.setDateTime(r.End);
}

} // namespace mdlSystem
