// The goods writes of the catalogue's editing commands, and the commands themselves: editing a goods
// item in the record input window, inserting one given as a line, deleting the selected goods.
#include "stock/goods/goods_edit.h"

#include "app/busy_cursor.h"
#include "app/session.h"
#include "app/user_settings.h"
#include "core/error_block.h"
#include "core/error_log.h"
#include "core/msg_box.h"
#include "data/grid_load.h"
#include "data/grid_order.h"
#include "data/tree_index.h"
#include "data/grid_write.h"
#include "data/record_ids.h"
#include "media/draw_store.h"
#include "platform/db/recordset.h"
#include "platform/db/vollex11_conn.h"
#include "platform/grid/flex_grid.h"
#include "records/input/dlg_input_ex.h"
#include "records/input/doc_open.h"
#include "records/input/save_steps.h"
#include "security/perm_check.h"
#include "security/sys_log.h"
#include "stock/goods/frm_goods.h"
#include "stock/mtl_stock.h"

#include <QFile>
#include <QTreeWidget>

namespace mdlGoods {

// Tells whether orders or stock movements have lines with this code, stopping at the first table
// that has one. ProcEditMtl uses the answer for an extra right and to decide whether lines have to
// be carried along.
bool GoodsCodeUsed(vdb::Vollex11Conn& conn, const QString& code) {
    for (const char* table : {"JXC_IOCKCJB", "JXC_OrderCJB"}) {
        // A goods library file has no lines.
        if (!conn.IsExistTable(QString::fromLatin1(table))) continue;
        const QVariant hit = conn.Scalar(
            QStringLiteral("Select Count(*) From %1 Where CLCode=?").arg(QString::fromLatin1(table)), {code});
        // An invalid value means that the query failed. It is raised and not read as zero, because
        // "unused" would let an edit go through without updating the lines.
        if (!hit.isValid()) vdb::RaiseDbError(conn);
        if (hit.toLongLong() > 0) return true;
    }
    return false;
}

// Brings the copies of a goods item's data in line with an edited item, finding them by the code
// it had before. ProcEditMtl calls it while the save's own transaction is open, so an error raised
// here stops the save too.
void CarryGoodsEdit(vdb::Vollex11Conn& conn, const QString& oldCode, const clsMtl& item, bool used) {
    vdb::RunInTransaction(conn, [&] {
        // Parts lists are updated whether or not the code is used in orders or stock, because
        // GoodsCodeUsed does not look at them.
        conn.ExecuteOrRaise(
            QStringLiteral("Update SC_BOM Set Code=?, Name=?, XHType=?, CodeEx=?, Unit=?, BarCode=? Where Code=?"),
            {item.Code, item.name, item.XHType, item.CodeEx, item.Unit, item.BarCode, oldCode});
        if (!used) return;
        // The descriptive fields go first, to all lines of the code, executed or not. The order
        // matters: once the statements below have moved some lines to the new code, a search for
        // the old one would miss them.
        for (const char* table : {"JXC_IOCKCJB", "JXC_OrderCJB"})
            conn.ExecuteOrRaise(QStringLiteral("Update %1 Set CLName=?, XHType=?, CodeEx=?, PinPai=?, Color=? "
                                               "Where CLCode=?")
                                    .arg(QString::fromLatin1(table)),
                                {item.name, item.XHType, item.CodeEx, item.PinPai, item.Color, oldCode});
        // The code moves only in orders not executed yet; executed ones keep what they booked.
        conn.ExecuteOrRaise(QStringLiteral("Update JXC_OrderCJB Set CLCode=? Where CLCode=? And ID In (Select ID "
                                           "From v_cjdd Where FlagE Is Null Or FlagE<>1)"),
                            {item.Code, oldCode});
        // The same rule for stock movements, with v_cjio telling which of them are executed; a
        // FlagE of Null counts as not executed.
        conn.ExecuteOrRaise(QStringLiteral("Update JXC_IOCKCJB Set CLCode=? Where CLCode=? And ID In (Select ID "
                                           "From v_cjio Where FlagE Is Null Or FlagE<>1)"),
                            {item.Code, oldCode});
        // Example: the old code has rows in warehouses A and B and the new code one in A; then B's
        // row moves and the old row in A stays. The inner query leaves out Null names, because Not
        // In against a list holding a Null matches nothing.
        if (item.Code != oldCode)
            // The stock rows follow the item with their limits, except where the new code has a row
            // of that warehouse already.
            conn.ExecuteOrRaise(QStringLiteral("Update JXC_CKCJB Set CLCode=? Where CLCode=? And CKName Not In "
                                               "(Select CKName From JXC_CKCJB Where CLCode=? And CKName Is Not Null)"),
                                {item.Code, oldCode, item.Code});
        // Logged only for the session's main connection, so editing a goods library file leaves no
        // entry. The entry is filed under the old code and names the new one in its text.
        if (gSettings.AutoLog != 0 && gSession.DbConn.get() == &conn)
            mdlJxc::AppendSysLog(oldCode, QStringLiteral("商品资料"), QStringLiteral("变更为 ") + item.Code);
    });
}

// Deletes goods rows with their picture records in one transaction and returns the picture paths.
// The files are left to the caller, so that a rollback cannot leave records whose files are
// already gone. The table name goes into the SQL text as it is, since a name cannot be bound as a
// parameter.
QStringList DeleteGoodsRows(vdb::Vollex11Conn& conn, const QString& table, const QVector<qint64>& ids) {
    QStringList files;
    vdb::RunInTransaction(conn, [&] {
        // Asked once for all ids; a database without the picture table just loses the goods rows.
        const bool pictures = conn.IsExistTable(QStringLiteral("Pub_CJImg"));
        for (qint64 id : ids) {
            if (id <= 0) continue;
            if (pictures) {
                // The paths must be read before the next statement deletes the records that hold
                // them.
                auto rs = conn.OpenOrRaise(QStringLiteral("Select FilePath From Pub_CJImg Where ObjID=?"), {id});
                for (; !rs->EOF_(); rs->MoveNext())
                    if (const QString f = rs->Value(0).toString(); !f.isEmpty()) files << f;
                conn.ExecuteOrRaise(QStringLiteral("Delete From Pub_CJImg Where ObjID=?"), {id});
            }
            conn.ExecuteOrRaise(QStringLiteral("Delete From ") + table + QStringLiteral(" Where ID=?"), {id});
        }
    });
    return files;
}

// Each movement counts with its IOType as factor: 10 at factor 1 and 4 at factor -1 give 6 for
// that warehouse. It only reads, which lets ProcCalcKC find out about a failure before anything is
// written.
QVector<std::pair<QString, double>> GoodsMovementSums(vdb::Vollex11Conn& conn, const QString& code) {
    QVector<std::pair<QString, double>> sums;
    auto rs = conn.OpenOrRaise(QStringLiteral("Select CKName, Sum(Amount*IOType) As SumAmount From v_cjkc Where "
                                              "CLCode=? Group By CKName"),
                               {code});
    for (; !rs->EOF_(); rs->MoveNext())
        sums.push_back({rs->Value(0).toString(), mdlJxc::NumberOfValue(rs->Value(1))});
    return sums;
}

// Sets the stock of the code to zero in all warehouses and then recounts those that have
// movements, so a warehouse without any ends at 0. From sums only the warehouse names are used;
// the amounts come from the recount.
void RecountGoodsStock(vdb::Vollex11Conn& conn, const QString& code,
                       const QVector<std::pair<QString, double>>& sums) {
    vdb::RunInTransaction(conn, [&] {
        conn.ExecuteOrRaise(QStringLiteral("Update JXC_CKCJB Set Amount=0 Where CLCode=?"), {code});
        QVector<mdlMtl::StockPair> pairs;
        // Movements without a warehouse name belong to no stock row and are left out.
        for (const auto& [warehouse, sum] : sums)
            if (!warehouse.trimmed().isEmpty()) pairs.push_back({warehouse, code});
        // The stock service's set-based recount (a receipt kind: every pair is recounted).
        mdlMtl::UpdateCKAmountByMtl(pairs, 21);
    });
}

// Writes the goods data of the given items into all their order and stock lines, either the unit
// alone or the descriptive fields without the unit. One transaction covers all items, so a failure
// leaves none of them half done.
int SyncGoodsLines(vdb::Vollex11Conn& conn, const QVector<MtlPtr>& items, bool unit) {
    int written = 0;
    vdb::RunInTransaction(conn, [&] {
        for (const MtlPtr& item : items) {
            // Without this test an empty code would match every line whose own code is empty and
            // overwrite it.
            if (!item || item->Code.isEmpty()) continue;
            for (const char* table : {"JXC_OrderCJB", "JXC_IOCKCJB"}) {
                if (unit)
                    conn.ExecuteOrRaise(QStringLiteral("Update %1 Set Unit=? Where CLCode=?").arg(QString::fromLatin1(table)),
                                        {item->Unit, item->Code});
                else
                    conn.ExecuteOrRaise(QStringLiteral("Update %1 Set CLName=?, XHType=?, CodeEx=?, PinPai=?, Color=? "
                                                       "Where CLCode=?")
                                            .arg(QString::fromLatin1(table)),
                                        {item->name, item->XHType, item->CodeEx, item->PinPai, item->Color, item->Code});
            }
            // Counts the items handled, not the lines changed; an item without any lines counts as
            // well.
            ++written;
        }
    });
    return written;
}

} // namespace mdlGoods

