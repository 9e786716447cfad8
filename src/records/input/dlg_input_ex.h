#pragma once
// The record input window: adds, edits, views or approves one record of any record kind. Its field
// controls are built at load from the kind's layout cells; the record travels between them and the
// record set through SerialControls. The caller calls Init (or InitEx) and the setters, shows the
// window modally (ShowModalOver), reads mRet and lets the window go.
//
// The class is split by topic: set-up and the public services (dlg_input_ex.cpp,
// dlg_input_ex_setup.cpp), toolbars and field states after load (dlg_input_ex_states.cpp), the record
// transfer (dlg_input_ex_transfer.cpp), the special fields (dlg_input_ex_special.cpp), the approval
// panel (dlg_input_ex_auth.cpp), printing (input_print.cpp), and the panes, the select-object button,
// the floating date picker and the page rows (dlg_input_ex_panes.cpp).
#include "records/input/list_grid_events.h"

#include <QDialog>
#include <QHash>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <vector>

class ControlItem;
class ControlItems;
class QAction;
class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QLabel;
class QMenu;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QScrollBar;
class QSplitter;
class QTabWidget;
class QToolBar;
class QTreeWidget;
class clsMtl;
namespace vdb {
class Recordset;
class Vollex11Conn;
} // namespace vdb
namespace vgrid {
class FlexGrid;
}

class dlgInputEx : public QDialog, public mdlDoc::PickTarget {
    Q_OBJECT
    // The attachment button of the field controls writes it by name.
    Q_PROPERTY(QString mstrFileName MEMBER mstrFileName)
public:
    explicit dlgInputEx(QWidget* parent = nullptr);
    ~dlgInputEx() override;

    // A control of a part most kinds never show (the approval panel, the property page): the part is
    // made the first time one of its controls is asked for (the load of a kind that has it, a rule,
    // a test), and every such control reads as a pointer that is never null.
    template <class T> class OnDemand {
    public:
        OnDemand(dlgInputEx* owner, void (dlgInputEx::*make)()) : m_owner(owner), m_make(make) {}
        OnDemand(const OnDemand&) = delete;
        OnDemand& operator=(const OnDemand&) = delete;
        T* get() const {
            if (!m_control) (m_owner->*m_make)();
            return m_control;
        }
        T* operator->() const { return get(); }
        operator T*() const { return get(); }
        // The control when its part was made, else null (nothing is made).
        T* made() const { return m_control; }

    private:
        friend class dlgInputEx;
        dlgInputEx* m_owner;
        void (dlgInputEx::*m_make)();
        T* m_control = nullptr;
    };
    // Whether the approval panel, the property page were made.
    bool HasAuthPanel() const { return m_authPanelMade; }
    bool HasPropPage() const { return m_propPageMade; }

    // ---- the contract with the caller ------------------------------------------------------------
    long mRet = 2; // 1 saved, 2 nothing saved

    // lngOperType: 2 add, 18 add like the current record, 3 edit, 5 approve, other values view.
    void Init(long lngOperType, long lngGridType, long lParentID, vgrid::FlexGrid* Grid,
              std::shared_ptr<vdb::Recordset> rs, const QString& strObjDetail,
              std::shared_ptr<vdb::Recordset> rsParent, const QString& strTableGroup, long lMsgID);
    // The variant for a tree caller (adding a tree node); rs must be given.
    void InitEx(long lngOperType, long lngGridType, long lParentID, QTreeWidget* trvView,
                std::shared_ptr<vdb::Recordset> rs, long lMsgID);
    void SetNeedAuth(long lNeedAuth) { NeedAuth = lNeedAuth; }
    void SetShowSelObj(long lShowSelObj) { mlngShowSelObjCaller = lShowSelObj; }
    void SetPID(long lParentID);
    void SetRelID(long lngRelID) { mlngRelID = lngRelID; }
    Q_INVOKABLE void SetObjID(int lngObjID) { mlngObjID = lngObjID; }
    void SetSub(const QString& strTalbeSub, long lGridTypeC, const QString& strTableRel,
                const QString& strDateCode, bool lngShowNav);
    Q_INVOKABLE int GetMsgID() const { return int(MsgID); }
    Q_INVOKABLE QString GetRelPath() const;
    // Goods picked in the catalogue: SetMtl fills the record's material fields, InsertMtl adds a
    // material line to the page (a copy; a code already on the page is not added twice).
    void SetMtl(const clsMtl& tMtl) override;
    void InsertMtl(const clsMtl& tMtl) override { InsertMtl(tMtl, false); }
    // bAddRow: the new line goes below the current line.
    void InsertMtl(const clsMtl& tMtl, bool bAddRow);
    vgrid::FlexGrid* RenumberGrid() override { return grdPage; }
    void SetDbAdo(std::shared_ptr<vdb::Vollex11Conn> db) { mDB = std::move(db); }
    void SetCaptionFlag(const QVariant& strCaptionFlag) { mstrCaptionFlag = strCaptionFlag.toString(); }
    bool IsHasStartFlow();

