// Lines of the order window from the goods pickers and the line toolbars: a picked goods item into
// the header or as a line, the current line replaced, lines added and deleted, import and export of
// the lines, the attachment toolbar and the two quick-entry modes.
#include "app/session.h"
#include "app/user_settings.h"
#include "core/error_block.h"
#include "core/msg_box.h"
#include "core/not_available.h"
#include "data/dlg_input.h"
#include "data/grid_load.h"
#include "data/grid_order.h"
#include "data/grid_totals.h"
#include "data/grid_write.h"
#include "data/material_line.h"
#include "forms/control_items.h"
#include "forms/field_widgets.h"
#include "media/draw_pics.h"
#include "platform/db/db_error.h"
#include "platform/grid/flex_grid.h"
#include "records/records_links.h"
#include "security/perm_check.h"
#include "stock/hotel/cls_hotel.h"
#include "stock/mtl_lookup.h"
#include "stock/mtl_stock.h"
#include "stock/order_fee.h"
#include "stock/order_form/dlg_order.h"
#include "stock/order_form/order_barcode_batch.h"
#include "stock/order_form/order_lines_links.h"
#include "stock/price_bom.h"

#include <QAction>
#include <QComboBox>
#include <QDateTime>
#include <QFrame>
#include <QGridLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QToolBar>

namespace {

QAction* barButton(QToolBar* bar, const QString& key) {
    if (!bar) return nullptr;
    for (QAction* a : bar->actions()) {
        if (a->objectName().compare(key, Qt::CaseInsensitive) == 0) return a;
        if (QMenu* menu = a->menu())
            for (QAction* item : menu->actions())
                if (item->objectName().compare(key, Qt::CaseInsensitive) == 0) return item;
    }
    return nullptr;
}

void setHeaderText(ControlItems* items, const char* field, const QString& text) {
    if (!items) return;
    if (ControlItem* item = items->GetItem(QString::fromLatin1(field))) item->SetText(text);
}

QString amountText(double v) {
    return mdlGridEx::SumText(v);
}

} // namespace

QAction* dlgOrder::PropButton(const QString& key) const {
    return barButton(tbrProp, key);
}
QAction* dlgOrder::PropExButton(const QString& key) const {
    return barButton(tbrPropEx, key);
}

void dlgOrder::SetMtl(const clsMtl& picked) {
    MtlPtr line = picked.Clone();
    if (mlngPickMode == 1) {
        txtCLCode->setText(line->Code);
        txtCLName->setText(line->name);
        cmbUnit->setCurrentText(line->Unit);
        mlngPickMode = 0;
        return;
    }
    ControlItems* items = mCtrlItems.get();
    if (items) {
        if (items->GetItem(QStringLiteral("CLCode"))) {
            setHeaderText(items, "CLCode", line->Code);
        } else {
            setHeaderText(items, "Custom10", line->Code);
            if (line->Amount == 0) line->Amount = 1;
            setHeaderText(items, "Custom9", amountText(line->Amount));
            setHeaderText(items, "Custom8", line->name);
        }
        setHeaderText(items, "CLName", line->name);
        setHeaderText(items, "Unit", line->Unit);
        setHeaderText(items, "XHType", line->XHType);
        setHeaderText(items, "Color", line->Color);
        setHeaderText(items, "SizeEx", line->SizeEx);
        setHeaderText(items, "JGAmount", amountText(line->Amount));
        setHeaderText(items, "Amount", amountText(line->Amount));
    }
    line->Amount = 1;
    mcZZCXMtl = line->Clone();
    if (mlngChildGridType != 0) {
        mdlMtl::LoadBomToGrid(grdPage, *line);
        CalcOrderMtlPrice();
    }
    markChanged();
}

void dlgOrder::InsertMtl(const clsMtl& line) {
    insertOwnLine(line.Clone());
}

void dlgOrder::insertOwnLine(MtlPtr line) {
    if (mlngPropType != 1) return;
    addLine(std::move(line), true);
    // A list of scanned codes numbers its rows and works out its totals once, at its end.
    if (!mBarBatch) {
        mdlGridEx::RefreshGridRowNo(grdPage);
        CalcOrderMtlPrice();
    }
    markChanged();
}

// A pasted list's next line takes a row made ahead; when none is left below the last line, rows for
// the codes still to come are made in one block (the views hear of them once).
void dlgOrder::takeBarBatchRow(int row) {
    BarCodeBatch& b = *mBarBatch;
    if (b.spare > 0 && b.spareFrom == row) {
        ++b.spareFrom;
        --b.spare;
        return;
    }
    const int n = std::max(1, b.remaining);
    const vgrid::FlexModel::Row* prev = row > 0 ? grdPage->Model()->RowAt(row - 1) : nullptr;
    vgrid::FlexModel::Row made;
    // A new row takes the height of the row it is inserted after.
    if (row > grdPage->FixedRows() && prev) made.height = prev->height;
    grdPage->InsertRows(row, std::vector<vgrid::FlexModel::Row>(size_t(n), made));
    b.spareFrom = row + 1;
    b.spare = n - 1;
}

