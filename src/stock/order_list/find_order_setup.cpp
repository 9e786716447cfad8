// The order list window: its controls, set-up calls, loading and unloading, and its settings.
#include "stock/order_list/dlg_find_order.h"
#include "stock/order_list/order_list_support.h"
#include "data/grid_load.h"
#include "data/grid_source.h"
#include "core/error_log.h"
#include "records/records_links.h"

#include "app/main_window_link.h"
#include "app/session.h"
#include "app/toolbar_keys.h"
#include "app/window_placement.h"
#include "core/error_block.h"
#include "core/settings_store.h"
#include "data/grid_apply.h"
#include "forms/combo_loaders.h"
#include "forms/control_items.h"
#include "platform/db/recordset.h"
#include "platform/db/vollex11_conn.h"
#include "platform/grid/flex_grid.h"
#include "stock/order_header.h"
#include "stock/order_kinds.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Sets the object name and hands back the same pointer with its own type, so a control can be
// created, named and stored in one expression. The names matter at run time: ToolButton finds
// actions by object name, and CloseOrderWindows finds windows the same way.
template <class W> W* named(W* w, const char* name) {
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

} // namespace

namespace mdlOrderList {

// Order windows are recognised by their object name alone, and hidden ones are left as they are.
// topLevelWidgets returns a list by value, so closing a window inside the loop does not disturb
// the iteration.
void CloseOrderWindows() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("dlgOrder") && w->isVisible()) w->close();
}

// A runModal hook, when set, takes the place of exec, so the caller gets no dialog result either
// way and must read the outcome from the dialog itself.
void RunModal(QDialog& dialog) {
    if (const auto& run = mdlLinks::Records().runModal) run(dialog);
    else dialog.exec();
}

// Opens the query in pages of kPageSize rows and hands the row source to the grid. If opening
// fails, the SQL and the error text go to the log, the grid keeps what it showed before, and the
// caller learns of it only through the false result.
bool LoadBoundList(vgrid::FlexGrid* grid, vdb::Vollex11Conn& conn, const QString& sql, const QVariantList& params) {
    QString error;
    auto rows = mdlGridEx::QueryRows::Open(conn, sql, &error, mdlGridEx::QueryRows::kPageSize, params);
    if (!rows) {
        mdlFile::WriteErrorLog("mdlOrderList", QStringLiteral("LoadBoundList"), sql, error);
        return false;
    }
    mdlGridEx::ShowQueryRows(grid, rows);
    return true;
}

} // namespace mdlOrderList

// The three hooks below are function-local statics returned by reference, so assigning to the
// result installs a hook for every window of this class. They start out empty, and calling an
// empty std::function throws, so test one before use.
std::function<int(const QVector<QPair<QString, int>>&)>& dlgFindOrder::PopupChooser() {
    static std::function<int(const QVector<QPair<QString, int>>&)> chooser;
    return chooser;
}
std::function<void(dlgFindOrder&)>& dlgFindOrder::ProjectPicker() {
    static std::function<void(dlgFindOrder&)> picker;
    return picker;
}
std::function<QString()>& dlgFindOrder::AttachFileChooser() {
    static std::function<QString()> chooser;
    return chooser;
}

// The order of these calls counts: setupToolbar adds its actions to the tbrTop that setupUi
// creates, and connectGrids needs the grids to exist. No data is read here; that waits for
// Form_Load at the first show.
dlgFindOrder::dlgFindOrder(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("dlgFindOrder"));
    setWindowTitle(QStringLiteral("查找订单"));
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    setupUi();
    setupToolbar();
    connectGrids();
    resize(1000, 640);
}

dlgFindOrder::~dlgFindOrder() = default;

