// The list statement as a table of cases, each also run on the test's engine.
#include "data/grid_marks.h"
#include "platform/db/recordset.h"
#include "records/list/list_fixture.h"
#include "records/list/list_query.h"

#include <gtest/gtest.h>

using mdlDoc::BuildMainListSql;
using mdlDoc::ListCond;
using mdlDoc::MainListSource;

namespace {

// Rights given by the test: group scope of the equipment groups and the bill-man rule.
struct ScopeRights : mdlSystem::PermissionSource {
    QString groups = QStringLiteral("all");
    bool ownBillsOnly = false;
    int GetGroupPermBase(const QString& table) override {
        return table.compare(QLatin1String("Equip_Group"), Qt::CaseInsensitive) == 0 ? 150000 : 0;
    }
    QString GetGroupPermList(int, int) override { return groups; }
    // Position 5 is the only one the test can deny, and only while ownBillsOnly is set. The
    // operator argument is ignored, so flipping the flag between two calls switches the bill-man
    // rule on and off for the same source.
    bool IsOperDenied(int, int position) override { return ownBillsOnly && position == 5; }
    bool HasUserOperPerm(int, int, int) override { return true; }
};

MainListSource equipView() {
    MainListSource s;
    s.tableName = QStringLiteral("EquipMent");
    s.viewName = QStringLiteral("v_EquipMent");
    s.tableGroup = QStringLiteral("Equip_Group");
    s.tgField = QStringLiteral("GroupID");
    s.parentKey = QStringLiteral("GroupID");
    s.gridType = 6020;
    s.msgID = 16020;
    return s;
}

// With the view name gone but the group table and its field kept, the builder reads the table
// joined to its groups. The view would otherwise win, as the cases made from equipView show.
MainListSource equipJoin() {
    MainListSource s = equipView();
    s.viewName.clear();
    return s;
}

class ListQueryTest : public listtest::ListTest {
protected:
    // Returns the number of rows read, or -1 when the statement does not open, so a failure cannot
    // pass for an empty result. The IDs are appended in reading order to whatever the list already
    // holds; the count is taken after that walk.
    int rows(const mdlDoc::MainListSql& st, QList<qint64>* ids = nullptr) {
        auto rs = conn().OpenRecordsetP(st.sql, st.values);
        EXPECT_TRUE(rs) << st.sql.toStdString() << " " << conn().LastError().toStdString();
        if (!rs) return -1;
        if (ids)
            for (; !rs->EOF_(); rs->MoveNext())
                *ids << rs->Value(QStringLiteral("ID")).toLongLong();
        return rs->RecordCount();
    }
};

} // namespace

