// The order list's search, toolbar, popup menus, opening listed orders and the attachments pane.
#include "stock/order_list/dlg_find_order.h"
#include "stock/order_list/order_list_support.h"

#include "app/main_window_link.h"
#include "app/session.h"
#include "core/error_block.h"
#include "core/file_dialogs.h"
#include "core/msg_box.h"
#include "core/not_available.h"
#include "data/data_scope.h"
#include "data/dlg_grid_set.h"
#include "data/dlg_input.h"
#include "data/dlg_type_set.h"
#include "data/grid_apply.h"
#include "data/grid_load.h"
#include "data/grid_totals.h"
#include "data/grid_write.h"
#include "data/record_ids.h"
#include "forms/field_values.h"
#include "media/draw_attach.h"
#include "media/draw_store.h"
#include "platform/db/recordset.h"
#include "platform/db/vollex11_conn.h"
#include "platform/grid/flex_grid.h"
#include "platform/vb/vb_error.h"
#include "records/input/doc_open.h"
#include "security/perm_check.h"
#include "shell/shell_links.h"
#include "stock/mtl_lookup.h"
#include "stock/order_form/dlg_order.h"
#include "stock/order_header.h"
#include "stock/order_kinds.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QSplitter>
#include <QPixmap>
#include <QStyle>

namespace {

// Runs the order list window: a filtered search fills grdPage, and toolbar, menu and mouse actions
// work on its rows. Menu choices pass from ShowPopupMenu through ExecuteCommand, which hands the
// ids it does not know to WinCmdMsg. Moving to another row sets SelOrderID and reloads grdProp,
// the attachment rows kept in the table named TableName plus FJ, so the attachment commands depend
// on both members being set first. RelMode 1 turns the window into a picker that hands goods lines
// to frmParent, and a non-zero MsgID outside that mode makes the list a settlement list edited in
// place.
QString deniedText() {
    return QStringLiteral("用户") + gSession.UserName +
           QStringLiteral("没有对该操作的权限，请联系管理员为您开通权限！") + QChar(13) + QChar(13) +
           QStringLiteral("您也可以 单击 【文件】再选择【用户设置】或者【操作员管理】进行操作授权！");
}

int colOf(const vgrid::FlexGrid* g, const char* key) {
    return g->ColIndex(QString::fromLatin1(key));
}

} // namespace

// Checks the kind and the operator's right first, then builds the query from CurrentFilter and
// binds it to grdPage. Each early return leaves the rows already listed untouched.
void dlgFindOrder::LoadRsOrderToGrid() {
    ErrorBlock(this, "LoadRsOrderToGrid", {}, [&] {
        // isHidden is true only after an explicit hide, so the kind is still required while the
        // window itself is not yet on screen. With the frame hidden, OrderType keeps the value it
        // already has.
        if (!frameOrder->isHidden()) {
            if (cmbType->currentIndex() < 0) {
                MsgBox(QStringLiteral("请选择要查找的订单类型!"), vbExclamation);
                cmbType->setFocus();
                return;
            }
            OrderType = long(cmbType->currentData().toLongLong());
        }
        // A kind with no message id (0 or less) has no right to look up and is let through.
        const int right = mdlSystem::GetMsgIDByOrderType(int(OrderType));
        if (right > 0 && mdlSystem::IsOperDenied(right, 1)) {
            MsgBox(deniedText(), vbExclamation);
            return;
        }
        // In RelMode 1 the table is the one already set on the window, so it must not be replaced
        // by the kind's own table.
        if (RelMode != 1) TableName = mdlJxc::GetOrderTblName(OrderType);
        // The box shows the code without its line breaks.
        QString shown = txtCode->text();
        shown.remove(QLatin1Char('\n'));
        shown.remove(QLatin1Char('\r'));
        // Setting the text moves the cursor and clears the undo history of a QLineEdit, so it is
        // done only when a line break was really removed.
        if (shown != txtCode->text()) txtCode->setText(shown);
        const mdlOrderList::BoundQuery q = mdlOrderList::BuildOrderListQuery(CurrentFilter());
        // A condition the database could not read: logged, the list stays as it was.
        if (!q.error.isEmpty()) throw vb::VbError(vb::ErrNo::DbFailure, q.error);
        // The statement and its values are kept together, since the question marks in ListSQL are
        // filled from ListParams by position.
        ListSQL = q.sql;
        ListParams = q.params;
        if (!gSession.DbConn) return;
        if (!mdlOrderList::LoadBoundList(grdPage, *gSession.DbConn, q.sql, q.params)) return;
        // Order matters here: the rows must be held by the grid before UpdateWSFMoney writes into
        // them, and the totals are taken last so that they include those writes.
        if (MsgID != 0 && RelMode != 1) {
            // The settlement columns are edited in place: the rows are kept in the grid.
            mdlGridEx::MaterializeVirtualRows(grdPage);
            grdPage->SetEditable(2);
            UpdateWSFMoney(grdPage, int(MsgID));
            refreshSum();
        }
    });
}

