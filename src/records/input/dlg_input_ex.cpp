// The record input window: its controls, the caller's contract (Init, InitEx, the setters) and the
// small public services.
#include "dlg_input_ex.h"

#include "app/app_links.h"
#include "app/pane_sizes.h"
#include "app/session.h"
#include "app/tool_buttons.h"
#include "app/toolbar_keys.h"
#include "core/error_block.h"
#include "core/msg_box.h"
#include "data/material_line.h"
#include "forms/control_items.h"
#include "forms/field_values.h"
#include "forms/field_widgets.h"
#include "platform/db/db_error.h"
#include "platform/db/recordset.h"
#include "platform/grid/flex_grid.h"
#include "records/approval/doc_flow.h"
#include "records/records_links.h"

#include <QAction>
#include <QApplication>
#include <QPointer>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

using mdlControl::ValueText;
using mdlControl::VbVal;

namespace {

// While the window is modal, Qt tells every other window that it is blocked and, as the window
// closes, unblocked; each window hands the notice down to every one of its widgets (a list window
// has hundreds), none of which does anything with it. Their top-level widgets keep it to themselves.
class BlockNoticeStop : public QObject {
public:
    // Just the windows visible at this moment get the filter, so the object must be made right
    // before the modal run and live until it has ended. The modal window itself is left out and
    // keeps receiving its own events.
    explicit BlockNoticeStop(const QWidget* modal) {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w != modal && !w->isHidden()) {
                w->installEventFilter(this);
                // Kept as QPointer because a window may be destroyed while the modal one is open;
                // the destructor then skips the null entry.
                m_windows << w;
            }
    }
    ~BlockNoticeStop() override {
        for (const QPointer<QWidget>& w : std::as_const(m_windows))
            if (w) w->removeEventFilter(this);
    }
    // Returning true ends the event at the top-level window, before it can pass it on to its
    // children. Other events go through untouched.
    bool eventFilter(QObject*, QEvent* e) override {
        return e->type() == QEvent::WindowBlocked || e->type() == QEvent::WindowUnblocked;
    }

private:
    QList<QPointer<QWidget>> m_windows;
};

// A window that closes hears that it is no longer active and hands the notice down to every one of
// its widgets (a few hundred), none of which shows anything more. The window keeps it to itself.
class DeactivateNoticeStop : public QObject {
public:
    // The filter is removed again by the destructor, so the window is deaf to deactivation just
    // for the lifetime of this object; see hideClosing.
    explicit DeactivateNoticeStop(QWidget* window) : m_window(window) { window->installEventFilter(this); }
    ~DeactivateNoticeStop() override {
        if (m_window) m_window->removeEventFilter(this);
    }
    bool eventFilter(QObject* o, QEvent* e) override {
        return o == m_window && e->type() == QEvent::WindowDeactivate;
    }

private:
    QPointer<QWidget> m_window;
};

// A menu entry addressed by key, like the toolbar buttons.
QAction* addEntry(QMenu* menu, const char* caption, const char* key) {
    QAction* a = menu->addAction(QString::fromUtf8(caption));
    // The object name carries the key: findKey compares it, and the click handler of the print
    // menu passes it on.
    a->setObjectName(QString::fromLatin1(key));
    return a;
}

// The button of a key on the bar, else the entry of that key in one of its buttons' menus.
QAction* findKey(const QToolBar* bar, const QString& key) {
    // A button on the bar wins over a menu entry with the same key, and menus are searched one
    // level deep, ignoring case. The result is null for a missing bar or key, so a caller must be
    // sure of the key or test the result.
    if (!bar) return nullptr;
    if (QAction* a = mdlControl::ToolButton(bar, key)) return a;
    for (QAction* a : bar->actions())
        if (QMenu* m = a->menu())
            for (QAction* sub : m->actions())
                if (sub->objectName().compare(key, Qt::CaseInsensitive) == 0) return sub;
    return nullptr;
}

} // namespace

