#include "recordset_data.h"
#include "recordset_shape.h"

#include <QRegularExpression>
#include <algorithm>
#include <climits>

namespace vdb {
namespace {
constexpr int kMaxBlock = 50000;
constexpr long long kMaxCached = 2 * kMaxBlock; // rows kept in memory before far blocks are dropped

// "ORDER", blanks, "BY" and the word's end at i (any case). Matched by hand: the first record set
// of a run would otherwise compile a pattern for it.
bool orderByAt(const QString& sql, int i) {
    if (!QStringView(sql).mid(i, 5).startsWith(QLatin1String("ORDER"), Qt::CaseInsensitive)) return false;
    int j = i + 5;
    const int blanks = j;
    while (j < sql.size() && sql[j].isSpace())
        ++j;
    if (j == blanks || !QStringView(sql).mid(j, 2).startsWith(QLatin1String("BY"), Qt::CaseInsensitive))
        return false;
    j += 2;
    return j >= sql.size() || !(sql[j].isLetterOrNumber() || sql[j] == QLatin1Char('_'));
}

// Where the statement's own top-level ORDER BY starts, -1 when it has none.
int topLevelOrderBy(const QString& sql) {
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
                   orderByAt(sql, i)) {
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
    if (!driver->shapes) driver->shapes = std::make_shared<RecordsetShapes>();
    RecordsetShapes& shapes = *driver->shapes;
    const QString statement = engineSql;
    std::shared_ptr<const RecordsetShape> known = shapes.Find(statement, pageable, driver->schemaChanges);
    if (known && givesNoRow) {
        takeShape(known);
        serverTotal = 0;
        lastFetchStart = lastFetchEnd = 0;
        lastFetchSize = std::max(blockSize, 1);
        cached = 0;
        return true;
    }
    const bool ordered = known ? known->ordered : pageable && topLevelOrderBy(statement) >= 0;
    QString usedTieBreak;
    if (ordered) {
        if (known) {
            usedTieBreak = known->tieBreak;
        } else {
            QVector<ColumnMeta> described;
            if (!driver->describe(statement, &described, error)) return false;
            usedTieBreak = RecordsetShape::Make(described, true, pageable)->tieBreak;
        }
    }
    QueryResult r;
    const int first = std::max(blockSize, 1);
    const auto readFirst = [&](const QString& withTies) {
        engineSql = withTies.isEmpty() ? statement : statement + QStringLiteral(", ") + withTies;
        if (!pageable) return driver->exec(engineSql, params, &r, error, timeout, true);
        // A statement opened again and again (a record by its key) reads through the same text.
        QString made;
        const QString* text = &made;
        if (known && withTies == known->tieBreak) {
            QString& kept = known->firstReads[first];
            if (kept.isEmpty()) kept = engineSql + firstLimitClause(first);
            text = &kept;
        } else {
            made = engineSql + firstLimitClause(first);
        }
        return driver->exec(*text, params, &r, error, timeout, true);
    };
    if (!readFirst(usedTieBreak)) return false;
    std::shared_ptr<const RecordsetShape> made = known && known->Describes(r.columns) ? known : nullptr;
    if (!made) {
        // Not known, or the engine now gives other columns (a table changed by another connection).
        made = RecordsetShape::Make(r.columns, ordered, pageable);
        if (made->tieBreak != usedTieBreak && !readFirst(made->tieBreak)) return false;
        shapes.Keep(statement, made, driver->schemaChanges);
    }
    takeShape(made);
    if (!pageable || r.rows.size() < first) serverTotal = int(r.rows.size());
    lastFetchStart = 0;
    lastFetchEnd = int(r.rows.size());
    lastFetchSize = first;
    cached = r.rows.size();
    if (!r.rows.isEmpty()) blocks.emplace(0, RowBlock::fromLists(std::move(r.rows), int(columns.size())));
    return true;
}

void RecordsetData::takeShape(const std::shared_ptr<const RecordsetShape>& made) {
    shape = made;
    tieBreak = made->tieBreak;
    columns = made->columns;
    writeTable = made->writeTable;
    keyFields = made->keyFields;
    added = RowBlock(int(columns.size()));
    pending = RowBlock(int(columns.size()));
}

QString RecordsetData::limitClause() const {
    return QStringLiteral(" LIMIT %1 OFFSET %2")
        .arg(driver->placeholder(int(params.size()) + 1), driver->placeholder(int(params.size()) + 2));
}

// The first block's size is the program's own number, written into the text: a server keeps one
// plan for the statement only when its cost does not hang on a bound value, and a bound limit (or
// offset) had it plan the statement afresh at every opening.
QString RecordsetData::firstLimitClause(int rows) {
    return QStringLiteral(" LIMIT ") + QString::number(rows);
}

QString RecordsetData::countSql() const {
    // The order costs the engine a walk of its index or a sort and changes no count; an order
    // followed by a limit of its own picks the rows, and one with values of the caller's takes
    // them from the list bound to the statement, so those stay.
    static const QRegularExpression keeps(QStringLiteral("\\b(LIMIT|OFFSET|FETCH|FOR)\\b|\\?|\\$\\d"),
                                          QRegularExpression::CaseInsensitiveOption);
    const int at = topLevelOrderBy(engineSql);
    const bool kept = at >= 0 && keeps.match(engineSql, at).hasMatch();
    const QString counted = at < 0 || kept ? engineSql : engineSql.left(at);
    if (!kept && driver)
        if (QString cheaper = driver->cheaperCount(counted); !cheaper.isEmpty()) return cheaper;
    return QStringLiteral("SELECT COUNT(*) FROM (%1) vr_count").arg(counted);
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

bool RecordsetData::fetchRows(int start, int size, RowBlock* rows, QString* error) {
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
    if (!driver->exec(engineSql + limitClause(), params + QVariantList{size, offset}, &r, error, timeout,
                      true))
        return false;
    *rows = RowBlock::fromLists(std::move(r.rows), int(columns.size()));
    return true;
}

bool RecordsetData::fetch(int start, int size, QString* error) {
    // Rows already held are not fetched again.
    auto next = blocks.upper_bound(start);
    if (next != blocks.end()) size = std::min(size, next->first - start);
    // Rows this record set added lie past the known end and are held apart, not read again.
    if (serverTotal >= 0) size = std::min(size, serverTotal - start);
    if (size <= 0) return true;
    RowBlock rows(int(columns.size()));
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

RowRef RecordsetData::lookup(int i) {
    if (i < 0) return {};
    if (isPending(i)) {
        const int p = i - kPending;
        return p < pending.size() ? RowRef(&pending, p) : RowRef();
    }
    if (serverTotal >= 0 && i >= serverTotal) {
        const int a = i - serverTotal;
        return a < added.size() ? RowRef(&added, a) : RowRef();
    }
    auto it = blocks.upper_bound(i);
    if (it == blocks.begin()) return {};
    --it;
    return i < it->first + it->second.size() ? RowRef(&it->second, i - it->first) : RowRef();
}

RowRef RecordsetData::row(int i) {
    if (RowRef r = lookup(i)) return r;
    if (i < 0 || isPending(i) || !driver || (serverTotal >= 0 && i >= serverTotal)) return {};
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
        return {};
    }
    evict(i);
    return lookup(i);
}

bool RecordsetData::hasRow(int i) {
    return bool(row(i));
}

int RecordsetData::total() {
    if (serverTotal < 0 && driver) {
        QueryResult r;
        QString err;
        if (driver->exec(countSql(), params, &r, &err, timeout) && !r.rows.isEmpty())
            serverTotal = r.rows[0][0].toInt() + deletedBefore(kPending);
        else
            lastFetchError = err;
    }
    return std::max(serverTotal, 0) + int(added.size());
}

int RecordsetData::appendRow(const QVector<QVariant>& values) {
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
        pending.addRow(values);
        return kPending + int(pending.size()) - 1;
    }
    added.addRow(values);
    return total() - 1;
}

bool RecordsetData::readAll(std::vector<RowBlock>* rows, QString* error) {
    const int ncol = int(columns.size());
    // Through a cursor where the engine keeps one: its values come typed, as blocks read on keep them.
    if (std::unique_ptr<DbCursor> all = driver->openCursor(engineSql, params, 0, columns, timeout, true)) {
        for (;;) {
            RowBlock b(ncol);
            // Room for texts as long as the last block's: a buffer grown by doubling would write
            // about twice their size in fresh memory, whose first touch costs more than the copy.
            if (!rows->empty()) b.reserve(kMaxBlock, rows->back().textSize() + rows->back().textSize() / 8);
            if (!all->fetch(kMaxBlock, &b, error)) return false;
            const int got = b.size();
            if (got > 0) rows->push_back(std::move(b));
            if (got < kMaxBlock) return true;
        }
    }
    QueryResult r;
    if (!driver->exec(engineSql, params, &r, error, timeout, true)) return false;
    for (qsizetype at = 0; at < r.rows.size(); at += kMaxBlock) {
        RowBlock b(ncol);
        for (qsizetype k = at; k < std::min(r.rows.size(), at + kMaxBlock); ++k)
            b.addRow(r.rows[k]);
        rows->push_back(std::move(b));
    }
    return true;
}

bool RecordsetData::loadAll(QString* error) {
    if (!driver) return true;
    cursor.reset();
    // Every row was read at the opening and none added or deleted since: a second run of the
    // statement (an analysis's grouped query) would bring the same rows.
    if (serverTotal >= 0 && cached == serverTotal && deleted.empty() && added.isEmpty() && pending.isEmpty())
        return true;
    std::vector<RowBlock> read;
    if (!readAll(&read, error)) return false;
    // Rows added here are in the engine's result now.
    // Before the end is known every deleted row is one of the engine's.
    const int oldServer = serverTotal >= 0 ? serverTotal : INT_MAX;
    added.clear();
    deleted.erase(deleted.lower_bound(oldServer), deleted.end());
    std::map<int, RowBlock> all;
    int count = 0;
    if (deleted.empty()) {
        for (RowBlock& b : read) {
            const int n = b.size();
            all.emplace(count, std::move(b));
            count += n;
        }
    } else {
        // Deleted rows keep their places; the engine's rows fill the others.
        const int ncol = int(columns.size());
        RowBlock out(ncol);
        size_t chunk = 0;
        int next = 0; // the engine's next row in read[chunk]
        auto engineLeft = [&] {
            while (chunk < read.size() && next >= read[chunk].size()) {
                read[chunk++].clear();
                next = 0;
            }
            return chunk < read.size();
        };
        int start = 0;
        for (; engineLeft() || deleted.count(count); ++count) {
            if (deleted.count(count)) {
                const RowRef old = lookup(count);
                if (old)
                    out.addRowFrom(*old.block(), old.row());
                else
                    out.addRow();
            } else {
                out.addRowFrom(read[chunk], next++);
            }
            if (out.size() == kMaxBlock) {
                all.emplace(start, std::move(out));
                out = RowBlock(ncol);
                start = count + 1;
            }
        }
        if (!out.isEmpty()) all.emplace(start, std::move(out));
    }
    blocks = std::move(all);
    serverTotal = count;
    cached = count;
    return true;
}

} // namespace vdb
