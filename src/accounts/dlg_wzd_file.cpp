/*
 * Lists the account sets held in the DBList table and opens the chosen one for the session; it
 * also adds, deletes, imports and renames sets and marks the default one. The constructor builds
 * toolbar, grid and popup menu, then Form_Load applies the configured layout and reads the list.
 * Toolbar clicks arrive in tbrTop_ButtonClick by key. Columns are found by key through cell and
 * setCell, and a row is matched in the table by rowWhere together with rowKey. ModalResult becomes
 * 2 only after both connection and login have succeeded.
 */
#include "accounts/dlg_wzd_file.h"

#include "accounts/account_set_create.h"
#include "accounts/account_set_import.h"
#include "accounts/account_set_open.h"
#include "accounts/frm_login_db.h"
#include "app/tool_buttons.h"
#include "app/main_window_link.h"
#include "app/session.h"
#include "app/sys_db.h"
#include "app/window_placement.h"
#include "core/app_info.h"
#include "core/dates.h"
#include "core/error_block.h"
#include "core/input_box.h"
#include "core/msg_box.h"
#include "data/grid_apply.h"
#include "data/grid_load.h"
#include "data/grid_write.h"
#include "platform/db/vollex11_conn.h"
#include "platform/grid/flex_grid.h"
#include "platform/vb/vb_error.h"

#include <QAction>
#include <QCursor>
#include <QFileInfo>
#include <QMenu>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>
#include <iterator>

namespace {

// Cells are looked up by these keys and not by position, so a configured layout may reorder the
// columns or leave some out.
const char kChineseName[] = "ChineseName";
const char kDBName[] = "DBName";
const char kDBSource[] = "DBSource";
const char kCreateTime[] = "CreateTime";
const char kIsDft[] = "IsDft";

struct ToolButton {
    const char* caption;
    const char* key;
    const char* tip;
    QStyle::StandardPixmap icon;
};

// The key becomes the action's object name and data, and tbrTop_ButtonClick compares it in lower
// case. A new button needs a branch there. With an empty tip, Qt shows the caption as the tooltip.
const ToolButton kButtons[] = {
    {"确定", "OK", "", QStyle::SP_DialogOkButton},
    {"取消", "Cancel", "", QStyle::SP_DialogCancelButton},
    {"增加", "Add", "", QStyle::SP_FileDialogNewFolder},
    {"删除", "Delete", "删除", QStyle::SP_TrashIcon},
    {"导入", "Import", "", QStyle::SP_DialogOpenButton},
    {"设置", "Set", "设置连接数据库服务器的项目库", QStyle::SP_ComputerIcon},
};

// Raises an error in place of using an empty pointer. The callers run inside ErrorBlock or
// SkipFailure, and new callers need the same cover.
vdb::Vollex11Conn& managerConn() {
    if (!gSession.DbMngConn) vb::Err().Raise(91, QStringLiteral("帐套管理库未连接"));
    return *gSession.DbMngConn;
}

} // namespace

// Form_Load works on the grid that setupUi creates, so the order is fixed. With an empty list it
// may ask to create an account set before the dialog is even visible.
dlgWzdFile::dlgWzdFile(QWidget* owner) : QDialog(owner) {
    setupUi();
    Form_Load();
}

