#pragma once
// The record list window: the records of one kind with the group and navigation trees, the query
// panel, the paged list grid and the property panes. One class serves both forms of the window:
// "frmDocument" (the main window's documents) and "dlgCustomer" (further lists and pickers, made
// as the subclass of that name at the end); the form name picks the saved-option keys. Nothing in
// it is specific to a kind: the kind's configuration row and the opener's flags decide.
//
// Split by topic: set-up, life cycle and saved options (frm_document.cpp), the list query and
// paging (frm_document_list.cpp), the display set-up (frm_document_disp.cpp), the panes and the
// command bars' events (frm_document_panes.cpp), the controls (frm_document_ui.cpp).
#include "records/list/list_query.h"
#include "shell/doc_window.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QVariant>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class ControlItems;
class QAction;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPushButton;
class QSplitter;
class QTabBar;
class QTabWidget;
class QTextBrowser;
class QTextEdit;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;

namespace vdb {
class Recordset;
class Vollex11Conn;
} // namespace vdb
namespace vgrid {
class FlexGrid;
}

class frmDocument;

namespace mdlDoc {
class ListRows;
class PageRows;

// The property pages whose controls are made when first reached: most openings of a list never
// show them, and the grid page's three grids cost as much to make as a third of the window. (The
// picture page is made with the window: its size decides the room of the property area.)
enum class LatePage { Grid, Remark };

// A control of such a page: it reads like the plain pointer it stands for and makes its page on
// first use. Comparing it with a control never makes the page (a page not made holds none).
template <class T> class LatePart {
public:
    LatePart(frmDocument* doc, LatePage page) : m_doc(doc), m_page(page) {}
    LatePart(const LatePart&) = delete;
    LatePart& operator=(const LatePart&) = delete;
    T* get() const;
    operator T*() const { return get(); }
    T* operator->() const { return get(); }
    T* IfMade() const { return m_p; }
    void Set(T* p) { m_p = p; }
    friend bool operator==(const LatePart& a, T* b) { return a.m_p && a.m_p == b; }

private:
    frmDocument* m_doc;
    LatePage m_page;
    T* m_p = nullptr;
};
} // namespace mdlDoc

class frmDocument : public QWidget, public mdlMainWnd::DocWindow {
    Q_OBJECT
public:
    // formName: "frmDocument" or "dlgCustomer".
    explicit frmDocument(const QString& formName = QStringLiteral("frmDocument"), QWidget* parent = nullptr);
    // A window whose controls come with BuildUi(): its settings can be read and its list started
    // first (nothing but the settings may be used until then).
    struct ControlsLater {};
    frmDocument(const QString& formName, ControlsLater);
    void BuildUi();
    ~frmDocument() override;

    QString FormName() const { return objectName(); }
    // The second form has no field controls of its own: no search fields on its query page and none
    // on a fields tab (that tab shows an empty page, and its save writes nothing).
    bool MakesFieldControls() const { return FormName() != QLatin1String("dlgCustomer"); }

    // ---- set-up (only store values; nothing shows before the form loads) ----
    void Init(long lType, QWidget* frm);
    void InitEx(long lType, const QString& strTable, QWidget* frm);
    void SetCaption(const QString& caption) { mCaption = caption; }
    QVariant InitDBTbl();
    QString GetTableGroup() const { return mstrTableGroup; }
    long GetGridTye() const { return mGridType; }
    QString GetTableName() const { return mTableName; }
    QString GetTablePropList() const;