// Builds the controls without any record. What the window shows and edits is set afterwards by
// Init or InitEx, and ShowModalOver then loads and runs it.
dlgInputEx::dlgInputEx(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("dlgInputEx"));
    setWindowTitle(QStringLiteral("增加对象窗口"));
    setupUi();
}

dlgInputEx::~dlgInputEx() {
    // The caller lets the window go once it has read mRet: that is when its settings are kept.
    KeepSettingsOnClose();
}

// Builds the fixed frame from the outside in: toolbar, strip, navigation column, field panel, tab
// area and right pane. The property page gets just an empty layout here, filled by makePropPage,
// so opening a window that does not need it costs less.
void dlgInputEx::setupUi() {
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(4, 4, 4, 4);

    tbrTop = new QToolBar(this);
    tbrTop->setObjectName(QStringLiteral("tbrTop"));
    tbrTop->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    using mdlControl::ToolButtonDef;
    const auto onTop = [this](const QString& key) { tbrTop_ButtonClick(key); };
    mdlControl::AddToolButtons(tbrTop,
                               {ToolButtonDef{"打印", "Print", QStyle::SP_CustomBase, "打印预览单据"},
                                ToolButtonDef{"导出", "Excel", QStyle::SP_CustomBase, "", false},
                                ToolButtonDef{"设置", "Set", QStyle::SP_CustomBase, "报表设置", false},
                                ToolButtonDef{"设计", "Design", QStyle::SP_CustomBase, "设计输入表格形式"},
                                ToolButtonDef{"审核", "Audit", QStyle::SP_CustomBase, "", false},
                                ToolButtonDef{"执行", "Exec", QStyle::SP_CustomBase, "", false},
                                ToolButtonDef{"确定", "OK", QStyle::SP_CustomBase, "确定操作"},
                                ToolButtonDef{"提交", "BatchSubmit", QStyle::SP_CustomBase, "", false},
                                ToolButtonDef{"取消", "Cancel", QStyle::SP_CustomBase, "取消操作"}},
                               onTop);
    auto* printMenu = new QMenu(this);
    printMenu->setObjectName(QStringLiteral("mnuPrint"));
    for (auto [caption, key] : {std::pair{"直接打印", "PrintDirect"}, std::pair{"报表设置", "PrintSet"},
                                std::pair{"打印Word", "PrintWord"}}) {
        QAction* entry = addEntry(printMenu, caption, key);
        // The entry is captured by value and asked for its key at the click, so the three entries
        // share one handler.
        connect(entry, &QAction::triggered, this,
                [this, entry] { tbrTop_ButtonMenuClick(entry->objectName()); });
    }
    // TopButton's result is used without a test, so the keys Print and Design must stay in the
    // button list above; renaming one there would make this a null pointer. The Design menu starts
    // out empty.
    TopButton(QStringLiteral("Print"))->setMenu(printMenu);
    TopButton(QStringLiteral("Design"))->setMenu(new QMenu(this));
    root->addWidget(tbrTop);

    // The main pane: the strip of the window's own controls above the top pane. The top pane has
    // the navigation column (the chosen object) beside the field panel over the tab area.
    auto* body = new QHBoxLayout;
    root->addLayout(body, 1);
    elcMain = new mdlControl::ElasticPane(Qt::Vertical, this);
    elcMain->setObjectName(QStringLiteral("elcMain"));
    elcMain->setChildrenCollapsible(true);
    auto* strip = new QWidget(elcMain);
    strip->setObjectName(QStringLiteral("picBar"));
    auto* top = new QHBoxLayout(strip);
    top->setContentsMargins(0, 0, 0, 0);
    cmdReadCard = new QPushButton(QStringLiteral("读取卡号"), strip);
    cmdReadCard->setObjectName(QStringLiteral("cmdReadCard"));
    cmbFile = new QComboBox(strip);
    cmbFile->setObjectName(QStringLiteral("cmbFile"));
    cmbFile->setEditable(true);
    chkAddType = new QCheckBox(QStringLiteral("连续增加"), strip);
    chkAddType->setObjectName(QStringLiteral("chkAddType"));
    chkCheckCode = new QCheckBox(QStringLiteral("编码校验"), strip);
    chkCheckCode->setObjectName(QStringLiteral("chkCheckCode"));
    cmdAddLike = new QPushButton(QStringLiteral("复制增加"), strip);
    cmdAddLike->setObjectName(QStringLiteral("cmdAddLike"));
    lblFlag = new QLabel(strip);
    lblFlag->setObjectName(QStringLiteral("lblFlag"));
    lblExec = new QLabel(strip);
    lblExec->setObjectName(QStringLiteral("lblExec"));
    lblExec->hide();
    top->addWidget(cmdReadCard);
    top->addWidget(cmbFile, 1);
    top->addWidget(chkAddType);
    top->addWidget(chkCheckCode);
    top->addWidget(cmdAddLike);
    top->addWidget(lblFlag);
    top->addWidget(lblExec);
    top->addStretch();
    elcMain->addWidget(strip);

    // The nesting is elcMain (vertical) holding the strip and elcTop, elcTop (horizontal) holding
    // picNav and elcTopRows, and elcTopRows (vertical) holding the field pane and TabProp.
    elcTop = new mdlControl::ElasticPane(Qt::Horizontal, elcMain);
    elcTop->setObjectName(QStringLiteral("elcTop"));
    elcMain->addWidget(elcTop);
    picNav = new QWidget(elcTop);
    picNav->setObjectName(QStringLiteral("picNav"));
    auto* nav = new QVBoxLayout(picNav);
    nav->setContentsMargins(0, 0, 0, 0);
    txtDetail = new QLineEdit(picNav);
    txtDetail->setObjectName(QStringLiteral("txtDetail"));
    txtDetail->setReadOnly(true);
    cmdSelObj = new QPushButton(QStringLiteral("选择设备"), picNav);
    cmdSelObj->setObjectName(QStringLiteral("cmdSelObj"));
    cmdSelObj->hide();
    nav->addWidget(txtDetail);
    nav->addWidget(cmdSelObj);
    nav->addStretch();
    elcTop->addWidget(picNav);
    elcTopRows = new QSplitter(Qt::Vertical, elcTop);
    elcTopRows->setObjectName(QStringLiteral("elcTopRows"));
    elcTop->addWidget(elcTopRows);
    // Stretch factors go by position: index 1 is elcTopRows here and elcTop in the next call,
    // because each was added second. A pane inserted before them would shift the index.
    elcTop->setStretchFactor(1, 1);
    elcMain->setStretchFactor(1, 1);

    auto* fieldPane = new QWidget(elcTopRows);
    fieldPane->setObjectName(QStringLiteral("picFields"));
    auto* fieldRow = new QHBoxLayout(fieldPane);
    fieldRow->setContentsMargins(0, 0, 0, 0);
    scrFields = new QScrollArea(fieldPane);
    scrFields->setObjectName(QStringLiteral("scrFields"));
    // The frame keeps its own size, 800 by 400 at first, instead of being fitted to the pane; what
    // does not fit is reached by scrolling.
    scrFields->setWidgetResizable(false);
    // The area's own vertical bar is hidden but still holds the scroll range; VScrollFrame beside
    // it is what the user moves, and the handler below passes the position on.
    scrFields->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scrFields->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    frameParent = new QWidget;
    frameParent->setObjectName(QStringLiteral("frameParent"));
    frameParent->resize(800, 400);
    // setWidget makes the scroll area the owner of the frame, which is why it was created without
    // a parent.
    scrFields->setWidget(frameParent);
    VScrollFrame = new QScrollBar(Qt::Vertical, fieldPane);
    VScrollFrame->setObjectName(QStringLiteral("VScrollFrame"));
    VScrollFrame->hide();
    // The bar counts layout rows; the field pane follows it proportionally.
    connect(VScrollFrame, &QScrollBar::valueChanged, this, [this](int v) {
        QScrollBar* bar = scrFields->verticalScrollBar();
        // With a bar maximum of 300 and 12 rows, position 4 scrolls to 300 * 4 / 12 = 100. The
        // lower limit of 1 avoids dividing by zero while the row bar has no range yet.
        const int rows = qMax(1, VScrollFrame->maximum());
        bar->setValue(bar->maximum() * v / rows);
    });
    fieldRow->addWidget(scrFields, 1);
    fieldRow->addWidget(VScrollFrame);
    elcTopRows->addWidget(fieldPane);
    for (int i = 0; i < 3; ++i) {
        auto* box = new QPlainTextEdit(frameParent);
        box->setObjectName(QStringLiteral("txtRemark"));
        // The three boxes share one object name and are told apart by this property, which equals
        // their position in txtRemark. As children of the frame they scroll with the fields.
        box->setProperty("Index", i);
        box->hide();
        txtRemark.push_back(box);
    }
    // The field grids (GridMain) are made when a layout first holds one: fieldGrid.

    // The tab area: page 0 the property page, page 1 the approval flow.
    TabProp = new QTabWidget(elcTopRows);
    TabProp->setObjectName(QStringLiteral("TabProp"));
    elcTopRows->addWidget(TabProp);
    elcTopRows->setStretchFactor(0, 1);
    // The property page's controls are made when first needed: makePropPage.
    auto* propPage = new QWidget;
    // The layout must be a QVBoxLayout, since makePropPage fetches it from the page and casts it
    // without a check.
    auto* main = new QVBoxLayout(propPage);
    main->setContentsMargins(0, 0, 0, 0);
    m_propPage = propPage;
    TabProp->addTab(propPage, QStringLiteral("明细"));
    auto* flowPage = new QWidget;
    flowPage->setObjectName(QStringLiteral("picFlow"));
    // Given the page as parent, the layout installs itself there, so no pointer is needed.
    new QVBoxLayout(flowPage);
    TabProp->addTab(flowPage, QStringLiteral("审批流程"));
    body->addWidget(elcMain, 1);

    elcRight = new QWidget(this);
    elcRight->setObjectName(QStringLiteral("elcRight"));
    auto* right = new QVBoxLayout(elcRight);
    right->setContentsMargins(0, 0, 0, 0);
    // Hidden, the right pane takes no room in the row, and elcMain with its stretch of 1 fills the
    // width.
    elcRight->hide();
    body->addWidget(elcRight);
    setupPanes(flowPage);

    connectFieldPanel();
    resize(900, 620);
}

