// The navigation commands as data: which window each id opens, with which calls, how it shows, and
// which ids depend on the data version or do nothing.
#include "shell/nav_recipe.h"

#include <gtest/gtest.h>

using mdlNav::NavCall;
using mdlNav::NavContext;
using mdlNav::NavRecipe;
using mdlNav::RecipeOf;

namespace {

const QVariant none;

NavContext context(int dbVer = 25) {
    NavContext c;
    c.dbVer = dbVer;
    c.sysVer = 7;
    c.userName = QStringLiteral("Li");
    c.showDebug = 1;
    c.rptStrIndex = QStringLiteral("38,30");
    return c;
}

QString show(const QList<NavCall>& calls) {
    QStringList out;
    for (const NavCall& c : calls) {
        QStringList args;
        for (const QVariant& a : c.args)
            args << (a.isValid() ? a.toString() : QStringLiteral("none"));
        out << c.name + QLatin1Char('(') + args.join(QLatin1Char(',')) + QLatin1Char(')');
    }
    return out.join(QLatin1Char(' '));
}

struct Case {
    long id;
    QVariant wParam, lParam;
    const char* window;
    const char* calls;
    bool newInstance, modal;
    long extraRight;
};

} // namespace

TEST(NavRecipes, EachIdOpensItsWindowWithItsCallsAndModality) {
    const Case cases[] = {
        // Order forms: a new window per command, its kind and the command as message id.
        {1221, none, none, "dlgOrder", "Init(none,1,0,0,) SetMsgID(1221)", true, false, 0},
        {1400, none, none, "dlgOrder", "Init(none,4881,0,0,) SetMsgID(1400)", true, false, 0},
        {1381, none, none, "dlgOrder", "Init(none,31,0,0,) SetMsgID(1381)", true, false, 0},
        // Order lists: the shared list, an extra right for three of them.
        {1076, none, none, "dlgFindOrder", "", false, false, 0},
        {1473, none, none, "dlgFindOrder", "InitAuth() SetMsgID(1473)", false, false, 0},
        {1606, none, none, "dlgFindOrder", "Init(none,9)", false, false, 0},
        {1607, none, none, "dlgFindOrder", "Init(none,7)", false, false, 1474},
        {1609, none, none, "dlgFindOrder", "Init(none,1)", false, false, 1221},
        // Record lists by kind, type-list row and module.
        {1054, none, none, "dlgCustomer", "InitEx(122,DBTblList,none) SetMsgID(1054)", false, false, 1246},
        {1220, none, none, "dlgCustomer", "InitEx(4139,DBTblList,none) SetMsgID(1220) SetShowNav(true)",
         false, false, 0},
        {1470, none, none, "dlgCustomer", "InitEx(402,,none) SetMsgID(1476)", false, false, 0},
        {8111, none, none, "dlgCustomer", "InitEx(8111,,none) SetMsgID(8111)", false, false, 0},
        {1206, none, none, "dlgCustomer", "InitEx(610,,none) SetShowProp(true) SetMsgID(1206)", false, false,
         0},
        {1508, none, none, "dlgCustomer", "InitEx(404,,none) SetMsgID(1508)", false, false, 0},
        {1244, none, none, "dlgCustomer", "Init(7,none) SetMsgID(1244) SetShowProp(false)", false, false, 0},
        {1312, none, none, "dlgCustomer", "Init(7,none) SetMsgID(1312) SetShowProp(true)", false, false, 0},
        {1491, none, QStringLiteral("HTType=1"), "dlgCustomer",
         "Init(82,none) SetShowProp(true) SetMsgID(1491) SetSqlCont(HTType=1)", false, false, 0},
        {1714, none, none, "dlgCustomer", "Init(5,none) SetMsgID(1714)", false, false, 0},
        // New record list windows.
        {1242, QStringLiteral("HideProp"), none, "dlgCustomer",
         "Init(2,none) SetShowProp(false) SetMsgID(1242) SetPropID(2)", true, false, 0},
        {1242, none, none, "dlgCustomer", "Init(2,none) SetMsgID(1242) SetPropID(2)", true, false, 0},
        {1243, QStringLiteral("HideNav"), QStringLiteral("Code Like 'A%'"), "dlgCustomer",
         "Init(1,none) SetPropID(1) SetShowNav(false) SetMsgID(1243) SetSqlCont(Code Like 'A%')", true, false,
         0},
        {1243, none, none, "dlgCustomer", "Init(1,none) SetPropID(1) SetMsgID(1243) SetSqlCont()", true,
         false, 0},
        {1432, none, none, "dlgCustomer",
         "InitEx(8164,DBTblList,none) SetMsgID(1711) SetShowProp(true) SetShowNav(true)", true, false, 0},
        // Lookup lists: message id 1246 always, 1500 modal, two behind the lookup-lists right.
        {1067, none, none, "dlgTypeSet", "Init(82K,DbConn,Pub_TypeDetail,false) SetMsgID(1246)", false, false,
         0},
        {1071, none, none, "dlgTypeSet", "Init(Bank,DbConn,Pub_TypeDetail,true) SetMsgID(1246)", false, false,
         0},
        {1295, none, none, "dlgTypeSet", "Init(71K,DbConn,Pub_TypeDetail,true) SetMsgID(1246)", false, false,
         1246},
        {1317, none, none, "dlgTypeSet", "Init(131K,DbConn,GZ_GZSZ,false) SetMsgID(1246)", false, false, 0},
        {1500, none, none, "dlgTypeSet", "Init(197K,DbConn,Pub_TypeDetail,false) SetMsgID(1246)", false, true,
         0},
        {1246, none, none, "dlgTypeSet", "Init(,DbConn,Pub_TypeDetail,true) SetMsgID(1246)", false, false, 0},
        {1246, QStringLiteral("Department"), none, "dlgTypeSet",
         "Init(,DbConn,Pub_TypeDetail,false) SetMsgID(1246)", false, false, 0},
        // Type settings.
        {1218, none, none, "dlgTypeSetEx", "Init(79,none,0)", false, false, 0},
        {1357, none, none, "dlgTypeSetEx", "Init(30,gDbSys,0) SetParm(1)", false, false, 0},
        // Reports.
        {1237, none, none, "frmReport", "Init(1,AnlyListEx,38,30,true)", false, false, 0},
        {1418, none, none, "frmReport", "Init(74,AnlyList,38,30,false)", false, false, 0},
        {1404, none, none, "frmReport", "Init(583,AnlyList,5,true)", false, false, 0},
        {1656, none, none, "frmReport", "Init(315,AnlyList,,false) SetParm(1)", false, false, 0},
        {1077, none, none, "ShowReport", "ShowReport(-1,true)", false, false, 0},
        {1077, QStringLiteral("abc"), none, "ShowReport", "ShowReport(-1,true)", false, false, 0},
        {1077, QStringLiteral("12"), none, "ShowReport", "ShowReport(12,false)", false, false, 0},
        {1077, QStringLiteral("12.6x"), none, "ShowReport", "ShowReport(13,false)", false, false, 0},
        // New records: modal by the input window's own rule, with the parent ID and right id of the row.
        {1505, none, none, "ObjectAddEdit",
         "ObjectAddEdit(2,-1,none,4081,HT_FJ_GSHY,,none,HTB,1506,none,0,0,0,0)", false, true, 0},
        {1512, none, none, "ObjectAddEdit", "ObjectAddEdit(2,-3,none,4104,HTB,,none,HTB,1491,none,0,0,0,0)",
         false, true, 0},
        {1804, none, none, "ObjectAddEdit", "ObjectAddEdit(2,0,none,6027,Equip_IOM,,none,,0,none,0,0,0,0)",
         false, true, 0},
        // Dialogs and tools.
        {1293, none, none, "dlgSysLog", "Init(110)", false, false, 0},
        {1073, none, none, "dlgPerm", "", false, true, 0},
        {1249, none, none, "dlgPerm", "", false, false, 1249},
        {1292, none, none, "dlgPwd", "Init(DbConn,UserName,0)", false, true, 0},
        {1266, none, none, "dlgSysSet", "Init(01K)", false, false, 0},
        {1294, none, none, "dlgSysInfo", "SetMsgID(1294)", false, false, 0},
        {1308, none, none, "dlgWzdGZ", "Init(1)", false, false, 0},
        {1245, none, none, "frmGoods", "Init(0,none,none) SetMsgID(1245)", false, false, 0},
        {1248, none, none, "", "ShowBackRestore(1,0)", false, false, 0},
        {1247, none, none, "", "ShowBackRestore(0,0)", false, false, 0},
        {1906, none, none, "", "ToggleSysLock()", false, false, 0},
        // A sibling program's fallback.
        {1711, none, none, "dlgCustomer", "Init(34,none) SetAuthState(2) SetMsgID(1711)", false, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.id << " " << c.wParam.toString().toStdString());
        const NavRecipe r = RecipeOf(c.id, c.wParam, c.lParam, context());
        EXPECT_EQ(r.id, c.id);
        EXPECT_EQ(r.window, QString::fromLatin1(c.window));
        EXPECT_EQ(show(r.calls), QString::fromUtf8(c.calls));
        EXPECT_EQ(r.newInstance, c.newInstance);
        EXPECT_EQ(r.modal, c.modal);
        EXPECT_EQ(r.extraRight, c.extraRight);
    }
    // The lists of a field: its list is found when the command runs.
    EXPECT_EQ(RecipeOf(1246, QStringLiteral("Department"), none, context()).listField,
              QStringLiteral("Department"));
    EXPECT_EQ(RecipeOf(1517, none, none, context()).listField, QStringLiteral("Custom2"));
    EXPECT_TRUE(RecipeOf(1246, none, none, context()).listField.isEmpty());
    // Only numbered order lists write the list number.
    EXPECT_EQ(RecipeOf(1608, none, none, context()).settingValue, QStringLiteral("32"));
    EXPECT_EQ(RecipeOf(1608, none, none, context()).settingName, QStringLiteral("OrderListIndex"));
    EXPECT_TRUE(RecipeOf(1473, none, none, context()).settingName.isEmpty());
    // The configuration row each window needs.
    EXPECT_EQ(RecipeOf(1221, none, none, context()).kindTable, QStringLiteral("OrderList"));
    NavContext newer = context();
    newer.sysVer = 14;
    EXPECT_EQ(RecipeOf(1221, none, none, newer).kindTable, QStringLiteral("DBTblList"));
    EXPECT_EQ(RecipeOf(1470, none, none, context()).kindTable, QStringLiteral("TypeList"));
    EXPECT_EQ(RecipeOf(1470, none, none, context()).kindID, 402);
    EXPECT_EQ(RecipeOf(1714, none, none, context()).kindTable, QStringLiteral("SoftParm"));
    EXPECT_EQ(RecipeOf(1418, none, none, context()).kindTable, QStringLiteral("AnlyList"));
}

