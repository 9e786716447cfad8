// The order window's date pickers, side and totals grids, and the pane sizes kept between runs.
#include "app/date_typing.h"
#include "app/pane_sizes.h"
#include "app/session.h"
#include "data/grid_totals.h"
#include "data/grid_tree.h"
#include "data/material_line.h"
#include "forms/control_items.h"
#include "forms/field_values.h"
#include "platform/db/db_error.h"
#include "platform/grid/flex_grid.h"
#include "stock/order_fee.h"
#include "stock/order_form/dlg_order.h"
#include "stock/order_numbers.h"

#include <QDateTimeEdit>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

namespace {

// Connects the date pickers, the paired grids and the splitter panes to the order behind them. A
// date picked over a grid cell goes into the cell and then into the row's clsMtl object, while one
// picked over a header field goes into the control item named by mstrPickField. An amount typed in
// the detail grid is summed by code into the matching order line. Pane sizes are restored by
// ElcMain_Layout and stored by savePanes, which must agree on names and conditions.
QString paneDateText(const QDateTimeEdit* picker) {
    return picker->date().toString(QStringLiteral("yyyy-MM-dd"));
}

} // namespace

// Called from the constructor, when the header picker does not exist yet; InitDynamicControl
// connects dtPickMain itself after creating it.
void dlgOrder::setupPaneEvents() {
    connect(dtpDate, &QDateTimeEdit::dateTimeChanged, this, [this] { dtpDate_Change(); });
    connect(dtPick, &QDateTimeEdit::dateTimeChanged, this, [this] { dtPick_Change(); });
    dtPick->installEventFilter(this);
    connect(grdPage, &vgrid::FlexGrid::AfterUserResize, this, [this](int, int col) {
        // Copies the new width to the totals grid so its columns stay under the ones they sum. The
        // upper bound is needed because the two grids may differ in column count; column 0 is left
        // out.
        if (col > 0 && col < grdSum->Cols()) grdSum->SetColWidth(col, grdPage->ColWidth(col));
    });
    connect(grdDetail, &vgrid::FlexGrid::AfterUserResize, this, [this](int, int col) {
        if (col > 0 && col < grdDetailSum->Cols()) grdDetailSum->SetColWidth(col, grdDetail->ColWidth(col));
    });
    connect(grdSum, &vgrid::FlexGrid::AfterScroll, this,
            [this](int, int, int, int newLeftCol) { grdPage->SetLeftCol(newLeftCol); });
    connect(grdDetailSum, &vgrid::FlexGrid::AfterScroll, this,
            [this](int, int, int, int newLeftCol) { grdDetail->SetLeftCol(newLeftCol); });
    // The cancel flag is ignored: the handler rewrites the typed value instead of refusing it.
    connect(grdDetail, &vgrid::FlexGrid::ValidateEdit, this,
            [this](int row, int col, bool&) { grdDetail_ValidateEdit(row, col); });
    // Cancelling before the edit starts keeps the tree read-only while it can still be expanded.
    connect(grdLeft, &vgrid::FlexGrid::BeforeEdit, this, [](int, int, bool& cancel) { cancel = true; });
    connect(grdLeft, &vgrid::FlexGrid::AfterCollapse, this,
            [this](int row, int state) { grdLeft_AfterCollapse(row, state); });
    // textEdited fires for typing but not for setText, so a number filled in by dtpDate_Change
    // does not mark the order as changed through this connection.
    connect(txtCode, &QLineEdit::textEdited, this, [this] { markChanged(); });
}

// Renumbers a new order, because the number is built from the date. An order with a nonzero ID is
// already stored and keeps its number and date here.
void dlgOrder::dtpDate_Change() {
    if (!mcOrder || mcOrder->ID != 0) return;
    // Local copies are handed to the numbering call, so mstrCodeFormat stays as the kind row gave
    // it whatever the call does with its arguments.
    QString format = mstrCodeFormat, date = paneDateText(dtpDate);
    mcOrder->BillDate = dtpDate->dateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    mcOrder->Code = mdlSystem::GetNewOrderCode(mlngOrderType, mstrPreCode, format, date);
    txtCode->setText(mcOrder->Code);
}

