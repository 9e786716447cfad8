/*
 * Carries out one approval action (submit, pass or reject) on a record and checks whether it may
 * happen. The single and the batch entry both run act, which reads the record and its history,
 * works out an ActionPlan, and only then writes the history row, the record, the overview and, on
 * conclusion, the follow-up. Refusals return before the first write, while later failures are
 * raised so that the writes can be undone together. A single action compares markers under the
 * lock to detect changes since its first read; a batch reads under locks it already holds.
 */
#include "records/approval/doc_auth.h"
#include "core/error_block.h"
#include "core/msg_box.h"
#include "core/text_helpers.h"
#include "records/approval/approval_support.h"
#include "records/approval/auth_batch.h"
#include "records/approval/doc_auth_after.h"
#include "records/approval/doc_auth_list.h"
#include "records/approval/doc_flow.h"
#include "security/perm_check.h"

#include <QStringList>
#include <cmath>

namespace mdlDoc {

namespace detail {
// doc_flow.cpp: the look-ups raising their failures, for the approval action.
QString ReadAuthEdManList(int recordID, int kind);
// The callers below pass nullptr for the output they do not want, so both pointers must stay
// optional.
bool ReadFlowStep(int flowID, int stepNo, QString* name, QString* approvers);
QString ResolveLeaders(QString list, const QString& maker);
} // namespace detail

using detail::AccountSet;
using detail::FieldNumber;
using detail::FieldText;
using detail::FieldValue;
using detail::PlainName;
using detail::SetIfPresent;

namespace {

const QString kCr = QStringLiteral("\r");
const QString kSubmitStart = QStringLiteral("发起申请");
const QString kRestart = QStringLiteral("提交");

// A table name cannot be a bound parameter, so it goes into the text through PlainName while the
// ID is bound. A single action calls this twice: first to plan, then again under the lock.
vdb::RecordsetPtr readRecord(vdb::Vollex11Conn& conn, const QString& table, int recordID) {
    return conn.OpenOrRaise(
        QStringLiteral("Select * From ") + PlainName(table) + QStringLiteral(" Where ID=?"), {recordID});
}

// The look-ups of the action: a failure ends it rather than recording an empty name or list.
QString stepName(int flowID, int stepNo) {
    QString name;
    detail::ReadFlowStep(flowID, stepNo, &name, nullptr);
    return name;
}
// The configured list may need the record's maker to be turned into names, which is why the maker
// is passed along with the step.
QString stepApprovers(int flowID, int stepNo, const QString& maker) {
    QString list;
    detail::ReadFlowStep(flowID, stepNo, nullptr, &list);
    return detail::ResolveLeaders(list, maker);
}

// What an approval action changes on every action: the record's approval columns and its newest
// history row. Equal before and after taking the approval lock means nobody acted in between.
QString authMarker(vdb::Vollex11Conn& conn, const vdb::Recordset& record, int kind, int recordID) {
    QStringList parts;
    for (const char* name : {"AuthStepNo", "AuthStepName", "AuthStatus", "AuthResult", "AuthMan", "AuthTime",
                             "NextAuthMan", "FlowID"})
        parts << FieldText(record, QString::fromLatin1(name));
    // The newest ID catches an action that left the record's own columns looking the same, as well
    // as tables that lack some of those columns. With no history the part is an empty text.
    parts << conn.OpenOrRaise(QStringLiteral("Select Max(ID) From OA_AuthStep Where DBID=? And ObjID=?"),
                              {kind, recordID})
                 ->Value(0)
                 .toString();
    // The separator keeps neighbouring values apart: "1" and "23" must not read the same as "12"
    // and "3".
    return parts.join(QChar(0x1f));
}

// Where the record stands after the action, as worked out before anything is written.
struct ActionPlan {
    int stepNo = 0;
    QString stepName;
    // Submissions and passes short of the last step keep this default; a final pass and a
    // rejection replace it.
    QString state = kStateWaiting;
    // Goes into the AuthStatus of the history row, whereas state goes into the AuthStatus of the
    // record; the two differ for the same action.
    QString rowStatus;
    QString actor;
    QString result;
    QString note;
    QString nextAuthMan;
};

} // namespace

const QString kAuthConflictText =
    QStringLiteral("该记录已被其他用户审批、修改或删除，本次审批未保存，请刷新后重试！");

// A list with names in it decides alone, and the permission of the document kind is not consulted.
// Only an empty list falls back to that permission, so clearing NextAuthMan widens who may act
// rather than closing the record.
bool IsNextApprover(const QString& nextAuthMan, int kind) {
    if (!mdlString::NameListItems(nextAuthMan).isEmpty())
        return mdlString::NameListHas(nextAuthMan, gSession.UserName);
    return !mdlSystem::IsOperDenied(mdlSystem::GetDocPermID(kind), 5);
}

namespace {

using HistoryRow = AuthHistoryRow;
// The newest row of the flow; nullptr when there is none.
const HistoryRow* newestOf(const QList<HistoryRow>& rows, int flowID) {
    // The rows come oldest first, so the walk goes backwards. The result points into the caller's
    // list and is valid only while that list lives unchanged.
    for (auto it = rows.crbegin(); it != rows.crend(); ++it)
        if (it->flowID == flowID) return &*it;
    return nullptr;
}
// Everyone who acted, oldest first, each once, with the actor of the row being added last (as
// ReadAuthEdManList reads it back); the rows of dropFlow are left out (they were deleted).
QString actedAfter(const QList<HistoryRow>& rows, int dropFlow, const QString& actor) {
    // Rows by A, B and A with B acting now give "A,B": a name keeps the place of its first action.
    // Blank names are skipped, so an empty actor adds nothing.
    QStringList names;
    const auto add = [&](const QString& name) {
        const QString n = name.trimmed();
        if (!n.isEmpty() && !names.contains(n)) names << n;
    };
    for (const HistoryRow& r : rows)
        if (r.flowID != dropFlow) add(r.authMan);
    add(actor);
    return names.join(QLatin1Char(','));
}

// Holds references to the caller's strings, so it may be used only during the call it is built for
// and must not be stored.
struct ActionArgs {
    const QString& caption;
    int flowID, kind;
    const QString& tableName;
    int recordID;
    const QString &result, &note, &chosenNext;
    const AuthSeen& seen;
};

// One action; with a batch, the record is read under the locks the batch holds, once, and the rows
// are written at the caller's level through the batch's record sets.
AuthOutcome act(const ActionArgs& a, AuthBatch* batch) {
    const int flowID = a.flowID, kind = a.kind, recordID = a.recordID;
    const QString& tableName = a.tableName;
    const QString& result = a.result;
    const AuthSeen& seen = a.seen;
    // Checked before the error block, so a record without a flow costs no database access and
    // reports no error.
    if (flowID < 1) return AuthOutcome::NoFlow;
    const auto context = [&] { return tableName + QLatin1Char(' ') + QString::number(recordID); };
    // ErrorBlock turns a raised error into Failed. This flag outlives the block and lets the last
    // line report Conflict instead, so a conflict must be raised through refuseConflict and not
    // directly.
    bool conflict = false;
    const auto refuseConflict = [&] {
        conflict = true;
        vb::Err().Raise(vb::ErrNo::Cancelled, QString());
    };
    const AuthOutcome outcome = ErrorBlock(
        "mdlDoc", "SaveAuthInfoOne", context, AuthOutcome::Failed,
        [&] {
            vdb::Vollex11Conn& conn = AccountSet();
            // The locks have to be held before the history and the record are read, because a
            // batch makes no second comparison before it writes.
            if (batch) batch->Prepare();
            const int finalStep = GetFlowMaxStep(flowID);
            QList<HistoryRow> history;
            if (batch) history = batch->History(kind, recordID);
            // In a batch, a check that may read any field of the record (a submission, a final pass)
            // is given the whole record; the other actions read the fields they use.
            const HistoryRow* newest = batch ? newestOf(history, flowID) : nullptr;
            // With the newest row at step 2 and a final step of 3, a pass gives 2 + 1 >= 3 and the
            // whole record is read, since IsValidFinalAuth looks at fields named by configuration.
            // At step 1 the used fields are enough. No history row counts as step 0.
            const bool whole =
                result.isEmpty() || (result == kAuthPass && (newest ? newest->stepNo : 0) + 1 >= finalStep);
            vdb::RecordsetPtr record =
                batch ? batch->Record(tableName, recordID, whole) : readRecord(conn, tableName, recordID);
            if (record->EOF_()) vb::Err().Raise(vb::ErrNo::NoCurrentRecord, QStringLiteral("记录不存在"));
            // Compares the record with what the user had on screen. A negative step or an empty
            // status or code means the caller did not give it, and a table without the step or
            // status column skips that comparison. The code is taken from BillCode where there is
            // no Code.
            if ((seen.stepNo >= 0 && record->HasField(QStringLiteral("AuthStepNo")) &&
                 int(std::lround(FieldNumber(*record, QStringLiteral("AuthStepNo")))) != seen.stepNo) ||
                (!seen.status.isEmpty() && record->HasField(QStringLiteral("AuthStatus")) &&
                 FieldText(*record, QStringLiteral("AuthStatus")) != seen.status) ||
                (!seen.code.isEmpty() && FieldText(*record, record->HasField(QStringLiteral("Code"))
                                                                ? QStringLiteral("Code")
                                                                : QStringLiteral("BillCode")) != seen.code))
                refuseConflict();
            // Taken from the same read the plan is based on, so that the comparison under the lock
            // covers the whole time between, including any wait for the user's answer.
            const QString marker = batch ? QString() : authMarker(conn, *record, kind, recordID);
            const QString maker = FieldText(*record, QStringLiteral("BillMan"));

            ActionPlan plan;
            plan.result = result;
            plan.note = a.note;
            plan.nextAuthMan = FieldText(*record, QStringLiteral("NextAuthMan"));
            QString historyNext;
            if (!batch) {
                plan.stepNo = GetLastAuthStep(recordID, kind, flowID, plan.stepName, historyNext);
            } else if (newest) {
                plan.stepNo = newest->stepNo;
                plan.stepName = newest->stepName;
                historyNext = newest->nextAuthMan;
            } else {
                // A flow without history takes its names from the first step, while plan.stepNo
                // stays 0, so a pass from here is recorded as step 1.
                detail::ReadFlowStep(flowID, 1, &plan.stepName, &historyNext);
            }

            if (result == kAuthPass || result == kAuthReject) {
                // Only the approvers the previous action named may decide, whoever calls; a table without
                // the column (an order) keeps them in its newest history row.
                const QString approvers = record->HasField(QStringLiteral("NextAuthMan"))
                                              ? plan.nextAuthMan
                                              : detail::ResolveLeaders(historyNext, maker);
                // Nothing is written yet, so returning is enough; the same holds for the Refused
                // returns below.
                if (!IsNextApprover(approvers, kind)) return AuthOutcome::NotApprover;
            }
            if (result == kAuthPass) {
                // plan.stepNo is the last completed step, so a pass first moves it on. After step
                // 1 the action is recorded as step 2, and the approvers named next are those of
                // step 3.
                ++plan.stepNo;
                plan.stepName = stepName(flowID, plan.stepNo);
                plan.rowStatus = QStringLiteral("审结");
                // The last step has nobody after it, so the list is cleared instead of asking for
                // a step beyond the flow. The comparison also concludes a record whose step
                // already lies past a shortened flow.
                if (plan.stepNo >= finalStep) {
                    plan.state = kStateConcluded;
                    plan.nextAuthMan.clear();
                    if (!IsValidFinalAuth(kind, *record)) return AuthOutcome::Refused;
                } else {
                    plan.nextAuthMan = stepApprovers(flowID, plan.stepNo + 1, maker);
                }
                plan.actor = gSession.UserName;
                // The approver's opinion is kept; only an empty one reads as plain consent.
                if (plan.note.trimmed().isEmpty()) plan.note = QStringLiteral("同意");
            } else if (result == kAuthReject) {
                // The step being refused is the one after the last completed step, so its name
                // must be read before stepNo is set back to 0. The record then returns to its
                // maker.
                plan.stepName = stepName(flowID, plan.stepNo + 1);
                plan.actor = gSession.UserName;
                plan.stepNo = 0;
                plan.state = kStateOpen;
                plan.rowStatus = kAuthReject;
                plan.nextAuthMan = maker + QLatin1Char(',');
                if (plan.note.isEmpty()) plan.note = QStringLiteral("不同意");
            } else if (result.isEmpty()) {
                // A batch's row going again after its hundred was undone is not asked twice.
                if (!(batch && batch->TakeConfirmed(kind, recordID))) {
                    // This can put a question to the user. For a single action it runs before the
                    // transaction begins, so no lock of its own is held while the answer is
                    // awaited.
                    if (!IsValidSubmit(kind, *record)) return AuthOutcome::Refused;
                    // Noted right after the yes, before any write, so that the answer survives
                    // when the hundred rows are undone and this row goes again alone.
                    if (batch) batch->Confirmed(kind, recordID);
                }
                // With a final step of 3, a newest step of 3 starts again at 0, a newest step of 2
                // is refused because the flow is still running, and 0 or 1 goes on as a plain
                // submission that keeps its step number.
                if (plan.stepNo > 1 && plan.stepNo == finalStep) {
                    // A concluded flow starts again; its history and the record's own table stay as they are.
                    plan.result = kRestart;
                    plan.stepNo = 0;
                } else if (plan.stepNo > 1) {
                    return AuthOutcome::Refused;
                } else {
                    plan.actor = gSession.UserName;
                    plan.result = kAuthPass;
                    plan.note = QStringLiteral("同意");
                    plan.rowStatus = kRestart;
                }
                plan.stepName = plan.stepNo == 0 ? kSubmitStart : stepName(flowID, plan.stepNo);
                // Submitting does not complete a further step, so the approvers are those of the
                // step after the current one: step 1 for a fresh submission.
                plan.nextAuthMan = stepApprovers(flowID, plan.stepNo + 1, maker);
            }
            // A rejection already names the maker with a closing comma, and the approvers chosen
            // by the user must not filter the maker out.
            if (plan.result != kAuthReject)
                plan.nextAuthMan = FilterAuthManList(plan.nextAuthMan, a.chosenNext) + QLatin1Char(',');

            // Read once, so that the history row, the record's AuthTime and the flow's dates carry
            // the same time.
            const QDateTime now = detail::Now();
            if (!batch) {
                // Nothing read before stays open into the transaction, which must start on the rows as
                // they are when it gets the lock.
                record->Close();
                record.reset();
            }
            // Runs either inside a transaction of its own or at the level the batch's caller
            // opened. It leaves by raising on failure, never by returning an outcome, because a
            // normal return lets the writes stand.
            const auto write = [&] {
                vdb::RecordsetPtr current;
                if (batch) {
                    // Set before the first write, so that a failure anywhere after it is already
                    // known to have touched the level shared with other rows.
                    batch->Writes();
                    current = std::move(record);
                } else {
                    // Every approval action appends to the history and so takes its lock first; holding
                    // it, the record must still stand where the plan was worked out.
                    if (!conn.LockForNewID(QStringLiteral("OA_AuthStep"))) vdb::RaiseDbError(conn);
                    current = readRecord(conn, tableName, recordID);
                    // A row deleted meanwhile counts as a conflict too. EOF is tested first
                    // because the marker needs a current row to read from.
                    if (current->EOF_() || authMarker(conn, *current, kind, recordID) != marker)
                        refuseConflict();
                }
                int droppedFlow = 0;
                if (plan.stepNo == 0 && plan.result == kRestart) {
                    // An untouched submission (its newest row) is replaced, not stacked.
                    bool untouched = false;
                    if (batch) {
                        const HistoryRow* last = newestOf(history, flowID);
                        untouched = last && last->stepNo == 0 && last->result == kRestart;
                    } else {
                        vdb::RecordsetPtr last = conn.OpenOrRaise(
                            QStringLiteral(
                                "Select Top 1 StepNo, AuthResult From OA_AuthStep Where DBID=? And FlowID=? "
                                "And ObjID=? Order By ID Desc"),
                            {kind, flowID, recordID});
                        untouched = !last->EOF_() && last->Value(0).toInt() == 0 &&
                                    last->Value(1).toString() == kRestart;
                    }
                    if (untouched) {
                        if (batch) batch->FlushHistory(); // the rows it holds go first
                        conn.ExecuteOrRaise(
                            QStringLiteral("Delete From OA_AuthStep Where DBID=? And FlowID=? And ObjID=?"),
                            {kind, flowID, recordID});
                        droppedFlow = flowID;
                    }
                }
                // These columns are marked as not optional: a history table lacking one must fail
                // the action instead of losing part of the trail.
                const ColumnValues historyRow{{QStringLiteral("DBID"), kind, false},
                                              {QStringLiteral("FlowID"), flowID, false},
                                              {QStringLiteral("ObjID"), recordID, false},
                                              {QStringLiteral("StepName"), plan.stepName, false},
                                              {QStringLiteral("StepNo"), plan.stepNo, false},
                                              {QStringLiteral("AuthTime"), now, false},
                                              {QStringLiteral("AuthMan"), plan.actor, false},
                                              {QStringLiteral("AuthResult"), plan.result, false},
                                              {QStringLiteral("AuthNote"), plan.note, false},
                                              {QStringLiteral("NextAuthMan"), plan.nextAuthMan, false},
                                              {QStringLiteral("AuthStatus"), plan.rowStatus, false}};
                if (batch)
                    batch->AddHistory(historyRow);
                else
                    detail::AddRowWithNewID(conn, QStringLiteral("OA_AuthStep"),
                                            [&](vdb::Recordset& row) { SetValues(row, historyRow); });
                // A single action reads the names back from the table, so its new history row must
                // be written first. A batch may still be holding that row unwritten, so it works
                // the list out from the history it read and adds the actor itself.
                const QString acted = (batch ? actedAfter(history, droppedFlow, plan.actor)
                                             : detail::ReadAuthEdManList(recordID, kind)) +
                                      QLatin1Char(',');

                // The row read under the lock is the row as it stands: written through, not read again.
                vdb::RecordsetPtr rec = std::move(current);
                // These columns are optional by default, so a table that lacks some of them still
                // takes the rest.
                ColumnValues changes{{QStringLiteral("AuthStepName"), plan.stepName},
                                     {QStringLiteral("AuthStepNo"), plan.stepNo},
                                     {QStringLiteral("AuthTime"), now},
                                     {QStringLiteral("AuthMan"), gSession.UserName},
                                     {QStringLiteral("AuthResult"), plan.result},
                                     {QStringLiteral("AuthNote"), plan.note},
                                     {QStringLiteral("AuthStatus"), plan.state},
                                     {QStringLiteral("NextAuthMan"), plan.nextAuthMan},
                                     {QStringLiteral("AuthEdManList"), acted},
                                     {QStringLiteral("FlowID"), flowID}};
                // The start date is written only when the action ends at step 1; at other steps
                // the column is left out and keeps its value.
                if (plan.stepNo == 1) changes << ColumnValue{QStringLiteral("FlowSDate"), now};
                // A null is written while the flow is not concluded, so a restarted or rejected
                // record loses the end date of its earlier conclusion.
                changes << ColumnValue{QStringLiteral("FlowEDate"),
                                       plan.state == kStateConcluded ? QVariant(now) : QVariant()};
                // The record shows the changes to what follows (the overview is made from it); a batch
                // writes them by its own bound statement.
                SetValues(*rec, changes);
                if (batch)
                    batch->UpdateRecord(tableName, recordID, changes);
                else if (!rec->Update())
                    vb::Err().Raise(vb::ErrNo::DbFailure, rec->LastError());

                // False is turned into a raised error; otherwise the history and the record would
                // stand without their overview row.
                if (!detail::AddEditOAAuthIn(batch, *rec, a.caption, kind, flowID, acted))
                    vb::Err().Raise(vb::ErrNo::DbFailure, QStringLiteral("审批概况未能写入"));
                // Runs last, after the record shows its concluded state, and inside the same unit,
                // so that a follow-up that fails does not leave the record concluded without its
                // effects.
                if (plan.state == kStateConcluded && !SaveAuthInfoOneAfter(kind, tableName, recordID))
                    vb::Err().Raise(vb::ErrNo::DbFailure, QStringLiteral("终审结果未能生效"));
            };
            // In a batch the caller's level of the row is the unit.
            if (batch)
                write();
            else
                vdb::RunInTransaction(conn, write);
            return AuthOutcome::Recorded;
        },
        ErrOptions{vb::ErrNo::Cancelled, {}});
    // A conflict arrives here as Failed from the block; the flag gives it back its own outcome.
    return conflict ? AuthOutcome::Conflict : outcome;
}

} // namespace

// The single form: act opens its own transaction and takes the lock itself, so the caller needs
// neither.
AuthOutcome SaveAuthInfoOneEx(const QString& caption, int flowID, int kind, const QString& tableName,
                              int recordID, const QString& result, const QString& note,
                              const QString& chosenNext, const AuthSeen& seen) {
    return act({caption, flowID, kind, tableName, recordID, result, note, chosenNext, seen}, nullptr);
}

AuthOutcome SaveAuthInfoInBatch(AuthBatch& batch, const QString& caption, int flowID, int kind,
                                const QString& tableName, int recordID, const QString& result,
                                const QString& note, const AuthSeen& seen) {
    const QString chosenNext;
    return act({caption, flowID, kind, tableName, recordID, result, note, chosenNext, seen}, &batch);
}

// For callers that need only success or not: refusals, conflicts, a missing flow and failures all
// become false. It passes no seen state, so only changes made during the action itself are
// detected as conflicts.
bool SaveAuthInfoOne(const QString& caption, int flowID, int kind, const QString& tableName, int recordID,
                     const QString& result, const QString& note, const QString& chosenNext) {
    return SaveAuthInfoOneEx(caption, flowID, kind, tableName, recordID, result, note, chosenNext) ==
           AuthOutcome::Recorded;
}

// May show a message box or ask a question, and has then already told the user why when it returns
// false. Kinds without a rule here pass.
bool IsValidSubmit(int kind, vdb::Recordset& record) {
    if (kind == 5101) {
        const double amount = FieldNumber(record, QStringLiteral("Amount"));
        const double price = FieldNumber(record, QStringLiteral("Price"));
        const double sum = FieldNumber(record, QStringLiteral("SumP"));
        QString question =
            QStringLiteral("请确认提交审核部门是否正确，数量 单价 金额 是否吻合，单击确定继续提交！");
        // The allowed difference is a thousandth of the sum. For a sum of 1000 it is 1, so 10 at
        // 99.8 (998, off by 2) puts the warning in front of the question. It only warns: the user
        // may still go on.
        if (std::abs(sum - amount * price) > sum * 0.001)
            question = QStringLiteral("数量 * 单价 <> 金额 ,相差太大") + question;
        return MsgBox(question, vbOKCancel + vbQuestion) != vbCancel;
    }
    QString message;
    if (kind == 5301) {
        // Starts at a value no real count can have, so a failed read does not match a registered
        // amount of zero or more.
        int count = -1;
        try {
            count = AccountSet()
                        .OpenOrRaise(QStringLiteral("Select Count(*) From Equip_MX Where ObjID=?"),
                                     {FieldValue(record, QStringLiteral("ID")).toInt()})
                        ->Value(0)
                        .toInt();
        } catch (const vb::VbError&) {
            vb::Err().Clear(); // an unreadable count refuses the submission
        }
        // The amount is rounded to a whole number before comparing, so a stored 2.9999999 equals a
        // count of 3.
        if (count != int(std::lround(FieldNumber(record, QStringLiteral("AmountDJ")))))
            message = QStringLiteral(
                "登记入库数量跟资产明细数量不一致，请检查确保生产的资产明细数量跟登记数量一致！");
    } else if (kind == 5303) {
        const QString incomplete = QStringLiteral("不能提交审核，请完善这些字段信息，再重新提交审批！");
        // The checks of this kind add to one message, so the user sees all the gaps in a single
        // box. An amount of 0.5 is refused as well, because the limit is 1.
        if (FieldNumber(record, QStringLiteral("AmountEx")) < 1)
            message = QStringLiteral("出库数量必须大于0！ ") + kCr + incomplete;
        const QString inCK = FieldText(record, QStringLiteral("InCK"));
        if (inCK.isEmpty())
            message += QStringLiteral("做出库时候，转入仓库等字段不能为空！ ") + kCr + incomplete;
        // For a transfer with both warehouses empty the two texts are equal, so this message
        // appears in addition to the one about the empty field.
        if (FieldText(record, QStringLiteral("LYType")) == QStringLiteral("调拨出库") &&
            inCK == FieldText(record, QStringLiteral("OutCK")))
            message += QStringLiteral("转入仓库不能跟转出仓库是同一个仓库，请重新选择转入仓库！");
    }
    if (message.isEmpty()) return true;
    MsgBox(message, vbExclamation);
    return false;
}

// Called by act before the writing starts, only for the pass that would conclude the flow. The
// kinds not named here have no condition and pass.
bool IsValidFinalAuth(int kind, vdb::Recordset& record) {
    const QString finalText =
        QStringLiteral("等字段不能为空，不能通过终审，请完善这些字段信息，再重新审批通过！");
    QString message;
    if (kind == 5101 || kind == 5106) {
        QString missing;
        // The block gives false when the field list cannot be read. The approval is then refused,
        // since an unread list would look the same as one with nothing missing.
        const bool read = ErrorBlock("mdlDoc", "IsValidFinalAuth", kind, [&] {
            if (!gDbSys || !gDbSys->IsOpen())
                vb::Err().Raise(vb::ErrNo::OperationClosed, QStringLiteral("系统配置库未打开"));
            vdb::RecordsetPtr cells = gDbSys->OpenOrRaise(
                QStringLiteral("Select * From DBTblField Where ObjID=? Order By ID"), {kind});
            // Written in lower case because the configured code is lowered before the look-up; a
            // new entry must be lower case too or it will not match.
            static const QStringList exempt{QStringLiteral("equiptype1"), QStringLiteral("equiptype2"),
                                            QStringLiteral("remark2"), QStringLiteral("emcust1")};
            for (; !cells->EOF_(); cells->MoveNext()) {
                if (FieldText(*cells, QStringLiteral("Field")) == QStringLiteral("@备注说明行")) continue;
                const QString code = FieldText(*cells, QStringLiteral("Code"));
                if (exempt.contains(code.toLower())) continue;
                // The fields come from configuration and can be any of the record, so the record
                // passed in must have been read whole. The titles are gathered, not stopped at the
                // first, to name all gaps at once.
                if (FieldText(record, code).isEmpty())
                    missing += kCr + FieldText(*cells, QStringLiteral("Title")) + QLatin1Char(',');
            }
        });
        if (!read) {
            MsgBox(QStringLiteral("无法读取录入格式，不能通过终审！"), vbExclamation);
            return false;
        }
        if (missing.isEmpty()) return true;
        message = QStringLiteral("资产编码[") + FieldText(record, QStringLiteral("Code")) +
                  QStringLiteral("]名称[") + FieldText(record, QStringLiteral("Name")) +
                  QStringLiteral("]  ") + missing + kCr + finalText;
    } else if (kind == 5303) {
        // This kind needs only the receiving warehouse at the end; the amount and the comparison
        // of warehouses are checked on submission.
        if (!FieldText(record, QStringLiteral("InCK")).isEmpty()) return true;
        message = QStringLiteral("转入仓库") + kCr + finalText;
    } else {
        return true;
    }
    MsgBox(message, vbExclamation);
    return false;
}

} // namespace mdlDoc
