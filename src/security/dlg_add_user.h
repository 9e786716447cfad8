#pragma once
// Asks for a new user's name, password and, optionally, the permission template it follows, and
// writes its Sys_Users row (hashed password). Without a template the new user holds no rights until
// granted. Refusals keep the dialog open with what was typed; a write that fails is reported and
// nothing is claimed.
#include <QDialog>
#include <QString>

class QComboBox;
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
    // "(无)" first (item data 0), then the users marked as templates (item data their ID).
    QComboBox* cmbTemplate = nullptr;
    QPushButton* cmdOk = nullptr;
    QPushButton* cmdCancel = nullptr;

protected:
    void done(int r) override;

private:
    void cmdOk_Click();
};
