// The goods window's stock rows and bill of materials: warehouse rows added and deleted at once,
// component lines edited in the grid and saved together, and the buttons of the property tabs'
// toolbars (stock, components, pictures).
#include "stock/goods/frm_goods.h"

#include "app/busy_cursor.h"
#include "app/main_window_link.h"
#include "app/session.h"
#include "core/error_block.h"
#include "core/msg_box.h"
#include "core/not_available.h"
#include "data/dlg_input.h"
#include "data/grid_load.h"
#include "data/grid_order.h"
#include "data/grid_write.h"
#include "data/record_ids.h"
#include "media/draw_pics.h"
#include "platform/db/recordset.h"
#include "platform/db/vollex11_conn.h"
#include "platform/grid/flex_grid.h"
#include "records/records_links.h"
#include "stock/price_bom.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QLineEdit>
#include <QTabWidget>
#include <QToolBar>

// Keeps a goods item's warehouse rows and component lines, and routes the property toolbars'
// buttons to them. Warehouse rows go to the database first and the grid follows, while component
// lines change only in the grid, with BOMChanged set, until SaveBOM replaces the stored set in one
// transaction. Stock and picture work follows the item shown in the tabs (PropMtl, PropID), the
// audit state comes from cMtl, and Save takes its parent from the current row of the goods list.
// In both add-and-delete methods kind 2 adds and kind 4 deletes.
void frmGoods::ProcAddDelCK(vgrid::FlexGrid* grid, int kind) {
    if (!grid || !DB || !PropMtl) return;
    ErrorBlock(this, "ProcAddDelMtl", {}, [&] {
        if (kind == 2) {
            // The code is copied once, so the duplicate check, the insert and the new grid row all
            // use the same item.
            const QString code = PropMtl->Code;
            QString w;
            // The chooser comes back until the user cancels, chooses nothing or a new warehouse.
            for (;;) {
                dlgInput dlg(mdlMainWnd::Owner());
                if (!dlg.Init(23, QVariant(), QString())) return;
                dlg.exec();
                if (dlg.mRet != 1) return;
                w = dlg.cmbEdit->currentText();
                if (w.isEmpty()) return;
                const QVariant have = DB->Scalar(
                    QStringLiteral("Select Count(*) From JXC_CKCJB Where CKName=? And CLCode=?"), {w, code});
                // An invalid result means the count could not be read. It has to be raised here,
                // because toLongLong would turn it into 0 and the warehouse would pass as new.
                if (!have.isValid()) vdb::RaiseDbError(*DB);
                if (have.toLongLong() == 0) break;
                MsgBox(QStringLiteral("仓库") + w + QStringLiteral("已经存在，请从新选择！"), vbExclamation);
            }
            vdb::RunInTransaction(*DB, [&] {
                mdlIndex::InsertWithNewID(*DB, QStringLiteral("JXC_CKCJB"), QStringLiteral("ID"), [&](int id) {
                    return DB->ExecuteP(QStringLiteral("Insert Into JXC_CKCJB (ID, CKName, CLCode) Values (?,?,?)"),
                                        {id, w, code});
                });
            });
            // The grid gets its row only after the transaction has returned, so an insert that
            // raised an error leaves no row behind.
            const int row = mdlFile::GetGridCurRow(grid, true);
            auto line = std::make_shared<clsMtl>();
            line->CKName = w;
            line->Code = code;
            mdlGridEx::SetRowRecord(grid, row, line);
            // The layout may lack either column; ColIndex is then negative and only the line
            // object carries the value.
            if (const int c = grid->ColIndex(QStringLiteral("CKName")); c >= 0) grid->SetTextMatrix(row, c, w);
            if (const int c = grid->ColIndex(QStringLiteral("CLCode")); c >= 0) grid->SetTextMatrix(row, c, code);
            mdlGridEx::RefreshGridRowNo(grid);
            return;
        }
        if (kind != 4 || grid->Editable() == 0 || grid->SelectedRows() == 0) return;
        if (grid->Row() < grid->FixedRows()) {
            MsgBox(QStringLiteral("请选定要删除的行！"), vbExclamation);
            return;
        }
        QVector<int> rows;
        // Header rows can be part of the selection and are left out, as they stand for no
        // warehouse.
        for (int i = 0; i < grid->SelectedRows(); ++i)
            if (grid->SelectedRow(i) >= grid->FixedRows()) rows << grid->SelectedRow(i);
        QString list;
        // The question shows at most eight rows. With 12 selected, indexes 0 to 7 are listed and
        // index 8 adds the dots and ends the loop; with exactly eight no dots appear.
        for (int i = 0; i < rows.size() && i < 9; ++i) {
            if (i == 8) {
                list += QStringLiteral("...\r\n");
                break;
            }
            QStringList cells;
            for (int c = 1; c < grid->Cols(); ++c) cells << grid->TextMatrix(rows[i], c);
            list += cells.join(u'\t') + QStringLiteral("\r\n");
        }
        // Shared by the refused and the finished deletion. The row is tested again because the
        // deletion may have left nothing but header rows.
        const auto restore = [&] {
            if (grid->Row() >= grid->FixedRows()) grid->Select(grid->Row(), 0);
            grid->setFocus();
            mdlGridEx::RefreshGridRowNo(grid);
        };
        if (MsgBox(QStringLiteral("删除下列行：") + QString(25, u' ') + QStringLiteral("\r\n\r\n") + list,
                   vbQuestion | vbYesNo) != vbYes) {
            restore();
            return;
        }
        const int ckCol = grid->ColIndex(QStringLiteral("CKName"));
        // All chosen rows are deleted together or not at all, and the names are read from the
        // grid, so the grid rows must stay until this is done.
        vdb::RunInTransaction(*DB, [&] {
            for (int r : rows)
                DB->ExecuteOrRaise(QStringLiteral("Delete From JXC_CKCJB Where CKName=? And CLCode=?"),
                                   {ckCol >= 0 ? grid->TextMatrix(r, ckCol) : QString(), PropMtl->Code});
        });
        // Running backwards keeps the remaining row numbers right: for rows 3, 5 and 6, removing 6
        // first leaves 5 and 3 where they were.
        for (int i = rows.size() - 1; i >= 0; --i) grid->RemoveItem(rows[i]);
        restore();
    });
}

