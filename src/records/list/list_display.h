#pragma once
// What the record list window's display set-up decides without its window: the saved options it
// reads (per form name and kind) and the toolbar buttons shown in each mode.
#include <QString>

class QToolBar;

namespace mdlDoc {

// The saved display options of a list window; missing keys take the defaults.
struct ListSavedOptions {
    long showSum = 0;
    long showPropSum = 0;
    long sqlUnion = 0;
    long gridCollapsed = 0;
    long pageSize = 600;
    long showSelGroup = 0;
    long selType = 1;       // fuzzy matching on
    long fieldIndex = 0;    // of the query-field box
    long curGroupIndex = 2; // the group chosen last ("2K")
};

// Keys: form name + "chkShowSum", "chkShowPropSum", "chkSqlUnion", "PageSize", "chkSelType";
// form name + SoftID + "chkShowSelGroup"; form name + "CurGroupIndex" + GridType; and without a
// form name "GridCollapsed" + GridType and "cmbField" + GridType.
ListSavedOptions ReadListOptions(const QString& formName, long gridType, long softID);

struct ListToolbars {
    QToolBar* top0 = nullptr;
    QToolBar* top1 = nullptr;
    QToolBar* propEx = nullptr;
};

// The mode rules, in order (a later rule wins): approval list (authState 1), reminder list
// (authState 2), batch approval, browse mode. Each button a toolbar lacks is told in a box.
void ApplyListModeRules(const ListToolbars& bars, long authState, long authBatch, long browState);

} // namespace mdlDoc