TEST(NavRecipes, TwoOrderCommandsFollowTheDataVersion) {
    const struct {
        long id;
        int dbVer;
        long kind;
    } cases[] = {{1082, 24, 71}, {1082, 25, 72}, {1082, 0, 71},
                 {1085, 24, 81}, {1085, 25, 82}, {1085, 40, 82}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.id << " at " << c.dbVer);
        const NavRecipe r = RecipeOf(c.id, none, none, context(c.dbVer));
        EXPECT_EQ(r.window, QStringLiteral("dlgOrder"));
        EXPECT_EQ(r.Arg(QStringLiteral("Init"), 1).toLongLong(), c.kind);
        EXPECT_EQ(r.kindID, c.kind);
        EXPECT_EQ(r.Arg(QStringLiteral("SetMsgID"), 0).toLongLong(), c.id);
    }
    // No other command changes with the version.
    for (long id : mdlNav::KnownIds()) {
        if (id == 1082 || id == 1085) continue;
        EXPECT_EQ(show(RecipeOf(id, none, none, context(24)).calls),
                  show(RecipeOf(id, none, none, context(25)).calls))
            << id;
    }
}

TEST(NavRecipes, TheKnownIdsAndThoseWithoutEffect) {
    const QList<long> known = mdlNav::KnownIds();
    EXPECT_EQ(known.size(), 199); // with the depreciation list (15076)
    int noOps = 0;
    for (long id : known)
        if (RecipeOf(id, none, none, context()).kind == NavRecipe::NoOp) ++noOps;
    EXPECT_EQ(noOps, 46);
    for (long id : {1175L, 1826L, 1219L, 1433L, 1540L, 1550L, 1619L, 1811L, 1825L, 1830L, 1833L, 1855L})
        EXPECT_EQ(RecipeOf(id, none, none, context()).kind, NavRecipe::NoOp) << id;
    for (long id : {0L, 1000L, 1829L, 1539L, 1551L, 1810L, 1834L, 1856L, 1199L, 57665L, -5L})
        EXPECT_EQ(RecipeOf(id, none, none, context()).kind, NavRecipe::Unknown) << id;
    // The order-form table is complete: 41 ids, each a new order window.
    int orders = 0;
    for (long id : known)
        if (RecipeOf(id, none, none, context()).window == QLatin1String("dlgOrder")) ++orders;
    EXPECT_EQ(orders, 41);
}

