// Printing the listed orders through the kind's template, and the list itself as a report.
#include "stock/order_list/dlg_find_order.h"

#include "app/main_window_link.h"
#include "app/session.h"
#include "app/user_settings.h"
#include "core/error_block.h"
#include "core/msg_box.h"
#include "core/not_available.h"
#include "platform/db/recordset.h"
#include "platform/db/vollex11_conn.h"
#include "platform/grid/flex_grid.h"
#include "platform/report/china_excel.h"
#include "platform/vb/vb_error.h"
#include "records/records_links.h"
#include "stock/order_header.h"
#include "stock/order_kinds.h"
#include "stock/order_print.h"

#include <QDateEdit>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>

// Template files are looked up as report root, then ParentPath, then the base name of RptFileName
// with the extension .tab. Backslashes become slashes first so that QFileInfo can cut off the
// folder part: "a\b\Sale.rpt" gives "Sale", then "Sale.tab". cleanPath folds the doubled slash
// left by an empty ParentPath. Both print methods call this, and GetOrderGridType refreshes
// ParentPath and RptFileName from the kind's row.
QString dlgFindOrder::templatePath() const {
    const QString base =
        QFileInfo(QString(RptFileName).replace(QLatin1Char('\\'), QLatin1Char('/'))).completeBaseName();
    return QDir::cleanPath(gSettings.DftPathRpt + QStringLiteral("/") + ParentPath + QStringLiteral("/") +
                           base + QStringLiteral(".tab"));
}

// lSelAll 1 selects the whole grid before printing, and lMode 1 opens the template for design
// instead of printing. The progress display goes on near the top, so each return after that point
// must turn it off itself; the handler in ErrOptions does so when an error ends the block.
void dlgFindOrder::PrintOrderListEx(vgrid::FlexGrid* grid, int lSelAll, int lMode) {
    ErrorBlock(
        this, "PrintOrderList", {},
        [&] {
            const QString path = templatePath();
            if (!QFileInfo::exists(path))
                MsgBox(QStringLiteral("报表文件[") + path +
                           QStringLiteral("]不存在，请在样式设计中选择相应的报表文件！"),
                       vbExclamation);
            mdlMainWnd::SetProgressOn(QStringLiteral("开始套打"));
            // With one fixed row and no orders the range would run from row 1 up to row 0, so
            // Select is called only when a data row exists.
            if (lSelAll == 1 && grid->Rows() > grid->FixedRows())
                grid->Select(grid->FixedRows(), 1, grid->Rows() - 1, grid->Cols() - 1);
            if (lMode == 1) {
                if (const auto& preview = mdlLinks::Records().printPreview) {
                    // A design job carries no detail rows or parameters, which is why this branch
                    // returns before the selection is read and works with no order chosen.
                    RecordPrintJob job;
                    job.viewType = RecordPrintJob::Design;
                    job.templateFile = path;
                    if (gSession.DbConn) job.connection = gSession.DbConn->ConnectionString();
                    preview(mdlMainWnd::Owner(), job);
                } else {
                    NotAvailableMsg(QStringLiteral("打印"));
                }
                mdlMainWnd::SetProgressOff();
                return;
            }
            {
                // A main-and-detail template cannot take a run of orders.
                vrpt::ChinaExcel report;
                // The tests short-circuit: cell (1,1) is read only once the file exists and has
                // opened. The report object lives in this inner block, so it is destroyed before
                // the preview is asked for the same file.
                if (QFileInfo::exists(path) && report.OpenFile(path) && report.GetCellUserValue(1, 1) == 1) {
                    MsgBox(QStringLiteral("系统检测到该报表为主从报表，套打只能打印分组报表形式报表！"),
                           vbExclamation);
                    mdlMainWnd::SetProgressOff();
                    return;
                }
            }
            QStringList codes;
            const int c = grid->ColIndex(QStringLiteral("Code"));
            // If the grid has no Code column, c is negative and the loop does not run, which ends
            // in the same message as an empty selection.
            for (int i = 0; c >= 0 && i < grid->SelectedRows(); ++i) {
                const int r = grid->SelectedRow(i);
                // Fixed rows can be part of the selection and hold captions, not order codes.
                if (r >= grid->FixedRows()) codes << grid->TextMatrix(r, c);
            }
            if (codes.isEmpty()) {
                MsgBox(QStringLiteral("请选中要打印的单据！"), vbExclamation);
                mdlMainWnd::SetProgressOff();
                return;
            }
            // All the chosen orders' lines go into one preview, order by order.
            RptParms dict;
            mdlJxc::BuildRptParm(dict, clsOrder(), OrderType, QString());
            QVariantMap parms;
            // Keys are lower-cased here as in ProcPrintPreview. Two keys that differ only in case
            // do not raise an error here: the one inserted later replaces the other.
            for (const auto& [key, value] : dict)
                parms.insert(key.toLower(), value);
            if (!gSession.DbConn) vb::Err().Raise(91, QStringLiteral("帐套数据库未打开"));
            vdb::Vollex11Conn& conn = *gSession.DbConn;
            // Stock orders read the line view with their header's partner; other kinds their own line table.
            QString lineTable = mdlJxc::GetOrderDetailTblName(OrderType);
            if (lineTable.isEmpty() ||
                lineTable.compare(QLatin1String("JXC_IOCKCJB"), Qt::CaseInsensitive) == 0)
                lineTable = QStringLiteral("v_cjio");
            // One placeholder is added for each code, so three codes give "?,?,?" with the values
            // in the same order. The codes travel as bound values; only the table name is joined
            // into the SQL text, because a name cannot be a parameter.
            QStringList marks;
            QVariantList values;
            for (const QString& code : codes) {
                marks << QStringLiteral("?");
                values << code;
            }
            // Sorting by BillCode first keeps the lines of one order together, and OrderNo sorts
            // them within it. The orders therefore print in code order, not in the order they were
            // selected.
            auto lines = conn.OpenRecordsetP(
                QStringLiteral("Select * From ") + lineTable + QStringLiteral(" Where BillCode In (") +
                    marks.join(QLatin1Char(',')) + QStringLiteral(") Order By BillCode,OrderNo"),
                values);
            if (!lines) vdb::RaiseDbError(conn);
            const auto& preview = mdlLinks::Records().printPreview;
            if (!preview) {
                mdlMainWnd::SetProgressOff();
                NotAvailableMsg(QStringLiteral("套打"));
                return;
            }
            RecordPrintJob job;
            job.viewType = RecordPrintJob::Preview;
            job.templateFile = path;
            job.connection = conn.ConnectionString();
            // Only detail is filled, with no main recordset: the header values come from parms and
            // the columns of the line query.
            job.detail = lines;
            job.parms = parms;
            preview(mdlMainWnd::Owner(), job);
            mdlMainWnd::SetProgressOff();
        },
        ErrOptions{0, [](int, const QString&) { mdlMainWnd::SetProgressOff(); }});
}

