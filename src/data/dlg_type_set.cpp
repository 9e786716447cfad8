// The category maintenance window: building it, its modes, opening and closing, the toolbar, the
// command ids and the context menus. Lists and loading are in dlg_type_set_lists.cpp, the grid of
// entries in dlg_type_set_grid.cpp, the tree of entries in dlg_type_set_tree.cpp.
#include "data/dlg_type_set.h"

#include "app/cfg_import.h"
#include "app/main_window_link.h"
#include "app/pane_sizes.h"
#include "app/session.h"
#include "app/soft_parm.h"
#include "app/tool_buttons.h"
#include "app/window_placement.h"
#include "core/error_block.h"
#include "core/msg_box.h"
#include "core/not_available.h"
#include "core/settings_store.h"
#include "data/data_links.h"
#include "data/data_scope.h"
#include "data/dlg_grid_set.h"
#include "data/grid_apply.h"
#include "data/grid_order.h"
#include "data/record_ids.h"
#include "data/tree_index.h"
#include "platform/db/db_error.h"
#include "platform/db/recordset.h"
#include "platform/db/vollex11_conn.h"
#include "platform/grid/flex_grid.h"

#include <QAction>
#include <QCloseEvent>
#include <QMenu>
#include <QSplitter>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Keys reach tbrTop_ButtonClick through AddToolButtons and are lower-cased there before they are
// compared, so a key renamed here must be renamed in that chain as well. A key without a branch
// for the current display does nothing: Left and Right, for instance, have branches in the tree
// display but not in the grid display.
const std::initializer_list<mdlControl::ToolButtonDef> kButtons = {
    {"增加", "Add", QStyle::SP_FileDialogNewFolder},
    {"修改", "Edit", QStyle::SP_FileDialogDetailedView},
    {"删除", "Delete", QStyle::SP_TrashIcon},
    {"导入", "Import", QStyle::SP_DialogOpenButton},
    {"导出", "Export", QStyle::SP_DialogSaveButton, "导出到Excel"},
    {"顶部", "Top", QStyle::SP_ArrowUp},
    {"向左", "Left", QStyle::SP_ArrowLeft},
    {"向右", "Right", QStyle::SP_ArrowRight},
    {"向上", "Up", QStyle::SP_ArrowUp},
    {"向下", "Down", QStyle::SP_ArrowDown},
    {"底部", "Bottom", QStyle::SP_ArrowDown},
    // Save, PrintPreview, Cancel and Set have no action: not shown.
    {"保存", "Save", QStyle::SP_DialogSaveButton, "", false},
    {"打印", "PrintPreview", QStyle::SP_FileIcon, "", false},
    {"取消", "Cancel", QStyle::SP_DialogCancelButton, "", false},
    {"设置", "Set", QStyle::SP_FileDialogListView, "", false},
    {"确定", "OK", QStyle::SP_DialogOkButton},
    {"选择", "Select", QStyle::SP_DialogApplyButton},
    {"退出", "Exit", QStyle::SP_DialogCloseButton},
};

} // namespace

dlgTypeSet::dlgTypeSet(QWidget* owner) : QDialog(owner) {
    setupUi();
}

// Covers a window that was loaded but destroyed without a close event, such as a picker that was
// merely hidden after a choice. The child widgets still exist while this body runs, so positions
// and widths can still be read from them. m_unloaded keeps the settings from being saved a second
// time after a normal close.
dlgTypeSet::~dlgTypeSet() {
    if (m_loaded && !m_unloaded) Form_Unload();
}

