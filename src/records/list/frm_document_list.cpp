// The list of the window: its one statement, the load, the page shown and the page buttons.
#include "records/list/frm_document.h"

#include "app/busy_cursor.h"
#include "app/main_window_link.h"
#include "app/session.h"
#include "core/error_log.h"
#include "core/period_dates.h"
#include "core/msg_box.h"
#include "data/grid_colors.h"
#include "data/grid_load.h"
#include "data/grid_source.h"
#include "data/grid_status.h"
#include "data/grid_totals.h"
#include "data/grid_tree.h"
#include "platform/db/db_error.h"
#include "platform/db/recordset.h"
#include "platform/db/vollex11_conn.h"
#include "platform/grid/flex_grid.h"
#include "records/approval/doc_auth_batch.h"
#include "records/list/doc_helpers.h"
#include "records/list/list_pages.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QScopedValueRollback>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace {

// A statement that limits its own rows is read whole (the row reader adds a limit of its own).
bool limitsItself(const QString& sql) {
    qsizetype at = 0;
    while (at < sql.size() && sql.at(at).isSpace())
        ++at;
    return mdlGridEx::SelectsTopAt(sql, at);
}

void clearDataRows(vgrid::FlexGrid* g) {
    vdb::SkipFailure([&] { g->SetRows(g->FixedRows()); });
}

// The page size typed: the number the text starts with, to the nearest whole number ("abc" gives
// 0); a number beyond the whole-number range is taken as the nearest it holds.
int pageSizeOf(const QString& text) {
    const double v = std::nearbyint(mdlSystem::LeadingNumber(text));
    return int(std::clamp(v, double(std::numeric_limits<int>::min()), double(std::numeric_limits<int>::max())));
}

} // namespace

mdlDoc::MainListSql frmDocument::MainListStatement(const mdlDoc::ListCond& strCont, int top) const {
    mdlDoc::MainListSource src;
    src.tableName = mTableName;
    src.viewName = mViewName;
    src.tableGroup = mstrTableGroup;
    src.tgField = mTGField;
    src.parentKey = mParentKey;
    src.nodeIndexs = mstrNodeIndexs;
    src.sqlCont = mSqlCont;
    src.gridType = int(mGridType);
    src.msgID = int(mMsgID);
    src.authState = int(mAuthState);
    return mdlDoc::BuildMainListSql(src, strCont, top);
}

int frmDocument::RecordCount() const {
    // Before the set-up's load takes the early list over, its count is still to come.
    if (!mAdoRsPage) return mStartedRows ? -1 : 0;
    return mAdoRsPage->CountKnown() ? mAdoRsPage->RowCount() : -1;
}

bool frmDocument::EarlyPageHere() const {
    return mStartedRows && mStartedRows->HasRow(0);
}

void frmDocument::startListEarly() {
    // The window's set-up takes a while: the count and first page of the list it opens with are
    // started meanwhile, and taken over by the load when it asks for the same statement. Only a
    // list asked to load at once: another may open on a restored group, another statement.
    if (!mShowNav || mLoadAll != 1 || !DocConn || !DocConn->IsOpen() ||
        (mShowTree == 1 && mdlDoc::IsTreeTable(mTableName))) {
        mStartedRows.reset();
        return;
    }
    const mdlDoc::MainListSql st = openingStatement({}, 0);
    // Started already when the window was made, for the same statement: it goes on.
    if (mStartedRows && mStartedRows->StartedFor(st.sql, st.values)) return;
    mStartedRows.reset();
    if (limitsItself(st.sql)) return;
    mStartedRows = mdlDoc::ListRows::Start(*DocConn, st.sql, st.values);
}

mdlDoc::MainListSql frmDocument::openingStatement(const mdlDoc::ListCond& cond, int top) {
    // The early start, the set-up's own start and the first load ask for the same statement: it is
    // built once (its sort and group scope are read from the databases).
    const QString key = QStringList{mTableName, mViewName, mstrTableGroup, mTGField, mParentKey, mstrNodeIndexs,
                                    mSqlCont.text, QString::number(mGridType), QString::number(mMsgID),
                                    QString::number(mAuthState), cond.text, QString::number(top)}
                            .join(QChar(1));
    const QVariantList values = mSqlCont.values + cond.values;
    if (mOpening && mOpening->key == key && mOpening->values == values) return mOpening->st;
    mOpening = OpeningStatement{key, values, MainListStatement(cond, top)};
    return mOpening->st;
}

