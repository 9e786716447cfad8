// The record input window's page grid as the user edits it: which cells may be edited, the date
// picker over a date cell, the quantity limits of equipment lines, the stock-taking mark; and the
// remark boxes' paste guard with their edit menu.
#include "dlg_input_ex.h"

#include "app/field_types.h"
#include "app/session.h"
#include "core/error_block.h"
#include "core/msg_box.h"
#include "data/material_line.h"
#include "forms/control_items.h"
#include "forms/field_values.h"
#include "forms/field_widgets.h"
#include "platform/db/db_error.h"
#include "platform/db/recordset.h"
#include "platform/db/vollex11_conn.h"
#include "platform/grid/flex_grid.h"
#include "records/equip/equip_amounts.h"
#include "security/perm_check.h"

#include <QContextMenuEvent>
#include <QDateTime>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QSignalBlocker>

using mdlControl::ValueText;
using mdlControl::VbVal;

namespace {

QString editNumText(double v) {
    return ValueText(QVariant(v));
}

// A column the page lacks reads as 0, so callers need no layout check: without AmountIn, nothing
// counts as received and the whole Amount stays open.
double editCellNum(const vgrid::FlexGrid* grid, int row, const char* key) {
    const int c = grid->ColIndex(QString::fromLatin1(key));
    return c < 0 ? 0 : VbVal(grid->TextMatrix(row, c));
}

// A missing column is skipped silently, which lets callers write totals and marks without knowing
// the page's layout.
void editSetCell(vgrid::FlexGrid* grid, int row, const char* key, const QString& text) {
    const int c = grid->ColIndex(QString::fromLatin1(key));
    if (c >= 0) grid->SetTextMatrix(row, c, text);
}

// The material line a row carries, or a new one read from the row and kept in it.
std::shared_ptr<clsMtl> editRowLine(vgrid::FlexGrid* grid, int row) {
    // A record of another type fails the cast just as an empty row does, and is then replaced by a
    // new line.
    auto line = std::dynamic_pointer_cast<clsMtl>(mdlGridEx::RowRecordOf(grid, row));
    if (!line) {
        line = std::make_shared<clsMtl>();
        mdlMtl::UpdateGridRowToMtl(grid, row, *line);
        mdlGridEx::SetRowRecord(grid, row, line);
    }
    // A line found on the row comes back as it was, not reread; callers that changed a cell run
    // UpdateGridRowToMtl on it themselves.
    return line;
}

const QString kPasteRefusalText = QStringLiteral("您没有该操作的权限，请联系管理员授予相应修改的权限！");

} // namespace

// An edit passes BeforeEdit (is the column open), StartEdit (date cells go to the picker),
// ValidateEdit (limits, sums) and AfterEdit (the PDFlag mark). The first three refuse through the
// cancel reference, so these connections must stay direct.
void dlgInputEx::setupPageEditing() {
    // The page's cells are edited in place, under the rules below.
    vgrid::FlexGrid* grid = grdPage.made();
    grid->SetEditable(2);
    // A child of the grid, because StartEdit places it with the rectangle CellRect returns.
    auto* picker = new mdlControl::VbDatePicker(grid);
    picker->setObjectName(QStringLiteral("dtPick"));
    picker->setCalendarPopup(true);
    picker->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    picker->hide();
    // Enter, Esc and focus loss reach dtPick_KeyDown and dtPick_LostFocus through eventFilter, not
    // through signals.
    picker->installEventFilter(this);
    dtPick.m_control = picker;
    connect(picker, &QDateTimeEdit::dateTimeChanged, this, [this] { dtPick_Change(); });
    connect(grid, &vgrid::FlexGrid::BeforeEdit, this,
            [this](int r, int c, bool& cancel) { grdPage_BeforeEdit(r, c, cancel); });
    connect(grid, &vgrid::FlexGrid::StartEdit, this,
            [this](int r, int c, bool& cancel) { grdPage_StartEdit(r, c, cancel); });
    connect(grid, &vgrid::FlexGrid::ValidateEdit, this,
            [this](int r, int c, bool& cancel) { grdPage_ValidateEdit(r, c, cancel); });
    connect(grid, &vgrid::FlexGrid::AfterEdit, this, [this](int r, int c) { grdPage_AfterEdit(r, c); });
    // The picker stays over its cell: no scrolling or resizing while it shows.
    connect(grid, &vgrid::FlexGrid::BeforeScroll, this,
            [this](int, int, int, int, bool& cancel) { cancel = cancel || dtPick->isVisible(); });
    connect(grid, &vgrid::FlexGrid::BeforeUserResize, this,
            [this](int, int, bool& cancel) { cancel = cancel || dtPick->isVisible(); });
}

