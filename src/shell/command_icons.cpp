/*
 * Turns command ids into icons through one fixed map from id to icon name. IconName gives the bare
 * entry, which may be empty, and CommandIcon puts the common icon in its place before it loads the
 * picture. IconNames lists the names of the same map together with the common one, so an icon
 * added to the map appears there without further work.
 */
#include "command_icons.h"

#include "app/toolbar_keys.h"

#include <QFile>
#include <QHash>

namespace mdlCmdIcons {

namespace {

// Used for ids that the map lacks. Some commands, such as 1651, also name this icon in the map, so
// IconNames meets it more than once.
const char* const kCommon = "system-run";

const QHash<int, QString>& iconMap() {
    // The function literal is called on the spot, so the map is filled on the first use and then
    // only read. Callers get a reference to that one map, not a copy.
    static const QHash<int, QString> map = [] {
        // Different ids may share an icon, as 57603 and 57604 do, but an id should have only one
        // row. The group remarks are for the reader and play no part in the lookup.
        const std::pair<int, const char*> rows[] = {
            // file
            {57600, "document-new"},
            {57601, "document-open"},
            {57602, "application-exit"},
            {57665, "application-exit"},
            {57603, "document-save"},
            {57604, "document-save"},
            {57607, "document-print"},
            {1073, "user-properties"},
            {1074, "view-certificate"},
            {1075, "document-export"},
            {1076, "document-import"},
            {1077, "view-statistics"},
            {1078, "system-switch-user"},
            {1183, "system-switch-user"},
            {1094, "document-export"},
            {1184, "edit-clear-all"},
            {1186, "archive-insert"},
            {1187, "archive-extract"},
            {1188, "package"},
            {1193, "database-index"},
            // edit
            {57643, "edit-undo"},
            {57635, "edit-cut"},
            {57634, "edit-copy"},
            {57637, "edit-paste"},
            {1064, "edit-select-all"},
            {1065, "bookmarks"},
            {1069, "bookmark-new"},
            {1066, "go-previous"},
            {1067, "go-next"},
            {1068, "bookmark-remove"},
            // view
            {59393, "view-split-top-bottom"},
            {1142, "hide_table_column"},
            {1070, "hide_table_column"},
            {1158, "view-form"},
            {1099, "configure-toolbars"},
            {1097, "zoom-in"},
            {1100, "zoom-original"},
            {1103, "zoom-out"},
            {1093, "color-picker"},
            // groups
            {1079, "application-menu"},
            {1035, "folder-new"},
            {1036, "folder-new"},
            {1037, "edit-delete"},
            {1038, "edit-rename"},
            {1041, "go-up"},
            {1042, "go-down"},
            {1092, "languages"},
            {1031, "viewlog"},
            // tools
            {1025, "tools"},
            {1026, "gnumeric-autosum"},
            {1185, "view-pim-notes"},
            {1160, "user-identity"},
            {1027, "dialog-messages"},
            {1104, "edit-find"},
            {1030, "view-calendar"},
            {1028, "network-connect"},
            {1191, "view-bank"},
            {1029, "configure"},
            {1651, "system-run"},
            {1652, "system-run"},
            {1653, "system-run"},
            {1654, "system-run"},
            {1655, "system-run"},
            // windows
            {57650, "window-duplicate"},
            {57651, "view-split-top-bottom"},
            {57649, "view-split-left-right"},
            {35000, "window"},
            // help
            {1022, "help-contents"},
            {1020, "mail-message-new"},
            {1021, "go-home"},
            {1023, "view-refresh"},
            {1118, "documentinfo"},
            {57664, "help-about"},
            {1197, "go-home"},
            // records
            {1182, "view-list-tree"},
            {1134, "list-add"},
            {1135, "edit-copy"},
            {1136, "document-edit"},
            {1137, "edit-delete"},
            {1151, "edit-clear"},
            {1159, "format-list-ordered"},
            {1156, "view-calendar-upcoming-events"},
            {1043, "system-users"},
            // equipment shortcuts
            {1906, "dashboard-show"},
            {1208, "tools"},
            {1802, "tools-report-bug"},
            {1807, "view-task"},
            {1808, "view-calendar-week"},
            {1809, "view-calendar-tasks"},
            {1203, "view-calendar-list"},
            {1204, "view-calendar-day"},
            {1205, "document-send"},
            {1207, "run-build"},
            {1219, "view-financial-list"},
            {1189, "view-process-users"},
            {1213, "user-group-properties"},
            {1212, "document-sign"},
            {1192, "im-user"},
            {1214, "view-grid"},
            {1302, "view-list-details"},
        };
        QHash<int, QString> h;
        // insert() replaces an entry that is already there, so if an id were listed twice, the
        // lower row would decide its icon and the upper one would be lost without notice.
        for (const auto& [id, name] : rows)
            h.insert(id, QString::fromLatin1(name));
        return h;
    }();
    return map;
}

} // namespace

// For an id that is not in the map value() returns an empty string, which is the sign CommandIcon
// tests for. Callers that need a name in each case have to supply their own.
QString IconName(int id) {
    return iconMap().value(id);
}

QIcon CommandIcon(int id) {
    // Id 57603 gives "document-save"; an id without a row, such as 1, gives an empty name and so
    // ends up with "system-run".
    QString name = IconName(id);
    if (name.isEmpty()) name = QString::fromLatin1(kCommon);
    return mdlSystem::ResourceIcon(name);
}

QStringList IconNames() {
    // values() returns one name per id, in no fixed order: "document-save" comes twice. Dropping
    // the repeats and sorting gives the same list on each run, so two results can be compared line
    // by line.
    QStringList names = iconMap().values();
    // Added by hand so that the common icon stays in the list even if no row of the map names it
    // any more.
    names << QString::fromLatin1(kCommon);
    names.removeDuplicates();
    names.sort();
    return names;
}

} // namespace mdlCmdIcons
