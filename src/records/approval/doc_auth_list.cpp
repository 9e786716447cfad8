#include "records/approval/doc_auth_list.h"
#include "core/error_block.h"
#include "records/approval/approval_support.h"
#include "records/approval/auth_batch.h"

#include <optional>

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

void fillOverview(vdb::Recordset& row, vdb::Recordset& record, const QString& caption, const QString& acted) {
    if (record.HasField(QStringLiteral("Code")))
        row.SetValue(QStringLiteral("Code"), FieldText(record, QStringLiteral("Code")));
    if (record.HasField(QStringLiteral("BillCode")))
        row.SetValue(QStringLiteral("Code"), FieldText(record, QStringLiteral("BillCode")));
    if (record.HasField(QStringLiteral("Name")))
        row.SetValue(QStringLiteral("Name"), FieldText(record, QStringLiteral("Name")));
    if (record.HasField(QStringLiteral("Title")))
        row.SetValue(QStringLiteral("Name"), FieldText(record, QStringLiteral("Title")));
    row.SetValue(QStringLiteral("OrderCaption"), caption);
    SetIfPresent(row, QStringLiteral("AuthStepName"), FieldText(record, QStringLiteral("AuthStepName")));
    SetIfPresent(row, QStringLiteral("AuthStepNo"), FieldValue(record, QStringLiteral("AuthStepNo")).toInt());
    SetIfPresent(row, QStringLiteral("BillMan"), FieldValue(record, QStringLiteral("BillMan")));
    SetIfPresent(row, QStringLiteral("BillDate"), FieldValue(record, QStringLiteral("BillDate")));
    SetIfPresent(row, QStringLiteral("AuthTime"), textOrNull(FieldText(record, QStringLiteral("AuthTime"))));
    for (const char* name : {"AuthMan", "AuthResult", "AuthStatus", "NextAuthMan"})
        SetIfPresent(row, QString::fromLatin1(name), FieldText(record, QString::fromLatin1(name)));
    SetIfPresent(row, QStringLiteral("AuthEdManList"), acted);
    const bool concluded = FieldText(record, QStringLiteral("AuthStatus")) == QStringLiteral("办理审结");
    SetIfPresent(row, QStringLiteral("FlowEDate"), concluded ? QVariant(detail::Now()) : QVariant());
}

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

bool AddEditOAAuthIn(AuthBatch* batch, vdb::Recordset& record, const QString& caption, int kind, int flowID,
                     const QString& authEdManList) {
    return ErrorBlock("mdlDoc", "AddEditOAAuth", {}, false, [&] {
        vdb::Vollex11Conn& conn = AccountSet();
        const int objID = FieldValue(record, QStringLiteral("ID")).toInt();
        std::optional<vdb::TransGuard> unit;
        if (!batch) {
            unit.emplace(conn);
            if (!unit->Begun()) vdb::RaiseDbError(conn);
        }
        vdb::RecordsetPtr row = conn.OpenOrRaise(
            QStringLiteral("Select * From OA_FlowAuthList Where ObjID=? And DBID=? And FlowID=? Order By ID"),
            {objID, kind, flowID});
        if (!row->EOF_()) {
            fillOverview(*row, record, caption, authEdManList);
            raiseUpdate(*row);
        } else {
            const auto fill = [&](vdb::Recordset& fresh) {
                fresh.SetValue(QStringLiteral("ObjID"), objID);
                fresh.SetValue(QStringLiteral("DBID"), kind);
                fresh.SetValue(QStringLiteral("FlowID"), flowID);
                fresh.SetValue(QStringLiteral("FlowSDate"), detail::Now());
                // The worklists show the top rows of the overview only.
                SetIfPresent(fresh, QStringLiteral("ParentID"), 0);
                fillOverview(fresh, record, caption, authEdManList);
            };
            if (batch)
                batch->AddOverview(fill);
            else
                detail::AddRowWithNewID(conn, QStringLiteral("OA_FlowAuthList"), fill);
        }
        if (unit && !unit->Commit()) vdb::RaiseDbError(conn);
        return true;
    });
}

} // namespace detail

bool AddEditAuthList(int kind, const QString& caption, const QString& tableName, vdb::Recordset& record) {
    QString copying;
    return ErrorBlock(
        "mdlDoc", "AddEditAuthList", [&] { return copying; }, false,
        [&] {
            vdb::Vollex11Conn& conn = AccountSet();
            const int orderID = FieldValue(record, QStringLiteral("ID")).toInt();
            const auto fill = [&](vdb::Recordset& row) {
                row.SetValue(QStringLiteral("OrderType"), kind);
                row.SetValue(QStringLiteral("OrderCaption"), caption);
                row.SetValue(QStringLiteral("TableName"), tableName);
                for (int i = 0; i < record.FieldCount(); ++i) {
                    const QString field = record.FieldAt(i).Name;
                    copying = field.toLower();
                    const QVariant value = record.Value(i);
                    if (copying == QLatin1String("id")) {
                        row.SetValue(QStringLiteral("OrderID"), value.toInt());
                    } else if (copying == QLatin1String("billdate")) {
                        const QString text = FieldText(record, field);
                        row.SetValue(QStringLiteral("BillDate"),
                                     text.isEmpty() ? QVariant(detail::Now()) : value);
                    } else if (copying == QLatin1String("objid") || copying == QLatin1String("filelength")) {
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
                copying.clear();
            };
            vdb::TransGuard unit(conn);
            if (!unit.Begun()) vdb::RaiseDbError(conn);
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
            if (!unit.Commit()) vdb::RaiseDbError(conn);
            return true;
        });
}

} // namespace mdlDoc
