/*
 * Builds the rights window and runs it from first showing to closing. The constructor lays out the
 * widgets and wires their signals; the first show event runs Form_Load, which fills the user,
 * function and report trees. From then on clicks on the user and function trees set mlngCurUserID
 * and mlngCurRoleID, and the grid is cleared and loaded again for that pair. mlngGroupSet switches
 * the report tree to the groups of a data table, so SetGroupSet has to run before the window is
 * shown. Which user table is used follows the session's UsePermGroup flag, which is written back
 * to the parameters on closing.
 */
#include "security/dlg_perm.h"

#include "app/main_window_link.h"
#include "app/session.h"
#include "app/soft_parm.h"
#include "app/sys_parms.h"
#include "app/window_placement.h"
#include "core/error_block.h"
#include "core/msg_box.h"
#include "core/settings_store.h"
#include "data/tree_index.h"
#include "platform/db/vollex11_conn.h"
#include "platform/grid/flex_grid.h"
#include "security/perm_check.h"

#include <QAction>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QSet>
#include <QSplitter>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// The key decides how a column behaves: those starting with R become Boolean boxes that can be
// edited, while BeforeEdit cancels editing in the others (ID and Name).
struct GridCol {
    const char* key;
    const char* header;
    int width;
};
// The order is part of the logic. grdPage_AfterEdit takes column 2 (R9) as the box for the whole
// row and columns 3 to 11 as the boxes it sets, so a column inserted before R9 or between it and
// the rights changes what a tick spreads to.
const GridCol kCols[] = {{"ID", "MsgID", 732}, {"Name", "功能", 1440}, {"R9", "全选", 792},
                         {"R1", "浏览", 612},  {"R2", "新增", 600},    {"R3", "修改", 492},
                         {"R4", "删除", 552},  {"R5", "审核", 480},    {"R6", "执行", 528},
                         {"R7", "打印", 576},  {"R10", "严管", 624},   {"R11", "保密", 648}};

// The parent owns the tree. Edit triggers are off so that a double click cannot change a caption
// in place without a write to the database.
QTreeWidget* makeTree(QWidget* parent, const char* name) {
    auto* t = new QTreeWidget(parent);
    t->setObjectName(QString::fromLatin1(name));
    t->header()->hide();
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    return t;
}

} // namespace

dlgPerm::dlgPerm(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("dlgPerm"));
    // ShowPermEditor and ShowGroupScopeEditor keep the dialog on the stack, so Qt must not delete
    // it when it closes.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setupUi();
}

dlgPerm::~dlgPerm() = default;

