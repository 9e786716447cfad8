/*
 * Turns grid layout rows and account-set table rows into combo text, key and name records, and
 * field lists. The two GridDisp lists read through gDbSys, while LoadDicByTable and
 * GetTableFieldList read through gSession.DbConn, so the matching connection must be open first.
 * All four get their rows from openOrRaise, so a failed read raises instead of passing for an
 * empty list. A dictionary filled here can then be searched by caption or name with
 * GetCalcParmKey.
 */
#include "data/list_services.h"

#include "app/session.h"
#include "platform/db/vollex11_conn.h"
#include "platform/vb/vb_error.h"

// The list keeps the order and the hash finds the key; both hold the same shared record. Testing
// the hash before touching either keeps the two in step.
bool CalcParmDic::Add(const QString& key, Record item) {
    if (m_index.contains(key)) return false;
    m_index.insert(key, item);
    m_items.append(std::move(item));
    return true;
}

namespace mdlSystem {

namespace {

QString withoutLineBreaks(QString s) {
    s.remove(QLatin1Char('\n'));
    s.remove(QLatin1Char('\r'));
    return s;
}

RecordsetPtr openOrRaise(const std::shared_ptr<vdb::Vollex11Conn>& conn, const QString& sql,
                         const QVariantList& params = {}) {
    if (!conn) vb::Err().Raise(vb::ErrNo::OperationClosed, QStringLiteral("数据库未连接"));
    // Without parameters the SQL goes through the plain call; a null recordset from either call
    // becomes a raised database error.
    RecordsetPtr rs = params.isEmpty() ? conn->OpenRecordset(sql) : conn->OpenRecordsetP(sql, params);
    if (!rs) vdb::RaiseDbError(*conn);
    return rs;
}

// Both combo lists walk the same rows; entryOf makes one entry of a row.
template <class EntryOf> QString gridDispList(int gridType, CalcParmDic& dic, EntryOf entryOf) {
    RecordsetPtr rs = openOrRaise(
        gDbSys, QStringLiteral("Select * From GridDisp Where GridType =? Order By OrderNo"), {gridType});
    QString list;
    for (; !rs->EOF_(); rs->MoveNext()) {
        const QString key = rs->Value(QStringLiteral("Key")).toString();
        const QString caption = rs->Value(QStringLiteral("Caption")).toString();
        // The entry is added before the key is tested, so a row with no caption, or with a
        // repeated key, still takes its place in the combo text though it adds no record.
        list += QLatin1Char('|') + withoutLineBreaks(entryOf(*rs, key, caption));
        if (!key.isEmpty() && !caption.isEmpty() && !dic.Exists(key)) {
            auto p = std::make_shared<clsCalcParm>();
            p->key = key;
            p->name = caption;
            dic.Add(key, p);
        }
    }
    if (!list.startsWith(QLatin1Char('|'))) list.prepend(QLatin1Char('|'));
    return list;
}

} // namespace

QString GetGridDispColList(int gridType, CalcParmDic& dic, const QString& columnName) {
    return gridDispList(gridType, dic, [&](vdb::Recordset& rs, const QString&, const QString&) {
        return rs.HasField(columnName) ? rs.Value(columnName).toString() : QString();
    });
}

QString GetGridDispKeyCaptionList(int gridType, CalcParmDic& dic) {
    return gridDispList(gridType, dic, [](vdb::Recordset&, const QString& key, const QString& caption) {
        return key + QLatin1Char('_') + caption;
    });
}

QString GetCalcParmKey(const CalcParmDic& dic, const QString& name) {
    if (name.isEmpty()) return QString();
    // Names may repeat, as only keys are unique in the dictionary; the walk over the list makes
    // the earliest record win.
    for (const CalcParmDic::Record& p : dic.Items())
        if (p && p->name == name) return p->key;
    return QString();
}

QString LoadDicByTable(const QString& tableName, CalcParmDic& dic) {
    RecordsetPtr rs = openOrRaise(gSession.DbConn, QStringLiteral("Select * From ") + tableName +
                                                       QStringLiteral("  Order By OrderNo"));
    for (; !rs->EOF_(); rs->MoveNext()) {
        const QString id = rs->Value(QStringLiteral("ID")).toString();
        if (id.isEmpty()) continue;
        // The suffix is part of the key, so a look-up must carry it too: ID 7 is stored and found
        // as "7K".
        const QString key = id + QLatin1Char('K');
        if (dic.Exists(key)) continue;
        auto p = std::make_shared<clsCalcParm>();
        p->key = key;
        p->name =
            rs->HasField(QStringLiteral("Name")) ? rs->Value(QStringLiteral("Name")).toString() : QString();
        dic.Add(key, p);
    }
    return QString();
}

QString GetTableFieldList(const QString& tableName) {
    if (tableName.isEmpty()) return QString();
    // The condition is never true, so no rows come back, but the recordset still describes the
    // columns.
    RecordsetPtr rs = openOrRaise(gSession.DbConn, QStringLiteral("Select * From ") + tableName +
                                                       QStringLiteral(" Where 1=-1"));
    QStringList names;
    for (int i = 0; i < rs->FieldCount(); ++i) {
        const vdb::FieldInfo f = rs->FieldAt(i);
        if (f.Type != vdb::FieldType::LongVarBinary) names << f.Name;
    }
    rs->Close();
    return names.join(QLatin1Char(','));
}

} // namespace mdlSystem
