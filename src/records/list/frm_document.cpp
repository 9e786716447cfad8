// Set-up from the kind's configuration row, the option flags, the life cycle with its saved
// options and pane sizes, the print-template list and the group layout command.
#include "records/list/frm_document.h"

#include "app/app_links.h"
#include "app/main_window_link.h"
#include "app/pane_sizes.h"
#include "app/session.h"
#include "app/window_placement.h"
#include "core/error_block.h"
#include "core/error_log.h"
#include "core/event_pacer.h"
#include "core/msg_box.h"
#include "core/not_available.h"
#include "core/period_dates.h"
#include "core/settings_store.h"
#include "data/grid_apply.h"
#include "data/ref_dicts.h"
#include "data/tree_index.h"
#include "forms/combo_loaders.h"
#include "platform/db/db_error.h"
#include "platform/db/recordset.h"
#include "platform/db/vollex11_conn.h"
#include "platform/grid/flex_grid.h"
#include "platform/vb/vb_error.h"
#include "records/list/list_opener.h"
#include "records/list/list_pages.h"
#include "records/prop/prop_pane.h"
#include "records/records_links.h"
#include "records/rules/people_auto_calc.h"
#include "security/perm_cache.h"
#include "security/perm_check.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGroupBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QShortcut>
#include <QSplitter>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>

namespace {

QString text(const vdb::Recordset& rs, const char* field) {
    const QVariant v = rs.Value(QString::fromLatin1(field));
    return v.isNull() ? QString() : v.toString();
}

long val(const vdb::Recordset& rs, const char* field) {
    return long(text(rs, field).trimmed().toDouble());
}

// The first row of a configuration statement, or null.
std::shared_ptr<vdb::Recordset> configRow(const QString& sql) {
    if (!gDbSys) return nullptr;
    std::shared_ptr<vdb::Recordset> rs;
    vdb::SkipFailure([&] { rs = gDbSys->OpenRecordset(sql, 2, 3, 3, 300); });
    return rs && !rs->EOF_() ? rs : nullptr;
}

// Each setting on its own: a column the row lacks leaves that setting as it was.
template <class F> void step(F&& f) {
    vdb::SkipFailure(std::forward<F>(f));
}

} // namespace

frmDocument::frmDocument(const QString& formName, QWidget* parent) : QWidget(parent) {
    setObjectName(formName);
    setAttribute(Qt::WA_DeleteOnClose, false);
    BuildUi();
}

frmDocument::frmDocument(const QString& formName, ControlsLater) : QWidget(nullptr) {
    setObjectName(formName);
    setAttribute(Qt::WA_DeleteOnClose, false);
}

void frmDocument::BuildUi() {
    if (grdPage) return;
    setupUi();
    connectEvents();
}

frmDocument::~frmDocument() {
    if (mAdoRsPage) {
        mAdoRsPage->onCount = nullptr;
        mAdoRsPage->onRows = nullptr;
    }
}

std::vector<frmDocument::CommandHandler>& frmDocument::CommandHandlers() {
    static std::vector<CommandHandler> handlers;
    return handlers;
}

std::vector<frmDocument::ButtonHandler>& frmDocument::ButtonHandlers() {
    static std::vector<ButtonHandler> handlers;
    return handlers;
}

std::vector<std::function<void(frmDocument&)>>& frmDocument::LoadHooks() {
    static std::vector<std::function<void(frmDocument&)>> hooks;
    return hooks;
}

QString frmDocument::key(const char* word) const {
    return FormName() + QString::fromLatin1(word);
}

void frmDocument::Init(long lType, QWidget* frm) {
    mSoftID = lType;
    mParentForm = frm;
    if (frm) mGridType = lType + 10;
    if (lType == 0) return;
    if (auto rs =
            configRow(QStringLiteral("select *  From SoftParm where SoftID= ") + QString::number(lType))) {
        step([&] { mCaption = text(*rs, "Caption"); });
        step([&] { mstrTableGroup = text(*rs, "TableGroup"); });
        step([&] { mTableName = text(*rs, "TableName"); });
        step([&] { mViewName = text(*rs, "ViewName"); });
        step([&] { mParentKey = text(*rs, "ParentKey"); });
        step([&] { mGridType = val(*rs, "GridType"); });
        step([&] { mStrNavIndex = text(*rs, "StrNavIndex"); });
    }
    mTabPropTable = QStringLiteral("TabPropInfo");
    mShowNav = true;
    mShowProp = true;
    mSqlCont = {};
    mHideToolBarTop = 0;
    InitDBTbl();
}

