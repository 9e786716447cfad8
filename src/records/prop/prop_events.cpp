// What the property area and the list grid do when the user works in them: switching tabs, a new
// list row, link cells that run a plan, the mark column, the tab grid's child rows and its
// double-click, the remark box and the two tab toolbars.
#include "app/session.h"
#include "app/user_settings.h"
#include "core/error_block.h"
#include "core/msg_box.h"
#include "core/not_available.h"
#include "core/settings_store.h"
#include "data/grid_load.h"
#include "data/grid_marks.h"
#include "data/grid_oper_cols.h"
#include "platform/db/db_error.h"
#include "platform/db/recordset.h"
#include "platform/db/vollex11_conn.h"
#include "platform/grid/flex_grid.h"
#include "records/equip/equip_plan.h"
#include "records/list/doc_helpers.h"
#include "records/list/frm_document.h"
#include "records/prop/prop_commands.h"
#include "records/prop/prop_pane.h"
#include "records/records_links.h"

#include <QDesktopServices>
#include <QEvent>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QSignalBlocker>
#include <QSplitter>
#include <QTabBar>
#include <QTextEdit>
#include <QToolBar>
#include <QUrl>

namespace mdlDoc {

namespace {

const QStringList& linkKeys() {
    static const QStringList keys{QStringLiteral("operpass"), QStringLiteral("opernopass"),
                                  QStringLiteral("operexec"), QStringLiteral("opergcjd")};
    return keys;
}

// The hand pointer and tooltip over link text, and the click on it.
class LinkCells : public QObject {
public:
    LinkCells(vgrid::FlexGrid* grid, std::function<void(int, int)> click)
        : QObject(grid), m_grid(grid), m_click(std::move(click)) {
        grid->viewport()->setMouseTracking(true);
        grid->viewport()->installEventFilter(this);
    }
    bool overLink() const { return m_hand; }

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::MouseMove || e->type() == QEvent::MouseButtonPress) {
            const QPoint pos = static_cast<QMouseEvent*>(e)->position().toPoint();
            // Outside the cells the pointer and the tooltip stay as they were.
            if (!m_grid->indexAt(pos).isValid()) return false;
            int r = 0, c = 0;
            if (OperLinkAtSafe(pos, &r, &c)) {
                if (!m_hand) m_grid->viewport()->setCursor(Qt::PointingHandCursor);
                m_hand = true;
                if (const auto tip = mdlGridEx::OperLinkTip(m_grid, r, c)) m_grid->setToolTip(*tip);
            } else {
                if (m_hand) m_grid->viewport()->unsetCursor();
                m_hand = false;
                if (!m_grid->toolTip().isEmpty()) m_grid->setToolTip(QString());
            }
        } else if (e->type() == QEvent::MouseButtonRelease) {
            auto* m = static_cast<QMouseEvent*>(e);
            // The click acts on the data row under the mouse, only while the hand is shown.
            const QModelIndex at = m_grid->indexAt(m->position().toPoint());
            if (m->button() == Qt::LeftButton && m_hand && at.isValid() &&
                m_grid->GridRow(at) >= m_grid->FixedRows())
                m_click(m_grid->GridRow(at), at.column());
        }
        return false;
    }

private:
    bool OperLinkAtSafe(const QPoint& pos, int* r, int* c) const {
        bool hit = false;
        vdb::SkipFailure([&] { hit = mdlGridEx::OperLinkAt(m_grid, pos, linkKeys(), r, c); });
        return hit;
    }
    vgrid::FlexGrid* m_grid;
    std::function<void(int, int)> m_click;
    bool m_hand = false;
};

} // namespace

