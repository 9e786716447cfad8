#pragma once
// The bare engine a benchmark measures the program against: sqlite3 or libpq on the same database,
// set up as the program sets up its connection, statements prepared once and kept, every field of
// every row read (SQLite in the columns' own types), no values kept.
#include "bench_support.h"

#include <QHash>
#include <QString>
#include <QVector>
#include <benchmark/benchmark.h>
#include <libpq-fe.h>
#include <sqlite3.h>
#include <vector>

namespace vrbench {

class Bare {
public:
    // fileOrConnInfo: the SQLite file, or a libpq connection string.
    Bare(vdb::Engine e, const QString& fileOrConnInfo) {
        if (e == vdb::Engine::SQLite) {
            m_db = OpenBareSqlite(fileOrConnInfo);
        } else {
            m_pg = PQconnectdb(fileOrConnInfo.toUtf8().constData());
            if (PQstatus(m_pg) != CONNECTION_OK) qFatal("bare: %s", PQerrorMessage(m_pg));
            // As the program's connection does for a stable row order when paging: without it the
            // server starts a long table's scan where another one stopped, so a page with a filter
            // reads other rows.
            PQclear(PQexec(m_pg, "SET synchronize_seqscans = off; SET datestyle = 'ISO, YMD'"));
        }
    }
    // The connection string of a connection's settings (server, database, user, password).
    static QString ConnInfo(const Vollex11Conn& settings) {
        const vdb::ServerAddress a = vdb::SplitServer(settings.DataSource);
        return QStringLiteral("host=%1 port=%2 dbname=%3 user=%4 password=%5")
            .arg(a.host, a.port, settings.Database, settings.User, settings.Password);
    }
    Bare(const Bare&) = delete;
    Bare& operator=(const Bare&) = delete;
    ~Bare() {
        for (sqlite3_stmt* s : std::as_const(m_stmts))
            sqlite3_finalize(s);
        if (m_db) sqlite3_close(m_db);
        if (m_pg) PQfinish(m_pg);
    }
    // Runs a statement and reads every field of every row; `each` is called per row so that a walk
    // can sample memory. The number of rows.
    template <class F> long long run(const QString& sql, const QVector<QByteArray>& params, F each) {
        long long n = 0;
        if (m_db) {
            sqlite3_stmt*& st = m_stmts[sql];
            if (!st &&
                sqlite3_prepare_v3(m_db, sql.toUtf8().constData(), -1, SQLITE_PREPARE_PERSISTENT, &st,
                                   nullptr) != SQLITE_OK)
                qFatal("bare: %s in %s", sqlite3_errmsg(m_db), qPrintable(sql));
            for (int i = 0; i < params.size(); ++i)
                sqlite3_bind_text(st, i + 1, params[i].constData(), int(params[i].size()), SQLITE_STATIC);
            const int cols = sqlite3_column_count(st);
            int rc;
            while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
                ReadRowTyped(st, cols);
                if (m_keep) m_first = QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
                if (m_fields) {
                    m_row.resize(cols);
                    for (int c = 0; c < cols; ++c)
                        m_row[c] = QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(st, c)),
                                              sqlite3_column_bytes(st, c));
                }
                m_keep = false;
                ++n;
                each(n);
            }
            if (rc != SQLITE_DONE) qFatal("bare: %s in %s", sqlite3_errmsg(m_db), qPrintable(sql));
            sqlite3_reset(st);
            return n;
        }
        if (params.isEmpty() && !sql.startsWith(QLatin1String("SELECT"), Qt::CaseInsensitive)) {
            PGresult* r = PQexec(m_pg, sql.toUtf8().constData()); // BEGIN, COMMIT
            if (PQresultStatus(r) != PGRES_COMMAND_OK) qFatal("bare: %s", PQresultErrorMessage(r));
            PQclear(r);
            return 0;
        }
        QByteArray& name = m_pgStmts[sql];
        if (name.isEmpty()) {
            name = "b" + QByteArray::number(m_pgStmts.size());
            PGresult* r = PQprepare(m_pg, name.constData(), sql.toUtf8().constData(), int(params.size()), nullptr);
            if (PQresultStatus(r) != PGRES_COMMAND_OK) qFatal("bare: %s", PQresultErrorMessage(r));
            PQclear(r);
        }
        std::vector<const char*> values;
        for (const QByteArray& p : params)
            values.push_back(p.constData());
        PGresult* r =
            PQexecPrepared(m_pg, name.constData(), int(params.size()), values.data(), nullptr, nullptr, 0);
        if (PQresultStatus(r) != PGRES_TUPLES_OK && PQresultStatus(r) != PGRES_COMMAND_OK)
            qFatal("bare: %s", PQresultErrorMessage(r));
        const int rows = PQntuples(r), cols = PQnfields(r);
        for (int i = 0; i < rows; ++i) {
            for (int c = 0; c < cols; ++c)
                benchmark::DoNotOptimize(PQgetvalue(r, i, c));
            if (m_keep) m_first = QByteArray(PQgetvalue(r, i, 0));
            if (m_fields) {
                m_row.resize(cols);
                for (int c = 0; c < cols; ++c)
                    m_row[c] = QByteArray(PQgetvalue(r, i, c), PQgetlength(r, i, c));
            }
            m_keep = false;
            ++n;
            each(n);
        }
        PQclear(r);
        return n;
    }
    long long run(const QString& sql, const QVector<QByteArray>& params = {}) {
        return run(sql, params, [](long long) {});
    }
    // Every row's fields as text, handed to f.
    template <class F> long long rows(const QString& sql, const QVector<QByteArray>& params, F f) {
        m_fields = true;
        const long long n = run(sql, params, [&](long long) { f(m_row); });
        m_fields = false;
        return n;
    }
    // The first field of the first row as text (a count, a code), the statement read to its end.
    QByteArray scalar(const QString& sql, const QVector<QByteArray>& params = {}) {
        m_keep = true;
        m_first.clear();
        run(sql, params);
        m_keep = false;
        return m_first;
    }
    QString placeholder(int i) const { return m_db ? QStringLiteral("?%1").arg(i) : QStringLiteral("$%1").arg(i); }
    bool isPg() const { return m_pg != nullptr; }

private:
    sqlite3* m_db = nullptr;
    PGconn* m_pg = nullptr;
    QHash<QString, sqlite3_stmt*> m_stmts;
    QHash<QString, QByteArray> m_pgStmts;
    bool m_keep = false, m_fields = false;
    QList<QByteArray> m_row;
    QByteArray m_first;
};

} // namespace vrbench