namespace {

// The right of the goods window's command, or of the goods command in a window opened without one.
bool goodsDeniedMsg(long msgID, int position) {
    return mdlSystem::IsOperDeniedMsg(msgID != 0 ? msgID : 1245, position);
}

// Runs the caller's writes inside the record input window's own save transaction, for the window
// being shown only; the installed steps are restored when it goes.
class SaveStepScope {
public:
    // Takes the address of the caller's pointer, because the input window does not exist yet when
    // the scope is set up; the pointer is filled in later and read at the time of the save.
    SaveStepScope(const dlgInputEx* const* target, std::function<void(dlgInputEx&)> extra)
        : m_saved(mdlDoc::InputSave().calcProp) {
        auto before = m_saved;
        // The step installed before still runs, and runs first. Another input window that saves
        // meanwhile fails the comparison and gets just that earlier step.
        mdlDoc::InputSave().calcProp = [before, target, extra](dlgInputEx& dlg) {
            if (before) before(dlg);
            if (*target == &dlg) extra(dlg);
        };
    }
    // Puts back what the constructor found, so nested scopes must end in reverse order, as they do
    // when they are local variables.
    ~SaveStepScope() { mdlDoc::InputSave().calcProp = m_saved; }
    // Copying is ruled out because each copy would restore the step on its own, possibly after a
    // later scope had installed another.
    SaveStepScope(const SaveStepScope&) = delete;
    SaveStepScope& operator=(const SaveStepScope&) = delete;

private:
    std::function<void(dlgInputEx&)> m_saved;
};

} // namespace

