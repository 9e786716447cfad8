// The composition of the list window's context menus by pane, type id, kind and settings; and the
// menus a user meets in a picker and in a browse list.
#include "records/commands/popup_menus.h"
#include "app/sys_parms.h"
#include "records/list/frm_document.h"
#include "records/prop/prop_pane.h"
#include "support/program_dir.h"

#include <QAction>
#include <QMenu>
#include <gtest/gtest.h>

using mdlDoc::PopupItem;
using mdlDoc::PopupMenuItems;
using mdlDoc::PopupState;

namespace {

// "1134 1135 | 1137": ids in order, "|" for a line above the next item, sub-menus in brackets.
QString render(const std::vector<PopupItem>& items) {
    QStringList out;
    for (const PopupItem& i : items) {
        if (i.separator) out << QStringLiteral("|");
        QString s = QString::number(i.id);
        if (!i.submenu.empty()) s += QStringLiteral("[") + render(i.submenu) + QStringLiteral("]");
        out << s;
    }
    return out.join(u' ');
}

PopupState state(long typeID, long gridType = 0, const char* table = "X", long tree = 0) {
    PopupState s;
    s.typeID = typeID;
    s.gridType = gridType;
    s.tableName = QString::fromLatin1(table);
    s.showTree = tree;
    return s;
}

const QString kTail = QStringLiteral("1092 2 3 | 9 11 10 | -2");

} // namespace

