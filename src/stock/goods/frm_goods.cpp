// The goods window's set-up: controls, modes, stored settings, the load and the unload.
#include "stock/goods/frm_goods.h"

#include "app/cfg_import.h"
#include "app/pane_sizes.h"
#include "app/session.h"
#include "app/toolbar_keys.h"
#include "app/window_placement.h"
#include "core/error_block.h"
#include "core/text_helpers.h"
#include "core/settings_store.h"
#include "data/data_links.h"
#include "data/data_scope.h"
#include "data/grid_apply.h"
#include "data/grid_disp.h"
#include "data/grid_source.h"
#include "data/tree_index.h"
#include "forms/combo_loaders.h"
#include "platform/db/vollex11_conn.h"
#include "platform/grid/flex_grid.h"
#include "security/perm_check.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDateEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QTabWidget>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// The key is kept as the action's data, which setupUi compares to find buttons such as
// PrintPreview, and as its object name. Keys are unique only within one bar: Add and Delete occur
// on the goods bar, the bill of materials bar and the bar of the last tab, so a search by name has
// to start from the right toolbar.
QAction* goodsToolButton(QToolBar* bar, const QString& key, const QString& caption) {
    QAction* a = bar->addAction(caption);
    a->setObjectName(key);
    a->setData(key);
    return a;
}

// A drop-down item of a toolbar button (the button gets its menu with the first item).
QAction* goodsMenuItem(QAction* button, const QString& key, const QString& caption) {
    QMenu* menu = button->menu();
    if (!menu) {
        // QAction::setMenu does not take ownership. The action's parent is its toolbar, which
        // becomes the menu's parent here and deletes it in the end.
        menu = new QMenu(qobject_cast<QWidget*>(button->parent()));
        button->setMenu(menu);
    }
    QAction* a = menu->addAction(caption);
    a->setObjectName(key);
    a->setData(key);
    return a;
}

// A stored number as the settings keep it: its leading number, 0 for a text without one.
int goodsStoredWhole(const QVariant& v) {
    // The cast drops a fraction, so a leading number of 2.7 becomes 2.
    return int(mdlJxc::NumberOfValue(v));
}

} // namespace

frmGoods::frmGoods(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("frmGoods"));
    setWindowTitle(QStringLiteral("商品管理(注意 自动编码Code不能相同)"));
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    // The controls have to exist before connectEvents attaches to them. No data is read at this
    // point; that waits for Form_Load at the first showing.
    setupUi();
    connectEvents();
}

frmGoods::~frmGoods() = default;

