#pragma once
// Writing many computed rows at once: rows inserted a block per statement with bound values.
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

namespace vdb {
class Vollex11Conn;
}

namespace mdlRpt {

// Inserts rows of the columns into the table, many rows per statement; every value is bound.
// Add and Flush raise the database's failure.
class BulkRowInserter {
public:
    BulkRowInserter(vdb::Vollex11Conn& conn, const QString& table, const QStringList& columns);
    void Add(const QVariantList& row);
    void Flush();

private:
    vdb::Vollex11Conn& m_conn;
    QString m_head;
    QString m_rowMarks;
    int m_columns;
    int m_perStatement;
    QVariantList m_values;
    int m_rows = 0;
};

} // namespace mdlRpt
