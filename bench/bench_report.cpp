// A print template filled with 100,000 detail lines (VR_BENCH_PRINT_LINES), paged and drawn to a PDF
// by the report control, against a bare QPainter drawing the same texts at the same places into a
// QPdfWriter. Both sides run in turn in one run; the medians and their ratio are printed.
// VR_BENCH_PRINT_SIDE=ours or bare runs that side alone (once), so that a process's peak memory
// (/usr/bin/time -v) is that side's.
#include "bench_support.h"
#include "platform/report/china_excel.h"
#include "platform/report/rpt_formula.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <ctime>
#include <functional>

namespace {

const int kLines = qEnvironmentVariableIsSet("VR_BENCH_PRINT_LINES") ? qEnvironmentVariableIntValue("VR_BENCH_PRINT_LINES") : 100000;
constexpr int kPerPage = 40;
constexpr int kRuns = 5;
constexpr int kCols = 5;

// Title, header, the band (code, name, quantity, price, amount as a formula), total, page subtotal
// and page number.
vrpt::RptSheet BenchTemplate() {
    vrpt::RptSheet s(6, kCols);
    s.at(1, 1).text = QStringLiteral("出库明细");
    s.merge(QRect(1, 1, kCols, 1));
    const char* heads[] = {"编码", "名称", "数量", "单价", "金额"};
    for (int c = 1; c <= kCols; ++c) s.at(2, c).text = QString::fromUtf8(heads[c - 1]);
    const char* fields[] = {"Code", "Name", "Qty", "Price"};
    for (int c = 1; c <= 4; ++c) s.at(3, c).dataField = QString::fromLatin1(fields[c - 1]);
    s.at(3, 5).formula = "C3*D3";
    s.at(4, 1).text = QStringLiteral("合计");
    s.at(4, 5).formula = "Sum(E3:E3)";
    s.at(5, 1).text = QStringLiteral("本页小计");
    s.at(5, 3).formula = "FieldPageCount(\"@Qty\",0)";
    s.at(6, 1).formula = "\"第\"&Page()&\"页  共\"& MaxPage()&\"页\"";
    s.page.fixedHeaderRows = 2;
    s.page.detailRowsPerPage = kPerPage;
    s.page.preFooterRows = 1;
    s.page.footerRows = 1;
    return s;
}

std::shared_ptr<vrpt::RptTable> BenchLines() {
    auto t = std::make_shared<vrpt::RptTable>();
    t->fields = QStringList{"Code", "Name", "Qty", "Price"};
    for (int i = 1; i <= kLines; ++i)
        t->rows.push_back({QStringLiteral("M%1").arg(i), QStringLiteral("轴承%1").arg(i), double(i % 7 + 1), 12.5});
    return t;
}

double Ours(const QString& pdf) {
    QElapsedTimer t;
    t.start();
    vrpt::ChinaExcel ctl;
    ctl.Sheet() = BenchTemplate();
    ctl.SetTables(nullptr, BenchLines());
    ctl.Recalculate();
    return ctl.PrintToPdf(pdf) ? t.nsecsElapsed() / 1e6 : -1;
}

// The same texts at the same places: the two header rows on every page, forty lines, the
// subtotal and page number rows, with the line amounts and totals computed in the loop.
double Bare(const QString& pdf) {
    QElapsedTimer t;
    t.start();
    const auto lines = BenchLines();
    QPdfWriter w(pdf);
    w.setResolution(300);
    w.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(15, 15, 15, 15),
                                QPageLayout::Millimeter));
    QPainter p(&w);
    p.scale(w.logicalDpiX() / 96.0, w.logicalDpiX() / 96.0);
    QFont font;
    font.setFamilies({QStringLiteral("Droid Sans Fallback"), QStringLiteral("DejaVu Sans")});
    font.setPixelSize(13);
    p.setFont(font);
    const double rowH = 24, colW = 72;
    const int pages = (kLines + 1 + kPerPage - 1) / kPerPage;
    double total = 0;
    const QString heads[] = {"编码", "名称", "数量", "单价", "金额"};
    int line = 0;
    for (int page = 1; page <= pages; ++page) {
        if (page > 1) w.newPage();
        double y = 0;
        p.drawText(QRectF(0, y, colW * kCols, rowH), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("出库明细"));
        y += rowH;
        for (int c = 0; c < kCols; ++c) p.drawText(QRectF(c * colW, y, colW, rowH), Qt::AlignLeft | Qt::AlignVCenter, heads[c]);
        y += rowH;
        double qty = 0;
        for (int k = 0; k < kPerPage && line <= kLines; ++k, ++line) {
            if (line == kLines) {
                p.drawText(QRectF(0, y, colW, rowH), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("合计"));
                p.drawText(QRectF(4 * colW, y, colW, rowH), Qt::AlignRight | Qt::AlignVCenter, vrpt::NumberText(total));
            } else {
                const auto& r = lines->rows[size_t(line)];
                const double amount = r[2].toDouble() * r[3].toDouble();
                total += amount;
                qty += r[2].toDouble();
                const QString texts[] = {r[0].toString(), r[1].toString(), vrpt::NumberText(r[2].toDouble()),
                                         vrpt::NumberText(r[3].toDouble()), vrpt::NumberText(amount)};
                for (int c = 0; c < kCols; ++c)
                    p.drawText(QRectF(c * colW, y, colW, rowH), (c >= 2 ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter, texts[c]);
            }
            y += rowH;
        }
        p.drawText(QRectF(0, y, colW, rowH), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("本页小计"));
        p.drawText(QRectF(2 * colW, y, colW, rowH), Qt::AlignRight | Qt::AlignVCenter, vrpt::NumberText(qty));
        y += rowH;
        p.drawText(QRectF(0, y, colW * kCols, rowH), Qt::AlignLeft | Qt::AlignVCenter,
                   QStringLiteral("第%1页  共%2页").arg(page).arg(pages));
    }
    return p.end() ? t.nsecsElapsed() / 1e6 : -1;
}

// CPU time of the process in milliseconds: on a loaded machine a side's wall time is mostly its
// wait for a core, so both are printed.
double CpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

void BM_ReportToPdf(benchmark::State& state) {
    QTemporaryDir dir;
    vrbench::Paired p, cpu;
    const QByteArray side = qgetenv("VR_BENCH_PRINT_SIDE");
    if (!side.isEmpty()) {
        for (auto _ : state) {
            const double ms = side == "bare" ? Bare(dir.filePath("bare.pdf")) : Ours(dir.filePath("ours.pdf"));
            if (ms < 0) state.SkipWithError("the PDF was not written");
            std::printf("%s side alone, %d lines: %.1f ms\n", side.constData(), kLines, ms);
        }
        return;
    }
    for (auto _ : state) {
        // Each side's CPU time is noted beside its wall time.
        auto timed = [&](std::vector<double>& to, const std::function<double()>& side) {
            const double c0 = CpuMs();
            const double ms = side();
            to.push_back(CpuMs() - c0);
            return ms;
        };
        const bool ok = vrbench::Interleave(
            p, kRuns, [&] { return timed(cpu.ours, [&] { return Ours(dir.filePath("ours.pdf")); }); },
            [&] { return timed(cpu.bare, [&] { return Bare(dir.filePath("bare.pdf")); }); });
        if (!ok) state.SkipWithError("a PDF was not written");
    }
    const std::string title = "print template, " + std::to_string(kLines) + " lines filled, paged and drawn to PDF";
    p.Report(state, "report_pdf", title.c_str());
    cpu.Report(state, "report_pdf_cpu", (title + ", CPU time").c_str());
}
BENCHMARK(BM_ReportToPdf)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
