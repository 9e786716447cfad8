#pragma once
// What start-up and the lower layers need of the main window, which lives above them. The program
// links the main window when it makes it (AppLinks::mainWindow); until then, and in tests that link
// none, the calls do nothing.
#include <QString>

class QWidget;

namespace mdlMainWnd {

class MainWindowLink {
public:
    virtual ~MainWindowLink() = default;
    virtual QWidget* Window() = 0; // owner of modal dialogs
    virtual void SetProgressOn(const QString& caption) = 0;
    virtual void SetProgressValue(int value) = 0;
    virtual void SetProgressOff(const QString& caption) = 0;
    // Opens the working account set and the list window of a kind (0: the product's main kind).
    virtual bool OpenFile(int kind) = 0;
};

// Shortcuts to the linked main window that do nothing without one.
void SetProgressOn(const QString& caption);
void SetProgressValue(int value);
void SetProgressOff(const QString& caption = QString());
QWidget* Owner();
bool OpenFile(int kind); // false without a main window

} // namespace mdlMainWnd