// Builds the fixed controls once. The splitter gets four panes in this order: filters, grdPage,
// grdSum and propPane; the stretch factor and sizes at the end refer to them by that position.
void dlgFindOrder::setupUi() {
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(2, 2, 2, 2);
    tbrTop = named(new QToolBar(this), "tbrTop");
    tbrTop->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    root->addWidget(tbrTop);

    elcMain = named(new QSplitter(Qt::Vertical, this), "elcMain");
    root->addWidget(elcMain, 1);

    auto* filters = new QWidget(elcMain);
    auto* fl = new QVBoxLayout(filters);
    fl->setContentsMargins(0, 0, 0, 0);
    auto* top = new QHBoxLayout;
    fl->addLayout(top);

    frameSql = named(new QGroupBox(QStringLiteral("查询条件"), filters), "frameSql");
    auto* sl = new QGridLayout(frameSql);
    dtpStart = named(new QDateEdit(frameSql), "dtpStart");
    dtpEnd = named(new QDateEdit(frameSql), "dtpEnd");
    for (QDateEdit* d : {dtpStart, dtpEnd}) {
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    }
    sl->addWidget(new QLabel(QStringLiteral("起始日期："), frameSql), 0, 0);
    sl->addWidget(dtpStart, 0, 1);
    sl->addWidget(new QLabel(QStringLiteral("终止日期："), frameSql), 1, 0);
    sl->addWidget(dtpEnd, 1, 1);
    top->addWidget(frameSql);

    frameOrder = named(new QGroupBox(filters), "frameOrder");
    auto* ol = new QGridLayout(frameOrder);
    lblType = named(new QLabel(QStringLiteral("查找订单类型："), frameOrder), "lblType");
    cmbType = named(new QComboBox(frameOrder), "cmbType");
    cmbType->setMinimumWidth(180);
    cmdSql = named(new QPushButton(QStringLiteral("设置过滤条件"), frameOrder), "cmdSql");
    cmbAutdit = named(new QComboBox(frameOrder), "cmbAutdit");
    cmbUserID = named(new QComboBox(frameOrder), "cmbUserID");
    // Being editable lets the box stay blank or hold a typed name that is not in the list.
    cmbUserID->setEditable(true);
    chkShowDel = named(new QCheckBox(QStringLiteral("显示作废"), frameOrder), "chkShowDel");
    chkShowWSF = named(new QCheckBox(QStringLiteral("仅显示未收付"), frameOrder), "chkShowWSF");
    // Stays hidden until Form_Load picks the 1404 or 1405 mode; Form_Unload hides it again.
    chkShowWSF->hide();
    lblCode = named(new QLabel(QStringLiteral("单号："), frameOrder), "lblCode");
    txtCode = named(new QLineEdit(frameOrder), "txtCode");
    // Routes key presses through eventFilter, where Enter starts the search.
    txtCode->installEventFilter(this);
    ol->addWidget(lblType, 0, 0);
    ol->addWidget(cmbType, 0, 1);
    ol->addWidget(cmdSql, 0, 2);
    ol->addWidget(new QLabel(QStringLiteral("审核状态"), frameOrder), 0, 3);
    ol->addWidget(cmbAutdit, 0, 4);
    ol->addWidget(lblCode, 1, 0);
    ol->addWidget(txtCode, 1, 1);
    ol->addWidget(new QLabel(QStringLiteral("制单员"), frameOrder), 1, 3);
    ol->addWidget(cmbUserID, 1, 4);
    ol->addWidget(chkShowDel, 0, 5);
    ol->addWidget(chkShowWSF, 1, 5);
    top->addWidget(frameOrder, 1);

    frameHT = named(new QGroupBox(QStringLiteral("请选择项目"), filters), "frameHT");
    auto* hl = new QHBoxLayout(frameHT);
    cmdSelHT = named(new QPushButton(QStringLiteral("选择工程项目"), frameHT), "cmdSelHT");
    cmdAuthTemp = named(new QPushButton(QStringLiteral("编辑审核模板"), frameHT), "cmdAuthTemp");
    cmdAudid = named(new QPushButton(QStringLiteral("允许项目结算"), frameHT), "cmdAudid");
    lblGCType = named(new QLabel(frameHT), "lblGCType");
    hl->addWidget(cmdSelHT);
    hl->addWidget(cmdAuthTemp);
    hl->addWidget(cmdAudid);
    hl->addWidget(lblGCType, 1);
    frameHT->hide();
    top->addWidget(frameHT, 1);

    frameLine = named(new QFrame(filters), "frameLine");
    frameLine->setMinimumHeight(90);
    // All three boxes carry the same object name, so they are told apart by the Index property, 0
    // to 2, or by their position in txtRemark.
    for (int i = 0; i < 3; ++i) {
        auto* box = new QPlainTextEdit(frameLine);
        box->setObjectName(QStringLiteral("txtRemark"));
        box->setProperty("Index", i);
        box->hide();
        txtRemark << box;
    }
    frameLine->hide();
    fl->addWidget(frameLine);

    grdPage = named(new vgrid::FlexGrid(elcMain), "grdPage");
    grdSum = named(new vgrid::FlexGrid(elcMain), "grdSum");
    grdSum->setMaximumHeight(48);

    propPane = named(new QWidget(elcMain), "propPane");
    auto* pl = new QVBoxLayout(propPane);
    pl->setContentsMargins(0, 0, 0, 0);
    auto* pbar = new QHBoxLayout;
    tbrPropEx = named(new QToolBar(propPane), "tbrPropEx");
    const std::pair<const char*, const char*> propButtons[] = {
        {"Add", "增加"}, {"Edit", "修改"}, {"Delete", "删除"}, {"Find", "查看"}};
    for (const auto& [key, caption] : propButtons) {
        QAction* a = tbrPropEx->addAction(QString::fromUtf8(caption));
        a->setObjectName(QString::fromLatin1(key));
        a->setData(QString::fromLatin1(key));
        // The key is copied into the lambda, because the loop variable is gone by the time a
        // button is pressed. Each key is turned into a command id for WinCmdMsg; "Add", for
        // example, sends 1124.
        connect(a, &QAction::triggered, this, [this, k = QString::fromLatin1(key)] {
            if (k == QLatin1String("Add")) WinCmdMsg(1124);
            else if (k == QLatin1String("Del") || k == QLatin1String("Delete")) WinCmdMsg(1126);
            else if (k == QLatin1String("Edit")) WinCmdMsg(1125);
            else if (k == QLatin1String("Find")) WinCmdMsg(1131);
        });
    }
    chkShowPropSum = named(new QCheckBox(QStringLiteral("显示汇总"), propPane), "chkShowPropSum");
    // Shown with the attachments; the attachments have no sums, so it changes nothing.
    pbar->addWidget(tbrPropEx, 1);
    pbar->addWidget(chkShowPropSum);
    pl->addLayout(pbar);
    grdProp = named(new vgrid::FlexGrid(propPane), "grdProp");
    pl->addWidget(grdProp, 1);
    // Pane 1 is grdPage, so the order grid takes up the extra height when the window grows.
    elcMain->setStretchFactor(1, 1);
    // The last size is 0, so the attachment pane starts out collapsed.
    elcMain->setSizes({150, 400, 40, 0});

    // The activated signal comes only from a choice by the user. Filling the box or setting its
    // index in Form_Load therefore does not run cmbType_Click.
    connect(cmbType, qOverload<int>(&QComboBox::activated), this, [this] { cmbType_Click(); });
    connect(cmdSql, &QPushButton::clicked, this, [this] { cmdSql_Click(); });
    connect(cmdSelHT, &QPushButton::clicked, this, [this] { cmdSelHT_Click(); });
    connect(cmdAuthTemp, &QPushButton::clicked, this, [this] { cmdAuthTemp_Click(); });
    connect(cmdAudid, &QPushButton::clicked, this, [this] { cmdAudid_Click(); });
}