    // Loads the window once (the load handler): builds the fields, loads the record, sets up the
    // toolbars and field states. False when the window unloaded itself (no right to start the
    // kind's flow on an add).
    bool Load();
    // Loads, then shows the window modally over owner (the main window when null) unless it unloaded
    // itself; returns mRet.
    long ShowModalOver(QWidget* owner);
    bool IsUnloaded() const { return m_unloaded; }

    // ---- state read by the other parts of the window (names as the rest of the window uses them) ----
    long mlngOperType = 0;
    long mlngGridType = 0;
    long mlngSoftID = 0;
    long mlngObjID = 0;                        // owning record ID; -1, -2, -3 are caller modes
    long mlngGroupID = 0;                      // the record's group
    long mlngPID = 0;                          // record parent ID (SetPID)
    long mlngRelID = 0;                        // related record ID (SetRelID)
    long mlngID = 0;                           // record ID
    std::shared_ptr<vdb::Recordset> mAdoRs;    // the record being shown
    std::shared_ptr<vdb::Recordset> mRsParent; // the owning record
    QPointer<vgrid::FlexGrid> mGrid;           // the caller's list grid
    QPointer<QTreeWidget> mTree;
    bool mblnTreeMode = false;
    QString mstrObjDetail;
    std::shared_ptr<vdb::Vollex11Conn> mDB; // the window's second database (SetDbAdo)
    QString mstrCaptionFlag;
    long mlngAuthMode = 0; // 1: the window decides an approval step
    long NeedAuth = 0;
    long mlngFlowID = 0;
    long mlngPropType = 0;
    bool mblnShowNav = true;
    bool mblnLayout = false;
    bool mblnSaved = false;
    bool mblnChanged = false;
    bool mblnCancel = false;
    long mlngCheckFlag = 0; // audit state
    long mlngFlagE = 0;     // execute state
    QString mstrBillMan;    // maker
    long MsgID = 0;
    long mlngShowSelObjCaller = 0;

    // The kind row.
    QString tblName, TableGroup, Caption, ParentPath, RptFileName, PreCode, DateField, Format;
    bool AutoCode = false;
    QString RelField = QStringLiteral("PID");
    QString TableView, mstrTableSub, mstrTableSubView, mstrDateCode, mstrTableRel, TGField, TableMain;
    long mlngGridTypeC = 0, mlngGridTypeG = 0, ShowSelObj = 0, ShowExec = 0;
    // The user's answer to removing scrapped equipment from the ledger, asked before the save's
    // transaction (0: not asked).
    int mScrapRemoveAnswer = 0;
    QString mstrFieldListCalc, mstrFuncList;

    // Set after load (toolbars and field lists).
    long mlngCheckCode = 1;
    QString mstrFieldList, mstrFieldCrypt, mstrFieldStrict;
    QString mstrFileName; // the file last chosen through a file or picture field

    std::unique_ptr<ControlItems> mCtrlItems;

