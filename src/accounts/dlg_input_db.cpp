/*
 * Asks for a code and a name in a small modal dialog. A caller presets the boxes with Init, runs
 * the dialog, and reads mstrCode and mstrName only when Modal is 1. AskGroup does these steps in
 * one call and turns a cancel into an empty optional. The window position is loaded on showing and
 * saved on closing, and a failure in either is passed over.
 */
#include "dlg_input_db.h"

#include "accounts/account_set_open.h"
#include "app/window_placement.h"
#include "core/msg_box.h"
#include "data/tree_index.h"
#include "platform/db/db_error.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>

dlgInputDB::dlgInputDB(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("dlgInputDB"));
    setWindowTitle(QStringLiteral("新建帐套"));
    setModal(true);

    auto named = [this](auto* w, const char* name) {
        w->setObjectName(QLatin1String(name));
        return w;
    };
    lblCode = named(new QLabel(QStringLiteral("代号"), this), "lblCode");
    txtCode = named(new QLineEdit(this), "txtCode");
    lblName = named(new QLabel(QStringLiteral("名称"), this), "lblName");
    txtName = named(new QLineEdit(this), "txtName");
    cmdOK = named(new QPushButton(QStringLiteral("确定(&Y)"), this), "cmdOK");
    cmdCancel = named(new QPushButton(QStringLiteral("取消(&C)"), this), "cmdCancel");
    lblCode->setBuddy(txtCode);
    lblName->setBuddy(txtName);
    cmdOK->setDefault(true);
    // Cancel comes before OK when tabbing, though OK stands to its left.
    setTabOrder(txtCode, txtName);
    setTabOrder(txtName, cmdCancel);
    setTabOrder(cmdCancel, cmdOK);

    auto* grid = new QGridLayout;
    grid->addWidget(lblCode, 0, 0);
    grid->addWidget(txtCode, 0, 1);
    grid->addWidget(lblName, 1, 0);
    grid->addWidget(txtName, 1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    setMinimumWidth(320);

    connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
    connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
}

// The reset of Modal lets one dialog object be used again after an OK. mstrCode and mstrName keep
// their earlier values until the next OK.
void dlgInputDB::Init(const QString& caption, const QString& code, const QString& name) {
    setWindowTitle(caption);
    txtCode->setText(code);
    txtName->setText(name);
    Modal = 2;
}

// The code may be left empty; only the name is required.
void dlgInputDB::cmdOK_Click() {
    if (txtName->text().isEmpty()) {
        MsgBox(QStringLiteral("名称不能为空!"), vbExclamation);
        txtName->setFocus();
        return;
    }
    mstrCode = txtCode->text().trimmed();
    mstrName = txtName->text().trimmed();
    // Set before accept, which runs done: done leaves the 1 standing for an accepted result.
    Modal = 1;
    accept();
}

void dlgInputDB::cmdCancel_Click() {
    reject();
}

void dlgInputDB::showEvent(QShowEvent* e) {
    // A spontaneous event comes from the window system, for instance after minimising. Loading the
    // position then would undo a move by the user.
    if (!e->spontaneous()) vdb::SkipFailure([&] { mdlReg::LoadFormPos(*this); });
    QDialog::showEvent(e);
}

void dlgInputDB::done(int r) {
    // Cancel, Esc and the close box all leave as cancelled, even after an earlier OK
    if (r != QDialog::Accepted) Modal = 2;
    // A position that cannot be saved must not keep the dialog from closing.
    vdb::SkipFailure([&] { mdlReg::SaveFormPos(*this); });
    QDialog::done(r);
}

std::optional<mdlIndex::GroupInput> AskGroup(QWidget* owner, const QString& caption, const QString& code,
                                             const QString& name) {
    dlgInputDB box(owner);
    box.Init(caption, code, name);
    mdlSystem::RunModal(box);
    if (box.Modal != 1) return std::nullopt;
    return mdlIndex::GroupInput{box.mstrCode, box.mstrName};
}
