/*
 * Turns the list windows' toolbar clicks into commands and moves rows dropped on the group tree
 * into that group. InstallToolbarCommands registers one click handler, which picks
 * tbrGroup_ButtonClick or tbrTop_ButtonClick by the bar, and one load hook, which gives a window
 * its drop target and its list keys. Many buttons just send a command id through WinCmdMsg; the
 * others act here, several of them through the function links in mdlLinks::Records(), which may be
 * empty and are tested before use.
 */
#include "records/commands/toolbar_commands.h"

#include "app/session.h"
#include "core/msg_box.h"
#include "app/main_window_link.h"
#include "data/dlg_type_set.h"
#include "data/grid_order.h"
#include "data/tree_index.h"
#include "data/type_lists.h"
#include "platform/db/db_error.h"
#include "platform/db/vollex11_conn.h"
#include "platform/grid/flex_grid.h"
#include "records/approval/doc_auth_batch.h"
#include "records/commands/doc_commands.h"
#include "records/commands/record_commands.h"
#include "records/equip/equip_scrap.h"
#include "records/list/frm_document.h"
#include "records/records_links.h"
#include "security/perm_check.h"

#include <QComboBox>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QToolBar>
#include <QTreeWidget>
#include <algorithm>

namespace mdlDoc {

namespace {

// The format a drag must offer to be accepted. It serves as a mark only: the rows are read from
// the grid in mdlIndex::gDragSource, not from the mime data.
const char* const kRowsMime = "application/x-vr-list-rows";

bool isTop(const frmDocument& w, const QToolBar* bar) {
    return std::find(w.tbrTop.begin(), w.tbrTop.end(), bar) != w.tbrTop.end();
}

// The administrators' rights for imports; the refusal names the user.
bool adminImportAllowed() {
    // Neither 1073 nor 1249 may be denied at position 1. IsOperDenied shows nothing itself, so one
    // message covers both.
    if (!mdlSystem::IsOperDenied(1073, 1) && !mdlSystem::IsOperDenied(1249, 1)) return true;
    MsgBox(mdlSystem::RefusalText(QStringLiteral("没有对该操作的权限，只有高级管理员才有此权限！")), vbExclamation);
    return false;
}

// The window's right at position 7 comes first and shows its own refusal; the short circuit then
// keeps the administrators' message from following it. Without groups the link gets an empty group
// table name.
void importTable(frmDocument& w, bool withGroups) {
    if (!WindowRight(7)(w) || !adminImportAllowed()) return;
    const auto& link = mdlLinks::Records().importTable;
    if (!link) return NotAvailable(QStringLiteral("导入"));
    link(withGroups ? w.mstrTableGroup : QString(), w.GetTableName(), w.GetTablePropList());
}

// 历史工程: the project is picked from its list and comes back as a pick of the field "projname",
// which lists the equipment issued to it.
void pickProject(frmDocument& w) {
    // Set before the lookup, since the list id is found by this field name.
    w.mstrPickField = QStringLiteral("projname");
    const int list = mdlSystem::GetTypeListIDByField(w.mstrPickField);
    if (list == 0 || !gSession.DbConn) return;
    dlgTypeSet dlg(mdlMainWnd::Owner());
    // The list is passed as its number followed by K, so list 12 becomes "12K".
    dlg.Init(QString::number(list) + u'K', gSession.DbConn, QStringLiteral("Pub_TypeDetail"), false);
    dlg.SetParentInfo(&w, nullptr);
    if (!dlg.Form_Load()) return;
    // A runModal link takes the place of exec; in both cases ModalResult tells afterwards whether
    // a choice was made.
    if (const auto& run = mdlLinks::Records().runModal)
        run(dlg);
    else
        dlg.exec();
    if (dlg.ModalResult != 1) return;
    // The dialog is a local object, so its grid can still be read after it has closed. A header
    // row or a list without a Name column picks nothing.
    vgrid::FlexGrid* grid = dlg.grdPage;
    const int row = grid->Row(), nameCol = grid->ColIndex(QStringLiteral("Name"));
    if (row >= grid->FixedRows() && row < grid->Rows() && nameCol >= 0)
        w.SetControlText(QString(), grid->TextMatrix(row, nameCol), 0);
}

// The list is reloaded whatever came of the submission. With a navigation node selected its click
// is replayed, so the list keeps that node's selection; without one NavCond is used.
void batchSubmit(frmDocument& w) {
    SaveAuthInfoAll(int(w.GetAuthState()), w.Caption(), w.grdPage, int(w.GetGridTye()), w.GetTableName());
    QTreeWidgetItem* node = w.treeNavigate ? w.treeNavigate->currentItem() : nullptr;
    if (!node)
        w.LoadMainRSToGrid(w.NavCond(), 0);
    else
        w.treeNavigate_NodeClick(node);
}

// Rows dragged from a list grid onto the group tree.
class GroupDropTarget : public QObject {
public:
    // The window is the QObject parent and so owns this object, which is why the load hook need
    // not keep the pointer. treeGroup must not be null here.
    explicit GroupDropTarget(frmDocument& w) : QObject(&w), m_w(w) {
        w.treeGroup->setAcceptDrops(true);
        w.treeGroup->viewport()->setAcceptDrops(true);
        // Qt delivers an item view's drag and drop events to its viewport, so the filter sits
        // there and not on the tree.
        w.treeGroup->viewport()->installEventFilter(this);
    }

protected:
    // Returning true for enter, move and drop keeps the tree's own drag handling out; leave and
    // other events pass on to it.
    bool eventFilter(QObject*, QEvent* e) override {
        switch (e->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            // One cast serves both cases, because QDragEnterEvent derives from QDragMoveEvent.
            auto* d = static_cast<QDragMoveEvent*>(e);
            // Stays 0 for a drag without the row format, which is then ignored. Only 2, a move, is
            // accepted.
            int effect = 0;
            if (d->mimeData() && d->mimeData()->hasFormat(QString::fromLatin1(kRowsMime)))
                mdlIndex::IndexDragOver(m_w.treeGroup, d->position().toPoint(), effect);
            if (effect == 2) {
                d->setDropAction(Qt::MoveAction);
                d->accept();
            } else {
                d->ignore();
            }
            return true;
        }
        case QEvent::DragLeave:
            m_w.treeGroup->setProperty("DropHighlight", QString());
            return false;
        case QEvent::Drop: {
            auto* d = static_cast<QDropEvent*>(e);
            // The source keeps its rows: the effect handed back is none.
            d->setDropAction(Qt::IgnoreAction);
            d->accept();
            // The target is the highlighted node, not one looked up from the drop position. A drag
            // source that is not a grid becomes null, and DropRowsOnGroup then moves nothing.
            DropRowsOnGroup(m_w, qobject_cast<vgrid::FlexGrid*>(mdlIndex::gDragSource),
                            mdlIndex::DropHighlight(m_w.treeGroup));
            return true;
        }
        default:
            return false;
        }
    }

private:
    frmDocument& m_w;
};

} // namespace