// Rebuilds the totals grid from what grdPage now holds, so call it after a change to the listed
// amounts.
void dlgFindOrder::refreshSum() {
    mdlGridEx::LoadDetailGridByRs(grdPage, grdSum);
}

void dlgFindOrder::tbrTop_ButtonClick(const QString& key) {
    if (key == QLatin1String("FindOrder")) LoadRsOrderToGrid();
    else if (key == QLatin1String("Export")) {
        if (const auto& exportGrid = mdlLinks::Shell().exportGrid) exportGrid(*grdPage, windowTitle(), this);
        else NotAvailableMsg(QStringLiteral("导出"));
    } else if (key == QLatin1String("PrintPreview")) PrintOrderListEx(grdPage, 1, 0);
    else if (key == QLatin1String("Set")) {
        // The window is not modal and outlives this call. WA_DeleteOnClose makes it free itself,
        // so no pointer to it is kept.
        auto* d = new dlgTypeSet(mdlMainWnd::Owner());
        d->setAttribute(Qt::WA_DeleteOnClose);
        d->Init(QString(), gSession.DbConn, QStringLiteral("Pub_TypeDetail"), true);
        d->show();
    } else if (key == QLatin1String("Build")) ProcBuildOrder(MsgID);
    else if (key == QLatin1String("Exit")) close();
}

// The three direct print commands differ only in the last two arguments: 1, 0 for PrintAll, 0, 0
// for PrintSel and 0, 1 for PrintSet.
void dlgFindOrder::tbrTop_ButtonMenuClick(const QString& key) {
    if (key == QLatin1String("PrintList")) ProcPrintPreview(0);
    else if (key == QLatin1String("PrintAll")) PrintOrderListEx(grdPage, 1, 0);
    else if (key == QLatin1String("PrintSel")) PrintOrderListEx(grdPage, 0, 0);
    else if (key == QLatin1String("PrintSet")) PrintOrderListEx(grdPage, 0, 1);
    else if (key == QLatin1String("SetOrderList")) SetOrderList();
}

// Lets the user choose which kinds the type box offers. LoadOrderList reads only rows with
// IsHide=0, so a change shows there when it next runs.
void dlgFindOrder::SetOrderList() {
    ErrorBlock(this, "SetOrderList", {}, [&] {
        dlgInput d(mdlMainWnd::Owner());
        if (!d.Init(14, QVariant(), QString())) return;
        mdlOrderList::RunModal(d);
        if (d.mRet != 1) return;
        // One transaction covers the whole list: if one update raises, none of the kinds changes.
        vdb::RunInTransaction(*gDbSys, [&] {
            for (int i = 0; i < d.lstBox->count(); ++i) {
                QListWidgetItem* item = d.lstBox->item(i);
                // A ticked or a highlighted entry is hidden. The others are written back as 0,
                // which is how a hidden kind is shown again.
                const bool hide = item->checkState() == Qt::Checked || item->isSelected();
                gDbSys->ExecuteOrRaise(QStringLiteral("Update OrderList Set IsHide=? Where ID=?"),
                                       {hide ? 1 : 0, item->data(Qt::UserRole).toLongLong()});
            }
        });
    });
}

