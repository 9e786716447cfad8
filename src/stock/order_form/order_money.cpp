/*
 * Adds up amount columns of an order's detail grid and carries the sums into the header object and
 * the header fields that show them. The sums are read from the grid's cells, not from the line
 * objects, so UpdateAllMtlByKey changes the lines, rewrites their rows and only then calls
 * CalcOrderMtlPrice. Fee orders go through CalcOrderFeePrice, where the header field just edited
 * decides how the total is found. Both calculations run inside an ErrorBlock, so a raise ends them
 * midway and what was already written stays.
 */
#include "stock/order_form/order_money.h"

#include "core/error_block.h"
#include "data/grid_select.h"
#include "data/grid_totals.h"
#include "data/material_line.h"
#include "forms/control_items.h"
#include "forms/field_widgets.h"
#include "platform/grid/flex_grid.h"
#include "platform/vb/vb_error.h"
#include "stock/mtl_lookup.h"
#include "stock/order_fee.h"
#include "stock/order_header.h"

#include <QLineEdit>

namespace mdlOrderForm {

namespace {

const char kMoneySource[] = "dlgOrder";

// Raises error 91 when the view has no header object. Both calculations call it before their first
// write, so a missing order changes neither header nor fields.
clsOrder& moneyOrderOrRaise(const OrderMoneyView& v) {
    if (!v.order) vb::Err().Raise(91, QStringLiteral("没有单据对象"));
    return *v.order;
}

// Shows a number in the header field when the kind's layout has it.
void showMoneyField(ControlItems* items, const QString& field, double value) {
    if (ControlItem* item = items->GetItem(field)) item->SetText(mdlGridEx::SumText(value));
}

// The gross is written into the field's text box itself; a field of another kind cannot take it.
void showMoneyInTextBox(ControlItems* items, const QString& field, double value) {
    ControlItem* item = items->GetItem(field);
    if (!item) return;
    if (!item->txtBox) vb::Err().Raise(vb::ErrNo::TypeMismatch, QStringLiteral("字段[%1]不是文本框").arg(field));
    item->txtBox->setText(mdlGridEx::SumText(value));
}

} // namespace

bool CalcOrderMtlPrice(const OrderMoneyView& v) {
    if (!v.items) return false;
    // Set only as the block's last step, so a raise on the way leaves it false.
    bool totals = false;
    ErrorBlock(kMoneySource, "CalcOrderMtlPrice", {}, [&] {
        const double net = mdlFile::GridSumCol(v.grdPage, QStringLiteral("SumP"));
        double gross = mdlFile::GridSumCol(v.grdPage, QStringLiteral("SumHK"));
        // Lines that carry no gross amounts count at their net: with SumP adding up to 250 and
        // SumHK to 0, both totals become 250.
        if (gross == 0) gross = net;
        clsOrder& order = moneyOrderOrRaise(v);
        order.TotalPrice = net;
        showMoneyField(v.items, QStringLiteral("TotalPrice"), net);
        // Done before the header's TotalSumHK is set: if the field is no text box, the raise
        // leaves TotalPrice new and TotalSumHK old.
        showMoneyInTextBox(v.items, QStringLiteral("TotalSumHK"), gross);
        order.TotalSumHK = gross;
        ControlItem* amount = v.items->GetItem(QStringLiteral("Amount"));
        // A missing Amount field counts as quantity 0, and 0 is replaced by 1 below to avoid
        // dividing by zero. A net of 120 over 4 shows 30, over 0 it shows 120.
        const double quantity = amount ? mdlGridEx::CellNumber(amount->Text()) : 0;
        showMoneyField(v.items, QStringLiteral("Price"), net / (quantity == 0 ? 1 : quantity));
        if (v.orderType == 47) {
            order.TotalJF = mdlFile::GridSumCol(v.grdPage, QStringLiteral("SumJF"));
            showMoneyField(v.items, QStringLiteral("TotalJF"), order.TotalJF);
        }
        mdlGridEx::LoadDetailGridByRs(v.grdPage, v.grdSum);
        totals = true;
    });
    return totals;
}

void CalcOrderFeePrice(const OrderMoneyView& v, const QString& strKey) {
    if (!v.items) return;
    ErrorBlock(kMoneySource, "CalcOrderFeePrice", {}, [&] {
        clsOrder& order = moneyOrderOrRaise(v);
        const double gross = mdlFile::GridSumCol(v.grdPage, QStringLiteral("BCSFMoney"));
        order.TotalSumHK = gross;
        showMoneyInTextBox(v.items, QStringLiteral("TotalSumHK"), gross);
        const QString key = strKey.toLower();
        if (key == QLatin1String("totalprice")) {
            if (ControlItem* total = v.items->GetItem(QStringLiteral("TotalPrice"))) {
                bool ok = false;
                const double typed = total->Text().trimmed().toDouble(&ok);
                // The raise leaves the block here: the gross is already stored and shown, while
                // TotalPrice and RealSFMoney keep their old values.
                if (!ok) vb::Err().Raise(vb::ErrNo::TypeMismatch, QStringLiteral("合计金额不是数字"));
                order.TotalPrice = typed;
            }
            showMoneyField(v.items, QStringLiteral("YHMoney"), order.YHMoney());
        } else if (key == QLatin1String("yhmoney")) {
            if (ControlItem* discount = v.items->GetItem(QStringLiteral("YHMoney")))
                order.SetYHMoney(mdlGridEx::CellNumber(discount->Text()));
            showMoneyField(v.items, QStringLiteral("TotalPrice"), order.TotalPrice);
        } else if (key == QLatin1String("agio")) {
            // The rate is a factor, not a percentage: 0.9 over a gross of 200 gives a total of
            // 180.
            order.TotalPrice = order.Agio * order.TotalSumHK;
            showMoneyInTextBox(v.items, QStringLiteral("TotalSumHK"), order.TotalSumHK);
            showMoneyField(v.items, QStringLiteral("YHMoney"), order.YHMoney());
            showMoneyField(v.items, QStringLiteral("TotalPrice"), order.TotalPrice);
        } else {
            order.TotalPrice = gross;
            showMoneyField(v.items, QStringLiteral("TotalPrice"), order.TotalPrice);
            showMoneyInTextBox(v.items, QStringLiteral("TotalSumHK"), order.TotalSumHK);
            showMoneyField(v.items, QStringLiteral("YHMoney"), 0);
        }
        // Waits for the branches above, since each of them settles TotalPrice in its own way.
        order.RealSFMoney = order.TotalPrice;
        if (order.Agio != 0) showMoneyField(v.items, QStringLiteral("RealSFMoney"), order.Agio * gross);
    });
}

void UpdateAllMtlByKey(const OrderMoneyView& v, const QString& strKey, double dValue) {
    if (!v.grdPage || v.grdPage->ColIndex(strKey) < 0) return;
    if (v.propType == 1) {
        for (int row = v.grdPage->FixedRows(); row < v.grdPage->Rows(); ++row) {
            auto line = std::dynamic_pointer_cast<clsMtl>(mdlGridEx::RowRecordOf(v.grdPage, row));
            if (!line) continue;
            try {
                if (strKey == QLatin1String("Cess")) {
                    line->Cess = dValue;
                } else if (strKey == QLatin1String("Agio")) {
                    line->AgioFlag = mdlMtl::GetAgioFlagByCode(line->Code);
                    // Goods whose flag, looked up afresh by code, is not 1 get the rate 1, which
                    // is their full price.
                    line->SetAgio(line->AgioFlag == 1 ? dValue : 1);
                    // line->Agio() is the fallback: a group that Remark does not name keeps the
                    // rate just set.
                    if (v.order) UpdateMtlAgio(*line, line->Agio(), v.order->Remark);
                } else if (strKey == QLatin1String("Amount")) {
                    // dValue is a factor on the present quantity, so repeated calls build up: 5
                    // with a factor of 2 becomes 10, and a second call makes it 20.
                    line->Amount = dValue * line->Amount;
                }
                line->IsSaved = false;
                // UpdateTailGridByRow gets only the grid and the row number, so the changed line
                // has to be on the row first.
                mdlGridEx::SetRowRecord(v.grdPage, row, line);
                mdlMtl::UpdateTailGridByRow(v.grdPage, row);
            } catch (const std::exception&) {
                // A line whose rule fails keeps what it had; the others go on.
            }
        }
    }
    CalcOrderMtlPrice(v);
}

void UpdateMtlAgio(clsMtl& cMtl, double dAgio, const QString& strAgioList) {
    // For group B in "A:0.9;B:0.8;" p is 6, the colon is at 7 and the semicolon at 11, so the 3
    // characters from position 8 give 0.8. The search is case-sensitive.
    const int p = strAgioList.isEmpty() ? -1 : int(strAgioList.indexOf(cMtl.GroupName));
    if (p < 0) {
        cMtl.SetAgio(dAgio);
        return;
    }
    const int colon = int(strAgioList.indexOf(QLatin1Char(':'), p + 1));
    if (colon < 0) {
        cMtl.SetAgio(dAgio);
        return;
    }
    // The rate runs to the entry's ";"; an entry left without one runs to the end of the text.
    const int semicolon = int(strAgioList.indexOf(QLatin1Char(';'), colon + 1));
    const QString rate = semicolon < 0 ? strAgioList.mid(colon + 1) : strAgioList.mid(colon + 1, semicolon - colon - 1);
    cMtl.SetAgio(mdlGridEx::CellNumber(rate));
}

// Only columns the grid has are read, by exact key; fields without a column, and RelOrderType,
// keep what cFee held before.
void GetFeeFromGridByRow(vgrid::FlexGrid* grid, int lngRow, clsFee& cFee) {
    if (!grid) return;
    ErrorBlock(kMoneySource, "GetFeeFromGridByRow", lngRow, [&] {
        for (int c = grid->FixedCols(); c < grid->Cols(); ++c) {
            const QString key = grid->ColKey(c);
            const QString text = grid->TextMatrix(lngRow, c);
            const double number = mdlGridEx::CellNumber(text);
            if (key == QLatin1String("BillCode")) cFee.BillCode = text;
            else if (key == QLatin1String("RelBillCode")) cFee.RelBillCode = text;
            else if (key == QLatin1String("RelBillDate")) cFee.RelBillDate = text;
            else if (key == QLatin1String("RelTotalPrice")) cFee.RelTotalPrice = number;
            else if (key == QLatin1String("YSFMoney")) cFee.YSFMoney = number;
            else if (key == QLatin1String("YTMoney")) cFee.YTMoney = number;
            else if (key == QLatin1String("WSFMoney")) cFee.WSFMoney = number;
            else if (key == QLatin1String("BCSFMoney")) cFee.BCSFMoney = number;
            else if (key == QLatin1String("Remark")) cFee.Remark = text;
            else if (key == QLatin1String("FeeType")) cFee.FeeType = text;
            else if (key == QLatin1String("FeeName")) cFee.FeeName = text;
            // A layout's ID column is not read: a fee line keeps its own ID until the save numbers it.
        }
    });
}

} // namespace mdlOrderForm
