// Tree grids: lazily loaded group tables and paged two-level lists.
#include "data/grid_tree.h"

#include "app/main_window_link.h"
#include "core/error_block.h"
#include "core/event_pacer.h"
#include "data/grid_load.h"
#include "data/grid_totals.h"
#include "data/tree_index.h"
#include "platform/db/recordset.h"
#include "platform/db/vollex11_conn.h"
#include "platform/grid/flex_grid.h"

#include <QApplication>
#include <QSet>
#include <QStyle>
#include <algorithm>
#include <cmath>
#include <optional>

namespace mdlGridEx {
namespace {

constexpr int kOutlineBar = 4;
constexpr int kPlaceholderHeight = 2;

// A missing row, column or field skips the one step; anything else ends the operation.
template <class F> void skipMissing(F&& body) {
    try {
        body();
    } catch (const vb::VbError& e) {
        if (e.Number() != vgrid::ErrBadIndex && e.Number() != vb::ErrNo::ItemNotFound) throw;
    }
}

struct ProgressShown {
    ProgressShown() { mdlMainWnd::SetProgressOn(QStringLiteral("开始加载数据")); }
    ~ProgressShown() { mdlMainWnd::SetProgressOff(QString()); }
};

struct RedrawOff {
    vgrid::FlexGrid* grid;
    bool was;
    explicit RedrawOff(vgrid::FlexGrid* g) : grid(g), was(g->Redraw()) { grid->SetRedraw(false); }
    ~RedrawOff() { grid->SetRedraw(was); }
};

[[noreturn]] void raiseFailure(const vdb::Vollex11Conn& conn, const QString& sql) {
    throw vb::VbError(vb::ErrNo::DbFailure, conn.LastError().isEmpty() ? sql : conn.LastError());
}

RecordsetPtr openOrRaise(vdb::Vollex11Conn& conn, const QString& sql, const QVariantList& params) {
    RecordsetPtr rs = conn.OpenRecordsetP(sql, params);
    if (!rs) raiseFailure(conn, sql);
    return rs;
}

// A field read as a number: the leading number of its text.
double numberOf(const QVariant& v) {
    return CellNumber(GridCellText(v));
}
qint64 idOf(const QVariant& v) {
    if (v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Int) return v.toLongLong();
    return qint64(std::nearbyint(numberOf(v)));
}
qint64 idOf(const vdb::Recordset& rs, const QString& field) {
    return idOf(rs.Value(field));
}

// The first child of a node's row: its RowData, or nothing when the node has no child.
std::optional<int> firstChildData(vgrid::FlexGrid* grid, int row, int* childRow) {
    const int c = grid->GetNodeRow(row, vgrid::NodeRel::FirstChild);
    if (c < 0) return std::nullopt;
    *childRow = c;
    return grid->RowData(c).toInt();
}

// Position of a keyword outside string literals, matched without regard to case and as a word; -1.
int findKeyword(const QString& sql, const QString& keyword, int from = 0) {
    QChar quote;
    const int n = int(sql.size()), k = int(keyword.size());
    for (int i = from; i < n; ++i) {
        const QChar ch = sql[i];
        if (!quote.isNull()) {
            if (ch == quote) quote = QChar();
            continue;
        }
        if (ch == u'\'' || ch == u'"') {
            quote = ch;
            continue;
        }
        if (i + k > n || QStringView(sql).mid(i, k).compare(keyword, Qt::CaseInsensitive) != 0) continue;
        const bool startOk = i == 0 || !(sql[i - 1].isLetterOrNumber() || sql[i - 1] == u'_');
        const bool endOk = i + k == n || !(sql[i + k].isLetterOrNumber() || sql[i + k] == u'_');
        if (startOk && endOk) return i;
    }
    return -1;
}


// The rows of one level of a tree, made apart from the grid and put under their node in one step.
class LevelRows {
public:
    LevelRows(vgrid::FlexGrid* grid, const vdb::RowsRead& read, int level)
        : m_grid(grid), m_level(level), m_cols(MatchFieldColumns(grid, read)),
          m_id(read.FieldIndex(QStringLiteral("ID"))) {
        m_rows.reserve(read.rows.size() * 2);
    }