TEST(PopupMenus, ListGridMenusByTypeID) {
    PopupState filePath = state(7);
    filePath.hasFilePath = true;
    struct Case {
        const char* what;
        PopupState s;
        QString ids;
    };
    const Case cases[] = {
        {"type id 0: the tail alone", state(0), kTail},
        {"customers", state(2),
         "1134 1135 | 1137 1138 1155 1156 1159 1149 | 1142 1158 " + kTail},
        {"member cards", state(3),
         "20031 20032 20033 | 1134 1135 1137 1155 1139[1152 1146 1147 1148 1153] 1156 | 1159 | 1149 | 1142 1158 " +
             kTail},
        {"contracts", state(4), "1134 1135 | 1137 1138 1155 | 1142 1158 | 1901 " + kTail},
        {"contracts as a tree", state(82, 0, "X", 1), "1134 1135 12 | 1137 1138 1155 | 1142 1158 | 1901 " + kTail},
        {"equipment", state(6, 6020, "EquipMent"),
         "1134 1135 1137 1155 1139[1152 1146] 1151 1159 | 1142 1158 1154 1855 | 1467 " + kTail + " | -4"},
        {"generic", state(7), "1134 1135 | 1137 1138 1155 1156 1159 1149 | 1142 1158 " + kTail},
        {"generic tree of 5121", state(7, 5121, "X", 1),
         "1134 1135 | 12 28 | 25 26 27 | 1137 1138 1155 1156 1159 1149 | 1142 1158 " + kTail + " 12"},
        {"5121 with another tree flag", state(0, 5121, "X", 2), kTail},
        {"employees", state(0, 0, "RS_Employee"), "1092 2 3 | 9 11 10 | 1515 | -2 | -4"},
        {"attachments", filePath, "1134 1135 | 1137 1138 1155 1156 1159 1149 | 1142 1158 " + kTail + " | 13"},
        {"registered assets", state(0, 5301), kTail + " | 1829"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(render(PopupMenuItems(c.s, 1)), c.ids);
    }
    // The equipment block names the add "新增资产", the contracts' child "增加子合同".
    EXPECT_EQ(PopupMenuItems(state(6), 1).front().caption, QStringLiteral("新增资产"));
    EXPECT_EQ(PopupMenuItems(state(4, 0, "X", 1), 1)[2].caption, QStringLiteral("增加子合同"));
}

TEST(PopupMenus, OtherPanes) {
    PopupState plan = state(7);
    plan.tabGridType = 6021;
    PopupState copy = state(7);
    copy.tabGridType = 6005;
    struct Case {
        const char* what;
        PopupState s;
        int iType;
        QString ids;
    };
    const Case cases[] = {
        {"group tree", state(7), 0, "1035 1036 1037 1038 | 1041 1042 | 1034"},
        {"group tree of a picker", state(7), 11, "15"},
        {"list of a picker", state(6), 5, "1145 1142"},
        {"tab grid", state(7), 2, "1124 1126 1131 | 1129 | 1127 | 20"},
        {"tab grid of a plan", plan, 2, "1124 1126 1131 | 1129 | 1127 | 20 | 1044"},
        {"tab grid of 6005", copy, 2, "1124 1126 1131 | 1129 | 1127 | 20 14"},
        {"second tab grid", state(7), 9, "-3"},
        {"picture grid", state(7), 10, "1124 1126 1131 | 1129 | 7 | 22"},
        {"picture list", state(7), 7, "1125 | 23"},
        {"tab strip", state(7), 6, "1150"},
        {"navigation tree", state(7), 8, "1123"},
        {"no such pane", state(7), 4, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(render(PopupMenuItems(c.s, c.iType)), c.ids);
    }
}

TEST(PopupMenus, TheWindowsMenusCarryTheirIds) {
    QWidget parent;
    frmDocument picker;
    picker.Init(0, &parent); // a picker: opened with a parent form
    const auto ids = [](QMenu& m) {
        QStringList out;
        for (QAction* a : m.actions())
            if (!a->isSeparator() && a->isVisible()) out << QString::number(a->data().toLongLong());
        return out.join(u' ');
    };
    auto menu = picker.ShowPopupMenu(5, false);
    EXPECT_EQ(ids(*menu), QStringLiteral("1145 1142"));

    // The check-data item opens its sub-menu.
    frmDocument cards;
    cards.SetSoftID(3);
    menu = cards.ShowPopupMenu(1, false);
    QMenu* check = nullptr;
    for (QAction* a : menu->actions())
        if (a->data().toLongLong() == 1139) check = a->menu();
    ASSERT_TRUE(check);
    EXPECT_EQ(ids(*check), QStringLiteral("1152 1146 1147 1148 1153"));
    menu.reset(); // before the window that owns it
}

// The entries as the update event leaves them: hidden ones left out, greyed ones as "~id",
// sub-menus in brackets.
QString entryStates(QMenu& menu) {
    QStringList out;
    for (QAction* a : menu.actions()) {
        if (a->isSeparator() || !a->isVisible()) continue;
        QString s = (a->isEnabled() ? QString() : QStringLiteral("~")) + QString::number(a->data().toLongLong());
        if (a->menu()) s += QStringLiteral("[") + entryStates(*a->menu()) + QStringLiteral("]");
        out << s;
    }
    return out.join(u' ');
}

// Browse and approval lists disable what they do not keep, in both forms; nothing is hidden.
TEST(PopupMenus, ReadModesDisableEntriesInBothForms) {
    struct Case {
        const char* what;
        long browState, authState;
        bool showProp;
        int menuNo;
        const char* entries;
    };
    const Case cases[] = {
        {"approval list", 0, 1, true, 1,
         "~20031 ~20032 ~20033 ~1134 ~1135 ~1137 1155 ~1139[~1152 ~1146 ~1147 ~1148 ~1153] ~1156 ~1159 ~1149 "
         "1142 1158 ~1092 ~2 ~3 ~9 ~11 ~10 ~-2"},
        {"browse list without property pane", 1, 0, false, 1,
         "~20031 ~20032 ~20033 ~1134 ~1135 ~1137 1155 ~1139[~1152 ~1146 ~1147 ~1148 ~1153] ~1156 ~1159 ~1149 "
         "1142 ~1158 ~1092 ~2 ~3 ~9 ~11 ~10 ~-2"},
        {"property pane off", 0, 0, false, 1,
         "20031 20032 20033 1134 1135 1137 1155 1139[1152 1146 1147 1148 1153] 1156 1159 1149 1142 ~1158 "
         "1092 2 3 9 11 10 -2"},
        {"property pane on", 0, 0, true, 1,
         "20031 20032 20033 1134 1135 1137 1155 1139[1152 1146 1147 1148 1153] 1156 1159 1149 1142 1158 "
         "1092 2 3 9 11 10 -2"},
        {"browse group tree", 1, 0, true, 0, "1035 1036 1037 1038 ~1041 1042 1034"},
        {"approval tab grid", 0, 1, true, 2, "~1124 ~1126 ~1131 ~1129 1127 ~20"},
        {"approval tab strip", 0, 1, true, 6, "~1150"},
    };
    for (const char* form : {"frmDocument", "dlgCustomer"})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(form) + " " + c.what);
            frmDocument w{QString::fromLatin1(form)};
            // One tab loaded, for the tab grid's menu.
            mdlDoc::PropPane* pane = mdlDoc::PropPane::Of(w);
            pane->mColProp = QList<clsProp>{clsProp{}};
            pane->mcurPropPage = 0;
            w.SetSoftID(3); // member cards: a sub-menu among the entries
            w.SetBrowState(c.browState);
            w.SetAuthState(c.authState);
            w.SetShowProp(c.showProp);
            auto menu = w.ShowPopupMenu(c.menuNo, false);
            EXPECT_EQ(entryStates(*menu), QString::fromLatin1(c.entries));
            menu.reset(); // before the window that owns it
        }
}

