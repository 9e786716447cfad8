#pragma once
// The backup and restore dialog of the open account set ("备份恢复").
#include <QDateTime>
#include <QDialog>
#include <functional>
#include <memory>
#include <vector>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QToolButton;

namespace vdb {
class Vollex11Conn;
}

class dlgBackRestore : public QDialog {
public:
    explicit dlgBackRestore(QWidget* parent = nullptr);

    // dbAdo: the account-set connection (kept, shared with the session); lOperType 0 backup, 1 restore.
    void Init(std::shared_ptr<vdb::Vollex11Conn> dbAdo, int lOperType);

    bool mblnSuccess = false;

    QLabel* lblMsg;
    QGroupBox* fraDbType;
    std::vector<QRadioButton*> optDbType;
    QLabel* Label3;
    QComboBox* cmbDB;
    QLabel* Label1;
    QLineEdit* txtFileName;
    QToolButton* cmbBrow;
    QLabel* lblFolder;
    QComboBox* cmbFilePath;
    QToolButton* cmbBrowFilePath;
    QPushButton* cmdBrowFolder;
    QPushButton* cmdBackup;
    QPushButton* cmdRestore;
    QPushButton* cmdClose;
    QProgressBar* ProgBar;

    // The default backup file name for a database entry at a moment: file name part, yyyyMMddHHmmss, ".bak".
    static QString DefaultBackupName(const QString& dbText, const QDateTime& at);

    void done(int r) override;

private:
    void setupUi();
    void load();
    void FillDBCombo();
    void dbSelected();
    void cmdBackup_Click();
    void cmdRestore_Click();
    void browseBackup();
    void browseFolder();
    void openFolder();
    void runWithProgress(const std::function<void()>& work);
    void saveState();

    std::shared_ptr<vdb::Vollex11Conn> m_conn;
    int m_operation = 0;
    bool m_loaded = false;
};
