// Cold start to the login dialog, as a process timing: the program (its own entry, with a probe
// that reports the first dialog painted and ends the process) against a plain Qt program showing a
// dialog, started in turn, each in a fresh home folder, offscreen. Prints the medians and the ratio;
// the program's first dialog must be its login dialog (frmLogin).
//   bench_cold_start [runs]   (default 11)
#include "bench_support.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>

namespace {

// Milliseconds from the start of the process until it reported its dialog; -1 when it did not.
double startToDialog(const QString& program, const QString& expectedDialog) {
    QTemporaryDir home;
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral(".config")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path());
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::SeparateChannels);
    QElapsedTimer t;
    t.start();
    p.start(program, {});
    QByteArray out;
    while (!out.contains('\n') && p.waitForReadyRead(30000))
        out += p.readAllStandardOutput();
    const double ms = t.nsecsElapsed() / 1e6;
    p.waitForFinished(5000);
    if (p.state() != QProcess::NotRunning) {
        p.kill();
        p.waitForFinished(5000);
    }
    const QString shown = QString::fromUtf8(out).trimmed();
    if (shown != expectedDialog) {
        std::fprintf(stderr, "%s showed \"%s\" first, not %s\n", qPrintable(program), qPrintable(shown),
                     qPrintable(expectedDialog));
        return -1;
    }
    return ms;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 11;
    const QString dir = QCoreApplication::applicationDirPath();
    const QString program = dir + QStringLiteral("/bench_cold_start_program");
    const QString bare = dir + QStringLiteral("/bench_cold_start_bare");
    // Warm: the files of both in the page cache, as on a second start.
    startToDialog(program, QStringLiteral("frmLogin"));
    startToDialog(bare, QStringLiteral("QDialog"));
    vrbench::Paired p;
    if (!vrbench::Interleave(
            p, runs, [&] { return startToDialog(program, QStringLiteral("frmLogin")); },
            [&] { return startToDialog(bare, QStringLiteral("QDialog")); })) {
        std::fprintf(stderr, "a start did not reach its dialog\n");
        return 1;
    }
    std::printf("| cold start to the login dialog (process) | %.1f ms | %.1f ms | %.2f |\n", p.OursMs(), p.BareMs(),
                p.Ratio());
    return 0;
}
