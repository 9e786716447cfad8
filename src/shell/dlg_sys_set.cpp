/*
 * Builds the options window in code and maps tree keys to its pages. The constructor runs setupUi,
 * which creates the navigation tree, the pages and the buttons, and then buildOptions, which ties
 * the finished controls to their stored values. A page method returns a widget without a parent,
 * leaves its controls in the dialog's members, and setupUi hands the widget to TabMain. The order
 * counts: the connections need the controls of the pages, and pageInventory must run before
 * pageOperation because both append to chkAutoCKTip. PageOf relies on m_pages and the tabs having
 * the same order.
 */
#include "shell/dlg_sys_set.h"

#include "platform/grid/flex_grid.h"
#include "shell/color_settings.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Hands back the pointer it was given with its own type, so a control can be created, named and
// assigned to its member in one expression. The name becomes the Qt object name.
template <class W> W* sysSetNamed(W* w, const char* name) {
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

// Captions are char16_t literals, hence fromUtf16; the object name is plain Latin-1. The parent
// owns the box, so callers keep a bare pointer.
QCheckBox* sysSetCheck(QWidget* parent, const char* name, const char16_t* caption) {
    return sysSetNamed(new QCheckBox(QString::fromUtf16(caption), parent), name);
}

QLineEdit* sysSetEdit(QWidget* parent, const char* name) {
    return sysSetNamed(new QLineEdit(parent), name);
}

// An option group: buttons named name0, name1 … with their index as id.
QButtonGroup* sysSetOptions(QWidget* parent, QLayout* layout, const char* name,
                            std::initializer_list<const char16_t*> captions,
                            std::vector<QRadioButton*>& out) {
    // The group is exclusive by Qt's default and starts with no button checked; its checkedId() is
    // then -1, which SavedValue turns into "nothing to save".
    auto* group = new QButtonGroup(parent);
    int i = 0;
    for (const char16_t* c : captions) {
        auto* b = new QRadioButton(QString::fromUtf16(c), parent);
        b->setObjectName(QString::fromLatin1(name) + QString::number(i));
        // The id is what gets stored, so the order of the captions is part of the stored format:
        // the third caption of optEnter is saved as 2. Insert a caption in the middle and older
        // stored values select another button.
        group->addButton(b, i);
        layout->addWidget(b);
        // The vector is appended to and not cleared. Its index equals the button's id because it
        // is empty on entry, and setupUi relies on this when it uses optVersion.
        out.push_back(b);
        ++i;
    }
    return group;
}

// Only digits and Backspace reach a decimal-places box; text set another way is saved as its number.
class DigitKeysOnly : public QObject {
public:
    using QObject::QObject;

protected:
    // Returning true swallows the key before the box sees it, false lets it through. The watched
    // box is not looked at, so one object can serve several boxes.
    bool eventFilter(QObject* watched, QEvent* e) override {
        // This test also makes the cast below valid, as a KeyPress event is a QKeyEvent.
        if (e->type() != QEvent::KeyPress) return false;
        auto* k = static_cast<QKeyEvent*>(e);
        const QString text = k->text();
        // Backspace passes; Delete and the moves type no character, whatever text the desktop sends.
        if (k->key() == Qt::Key_Backspace || k->key() == Qt::Key_Delete) return false;
        // Keys without text, such as the arrows, pass. The test must also stand before at(0),
        // which needs a character to read.
        if (text.isEmpty()) return false;
        const QChar c = text.at(0);
        // The result is negated because true means "drop": '7' gives false and is typed, '.' or
        // '-' gives true and is lost.
        return !(c >= u'0' && c <= u'9');
    }
};

QLabel* sysSetLabel(QWidget* parent, const char* name, const char16_t* caption) {
    return sysSetNamed(new QLabel(QString::fromUtf16(caption), parent), name);
}

// A frame's column of captioned text boxes: each row a label and its box, named as given.
struct SysSetEditRow {
    // Address of the dialog's member pointer, so that sysSetEditRows can store the new box
    // straight into the dialog.
    QLineEdit** box;
    const char* boxName;
    const char* labelName;
    const char16_t* caption;
};
// Becomes the frame's layout, so the frame must not have one yet. The members behind row.box are
// set when this returns; pageVersion uses txtPwd right after the call.
void sysSetEditRows(QWidget* frame, std::initializer_list<SysSetEditRow> rows) {
    auto* g = new QGridLayout(frame);
    int r = 0;
    for (const SysSetEditRow& row : rows) {
        *row.box = sysSetEdit(frame, row.boxName);
        g->addWidget(sysSetLabel(frame, row.labelName, row.caption), r, 0);
        // The row number moves on here, at its last use, so that the label in column 0 and the box
        // in column 1 share a row.
        g->addWidget(*row.box, r++, 1);
    }
}

} // namespace

