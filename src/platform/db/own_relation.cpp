/*
 * Asks the engine's catalogue what a name stands for, and answers with a plain table, a view with
 * its text, or nothing. Each engine has its own branch; a failed catalogue read gives the same
 * empty answer as an unknown name.
 */
#include "platform/db/own_relation.h"

#include "platform/db/vollex11_conn.h"

namespace vdb {

std::optional<OwnRelation> ReadOwnRelation(Vollex11Conn& conn, const QString& name) {
    RowsRead rows;
    if (conn.GetEngine() == Engine::SQLite) {
        // SQLite looks in temp before main for an unqualified name, so a temporary object called
        // the same would be what a statement really reads.
        if (!conn.ReadRows(QStringLiteral("Select 1 From sqlite_temp_master Where name = ? Collate NoCase"), {name},
                           &rows) ||
            !rows.rows.isEmpty())
            return std::nullopt;
        if (!conn.ReadRows(QStringLiteral("Select type, sql From main.sqlite_master Where type In ('table', 'view') "
                                          "And name = ? Collate NoCase"),
                           {name}, &rows) ||
            rows.rows.isEmpty())
            return std::nullopt;
        const auto& row = rows.rows.front();
        const QString sql = row.value(1).toString();
        if (row.value(0).toString() == QLatin1String("table")) {
            // A virtual table reads whatever its module reads; the program makes none.
            if (sql.trimmed().startsWith(QLatin1String("create virtual"), Qt::CaseInsensitive)) return std::nullopt;
            return OwnRelation{};
        }
        return OwnRelation{true, sql};
    }
    // to_regclass follows the search path and gives null for an unknown name, hence no row. If a
    // temporary table hides the schema's own "items", the row found is the temporary one and own
    // is false.
    if (!conn.ReadRows(QStringLiteral("Select c.relkind, n.nspname = current_schema() As own, "
                                      "Case When c.relkind In ('v', 'm') Then pg_get_viewdef(c.oid) End As sql "
                                      "From pg_class c Join pg_namespace n On n.oid = c.relnamespace "
                                      "Where c.oid = to_regclass(?)"),
                       {name}, &rows) ||
        rows.rows.isEmpty())
        return std::nullopt;
    const auto& row = rows.rows.front();
    const QString kind = row.value(0).toString();
    if (!row.value(1).toBool()) return std::nullopt;
    if (kind == QLatin1String("r") || kind == QLatin1String("p")) return OwnRelation{};
    if (kind == QLatin1String("v") || kind == QLatin1String("m")) return OwnRelation{true, row.value(2).toString()};
    // Other kinds, such as a sequence, an index or a foreign table, end here.
    return std::nullopt;
}

} // namespace vdb
