// PostgreSQL engine through libpq: text results, parameters sent as text (bytea as binary),
// column names and types read back from the catalogue so that they come in their declared case.
#include "db_driver.h"
#include "db_values.h"
#include "engine_reads.h"
#include "pg_client.h"
#include "vollex11_conn.h"

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QStringList>
#include <QTimeZone>
#include <array>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstring>
#include <type_traits>
#include <utility>
#include <vector>

namespace vdb {
namespace {

// The client library, set by the first connection that loaded it; every other call comes after one.
std::atomic<const PgClient*> gPgClientLib{nullptr};
const PgClient& pgLib() {
    return *gPgClientLib.load(std::memory_order_acquire);
}

// Built-in type OIDs.
enum : Oid {
    BOOLOID = 16,
    BYTEAOID = 17,
    INT8OID = 20,
    INT2OID = 21,
    INT4OID = 23,
    TEXTOID = 25,
    FLOAT4OID = 700,
    FLOAT8OID = 701,
    BPCHAROID = 1042,
    VARCHAROID = 1043,
    DATEOID = 1082,
    TIMEOID = 1083,
    TIMESTAMPOID = 1114,
    TIMESTAMPTZOID = 1184,
    NUMERICOID = 1700
};

int adoTypeFromName(const QString& typname, int typmod) {
    if (typname == QLatin1String("int4") || typname == QLatin1String("oid")) return 3;
    if (typname == QLatin1String("int2") || typname == QLatin1String("vr_smallint")) return 2;
    if (typname == QLatin1String("int8")) return 20;
    if (typname == QLatin1String("vr_bool") || typname == QLatin1String("bool")) return 11;
    if (typname == QLatin1String("float8")) return 5;
    if (typname == QLatin1String("float4")) return 4;
    if (typname == QLatin1String("vr_money")) return 6;
    if (typname == QLatin1String("numeric")) {
        // numeric(19,4) is the money type
        if (typmod >= 4 && (((typmod - 4) >> 16) & 0xffff) == 19 && ((typmod - 4) & 0xffff) == 4) return 6;
        return 131;
    }
    if (typname == QLatin1String("vr_memo")) return 203;
    if (typname == QLatin1String("timestamp") || typname == QLatin1String("timestamptz") ||
        typname == QLatin1String("date"))
        return 7;
    if (typname == QLatin1String("time")) return 134;
    if (typname == QLatin1String("bytea")) return 205;
    return 202;
}

// The kind of a column by the name of its type (a domain's base type).
ColumnTypes::Kind KindOfType(const QString& type) {
    if (type.startsWith(QLatin1String("timestamp")) || type == QLatin1String("date")) return ColumnTypes::Date;
    if (type == QLatin1String("citext") || type == QLatin1String("text") || type == QLatin1String("varchar") ||
        type == QLatin1String("bpchar"))
        return ColumnTypes::Text;
    if (type == QLatin1String("bytea")) return ColumnTypes::Unknown;
    return ColumnTypes::Number;
}

// A value that is not Null as the server is sent it: text, or the raw bytes of a byte array (bound
// in binary form). Text parameters never carry NUL bytes into the server.
QByteArray ParamBytes(const QVariant& v) {
    QByteArray out;
    switch (v.typeId()) {
    case QMetaType::Bool:
        return v.toBool() ? "-1" : "0";
    case QMetaType::Double:
    case QMetaType::Float: {
        // A whole number is written as an integer: the same text, without the exact formatting's cost.
        const double d = v.toDouble();
        if (std::abs(d) < 1e15 && d == std::trunc(d) && (d != 0 || !std::signbit(d)))
            return QByteArray::number(qint64(d));
        return QByteArray::number(d, 'g', 17);
    }
    case QMetaType::QDateTime:
    case QMetaType::QDate:
        out = DateToText(v).toUtf8();
        break;
    case QMetaType::QByteArray:
        return v.toByteArray();
    default:
        out = v.toString().toUtf8();
    }
    if (out.contains('\0')) out.replace('\0', "");
    return out;
}

// Appends text as a JSON string.
void AppendJsonString(QByteArray& json, const QByteArray& text) {
    static const char hex[] = "0123456789abcdef";
    json += '"';
    for (const char ch : text) {
        const auto u = static_cast<unsigned char>(ch);
        if (ch == '"' || ch == '\\') {
            json += '\\';
            json += ch;
        } else if (u < 0x20) {
            json += "\\u00";
            json += hex[u >> 4];
            json += hex[u & 15];
        } else {
            json += ch;
        }
    }
    json += '"';
}

// Dates, times and bytes: values a read converts from the server's text form.
bool dateOrBytes(Oid type) {
    return type == TIMESTAMPOID || type == TIMESTAMPTZOID || type == DATEOID || type == BYTEAOID;
}

// Whether a column's values are read as numbers (a truth value as -1 or 0): by the type the server
// sends, and for a type of its own (a domain, a type not listed) by the column's kind.
bool readsAsNumber(Oid type, int adoType) {
    switch (type) {
    case BOOLOID:
    case INT2OID:
    case INT4OID:
    case INT8OID:
    case FLOAT4OID:
    case FLOAT8OID:
    case NUMERICOID:
        return true;
    default:
        return !dateOrBytes(type) &&
               (adoType == 3 || adoType == 2 || adoType == 11 || adoType == 6 || adoType == 131 || adoType == 5);
    }
}

// What the catalogue says of one table (or view), read once per connection in one statement.
struct TableInfo {
    QString name;     // relname
    QString declared; // the table's declared name (comment), else relname
    struct Col {
        QString name, declared;
        int adoType = 202;
        ColumnTypes::Kind kind = ColumnTypes::Number;
        bool key = false;
        bool noDefault = false;
        bool notNull = false;
    };
    QHash<int, Col> cols;      // by attnum
    QHash<QString, int> named; // attnum by lower-case column name
    QStringList keys;          // in the order of the columns
    QSet<QString> missed;      // column names asked for and not there even when read again
};

class PgDriver final : public DbDriver {
public:
    ~PgDriver() override { close(); }
    Engine engine() const override { return Engine::PostgreSQL; }

    bool open(const ConnSettings& s, QString* error) override {
        close();
        const ServerAddress server = SplitServer(s.dataSource);
        const QString& host = server.host;
        const QString& port = server.port;
        QString db = s.database;
        if (db.isEmpty() || db.compare(QLatin1String("master"), Qt::CaseInsensitive) == 0) db = "postgres";
        // Given as separate keywords, so no value can add settings of its own to the connection.
        const QByteArray h = host.toUtf8(), p = port.toUtf8(), d = db.toUtf8(), u = s.user.toUtf8(),
                         pw = s.password.toUtf8();
        std::vector<const char*> keys{
            "host", "dbname", "user", "password", "client_encoding", "connect_timeout", "application_name"};
        std::vector<const char*> vals{h.constData(), d.constData(), u.constData(), pw.constData(),
                                      "UTF8",        "10",          "vrequip"};
        if (!p.isEmpty()) {
            keys.push_back("port");
            vals.push_back(p.constData());
        }
        keys.push_back(nullptr);
        vals.push_back(nullptr);
        if (!gPgClientLib.load(std::memory_order_acquire)) {
            const PgClient* lib = PgClientLibrary(error);
            if (!lib) return false;
            gPgClientLib.store(lib, std::memory_order_release);
        }
        m_conn = pgLib().PQconnectdbParams(keys.data(), vals.data(), 0);
        if (pgLib().PQstatus(m_conn) != CONNECTION_OK) {
            if (error) *error = QString::fromUtf8(pgLib().PQerrorMessage(m_conn)).trimmed();
            pgLib().PQfinish(m_conn);
            m_conn = nullptr;
            return false;
        }
        m_cancel = pgLib().PQgetCancel(m_conn);
        pgLib().PQsetNoticeProcessor(
            m_conn, [](void*, const char*) {}, nullptr);
        // Stable row order for paging without Order By; ISO dates.
        // Now() and Date() give the local time of this computer, as they did on the file engine.
        QString zone = QString::fromLatin1(QTimeZone::systemTimeZoneId());
        if (zone.isEmpty() || zone.contains(QLatin1Char('\''))) zone = QStringLiteral("UTC");
        QString err;
        if (!simple(QStringLiteral("SET TimeZone = '%1'").arg(zone), &err)) {
            // A zone name the server does not know: its offset from UTC now.
            const int secs = QDateTime::currentDateTime().offsetFromUtc();
            simple(QStringLiteral("SET TimeZone = INTERVAL '%1 seconds'").arg(secs), &err);
        }
        return execScript(QStringLiteral("SET synchronize_seqscans = off; SET datestyle = 'ISO, YMD';"
                                         " SET standard_conforming_strings = on;"),
                          error);
    }

