#include "records/rules/contract_rollups.h"

#include "app/session.h"
#include "core/dates.h"
#include "core/period_dates.h"
#include "platform/db/recordset.h"
#include "platform/db/vollex11_conn.h"
#include "platform/vb/vb_error.h"
#include "records/records_links.h"

#include <QVariantList>

namespace mdlControl {

namespace {

vdb::Vollex11Conn& rollupConn() {
    if (!gSession.DbConn) vb::Err().Raise(vb::ErrNo::OperationClosed, QStringLiteral("没有打开的帐套"));
    return *gSession.DbConn;
}

// A column's number: numbers as they are, texts by their leading number, Null and empty as 0.
double rollupNumber(const QVariant& v) {
    if (v.isNull() || !v.isValid()) return 0;
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return v.toDouble();
    default:
        return mdlSystem::LeadingNumber(v.toString());
    }
}

// The sum of expression over the owner's rows of table and an optional bound condition; 0 when
// no row matches. The expression and table come from the code, never from a user.
double ownerSum(vdb::Vollex11Conn& conn, const QString& table, const QString& expression, qlonglong owner,
                const QString& extra = {}, const QVariantList& extraValues = {}) {
    QVariantList values{owner};
    values += extraValues;
    vdb::RecordsetPtr rs =
        conn.OpenOrRaise(QStringLiteral("Select Sum(") + expression + QStringLiteral(") From ") + table +
                             QStringLiteral(" Where ObjID=?") +
                             (extra.isEmpty() ? QString() : QStringLiteral(" And ") + extra),
                         values);
    return rs->EOF_() ? 0 : rollupNumber(rs->Value(0));
}

struct PeriodSums {
    double overall = 0, year = 0, month = 0;
};

PeriodSums periodSums(vdb::Vollex11Conn& conn, const QString& table, const QString& column,
                      const QString& dateColumn, qlonglong owner, const RollupPeriods& p) {
    const QString range = dateColumn + QStringLiteral(" >=? And ") + dateColumn + QStringLiteral(" <?");
    PeriodSums s;
    s.year = ownerSum(conn, table, column, owner, range, {p.yearStart, p.now});
    s.month = ownerSum(conn, table, column, owner, range, {p.monthStart, p.now});
    s.overall = ownerSum(conn, table, column, owner);
    return s;
}

// 100 × part / whole; the value kept when whole is not above 0.
QVariant percentOf(double part, double whole, const QVariant& kept) {
    return whole > 0 ? QVariant(100 * part / whole) : kept;
}

} // namespace

RollupPeriods CurrentRollupPeriods() {
    RollupPeriods p;
    p.now = mdlSystem::Now();
    const QDate today = p.now.date();
    p.yearStart = QDateTime(QDate(today.year(), 1, 1), QTime(0, 0, 1));
    p.monthStart = QDateTime(QDate(today.year(), today.month(), 1), QTime(0, 0, 0));
    return p;
}

