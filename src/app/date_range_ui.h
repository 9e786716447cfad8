#pragma once
// The date presets on widgets: the preset combo of query panels, and the date drop-down menu of the
// query button of list toolbars.
#include <QString>
#include <functional>

class QComboBox;
class QToolButton;
class QAction;
class QDateTimeEdit;

namespace mdlSystem {

// Appends the presets with their item data, without clearing the combo.
void InitDateRangeCombo(QComboBox& combo);

// Writes the start and end of the combo's preset through setText(fieldName, text) (the form's field
// controls take it). A combo text that is no preset raises before anything is written.
void GetDateRange(const std::function<void(const QString& field, const QString& text)>& setText,
                  const QComboBox& combo, const QString& startField, const QString& endField);

// Gives the button its drop-down date menu (modes 0 and 1: the date ranges, once; mode 2: the plan
// ranges; any other mode: a plain button). Menu actions carry their key as data.
void InitTbrDateMenu(QToolButton& button, int mode);

// Writes the range of the chosen menu item into the two pickers; a failure is logged and leaves them.
void TbrButtonMenuClick(const QAction& item, QDateTimeEdit& start, QDateTimeEdit& end);

} // namespace mdlSystem
