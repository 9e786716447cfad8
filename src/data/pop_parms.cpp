/*
 * Runs a modal editor for one value, with a text line, a list of comma-separated items or a goods
 * picker as its page. ShowPopEditor creates the window, lets Init choose the page by mode, runs it
 * and takes ResultText when ModalResult is 1. In the goods picker a click on a group loads the
 * goods grid and attaches a clsMtl to each row; moving to a row or changing the tab then loads the
 * details for that record. Settings are read at the end of construction and written on
 * destruction, the latter in goods mode only.
 */
#include "data/pop_parms.h"
#include "app/main_window_link.h"
#include "app/session.h"
#include "core/error_block.h"
#include "core/error_log.h"
#include "core/settings_store.h"
#include "data/data_scope.h"
#include "data/grid_source.h"
#include "data/tree_index.h"
#include "data/grid_apply.h"
#include "data/grid_load.h"
#include "data/pop_place.h"
#include "platform/db/recordset.h"
#include "platform/db/sql_translate.h"
#include "platform/db/vollex11_conn.h"
#include "platform/grid/flex_grid.h"
#include "platform/vb/vb_error.h"

#include <QAction>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QHash>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabWidget>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// The values are positions in the stacked widget, so they must follow the order of the three
// addWidget calls on pages in the constructor.
enum Page { TextPage = 0, ListPage = 1, GoodsPage = 2 };

// Puts the window's prefix before a setting name: "ShowCK" becomes "popParmsShowCK".
QString popSetting(const char* suffix) {
    return QStringLiteral("popParms") + QString::fromLatin1(suffix);
}

// Accepts a whole number with blanks around it: " 12 " gives 12, while "12.5", empty text or words
// give the fallback.
int storedWhole(const QVariant& v, int fallback) {
    bool ok = false;
    const int n = v.toString().trimmed().toInt(&ok);
    return ok ? n : fallback;
}

} // namespace

