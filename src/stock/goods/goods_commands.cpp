// The goods window's context menus, its command dispatcher, the toolbar and tree buttons, its event
// wiring, and the hand-over of picked goods to the window that opened the picker.
#include "stock/goods/frm_goods.h"

#include "app/session.h"
#include "core/error_block.h"
#include "core/error_log.h"
#include "core/msg_box.h"
#include "core/not_available.h"
#include "app/main_window_link.h"
#include "data/dlg_grid_set.h"
#include "data/dlg_type_set.h"
#include "data/grid_apply.h"
#include "data/grid_batch_edit.h"
#include "data/grid_load.h"
#include "data/grid_order.h"
#include "data/grid_write.h"
#include "data/py_code_grid.h"
#include "data/tree_index.h"
#include "platform/cmdbars/transient_menu.h"
#include "platform/db/vollex11_conn.h"
#include "platform/grid/flex_grid.h"
#include "records/equip/dlg_re_code.h"
#include "records/input/doc_open.h"
#include "records/records_links.h"
#include "security/dlg_perm.h"
#include "security/perm_check.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QDateEdit>
#include <QDragEnterEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QTabWidget>
#include <QToolBar>
#include <QTreeWidget>

namespace {

// The id does double duty: it becomes the action's data and is what ProcCmd switches on, so an
// entry whose id has no case there shows up in the menu but does nothing.
struct GoodsMenuItem {
    int id;
    const char* caption;
    bool group; // a separator before it
};

// The position in the table is the menu kind that callers pass: 0 is the goods list, 1 the group
// tree, 2 the goods list in a picker, and 3, 4 and 5 the grids grdProp[1], grdProp[2] and
// grdProp[0]. Reordering the table means changing ShowPopupMenu's callers in connectEvents as
// well.
const std::vector<GoodsMenuItem>& goodsMenuItems(int kind) {
    static const std::vector<GoodsMenuItem> kinds[6] = {
        {{1060, "增加货品", false},
         {1061, "修改货品", false},
         {1062, "删除货品", false},
         {-2, "批量修改", true},
         {8, "显示隐藏列", true},
         {1155, "自定义排列顺序", false},
         {1092, "生成拼音码", true},
         {9, "查找编码相同", true},
         {10, "查找名称相同", true},
         {12, "同步名称型号规格", true},
         {13, "同步单位", false},
         {18, "按照当前排序生产新序号", true}},
        {{1035, "增加分组", false},
         {1036, "增加子分组", false},
         {1038, "修改分组名称", false},
         {1037, "删除分组", false},
         {1041, "上移", true},
         {1042, "下移", false},
         {1034, "查看权限设置", true},
         {14, "显示编码", true},
         {15, "显示所有", true}},
        {{1, "插入商品", false}, {2, "替换商品", false}, {8, "显示隐藏列", true}},
        {{1124, "增加价格", false}, {1126, "删除", false}, {1127, "显示隐藏列", false}, {1125, "设置为当前缺省价格", false}},
        {{1124, "增加", false}, {1126, "删除", false}, {1127, "显示隐藏列", false}, {17, "按编码重新排序", true}},
        {{11, "重算并刷新库存", false}, {1127, "显示隐藏列", false}},
    };
    static const std::vector<GoodsMenuItem> none;
    // A kind outside 0 to 5 yields the shared empty list, which is static so that the returned
    // reference stays valid; the menu then has no entries.
    return kind >= 0 && kind < 6 ? kinds[kind] : none;
}

// Edits the goods window asks of a user: by the window's command id, or by the goods command in a
// window opened without one (a new picker).
bool goodsRightDeniedMsg(long msgID, int position) {
    // True means refused, so callers return at once. With MsgID 0 and position 3, the right asked
    // for is position 3 of command 1245.
    return mdlSystem::IsOperDeniedMsg(msgID != 0 ? msgID : 1245, position);
}

} // namespace

