#pragma once
// The after-save rules of member, staff, customer, sales-service and vendor records: the owner
// record's totals, latest dates and latest values recomputed from all of its rows. Each runs on
// the account set inside the caller's transaction, binds every value and raises the database's
// failure (vdb::DbError), so that a save lands with its derived values or not at all. The dispatch
// (rel_dispatch.h) reaches them by the saved table; installPeopleRelBranches registers them.
#include <QDate>
#include <QString>

namespace mdlControl {

// Member totals from its top-ups (Mem_Pay), orders (JXC_IOCK) and room receipts (Hotel_SFB, by
// the member's code), then its grade from the points. An unknown member: nothing is written.
void UpdateMemberTotals(qint64 objID);
// The employee's department, position, group and post type from its latest transfer in table.
void UpdateEmployeeTransfer(const QString& table, qint64 objID);
// The employee's HSTxDays: overtime less time off over its day counts of today's month.
void UpdateEmployeeDayCounts(qint64 objID, const QDate& today);
// The file register's movement kind, person and date from the file's latest movement in table.
void UpdateFileMovement(const QString& table, qint64 objID);
// The customer's date of its latest note.
void UpdateCustomerNote(qint64 objID);
// The sales-service record's latest date of service rows of the first (kind 1) or second kind.
void UpdateServiceDate(qint64 objID, int kind);
// The vendor's grade sum (columns Grade0 to Grade15 of its latest grading) and grading date.
void UpdateVendorGrade(qint64 objID);
// The customer's three stock values, each the sum of StockIO times the value over its stock rows;
// kept all three when one of the sums is empty.
void UpdateCustomerStock(qint64 objID);

} // namespace mdlControl