    void cancel() override {
        if (!m_cancel) return;
        char buffer[256];
        pgLib().PQcancel(m_cancel, buffer, sizeof buffer);
    }

    void close() override {
        if (m_cancel) {
            pgLib().PQfreeCancel(m_cancel);
            m_cancel = nullptr;
        }
        if (m_conn) {
            sendHeldCommit();
            pgLib().PQfinish(m_conn);
            m_conn = nullptr;
        }
        forgetCatalogue();
        m_typeNames.clear();
        m_prepared.clear();
        m_seen.clear();
        m_described.clear();
        m_timeout = -1;
        m_timeoutInTrans = false;
        m_heldBegin.clear();
        m_beginFailed = false;
        m_heldCommit = m_commitFailed = false;
    }
    bool isOpen() const override { return m_conn && pgLib().PQstatus(m_conn) == CONNECTION_OK; }

    bool exec(const QString& sql, const QVariantList& params, QueryResult* out, QString* error,
              int timeoutSeconds, bool typedDates = false) override {
        return run(sql, params, error, timeoutSeconds, [&](PGresult* res, ExecStatusType status) {
            if (!out) return;
            *out = QueryResult();
            if (status == PGRES_COMMAND_OK) {
                out->rowsAffected = QByteArray(pgLib().PQcmdTuples(res)).toLongLong();
                return;
            }
            const int ncol = pgLib().PQnfields(res), nrow = pgLib().PQntuples(res);
            QVector<Oid> types;
            columnsOf(res, &out->columns, &types);
            out->rows.resize(nrow);
            const PgClient& pq = pgLib();
            QVector<int> ado(ncol);
            for (int c = 0; c < ncol; ++c)
                ado[c] = out->columns[c].adoType;
            for (int r = 0; r < nrow; ++r) {
                QVector<QVariant> row(ncol);
                QVariant* cells = row.data();
                for (int c = 0; c < ncol; ++c) {
                    if (pq.PQgetisnull(res, r, c)) continue;
                    cells[c] = value(pq.PQgetvalue(res, r, c), pq.PQgetlength(res, r, c), types[c], ado[c], typedDates);
                }
                out->rows[r] = std::move(row);
            }
        });
    }

    bool visit(const QString& sql, const QVariantList& params,
               const std::function<void(const QVector<ColumnMeta>&)>& columns,
               const std::function<void(const RowCells&)>& row, QString* error, int timeoutSeconds) override {
        return run(sql, params, error, timeoutSeconds, [&](PGresult* res, ExecStatusType status) {
            const int nrow = status == PGRES_TUPLES_OK ? pgLib().PQntuples(res) : 0;
            if (nrow == 0) return;
            QVector<ColumnMeta> meta;
            QVector<Oid> types;
            columnsOf(res, &meta, &types);
            if (columns) columns(meta);
            for (int r = 0; r < nrow; ++r)
                row(Cells(res, r, meta.constData(), types.constData()));
        });
    }

    // One row of a result, its values taken from the server's text as a read of the rows would.
    class Cells final : public RowCells {
    public:
        Cells(PGresult* res, int row, const ColumnMeta* meta, const Oid* types)
            : m_res(res), m_row(row), m_meta(meta), m_types(types) {}
        QVariant value(int c) const override {
            if (pgLib().PQgetisnull(m_res, m_row, c)) return QVariant();
            QVariant v = PgDriver::value(pgLib().PQgetvalue(m_res, m_row, c), pgLib().PQgetlength(m_res, m_row, c),
                                         m_types[c], m_meta[c].adoType);
            if (FieldType::IsDate(m_meta[c].adoType) && v.typeId() == QMetaType::QString) {
                QVariant date = DateFromText(v.toString());
                if (date.isValid()) return date;
            }
            return v;
        }
        bool isNull(int c) const override { return pgLib().PQgetisnull(m_res, m_row, c); }
        bool number(int c, double* out) const override {
            if (!isNumber(c) || pgLib().PQgetisnull(m_res, m_row, c)) return false;
            // A number's variant holds no text: made as a read makes it, it costs little.
            return StoredNumber(PgDriver::value(pgLib().PQgetvalue(m_res, m_row, c),
                                                pgLib().PQgetlength(m_res, m_row, c), m_types[c], m_meta[c].adoType),
                                out);
        }
        bool text(int c, QString* out) const override {
            if (!plainText(m_types[c], m_meta[c].adoType) || FieldType::IsDate(m_meta[c].adoType) ||
                pgLib().PQgetisnull(m_res, m_row, c))
                return false;
            *out = QString::fromUtf8(pgLib().PQgetvalue(m_res, m_row, c), pgLib().PQgetlength(m_res, m_row, c));
            return true;
        }

    private:
        bool isNumber(int c) const { return readsAsNumber(m_types[c], m_meta[c].adoType); }
        PGresult* m_res;
        int m_row;
        const ColumnMeta* m_meta;
        const Oid* m_types;
    };