// Builds a fresh menu on each call, so the check marks are read from ShowCode and ExpandAll at
// that moment and never need updating later.
QMenu* frmGoods::BuildPopupMenu(int kind) {
    auto* menu = new TransientMenu(this);
    menu->setObjectName(QStringLiteral("Popup"));
    for (const GoodsMenuItem& item : goodsMenuItems(kind)) {
        // The test for existing actions keeps a separator from standing at the very top, should a
        // group entry ever come first.
        if (item.group && !menu->actions().isEmpty()) menu->addSeparator();
        QAction* a = menu->addAction(QString::fromUtf8(item.caption));
        a->setData(item.id);
        // The check marks show the state of the two switches each time a menu opens.
        if (item.id == 14 || item.id == 15) {
            a->setCheckable(true);
            a->setChecked(item.id == 14 ? ShowCode != 0 : ExpandAll != 0);
        }
        connect(a, &QAction::triggered, this, [this, id = item.id] { ProcCmd(id); });
    }
    return menu;
}

// Closes the menu opened before it, so two context menus of this window do not stay up together,
// and then opens the new one at the mouse. popup returns at once; the chosen entry arrives later
// through its triggered signal.
void frmGoods::ShowPopupMenu(int kind) {
    ErrorBlock(mdlFile::LogSource(QStringLiteral("mdlPublic")), "ShowPopupMenu", {}, [&] {
        if (LastPopup) LastPopup->close();
        QMenu* menu = BuildPopupMenu(kind);
        LastPopup = menu;
        menu->popup(QCursor::pos());
    });
}

// Commands that add goods or import take their target group from here. A negative id, such as
// mCurGroupIndex at -1, is turned into 0 so that no negative group is handed on.
long frmGoods::SelectedGroup() const {
    // The group highlighted in the tree, also when it became current without a click (a new group,
    // the arrow keys) and the list still shows another.
    if (QTreeWidgetItem* node = treeGroup ? treeGroup->currentItem() : nullptr) return std::max(mdlIndex::NodeID(node), 0);
    return std::max(mCurGroupIndex, 0);
}

