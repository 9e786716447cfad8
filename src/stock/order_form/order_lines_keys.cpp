// The buttons drawn inside the detail grid's goods-code and price cells, the pickers of the voucher
// lines' subject and memo cells, and the detail grid's keys.
#include "app/main_window_link.h"
#include "app/session.h"
#include "app/user_settings.h"
#include "core/error_block.h"
#include "data/dlg_type_set.h"
#include "data/grid_order.h"
#include "data/grid_select.h"
#include "data/grid_totals.h"
#include "data/material_line.h"
#include "data/pop_parms.h"
#include "forms/control_items.h"
#include "forms/field_widgets.h"
#include "platform/db/db_error.h"
#include "platform/grid/flex_grid.h"
#include "platform/vb/vb_error.h"
#include "records/records_links.h"
#include "stock/dlg_price.h"
#include "stock/mtl_stock.h"
#include "stock/order_form/dlg_order.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QToolBar>
#include <QTreeWidget>

namespace {

// The button pictures drawn into a cell (up and pressed); only the pressed one's width matters.
QPixmap cellButtonPicture(bool pressed) {
    // A new QPixmap holds undefined pixels, so it is cleared to transparent before the painter
    // opens on it.
    QPixmap pic(16, 16);
    pic.fill(Qt::transparent);
    QPainter p(&pic);
    p.setPen(pressed ? Qt::darkGray : Qt::gray);
    p.setBrush(pressed ? QColor(200, 200, 200) : QColor(235, 235, 235));
    // With a one-pixel pen a 15 by 15 rectangle paints pixels 0 to 15, which fills the 16-pixel
    // picture exactly; a size of 16 would push the right and bottom edges out of it.
    p.drawRect(0, 0, 15, 15);
    p.setPen(Qt::black);
    for (int x : {4, 7, 10})
        p.drawPoint(x, pressed ? 9 : 8);
    return pic;
}

// Gives null when the window has no label of that name, so callers must test the result.
QLabel* buttonLabel(const QWidget* owner, const char* name) {
    return owner->findChild<QLabel*>(QString::fromLatin1(name));
}

// A runModal link, when set, takes the place of exec(). Callers read the dialog's result fields
// right after this returns, so a link has to come back only once the dialog is finished.
template <class D> void runModalDialog(D& dlg) {
    if (const auto& run = mdlLinks::Records().runModal)
        run(dlg);
    else
        dlg.exec();
}

} // namespace

// Handles the left button only. Row and column come from the grid's own mouse position; x, in
// twips, serves only to tell whether the click hit the button at the cell's right edge.
void dlgOrder::grdPage_BeforeMouseDown(int button, int, int x, int) {
    if (button != 1) return;
    ErrorBlock(this, "grdPage_BeforeMouseDown", {}, [&] {
        const int r = grdPage->MouseRow(), c = grdPage->MouseCol();
        if (r < grdPage->FixedRows() || c < 0) return;
        QLabel* dn = buttonLabel(this, "imgBtnDn");
        if (dn && dn->pixmap().isNull()) {
            dn->setPixmap(cellButtonPicture(true));
            if (QLabel* up = buttonLabel(this, "imgBtnUp")) up->setPixmap(cellButtonPicture(false));
        }
        const QRect cell = grdPage->CellRect(r, c);
        const int buttonWidth = grdPage->PxToTwips(dn ? dn->pixmap().width() : 16);
        // QRect::right() is the last pixel inside the cell, hence the +1. At 15 twips a pixel, a
        // cell with right() 199 ends at 3000 twips and a 16-pixel button is 240 wide: x = 2800
        // leaves 200 and hits the button, x = 2700 leaves 300 and misses.
        const bool onButton = grdPage->PxToTwips(cell.right() + 1) - x <= buttonWidth;
        const QString k = grdPage->ColKey(c).toLower();
        if (k == QLatin1String("price") || k == QLatin1String("cjprice"))
            showPriceDialog(r, c, onButton);
        else if (k == QLatin1String("clcode"))
            showGoodsPopup(r, c, onButton);
        else if (k != QLatin1String("color") && k != QLatin1String("amount"))
            grdPage->SetCell(vgrid::CellSetting::Picture, r, c, QVariant());
    });
}

