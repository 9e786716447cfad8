// Receivables and payables: the debt per partner (current and older form), its ageing and its
// detail ledger, and the receipt or payment column of the debt reports. Partners are grouped and
// joined in SQL, never written into a statement.
#include "anly_frame.h"
#include "anly_money.h"

#include "app/session.h"
#include "data/grid_load.h"
#include "data/grid_totals.h"
#include "platform/grid/flex_grid.h"

namespace mdlRpt {

namespace {

QString partnerOf(int side) {
    return side == 1 ? QStringLiteral("Customer") : QStringLiteral("Vender");
}

bool debtDates(const QString& startDate, const QString& endDate, QDateTime* start, QDateTime* endBound,
               const char* procedure) {
    QDateTime end;
    if (!AnlyDateArg(startDate, start, procedure) || !AnlyDateArg(endDate, &end, procedure)) return false;
    *endBound = AnlyEndBound(end);
    return true;
}

} // namespace

bool AnlyYSFByCorp(int side, AnlyRs& rs, vgrid::FlexGrid* grid, const QString& startDate,
                   const QString& endDate, const QString& condition) {
    if (gSession.DBVer < 24) return AnlyYSF(side, rs, grid, startDate, endDate, condition);
    QDateTime start, endBound;
    if (!debtDates(startDate, endDate, &start, &endBound, "AnlyYSFByCorp")) return false;
    const QString P = partnerOf(side);
    const QString V = gSession.DBVer > 24 ? QStringLiteral("v_JXC_YSFB") : QStringLiteral("v_JXC_SFB");
    AnlyRs result;
    const bool done = RunAnalysisLogged(
        QStringLiteral("AnlyYSFByCorp"), QStringLiteral("正在进行应收付款分析"), [&](AnlyWork& w) {
            const QString T =
                w.UserTable(side == 1 ? QStringLiteral("Anly_YSF_C") : QStringLiteral("Anly_YSF_V"));
            // One pass per partner up to the end date: the closing debt and what the range raised
            // and paid off; the opening debt is the closing one before the range, worked out from
            // the sums as the table stores them (money of four places on the server).
            const QString fill =
                QStringLiteral("Insert Into ") + T + QStringLiteral(" (") + P +
                QStringLiteral(",QMMoney,BQQKMoney,BQHKMoney,QCMoney) Select ") + P +
                QStringLiteral(",QM,QK,HK,QM-QK+HK From (Select ") + P +
                QStringLiteral(",CCur(Sum(Nz(QKMoney,0)-Nz(HKMoney,0))) As QM,"
                               "CCur(Sum(IIf(BillDate>=?,Nz(QKMoney,0),0))) As QK,"
                               "CCur(Sum(IIf(BillDate>=?,Nz(HKMoney,0),0))) As HK From ") +
                V + QStringLiteral(" Where ") + P + QStringLiteral("<>'' And BillDate < ? Group By ") + P +
                QStringLiteral(") x");
            const QVariantList params{start, start, endBound};
            const QString shown = AnlyResultWhere(condition) + QStringLiteral(" Order By ") + P;
            // The table is read after the insert, a block at a time: a statement that writes gives
            // all its rows at once, which cost more than the second read at many partners.
            w.Exec(fill, params);
            result = w.Open(QStringLiteral("Select * From ") + T + shown);
        });
    if (!done) return false;
    rs = result;
    if (grid) mdlGridEx::LoadGridByRsSum(grid, rs.get(), false, true, true, 0, 0, 0);
    return true;
}

bool AnlyYSF(int side, AnlyRs& rs, vgrid::FlexGrid* grid, const QString& startDate, const QString& endDate,
             const QString& condition) {
    QDateTime start, endBound;
    if (!debtDates(startDate, endDate, &start, &endBound, "AnlyYSF")) return false;
    const QString P = partnerOf(side);
    AnlyRs result;
    const bool done = RunAnalysisLogged(
        QStringLiteral("AnlyYSF"), QStringLiteral("正在进行应收付款分析"), [&](AnlyWork& w) {
            const QString T = w.UserTable(QStringLiteral("Anly_YSF"));
            w.Exec(QStringLiteral("Insert Into ") + T + QStringLiteral(" (") + P +
                       QStringLiteral(",QMMoney,BQMoney,BQSFMoney,QCMoney) Select ") + P +
                       QStringLiteral(",Sum(Nz(TotalPriceIn,0)-Nz(TotalPriceOut,0)),"
                                      "Sum(IIf(BillDate>=?,Nz(TotalPriceIn,0),0)),"
                                      "Sum(IIf(BillDate>=?,Nz(TotalPriceOut,0),0)),0 From v_ysfb Where ") +
                       P + QStringLiteral("<>'' And BillDate < ? Group By ") + P,
                   {start, start, endBound});
            // A partner that settled nothing (or a negative amount) in the range shows both range
            // figures as positive amounts.
            w.Exec(
                QStringLiteral("Update ") + T +
                QStringLiteral(" Set BQMoney=Abs(BQMoney),BQSFMoney=Abs(BQSFMoney) Where Not BQSFMoney>0"));
            w.Exec(QStringLiteral("Update ") + T + QStringLiteral(" Set QCMoney=QMMoney-BQMoney+BQSFMoney"));
            result = w.Open(QStringLiteral("Select * From ") + T + AnlyResultWhere(condition) +
                            QStringLiteral(" Order By ") + P);
        });
    if (!done) return false;
    rs = result;
    if (grid) mdlGridEx::LoadGridByRsSum(grid, rs.get(), false, true, true, 0, 0, 0);
    return true;
}

void GridAddAuthCols(vgrid::FlexGrid* grid, int gridType) {
    QString key, text;
    if (gridType == 583) {
        key = QStringLiteral("procsk");
        text = QStringLiteral("收款");
    } else if (gridType == 584) {
        key = QStringLiteral("procfk");
        text = QStringLiteral("付款");
    } else {
        return;
    }
    if (!grid) return;
    const int first = grid->FixedCols();
    if (grid->ColIndex(key) < 1) {
        const int c = grid->Cols();
        grid->SetCols(c + 1);
        grid->SetColKey(c, key);
        grid->SetColWidth(c, 800);
        if (grid->FixedRows() > 0) grid->SetTextMatrix(grid->FixedRows() - 1, c, QStringLiteral("操作"));
        grid->SetFixedAlignment(c, vgrid::Align::CenterCenter);
        grid->SetColPosition(c, first);
    }
    const int c = grid->ColIndex(key);
    // A virtual grid keeps no cell settings: its rows are made real first.
    if (grid->DataSource()) mdlGridEx::MaterializeVirtualRows(grid);
    for (int r = grid->FixedRows(); r < grid->Rows(); ++r) {
        grid->SetTextMatrix(r, c, text);
        grid->SetCell(vgrid::CellSetting::ForeColor, r, c,
                      QVariant(vgrid::QColorToOleColor(QColor(0, 0, 255))));
        grid->SetCell(vgrid::CellSetting::FontUnderline, r, c, true);
        grid->SetCell(vgrid::CellSetting::Data, r, c, QStringLiteral("oper"));
    }
}

bool AnlySFB(int side, AnlyRs& rs, vgrid::FlexGrid* grid, const QDate& today) {
    const QString P = side == -1 ? QStringLiteral("Vender") : QStringLiteral("Customer");
    const int kind = side == -1 ? 31 : 41;
    // Days from the due date to today; the nine buckets end at 30, 35, 40, 90, 180, 270, 365 and
    // 731 days. A document is at most t days overdue when its due date is on or after today - t.
    static const int upper[] = {30, 35, 40, 90, 180, 270, 365, 731};
    QStringList buckets;
    QVariantList params;
    auto since = [&](int days) { return QDateTime(today.addDays(-days), QTime(0, 0)); };
    for (int i = 0; i < 9; ++i) {
        QString test;
        if (i == 0) {
            test = QStringLiteral("Due>=?");
            params << since(upper[0]);
        } else if (i == 8) {
            test = QStringLiteral("Due<?");
            params << since(upper[7]);
        } else {
            test = QStringLiteral("Due<? And Due>=?");
            params << since(upper[i - 1]) << since(upper[i]);
        }
        buckets << QStringLiteral("Sum(IIf(%1,WSFMoney,0)) As Days%2").arg(test).arg(i + 1);
    }
    params << kind;
    AnlyRs slot, result;
    const bool done = RunAnalysisLogged(
        QStringLiteral("AnlySFB"), QStringLiteral("正在进行应收帐应付帐分析"), [&](AnlyWork& w) {
            slot = w.Open(QStringLiteral("Select * From Anly_SFB"));
            result = w.Open(
                QStringLiteral("Select ") + P + QLatin1Char(',') + buckets.join(QLatin1Char(',')) +
                    QStringLiteral(" From (Select Nz(") + P + QStringLiteral(",'') As ") + P +
                    QStringLiteral(",BillDate+Nz(SFKTimeLimit,0) As Due,Nz(TotalPrice,0)-Nz(YSFMoney,0) "
                                   "As WSFMoney From JXC_IOCK Where OrderType=? And BillDate Is Not "
                                   "Null) x Group By ") +
                    P + QStringLiteral(" Order By ") + P,
                params);
        });
    if (!done) return false;
    rs = slot;
    // Without documents of the kind the grid keeps what it showed.
    if (grid && !result->IsEmpty()) mdlGridEx::LoadGridByRs(grid, result.get(), true);
    return true;
}

bool AnlyYSFMX(int side, AnlyRs& rs, vgrid::FlexGrid* grid, const QString& startDate, const QString& endDate,
               const QString& condition) {
    QDateTime start, endBound, end;
    if (!debtDates(startDate, endDate, &start, &endBound, "AnlyYSFMX")) return false;
    AnlyDateArg(endDate, &end, "AnlyYSFMX");
    const QString P = partnerOf(side);
    AnlyRs result;
    const bool done = RunAnalysisLogged(
        QStringLiteral("AnlyYSFMX"), QStringLiteral("正在进行应收付款分析"), [&](AnlyWork& w) {
            const QString T = w.UserTable(QStringLiteral("Anly_YSFMX"));
            const QString from = QStringLiteral(" From v_JXC_YSFB Where ") + P + QStringLiteral("<>'' And ");
            const QString rows = QStringLiteral(" (") + P +
                                 QStringLiteral(",RowKind,QKMoney,BillDate,OrderCaption) Select ") + P;
            // Every partner with a document up to the end date: the debt before the range (0 when
            // none), the documents of the range and the debt at its end.
            w.Exec(QStringLiteral("Insert Into ") + T + rows +
                       QStringLiteral(",0,Sum(IIf(BillDate<?,Nz(QKMoney,0)-Nz(HKMoney,0),0)),") +
                       AnlyDateLiteral(start) + QStringLiteral(",'期初欠款'") + from +
                       QStringLiteral("BillDate < ? Group By ") + P,
                   {start, endBound});
            w.Exec(
                QStringLiteral("Insert Into ") + T + QStringLiteral(" (") + P +
                    QStringLiteral(",RowKind,TotalPrice,BCSFMoney,YHMoney,QKMoney,BillDate,Code,OrderType,"
                                   "OrderCaption,ID) Select ") +
                    P +
                    QStringLiteral(
                        ",1,TotalPrice,BCSFMoney,YHMoney,QKMoney,BillDate,Code,OrderType,OrderCaption,ID") +
                    from + QStringLiteral("BillDate >= ? And BillDate < ?"),
                {start, endBound});
            w.Exec(QStringLiteral("Insert Into ") + T + rows +
                       QStringLiteral(",2,Sum(Nz(QKMoney,0)-Nz(HKMoney,0)),") + AnlyDateLiteral(end) +
                       QStringLiteral(",'期末欠款'") + from + QStringLiteral("BillDate < ? Group By ") + P,
                   {endBound});
            result = w.Open(QStringLiteral("Select * From ") + T + AnlyResultWhere(condition) +
                            QStringLiteral(" Order By ") + P + QStringLiteral(",RowKind,BillDate,Code"));
        });
    if (!done) return false;
    rs = result;
    if (grid) mdlGridEx::LoadGridByRs(grid, rs.get(), true);
    return true;
}

} // namespace mdlRpt
