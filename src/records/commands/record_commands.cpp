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

constexpr int kKeyInsert = 45;
constexpr int kKeyDown = 40;
constexpr int kCtrlMask = 2;

} // namespace

void ObjectAddDelEx(frmDocument& w, long operation, long addChild) {
    if (mdlSystem::IsOperDeniedMsg(RightID(w), OperRightPosition(operation))) return;
    ErrorBlock(&w, "ObjectAddDelEx", {}, [&] {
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

void ProcOrderAddEdit(frmDocument& w, long operation, long orderType, vgrid::FlexGrid* grid) {
    // The order kind's own command id, not the order type, carries its rights.
    const long orderRight = mdlSystem::GetMsgIDByOrderType(int(orderType));
    if (orderRight > 0 && mdlSystem::IsOperDeniedMsg(orderRight, OperRightPosition(operation))) return;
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
        w.mAdoRs = rs;
        if (rs && !rs->EOF_()) text = mdlJxc::GetTextFromRs(int(w.GetGridTye()), rs.get(), 0);
    });
    return text;
}

QString InPlaceAddRefusal(frmDocument& w) {
    if (w.BrowState() == 1 || w.GetAuthState() == 1 || w.ParentForm() || w.SelState() == 1)
        return QStringLiteral("浏览、审批或选择记录的列表中不能直接增加记录！");
    const QString table = w.GetTableName();
    if (!mdlSystem::IsPlainName(table) || !gSession.DbConn)
        return QStringLiteral("该列表没有可以增加记录的表！");
    auto rs = gSession.DbConn->OpenRecordset(QStringLiteral("Select * From ") + table + QStringLiteral(" Where 1=-1"));
    if (!rs) return QStringLiteral("该列表没有可以增加记录的表！");
    if (!rs->HasField(QStringLiteral("GroupID")))
        return QStringLiteral("该类记录没有分组字段，不能在列表中直接增加，请用【增加】按钮！");
    return QString();
}

bool ObjectAddDel(frmDocument& w, long operation) {
    if (operation != 2) return false;
    if (const QString why = InPlaceAddRefusal(w); !why.isEmpty()) {
        MsgBox(why, vbExclamation);
        return false;
    }
    if (mdlSystem::IsOperDeniedMsg(RightID(w), 2)) return false;
    return ErrorBlock(&w, "ObjectAddDel", {}, false, [&] {
        vdb::Vollex11Conn& conn = *gSession.DbConn;
        const QString table = w.GetTableName();
        const long group = std::max(0L, w.mCurGroupIndex);
        auto probe = conn.OpenOrRaise(QStringLiteral("Select * From ") + table + QStringLiteral(" Where 1=-1"), {});
        const bool hasOrder = probe->HasField(QStringLiteral("OrderNo"));
        // The next number after the table's last, so the rows shown keep their own numbers.
        long orderNo = 0;
        if (hasOrder)
            orderNo = long(conn.Scalar(QStringLiteral("Select Max(OrderNo) From ") + table, {}).toDouble()) + 1;
        const int id = mdlIndex::InsertWithNewID(conn, table, QStringLiteral("ID"), [&](int newID) {
            if (hasOrder)
                return conn.ExecuteP(QStringLiteral("Insert Into ") + table +
                                         QStringLiteral(" (ID,GroupID,OrderNo) Values (?,?,?)"),
                                     {newID, qlonglong(group), qlonglong(orderNo)});
            return conn.ExecuteP(QStringLiteral("Insert Into ") + table + QStringLiteral(" (ID,GroupID) Values (?,?)"),
                                 {newID, qlonglong(group)});
        });
        vgrid::FlexGrid* g = w.grdPage;
        w.MaterializeRows();
        int at = g->Row() < g->FixedRows() || g->Rows() == g->FixedRows() ? g->Rows() : g->Row() + 1;
        at = std::max(at, g->FixedRows());
        g->AddItem(QString(), at);
        mdlGridEx::RefreshGridRowNo(g);
        if (const int c = g->ColIndex(QStringLiteral("ID")); c >= 0) g->SetTextMatrix(at, c, QString::number(id));
        if (const int c = g->ColIndex(QStringLiteral("OrderNo")); c >= 0 && hasOrder)
            g->SetTextMatrix(at, c, QString::number(orderNo));
        g->SetRowData(at, id);
        g->ShowCell(at, std::min(1, g->Cols() - 1));
        g->SetRow(at);
        return true;
    });
}

bool grdPage_KeyDownEx(frmDocument& w, int keyCode, int shift) {
    bool added = false;
    vdb::SkipFailure([&] {
        if (keyCode == kKeyInsert) {
            // Shift or Alt alone is another shortcut of the grid; with Ctrl the row is added.
            if (shift == 0 || (shift & kCtrlMask)) added = ObjectAddDel(w, 2);
        } else if (keyCode == kKeyDown) {
            vgrid::FlexGrid* g = w.grdPage;
            if (g && g->Rows() == g->Row() + 1 && gSettings.KeyDownAppend != 0) added = ObjectAddDel(w, 2);
        }
    });
    return added;
}

bool SerialControls(ControlItems* items, vdb::Recordset* record, bool load) {
    const auto fail = [](const QString& why) {
        mdlFile::WriteErrorLog("mdlDoc", QStringLiteral("SerialControls"), QString(), why);
        return false;
    };
    if (!items) return fail(QStringLiteral("no field controls"));
    if (!record || record->EOF_() || record->BOF()) return fail(QStringLiteral("no selected record"));
    if (load) return mdlControl::SerialAdoRs(items, record, true) || fail(QStringLiteral("not shown"));
    record->MoveFirst();
    if (!mdlControl::SerialAdoRs(items, record, false)) return fail(QStringLiteral("a value was refused"));
    if (!record->Update()) return fail(record->LastError());
    return true;
}

void LoadPropCtrls(ControlItems* items, vdb::Recordset* record) {
    if (items) SerialControls(items, record, true);
}

} // namespace mdlDoc