void dlgOrder::InsertMtl(const clsMtl& tMtl, bool bAddRow) {
    addLine(tMtl.Clone(), bAddRow);
}

void dlgOrder::addLine(MtlPtr cMtl, bool bAddRow) {
    ErrorBlock(this, "InsertMtl", cMtl->Code, [&] {
        cMtl->ID = -1;
        const QString customer = mcOrder ? mcOrder->Customer : QString();
        // Consumption lines come priced (a room at its place's price, goods at their sale price); other
        // orders take the price their business uses.
        if (!mbKDMode && mlngBusinessType == 2) {
            switch (gSettings.DftPriceType) {
            case 1:
                cMtl->SalePrice = cMtl->Price1;
                break;
            case 2:
                cMtl->SalePrice = cMtl->Price2;
                break;
            default:
                break;
            }
            cMtl->SetOriginPrice(cMtl->SalePrice);
            if (gSettings.DftPriceType == 3 && !customer.isEmpty()) mdlMtl::SetLastCusPrice(customer, *cMtl);
        } else if (!mbKDMode) {
            cMtl->Cess = 0;
            cMtl->SetOriginPrice(cMtl->CostPrice);
        }
        const int codeCol = grdPage->ColIndex(QStringLiteral("CLCode"));
        if (!bAddRow && codeCol >= 0 && grdPage->FindRow(cMtl->Code, grdPage->FixedRows(), codeCol) >= 0)
            return;
        int row = -1;
        if (mBarBatch && bAddRow && mBarBatch->lastRow >= grdPage->FixedRows() &&
            mBarBatch->lastRow < grdPage->Rows()) {
            // A pasted list's lines follow one another; the current row moves once, at the end.
            row = mBarBatch->lastRow + 1;
            takeBarBatchRow(row);
        } else {
            row = mdlFile::GetGridCurRow(grdPage, bAddRow);
        }
        if (mBarBatch && bAddRow) mBarBatch->lastRow = row;
        const int* flagged = nullptr;
        if (mBarBatch)
            if (const auto it = mBarBatch->agioOf.constFind(cMtl->Code); it != mBarBatch->agioOf.constEnd())
                flagged = &*it;
        cMtl->AgioFlag = flagged ? *flagged : mdlMtl::GetAgioFlagByCode(cMtl->Code);
        // A consumption bill's lines take the bill's discount; its rooms are always discounted.
        double rate = 1;
        if (mbKDMode && mcHotel) {
            rate = mcHotel->Agio == 0 ? 1 : mcHotel->Agio;
            if (cMtl->IsRoom) cMtl->AgioFlag = 1;
        }
        cMtl->SetAgio(cMtl->AgioFlag == 1 ? rate : 1);
        cMtl->BillCode = mbKDMode && mcHotel ? mcHotel->BillCode : (mcOrder ? mcOrder->Code : QString());
        cMtl->IsSaved = false;
        // A pasted list's line is written with its computed cells in one go, unless a stock count
        // recounts it first; then the computed cells are written once, below.
        const bool tailNow = mBarBatch && mlngOrderType != 56;
        mdlMtl::UpdateMtlToGrid(grdPage, cMtl, row, !mBarBatch || tailNow);
        mdlMtl::UpdatePHByMtl(grdPage, cMtl->CKName, *cMtl, row, int(mlngOrderType), QString());
        if (mlngOrderType == 56) {
            cMtl->PDAmount = cMtl->Amount;
            ControlItem* ck = mCtrlItems ? mCtrlItems->GetItem(QStringLiteral("InCK")) : nullptr;
            mdlMtl::UpdateCKKC(grdPage, ck ? ck->Text() : QString(), *cMtl, row, txtCode->text());
        }
        if (!tailNow) mdlMtl::UpdateTailGridByRow(grdPage, row);
    });
}

void dlgOrder::ReplaceMtl(const clsMtl& tMtl) {
    if (mlngPropType != 1) return;
    ErrorBlock(this, "ReplaceMtl", tMtl.Code, [&] {
        MtlPtr cMtl = tMtl.Clone();
        const int row = grdPage->Row();
        if (row < grdPage->FixedRows()) {
            MsgBox(QStringLiteral("没有可供替换的行！"), vbExclamation);
            return;
        }
        // The row stays the same order line: its stored key (or -1 for a new row), never the
        // goods item's own ID.
        const MtlPtr old = lineOfRow(row);
        cMtl->ID = old && old->ID != 0 ? old->ID : -1;
        cMtl->BillCode = mcOrder ? mcOrder->Code : QString();
        cMtl->IsSaved = false;
        if (mlngOperType == 3) cMtl->EditFlag = 1;
        cMtl->SetOriginPrice(mlngInOutType == 1 ? cMtl->CostPrice : cMtl->SalePrice);
        mdlMtl::UpdateMtlToGrid(grdPage, cMtl, row, false);
        markChanged();
    });
}

