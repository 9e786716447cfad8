#pragma once
// What the main window and the navigation ask of the layers above them (record list windows, order
// windows, reports, the goods catalogue). The program fills these links at start-up
// (program_links.cpp); tests fill them through the same struct. An empty link does nothing.
#include "shell/nav_recipe.h"

#include <QWidget>
#include <functional>
#include <map>

namespace vgrid {
class FlexGrid;
}

// Opens the window of a navigation command. The recipe names the window, the calls to make on it in
// order (members and arguments as the window's own: "Init", "InitEx", "SetMsgID", "SetShowProp",
// "SetSqlCont" …; an invalid argument is "none") and how it shows:
// - recipe.newInstance: a new window each time; otherwise the one shared window of the class (made
//   again after the user closed it), set up again and brought to the front;
// - recipe.modal: shown modally over owner, the opener returns when it has closed; otherwise shown
//   modeless, owned by owner.
// A call that fails does not stop the later ones; the opener returns the description of the last
// failure, empty when none failed (the dispatcher writes it to the error log).
using NavOpener = std::function<QString(const mdlNav::NavRecipe& recipe, QWidget* owner)>;

struct ShellLinks {
    // A new main record list window (frmDocument) of a module, set up for it; null: none.
    std::function<QWidget*(int softID)> newDocument;
    // Prepares the list windows' first use in the main window's idle turns; null: nothing to prepare.
    std::function<void()> prepareDocuments;
    // Shows the reminders (the reports' window).
    std::function<void()> showRemind;
    // The navigation's windows of the later layers by recipe.window: "dlgCustomer" (record lists),
    // "dlgOrder" (new order windows), "dlgFindOrder" (order lists), "frmReport", "ShowReport" (the
    // report browser through mdlRpt.ShowReport; call "ShowReport" with report ID and navigation flag),
    // "ObjectAddEdit" (a new record; call "ObjectAddEdit" with the operation's arguments),
    // "frmGoods", "dlgSysSet", "dlgSysInfo", "dlgWzdGZ". A window without an opener is not available
    // yet: the dispatcher says so and opens nothing.
    std::map<QString, NavOpener> navWindows;
    // Exports a grid as it is shown (title: the window's caption; no group tree), through the export
    // of office files. Empty: the export is not available yet and the user is told so.
    std::function<void(vgrid::FlexGrid& grid, const QString& title, QWidget* owner)> exportGrid;
    // Runs a main-window command that a later layer serves whole (the plan refreshes 1203 and 1204);
    // false when it does not serve the id. Empty: the command opens its window, or says it is not
    // available.
    std::function<bool(int id)> mainCommand;
};

namespace mdlLinks {

ShellLinks& Shell();

} // namespace mdlLinks
