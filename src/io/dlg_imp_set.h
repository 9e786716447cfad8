#pragma once
// The wage account-set import settings: a wage set, one of its payroll sheets and the salary items
// to take over. The caller sets it up, shows it modally and reads mRet and mlngGZZTID; edited item
// cells are written back to the table a caller names with SetWriteBack.
#include <QDialog>
#include <memory>

class QComboBox;
class QLabel;
class QMenu;
class QSplitter;
class QToolBar;
namespace vdb {
class Vollex11Conn;
}
namespace vgrid {
class FlexGrid;
}

class dlgImpSet : public QDialog {
public:
    explicit dlgImpSet(QWidget* parent = nullptr);

    void Init(long lGridType) { m_gridType = lGridType; }
    // Where edited cells go: the connection and the table (empty: nothing is written).
    void SetWriteBack(std::shared_ptr<vdb::Vollex11Conn> conn, const QString& table);
    void tbrTop_ButtonClick(const QString& key);
    void PopupMenuClick(int id);
    void BuildPopupMenu(QMenu& menu);

    long ModalResult = 0;
    std::shared_ptr<vdb::Vollex11Conn> mDbAdo;
    QString mstrCurTypeID;
    long mRet = 2;
    long mlngGZZTID = 0;

    QSplitter* elcMain;
    QToolBar* tbrTop;
    QLabel* lblZT;
    QComboBox* cmbZT;
    QLabel* lblGZZT;
    QComboBox* cmbGZZT;
    QLabel* lblPage;
    vgrid::FlexGrid* grdPage;

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void formLoad();
    void cmbZT_Click();
    void grdPage_ValidateEdit(int row, int col, bool& cancel);
    QString placementKey() const;
    long m_gridType = 0;
    QString m_table;
    bool m_loaded = false;
};