// Both arguments are ignored; the goods edited is the one in the current row of grdPage. The code
// is checked for use first, then the input window saves with CarryGoodsEdit hooked into its
// transaction, and at the end the grid row and the property area are refreshed.
void frmGoods::ProcEditMtl(QWidget*, vgrid::FlexGrid*) {
    if (!DB) return;
    if (goodsDeniedMsg(MsgID, 3)) return;
    const int row = grdPage->Row();
    if (row < grdPage->FixedRows() || row >= grdPage->Rows()) return;
    const int codeCol = grdPage->ColIndex(QStringLiteral("Code")), idCol = grdPage->ColIndex(QStringLiteral("ID"));
    if (codeCol < 0 || idCol < 0) return;
    // Taken before the input window opens, since the user may change the code there while the
    // existing lines can only be found under the old one.
    const QString oldCode = grdPage->TextMatrix(row, codeCol);
    const qint64 id = qint64(mdlJxc::NumberOfValue(grdPage->TextMatrix(row, idCol)));
    bool used = false;
    // If the lookup fails, the edit is not opened at all, because it would not be known whether
    // lines have to follow.
    if (!ErrorBlock(this, "ProcEditMtl", {}, false, [&] {
            used = mdlGoods::GoodsCodeUsed(*DB, oldCode);
            return true;
        }))
        return;
    // Goods already used on lines need position 5 of the window's command on top of position 3
    // asked above.
    if (used && MsgID != 0 && mdlSystem::IsOperDenied(MsgID, 5)) {
        MsgBox(QStringLiteral("您需要商品资料审核权限，才能执行此操作！在【文件】-【操作员管理】或【用户管理】可以设置权限管理！"),
               vbExclamation);
        return;
    }
    if (mCurGroupIndex == -1) mCurGroupIndex = 0;
    mdlGridEx::MaterializeVirtualRows(grdPage);
    // The goods row as saved, read back inside the save's transaction, is carried into the lines
    // before the transaction commits: a failure there refuses the save.
    const dlgInputEx* shown = nullptr;
    // The lambda captures locals by reference. They are declared before the scope and so outlive
    // it, and the hook is gone by the time they are.
    SaveStepScope scope(&shown, [&](dlgInputEx&) {
        auto rs = DB->OpenOrRaise(QStringLiteral("Select * From ") + TableName + QStringLiteral(" Where ID=?"), {id});
        // Without a saved row there is nothing to carry, and the save goes on.
        if (rs->EOF_()) return;
        clsMtl saved;
        saved.Serial(true, *rs);
        // The goods row's own code and name, not its line columns (CLCode) that the load also reads.
        saved.Code = rs->Value(QStringLiteral("Code")).toString();
        saved.name = rs->Value(QStringLiteral("Name")).toString();
        mdlGoods::CarryGoodsEdit(*DB, oldCode, saved, used);
    });
    // 3 asks for an edit. The callback at the end stores the input window in shown, and until that
    // has happened the hook does nothing.
    const long ret = mdlDoc::ObjectAddEdit(3, std::max(mCurGroupIndex, 0), grdPage, GridType, TableName, QString(),
                                           nullptr, GroupTable, 0, DB, 0, 0, 0, 0,
                                           [&](dlgInputEx& dlg) { shown = &dlg; });
    // Any result other than 1 is treated as not saved, and the grid is left as it is.
    if (ret != 1) return;
    ErrorBlock(this, "ProcEditMtl", {}, [&] {
        // The current row is read again, because it may have changed while the input window was
        // open.
        const int now = grdPage->Row();
        if (now < grdPage->FixedRows() || now >= grdPage->Rows()) return;
        MtlPtr item = MtlOfRow(now);
        if (!item) return;
        mdlMtl::UpdateGridRowToMtl(grdPage, now, *item);
        // The property area is reloaded only if it shows this goods. The ids are compared too,
        // since cMtl may be a separate object for the same row.
        if (cMtl == item || (cMtl && cMtl->ID == item->ID)) LoadProp(CurTab, item);
    });
}

