#pragma once
// The order window: one window for every order kind. The kind's configuration row decides its
// caption, numbering, line grids and header fields; the header controls are built from the kind's
// layout rows. Callers create it, call Init and the setters, then show it (modal callers read mRet).
// Pickers reach it through mdlDoc::PickTarget, list windows get saved rows back through
// mdlDoc::OrderRowTarget.
#include "records/input/list_grid_events.h"
#include "records/prop/prop_pane.h"
#include "stock/order_form/order_money.h"
#include "stock/order_header.h"

#include <QDialog>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <array>
#include <memory>

class ControlItems;
class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTimer;
class QToolBar;
class QSplitter;
class QAction;
class QTreeWidget;
class QTreeWidgetItem;
class ControlItem;
class clsMtl;
class clsHotel;
namespace vgrid {
class FlexGrid;
}
namespace vdb {
class Recordset;
}
namespace mdlJxc {
struct OrderSaveOutcome;
}
namespace mdlControl {
class ElasticPane;
}

class dlgOrder : public QDialog, public mdlDoc::PickTarget {
    Q_OBJECT
public:
    explicit dlgOrder(QWidget* parent = nullptr);
    ~dlgOrder() override;

    // ---- public state ----
    long mRet = 2;
    long mlngRelOper = 0;
    QPointer<QWidget> mfrmParent;

    // ---- set-up ----
    // Sets the window up for the kind row lngID; false (and the user told) when the kind has no
    // usable configuration row: such a window must not be shown.
    bool Init(OrderPtr cOrder, long lngID, long lngModal = 0, long lngObjID = 0, const QString& strMsg = {});
    void SetParentForm(QWidget* frm) { mfrmParent = frm; }
    void SetNeedAuth(long lNeedAuth) { mlngNeedAuth = lNeedAuth; }
    void SetMsgID(long lRoleID) { mlngMsgID = lRoleID; }
    void SetSeeMode(long lSeeMode) { mlngSeeMode = lSeeMode; }
    long GetMsgID() const { return mlngMsgID; }
    void SetModal() { mlngModal = 1; }
    // The kind row into the window's kind fields. False when there is no row or a number column does
    // not hold a number (logged); the fields read before the fault keep their values.
    bool InitOrderInfo(long lngID, long& orderType, long& gridType, long& childGridType, QString& caption,
                       long& businessType, long& inOutType, QString& preCode, long& relGridType,
                       QString& parentPath, QString& rptFileName);
    // The line model of a kind: 1 goods, 2 fees, 4 accounting lines, 0 none.
    static long GetPropType(long orderType);
    // Copies the current record to (bLoad) or from the header controls by field name.
    bool SerialOrderEx(ControlItems* items, vdb::Recordset* rs, bool bLoad);

    // ---- loading ----
    void LoadUIFromOrder(const OrderPtr& cOrder);
    void LoadProp(const OrderPtr& cOrder, vgrid::FlexGrid* grid);
    void SetLock(bool bLock);
    void UpdateFlagLabel();
    void SerailMtl(const OrderPtr& cOrder, bool bLoad);

    // ---- money ----
    void CalcOrderMtlPrice();
    void CalcOrderFeePrice(const QString& strKey);
    void UpdateAllMtlByKey(const QString& strKey, double dValue);
    void UpdateMtlAgio(clsMtl& cMtl, double dAgio, const QString& strAgioList);
    // Sets the quantity of the goods line of the code to the sum of its scanned quantities.
    void UpdateMtlAmountByDetail(const QString& strCode);

    // ---- mdlDoc::PickTarget ----
    // A picked record goes into the header field whose picker is open.
    void SetControlText(const QString& code, const QString& name, qint64 id) override;
    // Picked goods become a new line below the current one, the totals follow.
    void InsertMtl(const clsMtl& line) override;
    vgrid::FlexGrid* RenumberGrid() override;
    // The window that gets the saved order's row (a tab of a list window); none by default.
    void SetRowTarget(mdlDoc::OrderRowTarget* target) { mRowTarget = target; }
    // Told the order's ID after each save (the list that opened the window refreshes its row).
    void SetSavedHandler(std::function<void(qint64 orderID)> handler) { mSaved = std::move(handler); }

