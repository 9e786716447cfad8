/*
 * Defines the shared start-up state: numbers begin at zero, texts empty and connections unset
 * until the start-up code fills them.
 */
#include "session.h"

SessionRecord gSession;

std::shared_ptr<vdb::Vollex11Conn> gDbSys;
std::shared_ptr<vdb::Vollex11Conn> gDbLan;
std::shared_ptr<vdb::Vollex11Conn> gDbTemp;
std::shared_ptr<clsIniFile> gSysIni;
int gSoftID = 0;
long gUseMember = 0;
QString gSoftName;
QString gEditionName;
int gHideBOM = 0;
int gShowRelCG = 0;
QString gAuditCaption;
QString gUnAuditCaption;
std::array<QString, 5> gExternExe;
int gHTProjName = 0;
int gAnitCodeMode = 0;