// The common entry for the menu entries and for several toolbar buttons and the double-click, so a
// right checked here holds for all of those routes. Short commands run through step, which hands
// them to vdb::SkipFailure; the longer ones are methods of their own. Unknown ids fall through to
// default and do nothing.
void frmGoods::ProcCmd(int id) {
    auto step = [](auto&& body) { vdb::SkipFailure([&] { body(); }); };
    // Pairs the grid of the current property tab with the grid type number under which its column
    // settings are opened: tab 1 gives 22, tab 2 gives 154, and any other tab gives the first grid
    // with 21.
    auto propGrid = [this]() -> std::pair<vgrid::FlexGrid*, int> {
        if (CurTab == 1) return {grdProp[1], 22};
        if (CurTab == 2) return {grdProp[2], 154};
        return {grdProp[0], 21};
    };
    switch (id) {
    case 1060:
        if (goodsRightDeniedMsg(MsgID, 2)) return;
        step([&] {
            // Commands that pass the goods grid to shared helpers materialize its virtual rows
            // first, because those helpers work on the grid itself and not on this window's row
            // source.
            mdlGridEx::MaterializeVirtualRows(grdPage);
            mdlDoc::ObjectAddEdit(2, SelectedGroup(), grdPage, GridType, TableName, QString(), nullptr,
                                  GroupTable, 0, DB);
        });
        break;
    case 1061:
        ProcEditMtl(this, grdPage);
        break;
    case 1062:
        ProcDelMtlInfo();
        break;
    case 11:
        ProcCalcKC();
        break;
    case 12:
    case 13: {
        // UpdateMtlIO demands this reference but does not set it; it reports its outcome in
        // message boxes. The field name picks the mode: "Unit" for 13 copies the unit, the empty
        // name for 12 copies name, model and the like.
        bool result = false;
        UpdateMtlIO(grdPage, id == 13 ? QStringLiteral("Unit") : QString(), result);
        break;
    }
    case -2:
        if (goodsRightDeniedMsg(MsgID, 3)) return;
        step([&] {
            mdlGridEx::MaterializeVirtualRows(grdPage);
            // The row source and the goods objects kept by row number mirror the values from
            // before the edit. They are dropped first, so that no stale goods is served for a
            // changed row.
            m_rows.reset();
            m_rowMtl.clear();
            mdlGridEx::GridBatchEdit(grdPage, TableName, GroupTable);
        });
        break;
    case 8:
        // Asks for command 1245 itself and not for MsgID, so the answer does not depend on which
        // command opened the window.
        if (mdlSystem::IsOperDenied(1245, 5)) {
            MsgBox(QStringLiteral("必须有商品审核权限才能设置显示隐藏列等操作,请联系管理员开通此权限!"), vbExclamation);
            return;
        }
        step([&] { showGridSet(grdPage, GridType, 0, true); });
        break;
    case 1:
        ProcInsertMtl();
        break;
    case 2:
        ProcReplaceMtl();
        break;
    case 1035:
        step([&] { mdlIndex::IndexAdd(treeGroup, *DB, 0); });
        break;
    case 1036:
        step([&] { mdlIndex::IndexAddEx(treeGroup, *DB, 1); });
        break;
    case 1038:
        step([&] { mdlIndex::IndexReName(treeGroup, *DB, QString()); });
        break;
    case 1037:
        step([&] { mdlIndex::IndexDel(treeGroup, *DB, TableName, true, false); });
        break;
    case 1041:
        // The last argument is the direction: 0 moves the group up, 1 moves it down.
        step([&] { mdlIndex::IndexMove(treeGroup, *DB, 0); });
        break;
    case 1042:
        step([&] { mdlIndex::IndexMove(treeGroup, *DB, 1); });
        break;
    case 1034:
        // One refusal is enough: the user needs position 1 of both commands. The toolbar's "set"
        // button asks for the same pair.
        if (mdlSystem::IsOperDenied(1073, 1) || mdlSystem::IsOperDenied(1249, 1)) {
            MsgBox(mdlSystem::RefusalText(QStringLiteral("没有对该操作的权限，请联系管理员为您开通权限！")),
                   vbExclamation);
            return;
        }
        step([&] { mdlSecurity::ShowGroupScopeEditor(this, GroupTable); });
        break;
    case 1124:
        // A price row is keyed by the code of the goods shown in the property area, so without
        // such goods there is nothing to attach it to.
        if (!PropMtl) return;
        step([&] {
            mdlGridEx::GridAddRowToDB(grdProp[1], 6, *DB, QStringLiteral("Pub_CJPrice"), QStringLiteral("Code"),
                                      PropMtl->Code, 0);
        });
        break;
    case 1126:
        // The tab decides which table loses the row: tab 1 is the price list in Pub_CJPrice, tab 2
        // the parts list in SC_Bom. The first tab has no rows to delete here.
        if (CurTab != 1 && CurTab != 2) return;
        step([&] {
            if (CurTab == 1)
                mdlGridEx::GridDelFromDB(grdProp[1], *DB, QStringLiteral("Pub_CJPrice"), false, false, 0);
            else
                mdlGridEx::GridDelFromDB(grdProp[2], *DB, QStringLiteral("SC_Bom"), false, false, 0);
        });
        break;
    case 1125:
        if (goodsRightDeniedMsg(MsgID, 3)) return;
        ProcSetDftPrice();
        break;
    case 1127:
        // Passing false for orModal means that this command does nothing while the goods window is
        // modal; the same goes for 1155 below.
        step([&] { showGridSet(propGrid().first, propGrid().second, 0, false); });
        break;
    case 1155:
        step([&] { showGridSet(grdPage, GridType, 1, false); });
        break;
    case 1092:
        if (goodsRightDeniedMsg(MsgID, 3)) return;
        step([&] {
            mdlGridEx::MaterializeVirtualRows(grdPage);
            mdlSystem::FlexPYCodeGrid grid(grdPage);
            mdlSystem::MakePYCode(grid, TableName);
        });
        break;
    case 9:
        ProcFindSame(QStringLiteral("Code"));
        break;
    case 10:
        ProcFindSame(QStringLiteral("Name"));
        break;
    case 14:
        // Any value other than 1 becomes 1, so the switch settles on 0 or 1 even if it was loaded
        // with something else.
        ShowCode = ShowCode == 1 ? 0 : 1;
        break;
    case 15:
        ExpandAll = ExpandAll == 1 ? 0 : 1;
        break;
    case 17:
        step([&] {
            // The parts list is read again only when the reordering reports success; otherwise the
            // grid keeps the order it shows.
            if (mdlGridEx::UpdateOrderByField(grdProp[2], QStringLiteral("SC_BOM"), QStringLiteral("Code")).toBool())
                LoadProp(CurTab, cMtl);
        });
        break;
    case 18:
        step([&] {
            mdlGridEx::MaterializeVirtualRows(grdPage);
            // The range covers the data rows: with 1 fixed row and 11 rows in all, it runs from 1
            // to 10. The order shown in the grid at this moment is what gets numbered.
            int first = grdPage->FixedRows(), last = grdPage->Rows() - 1;
            QString table = TableName;
            mdlGridEx::RefreshOrderNo(grdPage, first, last, true, *DB, table);
        });
        break;
    default:
        break;
    }
}

