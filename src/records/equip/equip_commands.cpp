/*
 * Carries out the equipment commands of a record list window, acting on its current or selected
 * rows. Installation adds a handler that dispatches command ids and also registers the scrap
 * command in the command table, so both routes end in the same method. Splitting and scrapping
 * judge the current row by the record in the window's mAdoRs, not by the grid's text, and parent
 * changes are written to the database before the grid shows them.
 */
#include "records/equip/equip_commands.h"

#include "app/session.h"
#include "core/error_log.h"
#include "core/msg_box.h"
#include "core/not_available.h"
#include "core/period_dates.h"
#include "data/grid_tree.h"
#include "platform/db/recordset.h"
#include "platform/db/vollex11_conn.h"
#include "platform/grid/flex_grid.h"
#include "records/commands/doc_commands.h"
#include "records/commands/record_commands.h"
#include "records/equip/batch_edits.h"
#include "records/equip/dlg_re_code.h"
#include "records/equip/equip_scrap.h"
#include "records/input/dlg_input_ex.h"
#include "records/input/doc_open.h"
#include "records/list/frm_document.h"
#include "records/records_links.h"
#include "security/perm_check.h"

#include <algorithm>
#include <vector>

namespace mdlDoc {
namespace {

// The record-command id that stands in for a window opened without a command id of its own.
constexpr long kRecordCommandID = 1133;
// The record kind whose layout the scrap form shows.
constexpr long kScrapKind = 5010;

long rightID(const frmDocument& w) { return w.GetMsgID() != 0 ? w.GetMsgID() : kRecordCommandID; }

// The "ID" of the list's current data row; 0 on a header row or a row without a record ID.
long currentRecordID(const frmDocument& w) {
    const vgrid::FlexGrid* g = w.grdPage;
    if (!g) return 0;
    const int row = g->Row();
    const int idCol = g->ColIndex(QStringLiteral("ID"));
    if (row < g->FixedRows() || row >= g->Rows() || idCol < 0) return 0;
    bool isNumber = false;
    const long id = long(g->TextMatrix(row, idCol).trimmed().toDouble(&isNumber));
    return isNumber ? id : 0;
}

// Drops header rows and rows past the end, so a non-empty selection can still give an empty
// result.
std::vector<int> selectedDataRows(const vgrid::FlexGrid& g) {
    std::vector<int> rows;
    const int n = g.SelectedRows();
    for (int i = 0; i < n; ++i)
        if (const int r = g.SelectedRow(i); r >= g.FixedRows() && r < g.Rows()) rows.push_back(r);
    return rows;
}

} // namespace

// Returns a reference to the one stored function, so assigning to the result installs a picker. It
// starts empty, and setting a parent then answers that the feature is not available.
std::function<long(frmDocument&)>& ParentPicker() {
    static std::function<long(frmDocument&)> picker;
    return picker;
}

// Mode 1 puts the selected records under a picked parent; another mode passes parent 0, which
// takes them out. The checks cover the whole selection before anything is written.
void ProcSetParent(frmDocument& w, int mode) {
    vgrid::FlexGrid* g = w.grdPage;
    if (!g || !gSession.DbConn || g->SelectedRows() == 0) return;
    const std::vector<int> rows = selectedDataRows(*g);
    if (rows.empty()) {
        MsgBox(QStringLiteral("没有选中行，无法设置或取消父节点!"), vbExclamation);
        return;
    }
    const int idCol = g->ColIndex(QStringLiteral("ID"));
    if (idCol < 0) {
        mdlFile::WriteErrorLog("mdlDoc", QStringLiteral("ProcSetParent"), w.GetTableName(),
                               QStringLiteral("the list has no ID column"));
        return;
    }
    long parent = 0;
    if (mode == 1) {
        if (!ParentPicker()) {
            NotAvailableMsg(QStringLiteral("选择父节点"));
            return;
        }
        parent = ParentPicker()(w);
        if (parent == 0) return; // nothing picked
    }
    std::vector<long> ids;
    for (int r : rows) ids.push_back(long(g->TextMatrix(r, idCol).trimmed().toDouble()));
    // A record under itself would leave it outside every tree.
    if (parent != 0 && std::find(ids.begin(), ids.end(), parent) != ids.end()) {
        MsgBox(QStringLiteral("选中的记录不能做自己的父节点，没有改动任何记录！"), vbExclamation);
        return;
    }
    // The grid is touched after the database call has succeeded, so a failure leaves the shown
    // tree as it was.
    if (!ProcSetParent(*gSession.DbConn, w.GetTableName(), ids, parent)) return;
    const int parentCol = g->ColIndex(QStringLiteral("ParentID"));
    const int codeCol = g->ColIndex(QStringLiteral("Code"));
    const int level = mode == 1 ? 1 : 0;
    for (int r : rows) {
        if (mode == 1 && parentCol >= 0) g->SetTextMatrix(r, parentCol, QString::number(parent));
        g->SetRowOutlineLevel(r, level);
        if (codeCol >= 0) g->SetCell(vgrid::CellSetting::Picture, r, codeCol, mdlGridEx::TreePicture(level));
    }
}

// Technical failures, such as a vanished record or a missing field, are logged without a message,
// while refusals the user can understand are shown. The fields are tested for existence before
// their values are read.
void ProcEquipSplit(frmDocument& w) {
    const auto fail = [&](const QString& what) {
        mdlFile::WriteErrorLog(&w, QStringLiteral("ProcEquipSplit"), QString(), what);
    };
    if (!w.grdPage || !gSession.DbConn) return;
    const long id = currentRecordID(w);
    if (id == 0) return fail(QStringLiteral("no current record"));
    auto rs = gSession.DbConn->OpenRecordsetP(
        QStringLiteral("Select * From %1 Where ID=?").arg(w.GetTableName()), {qlonglong(id)});
    if (!rs) return fail(gSession.DbConn->LastError());
    w.mAdoRs = rs;
    if (rs->EOF_()) return fail(QStringLiteral("the record %1 is gone").arg(id));
    if (!rs->HasField(QStringLiteral("Amount")) || !rs->HasField(QStringLiteral("DelFlag")))
        return fail(QStringLiteral("the table has no Amount or DelFlag"));
    // An amount of 1 or 1.5 is refused; 2 is the least that goes on.
    if (mdlSystem::LeadingNumber(rs->Value(QStringLiteral("Amount")).toString()) < 2) {
        MsgBox(QStringLiteral("资产拆分资产数量必须大于1"), vbExclamation);
        return;
    }
    if (mdlSystem::LeadingNumber(rs->Value(QStringLiteral("DelFlag")).toString()) == 1) {
        MsgBox(QStringLiteral("已经报废资产不能再拆分"), vbExclamation);
        return;
    }
    const auto split = mdlLinks::Records().splitEquip;
    if (!split) {
        NotAvailableMsg(QStringLiteral("资产拆分"));
        return;
    }
    // The list is read again after a saved split, since the asset's row has been replaced; another
    // result leaves it as loaded.
    if (split(rs, w.GetGridTye(), w.window()) == 1) w.LoadMainRSToGrid({}, 0);
}

void ProcEquipScrap(frmDocument& w) {
    if (!gSession.DbConn) return;
    // The list does not keep the selected record read: the current row's is read now, and a record
    // read for an earlier row never stands in for it.
    const long id = currentRecordID(w);
    // Must run before the test below, which compares the ID in mAdoRs with the current row's: a
    // record left from another row has a different ID and ends in the message.
    const QString detail = id != 0 ? GetDetailInfo(w) : QString();
    if (id == 0 || !w.mAdoRs || w.mAdoRs->EOF_() ||
        long(mdlSystem::LeadingNumber(w.mAdoRs->Value(QStringLiteral("ID")).toString())) != id) {
        MsgBox(QStringLiteral("请选定要报废的资产设备！"), vbExclamation);
        return;
    }
    if (w.FormName() == QLatin1String("dlgCustomer")) {
        // The second form asks the record commands' right first, then the window's own.
        if (mdlSystem::IsOperDeniedMsg(kRecordCommandID, 4)) return;
        if (w.GetMsgID() != 0 && mdlSystem::IsOperDeniedMsg(w.GetMsgID(), 4)) return;
    } else if (mdlSystem::IsOperDeniedMsg(rightID(w), 4)) {
        return;
    }
    if (w.mCurGroupIndex == -1) w.mCurGroupIndex = 0;
    // Each save of the form files the asset's row as saved; a form left without saving files nothing.
    std::shared_ptr<vdb::Vollex11Conn> conn = gSession.DbConn;
    // The callback copies the connection pointer and the ID, so each later save files the asset
    // chosen at opening, on that connection, even if the current row or the session changes
    // meanwhile. The form is also the context object, so the link ends with it.
    ObjectAddEdit(3, w.mCurGroupIndex, w.grdPage, kScrapKind, w.GetTableName(), detail, nullptr, w.mstrTableGroup,
                  0, nullptr, 0, 0, 0, 0, [conn, id](dlgInputEx& form) {
                      QObject::connect(&form, &dlgInputEx::RecordSaved, &form,
                                       [conn, id](long) { FileEquipScrapCopy(*conn, id); });
                  });
}

// True means the id belongs to this set, even when a right was denied or a check stopped the
// command; false is kept for ids it does not know.
bool RunEquipCommand(frmDocument& w, long id) {
    switch (id) {
    case 1151:
        ProcEquipScrap(w);
        return true;
    case 1159:
        // Both rights must pass: the shared record command's and, when the window has an id of its
        // own, that one's too.
        if (mdlSystem::IsOperDeniedMsg(kRecordCommandID, 6)) return true;
        if (w.GetMsgID() != 0 && mdlSystem::IsOperDeniedMsg(w.GetMsgID(), 6)) return true;
        ObjectReCode(w.grdPage, w.GetTableName(), &w);
        return true;
    case -4:
        if (gSession.DbConn) UpdateDeptByGroup(*gSession.DbConn, rightID(w), w.windowTitle(), w.GetTableName());
        return true;
    case 25:
        ProcSetParent(w, 1);
        return true;
    case 26:
        ProcSetParent(w, 0);
        return true;
    case 1855:
        ProcEquipSplit(w);
        return true;
    default:
        return false;
    }
}

// The handler is appended to a shared list, so without the flag a second call would add it again.
void InstallEquipCommands() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    // Into the window's command table; its right is checked by the command, after its record.
    RegisterDocCommand(1151, {}, [](frmDocument& w, const QVariant&) { ProcEquipScrap(w); });
    frmDocument::CommandHandlers().push_back(
        [](frmDocument& w, long id, const QVariant&, const QVariant&) { return RunEquipCommand(w, id); });
}

} // namespace mdlDoc
