/*
 * Builds the main window's frame and keeps track of what is open in it. Windows enter through
 * AddChildWindow, which gives them a tab and has them deleted on close; the lookups find them
 * again by object name, and record lists also by their DocWindow interface. A change of the active
 * child refreshes the command bars. Long jobs call SetProgressOn, then SetProgressValue or
 * SetProgressStep, then SetProgressOff, and meanwhile the progress bar stands in for the support
 * panel. Other layers reach the window through mdlLinks::App().mainWindow, set late in the
 * constructor and cleared in the destructor.
 */
#include "frm_main.h"

#include "app/app_links.h"
#include "app/session.h"
#include "app/window_placement.h"
#include "core/app_info.h"
#include "platform/cmdbars/command_bars.h"
#include "shell/frm_option.h"
#include "shell/nav_pane.h"
#include "shell/shell_links.h"
#include "shell/skins.h"

#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QDockWidget>
#include <QKeySequence>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QStatusBar>
#include <QStyle>
#include <QTabBar>
#include <QTimer>
#include <QToolBar>

// The order counts: the command bars come after MDIClient, whose windows they list, and the link
// for other layers is set after the status bar exists, so a progress call through it finds its
// widgets.
frmMain::frmMain(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("frmMain"));
    mdlSkin::ApplySavedSkin(*this);
    setWindowTitle(mdlApp::AppTitle());
    resize(1024, 700);
    // Once the event loop runs, before any list is opened, the lists' first use is prepared.
    QTimer::singleShot(0, this, [] {
        // The hook is tested when the timer fires, not here, so it may still be set after the
        // constructor has returned.
        if (mdlLinks::Shell().prepareDocuments) mdlLinks::Shell().prepareDocuments();
    });
    MDIClient = new QMdiArea(this);
    MDIClient->setObjectName(QStringLiteral("MDIClient"));
    MDIClient->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    MDIClient->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    MDIClient->setViewMode(QMdiArea::TabbedView);
    MDIClient->setTabsClosable(true);
    MDIClient->setDocumentMode(true);
    setCentralWidget(MDIClient);
    setupStatusBar();
    setupCommandBars();
    // Ctrl+F4 closes the active child window, as on every multiple-document frame.
    auto* closeChild = new QAction(QStringLiteral("关闭窗口"), this);
    closeChild->setObjectName(QStringLiteral("cmdCloseChild"));
    closeChild->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F4));
    closeChild->setShortcutContext(Qt::WindowShortcut);
    addAction(closeChild);
    connect(closeChild, &QAction::triggered, this, &frmMain::CloseActiveChild);
    // Docking pane 2: the navigation pane with the module bar, docked on the left.
    dockNav = new QDockWidget(QStringLiteral("导航"), this);
    dockNav->setObjectName(QStringLiteral("dockNav"));
    dockNav->setProperty("PaneID", 2);
    // Without DockWidgetFloatable the pane can be moved and closed but not torn off into a window
    // of its own.
    dockNav->setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetClosable);
    NavPane = new paneDoc(dockNav);
    dockNav->setWidget(NavPane);
    dockNav->setMinimumWidth(150);
    addDockWidget(Qt::LeftDockWidgetArea, dockNav);
    resizeDocks({dockNav}, {180}, Qt::Horizontal);
    // The command bars' refresh: the user-switch caption follows the child windows.
    connect(MDIClient, &QMdiArea::subWindowActivated, this, [this] { CmdBars_Update(nullptr); });
    mdlReg::LoadFormPos(*this, false, 1000, 1000, 10000, 7000, 2);
    mdlLinks::App().mainWindow = this; // for as long as it lives
    setupSessionTimer();
}

frmMain::~frmMain() {
    // The link is cleared only if it still points here, so another window registered since then
    // keeps its place.
    if (mdlLinks::App().mainWindow == this) mdlLinks::App().mainWindow = nullptr;
}

