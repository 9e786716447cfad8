/*
 * Reads SysInfo.ini into gSession and the start-up globals, and carries out the set-up of a first
 * run. InitIniInfo must come first, because readSysInfo creates the gSysIni object that
 * ReadDbConfig also reads through. Exceptions raised while the settings are read do not leave
 * InitIniInfo: they lead to RegisterComponents and a false result. ReadDbConfig takes the database
 * section separately and lets its errors reach the caller.
 */
#include "run_info.h"

#include "app/app_links.h"
#include "app/session.h"
#include "app/wow64.h"
#include "core/app_info.h"
#include "core/error_block.h"
#include "core/file_paths.h"
#include "core/ini_file.h"
#include "core/msg_box.h"
#include "core/password_text.h"
#include "core/settings_store.h"
#include "core/text_convert.h"
#include "app/mdl_main.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QProcess>
#include <QThread>
#include <QUrl>
#include <QFile>
#include <QFileInfo>

namespace mdlSystem {
namespace {

const QString kSysInfo = QStringLiteral("SysInfo");
const QString kDBSet = QStringLiteral("DBSet");

QString readText(const QString& section, const QString& key, const QString& dflt) {
    return gSysIni->ReadStringEx(section, key, dflt).toString();
}

// An empty result from LeadingOf is raised as an overflow that names the key and the raw text. The
// raise has to leave the function, since the return dereferences n. During start-up it ends in
// InitIniInfo's catch, so one such value stops the start.
int readWhole(const QString& key, const QString& dflt) {
    const QString raw = readText(kSysInfo, key, dflt);
    const auto n = mdlConvert::LeadingOf(raw);
    if (!n)
        vb::Err().Raise(vb::ErrNo::Overflow, QStringLiteral("[SysInfo] ") + key + QStringLiteral(" 的值“") +
                                                 raw + QStringLiteral("”超出范围"));
    return *n;
}

// Strips only the last suffix: for shop.v2.exe the result is shop.v2, and ReadDbConfig then
// defaults DBProj to shop.v2_mgr.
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
        // Opening for writing creates the empty file, and f closes it at the end of this block,
        // before it is made private and parsed. The reads below then fall back on their defaults;
        // FirstRun comes out as 0, so a newly made file does not enter the first-run branch.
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
    // The prefix is added here, so the Email entry in the file must be the bare address.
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
    // The keys count from 1 and the slots from 0: gExternExe[0] takes ExternExe1 and gExternExe[4]
    // takes ExternExe5.
    for (int i = 0; i < int(gExternExe.size()); ++i)
        gExternExe[size_t(i)] = readText(kSysInfo, QStringLiteral("ExternExe%1").arg(i + 1), QString());
    gSession.LanMul =
        mdlConvert::LeadingValue(readText(kSysInfo, QStringLiteral("LanMul"), QStringLiteral("0")));
    gSession.LanDebug =
        mdlConvert::LeadingValue(readText(kSysInfo, QStringLiteral("LanDebug"), QStringLiteral("0")));
    gSession.LanKind =
        mdlConvert::LeadingValue(readText(kSysInfo, QStringLiteral("LanKind"), QStringLiteral("0")));

    // Both values must equal 1 for the English captions; otherwise this function leaves the two
    // globals untouched.
    if (gSession.LanMul.toDouble() == 1 && gSession.LanKind.toDouble() == 1) {
        gAuditCaption = QStringLiteral("Audit");
        gUnAuditCaption = QStringLiteral("UnAudit");
    }

    if (gSession.FirstRun == 1) {
        mdlReg::DelRegSetting();
        mdlReg::DelRegPostion();
        // The flag is cleared before the registration because RegisterComponents can end the
        // program itself; a flag still at 1 would repeat the two deletions at the next start. A
        // failed write raises, and InitIniInfo's catch then does the registration.
        if (!gSysIni->WriteString(kSysInfo, QStringLiteral("FirstRun"), QStringLiteral("0")))
            vb::Err().Raise(75, gSysIni->ErrorMsg + u' ' + file);
        RegisterComponents();
        QThread::sleep(1);
        MsgBox(QStringLiteral("系统检测到您这是第一次运行系统，将做一些初始化的操作，请稍后重新启动程序！"),
               vbInformation);
        return false;
    }
    return true;
}

bool openTarget(const QString& target) {
    const auto& open = mdlLinks::App().openTarget;
    return open ? open(target) : QDesktopServices::openUrl(QUrl::fromLocalFile(target));
}

// Without a handler in mdlLinks the program starts detached, so it outlives this one, which
// RegisterComponents may end soon after. Its working directory is the program folder, where
// relative paths in the batch files then resolve.
bool startProgram(const QString& program) {
    const auto& start = mdlLinks::App().startProgram;
    return start ? start(program) : QProcess::startDetached(program, {}, mdlApp::AppPath());
}

} // namespace