void dlgPerm::setupUi() {
    setWindowTitle(QStringLiteral("用户权限设置"));
    tbrTop = new QToolBar(this);
    tbrTop->setObjectName(QStringLiteral("tbrTop"));
    // The key is stored as the action's data, and both the click handlers and Button() find the
    // action by that data. The caption can therefore be translated or changed freely, but a
    // changed key must be changed in the handlers too.
    auto addButton = [](QToolBar* bar, const char* key, const char* caption, const char* tip, bool visible) {
        QAction* a = bar->addAction(QString::fromUtf8(caption));
        a->setObjectName(QString::fromLatin1(key));
        a->setData(QString::fromLatin1(key));
        if (tip) a->setToolTip(QString::fromUtf8(tip));
        a->setVisible(visible);
        return a;
    };
    addButton(tbrTop, "AddUser", "增加用户", "增加", true);
    addButton(tbrTop, "AddPerm", "增加权限", nullptr, false);
    addButton(tbrTop, "DelPerm", "删除权限组", nullptr, false);
    addButton(tbrTop, "DelUser", "删除用户", "删除用户", true);
    addButton(tbrTop, "EditPwd", "修改密码", nullptr, true);
    addButton(tbrTop, "UserSet", "用户设置", nullptr, false);
    // Designed into the bar but never shown.
    addButton(tbrTop, "Cancel", "取消", nullptr, false);
    tbrTop->addSeparator()->setVisible(false);
    addButton(tbrTop, "Set", "设置", nullptr, false);
    addButton(tbrTop, "Exit", "退出", nullptr, false);
    // One connection serves the whole bar: the data of the triggered action tells the handler
    // which command to run.
    connect(tbrTop, &QToolBar::actionTriggered, this,
            [this](QAction* a) { tbrTop_ButtonClick(a->data().toString()); });

    tblSel = new QToolBar(this);
    tblSel->setObjectName(QStringLiteral("tblSel"));
    addButton(tblSel, "SelAll", "全选", nullptr, true);
    addButton(tblSel, "UnSelAll", "全清", nullptr, true);
    addButton(tblSel, "UnSel", "反选", nullptr, true);
    addButton(tblSel, "Save", "保存", nullptr, true);
    addButton(tblSel, "Exit", "退出", nullptr, true);
    connect(tblSel, &QToolBar::actionTriggered, this,
            [this](QAction* a) { tblSel_ButtonClick(a->data().toString()); });

    treeUser = makeTree(this, "treeUser");
    treeRole = makeTree(this, "treeRole");
    treeRpt = makeTree(this, "treeRpt");
    treeUser->setContextMenuPolicy(Qt::CustomContextMenu);
    mdlIndex::KeepSelectionOnRightButton(treeUser);
    // LoadIndex is not told a table name, so a tree is bound to its table before it is loaded.
    mdlIndex::SetTreeTable(treeRole, QStringLiteral("Sys_Roles"));

    grdPage = new vgrid::FlexGrid(this);
    grdPage->setObjectName(QStringLiteral("grdPage"));
    grdPage->SetCols(int(std::size(kCols)));
    grdPage->SetRows(1);
    grdPage->SetFixedRows(1);
    grdPage->SetFixedCols(0);
    grdPage->SetEditable(2);
    for (int c = 0; c < int(std::size(kCols)); ++c) {
        grdPage->SetColKey(c, QString::fromLatin1(kCols[c].key));
        grdPage->SetTextMatrix(0, c, QString::fromUtf8(kCols[c].header));
        grdPage->SetColWidth(c, kCols[c].width);
    }
    grdPage->SetColAlignment(1, vgrid::Align::LeftCenter);
    grdPage->setContextMenuPolicy(Qt::CustomContextMenu);

    Label1 = new QLabel(QStringLiteral("报表查询权限设置"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setWordWrap(true);
    Label2 = new QLabel(QStringLiteral("功能权限设置"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    chkUserPermGorup = new QCheckBox(QStringLiteral("采用权限授权模式"), this);
    chkUserPermGorup->setObjectName(QStringLiteral("chkUserPermGorup"));

    // Left the user tree, in the middle the function tree over the grid, right the report tree.
    auto* left = new QWidget(this);
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->addWidget(treeUser);
    leftLayout->addWidget(chkUserPermGorup);
    auto* middle = new QWidget(this);
    auto* middleLayout = new QVBoxLayout(middle);
    middleLayout->setContentsMargins(0, 0, 0, 0);
    middleLayout->addWidget(Label2);
    middleLayout->addWidget(tblSel);
    middleLayout->addWidget(grdPage, 1);
    auto* right = new QWidget(this);
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->addWidget(Label1);
    rightLayout->addWidget(treeRpt, 1);
    auto* split = new QSplitter(Qt::Horizontal, this);
    split->setObjectName(QStringLiteral("elcMain"));
    split->addWidget(left);
    split->addWidget(treeRole);
    split->addWidget(middle);
    split->addWidget(right);
    // Index 2 is the middle pane, counted in the order of the addWidget calls above (users 0,
    // functions 1, grid 2, reports 3). It takes the extra width when the window grows.
    split->setStretchFactor(2, 1);
    auto* root = new QVBoxLayout(this);
    root->addWidget(tbrTop);
    root->addWidget(split, 1);
    resize(1000, 600);

    // A node becomes current for the rights by a click, not by a change of selection.
    // mlngCurUserID is thus the node last clicked and can differ from the tree's current item, for
    // example after moving with the keyboard.
    connect(treeUser, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem* node) { treeUser_NodeClick(node); });
    connect(treeRole, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem* node) { treeRole_NodeClick(node); });
    connect(treeUser, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* node) {
        // LoadIndex takes the connection by reference, so a session without one has to be turned
        // away first.
        if (!conn()) return;
        bool showCode = false;
        QString condition;
        mdlIndex::LoadIndex(treeUser, *conn(), node, 0, showCode, QString(), condition);
    });
    connect(treeRole, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* node) {
        if (!conn()) return;
        // Deeper folders show as rows of the grid: the tree stops at two levels.
        if (mdlIndex::NodeTag(node).toInt() >= 2) {
            // takeChild only detaches the item and hands it to the caller, so it is deleted here.
            // Without that child the node has nothing left to expand.
            if (mdlIndex::IsUnloaded(node)) delete node->takeChild(0);
            return;
        }
        bool showCode = false;
        QString condition;
        mdlIndex::LoadIndex(treeRole, *conn(), node, 0, showCode, QString(), condition);
    });
    connect(treeRpt, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* node, int) {
        // Children follow a node; a checked node checks its ancestors, a cleared one leaves them.
        const Qt::CheckState state = node->checkState(0);
        // setCheckState raises itemChanged again, so without the block every change below would
        // re-enter this handler. With it, one pass sets the direct children and then walks up the
        // ancestors.
        QSignalBlocker block(treeRpt);
        for (int i = 0; i < node->childCount(); ++i)
            if (!mdlIndex::NodeKey(node->child(i)).endsWith(QLatin1Char('T')))
                node->child(i)->setCheckState(0, state);
        if (state == Qt::Checked)
            for (QTreeWidgetItem* up = node->parent(); up; up = up->parent())
                up->setCheckState(0, Qt::Checked);
    });
    connect(treeUser, &QWidget::customContextMenuRequested, this,
            [this](const QPoint&) { ShowPopupMenu(0); });
    connect(grdPage, &QWidget::customContextMenuRequested, this, [this](const QPoint&) { ShowPopupMenu(1); });
    // Runs before a cell opens for editing; setting cancel keeps the ID and Name columns read-only
    // although the grid as a whole is editable.
    connect(grdPage, &vgrid::FlexGrid::BeforeEdit, this, [this](int, int col, bool& cancel) {
        if (!grdPage->ColKey(col).startsWith(QLatin1Char('R'))) cancel = true;
    });
    connect(grdPage, &vgrid::FlexGrid::AfterEdit, this,
            [this](int row, int col) { grdPage_AfterEdit(row, col); });
    connect(chkUserPermGorup, &QCheckBox::clicked, this, [this] { chkUserPermGorup_Click(); });
}

