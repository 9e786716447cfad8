// What the report window does with a result: page turning, the editable and link cells of the grid,
// receipts and payments made from a row, the document behind a row and the pie chart.
#include "reports/browser/frm_report.h"

#include "app/busy_cursor.h"
#include "app/session.h"
#include "core/error_block.h"
#include "core/error_log.h"
#include "core/input_box.h"
#include "core/msg_box.h"
#include "core/not_available.h"
#include "core/text_convert.h"
#include "data/data_scope.h"
#include "data/grid_load.h"
#include "data/grid_source.h"
#include "data/grid_status.h"
#include "data/grid_totals.h"
#include "platform/db/recordset.h"
#include "platform/grid/flex_grid.h"
#include "platform/report/chart_module.h"
#include "security/perm_check.h"
#include "shell/nav_recipe.h"
#include "shell/shell_links.h"
#include "stock/order_header.h"
#include "stock/order_kinds.h"
#include "stock/order_numbers.h"
#include "stock/order_writes.h"

#include <QDateTime>
#include <QFontMetrics>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// Works on a result that has already been run: it turns pages, follows the link cells, stores and
// opens orders and draws the pie chart. The result is held either in the recordset m_rs or in the
// worker's m_rows, and where both are handled m_rs comes first. The page buttons only move
// m_currentPage and leave the display to reloadPage. For link cells the mouse move sets the hand
// cursor, the click relies on that cursor, and ProcBuildOrder does the rest. Orders open through
// the dlgOrder entry of the shell's window table; without that entry a message is shown.
QString shortestNumber(double v) {
    return QString::number(v, 'g', 15);
}

} // namespace

void frmReport::reloadPage() {
    // A ticked box counts only while it is visible, so a tick left on a hidden box has no effect.
    const bool subtotal = chkShowXJ->isVisible() && chkShowXJ->isChecked();
    const bool total = chkShowZJ->isVisible() && chkShowZJ->isChecked();
    if (m_rs) {
        // Without paging, page and page size are both passed as 0.
        const int pageSize = m_paging == 1 ? m_pageSize : 0;
        mdlGridEx::LoadGridByRsSum(grdPage, m_rs.get(), subtotal, total, true, m_merge,
                                   m_paging == 1 ? m_currentPage : 0, pageSize);
        // An unpaged result counts as one page holding all records. The size is at least 1, so an
        // empty result does not give a page size of 0.
        mdlGridEx::GetPageStatusText(m_rs->RecordCount(),
                                     m_paging == 1 ? m_pageSize : std::max(1, m_rs->RecordCount()),
                                     m_pageCount, m_currentPage, lblPageInfo);
        return;
    }
    if (!m_rows) return;
    // Returns with the rows that have arrived so far; later ones reach the grid through the
    // callbacks it sets.
    showResultPage();
    showPageStatus();
}

// The key is compared without regard to case. A key that matches none of the four names leaves the
// page number alone and simply shows the page again.
void frmReport::tbrPage_ButtonClick(const QString& key) {
    ErrorBlock("frmReport", "tbrPage_ButtonClick", {}, [&] {
        if (!m_rs && !m_rows) vb::Err().Raise(91, QStringLiteral("没有查询结果"));
        // For m_rows this is the count known so far, which can still grow while the worker reads;
        // "last" then means the last page known at this moment.
        const int count = m_rs ? m_rs->RecordCount() : m_rows->RowCount();
        if (count < 1) {
            MsgBox(QStringLiteral("无数据库记录"));
            return;
        }
        const int pageSize = m_paging == 1 ? m_pageSize : std::max(1, count);
        // Worked out again at each press, so that the limits below follow a count that has grown
        // since the previous one.
        m_pageCount = mdlGridEx::PageCount(count, pageSize);
        const QString k = key.toLower();
        if (k == QLatin1String("first")) {
            m_currentPage = 1;
        } else if (k == QLatin1String("next")) {
            // At either end the method returns before reloadPage, so the grid and the page number
            // stay as they are.
            if (m_currentPage >= m_pageCount) {
                MsgBox(QStringLiteral("已经是最末页了"), vbInformation);
                return;
            }
            ++m_currentPage;
        } else if (k == QLatin1String("pre")) {
            if (m_currentPage <= 1) {
                MsgBox(QStringLiteral("已经是最前页了"), vbInformation);
                return;
            }
            --m_currentPage;
        } else if (k == QLatin1String("last")) {
            m_currentPage = m_pageCount;
        }
        reloadPage();
    });
}