bool frmDocument::LoadMainRSToGrid(const mdlDoc::ListCond& strCont, int top) {
    // Any other statement than the one started early leaves it to stop.
    const std::shared_ptr<mdlDoc::ListRows> started = std::exchange(mStartedRows, nullptr);
    BusyCursor busy;
    QScopedValueRollback storing(mStoringRows, true); // rows put on the grid are the load's own
    mCountDelta = 0;
    mPageBaseRows = -1;
    mCurRowTouched = true; // the record is read again, also when the same one is current
    mdlMainWnd::SetProgressOn(QStringLiteral("正在加载数据"));
    if (grdProp.IfMade()) clearDataRows(grdProp); // a grid page not made yet holds no rows
    clearDataRows(grdPropPic);
    lstProp->clear();
    mCurRecordID = -1;
    mLastCond = strCont;
    mLastTop = top;
    mHasLoaded = true;
    mPendingFromEnd = -1;
    mShowingTail = false;
    mTailAsked = false;
    mPage.reset();
    mAwaitingFirst = false;
    if (mAdoRsPage) {
        mAdoRsPage->onCount = nullptr;
        mAdoRsPage->onRows = nullptr;
        mAdoRsPage->onFirstFailed = nullptr;
    }
    clearDataRows(grdPage);

    // Only the first load may use the statement built for the early start; later ones read anew.
    const mdlDoc::MainListSql st = mOpening ? openingStatement(strCont, top) : MainListStatement(strCont, top);
    mOpening.reset();
    QString error;
    std::shared_ptr<mdlDoc::ListRows> rows;
    mTreeRs.reset();
    mPageSize = std::max(10, pageSizeOf(txtPageSize->text()));
    mCurPageNo = 1;
    if (DocConn && DocConn->IsOpen()) {
        if (mShowTree == 1 || top > 0 || limitsItself(st.sql)) {
            // Small or tree-shaped results are read whole.
            auto rs = DocConn->OpenRecordsetP(st.sql, st.values, mPageSize);
            if (rs) {
                rows = mdlDoc::ListRows::Whole(*rs);
                if (mShowTree == 1) mTreeRs = rs;
            } else {
                error = DocConn->LastError();
            }
        } else {
            // A load the user asked for is read on the list's worker, not here: a statement the
            // server takes long over (a filter no index serves, a million rows sorted) would hold
            // the window. When the worker fails, the list is read again here, to tell why.
            std::shared_ptr<mdlDoc::ListRows> worker = started;
            if (mLoadOnWorker && !(worker && worker->StartedFor(st.sql, st.values)))
                worker = mdlDoc::ListRows::Start(*DocConn, st.sql, st.values);
            rows = mdlDoc::ListRows::Query(*DocConn, st.sql, st.values, mPageSize, &error, worker);
        }
    } else {
        error = QStringLiteral("连接未打开");
    }
    if (!rows) {
        mAdoRsPage.reset();
        MsgBox(QStringLiteral("查询错误，可能是设置自定义排列顺序有错误，长文本字段不能设置为排序字段") + st.sql +
                   error,
               vbExclamation);
        mdlFile::WriteErrorLog(this, QStringLiteral("LoadMainRSToGrid"), st.sql, error);
        mdlMainWnd::SetProgressOff(QString());
        emit ListLoaded(false);
        return false;
    }
    mAdoRsPage = rows;
    PageSql = st.sql;
    rows->onCount = [this] {
        if (mPendingFromEnd >= 0) {
            // The page asked for from the end: its number is known now (the rows read from the end
            // make its page at once).
            const int back = mPendingFromEnd;
            mPendingFromEnd = -1;
            mShowingTail = false;
            mPageCount = mdlGridEx::PageCount(
                std::max(0, mAdoRsPage->RowCount() + mCountDelta + pageRowDelta()), mPageSize);
            mCurPageNo = std::max(1, mPageCount - back);
            showPage();
            updatePageLabel();
            selectFirstRow();
        } else {
            updatePageLabel();
            // A count made beside a first page still coming gives the grid no rows yet: the page
            // brings them, and with it the list is loaded. An empty first page brings no rows and
            // only its count tells.
            if (!mAwaitingFirst) {
                pageRowsChanged();
            } else if (!mAdoRsPage->FirstPending()) {
                pageRowsChanged();
                firstPageArrived();
            }
        }
    };
    rows->onRows = [this] {
        pageRowsChanged();
        if (mAwaitingFirst) firstPageArrived();
    };
    // The early worker could not read the first page: the window reads the list itself, telling a
    // failure as any load does.
    rows->onFirstFailed = [this] {
        mAwaitingFirst = false;
        LoadMainRSToGrid(mLastCond, mLastTop);
    };
    // Its first page still coming, the window shows at once and the rows follow.
    mAwaitingFirst = rows->FirstPending();

    showPage();
    updatePageLabel();
    selectFirstRow();
    vdb::SkipFailure([&] { grdSum->SetColWidth(0, grdPage->ColWidth(0)); });
    mdlMainWnd::SetProgressOff(QString());
    if (!mAwaitingFirst) emit ListLoaded(true);
    return true;
}

