// The right-click menus of the order window's grids and the commands behind their ids: line
// moves and re-sorting, batch edit and discount, batch numbers, the goods search, the stock-take
// fill and recount, and the column settings.
#include "app/main_window_link.h"
#include "app/session.h"
#include "core/error_block.h"
#include "core/input_box.h"
#include "core/msg_box.h"
#include "core/not_available.h"
#include "data/dlg_grid_set.h"
#include "data/grid_batch_edit.h"
#include "data/grid_order.h"
#include "data/grid_totals.h"
#include "data/grid_write.h"
#include "data/material_line.h"
#include "forms/control_items.h"
#include "forms/field_widgets.h"
#include "platform/cmdbars/transient_menu.h"
#include "platform/db/db_error.h"
#include "platform/db/recordset.h"
#include "platform/db/vollex11_conn.h"
#include "platform/grid/flex_grid.h"
#include "platform/vb/vb_error.h"
#include "records/records_links.h"
#include "security/perm_check.h"
#include "stock/hotel/mdl_hotel.h"
#include "stock/mtl_stock.h"
#include "stock/order_form/dlg_order.h"
#include "stock/order_form/order_lines_links.h"
#include "stock/price_bom.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QLineEdit>
#include <QMenu>
#include <algorithm>

namespace {

struct MenuItem {
    const char* caption;
    long id;
    bool separator;
};

// The fee menus' "增加" has an id of its own: 11 is the consumption return of the consumption menu.
constexpr long kAddFeeLine = 16;

} // namespace

// Builds a new menu on each call. An item carries its command id in the action's data, and its
// trigger passes that id to RunLineCommand, so a new item needs a case there as well. An unknown
// kind gives an empty menu.
QMenu* dlgOrder::BuildPopupMenu(long kind) {
    auto* menu = new TransientMenu(this);
    menu->setObjectName(QStringLiteral("Popup"));
    auto add = [&](const char* caption, long id, bool separator = false) {
        // The separator goes above the item, and is dropped when the item would be the first, so a
        // menu never opens with a line.
        if (separator && !menu->actions().isEmpty()) menu->addSeparator();
        QAction* a = menu->addAction(QString::fromUtf8(caption));
        a->setData(qlonglong(id));
        connect(a, &QAction::triggered, this, [this, a] { RunLineCommand(long(a->data().toLongLong())); });
        return a;
    };
    // Null when a header row is current or the row holds no goods record; kind 6 has to cope with
    // that.
    const MtlPtr current =
        grdPage->Row() >= grdPage->FixedRows()
            ? std::dynamic_pointer_cast<clsMtl>(mdlGridEx::RowRecordOf(grdPage, grdPage->Row()))
            : nullptr;
    switch (kind) {
    case 0:
        add("增加", 1060);
        add("删除", 1062);
        add("批量修改", 1061);
        add("查找", 1262, true);
        add("显示隐藏列", 1261);
        if (mlngPropType == 1) {
            add("上移", 31, true);
            add("下移", 32);
        }
        add("按照编码重新排序", 38);
        if (mlngOrderType == 31) add("自动生成唯一码", 15);
        break;
    case 1:
    case 2:
        add("增加", kAddFeeLine);
        add("删除", 12);
        add("查找", 13, true);
        add("显示隐藏列", 1261);
        break;
    case 3:
        add("显示隐藏列", 10);
        break;
    case 5:
        add("打折", 20);
        break;
    case 6: {
        // Without a current data row the consumption menu stays empty, and ShowPopupMenu then
        // shows nothing.
        if (grdPage->Row() < grdPage->FixedRows()) break;
        add("增加消费", 1060);
        add("消费退单", 11);
        add("消费赠单", 4);
        add("删除消费", 1062);
        QAction* timer = add("停止计时", 1057, true);
        const int type = current ? current->MtlType : 0;
        // A missing record gives type 0, which is not timed. The timed test therefore also guards
        // the use of current in the next line.
        const bool timed = type == 1 || type == 2 || type == 6;
        if (timed && current->StopJS == 1) timer->setText(QStringLiteral("重新计时"));
        timer->setEnabled(timed);
        add("上移", 31, true);
        add("下移", 32);
        // 修改数量 is offered on a room line and changes nothing.
        if (type == 2) add("修改数量", 1202);
        add("显示隐藏列", 1261);
        break;
    }
    case 7:
        add("显示隐藏列", 1261);
        break;
    case 8:
        add("删除", 1126);
        add("显示隐藏列", 1127);
        break;
    case 9:
        add("增加", 1060);
        add("删除", 1062);
        add("批量修改", 1061);
        add("查找", 1262, true);
        add("显示隐藏列", 1261);
        if (mlngPropType == 1) {
            if (mlngOrderType == 56) {
                add("自动盘点", 33, true);
                add("计算当前库存", 34);
            }
            add("上移", 31, true);
            add("下移", 32);
        }
        break;
    case 10:
        add("修改", 1125);
        add("显示隐藏列", 1127);
        break;
    default:
        break;
    }
    return menu;
}

