#include "platform/report/rpt_draw.h"

#include "platform/report/rpt_formula.h"

#include <QChart>
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QGraphicsScene>
#include <QLineSeries>
#include <QPainter>
#include <QPieSeries>
#include <QValueAxis>

namespace vrpt {

void DrawChart(QPainter& p, const QRectF& box, const RptSheet& sheet, const RptChart& chart) {
    // The range's first row names the series, its first column the categories.
    const QRect r = chart.range.normalized();
    if (!r.isValid() || r.width() < 2 || r.height() < 2) return;
    auto number = [&](int row, int col) {
        double v = 0;
        const RptCell* c = sheet.cell(row, col);
        if (c) TextToNumber(c->text, &v);
        return v;
    };
    auto text = [&](int row, int col) {
        const RptCell* c = sheet.cell(row, col);
        return c ? c->text : QString();
    };
    QChart qc;
    qc.setTitle(chart.title);
    qc.setAnimationOptions(QChart::NoAnimation);
    QStringList categories;
    for (int row = r.top() + 1; row <= r.bottom(); ++row) categories << text(row, r.left());
    if (chart.kind == 2) {
        auto* pie = new QPieSeries;
        for (int row = r.top() + 1; row <= r.bottom(); ++row) pie->append(text(row, r.left()), number(row, r.left() + 1));
        qc.addSeries(pie);
    } else if (chart.kind == 1) {
        auto* axisX = new QBarCategoryAxis;
        axisX->append(categories);
        auto* axisY = new QValueAxis;
        qc.addAxis(axisX, Qt::AlignBottom);
        qc.addAxis(axisY, Qt::AlignLeft);
        double lo = 0, hi = 0;
        for (int col = r.left() + 1; col <= r.right(); ++col) {
            auto* line = new QLineSeries;
            line->setName(text(r.top(), col));
            for (int row = r.top() + 1; row <= r.bottom(); ++row) {
                const double v = number(row, col);
                lo = std::min(lo, v);
                hi = std::max(hi, v);
                line->append(row - r.top() - 1, v);
            }
            qc.addSeries(line);
            line->attachAxis(axisX);
            line->attachAxis(axisY);
        }
        axisY->setRange(lo, hi > lo ? hi : lo + 1);
    } else {
        auto* bars = new QBarSeries;
        for (int col = r.left() + 1; col <= r.right(); ++col) {
            auto* set = new QBarSet(text(r.top(), col));
            for (int row = r.top() + 1; row <= r.bottom(); ++row) *set << number(row, col);
            bars->append(set);
        }
        qc.addSeries(bars);
        qc.createDefaultAxes();
        if (auto axes = qc.axes(Qt::Horizontal); !axes.isEmpty())
            if (auto* cat = qobject_cast<QBarCategoryAxis*>(axes.first())) cat->setCategories(categories);
    }
    QGraphicsScene scene;
    scene.addItem(&qc);
    qc.setGeometry(QRectF(QPointF(0, 0), box.size()));
    scene.setSceneRect(QRectF(QPointF(0, 0), box.size()));
    scene.render(&p, box, scene.sceneRect());
    scene.removeItem(&qc);
}

} // namespace vrpt
