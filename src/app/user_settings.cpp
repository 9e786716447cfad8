#include "user_settings.h"

#include "app/print_info.h"
#include "app/session.h"
#include "app/wow64.h"
#include "core/app_info.h"
#include "core/error_log.h"
#include "core/file_dialogs.h"
#include "core/settings_store.h"
#include "core/text_convert.h"

#include <QDir>
#include <QFileInfo>
#include <optional>
#include <vector>

UserSettingsRecord gSettings;

namespace mdlSystem {

namespace {

QString& productRootOverride() {
    static QString folder;
    return folder;
}

// Remembers the last failed step; the load logs it once at the end.
struct LoadFailures {
    bool any = false;
    QString last;

    void Fail(const QString& description) {
        any = true;
        last = description;
    }

    void Whole(int& field, const QString& name, const QVariant& dft) {
        mdlConvert::ConvertFault fault = mdlConvert::ConvertFault::None;
        if (const auto n = mdlConvert::WholeOf(mdlReg::GetRegSetting(name, dft).toString(), &fault))
            field = *n;
        else
            FailConvert(fault);
    }

    void Leading(int& field, const QString& name, const QVariant& dft) {
        mdlConvert::ConvertFault fault = mdlConvert::ConvertFault::None;
        if (const auto n = mdlConvert::LeadingOf(mdlReg::GetRegSetting(name, dft).toString(), &fault))
            field = *n;
        else
            FailConvert(fault);
    }

    void Text(QString& field, const QString& name, const QVariant& dft) {
        field = mdlReg::GetRegSetting(name, dft).toString();
    }

    void FailConvert(mdlConvert::ConvertFault fault) {
        Fail(fault == mdlConvert::ConvertFault::Overflow ? QStringLiteral("Overflow")
                                                         : QStringLiteral("Type mismatch"));
    }