// setupUi has to come first: buildOptions copies the control pointers into the option table and
// indexes chkAutoCKTip and cmbPrint, which are empty until the pages exist.
dlgSysSet::dlgSysSet(QWidget* parent) : QDialog(parent) {
    setupUi();
    buildOptions();
}

// Nothing is freed by hand, since the controls, layouts and button groups have Qt parents and go
// with the dialog.
dlgSysSet::~dlgSysSet() = default;

void dlgSysSet::setupUi() {
    setObjectName(QStringLiteral("dlgSysSet"));
    setWindowTitle(QStringLiteral("系统选项"));
    treeNavigate = sysSetNamed(new QTreeWidget(this), "treeNavigate");
    treeNavigate->setHeaderHidden(true);
    treeNavigate->setMinimumWidth(150);
    treeNavigate->setMaximumWidth(200);
    lblCaption = sysSetNamed(new QLabel(this), "lblCaption");
    // A copy of the label's font is changed and set again, so the family and size stay as they
    // were and just the weight differs.
    QFont f = lblCaption->font();
    f.setBold(true);
    lblCaption->setFont(f);
    TabMain = sysSetNamed(new QTabWidget(this), "TabMain");
    // The tree alone switches the pages.
    TabMain->tabBar()->hide();
    // Position in this list is the tab index that PageOf returns: "01K" is 0, "04K" is 1, "02K" is
    // 2. The braces are evaluated from left to right, which makes pageInventory run before
    // pageOperation. The last page has an empty key, so no tree node can open it, yet its controls
    // exist for the option table.
    m_pages = {{QStringLiteral("01K"), pageInventory()}, {QStringLiteral("04K"), pageOperation()},
               {QStringLiteral("02K"), pageFiles()},     {QStringLiteral("03K"), pageColours()},
               {QStringLiteral("07K"), pageVersion()},   {QStringLiteral("08K"), pageKitchen()},
               {QStringLiteral("09K"), pageRemind()},    {QString(), pageNoNode()}};
    // addTab takes ownership of the page. Tabs go in strictly in list order; a tab added elsewhere
    // or in between would shift the indexes PageOf gives. The titles stay empty because the tab
    // bar is hidden.
    for (const auto& [key, page] : m_pages)
        TabMain->addTab(page, QString());

    cmdOK = sysSetNamed(new QPushButton(QStringLiteral("确  定"), this), "cmdOK");
    cmdCancel = sysSetNamed(new QPushButton(QStringLiteral("取  消"), this), "cmdCancel");
    cmdApply = sysSetNamed(new QPushButton(QStringLiteral("应用(&A)"), this), "cmdApply");
    // Push buttons in a QDialog are auto-default unless told otherwise, and Enter in a text box
    // could then press one of these three.
    for (QPushButton* b : {cmdOK, cmdCancel, cmdApply})
        b->setAutoDefault(false);

    auto* right = new QVBoxLayout;
    right->addWidget(lblCaption);
    right->addWidget(TabMain, 1);
    auto* top = new QHBoxLayout;
    top->addWidget(treeNavigate);
    top->addLayout(right, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);
    buttons->addWidget(cmdApply);
    auto* main = new QVBoxLayout(this);
    main->addLayout(top, 1);
    main->addLayout(buttons);
    resize(720, 520);

    // itemClicked reports clicks by the user, not setCurrentItem, so code that selects a node must
    // also call treeNavigate_NodeClick itself, as InitSetting does.
    connect(treeNavigate, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem* node, int) { treeNavigate_NodeClick(node); });
    // From here on the controls made by the page methods are used, such as cmdTest and optVersion,
    // so the connections must stay below the building of m_pages.
    connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
    connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
    connect(cmdApply, &QPushButton::clicked, this, [this] { cmdApply_Click(); });
    connect(cmdTest, &QPushButton::clicked, this, [this] { cmdTest_Click(); });
    connect(cmdSetBackColor, &QPushButton::clicked, this, [this] { cmdSetBackColor_Click(); });
    connect(cmdResetColor, &QPushButton::clicked, this, [this] { cmdResetColor_Click(); });
    // One change of edition toggles both buttons and runs the handler twice. That does no harm, as
    // it just reads the state of button 1 and sets visibility from it.
    for (QRadioButton* b : optVersion)
        connect(b, &QRadioButton::toggled, this, [this] { optVersion_Click(); });
    // The two stock-shortage boxes show one value.
    for (int i = 0; i < 2; ++i)
        connect(chkAutoCKTip[i], &QCheckBox::clicked, this,
                [this, i](bool on) { chkAutoCKTip[1 - i]->setChecked(on); });
    // toggled, unlike clicked, also fires when loading sets the box. It stays silent when the
    // state does not change, so loadKitchen sets the visibility once by itself.
    connect(chkPrintAfter, &QCheckBox::toggled, this, [this](bool on) { framePrintByType->setVisible(!on); });
}

