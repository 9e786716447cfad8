// The controls of the record list window: nested splitters for the panes, the toolbars by key.
#include "records/list/frm_document.h"

#include "app/tool_buttons.h"
#include "app/web_view.h"
#include "platform/grid/flex_grid.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDateEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QTabBar>
#include <QTabWidget>
#include <QTextBrowser>
#include <QTextEdit>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QEvent>

namespace {

// Swallows what would choose a page of a tab strip: presses, double clicks, the wheel and keys.
class StripLock : public QObject {
public:
    using QObject::QObject;
    // Returning true ends the event before the tab bar sees it. Everything else, painting
    // included, passes through, and setCurrentIndex in code still changes the page because it
    // sends none of these events.
    bool eventFilter(QObject*, QEvent* e) override {
        switch (e->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseButtonRelease:
        case QEvent::Wheel:
        case QEvent::KeyPress:
            return true;
        default:
            return false;
        }
    }
};

} // namespace

namespace {

// Returns the widget with its own type, so that creating, naming and assigning fit in one
// expression.
template <class W> W* named(W* w, const char* name) {
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

// Panes may be folded to nothing by default; a pane that must stay open is excluded afterwards
// with setCollapsible.
QSplitter* splitter(Qt::Orientation o, const char* name, QWidget* parent = nullptr) {
    auto* s = named(new QSplitter(o, parent), name);
    s->setChildrenCollapsible(true);
    s->setHandleWidth(4);
    return s;
}

// Gives a grid with a heading row and a fixed column but no data: its one row is the fixed one.
// The sum grids set the fixed rows back to 0 to make that row an ordinary one.
vgrid::FlexGrid* grid(const char* name) {
    auto* g = named(new vgrid::FlexGrid, name);
    g->SetCols(2);
    g->SetRows(1);
    g->SetFixedRows(1);
    g->SetFixedCols(1);
    return g;
}

QToolBar* toolbar(const char* name) {
    auto* t = named(new QToolBar, name);
    t->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    t->setIconSize(QSize(16, 16));
    return t;
}

// A separator that rules can address by key.
void keyedSeparator(QToolBar* bar, const char* key) {
    QAction* a = bar->addSeparator();
    a->setObjectName(QString::fromLatin1(key));
}

// Items of a button's drop-down; each hands its own key to onClick.
void dropDown(QToolBar* bar, const QString& key,
              std::initializer_list<std::pair<const char*, const char*>> items,
              const std::function<void(const QString&)>& onClick) {
    // The button must already be on the bar, so AddToolButtons has to run first. With an unknown
    // key no menu is made.
    QAction* button = frmDocument::Button(bar, key);
    if (!button) return;
    // QAction::setMenu does not take ownership, so the bar is made the parent and deletes the
    // menu.
    auto* menu = new QMenu(bar);
    menu->setObjectName(key + QStringLiteral("Menu"));
    for (const auto& [k, caption] : items) {
        // Captions hold Chinese text and are read as UTF-8, while the keys are plain ASCII.
        QAction* a = menu->addAction(QString::fromUtf8(caption));
        a->setObjectName(QString::fromLatin1(k));
        const QString itemKey = QString::fromLatin1(k);
        // Both the handler and the key are captured by value, because the menu item is triggered
        // long after this function's arguments are gone.
        QObject::connect(a, &QAction::triggered, bar, [onClick, itemKey] { onClick(itemKey); });
    }
    button->setMenu(menu);
}

} // namespace

// Accepts a null bar and then returns null, so callers need to test only the result.
QAction* frmDocument::Button(QToolBar* bar, const QString& key) {
    return bar ? mdlControl::ToolButton(bar, key) : nullptr;
}

// Builds the window from the outside in. Most widgets start without a parent and get one when a
// layout, splitter or tab widget takes them. The toolbars are placed empty here and filled by
// buildToolbars at the end. Index-based calls such as setStretchFactor must follow the addWidget
// calls they refer to.
void frmDocument::setupUi() {
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    // Row 0 of the main container: the top toolbars and the template box.
    elcTop = named(new QWidget, "elcTop");
    auto* topRow = new QHBoxLayout(elcTop);
    topRow->setContentsMargins(0, 0, 0, 0);
    // The four bars end up in different places: 0 and 1 in the top row, 2 beside the value boxes
    // and 3 under the search fields. Handlers tell them apart by this index.
    for (int i = 0; i < 4; ++i)
        tbrTop.push_back(toolbar(i == 0 ? "tbrTop0" : i == 1 ? "tbrTop1" : i == 2 ? "tbrTop2" : "tbrTop3"));
    cmbFile = named(new QComboBox, "cmbFile");
    cmbFile->setMinimumWidth(120);
    topRow->addWidget(tbrTop[0]);
    topRow->addWidget(cmbFile);
    // The second bar takes the spare width, which keeps the template box next to the first one.
    topRow->addWidget(tbrTop[1], 1);
    root->addWidget(elcTop);

    elcMain = splitter(Qt::Horizontal, "elcMain");
    // The stretch of 1 gives all remaining height to the panes; the top row keeps its natural
    // height.
    root->addWidget(elcMain, 1);

    // Column 0: the navigation tabs.
    TabNav = named(new QTabWidget, "TabNav");
    // Kept in a list although one splitter is made, so the code addresses it as elcLeft[0].
    elcLeft.push_back(splitter(Qt::Vertical, "elcLeft"));
    tbrGroup = toolbar("tbrGroup");
    treeGroup = named(new QTreeWidget, "treeGroup");
    treeGroup->header()->hide();
    elcLeftBottom = named(new QWidget, "elcLeftBottom");
    {
        auto* l = new QVBoxLayout(elcLeftBottom);
        l->setContentsMargins(0, 0, 0, 0);
        chkSqlUnion = named(new QCheckBox(QStringLiteral("导航自动组合分组查询")), "chkSqlUnion");
        treeNavigate = named(new QTreeWidget, "treeNavigate");
        treeNavigate->header()->hide();
        treeNavigate->setEditTriggers(QAbstractItemView::NoEditTriggers);
        l->addWidget(chkSqlUnion);
        l->addWidget(treeNavigate, 1);
    }
    elcLeft[0]->addWidget(tbrGroup);
    elcLeft[0]->addWidget(treeGroup);
    elcLeft[0]->addWidget(elcLeftBottom);
    // The indexes follow the order of adding: 0 is the group toolbar, 1 the group tree and 2 the
    // navigation part. The two trees share extra height equally and the toolbar gets none.
    elcLeft[0]->setStretchFactor(1, 1);
    elcLeft[0]->setStretchFactor(2, 1);
    TabNav->addTab(elcLeft[0], QStringLiteral("导航模式"));
    auto* queryPage = named(new QWidget, "TabNavQuery");
    {
        auto* l = new QVBoxLayout(queryPage);
        chkSelType = named(new QCheckBox(QStringLiteral("模糊查询")), "chkSelType");
        // Stays empty here. buildSearchItems puts the search controls in when the page is first
        // shown or a search needs them.
        FrameParent = named(new QGroupBox(QStringLiteral("查询条件")), "FrameParent");
        l->addWidget(chkSelType);
        l->addWidget(FrameParent, 1);
        l->addWidget(tbrTop[3]);
    }
    // This has to be the second tab: connectQueryEvents recognises it by index 1.
    TabNav->addTab(queryPage, QStringLiteral("查询条件"));
    // A click on the navigation strip never changes its page.
    TabNav->tabBar()->installEventFilter(new StripLock(TabNav->tabBar()));
    elcMain->addWidget(TabNav);

    // Column 1: query panel, list area, property area.
    elcRight.push_back(splitter(Qt::Vertical, "elcRight"));
    FrameSqlP = named(new QGroupBox, "FrameSqlP");
    {
        auto* l = new QHBoxLayout(FrameSqlP);
        l->setContentsMargins(4, 2, 4, 2);
        cmbField = named(new QComboBox, "cmbField");
        cmbValue = named(new QComboBox, "cmbValue");
        // Until a field is chosen the plain text box is the one shown. cmbField_Click then hides
        // it and shows this list, and GetSqlContent reads whichever of the two is not hidden.
        cmbValue->hide();
        txtValue = named(new QLineEdit, "txtValue");
        cmdReadCard = named(new QPushButton(QStringLiteral("读取卡号")), "cmdReadCard");
        // Both pickers start at today, so a date condition made without touching them covers the
        // current day.
        dtpStart.push_back(named(new QDateEdit(QDate::currentDate()), "dtpStart"));
        dtpEnd.push_back(named(new QDateEdit(QDate::currentDate()), "dtpEnd"));
        // The format has no time part, in line with GetSqlContent, which treats both ends as whole
        // days.
        for (QDateEdit* d : {dtpStart[0], dtpEnd[0]}) {
            d->setCalendarPopup(true);
            d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        }
        chkShowSum = named(new QCheckBox(QStringLiteral("显示汇总")), "chkShowSum");
        chkShowSelGroup = named(new QCheckBox(QStringLiteral("仅显示选定组")), "chkShowSelGroup");
        l->addWidget(new QLabel(QStringLiteral("查询字段")));
        l->addWidget(cmbField);
        // The date frame (0) and the value frame (1): the chosen field shows one of them.
        for (int i = 0; i < 2; ++i) {
            // Both frames carry the same object name, so code must reach them through FrameSql by
            // index and not by name.
            auto* frame = named(new QWidget, "FrameSql");
            auto* fl = new QHBoxLayout(frame);
            fl->setContentsMargins(0, 0, 0, 0);
            // The row gives the frames what room is left: they never widen the window.
            frame->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
            FrameSql.push_back(frame);
        }
        {
            // The cast holds because the loop above gave each frame a QHBoxLayout.
            auto* fl = static_cast<QHBoxLayout*>(FrameSql[0]->layout());
            fl->addWidget(named(new QLabel(QStringLiteral("起始日期")), "lblStart"));
            fl->addWidget(dtpStart[0]);
            fl->addWidget(named(new QLabel(QStringLiteral("终止日期")), "lblEnd"));
            fl->addWidget(dtpEnd[0]);
            // The window starts with the value frame showing, and the date frame waits for a date
            // field.
            FrameSql[0]->hide();
        }
        {
            auto* fl = static_cast<QHBoxLayout*>(FrameSql[1]->layout());
            fl->addWidget(new QLabel(QStringLiteral("查询条件")));
            fl->addWidget(cmbValue);
            fl->addWidget(txtValue, 1);
            fl->addWidget(cmdReadCard);
        }
        l->addWidget(FrameSql[0]);
        // Only the value frame stretches. With its horizontal policy set to Ignored it needs this
        // factor to get the width left over in the row.
        l->addWidget(FrameSql[1], 1);
        l->addWidget(tbrTop[2]);
        l->addWidget(chkShowSum);
        l->addWidget(chkShowSelGroup);
    }
    elcRight[0]->addWidget(FrameSqlP);

    elcGridEx = splitter(Qt::Vertical, "elcGridEx");
    grdPage = grid("grdPage");
    grdSum = grid("grdSum");
    // The sum grid has no heading: its single row carries the totals and must not be a fixed one.
    grdSum->SetFixedRows(0);
    grdSum->setMinimumHeight(1); // one row high when shown
    auto* pageRow = named(new QWidget, "elcPage");
    {
        auto* l = new QHBoxLayout(pageRow);
        l->setContentsMargins(0, 0, 0, 0);
        tbrPage = toolbar("tbrPage");
        // The starting page size; the user can overwrite it in the box.
        txtPageSize = named(new QLineEdit(QStringLiteral("200")), "txtPageSize");
        txtPageSize->setMaximumWidth(60);
        lblPageInfo = named(new QLabel(QStringLiteral("当前页")), "lblPageInfo");
        l->addWidget(tbrPage);
        l->addWidget(new QLabel(QStringLiteral("每页记录数")));
        l->addWidget(txtPageSize);
        l->addWidget(lblPageInfo, 1);
    }
    elcGridEx->addWidget(grdPage);
    elcGridEx->addWidget(grdSum);
    // Pane 0 is the list, so it takes any extra height and the sum row keeps its own.
    elcGridEx->setStretchFactor(0, 1);
    // The page bar lies below the list and its sum row, never one of the panes they share.
    auto* listArea = named(new QWidget, "elcList");
    {
        auto* l = new QVBoxLayout(listArea);
        l->setContentsMargins(0, 0, 0, 0);
        l->setSpacing(0);
        l->addWidget(elcGridEx, 1);
        l->addWidget(pageRow);
    }
    elcRight[0]->addWidget(listArea);

    elcPropEx = splitter(Qt::Vertical, "elcPropEx");
    {
        auto* head = named(new QWidget, "elcPropM");
        auto* l = new QHBoxLayout(head);
        l->setContentsMargins(0, 0, 0, 0);
        // These are bare tab bars without pages of their own. The pages are in TabProp, whose
        // strip is hidden below, so choosing a tab here shows a page only through code that
        // connects the two.
        TabPropM = named(new QTabBar, "TabPropM");
        TabPropEx = named(new QTabBar, "TabPropEx");
        tbrTab = toolbar("tbrTab");
        tbrPropEx = toolbar("tbrPropEx");
        chkShowPropSum = named(new QCheckBox(QStringLiteral("显示汇总")), "chkShowPropSum");
        l->addWidget(TabPropM);
        l->addWidget(TabPropEx, 1);
        l->addWidget(tbrTab);
        l->addWidget(tbrPropEx);
        l->addWidget(chkShowPropSum);
        elcPropEx->addWidget(head);
    }
    TabProp = named(new QTabWidget, "TabProp");
    TabProp->tabBar()->hide();
    // The pages in their order; their controls come when first reached (see MakePage).
    mRemarkPage = named(new QWidget, "FrameRemark");
    // The layout attaches itself to the page. makeRemarkPage fetches it again through layout() and
    // relies on its being a QVBoxLayout.
    new QVBoxLayout(mRemarkPage);
    TabProp->addTab(mRemarkPage, QStringLiteral("备注"));
    // Left empty until makeGridPage adds its three grids, yet the tab exists from the start so
    // that the page indexes do not shift later.
    elcGrid = splitter(Qt::Vertical, "elcGrid");
    TabProp->addTab(elcGrid, QStringLiteral("表格"));
    auto* pic = named(new QWidget, "elcPic");
    auto* pl = new QVBoxLayout(pic);
    elcLstPic = splitter(Qt::Vertical, "elcLstPic");
    auto* tabLstPic = named(new QTabBar, "TabLstPic");
    tabLstPic->addTab(QStringLiteral("图片1")); // the one picture group; none is added
    // Folded away, the strip asks for no room of the window.
    tabLstPic->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Ignored);
    lstProp = named(new QListWidget, "lstProp");
    lstProp->setViewMode(QListView::IconMode);
    elcLstPic->addWidget(tabLstPic);
    elcLstPic->addWidget(lstProp);
    // The strip above the thumbnails is folded away; the thumbnails never are, whatever sizes the
    // pane is given before it has any room.
    elcLstPic->setCollapsible(1, false);
    elcLstPic->setStretchFactor(1, 1);
    // Made together with the window, unlike the grids of the table page, so it can be used without
    // waiting for MakePage.
    grdPropPic = grid("grdPropPic");
    WebBrowser1 = named(new WebView, "WebBrowser1");
    WebBrowser1->hide(); // shown in the web browse mode of the pictures
    pl->addWidget(elcLstPic);
    pl->addWidget(WebBrowser1);
    pl->addWidget(grdPropPic);
    picPhoto = named(new QLabel, "picPhoto");
    // The fixed size keeps the preview from growing or shrinking with the picture set in it.
    picPhoto->setFixedSize(160, 120);
    picPhoto->setFrameShape(QFrame::StyledPanel);
    picPhoto->setAlignment(Qt::AlignCenter);
    pl->addWidget(picPhoto);
    tbrProp = toolbar("tbrProp");
    pl->addWidget(tbrProp);
    TabProp->addTab(pic, QStringLiteral("图片"));
    elcPropEx->addWidget(TabProp);
    // Pane 0 is the row of tab bars and pane 1 the pages, which therefore get the extra height.
    elcPropEx->setStretchFactor(1, 1);
    elcRight[0]->addWidget(elcPropEx);
    // When the window grows, the list area gains the height, not the query panel above it or the
    // properties below.
    elcRight[0]->setStretchFactor(1, 1);
    elcMain->addWidget(elcRight[0]);
    elcMain->setStretchFactor(1, 1);
    // The splitter treats these numbers as shares of the room it has, not as fixed pixels:
    // navigation and content start at roughly 220 to 800. The stretch factor set above then gives
    // later growth to the content.
    elcMain->setSizes({220, 800});
    // One number for each pane in the order of adding: query panel, list area, property area.
    elcRight[0]->setSizes({40, 400, 200});
    // A size of 0 folds the sum row away at the start, which works because these splitters let
    // their panes collapse.
    elcGridEx->setSizes({400, 0});

