/*
 * Changes the state of a stored order (audit, execution, reference, printed, finished) and checks
 * beforehand that the order is still the one the user read. Most changes go through writeState,
 * which holds the row, updates its columns, brings the caller's object in line and renews its
 * snapshot, all within RunOrderWork; the printed mark has its own, more lenient path. The checks
 * rest on two things kept in the order: StoredRow, the header as read, and StoredLines, a digest
 * of its lines. Both have to be renewed after the program's own writes, or the next work would
 * take those for another user's. Refusals travel as an exception, with their kind kept beside it
 * per thread.
 */
#include "stock/order_state.h"

#include "app/session.h"
#include "app/sys_parms.h"
#include "app/user_settings.h"
#include "data/row_guard.h"
#include "platform/db/recordset.h"
#include "platform/db/vollex11_conn.h"
#include "platform/vb/vb_error.h"
#include "security/sys_log.h"
#include "stock/order_fee.h"
#include "stock/order_header.h"
#include "stock/order_kinds.h"
#include "stock/order_save_support.h"
#include "stock/order_writes.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <algorithm>

namespace mdlJxc {

namespace {

// The exception carries a number and a text but not the kind of refusal, so the kind waits here
// until TakeOrderRefusal fetches it. Being per thread, it cannot mix with a refusal raised on
// another one.
thread_local OrderRefusal tLastRefusal = OrderRefusal::None;

const QString kGoneText = QStringLiteral("该单据已经被其他用户删除");
const QString kChangedText = QStringLiteral("单据已经被其他用户修改");

// A stored value as one text, whatever type the engine hands it in: Null and an empty text alike,
// numbers by value, dates to the second.
QByteArray storedValueText(const QVariant& v) {
    if (!v.isValid() || v.isNull()) return QByteArray();
    switch (v.typeId()) {
    case QMetaType::QString:
    case QMetaType::QByteArray:
        return v.toString().toUtf8();
    case QMetaType::QDateTime:
        return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toUtf8();
    case QMetaType::QDate:
        // The zeros are literal text, so a date equals a date-time at midnight of the same day.
        return v.toDate().toString(QStringLiteral("yyyy-MM-dd 00:00:00")).toUtf8();
    default: {
        bool number = false;
        const double x = v.toDouble(&number);
        // Fifteen digits hide the noise of binary fractions: 0.1 + 0.2 gives "0.3", the same as a
        // stored 0.3, and a whole 12 and a floating 12.0 both give "12".
        return number ? QByteArray::number(x, 'g', 15) : v.toString().toUtf8();
    }
    }
}

// A column the table lacks reads as 0, as does Null, so a rule on that flag does not apply there.
long storedWhole(const vdb::Recordset& row, const char* column) {
    const QString name = QString::fromLatin1(column);
    return row.HasField(name) ? long(row.Value(name).toDouble()) : 0;
}

// The snapshot is asked by lower-case column names; a missing entry, or an empty snapshot, counts
// as 0.
long loadedWhole(const clsOrder& order, const char* column) {
    return long(order.StoredRow.value(QString::fromLatin1(column)).toDouble());
}

// What the user is told of a row that moved on since it was read: the state change that tells most.
QString staleReason(const clsOrder& order, const vdb::Recordset& row) {
    // Voiding is tested first because it outweighs the other flags, then audit, then execution.
    // Loaded with FlagE 0 and found with -1, the order is told as voided; loaded with 1 and found
    // with 0, as no longer executed. If neither flag moved, some other column did, and the general
    // text is used.
    const long flagE = storedWhole(row, "flage"), checkFlag = storedWhole(row, "checkflag");
    if (flagE == -1 && loadedWhole(order, "flage") != -1) return QStringLiteral("该单据已经被其他用户作废");
    if (checkFlag != loadedWhole(order, "checkflag"))
        return checkFlag == 1 ? QStringLiteral("该单据已经被其他用户审核")
                              : QStringLiteral("该单据已经被其他用户反审核");
    if (flagE != loadedWhole(order, "flage"))
        return flagE > 0 ? QStringLiteral("该单据已经被其他用户执行")
                         : QStringLiteral("该单据已经被其他用户反执行");
    return kChangedText;
}

// The rules of the stored state for the work; the window checks the same on its own copy first.
void checkStateOrRaise(OrderAct act, const vdb::Recordset& row) {
    // Judges the flags of the stored row, not the caller's copy: CheckFlag 1 is audited, FlagE
    // above 0 executed and -1 voided. A voided order may still be deleted, but not saved, executed
    // or voided again.
    const long checkFlag = storedWhole(row, "checkflag"), flagE = storedWhole(row, "flage");
    const auto refuse = [](const char* why) {
        RefuseOrderOrRaise(OrderRefusal::Rule, QString::fromUtf8(why));
    };
    switch (act) {
    case OrderAct::Save:
    case OrderAct::Delete:
        if (checkFlag == 1) refuse("该单据已被审核，无法修改或删除，请先反审！");
        if (flagE > 0) refuse("该单据已经执行，无法修改或删除，请先反执行！");
        // A voided order's lines stay voided: saving it again would bring them back.
        if (flagE == -1 && act == OrderAct::Save) refuse("单据已经作废，不能修改!");
        break;
    case OrderAct::Void:
        if (flagE == -1) refuse("单据已经作废，不能再作废！");
        break;
    case OrderAct::Audit:
        if (checkFlag == 1) refuse("已经审核不能再审核！");
        break;
    case OrderAct::UnAudit: {
        if (checkFlag != 1) refuse("单据还未审核，不能反审核！");
        const QString man = row.Value(QStringLiteral("AuthMan")).toString();
        // With AuditSame at 1, the name stored by the audit must equal the current user's exactly;
        // the comparison is case-sensitive.
        if (gParms.AuditSame == 1 && man != gSession.UserName)
            RefuseOrderOrRaise(OrderRefusal::Rule,
                               QStringLiteral("系统设置了单据审核和反审核必须是同一个人！该单据被[") + man +
                                   QStringLiteral("]审核，请联系[") + man + QStringLiteral("反审]"));
        break;
    }
    case OrderAct::Exec:
        if (flagE == 1) refuse("已经执行不能再执行！");
        if (flagE == -1) refuse("单据已经作废，不能执行！");
        break;
    case OrderAct::UnExec:
        if (flagE == -1) refuse("单据已经作废，不能反执行！");
        break;
    case OrderAct::Ref:
        if (storedWhole(row, "flagf") == 1) refuse("已经引用不能再引用！");
        break;
    // These have no rule on the flags, but HoldStoredOrderOrRaise has already refused them if the
    // row is gone or changed.
    case OrderAct::UnRef:
    case OrderAct::Finish:
    case OrderAct::Derive:
    case OrderAct::Print:
        break;
    }
}

// One state change: the stored row held and checked, the columns written, the order given them.
OrderSaveOutcome writeState(clsOrder& order, OrderAct act, const char* procedure,
                            const QList<QPair<QString, QVariant>>& columns,
                            const std::function<void(clsOrder&)>& apply,
                            const std::function<void(vdb::Recordset&)>& along = {}) {
    // A full copy, because apply, the ID and the snapshot all change the caller's object inside
    // the transaction. It is put back before a retry and after a failure.
    const clsOrder before = order;
    OrderSaveOutcome out = RunOrderWork(
        procedure, order, QStringLiteral("单据[%1]：%2"),
        [&] {
            std::shared_ptr<vdb::Recordset> stored = HoldStoredOrderOrRaise(order, act);
            // Null means an order that was never read from the store, so there is no row whose
            // state could change.
            if (!stored) RefuseOrderOrRaise(OrderRefusal::Gone, kGoneText);
            const qlonglong id = stored->Value(QStringLiteral("ID")).toLongLong();
            QString sets;
            QVariantList binds;
            for (const auto& [column, value] : columns) {
                // For an audit this builds "CheckFlag=?, AuthMan=?, AuthDate=?". The values are
                // bound in the same order and the ID goes last, to meet the mark in the Where
                // clause.
                sets += (sets.isEmpty() ? QString() : QStringLiteral(", ")) + column + QStringLiteral("=?");
                binds << value;
            }
            binds << id;
            vdb::Vollex11Conn& conn = OrderSaveConn();
            conn.ExecuteOrRaise(QStringLiteral("Update ") + OrderTblOrRaise(order.OrderType()) +
                                    QStringLiteral(" Set ") + sets + QStringLiteral(" Where ID=?"),
                                binds);
            if (along) along(*stored);
            // Comes before the CRM update, which is thus handed the order with its new state and
            // the ID of its row.
            apply(order);
            order.ID = long(id);
            UpdateCrmInfoOrRaise(order);
            if (gSettings.AutoLog != 0)
                AppendSysLog(order.Code, order.OrderCaption, QStringLiteral("修改操作"));
            // Has to follow the updates: the snapshot then includes the columns just written, and
            // the next work on this object does not take them for another user's change.
            KeepStoredRowOrRaise(order);
        },
        [&] { order = before; });
    // The transaction was rolled back, so the object must not go on showing the new state.
    if (!out.ok) order = before;
    return out;
}

} // namespace

// The kind is set before the throw, as nothing after it runs. Other code recognises such a failure
// by the number kOrderRefused.
void RefuseOrderOrRaise(OrderRefusal kind, const QString& why) {
    tLastRefusal = kind;
    throw vb::VbError(kOrderRefused, why);
}

// Reading clears the kind, so a later failure of another sort is not reported as this refusal.
OrderRefusal TakeOrderRefusal() {
    const OrderRefusal kind = tLastRefusal;
    tLastRefusal = OrderRefusal::None;
    return kind;
}

// Finds the row, compares it with what the user read, applies the state rules and finally compares
// the lines. It returns the held row, or null for an order that was never read; every other
// obstacle is raised. Call it inside the transaction that does the writing.
std::shared_ptr<vdb::Recordset> HoldStoredOrderOrRaise(const clsOrder& order, OrderAct act) {
    vdb::Vollex11Conn& conn = OrderSaveConn();
    const QString table = OrderTblOrRaise(order.OrderType());
    // Either an ID or a snapshot shows that the order came from the store. It decides whether a
    // missing row means a new order or a deleted one.
    const bool wasRead = order.ID > 0 || !order.StoredRow.isEmpty();
    qint64 id = order.ID;
    if (id <= 0) {
        std::shared_ptr<vdb::Recordset> rs = conn.OpenOrRaise(
            QStringLiteral("Select ID From ") + table + QStringLiteral(" Where Code =?"), {order.Code});
        const bool found = !rs->EOF_();
        if (found) id = rs->Value(0).toLongLong();
        rs->Close();
        if (!wasRead) return nullptr; // a new order: a number held by another order is renumbered
        if (!found) RefuseOrderOrRaise(OrderRefusal::Gone, kGoneText);
    }
    QStringList changed;
    std::shared_ptr<vdb::Recordset> row;
    // The test for Gone below comes first in its condition, so the row is not touched when there
    // is none.
    const mdlIndex::RowState state =
        mdlIndex::HoldAndCompareRow(conn, table, id, order.StoredRow, &changed, &row);
    // An ID another order took after this one was deleted counts as deleted.
    if (state == mdlIndex::RowState::Gone ||
        row->Value(QStringLiteral("Code")).toString().compare(order.Code, Qt::CaseInsensitive) != 0)
        RefuseOrderOrRaise(OrderRefusal::Gone, kGoneText);
    // Tested before the state rules so that the user hears what changed. An order read as
    // unaudited and audited since is refused as Stale, which lets the window offer to load it
    // again, and not as a broken Rule.
    if (state == mdlIndex::RowState::Changed)
        RefuseOrderOrRaise(OrderRefusal::Stale, staleReason(order, *row));
    checkStateOrRaise(act, *row);
    // Lines changed under an unchanged header (a unit moved between lines of one price): the work
    // would land on lines the user never saw. A save compares the lines it takes itself.
    if (const QString lines = GetOrderDetailTblName(order.OrderType());
        act != OrderAct::Save && !order.StoredLines.isEmpty() && !lines.isEmpty()) {
        // Read by the code of the held row, within the same transaction. An empty StoredLines
        // means no digest was kept, and the comparison is left out.
        vdb::RowsRead stored;
        if (!conn.ReadRows(QStringLiteral("Select * From ") + lines + QStringLiteral(" Where BillCode=?"),
                           {row->Value(QStringLiteral("Code"))}, &stored))
            vdb::RaiseDbError(conn);
        CompareStoredLinesOrRaise(order, stored);
    }
    return row;
}

// Renews the snapshot alone and leaves the order's members untouched; TakeStoredOrderOrRaise
// reloads those too. If the row no longer exists the snapshot becomes empty.
void KeepStoredRowOrRaise(clsOrder& order) {
    std::shared_ptr<vdb::Recordset> rs =
        OrderSaveConn().OpenOrRaise(QStringLiteral("Select * From ") + OrderTblOrRaise(order.OrderType()) +
                                        QStringLiteral(" Where Code =?"),
                                    {order.Code});
    order.StoredRow = rs->EOF_() ? QHash<QString, QVariant>() : mdlIndex::SnapshotRow(*rs);
    rs->Close();
}

// Brings the object level with the store: header members, header snapshot and the digest of the
// lines.
void TakeStoredOrderOrRaise(clsOrder& order) {
    vdb::Vollex11Conn& conn = OrderSaveConn();
    std::shared_ptr<vdb::Recordset> rs =
        conn.OpenOrRaise(QStringLiteral("Select * From ") + OrderTblOrRaise(order.OrderType()) +
                             QStringLiteral(" Where Code =?"),
                         {order.Code});
    if (rs->EOF_())
        order.StoredRow.clear();
    else
        order.Serial(true, *rs);
    rs->Close();
    const QString lines = GetOrderDetailTblName(order.OrderType());
    // An order without a digest does not get one here, so its lines remain uncompared.
    if (order.StoredLines.isEmpty() || lines.isEmpty()) return;
    vdb::RowsRead stored;
    if (!conn.ReadRows(QStringLiteral("Select * From ") + lines + QStringLiteral(" Where BillCode=?"),
                       {order.Code}, &stored))
        vdb::RaiseDbError(conn);
    order.StoredLines = StoredLinesDigest(order.OrderType(), stored);
}

// Equal digests mean the lines are the same in all compared columns. Even an order without lines
// gets a digest of 32 bytes, so it differs from the empty value that turns the comparison off.
QByteArray StoredLinesDigest(long orderType, const vdb::RowsRead& lines) {
    // Rewritten by other work without changing the order: cost, executed amounts, the marks that
    // follow the header, and the goods' names a catalogue edit carries into every line.
    static const QStringList kOthers{
        QStringLiteral("costprice"), QStringLiteral("amountexec"), QStringLiteral("lyamount"),
        QStringLiteral("checkflag"), QStringLiteral("editflag"),   QStringLiteral("clname"),
        QStringLiteral("xhtype"),    QStringLiteral("codeex"),     QStringLiteral("pinpai"),
        QStringLiteral("color")};
    // And by the execution of the orders that reference them, by line table: a purchase order's lines
    // learn the day they were received, a work order's what was accepted and scrapped of them.
    // Elsewhere these columns are the user's.
    const QString table = GetOrderDetailTblName(orderType);
    QStringList others = kOthers;
    if (table.compare(QStringLiteral("JXC_OrderCJB"), Qt::CaseInsensitive) == 0)
        others << QStringLiteral("sjjhdate");
    else if (table.compare(QStringLiteral("SC_JGDetail"), Qt::CaseInsensitive) == 0)
        others << QStringLiteral("syamount") << QStringLiteral("fpamount");
    std::vector<std::pair<QString, int>> columns;
    for (int i = 0; i < lines.fields.size(); ++i)
        if (const QString name = lines.fields[i].toLower(); !others.contains(name))
            columns.push_back({name, i});
    // Sorting by name makes the digest independent of the order in which the table returns its
    // columns.
    std::sort(columns.begin(), columns.end());
    const int idAt = lines.FieldIndex(QStringLiteral("ID")), ioAt = lines.FieldIndex(QStringLiteral("IOType"));
    std::vector<const QVector<QVariant>*> rows;
    for (const auto& row : lines.rows)
        // A transfer's window holds its outgoing lines; the incoming copy follows them.
        if (orderType != 57 || ioAt < 0 || row[ioAt].toDouble() < 0) rows.push_back(&row);
    // The query that reads the lines has no Order By, so the rows are put in ID order here;
    // otherwise the same lines could give different digests.
    if (idAt >= 0)
        std::sort(rows.begin(), rows.end(),
                  [idAt](auto* a, auto* b) { return (*a)[idAt].toLongLong() < (*b)[idAt].toLongLong(); });
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (const auto* row : rows) {
        for (const auto& [name, at] : columns) {
            // The separators keep neighbouring texts apart: name "a" with value "bc" would
            // otherwise feed the hash the same bytes as name "ab" with value "c".
            hash.addData(name.toUtf8());
            hash.addData(QByteArrayView("\x1f", 1));
            hash.addData(storedValueText((*row)[at]));
            hash.addData(QByteArrayView("\x1e", 1));
        }
        hash.addData(QByteArrayView("\x1d", 1));
    }
    return hash.result();
}

void CompareStoredLinesOrRaise(const clsOrder& order, const vdb::RowsRead& stored) {
    if (!order.StoredLines.isEmpty() && StoredLinesDigest(order.OrderType(), stored) != order.StoredLines)
        RefuseOrderOrRaise(OrderRefusal::Stale, kChangedText);
}

// An n of 1 audits; any other value takes the audit back and clears its name and date.
OrderSaveOutcome AuditWholeOrder(clsOrder& order, long n, const QString& date, QString* advance) {
    const QString format = QStringLiteral("yyyy-MM-dd HH:mm:ss");
    // Taken once as text and used for both the column and the member, so the two agree to the
    // second.
    const QString now = QDateTime::currentDateTime().toString(format);
    const QString man = n == 1 ? gSession.UserName : QString();
    QString made;
    OrderSaveOutcome out = writeState(
        order, n == 1 ? OrderAct::Audit : OrderAct::UnAudit, "ProcAudit",
        {{QStringLiteral("CheckFlag"), int(n == 1 ? 1 : 0)},
         {QStringLiteral("AuthMan"), man},
         {QStringLiteral("AuthDate"), n == 1 ? QVariant(QDateTime::fromString(now, format)) : QVariant()}},
        [&](clsOrder& o) {
            o.CheckFlag = n == 1 ? 1 : 0;
            o.AuthMan = man;
            o.AuthDate = n == 1 ? now : QString();
        },
        [&](vdb::Recordset& row) {
            // The body may run again after a deadlock; a result from the attempt that was rolled
            // back must not survive.
            made.clear();
            // The goods lines follow their bill's audit state: the analyses read it from them.
            const QString lines = GetOrderDetailTblName(order.OrderType());
            if (LinesHoldAuditFlag(lines))
                OrderSaveConn().ExecuteOrRaise(
                    QStringLiteral("Update ") + lines + QStringLiteral(" Set CheckFlag=? Where BillCode=?"),
                    {int(n == 1 ? 1 : 0), row.Value(QStringLiteral("Code"))});
            // Taking an audit back ends here, after the lines were marked; no advance is built.
            if (n != 1) return;
            // The advance follows the order as stored, whatever the caller's copy says.
            clsOrder stored;
            stored.Serial(true, row);
            // Needs an order type up to 9 and a positive YUSFK; with YUSFK at 0 the result stays
            // empty.
            if (stored.OrderType() <= 9 && stored.YUSFK > 0) made = BuildAdvanceSFOrderOrRaise(stored, date);
        });
    if (advance) *advance = out.ok ? made : QString();
    return out;
}

// The value n itself is stored in FlagE, while n also selects the rules: 1 is refused on an
// executed or voided order, other values on a voided one.
OrderSaveOutcome ExecWholeOrder(clsOrder& order, long n) {
    return writeState(order, n == 1 ? OrderAct::Exec : OrderAct::UnExec, "ProcExec",
                      {{QStringLiteral("FlagE"), int(n)}}, [&](clsOrder& o) { o.FlagE = n; });
}

// Works on FlagF alone; setting it twice is refused, while clearing it has no state rule.
OrderSaveOutcome RefWholeOrder(clsOrder& order, long n) {
    return writeState(order, n == 1 ? OrderAct::Ref : OrderAct::UnRef, "ProcRef",
                      {{QStringLiteral("FlagF"), int(n)}}, [&](clsOrder& o) { o.FlagF = n; });
}

// Unlike writeState, it carries on when the order was changed or is gone, since a printout should
// not fail over that.
OrderSaveOutcome MarkPrintedWholeOrder(clsOrder& order) {
    const clsOrder before = order;
    OrderSaveOutcome out = RunOrderWork(
        "ProcPrintPreview", order, QStringLiteral("单据[%1]：%2"),
        [&] {
            bool held = false;
            try {
                held = HoldStoredOrderOrRaise(order, OrderAct::Print) != nullptr;
            } catch (const vb::VbError& e) {
                // Errors other than a refusal go on to RunOrderWork, which needs them for its
                // retries. A swallowed refusal must also be cleared from the thread's variable, or
                // a later failure could be reported with its kind.
                if (e.Number() != kOrderRefused) throw;
                TakeOrderRefusal();
            }
            OrderSaveConn().ExecuteOrRaise(QStringLiteral("Update ") + OrderTblOrRaise(order.OrderType()) +
                                               QStringLiteral(" Set FlagE =1 Where Code=?"),
                                           {order.Code});
            // The snapshot is renewed only if the row matched it. After a swallowed refusal the
            // old one stays, so the next work still notices the other user's change.
            if (held) KeepStoredRowOrRaise(order);
        },
        [&] { order = before; });
    if (!out.ok) order = before;
    return out;
}

// The flag has no member to set, hence the empty apply; the order learns the new value through the
// snapshot that writeState renews.
OrderSaveOutcome FinishWholeOrder(clsOrder& order, long flag) {
    return writeState(order, OrderAct::Finish, "ProcFinish", {{QStringLiteral("FlagFinish"), int(flag)}},
                      [](clsOrder&) {});
}

} // namespace mdlJxc