    // Runs one statement; its result, when it has one, goes to `take` (with its status) before it is
    // cleared.
    template <class Take>
    bool run(const QString& sql, const QVariantList& params, QString* error, int timeoutSeconds, Take&& take) {
        if (!m_conn) {
            if (error) *error = QStringLiteral("连接未打开");
            return false;
        }
        if (!admitHeldBegin(error) || injectFailure(error)) return false;
        if (!CheckBoundTexts(params, error)) return false;
        // A held COMMIT rides only ahead of a plain read: anything else could spoil the transaction.
        if (m_heldCommit && !(timeoutSeconds == m_timeout && Preparable(sql) && ReadsOnly(sql)))
            sendHeldCommit();
        if (!setTimeout(timeoutSeconds, error)) return false;
        std::vector<QByteArray> store(params.size());
        std::vector<const char*> values(params.size());
        std::vector<int> lengths(params.size()), formats(params.size());
        for (int i = 0; i < params.size(); ++i) {
            const QVariant& v = params[i];
            formats[i] = 0;
            if (!v.isValid() || v.isNull()) {
                values[i] = nullptr;
                continue;
            }
            store[i] = ParamBytes(v);
            if (v.typeId() == QMetaType::QByteArray) formats[i] = 1;
            values[i] = store[i].constData();
            lengths[i] = int(store[i].size());
        }
        const bool query = Preparable(sql);
        if (!ReadsOnly(sql) && !m_reading) noteWrite();
        // Schema changes make kept plans and descriptions stale, and what was read of the tables.
        if (!query && !m_reading && ChangesSchema(sql)) {
            forgetStatements();
            // A new object leaves the tables read so far as they were, but a name may now mean another;
            // databases, roles, indexes and triggers are no part of what is read of a table.
            if (StartsWithWord(sql, "create"))
                m_tableOids.clear();
            else if (!LeavesTables(sql))
                forgetCatalogue();
            m_catalogueInTrans = pgLib().PQtransactionStatus(m_conn) != PQTRANS_IDLE || !m_heldBegin.isEmpty();
        } else if (!query && StartsWithWord(sql, "comment")) {
            forgetCatalogue(); // the declared names
            m_catalogueInTrans = pgLib().PQtransactionStatus(m_conn) != PQTRANS_IDLE || !m_heldBegin.isEmpty();
        }
        PGresult* res = run(sql, query, int(params.size()), values.data(), lengths.data(), formats.data());
        struct Clear {
            PGresult* r;
            ~Clear() { pgLib().PQclear(r); }
        } clr{res};
        if (m_timeoutInTrans) {
            // A rollback (to a savepoint, or a COMMIT of a failed transaction) may have undone the
            // time-out set inside: it is set again before the next statement.
            if (qstrcmp(pgLib().PQcmdStatus(res), "ROLLBACK") == 0) m_timeout = -1;
            if (pgLib().PQtransactionStatus(m_conn) == PQTRANS_IDLE || m_timeout < 0) m_timeoutInTrans = false;
        }
        if (m_catalogueInTrans) {
            // The tables as read inside a transaction that changed them are not what its rollback leaves.
            if (qstrcmp(pgLib().PQcmdStatus(res), "ROLLBACK") == 0) forgetCatalogue();
            if (pgLib().PQtransactionStatus(m_conn) == PQTRANS_IDLE) m_catalogueInTrans = false;
        }
        const ExecStatusType status = pgLib().PQresultStatus(res);
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
            lastCode = QString::fromLatin1(pgLib().PQresultErrorField(res, PG_DIAG_SQLSTATE));
            if (error) *error = errorText(res);
            return false;
        }
        take(res, status);
        return true;
    }

    // The statement time-out the next statement runs with.
    bool setTimeout(int timeoutSeconds, QString* error) {
        // In a failed transaction the server takes nothing but its end: the time-out waits, or the
        // ROLLBACK would never be sent.
        if (timeoutSeconds == m_timeout || pgLib().PQtransactionStatus(m_conn) == PQTRANS_INERROR) return true;
        QString e;
        const QString set = QStringLiteral("SET statement_timeout = %1").arg(qint64(timeoutSeconds) * 1000);
        if (!simple(set, &e)) {
            if (error) *error = e;
            return false;
        }
        m_timeout = timeoutSeconds;
        // A setting made inside a transaction goes with it when it is rolled back.
        m_timeoutInTrans = pgLib().PQtransactionStatus(m_conn) == PQTRANS_INTRANS;
        return true;
    }

    bool writeBlob(const QString& table, const QString& column, const QString& keyColumn, const QVariant& key,
                   QIODevice& source, qint64 length, int piece, QString* error) override {
        // The bytes go into a large object on the server block by block, and from there into the
        // column: neither side holds the file whole in this process.
        constexpr qint64 kBlock = 1024 * 1024;
        QueryResult made;
        if (!exec(QStringLiteral("SELECT lo_create(0)"), {}, &made, error, 600)) return false;
        const QVariant oid = made.rows.value(0).value(0);
        const auto unlink = [&] {
            QString ignored;
            if (!transactionFailed()) exec(QStringLiteral("SELECT lo_unlink($1::oid)"), {oid}, nullptr, &ignored, 600);
        };
        if (!source.seek(0) && source.pos() != 0) {
            unlink();
            if (error) *error = QStringLiteral("无法从头读取：") + source.errorString();
            return false;
        }
        const qint64 step = std::max<qint64>(1, piece);
        qint64 done = 0;
        QByteArray block;
        block.reserve(int(std::min(kBlock, length)));
        while (done < length) {
            block.clear();
            while (block.size() < kBlock && done + block.size() < length) {
                const QByteArray got =
                    source.read(std::min({step, kBlock - block.size(), length - done - block.size()}));
                if (got.isEmpty()) {
                    unlink();
                    if (error) *error = QStringLiteral("读取中断：") + source.errorString();
                    return false;
                }
                block += got;
            }
            if (!exec(QStringLiteral("SELECT lo_put($1::oid, $2::bigint, $3::bytea)"), {oid, done, block}, nullptr,
                      error, 600)) {
                unlink();
                return false;
            }
            done += block.size();
        }
        QueryResult r;
        if (!exec(QStringLiteral("UPDATE %1 SET %2=lo_get($1::oid) WHERE %3=$2")
                      .arg(quoteName(table), quoteName(column), quoteName(keyColumn)),
                  {oid, key}, &r, error, 600)) {
            unlink();
            return false;
        }
        unlink();
        if (r.rowsAffected == 0) {
            if (error) *error = QStringLiteral("要写入的记录不存在");
            return false;
        }
        return true;
    }

    bool execScript(const QString& script, QString* error) override {
        if (!m_conn) {
            if (error) *error = QStringLiteral("连接未打开");
            return false;
        }
        if (!admitHeldBegin(error) || injectFailure(error)) return false;
        sendHeldCommit();
        forgetCatalogue();
        forgetStatements();
        noteWrite();
        if (pgLib().PQtransactionStatus(m_conn) != PQTRANS_IDLE || !m_heldBegin.isEmpty()) m_catalogueInTrans = true;
        return sendHeldBegin(error) && simple(script, error);
    }

    std::unique_ptr<DbCursor> openCursor(const QString& sql, const QVariantList& params, long long offset,
                                         const QVector<ColumnMeta>& columns, int timeoutSeconds,
                                         bool toEnd) override;

    bool reads(const QString& sql, const QVariantList& params, EngineReads* out, QString* error) override {
        QString err;
        // The reader's probe view lives only in the caller's transaction level, which undoes it: no
        // table, kept statement or row read changes.
        m_reading = true;
        const bool read = ReadPgStatement(*this, sql, params, out, &err);
        m_reading = false;
        if (read) return true;
        if (error) *error = err;
        return false;
    }

    bool describe(const QString& sql, QVector<ColumnMeta>* out, QString* error) override {
        if (!m_conn) {
            if (error) *error = QStringLiteral("连接未打开");
            return false;
        }
        auto it = m_described.constFind(sql);
        if (it != m_described.constEnd()) {
            *out = *it;
            return true;
        }
        sendHeldCommit();
        const QByteArray text = sql.toUtf8();
        PGresult* prep = pgLib().PQprepare(m_conn, "", text.constData(), 0, nullptr);
        const bool prepared = pgLib().PQresultStatus(prep) == PGRES_COMMAND_OK;
        if (!prepared && error) *error = errorText(prep);
        pgLib().PQclear(prep);
        if (!prepared) return false;
        PGresult* res = pgLib().PQdescribePrepared(m_conn, "");
        const bool ok = pgLib().PQresultStatus(res) == PGRES_COMMAND_OK;
        if (ok) {
            QVector<Oid> types;
            columnsOf(res, out, &types);
            if (m_described.size() > 256) m_described.clear();
            m_described.insert(sql, *out);
        } else if (error) {
            *error = errorText(res);
        }
        pgLib().PQclear(res);
        return ok;
    }

