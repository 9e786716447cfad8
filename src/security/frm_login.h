#pragma once
// The login dialog: edits a user name and password and logs in through mdlSystem::LogIn, which
// fills the session and loads the rights. The caller shows it modally and acts on Result (Modal
// is 1 logged in, 2 cancelled).
#include "security/user_login.h"

#include <QDialog>
#include <QString>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class frmLogin : public QDialog {
    Q_OBJECT
public:
    // The owner is normally mdlMainWnd::Owner(). Loads the lists and remembered values at once.
    explicit frmLogin(QWidget* owner = nullptr);

    int Modal = 0;
    QString mlngLoginID;  // Sys_Users.ID as decimal text
    QString mstrUserName; // trimmed
    QString mstrUserPwd;  // the trimmed password that matched
    bool mbReadOnly = false;
    mdlSystem::LoginResult Result; // Cancelled until a login succeeds

    QLabel* lblUser = nullptr;
    QComboBox* cmbUserID = nullptr;
    QLabel* lblPwd = nullptr;
    QLineEdit* txtPwd = nullptr;
    QCheckBox* chkIsSave = nullptr;
    QCheckBox* chkLoadDB = nullptr;
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdCancel = nullptr;
    QPushButton* cmdClear = nullptr;
    QLabel* lblNote = nullptr;
    QLabel* imgBanner = nullptr;

    void done(int r) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void setupUi();
    void Form_Load();
    void Form_Unload();
    void chkLoadDB_Click();
    void cmbUserID_Click();
    void cmdOK_Click();
    void cmdCancel_Click();
    void cmdClear_Click();

    // The settings-store name of a remembered value: the Windows user, then the name.
    static QString regName(const QString& name);
    QString rememberedPassword(const QString& userName) const;
    void addUserNames(const QString& sql);
    void loadNameHistory();
    void saveNameHistory();

    bool m_loaded = false;
    bool m_unloaded = false;
    bool m_preparing = false;
};
