#pragma once
// The rows of a large list, shown in a grid without ever making the window wait for the server.
// The first page is read at once on the window's connection (one bare query with a limit); the
// record count and every other page are read on a second connection to the same database, in a
// worker thread of the list's own, and handed back to the window's thread as they arrive. A cell
// whose page has not arrived yet shows empty and asks for its page; the page asked for last goes
// first, and requests that fall too far behind the user's jumps are dropped unread. Every result
// carries the list's generation, so a result of a list that was read again is thrown away.
// Values are kept as the engine gave them (numbers, dates, texts); text is made for painted cells.
#include "platform/grid/flex_types.h"

#include <QHash>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QVector>
#include <functional>
#include <memory>
#include <vector>

namespace vdb {
class Recordset;
class Vollex11Conn;
} // namespace vdb
namespace vgrid {
class FlexGrid;
}

namespace mdlGridEx {

// The statement in the opposite order, for the pages past the middle of its record set rs: read from
// the end by a small offset instead of skipping nearly every row. Only where the order is plain
// columns and names every row (the record set's tie-breaker, else the table's one key field last),
// so that the rows come exactly as the forward order read backwards; empty otherwise.
QString ReversedQuery(const QString& sql, const vdb::Recordset& rs);

// A connection to the database `like` reaches, for work on a thread beside the window: one an ended
// list's worker or an earlier such work kept, else a new one, not yet open. *kept says it was kept
// (a server may have ended it meanwhile). It does not wait for those still being opened ahead: it
// may be called on the window's thread.
std::unique_ptr<vdb::Vollex11Conn> TakeKeptConnection(const vdb::Vollex11Conn& like, bool* kept);
// Keeps an open connection, outside any transaction, for the next list or work on the database `like`
// reaches; closed once it stays idle, or with QueryRows::CloseIdleConnections.
void KeepConnection(const vdb::Vollex11Conn& like, std::unique_ptr<vdb::Vollex11Conn> conn);
// Opens, on a thread, connections to the database `like` reaches until three are kept for the next
// list (its worker, its count, a read beside it), each having run the statements of warm, and keeps
// them as ended workers' are: a server session's start and its first catalogue look-ups (a file's
// schema read) then come before the first list, not while its window is made and painted. A worker
// asking for a connection meanwhile waits for one of these.
void PrepareConnections(const vdb::Vollex11Conn& like, const QStringList& warm = {});
// The field each column of a grid shows, found by the column's key: asked for every cell painted.
// The key is compared each time (a column may be given another); a field found is kept, as a list's
// fields are only ever added to.
class ColumnFields {
public:
    template <class Lookup> int Of(int col, const QString& key, Lookup&& fieldOf) {
        const size_t c = size_t(col);
        if (c < m_cols.size() && m_cols[c].first == key) return m_cols[c].second;
        const int f = fieldOf(key);
        if (f >= 0) {
            if (c >= m_cols.size()) m_cols.resize(c + 1);
            m_cols[c] = {key, f};
        }
        return f;
    }

private:
    std::vector<std::pair<QString, int>> m_cols;
};

// Whether the statement at `at` is "select [distinct|distinctrow|all] top <digit>" (whole words):
// a query that bounds its own rows.
bool SelectsTopAt(QStringView sql, qsizetype at);

class QueryRows final : public vgrid::FlexDataSource, public std::enable_shared_from_this<QueryRows> {
public:
    static constexpr int kPageSize = 300;

