/*
 * Gives toolbar buttons their icons through two steps: a key leads to an icon name in one fixed
 * table, and the name leads to a picture in the resources. The table is the single source for the
 * lookup and for both listing functions. Finished icons are cached by name, so keys that share a
 * name share the icon. The grid type 5076 change works on the actions themselves and sets no icon,
 * so it has to run before the icon pass if its new button is to get one.
 */
#include "toolbar_keys.h"

#include "app/window_placement.h"

#include <QAction>
#include <QFile>
#include <QHash>
#include <QToolBar>
#include <utility>

// The resource file lives in a static library: its initialiser must be called by hand.
static void initIconResources() {
    // The static makes the registration run once, however often this is called. The function
    // stands outside the namespaces because the macro declares an outside function, which would
    // otherwise be looked for inside the namespace and not be found at link time.
    static const bool done = [] {
        Q_INIT_RESOURCE(icons);
        return true;
    }();
    (void)done;
}

namespace mdlSystem {

namespace {

// Kept as a list because the listing functions give back its order, which a hash would lose. Keys
// differ by letter case, and several may name the same icon. Should a key be entered twice, the
// later row wins in the lookup.
const std::vector<std::pair<QString, QString>>& keyIcons() {
    static const std::vector<std::pair<QString, QString>> list = [] {
        const std::pair<const char*, const char*> rows[] = {
            {"Delete", "edit-delete"},
            {"AddNew", "list-add"},
            {"AddGPY", "view-pim-tasks"},
            {"Sel", "edit-select"},
            {"JZ", "view-financial-list"},
            {"Del", "edit-delete"},
            {"Save", "document-save"},
            {"ChartWizard", "office-chart-bar"},
            {"PrintPaperSet", "document-properties"},
            {"ZCJT", "view-financial-account-investment"},
            {"Apply", "dialog-ok-apply"},
            {"SaveAs", "document-save-as"},
            {"Excel", "document-export"},
            {"Edit", "document-edit"},
            {"ReName", "edit-rename"},
            {"First", "go-first"},
            {"Pre", "go-previous"},
            {"Next", "go-next"},
            {"Last", "go-last"},
            {"Exit", "application-exit"},
            {"Close", "window-close"},
            {"Find", "edit-find"},
            {"FindNext", "go-down-search"},
            {"FindPre", "go-up-search"},
            {"Redo", "edit-redo"},
            {"Audit", "view-certificate"},
            {"Preview", "document-preview"},
            {"PrintPreview", "document-print-preview"},
            {"UnAudit", "document-revert"},
            {"Set", "configure"},
            {"SaveAdd", "document-save-all"},
            {"Undo", "edit-undo"},
            {"Top", "go-top"},
            {"Bottom", "go-bottom"},
            {"Up", "go-up"},
            {"Down", "go-down"},
            {"Insert", "insert-table"},
            {"Add", "list-add"},
            {"AddSame", "edit-copy"},
            {"AddLike", "edit-copy"},
            {"AddUser", "list-add-user"},
            {"DelUser", "list-remove-user"},
            {"DelNull", "edit-clear"},
            {"CheckUser", "user-properties"},
            {"Import", "document-import"},
            {"GroupAdd", "folder-new"},
            {"GroupAddChild", "folder-new"},
            {"GroupEdit", "edit-rename"},
            {"GroupDel", "edit-delete"},
            {"Export", "document-export"},
            {"Restore", "archive-extract"},
            {"Backup", "archive-insert"},
            {"Cancel", "dialog-cancel"},
            {"Open", "document-open"},
            {"OK", "dialog-ok"},
            {"Design", "draw-freehand"},
            {"SearchOrder", "view-sort"},
            {"ReCode", "format-list-ordered"},
            {"bkjz", "view-financial-list"},
            {"bkkd", "document-new"},
            {"AdvSql", "view-filter"},
            {"HT", "document-sign"},
            {"Employee", "user-identity"},
            {"Member", "im-user"},
            {"Customer", "user-group-properties"},
            {"Equip", "tools"},
            {"SB", "tools"},
            {"ReCalc", "view-refresh"},
            {"orderdel", "edit-delete"},
            {"orderedit", "document-edit"},
            {"Check", "kt-check-data"},
            {"Select", "edit-select"},
            {"Card", "view-list-text"},
            {"FindOrder", "edit-find"},
            {"Refresh", "view-refresh"},
            {"Help", "help-contents"},
            {"Oper", "tools-wizard"},
            {"Build", "run-build"},
            {"Exec", "media-playback-start"},
            {"CheckUse", "view-task"},
            {"AdvSqlFind", "edit-find-replace"},
            {"CheckBuy", "view-calendar-tasks"},
            {"MemberEx", "im-user"},
            {"FindProjIO", "view-list-details"},
            {"Print", "document-print"},
            {"BatchSubmit", "mail-send"},
            {"Left", "go-previous"},
            {"Right", "go-next"},
            {"relorder", "insert-link"},
            {"sizecols", "zoom-fit-width"},
            {"Auth", "view-certificate"},
            {"FindText", "find-location"},
            {"AddKC", "list-add"},
            {"DelKC", "list-remove"},
        };
        std::vector<std::pair<QString, QString>> out;
        for (const auto& [key, icon] : rows)
            out.emplace_back(QString::fromLatin1(key), QString::fromLatin1(icon));
        return out;
    }();
    return list;
}

// The data comes first, so a button whose object name serves another purpose can still carry a
// key. An action with neither gives an empty text.
QString keyOf(const QAction* a) {
    const QString data = a->data().toString();
    return data.isEmpty() ? a->objectName() : data;
}

// Compares the exact letter case, unlike ToolButton, and returns the first match.
QAction* actionByKey(QToolBar* tb, const QString& key) {
    for (QAction* a : tb->actions())
        if (!a->isSeparator() && keyOf(a) == key) return a;
    return nullptr;
}

} // namespace

QIcon ResourceIcon(const QString& name) {
    // Made once per name: every window's toolbars ask for the same few, and an icon parses its
    // picture when made. Icons belong to the window thread, so one cache serves.
    static QHash<QString, QIcon> made;
    const auto it = made.constFind(name);
    if (it != made.cend()) return *it;
    // Has to come before the exists test: until the resources are registered, no path under
    // ":/icons/" is found, and the empty result would then stay in the cache.
    initIconResources();
    const QString path = QStringLiteral(":/icons/%1.svg").arg(name);
    // "edit-delete" is looked for as ":/icons/edit-delete.svg". A name without a file is cached as
    // an empty icon too, so the file test is made once per name.
    return made.insert(name, QFile::exists(path) ? QIcon(path) : QIcon()).value();
}

QIcon ToolbarIcon(const QString& key) {
    // Built from the table at the first call, after which a key costs one hash lookup instead of a
    // walk through the list.
    static const QHash<QString, QString> map = [] {
        QHash<QString, QString> h;
        for (const auto& [k, icon] : keyIcons())
            h.insert(k, icon);
        return h;
    }();
    const auto it = map.constFind(key);
    return it == map.cend() ? QIcon() : ResourceIcon(*it);
}

QStringList ToolbarIconKeys() {
    QStringList keys;
    for (const auto& entry : keyIcons())
        keys << entry.first;
    return keys;
}

QStringList ToolbarIconNames() {
    QStringList names;
    for (const auto& entry : keyIcons())
        names << entry.second;
    // Keeps the first of equal names in table order: "Delete", "Del", "GroupDel" and "orderdel"
    // together leave one "edit-delete".
    names.removeDuplicates();
    return names;
}

void InitToolbarIcons(QToolBar* toolbar) {
    if (!toolbar) return;
    for (QAction* a : toolbar->actions()) {
        if (a->isSeparator()) continue;
        const QString key = keyOf(a);
        // An unknown key sets an empty icon, which also takes away an icon the button had before.
        // A button without a key keeps its own.
        if (!key.isEmpty()) a->setIcon(ToolbarIcon(key));
    }
    mdlReg::ApplyFormLan(*toolbar, QStringLiteral("ToolBar"), QStringLiteral("ToolBar"));
}

void InitModuleToolbar(int gridType, QToolBar* top0, QToolBar* top1) {
    if (gridType != 5076) return;
    if (top0) {
        const QList<QAction*> actions = top0->actions();
        QAction* first = actions.isEmpty() ? nullptr : actions.first();
        // Removing only takes the action off the bar; it is not deleted, so pointers to it held
        // elsewhere stay valid.
        if (first) top0->removeAction(first);
        auto* zcjt = new QAction(QStringLiteral("资产计提"), top0);
        // The key goes into both places, so the button is found by its object name as well as by
        // its data. No click is connected here.
        zcjt->setObjectName(QStringLiteral("ZCJT"));
        zcjt->setData(QStringLiteral("ZCJT"));
        // Read again after the removal, so the new button lands in first place: A, B, C becomes
        // ZCJT, B, C. On a bar left empty, the null position appends it.
        const QList<QAction*> rest = top0->actions();
        top0->insertAction(rest.isEmpty() ? nullptr : rest.first(), zcjt);
    }
    // A key the bar does not have is passed over, so the bar may hold any of the three or none.
    if (top1)
        for (const char* key : {"Add", "AddLike", "DelNull"})
            if (QAction* a = actionByKey(top1, QString::fromLatin1(key))) top1->removeAction(a);
}

} // namespace mdlSystem
