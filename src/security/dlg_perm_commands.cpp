// Commands of the users-and-rights editor: users and groups, context menus, tree clicks, templates
// and the copy of a group's rights.
#include "app/session.h"
#include "core/error_block.h"
#include "core/msg_box.h"
#include "core/not_available.h"
#include "data/dlg_input.h"
#include "data/tree_index.h"
#include "platform/cmdbars/transient_menu.h"
#include "platform/db/vollex11_conn.h"
#include "platform/grid/flex_grid.h"
#include "platform/vb/vb_error.h"
#include "security/dlg_add_user.h"
#include "security/dlg_perm.h"
#include "security/dlg_pwd.h"
#include "security/perm_cache.h"
#include "security/security_links.h"
#include "security/user_admin.h"

#include <QAction>
#include <QComboBox>
#include <QCursor>
#include <QMenu>
#include <QTreeWidget>

namespace {
const QChar CR(13);
}

// The key is lowered before the comparisons, so the names here are the lower-case forms of those
// given in setupUi. Without a connection no command runs.
void dlgPerm::tbrTop_ButtonClick(const QString& keyArg) {
    ErrorBlock(this, "tbrTop_ButtonClick", keyArg, [&] {
        const QString key = keyArg.toLower();
        if (!conn()) return;
        if (key == QLatin1String("adduser")) {
            ProcUserAdd(treeUser, 0);
        } else if (key == QLatin1String("addperm")) {
            mdlIndex::IndexAdd(treeUser, *conn(), 0);
        } else if (key == QLatin1String("delperm")) {
            mdlIndex::IndexDel(treeUser, *conn(), mdlIndex::TreeTable(treeUser), true, false);
        } else if (key == QLatin1String("deluser")) {
            UserDel(treeUser, *conn());
        } else if (key == QLatin1String("editpwd")) {
            // The password command works on the tree's current item, not on mlngCurUserID, so it
            // needs a selection but no loaded rights.
            QTreeWidgetItem* node = treeUser->currentItem();
            if (!node) {
                MsgBox(QStringLiteral("请选择用户 ！"), vbExclamation);
                return;
            }
            dlgPwd dlg(this);
            dlg.Init(gSession.DbConn, node->text(0), 1, mdlIndex::NodeID(node));
            dlg.exec();
        } else if (key == QLatin1String("userset")) {
            // The record window is reached through a link that may be unset; it is tested first,
            // and the user is told when the function is not there.
            if (mdlLinks::Security().showUserRecords)
                mdlLinks::Security().showUserRecords(this);
            else
                NotAvailableMsg(QStringLiteral("用户设置"));
        } else if (key == QLatin1String("exit")) {
            close();
        }
    });
}

// Mode 1 writes the user with ParentID 0 and puts the node at the top of the tree; any other mode
// places both under the selected node. A node must be selected in either case, because its tag is
// read for the new one.
void dlgPerm::ProcUserAdd(QTreeWidget* tree, long mode) {
    ErrorBlock(this, "ProcUserAdd", mode, [&] {
        QTreeWidgetItem* node = tree->currentItem();
        if (!node) {
            MsgBox(QStringLiteral("请选定要增加的节点！"), vbExclamation);
            return;
        }
        dlgAddUser dlg(this);
        dlg.Init(mode == 1 ? 0 : mdlIndex::NodeID(node));
        dlg.exec();
        // ModalResult is 1 only after the row was written, so the tree never gains a node for a
        // cancelled or failed entry.
        if (dlg.ModalResult != 1) return;
        // The key is the new ID followed by K: user 37 gets the key 37K. The row is not read back;
        // ID and name come from the dialog.
        QTreeWidgetItem* added =
            mdlIndex::AddNode(tree, mode == 1 ? nullptr : node,
                              QString::number(dlg.mlngUserID) + QLatin1Char('K'), dlg.mstrUserName, 1, 2);
        mdlIndex::SetNodeTag(added, mdlIndex::NodeTag(node).toInt() + 1);
        if (mode != 1) node->setExpanded(true);
    });
}

// The order is refuse, ask, write, then remove the node, so the tree loses a user only after the
// database did. The function has no ErrorBlock of its own while it can raise an error; its callers
// provide one.
void dlgPerm::UserDel(QTreeWidget* tree, vdb::Vollex11Conn& db) {
    QTreeWidgetItem* node = tree->currentItem();
    if (!node) return;
    const QVariant level = mdlIndex::NodeTag(node);
    // The tag holds the node's level. An empty or zero level marks a top node and is refused like
    // a node with children, so only a childless node below the top gets through.
    if (node->childCount() > 0 || level.toString().isEmpty() || level.toInt() == 0) {
        MsgBox(QStringLiteral("不能删除管理员分组,请先删除该分组的用户!") + CR + CR, vbExclamation);
        return;
    }
    const long id = mdlIndex::NodeID(node);
    QString message;
    // Asked before the confirmation, so that nobody confirms a deletion that is then refused.
    if (!mdlUserAdmin::CanDeleteUser(db, mdlIndex::TreeTable(tree), id, &message)) {
        MsgBox(message, vbExclamation);
        return;
    }
    if (MsgBox(QStringLiteral("确实要删除用户：") + CR + CR + node->text(0), vbOKCancel | vbQuestion) != vbOK)
        return;
    // The ID is taken as a 16-bit integer: a larger one fails before anything changes.
    if (id < -32768 || id > 32767) vb::Err().Raise(6, QStringLiteral("溢出"));
    if (!mdlUserAdmin::DeleteUser(db, mdlIndex::TreeTable(tree), id, &message)) {
        MsgBox(message, vbExclamation);
        return;
    }
    // Deleting the item also takes it out of the tree; node must not be used after this.
    delete node;
}

