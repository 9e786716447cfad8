#pragma once
// The main window made on demand: until it is made, this stands in its place for the lower layers
// (no owner, no progress bar) and its OpenFile asks for the login first, then makes the main window
// and lets it open the account set. Start-up loads it before the account set is opened.
#include "app/main_window_link.h"

#include <QMainWindow>
#include <functional>
#include <memory>

namespace mdlMain {

class LateMainWindow : public mdlMainWnd::MainWindowLink {
public:
    // create: makes the main window (empty: a bare QMainWindow). Links itself as the main window.
    explicit LateMainWindow(std::function<QMainWindow*()> create);
    ~LateMainWindow() override;
    LateMainWindow(const LateMainWindow&) = delete;
    LateMainWindow& operator=(const LateMainWindow&) = delete;

    // Makes the main window without showing it (its load); afterwards it only returns it.
    QMainWindow* Load();
    // Makes the main window when not loaded yet and shows it the first time; afterwards it only
    // returns it.
    QMainWindow* Make();
    QMainWindow* Made() const { return m_window.get(); }

    QWidget* Window() override { return m_window.get(); }
    void SetProgressOn(const QString&) override {}
    void SetProgressValue(int) override {}
    void SetProgressOff(const QString&) override {}
    bool OpenFile(int kind) override;

private:
    std::function<QMainWindow*()> m_create;
    std::unique_ptr<QMainWindow> m_window;
    bool m_shown = false;
};

} // namespace mdlMain
