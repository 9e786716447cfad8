#pragma once
// The main window. For now it carries the application title; its command bars, navigation pane
// and status bar come with the main-window work.
#include <QMainWindow>

class frmMain : public QMainWindow {
    Q_OBJECT
public:
    explicit frmMain(QWidget* parent = nullptr);
};
