/*
 * Settles where stored files lie on disk, moves their contents between disk and database, and
 * hands them to the desktop. A new attachment goes through CopyToPicRoot and then AddPicRow, which
 * streams the bytes in with SaveFileToField when DBType is 1; the way back is RestorePath,
 * SaveFieldToFile and OpenStoredFile. Copying and saving report failure by raising, so a caller
 * that has made a copy must remove it itself when a later step raises. The root is worked out from
 * gSettings at each call, so a changed setting takes effect at once.
 */
#include "draw_store.h"

#include "app/user_settings.h"
#include "core/app_info.h"
#include "core/file_paths.h"
#include "core/msg_box.h"
#include "platform/db/recordset.h"
#include "platform/db/vollex11_conn.h"
#include "platform/vb/vb_error.h"
#include "shell/extern_programs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace mdlDraw {

namespace {

constexpr qint64 kStorePiece = 4096;

// The file's base name and extension as a stored copy keeps them ("a.tar.gz": "a.tar" and "gz").
std::pair<QString, QString> storeNameParts(const QString& name) {
    const int dot = name.lastIndexOf(u'.');
    // Covers a name without a dot (-1) and one that starts with its only dot: ".profile" is all
    // base name, without an extension.
    if (dot <= 0) return {name, QString()};
    return {name.left(dot), name.mid(dot + 1)};
}

QString resolvedPath(const QString& path) {
    // The deepest part that exists, resolved, with the rest appended: a file not yet written still
    // resolves through its folder.
    QFileInfo info(QFileInfo(path).absoluteFilePath());
    QStringList rest;
    // Climbs until something exists, collecting the missing names in order; it also ends at the
    // file system's root, where fileName() is empty.
    while (!info.exists() && info.fileName() != info.filePath() && !info.fileName().isEmpty()) {
        rest.prepend(info.fileName());
        info = QFileInfo(info.absolutePath());
    }
    // canonicalFilePath follows links but gives nothing for a missing path, hence the climb. If
    // /pics links to /data/pics, then /pics/new/a.jpg with no folder "new" yet becomes
    // /data/pics/new/a.jpg.
    QString base = info.exists() ? info.canonicalFilePath() : info.absoluteFilePath();
    for (const QString& part : rest)
        base += u'/' + part;
    return QDir::cleanPath(base);
}

} // namespace

QString PicRoot() {
    QString root = gSettings.DftPathPhoto;
    if (root.isEmpty()) {
        // The order is the photo folder, then Image below the work folder, then Image below the
        // program folder.
        const QString work = gSettings.DftPathWork.isEmpty() ? mdlApp::AppPath() : gSettings.DftPathWork;
        root = mdlApp::PathJoin(work, QStringLiteral("Image"));
    }
    root.replace(u'\\', u'/');
    // The size test keeps a bare "/" from being cut down to nothing; "D:/pics//" becomes
    // "D:/pics".
    while (root.size() > 1 && root.endsWith(u'/'))
        root.chop(1);
    return root;
}

QString FreeStoreName(const QString& folder, const QString& name) {
    // Made safe before it is split, so the numbered names are built from the same safe text as the
    // first candidate.
    const QString safe = mdlFile::SafeFileName(name);
    const auto [base, ext] = storeNameParts(safe);
    QString candidate = safe;
    // With "a.jpg" and "a_1.jpg" present the result is "a_2.jpg". The name is only tested, not
    // reserved, so a caller must be ready to find it taken.
    for (int n = 1; QFileInfo::exists(QDir(folder).filePath(candidate)); ++n)
        candidate = base + u'_' + QString::number(n) + (ext.isEmpty() ? QString() : u'.' + ext);
    return candidate;
}

