#pragma once
// Stands for the desktop while it lives: records what it is asked to open and opens it when `opens`.
// It takes the place of an opener link (the shell's mdlSystem::Extern().openTarget, or the link of a
// layer below the shell) and puts the link back afterwards.
#include <QString>
#include <QStringList>
#include <functional>

namespace vrtest {

struct DesktopSpy {
    using Opener = std::function<bool(const QString& target)>;
    explicit DesktopSpy(Opener& slot) : m_slot(slot), m_saved(slot) {
        slot = [this](const QString& target) {
            asked << target;
            return opens;
        };
    }
    ~DesktopSpy() { m_slot = m_saved; }
    DesktopSpy(const DesktopSpy&) = delete;
    DesktopSpy& operator=(const DesktopSpy&) = delete;
    QStringList asked;
    bool opens = true;

private:
    Opener& m_slot;
    Opener m_saved;
};

} // namespace vrtest
