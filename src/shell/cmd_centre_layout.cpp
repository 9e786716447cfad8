// The command centre's pages in the configuration database: the function lists' items with their
// places, and the report list of a page's report group.
#include "cmd_centre.h"

#include "command_icons.h"
#include "nav_recipe.h"

#include "app/toolbar_keys.h"

#include "app/session.h"
#include "app/user_settings.h"
#include "app/window_placement.h"
#include "core/error_log.h"
#include "core/text_convert.h"
#include "data/type_lists.h"
#include "platform/db/recordset.h"
#include "platform/db/vollex11_conn.h"
#include "platform/vb/vb_error.h"

#include <QHash>
#include <QSet>

namespace mdlSystem {

namespace {

// Places are kept in twips, as the layouts ship; the lists place items in pixels.
constexpr double kTwipsPerPixel = 15.0;

// The layout table of a list: a plain table name from its Tag.
QString layoutTable(QListWidget* list) {
    // A null list and a Tag that is not a plain name both give an empty string, which the callers
    // take as "no table". The check matters because the name is put into the SQL text itself: a
    // table name cannot be passed as a bound parameter.
    const QString table = list ? list->property("Tag").toString() : QString();
    return IsPlainName(table) ? table : QString();
}

// The icon of a function: the function's own, else one for the kind of window it opens.
QIcon functionIcon(long id) {
    // Built on the first call and kept. It is separate from the map behind CommandIcon, and the
    // same id may look different in the two: 1094 is "view-split-left-right" here and
    // "document-export" there. A change to one does not carry over to the other.
    static const QHash<long, const char*> own = {
        {1221, "document-new"},
        {1056, "archive-insert"},
        {1080, "document-revert"},
        {1079, "view-financial-list"},
        {1082, "view-bank"},
        {1609, "edit-find"},
        {1611, "document-edit"},
        {1083, "document-new"},
        {1084, "document-send"},
        {1086, "document-revert"},
        {1085, "view-bank"},
        {1090, "archive-extract"},
        {1047, "document-revert"},
        {1091, "archive-insert"},
        {1094, "view-split-left-right"},
        {1092, "package"},
        {1382, "kt-check-data"},
        {1063, "view-financial-list"},
        {1064, "view-bank"},
        {1071, "view-bank"},
        {1804, "archive-extract"},
        {1805, "archive-insert"},
        {1206, "view-split-left-right"},
        {1714, "view-grid"},
        {15076, "view-financial-account-investment"},
        {1246, "view-list-tree"},
        {1077, "view-statistics"},
        {1418, "office-chart-bar"},
        {1244, "im-user"},
        {1310, "system-switch-user"},
        {1315, "view-calendar-day"},
        {1313, "bookmarks"},
        {1311, "view-pim-tasks"},
        {1314, "document-sign"},
        {1308, "tools-wizard"},
        {1317, "configure"},
        {1218, "view-process-users"},
        {1220, "view-task"},
        {1073, "user-properties"},
        {1249, "system-users"},
        {1292, "view-certificate"},
        {1266, "configure"},
        {1294, "view-bank"},
        {1031, "viewlog"},
        {1186, "archive-insert"},
        {1187, "archive-extract"},
        {1906, "document-properties"},
        {1431, "view-calendar-tasks"},
        {1434, "document-send"},
        {1435, "dialog-ok-apply"},
        {1243, "view-process-users"},
        {1242, "user-group-properties"},
        {1245, "package"},
    };
    // For an id that is not in the table, value() gives a null pointer, and the choice goes on to
    // the window the command opens.
    if (const char* name = own.value(id)) return mdlSystem::ResourceIcon(QString::fromLatin1(name));
    const mdlNav::NavRecipe r = mdlNav::RecipeOf(id);
    const char* byWindow = r.window == QLatin1String("dlgOrder")        ? "document-new"
                           : r.window == QLatin1String("dlgCustomer")   ? "view-list-details"
                           : r.window == QLatin1String("dlgTypeSet")    ? "view-list-tree"
                           : r.window == QLatin1String("frmReport")     ? "view-statistics"
                           : r.window == QLatin1String("ObjectAddEdit") ? "list-add"
                           : r.window == QLatin1String("dlgFindOrder")  ? "edit-find"
                                                                        : nullptr;
    // A window outside the list above leaves byWindow null. CommandIcon then decides, and it falls
    // back to a common icon, so each function gets an icon name.
    return byWindow ? mdlSystem::ResourceIcon(QString::fromLatin1(byWindow))
                    : mdlCmdIcons::CommandIcon(int(id));
}

QIcon reportIcon() {
    return mdlSystem::ResourceIcon(QStringLiteral("office-chart-bar"));
}

} // namespace

// The list as it stands becomes the page's layout, so saving an empty list only deletes the page's
// rows. A list that is not a NavListWidget has no places of its own, and its items are stored at
// 0, 0.
void SaveNavLayout(QListWidget* list, long page) {
    const QString table = layoutTable(list);
    if (table.isEmpty() || !gDbSys) return;
    auto* nav = qobject_cast<NavListWidget*>(list);
    vdb::Vollex11Conn& db = *gDbSys;
    // The page's rows are replaced whole or not at all: a failure halfway would lose the layout.
    try {
        vdb::RunInTransaction(db, [&] {
            // The old rows must go before the new ones are inserted, since both carry the same
            // CurPage. Errors have to be raised here rather than returned, or the work would run
            // on to its end with a row missing.
            db.ExecuteOrRaise(QStringLiteral("Delete From %1 Where CurPage=?").arg(table),
                              {QVariant::fromValue(page)});
            for (int i = 0; i < list->count(); ++i) {
                QListWidgetItem* item = list->item(i);
                const QPoint pos = nav ? nav->ItemPos(item) : QPoint();
                // No counts from 1 in list order, and LoadNavLayout sorts by it, so the order
                // survives a save and a load. An item at pixel 100, 40 is stored as Left 1500, Top
                // 600.
                db.ExecuteOrRaise(
                    QStringLiteral("Insert Into %1 (CurPage, No, Key, Name, Left, Top) Values (?,?,?,?,?,?)")
                        .arg(table),
                    {QVariant::fromValue(page), i + 1, item->data(Qt::UserRole).toString(), item->text(),
                     pos.x() * kTwipsPerPixel, pos.y() * kTwipsPerPixel});
            }
        });
    } catch (const std::exception& e) {
        mdlFile::WriteErrorLog("mdlSystem", QStringLiteral("SaveNavLayout"),
                               table + QLatin1Char(' ') + QString::number(page), QString::fromUtf8(e.what()));
    }
}

// The list is cleared before the table and the connection are checked. Whatever goes wrong after
// that, it ends up empty instead of still showing the items of the page before.
void LoadNavLayout(QListWidget* list, long page) {
    const QString table = layoutTable(list);
    if (!list) return;
    list->clear();
    if (table.isEmpty() || !gDbSys) return;
    auto* nav = qobject_cast<NavListWidget*>(list);
    RecordsetPtr rs =
        gDbSys->OpenRecordsetP(QStringLiteral("Select * From %1 Where CurPage=? Order By No").arg(table),
                               {QVariant::fromValue(page)});
    if (!rs) {
        mdlFile::WriteErrorLog("mdlSystem", QStringLiteral("LoadNavLayout"), table, gDbSys->LastError());
        return;
    }
    // Rows come in the order of No, so of two rows with the same key the one with the lower No is
    // kept. Rows without a key are passed over, as there would be no command to send.
    QSet<QString> keys;
    for (; !rs->EOF_(); rs->MoveNext()) {
        const QString key = rs->Value(QStringLiteral("Key")).toString();
        if (key.isEmpty() || keys.contains(key)) continue; // a key is in the list once
        keys.insert(key);
        // The command id is taken from the key; when LeadingOf yields nothing, id 0 is used, which
        // has no entry in the icon table. Passing the list to the constructor appends the item and
        // makes the list its owner.
        auto* item = new QListWidgetItem(functionIcon(mdlConvert::LeadingOf(key).value_or(0)),
                                         rs->Value(QStringLiteral("Name")).toString(), list);
        // SaveNavLayout reads the key back from this same role, so the two must change together.
        item->setData(Qt::UserRole, key);
        item->setSizeHint(QSize(96, 72));
        item->setTextAlignment(Qt::AlignHCenter | Qt::AlignTop);
        // The cast drops fractions of a pixel: a Left of 1510 gives 100, and the next save writes
        // it as 1500. Places saved from whole pixels come back unchanged.
        if (nav)
            nav->SetItemPos(item, QPoint(int(rs->Value(QStringLiteral("Left")).toDouble() / kTwipsPerPixel),
                                         int(rs->Value(QStringLiteral("Top")).toDouble() / kTwipsPerPixel)));
    }
    // The names are built per page, so page 3 uses "lstView3" and "列表设置3". The call comes last,
    // when the items are in the list.
    mdlReg::ApplyFormLan(*list, QStringLiteral("lstView") + QString::number(page),
                         QStringLiteral("列表设置") + QString::number(page));
}

// Six pages are mapped one by one; then the pages 131 to 155 lose their leading part: 153 gives 3,
// 145 gives 5 and 135 gives 5. The round numbers belong to the range below, so 150 gives 10 and
// 140 gives 10. Other pages are their own group. After one subtraction n is at most 10, so the
// tests that follow cannot subtract again.
long RptGroupOfPage(long page) {
    long n = page;
    if (n == 162) n = 2;
    if (n == 172) n = 20;
    if (n == 161) n = 1;
    if (n == 171) n = 20;
    if (n == 181) n = 1;
    if (n == 182) n = 11;
    if (n < 156) {
        if (n > 150) n -= 150;
        if (n > 140) n -= 140;
        if (n > 130) n -= 130;
    }
    return n;
}

void LoadRptList(QListWidget* list, long page) {
    if (!list) return;
    list->clear();
    if (!gDbSys) return;
    // In SQL a comparison with NULL is not true, so without ShowHideRpt a report whose IsHide is
    // NULL is left out along with the hidden ones.
    const QString sql =
        gSettings.ShowHideRpt == 1
            ? QStringLiteral("Select * From AnlyList Where ParentID=? Order By OrderNo")
            : QStringLiteral("Select * From AnlyList Where ParentID=? And IsHide<>1 Order By OrderNo");
    RecordsetPtr rs = gDbSys->OpenRecordsetP(sql, {QVariant::fromValue(RptGroupOfPage(page))});
    if (!rs) {
        mdlFile::WriteErrorLog("mdlSystem", QStringLiteral("LoadRptList"), QString::number(page),
                               gDbSys->LastError());
        return;
    }
    for (; !rs->EOF_(); rs->MoveNext()) {
        const QVariant id = rs->Value(QStringLiteral("ID"));
        auto* item = new QListWidgetItem(reportIcon(), rs->Value(QStringLiteral("Name")).toString(), list);
        // The ID is kept in two forms: a report with ID 12 has the key "12K" in the first role and
        // the number 12 in the next.
        item->setData(Qt::UserRole, id.toString() + QLatin1Char('K'));
        item->setData(Qt::UserRole + 1, id.toLongLong());
    }
    mdlReg::ApplyFormLan(*list, QStringLiteral("lstRpt") + QString::number(page),
                         QStringLiteral("报表设置") + QString::number(page));
}

} // namespace mdlSystem