    // Comes last because it needs every bar to exist, including those on the query page and in the
    // property area.
    buildToolbars();
}

bool frmDocument::PageMade(mdlDoc::LatePage page) const {
    return mPageMade[int(page)];
}

// Lets callers set up controls that may not exist yet. For a finished page f runs before this
// returns; otherwise it is kept and runs once, when MakePage builds the page. Callers must not
// count on f having run, and whatever it captures must live until then.
void frmDocument::OnPageMade(mdlDoc::LatePage page, std::function<void()> f) {
    if (PageMade(page))
        f();
    else
        mPageWaiting[int(page)].push_back(std::move(f));
}

// Builds a page on first need and does nothing on later calls, so it can be called before each
// use. The order is fixed: controls first, then their panes, then the waiting functions, which can
// rely on both.
void frmDocument::MakePage(mdlDoc::LatePage page) {
    const int i = int(page);
    if (mPageMade[i]) return;
    // Set before building, so that a nested call for the same page returns at once instead of
    // making the controls twice. It also makes OnPageMade run directly when a waiting function
    // calls it, rather than add to a queue that is no longer read.
    mPageMade[i] = true;
    switch (page) {
    case mdlDoc::LatePage::Grid:
        makeGridPage();
        break;
    case mdlDoc::LatePage::Remark:
        makeRemarkPage();
        break;
    }
    applyPagePanes(page);
    // The queue is moved into a local list, so the loop does not walk a member that the called
    // functions could reach. A moved-from vector has no guaranteed content, hence the explicit
    // clear. The functions run in the order they were registered.
    const std::vector<std::function<void()>> waiting = std::move(mPageWaiting[i]);
    mPageWaiting[i].clear();
    for (const auto& f : waiting)
        f();
}

