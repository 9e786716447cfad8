/*
 * Gives a list window's grid its behaviour: opening or handing over rows, marking approvals in
 * place, keeping the totals grid aligned and starting drags. One hook, added to frmDocument's load
 * hooks, connects the grid's signals to the handlers, which receive the window as doc. A
 * double-click goes to ProcSelObj when the window serves as a picker, to ProcAuthZH when a row
 * stands for a record of another kind, and otherwise to ObjectAddEdit or the order link. Results
 * stay on the window, above all in mAdoRs, which the picker and double-click paths refill and
 * CheckMemberPwd reads.
 */
#include "list_grid_events.h"

#include "app/app_links.h"
#include "app/field_types.h"
#include "app/session.h"
#include "app/user_settings.h"
#include "core/msg_box.h"
#include "platform/vb/vb_error.h"
#include "core/not_available.h"
#include "data/dlg_input.h"
#include "data/grid_order.h"
#include "data/grid_select.h"
#include "data/record_ids.h"
#include "data/tree_index.h"
#include "data/type_lists.h"
#include "doc_open.h"
#include "forms/field_values.h"
#include "platform/db/db_error.h"
#include "platform/db/recordset.h"
#include "platform/db/vollex11_conn.h"
#include "platform/grid/flex_grid.h"
#include "record_text.h"
#include "records/list/frm_document.h"
#include "records/records_links.h"
#include "security/password_hash.h"

#include <QApplication>
#include <QDrag>
#include <QEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QTreeWidget>

using mdlControl::ValueText;
using mdlControl::VbVal;

namespace mdlDoc {

// The default passes ID 0 and drops the order number, so a target that needs either must override
// this method.
void PickTarget::InsertMtlEx(const QString& code, const QString& name, const QString&) {
    SetControlText(code, name, 0);
}

void PickTarget::SetSelGroup(qint64, const QString&, const QString&) {}
void PickTarget::SetMtl(const clsMtl&) {}
void PickTarget::InsertMtl(const clsMtl&) {}

// Unlike the defaults that do nothing or return false, this one and InsertFeeBySQD raise error
// 438, so a caller must be ready for an error from a target that does not override them.
bool PickTarget::InsertMtlByRelOrder(const QString&, long, const QString&, long) {
    vb::Err().Raise(438, QStringLiteral("对象不支持该属性或方法"));
    return false;
}

bool PickTarget::InsertFeeBySQD(const QString&, long) {
    vb::Err().Raise(438, QStringLiteral("对象不支持该属性或方法"));
    return false;
}

bool PickTarget::InsertRelOrderInfo(vgrid::FlexGrid*) {
    return false;
}
void PickTarget::ReplaceMtl(const clsMtl&) {}
bool PickTarget::InsertMtlBom(const clsMtl&) {
    return false;
}

namespace {

// A column the list does not have reads as empty text instead of failing, so the handlers can ask
// for optional columns such as "@IsLock" in every kind of list.
QString cell(const vgrid::FlexGrid* grid, int row, const QString& key) {
    const int col = grid->ColIndex(key);
    return col < 0 ? QString() : grid->TextMatrix(row, col);
}

// Text that ReadBool cannot interpret counts as false.
bool isTrue(const QString& text) {
    bool b = false;
    return mdlDoc::ReadBool(text, &b) && b;
}

bool isMarkKey(const QString& key) {
    return key == QLatin1String("@AuthPass") || key == QLatin1String("@AuthNoPass") ||
           key == QLatin1String("@AuthNote") || key == QLatin1String("@AuthSubmit");
}

// The view is preferred to the base table when the list has one; the double-click opens records
// through this name.
QString recordTable(const frmDocument& doc) {
    return doc.ViewName().isEmpty() ? doc.GetTableName() : doc.ViewName();
}

// Order rows open in the order window, which comes with the order model.
void openOrderRow(frmDocument& doc, long operation) {
    if (const auto& open = mdlLinks::Records().openOrderRow)
        open(operation, doc.OrderType(), doc.grdPage, doc.RecordSavedHandler());
    else
        NotAvailableMsg(QStringLiteral("单据"));
}

// Starts a drag of the list's rows once the mouse moved far enough with the left button down; the
// group tree takes the drop and moves the records (the grid itself accepts none).
class DragStarter : public QObject {
public:
    // The grid is the parent and deletes this object with itself. The filter sits on the viewport
    // because a scroll area's mouse events arrive there, not at the outer widget.
    explicit DragStarter(vgrid::FlexGrid* grid) : QObject(grid), m_grid(grid) {
        grid->viewport()->installEventFilter(this);
        grid->setAcceptDrops(false);
    }

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::MouseButtonPress) {
            auto* m = static_cast<QMouseEvent*>(e);
            if (m->button() == Qt::LeftButton) m_start = m->position().toPoint();
        } else if (e->type() == QEvent::MouseMove) {
            auto* m = static_cast<QMouseEvent*>(e);
            // A null start point means that no drag is armed. The distance is the sum of both
            // axes: with a threshold of 10, moving from (20,20) to (26,24) gives 6 + 4 = 10 and
            // starts the drag.
            if ((m->buttons() & Qt::LeftButton) && !m_start.isNull() &&
                (m->position().toPoint() - m_start).manhattanLength() >= QApplication::startDragDistance()) {
                // Disarmed before exec, which runs its own event loop until the drop; a leftover
                // start point could begin a second drag from the next move.
                m_start = QPoint();
                // The drop side learns the source grid from this global, since the mime data is
                // only an empty marker of the type it looks for.
                mdlIndex::gDragSource = m_grid;
                auto* drag = new QDrag(m_grid);
                auto* data = new QMimeData;
                data->setData(QStringLiteral("application/x-vr-list-rows"), QByteArray());
                drag->setMimeData(data);
                drag->exec(Qt::MoveAction);
                // The move that started the drag is consumed, so the grid does not also act on it.
                return true;
            }
        } else if (e->type() == QEvent::MouseButtonRelease) {
            m_start = QPoint();
        }
        return false;
    }

private:
    vgrid::FlexGrid* m_grid;
    QPoint m_start;
};

} // namespace

