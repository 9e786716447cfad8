// Opening a window of 300 captioned controls (labels, check boxes, buttons, frames) with its
// captions applied from the language tables, against the same window opened with the tables off
// (LanKind 0). The two run in turn in one run; the medians and their ratio are printed.
#include "bench_support.h"
#include "app/session.h"
#include "app/window_placement.h"
#include "platform/db/vollex11_conn.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

constexpr int kControls = 300;
constexpr int kRuns = 21;

// A window of kControls named controls in a grid, shown and laid out.
std::unique_ptr<QWidget> captionedWindow() {
    auto w = std::make_unique<QWidget>();
    w->setObjectName(QStringLiteral("frmCaptionBench"));
    w->setWindowTitle(QStringLiteral("标题测试"));
    auto* grid = new QGridLayout(w.get());
    for (int i = 0; i < kControls; ++i) {
        QWidget* c = nullptr;
        const QString text = QStringLiteral("项目%1").arg(i);
        switch (i % 4) {
        case 0: c = new QLabel(text, w.get()); break;
        case 1: c = new QCheckBox(text, w.get()); break;
        case 2: c = new QPushButton(text, w.get()); break;
        default: c = new QGroupBox(text, w.get()); break;
        }
        c->setObjectName(QStringLiteral("ctl%1").arg(i));
        grid->addWidget(c, i / 10, i % 10);
    }
    return w;
}

double openOnce(bool captions) {
    QElapsedTimer t;
    t.start();
    gSession.LanKind = captions ? 1 : 0;
    auto w = captionedWindow();
    mdlReg::ApplyFormLan(*w, w->objectName(), w->windowTitle());
    w->show();
    QCoreApplication::processEvents();
    const double ms = t.nsecsElapsed() / 1e6;
    return captions && w->windowTitle() != QStringLiteral("Caption bench") ? -1 : ms;
}

void BM_OpenCaptionedWindow(benchmark::State& state) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("vrLan.sys"));
    const QString shipped =
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../Data/template/vrLan.sys"));
    if (!QFile::copy(shipped, file)) {
        state.SkipWithError("no language template");
        return;
    }
    QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    auto lan = std::make_shared<Vollex11Conn>();
    lan->DataSource = file;
    if (!lan->Open()) {
        state.SkipWithError("language database not opened");
        return;
    }
    gDbLan = lan;
    // Collected once, then given titles of their own, as a translator leaves them.
    gSession.LanKind = 1;
    gSession.LanDebug = 1;
    gSession.LanMul = 0;
    {
        auto w = captionedWindow();
        mdlReg::ApplyFormLan(*w, w->objectName(), w->windowTitle());
    }
    lan->Execute(QStringLiteral("Update FrmDetail Set Title = 'Caption ' || Code"));
    lan->ExecuteP(QStringLiteral("Update FrmDetail Set Title=? Where Code=?"),
                  {QStringLiteral("Caption bench"), QStringLiteral("frmCaptionBench")});
    gSession.LanDebug = 0;
    gSession.LanMul = 1;
    vrbench::Paired p;
    for (auto _ : state)
        if (!vrbench::Interleave(p, kRuns, [] { return openOnce(true); }, [] { return openOnce(false); }))
            state.SkipWithError("captions not applied");
    gSession.LanKind = 0;
    gSession.LanMul = 0;
    gDbLan.reset();
    state.counters["controls"] = kControls;
    p.Report(state, "captions", "window of 300 captioned controls opened, captions applied (bare: LanKind 0)");
}
BENCHMARK(BM_OpenCaptionedWindow)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
