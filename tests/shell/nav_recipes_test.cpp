// The navigation commands as data: which window each id opens, with which calls, how it shows, and
// which ids depend on the data version or do nothing.
#include "shell/nav_recipe.h"

#include <gtest/gtest.h>

#include <algorithm>

using mdlNav::NavCall;
using mdlNav::NavContext;
using mdlNav::NavRecipe;
using mdlNav::RecipeOf;

namespace {

// Checks the lookup that turns a command id, two optional values and a context into a recipe, and
// reads only the data it returns. One helper builds a fixed context and another writes a recipe's
// calls as one line of text, so that names, arguments and order are compared in a single string.
// Hand-picked cases cover the optional values and the fields outside the calls. A second table
// with a row per id, joined with the worklists and the ids without effect, is then matched against
// the list of known ids, so a command added or dropped on one side only fails the test.
const QVariant none;

// The default version 25 is the lowest one tested at which 1082 and 1085 take their newer kinds,
// 72 and 82. The call texts of both big tables are written for these values, so a changed default
// means changed rows.
NavContext context(int dbVer = 25) {
    NavContext c;
    c.dbVer = dbVer;
    c.sysVer = 7;
    c.userName = QStringLiteral("Li");
    c.showDebug = 1;
    // The comma is part of one string argument. In the report rows "Init(1,AnlyListEx,38,30,true)"
    // therefore stands for four arguments, not five.
    c.rptStrIndex = QStringLiteral("38,30");
    return c;
}

// Writes each call as name(arg,arg) in recipe order, with a space between calls. An empty list
// gives an empty string, and a call without arguments keeps its brackets, as in "InitAuth()".
// Values go through toString without quotes or types, so the number 1 and the string "1" look the
// same in the expected texts.
QString show(const QList<NavCall>& calls) {
    QStringList out;
    for (const NavCall& c : calls) {
        QStringList args;
        // An invalid QVariant is written as "none", while a valid empty string leaves nothing
        // between the commas. "Init(none,1,0,0,)" thus has five arguments: the first is absent and
        // the last is an empty text.
        for (const QVariant& a : c.args)
            args << (a.isValid() ? a.toString() : QStringLiteral("none"));
        out << c.name + QLatin1Char('(') + args.join(QLatin1Char(',')) + QLatin1Char(')');
    }
    return out.join(QLatin1Char(' '));
}

// One command with its optional values and everything expected of the recipe. An empty window
// means that the recipe names none, as for 1248, and an extraRight of 0 means that no further
// right is asked for.
struct Case {
    long id;
    QVariant wParam, lParam;
    const char* window;
    const char* calls;
    bool newInstance, modal;
    long extraRight;
};

} // namespace

// Covers one or more ids of each group and, above all, what the optional values change, which the
// full table further down leaves out because it passes both as absent.
TEST(NavRecipes, EachIdOpensItsWindowWithItsCallsAndModality) {
    // The same id appears again where a value alters the recipe. For 1077 a text is read as a
    // leading number and rounded, so "12.6x" gives 13 with false, while "abc" gives -1 with true,
    // just like an absent value. For 1242 the word "HideProp" puts SetShowProp(false) between Init
    // and SetMsgID. For 1246 a field name leaves the key argument empty but turns the last
    // argument from true to false.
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
        // The id alone would not tell the rows apart, since 1077 occurs four times, so the first
        // optional value is added to the failure message.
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
    // 1517 gets its field from its own table row, without an optional value. Its call text has an
    // empty key, so the field is visible only here and not in the compared calls.
    EXPECT_EQ(RecipeOf(1517, none, none, context()).listField, QStringLiteral("Custom2"));
    EXPECT_TRUE(RecipeOf(1246, none, none, context()).listField.isEmpty());
    // Only numbered order lists write the list number.
    EXPECT_EQ(RecipeOf(1608, none, none, context()).settingValue, QStringLiteral("32"));
    // The setting repeats the list number of the call: 1608 opens with "Init(none,32)" and writes
    // 32. 1473 opens with InitAuth(), which carries no number, and so names no setting.
    EXPECT_EQ(RecipeOf(1608, none, none, context()).settingName, QStringLiteral("OrderListIndex"));
    EXPECT_TRUE(RecipeOf(1473, none, none, context()).settingName.isEmpty());
    // The configuration row each window needs.
    EXPECT_EQ(RecipeOf(1221, none, none, context()).kindTable, QStringLiteral("OrderList"));
    // A copy of the usual context in which only sysVer differs, so the other table name for 1221
    // can come from nothing else. The values tried are 7 and 14; the point between them where the
    // table changes is not fixed by this test.
    NavContext newer = context();
    newer.sysVer = 14;
    EXPECT_EQ(RecipeOf(1221, none, none, newer).kindTable, QStringLiteral("DBTblList"));
    EXPECT_EQ(RecipeOf(1470, none, none, context()).kindTable, QStringLiteral("TypeList"));
    // The row number is the first argument of InitEx, 402, and not the message id, which for 1470
    // is 1476.
    EXPECT_EQ(RecipeOf(1470, none, none, context()).kindID, 402);
    // 1714 opens with Init and a module number instead of InitEx with a record kind, and its
    // configuration row comes from another table accordingly.
    EXPECT_EQ(RecipeOf(1714, none, none, context()).kindTable, QStringLiteral("SoftParm"));
    EXPECT_EQ(RecipeOf(1418, none, none, context()).kindTable, QStringLiteral("AnlyList"));
}

