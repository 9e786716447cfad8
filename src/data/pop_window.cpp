/*
 * Ends the dialog by key with ModalResult set before accept or reject returns control to the
 * caller.
 */
#include "data/pop_window.h"

#include <QKeyEvent>

PopWindow::PopWindow(QWidget* parent) : QDialog(parent, Qt::Popup) {}

void PopWindow::confirm() {
    if (!takeResult()) return;
    ModalResult = 1;
    accept();
}

void PopWindow::cancel() {
    ModalResult = 2;
    reject();
}

void PopWindow::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)
        confirm();
    else if (e->key() == Qt::Key_Escape)
        cancel();
    else
        QDialog::keyPressEvent(e);
}

void PopWindow::showEvent(QShowEvent* e) {
    // Reset at each showing, so a click outside after an earlier confirmation reads as cancelled.
    ModalResult = 2;
    QDialog::showEvent(e);
}