// The order of the checks matters: picking comes first, then the cases that refuse to open, then
// lists of mixed kinds, and only then the list's own records. Each path returns as soon as it has
// acted.
void grdPage_DblClick(frmDocument& doc) {
    vgrid::FlexGrid* grid = doc.grdPage;
    const QString table = recordTable(doc);
    if (doc.ParentForm() || doc.SelState() == 1) {
        ProcSelObj(doc, 0);
        return;
    }
    // Browse lists open records only for the user named admin (any letter case), in the one kind that
    // allows it.
    if (doc.BrowState() == 1 &&
        !(gSession.UserName.toLower() == QLatin1String("admin") && doc.GetGridTye() == 5114))
        return;
    // In batch approval a double-click on a mark or lock column must not open the record as well.
    // "@AuthNote" is not among these columns, so a double-click there still opens it. A negative
    // column means the mouse is over none.
    if (doc.AuthBatch() == 1) {
        const int col = grid->MouseCol();
        if (col < 0) return;
        const QString key = grid->ColKey(col);
        if (key == QLatin1String("@AuthPass") || key == QLatin1String("@IsLock") ||
            key == QLatin1String("@AuthSubmit") || key == QLatin1String("@AuthNoPass"))
            return;
    }
    // Both defaults are written to the window and stay there for later calls, not just for this
    // double-click.
    if (doc.GetMsgID() == 0) doc.SetMsgID(1133);
    if (doc.mCurGroupIndex == -1) doc.mCurGroupIndex = 0;
    // An approval list opens records with operation 5 (approve), others with 3 (edit).
    const long operation = doc.GetAuthState() == 1 ? 5 : 3;
    // A list that mixes record kinds (the approval worklists) opens the record behind the row, never
    // the list's own row.
    if (grid->ColIndex(QStringLiteral("DBID")) >= 0 && grid->ColIndex(QStringLiteral("ObjID")) >= 0) {
        ProcAuthZH(doc, doc.AuthStateZH() == 1 ? 5 : operation, grid);
        // The list is loaded again after an approval, because the decision may have changed which
        // rows belong in it.
        if (doc.GetAuthState() == 1) doc.LoadMainRSToGrid(ListCond(), 0);
        return;
    }
    // With the navigation shown, the record opens without its group's record set or text; the
    // lookups below are skipped.
    if (doc.ShowNav()) {
        if (doc.ListTable() == QLatin1String("OrderList"))
            openOrderRow(doc, operation);
        else
            ObjectAddEdit(operation, doc.mCurGroupIndex, grid, doc.GetGridTye(), table, QString(), nullptr,
                          doc.mstrTableGroup, doc.GetMsgID());
        return;
    }
    // The record of the current row, read afresh so that it is never an earlier row's.
    vdb::SkipFailure([&] {
        const int row = grid->Row();
        if (row >= grid->FixedRows())
            doc.mAdoRs =
                mdlJxc::OpenRsByID(int(VbVal(cell(grid, row, QStringLiteral("ID")))), nullptr, table);
    });
    // The group record is found through the row's ObjID. It is optional: if the lookup fails,
    // group stays null or its text empty, and the record still opens.
    std::shared_ptr<vdb::Recordset> group;
    QString groupText;
    vdb::SkipFailure([&] {
        if (doc.mstrTableGroup.isEmpty() || !doc.mAdoRs || !doc.mAdoRs->HasField(QStringLiteral("ObjID")))
            return;
        if (!mdlSystem::IsPlainName(doc.mstrTableGroup)) return;
        const long objID =
            doc.mAdoRs->EOF_() ? 0 : long(VbVal(ValueText(doc.mAdoRs->Value(QStringLiteral("ObjID")))));
        group = mdlJxc::OpenRsByID(int(objID), nullptr, doc.mstrTableGroup);
        groupText = mdlJxc::GetTextFromRs(int(doc.GridTypeG()), group.get(), 0);
    });
    if (doc.AuthStateZH() == 1) {
        ProcAuthZH(doc, 5, grid);
        return;
    }
    // Browse lists that got past the check above only view the record: operation 1 is neither add,
    // edit nor approve.
    if (doc.BrowState() == 1) {
        ProcAuthZH(doc, 1, grid);
        return;
    }
    if (doc.ListTable() == QLatin1String("OrderList"))
        openOrderRow(doc, operation);
    else
        ObjectAddEdit(operation, doc.mCurGroupIndex, grid, doc.GetGridTye(), table, groupText, group,
                      doc.mstrTableGroup, doc.GetMsgID());
    if (doc.GetAuthState() == 1) doc.LoadMainRSToGrid(ListCond(), 0);
}

