/*
 * Builds the names used in a switch and undoes a half-done one, finding the retired database by
 * the prefix it was named with.
 */
#include "database_switch.h"

#include "vollex11_conn.h"

#include <QRegularExpression>
#include <QUuid>

namespace vdb {
namespace {

QString suffixed(const QString& live, const char* kind) {
    return live.toLower().left(40) + QLatin1String(kind) +
           QUuid::createUuid().toString(QUuid::Id128).left(8).toLower();
}

} // namespace

QString StagedDatabaseName(const QString& live) {
    return suffixed(live, "_rs_");
}

QString RetiredDatabaseName(const QString& live) {
    return suffixed(live, "_old_");
}

bool RepairCutSwitch(Vollex11Conn& server, const QString& live) {
    if (server.DBType != 1 || !IsSafeDatabaseName(live)) return false;
    if (!server.IsOpen() && !server.Open()) return false;
    // A failed lookup also gives an empty name, so only an empty LastError proves live missing.
    if (!server.DatabaseName(live).isEmpty() || !server.LastError().isEmpty()) return false;
    // Must match what suffixed() builds, the cut to 40 included.
    const QString prefix = live.toLower().left(40) + QStringLiteral("_old_");
    static const QRegularExpression suffix(QStringLiteral("^[0-9a-f]{8}$"));
    for (const QString& name : server.DatabasesStartingWith(prefix)) {
        // For live "a", "a_old_backup" is passed over and "a_old_1f2e3d4c" taken.
        if (!suffix.match(name.mid(prefix.size())).hasMatch()) continue;
        return server.RenameDatabases({{name, live}});
    }
    return false;
}

} // namespace vdb