void dlgWzdFile::setupUi() {
    setObjectName(QStringLiteral("dlgWzdFile"));
    setWindowTitle(QStringLiteral("帐套选择"));
    resize(760, 420);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    elcMain = new QWidget(this);
    elcMain->setObjectName(QStringLiteral("elcMain"));
    outer->addWidget(elcMain);
    auto* layout = new QVBoxLayout(elcMain);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);

    tbrTop = new QToolBar(elcMain);
    tbrTop->setObjectName(QStringLiteral("tbrTop"));
    tbrTop->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    for (const ToolButton& b : kButtons) {
        const QString key = QString::fromLatin1(b.key);
        QAction* action = tbrTop->addAction(style()->standardIcon(b.icon), QString::fromUtf8(b.caption));
        action->setObjectName(key);
        action->setData(key);
        if (*b.tip) action->setToolTip(QString::fromUtf8(b.tip));
        connect(action, &QAction::triggered, this, [this, key] { tbrTop_ButtonClick(key); });
    }
    layout->addWidget(tbrTop);

    grdPage = new vgrid::FlexGrid(elcMain);
    grdPage->setObjectName(QStringLiteral("grdPage"));
    layout->addWidget(grdPage, 1);
    setDesignLayout();
    connect(grdPage, &vgrid::FlexGrid::BeforeEdit, this,
            [this](int row, int col, bool& cancel) { grdPage_BeforeEdit(row, col, cancel); });
    connect(grdPage, &vgrid::FlexGrid::AfterEdit, this,
            [this](int row, int col) { grdPage_AfterEdit(row, col); });
    connect(grdPage, &vgrid::FlexGrid::DblClick, this, [this] { grdPage_DblClick(); });
    connect(grdPage, &vgrid::FlexGrid::MouseDown, this,
            [this](int button, int shift, int x, int y) { grdPage_MouseDown(button, shift, x, y); });

    CmdBars = new QMenu(this);
    CmdBars->setObjectName(QStringLiteral("CmdBars"));
    connect(CmdBars, &QMenu::triggered, this, [this](QAction* a) { CmdBars_Execute(a->data().toInt()); });
}

// The columns the list needs when the configuration has no layout for it.
void dlgWzdFile::setDesignLayout() {
    struct Col {
        const char* key;
        const char* caption;
        int width;
    };
    const Col cols[] = {{kChineseName, "帐套名称", 2000},
                        {kDBName, "数据库名", 1500},
                        {kDBSource, "数据文件", 3600},
                        {kCreateTime, "创建时间", 2300},
                        {kIsDft, "默认帐套", 900}};
    grdPage->SetRows(1);
    // One column more than the table above: five data columns and the fixed column 0 for row
    // numbers. So cols[0] lands in column 1.
    grdPage->SetCols(int(std::size(cols)) + 1);
    grdPage->SetFixedRows(1);
    grdPage->SetFixedCols(1);
    grdPage->SetColWidth(0, 250);
    for (int i = 0; i < int(std::size(cols)); ++i) {
        const int c = i + 1;
        grdPage->SetColKey(c, QString::fromLatin1(cols[i].key));
        grdPage->SetTextMatrix(0, c, QString::fromUtf8(cols[i].caption));
        grdPage->SetColWidth(c, cols[i].width);
    }
    grdPage->SetColDataType(grdPage->ColIndex(QString::fromLatin1(kIsDft)), vgrid::DataType::Boolean);
}

QAction* dlgWzdFile::Button(const QString& key) const {
    return mdlControl::ToolButton(tbrTop, key);
}

// The GridList row is optional. Without it the title and the columns from setupUi stay, and
// m_gridType is left as it was.
void dlgWzdFile::Form_Load() {
    ErrorBlock(this, "Form_Load", {}, [&] {
        mdlReg::LoadFormPos(*this);
        if (gDbSys) {
            vdb::RecordsetPtr rs =
                gDbSys->OpenRecordset(QStringLiteral("Select * From GridList Where tblName ='wzdFile'"));
            if (rs && !rs->EOF_()) {
                m_listTitle = rs->Value(QStringLiteral("ChineseName")).toString();
                setWindowTitle(m_listTitle + QStringLiteral("选择"));
                m_gridType = rs->Value(QStringLiteral("GridType")).toInt();
                mdlGridEx::GridApplyDisp(grdPage, m_gridType, true, 0);
            }
        }
        // Only the default mark is edited, and a deletion acts on one row.
        grdPage->SetEditable(2);
        grdPage->SetSelectionMode(vgrid::SelMode::ByRow);
        // Read after the layout is applied, so that the rows go into the final columns.
        LoadDbList();
        // No rows beyond the fixed ones means an empty list; the user is then offered a first
        // account set, by the same path as the add button.
        if (grdPage->Rows() == grdPage->FixedRows() &&
            MsgBox(QStringLiteral("系统检测到您还未创建帐套数据！单击确定将自动创建一个新的帐套！"),
                   vbOKCancel | vbQuestion) == vbOK)
            ProcAddDelFile(2);
        mdlReg::LoadFormPos(*this);
    });
}