// Builds the widgets and wires their signals but reads no data; lists and entries arrive in
// Form_Load. Widgets are parented to the window, the splitter or the right pane, so Qt deletes
// them together with the window.
void dlgTypeSet::setupUi() {
    setObjectName(QStringLiteral("dlgTypeSet"));
    setWindowTitle(QStringLiteral("类别维护"));
    resize(860, 540);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(2, 2, 2, 2);
    outer->setSpacing(2);

    tbrTop = new QToolBar(this);
    tbrTop->setObjectName(QStringLiteral("tbrTop"));
    tbrTop->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    mdlControl::AddToolButtons(tbrTop, kButtons, [this](const QString& key) { tbrTop_ButtonClick(key); });
    // The Add button of the tree display: a drop-down of sibling and child.
    m_addMenu = new QMenu(this);
    m_addMenu->setObjectName(QStringLiteral("mnuAdd"));
    for (auto [caption, key] : {std::pair{"增加同级", "Add"}, std::pair{"增加下级", "AddChild"}}) {
        QAction* a = m_addMenu->addAction(QString::fromUtf8(caption));
        a->setObjectName(QString::fromLatin1(key));
        // Both entries start hidden. Form_Load hides them again in read mode.
        a->setVisible(false);
        const int lAddType = QLatin1String(key) == QLatin1String("AddChild") ? 1 : 0;
        // Add sends command 9 and AddChild sends 10, the same ids the context menu of treeRight
        // uses. WinCmdMsg passes both on to treeCommand.
        connect(a, &QAction::triggered, this, [this, lAddType] { WinCmdMsg(lAddType == 1 ? 10 : 9); });
    }
    outer->addWidget(tbrTop);

    elcMain = new QSplitter(Qt::Horizontal, this);
    elcMain->setObjectName(QStringLiteral("elcMain"));
    elcMain->setChildrenCollapsible(true);
    treeNavigate = new QTreeWidget(elcMain);
    treeNavigate->setObjectName(QStringLiteral("treeNavigate"));
    treeNavigate->setHeaderHidden(true);
    treeNavigate->setContextMenuPolicy(Qt::CustomContextMenu);
    mdlIndex::KeepSelectionOnRightButton(treeNavigate);
    auto* right = new QWidget(elcMain);
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    grdPage = new vgrid::FlexGrid(right);
    grdPage->setObjectName(QStringLiteral("grdPage"));
    grdPage->SetEditable(2);
    grdPage->setContextMenuPolicy(Qt::CustomContextMenu);
    treeRight = new QTreeWidget(right);
    treeRight->setObjectName(QStringLiteral("treeRight"));
    treeRight->setHeaderHidden(true);
    treeRight->setContextMenuPolicy(Qt::CustomContextMenu);
    mdlIndex::KeepSelectionOnRightButton(treeRight);
    // The grid and the tree share the right pane's layout, and a hidden widget takes no room
    // there, so the grid fills the pane until the tree is shown instead.
    treeRight->hide();
    rightLayout->addWidget(grdPage);
    rightLayout->addWidget(treeRight);
    elcMain->addWidget(treeNavigate);
    elcMain->addWidget(right);
    // Extra width goes to the right pane when the window grows, while the navigation pane keeps
    // its size. The sizes below are starting values; applyNavWidth replaces them on the first
    // show.
    elcMain->setStretchFactor(1, 1);
    elcMain->setSizes({200, 640});
    outer->addWidget(elcMain, 1);

    connect(treeNavigate, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem* node, int) { treeNavigate_NodeClick(node); });
    connect(treeNavigate, &QTreeWidget::itemExpanded, this,
            [this](QTreeWidgetItem* n) { treeNavigate_Expand(n); });
    connect(treeRight, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* n) { treeRight_Expand(n); });
    connect(treeRight, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem*, int) { treeRight_DblClick(); });
    // The casts give the braced list a single element type; three different pointer types would
    // not compile in this loop.
    for (QWidget* w : {static_cast<QWidget*>(treeNavigate), static_cast<QWidget*>(grdPage),
                       static_cast<QWidget*>(treeRight)}) {
        connect(w, &QWidget::customContextMenuRequested, this, [this, w](const QPoint& pos) {
            // exec blocks until the menu closes, and a chosen action fires inside that call, so
            // the menu held by the unique_ptr lives long enough for its command to run.
            if (auto menu = PopupMenu(w)) menu->exec(w->mapToGlobal(pos));
        });
    }
    connect(grdPage, &vgrid::FlexGrid::BeforeEdit, this,
            [this](int r, int c, bool& cancel) { grdPage_BeforeEdit(r, c, cancel); });
    connect(grdPage, &vgrid::FlexGrid::ValidateEdit, this,
            [this](int r, int c, bool& cancel) { grdPage_ValidateEdit(r, c, cancel); });
    connect(grdPage, &vgrid::FlexGrid::AfterEdit, this, [this](int r, int c) { grdPage_AfterEdit(r, c); });
    connect(grdPage, &vgrid::FlexGrid::CellButtonClick, this,
            [this](int r, int c) { grdPage_CellButtonClick(r, c); });
    // Just remembers that a column was dragged. Form_Unload reads the flag, and saves the widths
    // only when the navigation tree is not in use.
    connect(grdPage, &vgrid::FlexGrid::AfterUserResize, this,
            [this](int, int) { mblnColWidthChanged = true; });
}

