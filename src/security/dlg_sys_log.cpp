/*
 * Shows the operation log in one shared, modeless window. ShowSysLog creates it and calls Init
 * before showing it, because the first show runs Form_Load, which needs the grid type for the
 * columns. Form_Load restores the saved settings, sets the default period and fills the grid with
 * the statement from LogSql. Toolbar keys and menu numbers end in the same deleteRows and
 * exportRows, which both ask refused first. Closing stores the window position and the row count
 * for the next opening.
 */
#include "security/dlg_sys_log.h"

#include "app/main_window_link.h"
#include "app/session.h"
#include "app/window_placement.h"
#include "core/error_block.h"
#include "core/msg_box.h"
#include "core/not_available.h"
#include "core/period_dates.h"
#include "core/settings_store.h"
#include "data/data_links.h"
#include "data/dlg_grid_set.h"
#include "data/grid_apply.h"
#include "data/grid_load.h"
#include "data/grid_write.h"
#include "platform/cmdbars/transient_menu.h"
#include "platform/db/db_error.h"
#include "platform/db/vollex11_conn.h"
#include "platform/grid/flex_grid.h"
#include "security/perm_check.h"
#include "security/sys_log.h"

#include <QAction>
#include <QComboBox>
#include <QCursor>
#include <QDateTimeEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QToolBar>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Form_Load reads the row count under this key and done writes it, so both must use the same one.
const QString kRsCount = QStringLiteral("SysLogRsCount");

// The whole number at the start of the count box ("20.6" gives 21, letters 0).
long rowCount(const QComboBox* box) {
    const double n = std::round(mdlSystem::LeadingNumber(box->currentText()));
    // Zero, negative numbers and anything from 1e9 up become 0. The upper bound keeps the value
    // inside a 32-bit long.
    return n > 0 && n < 1e9 ? long(n) : 0;
}

// Writes the time between # signs to whole seconds, the same precision the pickers display.
QString dateLiteral(const QDateTime& t) {
    return QLatin1Char('#') + t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + QLatin1Char('#');
}

} // namespace

dlgSysLog::dlgSysLog(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("dlgSysLog"));
    setWindowTitle(QStringLiteral("系统日志"));
    setModal(false);
    tbrTop = new QToolBar(this);
    tbrTop->setObjectName(QStringLiteral("tbrTop"));
    // The key is stored as the action's data, which the click handler and Button read, and as its
    // object name. Without a tip the action keeps the tooltip Qt derives from its caption.
    auto add = [this](const char* key, const char* caption, const char* tip) {
        QAction* a = tbrTop->addAction(QString::fromUtf8(caption));
        a->setObjectName(QString::fromLatin1(key));
        a->setData(QString::fromLatin1(key));
        if (tip) a->setToolTip(QString::fromUtf8(tip));
    };
    add("Refresh", "刷新", nullptr);
    add("Delete", "删除", "删除");
    tbrTop->addSeparator();
    add("Export", "导出", "导出到Excel");
    tbrTop->addSeparator();
    add("Exit", "退出", nullptr);
    connect(tbrTop, &QToolBar::actionTriggered, this,
            [this](QAction* a) { tbrTop_ButtonClick(a->data().toString()); });

    frameSql = new QGroupBox(QStringLiteral("查询条件"), this);
    frameSql->setObjectName(QStringLiteral("frameSql"));
    dtpStart = new QDateTimeEdit(frameSql);
    dtpStart->setObjectName(QStringLiteral("dtpStart"));
    dtpEnd = new QDateTimeEdit(frameSql);
    dtpEnd->setObjectName(QStringLiteral("dtpEnd"));
    for (QDateTimeEdit* d : {dtpStart, dtpEnd}) {
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        d->setCalendarPopup(true);
    }
    cmbRsCount = new QComboBox(frameSql);
    cmbRsCount->setObjectName(QStringLiteral("cmbRsCount"));
    // Must come before setEditText, which has no effect on a box that is not editable.
    cmbRsCount->setEditable(true);
    cmbRsCount->setEditText(QStringLiteral("500"));
    auto* query = new QHBoxLayout(frameSql);
    query->addWidget(new QLabel(QStringLiteral("起始日期："), frameSql));
    query->addWidget(dtpStart);
    query->addWidget(new QLabel(QStringLiteral("终止日期："), frameSql));
    query->addWidget(dtpEnd);
    query->addWidget(new QLabel(QStringLiteral("显示条数"), frameSql));
    query->addWidget(cmbRsCount);
    query->addStretch();

    grdPage = new vgrid::FlexGrid(this);
    grdPage->setObjectName(QStringLiteral("grdPage"));
    grdPage->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(grdPage, &QWidget::customContextMenuRequested, this, [this](const QPoint&) {
        ErrorBlock(this, "ShowPopupMenu", {}, [&] { BuildPopupMenu()->popup(QCursor::pos()); });
    });
    // The toolbar and the query stay on top; the grid takes the rest.
    auto* root = new QVBoxLayout(this);
    root->addWidget(tbrTop);
    root->addWidget(frameSql);
    root->addWidget(grdPage, 1);
    resize(900, 560);
}

