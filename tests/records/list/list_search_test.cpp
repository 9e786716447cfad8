// The conditions of the query panel and the navigation clicks, each run through the list
// statement on the test's engine with the rows it must find.
#include "platform/db/recordset.h"
#include "records/list/list_query.h"
#include "records/list/list_search.h"
#include "records/list/search_fixture.h"

#include <gtest/gtest.h>

using mdlDoc::ListCond;

namespace {

class ListSearchTest : public listtest::SearchTest {
protected:
    // The IDs the list reads with that condition, in ID order.
    QList<qint64> found(const ListCond& c) {
        // The same source as the equipment view of the statement tests, so each condition passes
        // through the real builder, including its rule that a leading "and" gets 1=1 in front.
        mdlDoc::MainListSource s;
        s.tableName = QStringLiteral("EquipMent");
        s.viewName = QStringLiteral("v_EquipMent");
        s.tableGroup = QStringLiteral("Equip_Group");
        s.tgField = s.parentKey = QStringLiteral("GroupID");
        s.gridType = 6020;
        const mdlDoc::MainListSql st = mdlDoc::BuildMainListSql(s, c, 0);
        QList<qint64> ids;
        auto rs = conn().OpenRecordsetP(st.sql, st.values);
        EXPECT_TRUE(rs) << st.sql.toStdString() << " " << conn().LastError().toStdString();
        // No record has the ID -1, so a statement that fails to open cannot match an expected
        // list, not even an empty one.
        if (!rs) return {-1};
        for (; !rs->EOF_(); rs->MoveNext())
            ids << rs->Value(QStringLiteral("ID")).toLongLong();
        // A top of 0 reads in the layout's order. Sorting by ID keeps the expected lists
        // independent of that layout.
        std::sort(ids.begin(), ids.end());
        return ids;
    }
};

} // namespace

