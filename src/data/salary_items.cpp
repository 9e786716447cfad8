#include "data/salary_items.h"

#include "app/session.h"
#include "data/record_ids.h"
#include "platform/db/recordset.h"
#include "platform/db/vollex11_conn.h"
#include "platform/vb/vb_error.h"

#include <QSet>

namespace mdlTypeSet {

bool IsSalaryIdentityKey(const QString& key) {
    static const QSet<QString> keys{
        QStringLiteral("ID"),           QStringLiteral("GZDate"),     QStringLiteral("EmpCode"),
        QStringLiteral("EmpMan"),       QStringLiteral("IDCard"),     QStringLiteral("HeadShip"),
        QStringLiteral("TechPost"),     QStringLiteral("Department"), QStringLiteral("Func"),
        QStringLiteral("GZBankNumber"), QStringLiteral("Signer"),
    };
    return keys.contains(key);
}

SalaryItemsResult RegenerateSalaryItems(vdb::Vollex11Conn& conn, int objID, int gridType) {
    SalaryItemsResult r;
    try {
        if (!gDbSys) vb::Err().Raise(vb::ErrNo::OperationClosed, QStringLiteral("系统配置库未打开"));
        RecordsetPtr src = gDbSys->OpenRecordsetP(
            QStringLiteral("Select * From GridDisp Where GridType =? Order By OrderNo"), {gridType});
        if (!src) vdb::RaiseDbError(*gDbSys);
        vdb::RunInTransaction(conn, [&] {
            // Two sessions regenerating one set wait for each other, so the second replaces the
            // first one's items instead of adding to them.
            if (!conn.LockForNewID(QStringLiteral("GZ_ZTDetail"))) vdb::RaiseDbError(conn);
            if (!conn.ExecuteP(QStringLiteral("Delete From GZ_ZTDetail Where ObjID=?"), {objID}, 600))
                vdb::RaiseDbError(conn);
            QSet<QString> seen;
            for (; !src->EOF_(); src->MoveNext()) {
                const QString key = src->Value(QStringLiteral("Key")).toString();
                if (seen.contains(key.toLower())) continue;
                seen.insert(key.toLower());
                const QString caption = src->Value(QStringLiteral("Caption")).toString();
                const QString orderNo = src->Value(QStringLiteral("OrderNo")).toString();
                // Several sessions generate items at once: each key is taken under the table's lock.
                mdlIndex::InsertWithNewID(
                    conn, QStringLiteral("GZ_ZTDetail"), QStringLiteral("ID"), [&](int id) {
                        return IsSalaryIdentityKey(key)
                                   ? conn.ExecuteP(
                                         QStringLiteral("Insert Into GZ_ZTDetail (ID, Code, OrderNo, Name, "
                                                        "ObjID, Width, Alignment, Format) Values (?, ?, ?, "
                                                        "?, ?, 1005, 1, '')"),
                                         {id, key, orderNo.toLongLong(), caption, objID}, 600)
                                   : conn.ExecuteP(
                                         QStringLiteral("Insert Into GZ_ZTDetail (ID, Code, OrderNo, Name, "
                                                        "ObjID, Width, Alignment, Format, DataType) Values "
                                                        "(?, ?, ?, ?, ?, 1005, 7, '0.00', 5)"),
                                         {id, key, orderNo.toLongLong(), caption, objID}, 600);
                    });
                ++r.count;
            }
        });
        r.ok = true;
    } catch (const std::exception& e) {
        r.count = 0;
        r.error = QString::fromUtf8(e.what());
        if (r.error.isEmpty()) r.error = conn.LastError();
    }
    return r;
}

} // namespace mdlTypeSet
