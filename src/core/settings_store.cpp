/*
 * Routes reads and writes of named settings to one of two back ends, chosen by a single
 * process-wide state. In INI mode, unless the caller forces the per-user store, values pass as
 * plain text through the profile file object. Otherwise they go to the per-user store, where a
 * prefix on the stored text records whether it is a text or a 32-bit number. InitRegPath must run
 * before the Setting and Postion helpers, which take their key paths from the state. Opening and
 * deleting keys concern the per-user store even in INI mode.
 */
#include "settings_store.h"

#include "core/ini_file.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTime>
#include <limits>

namespace mdlReg {
namespace {

struct State {
    QString basePath;
    QString settingPath;
    QString postionPath;
    bool useIni = false;
    std::shared_ptr<clsIniFile> ini;
    bool useDB = false;
    std::shared_ptr<vdb::Vollex11Conn> db;
    // Empty means the default place, worked out by UserStorePath.
    QString storePath;
};

// Created at the first call, so it is ready even for code that runs during static initialisation.
State& state() {
    static State s;
    return s;
}

// How the per-user store marks the type of a value, as the registry keeps it beside the data.
const QString kSz = QStringLiteral("sz:");
// Written with eight hexadecimal digits after it.
const QString kDword = QStringLiteral("dword:");

// The value's text as the program shows it; nothing for null, lists, maps and other objects.
std::optional<QString> valueText(const QVariant& v) {
    // A null QString counts as empty text and is stored; other null values have no text.
    if (!v.isValid() || (v.isNull() && v.typeId() != QMetaType::QString)) return std::nullopt;
    switch (v.typeId()) {
    case QMetaType::Bool:
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::Double:
    case QMetaType::Float: {
        // Seven digits for a float hide its rounding error: 0.1f gives "0.1", where 15 digits
        // would give "0.100000001490116".
        QString s = QString::number(v.toDouble(), 'g', v.typeId() == QMetaType::Float ? 7 : 15);
        return s.replace(u'e', u'E');
    }
    case QMetaType::QDate:
        return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::QTime:
        return v.toTime().toString(QStringLiteral("HH:mm:ss"));
    case QMetaType::QDateTime: {
        const QDateTime dt = v.toDateTime();
        // A time of midnight is taken as no time, so only the date is kept.
        return dt.time() == QTime(0, 0) ? dt.date().toString(QStringLiteral("yyyy-MM-dd"))
                                        : dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }
    case QMetaType::QString:
    case QMetaType::QChar:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return v.toString();
    default:
        return std::nullopt;
    }
}

// Whole numbers that fit 32 bits (and booleans) are kept as numbers; true is -1.
std::optional<qint32> dwordOf(const QVariant& v) {
    // The type decides, not the look: the text "5" stays text. An unsigned 3000000000 is above the
    // 32-bit limit, gives nothing here and is then stored as text.
    switch (v.typeId()) {
    case QMetaType::Bool:
        return v.toBool() ? -1 : 0;
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULong:
    case QMetaType::ULongLong: {
        bool ok = false;
        const qlonglong n = v.toLongLong(&ok);
        if (ok && n >= std::numeric_limits<qint32>::min() && n <= std::numeric_limits<qint32>::max())
            return qint32(n);
        return std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

// The added backslash keeps "A\Set" from matching "A\Settings".
bool isUnder(const QString& section, const QString& keyPath) {
    return section.startsWith(keyPath + u'\\', Qt::CaseInsensitive);
}

// A key also exists when only a key below it has a section.
bool keyExists(const QString& keyPath) {
    for (const QString& s : iniDoc::SectionNames(UserStorePath()))
        if (s.compare(keyPath, Qt::CaseInsensitive) == 0 || isUnder(s, keyPath)) return true;
    return false;
}

// Line breaks cannot stand in a settings file: kept as the record and unit separators instead,
// characters no stored text uses, and turned back on reading.
QString toStoredText(QString text) {
    return text.replace(QLatin1Char('\r'), QChar(0x1E)).replace(QLatin1Char('\n'), QChar(0x1F));
}
QString fromStoredText(QString text) {
    return text.replace(QChar(0x1E), QLatin1Char('\r')).replace(QChar(0x1F), QLatin1Char('\n'));
}

// Other stands for a value with an unknown prefix or an unreadable number; readers answer it with
// their default.
struct StoredValue {
    enum Kind { Text, Dword, Other } kind = Other;
    QString text;
    qint32 number = 0;
};

std::optional<StoredValue> readStored(const QString& keyPath, const QString& name) {
    const auto raw = iniDoc::ReadValue(UserStorePath(), keyPath, name);
    if (!raw) return std::nullopt;
    StoredValue v;
    if (raw->startsWith(kSz)) {
        v.kind = StoredValue::Text;
        v.text = fromStoredText(raw->mid(kSz.size()));
        // The text ends at its first zero character.
        const qsizetype nul = v.text.indexOf(QChar(0));
        if (nul >= 0) v.text.truncate(nul);
    } else if (raw->startsWith(kDword)) {
        bool ok = false;
        // Parsed as unsigned because "ffffffff" is too large for a signed parse; the cast below
        // turns it into -1.
        const quint32 n = raw->mid(kDword.size()).trimmed().toUInt(&ok, 16);
        if (ok) {
            v.kind = StoredValue::Dword;
            v.number = qint32(n);
        }
    }
    return v;
}

bool ensureStoreFolder() {
    return QDir().mkpath(QFileInfo(UserStorePath()).absolutePath());
}

} // namespace

QString RegBasePath() {
    return state().basePath;
}
QString RegSettingPath() {
    return state().settingPath;
}
QString RegPostionPath() {
    return state().postionPath;
}
bool RegUseIni() {
    return state().useIni;
}
std::shared_ptr<clsIniFile> RegIni() {
    return state().ini;
}
bool RegUseDB() {
    return state().useDB;
}
std::shared_ptr<vdb::Vollex11Conn> RegDB() {
    return state().db;
}

// Only sets the paths, such as "A\Setting" from "A" and "Setting"; no store is touched.
void InitRegPath(const QString& basePath, const QString& postionKey, const QString& settingKey,
                 const QString& /*wzdFileKey*/, const QString& /*recentFileKey*/) {
    State& s = state();
    s.basePath = basePath;
    s.postionPath = basePath + u'\\' + postionKey;
    s.settingPath = basePath + u'\\' + settingKey;
}

void SetRegIni(const QString& iniPath) {
    auto ini = std::make_shared<clsIniFile>();
    ini->SpecifyIni(iniPath, true);
    state().ini = std::move(ini);
    state().useIni = true;
}

// ReadRegValue and WriteRegValue do not look at this connection; it is only kept for RegDB.
void SetRegDB(std::shared_ptr<vdb::Vollex11Conn> conn) {
    state().db = std::move(conn);
    state().useDB = true;
}

QVariant ReadRegValue(RegRoot root, const QString& keyPath, const QString& name, const QVariant& Default,
                      bool bForceReg) {
    const State& s = state();
    if (!bForceReg && s.useIni && s.ini) {
        // A default without a text form is handed back as it is when nothing is stored.
        const auto text = valueText(Default);
        // The default is encoded like a stored text because it may come back as the result, which
        // the next line decodes either way.
        const QVariant v = s.ini->ReadStringEx(keyPath, name, text ? QVariant(toStoredText(*text)) : Default);
        return v.typeId() == QMetaType::QString ? QVariant(fromStoredText(v.toString())) : v;
    }
    if (root != HKEY_CURRENT_USER || !keyExists(keyPath)) return Default;
    const auto stored = readStored(keyPath, name);
    if (!stored) return Default;
    // The result's type follows the stored value, not the default: a text default can still bring
    // back a number.
    switch (stored->kind) {
    case StoredValue::Text:
        return stored->text;
    case StoredValue::Dword:
        return stored->number;
    default:
        return Default;
    }
}

void WriteRegValue(RegRoot root, const QString& keyPath, const QString& name, const QVariant& value,
                   bool bForceReg) {
    const State& s = state();
    if (!bForceReg && s.useIni && s.ini) {
        // A value without a text form leaves the old entry in place.
        if (const auto text = valueText(value)) s.ini->WriteString(keyPath, name, toStoredText(*text));
        return;
    }
    if (root != HKEY_CURRENT_USER || !ensureStoreFolder()) return;
    const QString file = UserStorePath();
    // Comes before the value is converted, so the key exists even if nothing can be stored under
    // it.
    if (!iniDoc::EnsureSection(file, keyPath)) return;
    // Numbers must be tried first, since valueText accepts them too and would store true as
    // "sz:True". Here true becomes "dword:ffffffff" and 5 becomes "dword:00000005".
    if (const auto n = dwordOf(value))
        iniDoc::WriteValue(file, keyPath, name,
                           kDword + QStringLiteral("%1").arg(quint32(*n), 8, 16, QChar(u'0')));
    else if (const auto text = valueText(value))
        iniDoc::WriteValue(file, keyPath, name, kSz + toStoredText(*text));
    // The user's own settings (a remembered login among them) are for the user's eyes only.
    QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

QVariant GetRegSetting(const QString& name, const QVariant& Default) {
    return ReadRegValue(HKEY_CURRENT_USER, RegSettingPath(), name, Default, false);
}

void SaveRegSetting(const QString& name, const QVariant& value) {
    WriteRegValue(HKEY_CURRENT_USER, RegSettingPath(), name, value, false);
}

// Nothing is held open: the result is only the path, and a key deleted later simply reads as the
// default.
std::optional<RegKey> OpenRegKey(RegRoot root, const QString& keyPath) {
    if (root != HKEY_CURRENT_USER || keyPath.isEmpty() || !keyExists(keyPath)) return std::nullopt;
    return RegKey{root, keyPath};
}

// Reads the per-user store even in INI mode. A number stored as text gives Default, as no
// conversion is tried.
int ReadRegDword(const RegKey& openKey, const QString& name, int Default) {
    if (openKey.root != HKEY_CURRENT_USER) return Default;
    const auto stored = readStored(openKey.path, name);
    return stored && stored->kind == StoredValue::Dword ? stored->number : Default;
}

void DelRegSetting() {
    const QString path = RegSettingPath();
    // The path is empty until InitRegPath has run.
    if (path.isEmpty()) return;
    // A key with sub-keys is not deleted.
    for (const QString& s : iniDoc::SectionNames(UserStorePath()))
        if (isUnder(s, path)) return;
    iniDoc::DeleteSections(UserStorePath(), {path});
}

void DelRegPostion() {
    if (!RegPostionPath().isEmpty()) DeleteKeyTree(HKEY_CURRENT_USER, RegPostionPath());
}

// Names are gathered as the file spells them, then removed in one call. "A\Pos" takes "a\pos" and
// "A\Pos\Main" with it, but not "A\Position". False also when nothing matched.
bool DeleteKeyTree(RegRoot parentKey, const QString& subKeyPath) {
    if (parentKey != HKEY_CURRENT_USER || subKeyPath.isEmpty()) return false;
    QStringList doomed;
    for (const QString& s : iniDoc::SectionNames(UserStorePath()))
        if (s.compare(subKeyPath, Qt::CaseInsensitive) == 0 || isUnder(s, subKeyPath)) doomed << s;
    if (doomed.isEmpty()) return false;
    return iniDoc::DeleteSections(UserStorePath(), doomed);
}

// Worked out at each call, so a path set by SetUserStorePath counts from the next access on.
QString UserStorePath() {
    const QString& path = state().storePath;
    if (!path.isEmpty()) return path;
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) +
           QStringLiteral("/UserSettings.ini");
}

void SetUserStorePath(const QString& path) {
    state().storePath = path;
}

void ResetForTest() {
    // Copied before the state is replaced, so a test keeps its own store file instead of falling
    // back to the user's real one.
    const QString store = state().storePath;
    state() = State{};
    state().storePath = store;
}

} // namespace mdlReg