// Builds the captions and command ids for one menu: 0 is the order grid, 3 the attachment grid,
// and other values give an empty list. The ids must match the cases in ExecuteCommand and
// WinCmdMsg.
QVector<QPair<QString, int>> dlgFindOrder::PopupItems(int lType) const {
    QVector<QPair<QString, int>> items;
    if (lType == 0) {
        if (RelMode == 1) return {{QStringLiteral("插入"), 7}, {QStringLiteral("查看"), 1}, {QStringLiteral("显示隐藏列"), 4}};
        items << qMakePair(QStringLiteral("查看"), 1) << qMakePair(QStringLiteral("显示隐藏列"), 4);
        if (MsgID == 1404) items << qMakePair(QStringLiteral("生成收款单"), 5);
        if (MsgID == 1405) items << qMakePair(QStringLiteral("生成付款单"), 6);
        // The audit list offers command 9 in place of attachment management, never both.
        if (AuthMode == 1) items << qMakePair(QStringLiteral("审核"), 9);
        else items << qMakePair(QStringLiteral("附件管理"), 8);
    } else if (lType == 3) {
        items << qMakePair(QStringLiteral("插入"), 1124) << qMakePair(QStringLiteral("修改"), 1125)
              << qMakePair(QStringLiteral("删除"), 1126) << qMakePair(QStringLiteral("查看"), 1131)
              << qMakePair(QStringLiteral("显示隐藏列"), 1127);
    }
    return items;
}

// Only picks an id inside the error block and runs the command after it, when the menu is already
// gone.
void dlgFindOrder::ShowPopupMenu(int lType) {
    int chosen = 0;
    ErrorBlock(this, "ShowPopupMenu", {}, [&] {
        const auto items = PopupItems(lType);
        // A chooser, when set, answers in place of the on-screen menu. The return leaves only the
        // lambda, so the chosen id still reaches ExecuteCommand below.
        if (const auto& chooser = PopupChooser()) {
            chosen = chooser(items);
            return;
        }
        QMenu menu(this);
        for (const auto& [caption, id] : items) menu.addAction(caption)->setData(id);
        // exec gives null when the menu is dismissed. chosen then stays 0, which no menu entry
        // uses, and nothing runs.
        if (QAction* a = menu.exec(QCursor::pos())) chosen = a->data().toInt();
    });
    if (chosen != 0) ExecuteCommand(chosen);
}

void dlgFindOrder::ExecuteCommand(int id) {
    ErrorBlock(this, "CmdBars_Execute", QString::number(id), [&] {
        switch (id) {
        case 1: ProcSeeOrder(); break;
        case 4:
        // Both column commands share one dialog: 4 sets up the order grid, 1127 the attachment
        // grid.
        case 1127: {
            auto* d = new dlgGridSet(mdlMainWnd::Owner());
            if (id == 4) d->Init(grdPage, int(GridType));
            else d->Init(grdProp, int(PropGridType));
            // A dialog that fails to load is never shown, so it could not free itself on close and
            // is deleted here.
            if (!d->Form_Load()) {
                delete d;
                break;
            }
            d->setAttribute(Qt::WA_DeleteOnClose);
            d->show();
            break;
        }
        case 5:
        // Both ids make the same call, because ProcBuildOrder tells receipts from payments by
        // MsgID and not by the command id.
        case 6: ProcBuildOrder(MsgID); break;
        case 7: InsertRelLines(); break;
        case 8: {
            if (grdPage->Row() < grdPage->FixedRows()) return;
            const int c = colOf(grdPage, "ID");
            if (c >= 1) SelOrderID = grdPage->TextMatrix(grdPage->Row(), c).toLongLong();
            LoadProp(SelOrderID);
            // Opens up the attachment pane if it is narrower than 150, taking the room from pane 1
            // but leaving that at least 100. With pane 1 at 500 it becomes 280; at 250 it would be
            // 30, so it gets 100.
            QList<int> sizes = elcMain->sizes();
            if (sizes.size() == 4 && sizes[3] < 150) {
                sizes[3] = 220;
                sizes[1] = qMax(100, sizes[1] - 220);
                elcMain->setSizes(sizes);
            }
            break;
        }
        default: WinCmdMsg(id);
        }
    });
}