// The ids are shared with ExecuteCommand: a new entry needs a case there, as an unknown id does
// nothing.
QMenu* dlgPerm::BuildPopupMenu(int kind) {
    auto* menu = new TransientMenu(this);
    menu->setObjectName(QStringLiteral("Popup"));
    // The group flag puts the separator before the entry, not after it. In the grid menu the line
    // therefore stands between entries 7 and 8.
    auto add = [&](int id, const QString& caption, bool group = false) {
        if (group) menu->addSeparator();
        QAction* a = menu->addAction(caption);
        a->setData(id);
        connect(a, &QAction::triggered, this, [this, id] { ExecuteCommand(id); });
    };
    if (kind == 1) {
        add(5, QStringLiteral("全选"));
        add(6, QStringLiteral("全清"));
        add(7, QStringLiteral("选中选定行"));
        add(8, QStringLiteral("全清选定行"), true);
        return menu;
    }
    // ExecuteCommand reads the same flag again when the entry is chosen, so captions and actions
    // for 1035 and 1036 have to be kept in step.
    const bool groups = gSession.UsePermGroup == 1;
    add(1035, QStringLiteral("增加分组"));
    add(1036, groups ? QStringLiteral("增加角色组") : QStringLiteral("增加用户"));
    add(1037, QStringLiteral("删除"));
    add(1038, QStringLiteral("重命名"));
    add(1041, QStringLiteral("上移"));
    add(1042, QStringLiteral("下移"), true);
    // These commands write marks and rights for single users, so they are left out while the tree
    // lists permission groups.
    if (!groups) {
        // Templates and the group's rights are reached here.
        add(11, QStringLiteral("复制分组权限"), true);
        add(12, QStringLiteral("设为权限模板"));
        add(13, QStringLiteral("取消权限模板"));
        add(14, QStringLiteral("选择权限模板"));
    }
    return menu;
}

void dlgPerm::ShowPopupMenu(int kind) {
    // popup() returns at once, and the chosen command arrives later through the action's triggered
    // signal.
    ErrorBlock(this, "ShowPopupMenu", kind, [&] { BuildPopupMenu(kind)->popup(QCursor::pos()); });
}

void dlgPerm::ExecuteCommand(int id) {
    // Guards all the cases below, which dereference conn() directly.
    if (!conn()) return;
    const bool groups = gSession.UsePermGroup == 1;
    switch (id) {
    case 5:
        SelectPerm(QStringLiteral("selall"));
        break;
    case 6:
        SelectPerm(QStringLiteral("unselall"));
        break;
    case 7:
        SelectPerm(QStringLiteral("selrow"));
        break;
    case 8:
        SelectPerm(QStringLiteral("unselrow"));
        break;
    case 1035:
        // The same two ids serve both modes with opposite arguments: 1035 adds at the top
        // (IndexAdd with 0, ProcUserAdd with 1), while 1036 passes 1 to IndexAdd and 0 to
        // ProcUserAdd.
        if (groups)
            mdlIndex::IndexAdd(treeUser, *conn(), 0);
        else
            ProcUserAdd(treeUser, 1);
        break;
    case 1036:
        if (groups)
            mdlIndex::IndexAdd(treeUser, *conn(), 1);
        else
            ProcUserAdd(treeUser, 0);
        break;
    case 1037:
        ErrorBlock(this, "UserDel", {}, [&] { UserDel(treeUser, *conn()); });
        break;
    case 1038:
        mdlIndex::IndexReName(treeUser, *conn(), QString());
        break;
    case 1041:
        mdlIndex::IndexMove(treeUser, *conn(), 0);
        break;
    case 1042:
        mdlIndex::IndexMove(treeUser, *conn(), 1);
        break;
    case 11:
        ProcPermCopyPaste();
        break;
    case 12:
        ProcPermTemplate(1, 0);
        break;
    case 13:
        ProcPermTemplate(0, 0);
        break;
    case 14:
        // With mode 1 the first argument is not used: the template comes from the input box.
        ProcPermTemplate(0, 1);
        break;
    default:
        break;
    }
}