// Compares the key exactly, so "refresh" does not find "Refresh"; an unknown key gives null.
QAction* dlgSysLog::Button(const QString& key) const {
    for (QAction* a : tbrTop->actions())
        if (a->data().toString() == key) return a;
    return nullptr;
}

void dlgSysLog::Init(int lGridType) {
    m_gridType = lGridType;
    m_table = QStringLiteral("Sys_Log");
}

// Qt sends this event again whenever the window is shown after being hidden. The flag keeps a
// second load from resetting the dates and the count the user has entered.
void dlgSysLog::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    if (m_loaded) return;
    m_loaded = true;
    Form_Load();
}

// Each restoring step has its own SkipFailure, so a setting that cannot be read does not stop the
// others. LoadSysLog comes last because LogSql reads the fields filled here.
void dlgSysLog::Form_Load() {
    vdb::SkipFailure([&] {
        const double n = mdlSystem::LeadingNumber(mdlReg::GetRegSetting(kRsCount, 500).toString());
        cmbRsCount->setEditText(QString::number(qlonglong(n)));
    });
    const QDate today = QDate::currentDate();
    // The period runs to the last second of today and starts at midnight 30 days back. On the 31st
    // of a month that is from the 1st at 00:00:00 to the 31st at 23:59:59.
    dtpEnd->setDateTime(QDateTime(today, QTime(23, 59, 59)));
    dtpStart->setDateTime(QDateTime(today.addDays(-30), QTime(0, 0, 0)));
    vdb::SkipFailure([&] { mdlGridEx::GridApplyDisp(grdPage, m_gridType, true, 0); });
    vdb::SkipFailure([&] { mdlReg::LoadFormPos(*this, true); });
    LoadSysLog();
}

// The inner order decides which rows Top keeps: with a count of 500 and 1200 entries in the
// period, the 500 newest. The outer query sorts again because the order of an inner query does not
// carry over to its result. The start is exclusive and the end inclusive, so an entry exactly at
// the start time is left out.
QString dlgSysLog::LogSql() const {
    // The dates come from the pickers, never from typed text; the engines read the literal alike.
    // The count bounds an inner query: the grid loader pages the outer one.
    return QStringLiteral("Select * From (Select Top ") + QString::number(rowCount(cmbRsCount)) +
           QStringLiteral(" * From Sys_Log Where  OccurTime> ") + dateLiteral(dtpStart->dateTime()) +
           QStringLiteral(" And OccurTime<=") + dateLiteral(dtpEnd->dateTime()) +
           QStringLiteral("  Order By OccurTime Desc) As L Order By OccurTime Desc");
}

void dlgSysLog::LoadSysLog() {
    if (!gSession.DbConn) return;
    vdb::SkipFailure([&] { mdlGridEx::LoadGridBySQL(grdPage, *gSession.DbConn, LogSql()); });
}