void PropPane::connectEvents() {
    frmDocument& d = m_doc;
    connect(d.TabPropEx, &QTabBar::currentChanged, this, [this](int i) { TabPropEx_Switch(i); });
    connect(d.TabPropM, &QTabBar::currentChanged, this, [this](int i) { TabPropM_Switch(i); });
    connect(&d, &frmDocument::CurrentRecordChanged, this, [this](qint64 id) { ListRowChanged(id); });
    // The grid page connects its own when it is made (connectGridEvents).
    connect(d.grdPropPic, &vgrid::FlexGrid::DblClick, this, [this] { m_doc.WinCmdMsg(1131); });
    // A double click on a thumbnail opens its picture.
    connect(d.lstProp, &QListWidget::itemDoubleClicked, this, [this] {
        if (CurProp()) PictureCommand(*this, QStringLiteral("open"), 0);
    });
    new LinkCells(d.grdPage, [this](int row, int col) { LinkClick(m_doc.grdPage, row, col); });
    // The mark column toggles the marks of the selected rows.
    connect(d.grdPage, &vgrid::FlexGrid::MouseDown, this, [this](int button, int, int, int) {
        if (button == 2 || m_doc.grdPage->MouseCol() != 0) return;
        vdb::SkipFailure(
            [&] { mdlGridEx::GridMarkRow(m_doc.grdPage, *gSession.DbConn, m_doc.GetTableName()); });
    });
    // The list's plan links and every new page.
    connect(&d, &frmDocument::ListLoaded, this, [this](bool ok) {
        if (ok && m_doc.grdPage->ColIndex(QStringLiteral("operexec")) >= 0 && !m_doc.grdPage->DataSource())
            vdb::SkipFailure([&] { mdlGridEx::GridAddOperExecCol(m_doc.grdPage); });
    });
    connectCellEdits();
    rtfProp->installEventFilter(this);
    if (TabPropPic)
        connect(TabPropPic, &QTabBar::currentChanged, this, [this](int i) { TabPropPic_Switch(i); });
}

void PropPane::connectGridEvents() {
    frmDocument& d = m_doc;
    connect(d.grdProp, &vgrid::FlexGrid::AfterRowColChange, this,
            [this](int oldRow, int, int newRow, int) { grdProp_AfterRowColChange(oldRow, newRow); });
    // The tab grid is never edited in place.
    connect(d.grdProp, &vgrid::FlexGrid::BeforeEdit, this, [](int, int, bool& cancel) { cancel = true; });
    connect(d.grdProp, &vgrid::FlexGrid::ValidateEdit, this,
            [this](int row, int col, bool& cancel) { grdProp_ValidateEdit(row, col, cancel); });
    connect(d.grdProp, &vgrid::FlexGrid::DblClick, this, [this] { ProcProp(*this, 3, QVariant()); });
    connect(d.grdProp, &vgrid::FlexGrid::AfterUserResize, this, [this](int, int col) {
        if (col >= 1)
            vdb::SkipFailure([&] { m_doc.grdPropSum->SetColWidth(col, m_doc.grdProp->ColWidth(col)); });
    });
    connect(d.grdPropSum, &vgrid::FlexGrid::AfterScroll, this, [this](int, int, int, int newLeft) {
        vdb::SkipFailure([&] { m_doc.grdProp->SetLeftCol(newLeft); });
    });
    new LinkCells(d.grdProp, [this](int row, int col) { LinkClick(m_doc.grdProp, row, col); });
    connect(d.grdProp, &vgrid::FlexGrid::AfterSelChange, this,
            [this](int, int, int row, int col) { grdProp_AfterSelChange(row, col); });
}

void PropPane::TabPropPic_Switch(int newIndex) {
    if (newIndex < 0 || newIndex == m_picPage) return;
    m_picPage = newIndex;
    gSettings.ImgBrowMode = newIndex;
    vdb::SkipFailure([&] { mdlReg::SaveRegSetting(QStringLiteral("ImgBrowMode"), newIndex); });
    showPicturePage(newIndex);
    // The preview page is filled at once; the other modes take effect at the next load of the tab.
    if (newIndex == 1) LoadProp(mcurPropPage, m_doc.CurRecordID(), false);
}

void PropPane::SetImgBrowMode(int mode) {
    gSettings.ImgBrowMode = mode;
    vdb::SkipFailure([&] { mdlReg::SaveRegSetting(QStringLiteral("ImgBrowMode"), mode); });
    LoadProp(mcurPropPage, m_doc.CurRecordID(), true);
}