    // ---- read by callers and tests ----
    const OrderPtr& Order() const { return mcOrder; }
    long OrderType() const { return mlngOrderType; }
    long PropType() const { return mlngPropType; }
    long KindID() const { return mlngID; }
    long SeeMode() const { return mlngSeeMode; }
    long AuthMode() const { return mlngAuthMode; }
    long DetailGridType() const { return mlngDetailGridType; }
    bool IsChanged() const { return mbChanged; }
    bool IsLocked() const { return mbLocked; }
    const QString& KindTable() const { return mstrKindTable; }
    const QString& ListFieldTable() const { return mstrListFieldTable; }
    ControlItems* CtrlItems() const { return mCtrlItems.get(); }
    QString RptFileName() const { return mstrRptFileName; }
    // The per-user settings key of an option of this window ("BarCodeSep" and "GCLInPutType" are
    // shared by every kind; the template choice is keyed by the order kind).
    QString SettingKey(const QString& option) const;
    // Saves the order shown through the whole-order save; false when a check or the save refused.
    bool ProcSaveOrder(bool bNew);
    // Commands of the toolbars, keys and popup menus by id.
    void RunCommand(long id);
    void SetInputFocus(long id);
    void Timer1_Timer();

    // ---- references, printing, consumption mode ----
    // Whether the kind takes lines from earlier orders.
    bool IsExistRelOrder() const;
    // The reference command: checks the partner and opens the related-orders picker (lngRelType is
    // the caller's hint: 0, or the kind of a menu item).
    void ProcRelOrder(long lngRelType);
    bool InsertRelOrderInfo(vgrid::FlexGrid* grdSrc) override;
    bool InsertMtlByRelOrder(const QString& sCode, long lngOrderType, const QString& sCLCode = QString(),
                             long lID = 0) override;
    bool InsertFeeBySQD(const QString& sCode, long lngOrderType) override;
    // Prints the order: mode 0 print (preview, or straight to the printer), 1 design the template,
    // 2 a workbook, 3 a Word document; the one-argument form takes the window's print options.
    void ProcPrintPreview(long mode);
    void ProcPrintPreview(long mode, long bDirect, long bMerge, long bNew);
    // The size-matrix lines of the order (its rows of JXC_IOCKCJBEx rewritten); null on failure.
    std::shared_ptr<vdb::Recordset> GetSubRsEx();
    std::shared_ptr<vdb::Recordset> GetSubRsSel() { return nullptr; }
    // Opens the window on a room bill for the order kind (before Show, like Init).
    void InitEx(const std::shared_ptr<clsHotel>& cHotle, long lngOrderType, long lngModal = 0, long lngObjID = 0,
                const QString& strMsg = QString());
    void SetKDModal(long lType) { mlngIsHotel = lType; }
    bool IsKDMode() const { return mbKDMode; }
    clsHotel* Hotel() const { return mcHotel.get(); }
    long IsHotelKind() const { return mlngIsHotel; }
    // The consumption mode's state that the room billing reads and sets.
    clsHotel* HotelOld() const { return mcHotelOld.get(); }
    const std::shared_ptr<clsHotel>& HotelPtr() const { return mcHotel; }
    void SetHotel(std::shared_ptr<clsHotel> bill) { mcHotel = std::move(bill); }
    long OperType() const { return mlngOperType; }
    void SetSavedFlags(bool changed, bool saved) { mbChanged = changed, mbSaved = saved; }
    void SetPrintOrder(long v) { mlngPrintOrder = v; }
    long PrintOrder() const { return mlngPrintOrder; }
    void SetPropType(long v) { mlngPropType = v; }
    const QString& Caption() const { return mstrCaption; }
    void ProcReturnXF();
    void ProcGiftXF();
    void ProcPrintPreviewEx(long mode = 0, long flag = 0);
    // The OK command in the consumption mode; false when the bill was not saved.
    bool ProcOKEx();
    void chkFkType_Click(int index);
    // The amount on account typed in consumption mode: the header's amounts to pay follow it.
    void txtGZMoney_Change();
    // Consumption tools (order_kd_tools.cpp): the selector buttons, the signing frame and the
    // consumption buttons of the reference bar (keys in any case).
    void cmdSelect_Click(int index);
    void cmdQDOK_Click();
    void cmdQDExit_Click();
    void tbrRelOper_ButtonClick(const QString& key);
    QFrame* frameQD = nullptr;
    QLineEdit *txtUser = nullptr, *txtPwd = nullptr, *txtQDMoney = nullptr;
    QPushButton *cmdQDOK = nullptr, *cmdQDExit = nullptr;
    // ---- lines: pickers, line toolbars, cell editing, buttons, keys, popup menus (order_lines*.cpp) ----
    // The picked goods into the quick-entry boxes (pick mode 1) or the header's goods fields; a kind
    // with lines takes the goods' bill of materials as its lines.
    void SetMtl(const clsMtl& line) override;
    // One goods line priced for the kind; bAddRow false adds nothing when the code is already there.
    // The totals are left to the caller.
    void InsertMtl(const clsMtl& line, bool bAddRow);
    // The current line takes the picked goods; the line keeps its own ID.
    void ReplaceMtl(const clsMtl& line) override;
    void InsertMtlEx(const QString& code, const QString& name, const QString& orderNo) override;
    // 2 add a line, 4 delete the selected lines (from the grid; the next save rewrites the stored
    // lines), 9 the delete right only.
    void ProcAddDelMtl(long lType);
    void ProcAddDelFee(long lType);
    void tbrProp_ButtonClick(const QString& key);
    void tbrPropEx_ButtonClick(const QString& key);
    void optInputMode_Click(int index);
    // A button or menu item of the line toolbar / the attachment toolbar by key.
    QAction* PropButton(const QString& key) const;
    QAction* PropExButton(const QString& key) const;
    void grdPage_BeforeEdit(int row, int col, bool& cancel);
    void grdPage_StartEdit(int row, int col, bool& cancel);
    void grdPage_ValidateEdit(int row, int col, bool& cancel);
    void grdPage_AfterSelChange(int oldRowSel, int oldColSel, int newRowSel, int newColSel);
    void grdPage_MouseDown(int button, int shift, int x, int y);
    void grdPage_BeforeMouseDown(int button, int shift, int x, int y);
    void grdPage_CellButtonClick(int row, int col);
    void grdPage_KeyDown(int keyCode, int shift);
    void grdPage_KeyUp(int keyCode, int shift);
    void grdPage_AfterRowColChange(int oldRow, int oldCol, int newRow, int newCol);
    // The popup kind a right click on the detail grid gives.
    long PagePopupKind() const;
    // The popup menu of a kind (items carry their command id in data); ShowPopupMenu shows it.
    QMenu* BuildPopupMenu(long kind);
    void ShowPopupMenu(long kind);
    QMenu* LastPopup() const;
    // A command of the popup menus by id; ids of the window's keys go to RunCommand.
    void RunLineCommand(long id);
    void ProcAutoPiHao();
    void ProcBacthEdit(const QString& sField);
    void ProcFindMtl();

