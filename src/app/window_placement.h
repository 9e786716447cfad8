#pragma once
// Remembered window placements, saved combo-box lists and the caption switch of the language
// tables. Placement lives in the per-user settings store (key Postion\<window key>) until start-up
// hands the configuration database over (mdlReg::SetRegDB), and in its table RegPostion from then
// on. Values are stored in twips, converted with the DPI of the window's screen. Nothing here shows
// a message; table-mode failures are passed over.
#include <QString>

class QComboBox;
class QObject;
class QWidget;

namespace mdlReg {

// The window's name as keys use it: its objectName, else its class name (frmMain).
QString FormName(const QWidget& window);

// Where a window goes when it has no remembered place: centred over its owner's window, or on the
// screen when it has none (or when onScreen). Moves the window there.
void CentreWindow(QWidget& window, bool onScreen = false);

// Brings a window in its normal state wholly onto the screen that holds most of it: the size
// inside its frame shrinks to the screen's free area, then the frame moves inside.
void KeepWindowOnScreen(QWidget& window);

// Restore state, position and size; 0 defaults take the window's current values (a window not yet
// placed counts as centred over its owner). keepPosition
// keeps the current Left and Top. In table mode the caller's defaults are not used.
void LoadFormPos(QWidget& window, bool keepPosition = false, int dftLeft = 0, int dftTop = 0,
                 int dftWidth = 0, int dftHeight = 0, int dftState = 0);
void LoadFormPosEx(QWidget& window, const QString& suffix, bool keepPosition = false, int dftLeft = 0,
                   int dftTop = 0, int dftWidth = 0, int dftHeight = 0, int dftState = 0);
void LoadFormPosDB(QWidget& window, const QString& suffix, bool keepPosition = false, int dftLeft = 0,
                   int dftTop = 0, int dftWidth = 0, int dftHeight = 0, int dftState = 0);
// Store the state, and the position and size only while the window is in its normal state.
void SaveFormPos(QWidget& window);
void SaveFormPosEx(QWidget& window, const QString& suffix);
void SaveFormPosDB(QWidget& window, const QString& suffix);

// A combo box's entries, each followed by CR, under Postion\<window name>, value = combo's name;
// always in the per-user store.
void SaveComboList(QWidget& window, QComboBox& combo);
// Appends the stored entries after the combo's own; a missing value adds nothing.
void LoadComboList(QWidget& window, QComboBox& combo);
void ClearComboList(QWidget& window, QComboBox& combo);
// Sets the position chosen last: the number stored under sRegName (empty: set to the window's name
// followed by the combo's), default 0; negative counts as 0, beyond the list as its last entry.
void RestoreComboPos(QComboBox& combo, QString& sRegName);

// Collects (LanDebug 1) and then applies (LanMul 1) the target's captions, only with LanKind 1.
void ApplyFormLan(QObject& target, const QString& key, const QString& caption);
// The caption tables FrmList/FrmDetail of gDbLan for a target by its kind: a command-bar set (each
// control by id and position, the controls of a submenu by id, one level), a toolbar (its keyed
// buttons and their drop-down items), a grid (its column headings by column key), a tree (its keyed
// nodes), a list (its keyed items), a tab strip (each tab by its data number or index and "K"), or
// a window (its caption and the texts of its labels, check boxes, buttons and group boxes; controls
// sharing a name share one code). Codes are bound, never spliced. apply false collects missing rows.
void SerialLan(QObject& target, const QString& key, const QString& caption, bool apply);
// The dynamic property that marks a label as a module pane's caption (kept out of font sizes).
constexpr const char* kShortcutCaption = "vrShortcutCaption";
// The points of a font size class: 11 "MiddleSize", 13 "LargeSize", 0 for any other.
int SizeOfClass(const QString& cls);
// The user's font size class (SysFontSize) for a window's text-bearing controls, lists, grids, trees
// and tabs (text boxes, toolbars and module-pane captions keep their fonts; the window's own font
// stays), for one such control alone, or for the controls of a command-bar set.
void LoadCtrlFont(QObject& target);

} // namespace mdlReg

namespace mdlControl {

// The recent-entry rule on a real combo box: the index of the entry equal to the text without
// regard to case; otherwise the text becomes the first entry (at most eight remain) and 0.
int AddToComboBoxList(QComboBox& combo, const QString& text);

} // namespace mdlControl
