/*
 * Lists the users who are not groups and lets the operator add one, delete one or change a
 * password. ShowUserList checks the right, passes the connection to Init and runs the dialog
 * modally; the first show fills the grid. Adding and deleting then change just the one grid row
 * instead of reading the list again. Each row carries the user's ID as row data, and the buttons
 * pass that ID on to the database calls. Without a connection the list stays empty.
 */
#include "security/dlg_user_set.h"

#include "app/main_window_link.h"
#include "app/session.h"
#include "app/window_placement.h"
#include "core/error_block.h"
#include "core/msg_box.h"
#include "platform/db/vollex11_conn.h"
#include "platform/grid/flex_grid.h"
#include "security/dlg_add_user.h"
#include "security/dlg_pwd.h"
#include "security/perm_check.h"
#include "security/user_admin.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

dlgUserSet::dlgUserSet(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("dlgUserSet"));
    setWindowTitle(QStringLiteral("用户设置"));
    grdUser = new vgrid::FlexGrid(this);
    grdUser->setObjectName(QStringLiteral("grdUser"));
    grdUser->SetCols(3);
    // Row 0 is the fixed header and users start at row 1, which lets dataRow use 0 for "no user
    // selected".
    grdUser->SetRows(1);
    grdUser->SetFixedRows(1);
    grdUser->SetFixedCols(1);
    grdUser->SetEditable(0);
    grdUser->SetColWidth(0, 240);
    grdUser->SetColKey(kColName, QStringLiteral("UserName"));
    grdUser->SetTextMatrix(0, kColName, QStringLiteral("用户名"));
    grdUser->SetColWidth(kColName, 2000);
    grdUser->SetColKey(kColGrade, QStringLiteral("Grade"));
    grdUser->SetTextMatrix(0, kColGrade, QStringLiteral("用户级别"));
    grdUser->SetColWidth(kColGrade, 1500);
    // Pairs each stored grade with a caption, so the cells hold 0 or 1 while the user reads the
    // text.
    grdUser->SetColComboList(kColGrade, QStringLiteral("#0;超级用户|#1;浏览用户"));

    auto button = [this](const char* name, const char* caption) {
        auto* b = new QPushButton(QString::fromUtf8(caption), this);
        b->setObjectName(QString::fromLatin1(name));
        return b;
    };
    cmdAddUser = button("cmdAddUser", "增加用户");
    cmdDelUser = button("cmdDelUser", "删除用户");
    cmdEditPwd = button("cmdEditPwd", "修改密码");
    cmdCancel = button("cmdCancel", "关闭");
    auto* buttons = new QVBoxLayout;
    for (QPushButton* b : {cmdAddUser, cmdDelUser, cmdEditPwd, cmdCancel})
        buttons->addWidget(b);
    buttons->addStretch();
    auto* root = new QHBoxLayout(this);
    root->addWidget(grdUser, 1);
    root->addLayout(buttons);
    connect(cmdAddUser, &QPushButton::clicked, this, [this] { cmdAddUser_Click(); });
    connect(cmdDelUser, &QPushButton::clicked, this, [this] { cmdDelUser_Click(); });
    connect(cmdEditPwd, &QPushButton::clicked, this, [this] { cmdEditPwd_Click(); });
    connect(cmdCancel, &QPushButton::clicked, this, [this] { close(); });
}

void dlgUserSet::Init(std::shared_ptr<vdb::Vollex11Conn> conn) {
    gDbAdo = std::move(conn);
}

// Loads on the first show only; a repeated show event would otherwise read the list again and lose
// the selection.
void dlgUserSet::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    if (m_loaded) return;
    m_loaded = true;
    Form_Load();
}

void dlgUserSet::done(int r) {
    mdlReg::SaveFormPos(*this);
    QDialog::done(r);
}

// The new row's index is the old row count: with only the header present, the first user goes into
// row 1. A null grade leaves the cell blank instead of showing it as grade 0.
void dlgUserSet::appendRow(long id, const QString& name, const QVariant& grade) {
    const int r = grdUser->Rows();
    grdUser->SetRows(r + 1);
    grdUser->SetTextMatrix(r, kColName, name);
    grdUser->SetTextMatrix(r, kColGrade, grade.isNull() ? QString() : grade.toString());
    // Rows are told apart by ID: a name may repeat in another letter case in older account sets.
    grdUser->SetRowData(r, qlonglong(id));
}