void dlgWzdFile::LoadDbList() {
    ErrorBlock(this, "LoadDbList", {}, [&] {
        // The old rows go first, so a failed read leaves an empty list and not an outdated one.
        grdPage->SetRows(grdPage->FixedRows());
        mdlGridEx::LoadGridBySQL(grdPage, managerConn(), QStringLiteral("Select * From DBList"));
    });
}

void dlgWzdFile::done(int r) {
    // The flag makes the saving in Form_Unload happen once, even if done is called again.
    if (!m_unloaded) {
        m_unloaded = true;
        Form_Unload();
    }
    QDialog::done(r);
}

// Two separate blocks, so that a failure to save the position does not stop the column widths from
// being saved. Widths are stored only when a grid type was found for the list.
void dlgWzdFile::Form_Unload() {
    ErrorBlock(this, "Form_Unload", {}, [&] { mdlReg::SaveFormPos(*this); });
    ErrorBlock(this, "Form_Unload", {}, [&] {
        if (m_gridType != 0) mdlGridEx::SaveGridColWidth(grdPage, m_gridType);
    });
}

// Gives an empty text when the layout lacks the column; setCell does nothing in that case.
QString dlgWzdFile::cell(int row, const char* key) const {
    const int c = grdPage->ColIndex(QString::fromLatin1(key));
    return c < 0 ? QString() : grdPage->TextMatrix(row, c);
}

void dlgWzdFile::setCell(int row, const char* key, const QString& text) {
    const int c = grdPage->ColIndex(QString::fromLatin1(key));
    if (c >= 0) grdPage->SetTextMatrix(row, c, text);
}

// Handlers ask this before they use Row(). With one fixed row and no data, Rows and FixedRows are
// both 1 and the answer is false.
bool dlgWzdFile::hasDataRow() const {
    const int r = grdPage->Row();
    return grdPage->Rows() > grdPage->FixedRows() && r >= grdPage->FixedRows() && r < grdPage->Rows();
}

// On a server the database name alone identifies a row. A file account set also needs its path,
// and an empty cell may stand for Null or for an empty text in the table, so both are matched.
QString dlgWzdFile::rowWhere(int row) const {
    if (gSession.DBType == 1) return QStringLiteral("DBName=?");
    if (cell(row, kDBSource).isEmpty())
        return QStringLiteral("DBName=? And (DBSource Is Null Or DBSource='')");
    return QStringLiteral("DBName=? And DBSource=?");
}

// Must give one value for each "?" in rowWhere, in the same order: two for a file row with a path,
// one otherwise. Change the two methods together.
QVariantList dlgWzdFile::rowKey(int row) const {
    const QString name = cell(row, kDBName);
    const QString source = cell(row, kDBSource);
    if (gSession.DBType == 1 || source.isEmpty()) return {name};
    return {name, source};
}

