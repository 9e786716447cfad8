// Selection, check columns, sums, cell clearing and row copying on grids.
#include "data/grid_select.h"

#include "app/session.h"
#include "core/error_block.h"
#include "core/msg_box.h"
#include "data/grid_load.h"
#include "data/material_line.h"
#include "data/record_ids.h"
#include "platform/db/vollex11_conn.h"
#include "platform/grid/flex_grid.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <vector>

namespace mdlGridEx {

// The result says whether the text could be read, and the truth goes to value, which is left
// untouched otherwise. " TRUE " and "-1" are true, "0" and "0.0" false; an empty text or "yes" is
// unreadable.
bool CellTruth(const QString& text, bool* value) {
    const QString t = text.trimmed();
    if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) return *value = true, true;
    if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) return *value = false, true;
    bool ok = false;
    const double n = t.toDouble(&ok);
    if (!ok) return false;
    *value = n != 0;
    return true;
}

void MaterializeKeepingCell(vgrid::FlexGrid* grid) {
    // A grid without a data source has nothing to make real and keeps its cursor and selection
    // untouched.
    if (!grid || !grid->DataSource()) return;
    // The cell is noted before the rows are made real and selected again only if it still lies
    // inside the grid. Callers that need the selected rows read them before calling, since this
    // Select can replace the selection.
    const int row = grid->Row(), col = grid->Col();
    MaterializeVirtualRows(grid);
    if (row >= 0 && row < grid->Rows() && col >= 0 && col < grid->Cols()) grid->Select(row, col);
}

} // namespace mdlGridEx

