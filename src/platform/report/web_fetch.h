#pragma once
// The program's one way to fetch from the web: through the web module beside the program, loaded
// the first time it is needed, with a time-out and a bound on the size of the answer.
#include <QByteArray>
#include <QFuture>
#include <QString>

namespace vweb {

// Fetches an http(s) address; false with *error (Chinese, names the cause) when the server is not
// reached, does not answer in time, refuses, or sends more than maxBytes (0: no bound).
// Blocks the calling thread, never past timeoutMs; safe from any thread.
bool Fetch(const QString& url, int timeoutMs, qint64 maxBytes, QByteArray* data, QString* error);

struct Fetched {
    bool ok = false;
    QByteArray data;
    QString error;
};
// The same fetch on a thread of the fetches' own, not the application's pool, which the program's
// end waits for: as the program ends, fetches still waiting are stopped and not waited for.
QFuture<Fetched> FetchLater(const QString& url, int timeoutMs, qint64 maxBytes);

} // namespace vweb
