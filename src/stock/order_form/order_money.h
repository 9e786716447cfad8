#pragma once
// The money of an order window: goods or fee lines of the detail grid added up into the header
// object, the header fields that show the totals and the totals grid; one header value applied to
// every goods line; a line's discount rate from a per-group list; a fee row read into its line.
// They work on a grid and header items alone, so they run without the window.
#include <QString>

class ControlItems;
class clsFee;
class clsMtl;
class clsOrder;
namespace vgrid {
class FlexGrid;
}

namespace mdlOrderForm {

// What the money procedures read and write: the detail grid and its totals grid, the header field
// controls (none: nothing is computed), the header object, the kind and its line model.
struct OrderMoneyView {
    vgrid::FlexGrid* grdPage = nullptr;
    vgrid::FlexGrid* grdSum = nullptr;
    ControlItems* items = nullptr;
    clsOrder* order = nullptr;
    long orderType = 0;
    long propType = 0;
};

// The goods lines' SumP and SumHK totals into TotalPrice and TotalSumHK (SumP when the SumHK total
// is 0), the header unit price (total over the header quantity, or the total when that is 0), the
// points of kind 47, then the totals grid. A failure (no header object, a TotalSumHK field that is
// not a text box) is logged and leaves what was written. True when it got to the totals grid.
bool CalcOrderMtlPrice(const OrderMoneyView& v);
// The fee lines' BCSFMoney total into TotalSumHK, then TotalPrice by the changed header field:
// "totalprice" (the typed total; not a number: logged, nothing more), "yhmoney" (the typed discount),
// "agio" (the header rate over the gross), anything else the gross with no discount.
void CalcOrderFeePrice(const OrderMoneyView& v, const QString& strKey);
// Every goods line gets the tax rate ("Cess"), discount rate ("Agio", only goods that may be
// discounted, then the order remark's group list) or quantity factor ("Amount"); each line is
// marked unsaved and its computed cells rewritten; then CalcOrderMtlPrice. Nothing when the grid has
// no column of the key. Rows without a line object are left alone.
void UpdateAllMtlByKey(const OrderMoneyView& v, const QString& strKey, double dValue);
// The line's discount rate from a list of "group:rate;" entries (the first entry the line's group
// name occurs in); dAgio when the group is not in the list. An entry without its closing ";" reads
// its rate to the end of the text.
void UpdateMtlAgio(clsMtl& cMtl, double dAgio, const QString& strAgioList);
// The row's cells into the fee line by column key.
void GetFeeFromGridByRow(vgrid::FlexGrid* grid, int lngRow, clsFee& cFee);

} // namespace mdlOrderForm
