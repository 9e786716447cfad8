/*
 * Builds the Order By text of a grid type and keeps row marks in two places: the MarkF field of
 * the table and a picture in column 0 of the row. Toggling reads the stored field, writes it back
 * and then redraws the picture, while moving between marks looks at the pictures alone and runs no
 * query. The table name falls back to the grid's Tag, so a grid used without an explicit table
 * must carry it there.
 */
#include "data/grid_marks.h"

#include "app/session.h"
#include "data/grid_disp.h"
#include "data/record_ids.h"
#include "data/tree_index.h"
#include "platform/db/recordset.h"
#include "platform/db/vollex11_conn.h"
#include "platform/grid/flex_grid.h"

#include <QApplication>
#include <QStyle>

namespace mdlGridEx {

QString GetGridSortSQL(int gridType, bool dft, const QString& table) {
    // The list kept in the layout object is tried first. An empty list is not stored, so a type
    // without sort columns queries GridDisp again on each call while gDbSys is set.
    auto disp = GetGridDisp(gridType);
    QString list = disp ? disp->SearchSqlString(table) : QString();
    if (list.isEmpty() && gDbSys) {
        auto rs = gDbSys->OpenRecordsetP(
            QStringLiteral("Select * From GridDisp Where GridType=?  And SqlNo >0 Order By SqlNo"),
            {gridType});
        if (rs) {
            for (; !rs->EOF_(); rs->MoveNext()) {
                const QString key = rs->Value(QStringLiteral("Key")).toString();
                const QVariant mode = rs->Value(QStringLiteral("SortMode"));
                // With table M, a row Code with SortMode Desc and a row Name with a null one give
                // "M.Code Desc,M.Name,". The trailing comma stays in the stored list and is cut
                // from the finished clause.
                list += table.isEmpty() ? key : table + u'.' + key;
                if (!mode.isNull() && !mode.toString().isEmpty()) list += u' ' + mode.toString();
                list += u',';
            }
        }
        if (disp && !list.isEmpty()) disp->SetSearchSqlString(list, table);
    }
    QString clause;
    if (!list.isEmpty())
        clause = QStringLiteral(" Order By ") + list;
    else if (dft)
        clause = table.isEmpty() ? QStringLiteral(" Order By ID")
                                 : QStringLiteral(" Order By ") + table + QStringLiteral(".ID");
    if (clause.endsWith(u',')) clause.chop(1);
    return clause;
}

QPixmap MarkPicture() {
    return QApplication::style()->standardIcon(QStyle::SP_ArrowRight).pixmap(12, 12);
}

bool RowMarked(const vgrid::FlexGrid* grid, int row) {
    // Any picture in column 0 counts as a mark, so a grid that uses marks must not show other
    // pictures there.
    const QVariant p = grid->Cell(vgrid::CellSetting::Picture, row, 0);
    return p.isValid() && !p.isNull();
}

void GridSetRowMark(vgrid::FlexGrid* grid, int row, int mark) {
    grid->SetCell(vgrid::CellSetting::Picture, row, 0, row, 0,
                  mark == 1 ? QVariant(MarkPicture()) : QVariant());
}

namespace {
QString markTable(const vgrid::FlexGrid* grid, const QString& table) {
    return table.isEmpty() ? grid->Tag() : table;
}
} // namespace

void GridMarkRow(vgrid::FlexGrid* grid, vdb::Vollex11Conn& conn, const QString& tableArg) {
    const QString table = markTable(grid, tableArg);
    if (grid->Rows() == grid->FixedRows()) return;
    const int idCol = grid->ColIndex(QStringLiteral("ID"));
    // Rows first: toggling may not change the selection under the loop.
    QList<int> rows;
    for (int i = 0; i < grid->SelectedRows(); ++i)
        rows << grid->SelectedRow(i);
    for (int r : rows) {
        if (r < grid->FixedRows()) return;
        if (idCol < 0) continue; // no ID column: no record to find
        const int id = int(mdlIndex::ReadIDNumber(grid->TextMatrix(r, idCol)));
        auto rs = conn.OpenRecordsetP(
            QStringLiteral("Select * From ") + table + QStringLiteral(" Where ID=?"), {id});
        if (!rs) continue; // a failed step is passed over
        // A missing MarkF concerns the whole table, so the remaining rows are given up as well.
        if (!mdlIndex::IsExistRsField(rs.get(), QStringLiteral("MarkF"))) return;
        if (rs->IsEmpty()) continue; // the record is gone: its picture stays
        const QVariant now = rs->Value(QStringLiteral("MarkF"));
        const int stored = now.isNull() ? 0 : int(mdlIndex::ReadIDNumber(now.toString()));
        // The new value comes from the record, not from the picture: null becomes 1, and 1 becomes
        // 0. A picture that lags behind the table is brought into line this way.
        const int next = stored == 1 ? 0 : 1;
        rs->SetValue(QStringLiteral("MarkF"), next);
        if (!rs->Update()) continue;
        // Drawn after Update has succeeded, so a failed write leaves the old picture.
        GridSetRowMark(grid, r, next);
        rs->Close();
    }
}

void GridClearMarks(vgrid::FlexGrid* grid, vdb::Vollex11Conn& conn, const QString& tableArg) {
    const QString table = markTable(grid, tableArg);
    if (grid->Rows() == grid->FixedRows()) return;
    for (int r = grid->FixedRows(); r < grid->Rows(); ++r)
        if (RowMarked(grid, r)) GridSetRowMark(grid, r, 0);
    // Every record of the table, listed or not.
    conn.Execute(QStringLiteral("Update ") + table + QStringLiteral(" set MarkF =0"), 600);
}

void GridGotoMarkRow(vgrid::FlexGrid* grid, int direction) {
    if (grid->Rows() == grid->FixedRows()) return;
    int found = -1;
    // With marks on rows 3 and 7 and row 5 current, direction 1 finds 3 and direction 2 finds 7.
    // Any other direction leaves found at -1 and the current row where it is.
    if (direction == 1) {
        for (int r = grid->Row() - 1; r >= grid->FixedRows() && found < 0; --r)
            if (RowMarked(grid, r)) found = r;
    } else if (direction == 2) {
        if (grid->Row() < grid->FixedRows()) return;
        for (int r = grid->Row() + 1; r < grid->Rows() && found < 0; ++r)
            if (RowMarked(grid, r)) found = r;
    }
    if (found < 0) return;
    grid->SetRow(found);
    grid->ShowCell(found, grid->Col());
}

void InitGridStyle(vgrid::FlexGrid* grid) {
    grid->SetWordWrap(true);
    grid->SetRowHeightMin(300);
    grid->SetAllowUserResizing(3); // columns and rows
    grid->SetEditable(2);          // by keyboard and mouse
}

} // namespace mdlGridEx
