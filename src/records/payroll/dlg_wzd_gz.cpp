/*
 * Shows the monthly sheets of a chosen wage set and passes the user's commands to the payroll
 * functions. Init fixes the mode before the window shows; the first show runs Form_Load, which
 * fills the combo box and, through cmbZT_Click, the grid. Toolbar, double click and context menu
 * act on the grid's current row, found by currentSheetID. Adding, closing and default marks reload
 * the grid afterwards with that sheet selected. Opening a sheet instead fills the public fields
 * and hides the window, so that the caller can read them.
 */
#include "records/payroll/dlg_wzd_gz.h"

#include "app/session.h"
#include "app/tool_buttons.h"
#include "app/window_placement.h"
#include "core/dates.h"
#include "core/error_block.h"
#include "core/msg_box.h"
#include "core/settings_store.h"
#include "data/dlg_grid_set.h"
#include "data/dlg_input_date.h"
#include "data/grid_apply.h"
#include "data/grid_load.h"
#include "data/grid_write.h"
#include "forms/combo_loaders.h"
#include "platform/cmdbars/transient_menu.h"
#include "platform/db/db_error.h"
#include "platform/db/vollex11_conn.h"
#include "platform/grid/flex_grid.h"
#include "records/payroll/payroll_sheets.h"
#include "records/records_links.h"
#include "shell/shell_links.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QCursor>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QSplitter>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// Uses the application's own way of running a dialog when one is installed, else exec(). Callers
// read the dialog's result fields once this returns.
void wzdRunModal(QDialog& dlg) {
    if (const auto& run = mdlLinks::Records().runModal)
        run(dlg);
    else
        dlg.exec();
}

// Precondition: the session holds a connection, since the pointer is dereferenced here.
vdb::Vollex11Conn& wzdConn() {
    return *gSession.DbConn;
}

} // namespace

// Builds the widgets and connects their signals without touching the database; the data waits for
// the first show.
dlgWzdGZ::dlgWzdGZ(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("dlgWzdGZ"));
    setWindowTitle(QStringLiteral("打开"));
    resize(640, 420);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(2, 2, 2, 2);
    tbrTop = new QToolBar(this);
    tbrTop->setObjectName(QStringLiteral("tbrTop"));
    tbrTop->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    mdlControl::AddToolButtons(tbrTop,
                               {{"打开", "OK", QStyle::SP_DialogOpenButton},
                                {"取消", "Cancel", QStyle::SP_DialogCancelButton},
                                {"新建", "Add", QStyle::SP_FileDialogNewFolder},
                                {"删除", "Delete", QStyle::SP_TrashIcon},
                                {"导入", "Import", QStyle::SP_ArrowDown, "", false},
                                {"设置", "Set", QStyle::SP_FileDialogListView, "", false},
                                {"结账", "Audit", QStyle::SP_DialogApplyButton},
                                {"反结账", "UnAudit", QStyle::SP_DialogResetButton}},
                               [this](const QString& key) { tbrTop_ButtonClick(key); });
    outer->addWidget(tbrTop);

    elcMain = new QSplitter(Qt::Vertical, this);
    elcMain->setObjectName(QStringLiteral("elcMain"));
    outer->addWidget(elcMain, 1);
    // A widget created with the splitter as its parent joins it in order of creation: this line is
    // index 0 and the grid index 1, which the stretch factor below counts on.
    auto* top = new QWidget(elcMain);
    auto* line = new QHBoxLayout(top);
    line->setContentsMargins(0, 0, 0, 0);
    lblZT = new QLabel(QStringLiteral("请选择工资帐套"), top);
    lblZT->setObjectName(QStringLiteral("lblZT"));
    cmbZT = new QComboBox(top);
    cmbZT->setObjectName(QStringLiteral("cmbZT"));
    line->addWidget(lblZT);
    line->addWidget(cmbZT, 1);
    grdPage = new vgrid::FlexGrid(elcMain);
    grdPage->setObjectName(QStringLiteral("grdPage"));
    grdPage->SetEditable(2);
    elcMain->setStretchFactor(1, 1);

    connect(cmbZT, &QComboBox::currentIndexChanged, this, [this] { cmbZT_Click(); });
    // Only the attendance days are the user's to type.
    connect(grdPage, &vgrid::FlexGrid::BeforeEdit, this, [this](int, int col, bool& cancel) {
        // The key is compared without regard to case. A further editable column has to be admitted
        // here and in grdPage_ValidateEdit, which refuses other columns too.
        if (grdPage->ColKey(col).compare(QLatin1String("QQDays"), Qt::CaseInsensitive) != 0) cancel = true;
    });
    connect(grdPage, &vgrid::FlexGrid::ValidateEdit, this,
            [this](int row, int col, bool& cancel) { grdPage_ValidateEdit(row, col, cancel); });
    connect(grdPage, &vgrid::FlexGrid::DblClick, this, [this] {
        // Takes the same path as the open button. In month-end mode a double click does nothing,
        // since that mode opens no sheet.
        if (mlngMode == 0) tbrTop_ButtonClick(QStringLiteral("OK"));
    });
    connect(grdPage, &vgrid::FlexGrid::MouseDown, this, [this](int button, int, int, int) {
        if (button == 2) ShowPopupMenu(0);
    });
}

