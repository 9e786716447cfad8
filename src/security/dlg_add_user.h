#pragma once
// Asks for a new user's name and password and writes its Sys_Users row (hashed password). Refusals
// keep the dialog open with what was typed; a write that fails is reported and nothing is claimed.
#include <QDialog>
#include <QString>

class QLineEdit;
class QPushButton;

class dlgAddUser : public QDialog {
    Q_OBJECT
public:
    explicit dlgAddUser(QWidget* owner = nullptr);

    // The ParentID of the new row: 0 makes a group at the top of the tree.
    void Init(long parentID);

    int ModalResult = 0; // 1 after a row was written, 2 after Cancel
    QString mstrUserName;
    long mlngUserID = 0;
    long mlngParentID = 0;

    QLineEdit* txtUserName = nullptr;
    QLineEdit* txtPwdNew = nullptr;
    QLineEdit* txtPwdCheck = nullptr;
    QPushButton* cmdOk = nullptr;
    QPushButton* cmdCancel = nullptr;

protected:
    void done(int r) override;

private:
    void cmdOk_Click();
};