TEST_P(ListSearchTest, PanelConditionsBindWhatTheUserEntered) {
    ASSERT_NO_FATAL_FAILURE(rows());
    // Both bounds lie on whole days, so the start's 10:00 must be dropped. The open ranges then
    // tell the records apart: 4 lies before 1 March and 3 after 5 March, while 6 matches neither
    // range and is listed only without a bound.
    mdlDoc::PanelQuery dates;
    dates.mode = 0;
    dates.col = QStringLiteral("BeginDate");
    dates.start = at("2026-03-01 10:00:00"); // a bare date: its time does not count
    dates.end = at("2026-03-05 00:00:00");
    dates.parentKey = QStringLiteral("GroupID");
    mdlDoc::PanelQuery timed = dates;
    // The same days with the times counted. Only record 5 remains of 1, 2 and 5, so the other two
    // lie before 00:00:01 on 1 March or after 23:00:00 on 5 March.
    timed.startHasTime = timed.endHasTime = true;
    timed.start = at("2026-03-01 00:00:01");
    timed.end = at("2026-03-05 23:00:00");
    // An empty or invalid bound sets no limit on either engine.
    mdlDoc::PanelQuery noStart = dates, noEnd = dates, neither = dates, badStart = dates;
    noStart.start = QDateTime();
    noEnd.end = QDateTime();
    neither.start = neither.end = QDateTime();
    // 30 February is no date, so Qt makes an invalid QDateTime of it. It must act like the
    // default-made one of noStart, and the two cases expect the same text and rows.
    badStart.start = QDateTime(QDate(2026, 2, 30), QTime(0, 0));
    // The groups are set and kept on purpose: an empty result shows that date mode without a field
    // leaves before the group suffix is added.
    mdlDoc::PanelQuery noField = dates;
    noField.col.clear();
    noField.nodeIndexs = QStringLiteral("5,6");
    noField.showSelGroup = true;

    mdlDoc::PanelQuery value;
    value.mode = 1;
    value.col = QStringLiteral("Name");
    value.parentKey = QStringLiteral("GroupID");
    const auto text = [&](const char* t) {
        mdlDoc::PanelQuery q = value;
        q.text = QString::fromUtf8(t);
        return q;
    };
    mdlDoc::PanelQuery all = text("所有");
    // The group suffix begins with "and" although no condition stands before it. That works
    // because the list builder puts 1=1 in front of such a text.
    mdlDoc::PanelQuery allInGroup = all;
    allInGroup.nodeIndexs = QStringLiteral("5,6");
    allInGroup.showSelGroup = true;
    // The chosen groups stay set here; showSelGroup alone decides whether they count, so the same
    // query lists all six records again.
    mdlDoc::PanelQuery groupNotKept = allInGroup;
    groupNotKept.showSelGroup = false;
    mdlDoc::PanelQuery textInGroup = text("设备");
    textInGroup.nodeIndexs = QStringLiteral("1");
    textInGroup.showSelGroup = true;
    mdlDoc::PanelQuery dept = text("设备部");
    dept.col = QStringLiteral("UseDepartMent");
    mdlDoc::PanelQuery typedNumber = text("5");
    typedNumber.col = QStringLiteral("Amount");
    typedNumber.numeric = true;
    // The text 三台 is no number, yet the column is numeric. Since the entry was picked from the
    // list, its item data 3 is bound in place of the text, and no number check may refuse it.
    mdlDoc::PanelQuery listedNumber = text("三台");
    listedNumber.col = QStringLiteral("Amount");
    listedNumber.numeric = true;
    listedNumber.listItemChosen = true;
    listedNumber.itemData = 3;
    // With listShown off the text comes from the free-text box. Both spellings of the panel, list
    // and box, must treat an empty text as no condition.
    mdlDoc::PanelQuery freeText = text("普通");
    freeText.listShown = false;
    mdlDoc::PanelQuery freeEmpty = text("");
    freeEmpty.listShown = false;
    mdlDoc::PanelQuery otherMode = text("普通");
    otherMode.mode = 2;

    struct Case {
        const char* name;
        mdlDoc::PanelQuery q;
        QString text; // "" : not compared
        QList<qint64> ids;
    };
    // The text search is a Like with '!' as its escape character, so the wildcards a user types
    // are matched as letters: 100% finds record 3 alone and A_B record 4 alone.
    const Case cases[] = {
        {"date range: from 00:00:00 of the start to 23:59:59 of the end day",
         dates,
         QStringLiteral(" BeginDate>= ? And BeginDate<=? "),
         {1, 2, 5}},
        {"date range with times: used as they are", timed, {}, {5}},
        {"no start: up to the end day", noStart, QStringLiteral(" BeginDate<=? "), {1, 2, 4, 5}},
        {"an invalid start: up to the end day", badStart, QStringLiteral(" BeginDate<=? "), {1, 2, 4, 5}},
        {"no end: from the start day", noEnd, QStringLiteral(" BeginDate>= ? "), {1, 2, 3, 5}},
        {"no bound: nothing", neither, QStringLiteral(""), {1, 2, 3, 4, 5, 6}},
        {"date mode without a field: nothing, not even the group",
         noField,
         QStringLiteral(""),
         {1, 2, 3, 4, 5, 6}},
        {"所有: nothing", all, QStringLiteral(""), {1, 2, 3, 4, 5, 6}},
        {"所有 with the chosen group kept: the group only",
         allInGroup,
         QStringLiteral(" and  GroupID In (5,6)"),
         {2, 3}},
        {"所有 with the group not kept", groupNotKept, QStringLiteral(""), {1, 2, 3, 4, 5, 6}},
        {"text and the group suffix",
         textInGroup,
         QStringLiteral("Name like ? Escape '!' and  GroupID In (1)"),
         {1}},
        {"a quote is a letter", text("O'Brien"), {}, {2}},
        {"% is a letter", text("100%"), {}, {3}},
        {"_ is a letter", text("A_B"), {}, {4}},
        {"empty text: nothing", text(""), QStringLiteral(""), {1, 2, 3, 4, 5, 6}},
        {"department", dept, {}, {1, 3}},
        {"typed number", typedNumber, QStringLiteral("Amount=?"), {2, 3}},
        {"list item of a number: its item data", listedNumber, QStringLiteral("Amount=?"), {1}},
        {"the free-text box", freeText, {}, {1}},
        {"the free-text box empty", freeEmpty, QStringLiteral(""), {1, 2, 3, 4, 5, 6}},
        {"another mode: nothing", otherMode, QStringLiteral(""), {1, 2, 3, 4, 5, 6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QString error;
        // No condition is still a success: the result is there with an empty text. A missing
        // result is kept for input that is refused, with the reason in error.
        const auto cond = mdlDoc::PanelCondition(c.q, &error);
        ASSERT_TRUE(cond) << error.toStdString();
        // Only a null text, which {} gives, skips the comparison. An empty QStringLiteral is not
        // null, so those cases do assert that the condition is empty.
        if (!c.text.isNull()) {
            EXPECT_EQ(cond->text, c.text);
        }
        // No typed text ever reaches the statement's text.
        if (!c.q.text.isEmpty() && c.q.text != QStringLiteral("所有")) {
            // An empty text has to be left out, as every string contains it. Mind this check when
            // adding cases: a typed 5 together with the groups 5,6 would fail on the group list
            // and not on the typed text.
            EXPECT_FALSE(cond->text.contains(c.q.text));
        }
        EXPECT_EQ(found(*cond), c.ids);
    }
}

TEST_P(ListSearchTest, PanelRefusesValuesThatDoNotSuitTheColumn) {
    mdlDoc::PanelQuery q;
    q.mode = 1;
    q.col = QStringLiteral("Amount");
    q.caption = QStringLiteral("数量");
    q.numeric = true;
    // Starts like a number but is not one as a whole, so accepting just the leading 5 would be
    // wrong too.
    q.text = QStringLiteral("5 or 1=1");
    QString error;
    EXPECT_FALSE(mdlDoc::PanelCondition(q, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("只能输入数字"))) << error.toStdString();

    q.col = QStringLiteral("MemCardType");
    q.numeric = false;
    q.text = QStringLiteral("金卡");
    // Emptied so that the message found below can only come from the second refusal.
    error.clear();
    EXPECT_FALSE(mdlDoc::PanelCondition(q, &error));
    EXPECT_FALSE(error.isEmpty());
    // The same text is accepted once it counts as a picked entry, because then the item data 2 is
    // bound and the text 金卡 is not used.
    q.listItemChosen = true;
    q.itemData = 2;
    const auto picked = mdlDoc::PanelCondition(q, &error);
    ASSERT_TRUE(picked);
    EXPECT_EQ(picked->text, QStringLiteral("MemCardType=?"));
    EXPECT_EQ(picked->values, QVariantList{2});

    // A group list that is no list of numbers never reaches the statement.
    q.text = QStringLiteral("所有");
    q.nodeIndexs = QStringLiteral("1) or (1=1");
    q.showSelGroup = true;
    EXPECT_FALSE(mdlDoc::PanelCondition(q, &error));
}

TEST_P(ListSearchTest, NavigationClicks) {
    ASSERT_NO_FATAL_FAILURE(rows());

    // The node kind decides what a click means: C is an entry and compares its text with the
    // column, K is the list node above and gives 1=1, and another kind gives an empty condition.
    const auto click = [](QChar kind, const char* code, const char* text) {
        mdlDoc::NavClick c;
        c.nodeKind = kind;
        c.tableName = QStringLiteral("EquipMent");
        c.listCode = QString::fromUtf8(code);
        c.text = QString::fromUtf8(text);
        c.parentKey = QStringLiteral("GroupID");
        return c;
    };
    // sqlUnion asks for the chosen groups on top of the entry. The copy below without groups must
    // drop the whole suffix, as In () is not valid on the engines.
    mdlDoc::NavClick unionGroup = click(u'C', "Department", "公司");
    unionGroup.sqlUnion = true;
    unionGroup.nodeIndexs = QStringLiteral("5");
    mdlDoc::NavClick unionNoGroup = unionGroup;
    unionNoGroup.nodeIndexs.clear();
    mdlDoc::NavClick listUnion = click(u'K', "Department", "部门");
    listUnion.sqlUnion = true;
    listUnion.nodeIndexs = QStringLiteral("5,6");

    struct Case {
        const char* name;
        mdlDoc::NavClick c;
        QString text;
        QList<qint64> ids;
    };
    // Unlike the panel's Like, an entry is compared whole with "=". The code's case does not
    // matter for the department: "department" and "Department" both become UseDepartMent for this
    // table. The groups 5,6 give records 2 and 3, the same as in the panel's cases.
    const Case cases[] = {
        {"department of the equipment: UseDepartMent",
         click(u'C', "department", "公司"),
         QStringLiteral("UseDepartMent =?"),
         {2, 4}},
        {"another list: its own code", click(u'C', "Name", "O'Brien 设备"), QStringLiteral("Name =?"), {2}},
        {"a list node: all", click(u'K', "Department", "部门"), QStringLiteral("1=1"), {1, 2, 3, 4, 5, 6}},
        {"combined with the chosen group",
         unionGroup,
         QStringLiteral("UseDepartMent =?  And GroupID In (5)"),
         {2}},
        {"combined without a chosen group: no broken In ()",
         unionNoGroup,
         QStringLiteral("UseDepartMent =?"),
         {2, 4}},
        {"a list node combined", listUnion, QStringLiteral("1=1  And GroupID In (5,6)"), {2, 3}},
        {"any other node: no condition",
         click(u'T', "Department", "x"),
         QStringLiteral(""),
         {1, 2, 3, 4, 5, 6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QString error;
        const auto cond = mdlDoc::NavCondition(c.c, &error);
        ASSERT_TRUE(cond) << error.toStdString();
        EXPECT_EQ(cond->text, c.text);
        EXPECT_EQ(found(*cond), c.ids);
    }

    // The department column depends on the table: RS_Employee has NewDepartMent, and a table
    // without a mapping, such as Pub_Customer, keeps the code as given.
    mdlDoc::NavClick employee = click(u'C', "DEPARTMENT", "公司");
    employee.tableName = QStringLiteral("RS_Employee");
    EXPECT_EQ(mdlDoc::NavColumn(employee.tableName, employee.listCode), QStringLiteral("NewDepartMent"));
    EXPECT_EQ(mdlDoc::NavColumn(QStringLiteral("Pub_Customer"), QStringLiteral("Department")),
              QStringLiteral("Department"));

    // A code that names no column of the kind goes to the query as it is; one that is no name at
    // all never reaches the statement.
    QString error;
    const auto missing = mdlDoc::NavCondition(click(u'C', "NoSuchCol", "x"), &error);
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->text, QStringLiteral("NoSuchCol =?"));
    // The code becomes part of the statement's text and cannot be bound, so its form is checked:
    // an empty code, brackets or a comment sign are refused.
    for (const char* bad : {"", "Name) Or (1=1", "Name --"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(mdlDoc::NavCondition(click(u'C', bad, "x"), &error));
    }
    mdlDoc::NavClick badGroups = unionGroup;
    badGroups.nodeIndexs = QStringLiteral("5)--");
    EXPECT_FALSE(mdlDoc::NavCondition(badGroups, &error));
}

TEST_P(ListSearchTest, IdListsAndEntrySources) {
    // An empty list is valid and stands for no chosen group; blanks around the numbers are
    // allowed.
    for (const char* ok : {"", "3", "3,12,15", " 3 , 12 "})
        EXPECT_TRUE(mdlDoc::IsIdList(QString::fromLatin1(ok))) << ok;
    // Every item has to be an unsigned number, so a comma too many fails as surely as a letter or
    // a minus sign does.
    for (const char* bad : {"3,", ",3", "3;drop", "3,a", "-1", "1) or (1=1", "3,,4"})
        EXPECT_FALSE(mdlDoc::IsIdList(QString::fromLatin1(bad))) << bad;

    // Without a source the entries come from Pub_TypeDetail, returned as the bare name, and the
    // group condition is not worked in.
    EXPECT_EQ(mdlDoc::NavEntrySource(QString(), QStringLiteral("GroupID In (1,0)")),
              QStringLiteral("Pub_TypeDetail"));
    // The condition is joined on with "and", behind the Where the source already has.
    EXPECT_EQ(
        mdlDoc::NavEntrySource(QStringLiteral("HTB Where SBIOType<>1"), QStringLiteral("GroupID In (1,0)")),
        QStringLiteral("Select * from HTB Where SBIOType<>1 and GroupID In (1,0)"));
    EXPECT_EQ(mdlDoc::NavEntrySource(QStringLiteral("HTB Where SBIOType<>1"), QString()),
              QStringLiteral("Select * from HTB Where SBIOType<>1"));
    EXPECT_EQ(mdlDoc::NavEntrySource(QStringLiteral("equip_typex"), QString()),
              QStringLiteral("Select * from equip_typex"));
    EXPECT_EQ(mdlDoc::NavEntrySource(QStringLiteral("Pub_Vender"), QString()),
              QStringLiteral("Select * from Pub_Vender"));
}

TEST_P(ListSearchTest, DuplicateSearchListsEveryCopy) {
    ASSERT_NO_FATAL_FAILURE(rows());
    // Gives records 2 and 5 one code in common; the other records must not show up as copies.
    ASSERT_TRUE(conn().Execute(QStringLiteral("Update EquipMent Set Code='X1' Where ID In (2,5)")));
    // The condition is a whole statement, and the list builder runs it as it stands. found() reads
    // the ID column, so the statement has to return it, and both copies must be listed, not just
    // the later one.
    const ListCond st = mdlDoc::SameRecordsStatement(QStringLiteral("EquipMent"), QStringLiteral("Code"));
    EXPECT_TRUE(st.text.startsWith(QStringLiteral("SELECT")));
    EXPECT_EQ(found(st), (QList<qint64>{2, 5}));
}

VR_INSTANTIATE_DB_TEST(ListSearchTest);
