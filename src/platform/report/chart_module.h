#pragma once
// Charts come from a module beside the program (vrcharts), loaded the first time a chart is drawn
// or shown: the chart library and its OpenGL libraries stay out of the program's start. What a
// chart shows is handed over as plain values; the module only turns them into a chart.
#include <QList>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QVector>

class QPainter;
class QWidget;

namespace vrpt {

struct ChartSeriesData {
    QString name;
    QVector<double> values; // one per category
};

// A chart of a report sheet: kind 0 bars, 1 lines, 2 a pie of the first series.
struct ChartData {
    QString title;
    int kind = 0;
    QStringList categories;
    QList<ChartSeriesData> series;
};

struct PieSliceData {
    QString legend; // what the legend says of the slice
    QString label;  // what the slice itself says
    double value = 0;
    int labelPointSize = 0; // 0: the chart's own size
};

struct PieChartData {
    QString name; // the series
    QList<PieSliceData> slices;
};

// What the module gives; the version changes whenever the table does.
struct ChartModuleApi {
    int version;
    void (*draw)(QPainter& p, const QRectF& box, const ChartData& chart);
    // Shows the pie in host's layout, in its chart view named "picChart" (made the first time;
    // the chart it showed before is replaced). Returns the view.
    QWidget* (*showPie)(QWidget* host, const PieChartData& pie);
};
constexpr int kChartModuleVersion = 1;

// The module's table, loaded on first use; null when the module is missing or of another build
// (ChartModuleError says why, in words for the user).
const ChartModuleApi* ChartModule();
QString ChartModuleError();
// Where the module is looked for: the program's folder, then the library folder of an installed
// layout. Tests point it elsewhere and load again.
QStringList& ChartModuleCandidates();
void ReloadChartModule();

} // namespace vrpt

// The module's one exported entry, "vrChartModule".
using VrChartModuleFn = const vrpt::ChartModuleApi* (*)();