    // ---- controls (object names as the program addresses them) ---------------------------------
    QToolBar* tbrTop = nullptr;
    // The property page (page 0 of the tabs): its barcode row, toolbar and grid.
    OnDemand<QToolBar> tbrProp{this, &dlgInputEx::makePropPage};
    QSplitter* elcTop = nullptr;     // column 0 the navigation column, column 1 the rows below
    QSplitter* elcTopRows = nullptr; // row 0 the field panel, row 1 the tab area
    QSplitter* elcMain = nullptr;    // row 0 the strip of the window's own controls, row 1 elcTop
    QWidget* picNav = nullptr;
    QTabWidget* TabProp = nullptr; // page 0 the property page, page 1 the approval flow
    QWidget* elcRight = nullptr;
    QScrollArea* scrFields = nullptr;
    QWidget* frameParent = nullptr;
    QScrollBar* VScrollFrame = nullptr;
    QLineEdit* txtDetail = nullptr;
    QComboBox* cmbFile = nullptr;
    QPushButton* cmdSelObj = nullptr;
    QPushButton* cmdReadCard = nullptr;
    QPushButton* cmdAddLike = nullptr;
    QCheckBox* chkAddType = nullptr;
    QCheckBox* chkCheckCode = nullptr;
    QLabel* lblFlag = nullptr;
    QLabel* lblExec = nullptr;
    OnDemand<QLabel> lblTXM{this, &dlgInputEx::makePropPage};
    OnDemand<QLineEdit> txtBarCode{this, &dlgInputEx::makePropPage};
    OnDemand<vgrid::FlexGrid> grdPage{this, &dlgInputEx::makePropPage};
    std::vector<QPlainTextEdit*> txtRemark;

    // The button or menu entry of a key on a toolbar (any case); null when none.
    QAction* TopButton(const QString& key) const;
    QAction* PropButton(const QString& key) const;

    // ---- parts of the load, callable on their own -----------------------------------------------
    void InitDynamicControl();
    void LoadRptFileList();
    // bLoad True: record into the controls (or a new record's presets); False: controls into the
    // table (a new record gets its ID). False when the work could not be done (told or logged).
    bool SerialControls(bool bLoad, long lOperType);
    void LoadPwdControls(vdb::Recordset* rs);
    void LoadSpecialControls(vdb::Recordset* rs);
    void SaveSpecialFields(vdb::Recordset& rs);
    void LoadGroupList(ControlItem* item);
    void InitToolbarState();
    void SetControlState();
    // The focus goes to the first field the user can edit, in layout order.
    void FocusFirstField();
    // Without a kept placement the window widens to show every field column, within the screen.
    void FitFieldColumns();

    // Nothing is saved; the window hides and the caller's modal show returns with mRet 2.
    void ProcCancel();
    // The top toolbar's buttons by key; keys the window does not handle itself are signalled.
    void tbrTop_ButtonClick(const QString& key);
    // The designer for the window's kind (the right to design it first); after its OK the template
    // list is read again, keeping the template chosen.
    void DesignLayout();

    // ---- saving (dlg_input_ex_save.cpp, dlg_input_ex_checks.cpp, dlg_input_ex_audit.cpp) ----------
    // Checks and writes the record, its pages and its after-save rules in one transaction, refreshes
    // the caller's row; bClose closes the window after a successful save. True when saved (or, in
    // look-only mode, when there was nothing to do).
    bool ProcSave(bool bClose);
    bool IsCanSaveRecord();
    bool IsValidTblData();
    // lForce 1: a duplicate refuses the save; 0: the user may go on.
    bool IsValidCrm(ControlItems* items, const QString& TableName, long lForce);
    bool IsValidHTFK();
    // New automatic codes into Code, BillCode and BarCode; the BillCode text, "" when none.
    QString SetAutoCode();
    // Re-reads the record as stored into the window and the caller's row (0: the current row, which
    // is written back); `written`, the table row a save wrote, fills the cells that read lacks.
    void SaveData(int& row, vdb::Recordset* written = nullptr);
    void fillRowFromWritten(vdb::Recordset* written, const vdb::Recordset* listRow, int row);
    // The record as the caller's list reads it, by its ID.
    QString listRowSql() const;
    // The caller's row that shows the saved record: a new one after the current row for an add; 0
    // without a grid.
    int RefreshCallerGrid(long lOperType, vgrid::FlexGrid* grid);
    // 1 audits (executes), 0 takes it back; the flag, labels, captions and log follow only a write
    // that landed.
    void ProcAudit(long state);
    void ProcExec(long state);
    // The settings the window keeps for its next opening (continuous adding, placement, code check).
    void Form_Unload();
    // Keeps them once the caller has let the window go (its destructor does it otherwise).
    void KeepSettingsOnClose() {
        if (m_loaded && !m_unloaded) Form_Unload();
    }
    // The field panel's own controls and the commands of the grids' context menus (3 and 4 the
    // columns of the page and approval grids, 5 deleting the selected rows of the detail grid).
    void chkCheckCode_Click();
    void cmbFile_Click();
    void cmdAddLike_Click();
    void cmdReadCard_Click();
    void CmdBars_Execute(long id, vgrid::FlexGrid* grid = nullptr);
    // The context menus of the window's grids, each item carrying its command id for
    // CmdBars_Execute: mode 0 the page grid, 1 the approval grid, 3 the field grid GridMain(index).
    void BuildPopupMenu(QMenu& menu, int mode, int index = 0);
    // Builds the menu and shows it at the mouse; it goes when it closes.
    void ShowPopupMenu(int mode, int index = 0);
    long mlngGridMainIndex = 0; // the field grid whose menu was shown last

