/*
 * Asks for the name, password and rights template of a new user and creates the user through
 * mdlUserAdmin::AddUser. The caller passes the parent with Init before showing the dialog; parent
 * 0 means a group. Afterwards ModalResult is 1 with mlngUserID and mstrUserName filled, or 2 when
 * the dialog was left without adding.
 */
#include "security/dlg_add_user.h"

#include "app/session.h"
#include "app/window_placement.h"
#include "core/msg_box.h"
#include "security/user_admin.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

dlgAddUser::dlgAddUser(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("dlgAddUser"));
    setWindowTitle(QStringLiteral("增加用户"));
    setModal(true);
    auto edit = [this](const char* name, bool secret) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        if (secret) e->setEchoMode(QLineEdit::Password);
        return e;
    };
    txtUserName = edit("txtUserName", false);
    txtPwdNew = edit("txtPwdNew", true);
    txtPwdCheck = edit("txtPwdCheck", true);
    cmbTemplate = new QComboBox(this);
    cmbTemplate->setObjectName(QStringLiteral("cmbTemplate"));
    // This first entry carries 0 and stays current while the box is disabled, so a group is added
    // with template 0.
    cmbTemplate->addItem(QStringLiteral("(无)"), 0);
    cmbTemplate->setEnabled(false); // Init names the parent: a group follows no template
    if (gSession.DbConn)
        for (const auto& [id, name] : mdlUserAdmin::Templates(*gSession.DbConn))
            cmbTemplate->addItem(name, qlonglong(id));
    cmdOk = new QPushButton(QStringLiteral("确定"), this);
    cmdOk->setObjectName(QStringLiteral("cmdOk"));
    cmdOk->setDefault(true);
    cmdCancel = new QPushButton(QStringLiteral("取消"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("用 户 名"), txtUserName);
    form->addRow(QStringLiteral("密    码"), txtPwdNew);
    form->addRow(QStringLiteral("确认密码"), txtPwdCheck);
    form->addRow(QStringLiteral("权限模板"), cmbTemplate);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOk);
    buttons->addWidget(cmdCancel);
    auto* root = new QVBoxLayout(this);
    root->addLayout(form);
    root->addLayout(buttons);
    connect(cmdOk, &QPushButton::clicked, this, [this] { cmdOk_Click(); });
    connect(cmdCancel, &QPushButton::clicked, this, [this] {
        ModalResult = 2;
        reject();
    });
    // Wide enough for a name and its passwords; a placement saved smaller never hides a field.
    txtUserName->setMinimumWidth(200);
    adjustSize();
    mdlReg::LoadFormPos(*this, true);
    // Each dimension is compared on its own: a saved 180 x 300 with a hint of 260 x 190 becomes
    // 260 x 300.
    resize(size().expandedTo(sizeHint()));
}

void dlgAddUser::Init(long parentID) {
    mlngParentID = parentID;
    // A group holds no rights of its own to follow a template with.
    cmbTemplate->setEnabled(parentID != 0);
}

// Accept, reject, Esc and the close box all pass through here, so leaving without OK sets 2
// whichever way it happens.
void dlgAddUser::done(int r) {
    if (r != Accepted) ModalResult = 2;
    mdlReg::SaveFormPos(*this);
    QDialog::done(r);
}

void dlgAddUser::cmdOk_Click() {
    if (!gSession.DbConn) return;
    mdlUserAdmin::NewUser added;
    QString message;
    if (!mdlUserAdmin::AddUser(*gSession.DbConn, txtUserName->text(), txtPwdNew->text(), txtPwdCheck->text(),
                               mlngParentID, &added, &message,
                               long(cmbTemplate->currentData().toLongLong()))) {
        // The message text itself decides which field gets the focus, so it must match AddUser's
        // wording exactly. The dialog stays open with the entries kept.
        const bool check = message == QStringLiteral("校验密码必须和新密码一致！");
        MsgBox(message, check ? vbInformation : vbExclamation);
        (check ? txtPwdCheck : txtUserName)->setFocus();
        return;
    }
    // Filled before accept, which closes the dialog and returns control to the caller.
    mlngUserID = added.id;
    mstrUserName = added.name;
    ModalResult = 1;
    accept();
}
