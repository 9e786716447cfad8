/*
 * Watches every dialog of the application through one event filter. Show notes the window active
 * at that moment, and Hide takes the note back and raises that window.
 */
#include "app/dialog_opener.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QHash>
#include <QPointer>
#include <QTimer>
#include <QWindow>

namespace mdlUiSetup {

namespace {

class OpenerKeeper : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() != QEvent::Show && e->type() != QEvent::Hide) return false;
        auto* dialog = qobject_cast<QDialog*>(o);
        if (!dialog || !dialog->isWindow()) return false;
        if (e->type() == QEvent::Show)
            shown(dialog);
        else
            hidden(dialog);
        // Events are only watched, never swallowed, so dialogs get theirs as usual.
        return false;
    }

private:
    void shown(QDialog* dialog) {
        QWidget* opener = QApplication::activeWindow();
        if (!opener || opener == dialog || opener->window() != opener) return;
        QWidget* owner = dialog->parentWidget() ? dialog->parentWidget()->window() : nullptr;
        m_openers.insert(dialog, opener);
        // Sent before the window is mapped: the window manager stacks the dialog over its opener.
        if (owner != opener && dialog->windowHandle() && opener->windowHandle())
            dialog->windowHandle()->setTransientParent(opener->windowHandle());
    }
    void hidden(QDialog* dialog) {
        // take also removes the entry, so the table holds no closed dialogs. A dialog that had no
        // opener noted gives null.
        const QPointer<QWidget> opener = m_openers.take(dialog);
        if (!opener) return;
        // After the window manager has given the focus to the dialog's owner.
        QTimer::singleShot(0, opener, [opener] {
            if (!opener || !opener->isVisible() || opener->isMinimized()) return;
            // Another modal dialog still open keeps its place in front, unless it is the opener
            // itself.
            if (QApplication::activeModalWidget() && QApplication::activeModalWidget() != opener) return;
            opener->raise();
            opener->activateWindow();
        });
    }

    QHash<QObject*, QPointer<QWidget>> m_openers;
};

} // namespace

void KeepDialogOpenersInFront() {
    // The keeper belongs to qApp and dies with it; the QPointer then turns null, and a new
    // application object can get its own.
    static QPointer<OpenerKeeper> keeper;
    if (!qApp || keeper) return;
    keeper = new OpenerKeeper(qApp);
    qApp->installEventFilter(keeper);
}

} // namespace mdlUiSetup
