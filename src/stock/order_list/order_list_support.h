#pragma once
// Small helpers the order list's files share.
#include <QString>
#include <QVariantList>

class QDialog;
namespace vdb {
class Vollex11Conn;
}
namespace vgrid {
class FlexGrid;
}

namespace mdlOrderList {

// Closes the order windows that are open.
void CloseOrderWindows();
// Shows a dialog modally through the records' runModal link (tests answer there), else exec().
void RunModal(QDialog& dialog);
// Loads a statement with bound values into the grid: the first page at once, the rest as it is
// shown. False (logged, the grid left as it was) when the statement failed.
bool LoadBoundList(vgrid::FlexGrid* grid, vdb::Vollex11Conn& conn, const QString& sql, const QVariantList& params);

} // namespace mdlOrderList