    // Reads the first page of sql on conn and starts the worker; null with *error when the first
    // read fails. firstRows: how many rows the first read takes (at most kPageSize); params: values
    // bound to the '?' placeholders of sql, on every read.
    // started: a list Start made for the same statement and values, whose worker has been counting
    // meanwhile; it is taken over (else it is left alone and a worker of the list's own starts), and
    // when its worker has no first page yet the list returns without rows (see FirstPending).
    static std::shared_ptr<QueryRows> Open(vdb::Vollex11Conn& conn, const QString& sql,
                                           QString* error = nullptr, int firstRows = kPageSize,
                                           const QVariantList& params = {},
                                           std::shared_ptr<QueryRows> started = nullptr);
    // Starts the worker on sql (the count, then the first page) before the window reads anything, for
    // an Open of the same statement to take over; dropping it stops the worker after its statement.
    static std::shared_ptr<QueryRows> Start(const vdb::Vollex11Conn& conn, const QString& sql,
                                            const QVariantList& params = {});
    // Reads every row of sql on a thread and kept connection of its own and hands them to done on the
    // application's thread (not called when the read fails).
    static void ReadAll(const vdb::Vollex11Conn& conn, const QString& sql,
                        std::function<void(QVector<QVector<QVariant>> rows)> done);
    // Whether Open would take this started list over for that statement and those values.
    bool StartedFor(const QString& sql, const QVariantList& params) const;
    // A list going out of use: its worker stops now, its rows are freed once the events waiting
    // now (the windows' paints among them) are handled.
    static void Retire(std::shared_ptr<QueryRows> list);
    ~QueryRows() override;
    QueryRows(const QueryRows&) = delete;
    QueryRows& operator=(const QueryRows&) = delete;

    // The record count once learned; until then the rows of the first read.
    int RowCount() const override;
    bool CountKnown() const { return m_countKnown; }
    // Cells by the grid's column keys: column 0 the row number, a withheld or unknown column empty.
    QString CellText(int row, int col) const override;
    QVariant CellValue(int row, int col) const override;

    // Whether the row's values have arrived.
    bool HasRow(int row) const;
    // The row's value of a field (by index), invalid when the row has not arrived.
    QVariant Value(int row, int field) const;
    // The row's values by field, null when the row has not arrived (its page is asked for then).
    const QVector<QVariant>* RowValues(int row) const { return rowAt(row); }
    int FieldCount() const { return m_fields.size(); }
    int FieldIndex(const QString& name) const; // -1 when missing
    QString FieldName(int field) const { return m_fields.value(field); }

    // The grid whose column keys name the fields (set by the loader before showing the rows).
    void SetGrid(vgrid::FlexGrid* grid) { m_grid = grid; }
    // Reads the list again: the count and the pages come anew, results of the old read are dropped.
    void Refresh();
    // The last failure of the worker (its connection or a read), empty when none.
    QString LastError() const { return m_error; }

    // The last n rows, read at once on conn from the end of the result while the count is not known
    // (the statement read backwards, which the worker learns as it opens the result); false when the
    // order cannot be read backwards or the worker has not learnt it yet, or the read fails. Once
    // the count arrives they are the rows of the pages they fill.
    bool ReadTail(vdb::Vollex11Conn& conn, int n);
    // The same read on a thread and connection of its own; `done` runs on the window's thread once
    // the rows are here (not when the count came first, the list was read again or the read
    // failed). False when it cannot be asked for now (as ReadTail).
    bool RequestTail(int n, std::function<void()> done);
    int TailRowCount() const { return int(m_tail.size()); }
    QVariant TailValue(int row, int field) const;
    const QVector<QVariant>* TailRowValues(int row) const {
        return row >= 0 && row < m_tail.size() ? &m_tail[row] : nullptr;
    }

    // Every row at once, read here on a connection of its own: for callers that store the rows
    // (editing a large list). Blocks until the read ends; false with LastError on failure.
    bool FetchAll();

    // Called on the window's thread after the count arrived and the grid was told.
    std::function<void()> whenCounted;
    // Whether Open returned before the taken-over worker had the first page: it comes later, telling
    // onRowCountChanged and onRowsChanged, or whenFirstFailed (the caller then reads the list anew).
    bool FirstPending() const { return m_firstPending; }
    std::function<void()> whenFirstFailed;