// Passes the picked date to the header field named by mstrPickField; an unknown field name finds
// no item and nothing is written.
void dlgOrder::dtPickMain_Change() {
    if (!mCtrlItems || !dtPickMain) return;
    if (ControlItem* item = mCtrlItems->GetItem(mstrPickField)) {
        item->SetValue(dtPickMain->dateTime());
        if (item->txtBox) item->txtBox->raise();
        item->SetValue(dtPickMain->dateTime());
    }
}

// Writes the date even when the user changed nothing, since leaving the picker on its shown date
// raises no change signal. The text box is raised so that it lies above the picker again.
void dlgOrder::dtPickMain_LostFocus() {
    if (!dtPickMain) return;
    dtPickMain->hide();
    if (!mCtrlItems) return;
    if (ControlItem* item = mCtrlItems->GetItem(mstrPickField)) {
        if (item->txtBox) item->txtBox->raise();
        item->SetValue(dtPickMain->dateTime());
    }
}

// Places the picker over a grid cell. The row and column are remembered for dtPick_Change, and the
// old text is kept in the Tag property so that Escape can put it back.
void dlgOrder::StartDateEdit(int row, int col) {
    mlngDateRow = row;
    mlngDateCol = col;
    const QString old = grdPage->TextMatrix(row, col);
    dtPick->setProperty("Tag", old);
    // The picker lives on the grid's viewport; the cell's rectangle is the grid's.
    const QRect cell = grdPage->CellRect(row, col);
    dtPick->setGeometry(QRect(grdPage->viewport()->mapFrom(grdPage, cell.topLeft()), cell.size()));
    {
        // Without the blocker, loading the cell's date would raise dtPick_Change, which writes
        // into the cell. An empty or unreadable cell shows the present time in the picker, yet the
        // cell stays as it was if Enter is pressed without a change.
        const QSignalBlocker quiet(dtPick);
        const QDateTime d = mdlControl::ParseDateValue(old);
        dtPick->setDateTime(d.isValid() ? d : QDateTime::currentDateTime());
    }
    dtPick->show();
    dtPick->raise();
    // Focus comes last, because a hidden widget does not take it at once; from here a FocusOut
    // closes the picker.
    dtPick->setFocus();
}

void dlgOrder::dtPick_Change() {
    // No cell has been chosen while either index is negative, and a hidden picker must not write
    // into the last cell it covered.
    if (mlngDateRow < 0 || mlngDateCol < 0 || !dtPick->isVisible()) return;
    grdPage->SetTextMatrix(mlngDateRow, mlngDateCol, paneDateText(dtPick));
    // With property type 1 the row also carries a line object, which must follow the cell or the
    // two would disagree. A row whose record is not a clsMtl gets the new text alone.
    if (mlngPropType == 1)
        if (auto line = std::dynamic_pointer_cast<clsMtl>(mdlGridEx::RowRecordOf(grdPage, mlngDateRow)))
            mdlMtl::UpdateGridRowToMtl(grdPage, mlngDateRow, *line);
    markChanged();
}

// dtPick_Change has already written every changed date into the cell, so Enter just closes the
// picker while Escape must undo.
void dlgOrder::dtPick_KeyDown(int keyCode) {
    if (keyCode == Qt::Key_Escape) {
        if (mlngDateRow >= 0 && mlngDateCol >= 0) {
            grdPage->SetTextMatrix(mlngDateRow, mlngDateCol, dtPick->property("Tag").toString());
            // Restoring the text is not enough: the line object took the picked date too, so it is
            // read again from the row.
            if (mlngPropType == 1)
                if (auto line = std::dynamic_pointer_cast<clsMtl>(mdlGridEx::RowRecordOf(grdPage, mlngDateRow)))
                    mdlMtl::UpdateGridRowToMtl(grdPage, mlngDateRow, *line);
        }
        dtPick->hide();
        lblTip->hide();
    } else if (keyCode == Qt::Key_Return || keyCode == Qt::Key_Enter) {
        dtPick->hide();
        lblTip->hide();
    }
}