// Builds two panes in elcMain: the group tree with its toolbar on the left, and on the right the
// search row, the goods bar and elcRight, which stacks the goods grid above the tabs. Widgets get
// their parent as they are made, so Qt deletes them with the window. Object names are more than
// labels: Form_Load forms the language key of the tabs from TabProp's name.
void frmGoods::setupUi() {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    elcMain = new mdlControl::ElasticPane(Qt::Horizontal, this);
    elcMain->setObjectName(QStringLiteral("elcMain"));
    outer->addWidget(elcMain);

    elcLeft = new QWidget(elcMain);
    elcLeft->setObjectName(QStringLiteral("elcLeft"));
    auto* left = new QVBoxLayout(elcLeft);
    left->setContentsMargins(0, 0, 0, 0);
    tbrGroup = new QToolBar(elcLeft);
    tbrGroup->setObjectName(QStringLiteral("tbrGroup"));
    goodsToolButton(tbrGroup, QStringLiteral("GroupAdd"), QStringLiteral("同级"))->setToolTip(QStringLiteral("增加"));
    goodsToolButton(tbrGroup, QStringLiteral("GroupAddChild"), QStringLiteral("下级"));
    goodsToolButton(tbrGroup, QStringLiteral("GroupEdit"), QStringLiteral("修改"));
    goodsToolButton(tbrGroup, QStringLiteral("GroupDel"), QStringLiteral("删除"));
    QAction* open = goodsToolButton(tbrGroup, QStringLiteral("Open"), QStringLiteral("打开"));
    goodsMenuItem(open, QStringLiteral("Save"), QStringLiteral("另存为商品库"));
    goodsMenuItem(open, QStringLiteral("ImpMtl"), QStringLiteral("导入商品库"));
    left->addWidget(tbrGroup);
    treeGroup = new QTreeWidget(elcLeft);
    treeGroup->setObjectName(QStringLiteral("treeGroup"));
    treeGroup->setHeaderHidden(true);
    treeGroup->setContextMenuPolicy(Qt::CustomContextMenu);
    mdlIndex::KeepSelectionOnRightButton(treeGroup);
    treeGroup->setAcceptDrops(true);
    treeGroup->viewport()->setAcceptDrops(true);
    // Mouse and drop events of an item view arrive at its viewport, not at the view itself, so the
    // filter has to sit there to see them; the goods grid below is treated the same way.
    treeGroup->viewport()->installEventFilter(this);
    left->addWidget(treeGroup);

    auto* rightSide = new QWidget(elcMain);
    auto* rightLayout = new QVBoxLayout(rightSide);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    // Search panel: a field, then a date range or a value.
    auto* search = new QWidget(rightSide);
    auto* searchRow = new QHBoxLayout(search);
    searchRow->setContentsMargins(2, 2, 2, 2);
    searchRow->addWidget(new QLabel(QStringLiteral("查询字段"), search));
    cmbField = new QComboBox(search);
    cmbField->setObjectName(QStringLiteral("cmbField"));
    cmbField->setMinimumWidth(120);
    searchRow->addWidget(cmbField);
    for (int i = 0; i < 2; ++i) {
        frameSql[i] = new QGroupBox(search);
        frameSql[i]->setObjectName(QStringLiteral("frameSql_%1").arg(i));
        auto* l = new QHBoxLayout(frameSql[i]);
        l->setContentsMargins(2, 0, 2, 0);
        searchRow->addWidget(frameSql[i]);
    }
    // The cast holds because the loop above gives both groups a QHBoxLayout; another layout type
    // there would make this line and its twin for frameSql[1] undefined behaviour.
    auto* dates = static_cast<QHBoxLayout*>(frameSql[0]->layout());
    dates->addWidget(new QLabel(QStringLiteral("起始日期："), frameSql[0]));
    dtpStart = new QDateEdit(frameSql[0]);
    dtpStart->setObjectName(QStringLiteral("dtpStart"));
    dtpStart->setCalendarPopup(true);
    dates->addWidget(dtpStart);
    dates->addWidget(new QLabel(QStringLiteral("终止日期："), frameSql[0]));
    dtpEnd = new QDateEdit(frameSql[0]);
    dtpEnd->setObjectName(QStringLiteral("dtpEnd"));
    dtpEnd->setCalendarPopup(true);
    dates->addWidget(dtpEnd);
    // The search row starts with the plain text box: the date range is hidden here and cmbValue is
    // hidden inside the value group below.
    frameSql[0]->hide();
    auto* values = static_cast<QHBoxLayout*>(frameSql[1]->layout());
    values->addWidget(new QLabel(QStringLiteral("请选择查询条件"), frameSql[1]));
    txtValue = new QLineEdit(frameSql[1]);
    txtValue->setObjectName(QStringLiteral("txtValue"));
    values->addWidget(txtValue);
    cmbValue = new QComboBox(frameSql[1]);
    cmbValue->setObjectName(QStringLiteral("cmbValue"));
    cmbValue->hide();
    values->addWidget(cmbValue);
    tbrTop[2] = new QToolBar(search);
    tbrTop[2]->setObjectName(QStringLiteral("tbrTop_2"));
    goodsToolButton(tbrTop[2], QStringLiteral("Find"), QStringLiteral("查询"));
    goodsToolButton(tbrTop[2], QStringLiteral("AdvSql"), QStringLiteral("高级查询"));
    searchRow->addWidget(tbrTop[2]);
    chkShowCK = new QCheckBox(QStringLiteral("仅显示仓库商品"), search);
    chkShowCK->setObjectName(QStringLiteral("chkShowCK"));
    searchRow->addWidget(chkShowCK);
    chkShowPiHao = new QCheckBox(QStringLiteral("仅显示批号库存"), search);
    chkShowPiHao->setObjectName(QStringLiteral("chkShowPiHao"));
    searchRow->addWidget(chkShowPiHao);
    searchRow->addStretch();
    rightLayout->addWidget(search);

    auto* top = new QWidget(rightSide);
    auto* topRow = new QHBoxLayout(top);
    topRow->setContentsMargins(0, 0, 0, 0);
    tbrTop[0] = new QToolBar(top);
    tbrTop[0]->setObjectName(QStringLiteral("tbrTop_0"));
    for (auto [key, caption] : {std::pair{"Add", "增加"}, {"AddSame", "类似"}, {"Delete", "删除"},
                                {"Import", "导入"}, {"Export", "导出"}, {"Top", "顶部"}, {"Up", "向上"},
                                {"Down", "向下"}, {"Bottom", "底部"}, {"Set", "设置"}, {"ReCode", "重编"},
                                {"PrintPreview", "打印"}, {"Exit", "退出"}})
        goodsToolButton(tbrTop[0], QString::fromLatin1(key), QString::fromUtf8(caption));
    // These tips go by position, 1 for AddSame and 4 for Export. A button inserted ahead of them
    // in the list above shifts both, while the PrintPreview menu below is found by key and stays
    // right.
    tbrTop[0]->actions().at(1)->setToolTip(QStringLiteral("增加类似记录"));
    tbrTop[0]->actions().at(4)->setToolTip(QStringLiteral("导出到Excel"));
    for (QAction* a : tbrTop[0]->actions())
        if (a->data().toString() == QLatin1String("PrintPreview"))
            goodsMenuItem(a, QStringLiteral("PrintSet"), QStringLiteral("报表设置"));
    topRow->addWidget(tbrTop[0]);
    cmbFile = new QComboBox(top);
    cmbFile->setObjectName(QStringLiteral("cmbFile"));
    topRow->addWidget(cmbFile);
    topRow->addStretch();
    rightLayout->addWidget(top);

    elcRight = new mdlControl::ElasticPane(Qt::Vertical, rightSide);
    elcRight->setObjectName(QStringLiteral("elcRight_0"));
    grdPage = new vgrid::FlexGrid(elcRight);
    grdPage->setObjectName(QStringLiteral("grdPage"));
    grdPage->viewport()->installEventFilter(this);
    TabProp = new QTabWidget(elcRight);
    TabProp->setObjectName(QStringLiteral("TabProp"));
    const char* tabs[] = {"库存信息", "价格信息", "物料结构(BOM)", "进出信息"};
    // Pages 0 to 2 each get a grid with a date picker, page 3 gets a list with its own toolbar.
    // Pages 0 and 2 also get a toolbar above the grid; page 1 has none.
    for (int i = 0; i < 4; ++i) {
        auto* page = new QWidget(TabProp);
        auto* l = new QVBoxLayout(page);
        l->setContentsMargins(0, 0, 0, 0);
        if (i == 0 || i == 2) {
            // Bar numbers run against page numbers: page 0 (stock) owns tbrProp[1] and page 2
            // (bill of materials) owns tbrProp[0]. Form_Load relies on this when a missing right
            // disables tbrProp[0].
            const int bar = i == 0 ? 1 : 0;
            tbrProp[bar] = new QToolBar(page);
            tbrProp[bar]->setObjectName(QStringLiteral("tbrProp_%1").arg(bar));
            if (i == 0) {
                goodsToolButton(tbrProp[1], QStringLiteral("AddKC"), QStringLiteral("增加"));
                goodsToolButton(tbrProp[1], QStringLiteral("DelKC"), QStringLiteral("删除"));
            } else {
                for (auto [key, caption] : {std::pair{"Add", "增加"}, {"Delete", "删除"}, {"Import", "导入"},
                                            {"Export", "导出"}, {"Top", "顶部"}, {"Up", "向上"}, {"Down", "向下"},
                                            {"Bottom", "底部"}, {"Save", "保存"}, {"Audit", "审核"},
                                            {"PrintPreview", "打印"}})
                    goodsToolButton(tbrProp[0], QString::fromLatin1(key), QString::fromUtf8(caption));
                for (QAction* a : tbrProp[0]->actions()) {
                    if (a->data().toString() == QLatin1String("Export")) a->setToolTip(QStringLiteral("导出到Excel"));
                    if (a->data().toString() != QLatin1String("PrintPreview")) continue;
                    // The key is all lower case here but PrintSet on the goods bar, so an exact
                    // comparison tells the two menu items apart.
                    goodsMenuItem(a, QStringLiteral("printset"), QStringLiteral("报表设置"));
                    goodsMenuItem(a, QStringLiteral("dftrpt"), QStringLiteral("设置缺省报表"));
                }
            }
            l->addWidget(tbrProp[bar]);
            if (i == 2) {
                // The audit state and the operator of the goods item's bill of materials.
                auto* stamp = new QWidget(page);
                auto* row = new QHBoxLayout(stamp);
                row->setContentsMargins(2, 0, 2, 0);
                lblFlag = new QLabel(QStringLiteral("未审核"), stamp);
                lblFlag->setObjectName(QStringLiteral("lblFlag"));
                row->addWidget(lblFlag);
                // Holds the addresses of the member pointers, so the loop can create each box and
                // store it in its member. captions is read with the same index, so both arrays
                // have to keep the same order.
                const std::pair<QLineEdit**, const char*> boxes[] = {{&txtBillMan, "txtBillMan"},
                                                                      {&txtBillDate, "txtBillDate"},
                                                                      {&txtAuthMan, "txtAuthMan"},
                                                                      {&txtAuthDate, "txtAuthDate"}};
                const char* captions[] = {"制单人", "制单日期", "审核人", "审核日期"};
                for (int b = 0; b < 4; ++b) {
                    row->addWidget(new QLabel(QString::fromUtf8(captions[b]), stamp));
                    *boxes[b].first = new QLineEdit(stamp);
                    (*boxes[b].first)->setObjectName(QString::fromLatin1(boxes[b].second));
                    (*boxes[b].first)->setReadOnly(true);
                    row->addWidget(*boxes[b].first);
                }
                l->addWidget(stamp);
            }
        }
        if (i < 3) {
            grdProp[i] = new vgrid::FlexGrid(page);
            grdProp[i]->setObjectName(QStringLiteral("grdProp_%1").arg(i));
            l->addWidget(grdProp[i]);
            // A child of the grid's viewport and in no layout, so it can be placed over a cell in
            // the grid's own coordinates.
            dtPick[i] = new QDateEdit(grdProp[i]->viewport());
            dtPick[i]->setObjectName(QStringLiteral("dtPick_%1").arg(i));
            dtPick[i]->setCalendarPopup(true);
            dtPick[i]->hide();
        } else {
            tbrPropEx = new QToolBar(page);
            tbrPropEx->setObjectName(QStringLiteral("tbrPropEx"));
            for (auto [key, caption] : {std::pair{"Add", "增加"}, {"ReName", "更名"}, {"Delete", "删除"},
                                        {"Find", "查看"}})
                goodsToolButton(tbrPropEx, QString::fromLatin1(key), QString::fromUtf8(caption));
            l->addWidget(tbrPropEx);
            lstProp = new QListWidget(page);
            lstProp->setObjectName(QStringLiteral("lstProp"));
            lstProp->setViewMode(QListView::IconMode);
            l->addWidget(lstProp);
        }
        TabProp->addTab(page, QString::fromUtf8(tabs[i]));
    }
    elcRight->addWidget(grdPage);
    elcRight->addWidget(TabProp);
    elcRight->setStretchFactor(0, 3);
    elcRight->setStretchFactor(1, 2);
    rightLayout->addWidget(elcRight, 1);
    elcMain->addWidget(elcLeft);
    elcMain->addWidget(rightSide);
    elcMain->setStretchFactor(1, 1);
    elcMain->setSizes({220, 780});
    // The sizes above are only a start. The hook leads to restorePaneSizes, which ignores calls
    // until the window is loaded and visible, so it may be set this early.
    elcMain->onLayout = [this] { restorePaneSizes(); };
    resize(1000, 680);
}