    // The sums of the fields over the whole result, handed to `done` on the window's thread: read by
    // the worker in one aggregate statement over the query (its bound values kept), or added up here
    // when every row is already here. A Null sum is 0; a failed read is logged and never handed on.
    void RequestSums(const QStringList& fields, std::function<void(const QVector<double>&)> done);

    // Workers of all lists still running (a closed list's worker ends after its statement).
    static int LiveWorkers();
    // Threads beside the lists' workers still running: ReadAll's, and those opening connections
    // ahead (PrepareConnections) not yet kept.
    static int SideReads();
    // Closes the connections ended workers keep for the next list (before the database is taken away).
    static void CloseIdleConnections();

    // Test and benchmark hook: the number of page reads the worker left unread as stale.
    int DroppedRequests() const;
    // Test and benchmark hook: while held, the worker reads no page (requests queue up as they would
    // behind a slow server).
    void HoldPages(bool held);
    // Test hook: while held, a worker starting reads nothing yet (as behind a slow server).
    static void HoldOpenings(bool held);
    // Test hook: while held, no count is made (as behind a slow server): a count's connection is
    // open, and on a file stopped with its list, but its statement has not begun.
    static void HoldCounts(bool held);
    // Test hook: the counts waiting in that hold.
    static int CountsHeld();
    // Test hook: runs fn on each connection ended workers keep for the next list.
    static void WithIdleConnections(const std::function<void(vdb::Vollex11Conn&)>& fn);
    // Test hook: called with a list's statement each time its rows are read, on the reading thread.
    static void SetReadHook(std::function<void(const QString& sql)> hook);
    // Test hook: called on the counting thread with the count's connection, set up for the count,
    // just before a list's count is made.
    static void SetCountHook(std::function<void(vdb::Vollex11Conn& conn)> hook);

    struct Shared; // what the list and its worker share

private:
    // The statement read backwards, when the last rows can be asked for now; empty when not.
    QString tailStatement(int n) const;
    using Page = QVector<QVector<QVariant>>;
    QueryRows() = default;
    // Counts the worker live and makes its thread; launch() makes the thread of one counted already.
    void start();
    void launch();
    // firstHeld: the list holds the first page, read in the order of the later ones, and the
    // statement read backwards (empty when it cannot be) is known from that read.
    void startWorker(const vdb::Vollex11Conn& conn, const QString& text, const QVariantList& params,
                     bool firstHeld = false, const QString& reversed = QString());
    void stopWorker();
    enum class FirstPage { Taken, Pending, Failed };
    // The started worker's first page taken over; with await, Pending when it is not there yet (it
    // is handed over when it comes, see deliverFirst).
    FirstPage takeFirstPage(bool await);
    void deliverFirst();
    void want(int page) const;
    const QVector<QVariant>* rowAt(int row) const;
    int fieldOfCol(int col) const;
    void deliverCount(int generation, int count);
    void deliverPage(int generation, int page, Page rows);
    void deliverError(int generation, const QString& error);
    void deliverSums(int generation, const QVector<double>& sums);
    void deliverTail(int generation, const QStringList& fields, Page rows, const std::function<void()>& done);

    std::shared_ptr<Shared> m_shared;
    QString m_sql;
    int m_pageSize = kPageSize;
    int m_generation = 0;
    QStringList m_fields;
    QHash<QString, int> m_fieldIndex; // lower-case name -> field
    int m_count = 0;
    bool m_countKnown = false;
    bool m_firstPending = false;
    mutable QHash<int, Page> m_pages;
    Page m_tail; // the last rows, read before the count was known
    mutable QHash<int, bool> m_asked; // pages asked for and not arrived
    mutable ColumnFields m_colFields;
    QPointer<vgrid::FlexGrid> m_grid;
    QString m_error;
    std::function<void(const QVector<double>&)> m_sumsDone;
};

} // namespace mdlGridEx