    // ---- controls ----
    QTimer* Timer1 = nullptr;
    mdlControl::ElasticPane *elcMain = nullptr, *elcTop = nullptr, *elcGrid = nullptr, *elcBottom = nullptr,
                            *elcPic = nullptr, *elcLeft = nullptr;
    QFrame* frameStatus = nullptr;
    QLineEdit *txtBillMan = nullptr, *txtAuthMan = nullptr, *txtAuthDate = nullptr, *txtBillDate = nullptr;
    QLabel *lblAuthMan = nullptr, *lblAuthDate = nullptr;
    QFrame* frameLine = nullptr;
    QDateTimeEdit* dtPickMain = nullptr;
    std::array<QPlainTextEdit*, 3> txtRemark{};
    QLabel* lblTipMsg = nullptr;
    QFrame* frameOrder = nullptr;
    QCheckBox *chkPrintCM = nullptr, *chkPrintGroup = nullptr, *chkMergeCode = nullptr, *chkBCard = nullptr,
              *chkRelOper = nullptr;
    QDateTimeEdit* dtpDate = nullptr;
    QLineEdit* txtCode = nullptr;
    QLabel *lblOrderName = nullptr, *lblFlag = nullptr, *lblFlagF = nullptr, *lblSFK = nullptr,
           *lblDate = nullptr;
    QFrame* frameFkType = nullptr;
    std::array<QCheckBox*, 6> chkFkType{};
    std::array<QToolBar*, 3> tbrTop{};
    QCheckBox *chkPrintOrder = nullptr, *chkPriintDirect = nullptr;
    QComboBox* cmbFile = nullptr;
    QCheckBox *chkFZUnit = nullptr, *chkShowFZInPut = nullptr, *chkGCLInPutType = nullptr,
              *chkShowCode = nullptr;
    std::array<QRadioButton*, 2> optInputMode{};
    vgrid::FlexGrid *grdPage = nullptr, *grdSum = nullptr, *grdDetail = nullptr, *grdDetailSum = nullptr,
                    *grdLeft = nullptr;
    QDateTimeEdit* dtPick = nullptr;
    QLabel* lblTip = nullptr;
    QFrame* frameInput = nullptr;
    QComboBox* cmbSep = nullptr;
    QCheckBox* chkBarCodeMode = nullptr;
    QLineEdit *txtBarCode = nullptr, *txtCLCode = nullptr, *txtCLName = nullptr, *txtAmount = nullptr,
              *txtPrice = nullptr;
    QPushButton* cmdBrow = nullptr;
    QComboBox* cmbUnit = nullptr;
    QToolBar *tbrPropEx = nullptr, *tbrRelOper = nullptr, *tbrProp = nullptr;
    QListWidget* lstProp = nullptr;
    // 0 ">>" (the goods tree's pick, or rows of the side grid into the lines), 1 "<<" (back).
    std::array<QPushButton*, 2> cmdSelect{};
    QTreeWidget* treeNavigate = nullptr;