void frmDocument::InitEx(long lType, const QString& strTable, QWidget* frm) {
    mSoftID = lType;
    mParentForm = frm;
    if (frm) mGridType = lType + 10;
    if (lType == 0) return;
    const QString table = strTable.isEmpty() ? QStringLiteral("TypeList") : strTable;
    // The list table is the opener's, also when its row is missing.
    auto rs = configRow(QStringLiteral("Select *  From ") + table + QStringLiteral(" where ID= ") +
                        QString::number(lType));
    if (rs) {
        step([&] { mCaption = text(*rs, "Name"); });
        step([&] { mstrTableGroup = text(*rs, "TableGroup"); });
    }
    mListTable = table;
    if (rs) {
        const QString lower = table.toLower();
        if (lower == QLatin1String("dbtbllist") || lower == QLatin1String("orderlist")) {
            if (lower == QLatin1String("orderlist"))
                step([&] { mOrderType = long(rs->Value(QStringLiteral("OrderType")).toLongLong()); });
            step([&] { mCaption = text(*rs, "Caption"); });
            step([&] { mParentKey = text(*rs, "TGField"); });
            step([&] { mTableName = text(*rs, "tblName"); });
            step([&] { mViewName = text(*rs, "TableView"); });
            step([&] { mTGField = text(*rs, "TGField"); });
            if (lower == QLatin1String("orderlist")) step([&] { mStrNavIndex = text(*rs, "StrNavIndex"); });
        } else {
            step([&] { mParentKey = text(*rs, "ParentKey"); });
            step([&] { mTableName = text(*rs, "TableName"); });
            step([&] { mViewName = text(*rs, "ViewName"); });
        }
        step([&] { mGridType = val(*rs, "GridType"); });
        step([&] { mGridTypeG = val(*rs, "GridTypeG"); });
        step([&] { mstrPropIDList = text(*rs, "PropIDList"); });
    }
    mTabPropTable = QStringLiteral("TabPropInfo");
    mShowNav = false;
    mShowProp = true;
    mSqlCont = {};
    mHideToolBarTop = 0;
    InitDBTbl();
}

QVariant frmDocument::InitDBTbl() {
    mBaseGridType = mGridType;
    if (gSession.SysVer < 2) return {};
    auto rs =
        configRow(QStringLiteral("select *  From DBTblList where GridType= ") + QString::number(mGridType));
    if (!rs) return {};
    step([&] { mStrNavIndex = text(*rs, "StrNavIndex"); });
    step([&] { mMsgID = val(*rs, "MsgID"); });
    step([&] { mRptFileName = text(*rs, "RptFileName"); });
    step([&] { mTGField = text(*rs, "TGField"); });
    step([&] { mstrPropIDList = text(*rs, "PropIDList"); });
    return {};
}

QString frmDocument::GetTablePropList() const {
    // A window without property tabs lists none.
    auto* pane = findChild<mdlDoc::PropPane*>(QStringLiteral("PropPane"), Qt::FindDirectChildrenOnly);
    return pane ? pane->TablePropList() : QString();
}

// Tells the window when it has shown the list's first sight: its first page painted (or its load
// over without one) and its count painted, or the page painted a while ago with the count still
// coming (a long count does not hold back what waits).
class FirstPageWatch : public QObject {
public:
    explicit FirstPageWatch(frmDocument& doc) : QObject(&doc), m_doc(doc) {
        doc.grdPage->viewport()->installEventFilter(this);
        doc.lblPageInfo->installEventFilter(this);
        // A list never painted (its window covered or its grid hidden) does not hold the work back.
        QTimer::singleShot(kLongest, this, [this] { done(); });
    }
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() != QEvent::Paint || m_doc.mAwaitingFirst || !m_doc.mFormLoaded) return false;
        if (m_doc.RecordCount() >= 0) {
            // Run once this paint is on the screen.
            QTimer::singleShot(0, this, [this] { done(); });
        } else if (!m_counting) {
            m_counting = true;
            QTimer::singleShot(kCountWait, this, [this] { done(); });
        }
        return false;
    }

private:
    static constexpr int kLongest = 1000;  // ms
    static constexpr int kCountWait = 150; // ms
    void done() {
        frmDocument& doc = m_doc;
        deleteLater();
        doc.grdPage->viewport()->removeEventFilter(this);
        doc.lblPageInfo->removeEventFilter(this);
        doc.firstPageShown();
    }
    frmDocument& m_doc;
    bool m_counting = false;
};