void dlgPerm::treeUser_NodeClick(QTreeWidgetItem* node) {
    ErrorBlock(this, "treeUser_NodeClick", {}, [&] {
        if (!node) return;
        const long id = mdlIndex::NodeID(node);
        // A second click on the current user changes nothing, so ticks not yet saved stay in the
        // grid.
        if (id == mlngCurUserID) return;
        // ID and name are set before the load: the group load is passed the new ID, LoadPerm takes
        // no arguments, and ProcPermTemplate later rebuilds the title from the stored name.
        mlngCurUserID = id;
        mstrCurUserName = node->text(0);
        setWindowTitle(QStringLiteral("权限管理") + QLatin1Char('[') + mstrCurUserName + QLatin1Char(']'));
        if (mlngGroupSet == 1) {
            mdlIndex::LoadUserGroupPerm(treeUser, treeRpt, int(mlngGroupRoleBase), int(mlngCurUserID));
        } else {
            clearGrid();
            LoadPerm();
        }
    });
}

// Changes the function while the user stays current. As with users, a click on the node already
// shown returns early and leaves the grid alone.
void dlgPerm::treeRole_NodeClick(QTreeWidgetItem* node) {
    ErrorBlock(this, "treeRole_NodeClick", {}, [&] {
        if (!node) return;
        const long id = mdlIndex::NodeID(node);
        if (id == mlngCurRoleID) return;
        mlngCurRoleID = id;
        clearGrid();
        LoadPerm();
    });
}

namespace {

// The user node the template and copy commands act on; null after the refusal was shown.
QTreeWidgetItem* userNodeForGrant(QTreeWidget* tree) {
    QTreeWidgetItem* node = tree->currentItem();
    if (!node) {
        MsgBox(QStringLiteral("请选定要保存的用户！"), vbExclamation);
        return nullptr;
    }
    // A node with children is a group; the template and copy commands are for a single user.
    if (node->childCount() > 0) {
        MsgBox(QStringLiteral("请选定要授权的用户"), vbExclamation);
        return nullptr;
    }
    // ProcPermCopyPaste takes the rights from the parent node, so a user at the top has nothing to
    // copy from.
    if (!node->parent()) {
        MsgBox(QStringLiteral("该选择没有组"), vbExclamation);
        return nullptr;
    }
    return node;
}

} // namespace

// Mode 1 lets the user follow a template picked from a list. Any other mode marks the user as a
// template (value 1) or takes the mark away (value 0).
void dlgPerm::ProcPermTemplate(long value, long mode) {
    ErrorBlock(this, "ProcPermTemplate", mlngCurUserID, [&] {
        QTreeWidgetItem* node = userNodeForGrant(treeUser);
        if (!node) return;
        // The row changed is the one last clicked, not the one selected.
        const long userID = mlngCurUserID;
        QString error;
        if (mode == 1) {
            dlgInput box(this);
            if (!box.Init(22, QVariant(), QString())) return;
            box.exec();
            if (box.mRet == 2) return;
            const int index = box.cmbEdit->currentIndex();
            // An empty or unselected combo box has index -1; it is turned into template ID 0
            // instead of asking for an item that does not exist.
            const long templateID = index >= 0 ? box.cmbEdit->itemData(index).toInt() : 0;
            mdlUserAdmin::SetUserTemplate(*conn(), userID, templateID, &error);
        } else {
            if (!mdlUserAdmin::SetTemplateMark(*conn(), userID, int(value), &error)) {
                // An older account set lacks the columns: add them; the mark is set next time.
                (void)conn()->Execute(QStringLiteral("alter table Sys_Users add UserAuthID int default 0"));
                (void)conn()->Execute(QStringLiteral("alter table Sys_Users add IsTemp int default 0 "));
                MsgBox(QStringLiteral("系统检测到您，目前使用的是旧版本的数据库，已经自动升级为支持设置模板权限，"
                                      "请重新设置一次！"),
                       vbExclamation);
            }
            MsgBox(value == 1
                       ? QStringLiteral("已经成功设置权限模板,其他用户可以选择该用户作为权限模板！")
                       : QStringLiteral("已经取消设置权限模板,其他用户将不能再选择该用户作为权限模板！"),
                   vbInformation);
        }
        mdlSystem::InitUserAll(0);
        // The reload adds the template's marks to the caption afresh.
        setWindowTitle(QStringLiteral("权限管理") + QLatin1Char('[') + mstrCurUserName + QLatin1Char(']'));
        // The current ID has not changed, so a click on the same node would return early; the grid
        // is cleared and loaded directly instead.
        clearGrid();
        LoadPerm();
    });
}

// Gives the selected user the rights of its parent node. Source and target both come from the tree
// selection, not from mlngCurUserID.
void dlgPerm::ProcPermCopyPaste() {
    ErrorBlock(this, "ProcPermCopyPaste", mlngCurUserID, [&] {
        QTreeWidgetItem* node = userNodeForGrant(treeUser);
        if (!node) return;
        QString error;
        // A failed copy is logged; the user's rights stay as they were.
        if (!mdlUserAdmin::CopyGroupRights(*conn(), mdlIndex::NodeID(node->parent()), mdlIndex::NodeID(node),
                                           &error))
            vb::Err().Raise(vb::ErrNo::DbFailure, error);
        MsgBox(QStringLiteral("已经成功复制了权限！"), vbInformation);
        mdlSystem::InitUserAll(0);
        clearGrid();
        LoadPerm();
    });
}