// Prepares the window for one use and belongs before the showing, since Form_Load reads the mode,
// the tables and cMtl. The caller's line is cloned, so work in the window does not change it; a
// null line leaves no goods item. EditTextBox goes back to 0, so another value has to be set after
// this call.
void frmGoods::Init(int lngType, QWidget* parent, const clsMtl* mtl) {
    WinMode = lngType;
    frmParent = parent;
    cMtl = mtl ? mtl->Clone() : nullptr;
    TableName = QStringLiteral("Pub_CJB");
    GroupTable = QStringLiteral("Pub_CJGroup");
    ViewName = QStringLiteral("v_Pub_CJB");
    DB = gSession.DbConn;
    EditTextBox = 0;
}

// All three have to match: the same mode and caller with text box 1 instead of 2 counts as a
// different use.
bool frmGoods::SameUse(int lngType, QWidget* parent, int editTextBox) const {
    return WinMode == lngType && frmParent.data() == parent && EditTextBox == editTextBox;
}

// Gives each calling form a window position of its own. Without a caller the suffix is empty,
// which selects the plain position setting in Form_Load and Form_Unload.
QString frmGoods::placementSuffix() const {
    return frmParent ? mdlReg::FormName(*frmParent) : QString();
}

void frmGoods::showEvent(QShowEvent* e) {
    // Restoring a minimised window also sends a show event; m_loaded keeps that from loading a
    // second time, until Form_Unload clears it.
    if (!m_loaded) Form_Load();
    QDialog::showEvent(e);
}