void dlgOrder::InsertMtlEx(const QString& code, const QString& name, const QString& orderNo) {
    const QString field = mstrPickField.toLower();
    if (field != QLatin1String("js") && field != QLatin1String("fj")) return;
    ErrorBlock(this, "InsertMtlEx", code, [&] {
        if (!mcZZCXMtl) mcZZCXMtl = std::make_shared<clsMtl>();
        MtlPtr line = mcZZCXMtl->Clone();
        line->Amount = 1;
        if (field == QLatin1String("js")) {
            line->CodeEx = code;
            line->OrderNo = int(mdlGridEx::CellNumber(orderNo));
            line->CusText2 = name;
        } else {
            line->Code = code;
            line->name = QStringLiteral("房间费");
            line->IsRoom = 1;
            line->MtlType = 2;
            line->HourJF = 1;
            dlgInput ask(this);
            if (ask.Init(4, QVariant(), QString())) {
                if (const auto& run = mdlLinks::Records().runModal)
                    run(ask);
                else
                    ask.exec();
                if (ask.mRet == 1 && ask.cmbEdit->currentIndex() >= 0)
                    line->RateType = ask.cmbEdit->currentData().toInt();
            }
        }
        InsertMtl(*line, true);
        mdlGridEx::RefreshGridRowNo(grdPage);
        mdlGridEx::LoadDetailGridByRs(grdPage, grdSum);
        CalcOrderMtlPrice();
        if (field == QLatin1String("js")) {
            const QString leave =
                QDateTime::fromString(line->XQDate, Qt::ISODate).toString(QStringLiteral("hh:mm"));
            setHeaderText(mCtrlItems.get(), "Remark",
                          QStringLiteral("技师:") + line->CodeEx + QStringLiteral("预离:") + leave);
            setHeaderText(mCtrlItems.get(), "YDLKDate", line->XQDate);
        }
        markChanged();
    });
}

bool dlgOrder::lineToolsLocked() {
    if (mcOrder && (mcOrder->CheckFlag == 1 || mcOrder->FlagE == 1)) {
        MsgBox(QStringLiteral("已经审核或者执行的单据,不能再做增加删除操作!"), vbExclamation);
        return true;
    }
    return false;
}

// A line added from a toolbar takes the keyboard, as one added by Insert has it: the code typed next
// goes into its first cell, not into the header box that had the focus.
void dlgOrder::takeKeys() {
    if (grdPage->isVisible() && !grdPage->hasFocus()) grdPage->setFocus(Qt::OtherFocusReason);
}

void dlgOrder::ProcAddDelMtl(long lType) {
    const long position = lType == 9 ? 4 : lType;
    if (mdlSystem::IsOperDeniedMsg(mlngMsgID, position)) return;
    if (lineToolsLocked()) return;
    ErrorBlock(this, "ProcAddDelMtl", lType, [&] {
        if (lType == 2) {
            const int row = mdlFile::GetGridCurRow(grdPage, true);
            auto line = std::make_shared<clsMtl>();
            const double agio = mcOrder ? mcOrder->Agio : 0;
            line->SetAgio(agio == 0 ? 1 : agio);
            line->ID = -1;
            mdlMtl::UpdateGridRowToMtl(grdPage, row, *line);
            line->ID = -1;
            line->BillCode = mcOrder ? mcOrder->Code : QString();
            mdlGridEx::SetRowRecord(grdPage, row, line);
            grdPage->SetCol(std::max(grdPage->FixedCols(), grdPage->ColIndex(QStringLiteral("CLCode"))));
            takeKeys();
        } else if (lType == 4) {
            int collected = 0;
            for (int i = grdPage->SelectedRows() - 1; i >= 0; --i) {
                const int row = grdPage->SelectedRow(i);
                const MtlPtr line = lineOfRow(row);
                if (mlngOrderType > 2000 && line && line->IsSaved) {
                    MsgBox(QStringLiteral("已经保存的消费信息不能删除，请选择消费退单！"), vbExclamation);
                    grdPage->SetIsSelected(row, false);
                    return;
                }
                ++collected;
            }
            if (collected > 0) {
                // Rows leave the grid only: the next save rewrites the stored lines in one
                // transaction and recounts the stock of every goods item it touched.
                if (!mdlGridEx::GridDelSelRows(grdPage, QString(), 0)) return;
                CalcOrderMtlPrice();
                markChanged();
            }
        }
        mdlGridEx::RefreshGridRowNo(grdPage);
        mdlGridEx::LoadDetailGridByRs(grdPage, grdSum);
    });
}