// Second half of the dispatch: 9 audits, the 11xx ids work on attachments, and an unknown id is
// ignored.
void dlgFindOrder::WinCmdMsg(int iMsgID) {
    ErrorBlock(this, "WinCmdMsg", QString::number(iMsgID), [&] {
        switch (iMsgID) {
        case 9: AuditAuthItem(grdPage); break;
        case 1124: AddAttachment(); break;
        case 1125: EditAttachment(); break;
        case 1126: DeleteAttachments(); break;
        case 1131: OpenAttachment(); break;
        default: break;
        }
    });
}

// Opens the order of the first selected row, or of the cursor row when the selection gives no data
// row. An empty list ends at the range check.
void dlgFindOrder::ProcSeeOrder() {
    ErrorBlock(this, "ProcSeeOrder", {}, [&] {
        int row = grdPage->SelectedRows() > 0 ? grdPage->SelectedRow(0) : -1;
        if (row < grdPage->FixedRows()) row = grdPage->Row();
        if (row < grdPage->FixedRows() || row >= grdPage->Rows()) return;
        // ObjectEditFind is given the grid and no row number, so the cursor is first moved to the
        // chosen row.
        if (AuthMode == 1) {
            // The item's own record, to read only.
            if (grdPage->Row() != row) grdPage->SetRow(row);
            mdlDoc::ObjectEditFind(grdPage, gSession.DbConn, MsgID);
            return;
        }
        auto order = std::make_shared<clsOrder>();
        int c = colOf(grdPage, "Code");
        // Some lists name the order number BillCode instead of Code. Without either column there
        // is nothing to look up.
        if (c < 1) c = colOf(grdPage, "BillCode");
        if (c < 1) return;
        order->Code = grdPage->TextMatrix(row, c);
        order->SetOrderType(OrderType);
        auto* w = new dlgOrder(this);
        w->setAttribute(Qt::WA_DeleteOnClose);
        // Init must succeed before the window is shown; a failed one is deleted by hand since it
        // will never be closed.
        if (!w->Init(order, OrderType, 0, 0, QString())) {
            delete w;
            return;
        }
        w->SetMsgID(mdlSystem::GetMsgIDByOrderType(int(OrderType)));
        w->SetSeeMode(2);
        w->show();
    });
}

// In RelMode 1 a double click hands the goods line to the parent; otherwise it opens the order.
void dlgFindOrder::grdPage_DblClick() {
    if (RelMode == 1) {
        if (grdPage->Row() < grdPage->FixedRows()) return;
        // The parent may be gone or may not accept goods lines. The cast then gives null and the
        // click does nothing.
        auto* target = dynamic_cast<mdlDoc::PickTarget*>(frmParent.data());
        if (!target) return;
        const int r = grdPage->Row();
        MtlPtr m = mdlMtl::GetMtlByField(grdPage->TextMatrix(r, colOf(grdPage, "CLCode")), QStringLiteral("Pub_CJB"),
                                         QStringLiteral("Code"));
        // A code not found still inserts a default line with the listed price, unlike
        // InsertRelLines, which stops. The amount is not passed on here.
        clsMtl line = m ? *m : clsMtl();
        line.SalePrice = mdlControl::VbVal(grdPage->TextMatrix(r, colOf(grdPage, "Price")));
        target->InsertMtl(line);
        return;
    }
    const QString key = grdPage->ColKey(grdPage->Col());
    // These two columns are edited in place, so a double click there must not open the order.
    if (key == QLatin1String("SFKFlag") || key == QLatin1String("BCSFMoney")) return;
    ProcSeeOrder();
}

// Inserts every selected row into the parent with its price and amount. Lines inserted before an
// unknown goods code stay inserted.
void dlgFindOrder::InsertRelLines() {
    auto* target = dynamic_cast<mdlDoc::PickTarget*>(frmParent.data());
    if (!target) return;
    for (int i = 0; i < grdPage->SelectedRows(); ++i) {
        const int r = grdPage->SelectedRow(i);
        MtlPtr m = mdlMtl::GetMtlByField(grdPage->TextMatrix(r, colOf(grdPage, "CLCode")), QStringLiteral("Pub_CJB"),
                                         QStringLiteral("Code"));
        // A goods code not found stops the command here.
        if (!m) return;
        clsMtl line = *m;
        line.SalePrice = mdlControl::VbVal(grdPage->TextMatrix(r, colOf(grdPage, "Price")));
        line.Amount = mdlControl::VbVal(grdPage->TextMatrix(r, colOf(grdPage, "Amount")));
        target->InsertMtl(line);
    }
}