// Fills the empty property page from setupUi with the barcode row, toolbar and grid, and stores
// each control in its holder (lblTXM, txtBarCode, tbrProp, grdPage) as soon as it is made. Later
// calls do nothing, so it can be called wherever the page is about to be used.
void dlgInputEx::makePropPage() {
    if (m_propPageMade) return;
    // Set before the building starts, so that a call arriving back here while the controls are
    // being made returns at once instead of building them twice.
    m_propPageMade = true;
    QWidget* propPage = m_propPage;
    auto* main = static_cast<QVBoxLayout*>(propPage->layout());
    auto* barcodeRow = new QHBoxLayout;
    auto* barcodeCaption = new QLabel(QStringLiteral("条码"), propPage);
    barcodeCaption->setObjectName(QStringLiteral("lblTXM"));
    barcodeCaption->hide();
    lblTXM.m_control = barcodeCaption;
    auto* barcode = new QLineEdit(propPage);
    barcode->setObjectName(QStringLiteral("txtBarCode"));
    barcode->hide();
    txtBarCode.m_control = barcode;
    barcodeRow->addWidget(barcodeCaption);
    barcodeRow->addWidget(barcode, 1);
    main->addLayout(barcodeRow);

    auto* bar = new QToolBar(propPage);
    bar->setObjectName(QStringLiteral("tbrProp"));
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    tbrProp.m_control = bar;
    using mdlControl::ToolButtonDef;
    // The page toolbar's buttons act with the property pages; their clicks are signalled.
    mdlControl::AddToolButtons(
        bar,
        {ToolButtonDef{"增加", "Add", QStyle::SP_CustomBase, "增加记录", false},
         ToolButtonDef{"新增", "AddNew", QStyle::SP_CustomBase, "", false}, ToolButtonDef{"引用", "Sel"},
         ToolButtonDef{"修改", "Edit", QStyle::SP_CustomBase, "修改记录", false},
         ToolButtonDef{"更名", "ReName", QStyle::SP_CustomBase, "", false},
         ToolButtonDef{"删除", "Delete", QStyle::SP_CustomBase, "删除记录"},
         ToolButtonDef{"查看", "Find", QStyle::SP_CustomBase, "点击查看大图", false},
         ToolButtonDef{"引用", "Import", QStyle::SP_CustomBase, "", false},
         ToolButtonDef{"导出", "Export", QStyle::SP_CustomBase, "导出到Excel", false},
         ToolButtonDef{"打印", "Print", QStyle::SP_CustomBase, "设计输入框形式", false}},
        [this](const QString& key) { emit PropButtonClicked(key); });
    auto* findMenu = new QMenu(this);
    findMenu->addAction(QStringLiteral("网页模式浏览"));
    findMenu->addAction(QStringLiteral("表格式浏览"));
    // The key Find must stay in the list above, since the looked-up button is used without a test.
    findKey(bar, QStringLiteral("Find"))->setMenu(findMenu);
    main->addWidget(bar);
    auto* grid = new vgrid::FlexGrid(propPage);
    grid->setObjectName(QStringLiteral("grdPage"));
    grdPage.m_control = grid;
    main->addWidget(grid, 1);
    // Both setups come after the toolbar and grid are stored in their holders, so they can reach
    // the page's controls.
    setupPageEditing();
    setupPageButtons();
    // The right button opens the grid's context menu.
    connect(grid, &vgrid::FlexGrid::MouseDown, this, [this](int button, int, int, int) {
        if (button == 2) ShowPopupMenu(0, 0);
    });
    // Icons and page state that fell due before the page existed are caught up here, once there
    // are controls to apply them to. The icons come under SkipFailure, so that trouble with them
    // does not keep the page from being finished.
    if (m_propIconsDue) vdb::SkipFailure([&] { mdlSystem::InitToolbarIcons(bar); });
    if (m_pageStateDue) applyPageState();
}