void PropPane::grdProp_AfterSelChange(int row, int col) {
    vgrid::FlexGrid* grid = m_doc.grdProp;
    if (col < 0 || col >= grid->Cols()) return;
    if (grid->ColKey(col).compare(QLatin1String("CLName"), Qt::CaseInsensitive) != 0) {
        lblTip->hide();
        return;
    }
    if (row < grid->FixedRows() || row >= grid->Rows()) return;
    const auto& tip = mdlLinks::Records().stockTip;
    if (!tip) return; // the stock comes with the materials
    vdb::SkipFailure([&] {
        const int codeCol = grid->ColIndex(QStringLiteral("CLCode"));
        const QString text = tip(codeCol < 0 ? QString() : grid->TextMatrix(row, codeCol));
        lblTip->setText(text);
        lblTip->adjustSize();
        // At the cell's right edge, below it, or ending at its bottom when there is no room.
        const QRect cell = grid->CellRect(row, col);
        const QPoint topLeft = grid->mapTo(m_doc.elcGrid, cell.topRight());
        int top = topLeft.y() + cell.height();
        if (top + lblTip->height() > m_doc.elcGrid->height())
            top = topLeft.y() + cell.height() - lblTip->height();
        lblTip->move(topLeft.x(), top);
        lblTip->raise();
        lblTip->show();
    });
}

void PropPane::TabPropEx_Switch(int newIndex) {
    ErrorBlock(&m_doc, "TabPropEx_Switch", {}, [&] {
        if (newIndex == mcurPropPage) return;
        saveLeavingTab();
        mcurPropPage = newIndex;
        if (mcurPropPage >= 0) LoadProp(mcurPropPage, m_doc.CurRecordID(), true);
    });
}

void PropPane::TabPropM_Switch(int newIndex) {
    if (mlngHasPropM <= 0 || newIndex < 0) return;
    ErrorBlock(&m_doc, "TabPropM_Switch", {}, [&] {
        const long data = long(m_doc.TabPropM->tabData(newIndex).toDouble());
        if (data > 0) {
            InitTabPropEx(data);
        } else {
            const QSignalBlocker block(m_doc.TabPropEx);
            while (m_doc.TabPropEx->count() > 0)
                m_doc.TabPropEx->removeTab(0);
        }
    });
}

void PropPane::ListRowChanged(qint64 id) {
    if (mSetUpPending) return; // the set-up loads the row current then
    // A row without a record (none left, a group row) empties the tab: it never keeps a record
    // that is no longer current.
    ErrorBlock(&m_doc, "grdPage_AfterRowColChange", {},
               [&] { LoadProp(mcurPropPage, std::max<qint64>(id, 0), true); });
}

void PropPane::grdProp_AfterRowColChange(int oldRow, int newRow) {
    if (oldRow == newRow || newRow < 0) return;
    clsProp* tab = CurProp();
    if (!tab) return;
    ErrorBlock(&m_doc, "grdProp_AfterRowColChange", {}, [&] {
        vgrid::FlexGrid* grid = m_doc.grdProp;
        if (newRow < grid->FixedRows() || newRow >= grid->Rows()) return;
        const auto cellOf = [&](const char* key) {
            const int c = grid->ColIndex(QString::fromLatin1(key));
            return c < 0 ? QString() : grid->TextMatrix(newRow, c);
        };
        QString lines;
        if (tab->OrderType != 0)
            if (const auto& table = mdlLinks::Records().orderDetailTable)
                lines = table(tab->OrderType == 3651 ? 51 : tab->OrderType);
        // A tab with neither order lines nor a child grid leaves the child grid as it is.
        const bool orderLines = tab->OrderType != 0 && (tab->TabData == 7 || tab->TabData == 8);
        if (!orderLines && tab->GridChild == 0) return;
        const auto q = ChildRowsStatement(*tab, cellOf("Code"), cellOf("ID"), lines);
        if (!q) {
            // A row whose lines cannot be read shows none rather than another row's.
            m_doc.grdPropEx->SetRows(m_doc.grdPropEx->FixedRows());
            return;
        }
        vdb::RecordsetPtr rs = gSession.DbConn->OpenRecordsetP(q->sql, q->values);
        if (!rs) {
            // Logged as the grid loader logs a query it cannot open; the child grid keeps its rows.
            mdlFile::WriteErrorLog("mdlGridEx", QStringLiteral("LoadGridBySQL"),
                                   QStringLiteral("[数据库应该升级]") + q->sql, gSession.DbConn->LastError());
            return;
        }
        mdlGridEx::LoadGridByRs(m_doc.grdPropEx, rs.get(), true);
    });
}