// Three columns: the first rows hold single fields, and each frame below spans the full width.
// Values are not read here; InitSetting fills the controls later through the option table.
QWidget* dlgSysSet::pageInventory() {
    auto* page = new QWidget;
    auto* grid = new QGridLayout(page);
    cmbBarCodeMode = sysSetNamed(new QComboBox(page), "cmbBarCodeMode");
    // Editable, so a stored format that is not among the listed ones can still be shown and saved.
    cmbBarCodeMode->setEditable(true);
    lblBarCodeNote = sysSetLabel(page, "lblBarCodeNote", u"W商品代码 E表示金额码 N表示重量码 C表示校验码");
    txtCess = sysSetEdit(page, "txtCess");
    grid->addWidget(sysSetLabel(page, "lblBarCodeMode", u"电子秤条码格式"), 0, 0);
    grid->addWidget(cmbBarCodeMode, 0, 1);
    grid->addWidget(lblBarCodeNote, 0, 2);
    grid->addWidget(sysSetLabel(page, "lblCess", u"缺省税率(%)"), 1, 0);
    grid->addWidget(txtCess, 1, 1);

    frameGoodsPrice = sysSetNamed(new QGroupBox(QStringLiteral("商品成本计算方式"), page), "frameGoodsPrice");
    auto* priceLayout = new QHBoxLayout(frameGoodsPrice);
    grpGoodsPriceCalcType = sysSetOptions(frameGoodsPrice, priceLayout, "optGoodsPriceCalcType",
                                          {u"固定单价", u"采用加权平均", u"平均价"}, optGoodsPriceCalcType);
    grid->addWidget(frameGoodsPrice, 2, 0, 1, 3);

    frameDecimal = sysSetNamed(new QGroupBox(QStringLiteral("工程量/金额 小数点位数"), page), "frameDecimal");
    auto* decimals = new QHBoxLayout(frameDecimal);
    txtAmountDecimalLen = sysSetEdit(frameDecimal, "txtAmountDecimalLen");
    txtMoneyDecimalLen = sysSetEdit(frameDecimal, "txtMoneyDecimalLen");
    // One filter serves both boxes. It belongs to the dialog and therefore lives as long as they
    // do.
    auto* digits = new DigitKeysOnly(this);
    txtAmountDecimalLen->installEventFilter(digits);
    txtMoneyDecimalLen->installEventFilter(digits);
    decimals->addWidget(sysSetLabel(frameDecimal, "lblAmountDecimalLen", u"工程量小数点位数："));
    decimals->addWidget(txtAmountDecimalLen);
    decimals->addWidget(sysSetLabel(frameDecimal, "lblMoneyDecimalLen", u"金额小数点位数："));
    decimals->addWidget(txtMoneyDecimalLen);
    grid->addWidget(frameDecimal, 3, 0, 1, 3);

    frameStock = sysSetNamed(new QGroupBox(QStringLiteral("仓库选项设置"), page), "frameStock");
    auto* stock = new QGridLayout(frameStock);
    chkAllowFKCJZ = sysSetCheck(frameStock, "chkAllowFKCJZ", u"期末允许负库存结账");
    chkAllowZeroKC = sysSetCheck(frameStock, "chkAllowZeroKC", u"允许负库存出库");
    chkTHAutoCalcDD = sysSetCheck(frameStock, "chkTHAutoCalcDD", u"退货时自动计算订单执行量");
    chkAutoBuildLLD = sysSetCheck(frameStock, "chkAutoBuildLLD", u"采购入库时自动生成领料单");
    chkPrintExec = sysSetCheck(frameStock, "chkPrintExec", u"单据打印后自动变为执行状态");
    // First entry of chkAutoCKTip, index 0; pageOperation adds index 1. The option table is bound
    // to index 0.
    chkAutoCKTip.push_back(sysSetCheck(frameStock, "chkAutoCKTip", u"当前库存不足时自动提醒"));
    // Counts the boxes into two columns: i / 2 is the row and i % 2 the column, so chkAutoCKTip[0]
    // with i = 5 lands in row 2, column 1. The comma expression raises i after the cell has been
    // worked out.
    int i = 0;
    for (QCheckBox* c :
         {chkAllowFKCJZ, chkAllowZeroKC, chkTHAutoCalcDD, chkAutoBuildLLD, chkPrintExec, chkAutoCKTip[0]})
        stock->addWidget(c, i / 2, i % 2), ++i;
    grid->addWidget(frameStock, 4, 0, 1, 3);

    frameOrder = sysSetNamed(new QGroupBox(QStringLiteral("制作单据选项"), page), "frameOrder");
    auto* order = new QGridLayout(frameOrder);
    chkNeedAudit = sysSetCheck(frameOrder, "chkNeedAudit", u"单据过帐前需要审核");
    chkAuditSame = sysSetCheck(frameOrder, "chkAuditSame", u"单据审核和反审必须是同一个人");
    chkAllowSameMakeOrder = sysSetCheck(frameOrder, "chkAllowSameMakeOrder", u"单据制单和审核可以是同一个人");
    chkOnlySeeMe = sysSetCheck(frameOrder, "chkOnlySeeMe", u"无审核权限仅能看自己开单");
    chkYYCheck = sysSetCheck(frameOrder, "chkYYCheck", u"引用订单时只能引用审核");
    chkDelState = sysSetCheck(frameOrder, "chkDelState", u"单据不允许删除，自动作废");
    chkPrintOne = sysSetCheck(frameOrder, "chkPrintOne", u"非管理员权限不允许多次打印");
    // Restarted for the second frame. With seven boxes the last one, i = 6, stands alone in row 3,
    // column 0.
    i = 0;
    for (QCheckBox* c : {chkNeedAudit, chkAuditSame, chkAllowSameMakeOrder, chkOnlySeeMe, chkYYCheck,
                         chkDelState, chkPrintOne})
        order->addWidget(c, i / 2, i % 2), ++i;
    grid->addWidget(frameOrder, 5, 0, 1, 3);
    // Row 6 is empty and takes the spare height, which keeps the frames together at the top.
    grid->setRowStretch(6, 1);
    return page;
}

