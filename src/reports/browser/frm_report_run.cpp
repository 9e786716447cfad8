// Running a report of the report window: its own SQL completed and read without holding the window,
// or its built-in analysis through the dispatch table.
#include "reports/browser/frm_report.h"

#include "app/busy_cursor.h"
#include "app/session.h"
#include "core/dates.h"
#include "core/error_block.h"
#include "core/error_log.h"
#include "core/msg_box.h"
#include "data/grid_load.h"
#include "data/grid_marks.h"
#include "data/grid_source.h"
#include "data/grid_status.h"
#include "data/grid_totals.h"
#include "forms/field_widgets.h"
#include "forms/control_items.h"
#include "forms/search_sql.h"
#include "platform/db/recordset.h"
#include "platform/db/vollex11_conn.h"
#include "platform/grid/flex_grid.h"
#include "reports/analyses/anly_money.h"
#include "reports/analysis_dispatch.h"
#include "security/perm_check.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLabel>
#include <QLineEdit>
#include <QSet>
#include <QTimer>
#include <QToolBar>
#include <algorithm>

namespace {

// Without a layout for the grid type the result shows one column per field; a field whose first
// value is a number is a number column, which totals add up. autoColumns: the grid's columns were
// made so from the last result; they are kept only for a result of the very same fields (a field
// shared with the last report's result is no layout).
void rptRunColumnsFor(vgrid::FlexGrid* grid, const mdlGridEx::QueryRows& rows, bool& autoColumns) {
    if (!autoColumns) {
        for (int c = grid->FixedCols(); c < grid->Cols(); ++c)
            if (rows.FieldIndex(grid->ColKey(c)) >= 0) return;
    } else if (grid->FixedCols() == 1 && grid->Cols() == rows.FieldCount() + 1) {
        bool same = true;
        for (int f = 0; f < rows.FieldCount() && same; ++f)
            same = grid->ColKey(f + 1) == rows.FieldName(f);
        if (same) return;
    }
    autoColumns = true;
    grid->SetFixedCols(1);
    grid->SetCols(rows.FieldCount() + 1);
    for (int f = 0; f < rows.FieldCount(); ++f) {
        grid->SetColKey(f + 1, rows.FieldName(f));
        grid->SetTextMatrix(0, f + 1, rows.FieldName(f));
        const int type = rows.HasRow(0) ? rows.Value(0, f).typeId() : QMetaType::UnknownType;
        const bool number = type == QMetaType::Int || type == QMetaType::LongLong || type == QMetaType::Double;
        grid->SetColDataType(f + 1, number ? vgrid::DataType::Double : vgrid::DataType::Auto);
    }
}

// The analyses that take the condition panel's filter as an argument of their own.
bool rptTakesCondition(int gridType) {
    static const QSet<int> without = {51,  161, 61, 171, 52,  162, 62,  172, 53,   163,  63,   173, 519,
                                      64,  174, 65, 175, 71,  181, 72,  182, 81,   191,  82,   192, 210,
                                      313, 505, 2073, 2074, 5029, 2150};
    return !without.contains(gridType);
}

// A panel value the panel refused (and told) stops the run without a second message.
constexpr int kPanelRefused = 30001;

} // namespace

QString frmReport::BuildDateWhere() {
    mdlRpt::DateWhereInput in;
    const int i = m_conType;
    in.conType = i;
    in.dateCode = m_dateCode;
    in.isTip = m_isTip;
    in.tipDays = m_tipDays;
    in.dayStart = m_dayStart;
    in.today = mdlSystem::Today();
    if (i >= 0 && i < 7) {
        if (dtpStart[i]) in.start = dtpStart[i]->dateTime();
        if (dtpEnd[i]) in.end = dtpEnd[i]->dateTime();
        if (txtYear[i]) in.year = txtYear[i]->text();
        if (cmbPeriod[i] && cmbPeriod[i]->currentIndex() >= 0) in.period = cmbPeriod[i]->currentData().toInt();
    }
    in.panelFilter = GetConditionSql();
    const mdlRpt::DateWhereResult r = mdlRpt::BuildDateWhere(in);
    if (!r.error.isEmpty()) vb::Err().Raise(13, r.error);
    if (r.period > 0 && i >= 0 && i < 7 && cmbPeriod[i]) cmbPeriod[i]->setCurrentIndex(cmbPeriod[i]->findData(r.period));
    return r.sql;
}