void dlgWzdGZ::Init(int mode) {
    // Any value other than 1 means open mode.
    mlngMode = mode == 1 ? 1 : 0;
    // Before the first show the mode is just remembered; Form_Load calls Init again once m_loaded
    // is set, and then caption and buttons follow it.
    if (m_loaded) {
        // The shared window set up again for another use.
        setWindowTitle(mlngMode == 1 ? QStringLiteral("月末处理") : QStringLiteral("打开"));
        for (const char* key : {"OK", "Cancel", "Add", "Delete"})
            mdlControl::ToolButton(tbrTop, QString::fromLatin1(key))->setVisible(mlngMode == 0);
        for (const char* key : {"Audit", "UnAudit"})
            mdlControl::ToolButton(tbrTop, QString::fromLatin1(key))->setVisible(mlngMode == 1);
    }
}

void dlgWzdGZ::showEvent(QShowEvent* e) {
    if (!m_loaded) {
        // Set before Form_Load runs, because Init tests it there. It also keeps a later show of
        // the same window from loading everything again.
        m_loaded = true;
        Form_Load();
    }
    QDialog::showEvent(e);
}

void dlgWzdGZ::Form_Load() {
    ErrorBlock(this, "Form_Load", {}, [&] {
        Init(mlngMode);
        mdlGridEx::GridApplyDisp(grdPage, kGridType);
        mdlReg::LoadFormPos(*this);
        // Filling the combo box changes its current index, which would load sheets in the middle
        // of the setup. The blocker lasts to the end of this block.
        const QSignalBlocker block(cmbZT);
        QString regName;
        mdlControl::LoadComboListByTable(*cmbZT, gSession.DbConn.get(), QStringLiteral("GZ_ZTB"),
                                         QStringLiteral("Name"), regName, true);
    });
    // Stands in for the signal held back above, so the sheets of the current set are loaded once.
    cmbZT_Click();
}

// Covers the ways out that end a dialog with a result, such as Escape; closeEvent covers the
// closing of the window.
void dlgWzdGZ::done(int r) {
    Form_Unload();
    QDialog::done(r);
}

void dlgWzdGZ::closeEvent(QCloseEvent* e) {
    Form_Unload();
    QDialog::closeEvent(e);
}

void dlgWzdGZ::Form_Unload() {
    // One closing can come through both closeEvent and done, since QDialog answers a close by
    // rejecting itself; m_unloaded lets the layout be saved once. A window that was never shown
    // has nothing to save.
    if (!m_loaded || m_unloaded) return;
    m_unloaded = true;
    ErrorBlock(this, "Form_Unload", {}, [&] {
        mdlGridEx::SaveGridColWidth(grdPage, kGridType);
        mdlReg::SaveFormPos(*this);
        mdlReg::SaveRegSetting(objectName() + cmbZT->objectName(), cmbZT->currentIndex());
    });
}

void dlgWzdGZ::cmbZT_Click() {
    // Without any wage set the index is -1; the set ID and the grid then stay as they are.
    if (cmbZT->currentIndex() < 0) return;
    mlngZTID = cmbZT->currentData().toInt();
    loadSheets();
}