// Changes the grid alone. A new line starts with an amount of 1, and when GridDelSelRows returns
// false neither the numbering nor BOMChanged is touched.
void frmGoods::ProcAddDelMtl(vgrid::FlexGrid* grid, int kind) {
    if (!grid) return;
    ErrorBlock(this, "ProcAddDelMtl", {}, [&] {
        if (kind == 2) {
            const int row = mdlFile::GetGridCurRow(grid, true);
            auto line = std::make_shared<clsMtl>();
            line->Amount = 1;
            mdlGridEx::SetRowRecord(grid, row, line);
        } else if (kind == 4) {
            if (!mdlGridEx::GridDelSelRows(grid)) return;
        } else {
            return;
        }
        mdlGridEx::RefreshGridRowNo(grid);
        BOMChanged = true;
    });
}

// Stores the grid's lines as the complete component list of the item: the old rows are deleted and
// the present ones inserted, so a line removed from the grid vanishes from the table too. True
// means the transaction went through.
bool frmGoods::SaveBOM(vgrid::FlexGrid* grid, const MtlPtr& item) {
    if (!grid || !item || !DB) return false;
    // The cycle check comes before anything is written; it tells the user itself.
    if (!mdlMtl::IsValidBOM(grid, cMtl ? cMtl->Code : item->Code)) return false;
    BusyCursor wait;
    const bool saved = ErrorBlock(this, "SaveBOM", {}, false, [&] {
        vdb::RunInTransaction(*DB, [&] {
            DB->ExecuteOrRaise(QStringLiteral("Delete From SC_BOM Where ParentCode=?"), {item->Code});
            // Opened after the delete, so it starts with no rows and serves only to take the new
            // ones.
            auto rs = DB->OpenOrRaise(QStringLiteral("Select * From SC_BOM Where ParentCode=?"), {item->Code});
            for (int r = grid->FixedRows(); r < grid->Rows(); ++r) {
                auto line = std::dynamic_pointer_cast<clsMtl>(mdlGridEx::RowRecordOf(grid, r));
                if (!line) continue;
                // The cell texts go into the line object before its code is tested, so a code
                // typed just now counts.
                mdlMtl::UpdateGridRowToMtl(grid, r, *line);
                // A line without a code is not stored but stays in the grid.
                if (line->Code.trimmed().isEmpty()) continue;
                line->ParentCode = item->Code;
                // The order number is the grid row, so skipped lines leave gaps: with one header
                // row and row 2 blank, the components of rows 1 and 3 get 1 and 3.
                line->OrderNo = r;
                line->ID = mdlIndex::InsertWithNewID(*DB, QStringLiteral("SC_BOM"), QStringLiteral("ID"), [&](int id) {
                    rs->AddNew();
                    line->ID = id;
                    line->Serial(false, *rs);
                    if (rs->Update()) return true;
                    // The half-made row is dropped before false is returned, so that it does not
                    // stay pending in the recordset.
                    rs->CancelUpdate();
                    return false;
                });
            }
        });
        return true;
    });
    if (!saved) return false;
    // Reached only after a successful save; a failed one leaves the flag set and the edits still
    // count as unsaved.
    BOMChanged = false;
    // The maker and time are stamped once, at the first save of an item that has no maker yet;
    // later saves keep them. This goes to the goods row by its own transaction, after the
    // components are stored.
    if (cMtl && cMtl->BillMan.isEmpty()) {
        cMtl->BillMan = gSession.UserName;
        cMtl->BillDate = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        if (txtBillMan) txtBillMan->setText(cMtl->BillMan);
        if (txtBillDate) txtBillDate->setText(cMtl->BillDate);
        UpdateMtl(cMtl);
    }
    return true;
}