QString frmReport::BuildAnlySql() {
    mdlRpt::AnlySqlInput in;
    in.sqlQuery = m_sqlQuery;
    in.gridType = m_gridType;
    in.mergeDeptGroup = gSession.MergeDeptGroup == 1;
    in.dateWhere = BuildDateWhere();
    in.gridSort = mdlGridEx::GetGridSortSQL(m_gridType, false, QString());
    return mdlRpt::BuildAnlySql(in);
}

void frmReport::LoadRsToGrid(long& lAnlyType) {
    QString sql;
    m_runOk = true;
    if (!mdlSystem::CheckRptPerm(lAnlyType)) {
        // The refusal was told by the check; the run's end line records it with no SQL.
        m_runOk = false;
        mdlFile::WriteErrorLog("frmReport", QStringLiteral("LoadRsToGrid"), QStringLiteral("SQL= ,  "),
                               vb::Err().Description);
        return;
    }
    BusyCursor busy;
    const int storedXJ = chkShowXJ->isVisible() ? (chkShowXJ->isChecked() ? 1 : 0) : 0;
    const int storedZJ = chkShowZJ->isVisible() ? (chkShowZJ->isChecked() ? 1 : 0) : 0;
    const bool subtotal = storedXJ != 0, total = storedZJ != 0;
    m_printParams.clear();
    m_hasPrintParams = false;
    QString dbError;
    const ErrContext context([&] { return QStringLiteral("lAnlyType=%1 , %2").arg(lAnlyType).arg(dbError); });
    // One failure is told once: its log line, then its message. A refused panel value was told by
    // the panel already.
    const ErrOptions tell{0, [](int number, const QString& description) {
                              if (number != kPanelRefused) MsgBox(description, vbExclamation);
                          }};
    const bool done = ErrorBlock("frmReport", "LoadRsToGrid", context, [&] {
        if (m_buildType == 1) {
            m_fieldList = m_showSizeColor != 0 ? QStringLiteral("CLCode,Unit,CLName,XHType,Color,SizeEx ")
                                               : QStringLiteral("CLCode,Unit,CLName,XHType ");
            if (m_showPiHao == 1) m_fieldList += QStringLiteral(",PiHao");
            const mdlRpt::AnalysisEntry* entry = mdlRpt::FindAnalysis(m_gridType);
            if (!entry) return;
            mdlRpt::AnalysisArgs a;
            a.reportId = int(m_id);
            a.gridType = m_gridType;
            a.tipDays = m_tipDays;
            a.recordSet = &m_rs;
            a.grid = grdPage;
            const int i = m_conType;
            if (i >= 0 && i < 7) {
                if (dtpStart[i]) a.startDate = dtpStart[i]->dateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
                if (dtpEnd[i]) a.endDate = dtpEnd[i]->dateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
                if (txtYear[i]) a.year = txtYear[i]->text();
                if (cmbPeriod[i]) {
                    for (int k = 0; k < cmbPeriod[i]->count(); ++k)
                        a.periodList << cmbPeriod[i]->itemText(k);
                    a.periodIndex = cmbPeriod[i]->currentIndex();
                    a.periodBox = cmbPeriod[i];
                }
            }
            a.today = mdlSystem::Today().toString(QStringLiteral("yyyy-MM-dd"));
            // Each value is read only for the analyses that take it: reading the date condition picks
            // a quarter in an empty period list, which the period analyses read as the user's choice.
            const int t = m_gridType;
            if (rptTakesCondition(t)) a.condition = GetConditionSql();
            if (t == 65 || t == 175) a.dateCondition = BuildDateWhere();
            if (t == 210 || t == 313) a.reportSql = BuildAnlySql();
            a.goodsKeys = m_fieldList;
            a.subtotalValue = chkShowXJ->isChecked() ? 1 : 0;
            a.totalValue = chkShowZJ->isChecked() ? 1 : 0;
            a.storedTotal = storedZJ;
            a.subtotalFlag = subtotal;
            a.totalFlag = total;
            a.sizeColour = m_showSizeColor;
            a.batch = m_showPiHao;
            a.hideZeroClosing = m_qmShowZero;
            a.hideDeleted = m_notShowDel;
            a.hideIdle = chkShowZero->isChecked() ? 1 : 0;
            a.hideScrapped = chkHideBF->isChecked() ? 1 : 0;
            a.project = GetXMName();
            a.projectRecordSet = &m_projectRs;
            a.printParams = &m_printParams;
            a.counters = &m_anlyCount;
            a.window = this;
            const mdlRpt::AnalysisOutcome out = (*entry)(a);
            m_runOk = out.ok;
            if (out.continuationSql.isEmpty()) {
                if (m_runOk) showAnalysisPageBar();
                return;
            }
            // The ledger hands back its SQL: always shown paged.
            m_paging = 1;
            sql = out.continuationSql;
        } else {
            if (m_sqlQuery.isEmpty()) return;
            sql = BuildAnlySql();
        }
        // A stored text that would write never runs: the report reads.
        if (const QString why = mdlRpt::ReadOnlyRefusal(sql); !why.isEmpty())
            vb::Err().Raise(5, QStringLiteral("报表【%1】不能执行：%2。").arg(m_name, why));
        m_runOk = runOwnSql(sql, &dbError);
        if (m_runOk) {
            if (m_chartType.toDouble() > 0) LoadCharToGrid();
            mdlRpt::GridAddAuthCols(grdPage, m_gridType);
        }
    }, tell);
    if (!done) {
        m_runOk = false;
        return;
    }
    if (!m_runOk)
        mdlFile::WriteErrorLog("frmReport", QStringLiteral("LoadRsToGrid"), QStringLiteral("SQL=") + sql + QStringLiteral(" ,  "),
                               vb::Err().Description);
}