QWidget* dlgSysSet::pageOperation() {
    auto* page = new QWidget;
    auto* grid = new QGridLayout(page);
    frameConsume = sysSetNamed(new QGroupBox(QStringLiteral("消费设置"), page), "frameConsume");
    auto* consume = new QGridLayout(frameConsume);
    // Still empty here; InitSetting fills this list and cmbDept from the data links. Both are
    // editable, so a saved text shows even when the list could not be filled.
    cmbCK = sysSetNamed(new QComboBox(frameConsume), "cmbCK");
    cmbCK->setEditable(true);
    cmbDept = sysSetNamed(new QComboBox(frameConsume), "cmbDept");
    cmbDept->setEditable(true);
    // Not editable and saved as an index. FormLoad has to add its items before the options are
    // loaded, since an index outside the list is refused.
    cmbDftPriceType = sysSetNamed(new QComboBox(frameConsume), "cmbDftPriceType");
    // Second entry of chkAutoCKTip. setupUi mirrors the two boxes through clicked, which
    // setChecked does not emit, so copying the state to the other box does not bounce back. A
    // change made in code is therefore not mirrored and must be copied by hand.
    chkAutoCKTip.push_back(sysSetCheck(frameConsume, "chkAutoCKTip", u"在消费时 当前库存不足时自动提醒"));
    consume->addWidget(sysSetLabel(frameConsume, "lblCK", u"默认仓库"), 0, 0);
    consume->addWidget(cmbCK, 0, 1);
    consume->addWidget(sysSetLabel(frameConsume, "lblDept", u"当前部门"), 0, 2);
    consume->addWidget(cmbDept, 0, 3);
    consume->addWidget(sysSetLabel(frameConsume, "lblDftPriceType", u"默认售价"), 1, 0);
    consume->addWidget(cmbDftPriceType, 1, 1);
    consume->addWidget(chkAutoCKTip[1], 1, 2, 1, 2);
    grid->addWidget(frameConsume, 0, 0, 1, 4);

    txtZDDays = sysSetEdit(page, "txtZDDays");
    txtWHDays = sysSetEdit(page, "txtWHDays");
    chkUseZRDaysLY = sysSetCheck(page, "chkUseZRDaysLY", u"利用天数是否为自然天数");
    chkUseZRDaysWH = sysSetCheck(page, "chkUseZRDaysWH", u"完好天数是否为自然天数");
    grid->addWidget(sysSetLabel(page, "lblZDDays", u"每月制度总天数"), 1, 0);
    grid->addWidget(txtZDDays, 1, 1);
    grid->addWidget(chkUseZRDaysLY, 1, 2, 1, 2);
    grid->addWidget(sysSetLabel(page, "lblWHDays", u"每月完好总天数"), 2, 0);
    grid->addWidget(txtWHDays, 2, 1);
    grid->addWidget(chkUseZRDaysWH, 2, 2, 1, 2);

    chkAutoLog = sysSetCheck(page, "chkAutoLog", u"记录用户所有增加修改删除记录日志");
    chkShowSysIcon = sysSetCheck(page, "chkShowSysIcon", u"程序关闭时自动添加到托盘");
    chkAllowAppend = sysSetCheck(page, "chkAllowAppend", u"按向下按钮自动增加一空白行");
    chkMergeDeptGroup = sysSetCheck(page, "chkMergeDeptGroup", u"人事资料部门和分组合并");
    grid->addWidget(chkAutoLog, 3, 0, 1, 2);
    grid->addWidget(chkShowSysIcon, 3, 2, 1, 2);
    frameEnter = sysSetNamed(new QGroupBox(QStringLiteral("按 Enter 键光标移动方向"), page), "frameEnter");
    auto* enter = new QGridLayout(frameEnter);
    auto* enterRow = new QHBoxLayout;
    // The ids 0 to 3 are stored as KeyEnter. The buttons already have the frame as parent;
    // enterRow merely arranges them and is nested into the frame's grid afterwards.
    grpEnter = sysSetOptions(
        frameEnter, enterRow, "optEnter",
        {u"【编码】-【数量】", u"【编码】-【数量】-【单价】", u"移动到下一列", u"不移动"}, optEnter);
    enter->addLayout(enterRow, 0, 0);
    grid->addWidget(frameEnter, 4, 0, 1, 4);
    grid->addWidget(chkAllowAppend, 5, 0, 1, 2);
    grid->addWidget(chkMergeDeptGroup, 5, 2, 1, 2);
    grid->setRowStretch(6, 1);
    return page;
}

