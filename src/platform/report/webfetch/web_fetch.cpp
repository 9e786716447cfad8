// Fetches a picture named by a web address. A module of its own, loaded by the report control the
// first time a picture comes from the web: the network library stays out of the program's start.
#include <QByteArray>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QString>
#include <QTimer>
#include <QUrl>

extern "C" Q_DECL_EXPORT bool vrWebFetch(const QString& url, int timeoutMs, QByteArray* data) {
    QNetworkAccessManager net;
    QNetworkRequest req{QUrl(url)};
    req.setTransferTimeout(timeoutMs);
    QNetworkReply* reply = net.get(req);
    QEventLoop loop;
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, reply, &QNetworkReply::abort);
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    guard.start(timeoutMs);
    loop.exec();
    const bool ok = reply->error() == QNetworkReply::NoError;
    if (ok) *data = reply->readAll();
    reply->deleteLater();
    return ok;
}