// Columns other than the marks are refused at once. For a mark, an empty or absent "@IsLock" cell
// counts as unlocked, and only a text that reads as true blocks the edit.
bool grdPage_BeforeEdit(frmDocument& doc, int row, int col) {
    vgrid::FlexGrid* grid = doc.grdPage;
    if (!isMarkKey(grid->ColKey(col))) return true;
    const QString lock = cell(grid, row, QStringLiteral("@IsLock"));
    return !lock.isEmpty() && isTrue(lock);
}

// Pass, no-pass and submit marks go on to GridAuthSel, with the key in its original letter case.
// "@AuthNote" can be edited too but needs no such follow-up here.
void grdPage_AfterEdit(frmDocument& doc, int row, int col) {
    const QString key = doc.grdPage->ColKey(col);
    const QString lower = key.toLower();
    if (lower == QLatin1String("@authpass") || lower == QLatin1String("@authnopass") ||
        lower == QLatin1String("@authsubmit"))
        doc.GridAuthSel(doc.grdPage, key, row);
}

// Column 0 and negative columns are ignored. A failure to set the width, for instance when the
// totals grid lacks the column, is skipped so that resizing goes on.
void grdPage_AfterUserResize(frmDocument& doc, int row, int col) {
    if (col < 1 || !doc.grdSum) return;
    vdb::SkipFailure([&] { doc.grdSum->SetColWidth(col, doc.grdPage->ColWidth(col)); });
}