// One reason is enough. Grid type 4054, for instance, gets property type 7 in Init and so has a
// page without a sub table, while 6022 keeps property type 0 and qualifies through its sub grid
// type 6023.
bool dlgInputEx::propPageApplies() const {
    return mlngGridTypeC > 0 || mlngPropType > 0 || mlngAuthMode > 0 || NeedAuth == 1;
}

QAction* dlgInputEx::TopButton(const QString& key) const {
    return findKey(tbrTop, key);
}

QAction* dlgInputEx::PropButton(const QString& key) const {
    return findKey(tbrProp, key);
}

// Prepares the window for a record opened from a grid. The common reset must come first, because
// it clears the property type and turns navigation on, both of which the cases below may then
// change. The grid is kept as a plain pointer, so it must outlive its use by this window.
void dlgInputEx::Init(long lngOperType, long lngGridType, long lParentID, vgrid::FlexGrid* Grid,
                      std::shared_ptr<vdb::Recordset> rs, const QString& strObjDetail,
                      std::shared_ptr<vdb::Recordset> rsParent, const QString& strTableGroup, long lMsgID) {
    resetFor(lngOperType, lngGridType, lParentID, lMsgID);
    mstrObjDetail = strObjDetail;
    mRsParent = std::move(rsParent);
    mGrid = Grid;
    vdb::SkipFailure([&] {
        if (rs) mAdoRs = rs->Clone();
    });
    TableGroup = strTableGroup;
    // The grid type chooses the property page and, for some types, the sub table. A type without a
    // case keeps property type 0 and leaves the sub table fields as they were.
    switch (lngGridType) {
    case 4051:
    case 4082:
        mlngPropType = 6;
        break;
    case 4054:
        mlngPropType = 7;
        break;
    case 6003:
    case 6028:
        mlngPropType = 6;
        // The related ID is taken from the caller's recordset for operation type 3 alone; if it
        // cannot be read, mlngRelID keeps its former value.
        if (lngOperType == 3 && rs)
            vdb::SkipFailure([&] { mlngRelID = long(VbVal(ValueText(rs->Value(QStringLiteral("RelID"))))); });
        break;
    case 6022:
        SetSub(QStringLiteral("Equip_JYJLD"), 6023, QStringLiteral("v_Equip_JYJH"), QStringLiteral("DateN"),
               false);
        break;
    case 6026:
        // This case and the two after it differ just in the sub table: the same sub grid type,
        // related view and date column, with navigation switched off by the last argument.
        mlngPropType = 6;
        SetSub(QStringLiteral("Equip_SYD"), 6028, QStringLiteral("v_EquipMent"), QStringLiteral("BookInDate"),
               false);
        break;
    case 6027:
    case 6073:
        mlngPropType = 6;
        SetSub(QStringLiteral("Equip_IOD"), 6028, QStringLiteral("v_EquipMent"), QStringLiteral("BookInDate"),
               false);
        break;
    case 6053:
        mlngPropType = 6;
        SetSub(QStringLiteral("Equip_DBD"), 6028, QStringLiteral("v_EquipMent"), QStringLiteral("BookInDate"),
               false);
        break;
    default:
        break;
    }
    if (lngOperType == 5) {
        // Mode 1 is set before the status is read, so a missing record or a failed read leaves it
        // at 1. It goes back to 0 just when the current row says it is not submitted or not
        // passed.
        mlngAuthMode = 1;
        vdb::SkipFailure([&] {
            if (mAdoRs && !mAdoRs->EOF_() && !mAdoRs->BOF() &&
                ValueText(mAdoRs->Value(QStringLiteral("AuthStatus"))) == QStringLiteral("未提交/未通过"))
                mlngAuthMode = 0;
        });
    }
}

