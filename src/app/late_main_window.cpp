/*
 * Holds the main window link until a real window is made, then steps aside for it.
 */
#include "late_main_window.h"

#include "app/app_links.h"

namespace mdlMain {

LateMainWindow::LateMainWindow(std::function<QMainWindow*()> create) : m_create(std::move(create)) {
    mdlLinks::App().mainWindow = this;
}

LateMainWindow::~LateMainWindow() {
    // The link may belong to the real window by now, so it is cleared only while it still points
    // here.
    if (mdlLinks::App().mainWindow == this) mdlLinks::App().mainWindow = nullptr;
    m_window.reset();
}

QMainWindow* LateMainWindow::Load() {
    if (m_window) return m_window.get();
    // A real main window links itself; a bare one leaves no link, as before it was made.
    if (mdlLinks::App().mainWindow == this) mdlLinks::App().mainWindow = nullptr;
    m_window.reset(m_create ? m_create() : new QMainWindow);
    return m_window.get();
}

QMainWindow* LateMainWindow::Make() {
    Load();
    if (!m_shown) {
        m_shown = true;
        m_window->show();
    }
    return m_window.get();
}

bool LateMainWindow::OpenFile(int kind) {
    if (!m_window) {
        bool result = false;
        // A login that returns false ends the opening with the result it set, before a main window
        // is made.
        if (const auto& login = mdlLinks::App().loginBeforeMainWindow; login && !login(kind, &result))
            return result;
    }
    Make();
    // The link is read again because making the window may have replaced it; the comparison with
    // this keeps OpenFile from calling itself without end.
    auto* link = mdlLinks::App().mainWindow;
    return link && link != this ? link->OpenFile(kind) : false;
}

} // namespace mdlMain
