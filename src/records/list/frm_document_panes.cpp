// Panes of the list window (nested splitters, sizes from RegPostion), its context menus and their
// execute and update events, and the connections of its controls.
#include "records/list/frm_document.h"

#include "app/pane_sizes.h"
#include "core/error_block.h"
#include "core/msg_box.h"
#include "core/not_available.h"
#include "core/settings_store.h"
#include "data/tree_index.h"
#include "platform/db/vollex11_conn.h"
#include "platform/grid/flex_grid.h"
#include "records/commands/popup_menus.h"
#include "shell/extern_programs.h"

#include <QAction>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QCursor>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QScrollBar>
#include <QSplitter>
#include <QTabBar>
#include <QTextBrowser>
#include <QTimer>
#include <QUrl>
#include <QToolBar>
#include <QScopedValueRollback>
#include <QTreeWidget>

namespace {

constexpr int kSumRowTwips = 550;

} // namespace

void frmDocument::connectEvents() {
    connect(treeGroup, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem* item) {
                // The user's click never waits for the server: the group's rows follow.
                const QScopedValueRollback onWorker(mLoadOnWorker, true);
                treeGroup_NodeClick(item);
            });
    connect(treeGroup, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) {
        if (!DocConn || !mdlIndex::IsUnloaded(item)) return;
        bool showCode = false;
        QString condition = mGroupFilter;
        const QScopedValueRollback loading(mGroupLevelLoading, true);
        mdlIndex::LoadIndex(treeGroup, *DocConn, item, 0, showCode, QString(), condition);
    });
    // A group added, deleted or moved in the tree: its children are read again once the command is
    // done (a click before they come reads them itself).
    const auto groupsChanged = [this] {
        if (mGroupLevelLoading || !mFormLoaded) return;
        mGroupChildrenRead = false;
        ++mGroupChildrenAsked; // a read under way is of the groups before
        if (mGroupChildrenQueued) return;
        mGroupChildrenQueued = true;
        QTimer::singleShot(0, this, [this] { readGroupChildren(); });
    };
    QAbstractItemModel* groups = treeGroup->model();
    for (auto sig : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(groups, sig, this, groupsChanged);
    connect(groups, &QAbstractItemModel::rowsMoved, this, groupsChanged);
    connect(grdPage, &vgrid::FlexGrid::AfterRowColChange, this,
            [this](int oldRow, int, int newRow, int) { grdPage_AfterRowColChange(oldRow, newRow); });
    // Rows added, rewritten, removed or re-sorted by a command or a save.
    QAbstractItemModel* rows = grdPage->model();
    for (auto sig : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(rows, sig, this, [this] { gridRowsChanged(false); });
    connect(rows, &QAbstractItemModel::modelReset, this, [this] { gridRowsChanged(false); });
    connect(rows, &QAbstractItemModel::layoutChanged, this, [this] { gridRowsChanged(false); });
    connect(rows, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& from, const QModelIndex& to) {
                const int row = grdPage->Row();
                gridRowsChanged(row >= grdPage->GridRow(from) && row <= grdPage->GridRow(to));
            });
    connect(txtPageSize, &QLineEdit::textChanged, this, [this] { txtPageSize_Change(); });
    connect(chkShowSum, &QCheckBox::toggled, this, [this](bool on) { chkShowSum_Click(on); });
    // The sum row scrolls the list sideways while it is shown, and follows the list.
    connect(grdSum->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this](int v) {
        if (ShowSum == 1) grdPage->horizontalScrollBar()->setValue(v);
    });
    connect(grdPage->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this](int v) {
        if (ShowSum == 1) grdSum->horizontalScrollBar()->setValue(v);
    });
    connect(WebBrowser1, &QTextBrowser::sourceChanged, this, [this] { WebBrowser1_DocumentComplete(); });
    // A gallery link opens the attachment's address with the desktop's browser, as a new window would.
    connect(WebBrowser1, &QTextBrowser::anchorClicked, this,
            [](const QUrl& link) { mdlSystem::OpenTarget(link.toString(QUrl::FullyEncoded)); });
    connect(chkShowPropSum, &QCheckBox::toggled, this, [this](bool on) {
        ShowPropSum = on ? 1 : 0;
        // With the totals row the tab's grid keeps its vertical bar only.
        if (PageMade(mdlDoc::LatePage::Grid))
            grdProp->setHorizontalScrollBarPolicy(on ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
        if (mFormLoaded) ApplyPaneLayout();
    });
    connect(chkSqlUnion, &QCheckBox::toggled, this, [this](bool on) { SqlUnion = on ? 1 : 0; });
    connect(chkShowSelGroup, &QCheckBox::toggled, this, [this](bool on) { ShowSelGroup = on ? 1 : 0; });
    connect(chkSelType, &QCheckBox::toggled, this, [this](bool on) { SelType = on ? 1 : 0; });
    connectQueryEvents();
    // The right button of each pane; a picker's list and group tree have their own menus.
    // (Those of the grid page come with the page.)
    popupOn(treeGroup, [this] { return mParentForm ? 11 : 0; });
    popupOn(grdPage, [this] { return mParentForm ? 5 : 1; });
    popupOn(grdPropPic, [] { return 10; });
    popupOn(lstProp, [] { return 7; });
    popupOn(TabPropEx, [] { return 6; });
    popupOn(treeNavigate, [] { return 8; });
}