// Entries without an effect in the window are offered like the others: 发送通知信息 of the contract
// lists, and the picture grid's 增加 whatever the saving mode.
TEST(PopupMenus, EntriesWithoutAnEffectAreOfferedEnabled) {
    const int saveMode = gParms.ImgSaveMode;
    frmDocument contracts;
    contracts.SetSoftID(4);
    auto menu = contracts.ShowPopupMenu(1, false);
    EXPECT_TRUE(entryStates(*menu).contains(QStringLiteral("1142 ~1158 1901 1092"))) << entryStates(*menu).toStdString();
    for (int mode : {0, 1}) {
        gParms.ImgSaveMode = mode;
        menu = contracts.ShowPopupMenu(10, false);
        EXPECT_EQ(entryStates(*menu), QStringLiteral("1124 1126 1131 1129 7 22"));
    }
    gParms.ImgSaveMode = saveMode;
    menu.reset(); // before the window that owns it
}

// The tab grid's last items follow the record of the current tab; with no tab at the current
// position the menu is not shown and the failure is logged.
TEST(PopupMenus, TheTabGridMenuFollowsTheCurrentTabsRecord) {
    vrtest::TestProgramDir logDir;
    for (const char* form : {"frmDocument", "dlgCustomer"}) {
        SCOPED_TRACE(form);
        std::unique_ptr<frmDocument> second;
        if (QByteArray(form) == "dlgCustomer") second = std::make_unique<dlgCustomer>();
        frmDocument first;
        frmDocument& w = second ? *second : first;
        mdlDoc::PropPane* pane = mdlDoc::PropPane::Of(w);
        clsProp copy, plan;
        copy.GridType = 6005;
        plan.GridType = 6021;
        pane->mColProp = QList<clsProp>{copy, plan};
        w.grdProp->SetTag(QStringLiteral("6025")); // what the grid showed last counts for nothing
        const auto ids = [&] {
            auto menu = w.ShowPopupMenu(2, false);
            QStringList out;
            for (QAction* a : menu->actions())
                if (!a->isSeparator()) out << QString::number(a->data().toLongLong());
            return out.join(u' ');
        };
        pane->mcurPropPage = 0;
        EXPECT_EQ(ids(), QStringLiteral("1124 1126 1131 1129 1127 20 14"));
        pane->mcurPropPage = 1;
        EXPECT_EQ(ids(), QStringLiteral("1124 1126 1131 1129 1127 20 1044"));
        QFile::remove(logDir.filePath(QStringLiteral("Log/ErrorOper.log")));
        pane->mcurPropPage = 2;
        EXPECT_EQ(ids(), QString());
        const QByteArray logged = logDir.ErrorLog();
        EXPECT_TRUE(logged.contains(QByteArray(form) + ".ShowPopupMenu()")) << logged.toStdString();
    }
}
