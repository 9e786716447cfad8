// Consumption-mode tools of the order window: the selector buttons between the side grid and the
// lines, the signing frame of a signed bill, and the consumption buttons that the bill's set-up adds
// to the reference bar.
#include "core/error_block.h"
#include "core/msg_box.h"
#include "data/data_scope.h"
#include "data/grid_load.h"
#include "data/grid_order.h"
#include "data/grid_select.h"
#include "data/grid_totals.h"
#include "data/material_line.h"
#include "forms/control_items.h"
#include "platform/grid/flex_grid.h"
#include "stock/hotel/cls_hotel.h"
#include "stock/order_form/dlg_order.h"

#include <QAction>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>

namespace {

// The commands whose windows move rows with the selector buttons.
bool kdSelectorCommand(long msgID) {
    return msgID == 1162 || msgID == 1163 || msgID == 1164 || msgID == 1167 || msgID == 1168;
}

QList<int> kdSelectedRows(vgrid::FlexGrid* grid) {
    QList<int> rows;
    for (int i = 0; i < grid->SelectedRows(); ++i) {
        const int r = grid->SelectedRow(i);
        if (r >= grid->FixedRows() && r < grid->Rows() && !rows.contains(r)) rows << r;
    }
    if (rows.isEmpty() && grid->Row() >= grid->FixedRows() && grid->Row() < grid->Rows()) rows << grid->Row();
    return rows;
}

} // namespace

void dlgOrder::setupKDTools() {
    for (int i = 0; i < 2; ++i)
        connect(cmdSelect[size_t(i)], &QPushButton::clicked, this, [this, i] { cmdSelect_Click(i); });
    connect(grdLeft, &vgrid::FlexGrid::DblClick, this,
            [this] { ErrorBlock(this, "grdLeft_DblClick", {}, [&] { cmdSelect_Click(0); }); });

    // The signing frame lives in the payment frame and shows while "签单" is ticked.
    frameQD = new QFrame(frameFkType);
    frameQD->setObjectName(QStringLiteral("frameQD"));
    frameQD->setFrameShape(QFrame::StyledPanel);
    auto* g = new QGridLayout(frameQD);
    txtUser = new QLineEdit(frameQD);
    txtUser->setObjectName(QStringLiteral("txtUser"));
    txtPwd = new QLineEdit(frameQD);
    txtPwd->setObjectName(QStringLiteral("txtPwd"));
    txtPwd->setEchoMode(QLineEdit::Password);
    txtQDMoney = new QLineEdit(frameQD);
    txtQDMoney->setObjectName(QStringLiteral("txtQDMoney"));
    cmdQDOK = new QPushButton(QStringLiteral("确定"), frameQD);
    cmdQDOK->setObjectName(QStringLiteral("cmdOK"));
    cmdQDExit = new QPushButton(QStringLiteral("取消"), frameQD);
    cmdQDExit->setObjectName(QStringLiteral("cmdExit"));
    g->addWidget(new QLabel(QStringLiteral("用户"), frameQD), 0, 0);
    g->addWidget(txtUser, 0, 1);
    g->addWidget(new QLabel(QStringLiteral("密码"), frameQD), 1, 0);
    g->addWidget(txtPwd, 1, 1);
    g->addWidget(new QLabel(QStringLiteral("签单金额"), frameQD), 2, 0);
    g->addWidget(txtQDMoney, 2, 1);
    g->addWidget(cmdQDOK, 3, 0);
    g->addWidget(cmdQDExit, 3, 1);
    if (QLayout* l = frameFkType->layout()) l->addWidget(frameQD);
    frameQD->hide();
    connect(cmdQDOK, &QPushButton::clicked, this, [this] { cmdQDOK_Click(); });
    connect(cmdQDExit, &QPushButton::clicked, this, [this] { cmdQDExit_Click(); });

    // The bill's set-up adds its buttons to the reference bar later: one dispatch by key for all.
    connect(tbrRelOper, &QToolBar::actionTriggered, this, [this](QAction* a) {
        if (!a || a->menu()) return;
        const QString key = a->objectName().isEmpty() ? a->data().toString() : a->objectName();
        ErrorBlock(this, "tbrRelOper_ButtonClick", key, [&] { tbrRelOper_ButtonClick(key); });
    });
}

