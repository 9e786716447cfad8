#pragma once
// The money analyses of the report window: purchases against sales, purchases and sales by money
// type, bank balances, receivables and payables with their ageing and detail, sales by month of a
// year, and the contract plans and periods. Each runs through the analysis frame (anly_frame.h) and
// loads the grid only after a run that went through; the result record set goes into rs. True when
// the run went through (or had nothing to do).
#include "reports/analyses/anly_goods.h"

#include <QDateTime>
#include <QString>

namespace vgrid {
class FlexGrid;
}

namespace mdlRpt {

// Bought (cost) against sold (amount) per whole goods key of the field list in a date range, with
// the differences and the ratios sold/bought and margin/sales. Purchases on the start date are left
// out, sales on it counted. storedTotal <> 0 adds the total row.
bool AnlyGXC(AnlyRs& rs, vgrid::FlexGrid* grid, const QString& startDate, const QString& endDate,
             const QString& dateCondition, int sizeColour, int storedTotal, const QString& fieldList);

// A report's completed query (CorpCode, MoneyType, Vender or Customer, SumAmount, SumHK, SumCessP,
// SumPrice) per partner and base currency, the money converted by the currency's factor (a currency
// without an entry is its own base with factor 1). side 1 vendors, else customers.
bool AnlyIOByMoneyType(int side, AnlyRs& rs, vgrid::FlexGrid* grid, const QString& reportSql);

// Opening balance, money in, money out and closing balance of every account of Pub_Bank.
bool AnlyBankIO(AnlyRs& rs, vgrid::FlexGrid* grid, const QString& startDate, const QString& endDate);

// Debt per customer (side 1) or vendor at the start, raised and paid in the range, and at the end;
// condition filters the result. Account sets of data version 23 or older run AnlyYSF.
bool AnlyYSFByCorp(int side, AnlyRs& rs, vgrid::FlexGrid* grid, const QString& startDate,
                   const QString& endDate, const QString& condition);
bool AnlyYSF(int side, AnlyRs& rs, vgrid::FlexGrid* grid, const QString& startDate, const QString& endDate,
             const QString& condition);
// The receipt (583) or payment (584) column of the debt reports, once per grid, and its cells.
void GridAddAuthCols(vgrid::FlexGrid* grid, int gridType);

// Unpaid amounts of the sales (side 1) or purchase documents per partner in nine columns by the days
// their due date lies behind today. rs receives the detached record set of Anly_SFB.
bool AnlySFB(int side, AnlyRs& rs, vgrid::FlexGrid* grid, const QDate& today);

// Per customer (side 1) or vendor: an opening row, the documents of the range and a closing row.
bool AnlyYSFMX(int side, AnlyRs& rs, vgrid::FlexGrid* grid, const QString& startDate, const QString& endDate,
               const QString& condition);

// The twelve months of a year's sales with the gain and its change against the month before.
bool AnlySalesByMonthInYear(int sign, AnlyRs& rs, vgrid::FlexGrid* grid, const QString& year);

// The contract payment plans by month of a period for the grouping of gridType (4140 to 4146).
bool AnlyHTSFByMonth(int gridType, const QString& project, AnlyRs* projectRs, AnlyRs& rs,
                     vgrid::FlexGrid* grid, const QString& startDate, const QString& endDate,
                     const QString& condition, bool subtotal, bool total);
// The contracts with their term clipped to a period and the days and amounts of it; the contracts
// themselves are not written.
bool AnlyHTSFByPeriod(int gridType, AnlyRs& rs, vgrid::FlexGrid* grid, const QString& startDate,
                      const QString& endDate, const QString& condition, bool subtotal, bool total);

// A date of the program's own as a literal of a statement ("#2024-03-01 00:00:00#").
QString AnlyDateLiteral(const QDateTime& when);
// "" or " Where 1=1 And (…)": the condition of the condition panel on a result table.
QString AnlyResultWhere(const QString& condition);

} // namespace mdlRpt
