/*
 * Shows the tabs of one tab set in an editable grid and writes captions and visibility back to
 * TabPropInfo. The link installed at the end points the single dialog at a host window and shows
 * it, and showing it loads the rows once per opening. A grid edit that passes its check raises the
 * changed flag, without which SaveTabProp writes nothing, while row moves go straight to the
 * database. OK and Apply save and then call the host's callback to rebuild its tabs. Closing
 * clears the loaded flag, so the next showing reads the table again.
 */
#include "design/dlg_prop_set.h"

#include "app/main_window_link.h"
#include "app/session.h"
#include "app/tool_buttons.h"
#include "app/toolbar_keys.h"
#include "app/window_placement.h"
#include "core/error_block.h"
#include "core/error_log.h"
#include "core/msg_box.h"
#include "data/dlg_grid_set.h"
#include "data/grid_apply.h"
#include "data/grid_load.h"
#include "data/grid_order.h"
#include "data/grid_select.h"
#include "platform/db/db_error.h"
#include "platform/db/vollex11_conn.h"
#include "platform/grid/flex_grid.h"
#include "records/list/frm_document.h"
#include "records/prop/prop_pane.h"
#include "records/records_links.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

const QString kTable = QStringLiteral("TabPropInfo");

// The QPointer turns null when the dialog is deleted along with its owner, so Instance() then
// makes a new one instead of handing out a dead pointer.
QPointer<dlgPropSet>& instance() {
    static QPointer<dlgPropSet> dlg;
    return dlg;
}

// Jet keeps any true value of a Boolean column as -1.
int visibleValue(const QString& cell) {
    bool value = true;
    if (!mdlGridEx::CellTruth(cell.trimmed(), &value)) return -1; // empty or unreadable: shown
    return value ? -1 : 0;
}

} // namespace

dlgPropSet::dlgPropSet(QWidget* owner) : QDialog(owner) {
    setupUi();
}

dlgPropSet::~dlgPropSet() = default;

dlgPropSet* dlgPropSet::Instance() {
    QPointer<dlgPropSet>& dlg = instance();
    if (!dlg) dlg = new dlgPropSet(mdlMainWnd::Owner());
    return dlg;
}

void dlgPropSet::setupUi() {
    setObjectName(QStringLiteral("dlgPropSet"));
    setWindowTitle(QStringLiteral("属性页显示设置"));
    resize(620, 440);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(2, 2, 2, 2);
    outer->setSpacing(2);

    tbrTop = new QToolBar(this);
    tbrTop->setObjectName(QStringLiteral("tbrTop"));
    tbrTop->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // The second text of each pair is the key handed to tbrTop_ButtonClick, so a new button also
    // needs a branch there.
    mdlControl::AddToolButtons(tbrTop,
                               {{"顶部", "Top"},
                                {"向上", "Up"},
                                {"向下", "Down"},
                                {"底部", "Bottom"},
                                {"设置", "Set"},
                                {"确定", "OK"},
                                {"应用", "Apply"},
                                {"取消", "Cancel"}},
                               [this](const QString& key) { tbrTop_ButtonClick(key); });
    outer->addWidget(tbrTop);

    auto* top = new QHBoxLayout;
    lblGrid = new QLabel(QStringLiteral("当前表格："), this);
    lblGrid->setObjectName(QStringLiteral("lblGrid"));
    cmbGrid = new QComboBox(this);
    cmbGrid->setObjectName(QStringLiteral("cmbGrid"));
    chkSqlNo = new QCheckBox(QStringLiteral("显示排序设置（次序>0才参与排序）"), this);
    chkSqlNo->setObjectName(QStringLiteral("chkSqlNo"));
    top->addWidget(lblGrid);
    top->addWidget(cmbGrid, 1);
    top->addWidget(chkSqlNo);
    outer->addLayout(top);

    grdPage = new vgrid::FlexGrid(this);
    grdPage->setObjectName(QStringLiteral("grdPage"));
    outer->addWidget(grdPage, 1);

    // clicked is sent for the user's clicks and not when code calls setChecked, so setting the box
    // from code would not switch the columns.
    connect(chkSqlNo, &QCheckBox::clicked, this, [this] { chkSqlNo_Click(); });
    connect(grdPage, &vgrid::FlexGrid::BeforeEdit, this,
            [this](int r, int c, bool& cancel) { grdPage_BeforeEdit(r, c, cancel); });
    connect(grdPage, &vgrid::FlexGrid::ValidateEdit, this,
            [this](int r, int c, bool& cancel) { grdPage_ValidateEdit(r, c, cancel); });
}

