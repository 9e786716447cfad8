#pragma once
// The operation log of the account set (Sys_Log) for a period, newest first, at most the chosen
// number of rows. Deleting and exporting entries need the user administration rights, from the
// toolbar and from the context menu alike.
#include <QDialog>

class QAction;
class QComboBox;
class QDateTimeEdit;
class QGroupBox;
class QMenu;
class QToolBar;
namespace vgrid {
class FlexGrid;
}

class dlgSysLog : public QDialog {
    Q_OBJECT
public:
    explicit dlgSysLog(QWidget* owner = nullptr);

    // The grid type of the list; does not load it (showing does).
    void Init(int lGridType);
    // Fills the grid from the query fields.
    void LoadSysLog();
    // The statement LoadSysLog runs.
    QString LogSql() const;
    // The context menu of the grid; the caller owns it.
    QMenu* BuildPopupMenu();
    void ExecuteCommand(int id);
    void tbrTop_ButtonClick(const QString& key);

    QToolBar* tbrTop = nullptr;
    QGroupBox* frameSql = nullptr;
    QDateTimeEdit* dtpStart = nullptr;
    QDateTimeEdit* dtpEnd = nullptr;
    QComboBox* cmbRsCount = nullptr;
    vgrid::FlexGrid* grdPage = nullptr;

    QAction* Button(const QString& key) const;

protected:
    void showEvent(QShowEvent* e) override;
    void done(int r) override;

private:
    void Form_Load();
    // True (after the refusal was shown) when the user may not delete or export the log.
    bool refused(bool deleting) const;
    void deleteRows();
    void exportRows();

    int m_gridType = 0;
    QString m_table;
    bool m_loaded = false;
};

namespace mdlSecurity {
// Opens the log viewer modeless over owner (command 1031); an open one is only brought forward.
dlgSysLog* ShowSysLog(QWidget* owner);
} // namespace mdlSecurity
