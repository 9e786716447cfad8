// The debt per partner and the ageing of unpaid documents over 100,000 and 1,000,000 sales documents
// (5,000 customers over two years), and purchases against sales over 1,000,000 goods lines, on SQLite
// and PostgreSQL; each against the bare engine running the grouped query that gives the same figures,
// the two timed in turn in the same run (wall time, medians). VR_BENCH_MONEY_DOCS and
// VR_BENCH_MONEY_LINES set the sizes.
#include "app/session.h"
#include "bench_per_engine.h"
#include "bench_stock_support.h"
#include "core/msg_box.h"
#include "platform/grid/flex_grid.h"
#include "reports/analyses/anly_money.h"

namespace {

using vdb::Engine;

const char* const kStart = "2024-01-01";
const char* const kEnd = "2024-06-30";
const char* const kFirstDay = "2023-01-01"; // the made documents and lines spread over two years from here

QString bound(vrbench::Bare& bare, int i) {
    return bare.isPg() ? bare.placeholder(i) + QStringLiteral("::timestamp") : QStringLiteral("?%1").arg(i);
}

void fillDocs(vrbench::Bare& bare, int n) {
    bare.run(QStringLiteral("BEGIN"));
    vrbench::InsertSeries(
        bare,
        QStringLiteral(
            "JXC_IOCK (ID,Code,OrderType,Customer,Vender,TotalPrice,YSFMoney,SFKTimeLimit,BillDate)"),
        QStringLiteral("i,'D'||i,41,'C'||(i%5000),'',100+i%50,(i%4)*25,i%60,") +
            vrbench::DayAfter(bare, kFirstDay, QStringLiteral("i%730")),
        1, n);
    bare.run(QStringLiteral("COMMIT"));
    bare.run(QStringLiteral("ANALYZE"));
}

bool bareDebts(vrbench::Bare& bare) {
    const QString s = bound(bare, 1);
    return bare.run(QStringLiteral("SELECT Customer,SUM(QKMoney-HKMoney),SUM(CASE WHEN BillDate>=") + s +
                        QStringLiteral(" THEN QKMoney ELSE 0 END),SUM(CASE WHEN BillDate>=") + s +
                        QStringLiteral(
                            " THEN HKMoney ELSE 0 END) FROM v_JXC_YSFB WHERE Customer<>'' AND BillDate<") +
                        bound(bare, 2) + QStringLiteral(" GROUP BY Customer ORDER BY Customer"),
                    {QByteArray(kStart) + " 00:00:00", "2024-07-01 00:00:00"}) > 0;
}

bool bareAgeing(vrbench::Bare& bare) {
    const QString d = bare.isPg()
                          ? QStringLiteral("(DATE '2024-06-30'-CAST(BillDate AS date))-SFKTimeLimit")
                          : QStringLiteral("CAST(julianday('2024-06-30')-julianday(date(BillDate)) AS "
                                           "INTEGER)-SFKTimeLimit");
    static const int upper[] = {30, 35, 40, 90, 180, 270, 365, 731};
    QStringList sums;
    for (int i = 0; i < 9; ++i) {
        const QString test = i == 0   ? QStringLiteral("d<=30")
                             : i == 8 ? QStringLiteral("d>731")
                                      : QStringLiteral("d>%1 AND d<=%2").arg(upper[i - 1]).arg(upper[i]);
        sums << QStringLiteral("SUM(CASE WHEN %1 THEN w ELSE 0 END)").arg(test);
    }
    return bare.run(
               QStringLiteral("SELECT Customer,") + sums.join(QLatin1Char(',')) +
               QStringLiteral(" FROM (SELECT Customer,") + d +
               QStringLiteral(" AS d,TotalPrice-YSFMoney AS w FROM JXC_IOCK WHERE OrderType=41) x GROUP BY "
                              "Customer ORDER BY Customer")) > 0;
}

bool bareMargins(vrbench::Bare& bare) {
    const QString s = bound(bare, 1), e = bound(bare, 2);
    const QVector<QByteArray> range{QByteArray(kStart) + " 00:00:00", "2024-07-01 00:00:00"};
    const long long bought = bare.run(
        QStringLiteral("SELECT CLCode,Unit,CLName,XHType,SUM(Amount*IOType),SUM(Amount*CostPrice*IOType) "
                       "FROM v_cjStock WHERE BillDate>") +
            s + QStringLiteral(" AND BillDate<") + e + QStringLiteral(" GROUP BY CLCode,Unit,CLName,XHType"),
        range);
    const long long sold = bare.run(
        QStringLiteral(
            "SELECT CLCode,Unit,CLName,XHType,ABS(SUM(Amount*IOType)),ABS(SUM(Amount*Price*IOType)) "
            "FROM v_cjSale WHERE BillDate>=") +
            s + QStringLiteral(" AND BillDate<") + e + QStringLiteral(" GROUP BY CLCode,Unit,CLName,XHType"),
        range);
    return bought > 0 && sold > 0;
}

void debtsRun(benchmark::State& state, Engine e, int docs) {
    vrbench::BenchDb db(e);
    if (!db.ready(state)) return;
    gSession.DBVer = 25;
    vrbench::Bare* bare = db.bare.get();
    fillDocs(*bare, docs);
    MsgBoxCapture boxes;
    vrbench::Paired debts, ageing;
    for (auto _ : state) {
        mdlRpt::AnlyRs rs;
        const bool ok = vrbench::Interleave(
            debts, 3,
            [&] {
                return vrbench::TimedMs([&] {
                    return mdlRpt::AnlyYSFByCorp(1, rs, nullptr, QString::fromLatin1(kStart),
                                                 QString::fromLatin1(kEnd), QString()) &&
                           rs && rs->RecordCount() > 0;
                });
            },
            [&] { return vrbench::TimedMs([&] { return bareDebts(*bare); }); });
        const bool ok2 = vrbench::Interleave(
            ageing, 3,
            [&] {
                return vrbench::TimedMs([&] {
                    // The grid is what the ageing fills: its rows are the result.
                    vgrid::FlexGrid grid;
                    grid.SetCols(2);
                    grid.SetRows(1);
                    grid.SetFixedRows(1);
                    grid.SetColKey(1, QStringLiteral("Customer"));
                    return mdlRpt::AnlySFB(1, rs, &grid, QDate(2024, 6, 30)) && grid.Rows() > 1;
                });
            },
            [&] { return vrbench::TimedMs([&] { return bareAgeing(*bare); }); });
        if (!ok || !ok2) {
            state.SkipWithError(
                qPrintable(QStringLiteral("a side did not do its work: ") + boxes.LastPrompt()));
            return;
        }
    }
    const QString where =
        QStringLiteral("%1, %2 documents").arg(QLatin1String(vrbench::EngineName(e))).arg(docs);
    debts.Report(state, "debts", qPrintable(QStringLiteral("receivables per customer (%1)").arg(where)));
    ageing.Report(state, "ageing", qPrintable(QStringLiteral("ageing of unpaid documents (%1)").arg(where)));
}

void marginsRun(benchmark::State& state, Engine e, int lines) {
    vrbench::BenchDb db(e);
    if (!db.ready(state)) return;
    vrbench::Bare* bare = db.bare.get();
    vrbench::FillStockLines(*bare, lines);
    // Half the bills buy from a vendor, half sell to a customer; the lines over two years.
    bare->run(
        QStringLiteral("UPDATE JXC_IOCK SET Vender=CASE WHEN ID%2=0 THEN 'V' ELSE '' END,Customer=CASE WHEN "
                       "ID%2=1 THEN 'C' ELSE '' END"));
    bare->run(QStringLiteral("UPDATE JXC_IOCKCJB SET BillDate=") +
              vrbench::DayAfter(*bare, kFirstDay, QStringLiteral("ID%730")) +
              QStringLiteral(",Unit='个',XHType='M1',CLName='品名',CostPrice=5,Price=8,SumP=Amount*8"));
    bare->run(QStringLiteral("ANALYZE"));
    MsgBoxCapture boxes;
    vrbench::Paired margins;
    for (auto _ : state) {
        mdlRpt::AnlyRs rs;
        const bool ok = vrbench::Interleave(
            margins, 3,
            [&] {
                return vrbench::TimedMs([&] {
                    return mdlRpt::AnlyGXC(rs, nullptr, QString::fromLatin1(kStart),
                                           QString::fromLatin1(kEnd), QString(), 0, 0,
                                           QStringLiteral("CLCode,Unit,CLName,XHType")) &&
                           rs && rs->RecordCount() > 0;
                });
            },
            [&] { return vrbench::TimedMs([&] { return bareMargins(*bare); }); });
        if (!ok) {
            state.SkipWithError(
                qPrintable(QStringLiteral("a side did not do its work: ") + boxes.LastPrompt()));
            return;
        }
    }
    margins.Report(state, "margins",
                   qPrintable(QStringLiteral("purchases against sales (%1, %2 lines)")
                                  .arg(QLatin1String(vrbench::EngineName(e)))
                                  .arg(lines)));
}

const bool registered = [] {
    vrbench::RegisterPerEngine("BM_Debts", vrbench::SizesFromEnv("VR_BENCH_MONEY_DOCS", {100000, 1000000}),
                               debtsRun);
    vrbench::RegisterPerEngine("BM_Margins", vrbench::SizesFromEnv("VR_BENCH_MONEY_LINES", {1000000}),
                               marginsRun);
    return true;
}();

} // namespace