TEST_P(ListQueryTest, StatementsOfTheListAndWhatTheyRead) {
    ASSERT_NO_FATAL_FAILURE(equipment(120));
    ScopeRights rights;
    // The link keeps the address of this local, so the statements below have to be built while it
    // is alive.
    mdlLinks::Data().permissions = &rights;
    // The same layout order is needed in two spellings. The joined statements read M and G, which
    // both have an ID column, so their order has to name M; the view and the plain table take it
    // without a prefix.
    const QString sort = mdlGridEx::GetGridSortSQL(6020, true, QString());
    const QString sortM = mdlGridEx::GetGridSortSQL(6020, true, QStringLiteral("M"));
    ASSERT_FALSE(sort.isEmpty());

    struct Case {
        const char* name;
        MainListSource src;
        ListCond cond;
        int top;
        QString sql;
        int count; // rows the statement reads, -1: not run
    };
    // The order 6,5 is deliberate input: the expected text is In (6,5), so the builder must pass
    // the list on without sorting it.
    MainListSource nodes = equipJoin();
    nodes.nodeIndexs = QStringLiteral("6,5");
    // A preset brings its own bound value. It is appended behind the caller's condition, so its
    // value has to follow the caller's: "ID>? and UseState=?" binds 100 first and 在用 second.
    MainListSource preset = equipView();
    preset.sqlCont = ListCond(QStringLiteral("UseState=?"), {QStringLiteral("在用")});
    // Joining by ObjID also changes the names of the two group columns to ObjCode and ObjName,
    // while the join by ParentID below keeps GroupCode and GroupName.
    MainListSource objKind = equipJoin();
    objKind.tgField = QStringLiteral("ObjID");
    MainListSource otherKind = equipJoin();
    otherKind.tgField = QStringLiteral("ParentID");
    MainListSource table = equipView();
    table.viewName.clear();
    table.tableGroup.clear();
    // The group table is still set here. Without a field to join on, the builder falls back to the
    // plain table instead of writing an incomplete join.
    MainListSource noGroupField = equipJoin();
    noGroupField.tgField.clear();
    noGroupField.parentKey.clear();
    // The texts are compared to the letter, blanks included. This head ends in a blank and the
    // Where part starts with one, hence two in a row; "Select  *" likewise has two where "Top 50"
    // would stand.
    const QString joinHead = QStringLiteral("Select G.Code As GroupCode,G.Name As GroupName, M.* From "
                                            "EquipMent As M Left Join Equip_Group As G On "
                                            "G.ID=M.GroupID ");
    // A top of 50 changes the order as well as the number: the newest come first instead of the
    // layout's order. The join keeps that order but drops the Top, so it reads 120 rows where the
    // view reads 50. In the whole-statement case ID>100 leaves IDs 101 to 120, which is the count
    // of 20.
    const Case cases[] = {
        {"view, first load: the 50 newest",
         equipView(),
         {},
         50,
         QStringLiteral("Select Top 50 * From v_EquipMent Where 1=1 Order By ID desc"),
         50},
        {"view, later load: all, in the layout's order",
         equipView(),
         {},
         0,
         QStringLiteral("Select  * From v_EquipMent Where 1=1") + sort,
         120},
        {"no group table: the table",
         table,
         {},
         50,
         QStringLiteral("Select Top 50 * From EquipMent Where 1=1 Order By ID desc"),
         50},
        {"a group table without the records' group field: the table",
         noGroupField,
         {},
         0,
         QStringLiteral("Select  * From EquipMent Where 1=1") + sort,
         120},
        {"group join: no Top, newest first",
         equipJoin(),
         {},
         50,
         joinHead + QStringLiteral(" Where 1=1 Order By M.ID desc"),
         120},
        {"group join by ObjID", objKind, ListCond("ID<0"), 0,
         QStringLiteral("Select G.Code As ObjCode,G.Name As ObjName, M.* From EquipMent As M Left Join "
                        "Equip_Group As G On G.ID=M.ObjID  Where ID<0") +
             sortM,
         -1},
        {"group join by another column", otherKind, ListCond("M.ID<0"), 0,
         QStringLiteral(
             "Select G.Code As GroupCode,G.Name As GroupName, M.* From EquipMent As M Left Join "
             "Equip_Group As G On G.ID=M.ParentID  Where M.ID<0") +
             sortM,
         0},
        {"chosen groups", nodes, {}, 0, joinHead + QStringLiteral(" Where GroupID In (6,5)") + sortM, 40},
        {"a caller's condition replaces the groups", nodes, ListCond(QStringLiteral("M.ID<=?"), {10}), 0,
         joinHead + QStringLiteral(" Where M.ID<=?") + sortM, 10},
        {"'and' gets 1=1 in front", equipView(),
         ListCond(QStringLiteral("  and Code=? "), {QStringLiteral("E7")}), 0,
         QStringLiteral("Select  * From v_EquipMent Where  1=1 and Code=?") + sort, 1},
        {"'And' is used as it stands", equipView(), ListCond("And Code='E7'"), 0,
         QStringLiteral("Select  * From v_EquipMent Where And Code='E7'") + sort, -1},
        {"blanks are no condition", equipView(), ListCond("   "), 0,
         QStringLiteral("Select  * From v_EquipMent Where 1=1") + sort, 120},
        {"preset condition",
         preset,
         {},
         0,
         QStringLiteral("Select  * From v_EquipMent Where 1=1 and UseState=?") + sort,
         120},
        {"a whole statement runs as it stands, preset appended", preset,
         ListCond(QStringLiteral("select * from EquipMent where ID>?"), {100}), 0,
         QStringLiteral("select * from EquipMent where ID>? and UseState=?"), 20},
        {"a hostile value stays a value", equipView(),
         ListCond(QStringLiteral("Code=?"), {QStringLiteral("x' or '1'='1")}), 0,
         QStringLiteral("Select  * From v_EquipMent Where Code=?") + sort, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const mdlDoc::MainListSql st = BuildMainListSql(c.src, c.cond, c.top);
        EXPECT_EQ(st.sql, c.sql);
        // A count of -1 limits the case to the comparison of its text; 0 still runs the statement
        // and expects no rows.
        if (c.count >= 0) {
            EXPECT_EQ(rows(st), c.count);
        }
    }

    // The 50 newest, newest first.
    QList<qint64> ids;
    // The count alone would not show which rows were taken. Of the IDs 1 to 120 the newest 50 run
    // from 120 down to 120 - 50 + 1 = 71.
    rows(BuildMainListSql(equipView(), {}, 50), &ids);
    ASSERT_EQ(ids.size(), 50);
    EXPECT_EQ(ids.first(), 120);
    EXPECT_EQ(ids.last(), 71);
}

TEST_P(ListQueryTest, DataScopeOfTheUser) {
    ASSERT_NO_FATAL_FAILURE(equipment(30));
    ScopeRights rights;
    rights.groups = QStringLiteral("6");
    mdlLinks::Data().permissions = &rights;
    const QString sort = mdlGridEx::GetGridSortSQL(6020, true, QString());

    // A view held to the user's groups.
    mdlDoc::MainListSql st = BuildMainListSql(equipView(), {}, 0);
    // The right names group 6 only, yet the list in the statement is (6,0): the builder adds 0 to
    // the user's groups. The scope goes behind the 1=1 and in front of the order.
    EXPECT_EQ(st.sql, QStringLiteral("Select  * From v_EquipMent Where 1=1 and GroupID In (6,0)") + sort);
    EXPECT_EQ(rows(st), 10);
    // An approval list sees every group; so does a kind read from its table.
    MainListSource approval = equipView();
    approval.authState = 1;
    EXPECT_EQ(rows(BuildMainListSql(approval, {}, 0)), 30);
    EXPECT_EQ(rows(BuildMainListSql(equipJoin(), {}, 0)), 30);
    // A whole statement gets the scope appended too.
    st = BuildMainListSql(equipView(), ListCond(QStringLiteral("select * from v_EquipMent where ID<=?"), {9}),
                          0);
    // The scope is joined on with "and", after the statement's own where. Of the nine IDs the
    // bound value lets through, three are in the user's groups.
    EXPECT_EQ(st.sql, QStringLiteral("select * from v_EquipMent where ID<=? and GroupID In (6,0)"));
    EXPECT_EQ(rows(st), 3);

    // Kind 6082 lists only the user's own bills when position 5 is denied, whatever the state.
    MainListSource bills;
    bills.tableName = QStringLiteral("Equip_ZCIO");
    bills.gridType = 6082;
    bills.msgID = 16082;
    bills.authState = 1;
    // The quote in the name matters because this condition writes the name into the text instead
    // of binding it: O'Neil has to come out as 'O''Neil'. Only the condition is compared here, the
    // statement is not run.
    gSession.UserName = QStringLiteral("O'Neil");
    rights.ownBillsOnly = true;
    EXPECT_EQ(BuildMainListSql(bills, {}, 0).cond, QStringLiteral("1=1 and billman = 'O''Neil'"));
    rights.ownBillsOnly = false;
    EXPECT_EQ(BuildMainListSql(bills, {}, 0).cond, QStringLiteral("1=1"));
}

VR_INSTANTIATE_DB_TEST(ListQueryTest);
