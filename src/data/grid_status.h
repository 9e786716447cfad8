#pragma once
// Display services of list and document grids: the page line of a paged list and the size columns
// of a document grid.
#include "core/calc_parm.h"

#include <QList>
#include <QString>

class QLabel;
namespace vgrid {
class FlexGrid;
}

namespace mdlGridEx {

// Whole pages plus one for a remainder; 0 when there are no records or the page size is not
// above 0.
int PageCount(int recordCount, int pageSize);
// "当前页[p]共[n]页：共[r]条记录".
QString PageStatusText(int recordCount, int pageCount, int currentPage);
// Computes the page count into pageCount and writes the line into the label (when there is one).
void GetPageStatusText(int recordCount, int pageSize, int& pageCount, int currentPage, QLabel* label);

// Shows one column per size of the group (key = size ID followed by "K", name = size name), in
// the group's order directly before the "SizeEx" column, and hides every other size column
// (header in row 0 beginning with "尺码"). noHeader leaves the header texts empty (totals grid).
// A grid without "SizeEx" gets the new columns at the end and a line in the error log.
void GridUpdateSizeColList(const QList<clsCalcParm>& sizes, vgrid::FlexGrid* grid, bool noHeader);

} // namespace mdlGridEx
