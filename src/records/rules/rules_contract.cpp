// After-save branches of a contract's own row, its project, approvals and money rows: each writes
// the derived columns of the contract (or its plan rows) and then runs the contract roll-ups.
#include "records/rules/rules_contract.h"

#include "core/period_dates.h"
#include "data/tree_index.h"
#include "platform/db/recordset.h"
#include "platform/db/vollex11_conn.h"
#include "records/rules/contract_rollups.h"
#include "records/rules/rel_dispatch.h"

namespace mdlControl {

namespace {

// Approved project settlements from which a contract counts as completed.
constexpr int kApprovedSettlementsForCompletion = 7;

// Adds up one column over the rows of a table that belong to the owner. The extra text is appended
// to the SQL condition as it stands, so it opens with " And " and its placeholders are filled from
// extraValues. The sum runs on RelConn() and not on a connection handed in; it sees the rows of
// the running transaction because the branches below are registered with that same connection.
double contractSum(const QString& table, const QString& column, qlonglong owner, const QString& extra = {},
                   const QVariantList& extraValues = {}) {
    return mdlJxc::GetSumByObjID(&RelConn(), table, owner, column, extra, extraValues);
}

// The base of the unsettled amount: the audited amount from 0.1 up, else the contract amount.
double settlementBase(vdb::Vollex11Conn& conn, qlonglong contract, bool* found = nullptr) {
    vdb::RecordsetPtr rs =
        conn.OpenOrRaise(QStringLiteral("Select TotalPrice, AuthMoney From HTB Where ID=?"), {contract});
    if (found) *found = !rs->EOF_();
    // A missing contract counts as a base of 0. The callers' updates then match no row, so the
    // figure is not stored.
    if (rs->EOF_()) return 0;
    // AuthMoney 900 with TotalPrice 1000 gives 900; AuthMoney 0.05 with the same price gives 1000,
    // so an audit field left at or near zero does not wipe out the base.
    const double audited = RelNumber(*rs, QStringLiteral("AuthMoney"));
    return audited >= 0.1 ? audited : RelNumber(*rs, QStringLiteral("TotalPrice"));
}

} // namespace

// Copies the project's name, customer texts and values into the contracts that point to it through
// XMID, so one save can rewrite many contract rows. When the project row is gone the name is
// blanked, while the HTCust and XMVal columns keep what was copied last.
void ContractProjectSaved(vdb::Vollex11Conn& conn, qlonglong project) {
    vdb::RecordsetPtr rs = conn.OpenOrRaise(QStringLiteral("Select * From HT_XMB Where ID=?"), {project});
    const bool found = !rs->EOF_();
    conn.ExecuteOrRaise(QStringLiteral("Update HTB Set XMName=? Where XMID=?"),
                        {found ? rs->Value(QStringLiteral("Name")).toString() : QString(), project});
    if (found) {
        QStringList sets;
        QVariantList values;
        // Placeholders are bound by position: five HTCust texts, then five XMVal numbers, then the
        // project ID for the condition. Both lists have to grow in step, and the ID has to stay
        // last.
        for (int n = 1; n <= 5; ++n) {
            sets << QStringLiteral("HTCust%1=?").arg(n);
            values << rs->Value(QStringLiteral("HTCust%1").arg(n)).toString();
        }
        for (int n = 1; n <= 5; ++n) {
            sets << QStringLiteral("XMVal%1=?").arg(n);
            values << RelNumber(*rs, QStringLiteral("XMVal%1").arg(n));
        }
        values << project;
        conn.ExecuteOrRaise(
            QStringLiteral("Update HTB Set ") + sets.join(u',') + QStringLiteral(" Where XMID=?"), values);
    }
    // Runs for a deleted project too, after the contract rows have received their copies.
    UpdateHTXMB(int(project));
}

// Recomputes the settled and unsettled amounts whenever the contract itself is saved, because a
// changed TotalPrice or AuthMoney moves the unsettled amount without any settlement row being
// touched. ContractSettlementSaved writes the same two columns by the same formula, so a change to
// one has to be made in the other.
void ContractSaved(vdb::Vollex11Conn& conn, qlonglong contract) {
    const double settled = contractSum(QStringLiteral("HT_YJS"), QStringLiteral("JSMoney"), contract);
    vdb::RecordsetPtr rs =
        conn.OpenOrRaise(QStringLiteral("Select ParentID From HTB Where ID=?"), {contract});
    // The parent ID is read through a number and rounded back to a whole one; 0 stands for no
    // parent and skips the HasChild update below.
    const qlonglong parent = rs->EOF_() ? 0 : qRound64(RelNumber(*rs, QStringLiteral("ParentID")));
    const double base = settlementBase(conn, contract);
    // With a base of 1000 and 300 settled, SumWJSMoney becomes 700. Settling more than the base
    // gives a negative amount, which is stored as it is.
    conn.ExecuteOrRaise(QStringLiteral("Update HTB Set SumJSMoney=?, SumWJSMoney=? Where ID=?"),
                        {settled, base - settled, contract});
    UpdateHTLR(QStringLiteral("HTB"), int(contract), QString(), 0);
    // A parent keeps its mark when a child moves away.
    if (parent > 0) conn.ExecuteOrRaise(QStringLiteral("Update HTB Set HasChild=1 Where ID=?"), {parent});
    UpdateJDFK(QStringLiteral("HTB"), int(contract));
}

// Counts the approved rows afresh on each save instead of stepping a counter, so the mark can also
// be taken back: with seven approved rows WGState is set, and when one is deleted or loses its
// approval the six left over clear it to an empty text.
void ContractCompletionSaved(vdb::Vollex11Conn& conn, const QString& table, qlonglong contract) {
    vdb::RecordsetPtr rs = conn.OpenOrRaise(QStringLiteral("Select Count(*) From ") + table +
                                                QStringLiteral(" Where AuthResult=? And ObjID=?"),
                                            {QStringLiteral("通过"), contract});
    // The threshold is inclusive, and rows with any other AuthResult do not count towards it.
    const bool done = !rs->EOF_() && rs->Value(0).toLongLong() >= kApprovedSettlementsForCompletion;
    conn.ExecuteOrRaise(QStringLiteral("Update HTB Set WGState=? Where ID=?"),
                        {done ? QStringLiteral("完工") : QString(), contract});
}

// Mirrors the newest approval row into the contract, newest by AuthDate and, among equal dates, by
// the higher ID. The row that was saved need not be that row, so editing an older approval leaves
// the contract on the state of the latest one.
void ContractApprovalSaved(vdb::Vollex11Conn& conn, const QString& table, qlonglong contract) {
    vdb::RecordsetPtr rs =
        conn.OpenOrRaise(QStringLiteral("Select Top 1 AuthResult, FlowState, FlowCurStep From ") + table +
                             QStringLiteral(" Where ObjID=? Order By AuthDate Desc, ID Desc"),
                         {contract});
    // With no approval rows left, the contract keeps its last result, state and step.
    if (rs->EOF_()) return;
    // The three values are read by position, so their order has to match the column list of the
    // Select above.
    conn.ExecuteOrRaise(
        QStringLiteral("Update HTB Set AuthResult=?, FlowState=?, FlowCurStep=? Where ID=?"),
        {rs->Value(0).toString(), rs->Value(1).toString(), rs->Value(2).toString(), contract});
}

// Takes the state from the latest settlement but the money from all of them. Unlike an approval, a
// contract without settlement rows is still written: the state becomes empty, the settled amount
// is summed over no rows, and the unsettled amount is worked out again from the base.
void ContractSettlementSaved(vdb::Vollex11Conn& conn, const QString& table, qlonglong contract) {
    vdb::RecordsetPtr latest =
        conn.OpenOrRaise(QStringLiteral("Select Top 1 GCJSQK From ") + table +
                             QStringLiteral(" Where ObjID=? Order By JSDate Desc, ID Desc"),
                         {contract});
    const QString state = latest->EOF_() ? QString() : latest->Value(0).toString();
    const double settled = contractSum(table, QStringLiteral("JSMoney"), contract);
    const double base = settlementBase(conn, contract);
    // With AuthMoney 900, TotalPrice 1000 and settlements of 300 and 200, SumJSMoney becomes 500
    // and SumWJSMoney 400.
    conn.ExecuteOrRaise(QStringLiteral("Update HTB Set SumJSMoney=?, SumWJSMoney=?, GCJSQK=? Where ID=?"),
                        {settled, base - settled, state, contract});
}

// Carries the planned amount from the plan window to the receipt rows of the same contract with
// the same SFKName. The values come from the window's fields and not from the stored row, which is
// why this branch needs the whole call instead of an ID.
void ContractPlanSaved(vdb::Vollex11Conn& conn, const RelDataCall& call) {
    // Deleting plan rows from a list changes no receipt row.
    if (!call.ctrlItems) return;
    // The amount field is text, and LeadingNumber turns it into the number that is bound. A name
    // that matches no receipt row updates nothing.
    conn.ExecuteOrRaise(QStringLiteral("Update HT_SFB Set YSMoney=? Where SFKName=? And ObjID=?"),
                        {mdlSystem::LeadingNumber(call.CtrlText(QStringLiteral("YSMoney"))),
                         call.CtrlText(QStringLiteral("SFKName")), qlonglong(call.objID)});
}

// Does two separate jobs: the contract takes GCJSState from its latest receipt, and each plan row
// is measured again against the receipts that carry its name. The second job also runs when no
// receipt is left, so deleting the last one brings the plan amounts back.
void ContractReceiptSaved(vdb::Vollex11Conn& conn, const QString& table, qlonglong contract) {
    vdb::RecordsetPtr latest =
        conn.OpenOrRaise(QStringLiteral("Select Top 1 GCJSState From ") + table +
                             QStringLiteral(" Where ObjID=? Order By SSDate Desc, ID Desc"),
                         {contract});
    if (!latest->EOF_())
        conn.ExecuteOrRaise(QStringLiteral("Update HTB Set GCJSState=? Where ID=?"),
                            {latest->Value(0).toString(), contract});
    // The plan names are read completely before the loop starts, so the updates of HT_SFJH do not
    // run against an open cursor on the same table.
    vdb::RowsRead plan;
    if (!conn.ReadRows(QStringLiteral("Select SFKName From HT_SFJH Where ObjID=? Order By ID"), {contract},
                       &plan))
        vdb::RaiseDbError(conn);
    for (const auto& row : plan.rows) {
        const QString name = row.value(0).toString();
        // Receipts are tied to a plan row by contract and SFKName, not by an ID. For a plan of
        // 1000 with receipts of 300 and 200 under its name, YiShouMoney becomes 500 and WSFMoney
        // 500.
        const double received = contractSum(QStringLiteral("HT_SFB"), QStringLiteral("SSMoney"), contract,
                                            QStringLiteral(" And SFKName=?"), {name});
        conn.ExecuteOrRaise(
            QStringLiteral(
                "Update HT_SFJH Set YiShouMoney=?, WSFMoney=YSMoney-? Where SFKName=? And ObjID=?"),
            {received, received, name, contract});
    }
    UpdateJDFK(QStringLiteral("HT_SFB"), int(contract));
}

// Replaces SumCost with the total of the one table and column passed in; nothing is added to the
// earlier value. The profit roll-up call follows the update so that it runs on a contract row that
// already holds the new cost.
void ContractCostSaved(vdb::Vollex11Conn& conn, const QString& table, const QString& column,
                       qlonglong contract) {
    conn.ExecuteOrRaise(QStringLiteral("Update HTB Set SumCost=? Where ID=?"),
                        {contractSum(table, column, contract), contract});
    UpdateHTLR(QStringLiteral("HTB"), int(contract), QString(), 0);
}

// Works like ContractCostSaved, but for rows that split the cost into three columns. The three
// totals and their sum go out in one statement, so SumCost cannot differ from its parts.
void ContractSplitCostSaved(vdb::Vollex11Conn& conn, const QString& table, qlonglong contract) {
    vdb::RecordsetPtr rs = conn.OpenOrRaise(
        QStringLiteral("Select Sum(RGF) As SumRGF, Sum(CLF) As SumCLF, Sum(FBF) As SumFBF From ") + table +
            QStringLiteral(" Where ObjID=?"),
        {contract});
    // An aggregate without Group By returns one row even when nothing matches, so this block also
    // runs after the last cost row was deleted.
    if (!rs->EOF_()) {
        const double labour = RelNumber(*rs, QStringLiteral("SumRGF")),
                     materials = RelNumber(*rs, QStringLiteral("SumCLF")),
                     subcontract = RelNumber(*rs, QStringLiteral("SumFBF"));
        // Totals of 100, 250 and 50 store a SumCost of 400.
        conn.ExecuteOrRaise(
            QStringLiteral("Update HTB Set SumRGF=?, SumCLF=?, SumFBF=?, SumCost=? Where ID=?"),
            {labour, materials, subcontract, labour + materials + subcontract, contract});
    }
    UpdateHTLR(QStringLiteral("HTB"), int(contract), QString(), 0);
}

} // namespace mdlControl

