#pragma once
// The server connection settings of the network edition: server, login, password and the manager
// database's name. It tests a connection with the typed values and saves them in section DBSet of
// the run-information file; its caller reads the boxes and Modal and connects.
#include <QDialog>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace vdb {
class Vollex11Conn;
}

class frmLoginDB : public QDialog {
    Q_OBJECT
public:
    explicit frmLoginDB(QWidget* parent = nullptr);

    // Presets from a connection (its data source, user, password and database) or from four texts.
    void Init(const vdb::Vollex11Conn& conn);
    void InitEx(const QString& server, const QString& user, const QString& password, const QString& database);

    // Writes the four boxes to SysInfo.ini (the password transformed) and re-reads section DBSet
    // into the session record. Failures are passed over.
    void SaveDBSet();

    int Modal = 0; // 1 after OK, 2 after Cancel; a close through the title bar leaves it as it was

    QGroupBox* Frame1;
    QLabel* Label1;
    QLineEdit* txtServer;
    QLabel* lblUserName;
    QLineEdit* txtUserName;
    QLabel* lblPwd;
    QLineEdit* txtPwd;
    QLabel* lblDBName;
    QLineEdit* txtDBName;
    QLabel* Label2;
    QLabel* lblMsg;
    QPushButton* cmdTest;
    QPushButton* cmdApply;
    QPushButton* cmdOK;
    QPushButton* cmdCancel;

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool m_placed = false;
    void setPresets(const QString& server, const QString& user, const QString& password,
                    const QString& database);
    void cmdTest_Click();
    void cmdOK_Click();
    void cmdCancel_Click();
};