// The session keeps ownership and the result is null while it holds no connection.
// tbrTop_ButtonClick and ExecuteCommand test this once, and the commands they start then
// dereference it without a test of their own.
vdb::Vollex11Conn* dlgPerm::conn() const {
    return gSession.DbConn.get();
}

// Asks the session flag at each call instead of keeping the mode in the dialog. Only the value 1
// selects the permission groups.
QString dlgPerm::userTable() const {
    return gSession.UsePermGroup == 1 ? QStringLiteral("Sys_PermGroup") : QStringLiteral("Sys_Users");
}

// Compares the key exactly, including case, unlike the click handlers, which lower it first.
// loadUserTree uses the result without a null test, so the keys it asks for must stay the ones
// given in setupUi.
QAction* dlgPerm::Button(const QString& key) const {
    // tblSel first: its Exit is the one shown.
    for (QToolBar* bar : {tblSel, tbrTop})
        for (QAction* a : bar->actions())
            if (a->data().toString() == key) return a;
    return nullptr;
}

// Also puts the window back into report mode by clearing mlngGroupSet, so a call after SetGroupSet
// would undo it.
void dlgPerm::Init(const QString& key, std::shared_ptr<vdb::Vollex11Conn> db) {
    mstrCurTypeCode = mdlReg::GetRegSetting(QStringLiteral("TypeCode"), key).toString();
    mDbAdo = std::move(db);
    mstrGroupTable = QStringLiteral("Anly_");
    mlngGroupSet = 0;
}

// The base number belongs to the table and is handed on with every load and save of group rights,
// so table and base have to be set together.
void dlgPerm::SetGroupSet(const QString& tableName) {
    mstrGroupTable = tableName;
    mlngGroupRoleBase = mdlSystem::GetGroupPermBase(tableName);
    mlngGroupSet = 1;
}

void dlgPerm::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    if (m_loaded) return;
    // A window can be shown more than once, and the trees are to be filled once. The flag is set
    // before the load so that a show event arriving during Form_Load does not start a second one.
    m_loaded = true;
    Form_Load();
}

void dlgPerm::loadUserTree() {
    mdlIndex::ClearTreeNodes(treeUser);
    const bool groups = gSession.UsePermGroup == 1;
    mdlIndex::SetTreeTable(treeUser, userTable());
    // The two modes show opposite sets of buttons: groups get AddPerm, DelPerm and UserSet, users
    // get AddUser, DelUser and EditPwd. This is done before the connection test, so the bar fits
    // the mode even when no tree can be loaded.
    Button(QStringLiteral("AddPerm"))->setVisible(groups);
    Button(QStringLiteral("DelPerm"))->setVisible(groups);
    Button(QStringLiteral("UserSet"))->setVisible(groups);
    Button(QStringLiteral("AddUser"))->setVisible(!groups);
    Button(QStringLiteral("DelUser"))->setVisible(!groups);
    Button(QStringLiteral("EditPwd"))->setVisible(!groups);
    if (!conn()) return;
    bool showCode = false;
    QString condition;
    mdlIndex::LoadIndex(treeUser, *conn(), nullptr, 0, showCode, QString(), condition);
    mdlIndex::ExpandNode(treeUser);
}

