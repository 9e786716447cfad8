#include "platform/cmdbars/command_application.h"

#include <QEvent>
#include <QHash>
#include <QPointer>
#include <QThread>

namespace {

// Objects with events being handled (they or something inside them received the event), with how
// many; and the objects whose deletion waits for those events.
QHash<const QObject*, int>& busy() {
    static QHash<const QObject*, int> h;
    return h;
}
QHash<const QObject*, QPointer<QObject>>& held() {
    static QHash<const QObject*, QPointer<QObject>> h;
    return h;
}

// Events that may run a command of the window they reach.
bool mayRunCommand(QEvent::Type t) {
    switch (t) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Shortcut:
    case QEvent::ContextMenu:
    case QEvent::Drop:
    case QEvent::Close:
    case QEvent::Timer:
    case QEvent::MetaCall:
        return true;
    default:
        return false;
    }
}

} // namespace

CommandApplication::CommandApplication(int& argc, char** argv) : QApplication(argc, argv) {}

// Marks the target and everything holding it; on the way out each one whose deletion was asked for
// meanwhile is deleted later, once nothing of it is busy.
CommandApplication::CommandScope::CommandScope(QObject* target) {
    if (!qApp || QThread::currentThread() != qApp->thread()) return;
    for (QObject* o = target; o; o = o->parent()) {
        m_chain.push_back(o);
        ++busy()[o];
    }
}

CommandApplication::CommandScope::~CommandScope() {
    for (const QObject* o : m_chain) {
        auto it = busy().find(o);
        if (it == busy().end() || --*it > 0) continue;
        busy().erase(it);
        auto h = held().find(o);
        if (h == held().end()) continue;
        const QPointer<QObject> target = *h;
        held().erase(h);
        if (target) target->deleteLater();
    }
}

bool CommandApplication::IsBusy(const QObject* object) {
    return busy().contains(object);
}

bool CommandApplication::notify(QObject* receiver, QEvent* event) {
    if (!receiver || QThread::currentThread() != thread()) return QApplication::notify(receiver, event);
    const QEvent::Type type = event->type();
    if (type == QEvent::DeferredDelete) {
        if (!busy().contains(receiver)) return QApplication::notify(receiver, event);
        held().insert(receiver, receiver);
        return true;
    }
    if (!mayRunCommand(type)) return QApplication::notify(receiver, event);
    const CommandScope scope(receiver);
    return QApplication::notify(receiver, event);
}
