/*
 * Reads approval flows, their steps and a record's history from the account set, and works out
 * which step a record stands at and who may act on it. The look-ups of final steps, step rows,
 * leaders and first flows go through kept(), so inside one FlowLookupScope a repeated key is
 * answered from the thread's table; history rows are read afresh on every call. Functions that
 * wrap their reads in tryStatement fall back to what they had before a failure, while the others
 * let it reach the caller. Leader tokens are resolved on a list that ReadFlowStep has delivered,
 * so the step must be read first.
 */
#include "records/approval/doc_flow.h"
#include "app/session.h"
#include "core/error_block.h"
#include "core/msg_box.h"
#include "core/text_helpers.h"
#include "data/user_flows.h"
#include "records/approval/approval_support.h"

#include <QHash>
#include <QStringList>
#include <optional>

namespace mdlDoc {

using detail::AccountSet;
using detail::FieldText;

namespace {

const QString kThisLevel = QStringLiteral("[本级领导]");
const QString kUpperLevel = QStringLiteral("[上级领导]");

// The leaders of a user group, joined by ",".
QString groupLeaders(vdb::Vollex11Conn& conn, int groupID) {
    QStringList names;
    vdb::RecordsetPtr rs = conn.OpenOrRaise(
        QStringLiteral("Select Name From Sys_Users Where GroupID=? And AuthGrade>0 Order By ID"), {groupID});
    for (; !rs->EOF_(); rs->MoveNext())
        names << rs->Value(0).toString();
    // Without a matching leader this is an empty string, so a replaced token can leave its comma
    // behind: "[上级领导],C" becomes ",C".
    return names.join(QLatin1Char(','));
}

struct FlowStepRow {
    // Tells a missing step from one whose texts are empty. A missing step is kept too, so it is
    // not queried again within the scope.
    bool found = false;
    QString name, approvers;
};

// The look-ups kept by the open FlowLookupScope.
struct FlowLookups {
    QHash<int, int> maxStep;
    // The key is the flow ID, then the step number. Both are ints, so swapped values would compile
    // and find the wrong step.
    QHash<QPair<int, int>, FlowStepRow> steps;
    // The key needs the maker as well as the unresolved list, since the same token stands for
    // other leaders when the maker belongs to another group.
    QHash<QPair<QString, QString>, QString> leaders;
    QHash<QPair<QString, int>, int> userFlows;
};
// Null means that no scope is open on this thread. The tables need no lock, and a scope has no
// effect on look-ups made by other threads.
thread_local FlowLookups* tLookups = nullptr;

// The value kept under key in the open scope's table, read by `read` the first time; without a
// scope every call reads.
template <class Map, class Key, class Read> auto kept(Map FlowLookups::*table, const Key& key, Read&& read) {
    // The return type is deduced, so read must return exactly the map's value type, such as int
    // for maxStep or FlowStepRow for steps; a mismatch does not compile.
    if (!tLookups) return read();
    Map& map = tLookups->*table;
    if (const auto it = map.constFind(key); it != map.cend()) return *it;
    auto value = read(); // a failure raises and keeps nothing
    map.insert(key, value);
    return value;
}

// A failed look-up leaves what was found before it.
template <class F> void tryStatement(F&& step) {
    // Only a VbError is swallowed; other exceptions pass through. Err is cleared so that later
    // code does not take this failure for its own.
    try {
        step();
    } catch (const vb::VbError&) {
        vb::Err().Clear();
    }
}

} // namespace

// Only the outermost scope creates the tables. An inner one finds tLookups set and owns nothing,
// so its end leaves the tables to the outer scope.
FlowLookupScope::FlowLookupScope() : m_owner(tLookups == nullptr) {
    if (m_owner) tLookups = new FlowLookups;
}

// Must run on the thread that opened the scope, because tLookups is that thread's pointer.
// Resetting it sends later look-ups back to direct reads instead of into freed tables.
FlowLookupScope::~FlowLookupScope() {
    if (!m_owner) return;
    delete tLookups;
    tLookups = nullptr;
}

int GetFlowMaxStep(int flowID) {
    return kept(&FlowLookups::maxStep, flowID, [&] {
        // Max over no rows still gives one row holding Null, so the value can be read without an
        // EOF test.
        const QVariant v =
            AccountSet()
                .OpenOrRaise(QStringLiteral("Select Max(StepNo) From OA_FlowStep Where ObjID=?"), {flowID})
                ->Value(0);
        return v.isNull() ? 0 : v.toInt();
    });
}

namespace detail {

bool ReadFlowStep(int flowID, int stepNo, QString* name, QString* approvers) {
    const FlowStepRow row = kept(&FlowLookups::steps, qMakePair(flowID, stepNo), [&] {
        // The bound values follow the question marks, StepNo before ObjID, which is the reverse of
        // the key's order.
        vdb::RecordsetPtr rs = AccountSet().OpenOrRaise(
            QStringLiteral(
                "Select Name, AuthManList From OA_FlowStep Where StepNo=? And ObjID=? Order By ID"),
            {stepNo, flowID});
        FlowStepRow read;
        // Only the first row is used, so among rows sharing a step number the lowest ID decides.
        if (rs->EOF_()) return read;
        read = {true, rs->Value(0).toString(), rs->Value(1).toString()};
        return read;
    });
    if (!row.found) return false;
    // Either output may be null when the caller does not want it; for a missing step neither is
    // touched.
    if (name) *name = row.name;
    if (approvers) *approvers = row.approvers;
    return true;
}

// The leaders' names in place of the tokens of the list, read for the maker's group.
static QString ResolveLeadersRead(QString list, const QString& maker) {
    vdb::Vollex11Conn& conn = AccountSet();
    vdb::RecordsetPtr user =
        conn.OpenOrRaise(QStringLiteral("Select GroupID From Sys_Users Where Name=? Order By ID"), {maker});
    if (user->EOF_()) return list;
    const int group = user->Value(0).toInt();
    // With leaders A and B, "[本级领导],C" becomes "A,B,C". The test spares the query when the token
    // is absent.
    if (list.contains(kThisLevel)) list.replace(kThisLevel, groupLeaders(conn, group));
    vdb::RecordsetPtr parentRow =
        conn.OpenOrRaise(QStringLiteral("Select ParentID From Sys_UGroup Where ID=?"), {group});
    const int parent =
        parentRow->EOF_() ? 0 : parentRow->Value(0).toInt(); // a missing group counts as the top
    // With parent 0 this asks for leaders whose own GroupID is 0.
    if (list.contains(kUpperLevel)) list.replace(kUpperLevel, groupLeaders(conn, parent));
    return list;
}

QString ResolveLeaders(QString list, const QString& maker) {
    // A list without tokens depends on no maker, so it returns before any query or table entry is
    // made.
    if (!list.contains(kThisLevel) && !list.contains(kUpperLevel)) return list;
    return kept(&FlowLookups::leaders, qMakePair(list, maker),
                [&] { return ResolveLeadersRead(list, maker); });
}

} // namespace detail

QString GetFlowStepName(int flowID, int stepNo, const QString& maker) {
    Q_UNUSED(maker);
    QString name;
    tryStatement([&] { detail::ReadFlowStep(flowID, stepNo, &name, nullptr); });
    return name;
}

QString GetFlowStepAuthMan(int flowID, int stepNo, const QString& maker, QString& stepName) {
    QString list;
    tryStatement([&] { detail::ReadFlowStep(flowID, stepNo, &stepName, &list); });
    // Resolved in a second step of its own: if this raises, the assignment has not happened and
    // list still holds the approvers with their tokens.
    tryStatement([&] { list = detail::ResolveLeaders(list, maker); });
    return list;
}

int GetLastAuthStep(int recordID, int kind, int flowID, QString& stepName, QString& nextAuthMan) {
    vdb::Vollex11Conn& conn = AccountSet();
    vdb::RecordsetPtr rs = conn.OpenOrRaise(
        QStringLiteral("Select Top 1 StepNo, StepName, NextAuthMan From OA_AuthStep Where ObjID=? And DBID=? "
                       "And FlowID=? Order By ID Desc"),
        {recordID, kind, flowID});
    if (!rs->EOF_()) {
        stepName = rs->Value(1).toString();
        nextAuthMan = rs->Value(2).toString();
        return rs->Value(0).toInt();
    }
    // No history yet: the flow's first step, read once per batch like the others.
    detail::ReadFlowStep(flowID, 1, &stepName, &nextAuthMan);
    // Returned whether or not step 1 exists; only the outputs show the difference.
    return 0;
}

namespace detail {

// The acted list, raising a database failure (for the approval action's transaction).
QString ReadAuthEdManList(int recordID, int kind) {
    QStringList names;
    vdb::RecordsetPtr rs = AccountSet().OpenOrRaise(
        QStringLiteral("Select AuthMan From OA_AuthStep Where ObjID=? And DBID=? Order By ID"),
        {recordID, kind});
    for (; !rs->EOF_(); rs->MoveNext()) {
        const QString name = rs->Value(0).toString().trimmed();
        // contains compares whole entries, so "Li" is still added after "Lili", and trimming first
        // makes "Li " and "Li" one name.
        if (!name.isEmpty() && !names.contains(name)) names << name;
    }
    return names.join(QLatin1Char(','));
}

} // namespace detail

QString GetAuthEdManList(int recordID, int kind) {
    QString list;
    // The assignment waits for the whole history, so a failure halfway gives "" and not a partial
    // list.
    tryStatement([&] { list = detail::ReadAuthEdManList(recordID, kind); });
    return list;
}

int GetUserFlowID(const QString& userName, int kind) {
    int id = 0;
    tryStatement([&] {
        // A user without a flow is kept as 0, but a read that raises keeps nothing and is tried
        // again at the next call.
        id = kept(&FlowLookups::userFlows, qMakePair(userName, kind), [&] {
            const QList<mdlSystem::FlowItem> flows = mdlSystem::UserFlowItems(kind, userName);
            return flows.isEmpty() ? 0 : flows.first().id;
        });
    });
    return id;
}

QString FilterAuthManList(const QString& stepList, const QString& chosen) {
    QString result = stepList;
    for (const QString& name : mdlString::NameListItems(chosen)) {
        if (mdlString::NameListHas(stepList, name)) continue;
        // The step list may already end in a comma: "a,b," with "c" gives "a,b,c", not "a,b,,c".
        if (!result.isEmpty() && !result.endsWith(QLatin1Char(','))) result += QLatin1Char(',');
        result += name;
    }
    if (result.startsWith(QLatin1Char(','))) result.remove(0, 1);
    return result;
}

bool IsCanSubmitFlow(int recordID, int kind) {
    vdb::RecordsetPtr rs = AccountSet().OpenOrRaise(
        QStringLiteral("Select AuthStepNo From OA_FlowAuthList Where ObjID=? And DBID=? Order By ID"),
        {recordID, kind});
    // A missing row, a null or a number below 2 lets the record be submitted.
    if (!rs->EOF_() && rs->Value(0).toDouble() >= 2) {
        MsgBox(QStringLiteral(
                   "当前单据已经通过流程审核，除非下一流程有不通过才能重新发起申请，所有审核流程重新开始！"),
               vbExclamation);
        return false;
    }
    return true;
}

bool IsHasFlowPerm(const QString& authManList) {
    // Leader tokens must be resolved beforehand, because a token left in the list is compared as
    // text and matches no user's name.
    if (authManList.isEmpty() || mdlString::NameListHas(authManList, gSession.UserName)) return true;
    MsgBox(gSession.UserName + QStringLiteral("无审批该流程权限,请联系管理员开通此审批流程权限！"),
           vbExclamation);
    return false;
}

} // namespace mdlDoc