    // ---- panes, the select-object button, the shared date picker and page rows
    // (dlg_input_ex_panes.cpp) --------------------------------------------------------------------
    // The layout events of the two panes: the first layout of the main pane restores the navigation
    // column; the top pane restores its tab area or hides it and shows the pages that apply.
    void elcMain_Layout();
    void elcTop_Layout();
    // The stored sizes of the top pane (at unload).
    void SavePaneSizes();
    // The picker of the kind's owning table; the picked record fills the owning-object fields.
    void cmdSelObj_Click();
    // The floating date picker over a date field shown in a text box.
    QDateTimeEdit* dtPickMain = nullptr;
    QString mstrCurField;                      // the field a picker or the date picker fills
    std::shared_ptr<vdb::Recordset> mAdoRsObj; // the object picked last
    void ShowDatePicker(ControlItem* item);
    void dtPickMain_Change();
    void dtPickMain_KeyDown(int key);
    void dtPickMain_LostFocus();
    // The page rows of the record (edit and approve).
    void LoadProp();

    // ---- the page lines (dlg_input_ex_page.cpp, dlg_input_ex_page_edit.cpp) ----------------------
    // Replaces the record's stored page rows by the grid's lines (new IDs, the record's ID in the
    // relation field). Runs inside the save's transaction and raises a failure, so the old rows stay.
    void SaveProp();
    // Deletes the selected page lines from the table at once (after the user confirms), then the
    // totals follow.
    void DelProp();
    // The page's column totals into the record's total and funding fields.
    void CalcPropTotal();
    // The derived quantity and value columns of one equipment line.
    void CalcEquipAmount(vgrid::FlexGrid* grid, int row);
    // One equipment line from the record set's first row; quantity in: the scanned count, out: the
    // book quantity written into AmountEx.
    void InsertSBByRs(vdb::Recordset* rs, double& quantity);
    // The line of the picked object of the related table, unless its code is on the page already.
    void InsertSBByID(const QString& code, const QString& name, qint64 id);
    // The page toolbar's buttons by key.
    void tbrProp_ButtonClick(const QString& key);
    // The goods catalogue as the page's picker, starting at the current line.
    void SelGoodsForPage();
    // Opens the row of the table unless rs holds one; returns nothing.
    QVariant UpdateObjectState(const QString& table, qint64 id, std::shared_ptr<vdb::Recordset>& rs);
    // The page grid's editing rules.
    void grdPage_BeforeEdit(int row, int col, bool& cancel);
    void grdPage_StartEdit(int row, int col, bool& cancel);
    void grdPage_ValidateEdit(int row, int col, bool& cancel);
    void grdPage_AfterEdit(int row, int col);
    // The date picker laid over a date cell of the page while it is edited.
    OnDemand<QDateTimeEdit> dtPick{this, &dlgInputEx::makePropPage};
    long mlngDateRow = -1, mlngDateCol = -1;
    bool mblnJYEdit = false; // the inspection columns may be edited (set by the jystate rule)
    void dtPick_Change();
    void dtPick_KeyDown(int key);
    void dtPick_LostFocus();
    // The edit menu shown over the remark boxes for a user who may not paste.
    QMenu* mnuEdit = nullptr;
    void mnuEdit_Copy();
    // A page row through a nested input window: 2 add, 18 add like, 3 edit the current row.
    void ProcProp(long operation);