    // One folder level: a folder whose parent is missing is left missing.
    void EnsureFolder(const QString& folder) {
        if (!folder.isEmpty() && QFileInfo(folder).isDir()) return;
        if (folder.isEmpty() || !QDir().mkdir(folder)) Fail(QStringLiteral("Path not found"));
    }
};

// The printer settings LoadSysSetting left for the print system's default.
std::vector<QString*>& pendingPrinters() {
    static std::vector<QString*> fields;
    return fields;
}

bool folderExists(const QString& folder) {
    return !folder.isEmpty() && QFileInfo(folder).isDir();
}

} // namespace

QString ProductRoot() {
    const QString& set = productRootOverride();
    return set.isEmpty() ? QDir::homePath() : set;
}

void SetProductRoot(const QString& folder) {
    productRootOverride() = folder;
}

void LoadSysSetting(bool askPrinters) {
    LoadFailures f;
    UserSettingsRecord& s = gSettings;
    const QString id = QString::number(gSoftID);

    f.Whole(s.RemindMinutes, QStringLiteral("RemindMinutes") + id, 10);
    f.Whole(s.ShowRemind, QStringLiteral("ShowRemind") + id, 0);
    f.Whole(s.ShowRemindMinutesFlag, QStringLiteral("ShowRemindMinutesFlag") + id, 0);
    f.Whole(s.ShowSysIcon, QStringLiteral("ShowSysIcon"), 1);
    f.Whole(s.KeyDownAppend, QStringLiteral("KeyDownAppend"), 0);
    f.Whole(s.KeyEnter, QStringLiteral("KeyEnter"), 0);
    f.Whole(s.SkinType, QStringLiteral("SkinType"), IsWow64() ? 2 : 0);
    f.Whole(s.SkinFile, QStringLiteral("SkinFile"), 0);
    f.Text(s.SkinColor, QStringLiteral("SkinColor"), QStringLiteral("Blue"));
    f.Text(s.SkinFontSize, QStringLiteral("SkinFontSize"), QStringLiteral("NormalSize"));
    f.Text(s.SysFontSize, QStringLiteral("SysFontSize"), QStringLiteral("NormalSize"));
    f.Whole(s.SkinSaveToolBar, QStringLiteral("SkinSaveToolBar"), QStringLiteral("0"));
    f.Whole(s.VisualTheme, QStringLiteral("VisualTheme"), 2);
    f.Whole(s.ShowIconSize, QStringLiteral("ShowIconSize"), 1);

    // The product folder sits in the user's home folder: the program folder may not be writable.
    const QString appPath = mdlApp::AppPath();
    const QString product = mdlApp::PathJoin(ProductRoot(), gSoftName);

    f.Text(s.DftPathCorp, QStringLiteral("DftPathCorp"), product);
    if (!folderExists(s.DftPathCorp)) {
        f.EnsureFolder(s.DftPathCorp);
        // A new company folder must not move the work folder that is already in use.
        if (folderExists(s.DftPathWork)) mdlReg::SaveRegSetting(QStringLiteral("DftPathWork"), s.DftPathWork);
    }
    f.EnsureFolder(product);

    f.Text(s.DftPathWork, QStringLiteral("DftPathWork"), mdlApp::PathJoin(product, mdlApp::AppTitle()));
    f.EnsureFolder(s.DftPathWork);
    f.EnsureFolder(mdlApp::PathJoin(s.DftPathWork, QStringLiteral("Data")));

    const struct {
        QString* field;
        const char* name;
        const char* sub;
    } workFolders[] = {{&s.DftPathPhoto, "DftPathPhoto", "Image"},
                       {&s.DftPathMtl, "DftPathMtl", "Price"},
                       {&s.DftPathOutput, "DftPathOutput", "Output"},
                       {&s.DftPathBackup, "DftPathBackup", "Backup"}};
    for (const auto& w : workFolders) {
        f.Text(*w.field, QString::fromLatin1(w.name),
               mdlApp::PathJoin(s.DftPathWork, QString::fromLatin1(w.sub)));
        f.EnsureFolder(*w.field);
    }

    const QString logFolder = mdlFile::LogFolder(); // where the two logs are written
    f.EnsureFolder(logFolder);
    f.Text(s.DftPathLog, QStringLiteral("DftPathLog"), logFolder);
    f.Text(s.DftPathRpt, QStringLiteral("DftPathRpt"), mdlApp::PathJoin(appPath, QStringLiteral("Report")));

    f.Whole(s.ShowHideRpt, QStringLiteral("ShowHideRpt"), 0);
    f.Whole(s.PrintByType, QStringLiteral("PrintByType"), 0);
    f.Whole(s.PrintAfter, QStringLiteral("PrintAfter"), 0);
    // A printer setting with no value of its own is the print system's default printer, asked for
    // once (ReadDefaultPrinters): the question loads the print system and talks to it.
    const QString unset(QChar(1)); // what no stored setting reads as
    pendingPrinters().clear();
    for (QString* field : {&s.PrinterDftNamePre, &s.PrinterDftNameAfter}) {
        f.Text(*field,
               field == &s.PrinterDftNamePre ? QStringLiteral("PrinterDftNamePre")
                                             : QStringLiteral("PrinterDftNameAfter"),
               unset);
        if (*field != unset) continue;
        field->clear();
        pendingPrinters().push_back(field);
    }
    if (askPrinters) ReadDefaultPrinters();
    f.Leading(s.AutoLog, QStringLiteral("AutoLog"), 1);
    f.Text(s.DftCK, QStringLiteral("DftCK"), QString());
    f.Text(s.CurDept, QStringLiteral("CurDept"), QString());
    f.Whole(s.AutoCKTip, QStringLiteral("AutoCKTip"), 1);
    f.Leading(s.AutoCalcCMtlAmount, QStringLiteral("AutoCalcCMtlAmount"), 0);
    f.Leading(s.DftPriceType, QStringLiteral("DftPriceType"), 0);
    f.Leading(s.UseFZUnit, QStringLiteral("UseFZUnit"), 0);

    if (f.any)
        mdlFile::WriteErrorLog(QStringLiteral("mdlMain."), QStringLiteral("LoadSysSetting"), QString(),
                               f.last);

    // Read after the log line: its failure is not reported.
    LoadFailures quiet;
    quiet.Whole(s.ImgBrowMode, QStringLiteral("ImgBrowMode"), QStringLiteral("1"));
}

void ReadDefaultPrinters() {
    if (pendingPrinters().empty()) return;
    const QString printer = gPrint.GetDftPrintName();
    for (QString* field : pendingPrinters())
        *field = printer;
    pendingPrinters().clear();
}

QString DefaultFolder(const QString& name) {
    const UserSettingsRecord& g = gSettings;
    const std::pair<const char*, const QString*> folders[] = {
        {"DftPathWork", &g.DftPathWork},     {"DftPathOutput", &g.DftPathOutput},
        {"DftPathBackup", &g.DftPathBackup}, {"DftPathMtl", &g.DftPathMtl},
        {"DftPathRpt", &g.DftPathRpt},       {"DftPathPhoto", &g.DftPathPhoto}};
    for (const auto& [key, value] : folders)
        if (name.compare(QLatin1String(key), Qt::CaseInsensitive) == 0) return *value;
    return QString();
}

} // namespace mdlSystem
