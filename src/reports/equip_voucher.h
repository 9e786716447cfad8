#pragma once
// Equipment vouchers: the selected asset rows of a page grid printed as one voucher (a row of
// Equip_LSM summing them, whose ID is the voucher code written into the rows' CWCode). Rows that
// carry a code print their voucher again.
#include <QString>
#include <QVariantList>

namespace vgrid {
class FlexGrid;
}
namespace vdb {
class Vollex11Conn;
}

namespace mdlRpt {

// The rows' table and the view of the printed lines of a record kind; false for a kind that has
// no vouchers.
bool EquipVoucherSource(long kind, QString& table, QString& view);

// Checks the selected rows of the grid, makes the voucher when they carry no code (with the rows'
// codes and the equipment's recounted quantities, in one transaction) and previews, designs
// (mode 1) or exports (mode 2) it through the template. Every refusal says why and writes nothing.
void PrintPreviewGrid(long kind, vgrid::FlexGrid* grid, long msgID, const QString& templateFile, int mode,
                      int directToPrint);

// Makes the voucher of the rows (IDs) of the kind inside the caller's transaction and writes its
// code into them, on the account set (or the connection given); the code, or a raised failure (a
// refusal carries a Chinese description).
QString BuildEquipLSM(long kind, const QString& view, const QString& table, const QList<qint64>& ids,
                      vdb::Vollex11Conn* conn = nullptr);

// Puts the voucher printing into the page-print link of the record input window.
void InstallVoucherLinks();

} // namespace mdlRpt
