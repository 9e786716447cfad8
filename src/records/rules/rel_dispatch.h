#pragma once
// The after-save rules: after a row of a table is written, the record it belongs to gets its
// totals, latest states and copied values written back. UpdateRelData picks one branch by the
// table's name, upper-cased and compared exactly with the labels the branches were registered
// under; a table no branch carries does nothing.
//
// Failures: a branch runs inside the caller's transaction (the input window's save, a list window's
// tab deletion or order save) and raises every failure (vb::VbError, vdb::DbError: use
// OpenOrRaise / ExecuteOrRaise, never a bare Execute whose result is dropped). The caller's error
// block then rolls the whole save back and tells the user; nothing half-written stays. A column the
// record kind lacks is not a failure: the branch checks with RelTableHas and passes the statement
// over. Where a value would be written from an empty sum or a zero divisor, the statement is not
// sent and the column keeps its value. Values a user typed are bound ('?'), never joined into a
// statement; table names come from configuration.
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>

class ControlItems;
namespace vdb {
class Recordset;
class Vollex11Conn;
} // namespace vdb
namespace vgrid {
class FlexGrid;
}

namespace mdlControl {

// What a branch is given: the caller's arguments as they were passed.
struct RelDataCall {
    ControlItems* ctrlItems = nullptr; // the input window's field controls; null from a list window
    QString tableName;                 // the saved row's table in the caller's letter case
    qint64 objID = 0;                  // the record the saved row belongs to
    qint64 recordID = 0;               // the saved row's ID; 0 where the caller gives none
    vgrid::FlexGrid* grid = nullptr;   // the caller's page grid; never read

    // The text of a field control (any letter case); "" without controls or without that field.
    QString CtrlText(const QString& fieldName) const;
    // Whether the input window has a control of that field.
    bool HasCtrl(const QString& fieldName) const;
};

using RelBranch = std::function<void(const RelDataCall& call)>;

// Registers one branch under its labels (upper case, exact); a label registered again goes to the
// later branch (tests put stand-ins in this way).
void RegisterRelBranch(const QStringList& labels, RelBranch branch);
// Whether a label selects a branch.
bool HasRelBranch(const QString& label);
// Forgets every branch (tests).
void ClearRelBranches();

// The after-save rules for one saved row; raises the failure of any statement (see above).
void UpdateRelData(ControlItems* ctrlItems, const QString& tableName, qint64 objID, qint64 recordID,
                   vgrid::FlexGrid* grid);

// The branches by topic, each registering its own labels.
void installEquipRelBranches();    // EQUIP_*
void installContractRelBranches(); // HT_*, OA_AUTH
void installPeopleRelBranches();   // MEM_PAY/JXC_IOCK/HOTEL_SFB, RS_*, CRM_*, VEN_GRADE

// Installs UpdateRelData as the record windows' updateRelData link with every topic's branches
// (registered afresh), and the equipment effects of a saved record as the input window's calcProp
// step. Called once at start-up (tests call it too).
void InstallRelDataRules();

// ---- the rules every branch shares ----
// The account set's connection (raises when none is open).
vdb::Vollex11Conn& RelConn();
// Whether the table has every one of the columns (any letter case); a branch passes over what
// would write or read a column its kind lacks.
bool RelTableHas(const QString& table, const QStringList& columns);
// The owner's latest row: "Select Top 1 * From table Where ObjID=objID Order By dateColumn Desc".
std::shared_ptr<vdb::Recordset> RelLatestRow(const QString& table, qint64 objID, const QString& dateColumn);
// The text of a field of the record set's current row ("" for Null, dates yyyy-MM-dd, with the time
// when it is not midnight).
QString RelText(const vdb::Recordset& rs, const QString& field);
// The number of a field (its leading number; 0 for Null or no number).
double RelNumber(const vdb::Recordset& rs, const QString& field);

} // namespace mdlControl
