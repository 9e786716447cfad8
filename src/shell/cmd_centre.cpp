// The command centre window: the tab strip, the three icon lists, arranging mode and the pages'
// layouts (cmd_centre_layout.cpp).
#include "cmd_centre.h"

#include "command_icons.h"
#include "nav_dispatch.h"

#include "app/window_placement.h"
#include "core/settings_store.h"
#include "core/text_convert.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>

// ---- NavListWidget

NavListWidget::NavListWidget(QWidget* parent) : QListWidget(parent) {
    setViewMode(QListView::IconMode);
    setMovement(QListView::Free); // items keep the places they are given
    setResizeMode(QListView::Fixed);
    setWrapping(false);
    setIconSize(QSize(32, 32));
    setGridSize(QSize());
    setSpacing(0);
    setUniformItemSizes(false);
    setWordWrap(false);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // Has to follow setMovement: free movement switches dragging on in Qt, and this takes it off
    // again until arranging mode.
    SetDragMode(false);
}

// The position is in contents coordinates, independent of scrolling, which is also what
// setPositionForIndex takes. A place read here can therefore be given back unchanged.
QPoint NavListWidget::ItemPos(QListWidgetItem* item) const {
    return rectForIndex(indexFromItem(item)).topLeft();
}

// The place is kept twice: in the item's data, which outlives a layout pass, and in the view,
// which does not. Moving an item in the view alone would be undone by the next doItemsLayout.
void NavListWidget::SetItemPos(QListWidgetItem* item, const QPoint& pos) {
    item->setData(kPosRole, pos);
    setPositionForIndex(pos, indexFromItem(item));
}

void NavListWidget::doItemsLayout() {
    // A layout pass places items one after the other; the places given stay theirs.
    QListWidget::doItemsLayout();
    for (int i = 0; i < count(); ++i) {
        // An item that was never given a place has no valid value here and stays where Qt laid it
        // out.
        const QVariant pos = item(i)->data(kPosRole);
        if (pos.isValid()) setPositionForIndex(pos.toPoint(), indexFromItem(item(i)));
    }
}

// Records the places of all items and not just the dropped one, so icons that Qt had placed until
// now are fixed as well.
void NavListWidget::dropEvent(QDropEvent* event) {
    QListWidget::dropEvent(event);
    // The places the user dragged icons to are theirs from now on.
    for (int i = 0; i < count(); ++i)
        item(i)->setData(kPosRole, ItemPos(item(i)));
}

void NavListWidget::SetDragMode(bool canDrag) {
    m_canDrag = canDrag;
    setDragEnabled(canDrag);
    setDragDropMode(canDrag ? QAbstractItemView::InternalMove : QAbstractItemView::NoDragDrop);
    setDefaultDropAction(Qt::MoveAction);
}

void NavListWidget::startDrag(Qt::DropActions supportedActions) {
    if (!m_canDrag) return; // out of arranging mode nothing is dragged away
    QListWidget::startDrag(supportedActions);
}

// ---- NavTabStrip