    // A node row for a record: its fields in their columns, its ID as RowData.
    vgrid::FlexModel::Row& Add(const QVector<QVariant>& record) {
        vgrid::FlexModel::Row& row = next(m_level);
        for (const FieldColumn& fc : m_cols)
            row.cells[size_t(fc.col)].text = GridCellText(record[fc.field]);
        if (m_id >= 0) row.data = idOf(record[m_id]);
        return row;
    }
    // An empty node row one level down (the placeholder of what is not loaded yet).
    vgrid::FlexModel::Row& AddPlaceholder(int height) {
        vgrid::FlexModel::Row& row = next(m_level + 1);
        row.height = height;
        return row;
    }
    // Below the node at anchor (its placeholder at childRow, when there is one, goes), or at the end.
    void Insert(int anchor, int childRow) {
        if (childRow >= 0) m_grid->RemoveItem(childRow);
        if (m_rows.empty()) return;
        const int at = anchor >= 0 ? m_grid->NodeEnd(anchor) : m_grid->Rows();
        for (size_t i = 0; i < m_rows.size(); ++i)
            if (m_rows[i].level == m_level && !m_rows[i].cells.empty())
                m_rows[i].cells[0].text = QString::number(at + int(i));
        m_grid->InsertRows(at, std::move(m_rows));
        m_rows.clear();
    }

private:
    vgrid::FlexGrid* m_grid;
    int m_level;
    QVector<FieldColumn> m_cols;
    int m_id;
    std::vector<vgrid::FlexModel::Row> m_rows;

    vgrid::FlexModel::Row& next(int level) {
        vgrid::FlexModel::Row& row = m_rows.emplace_back();
        row.cells.resize(size_t(m_grid->Cols()));
        row.level = level;
        row.subtotal = true;
        return row;
    }
};

// Reads a level's rows (shown once, never moved in or written: no record set needed).
void readOrRaise(vdb::Vollex11Conn& conn, const QString& sql, const QVariantList& params, vdb::RowsRead* out) {
    if (!conn.ReadRows(sql, params, out)) raiseFailure(conn, sql);
}

// Rows of equal OrderNo by ID, as a record set breaks such ties: the engine's own order of equal rows
// changes when a row is written.
void tiesById(vdb::RowsRead* read) {
    const int order = read->FieldIndex(QStringLiteral("OrderNo")), id = read->FieldIndex(QStringLiteral("ID"));
    if (order < 0 || id < 0) return;
    auto& rows = read->rows;
    for (auto run = rows.begin(); run != rows.end();) {
        const auto end = std::find_if(run, rows.end(), [&](const auto& r) { return r[order] != (*run)[order]; });
        if (end - run > 1)
            std::sort(run, end, [&](const auto& a, const auto& b) { return idOf(a[id]) < idOf(b[id]); });
        run = end;
    }
}

} // namespace

QVariant TreePicture(int level) {
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!app) return {};
    return QApplication::style()->standardIcon(level == 0 ? QStyle::SP_DirIcon : QStyle::SP_FileIcon);
}

void LoadGridIndex(vgrid::FlexGrid* grid, vdb::Vollex11Conn& conn, const QString& table,
                   const vgrid::FlexNode& node) {
    if (!grid) return;
    ProgressShown progress;
    ErrorBlock("mdlGridEx", "LoadGridIndex", table, [&] {
        MaterializeVirtualRows(grid);
        grid->SetOutlineCol(1);
        grid->SetOutlineBar(kOutlineBar);
        qint64 parentId = 0;
        int level = 0, anchor = -1, child = -1;
        if (!node.IsNothing()) {
            anchor = node.Row();
            if (const auto data = firstChildData(grid, anchor, &child))
                if (*data != kPlaceholderGroups && *data != kPlaceholderMembers) return; // already loaded
            parentId = qint64(std::nearbyint(CellNumber(grid->RowData(anchor).toString())));
            level = grid->RowOutlineLevel(anchor) + 1;
        }
        // The level in its stored order (ties by ID, as a record set breaks them) and, in the same
        // statement, whether each group has sub-groups. The server joins the level's children grouped
        // by parent, which no statistic turns into a scan per group; the file engine looks each group
        // up in the ParentID index, or makes one of the table's parents once when there is none. The
        // text does not change with the level, so the engine keeps its plan. A table that cannot
        // answer gets its groups without placeholders.
        const QString levelSql =
            conn.GetEngine() == vdb::Engine::PostgreSQL
                ? QStringLiteral("Select G.*, S.ParentID Is Not Null As vr_SubGroups From %1 G Left Join "
                                 "(Select C.ParentID From %1 C Where C.ParentID In (Select P.ID From %1 P Where "
                                 "P.ParentID=?) Group By C.ParentID) S On S.ParentID=G.ID Where G.ParentID=? "
                                 "Order By G.OrderNo, G.ID")
                : QStringLiteral("Select G.*, G.ID In (Select ParentID From %1) As vr_SubGroups From %1 G "
                                 "Where G.ParentID=? Order By G.OrderNo, G.ID");
        const QVariantList params =
            conn.GetEngine() == vdb::Engine::PostgreSQL ? QVariantList{parentId, parentId} : QVariantList{parentId};
        vdb::RowsRead read;
        const bool probed = conn.ReadRows(levelSql.arg(table), params, &read);
        if (!probed)
            readOrRaise(conn, QStringLiteral("Select * From %1 Where ParentID=? Order By OrderNo").arg(table),
                        {parentId}, &read);
        const int sub = probed ? read.FieldIndex(QStringLiteral("vr_SubGroups")) : -1;
        LevelRows rows{grid, read, level};
        // The top level: each row went in as the first data row, so the level ends reversed.
        if (anchor < 0) std::reverse(read.rows.begin(), read.rows.end());
        for (const QVector<QVariant>& record : std::as_const(read.rows)) {
            rows.Add(record).collapsed = true;
            if (sub < 0) continue;
            rows.AddPlaceholder(kPlaceholderHeight).data =
                record[sub].toBool() ? kPlaceholderGroups : kPlaceholderMembers;
        }
        rows.Insert(anchor, child);
    });
}