    // `values` are bound to the '?' placeholders of the condition.
    void SetSqlCont(const QString& strCont, const QVariantList& values = {}) { mSqlCont = {strCont, values}; }
    void SetAuthState(long v) { mAuthState = v; }
    void SetAuthStateZH(long v) { mAuthStateZH = v; }
    void SetAuthAuthBatch(long v) { mAuthBatch = v; }
    void SetBrowState(long v) { mBrowState = v; }
    void SetSelState(long v) { mSelState = v; }
    void SetNeedAuth(long v) { mNeedAuth = v; }
    long NeedAuth() const { return mNeedAuth; }
    void SetHideToolBar(long v) { mHideToolBarTop = v; }
    void SetHideTreeGroup(long v) { mHideTreeGroup = v; }
    void SetShowSelObj(long v) { mShowSelObj = v; }
    QVariant GetShowSelObj() const { return QVariant::fromValue<long long>(mShowSelObj); }
    void SetPropID(long v) { mPropID = v; }
    long PropID() const { return mPropID; }
    void SetShowToolBar(long v) { mShowToolBarTop = v; }
    void SetMsgID(long v) { mMsgID = v; }
    long GetMsgID() const override { return mMsgID; }
    long GetAuthState() const override { return mAuthState; }
    void SetShowProp(bool v) { mShowProp = v; }
    void SetShowNav(bool v) { mShowNav = v; }
    void SetShowTree(long v) { mShowTree = v; }
    void SetParm(const QString& sCaption) { mCaption = sCaption; }
    void SetLoadAll(long v) { mLoadAll = v; }
    // Starts reading the list it opens with (count and first page) on a worker, for a window about
    // to be shown: its load takes that read over.
    void ReadListAhead();
    void SetMulInsert(long v) { mIsMulInsert = v; }
    long SoftID() const override { return mSoftID; }
    void SetSoftID(long v) { mSoftID = v; }
    long SelState() const { return mSelState; }
    long BrowState() const { return mBrowState; }
    long AuthBatch() const { return mAuthBatch; }
    long AuthStateZH() const { return mAuthStateZH; }
    long IsMulInsert() const { return mIsMulInsert; }

    // ---- commands ----
    // The command table of the window comes with the record commands; until then F3 (65532), the
    // tree-list collapse (27) and the property area (1158) are handled here and every other id is
    // handed to the installed command handlers (CommandHandlers()), in order, until one takes it.
    void WinCmdMsg(long id, const QVariant& wParam = QVariant(),
                   const QVariant& lParam = QVariant()) override;
    // The same, telling whether anything took the id (a failing command counts as taken).
    bool RunCommand(long id, const QVariant& wParam = QVariant(), const QVariant& lParam = QVariant());
    using CommandHandler = std::function<bool(frmDocument&, long id, const QVariant&, const QVariant&)>;
    static std::vector<CommandHandler>& CommandHandlers();
    // A toolbar button by key: "Exit" closes the window; every other key goes to the installed
    // button handlers, in order, until one takes it (the record commands install theirs).
    void ToolButtonClick(QToolBar* bar, const QString& key);
    using ButtonHandler = std::function<bool(frmDocument&, QToolBar* bar, const QString& key)>;
    static std::vector<ButtonHandler>& ButtonHandlers();
    // Run for every window at the end of its load: where later layers connect grid events.
    static std::vector<std::function<void(frmDocument&)>>& LoadHooks();
    // Work the first sight of the list can do without (the property pane's set-up) waits until the
    // list has painted its first page and its count, so those are seen first; once they were, it
    // runs at once.
    void AfterFirstPage(std::function<void()> work);
    // Whether the list painted its first page (or its load ended without one) since the window loaded.
    bool FirstPageShown() const { return mFirstPageShown; }

    // ---- state other windows read ----
    qint64 CurRecordID() const { return mCurRecordID; }
    // The "ID" values of the selected data rows of the list, in row order (the current row when none
    // is selected).
    QList<qint64> SelectedRecordIDs() const;
    // The data row showing the record, -1 when it is not on the page.
    int FindRecordRow(qint64 id) const;
    // Re-reads one record into its row (a row is added when it is new and the page has room).
    bool RefreshRecordRow(qint64 id);
    // For a window that saves records of this list (the order window): refreshes the saved record's
    // row while the list is open.
    std::function<void(qint64 id)> RecordSavedHandler();
    // The page's rows become the grid's own (no longer read from the page source), so that rows can
    // be inserted and removed.
    void MaterializeRows();
    // Loads the list again as the last load did.
    bool RefreshList();
    bool IsFormLoaded() const { return mFormLoaded; }