QAction* dlgTypeSet::Button(const QString& key) const {
    return mdlControl::ToolButton(tbrTop, key);
}

// Compares without regard to case and gives null when no entry has that key, so callers have to
// test the result.
QAction* dlgTypeSet::AddMenuItem(const QString& key) const {
    for (QAction* a : m_addMenu->actions())
        if (a->objectName().compare(key, Qt::CaseInsensitive) == 0) return a;
    return nullptr;
}

// ---- set-up ----------------------------------------------------------------------------------

void dlgTypeSet::Init(const QString& key, std::shared_ptr<vdb::Vollex11Conn> db, const QString& tableName,
                      bool bShowNav) {
    // An empty key falls back to the ObjID setting, which Form_Unload writes from the current key.
    // The window thus reopens on the list shown last.
    mstrKey = key.isEmpty() ? mdlReg::GetRegSetting(QStringLiteral("ObjID"), QString()).toString() : key;
    mblnShowNav = bShowNav;
    mstrTableName = tableName;
    mstrGroupTable = QStringLiteral("Pub_TypeList");
    mDbAdo = std::move(db);
    mlngTypeListMode = 0;
    // 2 stands for "not confirmed". hideWithResult changes it to 1, which is how a modal caller
    // tells a choice from a plain close.
    ModalResult = 2;
}

// Takes its tables and grid types from one TypeList row instead of from arguments. When the
// configuration database is not open or the row does not exist, the block returns early:
// ModalResult and the list fields keep their former values, so a fresh window still shows 0
// instead of 2.
void dlgTypeSet::InitEx(int lTypeID, const QString& strCurKey) {
    mDbAdo = gDbSys;
    ErrorBlock(this, "InitEx", lTypeID, [&] {
        if (!gDbSys) return;
        auto rs = gDbSys->OpenRecordsetP(QStringLiteral("Select * From TypeList Where ID=?"), {lTypeID});
        if (!rs || rs->EOF_()) return;
        // A database null becomes an empty string, and toInt turns that into 0, so an unset grid
        // type reads as 0.
        auto text = [&](const char* f) {
            const QVariant v = rs->Value(QString::fromLatin1(f));
            return v.isNull() ? QString() : v.toString();
        };
        mstrCode = text("Code");
        mstrName = text("Name");
        mstrTableName = text("TableName");
        mstrGroupTable = text("TableGroup");
        mlngGridType = text("GridType").toInt();
        mlngGridTypeG = text("GridTypeG").toInt();
        mlngGridTypeCmb = text("GridTypeCmb").toInt();
        mblnShowNav = true;
        mlngTypeListMode = 1;
        // strCurKey is used for this id alone and ignored for others. The flag set with it makes
        // Form_Load take the navigation ids from RptStrIndex instead of StrIndex.
        if (lTypeID == 28) {
            mlngRptTemplates = 1;
            mstrKey = strCurKey;
        }
        mdlGridEx::GridApplyDisp(grdPage, mlngGridType, true);
        ModalResult = 2;
    });
}

// Must be called before Form_Load, which puts the check boxes on the nodes and ticks those named
// in strNavIndex. The same field later carries the answer: OK in the grid display overwrites it
// with the nodes checked at that moment.
void dlgTypeSet::SetParm(bool bShowCheck, const QString& strNavIndex) {
    mblnShowCheck = bShowCheck;
    mstrNavIndex = strNavIndex;
    ModalResult = 2;
}

void dlgTypeSet::SetGridShowTree(int lGridShowTree) {
    mlngGridShowTree = lGridShowTree;
    // Lets an explicit choice of 0 be told apart from the initial 0 of mlngGridShowTree.
    mlngGridShowTreeSet = 1;
}

void dlgTypeSet::SetParentInfo(QWidget* frmParent, ControlItem* ctlItem) {
    mlngHasParent = 1;
    // This member is a QPointer and turns null when the calling window is destroyed. mCtrlItem is
    // a plain pointer without such tracking, so the control item has to outlive its use here.
    mfrmParent = frmParent;
    mCtrlItem = ctlItem;
}

int dlgTypeSet::listID() const {
    return int(mdlIndex::ReadIDNumber(mstrKey));
}

