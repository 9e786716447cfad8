#pragma once
// The rows behind a record set and its clones: fetched from the engine in blocks as they are reached.
#include "db_driver.h"
#include "row_block.h"

#include <map>
#include <set>

namespace vdb {

struct RecordsetShape;

class RecordsetData {
public:
    std::shared_ptr<DbDriver> driver; // null once detached
    std::unique_ptr<DbCursor> cursor; // where a forward read goes on from, when the engine keeps one
    long long cursorAt = -1;          // the engine offset of the cursor's next row
    QString source;                   // the caller's text
    QString engineSql;                // translated
    QString tieBreak;                 // the fields added to the caller's order, by position
    QVariantList params;
    bool pageable = false;
    // The statement gives no row whatever the data ("Where 1=2"): once its shape is known on the
    // connection, a record set of it is made without asking the engine.
    bool givesNoRow = false;
    int timeout = 600;

    QVector<ColumnMeta> columns;
    std::shared_ptr<const RecordsetShape> shape; // the columns with their names for look-up

    QString writeTable;     // the base table changes go to
    QVector<int> keyFields; // fields that identify a row of writeTable
    struct InsertPlan {
        QString sql;             // without RETURNING
        QString back;            // the columns of the new row read back
        QVector<int> backFields; // the fields they fill, in their order
        int given = 0;           // the values of one row
        QVector<int> fields;     // the fields given, in their order
    };
    QHash<QByteArray, InsertPlan> inserts; // by the fields given a value

    bool hasRow(int i); // fetches as needed; false past the end
    RowRef row(int i);  // null past the end or when the read failed
    int total();        // logical rows, deleted ones included (counts on the engine when needed)
    bool totalKnown() const { return serverTotal >= 0; }
    // The engine's count learnt elsewhere; only while nothing here changed what total() would count.
    void knowTotal(int n) {
        if (serverTotal < 0 && n >= 0 && deleted.empty() && added.isEmpty() && pending.isEmpty()) serverTotal = n;
    }

    std::set<int> deleted; // logical indexes of deleted rows
    int visibleCount() { return total() - deletedBefore(kPending); }
    int logicalFromVisible(int v) const;
    int visibleFromLogical(int l) const;

    // A row added through the record set; gives its logical index. Rows added before the end of the
    // engine's rows is known are in those rows already, wherever the engine sorts them: they are
    // held apart only for the cursor standing on them, at kPending and after, and are not counted.
    int appendRow(const QVector<QVariant>& values);
    static constexpr int kPending = 1 << 30;
    bool isPending(int i) const { return i >= kPending; }
    int pendingCount() const { return int(pending.size()); }
    bool loadAll(QString* error); // every row into memory

    bool init(QString* error); // first block and the field list
    // The engine's text of a block read: the statement with its tie-breaker and, when pageable,
    // placeholders for the number of rows and the offset after the caller's values.
    QString blockSql() const { return pageable ? engineSql + limitClause() : engineSql; }
    QString countSql() const; // counts the rows of engineSql
    QString lastFetchError;

    int blockSize = 300;

private:
    void takeShape(const std::shared_ptr<const RecordsetShape>& made);
    std::map<int, RowBlock> blocks; // logical start → rows
    RowBlock added;
    RowBlock pending;
    int serverTotal = -1;
    int lastFetchStart = -1;
    int lastFetchEnd = -1;
    int lastFetchSize = 0;
    long long cached = 0;

    RowRef lookup(int i); // without fetching
    QString limitClause() const;
    static QString firstLimitClause(int rows);
    bool fetch(int start, int size, QString* error);
    bool readAll(std::vector<RowBlock>* rows, QString* error); // every row of the query, in blocks
    bool fetchRows(int start, int size, RowBlock* rows, QString* error);
    void evict(int keepNear);

public:
    int deletedBefore(int l) const;
};

} // namespace vdb