// Each button's key serves as object name, as data and as the argument of tbrTop_ButtonClick, so
// renaming a key means changing the lookups through ToolButton as well. The buttons must all exist
// before addMenu runs and before cmbFile is placed in front of "Exit".
void dlgFindOrder::setupToolbar() {
    const std::pair<const char*, const char*> buttons[] = {
        {"Add", "增加"},     {"Edit", "修改"},         {"Delete", "删除"}, {"FindOrder", "查找"},
        {"Export", "导出"},  {"First", "顶部"},        {"Up", "向上"},     {"Down", "向下"},
        {"Last", "底部"},    {"Audit", "审核"},        {"PrintPreview", "套打"}, {"Cancel", "取消"},
        {"Set", "设置"},     {"Refresh", "刷新"},      {"Build", "生成"},  {"Exit", "退出"}};
    for (const auto& [key, caption] : buttons) {
        QAction* a = tbrTop->addAction(QString::fromUtf8(caption));
        a->setObjectName(QString::fromLatin1(key));
        a->setData(QString::fromLatin1(key));
        const QString k = QString::fromLatin1(key);
        connect(a, &QAction::triggered, this, [this, k] { tbrTop_ButtonClick(k); });
        // Buttons the command-id modes show.
        if (k == QLatin1String("Add") || k == QLatin1String("Delete") || k == QLatin1String("Build"))
            a->setVisible(false);
        if (k == QLatin1String("Build")) a->setToolTip(QStringLiteral("自动生成收付款单"));
    }
    // Attaches a drop-down menu to a button that is already on the bar. The key must be one from
    // the table above, since the result of ToolButton is used without a null test.
    auto addMenu = [this](const char* key, std::initializer_list<std::pair<const char*, const char*>> items) {
        QAction* button = ToolButton(QString::fromLatin1(key));
        auto* menu = new QMenu(this);
        menu->setObjectName(QString::fromLatin1(key) + QStringLiteral("Menu"));
        for (const auto& [k, caption] : items) {
            QAction* a = menu->addAction(QString::fromUtf8(caption));
            a->setObjectName(QString::fromLatin1(k));
            connect(a, &QAction::triggered, this, [this, kk = QString::fromLatin1(k)] { tbrTop_ButtonMenuClick(kk); });
        }
        button->setMenu(menu);
        // In this popup mode only the arrow opens the menu; a click on the button itself still
        // triggers its own action.
        if (auto* tb = qobject_cast<QToolButton*>(tbrTop->widgetForAction(button)))
            tb->setPopupMode(QToolButton::MenuButtonPopup);
    };
    addMenu("PrintPreview", {{"PrintList", "打印所有"}, {"PrintAll", "套打所有"}, {"PrintSel", "套打选中"},
                             {"PrintSet", "报表设置"}});
    addMenu("Set", {{"SetOrderList", "设置显示订单"}});
    cmbFile = named(new QComboBox(tbrTop), "cmbFile");
    cmbFile->setMinimumWidth(140);
    tbrTop->insertWidget(ToolButton(QStringLiteral("Exit")), cmbFile);
    connect(cmbFile, qOverload<int>(&QComboBox::activated), this, [this] { cmbFile_Click(); });
}

