// Loading record sets into grids by the field-to-column rule.
#include "data/grid_load.h"

#include "app/main_window_link.h"
#include "core/dates.h"
#include "core/error_block.h"
#include "core/text_convert.h"
#include "data/grid_apply.h"
#include "data/grid_source.h"
#include "platform/db/db_error.h"
#include "platform/db/recordset.h"
#include "platform/db/vollex11_conn.h"
#include "platform/grid/flex_grid.h"

#include <QPointer>
#include <cmath>

namespace mdlGridEx {
namespace {

// Row count from which a plain load is served by a data source instead of stored cells; at 5000, a
// list of 4999 rows is stored and one of 5000 is not. Zero or less turns both virtual paths off.
int gVirtualThreshold = 5000;

constexpr int kErrBadIndex = 381;

// Drawing off while rows are written, back as it was however the load ends.
struct RedrawHold {
    vgrid::FlexGrid* grid;
    // The earlier state is kept rather than assuming drawing was on: a load nested in a caller
    // that had already switched drawing off must leave it off.
    bool was;
    explicit RedrawHold(vgrid::FlexGrid* g) : grid(g), was(g->Redraw()) { grid->SetRedraw(false); }
    ~RedrawHold() { grid->SetRedraw(was); }
};

// The progress bar moves only when its whole percentage changes.
struct Progress {
    bool on;
    int total;
    int last = -1;
    Progress(bool show, int count) : on(show), total(count) {}
    // Rounds n of total to a whole percentage. With 300 records, record 1 gives 0 and is reported
    // because last starts at -1, record 2 gives 1, and record 4 gives 1 again and is skipped. The
    // check on total also keeps the division away from zero.
    void At(int n) {
        if (!on || total <= 0) return;
        const int pct = int(std::nearbyint(double(n) * 100.0 / double(total)));
        if (pct == last) return;
        last = pct;
        mdlMainWnd::SetProgressValue(pct);
    }
};

// The rows of a record set shown as the grid's data rows; the page the view asks for is fetched
// by the record set. Columns are found by key at each look-up, so moving columns keeps them right.
class RecordsetRows final : public vgrid::FlexDataSource {
public:
    // The count is read from m_rs because rs has been moved from by then, which relies on m_rs
    // being declared before m_count. It is taken once, so the row count stays fixed for the life
    // of the source.
    RecordsetRows(RecordsetPtr rs, vgrid::FlexGrid* grid)
        : m_rs(std::move(rs)), m_grid(grid), m_count(m_rs->RecordCount()) {}

    int RowCount() const override { return m_count; }

    // row counts data rows from 0, while col is a grid column, so column 0 is answered with the
    // row number and needs no record. A withheld column gives empty text even though the record
    // set holds its value.
    QString CellText(int row, int col) const override {
        if (col == 0) return QString::number(row + 1);
        if (!m_grid || col >= m_grid->Cols() || IsColWithheld(m_grid, col)) return {};
        const int field = fieldOf(m_grid->ColKey(col));
        if (field < 0) return {};
        const QVector<QString>* texts = rowTexts(row);
        return texts && field < texts->size() ? texts->at(field) : QString();
    }

private:
    RecordsetPtr m_rs;
    // Becomes null when the grid is destroyed, which CellText checks before it looks up a column.
    QPointer<vgrid::FlexGrid> m_grid;
    int m_count;
    mutable QHash<QString, int> m_fields; // lower-case key -> field, -1 none
    mutable QHash<int, QVector<QString>> m_rows;

    // Misses are cached as -1 as well, so a column without a matching field costs one look-up and
    // not one per painted cell.
    int fieldOf(const QString& key) const {
        const QString k = key.toLower();
        auto it = m_fields.constFind(k);
        if (it != m_fields.constEnd()) return *it;
        const int f = key.isEmpty() ? -1 : m_rs->FieldIndex(key);
        m_fields.insert(k, f);
        return f;
    }

