/*
 * Turns a failure or a piece of information into one quoted line and appends it to a log file in
 * code page 936. A line is put together from the program's head, the source, the procedure with
 * its context, and an error segment read from the current error. Both log writers therefore finish
 * the line first, clear the current error next and touch the file last. The plain text writer at
 * the end shares only the code page and the CR LF with them.
 */
#include "error_log.h"

#include "core/app_info.h"
#include "platform/vb/codepage.h"
#include "platform/vb/vb_error.h"

#include <QDateTime>
#include <QFile>
#include <QMetaObject>
#include <QObject>

namespace mdlFile {
namespace {

// The type name as the program spells it: no namespace in front.
QString bareTypeName(const char* className) {
    QString name = QString::fromLatin1(className);
    const qsizetype colons = name.lastIndexOf(QLatin1String("::"));
    return colons < 0 ? name : name.mid(colons + 2);
}

// The clock is read once, so date and time belong to the same moment even at midnight.
QString headSegments() {
    const QDateTime now = QDateTime::currentDateTime();
    return mdlApp::AppTitle() + QLatin1String(".Ver:") + mdlApp::VersionText() + u' ' +
           now.toString(QStringLiteral("yyyy-MM-dd")) + u' ' + now.toString(QStringLiteral("HH:mm:ss"));
}

// Reads the current error, so it must run before Err().Clear(). With number 5 and message "x" it
// gives " Err(5):x"; an empty message falls back to the error's own description after " : ".
QString errorSegment(const QString& message) {
    QString seg = QLatin1String(" Err(") + QString::number(vb::Err().Number) + QLatin1String("):");
    if (message.isEmpty())
        seg += QLatin1String(" : ") + vb::Err().Description;
    else
        seg += message;
    return seg;
}

// The logs hold account-set paths, statements and user names: their owner's only, like the settings.
constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

bool appendLine(const QString& path, const QString& line) {
    QFile file(path);
    // The permissions given here count only when open creates the file; an existing log keeps its
    // mode, which is why the mode is checked next.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append, kOwnerOnly)) return false;
    // A log an older build made readable to others is closed up before it takes another line.
    if ((file.permissions() & ~(kOwnerOnly | QFileDevice::ReadUser | QFileDevice::WriteUser)) != 0)
        file.setPermissions(kOwnerOnly);
    const QByteArray bytes = '"' + vb::ToCP936(line) + "\"\r\n";
    const bool ok = file.write(bytes) == bytes.size();
    file.close();
    return ok;
}

QString logPath(const char* fileName) {
    return mdlApp::PathJoin({LogFolder(), QString::fromLatin1(fileName)});
}

} // namespace

// The environment variable gives way to a program folder that was set explicitly.
QString LogFolder() {
    const QString elsewhere = qEnvironmentVariable("VR_LOG_DIR");
    if (!elsewhere.isEmpty() && !mdlApp::HasAppPathOverride()) return elsewhere;
    return mdlApp::PathJoin({mdlApp::AppPath(), QStringLiteral("Log")});
}

LogSource::LogSource(const QObject* object) : m_meta(object ? object->metaObject() : nullptr), m_isObject(true) {}

LogSource LogSource::Object(const QString& typeName) {
    LogSource s;
    s.m_isObject = true;
    s.m_text = typeName;
    return s;
}

// A class "app::frmMain" gives "frmMain."; an object without meta object or type name gives
// "Nothing.".
QString LogSource::Text() const {
    if (!m_isObject) return m_text;
    const QString name = m_meta ? bareTypeName(m_meta->className()) : m_text;
    return (name.isEmpty() ? QStringLiteral("Nothing") : name) + u'.';
}

void WriteErrorLog(const LogSource& source, const QString& procedure, const QString& context,
                   const QString& message) noexcept {
    // Each step is guarded on its own: a failing step is left out and the next one runs.
    QString line;
    try {
        line = headSegments();
    } catch (...) {
    }
    try {
        line += u' ' + source.Text() + procedure + u'(' + context + u')';
    } catch (...) {
    }
    try {
        line += errorSegment(message);
    } catch (...) {
    }
    // Stays empty when the folder lookup throws; the write is then skipped, but the current error
    // is still cleared.
    QString path;
    try {
        path = logPath("ErrorOper.log");
    } catch (...) {
    }
    try {
        vb::Err().Clear();
    } catch (...) {
    }
    try {
        if (!path.isEmpty()) appendLine(path, line);
    } catch (...) {
    }
}

void WriteInfoLog(const LogSource& source, const QString& procedure, const QString& context,
                  const QString& message) {
    // Built outside the try, so a failure here reaches the caller and leaves the current error
    // uncleared.
    const QString line =
        headSegments() + u' ' + source.Text() + procedure + u'(' + context + u')' + errorSegment(message);
    const QString path = logPath("LogInfo.log");
    vb::Err().Clear();
    try {
        appendLine(path, line);
    } catch (...) {
    }
}

bool WriteTextFile(const QString& text, const QString& filePath, bool append) noexcept {
    try {
        QFile file(filePath);
        const QIODevice::OpenMode mode =
            QIODevice::WriteOnly | (append ? QIODevice::Append : QIODevice::Truncate);
        if (!file.open(mode)) return false;
        const QByteArray bytes = vb::ToCP936(text) + "\r\n";
        // The flush pushes buffered bytes out before the result is decided, so a write that fails
        // late still gives false.
        const bool ok = file.write(bytes) == bytes.size() && file.flush();
        file.close();
        return ok;
    } catch (...) {
        return false;
    }
}

} // namespace mdlFile