// The column settings beside the window, owned by the main window. A modal goods window leaves no
// room for that: the goods grid's settings (orModal) are then shown modally, the others not at all.
void frmGoods::showGridSet(vgrid::FlexGrid* grid, int gridType, int showSqlNo, bool orModal) {
    if (isModal()) {
        if (!orModal) return;
        // On the stack, since exec returns only when the dialog is closed. Form_Load has to
        // succeed before the dialog is shown, in this branch as in the other.
        dlgGridSet dlg(mdlMainWnd::Owner());
        dlg.Init(grid, gridType, showSqlNo, nullptr);
        if (dlg.Form_Load()) dlg.exec();
        return;
    }
    auto* dlg = new dlgGridSet(mdlMainWnd::Owner());
    dlg->Init(grid, gridType, showSqlNo, nullptr);
    if (!dlg->Form_Load()) {
        // Not shown yet and not set to delete itself on closing, so it has to be deleted by hand
        // here.
        delete dlg;
        return;
    }
    dlg->setAttribute(Qt::WA_DeleteOnClose);
    dlg->show();
}

// ---- hand-over --------------------------------------------------------------------------------

mdlDoc::PickTarget* frmGoods::pickTarget() {
    // A parent that is gone or takes no goods: the call fails, which is logged.
    auto* target = dynamic_cast<mdlDoc::PickTarget*>(frmParent.data());
    // A parent that has closed gives a null pointer, and the cast of null is null again, so a
    // closed parent and one of the wrong type end in the same logged refusal. Callers must test
    // the result.
    if (!target)
        mdlFile::WriteErrorLog(this, QStringLiteral("PickTarget"), QString(),
                               QStringLiteral("打开商品选择的窗口已经关闭，或者不接收商品"));
    return target;
}

// Used by the double-click for a single goods. The target is looked up before the line is tested,
// so a missing opener is logged even when there is no line to give.
void frmGoods::handOver(const MtlPtr& line) {
    mdlDoc::PickTarget* target = pickTarget();
    if (!target || !line) return;
    // An opener that edits one text box gets the goods as its value through SetMtl. Otherwise the
    // opener itself says whether it wants a parts line or an ordinary line.
    if (EditTextBox == 1)
        target->SetMtl(*line);
    else if (target->TakesMtlBom())
        target->InsertMtlBom(*line);
    else
        target->InsertMtl(*line);
}

void frmGoods::grdPage_DblClick() {
    // The row under the mouse: the grid may not have moved its current row to it yet.
    if (grdPage->MouseRow() >= grdPage->FixedRows() && grdPage->MouseRow() < grdPage->Rows())
        grdPage->SetRow(grdPage->MouseRow());
    // A double-click outside the data rows does not move the current row, so the row that was
    // current before is the one acted on; with no current data row nothing happens.
    const int row = grdPage->Row();
    if (row < grdPage->FixedRows() || row >= grdPage->Rows()) return;
    // In a picker, a double-click hands the goods over; in the ordinary window it falls through to
    // the edit command at the end.
    if (WinMode == 1 && !frmParent.isNull()) {
        MtlPtr line = MtlOfRow(row);
        if (!line) return;
        // Set before the hand-over, so the opener receives the sale price as the origin price as
        // well.
        line->SetOriginPrice(line->SalePrice);
        handOver(line);
        return;
    }
    if (WinMode == 1) {
        pickTarget(); // the opener has gone: logged, nothing edited
        return;
    }
    ProcCmd(1061);
}

