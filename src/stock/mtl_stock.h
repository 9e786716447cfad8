#pragma once
// Warehouse stock: the check of a bill's outbound line against its warehouse, the stock texts of a
// material per warehouse or batch, the book stock of stock-take lines, and the recount of the stored
// stock rows (JXC_CKCJB) after a save. Stock is always the sum of Amount × IOType over the lines of
// the saved bills; the stored rows only keep the last recount and the catalogue's limits.
#include "data/material_line.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QVector>

#include <optional>

namespace vgrid {
class FlexGrid;
}
namespace vdb {
class Vollex11Conn;
}

namespace mdlMtl {

// One stored stock row's place: a warehouse name and a material code.
struct StockPair {
    QString CKName;
    QString CLCode;
};

// One warehouse of the session's list: its Code and Name.
struct clsCalcParm {
    QString key, Code, name, Func, Format;
    double Value = 0;
};
// The session's warehouse list in JXC_CK.OrderNo order, filled when first asked for.
const QVector<clsCalcParm>& CKList();

// Whether saving a bill of this kind recounts its stored stock rows: every kind that moves stock
// (21 to 59: receipts, issues, returns, stock changes, transfers, assembly) and 0, which the
// stock-take and the room billing pass.
bool StockKindRecounts(int orderType);

// The check of a line before its bill is saved. ioType 1 (inbound) passes at once. For an outbound
// line the line's CurCkSumAmount becomes the warehouse's stock without the line's own saved bill,
// less the lines of billLines that come before the line (all of them when the line is not among
// them) with the same material, less the line; the limits come from the stored row. Negative stock
// is refused (message, False) unless the stored AllowZeroKC is set or the material type is 1, 2 or 6; a crossed
// limit is shown and passes, with KCFlag set. A failing query refuses the line (logged).
bool IsValidMtlEx(const QString& warehouse, clsMtl& line, int ioType, const QVector<MtlPtr>& billLines = {});
// What a run of line checks reads, read once for the run: the stock and limits of every material
// of billLines in a warehouse (without the lines' bill) and the stored negative-stock option, all in
// one statement (one more for every further 500 materials). Kept for one run only, so the stock is
// as stored when the run starts.
struct StockCheckReads {
    QString warehouse, billCode; // of the reads held
    bool loaded = false;
    // By material code, ASCII letters in lower case (codes compare without their case).
    QHash<QString, double> stock;
    QHash<QString, QPair<double, double>> limits;  // up and down, of the oldest stored row
    QSet<QString> codes;                           // the codes read
    std::optional<bool> negativeAllowed;
};
// The same check with the run's reads: the first line of a warehouse and bill reads them for every
// line of billLines; a line whose code is not among them is read alone.
bool IsValidMtlEx(const QString& warehouse, clsMtl& line, int ioType, const QVector<MtlPtr>& billLines,
                  StockCheckReads& reads);
// The refusal of negative stock: the goods (code and name), the warehouse, its stock before and the
// stock the bill would leave.
QString NegativeStockText(const QString& code, const QString& name, const QString& warehouse, double stock,
                          double after);
// Whether negative stock is allowed, as the account set stores the option now (another computer may
// have changed it since the session read it): "AllowZeroKC" not 0. No row forbids it. A stored number
// becomes the session's copy (gParms) as well. Raises on failure.
bool NegativeStockAllowedOrRaise(vdb::Vollex11Conn& conn);
// Goods types never refused for negative stock: labour and services, rooms, and type 6.
bool NegativeStockSkipsType(int mtlType);

// Reloads the session's warehouse list (JXC_CK by OrderNo).
void InitCKInfo();
// The stock text of the line's material: its heading line, then one line per warehouse (batchMode 1:
// per warehouse and batch) that holds a quantity other than 0. Kept in the line; refresh false gives
// the kept text when there is one. Empty on failure (logged) and when there is no warehouse.
QString GetCKAmountInfo(clsMtl& line, bool refresh, int batchMode = 0);
// The tip over a goods row: the batch text when it holds more than the heading, else the warehouse text.
QString GetCKAmountTip(clsMtl& line, bool refresh);

// Stock-take: the line's book stock (QMAmount) in the warehouse without billCode's lines, its counted
// quantity (PDAmount, the book stock when 0) and the difference (Amount), written into the row's
// "QMAmount", "PDAmount" and "Amount" cells where the grid has them. The stored stock row of the
// material gets the full recount. Failures are logged and leave the row's remaining steps undone.
void UpdateCKKC(vgrid::FlexGrid* grid, const QString& warehouse, clsMtl& line, int row,
                const QString& billCode = QString());
// The same for every data row of the grid, with one query for all of them.
void UpdateCKKCAll(vgrid::FlexGrid* grid, const QString& warehouse);

// The recount after a bill's line was saved: for a kind that recounts (StockKindRecounts) the line's
// CurCkSumAmount becomes the stock of its material in the warehouse (trimmed) and the stored row is
// rewritten with it (see the many-pair form). Raises on failure, for the caller's transaction.
void UpdateCKAmountByMtl(const QString& warehouse, clsMtl& line, int orderType);
// The same for many (warehouse, material) pairs at once, in a few set-based statements inside the
// caller's transaction (nested in it; its own transaction when none is open). Names are trimmed,
// pairs without a material code and repeated pairs are passed over. Each pair ends with exactly one
// stored row holding the full recount and GG "1": duplicates are merged into the oldest row, which
// keeps the first limits set among them; a missing row is added with limits 0. sums, when given,
// receives the recounted stock of each pair in the order given; before, when given, the amount the
// kept row held before the recount (0 without a row), by stocksql::PairKey. Raises on failure.
void UpdateCKAmountByMtl(const QVector<StockPair>& pairs, int orderType, QVector<double>* sums = nullptr,
                         QHash<QString, double>* before = nullptr);
// The same, whatever the kind, straight in the caller's open transaction with no nested transaction of its own:
// for a caller whose failure rolls its whole transaction back, which no partial undo could serve.
void RecountStockRowsOrRaise(const QVector<StockPair>& pairs, QVector<double>* sums = nullptr,
                             QHash<QString, double>* before = nullptr);

// Batch stock is not kept per line: takes its arguments and does nothing.
void UpdatePHByMtl(vgrid::FlexGrid* grid, const QString& warehouse, clsMtl& line, int row, int orderType,
                   const QString& text);

} // namespace mdlMtl