    // Converts the whole record at once, so the other cells of the row come from the cache. The
    // pointer leads into m_rows and holds only until the next call that adds a row. A failed read
    // returns null and is not cached, so the next request tries again.
    const QVector<QString>* rowTexts(int row) const {
        auto it = m_rows.constFind(row);
        if (it != m_rows.constEnd()) return &*it;
        QVector<QString> texts;
        try {
            m_rs->SetAbsolutePosition(row + 1);
            const int n = m_rs->FieldCount();
            texts.reserve(n);
            for (int f = 0; f < n; ++f)
                texts.push_back(GridCellText(m_rs->Value(f)));
        } catch (const std::exception&) {
            return nullptr;
        }
        // Clearing comes before the insert, so the row about to be returned survives and the cache
        // holds at most 1024 rows.
        if (m_rows.size() >= 1024) m_rows.clear(); // a few screens' worth is enough
        return &*m_rows.insert(row, std::move(texts));
    }
};

// The row-number column's width for the grid's rows (a source's count, as the grid may still be
// taking its rows in).
int rowNoColWidth(const vgrid::FlexGrid* grid) {
    const int rows = grid->DataSource() ? grid->FixedRows() + grid->DataSource()->RowCount() : grid->Rows();
    const int digits = int(QString::number(rows).size());
    // One digit gets 250 twips and each further digit 125 more: 5000 data rows under one fixed row
    // make 5001, four digits, so 250 + 375 = 625.
    return 250 + 125 * (digits - 1);
}

// A data source supplies all data rows of the grid, so it suits only a load that replaces
// everything with plain rows: appending, inserting, paging, outline levels and subtotals need
// stored rows.
bool canLoadVirtually(const vgrid::FlexGrid* grid, const vdb::Recordset* rs, bool bClear, int level,
                      bool bSubtotal, int insertMode, int pageSize) {
    Q_UNUSED(grid);
    return gVirtualThreshold > 0 && bClear && level == 0 && !bSubtotal && insertMode < 1 && pageSize == 0 &&
           rs->RecordCount() >= gVirtualThreshold;
}

void loadVirtually(vgrid::FlexGrid* grid, vdb::Recordset* rs) {
    grid->SetRows(grid->FixedRows());
    // The source gets a clone because it moves to another record whenever the grid asks for a row
    // not yet cached, while the caller's record set is left at its end below.
    grid->SetDataSource(std::make_shared<RecordsetRows>(rs->Clone(), grid));
    mdlMainWnd::SetProgressValue(100);
    GridFitRowNoCol(grid);
    // As after a load record by record: the record set is left at its end.
    rs->MoveLast();
    rs->MoveNext();
}

} // namespace

namespace {

QString numberText(double v) {
    return mdlConvert::GeneralText15(v);
}

} // namespace

// The one conversion from field value to cell text for the stored and the record-set-backed rows
// here, so a list reads the same whichever way it was loaded. Invalid and null values become empty
// text.
QString GridCellText(const QVariant& value) {
    if (!value.isValid() || value.isNull()) return {};
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::Double:
    case QMetaType::Float:
        return numberText(value.toDouble());
    case QMetaType::QDate:
        return FmtDate(value.toDate());
    case QMetaType::QDateTime: {
        const QDateTime dt = value.toDateTime();
        // A time of exactly midnight is dropped, so such a value looks the same as a pure date.
        return dt.time() == QTime(0, 0) ? FmtDate(dt.date()) : FmtDateTime(dt);
    }
    case QMetaType::QTime:
        return value.toTime().toString(QStringLiteral("HH:mm:ss"));
    default:
        return value.toString();
    }
}

namespace {
// Works for both record sets and query rows, as it needs only FieldIndex. It pairs grid columns
// with field numbers before the rows are written; the pairs go stale if columns are moved
// afterwards. Columns that are fixed, withheld, without a key or without a field are left out and
// stay unwritten.
template <class Fields> QVector<FieldColumn> matchFieldColumns(const vgrid::FlexGrid* grid, const Fields& fields) {
    QVector<FieldColumn> cols;
    for (int i = grid->FixedCols(); i < grid->Cols(); ++i) {
        const QString key = grid->ColKey(i);
        if (key.isEmpty() || IsColWithheld(grid, i)) continue;
        const int f = fields.FieldIndex(key);
        if (f >= 0) cols.push_back({i, f});
    }
    return cols;
}
} // namespace