// Hands over the selected rows one by one, in the order of the selection. The target is fetched
// once, which is why the loop has to check that the opener still exists after each line.
void frmGoods::ProcInsertMtl() {
    mdlDoc::PickTarget* target = pickTarget();
    if (!target) return;
    ErrorBlock(this, "ProcInsertMtl", {}, [&] {
        // The row numbers are collected before the first hand-over, so a change of selection while
        // the opener takes a line cannot alter which rows follow.
        QList<int> rows;
        for (int i = 0; i < grdPage->SelectedRows(); ++i) rows << grdPage->SelectedRow(i);
        if (rows.isEmpty() && grdPage->Row() >= grdPage->FixedRows()) rows << grdPage->Row();
        for (int r : rows) {
            MtlPtr line = MtlOfRow(r);
            // A row that yields no goods is passed over, and the rest of the selection still goes
            // through.
            if (!line) continue;
            if (target->TakesMtlBom())
                target->InsertMtlBom(*line);
            else
                target->InsertMtl(*line);
            if (frmParent.isNull()) return; // the parent closed while taking the goods
        }
        // Renumbering is done once after the last line and not per line. An opener that needs none
        // returns null.
        if (vgrid::FlexGrid* grid = target->RenumberGrid()) mdlGridEx::RefreshGridRowNo(grid);
    });
}

void frmGoods::ProcReplaceMtl() {
    mdlDoc::PickTarget* target = pickTarget();
    if (!target) return;
    ErrorBlock(this, "ProcReplaceMtl", {}, [&] {
        // A replacement takes a single goods: the first selected row, or the current row when
        // nothing is selected, however many rows are marked.
        int row = grdPage->SelectedRows() > 0 ? grdPage->SelectedRow(0) : grdPage->Row();
        if (MtlPtr line = MtlOfRow(row)) target->ReplaceMtl(*line);
    });
}

// The receiving end of a picker opened by OpenBomPicker: adds the goods to the parts list in
// grdProp[2]. It returns false for a refused code and otherwise the result of the last grid write.
bool frmGoods::InsertMtlBom(const clsMtl& item) {
    return ErrorBlock(this, "InsertMtl", {}, false, [&] {
        vgrid::FlexGrid* g = grdProp[2];
        const int codeCol = g->ColIndex(QStringLiteral("Code"));
        // A code may stand in the parts list once. The search starts at the first data row; a
        // result below 1 counts as not found, and without a Code column the test is left out.
        if (codeCol >= 0 && g->FindRow(item.Code, g->FixedRows(), codeCol, false, true) >= 1) {
            MsgBox(QStringLiteral("编码【") + item.Code + QStringLiteral("】 已经存在！请重新选择!"), vbExclamation);
            return false;
        }
        // Goods cannot be a part of themselves. This compares with the goods being shown and does
        // not look into the parts of the parts.
        if (cMtl && cMtl->Code == item.Code) {
            MsgBox(QStringLiteral("编码【") + item.Code + QStringLiteral("】 跟主编码相同，请重新选择!"), vbExclamation);
            return false;
        }
        // A copy, because the amount is set to 1 for this list while the picker's own goods object
        // must stay as it was.
        MtlPtr line = item.Clone();
        line->Amount = 1;
        // The new row goes right below the current one, but never above the first data row. With 6
        // rows and current row 3, at is 4: the grid grows to 7 rows, and the new last row 6 is
        // moved to 4. With current row 5, at is 6 and the row stays last.
        const int at = std::max(g->Row() + 1, g->FixedRows());
        g->SetRows(g->Rows() + 1);
        g->MoveRows(g->Rows() - 1, 1, std::min(at, g->Rows() - 1));
        const int row = std::min(at, g->Rows() - 1);
        mdlMtl::UpdateMtlToGrid(g, line, row, true);
        // Set before the final write, so the parts list counts as changed even if that write
        // returns false.
        BOMChanged = true;
        return mdlMtl::UpdateMtlToGrid(g, line, row, false);
    });
}

// Opens a picker that starts at the goods of the grid's current row. If that goods cannot be read,
// start stays null and the picker opens without a starting point.
void frmGoods::OpenBomPicker(vgrid::FlexGrid* grid) {
    MtlPtr start;
    vdb::SkipFailure([&] {
        if (grid && grid->Row() >= grid->FixedRows())
            start = std::dynamic_pointer_cast<clsMtl>(mdlGridEx::RowRecordOf(grid, grid->Row()));
    });
    auto* picker = new frmGoods(window());
    picker->setAttribute(Qt::WA_DeleteOnClose);
    // Init is given this window as the opener, to which picked goods are handed back. It gets a
    // bare pointer to the starting goods, which start keeps alive for the length of this call.
    picker->Init(1, this, start.get());
    picker->show();
}