// Returns null when no action has the key. The comparison is case-sensitive, so "exit" would not
// find "Exit".
QAction* dlgFindOrder::ToolButton(const QString& key) const {
    for (QAction* a : tbrTop->actions())
        if (a->objectName() == key) return a;
    return nullptr;
}

// Prepares the window for one order kind and must run before it is shown, because Form_Load reads
// these fields. It zeroes MsgID, RelMode and AuthMode, so a caller that wants one of those modes
// has to set it after this call.
void dlgFindOrder::Init(std::shared_ptr<clsOrder> order, long lngOrderType) {
    ErrorBlock(this, "Init", QStringLiteral("cOrder"), [&] {
        // An order window left open would show an order of another kind beside this list.
        mdlOrderList::CloseOrderWindows();
        OrderType = lngOrderType;
        TableName = mdlJxc::GetOrderTblName(lngOrderType);
        MsgID = 0;
        RelMode = 0;
        AuthMode = 0;
        // InitOrderInfo reports through output arguments; only the grid number and the report file
        // name are kept, and the rest are needed just to make the call.
        long child = 0, softID = 0, inOut = 0, rel = 0;
        QString caption, pre, format, path, rpt;
        mdlJxc::InitOrderInfo(lngOrderType, child, caption, softID, inOut, pre, format, rel, path, rpt);
        GridType = child;
        RptFileName = rpt;
        // The shared pointer is moved in, so the parameter is empty after this line.
        cOrder = std::move(order);
        // Kinds from 10 up use attachment grid 517 and lower ones 516, so kind 31 gets 517.
        PropGridType = lngOrderType >= 10 ? 517 : 516;
    });
}

