/*
 * Builds the connection window in code and passes the work on to mdlSystem, so the widgets hold
 * the only copy of the typed values. A caller fills the boxes through Init or InitEx, shows the
 * window, then reads Modal and the boxes. Test works on the boxes as they stand and saves nothing.
 * Apply and OK both go through SaveDBSet, and only OK and Cancel set Modal and close the window.
 */
#include "frm_login_db.h"

#include "accounts/server_settings.h"
#include "app/run_info.h"
#include "app/session.h"
#include "app/window_placement.h"
#include "core/app_info.h"
#include "core/ini_file.h"
#include "core/msg_box.h"
#include "core/password_text.h"
#include "platform/db/vollex11_conn.h"
#include "platform/vb/vb_error.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

frmLoginDB::frmLoginDB(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmLoginDB"));
    setWindowTitle(QStringLiteral("数据库连接设置"));
    setModal(true);

    // Sets the object name and returns the same pointer with its own type, so each widget can be
    // created, named and assigned to its member in one expression.
    auto named = [this](auto* w, const char* name) {
        w->setObjectName(QLatin1String(name));
        return w;
    };
    Frame1 = named(new QGroupBox(QStringLiteral("数据库连接设置"), this), "Frame1");
    Label1 = named(new QLabel(QStringLiteral("数据库服务器:"), Frame1), "Label1");
    txtServer = named(new QLineEdit(Frame1), "txtServer");
    lblUserName = named(new QLabel(QStringLiteral("用户名："), Frame1), "lblUserName");
    txtUserName = named(new QLineEdit(Frame1), "txtUserName");
    lblPwd = named(new QLabel(QStringLiteral("密码："), Frame1), "lblPwd");
    txtPwd = named(new QLineEdit(Frame1), "txtPwd");
    lblDBName = named(new QLabel(QStringLiteral("数据库："), Frame1), "lblDBName");
    txtDBName = named(new QLineEdit(Frame1), "txtDBName");
    Label2 = named(
        new QLabel(QStringLiteral("数据库是缺省的工程项目库名称，建议不要随便修改，按缺省即可"), Frame1),
        "Label2");
    lblMsg =
        named(new QLabel(QStringLiteral("说明：数据库服务器填写那台安装PostgreSQL的机器的机器名称 或者IP地址 "
                                        "用户名和密码填写登陆那台机器上PostgreSQL数据库服务器的"
                                        "用户名及密码    "),
                         this),
              "lblMsg");
    cmdTest = named(new QPushButton(QStringLiteral("测试连接"), this), "cmdTest");
    cmdApply = named(new QPushButton(QStringLiteral("应用(&A)"), this), "cmdApply");
    cmdOK = named(new QPushButton(QStringLiteral("确  定"), this), "cmdOK");
    cmdCancel = named(new QPushButton(QStringLiteral("取  消"), this), "cmdCancel");

    txtPwd->setEchoMode(QLineEdit::Password);
    txtPwd->setStyleSheet(QStringLiteral("lineedit-password-character: 42;")); // '*'
    Label1->setBuddy(txtServer);
    lblUserName->setBuddy(txtUserName);
    lblPwd->setBuddy(txtPwd);
    lblDBName->setBuddy(txtDBName);
    Label2->setWordWrap(true);
    lblMsg->setWordWrap(true);
    // Push buttons in a QDialog are auto-default, so Enter would press whichever one has the
    // focus. With that turned off, Enter goes to cmdOK, the default button set below.
    for (QPushButton* b : {cmdTest, cmdApply, cmdOK, cmdCancel})
        b->setAutoDefault(false);
    cmdOK->setDefault(true);

    auto* grid = new QGridLayout(Frame1);
    grid->addWidget(Label1, 0, 0);
    grid->addWidget(txtServer, 0, 1);
    grid->addWidget(lblUserName, 1, 0);
    grid->addWidget(txtUserName, 1, 1);
    grid->addWidget(lblPwd, 2, 0);
    grid->addWidget(txtPwd, 2, 1);
    grid->addWidget(lblDBName, 3, 0);
    grid->addWidget(txtDBName, 3, 1);
    // The hint spans both columns. In one column its long text would widen or squeeze the boxes
    // above it.
    grid->addWidget(Label2, 4, 0, 1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cmdTest);
    buttons->addStretch(1);
    buttons->addWidget(cmdApply);
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Frame1);
    layout->addWidget(lblMsg);
    layout->addLayout(buttons);
    setMinimumWidth(420);

    connect(cmdTest, &QPushButton::clicked, this, [this] { cmdTest_Click(); });
    // Apply goes straight to SaveDBSet: the settings are written while the window stays open and
    // Modal keeps its value.
    connect(cmdApply, &QPushButton::clicked, this, [this] { SaveDBSet(); });
    connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
    connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
}

void frmLoginDB::showEvent(QShowEvent* event) {
    // Qt sends a show event each time the window is shown again. The flag keeps a later show from
    // putting the window back over a place the user has since moved it to.
    if (!m_placed) {
        m_placed = true;
        mdlReg::LoadFormPos(*this); // the saved placement, once, as the window loads
    }
    QDialog::showEvent(event);
}

// Both Init variants end here. The texts go in untrimmed and replace whatever was typed; trimming
// is left to the test and the save.
void frmLoginDB::setPresets(const QString& server, const QString& user, const QString& password,
                            const QString& database) {
    txtServer->setText(server);
    txtUserName->setText(user);
    txtPwd->setText(password);
    txtDBName->setText(database);
}

void frmLoginDB::Init(const vdb::Vollex11Conn& conn) {
    setPresets(conn.DataSource, conn.User, conn.Password, conn.Database);
}

void frmLoginDB::InitEx(const QString& server, const QString& user, const QString& password,
                        const QString& database) {
    setPresets(server, user, password, database);
}

// Passes false for restartNote, so a successful test from this window says nothing about
// restarting the program.
void frmLoginDB::cmdTest_Click() {
    mdlSystem::TestServerConnection(txtServer->text(), txtUserName->text(), txtPwd->text(), txtDBName->text(),
                                    false);
}

void frmLoginDB::SaveDBSet() {
    mdlSystem::SaveServerSettings(txtServer->text(), txtUserName->text(), txtPwd->text(), txtDBName->text());
}

// Modal is set before accept, so a caller waiting on the window finds 1 there as soon as it
// closes. A failed save does not stop the closing, because SaveServerSettings swallows its
// exceptions.
void frmLoginDB::cmdOK_Click() {
    Modal = 1;
    SaveDBSet();
    accept();
}

// Discards what is in the boxes, but settings already written by Apply stay written.
void frmLoginDB::cmdCancel_Click() {
    Modal = 2;
    reject();
}