// The connection given to Init or InitEx. Raise has to leave the function, since the line after it
// dereferences the pointer.
vdb::Vollex11Conn& dlgTypeSet::db() const {
    if (!mDbAdo) vb::Err().Raise(91, QStringLiteral("数据库未打开"));
    return *mDbAdo;
}

// The session's connection, whatever mDbAdo holds. In type-set mode the two differ: db() is then
// the configuration database. Renaming and moving navigation nodes go through this one.
vdb::Vollex11Conn& dlgTypeSet::accountSet() const {
    if (!gSession.DbConn) vb::Err().Raise(91, QStringLiteral("帐套数据库未打开"));
    return *gSession.DbConn;
}

// Adding (2), editing (3) and deleting (4) the entries: only with the right of the command the window
// was opened for.
bool dlgTypeSet::editDenied(int nOper) {
    // With a command id of 0 there is no right to test, so nothing is refused and, because of the
    // short circuit, no right is looked up.
    return mlngMsgID > 0 && mdlSystem::RightDeniedMsg(mlngMsgID, nOper);
}

// The list key is part of the name, so the pane width is remembered separately for different
// lists. Reading and saving build the name from the key current at that moment.
QString dlgTypeSet::paneKey() const {
    return mdlReg::FormName(*this) + QStringLiteral("elcMain") + mstrKey;
}

// Call it after Init or InitEx and after the other setters, since it reads what they stored. The
// order counts: rights first, then the settings, the navigation tree, the node for the key, and
// last the check boxes and buttons, which need the finished tree. A return inside one of the
// SkipFailure lambdas ends that step alone, and loading goes on with the next.
bool dlgTypeSet::Form_Load() {
    // The tests stop at the first refusal, so the user gets one message and not three. The
    // command's own right is tested only when the window has a command id.
    if (mdlSystem::RightDeniedMsg(1182, 1) || mdlSystem::RightDeniedMsg(1246, 1) ||
        (mlngMsgID > 0 && mdlSystem::RightDeniedMsg(mlngMsgID, 1))) {
        // m_loaded is still false here, so neither the close event nor the destructor saves
        // settings for a window that never opened.
        m_unloaded = true;
        close();
        return false;
    }
    m_loaded = true;
    // Lacking the edit right does not stop the window from opening. The entries can still be
    // looked at, with in-place editing switched off.
    if (mlngMsgID > 0 && mdlSystem::RightDenied(mlngMsgID, 3)) {
        m_editDenied = true;
        grdPage->SetEditable(0);
    }
    vdb::SkipFailure([&] {
        // Codes are shown (1) when nothing has been saved yet. The setting's name holds no list
        // key, so it applies to the window whichever list is open.
        mlngShowCode = mdlReg::GetRegSetting(mdlReg::FormName(*this) + QStringLiteral("ShowCode"), 1).toInt();
    });
    vdb::SkipFailure([&] { mdlReg::LoadFormPosEx(*this, mstrKey); });
    vdb::SkipFailure([&] { LoadListMode(listID()); });
    mdlIndex::SetTreeTable(treeNavigate, mstrGroupTable);
    vdb::SkipFailure([&] {
        if (!mDbAdo) return;
        bool showCode = false;
        QString condition;
        QString ids;
        // The report-template case is tested first because InitEx also sets mblnShowNav; the other
        // way round, RptStrIndex would never be chosen. If neither applies, ids stays empty.
        if (mlngRptTemplates == 1)
            ids = gSoftParm.RptStrIndex;
        else if (mblnShowNav)
            ids = gSoftParm.StrIndex;
        mdlIndex::LoadIndex(treeNavigate, *mDbAdo, nullptr, 0, showCode, ids, condition);
        if (mblnShowNav) mdlIndex::ExpandNode(treeNavigate);
    });
    vdb::SkipFailure([&] {
        QTreeWidgetItem* node = nullptr;
        // The loop does not stop at a match, so if several nodes had the same key the last one
        // would be taken.
        for (QTreeWidgetItem* n : mdlIndex::AllNodes(treeNavigate))
            if (mdlIndex::NodeKey(n).compare(mstrKey, Qt::CaseInsensitive) == 0) node = n;
        if (node) {
            treeNavigate->setCurrentItem(node);
            // setCurrentItem does not emit itemClicked, so the handler that loads the list is
            // called by hand.
            treeNavigate_NodeClick(node);
        } else if (!mblnShowNav && !mstrKey.isEmpty()) {
            // Without the navigation tree the wanted list may have no node. One is made from the
            // key and name so that the usual click path can load the entries. LoadListInfo comes
            // first because mstrName and mlngGridType are read right after it.
            LoadListInfo(listID());
            node = mdlIndex::AddNode(treeNavigate, nullptr, mstrKey, mstrName, 1, 0);
            mdlIndex::SetNodeTag(node, qint16(1));
            // 0 would leave the grid without a layout number; 12 is also the member's initial
            // value.
            if (mlngGridType == 0) mlngGridType = 12;
            treeNavigate->setCurrentItem(node);
            treeNavigate_NodeClick(node);
        }
    });
    if (mblnShowCheck) {
        // A tree item shows a check box only once a check state has been set, so even the
        // unchecked nodes need this before the saved choice is ticked.
        for (QTreeWidgetItem* n : mdlIndex::AllNodes(treeNavigate))
            n->setCheckState(0, Qt::Unchecked);
        mdlIndex::SetSelectNodeIndex(treeNavigate, mstrNavIndex);
    }
    // OK confirms checked navigation nodes and Select a single entry for the calling window, so
    // each button appears only in its own picker mode.
    Button(QStringLiteral("OK"))->setVisible(mblnShowCheck);
    Button(QStringLiteral("Select"))->setVisible(mlngHasParent == 1);
    if (mlngReadMode == 1) {
        for (const char* k : {"Add", "Edit", "Delete"})
            Button(QString::fromLatin1(k))->setVisible(false);
        for (QAction* a : m_addMenu->actions())
            a->setVisible(false);
    }
    return true;
}

