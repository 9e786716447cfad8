#pragma once
// The main window made after the login: until it is made, this stands in its place for the lower
// layers (no owner, no progress bar) and its OpenFile asks for the login first, then makes the main
// window and lets it open the account set.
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

    // Makes and shows the main window the first time; afterwards it only returns it.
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
};

} // namespace mdlMain
