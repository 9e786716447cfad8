#pragma once
// What the record input window asks of the approval flows, kept as a small seam so the window does
// not depend on how flows are stored. Filled at start-up by the flow engine; tests fill it too.
#include <QString>
#include <functional>

namespace vdb {
class Recordset;
}

namespace mdlDoc {

struct InputServicesRecord {
    // The first flow of the kind the user may start, 0 for none; empty: the start right is not
    // checked.
    std::function<int(const QString& userName, int kind)> getUserFlowID;
    // Adds or updates the record's row in the approved-record list after a save; empty: no row.
    std::function<void(int kind, const QString& caption, const QString& table, vdb::Recordset& rs)>
        addEditAuthList;
};

InputServicesRecord& InputServices();

} // namespace mdlDoc
