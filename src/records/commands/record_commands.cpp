/*
 * Carries out the list window's record commands. ObjectAddDelEx checks the right and passes the
 * work on, to ProcOrderAddEdit for the OrderList table and to the record input window otherwise.
 * ObjectAddDel instead inserts an empty record directly into the table and mirrors it in the grid;
 * grdPage_KeyDownEx calls it for the keys. SerialControls moves values between a record and the
 * field controls in both directions.
 */
#include "records/commands/record_commands.h"

#include "app/session.h"
#include "app/user_settings.h"
#include "core/error_block.h"
#include "core/error_log.h"
#include "core/msg_box.h"
#include "data/data_scope.h"
#include "data/grid_order.h"
#include "data/record_ids.h"
#include "data/tree_index.h"
#include "data/type_lists.h"
#include "forms/record_transfer.h"
#include "platform/db/recordset.h"
#include "platform/db/vollex11_conn.h"
#include "platform/grid/flex_grid.h"
#include "platform/vb/vb_error.h"
#include "records/commands/doc_commands.h"
#include "records/input/doc_open.h"
#include "records/input/input_rules.h"
#include "records/input/record_text.h"
#include "records/list/frm_document.h"
#include "records/records_links.h"
#include "security/perm_check.h"

#include <algorithm>

