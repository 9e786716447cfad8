#pragma once
// What the running program knows about itself, its databases and its user, and the start-up
// globals beside it. Written from the user-interface thread only; read everywhere by name.
#include <QString>
#include <QVariant>
#include <array>
#include <memory>

namespace vdb {
class Vollex11Conn;
}
class clsIniFile;

// At program start every number is 0, every text empty, every connection unset and every
// variant empty; nothing resets the record later.
struct SessionRecord {
    std::shared_ptr<vdb::Vollex11Conn> DbConn;    // the open account set
    std::shared_ptr<vdb::Vollex11Conn> DbMngConn; // the account-set manager, made on first use
    int DBVer = 0;                                // data version of the open account set
    QVariant LanMul;                              // 1 switches the language database on
    QVariant LanDebug;
    QVariant LanKind; // language choice
    int DBType = 0;   // 0 = single-user files, 1 = server
    QString DBSource;
    QString DBName;
    QString DBProj; // server database of the account-set manager
    QString DBUser;
    QString DBPwd; // in clear; stored transformed in the run-information file
    QString DBChineseName;
    int SysDBVer = 0; // configuration data version
    int SysVer = 0;   // configuration version
    int UserID = 0;
    int PermUserID = 0; // user or group whose permissions apply
    QString UserName;
    bool IsAdmin = false; // the logged-in user is the built-in administrator "Admin"
    QString UserPwd;
    QString AuthGrade; // the user's authority grade as decimal text; above 0 leads its group
    QString CurDept;
    int UserGroupID = 0;
    QString UserDeptCode;
    QString UserDept;
    QString UserGroupName;
    QString GroupAuthUser;
    int MergeDeptGroup = 0;
    int UseSysUGruopDept = 0;
    int UseDftDept = 0;
    int OnlySeeDept = 0;
    int OnlyOperMe = 0;
    int UseGroup = 0;
    int UsePermGroup = 0;
    QString PcName;
    QString LocalIP;
    QString WinUser;
    QString LoginTime; // "yyyy-MM-dd HH:mm:ss", start of the program
    QString TelePhone;
    QString Email; // "mailto:" and the support address
    QString URL;
    QString URLBuy;
    QString URLAdv;
    QString QQ;
    QString Mobile;
    int RunInfo = 0; // 1: data folder beside the program folder, the template is the account set
    int ShowDebug = 0;
    int FirstRun = 0;
};

extern SessionRecord gSession;

extern std::shared_ptr<vdb::Vollex11Conn> gDbSys;  // system configuration database
extern std::shared_ptr<vdb::Vollex11Conn> gDbLan;  // language database, open only with LanMul = 1
extern std::shared_ptr<vdb::Vollex11Conn> gDbTemp; // template account set
extern std::shared_ptr<clsIniFile> gSysIni;        // the run-information file
extern int gSoftID;                                // product variant, also the current module
// 1 once the customer picker was used from the member module: customers are members from then on.
extern long gUseMember;
extern QString gSoftName;
extern QString gEditionName;
extern int gHideBOM;
extern int gShowRelCG;
extern QString gAuditCaption;
extern QString gUnAuditCaption;
extern std::array<QString, 5> gExternExe; // external programs of the main window
extern int gHTProjName;
extern int gAnitCodeMode;