void frmDocument::popupOn(QWidget* w, std::function<int()> type) {
    if (!w) return;
    w->setContextMenuPolicy(Qt::CustomContextMenu);
    if (auto* tree = qobject_cast<QTreeWidget*>(w)) mdlIndex::KeepSelectionOnRightButton(tree);
    connect(w, &QWidget::customContextMenuRequested, this,
            [this, type = std::move(type)](const QPoint&) { ShowPopupMenu(type()); });
}

void frmDocument::chkShowSum_Click(bool on) {
    ShowSum = on ? 1 : 0;
    // With the sum row the list scrolls sideways through it: the list keeps its vertical bar only.
    grdPage->setHorizontalScrollBarPolicy(on ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    grdSum->setHorizontalScrollBarPolicy(on ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    if (on) grdSum->horizontalScrollBar()->setValue(grdPage->horizontalScrollBar()->value());
    if (!mFormLoaded) return;
    ApplyPaneLayout();
    if (on) fillSumRow();
}

void frmDocument::WebBrowser1_DocumentComplete() {
    // A page that arrived after the window's load is shown once more, fresh; the refresh itself is
    // not refreshed again. Nothing happens while the window loads.
    if (!mFormLoaded || mWebReloading || mWebRefreshQueued) return;
    mWebRefreshQueued = true;
    QTimer::singleShot(0, this, [this] {
        mWebRefreshQueued = false;
        mWebReloading = true;
        WebBrowser1->reload();
        mWebReloading = false;
    });
}

void frmDocument::ApplyPaneLayout() {
    const QString gt = QString::number(mGridType);
    vdb::SkipFailure([&] {
        if (mShowProp) {
            int state = 1;
            mdlControl::RegLoadSaveElasticPos(FormName() + gt + QStringLiteral("elcRight"), elcRight[0],
                                              mdlControl::PaneSetting::RowHeight, 2, state);
            mlngElcState = state;
        } else {
            mdlControl::SetPaneSize(*elcRight[0], 2, 0);
        }
    });
    vdb::SkipFailure([&] {
        if (mShowNav) {
            int state = 1;
            mdlControl::RegLoadSaveElasticPos(FormName() + gt + QStringLiteral("elcMain"), elcMain,
                                              mdlControl::PaneSetting::ColWidth, 0, state);
        } else {
            mdlControl::SetPaneSize(*elcMain, 0, 0);
        }
    });
    vdb::SkipFailure([&] { mdlControl::SetPaneSize(*elcGridEx, 1, ShowSum == 1 ? kSumRowTwips : 0); });
    applyPagePanes(mdlDoc::LatePage::Grid);
    vdb::SkipFailure([&] { mdlControl::SetPaneSize(*elcLstPic, 0, 0); });
}

void frmDocument::applyPagePanes(mdlDoc::LatePage page) {
    // A page not made yet takes its sizes when it is made.
    if (!PageMade(page)) return;
    if (page == mdlDoc::LatePage::Grid)
        vdb::SkipFailure([&] { mdlControl::SetPaneSize(*elcGrid, 2, ShowPropSum == 1 ? kSumRowTwips : 0); });
}

void frmDocument::ApplyLeftPaneLayout(int index) {
    if (index < 0 || index >= int(elcLeft.size())) return;
    QSplitter* left = elcLeft[size_t(index)];
    const auto hideGroupPart = [&] {
        vdb::SkipFailure([&] {
            mdlControl::SetPaneSize(*left, 0, 0);
            mdlControl::SetPaneSize(*left, 1, 0);
            treeGroup->hide();
            chkSqlUnion->hide();
            tbrGroup->hide();
        });
    };
    if (mNeedAuth == 1) {
        hideGroupPart();
    } else {
        vdb::SkipFailure([&] {
            int state = 1;
            mdlControl::RegLoadSaveElasticPos(FormName() + QString::number(mGridType) +
                                                  QStringLiteral("elcLeft") + QString::number(mNeedAuth) +
                                                  QStringLiteral("N") + QString::number(mAuthState) +
                                                  QStringLiteral("S"),
                                              left, mdlControl::PaneSetting::RowHeight, 1, state);
        });
    }
    if (mHideTreeGroup == 1) hideGroupPart();
}

void frmDocument::CommandBars_Execute(QAction* control) {
    if (control && !RunCommand(control->data().toInt()))
        NotAvailableMsg(QString(control->text()).remove(QLatin1Char('&')));
}

void frmDocument::CommandBars_Update(QAction* control) {
    if (control) mdlDoc::UpdateEntryState(*this, *control);
}

std::unique_ptr<QMenu> frmDocument::ShowPopupMenu(int menuNo, bool exec) {
    auto menu = std::make_unique<QMenu>(this);
    menu->setObjectName(QStringLiteral("mnuPopup%1").arg(menuNo));
    ErrorBlock(this, "ShowPopupMenu", {}, [&] {
        mdlDoc::BuildPopupMenu(*this, *menu, menuNo);
        const std::function<void(QMenu&)> update = [&](QMenu& m) {
            for (QAction* a : m.actions()) {
                if (a->isSeparator()) continue;
                CommandBars_Update(a);
                if (a->menu()) update(*a->menu());
            }
        };
        update(*menu);
        if (exec && !menu->isEmpty())
            if (QAction* chosen = menu->exec(QCursor::pos())) CommandBars_Execute(chosen);
    });
    return menu;
}
