#pragma once
// Acts on a window with the object name once a modal run shows it, as a user would. A window that
// stays open long after the act (a close that never comes, not a slow one) is closed so a failing
// test cannot hang.
#include "support/wait.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <gtest/gtest.h>

namespace vrtest {

class ModalScript {
public:
    ModalScript(const char* name, std::function<void(QWidget*)> act)
        : m_name(QString::fromUtf8(name)), m_act(std::move(act)), m_watch(this) {
        QObject::connect(&m_timer, &QTimer::timeout, [this] { poll(); });
        m_timer.start(5);
    }
    int shown = 0;
    void stop() { m_timer.stop(); }

private:
    void poll() {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->objectName() != m_name || !w->isVisible()) continue;
            if (m_seen == w) {
                if (m_openSince.elapsed() > kWaitMs) {
                    ADD_FAILURE() << "window left open: " << m_name.toStdString();
                    w->close();
                }
                return;
            }
            if (m_seen) m_seen->removeEventFilter(&m_watch);
            m_seen = w;
            w->installEventFilter(&m_watch);
            ++shown;
            try {
                m_act(w);
            } catch (const std::exception& e) {
                ADD_FAILURE() << e.what();
                w->close();
            }
            m_openSince.start();
            return;
        }
        m_seen = nullptr;
    }
    // A window hidden and shown again (a list shown anew by its caller) counts as shown again.
    class HideWatch : public QObject {
    public:
        explicit HideWatch(ModalScript* s) : m_s(s) {}
        bool eventFilter(QObject* o, QEvent* e) override {
            if (e->type() == QEvent::Hide && o == m_s->m_seen) m_s->m_seen = nullptr;
            return false;
        }

    private:
        ModalScript* m_s;
    };
    QString m_name;
    std::function<void(QWidget*)> m_act;
    QTimer m_timer;
    QPointer<QWidget> m_seen; // a window shown again after its predecessor was destroyed is new
    QElapsedTimer m_openSince; // since the act returned
    HideWatch m_watch;
};

} // namespace vrtest
