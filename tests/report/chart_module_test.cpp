// Charts are made by the module beside the program, loaded with the first chart; without it the
// chart's place says why it is empty.
#include "platform/report/chart_module.h"
#include "platform/report/rpt_draw.h"

#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <gtest/gtest.h>

using namespace vrpt;

namespace {

bool mapped(const char* name) {
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains(name);
}

// Pixels of the image that are not the white it started as, and those of them in colour (series
// are drawn in colours, the missing module's note in greys).
struct Ink {
    int any = 0, coloured = 0;
};
Ink inked(const QImage& img) {
    Ink n;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QRgb c = img.pixel(x, y);
            n.any += c != qRgb(255, 255, 255);
            n.coloured += std::max({qRed(c), qGreen(c), qBlue(c)}) - std::min({qRed(c), qGreen(c), qBlue(c)}) > 40;
        }
    return n;
}

QImage drawn(const RptSheet& sheet, const RptChart& chart) {
    QImage img(400, 300, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    DrawChart(p, QRectF(0, 0, 400, 300), sheet, chart);
    return img;
}

RptSheet sample() {
    RptSheet s(4, 3);
    s.at(1, 2).text = QStringLiteral("数量");
    s.at(1, 3).text = QStringLiteral("金额");
    s.at(2, 1).text = "A";
    s.at(2, 2).text = "3";
    s.at(2, 3).text = "1,200.50";
    s.at(3, 1).text = "B";
    s.at(3, 2).text = "-5";
    s.at(3, 3).text = "abc";
    return s;
}

class ChartModuleTest : public testing::Test {
protected:
    void TearDown() override {
        ChartModuleCandidates() = saved;
        ReloadChartModule();
    }
    const QStringList saved = ChartModuleCandidates();
};

TEST_F(ChartModuleTest, TheSheetsNumbersReachTheModuleByKind) {
    RptChart ch;
    ch.range = QRect(1, 1, 3, 3);
    ch.title = QStringLiteral("按类统计");
    const struct {
        int kind;
        int series;
    } cases[] = {{0, 2}, {1, 2}, {2, 1}};
    for (const auto& c : cases) {
        ch.kind = c.kind;
        const ChartData d = ChartOfSheet(sample(), ch);
        EXPECT_EQ(d.title, QStringLiteral("按类统计"));
        EXPECT_EQ(d.categories, (QStringList{"A", "B"})) << c.kind;
        ASSERT_EQ(d.series.size(), c.series) << c.kind;
        EXPECT_EQ(d.series[0].name, QStringLiteral("数量"));
        EXPECT_EQ(d.series[0].values, (QVector<double>{3, -5}));
        if (c.series > 1) {
            EXPECT_EQ(d.series[1].values, (QVector<double>{1200.5, 0}));
        }
    }
    ch.range = QRect(1, 1, 1, 3); // one column: nothing to chart
    EXPECT_TRUE(ChartOfSheet(sample(), ch).series.isEmpty());
}

TEST_F(ChartModuleTest, AChartIsDrawnThroughTheModuleLoadedWithIt) {
    ReloadChartModule();
    const ChartModuleApi* api = ChartModule();
    ASSERT_NE(api, nullptr) << ChartModuleError().toStdString();
    EXPECT_TRUE(mapped("vrcharts")) << "the chart module is loaded";
    EXPECT_EQ(api->version, kChartModuleVersion);
    RptChart ch;
    ch.range = QRect(1, 1, 3, 3);
    for (int kind : {0, 1, 2}) {
        ch.kind = kind;
        EXPECT_GT(inked(drawn(sample(), ch)).coloured, 500) << "kind " << kind;
    }
}

TEST_F(ChartModuleTest, AMissingOrForeignModuleIsToldNotCrashed) {
    const QString dir = QCoreApplication::applicationDirPath();
    const struct {
        QString file;
        const char* says;
    } cases[] = {
        {dir + QStringLiteral("/no_such_module"), "找不到图表组件"},
        // A library without the module's entry (the web-picture module).
        {dir + QStringLiteral("/vrwebfetch"), "与本程序版本不符"},
    };
    RptChart ch;
    ch.range = QRect(1, 1, 3, 3);
    for (const auto& c : cases) {
        ChartModuleCandidates() = {c.file};
        ReloadChartModule();
        EXPECT_EQ(ChartModule(), nullptr);
        EXPECT_TRUE(ChartModuleError().contains(QString::fromUtf8(c.says))) << ChartModuleError().toStdString();
        // The chart's place shows the frame and the reason, and nothing breaks.
        const Ink ink = inked(drawn(sample(), ch));
        EXPECT_GT(ink.any, 1000);
        EXPECT_EQ(ink.coloured, 0);
    }
}

} // namespace