// Closes the previous menu before building the next, so two are not open together. popup() returns
// at once, unlike exec(); the chosen command runs later, through the action's triggered signal.
void dlgOrder::ShowPopupMenu(long kind) {
    ErrorBlock(this, "ShowPopupMenu", kind, [&] {
        if (mLastPopup) mLastPopup->close();
        QMenu* menu = BuildPopupMenu(kind);
        mLastPopup = menu;
        if (menu->actions().isEmpty()) {
            menu->deleteLater();
            return;
        }
        menu->popup(QCursor::pos());
    });
}

namespace {

// Opens the column settings for one grid and, where given, its totals grid. The dialog lives on
// the heap and deletes itself on closing, because in the non-modal case it outlives this call.
void columnSettings(QWidget* owner, bool modal, vgrid::FlexGrid* grid, long gridType, vgrid::FlexGrid* sum,
                    long msgID) {
    auto* dlg = new dlgGridSet(mdlMainWnd::Owner() ? mdlMainWnd::Owner() : owner);
    dlg->setAttribute(Qt::WA_DeleteOnClose);
    dlg->SetMsgID(int(msgID));
    dlg->Init(grid, int(gridType), 0, sum);
    if (!dlg->Form_Load()) return;
    if (modal) {
        dlg->setWindowModality(Qt::ApplicationModal);
        if (const auto& run = mdlLinks::Records().runModal)
            run(*dlg);
        else
            dlg->exec();
        return;
    }
    dlg->show();
}

} // namespace

