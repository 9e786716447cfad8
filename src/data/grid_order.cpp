// Row order kept in OrderNo, running numbers, and the Enter key in entry grids.
#include "data/grid_order.h"

#include "app/busy_cursor.h"
#include "app/main_window_link.h"
#include "app/session.h"
#include "core/error_block.h"
#include "core/text_convert.h"
#include "data/grid_select.h"
#include "data/material_line.h"
#include "data/record_ids.h"
#include "platform/db/vollex11_conn.h"
#include "platform/grid/flex_grid.h"

#include <cmath>

namespace mdlGridEx {
namespace {

using vgrid::FlexGrid;

// The record ID in the text of the "ID" column, as a whole number; a text that is none stops the
// caller (a total row at the end of the grid has none).
int idOfRow(const FlexGrid* grid, int row) {
    const int c = grid->ColIndex(QStringLiteral("ID"));
    // ColIndex gives a number below 0 for a missing key, so the error is raised before that number
    // could be used to read a cell.
    if (c < 0) vb::Err().Raise(vgrid::ErrBadIndex, QStringLiteral("没有 ID 列"));
    const auto id = mdlConvert::WholeOf(grid->TextMatrix(row, c));
    if (!id) vb::Err().Raise(vb::ErrNo::TypeMismatch, QStringLiteral("类型不匹配：第 %1 行的 ID").arg(row));
    return *id;
}

// Turns a failed statement into a raised error, so that the callers' code stops before it reaches
// its Commit.
void exec(vdb::Vollex11Conn& conn, const QString& sql, const QVariantList& params) {
    if (!conn.ExecuteP(sql, params, 600)) vdb::RaiseDbError(conn);
}

// Order numbers stored a batch of rows at a time, one statement per batch, so that renumbering a
// long list costs few statements. IDs and numbers are the program's own whole numbers.
class OrderWriter {
public:
    // Only a reference to the connection is kept, so the connection must outlive the writer. The
    // table name goes into the statement text as it is given.
    OrderWriter(vdb::Vollex11Conn& conn, const QString& table) : m_conn(conn), m_table(table) {}
    void Add(int id, int orderNo) {
        // The row that fills the batch sends it at once. Rows of an unfilled batch stay here until
        // the caller calls Flush, since nothing sends them on destruction: 120 rows go out as 50
        // and 50 from Add and 20 from the last Flush.
        m_rows.push_back({id, orderNo});
        if (m_rows.size() >= kBatch) Flush();
    }
    void Flush() {
        // Without rows the statement would have a Case with no branch and an empty In list, which
        // is not valid SQL.
        if (m_rows.isEmpty()) return;
        // Rows (7, 1) and (9, 2) become "Set OrderNo=Case ID When 9 Then 2 When 7 Then 1 End Where
        // ID In (9,7)".
        QString sql = QStringLiteral("Update ") + m_table + QStringLiteral(" Set OrderNo=Case ID");
        QStringList ids;
        // The first matching branch wins: the row stored last for an ID comes first.
        for (auto it = m_rows.crbegin(); it != m_rows.crend(); ++it) {
            sql += QStringLiteral(" When %1 Then %2").arg(it->first).arg(it->second);
            ids << QString::number(it->first);
        }
        // The Case has no Else, so without this condition the OrderNo of every record not in the
        // batch would become Null.
        sql += QStringLiteral(" End Where ID In (") + ids.join(QLatin1Char(',')) + QLatin1Char(')');
        // The statement text already holds the batch. Clearing before the call means a raised
        // error leaves no rows behind to be sent again with the next batch.
        m_rows.clear();
        exec(m_conn, sql, {});
    }

private:
    static constexpr qsizetype kBatch = 50;
    vdb::Vollex11Conn& m_conn;
    QString m_table;
    QVector<QPair<int, int>> m_rows;
};

// The new place of the current row for a position word.
int positionOf(const FlexGrid* grid, const QString& word) {
    const QString w = word.toLower();
    const int cur = grid->Row();
    if (w == QLatin1String("first") || w == QLatin1String("top")) return grid->FixedRows();
    // Held at the first data row, so "up" on that row gives the row itself and the caller moves
    // nothing.
    if (w == QLatin1String("pre") || w == QLatin1String("up")) return std::max(cur - 1, grid->FixedRows());
    if (w == QLatin1String("next") || w == QLatin1String("down"))
        return cur + 1 >= grid->Rows() - 1 ? grid->Rows() - 1 : cur + 1;
    if (w == QLatin1String("last") || w == QLatin1String("bottom")) return grid->Rows() - 1;
    // An unknown word names the present place; the callers then renumber without a move.
    return cur;
}

void moveToPosition(FlexGrid* grid, const QString& word) {
    // The rows are made real before one of them is moved. The current row is read only afterwards,
    // because the positions below are worked out from it.
    MaterializeKeepingCell(grid);
    const int cur = grid->Row();
    const int pos = positionOf(grid, word);
    if (pos != cur) grid->SetRowPosition(cur, pos);
    grid->SetRow(pos);
    // A grid without a current column can report a negative one; column 0 is shown then.
    grid->ShowCell(grid->Row(), std::max(grid->Col(), 0));
    // A row that is still at or below the last visible one after ShowCell is scrolled to the top
    // of the view.
    if (grid->Row() >= grid->BottomRow()) grid->SetTopRow(grid->Row());
}

// Takes the progress display off on every way out of a function. The callers declare it ahead of
// their ErrorBlock, so it goes after the block has dealt with an error.
struct ProgressOff {
    ~ProgressOff() { mdlMainWnd::SetProgressOff(); }
};

// The first visible column right of c; -1 when there is none.
int nextVisibleCol(const FlexGrid* grid, int c) {
    for (int i = c + 1; i < grid->Cols(); ++i)
        if (!grid->ColHidden(i)) return i;
    return -1;
}

void gotoCol(FlexGrid* grid, const char* key) {
    const int c = grid->ColIndex(QString::fromLatin1(key));
    // A missing column (-1) or column 0, which holds the running number, leaves the cursor where
    // it is and opens no editor.
    if (c < 1) return;
    grid->SetCol(c);
    grid->ShowCell(grid->Row(), c);
    grid->EditCell();
}

void gotoNextRow(FlexGrid* grid) {
    // Enter on the last row makes a new one. The row gets an empty material record at once, so
    // code that asks for the row's record finds one before a code is typed.
    if (grid->Row() == grid->Rows() - 1) {
        MaterializeKeepingCell(grid);
        grid->SetRows(grid->Rows() + 1);
        SetRowRecord(grid, grid->Rows() - 1, std::make_shared<clsMtl>());
    }
    grid->SetRow(grid->Row() + 1);
    gotoCol(grid, "CLCode");
}

} // namespace

void ProcGridMove(FlexGrid* grid, int moveType, bool bStore, vdb::Vollex11Conn& conn, const QString& table) {
    if (!grid) return;
    BusyCursor busy;
    // The drawing state is remembered rather than assumed on, so a caller that had switched it off
    // still has it off afterwards. The returns inside the block leave only the block, so the
    // restoring line is reached after them too.
    const bool redraw = grid->Redraw();
    grid->SetRedraw(false);
    ErrorBlock("mdlGridEx", "ProcGridMove", QStringLiteral("MoveType = %1").arg(moveType), [&] {
        // A type outside 2 to 5 moves and stores nothing and goes straight on to making the first
        // selected row current.
        const bool known = moveType >= MoveType::Up && moveType <= MoveType::Bottom;
        if (known) {
            const int row = grid->Row();
            if (row < grid->FixedRows()) return;
            if (moveType == MoveType::Up && row == grid->FixedRows()) return;
            MaterializeKeepingCell(grid);
            int to = row, count = 1;
            if (grid->IsSubtotal(row)) {
                // An outline row moves with the rows below it, among its siblings.
                if (moveType == MoveType::Down && grid->GetNodeRow(row, vgrid::NodeRel::LastSibling) == row)
                    return;
                vgrid::FlexNode node = grid->GetNode(row);
                // The size of the subtree is taken before the move, because afterwards this index
                // may belong to another node.
                count = grid->NodeEnd(row) - row;
                if (!node.Move(moveType)) return;
                to = node.Row();
            } else {
                // A plain row among plain rows.
                to = moveType == MoveType::Up     ? row - 1
                     : moveType == MoveType::Down ? row + 1
                     : moveType == MoveType::Top  ? grid->FixedRows()
                                                  : grid->Rows() - 1;
                // Covers the moves that lead nowhere: Top on the first data row and Bottom on the
                // last give the same row, Down on the last gives an index past the end.
                if (to == row || to >= grid->Rows()) return;
                grid->SetRowPosition(row, to);
            }
            // The rows between the old and the new place (of the subtree), both included.
            int first = std::min(row, to);
            // A subtree of 3 rows moved from row 3 to row 7 now fills 7 to 9, so 3 to 9 are
            // renumbered (7 + 3 - 1 = 9). Moved back from 7 to 3 the range is the same.
            int last = std::max(row, to) + count - 1;
            // RefreshOrderNo may write a table name into its argument, so it gets a copy.
            QString t = table;
            RefreshOrderNo(grid, first, last, bStore, conn, t);
        }
        if (grid->SelectedRows() > 0) grid->SetRow(grid->SelectedRow(0));
    });
    grid->SetRedraw(redraw);
}

void RefreshOrderNo(FlexGrid* grid, int& first, int& last, bool bStore, vdb::Vollex11Conn& conn,
                    QString& table) {
    if (!grid) return;
    ProgressOff off;
    ErrorBlock(
        "mdlGridEx", "RefreshOrderNo", [&] { return table; },
        [&] {
            mdlMainWnd::SetProgressOn(QStringLiteral("正在更新 序号"));
            if (table.isEmpty()) table = grid->Cell(vgrid::CellSetting::Data, 1, 1).toString();
            if (first == 0) first = grid->FixedRows();
            if (last == 0) last = grid->Rows() - 1;
            const int span = last == first ? 1 : last - first;
            const int idCol = grid->ColIndex(QStringLiteral("ID"));
            // The transaction exists only when storing; without bStore just column 0 is rewritten
            // and the database is not touched.
            std::unique_ptr<vdb::TransGuard> trans;
            if (bStore) {
                trans = std::make_unique<vdb::TransGuard>(conn);
                if (!trans->Begun()) vdb::RaiseDbError(conn);
            }
            OrderWriter writer(conn, table);
            for (int i = first; i <= last; ++i) {
                grid->SetTextMatrix(i, 0, QString::number(i));
                if (bStore) {
                    // The ID comes from the row's record if it has one, whose OrderNo is kept in
                    // step, else from the row data, and if that is 0 from the text of the ID
                    // column.
                    if (RowRecordPtr rec = RowRecordOf(grid, i)) {
                        rec->OrderNo = i;
                        writer.Add(rec->ID, i);
                    } else {
                        int id = grid->RowData(i).toInt();
                        if (id == 0 && idCol > 0)
                            id = int(std::nearbyint(mdlIndex::ReadIDNumber(grid->TextMatrix(i, idCol))));
                        writer.Add(id, i);
                    }
                }
                mdlMainWnd::SetProgressValue(int(std::nearbyint(double(i - first + 1) / span * 100)));
            }
            // The last unfilled batch is still in the writer and has to be sent before the commit,
            // or those rows would keep their old numbers.
            writer.Flush();
            if (trans && !trans->Commit()) vdb::RaiseDbError(conn);
        });
}

bool GridGotoPos(FlexGrid* grid, const QString& word, vdb::Vollex11Conn& conn, const QString& table) {
    ProgressOff off;
    return ErrorBlock("mdlGridEx", "GridGotoPos", {}, false, [&] {
        // The grid is rearranged first, because the loop below takes the new order from the rows
        // as they then stand.
        moveToPosition(grid, word);
        mdlMainWnd::SetProgressOn(QStringLiteral("正在进行新的排序，请稍后！"));
        const int orderCol = grid->ColIndex(QStringLiteral("OrderNo"));
        vdb::TransGuard trans(conn);
        if (!trans.Begun()) vdb::RaiseDbError(conn);
        OrderWriter writer(conn, table);
        for (int i = grid->FixedRows(); i < grid->Rows(); ++i) {
            // The ID is read before anything is written for the row; a row without one raises, the
            // commit is not reached and the result is false.
            const int id = idOfRow(grid, i);
            if (orderCol >= 0) grid->SetTextMatrix(i, orderCol, QString::number(i));
            writer.Add(id, i);
        }
        writer.Flush();
        if (!trans.Commit()) vdb::RaiseDbError(conn);
        return true;
    });
}

QVariant GridGotoPosEx(FlexGrid* grid, const QString& word) {
    return ErrorBlock("mdlGridEx", "GridGotoPos", {}, QVariant(), [&] {
        // Needs no IDs and no connection, so it also serves rows that have no record yet.
        moveToPosition(grid, word);
        RefreshGridRowNo(grid);
        return QVariant(true);
    });
}

QVariant RefreshGridRowNo(FlexGrid* grid) {
    if (!grid) return {};
    for (int r = grid->FixedRows(); r < grid->Rows(); ++r) {
        try {
            // Counts from 1 whatever the number of header rows: with two of them, row 2 shows 1.
            // RefreshOrderNo writes the plain row index instead, which would be 2.
            grid->SetTextMatrix(r, 0, QString::number(r - grid->FixedRows() + 1));
        } catch (const std::exception&) {
        }
    }
    return {};
}

QVariant UpdateOrderByField(FlexGrid* grid, const QString& table, const QString& field) {
    if (!grid || grid->FixedRows() >= grid->Rows()) return {};
    return ErrorBlock("mdlGridEx", "UpdateOrderByField", {}, QVariant(), [&] {
        if (!gSession.DbConn) vb::Err().Raise(91, QStringLiteral("帐套数据库未打开"));
        vdb::Vollex11Conn& conn = *gSession.DbConn;
        QStringList ids;
        for (int r = grid->FixedRows(); r < grid->Rows(); ++r)
            ids << QString::number(idOfRow(grid, r));
        // The database does the sorting and gives back only the IDs. If the grid holds 5, 8 and 12
        // and the field orders them 8, 12, 5, they get 1, 2 and 3.
        const QString sql = QStringLiteral("Select ID From ") + table + QStringLiteral(" Where ID In (") +
                            ids.join(QLatin1Char(',')) + QStringLiteral(")  Order By ") + field;
        RecordsetPtr rs = conn.OpenRecordset(sql, 2, 3, 3, 300);
        if (!rs) vdb::RaiseDbError(conn);
        vdb::TransGuard trans(conn);
        if (!trans.Begun()) vdb::RaiseDbError(conn);
        OrderWriter writer(conn, table);
        int n = 0;
        for (; !rs->EOF_(); rs->MoveNext())
            writer.Add(int(std::nearbyint(mdlIndex::ReadIDNumber(rs->Value(0).toString()))), ++n);
        rs->Close();
        writer.Flush();
        if (!trans.Commit()) vdb::RaiseDbError(conn);
        return QVariant(true);
    });
}

void GridKeyEnter(FlexGrid* grid, const QVariant& mode) {
    if (!grid) return;
    ErrorBlock("mdlGridEx", "GridKeyEnter", QString(), [&] {
        // An empty or non-numeric mode converts to 0 and so acts as mode 0.
        const int m = mode.toInt();
        if (m == 2) {
            const int c = nextVisibleCol(grid, grid->Col());
            if (c >= 0) grid->SetCol(c);
            return;
        }
        if (m != 0 && m != 1) return;
        // Tested before the column keys: in the last visible column even a quantity or price cell
        // wraps to the start of the next row, and on the last row no new one is added.
        const int right = nextVisibleCol(grid, grid->Col());
        if (right < 0) {
            // To the first data column and, unless this is the last row, one row down.
            int home = nextVisibleCol(grid, grid->FixedCols() - 1);
            // With every data column hidden, the first one is still taken as the target so that
            // Select gets a valid index.
            if (home < 0) home = grid->FixedCols();
            const int row = grid->Row() < grid->Rows() - 1 ? grid->Row() + 1 : grid->Row();
            grid->Select(row, home);
            grid->ShowCell(row, home);
            return;
        }
        const QString key = grid->ColKey(grid->Col());
        // A stock take's lines have no quantity column: their count is typed instead.
        const bool counted = grid->ColIndex(QStringLiteral("Amount")) < 1;
        if (key.compare(QLatin1String("CLCode"), Qt::CaseInsensitive) == 0) {
            gotoCol(grid, counted ? "PDAmount" : "Amount");
        } else if (counted && key.compare(QLatin1String("PDAmount"), Qt::CaseInsensitive) == 0) {
            gotoNextRow(grid);
        } else if (key.compare(QLatin1String("Amount"), Qt::CaseInsensitive) == 0) {
            // Mode 1 stops at the price before the next row; mode 0 goes on to the next row's code
            // directly.
            if (m == 1)
                gotoCol(grid, "CJPrice");
            else
                gotoNextRow(grid);
        } else if (key.compare(QLatin1String("CJPrice"), Qt::CaseInsensitive) == 0) {
            gotoNextRow(grid);
        } else {
            grid->SetCol(right);
        }
    });
}

} // namespace mdlGridEx
