#pragma once
// What a navigation command opens: the window that serves the id, the calls made on it in order
// (its Init or InitEx first, then its setters), whether it is a new window each time and whether it
// is shown modally. The table is data (nav_recipes.cpp); the dispatcher (nav_dispatch.h) runs it.
#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantList>

namespace mdlNav {

// One call on the window: the member's name ("Init", "InitEx", "SetMsgID", "SetShowProp" …) and its
// arguments. An invalid QVariant stands for "none" (no object, no parent form, no connection).
struct NavCall {
    QString name;
    QVariantList args;
    bool operator==(const NavCall& o) const { return name == o.name && args == o.args; }
};

struct NavRecipe {
    enum Kind {
        Unknown,     // an id no table holds: nothing happens
        NoOp,        // recognised, no effect
        Window,      // a window of a later layer, opened through ShellLinks::navWindows by name
        LookupList,  // dlgTypeSet, the lookup-list window
        TypeSetEx,   // dlgTypeSetEx, the type-setting window
        SysLog,      // dlgSysLog
        Perm,        // dlgPerm: modal after the two user-administration rights (1073), else modeless
        Pwd,         // dlgPwd, the user's own password, modal
        SysLock,     // lock or unlock the account set
        BackRestore, // the backup (first argument 0) or restore (1) dialog
        ShareFolder, // shows the shared folder of the account set
        Sibling,     // starts a program of the program folder; the window's calls are its fallback
    };
    Kind kind = Unknown;
    long id = 0;
    // The window class that serves the id ("dlgCustomer", "dlgOrder", "dlgFindOrder", "frmReport",
    // "ShowReport", "ObjectAddEdit", "frmGoods", "dlgSysSet", "dlgSysInfo", "dlgWzdGZ", "dlgTypeSet",
    // "dlgTypeSetEx" …).
    QString window;
    QList<NavCall> calls;
    bool newInstance = false; // a new window per command; otherwise the one shared window
    bool modal = false;       // the command returns when the window has closed
    long extraRight = 0;      // position 1 of this id is asked before anything opens; 0: none
    // The user setting written before the window shows ("OrderListIndex" of the order lists).
    QString settingName, settingValue;
    // Lookup lists keyed by a field: the list serving this field gives the key at run time.
    QString listField;
    // The sibling program's file in the program folder; with no window calls a missing file does
    // nothing, with them they are the fallback.
    QString program;
    bool programMinimised = false; // started minimised once its file was found
    // The configuration row the id needs (table of gDbSys and ID): a missing row is reported and
    // nothing opens. Empty table: none.
    QString kindTable;
    long kindID = 0;
    // What the function is called, for the messages.
    QString caption;

    // The first call of that name, or null.
    const NavCall* Call(const QString& name) const;
    // An argument of the first call of that name; invalid when there is none.
    QVariant Arg(const QString& name, int index) const;
};

// The values of the session a recipe depends on.
struct NavContext {
    int dbVer = 0;       // the account set's data version (order kinds of 1082 and 1085)
    int sysVer = 0;      // the configuration data version SysDBVer (where order kinds are kept)
    QString userName;    // the worklists' user
    int showDebug = 0;   // the report window's debug flag
    QString rptStrIndex; // the variant's report index list
    // The session's values.
    static NavContext FromSession();
};

// The recipe of a command id with its two optional values (wParam, lParam: invalid = absent).
NavRecipe RecipeOf(long id, const QVariant& wParam = {}, const QVariant& lParam = {},
                   const NavContext& context = NavContext::FromSession());

// The recipe of a command of the main window's bars whose window lives in a later layer (record
// lists, new records, reports, goods, system options and company information, the about window);
// caption is the clicked control's, which some commands read. Unknown for the main window's own
// commands.
NavRecipe MainWindowRecipe(long id, const QString& caption,
                           const NavContext& context = NavContext::FromSession());

// Every id the dispatcher knows, ascending.
QList<long> KnownIds();

// The worklist conditions: the user's name as one whole entry of a comma list column, or the
// maker's name; the name is quoted as a value.
QString NameInListCondition(const QString& column, const QString& userName);

} // namespace mdlNav