void frmMain::setupStatusBar() {
    statusBar()->setObjectName(QStringLiteral("sbStatusBar"));
    for (int i = 1; i <= 7; ++i) {
        auto* panel = new QLabel(this);
        panel->setObjectName(QStringLiteral("sbPanel%1").arg(i));
        sbPanels.push_back(panel);
    }
    // Panel 1 is renamed, so no widget answers to the name sbPanel1. The names count from 1 while
    // the vector counts from 0.
    lblProgress = sbPanels[0];
    lblProgress->setObjectName(QStringLiteral("lblProgress"));
    lblProgress->setText(QStringLiteral("就绪..."));
    QString support = QStringLiteral("技术支持电话：") + gSession.Mobile;
    if (!gSession.QQ.isEmpty()) support += QStringLiteral(" QQ:") + gSession.QQ;
    sbPanels[1]->setText(support);
    sbPanels[4]->setText(QStringLiteral("当前用户：") + gSession.UserName);
    prgBar = new QProgressBar(this);
    prgBar->setObjectName(QStringLiteral("prgBar"));
    prgBar->setRange(0, 100);
    prgBar->setMaximumWidth(240);
    prgBar->hide();
    statusBar()->addWidget(lblProgress, 1);
    statusBar()->addWidget(sbPanels[1]);
    statusBar()->addWidget(prgBar); // takes the support panel's place while it is shown
    // Permanent widgets sit at the right end and are not covered by the status bar's temporary
    // messages.
    for (int i = 2; i < 7; ++i)
        statusBar()->addPermanentWidget(sbPanels[size_t(i)]);
    auto* clock = new QTimer(this);
    clock->setObjectName(QStringLiteral("timClock"));
    auto tick = [this] {
        const QDateTime now = QDateTime::currentDateTime();
        sbPanels[5]->setText(now.toString(QStringLiteral("yyyy-MM-dd")));
        sbPanels[6]->setText(now.toString(QStringLiteral("HH:mm")));
    };
    connect(clock, &QTimer::timeout, this, tick);
    // The first timeout is ten seconds away; without this call both panels would be blank until
    // then.
    tick();
    clock->start(10000);
}

// The status bar is shown even if the user had hidden it, and SetProgressOff does not hide it
// again. processEvents paints the bar before the caller's long work starts, but it also runs
// pending input, so other handlers may run before this returns.
void frmMain::SetProgressOn(const QString& caption) {
    lblProgress->setText(caption);
    statusBar()->show();
    prgBar->setValue(0);
    sbPanels[1]->hide();
    prgBar->show();
    QCoreApplication::processEvents();
}

void frmMain::SetProgressValue(int value) {
    if (value < 0) return; // leaves the bar as it was
    // QProgressBar ignores a value beyond its range, so 250 has to become 100 here or the bar
    // would stay where it was.
    prgBar->setValue(value > 99 ? 100 : value);
}

void frmMain::SetProgressStep(int step) {
    // From 95 a step of 10 gives 105 and shows 100; from 3 a step of -5 gives -2 and leaves the
    // bar at 3.
    const int value = prgBar->value() + step;
    if (value < 0) return;
    prgBar->setValue(value >= 100 ? 100 : value);
}

int frmMain::GetProgressValue() const {
    // A QProgressBar that has had no value yet reports -1, which callers see as 0.
    return std::max(0, prgBar->value());
}

void frmMain::SetProgressOff(const QString&) {
    lblProgress->clear();
    prgBar->hide();
    sbPanels[1]->show();
}

mdlMainWnd::DocWindow* frmMain::GetActiveDoc() const {
    // The current child, unlike the active one, is still reported while another window, such as a
    // dialog, has the focus.
    QMdiSubWindow* sub = MDIClient->currentSubWindow();
    QWidget* w = sub ? sub->widget() : nullptr;
    if (!w || w->objectName() != QLatin1String("frmDocument")) return nullptr;
    return dynamic_cast<mdlMainWnd::DocWindow*>(w);
}

// The children are tried in turn, each first by module and then by command id, so an earlier
// window that matches by id wins over a later one of the right module. A msgID of 0 switches the
// second test off. For msgID 1550 with "4" in wParam the id looked for is 10004; text that is no
// number counts as kind 0 and leaves 1550.
mdlMainWnd::DocWindow* frmMain::GetActiveDocEx(long softID, long msgID, long authState,
                                               const QVariant& wParam, const QVariant&) const {
    for (QMdiSubWindow* sub : MDIClient->subWindowList()) {
        QWidget* w = sub->widget();
        auto* doc = w && w->objectName() == QLatin1String("frmDocument")
                        ? dynamic_cast<mdlMainWnd::DocWindow*>(w)
                        : nullptr;
        if (!doc) continue;
        if (doc->SoftID() == softID) return doc;
        long key = msgID;
        const long kind = wParam.toString().trimmed().toLong();
        if (kind > 0 && msgID == 1550) key = kind + 10000;
        if (msgID != 0 && doc->GetMsgID() == key && doc->GetAuthState() == authState) return doc;
    }
    return nullptr;
}