    bool nullable(const QString& table, const QString& column) override {
        const TableInfo::Col* col = columnNamed(QuoteName(table, Engine::PostgreSQL), column);
        return !col || !col->notNull;
    }

    // These two were statements of the connection's own before the one read of a table answered
    // them: the fault hook still counts each question as one, so a failure injected there is met.
    QStringList primaryKey(const QString& table) override {
        if (injectFailure(nullptr)) return {};
        // A name with a schema or other marks goes to the server as it was given.
        const TableInfo* ti =
            tableNamed(IsPlainName(table) ? QuoteName(table, Engine::PostgreSQL) : table.toLower(), nullptr);
        return ti ? ti->keys : QStringList();
    }

    QHash<QString, ColumnTypes::Kind> columnKinds(const QString& table, QString* error) override {
        QHash<QString, ColumnTypes::Kind> kinds;
        if (injectFailure(error)) return kinds;
        if (const TableInfo* ti = tableNamed(QuoteName(table, Engine::PostgreSQL), error))
            for (const TableInfo::Col& col : ti->cols)
                kinds.insert(col.name.toLower(), col.kind);
        return kinds;
    }

    // Many rows go as one JSON text the server turns into the table's rows: the statement's text and
    // plan do not change with the rows, and the server converts each value by its column's type, as
    // from a bound text, without planning a parameter per value (several milliseconds for a few
    // thousand values). A column with the same value in every row (most of a line's columns hold ''
    // or 0) goes once, in a one-row JSON object of its own, so the server converts it once.
    bool insertRows(const QString& table, const QStringList& columns, const QVariantList& params,
                    QString* error, int timeoutSeconds) override {
        if (columns.isEmpty() || params.size() <= columns.size())
            return DbDriver::insertRows(table, columns, params, error, timeoutSeconds);
        if (!CheckBoundTexts(params, error)) return false;
        const qsizetype width = columns.size();
        const qsizetype rows = (params.size() + width - 1) / width;
        // Each value as its JSON text, row by row, in one buffer; a row short of values ends in nulls.
        QByteArray texts;
        texts.reserve(params.size() * 6);
        QVector<qsizetype> ends(rows * width);
        for (qsizetype at = 0; at < rows * width; ++at) {
            const QVariant v = at < params.size() ? params[at] : QVariant();
            if (!v.isValid() || v.isNull())
                texts += "null";
            else if (v.typeId() == QMetaType::QByteArray)
                AppendJsonString(texts, "\\x" + v.toByteArray().toHex());
            else
                AppendJsonString(texts, ParamBytes(v));
            ends[at] = texts.size();
        }
        auto cell = [&](qsizetype at) {
            const qsizetype from = at == 0 ? 0 : ends[at - 1];
            return QByteArrayView(texts.constData() + from, ends[at] - from);
        };
        QStringList selected;
        QVector<QByteArray> keys;
        QVector<bool> same(width, true);
        for (qsizetype c = 0; c < width; ++c) {
            QByteArray key;
            AppendJsonString(key, columns[c].toLower().toUtf8());
            keys << key + ':';
            for (qsizetype r = 1; r < rows && same[c]; ++r)
                same[c] = cell(r * width + c) == cell(c);
            selected << (same[c] ? QStringLiteral("c.") : QStringLiteral("r.")) + quoteName(columns[c]);
        }
        auto object = [&](qsizetype row, bool constant) {
            QByteArray o = "{";
            for (qsizetype c = 0; c < width; ++c) {
                if (same[c] != constant) continue;
                if (o.size() > 1) o += ',';
                o += keys[c];
                o += cell(row * width + c);
            }
            return o + '}';
        };
        QByteArray json;
        json.reserve(params.size() * 8);
        json += '[';
        for (qsizetype r = 0; r < rows; ++r) {
            if (r > 0) json += ',';
            json += object(r, false);
        }
        json += ']';
        QStringList quoted;
        for (const QString& c : columns)
            quoted << quoteName(c);
        const QString sql = QStringLiteral("INSERT INTO %1 (%2) SELECT %3 FROM json_populate_recordset(NULL::%1, $1) AS r "
                                           "CROSS JOIN json_populate_record(NULL::%1, $2) AS c")
                                .arg(quoteName(table), quoted.join(QStringLiteral(", ")),
                                     selected.join(QStringLiteral(", ")));
        QueryResult r;
        return exec(sql, {QString::fromUtf8(json), QString::fromUtf8(object(0, true))}, &r, error, timeoutSeconds);
    }

    // COPY … FROM STDIN: the server's bulk load, about twice as quick as an INSERT of the rows. A
    // table only (COPY takes no view); the values as a statement would bind them, in COPY's text form.
    bool copyRows(const QString& table, const QStringList& columns, const QVariantList& params, QString* error,
                  int timeoutSeconds) override {
        if (!m_conn) {
            if (error) *error = QStringLiteral("连接未打开");
            return false;
        }
        if (columns.isEmpty() || params.size() <= columns.size() || !plainTable(table))
            return insertRows(table, columns, params, error, timeoutSeconds);
        if (!admitHeldBegin(error) || injectFailure(error)) return false;
        if (!CheckBoundTexts(params, error)) return false;
        // COPY cannot ride in a pipeline: what is held goes first.
        sendHeldCommit();
        if (!sendHeldBegin(error) || !setTimeout(timeoutSeconds, error)) return false;
        const qsizetype width = columns.size();
        QByteArray data;
        data.reserve(params.size() * 12);
        for (qsizetype at = 0; at < params.size(); ++at) {
            const QVariant& v = params[at];
            if (!v.isValid() || v.isNull()) {
                data += "\\N";
            } else if (v.typeId() == QMetaType::QByteArray) {
                data += "\\\\x" + v.toByteArray().toHex();
            } else {
                for (const char c : ParamBytes(v)) {
                    switch (c) {
                    case '\\': data += "\\\\"; break;
                    case '\t': data += "\\t"; break;
                    case '\n': data += "\\n"; break;
                    case '\r': data += "\\r"; break;
                    default: data += c;
                    }
                }
            }
            data += (at + 1) % width == 0 ? '\n' : '\t';
        }
        // A last row short of values ends in nulls.
        for (qsizetype at = params.size(); at % width != 0; ++at)
            data += (at + 1) % width == 0 ? "\\N\n" : "\\N\t";
        QStringList quoted;
        for (const QString& c : columns)
            quoted << quoteName(c);
        const QByteArray sql = QStringLiteral("COPY %1 (%2) FROM STDIN")
                                   .arg(quoteName(table), quoted.join(QStringLiteral(", ")))
                                   .toUtf8();
        noteWrite();
        const PgClient& pq = pgLib();
        PGresult* start = pq.PQexec(m_conn, sql.constData());
        const bool copying = pq.PQresultStatus(start) == PGRES_COPY_IN;
        if (!copying) {
            lastCode = QString::fromLatin1(pq.PQresultErrorField(start, PG_DIAG_SQLSTATE));
            if (error) *error = errorText(start);
        }
        pq.PQclear(start);
        if (!copying) return false;
        const bool sent = pq.PQputCopyData(m_conn, data.constData(), int(data.size())) == 1;
        QString why = sent ? QString() : QString::fromUtf8(pq.PQerrorMessage(m_conn)).trimmed();
        if (!sent) lastCode.clear();
        pq.PQputCopyEnd(m_conn, sent ? nullptr : "abandoned");
        bool ok = sent;
        while (PGresult* r = pq.PQgetResult(m_conn)) {
            if (pq.PQresultStatus(r) != PGRES_COMMAND_OK) {
                if (why.isEmpty()) {
                    lastCode = QString::fromLatin1(pq.PQresultErrorField(r, PG_DIAG_SQLSTATE));
                    why = errorText(r);
                }
                ok = false;
            }
            pq.PQclear(r);
        }
        if (!ok && error) *error = why;
        return ok;
    }