namespace mdlFile {
namespace {

using vgrid::FlexGrid;

// For steps whose failure should not stop the rest. Only exceptions derived from std::exception
// are swallowed.
template <class F> void quiet(F&& body) {
    try {
        body();
    } catch (const std::exception&) {
    }
}

double cellNumber(const QString& text) {
    return mdlIndex::ReadIDNumber(text);
}

// Source columns whose key the destination has at an index above 0: (source, destination).
std::vector<std::pair<int, int>> columnMap(const FlexGrid* src, const FlexGrid* dst) {
    std::vector<std::pair<int, int>> map;
    for (int c = src->FixedCols(); c < src->Cols(); ++c) {
        const QString key = src->ColKey(c);
        // Columns without a key cannot be matched and are left out. If src has Code, Name, Price
        // in columns 1 to 3 and dst has Price in 1 and Code in 2, the map is (1, 2), (3, 1).
        if (key.isEmpty()) continue;
        const int d = dst->ColIndex(key);
        if (d > 0) map.emplace_back(c, d);
    }
    return map;
}

std::vector<int> selectedRows(const FlexGrid* grid) {
    // A copy of the selection, because the callers deselect, select or remove rows while they walk
    // through it.
    std::vector<int> rows;
    const int n = grid->SelectedRows();
    rows.reserve(size_t(n));
    for (int i = 0; i < n; ++i)
        rows.push_back(grid->SelectedRow(i));
    return rows;
}

double sumColumn(FlexGrid* grid, const QString& key, bool withSubtotals) {
    const int c = grid->ColIndex(key);
    // A missing column sums to 0 instead of raising an error.
    if (c < 0) return 0;
    double sum = 0;
    // Subtotal rows repeat what the rows below them hold: 10 and 20 under a subtotal of 30 give 30
    // without subtotals and 60 with them.
    for (int r = grid->FixedRows(); r < grid->Rows(); ++r)
        if (withSubtotals || !grid->IsSubtotal(r)) sum += cellNumber(grid->TextMatrix(r, c));
    return sum;
}

} // namespace

void SelectAllText(QWidget* control) {
    quiet([&] {
        if (auto* grid = qobject_cast<FlexGrid*>(control)) {
            // The grid must have a data row, else the range would end above its own start, and
            // must allow both kinds of selection. Otherwise it is left as it is.
            if (grid->Rows() > grid->FixedRows() && grid->AllowBigSelection() && grid->AllowSelection())
                grid->Select(grid->FixedRows(), grid->FixedCols(), grid->Rows() - 1, grid->Cols() - 1);
        } else if (auto* line = qobject_cast<QLineEdit*>(control)) {
            line->setSelection(0, int(line->text().size()));
        } else if (auto* text = qobject_cast<QTextEdit*>(control)) {
            text->selectAll();
        } else if (auto* plain = qobject_cast<QPlainTextEdit*>(control)) {
            plain->selectAll();
        }
    });
}

void GetSelectedRows(FlexGrid* grid, bool select) {
    if (!grid) return;
    std::vector<int> rows;
    // If reading the selection fails, the list stays empty and nothing is changed.
    quiet([&] { rows = selectedRows(grid); });
    for (int r : rows)
        SelectNodeChildren(grid, r, select);
}

void SelectNodeChildren(FlexGrid* grid, int row, bool select) {
    quiet([&] {
        // Plain rows and outline rows without children end the recursion here.
        if (!grid->IsSubtotal(row)) return;
        const vgrid::FlexNode node = grid->GetNode(row);
        if (node.IsNothing() || node.Children() == 0) return;
        // The walk goes from the first child through its siblings and ends when GetNodeRow gives a
        // row below 1.
        for (int child = grid->GetNodeRow(row, vgrid::NodeRel::FirstChild); child >= 1;
             child = grid->GetNodeRow(child, vgrid::NodeRel::NextSibling)) {
            // Guarded on its own, so a child that cannot be changed does not keep its siblings
            // from being handled.
            quiet([&] { grid->SetIsSelected(child, select); });
            SelectNodeChildren(grid, child, true);
        }
    });
}

void SelectGridByCol(FlexGrid* grid, const QString& mode, const QString& key) {
    ErrorBlock("mdlGridEx", "SelectGridByCol", {}, [&] {
        const QString m = mode.toLower();
        const int c = grid->ColIndex(key);
        // Checked even for an unknown mode, so a wrong key is reported in every case.
        if (c < 0) vb::Err().Raise(vgrid::ErrBadIndex, QStringLiteral("没有列：") + key);
        for (int r = grid->FixedRows(); r < grid->Rows(); ++r) {
            bool value = false;
            if (m == QLatin1String("selall")) {
                value = true;
            } else if (m == QLatin1String("unselall")) {
                value = false;
            } else if (m == QLatin1String("unsel")) {
                // Flipping needs a readable old value. An empty or other unreadable cell raises
                // and ends the loop, with the rows above it already flipped.
                if (!mdlGridEx::CellTruth(grid->TextMatrix(r, c), &value))
                    vb::Err().Raise(vb::ErrNo::TypeMismatch, QStringLiteral("类型不匹配"));
                value = !value;
            } else {
                // An unknown mode leaves the cells as they are.
                continue;
            }
            // Written in the words CellTruth reads, so the cell can be flipped again: "1" becomes
            // "False" and the next time "True".
            grid->SetTextMatrix(r, c, value ? QStringLiteral("True") : QStringLiteral("False"));
        }
    });
}

double GridSumCol(FlexGrid* grid, const QString& key) {
    return sumColumn(grid, key, false);
}

double GridSumColAll(FlexGrid* grid, const QString& key) {
    return sumColumn(grid, key, true);
}

void GridKeyClearCell(QWidget* control, int keyCode, int shift) {
    auto* grid = qobject_cast<FlexGrid*>(control);
    if (!grid) return;
    // Code 8 clears whatever the shift state, code 46 only when shift is 0.
    if (keyCode == 8 || (keyCode == 46 && shift == 0)) {
        // The cell is emptied through its editor, which has to be open before its text can be set.
        grid->EditCell();
        grid->SetEditText(QString());
    }
}

void GridCopySrcToDst(FlexGrid* src, FlexGrid* dst, int goodsFlag, const QString& table, int ownerID,
                      int posMode, int dupCheck) {
    ErrorBlock("mdlgGridEx", "GridCopySrcToDst", {}, [&] {
        const auto map = columnMap(src, dst);
        if (src->SelectedRows() == 0) return;
        // Read before the loop, which deselects rows with unknown codes and would otherwise shift
        // the positions in the selection.
        const std::vector<int> rows = selectedRows(src);
        mdlGridEx::MaterializeKeepingCell(dst);

        // New lines get negative IDs. Without a table name each copied line gets -1, as the number
        // is then not counted down.
        int nextID = -1;
        if (!table.isEmpty()) {
            int m = 0;
            try {
                if (gSession.DbConn) m = mdlIndex::GetMinID(*gSession.DbConn, table);
            } catch (const vb::VbError&) {
                m = 0;
            }
            // Starts one below the lowest ID in use, or at -1 when that is positive or could not
            // be read: a minimum of -4 gives -5, -6 and so on, 0 or 12 gives -1, -2.
            nextID = (m > 0 ? 0 : m) - 1;
        }

        int codeCol = src->ColIndex(QStringLiteral("CLCode"));
        // The source may keep its code under either key; CLCode is preferred.
        if (codeCol < 0) codeCol = src->ColIndex(QStringLiteral("Code"));
        const int dstCode = dst->ColIndex(QStringLiteral("Code"));
        QStringList missing, duplicates;
        int imported = 0;
        for (int r : rows) {
            QString code;
            if (codeCol > 0)
                code =
                    src->TextMatrix(r, codeCol).trimmed().remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));
            // A code unknown to the material data is not copied. Its row is deselected and
            // coloured across the data columns, so the user can find it, and the code is listed in
            // the closing message.
            if (!mdlMtl::IsExistMtlCode(code)) {
                src->SetIsSelected(r, false);
                src->SetCell(vgrid::CellSetting::BackColor, r, src->FixedCols(), r, src->Cols() - 1, 255);
                missing << code;
                continue;
            }
            // The search covers dst as it stands at this moment, so a code that an earlier turn of
            // this loop put there counts as present too.
            if (dupCheck != 0 && dstCode >= 0 && dst->FindRow(code, dst->FixedRows(), dstCode, false) >= 0) {
                duplicates << code;
                continue;
            }
            int row;
            if (posMode < 1) {
                dst->SetRows(dst->Rows() + 1);
                row = dst->Rows() - 1;
            } else {
                row = GetGridCurRow(dst, true);
            }
            MtlPtr line;
            if (goodsFlag != 0) {
                // With goodsFlag the line is built from the material data by its code, and only
                // the values the source grid has are laid over it before it is written to dst.
                line = mdlMtl::GetMtlByKey(code, 1, QString(), QStringLiteral("Code"));
                auto text = [&](const char* key, QString* out) {
                    const int c = src->ColIndex(QString::fromLatin1(key));
                    // Without such a column the caller skips the assignment, and the line keeps
                    // what the material data gave it.
                    if (c <= 0) return false;
                    *out = src->TextMatrix(r, c);
                    return true;
                };
                QString v;
                if (text("Amount", &v)) line->Amount = cellNumber(v);
                if (text("Price", &v)) line->UpdatePrice(cellNumber(v));
                if (text("Remark", &v)) line->Remark = v;
                if (text("Memos", &v)) line->Memos = v;
                if (text("XQDate", &v)) line->XQDate = v;
                if (text("CusText1", &v)) line->CusText1 = v;
                if (text("CusText2", &v)) line->CusText2 = v;
                mdlMtl::UpdateMtlToGrid(dst, line, row, true);
            } else {
                line = std::make_shared<clsMtl>();
                for (const auto& [s, d] : map)
                    dst->SetTextMatrix(row, d, src->TextMatrix(r, s));
                line->ObjID = ownerID;
                line->ID = nextID;
                if (!table.isEmpty()) --nextID;
                const int idCol = dst->ColIndex(QStringLiteral("ID"));
                // The mapped columns may have brought the source row's ID along. It is replaced
                // before the row is read into the record, so cell and record agree.
                if (idCol >= 0) dst->SetTextMatrix(row, idCol, QString::number(line->ID));
                mdlMtl::UpdateGridRowToMtl(dst, row, *line);
            }
            // Both ways end with the record attached to its row, where later code such as the
            // renumbering looks for it.
            mdlGridEx::SetRowRecord(dst, row, line);
            ++imported;
        }
        // A selected row is counted in exactly one place: imported, missing or duplicate.
        QString msg = QStringLiteral("成功导入") + QString::number(imported) + QStringLiteral("条记录!");
        if (!missing.isEmpty())
            msg += QStringLiteral("\r以下编码 ") + missing.join(QLatin1Char(',')) +
                   QStringLiteral(" 在系统中的基本商品资料不存在，无法导入!");
        if (!duplicates.isEmpty())
            msg += QStringLiteral("\r以下编码 ") + duplicates.join(QLatin1Char(',')) +
                   QStringLiteral(" 已经存在，不能重复导入!");
        MsgBox(msg, vbInformation);
    });
}

