#pragma once
// The fixed databases of the data folder (configuration, language, template account set), the
// configuration versions and their upgrade, the account-set connection and small table helpers.
#include <QString>
#include <memory>

namespace vdb {
class Vollex11Conn;
}

namespace mdlSystem {

// The data folder, with a trailing separator: beside the program folder in run mode 1, inside it otherwise.
QString DataPath();
// The data folder of a run mode (SysInfo.ini's RunInfo) for a program folder.
QString DataPathFor(int runInfo, const QString& appPath);

// The schema text the databases are made and upgraded from: the schema folder beside the data files
// unless set (tests).
QString SchemaDir();
void SetSchemaDir(const QString& folder);

// The pristine copy of a shipped database ("tmpvr.sys"), made anew by each build in the data folder's
// template folder. New account sets and missing working files are copies of it; the working files of
// the data folder hold the user's data and are never replaced.
QString TemplateFile(const QString& name);
// The data folder's working file `name`, copied from its template (readable by its owner only) when
// it is missing. True when the file exists afterwards.
bool EnsureDataFile(const QString& name);

// Brings a database made by an earlier build up to the schema text of database db ("tmpvr" for an
// account set, "vrcfg", "vrLan", "dbmng"), in one transaction: tables, columns and views, the
// shipped rows it lacks (tables with a match line), the version row; one information-log line.
// Nothing happens when it is current. A failure is logged, told to the user and leaves the
// database as it was: it still opens. True when the schema was upgraded. A fixed database of the
// data folder (not an account set) that holds the schema's tables but no version row counts as
// version 0.
bool UpgradeDataDb(vdb::Vollex11Conn& conn, const QString& db);

// The file passwords of the shipped databases. SQLite files have none, so they are only carried to the
// connection; they are settings, with the values the shipped files were made with as defaults.
QString CfgDbPassword();
QString DataDbPassword();

bool OpenDbSys();
bool OpenDbLan();
bool OpenDbTemp();
// Start-up stage: opens the configuration database, reads its versions and upgrades its tables.
void InitDbSys();

// Brings the configuration tables to version 2 (column AnlyList.IsHide, then GridDisp.Name filled
// from Caption); raises a failure, leaving the database at the last version reached.
void UpgradeSysDb(vdb::Vollex11Conn& conn);

int GetSysDBVer(vdb::Vollex11Conn& conn);
int GetSysVer(vdb::Vollex11Conn& conn);
// The account set's data version; also gSession.DBVer, and above 14 gSession.UsePermGroup = 1.
int LoadDBVer(vdb::Vollex11Conn& conn);

// Replaces conn with a new connection to the account set the session record describes and opens it.
// A failure is written to the error log; the single-user edition also tells the user.
bool DBAdoConnect(std::shared_ptr<vdb::Vollex11Conn>& conn);
// The connection's own reason for the last failure of DBAdoConnect (empty after a success).
QString DBAdoLastError();
// A failure message followed by that reason.
QString ConnectFailedText(const QString& head);
void DBAdoDelTable(vdb::Vollex11Conn& conn, const QString& table);
// True when the account set's table has a row whose field equals value (a bound value).
bool IsExistRs(const QString& table, const QString& value, const QString& fieldName);
// The scratch table to use: a per-user copy on a server account set (or when forced), else the table.
QString MakeUserTable(const QString& table, bool force = false, const QString& suffix = QString());
// The same on the given connection (an analysis's own, inside its transaction); a failure raises.
QString MakeUserTable(vdb::Vollex11Conn& conn, const QString& table, bool force, const QString& suffix);
int GetRsCount(const QString& text);

} // namespace mdlSystem