// True means the key belongs to this toolbar, even when the command was refused or is not
// available; false marks an unknown key. Keys are compared in lower case.
bool tbrTop_ButtonClick(frmDocument& w, const QString& key) {
    const QString k = key.toLower();
    // A button and a menu entry with the same id thus take one path: "add" sends 1134, the id of
    // the list menu's add item.
    const auto send = [&](long id) {
        w.WinCmdMsg(id);
        return true;
    };
    if (k == QLatin1String("zcjt")) {
        const auto& run = mdlLinks::Records().monthlyDepreciation;
        if (!run) {
            NotAvailable(QStringLiteral("资产计提"));
            return true;
        }
        run();
        // Reloads with an empty condition, where batchSubmit passes NavCond.
        w.LoadMainRSToGrid({}, 0);
        return true;
    }
    if (k == QLatin1String("add")) return send(1134);
    if (k == QLatin1String("addlike") || k == QLatin1String("addsame")) return send(1135);
    if (k == QLatin1String("edit")) return send(1136);
    if (k == QLatin1String("delete")) return send(1137);
    if (k == QLatin1String("delnull")) return send(1138);
    if (k == QLatin1String("import")) return send(1076);
    if (k == QLatin1String("searchorder")) return send(1155);
    if (k == QLatin1String("recode")) return send(1159);
    if (k == QLatin1String("exportfield")) return send(2);
    if (k == QLatin1String("excel") || k == QLatin1String("export")) {
        ExportList(w);
        return true;
    }
    if (k == QLatin1String("first") || k == QLatin1String("last") || k == QLatin1String("pre") ||
        k == QLatin1String("next") || k == QLatin1String("top") || k == QLatin1String("bottom") ||
        k == QLatin1String("up") || k == QLatin1String("down")) {
        // The lower-case key itself tells GridGotoPos where to go. Without a connection nothing
        // moves, but the click still counts as handled.
        if (gSession.DbConn) mdlGridEx::GridGotoPos(w.grdPage, k, *gSession.DbConn, w.GetTableName());
        return true;
    }
    if (k == QLatin1String("printpreview")) {
        const auto& show = mdlLinks::Records().showReport;
        if (show)
            show(-1);
        else
            NotAvailable(QStringLiteral("打印"));
        return true;
    }
    if (k == QLatin1String("design")) {
        // IsOperDenied is silent, so the refusal is shown here with this button's own text.
        if (mdlSystem::IsOperDenied(RightID(w), 6)) {
            MsgBox(QStringLiteral("您没有权限执行此项操作，需要获得相应的操作执行权限！"), vbExclamation);
            return true;
        }
        const auto& design = mdlLinks::Records().designLayout;
        if (design)
            design(&w, int(w.GetGridTye()), w.SoftID());
        else
            NotAvailable(QStringLiteral("设计"));
        return true;
    }
    if (k == QLatin1String("findprojio")) {
        pickProject(w);
        return true;
    }
    if (k == QLatin1String("impgroup") || k == QLatin1String("imptable")) {
        importTable(w, k == QLatin1String("impgroup"));
        return true;
    }
    if (k == QLatin1String("batchsubmit")) {
        batchSubmit(w);
        return true;
    }
    if (k == QLatin1String("exit")) {
        w.close();
        return true;
    }
    // Keys that do nothing here (报表设置 is greyed on its menu).
    return k == QLatin1String("set") || k == QLatin1String("audit") || k == QLatin1String("exportrpt") ||
           k == QLatin1String("printset");
}