// Opens the list as related orders of another window. The table and grid set here are starting
// values: with RelMode 1 and no command id, Form_Load replaces both according to the order kind.
void dlgFindOrder::InitEx(QWidget* frmP, long lngOrderType) {
    frmParent = frmP;
    OrderType = lngOrderType;
    TableName = QStringLiteral("v_cjio");
    RelMode = 1;
    GridType = 304;
}

// Takes the table and grid from the caller and leaves MsgID, RelMode and AuthMode untouched, so
// the values they already hold decide which branch Form_Load follows.
void dlgFindOrder::InitJH(QWidget* frmP, long lngOrderType, const QString& strTable, long lGridType) {
    frmParent = frmP;
    OrderType = lngOrderType;
    TableName = strTable;
    GridType = lGridType;
}

// AuthMode is what makes Form_Load swap the usual filters and toolbar for the project frame.
void dlgFindOrder::InitAuth() {
    TableName = QStringLiteral("HT_Auth");
    OrderType = 4089;
    GridType = 4089;
    AuthMode = 1;
}

// Returns the list layout number for kind n, and as a side effect loads ParentPath and
// RptFileName, on which templatePath depends. Without the system database or a matching row it
// returns 31 and leaves both fields as they were.
long dlgFindOrder::GetOrderGridType(long n) {
    if (!gDbSys) return 31;
    auto rs = gDbSys->OpenRecordsetP(QStringLiteral("Select * From OrderList Where ID=?"), {qlonglong(n)});
    if (!rs || rs->EOF_()) return 31;
    ParentPath = rs->Value(QStringLiteral("ParentPath")).toString();
    RptFileName = rs->Value(QStringLiteral("RptFileName")).toString();
    // The kind row's number also keys its approval history and may name another grid's layout: a
    // kind's list has a layout of its own (20000 + the kind) where one is configured.
    const long own = kOwnListGridBase + n;
    // For kind 31 the number looked up is 20031. If GridList has at least one row for it, that
    // layout wins; otherwise the GridType column of the kind's own row is used.
    if (gDbSys->Scalar(QStringLiteral("Select Count(*) From GridList Where GridType=?"), {qlonglong(own)}).toInt() > 0)
        return own;
    return long(rs->Value(QStringLiteral("GridType")).toDouble());
}

// The two numbers are joined as text, so grid 204 in related mode gives "2041". Each layout and
// mode thus remembers its own window position.
void dlgFindOrder::placementSuffix(QString& s) const {
    s = QString::number(GridType) + QString::number(RelMode);
}

// One grid number lays out both grids; the last argument tells the order grid (true) from the sum
// grid (false).
void dlgFindOrder::applyLayouts() {
    mdlGridEx::GridApplyDisp(grdPage, int(GridType), true);
    mdlGridEx::GridApplyDisp(grdSum, int(GridType), false);
}

// Loading happens before the base class handles the event. The flag keeps a later show event, such
// as after a restore, from loading everything again while the window is still open.
void dlgFindOrder::showEvent(QShowEvent* e) {
    if (!m_loaded) Form_Load();
    QDialog::showEvent(e);
}

// The flag ensures that Form_Unload runs once for each load, even if close is called on a window
// that was not loaded.
void dlgFindOrder::closeEvent(QCloseEvent* e) {
    if (m_loaded) Form_Unload();
    QDialog::closeEvent(e);
}

