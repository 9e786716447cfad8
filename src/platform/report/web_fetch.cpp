#include "web_fetch.h"

#include <QCoreApplication>
#include <QLibrary>
#include <QPromise>
#include <QThreadPool>
#include <memory>

namespace vweb {

namespace {
using FetchFn = bool (*)(const QString& url, int timeoutMs, qint64 maxBytes, QByteArray* data, QString* error);
using StopFn = void (*)();

struct Module {
    FetchFn fetch = nullptr;
    StopFn stop = nullptr;
};

void stopFetches();

const Module& module() {
    static const Module m = [] {
        QLibrary lib(QCoreApplication::applicationDirPath() + QStringLiteral("/vrwebfetch"));
        Module m{reinterpret_cast<FetchFn>(lib.resolve("vrWebFetchBounded")),
                 reinterpret_cast<StopFn>(lib.resolve("vrWebFetchStopAll"))};
        if (m.stop) qAddPostRoutine(stopFetches);
        return m;
    }();
    return m;
}

// Never deleted: its threads are idle or stopped when the program ends.
QThreadPool* pool() {
    static QThreadPool* const p = new QThreadPool;
    return p;
}

// Runs as the application ends, before it waits for its own pool: a fetch still waiting gives up
// at once rather than at its deadline.
void stopFetches() {
    module().stop();
    pool()->waitForDone(2000);
}
} // namespace

bool Fetch(const QString& url, int timeoutMs, qint64 maxBytes, QByteArray* data, QString* error) {
    const FetchFn fn = module().fetch;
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

QFuture<Fetched> FetchLater(const QString& url, int timeoutMs, qint64 maxBytes) {
    module(); // loaded here, so that the program's end stops what this starts
    auto promise = std::make_shared<QPromise<Fetched>>();
    QFuture<Fetched> future = promise->future();
    pool()->start([promise, url, timeoutMs, maxBytes] {
        promise->start();
        Fetched r;
        r.ok = Fetch(url, timeoutMs, maxBytes, &r.data, &r.error);
        promise->addResult(r);
        promise->finish();
    });
    return future;
}

} // namespace vweb
