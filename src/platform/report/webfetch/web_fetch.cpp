// Fetches what a web address names (a picture, a page). A module of its own, loaded the first time
// something comes from the web: the network library stays out of the program's start.
#include <QAbstractEventDispatcher>
#include <QByteArray>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QMutex>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSet>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <algorithm>

namespace {
// Fetches under way, by the event dispatcher of the thread waiting for each, so that the program's
// end can wake them; once stopped, none waits again.
QMutex gLock;
QSet<QAbstractEventDispatcher*> gWaiting;
bool gStopped = false;

// Made after the thread's event loop, which gives the thread its dispatcher. Without one nothing
// could be received: the fetch counts as stopped.
struct Waiting {
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    bool stopped = false;
    Waiting() {
        QMutexLocker lock(&gLock);
        stopped = gStopped || !dispatcher;
        if (dispatcher) gWaiting.insert(dispatcher);
    }
    ~Waiting() {
        QMutexLocker lock(&gLock);
        gWaiting.remove(dispatcher);
    }
    bool Stopped() {
        QMutexLocker lock(&gLock);
        return stopped = stopped || gStopped;
    }
};
} // namespace

// Ends every fetch's wait at once, and any fetch started later at its start: called as the program
// ends, when no event (no reply's signal, no timer) reaches a thread any more.
extern "C" Q_DECL_EXPORT void vrWebFetchStopAll() {
    QMutexLocker lock(&gLock);
    gStopped = true;
    for (QAbstractEventDispatcher* d : std::as_const(gWaiting))
        d->wakeUp();
}

// At most maxBytes within timeoutMs; on failure *error names the cause (the reply's own text).
extern "C" Q_DECL_EXPORT bool vrWebFetchBounded(const QString& url, int timeoutMs, qint64 maxBytes,
                                                QByteArray* data, QString* error) {
    const QDeadlineTimer deadline(timeoutMs);
    QEventLoop loop;
    Waiting waiting;
    QNetworkAccessManager net;
    // The attachment server is asked directly: the system's proxy look-up may wait on services of
    // its own without bound.
    net.setProxy(QNetworkProxy::NoProxy);
    QNetworkRequest req{QUrl(url)};
    req.setTransferTimeout(timeoutMs);
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply* reply = net.get(req);
    bool tooLarge = false;
    QByteArray body;
    // Read as it arrives, so that an oversized answer is cut off rather than held whole.
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [&] {
        if (reply->isOpen()) body += reply->readAll();
        if (maxBytes > 0 && body.size() > maxBytes) {
            tooLarge = true;
            reply->abort();
        }
    });
    // The wait ends by the clock, not by the reply's signals: as the program ends no event is
    // delivered, yet the armed timer still wakes the wait at the deadline.
    QTimer wake;
    wake.setTimerType(Qt::PreciseTimer);
    wake.setSingleShot(true);
    while (!reply->isFinished() && !deadline.hasExpired() && !waiting.Stopped()) {
        if (!wake.isActive()) wake.start(int(std::max<qint64>(1, deadline.remainingTime())));
        loop.processEvents(QEventLoop::WaitForMoreEvents);
    }
    const bool timedOut = !reply->isFinished();
    if (timedOut) {
        QObject::disconnect(reply, nullptr, nullptr, nullptr);
        reply->abort();
    } else if (reply->isOpen()) {
        body += reply->readAll();
    }
    bool ok = !timedOut && reply->error() == QNetworkReply::NoError && !tooLarge;
    if (error) {
        if (tooLarge)
            *error = QStringLiteral("超过 %1 字节").arg(maxBytes);
        else if (timedOut && waiting.Stopped())
            *error = QStringLiteral("程序正在退出");
        else if (timedOut || reply->error() == QNetworkReply::TimeoutError ||
                 reply->error() == QNetworkReply::OperationCanceledError)
            *error = QStringLiteral("%1 毫秒内无应答").arg(timeoutMs);
        else if (reply->error() == QNetworkReply::ConnectionRefusedError)
            *error = QStringLiteral("服务器拒绝连接");
        else if (reply->error() == QNetworkReply::HostNotFoundError)
            *error = QStringLiteral("找不到服务器");
        else if (reply->error() == QNetworkReply::ContentNotFoundError)
            *error = QStringLiteral("服务器上没有该文件");
        else if (!ok)
            *error = reply->errorString();
    }
    if (ok && data) *data = body;
    delete reply;
    return ok;
}