void GridSelSrcToDst(FlexGrid* src, FlexGrid* pick, bool allRows, bool remove) {
    ErrorBlock("mdlgGridEx", "GridSelSrcToDst", {}, [&] {
        const auto map = columnMap(src, pick);
        if (src->SelectedRows() == 0) return;
        // Read before the source is made real, because that selects a single cell again.
        const std::vector<int> rows = selectedRows(src);
        mdlGridEx::MaterializeKeepingCell(src);
        mdlGridEx::MaterializeKeepingCell(pick);
        const int srcCode = src->ColIndex(QStringLiteral("Code"));
        const int pickCode = pick->ColIndex(QStringLiteral("Code"));
        // From the back, so that removing a row does not shift those still to be handled: of rows
        // 3, 5 and 8, removing 3 first would turn 5 into 4.
        for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
            const int r = *it;
            const int found = pick->FindRow(src->TextMatrix(r, srcCode), pick->FixedRows(), pickCode, false);
            if (found < 1) {
                // Unless all rows are wanted, only the ends of the outline are taken: rows with an
                // outline level other than 0 and no children.
                const bool leaf = src->RowOutlineLevel(r) != 0 && src->GetNode(r).Children() == 0;
                if (!allRows && !leaf) continue;
                pick->SetRows(pick->Rows() + 1);
                const int n = pick->Rows() - 1;
                for (const auto& [s, d] : map)
                    pick->SetTextMatrix(n, d, src->TextMatrix(r, s));
                // The source row's index is kept in the data of column 1, where GridSelDstToSrc
                // looks for it to bring the row back.
                pick->SetCell(vgrid::CellSetting::Data, n, 1, r);
                if (remove)
                    src->RemoveItem(r);
                else
                    src->SetRowHidden(r, true);
            } else {
                // A row already in the pick grid is not added twice, only shown again.
                pick->SetRowHidden(found, false);
                if (remove) src->RemoveItem(r);
            }
        }
    });
}