// Deletion goes out as command 1037 before the connection is tested. The other keys work on the
// tree directly and need the connection; without one they return false, as unknown keys do.
bool tbrGroup_ButtonClick(frmDocument& w, const QString& key) {
    const QString k = key.toLower();
    vdb::Vollex11Conn* conn = gSession.DbConn.get();
    if (k == QLatin1String("groupdel")) {
        // The same administrators' check as the context menu's group deletion.
        w.WinCmdMsg(1037);
        return true;
    }
    if (!conn) return false;
    // The last argument separates the two adds: 0 for groupadd, 1 for groupaddchild.
    if (k == QLatin1String("groupadd"))
        mdlIndex::IndexAdd(w.treeGroup, *conn, 0);
    else if (k == QLatin1String("groupaddchild"))
        mdlIndex::IndexAdd(w.treeGroup, *conn, 1);
    else if (k == QLatin1String("groupedit"))
        mdlIndex::IndexReName(w.treeGroup, *conn, QString());
    else
        return false;
    return true;
}

// The dlgCustomer form needs three more rights: its own id and 1073 at position 7, and 1249 at
// position 1. These checks are silent and share one message.
void ExportList(frmDocument& w) {
    if (!WindowRight(7)(w)) return;
    if (w.FormName() == QLatin1String("dlgCustomer") &&
        (mdlSystem::IsOperDenied(RightID(w), 7) || mdlSystem::IsOperDenied(1073, 7) ||
         mdlSystem::IsOperDenied(1249, 1))) {
        MsgBox(mdlSystem::RefusalText(QStringLiteral("需要有操作员管理权限,才能导出数据！")), vbExclamation);
        return;
    }
    ExportList(w, false);
}

// Checks no right itself, so the caller must have done so, as the overload above does. oneField
// selects both the link and the name shown when that link is empty.
void ExportList(frmDocument& w, bool oneField) {
    const auto& links = mdlLinks::Records();
    const auto& link = oneField ? links.exportField : links.exportGrid;
    if (!link) return NotAvailable(oneField ? QStringLiteral("导出选定字段") : QStringLiteral("导出"));
    link(&w, w.grdPage, w.windowTitle());
}

