#pragma once
// One approval action on one record of a kind that takes part in approval flows: a submission into
// a flow, the pass of the next step, or a rejection. Callers: the approval panel of the record input
// window, the approval command of the order window and the batch approval of the list window.
//
// A record of such a kind carries the approval columns FlowID, AuthStepNo (the step last passed, 0
// after a submission or a rejection), AuthStepName, AuthStatus ("未提交/未通过", "等待办理",
// "办理审结"), AuthResult, AuthMan, AuthTime, AuthNote, NextAuthMan (who may act next, always ending
// with ","), AuthEdManList (everyone who acted), FlowSDate, FlowEDate, and its maker BillMan.
//
// An action appends one history row (OA_AuthStep), writes the record's approval columns, refreshes
// its overview row (OA_FlowAuthList) and, when it concludes the flow, applies the effects of the
// final approval (doc_auth_after.h), all in one transaction: a failure writes nothing. The checks
// that ask or warn run before anything is written.
#include <QString>

namespace vdb {
class Recordset;
}

namespace mdlDoc {

inline const QString kAuthPass = QStringLiteral("通过");
inline const QString kAuthReject = QStringLiteral("未通过");
inline const QString kStateOpen = QStringLiteral("未提交/未通过");
inline const QString kStateWaiting = QStringLiteral("等待办理");
inline const QString kStateConcluded = QStringLiteral("办理审结");

// How an action ended.
enum class AuthOutcome {
    Recorded,    // the action was written
    NoFlow,      // the flow ID was below 1: nothing read or written
    NotApprover, // a pass or rejection by a user who is not among the record's next approvers (its
                 // NextAuthMan, or for a table without that column the newest history row's), or,
                 // when that list is empty, lacks the approval right of the kind: nothing written
    Refused,     // a check refused (its message was shown) or a submission of a record whose flow
                 // is under way past step 1: nothing written
    Failed,      // a failure (logged): nothing written
    Conflict,    // another user acted on the record (or it was deleted) after it was read here, or
                 // it no longer stands where the caller saw it: nothing written; the caller tells the
                 // user (kAuthConflictText)
};

// Where the caller saw the record (its list row or window): an action on a record that has moved on
// since is refused as a conflict. An empty status or code, or a negative step, is not compared; the
// code is the record's Code (its BillCode for a table without Code), so that an action never lands on
// a new record that took the ID of the one the caller saw.
struct AuthSeen {
    int stepNo = -1;
    QString status;
    QString code;
};

// result: "通过" passes the next step, "未通过" rejects, "" submits; any other text is recorded as the
// result without moving the record. note: the opinion; a pass without one records "同意", a
// rejection without one "不同意", a submission always "同意" (a restart keeps the note given). chosenNext:
// approvers the user chose for the next step, separated by ",", merged into the step's list. A submission of
// a concluded flow starts it again at step 0 with the result "提交" (the earlier effects stay; the record's
// table loses nothing).
//
// Many users may act at once: the action reads the record, works out the plan, and then, holding the
// lock every approval action takes, checks that neither the record's approval columns nor its newest
// history row changed since it read them; otherwise it is a Conflict and writes nothing. So of two
// simultaneous actions on one step only the first lands, and the effects of a conclusion run once.
AuthOutcome SaveAuthInfoOneEx(const QString& caption, int flowID, int kind, const QString& tableName,
                              int recordID, const QString& result, const QString& note,
                              const QString& chosenNext, const AuthSeen& seen = {});
// What the user is told of a Conflict.
extern const QString kAuthConflictText;
// The same; True when the action was recorded.
bool SaveAuthInfoOne(const QString& caption, int flowID, int kind, const QString& tableName, int recordID,
                     const QString& result, const QString& note, const QString& chosenNext);

// Whether the logged-in user may pass or reject a record whose next approvers are these: he is named
// in the list, or the list is empty and he holds the approval right (position 5) of the kind.
bool IsNextApprover(const QString& nextAuthMan, int kind);

// The check before a submission (kind 5101: the department and amounts question; 5301: the items
// registered; 5303: quantity and warehouses). True lets it go on; a refusal has been shown.
bool IsValidSubmit(int kind, vdb::Recordset& record);
// The check before the pass that concludes the flow (kinds 5101 and 5106: every field of the entry
// layout filled; 5303: the incoming warehouse). True lets it go on; a refusal has been shown.
bool IsValidFinalAuth(int kind, vdb::Recordset& record);

} // namespace mdlDoc