namespace {

// Lays the tab buttons out left to right and goes on in a new line where the width ends.
class TabFlowLayout : public QLayout {
public:
    explicit TabFlowLayout(QWidget* parent) : QLayout(parent) { setContentsMargins(4, 2, 4, 2); }
    // A QLayout subclass has to delete its own items. takeAt removes the first one each time and
    // returns null on an empty list, which ends the loop. The tab buttons themselves belong to the
    // strip.
    ~TabFlowLayout() override {
        while (QLayoutItem* item = takeAt(0))
            delete item;
    }
    void addItem(QLayoutItem* item) override { m_items << item; }
    int count() const override { return int(m_items.size()); }
    // Gives null past the end, as takeAt does; Qt walks a layout by counting up until it gets
    // null.
    QLayoutItem* itemAt(int i) const override { return m_items.value(i); }
    QLayoutItem* takeAt(int i) override { return i >= 0 && i < m_items.size() ? m_items.takeAt(i) : nullptr; }
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return place(QRect(0, 0, width, 0), false); }
    QSize sizeHint() const override { return minimumSize(); }
    // Room for the widest and the tallest single tab plus margins, so the strip may shrink until
    // each tab has a line of its own.
    QSize minimumSize() const override {
        QSize s;
        for (QLayoutItem* item : m_items)
            s = s.expandedTo(item->minimumSize());
        const QMargins m = contentsMargins();
        return s + QSize(m.left() + m.right(), m.top() + m.bottom());
    }
    void setGeometry(const QRect& r) override {
        QLayout::setGeometry(r);
        place(r, true);
    }

private:
    // Walks the tabs once and returns the height they need; with apply false nothing is moved,
    // which is how heightForWidth measures. Example: width 200 and four tabs of 60 by 24. x runs
    // 4, 66, 128; the fourth would start at 190 and end at 250, past the limit of 196, so it goes
    // to x 4, y 28. The height is 28 + 24 + 2 = 54.
    int place(const QRect& rect, bool apply) const {
        const QMargins m = contentsMargins();
        const QRect area = rect.adjusted(m.left(), m.top(), -m.right(), -m.bottom());
        int x = area.x(), y = area.y(), line = 0;
        for (QLayoutItem* item : m_items) {
            const QSize size = item->sizeHint();
            // QRect::right() is the last pixel inside, hence the + 1. A tab wider than the strip
            // stays at the start of its line, because line is still 0 there; without that test it
            // would be pushed down for nothing.
            if (x + size.width() > area.right() + 1 && line > 0) {
                x = area.x();
                y += line + 2;
                line = 0;
            }
            if (apply) item->setGeometry(QRect(QPoint(x, y), size));
            x += size.width() + 2;
            line = std::max(line, size.height());
        }
        return y + line - rect.y() + m.bottom();
    }
    QList<QLayoutItem*> m_items;
};

} // namespace

NavTabStrip::NavTabStrip(QWidget* parent) : QWidget(parent), m_group(new QButtonGroup(this)) {
    setObjectName(QStringLiteral("TabMain"));
    new TabFlowLayout(this);
    m_group->setExclusive(true);
    // idClicked comes from clicks and not from setChecked, so SetCurrentIndex can check a button
    // without being called again.
    connect(m_group, &QButtonGroup::idClicked, this, [this](int id) { SetCurrentIndex(id); });
}

void NavTabStrip::AddTab(const QString& caption, long page) {
    auto* b = new QToolButton(this);
    b->setText(caption);
    b->setCheckable(true);
    b->setAutoRaise(true);
    b->setObjectName(QStringLiteral("Tab%1").arg(m_pages.size()));
    // The group ID is the tab's index, taken before the page is appended. Button, Page and the
    // Switch signal all rely on IDs and m_pages running in step.
    m_group->addButton(b, int(m_pages.size()));
    layout()->addWidget(b);
    m_pages << page;
}

int NavTabStrip::Count() const {
    return int(m_pages.size());
}

QString NavTabStrip::Caption(int index) const {
    return Button(index) ? Button(index)->text() : QString();
}

long NavTabStrip::Page(int index) const {
    return index >= 0 && index < Count() ? m_pages[index] : -1;
}

QToolButton* NavTabStrip::Button(int index) const {
    return qobject_cast<QToolButton*>(m_group->button(index));
}

// -1 means no tab; other indexes out of range are ignored. Calls from code emit Switch just as
// clicks do, and m_current is already the new index when the slot runs.
void NavTabStrip::SetCurrentIndex(int index) {
    if (index < -1 || index >= Count()) return;
    const int old = m_current;
    m_current = index;
    if (index < 0) {
        if (QAbstractButton* b = m_group->checkedButton()) {
            // An exclusive group does not let its checked button be unchecked, so exclusivity is
            // lifted for that moment.
            m_group->setExclusive(false);
            b->setChecked(false);
            m_group->setExclusive(true);
        }
    } else {
        Button(index)->setChecked(true);
    }
    // Choosing the current tab again emits nothing, so its page is not reloaded.
    if (old != index) emit Switch(old, index);
}

// ---- dlgCommand

