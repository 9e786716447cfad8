/*
 * Routes a saved row to the rule branch registered for its table and provides the database helpers
 * that branches share. InstallRelDataRules fills one process-wide registry and hooks UpdateRelData
 * into the record windows; until branches are registered, UpdateRelData finds none and returns
 * quietly. On a save it looks up the upper-cased table name, packs the arguments into a
 * RelDataCall and runs the branch, whose errors pass through to the caller.
 */
#include "records/rules/rel_dispatch.h"

#include "app/session.h"
#include "core/period_dates.h"
#include "data/grid_func_check.h"
#include "data/grid_load.h"
#include "data/tree_index.h"
#include "forms/control_item.h"
#include "forms/field_widgets.h" // complete types for the inline members of control_items.h
#include "forms/control_items.h"
#include "platform/db/recordset.h"
#include "platform/db/vollex11_conn.h"
#include "platform/vb/vb_error.h"
#include "records/input/save_steps.h"
#include "records/records_links.h"
#include "records/rules/calc_prop.h"

#include <QHash>
#include <vector>

namespace mdlControl {

namespace {

// Labels hold positions, not pointers, because the vector may move its elements as it grows. Both
// members must be cleared together, or a label would point past the end.
struct RelBranchRegistry {
    std::vector<RelBranch> branches;
    QHash<QString, size_t> byLabel; // upper-case label -> branch
};

RelBranchRegistry& relRegistry() {
    static RelBranchRegistry registry;
    return registry;
}

} // namespace

QString RelDataCall::CtrlText(const QString& fieldName) const {
    const ControlItem* item = ctrlItems ? ctrlItems->GetItem(fieldName) : nullptr;
    return item ? item->Text() : QString();
}

bool RelDataCall::HasCtrl(const QString& fieldName) const {
    return ctrlItems && ctrlItems->GetItem(fieldName) != nullptr;
}

// Lookups upper-case the table name but labels are stored as given, so a lower-case label would
// never match. A replaced branch stays in the vector, still reachable through its other labels.
void RegisterRelBranch(const QStringList& labels, RelBranch branch) {
    RelBranchRegistry& reg = relRegistry();
    reg.branches.push_back(std::move(branch));
    for (const QString& label : labels)
        reg.byLabel.insert(label, reg.branches.size() - 1);
}

bool HasRelBranch(const QString& label) {
    return relRegistry().byLabel.contains(label);
}

void ClearRelBranches() {
    relRegistry().branches.clear();
    relRegistry().byLabel.clear();
}

void UpdateRelData(ControlItems* ctrlItems, const QString& tableName, qint64 objID, qint64 recordID,
                   vgrid::FlexGrid* grid) {
    const RelBranchRegistry& reg = relRegistry();
    const auto it = reg.byLabel.constFind(tableName.toUpper());
    if (it == reg.byLabel.cend()) return;
    // A copy: a branch may register stand-ins (tests) without pulling the registry from under itself.
    const RelBranch branch = reg.branches[*it];
    // Calling an empty std::function would throw, so a label registered with one does nothing.
    if (!branch) return;
    RelDataCall call;
    call.ctrlItems = ctrlItems;
    call.tableName = tableName;
    call.objID = objID;
    call.recordID = recordID;
    call.grid = grid;
    branch(call);
}

void InstallRelDataRules() {
    ClearRelBranches();
    installEquipRelBranches();
    installPeopleRelBranches();
    installContractRelBranches();
    mdlLinks::Records().updateRelData = UpdateRelData;
    mdlLinks::Records().applyGridFunc = ApplyGridFunc;
    mdlDoc::InputSave().checkEquipIO = mdlDoc::CheckEquipIO;
    mdlDoc::InputSave().askBeforeWrite = mdlDoc::CalcPropAsk;
    mdlDoc::InputSave().calcProp = mdlDoc::CalcProp;
    mdlDoc::InputSave().afterSave = mdlDoc::CalcPropAfterSave;
}

vdb::Vollex11Conn& RelConn() {
    if (!gSession.DbConn || !gSession.DbConn->IsOpen())
        vb::Err().Raise(vb::ErrNo::InvalidArgument, QStringLiteral("帐套未打开"));
    return *gSession.DbConn;
}

// An empty column list gives true.
bool RelTableHas(const QString& table, const QStringList& columns) {
    const auto kinds = RelConn().ColumnKinds(table);
    for (const QString& c : columns)
        if (!kinds.contains(c.toLower())) return false;
    return true;
}

// With no row for the owner the set comes back empty, so check EOF_ before reading a field.
std::shared_ptr<vdb::Recordset> RelLatestRow(const QString& table, qint64 objID, const QString& dateColumn) {
    return RelConn().OpenOrRaise(QStringLiteral("Select Top 1 * From ") + table +
                                 QStringLiteral(" Where ObjID=") + QString::number(objID) +
                                 QStringLiteral(" Order By ") + dateColumn + QStringLiteral(" Desc"));
}

QString RelText(const vdb::Recordset& rs, const QString& field) {
    return mdlGridEx::GridCellText(rs.Value(field));
}

double RelNumber(const vdb::Recordset& rs, const QString& field) {
    return mdlJxc::NumberOfValue(rs.Value(field));
}

} // namespace mdlControl