    // Whether the name is a table (plain or partitioned) COPY can load: a view cannot be.
    bool plainTable(const QString& table) {
        const QString key = table.toLower();
        if (const auto it = m_copyable.constFind(key); it != m_copyable.constEnd()) return *it;
        const QByteArray name = quoteName(table).toUtf8();
        const char* values[] = {name.constData()};
        PGresult* res = pgLib().PQexecParams(m_conn, "SELECT relkind FROM pg_class WHERE oid = to_regclass($1)", 1,
                                             nullptr, values, nullptr, nullptr, 0);
        const bool known = pgLib().PQresultStatus(res) == PGRES_TUPLES_OK;
        const QByteArray kind = known && pgLib().PQntuples(res) == 1 ? QByteArray(pgLib().PQgetvalue(res, 0, 0)) : QByteArray();
        pgLib().PQclear(res);
        const bool plain = kind == "r" || kind == "p";
        if (known) m_copyable.insert(key, plain);
        return plain;
    }

    QString quoteName(const QString& name) const override {
        return QLatin1Char('"') + name.toLower().replace(QLatin1Char('"'), QLatin1String("\"\"")) +
               QLatin1Char('"');
    }
    QString placeholder(int index) const override { return QStringLiteral("$%1").arg(index); }
    bool transactionFailed() const override {
        return m_beginFailed || (m_conn && pgLib().PQtransactionStatus(m_conn) == PQTRANS_INERROR);
    }
    // A save's BEGIN goes with its first statement: one exchange with the server less per
    // transaction, and none at all for a transaction that sends nothing.
    bool holdBegin(const QString& sql) override {
        if (!m_conn) return false;
        m_heldBegin = sql.toUtf8();
        return true;
    }
    bool holdCommit() override {
        if (!m_conn || !m_heldBegin.isEmpty() || m_beginFailed || m_heldCommit ||
            pgLib().PQtransactionStatus(m_conn) != PQTRANS_INTRANS)
            return false;
        m_heldCommit = true;
        m_commitFailed = false;
        m_commitError.clear();
        return true;
    }
    HeldCommit takeHeldCommit(QString* error) override {
        if (std::exchange(m_heldCommit, false)) return HeldCommit::Held;
        if (!std::exchange(m_commitFailed, false)) return HeldCommit::Landed;
        if (error) *error = std::exchange(m_commitError, QString());
        return HeldCommit::Failed;
    }
    bool dropHeldBegin() override {
        const bool held = !m_heldBegin.isEmpty() || m_beginFailed;
        m_heldBegin.clear();
        m_beginFailed = false;
        return held;
    }

private:
    struct Prepared {
        QByteArray name;
        quint64 used = 0;
    };
    static constexpr int kKeptStatements = 64;
    PGconn* m_conn = nullptr;
    PGcancel* m_cancel = nullptr;
    int m_timeout = -1;
    bool m_timeoutInTrans = false; // m_timeout was set inside the open transaction
    QHash<QString, bool> m_copyable; // lower-case table name: a table COPY can load
    QHash<Oid, TableInfo> m_tables;
    QHash<QString, Oid> m_tableOids; // the table a name (as the server is given it) stands for
    bool m_catalogueInTrans = false; // the open transaction changed tables
    QHash<Oid, QString> m_typeNames;
    QHash<QString, Prepared> m_prepared; // statements run more than once, parsed and planned once
    QSet<QString> m_seen;                // statements run once so far
    QHash<QString, QVector<ColumnMeta>> m_described;
    bool m_heldCommit = false, m_commitFailed = false;
    QString m_commitError;
    quint64 m_tick = 0, m_names = 0;
    QByteArray m_heldBegin; // the open transaction's BEGIN, not sent yet
    bool m_beginFailed = false; // it failed: the transaction's statements are refused until its end
    bool m_reading = false;     // telling what a statement reads (reads())

    static bool Preparable(const QString& sql) {
        QStringView t = QStringView(sql).trimmed();
        for (const char* w : {"select", "insert", "update", "delete", "with", "values"})
            if (t.startsWith(QLatin1String(w), Qt::CaseInsensitive) &&
                (t.size() == qsizetype(strlen(w)) || !t[strlen(w)].isLetterOrNumber()))
                return true;
        return false;
    }

    // A plain read or a transaction's step that undoes nothing; every other statement counts as a write.
    static bool ReadsOnly(const QString& sql) {
        QStringView t = QStringView(sql).trimmed();
        for (const char* w : {"select", "values", "begin", "commit", "savepoint", "release", "set",
                              "show", "fetch", "move", "close", "declare"})
            if (t.startsWith(QLatin1String(w), Qt::CaseInsensitive) &&
                (t.size() == qsizetype(strlen(w)) || !t[strlen(w)].isLetterOrNumber()))
                return true;
        return false;
    }

    static bool StartsWithWord(const QString& sql, const char* word) {
        const QStringView t = QStringView(sql).trimmed();
        const auto n = qsizetype(strlen(word));
        return t.startsWith(QLatin1String(word), Qt::CaseInsensitive) && (t.size() == n || !t[n].isLetterOrNumber());
    }

    // An ALTER or DROP of a database, role, index or trigger.
    static bool LeavesTables(const QString& sql) {
        const QString object = sql.simplified().section(QLatin1Char(' '), 1, 1).toLower();
        for (const char* w : {"database", "role", "user", "index", "trigger"})
            if (object == QLatin1String(w)) return true;
        return false;
    }

    static bool ChangesSchema(const QString& sql) {
        QStringView t = QStringView(sql).trimmed();
        for (const char* w : {"create", "alter", "drop"})
            if (t.startsWith(QLatin1String(w), Qt::CaseInsensitive)) return true;
        return false;
    }

