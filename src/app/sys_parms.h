#pragma once
// The system parameters of the open account set (table Pub_ParmSet): a cache of code and value
// texts, the typed fields read across the program, and reading and writing single codes.
#include <QHash>
#include <QString>
#include <QVariant>
#include <memory>

namespace vdb {
class Recordset;
}

struct ParmsRecord {
    double Cess = 0;
    int NeedAudit = 0;
    int AuditSame = 0;
    int AllowSameMakeOrder = 0;
    int OnlySeeMe = 0;
    int YYCheck = 0;
    int DelState = 0;
    int PrintOne = 0;
    int PrintFlagAuth = 0;
    int PrintExec = 0;
    int AllowZeroKC = 0;
    int AllowFKCJZ = 0;
    int THAutoCalcDD = 0;
    int GoodsPriceCalcType = 0;
    int AutoBuildLLD = 0;
    QString StrBarCodeMode;
    int AmountLen = 0;
    int MoneyLen = 0;
    int ZDDays = 0;
    int WHDays = 0;
    int UseZRDaysLY = 0;
    int UseZRDaysWH = 0;
    int ImgSaveMode = 0;
    QString ServerFTP;
    QString ServerHTTP;
    QString FtpUser;
    QString FtpPwd;
    int ImgPath = 0;
    QString ServerSharePath;
    QString SoftVerPath;
    int SoftVerDB = 0;
    QString SoftVerUser;
    QString SoftVerPwd;
    QString UseServerShare;
    int FileSaveToDB = 0;
};

extern ParmsRecord gParms;
// Code (exact letter case) to value text, as of the last load plus every code written since.
extern QHash<QString, QString> gParmCache;

namespace mdlSystem {

// Reloads the cache and the typed fields from gSession.DbConn, repairing an empty table first.
void LoadSysParms();
// The cached value; a code missing from the cache is read from the table, and written there with
// the default when the table has no row either.
QString GetParmStr(const QString& code, const QString& dft);
// Read from the table, not the cache: the value text, dft without a row, invalid when unreadable.
QVariant GetParmValue(const QString& code, const QString& dft);
// The same, read once while nothing is written through the account set's connection (mdlKept): for
// display settings a window reads at every opening (field lists, encrypted fields).
QVariant GetParmValueKept(const QString& code, const QString& dft);
// Writes the value into the table (adding the row) and the cache; the cache takes it even when the table
// refuses.
void SetParmValue(const QString& code, const QString& value);
// The same, telling whether the table took the value.
bool WriteParmValue(const QString& code, const QString& value);
// Makes an empty or missing parameter table usable: the nine default rows, or the table itself.
void InitParmTable();
// Adds one row to an open record set of Pub_ParmSet; false when it was not saved.
bool AddParmRow(vdb::Recordset& rs, int parentID, const QString& code, const QVariant& value);

} // namespace mdlSystem
