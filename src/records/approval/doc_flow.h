#pragma once
// Look-ups of the approval flows shared by the approval actions, the record input window and the
// order window. A flow (OA_FlowList, read through v_OA_FlowList) serves one record kind (DBID) and
// names who may start it (UserListPerm: user names separated by ",", or the token "[所有人]" for
// everyone); its steps (OA_FlowStep, ObjID = flow ID) are numbered from 1, the largest StepNo being
// the final step, and each lists its approvers (AuthManList), which may hold "[本级领导]" (the
// leaders, AuthGrade > 0, of the maker's user group) and "[上级领导]" (those of its parent group).
// The history of a record is OA_AuthStep (DBID = kind, ObjID = record, the newest row has the
// highest ID).
//
// Lists of user names are compared by whole names: "Li" is not in "Lili,". Every value goes into
// the statements bound.
#include <QString>

namespace mdlDoc {

// While one lives (on this thread), the look-ups that the approval actions of a batch do not change
// are read once: a flow's final step, its steps' names and approvers, the leaders behind a list for a
// maker, and a maker's first flow. A scope opened inside another one shares it.
class FlowLookupScope {
public:
    FlowLookupScope();
    ~FlowLookupScope();
    FlowLookupScope(const FlowLookupScope&) = delete;
    FlowLookupScope& operator=(const FlowLookupScope&) = delete;

private:
    bool m_owner;
};

// The final step number of the flow; 0 when it has no steps. Raises a database failure.
int GetFlowMaxStep(int flowID);
// The Name of that step of the flow; "" when there is none or it cannot be read. The maker's name
// is accepted for the callers' sake and not used.
QString GetFlowStepName(int flowID, int stepNo, const QString& maker = QString());
// The approvers of that step with both leader tokens resolved from the maker's group (each token
// becomes the leaders' names joined by ",", or "" when there are none); the tokens stay when the
// maker is no user. stepName receives the step's Name when the step exists and is left as it was
// otherwise. "" when there is no such step or it cannot be read.
QString GetFlowStepAuthMan(int flowID, int stepNo, const QString& maker, QString& stepName);
// The StepNo of the record's newest history row in the flow, with its StepName and NextAuthMan.
// Without history: 0, with the Name and the unresolved approver list of step 1 (both outputs left
// as they were when the flow has no step 1). Raises a database failure.
int GetLastAuthStep(int recordID, int kind, int flowID, QString& stepName, QString& nextAuthMan);
// Everyone who has acted on the record in any flow, oldest first, each name once, separated by ","
// (no trailing ","); "" when it has no history or it cannot be read.
QString GetAuthEdManList(int recordID, int kind);
// The ID of the first flow (by StepS) of the kind that the user may start; 0 when none.
int GetUserFlowID(const QString& userName, int kind);
// The step's approver list with every chosen name it lacks appended, in the order chosen; empty
// chosen entries are left out ("a,b" with "b,c" gives "a,b,c"; "" with "c" gives "c").
QString FilterAuthManList(const QString& stepList, const QString& chosen);
// False, after a warning, when the record's overview row (OA_FlowAuthList, any flow: the first
// row read) stands at step 2 or beyond; True otherwise. Raises a database failure.
bool IsCanSubmitFlow(int recordID, int kind);
// True when the approver list is empty or names the logged-in user; otherwise False after a warning.
bool IsHasFlowPerm(const QString& authManList);

} // namespace mdlDoc

namespace mdlSystem {

// The older numbered flow of one record kind (OA_FLowDetail, ObjID = the flow key, OrderNo = the
// step): the rows of an object in the kind's table (ObjID, FlowCurNo, AuthResult) tell which step
// comes next: step 1 without rows, otherwise the newest row's FlowCurNo, plus 1 when that row was
// passed ("通过"). stepNo receives that number; the result is the step's Name, "" past the last step
// or when the table cannot be read (logged).
QString GetNextFlowStep(int flowKey, int objectID, const QString& tableName, int& stepNo);

} // namespace mdlSystem