    // A toolbar button by key in the three top toolbars, the line toolbars and the reference bar.
    QAction* ToolButton(const QString& key) const;

    // ---- event handlers (also called by tests) ----
    void dtpDate_Change();
    void dtPickMain_Change();
    void dtPickMain_LostFocus();
    void dtPick_Change();
    void dtPick_KeyDown(int keyCode);
    void grdDetail_ValidateEdit(int row, int col);
    // An opened branch of the side grid loads its members or sub-groups the first time.
    void grdLeft_AfterCollapse(int row, int state);
    void ElcMain_Layout();
    // Opens the grid's date picker over a date cell (the cell's old text kept for Esc).
    void StartDateEdit(int row, int col);

    // ---- header fields, goods tree, quick entry and barcodes ----
    void mCtrlItems_KeyPress(ControlItem* item, int& KeyAscii);
    void mCtrlItems_Click(ControlItem* item);
    void mCtrlItems_GotFocus(ControlItem* item);
    void mCtrlItems_LostFocus(ControlItem* item);
    void mCtrlItems_UpClick(ControlItem* item);
    void mCtrlItems_DownClick(ControlItem* item);
    void mCtrlItems_Change(ControlItem* item);
    void mCtrlItems_Validate(ControlItem* item, bool& Cancel);
    // The member of the code fills the header; false (and the user told) when there is none.
    bool UpdateByCustomerCode(ControlItems* ctrlItems, const QString& sCode);
    void UpdateCtrlByRs(vdb::Recordset* rs);
    void UpdateCustomerInfo();
    void UpdateVenderInfo(ControlItems* ctrlItems);
    // The kind's goods groups into the goods tree (goods arrive when a group is first opened).
    void LoadGoodsTree();
    void treeNavigate_Expand(QTreeWidgetItem* node);
    void treeNavigate_DblClick();
    void kdTreePick(const QString& code);
    void treeNavigate_NodeClick(QTreeWidgetItem* node);
    void txtCLCode_KeyPress(int& KeyAscii);
    void txtAmount_KeyPress(int& KeyAscii);
    void txtPrice_KeyPress(int& KeyAscii);
    void InsertMtlByInput();
    void ProcEditAmount();
    void txtBarCode_KeyPress(int& KeyAscii);
    void InsertMtlByCodeList();
    // One code with its quantity; false when no line was added or changed.
    bool InsertMtlByCodeOne(const QString& sCode, double& dAmount);
    void InsertMtlByCode();
    void ProcImpBarCodeList();
    bool GridImpMtlByBarCode(vgrid::FlexGrid* grdSrc) override;
    void InsertMtlByAntiCode(const QString& sCode);
    void InsertMtlByCartonCode(const QString& sCode);
    void SumDetailToLine(const QString& goodsCode);
    const QString& CurCtrlName() const { return mstrPickField; }
    const std::shared_ptr<clsMtl>& CurMtl() const { return mcZZCXMtl; }
    const QString& CurPosCode() const { return mstrPosCode; }

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void setupUi();
    void setupOptions();
    void Form_Load();
    void StartOrder();
    // False when the user kept the window open.
    bool Form_Unload();
    void InitDynamicControl();
    // Begins a new order (the state commands' "new").
    void NewOrder();
    void readOptions();
    void writeOptions();
    void markChanged();
    // The grid takes the keyboard for a line just added.
    void takeKeys();
    void clearLines();
    void restorePane(const QString& name, QSplitter* pane, int setting, int index);
    void SetToolbarState();
    void savePanes();
    void setupPaneEvents();
    void setupCommands();
    bool datePickerEvent(QObject* watched, QEvent* e);
    void runToolKey(const QString& key);
    mdlOrderForm::OrderMoneyView moneyView();
    // lines (order_lines*.cpp)
    void setupLineEvents();
    std::shared_ptr<clsMtl> lineOfRow(int row);
    void afterLineEdit(int row);
    bool validateGoodsCell(int row, int col, const QString& key, clsMtl& line, QString& text, bool& cancel);
    void showPriceDialog(int row, int col, bool onButton);
    void showGoodsPopup(int row, int col, bool onButton);
    bool lineToolsLocked();
    QPointer<QMenu> mLastPopup;
    // header fields, goods tree, quick entry and barcodes
    void connectEntryEvents();
    void setupHeaderEvents();
    struct BarCodeBatch;
    BarCodeBatch* mBarBatch = nullptr; // while a list of codes is being added
    void chooseByBarcode(const QString& code);
    // The goods of a pasted list's codes (by barcode, then by the code template) and their discount
    // flags, read a few hundred codes a statement before the lines are added.
    void prefetchBarCodeGoods(BarCodeBatch& batch, const QList<QPair<QString, double>>& entries);
    void takeBarBatchRow(int row);
    // InsertMtl(line) for a line made for the order alone: it becomes the row's line as it is.
    void insertOwnLine(std::shared_ptr<clsMtl> line);
    void addLine(std::shared_ptr<clsMtl> cMtl, bool bAddRow);
    // The line object a row holds already (none for a row typed without one).
    std::shared_ptr<clsMtl> storedLineOfRow(int row) const;
    void moveFocusOn(QWidget* from);
    clsMtl& curMtl();
    void partnerEnter(ControlItem* item, const QString& table, const QString& groupTable);
    void headerProductAmount(ControlItem* item);
    bool headerProductCode(ControlItem* item);
    void clickCombo(ControlItem* item);
    void clickButton(ControlItem* item);
    void applyDiscountEntry(long choice, const QString& text, bool memberGrade);
    void refreshTotals();
    int lineRowOfCode(const QString& key, const QString& code) const;
    void addScannedCode(const QString& code, double pieces);