    // ---- the approval panel (dlg_input_ex_auth.cpp) and printing (input_print.cpp) ----------------
    // The state and the decision in the side panel elcRight; the flow choice, its steps and the
    // record's history on the approval page of the tabs.
    OnDemand<QWidget> frameAuth{this, &dlgInputEx::makeAuthPanel};
    OnDemand<QLabel> lblAuthStatus{this, &dlgInputEx::makeAuthPanel};
    // lblStepNo's "Tag" property holds the step in question.
    OnDemand<QLabel> lblStepNo{this, &dlgInputEx::makeAuthPanel};
    OnDemand<QLabel> lblAuthing{this, &dlgInputEx::makeAuthPanel};
    OnDemand<QLabel> lblAuthManList{this, &dlgInputEx::makeAuthPanel};
    OnDemand<QLineEdit> txtAuthManList{this, &dlgInputEx::makeAuthPanel};
    OnDemand<QLabel> lblAuthResult{this, &dlgInputEx::makeAuthPanel};
    OnDemand<QComboBox> cmbAuthResult{this, &dlgInputEx::makeAuthPanel};
    OnDemand<QLabel> lblAuthsug{this, &dlgInputEx::makeAuthPanel};
    OnDemand<QLineEdit> cmbAuthNote{this, &dlgInputEx::makeAuthPanel};
    OnDemand<QLabel> lblAuthManListNext{this, &dlgInputEx::makeAuthPanel};
    OnDemand<QLineEdit> txtNextAuthManList{this, &dlgInputEx::makeAuthPanel};
    OnDemand<QPushButton> cmdSelAuth{this, &dlgInputEx::makeAuthPanel};
    OnDemand<QLabel> lblFlow{this, &dlgInputEx::makeAuthPanel};
    OnDemand<QComboBox> cmbFlow{this, &dlgInputEx::makeAuthPanel};
    OnDemand<QLabel> lblFlowInfo{this, &dlgInputEx::makeAuthPanel};
    OnDemand<vgrid::FlexGrid> grdAuthStep{this, &dlgInputEx::makeAuthPanel};
    OnDemand<QLabel> lblAuthed{this, &dlgInputEx::makeAuthPanel};
    OnDemand<vgrid::FlexGrid> grdAuth{this, &dlgInputEx::makeAuthPanel};
    long mlngPickTarget = 0; // where a picked user goes: 0 nowhere, 1 the page grid, 2 the next approvers
    // The pick target for the life of a picker or dialog; back to 0 however it ends.
    class PickTargetScope {
    public:
        PickTargetScope(dlgInputEx& w, long target) : m_w(w) { m_w.mlngPickTarget = target; }
        ~PickTargetScope() { m_w.mlngPickTarget = 0; }
        PickTargetScope(const PickTargetScope&) = delete;
        PickTargetScope& operator=(const PickTargetScope&) = delete;

    private:
        dlgInputEx& m_w;
    };
    QVariantMap mPrintParms; // the print parameters of the last print (lower-case keys)

    // Loads the panel from the record: its flow, step and state decide which display it shows.
    void LoadAuthInfo();
    // Fills the grid with the steps of the window's flow.
    void LoadAuthStep(vgrid::FlexGrid* grid);
    // Saves the record, then submits it into the chosen flow or records the decision, and closes the
    // window. False when nothing was recorded (the user was told; the window stays open).
    bool SaveAuthInfo();
    // A payment or receipt request may be submitted only after its contract's flow has concluded.
    bool IsValidMainAuth();
    void cmbFlow_Click();
    void cmbAuthResult_Click();
    void cmdSelAuth_Click();
    void grdAuth_BeforeEdit(int row, int col, bool& cancel);
    void grdAuth_CellButtonClick(int row, int col);
    // A picked user's name joins the box of the pick target (2), or the user-list cell of the current
    // page line in the column mstrCurField (1), once.
    void AppendPickedName(long target, const QString& text);
    void SetControlText(const QString& code, const QString& name, qint64 id) override;
    // The print button's menu by entry key (any case).
    void tbrTop_ButtonMenuClick(const QString& key);
    // mode 0 prints (through the preview unless direct), 1 opens the template in the designer, 3 fills a Word
    // template of the user's. False when refused (the user was told) or failed (logged).
    bool ProcPrintPreview(int mode, bool direct);

