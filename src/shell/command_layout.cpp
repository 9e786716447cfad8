/*
 * Holds the built-in command tables of the main window as code and answers lookups on them. Three
 * small builders turn literals into CmdEntry values, and StoredMenuBar and StoredToolBar nest
 * these into a fresh tree on each call, so a caller may change its copy freely. Catalogue keeps
 * one shared flat list, in which a submenu names its members by id instead of nesting them.
 * SymbolName merges both trees, the list and a few extra names into one table on first use. The id
 * is what ties a command together across these tables; its caption may differ from place to place.
 */
#include "command_layout.h"

#include <QHash>

#include <functional>

namespace mdlCmdLayout {

namespace {

const bool G = true; // begins a group

// Makes a plain button entry; P and L start from it and then change the kind. Captions come in as
// UTF-16 literals, so the Chinese text does not pass through the narrow character set, while
// symbols and shortcuts are ASCII. A shortcut needs the group argument written out before it:
// B(57635, u"剪切", "ID_EDIT_CUT", "Ctrl+X") would still compile, because a pointer converts to
// bool, and would yield a separator and no shortcut.
CmdEntry B(int id, const char16_t* caption, const char* symbol, bool group = false,
           const char* shortcut = "") {
    // kind and entries keep the defaults of CmdEntry, Button and an empty list, so a B entry is a
    // leaf until P or L changes it.
    CmdEntry e;
    e.id = id;
    e.caption = QString::fromUtf16(caption);
    e.symbol = QString::fromLatin1(symbol);
    e.beginGroup = group;
    e.shortcut = QString::fromLatin1(shortcut);
    return e;
}

// Makes a submenu from a B entry and the list of its children. The group flag comes after the
// children here, not straight after the symbol as in B, so the G of submenu 1099 stands behind its
// three icon sizes. There is no shortcut parameter: a submenu opens, it does not run a command.
CmdEntry P(int id, const char16_t* caption, const char* symbol, std::vector<CmdEntry> entries,
           bool group = false) {
    CmdEntry e = B(id, caption, symbol, group);
    e.kind = EntryKind::Popup;
    // The parameter is this function's own copy, so moving it hands the whole nested list over
    // without copying each child's strings and sublists again.
    e.entries = std::move(entries);
    return e;
}

// Makes a placeholder whose real items are known only at run time, such as the open windows. The
// kind has to be passed because B would leave it a Button, and the entry would then stand as one
// ordinary command. It takes no children: entries stays empty and whoever builds the bar expands
// the placeholder by its kind. In the window menu it comes last with G set, so the expanded window
// list is parted from the arranging commands above it.
CmdEntry L(int id, const char16_t* caption, const char* symbol, EntryKind kind, bool group = false) {
    CmdEntry e = B(id, caption, symbol, group);
    e.kind = kind;
    return e;
}

} // namespace

// The text is the opposite of the state passed in: true, the centre is visible, gives the caption
// for hiding it. It is worked out from the argument alone, so a caller has to ask again after each
// toggle or the command keeps its old wording.
QString WorkbenchCaption(bool centreShown) {
    return centreShown ? QStringLiteral("隐藏工作台") : QStringLiteral("显示工作台");
}

// Nests the menus in display order. Just two top-level menus carry an id, ID_ADDRESS and ID_TOOL,
// so code that adjusts the bar can find those two by id but has to find the others by position or
// caption. Captions include the mnemonic, as in "文件(&F)", and a comparison has to allow for that.
// Six of these menus are repeated as id lists under "Built-in Menus" in Catalogue, in the same
// item order, so a command added, moved or removed here needs the same change there.
std::vector<CmdEntry> StoredMenuBar() {
    // A G on an item parts it from the items before it. In the file menu, 1078, 1073 and 1074 form
    // the first block, because the next flag is on 1076; 1075 has no flag and so stays with 1076.
    // If an item that carries G is removed, the flag has to move to its successor or two blocks
    // run together.
    return {
        P(0, u"文件(&F)", "",
          {B(1078, u"切换用户", "ID_FILE_CONVERTUSER"), B(1073, u"用户设置", "ID_FILE_USERSET"),
           B(1074, u"密码修改", "ID_FILE_SAFESET"), B(1076, u"导入数据", "ID_FILE_IMPORT", G),
           B(1075, u"导出数据", "ID_FILE_EXPORT"), B(1186, u"备份数据", "ID_FILE_BACKUP", G),
           B(1187, u"恢复数据", "ID_FILE_RESTORE"), B(1188, u"压缩数据", "ID_FILE_COMPACT", G),
           B(1193, u"数据库升级", "ID_FILE_DBUPDATE"), B(1184, u"清空数据", "ID_FILE_CLEAR", G),
           B(57602, u"退出(&C)", "ID_FILE_CLOSE", G)}),
        P(0, u"编辑(&E)", "",
          {B(57635, u"剪切", "ID_EDIT_CUT", false, "Ctrl+X"),
           B(57634, u"复制(&C)", "ID_EDIT_COPY", false, "Ctrl+C"),
           B(57637, u"粘贴(P)", "ID_EDIT_PASTE", false, "Ctrl+V"),
           B(1064, u"全选", "ID_EDIT_SELECTALL", false, "Ctrl+A"),
           P(1065, u"书签", "ID_BOOKMARK",
             {B(1069, u"设置书签", "ID_BOOKMARK_SET"), B(1066, u"上一书签", "ID_BOOKMARK_PRE"),
              B(1067, u"下一书签", "ID_BOOKMARK_NEXT"), B(1068, u"清除所有书签", "ID_BOOKMARK_CLEARALL")})}),
        P(0, u"视图(&V)", "",
          {P(0, u"工具条", "",
             {L(XTP_ID_TOOLBARLIST, u"&Toolbars", "XTP_ID_TOOLBARLIST", EntryKind::ToolbarList)}),
           B(ID_VIEW_STATUS_BAR, u"状态条", "ID_VIEW_STATUS_BAR"),
           B(1142, u"显示隐藏列", "ID_OBJECT_SHOWHIDECOL", G),
           B(1158, u"显示隐藏属性", "ID_OBJECT_SHOWDETAIL"),
           P(1099, u"工具条图标", "ID_VIEW_TOOLBARICON",
             {B(1097, u"显示大图标", "ID_VIEW_SHOWBIGICON"),
              B(1100, u"显示中等图标", "ID_VIEW_SHOWICONMIDDLE"),
              B(1103, u"显示小图标", "ID_VIEW_SHOWICONSMALLL")},
             G),
           B(1093, u"界面方案", "ID_VIEW_SKIN")}),
        P(ID_ADDRESS, u"操作", "ID_ADDRESS",
          {B(1035, u"增加分组", "ID_GROUP_ADD"), B(1036, u"增加子分组", "ID_GROUP_ADDCHILD"),
           B(1037, u"删除分组", "ID_GROUP_DEL"), B(1038, u"重命名分组", "ID_GROUP_RENAME"),
           B(1041, u"分组上移", "ID_GROUP_MOVEUP", G), B(1042, u"分组下移", "ID_GROUP_MOVEDOWN")}),
        P(ID_TOOL, u"工具(&T)", "ID_TOOL",
          {B(1026, u"计算器", "ID_TOOL_CALC"), B(1185, u"记事本", "ID_TOOL_NOTEPAD", G),
           B(1160, u"身份证验证", "ID_TOOL_QUERYIDCARD"), B(1027, u"电话号码归属地", "ID_TOOL_QUERYMOBILE"),
           B(1104, u"邮编查询", "ID_TOOL_QUERYPOSTCODE"), B(1030, u"万年历", "ID_TOOL_QUERYTIME"),
           B(1028, u"IP地址查询", "ID_TOOL_QUERYIP"), B(1191, u"公司信息", "ID_TOOL_CORPSET"),
           B(1029, u"系统选项", "ID_TOOL_SETTING")}),
        P(0, u"窗口(&W)", "",
          {B(57650, u"层叠(&C)", "ID_WINDOW_CASCADE"), B(57651, u"平铺", "ID_WINDOW_TILE_HORZ"),
           B(57649, u"排列图标", "ID_WINDOW_ARRANGE"),
           L(XTP_ID_WINDOWLIST, u"文件列表", "XTP_ID_WINDOWLIST", EntryKind::WindowList, G)}),
        P(0, u"帮助(&H)", "",
          {B(1022, u"帮助手册", "ID_HELP_MANUAL"), B(1020, u"给我Email", "ID_HELP_SENDEMAIL"),
           B(1021, u"访问主页", "ID_HELP_SHOWWEB"), B(1023, u"在线更新", "ID_HELP_UPDATEONLINE"),
           B(1118, u"查看公告", "ID_HELP_ADVERTISE"), B(57664, u"关于", "ID_APP_ABOUT")}),
    };
}

// A flat list of buttons, with no submenus and no shortcuts. The ids are those of the menu items
// where both exist, so one handler per id serves both places, but captions can be shorter: 1041
// reads "上移" here and "分组上移" in the menu. Do not match a button to a menu item by its text.
std::vector<CmdEntry> StoredToolBar() {
    // The four G flags cut the fifteen buttons into five blocks of 3, 1, 2, 4 and 5: clipboard,
    // save, move, bookmarks, and the rest from 1094 on. The first button needs no flag, since
    // nothing stands before it.
    return {
        B(57635, u"剪切", "ID_EDIT_CUT"),
        B(57634, u"复制", "ID_EDIT_COPY"),
        B(57637, u"粘贴", "ID_EDIT_PASTE"),
        B(57603, u"保存(&S)", "ID_FILE_SAVE", G),
        B(1041, u"上移", "ID_GROUP_MOVEUP", G),
        B(1042, u"下移", "ID_GROUP_MOVEDOWN"),
        B(1069, u"设置书签", "ID_BOOKMARK_SET", G),
        B(1066, u"上一书签", "ID_BOOKMARK_PRE"),
        B(1067, u"下一书签", "ID_BOOKMARK_NEXT"),
        B(1068, u"清除所有书签", "ID_BOOKMARK_CLEARALL"),
        B(1094, u"导出到Excel", "ID_FILE_EXPORTEXCEL", G),
        B(1077, u"统计查询", "ID_FILE_PREVIEW"),
        B(1029, u"系统选项", "ID_TOOL_SETTING"),
        B(1021, u"访问主页", "ID_HELP_SHOWWEB"),
        B(57664, u"关于", "ID_APP_ABOUT"),
    };
}

// StoredToolBar returns a bare list of entries with no field for a bar name, so the title has to
// be fetched separately.
QString StandardToolBarTitle() {
    return QStringLiteral("标准");
}

// Returns the one shared list by constant reference. It is built on the first call and lives until
// the program ends, so callers may keep the reference or pointers into it, but need a copy of
// their own to change anything. Rows of one category stand together, so a reader can begin a new
// heading whenever the category changes, as long as new rows are added inside their block.
const std::vector<CatalogueEntry>& Catalogue() {
    // The lambda is called on the spot to fill the static. The language runs this initialiser
    // once, even when several threads arrive together, and the others wait until the list is
    // complete.
    static const std::vector<CatalogueEntry> entries = [] {
        // Row mirrors CatalogueEntry with raw literals in place of QString, which keeps the table
        // below compact; the loop after it does the conversion. Rows are filled by position, and
        // category and caption have the same type, so swapping those two compiles without
        // complaint.
        struct Row {
            const char16_t* category;
            // Zero is shared by several submenus, so it does not identify a row; a search by id
            // has to leave it out. The non-zero ids are unique within the table.
            int id;
            const char16_t* caption;
            const char* symbol;
            // Test this flag and not holds to recognise a submenu: "分组", 1049 and 1161, for
            // instance, are submenus with nothing listed in them.
            bool popup;
            // Members are listed by id in menu order, without separators. To draw 1099, look up
            // 1097, 1100 and 1103 among the rows. Such a lookup can fail and has to be checked:
            // the view menu begins with 0, which stands for the toolbar submenu, and the 59392
            // held by that submenu has no row of its own.
            std::vector<int> holds;
        };
        // A command may be worded differently here than on the bars: 1077 is "预览" in this table
        // and "统计查询" on the toolbar, and 1191 also has two captions. Category names differ in
        // letter case, "contact" beside "Person", so compare them exactly as written.
        const Row rows[] = {
            {u"File", 57600, u"新建(&N)", "ID_FILE_NEW", false, {}},
            {u"File", 57601, u"打开(&O)", "ID_FILE_OPEN", false, {}},
            {u"File", 57602, u"退出(&C)", "ID_FILE_CLOSE", false, {}},
            {u"File", 57603, u"保存(&S)", "ID_FILE_SAVE", false, {}},
            {u"File", 57604, u"另存为", "ID_FILE_SAVE_AS", false, {}},
            {u"File", 57665, u"退出(&E)", "ID_APP_EXIT", false, {}},
            {u"File", 1073, u"用户设置", "ID_FILE_USERSET", false, {}},
            {u"File", 1074, u"密码修改", "ID_FILE_SAFESET", false, {}},
            {u"File", 1075, u"导出数据", "ID_FILE_EXPORT", false, {}},
            {u"File", 1076, u"导入数据", "ID_FILE_IMPORT", false, {}},
            {u"File", 1077, u"预览", "ID_FILE_PREVIEW", false, {}},
            {u"File", 57607, u"打印", "ID_FILE_PRINT", false, {}},
            {u"File", 1078, u"切换用户", "ID_FILE_CONVERTUSER", false, {}},
            {u"File", 1094, u"导出到Excel", "ID_FILE_EXPORTEXCEL", false, {}},
            {u"File", 1183, u"JBGL", "ID_FILE_JBGL", false, {}},
            {u"File", 1184, u"清空数据", "ID_FILE_CLEAR", false, {}},
            {u"File", 1186, u"备份数据", "ID_FILE_BACKUP", false, {}},
            {u"File", 1187, u"恢复数据", "ID_FILE_RESTORE", false, {}},
            {u"File", 1188, u"压缩数据", "ID_FILE_COMPACT", false, {}},
            {u"File", 1193, u"数据库升级", "ID_FILE_DBUPDATE", false, {}},
            {u"Edit", 57643, u"撤销(U)", "ID_EDIT_UNDO", false, {}},
            {u"Edit", 57635, u"剪切", "ID_EDIT_CUT", false, {}},
            {u"Edit", 57634, u"复制(&C)", "ID_EDIT_COPY", false, {}},
            {u"Edit", 57637, u"粘贴(P)", "ID_EDIT_PASTE", false, {}},
            {u"Edit", 1064, u"全选", "ID_EDIT_SELECTALL", false, {}},
            {u"View", 0, u"工具条", "", true, {59392}},
            {u"View", 59393, u"状态条", "ID_VIEW_STATUS_BAR", false, {}},
            {u"View", 1057, u"界面外观", "ID_VIEW_THEME", true, {1058, 1061, 1060, 1062}},
            {u"View", 1058, u"WinXp样式", "ID_VIEW_WINXP", false, {}},
            {u"View", 1061, u"Office2000样式", "ID_VIEW_OFFICEA", false, {}},
            {u"View", 1060, u"Office2003样式", "ID_VIEW_OFFICEB", false, {}},
            {u"View", 1062, u"NativeXp样式", "ID_VIEW_NATIVEXP", false, {}},
            {u"View", 1063, u"显示/隐藏分组", "ID_VIEW_SHOWHIDEGROUP", false, {}},
            {u"View", 1070, u"显示隐藏列", "ID_VIEW_SHOWHIDECOL", false, {}},
            {u"View", 1071, u"自定义列", "ID_VIEW_CUSTOMCOL", false, {}},
            {u"View", 1072, u"表格显示在上", "ID_VIEW_GRDPOS", false, {}},
            {u"View", 1084, u"显示隐藏属性", "ID_VIEW_SHOWHIDEPROP", false, {}},
            {u"View", 1093, u"界面方案", "ID_VIEW_SKIN", false, {}},
            {u"View", 1097, u"显示大图标", "ID_VIEW_SHOWBIGICON", false, {}},
            {u"View", 1099, u"工具条图标", "ID_VIEW_TOOLBARICON", true, {1097, 1100, 1103}},
            {u"View", 1100, u"显示中等图标", "ID_VIEW_SHOWICONMIDDLE", false, {}},
            {u"View", 1103, u"显示小图标", "ID_VIEW_SHOWICONSMALLL", false, {}},
            {u"Window", 57650, u"层叠(&C)", "ID_WINDOW_CASCADE", false, {}},
            {u"Window", 57651, u"平铺", "ID_WINDOW_TILE_HORZ", false, {}},
            {u"Window", 57649, u"排列图标", "ID_WINDOW_ARRANGE", false, {}},
            {u"Window", 35000, u"文件列表", "XTP_ID_WINDOWLIST", false, {}},
            {u"Help", 57664, u"关于", "ID_APP_ABOUT", false, {}},
            {u"Help", 1020, u"给我Email", "ID_HELP_SENDEMAIL", false, {}},
            {u"Help", 1021, u"访问主页", "ID_HELP_SHOWWEB", false, {}},
            {u"Help", 1022, u"帮助手册", "ID_HELP_MANUAL", false, {}},
            {u"Help", 1023, u"在线更新", "ID_HELP_UPDATEONLINE", false, {}},
            {u"Help", 1118, u"查看公告", "ID_HELP_ADVERTISE", false, {}},
            {u"Help", 1197, u"ShowWebB", "ID_HELP_SHOWWEBB", false, {}},
            {u"Built-in Menus",
             0,
             u"文件(&F)",
             "",
             true,
             {1078, 1073, 1074, 1076, 1075, 1186, 1187, 1188, 1193, 1184, 57602}},
            {u"Built-in Menus", 0, u"编辑(&E)", "", true, {57635, 57634, 57637, 1064, 1065}},
            {u"Built-in Menus", 0, u"视图(&V)", "", true, {0, 59393, 1142, 1158, 1099, 1093}},
            {u"Built-in Menus", 0, u"窗口(&W)", "", true, {57650, 57651, 57649, 35000}},
            {u"Built-in Menus", 0, u"帮助(&H)", "", true, {1022, 1020, 1021, 1023, 1118, 57664}},
            {u"Built-in Menus",
             1025,
             u"工具(&T)",
             "ID_TOOL",
             true,
             {1026, 1185, 1160, 1027, 1104, 1030, 1028, 1191, 1029}},
            {u"Built-in Menus", 0, u"分组", "", true, {}},
            {u"Built-in Menus", 1049, u"联系记录", "ID_CONTACT", true, {}},
            {u"Built-in Menus", 1065, u"书签", "ID_BOOKMARK", true, {1069, 1066, 1067, 1068}},
            {u"Tool", 1026, u"计算器", "ID_TOOL_CALC", false, {}},
            {u"Tool", 1027, u"电话号码归属地", "ID_TOOL_QUERYMOBILE", false, {}},
            {u"Tool", 1028, u"IP地址查询", "ID_TOOL_QUERYIP", false, {}},
            {u"Tool", 1030, u"万年历", "ID_TOOL_QUERYTIME", false, {}},
            {u"Tool", 1029, u"系统选项", "ID_TOOL_SETTING", false, {}},
            {u"Tool", 1031, u"用户论坛", "ID_TOOL_FORUM", false, {}},
            {u"Tool", 1092, u"名片设置", "ID_TOOL_CARDSET", false, {}},
            {u"Tool", 1096, u"报表设置", "ID_TOOL_RPTSET", false, {}},
            {u"Tool", 1104, u"邮编查询", "ID_TOOL_QUERYPOSTCODE", false, {}},
            {u"Tool", 1160, u"身份证验证", "ID_TOOL_QUERYIDCARD", false, {}},
            {u"Tool", 1185, u"记事本", "ID_TOOL_NOTEPAD", false, {}},
            {u"Tool", 1191, u"公司设置", "ID_TOOL_CORPSET", false, {}},
            {u"Operate", 0, u"操作(&O)", "", true, {}},
            {u"Group", 1035, u"增加分组", "ID_GROUP_ADD", false, {}},
            {u"Group", 1036, u"增加子分组", "ID_GROUP_ADDCHILD", false, {}},
            {u"Group", 1037, u"删除分组", "ID_GROUP_DEL", false, {}},
            {u"Group", 1038, u"重命名分组", "ID_GROUP_RENAME", false, {}},
            {u"Group", 1039, u"展开所有", "ID_GROUP_EXPANDALL", false, {}},
            {u"Group", 1040, u"折叠", "ID_GROUP_COLLAPSE", false, {}},
            {u"Group", 1041, u"分组上移", "ID_GROUP_MOVEUP", false, {}},
            {u"Group", 1042, u"分组下移", "ID_GROUP_MOVEDOWN", false, {}},
            {u"Group", 1080, u"给该组发送Email", "ID_GROUP_SENDEMAIL", false, {}},
            {u"Group", 1081, u"给该组发送短信", "ID_GROUP_SENDMOBILE", false, {}},
            {u"Group", 1157, u"显示编码", "ID_GROUP_SHOWCODE", false, {}},
            {u"Person", 1043, u"Person", "ID_PERSON", false, {}},
            {u"Person", 1044, u"增加空白记录", "ID_PERSON_ADDNEW", false, {}},
            {u"Person", 1045, u"增加相似记录", "ID_PERSON_ADDSIMILARITY", false, {}},
            {u"Person", 1046, u"修改记录", "ID_PERSON_EDIT", false, {}},
            {u"Person", 1047, u"删除记录", "ID_PERSON_DEL", false, {}},
            {u"Person", 1048, u"删除姓名为空的记录", "ID_PERSON_DELNULL", false, {}},
            {u"Person", 1054, u"高级查询", "ID_PERSON_SEARCH", false, {}},
            {u"Person", 1082, u"发送Email", "ID_PERSON_SENDEMAIL", false, {}},
            {u"Person", 1083, u"发送短信", "ID_PERSON_SENDMOBILE", false, {}},
            {u"Person", 1105, u"自定义排列顺序", "ID_PERSON_SEARCHORDER", false, {}},
            {u"Person", 1106, u"显示提醒信息", "ID_PERSON_SHOWREMIND", false, {}},
            {u"Person", 1107, u"检查数据", "ID_PERSON_CHECK", true, {1110, 1111, 1112, 1113, 1114}},
            {u"Person", 1110, u"姓名相同", "ID_PERSON_CHECKA", false, {}},
            {u"Person", 1111, u"手机相同", "ID_PERSON_CHECKB", false, {}},
            {u"Person", 1112, u"办公电话相同", "ID_PERSON_CHECKC", false, {}},
            {u"Person", 1113, u"邮箱相同", "ID_PERSON_CHECKD", false, {}},
            {u"Person", 1114, u"公司相同", "ID_PERSON_CHECKE", false, {}},
            {u"contact", 1050, u"增加联系记录", "ID_CONTACT_ADD", false, {}},
            {u"contact", 1051, u"删除联系记录", "ID_CONTACT_DEL", false, {}},
            {u"contact", 1052, u"导出联系记录", "ID_CONTACT_EXPORT", false, {}},
            {u"contact", 1053, u"修改联系记录", "ID_CONTACT_EDIT", false, {}},
            {u"contact", 1122, u"显示隐藏列", "ID_CONTACT_SHOWHIDECOL", false, {}},
            {u"BookMark", 1066, u"上一书签", "ID_BOOKMARK_PRE", false, {}},
            {u"BookMark", 1067, u"下一书签", "ID_BOOKMARK_NEXT", false, {}},
            {u"BookMark", 1068, u"清除所有书签", "ID_BOOKMARK_CLEARALL", false, {}},
            {u"BookMark", 1069, u"设置书签", "ID_BOOKMARK_SET", false, {}},
            {u"Corp", 1085, u"企业名录", "ID_CORP", true, {1086, 1091, 1087, 1095, 1089, 1115, 1117}},
            {u"Corp", 1086, u"显示隐藏列", "ID_CORP_SHOWHIDECOL", false, {}},
            {u"Corp", 1087, u"发送Email", "ID_CORP_SENDEMAIL", false, {}},
            {u"Corp", 1095, u"导入到我的通讯录", "ID_CORP_EXPORTADDRESS", false, {}},
            {u"Corp", 1089, u"导出到Excel", "ID_CORP_EXPORTEXCEL", false, {}},
            {u"Corp", 1091, u"显示详细信息", "ID_CORP_SHOWDETAIL", false, {}},
            {u"Corp", 1115, u"高级查询", "ID_CORP_ADVSEARCH", false, {}},
            {u"Corp", 1117, u"互联网搜索", "ID_CORP_WEBSEARCH", false, {}},
            {u"Corp", 1119, u"互联网搜索", "ID_CORP_WEBSEARCHEX", false, {}},
            {u"Corp", 1120, u"选择所有", "ID_CORP_SELALL", false, {}},
            {u"Corp", 1121, u"取消所有选择", "ID_CORP_UNSELALL", false, {}},
            {u"Prop", 1123, u"", "ID_PROP", false, {}},
            {u"Prop", 1124, u"Add", "ID_PROP_ADD", false, {}},
            {u"Prop", 1125, u"Edit", "ID_PROP_EDIT", false, {}},
            {u"Prop", 1126, u"Del", "ID_PROP_DEL", false, {}},
            {u"Prop", 1127, u"ShowHideCol", "ID_PROP_SHOWHIDECOL", false, {}},
            {u"Prop", 1128, u"Import", "ID_PROP_IMPORT", false, {}},
            {u"Prop", 1129, u"Export", "ID_PROP_EXPORT", false, {}},
            {u"Prop", 1130, u"PrintView", "ID_PROP_PRINTVIEW", false, {}},
            {u"Prop", 1131, u"Find", "ID_PROP_FIND", false, {}},
            {u"Prop", 1132, u"Insert", "ID_PROP_INSERT", false, {}},
            {u"Prop", 1150, u"ShowHideTab", "ID_PROP_SHOWHIDETAB", false, {}},
            {u"Object", 1133, u"", "ID_OBJECT", false, {}},
            {u"Object", 1134, u"增加", "ID_OBJECT_ADD", false, {}},
            {u"Object", 1135, u"增加类似", "ID_OBJECT_ADDLIKE", false, {}},
            {u"Object", 1136, u"修改", "ID_OBJECT_EDIT", false, {}},
            {u"Object", 1137, u"Del", "ID_OBJECT_DEL", false, {}},
            {u"Object", 1138, u"DelNull", "ID_OBJECT_DELNULL", false, {}},
            {u"Object", 1139, u"Check", "ID_OBJECT_CHECK", false, {}},
            {u"Object", 1140, u"Import", "ID_OBJECT_IMPORT", false, {}},
            {u"Object", 1141, u"Export", "ID_OBJECT_EXPORT", false, {}},
            {u"Object", 1142, u"显示隐藏列", "ID_OBJECT_SHOWHIDECOL", false, {}},
            {u"Object", 1143, u"Sql", "ID_OBJECT_SQL", false, {}},
            {u"Object", 1144, u"AdvSql", "ID_OBJECT_ADVSQL", false, {}},
            {u"Object", 1145, u"Insert", "ID_OBJECT_INSERT", false, {}},
            {u"Object", 1152, u"CheckA", "ID_OBJECT_CHECKA", false, {}},
            {u"Object", 1146, u"CheckB", "ID_OBJECT_CHECKB", false, {}},
            {u"Object", 1147, u"CheckC", "ID_OBJECT_CHECKC", false, {}},
            {u"Object", 1148, u"CheckD", "ID_OBJECT_CHECKD", false, {}},
            {u"Object", 1153, u"CheckE", "ID_OBJECT_CHECKE", false, {}},
            {u"Object", 1149, u"发送Email", "ID_OBJECT_SENDEMAIL", false, {}},
            {u"Object", 1151, u"资产清除", "ID_OBJECT_CLEAR", false, {}},
            {u"Object", 1154, u"排序", "ID_OBJECT_SORT", false, {}},
            {u"Object", 1155, u"排序设置", "ID_OBJECT_SEARCHORDER", false, {}},
            {u"Object", 1156, u"显示提醒", "ID_OBJECT_SHOWREMIND", false, {}},
            {u"Object", 1158, u"显示隐藏属性", "ID_OBJECT_SHOWDETAIL", false, {}},
            {u"Object", 1159, u"重新编码", "ID_OBJECT_RECODE", false, {}},
            {u"Object", 1182, u"系统设置", "ID_OBJECT_SET", false, {}},
            {u"Object", 1203, u"维修计划", "ID_OBJECT_WXJH", false, {}},
            {u"Object", 1204, u"检修计划", "ID_OBJECT_JXJH", false, {}},
            {u"Object", 1205, u"设备出入库", "ID_OBJECT_IO", false, {}},
            {u"Object", 1206, u"调拨管理", "ID_OBJECT_DBGL", false, {}},
            {u"Object", 1207, u"设备试验", "ID_OBJECT_SY", false, {}},
            {u"Object", 1208, u"维修管理", "ID_OBJECT_WX", false, {}},
            {u"Object", 1209, u"供应商资料", "ID_OBJECT_VENDER", false, {}},
            {u"Object", 1210, u"配件入库", "ID_OBJECT_PJRK", false, {}},
            {u"Object", 1211, u"配件领用", "ID_OBJECT_PJLY", false, {}},
            {u"Object", 1212, u"合同管理", "ID_OBJECT_HTGL", false, {}},
            {u"Object", 1213, u"客户管理", "ID_OBJECT_CRM", false, {}},
            {u"Object", 1214, u"集装箱动态图", "ID_OBJECT_JZXDT", false, {}},
            {u"Object", 1215, u"需求计划", "ID_OBJECT_XQJH", false, {}},
            {u"Object", 1216, u"Refresh", "ID_OBJECT_REFRESH", false, {}},
            {u"Object", 1219, u"PD", "ID_OBJECT_PD", false, {}},
            {u"Object", 1220, u"XMSZ", "ID_OBJECT_XMSZ", false, {}},
            {u"Hotel", 1161, u"", "ID_HOTEL", true, {}},
            {u"Hotel", 1162, u"宾客开单", "ID_HOTEL_BKKD", false, {}},
            {u"Hotel", 1163, u"宾客预定", "ID_HOTEL_BKYD", false, {}},
            {u"Hotel", 1164, u"增加消费", "ID_HOTEL_ADDXF", false, {}},
            {u"Hotel", 1165, u"续退押金", "ID_HOTEL_XTYJ", false, {}},
            {u"Hotel", 1166, u"宾客结账", "ID_HOTEL_BKJZ", false, {}},
            {u"Hotel", 1167, u"合并账单", "ID_HOTEL_HBZD", false, {}},
            {u"Hotel", 1168, u"拆分账单", "ID_HOTEL_CFZD", false, {}},
            {u"Hotel", 1171, u"更换房间", "ID_HOTEL_GHFJ", false, {}},
            {u"Hotel", 1170, u"房态更改", "ID_HOTEL_FTGG", false, {}},
            {u"Hotel", 1172, u"交班管理", "ID_HOTEL_JBGL", false, {}},
            {u"Hotel", 1173, u"更改宾客登记信息", "ID_HOTEL_GGBKXIN", false, {}},
            {u"Hotel", 1174, u"系统配置", "ID_HOTEL_SET", false, {}},
            {u"Hotel", 1175, u"商品管理", "ID_HOTEL_SPGL", false, {}},
            {u"Hotel", 1176, u"房间设置", "ID_HOTEL_FJSZ", false, {}},
            {u"Hotel", 1177, u"报表查询", "ID_HOTEL_REPORT", false, {}},
            {u"Hotel", 1178, u"预订管理", "ID_HOTEL_YDGL", false, {}},
            {u"Hotel", 1179, u"挂账管理", "ID_HOTEL_GZGL", false, {}},
            {u"Hotel", 1180, u"快餐外卖", "ID_HOTEL_KCWM", false, {}},
            {u"Hotel", 1181, u"财务管理", "ID_HOTEL_CWGL", false, {}},
            {u"Hotel", 1189, u"会员管理", "ID_HOTEL_HYGL", false, {}},
            {u"Hotel", 1190, u"客户管理", "ID_HOTEL_KHGL", false, {}},
            {u"Hotel", 1192, u"员工管理", "ID_HOTEL_YGGL", false, {}},
            {u"Hotel", 1194, u"费用开支", "ID_HOTEL_FYKZ", false, {}},
            {u"Hotel", 1195, u"历史明细", "ID_HOTEL_LSMX", false, {}},
            {u"Hotel", 1198, u"技师管理", "ID_HOTEL_JSGL", false, {}},
            {u"Hotel", 1199, u"手牌管理", "ID_HOTEL_SHOUPGL", false, {}},
            {u"Hotel", 1200, u"计费设置", "ID_HOTEL_JFSZ", false, {}},
            {u"Hotel", 1201, u"并入客房", "ID_HOTEL_BRKF", false, {}},
            {u"Hotel", 1202, u"修改数量", "ID_HOTEL_EDITAMOUNT", false, {}},
            {u"", 1217, u"OA", "ID_OA", true, {}},
            {u"OA", 1218, u"流程设置", "ID_OA_FLOWSET", false, {}},
        };
        std::vector<CatalogueEntry> out;
        // Row order is kept. The braces below fill CatalogueEntry by position, so a field added to
        // or moved in that struct has to be matched here.
        for (const Row& r : rows)
            out.push_back({QString::fromUtf16(r.category), r.id, QString::fromUtf16(r.caption),
                           QString::fromLatin1(r.symbol), r.popup, r.holds});
        return out;
    }();
    // No copy is made: each call after the first costs just the check that the static is ready.
    return entries;
}

// Looks an id up in a table that is put together once. For example, 1079 is found through the menu
// bar, 1085 through the catalogue and 1169 through the fixed names. An id that no source names,
// such as ID_WORKBENCH (1906), gives an empty string, so callers should be ready for that.
QString SymbolName(int id) {
    // Building the table creates both bars and walks them, so it is done on the first call and
    // kept. A change that a caller makes to its own copy of a bar does not reach these names.
    static const QHash<int, QString> names = [] {
        // These ids occur in neither bar nor in the catalogue, so without this list they would
        // have no name. The spellings are part of the data: anything that compares names sees them
        // exactly as written, so do not tidy them. The literals convert to QString implicitly,
        // which stops compiling if QT_NO_CAST_FROM_ASCII is defined.
        QHash<int, QString> h{
            {1032, "ID_OPERATOR"},           {1033, "ID_OPERATE"},         {1034, "ID_GROUP"},
            {1055, "ID_PERSONSORT"},         {1056, "ID_PERSONSORT_NAME"}, {1059, "ID_VIEW_OFFICE"},
            {1090, "ID_CORP_EEPORTADDRESS"}, {1098, "ID_VIEW_SHOWICON"},   {1101, "ID_VIEW_SHOWCIONSMALLL"},
            {1102, "ID_VIEW_SHOWIONSMALLL"}, {1108, "ID_PERSON_CHEKC"},    {1169, "ID_HOTEL_GHFT"},
            {35001, "XTP_ID_CUSTOMIZE"},
        };
        // A lambda held in an auto variable cannot call itself by name, hence std::function. It
        // captures h and itself by reference and must not outlive this initialiser.
        std::function<void(const std::vector<CmdEntry>&)> walk = [&](const std::vector<CmdEntry>& list) {
            for (const CmdEntry& e : list) {
                // Entries without an id are left out; they would otherwise compete for key 0, and
                // SymbolName(0) would return whichever came last. insert replaces an existing
                // value, so when an id turns up again the later source decides the name.
                if (e.id && !e.symbol.isEmpty()) h.insert(e.id, e.symbol);
                // The descent does not depend on the test above, because most top-level menus have
                // no id but their children do. Bookmark command 1069 is reached this way: through
                // the edit menu with id 0, then submenu 1065.
                walk(e.entries);
            }
        };
        // The bars have to be walked even though the catalogue covers nearly all their commands:
        // ID_ADDRESS (1079) and XTP_ID_TOOLBARLIST (59392) get their names from the menu bar
        // alone.
        walk(StoredMenuBar());
        walk(StoredToolBar());
        // The catalogue is flat, so a plain loop is enough here; the ids in holds bring no names
        // with them. Coming after the bars, it wins if the two ever disagree on a name.
        for (const CatalogueEntry& e : Catalogue())
            if (e.id && !e.symbol.isEmpty()) h.insert(e.id, e.symbol);
        // These two are ids of whole bars, not of commands, so no entry supplies them. They go in
        // last and would replace a command's name if one were ever given id 1 or 143.
        h.insert(IDR_MENUBAR, QStringLiteral("IDR_MENUBAR"));
        h.insert(IDR_STANDARD, QStringLiteral("IDR_STANDARD"));
        return h;
    }();
    // value() returns a default QString for an unknown id and, unlike operator[] on a changeable
    // hash, adds nothing to the table.
    return names.value(id);
}

} // namespace mdlCmdLayout
