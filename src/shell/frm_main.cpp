#include "frm_main.h"

#include "app/app_links.h"
#include "core/app_info.h"

#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>
#include <QStatusBar>

frmMain::frmMain(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(mdlApp::AppTitle());
    resize(1024, 700);
    lblProgress = new QLabel(this);
    lblProgress->setObjectName(QStringLiteral("lblProgress"));
    prgBar = new QProgressBar(this);
    prgBar->setObjectName(QStringLiteral("prgBar"));
    prgBar->setRange(0, 100);
    prgBar->setMaximumWidth(240);
    prgBar->hide();
    statusBar()->addWidget(lblProgress, 1);
    statusBar()->addPermanentWidget(prgBar);
    mdlLinks::App().mainWindow = this; // for as long as it lives
    setupSessionTimer();
}

frmMain::~frmMain() {
    if (mdlLinks::App().mainWindow == this) mdlLinks::App().mainWindow = nullptr;
}

void frmMain::SetProgressOn(const QString& caption) {
    lblProgress->setText(caption);
    prgBar->setValue(0);
    prgBar->show();
    QCoreApplication::processEvents();
}

void frmMain::SetProgressValue(int value) {
    prgBar->setValue(value > 99 ? 100 : std::max(0, value));
}

void frmMain::SetProgressOff(const QString&) {
    lblProgress->clear();
    prgBar->hide();
}
