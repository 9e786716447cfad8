#pragma once
// Skins: our stand-in for the skin component. A skin is a Qt style sheet file (*.qss) of the
// program folder's Skin folder ("本地皮肤") or one of the Qt styles the system offers ("系统皮肤");
// each has colour schemes (a colour name and a font-size name). A local skin names its schemes in
// its first comment, "/* schemes: Blue/NormalSize Olive/LargeSize */" (none named: Blue/NormalSize),
// and may use @accent@, @light@ and @dark@ for the scheme's colours.
#include <QColor>
#include <QString>
#include <vector>

class QWidget;

namespace mdlSkin {

struct ColorScheme {
    QString colorName;    // "Blue", "Olive", "Metallic"
    QString fontSizeName; // "NormalSize", "MiddleSize", "LargeSize"
    QString definition;   // colour/font size
};

struct SkinInfo {
    QString displayName;
    QString path; // the style sheet file, or "style:" and the Qt style's name
    std::vector<ColorScheme> schemes;
};

// Skin sources: 0 the Skin folder of the program folder, 1 the system's styles, 2 none.
std::vector<SkinInfo> EnumerateSkinDirectory(int skinType);
// The Chinese name a user sees for one of the platform's styles; the position in the list names
// a style without one.
QString StyleDisplayName(const QString& key, int position);
// The list enumerated by ApplySavedSkin, kept for the run.
extern std::vector<SkinInfo> gSkinList;

// Application options: 1 metrics (font size), 2 frame, 4 colours.
int ApplyOptions();
void SetApplyOptions(int options);

// Loads a skin with one of its schemes into the application; null skin or empty definition: no skin
// (the program's own look comes back).
void LoadSkin(const SkinInfo* skin, const QString& definition);
// The skin that is loaded (display name, empty when none) and its definition.
QString LoadedSkin();
QString LoadedDefinition();

// Loads the saved skin (SkinType, SkinFile, SkinColor, SkinFontSize); anything not found: no skin.
void ApplySavedSkin(QWidget& form);

// The colours of a scheme colour name (the accent; unknown names take Blue's).
QColor AccentColor(const QString& colorName);
// The point size of a font-size name (unknown names take NormalSize's).
double FontPointSize(const QString& fontSizeName);

// The command bars' look for a theme (0 "Office 2000", 1 "Office XP", 2 "Office 2003",
// 3 "Native WinXP", 4 "Whidbey") and a system colour theme (1 Blue, 2 Olive, 3 Metallic, other:
// the theme's own).
QString CommandBarsStyleSheet(int theme, int colorTheme);

} // namespace mdlSkin