QVector<FieldColumn> MatchFieldColumns(const vgrid::FlexGrid* grid, const vdb::Recordset& rs) {
    return matchFieldColumns(grid, rs);
}
QVector<FieldColumn> MatchFieldColumns(const vgrid::FlexGrid* grid, const vdb::RowsRead& rows) {
    return matchFieldColumns(grid, rows);
}

// The skip wraps each cell separately, so one cell that fails with a listed error does not cost
// the rest of the row.
void WriteFieldColumns(vgrid::FlexGrid* grid, const vdb::Recordset& rs, const QVector<FieldColumn>& cols,
                       int r) {
    for (const FieldColumn& fc : cols)
        vdb::SkipFailure({kErrBadIndex, vb::ErrNo::ItemNotFound},
                         [&] { grid->SetTextMatrix(r, fc.col, GridCellText(rs.Value(fc.field))); });
}

// Turns rows served by a data source into stored cells and does nothing when there is no source,
// so the loaders and row inserters can call it before they change rows. Only cell text is carried
// over.
void MaterializeVirtualRows(vgrid::FlexGrid* grid) {
    if (!grid || !grid->DataSource()) return;
    // Rows of a large list that have not arrived are read now: the grid is about to store them all.
    if (auto* query = dynamic_cast<QueryRows*>(grid->DataSource())) query->FetchAll();
    const int fixed = grid->FixedRows(), rows = grid->Rows(), cols = grid->Cols();
    QVector<QStringList> texts;
    texts.reserve(rows - fixed);
    // All texts are copied out first, because cutting the grid to its fixed rows below detaches
    // the source they come from.
    for (int r = fixed; r < rows; ++r) {
        QStringList row;
        row.reserve(cols);
        for (int c = 0; c < cols; ++c)
            row << grid->TextMatrix(r, c);
        texts.push_back(std::move(row));
    }
    RedrawHold hold(grid);
    grid->SetRows(fixed); // leaves virtual mode
    grid->SetRows(rows);
    for (int i = 0; i < texts.size(); ++i)
        for (int c = 0; c < cols; ++c)
            if (!texts[i][c].isEmpty()) grid->SetTextMatrix(fixed + i, c, texts[i][c]);
}

