/*
 * Changes many records at once through SQL, and builds the descriptive text of a single record.
 * The writing functions run inside ErrorBlock, which turns a raised error into a false result;
 * ObjectReCode and ProcSetParent add RunInTransaction, so that a failed row takes the earlier ones
 * back with it. Table and column names cannot be bound as SQL parameters, so they are checked or
 * picked from fixed names before they go into the text, while values are bound. The functions
 * share no state: the caller hands in the connection and the rows.
 */
#include "records/equip/batch_edits.h"

#include "app/session.h"
#include "core/error_block.h"
#include "core/msg_box.h"
#include "data/grid_disp.h"
#include "data/grid_load.h"
#include "data/type_lists.h"
#include "platform/db/recordset.h"
#include "platform/db/vollex11_conn.h"
#include "security/perm_check.h"

namespace mdlDoc {

namespace {

// Raises instead of returning a flag, so call it inside an ErrorBlock and before the name is put
// into any SQL text.
void requirePlainName(const QString& table) {
    if (!mdlSystem::IsPlainName(table))
        vb::Err().Raise(vb::ErrNo::InvalidArgument, QStringLiteral("not a table name: ") + table);
}

} // namespace

QString ReCodeField(const ReCodeOptions& options) {
    if (options.rule == 1) return QStringLiteral("Code");
    if (options.rule == 2) return QStringLiteral("CodeEx");
    return options.barCode ? QStringLiteral("BarCode") : QStringLiteral("Code");
}

std::optional<QStringList> ObjectReCode(vdb::Vollex11Conn& conn, const QString& table,
                                        const std::vector<ReCodeRow>& rows, const ReCodeOptions& options) {
    QStringList values;
    const bool done = ErrorBlock("mdlDoc", "ObjectReCode", table, false, [&] {
        requirePlainName(table);
        const QString field = ReCodeField(options);
        const QString sql = QStringLiteral("Update %1 Set %2=? Where ID=?").arg(table, field);
        // Advances only for rows that get a number. With prefix A, length 6 and start 98, three
        // rows of which onlyEmpty passes over the second give A000098, an empty text and A000099.
        long number = options.useStartNo ? options.startNo : 1;
        vdb::RunInTransaction(conn, [&] {
            for (const ReCodeRow& row : rows) {
                QString value;
                if (options.rule == 1 || options.rule == 2) {
                    value = options.rule == 1 ? row.codeEx : row.code;
                    // The ID keeps rows with the same source code apart: CodeEx K7 on records 15
                    // and 16 becomes K7_15 and K7_16.
                    if (options.appendID) value += QLatin1Char('_') + QString::number(row.id);
                } else if (options.onlyEmpty && !row.field.trimmed().isEmpty()) {
                    values << QString(); // keeps its code and uses no number
                    continue;
                } else {
                    // The mask only pads: a longer number is written in full.
                    value = options.prefix +
                            QStringLiteral("%1").arg(number++, std::max(options.codeLen, 0), 10, QLatin1Char('0'));
                }
                conn.ExecuteOrRaise(sql, {value, qlonglong(row.id)});
                values << value;
            }
        });
        return true;
    });
    // A failure is only logged; the transaction left every code as it was.
    if (!done) return std::nullopt;
    return values;
}

std::optional<std::pair<QString, QString>> FillDetailInfo(vdb::Recordset* record, int gridType) {
    if (!record || record->EOF_()) return std::nullopt;
    // Filled only after the loop has finished, so an error halfway gives nothing rather than half
    // a text.
    std::optional<std::pair<QString, QString>> out;
    ErrorBlock("mdlDoc", "FillDetailInfo", gridType, [&] {
        const std::shared_ptr<clsGridDisp> layout = mdlGridEx::GetGridDisp(gridType);
        std::pair<QString, QString> text;
        // Without a layout the loop does not run, and the result is two empty texts, not nothing.
        for (int i = 1; layout && i < layout->Count(); ++i) {
            const clsGridCol& col = layout->Item(i);
            if (col.Hidden || col.key == QLatin1String("groupname")) continue;
            const int field = record->FieldIndex(col.key);
            const QVariant v = field < 0 ? QVariant() : record->Value(field);
            (i <= 19 ? text.first : text.second) +=
                col.Caption + QStringLiteral(": ") + mdlGridEx::GridCellText(v) + QStringLiteral("\r\n");
        }
        out = text;
    });
    return out;
}

bool UpdateDeptByGroup(vdb::Vollex11Conn& conn, long commandID, const QString& windowCaption,
                       const QString& table) {
    if (mdlSystem::IsOperDenied(commandID, 6)) {
        MsgBox(QStringLiteral("用户") + gSession.UserName + QStringLiteral("需要有") + windowCaption +
                   QStringLiteral("操作【执行】权限,才能批量修改数据！\r\r") +
                   QStringLiteral("您也可以 单击 【文件】再选择【用户设置】或者【操作员管理】进行操作授权！"),
               vbExclamation);
        return false;
    }
    // The column follows from the table; a name other than these two leaves before any SQL is
    // built.
    QString column;
    if (table.compare(QLatin1String("RS_Employee"), Qt::CaseInsensitive) == 0)
        column = QStringLiteral("Department");
    else if (table.compare(QLatin1String("EquipMent"), Qt::CaseInsensitive) == 0)
        column = QStringLiteral("UseDepartment");
    else
        return false;
    // A correlated sub-query reads the same on both engines; the view gives each row its group's name.
    const bool done = ErrorBlock("mdlDoc", "UpdateDeptByGroup", table, false, [&] {
        // arg() fills every %1, so EquipMent is updated from v_EquipMent row by row. There is no
        // outer Where: every record is written, and one that the view lacks gets Null.
        conn.ExecuteOrRaise(QStringLiteral("Update %1 Set %2 = (Select B.GroupName From v_%1 B Where B.ID = %1.ID)")
                                .arg(table, column));
        return true;
    });
    if (done)
        MsgBox(QStringLiteral("批量修改成功！"), vbInformation);
    else
        MsgBox(QStringLiteral("批量修改失败！") + conn.LastError(), vbExclamation);
    return done;
}

bool ProcSetParent(vdb::Vollex11Conn& conn, const QString& table, const std::vector<long>& ids, long parent) {
    const bool done = ErrorBlock("mdlDoc", "ProcSetParent", table, false, [&] {
        requirePlainName(table);
        const QString sql = QStringLiteral("Update %1 Set ParentID=? Where ID=?").arg(table);
        // An empty list of IDs runs no statement and counts as success.
        vdb::RunInTransaction(conn, [&] {
            for (long id : ids)
                conn.ExecuteOrRaise(sql, {qlonglong(parent), qlonglong(id)});
        });
        return true;
    });
    if (done)
        MsgBox(parent != 0 ? QStringLiteral("已经重新设置父节点，请重新打开后查看！")
                           : QStringLiteral("已经清除选中行的父节点了！"),
               vbInformation);
    return done;
}

} // namespace mdlDoc
