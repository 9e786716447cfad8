#pragma once
// What every window of the program shares, set once when the application object exists: Qt's own
// texts in Simplified Chinese (buttons of standard dialogs, file pickers, context menus of text
// boxes) and the program's icon.
#include <QIcon>
#include <QLocale>
#include <QString>

class QWidget;

namespace mdlUiSetup {

// Loads Qt's Simplified Chinese translations from Qt's translations folder; false when the files
// are missing (the standard texts then stay English; the failure is logged).
bool InstallQtTranslations();

// The program's language and country: Simplified Chinese, China.
QLocale ProgramLocale();

// The program's icon at the sizes a window frame, a task bar and a launcher ask for.
QIcon AppIcon();

// The program's locale as every window's default, Qt's own dialogs, the translations, the window
// icon of every window, the desktop entry's name and the style (UseStyle).
void SetUpApplication();

// Makes the style of that name (empty: the one in use) the application's, behind a layer that makes
// the toolbars' overflow pictures once (every toolbar asks for its overflow button's picture, which
// the style otherwise decodes anew each time) and draws scroll bars and tab page frames from
// pictures kept per look, the same pixels at a copy's cost. False when no style has that name.
bool UseStyle(const QString& name = QString());

// The name of the application's style, through that layer.
QString StyleName();

// Whether that layer has looks met whose pictures it makes in later turns.
bool StylePicturesPending();

} // namespace mdlUiSetup
