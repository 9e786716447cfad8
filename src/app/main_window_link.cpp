/*
 * Passes calls from the lower layers on to the main window. The link is read anew at each call, so
 * a window linked later is picked up without any registration here.
 */
#include "main_window_link.h"

#include "app/app_links.h"

namespace mdlMainWnd {
namespace {
MainWindowLink* link() {
    return mdlLinks::App().mainWindow;
}
} // namespace

void SetProgressOn(const QString& caption) {
    if (auto* l = link()) l->SetProgressOn(caption);
}
void SetProgressValue(int value) {
    if (auto* l = link()) l->SetProgressValue(value);
}
void SetProgressOff(const QString& caption) {
    if (auto* l = link()) l->SetProgressOff(caption);
}
bool OpenFile(int kind) {
    auto* l = link();
    return l ? l->OpenFile(kind) : false;
}
QWidget* Owner() {
    auto* l = link();
    return l ? l->Window() : nullptr;
}

} // namespace mdlMainWnd
