// The designer window: its panes and toolbars, set-up by the callers, loading, closing and the
// window's own commands.
#include "design/dlg_db_style.h"

#include "app/app_links.h"
#include "app/main_window_link.h"
#include "app/pane_sizes.h"
#include "app/session.h"
#include "app/tool_buttons.h"
#include "app/toolbar_keys.h"
#include "app/window_placement.h"
#include "core/error_block.h"
#include "core/msg_box.h"
#include "core/settings_store.h"
#include "data/dlg_grid_set.h"
#include "data/grid_apply.h"
#include "design/kind_styles.h"
#include "platform/db/db_error.h"
#include "platform/db/recordset.h"
#include "platform/db/vollex11_conn.h"
#include "platform/grid/flex_grid.h"
#include "records/input/dlg_input_ex.h"
#include "records/records_links.h"
#include "security/perm_check.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QCursor>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSplitter>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

const QString kGroupNote = QStringLiteral("注意 对于分组ID( GroupID )在设计字段时注意，注意不要随便删除！");
const QString kTabSetting = QStringLiteral("dlgDBStyleTabPropEx");
const QString kSplitSetting = QStringLiteral("dlgDBStyleelcProp");
// Must match the order of the addTab calls in setupUi: field information is 0, default reports 1
// and formulas 2. A tab inserted before the formulas would make Load hide the wrong page.
constexpr int kTabFunc = 2;

// Runs a modal window the way the record windows do (tests drive it through the same link).
void runModal(QDialog& dlg) {
    // Taken by reference and tested first, so that an unset link falls back to the dialog's own
    // loop.
    if (const auto& run = mdlLinks::Records().runModal)
        run(dlg);
    else
        dlg.exec();
}

} // namespace

namespace mdlDesign {

bool AdminRefused() {
    // Refuses only when both permissions are denied; a user denied 1073 but allowed 1249 gets
    // through. The message is shown here, so a caller only has to stop.
    if (!mdlSystem::IsOperDenied(1073, 1) && !mdlSystem::IsOperDenied(1249, 1)) return false;
    MsgBox(
        QStringLiteral("您没有权限执行此项操作，只有管理员才有此权限！在【文件】-【操作员管理】或【用户管理】"
                       "可以设置权限管理！"),
        vbExclamation);
    return true;
}

} // namespace mdlDesign

dlgDBStyle::dlgDBStyle(QWidget* parent) : QDialog(parent) {
    setupUi();
}

dlgDBStyle::~dlgDBStyle() = default;

