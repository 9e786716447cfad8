#include "recordset_data.h"

#include <QRegularExpression>
#include <algorithm>
#include <climits>

namespace vdb {
namespace {
constexpr int kMaxBlock = 50000;
constexpr long long kMaxCached = 2 * kMaxBlock; // rows kept in memory before far blocks are dropped

// Where the statement's own top-level ORDER BY starts, -1 when it has none.
int topLevelOrderBy(const QString& sql) {
    static const QRegularExpression orderBy(QStringLiteral("\\GORDER\\s+BY\\b"),
                                            QRegularExpression::CaseInsensitiveOption);
    int depth = 0, found = -1;
    for (int i = 0; i < sql.size(); ++i) {
        const QChar c = sql[i];
        if (c == '\'' || c == '"') {
            const int close = sql.indexOf(c, i + 1);
            if (close < 0) return -1;
            i = close; // a doubled quote reopens at once, which this skips just the same
        } else if (c == '(') {
            ++depth;
        } else if (c == ')') {
            --depth;
        } else if (depth == 0 && (c == 'o' || c == 'O') && (i == 0 || !sql[i - 1].isLetterOrNumber()) &&
                   orderBy.match(sql, i).hasMatch()) {
            found = i;
        }
    }
    return found;
}
} // namespace

bool RecordsetData::init(QString* error) {
    // Rows that tie on the caller's order may come back in another order at another offset (the
    // engine sorts each LIMIT afresh), so blocks would repeat some rows and miss others: the key, or
    // failing that every field, breaks the ties. The columns are known before the query runs, so the
    // first block is read once, already in the order the later ones follow.
    const bool ordered = pageable && topLevelOrderBy(engineSql) >= 0;
    if (ordered) {
        if (!driver->describe(engineSql, &columns, error)) return false;
        findWriteTable();
        const QString tieBreak = tieBreaker();
        if (!tieBreak.isEmpty()) engineSql += QStringLiteral(", ") + tieBreak;
    }
    QueryResult r;
    const int first = std::max(blockSize, 1);
    if (pageable) {
        if (!driver->exec(engineSql + limitClause(), params + QVariantList{first, 0}, &r, error, timeout))
            return false;
    } else if (!driver->exec(engineSql, params, &r, error, timeout)) {
        return false;
    }
    columns = r.columns;
    index.clear();
    for (int i = columns.size() - 1; i >= 0; --i)
        index.insert(columns[i].name.toLower(), i);
    if (!pageable || r.rows.size() < first) serverTotal = int(r.rows.size());
    lastFetchStart = 0;
    lastFetchEnd = int(r.rows.size());
    lastFetchSize = first;
    cached = r.rows.size();
    if (!r.rows.isEmpty()) blocks.emplace(0, std::move(r.rows));
    if (!ordered) findWriteTable();
    return true;
}

QString RecordsetData::limitClause() const {
    return QStringLiteral(" LIMIT %1 OFFSET %2")
        .arg(driver->placeholder(int(params.size()) + 1), driver->placeholder(int(params.size()) + 2));
}

void RecordsetData::findWriteTable() {
    // Changes go to the table of the first field that has one, identified by its key.
    writeTable.clear();
    keyFields.clear();
    for (const ColumnMeta& c : columns) {
        if (!c.baseTable.isEmpty()) {
            writeTable = c.baseTable;
            break;
        }
    }
    if (writeTable.isEmpty()) return;
    for (int i = 0; i < columns.size(); ++i)
        if (columns[i].baseTable == writeTable && columns[i].isKey) keyFields << i;
    if (keyFields.isEmpty())
        for (int i = 0; i < columns.size(); ++i)
            if (columns[i].baseTable == writeTable &&
                columns[i].baseColumn.compare(QLatin1String("ID"), Qt::CaseInsensitive) == 0)
                keyFields << i;
}

QString RecordsetData::tieBreaker() const {
    // A key identifies a row only when no other table is joined in.
    bool oneTable = true;
    for (const ColumnMeta& c : columns)
        oneTable = oneTable && (c.baseTable.isEmpty() || c.baseTable == writeTable);
    QStringList tieBreak;
    if (oneTable)
        for (int i : keyFields)
            tieBreak << QString::number(i + 1);
    if (tieBreak.isEmpty())
        for (int i = 0; i < columns.size(); ++i)
            if (columns[i].adoType != 205) tieBreak << QString::number(i + 1);
    return tieBreak.join(QStringLiteral(", "));
}

int RecordsetData::deletedBefore(int l) const {
    return int(std::distance(deleted.begin(), deleted.lower_bound(l)));
}

int RecordsetData::logicalFromVisible(int v) const {
    int l = v;
    for (int d : deleted) {
        if (d <= l)
            ++l;
        else
            break;
    }
    return l;
}

int RecordsetData::visibleFromLogical(int l) const {
    return l - deletedBefore(l);
}

bool RecordsetData::fetchRows(int start, int size, QVector<QVector<QVariant>>* rows, QString* error) {
    // Deleted rows are gone from the engine, so its offsets run behind ours by their number.
    const long long offset = start - deletedBefore(start);
    if (cursor && (!cursor->valid() || cursorAt != offset)) cursor.reset();
    // Reading on from where the last read stopped: a cursor goes on from there, so later blocks do
    // not make the engine skip every row before them again.
    if (!cursor && start > 0 && start == lastFetchEnd) {
        cursor = driver->openCursor(engineSql, params, offset, columns, timeout);
        cursorAt = offset;
    }
    if (cursor) {
        if (!cursor->fetch(size, rows, error)) {
            cursor.reset();
            return false;
        }
        cursorAt += rows->size();
        return true;
    }
    QueryResult r;
    if (!driver->exec(engineSql + limitClause(), params + QVariantList{size, offset}, &r, error, timeout))
        return false;
    *rows = std::move(r.rows);
    return true;
}

bool RecordsetData::fetch(int start, int size, QString* error) {
    // Rows already held are not fetched again.
    auto next = blocks.upper_bound(start);
    if (next != blocks.end()) size = std::min(size, next->first - start);
    // Rows this record set added lie past the known end and are held apart, not read again.
    if (serverTotal >= 0) size = std::min(size, serverTotal - start);
    if (size <= 0) return true;
    QVector<QVector<QVariant>> rows;
    if (!fetchRows(start, size, &rows, error)) return false;
    const int got = int(rows.size());
    if (got < size && (next == blocks.end() || start + got < next->first)) {
        // The end of the rows: what lies beyond was counted when there were more.
        serverTotal = start + got;
        for (auto it = blocks.lower_bound(serverTotal); it != blocks.end();) {
            cached -= it->second.size();
            it = blocks.erase(it);
        }
    }
    lastFetchStart = start;
    lastFetchEnd = start + got;
    lastFetchSize = size;
    if (got > 0) {
        cached += got;
        blocks.emplace(start, std::move(rows));
    }
    return true;
}

void RecordsetData::evict(int keepNear) {
    while (cached > kMaxCached && blocks.size() > 1) {
        // Drop the block farthest from where the reader is; blocks holding deleted rows stay.
        auto far = blocks.end();
        long long farDist = -1;
        for (auto it = blocks.begin(); it != blocks.end(); ++it) {
            const int s = it->first, e = s + int(it->second.size());
            if (keepNear >= s && keepNear < e) continue;
            if (deleted.lower_bound(s) != deleted.lower_bound(e)) continue;
            const long long dist = std::min(std::llabs(keepNear - s), std::llabs(keepNear - e));
            if (dist > farDist) {
                farDist = dist;
                far = it;
            }
        }
        if (far == blocks.end()) return;
        cached -= far->second.size();
        blocks.erase(far);
    }
}

QVector<QVariant>* RecordsetData::lookup(int i) {
    if (i < 0) return nullptr;
    if (isPending(i)) {
        const size_t p = size_t(i - kPending);
        return p < pending.size() ? &pending[p] : nullptr;
    }
    if (serverTotal >= 0 && i >= serverTotal) {
        const size_t a = size_t(i - serverTotal);
        return a < added.size() ? &added[a] : nullptr;
    }
    auto it = blocks.upper_bound(i);
    if (it == blocks.begin()) return nullptr;
    --it;
    return i < it->first + it->second.size() ? &it->second[i - it->first] : nullptr;
}

QVector<QVariant>* RecordsetData::row(int i) {
    if (auto* r = lookup(i)) return r;
    if (i < 0 || isPending(i) || !driver || (serverTotal >= 0 && i >= serverTotal)) return nullptr;
    // Reading on from the last block, or back from it, doubles the block, so a walk over every row
    // stays linear in either direction.
    auto endOfBlockBefore = [&](int at) {
        auto prev = blocks.upper_bound(at);
        if (prev == blocks.begin()) return 0;
        --prev;
        return prev->first + int(prev->second.size());
    };
    const int grown = std::min(std::max(lastFetchSize * 2, blockSize), kMaxBlock);
    int start, count;
    if (i == lastFetchEnd) {
        start = i;
        count = grown;
    } else if (i == lastFetchStart - 1) {
        start = std::max({0, i - grown + 1, endOfBlockBefore(i)});
        count = i - start + 1;
    } else {
        start = std::max(i - i % std::max(blockSize, 1), endOfBlockBefore(i));
        count = blockSize + (i - start);
    }
    QString err;
    if (!fetch(start, count, &err)) {
        lastFetchError = err;
        return nullptr;
    }
    evict(i);
    return lookup(i);
}

bool RecordsetData::hasRow(int i) {
    return row(i) != nullptr;
}

int RecordsetData::total() {
    if (serverTotal < 0 && driver) {
        QueryResult r;
        QString err;
        if (driver->exec(QStringLiteral("SELECT COUNT(*) FROM (%1) vr_count").arg(engineSql), params, &r,
                         &err, timeout) &&
            !r.rows.isEmpty())
            serverTotal = r.rows[0][0].toInt() + deletedBefore(kPending);
        else
            lastFetchError = err;
    }
    return std::max(serverTotal, 0) + int(added.size());
}

int RecordsetData::appendRow(QVector<QVariant> values) {
    // Counting the engine's rows to place the new one would cost a save as much as reading them all.
    if (serverTotal < 0 && driver) {
        // The engine's rows from the new one on have moved up by one: what was read is read again,
        // rows deleted here are gone from the engine like the others.
        blocks.clear();
        cached = 0;
        lastFetchStart = lastFetchEnd = -1;
        lastFetchSize = 0;
        deleted.erase(deleted.begin(), deleted.lower_bound(kPending));
        cursor.reset();
        pending.push_back(std::move(values));
        return kPending + int(pending.size()) - 1;
    }
    added.push_back(std::move(values));
    return total() - 1;
}

bool RecordsetData::readAll(QVector<QVector<QVariant>>* rows, QString* error) {
    // Through a cursor where the engine keeps one: its values come typed, as blocks read on keep them.
    if (std::unique_ptr<DbCursor> all = driver->openCursor(engineSql, params, 0, columns, timeout)) {
        for (;;) {
            const qsizetype before = rows->size();
            if (!all->fetch(kMaxBlock, rows, error)) return false;
            if (rows->size() - before < kMaxBlock) return true;
        }
    }
    QueryResult r;
    if (!driver->exec(engineSql, params, &r, error, timeout)) return false;
    *rows = std::move(r.rows);
    return true;
}

bool RecordsetData::loadAll(QString* error) {
    if (!driver) return true;
    cursor.reset();
    QueryResult r;
    if (!readAll(&r.rows, error)) return false;
    // Deleted rows keep their places; the engine's rows fill the others.
    // Rows added here are in the engine's result now.
    // Before the end is known every deleted row is one of the engine's.
    const int oldServer = serverTotal >= 0 ? serverTotal : INT_MAX;
    added.clear();
    deleted.erase(deleted.lower_bound(oldServer), deleted.end());
    QVector<QVector<QVariant>> rows;
    rows.reserve(r.rows.size() + int(deleted.size()));
    int src = 0;
    for (int l = 0; src < r.rows.size() || deleted.count(l); ++l) {
        if (deleted.count(l)) {
            QVector<QVariant>* old = lookup(l);
            rows.push_back(old ? *old : QVector<QVariant>(columns.size()));
        } else {
            rows.push_back(std::move(r.rows[src++]));
        }
    }
    blocks.clear();
    serverTotal = int(rows.size());
    cached = rows.size();
    if (!rows.isEmpty()) blocks.emplace(0, std::move(rows));
    return true;
}

} // namespace vdb