namespace {

struct TabDef {
    const char* caption;
    long page;
};
// The module tabs and the page each shows.
const TabDef kTabs[] = {
    {"采购管理", 1},  {"销售管理", 2},  {"仓库管理", 3},  {"财务系统", 4},
    {"现金银行", 5},  {"固定管理", 30}, {"经营分析", 20}, {"人事管理", 32},
    {"工资管理", 33}, {"基本资料", 11}, {"系统维护", 35},
};

// The command of an item: the number at the start of its key (0 without one).
long commandOf(const QListWidgetItem* item) {
    return mdlConvert::LeadingOf(item->data(Qt::UserRole).toString()).value_or(0);
}

// A command runs once the click that chose it has been handled: it may close this window with its
// lists (a restore closes every window), which must not go while a list is inside its own mouse
// handling. Dropped when the window has gone meanwhile.
void runAfterTheClick(QWidget* centre, std::function<void()> command) {
    QMetaObject::invokeMethod(
        qApp,
        [centre = QPointer<QWidget>(centre), command = std::move(command)] {
            if (centre) command();
        },
        Qt::QueuedConnection);
}

// Guarded pointers, because a window destroyed while the command runs turns null here. With bare
// addresses, a new window allocated at the same address would pass for an old one.
QList<QPointer<QWidget>> shownWindows() {
    QList<QPointer<QWidget>> out;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible()) out << w;
    return out;
}

// The window shown now that was not before (one closed meanwhile and made again counts as new).
QWidget* newWindow(const QList<QPointer<QWidget>>& before) {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        // Popups, tooltips and the like are top-level widgets too and are skipped by type. When
        // the command opened several windows, the first one Qt lists is taken; null when it opened
        // none.
        const Qt::WindowType type = w->windowType();
        if (!w->isVisible() || (type != Qt::Window && type != Qt::Dialog)) continue;
        if (std::none_of(before.begin(), before.end(), [w](const QPointer<QWidget>& b) { return b == w; }))
            return w;
    }
    return nullptr;
}

} // namespace

dlgCommand::dlgCommand(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("dlgCommand"));
    setWindowTitle(QStringLiteral("商品管理"));
    setupUi();
}

dlgCommand::~dlgCommand() = default;

void dlgCommand::setupUi() {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    TabMain = new NavTabStrip(this);
    // The order of kTabs sets the tab indexes, and CurTab stores such an index. Reordering or
    // inserting tabs makes a saved setting select a different page.
    for (const TabDef& t : kTabs)
        TabMain->AddTab(QString::fromUtf8(t.caption), t.page);
    outer->addWidget(TabMain);

    auto* elcMain = new QSplitter(Qt::Horizontal, this);
    elcMain->setObjectName(QStringLiteral("elcMain"));
    auto* left = new QSplitter(Qt::Vertical, elcMain);
    lstNav = new NavListWidget(left);
    lstNav->setObjectName(QStringLiteral("lstNav"));
    lstNav->setProperty("Tag", QStringLiteral("ListViewPos"));
    lstRelFunc = new NavListWidget(left);
    lstRelFunc->setObjectName(QStringLiteral("lstRelFunc"));
    lstRelFunc->setProperty("Tag", QStringLiteral("ListRelViewPos"));
    left->setStretchFactor(0, 3);
    left->setStretchFactor(1, 1);
    auto* right = new QWidget(elcMain);
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(4, 4, 4, 4);
    lblRpt = new QLabel(QStringLiteral("相关报表"), right);
    lblRpt->setObjectName(QStringLiteral("lblRpt"));
    lstRpt = new QListWidget(right);
    lstRpt->setObjectName(QStringLiteral("lstRpt"));
    lstRpt->setIconSize(QSize(16, 16));
    rightLayout->addWidget(lblRpt);
    rightLayout->addWidget(lstRpt);
    elcMain->setStretchFactor(0, 4);
    elcMain->setStretchFactor(1, 1);
    elcMain->setSizes({600, 180});
    lstNav->setMinimumWidth(120);
    lstRelFunc->setMinimumWidth(120);
    right->setMinimumWidth(140);
    outer->addWidget(elcMain, 1);

    connect(TabMain, &NavTabStrip::Switch, this, &dlgCommand::TabMain_Switch);
    connect(lstNav, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { itemCommand(item, false); });
    connect(lstRelFunc, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { itemCommand(item, true); });
    connect(lstRpt, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        const long report = mdlConvert::LeadingOf(item->data(Qt::UserRole).toString()).value_or(0);
        runCommand([report] { mdlNav::ShowReport(report, false); });
    });
    // An item view gets its mouse events through its viewport, so the filter has to sit there and
    // not on the list.
    for (QListWidget* list :
         {static_cast<QListWidget*>(lstNav), static_cast<QListWidget*>(lstRelFunc), lstRpt})
        list->viewport()->installEventFilter(this);
    for (QListWidget* list :
         {static_cast<QListWidget*>(lstNav), static_cast<QListWidget*>(lstRelFunc), lstRpt}) {
        // Without tracking, itemEntered and viewportEntered come only while a mouse button is
        // held. With it the hand shows over an item and goes away over empty space.
        list->setMouseTracking(true);
        list->viewport()->setMouseTracking(true);
        connect(list, &QListWidget::itemEntered, list,
                [list] { list->viewport()->setCursor(Qt::PointingHandCursor); });
        connect(list, &QListWidget::viewportEntered, list, [list] { list->viewport()->unsetCursor(); });
    }
}