    // ---- the list (frm_document_list.cpp) ----
    bool LoadMainRSToGrid(const mdlDoc::ListCond& strCont, int top);
    // The same for a load the user asked for (a search, a refresh): its first page is read on the
    // list's worker, so the window never waits for the server.
    bool LoadAsked(const mdlDoc::ListCond& strCont, int top);
    void tbrPage_ButtonClick(const QString& key);
    // The statement the next load with that condition runs (tests, the tree display).
    mdlDoc::MainListSql MainListStatement(const mdlDoc::ListCond& strCont, int top) const;
    int PageSize() const { return mPageSize; }
    int PageCount() const { return mPageCount; }
    int CurPageNo() const { return mCurPageNo; }
    // The record count of the last load; -1 while it is being counted.
    int RecordCount() const;
    // Whether the list started early has its first page here, not taken over yet (tests).
    bool EarlyPageHere() const;

    // ---- trees ----
    void treeGroup_NodeClick(QTreeWidgetItem* node);

    // ---- life cycle (frm_document.cpp) ----
    void Form_Load();
    void Form_Unload();
    void InitDftRptList();
    void SetGroupGridType(int option);

    // ---- panes and command bars (frm_document_panes.cpp) ----
    void ApplyPaneLayout();
    void ApplyLeftPaneLayout(int index = 0);
    // The context-menu item's id goes to the commands; one nothing takes says it is not there yet.
    void CommandBars_Execute(QAction* control);
    // Before an item shows: captions of 27, the state of 1158, browse and approval rules.
    void CommandBars_Update(QAction* control);
    // A context menu of the window: its items carry their command ids as data.
    std::unique_ptr<QMenu> ShowPopupMenu(int menu, bool exec = true);
    vgrid::FlexGrid* GetActiveGrid() const { return grdPage; }
    void UpdateUI();

    // ---- query panel and searches (frm_document_query.cpp) ----
    void cmbField_Click();
    // The panel's condition (empty: nothing to filter); nullopt when it could not be built: the
    // user was told, and the list must not be loaded in its place.
    std::optional<mdlDoc::ListCond> GetSqlContent();
    // Enter (13) in the value boxes reloads the list with the panel's condition.
    void cmbValue_KeyPress(int keyAscii);
    void cmbFile_Click();
    // The "Find" button, or one of its date-range items by key: the panel's condition or all.
    void FindClick(const QString& dateKey = QString());
    // 0: the advanced query window; otherwise the search fields of the "查询条件" page (none on the
    // second form: the list loads with an empty condition).
    void ProcAdvSearch(long lType);
    void FindSameRecords(const QString& field);
    long QueryMode() const { return mQueryMode; }
    ControlItems* SearchItems() const { return mCtrlItems; }
    // The answer of a record picker opened from a search field (called by name; only the picked
    // text is used): a project restricts the list to the equipment issued to it, a department
    // fills its field, other families change nothing.
    Q_INVOKABLE void SetControlText(const QString& sCode, const QString& sText, int lID);

    // ---- navigation tree and approval marks (frm_document_nav.cpp) ----
    void LoadNavigate();
    void SelectNavigate();
    void treeNavigate_NodeClick(QTreeWidgetItem* node);
    void treeNavigate_Expand(QTreeWidgetItem* node);
    void GridAuthSel(vgrid::FlexGrid* grid, const QString& sColKey, int lRow);
    QString NavText() const { return mstrNavText; }
    // The condition of the navigation node clicked last.
    mdlDoc::ListCond NavCond() const { return mNavCond; }

    // ---- public variables ----
    long mCurGroupIndex = 0;
    QString mstrNodeIndexs;
    QString mstrPickField; // the search field whose picker was opened last
    long mlngElcState = 1;
    QString mstrPropIDList;
    QString mstrTableGroup;
    std::shared_ptr<vdb::Recordset> mAdoRs;
    std::shared_ptr<mdlDoc::ListRows> mAdoRsPage;

    // ---- option states of the display set-up ----
    long ShowSum = 0, ShowPropSum = 0, SqlUnion = 0, ShowSelGroup = 0, SelType = 1, GridCollapsed = 0;
    QString CryptFieldList;
    long PicGridType = 1002;

