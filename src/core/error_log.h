#pragma once
// The program's plain-text logs in the Log folder of the program folder: the error log
// ErrorOper.log and the information log LogInfo.log, plus a one-line text-file writer. The
// environment variable VR_LOG_DIR names another folder for the logs of the program folder (an
// installation folder users may not write to; every test program, so that tests never write
// into the program's own Log); a program folder set with mdlApp::SetAppPath keeps its own Log.
#include <QString>
#include <cstddef>

class QObject;
struct QMetaObject;

namespace mdlFile {

// Who failed: an object (a window or class instance, logged as its type name and ".") or a
// module (its name, logged as it stands).
class LogSource {
public:
    // A window or other QObject: the class name of its meta object; null gives "Nothing.".
    LogSource(const QObject* object);
    LogSource(std::nullptr_t) : m_isObject(true) {}
    // A module name, written as it stands.
    LogSource(const char* moduleName) : m_text(QString::fromUtf8(moduleName)) {}
    LogSource(const QString& moduleName) : m_text(moduleName) {}

    // An instance of a class that is no QObject, named by its type name.
    static LogSource Object(const QString& typeName);

    // The source segment without its leading blank: "frmMain.", "Nothing." or "mdlSystem".
    QString Text() const;

private:
    LogSource() = default;
    QString m_text;
    // A window's class, named only when a line is written: a guarded call costs no text.
    const QMetaObject* m_meta = nullptr;
    bool m_isObject = false;
};

// Appends one quoted line to ErrorOper.log. Never throws and never shows anything; the line is
// lost when the folder or file cannot be written. Clears the current error.
void WriteErrorLog(const LogSource& source, const QString& procedure, const QString& context,
                   const QString& message) noexcept;
// The same line to LogInfo.log. Only the file writing is guarded here.
void WriteInfoLog(const LogSource& source, const QString& procedure, const QString& context,
                  const QString& message);
// The folder the two logs go to: VR_LOG_DIR, else the program folder's Log.
QString LogFolder();
// Writes the text and CR LF in code page 936, appending or replacing the file. True when written.
bool WriteTextFile(const QString& text, const QString& filePath, bool append) noexcept;

} // namespace mdlFile