// Has to run before the dialog is shown, because Form_Load takes the layout and the tab set from
// these fields.
void dlgPropSet::Init(const PropTabHost& parent, int gridType, long tabSet) {
    m_parent = parent;
    m_gridType = gridType;
    m_tabSet = tabSet;
}

void dlgPropSet::showEvent(QShowEvent* e) {
    // Show events also come when a minimised window is restored; the m_loaded test in Form_Load
    // keeps such an event from reading the table over unsaved edits.
    Form_Load();
    QDialog::showEvent(e);
}

void dlgPropSet::Form_Load() {
    if (m_loaded) return;
    m_loaded = true;
    if (m_gridType > 0) cmbGrid->setEnabled(false);
    // Icons and window position are extras: each is wrapped on its own, so a failure in one stops
    // neither the other nor the loading of rows.
    vdb::SkipFailure([&] { mdlSystem::InitToolbarIcons(tbrTop); });
    vdb::SkipFailure([&] { mdlReg::LoadFormPosEx(*this, QString::number(m_gridType)); });
    mdlGridEx::GridApplyDisp(grdPage, m_gridType);
    grdPage->SetEditable(2);
    // Cut back to the header rows before the database test, so that without a database the list
    // stands empty.
    grdPage->SetRows(grdPage->FixedRows());
    if (!gDbSys) return;
    // Each row a top-level outline node, so the moves take rows as units.
    mdlGridEx::LoadGridBySQL(grdPage, *gDbSys,
                             QStringLiteral("Select * From TabPropInfo Where SoftID=") + QString::number(m_tabSet) +
                                 QStringLiteral(" Order By OrderNo"),
                             true, 0, true);
    // The tick outlives a closing of the dialog, so the column choice is applied again on top of
    // the freshly applied layout.
    setViewColumns();
}

void dlgPropSet::grdPage_BeforeEdit(int row, int col, bool& cancel) {
    Q_UNUSED(row);
    // An allow list: a column not named here refuses editing. That protects ID, which SaveTabProp
    // uses to find the row to update.
    static const QStringList editable{QStringLiteral("TabCaption"), QStringLiteral("TabVisible"),
                                      QStringLiteral("IsShow"), QStringLiteral("DataType"),
                                      QStringLiteral("Alignment")};
    cancel = !editable.contains(grdPage->ColKey(col), Qt::CaseInsensitive);
}

void dlgPropSet::grdPage_ValidateEdit(int row, int col, bool& cancel) {
    Q_UNUSED(row);
    // The list window joins the captions with "|" into its strip: one inside would split a tab.
    if (grdPage->ColKey(col).compare(QLatin1String("TabCaption"), Qt::CaseInsensitive) == 0 &&
        grdPage->EditText().contains(QLatin1Char('|'))) {
        MsgBox(QStringLiteral("属性页名称不能包含“|”，请修改。"), vbExclamation);
        cancel = true;
        return;
    }
    // An accepted edit in any column counts, even if the text is the same as before; a refused one
    // returns earlier and leaves the flag alone.
    m_changed = true;
}

// Ticked: the sort order in place of width, type, alignment and format. Keys the layout lacks are
// passed over.
void dlgPropSet::setViewColumns() {
    for (const char* key : {"Width", "DataType", "Alignment", "Format"})
        mdlGridEx::SetColHiddenByKey(grdPage, QString::fromLatin1(key), m_showSqlNo);
    mdlGridEx::SetColHiddenByKey(grdPage, QStringLiteral("SqlNo"), !m_showSqlNo);
}

void dlgPropSet::chkSqlNo_Click() {
    m_showSqlNo = chkSqlNo->isChecked();
    setViewColumns();
}

