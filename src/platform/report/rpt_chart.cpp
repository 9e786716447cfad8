#include "platform/report/rpt_draw.h"

#include "platform/report/chart_module.h"
#include "platform/report/rpt_formula.h"

#include <QPainter>

namespace vrpt {

ChartData ChartOfSheet(const RptSheet& sheet, const RptChart& chart) {
    // The range's first row names the series, its first column the categories.
    ChartData data;
    data.title = chart.title;
    data.kind = chart.kind;
    const QRect r = chart.range.normalized();
    if (!r.isValid() || r.width() < 2 || r.height() < 2) return data;
    auto text = [&](int row, int col) {
        const RptCell* c = sheet.cell(row, col);
        return c ? c->text : QString();
    };
    for (int row = r.top() + 1; row <= r.bottom(); ++row)
        data.categories << text(row, r.left());
    // A pie shows the first series only.
    const int lastCol = chart.kind == 2 ? r.left() + 1 : r.right();
    for (int col = r.left() + 1; col <= lastCol; ++col) {
        ChartSeriesData s;
        s.name = text(r.top(), col);
        for (int row = r.top() + 1; row <= r.bottom(); ++row) {
            double v = 0;
            if (const RptCell* c = sheet.cell(row, col)) TextToNumber(c->text, &v);
            s.values << v;
        }
        data.series << s;
    }
    return data;
}

void DrawChart(QPainter& p, const QRectF& box, const RptSheet& sheet, const RptChart& chart) {
    const ChartData data = ChartOfSheet(sheet, chart);
    if (data.series.isEmpty()) return;
    if (const ChartModuleApi* charts = ChartModule()) {
        charts->draw(p, box, data);
        return;
    }
    // Without the module the place of the chart says why it is empty.
    p.save();
    p.setPen(Qt::darkGray);
    p.drawRect(box);
    p.drawText(box, Qt::AlignCenter | Qt::TextWordWrap, ChartModuleError());
    p.restore();
}

} // namespace vrpt
