#pragma once
// Data clearing ("数据清除"): empties whole groups of tables of the open account set. The groups
// come from the module configuration (SoftParm.TableList: "caption:T1|T2;caption:T3;").
#include "core/calc_parm.h"

#include <QDialog>
#include <QList>
#include <memory>

class QListWidget;
class QPushButton;

namespace vdb {
class Vollex11Conn;
}

class dlgDBClear : public QDialog {
public:
    explicit dlgDBClear(QWidget* parent = nullptr);

    // Checks the user's rights (a refusal is shown and false returned), then reads the groups of
    // gSoftID from gDbSys and lists them. Call before showing the dialog; show it only on true.
    bool Init(std::shared_ptr<vdb::Vollex11Conn> conn);

    // Empties every named table ("T1|T2"); names of missing tables are passed over. False, with
    // LastError, when a table could not be emptied. Runs in the caller's transaction.
    bool DeleteArrTable(const QString& tables);
    QString LastError() const { return m_lastError; }

    // The groups of a table list, in order; each record's key is its position and "K".
    static QList<std::shared_ptr<clsCalcParm>> ParseTableList(const QString& text);
    const QList<std::shared_ptr<clsCalcParm>>& Groups() const { return m_groups; }

    QListWidget* lstTable;
    QPushButton* cmdOK;
    QPushButton* cmdCancel;

    void done(int r) override;

private:
    void cmdOK_Click();
    bool clearMarked(QString* error);

    std::shared_ptr<vdb::Vollex11Conn> m_conn;
    QList<std::shared_ptr<clsCalcParm>> m_groups;
    QString m_lastError;
    QStringList m_cleared; // the tables emptied by the clear under way
};

namespace mdlSystem {

// True unless the user is known to hold the user and operator management rights (commands 1073 and
// 1249, position 1): no permission cache, no entry for either command or a refusal in one of them
// denies. Shows nothing.
bool IsDataClearDenied();

// The main window's entry: the dialog on the account-set connection, modal, owned by the main window.
void ShowDBClear(std::shared_ptr<vdb::Vollex11Conn> conn);

} // namespace mdlSystem
