/*
 * Turns record counts into the page line of a paged list, and keeps the size columns of a document
 * grid in step with the sizes of one group. GetPageStatusText takes its count from PageCount and
 * hands it back to the caller as well as showing it. GridUpdateSizeColList first hides what
 * isSizeCol recognises, then shows or adds the listed sizes, so columns of earlier groups stay in
 * the grid, hidden, for reuse.
 */
#include "data/grid_status.h"
#include "core/error_log.h"
#include "platform/grid/flex_grid.h"

#include <QLabel>
#include <QRegularExpression>

namespace mdlGridEx {

using vgrid::FlexGrid;

int PageCount(int recordCount, int pageSize) {
    if (pageSize <= 0 || recordCount <= 0) return 0;
    // 41 records at 20 a page give 2 whole pages and a rest of 1, so 3; 40 records give 2.
    return recordCount / pageSize + (recordCount % pageSize > 0 ? 1 : 0);
}

QString PageStatusText(int recordCount, int pageCount, int currentPage) {
    return QStringLiteral("当前页[%1]共[%2]页：共[%3]条记录")
        .arg(currentPage)
        .arg(pageCount)
        .arg(recordCount);
}

void GetPageStatusText(int recordCount, int pageSize, int& pageCount, int currentPage, QLabel* label) {
    pageCount = PageCount(recordCount, pageSize);
    if (label) label->setText(PageStatusText(recordCount, pageCount, currentPage));
}

namespace {
const QString kSizeHeader = QStringLiteral("尺码");

// A totals grid's size columns carry no header text, only the size ID as header data.
bool isSizeCol(FlexGrid* g, int c) {
    if (g->TextMatrix(0, c).startsWith(kSizeHeader)) return true;
    static const QRegularExpression sizeKey(QStringLiteral("^\\d+K$"));
    return sizeKey.match(g->ColKey(c)).hasMatch() && g->Cell(vgrid::CellSetting::Data, 0, c).isValid();
}
} // namespace

void GridUpdateSizeColList(const QList<clsCalcParm>& sizes, FlexGrid* grid, bool noHeader) {
    for (int c = grid->FixedCols(); c < grid->Cols(); ++c)
        if (grid->Rows() > 0 && isSizeCol(grid, c)) grid->SetColHidden(c, true);
    const int p = grid->ColIndex(QStringLiteral("SizeEx"));
    // Backwards, since each new column goes in at p and pushes the earlier ones right: for S, M, L
    // the insertions run L, M, S.
    for (int i = int(sizes.size()) - 1; i >= 0; --i) {
        const clsCalcParm& size = sizes[i];
        const int have = grid->ColIndex(size.key);
        if (have >= 1) {
            grid->SetColHidden(have, false);
            continue;
        }
        grid->SetCols(grid->Cols() + 1);
        const int c = grid->Cols() - 1;
        grid->SetColKey(c, size.key);
        grid->SetColWidth(c, 200 * int(size.name.size()));
        if (grid->Rows() > 0) {
            QString id = size.key;
            id.chop(id.endsWith(QLatin1Char('K')) ? 1 : 0);
            // isSizeCol needs this value and the key to find the column again when noHeader leaves
            // its header blank; key "12K" stores 12.
            grid->SetCell(vgrid::CellSetting::Data, 0, c, id.toInt());
            if (!noHeader) {
                const int last = qMax(1, grid->FixedRows());
                for (int r = 0; r < last && r < grid->Rows(); ++r)
                    grid->SetTextMatrix(r, c, kSizeHeader + QLatin1Char('\r') + size.name);
            }
        }
        grid->SetColAlignment(c, 4);
        if (p < 0) {
            mdlFile::WriteErrorLog(mdlFile::LogSource(QStringLiteral("mdlGridEx")),
                                   QStringLiteral("GridUpdateSizeColList"), QString(),
                                   QStringLiteral("Invalid Col value"));
            return;
        }
        // SizeEx moves right by one with each new column, so p stays the place right before it.
        grid->SetColPosition(c, p);
    }
}

} // namespace mdlGridEx