void frmDocument::AfterFirstPage(std::function<void()> work) {
    if (mFirstPageShown) {
        work();
        return;
    }
    watchFirstPage();
    mAfterFirstPage.push_back(std::move(work));
}

void frmDocument::watchFirstPage() {
    if (mFirstPageWatched) return;
    mFirstPageWatched = true;
    new FirstPageWatch(*this);
}

void frmDocument::firstPageShown() {
    if (mFirstPageShown) return;
    mFirstPageShown = true;
    for (auto& work : std::exchange(mAfterFirstPage, {}))
        vdb::SkipFailure([&] { work(); });
}

void frmDocument::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    if (!mLoadStarted) Form_Load();
}

void frmDocument::closeEvent(QCloseEvent* e) {
    // Closed before its set-up was done: the rest is made now, so what the user set is kept.
    while (mSetUpNext != kNoSetUp)
        setUpInTurns(mSetUpNext);
    Form_Unload();
    QWidget::closeEvent(e);
}

void frmDocument::ReadListAhead() {
    if (mLoadStarted) return;
    DocConn = gSession.DbConn;
    step([&] { startListEarly(); });
}

void frmDocument::Form_Load() {
    if (mLoadStarted) return;
    mLoadStarted = true;
    mFormLoaded = false;
    bool framed = false;
    ErrorBlock(this, "Form_Load", {}, [&] {
        DocConn = gSession.DbConn;
        // The calendar columns of the table are refreshed before any of its rows is read (the early
        // list and the group restored by the set-up read them).
        step([&] { mdlSystem::AutoCalcParm(mTableName, false); });
        // The list the window opens with is started before the window's own set-up.
        step([&] { startListEarly(); });
        InitDispFrame();
        framed = true;
    });
    if (!framed) return;
    // The window shows its frame at once; the rest follows in turns of the event loop, its controls
    // unusable until then.
    setSettingUp(true);
    mSetUpNext = 0;
    // The first step comes before the window's first paint: its rows are on the grid for it.
    QTimer::singleShot(0, this, [this] { setUpInTurns(0); });
}

void frmDocument::setUpInTurns(size_t next) {
    // A turn already made (the window closed meanwhile finished its set-up at once) is passed over.
    if (next != mSetUpNext) return;
    ++mSetUpNext;
    const std::function<void()> turns[] = {
        [this] {
            InitDispGrids();
            showOpeningList();
        },
        [this] { InitDispBars(); },
        // Apart from the toolbars: the two together with their paint took more than a frame the
        // first time.
        [this] { InitDispQuery(); },
        [this] {
            InitDispGroups();
            // F3 goes to the command dispatcher as 65532; inside the main window its own F3 hands
            // the id over (a second binding of the key would make both silent).
            if (!qobject_cast<QMdiSubWindow*>(parentWidget())) {
                auto* f3 = new QShortcut(QKeySequence(Qt::Key_F3), this);
                f3->setContext(Qt::WidgetWithChildrenShortcut);
                connect(f3, &QShortcut::activated, this, [this] { WinCmdMsg(65532); });
            }
            // The user's group scope of the kind's group table.
            step([&] {
                const long base = mdlSystem::GetGroupPermBase(mstrTableGroup);
                if (base > 0) mdlSystem::InitUserGroupPerm(base, gSession.UserID);
            });
            if (!mShowNav) {
                mstrNodeIndexs.clear();
                LoadMainRSToGrid({}, mSqlCont.IsEmpty() ? 50 : 0);
            }
        },
    };
    if (next >= std::size(turns)) {
        mSetUpNext = kNoSetUp;
        finishSetUp();
        return;
    }
    if (!ErrorBlock(this, "Form_Load", {}, [&] { turns[next](); })) {
        // A set-up that failed leaves the window as far as it got, usable.
        mSetUpNext = kNoSetUp;
        setSettingUp(false);
        return;
    }
    // Each step in a turn apart from the paint of the one before.
    mdlSystem::AfterPendingPaint(this, [this, next] { setUpInTurns(next + 1); });
}

void frmDocument::finishSetUp() {
    ErrorBlock(this, "Form_Load", {}, [&] {
        mFormLoaded = true;
        watchFirstPage();
        setWindowTitle(mCaption);
        for (const auto& hook : LoadHooks())
            hook(*this);
    });
    setSettingUp(false);
    emit SetUpDone();
}

