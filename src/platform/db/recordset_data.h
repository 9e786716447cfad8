#pragma once
// The rows behind a record set and its clones: fetched from the engine in blocks as they are reached.
#include "db_driver.h"

#include <map>
#include <set>

namespace vdb {

class RecordsetData {
public:
    std::shared_ptr<DbDriver> driver; // null once detached
    QString source;                   // the caller's text
    QString engineSql;                // translated
    QVariantList params;
    bool pageable = false;
    int timeout = 600;

    QVector<ColumnMeta> columns;
    QHash<QString, int> index; // lower-case name → first field of that name

    QString writeTable;     // the base table changes go to
    QVector<int> keyFields; // fields that identify a row of writeTable

    bool hasRow(int i); // fetches as needed; false past the end
    QVector<QVariant>* row(int i);
    int total(); // logical rows, deleted ones included (counts on the engine when needed)
    bool totalKnown() const { return serverTotal >= 0; }

    std::set<int> deleted; // logical indexes of deleted rows
    int visibleCount() { return total() - int(deleted.size()); }
    int logicalFromVisible(int v) const;
    int visibleFromLogical(int l) const;

    void appendRow(QVector<QVariant> values); // a row added through the record set
    bool loadAll(QString* error);             // every row into memory

    bool init(QString* error); // first block and the field list
    QString lastFetchError;

    int blockSize = 300;

private:
    std::map<int, QVector<QVector<QVariant>>> blocks; // logical start → rows
    std::vector<QVector<QVariant>> added;
    int serverTotal = -1;
    int lastFetchStart = -1;
    int lastFetchEnd = -1;
    int lastFetchSize = 0;
    long long cached = 0;

    QVector<QVariant>* lookup(int i); // without fetching
    bool fetch(int start, int size, QString* error);
    void evict(int keepNear);
    int deletedBefore(int l) const;
};

} // namespace vdb
