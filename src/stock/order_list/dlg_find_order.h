#pragma once
// The order list ("查找订单"): the orders of one kind in a date range, narrowed by filters, with
// opening, attachments, printing, receipts and payments of the listed orders; in its second mode
// the approval items of a project. One shared window: closing it keeps its state.
#include "records/input/list_grid_events.h"
#include "stock/order_list/order_list_query.h"

#include <QDialog>
#include <QPointer>
#include <QVector>
#include <functional>
#include <memory>

class QAction;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSplitter;
class QToolBar;
class ControlItem;
class ControlItems;
class clsOrder;
namespace vgrid {
class FlexGrid;
}
namespace vdb {
class Recordset;
}

class dlgFindOrder : public QDialog, public mdlDoc::PickTarget {
    Q_OBJECT
public:
    explicit dlgFindOrder(QWidget* parent = nullptr);
    ~dlgFindOrder() override;

    // Set-up calls of the callers, in this order.
    void Init(std::shared_ptr<clsOrder> cOrder, long lngOrderType);
    void InitEx(QWidget* frmP, long lngOrderType);
    void InitJH(QWidget* frmP, long lngOrderType, const QString& strTable, long lGridType);
    void InitAuth();
    void SetMsgID(long lMsgID) { MsgID = lMsgID; }
    // The record pickers' answer (vendor, customer, project).
    void SetControlText(const QString& sCode, const QString& sText, qint64 lID) override;
    // The goods picker's answer: the goods code goes into the "clcode" filter.
    void SetMtl(const clsMtl& line) override;
    void WinCmdMsg(int iMsgID);
    void UpdateWSFMoney(vgrid::FlexGrid* grid, int lType = 0);

    // Whether the controls are loaded (between showing and closing).
    bool IsLoaded() const { return m_loaded; }

    // The popup items of a menu (0 list grid, 3 attachments grid) as captions and ids.
    QVector<QPair<QString, int>> PopupItems(int lType) const;
    // Runs a command id of the menus.
    void ExecuteCommand(int id);
    void ShowPopupMenu(int lType);
    void LoadRsOrderToGrid();
    void ProcSeeOrder();
    void LoadProp(qint64 lngID);
    void ProcBuildOrder(long id);
    void AuditAuthItem(vgrid::FlexGrid* grid);
    void PrintOrderListEx(vgrid::FlexGrid* grid, int lSelAll, int lMode);
    void ProcPrintPreview(int lPreviewType);
    // A kind's own list layout is this plus the kind.
    static constexpr long kOwnListGridBase = 20000;
    // The grid type of kind n's list: its own list layout when configured, else the kind row's grid
    // type; 31 when the kind has no row.
    long GetOrderGridType(long n);
    // The current filter as the search reads it.
    mdlOrderList::OrderListFilter CurrentFilter() const;

    // Tests and the program pick popup entries and open pickers through these (null: the real ones).
    static std::function<int(const QVector<QPair<QString, int>>& items)>& PopupChooser();
    static std::function<void(dlgFindOrder& w)>& ProjectPicker();
    static std::function<QString()>& AttachFileChooser();

    // Window state (kept while the window is closed).
    std::shared_ptr<clsOrder> cOrder;
    long OrderType = 0, GridType = 0, MsgID = 0, RelMode = 0, PropGridType = 0, AuthMode = 0;
    QString TableName, RptFileName, ParentPath, CurCtrlName, ListSQL;
    QVariantList ListParams;
    bool ShowFilter = false;
    QPointer<QWidget> frmParent;
    qint64 HTID = 0;
    QString HTCode, ProjName, GCType;
    qint64 SelOrderID = 0;
    std::unique_ptr<ControlItems> mCtrlItems;

    // Controls, named as the user meets them.
    QToolBar* tbrTop = nullptr;
    QComboBox* cmbFile = nullptr;
    QGroupBox* frameSql = nullptr;
    QDateEdit* dtpStart = nullptr;
    QDateEdit* dtpEnd = nullptr;
    QGroupBox* frameOrder = nullptr;
    QLabel* lblType = nullptr;
    QComboBox* cmbType = nullptr;
    QPushButton* cmdSql = nullptr;
    QComboBox* cmbAutdit = nullptr;
    QComboBox* cmbUserID = nullptr;
    QCheckBox* chkShowDel = nullptr;
    QCheckBox* chkShowWSF = nullptr;
    QLabel* lblCode = nullptr;
    QLineEdit* txtCode = nullptr;
    QGroupBox* frameHT = nullptr;
    QPushButton* cmdSelHT = nullptr;
    QPushButton* cmdAuthTemp = nullptr;
    QPushButton* cmdAudid = nullptr;
    QLabel* lblGCType = nullptr;
    QFrame* frameLine = nullptr;
    QVector<QPlainTextEdit*> txtRemark;
    vgrid::FlexGrid* grdPage = nullptr;
    vgrid::FlexGrid* grdSum = nullptr;
    vgrid::FlexGrid* grdProp = nullptr;
    QToolBar* tbrPropEx = nullptr;
    QCheckBox* chkShowPropSum = nullptr;
    QWidget* propPane = nullptr;
    QSplitter* elcMain = nullptr;

    // The toolbar's action of a key ("FindOrder", "PrintPreview" …), null when none.
    QAction* ToolButton(const QString& key) const;
    void tbrTop_ButtonClick(const QString& key);
    void tbrTop_ButtonMenuClick(const QString& key);
    void cmbType_Click();
    void cmbFile_Click();
    void cmdSql_Click();
    void cmdAudid_Click();
    void cmdAuthTemp_Click();
    void cmdSelHT_Click();
    void SetOrderList();

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void setupUi();
    void setupToolbar();
    void connectGrids();
    void Form_Load();
    void Form_Unload();
    void LoadOrderList();
    void InitDynamicControl();
    void applyLayouts();
    void placementSuffix(QString& s) const;
    void mCtrlItems_Click(ControlItem* item);
    void mCtrlItems_GotFocus(ControlItem* item);
    void grdPage_AfterRowColChange(int oldRow, int oldCol, int newRow, int newCol);
    void grdPage_BeforeEdit(int row, int col, bool& cancel);
    void grdPage_ValidateEdit(int row, int col, bool& cancel);
    void grdPage_DblClick();
    void InsertRelLines();
    void AddAttachment();
    void EditAttachment();
    void OpenAttachment();
    void DeleteAttachments();
    std::shared_ptr<vdb::Recordset> openPropHeader();
    void refreshSum();
    QString templatePath() const;

    bool m_loaded = false;
    int m_priceRow = -1;
};