void frmDocument::setSettingUp(bool on) {
    QWidget* pageRow = tbrPage->parentWidget();
    for (QWidget* part : {static_cast<QWidget*>(elcTop), static_cast<QWidget*>(TabNav),
                          static_cast<QWidget*>(FrameSqlP), pageRow})
        if (part) part->setEnabled(!on);
}

void frmDocument::saveOptions() {
    const QString gt = QString::number(mGridType);
    // The opening tab is read under the same key (with the module).
    mdlReg::SaveRegSetting(QStringLiteral("CurTabPropEx") + QString::number(mSoftID),
                           TabPropEx->currentIndex());
    mdlReg::SaveRegSetting(QStringLiteral("cmbField") + gt, cmbField->currentIndex());
    mdlReg::SaveRegSetting(key("CurGroupIndex") + gt, qlonglong(mCurGroupIndex));
    if (mNeedAuth < 1)
        mdlControl::RegSaveElasticPos(key("") + gt + QStringLiteral("elcLeft") + QString::number(mNeedAuth) +
                                          QStringLiteral("N") + QString::number(mAuthState) +
                                          QStringLiteral("S"),
                                      elcLeft[0], mdlControl::PaneSetting::RowHeight, 1, 1);
    mdlReg::SaveRegSetting(key("chkShowSum"), qlonglong(ShowSum));
    mdlReg::SaveRegSetting(key("") + QString::number(mSoftID) + QStringLiteral("chkShowSelGroup"),
                           chkShowSelGroup->isChecked() ? 1 : 0);
    mdlReg::SaveRegSetting(key("chkSqlUnion"), chkSqlUnion->isChecked() ? 1 : 0);
    mdlReg::SaveRegSetting(QStringLiteral("TabNav") + gt, TabNav->currentIndex());
    mdlReg::SaveRegSetting(key("chkSelType"), chkSelType->isChecked() ? 1 : 0);
    // The number the text begins with, as the list reads it.
    mdlReg::SaveRegSetting(key("PageSize"), mdlSystem::LeadingNumber(txtPageSize->text()));
    mdlReg::SaveRegSetting(key("chkShowPropSum"), qlonglong(ShowPropSum));
    mdlReg::SaveRegSetting(key("cmbFile") + gt, cmbFile->currentIndex());
}

void frmDocument::Form_Unload() {
    if (mUnloaded || !mFormLoaded) return;
    mUnloaded = true;
    bool failed = false;
    QString last;
    const auto guarded = [&](auto&& f) {
        try {
            f();
        } catch (const std::exception& e) {
            failed = true;
            last = QString::fromUtf8(e.what());
        }
    };
    const QString gt = QString::number(mGridType);
    guarded([&] { mdlGridEx::SaveGridColWidth(grdPage, int(mGridType)); });
    guarded([&] { mdlReg::SaveFormPosEx(*this, mParentForm ? gt + mdlReg::FormName(*mParentForm) : gt); });
    if (mShowNav)
        guarded([&] {
            mdlControl::RegSaveElasticPos(key("") + gt + QStringLiteral("elcMain"), elcMain,
                                          mdlControl::PaneSetting::ColWidth, 0, 1);
        });
    if (mShowProp)
        guarded([&] {
            mdlControl::RegSaveElasticPos(key("") + gt + QStringLiteral("elcRight"), elcRight[0],
                                          mdlControl::PaneSetting::RowHeight, 2, int(mlngElcState));
        });
    guarded([&] { saveOptions(); });
    if (failed) mdlFile::WriteErrorLog(this, QStringLiteral("Form_Unload"), QString(), last);
}

void frmDocument::InitDftRptList() {
    // Only the kind that shows the template box lets names be typed into it. A hidden box chooses
    // as a typed one would: its item, or with none the configured name as it stands.
    const bool shown = mGridType == 4247;
    if (shown) {
        step([&] { cmbFile->setEditable(true); });
        step([&] { cmbFile->setEditText(mRptFileName); });
    }
    step([&] {
        QString regKey = key("cmbFile") + QString::number(mGridType);
        mdlControl::LoadComboListBySql(*cmbFile, gDbSys.get(),
                                       QStringLiteral("Select * From DBTblDftRpt Where ObjID= ") +
                                           QString::number(mGridType) + QStringLiteral("  Order By OrderNo"),
                                       QStringLiteral("FileName"), regKey, true);
    });
    step([&] {
        if (shown || cmbFile->count() > 0) mRptFileName = cmbFile->currentText();
    });
    QAction* preview = Button(tbrTop[0], QStringLiteral("PrintPreview"));
    if (shown) {
        if (preview) preview->setText(QStringLiteral("导出Excel"));
    } else {
        if (preview) preview->setVisible(false);
        cmbFile->setVisible(false);
    }
}