// Builds the panes from top to bottom and connects the signals last, so that no handler runs while
// a widget it needs is still missing. Nothing kind-specific is loaded here; that waits for Load.
void dlgDBStyle::setupUi() {
    setObjectName(QStringLiteral("dlgDBStyle"));
    setWindowTitle(QStringLiteral("数据字段设置"));
    setSizeGripEnabled(true);
    resize(900, 640);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(4, 4, 4, 4);

    tbrToolBar = new QToolBar(this);
    tbrToolBar->setObjectName(QStringLiteral("tbrToolBar"));
    tbrToolBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // "Add" and "Delete" are offered and do nothing.
    mdlControl::AddToolButtons(
        tbrToolBar,
        {{"预览", "PrintPreview", QStyle::SP_FileDialogContentsView, "预览窗体", false},
         {"增加", "Add", QStyle::SP_FileIcon},
         {"删除", "Delete", QStyle::SP_TrashIcon},
         {"确定", "OK", QStyle::SP_DialogOkButton},
         {"帮助", "Help", QStyle::SP_DialogHelpButton},
         {"关闭", "Close", QStyle::SP_DialogCloseButton, "关闭窗口"}},
        [this](const QString& key) { tbrToolBar_ButtonClick(key); });
    root->addWidget(tbrToolBar);

    elcMain = new QSplitter(Qt::Vertical, this);
    elcMain->setObjectName(QStringLiteral("elcMain"));
    root->addWidget(elcMain, 1);

    elcTop = new QWidget(elcMain);
    elcTop->setObjectName(QStringLiteral("elcTop"));
    auto* top = new QVBoxLayout(elcTop);
    top->setContentsMargins(0, 0, 0, 0);
    auto* band = new QHBoxLayout;
    Label1 = new QLabel(kGroupNote, elcTop);
    Label1->setObjectName(QStringLiteral("Label1"));
    band->addWidget(Label1, 1);
    cmbType = new QComboBox(elcTop);
    cmbType->setObjectName(QStringLiteral("cmbType"));
    cmbType->setMinimumWidth(160);
    band->addWidget(cmbType);
    tbrTop2 = new QToolBar(elcTop);
    tbrTop2->setObjectName(QStringLiteral("tbrTop2"));
    mdlControl::AddToolButtons(tbrTop2, {{"网格设置", "GridSet"}},
                               [this](const QString& key) { tbrTop2_ButtonClick(key); });
    band->addWidget(tbrTop2);
    top->addLayout(band);
    grdPage = new vgrid::FlexGrid(elcTop);
    grdPage->setObjectName(QStringLiteral("grdPage"));
    grdPage->SetEditable(2);
    top->addWidget(grdPage, 1);
    elcMain->addWidget(elcTop);

    TabPropEx = new QTabWidget(elcMain);
    TabPropEx->setObjectName(QStringLiteral("TabPropEx"));
    elcProp = new QSplitter(Qt::Horizontal, TabPropEx);
    elcProp->setObjectName(QStringLiteral("elcProp"));
    grdField = new vgrid::FlexGrid(elcProp);
    grdField->setObjectName(QStringLiteral("grdField"));
    grdPropEx = new vgrid::FlexGrid(elcProp);
    grdPropEx->setObjectName(QStringLiteral("grdPropEx"));
    elcProp->addWidget(grdField);
    elcProp->addWidget(grdPropEx);
    // Called only once both grids exist inside the splitter.
    setupLayoutGrid();
    setupPropSheet();
    // Extra width is shared 3 to 1: of 400 added pixels about 300 go to the field grid and 100 to
    // the property sheet.
    elcProp->setStretchFactor(0, 3);
    elcProp->setStretchFactor(1, 1);
    TabPropEx->addTab(elcProp, QStringLiteral("字段信息"));

    pageRpt = new QWidget(TabPropEx);
    pageRpt->setObjectName(QStringLiteral("pageRpt"));
    auto* rpt = new QVBoxLayout(pageRpt);
    rpt->setContentsMargins(0, 0, 0, 0);
    tbrTop = new QToolBar(pageRpt);
    tbrTop->setObjectName(QStringLiteral("tbrTop"));
    // Edit, Save, Print, Cancel and Set are offered and do nothing.
    mdlControl::AddToolButtons(tbrTop,
                               {{"增加", "Add", QStyle::SP_FileIcon},
                                {"修改", "Edit", QStyle::SP_CustomBase},
                                {"删除", "Delete", QStyle::SP_TrashIcon},
                                {"导出", "Export", QStyle::SP_DialogSaveButton, "导出到Excel"},
                                {"顶部", "Top", QStyle::SP_ArrowUp},
                                {"向上", "Up", QStyle::SP_ArrowUp},
                                {"向下", "Down", QStyle::SP_ArrowDown},
                                {"底部", "Bottom", QStyle::SP_ArrowDown},
                                {"保存", "Save", QStyle::SP_CustomBase},
                                {"打印", "PrintPreview", QStyle::SP_CustomBase},
                                {"取消", "Cancel", QStyle::SP_CustomBase},
                                {"设置", "Set", QStyle::SP_CustomBase},
                                {"退出", "Exit", QStyle::SP_DialogCloseButton}},
                               [this](const QString& key) { tbrTop_ButtonClick(key); });
    rpt->addWidget(tbrTop);
    grdProp = new vgrid::FlexGrid(pageRpt);
    grdProp->setObjectName(QStringLiteral("grdProp"));
    grdProp->SetEditable(2);
    rpt->addWidget(grdProp, 1);
    TabPropEx->addTab(pageRpt, QStringLiteral("缺省报表"));

    elcFunc = new QWidget(TabPropEx);
    elcFunc->setObjectName(QStringLiteral("elcFunc"));
    auto* func = new QVBoxLayout(elcFunc);
    auto* calc = new QHBoxLayout;
    calc->addWidget(new QLabel(QStringLiteral("计算字段"), elcFunc));
    txtFieldListCalc = new QLineEdit(elcFunc);
    txtFieldListCalc->setObjectName(QStringLiteral("txtFieldListCalc"));
    calc->addWidget(txtFieldListCalc, 1);
    func->addLayout(calc);
    func->addWidget(new QLabel(QStringLiteral("执行参数等式注意用;分开"), elcFunc));
    txtFuncList = new QPlainTextEdit(elcFunc);
    txtFuncList->setObjectName(QStringLiteral("txtFuncList"));
    func->addWidget(txtFuncList, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    cmdCheck = new QPushButton(QStringLiteral("检查公式"), elcFunc);
    cmdCheck->setObjectName(QStringLiteral("cmdCheck"));
    // The formulas are stored as typed and never checked here: the button does nothing.
    cmdSave = new QPushButton(QStringLiteral("保存公式"), elcFunc);
    cmdSave->setObjectName(QStringLiteral("cmdSave"));
    buttons->addWidget(cmdCheck);
    buttons->addWidget(cmdSave);
    func->addLayout(buttons);
    TabPropEx->addTab(elcFunc, QStringLiteral("计算公式"));
    elcMain->addWidget(TabPropEx);
    // Extra height goes one part to the list of kinds and two parts to the tabs.
    elcMain->setStretchFactor(0, 1);
    elcMain->setStretchFactor(1, 2);

    lblMsg = new QLabel(this);
    lblMsg->setObjectName(QStringLiteral("lblMsg"));
    root->addWidget(lblMsg);

    // The activated signal comes only from a choice by the user, so filling the box or setting its
    // index in code does not run the handler.
    connect(cmbType, &QComboBox::activated, this, [this](int) { cmbType_Click(); });
    connect(grdPage, &vgrid::FlexGrid::AfterRowColChange, this, &dlgDBStyle::grdPage_AfterRowColChange);
    connect(grdPage, &vgrid::FlexGrid::BeforeEdit, this, &dlgDBStyle::grdPage_BeforeEdit);
    connect(grdPage, &vgrid::FlexGrid::ValidateEdit, this, &dlgDBStyle::grdPage_ValidateEdit);
    connect(grdPage, &vgrid::FlexGrid::CellButtonClick, this, &dlgDBStyle::grdPage_CellButtonClick);
    connect(grdPage, &vgrid::FlexGrid::MouseDown, this, &dlgDBStyle::grdPage_MouseDown);
    connect(grdProp, &vgrid::FlexGrid::BeforeEdit, this, &dlgDBStyle::grdProp_BeforeEdit);
    connect(grdProp, &vgrid::FlexGrid::CellButtonClick, this, &dlgDBStyle::grdProp_CellButtonClick);
    // The member is read at the click and not when connecting, so the formulas go to the object
    // selected at that moment.
    connect(cmdSave, &QPushButton::clicked, this, [this] { SaveFuncList(mlngSelObj); });
}

// The two toolbars share keys such as "Add", "Delete" and "PrintPreview", so each has its own
// look-up; a search over both would be ambiguous.
QAction* dlgDBStyle::ToolBarButton(const QString& key) const {
    return mdlControl::ToolButton(tbrToolBar, key);
}

QAction* dlgDBStyle::TopButton(const QString& key) const {
    return mdlControl::ToolButton(tbrTop, key);
}

// Sets the window up for order kinds. The mode also serves as the key for the grid layout and the
// window placement in Load and saveSettings, which keeps the order designer's settings apart from
// those of the record designer.
void dlgDBStyle::Init(long lngID, long lngSoftID, const QString& strDftRptTable) {
    mlngMode = 114;
    mlngSelObj = lngID;
    mlngSoftID = lngSoftID;
    // The whole table set is replaced first; the caller's template table may then override one
    // entry, and only if the order list is "OrderList".
    mTables = mdlKind::OrderKindTables();
    // Up to version 13 the caller names the order kinds' template table.
    if (mTables.list == QLatin1String("OrderList") && !strDftRptTable.isEmpty())
        mTables.dftRpt = strDftRptTable;
}

// The record-kind counterpart of Init. Here a non-empty table name overrides the template table
// whatever the rest of the set holds.
void dlgDBStyle::InitEx(long lngGridType, long lngSoftID, const QString& strDftRptTable) {
    mlngMode = 115;
    mlngSelObj = lngGridType;
    mlngSoftID = lngSoftID;
    mTables = mdlKind::RecordKindTables();
    if (!strDftRptTable.isEmpty()) mTables.dftRpt = strDftRptTable;
}

// Call it after Init or InitEx, since both overwrite the selected object. After InitEx with 5, a
// selection of 9 makes 9 current, while 0 keeps 5. It also switches on group mode, which changes
// the head of the window and its popup menu.
void dlgDBStyle::SetGroupType(long lngGroupGridType, long lngSelObj, const QString& strGroupName) {
    mlngGroupGridType = lngGroupGridType;
    mstrGroupName = strGroupName;
    mblnGroup = true;
    if (lngSelObj > 0) mlngSelObj = lngSelObj;
}

// Prepares the window for showing and returns false when permission is refused. In that case mRet
// is 2 and m_loaded stays unset on a new window, so saveSettings has nothing to write.
bool dlgDBStyle::Load() {
    mRet = 2;
    // The preview reads from a table, so its button shows only when a table name is set.
    if (QAction* preview = ToolBarButton(QStringLiteral("PrintPreview")))
        preview->setVisible(!mstrTblName.isEmpty());
    if (mdlDesign::AdminRefused()) return false;
    // From here on closing saves the settings. Clearing m_saved lets a window that is loaded again
    // save again.
    m_loaded = true;
    m_saved = false;
    vdb::SkipFailure([&] { mdlSystem::InitToolbarIcons(tbrToolBar); });
    vdb::SkipFailure([&] {
        mdlGridEx::GridApplyDisp(grdPage, int(mlngMode));
        // The column is searched by name after the layout has been applied, and may be absent; a
        // negative index skips the list of formats.
        const int format = grdPage->ColIndex(QStringLiteral("Format"));
        if (format >= 0)
            grdPage->SetColComboList(
                format, QStringLiteral("|yyyymmdd|yyyymmdd_|yymmdd|yyyy0000|_yyyymmdd_|yyyymm0000|"
                                       "yyyymm-0000|yyyymmdd-0000|yyyymmdd0000|main000|main0000|"
                                       "main00000|00000|000000|00000000||000000000"));
    });
    vdb::SkipFailure([&] { mdlGridEx::GridApplyDisp(grdProp, 116); });
    vdb::SkipFailure([&] { LoadModuleList(); });
    vdb::SkipFailure([&] { mdlReg::LoadFormPosEx(*this, QString::number(mlngMode)); });
    vdb::SkipFailure([&] {
        const int tab = mdlReg::GetRegSetting(kTabSetting, 0).toInt();
        // The stored index may not fit the present tabs. With three tabs only 0 to 2 are accepted,
        // so a stored 5 leaves the current tab alone.
        if (tab >= 0 && tab < TabPropEx->count() && TabPropEx->isTabVisible(tab))
            TabPropEx->setCurrentIndex(tab);
    });
    vdb::SkipFailure([&] {
        int state = 1;
        mdlControl::RegLoadSaveElasticPos(kSplitSetting, elcProp, mdlControl::PaneSetting::ColWidth, 0,
                                          state);
    });
    // In group mode the task is to choose an entry format for one group, so the type box goes and
    // the message names the group and its current format.
    if (mblnGroup) {
        cmbType->hide();
        lblMsg->setText(QStringLiteral("请为分组【") + mstrGroupName +
                        QStringLiteral("】选择录入界面格式【") + QString::number(mlngSelObj) +
                        QStringLiteral("】"));
    }
    // Comes after the stored tab is restored, because that tab may be the one hidden here. With
    // SysVer 6 and a stored index of 2, the window opens on tab 0.
    if (gSession.SysVer < 7) {
        TabPropEx->setTabVisible(kTabFunc, false);
        if (TabPropEx->currentIndex() == kTabFunc) TabPropEx->setCurrentIndex(0);
    }
    return true;
}

// The full run of the designer: find an owner, load, show modally, save, return mRet. One of the
// set-up methods must have been called before, as Load relies on the mode and the tables they
// choose.
long dlgDBStyle::ShowModalOver(QWidget* owner) {
    if (!owner && mdlLinks::App().mainWindow) owner = mdlLinks::App().mainWindow->Window();
    // Changing the parent resets window flags unless they are passed along. Without the dialog
    // flag the designer would be embedded in its owner as a plain child widget.
    if (owner && parentWidget() != owner) setParent(owner, windowFlags() | Qt::Dialog);
    mRet = 2;
    // A refusal returns 2, the same result as a cancelled window, so callers need no separate
    // case.
    if (!Load()) return mRet;
    setWindowModality(Qt::ApplicationModal);
    runModal(*this);
    // Covers a run that ends without passing through a closing handler. After a normal close
    // m_saved is already set and this does nothing.
    saveSettings();
    return mRet;
}

// Reached from OK, reject, closeEvent and ShowModalOver, so one close can call it several times;
// the two flags make it write once, and only after a successful Load.
void dlgDBStyle::saveSettings() {
    if (!m_loaded || m_saved) return;
    m_saved = true;
    vdb::SkipFailure([&] { mdlReg::SaveFormPosEx(*this, QString::number(mlngMode)); });
    // Column widths are kept under the mode, the same key that Load uses for the layout of this
    // grid.
    vdb::SkipFailure([&] { mdlGridEx::SaveGridColWidth(grdPage, int(mlngMode)); });
    vdb::SkipFailure([&] { mdlReg::SaveRegSetting(kTabSetting, TabPropEx->currentIndex()); });
    vdb::SkipFailure([&] {
        mdlControl::RegSaveElasticPos(kSplitSetting, elcProp, mdlControl::PaneSetting::ColWidth, 0, 1);
    });
}

// The base handler goes on to call reject() for a visible dialog, which repeats these two steps
// harmlessly: mRet is 2 again and the second save returns at once.
void dlgDBStyle::closeEvent(QCloseEvent* e) {
    mRet = 2;
    saveSettings();
    QDialog::closeEvent(e);
}

// Esc arrives here as well as the Close button, so every way out except OK leaves mRet at 2.
void dlgDBStyle::reject() {
    mRet = 2;
    saveSettings();
    QDialog::reject();
}

// Keys without a branch, such as "Add", fall through without effect. Only the "OK" branch can set
// mRet to 1.
void dlgDBStyle::tbrToolBar_ButtonClick(const QString& key) {
    ErrorBlock(this, "tbrToolBar_ButtonClick", key, [&] {
        if (key == QLatin1String("PrintPreview")) {
            showPreview();
        } else if (key == QLatin1String("OK")) {
            // A true result keeps the window open with mRet unchanged, so nothing is confirmed
            // yet.
            if (HasSameEx()) return;
            mRet = 1;
            // OK ends through done() and not through reject(), which would put mRet back to 2. The
            // settings must therefore be saved explicitly here.
            saveSettings();
            done(QDialog::Accepted);
        } else if (key == QLatin1String("Help")) {
            MsgBox(kGroupNote);
        } else if (key == QLatin1String("Close")) {
            reject();
        }
    });
}

void dlgDBStyle::showPreview() {
    if (mstrTblName.isEmpty()) return;
    // The table name is configuration text: a name that is not a plain identifier is not joined in.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    // Stays null without a connection or with a refused name, and the preview is then skipped.
    // "OA_Doc2" passes the pattern; "2Doc" and "OA Doc" do not.
    std::shared_ptr<vdb::Recordset> rs;
    // The condition 1=-1 is never true, so the recordset brings the table's columns and no rows,
    // which is enough to lay out an empty form.
    if (gSession.DbConn && plain.match(mstrTblName).hasMatch())
        rs = gSession.DbConn->OpenRecordset(QStringLiteral("Select * From ") + mstrTblName +
                                            QStringLiteral("  Where 1=-1"));
    if (!rs) return;
    dlgInputEx dlg(this);
    // Passes the field grid itself, so the preview works from what the designer holds at this
    // moment.
    dlg.Init(2, mlngSelObj, 1, grdField, rs, QString(), nullptr, QString(), 0);
    dlg.ShowModalOver(this);
}

void dlgDBStyle::tbrTop2_ButtonClick(const QString& key) {
    if (key != QLatin1String("GridSet")) return;
    // A usable row lies between the fixed heading rows and the last row. With one heading row and
    // five rows in all, rows 1 to 4 pass.
    if (grdPage->Row() < grdPage->FixedRows() || grdPage->Row() >= grdPage->Rows()) {
        MsgBox(QStringLiteral("请选定要设置的表格！"), vbExclamation);
        grdPage->setFocus();
        return;
    }
    vdb::SkipFailure([&] {
        const int col = grdPage->ColIndex(QStringLiteral("GridType"));
        // The selected row's GridType decides. Only a grid without that column falls back to the
        // member.
        const int gridType = col >= 0 ? int(grdPage->ValueMatrix(grdPage->Row(), col)) : int(mlngGridType);
        dlgGridSet dlg(this);
        dlg.Init(nullptr, gridType, 0, nullptr);
        // Init must come before Form_Load, and the dialog is shown only if loading reports
        // success.
        if (dlg.Form_Load()) runModal(dlg);
    });
}

// Carries out a popup command by number. The numbers must stay in step with those given out in
// ShowPopupMenu: 1, 6 and 7 belong to the kinds' menu, 2 to 5 to the fields' menu. An unknown
// number does nothing.
void dlgDBStyle::CmdBars_Execute(int id) {
    ErrorBlock(this, "CmdBars_Execute", id, [&] {
        switch (id) {
        case 1: {
            dlgGridSet dlg(this);
            // Works on the list of kinds under the mode's key, so columns shown or hidden here
            // belong to the layout that Load applies.
            dlg.Init(grdPage, int(mlngMode), 0, nullptr);
            if (dlg.Form_Load()) runModal(dlg);
            break;
        }
        case 2:
            grdLeft();
            break;
        case 3:
            ProcDel(3);
            break;
        case 4:
            ProcDel(4);
            break;
        case 5:
            ProcAdd();
            break;
        case 6:
            // The argument picks the direction: 0 for the menu's add entry, 1 for its delete
            // entry.
            ProcAddDelGridType(0);
            break;
        case 7:
            ProcAddDelGridType(1);
            break;
        default:
            break;
        }
    });
}

// Builds the menu for the kinds (0) or the fields (1) and hands it to the caller, who owns it. The
// menu is also a child of this window, so the pointer must be released before the window is
// destroyed. With exec false the menu is only built, and its actions can still be triggered.
std::unique_ptr<QMenu> dlgDBStyle::ShowPopupMenu(int which, bool exec) {
    auto menu = std::make_unique<QMenu>(this);
    menu->setObjectName(QStringLiteral("Popup"));
    ErrorBlock("mdlPublic", "ShowPopupMenu", {}, [&] {
        const auto add = [&](const QString& caption, int id) {
            QAction* a = menu->addAction(caption);
            a->setData(id);
            // The id is captured by value because the action may fire long after this helper has
            // returned.
            connect(a, &QAction::triggered, this, [this, id] { CmdBars_Execute(id); });
        };
        if (which == 0) {
            add(QStringLiteral("显示隐藏列"), 1);
            if (mblnGroup) {
                add(QStringLiteral("增加录入界面样式"), 6);
                const int r = grdPage->Row();
                // Deleting is offered only for an outlined row below the first data row. With one
                // fixed row, row 1 never gets the entry, while row 2 gets it if its outline level
                // is above 0.
                if (r > grdPage->FixedRows() && r < grdPage->Rows() && grdPage->RowOutlineLevel(r) > 0)
                    add(QStringLiteral("删除界面录入样式"), 7);
            }
        } else if (which == 1) {
            add(QStringLiteral("增加一行"), 5);
            add(QStringLiteral("删除选定行"), 4);
            add(QStringLiteral("删除选定字段"), 3);
            add(QStringLiteral("自动填充"), 2);
        }
        // Any other value of which leaves the menu empty, and then nothing pops up. Otherwise exec
        // blocks until the user chooses or dismisses it.
        if (exec && !menu->isEmpty()) menu->exec(QCursor::pos());
    });
    return menu;
}
