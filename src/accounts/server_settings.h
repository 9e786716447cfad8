#pragma once
// The server connection of the network edition as both settings windows handle it: the test of
// typed values and the write of section DBSet of the run-information file.
#include <QString>

namespace mdlSystem {

// Opens the server with the typed login (the server and password as typed, the login trimmed) and
// tells the user what it found: the failure with the library's text, a database that is missing,
// or success; restartNote adds that new settings take effect at the next start. Saves nothing.
void TestServerConnection(const QString& server, const QString& user, const QString& password,
                          const QString& database, bool restartNote);

// Writes DBSource, DBUser, DBPwd (transformed, never in clear) and DBProj, each trimmed, to section
// DBSet and re-reads the section into the session. Failures are passed over.
void SaveServerSettings(const QString& server, const QString& user, const QString& password,
                        const QString& database);

} // namespace mdlSystem
