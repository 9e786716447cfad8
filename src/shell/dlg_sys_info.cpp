/*
 * Lists the rows of table Sys_Info in a grid and writes each accepted cell edit straight back to
 * the database, with no separate save step. The first show runs FormLoad once: it checks
 * permissions, restores the window and grid layout and reads the rows. Toolbar buttons and the
 * context menu lead to shared methods. m_loaded and m_refused record how that first load went and
 * steer later shows and the closing. m_msgID has to be set before the first show, because the
 * read-only state is worked out from it there.
 */
#include "shell/dlg_sys_info.h"

#include "app/main_window_link.h"
#include "app/session.h"
#include "app/toolbar_keys.h"
#include "app/window_placement.h"
#include "core/app_info.h"
#include "core/error_log.h"
#include "core/msg_box.h"
#include "core/not_available.h"
#include "data/grid_apply.h"
#include "data/grid_order.h"
#include "platform/db/vollex11_conn.h"
#include "platform/grid/flex_grid.h"
#include "security/perm_check.h"
#include "shell/shell_links.h"

#include <QAction>
#include <QCloseEvent>
#include <QMenu>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

constexpr int kSysInfoGridType = 529;

// Normalises a code for comparison only, so " RgnType " counts as RGNTYPE; the grid keeps the text
// as stored.
QString sysInfoCode(const QString& code) {
    return code.trimmed().toUpper();
}

} // namespace

dlgSysInfo::dlgSysInfo(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("dlgSysInfo"));
    setWindowTitle(QStringLiteral("单位资料"));
    tbrTop = new QToolBar(this);
    tbrTop->setObjectName(QStringLiteral("tbrTop"));
    tbrTop->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    // Each key serves as the action's data, its object name and the argument of
    // tbrTop_ButtonClick, so renaming one means changing the matching branch there.
    const std::pair<const char16_t*, const char*> buttons[] = {
        {u"增加", "Add"},  {u"修改", "Edit"},  {u"删除", "Delete"}, {u"导出", "Export"},       {u"顶部", "First"},
        {u"向上", "Up"},   {u"向下", "Down"},  {u"底部", "Last"},   {u"保存", "Save"},
        {u"打印", "PrintPreview"},             {u"取消", "Cancel"}, {u"设置", "Set"},          {u"退出", "Exit"}};
    for (const auto& [caption, key] : buttons) {
        QAction* a = tbrTop->addAction(QString::fromUtf16(caption));
        a->setData(QString::fromLatin1(key));
        a->setObjectName(QString::fromLatin1(key));
        if (QLatin1String(key) == QLatin1String("Export")) a->setToolTip(QStringLiteral("导出到Excel"));
        // The key is copied into the lambda, since the loop variable is gone by the time a button
        // is clicked.
        connect(a, &QAction::triggered, this, [this, k = QString::fromLatin1(key)] { tbrTop_ButtonClick(k); });
    }
    grdPage = new vgrid::FlexGrid(this);
    grdPage->setObjectName(QStringLiteral("grdPage"));
    // Without this policy Qt does not emit customContextMenuRequested, and the menu connected
    // below would not open.
    grdPage->setContextMenuPolicy(Qt::CustomContextMenu);
    mnuPopup = new QMenu(this);
    mnuPopup->setObjectName(QStringLiteral("mnuPopup"));
    // The numbers are what ShowPopupMenu switches on; keep the two in step.
    const std::pair<int, const char16_t*> items[] = {{1, u"增加参数"}, {2, u"删除参数"}, {3, u"导出信息"}};
    for (const auto& [id, caption] : items) {
        if (id == 3) mnuPopup->addSeparator();
        QAction* a = mnuPopup->addAction(QString::fromUtf16(caption));
        a->setData(id);
    }
    connect(grdPage, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        // exec waits for a choice and returns null when the menu is dismissed, in which case
        // nothing runs.
        if (QAction* a = mnuPopup->exec(grdPage->viewport()->mapToGlobal(at))) ShowPopupMenu(a->data().toInt());
    });
    // The grid reads cancel back from the reference, so these two handlers have to run directly
    // inside the signal, not queued.
    connect(grdPage, &vgrid::FlexGrid::BeforeEdit, this,
            [this](int row, int col, bool& cancel) { beforeEdit(row, col, cancel); });
    connect(grdPage, &vgrid::FlexGrid::ValidateEdit, this,
            [this](int row, int col, bool& cancel) { validateEdit(row, col, cancel); });
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->addWidget(tbrTop);
    v->addWidget(grdPage, 1);
    resize(640, 420);
}

