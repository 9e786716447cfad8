#pragma once
// The equipment side of the after-save rules: the branches by topic and the cost lines of
// Equip_FY. Everything runs inside the saving's transaction and raises its failures.
#include <QString>

namespace mdlControl {

// Registers the branches of one topic (installEquipRelBranches calls them).
void installEquipCustodyBranches(); // EQUIP_IO, EQUIP_DBGL, EQUIP_DBAUTH, EQUIP_ZCJJ, EQUIP_LSM
void installEquipUpkeepBranches();  // EQUIP_WX, EQUIP_BY, EQUIP_RY, EQUIP_SG, EQUIP_DAYS, EQUIP_FYM,
                                    // EQUIP_ZJDETAIL

// Keeps one cost line in Equip_FY per cost-bearing record after it was saved (table in any letter
// case, the record's ID), or spreads a cost allocation (Equip_FYM) evenly over its lines. A line is
// found by its key column and its source table (SrcTable), so records of two tables that share a
// key column keep their own lines; a line written before the source was kept (no SrcTable) is taken
// by the first record whose key it carries. Depreciation lines go by the line's ID alone. Other
// tables do nothing.
void EquipADDFYMX(const QString& tableName, qint64 recordID);

} // namespace mdlControl
