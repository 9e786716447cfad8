#pragma once
// The designer's entries for the windows that open it, and the links it fills for the record
// windows below it (called once at start-up; tests call it too).
#include <QString>

class QWidget;

namespace mdlDesign {

// Fills the record windows' links to the designer.
void InstallDesignLinks();

// The designer over record kinds for a kind's GridType and module, modal; its mRet.
long DesignRecordKind(QWidget* owner, int gridType, long softID);
// The designer over order kinds for a kind's row ID, its business type and the default-report table
// the caller names; its mRet (1: the caller re-reads its kind's settings).
long DesignOrderKind(QWidget* owner, long kindID, long businessType, const QString& dftRptTable);

} // namespace mdlDesign
