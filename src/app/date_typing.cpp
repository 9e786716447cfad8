#include "app/date_typing.h"

#include <QDateTimeEdit>
#include <QKeyEvent>
#include <QLineEdit>

namespace mdlControl {

bool IsSeparatorAlreadyPassed(const QDateTimeEdit& edit, const QKeyEvent& key) {
    const QString typed = key.text();
    if (typed.size() != 1 || typed.at(0).isLetterOrNumber() || !typed.at(0).isPrint() ||
        typed.at(0).isSpace())
        return false;
    const QLineEdit* line = edit.findChild<const QLineEdit*>();
    if (!line) return false;
    const int at = line->hasSelectedText() ? line->selectionStart() : line->cursorPosition();
    // Right after a separator of the box's text nothing of the part was typed yet.
    return at > 0 && at <= line->text().size() && !line->text().at(at - 1).isLetterOrNumber();
}

} // namespace mdlControl
