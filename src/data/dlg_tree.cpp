/*
 * Shows a tree of groups in a modal window and hands the chosen group to the calling widget.
 * ShowSelTree gives the order of calls: Init and SetAllRight store the request, Form_Load builds
 * the tree from it, and exec waits for the choice. Child nodes are loaded when a node is expanded.
 * The tree is limited to the groups the user may see plus the groups above them, so PickSelected
 * checks the choice again against the permitted ones alone. The permission number also serves as
 * the key of the saved window placement.
 */
#include "data/dlg_tree.h"

#include "app/main_window_link.h"
#include "app/session.h"
#include "app/tool_buttons.h"
#include "app/window_placement.h"
#include "core/error_block.h"
#include "core/msg_box.h"
#include "data/data_scope.h"
#include "data/tree_index.h"
#include "platform/db/db_error.h"
#include "platform/db/vollex11_conn.h"

#include <QAction>
#include <QCloseEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSplitter>
#include <QStyle>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// The second text of each entry is the key that tbrGroup_ButtonClick receives and compares in
// lower case.
const std::initializer_list<mdlControl::ToolButtonDef> kButtons = {
    {"同级", "GroupAdd", QStyle::SP_CustomBase, "增加同级分组", false},
    {"下级", "GroupAddChild", QStyle::SP_CustomBase, "增加下级分组", false},
    {"修改", "GroupEdit", QStyle::SP_CustomBase, "修改分组名称", false},
    {"删除", "GroupDel", QStyle::SP_CustomBase, "删除分组"},
    {"选择", "Sel"},
    {"退出", "Exit"},
};

// The IDs of a scope filter "<field> In (3,12,0)"; empty for no restriction.
QStringList filterIDs(const QString& filter) {
    // Takes what lies between the first opening and the last closing bracket, so "ID In (3, 12,0)"
    // gives "3", "12" and "0" with the blanks trimmed. Text without brackets gives an empty list,
    // which the callers read as no restriction.
    const int open = filter.indexOf(u'(');
    const int close = filter.lastIndexOf(u')');
    if (open < 0 || close <= open) return {};
    QStringList ids;
    for (const QString& part : filter.mid(open + 1, close - open - 1).split(u',', Qt::SkipEmptyParts))
        ids << part.trimmed();
    return ids;
}

} // namespace

dlgTree::dlgTree(QWidget* owner) : QDialog(owner) {
    setupUi();
}

dlgTree::~dlgTree() = default;

void dlgTree::setupUi() {
    setObjectName(QStringLiteral("dlgTree"));
    setWindowTitle(QStringLiteral("树形选择"));
    resize(360, 480);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(2, 2, 2, 2);
    tbrGroup = new QToolBar(this);
    tbrGroup->setObjectName(QStringLiteral("tbrGroup"));
    tbrGroup->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    mdlControl::AddToolButtons(tbrGroup, kButtons, [this](const QString& key) { tbrGroup_ButtonClick(key); });
    outer->addWidget(tbrGroup);
    // The search frame carries no behaviour: it is kept hidden.
    frameSerch = new QGroupBox(QStringLiteral("查询条件(输入模糊查询条件)"), this);
    frameSerch->setObjectName(QStringLiteral("frameSerch"));
    auto* searchLayout = new QHBoxLayout(frameSerch);
    cmdSearch = new QPushButton(QStringLiteral("查询"), frameSerch);
    cmdSearch->setObjectName(QStringLiteral("cmdSearch"));
    cmdPersonSearchAdv = new QPushButton(QStringLiteral("高级查询"), frameSerch);
    cmdPersonSearchAdv->setObjectName(QStringLiteral("cmdPersonSearchAdv"));
    searchLayout->addWidget(cmdSearch);
    searchLayout->addWidget(cmdPersonSearchAdv);
    frameSerch->hide();
    outer->addWidget(frameSerch);
    elcLeft = new QSplitter(Qt::Vertical, this);
    elcLeft->setObjectName(QStringLiteral("elcLeft"));
    treeGroup = new QTreeWidget(elcLeft);
    treeGroup->setObjectName(QStringLiteral("treeGroup"));
    treeGroup->setHeaderHidden(true);
    outer->addWidget(elcLeft, 1);
    connect(treeGroup, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* n) { treeGroup_Expand(n); });
    connect(treeGroup, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem*, int) { PickSelected(); });
}

QAction* dlgTree::Button(const QString& key) const {
    return mdlControl::ToolButton(tbrGroup, key);
}

// Only stores the request; nothing is read until Form_Load. An id of 0 means that no group is
// chosen beforehand.
void dlgTree::Init(std::shared_ptr<vdb::Vollex11Conn> db, QWidget* caller, const QString& table, int permID,
                   int id, const QString& unused) {
    (void)unused;
    m_db = std::move(db);
    m_caller = caller;
    m_table = table;
    m_permID = permID;
    m_id = id;
}

void dlgTree::SetAllRight(const QVariant& flag) {
    // Goes through double so that a number, a boolean or numeric text is accepted alike. Only the
    // result 1 lifts the restriction; text that is no number becomes 0.
    m_allRight = int(flag.toDouble());
}