// Reads the switches first, then prepares the view, position, grids, tree and search fields,
// places the list on the caller's line, and ends with the stored tab, the rights, the tab texts
// and the print templates. Later steps use what earlier ones set, so the order matters although a
// failing step does not stop the rest.
void frmGoods::Form_Load() {
    if (m_loaded) return;
    // Set ahead of the steps, so that an event handled during the load cannot start another one.
    m_loaded = true;
    // Covers a showing without Init, or an Init that ran before the session had its connection.
    if (!DB) DB = gSession.DbConn;
    // Each step on its own: a failing one is passed over (its service logs its own failures).
    auto step = [this](auto&& body) { vdb::SkipFailure([&] { body(); }); };
    step([&] {
        // tbrTop[1] is left out because setupUi creates bars for slots 0 and 2 only.
        for (QToolBar* bar : {tbrTop[0], tbrTop[2], tbrGroup, tbrProp[0], tbrProp[1], tbrPropEx})
            if (bar) mdlSystem::InitToolbarIcons(bar);
    });
    step([&] {
        bool ok = false;
        // ok tells whether the stored value was a whole number; if not, the member keeps what it
        // had. With nothing stored, ShowCode becomes 1 and ExpandAll 0. The two settings after
        // them take a leading number instead, so an unreadable text gives 0 there.
        int v = mdlReg::GetRegSetting(settingName(QStringLiteral("ShowCode")), 1).toInt(&ok);
        if (ok) ShowCode = v;
        v = mdlReg::GetRegSetting(settingName(QStringLiteral("ExpandAll")), 0).toInt(&ok);
        if (ok) ExpandAll = v;
        ShowCK = goodsStoredWhole(mdlReg::GetRegSetting(settingName(QStringLiteral("ShowCK")), 0));
        ShowPiHao = goodsStoredWhole(mdlReg::GetRegSetting(settingName(QStringLiteral("ShowPiHao")), 0));
        chkShowPiHao->setChecked(ShowPiHao != 0);
        chkShowCK->setChecked(ShowCK != 0);
    });
    step([&] {
        // An empty name is formed by the same pattern Init uses: Pub_CJB gives v_Pub_CJB. The view
        // is created only when the database has none of that name.
        if (ViewName.isEmpty()) ViewName = QStringLiteral("v_") + TableName;
        if (DB && !DB->IsExistView(ViewName))
            mdlSystem::CreateGroupView(*DB, GroupTable, TableName, ViewName, QStringLiteral("GroupID"));
    });
    step([&] {
        // The suffix is kept for Form_Unload, so the position is saved under the name it was
        // loaded from even if the caller has gone by then.
        m_loadedPlacement = placementSuffix();
        if (m_loadedPlacement.isEmpty())
            mdlReg::LoadFormPos(*this);
        else
            mdlReg::LoadFormPosEx(*this, m_loadedPlacement);
    });
    // Selects the goods grid's layout, the search fields, the print templates and the stored
    // column widths, so it has to be set before the steps below.
    GridType = 4;
    chkShowPiHao->hide();
    // Overrides the stored value read above, so the settings step has to come first.
    ShowPiHao = 0;
    step([&] {
        // Index 2 is the bill of materials. SCBOM 1 disables the stock and price pages and opens
        // on it; gHideBOM 1 takes it off the tab bar.
        if (SCBOM == 1) {
            TabProp->setTabEnabled(0, false);
            TabProp->setTabEnabled(1, false);
            TabProp->setCurrentIndex(2);
        }
        if (gHideBOM == 1) {
            TabProp->setTabVisible(2, false);
            TabProp->setCurrentIndex(0);
        }
    });
    step([&] {
        mdlGridEx::GridApplyDisp(grdPage, GridType, true, MsgID);
        grdPage->SetEditable(0);
        // Rows picked with Ctrl or Shift are handed over together.
        grdPage->SetSelectionMode(vgrid::SelMode::ListBox);
        // Columns are looked up after GridApplyDisp has arranged the grid. An index of 0 or below
        // is passed over here and for CostPrice, so a layout without these columns does no harm.
        const int type = grdPage->ColIndex(QStringLiteral("MtlType"));
        // Each entry pairs a type number with its text, 1 with 人工服务类 for instance. The numbers
        // jump from 3 to 7, so an entry's position in the list is not its type.
        if (type > 0)
            grdPage->SetColComboList(type, QStringLiteral(
                                               "|#0;一般商品类|#1;人工服务类|#2;房间包房类|#3;菜品类(经营性)|#7;费用杂费类"));
        const int cost = grdPage->ColIndex(QStringLiteral("CostPrice"));
        // The column is hidden, not removed, so the positions of the other columns stay the same.
        if (cost > 0 && mdlSystem::IsOperDenied(1245, 5)) grdPage->SetColHidden(cost, true);
    });
    step([&] {
        // Matched to the grids by index: grdProp[0] takes layout 21, grdProp[1] 22 and grdProp[2]
        // 154. Unlike the goods grid, which gets edit mode 0, these get mode 2.
        const int types[] = {21, 22, 154};
        for (int i = 0; i < 3; ++i) {
            mdlGridEx::GridApplyDisp(grdProp[i], types[i], true, 0);
            grdProp[i]->SetEditable(2);
        }
        grdProp[2]->SetExplorerBar(5);
    });
    // Comes after the settings step because loadTree passes ShowCode on to the loading of the
    // groups.
    step([&] { loadTree(); });
    // CurTab has to follow the tab widget. It is therefore taken again after the stored tab is
    // chosen and once more after the rights, as both can change the page.
    CurTab = TabProp->currentIndex();
    step([&] {
        QString regName = settingName(QStringLiteral("cmbField"));
        // Offers the GridDisp rows of this grid type that have SQLFlag 1 and are not hidden, in
        // OrderNo order. With GridType 4 the condition begins with GridType=4.
        mdlControl::LoadComboListBySql(
            *cmbField, gDbSys.get(),
            QStringLiteral("Select * From GridDisp Where GridType=%1  And SQLFlag = 1  And IsHidden = False  Order By "
                           "OrderNo")
                .arg(GridType),
            QStringLiteral("Caption"), regName, true);
        // The range starts 365 days back and ends today, so the fields hold a usable span before
        // the user picks dates.
        dtpStart->setDate(QDate::currentDate().addDays(-365));
        dtpEnd->setDate(QDate::currentDate());
    });
    // Needs the prepared grid and tree, so it cannot move further up. Afterwards cMtl follows the
    // current row: with one fixed row, row 0 is a heading and gives null, while row 1 gives the
    // first goods row.
    if (WinMode == 1 && cMtl)
        step([&] {
            FindPos(*cMtl, QStringLiteral("Code"), false);
            // The caller's line only places the list: from here on the window's goods item is the goods
            // row the list shows current, which its audit and component list write to; the line's own ID
            // is no goods row's.
            cMtl = grdPage->Row() >= grdPage->FixedRows() ? MtlOfRow(grdPage->Row()) : nullptr;
        });
    // Declared outside the step because the rights step needs it too; it stays 0 when the setting
    // cannot be read.
    int storedTab = 0;
    step([&] {
        storedTab = goodsStoredWhole(mdlReg::GetRegSetting(settingName(QStringLiteral("TabPropCurTab")), 0));
        // There are four tabs, so 0 to 3 are accepted; a stored 7 or -1 leaves the current page as
        // it is.
        if (storedTab >= 0 && storedTab < TabProp->count()) TabProp->setCurrentIndex(storedTab);
        CurTab = TabProp->currentIndex();
    });
    // Rights follow the stored tab, so a remembered choice cannot bring a user back to the bill of
    // materials after right 6 was denied. With MsgID 0 no rights are asked for in this step.
    if (MsgID != 0) {
        step([&, storedTab] {
            if (mdlSystem::IsOperDenied(MsgID, 6)) {
                TabProp->setTabEnabled(2, false);
                // A hidden tab asked for moves the tab bar on; the stored choice decides.
                if (TabProp->currentIndex() == 2 || storedTab == 2) TabProp->setCurrentIndex(0);
            }
            if (mdlSystem::IsOperDenied(MsgID, 3)) {
                // Being denied right 3 leaves the pages in view but locks the bill of materials
                // bar and all three detail grids.
                tbrProp[0]->setEnabled(false);
                for (vgrid::FlexGrid* g : grdProp) g->setEnabled(false);
            }
            CurTab = TabProp->currentIndex();
        });
    }
    step([&] {
        // The key joins Nav, the form's name and the tab widget's object name; renaming either of
        // them makes the tabs look for their texts under another key.
        mdlReg::ApplyFormLan(*TabProp, QStringLiteral("Nav") + mdlReg::FormName(*this) + TabProp->objectName(),
                             windowTitle());
    });
    step([&] { loadPrintTemplates(); });
}

