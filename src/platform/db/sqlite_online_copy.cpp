#include "sqlite_online_copy.h"

#include <QScopeGuard>
#include <sqlite3.h>

namespace vdb {
namespace {

// The first value of a pragma's answer, -1 when it gave none.
int pragmaValue(sqlite3* db, const char* pragma) {
    sqlite3_stmt* st = nullptr;
    int value = -1;
    if (sqlite3_prepare_v2(db, pragma, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
        value = sqlite3_column_int(st, 0);
    sqlite3_finalize(st);
    return value;
}

// The first value of a pragma's answer as text, empty when it gave none.
QString pragmaText(sqlite3* db, const char* pragma) {
    sqlite3_stmt* st = nullptr;
    QString value;
    if (sqlite3_prepare_v2(db, pragma, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
        value = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    return value;
}

bool failed(int rc, const QString& message, QString* error, int* code) {
    *code = rc;
    *error = message.isEmpty() ? QString::fromUtf8(sqlite3_errstr(rc)) : message;
    return false;
}

bool failedOn(sqlite3* db, QString* error, int* code) {
    return failed(sqlite3_extended_errcode(db), QString::fromUtf8(sqlite3_errmsg(db)), error, code);
}

} // namespace

bool OverwriteFromFile(sqlite3* dest, const QString& file, QString* error, int* code) {
    sqlite3* source = nullptr;
    const auto closeSource = qScopeGuard([&] { sqlite3_close_v2(source); });
    const int opened = sqlite3_open_v2(file.toUtf8().constData(), &source, SQLITE_OPEN_READWRITE, nullptr);
    if (opened != SQLITE_OK) return source ? failedOn(source, error, code) : failed(opened, {}, error, code);
    sqlite3_extended_result_codes(source, 1);

    // The text encoding is the file's for good, and connections already open on dest keep the one
    // they read: after a copy in another they could attach nothing, and no statement of theirs runs.
    const QString encoding = pragmaText(dest, "PRAGMA encoding");
    if (encoding.isEmpty()) return failedOn(dest, error, code);
    const QString sourceEncoding = pragmaText(source, "PRAGMA encoding");
    if (sourceEncoding.isEmpty()) return failedOn(source, error, code);
    if (sourceEncoding != encoding)
        return failed(SQLITE_MISMATCH,
                      QStringLiteral("备份的文字编码（%1）与当前账套（%2）不同，不能恢复").arg(sourceEncoding, encoding),
                      error, code);

    const int pageSize = pragmaValue(dest, "PRAGMA main.page_size");
    if (pageSize <= 0) return failedOn(dest, error, code);
    const int sourcePageSize = pragmaValue(source, "PRAGMA main.page_size");
    if (sourcePageSize <= 0) return failedOn(source, error, code);
    if (sourcePageSize != pageSize) {
        // A database in write-ahead-log mode keeps its page size: the copy is rebuilt to it.
        const QByteArray rebuild =
            QStringLiteral("PRAGMA journal_mode=DELETE; PRAGMA page_size=%1; VACUUM;").arg(pageSize).toUtf8();
        if (sqlite3_exec(source, rebuild.constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
            return failedOn(source, error, code);
        if (pragmaValue(source, "PRAGMA main.page_size") != pageSize)
            return failed(SQLITE_MISMATCH, QStringLiteral("备份的页大小无法改为 %1").arg(pageSize), error,
                          code);
    }

    // Reported done only once its commit is on the disk.
    const int synchronous = pragmaValue(dest, "PRAGMA main.synchronous");
    sqlite3_exec(dest, "PRAGMA main.synchronous=FULL", nullptr, nullptr, nullptr);
    const auto keepSynchronous = qScopeGuard([&] {
        if (synchronous >= 0)
            sqlite3_exec(dest,
                         QByteArray("PRAGMA main.synchronous=" + QByteArray::number(synchronous)).constData(),
                         nullptr, nullptr, nullptr);
    });
    sqlite3_backup* copy = sqlite3_backup_init(dest, "main", source, "main");
    if (!copy) return failedOn(dest, error, code);
    // Every page in one step, one write transaction: the busy handler of dest waits for a writer.
    const int stepped = sqlite3_backup_step(copy, -1);
    const int finished = sqlite3_backup_finish(copy);
    if (stepped != SQLITE_DONE) return failed(stepped, {}, error, code);
    if (finished != SQLITE_OK) return failed(finished, {}, error, code);
    return true;
}

} // namespace vdb