void UpdateJDFK(const QString& tableName, int contractID) {
    vdb::Vollex11Conn& conn = rollupConn();
    const QString kind = tableName.toUpper();
    const bool all = kind == QLatin1String("HTB");
    const qlonglong id = contractID;
    vdb::RunInTransaction(conn, [&] {
        vdb::RecordsetPtr rs = conn.OpenOrRaise(
            QStringLiteral("Select XMID, TotalPrice, AuthMoney, SumYSFMoney, PerKP From HTB Where ID=?"),
            {id});
        const bool found = !rs->EOF_();
        const double total = found ? rollupNumber(rs->Value(1)) : 0;
        const double audited = found ? rollupNumber(rs->Value(2)) : 0;
        double received = found ? rollupNumber(rs->Value(3)) : 0;
        const QVariant perKP = found ? rs->Value(4) : QVariant();
        const int project = found ? int(rollupNumber(rs->Value(0))) : 0;
        const RollupPeriods p = CurrentRollupPeriods();

        if (all || kind == QLatin1String("HT_JDGL")) {
            const PeriodSums s = periodSums(conn, QStringLiteral("HT_JDGL"), QStringLiteral("CurExec"),
                                            QStringLiteral("JDDate"), id, p);
            conn.ExecuteOrRaise(
                QStringLiteral("Update HTB Set SumExec=?,CurMonExec=?,CurYearExec=? Where ID=?"),
                {s.overall, s.month, s.year, id});
        }
        if (all || kind == QLatin1String("HT_SFB")) {
            const PeriodSums s = periodSums(conn, QStringLiteral("HT_SFB"), QStringLiteral("SSMoney"),
                                            QStringLiteral("SSDate"), id, p);
            received = s.overall;
            // An audited amount under 0.1 counts as none: the contract amount is the base.
            const bool byAudit = audited >= 0.1;
            const double base = byAudit ? audited : total;
            const double unpaid = base - s.overall;
            const double percent = base > 0 ? 100 * s.overall / base : 0;
            conn.ExecuteOrRaise(QStringLiteral("Update HTB Set SumYSFMoney=?,SumWSFMoney=?,CurMonYSF=?,"
                                               "CurYearYSF=?,PerYSF=? Where ID=?"),
                                {s.overall, unpaid, s.month, s.year, percent, id});
        }
        if (all || kind == QLatin1String("HT_SFB") || kind == QLatin1String("HT_FPGL")) {
            // Account sets of version 13 keep invoices on the receipt rows; later ones in HT_FPGL.
            const QString invoices =
                gSession.DBVer == 13 ? QStringLiteral("HT_SFB") : QStringLiteral("HT_FPGL");
            const PeriodSums s =
                periodSums(conn, invoices, QStringLiteral("KPMoney"), QStringLiteral("KPDate"), id, p);
            const QVariant percent = percentOf(s.overall, audited, percentOf(s.overall, total, perKP));
            conn.ExecuteOrRaise(
                QStringLiteral("Update HTB Set SumKPMoney=?,PerKP=?,SumKPWSFMoney=?,"
                               "SumWKPMoney=?,CurMonKP=?,CurYearKP=? Where ID=?"),
                {s.overall, percent, s.overall - received, total - s.overall, s.month, s.year, id});
        }
        UpdateHTXMB(project);
    });
}

void UpdateHTXMB(int projectID) {
    vdb::Vollex11Conn& conn = rollupConn();
    const qlonglong id = projectID;
    vdb::RunInTransaction(conn, [&] {
        vdb::RecordsetPtr rs = conn.OpenOrRaise(
            QStringLiteral("Select Sum(SumExec), Sum(CurMonExec), Sum(CurMonYSF), Sum(CurYearExec), "
                           "Sum(CurYearYSF), Sum(SumYSFMoney) From HTB Where XMID=?"),
            {id});
        QVariantList values;
        for (int i = 0; i < 6; ++i)
            values << (rs->EOF_() ? 0.0 : rollupNumber(rs->Value(i)) / 10000);
        values << id;
        conn.ExecuteOrRaise(QStringLiteral("Update HT_XMB Set SumExec=?,MonthExec=?,MonthYSF=?,YearSJExec=?,"
                                           "YearSJTZ=?,SumYSF=? Where ID=?"),
                            values);
        conn.ExecuteOrRaise(QStringLiteral("Update HT_XMB Set PerYearExec=100*YearSJExec/YearJHExec Where "
                                           "YearJHExec<>0 And ID=?"),
                            {id});
        conn.ExecuteOrRaise(
            QStringLiteral("Update HT_XMB Set PerYearTZ=100*YearSJTZ/YearJHTZ Where YearJHTZ<>0 And ID=?"),
            {id});
    });
}

void UpdateHTFKMX(const QString&, int ownerID, const QString&, int) {
    vdb::Vollex11Conn& conn = rollupConn();
    const qlonglong id = ownerID;
    vdb::RunInTransaction(conn, [&] {
        QStringList sums, sets;
        for (int n = 1; n <= 10; ++n) {
            sums << QStringLiteral("Sum(CusVal%1)").arg(n);
            sets << QStringLiteral("CusVal%1=?").arg(n);
        }
        vdb::RecordsetPtr rs = conn.OpenOrRaise(QStringLiteral("Select ") + sums.join(u',') +
                                                    QStringLiteral(" From HT_FKMX Where ObjID=?"),
                                                {id});
        if (rs->EOF_()) return;
        QVariantList values;
        for (int n = 0; n < 10; ++n) {
            const QVariant v = rs->Value(n);
            // A column without any value leaves the settlement's ten values as they are.
            if (v.isNull()) return;
            values << rollupNumber(v);
        }
        values << id;
        conn.ExecuteOrRaise(
            QStringLiteral("Update HT_GCB Set ") + sets.join(u',') + QStringLiteral(" Where ID=?"), values);
    });
}