// Tells whether x lies on the text of a link cell and not in the empty space behind it. x is in
// viewport coordinates, the same as visualRect gives. Only the right edge is tested, because the
// mouse handler has already taken the cell from the same point.
bool frmReport::OverLinkText(int row, int col, int x) const {
    if (row < 0 || col < 0 || row < grdPage->FixedRows() || row >= grdPage->Rows() || col >= grdPage->Cols())
        return false;
    const QString key = grdPage->ColKey(col);
    if (key != QLatin1String("procsk") && key != QLatin1String("procfk")) return false;
    const QRect cell = grdPage->visualRect(grdPage->CellIndex(row, col));
    if (!cell.isValid()) return false;
    constexpr int kTextIndent = 3; // the cell's text margin
    const int textWidth = QFontMetrics(font()).horizontalAdvance(grdPage->TextMatrix(row, col));
    // With the cell's left edge at 100 and a text 40 wide, x counts as on the link up to 146: 100
    // + 2 * 3 + 40.
    return x <= cell.left() + 2 * kTextIndent + textWidth;
}

void frmReport::grdPage_MouseMove(int, int, int x, int y) {
    const QModelIndex idx = grdPage->indexAt(QPoint(x, y));
    const int row = grdPage->GridRow(idx), col = idx.isValid() ? idx.column() : -1;
    // Off the cells nothing is changed, so cursor and tooltip stay as the last cell left them.
    if (row < 0 || col < 0) return;
    QWidget* port = grdPage->viewport();
    if (OverLinkText(row, col, x)) {
        // The shape is compared first, so the cursor is not set again at every mouse move.
        if (port->cursor().shape() != Qt::PointingHandCursor) port->setCursor(Qt::PointingHandCursor);
        const QString text = grdPage->TextMatrix(row, col);
        // The tooltip is what follows the second '#': "a#b#c" gives "c". A text with fewer than
        // two leaves the tooltip as it is.
        const int first = text.indexOf(u'#');
        const int second = first >= 0 ? text.indexOf(u'#', first + 1) : -1;
        if (second >= 0) grdPage->setToolTip(text.mid(second + 1));
    } else {
        if (port->cursor().shape() != Qt::ArrowCursor) port->unsetCursor();
        if (!grdPage->toolTip().isEmpty()) grdPage->setToolTip(QString());
    }
}

void frmReport::grdPage_Click() {
    // The hand cursor is set by grdPage_MouseMove only over link text, so it serves here as the
    // test that the link was hit. Changing the cursor there would change what a click does.
    if (grdPage->viewport()->cursor().shape() != Qt::PointingHandCursor) return;
    const int row = grdPage->MouseRow(), col = grdPage->MouseCol();
    if (row < grdPage->FixedRows() || col < 0) return;
    const QString key = grdPage->ColKey(col);
    if (key == QLatin1String("procsk"))
        ProcBuildOrder(1404, row);
    else if (key == QLatin1String("procfk"))
        ProcBuildOrder(-1, row);
}