// Fixes the boundary between versions 24 and 25 from both sides. A version of 0 counts as old and
// 40 as new, so the choice is a comparison and not a match on single versions.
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
        // Argument positions count from 0: in "Init(none,72,0,0,)" position 1 is 72. toLongLong
        // gives 0 for a value that is not a number, and no expected kind is 0, so a missing or
        // misplaced argument cannot pass.
        EXPECT_EQ(r.Arg(QStringLiteral("Init"), 1).toLongLong(), c.kind);
        // The kind is held twice, as a call argument and as the key of the configuration row. Both
        // have to follow the version together, or the window would open one kind with the
        // configuration of another.
        EXPECT_EQ(r.kindID, c.kind);
        EXPECT_EQ(r.Arg(QStringLiteral("SetMsgID"), 0).toLongLong(), c.id);
    }
    // No other command changes with the version.
    for (long id : mdlNav::KnownIds()) {
        // These two differ between 24 and 25 by design. For the rest the call texts at both
        // versions must be equal, so a new command that depends on the version has to be named
        // here and given cases above.
        if (id == 1082 || id == 1085) continue;
        EXPECT_EQ(show(RecipeOf(id, none, none, context(24)).calls),
                  show(RecipeOf(id, none, none, context(25)).calls))
            << id;
    }
}

TEST(NavRecipes, TheKnownIdsAndThoseWithoutEffect) {
    const QList<long> known = mdlNav::KnownIds();
    // The total is 149 rows of the full table, 3 worklists, 46 ids without effect and 15076.
    // Adding a command changes this number as well as the table or the count it belongs to.
    EXPECT_EQ(known.size(), 199); // with the depreciation list (15076)
    int noOps = 0;
    for (long id : known)
        if (RecipeOf(id, none, none, context()).kind == NavRecipe::NoOp) ++noOps;
    // An id without effect is still a known id, which sets it apart from an unknown one. Giving
    // one of these a window lowers this count and calls for a row in the full table.
    EXPECT_EQ(noOps, 46);
    for (long id : {1175L, 1826L, 1219L, 1433L, 1540L, 1550L, 1619L, 1811L, 1825L, 1830L, 1833L, 1855L})
        EXPECT_EQ(RecipeOf(id, none, none, context()).kind, NavRecipe::NoOp) << id;
    // Several of these lie right beside ids of the list above: 1539 before 1540, 1551 after 1550,
    // 1810 before 1811, 1829 before 1830, 1834 after 1833 and 1856 after 1855. A range that
    // reaches one id too far therefore fails here.
    for (long id : {0L, 1000L, 1829L, 1539L, 1551L, 1810L, 1834L, 1856L, 1199L, 57665L, -5L})
        EXPECT_EQ(RecipeOf(id, none, none, context()).kind, NavRecipe::Unknown) << id;
    // The order-form table is complete: 41 ids, each a new order window.
    int orders = 0;
    for (long id : known)
        if (RecipeOf(id, none, none, context()).window == QLatin1String("dlgOrder")) ++orders;
    // Counts by window over all known ids, so an order form added without a row in the table below
    // is noticed here too.
    EXPECT_EQ(orders, 41);
}