// The one dispatcher for the items of all menu kinds, so an id must mean the same in every menu
// that offers it. Ids 1 to 8 except 4 go on to RunCommand unchanged, and an id without a case does
// nothing.
void dlgOrder::RunLineCommand(long id) {
    const bool modal = mlngModal == 1;
    vdb::SkipFailure([&] {
        switch (id) {
        case 1:
        case 2:
        case 3:
        case 5:
        case 6:
        case 7:
        case 8:
            RunCommand(id);
            break;
        case 1166:
            RunCommand(1);
            break;
        case 4:
            ProcGiftXF();
            break;
        case 11:
            ProcReturnXF();
            break;
        case 1057: {
            // The item reads 重新计时 on a stopped line (flag 0), else 停止计时 (flag 1).
            // Only a consumption bill's lines are timed: elsewhere the line's ID is no consumption
            // line's, and nothing is written.
            if (mlngChildGridType != 2105 && mlngChildGridType != 2205) break;
            const auto line =
                grdPage->Row() >= grdPage->FixedRows()
                    ? std::dynamic_pointer_cast<clsMtl>(mdlGridEx::RowRecordOf(grdPage, grdPage->Row()))
                    : nullptr;
            mdlHotel::ProcEditStopJS(grdPage, mcHotel.get(), line && line->StopJS == 1 ? 0 : 1);
            break;
        }
        case 1202:
            ProcEditAmount();
            break;
        case 13:
            ProcRelOrder(0);
            break;
        case 1125:
            ProcAuth(3);
            break;
        case 10:
            columnSettings(this, modal, grdLeft, mlngRelGridType, nullptr, mlngMsgID);
            break;
        case 1127:
            columnSettings(this, modal, grdDetail, mlngDetailGridType, grdDetailSum, mlngMsgID);
            break;
        case 1261:
            columnSettings(this, modal, grdPage, mlngChildGridType, grdSum, mlngMsgID);
            break;
        case kAddFeeLine:
            ProcAddDelFee(2);
            break;
        case 12:
            ProcAddDelFee(4);
            break;
        case 1060:
            ProcAddDelMtl(2);
            break;
        case 1062:
            ProcAddDelMtl(4);
            break;
        case 1061:
            mdlGridEx::GridBatchEditMtl(grdPage, int(mlngChildGridType));
            // The batch edit is followed by a refresh of each row that holds a record, before the
            // order's price is worked out from the lines.
            for (int r = grdPage->FixedRows(); r < grdPage->Rows(); ++r)
                if (mdlGridEx::RowRecordOf(grdPage, r)) mdlMtl::UpdateTailGridByRow(grdPage, r);
            CalcOrderMtlPrice();
            markChanged();
            break;
        case 14:
            mdlMtl::ProcBacthEdit(grdPage);
            mdlGridEx::LoadDetailGridByRs(grdPage, grdSum);
            markChanged();
            break;
        case 15:
            ProcAutoPiHao();
            break;
        case 20:
            ProcBacthEdit(QStringLiteral("Agio"));
            break;
        case 31:
        case 32:
            // The move reports whether it took place; a line that could not be moved does not mark
            // the order as changed.
            if (mdlGridEx::GridGotoPosEx(grdPage, id == 31 ? QStringLiteral("pre") : QStringLiteral("next"))
                    .toBool())
                markChanged();
            break;
        case 38: {
            // The lines are put in code order in the grid; the next save stores that order with
            // them, so lines not saved yet are neither lost nor reloaded over.
            const int codeCol = grdPage->ColIndex(QStringLiteral("CLCode"));
            if (codeCol < 0 || grdPage->Rows() <= grdPage->FixedRows() + 1) break;
            // An insertion sort on the grid rows: those above i are already in order, and row i
            // moves up past each larger code. With B, C, A in rows 1 to 3, C stays, then A moves
            // from 3 to 1, giving A, B, C. The strict comparison keeps equal codes in their old
            // order. Codes compare as text without regard to case, so "10" comes before "9".
            for (int i = grdPage->FixedRows() + 1; i < grdPage->Rows(); ++i) {
                const QString code = grdPage->TextMatrix(i, codeCol);
                int to = i;
                while (to > grdPage->FixedRows() &&
                       QString::compare(grdPage->TextMatrix(to - 1, codeCol), code, Qt::CaseInsensitive) > 0)
                    --to;
                if (to != i) grdPage->MoveRows(i, 1, to);
            }
            mdlGridEx::RefreshGridRowNo(grdPage);
            markChanged();
            break;
        }
        case 33:
        case 34: {
            // Both stock-take commands need the warehouse chosen in the InCK control. A window
            // without that control does nothing; an empty choice is reported to the user.
            ControlItem* ck = mCtrlItems ? mCtrlItems->GetItem(QStringLiteral("InCK")) : nullptr;
            if (!ck) break;
            const QString warehouse = ck->Text().trimmed();
            if (warehouse.isEmpty()) {
                MsgBox(QStringLiteral("请选择要盘点的仓库！"), vbExclamation);
                break;
            }
            if (id == 33) {
                const auto& fill = mdlOrderForm::LineLinks().stockTakeFill;
                if (!fill) {
                    NotAvailableMsg(QStringLiteral("自动盘点"));
                    break;
                }
                // A fill that wrote nothing ends here, so the row numbers, the price and the
                // changed mark stay untouched.
                if (!fill(grdPage, warehouse)) break;
            } else {
                mdlMtl::UpdateCKKCAll(grdPage, warehouse);
            }
            mdlGridEx::RefreshGridRowNo(grdPage);
            CalcOrderMtlPrice();
            markChanged();
            break;
        }
        case 1126:
            if (mdlGridEx::GridDelSelRows(grdDetail, QString(), 0)) markChanged();
            break;
        case 1262:
            ProcFindMtl();
            break;
        default:
            break;
        }
    });
}

