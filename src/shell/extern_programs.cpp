/*
 * Starts programs, opens documents and addresses, and shows the help pages. StartProgram and
 * OpenTarget use a hook from the shared ExternLinks object when one is set, and Qt otherwise.
 * RunExternExe checks the permissions of the run-information file before it picks one of the two
 * for an entry. The help window uses neither and shows its pages in its own text browser.
 */
#include "extern_programs.h"

#include "app/session.h"
#include "core/app_info.h"
#include "core/error_log.h"
#include "core/ini_file.h"
#include "core/msg_box.h"

#include <QDesktopServices>
#include <QDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

namespace mdlSystem {

// Both hooks start out empty, so the Qt calls apply until one is assigned; an assignment affects
// all later calls.
ExternLinks& Extern() {
    static ExternLinks links;
    return links;
}

bool StartProgram(const QString& program, const QStringList& arguments) {
    if (Extern().startProgram) return Extern().startProgram(program, arguments);
    return QProcess::startDetached(program, arguments);
}

bool OpenTarget(const QString& target) {
    if (Extern().openTarget) return Extern().openTarget(target);
    // An existing path wins over reading the text as an address, and is made absolute because a
    // file URL needs a full path. Otherwise fromUserInput adds a scheme to a bare host name.
    const QUrl url = QFileInfo::exists(target) ? QUrl::fromLocalFile(QFileInfo(target).absoluteFilePath())
                                               : QUrl::fromUserInput(target);
    return url.isValid() && QDesktopServices::openUrl(url);
}

namespace {

// The run-information file may name programs only while nobody but its owner can change it.
bool runInfoIsGuarded() {
    const QString file = gSysIni ? gSysIni->FileName() : QString();
    const QFileInfo fi(file);
    if (file.isEmpty() || !fi.exists()) return false;
    // Mode 0644 passes; 0664 fails on the group bit and 0646 on the bit for others.
    return !(fi.permissions() & (QFileDevice::WriteGroup | QFileDevice::WriteOther));
}

} // namespace


void RunToolExe(int id) {
    static const std::pair<int, int> tools[] = {{1104, 1}, {1027, 2}, {1030, 3}, {1028, 4}, {1160, 5}};
    int number = 0;
    for (const auto& [cmd, n] : tools)
        if (cmd == id) number = n;
    const QString path = mdlApp::PathJoin(mdlApp::AppPath(), QStringLiteral("ReRade.exe"));
    if (!QFileInfo::exists(path)) {
        MsgBox(QStringLiteral("文件[") + path + QStringLiteral("]丢失，请重装或者修复后再运行！"),
               vbExclamation);
        return;
    }
    // Zero marks an id not in the table; 1030 passes the single argument "3".
    if (number) StartProgram(path, {QString::number(number)}); // a start that fails is passed over
}

void RunExternExe(int id) {
    // Id 1651 gives 1 and reads entry 0; 1650 gives 0 and is turned away, so the index below stays
    // in range.
    const int n = id - 1650;
    if (n < 1 || n > int(gExternExe.size())) return;
    const QString text = gExternExe[size_t(n - 1)];
    if (text.isEmpty()) return;
    if (!runInfoIsGuarded()) {
        MsgBox(QStringLiteral("运行信息文件[") + (gSysIni ? gSysIni->FileName() : QString()) +
                   QStringLiteral("]可被其他用户修改，其中的外部程序不予运行！"),
               vbExclamation);
        return;
    }
    // Text without a bar is taken whole; only blanks before it end the call.
    const QString program = text.section(QLatin1Char('|'), 0, 0).trimmed();
    if (program.isEmpty()) return;
    // An executable runs as it is; a document opens with the desktop's handler.
    const QFileInfo fi(program);
    // A bare name is looked up on the search path and comes back empty when not found. The isFile
    // test below matters because folders can carry the execute bit too; they go to OpenTarget.
    const QString found = fi.isAbsolute() ? program : QStandardPaths::findExecutable(program);
    // Nothing is reported when it does not start or open.
    if (!found.isEmpty() && QFileInfo(found).isExecutable() && QFileInfo(found).isFile())
        StartProgram(found, {});
    else
        OpenTarget(program);
}

void GoWebURL(QString& address) {
    address = address.trimmed();
    QGuiApplication::setOverrideCursor(Qt::BusyCursor);
    // An empty address skips OpenTarget but still counts as a failure and is logged. The cursor
    // calls must stay paired, since Qt stacks overrides.
    const bool opened = !address.isEmpty() && OpenTarget(address);
    QGuiApplication::restoreOverrideCursor();
    if (!opened)
        mdlFile::WriteErrorLog(QStringLiteral("mdlSystem"), QStringLiteral("GoWebURL"), address,
                               QStringLiteral("无法打开该地址"));
}

bool RunDesktopTool(int id) {
    const QStringList candidates =
        id == 1026
            ? QStringList{QStringLiteral("gnome-calculator"), QStringLiteral("kcalc"),
                          QStringLiteral("galculator"), QStringLiteral("mate-calc"), QStringLiteral("xcalc")}
            : QStringList{QStringLiteral("gedit"),    QStringLiteral("kate"),  QStringLiteral("kwrite"),
                          QStringLiteral("mousepad"), QStringLiteral("pluma"), QStringLiteral("xed"),
                          QStringLiteral("leafpad")};
    // List order is the preference. Only the first program found is tried: if it fails to start,
    // the result is false and later names are not tried.
    for (const QString& name : candidates) {
        const QString path = QStandardPaths::findExecutable(name);
        if (!path.isEmpty()) return StartProgram(path, {});
    }
    // Nothing to start: passed over in silence, as a start that fails.
    return false;
}

QString HelpFilePath() {
    return mdlApp::PathJoin(mdlApp::AppPath(), mdlApp::AppTitle() + QStringLiteral("软件操作手册"));
}

void ShowHelpFile(QWidget* owner) {
    const QString folder = HelpFilePath();
    const QString index = mdlApp::PathJoin(folder, QStringLiteral("index.html"));
    if (!QFileInfo::exists(index)) {
        MsgBox(QStringLiteral("无法显示帮助文件[") + folder + QStringLiteral("]，该工程没有相关联的帮助。"),
               vbInformation);
        return;
    }
    // The window is shown without blocking the caller, so it lives on the heap and deletes itself
    // on close. Each call opens another one.
    auto* help = new QDialog(owner, Qt::Window);
    help->setObjectName(QStringLiteral("frmHelp"));
    help->setAttribute(Qt::WA_DeleteOnClose);
    help->setWindowTitle(mdlApp::AppTitle() + QStringLiteral("软件操作手册"));
    auto* browser = new QTextBrowser(help);
    browser->setObjectName(QStringLiteral("txtHelp"));
    browser->setOpenExternalLinks(false); // pages of the manual only; nothing goes to the web
    browser->setSearchPaths({folder});
    browser->setSource(QUrl::fromLocalFile(index));
    auto* layout = new QVBoxLayout(help);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(browser);
    help->resize(800, 600);
    help->show();
}

} // namespace mdlSystem