// Shared filter for both pickers; true means the event is used up. eventFilter calls it for dtPick
// or dtPickMain alone, which is what makes the cast to QDateTimeEdit valid.
bool dlgOrder::datePickerEvent(QObject* watched, QEvent* e) {
    const bool grid = watched == dtPick;
    if (e->type() == QEvent::KeyPress) {
        const auto* press = static_cast<QKeyEvent*>(e);
        if (mdlControl::IsSeparatorAlreadyPassed(*static_cast<QDateTimeEdit*>(watched), *press)) return true;
        const int key = press->key();
        // Other keys go on to the picker for normal typing.
        if (key != Qt::Key_Escape && key != Qt::Key_Return && key != Qt::Key_Enter) return false;
        if (grid)
            dtPick_KeyDown(key);
        else if (dtPickMain)
            dtPickMain->hide();
        // Consumed because a QDialog closes on Escape and presses its default button on Enter.
        return true;
    }
    // The picker's own calendar taking the focus is no leaving: the day picked there comes back to it.
    if (e->type() == QEvent::FocusOut && static_cast<QFocusEvent*>(e)->reason() != Qt::PopupFocusReason) {
        if (grid)
            dtPick->hide();
        else
            dtPickMain_LostFocus();
    }
    // The focus event is passed on, so the picker can finish its own handling of losing the focus.
    return false;
}

// Normalises the typed amount and brings the order line up to date; columns other than Amount pass
// unchanged.
void dlgOrder::grdDetail_ValidateEdit(int row, int col) {
    if (grdDetail->ColKey(col).compare(QLatin1String("Amount"), Qt::CaseInsensitive) != 0) return;
    const QString value = mdlGridEx::SumText(mdlGridEx::CellNumber(grdDetail->EditText()));
    grdDetail->SetEditText(value);
    // The cell is written before the sum because UpdateMtlAmountByDetail reads cells, not the
    // editor. With two rows of one code at 2 and 3, changing the 3 to 5 gives 7; without this line
    // the sum would still be 5.
    grdDetail->SetTextMatrix(row, col, value);
    const int codeCol = grdDetail->ColIndex(QStringLiteral("CLCode"));
    if (codeCol >= 0) UpdateMtlAmountByDetail(grdDetail->TextMatrix(row, codeCol));
}

// Sums the detail rows of one code and gives the total to the first order line with that code. If
// a needed column is missing, nothing is touched.
void dlgOrder::UpdateMtlAmountByDetail(const QString& strCode) {
    const int codeCol = grdDetail->ColIndex(QStringLiteral("CLCode"));
    const int amountCol = grdDetail->ColIndex(QStringLiteral("Amount"));
    const int lineCode = grdPage->ColIndex(QStringLiteral("CLCode"));
    if (codeCol < 0 || amountCol < 0 || lineCode < 0) return;
    double sum = 0;
    for (int r = grdDetail->FixedRows(); r < grdDetail->Rows(); ++r)
        if (grdDetail->TextMatrix(r, codeCol) == strCode) sum += mdlGridEx::CellNumber(grdDetail->TextMatrix(r, amountCol));
    int row = -1;
    for (int r = grdPage->FixedRows(); r < grdPage->Rows() && row < 0; ++r)
        if (grdPage->TextMatrix(r, lineCode) == strCode) row = r;
    // -1 means that no line has the code, and row 0 is not accepted as a line.
    if (row <= 0) return;
    // A row without its line object is left as it is: no other line takes the quantity.
    auto line = std::dynamic_pointer_cast<clsMtl>(mdlGridEx::RowRecordOf(grdPage, row));
    if (!line) return;
    // The object is set first, then the grid row is redrawn from it.
    line->Amount = sum;
    mdlMtl::UpdateMtlToGrid(grdPage, line, row, true);
    markChanged();
}

void dlgOrder::restorePane(const QString& name, QSplitter* pane, int setting, int index) {
    // The call wants a variable for the state; its value is not used here.
    int state = 0;
    mdlControl::RegLoadSaveElasticPos(name, pane, setting, index, state);
}