// Only stores the values. Form_Load uses page and caption once, at the first show, so this has to
// be called before the window is shown.
void dlgCommand::Init(long lngPage, long lngShowNav, const QString& caption) {
    mcurPage = lngPage;
    mlngHideNav = lngShowNav;
    mbCanDrag = false;
    mstrCaption = caption;
}

void dlgCommand::WinCmdMsg(long id, const QVariant& wParam, const QVariant& lParam) {
    // Handled here and not passed on; close() leads through closeEvent to Form_Unload, which saves
    // the settings.
    if (id == 57665) {
        close();
        return;
    }
    mdlNav::WinCmdMsg(id, wParam, lParam);
}

void dlgCommand::itemCommand(QListWidgetItem* item, bool related) {
    if (!item || mbCanDrag) return; // arranging: clicks only move icons
    // Everything needed is read from the item now, since the command runs later and the item may
    // no longer exist by then.
    const long id = commandOf(item);
    const QVariant wParam = related ? item->data(Qt::UserRole + 1) : QVariant();
    const QVariant lParam = related ? QVariant(QString()) : QVariant();
    // The bare this is used only while the window exists: runAfterTheClick drops the command once
    // it has gone.
    runCommand([this, id, wParam, lParam] { WinCmdMsg(id, wParam, lParam); });
}

// The window a command opens comes to the front, as from the menus. A double click chooses with its
// first click: the window opens between the clicks, and the second one, on this window, brings the
// main window back over it (the window manager raises the window clicked). That second click hands
// the front back to the window opened.
void dlgCommand::runCommand(std::function<void()> command) {
    // Forgets the window of the previous command, so a command that opens nothing does not bring
    // an old one forward.
    m_opened = nullptr;
    runAfterTheClick(this, [centre = QPointer<dlgCommand>(this), command = std::move(command)] {
        // Taken right before the command and not at the click, so windows shown in between do not
        // count as opened by it.
        const QList<QPointer<QWidget>> before = shownWindows();
        command();
        // The command may have closed this window.
        if (centre) centre->m_opened = newWindow(before);
    });
}

void dlgCommand::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    Form_Load();
}

void dlgCommand::Form_Load() {
    // A show event comes at every show of the window; only the first one loads, and later ones
    // keep the tab and position.
    if (m_loaded) return;
    m_loaded = true;
    if (!mstrCaption.isEmpty()) setWindowTitle(mstrCaption);
    // The tab band collapses in single-page mode.
    TabMain->setVisible(!SinglePage());
    // Starting from no tab makes the saved one a change, so Switch is emitted and TabMain_Switch
    // loads the page. A saved 2 gives Switch(-1, 2), and tab 2 shows page 3. With -1 or an index
    // past the last tab nothing is selected and no page is loaded.
    TabMain->SetCurrentIndex(-1);
    const int saved = mdlReg::GetRegSetting(QStringLiteral("CurTab"), -1).toInt();
    if (!SinglePage()) TabMain->SetCurrentIndex(saved);
    lstNav->SetDragMode(false);
    lstRelFunc->SetDragMode(false);
    // TabMain_Switch returns at once in single-page mode, so the page given to Init is loaded
    // directly.
    if (SinglePage()) loadPage(mcurPage);
    mdlReg::LoadFormPos(*this, true);
}