// Builds all three pages, because the mode is not known until Init. Form_Load comes last since it
// works on the finished widgets.
popParms::popParms(QWidget* parent) : PopWindow(parent) {
    setObjectName(QStringLiteral("popParms"));
    lblTitle = new QLabel(this);
    lblTitle->setObjectName(QStringLiteral("lblTitle"));
    pages = new QStackedWidget(this);
    txtText = new QLineEdit(pages);
    txtText->setObjectName(QStringLiteral("txtText"));
    lstItems = new QListWidget(pages);
    lstItems->setObjectName(QStringLiteral("lstItems"));

    // The goods picker: toolbar and check boxes, then the tree beside the goods over the tabs.
    auto* goodsPage = new QWidget(pages);
    auto* goodsLayout = new QVBoxLayout(goodsPage);
    goodsLayout->setContentsMargins(0, 0, 0, 0);
    auto* bar = new QHBoxLayout;
    tbrTop = new QToolBar(goodsPage);
    tbrTop->setObjectName(QStringLiteral("tbrTop"));
    for (auto [key, caption] : {std::pair{"Null", "置空"}, {"Find", "查找"}, {"OK", "确定"}, {"Close", "取消"}}) {
        QAction* a = tbrTop->addAction(QString::fromUtf8(caption));
        a->setObjectName(QString::fromLatin1(key));
        // tbrTop_ButtonClick compares this key, so the caption can change without touching the
        // handler.
        a->setData(QString::fromLatin1(key));
    }
    bar->addWidget(tbrTop);
    chkShowProp = new QCheckBox(QStringLiteral("显示属性"), goodsPage);
    chkShowProp->setObjectName(QStringLiteral("chkShowProp"));
    chkShowCK = new QCheckBox(QStringLiteral("仅显示仓库商品"), goodsPage);
    chkShowCK->setObjectName(QStringLiteral("chkShowCK"));
    bar->addWidget(chkShowProp);
    bar->addWidget(chkShowCK);
    bar->addStretch();
    goodsLayout->addLayout(bar);
    auto* split = new QSplitter(goodsPage);
    tvwGroup = new QTreeWidget(split);
    tvwGroup->setObjectName(QStringLiteral("tvwGroup"));
    tvwGroup->setHeaderHidden(true);
    elcProp = new QSplitter(Qt::Vertical, split);
    elcProp->setObjectName(QStringLiteral("elcProp"));
    grdGoods = new vgrid::FlexGrid(elcProp);
    grdGoods->setObjectName(QStringLiteral("grdGoods"));
    grdGoods->SetSelectionMode(vgrid::SelMode::ByRow);
    TabProp = new QTabWidget(elcProp);
    TabProp->setObjectName(QStringLiteral("TabProp"));
    const char* tabs[] = {"库存信息", "价格信息", "BOM信息"};
    // The loop index is at once the tab's position, the index into grdProp and the tab number
    // LoadProp takes, so the order of the captions matters.
    for (int i = 0; i < 3; ++i) {
        grdProp[i] = new vgrid::FlexGrid(TabProp);
        grdProp[i]->setObjectName(QStringLiteral("grdProp_%1").arg(i));
        grdProp[i]->SetEditable(0);
        TabProp->addTab(grdProp[i], QString::fromUtf8(tabs[i]));
    }
    elcProp->setStretchFactor(0, 3);
    split->setStretchFactor(1, 3);
    goodsLayout->addWidget(split, 1);
    pages->addWidget(txtText);
    pages->addWidget(lstItems);
    pages->addWidget(goodsPage);
    cmdOK = new QPushButton(QStringLiteral("确定"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdCancel = new QPushButton(QStringLiteral("取消"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    cmdNull = new QPushButton(QStringLiteral("清空"), this);
    cmdNull->setObjectName(QStringLiteral("cmdNull"));
    cmdFind = new QPushButton(QStringLiteral("查找..."), this);
    cmdFind->setObjectName(QStringLiteral("cmdFind"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cmdNull);
    buttons->addWidget(cmdFind);
    buttons->addStretch();
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(lblTitle);
    layout->addWidget(pages, 1);
    layout->addLayout(buttons);
    resize(420, 240);

    connect(cmdOK, &QPushButton::clicked, this, [this] { confirm(); });
    connect(cmdCancel, &QPushButton::clicked, this, [this] { cancel(); });
    for (auto [button, answer] : {std::pair{cmdNull, QString()}, std::pair{cmdFind, QStringLiteral("Find")}})
        connect(button, &QPushButton::clicked, this, [this, answer] {
            // The answer and the flag must be set before confirm: with m_fixedResult on,
            // takeResult keeps ResultText instead of reading the page.
            ResultText = answer;
            m_fixedResult = true;
            confirm();
        });
    connect(lstItems, &QListWidget::itemDoubleClicked, this, [this] { confirm(); });
    connect(grdGoods, &vgrid::FlexGrid::DblClick, this, [this] {
        // A double click on the header rows, or outside the rows, chooses nothing.
        if (grdGoods->MouseRow() >= grdGoods->FixedRows()) confirm();
    });
    connect(tvwGroup, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) { tvwGroup_NodeClick(item); });
    connect(tvwGroup, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) {
        // Branches are filled when first opened; one already loaded is not queried again.
        if (!m_conn || !mdlIndex::IsUnloaded(item)) return;
        vdb::SkipFailure([&] {
            bool showCode = false;
            QString cond;
            mdlIndex::LoadIndex(tvwGroup, *m_conn, item, mdlIndex::NodeID(item), showCode, QString(), cond);
        });
    });
    connect(tbrTop, &QToolBar::actionTriggered, this, [this](QAction* a) { tbrTop_ButtonClick(a->data().toString()); });
    // Qt emits clicked for the user's clicks but not for setChecked, so restoring the boxes in
    // Form_Load does not run these handlers.
    connect(chkShowProp, &QCheckBox::clicked, this, [this](bool on) {
        ShowProp = on ? 1 : 0;
        applyPropHeight();
    });
    // Takes effect when LoadGoodsList next runs; the rows on show stay.
    connect(chkShowCK, &QCheckBox::clicked, this, [this](bool on) { ShowCK = on ? 1 : 0; });
    connect(grdGoods, &vgrid::FlexGrid::AfterRowColChange, this, [this](int oldRow, int, int newRow, int) {
        // Row 0 is the header, and an unchanged row means that just the column moved, so the
        // details need no new query.
        if (m_mode != 2 || newRow < 1 || newRow >= grdGoods->Rows() || newRow == oldRow) return;
        ErrorBlock(mdlFile::LogSource(QStringLiteral("popParms")), "grdPage_AfterRowColChange", {}, [&] {
            auto line = std::dynamic_pointer_cast<clsMtl>(mdlGridEx::RowRecordOf(grdGoods, newRow));
            // LoadGoodsList attaches a record to each row it loads; a row without one gets it here
            // and keeps it for the next visit.
            if (!line) {
                line = std::make_shared<clsMtl>();
                mdlMtl::UpdateGridRowToMtl(grdGoods, newRow, *line);
                mdlGridEx::SetRowRecord(grdGoods, newRow, line);
            }
            LoadProp(CurTab, line);
        });
    });
    connect(TabProp, &QTabWidget::currentChanged, this, [this](int tab) {
        // IsLoaded is still false while Form_Load restores the saved tab, so that change runs no
        // query.
        if (tab == CurTab || tab < 0 || !IsLoaded) return;
        CurTab = tab;
        ErrorBlock(mdlFile::LogSource(QStringLiteral("popParms")), "TabProp_Switch", {}, [&] {
            const int row = grdGoods->Row();
            // The current row may lie in the header or past the end when the goods grid is empty.
            if (row >= grdGoods->FixedRows() && row < grdGoods->Rows())
                LoadProp(CurTab, std::dynamic_pointer_cast<clsMtl>(mdlGridEx::RowRecordOf(grdGoods, row)));
        });
    });
    Form_Load();
}

popParms::~popParms() {
    // Runs while the child widgets still exist, since QObject deletes them later; Form_Unload
    // reads the splitter and the tabs.
    Form_Unload();
}

// The check boxes and the tab are restored in separate steps, each with its own SkipFailure, so
// that trouble in one need not cost the other.
void popParms::Form_Load() {
    auto step = [](auto&& body) { vdb::SkipFailure([&] { body(); }); };
    grdGoods->SetRows(grdGoods->FixedRows());
    ModalResult = 0;
    step([&] {
        ShowProp = storedWhole(mdlReg::GetRegSetting(popSetting("ShowProp"), 1), 1);
        ShowCK = storedWhole(mdlReg::GetRegSetting(popSetting("ShowCK"), 0), 0);
        GridHeight = storedWhole(mdlReg::GetRegSetting(popSetting("GridHeight"), 1500), 1500);
        chkShowProp->setChecked(ShowProp == 1);
        chkShowCK->setChecked(ShowCK == 1);
    });
    step([&] {
        const int tab = storedWhole(mdlReg::GetRegSetting(popSetting("TabPropCurTab"), 0), 0);
        // A stored tab outside the present tabs is ignored: with three tabs, 0 to 2 are accepted.
        if (tab >= 0 && tab < TabProp->count()) TabProp->setCurrentIndex(tab);
        // Read back from the widget, because the stored number may have been refused.
        CurTab = TabProp->currentIndex();
    });
    if (gHideBOM == 1) {
        TabProp->setTabVisible(2, false);
        // CurTab still holds 2 here even if Qt has moved to another tab on hiding this one. The
        // first tab is then chosen, and CurTab is read again below.
        if (CurTab == 2) TabProp->setCurrentIndex(0);
        CurTab = TabProp->currentIndex();
    }
    // Set last: from here on a tab change loads its details.
    IsLoaded = true;
}

void popParms::Form_Unload() {
    // The settings belong to the goods picker, so the other modes write nothing. m_unloaded keeps
    // a second call from saving again.
    if (m_unloaded || m_mode != 2) return;
    m_unloaded = true;
    vdb::SkipFailure([&] {
        mdlReg::SaveRegSetting(popSetting("ShowProp"), ShowProp);
        mdlReg::SaveRegSetting(popSetting("ShowCK"), ShowCK);
        // A collapsed area keeps the height saved before.
        const QList<int> sizes = elcProp->sizes();
        // Converts pixels to twips at 15 to the pixel, the unit GridHeight is stored in: an area
        // of 100 pixels gives 1500. The second size is that of the tabs.
        const int twips = sizes.size() > 1 ? sizes[1] * 15 : 0;
        // More than 15 twips means more than one pixel, so a squeezed area is not stored as the
        // height for next time.
        if (ShowProp == 1 && twips > 15) mdlReg::SaveRegSetting(popSetting("GridHeight"), twips);
        mdlReg::SaveRegSetting(popSetting("TabPropCurTab"), TabProp->currentIndex());
    });
}

// Needs ShowProp and GridHeight from Form_Load; runs from Init and on a click of the check box.
void popParms::applyPropHeight() {
    // Collapsed, the area is hidden; shown, it takes its stored height.
    TabProp->setVisible(ShowProp == 1);
    if (ShowProp != 1) return;
    const int total = std::max(elcProp->height(), 2);
    // The goods grid keeps at least one pixel. For 1500 stored twips, a total of 300 gives sizes
    // 200 and 100, while a total of 80 gives 1 and 79.
    const int area = std::min(GridHeight / 15, total - 1);
    elcProp->setSizes({total - area, area});
}

// Must run before exec. Modes 1 and 3 show the list, 2 the goods picker and any other value the
// text line.
void popParms::Init(const QString& title, const QString& text, int mode, vdb::Vollex11Conn* conn) {
    m_mode = mode;
    EditMode = mode;
    m_conn = conn;
    // Clears a fixed answer from an earlier use, so takeResult reads the page again.
    m_fixedResult = false;
    // The goods mode's toolbar holds 置空 and 查找.
    cmdNull->setVisible(false);
    cmdFind->setVisible(false);
    // Stays 2 unless the user confirms, so closing the window in another way counts as a cancel.
    ModalResult = 2;
    ResultText = text;
    lblTitle->setText(title);
    // The goods picker keeps its exit button; its choices are on the toolbar.
    cmdOK->setVisible(mode != 2);
    cmdCancel->setVisible(true);
    if (mode == 1 || mode == 3) {
        pages->setCurrentIndex(ListPage);
        lstItems->clear();
        // Empty parts are dropped and blanks trimmed: "a, b,,c" gives the items a, b and c.
        for (const QString& part : text.split(QLatin1Char(','), Qt::SkipEmptyParts))
            lstItems->addItem(part.trimmed());
        // With the first item current, confirming at once returns it. An empty list has no current
        // item, and takeResult then refuses.
        if (lstItems->count() > 0) lstItems->setCurrentRow(0);
        lstItems->setFocus();
    } else if (mode == 2) {
        // The goods picker always reads the account set.
        m_conn = gSession.DbConn.get();
        pages->setCurrentIndex(GoodsPage);
        resize(760, 420);
        GridType = 4;
        TableName = QStringLiteral("Pub_CJB");
        vdb::SkipFailure([&] {
            mdlGridEx::GridApplyDisp(grdGoods, GridType);
            grdGoods->SetFixedRows(1);
            const int types[] = {21, 22, 154};
            // The layouts are in tab order.
            for (int i = 0; i < 3; ++i) mdlGridEx::GridApplyDisp(grdProp[i], types[i]);
        });
        // Runs apart from the layouts above, under its own SkipFailure, and needs the m_conn set
        // at the top of this branch.
        vdb::SkipFailure([&] { loadGroups(); });
        applyPropHeight();
        grdGoods->setFocus();
    } else {
        pages->setCurrentIndex(TextPage);
        txtText->setText(text);
        // With the old text selected, typing replaces it.
        txtText->selectAll();
        txtText->setFocus();
    }
}

// Fills the tree anew from the group table; without a connection it stays empty.
void popParms::loadGroups() {
    tvwGroup->clear();
    if (!m_conn) return;
    mdlIndex::SetTreeTable(tvwGroup, QStringLiteral("Pub_CJGroup"));
    bool showCode = false;
    QString cond;
    QTreeWidgetItem* root = mdlIndex::LoadGroupIndex(tvwGroup, *m_conn, showCode, cond);
    if (root) root->setExpanded(true);
    // A tree of up to 19 nodes is opened completely. The count comes after the root is expanded,
    // as that may load further nodes through itemExpanded.
    if (mdlIndex::AllNodes(tvwGroup).size() < 20) mdlIndex::ExpandNode(tvwGroup);
}

void popParms::tvwGroup_NodeClick(QTreeWidgetItem* node) {
    if (!node || m_mode != 2) return;
    const int id = mdlIndex::NodeID(node);
    // A second click on the same group does not repeat the query.
    if (id == CurGroupID) return;
    // Set before LoadGoodsList, which builds its SQL from it.
    CurGroupID = id;
    vdb::SkipFailure([&] { LoadGoodsList(); });
}

// Loads the goods of CurGroupID, either from the whole table or, with ShowCK on, just those with a
// stock limit in a warehouse. Without a connection the grid is left as it is.
void popParms::LoadGoodsList() {
    if (!m_conn) return;
    // The root "所有" lists every goods item; a group, the group with ID 1 included, its own.
    const bool all = CurGroupID <= 0;
    QString sql;
    if (ShowCK == 1) {
        if (all) {
            QTreeWidgetItem* node = tvwGroup->currentItem();
            // With more than 20 groups directly under the selected node, the list of all limited
            // goods is not loaded and the grid keeps its rows.
            if (node && node->childCount() > 20) return;
        }
        QString stock = QStringLiteral(" (DownAmount<>0 Or UpAmount<>0) ");
        // The list goes into In (...) as it stands, so it must already hold quoted names separated
        // by commas. When it is empty, warehouses are not restricted.
        if (!gUserCKList.isEmpty()) stock += QStringLiteral("  And  CKName In (") + gUserCKList + QStringLiteral(")");
        // Group By leaves one row for each CLCode, so goods with limits in several warehouses
        // appear once after the join. The 1=1 keeps the Where clause complete when no group is
        // given.
        sql = QStringLiteral("SELECT C.*, J.CLCode FROM v_PubCJB AS C INNER JOIN (Select CLCode From JXC_CKCJB  Where ") +
              stock + QStringLiteral(" Group By CLCode ) AS J ON C.Code = J.CLCode Where ") +
              (all ? QStringLiteral("1=1") : QStringLiteral("C.GroupID=") + QString::number(CurGroupID)) +
              QStringLiteral(" Order By C.Code");
    } else {
        sql = QStringLiteral("Select * From ") + TableName +
              (all ? QString() : QStringLiteral(" Where GroupID=") + QString::number(CurGroupID)) +
              QStringLiteral(" Order By Code");
    }
    ++LoadCount;
    mdlGridEx::LoadGridBySQL(grdGoods, *m_conn, sql);
    // The loop below reads the cells of each row, so the rows are materialized first.
    mdlGridEx::MaterializeVirtualRows(grdGoods);
    for (int r = grdGoods->FixedRows(); r < grdGoods->Rows(); ++r) {
        // Each row gets a record of its own, which the row and tab handlers pass to LoadProp.
        auto line = std::make_shared<clsMtl>();
        mdlMtl::UpdateGridRowToMtl(grdGoods, r, *line);
        mdlGridEx::SetRowRecord(grdGoods, r, line);
    }
    // Comes after the records are attached, so a row change finds the first row's record ready.
    if (grdGoods->Rows() > grdGoods->FixedRows()) grdGoods->SetRow(grdGoods->FixedRows());
}

// Fills one tab for the given goods; a null record or a missing connection leaves the tab as it
// is. Tab 0 is filled cell by cell, the other two by LoadGridBySQL.
void popParms::LoadProp(int tab, const MtlPtr& goods) {
    if (!goods || !m_conn) return;
    ErrorBlock(mdlFile::LogSource(QStringLiteral("popParms")), "LoadProp", {}, [&] {
        CurMtl = goods;
        if (tab == 0) {
            vgrid::FlexGrid* g = grdProp[0];
            // Drops the previous goods' rows and keeps the header, before the query, so a failing
            // query does not leave them on show.
            g->SetRows(g->FixedRows());
            auto rs = m_conn->OpenOrRaise(QStringLiteral("Select * From JXC_CKCJB Where CLCode=? Order By ID"), {goods->Code});
            for (; !rs->EOF_(); rs->MoveNext()) {
                g->SetRows(g->Rows() + 1);
                const int r = g->Rows() - 1;
                const auto put = [&](const char* key, const QString& text) {
                    // A column the layout does not have is passed over.
                    if (const int c = g->ColIndex(QString::fromLatin1(key)); c >= 0) g->SetTextMatrix(r, c, text);
                };
                put("CKName", rs->Value(QStringLiteral("CKName")).toString());
                put("CLCode", goods->Code);
                // Fifteen significant digits hide binary rounding: a stored 0.30000000000000004
                // shows as 0.3.
                for (const char* key : {"Amount", "UpAmount", "DownAmount"})
                    put(key, QString::number(mdlJxc::NumberOfValue(rs->Value(QString::fromLatin1(key))), 'g', 15));
            }
        } else if (tab == 1) {
            // LoadGridBySQL gets finished SQL text here, so the code is quoted into it instead of
            // being bound as in the stock query.
            mdlGridEx::LoadGridBySQL(grdProp[1], *m_conn,
                                     QStringLiteral("Select * From Pub_CJPrice Where Code=") + vdb::SqlQuote(goods->Code));
        } else if (tab == 2 && gHideBOM != 1) {
            mdlGridEx::LoadGridBySQL(grdProp[2], *m_conn,
                                     QStringLiteral("Select * From SC_Bom Where ParentCode=") + vdb::SqlQuote(goods->Code));
        }
    });
}

// Null and Find set their answer and close directly, without takeResult, so a row need not be
// selected. OK goes through confirm.
void popParms::tbrTop_ButtonClick(const QString& key) {
    ErrorBlock(mdlFile::LogSource(QStringLiteral("popParms")), "tbrTop_ButtonClick", {}, [&] {
        if (key == QLatin1String("Null")) {
            ResultText.clear();
            ModalResult = 1;
            accept();
        } else if (key == QLatin1String("Find")) {
            ResultText = QStringLiteral("Find");
            ModalResult = 1;
            accept();
        } else if (key == QLatin1String("OK")) {
            confirm();
        } else if (key == QLatin1String("Close")) {
            cancel();
        }
    });
}

// Puts the visible page's answer into ResultText. False means nothing is selected, and ResultText
// then keeps its value.
bool popParms::takeResult() {
    if (m_fixedResult) return true;
    if (m_mode == 1 || m_mode == 3) {
        if (!lstItems->currentItem()) return false;
        ResultText = lstItems->currentItem()->text();
    } else if (m_mode == 2) {
        const int row = grdGoods->Row(), codeCol = grdGoods->ColIndex(QStringLiteral("Code"));
        // Refuses header rows, a row past the end and a layout without a Code column.
        if (row < grdGoods->FixedRows() || row >= grdGoods->Rows() || codeCol < 0) return false;
        ResultText = grdGoods->TextMatrix(row, codeCol);
    } else {
        ResultText = txtText->text();
    }
    return true;
}

namespace mdlGridEx {

// Changes text only when it returns true. An empty text with true means the value is to be
// cleared, and "Find" is the answer of the goods toolbar's search button, which the caller has to
// tell from a code.
bool ShowPopEditor(vgrid::FlexGrid* grid, const QString& key, const QString& title, QString& text, int mode) {
    try {
        const int col = grid->ColIndex(key);
        // An unknown key ends in the handler below: it is logged and the caller gets false.
        if (col < 0) vb::Err().Raise(vgrid::ErrBadIndex, QStringLiteral("列[%1]不存在").arg(key));
        // Makes the key's column current before SetPopPos, which places the window by the grid's
        // current cell.
        grid->SetCol(col);
        popParms pop(mdlMainWnd::Owner());
        pop.Init(title, text, mode, gSession.DbConn.get());
        SetPopPos(grid, &pop);
        pop.exec();
        if (pop.ModalResult != 1) return false;
        // Read while pop still exists; its destructor saves the goods settings when the function
        // returns.
        text = pop.ResultText;
        return true;
    } catch (const vb::VbError& e) {
        mdlFile::WriteErrorLog(mdlFile::LogSource(QStringLiteral("mdlGridEx")),
                               QStringLiteral("ShowPopEditor"), QString(), e.Description());
        return false;
    }
}

} // namespace mdlGridEx