    // kind
    long mlngID = 0, mlngOrderType = 0, mlngGridType = 0, mlngChildGridType = 0, mlngBusinessType = 0,
         mlngInOutType = 0, mlngRelGridType = 0, mlngPropType = 0;
    QString mstrCaption, mstrPreCode, mstrCodeFormat, mstrParentPath, mstrRptFileName, mstrTableGroup,
        mstrTableGroupEx, mstrOrderTable, mstrDetailTable, mstrKindTable, mstrListFieldTable;
    // order
    OrderPtr mcOrder, mcOrderOld;
    long mlngOrderID = 0, mlngObjID = 0, mlngOperType = 0;
    bool mbChanged = false, mbNeedCalc = false, mbSaved = false, mbCKChanged = false;
    std::shared_ptr<clsMtl> mcZZCXMtl;
    long mlngHasFJ = 0, mlngPickMode = 0;
    QString mstrPickField, mstrPosCode;
    int mlngDateRow = -1, mlngDateCol = -1;
    // modes
    long mlngMsgID = 0, mlngModal = 0, mlngSeeMode = 0, mlngAuthMode = 0, mlngNeedAuth = 0;
    QString mstrMsg;
    bool mbKDMode = false, mbLoaded = false, mbLocked = false, mbStarted = false, mbInitOK = false;
    bool mbSaveWriteFailed = false; // the last save's write did not land: nothing of it was stored
    long mlngDetailGridType = 0;
    QString mstrCryptFields;
    // options
    long mlngShowTMInput = 0, mlngPrintDirect = 0, mlngPrintMergeCode = 0, mlngBarCodeMode = 0,
         mlngInputMode = 0, mlngPrintGroup = 0, mlngBCard = 0, mlngShowCode = 1, mlngPrintOrder = 0;
    QString mstrBarCodeSep;
    std::unique_ptr<ControlItems> mCtrlItems;
    mdlDoc::OrderRowTarget* mRowTarget = nullptr;
    std::function<void(qint64 orderID)> mSaved;
    // references, printing, consumption mode
    void setupRelOper();
    void InsertFeeByRelOrder(const QString& sCode, long lngOrderType);
    void InitFormEx();
    void setupKDTools();
    std::shared_ptr<clsHotel> mcHotel, mcHotelOld;
    long mlngIsHotel = 0;
    QVariantMap mdicRptParm;
    // ---- lifecycle: line checks, saving, state commands, toolbar, opinions and approval ----
public:
    // The goods lines before a save: duplicate codes (asked), zero quantities, empty rows (removed),
    // stock by kind. True lets the save go on; with AutoCKTip 0 the checks only advise.
    bool IsValidMtl();
    // The header controls into the order; false (told) when the save must stop.
    bool GetOrderFromUI(clsOrder& cOrder);
    // 2 new, 3 edit (rewrite the stored order), 4 delete, 9 void; false when refused or failed.
    bool ProcOrder(long op, bool bCollect);
    void ProcAudit(long n);
    void ProcExec(long n);
    void ProcRef(long n);
    // 0 first, 1 previous, 2 next, 3 last, within the user's restrictions.
    void FindOrder(long dir);
    // Saves and hands the order back to the list that opened it; false keeps the window open.
    bool ProcOK();
    // 2 adds a review opinion, any other value changes the user's own opinion of the side grid's row.
    void ProcAuth(long kind);
    // Submits the order into an approval flow, or (approval mode) records this step's result.
    void SaveAuthInfo();
    // A drop-down item of the top toolbars (keys in any case).
    void RunDropItem(const QString& key);
    // The enabling rule of the grid popup commands 11 and 1062; other ids stay enabled.
    bool IsCommandEnabled(long id) const;
    bool IsSaved() const { return mbSaved; }
    void cmdBrow_Click();
    long NeedAuth() const { return mlngNeedAuth; }
    bool IsCKChanged() const { return mbCKChanged; }
    void SetCKChanged(bool b) { mbCKChanged = b; }

private:
    void setupTopMenus();
    bool saveOrderNow(bool bAdd);
    bool editStoredOrder(bool bCollect);
    bool deleteOrder();
    bool voidOrder(bool bCollect);
    void afterSaved(bool wasNew);
    void finishWork(long flag);
    void runSet();
    void runDesign();
    void runCryptFields();
    void runStyleImpExp(int direction);
    void runDerived(const QString& key);
    void tookDerivedWork();
    bool printWithSave(bool askFirst);
    void showAuditState();
    // A refusal on the stored order, told: another user's change offers to load the order again
    // (the question follows the reason), a deletion keeps what the user typed. False when out is a
    // failure of another kind, for the caller to tell.
    bool tellStoredRefusal(const mdlJxc::OrderSaveOutcome& out, const QString& question);
    // The shown order as stored now; its number gone: told, the window keeps what it shows.
    void reloadOrder();
    std::shared_ptr<clsMtl> productLineFromControls();
    std::shared_ptr<vdb::Recordset> mRsFind;
};

namespace mdlOrderForm {

// The kind tables the window reads at a configuration version: the kind row's table and the
// header layout table (the designer's).
void KindTablesAt(int sysDBVer, QString& kindTable, QString& fieldTable);
// The size-entry switch shared by every order window ("GCLInPutType", 1 by default).
int& GCLInPutType();

} // namespace mdlOrderForm