// Both icon lists get the same page number; only the list passed tells their two layouts apart.
void dlgCommand::loadPage(long page) {
    mdlSystem::LoadRptList(lstRpt, page);
    mdlSystem::LoadNavLayout(lstNav, page);
    mdlSystem::LoadNavLayout(lstRelFunc, page);
}

void dlgCommand::TabMain_Switch(int oldTab, int newTab) {
    if (oldTab == newTab || newTab == -1 || SinglePage()) return;
    // Has to come before loadPage, which puts the new page into the same lists. The places are
    // saved under the page of the tab being left.
    if (oldTab != -1 && mbCanDrag) {
        mdlSystem::SaveNavLayout(lstNav, TabMain->Page(oldTab));
        mdlSystem::SaveNavLayout(lstRelFunc, TabMain->Page(oldTab));
    }
    mcurPage = TabMain->Page(newTab);
    loadPage(mcurPage);
}

// Built anew for each right click, so the check mark shows the present mode. The caller owns the
// menu and must keep it alive while it is open.
std::unique_ptr<QMenu> dlgCommand::PopupMenu() {
    auto menu = std::make_unique<QMenu>();
    menu->setObjectName(QStringLiteral("Popup"));
    menu->addSeparator();
    QAction* drag = menu->addAction(QStringLiteral("设置拖动"));
    drag->setData(3);
    drag->setCheckable(true);
    drag->setChecked(mbCanDrag);
    connect(drag, &QAction::triggered, this, [this] { ToggleDrag(); });
    return menu;
}

// Besides unlocking the icons this stops itemCommand from running commands. The report list has no
// arranging mode, and its clicks go on opening reports.
void dlgCommand::ToggleDrag() {
    mbCanDrag = !mbCanDrag;
    lstNav->SetDragMode(mbCanDrag);
    lstRelFunc->SetDragMode(mbCanDrag);
}

bool dlgCommand::eventFilter(QObject* watched, QEvent* event) {
    if (watched == lstNav->viewport() && event->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent*>(event)->button() == Qt::RightButton) {
        std::unique_ptr<QMenu> menu = PopupMenu();
        menu->exec(static_cast<QMouseEvent*>(event)->globalPosition().toPoint());
        // The press is used up here, so the list does not also react to it by changing its
        // selection.
        return true;
    }
    // Qt sends the second press of a double click as MouseButtonDblClick, not MouseButtonPress.
    // The first press clears m_opened, its click sets it through runCommand, and it is still set
    // when the double click arrives. A later single click clears it again.
    if (event->type() == QEvent::MouseButtonPress) {
        m_opened = nullptr; // a new click
    } else if (event->type() == QEvent::MouseButtonDblClick && m_opened) {
        // Queued, so the window is raised after the list has handled the click. The lambda holds
        // its own guarded copy, since m_opened is cleared right below and the window may be closed
        // before the call runs.
        runAfterTheClick(this, [opened = m_opened] {
            if (!opened || !opened->isVisible()) return;
            opened->raise();
            opened->activateWindow();
        });
        m_opened = nullptr;
    }
    return QWidget::eventFilter(watched, event);
}

void dlgCommand::closeEvent(QCloseEvent* e) {
    Form_Unload();
    QWidget::closeEvent(e);
}

void dlgCommand::Form_Unload() {
    // Saves once per window object, at its first close, as Form_Load loads once.
    if (m_unloaded) return;
    m_unloaded = true;
    mdlReg::SaveRegSetting(QStringLiteral("CurTab"), TabMain->CurrentIndex());
    mdlReg::SaveFormPos(*this);
    // In single-page mode no tab switch saves the arranged places, so they are written here under
    // the page shown.
    if (SinglePage() && mbCanDrag) {
        mdlSystem::SaveNavLayout(lstNav, mcurPage);
        mdlSystem::SaveNavLayout(lstRelFunc, mcurPage);
    }
}
