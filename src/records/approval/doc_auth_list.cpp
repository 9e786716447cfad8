/*
 * Copies where a record stands in its approval into OA_FlowAuthList, and what identifies it into
 * HT_Auth. Both writers take the same path: read the caller's record, begin a guarded unit, look
 * the target row up by its keys, refresh it or add one with a new ID, then commit. The overview
 * has a second way out, where the gathered columns go to an AuthBatch and no SQL is run here.
 * Database failures are raised inside the error block and reach the caller as False, so the result
 * has to be checked. Neither writer moves the record, so it must already stand on the right row.
 */
#include "records/approval/doc_auth_list.h"
#include "core/error_block.h"
#include "records/approval/approval_support.h"
#include "records/approval/auth_batch.h"


namespace mdlDoc {

using detail::AccountSet;
using detail::FieldText;
using detail::FieldValue;
using detail::SetIfPresent;

namespace {

// A text column as the overview keeps it: Null for an empty text where the column is a date.
QVariant textOrNull(const QString& text) {
    return text.isEmpty() ? QVariant() : QVariant(text);
}

// The overview row's columns as the record stands.
ColumnValues overviewOf(vdb::Recordset& record, const QString& caption, const QString& acted) {
    // The order of the entries matters: BillCode is appended after Code, and Title after Name,
    // under the same target column, so for a record that has both, the preferred source is the
    // later entry.
    ColumnValues v;
    if (record.HasField(QStringLiteral("Code")))
        v << ColumnValue{QStringLiteral("Code"), FieldText(record, QStringLiteral("Code")), false};
    if (record.HasField(QStringLiteral("BillCode")))
        v << ColumnValue{QStringLiteral("Code"), FieldText(record, QStringLiteral("BillCode")), false};
    if (record.HasField(QStringLiteral("Name")))
        v << ColumnValue{QStringLiteral("Name"), FieldText(record, QStringLiteral("Name")), false};
    if (record.HasField(QStringLiteral("Title")))
        v << ColumnValue{QStringLiteral("Name"), FieldText(record, QStringLiteral("Title")), false};
    v << ColumnValue{QStringLiteral("OrderCaption"), caption, false};
    v << ColumnValue{QStringLiteral("AuthStepName"), FieldText(record, QStringLiteral("AuthStepName"))};
    // A Null step number becomes 0 here, whereas BillMan and BillDate below are passed on as they
    // are, Null included.
    v << ColumnValue{QStringLiteral("AuthStepNo"), FieldValue(record, QStringLiteral("AuthStepNo")).toInt()};
    v << ColumnValue{QStringLiteral("BillMan"), FieldValue(record, QStringLiteral("BillMan"))};
    v << ColumnValue{QStringLiteral("BillDate"), FieldValue(record, QStringLiteral("BillDate"))};
    // A date as it stands (not made text to be read back as a date).
    const QVariant authTime = FieldValue(record, QStringLiteral("AuthTime"));
    // Three cases: a real date-time passes through unchanged, a non-empty text is passed on as
    // text, and an empty one becomes Null, because an empty string is not a date.
    v << ColumnValue{QStringLiteral("AuthTime"),
                     authTime.typeId() == QMetaType::QDateTime
                         ? authTime
                         : textOrNull(FieldText(record, QStringLiteral("AuthTime")))};
    for (const char* name : {"AuthMan", "AuthResult", "AuthStatus", "NextAuthMan"})
        v << ColumnValue{QString::fromLatin1(name), FieldText(record, QString::fromLatin1(name))};
    v << ColumnValue{QStringLiteral("AuthEdManList"), acted};
    const bool concluded = FieldText(record, QStringLiteral("AuthStatus")) == QStringLiteral("办理审结");
    // Worked out afresh on every write: a concluded record written again gets a later end time,
    // and one that is no longer concluded has its end time set back to Null.
    v << ColumnValue{QStringLiteral("FlowEDate"), concluded ? QVariant(detail::Now()) : QVariant()};
    return v;
}

// Turns a False from Update into a raised error, so that control leaves the unit before Commit is
// reached.
void raiseUpdate(vdb::Recordset& rs) {
    if (!rs.Update()) vb::Err().Raise(vb::ErrNo::DbFailure, rs.LastError());
}

} // namespace

bool AddEditOAAuth(vdb::Recordset& record, const QString& caption, int kind, int flowID,
                   const QString& tableName, const QString& authEdManList) {
    Q_UNUSED(tableName);
    return detail::AddEditOAAuthIn(nullptr, record, caption, kind, flowID, authEdManList);
}

namespace detail {

// The null batch passed by AddEditOAAuth selects the direct write. With a batch, True only means
// that the values were handed over, not that a row was written.
bool AddEditOAAuthIn(AuthBatch* batch, vdb::Recordset& record, const QString& caption, int kind, int flowID,
                     const QString& authEdManList) {
    return ErrorBlock("mdlDoc", "AddEditOAAuth", {}, false, [&] {
        vdb::Vollex11Conn& conn = AccountSet();
        const int objID = FieldValue(record, QStringLiteral("ID")).toInt();
        // Gathered before the two paths part, so a batched row and a directly written one carry
        // the same columns.
        const ColumnValues values = overviewOf(record, caption, authEdManList);
        if (batch) {
            batch->PutOverview(objID, kind, flowID, values);
            return true;
        }
        vdb::TransGuard unit(conn);
        if (!unit.Begun()) vdb::RaiseDbError(conn);
        // The values are bound by position and must stay in the order ObjID, DBID, FlowID. Should
        // several rows match, the one with the lowest ID is refreshed.
        vdb::RecordsetPtr row = conn.OpenOrRaise(
            QStringLiteral("Select * From OA_FlowAuthList Where ObjID=? And DBID=? And FlowID=? Order By ID"),
            {objID, kind, flowID});
        if (!row->EOF_()) {
            // Only the overview columns are set here. The keys and FlowSDate are left out on
            // purpose, so the flow keeps its first start time however often the record is written.
            SetValues(*row, values);
            raiseUpdate(*row);
        } else {
            detail::AddRowWithNewID(conn, QStringLiteral("OA_FlowAuthList"), [&](vdb::Recordset& fresh) {
                fresh.SetValue(QStringLiteral("ObjID"), objID);
                fresh.SetValue(QStringLiteral("DBID"), kind);
                fresh.SetValue(QStringLiteral("FlowID"), flowID);
                fresh.SetValue(QStringLiteral("FlowSDate"), detail::Now());
                // The worklists show the top rows of the overview only.
                SetIfPresent(fresh, QStringLiteral("ParentID"), 0);
                SetValues(fresh, values);
            });
        }
        if (!unit.Commit()) vdb::RaiseDbError(conn);
        return true;
    });
}

} // namespace detail

bool AddEditAuthList(int kind, const QString& caption, const QString& tableName, vdb::Recordset& record) {
    // Holds the lower-case name of the column being copied. It is declared outside the error block
    // so that the detail callback can name the column at which a copy failed.
    QString copying;
    return ErrorBlock(
        "mdlDoc", "AddEditAuthList", [&] { return copying; }, false,
        [&] {
            vdb::Vollex11Conn& conn = AccountSet();
            const int orderID = FieldValue(record, QStringLiteral("ID")).toInt();
            // Shared by the update and the insert, so both write the same columns. It only sets
            // values; on the update path the row still has to be saved by raiseUpdate.
            const auto fill = [&](vdb::Recordset& row) {
                row.SetValue(QStringLiteral("OrderType"), kind);
                row.SetValue(QStringLiteral("OrderCaption"), caption);
                row.SetValue(QStringLiteral("TableName"), tableName);
                for (int i = 0; i < record.FieldCount(); ++i) {
                    const QString field = record.FieldAt(i).Name;
                    copying = field.toLower();
                    const QVariant value = record.Value(i);
                    // The record's ID goes to OrderID and never to the row's own ID: record 57
                    // gives OrderID 57, while HT_Auth numbers its rows itself. Without this case
                    // the new row could not be found again by the lookup below.
                    if (copying == QLatin1String("id")) {
                        row.SetValue(QStringLiteral("OrderID"), value.toInt());
                    } else if (copying == QLatin1String("billdate")) {
                        const QString text = FieldText(record, field);
                        // The text is used only to test for emptiness; a filled date is passed on
                        // with its own type. While the record's date stays empty, each save stamps
                        // the current time again.
                        row.SetValue(QStringLiteral("BillDate"),
                                     text.isEmpty() ? QVariant(detail::Now()) : value);
                    } else if (copying == QLatin1String("objid") || copying == QLatin1String("filelength")) {
                        // Read as 64-bit numbers, so a large file length is not cut to int range;
                        // a Null becomes 0.
                        SetIfPresent(row, field, value.toLongLong());
                    } else if (QStringList{QStringLiteral("cont"), QStringLiteral("billman"),
                                           QStringLiteral("htcode"), QStringLiteral("projname"),
                                           QStringLiteral("billcode"), QStringLiteral("filename"),
                                           QStringLiteral("relpath"), QStringLiteral("filepath"),
                                           QStringLiteral("fileext")}
                                   .contains(copying)) {
                        SetIfPresent(row, field, FieldText(record, field));
                    }
                }
                // Cleared once the loop is through, so that a later failure, such as in saving or
                // committing, is not blamed on the last column copied.
                copying.clear();
            };
            vdb::TransGuard unit(conn);
            if (!unit.Begun()) vdb::RaiseDbError(conn);
            // Bound by position: the record's ID, then its kind. The kind is needed because
            // records of different kinds may share an ID.
            vdb::RecordsetPtr row = conn.OpenOrRaise(
                QStringLiteral("Select * From HT_Auth Where OrderID=? And OrderType=? Order By ID"),
                {orderID, kind});
            if (!row->EOF_()) {
                // The row keeps its ID: the approval-item list and its links find it by that ID.
                fill(*row);
                raiseUpdate(*row);
            } else {
                detail::AddRowWithNewID(conn, QStringLiteral("HT_Auth"), fill);
            }
            // A failed commit is raised like any other failure, so True is returned only after the
            // unit has been committed.
            if (!unit.Commit()) vdb::RaiseDbError(conn);
            return true;
        });
}

} // namespace mdlDoc
