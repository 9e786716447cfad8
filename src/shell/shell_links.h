#pragma once
// What the main window asks of the layers above it (record list windows, reports). The program
// fills these links at start-up (program_links.cpp); tests fill them through the same struct. An
// empty link does nothing.
#include <QWidget>
#include <functional>

struct ShellLinks {
    // A new main record list window (frmDocument) of a module, set up for it; null: none.
    std::function<QWidget*(int softID)> newDocument;
    // Shows the reminders (the reports' window).
    std::function<void()> showRemind;
};

namespace mdlLinks {

ShellLinks& Shell();

} // namespace mdlLinks
