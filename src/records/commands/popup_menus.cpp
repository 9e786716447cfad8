/*
 * Builds the context menus of the list window's panes in two stages. PopupMenuItems turns a
 * PopupState and a pane number into a plain list of items, and BuildPopupMenu takes that state
 * from the window and copies the list into a QMenu, storing each command id as the action's data.
 * UpdateEntryState reads the id back from an action to set its caption and enabled state. The item
 * list depends on nothing but its two arguments, so a new condition for an item needs a field in
 * PopupState.
 */
#include "records/commands/popup_menus.h"

#include "platform/grid/flex_grid.h"
#include "records/list/frm_document.h"
#include "platform/vb/vb_error.h"
#include "records/prop/prop_commands.h"
#include "records/prop/prop_pane.h"

#include <QAction>
#include <QMenu>
#include <initializer_list>

namespace mdlDoc {

namespace {

using Items = std::vector<PopupItem>;

// "—" in a caption list marks the next item as starting a new group.
struct Spec {
    long id;
    const char* caption;
};

// sep holds a separator mark until the next real item takes it, so two marks in a row draw one
// line and a mark at the end draws none. It starts false on each call: a mark does not carry over
// to the next add, so a block that needs a line above its first item must begin with kSep.
void add(Items& out, std::initializer_list<Spec> specs) {
    bool sep = false;
    for (const Spec& s : specs) {
        if (!s.caption) {
            sep = true;
            continue;
        }
        out.push_back({s.id, QString::fromUtf8(s.caption), sep, {}});
        sep = false;
    }
}

// The null caption is what add tests for; the id 0 beside it is not read.
constexpr Spec kSep{0, nullptr};

// The parent entry carries id 1139 itself. With full false the sub-menu holds 1152 and 1146 only;
// with full true 1147, 1148 and 1153 follow them.
PopupItem checkData(bool full) {
    PopupItem item{1139, QStringLiteral("检查数据"), false, {}};
    add(item.submenu, {{1152, "编码相同"}, {1146, "名称相同"}});
    if (full) add(item.submenu, {{1147, "手机相同"}, {1148, "邮件相同"}, {1153, "公司相同"}});
    return item;
}

bool oneOf(long v, std::initializer_list<long> set) {
    for (long x : set)
        if (x == v) return true;
    return false;
}

// The record commands at the top of the list menu, chosen by type id. Type id 0 adds nothing, so
// the menu then starts with listTail's items; an id named in no branch gets the general set at the
// end. Here a non-zero showTree counts as a tree, while listTail's test for grid type 5121 wants
// exactly 1.
void listBlock(Items& m, const PopupState& s) {
    const bool tree = s.showTree != 0;
    if (s.typeID == 0) return;
    if (oneOf(s.typeID, {2, 2082})) {
        add(m, {{1134, "增加"}, {1135, "复制增加"}, kSep, {1137, "删除"}, {1138, "删除名称为空的记录"},
                {1155, "自定义排列顺序"}, {1156, "提醒显示"}, {1159, "重新编码"}, {1149, "发送Email"}, kSep,
                {1142, "显示隐藏列"}, {1158, "显示隐藏属性"}});
    } else if (s.typeID == 3) {
        add(m, {{20031, "会员卡挂失"}, {20032, "取消挂失"}, {20033, "会员卡换卡"}, kSep, {1134, "增加"},
                {1135, "复制增加"}, {1137, "删除"}, {1155, "自定义排列顺序"}});
        m.push_back(checkData(true));
        add(m, {{1156, "提醒显示"}, kSep, {1159, "重新编码"}, kSep, {1149, "给选定用户发送Email"}, kSep,
                {1142, "显示隐藏列"}, {1158, "显示隐藏属性"}});
    } else if (oneOf(s.typeID, {4, 82})) {
        add(m, {{1134, "增加"}, {1135, "复制增加"}});
        // Id 12 is the same command as in the general branch below, under another caption.
        if (tree) add(m, {{12, "增加子合同"}});
        add(m, {kSep, {1137, "删除"}, {1138, "删除名称为空的记录"}, {1155, "自定义排列顺序"}, kSep,
                {1142, "显示隐藏列"}, {1158, "显示隐藏属性"}, kSep, {1901, "发送通知信息"}});
    } else if (oneOf(s.typeID, {5, 6, 35, 36, 38, 89, 95})) {
        add(m, {{1134, "新增资产"}, {1135, "复制增加"}, {1137, "删除"}, {1155, "自定义排列顺序"}});
        m.push_back(checkData(false));
        add(m, {{1151, "资产清理"}, {1159, "重新编码"}, kSep, {1142, "显示隐藏列"}, {1158, "显示隐藏属性"},
                {1154, "查看折旧信息"}, {1855, "资产拆分"}, kSep, {1467, "自动报废"}});
    } else {
        add(m, {{1134, "增加"}, {1135, "复制增加"}});
        if (tree)
            add(m, {kSep, {12, "增加子节点"}, {28, "复制增加子节点"}, kSep, {25, "设置父节点"}, {26, "取消父节点"},
                    {27, "自动收缩子节点"}});
        add(m, {kSep, {1137, "删除"}, {1138, "删除名称为空的记录"}, {1155, "自定义排列顺序"}, {1156, "提醒显示"},
                {1159, "重新编码"}, {1149, "发送Email"}, kSep, {1142, "显示隐藏列"}, {1158, "显示隐藏属性"}});
    }
}

// The items below listBlock's, added whatever the type id is. Table names are compared without
// regard to case: rs_employee gets both 1515 and -4, ht_zwb only 1515 and equipment only -4.
void listTail(Items& m, const PopupState& s) {
    add(m, {{1092, "生成拼音码"}, {2, "导出选定字段"}, {3, "按照当前排序生产新序号"}, kSep, {9, "查找编码相同"},
            {11, "查找条形码相同"}, {10, "查找名称相同"}});
    const QString lower = s.tableName.toLower();
    if (lower == QLatin1String("rs_employee") || lower == QLatin1String("ht_zwb")) add(m, {kSep, {1515, "自动计算"}});
    add(m, {kSep, {-2, "批量修改"}});
    if (s.hasFilePath) add(m, {kSep, {13, "查看附件"}});
    if (s.gridType == 5301)
        add(m, {kSep, {1829, "自动生成资产明细"}});
    else if (s.gridType == 5121 && s.showTree == 1)
        add(m, {{12, "增加子节点"}});
    const QString upper = s.tableName.toUpper();
    if (upper == QLatin1String("RS_EMPLOYEE") || upper == QLatin1String("EQUIPMENT"))
        add(m, {kSep, {-4, "自动让部门等于分组"}});
}

} // namespace

// tabGridType stays 0 here, because it depends on the current property tab; BuildPopupMenu fills
// it in for pane 2.
PopupState PopupStateOf(const frmDocument& w) {
    PopupState s;
    s.typeID = w.SoftID();
    s.gridType = w.GetGridTye();
    s.tableName = w.GetTableName();
    s.showTree = w.ShowTree();
    // A missing grid gives false. The test is > 0 and not >= 0, so a FilePath column at position 0
    // does not bring up the attachment item.
    s.hasFilePath = w.grdPage && w.grdPage->ColIndex(QStringLiteral("FilePath")) > 0;
    return s;
}

// A pane number without a case gives an empty list. Only pane 1 depends on the type id, table name
// and tree settings, and only pane 2 on tabGridType.
std::vector<PopupItem> PopupMenuItems(const PopupState& s, int iType) {
    Items m;
    switch (iType) {
    case 0:
        add(m, {{1035, "增加分组"}, {1036, "增加子分组"}, {1037, "删除分组"}, {1038, "重命名分组"}, kSep,
                {1041, "分组上移"}, {1042, "分组下移"}, kSep, {1034, "查看权限设置"}});
        break;
    case 11:
        add(m, {{15, "选择该分组"}});
        break;
    case 1:
        listBlock(m, s);
        listTail(m, s);
        break;
    case 5:
        add(m, {{1145, "选择插入"}, {1142, "显示隐藏列"}});
        break;
    case 2:
        add(m, {{1124, "增加"}, {1126, "删除"}, {1131, "查看"}, kSep, {1129, "导出"}, kSep, {1127, "显示隐藏列"},
                kSep, {20, "设置自定义排列顺序"}});
        if (s.tabGridType == 6005)
            add(m, {{14, "拷贝属性到选定主表内容"}});
        else if (s.tabGridType == 6021 || s.tabGridType == 6025)
            add(m, {kSep, {1044, "执行此计划"}});
        break;
    case 9:
        add(m, {{-3, "显示隐藏列"}});
        break;
    case 10:
        add(m, {{1124, "增加"}, {1126, "删除"}, {1131, "查看"}, kSep, {1129, "导出"}, kSep, {7, "显示隐藏列"}, kSep,
                {22, "设置为缺省打印照片"}});
        break;
    case 7:
        add(m, {{1125, "重命名文件"}, kSep, {23, "设置为缺省照片"}});
        break;
    case 6:
        add(m, {{1150, "属性页显示设置"}});
        break;
    case 8:
        add(m, {{1123, "导航显示设置"}});
        break;
    default:
        break;
    }
    // A line above the first item draws nothing.
    if (!m.empty()) m.front().separator = false;
    return m;
}

// Ids missing from this set are greyed in browse and approval lists, so a new command is blocked
// there until it is added. For example 1142 (show or hide columns) stays usable, while 1134 (add)
// and 1137 (delete) do not.
bool KeptInReadModes(long id) {
    return oneOf(id, {1034, 1035, 1036, 1037, 1038, 1040, 1042, 1127, 1142, 1155, 1158});
}

// The read-mode test comes last and only disables, so it overrides what ShowProp gave an entry. No
// id but 1158 is ever enabled here; other entries keep the state they came with.
void UpdateEntryState(const frmDocument& w, QAction& entry) {
    const long id = entry.data().toLongLong();
    // Replaces the caption the item was built with: a collapsed grid (GridCollapsed 1) offers to
    // expand, any other value offers to collapse.
    if (id == 27)
        entry.setText(w.GridCollapsed == 1 ? QStringLiteral("展开节点") : QStringLiteral("收缩节点"));
    if (id == 1158) entry.setEnabled(w.ShowProp());
    if ((w.BrowState() == 1 || w.GetAuthState() == 1) && !KeptInReadModes(id)) entry.setEnabled(false);
}

void BuildPopupMenu(const frmDocument& w, QMenu& menu, int iType) {
    // A lambda cannot name itself, so fill receives itself as self in order to descend into
    // sub-menus.
    const auto fill = [](QMenu& target, const Items& items, const auto& self) -> void {
        for (const PopupItem& item : items) {
            if (item.separator) target.addSeparator();
            if (!item.submenu.empty()) {
                QMenu* sub = target.addMenu(item.caption);
                // The id goes on the sub-menu's own action, so UpdateEntryState can read it there
                // as it does for a plain entry.
                sub->menuAction()->setData(qlonglong(item.id));
                self(*sub, item.submenu, self);
                continue;
            }
            QAction* a = target.addAction(item.caption);
            a->setData(qlonglong(item.id));
        }
    };
    PopupState state = PopupStateOf(w);
    if (iType == 2) {
        // The tab grid's last items follow the current tab's record; a position without one fails
        // the menu.
        auto* pane = w.findChild<PropPane*>(QStringLiteral("PropPane"), Qt::FindDirectChildrenOnly);
        // A missing pane and a tab position without a record both end in the error below, which
        // shows -1 when there is no pane. It is raised before fill runs, so the menu has received
        // no items by then.
        const clsProp* tab = pane ? pane->PropAt(pane->mcurPropPage) : nullptr;
        if (!tab)
            vb::Err().Raise(vb::ErrNo::ItemNotFound,
                            QStringLiteral("没有第%1个属性页").arg(pane ? pane->mcurPropPage : -1));
        state.tabGridType = tab->GridType;
    }
    fill(menu, PopupMenuItems(state, iType), fill);
}

} // namespace mdlDoc
