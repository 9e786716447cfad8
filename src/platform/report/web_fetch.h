#pragma once
// The program's one way to fetch from the web: through the web module beside the program, loaded
// the first time it is needed, with a time-out and a bound on the size of the answer.
#include <QByteArray>
#include <QString>

namespace vweb {

// Fetches an http(s) address; false with *error (Chinese, names the cause) when the server is not
// reached, does not answer in time, refuses, or sends more than maxBytes (0: no bound).
// Blocks the calling thread; safe from any thread.
bool Fetch(const QString& url, int timeoutMs, qint64 maxBytes, QByteArray* data, QString* error);

} // namespace vweb