void frmDocument::firstPageArrived() {
    mAwaitingFirst = false;
    updatePageLabel();
    selectFirstRow();
    emit ListLoaded(true);
}

void frmDocument::showTailAtOnce() {
    if (!mAdoRsPage || mTailAsked) return;
    // Read from the end on a thread of its own; shown when it comes, unless the count came first
    // (the last page then shows by its number) or the user went elsewhere meanwhile.
    QPointer<frmDocument> self(this);
    std::weak_ptr<mdlDoc::ListRows> asked = mAdoRsPage;
    mTailAsked = mAdoRsPage->RequestTail(mPageSize, [self, asked] {
        if (!self) return;
        const std::shared_ptr<mdlDoc::ListRows> rows = asked.lock();
        if (!rows || rows != self->mAdoRsPage) return;
        self->mTailAsked = false;
        if (self->mPendingFromEnd < 0 || rows->CountKnown()) return;
        self->showTail();
        self->updatePageLabel();
        self->selectFirstRow();
    });
}

void frmDocument::showTail() {
    QScopedValueRollback storing(mStoringRows, true);
    mCountDelta += pageRowDelta();
    mPageBaseRows = -1;
    mPage.reset();
    mShowingTail = true;
    mdlDoc::StoreTailRows(grdPage, *mAdoRsPage, mCryptKeys);
    afterPageStored();
}

void frmDocument::showPage() {
    if (!mAdoRsPage) return;
    mShowingTail = false;
    QScopedValueRollback storing(mStoringRows, true);
    // Records added or deleted on the page left stay counted.
    mCountDelta += pageRowDelta();
    mPageBaseRows = -1;
    const int first = (mCurPageNo - 1) * mPageSize;
    if (mShowTree == 1 && mTreeRs && DocConn) {
        mPage.reset();
        vdb::SkipFailure([&] {
            mdlGridEx::LoadGridIndexEx(qlonglong(GridCollapsed), mViewName.isEmpty() ? mTableName : mViewName,
                                       grdPage, *DocConn, mTreeRs.get(), PageSql, QStringLiteral("ParentID"),
                                       QStringLiteral("ID"), mCurPageNo, mPageSize);
        });
        afterPageStored();
        return;
    }
    mPage = std::make_shared<mdlDoc::PageRows>(mAdoRsPage, grdPage, first, mPageSize, mCryptKeys);
    if (mPage->Complete()) {
        const int n = mPage->PageRowCount();
        mPage.reset();
        mdlDoc::StorePageRows(grdPage, *mAdoRsPage, first, n, mCryptKeys);
        afterPageStored();
        return;
    }
    // Shown at once over the rows that are there; the rest arrive as the worker reads them.
    grdPage->SetRows(grdPage->FixedRows());
    grdPage->SetDataSource(mPage);
    mdlGridEx::GridFitRowNoCol(grdPage);
    mAdoRsPage->Want(first, first + mPageSize - 1);
}

void frmDocument::pageRowsChanged() {
    if (!mPage || !mAdoRsPage) return;
    QScopedValueRollback storing(mStoringRows, true);
    mPage->Changed();
    if (mPage->Complete()) {
        const int first = (mCurPageNo - 1) * mPageSize;
        const int n = mPage->PageRowCount();
        const int row = grdPage->Row(), top = grdPage->TopRow();
        mPage.reset();
        mdlDoc::StorePageRows(grdPage, *mAdoRsPage, first, n, mCryptKeys);
        vdb::SkipFailure([&] {
            if (row >= grdPage->FixedRows() && row < grdPage->Rows()) grdPage->SetRow(row);
            if (top >= grdPage->FixedRows() && top < grdPage->Rows()) grdPage->SetTopRow(top);
        });
        afterPageStored();
    } else {
        const int first = (mCurPageNo - 1) * mPageSize;
        mAdoRsPage->Want(first, first + mPageSize - 1);
    }
}

