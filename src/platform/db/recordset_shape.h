#pragma once
// What a record set learns of its statement before it reads a row: the fields, their names for
// look-up, the table changes go to with its key, and what breaks ties in the statement's order.
// Worked out once per statement on a connection and shared by the record sets opened on it; dropped
// when the connection changes a table, and not trusted when the engine reports other columns.
#include "db_driver.h"

#include <QHash>
#include <QString>
#include <QVector>
#include <memory>

namespace vdb {

struct RecordsetShape {
    QVector<ColumnMeta> columns;
    // Lower-case names, and the names as the engine gives them, → the first field of that name.
    QHash<QString, int> index;
    // The same for the lower-case names of plain letters (nearly all): a table of their own, probed
    // by a hash of a name's letters folded as it is read, with no copy of the name.
    QVector<int> asciiSlots; // entries of asciiKeys, -1 where free; a power of two in size
    QVector<QString> asciiKeys;
    QVector<int> asciiFields;
    QString writeTable;     // the base table changes go to
    QVector<int> keyFields; // fields that identify a row of writeTable
    QString tieBreak;       // what an order of the statement needs after its own (positions from 1)
    bool ordered = false;   // the statement, read in blocks, has an order of its own
    bool pageable = false;
    // The texts of updates by the fields written and the key values that are Null; filled as rows are
    // saved, on the connection's thread only.
    mutable QHash<QByteArray, QString> updates;
    // The texts that read a pageable statement's first block (its tie-breaker and limit added), by the
    // block's size; made once, on the connection's thread only.
    mutable QHash<int, QString> firstReads;

    static std::shared_ptr<const RecordsetShape> Make(const QVector<ColumnMeta>& columns, bool ordered,
                                                      bool pageable);
    // True when the engine's columns of a run are these.
    bool Describes(const QVector<ColumnMeta>& run) const;
    // The field of that name (any case); -1 when there is none.
    int Find(const QString& name) const;
};

// The shapes known on one connection, by the engine's text of their statement.
class RecordsetShapes {
public:
    // The shape kept for the statement; null when there is none or the connection's tables changed
    // since it was kept (`schemaChanges` as the driver counts them).
    std::shared_ptr<const RecordsetShape> Find(const QString& sql, bool pageable, unsigned schemaChanges);
    void Keep(const QString& sql, std::shared_ptr<const RecordsetShape> shape, unsigned schemaChanges);

private:
    static constexpr int kKept = 256;
    QHash<QString, std::shared_ptr<const RecordsetShape>> m_shapes;
    unsigned m_schemaChanges = 0;
};

} // namespace vdb