// Makes a receipt for 1404 and a payment for any other value, with partner and debt read from the
// given row. The amount is asked for, the order is stored, and only then is its window opened.
void frmReport::ProcBuildOrder(long operType, int row) {
    ErrorBlock("frmReport", "ProcBuildOrder", {}, [&] {
        const bool receipt = operType == 1404;
        // Receipts and payments are documents of their own kinds: their add right is needed.
        if (mdlSystem::IsOperDeniedMsg(receipt ? 1085 : 1082, 1)) return;
        const long orderType = receipt ? 82 : 72;
        // A grid without the partner column still goes on, with an empty partner.
        const int partnerCol =
            grdPage->ColIndex(receipt ? QStringLiteral("Customer") : QStringLiteral("Vender"));
        const QString partner = partnerCol >= 0 ? grdPage->TextMatrix(row, partnerCol) : QString();
        clsOrder order;
        // Taken once, so the bill date and the date used for numbering are the same in every
        // attempt.
        const QString now = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        order.BillDate = now;
        order.BillMan = gSession.UserName;
        if (receipt) {
            order.Customer = partner;
            order.InAccount = QStringLiteral("现金");
        } else {
            order.Vender = partner;
            order.OutAccount = QStringLiteral("现金");
        }
        long childGridType = 0, softID = 0, inOut = 0, relGridType = 0;
        QString caption, preCode, format, parentPath, rptFile;
        // Fills the variables above from the order type; caption, preCode and format are the ones
        // used further on.
        mdlJxc::InitOrderInfo(orderType, childGridType, caption, softID, inOut, preCode, format, relGridType,
                              parentPath, rptFile);
        order.SetOrderType(orderType);
        order.SKType = 0;
        order.OrderCaption = caption;
        const int debtCol = grdPage->ColIndex(QStringLiteral("QMMoney"));
        const double debt = debtCol >= 0 ? mdlConvert::LeadingValue(grdPage->TextMatrix(row, debtCol)) : 0;
        // The debt is offered as the default answer. Fifteen significant digits hide binary
        // rounding: 0.1 + 0.2 reads 0.3.
        const QString answer = InputBox(QStringLiteral("请输入收付款金额") + QStringLiteral("当前欠款总额[") +
                                            shortestNumber(debt) + QStringLiteral("]"),
                                        QStringLiteral("收付款金额"), shortestNumber(debt));
        // An empty answer ends the action without a message and before anything is stored.
        if (answer.isEmpty()) return;
        const double amount = mdlConvert::ValOf(answer);
        // Written as a negation so that NaN is refused along with zero and negative amounts.
        if (!(amount > 0)) {
            MsgBox(QStringLiteral("请输入收付款金额，必须大于0！"), vbInformation);
            return;
        }
        order.BCSFMoney = amount;
        mdlJxc::OrderWriteFault fault;
        bool saved = false;
        // Another user may take the number between fetching it and saving, so a taken code is
        // replaced by a new one, up to three attempts in all. Any other fault ends the loop at
        // once, since a new number would not cure it.
        for (int attempt = 0; attempt < 3 && !saved; ++attempt) {
            // Each attempt starts from fresh copies of date and format, so a change made to them
            // during numbering cannot carry over into the next one.
            QString date = now;
            QString fmt = format;
            order.Code = mdlSystem::GetNewOrderCode(orderType, preCode, fmt, date);
            // Without a code nothing is saved, and fault keeps whatever it held before.
            if (order.Code.isEmpty()) break;
            saved = mdlJxc::AddOrder(order, &fault);
            if (!saved && fault.kind != mdlJxc::OrderWriteFault::CodeTaken) break;
        }
        if (!saved) {
            // What the order model had to say about the save, and nothing more.
            if (!fault.message.isEmpty()) MsgBox(fault.message, vbExclamation);
            return;
        }
        // The order is already stored at this point. If its window cannot be opened, the user gets
        // a message and the document remains.
        const auto& wins = mdlLinks::Shell().navWindows;
        const auto open = wins.find(QStringLiteral("dlgOrder"));
        if (open == wins.end() || !open->second) {
            NotAvailableMsg(QStringLiteral("单据"));
            return;
        }
        mdlNav::NavRecipe recipe;
        recipe.kind = mdlNav::NavRecipe::Window;
        recipe.window = QStringLiteral("dlgOrder");
        recipe.modal = true;
        recipe.calls = {
            {QStringLiteral("Init"), {order.Code, qlonglong(orderType), 0, 0, QString()}},
            {QStringLiteral("SetMsgID"), {qlonglong(mdlSystem::GetMsgIDByOrderType(int(orderType)))}}};
        open->second(recipe, window());
    });
}