void GridSelDstToSrc(FlexGrid* pick, FlexGrid* src) {
    ErrorBlock("mdlgGridEx", "GridSelSrcToDst", {}, [&] {
        if (pick->SelectedRows() == 0) return;
        const std::vector<int> rows = selectedRows(pick);
        mdlGridEx::MaterializeKeepingCell(src);
        mdlGridEx::MaterializeKeepingCell(pick);
        const int srcCode = src->ColIndex(QStringLiteral("Code"));
        const int pickCode = pick->ColIndex(QStringLiteral("Code"));
        // From the back here too, as each turn removes its row from the pick grid.
        for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
            const int r = *it;
            const QString code = pick->TextMatrix(r, pickCode);
            // The kept index names the source row only while no source row was removed; the code
            // tells whether it still does, else the row is looked up, or put back when it is gone.
            bool ok = false;
            int s = pick->Cell(vgrid::CellSetting::Data, r, 1).toInt(&ok);
            // The range is tested first, so the code is compared only in a row that exists. If the
            // kept index is 5 and row 3 has since been removed, row 5 shows another code and the
            // search finds the row at 4.
            if (!ok || s < src->FixedRows() || s >= src->Rows() ||
                src->TextMatrix(s, srcCode).compare(code, Qt::CaseInsensitive) != 0)
                s = src->FindRow(code, src->FixedRows(), srcCode, false);
            // The source row was removed when it was picked, so it is built again at the end from
            // the columns both grids share.
            if (s < 0) {
                src->SetRows(src->Rows() + 1);
                s = src->Rows() - 1;
                for (const auto& [p, d] : columnMap(pick, src))
                    src->SetTextMatrix(s, d, pick->TextMatrix(r, p));
            }
            src->SetRowHidden(s, false);
            // Removed last, because the code and the copied cells are read from this row.
            pick->RemoveItem(r);
        }
    });
}

} // namespace mdlFile