// Fills the controls and settles the mode each time the window opens. The steps run in a fixed
// order: "mode" and "auth" decide GridType, and "layouts" and "placement" then use it. The flag is
// set first, so a failed step does not lead to a second load.
void dlgFindOrder::Form_Load() {
    m_loaded = true;
    // Each step has an ErrorBlock of its own, named after the step, so an error in one is recorded
    // under that name and the following steps still run.
    auto step = [this](const char* name, const std::function<void()>& body) {
        ErrorBlock(this, "Form_Load", QString::fromLatin1(name), body);
    };
    step("cmbAutdit", [&] {
        cmbAutdit->clear();
        cmbAutdit->addItems({QStringLiteral("所有"), QStringLiteral("已审核"), QStringLiteral("未审核")});
        const int i = mdlReg::GetRegSetting(QStringLiteral("AuditListIndex"), 0).toInt();
        // A stored index outside 0 to 2 falls back to 0, which shows all orders; a stored 3, for
        // instance, becomes 0.
        cmbAutdit->setCurrentIndex(i >= 0 && i < 3 ? i : 0);
    });
    step("checks", [&] {
        chkShowWSF->setChecked(mdlReg::GetRegSetting(QStringLiteral("chkShowWSF"), 0).toInt() == 1);
        chkShowDel->setChecked(mdlReg::GetRegSetting(QStringLiteral("chkShowDel"), 0).toInt() == 1);
    });
    step("cmbUserID", [&] {
        cmbUserID->clear();
        if (gSession.DbConn) {
            QString reg;
            mdlControl::LoadComboListBySql(*cmbUserID, gSession.DbConn.get(),
                                           QStringLiteral("Select * From Sys_Users Where ParentID<>0 Order By OrderNo"),
                                           QStringLiteral("Name"), reg, false);
        }
        // Clears whatever the loader may have selected, so the list opens without a filter on the
        // user.
        cmbUserID->setCurrentIndex(-1);
        cmbUserID->setEditText(QString());
    });
    step("icons", [&] { mdlSystem::InitToolbarIcons(tbrTop); });
    step("dates", [&] {
        dtpEnd->setDate(QDate::currentDate());
        // Going back 30 days gives a period of 31 days, counting both the start date and today.
        dtpStart->setDate(QDate::currentDate().addDays(-30));
    });
    step("filters", [&] { InitDynamicControl(); });
    step("mode", [&] {
        // Fixes the window to one order kind: the type box keeps a single entry and is hidden, but
        // it still carries OrderType as its data. OrderType must be right before the call, because
        // both that entry and GetOrderGridType read it.
        auto single = [&](const QString& caption, const QString& item, bool withWSF) {
            setWindowTitle(caption);
            cmbType->clear();
            cmbType->addItem(item, qlonglong(OrderType));
            cmbType->setCurrentIndex(0);
            cmbType->hide();
            lblType->hide();
            chkShowWSF->setVisible(withWSF);
            if (QAction* b = ToolButton(QStringLiteral("Build"))) b->setVisible(true);
            GridType = GetOrderGridType(OrderType);
        };
        // These two ids keep the OrderType the caller has set and change only captions and
        // buttons, unlike 1404 and 1405 below, which choose the kind themselves.
        if (MsgID == 1203 || MsgID == 1204) {
            single(MsgID == 1203 ? QStringLiteral("维修管理") : QStringLiteral("检修管理"),
                   MsgID == 1203 ? QStringLiteral("维修管理") : QStringLiteral("采购入库单"), false);
            ToolButton(QStringLiteral("Add"))->setVisible(true);
            ToolButton(QStringLiteral("Delete"))->setVisible(true);
        } else if (MsgID == 1404 || MsgID == 1405) {
            // Id 1404 lists kind 41 and 1405 lists kind 31, whatever kind the window was prepared
            // with.
            OrderType = MsgID == 1404 ? 41 : 31;
            single(MsgID == 1404 ? QStringLiteral("应收管理") : QStringLiteral("应付管理"),
                   MsgID == 1404 ? QStringLiteral("销售出库单") : QStringLiteral("采购入库单"), true);
        } else if (RelMode == 1) {
            if (QAction* b = ToolButton(QStringLiteral("Build"))) b->setVisible(false);
            cmbType->clear();
            cmbType->addItem(QStringLiteral("相关订单"), qlonglong(OrderType));
            cmbType->setCurrentIndex(0);
            // Kinds 31 and 36 read the stock view with grid 204; every other kind reads the sales
            // view with grid 319.
            if (OrderType == 31 || OrderType == 36) {
                TableName = QStringLiteral("v_cjStock");
                GridType = 204;
            } else {
                TableName = QStringLiteral("v_cjSale");
                GridType = 319;
            }
            cmbType->hide();
            lblType->hide();
        } else {
            // The call is needed even where GridType is already set, since it also loads the
            // template folder and file name for the kind.
            GridType = GetOrderGridType(OrderType);
            LoadOrderList();
        }
    });
    step("auth", [&] {
        // Runs after "mode" because that step, with no command id or related mode set, has just
        // overwritten GridType with the result of GetOrderGridType; approval needs 4089 back
        // before the layouts are applied.
        if (AuthMode == 1) {
            frameHT->show();
            frameOrder->hide();
            GridType = 4089;
            OrderType = 4089;
            tbrTop->hide();
            frameSql->hide();
        } else {
            frameHT->hide();
            frameOrder->show();
            tbrTop->show();
            frameSql->show();
            // With a command id the caption given by single() must survive, so the standard title
            // is set only when MsgID is 0.
            if (MsgID == 0) setWindowTitle(QStringLiteral("查找订单"));
        }
    });
    step("layouts", [&] { applyLayouts(); });
    step("placement", [&] {
        QString s;
        placementSuffix(s);
        mdlReg::LoadFormPosEx(*this, s);
    });
}