// Numbers the grid's lines onward from the highest PiHao that other orders of this type hold. The
// checks come before the loop, so an error leaves the lines with the numbers they had.
void dlgOrder::ProcAutoPiHao() {
    ErrorBlock(this, "ProcAutoPiHao", {}, [&] {
        if (!gSession.DbConn) return;
        // The order's own code is excluded, so running the command again does not count on from
        // this order's own stored numbers.
        auto rs = gSession.DbConn->OpenRecordsetP(
            QStringLiteral(
                "Select Top 1 PiHao From v_cjio Where OrderType=? And BillCode<>? Order By PiHao Desc"),
            {qlonglong(mlngOrderType), mcOrder ? mcOrder->Code : QString()});
        if (!rs) vdb::RaiseDbError(*gSession.DbConn);
        if (rs->EOF_()) vb::Err().Raise(vb::ErrNo::NoCurrentRecord, QStringLiteral("没有其他单据的批号"));
        const QString last = rs->Value(0).toString().trimmed();
        // A blank last number counts as 0, so the first line gets 00000001. Other text must be a
        // whole number: "00000041" continues with 00000042, while "A41" raises.
        bool numeric = last.isEmpty();
        qlonglong n = numeric ? 0 : last.toLongLong(&numeric);
        if (!numeric) vb::Err().Raise(vb::ErrNo::TypeMismatch, QStringLiteral("批号不是数字：") + last);
        const int col = grdPage->ColIndex(QStringLiteral("PiHao"));
        for (int r = grdPage->FixedRows(); r < grdPage->Rows(); ++r) {
            // The count goes up for each row, with or without a line record, and a number already
            // on the line is overwritten.
            ++n;
            // Padding to eight digits makes text order agree with number order up to 99999999:
            // unpadded, "9" would sort above "10".
            const QString text = QStringLiteral("%1").arg(n, 8, 10, QLatin1Char('0'));
            // The record and the cell are set separately, so the line gets its number even if the
            // grid has no PiHao column.
            if (const MtlPtr line = lineOfRow(r)) line->PiHao = text;
            if (col >= 0) grdPage->SetTextMatrix(r, col, text);
        }
        markChanged();
    });
}

// Sets one discount on the selected lines. The selection is checked first, and a field other than
// Agio then ends the call without a message.
void dlgOrder::ProcBacthEdit(const QString& sField) {
    ErrorBlock(this, "ProcBacthEdit", sField, [&] {
        if (grdPage->SelectedRows() == 0 || grdPage->Rows() <= grdPage->FixedRows()) {
            MsgBox(QStringLiteral("请选择要打折的数据行！"), vbExclamation);
            grdPage->setFocus();
            return;
        }
        if (sField.compare(QLatin1String("Agio"), Qt::CaseInsensitive) != 0) return;
        const QString answer =
            InputBox(QStringLiteral("请输入打折比例！"), QStringLiteral("打折比例"), QStringLiteral("1"))
                .trimmed();
        // An answer that is no number (Cancel gives an empty one) changes nothing and is logged.
        bool ok = false;
        const double ratio = answer.toDouble(&ok);
        if (!ok) vb::Err().Raise(vb::ErrNo::TypeMismatch, QStringLiteral("打折比例不是数字：") + answer);
        // A ratio of 0 is taken as no discount entered, and the lines keep the one they have.
        if (ratio == 0) return;
        for (int i = 0; i < grdPage->SelectedRows(); ++i) {
            const int row = grdPage->SelectedRow(i);
            const MtlPtr line = lineOfRow(row);
            if (!line) continue;
            // The typed ratio is passed as it is, not multiplied by an earlier one: entering 0.9
            // twice passes 0.9 both times, not 0.81.
            line->SetAgio(ratio);
            // Clearing the flag also opens the line to the price and goods buttons again, since
            // both turn a saved line away. EditFlag is set only under operation type 3, as in the
            // two button handlers.
            line->IsSaved = false;
            if (mlngOperType == 3) line->EditFlag = 1;
            // The computed cells follow, so the sums shown are the ones the save writes.
            mdlMtl::UpdateMtlToGrid(grdPage, line, row, true);
        }
        // Done once after the loop, because the order's price depends on all the lines.
        CalcOrderMtlPrice();
        markChanged();
    });
}

// Opens the goods choice for the current row, both from the menus and from a Find answer in the
// goods popup, which makes the clicked row current first.
void dlgOrder::ProcFindMtl() {
    vdb::SkipFailure([&] {
        const MtlPtr line =
            grdPage->Row() >= grdPage->FixedRows()
                ? std::dynamic_pointer_cast<clsMtl>(mdlGridEx::RowRecordOf(grdPage, grdPage->Row()))
                : nullptr;
        if (const auto& goods = mdlLinks::Records().showPageGoods)
            goods(this, line.get());
        else
            NotAvailableMsg(QStringLiteral("物料选择"));
    });
}

// Gives the menu ShowPopupMenu stored last, including an empty one it did not show; a menu taken
// straight from BuildPopupMenu is not recorded.
QMenu* dlgOrder::LastPopup() const {
    return mLastPopup;
}