// Adds the given goods as a new row of this window's table and shows it in the grid. The caller's
// item is changed on the way: it receives the new ID, the group name and, where it had none, the
// group id.
bool frmGoods::InsertMtl(clsMtl& item) {
    if (!DB) return false;
    return ErrorBlock(this, "InsertMtl", {}, false, [&] {
        const QVariant have =
            DB->Scalar(QStringLiteral("Select Count(*) From ") + TableName + QStringLiteral(" Where Code=?"), {item.Code});
        if (!have.isValid()) vdb::RaiseDbError(*DB);
        // Codes must be unique within the table; a taken one is reported and nothing is written.
        if (have.toLongLong() > 0) {
            MsgBox(QStringLiteral("编码") + item.Code + QStringLiteral("已经存在，请重新输入!"));
            return false;
        }
        if (QTreeWidgetItem* node = treeGroup->currentItem()) item.GroupName = node->text(0);
        // A group the item already has is kept. Otherwise it joins the current group, with -1 for
        // no group turned into 0.
        if (item.GroupID == 0) item.GroupID = std::max(mCurGroupIndex, 0);
        // Written through the window's connection: a goods library file gets its own row.
        vdb::RunInTransaction(*DB, [&] {
            // The condition is never true, so no rows are read; the recordset merely supplies the
            // columns for AddNew.
            auto rs = DB->OpenOrRaise(QStringLiteral("Select * From ") + TableName + QStringLiteral(" Where 1=0"));
            item.ID = mdlIndex::InsertWithNewID(*DB, TableName, QStringLiteral("ID"), [&](int newID) {
                rs->AddNew();
                // The ID has to be in the item before Serial writes it into the new row. If the
                // update fails, the pending row is cancelled so that the recordset can be used for
                // another attempt, and false reports that nothing was stored.
                item.ID = newID;
                item.Serial(false, *rs);
                if (rs->Update()) return true;
                rs->CancelUpdate();
                return false;
            });
        });
        mdlGridEx::MaterializeVirtualRows(grdPage);
        const int row = mdlFile::GetGridCurRow(grdPage, true);
        // The grid gets a copy, so later changes to the caller's object do not reach the row.
        return mdlMtl::UpdateMtlToGrid(grdPage, item.Clone(), row, false);
    });
}

