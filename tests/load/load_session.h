#pragma once
// Many users on one account set at once: the tables and rows a load run works on, one user's
// session (adding, editing, deleting, approving and listing shared records with the program's own
// record operations), and the check of what the database holds afterwards against what every
// session reported as done. Used by the short run in the tests and the long run in bench/.
#include <QString>
#include <QStringList>
#include <functional>

namespace vdb {
class Vollex11Conn;
}

namespace loadrun {

// The record kind and table of the shared records, and the flow they are approved in.
constexpr int kKind = 9001;
constexpr int kSteps = 3;

// Makes the tables of a run in an empty database and seeds `records` records (two lines each) and
// the flow, whose every step admits the users U0 … U<users-1>. False with *error on failure.
bool PrepareDatabase(vdb::Vollex11Conn& conn, int records, int users, QString* error);

// One user's session: user U<session> on the open account set conn (made the session's account set)
// for `milliseconds`, choosing operations at random from `seed`. Each operation that reported
// success is handed to report as one line: "ADD code", "EDIT code", "DEL code" or "PASS code step";
// "REFUSED kind" and "FAILED kind why" lines tell the others.
void RunSession(vdb::Vollex11Conn& conn, int session, int users, int milliseconds, unsigned seed,
                const std::function<void(const QString&)>& report);

// What the database holds against the reports of every session: lost updates, records reported
// added (or deleted) that are not there (or are), orphan or stolen lines, double or missing steps,
// log lines missing. Empty when all is sound.
QStringList Verify(vdb::Vollex11Conn& conn, const QStringList& reports);

// The connection settings of a worker process, as arguments, and back.
QStringList ConnectionArgs(const vdb::Vollex11Conn& conn);
bool ConfigureFromArgs(vdb::Vollex11Conn& conn, const QStringList& args);

} // namespace loadrun