void dlgOrder::ProcAddDelFee(long lType) {
    // Fee lines are the order's money as much as goods lines: the same rights apply.
    const long position = lType == 9 ? 4 : lType;
    if (mdlSystem::IsOperDeniedMsg(mlngMsgID, position)) return;
    if (lineToolsLocked()) return;
    ErrorBlock(this, "ProcAddDelFee", lType, [&] {
        if (lType == 2) {
            const int row = mdlFile::GetGridCurRow(grdPage, true);
            auto fee = std::make_shared<clsFee>();
            mdlOrderForm::GetFeeFromGridByRow(grdPage, row, *fee);
            fee->BillCode = mcOrder ? mcOrder->Code : QString();
            mdlGridEx::SetRowRecord(grdPage, row, fee);
            takeKeys();
        } else if (lType == 4) {
            if (mdlGridEx::GridDelSelRows(grdPage, QString(), 0)) markChanged();
            CalcOrderFeePrice(QString());
        }
        mdlGridEx::RefreshGridRowNo(grdPage);
    });
}

void dlgOrder::tbrProp_ButtonClick(const QString& key) {
    const QString k = key.toLower();
    const bool fees = mlngOrderType >= 60 && mlngOrderType <= 2000;
    vdb::SkipFailure([&] {
        if (k == QLatin1String("add")) {
            fees ? ProcAddDelFee(2) : ProcAddDelMtl(2);
        } else if (k == QLatin1String("delete")) {
            fees ? ProcAddDelFee(4) : ProcAddDelMtl(4);
        } else if (k == QLatin1String("addlike")) {
            ProcReturnXF();
        } else if (k == QLatin1String("excel")) {
            if (mdlSystem::IsOperDeniedMsg(mlngMsgID, 7)) return;
            if (const auto& link = mdlLinks::Records().exportGrid)
                link(this, grdPage, windowTitle());
            else
                NotAvailableMsg(QStringLiteral("导出"));
        } else if (k == QLatin1String("import")) {
            if (const auto& link = mdlOrderForm::LineLinks().gridImportMtl) {
                link(this, grdPage, mlngChildGridType, mstrDetailTable, mcOrder ? long(mcOrder->ID) : 0);
                mbNeedCalc = true;
                markChanged();
            } else {
                NotAvailableMsg(QStringLiteral("导入"));
            }
        } else if (k == QLatin1String("expprice")) {
            mdlMtl::LoadProp(grdPage, -1);
        } else if (k == QLatin1String("impprice")) {
            if (mdlMtl::LoadProp(grdPage, 1)) {
                CalcOrderMtlPrice();
                markChanged();
            }
        } else if (k == QLatin1String("impbarcode")) {
            ProcImpBarCodeList();
        }
    });
}

void dlgOrder::tbrPropEx_ButtonClick(const QString& key) {
    const QString k = key.toLower();
    if (!gSession.DbConn) return;
    const QString table = mstrOrderTable + QStringLiteral("FJ");
    vdb::Vollex11Conn& db = *gSession.DbConn;
    vdb::SkipFailure([&] {
        if (k == QLatin1String("rename")) {
            mdlDraw::ListViewRenamePic(lstProp, db, table);
        } else if (k == QLatin1String("find") || k == QLatin1String("edit")) {
            mdlDraw::ListViewOpenPic(lstProp, db, table);
        } else if (k == QLatin1String("add")) {
            if (!mcOrder) return;
            mlngOrderID = mcOrder->ID;
            mdlDraw::ListViewAddPic(lstProp, db, table, QStringLiteral("ContB"), QStringLiteral("ObjID"),
                                    mlngOrderID, 0, 0);
        } else if (k == QLatin1String("delete")) {
            mdlDraw::ListViewDelPic(lstProp, db, table);
        }
    });
}

void dlgOrder::optInputMode_Click(int index) {
    if (index < 0 || index > 1) return;
    // One frame holds both entry rows: row 0 the barcode box, row 1 the hand entry; the option
    // buttons themselves always show.
    auto* grid = qobject_cast<QGridLayout*>(frameInput->layout());
    if (!grid) return;
    for (int i = 0; i < grid->count(); ++i) {
        int r = 0, c = 0, rs = 0, cs = 0;
        grid->getItemPosition(i, &r, &c, &rs, &cs);
        QWidget* w = grid->itemAt(i)->widget();
        if (!w || w == optInputMode[0] || w == optInputMode[1]) continue;
        w->setVisible(r == index);
    }
}
