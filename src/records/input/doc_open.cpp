/*
 * Opens the record input window for adding or editing, from a list grid, a tree, a plan row, a
 * search row or a navigation recipe. The entry points share one path: find the table and record,
 * open a record set, set up a dlgInputEx, run it modally and pass back its outcome. An add from a
 * grid or plan opens a set that matches no row, while an edit opens the one record by ID. Table
 * names are joined into the SQL text, so those that come from a caller, tree or row must pass the
 * plain-name check first. Work runs inside an ErrorBlock, and the result stays 0 when it stops
 * early.
 */
#include "doc_open.h"

#include "app/session.h"
#include "core/error_block.h"
#include "core/error_log.h"
#include "core/event_pacer.h"
#include "core/msg_box.h"
#include "data/tree_index.h"
#include "data/type_lists.h"
#include "dlg_input_ex.h"
#include "forms/field_values.h"
#include "input_rules.h"
#include "platform/db/recordset.h"
#include "platform/db/vollex11_conn.h"
#include "platform/grid/flex_grid.h"
#include "platform/vb/vb_error.h"
#include "records/list/frm_document.h"
#include "security/perm_check.h"
#include "security/sys_log.h"
#include "shell/nav_recipe.h"

#include <QCheckBox>
#include <QMdiSubWindow>
#include <QTreeWidget>