void dlgInputEx::setupRemarkEditing() {
    mnuEdit = new QMenu(this);
    mnuEdit->setObjectName(QStringLiteral("mnuEdit"));
    // The menu stands in for the box's own to a user who may not paste: none of its items changes
    // the text; Copy says why.
    for (const char* caption : {"剪切", "复制", "粘贴"}) mnuEdit->addAction(QString::fromUtf8(caption));
    // Index 1 is the second caption above; reordering the captions would move the message to
    // another item.
    connect(mnuEdit->actions().at(1), &QAction::triggered, this, [this] { mnuEdit_Copy(); });
    for (QPlainTextEdit* box : txtRemark) {
        box->installEventFilter(this);
        // Qt delivers keys to the box itself but mouse, context menu and drop events to its
        // viewport, so both are watched.
        box->viewport()->installEventFilter(this);
    }
}

void dlgInputEx::mnuEdit_Copy() {
    MsgBox(kPasteRefusalText, vbExclamation);
}

// Called from eventFilter for the box and its viewport; true swallows the event, false lets the
// box handle it as usual.
bool dlgInputEx::txtRemarkEvent(QPlainTextEdit* box, QEvent* event) {
    const QEvent::Type type = event->type();
    // Sorting by type first keeps the permission lookup away from paints, mouse moves and the rest
    // of the event stream.
    if (type != QEvent::KeyPress && type != QEvent::ContextMenu && type != QEvent::MouseButtonPress &&
        type != QEvent::Drop && type != QEvent::DragEnter)
        return false;
    if (!mdlSystem::IsOperDenied(MsgID, 3)) return false;
    auto showMenu = [&](const QPoint& global) {
        // The press that would have focused the box is swallowed, so focus is set by hand.
        box->setFocus(Qt::MouseFocusReason);
        mnuEdit->popup(global);
    };
    switch (type) {
    case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(event);
        // Shift+Insert is tested by itself because the platform's paste keys need not include it.
        if (key->matches(QKeySequence::Paste) ||
            (key->key() == Qt::Key_Insert && (key->modifiers() & Qt::ShiftModifier)))
            return true;
        if (key->key() == Qt::Key_Menu) {
            showMenu(box->mapToGlobal(box->cursorRect().bottomLeft()));
            return true;
        }
        return false;
    }
    case QEvent::ContextMenu:
        // Swallowing this event also keeps the box's built-in menu, with its working paste item,
        // from opening.
        showMenu(static_cast<QContextMenuEvent*>(event)->globalPos());
        return true;
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::RightButton) {
            showMenu(mouse->globalPosition().toPoint());
            return true;
        }
        // The selection clipboard pastes with the middle button.
        return mouse->button() == Qt::MiddleButton;
    }
    default: // dropped text is pasted text
        // Returning true only stops delivery; ignoring the event as well tells the drag that the
        // text is not taken.
        event->ignore();
        return true;
    }
}

// ---- which cells may be edited ------------------------------------------------------------------

void dlgInputEx::grdPage_BeforeEdit(int row, int col, bool& cancel) {
    // The rules go by page kind and column alone; no row is treated differently.
    Q_UNUSED(row);
    // This page kind opens every column and even clears a cancel that was already set.
    if (mlngGridType == 6091) {
        cancel = false;
        return;
    }
    const QString key = grdPage->ColKey(col);
    auto is = [&](std::initializer_list<const char*> keys) {
        for (const char* k : keys)
            if (key.compare(QLatin1String(k), Qt::CaseInsensitive) == 0) return true;
        return false;
    };
    if (mlngPropType == 6) {
        // A closed list: columns not named here are refused, and cancel is overwritten either way.
        cancel = !is({"PDAmount", "AmountEx", "ISState", "Memo", "DelReason", "BJMoney", "PDFlag"});
        return;
    }
    // Elsewhere columns are open by default; these two need mblnJYEdit, and a cancel already set
    // is left standing.
    if (is({"ZSCode", "JYCost"}) && !mblnJYEdit) cancel = true;
}

