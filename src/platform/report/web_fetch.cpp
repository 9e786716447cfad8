#include "web_fetch.h"

#include <QCoreApplication>
#include <QLibrary>

namespace vweb {

namespace {
using FetchFn = bool (*)(const QString& url, int timeoutMs, qint64 maxBytes, QByteArray* data, QString* error);

FetchFn fetchFn() {
    static const FetchFn fn = [] {
        QLibrary lib(QCoreApplication::applicationDirPath() + QStringLiteral("/vrwebfetch"));
        return reinterpret_cast<FetchFn>(lib.resolve("vrWebFetchBounded"));
    }();
    return fn;
}
} // namespace

bool Fetch(const QString& url, int timeoutMs, qint64 maxBytes, QByteArray* data, QString* error) {
    const FetchFn fn = fetchFn();
    if (!fn) {
        if (error) *error = QStringLiteral("程序目录中缺少网络模块 vrwebfetch");
        return false;
    }
    QString why;
    QByteArray got;
    const bool ok = fn(url, timeoutMs > 0 ? timeoutMs : 1, maxBytes, &got, &why);
    if (ok && data) *data = got;
    if (!ok && error) *error = why;
    return ok;
}

} // namespace vweb