namespace mdlSystem {

QString GetNextFlowStep(int flowKey, int objectID, const QString& tableName, int& stepNo) {
    QString name;
    ErrorBlock("mdlSystem", "GetNextFlowStep", tableName, [&] {
        vdb::Vollex11Conn& conn = mdlDoc::detail::AccountSet();
        // A table name cannot be a bound value, so it goes through PlainName before it is joined
        // into the statement.
        vdb::RecordsetPtr rs = conn.OpenOrRaise(QStringLiteral("Select Top 1 FlowCurNo, AuthResult From ") +
                                                    mdlDoc::detail::PlainName(tableName) +
                                                    QStringLiteral(" Where ObjID=? Order By FlowCurNo Desc"),
                                                {objectID});
        // Set only once the query has opened, so a failure there leaves the caller's stepNo as it
        // was.
        stepNo = 1;
        if (!rs->EOF_()) {
            stepNo = rs->Value(0).toInt();
            // A newest row at step 2 gives 3 when passed; with another result it gives 2, so that
            // step is due again.
            if (rs->Value(1).toString() == QStringLiteral("通过")) ++stepNo;
        }
        rs = conn.OpenOrRaise(
            QStringLiteral("Select Name From OA_FLowDetail Where ObjID=? And OrderNo=? Order By ID"),
            {flowKey, stepNo});
        if (!rs->EOF_()) name = rs->Value(0).toString();
    });
    return name;
}

} // namespace mdlSystem