// ---- buttons and events -------------------------------------------------------------------

void frmGoods::tbrTop_ButtonClick(const QString& key) {
    ErrorBlock(this, "tbrTop_ButtonClick", {}, [&] {
        // Keys are compared in lower case, so the names in the branches below must be written in
        // lower case too.
        const QString k = key.toLower();
        if (k == QLatin1String("find")) {
            LoadMainRSToGrid(GetSearchCond());
        } else if (k == QLatin1String("advsql")) {
            ProcAdvSearch();
        } else if (k == QLatin1String("exit")) {
            close();
        } else if (k == QLatin1String("add") || k == QLatin1String("addsame")) {
            if (goodsRightDeniedMsg(MsgID, 2)) return;
            mdlGridEx::MaterializeVirtualRows(grdPage);
            // The first argument is the kind of input: 2 for plain adding, 18 for "addsame";
            // editing uses 3. Both ways of adding need the same right, position 2.
            mdlDoc::ObjectAddEdit(k == QLatin1String("add") ? 2 : 18, SelectedGroup(), grdPage, GridType,
                                  TableName, QString(), nullptr, GroupTable, 0, DB);
        } else if (k == QLatin1String("edit")) {
            ProcCmd(1061);
        } else if (k == QLatin1String("delete")) {
            ProcDelMtlInfo();
        } else if (k == QLatin1String("import")) {
            // Import and export are reached through links that may be unset; the user is then told
            // that the function is not available.
            if (const auto& link = mdlLinks::Records().importRecords)
                link(this, SelectedGroup(), GridType, GroupTable, TableName, grdPage,
                     QStringLiteral("商品资料"));
            else
                NotAvailableMsg(QStringLiteral("导入"));
        } else if (k == QLatin1String("export")) {
            mdlGridEx::MaterializeVirtualRows(grdPage);
            if (const auto& link = mdlLinks::Records().exportGrid)
                link(this, grdPage, windowTitle());
            else
                NotAvailableMsg(QStringLiteral("导出"));
        } else if (k == QLatin1String("top") || k == QLatin1String("bottom") || k == QLatin1String("up") ||
                   k == QLatin1String("down")) {
            mdlGridEx::MaterializeVirtualRows(grdPage);
            // The move changes which goods stands in which row, so the row source is dropped
            // beforehand. The lower-case key itself tells GridGotoPos where to move the row.
            m_rows.reset();
            mdlGridEx::GridGotoPos(grdPage, k, *DB, TableName);
        } else if (k == QLatin1String("set")) {
            if (mdlSystem::IsOperDenied(1249, 1) || mdlSystem::IsOperDenied(1073, 1)) {
                MsgBox(mdlSystem::RefusalText(QStringLiteral("没有对该操作的权限，请联系管理员为您开通权限！")),
                       vbExclamation);
                return;
            }
            auto* dlg = new dlgTypeSet(mdlMainWnd::Owner());
            dlg->setAttribute(Qt::WA_DeleteOnClose);
            dlg->Init(QString(), DB, QStringLiteral("Pub_TypeDetail"), true);
            dlg->show();
        } else if (k == QLatin1String("recode")) {
            if (goodsRightDeniedMsg(MsgID, 6)) return;
            mdlGridEx::MaterializeVirtualRows(grdPage);
            mdlDoc::ObjectReCode(grdPage, TableName, this);
        } else if (k == QLatin1String("printpreview")) {
            // 0 is passed for the preview; the drop-down entry "printset" calls the same method
            // with 1.
            ProcPrintMain(0, false);
        }
        // The layout's other keys (删空, 首项 … 保存) do nothing here.
    });
}

void frmGoods::tbrTop_ButtonMenuClick(const QString& key) {
    ErrorBlock(this, "tbrTop_ButtonMenuClick", {}, [&] {
        if (key.toLower() == QLatin1String("printset")) ProcPrintMain(1, false);
    });
}