void frmDocument::SetGroupGridType(int option) {
    // Each step tells its failure and the command goes on, as the display set-up does.
    const auto shown = [](auto&& f) {
        try {
            f();
        } catch (const std::exception& e) {
            MsgBox(QString::fromUtf8(e.what()), vbExclamation);
        }
    };
    QString name;
    shown([&] {
        QTreeWidgetItem* node = treeGroup->currentItem();
        if (!node) throw vb::VbError(91, QStringLiteral("对象变量或 With 块变量未设置"));
        name = node->text(0);
    });
    int current = 0;
    shown([&] { current = mdlSystem::GetGridTypeByID(mstrTableGroup, int(mCurGroupIndex)); });
    if (mdlSystem::IsOperDenied(1073, 1) || mdlSystem::IsOperDenied(1249, 1)) {
        MsgBox(QStringLiteral("用户") + gSession.UserName +
                   QStringLiteral("没有对该操作的权限，请联系管理员为您开通权限！") + QChar(13) + QChar(13) +
                   QStringLiteral("您也可以 单击 【文件】再选择【用户设置】或者【操作员管理】进行操作授权！"),
               vbExclamation);
        return;
    }
    const auto& pick = mdlLinks::Records().pickGroupGridType;
    if (!pick) {
        NotAvailableMsg(QStringLiteral("分组记录格式"));
        return;
    }
    std::optional<int> chosen;
    shown([&] {
        chosen = pick(mdlLinks::App().mainWindow ? mdlLinks::App().mainWindow->Window() : this,
                      int(mGridType), int(mSoftID), int(mBaseGridType), current, name);
    });
    if (!chosen || !DocConn) return;
    // Whether the statement took is not asked: the user chose, the groups are as the table holds them.
    shown([&] {
        const QString head = QStringLiteral("Update ") + mstrTableGroup + QStringLiteral(" set GridType =? ");
        if (option == 0) {
            DocConn->ExecuteP(head + QStringLiteral(" Where ID=?"), {*chosen, qlonglong(mCurGroupIndex)}, 600);
        } else if (!mstrNodeIndexs.isEmpty()) {
            // The list is the group tree's own IDs, numbers only.
            DocConn->ExecuteP(head + QStringLiteral(" Where  ID In (") + mstrNodeIndexs + QStringLiteral(" )"),
                              {*chosen}, 600);
        } else {
            // No group chosen: every group of the table.
            DocConn->ExecuteP(head, {*chosen}, 600);
        }
    });
}

void frmDocument::ToolButtonClick(QToolBar* bar, const QString& k) {
    if (k == QLatin1String("Exit") && bar == tbrTop[1]) {
        close();
        return;
    }
    // The tab toolbar's one button: the property-tab settings.
    if (bar == tbrTab) {
        WinCmdMsg(1150);
        return;
    }
    for (const auto& h : ButtonHandlers())
        if (h && h(*this, bar, k)) return;
    // A button no command serves yet says so rather than doing nothing.
    QString caption = k;
    if (QAction* a = Button(bar, k)) caption = !a->text().isEmpty() ? a->text() : a->toolTip();
    NotAvailableMsg(caption);
}

void frmDocument::WinCmdMsg(long id, const QVariant& wParam, const QVariant& lParam) {
    RunCommand(id, wParam, lParam);
}