namespace mdlControl {

// Ties each table name to the branch that runs after one of its rows is saved. Tables whose row is
// itself the contract or project pass recordID; annex tables pass objID, the owner, since their
// branches recompute the owner from its rows. Mixing the two up would update the contract that
// happens to have the row's number.
void installContractRelBranches() {
    // Wraps a branch so that RelConn() is asked for at each call and not once at registration,
    // which keeps a branch from holding on to a connection that was current earlier.
    const auto withConn = [](auto branch) {
        return [branch](const RelDataCall& call) { branch(RelConn(), call); };
    };
    RegisterRelBranch({QStringLiteral("HT_XMB")}, withConn([](vdb::Vollex11Conn& db, const RelDataCall& c) {
                          ContractProjectSaved(db, c.recordID);
                      }));
    RegisterRelBranch({QStringLiteral("HT_FJ_YZSP")}, withConn(SealUseSaved));
    RegisterRelBranch({QStringLiteral("HTB")}, withConn([](vdb::Vollex11Conn& db, const RelDataCall& c) {
                          ContractSaved(db, c.recordID);
                      }));
    RegisterRelBranch({QStringLiteral("HT_YJS")}, withConn([](vdb::Vollex11Conn& db, const RelDataCall& c) {
                          ContractSettlementSaved(db, c.tableName, c.objID);
                      }));
    RegisterRelBranch({QStringLiteral("HT_SFJH")}, withConn(ContractPlanSaved));
    // Cost rows and product lines share one function and differ in the summed column, CBMoney here
    // and SumP for HT_PRODUCT.
    RegisterRelBranch({QStringLiteral("HT_COST")}, withConn([](vdb::Vollex11Conn& db, const RelDataCall& c) {
                          ContractCostSaved(db, c.tableName, QStringLiteral("CBMoney"), c.objID);
                      }));
    RegisterRelBranch({QStringLiteral("HT_PRODUCT")},
                      withConn([](vdb::Vollex11Conn& db, const RelDataCall& c) {
                          ContractCostSaved(db, c.tableName, QStringLiteral("SumP"), c.objID);
                      }));
    RegisterRelBranch({QStringLiteral("HT_FPGL")},
                      [](const RelDataCall& c) { UpdateJDFK(QStringLiteral("HT_FPGL"), int(c.objID)); });
    RegisterRelBranch({QStringLiteral("HT_SFB")}, withConn([](vdb::Vollex11Conn& db, const RelDataCall& c) {
                          ContractReceiptSaved(db, c.tableName, c.objID);
                      }));
    // These roll-ups are given the saved row as well as the contract, so table name and recordID
    // travel along with objID.
    RegisterRelBranch({QStringLiteral("HT_SKB"), QStringLiteral("HT_FKB")}, [](const RelDataCall& c) {
        UpdateHTLR(QStringLiteral("HTB"), int(c.objID), c.tableName, int(c.recordID));
    });
    RegisterRelBranch({QStringLiteral("HT_FKMX")}, [](const RelDataCall& c) {
        UpdateHTFKMX(QStringLiteral("HTB"), int(c.objID), c.tableName, int(c.recordID));
    });
    RegisterRelBranch({QStringLiteral("HT_CLGY")}, withConn([](vdb::Vollex11Conn& db, const RelDataCall& c) {
                          ContractSupplySaved(db, c.tableName, c.objID);
                      }));
    RegisterRelBranch({QStringLiteral("HT_JSGL")}, withConn([](vdb::Vollex11Conn& db, const RelDataCall& c) {
                          ContractCustomValuesSaved(db, c.tableName, c.objID);
                      }));
    RegisterRelBranch({QStringLiteral("HT_CBF")}, withConn([](vdb::Vollex11Conn& db, const RelDataCall& c) {
                          ContractSplitCostSaved(db, c.tableName, c.objID);
                      }));
    RegisterRelBranch({QStringLiteral("HT_JDGL"), QStringLiteral("HT_FJ_GZZB")},
                      withConn([](vdb::Vollex11Conn& db, const RelDataCall& c) {
                          ContractProgressSaved(db, c.tableName, c.objID);
                      }));
    RegisterRelBranch({QStringLiteral("HT_XMJS")}, withConn([](vdb::Vollex11Conn& db, const RelDataCall& c) {
                          ContractCompletionSaved(db, c.tableName, c.objID);
                      }));
    // Needs both IDs: objID is the equipment row that owns the settlements, recordID the
    // settlement whose balances are computed.
    RegisterRelBranch({QStringLiteral("HT_SBJS")}, withConn([](vdb::Vollex11Conn& db, const RelDataCall& c) {
                          EquipSettlementSaved(db, c.objID, c.recordID);
                      }));
    RegisterRelBranch({QStringLiteral("OA_AUTH")}, withConn([](vdb::Vollex11Conn& db, const RelDataCall& c) {
                          ContractApprovalSaved(db, c.tableName, c.objID);
                      }));
    RegisterRelBranch({QStringLiteral("HT_SCS")}, withConn([](vdb::Vollex11Conn& db, const RelDataCall& c) {
                          ContractReviewSaved(db, c.tableName, c.objID);
                      }));
    RegisterRelBranch({QStringLiteral("HT_CBG")}, withConn([](vdb::Vollex11Conn& db, const RelDataCall& c) {
                          ContractChangeSaved(db, c.tableName, c.objID);
                      }));
    RegisterRelBranch({QStringLiteral("HT_GD")}, withConn([](vdb::Vollex11Conn& db, const RelDataCall& c) {
                          ContractArchiveSaved(db, c.tableName, c.objID);
                      }));
    RegisterRelBranch({QStringLiteral("HT_ZLZW")}, withConn([](vdb::Vollex11Conn& db, const RelDataCall& c) {
                          ContractDocumentsSaved(db, c.tableName, c.objID);
                      }));
    // Its rows decide nothing about the contract.
    RegisterRelBranch({QStringLiteral("HT_SBZL")}, [](const RelDataCall&) {});
    InstallContractRollupLinks();
}

} // namespace mdlControl