void frmDocument::afterPageStored() {
    {
        QScopedValueRollback storing(mStoringRows, true);
        vdb::SkipFailure([&] { mdlGridEx::GridSetColor(grdPage, int(mGridType)); });
        // A batch list gets its ticks cleared and, where they can be set, the row that sets them all.
        if (mAuthBatch == 1)
            mdlDoc::InitGridAuthCols(int(mAuthState), grdPage, int(mGridType), mTableName, mNavCaption);
        if (ShowSum == 1) fillSumRow();
        mPageBaseRows = grdPage->Rows() - grdPage->FixedRows();
    }
    // The current row may now show another record (a new page keeps the row's place).
    syncAfterRowsChanged();
}

void frmDocument::selectFirstRow() {
    if (grdPage->Rows() <= grdPage->FixedRows()) return;
    vdb::SkipFailure([&] {
        grdPage->SetRow(grdPage->FixedRows());
        grdPage->ShowCell(grdPage->FixedRows(), std::min(grdPage->Cols() - 1, grdPage->FixedCols()));
    });
}

int frmDocument::pageRowDelta() const {
    if (mPageBaseRows < 0 || mShowTree == 1 || grdPage->DataSource()) return 0;
    return grdPage->Rows() - grdPage->FixedRows() - mPageBaseRows;
}

void frmDocument::gridRowsChanged(bool touchesCurrent) {
    if (mStoringRows) return;
    mCurRowTouched = mCurRowTouched || touchesCurrent;
    if (mRowsSyncQueued) return;
    // A save writes a row cell by cell: the window follows once, when it is done.
    mRowsSyncQueued = true;
    QTimer::singleShot(0, this, [this] {
        if (mRowsSyncQueued) syncAfterRowsChanged();
    });
}

void frmDocument::syncAfterRowsChanged() {
    mRowsSyncQueued = false;
    const bool touched = mCurRowTouched;
    mCurRowTouched = false;
    updatePageLabel();
    if (ShowSum == 1) fillSumRow();
    const qint64 id = currentRowID();
    if (id == mCurRecordID && !touched) return;
    mCurRecordID = id;
    emit CurrentRecordChanged(id);
}

qint64 frmDocument::currentRowID() const {
    return rowID(grdPage->Row());
}

qint64 frmDocument::rowID(int row) const {
    const int col = grdPage->ColIndex(QStringLiteral("ID"));
    if (col < 0 || row < grdPage->FixedRows() || row >= grdPage->Rows()) return -1;
    bool ok = false;
    const qint64 id = grdPage->TextMatrix(row, col).toLongLong(&ok);
    return ok ? id : -1;
}

void frmDocument::fillSumRow() {
    // The totals of the rows shown, under their columns; rows still arriving are added when stored.
    if (grdPage->DataSource()) return;
    vdb::SkipFailure([&] {
        if (grdSum->Cols() != grdPage->Cols()) grdSum->SetCols(grdPage->Cols());
        grdSum->SetRows(1);
        mdlGridEx::LoadDetailGridByRs(grdPage, grdSum);
    });
}

void frmDocument::updatePageLabel() {
    if (!mAdoRsPage) return;
    if (!mAdoRsPage->CountKnown()) {
        // The first rows are shown (or the last ones, whose page is not known yet); the count
        // follows from the worker.
        lblPageInfo->setText(QStringLiteral("当前页[") +
                             (mShowingTail ? QStringLiteral("…") : QString::number(mCurPageNo)) +
                             QStringLiteral("]共[…]页：正在统计记录数…"));
        return;
    }
    const int count = std::max(0, mAdoRsPage->RowCount() + mCountDelta + pageRowDelta());
    mdlGridEx::GetPageStatusText(count, mPageSize, mPageCount, mCurPageNo, lblPageInfo);
}