// The common start of Init and InitEx. The object and the group both begin as the parent, and the
// result begins as 2, the value ProcCancel also sets, so a window closed without another result
// counts as cancelled. The recordset and the sub table fields are not touched.
void dlgInputEx::resetFor(long lngOperType, long lngGridType, long lParentID, long lMsgID) {
    mlngOperType = lngOperType;
    mlngGridType = lngGridType;
    mlngObjID = lParentID;
    mlngGroupID = lParentID;
    mRet = 2;
    mblnLayout = false;
    mblnShowNav = true;
    MsgID = lMsgID;
    mblnSaved = false;
    mlngSoftID = gSoftID;
    mlngPropType = 0;
}

// The counterpart of Init for a window opened from a tree: it keeps the tree instead of a grid,
// makes no choice by grid type, and lets a failure of Clone reach the caller, where Init skips it.
void dlgInputEx::InitEx(long lngOperType, long lngGridType, long lParentID, QTreeWidget* trvView,
                        std::shared_ptr<vdb::Recordset> rs, long lMsgID) {
    resetFor(lngOperType, lngGridType, lParentID, lMsgID);
    mTree = trvView;
    if (rs) mAdoRs = rs->Clone();
    mblnTreeMode = true;
}

// Also writes the parent into the current row of the window's own clone when there is one, so the
// field and the record agree. It therefore belongs after Init or InitEx, which make the clone.
void dlgInputEx::SetPID(long lParentID) {
    mlngPID = lParentID;
    if (mAdoRs && mAdoRs->RecordCount() > 0)
        mAdoRs->SetValue(QStringLiteral("ParentID"), QVariant::fromValue<qlonglong>(lParentID));
}