QWidget* dlgSysSet::pageFiles() {
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    chkFileSaveDB = sysSetCheck(page, "chkFileSaveDB", u"网络版文件内容存入到数据库中");
    chkUseServerShare = sysSetCheck(page, "chkUseServerShare", u"使用文件服务器共享");
    txtServerSharePath = sysSetEdit(page, "txtServerSharePath");
    v->addWidget(chkFileSaveDB);
    auto* share = new QHBoxLayout;
    share->addWidget(chkUseServerShare);
    share->addWidget(txtServerSharePath, 1);
    v->addLayout(share);

    frameFilePath = sysSetNamed(new QGroupBox(QStringLiteral("默认文件位置"), page), "frameFilePath");
    auto* paths = new QVBoxLayout(frameFilePath);
    grdFilePath = sysSetNamed(new vgrid::FlexGrid(frameFilePath), "grdFilePath");
    grdFilePath->SetCols(2);
    grdFilePath->SetFixedCols(0);
    grdFilePath->SetFixedRows(1);
    // Just the heading row for now; loadFilePaths adds one row per folder.
    grdFilePath->SetRows(1);
    // The handlers recognise the folder column by its key "FilePath", not by its number, so
    // columns can move as long as the keys stay with them.
    grdFilePath->SetColKey(0, QStringLiteral("Name"));
    grdFilePath->SetColKey(1, QStringLiteral("FilePath"));
    grdFilePath->SetTextMatrix(0, 0, QStringLiteral("名称"));
    grdFilePath->SetTextMatrix(0, 1, QStringLiteral("文件位置"));
    grdFilePath->SetColWidth(0, 1500);
    grdFilePath->SetColWidth(1, 5200);
    grdFilePath->SetEditable(2);
    paths->addWidget(grdFilePath);
    v->addWidget(frameFilePath, 1);
    // Refuses editing in the name column by setting cancel, which returns to the grid by reference
    // and so needs a direct connection. For the folder column the combo list is set to "..."
    // before the edit starts, and a click on the cell button goes to grdFilePath_CellButtonClick.
    connect(grdFilePath, &vgrid::FlexGrid::BeforeEdit, this, [this](int, int col, bool& cancel) {
        if (grdFilePath->ColKey(col) != QLatin1String("FilePath")) {
            cancel = true;
            return;
        }
        grdFilePath->SetComboList(QStringLiteral("..."));
    });
    connect(grdFilePath, &vgrid::FlexGrid::CellButtonClick, this,
            [this](int row, int col) { grdFilePath_CellButtonClick(row, col); });

    frameFileServer = sysSetNamed(
        new QGroupBox(QStringLiteral("文件服务设置(设置FTP需要有相应的FTP服务)"), page), "frameFileServer");
    auto* server = new QGridLayout(frameFileServer);
    auto* modes = new QHBoxLayout;
    server->addWidget(sysSetLabel(frameFileServer, "lblImgSaveMode", u"图片保存模式"), 0, 0);
    grpImgSaveMode = sysSetOptions(frameFileServer, modes, "optImgSaveMode", {u"文件模式", u"FTP模式保存"},
                                   optImgSaveMode);
    server->addLayout(modes, 0, 1, 1, 3);
    txtServerFTP = sysSetEdit(frameFileServer, "txtServerFTP");
    txtServerHttp = sysSetEdit(frameFileServer, "txtServerHttp");
    txtFtpUser = sysSetEdit(frameFileServer, "txtFtpUser");
    txtFtpPwd = sysSetEdit(frameFileServer, "txtFtpPwd");
    // Password echo changes the display alone; text() still returns what was typed, and SavedValue
    // reads that.
    txtFtpPwd->setEchoMode(QLineEdit::Password);
    // Saved as an index into the items FormLoad adds, so their order is part of the stored format.
    cmbImgPath = sysSetNamed(new QComboBox(frameFileServer), "cmbImgPath");
    server->addWidget(sysSetLabel(frameFileServer, "lblServerFTP", u"FTP服务器"), 1, 0);
    server->addWidget(txtServerFTP, 1, 1);
    server->addWidget(sysSetLabel(frameFileServer, "lblServerHttp", u"HTTP服务器"), 1, 2);
    server->addWidget(txtServerHttp, 1, 3);
    server->addWidget(sysSetLabel(frameFileServer, "lblFtpUser", u"FTP用户名"), 2, 0);
    server->addWidget(txtFtpUser, 2, 1);
    server->addWidget(sysSetLabel(frameFileServer, "lblFtpPwd", u"FTP密码"), 2, 2);
    server->addWidget(txtFtpPwd, 2, 3);
    server->addWidget(sysSetLabel(frameFileServer, "lblImgPath", u"上传路径"), 3, 0);
    server->addWidget(cmbImgPath, 3, 1);
    v->addWidget(frameFileServer);
    // Hiding the frame explicitly keeps it hidden when its page is shown. Its controls still have
    // to be built, because the option table points to them.
    frameFileServer->hide();
    return page;
}

