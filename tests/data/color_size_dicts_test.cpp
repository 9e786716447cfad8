// The colour and size groups read when an account set opens, both engines: groups in order with
// their members in order, the combo list text, empty groups, and a second account set replacing
// the first one's groups.
#include "data/color_size_dicts.h"
#include "dict_fixture.h"

namespace {

class ColorSizeDictsTest : public datatest::SessionAccountSetTest {
protected:
    // "key=code:name" of each member, in order.
    static QStringList members(const ColorSizeGroups& groups, const char* key) {
        QStringList out;
        const ColorSizeMembers* m = groups.Find(QString::fromLatin1(key));
        if (!m) return {QStringLiteral("missing")};
        for (const auto& [k, parm] : *m)
            out << k + QLatin1Char('=') + parm.Code + QLatin1Char(':') + parm.name;
        return out;
    }
};

TEST_P(ColorSizeDictsTest, GroupsAndMembersInOrderWithTheComboList) {
    // Blue is ordered before Red although its ID is larger; Red has two members in OrderNo order.
    exec(QStringLiteral("Insert Into FZ_ColorGroup (ID, Code, Name, OrderNo, ParentID) Values "
                        "(1, '01', '红', 2, 0), (2, '02', '蓝', 1, 0), (3, '03', '空', 3, 0)"));
    exec(QStringLiteral("Insert Into FZ_Color (ID, Code, Name, OrderNo) Values "
                        "(10, 'R1', '大红', 2), (11, 'R2', '粉红', 1), (12, 'B1', '天蓝', 1)"));
    exec(QStringLiteral("Insert Into FZ_ColorRel (ID, ObjID) Values (10, 1), (11, 1), (12, 2)"));
    exec(QStringLiteral(
        "Insert Into FZ_SizeGroup (ID, Code, Name, OrderNo, ParentID) Values (5, 'S', '童装', 1, 0)"));
    exec(QStringLiteral("Insert Into FZ_Size (ID, Code, Name, OrderNo) Values (50, 'XS', '小', 1)"));
    exec(QStringLiteral("Insert Into FZ_SizeRel (ID, ObjID) Values (50, 5)"));
    mdlJxc::InitColorSizeDicts();

    EXPECT_EQ(gColorGroupList, QStringLiteral("#2;蓝|#1;红|#3;空"));
    QStringList keys;
    for (const auto& [k, m] : gColorGroups)
        keys << k;
    EXPECT_EQ(keys, (QStringList{"2K", "1K", "3K"}));
    EXPECT_EQ(members(gColorGroups, "1K"), (QStringList{"11K=R2:粉红", "10K=R1:大红"}));
    EXPECT_EQ(members(gColorGroups, "2K"), (QStringList{"12K=B1:天蓝"}));
    EXPECT_EQ(members(gColorGroups, "3K"), QStringList());
    EXPECT_EQ(gSizeGroupList, QStringLiteral("#5;童装"));
    EXPECT_EQ(members(gSizeGroups, "5K"), (QStringList{"50K=XS:小"}));
    ColorSizeMembers one;
    mdlJxc::InitColorSizeDicChild(QStringLiteral("Color"), 1, one);
    EXPECT_EQ(one.Count(), 2);
    EXPECT_TRUE(errorLog().isEmpty());

    // Another account set without groups: nothing of the first one stays.
    exec(QStringLiteral("Delete From FZ_ColorGroup"));
    exec(QStringLiteral("Delete From FZ_SizeGroup"));
    mdlJxc::InitColorSizeDicts();
    EXPECT_EQ(gColorGroups.Count(), 0);
    EXPECT_TRUE(gColorGroupList.isEmpty());
    EXPECT_TRUE(gSizeGroupList.isEmpty());
}

TEST_P(ColorSizeDictsTest, MembersThatCannotBeReadAreLoggedAndTheGroupsStay) {
    exec(QStringLiteral("Insert Into FZ_SizeGroup (ID, Code, Name, OrderNo, ParentID) Values "
                        "(5, 'S', '童装', 1, 0), (6, 'M', '成人', 2, 0)"));
    exec(QStringLiteral("Drop Table FZ_SizeRel"));
    mdlJxc::InitColorSizeDicts();
    EXPECT_EQ(gSizeGroupList, QStringLiteral("#5;童装|#6;成人"));
    EXPECT_EQ(members(gSizeGroups, "5K"), QStringList());
    EXPECT_EQ(members(gSizeGroups, "6K"), QStringList());
    EXPECT_EQ(errorLog().count("InitColorSizeDicChild"), 2) << errorLog().toStdString();
    // A kind that names no table reads nothing.
    QString list = QStringLiteral("old");
    ColorSizeGroups groups;
    mdlJxc::InitColorSizeDic(QStringLiteral("Color;Drop"), groups, list);
    EXPECT_TRUE(list.isEmpty());
}

VR_INSTANTIATE_DB_TEST(ColorSizeDictsTest);

} // namespace