// With a positive selectID the row of that sheet becomes current after the reload; with 0 the grid
// keeps the position that loading gave it.
void dlgWzdGZ::loadSheets(int selectID) {
    ErrorBlock(this, "cmbZT_Click", mlngZTID, [&] {
        // Stored rows, so that a sheet's cells can be written back after an edit.
        auto rs = wzdConn().OpenOrRaise(QStringLiteral("Select * From GZ_GZZT Where ZTID=?"),
                                        {mlngZTID});
        mdlGridEx::LoadGridByRs(grdPage, rs.get(), true);
        if (selectID <= 0) return;
        const int idCol = grdPage->ColIndex(QStringLiteral("ID"));
        // The test of idCol sits in the loop condition, so a grid without an ID column skips the
        // search.
        for (int r = grdPage->FixedRows(); idCol >= 0 && r < grdPage->Rows(); ++r)
            if (grdPage->TextMatrix(r, idCol).toInt() == selectID) grdPage->SetRow(r);
    });
}

int dlgWzdGZ::currentSheetID() const {
    const int row = grdPage->Row();
    const int idCol = grdPage->ColIndex(QStringLiteral("ID"));
    // Fixed rows are headings: with one fixed row, row 0 gives 0. The callers take 0 as "nothing
    // selected" and ask the user to choose.
    if (row < grdPage->FixedRows() || row >= grdPage->Rows() || idCol < 0) return 0;
    return grdPage->TextMatrix(row, idCol).toInt();
}

// Keys are matched without regard to case and passed on in lower case, the form ProcOpenFile
// compares with. A key that matches no branch does nothing.
void dlgWzdGZ::tbrTop_ButtonClick(const QString& key) {
    const QString k = key.toLower();
    if (k == QLatin1String("ok") || k == QLatin1String("add") || k == QLatin1String("delete") ||
        k == QLatin1String("del")) {
        ProcOpenFile(k);
    } else if (k == QLatin1String("exit") || k == QLatin1String("cancel")) {
        close();
    } else if (k == QLatin1String("audit") || k == QLatin1String("unaudit")) {
        closeMonth(k == QLatin1String("audit"));
    }
}

// Expects a lower-case key. Whatever is neither "ok" nor "add" ends in the deletion, so a new key
// let through by tbrTop_ButtonClick needs its own branch here first.
void dlgWzdGZ::ProcOpenFile(const QString& key) {
    if (!gSession.DbConn) return;
    ErrorBlock(this, "ProcOpenFile", mlngZTID, [&] {
        if (key == QLatin1String("ok"))
            openSheet();
        else if (key == QLatin1String("add"))
            addSheet();
        else
            deleteSheets();
    });
}

void dlgWzdGZ::openSheet() {
    const int id = currentSheetID();
    if (id <= 0) {
        MsgBox(QStringLiteral("请选定要打开的帐套！"), vbExclamation);
        return;
    }
    vdb::Vollex11Conn& conn = wzdConn();
    mlngGZZTID = id;
    // Read from the database and not from the grid, which may have been loaded before the sheet
    // was closed elsewhere.
    mlngIsJZ = mdlPayroll::SheetClosedMark(conn, id);
    FileName = grdPage->TextMatrix(grdPage->Row(), grdPage->ColIndex(QStringLiteral("Name")));
    // Lines with ID 0 go before the counting below, so that they cannot pass for an employee's
    // line.
    conn.ExecuteOrRaise(QStringLiteral("Delete From GZ_GZDetail Where ID=0"));
    const int members = mdlPayroll::MemberCount(conn, mlngZTID);
    const int lines = mdlPayroll::SheetLineCount(conn, mlngGZZTID);
    // The question is asked when there are fewer lines than members, for example 10 lines for 12
    // members. Yes adds the members who have no line; No opens the sheet as it is.
    if (lines < members &&
        MsgBox(QStringLiteral("帐套的员工数[") + QString::number(members) + QStringLiteral("]大于工资表的员工数[") +
                   QString::number(lines) + QStringLiteral("]，是否把那些员工加入到工资表中？"),
               vbYesNo | vbQuestion) == vbYes)
        mdlPayroll::TopUpSheet(conn, mlngGZZTID, mlngZTID);
    // Set last, after the statements that can fail. The other public fields are filled earlier, so
    // a caller must test ModalResult before using them.
    ModalResult = 1;
    // Hiding ends a modal exec() but runs neither done nor closeEvent, so the window and its
    // public fields remain for the caller.
    hide();
}