void frmDocument::tbrPage_ButtonClick(const QString& k) {
    try {
        if (!mAdoRsPage || (mAdoRsPage->CountKnown() && mAdoRsPage->RowCount() == 0))
            MsgBox(QStringLiteral("无数据库记录"), vbOKOnly);
        const bool counted = mAdoRsPage && mAdoRsPage->CountKnown();
        if (!counted && k != QLatin1String("First") && (mShowingTail || mPendingFromEnd >= 0)) {
            // The last rows are shown (or asked for) and their page number is still coming.
            if (k == QLatin1String("Next")) {
                if (mPendingFromEnd > 0)
                    --mPendingFromEnd;
                else
                    MsgBox(QStringLiteral("已经是最末页了"), vbInformation);
            } else if (k == QLatin1String("Pre")) {
                mPendingFromEnd = std::max(0, mPendingFromEnd) + 1;
            } else if (k == QLatin1String("Last")) {
                mPendingFromEnd = 0;
                if (!mShowingTail) showTailAtOnce();
            }
            return;
        }
        mPendingFromEnd = -1;
        if (k == QLatin1String("First")) {
            mCurPageNo = 1;
        } else if (k == QLatin1String("Next")) {
            // While the count is coming, a next page exists when its first row has been seen or may be.
            const bool last = counted ? mCurPageNo >= mPageCount
                                      : !mAdoRsPage || (mAdoRsPage->RowCount() <= mCurPageNo * mPageSize &&
                                                        mAdoRsPage->CountKnown());
            if (last) {
                MsgBox(QStringLiteral("已经是最末页了"), vbInformation);
                return;
            }
            ++mCurPageNo;
        } else if (k == QLatin1String("Pre")) {
            if (mCurPageNo <= 1) {
                MsgBox(QStringLiteral("已经是最前页了"), vbInformation);
                return;
            }
            --mCurPageNo;
        } else if (k == QLatin1String("Last")) {
            if (!counted && mAdoRsPage) {
                // The last rows at once, read from the end; their page number when the count arrives.
                mPendingFromEnd = 0;
                showTailAtOnce();
                return;
            }
            mCurPageNo = std::max(1, mPageCount);
        }
        if (!mAdoRsPage) return;
        showPage();
        updatePageLabel();
        // The new page's first record is the current one, as after a load.
        selectFirstRow();
    } catch (const std::exception& e) {
        mdlFile::WriteErrorLog(this, QStringLiteral("tbrPage_ButtonClick"), QString(),
                               QString::fromUtf8(e.what()));
    }
}

void frmDocument::txtPageSize_Change() {
    mPageSize = pageSizeOf(txtPageSize->text());
}

bool frmDocument::RefreshList() {
    if (!mHasLoaded) return LoadMainRSToGrid({}, 0);
    return LoadMainRSToGrid(mLastCond, 0);
}

bool frmDocument::LoadAsked(const mdlDoc::ListCond& strCont, int top) {
    const QScopedValueRollback onWorker(mLoadOnWorker, true);
    return LoadMainRSToGrid(strCont, top);
}

void frmDocument::MaterializeRows() {
    mdlGridEx::MaterializeVirtualRows(grdPage);
    mPage.reset();
}

std::function<void(qint64 id)> frmDocument::RecordSavedHandler() {
    return [list = QPointer<frmDocument>(this)](qint64 id) {
        if (list) list->RefreshRecordRow(id); // a new record joins the page when it has room
    };
}

bool frmDocument::RefreshRecordRow(qint64 id) {
    if (!DocConn || !DocConn->IsOpen()) return false;
    const QString source = mViewName.isEmpty() ? mTableName : mViewName;
    auto rs = DocConn->OpenRecordsetP(
        QStringLiteral("Select * From ") + source + QStringLiteral(" Where ID=?"), {id});
    if (!rs || rs->EOF_()) return false;
    MaterializeRows();
    int row = FindRecordRow(id);
    if (row < 0) {
        if (grdPage->Rows() - grdPage->FixedRows() >= mPageSize) return false;
        grdPage->SetRows(grdPage->Rows() + 1);
        row = grdPage->Rows() - 1;
        grdPage->SetTextMatrix(row, 0, QString::number(row - grdPage->FixedRows() + 1));
    }
    mdlGridEx::WriteFieldColumns(grdPage, *rs, mdlGridEx::MatchFieldColumns(grdPage, *rs), row);
    return true;
}

void frmDocument::grdPage_AfterRowColChange(int oldRow, int newRow) {
    if (oldRow == newRow) return;
    const qint64 id = std::max<qint64>(rowID(newRow), 0);
    if (id == mCurRecordID) return;
    mCurRecordID = id;
    // A row without a record leaves the tabs as they were.
    if (id > 0) emit CurrentRecordChanged(id);
}