void dlgPerm::Form_Load() {
    ErrorBlock(this, "Form_Load", {}, [&] {
        mdlReg::LoadFormPos(*this, true);
        // A user can be clicked before any function was; this gives LoadPerm a function to start
        // from.
        mlngCurRoleID = gSoftID;
        // setChecked does not emit clicked, so showing the stored mode does not run
        // chkUserPermGorup_Click.
        chkUserPermGorup->setChecked(gSession.UsePermGroup == 1);
        loadUserTree();
        if (conn()) {
            bool showCode = false;
            QString condition;
            mdlIndex::LoadIndex(treeRole, *conn(), nullptr, 0, showCode, gSoftParm.RoleStrIndex, condition);
            // Every folder opens with its functions (the expand handler loads them).
            for (int i = 0; i < treeRole->topLevelItemCount(); ++i)
                treeRole->topLevelItem(i)->setExpanded(true);
        }
        // Filling the tree and setting its check states would raise itemChanged for each node and
        // run the parent and child rules on a half-built tree. The block holds until the end of
        // this function block.
        QSignalBlocker block(treeRpt);
        if (mlngGroupSet == 1) {
            Label1->setText(
                QStringLiteral("分组权限设置，如果一个分组都没没有选中则代表有所有分组查看的权限"));
            mdlIndex::SetTreeTable(treeRpt, mstrGroupTable);
            if (conn()) mdlIndex::LoadIndexAll(treeRpt, *conn(), nullptr, 0, false, QString());
            // The grid is not used for groups.
            grdPage->parentWidget()->setVisible(false);
            treeRole->setVisible(false);
        } else {
            mdlIndex::SetTreeTable(treeRpt, QStringLiteral("AnlyList"));
            // The report list is read through gDbSys, while the user and function trees use the
            // session's connection.
            if (gDbSys) mdlIndex::LoadIndexAll(treeRpt, *gDbSys, nullptr, 0, false, gSoftParm.RptStrIndex);
            mdlIndex::ExpandNode(treeRpt);
        }
        // Qt draws a check box only for items that have a check state, so setting Unchecked is
        // also what makes the boxes appear.
        for (QTreeWidgetItem* node : mdlIndex::AllNodes(treeRpt))
            node->setCheckState(0, Qt::Unchecked);
        mdlReg::ApplyFormLan(*tbrTop, QStringLiteral("ToolBar"), QStringLiteral("ToolBar"));
        mdlReg::ApplyFormLan(*tblSel, QStringLiteral("ToolBar"), QStringLiteral("ToolBar"));
        // The groups of a data table are data, not captions: their keys would meet the reports' keys.
        if (mlngGroupSet != 1)
            mdlReg::ApplyFormLan(*treeRpt, QStringLiteral("AnlyList"), QStringLiteral("报表"));
        // treeUser_NodeClick returns at once when the clicked ID is already current. Starting from
        // -1 lets the first click on a user load the rights.
        mlngCurUserID = -1;
        for (int c = 0; c < grdPage->Cols(); ++c)
            if (grdPage->ColKey(c).startsWith(QLatin1Char('R')))
                grdPage->SetColDataType(c, vgrid::DataType::Boolean);
    });
}

// Accepting, rejecting and closing a visible dialog all end here, so position and mode are saved
// whichever way the window is left. QDialog::done stands outside the block because it is what ends
// exec().
void dlgPerm::done(int r) {
    ErrorBlock(this, "Form_Unload", {}, [&] {
        mdlReg::SaveFormPos(*this);
        mlngGroupSet = 0;
        // The check box only changes the session flag; this is where the chosen mode is stored.
        mdlSystem::SetParmValue(QStringLiteral("UsePermGroup"), QString::number(gSession.UsePermGroup));
    });
    QDialog::done(r);
}

void dlgPerm::chkUserPermGorup_Click() {
    // The new mode shows at the next opening; loads and saves read the flag as they run.
    gSession.UsePermGroup = chkUserPermGorup->isChecked() ? 1 : 0;
}

// Leaves just the header row. Both are emptied together because row r is matched to m_rows[r - 2];
// clearing one alone would pair rows with the wrong commands.
void dlgPerm::clearGrid() {
    grdPage->SetRows(grdPage->FixedRows());
    m_rows.clear();
}