// Without an accepted edit this reports success and leaves the database alone. Otherwise it writes
// all rows, not just the edited ones, since the flag does not say which row changed.
bool dlgPropSet::SaveTabProp() {
    if (!m_changed) return true;
    const int idCol = grdPage->ColIndex(QStringLiteral("ID"));
    const int captionCol = grdPage->ColIndex(QStringLiteral("TabCaption"));
    const int visibleCol = grdPage->ColIndex(QStringLiteral("TabVisible"));
    // The columns come from the applied layout, so a needed one can be absent; the save then fails
    // before a transaction is opened.
    if (idCol < 0 || captionCol < 0 || visibleCol < 0 || !gDbSys) return false;
    // Every row lands, or none: a half-written strip would mix old and new captions. A failure is
    // passed over without a word.
    vdb::TransGuard trans(*gDbSys);
    // If the transaction did not begin, the loop is not entered and the result is false, so no row
    // is written outside one.
    bool ok = trans.Begun();
    for (int r = grdPage->FixedRows(); ok && r < grdPage->Rows(); ++r) {
        // Tested again at this point because a caption loaded from the table and not edited never
        // passed through grdPage_ValidateEdit.
        const QString caption = grdPage->TextMatrix(r, captionCol);
        // A "|" would split the list window's strip of captions.
        if (caption.contains(QLatin1Char('|'))) return false;
        // The values follow the order of the question marks: visibility, caption, ID. A refused
        // update ends the loop through ok.
        ok = gDbSys->ExecuteP(
            QStringLiteral("Update TabPropInfo Set TabVisible = ? , TabCaption = ? Where ID=?"),
            {visibleValue(grdPage->TextMatrix(r, visibleCol)), caption, grdPage->TextMatrix(r, idCol).toLongLong()},
            600);
    }
    // Commit is reached only when every update succeeded; its own failure also makes the result
    // false.
    return ok && trans.Commit();
}

// The parent rebuilds whether or not the save succeeded, since row moves were stored earlier and
// its tabs may be out of date even with no caption changed.
bool dlgPropSet::ApplySetting() {
    const bool saved = SaveTabProp();
    // A parent that has gone, or cannot rebuild, is passed over.
    if (m_parent.window && m_parent.InitTabPropEx)
        vdb::SkipFailure([&] { m_parent.InitTabPropEx(); });
    return saved;
}

void dlgPropSet::CancelSetting() {
    close();
}

void dlgPropSet::moveRow(int moveType) {
    // A current row above the first data row means a header or no selection, so there is nothing
    // to move.
    if (!gDbSys || grdPage->Row() < grdPage->FixedRows()) return;
    mdlGridEx::ProcGridMove(grdPage, moveType, true, *gDbSys, kTable);
}

void dlgPropSet::tbrTop_ButtonClick(const QString& key) {
    const QString k = key.toLower();
    if (k == QLatin1String("ok")) {
        ApplySetting();
        close();
    } else if (k == QLatin1String("apply")) {
        ApplySetting();
    } else if (k == QLatin1String("cancel")) {
        CancelSetting();
    } else if (k == QLatin1String("set")) {
        auto* set = new dlgGridSet(mdlMainWnd::Owner());
        // This dialog keeps no pointer to the settings window, which deletes itself when closed.
        set->setAttribute(Qt::WA_DeleteOnClose);
        set->Init(grdPage, m_gridType, m_showSqlNo ? 1 : 0);
        if (set->Form_Load()) set->show();
    } else if (k == QLatin1String("top")) {
        moveRow(mdlGridEx::MoveType::Top);
    } else if (k == QLatin1String("up")) {
        moveRow(mdlGridEx::MoveType::Up);
    } else if (k == QLatin1String("down")) {
        moveRow(mdlGridEx::MoveType::Down);
    } else if (k == QLatin1String("bottom")) {
        moveRow(mdlGridEx::MoveType::Bottom);
    }
}

void dlgPropSet::Form_Unload() {
    vdb::SkipFailure([&] { mdlReg::SaveFormPosEx(*this, QString::number(m_gridType)); });
}

// Close, Escape and Cancel all arrive here, since QDialog turns closing into reject(). The
// position is saved only for a dialog that was loaded.
void dlgPropSet::done(int r) {
    if (m_loaded) {
        Form_Unload();
        // The rows are read again when the window is next shown; the changed flag stays.
        m_loaded = false;
    }
    QDialog::done(r);
}

namespace mdlDesign {

void InstallPropSetLink() {
    mdlLinks::Records().propTabSettings = [](QWidget* owner, long gridType, long tabSet) {
        PropTabHost host;
        host.window = owner;
        // Only a list window gets a rebuild callback; for another owner it stays empty and
        // ApplySetting passes it over. The callback holds a QPointer because the dialog can
        // outlive the list that opened it.
        if (auto* doc = qobject_cast<frmDocument*>(owner)) {
            QPointer<frmDocument> list(doc);
            host.InitTabPropEx = [list] {
                if (list) mdlDoc::PropPane::Of(*list)->InitTabPropEx(0);
            };
        }
        dlgPropSet* dlg = dlgPropSet::Instance();
        dlg->Init(host, int(gridType), tabSet);
        dlg->show();
        dlg->raise();
        dlg->activateWindow();
    };
}

} // namespace mdlDesign