// The order is what keeps things consistent: confirm, delete in the database, then remove the grid
// rows, then the picture files. If the database step raises an error, grid and files are left
// untouched.
void frmGoods::ProcDelMtlInfo() {
    if (!DB) return;
    if (MsgID != 0 && mdlSystem::IsOperDeniedMsg(MsgID, 4)) return;
    mdlGridEx::MaterializeVirtualRows(grdPage);
    QString prompt;
    QVector<int> rows;
    if (!mdlGridEx::ShowDelMsg(grdPage, prompt, 0, rows) || rows.isEmpty()) return;
    ErrorBlock(this, "ProcDelMtlInfo", {}, [&] {
        const int idCol = grdPage->ColIndex(QStringLiteral("ID"));
        QVector<qint64> ids;
        QVector<int> keyed;
        int keyless = 0;
        for (int r : rows) {
            // A missing ID column gives 0 for each row, so all of them count as having no key and
            // nothing is deleted.
            const qint64 id = idCol >= 0 ? qint64(mdlJxc::NumberOfValue(grdPage->TextMatrix(r, idCol))) : 0;
            if (id > 0) {
                ids << id;
                keyed << r;
            } else {
                ++keyless;
            }
        }
        // A row without a key names no goods row: it is never taken for "ID = 0 Or ID Is Null" (logged).
        if (keyless > 0)
            mdlFile::WriteErrorLog(this, QStringLiteral("ProcDelMtlInfo"), QString::number(keyless),
                                   QStringLiteral("行没有商品ID，未删除"));
        if (ids.isEmpty()) return;
        const QStringList files = mdlGoods::DeleteGoodsRows(*DB, TableName, ids);
        // Removal runs from the bottom up, because each removed row shifts those below it. With
        // rows 3 and 5, taking out 3 first would make 5 into 4, and the wrong row would go next.
        std::sort(keyed.begin(), keyed.end());
        for (int i = keyed.size() - 1; i >= 0; --i) {
            m_rowMtl.remove(keyed[i]);
            grdPage->RemoveItem(keyed[i]);
        }
        // The cache is keyed by row number, and the remaining keys no longer fit the shifted rows,
        // so it is emptied entirely.
        m_rowMtl.clear();
        // The stored copies go once their rows are gone; files outside the picture root stay.
        const QString root = mdlDraw::PicRoot();
        for (const QString& f : files)
            if (mdlDraw::IsInsideFolder(root, f)) QFile::remove(f);
        mdlGridEx::RefreshGridRowNo(grdPage);
    });
}