// The name goes into a condition text, so the quote in O'Li has to be doubled to O''Li; left
// single, it would end the literal early. The comma on each side of the searched name keeps Li
// from matching inside Lin.
TEST(NavRecipes, TheWorklistsOfTheUserMatchWholeNamesQuotedAsValues) {
    NavContext c = context();
    c.userName = QStringLiteral("O'Li");
    // The condition puts a comma before the column's list and searches for the name between
    // commas. A list "Wang,O'Li," becomes ",Wang,O'Li," and contains ",O'Li,", while "O'Lin," does
    // not match. Names in the column must thus be followed by a comma to be found.
    const NavRecipe waiting = RecipeOf(1431, none, none, c);
    EXPECT_TRUE(waiting.newInstance);
    EXPECT_EQ(
        show(waiting.calls),
        QStringLiteral("SetShowNav(false) SetShowProp(false) SetShowTree(1) InitEx(4213,DBTblList,none) "
                       "SetSqlCont(InStr(',' & nextauthman, ',O''Li,')>0 And ParentID=0) SetAuthState(1) "
                       "SetAuthAuthBatch(1) SetShowProp(true)"));
    // Here the column holds a single name, so a plain comparison replaces the search in a list.
    // The first four calls are the same as for 1431.
    const NavRecipe mine = RecipeOf(1434, none, none, c);
    EXPECT_EQ(
        show(mine.calls),
        QStringLiteral("SetShowNav(false) SetShowProp(false) SetShowTree(1) InitEx(4213,DBTblList,none) "
                       "SetShowNav(true) SetSqlCont(BillMan='O''Li' And ParentID=0) SetAuthState(0) "
                       "SetAuthAuthBatch(1) SetShowProp(true)"));
    // SetShowNav occurs three times with changing values, and the condition starts with a space.
    // Both are part of the compared text, so merging the repeated calls or trimming the condition
    // fails the test.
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

namespace {

// As the case type above but without the optional values. The calls are a bare pointer, so the
// text behind it must outlive the row: either a literal or a text stored through the keep helper.
struct Row {
    long id;
    const char* window;
    const char* calls;
    bool newInstance, modal;
    long extraRight;
};

// Every id of the three tables, row by row, with both optional values absent: the order forms, the
// order lists, the record lists, the lookup lists, type settings, reports, new records, dialogs and
// sibling programs. The worklists (1431, 1434, 1435) depend on the user and have a test of their own.
QList<Row> everyRow() {
    QList<Row> rows;
    // Pairs of command id and order kind. A kind may belong to several commands, as 31 does to
    // 1056 and 1381, so only the id is unique. The entries for 1082 and 1085 hold for data version
    // 25.
    const std::pair<long, long> orders[] = {
        {1047, 52},   {1049, 54},   {1051, 55},   {1056, 31},   {1063, 61},   {1064, 62},   {1079, 35},
        {1080, 33},   {1081, 66},   {1082, 72},   {1083, 2},    {1084, 41},   {1085, 82},   {1086, 42},
        {1087, 43},   {1088, 45},   {1089, 65},   {1090, 51},   {1091, 53},   {1092, 58},   {1094, 57},
        {1095, 63},   {1221, 1},    {1268, 64},   {1381, 31},   {1382, 56},   {1400, 4881}, {1401, 4871},
        {1402, 4841}, {1403, 4831}, {1474, 7},    {1475, 8},    {1485, 6},    {1601, 2453}, {1602, 2451},
        {1603, 5},    {1604, 3},    {1605, 32},   {1611, 9},    {1612, 101},  {1613, 10},
    };
    // Static because the returned rows point into these texts after the function has ended. When
    // the list grows, its QByteArray objects may move, but their character data stays where it is,
    // so pointers handed out earlier remain valid.
    static QList<QByteArray> texts; // keeps the generated call texts alive
    auto keep = [](const QString& s) {
        texts << s.toUtf8();
        return texts.last().constData();
    };
    // The first arg call fills %1 and the next one %2. The pair 1049 and 54 gives
    // "Init(none,54,0,0,) SetMsgID(1049)".
    for (const auto& [id, kind] : orders)
        rows << Row{id, "dlgOrder", keep(QStringLiteral("Init(none,%1,0,0,) SetMsgID(%2)").arg(kind).arg(id)),
                    true, false, 0};
    // Where an extra right is set, it is the id of the order form of the same kind: list 7 needs
    // 1474, list 32 needs 1605 and list 1 needs 1221, as the pairs above show. List 9 has a form
    // too, 1611, but asks for no extra right.
    rows << Row{1076, "dlgFindOrder", "", false, false, 0}
         << Row{1473, "dlgFindOrder", "InitAuth() SetMsgID(1473)", false, false, 0}
         << Row{1606, "dlgFindOrder", "Init(none,9)", false, false, 0}
         << Row{1607, "dlgFindOrder", "Init(none,7)", false, false, 1474}
         << Row{1608, "dlgFindOrder", "Init(none,32)", false, false, 1605}
         << Row{1609, "dlgFindOrder", "Init(none,1)", false, false, 1221};
    // Record lists by record kind.
    rows << Row{1054, "dlgCustomer", "InitEx(122,DBTblList,none) SetMsgID(1054)", false, false, 1246}
         << Row{1220, "dlgCustomer", "InitEx(4139,DBTblList,none) SetMsgID(1220) SetShowNav(true)", false, false, 0}
         << Row{1310, "dlgCustomer", "InitEx(7016,DBTblList,none) SetMsgID(1310)", false, false, 0}
         << Row{1311, "dlgCustomer", "InitEx(7020,DBTblList,none) SetMsgID(1311)", false, false, 0}
         << Row{1313, "dlgCustomer", "InitEx(7019,DBTblList,none) SetMsgID(1313)", false, false, 0}
         << Row{1314, "dlgCustomer", "InitEx(7021,DBTblList,none) SetMsgID(1314)", false, false, 0}
         << Row{1315, "dlgCustomer", "InitEx(7018,DBTblList,none) SetMsgID(1315)", false, false, 0};
    // By type-list row, with their message ids.
    const long byRow[][3] = {{1316, 71, 1316},  {1470, 402, 1476}, {1476, 402, 1476}, {1477, 401, 1477},
                             {1479, 404, 1479}, {1493, 406, 1493}, {1495, 403, 1495}, {8111, 8111, 8111},
                             {1497, 414, 1497}, {1503, 407, 1503}, {1504, 408, 1504}, {1506, 409, 1506},
                             {1507, 410, 1507}, {1508, 404, 1508}, {1509, 411, 1509}, {1510, 412, 1510},
                             {1511, 413, 1511}, {1513, 416, 1513}, {1514, 417, 1514}, {1610, 78, 1610},
                             {1806, 415, 1806}};
    // The columns are command id, type-list row and message id. The last is kept apart because
    // 1470 opens row 402 with the message id of 1476, while 1479 and 1508 share row 404 and each
    // send their own.
    for (const auto& r : byRow)
        rows << Row{r[0], "dlgCustomer", keep(QStringLiteral("InitEx(%1,,none) SetMsgID(%2)").arg(r[1]).arg(r[2])),
                    false, false, 0};
    // Stands outside the loop because SetShowProp(true) comes between its two calls, and the
    // generated text has no place for it.
    rows << Row{1206, "dlgCustomer", "InitEx(610,,none) SetShowProp(true) SetMsgID(1206)", false, false, 0};
    // By module, and the new windows.
    rows << Row{1244, "dlgCustomer", "Init(7,none) SetMsgID(1244) SetShowProp(false)", false, false, 0}
         << Row{1312, "dlgCustomer", "Init(7,none) SetMsgID(1312) SetShowProp(true)", false, false, 0}
         << Row{1491, "dlgCustomer", "Init(82,none) SetShowProp(true) SetMsgID(1491) SetSqlCont()", false, false, 0}
         << Row{1704, "dlgCustomer", "Init(3,none) SetMsgID(1704)", false, false, 0}
         << Row{1714, "dlgCustomer", "Init(5,none) SetMsgID(1714)", false, false, 0}
         << Row{1242, "dlgCustomer", "Init(2,none) SetMsgID(1242) SetPropID(2)", true, false, 0}
         << Row{1243, "dlgCustomer", "Init(1,none) SetPropID(1) SetMsgID(1243) SetSqlCont()", true, false, 0}
         << Row{1432, "dlgCustomer", "InitEx(8164,DBTblList,none) SetMsgID(1711) SetShowProp(true) SetShowNav(true)",
                true, false, 0};
    // Lookup lists: key, detail table, navigation; message id 1246 always.
    const struct {
        long id;
        // Empty for 1516, 1517, 1518 and 1246, whose Init call carries no key.
        const char* key;
        const char* table;
        // Kept as text since it is pasted into the expected call, where a boolean argument is
        // written as true or false.
        const char* nav;
        bool modal;
        long extra;
    } lookups[] = {
        {1067, "82K", "Pub_TypeDetail", "false", false, 0},  {1071, "Bank", "Pub_TypeDetail", "true", false, 0},
        {1295, "71K", "Pub_TypeDetail", "true", false, 1246}, {1296, "72K", "Pub_TypeDetail", "true", false, 1246},
        {1297, "83K", "Pub_TypeDetail", "true", false, 0},   {1298, "81K", "Pub_TypeDetail", "true", false, 0},
        {1317, "131K", "GZ_GZSZ", "false", false, 0},        {1406, "82K", "Pub_TypeDetail", "false", false, 0},
        {1409, "141K", "Pub_TypeDetail", "false", false, 0}, {1410, "142K", "Pub_TypeDetail", "false", false, 0},
        {1416, "123K", "Pub_TypeDetail", "false", false, 0}, {1417, "124K", "Pub_TypeDetail", "false", false, 0},
        {1500, "197K", "Pub_TypeDetail", "false", true, 0},  {1516, "", "Pub_TypeDetail", "false", false, 0},
        {1517, "", "Pub_TypeDetail", "false", false, 0},     {1518, "", "Pub_TypeDetail", "false", false, 0},
        {1246, "", "Pub_TypeDetail", "true", false, 0},
    };
    // The three strings are filled in together. For 1317 this gives
    // "Init(131K,DbConn,GZ_GZSZ,false) SetMsgID(1246)".
    for (const auto& l : lookups)
        rows << Row{l.id, "dlgTypeSet",
                    keep(QStringLiteral("Init(%1,DbConn,%2,%3) SetMsgID(1246)")
                             .arg(QString::fromLatin1(l.key), QString::fromLatin1(l.table), QString::fromLatin1(l.nav))),
                    false, l.modal, l.extra};
    rows << Row{1218, "dlgTypeSetEx", "Init(79,none,0)", false, false, 0}
         << Row{1303, "dlgTypeSetEx", "Init(21,none,0)", false, false, 0}
         << Row{1355, "dlgTypeSetEx", "Init(27,none,0)", false, false, 0}
         << Row{1357, "dlgTypeSetEx", "Init(30,gDbSys,0) SetParm(1)", false, false, 0};
    // Reports; the variant's index list is "38,30" here.
    rows << Row{1237, "frmReport", "Init(1,AnlyListEx,38,30,true)", false, false, 0}
         << Row{1238, "frmReport", "Init(2,AnlyListEx,38,30,true)", false, false, 0}
         << Row{1239, "frmReport", "Init(3,AnlyListEx,38,30,true)", false, false, 0}
         << Row{1240, "frmReport", "Init(5,AnlyListEx,38,30,true)", false, false, 0}
         << Row{1309, "frmReport", "Init(2,AnlyList,38,30,true)", false, false, 0}
         << Row{1418, "frmReport", "Init(74,AnlyList,38,30,false)", false, false, 0}
         << Row{1404, "frmReport", "Init(583,AnlyList,5,true)", false, false, 0}
         << Row{1405, "frmReport", "Init(584,AnlyList,5,true)", false, false, 0}
         << Row{1656, "frmReport", "Init(315,AnlyList,,false) SetParm(1)", false, false, 0}
         << Row{1077, "ShowReport", "ShowReport(-1,true)", false, false, 0};
    // New records: table, kind, parent ID, table group, right id.
    const struct {
        long id;
        const char* table;
        long kind, parent;
        const char* group;
        // For most rows this is the id of the list that shows the new record's kind, such as 1506
        // or 1491; 0 stands for no right.
        long right;
    } adds[] = {
        {1478, "HT_SJSQD", 4088, 0, "", 1507},       {1486, "HT_FJ_ANLY", 4072, 0, "HTB", 1504},
        {1487, "HT_FJ_GQX", 4074, 0, "HTB", 1511},   {1488, "HT_FJ_SGFA", 4076, 0, "HTB", 1509},
        {1492, "HT_FJ_GXB", 4073, 0, "HTB", 1510},   {1494, "HT_FJ_DSQD", 4078, 0, "HTB", 0},
        {1498, "HT_FJ_GCZJ", 4080, 0, "HTB", 1513},  {1499, "HT_FJ_GSHY", 4081, 0, "HTB", 1506},
        {1501, "HTB", 4048, 0, "HT_Group", 1491},    {1502, "HT_FBJH", 4087, 0, "HTB", 1503},
        {1505, "HT_FJ_GSHY", 4081, -1, "HTB", 1506}, {1512, "HTB", 4104, -3, "HTB", 1491},
        {1804, "Equip_IOM", 6027, 0, "", 0},         {1805, "Equip_IOM", 6073, 0, "", 0},
    };
    // The placeholders are numbered in call order while the struct lists kind before parent, so
    // the arg calls must keep this sequence: parent, kind, table with group, right. For 1505 that
    // gives "ObjectAddEdit(2,-1,none,4081,HT_FJ_GSHY,,none,HTB,1506,none,0,0,0,0)". Swapping the
    // first two would exchange -1 and 4081.
    for (const auto& a : adds)
        rows << Row{a.id, "ObjectAddEdit",
                    keep(QStringLiteral("ObjectAddEdit(2,%1,none,%2,%3,,none,%4,%5,none,0,0,0,0)")
                             .arg(a.parent)
                             .arg(a.kind)
                             .arg(QString::fromLatin1(a.table), QString::fromLatin1(a.group))
                             .arg(a.right)),
                    false, true, 0};
    // Dialogs and tools.
    rows << Row{1031, "dlgSysLog", "Init(110)", false, false, 0}
         << Row{1293, "dlgSysLog", "Init(110)", false, false, 0}
         << Row{1073, "dlgPerm", "", false, true, 0}
         << Row{1249, "dlgPerm", "", false, false, 1249}
         << Row{1266, "dlgSysSet", "Init(01K)", false, false, 0}
         << Row{1292, "dlgPwd", "Init(DbConn,UserName,0)", false, true, 0}
         << Row{1294, "dlgSysInfo", "SetMsgID(1294)", false, false, 0}
         << Row{1308, "dlgWzdGZ", "Init(1)", false, false, 0}
         << Row{1245, "frmGoods", "Init(0,none,none) SetMsgID(1245)", false, false, 0}
         << Row{1906, "", "ToggleSysLock()", false, false, 0}
         << Row{1186, "", "ShowBackRestore(0,0)", false, false, 0}
         << Row{1247, "", "ShowBackRestore(0,0)", false, false, 0}
         << Row{1187, "", "ShowBackRestore(1,0)", false, false, 0}
         << Row{1248, "", "ShowBackRestore(1,0)", false, false, 0}
         << Row{1419, "", "", false, false, 0};
    // Sibling programs: only 1711 has a window to fall back on.
    rows << Row{2, "", "", false, false, 0} << Row{3, "", "", false, false, 0}
         << Row{1711, "dlgCustomer", "Init(34,none) SetAuthState(2) SetMsgID(1711)", false, false, 0}
         << Row{1712, "", "", false, false, 0} << Row{1713, "", "", false, false, 0};
    return rows;
}

} // namespace

// Compares every row first and then proves the table complete. The ids seen are gathered, joined
// with those that have no row, and must equal the known ids without a gap or a repeat.
TEST(NavRecipes, EveryRowOfTheThreeTablesOpensWhatItsRowSays) {
    const QList<Row> rows = everyRow();
    QList<long> ids;
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.id);
        const NavRecipe r = RecipeOf(row.id, none, none, context());
        EXPECT_EQ(r.id, row.id);
        EXPECT_EQ(r.window, QString::fromLatin1(row.window));
        EXPECT_EQ(show(r.calls), QString::fromUtf8(row.calls));
        EXPECT_EQ(r.newInstance, row.newInstance);
        EXPECT_EQ(r.modal, row.modal);
        EXPECT_EQ(r.extraRight, row.extraRight);
        ids << row.id;
    }
    // With the three worklists and the 46 without effect, the tables cover every known id.
    ids << 1431 << 1434 << 1435;
    // Ids without effect are taken from the lookup itself and not from a list. If one of them also
    // had a row above, it would be in the collection twice and be caught by the duplicate check.
    for (long id : mdlNav::KnownIds())
        if (RecipeOf(id, none, none, context()).kind == NavRecipe::NoOp) ids << id;
    // Sorting has to come first: adjacent_find sees only equal neighbours, and the final
    // comparison goes element by element. That comparison also requires KnownIds to return its ids
    // in ascending order.
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end()) << "an id listed twice";
    // 149 rows, 3 worklists and 46 ids without effect.
    EXPECT_EQ(ids.size(), 198);
    QList<long> known = mdlNav::KnownIds();
    // This id has no row in the table, so it is taken out of the copy before the comparison; 199
    // known ids leave 198.
    known.removeOne(15076); // the workbench's depreciation list
    EXPECT_EQ(ids, known);
}