namespace mdlDoc {

namespace {

// A numeric cell read by its leading number (0 when it has none).
long cellNumber(const vgrid::FlexGrid* grid, int row, const QString& key) {
    const int col = grid->ColIndex(key);
    // A missing column raises instead of reading as 0, so it cannot pass for a row without a
    // record. The callers run this inside their ErrorBlock.
    if (col < 0) vb::Err().Raise(vb::ErrNo::InvalidArgument, QStringLiteral("没有列 ") + key);
    return long(mdlControl::VbVal(grid->TextMatrix(row, col)));
}

bool isListWindow(const QWidget* w) {
    return w && (w->objectName() == QLatin1String("frmDocument") ||
                 w->objectName() == QLatin1String("dlgCustomer"));
}

// The form that holds the grid: a list window, an MDI child, or the grid's own window.
QWidget* formOf(vgrid::FlexGrid* grid) {
    // Climbs from the grid's parent and stops at the nearest match, so a list window inside an MDI
    // frame is found before the frame or the main window.
    for (QWidget* w = grid ? grid->parentWidget() : nullptr; w; w = w->parentWidget()) {
        if (isListWindow(w) || qobject_cast<QMdiSubWindow*>(w->parentWidget()) || w->isWindow()) return w;
    }
    return nullptr;
}

bool isMdiChild(const QWidget* w) {
    return w && qobject_cast<QMdiSubWindow*>(w->parentWidget());
}

// Opens the statement; a failure is logged, and told ("数据库可能是旧版本的" and the statement) when asked.
std::shared_ptr<vdb::Recordset> openRecord(vdb::Vollex11Conn* conn, const QString& sql, const char* procedure,
                                           bool tell) {
    std::shared_ptr<vdb::Recordset> rs = conn ? conn->OpenRecordset(sql) : nullptr;
    if (rs) return rs;
    // A null connection ends here too, logged with its own text. Callers must stop on the null
    // that is returned.
    mdlFile::WriteErrorLog("mdlDoc", QString::fromLatin1(procedure), sql,
                           conn ? conn->LastError() : QStringLiteral("帐套未连接"));
    if (tell) MsgBox(QStringLiteral("数据库可能是旧版本的") + sql, vbExclamation);
    return nullptr;
}

// The code a log line names a record by: its Code, else its BillCode; "" when it has neither.
QString recordCode(vdb::Vollex11Conn* conn, const QString& table, long id) {
    if (!conn) return QString();
    auto rs = conn->OpenRecordsetP(QStringLiteral("Select * From ") + table + QStringLiteral(" Where ID=?"),
                                   {qlonglong(id)});
    if (!rs || rs->EOF_()) return QString();
    // The first of the two fields that the table has decides: a Code that is NULL gives an empty
    // text, and BillCode is then not tried.
    for (const char* field : {"Code", "BillCode"})
        if (rs->HasField(QString::fromLatin1(field))) {
            const QVariant v = rs->Value(QString::fromLatin1(field));
            return v.isNull() ? QString() : v.toString();
        }
    return QString();
}

// Lets a closed input window go: its settings kept now, its controls taken down after the list it
// uncovered has been painted (taking them down took as long as the save itself).
struct LetGoAfterPaint {
    void operator()(dlgInputEx* d) const {
        // The window outlives the function that opened it, and the slot connected there writes to
        // a local list. The signal is therefore cut before anything else is done with the window.
        QObject::disconnect(d, &dlgInputEx::RecordSaved, nullptr, nullptr);
        d->KeepSettingsOnClose();
        d->hide();
        mdlSystem::AfterPendingPaint(d, [d] { delete d; });
    }
};

} // namespace

// Returns what the modal window returned, or 0 when the right is denied, no record is chosen or an
// error stops the work. Operation 2 adds from nothing; other operations, 18 included, start from
// an existing record.
long ObjectAddEdit(long operation, long groupID, vgrid::FlexGrid* grid, long gridType,
                   const QString& tableName, const QString& objDetail,
                   std::shared_ptr<vdb::Recordset> rsParent, const QString& tableGroup, long msgID,
                   std::shared_ptr<vdb::Vollex11Conn> conn, long addChild, long relID, long needAuth,
                   long recordID, const std::function<void(dlgInputEx&)>& prepare) {
    // The operation is mapped first, so 18 needs the same right as 2, and 3 is checked at position
    // 1. A msgID of 0 skips this check.
    if (msgID > 0 && mdlSystem::IsOperDeniedMsg(msgID, OperRightPosition(operation))) return 0;
    long result = 0;
    ErrorBlock("mdlDoc", "ObjectAddEdit", QString(), [&] {
        if (!mdlSystem::IsPlainName(tableName))
            vb::Err().Raise(vb::ErrNo::InvalidArgument, QStringLiteral("表名无效：") + tableName);
        long id = 0, level = 0;
        QString code;
        if (grid) {
            const int row = grid->Row();
            // A given recordID wins over the current row. Level and code then stay 0 and empty,
            // since they would describe a different record.
            if (recordID > 0) {
                id = recordID;
            } else if (row > 0) {
                id = cellNumber(grid, row, QStringLiteral("ID"));
                level = grid->RowOutlineLevel(row);
                const int codeCol = grid->ColIndex(QStringLiteral("Code"));
                if (codeCol > 0) code = grid->TextMatrix(row, codeCol);
            }
        }
        QString sql;
        QString action;
        if (operation == 2) {
            // No record is expected under ID -1, so the set comes back empty but still carries the
            // table's fields for the new record.
            sql = QStringLiteral("Select * From ") + tableName + QStringLiteral(" Where ID= -1 Order By ID");
            action = QStringLiteral("增加");
        } else {
            // Without a source record there is nothing to edit or copy, so the call ends quietly
            // with 0.
            if (id < 1) return;
            sql = QStringLiteral("Select * From ") + tableName + QStringLiteral(" Where ID=") +
                  QString::number(id) + QStringLiteral(" Order By ID");
            action = QStringLiteral("修改");
        }
        vdb::Vollex11Conn* db = conn ? conn.get() : gSession.DbConn.get();
        auto rs = openRecord(db, sql, "ObjectAddEdit", true);
        if (!rs) return;
        const std::unique_ptr<dlgInputEx, LetGoAfterPaint> window(new dlgInputEx);
        dlgInputEx& dlg = *window;
        if (conn) dlg.SetDbAdo(conn);
        dlg.Init(operation, gridType, groupID, grid, rs, objDetail, rsParent, tableGroup, msgID);
        dlg.SetNeedAuth(needAuth);
        if (addChild == 1) {
            // Only a top-level row can take a child. A row with ID 12 at level 0 makes 12 the
            // parent of the new record; a row at level 1 is refused with the message.
            if (level > 0) {
                MsgBox(QStringLiteral("只能增加一个层次的子节点，请移动到该节点的父节点再点击增加子节点！"),
                       vbExclamation);
                return;
            }
            dlg.SetPID(id);
        }
        if (relID > 0) dlg.SetRelID(relID);
        QWidget* form = formOf(grid);
        QWidget* owner = nullptr;
        // A list window or an MDI child gives no owner; only some other window holding the grid
        // becomes the owner of the input window.
        if (isListWindow(form)) {
            if (auto* list = qobject_cast<frmDocument*>(form))
                dlg.SetShowSelObj(list->GetShowSelObj().toInt());
        } else if (form && !isMdiChild(form)) {
            owner = form;
        }
        // Runs after the settings above and before the window is shown, so the caller's own
        // changes have the last word.
        if (prepare) prepare(dlg);
        // An add is logged under the records it added, not the row that was current.
        const bool adds = operation == 2 || operation == 18;
        QList<long> added;
        // One window can save several records before it closes, so each saved ID is collected
        // rather than just the last.
        if (adds) QObject::connect(&dlg, &dlgInputEx::RecordSaved, &dlg, [&added](long saved) { added << saved; });
        result = dlg.ShowModalOver(owner);
        // A list window of its own (a worklist) stays in front of the main window it was opened over.
        if (form && form->isWindow() && form->isVisible()) {
            form->raise();
            form->activateWindow();
        }
        if (result != 1) return;
        // The code was read from the grid before the window opened, so an edit that changes the
        // code is logged under the old one. Added records are read back from the table instead, as
        // their codes did not exist before.
        if (!adds) mdlJxc::WriteSysLog(code, QString(), action, 0);
        for (long saved : added)
            mdlJxc::WriteSysLog(recordCode(db, tableName, saved), QString(), QStringLiteral("增加"), 0);
    });
    return result;
}

// Returns the ID of the new entry, or 0 when the window did not load, was not confirmed or saved
// nothing. The record set is opened on the tree's current node, although operation 2 adds an
// entry.
int InputTreeEntry(QWidget* owner, QTreeWidget* tree, int gridType, int parentID) {
    int newID = 0;
    ErrorBlock("mdlIndex", "IndexAdd", QString(), [&] {
        vdb::Vollex11Conn* db = gSession.DbConn.get();
        const QString table = mdlIndex::TreeTable(tree);
        if (!db || !mdlSystem::IsPlainName(table))
            vb::Err().Raise(vb::ErrNo::InvalidArgument, QStringLiteral("表名无效：") + table);
        auto rs = db->OpenOrRaise(QStringLiteral("Select * From ") + table + QStringLiteral(" Where ID=?"),
                                  {mdlIndex::NodeID(tree->currentItem())});
        dlgInputEx dlg;
        dlg.InitEx(2, gridType, parentID, tree, rs, 0);
        if (!dlg.Load()) return;
        // The tree places the one entry the window saved: adding on would leave the others unplaced.
        dlg.chkAddType->setChecked(false);
        dlg.chkAddType->hide();
        // Both tests are needed before mlngID is taken as the new entry's ID: the window's result
        // and its own saved flag.
        if (dlg.ShowModalOver(owner) == 1 && dlg.mblnSaved) newID = int(dlg.mlngID);
    });
    return newID;
}

// Makes an executed record from a plan row. The plan table, compared without regard to case, picks
// the target table and kind: "Equip_WXJH" leads to Equip_WX and kind 6003.
long ObjectAddExec(vgrid::FlexGrid* grid, const QString& planTable, long objID, const QString& objDetail) {
    long result = 0;
    ErrorBlock("mdlDoc", "ObjectAddExec", QString(), [&] {
        QString table;
        long kind = 0;
        const QString plan = planTable.toLower();
        if (plan == QLatin1String("equip_wxjh")) {
            table = QStringLiteral("Equip_WX");
            kind = 6003;
        } else if (plan == QLatin1String("equip_jyjh")) {
            table = QStringLiteral("Equip_JYJLM");
            kind = 6022;
        } else {
            return; // no record kind is made from other tables
        }
        long relID = 0;
        // Ties the new record to the plan row it comes from; without a current row it stays 0.
        if (grid && grid->Row() > 0) relID = cellNumber(grid, grid->Row(), QStringLiteral("ID"));
        auto rs =
            openRecord(gSession.DbConn.get(),
                       QStringLiteral("Select * From ") + table + QStringLiteral(" Where ID= -1 Order By ID"),
                       "ObjectAddExec", false);
        // The failure was already logged by openRecord, which was told not to show a message here.
        if (!rs) return;
        dlgInputEx dlg;
        dlg.Init(2, kind, objID, nullptr, rs, objDetail, nullptr, QString(), 0);
        dlg.SetRelID(relID);
        result = dlg.ShowModalOver(nullptr);
        if (result == 1) mdlJxc::WriteSysLog(QString(), QString(), QStringLiteral("增加"), 0);
    });
    return result;
}

// Opens the record that a search row points to. The row itself supplies the ID, kind, owner and
// table name, so one grid can lead to records of different tables.
long ObjectEditFind(vgrid::FlexGrid* grid, std::shared_ptr<vdb::Vollex11Conn> conn, long msgID) {
    long result = 0;
    ErrorBlock("mdlDoc", "ObjectEditFind", QString(), [&] {
        long id = 0, kind = 0, owner = 0;
        QString table;
        if (grid && grid->Row() >= 1) {
            const int row = grid->Row();
            id = cellNumber(grid, row, QStringLiteral("OrderID"));
            kind = cellNumber(grid, row, QStringLiteral("OrderType"));
            owner = cellNumber(grid, row, QStringLiteral("ObjID"));
            // Unlike the numeric columns, a missing TableName column does not raise here; the name
            // just stays empty.
            const int col = grid->ColIndex(QStringLiteral("TableName"));
            if (col >= 0) table = grid->TextMatrix(row, col).trimmed();
        }
        // Tested before the table name, so a call without a usable row ends quietly instead of
        // raising an error about the name.
        if (id < 1) return;
        // The table comes from a list row: only a plain name goes into the statement.
        if (!mdlSystem::IsPlainName(table))
            vb::Err().Raise(vb::ErrNo::InvalidArgument, QStringLiteral("表名无效：") + table);
        const QString sql = QStringLiteral("Select * From ") + table + QStringLiteral(" Where ID=") +
                            QString::number(id) + QStringLiteral(" Order By ID");
        auto rs = openRecord(conn ? conn.get() : gSession.DbConn.get(), sql, "ObjectEditFind", false);
        if (!rs) return;
        dlgInputEx dlg;
        if (conn) dlg.SetDbAdo(conn);
        dlg.Init(3, kind, owner, grid, rs, QString(), nullptr, QString(), msgID);
        result = dlg.ShowModalOver(nullptr);
    });
    return result;
}

QString NavObjectAddEdit(const mdlNav::NavRecipe& recipe, QWidget*) {
    // Arguments are taken by position, and nine are required, which covers up to the message ID at
    // index 8. The returned text is empty once the call was made, whatever the user did in the
    // window.
    const mdlNav::NavCall* call = recipe.Call(QStringLiteral("ObjectAddEdit"));
    if (!call || call->args.size() < 9) return QStringLiteral("没有新增记录的参数");
    const QVariantList& a = call->args;
    // Indexes 10 to 12 may be absent from a shorter recipe and then read as 0, as does an invalid
    // value.
    auto number = [&](int i) { return i < a.size() && a[i].isValid() ? long(a[i].toLongLong()) : 0L; };
    // Positions 2, 6 and 9 stand for the grid, parent set and connection, which are passed as null
    // here. With no grid and a record ID of 0, only operation 2 gets as far as opening a window.
    ObjectAddEdit(number(0), number(1), nullptr, number(3), a[4].toString(), a[5].toString(), nullptr,
                  a[7].toString(), number(8), nullptr, number(10), number(11), number(12), 0);
    return QString();
}

} // namespace mdlDoc
