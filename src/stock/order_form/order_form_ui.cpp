// The order window's controls, built once; which of them a kind shows is decided at start-up.
#include "app/pane_sizes.h"
#include "forms/control_items.h"
#include "platform/grid/flex_grid.h"
#include "stock/order_form/dlg_order.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Builds the order window's widgets and hands out its toolbar actions by key. Constant tables
// describe the buttons, fillOrderToolbar turns them into named actions, and setupUi lays out
// toolbars, title row and nested panes from top to bottom. The object names given here are what
// ToolButton, the command connections and the start-up code look up, so they must stay in step
// with those. Captions and visibility set here are starting values that Form_Load adjusts to the
// order's kind.
template <class W> W* orderNamed(W* w, const char* name) {
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

// One toolbar entry. The key becomes the action's object name, the caption and tip are UTF-8 text,
// and the order of the entries is the order of the buttons.
struct OrderToolKey {
    const char* key;
    const char* caption;
    const char* tip;
    // The visibility at first; start-up may change it, as it does for Audit and Auth with kind 9.
    bool shown;
};

// The order toolbars as the window designs them; a null key is a separator.
const OrderToolKey kOrderTop0[] = {
    {"Card", "房卡", "增加新记录", false},  {"Add", "增加", "", true},
    {"Edit", "修改", "修改", false},         {"Delete", "删除", "删除当前记录", true},
    {nullptr, "", "", true},                 {"First", "首项", "跳转到首项", true},
    {"Pre", "前项", "跳转到前项", true},     {"Next", "后项", "跳转到下项", true},
    {"Last", "末项", "跳转到最后项", true},  {"sep1", "", "", true},
    {"Excel", "导出", "导出到Excel", true},  {"PrintPreview", "打印", "", false},
    {"Cancel", "取消", "", false},           {"Audit", "审核", "审核单据", true},
    {"Auth", "审核", "", false},             {"Oper", "操作", "反审核单据", true},
    {"sep2", "", "", true},                  {"Set", "设置", "设置一些参数", true},
    {"Design", "设计", "设计单据样式", true}, {"Save", "保存", "保存当前单据", true},
    {"OK", "确定", "", true},                {"Exit", "退出", "", true},
};
// These keys are connected to runToolKey just like those of the first toolbar. JZ starts hidden.
const OrderToolKey kOrderTop1[] = {
    {"SaveAdd", "保存并增加", "保存当前单据并增加一个新的单据", true},
    {"JZ", "结账", "", false},
};
// PrintPreview also stands in kOrderTop0, where it starts hidden. ToolButton returns that first
// one, so this visible button cannot be reached through it.
const OrderToolKey kOrderTop2[] = {{"PrintPreview", "打印", "打印预览单据", true}};
// Auth repeats a key of kOrderTop0 as well, and ToolButton finds the other one. These buttons are
// not connected by the toolbar loop in setupCommands, so a shared key does not mean a shared
// command.
const OrderToolKey kOrderRel[] = {
    {"relorder", "引用订单  ", "", true}, {"Auth", "评审", "审核意见", false}, {"sizecols", "尺码显示", "", true}};
// Add and Delete share their keys with the first toolbar too; reach these two through tbrProp's
// own actions.
const OrderToolKey kOrderProp[] = {{"Add", "增加", "增加", true}, {"Delete", "删除", "删除", true}};

// The length is deduced from the array, so a table can grow without a count to keep up. It has to
// be passed as an array, not as a pointer.
template <size_t N> void fillOrderToolbar(QToolBar* bar, const OrderToolKey (&keys)[N]) {
    for (const OrderToolKey& k : keys) {
        // Besides a null key, a key that begins with sep makes a separator, one that can be found
        // by name: sep1 and sep2 are such entries. A new button must therefore not have a key with
        // that beginning.
        const bool separator = !k.key || QLatin1String(k.key).startsWith(QLatin1String("sep"));
        QAction* a = separator ? bar->addSeparator() : bar->addAction(QString::fromUtf8(k.caption));
        if (k.key) {
            a->setObjectName(QString::fromLatin1(k.key));
            a->setData(QString::fromLatin1(k.key));
        }
        // With an empty tip QAction falls back to its own text, so Add still shows its caption.
        a->setToolTip(QString::fromUtf8(k.tip));
        a->setVisible(k.shown);
    }
}

QLabel* orderLabel(const char* name, const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    return l;
}

} // namespace