// The view name is derived from the table name, so Equip_SYD is read through v_Equip_SYD and a
// view of that name must exist. Called from outside, it belongs after Init, which turns navigation
// back on and sets its own sub table for some grid types.
void dlgInputEx::SetSub(const QString& strTalbeSub, long lGridTypeC, const QString& strTableRel,
                        const QString& strDateCode, bool lngShowNav) {
    mstrTableSub = strTalbeSub;
    mstrTableSubView = QStringLiteral("v_") + strTalbeSub;
    mlngGridTypeC = lGridTypeC;
    mstrTableRel = strTableRel;
    mstrDateCode = strDateCode;
    mblnShowNav = lngShowNav;
}

QString dlgInputEx::GetRelPath() const {
    // Starts as the plain parent path, which is what remains when there is no current parent row
    // or its Code cannot be read. With ParentPath A and Code B01 the result is A\B01.
    QString path = ParentPath;
    vdb::SkipFailure([&] {
        if (mRsParent && mRsParent->RecordCount() > 0 && !mRsParent->EOF_() && !mRsParent->BOF())
            path = ParentPath + u'\\' + ValueText(mRsParent->Value(QStringLiteral("Code")));
    });
    return path;
}

void dlgInputEx::SetMtl(const clsMtl& tMtl) {
    if (!mCtrlItems) return;
    // The amount fills two fields, JGAmount and Amount. Every field is set under its own
    // SkipFailure, so one that cannot be set does not stop those after it.
    const std::pair<const char*, QString> fields[] = {
        {"CLCode", tMtl.Code},
        {"CLName", tMtl.name},
        {"Unit", tMtl.Unit},
        {"XHType", tMtl.XHType},
        {"JGAmount", ValueText(tMtl.Amount)},
        {"Amount", ValueText(tMtl.Amount)},
        {"ProductArea", tMtl.ProductArea},
        {"CostPrice", ValueText(tMtl.CostPrice)},
    };
    for (const auto& [field, value] : fields)
        vdb::SkipFailure([&] { mCtrlItems->SetControlText(QString::fromLatin1(field), value); });
}