bool frmDocument::RunCommand(long id, const QVariant& wParam, const QVariant& lParam) {
    bool taken = true;
    // Each step on its own: a failing command is passed over.
    vdb::SkipFailure([&] {
        switch (id) {
        case 27:
            GridCollapsed = GridCollapsed == 1 ? 0 : 1;
            mdlReg::SaveRegSetting(QStringLiteral("GridCollapsed") + QString::number(mGridType),
                                   qlonglong(GridCollapsed));
            if (mShowTree == 1) RefreshList();
            return;
        case 1903:
        case 1904:
            SetGroupGridType(id == 1903 ? 0 : 1);
            return;
        case 1156: // 提醒显示 and 发送通知信息 do nothing in this window
        case 1901:
            return;
        case 1158:
            if (!mShowProp) return;
            // From what the user sees: a pane folded by the display set-up opens on the first use.
            mlngElcState = mdlControl::PaneSize(*elcRight[0], 2) > 20 ? 0 : 1;
            {
                // The new state is stored at once, with the height of a pane being hidden.
                const QString pane = key("") + QString::number(mGridType) + QStringLiteral("elcRight");
                mdlControl::RegSaveElasticPos(pane, elcRight[0], mdlControl::PaneSetting::RowHeight, 2,
                                              int(mlngElcState));
                if (mlngElcState == 1) {
                    int state = 1;
                    mdlControl::RegLoadSaveElasticPos(pane, elcRight[0], mdlControl::PaneSetting::RowHeight, 2,
                                                      state);
                }
            }
            if (mlngElcState == 1) {
                if (mdlControl::PaneSize(*elcRight[0], 2) <= 20)
                    mdlControl::SetPaneSize(*elcRight[0], 2, 3000);
            } else {
                mdlControl::SetPaneSize(*elcRight[0], 2, 0);
            }
            return;
        default:
            break;
        }
        for (const auto& h : CommandHandlers())
            if (h && h(*this, id, wParam, lParam)) return;
        taken = false;
    });
    return taken;
}

QList<qint64> frmDocument::SelectedRecordIDs() const {
    QList<qint64> ids;
    const int col = grdPage->ColIndex(QStringLiteral("ID"));
    if (col < 0) return ids;
    const int n = grdPage->SelectedRows();
    for (int i = 0; i < n; ++i) {
        const int r = grdPage->SelectedRow(i);
        if (r < grdPage->FixedRows()) continue;
        bool ok = false;
        const qint64 id = grdPage->TextMatrix(r, col).toLongLong(&ok);
        if (ok) ids << id;
    }
    if (ids.isEmpty() && grdPage->Row() >= grdPage->FixedRows()) {
        bool ok = false;
        const qint64 id = grdPage->TextMatrix(grdPage->Row(), col).toLongLong(&ok);
        if (ok) ids << id;
    }
    return ids;
}

int frmDocument::FindRecordRow(qint64 id) const {
    const int col = grdPage->ColIndex(QStringLiteral("ID"));
    if (col < 0) return -1;
    for (int r = grdPage->FixedRows(); r < grdPage->Rows(); ++r)
        if (grdPage->TextMatrix(r, col) == QString::number(id)) return r;
    return -1;
}

void frmDocument::treeGroup_NodeClick(QTreeWidgetItem* node) {
    if (!node) return;
    const long id = mdlIndex::NodeID(node);
    if (id == mCurGroupIndex) return;
    mCurGroupIndex = id;
    mstrNodeIndexs = groupIndexesOf(node);
    LoadMainRSToGrid({}, 0);
}

QString frmDocument::groupIndexesOf(QTreeWidgetItem* node) {
    // The group and the descendants the tree has loaded; a top-level group that is the last one (or
    // followed by one without text) stands for all records, as does a node titled like it.
    QTreeWidgetItem* root = node;
    while (root->parent())
        root = root->parent();
    if (node->text(0) == root->text(0)) {
        const int at = treeGroup->indexOfTopLevelItem(root);
        QTreeWidgetItem* next = at >= 0 ? treeGroup->topLevelItem(at + 1) : nullptr;
        if (!next || next->text(0).isEmpty()) return QString();
    }
    return mdlIndex::GetNodeChildIndexS(node);
}

namespace mdlDoc {

frmDocument* NewDocument(int softID) {
    // The controls made in idle turns before serve when ready; they do not depend on the kind.
    frmDocument* doc = TakeSpareListWindow();
    if (!doc) doc = new frmDocument(QStringLiteral("frmDocument"), frmDocument::ControlsLater{});
    doc->SetSoftID(softID);
    doc->Init(softID, nullptr);
    doc->SetPropID(6);
    // The module's list shows its records as it opens, whichever group was chosen last.
    doc->SetLoadAll(1);
    // The caller shows it at once: its list is read while the window makes its controls and gets
    // ready to show.
    doc->ReadListAhead();
    doc->BuildUi();
    return doc;
}

frmDocument* SharedCustomer(QWidget* owner, bool make) {
    static QPointer<frmDocument> shared;
    if (!shared && make) shared = new dlgCustomer(owner);
    return shared;
}

} // namespace mdlDoc
