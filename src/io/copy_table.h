#pragma once
// Copies rows of a table, and of the property tables named in a list, from one database to another.
// The caller holds the target's transaction: a failure raises, so nothing half-copied is kept.
#include <QHash>
#include <QString>
#include <QVariantList>

namespace vdb {
class Vollex11Conn;
}

namespace mdlIO {

enum CopyMode : long { CopyExport = -1, CopyImport = 1 };

// What a copy limits itself to: a condition on the main table (with its bound values) that its
// property rows follow through their ObjID; empty copies every row.
struct CopyScope {
    QString mainWhere;
    QVariantList values;
};

// mode -1 empties the target tables first; mode 1 gives the copied rows new IDs above the target's
// (main rows: the target's largest ID minus the source's smallest plus one; each property table
// likewise) and points the property rows' ObjID at the moved main rows. The source is only read.
// Property tables are "|"-separated names. Raises vb::VbError when a statement or a row fails, or a
// table name is no plain name. Returns the rows copied.
int CopyTable(long mode, vdb::Vollex11Conn& source, vdb::Vollex11Conn& target, const QString& table,
              const QString& propList, const CopyScope& scope = {});

} // namespace mdlIO
