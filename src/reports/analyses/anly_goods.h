#pragma once
// The goods analyses of the report window: stock in/out/balance, stock by month, stock structure,
// the stock detail ledger, purchases and sales by month, prices and the period comparison. Each runs
// through the analysis frame (anly_frame.h) and loads the grid only after a run that went through;
// the result record set goes into rs. True when the run went through (or had nothing to do).
#include "platform/db/recordset.h"

#include <QString>
#include <QStringList>
#include <memory>

class QWidget;

namespace vgrid {
class FlexGrid;
}

namespace mdlRpt {

using AnlyRs = std::shared_ptr<vdb::Recordset>;

// Stock summary of a date range per goods line: opening, in, out, net and closing as quantity,
// money and three custom values. groupMode 0 goods rows, 1 goods rows with their group, 2 one row
// per group; baseUnit 1 converts quantities to base units and sums again.
bool AnlyCKCJB(bool byWarehouse, AnlyRs& rs, vgrid::FlexGrid* grid, const QString& startDate,
               const QString& endDate, const QString& condition, const QString& fieldList, int subtotal,
               int total, int sizeColour, int baseUnit, int groupMode, int hideZero, int batch,
               int unused15 = 0, int unused16 = 0);

// Stock-take base: the book stock of every goods line (per warehouse) from the movements before
// today, written into the caller's document-line grid as new lines (quantity 0, prices at cost) with
// the book quantity in QMAmount and the counted quantity PDAmount starting equal to it.
bool AnlyPDCKCJB(bool byWarehouse, AnlyRs& rs, vgrid::FlexGrid* grid, const QString& condition,
                 const QString& fieldList, int unused6 = 0, int unused7 = 0);

// Year-to-date net stock movement up to the end of each month of a year, in Amount1..12, Sum1..12.
bool AnlyCKKCByMonth(AnlyRs& rs, vgrid::FlexGrid* grid, const QString& year, const QString& fieldList);
// Net quantity, tax and money of a year per goods line and their shares of the overall stock.
bool AnlyCKKCJG(AnlyRs& rs, vgrid::FlexGrid* grid, const QString& year, const QString& fieldList);
// Purchases (sign 1) or sales (sign -1) of a year per goods line and month.
bool AnlyIOAmountByMonth(int sign, AnlyRs& rs, vgrid::FlexGrid* grid, const QString& year,
                         const QString& fieldList);

// The stock detail ledger: opening, movement and closing rows into the user's copy of Anly_CJMX.
// Returns the statement that reads it in display order (empty after a failure).
QString AnlyCJBMX(bool byWarehouse, AnlyRs& rs, vgrid::FlexGrid* grid, const QString& startDate,
                  const QString& endDate, const QString& fieldList, const QString& condition, int hideIdle,
                  int sizeColour, int batch);
// The optional descriptive columns the ledger copies: each of the known ones that the view has, the
// target table has and the field list does not name, as ",Name".
QString GetCJMXFields(const QString& fieldList, const QStringList& targetColumns,
                      const QStringList& sourceColumns);

// Highest, lowest and average line price per goods line in a date range, with the partners at the
// highest and lowest price (sign 1 purchases, else sales).
bool AnlyIOPrice(int sign, AnlyRs& rs, vgrid::FlexGrid* grid, const QString& startDate,
                 const QString& endDate, const QString& fieldList);
// Purchases (sign 1) or sales of the chosen month or quarter of a year against the one before.
// periodList holds the entries of the period box ("3月", "2季度"), periodIndex the chosen one (-1:
// none, refused with a message, after which the focus goes to periodBox when given). The first month
// or quarter has nothing before it: nothing runs.
bool AnlyIOAmountByPeriod(int sign, const QStringList& periodList, int periodIndex, AnlyRs& rs,
                          vgrid::FlexGrid* grid, const QString& year, const QString& fieldList,
                          QWidget* periodBox = nullptr);

// The goods catalogue with its group, one row per code, aliased C: "(Select … ) As C".
QString AnlyGoodsCatalogue();

} // namespace mdlRpt