// Serves the buttons and also the drop-down entries of the group toolbar, which is why the library
// file keys are handled next to the group keys.
void frmGoods::tbrGroup_ButtonClick(const QString& key) {
    ErrorBlock(this, "tbrGroup_ButtonClick", {}, [&] {
        const QString k = key.toLower();
        if (k == QLatin1String("groupadd"))
            ProcCmd(1035);
        else if (k == QLatin1String("groupaddchild"))
            ProcCmd(1036);
        else if (k == QLatin1String("groupedit"))
            mdlIndex::IndexReNameEx(treeGroup, *DB, QString());
        else if (k == QLatin1String("groupdel"))
            ProcCmd(1037);
        else if (k == QLatin1String("open"))
            ProcOpenDBFile();
        else if (k == QLatin1String("save"))
            ProcSaveDBFile();
        else if (k == QLatin1String("impmtl"))
            ProcImpMtlFile();
    });
}

// To be called once for a window, after its widgets exist and its toolbars are filled. A second
// call would connect every lambda again and run each command twice, and buttons added later would
// miss their drop-down wiring.
void frmGoods::connectEvents() {
    // Each toolbar button and each item of its drop-down menu carries its key.
    auto dispatch = [this](QToolBar* bar, std::function<void(const QString&)> button,
                           std::function<void(const QString&)> item) {
        // A menu item reaches the toolbar's signal too: only its menu hands it on.
        connect(bar, &QToolBar::actionTriggered, this, [bar, button](QAction* a) {
            // The toolbar's own actions are told apart from entries of their menus by membership
            // in the bar. Without the test, a menu entry would run both the button handler and the
            // item handler.
            if (bar->actions().contains(a)) button(a->data().toString());
        });
        for (QAction* a : bar->actions())
            if (a->menu())
                connect(a->menu(), &QMenu::triggered, this, [item](QAction* m) { item(m->data().toString()); });
    };
    for (QToolBar* bar : {tbrTop[0], tbrTop[2]})
        dispatch(bar, [this](const QString& k) { tbrTop_ButtonClick(k); },
                 [this](const QString& k) { tbrTop_ButtonMenuClick(k); });
    // The 打开 button's items are library operations of their own.
    dispatch(tbrGroup, [this](const QString& k) { tbrGroup_ButtonClick(k); },
             [this](const QString& k) { tbrGroup_ButtonClick(k); });
    dispatch(tbrProp[0], [this](const QString& k) { tbrProp_ButtonClick(k); },
             [this](const QString& k) { tbrProp_ButtonMenuClick(k); });
    dispatch(tbrProp[1], [this](const QString& k) { tbrProp_ButtonClick(k); },
             [this](const QString& k) { tbrProp_ButtonMenuClick(k); });
    // Entries of a drop-down on this bar would be ignored, since its item handler is empty.
    dispatch(tbrPropEx, [this](const QString& k) { tbrPropEx_ButtonClick(k); }, [](const QString&) {});
    connect(lstProp, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem*) { lstProp_DblClick(); });
    connect(treeGroup, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* n) { treeGroup_NodeClick(n); });
    connect(treeGroup, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* n) { treeGroup_Expand(n); });
    connect(treeGroup, &QTreeWidget::customContextMenuRequested, this, [this](const QPoint&) { ShowPopupMenu(1); });
    connect(grdPage, &vgrid::FlexGrid::MouseDown, this, [this](int button, int, int, int) {
        // Button 2 is the right button in the grid's own numbering, not Qt's. A picker gets the
        // short menu for inserting and replacing, the ordinary window the full one.
        if (button == 2) ShowPopupMenu(WinMode == 1 ? 2 : 0);
    });
    connect(grdPage, &vgrid::FlexGrid::DblClick, this, [this] { grdPage_DblClick(); });
    connect(grdPage, &vgrid::FlexGrid::AfterRowColChange, this,
            [this](int oldRow, int, int newRow, int) { grdPage_AfterRowColChange(oldRow, newRow); });
    // Menu kinds by property grid: grid 0 opens kind 5, grid 1 kind 3 and grid 2 kind 4, matching
    // the order of goodsMenuItems.
    const int menuOfProp[3] = {5, 3, 4};
    for (int i = 0; i < 3; ++i) {
        connect(grdProp[i], &vgrid::FlexGrid::MouseDown, this, [this, kind = menuOfProp[i]](int button, int, int, int) {
            if (button == 2) ShowPopupMenu(kind);
        });
        connect(grdProp[i], &vgrid::FlexGrid::ValidateEdit, this,
                [this, i](int row, int col, bool& cancel) { grdProp_ValidateEdit(i, row, col, cancel); });
        connect(grdProp[i], &vgrid::FlexGrid::BeforeEdit, this,
                [this, i](int row, int col, bool& cancel) { grdProp_BeforeEdit(i, row, col, cancel); });
        // Enter or leaving the date picker takes its date and hides it.
        connect(dtPick[i], &QDateEdit::editingFinished, this, [this, i] {
            // The signal can come on Enter and again when the focus leaves. Once the picker is
            // hidden a further signal is dropped, so the same date is not taken twice.
            if (!dtPick[i]->isVisible()) return;
            dtPick[i]->hide();
            dtPick_Change(i);
        });
    }
    connect(TabProp, &QTabWidget::currentChanged, this, [this](int tab) { TabProp_Switch(tab); });
    connect(txtValue, &QLineEdit::returnPressed, this, [this] { LoadMainRSToGrid(GetSearchCond()); });
    // activated fires for a choice by the user and not when code changes the current entry, so
    // filling the list does not trigger a search field change. The same holds for cmbFile below.
    connect(cmbField, qOverload<int>(&QComboBox::activated), this, [this](int) { cmbField_Click(); });
    connect(chkShowCK, &QCheckBox::toggled, this, [this](bool on) { ShowCK = on ? 1 : 0; });
    connect(chkShowPiHao, &QCheckBox::toggled, this, [this](bool on) { ShowPiHao = on ? 1 : 0; });
    connect(cmbFile, qOverload<int>(&QComboBox::activated), this, [this](int) { RptFileName = cmbFile->currentText(); });
}