    // ---- settings read by tests and later parts ----
    QString Caption() const { return mCaption; }
    QString ViewName() const { return mViewName; }
    QString ListTable() const { return mListTable; }
    QString ParentKey() const { return mParentKey; }
    QString TGField() const { return mTGField; }
    long GridTypeG() const { return mGridTypeG; }
    long BaseGridType() const { return mBaseGridType; }
    QString StrNavIndex() const { return mStrNavIndex; }
    QString RptFileName() const { return mRptFileName; }
    long OrderType() const { return mOrderType; }
    bool ShowNav() const { return mShowNav; }
    bool ShowProp() const { return mShowProp; }
    long ShowTree() const { return mShowTree; }
    long HideToolBarTop() const { return mHideToolBarTop; }
    QWidget* ParentForm() const { return mParentForm; }
    mdlDoc::ListCond SqlCont() const { return mSqlCont; }

    // ---- controls ----
    QWidget* elcTop = nullptr; // the toolbar row
    QSplitter* elcMain = nullptr;
    QTabWidget* TabNav = nullptr;
    std::vector<QSplitter*> elcLeft;
    std::vector<QSplitter*> elcRight;
    QSplitter* elcGridEx = nullptr;
    QSplitter* elcPropEx = nullptr;
    QSplitter* elcGrid = nullptr; // the grid page; its grids are made when first reached
    QSplitter* elcLstPic = nullptr;
    QWidget* elcLeftBottom = nullptr;
    std::vector<QToolBar*> tbrTop;
    QToolBar* tbrGroup = nullptr;
    QToolBar* tbrPropEx = nullptr;
    QToolBar* tbrProp = nullptr;
    QToolBar* tbrTab = nullptr;
    QToolBar* tbrPage = nullptr;
    QComboBox* cmbFile = nullptr;
    QTreeWidget* treeGroup = nullptr;
    QTreeWidget* treeNavigate = nullptr;
    QCheckBox* chkSqlUnion = nullptr;
    QCheckBox* chkSelType = nullptr;
    QGroupBox* FrameParent = nullptr;
    QGroupBox* FrameSqlP = nullptr;
    std::vector<QWidget*> FrameSql; // 0: the date range, 1: the value
    QComboBox* cmbField = nullptr;
    QComboBox* cmbValue = nullptr;
    QLineEdit* txtValue = nullptr;
    QPushButton* cmdReadCard = nullptr;
    std::vector<QDateEdit*> dtpStart;
    std::vector<QDateEdit*> dtpEnd;
    QCheckBox* chkShowSum = nullptr;
    QCheckBox* chkShowSelGroup = nullptr;
    vgrid::FlexGrid* grdPage = nullptr;
    vgrid::FlexGrid* grdSum = nullptr;
    QLineEdit* txtPageSize = nullptr;
    QLabel* lblPageInfo = nullptr;
    QTabBar* TabPropEx = nullptr;
    QTabBar* TabPropM = nullptr;
    QTabWidget* TabProp = nullptr;
    QCheckBox* chkShowPropSum = nullptr;
    mdlDoc::LatePart<vgrid::FlexGrid> grdProp{this, mdlDoc::LatePage::Grid};
    mdlDoc::LatePart<vgrid::FlexGrid> grdPropEx{this, mdlDoc::LatePage::Grid};
    mdlDoc::LatePart<vgrid::FlexGrid> grdPropSum{this, mdlDoc::LatePage::Grid};
    vgrid::FlexGrid* grdPropPic = nullptr;
    QListWidget* lstProp = nullptr;
    mdlDoc::LatePart<std::vector<QTextEdit*>> txtRemark{this, mdlDoc::LatePage::Remark};
    QTextBrowser* WebBrowser1 = nullptr; // the picture page's web view
    QLabel* picPhoto = nullptr;          // the record's picture; its "Tag" property is the picture file

