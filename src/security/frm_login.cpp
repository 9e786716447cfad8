/*
 * Builds the login dialog in code, fills it from the settings store or the Sys_Users table, and
 * passes the typed name and password to mdlSystem::LogIn. The constructor creates the widgets
 * first, then loads values into them, then sizes and centres the window. The name list has two
 * sources, chosen by chkLoadDB: names read from the open account set, or a stored history that a
 * successful login extends. A failed login leaves the dialog open for another try; a successful
 * one fills the public result fields, saves the remembered values and closes.
 */
#include "security/frm_login.h"

#include "app/session.h"
#include "core/combo_list.h"
#include "core/error_block.h"
#include "core/msg_box.h"
#include "core/password_text.h"
#include "core/settings_store.h"
#include "platform/db/vollex11_conn.h"
#include "security/security_links.h"
#include "security/sys_log.h"

#include "app/busy_cursor.h"
#include "app/window_placement.h"
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

frmLogin::frmLogin(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("frmLogin"));
    setupUi();
    // Must follow setupUi(), since it writes straight into the widgets made there. It also hides
    // some of them, so the size is worked out only afterwards.
    Form_Load();
    // The login stands in the middle of the screen, wherever its owner is.
    adjustSize();
    mdlReg::CentreWindow(*this, true);
}

void frmLogin::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The user takes seconds over the password: the first list's first use is prepared meanwhile,
    // once the dialog is up.
    if (!m_preparing && mdlLinks::Security().prepareWhileLoginWaits) {
        // Set once and not cleared again, so showing the dialog a second time does not queue the
        // work twice.
        m_preparing = true;
        // A zero timer runs the work from the event loop after this handler has returned; with the
        // dialog as its context, it is dropped if the dialog is destroyed first.
        QTimer::singleShot(0, this, [] {
            if (const auto prepare = mdlLinks::Security().prepareWhileLoginWaits) prepare();
        });
    }
}

void frmLogin::setupUi() {
    setWindowTitle(QStringLiteral("登录"));
    setModal(true);
    auto make = [this](auto* w, const char* name) {
        w->setObjectName(QString::fromLatin1(name));
        return w;
    };
    imgBanner = make(new QLabel(this), "imgBanner");
    lblUser = make(new QLabel(QStringLiteral("用户名："), this), "lblUser");
    cmbUserID = make(new QComboBox(this), "cmbUserID");
    cmbUserID->setEditable(true);
    // Pressing Enter in the edit field must not add the typed name to the list; the history grows
    // only in cmdOK_Click, after a login.
    cmbUserID->setInsertPolicy(QComboBox::NoInsert);
    cmbUserID->setEditText(QStringLiteral("Admin"));
    lblPwd = make(new QLabel(QStringLiteral("密  码："), this), "lblPwd");
    txtPwd = make(new QLineEdit(this), "txtPwd");
    txtPwd->setEchoMode(QLineEdit::Password);
    chkIsSave = make(new QCheckBox(QStringLiteral("记住密码"), this), "chkIsSave");
    chkLoadDB = make(new QCheckBox(QStringLiteral("从帐套中读用户名"), this), "chkLoadDB");
    cmdOK = make(new QPushButton(QStringLiteral("确定(&Y)"), this), "cmdOK");
    cmdCancel = make(new QPushButton(QStringLiteral("取消(&C)"), this), "cmdCancel");
    cmdClear = make(new QPushButton(QStringLiteral("清空"), this), "cmdClear");
    lblNote = make(
        new QLabel(QStringLiteral("第一次登录用户名Admin，密码为空，为了安全请在成功登录后设置用户及密码"),
                   this),
        "lblNote");
    lblNote->setWordWrap(true);
    cmdOK->setDefault(true);

    auto* grid = new QGridLayout;
    grid->addWidget(lblUser, 0, 0);
    grid->addWidget(cmbUserID, 0, 1, 1, 2);
    grid->addWidget(lblPwd, 1, 0);
    grid->addWidget(txtPwd, 1, 1, 1, 2);
    grid->addWidget(chkIsSave, 2, 1);
    grid->addWidget(chkLoadDB, 2, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cmdClear);
    buttons->addStretch();
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);
    auto* root = new QVBoxLayout(this);
    root->addWidget(imgBanner);
    root->addLayout(grid);
    root->addWidget(lblNote);
    root->addLayout(buttons);

    connect(chkLoadDB, &QCheckBox::clicked, this, [this] { chkLoadDB_Click(); });
    connect(cmbUserID, &QComboBox::activated, this, [this](int) { cmbUserID_Click(); });
    connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
    connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
    connect(cmdClear, &QPushButton::clicked, this, [this] { cmdClear_Click(); });
}

QString frmLogin::regName(const QString& name) {
    return gSession.WinUser + name;
}

// The setting's name ends in the user name, so each name has its own remembered password: Windows
// user "li" and name "Admin" give "liUserPwdAdmin".
QString frmLogin::rememberedPassword(const QString& userName) const {
    return mdlString::DecodeText(
        mdlReg::GetRegSetting(regName(QStringLiteral("UserPwd")) + userName, QString()).toString());
}

