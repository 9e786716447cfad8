// A picture fetch still waiting for its server when the program ends: the program ends at once,
// not at the fetch's deadline nor never. Tested as it failed, on the test program's own exit: a
// second run of this program opens a gallery page whose picture's server accepts and never
// answers, and ends while that fetch waits. And a fetch asks no proxy look-up, which may wait on
// services of the system's without bound.
#include "support/http_stub.h"

#include "app/web_view.h"
#include "core/msg_box.h"
#include "platform/report/web_fetch.h"
#include "support/wait.h"

#include <QCoreApplication>
#include <QFile>
#include <QNetworkProxyFactory>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <gtest/gtest.h>

namespace {

constexpr char kChildVar[] = "VR_TEST_FETCH_AT_EXIT"; // "host;file": the silent server, and the file
                                                      // that says its request came

TEST(PictureFetchAtExit, ChildStartsAFetchAndEnds) {
    const QStringList parts = qEnvironmentVariable(kChildVar).split(u';');
    if (parts.size() != 2) GTEST_SKIP() << "run by AFetchLeftWaitingDoesNotHoldTheProgramsEnd";
    MsgBoxCapture boxes;
    WebView::SetFetchLimits(600000, 1024); // far beyond the test's patience
    WebView view;
    view.setHtml(QStringLiteral("<p>late</p><img src=\"http://%1/late.png\">").arg(parts[0]));
    view.show();
    EXPECT_TRUE(QTest::qWaitFor([&] { return QFile::exists(parts[1]); }, vrtest::kWaitMs));
    EXPECT_EQ(boxes.Count(), 0) << boxes.LastPrompt().toStdString();
}

TEST(PictureFetchAtExit, AFetchLeftWaitingDoesNotHoldTheProgramsEnd) {
    vrtest::HttpStub silent(vrtest::HttpStub::Hang);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString asked = dir.filePath(QStringLiteral("asked"));
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kChildVar), silent.Host() + u';' + asked);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=PictureFetchAtExit.ChildStartsAFetchAndEnds")});
    ASSERT_TRUE(child.waitForStarted(vrtest::kWaitMs));
    struct Reap {
        QProcess& p;
        ~Reap() {
            if (p.state() == QProcess::NotRunning) return;
            p.kill();
            p.waitForFinished(5000);
        }
    } reap{child};
    const bool reached = QTest::qWaitFor([&] { return !silent.Paths().isEmpty(); }, vrtest::kWaitMs);
    {
        QFile flag(asked);
        ASSERT_TRUE(flag.open(QIODevice::WriteOnly)); // the child's test ends now, its fetch waiting
    }
    // Its fetch would wait 10 minutes: ended well before, it did not wait for it.
    const bool ended = child.waitForFinished(vrtest::kWaitMs);
    const QString output = QString::fromLocal8Bit(child.readAll());
    ASSERT_TRUE(reached) << "the picture never reached its server\n" << output.toStdString();
    EXPECT_EQ(silent.Paths(), QStringList{QStringLiteral("/late.png")});
    ASSERT_TRUE(ended) << "still running 2 minutes after its last test\n" << output.toStdString();
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << output.toStdString();
}

// Stands for the system's proxy look-up: counts the questions, and answers "none".
class CountingProxyFactory : public QNetworkProxyFactory {
public:
    explicit CountingProxyFactory(std::atomic<int>& asked) : m_asked(asked) {}
    QList<QNetworkProxy> queryProxy(const QNetworkProxyQuery&) override {
        ++m_asked;
        return {QNetworkProxy(QNetworkProxy::NoProxy)};
    }

private:
    std::atomic<int>& m_asked;
};

TEST(PictureFetchAtExit, APictureIsFetchedWithoutAProxyLookUp) {
    std::atomic<int> asked{0};
    QNetworkProxyFactory::setApplicationProxyFactory(new CountingProxyFactory(asked));
    struct Restore {
        ~Restore() { QNetworkProxyFactory::setUseSystemConfiguration(true); }
    } restore;
    vrtest::HttpStub server(vrtest::HttpStub::Answer, "picture");
    QByteArray data;
    QString why;
    // Qt asks no proxy for a loopback name; 0.0.0.0 is none to it, and reaches this host's server.
    EXPECT_TRUE(vweb::Fetch(QStringLiteral("http://0.0.0.0:%1/a.png").arg(server.Port()), 20000, 1024, &data, &why))
        << why.toStdString();
    EXPECT_EQ(data, QByteArray("picture"));
    EXPECT_EQ(asked, 0);
}

} // namespace
