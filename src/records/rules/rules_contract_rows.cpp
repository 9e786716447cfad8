// After-save branches of a contract's annex rows: progress, material supply, custom values,
// equipment settlements, seal use, review sheet, changes, archiving and the document list.
#include "records/rules/rules_contract.h"

#include "core/period_dates.h"
#include "data/tree_index.h"
#include "platform/db/recordset.h"
#include "platform/db/vollex11_conn.h"
#include "records/rules/contract_rollups.h"
#include "records/rules/rel_dispatch.h"

namespace mdlControl {

namespace {

// The owner's latest row of table by dateColumn (the last saved among equal dates); empty when none.
vdb::RecordsetPtr latestAnnexRow(vdb::Vollex11Conn& conn, const QString& table, qlonglong owner,
                                 const QString& order) {
    // The order text goes into the SQL as it stands, so callers pass fixed column lists, not
    // input. It also decides which row counts: a descending date with ID Desc picks the newest,
    // plain ID picks the oldest.
    return conn.OpenOrRaise(QStringLiteral("Select Top 1 * From ") + table +
                                QStringLiteral(" Where ObjID=? Order By ") + order,
                            {owner});
}

// Fills the contract from two progress rows: the latest by JDDate gives the current state, the
// earliest by SDate gives the start. JDMemo is written by both steps, so their order matters: the
// memo of the latest row stands only when no row has a start date.
void progressFromRows(vdb::Vollex11Conn& conn, const QString& table, qlonglong contract) {
    vdb::RecordsetPtr latest = latestAnnexRow(conn, table, contract, QStringLiteral("JDDate Desc, ID Desc"));
    if (latest->EOF_()) return;
    const QString state = latest->Value(QStringLiteral("GCState")).toString();
    // SumCont is taken from the latest row's own running total LJCont; it is not added up over the
    // rows.
    conn.ExecuteOrRaise(QStringLiteral("Update HTB Set PerExec=?, GCState=?, JDMemo=?, CurCont=?, CurExec=?, "
                                       "SumCont=? Where ID=?"),
                        {RelNumber(*latest, QStringLiteral("PerExec")), state,
                         latest->Value(QStringLiteral("JDMemo")).toString(),
                         RelNumber(*latest, QStringLiteral("CurCont")),
                         latest->Value(QStringLiteral("CurExec")).toString(),
                         RelNumber(*latest, QStringLiteral("LJCont")), contract});
    // Only a completed state dates the completion; other states leave the date as it was.
    if (state == QStringLiteral("竣工"))
        conn.ExecuteOrRaise(QStringLiteral("Update HTB Set WGDate=? Where ID=?"),
                            {latest->Value(QStringLiteral("EDate")), contract});
    // The start date and the memo come from the row that starts first (rows without a start
    // date start nothing).
    vdb::RecordsetPtr first =
        conn.OpenOrRaise(QStringLiteral("Select Top 1 SDate, JDMemo From ") + table +
                             QStringLiteral(" Where ObjID=? And SDate Is Not Null Order By SDate, ID"),
                         {contract});
    if (first->EOF_()) return;
    // If the row starting on 1 March has memo "a" and the latest row starts on 1 April with memo
    // "b", the contract ends with KGDate 1 March and JDMemo "a".
    conn.ExecuteOrRaise(
        QStringLiteral("Update HTB Set KGDate=?, JDMemo=? Where ID=?"),
        {first->Value(QStringLiteral("SDate")), first->Value(QStringLiteral("JDMemo")).toString(), contract});
}

} // namespace

void ContractProgressSaved(vdb::Vollex11Conn& conn, const QString& table, qlonglong contract) {
    // The row work sits in a helper because it returns early when rows or start dates are missing;
    // those returns leave only the helper, and the roll-up below still runs. The table name
    // arrives as configured, so it is upper-cased to match the upper-case names the other callers
    // pass.
    progressFromRows(conn, table, contract);
    // The totals follow the rows also when the last one was deleted.
    UpdateJDFK(table.toUpper(), int(contract));
}

// The supply text comes from the latest row, the cost from the sum of SumP over all rows. Without
// any row both columns stay as they were.
void ContractSupplySaved(vdb::Vollex11Conn& conn, const QString& table, qlonglong contract) {
    vdb::RecordsetPtr latest = latestAnnexRow(conn, table, contract, QStringLiteral("CLDate Desc, ID Desc"));
    if (latest->EOF_()) return;
    conn.ExecuteOrRaise(QStringLiteral("Update HTB Set CLGY=? Where ID=?"),
                        {latest->Value(QStringLiteral("CLGY")).toString(), contract});
    // Tells a total of zero apart from no amounts at all: amounts of 50 and -50 store 0, while
    // rows with no amount end the function before the update.
    bool none = true;
    const double supplied =
        mdlJxc::GetSumByObjID(&conn, table, contract, QStringLiteral("SumP"), {}, {}, &none);
    // No amount on any row: the supply total stays as it was.
    if (none) return;
    conn.ExecuteOrRaise(QStringLiteral("Update HTB Set SumCLCB=? Where ID=?"), {supplied, contract});
}

// Both values are copied as text from the newest row by BookinDate, so saving an older row does
// not bring its values back into the contract.
void ContractCustomValuesSaved(vdb::Vollex11Conn& conn, const QString& table, qlonglong contract) {
    vdb::RecordsetPtr latest =
        latestAnnexRow(conn, table, contract, QStringLiteral("BookinDate Desc, ID Desc"));
    if (latest->EOF_()) return;
    conn.ExecuteOrRaise(QStringLiteral("Update HTB Set CusVal1=?, CusVal2=? Where ID=?"),
                        {latest->Value(QStringLiteral("CusVal1")).toString(),
                         latest->Value(QStringLiteral("CusVal2")).toString(), contract});
}

// Computes the balances of one equipment settlement in three steps that build on each other: the
// amounts brought forward from earlier rows, the closing amounts from those plus the row's own,
// and the total price of the equipment row over all its settlements.
void EquipSettlementSaved(vdb::Vollex11Conn& conn, qlonglong parent, qlonglong row) {
    // Brought forward: the parent's rows before this one in ID order.
    vdb::RecordsetPtr rs = conn.OpenOrRaise(
        QStringLiteral(
            "Select Sum(BQAmount) As SQAmount, Sum(BQSumP) As SQSumP, Sum(CQJE1) As SQSumP1, Sum(CQAmount1) "
            "As SQAmount1, Sum(CQJE2) As SQSumP2, Sum(CQAmount2) As SQAmount2, Sum(JCF) As SQJCF, Sum(SYKK) "
            "As SQSYKK, Sum(SumJS) As SQSumJS From v_HT_SBJS Where ObjID=? And ID<?"),
        {parent, row});
    // The names are listed in the order of the placeholders in the update below, with the row ID
    // last; a new sum has to be added at the same place in the query, this list and the update.
    QVariantList values;
    for (const char* sum :
         {"SQAmount", "SQSumP", "SQSumP1", "SQAmount1", "SQSumP2", "SQAmount2", "SQJCF", "SQSYKK", "SQSumJS"})
        values << (rs->EOF_() ? 0.0 : RelNumber(*rs, QString::fromLatin1(sum)));
    values << row;
    conn.ExecuteOrRaise(
        QStringLiteral("Update HT_SBJS Set SQAmount=?, SQSumP=?, SQSumP1=?, SQAmount1=?, SQSumP2=?, "
                       "SQAmount2=?, SQJCF=?, SQSYKK=?, SQSumJS=? Where ID=?"),
        values);
    // Needs a statement of its own, because the right-hand sides of an update read the values from
    // before it; joined with the one above, it would add to the old brought-forward figures.
    // Earlier amounts of 10 and 15 and an own amount of 5 give SQAmount 25 and QMAmount 30.
    conn.ExecuteOrRaise(
        QStringLiteral(
            "Update HT_SBJS Set QMAmount=SQAmount+BQAmount, QMSumP=SQSumP+BQSumP, "
            "QMAmount1=SQAmount1+CQAmount1, QMSumP1=SQSumP1+CQJE1, QMAmount2=SQAmount2+CQAmount2, "
            "QMSumP2=SQSumP2+CQJE2, QMJCF=SQJCF+JCF, QMSYKK=SQSYKK+SYKK, QMSumJS=SQSumJS+SumJS Where ID=?"),
        {row});
    // This total covers every settlement of the parent, including rows with a higher ID than the
    // saved one.
    conn.ExecuteOrRaise(
        QStringLiteral("Update HT_SB Set TotalPrice=? Where ID=?"),
        {mdlJxc::GetSumByObjID(&conn, QStringLiteral("HT_SBJS"), parent, QStringLiteral("SumJS"), {}),
         parent});
}

// Moves a seal of the register between lent and available, going by the fields of the window.
// There are three outcomes: a finished issue marks it lent, an unfinished issue changes nothing,
// and any other movement type makes it available again.
void SealUseSaved(vdb::Vollex11Conn& conn, const RelDataCall& call) {
    const auto form = [&](const char* field) { return call.CtrlText(QString::fromLatin1(field)); };
    const QString code = form("YZCode");
    // Without a seal code (a list window has no form) no register row is meant.
    if (code.trimmed().isEmpty()) return;
    if (form("ZCIOType") == QStringLiteral("出库")) {
        if (form("JCState") != QStringLiteral("已完成")) return;
        // A date text that cannot be read is bound as Null, so JCDate is emptied while the seal is
        // still marked as lent.
        const QDateTime lent = mdlSystem::DateFromText(form("JCDate"));
        conn.ExecuteOrRaise(
            QStringLiteral("Update HT_YZB Set DepartMent=?, JCDate=?, LYMan=?, YZState=?, ProjName=? "
                           "Where Code=?"),
            {form("DepartMent"), lent.isValid() ? QVariant(lent) : QVariant(), form("LYMan"),
             QStringLiteral("借出"), form("ProjName"), code});
        return;
    }
    // Only state, project and department are reset; the last lending date and borrower stay in the
    // register.
    conn.ExecuteOrRaise(
        QStringLiteral("Update HT_YZB Set YZState=?, ProjName='', DepartMent='' Where Code=?"),
        {QStringLiteral("正常"), code});
}

// Ordering by ID alone takes the contract's first review sheet, where the other branches here take
// the newest row.
void ContractReviewSaved(vdb::Vollex11Conn& conn, const QString& table, qlonglong contract) {
    vdb::RecordsetPtr rs = latestAnnexRow(conn, table, contract, QStringLiteral("ID"));
    if (rs->EOF_()) return;
    QStringList names;
    // Empty names are joined too, so each place in the list keeps its number: with only EmpMan1
    // "A" and EmpMan3 "C" filled, the result is "A||C||||".
    for (int n = 1; n <= 7; ++n)
        names << rs->Value(QStringLiteral("EmpMan%1").arg(n)).toString();
    conn.ExecuteOrRaise(QStringLiteral("Update HTB Set AuthManList=? Where ID=?"),
                        {names.join(u'|'), contract});
}

// The date is bound as the value read, without a detour through text. With no change rows left,
// the contract keeps its last BGDate.
void ContractChangeSaved(vdb::Vollex11Conn& conn, const QString& table, qlonglong contract) {
    vdb::RecordsetPtr rs = latestAnnexRow(conn, table, contract, QStringLiteral("BGDate Desc, ID Desc"));
    if (rs->EOF_()) return;
    conn.ExecuteOrRaise(QStringLiteral("Update HTB Set BGDate=? Where ID=?"),
                        {rs->Value(QStringLiteral("BGDate")), contract});
}

// Code and date come from the same newest archive row, so the pair in the contract belongs
// together.
void ContractArchiveSaved(vdb::Vollex11Conn& conn, const QString& table, qlonglong contract) {
    vdb::RecordsetPtr rs = latestAnnexRow(conn, table, contract, QStringLiteral("GDDate Desc, ID Desc"));
    if (rs->EOF_()) return;
    conn.ExecuteOrRaise(
        QStringLiteral("Update HTB Set GDCode=?, GDDate=? Where ID=?"),
        {rs->Value(QStringLiteral("GDCode")).toString(), rs->Value(QStringLiteral("GDDate")), contract});
}

// Rebuilds the whole list from the stored rows on each save. Rows with the codes B2, A1 and A1
// give "A1,A1,B2": sorted by code, duplicates kept.
void ContractDocumentsSaved(vdb::Vollex11Conn& conn, const QString& table, qlonglong contract) {
    vdb::RowsRead docs;
    // ReadRows reports a failure through its result, and raising it here keeps a failed read from
    // passing for a contract without documents.
    if (!conn.ReadRows(QStringLiteral("Select ZLCode From ") + table +
                           QStringLiteral(" Where ObjID=? Order By ZLCode, ID"),
                       {contract}, &docs))
        vdb::RaiseDbError(conn);
    if (docs.rows.isEmpty()) return;
    QStringList codes;
    for (const auto& row : docs.rows)
        codes << row.value(0).toString();
    conn.ExecuteOrRaise(QStringLiteral("Update HTB Set ZLList=? Where ID=?"), {codes.join(u','), contract});
}

} // namespace mdlControl