// Appends to the list without clearing it. With no open connection, or no recordset, the list
// stays as it was.
void frmLogin::addUserNames(const QString& sql) {
    ErrorBlock(this, "LoadUserNames", sql, [&] {
        if (!gSession.DbConn) return;
        RecordsetPtr rs = gSession.DbConn->OpenRecordset(sql);
        if (!rs) return;
        for (; !rs->EOF_(); rs->MoveNext())
            cmbUserID->addItem(rs->Value(QStringLiteral("Name")).toString());
    });
}

void frmLogin::loadNameHistory() {
    mdlReg::LoadComboList(*this, *cmbUserID);
}

void frmLogin::saveNameHistory() {
    mdlReg::SaveComboList(*this, *cmbUserID);
}

void frmLogin::Form_Load() {
    m_loaded = false;
    chkLoadDB->setChecked(mdlReg::GetRegSetting(regName(QStringLiteral("chkLoadDB")), 1).toInt() != 0);
    if (chkLoadDB->isChecked()) {
        addUserNames(QStringLiteral("Select * From Sys_Users  Order By Name"));
        if (cmbUserID->count() == 0 && gSession.DbConn)
            gSession.DbConn->Execute(QStringLiteral("alter table Sys_Users add IsGroup int Default(0)"));
        cmdClear->hide();
    } else {
        cmdClear->show();
        loadNameHistory();
    }
    // Set after the list is filled: Qt makes the first item added to an empty combo box current,
    // which would overwrite the edit text.
    cmbUserID->setEditText(
        mdlReg::GetRegSetting(regName(QStringLiteral("UserName")), QStringLiteral("Admin")).toString());
    chkIsSave->setChecked(mdlReg::GetRegSetting(regName(QStringLiteral("IsSave")), 1).toInt() != 0);
    // Needs the name set above, because the password is looked up by it.
    if (chkIsSave->isChecked()) txtPwd->setText(rememberedPassword(cmbUserID->currentText()));
    imgBanner->hide();
    lblNote->show();
    m_loaded = true;
    mdlReg::ApplyFormLan(*this, objectName(), windowTitle());
    mdlReg::LoadCtrlFont(*this);
}

void frmLogin::chkLoadDB_Click() {
    if (!m_loaded) return;
    if (chkLoadDB->isChecked()) {
        BusyCursor busy;
        addUserNames(QStringLiteral("Select * From Sys_Users Where ParentID<>0 Order By Name"));
    } else {
        cmbUserID->clear();
        loadNameHistory();
    }
    cmbUserID->setEditText(
        mdlReg::GetRegSetting(regName(QStringLiteral("UserName")), QStringLiteral("Admin")).toString());
}

// Runs only when the user picks an entry from the list, not while a name is being typed.
void frmLogin::cmbUserID_Click() {
    if (chkIsSave->isChecked()) txtPwd->setText(rememberedPassword(cmbUserID->currentText()));
}

void frmLogin::cmdClear_Click() {
    mdlReg::ClearComboList(*this, *cmbUserID);
}

void frmLogin::cmdCancel_Click() {
    Modal = 2;
    reject();
}

// Saves the list choice even when the login is cancelled; the name, the password and its tick box
// are saved only by a successful cmdOK_Click.
void frmLogin::Form_Unload() {
    mdlReg::SaveRegSetting(regName(QStringLiteral("chkLoadDB")), chkLoadDB->isChecked() ? 1 : 0);
}

// Both accept() and reject() end here, so this is the one place for work on closing. The flag
// keeps a repeated call from saving again.
void frmLogin::done(int r) {
    if (!m_unloaded) {
        m_unloaded = true;
        Form_Unload();
    }
    QDialog::done(r);
}

void frmLogin::cmdOK_Click() {
    const QString name = cmbUserID->currentText().trimmed();
    // Result is overwritten by each attempt, so after a failure and a cancel the caller sees the
    // last failed result.
    Result = mdlSystem::LogIn(name, txtPwd->text().trimmed());
    if (!Result.LoggedIn()) {
        if (!Result.message.isEmpty()) MsgBox(Result.message, vbExclamation);
        return;
    }
    mstrUserName = Result.userName;
    mstrUserPwd = txtPwd->text().trimmed();
    mlngLoginID = QString::number(Result.userID);
    Modal = 1;

    // These three saves read the edit text, so they come before the list is rebuilt below, which
    // changes it.
    mdlReg::SaveRegSetting(regName(QStringLiteral("UserName")), cmbUserID->currentText());
    mdlReg::SaveRegSetting(regName(QStringLiteral("IsSave")), chkIsSave->isChecked() ? 1 : 0);
    // With the box unticked, an empty text replaces whatever was remembered for this name earlier.
    mdlReg::SaveRegSetting(regName(QStringLiteral("UserPwd")) + cmbUserID->currentText(),
                           chkIsSave->isChecked() ? mdlString::EncodeText(txtPwd->text()) : QString());
    // Names read from the account set are not written to the history; only the history list itself
    // is updated and stored.
    if (!chkLoadDB->isChecked()) {
        QStringList items;
        for (int i = 0; i < cmbUserID->count(); ++i)
            items << cmbUserID->itemText(i);
        mdlControl::AddToComboBoxList(items, name);
        cmbUserID->clear();
        cmbUserID->addItems(items);
        saveNameHistory();
    }
    accept();
}
