// The shared toolbar icons by button key, and the record list toolbars of grid type 5076.
#include "app/toolbar_keys.h"

#include <QAction>
#include <QToolBar>
#include <gtest/gtest.h>

namespace {

// Puts the key into the action's data, where the toolbar functions look for it. The toolbar owns
// the new action.
QAction* keyed(QToolBar& tb, const char* key, const char* caption = "x") {
    QAction* a = tb.addAction(QString::fromUtf8(caption));
    a->setData(QString::fromLatin1(key));
    return a;
}

// Gives the keys in toolbar order with "|" for a separator, so one comparison covers content and
// order.
QStringList keys(QToolBar& tb) {
    QStringList out;
    for (QAction* a : tb.actions())
        out << (a->isSeparator() ? QStringLiteral("|") : a->data().toString());
    return out;
}

} // namespace

TEST(ToolbarKeys, ButtonsGetTheIconsOfTheirKeys) {
    ASSERT_EQ(mdlSystem::ToolbarIconKeys().size(), 94);
    for (const QString& key : mdlSystem::ToolbarIconKeys())
        EXPECT_FALSE(mdlSystem::ToolbarIcon(key).pixmap(16, 16).isNull()) << key.toStdString();
    QToolBar tb;
    QAction* add = keyed(tb, "Add");
    QAction* sep = tb.addSeparator();
    QAction* empty = keyed(tb, "");
    QAction* unknown = keyed(tb, "NoSuchKey");
    QAction* lower = keyed(tb, "add"); // keys are compared exactly
    // This button has no key in its data, so its object name has to supply the Save icon.
    QAction* byName = tb.addAction(QStringLiteral("保存"));
    byName->setObjectName(QStringLiteral("Save"));
    mdlSystem::InitToolbarIcons(&tb);
    EXPECT_FALSE(add->icon().isNull());
    EXPECT_TRUE(sep->icon().isNull());
    EXPECT_TRUE(empty->icon().isNull());
    EXPECT_TRUE(unknown->icon().isNull());
    EXPECT_TRUE(lower->icon().isNull());
    EXPECT_FALSE(byName->icon().isNull());
    mdlSystem::InitToolbarIcons(nullptr); // nothing to do, nothing breaks
}

TEST(ToolbarKeys, TheDepreciationKindsToolbars) {
    // 6003 is the counter-check: the same buttons under another grid type must come out untouched.
    for (int gridType : {5076, 6003}) {
        SCOPED_TRACE(gridType);
        QToolBar top0, top1;
        keyed(top0, "Add", "增加");
        keyed(top0, "Edit", "修改");
        keyed(top1, "Add");
        keyed(top1, "Find");
        keyed(top1, "DelNull"); // no AddLike here
        mdlSystem::InitModuleToolbar(gridType, &top0, &top1);
        if (gridType == 5076) {
            // Add is changed in place: it keeps the first position but gets a new key and caption,
            // while Edit stays as it is.
            EXPECT_EQ(keys(top0), (QStringList{"ZCJT", "Edit"}));
            EXPECT_EQ(top0.actions().first()->text(), QStringLiteral("资产计提"));
            // actions() lists hidden actions too, so Add and DelNull must really be off the bar.
            EXPECT_EQ(keys(top1), (QStringList{"Find"}));
        } else {
            EXPECT_EQ(keys(top0), (QStringList{"Add", "Edit"}));
            EXPECT_EQ(keys(top1), (QStringList{"Add", "Find", "DelNull"}));
        }
    }
}