    // ---- cell buttons, field-grid links, related bills, group picks (dlg_input_ex_cellbtn.cpp) ----
    // A left click on a user-list or check-list cell of the page: the button at the cell's right end
    // opens the operator picker or the check list; elsewhere in the cell it only shows the button.
    void grdPage_BeforeMouseDown(int button, int shift, int x, int y, bool& cancel);
    // A left click on a field grid's delete, up or down link acts on that grid only.
    void GridMain_BeforeMouseDown(int index, int button, int shift, int x, int y, bool& cancel);
    // True while Shift (16), Ctrl (17) or Alt (18) is held; other keys cannot be asked: false.
    static bool IsKeyDown(int key);
    // Appends the selected rows of the related-bill picker's grid as new page lines (last selected
    // first), each marked unsaved (ID 0) and linked to its source row (RelID). False when none.
    bool InsertRelOrderInfo(vgrid::FlexGrid* grdSrc) override;
    // A group picked in a list window's group tree goes into the field waiting for it.
    void SetSelGroup(qint64 id, const QString& name, const QString& table) override;

    // ---- barcode entry and the stocktaking fill (dlg_input_ex_barcode.cpp) ----------------------
    // Enter in the barcode box: a material page takes one code, a stocktaking page every line.
    void ProcBarCode();
    void InsertMtlByCode();
    // Each line of the box, "code" or "code,quantity", is one count; the box is emptied, except for
    // the entry whose quantity is no number and those after it. Codes matching no equipment are
    // listed in one message.
    void InsertSBByBarCode();
    // Records one counted piece: the count replaces an earlier one, with the mark, time and user.
    // False when the code finds no equipment, or (readFailed set) its read failed.
    bool InsertSBBarCodeEx(const QString& code, double dAmount, bool* readFailed = nullptr);
    // Replaces the stocktaking page's lines with the equipment of the record's department, each
    // counted as the books have it.
    void AutoEquipPD();

    // ---- the field rules (dlg_input_ex_fieldrules.cpp, dlg_input_ex_fieldclick.cpp) --------------
    // The window's answers to the events of its field controls, each a rule table by the lower-case
    // field name. Change, Validate and Click act only once the record is loaded; a rule's write into
    // another field raises that field's rules in turn, but never those of a field whose rule is
    // still running.
    void mCtrlItems_Change(ControlItem* item);
    void mCtrlItems_Validate(ControlItem* item, bool& Cancel);
    void mCtrlItems_Click(ControlItem* item);
    void mCtrlItems_GotFocus(ControlItem* item);
    void mCtrlItems_KeyPress(ControlItem* item, int& KeyAscii);
    void mCtrlItems_KeyUp(ControlItem* item, int& KeyCode, int& Shift);
    // The original value, residual value and residual rate kept consistent after the field of the
    // item was edited; the daily rent follows the original value.
    void CalcZJFByField(ControlItem* item);
    // The computed fields JSVal1 to JSVal20 into the grid's TCField, TCType and TCJE columns.
    void GridCalcField(ControlItems* controls, vgrid::FlexGrid* grid);

signals:
    // A top-toolbar button the window does not handle itself was clicked.
    void TopButtonClicked(const QString& key);
    // A page-toolbar button was clicked (the property pages connect here).
    void PropButtonClicked(const QString& key);
    // A save landed; id is the record's ID.
    void RecordSaved(long id);

protected:
    // The close box and Esc: a window whose fields changed asks whether to save first.
    void reject() override;

private:
    bool m_loaded = false;
    bool m_unloaded = false;
    QString m_storedPwd; // the stored password of the record being saved, kept when none is typed
    // The record's field values as this window loaded (or last wrote) them, and its approval state
    // as loaded: a save or an approval compares them with the stored row, so that another user's
    // change in between is never overwritten in silence.
    QHash<QString, QVariant> m_loadedRow;
    int m_loadedStep = -1;
    QString m_loadedStatus;
    bool m_rowConflict = false; // the last save found the record changed by someone else
    std::shared_ptr<vdb::Recordset> m_listRowRead; // read with the save's commit, for SaveData
    // The save under way ends the window's modal run when it lands: nothing compares with the row
    // written afterwards, so it is not read back.
    bool m_saveEndsWindow = false;
    void keepLoadedRow(const vdb::Recordset* rs, bool withAuthState);
    // Asks whether to load the record as it is stored now; Yes shows it, No keeps what was typed.
    void offerReload();
    QString m_kindCaption;