QWidget* dlgSysSet::pageColours() {
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    frameColor = sysSetNamed(new QGroupBox(page), "frameColor");
    auto* c = new QGridLayout(frameColor);
    grdColor = sysSetNamed(new vgrid::FlexGrid(frameColor), "grdColor");
    cmdSetBackColor =
        sysSetNamed(new QPushButton(QStringLiteral("设置背景色"), frameColor), "cmdSetBackColor");
    cmdResetColor =
        sysSetNamed(new QPushButton(QStringLiteral("恢复默认颜色(&R)"), frameColor), "cmdResetColor");
    lblFontSize = sysSetLabel(frameColor, "lblFontSize", u"字体");
    cmbFontSize = sysSetNamed(new QComboBox(frameColor), "cmbFontSize");
    cmbFontSize->setEditable(true);
    c->addWidget(grdColor, 0, 0, 1, 5);
    c->addWidget(cmdSetBackColor, 1, 0);
    c->addWidget(cmdResetColor, 1, 1);
    c->addWidget(lblFontSize, 1, 3);
    c->addWidget(cmbFontSize, 1, 4);
    v->addWidget(frameColor, 1);
    // The picked colour stays in the grid until Apply, where SaveSysSetting passes the same grid
    // to SaveColorSetting.
    connect(grdColor, &vgrid::FlexGrid::CellButtonClick, this, [this](int row, int col) {
        IsChangeColor = true;
        qint32 chosen = 0;
        mdlColor::PickGridColor(*grdColor, row, col, chosen);
        cmdApply->setEnabled(true);
    });
    return page;
}