// A click beside the button only draws it. A click within the button's width goes on to the dialog
// even if no picture was there yet, because onButton is worked out from the position alone.
void dlgOrder::showPriceDialog(int r, int c, bool onButton) {
    if (mlngPropType != 1) return;
    const MtlPtr line = lineOfRow(r);
    if (!line || line->IsSaved) return;
    grdPage->SetCell(vgrid::CellSetting::PictureAlignment, r, c, vgrid::Align::RightCenter);
    grdPage->SetCell(vgrid::CellSetting::Picture, r, c, cellButtonPicture(false));
    if (!onButton) return;
    dlgPrice price(mdlMainWnd::Owner());
    price.Init(*line);
    runModalDialog(price);
    if (price.mRet == 1 && price.mcMtl) {
        // The dialog's record replaces the one on the row, so it has to be attached before
        // UpdateTailGridByRow, which is told only the grid and the row. From here on the local
        // line is the old record.
        mdlGridEx::SetRowRecord(grdPage, r, price.mcMtl);
        price.mcMtl->IsSaved = false;
        if (mlngOperType == 3) price.mcMtl->EditFlag = 1;
        mdlMtl::UpdateTailGridByRow(grdPage, r);
        markChanged();
    }
    grdPage->SetCell(vgrid::CellSetting::Picture, r, c, cellButtonPicture(true));
    // Runs after a cancelled dialog too; only markChanged depends on an accepted price.
    CalcOrderMtlPrice();
    grdPage->SetCell(vgrid::CellSetting::Picture, r, c, QVariant());
}

// Works like showPriceDialog up to the button test, but creates the order first if there is none,
// and removes the picture from a saved line instead of leaving the cell as it is.
void dlgOrder::showGoodsPopup(int r, int c, bool onButton) {
    if (mlngPropType != 1) return;
    if (!mcOrder) ProcOrder(2, true);
    const MtlPtr held = lineOfRow(r);
    if (!held) return;
    if (held->IsSaved) {
        grdPage->SetCell(vgrid::CellSetting::Picture, r, c, QVariant());
        return;
    }
    grdPage->SetCell(vgrid::CellSetting::PictureAlignment, r, c, vgrid::Align::RightCenter);
    grdPage->SetCell(vgrid::CellSetting::Picture, r, c, cellButtonPicture(false));
    if (!onButton) return;
    // Types 60 to 2100 get no goods popup: 59 and 2101 open it, 60 and 2100 only have the button
    // drawn and cleared.
    if (mlngOrderType < 60 || mlngOrderType > 2100) {
        // ProcFindMtl works on the grid's current row, so the clicked row must be current before
        // the popup can answer Find.
        grdPage->SetRow(r);
        // Goes in as the present code and comes back as the choice: empty blanks the line, "Find"
        // opens the goods search, anything else is looked up as a goods code.
        QString result = held->Code;
        if (mdlGridEx::ShowPopEditor(grdPage, QStringLiteral("CLCode"), QStringLiteral("请选择商品"), result,
                                     2)) {
            MtlPtr line = held;
            if (result.isEmpty()) {
                line = std::make_shared<clsMtl>();
                // The replacement keeps the row's identity: a line with ID 57 stays 57, and one
                // with ID 0 becomes -1.
                line->ID = held->ID != 0 ? held->ID : -1;
                mdlMtl::UpdateMtlToGrid(grdPage, line, r, true);
            } else if (result == QLatin1String("Find")) {
                ProcFindMtl();
            } else {
                line = mdlMtl::GetMtlByKey(result, int(mlngBusinessType),
                                           mcOrder ? mcOrder->Customer : QString(), QStringLiteral("Code"));
                const double agio = mcOrder ? mcOrder->Agio : 0;
                // A discount of 0, or no order at all, counts as 1, so the goods are not priced at
                // nothing; an order discount of 0.9 is passed on as 0.9.
                line->SetAgio(agio == 0 ? 1 : agio);
                line->Amount = 1;
                line->ID = held->ID != 0 ? held->ID : -1;
                line->BillCode = mcOrder ? mcOrder->Code : QString();
                if (mlngOperType == 3) line->EditFlag = 1;
                mdlMtl::UpdateMtlToGrid(grdPage, line, r, true);
            }
            grdPage->SetIsCollapsed(r, vgrid::Collapse::Collapsed);
            // Type 56 also needs the stock figure of the new line. An order without a warehouse
            // takes it from the InCK control first, and keeps it.
            if (mlngOrderType == 56 && mcOrder) {
                if (mcOrder->InCK.isEmpty())
                    if (ControlItem* ck = mCtrlItems ? mCtrlItems->GetItem(QStringLiteral("InCK")) : nullptr)
                        mcOrder->InCK = ck->Text();
                mdlMtl::UpdateCKKC(grdPage, mcOrder->InCK, *line, r, QString());
            }
            CalcOrderMtlPrice();
            mdlGridEx::LoadDetailGridByRs(grdPage, grdSum);
            if (result != QLatin1String("Find")) markChanged();
        }
    }
    grdPage->SetCell(vgrid::CellSetting::Picture, r, c, cellButtonPicture(true));
    grdPage->SetCell(vgrid::CellSetting::Picture, r, c, QVariant());
}

