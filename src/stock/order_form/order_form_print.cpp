// Printing the order of the order window: preview or print, the template's design, a workbook and a
// Word document through the kind's template; the size matrix of the lines.
#include "app/session.h"
#include "app/sys_parms.h"
#include "app/user_settings.h"
#include "core/error_block.h"
#include "core/msg_box.h"
#include "core/not_available.h"
#include "data/material_line.h"
#include "data/record_ids.h"
#include "data/type_lists.h"
#include "platform/db/recordset.h"
#include "platform/db/vollex11_conn.h"
#include "platform/grid/flex_grid.h"
#include "records/input/input_print.h"
#include "records/records_links.h"
#include "security/perm_check.h"
#include "stock/order_form/dlg_order.h"
#include "stock/order_form/order_hotel_bill.h"
#include "stock/hotel/cls_hotel.h"
#include "stock/hotel/mdl_hotel.h"
#include "stock/order_form/order_kd.h"
#include "stock/order_print.h"
#include "stock/order_state.h"

#include <QCheckBox>
#include <QFileInfo>

namespace {

// Prints the order, or the consumption bill when the window is in that mode. ProcPrintPreview
// checks the user's rights, marks the order, gathers the main record, lines, parameters and
// template path in one RecordPrintJob and hands it to the registered preview. After a completed
// print of a bill it flags the printed lines. GetSubRsEx supplies the lines of a size matrix by
// way of a work table. The database work here goes through this function, which raises error 91
// when no account set is open, instead of using a null pointer.
vdb::Vollex11Conn& printConn() {
    if (!gSession.DbConn) vb::Err().Raise(91, QStringLiteral("帐套数据库未打开"));
    return *gSession.DbConn;
}

} // namespace

// The boxes for direct and merged printing count for mode 0; other modes get 0 for both, and bNew
// is 0 in each case.
void dlgOrder::ProcPrintPreview(long mode) {
    ProcPrintPreview(mode, mode == 0 ? mlngPrintDirect : 0, mode == 0 ? mlngPrintMergeCode : 0, 0);
}