void dlgTypeSet::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // The width is applied on the first show, when the layout has given the splitter its real
    // size. Later shows, such as a picker shown again after hiding, leave the width the user has
    // set.
    if (!m_paneApplied) {
        m_paneApplied = true;
        applyNavWidth();
    }
}

void dlgTypeSet::applyNavWidth() {
    if (!mblnShowNav) {
        // Size 0 for pane 0 folds the navigation tree away; the tree itself still exists and
        // Form_Load still selects a node in it.
        mdlControl::SetPaneSize(*elcMain, 0, 0);
        return;
    }
    int state = 1;
    mdlControl::RegLoadSaveElasticPos(paneKey(), elcMain, mdlControl::PaneSetting::ColWidth, 0, state);
}

void dlgTypeSet::closeEvent(QCloseEvent* e) {
    if (m_loaded && !m_unloaded) Form_Unload();
    QDialog::closeEvent(e);
}

// Saves the window's settings once. The flag is set before anything else so that a later close
// event or the destructor finds the work done.
void dlgTypeSet::Form_Unload() {
    m_unloaded = true;
    vdb::SkipFailure([&] { mdlReg::SaveFormPosEx(*this, mstrKey); });
    vdb::SkipFailure([&] { mdlReg::SaveRegSetting(QStringLiteral("ObjID"), mstrKey); });
    vdb::SkipFailure(
        [&] { mdlReg::SaveRegSetting(mdlReg::FormName(*this) + QStringLiteral("ShowCode"), mlngShowCode); });
    // Which width is saved depends on the mode: the pane width when the navigation tree is shown,
    // otherwise the column widths, and those only after the user dragged one. Columns dragged
    // while the navigation tree is shown are not saved here.
    if (mblnShowNav)
        mdlControl::RegSaveElasticPos(paneKey(), elcMain, mdlControl::PaneSetting::ColWidth, 0, 1);
    else if (mblnColWidthChanged)
        vdb::SkipFailure([&] { mdlGridEx::SaveGridColWidth(grdPage, mlngGridType); });
    vdb::SkipFailure([&] {
        if (mdlLinks::Data().reloadDictionaries) mdlLinks::Data().reloadDictionaries(false);
    });
}

// ModalResult is set before hide because hiding ends a modal exec, after which the caller reads
// it. Hiding sends no close event, so the settings are saved later, on closing or destruction.
void dlgTypeSet::hideWithResult() {
    ModalResult = 1;
    hide();
}

// ---- toolbar and commands --------------------------------------------------------------------