void frmDocument::makeRemarkPage() {
    auto* l = static_cast<QVBoxLayout*>(mRemarkPage->layout());
    for (int i = 0; i < 3; ++i) {
        auto* t = named(new QTextEdit, "txtRemark");
        // All three boxes share one object name; this number tells them apart.
        t->setProperty("index", i);
        t->hide(); // the list window shows no remark boxes
        mRemarkBoxes.push_back(t);
        l->addWidget(t);
    }
    // Passes the address of the member list, so it is done once the boxes are in it, and the list
    // must stay in place as long as txtRemark is used.
    txtRemark.Set(&mRemarkBoxes);
}

// Runs through MakePage only on first need. The three grids are published with Set at the end,
// after they have been configured and placed in the splitter.
void frmDocument::makeGridPage() {
    auto* prop = grid("grdProp");
    auto* propEx = grid("grdPropEx");
    auto* propSum = grid("grdPropSum");
    propSum->SetFixedRows(0);
    propSum->setMinimumHeight(1);
    // With the sum row switched on, the list above it shows no horizontal scroll bar. The setting
    // is read at this point because the page may be made long after it was changed.
    prop->setHorizontalScrollBarPolicy(ShowPropSum == 1 ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    // The order fixes the pane indexes of elcGrid: 0 for the properties, 1 for the extended list
    // and 2 for the sums.
    elcGrid->addWidget(prop);
    elcGrid->addWidget(propEx);
    elcGrid->addWidget(propSum);
    grdProp.Set(prop);
    grdPropEx.Set(propEx);
    grdPropSum.Set(propSum);
    // Each grid gets its own popup number, supplied by a function that is passed along instead of
    // a plain value.
    popupOn(prop, [] { return 2; });
    popupOn(propEx, [] { return 9; });
}

// Fills the empty bars in display order. Each drop-down must follow the AddToolButtons call that
// creates its button, since dropDown looks the button up by key and does nothing if it is not
// there.
void frmDocument::buildToolbars() {
    using mdlControl::AddToolButtons;
    // Clicks go to the button commands of the window; until those come, the page bar works here and
    // the others go through the installed command handlers by key.
    const auto clickOf = [this](QToolBar* bar) {
        // The bar goes along with the key because keys repeat: "Add", "Edit" and "Delete" are on
        // both tbrTop[1] and tbrPropEx. The returned function holds copies of this and bar, so it
        // stays usable after clickOf has gone out of scope.
        return [this, bar](const QString& k) { ToolButtonClick(bar, k); };
    };
    AddToolButtons(tbrTop[0],
                   {{"批量提交", "BatchSubmit", QStyle::SP_CustomBase, "", false},
                    {"排序设置", "SearchOrder"},
                    {"重新编码", "ReCode", QStyle::SP_CustomBase, "按一定规律重新编码"},
                    {"打印", "PrintPreview"}},
                   clickOf(tbrTop[0]));
    // 报表设置 has no effect in the list window.
    dropDown(tbrTop[0], QStringLiteral("PrintPreview"), {{"PrintSet", "报表设置"}}, clickOf(tbrTop[0]));
    // This bar is filled by several calls, and the buttons and separators appear in the order of
    // those calls.
    AddToolButtons(tbrTop[1],
                   {{"增加", "Add"},
                    {"类似", "AddLike", QStyle::SP_CustomBase, "增加相似记录"},
                    {"修改", "Edit", QStyle::SP_CustomBase, "修改记录"},
                    {"删除", "Delete"},
                    {"删空", "DelNull", QStyle::SP_CustomBase, "删除姓名为空"}},
                   clickOf(tbrTop[1]));
    tbrTop[1]->addSeparator();
    AddToolButtons(tbrTop[1],
                   {{"首项", "First", QStyle::SP_CustomBase, "", false},
                    {"前项", "Pre", QStyle::SP_CustomBase, "", false},
                    {"下项", "Next", QStyle::SP_CustomBase, "", false},
                    {"末项", "Last", QStyle::SP_CustomBase, "", false},
                    {"顶部", "Top"},
                    {"向上", "Up"},
                    {"向下", "Down"},
                    {"底部", "Bottom"}},
                   clickOf(tbrTop[1]));
    keyedSeparator(tbrTop[1], "impSep");
    AddToolButtons(tbrTop[1],
                   {{"导入", "Import"},
                    {"导出", "Export", QStyle::SP_CustomBase, "导出到Excel"},
                    {"取消", "Cancel", QStyle::SP_CustomBase, "", false},
                    {"审核", "Audit", QStyle::SP_CustomBase, "", false},
                    {"反审", "UnAudit", QStyle::SP_CustomBase, "", false}},
                   clickOf(tbrTop[1]));
    tbrTop[1]->addSeparator();
    AddToolButtons(tbrTop[1],
                   {{"设置", "Set", QStyle::SP_CustomBase, "", false},
                    {"设计", "Design"},
                    {"退出", "Exit"}},
                   clickOf(tbrTop[1]));
    // The first item repeats the button's own key, so both send the same command; only
    // "ExportField" is a separate one.
    dropDown(tbrTop[1], QStringLiteral("Export"), {{"Export", "导出所有"}, {"ExportField", "导出选定字段"}},
             clickOf(tbrTop[1]));
    AddToolButtons(
        tbrTop[2],
        {{"查询", "Find"}, {"高级", "AdvSql", QStyle::SP_CustomBase, "高级查询"}, {"历史工程", "FindProjIO"}},
        clickOf(tbrTop[2]));
    // This menu must exist before a field is chosen: cmbField_Click adds the date ranges below
    // this item and skips them if the button has no menu. The "AdvSql" item sends the same bar and
    // key as the button beside it, so both open the advanced search.
    dropDown(tbrTop[2], QStringLiteral("Find"), {{"AdvSql", "高级查询"}}, clickOf(tbrTop[2]));
    dropDown(tbrTop[2], QStringLiteral("AdvSql"), {{"ImpGroup", "导入主表信息"}, {"ImpTable", "导入数据"}},
             clickOf(tbrTop[2]));
    // This key leads to ProcAdvSearch(1), which searches by the fields on the same page instead of
    // opening the advanced search window.
    AddToolButtons(tbrTop[3], {{"按选定条件查询", "AdvSqlFind"}}, clickOf(tbrTop[3]));
    AddToolButtons(tbrPropEx,
                   {{"增加", "Add", QStyle::SP_CustomBase, "增加记录"},
                    {"高拍仪", "AddGPY", QStyle::SP_CustomBase, "", false},
                    {"修改", "Edit", QStyle::SP_CustomBase, "修改记录"},
                    {"更名", "ReName"},
                    {"删除", "Delete", QStyle::SP_CustomBase, "删除记录"},
                    {"查看", "Find", QStyle::SP_CustomBase, "点击查看大图"},
                    {"导入", "Import"},
                    {"导出", "Export", QStyle::SP_CustomBase, "导出到Excel"},
                    {"设计", "Design", QStyle::SP_CustomBase, "设计输入框形式"}},
                   clickOf(tbrPropEx));
    // The item has the same key as the "AddGPY" button above, so one command serves both.
    dropDown(tbrPropEx, QStringLiteral("Add"), {{"AddGPY", "高拍仪"}}, clickOf(tbrPropEx));
    // "Find" on this bar concerns pictures, not the record query. The query handler accepts only
    // tbrTop[2] and tbrTop[3] and so lets it pass.
    dropDown(tbrPropEx, QStringLiteral("Find"), {{"FindHttp", "网页模式浏览"}, {"FindGrid", "表格式浏览"}},
             clickOf(tbrPropEx));
    AddToolButtons(tbrGroup,
                   {{"同级", "GroupAdd", QStyle::SP_CustomBase, "增加同级分组"},
                    {"下级", "GroupAddChild", QStyle::SP_CustomBase, "增加下级分组"},
                    {"修改", "GroupEdit", QStyle::SP_CustomBase, "修改分组名称"},
                    {"删除", "GroupDel", QStyle::SP_CustomBase, "删除分组"},
                    {"设计", "Design", QStyle::SP_CustomBase, "", false}},
                   clickOf(tbrGroup));
    // The first button has no caption, so its tip is the only text that explains it; the same
    // holds for the button of tbrTab.
    AddToolButtons(tbrProp,
                   {{"", "AddSame", QStyle::SP_CustomBase, "添加图片", false},
                    {"打开", "Open", QStyle::SP_CustomBase, "选择图片文件"},
                    {"预览", "Preview"}},
                   clickOf(tbrProp));
    AddToolButtons(tbrTab, {{"", "Set", QStyle::SP_CustomBase, "显示隐藏 属性页面 设置"}}, clickOf(tbrTab));
    // "First", "Pre", "Next" and "Last" are also keys of the record buttons on tbrTop[1]. Here
    // they go straight to tbrPage_ButtonClick, so the two sets cannot be mixed up.
    AddToolButtons(tbrPage,
                   {{"首页", "First", QStyle::SP_CustomBase, "跳转到首项"},
                    {"前页", "Pre", QStyle::SP_CustomBase, "跳转到前项"},
                    {"后页", "Next", QStyle::SP_CustomBase, "跳转到下项"},
                    {"末页", "Last", QStyle::SP_CustomBase, "跳转到最后项"}},
                   [this](const QString& k) { tbrPage_ButtonClick(k); });
    keyedSeparator(tbrPage, "sep1");
}