void dlgOrder::tbrRelOper_ButtonClick(const QString& key) {
    const QString k = key.toLower();
    // The reference button and its menu items have their own handlers.
    const bool fees = mlngOrderType >= 60 && mlngOrderType <= 2000;
    if (k == QLatin1String("add"))
        fees ? ProcAddDelFee(2) : ProcAddDelMtl(2);
    else if (k == QLatin1String("delete"))
        fees ? ProcAddDelFee(4) : ProcAddDelMtl(4);
    else if (k == QLatin1String("addlike"))
        ProcReturnXF();
    else if (k == QLatin1String("printnew"))
        ProcPrintPreview(0, 0, 0, 1);
}

void dlgOrder::cmdSelect_Click(int index) {
    ErrorBlock(this, "cmdSelect_Click", index, [&] {
        if (index < 0 || index > 1) return;
        if (!mbKDMode) {
            // An order window: the button takes the goods of the tree's current node.
            if (index == 0) treeNavigate_DblClick();
            return;
        }
        if (!kdSelectorCommand(mlngMsgID)) return;
        if (mlngMsgID == 1167 || mlngMsgID == 1168) {
            // Joining takes whole places; splitting takes the places joined under a main one.
            if (index == 0)
                mdlFile::GridSelSrcToDst(grdLeft, grdPage, mlngMsgID == 1167, false);
            else
                mdlFile::GridSelDstToSrc(grdPage, grdLeft);
            mdlGridEx::RefreshGridRowNo(grdPage);
            mbChanged = true;
            return;
        }
        if (index != 0) return;
        if (!grdLeft->isVisible() || grdLeft->Rows() <= grdLeft->FixedRows()) {
            treeNavigate_DblClick();
            return;
        }
        // The side grid lists places: each selected one becomes a room line.
        const QList<int> rows = kdSelectedRows(grdLeft);
        if (rows.isEmpty()) {
            MsgBox(QStringLiteral("请选择要增加的房间！"), vbExclamation);
            return;
        }
        for (const int r : rows) {
            clsMtl line;
            mdlMtl::UpdateGridRowToMtl(grdLeft, r, line);
            if (line.Code.isEmpty()) continue;
            line.IsRoom = true;
            if (line.Amount == 0) line.Amount = 1;
            InsertMtl(line);
        }
    });
}

void dlgOrder::cmdQDOK_Click() {
    ErrorBlock(this, "cmdOK_Click", {}, [&] {
        if (!mcHotel) return;
        const QString text = txtQDMoney->text().trimmed();
        bool ok = false;
        const double money = text.isEmpty() ? 0 : text.toDouble(&ok);
        if (!text.isEmpty() && !ok) {
            MsgBox(QStringLiteral("签单金额必须是数字！"), vbExclamation);
            txtQDMoney->setFocus();
            return;
        }
        if (money < 0) {
            MsgBox(QStringLiteral("签单金额不能小于0！"), vbExclamation);
            txtQDMoney->setFocus();
            return;
        }
        // A signed amount is credit: the user who signs for it proves who they are.
        bool unused = false;
        if (money > 0 && !mdlSystem::CheckUserPwd(txtUser->text().trimmed(), txtPwd->text(), 0, 0, unused)) {
            txtPwd->clear();
            (txtUser->text().trimmed().isEmpty() ? txtUser : txtPwd)->setFocus();
            return;
        }
        txtPwd->clear();
        frameQD->hide();
        clsHotel& h = *mcHotel;
        h.QDMoney = money;
        // What is not signed for is still to be paid.
        h.BKZFMoney = h.SSMoney();
        if (mCtrlItems) {
            mCtrlItems->SetControlText(QStringLiteral("SSMoney"), QString::number(h.SSMoney()));
            mCtrlItems->SetControlText(QStringLiteral("BKZFMoney"), QString::number(h.BKZFMoney));
            mCtrlItems->SetControlText(QStringLiteral("ZLMoney"), QString::number(h.GetZLMoney()));
        }
        mbChanged = true;
    });
}

void dlgOrder::cmdQDExit_Click() {
    frameQD->hide();
}