void UpdateHTLR(const QString& table, int contractID, const QString&, int) {
    vdb::Vollex11Conn& conn = rollupConn();
    const qlonglong id = contractID;
    vdb::RunInTransaction(conn, [&] {
        vdb::RecordsetPtr rs = conn.OpenOrRaise(
            QStringLiteral("Select TotalPrice, AuthMoney, FBF, CLF, SumCost, PerYFFBF, PerYFCLF, PerYF, LRL "
                           "From HTB Where ID=?"),
            {id});
        const bool found = !rs->EOF_();
        const auto col = [&](int i) { return found ? rs->Value(i) : QVariant(); };
        const double total = rollupNumber(col(0)), audited = rollupNumber(col(1));
        const double fees = rollupNumber(col(2)), materials = rollupNumber(col(3));
        const double cost = rollupNumber(col(4));
        const double base = audited > 0 ? audited : total;

        const QString payments = QStringLiteral("HT_FKB");
        const double received = ownerSum(conn, QStringLiteral("HT_SKB"), QStringLiteral("SSMoney"), id);
        const double madeFees =
            ownerSum(conn, payments, QStringLiteral("FKFBF"), id, QStringLiteral("FlagE=1"));
        const double madeMaterials =
            ownerSum(conn, payments, QStringLiteral("FKCLF"), id, QStringLiteral("FlagE=1"));
        const auto nonZeroShare = [](double part, double whole, const QVariant& kept) {
            return whole != 0 ? QVariant(100 * part / whole) : kept;
        };
        conn.ExecuteOrRaise(
            QStringLiteral("Update ") + table +
                QStringLiteral(" Set SumYSMoney=?,SumWSMoney=?,SumYFFBF=?,SumYFCLF=?,SumWFFBF=?,"
                               "SumWFCLF=?,PerYFFBF=?,PerYFCLF=? Where ID=?"),
            {received, base - received, madeFees, madeMaterials, fees - madeFees, materials - madeMaterials,
             nonZeroShare(madeFees, fees, col(5)), nonZeroShare(madeMaterials, materials, col(6)), id});

        // Applied and paid as the account set's payment view gives them for the contract: only
        // payments marked made (FlagE 1) count as paid.
        vdb::RecordsetPtr view = conn.OpenOrRaise(
            QStringLiteral("Select Sum(FKFBF*FlagE), Sum(FKCLF*FlagE), Sum(FKMoneySQ) From v_HT_FKB "
                           "Where HTParentID=?"),
            {id});
        const double paid = view->EOF_() ? 0 : rollupNumber(view->Value(0)) + rollupNumber(view->Value(1));
        const double applied = view->EOF_() ? 0 : rollupNumber(view->Value(2));
        vdb::RecordsetPtr children =
            conn.OpenOrRaise(QStringLiteral("Select Sum(TotalPrice) From HTB Where ParentID=?"), {id});
        const double costReal = children->EOF_() ? 0 : rollupNumber(children->Value(0));
        const double profit = base - cost;
        conn.ExecuteOrRaise(QStringLiteral("Update HTB Set SumFKMoneySQ=?,SumFKMoneySJ=?,SumYFMoney=?,"
                                           "SumWFMoney=?,PerYF=?,SumCostReal=?,LR=?,LRL=? Where ID=?"),
                            {applied, paid, paid, base - paid, percentOf(paid, base, col(7)), costReal,
                             profit, percentOf(profit, base, col(8)), id});
    });
}

void InstallContractRollupLinks() {
    mdlLinks::Records().updateHTLR = [](const QString& parentTable, int parentID, const QString& childTable,
                                        int childID) {
        UpdateHTLR(parentTable, parentID, childTable, childID);
    };
}

} // namespace mdlControl
