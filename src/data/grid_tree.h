#pragma once
// Tree grids. Group tables (ID, ParentID, OrderNo) load one level per expansion: every group row
// gets a hidden placeholder child whose RowData says what is under it (-2 sub-groups, -1 member
// records only) until it is expanded. Paged lists show as two levels: parents (fetched from the
// parent table when they are not on the page) and their children.
#include "platform/grid/flex_node.h"

#include <QString>
#include <QVariant>

namespace vgrid {
class FlexGrid;
}
namespace vdb {
class Recordset;
class Vollex11Conn;
} // namespace vdb

namespace mdlGridEx {

constexpr int kPlaceholderGroups = -2;  // the group has sub-groups
constexpr int kPlaceholderMembers = -1; // only member records can be under it

// The tree icon of a row's Code cell: a folder for a top-level row, a leaf below it.
QVariant TreePicture(int level);

// One level of the group table: the top level (node IsNothing) in stored order, or the sub-groups
// of a node whose placeholder is still there; a node already loaded loads nothing.
void LoadGridIndex(vgrid::FlexGrid* grid, vdb::Vollex11Conn& conn, const QString& table,
                   const vgrid::FlexNode& node = {});
// The member records of a group (linkCol = group ID, and extraWhere when given) under its row,
// ordered by OrderNo; a group whose members are loaded loads nothing.
void LoadGridChild(vgrid::FlexGrid* grid, vdb::Vollex11Conn& conn, const QString& table,
                   const vgrid::FlexNode& node, const QString& linkCol, const QString& extraWhere = {});

// The query of the children of one record: the base text with "<parentField> = <id>" joined to its
// where clause (or as a new one) before its order clause; the text is kept as written.
QString ChildQuery(const QString& baseSql, const QString& parentField, qint64 id);

// One page of the record set as a two-level tree (pageSize 0 or 1: to the end). A child whose
// parent is not in the grid gets the parent fetched from parentTable; a record with HasChild 1 has
// its children loaded below at once. collapseMode 1 leaves the top level collapsed.
void LoadGridIndexEx(const QVariant& collapseMode, const QString& parentTable, vgrid::FlexGrid* grid,
                     vdb::Vollex11Conn& conn, vdb::Recordset* rs, const QString& baseSql,
                     const QString& parentField = QStringLiteral("ParentID"),
                     const QString& idField = QStringLiteral("ID"), int page = 1, int pageSize = 0);
// Opens sql and loads all of it as LoadGridIndexEx does, expanded.
void LoadGridIndexBySQL(const QString& parentTable, vgrid::FlexGrid* grid, vdb::Vollex11Conn& conn,
                        const QString& sql, const QString& baseSql,
                        const QString& parentField = QStringLiteral("ParentID"),
                        const QString& idField = QStringLiteral("ID"));

// Collapses (mode 1) or expands every top-level row.
void GridExpandCollapsedGrid(const QVariant& collapseMode, vgrid::FlexGrid* grid);
// Removes the top-level rows without children and renumbers column 0.
void GridDelNoChild(vgrid::FlexGrid* grid);

} // namespace mdlGridEx