void dlgSysInfo::showEvent(QShowEvent* event) {
    if (!m_loaded) FormLoad();
    QDialog::showEvent(event);
}

// Returns whether the dialog may be used. Later calls do no work and repeat the first verdict, so
// a caller can run it before showing the window and showEvent will not load again.
bool dlgSysInfo::FormLoad() {
    if (m_loaded) return !m_refused;
    m_loaded = true;
    mdlSystem::InitToolbarIcons(tbrTop);
    // Denial on either of the two ids is enough to refuse the whole dialog.
    if (mdlSystem::IsOperDenied(1073, 1) || mdlSystem::IsOperDenied(1249, 1)) {
        m_refused = true;
        MsgBox(QStringLiteral("您没有权限执行此项操作，只有管理员才有此权限！在【文件】-【操作员管理】或【用户管理】"
                              "可以设置权限管理！"),
               vbExclamation, mdlApp::AppTitle());
        // FormLoad may be running inside showEvent, so the close is put off until the event loop
        // is reached again and the show has finished.
        QTimer::singleShot(0, this, [this] { close(); });
        return false;
    }
    // With m_msgID below 1 no right is checked and the grid stays editable.
    const bool readOnly = m_msgID >= 1 && mdlSystem::IsOperDenied(m_msgID, 3);
    mdlReg::LoadFormPos(*this);
    // This comes before the rows are read: LoadSysInfo finds columns by key and drops a value
    // whose column does not exist yet.
    mdlGridEx::GridApplyDisp(grdPage, kSysInfoGridType);
    grdPage->SetEditable(readOnly ? 0 : 2);
    LoadSysInfo();
    return true;
}

void dlgSysInfo::LoadSysInfo() {
    // Cutting back to the fixed rows first keeps a reload from listing everything twice, and
    // leaves an empty grid when there is no connection.
    grdPage->SetRows(grdPage->FixedRows());
    auto db = gSession.DbConn;
    if (!db) return;
    try {
        auto rs = db->OpenOrRaise(QStringLiteral("Select * From Sys_Info "));
        auto text = [&](const char* column) {
            const QVariant v = rs->Value(QString::fromLatin1(column));
            return v.isNull() ? QString() : v.toString();
        };
        auto put = [&](int row, const char* key, const QString& value) {
            const int c = grdPage->ColIndex(QString::fromLatin1(key));
            if (c >= 0) grdPage->SetTextMatrix(row, c, value);
        };
        for (; !rs->EOF_(); rs->MoveNext()) {
            const int row = grdPage->Rows();
            grdPage->SetRows(row + 1);
            put(row, "ID", text("ID"));
            // Column 0 shows a running number from 1: with one fixed row, the first record lands
            // in row 1 and gets 1 - 1 + 1 = 1.
            grdPage->SetTextMatrix(row, 0, QString::number(row - grdPage->FixedRows() + 1));
            const QString code = text("Code");
            put(row, "Code", code);
            put(row, "Name", text("Name"));
            put(row, "IsOrg", text("IsOrg"));
            // The record's key is kept with the row, and validateEdit uses it to find the record,
            // whether or not the layout has an ID column.
            grdPage->SetRowData(row, rs->Value(QStringLiteral("ID")).toLongLong());
            grdPage->SetIsSubtotal(row, true);
            const QString upper = sysInfoCode(code);
            // Rows with these two codes are listed, but their content cell stays blank.
            if (upper != QLatin1String("RGNTYPE") && upper != QLatin1String("PROJTYPE")) put(row, "Cont", text("Cont"));
        }
    } catch (const vb::VbError& e) {
        mdlFile::WriteErrorLog(this, QStringLiteral("LoadSysInfo"), QString(), e.Description());
    }
}

