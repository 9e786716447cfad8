#pragma once
// Small helpers of the approval and deletion code: the open account set, record fields that a kind's
// table may lack, and names from configuration checked before they go into a statement.
#include "app/session.h"
#include "data/record_ids.h"
#include "data/type_lists.h"
#include "platform/db/recordset.h"
#include "platform/db/vollex11_conn.h"
#include "platform/vb/vb_error.h"

#include <QDateTime>
#include <QString>
#include <QVariant>
#include <functional>
#include <limits>

namespace mdlDoc::detail {

// The open account set; raises when there is none.
inline vdb::Vollex11Conn& AccountSet() {
    if (!gSession.DbConn || !gSession.DbConn->IsOpen())
        vb::Err().Raise(vb::ErrNo::OperationClosed, QStringLiteral("没有打开的账套"));
    return *gSession.DbConn;
}

// A table or column name from configuration or a caller; raises unless it is a plain name, so that
// no text of a user ever becomes part of a statement.
inline const QString& PlainName(const QString& name) {
    if (!mdlSystem::IsPlainName(name))
        vb::Err().Raise(vb::ErrNo::InvalidArgument, QStringLiteral("无效的表名或字段名：") + name);
    return name;
}

// A field's value, text or number; a field the record lacks counts as empty (Null, "" or 0).
inline QVariant FieldValue(const vdb::Recordset& rs, const QString& name) {
    const int field = rs.FieldIndex(name);
    return field >= 0 ? rs.Value(field) : QVariant();
}
inline QString FieldText(const vdb::Recordset& rs, const QString& name) {
    const QVariant v = FieldValue(rs, name);
    if (!v.isValid() || v.isNull()) return QString();
    if (v.metaType().id() == QMetaType::QDateTime)
        return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    return v.toString();
}
inline double FieldNumber(const vdb::Recordset& rs, const QString& name) {
    return FieldValue(rs, name).toDouble();
}
// Writes a field the record has; the others are passed over.
inline void SetIfPresent(vdb::Recordset& rs, const QString& name, const QVariant& value) {
    if (const int field = rs.FieldIndex(name); field >= 0) rs.SetValue(field, value);
}

// Adds a row to the table keyed by a new ID (the largest plus one, taken under the table's key lock
// and tried again on a collision) and filled by fill; raises a failure.
inline int AddRowWithNewID(vdb::Vollex11Conn& conn, const QString& table,
                           const std::function<void(vdb::Recordset&)>& fill) {
    return mdlIndex::InsertWithNewID(conn, PlainName(table), QStringLiteral("ID"), [&](int id) {
        vdb::RecordsetPtr row =
            conn.OpenOrRaise(QStringLiteral("Select * From ") + table + QStringLiteral(" Where 1=-1"));
        row->AddNew();
        row->SetValue(QStringLiteral("ID"), id);
        fill(*row);
        return row->Update();
    });
}

// The current date and time to the second, as the records keep it.
inline QDateTime Now() {
    // Made once a second: a batch asks for it several times a row, and the local time is dear.
    thread_local qint64 second = std::numeric_limits<qint64>::min();
    thread_local QDateTime made;
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    if (now != second) {
        made = QDateTime::fromSecsSinceEpoch(now);
        second = now;
    }
    return made;
}

} // namespace mdlDoc::detail