QString CopyToPicRoot(const QString& source, bool keepInPlace) {
    const QString root = PicRoot();
    const QFileInfo src(source);
    if (!src.isFile() || !src.isReadable())
        vb::Err().Raise(53, QStringLiteral("文件[") + source + QStringLiteral("]不存在或无法读取"));
    const QString first = QDir(root).filePath(mdlFile::SafeFileName(src.fileName()));
    // Spares a file already in the root a second copy named "_1". The paths are compared as
    // cleaned text, without following links.
    if (keepInPlace && QDir::cleanPath(source) == QDir::cleanPath(first)) return first;
    if (!QDir().mkpath(root)) vb::Err().Raise(75, QStringLiteral("无法创建图片文件夹[") + root + u']');
    // A name taken between the test and the copy (another user) only moves on to the next one:
    // QFile::copy never writes over an existing file.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString target = QDir(root).filePath(FreeStoreName(root, src.fileName()));
        // Checked with links resolved, before anything is written.
        if (!IsInsideFolder(root, target))
            vb::Err().Raise(75, QStringLiteral("文件路径不在图片文件夹内：") + target);
        if (QFile::copy(source, target)) {
            // QFile::copy carries the source's permissions over; setting them here drops an
            // execute bit and keeps the copy writable for its owner.
            QFile::setPermissions(target,
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
            return target;
        }
        // If the target is still absent, the copy failed for a reason other than a taken name,
        // such as a full disk, and another attempt would not help.
        if (!QFileInfo::exists(target)) break;
    }
    vb::Err().Raise(75, QStringLiteral("无法把文件[") + source + QStringLiteral("]复制到图片文件夹[") + root +
                            u']');
}

void SaveFileToField(vdb::Vollex11Conn& conn, const QString& table, const QString& column,
                     const QString& keyColumn, const QVariant& key, const QString& path) {
    // Closed by its destructor on every way out, a raise included.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        vb::Err().Raise(53,
                        QStringLiteral("无法读取文件[") + path + QStringLiteral("]：") + file.errorString());
    const qint64 length = file.size();
    if (length == 0) return;
    if (!conn.WriteBlob(table, column, keyColumn, key, file, length, kStorePiece))
        vb::Err().Raise(57, QStringLiteral("文件[") + path + QStringLiteral("]存入数据库失败：") + conn.LastError());
}

void AddPicRow(vdb::Vollex11Conn& conn, const QString& table, int newID, const QString& stored,
               const QString& source, const QString& fileName, const QString& contentColumn,
               const QString& ownerColumn, qint64 ownerID) {
    // Extension and length are taken from the source, so it must still be there when the row is
    // written.
    const QFileInfo src(source);
    QStringList columns{QStringLiteral("ID"), QStringLiteral("FilePath"), QStringLiteral("FileName"),
                        QStringLiteral("FileExt"), QStringLiteral("FileLength")};
    // Values are bound by position: a column added to one list needs its value at the same place
    // in the other.
    QVariantList values{newID, stored, fileName, src.suffix(), src.size()};
    if (!ownerColumn.isEmpty()) {
        columns << ownerColumn;
        values << ownerID;
    }
    QStringList marks;
    // One mark for each column: five without an owner column, six with one.
    for (int i = 0; i < columns.size(); ++i)
        marks << QStringLiteral("?");
    // The row stands before its content is written, so callers run this in a transaction: a
    // failing content write then takes the row with it.
    conn.ExecuteOrRaise(QStringLiteral("Insert Into ") + table + QStringLiteral(" (") + columns.join(u',') +
                            QStringLiteral(") Values (") + marks.join(u',') + u')',
                        values);
    // The bytes go with the row on the network edition only, streamed into it once it exists.
    if (conn.DBType == 1 && !contentColumn.isEmpty())
        SaveFileToField(conn, table, contentColumn, QStringLiteral("ID"), newID, source);
}

void SaveFieldToFile(vdb::Recordset& rs, const QString& column, const QString& path) {
    // The whole value is held in memory here, unlike on the way in; a NULL column gives no bytes
    // and so an empty file.
    const QByteArray bytes = rs.Value(column).toByteArray();
    QFile file(path);
    // Create-only: a file already there is never replaced.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        vb::Err().Raise(58,
                        QStringLiteral("无法写入文件[") + path + QStringLiteral("]：") + file.errorString());
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    // write may only fill the file's buffer, so a full disk can show first at the flush.
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        // Fetched before close and remove, which can change the error text.
        const QString why = file.errorString();
        file.close();
        // A partial file left behind would pass for the stored one at the next opening and would
        // block a new attempt.
        file.remove();
        vb::Err().Raise(61, QStringLiteral("写入文件[") + path + QStringLiteral("]失败：") + why);
    }
}

