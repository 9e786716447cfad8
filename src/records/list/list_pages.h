#pragma once
// The rows of a list load and the page of them the list grid shows. A large result is read as the
// grid asks (QueryRows: the first rows at once, the count and the other rows from a worker); a small
// one (the newest records, a tree) is read whole. A page shows at once over the rows that are there
// and is stored in the grid (so it can be coloured and edited) as soon as all its rows have arrived.
#include "data/grid_source.h"
#include "platform/grid/flex_types.h"

#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <functional>
#include <memory>

namespace vdb {
class Recordset;
class Vollex11Conn;
} // namespace vdb
namespace vgrid {
class FlexGrid;
}
namespace mdlGridEx {
class QueryRows;
}

namespace mdlDoc {

class ListRows {
public:
    // A result read as it is shown; null with *error when the first read fails.
    // started: what Start began for the same statement, taken over when it matches.
    static std::shared_ptr<ListRows> Query(vdb::Vollex11Conn& conn, const QString& sql,
                                           const QVariantList& values, int firstRows, QString* error,
                                           const std::shared_ptr<ListRows>& started = nullptr);
    // (started gives its worker up either way: taken over, or stopped when the statement differs)
    // The count and the first page started on a worker while the window is still being built; null
    // when the statement is read whole.
    static std::shared_ptr<ListRows> Start(const vdb::Vollex11Conn& conn, const QString& sql,
                                           const QVariantList& values);
    // Whether this list was started for that statement and those values and not taken over yet.
    bool StartedFor(const QString& sql, const QVariantList& values) const;
    // A result read whole from an open record set (left at its first record).
    static std::shared_ptr<ListRows> Whole(vdb::Recordset& rs);
    ~ListRows();

    // The started worker had no first page yet when the list was taken over: its rows follow
    // (onRows), or onFirstFailed when the worker could not read them.
    bool FirstPending() const;
    int RowCount() const; // the count once known; until then the rows read so far
    bool CountKnown() const;
    bool HasRow(int row) const;
    QVariant Value(int row, int field) const; // asks for the row's page when it is not there
    // The row's values by field, null when it is not there (its page is asked for then).
    const QVector<QVariant>* RowValues(int row) const;
    int FieldIndex(const QString& name) const;
    QString LastError() const;
    // Asks for the rows first..last that are not there yet.
    void Want(int first, int last) const;
    // The last n rows read at once from the end while the count is coming (see QueryRows::ReadTail).
    bool ReadTail(vdb::Vollex11Conn& conn, int n);
    // The same off the window's thread: done runs on it once the rows are here.
    bool RequestTail(int n, std::function<void()> done);
    int TailRowCount() const;
    QVariant TailValue(int row, int field) const;
    const QVector<QVariant>* TailRowValues(int row) const;

    // On the window's thread: the count arrived; rows arrived.
    std::function<void()> onCount;
    std::function<void()> onRows;
    std::function<void()> onFirstFailed;

private:
    ListRows() = default;
    std::shared_ptr<mdlGridEx::QueryRows> m_query;
    QStringList m_fields;
    QVector<QVector<QVariant>> m_all;
};

// The rows of one page as the grid's virtual rows: column 0 numbers the page's rows from 1; a column
// withheld from the user shows "*********" when it is a confidential column, else nothing.
class PageRows final : public vgrid::FlexDataSource {
public:
    PageRows(std::shared_ptr<ListRows> rows, vgrid::FlexGrid* grid, int first, int size,
             QSet<QString> cryptKeys);
    int RowCount() const override;
    QString CellText(int row, int col) const override;
    QVariant CellValue(int row, int col) const override;
    // The rows of the page as the count stands now.
    int PageRowCount() const;
    bool Complete() const;
    // The count or rows changed: tells the grid.
    void Changed();

private:
    int fieldOf(int col) const;
    std::shared_ptr<ListRows> m_rows;
    QPointer<vgrid::FlexGrid> m_grid;
    int m_first;
    int m_size;
    int m_shown = 0;
    QSet<QString> m_crypt; // lower-case keys
    mutable mdlGridEx::ColumnFields m_colFields;
};

// The text of a confidential cell for a user without the right.
QString CryptText();

// Writes the page's rows into the grid as stored rows (the grid's data rows replaced).
void StorePageRows(vgrid::FlexGrid* grid, const ListRows& rows, int first, int count,
                   const QSet<QString>& cryptKeys);
// The same for the rows read from the end.
void StoreTailRows(vgrid::FlexGrid* grid, const ListRows& rows, const QSet<QString>& cryptKeys);

} // namespace mdlDoc