    void setupUi();
    // What Init and InitEx both set: the operation, kind, owner and group, rights id and fresh flags.
    void resetFor(long lngOperType, long lngGridType, long lParentID, long lMsgID);
    void readKindRow();
    // The connection new records and lookups go to: the account set.
    vdb::Vollex11Conn* accountConn() const;
    bool saveRecord(long lOperType);
    // Save support: the record written with the after-save steps in one transaction; the window
    // closed by the save; the settings stored once.
    bool writeInTransaction(long lOperType);
    void closeBySave();
    // Hides the window as it closes, without telling each of its widgets that it is no longer active.
    void hideClosing();
    // The caller's grid lists rows of another table that name the record (an approval worklist:
    // DBID and ObjID): its rows are not the record and are never overwritten with it.
    bool callerIsWorklist(const vgrid::FlexGrid* grid) const;
    bool m_unloadStored = false;
    // The window's two remembered switches as read at load: closing writes only what changed.
    int m_storedAddType = -1;
    int m_storedCheckCode = -1;
    bool m_fillingList = false;
    bool m_rulesOn = false; // the field rules answer the user's clicks once the record is loaded
    bool m_tabAreaRestored = false;
    bool m_navRestored = false;
    bool m_dtpClosing = false;
    void hideDatePicker(bool focusField);
    void connectFieldPanel();
    // A record not yet written by this window is added; once written, a save writes the same record.
    bool addsNewRecord() const { return (mlngOperType == 2 || mlngOperType == 18) && !mblnSaved; }
    // Makes the approval panel's controls in elcRight and on the approval page (dlg_input_ex_auth.cpp).
    void makeAuthPanel();
    bool m_authPanelMade = false;
    QWidget* m_flowPage = nullptr;
    // Makes the property page's controls (dlg_input_ex.cpp); a page made after the load
    // gets the icons and states the load gives it.
    void makePropPage();
    bool propPageApplies() const;
    void applyPageState();
    bool m_propPageMade = false;
    QWidget* m_propPage = nullptr;
    bool m_propIconsDue = false;
    bool m_pageStateDue = false;
    void setupPanes(QWidget* flowPage); // dlg_input_ex_panes.cpp
    void setupPageEditing();            // dlg_input_ex_page_edit.cpp
    void setupRemarkEditing();          // dlg_input_ex_page_edit.cpp
    void setupPageButtons();            // dlg_input_ex_cellbtn.cpp
    // The field grid of that index (GridMain), made hidden in the field pane with its menu and
    // cell buttons the first time a layout asks for it.
    vgrid::FlexGrid* fieldGrid(int index);
    void runPageCellButton(int row, int col, const QString& key);
    // A remark box's paste keys and context menu for a user without the right to paste; true when
    // the event was taken.
    bool txtRemarkEvent(QPlainTextEdit* box, QEvent* event);
    void hidePageDatePicker();
    // The field's text; empty when the layout has no such field.
    QString ctrlText(const char* field) const;
    // The quantity limits of an edited AmountEx or PDAmount cell; false refuses it (told).
    bool pageQuantityAllowed(int row, double quantity, const QString& ioType);
    bool disposalQuantityAllowed(int row, double quantity, bool inOutAllowed);
    void pickRelated(const QString& field, const QString& code, const QString& name, qint64 id);
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Picks for the field controls: the owning object, or the waiting field takes the name.
    void pickIntoFields(const QString& code, const QString& name, qint64 id);
    QString paneKey() const;
    // Applies the stored size; a missing pane or a size that collapses one side gets the default.
    // False when the pane had no room yet (nothing done).
    bool restorePane(QSplitter* pane, int setting, int index, int defaultTwips);
    // Field rules support (dlg_input_ex_fieldrules.cpp).
    void connectFieldRules();
    std::vector<ControlItem*> m_ruleChain; // fields whose rule is running
    bool ruleRunning(const ControlItem* item) const;
    bool clickCheckBox(ControlItem& item, bool* refused);
    void clickButton(ControlItem& item);
    void clickTreeCombo(ControlItem& item);
    void pickOwnerByKind();
    // The picker of TableMain for the select-object button; none for a table it picks nothing for.
    std::function<void()> selObjPicker();
    void enterIDNumber(ControlItem& item);

    void restorePanes();
    // The tab area is shown when the kind has property pages, the window approves or the kind needs
    // approval; otherwise it is hidden.
    bool tabAreaApplies() const;
    void showTabArea();
    bool saveForAuth();
};