// Both rights are needed: being denied either 1249/1 or 1073/4 is enough for a refusal. deleting
// only chooses the message text.
bool dlgSysLog::refused(bool deleting) const {
    if (!mdlSystem::IsOperDenied(1249, 1) && !mdlSystem::IsOperDenied(1073, 4)) return false;
    MsgBox(mdlSystem::RefusalText(
               deleting
                   ? QStringLiteral(
                         "没有对该操作的权限，需要具备管理员权限才能删除日志，请联系管理员为您开通权限！")
                   : QStringLiteral(
                         "没有对该操作的权限，需要具备管理员权限，才能导出日志，请联系管理员为您开通权限！")),
           vbExclamation);
    return true;
}

// The rights are asked before the connection, so a user without them gets the refusal even when
// there is no connection.
void dlgSysLog::deleteRows() {
    if (refused(true) || !gSession.DbConn) return;
    mdlGridEx::GridDelFromDB(grdPage, *gSession.DbConn, m_table);
}

void dlgSysLog::exportRows() {
    if (refused(false)) return;
    // The export is a replaceable function; while none is set, the user gets a message instead of
    // a call through an empty pointer.
    if (mdlLinks::Data().procExport)
        mdlLinks::Data().procExport(this, grdPage, windowTitle());
    else
        NotAvailableMsg(QStringLiteral("导出"));
}

void dlgSysLog::tbrTop_ButtonClick(const QString& keyArg) {
    ErrorBlock(this, "tbrTop_ButtonClick", keyArg, [&] {
        // Lower case makes "Delete" from the toolbar match. "excel" is accepted as a second name
        // for export, and an unknown key does nothing.
        const QString key = keyArg.toLower();
        if (key == QLatin1String("refresh"))
            LoadSysLog();
        else if (key == QLatin1String("delete"))
            deleteRows();
        else if (key == QLatin1String("excel") || key == QLatin1String("export"))
            exportRows();
        else if (key == QLatin1String("exit"))
            close();
    });
}

// Builds a new menu on each call. It is created on the heap because popup returns at once, while
// the menu is still open. The numbers stored here are the ones ExecuteCommand branches on.
QMenu* dlgSysLog::BuildPopupMenu() {
    auto* menu = new TransientMenu(this);
    menu->setObjectName(QStringLiteral("Popup"));
    auto add = [&](int id, const char* caption) {
        QAction* a = menu->addAction(QString::fromUtf8(caption));
        a->setData(id);
        // id is captured by value, since the lambda runs long after add has returned.
        connect(a, &QAction::triggered, this, [this, id] { ExecuteCommand(id); });
    };
    add(1, "删除日志");
    add(2, "导出日志");
    menu->addSeparator();
    add(3, "显示隐藏列");
    return menu;
}

void dlgSysLog::ExecuteCommand(int id) {
    vdb::SkipFailure([&] {
        if (id == 1) {
            deleteRows();
        } else if (id == 2) {
            exportRows();
        } else if (id == 3) {
            auto* dlg = new dlgGridSet(mdlMainWnd::Owner() ? mdlMainWnd::Owner() : this);
            dlg->setAttribute(Qt::WA_DeleteOnClose);
            dlg->Init(grdPage, m_gridType);
            if (dlg->Form_Load()) dlg->show();
        }
    });
}

// The settings are saved before the base class closes the window, which may then be deleted. The
// count is stored as it was used: "20.6" as 21, letters as 0.
void dlgSysLog::done(int r) {
    vdb::SkipFailure([&] { mdlReg::SaveFormPos(*this); });
    vdb::SkipFailure([&] { mdlReg::SaveRegSetting(kRsCount, qlonglong(rowCount(cmbRsCount))); });
    QDialog::done(r);
}

namespace mdlSecurity {

dlgSysLog* ShowSysLog(QWidget* owner) {
    // QPointer turns null by itself when the window is deleted on closing, so a later call does
    // not touch a dead object.
    static QPointer<dlgSysLog> shared;
    if (shared && shared->isVisible()) {
        shared->raise();
        shared->activateWindow();
        return shared;
    }
    // Removes a window that still exists but is no longer visible; on a null pointer this does
    // nothing.
    delete shared.data();
    shared = new dlgSysLog(owner ? owner : mdlMainWnd::Owner());
    shared->setAttribute(Qt::WA_DeleteOnClose);
    shared->Init(110);
    shared->show();
    return shared;
}

} // namespace mdlSecurity