void dlgTypeSet::tbrTop_ButtonClick(const QString& button) {
    const QString key = button.toLower();
    ErrorBlock(this, "tbrTop_ButtonClick", button, [&] {
        // 0 means the entries are in the grid; other values mean the tree, whose branches follow
        // below. The returns in this part leave the lambda, so a click never runs through both
        // halves.
        if (mlngGridShowTree == 0) {
            if (key == QLatin1String("add"))
                ProcType(2);
            else if (key == QLatin1String("edit"))
                ProcType(3);
            else if (key == QLatin1String("delete"))
                ProcType(4);
            else if (key == QLatin1String("first") || key == QLatin1String("top"))
                moveEntry(mdlGridEx::MoveType::Top);
            else if (key == QLatin1String("up"))
                moveEntry(mdlGridEx::MoveType::Up);
            else if (key == QLatin1String("down"))
                moveEntry(mdlGridEx::MoveType::Down);
            else if (key == QLatin1String("last") || key == QLatin1String("bottom"))
                moveEntry(mdlGridEx::MoveType::Bottom);
            else if (key == QLatin1String("import")) {
                importEntries(grdPage, nullptr);
            } else if (key == QLatin1String("export") || key == QLatin1String("excel")) {
                // Export has a right of its own, 7, tested only for a window opened with a command
                // id.
                if (mlngMsgID > 0 && mdlSystem::RightDeniedMsg(mlngMsgID, 7)) return;
                if (mdlLinks::Data().procExport)
                    mdlLinks::Data().procExport(this, grdPage, windowTitle());
                else
                    NotAvailableMsg(QStringLiteral("导出"));
            } else if (key == QLatin1String("ok")) {
                // The checked nodes are collected before hiding, so mstrNavIndex is ready when the
                // caller regains control.
                mstrNavIndex = mdlIndex::GetSelectNodeIndex(treeNavigate);
                hideWithResult();
            } else if (key == QLatin1String("select")) {
                hideWithResult();
            } else if (key == QLatin1String("exit")) {
                // Leaving by Exit calls the reload hook twice in this display: here with true,
                // then with false from Form_Unload during close.
                if (mdlLinks::Data().reloadDictionaries) mdlLinks::Data().reloadDictionaries(true);
                close();
            }
            return;
        }
        // In the tree display the buttons are translated into the command ids of the tree's
        // context menu. Left and Right call treeCommand directly with -1 and -2, because WinCmdMsg
        // forwards only ids from 9 to 17.
        if (key == QLatin1String("add"))
            WinCmdMsg(9);
        else if (key == QLatin1String("edit"))
            WinCmdMsg(13);
        else if (key == QLatin1String("delete"))
            WinCmdMsg(14);
        else if (key == QLatin1String("first") || key == QLatin1String("top") || key == QLatin1String("up"))
            WinCmdMsg(11);
        else if (key == QLatin1String("down") || key == QLatin1String("last") ||
                 key == QLatin1String("bottom"))
            WinCmdMsg(12);
        else if (key == QLatin1String("import"))
            importEntries(nullptr, treeRight);
        else if (key == QLatin1String("left"))
            treeCommand(-1);
        else if (key == QLatin1String("right"))
            treeCommand(-2);
        else if (key == QLatin1String("ok") || key == QLatin1String("select"))
            hideWithResult();
        else if (key == QLatin1String("exit"))
            close();
    });
}

// Importing adds entries, so it needs the add right (2). Callers pass either the grid or the tree
// and null for the other. When no import handler is linked, the user is told so.
void dlgTypeSet::importEntries(vgrid::FlexGrid* grid, QTreeWidget* tree) {
    if (editDenied(2)) return;
    if (const auto& import = mdlLinks::Data().importEntries)
        import(this, listID(), mlngGridType, mstrGroupTable, mstrTableName, grid, tree);
    else
        NotAvailableMsg(QStringLiteral("导入"));
}

// Both rights are needed. They are tested with RightDenied and answered by one message of this
// method, whichever of the two is lacking.
bool dlgTypeSet::adminRights() {
    if (mdlSystem::RightDenied(1073, 1) || mdlSystem::RightDenied(1249, 1)) {
        mdlSystem::ShowRightRefusal(QStringLiteral("没有对该操作的权限，请联系管理员为您开通权限！"));
        return false;
    }
    return true;
}