// Runs in a fixed order: session fields, existence check, connection, version, login, close. Each
// early return leaves the dialog open for another choice, although gSession may already hold the
// values of the row tried.
void dlgWzdFile::ProcOpenFile() {
    if (!hasDataRow()) {
        MsgBox(QStringLiteral("请选定要打开的帐套！"), vbExclamation);
        return;
    }
    const int r = grdPage->Row();
    const auto failed = [](int, const QString& description) {
        MsgBox(QStringLiteral("打开文件 ") + gSession.DBSource + QStringLiteral(" 失败！") + description,
               vbExclamation);
    };
    ErrorBlock(
        this, "ProcOpenFile", {},
        [&] {
            // Kept in a local because run mode 1 on a server replaces gSession.DBName below, while
            // the existence check needs the name from the list.
            const QString dbName = cell(r, kDBName);
            gSession.DBChineseName = cell(r, kChineseName);
            gSession.DBName = dbName;
            if (gSession.DBType == 0) {
                // Run mode 1 works on the template account set itself.
                if (gSession.RunInfo == 1) mdlSystem::EnsureDataFile(QStringLiteral("tmpvr.sys"));
                gSession.DBSource = gSession.RunInfo == 1
                                        ? mdlSystem::DataPath() + QStringLiteral("tmpvr.sys")
                                        : cell(r, kDBSource);
                gSession.DBPwd.clear();
                // Checked before connecting, so a missing file gets its own message with advice
                // and not the general connection failure.
                if (!QFileInfo(gSession.DBSource).isFile()) {
                    MsgBox(QStringLiteral("文件") + gSession.DBSource +
                               QStringLiteral("不存在！请删掉该帐套后新建一个帐套！"),
                           vbExclamation);
                    return;
                }
            } else if (gSession.DBType == 1) {
                if (!managerConn().IsExistDB(dbName)) {
                    MsgBox(QStringLiteral("数据库") + dbName +
                               QStringLiteral(" 不存在！请联系系统管理员删掉该帐套后新建一个帐套！"),
                           vbExclamation);
                    return;
                }
                if (gSession.RunInfo == 1) {
                    // The working name is set before the call, which receives no name itself, and
                    // it stays in gSession for the connection that follows.
                    gSession.DBName = QStringLiteral("tmpvr");
                    QString error;
                    if (!mdlAccountSet::MakeWorkingDatabase(&error)) {
                        MsgBox(QStringLiteral("连接数据库 ") + gSession.DBSource + QStringLiteral(" 失败！"),
                               vbExclamation);
                        return;
                    }
                }
            }
            // The connection is placed in gSession.DbConn, which the next step uses without a
            // check, so a failure must return here.
            if (!mdlSystem::DBAdoConnect(gSession.DbConn)) {
                MsgBox(QStringLiteral("连接数据库 ") + gSession.DBSource + QStringLiteral(" 失败！"), vbExclamation);
                return;
            }
            // The login records itself by the account set's version.
            mdlSystem::LoadDBVer(*gSession.DbConn);
            // Without a login the method returns with ModalResult untouched, and the list stays
            // open.
            if (!mdlSystem::ShowLogin(mdlMainWnd::Owner()).LoggedIn()) return;
            ModalResult = 2;
            done(QDialog::Accepted);
        },
        ErrOptions{0, failed});
}

void dlgWzdFile::ProcReNameFile() {
    if (!hasDataRow()) {
        MsgBox(QStringLiteral("请选定要修改的帐套！"), vbExclamation);
        return;
    }
    // The row is noted before the input box opens, so statement and cell refer to the same row. An
    // empty answer changes nothing.
    const int r = grdPage->Row();
    const QString name = InputBox(QStringLiteral("请输入新的帐套名称"), mdlApp::AppTitle(), QString());
    if (name.isEmpty()) return;
    // The name is a bound value: a quote in it is stored as typed. A failure is passed over; the
    // list shows the new name only when it was stored.
    vdb::SkipFailure([&] {
        vdb::Vollex11Conn& mng = managerConn();
        // The values are bound in the order of the "?" marks: first the new name for Set, then the
        // row key for Where.
        if (!mng.ExecuteP(QStringLiteral("Update DBList Set ChineseName=? Where ") + rowWhere(r),
                          QVariantList{name} + rowKey(r)))
            vdb::RaiseDbError(mng);
        setCell(r, kChineseName, name);
    });
}

// The grid as a whole is editable, so each column but the default mark is refused here.
void dlgWzdFile::grdPage_BeforeEdit(int, int col, bool& cancel) {
    if (grdPage->ColKey(col).compare(QLatin1String(kIsDft), Qt::CaseInsensitive) != 0) cancel = true;
}

