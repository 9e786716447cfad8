#pragma once
// The salary items of a wage account set (GZ_ZTDetail rows of one ObjID), rebuilt from the column
// layout of the salary grid type: one item per column, identity columns left aligned without a
// format, every other column a two-decimal amount.
#include <QString>

namespace vdb {
class Vollex11Conn;
}

namespace mdlTypeSet {

// Whether the key names an identity column of the salary sheet (exact letter case).
bool IsSalaryIdentityKey(const QString& key);

struct SalaryItemsResult {
    bool ok = false;
    int count = 0; // items written
    QString error; // why it failed; the old items are kept then
};

// Replaces the items of objID in GZ_ZTDetail of conn by one per GridDisp column of gridType (gDbSys,
// OrderNo order), in one transaction. A column key met before (in any letter case, as the table
// compares codes) adds no second item.
SalaryItemsResult RegenerateSalaryItems(vdb::Vollex11Conn& conn, int objID, int gridType);

} // namespace mdlTypeSet