// Opens the order behind the first selected row for viewing. Code is preferred to BillCode as the
// source of the number, and a grid without an OrderType column opens nothing.
void frmReport::ProcSeeOrder() {
    ErrorBlock("frmReport", "ProcSeeOrder", {}, [&] {
        if (grdPage->SelectedRows() < 1) return;
        const int row = grdPage->SelectedRow(0);
        if (row < grdPage->FixedRows()) return;
        // The layout names the order: its code (or bill code) and kind columns; without them nothing opens.
        QString code;
        const int codeCol = grdPage->ColIndex(QStringLiteral("Code"));
        const int billCol = grdPage->ColIndex(QStringLiteral("BillCode"));
        if (codeCol > 0)
            code = grdPage->TextMatrix(row, codeCol);
        else if (billCol >= 0)
            code = grdPage->TextMatrix(row, billCol);
        else
            return;
        const int typeCol = grdPage->ColIndex(QStringLiteral("OrderType"));
        if (typeCol < 0 || code.isEmpty()) return;
        // Text that is not a whole number gives order type 0.
        const long orderType = mdlConvert::WholeOf(grdPage->TextMatrix(row, typeCol)).value_or(0);
        clsOrder order;
        order.Code = code;
        order.SetOrderType(orderType);
        std::shared_ptr<vdb::Recordset> rs;
        // A code no stored document has still opens the window, on the code as the row gives it.
        mdlJxc::GetOrderInfo(order, orderType, rs);
        // Tested again because the lookup works on the order object itself; the window is opened
        // with order.Code, not with the text of the cell.
        if (order.Code.isEmpty()) return;
        const auto& wins = mdlLinks::Shell().navWindows;
        const auto open = wins.find(QStringLiteral("dlgOrder"));
        if (open == wins.end() || !open->second) {
            NotAvailableMsg(QStringLiteral("单据"));
            return;
        }
        mdlNav::NavRecipe recipe;
        recipe.kind = mdlNav::NavRecipe::Window;
        recipe.window = QStringLiteral("dlgOrder");
        // Unlike the recipe in ProcBuildOrder, this one leaves modal at its default and ends with
        // SetSeeMode, which comes after Init.
        recipe.calls = {
            {QStringLiteral("Init"), {order.Code, qlonglong(orderType), 0, 0, QString()}},
            {QStringLiteral("SetMsgID"), {qlonglong(mdlSystem::GetMsgIDByOrderType(int(orderType)))}},
            {QStringLiteral("SetSeeMode"), {2}}};
        open->second(recipe, this);
    });
}

// Despite its name it fills no grid: it collects Name and SumCount from the result and draws them
// as a pie on msChartRpt.
void frmReport::LoadCharToGrid() {
    ErrorBlock("frmReport", "LoadCharToGrid", {}, [&] {
        if (m_chartType.toDouble() == 0) return;
        // The rows come from the result whichever way it was read.
        QStringList names, counts;
        if (m_rs) {
            const int nameField = m_rs->FieldIndex(QStringLiteral("Name"));
            const int countField = m_rs->FieldIndex(QStringLiteral("SumCount"));
            if (nameField < 0 || countField < 0)
                vb::Err().Raise(3265, QStringLiteral("图表需要Name和SumCount字段"));
            // Starts from the first record wherever the cursor stood, and leaves the cursor past
            // the last one.
            for (m_rs->MoveFirst(); !m_rs->EOF_(); m_rs->MoveNext()) {
                names << m_rs->Value(nameField).toString();
                counts << m_rs->Value(countField).toString();
            }
        } else if (m_rows) {
            const int nameField = m_rows->FieldIndex(QStringLiteral("Name"));
            const int countField = m_rows->FieldIndex(QStringLiteral("SumCount"));
            if (nameField < 0 || countField < 0)
                vb::Err().Raise(3265, QStringLiteral("图表需要Name和SumCount字段"));
            // The pie needs every row, since each share depends on the sum of all. The fetch is
            // skipped only when the count is final and fits in one worker page.
            if (!m_rows->CountKnown() || m_rows->RowCount() > mdlGridEx::QueryRows::kPageSize)
                m_rows->FetchAll();
            // Stops at the first row that is not there, so names and counts stay the same length
            // and in step.
            for (int r = 0; r < m_rows->RowCount() && m_rows->HasRow(r); ++r) {
                names << m_rows->Value(r, nameField).toString();
                counts << m_rows->Value(r, countField).toString();
            }
        }
        if (names.isEmpty()) return;
        // Each slice says its share; the legend names the rows.
        double sum = 0;
        // The sum has to be complete before the first slice is built, because each label divides
        // by it.
        for (const QString& c : counts)
            sum += mdlConvert::ValOf(c);
        vrpt::PieChartData pie;
        pie.name = m_name;
        for (int n = 0; n < names.size(); ++n) {
            const double value = mdlConvert::ValOf(counts[n]);
            // Counts of 30 and 10 add up to 40 and give the labels 75.00% and 25.00%; a sum of
            // zero or less gives 0.00% throughout. Name and count are put in by one arg call, so a
            // "%3" inside a name is not taken for a placeholder.
            pie.slices.append({QStringLiteral("%1. %2[%3]").arg(n + 1).arg(names[n], counts[n]),
                               QString::number(sum > 0 ? value / sum * 100 : 0, 'f', 2) + u'%', value, 10});
        }
        const vrpt::ChartModuleApi* charts = vrpt::ChartModule();
        // The chart module can be absent; its own error text then tells the user why there is no
        // chart.
        if (!charts) {
            MsgBox(vrpt::ChartModuleError(), vbExclamation);
            return;
        }
        charts->showPie(msChartRpt, pie);
    });
}
