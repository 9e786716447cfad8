#pragma once
// The common ground of the pop-up windows placed under cells and fields: borderless, closed by a
// click outside; Enter confirms, Escape cancels, and ModalResult tells which.
#include <QDialog>

class PopWindow : public QDialog {
public:
    explicit PopWindow(QWidget* parent = nullptr);

    int ModalResult = 2; // 1 confirmed, 2 cancelled (also by closing or a click outside)

protected:
    // Takes the result before the window confirms; false keeps it open (nothing chosen yet).
    virtual bool takeResult() { return true; }
    void confirm();
    void cancel();
    void keyPressEvent(QKeyEvent* e) override;
    void showEvent(QShowEvent* e) override;
};