TEST(NavRecipes, TheWorklistsOfTheUserMatchWholeNamesQuotedAsValues) {
    NavContext c = context();
    c.userName = QStringLiteral("O'Li");
    const NavRecipe waiting = RecipeOf(1431, none, none, c);
    EXPECT_TRUE(waiting.newInstance);
    EXPECT_EQ(
        show(waiting.calls),
        QStringLiteral("SetShowNav(false) SetShowProp(false) SetShowTree(1) InitEx(4213,DBTblList,none) "
                       "SetSqlCont(InStr(',' & nextauthman, ',O''Li,')>0 And ParentID=0) SetAuthState(1) "
                       "SetAuthAuthBatch(1) SetShowProp(true)"));
    const NavRecipe mine = RecipeOf(1434, none, none, c);
    EXPECT_EQ(
        show(mine.calls),
        QStringLiteral("SetShowNav(false) SetShowProp(false) SetShowTree(1) InitEx(4213,DBTblList,none) "
                       "SetShowNav(true) SetSqlCont(BillMan='O''Li' And ParentID=0) SetAuthState(0) "
                       "SetAuthAuthBatch(1) SetShowProp(true)"));
    const NavRecipe acted = RecipeOf(1435, none, none, c);
    EXPECT_EQ(
        show(acted.calls),
        QStringLiteral("SetShowNav(false) SetShowProp(false) SetShowTree(1) InitEx(4213,DBTblList,none) "
                       "SetShowNav(true) SetBrowState(1) SetShowNav(false) "
                       "SetSqlCont( InStr(',' & AuthEdManList, ',O''Li,')>0 And ParentID=0) SetAuthState(0) "
                       "SetAuthAuthBatch(1) SetShowProp(true)"));
    // No worklist sets a message id.
    for (long id : {1431L, 1434L, 1435L})
        EXPECT_EQ(RecipeOf(id, none, none, c).Call(QStringLiteral("SetMsgID")), nullptr);
}