// Takes one of two paths: a large plain load is handed to a data source, anything else is written
// record by record. An insertMode below 1 appends at the end; 1 or more inserts below the current
// row. A pageSize of 0 starts at the first record, otherwise loading starts at the given page.
void LoadGridByRs(vgrid::FlexGrid* grid, vdb::Recordset* rs, bool bClear, int level, bool bSubtotal,
                  int insertMode, int page, int pageSize) {
    if (!grid || !rs) return;
    if (!bSubtotal) mdlMainWnd::SetProgressOn(QStringLiteral("开始加载数据"));
    ErrorBlock("mdlGridEx", "LoadGridByRs", {}, [&] {
        const int total = rs->RecordCount();
        if (bClear) grid->SetRows(grid->FixedRows());
        // Comes after the clearing, so an empty record set still empties the grid when bClear is
        // set.
        if (total < 1) return;
        if (canLoadVirtually(grid, rs, bClear, level, bSubtotal, insertMode, pageSize)) {
            loadVirtually(grid, rs);
            return;
        }
        MaterializeVirtualRows(grid);
        if (pageSize != 0) {
            rs->SetPageSize(pageSize);
            rs->SetAbsolutePage(page);
        } else {
            rs->MoveFirst();
        }
        const QVector<FieldColumn> cols = MatchFieldColumns(grid, *rs);
        Progress progress(!bSubtotal, total);
        RedrawHold hold(grid);
        const bool append = insertMode < 1;
        // Appended rows are made in one step; rows not reached when a load fails are dropped again.
        const int first = grid->Rows();
        // Counts the records from the current position to the end: 120 records read from position
        // 101 make 120 - 101 + 1 = 20 rows.
        if (append) grid->SetRows(first + (total - rs->AbsolutePosition() + 1));
        int next = first, n = 0;
        try {
            while (!rs->EOF_()) {
                int r = 0;
                if (append) {
                    // Covers a record set that yields more records than it counted; the opposite
                    // case is trimmed after the loop.
                    if (next >= grid->Rows()) grid->SetRows(next + 1);
                    r = next++;
                } else {
                    // The inserted row becomes the current one, so the next record goes below it
                    // and the records keep their order.
                    r = mdlFile::GetGridCurRow(grid, true);
                }
                vdb::SkipFailure({kErrBadIndex, vb::ErrNo::ItemNotFound}, [&] {
                    grid->SetTextMatrix(r, 0, QString::number(r - grid->FixedRows() + 1));
                });
                WriteFieldColumns(grid, *rs, cols, r);
                vdb::SkipFailure({kErrBadIndex, vb::ErrNo::ItemNotFound}, [&] {
                    grid->SetIsSubtotal(r, bSubtotal);
                    grid->SetRowOutlineLevel(r, level);
                });
                progress.At(++n);
                rs->MoveNext();
            }
        } catch (...) {
            // next has already moved past the row being written, so a row that failed halfway
            // stays and the untouched ones behind it go.
            if (append && next < grid->Rows()) grid->SetRows(next);
            throw;
        }
        if (append && next < grid->Rows()) grid->SetRows(next);
        GridFitRowNoCol(grid);
    });
    // Stands outside the block: the early returns above leave only the lambda, so the empty and
    // the virtual load also reach this line.
    if (!bSubtotal) mdlMainWnd::SetProgressOff();
}

// A plain load opens the query page by page and shows it through ShowQueryRows; with outline
// levels, subtotals or appending, the whole record set is opened and passed to LoadGridByRs. When
// the query cannot be opened, the failure is logged and the grid keeps its present rows.
void LoadGridBySQL(vgrid::FlexGrid* grid, vdb::Vollex11Conn& conn, const QString& sql, bool bClear, int level,
                   bool bSubtotal) {
    if (grid && gVirtualThreshold > 0 && bClear && level == 0 && !bSubtotal) {
        // A plain load: the first page at once, the rest as the grid shows it (see grid_source.h).
        QString error;
        std::shared_ptr<QueryRows> rows;
        ErrorBlock("mdlGridEx", "LoadGridBySQL", {}, [&] {
            // A threshold below the normal page size makes the pages smaller too.
            rows = QueryRows::Open(conn, sql, &error, std::min(gVirtualThreshold, QueryRows::kPageSize));
        });
        if (!rows) {
            mdlFile::WriteErrorLog("mdlGridEx", QStringLiteral("LoadGridBySQL"),
                                   QStringLiteral("[数据库应该升级]") + sql,
                                   error.isEmpty() ? conn.LastError() : error);
            return;
        }
        mdlMainWnd::SetProgressOn(QStringLiteral("开始加载数据"));
        ShowQueryRows(grid, rows);
        mdlMainWnd::SetProgressValue(100);
        mdlMainWnd::SetProgressOff();
        return;
    }
    RecordsetPtr rs;
    ErrorBlock("mdlGridEx", "LoadGridBySQL", {}, [&] { rs = conn.OpenRecordset(sql); });
    if (!rs) {
        mdlFile::WriteErrorLog("mdlGridEx", QStringLiteral("LoadGridBySQL"),
                               QStringLiteral("[数据库应该升级]") + sql, conn.LastError());
        return;
    }
    LoadGridByRs(grid, rs.get(), bClear, level, bSubtotal, 0, 0, 0);
    rs->Close();
}

