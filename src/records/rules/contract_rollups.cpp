/*
 * Recomputes the stored money totals of contracts, projects and settlements from their detail rows
 * and writes them back as sums, remainders and percentages. Figures are summed afresh rather than
 * adjusted by a difference, so repeating a call does not count a row twice. A contract update ends
 * by rolling its project up from the contract rows just written, which is why that step comes
 * last. Updates run on the shared connection of RelConn, each inside RunInTransaction. Where a
 * percentage has no usable base, most updates put back the stored one.
 */
#include "records/rules/contract_rollups.h"

#include "app/session.h"
#include "core/dates.h"
#include "data/tree_index.h"
#include "platform/db/recordset.h"
#include "platform/db/vollex11_conn.h"
#include "records/records_links.h"
#include "records/rules/rel_dispatch.h"

#include <QVariantList>

namespace mdlControl {

namespace {

// The sum of expression over the owner's rows and an optional bound condition; 0 when none.
double ownerSum(const QString& table, const QString& expression, qlonglong owner, const QString& extra = {},
                const QVariantList& extraValues = {}) {
    return mdlJxc::GetSumByObjID(&RelConn(), table, owner, expression, extra, extraValues);
}

// Three sums of one column for one owner. The overall sum has no date bound, so it can exceed the
// other two.
struct PeriodSums {
    double overall = 0, year = 0, month = 0;
};

PeriodSums periodSums(const QString& table, const QString& column, const QString& dateColumn, qlonglong owner,
                      const RollupPeriods& p) {
    // The range takes in its start and leaves out its end. A row dated after the current moment,
    // or without a date, therefore counts in the overall sum but in neither the year nor the
    // month.
    const QString range = dateColumn + QStringLiteral(" >=? And ") + dateColumn + QStringLiteral(" <?");
    PeriodSums s;
    s.year = ownerSum(table, column, owner, range, {p.yearStart, p.now});
    s.month = ownerSum(table, column, owner, range, {p.monthStart, p.now});
    s.overall = ownerSum(table, column, owner);
    return s;
}

// A number of the row (0 when there is none, Null or no number).
double rowNumber(const vdb::Recordset& rs, const QString& field) {
    return rs.EOF_() ? 0 : RelNumber(rs, field);
}

// 100 × part / whole; the value kept when whole is not above 0.
QVariant percentOf(double part, double whole, const QVariant& kept) {
    // With part 300 and whole 1200 the result is 25. A zero or negative whole returns kept
    // unchanged, which also avoids a division by zero.
    return whole > 0 ? QVariant(100 * part / whole) : kept;
}

} // namespace

// The clock is read once, so the year and month ranges end at the same moment and cannot fall on
// two sides of midnight.
RollupPeriods CurrentRollupPeriods() {
    RollupPeriods p;
    p.now = mdlSystem::Now();
    const QDate today = p.now.date();
    p.yearStart = QDateTime(QDate(today.year(), 1, 1), QTime(0, 0, 1));
    p.monthStart = QDateTime(QDate(today.year(), today.month(), 1), QTime(0, 0, 0));
    return p;
}

// The table name, in any letter case, selects what is recomputed: HTB stands for all blocks, a
// detail table for its own. Any other name skips the blocks and only rolls up the project.
void UpdateJDFK(const QString& tableName, int contractID) {
    vdb::Vollex11Conn& conn = RelConn();
    const QString kind = tableName.toUpper();
    const bool all = kind == QLatin1String("HTB");
    const qlonglong id = contractID;
    vdb::RunInTransaction(conn, [&] {
        vdb::RecordsetPtr rs = conn.OpenOrRaise(
            QStringLiteral("Select XMID, TotalPrice, AuthMoney, SumYSFMoney, PerKP From HTB Where ID=?"),
            {id});
        const double total = rowNumber(*rs, QStringLiteral("TotalPrice"));
        const double audited = rowNumber(*rs, QStringLiteral("AuthMoney"));
        // This stored total serves the invoice block when only HT_FPGL changed; the receipts block
        // replaces it with the fresh sum.
        double received = rowNumber(*rs, QStringLiteral("SumYSFMoney"));
        const QVariant perKP = rs->EOF_() ? QVariant() : rs->Value(QStringLiteral("PerKP"));
        const int project = int(rowNumber(*rs, QStringLiteral("XMID")));
        const RollupPeriods p = CurrentRollupPeriods();

        if (all || kind == QLatin1String("HT_JDGL")) {
            const PeriodSums s = periodSums(QStringLiteral("HT_JDGL"), QStringLiteral("CurExec"),
                                            QStringLiteral("JDDate"), id, p);
            conn.ExecuteOrRaise(
                QStringLiteral("Update HTB Set SumExec=?,CurMonExec=?,CurYearExec=? Where ID=?"),
                {s.overall, s.month, s.year, id});
        }
        // Must run before the invoice block, which subtracts the received total set here.
        if (all || kind == QLatin1String("HT_SFB")) {
            const PeriodSums s = periodSums(QStringLiteral("HT_SFB"), QStringLiteral("SSMoney"),
                                            QStringLiteral("SSDate"), id, p);
            received = s.overall;
            // An audited amount under 0.1 counts as none: the contract amount is the base.
            const bool byAudit = audited >= 0.1;
            // With a contract amount of 1000, an audited amount of 800 and 200 received, the base
            // is 800, 600 stays unpaid and the percentage is 25. Here a base not above 0 writes 0
            // instead of keeping the old percentage.
            const double base = byAudit ? audited : total;
            const double unpaid = base - s.overall;
            const double percent = base > 0 ? 100 * s.overall / base : 0;
            conn.ExecuteOrRaise(QStringLiteral("Update HTB Set SumYSFMoney=?,SumWSFMoney=?,CurMonYSF=?,"
                                               "CurYearYSF=?,PerYSF=? Where ID=?"),
                                {s.overall, unpaid, s.month, s.year, percent, id});
        }
        // A changed receipt also leads here, because the invoiced amount less the received one
        // depends on both.
        if (all || kind == QLatin1String("HT_SFB") || kind == QLatin1String("HT_FPGL")) {
            // Account sets of version 13 keep invoices on the receipt rows; later ones in HT_FPGL.
            const QString invoices =
                gSession.DBVer == 13 ? QStringLiteral("HT_SFB") : QStringLiteral("HT_FPGL");
            const PeriodSums s =
                periodSums(invoices, QStringLiteral("KPMoney"), QStringLiteral("KPDate"), id, p);
            // The inner call is the fallback: the percentage is taken of the audited amount,
            // failing that of the contract amount, and failing both the stored PerKP stays.
            const QVariant percent = percentOf(s.overall, audited, percentOf(s.overall, total, perKP));
            conn.ExecuteOrRaise(
                QStringLiteral("Update HTB Set SumKPMoney=?,PerKP=?,SumKPWSFMoney=?,"
                               "SumWKPMoney=?,CurMonKP=?,CurYearKP=? Where ID=?"),
                {s.overall, percent, s.overall - received, total - s.overall, s.month, s.year, id});
        }
        // The project sums read HTB, so they must follow the contract updates above to include
        // them.
        UpdateHTXMB(project);
    });
}

// Sums the contracts of one project into its HT_XMB row. A project without contracts gets zeros,
// since the sums are then Null.
void UpdateHTXMB(int projectID) {
    vdb::Vollex11Conn& conn = RelConn();
    const qlonglong id = projectID;
    vdb::RunInTransaction(conn, [&] {
        vdb::RecordsetPtr rs = conn.OpenOrRaise(
            QStringLiteral(
                "Select Sum(SumExec) As SumExecEx, Sum(CurMonExec) As MonthExec, Sum(CurMonYSF) As "
                "MonthYSF, Sum(CurYearExec) As YearSJExec, Sum(CurYearYSF) As YearSJTZ, Sum(SumYSFMoney) "
                "As SumYSF From HTB Where XMID=?"),
            {id});
        QVariantList values;
        // The names follow the order of the placeholders in the update below; a change to one
        // needs the same change in the other. Each sum is divided by 10000, so 2500000 is stored
        // as 250.
        for (const char* sum : {"SumExecEx", "MonthExec", "MonthYSF", "YearSJExec", "YearSJTZ", "SumYSF"})
            values << rowNumber(*rs, QString::fromLatin1(sum)) / 10000;
        values << id;
        conn.ExecuteOrRaise(QStringLiteral("Update HT_XMB Set SumExec=?,MonthExec=?,MonthYSF=?,YearSJExec=?,"
                                           "YearSJTZ=?,SumYSF=? Where ID=?"),
                            values);
        // Uses the YearSJExec written by the statement before it, so the order matters. A project
        // whose YearJHExec is 0 keeps its old percentage, and the condition prevents a division by
        // zero.
        conn.ExecuteOrRaise(QStringLiteral("Update HT_XMB Set PerYearExec=100*YearSJExec/YearJHExec Where "
                                           "YearJHExec<>0 And ID=?"),
                            {id});
        conn.ExecuteOrRaise(
            QStringLiteral("Update HT_XMB Set PerYearTZ=100*YearSJTZ/YearJHTZ Where YearJHTZ<>0 And ID=?"),
            {id});
    });
}

// Totals the ten CusVal columns of the owner's HT_FKMX rows into its HT_GCB row. Only the owner's
// ID matters; the other arguments are ignored.
void UpdateHTFKMX(const QString&, int ownerID, const QString&, int) {
    vdb::Vollex11Conn& conn = RelConn();
    const qlonglong id = ownerID;
    vdb::RunInTransaction(conn, [&] {
        QStringList sums, sets;
        for (int n = 1; n <= 10; ++n) {
            sums << QStringLiteral("Sum(CusVal%1) As SumCusVal%1").arg(n);
            sets << QStringLiteral("CusVal%1=?").arg(n);
        }
        vdb::RecordsetPtr rs = conn.OpenOrRaise(QStringLiteral("Select ") + sums.join(u',') +
                                                    QStringLiteral(" From HT_FKMX Where ObjID=?"),
                                                {id});
        if (rs->EOF_()) return;
        QVariantList values;
        for (int n = 1; n <= 10; ++n) {
            // An owner without detail rows also stops here, because a sum over no rows is Null.
            // The check precedes the update, so either all ten values are written or none.
            const QString sum = QStringLiteral("SumCusVal%1").arg(n);
            // A column without any value leaves the settlement's ten values as they are.
            if (rs->Value(sum).isNull()) return;
            values << RelNumber(*rs, sum);
        }
        values << id;
        conn.ExecuteOrRaise(
            QStringLiteral("Update HT_GCB Set ") + sets.join(u',') + QStringLiteral(" Where ID=?"), values);
    });
}

// The amounts are always read from HTB. The first update goes to the table passed in, the second
// always to HTB.
void UpdateHTLR(const QString& table, int contractID, const QString&, int) {
    vdb::Vollex11Conn& conn = RelConn();
    const qlonglong id = contractID;
    vdb::RunInTransaction(conn, [&] {
        vdb::RecordsetPtr rs = conn.OpenOrRaise(
            QStringLiteral("Select TotalPrice, AuthMoney, FBF, CLF, SumCost, PerYFFBF, PerYFCLF, PerYF, LRL "
                           "From HTB Where ID=?"),
            {id});
        const auto kept = [&](const char* column) {
            return rs->EOF_() ? QVariant() : rs->Value(QString::fromLatin1(column));
        };
        const double total = rowNumber(*rs, QStringLiteral("TotalPrice"));
        const double audited = rowNumber(*rs, QStringLiteral("AuthMoney"));
        const double fees = rowNumber(*rs, QStringLiteral("FBF")),
                     materials = rowNumber(*rs, QStringLiteral("CLF"));
        const double cost = rowNumber(*rs, QStringLiteral("SumCost"));
        // The audited amount replaces the contract amount as soon as it is above 0. Receivables,
        // payments and profit below all use this base.
        const double base = audited > 0 ? audited : total;

        const QString payments = QStringLiteral("HT_FKB");
        const double received = ownerSum(QStringLiteral("HT_SKB"), QStringLiteral("SSMoney"), id);
        const double madeFees = ownerSum(payments, QStringLiteral("FKFBF"), id, QStringLiteral("FlagE=1"));
        const double madeMaterials =
            ownerSum(payments, QStringLiteral("FKCLF"), id, QStringLiteral("FlagE=1"));
        // Unlike percentOf, this accepts a negative whole: -50 of -200 gives 25. Only a whole of
        // exactly 0 keeps the stored percentage.
        const auto nonZeroShare = [](double part, double whole, const QVariant& kept) {
            return whole != 0 ? QVariant(100 * part / whole) : kept;
        };
        conn.ExecuteOrRaise(
            QStringLiteral("Update ") + table +
                QStringLiteral(" Set SumYSMoney=?,SumWSMoney=?,SumYFFBF=?,SumYFCLF=?,SumWFFBF=?,"
                               "SumWFCLF=?,PerYFFBF=?,PerYFCLF=? Where ID=?"),
            {received, base - received, madeFees, madeMaterials, fees - madeFees, materials - madeMaterials,
             nonZeroShare(madeFees, fees, kept("PerYFFBF")),
             nonZeroShare(madeMaterials, materials, kept("PerYFCLF")), id});

        // Applied and paid as the account set's payment view gives them for the contract: only
        // payments marked made (FlagE 1) count as paid.
        vdb::RecordsetPtr view = conn.OpenOrRaise(
            QStringLiteral(
                "Select Sum(FKFBF*FlagE) As SumFKFBF, Sum(FKCLF*FlagE) As SumFBCLF, Sum(FKMoneySQ) As "
                "SumFKMoneySQ From v_HT_FKB Where HTParentID=?"),
            {id});
        const double paid =
            rowNumber(*view, QStringLiteral("SumFKFBF")) + rowNumber(*view, QStringLiteral("SumFBCLF"));
        const double applied = rowNumber(*view, QStringLiteral("SumFKMoneySQ"));
        // Adds up the amounts of the contracts whose ParentID is this one. The result is only
        // stored as SumCostReal; profit uses SumCost instead.
        const double costReal = mdlJxc::GetSumByWhere(
            &conn, QStringLiteral("HTB"), QStringLiteral("TotalPrice"), QStringLiteral("ParentID=?"), {id});
        // With a base of 1000 and a cost of 800 the profit is 200 and LRL 20; a cost of 1200 gives
        // -200 and -20.
        const double profit = base - cost;
        conn.ExecuteOrRaise(QStringLiteral("Update HTB Set SumFKMoneySQ=?,SumFKMoneySJ=?,SumYFMoney=?,"
                                           "SumWFMoney=?,PerYF=?,SumCostReal=?,LR=?,LRL=? Where ID=?"),
                            {applied, paid, paid, base - paid, percentOf(paid, base, kept("PerYF")), costReal,
                             profit, percentOf(profit, base, kept("LRL")), id});
    });
}

// Puts UpdateHTLR behind the link table, so callers can reach it without including this module. It
// has to run before the link is first used.
void InstallContractRollupLinks() {
    mdlLinks::Records().updateHTLR = [](const QString& parentTable, int parentID, const QString& childTable,
                                        int childID) {
        UpdateHTLR(parentTable, parentID, childTable, childID);
    };
}

} // namespace mdlControl
