#pragma once
// The after-save branches of contract rows: what a saved (or deleted) row of a contract's tables
// writes into the contract, its project, its plan rows, a seal of the register or an equipment row.
// Each runs on the account set's connection inside the caller's transaction and raises a failure.
// contract (or parent) is the owner ID the cascade was given; table the saved row's table as
// configured.
#include <QString>

#include "records/rules/rel_dispatch.h"

namespace mdlControl {

void ContractProjectSaved(vdb::Vollex11Conn& conn, qlonglong project);
void ContractSaved(vdb::Vollex11Conn& conn, qlonglong contract);
void ContractCompletionSaved(vdb::Vollex11Conn& conn, const QString& table, qlonglong contract);
void ContractApprovalSaved(vdb::Vollex11Conn& conn, const QString& table, qlonglong contract);
void ContractSettlementSaved(vdb::Vollex11Conn& conn, const QString& table, qlonglong contract);
void ContractPlanSaved(vdb::Vollex11Conn& conn, const RelDataCall& call);
void ContractReceiptSaved(vdb::Vollex11Conn& conn, const QString& table, qlonglong contract);
// Cost rows (HT_COST CBMoney) and product lines (HT_PRODUCT SumP): their total is the contract's cost.
void ContractCostSaved(vdb::Vollex11Conn& conn, const QString& table, const QString& column,
                       qlonglong contract);
void ContractSplitCostSaved(vdb::Vollex11Conn& conn, const QString& table, qlonglong contract);

void ContractProgressSaved(vdb::Vollex11Conn& conn, const QString& table, qlonglong contract);
void ContractSupplySaved(vdb::Vollex11Conn& conn, const QString& table, qlonglong contract);
void ContractCustomValuesSaved(vdb::Vollex11Conn& conn, const QString& table, qlonglong contract);
void EquipSettlementSaved(vdb::Vollex11Conn& conn, qlonglong parent, qlonglong row);
void SealUseSaved(vdb::Vollex11Conn& conn, const RelDataCall& call);
void ContractReviewSaved(vdb::Vollex11Conn& conn, const QString& table, qlonglong contract);
void ContractChangeSaved(vdb::Vollex11Conn& conn, const QString& table, qlonglong contract);
void ContractArchiveSaved(vdb::Vollex11Conn& conn, const QString& table, qlonglong contract);
void ContractDocumentsSaved(vdb::Vollex11Conn& conn, const QString& table, qlonglong contract);

} // namespace mdlControl