void LoadGridChild(vgrid::FlexGrid* grid, vdb::Vollex11Conn& conn, const QString& table,
                   const vgrid::FlexNode& node, const QString& linkCol, const QString& extraWhere) {
    if (!grid) return;
    ProgressShown progress;
    if (node.IsNothing()) return;
    ErrorBlock("mdlGridEx", "LoadGridChild", table, [&] {
        MaterializeVirtualRows(grid);
        const int anchor = node.Row();
        int child = -1;
        if (const auto data = firstChildData(grid, anchor, &child))
            if (*data != kPlaceholderMembers) return; // already loaded
        const qint64 groupId = qint64(std::nearbyint(CellNumber(grid->RowData(anchor).toString())));
        QString sql = QStringLiteral("Select * From %1 Where %2=?").arg(table, linkCol);
        if (!extraWhere.isEmpty()) sql += QStringLiteral(" And ") + extraWhere;
        sql += QStringLiteral(" Order By OrderNo");
        vdb::RowsRead read;
        readOrRaise(conn, sql, {groupId}, &read);
        tiesById(&read);
        LevelRows members{grid, read, grid->RowOutlineLevel(anchor) + 1};
        for (const QVector<QVariant>& record : std::as_const(read.rows))
            members.Add(record);
        members.Insert(anchor, child);
    });
}

QString ChildQuery(const QString& baseSql, const QString& parentField, qint64 id) {
    const int order = findKeyword(baseSql, QStringLiteral("order by"));
    const QString main = order < 0 ? baseSql : baseSql.left(order);
    const QString orderPart = order < 0 ? QString() : QStringLiteral(" ") + baseSql.mid(order);
    const QString cond = parentField + QStringLiteral(" = ") + QString::number(id) + QStringLiteral(" ");
    const QString join =
        findKeyword(main, QStringLiteral("where")) >= 0 ? QStringLiteral(" And ") : QStringLiteral(" Where ");
    return main + join + cond + orderPart;
}

