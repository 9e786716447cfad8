#pragma once
// The navigation dispatcher: a command id of the command centre becomes the opening of its window,
// after the user's right to it. The recipes are data (nav_recipe.h); windows of later layers are
// reached through ShellLinks::navWindows, and one that is not there yet is reported as such.
#include "shell/nav_recipe.h"

#include <QString>
#include <QVariant>

class QWidget;

namespace mdlNav {

// Runs the recipe of the id: position 1 of its right first, then any further right of its row, the
// configuration row it needs, then its window. Returns when a modal window has closed, otherwise at
// once. An id no table holds does nothing.
void WinCmdMsg(long id, const QVariant& wParam = {}, const QVariant& lParam = {});

// Opens the recipe's window over the main window, its rights already asked; a failure is logged.
void OpenRecipe(const NavRecipe& r);

// Does nothing: the commands that have no effect, and record list windows, call it.
void ProcNavStub(const QVariant& = {}, const QVariant& = {});

// The report browser on a report (-1: none) with or without its navigation, through its opener.
void ShowReport(long reportID, bool showNav);

// The caption of a command for the messages: the command centre's item, the main window's
// catalogue entry, or the name of the window that serves it.
QString CommandCaption(long id, const QString& window = QString());

// A command the rights tree does not name (the hand tags of 1199, a list opened under its own id)
// is asked position 1 of the right of the window it opens: the type-setting window's 1246, the
// window's own permission id, or the list window of its record kind. True (the refusal shown) when
// that right is refused; false for a command of the tree, whose own right decides.
bool WindowRightDeniedMsg(long id, const NavRecipe& r);
// The same for a command of the main window's bars, by its caption.
bool MainWindowRightDeniedMsg(long id, const QString& caption);

// The two rights of user administration (1073 and 1249 position 1), asked without a message.
bool UserAdminDenied();
// The refusal of user administration that names the user and where rights are granted.
void ShowUserAdminRefusal();
// The logged-in user's own password, modal over owner.
void ShowOwnPassword(QWidget* owner);

} // namespace mdlNav
