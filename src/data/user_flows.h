#pragma once
// The approval flows of a record kind that a user may start: the flows whose list of starting users
// names the user as a whole entry, or holds the literal token "[所有人]" (everyone), first by StepS.
// The flow-choice box and the approval look-ups share this one list.
#include <QList>
#include <QString>

namespace mdlSystem {

struct FlowItem {
    int id = 0;
    QString name;
};

// Raises the database's failure (vb::VbError); nothing without an open account set.
QList<FlowItem> UserFlowItems(int kind, const QString& userName);

} // namespace mdlSystem