// Creates the widgets in an order that matters: child panes take their places in the order they
// are made, and ToolButton finds an action only after its toolbar is filled. Parents own their
// children, so nothing is deleted by hand.
void dlgOrder::setupUi() {
    setObjectName(QStringLiteral("dlgOrder"));
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    resize(1000, 700);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(4, 4, 4, 4);

    Timer1 = orderNamed(new QTimer(this), "Timer1");
    // Ticks once a second, but not before showEvent starts it after the load.
    Timer1->setInterval(1000);

    // Toolbars.
    auto* bars = new QHBoxLayout;
    // The three toolbars share one object name and are told apart by their position in tbrTop or
    // by the Index property; a search by name alone cannot tell which one it gets.
    for (int i = 0; i < 3; ++i) {
        tbrTop[size_t(i)] = new QToolBar(this);
        tbrTop[size_t(i)]->setObjectName(QStringLiteral("tbrTop"));
        tbrTop[size_t(i)]->setProperty("Index", i);
        tbrTop[size_t(i)]->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        bars->addWidget(tbrTop[size_t(i)]);
    }
    fillOrderToolbar(tbrTop[0], kOrderTop0);
    fillOrderToolbar(tbrTop[1], kOrderTop1);
    fillOrderToolbar(tbrTop[2], kOrderTop2);
    bars->addStretch();
    root->addLayout(bars);

    // Title row: kind name, state labels, number and date.
    auto* title = new QHBoxLayout;
    // The text is a placeholder; Form_Load puts the window's caption here.
    lblOrderName = orderLabel("lblOrderName", QStringLiteral("采购订单"), this);
    QFont big = lblOrderName->font();
    // Six points above the default font, so 9 becomes 15.
    big.setPointSize(big.pointSize() + 6);
    big.setBold(true);
    lblOrderName->setFont(big);
    lblFlag = orderLabel("lblFlag", QStringLiteral("审核标志"), this);
    lblFlagF = orderLabel("lblFlagF", QStringLiteral("引用标志"), this);
    lblSFK = orderLabel("lblSFK", QString(), this);
    lblDate = orderLabel("lblDate", QStringLiteral("日期"), this);
    txtCode = orderNamed(new QLineEdit(this), "txtCode");
    dtpDate = orderNamed(new QDateTimeEdit(this), "dtpDate");
    dtpDate->setCalendarPopup(true);
    dtpDate->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    title->addWidget(lblOrderName);
    title->addWidget(lblFlag);
    title->addWidget(lblFlagF);
    title->addWidget(lblSFK);
    title->addStretch();
    title->addWidget(new QLabel(QStringLiteral("单据编号"), this));
    title->addWidget(txtCode);
    title->addWidget(lblDate);
    title->addWidget(dtpDate);
    root->addLayout(title);
    lblTipMsg = orderLabel("lblTipMsg", QString(), this);
    root->addWidget(lblTipMsg);

    // Panes: header (elcTop), status and options, then the lines (elcBottom).
    elcMain = orderNamed(new mdlControl::ElasticPane(Qt::Vertical, this), "elcMain");
    // The only part of the root layout with a stretch, so spare height goes to the panes and not
    // to the toolbars or title.
    root->addWidget(elcMain, 1);

    // First pane of elcMain, index 0; the status and options pane becomes 1 and elcBottom 2. The
    // stretch factors at the end rely on this order.
    elcTop = orderNamed(new mdlControl::ElasticPane(Qt::Horizontal, elcMain), "elcTop");
    auto* headerScroll = new QScrollArea(elcTop);
    headerScroll->setWidgetResizable(true);
    frameLine = orderNamed(new QFrame, "frameLine");
    // The frame grows with the scroll area but does not shrink below this size; in a smaller
    // window scroll bars appear instead.
    frameLine->setMinimumSize(900, 120);
    headerScroll->setWidget(frameLine);
    frameFkType = orderNamed(new QFrame(elcTop), "frameFkType");
    {
        auto* g = new QVBoxLayout(frameFkType);
        const char* captions[] = {"开发票", "签单", "挂账", "免费", "退单", "退押金"};
        // The count must match both the captions and the size of chkFkType. The Index property
        // tells the boxes apart, as they share one name.
        for (int i = 0; i < 6; ++i) {
            chkFkType[size_t(i)] = new QCheckBox(QString::fromUtf8(captions[i]), frameFkType);
            chkFkType[size_t(i)]->setObjectName(QStringLiteral("chkFkType"));
            chkFkType[size_t(i)]->setProperty("Index", i);
            g->addWidget(chkFkType[size_t(i)]);
        }
        auto* gz = orderLabel("FrameGZ", QStringLiteral("请输入挂账金额"), frameFkType);
        g->addWidget(gz);
        // No member is kept for this box or for its label, so later code has to reach them by
        // object name.
        auto* gzMoney = orderNamed(new QLineEdit(frameFkType), "txtGZMoney");
        g->addWidget(gzMoney);
    }
    // Starts hidden, which leaves the width of the top pane to the header.
    frameFkType->hide();

    auto* middle = new QWidget(elcMain);
    middle->setObjectName(QStringLiteral("paneRight"));
    auto* mid = new QVBoxLayout(middle);
    mid->setContentsMargins(0, 0, 0, 0);
    frameStatus = orderNamed(new QFrame(middle), "frameStatus");
    {
        auto* s = new QHBoxLayout(frameStatus);
        s->setContentsMargins(0, 0, 0, 0);
        txtBillMan = orderNamed(new QLineEdit(frameStatus), "txtBillMan");
        txtAuthMan = orderNamed(new QLineEdit(frameStatus), "txtAuthMan");
        txtAuthDate = orderNamed(new QLineEdit(frameStatus), "txtAuthDate");
        txtBillDate = orderNamed(new QLineEdit(frameStatus), "txtBillDate");
        lblAuthMan = orderLabel("lblAuthMan", QStringLiteral("审核人"), frameStatus);
        lblAuthDate = orderLabel("lblAuthDate", QStringLiteral("审核日期"), frameStatus);
        // These four show who made and audited the order and when; they are display fields, not
        // input.
        for (QLineEdit* e : {txtBillMan, txtAuthMan, txtAuthDate, txtBillDate}) e->setReadOnly(true);
        // Captions without a name stay as they are. The audit labels are members because
        // StartOrder hides them, with their boxes, for kinds 3 and 46 to 48.
        s->addWidget(new QLabel(QStringLiteral("操作员"), frameStatus));
        s->addWidget(txtBillMan);
        s->addWidget(lblAuthMan);
        s->addWidget(txtAuthMan);
        s->addWidget(lblAuthDate);
        s->addWidget(txtAuthDate);
        s->addWidget(new QLabel(QStringLiteral("制单日期"), frameStatus));
        s->addWidget(txtBillDate);
    }
    mid->addWidget(frameStatus);
    frameOrder = orderNamed(new QFrame(middle), "frameOrder");
    {
        auto* o = new QHBoxLayout(frameOrder);
        o->setContentsMargins(0, 0, 0, 0);
        // Takes the member pointer by reference, so one call creates the box, stores it in the
        // member and adds it to the row. The order of the calls is the order on screen.
        auto check = [&](QCheckBox*& box, const char* name, const char* caption) {
            box = orderNamed(new QCheckBox(QString::fromUtf8(caption), frameOrder), name);
            o->addWidget(box);
        };
        check(chkPrintCM, "chkPrintCM", "打印尺码");
        check(chkPrintGroup, "chkPrintGroup", "按照商品类别打印");
        check(chkMergeCode, "chkMergeCode", "编码相同打印合并");
        check(chkBCard, "chkBCard", "开单时制作门卡");
        check(chkRelOper, "chkRelOper", "开单后添加消费");
        check(chkPrintOrder, "chkPrintOrder", "确定后打印");
        check(chkPriintDirect, "chkPriintDirect", "直接到打印机");
        check(chkFZUnit, "chkFZUnit", "多单位");
        check(chkShowFZInPut, "chkShowFZInPut", "辅助输入");
        check(chkGCLInPutType, "chkGCLInPutType", "显示尺码");
        check(chkShowCode, "chkShowCode", "显示编码");
        // Hidden for a start whatever the kind. Form_Load hides further boxes and shows
        // chkMergeCode only for property type 1.
        chkBCard->hide();
        chkRelOper->hide();
        chkPrintOrder->hide();
        // Stays empty here; Form_Load fills it with the report templates of the order's kind.
        cmbFile = orderNamed(new QComboBox(frameOrder), "cmbFile");
        cmbFile->setMinimumWidth(160);
        o->addWidget(new QLabel(QStringLiteral("打印模板"), frameOrder));
        o->addWidget(cmbFile);
        o->addStretch();
    }
    mid->addWidget(frameOrder);

    elcBottom = orderNamed(new mdlControl::ElasticPane(Qt::Horizontal, elcMain), "elcBottom");
    elcLeft = orderNamed(new mdlControl::ElasticPane(Qt::Vertical, elcBottom), "elcLeft");
    {
        auto* left = new QWidget(elcLeft);
        auto* l = new QVBoxLayout(left);
        l->setContentsMargins(0, 0, 0, 0);
        // Index 0 is the >> button and index 1 the << button.
        for (int i = 0; i < 2; ++i) {
            cmdSelect[size_t(i)] = orderNamed(new QPushButton(i == 0 ? QStringLiteral(">>") : QStringLiteral("<<"), left),
                                              "cmdSelect");
            cmdSelect[size_t(i)]->setProperty("Index", i);
        }
        cmdSelect[1]->hide(); // shown by the consumption commands that move places back
        grdLeft = orderNamed(new vgrid::FlexGrid(left), "grdLeft");
        // One row that is also the fixed one: a heading without data.
        grdLeft->SetRows(1);
        grdLeft->SetFixedRows(1);
        treeNavigate = orderNamed(new QTreeWidget(left), "treeNavigate");
        // Sits in the same column as grdLeft with the same stretch. While it is hidden, the grid
        // takes the whole height.
        treeNavigate->hide();
        auto* selectors = new QHBoxLayout;
        selectors->addWidget(cmdSelect[0]);
        selectors->addWidget(cmdSelect[1]);
        l->addLayout(selectors);
        l->addWidget(grdLeft, 1);
        l->addWidget(treeNavigate, 1);
    }
    // Second pane of elcBottom, after elcLeft, so its index there is 1. Its own children are
    // numbered in the same way by their order of creation.
    elcGrid = orderNamed(new mdlControl::ElasticPane(Qt::Vertical, elcBottom), "elcGrid");

    // Row 0 of elcGrid: the barcode and quick-entry frame.
    frameInput = orderNamed(new QFrame(elcGrid), "frameInput");
    // The keys named in this tip are handled in keyPressEvent, where F3 gives command 5 and F4
    // command 6; change both together.
    frameInput->setToolTip(QStringLiteral("F3定位条码输入,F4定位数量"));
    {
        auto* f = new QGridLayout(frameInput);
        f->setContentsMargins(2, 2, 2, 2);
        cmbSep = orderNamed(new QComboBox(frameInput), "cmbSep");
        cmbSep->addItems({QStringLiteral("Tab键"), QStringLiteral("逗号")});
        // Has to follow addItems, because filling an empty combo box selects its first entry. With
        // -1 no separator is chosen yet.
        cmbSep->setCurrentIndex(-1);
        chkBarCodeMode = orderNamed(new QCheckBox(QStringLiteral("带防伪码混合输入"), frameInput), "chkBarCodeMode");
        txtBarCode = orderNamed(new QLineEdit(frameInput), "txtBarCode");
        // Both buttons have the same parent, so Qt lets just one be on at a time. Neither is
        // checked here.
        optInputMode[0] = new QRadioButton(QStringLiteral("条码扫描模式"), frameInput);
        optInputMode[1] = new QRadioButton(QStringLiteral("手工模式"), frameInput);
        for (int i = 0; i < 2; ++i) {
            optInputMode[size_t(i)]->setObjectName(QStringLiteral("optInputMode"));
            optInputMode[size_t(i)]->setProperty("Index", i);
        }
        txtCLCode = orderNamed(new QLineEdit(frameInput), "txtCLCode");
        txtCLName = orderNamed(new QLineEdit(frameInput), "txtCLName");
        cmdBrow = orderNamed(new QPushButton(QStringLiteral("..."), frameInput), "cmdBrow");
        cmbUnit = orderNamed(new QComboBox(frameInput), "cmbUnit");
        txtAmount = orderNamed(new QLineEdit(frameInput), "txtAmount");
        txtPrice = orderNamed(new QLineEdit(frameInput), "txtPrice");
        f->addWidget(new QLabel(QStringLiteral("条码数量分隔符："), frameInput), 0, 0);
        f->addWidget(cmbSep, 0, 1);
        f->addWidget(chkBarCodeMode, 0, 2);
        f->addWidget(new QLabel(QStringLiteral("条码"), frameInput), 0, 3);
        // Spans columns 4 to 6, which leaves columns 7 and 8 to the two mode buttons.
        f->addWidget(txtBarCode, 0, 4, 1, 3);
        f->addWidget(optInputMode[0], 0, 7);
        f->addWidget(optInputMode[1], 0, 8);
        const char* captions[] = {"商品编码", "名称", "单位", "数量", "单价"};
        // Must keep the order of the captions above, since one index picks both.
        QWidget* boxes[] = {txtCLCode, txtCLName, cmbUnit, txtAmount, txtPrice};
        for (int i = 0; i < 5; ++i) {
            // Caption and box take a pair of columns: for i = 3 the caption stands in column 6 and
            // the box in column 7. The last box ends in column 9, so the browse button follows in
            // 10.
            f->addWidget(new QLabel(QString::fromUtf8(captions[i]), frameInput), 1, i * 2 - (i > 1 ? 0 : 0));
            f->addWidget(boxes[i], 1, i * 2 + 1);
        }
        f->addWidget(cmdBrow, 1, 10);
    }

    // Row 1: the line toolbars and the detail grid; row 2 its totals.
    auto* lines = new QWidget(elcGrid);
    {
        auto* l = new QVBoxLayout(lines);
        l->setContentsMargins(0, 0, 0, 0);
        auto* tools = new QHBoxLayout;
        tbrProp = orderNamed(new QToolBar(lines), "tbrProp");
        tbrRelOper = orderNamed(new QToolBar(lines), "tbrRelOper");
        fillOrderToolbar(tbrProp, kOrderProp);
        fillOrderToolbar(tbrRelOper, kOrderRel);
        auto* relMenu = new QMenu(tbrRelOper);
        relMenu->setObjectName(QStringLiteral("mnuRelOrder"));
        // Pairs of object name and caption. Form_Load picks the items to show by these names, so a
        // renamed one would stay hidden.
        const char* relItems[][2] = {{"preorder", "引用出入库商品"}, {"relcgjh", "引用采购计划"},
                                     {"relcgsq", "引用采购申请单"}, {"relxsdd", "引用销售订单"},
                                     {"relfksq", "引用付款申请"}};
        for (const auto& item : relItems)
            relMenu->addAction(QString::fromUtf8(item[1]))->setObjectName(QString::fromLatin1(item[0]));
        // Possible only now that tbrRelOper is filled, because ToolButton searches the actions
        // already present.
        ToolButton(QStringLiteral("relorder"))->setMenu(relMenu);
        // The size columns' items: hidden with their button, no command behind them.
        auto* sizeMenu = new QMenu(tbrRelOper);
        const char* sizeItems[][2] = {{"sizeset", "尺码组设置"}, {"colorset", "颜色组设置"}, {"testamount", "输入数量"}};
        for (const auto& item : sizeItems)
            sizeMenu->addAction(QString::fromUtf8(item[1]))->setObjectName(QString::fromLatin1(item[0]));
        for (QAction* a : tbrRelOper->actions())
            if (a->objectName() == QLatin1String("sizecols")) a->setMenu(sizeMenu);
        tools->addWidget(tbrProp);
        tools->addWidget(tbrRelOper);
        tools->addStretch();
        l->addLayout(tools);
        grdPage = orderNamed(new vgrid::FlexGrid(lines), "grdPage");
        l->addWidget(grdPage, 1);
    }
    grdSum = orderNamed(new vgrid::FlexGrid(elcGrid), "grdSum");
    // Capped in height because it holds a single row of totals; the room goes to the lines above.
    grdSum->setMaximumHeight(60);
    // Row 3: the side grid (scanned codes or approval steps) with its totals; row 4 attachments.
    auto* side = new QWidget(elcGrid);
    {
        auto* l = new QVBoxLayout(side);
        l->setContentsMargins(0, 0, 0, 0);
        grdDetail = orderNamed(new vgrid::FlexGrid(side), "grdDetail");
        grdDetailSum = orderNamed(new vgrid::FlexGrid(side), "grdDetailSum");
        grdDetailSum->setMaximumHeight(60);
        l->addWidget(grdDetail, 1);
        l->addWidget(grdDetailSum);
    }
    auto* attach = new QWidget(elcGrid);
    {
        auto* l = new QVBoxLayout(attach);
        l->setContentsMargins(0, 0, 0, 0);
        tbrPropEx = orderNamed(new QToolBar(attach), "tbrPropEx");
        lstProp = orderNamed(new QListWidget(attach), "lstProp");
        l->addWidget(tbrPropEx);
        l->addWidget(lstProp, 1);
    }
    // All four grids start with just a heading row. The two total grids are then changed to one
    // row without a heading, since that row carries the sums.
    for (vgrid::FlexGrid* g : {grdPage, grdSum, grdDetail, grdDetailSum}) {
        g->SetRows(1);
        g->SetFixedRows(1);
    }
    grdSum->SetRows(1);
    grdSum->SetFixedRows(0);
    grdDetailSum->SetRows(1);
    grdDetailSum->SetFixedRows(0);

    // Floating editors.
    dtPick = orderNamed(new QDateTimeEdit(grdPage->viewport()), "dtPick");
    dtPick->setCalendarPopup(true);
    dtPick->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    dtPick->hide();
    lblTip = orderLabel("lblTip", QString(), grdPage->viewport());
    lblTip->hide();
    for (int i = 0; i < 3; ++i) {
        // Belongs to frameLine but to no layout, so each box must be given a position and size
        // before it is shown.
        txtRemark[size_t(i)] = new QPlainTextEdit(frameLine);
        txtRemark[size_t(i)]->setObjectName(QStringLiteral("txtRemark"));
        txtRemark[size_t(i)]->setProperty("Index", i);
        txtRemark[size_t(i)]->hide();
    }
    // Makes two hidden labels owned by the window and returns the first. The local pointer is not
    // used further; the labels stay reachable by their names.
    auto* img = [this] {
        auto* up = orderLabel("imgBtnUp", QString(), this);
        auto* dn = orderLabel("imgBtnDn", QString(), this);
        up->hide();
        dn->hide();
        return up;
    }();
    (void)img;

    // The header and the lines share spare height in the proportion 2 to 5. Index 1, the status
    // and options, is given no factor.
    elcMain->setStretchFactor(0, 2);
    elcMain->setStretchFactor(2, 5);
    // Index 1 is elcGrid, so extra width goes to the lines and not to the selection pane on the
    // left.
    elcBottom->setStretchFactor(1, 1);
    // Index 1 is the pane with the line toolbars and grdPage; the entry frame above and the panes
    // below get no factor.
    elcGrid->setStretchFactor(1, 1);
}

// Returns the first action with this key, searching the three top toolbars before the two line
// toolbars, or null when there is none. For a repeated key such as Add, Auth or PrintPreview that
// is the button in tbrTop[0]. tbrPropEx is not searched.
QAction* dlgOrder::ToolButton(const QString& key) const {
    for (QToolBar* bar : {tbrTop[0], tbrTop[1], tbrTop[2], tbrProp, tbrRelOper})
        if (bar)
            for (QAction* a : bar->actions())
                if (a->objectName() == key) return a;
    return nullptr;
}
