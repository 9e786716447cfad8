#pragma once
// Fee and settlement lines: the fee line record, rewriting a bill's fee or voucher lines from its
// grid, the received or paid amount of the orders they reference, the advance receipt or payment of
// an audited order, and the two combo boxes of field controls with a special content.
#include "data/material_line.h"

#include <QString>

class QComboBox;
class clsOrder;
namespace vgrid {
class FlexGrid;
}
namespace vdb {
class Recordset;
}

// One fee or settlement line (ID and the row number come from clsRowRecord).
class clsFee : public clsRowRecord {
public:
    QString BillCode, RelBillCode, RelBillDate;
    double RelTotalPrice = 0;
    int RelOrderType = 0;
    double YSFMoney = 0, WSFMoney = 0, YTMoney = 0, BCSFMoney = 0, BCJHMoney = 0;
    QString Remark, Memos, FeeType, FeeName;

    // bLoad: the current row into the line, by lower-cased column name; a whole number out of range
    // raises. Saving: the line into the current row; an empty RelBillDate is stored as no date.
    void Serial(bool bLoad, vdb::Recordset& rs);
};
using FeePtr = std::shared_ptr<clsFee>;

namespace mdlJxc {

// The fee line of a grid row; raises when the row carries none.
clsFee& FeeOfRowOrRaise(vgrid::FlexGrid* grid, int row);

// Rewrites the bill's lines in the table from the grid, cell by cell by column key (numbers read by
// their leading number, dates as typed or today), fee lines with their type, name and reference,
// and updates the orders they reference. In one transaction: false (logged) leaves the old lines.
bool SaveFee(const QString& billCode, vgrid::FlexGrid* grid, long orderType, const QString& table);
bool SaveCWDetail(const QString& billCode, vgrid::FlexGrid* grid, long orderType, const QString& table);
void SaveFeeOrRaise(const QString& billCode, vgrid::FlexGrid* grid, long orderType, const QString& table,
                    bool feeLines);

// The received or paid amount (YSFMoney) of a referenced stock order from every fee line that
// references it; receipts of kind 81 with AutoCalcCMtlAmount also pass the remark to its lines
// (unless passRemark is false: a reference that went with a removed line).
void UpdateRelOrderByFeeOrRaise(const QString& relBillCode, long orderType, long relOrderType,
                                const QString& remark, bool passRemark = true);
void UpdateRelOrderByFee(const QString& relBillCode, long orderType, long relOrderType,
                         const QString& remark);

// Writes the bill's one fee line (its old lines go); false (logged) on failure.
bool AddFee(const QString& billCode, clsFee& fee, long orderType, const QString& table);
void AddFeeOrRaise(const QString& billCode, clsFee& fee, const QString& table);

// The advance of an audited purchase (1) or sales (2) order as a payment (71) or receipt (81) of its
// own, replacing only the one an earlier audit generated (its header carries the order's Code in
// RelBillCode). date numbers the new order. True when it landed (nothing for other kinds); false
// (logged, nothing changed) on failure; newCode receives the new order's number.
bool BuildAdvanceSFOrder(const clsOrder& order, const QString& date, QString* newCode = nullptr);
// The same inside the caller's transaction, raising its failure; the new order's number (empty for
// other kinds).
QString BuildAdvanceSFOrderOrRaise(const clsOrder& order, const QString& date);

// Field controls with a special content: "zzcxtype" fills its list (0), a department field takes
// the user's department when UseDftDept is 1 (1); others nothing (0).
long IsSpecialCmbName(QComboBox* combo, const QString& fieldName);

} // namespace mdlJxc
