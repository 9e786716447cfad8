#pragma once
// Profile files: "[section]" lines, then "key=value" lines, in code page 936 with CR LF line ends.
// Section and key names are matched without regard to case, as the Windows profile functions do;
// section names are otherwise taken exactly (backslashes included).
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>

// The lower layer, also used by the per-user settings store. No length limits here.
namespace iniDoc {

// The value after "=" exactly as the file has it; nothing when the file, section or key is missing.
std::optional<QString> ReadValue(const QString& file, const QString& section, const QString& key);
// Replaces the key's line or adds one (creating the section and the file as needed); the other lines
// stay as they were. The file is replaced only once the new contents are written in full. False when
// a name or value cannot be stored (line breaks, "=" in a key, text without a code-page-936 form) or
// the file cannot be written.
bool WriteValue(const QString& file, const QString& section, const QString& key, const QString& value);
// Adds an empty section unless one of that name exists.
bool EnsureSection(const QString& file, const QString& section);
// Removes a key's line; true when the file needs no change or was written.
bool DeleteValue(const QString& file, const QString& section, const QString& key);
// Section names in file order.
QStringList SectionNames(const QString& file);
// Removes the named sections (case-insensitive) with their keys.
bool DeleteSections(const QString& file, const QStringList& sections);

// Test hook: the clock that tells how long a file has been still runs this many seconds ahead of
// the system's (0 again for the system's own).
void SetClockAhead(int seconds);

} // namespace iniDoc

class clsIniFile {
public:
    // The reason of the last failure: "没有指定 INI 文件", "写入失败", "不能读取", or empty.
    QString ErrorMsg;

    // Remembers the file (trimmed of spaces) and the force flag; the file need not exist.
    void SpecifyIni(const QString& FilePathName, bool bForce = false);
    // True when the value was written; otherwise ErrorMsg tells why.
    bool WriteString(const QString& Section, const QString& key, const QString& Value);
    // The value exactly as stored, at most 255 code-page-936 bytes; empty when missing.
    QString ReadString(const QString& Section, const QString& key);
    // The value trimmed of spaces, at most 511 bytes; Default when missing or empty; the empty text
    // when no file is set.
    QVariant ReadStringEx(const QString& Section, const QString& key, const QVariant& Default = QVariant());
    // The value read as an integer (leading decimal digits, 0 for other text); 0 with ErrorMsg
    // "不能读取" when the key is missing or empty.
    int ReadInt(const QString& Section, const QString& key);

    QString FileName() const { return m_file; }

private:
    bool NoIniFile();

    QString m_file;
    bool m_force = false;
};
