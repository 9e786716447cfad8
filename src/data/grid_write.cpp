// Writing grid rows back to their table: inserts, confirmed deletes, one row from its record.
#include "data/grid_write.h"

#include "app/session.h"
#include "core/error_block.h"
#include "core/msg_box.h"
#include "core/text_convert.h"
#include "data/data_links.h"
#include "data/grid_apply.h"
#include "data/grid_load.h"
#include "data/grid_order.h"
#include "data/grid_select.h"
#include "data/record_ids.h"
#include "platform/db/db_error.h"
#include "platform/db/recordset.h"
#include "platform/db/vollex11_conn.h"
#include "platform/grid/flex_grid.h"

#include <cmath>
#include <vector>

namespace mdlGridEx {
namespace {

using vgrid::FlexGrid;

constexpr int kListedRows = 8;

template <class F> void quiet(F&& body) {
    try {
        body();
    } catch (const std::exception&) {
    }
}

QString tableContext(const QString& table) {
    return QStringLiteral("strTablName:=") + table;
}

// A selected row to delete: its grid row, record ID and owner.
struct DelRow {
    int row;
    int id;
    int objID;
};

// A selected row's record ID and owner; wholeIDs reads an ID that is no number as an error
// instead of 0.
DelRow readRow(FlexGrid* grid, int r, int idCol, int objCol, bool wholeIDs) {
    const QString idText = grid->TextMatrix(r, idCol);
    int id;
    if (wholeIDs) {
        const auto v = mdlConvert::WholeOf(idText);
        if (!v) vb::Err().Raise(vb::ErrNo::TypeMismatch, QStringLiteral("类型不匹配：ID=") + idText);
        id = *v;
    } else {
        id = int(std::nearbyint(mdlIndex::ReadIDNumber(idText)));
    }
    const int objID = objCol > 0 ? int(std::nearbyint(mdlIndex::ReadIDNumber(grid->TextMatrix(r, objCol)))) : 0;
    return {r, id, objID};
}

// Whether the row is one the system made; a text that is no truth value (an empty cell among them)
// is an error.
bool isSystemRow(FlexGrid* grid, int r, int sysCol) {
    const QString text = grid->TextMatrix(r, sysCol);
    bool isSys = false;
    if (!CellTruth(text, &isSys))
        vb::Err().Raise(vb::ErrNo::TypeMismatch, QStringLiteral("类型不匹配：IsSys=") + text);
    return isSys;
}

void exec(vdb::Vollex11Conn& conn, const QString& sql, const QVariantList& params) {
    if (!conn.ExecuteP(sql, params, 600)) vdb::RaiseDbError(conn);
}

void deleteRows(FlexGrid* grid, vdb::Vollex11Conn& conn, const QString& table, const QString& detailTable,
                bool skipSys, bool rebuildTotal, int kind, bool wholeIDs, const char* procedure) {
    ErrorBlock("mdlGridEx", procedure, tableContext(table), [&] {
        QString prompt;
        QVector<int> selected;
        if (!ShowDelMsg(grid, prompt, 0, selected)) return;
        const int idCol = grid->ColIndex(QStringLiteral("ID"));
        if (idCol < 0) vb::Err().Raise(vgrid::ErrBadIndex, QStringLiteral("没有 ID 列"));
        const int sysCol = grid->ColIndex(QStringLiteral("IsSys"));
        const int objCol = grid->ColIndex(QStringLiteral("ObjID"));
        // The recount writes on the account set: inside the delete's transaction when that is the
        // connection deleting, else (another connection would wait on the open transaction) after it.
        const bool recount = kind == kKindEquipFS && mdlLinks::Data().calcEquipSBAmount;
        const bool recountInside = recount && gSession.DbConn.get() == &conn;
        // From the lowest row up; a system row stops it there, the rows below it deleted already.
        std::vector<DelRow> done; // descending
        bool refused = false;
        {
            // An error takes every delete back (a header never loses only part of its detail rows); a
            // refused system row keeps the deletes made before it.
            vdb::TransGuard trans(conn);
            if (!trans.Begun()) vdb::RaiseDbError(conn);
            for (auto it = selected.crbegin(); it != selected.crend(); ++it) {
                const DelRow row = readRow(grid, *it, idCol, objCol, wholeIDs);
                if (!skipSys && sysCol > 0 && isSystemRow(grid, *it, sysCol)) {
                    refused = true;
                    break;
                }
                exec(conn, QStringLiteral("Delete From ") + table + QStringLiteral(" Where ID =?"), {row.id});
                if (!detailTable.isEmpty())
                    exec(conn, QStringLiteral("Delete From ") + detailTable + QStringLiteral(" Where ObjID =?"),
                         {row.id});
                // A recount that failed takes the delete back with it: the equipment never shows
                // quantities of rows that are gone.
                if (recountInside && !mdlLinks::Data().calcEquipSBAmount(row.objID, kKindEquipFS, 0))
                    throw vb::VbError(vb::ErrNo::InvalidArgument, QStringLiteral("设备数量重算失败"));
                done.push_back(row);
            }
            if (!trans.Commit()) vdb::RaiseDbError(conn);
        }
        MaterializeKeepingCell(grid);
        for (const DelRow& row : done) // descending: earlier indexes stay valid
            grid->RemoveItem(row.row);
        if (recount && !recountInside)
            for (const DelRow& row : done)
                if (!mdlLinks::Data().calcEquipSBAmount(row.objID, kKindEquipFS, 0))
                    vb::Err().Raise(vb::ErrNo::InvalidArgument, QStringLiteral("设备数量重算失败"));
        if (refused) {
            MsgBox(QStringLiteral("不能删除系统初始化数据！"), vbExclamation);
            return;
        }
        if (rebuildTotal && mdlLinks::Data().refreshGridTotalRow) mdlLinks::Data().refreshGridTotalRow(grid);
        int first = 0, last = 0;
        QString t = table;
        RefreshOrderNo(grid, first, last, true, conn, t);
    });
}

// The false value of a check-box cell.
const QString kUnticked = QStringLiteral("False");

} // namespace

int GridAddRowToDB(FlexGrid* grid, int relation, vdb::Vollex11Conn& conn, const QString& table,
                   const QString& extraField, const QVariant& extraValue, int row) {
    if (!grid) return 0;
    return ErrorBlock("mdlGridEx", "GridAddRowToDB", tableContext(table), 0, [&] {
        if (row == 0) row = grid->Row();
        const int orderNo = row + 1;
        vdb::TransGuard trans(conn);
        if (!trans.Begun()) vdb::RaiseDbError(conn);
        QString sql = QStringLiteral("Insert Into ") + table + QStringLiteral(" (ID, OrderNo");
        if (!extraField.isEmpty()) sql += QStringLiteral(", ") + extraField;
        sql +=
            extraField.isEmpty() ? QStringLiteral(") Values (?, ?)") : QStringLiteral(") Values (?, ?, ?)");
        const int id = mdlIndex::InsertWithNewID(conn, table, QStringLiteral("ID"), [&](int newID) {
            QVariantList params{newID, orderNo};
            if (!extraField.isEmpty()) params << extraValue;
            return conn.ExecuteP(sql, params, 600);
        });
        RecordsetPtr rs = conn.OpenRecordsetP(
            QStringLiteral("Select * From ") + table + QStringLiteral(" Where ID=?"), {id});
        if (!rs) vdb::RaiseDbError(conn);

        // The record is stored; only now does the grid get its row.
        int rel = relation;
        int added = GridAddNodeRow(grid, rel, row);
        if (added < 1) {
            grid->SetRows(grid->Rows() + 1);
            added = grid->Rows() - 1;
        }
        for (int c = grid->FixedCols(); c < grid->Cols(); ++c)
            if (grid->ColDataType(c) == vgrid::DataType::Boolean) grid->SetTextMatrix(added, c, kUnticked);
        RefreshGridRowByRs(grid, rs.get(), added);
        rs->Close();
        grid->SetRowData(added, id);
        grid->SetTextMatrix(added, 0, QString::number(added));
        const int idCol = grid->ColIndex(QStringLiteral("ID"));
        if (idCol > 0) grid->SetTextMatrix(added, idCol, QString::number(id));
        if (!trans.Commit()) {
            grid->RemoveItem(added);
            vdb::RaiseDbError(conn);
        }
        return added;
    });
}

bool GridDelSelRows(FlexGrid* grid, const QString& heading, int col) {
    if (!grid) return false;
    bool ok = false, asked = false;
    quiet([&] {
        if (grid->Editable() == 0 || grid->SelectedRows() == 0) return;
        if (grid->Row() < grid->FixedRows()) {
            MsgBox(QStringLiteral("请选定要删除的行！"), vbExclamation);
            return;
        }
        const int chosen = grid->SelectedRows();
        QString list;
        for (int i = 0; i < chosen && i < kListedRows; ++i) {
            const int r = grid->SelectedRow(i);
            list += (col != 0 ? grid->TextMatrix(r, col)
                              : grid->Cell(vgrid::CellSetting::Text, r, 1, r, grid->Cols() - 1).toString()) +
                    QLatin1Char('\r');
        }
        if (chosen > kListedRows) list += QStringLiteral("...\r");
        // The rows below selected group rows go too; the list names the rows the user chose.
        mdlFile::GetSelectedRows(grid, true);
        const int n = grid->SelectedRows();
        const QString head = heading.isEmpty()
                                 ? QStringLiteral("删除下列行：") + QString(25, QLatin1Char(' '))
                                 : heading + QString(9, QLatin1Char(' '));
        asked = true;
        if (MsgBox(head + QStringLiteral("\r\r") + list, vbYesNo + vbQuestion) != vbYes) return;
        std::vector<int> rows;
        for (int i = 0; i < n; ++i)
            rows.push_back(grid->SelectedRow(i));
        MaterializeKeepingCell(grid);
        for (auto it = rows.rbegin(); it != rows.rend(); ++it)
            grid->RemoveItem(*it);
        ok = true;
    });
    if (asked) {
        // The selection collapses onto the current row, and the grid has the focus again.
        quiet([&] {
            if (grid->Rows() > grid->FixedRows()) grid->SetRow(std::min(grid->Row(), grid->Rows() - 1));
            grid->setFocus();
        });
    }
    return ok;
}

bool ShowDelMsg(FlexGrid* grid, QString& prompt, int col, QVector<int>& rows) {
    Q_UNUSED(col);
    return ErrorBlock("mdlGridEx", "ShowDelMsg", QString(), false, [&] {
        const int n = grid->SelectedRows();
        if (n == 0) return false;
        if (grid->Rows() <= grid->FixedRows()) {
            MsgBox(QStringLiteral("没有选中行，无法删除!"), vbExclamation);
            return false;
        }
        const int lastCol = std::min(grid->Cols() - 1, 10);
        QString list;
        for (int i = 0; i < n && i < kListedRows; ++i) {
            const int r = grid->SelectedRow(i);
            for (int c = grid->FixedCols(); c <= lastCol; ++c)
                if (!grid->ColHidden(c)) list += QLatin1Char(' ') + grid->TextMatrix(r, c);
            list += QLatin1Char('\r');
        }
        const QString head = prompt.isEmpty() ? QStringLiteral("是否删除下列行？删除后数据将不可恢复：") +
                                                    QString(25, QLatin1Char(' '))
                                              : prompt + QString(9, QLatin1Char(' '));
        prompt = list;
        if (MsgBox(head + QStringLiteral("\r\r") + list, vbYesNo + vbQuestion) != vbYes) return false;
        rows.resize(n);
        for (int i = 0; i < n; ++i)
            rows[i] = grid->SelectedRow(i);
        return true;
    });
}

void GridDelFromDB(FlexGrid* grid, vdb::Vollex11Conn& conn, const QString& table, bool skipSys,
                   bool rebuildTotal, int kind) {
    if (!grid) return;
    deleteRows(grid, conn, table, QString(), skipSys, rebuildTotal, kind, false, "GridDelFromDB");
}

void GridDelFromDBEx(FlexGrid* grid, vdb::Vollex11Conn& conn, const QString& table,
                     const QString& detailTable, bool skipSys) {
    if (!grid) return;
    deleteRows(grid, conn, table, detailTable, skipSys, false, 0, true, "GridDelFromDBEx");
}

void RefreshGridRowByRs(FlexGrid* grid, vdb::Recordset* rs, int row, const vdb::Recordset* except) {
    if (!grid || !rs) return;
    ErrorBlock("mdlGridEx", "RefreshGridRowByRs", QString(), [&] {
        std::vector<std::pair<int, int>> cols; // column, field
        const QStringList withheld = WithheldKeys(grid);
        for (int c = grid->FixedCols(); c < grid->Cols(); ++c) {
            const QString key = grid->ColKey(c);
            const int f = rs->FieldIndex(key);
            if (f >= 0 && !key.isEmpty() && !withheld.contains(key.toLower()) &&
                !(except && except->HasField(key)))
                cols.emplace_back(c, f);
        }
        if (rs->RecordCount() < 1) return;
        std::vector<std::pair<int, QString>> texts;
        texts.reserve(cols.size());
        for (const auto& [c, f] : cols) {
            vdb::SkipFailure({vgrid::ErrBadIndex, vb::ErrNo::ItemNotFound}, [&] {
                const QVariant v = rs->Value(f);
                QString text;
                if (grid->ColDataType(c) == vgrid::DataType::Boolean) {
                    const double n = v.typeId() == QMetaType::Bool
                                         ? (v.toBool() ? -1 : 0)
                                         : mdlConvert::LeadingValue(GridCellText(v));
                    text = QString::number(n, 'g', 15);
                } else {
                    text = GridCellText(v);
                }
                texts.emplace_back(c, std::move(text));
            });
        }
        // One notice for the row: a notice per cell makes every view work out the cell's place.
        if (row < 0 || row >= grid->Rows()) return;
        grid->SetRowTexts(row, std::move(texts));
    });
}

} // namespace mdlGridEx
