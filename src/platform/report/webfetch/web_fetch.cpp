// Fetches what a web address names (a picture, a page). A module of its own, loaded the first time
// something comes from the web: the network library stays out of the program's start.
#include <QByteArray>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QString>
#include <QTimer>
#include <QUrl>

// At most maxBytes within timeoutMs; on failure *error names the cause (the reply's own text).
extern "C" Q_DECL_EXPORT bool vrWebFetchBounded(const QString& url, int timeoutMs, qint64 maxBytes,
                                                QByteArray* data, QString* error) {
    QNetworkAccessManager net;
    QNetworkRequest req{QUrl(url)};
    req.setTransferTimeout(timeoutMs);
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply* reply = net.get(req);
    QEventLoop loop;
    QTimer guard;
    guard.setSingleShot(true);
    bool timedOut = false, tooLarge = false;
    QByteArray body;
    QObject::connect(&guard, &QTimer::timeout, reply, [&] {
        timedOut = true;
        reply->abort();
    });
    // Read as it arrives, so that an oversized answer is cut off rather than held whole.
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [&] {
        if (reply->isOpen()) body += reply->readAll();
        if (maxBytes > 0 && body.size() > maxBytes) {
            tooLarge = true;
            reply->abort();
        }
    });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    guard.start(timeoutMs);
    if (!reply->isFinished()) loop.exec();
    if (reply->isOpen()) body += reply->readAll();
    bool ok = reply->error() == QNetworkReply::NoError && !tooLarge && !timedOut;
    if (error) {
        if (tooLarge)
            *error = QStringLiteral("超过 %1 字节").arg(maxBytes);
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
    reply->deleteLater();
    return ok;
}