    // Makes a property page's controls (once); then runs what waits for them.
    void MakePage(mdlDoc::LatePage page);
    bool PageMade(mdlDoc::LatePage page) const;
    // Runs f once the page's controls exist: at once when they do.
    void OnPageMade(mdlDoc::LatePage page, std::function<void()> f);

    // The button of a toolbar by key (any letter case); null when the bar has none.
    static QAction* Button(QToolBar* bar, const QString& key);

signals:
    // The current list record changed, or its row was written again (its "ID"; -1 for none).
    void CurrentRecordChanged(qint64 id);
    // A list load ended (true: loaded).
    void ListLoaded(bool ok);
    // The window's set-up, made in turns after it was first shown, is done.
    void SetUpDone();

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void setupUi(); // frm_document_ui.cpp
    void buildToolbars();
    void connectEvents();
    // The set-up, in the turns it goes in (frm_document_disp.cpp): the frame with its place and
    // panes, the grids' columns, the list it opens with when read ahead, the toolbars, the search
    // fields with the mode rules and pane sizes, the group tree (and the list of the group restored).
    void InitDispFrame();
    void InitDispGrids();
    void InitDispBars();
    void InitDispQuery();
    void InitDispGroups();
    void setUpInTurns(size_t next);
    static constexpr size_t kNoSetUp = size_t(-1);
    size_t mSetUpNext = kNoSetUp; // the set-up's next turn; kNoSetUp when none is coming
    void finishSetUp();
    void setSettingUp(bool on);
    void restoreSavedOptions();
    void applyModeRules();
    void loadGroupTree();
    void restoreGroup();
    bool opensOnAllRecords() const;
    // Shows the list started early right after the grids' columns are made (frm_document_disp.cpp).
    void showOpeningList();
    bool mOpeningLoaded = false; // the set-up showed the list it opens with already
    void connectQueryEvents(); // frm_document_query.cpp
    void buildSearchItems();
    void showPage(); // frm_document_list.cpp
    void startListEarly();
    mdlDoc::MainListSql openingStatement(const mdlDoc::ListCond& cond, int top);
    void firstPageArrived();
    void showTail();
    void showTailAtOnce();
    void pageRowsChanged();
    void afterPageStored();
    void fillSumRow();
    void updatePageLabel();
    void selectFirstRow();
    // The rows of the list changed outside a load (a record added, rewritten or deleted): the page
    // line and the current record follow once the change is complete.
    void gridRowsChanged(bool touchesCurrent);
    void syncAfterRowsChanged();
    qint64 currentRowID() const;
    qint64 rowID(int row) const; // the row's "ID", -1 for none
    // Data rows on the page now, less those the load put there.
    int pageRowDelta() const;
    void grdPage_AfterRowColChange(int oldRow, int newRow);
    void txtPageSize_Change();
    void WebBrowser1_DocumentComplete();
    void chkShowSum_Click(bool on);
    void saveOptions();
    QString key(const char* word) const; // form name + word
    QString groupIndexesOf(QTreeWidgetItem* node);
    // The group table's children by parent, read once after the tree loads and again after the
    // tree's groups change (a click only walks it).
    QHash<qint64, QList<qint64>> mGroupChildren;
    bool mGroupChildrenRead = false;
    bool mGroupLevelLoading = false; // a level opened in the tree adds nodes, not groups
    int mGroupChildrenAsked = 0;     // the read whose rows are kept when they come
    bool mGroupChildrenQueued = false;
    void readGroupChildren(); // on a worker, after the tree loads and after its groups change

    // Kind settings.
    long mSoftID = 0;
    QString mListTable;
    QString mCaption;
    QString mTableName;
    QString mViewName;
    long mGridType = 0;
    long mGridTypeG = 0;
    long mBaseGridType = 0;
    QString mParentKey;
    QString mTGField;
    QString mStrNavIndex;
    long mMsgID = 0;
    QString mRptFileName;
    long mOrderType = 0;
    QString mTabPropTable;
    QPointer<QWidget> mParentForm;

