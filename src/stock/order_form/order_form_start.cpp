// The order window's start-up and close, a new order, the save through the whole-order save, and
// the commands of its toolbars and keys.
#include "app/session.h"
#include "app/sys_parms.h"
#include "app/toolbar_keys.h"
#include "app/user_settings.h"
#include "app/window_placement.h"
#include "core/error_block.h"
#include "core/msg_box.h"
#include "core/not_available.h"
#include "data/grid_apply.h"
#include "data/grid_totals.h"
#include "data/grid_value_lists.h"
#include "data/material_line.h"
#include "data/tree_index.h"
#include "forms/control_items.h"
#include "forms/default_reports.h"
#include "media/draw_pics.h"
#include "platform/grid/flex_grid.h"
#include "security/perm_check.h"
#include "stock/order_controls.h"
#include "stock/order_derived.h"
#include "stock/order_form/dlg_order.h"
#include "stock/order_kinds.h"
#include "stock/order_numbers.h"
#include "stock/order_save_service.h"
#include "stock/order_writes.h"

#include <QAction>
#include <QCheckBox>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateTime>
#include <QDateTimeEdit>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTimer>
#include <QListWidget>
#include <QPushButton>
#include <QToolBar>

// Runs the order window from first show to close. The first show runs Form_Load, which dresses the
// toolbars and grids and lets StartOrder begin a new order or load the one given in mcOrder; later
// shows stop at mbStarted. Toolbar actions reach runToolKey by their object names, and keys reach
// RunCommand by number. mbLoaded keeps markChanged quiet while the window fills itself, and
// mbChanged then decides whether NewOrder and Form_Unload ask about saving. The controls must
// exist before the first show.
void dlgOrder::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    if (mbStarted) return;
    mbStarted = true;
    Form_Load();
    Timer1->start();
    // The saved pane sizes are put back once, when the window first shows; later layouts keep what
    // the user dragged.
    ElcMain_Layout();
}