bool InitIniInfo() {
    bool goOn = false;
    try {
        goOn = readSysInfo();
    } catch (...) {
        RegisterComponents();
        return false;
    }
    return goOn;
}

void RegisterComponents() {
    // Each step stands alone: one that fails is passed over.
    try {
        MsgBox(QStringList{QStringLiteral("系统正在初始化配置控件，请在配置完后再重新启动程序，在第一次运行程序时会出现该提示，以后将不会出现！"),
                           QStringLiteral(" 如果反复出现该提示，建议您仔细阅读查看一下 说明.txt，Windows Vista Win7 ,win10及以上系统需要设置相应的权限才能安装！ "),
                           QStringLiteral(" 对于Windows XP(SP2)补丁及以下系统，可能会提示某些控件版本过旧，这个时候需暂时关闭杀毒软件再点击【强制绿化.bat】如果是64位操作系统点击【强制绿化-64.bat】操作。"),
                           QStringLiteral(" 我们软件已经全部通过360安全认证和卡巴斯基，瑞星，金山毒霸等主流杀毒软件查杀无毒为绿色软件。"),
                           QStringLiteral(" 请确认是否关闭了杀毒软件，确认关闭后再单击确定即可正确修复绿化，确保我们的软件能用之后，请立即重新开启相关杀毒软件！")}
                   .join(QLatin1Char('\r')),
               vbInformation);
    } catch (...) {
    }
    const QString folder = mdlApp::AppPath();
    try {
        // The shell's "open" of no file opens nothing; the readme follows.
        openTarget(mdlApp::PathJoin(folder, QStringLiteral("说明.txt")));
    } catch (...) {
    }
    try {
        startProgram(mdlApp::PathJoin(folder, QStringLiteral("绿化.bat")));
    } catch (...) {
    }
    try {
        startProgram(mdlApp::PathJoin(
            folder, IsWow64() ? QStringLiteral("强制绿化-64位.bat") : QStringLiteral("强制绿化.bat")));
    } catch (...) {
    }
    int times = 0;
    try {
        // gSysIni is still null when readSysInfo failed before creating it, as when the missing
        // file could not be made. No run can be counted then, so the hint and the program end
        // below are skipped.
        if (!gSysIni) return;
        times = gSysIni->ReadInt(kSysInfo, QStringLiteral("RegTimes")) + 1;
        gSysIni->WriteString(kSysInfo, QStringLiteral("RegTimes"), QString::number(times));
    } catch (...) {
    }
    // A stored RegTimes of 0 becomes 1 and control returns to the caller; a stored 1 becomes 2, so
    // the hint appears and the program ends here.
    if (times > 1) {
        try {
            MsgBox(QStringLiteral("如果您用的是WIN7、WIN8、WIN10操作系统，请鼠标左键选中【强制绿化.bat_64位】，再点击右键【以管理员身份运行】即可!"),
                   vbOKOnly);
        } catch (...) {
        }
        mdlMain::EndProgram(0);
    }
}

void ReadDbConfig() {
    if (!gSysIni) vb::Err().Raise(91, QStringLiteral("Object variable not set: gSysIni"));
    gSession.DBSource = readText(kDBSet, QStringLiteral("DBSource"), QStringLiteral("127.0.0.1"));
    // A value that is not a number is an error for the caller: start-up logs it and stops its stages.
    const QString type = readText(kDBSet, QStringLiteral("DBType"), QStringLiteral("0"));
    const auto whole = mdlConvert::WholeOf(type);
    // A raise here leaves DBSource already replaced, while DBType, DBUser, DBPwd and DBProj keep
    // their former values.
    if (!whole) vb::Err().Raise(vb::ErrNo::TypeMismatch, QStringLiteral("[DBSet] DBType=") + type);
    gSession.DBType = *whole;
    gSession.DBUser = readText(kDBSet, QStringLiteral("DBUser"), QStringLiteral("sa"));
    gSession.DBPwd = mdlString::DecodeText(readText(kDBSet, QStringLiteral("DBPwd"), QString()));
    gSession.DBProj = readText(kDBSet, QStringLiteral("DBProj"), exeName() + QStringLiteral("_mgr"));
}

} // namespace mdlSystem