void dlgWzdGZ::addSheet() {
    dlgInputDate dlg(this);
    dlg.Init();
    wzdRunModal(dlg);
    if (dlg.Modal != 1) return;
    // Taken as typed: a month outside 1..12 gets no days.
    const int year = dlg.mlngYear.trimmed().toInt();
    const int month = dlg.mlngMonth.trimmed().toInt();
    vdb::Vollex11Conn& conn = wzdConn();
    // AddSheet makes no such test itself, so the check for the same set, year and month has to
    // come first.
    if (mdlPayroll::SheetExists(conn, mlngZTID, year, month)) {
        MsgBox(QStringLiteral("帐套") + QStringLiteral(" 已经存在,请重新输入!"), vbExclamation);
        return;
    }
    const int id = mdlPayroll::AddSheet(conn, mlngZTID, year, month, mdlSystem::Today(), gSession.DBVer);
    // The new sheet becomes the current row and can be opened at once.
    loadSheets(id);
}

void dlgWzdGZ::deleteSheets() {
    // The sheets and their lines go in one transaction after the user's confirmation.
    mdlGridEx::GridDelFromDBEx(grdPage, wzdConn(), QStringLiteral("GZ_GZZT"), QStringLiteral("GZ_GZDetail"));
}

// Amounts already entered in the sheet are lost, because InitSheetLines deletes its lines before
// it inserts new ones.
void dlgWzdGZ::InitGZZTInfo(int sheetID, int ztID) {
    if (!gSession.DbConn) return;
    ErrorBlock(this, "InitGZZTInfo", sheetID, [&] {
        mdlPayroll::InitSheetLines(wzdConn(), sheetID, ztID, gSession.DBVer);
    });
}

// Both directions share this path: true closes the month, false reopens it.
void dlgWzdGZ::closeMonth(bool close) {
    const int id = currentSheetID();
    if (id <= 0) {
        MsgBox(QStringLiteral("请选定要") + (close ? QStringLiteral("结账") : QStringLiteral("反结账")) +
                   QStringLiteral("的工资表！"),
               vbExclamation);
        return;
    }
    // The mark is read afresh, as the grid may be out of date. Any value other than 0 counts as
    // closed.
    bool closed = false;
    if (!ErrorBlock(this, close ? "Audit" : "UnAudit", id,
                    [&] { closed = mdlPayroll::SheetClosedMark(wzdConn(), id) != 0; }))
        return;
    // Nothing to change: closing a sheet that is closed or reopening one that is open ends here
    // with a message, before any update.
    if (closed == close) {
        MsgBox(close ? QStringLiteral("该工资表已经结账！") : QStringLiteral("该工资表尚未结账，无需反结账！"),
               vbExclamation);
        return;
    }
    const bool ok = ErrorBlock(this, close ? "Audit" : "UnAudit", id,
                               [&] { mdlPayroll::SetSheetClosed(wzdConn(), id, close); });
    if (!ok) {
        MsgBox(QStringLiteral("操作没有完成，工资表保持不变！"), vbExclamation);
        return;
    }
    // The reload brings the new mark into the grid and keeps the same sheet current, so it can be
    // reversed directly.
    loadSheets(id);
    MsgBox(close ? QStringLiteral("结账成功，该月工资表已关闭！") : QStringLiteral("反结账成功，该月工资表已重新打开！"),
           vbInformation);
}

void dlgWzdGZ::setDefaultSheet(bool isDefault) {
    const int id = currentSheetID();
    if (id <= 0) {
        MsgBox(QStringLiteral("请选定工资表！"), vbExclamation);
        return;
    }
    const bool ok = ErrorBlock(this, "ShowPopupMenu", id,
                               [&] { mdlPayroll::SetSheetDefault(wzdConn(), id, isDefault); });
    if (!ok) MsgBox(QStringLiteral("操作没有完成，工资表保持不变！"), vbExclamation);
    // Done after a failure as well, so the grid shows the marks as stored. Setting a default can
    // change another row too, which is why the whole list is read again.
    loadSheets(id);
}