    // Runs a statement: a text seen before goes through a kept prepared statement.
    PGresult* run(const QString& sql, bool query, int n, const char* const* values, const int* lengths,
                  const int* formats) {
        auto it = query ? m_prepared.find(sql) : m_prepared.end();
        if (it == m_prepared.end() && query && m_seen.contains(sql)) {
            sendHeldCommit();
            if (m_prepared.size() >= kKeptStatements) {
                auto oldest = m_prepared.begin();
                for (auto i = m_prepared.begin(); i != m_prepared.end(); ++i)
                    if (i->used < oldest->used) oldest = i;
                pgLib().PQclear(pgLib().PQexec(m_conn, ("DEALLOCATE " + oldest->name).constData()));
                m_prepared.erase(oldest);
            }
            const QByteArray name = "vr_s" + QByteArray::number(++m_names);
            // A failed prepare inside the transaction spoils it as the statement's own failure would.
            if (QString e; !sendHeldBegin(&e)) return pgLib().PQmakeEmptyPGresult(m_conn, PGRES_FATAL_ERROR);
            PGresult* prep = pgLib().PQprepare(m_conn, name.constData(), sql.toUtf8().constData(), n, nullptr);
            if (pgLib().PQresultStatus(prep) == PGRES_COMMAND_OK) it = m_prepared.insert(sql, Prepared{name, 0});
            pgLib().PQclear(prep);
        }
        if (it != m_prepared.end()) {
            it->used = ++m_tick;
            const QByteArray& name = it->name;
            PGresult* res = withHeldBegin(
                [&] { return pgLib().PQexecPrepared(m_conn, name.constData(), n, values, lengths, formats, 0); },
                [&] { return pgLib().PQsendQueryPrepared(m_conn, name.constData(), n, values, lengths, formats, 0); });
            const char* state = pgLib().PQresultErrorField(res, PG_DIAG_SQLSTATE);
            // A table changed under the kept plan: prepared again, or run plainly outside a transaction.
            if (!state || QByteArray(state) != "0A000") return res;
            m_prepared.erase(it);
            if (pgLib().PQtransactionStatus(m_conn) != PQTRANS_IDLE) return res;
            pgLib().PQclear(res);
        }
        if (query) {
            if (m_seen.size() > 4096) m_seen.clear();
            m_seen.insert(sql);
        }
        const QByteArray text = sql.toUtf8();
        return withHeldBegin(
            [&] { return pgLib().PQexecParams(m_conn, text.constData(), n, nullptr, values, lengths, formats, 0); },
            [&] {
                return pgLib().PQsendQueryParams(m_conn, text.constData(), n, nullptr, values, lengths, formats, 0);
            });
    }

    // Runs a statement (`plain` waits for its result; `send` only queues it); a BEGIN held back goes
    // ahead of it in one exchange (a pipeline). Gives the statement's result, or the BEGIN's failure.
    // A COMMIT held back goes ahead of it the same way; its failure is kept for takeHeldCommit, and
    // the statement then runs (or is skipped by the server) outside the transaction.
    template <class Plain, class Send> PGresult* withHeldBegin(Plain&& plain, Send&& send) {
        const bool commit = m_heldBegin.isEmpty() && std::exchange(m_heldCommit, false);
        if (m_heldBegin.isEmpty() && !commit) return plain();
        const QByteArray begin = commit ? QByteArray("COMMIT") : std::exchange(m_heldBegin, QByteArray());
        const PgClient& pq = pgLib();
        if (!pq.PQenterPipelineMode(m_conn)) {
            PGresult* b = pq.PQexec(m_conn, begin.constData());
            if (pq.PQresultStatus(b) != PGRES_COMMAND_OK) {
                if (commit) {
                    noteCommitFailed(b);
                    pq.PQclear(b);
                    return plain();
                }
                m_beginFailed = true;
                return b;
            }
            pq.PQclear(b);
            return plain();
        }
        int queued = 0;
        if (pq.PQsendQueryParams(m_conn, begin.constData(), 0, nullptr, nullptr, nullptr, nullptr, 0)) {
            ++queued;
            if (send()) ++queued;
        }
        PGresult* results[2] = {nullptr, nullptr};
        if (queued > 0 && pq.PQpipelineSync(m_conn)) {
            // Each query's results end with a null; the sync's own result comes last.
            for (int q = 0; q < queued; ++q)
                while (PGresult* r = pq.PQgetResult(m_conn)) {
                    if (results[q]) pq.PQclear(r);
                    else results[q] = r;
                }
            if (PGresult* sync = pq.PQgetResult(m_conn)) pq.PQclear(sync);
        }
        pq.PQexitPipelineMode(m_conn);
        if (results[0] && pq.PQresultStatus(results[0]) == PGRES_COMMAND_OK) {
            pq.PQclear(results[0]);
            return results[1] ? results[1] : pq.PQmakeEmptyPGresult(m_conn, PGRES_FATAL_ERROR);
        }
        if (commit) {
            noteCommitFailed(results[0]);
            if (results[0]) pq.PQclear(results[0]);
            return results[1] ? results[1] : pq.PQmakeEmptyPGresult(m_conn, PGRES_FATAL_ERROR);
        }
        m_beginFailed = true;
        if (results[1]) pq.PQclear(results[1]);
        return results[0] ? results[0] : pq.PQmakeEmptyPGresult(m_conn, PGRES_FATAL_ERROR);
    }

    void noteCommitFailed(PGresult* res) {
        m_commitFailed = true;
        if (std::exchange(m_catalogueInTrans, false)) forgetCatalogue();
        m_commitError = res ? errorText(res) : QStringLiteral("提交未能完成");
        if (res) lastCode = QString::fromLatin1(pgLib().PQresultErrorField(res, PG_DIAG_SQLSTATE));
        m_timeout = -1; // a time-out set inside the transaction went with it
    }

    // Sends a held COMMIT on its own, for work that cannot go behind it in one exchange.
    void sendHeldCommit() {
        if (!std::exchange(m_heldCommit, false)) return;
        PGresult* res = pgLib().PQexec(m_conn, "COMMIT");
        if (pgLib().PQresultStatus(res) != PGRES_COMMAND_OK) noteCommitFailed(res);
        pgLib().PQclear(res);
    }

    // A statement of a transaction whose BEGIN failed is refused: run outside the transaction it
    // would land on its own, whatever became of the rest. The held BEGIN counts as a statement of
    // its own for the fault hook, as it did when it was sent by itself.
    bool admitHeldBegin(QString* error) {
        if (!m_heldBegin.isEmpty() && injectFailure(error)) {
            m_heldBegin.clear();
            m_beginFailed = true;
            return false;
        }
        if (!m_beginFailed) return true;
        if (error) *error = QStringLiteral("事务未能开始，其中的语句不再执行");
        return false;
    }

    // Sends a BEGIN held back on its own, for work that cannot carry it.
    bool sendHeldBegin(QString* error) {
        if (m_heldBegin.isEmpty()) return true;
        if (simple(QString::fromUtf8(std::exchange(m_heldBegin, QByteArray())), error)) return true;
        m_beginFailed = true;
        return false;
    }

    void forgetStatements() {
        ++schemaChanges;
        if (!m_prepared.isEmpty() && m_conn) pgLib().PQclear(pgLib().PQexec(m_conn, "DEALLOCATE ALL"));
        m_prepared.clear();
        m_described.clear();
    }

    void forgetCatalogue() {
        m_tables.clear();
        m_tableOids.clear();
        m_copyable.clear();
    }

    void columnsOf(PGresult* res, QVector<ColumnMeta>* columns, QVector<Oid>* types) {
        const int ncol = pgLib().PQnfields(res);
        columns->resize(ncol);
        types->resize(ncol);
        for (int c = 0; c < ncol; ++c) {
            ColumnMeta& m = (*columns)[c];
            m.name = QString::fromUtf8(pgLib().PQfname(res, c));
            (*types)[c] = pgLib().PQftype(res, c);
            const Oid table = pgLib().PQftable(res, c);
            const int attnum = pgLib().PQftablecol(res, c);
            const TableInfo* ti = table != InvalidOid && attnum > 0 ? tableInfo(table) : nullptr;
            // A column added since the table was first read: read the table again.
            if (ti && !ti->cols.contains(attnum)) {
                m_tables.remove(table);
                ti = tableInfo(table);
            }
            auto col = ti ? ti->cols.constFind(attnum) : QHash<int, TableInfo::Col>::const_iterator();
            if (ti && col != ti->cols.constEnd()) {
                m.baseTable = ti->name;
                m.baseColumn = col->name;
                m.isKey = col->key;
                m.adoType = col->adoType;
                m.noDefault = col->noDefault;
                if (m.name == col->name) m.name = col->declared;
            } else {
                m.adoType = adoTypeFromName(typeName((*types)[c]), pgLib().PQfmod(res, c));
            }
        }
    }

