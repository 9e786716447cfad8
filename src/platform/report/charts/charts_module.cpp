// The chart module: turns the values the program hands over into charts of the chart library. A
// module of its own, loaded the first time a chart is drawn or shown, so that the chart library
// and the OpenGL libraries it needs are not loaded at every start.
#include "platform/report/chart_module.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QGraphicsScene>
#include <QLayout>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QPainter>
#include <QPieSeries>
#include <QPieSlice>
#include <QValueAxis>
#include <algorithm>

namespace {

// Paints one chart into box through a scene that lives only for this call; p may belong to any
// paint device. Any kind other than 1 or 2 is drawn as bars.
void draw(QPainter& p, const QRectF& box, const vrpt::ChartData& chart) {
    QChart qc;
    qc.setTitle(chart.title);
    qc.setAnimationOptions(QChart::NoAnimation);
    if (chart.kind == 2) {
        auto* pie = new QPieSeries;
        // Without a series the pie stays empty. value(i) gives 0 for a category beyond the end of
        // the values, so a short series adds slices of no size.
        if (!chart.series.isEmpty())
            for (qsizetype i = 0; i < chart.categories.size(); ++i)
                pie->append(chart.categories[i], chart.series.first().values.value(i));
        qc.addSeries(pie);
    } else if (chart.kind == 1) {
        auto* axisX = new QBarCategoryAxis;
        axisX->append(chart.categories);
        auto* axisY = new QValueAxis;
        qc.addAxis(axisX, Qt::AlignBottom);
        qc.addAxis(axisY, Qt::AlignLeft);
        // Both ends start at 0, so the zero line is always inside the range: values 3 and 8 give 0
        // to 8, values -5 and -2 give -5 to 0.
        double lo = 0, hi = 0;
        for (const vrpt::ChartSeriesData& s : chart.series) {
            auto* line = new QLineSeries;
            line->setName(s.name);
            for (qsizetype i = 0; i < s.values.size(); ++i) {
                lo = std::min(lo, s.values[i]);
                hi = std::max(hi, s.values[i]);
                line->append(double(i), s.values[i]);
            }
            // The series must be in the chart before axes are attached to it. A point's index
            // serves as its x, which is where the category axis puts the category of that index.
            qc.addSeries(line);
            line->attachAxis(axisX);
            line->attachAxis(axisY);
        }
        // With nothing but zeros, or no values, lo and hi are both 0; the range then becomes 0 to
        // 1 instead of having no height.
        axisY->setRange(lo, hi > lo ? hi : lo + 1);
    } else {
        auto* bars = new QBarSeries;
        for (const vrpt::ChartSeriesData& s : chart.series) {
            auto* set = new QBarSet(s.name);
            for (double v : s.values)
                *set << v;
            bars->append(set);
        }
        qc.addSeries(bars);
        // The default axes are derived from the series already added, so this comes after
        // addSeries; the category names are then put on the horizontal one.
        qc.createDefaultAxes();
        if (auto axes = qc.axes(Qt::Horizontal); !axes.isEmpty())
            if (auto* cat = qobject_cast<QBarCategoryAxis*>(axes.first())) cat->setCategories(chart.categories);
    }
    QGraphicsScene scene;
    scene.addItem(&qc);
    qc.setGeometry(QRectF(QPointF(0, 0), box.size()));
    scene.setSceneRect(QRectF(QPointF(0, 0), box.size()));
    scene.render(&p, box, scene.sceneRect());
    // The scene would delete an item it still holds, and qc is on the stack: it must be taken out
    // before the scene ends.
    scene.removeItem(&qc);
}

QWidget* showPie(QWidget* host, const vrpt::PieChartData& data) {
    auto* series = new QPieSeries;
    series->setName(data.name);
    for (const vrpt::PieSliceData& s : data.slices) {
        QPieSlice* slice = series->append(s.legend, s.value);
        slice->setLabelPosition(QPieSlice::LabelOutside);
        if (s.labelPointSize > 0) {
            QFont f = slice->labelFont();
            f.setPointSize(s.labelPointSize);
            slice->setLabelFont(f);
        }
    }
    // Slices come back in the order they were appended, so index n fits data.slices[n].
    const QList<QPieSlice*> slices = series->slices();
    for (qsizetype n = 0; n < slices.size(); ++n) {
        slices[n]->setLabel(data.slices[n].label);
        slices[n]->setLabelVisible(true);
    }
    auto* chart = new QChart;
    chart->addSeries(series);
    chart->legend()->show();
    chart->legend()->setAlignment(Qt::AlignRight);
    // The legend names the rows; the slices show their shares.
    const auto markers = chart->legend()->markers(series);
    for (qsizetype n = 0; n < markers.size() && n < data.slices.size(); ++n)
        markers[n]->setLabel(data.slices[n].legend);
    auto* view = host->findChild<QChartView*>(QStringLiteral("picChart"), Qt::FindDirectChildrenOnly);
    if (!view) {
        view = new QChartView(host);
        view->setObjectName(QStringLiteral("picChart"));
        view->setRenderHint(QPainter::Antialiasing);
        if (host->layout()) host->layout()->addWidget(view);
    }
    // setChart hands the view the new chart and gives up the old one, which has to be deleted
    // here.
    QChart* old = view->chart();
    view->setChart(chart);
    delete old;
    return view;
}

const vrpt::ChartModuleApi kApi{vrpt::kChartModuleVersion, &draw, &showPie};

} // namespace

// C linkage keeps the exported name unmangled, so it can be looked up as plain text.
extern "C" Q_DECL_EXPORT const vrpt::ChartModuleApi* vrChartModule() {
    return &kApi;
}
