// The navigation pane and our module bar.
#include "nav_pane.h"

#include "app/main_window_link.h"
#include "app/session.h"
#include "app/soft_parm.h"
#include "app/toolbar_keys.h"
#include "core/error_log.h"
#include "platform/db/vollex11_conn.h"
#include "platform/vb/vb_error.h"
#include "security/perm_cache.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <cmath>

// ---- ShortcutBar

ShortcutBar::ShortcutBar(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("wndShortcutBar"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(1);
    m_clients = new QVBoxLayout;
    outer->addLayout(m_clients, 1);
    m_large = new QVBoxLayout;
    m_large->setSpacing(1);
    outer->addLayout(m_large);
    m_smallRow = new QWidget(this);
    auto* row = new QHBoxLayout(m_smallRow);
    row->setContentsMargins(2, 2, 2, 2);
    row->setSpacing(2);
    row->addStretch();
    m_expand = new QToolButton(m_smallRow);
    m_expand->setObjectName(QStringLiteral("ExpandButton"));
    m_expand->setText(QStringLiteral("»"));
    m_expand->setAutoRaise(true);
    row->addWidget(m_expand);
    outer->addWidget(m_smallRow);
    connect(m_expand, &QToolButton::clicked, this, &ShortcutBar::ExpandButtonDown);
}

void ShortcutBar::AddItem(int id, const QString& caption, QWidget* client) {
    Group g{id, caption, client, new QToolButton(this), new QToolButton(m_smallRow)};
    g.large->setText(caption);
    g.large->setObjectName(QStringLiteral("Group%1").arg(id));
    g.large->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    g.large->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    g.large->setCheckable(true);
    g.large->setMinimumHeight(28);
    g.small->setToolTip(caption);
    g.small->setCheckable(true);
    g.small->setAutoRaise(true);
    connect(g.large, &QToolButton::clicked, this, [this, id] { Click(id); });
    connect(g.small, &QToolButton::clicked, this, [this, id] { Click(id); });
    m_large->addWidget(g.large);
    auto* row = static_cast<QHBoxLayout*>(m_smallRow->layout());
    row->insertWidget(row->count() - 2, g.small);
    if (client) {
        client->setParent(this);
        m_clients->addWidget(client);
    }
    m_groups.push_back(g);
    relayout();
}

int ShortcutBar::FindItem(int id) const {
    for (size_t i = 0; i < m_groups.size(); ++i)
        if (m_groups[i].id == id) return int(i);
    return -1;
}

void ShortcutBar::Select(int id, bool announce) {
    if (FindItem(id) < 0) return;
    const bool changed = id != m_selected;
    m_selected = id;
    relayout();
    if (changed && announce) emit SelectedChanged(id);
}

void ShortcutBar::Click(int id) {
    if (FindItem(id) < 0) return;
    if (id != m_selected) {
        Select(id);
        return;
    }
    relayout(); // a checkable button unchecks itself on a second click
    emit SelectedChanged(id);
}

void ShortcutBar::SetExpandedLinesCount(int lines) {
    m_lines = lines;
    relayout();
}

void ShortcutBar::SetIcons(const QIcon& small, const QIcon& large) {
    for (Group& g : m_groups) {
        g.small->setIcon(small);
        g.large->setIcon(large);
        g.large->setIconSize(QSize(24, 24));
    }
}

void ShortcutBar::relayout() {
    const int selected = FindItem(m_selected);
    for (size_t i = 0; i < m_groups.size(); ++i) {
        const Group& g = m_groups[i];
        const bool isLarge = int(i) < m_lines;
        g.large->setVisible(isLarge);
        g.small->setVisible(!isLarge);
        g.large->setChecked(int(i) == selected);
        g.small->setChecked(int(i) == selected);
    }
    for (size_t i = 0; i < m_groups.size(); ++i)
        if (m_groups[i].client) m_groups[i].client->setVisible(int(i) == selected);
}

// ---- paneDoc

namespace {

const std::pair<int, const char*> kGroups[] = {
    {2, "客户管理"}, {3, "会员管理"}, {4, "合同管理"}, {5, "资产管理"},
    {6, "设备管理"}, {7, "人事管理"}, {8, "工资管理"},
};

} // namespace

paneDoc::paneDoc(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("paneDoc"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    for (size_t i = 0; i < treeNavigate.size(); ++i) {
        auto* tree = new QTreeWidget;
        tree->setObjectName(QStringLiteral("treeNavigate%1").arg(i));
        tree->setHeaderHidden(true);
        tree->setVisible(false);
        treeNavigate[i] = tree;
        connect(tree, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* node, int column) {
            if (column == 0 && !m_checking) treeNavigate_NodeCheck(node);
        });
    }
    CreateShortcutBar();
    layout->addWidget(wndShortcutBar);
    // Trees that serve no group stay in the pane, hidden.
    for (QTreeWidget* tree : treeNavigate)
        if (!tree->parentWidget()) tree->setParent(this);
}

paneDoc::~paneDoc() = default;

void paneDoc::CreateShortcutBar() {
    wndShortcutBar = new ShortcutBar(this);
    // Each group shows the tree of its own index; groups 2 to 8 use trees 2 to 8.
    for (const auto& [id, caption] : kGroups)
        wndShortcutBar->AddItem(id, QString::fromUtf8(caption), treeNavigate[size_t(id)]);
    // The second group is selected; the session keeps its module until the user chooses one.
    wndShortcutBar->Select(3, false);
    wndShortcutBar->SetExpandedLinesCount(9);
    wndShortcutBar->SetIcons(mdlSystem::ResourceIcon(QStringLiteral("view-list-tree")),
                             mdlSystem::ResourceIcon(QStringLiteral("view-list-details")));
    connect(wndShortcutBar, &ShortcutBar::SelectedChanged, this, &paneDoc::wndShortcutBar_SelectedChanged);
    connect(wndShortcutBar, &ShortcutBar::ExpandButtonDown, this, [this] {
        std::unique_ptr<QMenu> menu = ExpandMenu();
        QAction* chosen = menu->exec(QCursor::pos());
        ExpandMenuChoice(chosen ? chosen->data().toInt() : 0);
    });
}

void paneDoc::WinCmdMsg(long, const QVariant&, const QVariant&) {}

void paneDoc::wndShortcutBar_SelectedChanged(int id) {
    QString caption;
    if (const int i = wndShortcutBar->FindItem(id); i >= 0) caption = wndShortcutBar->Item(i).caption;
    for (size_t i = 0; i < treeNavigate.size(); ++i)
        treeNavigate[i]->setVisible(int(i) == id);
    try {
        // A module without its configuration row would end the program: it is refused here instead.
        const QVariant n =
            gDbSys ? gDbSys->Scalar(QStringLiteral("Select Count(*) From SoftParm Where SoftID=?"), {id})
                   : QVariant();
        if (!n.isValid() || n.toLongLong() < 1)
            throw vb::VbError(5, QStringLiteral("SoftParm中没有该模块的配置"));
        gSoftID = id;
        mdlSoftParm::InitSoftParm();
        // Report rights are kept per module: the logged-in user's rights of this one are read now.
        if (gPermCache && gPermCache->Loaded) mdlSystem::InitUserRptPerm();
        mdlMainWnd::OpenFile(id);
    } catch (const std::exception& e) {
        mdlFile::WriteErrorLog(this, QStringLiteral("wndShortcutBar_SelectedChanged"), caption,
                               QString::fromUtf8(e.what()));
    }
}

std::unique_ptr<QMenu> paneDoc::ExpandMenu() {
    auto menu = std::make_unique<QMenu>();
    menu->setObjectName(QStringLiteral("Popup"));
    const int lines = wndShortcutBar->ExpandedLinesCount();
    QAction* more = menu->addAction(QStringLiteral("显示更多按钮"));
    more->setData(300);
    more->setEnabled(lines != 9);
    QAction* fewer = menu->addAction(QStringLiteral("显示更少按钮"));
    fewer->setData(301);
    fewer->setEnabled(lines != 1);
    menu->addSeparator();
    for (int i = 0; i < wndShortcutBar->Count(); ++i) {
        QAction* a = menu->addAction(wndShortcutBar->Item(i).caption);
        a->setData(wndShortcutBar->Item(i).id);
    }
    return menu;
}

void paneDoc::ExpandMenuChoice(int id) {
    if (id == 300)
        wndShortcutBar->SetExpandedLinesCount(wndShortcutBar->ExpandedLinesCount() + 1);
    else if (id == 301)
        wndShortcutBar->SetExpandedLinesCount(wndShortcutBar->ExpandedLinesCount() - 1);
    else if (id != 0)
        wndShortcutBar->Click(id);
}

void paneDoc::treeNavigate_NodeCheck(QTreeWidgetItem* node) {
    if (!node) return;
    // The states set here raise no check of their own: only the direct children follow the node.
    m_checking = true;
    const Qt::CheckState state = node->checkState(0);
    if (QTreeWidgetItem* parent = node->parent()) parent->setCheckState(0, Qt::Checked);
    if (QTreeWidget* tree = node->treeWidget()) tree->setCurrentItem(node);
    const int n = node->childCount();
    mdlMainWnd::SetProgressOn(QStringLiteral("正在生成报表"));
    for (int i = 1; i <= n; ++i) {
        QTreeWidgetItem* child = node->child(i - 1);
        child->setCheckState(0, state);
        if (child->childCount() == 0) mdlMainWnd::SetProgressValue(int(std::lround(double(i) / n * 100)));
    }
    mdlMainWnd::SetProgressOff(QString());
    m_checking = false;
}