    static QString errorText(PGresult* res) {
        QString msg = QString::fromUtf8(pgLib().PQresultErrorField(res, PG_DIAG_MESSAGE_PRIMARY));
        if (msg.isEmpty()) msg = QString::fromUtf8(pgLib().PQresultErrorMessage(res)).trimmed();
        const char* state = pgLib().PQresultErrorField(res, PG_DIAG_SQLSTATE);
        if (state && QByteArray(state) == "57014") msg = QStringLiteral("执行超时：") + msg;
        return msg;
    }

    bool simple(const QString& sql, QString* error) {
        PGresult* res = pgLib().PQexec(m_conn, sql.toUtf8().constData());
        const ExecStatusType st = pgLib().PQresultStatus(res);
        const bool ok = st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK || st == PGRES_EMPTY_QUERY;
        if (!ok) lastCode = QString::fromLatin1(pgLib().PQresultErrorField(res, PG_DIAG_SQLSTATE));
        if (!ok && error) *error = errorText(res);
        pgLib().PQclear(res);
        return ok;
    }

    QString typeName(Oid oid) {
        switch (oid) {
        case BOOLOID:
            return "bool";
        case BYTEAOID:
            return "bytea";
        case INT8OID:
            return "int8";
        case INT2OID:
            return "int2";
        case INT4OID:
            return "int4";
        case TEXTOID:
        case BPCHAROID:
        case VARCHAROID:
            return "text";
        case FLOAT4OID:
            return "float4";
        case FLOAT8OID:
            return "float8";
        case DATEOID:
            return "date";
        case TIMEOID:
            return "time";
        case TIMESTAMPOID:
            return "timestamp";
        case TIMESTAMPTZOID:
            return "timestamptz";
        case NUMERICOID:
            return "numeric";
        }
        auto it = m_typeNames.constFind(oid);
        if (it != m_typeNames.constEnd()) return *it;
        QString name;
        PGresult* res = pgLib().PQexecParams(m_conn, "SELECT typname FROM pg_type WHERE oid = $1::oid", 1, nullptr,
                                     std::array<const char*, 1>{QByteArray::number(oid).constData()}.data(),
                                     nullptr, nullptr, 0);
        if (pgLib().PQresultStatus(res) == PGRES_TUPLES_OK && pgLib().PQntuples(res) == 1)
            name = QString::fromUtf8(pgLib().PQgetvalue(res, 0, 0));
        pgLib().PQclear(res);
        m_typeNames.insert(oid, name);
        return name;
    }

    const TableInfo* tableInfo(Oid table) {
        auto it = m_tables.constFind(table);
        if (it != m_tables.constEnd()) return &*it;
        return readTable(table, QByteArray(), nullptr);
    }

    // The table a name stands for (regclass text: quoted, or as given), read once; null when there is none.
    const TableInfo* tableNamed(const QString& name, QString* error) {
        if (error) error->clear();
        auto known = m_tableOids.constFind(name);
        if (known != m_tableOids.constEnd()) {
            auto it = m_tables.constFind(*known);
            if (it != m_tables.constEnd()) return &*it;
        }
        if (!m_conn) return nullptr;
        return readTable(InvalidOid, name.toUtf8(), error);
    }

    // A column of the named table; one missing from what was read sends for the table again, once.
    const TableInfo::Col* columnNamed(const QString& table, const QString& column) {
        const QString key = column.toLower();
        const TableInfo* ti = tableNamed(table, nullptr);
        if (!ti || ti->missed.contains(key)) return nullptr;
        auto at = ti->named.constFind(key);
        if (at == ti->named.constEnd()) {
            const Oid oid = m_tableOids.value(table);
            m_tables.remove(oid);
            ti = readTable(oid, QByteArray(), nullptr);
            if (!ti) return nullptr;
            at = ti->named.constFind(key);
            if (at == ti->named.constEnd()) {
                m_tables[oid].missed.insert(key);
                return nullptr;
            }
        }
        return &*ti->cols.constFind(*at);
    }

    // One read of the catalogue for everything asked of a table, by its OID or by a name; a name
    // that stands for no table is not kept, so a table made since is found.
    const TableInfo* readTable(Oid table, const QByteArray& name, QString* error) {
        if (!m_conn) return nullptr;
        sendHeldCommit();
        const QByteArray oidText = QByteArray::number(table);
        const char* vals[2] = {table != InvalidOid ? oidText.constData() : nullptr,
                               table != InvalidOid ? nullptr : name.constData()};
        PGresult* res = pgLib().PQexecParams(
            m_conn,
            // One statement, not a catalogue look-up per column or per question. The comments, the key
            // and a domain's base type are single rows asked for by key: as subqueries they keep the
            // join the planner searches to three tables (its planning is most of the read's cost).
            "SELECT c.oid, c.relname, coalesce((SELECT description FROM pg_description WHERE objoid = c.oid "
            "AND classoid = 'pg_class'::regclass AND objsubid = 0), ''), pg_table_is_visible(c.oid), a.attnum, "
            "a.attname, coalesce((SELECT description FROM pg_description WHERE objoid = c.oid "
            "AND classoid = 'pg_class'::regclass AND objsubid = a.attnum), ''), t.typname, a.atttypmod, "
            "coalesce(a.attnum = ANY((SELECT indkey FROM pg_index WHERE indrelid = c.oid AND indisprimary)::int2[]), "
            "false), NOT a.atthasdef, a.attnotnull, "
            "coalesce((SELECT typname FROM pg_type WHERE oid = t.typbasetype), t.typname) "
            "FROM pg_class c JOIN pg_attribute a ON a.attrelid = c.oid JOIN pg_type t ON t.oid = a.atttypid "
            "WHERE c.oid = coalesce($1::oid, to_regclass($2)::oid) AND a.attnum > 0 AND NOT a.attisdropped "
            "ORDER BY a.attnum",
            2, nullptr, vals, nullptr, nullptr, 0);
        struct Clear {
            PGresult* r;
            ~Clear() { pgLib().PQclear(r); }
        } clr{res};
        if (pgLib().PQresultStatus(res) != PGRES_TUPLES_OK) {
            if (error) *error = errorText(res);
            return nullptr;
        }
        const int rows = pgLib().PQntuples(res);
        if (rows == 0) return nullptr;
        auto text = [&](int r, int c) { return QString::fromUtf8(pgLib().PQgetvalue(res, r, c)); };
        auto flag = [&](int r, int c) { return pgLib().PQgetvalue(res, r, c)[0] == 't'; };
        table = Oid(strtoul(pgLib().PQgetvalue(res, 0, 0), nullptr, 10));
        TableInfo ti;
        ti.name = text(0, 1);
        ti.declared = text(0, 2);
        if (ti.declared.compare(ti.name, Qt::CaseInsensitive) != 0) ti.declared = ti.name;
        for (int r = 0; r < rows; ++r) {
            TableInfo::Col col;
            col.name = text(r, 5);
            col.declared = text(r, 6);
            if (col.declared.compare(col.name, Qt::CaseInsensitive) != 0) col.declared = col.name;
            col.adoType = adoTypeFromName(text(r, 7), atoi(pgLib().PQgetvalue(res, r, 8)));
            col.key = flag(r, 9);
            col.noDefault = flag(r, 10);
            col.notNull = flag(r, 11);
            col.kind = KindOfType(text(r, 12));
            if (col.key) ti.keys << col.name;
            const int attnum = atoi(pgLib().PQgetvalue(res, r, 4));
            ti.named.insert(col.name.toLower(), attnum);
            ti.cols.insert(attnum, col);
        }
        if (!name.isEmpty()) m_tableOids.insert(QString::fromUtf8(name), table);
        // A table found first by a column of a result is then known by its name as well.
        else if (flag(0, 3) && ti.name == ti.name.toLower())
            m_tableOids.insert(QuoteName(ti.name, Engine::PostgreSQL), table);
        return &*m_tables.insert(table, ti);
    }