bool frmReport::runOwnSql(const QString& sql, QString* dbError) {
    if (!gSession.DbConn) return false;
    // The first page is read here at once; the count and the other rows come from a worker.
    QString error;
    const int first = m_paging == 1 ? std::min(m_pageSize, mdlGridEx::QueryRows::kPageSize)
                                    : mdlGridEx::QueryRows::kPageSize;
    auto rows = mdlGridEx::QueryRows::Open(*gSession.DbConn, sql, &error, first);
    if (!rows) {
        *dbError = error;
        vb::Err().Raise(5, error);
    }
    // The last result goes once the new page is shown: freeing its kept pages is no reason to wait.
    QTimer::singleShot(0, this, [old = std::move(m_rows), view = std::move(m_pageView)] {});
    m_rows = rows;
    m_rs.reset();
    rptRunColumnsFor(grdPage, *rows, m_autoColumns);
    m_currentPage = 1;
    // The total row's sums are read by the worker after the first page, over the whole result.
    requestTotals();
    showResultPage();
    // The page bar belongs to a paged result; a whole result shows without it.
    tbrPage->setVisible(m_paging == 1);
    m_pageBarShown = m_paging == 1;
    lblPageInfo->setText(QStringLiteral("正在统计记录数……"));
    QPointer<frmReport> self(this);
    std::weak_ptr<mdlGridEx::QueryRows> weak = rows;
    rows->whenCounted = [self, weak] {
        auto r = weak.lock();
        if (!self || !r || self->m_rows != r) return;
        self->showPageStatus();
    };
    if (rows->CountKnown()) showPageStatus();
    return true;
}

// An analysis that hands back its record set shows it whole, on one page: the page bar tells its
// rows as it does for a result of the report's own query. The last query's result is gone from the
// grid, so the page buttons no longer turn its pages.
void frmReport::showAnalysisPageBar() {
    if (!m_rs) return;
    m_rows.reset();
    m_paging = 0;
    m_currentPage = 1;
    mdlGridEx::GetPageStatusText(m_rs->RecordCount(), std::max(1, m_rs->RecordCount()), m_pageCount, m_currentPage,
                                 lblPageInfo);
    tbrPage->setVisible(true);
    m_pageBarShown = true;
}

void frmReport::showPageStatus() {
    if (!m_rows) return;
    mdlGridEx::GetPageStatusText(m_rows->RowCount(), m_paging == 1 ? m_pageSize : std::max(1, m_rows->RowCount()),
                                 m_pageCount, m_currentPage, lblPageInfo);
}

QString frmReport::GetConditionSql() {
    QString filter;
    if (mCtrlItems && mCtrlItems->Count() > 0) {
        const auto sql = mdlControl::GetSearchSql(*mCtrlItems, m_rs.get(), m_sqlLike);
        if (!sql) vb::Err().Raise(kPanelRefused, QStringLiteral("查询条件不正确"));
        filter = *sql;
    }
    if (m_unExec == 1 && (m_id == 202 || m_id == 218 || m_id == 310)) filter += QStringLiteral(" And  Amount-AmountExec>0 ");
    return filter;
}

QString frmReport::GetXMName() {
    if (!mCtrlItems) return QString();
    ControlItem* item = mCtrlItems->GetItem(QStringLiteral("XMName"));
    return item ? item->Text() : QString();
}