// ---- the date picker over a date cell -----------------------------------------------------------

void dlgInputEx::grdPage_StartEdit(int row, int col, bool& cancel) {
    if (grdPage->ColDataType(col) != vgrid::DataType::Date) return;
    // Set before the guarded part, so the grid's own text editor stays shut even if placing the
    // picker fails.
    cancel = true;
    vdb::SkipFailure([&] {
        const QString text = grdPage->TextMatrix(row, col);
        QDateTime value = mdlControl::ParseDateValue(text.trimmed());
        // A cell without a readable date starts the picker at yesterday, one holding NoDate at
        // today, both at midnight.
        if (!value.isValid()) value = QDateTime(QDate::currentDate().addDays(-1), QTime(0, 0));
        if (value.date() == mdlControl::NoDate()) value = QDateTime(QDate::currentDate(), QTime(0, 0));
        {
            // Laying the picker over the cell changes nothing in it: only a date the user picks does.
            const QSignalBlocker quiet(dtPick);
            dtPick->setDateTime(value);
        }
        dtPick->setGeometry(grdPage->CellRect(row, col));
        // The untrimmed cell text is kept for Esc, which writes it back exactly.
        dtPick->setProperty("Tag", text);
        // The cell must be known before the picker shows, since dtPick_Change writes to it. Both
        // values outlive the picker, so handlers also test whether it is hidden.
        mlngDateRow = row;
        mlngDateCol = col;
        dtPick->show();
        dtPick->raise();
        dtPick->setFocus(Qt::OtherFocusReason);
        // Its calendar drops at once, so that a day is one click away.
        if (auto* picker = qobject_cast<mdlControl::VbDatePicker*>(dtPick.made())) picker->DropDown();
    });
}

void dlgInputEx::dtPick_Change() {
    if (mlngDateRow < 0 || mlngDateCol < 0 || dtPick->isHidden()) return;
    const int row = int(mlngDateRow);
    // The text follows the display format, so a cell that held a time of day keeps only the date
    // after a pick.
    vdb::SkipFailure([&] { grdPage->SetTextMatrix(row, int(mlngDateCol), dtPick->text()); });
    // On these pages the row carries a material line, which has to follow the cell. It is guarded
    // separately, so a failed cell write does not skip it.
    if (mlngPropType == 1)
        vdb::SkipFailure([&] { mdlMtl::UpdateGridRowToMtl(grdPage, row, *editRowLine(grdPage, row)); });
}

void dlgInputEx::hidePageDatePicker() {
    if (dtPick->isHidden()) return;
    // Hidden before the focus moves, so the focus loss that follows finds nothing left to do in
    // dtPick_LostFocus.
    dtPick->hide();
    grdPage->setFocus(Qt::OtherFocusReason);
}

// Takes 27 for Esc and 13 for Enter; eventFilter maps the Qt keys to these.
void dlgInputEx::dtPick_KeyDown(int key) {
    if (key == 27) {
        // Esc takes the edit back.
        if (mlngDateRow >= 0 && mlngDateCol >= 0)
            vdb::SkipFailure([&] {
                // Each pick was already written to the cell, so cancelling means putting the kept
                // text back, and the material line after it.
                grdPage->SetTextMatrix(int(mlngDateRow), int(mlngDateCol),
                                       dtPick->property("Tag").toString());
                if (mlngPropType == 1)
                    mdlMtl::UpdateGridRowToMtl(grdPage, int(mlngDateRow),
                                               *editRowLine(grdPage, int(mlngDateRow)));
            });
        hidePageDatePicker();
    } else if (key == 13) {
        // Nothing to commit: dtPick_Change wrote any pick at once. Enter on the preset date alone
        // therefore leaves the cell as it was.
        hidePageDatePicker();
    }
}

// Keeps the date picked and, unlike hidePageDatePicker, leaves the focus where the user put it.
// The calendar's own popup does not count as a loss; eventFilter leaves it out.
void dlgInputEx::dtPick_LostFocus() {
    if (!dtPick->isHidden()) dtPick->hide();
}

// ---- validating an edit -------------------------------------------------------------------------