// Runs inside ErrorBlock, so a return in the body ends the print and a raised error ends up there.
// lastSql is captured by reference, so the report shows the statement reached last.
void dlgOrder::ProcPrintPreview(long mode, long bDirect, long bMerge, long bNew) {
    QString lastSql;
    ErrorBlock(
        this, "ProcPrintPreview", [&] { return lastSql; },
        [&] {
            if (!mcOrder) return;
            if (mdlSystem::IsOperDeniedMsg(mlngMsgID, 7)) return;
            if (mode == 0) {
                // Both rights are needed: a user denied either one does not count as an
                // administrator.
                const bool admin = !mdlSystem::IsOperDenied(1249, 1) && !mdlSystem::IsOperDenied(1073, 1);
                // With PrintOne set to 1, an order whose FlagE is 1 is refused to ordinary users,
                // while one at 0 may still be printed.
                if (mcOrder->FlagE > 0 && gParms.PrintOne == 1 && !admin) {
                    MsgBox(QStringLiteral("该单据已经打印过，不能重复打印,只有管理员权限可重复打印!"), vbExclamation);
                    return;
                }
                // A print marks the order as executed before it is shown. The mark goes in through
                // the order service, so the window keeps it as its own; its outcome is not waited for.
                if (mcOrder->FlagE > -1 && gParms.PrintExec == 1) {
                    // Read before the service call, because that call receives the order itself;
                    // the new value is then the old one plus one, such as 0 to 1, whatever the
                    // call did to the field.
                    const long flagE = mcOrder->FlagE;
                    // Text for the error report; it is not executed here.
                    lastSql = QStringLiteral("Update ") + mstrOrderTable + QStringLiteral(" Set FlagE =1 Where Code='") +
                              mcOrder->Code + QLatin1Char('\'');
                    mdlJxc::MarkPrintedWholeOrder(*mcOrder);
                    mcOrder->FlagE = flagE + 1;
                    UpdateFlagLabel();
                }
            }
            // New consumption lines print from the stored bill: store them first.
            if (mbKDMode && bNew == 1 && mcHotel && !mdlHotel::SaveXFMX(grdPage, mcHotel.get())) {
                MsgBox(QStringLiteral("消费明细保存失败，未打印。"), vbExclamation);
                return;
            }
            // There is no return after this call, so the normal print below follows it.
            if (mbKDMode && mlngMsgID == 1164 && gSettings.PrintAfter != 1 && gSettings.PrintByType == 1)
                ProcPrintPreviewEx(mode, 1);
            RptParms parms;
            mdlJxc::BuildRptParm(parms, *mcOrder, mlngOrderType, mstrDetailTable);
            mdicRptParm.clear();
            // Keys go in as lower case, so a lookup in mdicRptParm has to use lower case too.
            for (const auto& [key, value] : parms) mdicRptParm.insert(key.toLower(), value);
            RecordPrintJob job;
            // A consumption bill prints its own bill row and lines (the kind's tables), by its bill number.
            const bool bill = mbKDMode && mcHotel;
            QString billTable = mstrOrderTable, lineTable = mstrDetailTable;
            if (bill) {
                // A kind may name its own bill and line tables; an empty name keeps the order's
                // table. lineTable is used again below to flag the printed lines, so it has to be
                // the table they were read from.
                const auto& kind = mdlOrderForm::HotelStateOf(*this);
                if (!kind.tableName.isEmpty()) billTable = kind.tableName;
                if (!kind.tableProp.isEmpty()) lineTable = kind.tableProp;
            }
            job.main = bill ? mdlJxc::GetPrintBillSql(mcHotel->BillCode, billTable, mlngMsgID)
                            : mdlJxc::GetPrintOrderSql(*mcOrder, mstrOrderTable, mlngOrderType);
            // Design mode needs the template and no lines, so the detail queries are skipped.
            if (mode != RecordPrintJob::Design) {
                // These two tables alone can print as a size matrix. A bill is tested first, so it
                // takes its own lines even if the size box is checked.
                const bool sizeLines = mstrDetailTable.compare(QLatin1String("JXC_IOCKCJB"), Qt::CaseInsensitive) == 0 ||
                                       mstrDetailTable.compare(QLatin1String("JXC_OrderCJB"), Qt::CaseInsensitive) == 0;
                if (bill) {
                    QVariantList values;
                    lastSql = mdlJxc::GetPrintBillLinesSql(mcHotel->BillCode, lineTable, bNew == 1,
                                                           chkPrintGroup && chkPrintGroup->isChecked(), values);
                    job.detail = printConn().OpenRecordsetP(lastSql, values);
                } else if (sizeLines && chkPrintCM && chkPrintCM->isChecked()) {
                    job.detail = GetSubRsEx();
                } else {
                    // Brought up to date from the box just before the query; a window without the
                    // box counts as 0.
                    mlngPrintGroup = chkPrintGroup && chkPrintGroup->isChecked() ? 1 : 0;
                    QVariantList values;
                    lastSql = mdlJxc::GetPrintDetailSql(*mcOrder, mlngOrderType, mstrDetailTable, bMerge, values);
                    job.detail = printConn().OpenRecordsetP(lastSql, values);
                }
                // Outside design mode the main record also serves as detail when no lines came
                // back. The check before the print compares the two to recognise this case.
                if (!job.detail) job.detail = job.main;
            }
            const QString file = mdlDoc::RecordTemplatePath(gSettings.DftPathRpt, mstrParentPath, mstrRptFileName);
            // Checked before the preview starts, so the user is told which file is missing.
            if (!QFileInfo::exists(file)) {
                MsgBox(QStringLiteral("报表文件[") + file + QStringLiteral("]不存在，请在样式设计中选择相应的报表文件！"),
                       vbExclamation);
                return;
            }
            job.viewType = int(mode);
            // Direct printing is limited to mode 0 even if a caller passes bDirect as 1 with
            // another mode.
            job.direct = mode == 0 && bDirect == 1;
            job.templateFile = file;
            // The preview gets the records and parameters; it never needs the login of the account set.
            job.connection.clear();
            job.parms = mdicRptParm;
            // The preview is a function registered elsewhere; without one, the user gets a message
            // instead of a call to an empty function.
            const auto& preview = mdlLinks::Records().printPreview;
            if (!preview) {
                NotAvailableMsg(QStringLiteral("打印"));
                return;
            }
            // The lines this print shows, by key: a line another window adds while it runs stays unprinted.
            QVariantList printedLines;
            // Flagging applies to a bill in mode 0 with real line records. The test against
            // job.main matters because the IDs of a bill row are not line IDs.
            if (mode == 0 && bill && job.detail && job.detail != job.main && job.detail->HasField(QStringLiteral("ID"))) {
                for (job.detail->MoveFirst(); !job.detail->EOF_(); job.detail->MoveNext())
                    printedLines << job.detail->Value(QStringLiteral("ID"));
                // The loop leaves the recordset at its end; without going back, the preview would
                // start past the last line.
                job.detail->MoveFirst();
            }
            preview(this, job);
            if (job.printed && !printedLines.isEmpty()) {
                // The lines count as printed only once the print was made; a failure is reported.
                if (!mdlSystem::IsPlainName(lineTable))
                    vb::Err().Raise(vb::ErrNo::InvalidArgument, QStringLiteral("无效的表名：") + lineTable);
                vdb::Vollex11Conn& conn = printConn();
                // One transaction spans the chunks, so a bill is not left with part of its lines
                // flagged.
                vdb::TransGuard trans(conn);
                if (!trans.Begun()) vb::Err().Raise(3146, conn.LastError());
                constexpr int kChunk = 500;
                for (int at = 0; at < printedLines.size(); at += kChunk) {
                    // The lines go in groups to limit the parameters of a statement: 1200 lines
                    // make groups of 500, 500 and 200, since mid returns what is left at the end.
                    const QVariantList ids = printedLines.mid(at, kChunk);
                    QStringList marks;
                    for (int i = 0; i < ids.size(); ++i) marks << QStringLiteral("?");
                    // A table name cannot be bound as a parameter, which is why it had to pass
                    // IsPlainName first. The bill number and the IDs are bound, with one question
                    // mark for each ID.
                    lastSql = QStringLiteral("Update ") + lineTable +
                              QStringLiteral(" Set PrintFlag =1 Where BillCode=? And ID In (") +
                              marks.join(QLatin1Char(',')) + QLatin1Char(')');
                    if (!conn.ExecuteP(lastSql, QVariantList{mcHotel->BillCode} + ids))
                        vb::Err().Raise(3146, conn.LastError());
                }
                if (!trans.Commit()) vb::Err().Raise(3146, conn.LastError());
            }
        },
        ErrOptions{0, [](int number, const QString& description) {
                       if (number == 11)
                           MsgBox(QString::number(number) + QLatin1Char(' ') + description, vbCritical);
                   }});
}

