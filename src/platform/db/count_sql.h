#pragma once
// A cheaper statement giving the same count as a plain `SELECT * FROM source [WHERE ...]`: where the
// source is a view that only adds a table's fields by its key to a driving table (a LEFT JOIN adds
// no rows then), the driving table is counted under the same condition, and an always-true `1=1`
// is left out, so the engine may count an index instead of walking the join row by row.
#include <QString>
#include <QStringList>
#include <functional>

namespace vdb {

struct CountCatalog {
    std::function<QString(const QString&)> viewText;       // the stored CREATE VIEW text, empty if none
    std::function<QStringList(const QString&)> columns;    // a table's columns, empty when unknown
    std::function<QStringList(const QString&)> primaryKey; // a table's key columns
};

// Empty when nothing cheaper is known to count the same rows.
QString DrivingTableCount(const QString& select, const CountCatalog& catalog);

} // namespace vdb