// Returns the group IDs the user is limited to, or an empty list for no limit. With withAncestors
// the groups above each permitted one are added for display; without it the list is the one a
// choice is checked against.
QStringList dlgTree::scopeIDs(bool withAncestors) const {
    if (m_allRight == 1) return {};
    QStringList ids = filterIDs(
        mdlSystem::GetGroupFilter(m_table, QStringLiteral("ID"), 0, m_permID, withAncestors ? 1 : 0));
    if (!withAncestors || !m_db) return ids;
    // The tree shows the way down to the permitted groups as well.
    const QStringList permitted = ids;
    for (const QString& id : permitted)
        for (const QString& up :
             mdlIndex::GetParentChain(*m_db, id.toInt(), m_table).split(u',', Qt::SkipEmptyParts))
            if (!ids.contains(up)) ids << up;
    return ids;
}

// Runs after Init and SetAllRight, whose values it uses. The table is tied to the tree first
// because the later LoadIndex and FindNodeByDB calls are not given its name. Each step has its own
// SkipFailure, so a failing one does not take the following steps with it.
void dlgTree::Form_Load() {
    mdlIndex::SetTreeTable(treeGroup, m_table);
    vdb::SkipFailure([&] { m_idFilter = scopeIDs(true).join(u','); });
    vdb::SkipFailure([&] {
        if (!m_db) return;
        bool showCode = false;
        QString condition;
        // A null node loads the top of the tree; treeGroup_Expand passes the opened node to load
        // what lies below it.
        mdlIndex::LoadIndex(treeGroup, *m_db, nullptr, 0, showCode, m_idFilter, condition);
    });
    vdb::SkipFailure([&] {
        if (!m_db || m_id == 0) return;
        if (QTreeWidgetItem* n = mdlIndex::FindNodeByDB(*m_db, treeGroup, m_id, QString(), 0))
            treeGroup->setCurrentItem(n);
    });
    vdb::SkipFailure([&] {
        mdlReg::LoadFormPosEx(*this, QString::number(m_permID));
        // Set only when loading the placement did not throw; closeEvent saves nothing otherwise.
        m_placed = true;
    });
}

void dlgTree::treeGroup_Expand(QTreeWidgetItem* node) {
    if (!m_db) return;
    vdb::SkipFailure([&] {
        // The scope is worked out anew on each expansion and does not come from m_idFilter.
        const QString ids = scopeIDs(true).join(u',');
        bool showCode = false;
        QString condition;
        mdlIndex::LoadIndex(treeGroup, *m_db, node, 0, showCode, ids, condition);
    });
}

// Finishes the choice and returns true, or returns false with the window still open when nothing
// is selected or the group is refused. A toolbar click and a double-click both end here.
bool dlgTree::PickSelected() {
    QTreeWidgetItem* node = treeGroup->currentItem();
    if (!node) return false;
    int id = mdlIndex::NodeID(node);
    const QString text = node->text(0);
    if (m_allRight != 1) {
        QStringList allowed;
        // Asks for the permitted groups without their ancestors. If 12 is permitted and 5 lies
        // above it, the tree shows both, but choosing 5 brings the message and only 12 goes
        // through.
        vdb::SkipFailure([&] { allowed = scopeIDs(false); });
        if (!allowed.isEmpty() && !allowed.contains(QString::number(id))) {
            MsgBox(QStringLiteral("用户无法操作分组[") + text +
                       QStringLiteral("],请选择该分组子节点，重试！"),
                   vbExclamation);
            return false;
        }
    }
    m_id = id;
    vdb::SkipFailure([&] {
        // The call is made by name at run time, so the caller must have an invokable
        // SetControlText taking two strings and an int. Renaming it or changing its parameters
        // brings no compile error here.
        if (m_caller)
            QMetaObject::invokeMethod(m_caller, "SetControlText", Q_ARG(QString, QString()),
                                      Q_ARG(QString, text), Q_ARG(int, id));
    });
    close();
    return true;
}

void dlgTree::tbrGroup_ButtonClick(const QString& button) {
    ErrorBlock(this, "tbrGroup_ButtonClick", button, [&] {
        // Lower case makes "Sel" match "sel"; a new branch has to compare with the lower-case key.
        const QString key = button.toLower();
        if (key == QLatin1String("sel"))
            PickSelected();
        else if (key == QLatin1String("exit"))
            close();
    });
}

// The close() calls in PickSelected and in the Exit button arrive here, so the placement is saved
// under the same permission number that Form_Load loads it from.
void dlgTree::closeEvent(QCloseEvent* e) {
    if (m_placed) vdb::SkipFailure([&] { mdlReg::SaveFormPosEx(*this, QString::number(m_permID)); });
    QDialog::closeEvent(e);
}

namespace mdlDoc {

// The caller receives the choice through SetControlText while exec is still running, before this
// function returns; without a choice SetControlText is not called. msgID becomes the permission
// number for both the group filter and the placement.
void ShowSelTree(QWidget* caller, int msgID, int id, const QString& table, int allRight) {
    dlgTree dlg(mdlMainWnd::Owner());
    dlg.Init(gSession.DbConn, caller, table, msgID, id, QString());
    dlg.SetAllRight(allRight);
    dlg.Form_Load();
    dlg.exec();
}

} // namespace mdlDoc