QString RestorePath(const QString& relPath, const QString& fileName, const QString& fileExt) {
    QString name = fileName.trimmed();
    // " plan " with "pdf" gives "plan.pdf"; an empty extension adds no dot.
    if (!fileExt.trimmed().isEmpty()) name += u'.' + fileExt.trimmed();
    const QString rel = mdlFile::SafeRelPath(relPath);
    QString folder = PicRoot();
    if (!rel.isEmpty()) folder += u'/' + rel;
    // Only builds the path: creating the folder and testing for an existing file are left to the
    // caller.
    return folder + u'/' + mdlFile::SafeFileName(name);
}

bool IsInsideFolder(const QString& folder, const QString& path) {
    const QString f = resolvedPath(folder);
    const QString p = resolvedPath(path);
    // The added slash keeps "/pics2/a.jpg" from counting as inside "/pics". The folder itself does
    // not count as inside, and upper and lower case differ.
    return !f.isEmpty() && p.startsWith(f.endsWith(u'/') ? f : f + u'/');
}

QString GetAttachPath(const QString& recordName, const QString& suffix, const QString& tabCaption, int mode) {
    switch (mode) {
    case 0:
        return tabCaption;
    case 1:
        return recordName + u'/' + tabCaption;
    case 2:
        return recordName + u'_' + suffix;
    default:
        return {};
    }
}

bool IsRunnableFile(const QString& path) {
    static const QStringList programs{
        QStringLiteral("sh"),  QStringLiteral("bash"),     QStringLiteral("zsh"),  QStringLiteral("csh"),
        QStringLiteral("ksh"), QStringLiteral("py"),       QStringLiteral("pl"),   QStringLiteral("rb"),
        QStringLiteral("php"), QStringLiteral("desktop"),  QStringLiteral("exe"),  QStringLiteral("com"),
        QStringLiteral("bat"), QStringLiteral("cmd"),      QStringLiteral("msi"),  QStringLiteral("scr"),
        QStringLiteral("pif"), QStringLiteral("vbs"),      QStringLiteral("vbe"),  QStringLiteral("js"),
        QStringLiteral("jse"), QStringLiteral("wsf"),      QStringLiteral("wsh"),  QStringLiteral("hta"),
        QStringLiteral("ps1"), QStringLiteral("cpl"),      QStringLiteral("lnk"),  QStringLiteral("jar"),
        QStringLiteral("run"), QStringLiteral("appimage"), QStringLiteral("bin"),  QStringLiteral("elf"),
        QStringLiteral("out"), QStringLiteral("command"),  QStringLiteral("tool"), QStringLiteral("reg")};
    const QFileInfo info(path);
    // Judged by the last extension alone, before the disk is looked at: "photo.jpg.EXE" is
    // runnable even when no such file exists.
    if (programs.contains(info.suffix().toLower())) return true;
    if (!info.isFile()) return false;
    if (info.isExecutable()) return true;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return false;
    // Four bytes hold the longest mark tested below; a shorter file just gives a shorter text to
    // compare.
    const QByteArray head = f.read(4);
    // A script with its interpreter line, or a program without an extension.
    return head.startsWith("#!") ||
           head == QByteArray("\x7f"
                              "ELF",
                              4) ||
           head.startsWith("MZ");
}

bool OpenStoredFile(const QString& path) {
    if (path.isEmpty()) return false;
    // A file that is not there is not opened, and nothing is said.
    if (!QFileInfo(path).isFile()) return false;
    // Tested on the file as it lies on disk right before it is handed over, so restored copies are
    // covered too.
    if (IsRunnableFile(path)) {
        MsgBox(QStringLiteral("文件[") + QFileInfo(path).fileName() +
                   QStringLiteral("]是可以运行的程序或脚本，为安全起见不予打开。"),
               vbExclamation);
        return false;
    }
    return mdlSystem::OpenTarget(path);
}

} // namespace mdlDraw
