// Printing a report of the report window: its template in the folder of its report group, the
// parameters the template binds to, a one-row print record, and the chart drawn on the printer.
#include "reports/browser/frm_report.h"

#include "app/session.h"
#include "app/user_settings.h"
#include "core/error_block.h"
#include "core/error_log.h"
#include "core/msg_box.h"
#include "core/text_convert.h"
#include "platform/db/recordset.h"
#include "platform/db/vollex11_conn.h"
#include "platform/grid/flex_grid.h"
#include "platform/report/china_excel.h"
#include "reports/frm_preview.h"

#include <QGraphicsView>
#include <QDateTimeEdit>
#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTabWidget>
#include <QTreeWidget>

namespace {

// Prints the report selected in the tree, either as a grid through the preview or as a chart
// straight to the printer. ProcPrintPreview chooses the chart when the tab bar is visible and its
// first tab is current; otherwise it fills m_parmDict, prepares m_projectRs and hands both to the
// preview with the grid and the result. Both ways take the template path from GetRptFilePath,
// which joins the folder of the report's group with the base name of m_rptFileName, and both stop
// with a message when that file does not exist.
const QString kZeroDate = QStringLiteral("1899-12-30 00:00:00");

QString rptRoot() {
    return gSettings.DftPathRpt;
}

} // namespace

// Returns a reference to one static string, so a caller can assign the path through it. All report
// windows share the value, and it stays in force until it is assigned again; while it is not
// empty, charts go to that PDF file.
QString& frmReport::ChartPrintFile() {
    static QString file;
    return file;
}

// A node with children is itself the group, a leaf belongs to its parent, and a leaf without a
// parent stands for itself. For a report R under B under A, the folder is A when B carries 2 in
// its second user role, and B otherwise.
QString frmReport::GetRptFolder() const {
    QTreeWidgetItem* node = treeGroup->currentItem();
    // The node is dereferenced right after this, so the raise must leave the function.
    if (!node) vb::Err().Raise(91, QStringLiteral("没有选定的报表"));
    QTreeWidgetItem* group = node;
    if (node->childCount() == 0) {
        group = node->parent() ? node->parent() : node;
        // A report on the third level files its template with its top-level group.
        if (group != node && group->data(0, Qt::UserRole + 1).toInt() == 2 && group->parent())
            group = group->parent();
    }
    // cleanPath removes the doubled slash that a root ending in a separator would give.
    return QDir::cleanPath(rptRoot() + u'/' + group->text(0));
}

QString frmReport::GetRptFilePath() const {
    // The base name of the template, whichever folder and separators it was given with.
    QString name = m_rptFileName;
    // With one kind of separator the last section is the file name. Only the part after the last
    // dot is cut: "D:\x\sales.v2.rpt" becomes "sales.v2" and then "sales.v2.tab".
    name.replace(u'\\', u'/');
    name = name.section(u'/', -1);
    if (const int dot = name.lastIndexOf(u'.'); dot >= 0) name = name.left(dot);
    return GetRptFolder() + u'/' + name + QStringLiteral(".tab");
}

