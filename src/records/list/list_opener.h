#pragma once
// The record list windows the navigation opens by recipe: the shared second form (made again for
// each command, so the list always shows what the command asked for) or a new one per command, set
// up by the recipe's calls in order and shown over the main window.
#include "shell/nav_recipe.h"

#include <QString>
#include <functional>

class QWidget;
class frmDocument;

namespace mdlDoc {

// Runs one call of a recipe on the window ("Init", "InitEx", "SetMsgID", "SetSqlCont" …); false
// with *error for a member the window does not have or arguments it cannot take.
bool RunListCall(frmDocument& w, const mdlNav::NavCall& call, QString* error);

// Opens the list of the recipe; the description of the last failing call, empty when none failed.
QString OpenListByRecipe(const mdlNav::NavRecipe& recipe, QWidget* owner);

// The user records (kind 534) in the shared list, navigation pane shown and no property panes,
// modal over owner: the users-and-rights editor's user list.
void ShowUserRecords(QWidget* owner);

// Makes a list window's controls once and paints them off screen, a step per turn of the event
// loop, so that the first list the user opens does not pay for the process's first use of them (the
// widget classes, the style, the fonts), nor for making them: the window is kept for it. The login
// starts it while the user types: the steps wait while the user types or clicks. done runs once it
// is all done (at once when it was done before).
void PrepareListWindows(std::function<void()> done = {});
// The kept list window, hidden and without a kind, its controls made; null when none is ready. The
// next one is made in later idle turns.
frmDocument* TakeSpareListWindow();
// Whether a kept list window is ready.
bool SpareListWindowReady();
// Whether that preparation is done.
bool ListWindowsPrepared();
// Test hook: a finished preparation counts as never made, so that a test can watch it run again.
void ForgetListWindowsPreparedForTest();

} // namespace mdlDoc
