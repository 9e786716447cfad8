/*
 * Wraps a raw SQLite handle that the object owns from constructor to destructor. A failing call
 * leaves the engine's message in lastError, which a later success does not clear.
 */
#include "other_program_sqlite.h"

#include <sqlite3.h>

namespace vrtest {

OtherProgramSqlite::OtherProgramSqlite(const QString& file) {
    // No create flag: a missing file is an error, not a new database.
    if (sqlite3_open_v2(file.toUtf8().constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        lastError = QString::fromUtf8(m_db ? sqlite3_errmsg(m_db) : "out of memory");
        // SQLite can hand back a handle even when opening fails, and it must still be closed.
        sqlite3_close(m_db);
        m_db = nullptr;
        return;
    }
    sqlite3_busy_timeout(m_db, 60000);
}

OtherProgramSqlite::~OtherProgramSqlite() {
    sqlite3_close_v2(m_db);
}

bool OtherProgramSqlite::exec(const QString& sql) {
    char* msg = nullptr;
    if (sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, &msg) == SQLITE_OK) return true;
    lastError = QString::fromUtf8(msg ? msg : sqlite3_errmsg(m_db));
    sqlite3_free(msg);
    return false;
}

QString OtherProgramSqlite::scalar(const QString& sql) {
    sqlite3_stmt* st = nullptr;
    QString value;
    if (sqlite3_prepare_v2(m_db, sql.toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK) {
        lastError = QString::fromUtf8(sqlite3_errmsg(m_db));
        return value;
    }
    const int rc = sqlite3_step(st);
    if (rc == SQLITE_ROW)
        value = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    else if (rc != SQLITE_DONE)
        lastError = QString::fromUtf8(sqlite3_errmsg(m_db));
    // Ends the statement after its first row, so it holds no read open.
    sqlite3_finalize(st);
    return value;
}

} // namespace vrtest
