// Several users on one account set at once, each in a process of its own (on the server, and on one
// SQLite file): they add, edit, delete, approve and list shared records for a few seconds; then no
// update is lost, no line is orphaned or stolen, no step is recorded twice, and every operation that
// reported success is there. The long run of the same sessions is bench/bench_concur.
#include "load/load_session.h"
#include "support/db_test_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>

#include <memory>
#include <vector>

namespace {

constexpr int kSessions = 6;
constexpr int kRecords = 30;
constexpr int kMilliseconds = 8000;

class ConcurrentSessions : public vrtest::DbTest {};

TEST_P(ConcurrentSessions, ManyUsersLeaveTheRecordsWholeAndEveryReportedOperationLanded) {
    QString error;
    ASSERT_TRUE(loadrun::PrepareDatabase(conn(), kRecords, kSessions, &error)) << error.toStdString();
    const QString worker =
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("concur_worker"));
    ASSERT_TRUE(QFile::exists(worker)) << worker.toStdString();
    std::vector<std::unique_ptr<QProcess>> sessions;
    for (int s = 0; s < kSessions; ++s) {
        auto p = std::make_unique<QProcess>();
        p->setProcessChannelMode(QProcess::SeparateChannels);
        p->start(worker, QStringList{QString::number(s), QString::number(kSessions),
                                     QString::number(kMilliseconds), QString::number(1000 + s)} +
                             loadrun::ConnectionArgs(conn()));
        sessions.push_back(std::move(p));
    }
    QStringList reports;
    int refused = 0;
    for (int s = 0; s < kSessions; ++s) {
        QProcess& p = *sessions[s];
        ASSERT_TRUE(p.waitForFinished(kMilliseconds + 60000)) << s;
        EXPECT_EQ(p.exitCode(), 0) << s << " " << p.readAllStandardError().toStdString();
        const QStringList lines =
            QString::fromUtf8(p.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
        for (const QString& line : lines) {
            EXPECT_FALSE(line.startsWith(QLatin1String("FAILED"))) << s << " " << line.toStdString();
            if (line.startsWith(QLatin1String("REFUSED"))) ++refused;
        }
        reports += lines;
    }
    // Enough happened for the check to mean something.
    for (const char* op : {"ADD ", "EDIT ", "DEL ", "PASS "})
        EXPECT_GT(reports.filter(QRegularExpression(QStringLiteral("^") + QLatin1String(op))).size(), 5)
            << op;
    const QStringList problems = loadrun::Verify(conn(), reports);
    EXPECT_TRUE(problems.isEmpty()) << problems.join(u'\n').toStdString();
    std::printf("[ sessions ] %lld operations reported, %d refused as stale\n",
                static_cast<long long>(reports.size()), refused);
}

VR_INSTANTIATE_DB_TEST(ConcurrentSessions);

} // namespace
