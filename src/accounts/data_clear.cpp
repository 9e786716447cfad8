/*
 * Lists named groups of tables and empties the tables of the selected groups inside one
 * transaction. ShowDBClear runs the dialog only if Init accepts the user's rights. Init fills
 * m_groups and lstTable in the same order, because clearMarked pairs list rows with groups by
 * index. A confirmed click on the clear button goes to clearMarked, which calls DeleteArrTable for
 * each selected group and commits at the end, so a failure in one group returns before anything is
 * committed.
 */
#include "accounts/data_clear.h"

#include "app/busy_cursor.h"

#include "app/main_window_link.h"
#include "app/session.h"
#include "accounts/account_set_open.h"
#include "app/user_settings.h"
#include "app/window_placement.h"
#include "core/error_log.h"
#include "core/msg_box.h"
#include "platform/db/vollex11_conn.h"
#include "security/perm_cache.h"
#include "security/perm_check.h"
#include "security/sys_log.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {} // namespace

dlgDBClear::dlgDBClear(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("dlgDBClear"));
    setWindowTitle(QStringLiteral("数据清除"));
    lstTable = new QListWidget(this);
    lstTable->setObjectName(QStringLiteral("lstTable"));
    lstTable->setSelectionMode(QAbstractItemView::MultiSelection);
    cmdOK = new QPushButton(QStringLiteral("清  除"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdCancel = new QPushButton(QStringLiteral("关  闭"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lstTable);
    layout->addLayout(buttons);
    setMinimumSize(320, 300);
    connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
    connect(cmdCancel, &QPushButton::clicked, this, [this] { close(); });
}

// Example: "A:T1|T2;T3;" splits into "A:T1|T2", "T3" and an empty tail. The first gives name "A",
// Func "T1|T2" and key "0K"; the second, having no colon, gives an empty name, Func "T3" and key
// "1K". Empty text gives no groups, and a last item without its ";" is dropped.
QList<std::shared_ptr<clsCalcParm>> dlgDBClear::ParseTableList(const QString& text) {
    QList<std::shared_ptr<clsCalcParm>> groups;
    const QStringList items = text.split(QLatin1Char(';'));
    // Every item is closed by ";": what follows the last one is not an item.
    for (qsizetype i = 0; i + 1 < items.size(); ++i) {
        auto g = std::make_shared<clsCalcParm>();
        // Only the first colon separates the caption from the tables; a later one stays in Func.
        const qsizetype colon = items[i].indexOf(QLatin1Char(':'));
        g->name = colon < 0 ? QString() : items[i].left(colon);
        g->Func = colon < 0 ? items[i] : items[i].mid(colon + 1);
        g->key = QString::number(i) + QLatin1Char('K');
        groups << g;
    }
    return groups;
}

// A missing gDbSys or a failed query is no refusal: the list stays empty and the result is still
// true. Only the rights check returns false.
bool dlgDBClear::Init(std::shared_ptr<vdb::Vollex11Conn> conn) {
    m_conn = std::move(conn);
    if (mdlSystem::IsDataClearDenied()) {
        MsgBox(QStringLiteral("您没有权限执行此项操作，只有管理员才有此权限！在【文件】-"
                              "【操作员管理】或【用户管理】可以设置权限管理！"),
               vbExclamation);
        return false;
    }
    QString list;
    if (gDbSys) {
        if (RecordsetPtr rs = gDbSys->OpenRecordsetP(QStringLiteral("Select * From SoftParm Where SoftID=?"),
                                                     {qlonglong(gSoftID)})) {
            if (!rs->EOF_()) list = rs->Value(QStringLiteral("TableList")).toString();
        } else {
            mdlFile::WriteErrorLog(this, QStringLiteral("Form_Load"), QStringLiteral("SoftParm"),
                                   gDbSys->LastError());
        }
    }
    m_groups = ParseTableList(list);
    lstTable->clear();
    // Row i of the list must stay group i of m_groups, so the list must not be sorted or filtered
    // on its own.
    for (const auto& g : m_groups)
        lstTable->addItem(g->name);
    mdlReg::LoadFormPos(*this);
    return true;
}

// Stops at the first failure. Tables emptied before it stay in m_cleared and in the caller's open
// transaction, so the caller must not commit after a false result.
bool dlgDBClear::DeleteArrTable(const QString& tables) {
    m_lastError.clear();
    if (!m_conn) {
        m_lastError = QStringLiteral("连接未打开");
        return false;
    }
    for (const QString& name : tables.split(QLatin1Char('|'), Qt::SkipEmptyParts)) {
        // A table the account set lacks is passed over; asking first keeps a server transaction usable.
        if (!m_conn->IsExistTable(name)) {
            // A false answer has two meanings: with no error text the table is absent, with one
            // the lookup itself failed and the clear must stop.
            if (m_conn->LastError().isEmpty()) continue;
            m_lastError = m_conn->LastError();
            return false;
        }
        if (!m_conn->ClearTable(name, 600)) {
            m_lastError = name + QStringLiteral(": ") + m_conn->LastError();
            return false;
        }
        m_cleared << name;
    }
    return true;
}

// Fills *error on each false return. The work is all or nothing: Commit is reached only when every
// selected group was emptied and, where the log is checked, its row was written.
bool dlgDBClear::clearMarked(QString* error) {
    if (!m_conn || !m_conn->IsOpen()) {
        *error = QStringLiteral("连接未打开");
        return false;
    }
    m_cleared.clear();
    vdb::TransGuard trans(*m_conn);
    if (!trans.Begun()) {
        *error = m_conn->LastError();
        return false;
    }
    // The log row belongs to the same transaction when the log is on and goes to this account set.
    const bool logged = gSettings.AutoLog != 0 && gSession.DbConn == m_conn;
    for (int i = 0; i < lstTable->count() && i < m_groups.size(); ++i) {
        if (!lstTable->item(i)->isSelected()) continue;
        if (!DeleteArrTable(m_groups[i]->Func)) {
            *error = m_lastError;
            return false;
        }
        // WriteSysLog's outcome is not available here, so the rows are counted around the call: 41
        // before must be 42 after. One row is written for each selected group.
        const QVariant before =
            logged ? m_conn->Scalar(QStringLiteral("Select Count(*) From Sys_Log")) : QVariant(0);
        mdlJxc::WriteSysLog(QStringLiteral("数据清理"), QStringLiteral("数据清理"), QStringLiteral("删除"),
                            0);
        if (logged) {
            const QVariant after = m_conn->Scalar(QStringLiteral("Select Count(*) From Sys_Log"));
            if (!before.isValid() || !after.isValid() || after.toLongLong() != before.toLongLong() + 1) {
                *error = QStringLiteral("无法写入操作日志");
                return false;
            }
        }
    }
    if (!trans.Commit()) {
        *error = m_conn->LastError();
        return false;
    }
    // The server plans by the emptied tables as they are now (the clear stands whatever this gives).
    for (const QString& name : std::as_const(m_cleared)) m_conn->RefreshStatistics(name);
    m_cleared.clear();
    return true;
}

// Nothing is touched before the user confirms. The inner block ends the busy pointer before the
// result message opens.
void dlgDBClear::cmdOK_Click() {
    if (MsgBox(QStringLiteral(
                   "确定要删除选中资料吗？删除后将不能恢复，建议先备份后再删除，单击确定开始删除数据！"),
               vbOKCancel | vbQuestion) != vbOK)
        return;
    QString error;
    bool ok;
    {
        BusyCursor busy;
        ok = clearMarked(&error);
    }
    if (!ok) {
        mdlFile::WriteErrorLog(this, QStringLiteral("cmdOK_Click"), QString(), error);
        MsgBox(QStringLiteral("清除数据失败！"), vbCritical);
        return;
    }
    MsgBox(QStringLiteral("清除数据成功！"), vbInformation);
}

void dlgDBClear::done(int r) {
    mdlReg::SaveFormPos(*this);
    QDialog::done(r);
}

namespace mdlSystem {

// The cache key joins user and command: user 5 and command 1073 give "5K1073". A missing entry is
// skipped, so one granted entry is enough when the other is absent, while a refusal in either
// denies at once.
bool IsDataClearDenied() {
    if (!gPermCache) return true;
    bool granted = false;
    for (long id : {1073L, 1249L}) {
        if (!gPermCache->Exists(QString::number(gSession.PermUserID) + QLatin1Char('K') +
                                QString::number(id)))
            continue;
        if (IsOperDenied(id, 1)) return true;
        granted = true;
    }
    return !granted;
}

void ShowDBClear(std::shared_ptr<vdb::Vollex11Conn> conn) {
    dlgDBClear dlg(mdlMainWnd::Owner());
    if (dlg.Init(std::move(conn))) RunModal(dlg);
}

} // namespace mdlSystem