void PropPane::LinkClick(vgrid::FlexGrid* grid, int row, int col) {
    if (row < grid->FixedRows() ||
        grid->ColKey(col).compare(QLatin1String("opergcjd"), Qt::CaseInsensitive) == 0)
        return;
    vdb::SkipFailure([&] {
        // A link, in the list or in a tab, runs the plan of the list's current record.
        const long kind = m_doc.GetGridTye();
        const qint64 planID = m_doc.CurRecordID();
        if (planID < 1) return;
        if (mdlDoc::ExecEquipPlan(*gSession.DbConn, kind, long(planID))) {
            ReloadCurrent();
            if (grid == m_doc.grdPage) m_doc.RefreshRecordRow(planID);
        }
    });
}

void PropPane::rtfProp_Validate() {
    vgrid::FlexGrid* list = m_doc.grdPage;
    if (list->Row() < list->FixedRows() || m_doc.CurRecordID() <= 0) return;
    SaveRemark(*this);
}

bool PropPane::eventFilter(QObject* watched, QEvent* e) {
    if (dtPick && watched == dtPick.data() && datePickerEvent(e)) return true;
    if (watched == rtfProp && e->type() == QEvent::FocusOut && rtfProp->document()->isModified()) {
        rtfProp_Validate();
        rtfProp->document()->setModified(false);
    }
    return QObject::eventFilter(watched, e);
}

void PropPane::tbrPropEx_ButtonClick(const QString& key) {
    ErrorBlock(&m_doc, "tbrPropEx_ButtonClick", {}, [&] {
        const QString k = key.toLower();
        clsProp* tab = CurProp();
        if (k == QLatin1String("add")) {
            m_doc.WinCmdMsg(1124);
        } else if (k == QLatin1String("addgpy")) {
            m_doc.WinCmdMsg(1124, 1);
        } else if (k == QLatin1String("edit")) {
            m_doc.WinCmdMsg(1125);
        } else if (k == QLatin1String("delete")) {
            m_doc.WinCmdMsg(1126);
        } else if (k == QLatin1String("rename")) {
            if (tab) PictureCommand(*this, QStringLiteral("rename"), 0);
        } else if (k == QLatin1String("find")) {
            if (gSettings.ImgBrowMode == 2)
                m_doc.WinCmdMsg(1131);
            else if (tab)
                PictureCommand(*this, QStringLiteral("open"), 0);
        } else if (k == QLatin1String("export")) {
            m_doc.WinCmdMsg(1129);
        } else if (k == QLatin1String("import")) {
            if (!tab) return;
            if (const auto& import = mdlLinks::Records().importPropRows)
                import(&m_doc, m_doc.CurRecordID(), tab->GridType, m_doc.GetTableName(), tab->TableName,
                       m_doc.grdPage, tab->TabCaption);
            else
                NotAvailableMsg(QStringLiteral("导入"));
        } else if (k == QLatin1String("design")) {
            if (!tab) return;
            if (const auto& design = mdlLinks::Records().designLayout)
                design(&m_doc, tab->GridType, m_doc.SoftID());
            else
                NotAvailableMsg(QStringLiteral("设计"));
        }
    });
}

void PropPane::tbrProp_ButtonClick(const QString& key) {
    vgrid::FlexGrid* list = m_doc.grdPage;
    if (list->Row() < list->FixedRows() || list->Row() >= list->Rows()) return;
    if (key == QLatin1String("Open")) {
        PictureCommand(*this, QStringLiteral("setPhoto"), 0);
    } else if (key == QLatin1String("Preview")) {
        if (gSettings.ImgBrowMode == 2)
            OpenFileUrl(m_doc.grdPropPic);
        else
            PictureCommand(*this, QStringLiteral("preview"), 0);
    }
}

} // namespace mdlDoc