// Two ways of picking meet here. With SelState 1 the window itself carries the answer and mode is
// ignored; otherwise the rows or the group are pushed to the parent form through PickTarget.
void ProcSelObj(frmDocument& doc, long mode) {
    vgrid::FlexGrid* grid = doc.grdPage;
    const int row = grid->Row();
    if (doc.SelState() == 1) {
        if (row < grid->FixedRows()) {
            MsgBox(QStringLiteral("还未选择项目，请先选中然后双击确认！"), vbExclamation,
                   QStringLiteral(" "));
            return;
        }
        // The chosen record is left in mAdoRs and the window is hidden, not closed, so that the
        // code that showed it can still read the result.
        vdb::SkipFailure([&] {
            doc.mAdoRs = mdlJxc::OpenRsByID(int(VbVal(cell(grid, row, QStringLiteral("ID")))), nullptr,
                                            doc.GetTableName());
        });
        doc.hide();
        return;
    }
    // A parent form that is not a PickTarget receives nothing, and the list stays open.
    auto* target = dynamic_cast<PickTarget*>(doc.ParentForm());
    if (!target) return;
    // Choosing a group hands over the ID read from the node's key, its text and the tree's Tag,
    // then returns without closing the list.
    if (mode == 1) {
        QTreeWidgetItem* node = doc.treeGroup ? doc.treeGroup->currentItem() : nullptr;
        if (node)
            target->SetSelGroup(qint64(mdlIndex::ReadIDNumber(node->data(0, mdlIndex::KeyRole).toString())),
                                node->text(0), doc.treeGroup->property("Tag").toString());
        return;
    }
    if (row < grid->FixedRows()) return;
    const QString code = cell(grid, row, QStringLiteral("Code")),
                  name = cell(grid, row, QStringLiteral("Name"));
    // In these two variants a single row is handed over, and only if it is free: the technician's
    // JSState must be the idle text, the room's State must be 0. A refusal returns early and
    // leaves the list open for another choice.
    if (doc.SoftID() == 262) {
        if (cell(grid, row, QStringLiteral("JSState")) != QStringLiteral("闲")) {
            MsgBox(QStringLiteral("只有处于闲状态的技师才能够上钟！"), vbExclamation, QStringLiteral(" "));
            return;
        }
        target->InsertMtlEx(code, name, cell(grid, row, QStringLiteral("OrderNo")));
    } else if (doc.SoftID() == 264) {
        if (VbVal(cell(grid, row, QStringLiteral("State"))) != 0) {
            MsgBox(QStringLiteral("该房间已经处于占用状态，非可供状态，不能选用！"), vbExclamation,
                   QStringLiteral(" "));
            return;
        }
        target->InsertMtlEx(code, name, QString());
    } else {
        // Header rows are dropped from the selection, and the current row stands in when nothing
        // is left. Every row is handed over before the first is removed, since the cells are read
        // by row number.
        QList<int> rows;
        for (int i = 0; i < grid->SelectedRows(); ++i)
            if (grid->SelectedRow(i) >= grid->FixedRows()) rows << grid->SelectedRow(i);
        if (rows.isEmpty()) rows << row;
        for (int r : rows)
            target->SetControlText(cell(grid, r, QStringLiteral("Code")),
                                   cell(grid, r, QStringLiteral("Name")),
                                   qint64(VbVal(cell(grid, r, QStringLiteral("ID")))));
        // Rows already handed over leave the list, last one first. With rows 3 and 5 picked,
        // removing 5 leaves 3 valid; removing 3 first would move the other row to 4, and 5 would
        // then name the wrong one.
        for (int i = rows.size() - 1; i >= 0; --i)
            if (rows[i] > 0) vdb::SkipFailure([&] { grid->RemoveItem(rows[i]); });
    }
    // Multiple insertion keeps the list open so the user can go on picking.
    if (doc.IsMulInsert() == 0) doc.close();
}

// The record is identified by the list's own current row, while grid is only passed on to
// ObjectAddEdit. ObjID names the record and DBID its kind; the kind is then looked up in DBTblList
// for its table, group table and right.
void ProcAuthZH(frmDocument& doc, long eOper, vgrid::FlexGrid* grid) {
    vgrid::FlexGrid* list = doc.grdPage;
    const int row = list->Row();
    if (row < list->FixedRows()) return;
    const long objID = long(VbVal(cell(list, row, QStringLiteral("ObjID"))));
    const long kind = long(VbVal(cell(list, row, QStringLiteral("DBID"))));
    if (objID < 1 || kind == 0) return; // no record behind the row
    QString table, groupTable;
    long rightID = 0;
    if (gDbSys) {
        auto rs = gDbSys->OpenRecordsetP(QStringLiteral("select * From DBTblList where GridType=?"),
                                         {qlonglong(kind)});
        if (rs && !rs->EOF_()) {
            table = ValueText(rs->Value(QStringLiteral("tblName")));
            groupTable = ValueText(rs->Value(QStringLiteral("TableGroup")));
            // The kind's own right id governs the record, not the worklist's.
            if (rs->HasField(QStringLiteral("MsgID")))
                rightID = long(VbVal(ValueText(rs->Value(QStringLiteral("MsgID")))));
        }
    }
    // A list of orders uses the order link with its own current row; the table found above is not
    // used for it.
    if (doc.ListTable() == QLatin1String("OrderList")) {
        openOrderRow(doc, eOper);
        return;
    }
    if (table.isEmpty() && gDbSys) {
        // An order kind: its row is in the order kinds' list.
        auto order = gDbSys->OpenRecordsetP(QStringLiteral("Select OrderType From OrderList Where GridType=?"),
                                            {qlonglong(kind)});
        if (order && !order->EOF_()) {
            const long orderType = long(VbVal(ValueText(order->Value(0))));
            // The order link gets the record's ID directly, because the row belongs to the
            // worklist and not to an order list.
            if (const auto& open = mdlLinks::Records().openOrderForAuth)
                open(orderType, objID, doc.NeedAuth(), &doc);
            else
                NotAvailableMsg(QStringLiteral("单据"));
            return;
        }
    }
    // A kind found in neither list opens nothing and shows no message.
    if (table.isEmpty()) return;
    // objID goes in as recordID, which makes ObjectAddEdit open that record instead of taking the
    // grid's current row for it.
    ObjectAddEdit(eOper, -1, grid, kind, table, QString(), nullptr, groupTable, rightID, nullptr, 0, 0, 0,
                  objID);
}