// Common entry for menu and toolbar commands. Ids 15 and 16 have cases of their own, so of the
// range 9 to 17 in the default branch only 9 to 14 and 17 reach treeCommand. An unknown id does
// nothing.
void dlgTypeSet::WinCmdMsg(int id) {
    ErrorBlock(this, "WinCmdMsg", id, [&] {
        switch (id) {
        case 1:
            ProcType(2);
            break;
        case 2:
            ProcType(3);
            break;
        case 3:
            ProcType(4);
            break;
        case 4:
            mdlGridEx::ShowGridSet(grdPage, mlngMsgID);
            break;
        case 5:
            // The break leaves the switch, so without the rights or the configuration database
            // nothing is updated.
            if (!adminRights() || !gDbSys) break;
            // The open window is not refreshed; the message asks the user to close and reopen it
            // to see the update.
            if (mdlSystem::DBUpdateTableSysToAdo(*gDbSys, QStringLiteral("Pub_TypeList")).toBool())
                MsgBox(QStringLiteral("更新成功,请先关闭该窗体然后重新打开查看更新效果！"), vbInformation);
            break;
        case 6:
            mdlIndex::IndexReName(treeNavigate, accountSet(), QString());
            break;
        case 7:
            hideWithResult();
            break;
        case 8:
            // Flips between 1 and 0, and a stored value other than 1 becomes 1. Form_Unload saves
            // the result.
            mlngShowCode = mlngShowCode == 1 ? 0 : 1;
            break;
        case 15:
            ProcSetTree(1);
            break;
        case 16:
            ProcSetTree(0);
            break;
        case 1034:
            if (!adminRights()) break;
            if (mdlLinks::Data().showWarehouseRights)
                mdlLinks::Data().showWarehouseRights(this, mstrTableName);
            break;
        case 1041:
            mdlIndex::IndexMove(treeNavigate, accountSet(), 0);
            break;
        case 1042:
            mdlIndex::IndexMove(treeNavigate, accountSet(), 1);
            break;
        default:
            if (id >= 9 && id <= 17) treeCommand(id);
            break;
        }
    });
}

// Builds a fresh menu per call, so its entries and the check mark reflect the current state. An
// unknown control yields an empty menu, not null. The window is the menu's parent too, so the
// caller must release the pointer before the window is destroyed.
std::unique_ptr<QMenu> dlgTypeSet::PopupMenu(QWidget* control) {
    auto menu = std::make_unique<QMenu>(this);
    menu->setObjectName(QStringLiteral("Popup"));
    ErrorBlock(this, "ShowPopupMenu", {}, [&] {
        auto add = [&](const char* caption, int id, bool sep = false) {
            // The separator goes above the entry being added, opening a new group.
            if (sep) menu->addSeparator();
            QAction* a = menu->addAction(QString::fromUtf8(caption));
            a->setData(id);
            connect(a, &QAction::triggered, this, [this, id] { WinCmdMsg(id); });
            // Command 8 is a toggle, so its entry shows the present ShowCode state.
            if (id == 8) {
                a->setCheckable(true);
                a->setChecked(mlngShowCode != 0);
            }
        };
        if (control == grdPage) {
            if (mlngHasParent == 1) add("选择", 7);
            add("增加", 1);
            add("删除", 3);
            add("显示隐藏列", 4, true);
            // The warehouse rights entry belongs to this one table, matched without regard to
            // case; its command 1034 checks the administrator rights when chosen.
            if (mstrTableName.compare(QLatin1String("JXC_CK"), Qt::CaseInsensitive) == 0)
                add("用户仓库权限设置", 1034);
        } else if (control == treeNavigate) {
            add("显示编码", 8);
            add("重命名", 6, true);
            add("上移", 1041, true);
            add("下移", 1042);
        } else if (control == treeRight) {
            add("增加同级", 9);
            add("增加下级", 10);
            add("删除", 14);
            add("修改", 13);
            add("上移", 11, true);
            add("下移", 12);
            add("修复数据", 17, true);
        }
    });
    return menu;
}

namespace mdlTypeSet {

dlgTypeSet* ShowTypeSet(const QString& key, int msgID) {
    auto* dlg = new dlgTypeSet(mdlMainWnd::Owner());
    dlg->setAttribute(Qt::WA_DeleteOnClose);
    dlg->Init(key, gSession.DbConn, QStringLiteral("Pub_TypeDetail"), true);
    // The command id has to be set before Form_Load, which bases its right checks on it.
    dlg->SetMsgID(msgID);
    // After a refusal Form_Load has already closed the window, and WA_DeleteOnClose has scheduled
    // its deletion. Deleting it here as well would be wrong.
    if (!dlg->Form_Load()) return nullptr;
    dlg->show();
    return dlg;
}

} // namespace mdlTypeSet