TEST(NavRecipes, SiblingProgramsAreStartedAsTheirRowsSay) {
    const struct {
        long id;
        bool testsFile; // looked for, started minimised; otherwise opened without looking
    } cases[] = {{2, false}, {3, false}, {1711, true}, {1712, true}, {1713, true}};
    QStringList programs;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        const NavRecipe r = RecipeOf(c.id, none, none, context());
        // The kind stays Sibling for 1711 although its recipe also names a window and calls, so
        // code that acts on a recipe cannot take a filled window to mean an ordinary command.
        EXPECT_EQ(r.kind, NavRecipe::Sibling);
        EXPECT_FALSE(r.program.isEmpty());
        EXPECT_EQ(r.programMinimised, c.testsFile);
        programs << r.program;
    }
    // Removes repeats in place, so a size of 5 afterwards means that no two ids shared a program
    // name.
    programs.removeDuplicates();
    EXPECT_EQ(programs.size(), 5); // each id its own program file
    // The dialogs with an action of their own.
    EXPECT_EQ(RecipeOf(1419, none, none, context()).kind, NavRecipe::ShareFolder);
    // The kind carries what the window cannot: 1906 and 1187 name no window, and 1419 has neither
    // window nor calls, so its kind alone sets it apart from an id without effect.
    EXPECT_EQ(RecipeOf(1906, none, none, context()).kind, NavRecipe::SysLock);
    EXPECT_EQ(RecipeOf(1187, none, none, context()).kind, NavRecipe::BackRestore);
    EXPECT_EQ(RecipeOf(1292, none, none, context()).kind, NavRecipe::Pwd);
    EXPECT_EQ(RecipeOf(1031, none, none, context()).kind, NavRecipe::SysLog);
    EXPECT_EQ(RecipeOf(1357, none, none, context()).kind, NavRecipe::TypeSetEx);
    EXPECT_EQ(RecipeOf(1500, none, none, context()).kind, NavRecipe::LookupList);
}