void LoadGridIndexEx(const QVariant& collapseMode, const QString& parentTable, vgrid::FlexGrid* grid,
                     vdb::Vollex11Conn& conn, vdb::Recordset* rs, const QString& baseSql,
                     const QString& parentField, const QString& idField, int page, int pageSize) {
    if (!grid) return;
    ProgressShown progress;
    ErrorBlock("mdlGridEx", "LoadGridIndexEx", parentTable, [&] {
        grid->SetOutlineBar(kOutlineBar);
        grid->SetRows(grid->FixedRows());
        RedrawOff hold(grid);
        const int fixed = grid->FixedRows();
        const int total = rs ? rs->RecordCount() : 0;
        if (total > 0) {
            const QVector<FieldColumn> cols = MatchFieldColumns(grid, *rs);
            const int idCol = grid->ColIndex(QStringLiteral("ID"));
            const int skip = pageSize != 0 ? std::max(0, page - 1) * pageSize : 0;
            if (skip < total)
                rs->SetAbsolutePosition(skip + 1);
            else {
                rs->MoveLast();
                rs->MoveNext();
            }
            auto findId = [&](qint64 id) {
                return idCol < 0 ? -1 : grid->FindRow(QString::number(id), fixed, idCol);
            };
            int counter = 0;
            while (!rs->EOF_()) {
                int level = 0;
                qint64 parentId = 0;
                int hasChild = 0;
                skipMissing([&] { parentId = idOf(*rs, parentField); });
                skipMissing([&] { hasChild = int(idOf(*rs, QStringLiteral("HasChild"))); });
                int parentRow = -1;
                if (parentId > 0) {
                    parentRow = findId(parentId);
                    if (parentRow < 0) {
                        // The parent is on another page: fetch it and put it above its child.
                        RecordsetPtr prs = openOrRaise(
                            conn, QStringLiteral("Select * From %1 Where ID=?").arg(parentTable), {parentId});
                        if (!prs->EOF_()) {
                            grid->SetRows(grid->Rows() + 1);
                            const int pr = grid->Rows() - 1;
                            grid->SetRowOutlineLevel(pr, 0);
                            grid->SetTextMatrix(pr, 0, QString::number(pr - fixed + 1));
                            grid->SetIsSubtotal(pr, true);
                            WriteFieldColumns(grid, *prs, MatchFieldColumns(grid, *prs), pr);
                            grid->SetRowData(pr, parentId);
                        }
                    }
                    level = 1;
                }
                qint64 id = 0;
                skipMissing([&] { id = idOf(*rs, idField); });
                const int already = findId(id);
                if (already <= 0) {
                    grid->SetRows(grid->Rows() + 1);
                    const int r = grid->Rows() - 1;
                    grid->SetTextMatrix(r, 0, QString::number(r));
                    grid->SetIsSubtotal(r, true);
                    grid->SetRowOutlineLevel(r, level);
                    WriteFieldColumns(grid, *rs, cols, r);
                    grid->SetRowData(r, id);
                    if (parentRow > 0) grid->SetRowPosition(r, parentRow + 1);
                    if (hasChild == 1) {
                        LoadGridBySQL(grid, conn, ChildQuery(baseSql, parentField, id), false, 1, true);
                        // Keeps the window painted, now and then rather than per parent row; the
                        // user's input waits for the end of the load.
                        static mdlSystem::EventPacer pacer;
                        pacer.Tick();
                    }
                }
                mdlMainWnd::SetProgressValue(int(std::nearbyint(double(counter) * 100.0 / double(total))));
                rs->MoveNext();
                ++counter;
                if (counter >= pageSize && pageSize > 1) break;
            }
        }
        const int code = grid->ColIndex(QStringLiteral("Code"));
        grid->SetOutlineCol(std::max(0, code));
        const bool collapse = collapseMode.toInt() == 1;
        for (int r = fixed; r < grid->Rows(); ++r) {
            const int lv = grid->RowOutlineLevel(r);
            if (code >= 0)
                skipMissing([&] { grid->SetCell(vgrid::CellSetting::Picture, r, code, TreePicture(lv)); });
            if (lv == 0)
                grid->SetIsCollapsed(r, collapse ? vgrid::Collapse::Collapsed : vgrid::Collapse::Expanded);
        }
    });
}

void LoadGridIndexBySQL(const QString& parentTable, vgrid::FlexGrid* grid, vdb::Vollex11Conn& conn,
                        const QString& sql, const QString& baseSql, const QString& parentField,
                        const QString& idField) {
    RecordsetPtr rs = openOrRaise(conn, sql, {});
    LoadGridIndexEx(0, parentTable, grid, conn, rs.get(), baseSql, parentField, idField, 0, 0);
}

void GridExpandCollapsedGrid(const QVariant& collapseMode, vgrid::FlexGrid* grid) {
    if (!grid) return;
    ErrorBlock("mdlGridEx", "GridExpandCollapsedGrid", {}, [&] {
        RedrawOff hold(grid);
        const int state = collapseMode.toInt() == 1 ? vgrid::Collapse::Collapsed : vgrid::Collapse::Expanded;
        for (int r = grid->FixedRows(); r < grid->Rows(); ++r)
            if (grid->RowOutlineLevel(r) == 0) grid->SetIsCollapsed(r, state);
    });
    grid->SetRedraw(true);
    mdlMainWnd::SetProgressOff(QString());
}

void GridDelNoChild(vgrid::FlexGrid* grid) {
    if (!grid) return;
    ErrorBlock("mdlGridEx", "GridDelNoChild", {}, [&] {
        MaterializeVirtualRows(grid);
        for (int r = grid->Rows() - 1; r >= grid->FixedRows(); --r)
            if (grid->RowOutlineLevel(r) == 0 && grid->GetNodeRow(r, vgrid::NodeRel::FirstChild) < 0)
                grid->RemoveItem(r);
        for (int r = grid->FixedRows(); r < grid->Rows(); ++r)
            grid->SetTextMatrix(r, 0, QString::number(r));
    });
}

} // namespace mdlGridEx
