/*
 * Runs the dialog that replaces one user's stored password. Init has to come before showing, since
 * it hands over the connection, the user and the permission type and empties the boxes. A click on
 * OK reads the user's row, stops at the first check that fails and writes the new hash only after
 * the last one. Callers read the outcome from ModalResult, which becomes 1 only when the update
 * hit exactly one row.
 */
#include "security/dlg_pwd.h"

#include "core/error_block.h"
#include "core/msg_box.h"
#include "platform/db/vollex11_conn.h"
#include "security/password_hash.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

dlgPwd::dlgPwd(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("dlgPwd"));
    setupUi();
}

void dlgPwd::setupUi() {
    setModal(true);
    auto make = [this](auto* w, const char* name) {
        w->setObjectName(QString::fromLatin1(name));
        return w;
    };
    auto box = [&](const char* name) {
        auto* edit = make(new QLineEdit(this), name);
        edit->setEchoMode(QLineEdit::Password);
        return edit;
    };
    lblPwdOld = make(new QLabel(QStringLiteral("原  密  码"), this), "lblPwdOld");
    txtPwdOld = box("txtPwdOld");
    lblPwdNew = make(new QLabel(QStringLiteral("新  密  码"), this), "lblPwdNew");
    txtPwdNew = box("txtPwdNew");
    lblPwdCheck = make(new QLabel(QStringLiteral("确认新密码"), this), "lblPwdCheck");
    txtPwdCheck = box("txtPwdCheck");
    cmdOk = make(new QPushButton(QStringLiteral("确定"), this), "cmdOk");
    cmdCancel = make(new QPushButton(QStringLiteral("取消"), this), "cmdCancel");
    lblNote = make(
        new QLabel(QStringLiteral("原密码为当前用户登陆密码，如果输入的新密码为空，则表示取消密码"), this),
        "lblNote");
    lblNote2 =
        make(new QLabel(QStringLiteral("对于具有用户设置管理员权限的无需输入原密码"), this), "lblNote2");
    lblNote->setWordWrap(true);
    lblNote2->setWordWrap(true);
    cmdOk->setDefault(true);

    auto* grid = new QGridLayout;
    grid->addWidget(lblPwdOld, 0, 0);
    grid->addWidget(txtPwdOld, 0, 1);
    grid->addWidget(lblPwdNew, 1, 0);
    grid->addWidget(txtPwdNew, 1, 1);
    grid->addWidget(lblPwdCheck, 2, 0);
    grid->addWidget(txtPwdCheck, 2, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOk);
    buttons->addWidget(cmdCancel);
    auto* root = new QVBoxLayout(this);
    root->addLayout(grid);
    root->addWidget(lblNote);
    root->addWidget(lblNote2);
    root->addLayout(buttons);

    connect(cmdOk, &QPushButton::clicked, this, [this] { cmdOk_Click(); });
    connect(cmdCancel, &QPushButton::clicked, this, [this] { reject(); });
}

void dlgPwd::Init(std::shared_ptr<vdb::Vollex11Conn> conn, const QString& userName, long permType,
                  long userID) {
    mDbAdo = std::move(conn);
    mstrUserName = userName;
    mlngPermType = permType;
    m_userID = userID;
    Form_Load();
}

void dlgPwd::Form_Load() {
    setWindowTitle(QStringLiteral("修改密码") + mstrUserName);
    // The note says that the old password is not needed. It belongs with the check in cmdOk_Click,
    // which compares the old password for type 0 only.
    lblNote2->setVisible(mlngPermType == 1);
    txtPwdOld->clear();
    txtPwdNew->clear();
    txtPwdCheck->clear();
}

void dlgPwd::refuse(const QString& message, QLineEdit* focus) {
    MsgBox(message, vbExclamation);
    if (focus) focus->setFocus();
}

// The order of checks is: row readable, user found, not locked, old password right, both new
// entries equal. The refusals keep the dialog open, so the user can correct the entry and click
// again.
void dlgPwd::cmdOk_Click() {
    const QString failed = QStringLiteral("修改密码失败！");
    // The row is taken by its ID; the name finds it only when the caller gave none.
    long id = m_userID;
    QString stored;
    bool found = false;
    // Kept apart from found because a failed query ends the click without a message, while an
    // empty result names the missing user.
    bool read = false;
    ErrorBlock(this, "cmdOk_Click", mstrUserName, [&] {
        if (!mDbAdo) return;
        RecordsetPtr rs =
            id != 0 ? mDbAdo->OpenRecordsetP(QStringLiteral("Select ID, Pwd From Sys_users Where ID=?"),
                                             {qlonglong(id)})
                    : mDbAdo->OpenRecordsetP(QStringLiteral("Select ID, Pwd From Sys_users Where Name =?"),
                                             {mstrUserName});
        if (!rs) return;
        read = true;
        if (rs->EOF_()) return;
        found = true;
        // When the row was found by name, id is still 0 and the update needs the real one. A name
        // whose first row has ID 7 changes row 7 and no other row of that name.
        id = long(rs->Value(QStringLiteral("ID")).toLongLong());
        stored = rs->Value(QStringLiteral("Pwd")).toString();
    });
    // A table that cannot be read ends the click silently; the dialog stays.
    if (!read) return;
    if (!found) {
        refuse(failed + QStringLiteral("用户") + mstrUserName + QStringLiteral("不存在。"));
        return;
    }
    if (mdlPassword::FormOf(stored) == mdlPassword::StoredForm::Locked) {
        // A user-group node never logs in; a password would open it.
        refuse(failed + QStringLiteral("用户组不能设置密码。"));
        return;
    }
    if (mlngPermType == 0 && !mdlPassword::VerifyPassword(stored, txtPwdOld->text().trimmed())) {
        refuse(QStringLiteral("原密码不正确！"));
        return;
    }
    // Spaces at the ends do not count in any of the three boxes, so " abc " is the same as "abc".
    // Two empty boxes pass the comparison, the case lblNote describes as removing the password.
    const QString newPwd = txtPwdNew->text().trimmed();
    if (newPwd != txtPwdCheck->text().trimmed()) {
        refuse(QStringLiteral("校验密码必须和新密码一致！"), txtPwdCheck);
        return;
    }
    // RowsAffected is asked only after the statement succeeded. A row deleted since it was read
    // gives 0 and counts as a failure.
    const bool changed = mDbAdo->ExecuteP(QStringLiteral("Update Sys_users Set Pwd=? Where ID=?"),
                                          {mdlPassword::HashPassword(newPwd), qlonglong(id)}, 600) &&
                         mDbAdo->RowsAffected() == 1;
    if (!changed) {
        refuse(failed + mDbAdo->LastError());
        return;
    }
    // Set before accept so that the result is ready when exec returns to the caller. accept also
    // hides the dialog before the success message appears.
    ModalResult = 1;
    accept();
    MsgBox(QStringLiteral("修改密码成功！"), vbInformation);
}