    friend class PgCursor;

    // Values that value() gives as QString::fromUtf8 of all their bytes.
    static bool plainText(Oid type, int adoType) { return !dateOrBytes(type) && !readsAsNumber(type, adoType); }

    // A short decimal ("0", "-12.5"): its digits as a whole number divided by a power of ten. Both
    // are exact (under 2^53, at most 10^15), so the quotient is the correctly rounded value, as a
    // full parse gives it; anything else is left to the full parse.
    static bool shortDecimal(const char* v, int len, double* out) {
        static constexpr double kPowers[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                             1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
        const char* p = v;
        const char* end = v + len;
        const bool negative = p < end && *p == '-';
        if (negative) ++p;
        quint64 whole = 0;
        int digits = 0, scale = 0;
        bool point = false;
        for (; p < end; ++p) {
            if (*p >= '0' && *p <= '9') {
                if (++digits > 15) return false;
                whole = whole * 10 + quint64(*p - '0');
                if (point) ++scale;
            } else if (*p == '.' && !point) {
                point = true;
            } else {
                return false;
            }
        }
        if (digits == 0) return false;
        const double x = double(whole) / kPowers[scale];
        *out = negative ? -x : x;
        return true;
    }

    // A number of the server's text read in place; what does not read whole goes to Qt, as before.
    template <class T> static T number(const char* v, int len) {
        if constexpr (std::is_same_v<T, double>) {
            if (double d; shortDecimal(v, len, &d)) return d;
        }
        T x{};
        const std::from_chars_result r = std::from_chars(v, v + len, x);
        if (r.ec == std::errc() && r.ptr == v + len) return x;
        const QByteArray b = QByteArray::fromRawData(v, len);
        if constexpr (std::is_same_v<T, double>)
            return b.toDouble();
        else if constexpr (std::is_same_v<T, int>)
            return b.toInt();
        else
            return b.toLongLong();
    }

    // `typedDates`: a timestamp or date comes as a date (the form a record set keeps), else as text.
    static QVariant value(const char* v, int len, Oid type, int adoType, bool typedDates = false) {
        switch (type) {
        case BOOLOID:
            return v[0] == 't' ? -1 : 0;
        case INT2OID:
        case INT4OID:
            return number<int>(v, len);
        case INT8OID: {
            const qlonglong x = number<qlonglong>(v, len);
            if (x >= INT32_MIN && x <= INT32_MAX) return int(x);
            return x;
        }
        case FLOAT4OID:
        case FLOAT8OID:
        case NUMERICOID:
            return number<double>(v, len);
        case TIMESTAMPOID:
        case TIMESTAMPTZOID:
        case DATEOID:
            if (typedDates) {
                QVariant date = DateFromUtf8(v, std::min(len, 19));
                if (date.isValid()) return date;
            }
            return QString::fromUtf8(v, std::min(len, 19)); // made a date when read
        case BYTEAOID: {
            size_t n = 0;
            unsigned char* raw = pgLib().PQunescapeBytea(reinterpret_cast<const unsigned char*>(v), &n);
            QByteArray b(reinterpret_cast<const char*>(raw), int(n));
            pgLib().PQfreemem(raw);
            return b;
        }
        default:
            if (adoType == 3 || adoType == 2 || adoType == 11) return number<int>(v, len);
            if (adoType == 6 || adoType == 131 || adoType == 5) return number<double>(v, len);
            return QString::fromUtf8(v, len);
        }
    }
};

// A long read goes on through a cursor kept on the server: the rest of the rows are worked out once,
// not skipped again by OFFSET for every block. Short reads (a grid's next pages) stay with OFFSET,
// since the cursor works out every row before its first one comes.
class PgCursor final : public DbCursor {
public:
    PgCursor(PgDriver* driver, QByteArray name, QVector<ColumnMeta> columns)
        : m_driver(driver), m_name(std::move(name)), m_columns(std::move(columns)) {}
    ~PgCursor() override {
        if (m_live && m_driver->m_conn) pgLib().PQclear(pgLib().PQexec(m_driver->m_conn, ("CLOSE " + m_name).constData()));
    }
    bool valid() const override { return m_live; }
    bool fetch(int n, RowBlock* rows, QString* error) override {
        if (!m_live) return true;
        PGresult* res = pgLib().PQexec(m_driver->m_conn,
                               ("FETCH FORWARD " + QByteArray::number(n) + " FROM " + m_name).constData());
        if (pgLib().PQresultStatus(res) != PGRES_TUPLES_OK) {
            if (error) *error = PgDriver::errorText(res);
            pgLib().PQclear(res);
            m_live = false;
            return false;
        }
        const int nrow = pgLib().PQntuples(res);
        const int ncol = std::min({pgLib().PQnfields(res), int(m_columns.size()), rows->columnCount()});
        if (rows->isEmpty()) rows->reserve(nrow);
        for (int r = 0; r < nrow; ++r) {
            const int at = rows->addRow();
            for (int c = 0; c < ncol; ++c) {
                if (pgLib().PQgetisnull(res, r, c)) continue;
                const Oid type = pgLib().PQftype(res, c);
                const int ado = m_columns[c].adoType;
                // A text goes straight into the block, without a string of its own on the way.
                if (PgDriver::plainText(type, ado))
                    rows->setUtf8(at, c, pgLib().PQgetvalue(res, r, c), pgLib().PQgetlength(res, r, c));
                else
                    rows->set(
                        at, c,
                        PgDriver::value(pgLib().PQgetvalue(res, r, c), pgLib().PQgetlength(res, r, c), type, ado, true));
            }
        }
        pgLib().PQclear(res);
        return true;
    }

private:
    PgDriver* m_driver;
    QByteArray m_name;
    QVector<ColumnMeta> m_columns;
    bool m_live = true;
};

std::unique_ptr<DbCursor> PgDriver::openCursor(const QString& sql, const QVariantList& params,
                                               long long offset, const QVector<ColumnMeta>& columns,
                                               int timeoutSeconds, bool toEnd) {
    constexpr long long kLongRead = 20000;
    if (!m_conn || failAfter > 0 || (offset < kLongRead && !toEnd)) return nullptr;
    const QByteArray name = "vr_c" + QByteArray::number(++m_names);
    QueryResult r;
    QString err;
    // WITH HOLD: it outlives the statement, and the transaction it is made in.
    if (!exec(QStringLiteral("DECLARE %1 NO SCROLL CURSOR WITH HOLD FOR %2")
                  .arg(QString::fromLatin1(name), sql),
              params, &r, &err, timeoutSeconds))
        return nullptr;
    auto c = std::make_unique<PgCursor>(this, name, columns);
    if (!simple(QStringLiteral("MOVE FORWARD %1 IN %2").arg(offset).arg(QString::fromLatin1(name)), &err))
        return nullptr;
    return c;
}

} // namespace

std::shared_ptr<DbDriver> MakePgDriver() {
    return std::make_shared<PgDriver>();
}

} // namespace vdb