// Works out which groups the user may see, then fills the tree. An empty GroupPermList means no
// restriction, while -1 means no group at all. Code that uses the list has to keep the two apart,
// or a user without any group would see every one.
void frmGoods::loadTree() {
    treeGroup->clear();
    mdlIndex::SetTreeTable(treeGroup, GroupTable);
    // The same rights source as the list's data scope (mdlSystem::GetGroupFilter).
    QString granted = QStringLiteral("all");
    // Without a permission source, or with a base of 0 for this table, granted stays at all and
    // the tree is unrestricted.
    if (mdlSystem::PermissionSource* perms = mdlLinks::Data().permissions)
        if (const int base = perms->GetGroupPermBase(GroupTable); base != 0)
            granted = perms->GetGroupPermList(base, 0).trimmed();
    GroupPermList.clear();
    // The word all, in any case, leaves the list and the condition below empty. A grant of groups
    // 3 and 5 leads to a condition of the form And ID In (3,5), and a text without IDs to And ID
    // In (-1).
    if (granted.compare(QLatin1String("all"), Qt::CaseInsensitive) != 0) {
        GroupPermList = mdlString::IdList(granted);
        if (GroupPermList.isEmpty()) GroupPermList = QStringLiteral("-1"); // no group granted
    }
    bool showCode = ShowCode != 0;
    // The first level keeps to the groups the user may see, as every expansion below does.
    QString cond = GroupPermList.isEmpty() ? QString() : QStringLiteral("And ID In (") + GroupPermList + QStringLiteral(")");
    // Without a connection the tree stays empty, but GroupPermList is already set by now for other
    // users of it.
    if (!DB) return;
    QTreeWidgetItem* root = mdlIndex::LoadGroupIndex(treeGroup, *DB, showCode, cond);
    root->setExpanded(true);
    // A small tree is opened further at once: 24 nodes are expanded, while with 25 only the root
    // stays open.
    if (mdlIndex::AllNodes(treeGroup).size() < 25) mdlIndex::ExpandNode(treeGroup);
}