// Answers true at once when no approval is needed or mlngAuthMode is not 0. Otherwise it looks up
// the user's flow for this grid type and keeps it in mlngFlowID as a side effect; 0 means there is
// none, and the user is told before false is returned.
bool dlgInputEx::IsHasStartFlow() {
    if (NeedAuth != 1 || mlngAuthMode != 0) return true;
    mlngFlowID = mdlDoc::GetUserFlowID(gSession.UserName, int(mlngGridType));
    if (mlngFlowID != 0) return true;
    MsgBox(QStringLiteral("用户") + gSession.UserName + QStringLiteral("无发起流程权限，请联系管理员开通"),
           vbExclamation);
    return false;
}

// The result is set before anything closes, because ShowModalOver reads mRet as soon as the modal
// run ends. The window is hidden first, under the guard of hideClosing; done then ends the modal
// loop. A window that is not modal is just hidden.
void dlgInputEx::ProcCancel() {
    mRet = 2;
    mblnCancel = true;
    hideClosing();
    if (isModal() || windowModality() != Qt::NonModal) done(QDialog::Rejected);
}

void dlgInputEx::hideClosing() {
    // Lives to the end of this function, so it covers the hide call and the window hears later
    // deactivations as usual.
    const DeactivateNoticeStop quiet(this);
    hide();
}

// Runs the window modally and returns mRet, which keeps its start value of 2 unless something sets
// another. Init or InitEx must have been called before. Without an owner the main window is used,
// if there is one.
long dlgInputEx::ShowModalOver(QWidget* owner) {
    if (!owner && mdlLinks::App().mainWindow) owner = mdlLinks::App().mainWindow->Window();
    // Passing the flags along keeps this a window of its own; setParent with the parent alone
    // would clear them and embed the dialog in its owner.
    if (owner && parentWidget() != owner) setParent(owner, windowFlags() | Qt::Dialog);
    // A failed load ends here without showing the window, and the caller gets mRet as it stands.
    if (!Load()) return mRet;
    setWindowModality(Qt::ApplicationModal);
    // Made before the window is shown, so it is in place for the blocked notice, and destroyed
    // when the function returns, after the unblocked one.
    const BlockNoticeStop quiet(this);
    if (const auto& run = mdlLinks::Records().runModal)
        run(*this);
    else
        exec();
    return mRet;
}
