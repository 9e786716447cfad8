#pragma once
// Writing many computed rows at once: rows inserted a block per statement with bound values, and
// the calculator's results written back to their lines.
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

class clsZJF;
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

// Writes SYYears, SYMonths, CurMonthZJVal, CurVal, LjZjVal and CurYearZJVal of a calculator into the
// line of the table with that ID. Raises the database's failure.
class ZjfResultWriter {
public:
    ZjfResultWriter(vdb::Vollex11Conn& conn, const QString& table);
    void Add(int id, const clsZJF& calc);
    void Flush() {}

private:
    vdb::Vollex11Conn& m_conn;
    QString m_sql;
};

} // namespace mdlRpt