// Copies the order's grid lines into JXC_IOCKCJBEx, with the size columns as fields M1, M2 and so
// on, then reads them back joined to their group names. Without an order it returns null, and the
// caller prints the main record as detail.
std::shared_ptr<vdb::Recordset> dlgOrder::GetSubRsEx() {
    return ErrorBlock(
        "mdlJXC", "GetSubRsEx", {}, std::shared_ptr<vdb::Recordset>(), [&]() -> std::shared_ptr<vdb::Recordset> {
            if (!mcOrder) return nullptr;
            vdb::Vollex11Conn& conn = printConn();
            // The size columns: from the first column headed "尺码" to the one before "SizeEx".
            int c0 = 0;
            // Headings are looked for in row 0 and the search stops at the first match, where the
            // size columns begin.
            for (int c = grdPage->FixedCols(); c < grdPage->Cols(); ++c)
                if (grdPage->TextMatrix(0, c).startsWith(QStringLiteral("尺码"))) {
                    c0 = c;
                    break;
                }
            const int sizeEx = grdPage->ColIndex(QStringLiteral("SizeEx"));
            // If there is no SizeEx column, the index is negative and the copying loop below does
            // not run.
            const int c1 = sizeEx - 1;
            // Only this order's rows are replaced, together: other users' prints keep theirs.
            vdb::TransGuard trans(conn);
            if (!trans.Begun()) vb::Err().Raise(3146, conn.LastError());
            conn.ExecuteOrRaise(QStringLiteral("Delete From JXC_IOCKCJBEx Where BillCode=?"), {mcOrder->Code});
            // The condition 1=0 matches no row, so this opens an empty recordset that has the
            // table's fields and is used for adding.
            auto rs = conn.OpenOrRaise(QStringLiteral("Select * From JXC_IOCKCJBEx Where 1=0"));
            // Fetched once and then counted up locally, so the new rows get consecutive numbers in
            // grid order.
            int nextID = mdlIndex::GetNewID(conn, QStringLiteral("JXC_IOCKCJBEx"));
            for (int r = grdPage->FixedRows(); r < grdPage->Rows(); ++r) {
                auto line = std::dynamic_pointer_cast<clsMtl>(mdlGridEx::RowRecordOf(grdPage, r));
                // Rows without a line object, such as an empty entry row, have nothing to store.
                if (!line) continue;
                rs->AddNew();
                line->Serial(false, *rs);
                // Set after Serial, so that the new ID and this order's number replace whatever it
                // put into these fields.
                rs->SetValue(QStringLiteral("ID"), nextID++);
                rs->SetValue(QStringLiteral("BillCode"), mcOrder->Code);
                int n = 1;
                // With the sizes starting at column 6 and SizeEx at 10, columns 6 to 9 go to M1 to
                // M4.
                for (int c = c0; sizeEx >= 0 && c <= c1; ++c, ++n) {
                    const QString field = QStringLiteral("M") + QString::number(n);
                    if (!rs->HasField(field)) break; // more size columns than the table holds
                    rs->SetValue(field, grdPage->ValueMatrix(r, c));
                }
                rs->SetValue(QStringLiteral("PerJS"), line->PerJS());
                if (!rs->Update()) vb::Err().Raise(3146, rs->LastError());
            }
            if (!trans.Commit()) vb::Err().Raise(3146, conn.LastError());
            // The left join keeps a line whose code is not in v_PubCJB; its group name is then
            // null.
            QString sql = QStringLiteral("SELECT J.*,OriginPrice*J.Amount As SumHK, V.GroupName As VGroupName FROM "
                                         "JXC_IOCKCJBEx AS J LEFT JOIN v_PubCJB AS V ON J.CLCode = V.Code Where "
                                         "J.BillCode =?");
            // These conditions extend the Where clause, so they must be added before the sort
            // order.
            if (mlngOrderType == 58) sql += QStringLiteral(" And J.IsZZCX=0");
            if (mlngOrderType == 57) sql += QStringLiteral(" And J.IOType<0 ");
            // The ID settles equal OrderNo values, which brings such lines out in grid order.
            sql += QStringLiteral("  Order By J.OrderNo, J.ID");
            return conn.OpenOrRaise(sql, {mcOrder->Code});
        });
}