void dlgUserSet::Form_Load() {
    mdlReg::LoadFormPos(*this, true);
    // Drops the user rows and keeps the header, so filling always starts from an empty list.
    grdUser->SetRows(grdUser->FixedRows());
    if (!gDbAdo) return;
    ErrorBlock(this, "Form_Load", {}, [&] {
        // Rows with ParentID 0 are top-level groups and stay out. A null IsGroup is tested
        // separately because comparing null with 0 is not true in SQL and would hide those users.
        // The loop reads the columns by position, so it depends on the order ID, Name, Grade.
        auto rs = gDbAdo->OpenRecordset(QStringLiteral(
            "Select ID, Name, Grade From Sys_Users Where ParentID<>0 And (IsGroup Is Null Or IsGroup=0) "
            "Order By ID"));
        if (!rs) return;
        for (; !rs->EOF_(); rs->MoveNext())
            appendRow(long(rs->Value(0).toLongLong()), rs->Value(1).toString(), rs->Value(2));
    });
}

// Gives the selected row, or 0 when it is no user row. With one header row and Rows at 4, rows 1
// to 3 are returned as they are, while -1, 0 and 4 give 0.
int dlgUserSet::dataRow() const {
    const int r = grdUser->Row();
    return r >= grdUser->FixedRows() && r < grdUser->Rows() ? r : 0;
}

// Prefers the group of the selected user and falls back to the top-level row with the lowest ID.
// With a user under group 3 selected the result is 3; with none selected and top-level rows 1 and
// 3 it is 1. It is 0 without a connection or when there is no such row.
long dlgUserSet::groupForNewUser() const {
    if (!gDbAdo) return 0;
    if (const int r = dataRow()) {
        const QVariant parent = gDbAdo->Scalar(QStringLiteral("Select ParentID From Sys_Users Where ID=?"),
                                               {grdUser->RowData(r)});
        if (parent.toLongLong() > 0) return long(parent.toLongLong());
    }
    return long(
        gDbAdo->Scalar(QStringLiteral("Select Min(ID) From Sys_Users Where ParentID=0")).toLongLong());
}

void dlgUserSet::cmdAddUser_Click() {
    ErrorBlock(this, "cmdAddUser_Click", {}, [&] {
        dlgAddUser dlg(this);
        // A row under no group is a group of its own and could never log in.
        dlg.Init(groupForNewUser());
        dlg.exec();
        if (dlg.ModalResult != 1) return;
        // The grade is read back from the table by the new ID to fill the grid row; a missing
        // connection leaves it blank.
        const QVariant grade = gDbAdo
                                   ? gDbAdo->Scalar(QStringLiteral("Select Grade From Sys_Users Where ID=?"),
                                                    {qlonglong(dlg.mlngUserID)})
                                   : QVariant();
        appendRow(dlg.mlngUserID, dlg.mstrUserName, grade);
    });
}

void dlgUserSet::cmdDelUser_Click() {
    ErrorBlock(this, "cmdDelUser_Click", {}, [&] {
        const int r = dataRow();
        if (!r) {
            MsgBox(QStringLiteral("请选中删除的用户！"), vbExclamation);
            return;
        }
        if (!gDbAdo) return;
        QString message;
        if (!mdlUserAdmin::DeleteUser(*gDbAdo, QStringLiteral("Sys_Users"),
                                      long(grdUser->RowData(r).toLongLong()), &message)) {
            MsgBox(message, vbExclamation);
            return;
        }
        // Reached only after the database deletion succeeded; a refused deletion shows its message
        // and keeps the row in the list.
        grdUser->RemoveItem(r);
    });
}

void dlgUserSet::cmdEditPwd_Click() {
    ErrorBlock(this, "cmdEditPwd_Click", {}, [&] {
        const int r = dataRow();
        if (!r) {
            MsgBox(QStringLiteral("还未选择用户，请选择用户！"), vbExclamation);
            return;
        }
        dlgPwd dlg(this);
        // Type 0 means the old password is asked for here. The ID selects the row to change, while
        // the name serves for the title and the messages. The grid shows nothing of the password,
        // so it needs no refresh afterwards.
        dlg.Init(gDbAdo, grdUser->TextMatrix(r, kColName), 0, long(grdUser->RowData(r).toLongLong()));
        dlg.exec();
    });
}

namespace mdlSecurity {

// The right is checked before the dialog is built. exec returns only when the dialog is closed, so
// it can live on the stack.
void ShowUserList(QWidget* owner) {
    if (mdlSystem::IsOperDeniedMsg(1073, 1)) return;
    if (!owner) owner = mdlMainWnd::Owner();
    dlgUserSet dlg(owner);
    dlg.Init(gSession.DbConn);
    dlg.exec();
}

} // namespace mdlSecurity
