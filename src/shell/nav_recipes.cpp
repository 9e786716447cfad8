// The navigation commands as data: for each id the window that serves it and the calls that set it
// up. Orders, order lists, record lists, lookup lists, type sets, reports, new records, dialogs,
// tools and sibling programs; the ids without effect.
#include "nav_recipe.h"

#include "app/kind_tables.h"
#include "app/session.h"
#include "app/soft_parm.h"
#include "core/text_convert.h"
#include "platform/db/sql_translate.h"

#include <algorithm>
#include <map>
#include <vector>

namespace mdlNav {

namespace {

using R = NavRecipe;
// An invalid QVariant stands for "none" in an argument list. It is not the same as an empty
// QString, which is a valid value, so the two must not be swapped in the calls below.
const QVariant kNone;

// Builds one step of a recipe. Nothing runs here: the window's opener later makes the calls in
// list order, so the order in which the functions below append them is part of the result.
NavCall call(const char* name, QVariantList args = {}) {
    return {QString::fromLatin1(name), std::move(args)};
}

// An absent parameter reads as empty text, so callers can compare it or pass it on without testing
// validity first.
QString text(const QVariant& v) {
    return v.isValid() ? v.toString() : QString();
}

// Order forms: the order kind of each id.
const std::map<long, long> kOrderKinds = {
    {1047, 52},   {1049, 54},   {1051, 55},   {1056, 31},   {1063, 61}, {1064, 62},  {1079, 35}, {1080, 33},
    {1081, 66},   {1083, 2},    {1084, 41},   {1086, 42},   {1087, 43}, {1088, 45},  {1089, 65}, {1090, 51},
    {1091, 53},   {1092, 58},   {1094, 57},   {1095, 63},   {1221, 1},  {1268, 64},  {1381, 31}, {1382, 56},
    {1400, 4881}, {1401, 4871}, {1402, 4841}, {1403, 4831}, {1474, 7},  {1475, 8},   {1485, 6},  {1601, 2453},
    {1602, 2451}, {1603, 5},    {1604, 3},    {1605, 32},   {1611, 9},  {1612, 101}, {1613, 10},
};

// Order lists: the extra right and the list number (0: none).
struct OrderListRow {
    // In the rows that have one, this is the command id of the order form whose kind equals
    // listNo: 1607 asks for 1474, which kOrderKinds maps to kind 7.
    long extraRight;
    // 0 means that orderListRecipe adds no Init call and no saved setting for the row.
    long listNo;
};
const std::map<long, OrderListRow> kOrderLists = {
    {1076, {0, 0}}, {1473, {0, 0}}, {1606, {0, 9}}, {1607, {1474, 7}}, {1608, {1605, 32}}, {1609, {1221, 1}},
};

// Shared record list by record kind. 15076: the depreciation list, whose first key books a month.
const std::map<long, long> kListByKind = {
    {1054, 122},  {1220, 4139}, {1310, 7016}, {1311, 7020},
    {1313, 7019}, {1314, 7021}, {1315, 7018}, {15076, 5076},
};

// Shared record list by type-list row: row and message id.
const std::map<long, std::pair<long, long>> kListByRow = {
    {1316, {71, 1316}},  {1470, {402, 1476}}, {1476, {402, 1476}}, {1477, {401, 1477}},
    {1479, {404, 1479}}, {1493, {406, 1493}}, {1495, {403, 1495}}, {8111, {8111, 8111}},
};

// The type-list windows whose message id is the command id.
const std::map<long, long> kTypeListWindows = {
    {1206, 610}, {1497, 414}, {1503, 407}, {1504, 408}, {1506, 409}, {1507, 410}, {1508, 404},
    {1509, 411}, {1510, 412}, {1511, 413}, {1513, 416}, {1514, 417}, {1610, 78},  {1806, 415},
};

// Lookup lists: key (or the field whose list it is), detail table, navigation.
struct LookupRow {
    // Each row fills either key or field, not both. With field set, key goes to Init empty and is
    // looked up when the command runs.
    const char* key;
    const char* field;
    // Empty selects the common table Pub_TypeDetail; a name here replaces it, as 1317 does.
    const char* table;
    bool nav;
};
const std::map<long, LookupRow> kLookupLists = {
    {1067, {"82K", "", "", false}},         {1071, {"Bank", "", "", true}},
    {1295, {"71K", "", "", true}},          {1296, {"72K", "", "", true}},
    {1297, {"83K", "", "", true}},          {1298, {"81K", "", "", true}},
    {1317, {"131K", "", "GZ_GZSZ", false}}, {1406, {"82K", "", "", false}},
    {1409, {"141K", "", "", false}},        {1410, {"142K", "", "", false}},
    {1416, {"123K", "", "", false}},        {1417, {"124K", "", "", false}},
    {1500, {"197K", "", "", false}},        {1516, {"", "Custom1", "", false}},
    {1517, {"", "Custom2", "", false}},     {1518, {"", "Custom3", "", false}},
};

// Type settings: type ID and whether it lives in the configuration database.
const std::map<long, std::pair<long, bool>> kTypeSets = {
    {1218, {79, false}},
    {1303, {21, false}},
    {1355, {27, false}},
    {1357, {30, true}},
};

// Reports: report ID, definitions table, index list ("" the variant's, "-" none), navigation.
struct ReportRow {
    // Goes both into the recipe's kindID and into the first argument of Init.
    long reportID;
    const char* table;
    // The empty text and "-" are markers that reportRecipe resolves; other text is passed to the
    // report as it stands.
    const char* index;
    bool nav;
};
const std::map<long, ReportRow> kReports = {
    {1237, {1, "AnlyListEx", "", true}},   {1238, {2, "AnlyListEx", "", true}},
    {1239, {3, "AnlyListEx", "", true}},   {1240, {5, "AnlyListEx", "", true}},
    {1309, {2, "AnlyList", "", true}},     {1418, {74, "AnlyList", "", false}},
    {1404, {583, "AnlyList", "5", true}},  {1405, {584, "AnlyList", "5", true}},
    {1656, {315, "AnlyList", "-", false}},
};

// New records: table, kind, parent ID, table group, right id.
struct NewRecordRow {
    // The table the record is created in. Rows may share it and differ in kind or parent: 1499 and
    // 1505 agree in everything but parentID, 0 against -1.
    const char* table;
    long kind;
    // Handed on unchanged, negative values included (-1 for 1505, -3 for 1512), so it must not be
    // treated as an unsigned key.
    long parentID;
    const char* group;
    // 0 where the row names no right; it is still passed, because the arguments of ObjectAddEdit
    // are positional.
    long rightID;
};
const std::map<long, NewRecordRow> kNewRecords = {
    {1478, {"HT_SJSQD", 4088, 0, "", 1507}},       {1486, {"HT_FJ_ANLY", 4072, 0, "HTB", 1504}},
    {1487, {"HT_FJ_GQX", 4074, 0, "HTB", 1511}},   {1488, {"HT_FJ_SGFA", 4076, 0, "HTB", 1509}},
    {1492, {"HT_FJ_GXB", 4073, 0, "HTB", 1510}},   {1494, {"HT_FJ_DSQD", 4078, 0, "HTB", 0}},
    {1498, {"HT_FJ_GCZJ", 4080, 0, "HTB", 1513}},  {1499, {"HT_FJ_GSHY", 4081, 0, "HTB", 1506}},
    {1501, {"HTB", 4048, 0, "HT_Group", 1491}},    {1502, {"HT_FBJH", 4087, 0, "HTB", 1503}},
    {1505, {"HT_FJ_GSHY", 4081, -1, "HTB", 1506}}, {1512, {"HTB", 4104, -3, "HTB", 1491}},
    {1804, {"Equip_IOM", 6027, 0, "", 0}},         {1805, {"Equip_IOM", 6073, 0, "", 0}},
};

// The sibling programs of the program folder.
const std::map<long, const char*> kSiblings = {
    {2, "vrlink2"}, {3, "vrlink3"}, {1711, "vrlink1711"}, {1712, "vrlink1712"}, {1713, "vrlink1713"},
};

// RecipeOf asks this before it looks at any table, so an id listed here has no effect there even
// if a table also holds it. The answer is a NoOp recipe, not an Unknown one, which is why KnownIds
// still reports these ids.
bool isNoOp(long id) {
    if (id == 1175 || id == 1826 || id == 1219 || id == 1433 || id == 1619 || id == 1623 || id == 1625 ||
        id == 1827 || id == 1828 || id == 1841 || id == 1842)
        return true;
    // Both ends of each range belong to it: 1540 to 1550 covers eleven ids.
    return (id >= 1540 && id <= 1550) || (id >= 1811 && id <= 1825) || (id >= 1830 && id <= 1833) ||
           (id >= 1851 && id <= 1855);
}

// The common base of the record list recipes: it names the window and the kind but adds no calls.
// The callers below add the Init or InitEx that fits their table, then their own settings.
R sharedList(long id, const QString& table, long kindID) {
    R r;
    r.kind = R::Window;
    r.id = id;
    r.window = QStringLiteral("dlgCustomer");
    r.kindTable = table;
    r.kindID = kindID;
    return r;
}

// A list whose kind is a DBTblList record. For 1310 the result is InitEx(7016, "DBTblList", none),
// with the same table and number in kindTable and kindID.
R byKind(long id, long kind) {
    R r = sharedList(id, QStringLiteral("DBTblList"), kind);
    // QVariant has no constructor for long, so a bare long would be ambiguous; fromValue stores it
    // as a long. Plain int literals elsewhere need no such wrapping.
    r.calls << call("InitEx", {QVariant::fromValue(kind), QStringLiteral("DBTblList"), kNone});
    return r;
}

// A list described by a TypeList row. Unlike byKind, the table argument of InitEx is left empty
// and TypeList appears just in kindTable.
R byRow(long id, long row) {
    R r = sharedList(id, QStringLiteral("TypeList"), row);
    r.calls << call("InitEx", {QVariant::fromValue(row), QString(), kNone});
    return r;
}

// A list of a SoftParm module. It uses Init, which takes the module and no table name, where the
// other two builders use InitEx.
R byModule(long id, long module) {
    R r = sharedList(id, QStringLiteral("SoftParm"), module);
    r.calls << call("Init", {QVariant::fromValue(module), kNone});
    return r;
}

// A new record of the main window's equipment shortcuts: kind, table, parent group and right.
R mainNewRecord(long id, long kind, const char* table, long parentID, long rightID) {
    R r;
    r.kind = R::Window;
    r.id = id;
    r.window = QStringLiteral("ObjectAddEdit");
    r.modal = true;
    r.kindTable = QStringLiteral("DBTblList");
    r.kindID = kind;
    // The arguments are positional and follow the same layout as in newRecordRecipe: parent
    // second, kind fourth, table fifth, group eighth, right ninth. The group stays empty here.
    // Change both places together.
    r.calls << call("ObjectAddEdit", {2, QVariant::fromValue(parentID), kNone, QVariant::fromValue(kind),
                                      QString::fromLatin1(table), QString(), kNone, QString(),
                                      QVariant::fromValue(rightID), kNone, 0, 0, 0, 0});
    return r;
}

// Opens a new order of the given kind, in a window of its own each time so that several orders can
// be open at once. Id 1047 has kind 52 and gives Init(none, 52, 0, 0, "") followed by
// SetMsgID(1047).
R orderRecipe(long id, long kind, const NavContext& c) {
    R r;
    r.kind = R::Window;
    r.id = id;
    r.window = QStringLiteral("dlgOrder");
    r.newInstance = true;
    // The table that describes order kinds depends on the system database version, so it is asked
    // for and not written out here.
    r.kindTable = mdlKind::OrderKindTables(c.sysVer).list;
    r.kindID = kind;
    r.calls << call("Init", {kNone, QVariant::fromValue(kind), 0, 0, QString()})
            << call("SetMsgID", {QVariant::fromValue(id)});
    return r;
}

// Builds the order search window. For 1607 the recipe asks for the extra right 1474, calls
// Init(none, 7) and carries the setting OrderListIndex with the value "7". For 1076 it has no
// calls at all.
R orderListRecipe(long id, const OrderListRow& row) {
    R r;
    r.kind = R::Window;
    r.id = id;
    r.window = QStringLiteral("dlgFindOrder");
    r.extraRight = row.extraRight;
    // 1473 has list number 0 and so gets no Init below; InitAuth is its set-up call instead.
    if (id == 1473) r.calls << call("InitAuth") << call("SetMsgID", {1473});
    if (row.listNo > 0) {
        r.calls << call("Init", {kNone, QVariant::fromValue(row.listNo)});
        r.settingName = QStringLiteral("OrderListIndex");
        r.settingValue = QString::number(row.listNo);
    }
    return r;
}

// The approval worklists of the user: 1431 waiting for the user, 1434 made by the user, 1435 acted on.
R worklist(long id, const NavContext& c) {
    // All three worklists show kind 4213 and differ in their condition, approval state and panes.
    R r = sharedList(id, QStringLiteral("DBTblList"), 4213);
    r.newInstance = true;
    // 1 for 1431 alone; 1434 and 1435 share mode 0 and are told apart further down. The value is
    // also the argument of SetAuthState.
    const int mode = id == 1431 ? 1 : 0;
    // The navigation and property panes are switched off ahead of InitEx. The property pane is
    // switched on again by the last call of the recipe, after the condition is set.
    r.calls << call("SetShowNav", {false}) << call("SetShowProp", {false}) << call("SetShowTree", {1})
            << call("InitEx", {4213, QStringLiteral("DBTblList"), kNone});
    QString condition;
    if (mode == 1) {
        condition = NameInListCondition(QStringLiteral("nextauthman"), c.userName);
    } else {
        // The user name becomes part of the SQL text, so it goes through SqlQuote; a quote mark
        // inside a name would otherwise end the literal early.
        condition = QStringLiteral("BillMan=") + vdb::SqlQuote(c.userName);
        r.calls << call("SetShowNav", {true});
        if (id == 1435) {
            // Replaces the BillMan condition, it does not narrow it: 1435 lists what the user
            // acted on, whoever made it. Its SetShowNav calls run false, true, false, so the last
            // one leaves the pane off.
            condition =
                QStringLiteral(" ") + NameInListCondition(QStringLiteral("AuthEdManList"), c.userName);
            r.calls << call("SetBrowState", {1}) << call("SetShowNav", {false});
        }
    }
    // Appended to whichever condition was chosen. None of them contains an Or; one that did would
    // need brackets, since And binds more tightly.
    condition += QStringLiteral(" And ParentID=0");
    r.calls << call("SetSqlCont", {condition}) << call("SetAuthState", {mode})
            << call("SetAuthAuthBatch", {1}) << call("SetShowProp", {true});
    return r;
}

// Tries the three tables first, then the ids that need calls of their own. An id found nowhere
// yields an empty recipe, which RecipeOf reads as Unknown and takes as the sign to go on to the
// dialogs.
R recordListRecipe(long id, const QVariant& wParam, const QVariant& lParam, const NavContext& c) {
    if (auto it = kListByKind.find(id); it != kListByKind.end()) {
        R r = byKind(id, it->second);
        r.calls << call("SetMsgID", {QVariant::fromValue(id)});
        // The same right that lookupRecipe demands for 1295 and 1296.
        if (id == 1054) r.extraRight = 1246;
        if (id == 1220) r.calls << call("SetShowNav", {true});
        return r;
    }
    if (auto it = kListByRow.find(id); it != kListByRow.end()) {
        R r = byRow(id, it->second.first);
        // The message id comes from the table because it can differ from the command: 1470 and
        // 1476 both open row 402 with message id 1476.
        r.calls << call("SetMsgID", {QVariant::fromValue(it->second.second)});
        return r;
    }
    if (auto it = kTypeListWindows.find(id); it != kTypeListWindows.end()) {
        R r = byRow(id, it->second);
        if (id == 1206) r.calls << call("SetShowProp", {true});
        r.calls << call("SetMsgID", {QVariant::fromValue(id)});
        return r;
    }
    const QString param = text(lParam);
    switch (id) {
    case 1244:
    // Two commands on module 7 that differ in the property pane: 1312 shows it, 1244 hides it.
    case 1312: {
        R r = byModule(id, 7);
        r.calls << call("SetMsgID", {QVariant::fromValue(id)}) << call("SetShowProp", {id == 1312});
        return r;
    }
    case 1491: {
        // lParam carries the SQL condition. Without one, SetSqlCont is still called, with empty
        // text.
        R r = byModule(id, 82);
        r.calls << call("SetShowProp", {true}) << call("SetMsgID", {1491}) << call("SetSqlCont", {param});
        return r;
    }
    case 1704:
    case 1714: {
        R r = byModule(id, id == 1704 ? 3 : 5);
        r.calls << call("SetMsgID", {QVariant::fromValue(id)});
        return r;
    }
    case 1242: {
        R r = byModule(id, 2);
        r.newInstance = true;
        // The comparison is exact and case-sensitive; any other text leaves the property pane as
        // the window has it.
        if (text(wParam) == QLatin1String("HideProp")) r.calls << call("SetShowProp", {false});
        r.calls << call("SetMsgID", {1242}) << call("SetPropID", {2});
        return r;
    }
    case 1243: {
        R r = byModule(id, 1);
        r.newInstance = true;
        r.calls << call("SetPropID", {1});
        if (text(wParam) == QLatin1String("HideProp")) r.calls << call("SetShowProp", {false});
        // wParam is compared as a whole, so a caller can hide the property pane or the navigation,
        // but not both in one command.
        if (text(wParam) == QLatin1String("HideNav")) r.calls << call("SetShowNav", {false});
        r.calls << call("SetMsgID", {1243}) << call("SetSqlCont", {param});
        return r;
    }
    case 1432: {
        R r = byKind(id, 8164);
        r.newInstance = true;
        // The message id is 1711, the one siblingRecipe also sets for command 1711, and not the
        // command id 1432.
        r.calls << call("SetMsgID", {1711}) << call("SetShowProp", {true}) << call("SetShowNav", {true});
        return r;
    }
    case 1431:
    case 1434:
    case 1435:
        return worklist(id, c);
    default:
        return {};
    }
}

// Builds a lookup list from its table row, or for 1246 from wParam. Command 1295 gives Init("71K",
// "DbConn", "Pub_TypeDetail", true) and needs the extra right 1246.
R lookupRecipe(long id, const QVariant& wParam) {
    R r;
    r.kind = R::LookupList;
    r.id = id;
    r.window = QStringLiteral("dlgTypeSet");
    QString key, table = QStringLiteral("Pub_TypeDetail");
    bool nav = false;
    if (id == 1246) {
        // wParam names the field whose list is wanted. Without a field there is no single list to
        // show, so the navigation is turned on instead.
        r.listField = text(wParam);
        nav = r.listField.isEmpty();
    } else {
        // at() throws for an id that is not in the table; RecipeOf checks membership before it
        // calls this function.
        const LookupRow& row = kLookupLists.at(id);
        key = QString::fromLatin1(row.key);
        r.listField = QString::fromLatin1(row.field);
        // Tests the first character, so an empty name keeps the default table.
        if (*row.table) table = QString::fromLatin1(row.table);
        nav = row.nav;
    }
    if (id == 1295 || id == 1296) r.extraRight = 1246;
    // 1500 blocks its caller until the list is closed; the other lookup lists do not.
    r.modal = id == 1500;
    // The connection is the account set's; the key of a field's list is found when the command runs.
    r.calls << call("Init", {key, QStringLiteral("DbConn"), table, nav}) << call("SetMsgID", {1246});
    return r;
}

R reportRecipe(long id, const QVariant& wParam, const NavContext& c) {
    R r;
    r.kind = R::Window;
    r.id = id;
    if (id == 1077) {
        // The number at the start of wParam's text, rounded; none, 0 or one beyond 32 bits: the report
        // browser on no report with its navigation.
        const double number = mdlConvert::LeadingValue(text(wParam));
        const std::optional<qint32> whole = mdlConvert::LeadingOf(text(wParam));
        // One window serves both cases and the arguments separate them: the text "12" gives
        // ShowReport(12, false), empty text gives ShowReport(-1, true).
        r.window = QStringLiteral("ShowReport");
        if (number > 0 && whole)
            r.calls << call("ShowReport", {QVariant::fromValue(long(*whole)), false});
        else
            r.calls << call("ShowReport", {-1, true});
        return r;
    }
    const ReportRow& row = kReports.at(id);
    r.window = QStringLiteral("frmReport");
    r.kindTable = QString::fromLatin1(row.table);
    r.kindID = row.reportID;
    const QString index = QString::fromLatin1(row.index);
    // Resolves the index list: an empty entry takes the session's rptStrIndex, "-" gives an empty
    // list and other text stands for itself. So 1237 follows the context, 1404 passes "5" and 1656
    // passes nothing.
    const QString list = index.isEmpty() ? c.rptStrIndex : index == QLatin1String("-") ? QString() : index;
    r.calls << call("Init", {QVariant::fromValue(row.reportID), r.kindTable, list, row.nav});
    if (id == 1656) r.calls << call("SetParm", {c.showDebug});
    return r;
}

// Builds the modal window for a new record. Command 1486 gives parent 0, kind 4072, table
// HT_FJ_ANLY, group HTB and right 1504. The id must be in kNewRecords, since at() throws
// otherwise.
R newRecordRecipe(long id) {
    const NewRecordRow& row = kNewRecords.at(id);
    R r;
    r.kind = R::Window;
    r.id = id;
    r.window = QStringLiteral("ObjectAddEdit");
    r.modal = true;
    r.kindTable = QStringLiteral("DBTblList");
    r.kindID = row.kind;
    r.calls << call("ObjectAddEdit",
                    {2, QVariant::fromValue(row.parentID), kNone, QVariant::fromValue(row.kind),
                     QString::fromLatin1(row.table), QString(), kNone, QString::fromLatin1(row.group),
                     QVariant::fromValue(row.rightID), kNone, 0, 0, 0, 0});
    return r;
}

// The last stop of RecipeOf. Where a case sets a kind other than Window, that kind says how the
// command is served; the default case returns an empty recipe, and the id then counts as unknown.
R dialogRecipe(long id) {
    R r;
    r.kind = R::Window;
    r.id = id;
    switch (id) {
    case 1031:
    case 1293:
        r.kind = R::SysLog;
        r.window = QStringLiteral("dlgSysLog");
        r.calls << call("Init", {110});
        break;
    case 1073:
        // 1073 and 1249 open the same window: 1073 modally, 1249 under an extra right of its own.
        r.kind = R::Perm;
        r.window = QStringLiteral("dlgPerm");
        r.modal = true;
        break;
    case 1249:
        r.kind = R::Perm;
        r.window = QStringLiteral("dlgPerm");
        r.extraRight = 1249;
        break;
    case 1266:
        r.window = QStringLiteral("dlgSysSet");
        r.calls << call("Init", {QStringLiteral("01K")});
        break;
    case 1292:
        r.kind = R::Pwd;
        r.window = QStringLiteral("dlgPwd");
        r.modal = true;
        r.calls << call("Init", {QStringLiteral("DbConn"), QStringLiteral("UserName"), 0});
        break;
    case 1294:
        r.window = QStringLiteral("dlgSysInfo");
        r.calls << call("SetMsgID", {1294});
        break;
    case 1308:
        r.window = QStringLiteral("dlgWzdGZ");
        r.calls << call("Init", {1});
        break;
    case 1245:
        r.window = QStringLiteral("frmGoods");
        r.calls << call("Init", {0, kNone, kNone}) << call("SetMsgID", {1245});
        break;
    case 1906:
        // There is no window to open; the kind and the single call carry the whole command.
        r.kind = R::SysLock;
        r.calls << call("ToggleSysLock");
        break;
    case 1186:
    case 1247:
    case 1187:
    case 1248:
        r.kind = R::BackRestore;
        // Two ids lead to each form: 1186 and 1247 pass 0, 1187 and 1248 pass 1.
        r.calls << call("ShowBackRestore", {id == 1186 || id == 1247 ? 0 : 1, 0});
        break;
    case 1419:
        // Neither a call nor a window: the kind alone tells the dispatcher what to do.
        r.kind = R::ShareFolder;
        break;
    default:
        return {};
    }
    return r;
}

R siblingRecipe(long id) {
    R r;
    r.kind = R::Sibling;
    r.id = id;
    r.program = QString::fromLatin1(kSiblings.at(id));
    // True for 1711 to 1713; the programs of ids 2 and 3 start in a normal window.
    r.programMinimised = id >= 1711;
    // 1711 also describes a record list of SoftParm module 34. The kind stays Sibling, so code
    // that reads the recipe must not take a filled window field to mean a Window recipe.
    if (id == 1711) {
        r.window = QStringLiteral("dlgCustomer");
        r.kindTable = QStringLiteral("SoftParm");
        r.kindID = 34;
        r.calls << call("Init", {34, kNone}) << call("SetAuthState", {2}) << call("SetMsgID", {1711});
    }
    return r;
}

} // namespace

// Finds the first call of that name; later ones of the same name are not reached. The pointer
// leads into calls, so it is valid only while the recipe lives and the list is unchanged. Do not
// keep it from a temporary recipe.
const NavCall* NavRecipe::Call(const QString& name) const {
    for (const NavCall& c : calls)
        if (c.name == name) return &c;
    return nullptr;
}

// A missing call, a bad index and an argument that is itself "none" all give an invalid QVariant.
// It reads the first call of the name: for 1434, Arg("SetShowNav", 0) is false although a later
// call passes true.
QVariant NavRecipe::Arg(const QString& name, int index) const {
    const NavCall* c = Call(name);
    return c && index >= 0 && index < c->args.size() ? c->args.at(index) : QVariant();
}

// Copies the session values at this moment. The recipes work from the copy, so take a new context
// after a change of user or account set.
NavContext NavContext::FromSession() {
    NavContext c;
    c.dbVer = gSession.DBVer;
    c.sysVer = gSession.SysDBVer;
    c.userName = gSession.UserName;
    c.showDebug = gSession.ShowDebug;
    c.rptStrIndex = gSoftParm.RptStrIndex;
    return c;
}

// With the column holding "Wang,Li," the search for ",Li," in ",Wang,Li," succeeds at position 6.
// Both texts go into one arg call, which fills the places in a single pass, so a "%1" inside a
// user name is left alone.
QString NameInListCondition(const QString& column, const QString& userName) {
    // The lists end with ","; with one in front every entry stands between two commas, so only the
    // whole name matches (the name "Li" is not found in "Liu,").
    return QStringLiteral("InStr(',' & %1, %2)>0")
        .arg(column, vdb::SqlQuote(QLatin1Char(',') + userName + QLatin1Char(',')));
}

// Maps a command to its recipe without opening anything; the first group that knows the id wins.
// wParam matters for 1246, 1077, 1242 and 1243, lParam for 1243 and 1491; other ids ignore them.
// An id that no group knows comes back with kind Unknown.
NavRecipe RecipeOf(long id, const QVariant& wParam, const QVariant& lParam, const NavContext& context) {
    NavRecipe r;
    if (isNoOp(id)) {
        r.kind = NavRecipe::NoOp;
        r.id = id;
        return r;
    }
    if (auto it = kOrderKinds.find(id); it != kOrderKinds.end()) return orderRecipe(id, it->second, context);
    // The kind depends on the account database version, so this id cannot sit in kOrderKinds:
    // version 24 gives 71, version 25 gives 72. 1085 works the same way with 81 and 82.
    if (id == 1082) return orderRecipe(id, context.dbVer <= 24 ? 71 : 72, context);
    if (id == 1085) return orderRecipe(id, context.dbVer <= 24 ? 81 : 82, context);
    if (auto it = kOrderLists.find(id); it != kOrderLists.end()) return orderListRecipe(id, it->second);
    // 1246 is tested by itself because its field arrives in wParam and it has no table row; 1077
    // is handled likewise among the reports.
    if (kLookupLists.count(id) || id == 1246) return lookupRecipe(id, wParam);
    if (auto it = kTypeSets.find(id); it != kTypeSets.end()) {
        r.kind = NavRecipe::TypeSetEx;
        r.id = id;
        r.window = QStringLiteral("dlgTypeSetEx");
        r.kindTable = QStringLiteral("TypeList");
        r.kindID = it->second.first;
        // The second argument names the connection: "gDbSys" for a type set in the configuration
        // database, as 1357 is, and none for the others.
        r.calls << call("Init", {QVariant::fromValue(it->second.first),
                                 it->second.second ? QVariant(QStringLiteral("gDbSys")) : kNone, 0});
        if (id == 1357) r.calls << call("SetParm", {1});
        return r;
    }
    if (kReports.count(id) || id == 1077) return reportRecipe(id, wParam, context);
    if (kNewRecords.count(id)) return newRecordRecipe(id);
    if (kSiblings.count(id)) return siblingRecipe(id);
    // Must stay ahead of dialogRecipe, which is reached when no record list claims the id.
    r = recordListRecipe(id, wParam, lParam, context);
    if (r.kind != NavRecipe::Unknown) return r;
    return dialogRecipe(id);
}

// The main window's own commands, kept apart from RecipeOf because the same id can mean something
// else there: 1175 and 1219 do nothing in RecipeOf but open windows here. Several cases choose by
// caption, which must match exactly, so renaming a menu entry can change what it opens.
NavRecipe MainWindowRecipe(long id, const QString& caption, const NavContext& c) {
    R r;
    switch (id) {
    case 1029:
        r.kind = R::Window;
        r.window = QStringLiteral("dlgSysSet");
        break;
    case 1043:
        r = byModule(id, 7);
        break;
    case 1077:
        r.kind = R::Window;
        r.window = QStringLiteral("ShowReport");
        r.calls << call("ShowReport", {-1, true});
        break;
    case 1156:
        r.kind = R::Window;
        r.window = QStringLiteral("ShowRemindNow");
        r.calls << call("ShowRemindNow", {QStringLiteral("TipList")});
        break;
    case 1161:
        r = byKind(id, 4018);
        r.calls << call("SetShowNav", {true}) << call("SetShowProp", {true});
        break;
    case 1175:
        r.kind = R::Window;
        r.window = QStringLiteral("frmGoods");
        r.calls << call("Init", {0, kNone, kNone}) << call("SetMsgID", {1175});
        break;
    case 1189: {
        if (caption == QStringLiteral("医疗机构")) {
            r = byKind(id, 1021);
            // Put in front so that the message id is set before InitEx, where most recipes set it
            // afterwards.
            r.calls.prepend(call("SetMsgID", {1189}));
            r.calls << call("SetShowNav", {true});
        } else {
            // An unlisted caption falls back to module 2; 会员管理 selects 3 and the three captions
            // below select 1.
            long module = 2;
            if (caption == QStringLiteral("会员管理"))
                module = 3;
            else if (caption == QStringLiteral("乙方单位") || caption == QStringLiteral("供应商管理") ||
                     caption == QStringLiteral("建设单位"))
                module = 1;
            r = byModule(id, module);
            r.calls.prepend(call("SetMsgID", {1189}));
            r.calls << call("SetShowProp", {false}) << call("SetParm", {caption});
        }
        // These lists never show the property pane; set before the show, the first pane layout
        // already hides it and its height is not saved over the kind's.
        r.calls << call("SetShowProp", {false});
        break;
    }
    case 1191:
        r.kind = R::Window;
        r.window = QStringLiteral("dlgSysInfo");
        r.modal = true;
        break;
    case 1192:
        r = byModule(id, 7);
        r.calls.prepend(call("SetMsgID", {1192}));
        r.calls << call("SetShowProp", {false});
        break;
    case 1198:
        r = byKind(id, 604);
        r.calls.prepend(call("SetMsgID", {1198}));
        r.calls << call("SetShowProp", {false}) << call("SetShowNav", {true}) << call("SetLoadAll", {1})
                << call("SetParm", {caption});
        break;
    case 1203:
    case 1204:
        r.kind = R::Window;
        r.window = QStringLiteral("frmReport");
        r.calls << call("Init", {id == 1203 ? 6032 : 6036, QStringLiteral("AnlyList"), QStringLiteral("38"), true})
                << call("SetClickSql", {});
        break;
    case 1205:
        // Any caption other than 设备出库 gets the second form, with its own kind and right.
        r = caption == QStringLiteral("设备出库") ? mainNewRecord(id, 6027, "Equip_IOM", 0, 217338)
                                                 : mainNewRecord(id, 6073, "Equip_IOM", 0, 221338);
        break;
    case 1207:
        r = mainNewRecord(id, 6026, "Equip_SYM", 0, 218138);
        break;
    case 1208:
        r = mainNewRecord(id, 6003, "Equip_WX", -1, 218038);
        break;
    case 1213:
        r = byModule(id, 2);
        r.newInstance = true;
        if (caption == QStringLiteral("签约单位")) r.calls << call("SetParm", {caption});
        break;
    case 1219:
        r = byKind(id, 5036);
        r.modal = true;
        break;
    case 1705:
        r = byKind(id, 7082);
        // The message id is 17072, neither the command id nor the kind; 1802, 1807, 1808 and 1809
        // also set separate numbers.
        r.calls << call("SetShowProp", {false}) << call("SetShowNav", {false}) << call("SetLoadAll", {1})
                << call("SetParm", {caption}) << call("SetMsgID", {17072});
        break;
    case 1802:
        r = byKind(id, 6104);
        r.calls << call("SetShowProp", {false}) << call("SetShowSelObj", {1})
                << call("SetCaption", {QStringLiteral("设备报修")}) << call("SetMsgID", {16104});
        break;
    case 1807:
        r = byKind(id, 6003);
        // The user name travels as a bound value for the "?", not as quoted text. The inner
        // QVariantList is a single argument of SetSqlCont that holds the values in the order of
        // the placeholders.
        r.calls << call("SetShowProp", {false})
                << call("SetSqlCont", {QStringLiteral("WXMan = ? And WXState<>'已结束'"), QVariantList{c.userName}})
                << call("SetCaption", {QStringLiteral("待我维修")}) << call("SetMsgID", {16003});
        break;
    case 1808:
    case 1809:
        r = byKind(id, id == 1808 ? 6042 : 6045);
        r.calls << call("SetShowProp", {true}) << call("SetPropID", {-1})
                << call("SetCaption", {id == 1808 ? QStringLiteral("保养计划") : QStringLiteral("点检计划")})
                << call("SetMsgID", {16003});
        break;
    case 57664:
        r.kind = R::Window;
        r.window = QStringLiteral("frmAbout");
        r.modal = true;
        break;
    default:
        // Leaves before id and caption are filled in, so an unknown command comes back as a wholly
        // empty recipe.
        return {};
    }
    r.id = id;
    r.caption = caption;
    return r;
}

// Finds the ids by probing RecipeOf with no parameters and a default context, so a new table row
// up to 9000 shows up by itself. Above that only kListByKind is searched, which adds 15076. The
// result is ascending without duplicates. Ids that only MainWindowRecipe knows are not included.
QList<long> KnownIds() {
    std::vector<long> ids;
    const NavContext c;
    for (long id = 0; id <= 9000; ++id)
        if (RecipeOf(id, {}, {}, c).kind != NavRecipe::Unknown) ids.push_back(id);
    // The workbench's lists named by their kind's right.
    for (const auto& [id, kind] : kListByKind)
        if (id > 9000) ids.push_back(id);
    return QList<long>(ids.begin(), ids.end());
}

} // namespace mdlNav
