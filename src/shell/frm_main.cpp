#include "frm_main.h"

#include "core/app_info.h"

frmMain::frmMain(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(mdlApp::AppTitle());
    resize(1024, 700);
}
