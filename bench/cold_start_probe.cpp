// Linked into the programs the cold-start benchmark starts: when the first dialog window has
// painted, its class name goes to standard output and the process ends at once, so that the
// benchmark times the start-up to a dialog the user can use and nothing after it.
#include <QCoreApplication>
#include <QDialog>
#include <QEvent>
#include <QWidget>
#include <cstdio>
#include <unistd.h>

namespace {

class FirstDialogPainted : public QObject {
protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::Paint && o->isWidgetType()) {
            QWidget* top = static_cast<QWidget*>(o)->window();
            if (qobject_cast<QDialog*>(top) && top->isVisible()) {
                std::printf("%s\n", top->metaObject()->className());
                std::fflush(stdout);
                _exit(0);
            }
        }
        return false;
    }
};

void installProbe() {
    QCoreApplication::instance()->installEventFilter(new FirstDialogPainted);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(installProbe)