bool dlgInputEx::pageQuantityAllowed(int row, double q, const QString& ioType) {
    // With Amount 10 and AmountIn 4, a receipt of 6 passes and 7 is refused. Each in/out type has
    // its own limit, and a type not named below has none.
    const double amount = editCellNum(grdPage, row, "Amount");
    const double in = editCellNum(grdPage, row, "AmountIn");
    const double out = editCellNum(grdPage, row, "AmountOut");
    const double kc = editCellNum(grdPage, row, "AmountKC");
    QString why;
    if (ioType == QStringLiteral("入库") && q > amount - in)
        why = QStringLiteral("已入库") + editNumText(in) + QStringLiteral("本次入库不能大于 (") +
              editNumText(amount - in) + QStringLiteral(")");
    else if (ioType == QStringLiteral("直接领用") && q > amount - out)
        why = QStringLiteral("资产登记是") + editNumText(amount) + QStringLiteral("已经出库 ") +
              editNumText(out) + QStringLiteral(",本次直接领用不能大于 (") + editNumText(amount - out) +
              QStringLiteral(")");
    else if (ioType == QStringLiteral("出库") && q > kc)
        why = QStringLiteral("库存只有") + editNumText(kc) + QStringLiteral("本次出库不能大于 (") +
              editNumText(kc) + QStringLiteral(")");
    if (why.isEmpty()) return true;
    MsgBox(why, vbExclamation);
    return false;
}

// Checks a quantity against what is still open for disposal on the asset and, if it fits, writes
// the row's dependent cells. inOutAllowed carries the result of pageQuantityAllowed, which can
// still refuse the edit.
bool dlgInputEx::disposalQuantityAllowed(int row, double q, bool inOutAllowed) {
    const long equip = long(editCellNum(grdPage, row, "ObjID"));
    const long lineID = long(editCellNum(grdPage, row, "ID"));
    mdlDoc::EquipAmounts sums;
    // Read only: the line itself left out (a line not yet stored has nothing to leave out).
    if (!mdlDoc::CalcEquipSBAmount(equip, mlngGridType, lineID > 0 ? lineID : -1, &sums))
        vb::Err().Raise(vb::ErrNo::DbFailure, QStringLiteral("资产数量未能读取"));
    vdb::Vollex11Conn* conn = accountConn();
    if (!conn) return false;
    auto rs = conn->OpenOrRaise(QStringLiteral("Select * From EquipMent Where ID=?"), {qlonglong(equip)});
    QString type;
    double registered = 0, price = 0;
    // If the asset is not found the type stays empty, and the last branch below refuses the
    // quantity.
    if (!rs->EOF_()) {
        type = ValueText(rs->Value(QStringLiteral("ZCIOType")));
        registered = VbVal(ValueText(rs->Value(QStringLiteral("AmountDJ"))));
        price = VbVal(ValueText(rs->Value(QStringLiteral("Price"))));
    }
    const QString tail = QStringLiteral("]已处置[") + editNumText(sums.cz) + QStringLiteral("]已验收[") +
                         editNumText(sums.hb) + QStringLiteral("]本次处置数量不能大于 (");
    double limit = 0;
    QString why;
    if (type == QStringLiteral("入库")) {
        // With 8 issued, 3 disposed of and 1 accepted, 4 remain; a quantity equal to the limit
        // passes.
        limit = sums.out - sums.cz - sums.hb;
        why = QStringLiteral("该资产出库[") + editNumText(sums.out) + tail + editNumText(limit) +
              QStringLiteral(")");
    } else if (type == QStringLiteral("直接领用")) {
        // Directly issued assets are measured against the registered quantity instead: 10
        // registered with the same 3 and 1 leaves 6.
        limit = registered - sums.cz - sums.hb;
        why = QStringLiteral("该资产登记[") + editNumText(registered) + tail + editNumText(limit) +
              QStringLiteral(")");
    } else {
        // No rule gives such an asset a quantity to accept.
        MsgBox(QStringLiteral("该资产的出入库类型为[") + type + QStringLiteral("]，不能在此验收处置！"),
               vbExclamation);
        return false;
    }
    if (q > limit) {
        MsgBox(why, vbExclamation);
        return false;
    }
    // Within the disposal limit the line's quantity follows, also when the in/out limit refused.
    editSetCell(grdPage, row, "Amount", editNumText(q));
    if (!inOutAllowed) return false;
    // The price comes from the asset record, not from the row's Price cell; a total column the
    // page lacks is skipped.
    editSetCell(grdPage, row, "SumP", editNumText(price * q));
    editSetCell(grdPage, row, "SumPrice", editNumText(price * q));
    return true;
}