// mbLoaded is cleared first so that values written into the controls here do not mark the order as
// changed. The grid layouts come next, then the order itself, then the options.
void dlgOrder::Form_Load() {
    mbLoaded = false;
    lblOrderName->setText(mstrCaption);
    mbSaved = false;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    ErrorBlock(this, "Form_Load", {}, [&] {
        for (QToolBar* bar : {tbrTop[0], tbrProp, tbrTop[1], tbrTop[2], tbrRelOper}) mdlSystem::InitToolbarIcons(bar);
        QString relCaption;
        QAction* rel = ToolButton(QStringLiteral("relorder"));
        const bool relShown = mdlJxc::GetRelCmdCaption(mlngOrderType, relCaption);
        rel->setVisible(relShown);
        // The designed caption stays when LanMul and LanKind are both 1; in other cases the
        // caption filled in by GetRelCmdCaption replaces it.
        if (!(gSession.LanMul == 1 && gSession.LanKind == 1)) rel->setText(relCaption);
        setTabOrder(dtpDate, txtCode);
        chkFZUnit->hide();
        chkFZUnit->setChecked(gSettings.UseFZUnit == 1);
        // A child grid type of 0 stands for a kind without order lines: no layout is applied and
        // the two line toolbars are hidden.
        if (mlngChildGridType != 0) {
            // The parameter name carries the grid type, so type 12 reads fieldcrypt12.
            mstrCryptFields = mdlSystem::GetParmValue(QStringLiteral("fieldcrypt") + QString::number(mlngChildGridType),
                                                      QString())
                                  .toString();
            mdlGridEx::GridApplyDisp(grdPage, int(mlngChildGridType), true, int(mlngMsgID));
            mdlGridEx::GridApplyDisp(grdSum, int(mlngChildGridType), false, int(mlngMsgID));
            // Kind 9 uses side grid layout 92 and swaps the Audit button for Auth, which has the
            // same caption but another key and so another command. Form_Unload saves the column
            // widths under the layout number chosen here.
            if (mlngOrderType == 9) {
                mlngDetailGridType = 92;
                ToolButton(QStringLiteral("Audit"))->setVisible(false);
                ToolButton(QStringLiteral("Auth"))->setVisible(true);
            } else {
                mlngDetailGridType = 90;
            }
            mdlGridEx::GridApplyDisp(grdDetail, int(mlngDetailGridType), true, 0);
            mdlGridEx::GridApplyDisp(grdDetailSum, int(mlngDetailGridType), false, 0);
            if (mlngDetailGridType == 90) grdDetail->SetEditable(2); // scanned quantities are typed in
            mdlGridEx::InitGridComboList(grdPage, int(mlngChildGridType), true);
        } else {
            tbrProp->hide();
            tbrRelOper->hide();
        }
        // The layouts have been applied by now, so the total grids are set back to a single row
        // that is not a heading.
        grdSum->SetFixedRows(0);
        grdSum->SetRows(1);
        grdDetailSum->SetFixedRows(0);
        grdDetailSum->SetRows(1);
        mdlRpt::LoadDftRptList(int(mlngOrderType), mstrRptFileName, *cmbFile);
        // The dynamic controls come before StartOrder, which puts the order's values into them.
        InitDynamicControl();
        StartOrder();
        SetToolbarState();
        readOptions();
        chkMergeCode->setVisible(mlngPropType == 1);
        chkPrintGroup->hide();
        // From here on markChanged takes effect; clearing mbChanged next makes the order as loaded
        // count as unchanged.
        mbLoaded = true;
        mbChanged = false;
        ToolButton(QStringLiteral("sizecols"))->setVisible(false);
        chkGCLInPutType->hide();
        if (QMenu* menu = rel->menu()) {
            for (QAction* item : menu->actions()) item->setVisible(false);
            // Every item was hidden above, so at most one comes back: relxsdd for kind 1, relcgjh
            // for kind 31, and none for other kinds.
            const char* shown = mlngOrderType == 1 ? "relxsdd" : mlngOrderType == 31 ? "relcgjh" : nullptr;
            if (shown)
                for (QAction* item : menu->actions())
                    if (item->objectName() == QLatin1String(shown)) item->setVisible(true);
        }
        if (mlngSeeMode == 1)
            setWindowTitle(mstrCaption + QStringLiteral("[查看模式]"));
        else if (mlngSeeMode == 2)
            setWindowTitle(mstrCaption + QStringLiteral("[查找模式]"));
        else
            setWindowTitle(mstrCaption);
        // View and find windows keep their own position: ID 25 uses the key 25, or 25_1 when
        // mlngSeeMode is not 0. Form_Unload must build the same key, or the saved position is not
        // found again.
        mdlReg::LoadFormPosEx(*this, QString::number(mlngID) + (mlngSeeMode != 0 ? QStringLiteral("_1") : QString()));
        ToolButton(QStringLiteral("Design"))->setVisible(false);
    });
    // A start that failed before the options were read leaves mbLoaded false: the header's rules
    // stay off on a window that was only partly built.
    QApplication::restoreOverrideCursor();
}

// Takes one of three ways: no order given begins a new one, a stored order is loaded, and a number
// not found begins a new order with the partner's fields copied over.
void dlgOrder::StartOrder() {
    if (mlngOrderType == 3 || (mlngOrderType >= 46 && mlngOrderType <= 48)) {
        for (QWidget* w : std::initializer_list<QWidget*>{lblFlag, lblAuthMan, lblAuthDate, txtAuthDate, txtAuthMan})
            w->hide();
    }
    if (!mcOrder) {
        ProcOrder(2, true);
    } else {
        std::shared_ptr<vdb::Recordset> rs;
        if (mdlJxc::GetOrderInfo(*mcOrder, mcOrder->OrderType(), rs)) {
            // The copy is taken before the window is filled, so mcOrderOld holds the order as it
            // was read.
            mcOrderOld = mcOrder->Clone();
            LoadUIFromOrder(mcOrder);
        } else {
            // A number that is not stored begins a new order for the same partner.
            const clsOrder given = *mcOrder;
            // Cleared before ProcOrder because an order with a number, no ID and no stored record
            // is what NewOrder takes for a new order already on screen.
            mcOrder.reset();
            ProcOrder(2, true);
            if (mcOrder) {
                mcOrder->Customer = given.Customer;
                mcOrder->CustomerCode = given.CustomerCode;
                mcOrder->Vender = given.Vender;
                mcOrder->Agio = given.Agio;
                mcOrder->MemGrade = given.MemGrade;
                // The partner's fields were set after the new order was shown, so the controls are
                // filled a second time.
                mdlJxc::LoadOrderToCtrls(mCtrlItems.get(), mcOrder.get());
            }
        }
    }
    // Comes after the order is loaded, since NewOrder writes its own state text into lblFlag and
    // would replace the message.
    if (mlngModal == 1) {
        QFont f = lblFlag->font();
        f.setPointSize(9);
        lblFlag->setFont(f);
        lblFlag->setText(mstrMsg);
    }
    mdlJxc::InitOperCmds(tbrTop[0], mlngOrderType);
    if (mcOrder) mdlJxc::InitOperCmdsSC(tbrTop[0], mlngOrderType, *mcOrder);
}