// Row 1 stands for all commands and column 2 for all rights of a row. A tick in row 1, column 4 of
// a five-row grid is copied to rows 2 to 4 of column 4; a tick in row 3, column 2 is copied to
// columns 3 to 11 of row 3. Any text other than True is spread as False.
void dlgPerm::grdPage_AfterEdit(int row, int col) {
    const QString v = grdPage->TextMatrix(row, col) == QLatin1String("True") ? QStringLiteral("True")
                                                                             : QStringLiteral("False");
    const int last = grdPage->Cols() - 1;
    if (row == 1)
        for (int r = 2; r < grdPage->Rows(); ++r)
            grdPage->SetTextMatrix(r, col, v);
    if (col == 2) {
        for (int c = 3; c <= last; ++c)
            grdPage->SetTextMatrix(row, c, v);
        // Row 1 with column 2 means everything. Column 2 was already copied down by the first
        // loop, so this fills columns 3 to 11 of all rows below the header.
        if (row == 1)
            for (int r = 1; r < grdPage->Rows(); ++r)
                for (int c = 3; c <= last; ++c)
                    grdPage->SetTextMatrix(r, c, v);
    }
}

void dlgPerm::SelectPerm(const QString& selTypeArg) {
    ErrorBlock(this, "SelectPerm", selTypeArg, [&] {
        const QString selType = selTypeArg.toLower();
        // Collected by key, so R9, the box for the whole row, is included while ID and Name are
        // left alone.
        auto rCols = [&] {
            QList<int> cols;
            for (int c = 0; c < grdPage->Cols(); ++c)
                if (grdPage->ColKey(c).startsWith(QLatin1Char('R'))) cols << c;
            return cols;
        }();
        if (selType == QLatin1String("selrow") || selType == QLatin1String("unselrow")) {
            const int r = grdPage->Row();
            // With the header or no row current there is nothing to set; the return also leaves
            // the report tree as it was.
            if (r < grdPage->FixedRows()) {
                MsgBox(QStringLiteral("请选定行！"), vbExclamation);
                return;
            }
            for (int c : rCols)
                grdPage->SetTextMatrix(r, c,
                                       selType == QLatin1String("selrow") ? QStringLiteral("True")
                                                                          : QStringLiteral("False"));
        } else if (selType == QLatin1String("selall") || selType == QLatin1String("unselall") ||
                   selType == QLatin1String("unsel")) {
            // Starts at row 1, so the row standing for all commands changes along with the
            // commands themselves.
            for (int r = grdPage->FixedRows(); r < grdPage->Rows(); ++r)
                for (int c : rCols) {
                    bool on = selType == QLatin1String("selall");
                    // Each cell flips on its own: a row with R1 True and R2 False becomes R1 False
                    // and R2 True. An empty cell counts as not ticked and becomes True.
                    if (selType == QLatin1String("unsel"))
                        on = grdPage->TextMatrix(r, c) != QLatin1String("True");
                    grdPage->SetTextMatrix(r, c, on ? QStringLiteral("True") : QStringLiteral("False"));
                }
        }
        // Without the block, each box changed by SelectTree would push its state to its children
        // and ancestors, and an inverted selection would overwrite itself.
        QSignalBlocker block(treeRpt);
        mdlIndex::SelectTree(treeRpt, selType);
    });
}

void dlgPerm::tblSel_ButtonClick(const QString& keyArg) {
    ErrorBlock(this, "tblSel_ButtonClick", keyArg, [&] {
        const QString key = keyArg.toLower();
        if (key == QLatin1String("exit")) {
            close();
        } else if (key == QLatin1String("save")) {
            // Group mode saves the checks of the right-hand tree for the current user; otherwise
            // the grid's rights are saved by SavePermission.
            if (mlngGroupSet == 1)
                mdlIndex::SaveUserGroupPerm(treeUser, treeRpt, int(mlngGroupRoleBase), int(mlngCurUserID));
            else
                SavePermission();
        } else if (mlngGroupSet == 1) {
            // What is left are the selection keys. In group mode they act on the tree alone, since
            // the grid is not used there.
            QSignalBlocker block(treeRpt);
            mdlIndex::SelectTree(treeRpt, key);
        } else {
            SelectPerm(key);
        }
    });
}

namespace mdlSecurity {

// Returns only after the window was closed. Without an owner the main window's is taken, so the
// dialog is still placed and modal over the program.
void ShowPermEditor(QWidget* owner) {
    if (!owner) owner = mdlMainWnd::Owner();
    dlgPerm dlg(owner);
    dlg.exec();
}

void ShowGroupScopeEditor(QWidget* owner, const QString& table) {
    if (!owner) owner = mdlMainWnd::Owner();
    dlgPerm dlg(owner);
    // Has to come before exec(), which shows the window and so runs Form_Load, where the tree's
    // table is chosen.
    dlg.SetGroupSet(table);
    dlg.exec();
}

} // namespace mdlSecurity
