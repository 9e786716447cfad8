#pragma once
// The user's named settings and the window placements. Two back ends: the per-user store (an INI
// file in the user's configuration folder, one section per key path, standing in for the registry
// under the current user) and the profile file Config.ini of the program folder (INI mode, switched
// on at start-up). No operation shows a message or throws: a failed read gives the default, a failed
// write leaves the store as it was.
#include <QString>
#include <QVariant>
#include <memory>
#include <optional>

class clsIniFile;
namespace vdb {
class Vollex11Conn;
}

namespace mdlReg {

enum RegRoot : int { HKEY_CURRENT_USER = 1 };

// The key paths set by InitRegPath.
QString RegBasePath();
QString RegSettingPath();
QString RegPostionPath();

bool RegUseIni();
std::shared_ptr<clsIniFile> RegIni();
bool RegUseDB();
std::shared_ptr<vdb::Vollex11Conn> RegDB();

// wzdFileKey and recentFileKey are accepted for the callers' sake; nothing uses them.
void InitRegPath(const QString& basePath, const QString& postionKey, const QString& settingKey,
                 const QString& wzdFileKey = QString(), const QString& recentFileKey = QString());
// From now on reads and writes go to this profile file unless the caller forces the per-user store.
void SetRegIni(const QString& iniPath);
// Window placements go to the table RegPostion of this connection from now on.
void SetRegDB(std::shared_ptr<vdb::Vollex11Conn> conn);

// INI mode: the stored text trimmed (at most 511 bytes), or the default as text when missing or
// empty. Per-user store: the text of a text value, the number of a whole-number value, the default
// unchanged when the key or value is missing or of another type.
QVariant ReadRegValue(RegRoot root, const QString& keyPath, const QString& name, const QVariant& Default,
                      bool bForceReg = false);
// INI mode: the value's text ("True"/"False" for booleans; a null value writes nothing). Per-user
// store: whole numbers and booleans (true is -1) as 32-bit numbers, other values as text; the key
// is created even when the value cannot be stored.
void WriteRegValue(RegRoot root, const QString& keyPath, const QString& name, const QVariant& value,
                   bool bForceReg = false);

QVariant GetRegSetting(const QString& name, const QVariant& Default = QVariant());
void SaveRegSetting(const QString& name, const QVariant& value);

// An opened key of the per-user store.
struct RegKey {
    RegRoot root = HKEY_CURRENT_USER;
    QString path;
};
// The key when it exists.
std::optional<RegKey> OpenRegKey(RegRoot root, const QString& keyPath);
// The 32-bit number stored under the name, or Default unless such a value exists with that type.
int ReadRegDword(const RegKey& openKey, const QString& name, int Default);

// Deletes the Setting key of the per-user store (not when it has sub-keys).
void DelRegSetting();
// Deletes the Postion key of the per-user store with every key below it.
void DelRegPostion();
// True when the key was there and is gone with everything below it.
bool DeleteKeyTree(RegRoot parentKey, const QString& subKeyPath);

// The file behind the per-user store: UserSettings.ini in the user's configuration folder unless
// set otherwise (tests); an empty path goes back to that.
QString UserStorePath();
void SetUserStorePath(const QString& path);

// Back to the state at program start (tests only; the program never leaves INI mode).
void ResetForTest();

} // namespace mdlReg