void dlgOrder::NewOrder() {
    // An order that has a number but is not stored yet is already a new one, so asking again keeps
    // it and draws no further number.
    if (mcOrder && !mcOrder->Code.isEmpty() && mcOrder->ID == 0 && !mdlJxc::IsExistOrder(*mcOrder)) return;
    // The new order is begun whatever the save's checks said; a write that failed keeps the order
    // on screen, as nothing of it was stored.
    if (mbChanged && MsgBox(QStringLiteral("单据已经改变，是否保存当前单据?"), vbYesNo | vbQuestion) == vbYes &&
        !ProcSaveOrder(false) && mbSaveWriteFailed)
        return;
    auto order = std::make_shared<clsOrder>();
    order->SetOrderType(mlngOrderType);
    order->OperType = 2;
    mlngOperType = 2;
    if (mCtrlItems) mCtrlItems->ClearText();
    // One reading of the clock serves both the number's date and the bill date, so the two cannot
    // differ around midnight.
    const QDateTime now = QDateTime::currentDateTime();
    QString format = mstrCodeFormat, date = now.toString(QStringLiteral("yyyy-MM-dd"));
    order->Code = mdlSystem::GetNewOrderCode(mlngOrderType, mstrPreCode, format, date);
    order->BillMan = gSession.UserName;
    order->Branch = gSession.CurDept;
    order->BillDate = now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    order->InOutType = mlngInOutType;
    order->EmpMan = gSession.UserName;
    order->OrderCaption = mstrCaption;
    order->ObjID = mlngObjID;
    mcOrder = order;
    LoadUIFromOrder(mcOrder);
    lblFlag->setText(QStringLiteral("未审核"));
    clearLines();
    // Cleared last, because filling the controls and emptying the lines may have marked the order
    // as changed.
    mbChanged = false;
}

// Cutting the grid to its fixed rows drops the lines and keeps the heading: with one fixed row and
// 20 lines, 21 rows become 1.
void dlgOrder::clearLines() {
    grdPage->SetRows(grdPage->FixedRows());
    mdlGridEx::LoadDetailGridByRs(grdPage, grdSum);
}

// Connects the actions present at this moment, so the toolbars must be filled first. Actions with
// the same key, such as the two PrintPreview buttons, run the same command.
void dlgOrder::setupCommands() {
    for (QToolBar* bar : {tbrTop[0], tbrTop[1], tbrTop[2]})
        for (QAction* a : bar->actions())
            if (!a->isSeparator())
                connect(a, &QAction::triggered, this, [this, key = a->objectName()] { runToolKey(key); });
    setupRelOper();
    connect(cmdBrow, &QPushButton::clicked, this, [this] { cmdBrow_Click(); });
    setupTopMenus();
    setupKDTools();
    connect(lstProp, &QListWidget::itemDoubleClicked, this, [this] {
        if (gSession.DbConn) mdlDraw::ListViewOpenPic(lstProp, *gSession.DbConn, mstrOrderTable + QStringLiteral("FJ"));
    });
}