// Sets the panes from the kind and the options. The order matters because later steps override
// earlier ones on the same splitter.
void dlgOrder::ElcMain_Layout() {
    using mdlControl::PaneSetting::ColWidth;
    using mdlControl::PaneSetting::RowHeight;
    const QString id = QString::number(mlngID);
    const QString gridName = objectName() + QStringLiteral("elcGrid") + id;
    restorePane(objectName() + QStringLiteral("elcRight") + id, elcMain, RowHeight, 1);
    if (mbKDMode) {
        restorePane(objectName() + QStringLiteral("elcBottom") + id, elcBottom, ColWidth, 0);
        mdlControl::SetPaneSize(*elcTop, 1, frameFkType->isVisible() ? 1800 : 0);
    } else {
        mdlControl::SetPaneSize(*elcBottom, 0, 0);
        mdlControl::SetPaneSize(*elcTop, 1, 0);
    }
    if (mlngChildGridType == 0) {
        mdlControl::SetPaneSize(*elcMain, 2, 3);
        elcBottom->hide();
    }
    if (mlngBarCodeMode == 1 && mlngShowTMInput == 1)
        restorePane(gridName, elcGrid, ColWidth, 3);
    else
        mdlControl::SetPaneSize(*elcGrid, 3, 1);
    // Uses the same stored name as pane 3, but for index 4.
    if (mlngHasFJ == 1)
        restorePane(gridName, elcGrid, ColWidth, 4);
    else
        mdlControl::SetPaneSize(*elcGrid, 4, 1);
    // Must follow the two tests above: for this grid type pane 3 is open and pane 4 collapsed,
    // whatever they decided.
    if (mlngDetailGridType == 92) {
        mdlControl::SetPaneSize(*elcGrid, 4, 1);
        restorePane(gridName, elcGrid, ColWidth, 3);
    }
    mdlControl::SetPaneSize(*elcGrid, 0, mlngShowTMInput == 1 ? 1000 : 1);
}

void dlgOrder::savePanes() {
    using mdlControl::PaneSetting::ColWidth;
    using mdlControl::PaneSetting::RowHeight;
    const QString id = QString::number(mlngID);
    const int right = mdlControl::PaneSize(*elcMain, 1);
    // A height above 20 is stored with state 1, otherwise 0: 200 gives 1 and 20 gives 0.
    mdlControl::RegSaveElasticPos(objectName() + QStringLiteral("elcRight") + id, elcMain, RowHeight, 1,
                                  right > 20 ? 1 : 0);
    // The side-grid and attachment panes share one name: only the pane in use is stored, so a
    // collapsed pane never overwrites the size the other one comes back to.
    const QString gridName = objectName() + QStringLiteral("elcGrid") + id;
    // Repeats the conditions under which ElcMain_Layout opens pane 3, so the collapsed width of 1
    // is not stored as its size.
    if ((mlngBarCodeMode == 1 && mlngShowTMInput == 1) || mlngDetailGridType == 92)
        mdlControl::RegSaveElasticPos(gridName, elcGrid, ColWidth, 3, 1);
    if (mlngHasFJ == 1) mdlControl::RegSaveElasticPos(gridName, elcGrid, ColWidth, 4, 1);
}

// Loads a branch of the left tree when it is opened. The event also comes for closing, so other
// states are turned away, as are rows outside the data and a session without a database.
void dlgOrder::grdLeft_AfterCollapse(int row, int state) {
    if (state != vgrid::Collapse::Expanded || row < grdLeft->FixedRows() || row >= grdLeft->Rows() ||
        !gSession.DbConn)
        return;
    // A branch whose first child is a placeholder loads what stands for it; errors are skipped.
    vdb::SkipFailure([&] {
        // A negative row means the node has no child, so there is no placeholder to replace.
        const int first = grdLeft->GetNodeRow(row, vgrid::NodeRel::FirstChild);
        if (first < 0) return;
        const vgrid::FlexNode node = grdLeft->GetNode(row);
        const int mark = grdLeft->RowData(first).toInt();
        if (mark == mdlGridEx::kPlaceholderMembers && !mstrTableGroupEx.isEmpty()) {
            // The child table decides the linking column: pub_cjb, in whatever letter case, goes
            // by GroupID and other tables by ObjID.
            const bool goods = mstrTableGroupEx.compare(QLatin1String("pub_cjb"), Qt::CaseInsensitive) == 0;
            mdlGridEx::LoadGridChild(grdLeft, *gSession.DbConn, mstrTableGroupEx, node,
                                     goods ? QStringLiteral("GroupID") : QStringLiteral("ObjID"));
        } else if (mark == mdlGridEx::kPlaceholderGroups && !mstrTableGroup.isEmpty()) {
            mdlGridEx::LoadGridIndex(grdLeft, *gSession.DbConn, mstrTableGroup, node);
        }
    });
}
