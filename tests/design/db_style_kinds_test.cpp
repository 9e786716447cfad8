// Where the kinds live, the new style ID, and adding and deleting styles as one transaction.
#include "design/kind_styles.h"
#include "design_fixture.h"
#include "shell/nav_recipe.h"
#include "support/fail_each_statement.h"

namespace designtest {
namespace {

// Pins down which tables hold a kind's list, fields and templates, how a new style's ID is formed,
// and that adding or deleting a style happens whole or not at all. The KindTables tests need only
// version numbers. The KindStyles tests work on the configuration database, where a style is a
// child row of its base kind with its own GridList and GridDisp rows; they compare row counts
// before and after, also while one statement after another is made to fail.
TEST(KindTables, OrderKindsMoveToTheSharedTablesAtVersion14) {
    struct Case {
        int version;
        const char *list, *field, *rpt;
    };
    // 13 and 14 sit on either side of the switch; 0 and 25 show that nothing else changes further
    // out.
    const Case cases[] = {{0, "OrderList", "OrderField", "OrderDftRpt"},
                          {13, "OrderList", "OrderField", "OrderDftRpt"},
                          {14, "DBTblList", "DBTblField", "DBTblDftRpt"},
                          {25, "DBTblList", "DBTblField", "DBTblDftRpt"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        const mdlKind::KindTables t = mdlKind::OrderKindTables(c.version);
        EXPECT_EQ(t.list, QLatin1String(c.list));
        EXPECT_EQ(t.field, QLatin1String(c.field));
        EXPECT_EQ(t.dftRpt, QLatin1String(c.rpt));
    }
    const mdlKind::KindTables rec = mdlKind::RecordKindTables();
    EXPECT_EQ(rec.list, QLatin1String("DBTblList"));
    EXPECT_EQ(rec.field, QLatin1String("DBTblField"));
    EXPECT_EQ(rec.dftRpt, QLatin1String("DBTblDftRpt"));
}

TEST(KindTables, TheOrderWindowsFollowTheConfigurationDataVersion) {
    // The session is global, so it is put back by hand at the end. The checks are EXPECT, not
    // ASSERT, because a fatal one would return before that.
    const SessionRecord kept = gSession;
    // The two versions lie on opposite sides of 14, and swap sides in the second half, so reading
    // the wrong one fails both times.
    gSession.SysVer = 15; // the configuration version decides nothing here
    gSession.SysDBVer = 13;
    EXPECT_EQ(mdlNav::NavContext::FromSession().sysVer, 13);
    gSession.SysVer = 7;
    gSession.SysDBVer = 14;
    EXPECT_EQ(mdlNav::NavContext::FromSession().sysVer, 14);
    gSession = kept;
}

class KindStyles : public DesignTest {
protected:
    // Adds the list row alone, with GridType equal to the ID; such a kind has no GridList or
    // GridDisp rows.
    void addKind(long id, long parent) {
        execCfg(QStringLiteral(
                    "Insert Into DBTblList (ID, GridType, ParentID, SoftID, Caption) Values (?, ?, ?, 2, ?)"),
                {qlonglong(id), qlonglong(id), qlonglong(parent), QStringLiteral("样式")});
    }
    // A complete style counts 2 + disp: one list row, one GridList row and its GridDisp rows.
    // Fields and templates are not included and are counted separately.
    long long rowsOf(long id) {
        return count(QStringLiteral("DBTblList"), QStringLiteral("ID=?"), {qlonglong(id)}) +
               count(QStringLiteral("GridList"), QStringLiteral("GridType=?"), {qlonglong(id)}) +
               count(QStringLiteral("GridDisp"), QStringLiteral("GridType=?"), {qlonglong(id)});
    }
};

TEST_P(KindStyles, NewIDsFollowTheBaseDigitsAndTheFirstFreeSerial) {
    struct Case {
        const char* name;
        long base;
        std::vector<std::pair<long, long>> existing; // kinds (ID, ParentID) added first
        long expected;
    };
    // The base is filled up with zeros to four digits and a two-digit serial follows: 12 gives
    // 1200 and 01, 5101 gives 5101 and 01. Gaps are not refilled. The results fit a serial that
    // starts at the number of children plus one and moves on while taken: with only 120002 left,
    // 02 is taken, so 03 comes out.
    const Case cases[] = {
        {"first style of 12", 12, {}, 120001},
        {"second style of 12", 12, {{120001, 12}}, 120002},
        {"01 deleted, 02 left", 12, {{120002, 12}}, 120003},
        {"01 and 03 present", 12, {{120001, 12}, {120003, 12}}, 120004},
        {"four digits", 5101, {}, 510101},
        {"one digit", 5, {}, 500001},
        {"five digits refused", 12345, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Styles left by the case before would shift the next serial, so each case starts without
        // them.
        execCfg(QStringLiteral("Delete From DBTblList Where ID>99999 Or ParentID In (12, 5, 5101)"));
        for (const auto& [id, parent] : c.existing)
            addKind(id, parent);
        EXPECT_EQ(mdlDesign::NewStyleID(cfg(), QStringLiteral("DBTblList"), c.base), c.expected);
    }
}

TEST_P(KindStyles, AStyleCopiesTheBaseRowsUnderItsNewID) {
    const long long disp = count(QStringLiteral("GridDisp"), QStringLiteral("GridType=12"), {});
    // With no rows to copy, the comparisons of counts below would hold without proving anything.
    ASSERT_GT(disp, 0);
    QString error;
    EXPECT_EQ(mdlDesign::GenNewType(cfg(), QStringLiteral("DBTblList"), QStringLiteral("12"), &error),
              120001);
    EXPECT_EQ(cfgScalar(QStringLiteral("Select ParentID From DBTblList Where ID=120001")).toInt(), 12);
    EXPECT_EQ(cfgScalar(QStringLiteral("Select GridType From DBTblList Where ID=120001")).toInt(), 120001);
    EXPECT_EQ(cfgScalar(QStringLiteral("Select Caption From DBTblList Where ID=120001")),
              cfgScalar(QStringLiteral("Select Caption From DBTblList Where ID=12")));
    EXPECT_EQ(count(QStringLiteral("GridList"), QStringLiteral("GridType=120001"), {}), 1);
    EXPECT_EQ(count(QStringLiteral("GridDisp"), QStringLiteral("GridType=120001"), {}), disp);
    // The base still has its rows: they were copied, not moved.
    EXPECT_EQ(count(QStringLiteral("GridDisp"), QStringLiteral("GridType=12"), {}), disp);
    EXPECT_EQ(count(QStringLiteral("DBTblField"), QStringLiteral("ObjID=120001"), {}), 0);

    // A base of five digits is refused before anything is written.
    addKind(12345, 0);
    // The kind 12345 exists by now, so the 0 comes from its five digits and not from a missing
    // base row.
    EXPECT_EQ(mdlDesign::GenNewType(cfg(), QStringLiteral("DBTblList"), QStringLiteral("12345"), &error), 0);
    EXPECT_TRUE(error.contains(QStringLiteral("四位"))) << error.toStdString();
    EXPECT_EQ(count(QStringLiteral("DBTblList"), QStringLiteral("ParentID=12345"), {}), 0);
}

TEST_P(KindStyles, AFailedAddOrDeleteLeavesNothingHalfDone) {
    const long long disp = count(QStringLiteral("GridDisp"), QStringLiteral("GridType=12"), {});
    // Fail each statement of the add in turn: nothing of the style stays.
    long made = 0;
    const int failed = vrtest::FailEachStatementInTurn(
        cfg(),
        [&] {
            // Keeps the ID of the latest try while telling the helper whether it succeeded; 0
            // means failure.
            return (made = mdlDesign::GenNewType(cfg(), QStringLiteral("DBTblList"), QStringLiteral("12"))) !=
                   0;
        },
        [&](int) { ASSERT_EQ(rowsOf(120001), 0); }, 199);
    // Still the first serial, so the failed tries left no row behind that would have pushed it on.
    ASSERT_EQ(made, 120001);
    EXPECT_GE(failed, 3); // count, ID check, the copies
    EXPECT_EQ(rowsOf(120001), 2 + disp);

    // The new style has no field rows of its own, so a field and a template are added to give the
    // delete something to remove in those tables too.
    execCfg(QStringLiteral(
        "Insert Into DBTblField (GridType, ObjID, Row, Col, Code) Values (120001, 120001, 1, 2, 'Code')"));
    execCfg(QStringLiteral(
        "Insert Into DBTblDftRpt (ID, ObjID, OrderNo, FileName) Values (9901, 120001, 1, 'a')"));
    const auto tables = mdlKind::RecordKindTables();
    bool deleted = false;
    vrtest::FailEachStatementInTurn(
        cfg(), [&] { return deleted = mdlDesign::DeleteStyles(cfg(), tables, {120001}); },
        [&](int) {
            // After a failed delete the full count must be back, including rows removed before the
            // failing statement.
            ASSERT_EQ(rowsOf(120001), 2 + disp);
            ASSERT_EQ(count(QStringLiteral("DBTblField"), QStringLiteral("ObjID=120001"), {}), 1);
            ASSERT_EQ(count(QStringLiteral("DBTblDftRpt"), QStringLiteral("ObjID=120001"), {}), 1);
        },
        19);
    ASSERT_TRUE(deleted);
    EXPECT_EQ(rowsOf(120001), 0);
    EXPECT_EQ(count(QStringLiteral("DBTblField"), QStringLiteral("ObjID=120001"), {}), 0);
    EXPECT_EQ(count(QStringLiteral("DBTblDftRpt"), QStringLiteral("ObjID=120001"), {}), 0);
    // The base kind keeps everything.
    EXPECT_EQ(rowsOf(12), 2 + disp);
}

// Only the TEST_P cases depend on this; the KindTables tests are plain ones and run once.
VR_INSTANTIATE_DB_TEST(KindStyles);

} // namespace
} // namespace designtest
