#include "app/place_rows.h"

#include "platform/db/recordset.h"
#include "platform/db/vollex11_conn.h"

#include <mutex>

namespace mdlReg {
namespace {

struct Kept {
    const vdb::Vollex11Conn* db = nullptr;
    quint64 mark = 0; // the connection's write mark the rows were read or written at
    QHash<QString, PlaceRow> rows;
};

std::mutex gMutex;
Kept gKept;

// The rows kept for db, dropped first when that connection has written anything else since.
QHash<QString, PlaceRow>& keptFor(const vdb::Vollex11Conn& db, quint64 mark) {
    if (gKept.db != &db || gKept.mark != mark) {
        gKept.rows.clear();
        gKept.db = &db;
        gKept.mark = mark;
    }
    return gKept.rows;
}

PlaceRow rowOf(const vdb::Recordset& rs) {
    PlaceRow row;
    if (rs.EOF_() || rs.BOF()) return row;
    row.found = true;
    for (int i = 0; i < rs.FieldCount(); ++i)
        row.values.insert(rs.FieldAt(i).Name.toLower(), rs.Value(i));
    return row;
}

} // namespace

std::optional<PlaceRow> ReadPlaceRow(vdb::Vollex11Conn& db, const QString& name) {
    const QString key = name.toLower();
    {
        std::lock_guard lock(gMutex);
        QHash<QString, PlaceRow>& rows = keptFor(db, db.WriteMark());
        if (auto it = rows.constFind(key); it != rows.constEnd()) return *it;
    }
    auto rs = db.OpenRecordsetP(QStringLiteral("Select * From RegPostion Where Name=?"), {name});
    if (!rs) return std::nullopt;
    const PlaceRow row = rowOf(*rs);
    std::lock_guard lock(gMutex);
    keptFor(db, db.WriteMark()).insert(key, row);
    return row;
}

void KeepPlaceRow(vdb::Vollex11Conn& db, const QString& name, const vdb::Recordset& rs) {
    const PlaceRow row = rowOf(rs);
    std::lock_guard lock(gMutex);
    // The write moved the mark, so the others are read again; this one is as written.
    keptFor(db, db.WriteMark()).insert(name.toLower(), row);
}

void ForgetPlaceRow(const QString& name) {
    std::lock_guard lock(gMutex);
    gKept.rows.remove(name.toLower());
}

} // namespace mdlReg