void dlgInputEx::grdPage_ValidateEdit(int row, int col, bool& cancel) {
    const QString ioType = ctrlText("ZCIOType");
    // Redraw stays off until the last line. Refusals return only from the inner block, so the
    // totals and the switch back on still run.
    grdPage->SetRedraw(false);
    ErrorBlock(this, "grdPage_ValidateEdit", {}, [&] {
        const QString key = grdPage->ColKey(col).toLower();
        const QString typed = grdPage->EditText();
        // The cell takes a number: shown now, and committed as the same text.
        auto take = [&](double v) {
            grdPage->SetTextMatrix(row, col, editNumText(v));
            grdPage->SetEditText(editNumText(v));
        };
        if (key == QLatin1String("iostate")) {
            grdPage->SetTextMatrix(row, col, typed);
        } else if (key == QLatin1String("amount")) {
            // The cell takes the number before the material line is updated from the row,
            // otherwise the line would get the old amount.
            take(VbVal(typed));
            if (grdPage->ColIndex(QStringLiteral("Price")) >= 0 &&
                grdPage->ColIndex(QStringLiteral("SumP")) >= 0)
                editSetCell(grdPage, row, "SumP",
                            editNumText(editCellNum(grdPage, row, "Price") * VbVal(typed)));
            if (mlngPropType == 1) mdlMtl::UpdateGridRowToMtl(grdPage, row, *editRowLine(grdPage, row));
        } else if (key == QLatin1String("price")) {
            take(VbVal(typed));
            CalcEquipAmount(grdPage, row);
            if (mlngPropType == 1) {
                auto line = editRowLine(grdPage, row);
                // A typed price replaces the deal price too: the price setter alone keeps an earlier one.
                line->UpdatePrice(VbVal(typed));
                // Written after CalcEquipAmount, so on these pages the line's own total is the one
                // that stays.
                if (grdPage->ColIndex(QStringLiteral("SumP")) >= 0)
                    editSetCell(grdPage, row, "SumP", editNumText(line->SumP()));
            }
        } else if (key == QLatin1String("bjmoney")) {
            take(VbVal(typed));
            CalcEquipAmount(grdPage, row);
        } else if (key == QLatin1String("amountex") || key == QLatin1String("pdamount")) {
            const double q = VbVal(typed);
            cancel = !pageQuantityAllowed(row, q, ioType);
            // Runs even after a refusal above, because the row's Amount may still follow; passing
            // the first result in keeps that refusal in force.
            if (mlngGridType == 5106) cancel = !disposalQuantityAllowed(row, q, !cancel);
            if (cancel) return;
            take(q);
            // On 5106 pages disposalQuantityAllowed has already written the amount and sums.
            if (mlngGridType != 5106) CalcEquipAmount(grdPage, row);
        }
    });
    // Also run after a refused edit, since a refusal on a 5106 page can still have changed Amount.
    vdb::SkipFailure([&] { CalcPropTotal(); });
    grdPage->SetRedraw(true);
}

void dlgInputEx::grdPage_AfterEdit(int row, int col) {
    if (grdPage->ColKey(col).compare(QLatin1String("PDFlag"), Qt::CaseInsensitive) != 0) return;
    vdb::SkipFailure([&] {
        const QString text = grdPage->TextMatrix(row, col);
        // In a Boolean column any nonzero number or "True" in any case counts as set, so -1 does
        // too; other columns go through StrToBool.
        const bool on =
            grdPage->ColDataType(col) == vgrid::DataType::Boolean
                ? (VbVal(text) != 0 || text.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
                : mdlDoc::StrToBool(text);
        // Stored as 1 or 0 whatever form the edit left. Setting the mark stamps the current time
        // and user, and clearing it empties both.
        editSetCell(grdPage, row, "PDFlag", on ? QStringLiteral("1") : QStringLiteral("0"));
        editSetCell(grdPage, row, "PDDate",
                    on ? QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                       : QString());
        editSetCell(grdPage, row, "PDMan", on ? gSession.UserName : QString());
    });
    CalcEquipAmount(grdPage, row);
    vdb::SkipFailure([&] { CalcPropTotal(); });
}