// Runs when the cell already shows the new state. The table is updated first, and the other rows
// of the grid follow only if that was stored. Unticking a row leaves the list without a default.
void dlgWzdFile::grdPage_AfterEdit(int row, int col) {
    if (grdPage->ColKey(col).compare(QLatin1String(kIsDft), Qt::CaseInsensitive) != 0) return;
    const bool ticked = vgrid::FlexModel::IsTrue(grdPage->TextMatrix(row, col));
    const bool stored = ErrorBlock(
        this, "grdPage_AfterEdit", [&] { return cell(row, kDBName); },
        [&] {
            vdb::Vollex11Conn& mng = managerConn();
            // Both statements land together, so the table never holds two defaults or loses the old one
            // alone.
            vdb::TransGuard trans(mng);
            if (!trans.Begun()) vdb::RaiseDbError(mng);
            if (ticked) {
                // Clears all marks before setting the one; in the reverse order the new mark would
                // be wiped as well.
                if (!mng.Execute(QStringLiteral("Update DBList Set IsDft= 0"), 600)) vdb::RaiseDbError(mng);
                if (!mng.ExecuteP(QStringLiteral("Update DBList Set IsDft= 1 Where ") + rowWhere(row),
                                  rowKey(row)))
                    vdb::RaiseDbError(mng);
            } else if (!mng.ExecuteP(QStringLiteral("Update DBList Set IsDft= 0 Where ") + rowWhere(row),
                                     rowKey(row))) {
                vdb::RaiseDbError(mng);
            }
            if (!trans.Commit()) vdb::RaiseDbError(mng);
        });
    if (!stored) {
        // The grid shows what the table holds.
        grdPage->SetTextMatrix(row, col, ticked ? QStringLiteral("False") : QStringLiteral("True"));
        return;
    }
    // Unticking concerns this row alone. A tick cleared all other marks in the table, and the loop
    // repeats that in the grid without reading the list again.
    if (!ticked) return;
    for (int r = grdPage->FixedRows(); r < grdPage->Rows(); ++r)
        if (r != row) grdPage->SetTextMatrix(r, col, QStringLiteral("False"));
}

void dlgWzdFile::grdPage_DblClick() {
    ProcOpenFile();
}

void dlgWzdFile::grdPage_MouseDown(int button, int, int, int) {
    if (button == 2) ShowPopupMenu(0);
}

void dlgWzdFile::ShowPopupMenu(int) {
    ErrorBlock("mdlPublic", "ShowPopupMenu", {}, [&] {
        // The menu is filled anew each time, so the old entry must go first or the entries would
        // pile up. popup returns at once; the choice comes later through triggered, which hands
        // the entry's data, 1, to CmdBars_Execute.
        CmdBars->clear();
        QAction* rename = CmdBars->addAction(QStringLiteral("修改名称"));
        rename->setObjectName(QStringLiteral("Popup1"));
        rename->setData(1);
        CmdBars->popup(QCursor::pos());
    });
}

void dlgWzdFile::CmdBars_Execute(int id) {
    if (id == 1) ProcReNameFile();
}

void dlgWzdFile::tbrTop_ButtonClick(const QString& key) {
    const QString k = key.toLower();
    // Errors raised by a branch end in this block, for example a missing manager connection on
    // "set".
    ErrorBlock(this, "tbrTop_ButtonClick", key, [&] {
        if (k == QLatin1String("ok")) {
            ProcOpenFile();
        } else if (k == QLatin1String("cancel")) {
            reject();
        } else if (k == QLatin1String("add")) {
            ProcAddDelFile(2);
        } else if (k == QLatin1String("delete")) {
            ProcAddDelFile(4);
        } else if (k == QLatin1String("import")) {
            ProcImportDB();
        } else if (k == QLatin1String("set")) {
            frmLoginDB dlg(mdlMainWnd::Owner());
            dlg.Init(managerConn());
            mdlSystem::RunModal(dlg);
        }
    });
}