// Writes an accepted day count straight to the database when the cell is left; there is no
// separate save.
void dlgWzdGZ::grdPage_ValidateEdit(int row, int col, bool& cancel) {
    const QString key = grdPage->ColKey(col);
    if (key.compare(QLatin1String("IsDft"), Qt::CaseInsensitive) == 0 ||
        key.compare(QLatin1String("IsJZ"), Qt::CaseInsensitive) == 0)
        return;
    if (key.compare(QLatin1String("QQDays"), Qt::CaseInsensitive) != 0) {
        cancel = true;
        return;
    }
    const QString typed = grdPage->EditText();
    // An unchanged text needs no update.
    if (typed == grdPage->TextMatrix(row, col)) return;
    // A text that is no number is not written (the update would fail); the grid keeps it, untold.
    bool isNumber = false;
    // Blanks around the number are ignored: " 22.5 " is stored as 22.5, while "22天" is no number
    // and ends at the next test.
    const double days = typed.trimmed().toDouble(&isNumber);
    if (!isNumber) return;
    const int id = grdPage->TextMatrix(row, grdPage->ColIndex(QStringLiteral("ID"))).toInt();
    vdb::SkipFailure([&] {
        wzdConn().ExecuteOrRaise(QStringLiteral("Update GZ_GZZT Set QQDays=? Where ID=?"), {days, id});
    });
}

void dlgWzdGZ::BuildPopupMenu(QMenu& menu, int kind) {
    ErrorBlock("mdlPublic", "ShowPopupMenu", {}, [&] {
        if (kind != 0) return;
        // The numbers are the cases of PopupMenuClick and also end the object names, mnuItem1 to
        // mnuItem3; change them together.
        const std::pair<const char*, int> items[] = {{"显示隐藏列", 1}, {"设置为缺省帐套", 2}, {"取消缺省帐套", 3}};
        for (const auto& [caption, id] : items) {
            QAction* a = menu.addAction(QString::fromUtf8(caption));
            a->setObjectName(QStringLiteral("mnuItem") + QString::number(id));
            a->setData(id);
            // Runs once the menu has gone: the column settings are modal.
            connect(a, &QAction::triggered, this, [this, id] { PopupMenuClick(id); }, Qt::QueuedConnection);
        }
    });
}

void dlgWzdGZ::ShowPopupMenu(int kind) {
    // Created on the heap because popup() returns at once, while the menu is still open.
    auto* menu = new TransientMenu(this);
    menu->setObjectName(QStringLiteral("mnuPopup"));
    BuildPopupMenu(*menu, kind);
    menu->popup(QCursor::pos());
}

void dlgWzdGZ::PopupMenuClick(int item) {
    switch (item) {
    case 1: {
        dlgGridSet dlg(this);
        dlg.Init(grdPage, kGridType, 0, nullptr);
        // When the dialog cannot load its settings it is not shown and the columns stay as they
        // were.
        if (!dlg.Form_Load()) return;
        wzdRunModal(dlg);
        // Saved only when the dialog was confirmed, under the same grid type that Form_Load
        // applies at the next opening.
        if (dlg.ModalResult == 1) mdlGridEx::SaveGridDisp(grdPage, kGridType);
        break;
    }
    case 2:
    case 3:
        setDefaultSheet(item == 2);
        break;
    default:
        break;
    }
}

namespace mdlPayroll {

void InstallPayrollWindow() {
    mdlLinks::Shell().navWindows[QStringLiteral("dlgWzdGZ")] = [](const mdlNav::NavRecipe& r, QWidget* owner) {
        // The window deletes itself on closing, which sets this QPointer to null, and the next
        // call builds a new one. While it lives, later calls reuse it and their owner has no
        // effect.
        static QPointer<dlgWzdGZ> shared;
        if (!shared) {
            shared = new dlgWzdGZ(owner);
            shared->setAttribute(Qt::WA_DeleteOnClose);
        }
        // Has to precede the show: a new window takes its mode from here when it loads, and one
        // already loaded changes caption and buttons at once.
        shared->Init(r.Arg(QStringLiteral("Init"), 0).toInt());
        if (r.modal) {
            wzdRunModal(*shared);
        } else {
            shared->show();
            shared->raise();
            shared->activateWindow();
        }
        return QString();
    };
}

} // namespace mdlPayroll