// Fills cmbFile with the templates whose ObjID is the grid type and takes the chosen one as
// RptFileName. The setting name ends in the grid type, 4 for the goods grid, so each type
// remembers its own choice. GridType has to be set before this runs.
void frmGoods::loadPrintTemplates() {
    cmbFile->setEditText(RptFileName);
    QString regName = settingName(QStringLiteral("cmbFile")) + QString::number(GridType);
    cmbFile->clear();
    mdlControl::LoadComboListBySql(
        *cmbFile, gDbSys.get(),
        QStringLiteral("Select * From DBTblDftRpt Where ObjID= %1  Order By OrderNo").arg(GridType),
        QStringLiteral("FileName"), regName, true);
    const int stored = goodsStoredWhole(mdlReg::GetRegSetting(regName, 0));
    // The list may have become shorter since the choice was stored: with 3 templates and a stored
    // 5, the last one, index 2, is chosen.
    if (cmbFile->count() > 0 && stored >= cmbFile->count()) cmbFile->setCurrentIndex(cmbFile->count() - 1);
    // Read after the correction, so the name belongs to the entry finally selected.
    RptFileName = cmbFile->currentText();
}

// Runs from elcMain's layout hook and takes effect once per showing. Before the window is loaded
// and visible the panes do not have their real size, so earlier calls return without using up the
// one restore.
void frmGoods::restorePaneSizes() {
    if (m_panesRestored || !m_loaded || !isVisible()) return;
    // Set before the sizes are applied, because applying them can lay out the panes again and lead
    // back here.
    m_panesRestored = true;
    int state = 1;
    mdlControl::RegLoadSaveElasticPos(settingName(QStringLiteral("elcMain")), elcMain,
                                      mdlControl::PaneSetting::ColWidth, 0, state);
    // Set to 1 again, so the second call does not depend on what the first one leaves in the
    // variable.
    state = 1;
    // The setting name, the kind of size and the number before the state have to be the same here
    // and in Form_Unload; otherwise a saved size is not found again. This holds for both panes.
    mdlControl::RegLoadSaveElasticPos(settingName(QStringLiteral("elcRight(0)RowHeight")), elcRight,
                                      mdlControl::PaneSetting::RowHeight, 1, state);
}

