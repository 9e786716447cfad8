/*
 * Maps command ids to a gate and an action, and runs them against a document window.
 * InstallDocCommands fills the table once and puts one handler at the front of the window's
 * handler list; for each id it finds the entry, asks the gate, then runs the action. A known id
 * counts as handled even when the gate refuses or the action fails. Built-in commands give way to
 * an entry that is already there, whereas RegisterDocCommand replaces it, so a command can be
 * overridden before or after installation. Actions that need the database do nothing without a
 * connection, and those that rely on a link tell the user when it is not set.
 */
#include "records/commands/doc_commands.h"

#include "app/main_window_link.h"
#include "app/session.h"
#include "core/msg_box.h"
#include "core/not_available.h"
#include "core/shared_records.h"
#include "data/py_code_grid.h"
#include "data/data_scope.h"
#include "data/dlg_grid_set.h"
#include "data/grid_batch_edit.h"
#include "data/grid_marks.h"
#include "data/grid_order.h"
#include "data/tree_index.h"
#include "data/type_lists.h"
#include "platform/db/db_error.h"
#include "platform/db/recordset.h"
#include "platform/db/vollex11_conn.h"
#include "platform/grid/flex_grid.h"
#include "records/approval/doc_delete.h"
#include "records/commands/record_commands.h"
#include "records/commands/toolbar_commands.h"
#include "records/equip/equip_commands.h"
#include "records/input/doc_open.h"
#include "records/input/list_grid_events.h"
#include "records/list/doc_helpers.h"
#include "records/list/frm_document.h"
#include "records/prop/prop_pane.h"
#include "records/records_links.h"
#include "security/dlg_perm.h"
#include "security/dlg_sys_log.h"
#include "security/perm_check.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTreeWidget>
#include <map>