// Recounts the stock of the goods in the property area. It works on the session's connection and
// not on DB, which may be a goods library file without stock tables.
void frmGoods::ProcCalcKC() {
    if (!PropMtl || PropMtl->Code.isEmpty()) return;
    vdb::Vollex11Conn* conn = gSession.DbConn.get();
    if (!conn) return;
    const QString code = PropMtl->Code;
    QVector<std::pair<QString, double>> sums;
    // The movements are read first: when they cannot be, nothing is written and the user is told.
    ErrOptions told;
    told.after = [](int, const QString&) { MsgBox(QStringLiteral("库存重算失败，库存未改变。"), vbExclamation); };
    // Reading and rewriting have separate error blocks because the message here promises unchanged
    // stock, which holds only as long as no write has begun.
    if (!ErrorBlock(
            this, "ProcCalcKC", {}, false,
            [&] {
                sums = mdlGoods::GoodsMovementSums(*conn, code);
                return true;
            },
            told))
        return;
    // A failure of the rewrite itself is only logged.
    const bool ok = ErrorBlock(this, "ProcCalcKC", {}, false, [&] {
        mdlGoods::RecountGoodsStock(*conn, code, sums);
        return true;
    });
    // Reloads the first tab, where the stock is shown, and only after a successful recount.
    if (ok) LoadProp(0, cMtl ? cMtl : PropMtl);
}

void frmGoods::UpdateMtlIO(vgrid::FlexGrid* grid, const QString& field, bool& result) {
    Q_UNUSED(result);
    if (mdlSystem::IsOperDenied(MsgID, 6)) {
        MsgBox(QStringLiteral("需要有商品资料执行权限才能执行此操作，管理员可以在【文件】-【操作员管理】或【用户管理】可以设置权"
                              "限管理！"),
               vbExclamation);
        return;
    }
    const bool unit = field == QLatin1String("Unit");
    if (unit) {
        // The unit is confirmed twice, since lines kept in several units would all be set to one
        // and the old values cannot be brought back. Cancelling either question ends the command
        // before any write.
        if (MsgBox(QStringLiteral("执行此同步操作将会把当前选定的商品出入库记录中的单位同步为同一种类型的单位，如果有的商品涉及"
                                  "多单位出库，切勿执行此操作！") +
                       QStringLiteral("\r") +
                       QStringLiteral("执行此操作将可以避免汇总时候出现同一个编码出现多个汇总的情况，确定执行此操作吗?"),
                   vbOKCancel | vbQuestion) != vbOK)
            return;
        if (MsgBox(QStringLiteral("因为执行此操作将是不可逆转的操作，涉及多单位出入库记录的将被同步成一个单位！请认真考虑是否执行"
                                  "此操作，确认要同步点击确定执行此操作，如果还没想好请先取消！"),
                   vbOKCancel | vbQuestion, QStringLiteral("再次确认是否同步单位")) != vbOK)
            return;
    } else if (MsgBox(QStringLiteral("执行此同步操作将会把当前选定的商品出入库记录中的名称、型号规格等内容同步为当前商品的名称、"
                                     "型号规格！") +
                          QStringLiteral("\r") +
                          QStringLiteral("执行此操作将可以避免汇总时候出现同一个编码出现多个汇总的情况，确定执行此操作吗?"),
                      vbOKCancel | vbQuestion) != vbOK) {
        return;
    }
    vdb::Vollex11Conn* conn = gSession.DbConn.get();
    if (!conn || !grid) return;
    // Created after the questions, so the user does not answer them under a wait cursor.
    BusyCursor wait;
    ErrOptions told;
    told.after = [](int, const QString&) { MsgBox(QStringLiteral("同步失败!"), vbExclamation); };
    const bool ok = ErrorBlock(
        this, "UpdateMtlIO", {}, false,
        [&] {
            QVector<MtlPtr> items;
            if (grid == grdPage) mdlGridEx::MaterializeVirtualRows(grdPage);
            for (int i = 0; i < grid->SelectedRows(); ++i) {
                const int r = grid->SelectedRow(i);
                // The goods grid goes through the window's own row lookup, any other grid through
                // the record attached to the row. Rows that yield no goods arrive as null and are
                // skipped by SyncGoodsLines.
                items << (grid == grdPage ? MtlOfRow(r)
                                          : std::dynamic_pointer_cast<clsMtl>(mdlGridEx::RowRecordOf(grid, r)));
            }
            mdlGoods::SyncGoodsLines(*conn, items, unit);
            return true;
        },
        told);
    if (ok) MsgBox(QStringLiteral("同步完成!"), vbExclamation);
}