void dlgOrder::grdPage_CellButtonClick(int row, int col) {
    if (mstrOrderTable.isEmpty()) return;
    ErrorBlock(this, "grdPage_CellButtonClick", row, [&] {
        const QString k = grdPage->ColKey(col).toLower();
        if (k == QLatin1String("subcode") || k == QLatin1String("subname")) {
            dlgTypeSet picker(mdlMainWnd::Owner());
            picker.Init(QStringLiteral("191K"), gSession.DbConn, QStringLiteral("CW_SubjectNew"), false);
            picker.SetGridShowTree(1);
            picker.SetParentInfo(this, nullptr);
            if (!picker.Form_Load()) return;
            runModalDialog(picker);
            if (picker.ModalResult == 1 && picker.treeRight && picker.treeRight->currentItem()) {
                const QString node = picker.treeRight->currentItem()->text(0);
                // The node text is split at the first bar: "1001|Cash" gives bar 4, code "1001"
                // and name "Cash". A node without a bar raises before either cell is written, so
                // the row never gets half a subject.
                const int bar = node.indexOf(QLatin1Char('|'));
                if (bar < 0)
                    vb::Err().Raise(vb::ErrNo::InvalidArgument, QStringLiteral("科目节点没有编码：") + node);
                const int codeCol = grdPage->ColIndex(QStringLiteral("SubCode"));
                const int nameCol = grdPage->ColIndex(QStringLiteral("SubName"));
                if (codeCol >= 0) grdPage->SetTextMatrix(row, codeCol, node.left(bar));
                if (nameCol >= 0) grdPage->SetTextMatrix(row, nameCol, node.mid(bar + 1));
                markChanged();
            }
        } else if (k == QLatin1String("certmemo")) {
            dlgTypeSet picker(mdlMainWnd::Owner());
            picker.Init(QStringLiteral("193K"), gSession.DbConn, QStringLiteral("Pub_TypeDetail"), false);
            picker.SetParentInfo(this, nullptr);
            if (!picker.Form_Load()) return;
            runModalDialog(picker);
            // Here the choice is the current row of the picker's grid, not a tree node; a header
            // row or a missing Name column leaves the memo and the changed mark alone.
            if (picker.ModalResult == 1) {
                const int nameCol = picker.grdPage->ColIndex(QStringLiteral("Name"));
                const int pr = picker.grdPage->Row();
                if (nameCol >= 0 && pr >= picker.grdPage->FixedRows()) {
                    grdPage->SetTextMatrix(row, col, picker.grdPage->TextMatrix(pr, nameCol));
                    markChanged();
                }
            }
        }
    });
}

void dlgOrder::grdPage_KeyDown(int keyCode, int shift) {
    ErrorBlock(mdlFile::LogSource(QStringLiteral("grdPage")), "grdPage_KeyDownEx", keyCode, [&] {
        // A locked order's cells stay as they are: no key opens one for editing.
        if (grdPage->Editable() != 0) mdlFile::GridKeyClearCell(grdPage, keyCode, shift);
        // 45 is Insert. Order types up to 59 add a goods line, types from 60 a fee line; the Down
        // key below makes the same split with the test turned round.
        if (keyCode == 45) {
            mlngOrderType > 59 ? ProcAddDelFee(2) : ProcAddDelMtl(2);
        } else if (keyCode == 40 && grdPage->Rows() == grdPage->Row() + 1 && gSettings.KeyDownAppend == 1) {
            mlngOrderType < 60 ? ProcAddDelMtl(2) : ProcAddDelFee(2);
        }
    });
}

void dlgOrder::grdPage_KeyUp(int keyCode, int) {
    if (keyCode == 13) mdlGridEx::GridKeyEnter(grdPage, gSettings.KeyEnter);
}

void dlgOrder::grdPage_AfterRowColChange(int oldRow, int oldCol, int newRow, int newCol) {
    if ((oldRow == newRow && oldCol == newCol) || newRow < grdPage->FixedRows()) return;
    if (mlngMsgID != 1164) return;
    vdb::SkipFailure([&] {
        auto line = std::dynamic_pointer_cast<clsMtl>(mdlGridEx::RowRecordOf(grdPage, newRow));
        if (!line) return;
        for (QAction* a : tbrRelOper->actions()) {
            // A saved line with amount 3 enables AddLike and disables Delete; a saved line with
            // amount -1 disables both; an unsaved line allows only Delete. A row without a goods
            // record returns earlier and leaves both actions as they were.
            if (a->objectName() == QLatin1String("AddLike")) a->setEnabled(line->Amount > 0 && line->IsSaved);
            if (a->objectName() == QLatin1String("Delete")) a->setEnabled(!line->IsSaved);
        }
    });
}