// Keeps the attachment pane in step with the cursor. Moves within one row return at once, which
// spares a query for each column change.
void dlgFindOrder::grdPage_AfterRowColChange(int oldRow, int oldCol, int newRow, int /*newCol*/) {
    if (oldRow == newRow) return;
    ErrorBlock(this, "grdPage_AfterRowColChange", {}, [&] {
        // Takes away the arrow that grdPage_BeforeEdit put in the Price cell. The old row is
        // checked against the present row count, as the list may have become shorter.
        if (oldCol >= 0 && oldCol < grdPage->Cols() && grdPage->ColKey(oldCol) == QLatin1String("Price") &&
            oldRow >= grdPage->FixedRows() && oldRow < grdPage->Rows())
            grdPage->SetCell(vgrid::CellSetting::Picture, oldRow, oldCol, QVariant());
        const int c = colOf(grdPage, "ID");
        if (c >= 1 && newRow >= grdPage->FixedRows() && newRow < grdPage->Rows()) {
            const qint64 id = grdPage->TextMatrix(newRow, c).toLongLong();
            // Rows without a positive ID leave SelOrderID and the attachments as they were.
            if (id > 0) {
                SelOrderID = id;
                LoadProp(id);
            }
        }
    });
}

// Works as a list of permitted columns: a key not named here is refused by setting cancel. Price
// is handled apart and returns before that test, so it is editable too.
void dlgFindOrder::grdPage_BeforeEdit(int row, int col, bool& cancel) {
    ErrorBlock(this, "grdPage_BeforeEdit", {}, [&] {
        static const QStringList editable{"CLCode", "BillCode", "CLName", "Code",     "Amount",  "CJPrice",
                                          "OriginPrice", "Agio", "Cess", "SFKFlag", "BCSFMoney", "Remark",
                                          "FeeType", "FeeName"};
        const QString key = grdPage->ColKey(col);
        if (key == QLatin1String("Price")) {
            const QPixmap down = style()->standardIcon(QStyle::SP_ArrowDown).pixmap(12, 12);
            grdPage->SetCell(vgrid::CellSetting::Picture, row, col, QVariant::fromValue(down));
            grdPage->SetCell(vgrid::CellSetting::PictureAlignment, row, col, 7);
            return;
        }
        if (!editable.contains(key)) cancel = true;
    });
}

// Reads the selected order afresh, or gives null without a connection or selection. The table name
// has to be joined into the text, as only values can be bound. Callers must test both for null and
// for EOF_.
std::shared_ptr<vdb::Recordset> dlgFindOrder::openPropHeader() {
    if (!gSession.DbConn || SelOrderID <= 0) return nullptr;
    return gSession.DbConn->OpenRecordsetP(QStringLiteral("Select * From ") + TableName + QStringLiteral(" Where ID=?"),
                                           {SelOrderID});
}

// Applies the column layout even without a connection, so the empty grid still has its headings.
void dlgFindOrder::LoadProp(qint64 lngID) {
    ErrorBlock(this, "LoadProp", {}, [&] {
        mdlGridEx::GridApplyDisp(grdProp, int(PropGridType), true);
        if (!gSession.DbConn) return;
        mdlOrderList::LoadBoundList(grdProp, *gSession.DbConn,
                                    QStringLiteral("Select * From ") + TableName + QStringLiteral("FJ Where ObjID=? Order By ID"),
                                    {lngID});
    });
}