namespace mdlDoc {

namespace {

// The id whose rights apply when a window has no message id of its own.
constexpr long kRecordCommandID = 1133;

std::map<long, DocCommand>& table() {
    // Built at first use, so registrations made during static initialisation find it ready. A
    // std::map keeps its elements in place when others are added, which the pointers given out by
    // FindDocCommand rely on.
    static std::map<long, DocCommand> commands;
    return commands;
}

// The window's message id after the batch edit's and import's substitution of 1133 for 0.
long ownRightID(frmDocument& w) {
    // This changes the window, not just the result: once such a gate has run, later readers of
    // GetMsgID see 1133 instead of 0. RightID gives the same number without writing it.
    if (w.GetMsgID() == 0) w.SetMsgID(kRecordCommandID);
    return w.GetMsgID();
}

// Position 6 is the right that the refusal texts call 【执行】. The text is passed as a function
// because it needs the caption of the window the command runs on, which is not known at
// registration.
CommandGate executeRightOr(QString (*message)(const QString&)) {
    return [message](frmDocument& w) {
        if (!mdlSystem::IsOperDenied(ownRightID(w), 6)) return true;
        MsgBox(message(w.Caption()), vbExclamation);
        return false;
    };
}

// Refuses with a box of its own, whereas the gates from WindowRight only return false.
CommandGate adminOr(QString (*message)()) {
    return [message](frmDocument&) {
        if (AdminAllowed()) return true;
        MsgBox(message(), vbExclamation);
        return false;
    };
}

// The right of the member-card layout (kind 3008) that the card exchange opens.
CommandGate cardKindRight() {
    return [](frmDocument&) {
        // Stays 0 when there is no system database, the query fails or the stored value is no
        // number; the check below then uses 1133.
        long id = 0;
        if (gDbSys)
            vdb::SkipFailure([&] {
                id = long(
                    gDbSys->Scalar(QStringLiteral("Select MsgID From DBTblList Where GridType=?"), {3008})
                        .toDouble());
            });
        return !mdlSystem::IsOperDeniedMsg(id > 0 ? id : kRecordCommandID, 1);
    };
}

// The session keeps ownership, so the pointer is for immediate use. It is null while there is no
// connection.
vdb::Vollex11Conn* conn() {
    return gSession.DbConn.get();
}

// Without a connection the action is skipped and no message is shown.
template <class F> void withConn(F&& f) {
    if (vdb::Vollex11Conn* c = conn()) f(*c);
}

// A link of a later layer: runs it, or says the function is not available yet.
template <class Link, class F> void viaLink(const Link& link, const char* what, F&& call) {
    // The link is tested when the command runs, not when it is registered, so a link set after
    // InstallDocCommands is still found.
    if (link)
        call(link);
    else
        NotAvailable(QString::fromUtf8(what));
}

// The document window stands in when there is no main window, so a dialog always gets a parent.
QWidget* owner(frmDocument& w) {
    QWidget* main = mdlMainWnd::Owner();
    return main ? main : &w;
}

// The column settings of the list grid: modeless, or modal while another modal window shows.
void columnSettings(frmDocument& w, int gridType, int orderColumn, bool modalWhenBlocked) {
    // Created on the heap because show() returns while the dialog is still open; WA_DeleteOnClose
    // then frees it when the user closes it.
    auto* dlg = new dlgGridSet(owner(w));
    dlg->setAttribute(Qt::WA_DeleteOnClose);
    dlg->SetMsgID(int(w.GetMsgID()));
    dlg->Init(w.grdPage, gridType, orderColumn);
    if (!dlg->Form_Load()) return;
    // An application-modal window blocks input to a modeless one, so the settings could not be
    // used unless they become modal too.
    if (modalWhenBlocked && QApplication::activeModalWidget()) {
        dlg->setWindowModality(Qt::ApplicationModal);
        // A runModal link, when set, takes the place of exec, as it does for command 1034.
        if (const auto& run = mdlLinks::Records().runModal)
            run(*dlg);
        else
            dlg->exec();
        return;
    }
    dlg->show();
}

// The current row's record, read afresh into the window (the depreciation and the card commands).
std::shared_ptr<vdb::Recordset> currentRecord(frmDocument& w) {
    vgrid::FlexGrid* g = w.grdPage;
    const int col = g->ColIndex(QStringLiteral("ID"));
    // A heading row or a grid without an ID column gives no record, and w.mAdoRs then keeps its
    // earlier value.
    if (g->Row() < g->FixedRows() || col < 0) return nullptr;
    // Empty or non-numeric text converts to 0, so the look-up then runs with id 0.
    const int id = int(g->TextMatrix(g->Row(), col).trimmed().toDouble());
    auto rs = mdlJxc::OpenRsByID(id, nullptr, w.GetTableName());
    // Stored even when the result is null or has no row, although the caller then gets null.
    // cardUseFlag depends on this, as it takes the ID from w.mAdoRs.
    w.mAdoRs = rs;
    return rs && !rs->EOF_() ? rs : nullptr;
}

// Reporting a member card lost (20031) or found again (20032).
void cardUseFlag(frmDocument& w, bool lost) {
    // The record is loaded first because the ID written below comes from it; with no record
    // selected, the password check is not reached.
    if (!currentRecord(w) || !CheckMemberPwd(w)) return;
    vgrid::FlexGrid* g = w.grdPage;
    const int col = g->ColIndex(QStringLiteral("UseFlag"));
    // Without a UseFlag column this is empty and equals neither state, so the update goes ahead
    // and no cell is changed afterwards.
    const QString now = col < 0 ? QString() : g->TextMatrix(g->Row(), col);
    const QString target = lost ? QStringLiteral("不可用") : QStringLiteral("可用");
    if (now == target) {
        MsgBox(lost ? CardAlreadyLost() : CardNotLost(), vbExclamation);
        return;
    }
    const qlonglong id = w.mAdoRs->Value(QStringLiteral("ID")).toLongLong();
    // The order matters: conn() is tested before it is used, and the table name, which cannot be
    // bound, must pass IsPlainName before it is joined into the statement.
    if (!conn() || !mdlSystem::IsPlainName(w.GetTableName()) ||
        !conn()->ExecuteP(QStringLiteral("Update ") + w.GetTableName() +
                              QStringLiteral(" Set UseFlag=? Where ID=?"),
                          {target, id}))
        return; // not written: the cell keeps what is stored
    if (col >= 0) g->SetTextMatrix(g->Row(), col, target);
}

void registerDefault(long id, CommandGate gate, CommandAction run) {
    // emplace leaves an existing entry alone, so a command registered before installation wins
    // over the default given here.
    table().emplace(id, DocCommand{std::move(gate), std::move(run)});
}

void registerDefault(long id, CommandAction run) {
    // An empty gate means no check by the table; RunDocCommand tests for it before calling.
    registerDefault(id, CommandGate(), std::move(run));
}

// Commands of the window's record set, groups and lists.
void registerRecordCommands() {
    // Records of the list.
    const std::pair<long, std::pair<long, long>> adds[] = {
        {1134, {2, 0}}, {1135, {18, 0}}, {1136, {3, 0}}, {12, {2, 1}}, {28, {18, 1}}};
    // op is copied into each action because the array is gone by the time a command runs. Command
    // 1135, for example, calls ObjectAddDelEx with 18 and 0.
    for (const auto& [id, op] : adds)
        registerDefault(
            id, [op = op](frmDocument& w, const QVariant&) { ObjectAddDelEx(w, op.first, op.second); });
    // The gate asks for position 4 of the fixed id 1133, whatever the window's own id; that id
    // goes to ObjectDel instead.
    registerDefault(
        1137, [](frmDocument&) { return !mdlSystem::IsOperDeniedMsg(kRecordCommandID, 4); },
        [](frmDocument& w, const QVariant&) {
            // The rows of the window's property tabs go with their records.
            QList<clsProp> tabs;
            // Without a pane or a tab list, tabs stays empty and ObjectDel gets no property tabs
            // to handle.
            if (PropPane* pane = PropPane::Of(w); pane && pane->mColProp) tabs = *pane->mColProp;
            ObjectDel(int(w.GetGridTye()), int(w.GetMsgID()), w.grdPage, w.GetTableName(), true, tabs,
                      QString());
        });
    registerDefault(1138, RecordAndWindowRight(4), [](frmDocument& w, const QVariant&) {
        // RightID passes 1133 for a window without an id, whereas command 1137 passes the raw 0.
        ObjectDelNull(w.grdPage, w.GetTableName(), QStringLiteral("Name"), int(RightID(w)));
    });
    // The gate has already replaced a message id of 0 by 1133 when the action runs. The list is
    // reloaded only if GridBatchEdit returns true.
    registerDefault(-2, executeRightOr(BatchEditRefused), [](frmDocument& w, const QVariant&) {
        if (mdlGridEx::GridBatchEdit(w.grdPage, w.GetTableName(), w.mstrTableGroup)) w.RefreshList();
    });
    // One action serves all these ids, so each lambda carries its own id for RunEquipCommand to
    // tell them apart.
    for (long id : {1159L, -4L, 25L, 26L, 1855L})
        registerDefault(id, [id](frmDocument& w, const QVariant&) { RunEquipCommand(w, id); });
    registerDefault(3, WindowRight(6), [](frmDocument& w, const QVariant&) {
        withConn([&](vdb::Vollex11Conn& c) {
            // Covers the rows below the fixed headings. A grid with one heading and no data gives
            // first 1 and last 0, an empty range.
            int first = w.grdPage->FixedRows(), last = w.grdPage->Rows() - 1;
            QString t = w.GetTableName();
            mdlGridEx::RefreshOrderNo(w.grdPage, first, last, true, c, t);
        });
    });
    registerDefault(1092, WindowRight(6), [](frmDocument& w, const QVariant&) {
        mdlSystem::FlexPYCodeGrid grid(w.grdPage);
        mdlSystem::MakePYCode(grid, w.GetTableName());
    });
    // The running-log and loan records of the equipment ledger, each under its own right.
    registerDefault(17, [](frmDocument&, const QVariant&) {
        ObjectAddEdit(2, 0, nullptr, 6073, QStringLiteral("Equip_IOM"), QString(), nullptr, QString(), 1813);
    });
    // Both ids run the same action; it differs from command 17 in passing 6027 and 1814 instead of
    // 6073 and 1813.
    for (long id : {18L, 19L})
        registerDefault(id, [](frmDocument&, const QVariant&) {
            ObjectAddEdit(2, 0, nullptr, 6027, QStringLiteral("Equip_IOM"), QString(), nullptr, QString(),
                          1814);
        });

    // The group tree.
    registerDefault(1034, adminOr(RightsSettingsRefused), [](frmDocument& w, const QVariant&) {
        // The dialog lives on the stack, so whatever runs it must not return before it has closed.
        dlgPerm dlg(owner(w));
        dlg.SetGroupSet(w.mstrTableGroup);
        dlg.setWindowModality(Qt::ApplicationModal);
        if (const auto& run = mdlLinks::Records().runModal)
            run(dlg);
        else
            dlg.exec();
    });
    registerDefault(1035, [](frmDocument& w, const QVariant&) {
        withConn([&](vdb::Vollex11Conn& c) { mdlIndex::IndexAdd(w.treeGroup, c, 0); });
    });
    registerDefault(1036, [](frmDocument& w, const QVariant&) {
        withConn([&](vdb::Vollex11Conn& c) { mdlIndex::IndexAdd(w.treeGroup, c, 1); });
    });
    // The gate comes first, so a refused user sees the message and IndexDel is not reached.
    registerDefault(1037, adminOr(GroupDeleteRefused), [](frmDocument& w, const QVariant&) {
        withConn(
            [&](vdb::Vollex11Conn& c) { mdlIndex::IndexDel(w.treeGroup, c, w.GetTableName(), true, false); });
    });
    registerDefault(1038, [](frmDocument& w, const QVariant&) {
        withConn([&](vdb::Vollex11Conn& c) { mdlIndex::IndexReName(w.treeGroup, c, QString()); });
    });
    // Expanding and collapsing take only the tree, so unlike adding, renaming and moving they also
    // work without a connection.
    registerDefault(1039, [](frmDocument& w, const QVariant&) { mdlIndex::ExpandNode(w.treeGroup); });
    registerDefault(1040, [](frmDocument& w, const QVariant&) { mdlIndex::ColapseNode(w.treeGroup); });
    registerDefault(1041, [](frmDocument& w, const QVariant&) {
        withConn([&](vdb::Vollex11Conn& c) { mdlIndex::IndexMove(w.treeGroup, c, 0); });
    });
    registerDefault(1042, [](frmDocument& w, const QVariant&) {
        withConn([&](vdb::Vollex11Conn& c) { mdlIndex::IndexMove(w.treeGroup, c, 1); });
    });

    // Bookmarks of the list.
    registerDefault(1066, [](frmDocument& w, const QVariant&) { mdlGridEx::GridGotoMarkRow(w.grdPage, 1); });
    registerDefault(1067, [](frmDocument& w, const QVariant&) { mdlGridEx::GridGotoMarkRow(w.grdPage, 2); });
    // Clearing and setting marks pass the connection and table name, so both do nothing without a
    // connection; jumping between marks needs only the grid.
    registerDefault(1068, [](frmDocument& w, const QVariant&) {
        withConn([&](vdb::Vollex11Conn& c) { mdlGridEx::GridClearMarks(w.grdPage, c, w.GetTableName()); });
    });
    registerDefault(1069, [](frmDocument& w, const QVariant&) {
        withConn([&](vdb::Vollex11Conn& c) { mdlGridEx::GridMarkRow(w.grdPage, c, w.GetTableName()); });
    });

    // Navigation, query and selection.
    registerDefault(65532, [](frmDocument& w, const QVariant&) {
        // Both tests run, so if both fields are visible the focus ends on cmbValue.
        if (w.txtValue->isVisible()) w.txtValue->setFocus();
        if (w.cmbValue->isVisible()) w.cmbValue->setFocus();
    });
    registerDefault(1123, [](frmDocument& w, const QVariant&) { w.SelectNavigate(); });
    registerDefault(1216, [](frmDocument& w, const QVariant&) {
        w.LoadNavigate();
        w.LoadAsked({}, 0);
    });
    registerDefault(1144, [](frmDocument& w, const QVariant&) { w.ProcAdvSearch(0); });
    const std::pair<long, const char*> sameFields[] = {{0, "Name"},     {1146, "Name"}, {1147, "Mobile"},
                                                       {1148, "Email"}, {1152, "Code"}, {1153, "CorpName"}};
    // Each action holds its own QString, made once at registration. Id 0 is an ordinary entry here
    // and searches Name, as 1146 does.
    for (const auto& [id, field] : sameFields)
        registerDefault(
            id, [f = QString::fromLatin1(field)](frmDocument& w, const QVariant&) { w.FindSameRecords(f); });
    const std::pair<long, const char*> sameInView[] = {{9, "Code"}, {10, "Name"}, {11, "BarCode"}};
    for (const auto& [id, field] : sameInView)
        registerDefault(id, [f = QString::fromLatin1(field)](frmDocument& w, const QVariant&) {
            // The view is searched when the window has one, otherwise the table itself.
            ObjectFindSame(f, w.grdPage, w.ViewName().isEmpty() ? w.GetTableName() : w.ViewName());
        });
    registerDefault(1145, [](frmDocument& w, const QVariant&) { ProcSelObj(w, 0); });
    registerDefault(15, [](frmDocument& w, const QVariant&) { ProcSelObj(w, 1); });

    // Column settings of the list grid.
    registerDefault(1142, [](frmDocument& w, const QVariant&) {
        // The grid type comes from the grid's Tag, which is text; an empty or non-numeric Tag
        // gives 0. Command 1155 takes the type from the window instead.
        columnSettings(w, int(w.grdPage->Tag().trimmed().toDouble()), 0, true);
    });
    // Passing false keeps this one modeless even while a modal window is active.
    registerDefault(
        1155, [](frmDocument& w, const QVariant&) { columnSettings(w, int(w.GetGridTye()), 1, false); });

    // Member cards.
    registerDefault(20031, [](frmDocument& w, const QVariant&) { cardUseFlag(w, true); });
    registerDefault(20032, [](frmDocument& w, const QVariant&) { cardUseFlag(w, false); });
    registerDefault(20033, cardKindRight(), [](frmDocument& w, const QVariant&) {
        const QString detail = GetDetailInfo(w);
        // The 3008 here must stay equal to the GridType that cardKindRight looks up, or the gate
        // would check the right of another kind.
        ObjectAddEdit(3, w.mCurGroupIndex, w.grdPage, 3008, w.GetTableName(), detail, nullptr,
                      w.mstrTableGroup, 0);
    });

    registerDefault(1031, [](frmDocument& w, const QVariant&) { mdlSecurity::ShowSysLog(owner(w)); });
    // 提醒显示 has no body, and sending a notice does nothing: both are offered and do nothing.
    for (long id : {1156L, 1901L})
        registerDefault(id, [](frmDocument&, const QVariant&) {});
}

// Commands that hand over to later layers: each says so until its layer is there.
void registerLinkedCommands() {
    registerDefault(1075, WindowRight(7), [](frmDocument& w, const QVariant&) { ExportList(w, false); });
    registerDefault(1094, WindowRight(7), [](frmDocument& w, const QVariant&) { ExportList(w, false); });
    // Differs from 1075 and 1094 only in the flag passed to ExportList; the right asked for is the
    // same.
    registerDefault(2, WindowRight(7), [](frmDocument& w, const QVariant&) { ExportList(w, true); });
    registerDefault(1076, executeRightOr(ImportRefused), [](frmDocument& w, const QVariant&) {
        // The inner lambda may capture w by reference because viaLink calls it before returning.
        viaLink(mdlLinks::Records().importRecords, "导入", [&](const auto& link) {
            link(&w, w.mCurGroupIndex, w.GetGridTye(), w.mstrTableGroup, w.GetTableName(), w.grdPage,
                 w.windowTitle());
        });
    });
    registerDefault(1077, [](frmDocument&, const QVariant&) {
        viaLink(mdlLinks::Records().showReport, "统计查询", [](const auto& link) { link(-1); });
    });
    // The right is checked before the link, so a user without it is not told that the function is
    // unavailable.
    registerDefault(1515, WindowRight(6), [](frmDocument& w, const QVariant&) {
        viaLink(mdlLinks::Records().autoCalc, "自动计算", [&](const auto& link) { link(w.GetTableName()); });
    });
    registerDefault(1467, WindowRight(6), [](frmDocument&, const QVariant&) {
        viaLink(mdlLinks::Records().equipAutoScrap, "自动报废", [](const auto& link) { link(); });
    });
    registerDefault(1468, WindowRight(6), [](frmDocument&, const QVariant&) {
        viaLink(mdlLinks::Records().equipAutoRent, "自动计算日租金", [](const auto& link) { link(); });
    });
    registerDefault(1829, WindowRight(6), [](frmDocument& w, const QVariant&) {
        viaLink(mdlLinks::Records().equipAutoDetails, "自动生成资产明细",
                [&](const auto& link) { link(w.grdPage, 5120); });
    });
    registerDefault(1154, [](frmDocument& w, const QVariant&) {
        // Read before the link is tested, so with no record selected nothing is shown, not even
        // the notice that the function is unavailable.
        auto rs = currentRecord(w);
        if (!rs) return;
        viaLink(mdlLinks::Records().depreciationText, "折旧",
                [&](const auto& link) { MsgBox(link(rs), vbInformation); });
    });
    registerDefault(13, [](frmDocument& w, const QVariant&) {
        viaLink(mdlLinks::Records().openAttachment, "查看附件",
                [&](const auto& link) { link(w.grdPage, QString(), w.GetTableName()); });
    });
}

} // namespace

void RegisterDocCommand(long id, CommandGate allowed, CommandAction run) {
    // Replaces gate and action together. A command must not register its own id again while it
    // runs, since that would destroy the function being executed.
    table()[id] = DocCommand{std::move(allowed), std::move(run)};
}

const DocCommand* FindDocCommand(long id) {
    // find is used rather than operator[], which would add an empty entry for an unknown id and
    // make it look handled.
    const auto it = table().find(id);
    return it == table().end() ? nullptr : &it->second;
}

bool RunDocCommand(frmDocument& w, long id, const QVariant& wParam) {
    const DocCommand* c = FindDocCommand(id);
    if (!c) return false;
    // A failing step is passed over, as every command of the window does.
    vdb::SkipFailure([&] {
        // The gate runs inside SkipFailure too, so a failure while checking the right ends the
        // command without running its action.
        if (c->allowed && !c->allowed(w)) return;
        if (c->run) c->run(w, wParam);
    });
    return true;
}

void InstallDocCommands() {
    // A second call would otherwise insert the handler again.
    static bool installed = false;
    if (installed) return;
    installed = true;
    registerRecordCommands();
    registerLinkedCommands();
    // The table comes before the handlers installed earlier, so one gate answers for each id.
    auto& handlers = frmDocument::CommandHandlers();
    handlers.insert(handlers.begin(), [](frmDocument& w, long id, const QVariant& wParam, const QVariant&) {
        return RunDocCommand(w, id, wParam);
    });
    InstallToolbarCommands();
}

long RightID(const frmDocument& w) {
    // Reads without writing, which is why it can take a const window, unlike ownRightID.
    return w.GetMsgID() != 0 ? w.GetMsgID() : kRecordCommandID;
}

CommandGate WindowRight(long position) {
    // position is copied because the gate outlives this call. The window's id is read when the
    // command runs, so a later change of it counts.
    return [position](frmDocument& w) { return !mdlSystem::IsOperDeniedMsg(RightID(w), position); };
}

CommandGate RecordAndWindowRight(long position) {
    return [position](frmDocument& w) {
        // Both rights are needed: a window with id 2000 must be allowed under 1133 and under 2000,
        // while one with id 0 has only the first to meet.
        if (mdlSystem::IsOperDeniedMsg(kRecordCommandID, position)) return false;
        return w.GetMsgID() == 0 || !mdlSystem::IsOperDeniedMsg(w.GetMsgID(), position);
    };
}

bool AdminAllowed() {
    // Both ids must be allowed; a denial of either one refuses.
    return !mdlSystem::IsOperDenied(1073, 1) && !mdlSystem::IsOperDenied(1249, 1);
}

QString BatchEditRefused(const QString& caption) {
    // A caption of "设备" gives "需要有设备操作【执行】权限,才能批量修改数据！", which RefusalText then receives.
    return mdlSystem::RefusalText(QStringLiteral("需要有") + caption +
                                  QStringLiteral("操作【执行】权限,才能批量修改数据！"));
}

QString ImportRefused(const QString& caption) {
    return mdlSystem::RefusalText(QStringLiteral("需要有") + caption +
                                  QStringLiteral("操作【执行】权限,才能批量导入数据！"));
}

QString RightsSettingsRefused() {
    return mdlSystem::RefusalText(QStringLiteral("没有对该操作的权限，请联系管理员为您开通权限！"));
}

QString GroupDeleteRefused() {
    // Returned as it stands, without RefusalText, unlike the other refusal texts; it already says
    // where rights are set.
    return QStringLiteral("您没有权限执行此项操作，请联系管理员为您开通此权限， 只有管理员才有此权限！"
                          "在【文件】-【操作员管理】或【用户管理】可以设置权限管理！");
}

QString CardAlreadyLost() {
    return QStringLiteral("该卡已经挂失!");
}
QString CardNotLost() {
    return QStringLiteral("该卡还未挂失!");
}

void NotAvailable(const QString& what) {
    // viaLink ends here when its link is not set, and the command still counts as handled.
    NotAvailableMsg(what);
}

} // namespace mdlDoc