    // Option flags.
    mdlDoc::ListCond mSqlCont;
    long mAuthState = 0, mAuthStateZH = 0, mAuthBatch = 0, mBrowState = 0, mSelState = 0, mNeedAuth = 0;
    long mHideToolBarTop = 0, mHideTreeGroup = 0, mShowSelObj = 0, mPropID = 0, mShowToolBarTop = 0;
    bool mShowProp = false, mShowNav = false;
    long mShowTree = 0, mLoadAll = 0, mIsMulInsert = 0;

    // State.
    qint64 mCurRecordID = -1;
    std::shared_ptr<vdb::Vollex11Conn> DocConn;
    bool mFormLoaded = false;
    bool mLoadStarted = false;
    bool mUnloaded = false;
    int mPageSize = 600;
    int mPageCount = 0;
    int mCurPageNo = 1;
    QString PageSql;
    mdlDoc::ListCond mLastCond;
    int mLastTop = 0;
    bool mHasLoaded = false;
    int mPendingFromEnd = -1;   // the page to show once counted, from the last (0); -1 none
    bool mShowingTail = false; // the last rows read from the end, their page number not known yet
    std::shared_ptr<mdlDoc::ListRows> mStartedRows; // the opening list's count, started early
    // The statement the window opens with, built once for the early start and the first load.
    struct OpeningStatement {
        QString key;
        QVariantList values;
        mdlDoc::MainListSql st;
    };
    std::optional<OpeningStatement> mOpening;
    bool mAwaitingFirst = false; // the load showed before the early worker had its first page
    bool mLoadOnWorker = false;  // the load the user's click asked for reads its first page on the worker
    bool mTailAsked = false;     // the last rows are being read from the end for "末页"
    friend class FirstPageWatch;
    void firstPageShown();
    void watchFirstPage();
    bool mFirstPageShown = false;
    bool mFirstPageWatched = false;
    std::vector<std::function<void()>> mAfterFirstPage;
    bool mStoringRows = false; // while a load or page puts its rows on the grid
    bool mRowsSyncQueued = false;
    bool mCurRowTouched = false;
    int mPageBaseRows = -1; // data rows the page was stored with; -1 while it is not stored
    int mCountDelta = 0;    // records added less deleted on pages left since the load
    QSet<QString> mCryptKeys;
    std::shared_ptr<mdlDoc::PageRows> mPage;
    std::shared_ptr<vdb::Recordset> mTreeRs; // the whole result of a list shown as a tree
    QString mGroupFilter;                    // the groups the user may see, for the group tree
    mdlDoc::ListCond mNavCond;               // of the last navigation node clicked
    long mQueryMode = 0;                     // of the query panel: 0 date range, 1 value
    QString mstrNavText;                     // the navigation node clicked last
    ControlItems* mCtrlItems = nullptr;      // the search fields of the "查询条件" page
    QString mNavCaption;
    bool mWebRefreshQueued = false; // the web view's refresh after a page is on its way
    bool mWebReloading = false;     // while the web view refreshes
    void makeGridPage();            // frm_document_ui.cpp
    void applyPagePanes(mdlDoc::LatePage page); // frm_document_panes.cpp
    void popupOn(QWidget* w, std::function<int()> type);
    void makeRemarkPage();
    QWidget* mRemarkPage = nullptr;
    std::vector<QTextEdit*> mRemarkBoxes;
    bool mPageMade[2] = {false, false};
    std::vector<std::function<void()>> mPageWaiting[2];
};

// The second form: the same window under its own class name, which its error-log lines carry.
class dlgCustomer : public frmDocument {
    Q_OBJECT
public:
    explicit dlgCustomer(QWidget* parent = nullptr) : frmDocument(QStringLiteral("dlgCustomer"), parent) {}
};

template <class T> T* mdlDoc::LatePart<T>::get() const {
    if (!m_p) m_doc->MakePage(m_page);
    return m_p;
}

namespace mdlDoc {

// A new main record list window of a module, set up as the main window opens it.
frmDocument* NewDocument(int softID);
// The shared second form: made on first use (owned by owner) when make is set; null when there is
// none and make is not set. It is gone once the user closed it.
frmDocument* SharedCustomer(QWidget* owner = nullptr, bool make = true);

} // namespace mdlDoc
