// The long load run: 20 users (processes of concur_worker) on one account set for three minutes,
// adding, editing, deleting, approving and listing 200 shared records; then the check of what they
// left. On the private PostgreSQL server when one is configured (VR_PG_*), else on one SQLite file.
//   bench_concur [sessions] [seconds] [records] [sqlite|pg]
#include "load/load_session.h"
#include "support/db_test_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <cstdio>
#include <memory>
#include <vector>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int sessions = args.size() > 1 ? args[1].toInt() : 20;
    const int seconds = args.size() > 2 ? args[2].toInt() : 180;
    const int records = args.size() > 3 ? args[3].toInt() : 200;
    const bool pg = args.size() > 4 ? args[4] == QLatin1String("pg") : vrtest::PgConfigured();
    vrtest::TempDatabase db(pg ? vdb::Engine::PostgreSQL : vdb::Engine::SQLite);
    if (!db.ok()) {
        std::fprintf(stderr, "no database: %s\n", qPrintable(db.error));
        return 1;
    }
    QString error;
    if (!loadrun::PrepareDatabase(*db.conn, records, sessions, &error)) {
        std::fprintf(stderr, "cannot prepare: %s\n", qPrintable(error));
        return 1;
    }
    const QString worker = QDir(app.applicationDirPath()).filePath(QStringLiteral("concur_worker"));
    std::printf("%d sessions, %d s, %d records on %s\n", sessions, seconds, records,
                pg ? "PostgreSQL" : "SQLite");
    QElapsedTimer clock;
    clock.start();
    std::vector<std::unique_ptr<QProcess>> running;
    for (int s = 0; s < sessions; ++s) {
        auto p = std::make_unique<QProcess>();
        p->start(worker, QStringList{QString::number(s), QString::number(sessions),
                                     QString::number(seconds * 1000), QString::number(7000 + s)} +
                             loadrun::ConnectionArgs(*db.conn));
        running.push_back(std::move(p));
    }
    QStringList reports;
    int exits = 0;
    for (auto& p : running) {
        p->waitForFinished(seconds * 1000 + 120000);
        exits += p->exitCode() != 0;
        reports += QString::fromUtf8(p->readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    }
    const double elapsed = clock.elapsed() / 1000.0;
    for (const char* op : {"ADD ", "EDIT ", "DEL ", "PASS ", "REFUSED ", "FAILED "}) {
        const auto n = reports.filter(QRegularExpression(QStringLiteral("^") + QLatin1String(op))).size();
        std::printf("%-8s %7lld  %8.1f/s\n", op, static_cast<long long>(n), n / elapsed);
    }
    for (const QString& line : reports.filter(QRegularExpression(QStringLiteral("^FAILED"))).mid(0, 20))
        std::printf("  %s\n", qPrintable(line));
    const QStringList problems = loadrun::Verify(*db.conn, reports);
    for (const QString& p : problems)
        std::printf("PROBLEM %s\n", qPrintable(p));
    std::printf("%s\n", problems.isEmpty() && exits == 0 ? "sound" : "NOT SOUND");
    return problems.isEmpty() && exits == 0 ? 0 : 1;
}