// Prints the list as a report by running ListSQL with ListParams again, so it covers the whole
// query and not the rows selected in the grid. The preview gets three things: a one-row main
// recordset with the period and user, the list rows as detail, and named parameters.
void dlgFindOrder::ProcPrintPreview(int lPreviewType) {
    ErrorBlock(this, "ProcPrintPreview", {}, [&] {
        // Before any search there is no list to print: the failure is logged, nothing is shown.
        if (ListSQL.isEmpty())
            throw vb::VbError(vb::ErrNo::DbFailure, QStringLiteral("列表查询为空：还未查找订单"));
        const QString path = templatePath();
        // The period covers whole days, from 00:00:00 on the start date to 23:59:59 on the end
        // date.
        const QDateTime begin(dtpStart->date(), QTime(0, 0, 0));
        const QDateTime end(dtpEnd->date(), QTime(23, 59, 59));
        vdb::Vollex11Conn& conn = *gSession.DbConn;
        // The parameter row lives in memory only: the table keeps no row.
        auto rsPrint = conn.OpenRecordset(QStringLiteral("Select * From Anly_SqlContent Where 1=0"));
        if (!rsPrint) vdb::RaiseDbError(conn);
        // Detaching has to come before AddNew and Update, so that the new row stays in this
        // recordset and is not written to Anly_SqlContent. The "1=0" query is there only to supply
        // the columns.
        rsPrint->Detach();
        rsPrint->AddNew();
        rsPrint->SetValue(QStringLiteral("BeginDate"), begin);
        rsPrint->SetValue(QStringLiteral("EndDate"), end);
        rsPrint->SetValue(QStringLiteral("BillMan"), gSession.UserName);
        rsPrint->Update();
        QVariantMap parms;
        parms.insert(QStringLiteral("begindate"), begin.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
        parms.insert(QStringLiteral("enddate"), end);
        parms.insert(QStringLiteral("billman"), gSession.UserName);
        auto info = conn.OpenRecordset(QStringLiteral("Select * From Sys_Info Order By ID"));
        if (!info) vdb::RaiseDbError(conn);
        // Every Sys_Info row becomes a parameter with the prefix "l_", so a Code of "Tel" is
        // offered as "l_tel". The prefix also keeps these keys apart from begindate, enddate and
        // billman.
        for (; !info->EOF_(); info->MoveNext()) {
            // Codes equal apart from letter case give one key twice: the report fails there (logged).
            const QString key =
                QStringLiteral("l_") + info->Value(QStringLiteral("Code")).toString().toLower();
            if (parms.contains(key))
                throw vb::VbError(457, QStringLiteral("此关键字已经与该集合的一个元素相关联：") + key);
            parms.insert(key, info->Value(QStringLiteral("Cont")).toString());
        }
        auto rows = conn.OpenRecordsetP(ListSQL, ListParams);
        if (!rows) vdb::RaiseDbError(conn);
        // This check ends the method, and it comes after the queries, so a failing query is
        // reported ahead of a missing template.
        if (!QFileInfo::exists(path)) {
            MsgBox(QStringLiteral("报表文件[") + path + QStringLiteral("]不存在，请选择相应的报表文件！"),
                   vbExclamation);
            return;
        }
        const auto& preview = mdlLinks::Records().printPreview;
        if (!preview) {
            NotAvailableMsg(QStringLiteral("打印"));
            return;
        }
        RecordPrintJob job;
        job.viewType = lPreviewType;
        job.templateFile = path;
        job.connection = conn.ConnectionString();
        job.main = rsPrint;
        job.detail = rows;
        job.parms = parms;
        preview(mdlMainWnd::Owner(), job);
    });
}