// An empty scope or "all" in any case means no limit. Otherwise whole numbers are compared: scope
// "3, 15,x" admits 15 but not 5. The ok flag matters for group 0, since "x" converts to 0 and
// would match it.
bool GroupInScope(const QString& scope, long groupID) {
    const QString s = scope.trimmed();
    if (s.isEmpty() || s.compare(QLatin1String("all"), Qt::CaseInsensitive) == 0) return true;
    const QStringList parts = s.split(u',', Qt::SkipEmptyParts);
    return std::any_of(parts.begin(), parts.end(), [&](const QString& p) {
        bool ok = false;
        return p.trimmed().toLong(&ok) == groupID && ok;
    });
}

// Returns the number of rows whose update succeeded. Whatever happened, the highlight is cleared
// and the current node's click is replayed to refresh the list.
int DropRowsOnGroup(frmDocument& w, vgrid::FlexGrid* source, QTreeWidgetItem* target) {
    int moved = 0;
    if (source && target && gSession.DbConn) {
        const long group = mdlIndex::NodeID(target);
        const QString scope = mdlSystem::GetGroupPermList(mdlSystem::GetGroupPermBase(w.mstrTableGroup), 0);
        // The window may name its own group column; GroupID is the default.
        const QString column = w.TGField().isEmpty() ? QStringLiteral("GroupID") : w.TGField();
        const QString table = w.GetTableName();
        // A group outside the user's scope takes nothing.
        if (GroupInScope(scope, group) && mdlSystem::IsPlainName(table) && mdlSystem::IsPlainName(column)) {
            // Without an ID column the loop below does not run at all, as its condition tests
            // idCol too.
            const int idCol = source->ColIndex(QStringLiteral("ID"));
            // Table and column names are joined into the text, which is why both had to pass
            // IsPlainName; group and record id are bound as parameters.
            const QString sql = QStringLiteral("Update ") + table + QStringLiteral(" Set ") + column +
                                QStringLiteral(" = ? Where ID = ?");
            for (int i = 0; idCol >= 0 && i < source->SelectedRows(); ++i) {
                const int r = source->SelectedRow(i);
                // The selection may include header rows or positions past the end; these are
                // skipped.
                if (r < source->FixedRows() || r >= source->Rows()) continue;
                bool ok = false;
                const qlonglong id = source->TextMatrix(r, idCol).trimmed().toLongLong(&ok);
                // A row that cannot be moved stays in its group; the next one is tried.
                if (ok && gSession.DbConn->ExecuteP(sql, {qlonglong(group), id}, 600)) ++moved;
            }
        }
        // The target becomes the current node even when the scope refused the move, so the click
        // replayed below then shows that group.
        w.treeGroup->setCurrentItem(target);
    }
    w.treeGroup->setProperty("DropHighlight", QString());
    vdb::SkipFailure([&] { w.treeGroup_NodeClick(w.treeGroup->currentItem()); });
    return moved;
}

void InstallToolbarCommands() {
    // Guards the shared handler lists: a second run would append the same handler and hook again,
    // and each window would get two drop targets and two key connections.
    static bool installed = false;
    if (installed) return;
    installed = true;
    auto& buttons = frmDocument::ButtonHandlers();
    buttons.push_back([](frmDocument& w, QToolBar* bar, const QString& key) {
        bool done = false;
        // Cleared as the last step inside SkipFailure, so it stays true when a command raises an
        // error. With both flags false the key was not known here, and the handler returns false.
        bool failed = true; // a command that failed was still this handler's
        vdb::SkipFailure([&] {
            if (bar == w.tbrGroup)
                done = tbrGroup_ButtonClick(w, key);
            else if (isTop(w, bar))
                done = tbrTop_ButtonClick(w, key);
            failed = false;
        });
        return done || failed;
    });
    frmDocument::LoadHooks().push_back([](frmDocument& w) {
        // The tree is tested first because the constructor uses it at once.
        if (w.treeGroup) new GroupDropTarget(w);
        if (w.grdPage)
            QObject::connect(w.grdPage, &vgrid::FlexGrid::KeyDown, &w,
                             [&w](int& keyCode, int shift) { grdPage_KeyDownEx(w, keyCode, shift); });
    });
}

} // namespace mdlDoc