// Copies the file first and then adds the row that points to it. The pane is reloaded only when
// both have worked.
void dlgFindOrder::AddAttachment() {
    auto rs = openPropHeader();
    // Catches an order that no longer exists as well as no selection, so a row is not attached to
    // a missing order.
    if (!rs || rs->EOF_()) {
        MsgBox(QStringLiteral("未选定左边单据内容，无法上传附件"), vbExclamation);
        return;
    }
    const QString file = AttachFileChooser() ? AttachFileChooser()() : mdlFile::ShowOpenFileDialog(QString(), QString());
    if (file.isEmpty()) return;
    const QString table = TableName + QStringLiteral("FJ");
    QString stored;
    // A failure is only logged.
    const bool ok = ErrorBlock(this, "AddAttachment", file, [&] {
            stored = mdlDraw::CopyToPicRoot(file, false);
            // The try starts after the copy, so the handler runs only when a copy exists to
            // remove. Rethrowing lets ErrorBlock log the failure and return false.
            try {
                vdb::RunInTransaction(*gSession.DbConn, [&] {
                    mdlIndex::InsertWithNewID(*gSession.DbConn, table, QString(), [&](int id) {
                        mdlDraw::AddPicRow(*gSession.DbConn, table, id, stored, file, QFileInfo(file).completeBaseName(),
                                           QStringLiteral("ContB"), QStringLiteral("ObjID"), SelOrderID);
                        return true;
                    });
                });
            } catch (...) {
                // The row is gone with the transaction: so is its copy.
                QFile::remove(stored);
                throw;
            }
        });
    if (ok) LoadProp(SelOrderID);
}

// Needs an existing order and a current attachment row; otherwise it returns without a message.
void dlgFindOrder::EditAttachment() {
    auto rs = openPropHeader();
    if (!rs || rs->EOF_() || grdProp->Row() < grdProp->FixedRows()) return;
    mdlDoc::ObjectAddEdit(3, SelOrderID, grdProp, PropGridType, TableName + QStringLiteral("FJ"), QString(), rs,
                          QString(), 0);
}

void dlgFindOrder::DeleteAttachments() {
    if (grdProp->Row() < grdProp->FixedRows() || !gSession.DbConn) return;
    // Only the rows go: the files stay where they are.
    mdlGridEx::GridDelFromDB(grdProp, *gSession.DbConn, TableName + QStringLiteral("FJ"));
}

// The folder is ParentPath plus the order's code, so the order has to be read first.
void dlgFindOrder::OpenAttachment() {
    auto rs = openPropHeader();
    if (!rs || rs->EOF_()) return;
    const QString code = rs->Value(QStringLiteral("Code")).toString();
    mdlDraw::OpenAttachFile(grdProp, ParentPath + QStringLiteral("/") + code, TableName + QStringLiteral("FJ"));
}

// Wires the grids to their handlers; connecting twice would run each handler twice per event.
void dlgFindOrder::connectGrids() {
    connect(grdPage, &vgrid::FlexGrid::MouseDown, this, [this](int button, int, int, int) {
        // Button 2 opens the menu, with 0 for the order grid; the attachment grid below passes 3.
        if (button == 2) ShowPopupMenu(0);
    });
    connect(grdProp, &vgrid::FlexGrid::MouseDown, this, [this](int button, int, int, int) {
        if (button == 2) ShowPopupMenu(3);
    });
    connect(grdPage, &vgrid::FlexGrid::DblClick, this, [this] { grdPage_DblClick(); });
    connect(grdPage, &vgrid::FlexGrid::AfterRowColChange, this,
            [this](int o, int oc, int n, int nc) { grdPage_AfterRowColChange(o, oc, n, nc); });
    // cancel is a reference into the emitter, so the handler must run directly for the refusal to
    // reach the grid.
    connect(grdPage, &vgrid::FlexGrid::BeforeEdit, this,
            [this](int r, int c, bool& cancel) { grdPage_BeforeEdit(r, c, cancel); });
    connect(grdPage, &vgrid::FlexGrid::ValidateEdit, this,
            [this](int r, int c, bool& cancel) { grdPage_ValidateEdit(r, c, cancel); });
    // Keeps each totals column as wide as the column above it. Column 0 and columns the totals
    // grid lacks are left out.
    connect(grdPage, &vgrid::FlexGrid::AfterUserResize, this, [this](int, int c) {
        if (c > 0 && c < grdSum->Cols()) grdSum->SetColWidth(c, grdPage->ColWidth(c));
    });
    // Scrolling the totals grid moves the order grid sideways with it, so the columns stay
    // aligned.
    connect(grdSum, &vgrid::FlexGrid::AfterScroll, this,
            [this](int, int, int, int newLeft) { grdPage->SetLeftCol(newLeft); });
}
