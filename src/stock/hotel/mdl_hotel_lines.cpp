// Consumption lines of a room bill: rewriting them from the detail grid, the minimum-charge top-up
// line, technician rotation, and stopping or restarting a line's timing.
#include "app/session.h"
#include "app/user_settings.h"
#include "core/error_block.h"
#include "core/msg_box.h"
#include "data/material_line.h"
#include "data/record_ids.h"
#include "platform/db/db_error.h"
#include "platform/db/recordset.h"
#include "platform/db/vollex11_conn.h"
#include "platform/grid/flex_grid.h"
#include "stock/hotel/cls_hotel.h"
#include "stock/hotel/mdl_hotel.h"
#include "stock/hotel/mdl_hotel_support.h"

#include <vector>

namespace mdlHotel {

// Rewrites the consumption lines of a room bill, keeps its minimum-charge line, and moves
// technicians through their queue and between free and busy. SaveXFMX drives the main path: in one
// transaction it deletes the bill's lines, writes one per grid row, passes new technician lines to
// ProcStaffTurn, occupies free rooms and recalculates the bill. Bill data raises on failure and
// rolls back, while technician state is a side effect whose failure is skipped. The IsSaved flag
// of the grid's line records separates new lines from stored ones between saves. The mark declared
// here switches the busy marking on when it is 1.
int gStaffBusyMark = 0;

bool TryStatement(vdb::Vollex11Conn& c, const QString& sql, const QVariantList& params) {
    // The skip lies outside the transaction, so a failing statement is first rolled back in its
    // own level and only then ignored.
    return vdb::SkipFailure([&] { vdb::RunInTransaction(c, [&] { c.ExecuteOrRaise(sql, params); }); });
}

// The stored lines are replaced as a whole by the grid's rows, so a row removed from the grid
// disappears from the bill. No bill counts as success with nothing done.
bool SaveXFMX(vgrid::FlexGrid* grid, clsHotel* bill, vdb::Vollex11Conn* conn) {
    if (!bill) return true;
    return ErrorBlock("mdlHotel", "SaveXFMX", {}, [&] {
        if (!grid) vb::Err().Raise(91, QStringLiteral("没有消费明细表格"));
        vdb::Vollex11Conn& c = HotelConnOrRaise(conn);
        // Must be asked before RunInTransaction, inside which a transaction is open in any case.
        const bool own = !c.InTransaction();
        std::vector<MtlPtr> written;
        vdb::RunInTransaction(c, [&] {
            if (!c.LockForNewID(QStringLiteral("Hotel_XFMX"))) vdb::RaiseDbError(c);
            c.ExecuteOrRaise(QStringLiteral("Delete From Hotel_XFMX Where BillCode=?"), {bill->BillCode});
            // The condition matches no row: the recordset serves just for adding.
            auto rs = c.OpenOrRaise(QStringLiteral("Select * From Hotel_XFMX Where 1=-1"));
            const int last = grid->Rows() - 1;
            for (int r = grid->FixedRows(); r <= last; ++r) {
                auto line = std::dynamic_pointer_cast<clsMtl>(mdlGridEx::RowRecordOf(grid, r));
                // A row without a record gets one built from its cells. It is attached to the row,
                // so a later save finds the same object and its IsSaved flag.
                if (!line) {
                    line = std::make_shared<clsMtl>();
                    mdlMtl::UpdateGridRowToMtl(grid, r, *line);
                    mdlGridEx::SetRowRecord(grid, r, line);
                }
                // Lines stored earlier carry 1, new ones 0. IsSaved changes only after the
                // transaction, so it still tells the two apart here.
                line->PrintFlag = line->IsSaved ? 1 : 0;
                rs->AddNew();
                line->ID = mdlIndex::GetNewID(c, QStringLiteral("Hotel_XFMX"));
                line->BillCode = bill->BillCode;
                line->BillMan = gSession.UserName;
                line->CKName = gSettings.DftCK;
                // OrderNo holds the technician's queue place until the next line replaces it with
                // the grid row; ProcStaffTurn needs the former.
                const int queueNo = line->OrderNo;
                line->OrderNo = r;
                line->Serial(false, *rs);
                if (!rs->Update()) vb::Err().Raise(vb::ErrNo::InvalidArgument, rs->LastError());
                written.push_back(line);
                if (line->MtlType == 1) {
                    if (!line->IsSaved) ProcStaffTurn(line->CodeEx, line->name, queueNo, line->CusText1, &c);
                } else if (line->MtlType == 2) {
                    // The State =0 condition leaves a room that is already taken with the bill it
                    // has.
                    c.ExecuteOrRaise(
                        QStringLiteral("Update YL_Hotel  Set State =1,BillCode=? Where Code =? And State =0"),
                        {bill->BillCode, line->Code});
                }
                // Other lines move no stock: consumption is not a stock movement.
            }
            rs.reset();
            // Recalculated in the same transaction, so a failure here also undoes the rewritten
            // lines.
            CalcHotelOrRaise(c, bill->BillCode, nullptr);
        });
        // Once stored for good the lines count as saved: a second save from the same window (print,
        // then confirm) neither prints them again nor takes their technicians in turn twice. Inside a
        // caller's transaction that caller decides, since its rollback would undo the lines.
        if (own)
            for (const MtlPtr& line : written)
                line->IsSaved = true;
    });
}

// Marks the technician busy if the mark is on, then moves him to the end of the queue in rotation
// mode. With five technicians and queueNo 2, places 3, 4 and 5 become 2, 3 and 4, and he gets 5.
// Failures are skipped, so the bill's save goes on.
void ProcStaffTurn(const QString& code, const QString& /*name*/, int queueNo, const QString& mode,
                   vdb::Vollex11Conn* conn) {
    vdb::SkipFailure([&] {
        vdb::Vollex11Conn& c = HotelConnOrRaise(conn);
        if (gStaffBusyMark == 1)
            TryStatement(c,
                         QStringLiteral("Update YL_JS  Set JSState ='忙'  Where Code =? And JSState ='闲' "),
                         {code});
        if (mode != QStringLiteral("轮单")) return;
        // The queue moves whole or not at all: half a move leaves two technicians on one place.
        vdb::SkipFailure([&] {
            vdb::RunInTransaction(c, [&] {
                const int n = c.OpenOrRaise(QStringLiteral("Select Count(*) From YL_JS"))->Value(0).toInt();
                c.ExecuteOrRaise(QStringLiteral("Update YL_JS Set OrderNo=OrderNo-1 Where OrderNo>?"),
                                 {queueNo});
                c.ExecuteOrRaise(QStringLiteral("Update YL_JS Set OrderNo=? Where   Code=?"), {n, code});
            });
        });
    });
}

// Only a technician now marked busy is set free; one in another state keeps it. A missing
// connection is skipped like a failing statement.
void SetStaffFree(const QString& code, vdb::Vollex11Conn* conn) {
    vdb::SkipFailure([&] {
        TryStatement(HotelConnOrRaise(conn),
                     QStringLiteral("Update YL_JS  Set JSState ='闲'  Where Code =? And JSState ='忙' "),
                     {code});
    });
}

// Reuses the bill's top-up row when there is one, so repeated calls keep a single line. Failures
// raise to the caller.
void SaveMinConsumeLine(const clsHotel& bill, vdb::Vollex11Conn* conn) {
    vdb::Vollex11Conn& c = HotelConnOrRaise(conn);
    vdb::RunInTransaction(c, [&] {
        if (!c.LockForNewID(QStringLiteral("Hotel_XFMX"))) vdb::RaiseDbError(c);
        auto rs = c.OpenOrRaise(QStringLiteral("Select * From Hotel_XFMX Where CLCode=? And BillCode =? And "
                                               "CLName='最低消费补差价'"),
                                {bill.Code, bill.BillCode});
        if (rs->EOF_()) rs->AddNew();
        clsMtl line;
        // An existing row gets a new ID too, which is why the lock is taken in both cases.
        line.ID = mdlIndex::GetNewID(c, QStringLiteral("Hotel_XFMX"));
        line.Code = bill.Code;
        line.name = QStringLiteral("最低消费补差价");
        line.BillCode = bill.BillCode;
        line.BillMan = gSession.UserName;
        // The line makes up the difference at amount 1: a minimum of 200 and a total of 150 give a
        // price of 50.
        line.SetOriginPrice(bill.MinConsume - bill.TotalPrice);
        line.SetCJPrice(line.OriginPrice());
        line.SetPrice(line.OriginPrice());
        line.Amount = 1;
        line.Serial(false, *rs);
        if (!rs->Update()) vb::Err().Raise(vb::ErrNo::InvalidArgument, rs->LastError());
    });
}

void DelMinConsumeLine(const clsHotel& bill, vdb::Vollex11Conn* conn) {
    HotelConnOrRaise(conn).ExecuteOrRaise(
        QStringLiteral(
            "Delete From Hotel_XFMX Where CLCode=? And BillCode =? And IsRoom=0 And CLName='最低消费补差价'"),
        {bill.Code, bill.BillCode});
}

void ProcEditStopJS(vgrid::FlexGrid* grid, clsHotel* /*bill*/, long flag) {
    if (!grid) return;
    ErrorBlock("mdlHotel", "ProcEditStopJS", {}, [&] {
        const int row = grid->Row();
        if (row < grid->FixedRows() || row >= grid->Rows()) return;
        auto line = std::dynamic_pointer_cast<clsMtl>(mdlGridEx::RowRecordOf(grid, row));
        if (!line) vb::Err().Raise(91, QStringLiteral("第%1行没有消费明细").arg(row));
        // An unsaved line has no stored row whose ID the update could address.
        if (!line->IsSaved) {
            MsgBox(QStringLiteral("还未保存，不能停止计费！"), vbExclamation);
            return;
        }
        const QString ask = flag == 1
                                ? QStringLiteral("停止计时后，将不再自动计算消费时间，确定要停止吗？")
                                : QStringLiteral("重新计时后，30秒后将会计算消费时间，确定要重新计时吗？");
        if (MsgBox(ask, vbOKCancel + vbQuestion) != vbOK) return;
        if (line->MtlType != 1 && line->MtlType != 2 && line->MtlType != 6) return;
        vdb::Vollex11Conn& c = HotelConnOrRaise(nullptr);
        const bool ok = c.ExecuteP(QStringLiteral("Update Hotel_XFMX Set StopJS=? Where ID=?"),
                                   {qlonglong(flag), line->ID});
        if (line->MtlType == 1) SetStaffFree(line->CodeEx, &c);
        // The line in the grid changes only after the database did, so the two do not drift apart.
        if (!ok) return;
        line->StopJS = int(flag);
        MsgBox(QStringLiteral("信息修改成功!"), vbInformation);
    });
}

} // namespace mdlHotel