// Shows an opened query either as stored rows, when it is complete and short, or as the grid's
// data source. The caller may go on holding the rows.
void ShowQueryRows(vgrid::FlexGrid* grid, const std::shared_ptr<QueryRows>& rows) {
    if (!grid || !rows) return;
    ErrorBlock("mdlGridEx", "ShowQueryRows", {}, [&] {
        // A list the grid alone held goes after the new rows are shown: freeing its pages (every
        // value on its own) took longer than putting the new page on the grid.
        auto previous = std::dynamic_pointer_cast<QueryRows>(grid->DataSourcePtr());
        // Two owners means the grid and this local pointer. More means somebody else still uses
        // the old list, and the same list shown again must stay alive, so in both cases nothing is
        // retired.
        if (previous == rows || previous.use_count() != 2) previous.reset();
        // Makes the grid let go of its old source, which leaves previous as the last owner to hand
        // to Retire.
        grid->SetRows(grid->FixedRows());
        QueryRows::Retire(std::move(previous));
        rows->SetGrid(grid);
        if (rows->CountKnown() && rows->RowCount() < gVirtualThreshold) {
            // Every row is here and the list is short: stored rows, which callers may change.
            QVector<FieldColumn> cols;
            for (int i = grid->FixedCols(); i < grid->Cols(); ++i) {
                const QString key = grid->ColKey(i);
                if (key.isEmpty() || IsColWithheld(grid, i)) continue;
                const int f = rows->FieldIndex(key);
                if (f >= 0) cols.push_back({i, f});
            }
            RedrawHold hold(grid);
            const int first = grid->FixedRows();
            grid->SetRows(first + rows->RowCount());
            for (int r = 0; r < rows->RowCount(); ++r) {
                vdb::SkipFailure({vgrid::ErrBadIndex, vb::ErrNo::ItemNotFound}, [&] { grid->SetTextMatrix(first + r, 0, QString::number(r + 1)); });
                for (const FieldColumn& fc : cols)
                    vdb::SkipFailure({vgrid::ErrBadIndex, vb::ErrNo::ItemNotFound}, [&] {
                        grid->SetTextMatrix(first + r, fc.col, GridCellText(rows->Value(r, fc.field)));
                    });
            }
        } else {
            grid->SetDataSource(rows);
            // The row-number column widens when the count arrives.
            rows->whenCounted = [g = QPointer<vgrid::FlexGrid>(grid)] {
                if (g) GridFitRowNoCol(g);
            };
        }
        // While the count is still to come, the first page's rows say nothing of the width: the
        // column only widens then (narrowed, it would widen again when the count came, the columns
        // jumping to the left and back on every new list).
        if (rows->CountKnown() || rowNoColWidth(grid) > grid->ColWidth(0)) GridFitRowNoCol(grid);
    });
}

// Adds records whose first data column has a value not yet met in this call; rows already in the
// grid are not compared. Reading starts at the record set's current position and, unless it is
// empty, ends with it back on the first record.
void LoadGridByRsEx(vgrid::FlexGrid* grid, vdb::Recordset* rs, bool bClear) {
    if (!grid || !rs) return;
    ErrorBlock("mdlGridEx", "LoadGridByRsEx", {}, [&] {
        if (bClear) grid->SetRows(grid->FixedRows());
        MaterializeVirtualRows(grid);
        const QVector<FieldColumn> cols = MatchFieldColumns(grid, *rs);
        // Stays -1 when there is no data column, or the first one is withheld or has no field;
        // then no duplicates are dropped.
        const int keyField = grid->FixedCols() < grid->Cols() && !IsColWithheld(grid, grid->FixedCols())
                                 ? rs->FieldIndex(grid->ColKey(grid->FixedCols()))
                                 : -1;
        QSet<QString> seen;
        while (!rs->EOF_()) {
            bool fresh = true;
            if (keyField >= 0) {
                // An empty value gives the key "K" and counts like any other, so of several
                // records with a blank first column only the first is added.
                const QString v = GridCellText(rs->Value(keyField)) + u'K';
                fresh = !seen.contains(v);
                if (fresh) seen.insert(v);
            }
            if (fresh) {
                grid->SetRows(grid->Rows() + 1);
                const int r = grid->Rows() - 1;
                grid->SetTextMatrix(r, 0, QString::number(r));
                WriteFieldColumns(grid, *rs, cols, r);
            }
            rs->MoveNext();
        }
        if (!rs->IsEmpty()) rs->MoveFirst();
    });
}