// Decides whether a cell may be opened. IsOrg is refused on each row; on the ZYLB row Name still
// opens but Cont does not.
void dlgSysInfo::beforeEdit(int row, int col, bool& cancel) {
    const QString key = grdPage->ColKey(col);
    const int codeCol = grdPage->ColIndex(QStringLiteral("Code"));
    const bool zylb = codeCol >= 0 && grdPage->TextMatrix(row, codeCol) == QLatin1String("ZYLB");
    // Only the code, the caption and the content are the user's; ZYLB's content is fixed.
    if ((key.compare(QLatin1String("Code"), Qt::CaseInsensitive) != 0 &&
         key.compare(QLatin1String("Name"), Qt::CaseInsensitive) != 0 &&
         key.compare(QLatin1String("Cont"), Qt::CaseInsensitive) != 0) ||
        (zylb && key.compare(QLatin1String("Cont"), Qt::CaseInsensitive) == 0)) {
        cancel = true;
        return;
    }
    // Clears any drop-down list set on the grid, so the cell opens as a plain text field.
    grdPage->SetComboList(QString());
}

// Runs when an edit is about to be accepted: EditText holds the new text while the cell still has
// the old one. Setting cancel rejects the edit.
void dlgSysInfo::validateEdit(int row, int col, bool& cancel) {
    auto db = gSession.DbConn;
    if (!db) return;
    const QString value = grdPage->EditText();
    const QString key = grdPage->ColKey(col);
    // A column name cannot be bound as an SQL parameter, so it is joined into the statement, but
    // only as one of the three literals below. Key "name" yields "Update Sys_Info Set Name=? Where
    // ID=?", with the value and the ID bound.
    QString column;
    for (const char* allowed : {"Code", "Name", "Cont"})
        if (key.compare(QLatin1String(allowed), Qt::CaseInsensitive) == 0) column = QString::fromLatin1(allowed);
    if (column.isEmpty()) {
        cancel = true;
        return;
    }
    if (!db->ExecuteP(QStringLiteral("Update Sys_Info Set ") + column + QStringLiteral("=? Where ID=?"),
                      {value, grdPage->RowData(row).toLongLong()})) {
        mdlFile::WriteErrorLog(this, QStringLiteral("grdPage_ValidateEdit"), QString(), db->LastError());
        // The cell keeps what is stored.
        cancel = true;
        return;
    }
    mdlMainWnd::SetProgressOff();
}

void dlgSysInfo::ProcDelCLInfo(int right) {
    if (m_msgID >= 1) mdlSystem::IsOperDeniedMsg(m_msgID, right);
}

void dlgSysInfo::exportGrid() {
    // The export function is a link filled in elsewhere; while it is unset, the user gets a notice
    // instead of a call through an empty link.
    if (!mdlLinks::Shell().exportGrid) {
        NotAvailableMsg(QStringLiteral("导出"));
        return;
    }
    mdlLinks::Shell().exportGrid(*grdPage, windowTitle(), this);
}

void dlgSysInfo::tbrTop_ButtonClick(const QString& key) {
    // Keys are compared in lower case, so a new branch has to spell its key that way.
    const QString k = key.toLower();
    try {
        if (k == QLatin1String("add"))
            ProcDelCLInfo(2);
        else if (k == QLatin1String("delete"))
            ProcDelCLInfo(4);
        else if (k == QLatin1String("export"))
            exportGrid();
        else if (k == QLatin1String("exit"))
            close();
        else if (gSession.DbConn && (k == QLatin1String("first") || k == QLatin1String("up") ||
                                     k == QLatin1String("down") || k == QLatin1String("last"))) {
            // The items are read without an order: a move rearranges the grid only.
            const int type = k == QLatin1String("first") ? 4 : k == QLatin1String("up") ? 2 : k == QLatin1String("down") ? 3 : 5;
            // The connection is dereferenced here, which is why the branch condition tests it
            // first.
            mdlGridEx::ProcGridMove(grdPage, type, false, *gSession.DbConn, QString());
        }
    } catch (const vb::VbError& e) {
        mdlFile::WriteErrorLog(this, QStringLiteral("tbrTop_ButtonClick"), key, e.Description());
    }
}

void dlgSysInfo::ShowPopupMenu(int id) {
    if (id == 1)
        ProcDelCLInfo(2);
    else if (id == 2)
        ProcDelCLInfo(4);
    else if (id == 3)
        exportGrid();
}

void dlgSysInfo::closeEvent(QCloseEvent* event) {
    // A refused dialog never restored its saved position, so storing the current one would
    // overwrite the user's with a default.
    if (m_loaded && !m_refused) mdlReg::SaveFormPos(*this);
    QDialog::closeEvent(event);
}