void frmGoods::done(int r) {
    // Unloads before the base class hides the window, while position and panes are still as the
    // user left them. m_loaded keeps a window that was not shown, or is already unloaded, from
    // overwriting the settings.
    if (m_loaded) Form_Unload();
    QDialog::done(r);
}

// Saves what Form_Load and restorePaneSizes read, each group in a step of its own, so a failure to
// store one does not lose the others. It then resets the state so that the same object can be
// shown again.
void frmGoods::Form_Unload() {
    auto step = [](auto&& body) { vdb::SkipFailure([&] { body(); }); };
    step([&] {
        if (m_loadedPlacement.isEmpty())
            mdlReg::SaveFormPos(*this);
        else
            mdlReg::SaveFormPosEx(*this, m_loadedPlacement);
    });
    step([&] {
        mdlReg::SaveRegSetting(settingName(QStringLiteral("ShowCode")), ShowCode);
        mdlReg::SaveRegSetting(settingName(QStringLiteral("ExpandAll")), ExpandAll);
        mdlReg::SaveRegSetting(settingName(QStringLiteral("ShowCK")), ShowCK);
        mdlReg::SaveRegSetting(settingName(QStringLiteral("ShowPiHao")), ShowPiHao);
    });
    step([&] { mdlGridEx::SaveGridColWidth(grdPage, GridType); });
    mCurGroupIndex = -1;
    // SameUse compares WinMode, so a closed window no longer matches the use it served until Init
    // gives it a mode again.
    WinMode = -1;
    step([&] {
        mdlControl::RegSaveElasticPos(settingName(QStringLiteral("elcMain")), elcMain,
                                      mdlControl::PaneSetting::ColWidth, 0, 1);
        mdlReg::SaveRegSetting(settingName(QStringLiteral("TabPropCurTab")), TabProp->currentIndex());
        mdlControl::RegSaveElasticPos(settingName(QStringLiteral("elcRight(0)RowHeight")), elcRight,
                                      mdlControl::PaneSetting::RowHeight, 1, 1);
    });
    // The next showing loads again from the form state.
    m_loaded = false;
    // Goes with m_loaded: without it the next showing would load its data but keep the panes at
    // their present sizes.
    m_panesRestored = false;
    // Both row stores are emptied together, so the next showing does not meet rows or goods items
    // of this one.
    m_rows.reset();
    m_rowMtl.clear();
}
