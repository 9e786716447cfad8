#include "run_info.h"

#include "app/session.h"
#include "core/app_info.h"
#include "core/error_block.h"
#include "core/file_paths.h"
#include "core/ini_file.h"
#include "core/msg_box.h"
#include "core/password_text.h"
#include "core/settings_store.h"
#include "core/text_convert.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

namespace mdlSystem {
namespace {

const QString kSysInfo = QStringLiteral("SysInfo");
const QString kDBSet = QStringLiteral("DBSet");

QString readText(const QString& section, const QString& key, const QString& dflt) {
    return gSysIni->ReadStringEx(section, key, dflt).toString();
}

int readWhole(const QString& key, const QString& dflt) {
    const QString raw = readText(kSysInfo, key, dflt);
    const auto n = mdlConvert::LeadingOf(raw);
    if (!n)
        vb::Err().Raise(vb::ErrNo::Overflow, QStringLiteral("[SysInfo] ") + key + QStringLiteral(" 的值“") +
                                                 raw + QStringLiteral("”超出范围"));
    return *n;
}

QString exeName() {
    return QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
}

// The steps of InitIniInfo; false when the program must end.
bool readSysInfo() {
    const QString file = mdlApp::PathJoin(mdlApp::AppPath(), QStringLiteral("SysInfo.ini"));
    if (!QFileInfo::exists(file)) {
        MsgBox(QStringLiteral("系统文件 ") + QStringLiteral("SysInfo.ini") +
                   QStringLiteral(" 丢失,程序将不能正常运行!"),
               vbExclamation);
        QFile f(file);
        if (!f.open(QIODevice::WriteOnly))
            vb::Err().Raise(75, QStringLiteral("Path/File access error: ") + file);
    }
    // It must take the first-run flag and the connection settings, and it holds the server password.
    mdlFile::KeepPrivate(file);

    gSysIni = std::make_shared<clsIniFile>();
    gSysIni->SpecifyIni(file, true);

    gSession.TelePhone = readText(kSysInfo, QStringLiteral("TelePhone"), QStringLiteral("400-800-0000"));
    gSession.Mobile = readText(kSysInfo, QStringLiteral("Mobile"), QStringLiteral("13800000000"));
    gSession.QQ = readText(kSysInfo, QStringLiteral("QQ"), QStringLiteral("800000000"));
    gSession.Email = QStringLiteral("mailto:") +
                     readText(kSysInfo, QStringLiteral("Email"), QStringLiteral("support@example.com"));
    gSession.URL = readText(kSysInfo, QStringLiteral("URL"), QStringLiteral("http://www.example.com"));
    gSession.URLBuy =
        readText(kSysInfo, QStringLiteral("URLBuy"), QStringLiteral("http://www.example.com/buy"));
    gSession.URLAdv =
        readText(kSysInfo, QStringLiteral("URLAdv"), QStringLiteral("http://www.example.com/notice"));
    gSession.RunInfo = readWhole(QStringLiteral("RunInfo"), QStringLiteral("1"));
    gSession.ShowDebug = readWhole(QStringLiteral("ShowDebug"), QStringLiteral("1"));
    gSession.FirstRun = readWhole(QStringLiteral("FirstRun"), QStringLiteral("0"));
    gHTProjName = readWhole(QStringLiteral("HTProjName"), QStringLiteral("0"));
    gAnitCodeMode = readWhole(QStringLiteral("AnitCodeMode"), QStringLiteral("0"));
    for (int i = 0; i < int(gExternExe.size()); ++i)
        gExternExe[size_t(i)] = readText(kSysInfo, QStringLiteral("ExternExe%1").arg(i + 1), QString());
    gSession.LanMul =
        mdlConvert::LeadingValue(readText(kSysInfo, QStringLiteral("LanMul"), QStringLiteral("0")));
    gSession.LanDebug =
        mdlConvert::LeadingValue(readText(kSysInfo, QStringLiteral("LanDebug"), QStringLiteral("0")));
    gSession.LanKind =
        mdlConvert::LeadingValue(readText(kSysInfo, QStringLiteral("LanKind"), QStringLiteral("0")));

    if (gSession.LanMul.toDouble() == 1 && gSession.LanKind.toDouble() == 1) {
        gAuditCaption = QStringLiteral("Audit");
        gUnAuditCaption = QStringLiteral("UnAudit");
    }

    if (gSession.FirstRun == 1) {
        mdlReg::DelRegSetting();
        mdlReg::DelRegPostion();
        if (!gSysIni->WriteString(kSysInfo, QStringLiteral("FirstRun"), QStringLiteral("0")))
            vb::Err().Raise(75, gSysIni->ErrorMsg + u' ' + file);
        MsgBox(QStringLiteral("系统检测到您这是第一次运行系统，将做一些初始化的操作，请稍后重新启动程序！"),
               vbInformation);
        return false;
    }
    return true;
}

} // namespace

bool InitIniInfo() {
    // Start-up ends on a failure: the user is told why instead of seeing the program vanish.
    return ErrorBlock(
        "mdlSystem", "InitIniInfo", {}, false, [] { return readSysInfo(); },
        ErrOptions{0, [](int, const QString& description) {
                       MsgBox(QStringLiteral("读取系统文件 SysInfo.ini 失败，程序将退出：") + description,
                              vbCritical);
                   }});
}

void ReadDbConfig() {
    if (!gSysIni) vb::Err().Raise(91, QStringLiteral("Object variable not set: gSysIni"));
    gSession.DBSource = readText(kDBSet, QStringLiteral("DBSource"), QStringLiteral("127.0.0.1"));
    // A value that is not a number counts as the single-user edition.
    gSession.DBType =
        mdlConvert::WholeOf(readText(kDBSet, QStringLiteral("DBType"), QStringLiteral("0"))).value_or(0);
    gSession.DBUser = readText(kDBSet, QStringLiteral("DBUser"), QStringLiteral("sa"));
    gSession.DBPwd = mdlString::DecodeText(readText(kDBSet, QStringLiteral("DBPwd"), QString()));
    gSession.DBProj = readText(kDBSet, QStringLiteral("DBProj"), exeName() + QStringLiteral("_mgr"));
}

} // namespace mdlSystem