namespace mdlDoc {

namespace {

// Key values as Windows virtual-key codes, not Qt::Key values; the modifier is one bit of the
// shift mask.
constexpr int kKeyInsert = 45;
constexpr int kKeyDown = 40;
constexpr int kCtrlMask = 2;

} // namespace

// The copy-add of dlgCustomer returns before the right check, so it shows no refusal either. An
// edit (operation 3) passes addChild as 0 whatever the caller gave.
void ObjectAddDelEx(frmDocument& w, long operation, long addChild) {
    // The second form offers copy-add in its menus and toolbar and does nothing with it.
    if (operation == 18 && w.FormName() == QLatin1String("dlgCustomer")) return;
    if (mdlSystem::IsOperDeniedMsg(RightID(w), OperRightPosition(operation))) return;
    ErrorBlock(&w, "ObjectAddDelEx", {}, [&] {
        // The 0 is written back to the window, so later readers of mCurGroupIndex see the top
        // level and not "never chosen".
        if (w.mCurGroupIndex == -1) w.mCurGroupIndex = 0;
        if (w.ListTable() == QLatin1String("OrderList")) {
            ProcOrderAddEdit(w, operation, w.OrderType(), w.grdPage);
            return;
        }
        // The window's own id goes on: 0 lets the entry point skip a second check of 1133.
        ObjectAddEdit(operation, w.mCurGroupIndex, w.grdPage, w.GetGridTye(), w.GetTableName(), QString(), nullptr,
                      w.mstrTableGroup, w.GetMsgID(), nullptr, operation == 3 ? 0 : addChild, 0, 0, 0);
    });
}

// Called from ObjectAddDelEx, this is a second check after the window's own right. An order type
// that yields no positive id passes without one.
void ProcOrderAddEdit(frmDocument& w, long operation, long orderType, vgrid::FlexGrid* grid) {
    // The order kind's own command id, not the order type, carries its rights.
    const long orderRight = mdlSystem::GetMsgIDByOrderType(int(orderType));
    if (orderRight > 0 && mdlSystem::IsOperDeniedMsg(orderRight, OperRightPosition(operation))) return;
    // Operations 3 and 5 work on an existing row, so without a grid or on a header row they end
    // silently. An add needs no row.
    if ((operation == 3 || operation == 5) && (!grid || grid->Row() < grid->FixedRows())) return;
    const auto& open = mdlLinks::Records().openOrderRow;
    if (!open) {
        NotAvailable(QStringLiteral("单据"));
        return;
    }
    open(operation, orderType, grid, w.RecordSavedHandler());
}

QString GetDetailInfo(frmDocument& w) {
    QString text;
    ErrorBlock(&w, "GetDetailInfo", {}, [&] {
        vgrid::FlexGrid* g = w.grdPage;
        if (!g || g->Row() < g->FixedRows()) return;
        auto rs = mdlJxc::OpenRsByID(int(w.CurRecordID()), nullptr, w.GetTableName());
        // The window keeps this recordset even when it is null or has no record; only the text
        // depends on there being one.
        w.mAdoRs = rs;
        if (rs && !rs->EOF_()) text = mdlJxc::GetTextFromRs(int(w.GetGridTye()), rs.get(), 0);
    });
    return text;
}

bool ObjectAddDel(frmDocument& w, long operation) {
    if (operation != 2) return false;
    // The add right guards this add as it guards the add command.
    if (mdlSystem::IsOperDeniedMsg(RightID(w), 2)) return false;
    return ErrorBlock(&w, "ObjectAddDel", {}, false, [&] {
        vdb::Vollex11Conn& conn = *gSession.DbConn;
        QString table = w.GetTableName();
        // A table name cannot be bound as an SQL parameter and is joined into the statements
        // below, so it must pass as a plain name first.
        if (!mdlSystem::IsPlainName(table))
            vb::Err().Raise(vb::ErrNo::InvalidArgument, QStringLiteral("表名无效：") + table);
        // The condition matches no row. The query is there to make an unusable table fail before
        // the grid gets a new row.
        conn.OpenOrRaise(QStringLiteral("Select * From ") + table + QStringLiteral(" Where 1=-1"), {});
        vgrid::FlexGrid* g = w.grdPage;
        w.MaterializeRows();
        // With one fixed row and five rows in all, current row 2 gives position 3, and header row
        // 0 gives 5, the end. A grid with only its header gives 1.
        int at = g->Row() < g->FixedRows() || g->Rows() == g->FixedRows() ? g->Rows() : g->Row() + 1;
        at = std::max(at, g->FixedRows());
        g->AddItem(QString(), at);
        // A group never chosen is no group: the record goes to the top level.
        const long group = std::max(0L, w.mCurGroupIndex);
        // The lambda receives a candidate id and binds it with the group; the id returned is the
        // one the grid row then stores.
        const int id = mdlIndex::InsertWithNewID(conn, table, QStringLiteral("ID"), [&](int newID) {
            return conn.ExecuteP(QStringLiteral("Insert Into ") + table + QStringLiteral(" (ID,GroupID) Values (?,?)"),
                                 {newID, qlonglong(group)});
        });
        g->SetTextMatrix(at, 0, QString::number(at));
        if (const int c = g->ColIndex(QStringLiteral("ID")); c >= 0) g->SetTextMatrix(at, c, QString::number(id));
        g->SetRowData(at, id);
        // Column 1 is brought into view, or column 0 when the grid has no other.
        g->ShowCell(at, std::min(1, g->Cols() - 1));
        g->SetRow(at);
        // A row inserted in the middle pushes the later ones down, so the renumbering covers the
        // whole grid from the first data row to the last.
        int first = g->FixedRows(), last = g->Rows() - 1;
        mdlGridEx::RefreshOrderNo(g, first, last, true, conn, table);
        return true;
    });
}

// added changes only once ObjectAddDel has returned, so a failure swallowed by SkipFailure reports
// false.
bool grdPage_KeyDownEx(frmDocument& w, int keyCode, int shift) {
    bool added = false;
    vdb::SkipFailure([&] {
        if (keyCode == kKeyInsert) {
            // Shift or Alt alone is another shortcut of the grid; with Ctrl the row is added.
            if (shift == 0 || (shift & kCtrlMask)) added = ObjectAddDel(w, 2);
        } else if (keyCode == kKeyDown) {
            vgrid::FlexGrid* g = w.grdPage;
            // With five rows this holds on row 4. It also holds on the header of an empty list
            // (one row, row 0), where Down adds the first record.
            if (g && g->Rows() == g->Row() + 1 && gSettings.KeyDownAppend != 0) added = ObjectAddDel(w, 2);
        }
    });
    return added;
}

// Loading shows the record the set stands on; saving moves to the first record before copying. A
// refused value returns before Update, so nothing is written then. Each failure goes to the error
// log and not to a message box.
bool SerialControls(ControlItems* items, vdb::Recordset* record, bool load) {
    const auto fail = [](const QString& why) {
        mdlFile::WriteErrorLog("mdlDoc", QStringLiteral("SerialControls"), QString(), why);
        return false;
    };
    if (!items) return fail(QStringLiteral("no field controls"));
    if (!record || record->EOF_() || record->BOF()) return fail(QStringLiteral("no selected record"));
    // fail runs only when the controls could not be filled, and its false becomes the result.
    if (load) return mdlControl::SerialAdoRs(items, record, true) || fail(QStringLiteral("not shown"));
    record->MoveFirst();
    if (!mdlControl::SerialAdoRs(items, record, false)) return fail(QStringLiteral("a value was refused"));
    if (!record->Update()) return fail(record->LastError());
    return true;
}

// Null items are tested here because SerialControls would log them as an error. The result is
// dropped.
void LoadPropCtrls(ControlItems* items, vdb::Recordset* record) {
    if (items) SerialControls(items, record, true);
}

} // namespace mdlDoc