// An id of 0 means the key is not a command and goes on to QDialog; a P without Ctrl ends there
// too. Escape is taken here as command 7, so QDialog does not reject the window by itself.
void dlgOrder::keyPressEvent(QKeyEvent* e) {
    const bool ctrl = e->modifiers() & Qt::ControlModifier;
    long id = 0;
    switch (e->key()) {
    case Qt::Key_F3: id = 5; break;
    case Qt::Key_F4: id = 6; break;
    case Qt::Key_F5:
    case Qt::Key_F7:
    case Qt::Key_F8: id = 1; break;
    case Qt::Key_F9: id = 2; break;
    case Qt::Key_F10: id = 3; break;
    case Qt::Key_Escape: id = 7; break;
    case Qt::Key_P: id = ctrl ? 8 : 0; break;
    default: break;
    }
    if (id == 0) {
        QDialog::keyPressEvent(e);
        return;
    }
    e->accept();
    RunCommand(id);
}

void dlgOrder::closeEvent(QCloseEvent* e) {
    // A window that was not started or set up has no order to ask about and no layout worth
    // storing, so it closes at once.
    if (!mbStarted || !mbInitOK) {
        QDialog::closeEvent(e);
        return;
    }
    if (!Form_Unload()) {
        e->ignore();
        return;
    }
    QDialog::closeEvent(e);
}

// Returns true when the window may close. Answering yes to the question saves and keeps the window
// open; answering no goes on to close without the changes. The question is left out for audited
// orders, for view and find windows and for the five kinds listed.
bool dlgOrder::Form_Unload() {
    const long kind = mlngOrderType;
    const bool noQuestion = kind == 2105 || kind == 2109 || kind == 2110 || kind == 2205 || kind == 2210;
    if (mcOrder && mcOrder->CheckFlag == 0 && mbChanged && !noQuestion && mlngSeeMode == 0 &&
        MsgBox(QStringLiteral("单据已经改变，是否保存当前单据?"), vbYesNo | vbQuestion) == vbYes) {
        // The window stays open on the saved order, whatever the save's result.
        ProcSaveOrder(false);
        return false;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    ErrorBlock(this, "Form_Unload", {}, [&] {
        mdlReg::SaveFormPosEx(*this, QString::number(mlngID) + (mlngSeeMode != 0 ? QStringLiteral("_1") : QString()));
        if (mlngChildGridType != 0) mdlGridEx::SaveGridColWidth(grdPage, int(mlngChildGridType));
        if (mlngDetailGridType > 0) mdlGridEx::SaveGridColWidth(grdDetail, int(mlngDetailGridType));
        savePanes();
        writeOptions();
        mdlSystem::UpdateOrderCodeFlag(mlngOrderType, -1);
    });
    // Stands outside the error block, so the timer stops and the controls are released even when
    // storing the settings failed.
    Timer1->stop();
    if (mCtrlItems) mCtrlItems->Clear();
    mCtrlItems.reset();
    QApplication::restoreOverrideCursor();
    return true;
}

void dlgOrder::markChanged() {
    if (mbLoaded) mbChanged = true;
}

// Lends plain pointers to the grids, the control items and the current order. It is built anew for
// each calculation because NewOrder replaces mcOrder and Form_Unload resets mCtrlItems; a kept
// copy could point to released objects.
mdlOrderForm::OrderMoneyView dlgOrder::moneyView() {
    mdlOrderForm::OrderMoneyView v;
    v.grdPage = grdPage;
    v.grdSum = grdSum;
    v.items = mCtrlItems.get();
    v.order = mcOrder.get();
    v.orderType = mlngOrderType;
    v.propType = mlngPropType;
    return v;
}

void dlgOrder::CalcOrderMtlPrice() {
    // A list of scanned codes adds up its lines once, at its end.
    if (mBarBatch) return;
    mdlOrderForm::CalcOrderMtlPrice(moneyView());
}
void dlgOrder::CalcOrderFeePrice(const QString& strKey) { mdlOrderForm::CalcOrderFeePrice(moneyView(), strKey); }
void dlgOrder::UpdateAllMtlByKey(const QString& strKey, double dValue) {
    mdlOrderForm::UpdateAllMtlByKey(moneyView(), strKey, dValue);
}
// Works on the line passed in and needs no view of the window, unlike the calculations above.
void dlgOrder::UpdateMtlAgio(clsMtl& cMtl, double dAgio, const QString& strAgioList) {
    mdlOrderForm::UpdateMtlAgio(cMtl, dAgio, strAgioList);
}

vgrid::FlexGrid* dlgOrder::RenumberGrid() { return grdPage; }
