// The bare side of the cold-start benchmark: a plain Qt program that shows a login-like dialog
// (two labelled fields and two buttons) as its first window.
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QDialog d;
    d.setWindowTitle(QStringLiteral("登录"));
    auto* form = new QFormLayout(&d);
    auto* user = new QComboBox;
    user->setEditable(true);
    user->addItems({QStringLiteral("Admin"), QStringLiteral("张三")});
    auto* pwd = new QLineEdit;
    pwd->setEchoMode(QLineEdit::Password);
    form->addRow(QStringLiteral("用户"), user);
    form->addRow(QStringLiteral("密码"), pwd);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(new QPushButton(QStringLiteral("确定")));
    buttons->addWidget(new QPushButton(QStringLiteral("取消")));
    form->addRow(buttons);
    d.show();
    return app.exec();
}
