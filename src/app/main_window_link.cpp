#include "main_window_link.h"

namespace mdlMainWnd {
namespace {
MainWindowLink* g_link = nullptr;
}

void Install(MainWindowLink* link) {
    g_link = link;
}
MainWindowLink* Get() {
    return g_link;
}
void SetProgressOn(const QString& caption) {
    if (g_link) g_link->SetProgressOn(caption);
}
void SetProgressValue(int value) {
    if (g_link) g_link->SetProgressValue(value);
}
void SetProgressOff(const QString& caption) {
    if (g_link) g_link->SetProgressOff(caption);
}
bool OpenFile(int kind) {
    return g_link ? g_link->OpenFile(kind) : false;
}
QWidget* Owner() {
    return g_link ? g_link->Window() : nullptr;
}

} // namespace mdlMainWnd
