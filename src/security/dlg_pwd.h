#pragma once
// Changes the password of one user of the account set: type 0 asks for the old password, type 1
// (an administrator) does not. The new password is stored hashed in the user's row only.
#include <QDialog>
#include <QString>
#include <memory>

namespace vdb {
class Vollex11Conn;
}
class QLabel;
class QLineEdit;
class QPushButton;

class dlgPwd : public QDialog {
    Q_OBJECT
public:
    explicit dlgPwd(QWidget* owner = nullptr);

    // userID picks the row when the caller knows it; 0 takes the first row of that name.
    void Init(std::shared_ptr<vdb::Vollex11Conn> conn, const QString& userName, long permType,
              long userID = 0);

    int ModalResult = 0; // 1 after a change
    std::shared_ptr<vdb::Vollex11Conn> mDbAdo;
    QString mstrUserName;
    long mlngPermType = 0;

    QLabel* lblPwdOld = nullptr;
    QLineEdit* txtPwdOld = nullptr;
    QLabel* lblPwdNew = nullptr;
    QLineEdit* txtPwdNew = nullptr;
    QLabel* lblPwdCheck = nullptr;
    QLineEdit* txtPwdCheck = nullptr;
    QPushButton* cmdOk = nullptr;
    QPushButton* cmdCancel = nullptr;
    QLabel* lblNote = nullptr;
    QLabel* lblNote2 = nullptr;

private:
    void setupUi();
    void Form_Load();
    void cmdOk_Click();
    // Refuses with a message; the boxes keep what was typed.
    void refuse(const QString& message, QLineEdit* focus = nullptr);

    long m_userID = 0;
};
