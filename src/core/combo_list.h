#pragma once
// The rule of the saved combo-box lists (recent values): newest first, at most eight.
#include <QString>
#include <QStringList>

namespace mdlControl {

// Index of the first item equal to the text without regard to case; otherwise the text becomes the
// first item, the list is cut to eight and 0 is returned.
int AddToComboBoxList(QStringList& items, const QString& text);

} // namespace mdlControl
