#pragma once
// The contract roll-ups: a contract's progress, receipt and invoice totals with their year and month
// parts, its project's sums in ten-thousands, the payment-detail totals of a project settlement, and
// the contract's receivables, payables and profit. Each runs inside the caller's transaction (its
// own when called alone) and raises a failure, so a save that triggered it lands whole or not at all.
#include <QDateTime>
#include <QString>

namespace mdlControl {

// The year period starts one second after midnight of 1 January; the month period at midnight of
// the 1st. Both end just before now, so rows dated later count in the overall totals only.
struct RollupPeriods {
    QDateTime now, yearStart, monthStart;
};
RollupPeriods CurrentRollupPeriods();

// Recomputes the contract's totals for the kind of row that was saved (HT_JDGL progress, HT_SFB
// receipts, HT_FPGL invoices; HTB all three), then its project's (UpdateHTXMB). tableName is
// compared without regard to case.
void UpdateJDFK(const QString& tableName, int contractID);
// The sums over the project's contracts, divided by 10000, and the year percentages.
void UpdateHTXMB(int projectID);
// Totals CusVal1 to CusVal10 of the payment-detail lines of a project settlement (HT_GCB row
// ownerID) into it. When any column has no value on any line, the settlement keeps all ten.
void UpdateHTFKMX(const QString& parentTable, int ownerID, const QString& childTable, int childID);
// The contract's received, applied, paid, outstanding and profit figures. table is the contract
// table of the first statements (callers pass "HTB"); the saved row's table and ID are not read.
void UpdateHTLR(const QString& table, int contractID, const QString& childTable, int childID);

// Fills RecordsLinks::updateHTLR.
void InstallContractRollupLinks();

} // namespace mdlControl