// Sets the width outright, so the column can narrow as well as widen.
void GridFitRowNoCol(vgrid::FlexGrid* grid) {
    grid->SetColWidth(0, rowNoColWidth(grid));
}

// Adds a node related to the given row, or to the current one when row is 0, and returns the new
// row's index, 0 on failure. Each step swallows its own errors, so a failed height look-up, for
// example, does not prevent the adding.
int GridAddNodeRow(vgrid::FlexGrid* grid, int& relation, int row) {
    if (!grid) return 0;
    MaterializeVirtualRows(grid);
    auto quiet = [](auto&& body) {
        try {
            body();
        } catch (const std::exception&) {
        }
    };
    quiet([&] {
        if (grid->Row() < 0) grid->SetRow(grid->FixedRows());
    });
    quiet([&] {
        if (row == 0) row = grid->Row();
    });
    int height = 0;
    // Remembered so that the new row gets the height of the current one; 0 means there is none to
    // copy.
    quiet([&] { height = grid->Row() == 0 ? 0 : grid->RowHeight(grid->Row()); });
    int added = 0;
    quiet([&] {
        if (grid->Rows() != grid->FixedRows() && grid->Row() >= grid->FixedRows()) {
            added = grid->GetNode(row).AddNode(relation, QString()).Row();
        } else {
            // Without a data row as the current one there is no node to attach to, so a top-level
            // node is placed as the first data row.
            grid->AddItem(QString(), grid->FixedRows());
            added = grid->FixedRows();
            grid->SetIsSubtotal(added, true);
            grid->SetRowOutlineLevel(added, 0);
        }
    });
    if (added < 0) added = 0;
    quiet([&] {
        if (height != 0 && added > 0) grid->SetRowHeight(added, height);
    });
    return added;
}

// Applies to all grids at once and returns the former value, so a caller can restore it.
int SetVirtualLoadThreshold(int records) {
    const int old = gVirtualThreshold;
    gVirtualThreshold = records;
    return old;
}

} // namespace mdlGridEx

namespace mdlFile {

// Inserts an empty row at the current one, makes it current and returns its index, 0 on failure.
// With one fixed row and row 3 current, bAfter gives row 4; without it the new row takes index 3
// and the old one moves down.
int GetGridCurRow(vgrid::FlexGrid* grid, bool bAfter) {
    if (!grid) return 0;
    mdlGridEx::MaterializeVirtualRows(grid);
    auto quiet = [](auto&& body) {
        try {
            body();
        } catch (const std::exception&) {
        }
    };
    quiet([&] {
        if (grid->Row() < 0) grid->SetRow(0);
    });
    int height = -1;
    quiet([&] {
        if (grid->Row() != 0) height = grid->RowHeight(grid->Row());
    });
    // The fallback is the first data row; it stands when the grid has no data rows or the current
    // row is a header without a hint line below it.
    int at = grid->FixedRows();
    quiet([&] {
        const int cur = grid->Row();
        if (grid->Rows() > grid->FixedRows() && cur >= grid->FixedRows()) {
            at = bAfter ? cur + 1 : cur;
        } else if (grid->Rows() > grid->FixedRows() && grid->Cols() > 1) {
            // A first row in the tool-tip colour is a hint line the new row goes below.
            constexpr quint32 kToolTipBack = 0x80000018u;
            const QVariant back = grid->Cell(6, grid->FixedRows(), 1, grid->FixedRows(), grid->Cols() - 1);
            if (back.isValid() && back.toUInt() == kToolTipBack) at = grid->FixedRows() + 1;
        }
    });
    int result = 0;
    quiet([&] {
        grid->AddItem(QString(), at);
        // Repeated calls depend on this: LoadGridByRs inserts a run of records by calling again
        // with the last new row as the current one.
        grid->SetRow(at);
        result = at;
    });
    quiet([&] {
        if (height >= 0 && result > 0) grid->SetRowHeight(result, height);
    });
    return result;
}

} // namespace mdlFile