// Works only for SoftID 3 with a current row in mAdoRs; in other cases, as when the dialog cannot
// be set up or is cancelled, the answer is false without an error message.
bool CheckMemberPwd(frmDocument& doc) {
    if (doc.SoftID() != 3 || !doc.mAdoRs || doc.mAdoRs->EOF_() || doc.mAdoRs->BOF()) return false;
    vdb::Recordset& rs = *doc.mAdoRs;
    dlgInput box(mdlMainWnd::Owner());
    const bool ready =
        box.Init(2,
                 QStringLiteral("会员卡号:") + ValueText(rs.Value(QStringLiteral("Code"))) +
                     QStringLiteral("  会员姓名：") + ValueText(rs.Value(QStringLiteral("Name"))) +
                     QStringLiteral("\r\n\r\n注意密码为空则默认是当前登陆操作员的密码"),
                 QString());
    if (!ready) return false;
    box.setWindowModality(Qt::ApplicationModal);
    // A registered runModal takes the place of exec, so the dialog can be driven from outside;
    // either way the answer is read from mRet and txtEdit.
    if (const auto& run = mdlLinks::Records().runModal)
        run(box);
    else
        box.exec();
    if (box.mRet != 1) return false;
    const QString typed = box.txtEdit->text();
    // An empty entry stands for the operator, who has logged in already. A card's password kept
    // as a hash is compared through it; a plain one exactly, letter case included.
    const QString stored = ValueText(rs.Value(QStringLiteral("pwd")));
    if (typed.isEmpty()) return true;
    if (mdlPassword::FormOf(stored) == mdlPassword::StoredForm::Hash ? mdlPassword::VerifyPassword(stored, typed)
                                                                    : typed == stored)
        return true;
    MsgBox(QStringLiteral("密码错误，请重新输入！"), vbExclamation, QStringLiteral(" "));
    return false;
}

// The flag keeps a second call from adding the hook again, which would make each new window handle
// every event twice. Windows loaded before the first call are not connected.
void InstallListGridEvents() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    frmDocument::LoadHooks().push_back([](frmDocument& doc) {
        vgrid::FlexGrid* grid = doc.grdPage;
        if (!grid) return;
        // Passing doc as the context object ends the connection when the window is destroyed, so
        // the captured reference is not used after that.
        QObject::connect(grid, &vgrid::FlexGrid::DblClick, &doc, [&doc] { grdPage_DblClick(doc); });
        QObject::connect(grid, &vgrid::FlexGrid::BeforeEdit, &doc, [&doc](int row, int col, bool& cancel) {
            // The flag is only ever set here, never cleared, so a cancel decided by another
            // handler stands.
            if (grdPage_BeforeEdit(doc, row, col)) cancel = true;
        });
        QObject::connect(grid, &vgrid::FlexGrid::AfterEdit, &doc,
                         [&doc](int row, int col) { grdPage_AfterEdit(doc, row, col); });
        // Closing the drop-down finishes the edit at once, without waiting for the user to leave
        // the cell.
        QObject::connect(grid, &vgrid::FlexGrid::ComboCloseUp, &doc,
                         [](int, int, bool& finishEdit) { finishEdit = true; });
        QObject::connect(grid, &vgrid::FlexGrid::AfterUserResize, &doc,
                         [&doc](int row, int col) { grdPage_AfterUserResize(doc, row, col); });
        QObject::connect(grid, &vgrid::FlexGrid::KeyDown, &doc, [grid](int& keyCode, int shift) {
            mdlFile::GridKeyClearCell(grid, keyCode, shift);
        });
        QObject::connect(grid, &vgrid::FlexGrid::KeyUp, &doc, [grid](int& keyCode, int) {
            // 13 is the Enter key. The setting is read at each key release, so a changed
            // preference applies to lists that are already open.
            if (keyCode == 13) mdlGridEx::GridKeyEnter(grid, gSettings.KeyEnter);
        });
        new DragStarter(grid);
    });
}

} // namespace mdlDoc
