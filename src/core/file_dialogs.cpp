/*
 * Asks the user for files and folders by filling a request and handing it to whichever provider is
 * linked into core. The kind code picks a table row that supplies the filter, the default-folder
 * setting and, for opening, the title; the caller's path, when it has a folder, wins over that
 * setting. The save path adds its own questions about existing and read-only files and may show
 * the dialog again. Exceptions end up as an empty result, the same answer as a cancelled dialog,
 * so callers can't tell the two apart.
 */
#include "core/file_dialogs.h"

#include "core/core_links.h"
#include "core/file_paths.h"
#include "core/msg_box.h"
#include "platform/vb/vb_error.h"

#include <QFile>
#include <QFileInfo>

namespace mdlFile {
namespace {

// Stands in when no provider is linked: its empty answers are what a real provider gives on
// cancel, so the callers need no null check.
class CancellingProvider : public FileDialogProvider {
public:
    QStringList OpenFiles(const FileDialogRequest&) override { return {}; }
    QString SaveFile(const FileDialogRequest&) override { return {}; }
    QString Folder(const FolderDialogRequest&) override { return {}; }
};

// The link is read at each call, so a provider linked later is used from the next dialog on. The
// returned pointer shares ownership and keeps the provider alive while its dialog runs.
std::shared_ptr<FileDialogProvider> Provider() {
    static const auto cancelling = std::make_shared<CancellingProvider>();
    const auto& linked = mdlLinks::Core().fileDialogs;
    return linked ? linked : cancelling;
}

// Both a kind without a setting and an unset link give an empty folder, which leaves the starting
// place to the provider.
QString DefaultFolder(const QString& settingName) {
    if (settingName.isEmpty()) return {};
    const DefaultFolderSource source = mdlLinks::Core().defaultFolder;
    return source ? source(settingName) : QString();
}

const QString kWork = QStringLiteral("DftPathWork");
const QString kOutput = QStringLiteral("DftPathOutput");
const QString kBackup = QStringLiteral("DftPathBackup");
const QString kMtl = QStringLiteral("DftPathMtl");
const QString kRpt = QStringLiteral("DftPathRpt");
const QString kPhoto = QStringLiteral("DftPathPhoto");

const QString kOpenTitle = QStringLiteral("打开");
// Begins with "|" because it is appended to a finished label and pattern pair. It must stay above
// the filters below, which are built from it in order of definition.
const QString kAllFiles = QStringLiteral("|所有文件(*.*)|*.*");
const QString kReportFilter = QStringLiteral("报表文件(*.tab)|*.tab|报表文件(*.rpt)|*.rpt") + kAllFiles;
const QString kPictureFilter =
    QStringLiteral("所有图片文件|*.jpg;*.bmp;*.png;*.ico;*.jpeg;*.gif;") + kAllFiles;

// The code must be written in lower case: Lookup lowers only the kind it is asked for, so a row
// "XLS" would never match.
struct KindRow {
    const char* code;
    FileKind kind;
};

// Each row gives title, filter, folder setting and, for report files, the flag that lets the
// caller's report folder take over. An empty setting, as for "exe", means no default folder. The
// table is built on the first call and then shared.
const std::vector<KindRow>& OpenKinds() {
    static const std::vector<KindRow> rows = {
        {"exe", {QStringLiteral("选用应用程序"), QStringLiteral("应用程序(*.exe)|*.exe") + kAllFiles, {}}},
        {"grd", {kOpenTitle, QStringLiteral("设计样式文件(*.grd)|*.grd") + kAllFiles, kWork}},
        {"bmp",
         {kOpenTitle, QStringLiteral("位图文件(*.bmp)|*.bmp|图像(*.gif)|*.gif|JPEG图像(*.jpg)|*.jpg"),
          kWork}},
        {"mdb",
         {QStringLiteral("Access数据库"), QStringLiteral("Access数据库(*.mdb)|*.mdb") + kAllFiles, kWork}},
        {"lb_mdb",
         {QStringLiteral("鲁班算量接口"), QStringLiteral("鲁班算量接口(*.mdb)|*.mdb") + kAllFiles, kOutput}},
        {"yd_mdb",
         {QStringLiteral("易达招投标接口"), QStringLiteral("易达招投标接口(*.mdb)|*.mdb") + kAllFiles,
          kOutput}},
        {"xls",
         {QStringLiteral("电子表格文件"), QStringLiteral("电子表格文件(*.xls)|*.xls") + kAllFiles, kWork}},
        {"db",
         {QStringLiteral("导出的数据库文件"), QStringLiteral("数据库文件(*.db)|*.db") + kAllFiles, kOutput}},
        {"db_mdb",
         {QStringLiteral("导出的数据库文件"),
          QStringLiteral("数据库文件(*.db;*.mdb)|*.db;*.mdb|Access数据库(*.mdb)|*.mdb") + kAllFiles, kOutput}},
        {"xlsx",
         {QStringLiteral("电子表格文件"), QStringLiteral("电子表格文件Excel(*.xls;*.xlsx)|*.xls;*.xlsx;"),
          kWork}},
        {"sys", {kOpenTitle, QStringLiteral("系统文件(*.sys)|*.sys") + kAllFiles, kWork}},
        {"mtl",
         {QStringLiteral("商品价格文件"), QStringLiteral("电子表格文件(*.mtl)|*.mtl") + kAllFiles, kMtl}},
        {"ini", {kOpenTitle, QStringLiteral("INI文件(*.ini)|*.ini") + kAllFiles, kWork}},
        {"txt", {QStringLiteral("文本文件"), QStringLiteral("文本文件(*.txt)|*.txt") + kAllFiles, kBackup}},
        {"rtf",
         {kOpenTitle, QStringLiteral("RTF 格式(*.rtf)|*.rtf|TXT 格式(*.txt)|*.txt") + kAllFiles, kWork}},
        {"doc",
         {kOpenTitle,
          QStringLiteral("Word97-2003文档(*.doc)|*.doc|Word 文档(*.docx)|*.docx|RTF 格式(*.rtf)|*.rtf|TXT "
                         "格式(*.txt)|*.txt") +
              kAllFiles,
          {}}},
        {"xls_mdb",
         {kOpenTitle, QStringLiteral("电子表格文件(*.xls)|*.xls|Access数据库(*.mdb)|*.mdb"), kWork}},
        {"rpt", {kOpenTitle, kReportFilter, kRpt, true}},
        {"tab", {kOpenTitle, kReportFilter, kRpt, true}},
        {"fmt", {kOpenTitle, kReportFilter, kRpt, true}},
        {"bak",
         {QStringLiteral("选用备份文件"), QStringLiteral("备份文件(*.bak)|*.bak") + kAllFiles, kBackup}},
        {"jpg",
         {QStringLiteral("选用图片文件"), QStringLiteral("图片文件(*.jpg)|*.jpg") + kAllFiles, kPhoto}},
        {"pic", {QStringLiteral("选用图片文件"), kPictureFilter, kPhoto}},
        {"picex", {QStringLiteral("选用图片文件"), kPictureFilter, {}}},
    };
    return rows;
}

// Titles are empty here because the save dialog takes its title from the caller. The folder can
// differ from the open table for the same code: "xls" opens from kWork but saves to kOutput.
const std::vector<KindRow>& SaveKinds() {
    static const std::vector<KindRow> rows = {
        {"grd", {{}, QStringLiteral("设计样式文件(*.grd)|*.grd") + kAllFiles, kWork}},
        {"mdb", {{}, QStringLiteral("Access数据库(*.mdb)|*.mdb") + kAllFiles, kWork}},
        {"csv", {{}, QStringLiteral("电子表格文件(*.csv)|*.csv") + kAllFiles, kOutput}},
        {"xls", {{}, QStringLiteral("电子表格文件(*.xls)|*.xls") + kAllFiles, kOutput}},
        {"xlsx", {{}, QStringLiteral("电子表格文件(*.xlsx)|*.xlsx") + kAllFiles, kOutput}},
        {"rpt", {{}, kReportFilter, kRpt, true}},
        {"tab", {{}, kReportFilter, kRpt, true}},
        {"bak", {{}, QStringLiteral("备份文件(*.bak)|*.bak") + kAllFiles, kBackup}},
        {"bmp", {{}, QStringLiteral("位图文件(*.bmp)|*.bmp") + kAllFiles, kBackup}},
        {"txt", {{}, QStringLiteral("文本文件(*.txt)|*.txt") + kAllFiles, kBackup}},
        {"mtl", {{}, QStringLiteral("电子表格文件(*.mtl)|*.mtl") + kAllFiles, kMtl}},
    };
    return rows;
}

// The first matching row wins. An unknown kind is no error: it gives an empty filter, which lists
// every file, and no default folder.
FileKind Lookup(const std::vector<KindRow>& rows, const QString& kind) {
    const QString code = kind.toLower();
    for (const KindRow& row : rows)
        if (code == QLatin1String(row.code)) return row.kind;
    return {};
}

// A read-only file: the owner may not write it (checked on the bits, so it holds for root too).
bool IsReadOnlyFile(const QString& path) {
    // A path that doesn't exist yet, or is a folder, counts as not read-only, so a new file raises
    // no question.
    const QFileInfo info(path);
    return info.isFile() && !(info.permissions() & QFile::WriteOwner);
}

} // namespace

FileKind OpenFileKind(const QString& kind) {
    FileKind k = Lookup(OpenKinds(), kind);
    // The table rows all have a title, so this serves the unknown kinds.
    if (k.title.isEmpty()) k.title = kOpenTitle;
    return k;
}

FileKind SaveFileKind(const QString& kind) {
    return Lookup(SaveKinds(), kind);
}

QString ShowOpenFileDialog(const QString& path, const QString& kind, bool multiSelect,
                           const QString& reportFolder) {
    QString result;
    try {
        // A folder must end in a separator to be taken whole: "C:\jobs\" gives "C:\jobs", while
        // "C:\jobs" is read as the file "jobs" in "C:\".
        const SplitPath split = SplitDialogPath(path);
        const FileKind k = OpenFileKind(kind);
        FileDialogRequest request;
        request.title = k.title;
        request.filter = k.filter;
        request.defaultExt = kind.toLower();
        request.folder = split.folder.isEmpty() ? DefaultFolder(k.folderName) : split.folder;
        // Comes after the line above on purpose: for report kinds the report folder beats both the
        // path's folder and the setting.
        if (k.reportKind && !reportFolder.isEmpty()) request.folder = reportFolder;
        // Multiple selection turns 0x80806 into 0x80A06.
        request.flags = kFileDialogFlags | (multiSelect ? int(OFN_ALLOWMULTISELECT) : 0);

        const QStringList files = Provider()->OpenFiles(request);
        if (files.size() == 1) {
            result = files.front();
        } else if (files.size() > 1) {
            // The multi-selection form: the folder, then each name, separated by NUL characters.
            QStringList parts{QFileInfo(files.front()).absolutePath()};
            // The folder comes from the first file alone, so the form holds only for files of one
            // folder. "/d/a.txt" and "/d/b.txt" become "/d", "a.txt", "b.txt"; a single file has
            // no NUL and stays a full path.
            for (const QString& f : files)
                parts << QFileInfo(f).fileName();
            result = parts.join(QChar(0));
        }
    } catch (...) {
        result.clear();
    }
    // Runs after success and cancel too, so a caller that still needs an earlier error must save
    // it before the call.
    vb::Err().Clear();
    return result;
}

QString ShowSaveFileDialog(const QString& path, const QString& kind, const QString& title) {
    QString result;
    try {
        const SplitPath split = SplitDialogPath(path);
        const FileKind k = SaveFileKind(kind);
        FileDialogRequest request;
        request.title = title.isEmpty() ? QStringLiteral("另存为...") : title;
        request.filter = k.filter;
        request.defaultExt = kind;
        request.folder = split.folder.isEmpty() ? DefaultFolder(k.folderName) : split.folder;
        request.fileName = split.fileName;

        // Only a "no" to replacing the file goes round again; cancelling, refusing a read-only
        // file or accepting a path leaves the loop.
        for (;;) {
            const QString chosen = Provider()->SaveFile(request);
            if (chosen.isEmpty()) break;
            // The flag is part of the request's default flags, so the question is normally asked.
            // "No" is the default button, so a hasty Enter doesn't replace the file.
            if ((request.flags & OFN_OVERWRITEPROMPT) && QFileInfo::exists(chosen) &&
                MsgBox(QStringLiteral("[") + chosen + QStringLiteral("]已存在,是否替换它?"),
                       vbQuestion | vbYesNo | vbDefaultButton2) != vbYes) {
                // As the system dialog does: back to the dialog to choose another name.
                const SplitPath again = SplitDialogPath(chosen);
                // The refused path becomes the next proposal: after "D:\out\a.xls" the dialog
                // reopens in "D:\out" with "a.xls" filled in.
                request.folder = again.folder;
                request.fileName = again.fileName;
                continue;
            }
            // Reached for an existing file only after the user agreed to replace it. Refusing here
            // gives up with an empty result instead of reopening the dialog. Agreeing returns just
            // the path; the file's mode isn't changed here.
            if (IsReadOnlyFile(chosen) &&
                MsgBox(QStringLiteral("[") + chosen + QStringLiteral("]是一个只读文件,是否强行覆盖它?"),
                       vbQuestion | vbYesNo) != vbYes)
                break;
            result = chosen;
            break;
        }
    } catch (...) {
        result.clear();
    }
    vb::Err().Clear();
    return result;
}

QString BrowseForFolder(QWidget* owner, const QString& title) {
    try {
        // The braces fill owner, title and initial folder in that order, so reordering the
        // request's fields would swap the two texts unnoticed. Unlike the file dialogs, the folder
        // pickers don't clear the current error themselves.
        return Provider()->Folder({owner, title, QString()});
    } catch (...) {
        return {};
    }
}

QString BrowseForFolderEx(QWidget* owner, const QString& initialFolder) {
    try {
        // The counterpart with a starting folder: the title stays empty, and its wording is left
        // to the provider.
        return Provider()->Folder({owner, QString(), initialFolder});
    } catch (...) {
        return {};
    }
}

} // namespace mdlFile
