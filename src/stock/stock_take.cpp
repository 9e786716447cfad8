// Stock-take lines: their book stock in the chosen warehouse, the counted quantity and the difference.
#include "stock/stock_sums.h"

#include "core/error_block.h"
#include "core/text_convert.h"
#include "platform/db/vollex11_conn.h"
#include "platform/grid/flex_grid.h"

namespace mdlMtl {

namespace {

// Writes the book stock into the line and the row: without a "QMAmount" column the line keeps its
// book stock; an uncounted line (PDAmount 0) is taken as counted at book stock.
void applyBookStock(vgrid::FlexGrid* grid, clsMtl& line, int row, double book) {
    using mdlConvert::NumberText;
    const auto cell = [&](const char* key, double value) {
        const int col = grid->ColIndex(QString::fromLatin1(key));
        if (col > 0) grid->SetTextMatrix(row, col, NumberText(value));
        return col > 0;
    };
    if (grid->ColIndex(QStringLiteral("QMAmount")) > 0) {
        line.QMAmount = book;
        cell("QMAmount", book);
    }
    if (line.PDAmount == 0) line.PDAmount = book;
    cell("PDAmount", line.PDAmount);
    line.Amount = line.PDAmount - line.QMAmount;
    cell("Amount", line.Amount);
}

} // namespace

void UpdateCKKC(vgrid::FlexGrid* grid, const QString& warehouse, clsMtl& line, int row,
                const QString& billCode) {
    ErrorBlock("mdlMtl", "UpdateCKKC", line.Code, [&] {
        if (!grid) vb::Err().Raise(91, QStringLiteral("没有明细表格"));
        const StockPair pair{warehouse, line.Code};
        QVector<double> full;
        // The stored row holds the full recount, whatever bill the book stock leaves out; a material
        // without a stored row gets none here.
        stocksql::RecountStoredRowsOrRaise({pair}, &full);
        double book = full.value(0);
        if (!billCode.isEmpty())
            book = stocksql::StockSumsOrRaise(stocksql::StockConnOrRaise(), QStringLiteral("v_cjkc"), {pair},
                                              billCode)
                       .value(stocksql::PairKey(warehouse.trimmed(), line.Code));
        applyBookStock(grid, line, row, book);
    });
}

void UpdateCKKCAll(vgrid::FlexGrid* grid, const QString& warehouse) {
    ErrorBlock("mdlMtl", "UpdateCKKCAll", warehouse, [&] {
        if (!grid) vb::Err().Raise(91, QStringLiteral("没有明细表格"));
        QVector<std::shared_ptr<clsMtl>> lines;
        QVector<StockPair> pairs;
        for (int r = grid->FixedRows(); r < grid->Rows(); ++r) {
            auto line = std::dynamic_pointer_cast<clsMtl>(mdlGridEx::RowRecordOf(grid, r));
            lines << line;
            if (line) pairs << StockPair{warehouse, line->Code};
        }
        QVector<double> sums;
        stocksql::RecountStoredRowsOrRaise(pairs, &sums);
        int next = 0;
        for (int i = 0; i < lines.size(); ++i)
            if (lines[i]) applyBookStock(grid, *lines[i], grid->FixedRows() + i, sums.value(next++));
    });
}

} // namespace mdlMtl