// Shows a set that has just been created or imported. The caller supplies the stored values; this
// method writes nothing to the table itself.
void dlgWzdFile::addGridRow(const QString& dbName, const QString& chineseName, const QString& dbSource,
                            const QDateTime& createTime) {
    // A list shown in virtual mode takes no inserted rows: it is read again.
    if (grdPage->DataSource()) {
        LoadDbList();
        const int c = grdPage->ColIndex(QString::fromLatin1(kDBName));
        // The new row's place is unknown after reading again, so it is searched by database name
        // and selected. If it is not found, the selection is left alone.
        const int r = c < 0 ? -1 : grdPage->FindRow(dbName, -1, c);
        if (r >= 0) grdPage->SetRow(r);
        return;
    }
    // A result of 0 or less means there is no row to fill.
    const int r = mdlFile::GetGridCurRow(grdPage, true);
    if (r <= 0) return;
    setCell(r, kChineseName, chineseName);
    setCell(r, kDBName, dbName);
    setCell(r, kDBSource, dbSource);
    setCell(r, kCreateTime, FmtDateTime(createTime));
    // A new account set enters the list unmarked, so the existing default stays the only one
    // shown.
    setCell(r, kIsDft, QStringLiteral("0"));
    numberRows();
}

// The fixed column numbers the data rows, also those added or removed after the load.
void dlgWzdFile::numberRows() {
    // Without a fixed column, column 0 would hold data and the numbers would overwrite it. With
    // one fixed row, grid row 1 gets "1" and row 3 gets "3".
    if (grdPage->FixedCols() < 1) return;
    for (int r = grdPage->FixedRows(); r < grdPage->Rows(); ++r)
        grdPage->SetTextMatrix(r, 0, QString::number(r - grdPage->FixedRows() + 1));
}

// Operation 2 adds and 4 deletes; other values do nothing. When CreateAccountSet returns no row,
// the list is left unchanged.
void dlgWzdFile::ProcAddDelFile(int operation) {
    if (operation == 2) {
        const std::optional<mdlAccountSet::DbListRow> row = mdlAccountSet::CreateAccountSet(m_listTitle);
        if (row) addGridRow(row->DBName, row->ChineseName, row->DBSource, row->CreateTime);
    } else if (operation == 4) {
        if (!hasDataRow()) {
            MsgBox(QStringLiteral("请选定要删除的帐套！"), vbExclamation);
            return;
        }
        const int r = grdPage->Row();
        // The cells are copied into a record first, so the deletion does not depend on the grid
        // row that the callback removes.
        mdlAccountSet::DbListRow row;
        row.DBName = cell(r, kDBName);
        row.ChineseName = cell(r, kChineseName);
        row.DBSource = cell(r, kDBSource);
        // The callback takes the row out of the grid and reports whether that worked. The rows are
        // numbered again only after a removal, to close the gap.
        mdlAccountSet::DeleteAccountSet(row, [this] {
            if (!mdlGridEx::GridDelSelRows(grdPage, QString(), 0)) return false;
            numberRows();
            return true;
        });
    }
}

void dlgWzdFile::ProcImportDB() {
    // Gives the same kind of row as a creation, or nothing, and then the list stays as it is.
    const std::optional<mdlAccountSet::DbListRow> row = mdlAccountSet::ImportAccountSet(m_listTitle);
    if (row) addGridRow(row->DBName, row->ChineseName, row->DBSource, row->CreateTime);
}

namespace mdlSystem {

// The caller learns the outcome from ModalResult alone: 2 says that an account set is connected
// and the user logged in. The dialog object is gone on return, while the connection stays in
// gSession.
int ShowDlgWzdFile() {
    dlgWzdFile dlg(mdlMainWnd::Owner());
    RunModal(dlg);
    return dlg.ModalResult;
}

} // namespace mdlSystem
