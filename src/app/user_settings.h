#pragma once
// The user's named settings (section Setting of the settings store) and the program's default
// folders. Whole-number fields are 0 and texts empty until the first load; a load changes a field
// only when the stored text converts.
#include <QString>

struct UserSettingsRecord {
    int RemindMinutes = 0;         // minutes between repeated reminders
    int ShowRemind = 0;            // 1: show the reminders once after start
    int ShowRemindMinutesFlag = 0; // 1: show them again every RemindMinutes
    int ShowSysIcon = 0;           // closing leaves the program in the notification area
    int KeyDownAppend = 0;         // 1: Down on the last row of an entry grid adds a blank row
    int KeyEnter = 0; // Enter in entry grids: 0 code/qty, 1 code/qty/price, 2 next column, 3 stays
    int SkinType = 0; // 0 local skins, 1 system skins, 2 no skin
    int SkinFile = 0; // position of the chosen skin in the skin list
    QString SkinColor;
    QString SkinFontSize;
    QString SysFontSize; // "NormalSize", "MiddleSize" or "LargeSize"
    int SkinSaveToolBar = 0;
    int VisualTheme = 0; // command-bar theme
    int ShowIconSize = 0;

    QString DftPathCorp;
    QString DftPathWork;
    QString DftPathPhoto;
    QString DftPathMtl;
    QString DftPathOutput;
    QString DftPathBackup;
    QString DftPathLog;
    QString DftPathRpt;

    int ShowHideRpt = 0;         // 1: report lists include hidden reports
    int PrintByType = 0;         // kitchen printing by goods category
    int PrintAfter = 0;          // one common kitchen printout
    QString PrinterDftNamePre;   // front-desk printer
    QString PrinterDftNameAfter; // kitchen printer
    int AutoLog = 0;             // 1: additions, changes and deletions go to the operation log
    QString DftCK;               // default warehouse
    QString CurDept;             // current department
    int AutoCKTip = 0;           // warn when the stock is insufficient
    int AutoCalcCMtlAmount = 0;  // 1: a line's quantity comes from the range in its custom texts
    int DftPriceType = 0;        // default sale price
    int UseFZUnit = 0;           // 1: the order form uses auxiliary units

    int ImgBrowMode = 0; // picture browsing mode of the record lists
};

extern UserSettingsRecord gSettings;

namespace mdlSystem {

// Reads every setting into gSettings and creates the default folders that are missing (the work
// folder with Data, Image, Price, Output and Backup, and the program folder's Log). Shows nothing and
// raises nothing: each failed step is skipped, and the last failure goes to the error log.
// askPrinters false leaves the printer settings that have no stored value empty until
// ReadDefaultPrinters: start-up does not wake the print system before the login.
void LoadSysSetting(bool askPrinters = true);
// Fills the printer settings LoadSysSetting left empty with the default printer; asked once.
void ReadDefaultPrinters();

// The folder of a default-folder setting ("DftPathWork" … "DftPathPhoto", any letter case) from
// gSettings; empty for another name. The file dialogs start there (the defaultFolder link of core).
QString DefaultFolder(const QString& name);

// The folder under which the product folder lies: the user's home folder unless set (tests).
QString ProductRoot();
void SetProductRoot(const QString& folder);

} // namespace mdlSystem