// Saves the user's settings and then puts the window back to its neutral state, so that the same
// object can be opened again in another mode. Saving has to come first, because the reset clears
// the values that the saved entries depend on.
void dlgFindOrder::Form_Unload() {
    auto step = [this](const char* name, const std::function<void()>& body) {
        ErrorBlock(this, "Form_Unload", QString::fromLatin1(name), body);
    };
    // Must run while RelMode still has its value: after the reset, grid 204 in related mode would
    // be saved under "2040" and not found under "2041".
    step("placement", [&] {
        QString s;
        placementSuffix(s);
        mdlReg::SaveFormPosEx(*this, s);
    });
    step("widths", [&] {
        // Grid number 0 means that no layout was chosen, so there is nothing to save the widths
        // under.
        if (GridType != 0) mdlGridEx::SaveGridColWidth(grdPage, int(GridType));
    });
    step("settings", [&] {
        mdlReg::SaveRegSetting(QStringLiteral("AuditListIndex"), cmbAutdit->currentIndex());
        // Despite the setting's name, the stored value is the order kind held as item data, not
        // the row in the box. It is skipped when nothing is selected.
        if (cmbType->currentIndex() >= 0)
            mdlReg::SaveRegSetting(QStringLiteral("OrderListIndex"), cmbType->currentData().toLongLong());
        mdlReg::SaveRegSetting(QStringLiteral("chkShowWSF"), chkShowWSF->isChecked() ? 1 : 0);
        mdlReg::SaveRegSetting(QStringLiteral("chkShowDel"), chkShowDel->isChecked() ? 1 : 0);
    });
    MsgID = 0;
    RelMode = 0;
    AuthMode = 0;
    // The next opening loads the controls again.
    if (mCtrlItems) mCtrlItems->Clear();
    // The items are cleared before the holder is dropped, and the InitDynamicControl step of
    // Form_Load runs again at the next opening.
    mCtrlItems.reset();
    ShowFilter = false;
    cmdSql->setText(QStringLiteral("设置过滤条件"));
    cmbType->clear();
    // The single-kind and related modes hide the type box and its label, so both are shown again
    // here for a normal opening.
    cmbType->show();
    lblType->show();
    // Returns these three buttons to the hidden state set up in setupToolbar; Form_Load shows them
    // again where the mode calls for it.
    for (const char* key : {"Build", "Add", "Delete"})
        if (QAction* b = ToolButton(QString::fromLatin1(key))) b->setVisible(false);
    chkShowWSF->hide();
    // Cleared last, so the next show event runs Form_Load again.
    m_loaded = false;
}

// Enter on the main keyboard or the number pad in the order code box loads the list at once.
// Returning true stops the key there; otherwise it could travel on to the dialog and press a
// default button.
bool dlgFindOrder::eventFilter(QObject* o, QEvent* e) {
    if (o == txtCode && e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            LoadRsOrderToGrid();
            return true;
        }
    }
    return QDialog::eventFilter(o, e);
}