void frmGoods::tbrProp_ButtonClick(const QString& key) {
    // Only tabs 0 to 2 have a grid. On another tab this is null, and the row moves and the export
    // do nothing.
    vgrid::FlexGrid* current = CurTab >= 0 && CurTab < 3 ? grdProp[CurTab] : nullptr;
    if (key == QLatin1String("AddKC")) {
        ProcAddDelCK(grdProp[0], 2);
    } else if (key == QLatin1String("DelKC")) {
        ProcAddDelCK(grdProp[0], 4);
    } else if (key == QLatin1String("Add") || key == QLatin1String("Delete")) {
        // An audited item takes no component changes; the audit must be undone first.
        if (cMtl && cMtl->CheckFlag == 1) {
            MsgBox(key == QLatin1String("Add") ? QStringLiteral("已经审核不能再增加") : QStringLiteral("已经审核不能再删除"));
            return;
        }
        ProcAddDelMtl(grdProp[2], key == QLatin1String("Add") ? 2 : 4);
    } else if (key == QLatin1String("Top") || key == QLatin1String("Up") || key == QLatin1String("Down") ||
               key == QLatin1String("Bottom")) {
        if (!current) return;
        const QString word = key == QLatin1String("Top")    ? QStringLiteral("first")
                             : key == QLatin1String("Up")   ? QStringLiteral("pre")
                             : key == QLatin1String("Down") ? QStringLiteral("next")
                                                            : QStringLiteral("bottom");
        vdb::SkipFailure([&] { mdlGridEx::GridGotoPosEx(current, word); });
    } else if (key == QLatin1String("PrintPreview")) {
        ProcPrintPreview(0, false);
    } else if (key == QLatin1String("Export")) {
        if (!current) return;
        // The export is supplied from elsewhere through a link; while none is set, the user is
        // told that it is not available.
        if (const auto& link = mdlLinks::Records().exportGrid)
            link(this, current, TabProp->tabText(TabProp->currentIndex()));
        else
            NotAvailableMsg(QStringLiteral("导出"));
    } else if (key == QLatin1String("Audit")) {
        if (!cMtl) return;
        // One button does both: a flag of 1 asks for 0, and anything else asks for 1.
        ProcAudit(cMtl->CheckFlag == 1 ? 0 : 1);
    } else if (key == QLatin1String("Import")) {
        if (const auto& link = mdlLinks::Records().importPropRows)
            link(this, PropID, 154, TableName, QStringLiteral("SC_BOM"), grdProp[2], QStringLiteral("物料结构"));
        else
            NotAvailableMsg(QStringLiteral("导入"));
    } else if (key == QLatin1String("Save")) {
        if (grdPage->Row() < grdPage->FixedRows()) {
            MsgBox(QStringLiteral("表格上方还未选择货品！"), vbExclamation);
            return;
        }
        // The parent is the goods item of the list's current row, which is why a row must be
        // chosen above; the success message depends on SaveBOM's result.
        MtlPtr parent = MtlOfRow(grdPage->Row());
        if (parent && SaveBOM(grdProp[2], parent)) MsgBox(QStringLiteral("已经成功保存！"), vbExclamation);
    }
}

void frmGoods::tbrProp_ButtonMenuClick(const QString& key) {
    // Both entries pass 1 where the preview button passes 0.
    if (key == QLatin1String("printset") || key == QLatin1String("rptdesign")) ProcPrintPreview(1, false);
}

void frmGoods::tbrPropEx_ButtonClick(const QString& key) {
    if (!DB) return;
    // The key is lowered first, so the comparisons below match it in any case.
    const QString k = key.toLower();
    const QString table = QStringLiteral("Pub_CJImg");
    if (k == QLatin1String("rename")) {
        mdlDraw::ListViewRenamePic(lstProp, *DB, table);
    } else if (k == QLatin1String("find") || k == QLatin1String("edit")) {
        lstProp_DblClick();
    } else if (k == QLatin1String("add")) {
        // A new picture is stored under PropID as its owner, so a goods item must be shown in the
        // tabs first.
        if (PropID <= 0) {
            MsgBox(QStringLiteral("请先选择商品！"), vbExclamation);
            return;
        }
        mdlDraw::ListViewAddPic(lstProp, *DB, table, QStringLiteral("ContB"), QStringLiteral("ObjID"), PropID, 0, 0);
    } else if (k == QLatin1String("delete")) {
        mdlDraw::ListViewDelPic(lstProp, *DB, table);
    }
}

void frmGoods::lstProp_DblClick() {
    if (DB) mdlDraw::ListViewOpenPic(lstProp, *DB, QStringLiteral("Pub_CJImg"));
}
