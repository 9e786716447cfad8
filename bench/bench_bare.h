#pragma once
// The bare engine a benchmark measures the program against: sqlite3 or libpq on the same database,
// set up as the program sets up its connection, statements prepared once and kept, every field of
// every row read (SQLite in the columns' own types), no values kept.
#include "bench_support.h"

#include <QHash>
#include <algorithm>
#include <functional>
#include <QString>
#include <QStringList>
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
        // A null value is the server's NULL, as sqlite3_bind_text makes it on SQLite.
        std::vector<const char*> values;
        for (const QByteArray& p : params)
            values.push_back(p.isNull() ? nullptr : p.constData());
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
                    m_row[c] = PQgetisnull(r, i, c) ? QByteArray()
                                                    : QByteArray(PQgetvalue(r, i, c), PQgetlength(r, i, c));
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
    // Every row's fields as text (NULL as a null QByteArray), handed to f.
    template <class F> long long rows(const QString& sql, const QVector<QByteArray>& params, F f) {
        m_fields = true;
        const long long n = run(sql, params, [&](long long) { f(m_row); });
        m_fields = false;
        return n;
    }
    // The names of the columns a statement returns, in their order (the statement is not run).
    QStringList columnNames(const QString& sql) {
        QStringList names;
        if (m_db) {
            sqlite3_stmt* st = nullptr;
            if (sqlite3_prepare_v2(m_db, sql.toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK)
                qFatal("bare: %s in %s", sqlite3_errmsg(m_db), qPrintable(sql));
            for (int c = 0; c < sqlite3_column_count(st); ++c)
                names << QString::fromUtf8(sqlite3_column_name(st, c));
            sqlite3_finalize(st);
            return names;
        }
        PGresult* r = PQprepare(m_pg, "", sql.toUtf8().constData(), 0, nullptr);
        if (PQresultStatus(r) != PGRES_COMMAND_OK) qFatal("bare: %s", PQresultErrorMessage(r));
        PQclear(r);
        r = PQdescribePrepared(m_pg, "");
        if (PQresultStatus(r) != PGRES_COMMAND_OK) qFatal("bare: %s", PQresultErrorMessage(r));
        for (int c = 0; c < PQnfields(r); ++c)
            names << QString::fromUtf8(PQfname(r, c));
        PQclear(r);
        return names;
    }
    // The first field of the first row as text (a count, a code), the statement read to its end.
    QByteArray scalar(const QString& sql, const QVector<QByteArray>& params = {}) {
        m_keep = true;
        m_first.clear();
        run(sql, params);
        m_keep = false;
        return m_first;
    }
    // PostgreSQL's bulk load: `copy` is a "COPY … FROM STDIN" statement, `data` its rows in the text
    // format, sent in blocks of about 1 MB.
    void copyIn(const QString& copy, const QByteArray& data) {
        if (!m_pg) qFatal("bare: COPY is the server's");
        PGresult* r = PQexec(m_pg, copy.toUtf8().constData());
        if (PQresultStatus(r) != PGRES_COPY_IN) qFatal("bare: %s", PQresultErrorMessage(r));
        PQclear(r);
        constexpr qsizetype block = 1 << 20;
        for (qsizetype at = 0; at < data.size(); at += block)
            if (PQputCopyData(m_pg, data.constData() + at, int(std::min(block, data.size() - at))) != 1)
                qFatal("bare: %s", PQerrorMessage(m_pg));
        if (PQputCopyEnd(m_pg, nullptr) != 1) qFatal("bare: %s", PQerrorMessage(m_pg));
        while ((r = PQgetResult(m_pg))) {
            if (PQresultStatus(r) != PGRES_COMMAND_OK) qFatal("bare: %s", PQresultErrorMessage(r));
            PQclear(r);
        }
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

// Rows inserted by a careful program: `perStatement` rows per multi-row INSERT, every value bound,
// each statement text prepared once. `head` is "INSERT INTO t (a,b,…)"; `mark(p, c)` spells the
// placeholder p for column c (with the server's cast where the text needs one).
class BareRows {
public:
    BareRows(Bare& bare, const QString& head, int columns, std::function<QString(const QString&, int)> mark,
             int perStatement = 1000)
        : m_bare(bare), m_head(head), m_columns(columns), m_mark(std::move(mark)), m_per(perStatement) {}
    void add(const QVector<QByteArray>& row) {
        m_values << row;
        if (++m_rows == m_per) flush();
    }
    void flush() {
        if (m_rows == 0) return;
        QString& sql = m_texts[m_rows];
        if (sql.isEmpty()) {
            QStringList tuples;
            for (int r = 0; r < m_rows; ++r) {
                QStringList marks;
                // SQLite's numbered marks cost a search of all marks each while the text is parsed.
                for (int c = 0; c < m_columns; ++c)
                    marks << m_mark(m_bare.isPg() ? m_bare.placeholder(r * m_columns + c + 1) : QStringLiteral("?"), c);
                tuples << QLatin1Char('(') + marks.join(QLatin1Char(',')) + QLatin1Char(')');
            }
            sql = m_head + QStringLiteral(" VALUES ") + tuples.join(QLatin1Char(','));
        }
        m_bare.run(sql, m_values);
        m_values.clear();
        m_rows = 0;
    }

private:
    Bare& m_bare;
    QString m_head;
    int m_columns;
    std::function<QString(const QString&, int)> m_mark;
    int m_per;
    QVector<QByteArray> m_values;
    int m_rows = 0;
    QHash<int, QString> m_texts;
};

} // namespace vrbench