// Watches two viewports: the tree's, as the drop target for goods rows, and the goods grid's,
// where a row drag begins. Both widgets must exist before the filter is installed, as they are
// dereferenced for each event.
bool frmGoods::eventFilter(QObject* watched, QEvent* e) {
    if (watched == treeGroup->viewport()) {
        switch (e->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            // A drag-enter event is a drag-move event by inheritance, so one cast serves both
            // cases.
            auto* d = static_cast<QDragMoveEvent*>(e);
            if (treeGroup_DragOver(d->mimeData(), d->position().toPoint())) {
                d->setDropAction(Qt::MoveAction);
                d->accept();
            } else {
                d->ignore();
            }
            return true;
        }
        case QEvent::Drop: {
            auto* d = static_cast<QDropEvent*>(e);
            if (treeGroup_Drop(d->mimeData(), d->position().toPoint()))
                d->acceptProposedAction();
            else
                d->ignore();
            return true;
        }
        default:
            break;
        }
    } else if (watched == grdPage->viewport()) {
        if (e->type() == QEvent::MouseButtonPress) {
            auto* m = static_cast<QMouseEvent*>(e);
            // A null point means that no drag is armed. A press with another button clears
            // whatever was armed before.
            m_dragStart = m->button() == Qt::LeftButton ? m->position().toPoint() : QPoint();
        } else if (e->type() == QEvent::MouseMove) {
            auto* m = static_cast<QMouseEvent*>(e);
            // The pointer must travel three times Qt's start distance, added up over both axes.
            // With a distance of 10 that is 30 pixels, for example 20 across and 10 down, so a
            // slightly unsteady click does not become a drag.
            if ((m->buttons() & Qt::LeftButton) && !m_dragStart.isNull() &&
                (m->position().toPoint() - m_dragStart).manhattanLength() >= 3 * QApplication::startDragDistance() &&
                grdPage->Row() >= grdPage->FixedRows()) {
                // Cleared before the drag starts, so that later mouse moves cannot begin a second
                // one; the release may never reach this filter once the drag is running. Returning
                // true keeps the move from the grid.
                m_dragStart = QPoint();
                startRowDrag();
                return true;
            }
        } else if (e->type() == QEvent::MouseButtonRelease) {
            m_dragStart = QPoint();
        }
    }
    return QDialog::eventFilter(watched, e);
}
