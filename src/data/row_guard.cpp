#include "data/row_guard.h"

#include "core/json.h"
#include "data/type_lists.h"
#include "platform/db/db_error.h"
#include "platform/db/recordset.h"
#include "platform/db/vollex11_conn.h"
#include "platform/vb/vb_error.h"

#include <QDateTime>
#include <cmath>

namespace mdlIndex {

const QString kRowChangedText =
    QStringLiteral("记录已被其他用户修改，您的修改未保存。是否重新载入该记录？\r选“否”保留您输入的内容。");
const QString kRowGoneText = QStringLiteral("该记录已被其他用户删除，修改未能保存。");

namespace {

bool isNumber(const QVariant& v) {
    return v.typeId() == QMetaType::Bool || JSON::IsNumber(v);
}

bool isDate(const QVariant& v) {
    const int t = v.metaType().id();
    return t == QMetaType::QDateTime || t == QMetaType::QDate;
}

QString dateText(const QVariant& v) {
    if (v.metaType().id() == QMetaType::QDate)
        return v.toDate().toString(QStringLiteral("yyyy-MM-dd 00:00:00"));
    if (isDate(v)) return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    // A date kept as text: its first 19 characters, "T" or blank between day and time.
    QString t = v.toString().trimmed().left(19);
    if (t.size() > 10 && t[10] == QLatin1Char('T')) t[10] = QLatin1Char(' ');
    if (t.size() == 10) t += QStringLiteral(" 00:00:00");
    return t;
}

} // namespace

bool SameStoredValue(const QVariant& a, const QVariant& b) {
    const bool emptyA =
        !a.isValid() || a.isNull() || (a.metaType().id() == QMetaType::QString && a.toString().isEmpty());
    const bool emptyB =
        !b.isValid() || b.isNull() || (b.metaType().id() == QMetaType::QString && b.toString().isEmpty());
    if (emptyA || emptyB) return emptyA == emptyB;
    if (isNumber(a) || isNumber(b)) {
        bool okA = false, okB = false;
        const double x = a.toDouble(&okA), y = b.toDouble(&okB);
        if (okA && okB) return x == y || std::fabs(x - y) <= 1e-9 * std::max(std::fabs(x), std::fabs(y));
    }
    if (isDate(a) || isDate(b)) return dateText(a) == dateText(b);
    if (a.metaType().id() == QMetaType::QByteArray || b.metaType().id() == QMetaType::QByteArray)
        return a.toByteArray() == b.toByteArray();
    return a.toString() == b.toString();
}

RowSnapshot SnapshotRow(const vdb::Recordset& rs, const QStringList& fields) {
    RowSnapshot out;
    if (fields.isEmpty()) {
        for (int i = 0; i < rs.FieldCount(); ++i)
            out.insert(rs.FieldAt(i).Name.toLower(), rs.Value(i));
        return out;
    }
    for (const QString& f : fields)
        if (rs.HasField(f)) out.insert(f.toLower(), rs.Value(f));
    return out;
}

RowState HoldAndCompareRow(vdb::Vollex11Conn& conn, const QString& table, qint64 id,
                           const RowSnapshot& loaded, QStringList* changed, vdb::RecordsetPtr* current) {
    if (!mdlSystem::IsPlainName(table))
        vb::Err().Raise(vb::ErrNo::InvalidArgument, QStringLiteral("无效的表名：") + table);
    const QString select = QStringLiteral("Select * From ") + table + QStringLiteral(" Where ID=?");
    vdb::RecordsetPtr now;
    if (current && conn.GetEngine() == vdb::Engine::PostgreSQL && conn.InTransaction()) {
        // The server locks the row as it reads it for the caller's write: one round trip.
        now = conn.OpenOrRaise(select + QStringLiteral(" For Update"), {id});
    } else if (conn.GetEngine() == vdb::Engine::SQLite && conn.InTransaction()) {
        // The file engine's write transaction began IMMEDIATE: it holds the file's write lock, so no
        // other save lands before this one ends; a write to take the lock would only rewrite the row
        // and every index of it.
        now = conn.OpenOrRaise(select, {id});
    } else {
        // An update that changes nothing takes the row's write lock on every engine (the file
        // engine's transaction holds the whole file already); it also tells whether the row is
        // still there.
        conn.ExecuteOrRaise(QStringLiteral("Update ") + table + QStringLiteral(" Set ID=ID Where ID=?"), {id});
        if (conn.RowsAffected() < 1) return RowState::Gone;
        now = conn.OpenOrRaise(select, {id});
    }
    if (current) *current = now;
    if (now->EOF_()) return RowState::Gone;
    RowState state = RowState::Unchanged;
    for (auto it = loaded.cbegin(); it != loaded.cend(); ++it) {
        if (!now->HasField(it.key())) continue;
        if (SameStoredValue(it.value(), now->Value(it.key()))) continue;
        state = RowState::Changed;
        if (changed) *changed << it.key();
    }
    return state;
}

} // namespace mdlIndex