QWidget* dlgSysSet::pageVersion() {
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    frameVersion = sysSetNamed(new QGroupBox(QStringLiteral("版本"), page), "frameVersion");
    auto* versions = new QHBoxLayout(frameVersion);
    // Id 0 is SQLite and id 1 PostgreSQL. The id is saved as DBType, and optVersion_Click shows
    // the connection fields for button 1, so the two captions must keep their order.
    grpVersion = sysSetOptions(frameVersion, versions, "optVersion",
                               {u"单机版(SQLite)", u"网络版(PostgreSQL)"}, optVersion);
    v->addWidget(frameVersion);
    frameConnect = sysSetNamed(new QGroupBox(QStringLiteral("连接设置"), page), "frameConnect");
    // The four members are filled through their addresses. Password echo can be set below because
    // the boxes exist as soon as the call returns.
    sysSetEditRows(frameConnect, {{&txtServer, "txtServer", "lblServer", u"数据库服务器:"},
                                  {&txtDBName, "txtDBName", "lblDBName", u"项目库:"},
                                  {&txtUserName, "txtUserName", "lblUserName", u"用户名："},
                                  {&txtPwd, "txtPwd", "lblPwd", u"密码："}});
    txtPwd->setEchoMode(QLineEdit::Password);
    v->addWidget(frameConnect);
    cmdTest = sysSetNamed(new QPushButton(QStringLiteral("测试连接"), page), "cmdTest");
    auto* testRow = new QHBoxLayout;
    testRow->addStretch(1);
    testRow->addWidget(cmdTest);
    v->addLayout(testRow);

    frameSoftVer = sysSetNamed(new QGroupBox(QStringLiteral("软件升级存放目录"), page), "frameSoftVer");
    sysSetEditRows(frameSoftVer, {{&txtSoftVerDB, "txtSoftVerDB", "lblSoftVerDB", u"数据库中软件版本号"},
                                  {&txtSoftVerPath, "txtSoftVerPath", "lblSoftVerPath", u"升级软件存放目录"},
                                  {&txtSoftVerUser, "txtSoftVerUser", "lblSoftVerUser", u"用户名："},
                                  {&txtSoftVerPwd, "txtSoftVerPwd", "lblSoftVerPwd", u"密码："}});
    txtSoftVerPwd->setEchoMode(QLineEdit::Password);
    v->addWidget(frameSoftVer);
    frameSoftVer->hide();
    v->addStretch(1);
    return page;
}

