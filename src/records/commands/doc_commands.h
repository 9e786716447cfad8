#pragma once
// The command table of the record list window: every command id the window carries out, whatever
// sent it (the main window's menus, the window's context menus, its toolbars, keys), goes through
// one entry with one right check. A check that refuses has told the user; the action does not run.
// Commands of later layers register their ids here too (RegisterDocCommand); until a layer exists
// its commands say that the function is not available yet.
#include <QString>
#include <QVariant>
#include <functional>

class frmDocument;

namespace mdlDoc {

// True when the command may run; a refusal has been shown.
using CommandGate = std::function<bool(frmDocument&)>;
using CommandAction = std::function<void(frmDocument&, const QVariant& wParam)>;

struct DocCommand {
    CommandGate allowed; // empty: no right is checked
    CommandAction run;
};

// Sets the command of an id (a later registration replaces an earlier one).
void RegisterDocCommand(long id, CommandGate allowed, CommandAction run);
// The command of an id, or null.
const DocCommand* FindDocCommand(long id);
// Runs the id's command after its check; false when the table has no such id.
bool RunDocCommand(frmDocument& w, long id, const QVariant& wParam = QVariant());
// Fills the table with the window's own commands (ids registered before keep their command) and
// joins it, the toolbars, the group tree's drop and the list's keys to every list window; once.
void InstallDocCommands();

// ---- rights ----
// The id the window's record commands check: its message id, 1133 when it has none.
long RightID(const frmDocument& w);
// The window's right at the position (IsOperDeniedMsg, so a refusal is shown).
CommandGate WindowRight(long position);
// The record commands' right 1133 and then, when the window has a message id, that id's.
CommandGate RecordAndWindowRight(long position);
// Neither 1073 nor 1249 refuses position 1 (no message).
bool AdminAllowed();

// ---- messages ----
// A: the batch edit refused; B: the import refused (both name the window's caption).
QString BatchEditRefused(const QString& caption);
QString ImportRefused(const QString& caption);
// C: the rights settings refused; D: the group deletion refused.
QString RightsSettingsRefused();
QString GroupDeleteRefused();
// E, F: the member card already lost, not lost.
QString CardAlreadyLost();
QString CardNotLost();
// "【what】功能暂未提供。", shown.
void NotAvailable(const QString& what);

} // namespace mdlDoc
