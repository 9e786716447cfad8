/*
 * Shows the groups of one table as a tree that loads level by level, and turns the user's actions
 * on it into calls on mdlIndex or signals to the owner. Reload fills the top level, and each
 * expansion loads what lies below the node, both with the same m_condition. Choosing a node emits
 * GroupChosen. Context menu and drag events are caught on the tree's viewport: the menu leads
 * through run to the mdlIndex commands, while a drop only reports its target group in RowsDropped.
 */
#include "data/group_tree_pane.h"

#include "data/tree_index.h"
#include "platform/db/recordset.h"
#include "platform/db/vollex11_conn.h"

#include <QContextMenuEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QMenu>
#include <QMimeData>
#include <QTreeWidget>
#include <QVBoxLayout>

// The constructor makes no LoadIndex call, so Reload has to follow it. The group table is attached
// to the tree by SetTreeTable rather than kept here; dataTable is kept for the rename, hide and
// delete commands.
GroupTreePane::GroupTreePane(vdb::Vollex11Conn& conn, const QString& table, const QString& dataTable,
                             QWidget* parent)
    : QWidget(parent), m_conn(conn), m_dataTable(dataTable) {
    setObjectName(QStringLiteral("GroupTreePane"));
    tvwGroup = new QTreeWidget(this);
    tvwGroup->setObjectName(QStringLiteral("tvwGroup"));
    tvwGroup->header()->hide();
    tvwGroup->setContextMenuPolicy(Qt::DefaultContextMenu);
    tvwGroup->setAcceptDrops(true);
    tvwGroup->viewport()->setAcceptDrops(true);
    // Mouse, menu and drag events of a scroll area arrive at its viewport, so a filter on the tree
    // itself would miss them.
    tvwGroup->viewport()->installEventFilter(this);
    mdlIndex::SetTreeTable(tvwGroup, table);
    mnuGroup = new QMenu(this);
    mnuGroup->setObjectName(QStringLiteral("mnuGroup"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(tvwGroup);

    // Where 1=0 fetches no rows but still gives the field list. Without an IsHide field, or when
    // the query fails, no condition is set.
    if (auto rs = conn.OpenRecordset(QStringLiteral("Select * From ") + table + QStringLiteral(" Where 1=0")))
        if (rs->HasField(QStringLiteral("IsHide"))) m_condition = QStringLiteral("IsHide=0");

    // LoadIndex gets a copy of the condition, so m_condition stays the same for later loads.
    connect(tvwGroup, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) {
        bool showCode = false;
        QString condition = m_condition;
        mdlIndex::LoadIndex(tvwGroup, m_conn, item, 0, showCode, QString(), condition);
    });
    // With no current item the signal carries an empty text.
    connect(tvwGroup, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        emit GroupChosen(item ? mdlIndex::GetNodeChildIndexS(item) : QString());
    });
}

// Expanding the top-level nodes fires itemExpanded, whose handler loads the second level.
void GroupTreePane::Reload() {
    mdlIndex::ClearTreeNodes(tvwGroup);
    bool showCode = false;
    QString condition = m_condition;
    mdlIndex::LoadIndex(tvwGroup, m_conn, nullptr, 0, showCode, QString(), condition);
    for (int i = 0; i < tvwGroup->topLevelItemCount(); ++i)
        tvwGroup->topLevelItem(i)->setExpanded(true);
}

QString GroupTreePane::SelectedGroupIDs() const {
    QTreeWidgetItem* item = tvwGroup->currentItem();
    return item ? mdlIndex::GetNodeChildIndexS(item) : QString();
}

// The clicked node becomes current first, because run hands over only the tree and no node. A
// click on empty space keeps the current one.
void GroupTreePane::showMenu(const QPoint& pos) {
    if (QTreeWidgetItem* item = tvwGroup->itemAt(pos)) tvwGroup->setCurrentItem(item);
    mnuGroup->clear();
    // Each name must match a branch in run, else its entry does nothing; a null name makes a
    // separator.
    const struct {
        const char* name;
        const char* caption;
    } commands[] = {
        {"groupadd", "增加同级分组"},  {"groupaddchild", "增加下级分组"},
        {"grouprename", "重命名分组"}, {"grouphide", "隐藏分组"},
        {"groupdel", "删除分组"},      {nullptr, nullptr},
        {"groupup", "上移"},           {"groupdown", "下移"},
        {"groupout", "升级"},          {"groupin", "降级"},
    };
    for (const auto& c : commands) {
        if (!c.name) {
            mnuGroup->addSeparator();
            continue;
        }
        QAction* action = mnuGroup->addAction(QString::fromUtf8(c.caption));
        action->setObjectName(QLatin1String(c.name));
        const QString command = QLatin1String(c.name);
        connect(action, &QAction::triggered, this, [this, command] { run(command); });
    }
    mnuGroup->exec(tvwGroup->viewport()->mapToGlobal(pos));
}

// The direction flags differ: 0 is up in IndexMove, but 1 is outward in IndexMoveLevel.
void GroupTreePane::run(const QString& command) {
    if (command == QLatin1String("groupadd"))
        mdlIndex::IndexAdd(tvwGroup, m_conn, 0);
    else if (command == QLatin1String("groupaddchild"))
        mdlIndex::IndexAdd(tvwGroup, m_conn, 1);
    else if (command == QLatin1String("grouprename"))
        mdlIndex::IndexReName(tvwGroup, m_conn, m_dataTable);
    else if (command == QLatin1String("grouphide"))
        mdlIndex::IndexHide(tvwGroup, m_conn, m_dataTable, 1);
    else if (command == QLatin1String("groupdel"))
        mdlIndex::IndexDel(tvwGroup, m_conn, m_dataTable, true, false);
    else if (command == QLatin1String("groupup"))
        mdlIndex::IndexMove(tvwGroup, m_conn, 0);
    else if (command == QLatin1String("groupdown"))
        mdlIndex::IndexMove(tvwGroup, m_conn, 1);
    else if (command == QLatin1String("groupout"))
        mdlIndex::IndexMoveLevel(tvwGroup, m_conn, 1);
    else if (command == QLatin1String("groupin"))
        mdlIndex::IndexMoveLevel(tvwGroup, m_conn, 0);
}

bool GroupTreePane::eventFilter(QObject* watched, QEvent* event) {
    if (watched != tvwGroup->viewport()) return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::ContextMenu:
        showMenu(static_cast<QContextMenuEvent*>(event)->pos());
        return true;
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        // Drag enter and move events derive from QDropEvent, so one cast serves both.
        auto* e = static_cast<QDropEvent*>(event);
        int effect = 0;
        mdlIndex::IndexDragOver(tvwGroup, e->position().toPoint(), effect);
        if (effect == 2) {
            e->setDropAction(Qt::MoveAction);
            e->accept();
        } else {
            e->ignore();
        }
        return true;
    }
    case QEvent::Drop: {
        auto* e = static_cast<QDropEvent*>(event);
        int effect = 0;
        // The effect is worked out again at the drop point. The target is fetched before the
        // highlight property is reset, which happens for refused drops too.
        mdlIndex::IndexDragOver(tvwGroup, e->position().toPoint(), effect);
        QTreeWidgetItem* target = mdlIndex::DropHighlight(tvwGroup);
        tvwGroup->setProperty("DropHighlight", QString());
        if (effect == 2 && target) {
            e->acceptProposedAction();
            emit RowsDropped(mdlIndex::NodeID(target));
        } else {
            e->ignore();
        }
        return true;
    }
    default:
        return QWidget::eventFilter(watched, event);
    }
}