void frmMain::UnloadDlg(const QString& name) {
    if (name != QLatin1String("dlgOrder")) return;
    if (QWidget* w = GetActiveFormByName(name)) {
        // A child is closed through its frame, which passes the close on to the widget and takes
        // the tab with it; a top-level window is closed directly.
        if (auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget()))
            sub->close();
        else
            w->close();
    }
}

// Child windows go before top-level ones. Hidden windows are found as well, so a caller that needs
// a visible one has to test for that.
QWidget* frmMain::GetActiveFormByName(const QString& name) const {
    for (QMdiSubWindow* sub : MDIClient->subWindowList())
        if (sub->widget() && sub->widget()->objectName() == name) return sub->widget();
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != this && w->objectName() == name) return w;
    return nullptr;
}

void frmMain::AddChildWindow(QWidget* window) {
    window->setAttribute(Qt::WA_DeleteOnClose);
    QMdiSubWindow* sub = MDIClient->addSubWindow(window);
    // The frame goes together with its content. Pointers to either must not be kept past the
    // close.
    sub->setAttribute(Qt::WA_DeleteOnClose);
    // Ctrl+F4 is the main window's, whichever child has the focus: two owners of one key would
    // leave it doing nothing.
    if (QMenu* menu = sub->systemMenu())
        for (QAction* a : menu->actions()) {
            // Other shortcuts of the same action stay; just this one key is taken out.
            QList<QKeySequence> keys = a->shortcuts();
            if (keys.removeAll(QKeySequence(Qt::CTRL | Qt::Key_F4)) > 0) a->setShortcuts(keys);
        }
    window->show();
    MDIClient->setActiveSubWindow(sub);
    SetWorkSpaceClose();
}

void frmMain::SetWorkSpaceClose() {
    // Every tab keeps its close button, the first one too: a window the user cannot close from its
    // tab, nor by any other visible means, would stay in the way for the rest of the session.
    auto* bar = MDIClient->findChild<QTabBar*>();
    // The tab bar belongs to the area's tabbed view and is missing in the other view mode.
    if (!bar) return;
    bar->setTabsClosable(true);
    bar->setVisible(bar->count() > 0);
}

QDockWidget* frmMain::Pane(int id) const {
    for (QDockWidget* dock : findChildren<QDockWidget*>())
        if (dock->property("PaneID").toInt() == id) return dock;
    return nullptr;
}

void frmMain::HideTip() {
    if (QDockWidget* tip = Pane(4)) tip->close();
}

void frmMain::SetColorSystemTheme(int colorTheme) {
    m_colorTheme = colorTheme;
    // Until a visual theme is chosen m_visualTheme is -1 and the colour is just kept. Colour 2 set
    // first and theme 1 later give the sheet for the pair (1, 2).
    if (m_visualTheme >= 0) SetVisualTheme(m_visualTheme);
}

void frmMain::SetVisualTheme(int theme) {
    if (theme < 0 || theme > 4) return;
    m_visualTheme = theme;
    const QString sheet = mdlSkin::CommandBarsStyleSheet(theme, m_colorTheme);
    menuBar()->setStyleSheet(sheet);
    // Bars count from 1; the menu bar is styled above, so the loop starts at the first toolbar.
    for (int p = 2; p <= CmdBars->Count(); ++p)
        if (QToolBar* tb = CmdBars->ToolBarWidget(p)) tb->setStyleSheet(sheet);
}

void frmMain::ShowOption() {
    // The dialog is a child of this window, so a later call finds the same one while it exists;
    // Init runs again at each showing.
    auto* dlg = findChild<frmOption*>(QStringLiteral("frmOption"));
    if (!dlg) dlg = new frmOption(this);
    dlg->Init();
    dlg->show();
    dlg->raise();
}