void frmReport::ProcPrintPreview(int mode) {
    ErrorBlock("frmReport", "ProcPrintPreview", {}, [&] {
        if (tabRpt->tabBar()->isVisible() && tabRpt->currentIndex() == 0) {
            ProcPrintChart();
            return;
        }
        const int i = m_conType;
        // m_conType is also the index of the date pickers. The type is tested first, so the arrays
        // are read only at 0, 2, 3 and 4.
        const bool dated = (i == 0 || i == 2 || i == 3 || i == 4) && dtpStart[i] && dtpEnd[i];
        const QString start =
            dated ? dtpStart[i]->dateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : QString();
        // A report without dates gets an empty begindate but an enddate of day zero of the OLE
        // Automation calendar.
        const QString end =
            dated ? dtpEnd[i]->dateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : kZeroDate;
        // A dictionary of this print only, kept by the window from the start: nothing of an earlier
        // print is left in it.
        m_parmDict = mdlRpt::RptParmDict();
        mdlRpt::RptParmDict& dict = m_parmDict;
        // These three names are set below from the pickers and the session. Leaving them out of
        // the copy keeps a value in m_printParams from taking their place.
        const QStringList own{QStringLiteral("begindate"), QStringLiteral("enddate"),
                              QStringLiteral("billman")};
        for (auto it = m_printParams.cbegin(); it != m_printParams.cend(); ++it)
            if (!own.contains(it.key())) dict.Add(it.key(), it.value().toString());
        dict.Add(QStringLiteral("begindate"), start);
        dict.Add(QStringLiteral("enddate"), end);
        dict.Add(QStringLiteral("billman"), gSession.UserName);
        if (!gSession.DbConn) vb::Err().Raise(91, QStringLiteral("账套没有打开"));
        vdb::RowsRead info;
        if (!gSession.DbConn->ReadRows(QStringLiteral("Select Code, Cont From Sys_Info"), {}, &info))
            vdb::RaiseDbError(*gSession.DbConn);
        for (const auto& r : info.rows) {
            // The prefix keeps these keys apart from the report's own parameters: code "Tel"
            // becomes "l_tel".
            const QString key = QStringLiteral("l_") + r.value(0).toString().toLower();
            // A key already there (two codes differing in letter case only) ends the print.
            if (!dict.Add(key, r.value(1).toString()))
                vb::Err().Raise(457, QStringLiteral("此键已经与该集合的一个元素相关联：") + key);
        }
        if (m_gridType != 4141) {
            auto rs =
                gSession.DbConn->OpenRecordset(QStringLiteral("Select * From Anly_SqlContent"), 2, 3, 3, 300);
            if (!rs) vdb::RaiseDbError(*gSession.DbConn);
            // Detached before AddNew, so the print row is added to the detached set.
            rs->Detach();
            rs->AddNew();
            const QDateTime now = QDateTime::currentDateTime();
            const QDateTime s = QDateTime::fromString(start, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
            // An undated start is empty and parses as invalid, so the current time is used. The
            // end cannot be tested that way, since its zero date parses as valid; it goes by dated
            // instead.
            rs->SetValue(QStringLiteral("BeginDate"), s.isValid() ? s : now);
            rs->SetValue(QStringLiteral("EndDate"),
                         dated ? QDateTime::fromString(end, QStringLiteral("yyyy-MM-dd HH:mm:ss")) : now);
            rs->SetValue(QStringLiteral("BillMan"), gSession.UserName);
            // For these two kinds the totals are taken from the last grid row, so the grid must
            // still show the result being printed. A missing column leaves its field unset.
            if ((m_gridType == 5112 || m_gridType == 5118) && grdPage->Rows() > grdPage->FixedRows()) {
                const int last = grdPage->Rows() - 1;
                const int amountCol = grdPage->ColIndex(QStringLiteral("SumAmount"));
                const int priceCol = grdPage->ColIndex(QStringLiteral("SumP"));
                if (amountCol >= 0)
                    rs->SetValue(QStringLiteral("TotalAmount"),
                                 mdlConvert::LeadingValue(grdPage->TextMatrix(last, amountCol)));
                if (priceCol >= 0)
                    rs->SetValue(QStringLiteral("TotalPrice"),
                                 mdlConvert::LeadingValue(grdPage->TextMatrix(last, priceCol)));
            }
            rs->Update();
            m_projectRs = rs;
        } else if (m_projectRs && !m_projectRs->EOF_()) {
            // Type 4141 keeps the record the window already holds and offers its current row as
            // parameters under lower-case field names. The result of Add is not checked here, so a
            // name already in the dictionary does not end the print.
            for (int f = 0; f < m_projectRs->FieldCount(); ++f)
                dict.Add(m_projectRs->FieldAt(f).Name.toLower(), m_projectRs->Value(f).toString());
        }
        const QString path = GetRptFilePath();
        if (!QFileInfo::exists(path)) {
            MsgBox(QStringLiteral("报表文件[") + QDir::toNativeSeparators(path) +
                       QStringLiteral("]不存在，请选择相应的报表文件！"),
                   vbExclamation);
            return;
        }
        // The dictionary is passed by address; as a member it outlives this call, which a local
        // one would not.
        mdlRpt::ShowReportPreview(this, path, &m_parmDict, QString(), grdPage, mode, m_projectRs, m_rs);
    });
}

void frmReport::ProcPrintChart() {
    ErrorBlock("frmReport", "ProcPrintChart", {}, [&] {
        const QString path = GetRptFilePath();
        if (!QFileInfo::exists(path)) {
            MsgBox(QStringLiteral("报表文件[") + QDir::toNativeSeparators(path) +
                       QStringLiteral("]不存在，请选择相应的报表文件！"),
                   vbExclamation);
            return;
        }
        auto* view =
            msChartRpt->findChild<QGraphicsView*>(QStringLiteral("picChart"), Qt::FindDirectChildrenOnly);
        // The picture is looked for only among the direct children of msChartRpt, so the chart
        // must have been drawn before it can be printed.
        if (!view) vb::Err().Raise(91, QStringLiteral("没有图表"));
        // Drawn straight on the printer: the clipboard is the user's and stays as it was.
        QPrinter printer(QPrinter::HighResolution);
        // A copy, so the fallback name chosen below applies to this print only and is not kept in
        // the shared string.
        QString file = ChartPrintFile();
        if (file.isEmpty() && QPrinterInfo::defaultPrinter().isNull())
            file = QDir(vrpt::PdfOutputFolder())
                       .filePath(
                           QStringLiteral("chart_%1.pdf")
                               .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmss"))));
        // Format and file name have to be set before the painter begins, because the output is
        // opened at that point.
        if (!file.isEmpty()) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(file);
        }
        QPainter painter;
        if (!painter.begin(&printer)) vb::Err().Raise(5, QStringLiteral("打印机不能使用"));
        const QRect page = painter.viewport();
        // An empty view would make the scale below divide by zero.
        const QSize size = view->size().isEmpty() ? QSize(800, 600) : view->size();
        // The smaller ratio makes the whole chart fit without distortion. A page of 4000 by 6000
        // and a view of 800 by 600 give 5 and 10; 5 is taken and the chart covers 4000 by 3000
        // from the top left corner.
        const double scale =
            std::min(double(page.width()) / size.width(), double(page.height()) / size.height());
        view->render(&painter, QRectF(0, 0, size.width() * scale, size.height() * scale), view->rect());
        painter.end();
    });
}
