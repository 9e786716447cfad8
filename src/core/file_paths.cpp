#include "core/file_paths.h"

#include "core/app_info.h"
#include "platform/vb/vb_error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <sys/stat.h>

namespace mdlFile {
namespace {

bool IsSep(QChar c) {
    return c == u'\\' || c == u'/';
}

QChar SepOf(const QString& path) {
    const bool back = path.contains(u'\\');
    const bool fwd = path.contains(u'/');
    return back && !fwd ? QChar(u'\\') : QChar(u'/');
}

constexpr int kPathNotFound = 76;
constexpr int kPathAccessError = 75;

} // namespace

QString JoinPath(const QString& folder, const QString& name) {
    if (!folder.isEmpty() && IsSep(folder.back())) return folder + name;
    return folder + SepOf(folder) + name;
}

QString JoinPathCreate(const QString& folder, const QString& name) {
    const QString joined = JoinPath(folder, name);
    CreateFolderTree(joined);
    return joined;
}

void CreateFolderTree(const QString& path) {
    const QString parent = GetParentPath(path.isEmpty() ? QStringLiteral("/") : path);
    // A parent equal to the path would recurse without end; treat it as the end of the tree.
    if (!parent.isEmpty() && parent != path && !QFileInfo(parent).isDir()) CreateFolderTree(parent);
    if (path.isEmpty() || QFileInfo(path).isDir()) return;
    QString native = path;
    native.replace(u'\\', u'/');
    if (!QDir().mkdir(native)) {
        if (!parent.isEmpty() && !QFileInfo(parent).isDir())
            throw vb::VbError(kPathNotFound, QStringLiteral("Path not found: ") + path);
        throw vb::VbError(kPathAccessError, QStringLiteral("Path/File access error: ") + path);
    }
}

QString GetParentPath(const QString& path) {
    QString p = path.isEmpty() ? mdlApp::AppPath() : path;
    const QChar sep = SepOf(p);
    const bool unixRoot = p.startsWith(u'/') && !p.startsWith(QStringLiteral("//"));
    if (!p.isEmpty() && IsSep(p.back())) p.chop(1);
    QStringList parts;
    QString part;
    for (QChar c : p) {
        if (IsSep(c)) {
            parts << part;
            part.clear();
        } else {
            part += c;
        }
    }
    parts << part;
    QString result;
    for (int i = 0; i + 1 < parts.size(); ++i)
        result += sep + parts[i];
    if (result.startsWith(sep)) result.remove(0, 1);
    // A folder just under the Unix root has the root above it (the drive-letter rule would give "").
    if (unixRoot && result.isEmpty() && p.size() > 1) return QStringLiteral("/");
    return result;
}

SplitPath SplitDialogPath(const QString& path) {
    if (path.isEmpty()) return {};
    if (IsSep(path.back())) return {path.left(path.size() - 1), QString()};
    int i = path.size() - 1;
    while (i >= 0 && !IsSep(path[i]))
        --i;
    if (i < 0) return {QString(), path};
    QString folder = path.left(i);
    // A file in a root keeps the root's separator: "C:\x" is in "C:\", "/x" in "/".
    if (folder.isEmpty() || (folder.size() == 2 && folder[1] == u':')) folder += path[i];
    return {folder, path.mid(i + 1)};
}

bool KeepPrivate(const QString& file) {
    // A file that is its owner's only already is left untouched: a change of mode, even to the
    // same mode, moves the file's change time, and readers keep what they read of a still file.
    struct stat st {};
    if (::stat(QFile::encodeName(file).constData(), &st) == 0 && S_ISREG(st.st_mode) &&
        (st.st_mode & 07777) == (S_IRUSR | S_IWUSR))
        return true;
    return QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

bool CopyPrivate(const QString& source, const QString& target, QString* error) {
    auto fail = [&](const QString& why) {
        if (error) *error = why;
        return false;
    };
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) return fail(in.errorString());
    QFile out(target);
    // NewOnly: an existing file (or a link planted in its place) is never written through.
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return fail(out.errorString());
    // The mask of the process may have left less than asked for, never more; say so plainly.
    KeepPrivate(target);
    QByteArray block;
    while (!(block = in.read(1 << 20)).isEmpty())
        if (out.write(block) != block.size()) break;
    const bool ok = in.error() == QFileDevice::NoError && out.error() == QFileDevice::NoError && out.flush();
    if (!ok) {
        const QString why = out.error() != QFileDevice::NoError ? out.errorString() : in.errorString();
        out.close();
        out.remove();
        return fail(why);
    }
    return true;
}

QString SafeFileName(const QString& name) {
    QString last = name;
    const int sep = std::max(last.lastIndexOf(u'/'), last.lastIndexOf(u'\\'));
    if (sep >= 0) last = last.mid(sep + 1);
    QString out;
    for (QChar c : last)
        out += (c.unicode() < 32 || QStringLiteral(":*?\"<>|").contains(c)) ? QChar(u'_') : c;
    out.replace(QStringLiteral(".."), QStringLiteral("_"));
    while (out.startsWith(u'.'))
        out.remove(0, 1);
    out = out.trimmed();
    return out.isEmpty() ? QStringLiteral("_") : out;
}

QString SafeRelPath(const QString& rel) {
    QStringList parts;
    for (QString part : QString(rel).replace(u'\\', u'/').split(u'/', Qt::SkipEmptyParts)) {
        part = part.trimmed();
        if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String("..")) continue;
        parts << SafeFileName(part);
    }
    return parts.join(u'/');
}

} // namespace mdlFile
