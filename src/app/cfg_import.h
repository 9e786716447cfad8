#pragma once
// Moving configuration and data rows between databases: the one-time import of the variant's
// default configuration, the refill of an account-set table from another database, and the
// row copiers used wherever rows go from one record set into another.
#include <QString>
#include <QVariant>
#include <memory>

namespace vdb {
class Vollex11Conn;
class Recordset;
} // namespace vdb

namespace mdlSystem {

// What a copy did. A value that cannot be stored leaves its field unset and a row that cannot be
// saved is left out; both count as failures, so a caller inside a transaction can roll back.
struct CopyStats {
    int rows = 0;     // rows saved
    int failures = 0; // fields not stored plus rows not saved
    bool Ok() const { return failures == 0; }
};

// Appends every source row to the destination, values as they are; the field named skipField
// (exact letter case) is left out. Fields missing in the destination are passed over.
CopyStats CopyRs(const std::shared_ptr<vdb::Recordset>& source,
                 const std::shared_ptr<vdb::Recordset>& destination, const QString& skipField = QString());
// The same, every field, each value converted by the class of the source field's type.
CopyStats CopyRsByType(const std::shared_ptr<vdb::Recordset>& source,
                       const std::shared_ptr<vdb::Recordset>& destination,
                       const QString& skipField = QString());
// As CopyRsByType, giving the new rows consecutive IDs from nextID; nextID is the next free ID after.
CopyStats CopyRsByTypeEx(const std::shared_ptr<vdb::Recordset>& source,
                         const std::shared_ptr<vdb::Recordset>& destination, int& nextID);

// Replaces every row of the account set's table with the rows of the same table on sourceConn.
// True when copied; an invalid QVariant otherwise, and then the table keeps the rows it had.
QVariant DBUpdateTableSysToAdo(vdb::Vollex11Conn& sourceConn, const QString& tableName);

// Start-up, after the module configuration: imports the variant's default configuration file into
// the configuration database the first time (flag SysInfo.ValueF = 1). The import lands whole or not at all.
void DBSysInit();

// Copies one key's configuration from source into gDbSys: the main row (added when missing) and the
// detail rows, which replace the key's detail rows there. Raises vb::VbError when any of it
// failed; the caller's transaction then rolls it back.
void ImportConfigKey(vdb::Vollex11Conn& source, int key, const QString& mainTable, const QString& detailTable,
                     const QString& keyColumn);
// The same between any two databases. With keepIDs the detail rows arrive as they are, IDs
// included (a copy out of the configuration); without, they get new IDs of dest's table and, except
// grid columns, values converted by type (a copy into it).
void CopyConfigKey(vdb::Vollex11Conn& source, vdb::Vollex11Conn& dest, int key, const QString& mainTable,
                   const QString& detailTable, const QString& keyColumn, bool keepIDs);

// A view listing every row of mainTable with the Code and Name of its group as GroupCode and GroupName.
void CreateGroupView(vdb::Vollex11Conn& conn, const QString& groupTable, const QString& mainTable,
                     const QString& viewName, const QString& joinField);

} // namespace mdlSystem