// Built for every product, even where the tree has no node for it: buildOptions binds
// chkPrintAfter, chkPrintByType and both entries of cmbPrint in any case.
QWidget* dlgSysSet::pageKitchen() {
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    chkPrintAfter = sysSetCheck(page, "chkPrintAfter", u"启用统一后厨打印");
    v->addWidget(chkPrintAfter);
    auto* printers = new QGridLayout;
    // Index 0 is the front-desk printer and index 1 the kitchen printer, as the labels below and
    // the option keys PrinterDftNamePre and PrinterDftNameAfter expect.
    for (int i = 0; i < 2; ++i) {
        auto* box = new QComboBox(page);
        box->setObjectName(QStringLiteral("cmbPrint%1").arg(i));
        cmbPrint.push_back(box);
    }
    printers->addWidget(sysSetLabel(page, "lblPrintPre", u"前台打印机"), 0, 0);
    printers->addWidget(cmbPrint[0], 0, 1);
    printers->addWidget(sysSetLabel(page, "lblPrintAfter", u"后厨打印机"), 1, 0);
    printers->addWidget(cmbPrint[1], 1, 1);
    v->addLayout(printers);
    framePrintByType = sysSetNamed(new QGroupBox(page), "framePrintByType");
    auto* byType = new QVBoxLayout(framePrintByType);
    chkPrintByType = sysSetCheck(framePrintByType, "chkPrintByType", u"按照商品类别设置后厨打印");
    // Columns, headings and rows are set up in loadKitchen, which runs for the products with a
    // kitchen page.
    grdPrint = sysSetNamed(new vgrid::FlexGrid(framePrintByType), "grdPrint");
    byType->addWidget(chkPrintByType);
    byType->addWidget(grdPrint, 1);
    v->addWidget(framePrintByType, 1);
    return page;
}

// These three options are loaded ahead of the others and are stored under keys that end in the
// product number.
QWidget* dlgSysSet::pageRemind() {
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    chkShowRemind = sysSetCheck(page, "chkShowRemind", u"软件启动后自动显示提醒内容");
    chkRemindMinutes = sysSetCheck(page, "chkRemindMinutes", u"自动显示提醒内容每间隔");
    txtRemindMinutes = sysSetEdit(page, "txtRemindMinutes");
    v->addWidget(chkShowRemind);
    auto* row = new QHBoxLayout;
    row->addWidget(chkRemindMinutes);
    row->addWidget(txtRemindMinutes);
    row->addWidget(sysSetLabel(page, "lblRemindMinutes", u"分钟再提示"));
    row->addStretch(1);
    v->addLayout(row);
    v->addStretch(1);
    return page;
}

// Reached by no tree key, but its check boxes are ordinary parameter options: they are loaded from
// the session and written back by Apply like those of a visible page.
QWidget* dlgSysSet::pageNoNode() {
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    framePerm = sysSetNamed(new QGroupBox(QStringLiteral("权限控制"), page), "framePerm");
    auto* perm = new QVBoxLayout(framePerm);
    chkPrintFlagAuth = sysSetCheck(framePerm, "chkPrintFlagAuth", u"单据未完成最后审批流程不允许打印");
    chkOnlySeeDept = sysSetCheck(framePerm, "chkOnlySeeDept", u"无单据审核权限只能看本部门资料");
    chkOnlyOperMe = sysSetCheck(framePerm, "chkOnlyOperMe", u"无审核权限仅能修改删除自己的单据");
    for (QCheckBox* c : {chkPrintFlagAuth, chkOnlySeeDept, chkOnlyOperMe})
        perm->addWidget(c);
    frameDept = sysSetNamed(new QGroupBox(QStringLiteral("部门选项"), page), "frameDept");
    auto* dept = new QVBoxLayout(frameDept);
    chkUseSysGDept = sysSetCheck(frameDept, "chkUseSysGDept", u"使用用户分组作为部门资料");
    chkUseDftDept = sysSetCheck(frameDept, "chkUseDftDept", u"使用用户所在部门作为缺省部门");
    dept->addWidget(chkUseSysGDept);
    dept->addWidget(chkUseDftDept);
    v->addWidget(framePerm);
    v->addWidget(frameDept);
    v->addStretch(1);
    return page;
}

// Linear search by key; the result can be passed straight to TabMain. "09K" gives 6, while the
// tree's root keys "0K" and "1K" have no page and give -1. An empty key is refused, as it would
// otherwise match the last page, index 7.
int dlgSysSet::PageOf(const QString& key) const {
    for (int i = 0; i < int(m_pages.size()); ++i)
        if (!key.isEmpty() && m_pages[i].first == key) return i;
    return -1;
}
