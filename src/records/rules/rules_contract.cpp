// After-save branches of a contract's own row, its project, approvals and money rows: each writes
// the derived columns of the contract (or its plan rows) and then runs the contract roll-ups.
#include "records/rules/rules_contract.h"

#include "core/period_dates.h"
#include "forms/control_item.h"
#include "forms/control_items.h"
#include "platform/db/recordset.h"
#include "platform/db/vollex11_conn.h"
#include "records/rules/contract_rollups.h"

namespace mdlControl {

namespace {

// Approved project settlements from which a contract counts as completed.
constexpr int kApprovedSettlementsForCompletion = 7;

double contractNumber(const QVariant& v) {
    if (v.isNull() || !v.isValid()) return 0;
    return v.typeId() == QMetaType::QString ? mdlSystem::LeadingNumber(v.toString()) : v.toDouble();
}

double contractSum(vdb::Vollex11Conn& conn, const QString& table, const QString& column, qlonglong owner,
                   const QString& extra = {}, const QVariantList& extraValues = {}) {
    vdb::RecordsetPtr rs =
        conn.OpenOrRaise(QStringLiteral("Select Sum(") + column + QStringLiteral(") From ") + table +
                             QStringLiteral(" Where ObjID=?") + extra,
                         QVariantList{owner} + extraValues);
    return rs->EOF_() ? 0 : contractNumber(rs->Value(0));
}

// The base of the unsettled amount: the audited amount from 0.1 up, else the contract amount.
double settlementBase(vdb::Vollex11Conn& conn, qlonglong contract, bool* found = nullptr) {
    vdb::RecordsetPtr rs =
        conn.OpenOrRaise(QStringLiteral("Select TotalPrice, AuthMoney From HTB Where ID=?"), {contract});
    if (found) *found = !rs->EOF_();
    if (rs->EOF_()) return 0;
    const double audited = contractNumber(rs->Value(1));
    return audited >= 0.1 ? audited : contractNumber(rs->Value(0));
}

QString controlText(ControlItems* items, const char* field) {
    ControlItem* item = items ? items->GetItem(QString::fromLatin1(field)) : nullptr;
    return item ? item->Text() : QString();
}

} // namespace

void ContractProjectSaved(vdb::Vollex11Conn& conn, qlonglong project) {
    vdb::RecordsetPtr rs = conn.OpenOrRaise(QStringLiteral("Select * From HT_XMB Where ID=?"), {project});
    const bool found = !rs->EOF_();
    conn.ExecuteOrRaise(QStringLiteral("Update HTB Set XMName=? Where XMID=?"),
                        {found ? rs->Value(QStringLiteral("Name")).toString() : QString(), project});
    if (found) {
        QStringList sets;
        QVariantList values;
        for (int n = 1; n <= 5; ++n) {
            sets << QStringLiteral("HTCust%1=?").arg(n);
            values << rs->Value(QStringLiteral("HTCust%1").arg(n)).toString();
        }
        for (int n = 1; n <= 5; ++n) {
            sets << QStringLiteral("XMVal%1=?").arg(n);
            values << contractNumber(rs->Value(QStringLiteral("XMVal%1").arg(n)));
        }
        values << project;
        conn.ExecuteOrRaise(
            QStringLiteral("Update HTB Set ") + sets.join(u',') + QStringLiteral(" Where XMID=?"), values);
    }
    UpdateHTXMB(int(project));
}

void ContractSaved(vdb::Vollex11Conn& conn, qlonglong contract) {
    const double settled = contractSum(conn, QStringLiteral("HT_YJS"), QStringLiteral("JSMoney"), contract);
    vdb::RecordsetPtr rs =
        conn.OpenOrRaise(QStringLiteral("Select ParentID From HTB Where ID=?"), {contract});
    const qlonglong parent = rs->EOF_() ? 0 : qRound64(contractNumber(rs->Value(0)));
    const double base = settlementBase(conn, contract);
    conn.ExecuteOrRaise(QStringLiteral("Update HTB Set SumJSMoney=?, SumWJSMoney=? Where ID=?"),
                        {settled, base - settled, contract});
    UpdateHTLR(QStringLiteral("HTB"), int(contract), QString(), 0);
    // A parent keeps its mark when a child moves away.
    if (parent > 0) conn.ExecuteOrRaise(QStringLiteral("Update HTB Set HasChild=1 Where ID=?"), {parent});
    UpdateJDFK(QStringLiteral("HTB"), int(contract));
}

void ContractCompletionSaved(vdb::Vollex11Conn& conn, const QString& table, qlonglong contract) {
    vdb::RecordsetPtr rs = conn.OpenOrRaise(QStringLiteral("Select Count(*) From ") + table +
                                                QStringLiteral(" Where AuthResult=? And ObjID=?"),
                                            {QStringLiteral("通过"), contract});
    const bool done = !rs->EOF_() && contractNumber(rs->Value(0)) >= kApprovedSettlementsForCompletion;
    conn.ExecuteOrRaise(QStringLiteral("Update HTB Set WGState=? Where ID=?"),
                        {done ? QStringLiteral("完工") : QString(), contract});
}

void ContractApprovalSaved(vdb::Vollex11Conn& conn, const QString& table, qlonglong contract) {
    vdb::RecordsetPtr rs =
        conn.OpenOrRaise(QStringLiteral("Select Top 1 AuthResult, FlowState, FlowCurStep From ") + table +
                             QStringLiteral(" Where ObjID=? Order By AuthDate Desc, ID Desc"),
                         {contract});
    if (rs->EOF_()) return;
    conn.ExecuteOrRaise(
        QStringLiteral("Update HTB Set AuthResult=?, FlowState=?, FlowCurStep=? Where ID=?"),
        {rs->Value(0).toString(), rs->Value(1).toString(), rs->Value(2).toString(), contract});
}

void ContractSettlementSaved(vdb::Vollex11Conn& conn, const QString& table, qlonglong contract) {
    vdb::RecordsetPtr latest =
        conn.OpenOrRaise(QStringLiteral("Select Top 1 GCJSQK From ") + table +
                             QStringLiteral(" Where ObjID=? Order By JSDate Desc, ID Desc"),
                         {contract});
    const QString state = latest->EOF_() ? QString() : latest->Value(0).toString();
    const double settled = contractSum(conn, table, QStringLiteral("JSMoney"), contract);
    const double base = settlementBase(conn, contract);
    conn.ExecuteOrRaise(QStringLiteral("Update HTB Set SumJSMoney=?, SumWJSMoney=?, GCJSQK=? Where ID=?"),
                        {settled, base - settled, state, contract});
}

void ContractPlanSaved(vdb::Vollex11Conn& conn, ControlItems* items, qlonglong contract) {
    // Deleting plan rows from a list changes no receipt row.
    if (!items) return;
    conn.ExecuteOrRaise(
        QStringLiteral("Update HT_SFB Set YSMoney=? Where SFKName=? And ObjID=?"),
        {mdlSystem::LeadingNumber(controlText(items, "YSMoney")), controlText(items, "SFKName"), contract});
}

void ContractReceiptSaved(vdb::Vollex11Conn& conn, const QString& table, qlonglong contract) {
    vdb::RecordsetPtr latest =
        conn.OpenOrRaise(QStringLiteral("Select Top 1 GCJSState From ") + table +
                             QStringLiteral(" Where ObjID=? Order By SSDate Desc, ID Desc"),
                         {contract});
    if (!latest->EOF_())
        conn.ExecuteOrRaise(QStringLiteral("Update HTB Set GCJSState=? Where ID=?"),
                            {latest->Value(0).toString(), contract});
    vdb::RowsRead plan;
    if (!conn.ReadRows(QStringLiteral("Select SFKName From HT_SFJH Where ObjID=? Order By ID"), {contract},
                       &plan))
        vdb::RaiseDbError(conn);
    for (const auto& row : plan.rows) {
        const QString name = row.value(0).toString();
        const double received = contractSum(conn, QStringLiteral("HT_SFB"), QStringLiteral("SSMoney"),
                                            contract, QStringLiteral(" And SFKName=?"), {name});
        conn.ExecuteOrRaise(
            QStringLiteral(
                "Update HT_SFJH Set YiShouMoney=?, WSFMoney=YSMoney-? Where SFKName=? And ObjID=?"),
            {received, received, name, contract});
    }
    UpdateJDFK(QStringLiteral("HT_SFB"), int(contract));
}

void ContractCostSaved(vdb::Vollex11Conn& conn, const QString& table, const QString& column,
                       qlonglong contract) {
    conn.ExecuteOrRaise(QStringLiteral("Update HTB Set SumCost=? Where ID=?"),
                        {contractSum(conn, table, column, contract), contract});
    UpdateHTLR(QStringLiteral("HTB"), int(contract), QString(), 0);
}

void ContractSplitCostSaved(vdb::Vollex11Conn& conn, const QString& table, qlonglong contract) {
    vdb::RecordsetPtr rs = conn.OpenOrRaise(QStringLiteral("Select Sum(RGF), Sum(CLF), Sum(FBF) From ") +
                                                table + QStringLiteral(" Where ObjID=?"),
                                            {contract});
    if (!rs->EOF_()) {
        const double labour = contractNumber(rs->Value(0)), materials = contractNumber(rs->Value(1)),
                     subcontract = contractNumber(rs->Value(2));
        conn.ExecuteOrRaise(
            QStringLiteral("Update HTB Set SumRGF=?, SumCLF=?, SumFBF=?, SumCost=? Where ID=?"),
            {labour, materials, subcontract, labour + materials + subcontract, contract});
    }
    UpdateHTLR(QStringLiteral("HTB"), int(contract), QString(), 0);
}

} // namespace mdlControl
