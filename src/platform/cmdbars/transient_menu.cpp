#include "platform/cmdbars/transient_menu.h"

#include <QEvent>

bool TransientMenu::event(QEvent* e) {
    if (e->type() == QEvent::DeferredDelete) return QMenu::event(e); // nothing of it is left after
    if (e->type() == QEvent::Show) m_shown = true;
    ++m_depth;
    const bool handled = QMenu::event(e);
    --m_depth;
    // Hidden inside a click or key of its own, it waits until that event (and the command it ran)
    // is over; a menu closed from outside goes after its hide event.
    if (m_depth == 0 && m_shown && !isVisible()) {
        m_shown = false;
        deleteLater();
    }
    return handled;
}
