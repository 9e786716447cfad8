// Editing the order's lines in the detail grid: which cells may be edited, date cells through the
// grid's date picker, the tip over a goods name or a remark, the right-click menu, and the check and
// application of every typed value to the row's line, its computed cells and the order's totals.
#include "app/main_window_link.h"
#include "app/session.h"
#include "app/user_settings.h"
#include "core/error_block.h"
#include "core/msg_box.h"
#include "data/dlg_type_set.h"
#include "data/grid_totals.h"
#include "data/material_line.h"
#include "data/pop_code_list.h"
#include "data/ref_dicts.h"
#include "data/tree_index.h"
#include "forms/control_items.h"
#include "forms/field_values.h"
#include "platform/db/db_error.h"
#include "platform/grid/flex_grid.h"
#include "records/records_links.h"
#include "stock/mtl_stock.h"
#include "stock/order_fee.h"
#include "stock/order_form/dlg_order.h"
#include "stock/order_form/order_lines_links.h"
#include "stock/order_refs.h"

#include <QAction>
#include <QDateTimeEdit>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QToolBar>
#include <cmath>

namespace mdlOrderForm {

// One table of replaceable functions serves the whole program. It is built on the first call and
// returned by reference, so a function put into it is seen by every later caller; the toolbar's
// import button checks for its function before calling it.
OrderLineLinks& LineLinks() {
    static OrderLineLinks links;
    return links;
}

} // namespace mdlOrderForm

namespace {

// The key becomes the action's object name, and clicks are dispatched on it, so a caption may be
// reworded freely while a changed key needs the same change in the click handler. Captions and
// tips are UTF-8, keys plain Latin-1.
struct PropKey {
    const char* key;
    const char* caption;
    const char* tip;
};

// The order here is the order on the toolbar. An empty tip is no gap: Qt then shows the action's
// own text as its tooltip.
const PropKey kPropButtons[] = {
    {"Add", "增加", "增加"},    {"AddLike", "消费退单", ""}, {"Edit", "修改", "修改"},
    {"Delete", "删除", "删除"}, {"Import", "导入", ""},      {"Excel", "导出", "导出到Excel"},
};
const PropKey kPropExButtons[] = {
    {"Add", "增加", "增加记录"},          {"Edit", "修改", "修改记录"},     {"ReName", "更名", ""},
    {"Delete", "删除", "删除记录"},       {"Find", "查看", "点击查看大图"}, {"Export", "导出", "导出到Excel"},
    {"Design", "设计", "设计输入框形式"},
};

QAction* addKeyed(QToolBar* bar, const PropKey& k) {
    QAction* a = bar->addAction(QString::fromUtf8(k.caption));
    a->setObjectName(QString::fromLatin1(k.key));
    a->setData(QString::fromLatin1(k.key));
    a->setToolTip(QString::fromUtf8(k.tip));
    return a;
}

// The first item creates the button's menu, later ones join it. The button must already be on the
// toolbar, because it is found by its key and used without a null check.
void addMenuItem(QAction* button, QWidget* owner, const char* key, const char* caption) {
    QMenu* menu = button->menu();
    if (!menu) {
        menu = new QMenu(owner);
        button->setMenu(menu);
    }
    QAction* item = menu->addAction(QString::fromUtf8(caption));
    item->setObjectName(QString::fromLatin1(key));
}

// Reads the text as a number and writes it back in the grid's number format, so that the cell
// shows the same form whatever way the number was typed.
QString numberForm(const QString& text) {
    return mdlGridEx::SumText(mdlGridEx::CellNumber(text));
}

// The comparison is exact, so both sides must be in lower case: callers lower the column key
// first, and a key listed with a capital would never match.
bool isKey(const QString& lowerKey, std::initializer_list<const char*> keys) {
    for (const char* k : keys)
        if (lowerKey == QLatin1String(k)) return true;
    return false;
}

} // namespace

// Call it once for a window. The toolbars are cleared and refilled, but a second call would
// connect the grid's signals again and run each handler twice per event. The buttons and their
// menus must be complete before the loops below connect them, since an item added later would get
// no handler.
void dlgOrder::setupLineEvents() {
    // The line toolbar and the attachment toolbar are the window's own, wired here.
    tbrProp->clear();
    for (const PropKey& k : kPropButtons)
        addKeyed(tbrProp, k);
    addMenuItem(PropButton(QStringLiteral("Import")), this, "ImpPrice", "导入单价");
    addMenuItem(PropButton(QStringLiteral("Import")), this, "ImpBarCode", "导入卡号");
    addMenuItem(PropButton(QStringLiteral("Excel")), this, "ExpPrice", "导出单价");
    // The consumption return belongs to consumption mode. "修改" here and "导出" and "设计" of the
    // attachments are offered and do nothing.
    PropButton(QStringLiteral("AddLike"))->setVisible(false);
    tbrPropEx->clear();
    for (const PropKey& k : kPropExButtons)
        addKeyed(tbrPropEx, k);
    // The buttons and the items of their menus go to one handler and are told apart by object
    // name. A button with a menu remains a command of its own: "Import" and "ImpPrice" both arrive
    // there.
    for (QAction* a : tbrProp->actions()) {
        connect(a, &QAction::triggered, this, [this, a] { tbrProp_ButtonClick(a->objectName()); });
        if (QMenu* menu = a->menu())
            for (QAction* item : menu->actions())
                connect(item, &QAction::triggered, this,
                        [this, item] { tbrProp_ButtonClick(item->objectName()); });
    }
    for (QAction* a : tbrPropEx->actions())
        connect(a, &QAction::triggered, this, [this, a] { tbrPropEx_ButtonClick(a->objectName()); });
    // A change of mode toggles both radio buttons, one off and one on. Only the one switched on
    // acts, so the entry rows are rearranged once.
    for (int i = 0; i < 2; ++i)
        connect(optInputMode[size_t(i)], &QRadioButton::toggled, this, [this, i](bool on) {
            if (on) optInputMode_Click(i);
        });

    connect(grdPage, &vgrid::FlexGrid::BeforeEdit, this,
            [this](int r, int c, bool& cancel) { grdPage_BeforeEdit(r, c, cancel); });
    connect(grdPage, &vgrid::FlexGrid::StartEdit, this,
            [this](int r, int c, bool& cancel) { grdPage_StartEdit(r, c, cancel); });
    connect(grdPage, &vgrid::FlexGrid::ValidateEdit, this,
            [this](int r, int c, bool& cancel) { grdPage_ValidateEdit(r, c, cancel); });
    connect(grdPage, &vgrid::FlexGrid::AfterSelChange, this,
            [this](int a, int b, int c, int d) { grdPage_AfterSelChange(a, b, c, d); });
    // The date picker is a widget of its own over the cell and would not move with the scrolled
    // rows, so scrolling waits until it is gone. The "or" keeps a refusal already made by another
    // handler.
    connect(grdPage, &vgrid::FlexGrid::BeforeScroll, this,
            [this](int, int, int, int, bool& cancel) { cancel = cancel || dtPick->isVisible(); });
    // The picker and the tip are placed from the cell's rectangle at the time they appear;
    // resizing a row or column under them would leave them beside the wrong cell.
    connect(grdPage, &vgrid::FlexGrid::BeforeUserResize, this, [this](int, int, bool& cancel) {
        cancel = cancel || dtPick->isVisible() || lblTip->isVisible();
    });
    connect(grdPage, &vgrid::FlexGrid::ComboCloseUp, this, [](int, int, bool& finish) { finish = true; });
    connect(grdPage, &vgrid::FlexGrid::MouseDown, this,
            [this](int b, int s, int x, int y) { grdPage_MouseDown(b, s, x, y); });
    // The side grids' menus: the left grid's columns, the scanned codes or the approval history.
    connect(grdLeft, &vgrid::FlexGrid::MouseDown, this, [this](int b, int, int, int) {
        if (b == 2) ShowPopupMenu(3);
    });
    // Detail grid type 90 gets menu 8, and every other type gets menu 10.
    connect(grdDetail, &vgrid::FlexGrid::MouseDown, this, [this](int b, int, int, int) {
        if (b == 2) ShowPopupMenu(mlngDetailGridType == 90 ? 8 : 10);
    });
    // On the approval history a double click changes the reviewer's own opinion of that row.
    connect(grdDetail, &vgrid::FlexGrid::DblClick, this, [this] {
        if (mlngDetailGridType != 92) return;
        // The row double-clicked is the one changed, even before its first click made it current.
        if (grdDetail->MouseRow() >= grdDetail->FixedRows()) grdDetail->SetRow(grdDetail->MouseRow());
        ProcAuth(3);
    });
    connect(grdPage, &vgrid::FlexGrid::BeforeMouseDown, this,
            [this](int b, int s, int x, int y, bool&) { grdPage_BeforeMouseDown(b, s, x, y); });
    connect(grdPage, &vgrid::FlexGrid::CellButtonClick, this,
            [this](int r, int c) { grdPage_CellButtonClick(r, c); });
    connect(grdPage, &vgrid::FlexGrid::KeyDown, this,
            [this](int& key, int shift) { grdPage_KeyDown(key, shift); });
    connect(grdPage, &vgrid::FlexGrid::KeyUp, this,
            [this](int& key, int shift) { grdPage_KeyUp(key, shift); });
    connect(grdPage, &vgrid::FlexGrid::AfterRowColChange, this,
            [this](int a, int b, int c, int d) { grdPage_AfterRowColChange(a, b, c, d); });
}

// Returns the goods line held by a row, or null for a header row, a row past the end, or a row
// without a goods line outside goods mode. In goods mode a missing line is created, so merely
// asking for one can attach a record to the row.
MtlPtr dlgOrder::lineOfRow(int row) {
    if (row < grdPage->FixedRows() || row >= grdPage->Rows()) return nullptr;
    if (auto line = std::dynamic_pointer_cast<clsMtl>(mdlGridEx::RowRecordOf(grdPage, row))) return line;
    if (mlngPropType != 1) return nullptr;
    // A row typed before it had an object gets one from its cells, and keeps it.
    auto line = std::make_shared<clsMtl>();
    mdlMtl::UpdateGridRowToMtl(grdPage, row, *line);
    // A key of zero or less means the line is not stored yet, and -1 is the one mark used for
    // that: 0 read from the cells becomes -1, while a stored key such as 57 stays.
    if (line->ID <= 0) line->ID = -1;
    // The new object must be attached here. Otherwise the next call would build another one from
    // the cells, and values set on this one would be lost.
    mdlGridEx::SetRowRecord(grdPage, row, line);
    return line;
}

// Decides by kind of row whether a cell opens for typing. Goods rows name the closed columns, rows
// of kind 3 name the open ones, and the other kinds leave everything open. A new column is
// therefore editable on goods rows and closed on kind 3 until it is listed.
void dlgOrder::grdPage_BeforeEdit(int row, int col, bool& cancel) {
    ErrorBlock(this, "grdPage_BeforeEdit", row, [&] {
        const QString key = grdPage->ColKey(col);
        const QString k = key.toLower();
        if (mlngPropType == 1) {
            const MtlPtr line = lineOfRow(row);
            if (line && line->IsSaved) {
                // A saved line opens only for its rate type, remark and discount, and for its
                // amount unless MtlType is 2. With MtlType 2 the remark can still be typed, but
                // the amount is refused.
                const bool open = isKey(k, {"ratetype", "remark", "agio"}) ||
                                  (k == QLatin1String("amount") && line->MtlType != 2);
                if (!open) {
                    cancel = true;
                    return;
                }
            }
            cancel = isKey(k, {"clname", "xhtype", "perjs", "sumcess", "sumyh", "sumpex", "sumjf", "fzunit"});
        } else if (mlngPropType == 3) {
            cancel = !isKey(k, {"agio", "hourjf", "price", "originprice", "ratetype"});
        } else if (mlngPropType == 4) {
            cancel = false;
            // The list text "..." asks the grid for a button in the cell instead of a drop-down
            // list; its click arrives in grdPage_CellButtonClick.
            if (isKey(k, {"subname", "subcode", "certmemo"}))
                grdPage->SetColComboList(col, QStringLiteral("..."));
        } else {
            cancel = false;
        }
    });
}

// Date columns never use the grid's own editor. The cancel is set before the picker is opened, so
// even if opening it fails, and the failure is skipped, no plain text editor appears in a date
// cell.
void dlgOrder::grdPage_StartEdit(int row, int col, bool& cancel) {
    if (grdPage->ColDataType(col) != vgrid::DataType::Date) return;
    cancel = true;
    vdb::SkipFailure([&] {
        StartDateEdit(row, col);
        const QString old = grdPage->TextMatrix(row, col);
        const QDateTime parsed = mdlControl::ParseDateValue(old);
        // Text that holds no valid date starts the picker at yesterday.
        QDate day = parsed.isValid() ? parsed.date() : QDate::currentDate().addDays(-1);
        // 1 January 1901 stands for a date not filled in, so the picker opens at today rather than
        // more than a century back.
        if (day == QDate(1901, 1, 1)) day = QDate::currentDate();
        // Setting the start date would otherwise raise the picker's change signals, as if the user
        // had already chosen a day. The block ends with this scope, so real choices are reported.
        const QSignalBlocker quiet(dtPick);
        dtPick->setDate(day);
    });
}

// Shows the tip for the column where the selection ends and hides it on columns without one. Only
// the column is range-checked here; each branch checks the row for itself. Failures are skipped,
// because a missing tip must not disturb moving about the grid.
void dlgOrder::grdPage_AfterSelChange(int, int, int newRowSel, int newColSel) {
    if (newColSel < 0 || newColSel >= grdPage->Cols()) return;
    const QString k = grdPage->ColKey(newColSel).toLower();
    // Puts the tip under the current cell if it fits, otherwise level with the cell's bottom edge.
    // In a view 300 high, a cell at 100 with height 20 puts the tip at 120; a cell at 280 leaves
    // no room, so a tip 60 high goes to 240 and ends at 300.
    auto place = [this](int left) {
        const QRect cell = grdPage->CellRect(grdPage->Row(), grdPage->Col());
        const QPoint at = grdPage->viewport()->mapFrom(grdPage, cell.topLeft());
        const int room = grdPage->viewport()->height() - (at.y() + cell.height());
        const int top =
            room >= lblTip->height() ? at.y() + cell.height() : at.y() + cell.height() - lblTip->height();
        lblTip->move(left, top);
    };
    vdb::SkipFailure([&] {
        if (k == QLatin1String("clname")) {
            if (newRowSel < grdPage->FixedRows() || mbKDMode) return;
            auto line = std::dynamic_pointer_cast<clsMtl>(mdlGridEx::RowRecordOf(grdPage, newRowSel));
            if (!line || line->name.isEmpty()) return;
            const QRect cell = grdPage->CellRect(grdPage->Row(), grdPage->Col());
            // The goods tip stands to the right of its cell, so that the name stays readable; the
            // remark's tip starts at the cell's left edge.
            place(grdPage->viewport()->mapFrom(grdPage, cell.topLeft()).x() + cell.width());
            lblTip->setText(mdlMtl::GetCKAmountTip(*line, true));
            lblTip->setProperty("Tag", grdPage->Text());
            const QSize need = QFontMetrics(font()).size(0, lblTip->text());
            // The tip only grows here. With 200 by 50 needed, a tip of 150 by 30 becomes 200 by
            // 57, while a larger one keeps its size.
            if (lblTip->width() < need.width()) lblTip->resize(need.width(), lblTip->height());
            if (lblTip->height() < need.height()) lblTip->resize(lblTip->width(), need.height() + 7);
            lblTip->show();
            lblTip->raise();
        } else if (k == QLatin1String("remark")) {
            const QString text = newRowSel >= 0 ? grdPage->TextMatrix(newRowSel, newColSel) : QString();
            lblTip->setText(text);
            const QSize need = QFontMetrics(font()).size(0, text);
            // The width follows the column, converted from twips to pixels. The height is measured
            // on unwrapped text, hence the extra 40 pixels for wrapped lines. It is set before
            // placing, because the placement depends on the tip's height.
            lblTip->resize(grdPage->TwipsToPx(grdPage->ColWidth(newColSel)), need.height() + 40);
            if (text.isEmpty()) return;
            const QRect cell = grdPage->CellRect(grdPage->Row(), grdPage->Col());
            place(grdPage->viewport()->mapFrom(grdPage, cell.topLeft()).x());
            lblTip->setProperty("Tag", grdPage->Text());
            lblTip->setWordWrap(true);
            lblTip->show();
            lblTip->raise();
        } else {
            lblTip->hide();
        }
    });
}

// Chooses the number of the right-click menu. The window's message ID is tested first and wins:
// with 1162 the result is 7 even if the child grid type is 7, which alone would give 1. Unlisted
// types give 0.
long dlgOrder::PagePopupKind() const {
    if (mlngMsgID == 1162 || mlngMsgID == 1163 || mlngMsgID == 1167 || mlngMsgID == 1168) return 7;
    switch (mlngChildGridType) {
    case 7:
    case 8:
    case 157:
    case 158:
        return 1;
    case 10:
    case 11:
    case 170:
    case 193:
        return 2;
    case 28:
        return 9;
    case 2105:
    case 2205:
        return 6;
    case 2107:
    case 2207:
        return 5;
    case 2113:
        return 7;
    default:
        return 0;
    }
}

void dlgOrder::grdPage_MouseDown(int button, int, int, int) {
    if (button != 2) return;
    vdb::SkipFailure([&] { ShowPopupMenu(PagePopupKind()); });
}

// The order matters: the row's computed cells are brought up to date first, then the order's price
// and the sum grid that build on them. The edited value must already be in its cell when this is
// called.
void dlgOrder::afterLineEdit(int row) {
    mdlMtl::UpdateTailGridByRow(grdPage, row);
    CalcOrderMtlPrice();
    mdlGridEx::LoadDetailGridByRs(grdPage, grdSum);
    markChanged();
}

// Applies one typed value to the goods line by the rule of its column. True tells the caller to
// write the text to the cell and recompute the row and totals; false means that only the editor's
// text is to be refreshed. With cancel set the value is refused. The text goes both ways: it comes
// back as it should be shown.
bool dlgOrder::validateGoodsCell(int row, int col, const QString& key, clsMtl& line, QString& text,
                                 bool& cancel) {
    const QString k = key.toLower();
    const QString old = grdPage->TextMatrix(row, col);
    // This value is for comparisons and leaves the text alone. The number() helper below also
    // rewrites the text, so it is called only where the value is really applied, and the line then
    // stores exactly what the cell shows.
    const double n = mdlGridEx::CellNumber(text);
    // When this holds, a new deal price also becomes the line's cost price.
    const bool costFollows = mlngInOutType == 1 && mlngOrderType != 42;
    auto number = [&] {
        text = numberForm(text);
        return mdlGridEx::CellNumber(text);
    };
    if (k == QLatin1String("clcode")) {
        QString code = text;
        if (code == line.Code) return false;
        if (!mdlMtl::IsExistMtlCode(code)) {
            // An unknown code opens the list of codes. Choosing the old code again changes
            // nothing; leaving without a choice empties the code of the line and of the editor.
            if (mdlGridEx::ShowPopCodeList(grdPage, code, old)) {
                text = code;
                if (code == old) return false;
            } else {
                line.Code.clear();
                text.clear();
                return false;
            }
        }
        // From here the row gets a different line object with amount 1 and the key of an unstored
        // line. The line passed in is no longer the row's record afterwards, so the caller must
        // fetch it again.
        const MtlPtr fresh = mdlMtl::GetMtlByKey(
            code, int(mlngBusinessType), mcOrder ? mcOrder->Customer : QString(), QStringLiteral("Code"));
        fresh->Amount = 1;
        fresh->ID = -1;
        fresh->BillCode = mcOrder ? mcOrder->Code : QString();
        mdlMtl::UpdateMtlToGrid(grdPage, fresh, row, false);
        if (mlngOrderType == 56) {
            // A typed code counts its stock on hand as a picked one does.
            fresh->PDAmount = fresh->Amount;
            // Without an InCK control the stock count is asked for with an empty stock name.
            ControlItem* ck = mCtrlItems ? mCtrlItems->GetItem(QStringLiteral("InCK")) : nullptr;
            mdlMtl::UpdateCKKC(grdPage, ck ? ck->Text() : QString(), *fresh, row, txtCode->text());
        }
        text = fresh->Code;
        return true;
    }
    // These columns are stored as trimmed text. The last branch takes whatever is left, so a key
    // added to this list without a branch of its own would land in Memos.
    if (isKey(k, {"codeex", "barcode", "moneytype", "custext1", "custext3", "custext4", "custext5", "remark",
                  "memos"})) {
        text = text.trimmed();
        if (k == QLatin1String("codeex"))
            line.CodeEx = text;
        else if (k == QLatin1String("barcode"))
            line.BarCode = text;
        else if (k == QLatin1String("moneytype"))
            line.MoneyType = text;
        else if (k == QLatin1String("custext1"))
            line.CusText1 = text;
        else if (k == QLatin1String("custext3"))
            line.CusText3 = text;
        else if (k == QLatin1String("custext4"))
            line.CusText4 = text;
        else if (k == QLatin1String("custext5"))
            line.CusText5 = text;
        else if (k == QLatin1String("remark"))
            line.Remark = text;
        else
            line.Memos = text;
        return true;
    }
    if (k == QLatin1String("amount")) {
        // Only a line linked to another bill is checked, and only order types with a wording ask.
        // For type 41 with 10 still open, typing 12 asks first; any answer but Yes refuses the
        // value before the line is touched. Other types accept the 12 without asking.
        if (!line.RelBillCode.isEmpty() && n > line.UnAmountExec) {
            const char* what = (mlngOrderType == 41 || mlngOrderType == 48) ? "出库"
                               : mlngOrderType == 31                        ? "入库"
                                                                            : nullptr;
            if (what && MsgBox(QStringLiteral("您输入的%1数量[%2]已超出该订单的未执行数量[%3]您确认保存吗？")
                                   .arg(QString::fromUtf8(what), mdlGridEx::SumText(n),
                                        mdlGridEx::SumText(line.UnAmountExec)),
                               vbYesNo | vbQuestion) != vbYes) {
                cancel = true;
                return false;
            }
        }
        line.Amount = number();
        if (line.MtlType == 1) line.StopJS = 1;
        line.CalcFJAmount();
        return true;
    }
    if (k == QLatin1String("ysfy"))
        line.YSFY = number();
    else if (k == QLatin1String("ubamount"))
        line.SetUBAmount(number()), line.CalcSumAmount();
    else if (k == QLatin1String("uamount1"))
        line.SetUAmount1(number()), line.CalcSumAmount();
    else if (k == QLatin1String("uamount2"))
        line.SetUAmount2(number()), line.CalcSumAmount();
    else if (k == QLatin1String("amountexec")) {
    } else if (k == QLatin1String("pdamount")) {
        // The line's amount is the difference between the counted quantity and the QMAmount cell:
        // 8 counted against 10 gives -2, which is also written to the Amount cell. Without that
        // column the line stays as it is.
        const int qm = grdPage->ColIndex(QStringLiteral("QMAmount"));
        if (qm > 0) {
            line.PDAmount = number();
            line.Amount = line.PDAmount - mdlGridEx::CellNumber(grdPage->TextMatrix(row, qm));
            const int amountCol = grdPage->ColIndex(QStringLiteral("Amount"));
            if (amountCol > 0) grdPage->SetTextMatrix(row, amountCol, mdlGridEx::SumText(line.Amount));
        }
    } else if (k == QLatin1String("originprice"))
        line.SetOriginPrice(number());
    else if (k == QLatin1String("costprice")) {
        // A typed cost price also becomes the original price for in/out types 0 and 1, except on
        // order type 42. The opposite direction, from deal price to cost, holds for type 1 only.
        line.CostPrice = number();
        if ((mlngInOutType == 1 || mlngInOutType == 0) && mlngOrderType != 42)
            line.SetOriginPrice(line.CostPrice);
    } else if (k == QLatin1String("uprice1") || k == QLatin1String("uprice2")) {
        // The setter comes first, and the deal price is then read back from the line, so the cost
        // takes the price that results from the new unit price.
        k == QLatin1String("uprice1") ? line.SetUPrice1(number()) : line.SetUPrice2(number());
        if (costFollows) line.CostPrice = line.CJPrice();
    } else if (k == QLatin1String("cjprice")) {
        line.SetCJPrice(number());
        if (costFollows) line.CostPrice = line.CJPrice();
    } else if (k == QLatin1String("price"))
        line.UpdatePrice(number());
    else if (k == QLatin1String("agio"))
        line.SetAgio(number());
    else if (k == QLatin1String("cess"))
        line.Cess = number();
    else if (k == QLatin1String("sump")) {
        // A sum that is not applied is not shown either: the cell keeps the line's sum.
        if (n == mdlGridEx::CellNumber(old) || n == 0) {
            text = old;
            return false;
        }
        line.UpdateSumP(number());
    } else if (k == QLatin1String("jf"))
        line.JF = number();
    else if (k == QLatin1String("unit")) {
        if (text == old) return false;
        // The factor converts from the line's present unit, so it must be fetched before the unit
        // is overwritten. Amount and price change in opposite directions and keep their product: 2
        // at 120 with factor 12 become 24 at 10, 240 both times. A factor of zero or less means no
        // rule; after a Yes only the unit's name changes.
        const double factor = mdlJxc::GetUnitTranXS(line.Unit, text);
        if (factor > 0) {
            text = text.trimmed();
            line.Unit = text;
            line.Amount *= factor;
            line.SetOriginPrice(line.OriginPrice() / factor);
        } else if (MsgBox(QStringLiteral("不支持单位") + line.Unit + QStringLiteral(" 到 ") + text +
                              QStringLiteral("换算，确信要更改吗？\r\r 您可以到系统设置中设置单位换算规则！"),
                          vbYesNo | vbQuestion) == vbYes) {
            line.Unit = text;
        } else {
            cancel = true;
            return false;
        }
    } else if (k == QLatin1String("color")) {
        line.Color = text;
        // The ID comes from the data of the chosen list entry, not from the text. The rate type
        // below is read in the same way.
        line.ColorID = int(mdlGridEx::CellNumber(grdPage->ComboData()));
    } else if (k == QLatin1String("sizeex"))
        line.SizeEx = text;
    else if (k == QLatin1String("pinpai"))
        line.PinPai = text;
    else if (k == QLatin1String("pihao"))
        line.PiHao = text;
    else if (k == QLatin1String("fcode"))
        line.FCode = text;
    else if (k == QLatin1String("poscode"))
        line.PosCode = text;
    else if (k == QLatin1String("usedate"))
        line.UseDate = int(std::lround(n));
    else if (k == QLatin1String("relbillcode")) {
        line.RelBillCode = text;
        // A related order type of 0 stays 0; any other value is set to the default for this order
        // type.
        if (line.RelOrderType != 0) line.RelOrderType = int(mdlJxc::GetDefRelOrderType(mlngOrderType));
    } else if (k == QLatin1String("cusval1"))
        line.CusVal1 = number();
    else if (k == QLatin1String("cusval2"))
        line.CusVal2 = number();
    else if (k == QLatin1String("cusval3"))
        line.CusVal3 = number();
    else if (k == QLatin1String("custext2")) {
        text = text.trimmed();
        line.CusText2 = text;
        // With the setting on, the two texts are taken as the first and last number of a range,
        // both included: 101 to 105 gives 105 - 101 + 1 = 5.
        if (gSettings.AutoCalcCMtlAmount == 1)
            line.Amount = mdlGridEx::CellNumber(line.CusText2) - mdlGridEx::CellNumber(line.CusText1) + 1;
    } else if (k == QLatin1String("js")) {
        line.JS = n;
        line.BillCode = mcOrder ? mcOrder->Code : QString();
    } else if (k == QLatin1String("ratetype")) {
        line.RateType = int(mdlGridEx::CellNumber(grdPage->ComboData()));
    } else {
        // A column without a rule of its own: the line's field of that name takes the value (the
        // line's key is never typed over), and the cell then shows what the line holds, so a
        // computed column comes back to its value.
        line.BillCode = mcOrder ? mcOrder->Code : QString();
        if (k != QLatin1String("id")) mdlMtl::ReadMtlCell(line, key, text);
        // The row's shared pointer is fetched because the grid update takes one, while this method
        // holds the line only by reference.
        MtlPtr self = std::dynamic_pointer_cast<clsMtl>(mdlGridEx::RowRecordOf(grdPage, row));
        if (self) mdlMtl::UpdateMtlToGrid(grdPage, self, row, true);
        text = grdPage->TextMatrix(row, col);
    }
    return true;
}

// Takes the editor's text through the rule for the kind of row, then updates record, cell and
// totals in that order. The editor's text is set along with the cell, so that what the grid keeps
// on closing the editor is the corrected form and not the raw typing.
void dlgOrder::grdPage_ValidateEdit(int row, int col, bool& cancel) {
    ErrorBlock(this, "grdPage_ValidateEdit", row, [&] {
        QString text = grdPage->EditText();
        const QString key = grdPage->ColKey(col);
        const QString k = key.toLower();
        // This list entry is a command, not a value: it opens the maintenance dialog of the list
        // whose code is the column's key. The name chosen there replaces the text and then passes
        // through the same rules as a typed one.
        if (text.trimmed() == QStringLiteral("编辑...")) {
            const int listID = mdlSystem::GetIDByCode(key, QStringLiteral("Pub_TypeList"));
            dlgTypeSet lists(mdlMainWnd::Owner());
            lists.Init(QString::number(listID) + QLatin1Char('K'), gSession.DbConn,
                       QStringLiteral("Pub_TypeDetail"), false);
            lists.SetParentInfo(this, nullptr);
            // Without a choice (also a list the user may not open) the cell is emptied.
            const bool loaded = lists.Form_Load();
            if (loaded) {
                // A modal runner set from outside takes precedence over the dialog's own exec().
                if (const auto& run = mdlLinks::Records().runModal)
                    run(lists);
                else
                    lists.exec();
            }
            text.clear();
            // The selected row counts only if the dialog was confirmed and the row lies below the
            // headers.
            if (loaded && lists.ModalResult == 1) {
                const int nameCol = lists.grdPage->ColIndex(QStringLiteral("Name"));
                if (nameCol >= 0 && lists.grdPage->Row() >= lists.grdPage->FixedRows())
                    text = lists.grdPage->TextMatrix(lists.grdPage->Row(), nameCol);
            }
            grdPage->SetEditText(text);
        }
        if (mlngPropType == 1) {
            // This shared pointer keeps the old line alive during the rule, even if a new goods
            // code replaces it in the row.
            const MtlPtr held = lineOfRow(row);
            if (!held) return;
            // Unchanged text ends here, so passing through a cell neither marks the order changed
            // nor recomputes it.
            if (text == grdPage->TextMatrix(row, col)) return;
            const bool tail = validateGoodsCell(row, col, key, *held, text, cancel);
            grdPage->SetEditText(text);
            if (cancel || !tail) return;
            // The goods-code rule may have put a new line into the row.
            const MtlPtr line = lineOfRow(row);
            // The cell is written before the recalculation, which works on the grid's row.
            grdPage->SetTextMatrix(row, col, text);
            line->IsSaved = false;
            if (mlngOperType == 3) line->EditFlag = 1;
            afterLineEdit(row);
            // The edited cell shows the final text, also where the tail rewrote it.
            grdPage->SetEditText(text);
        } else if (mlngPropType == 2) {
            auto fee = std::dynamic_pointer_cast<clsFee>(mdlGridEx::RowRecordOf(grdPage, row));
            if (!fee) {
                // A fee row without a record gets one built from its cells; it is attached further
                // down, once the value has been accepted.
                fee = std::make_shared<clsFee>();
                mdlOrderForm::GetFeeFromGridByRow(grdPage, row, *fee);
            }
            if (k == QLatin1String("bcsfmoney") || k == QLatin1String("bcjhmoney")) {
                const double n = mdlGridEx::CellNumber(text);
                // A fee linked to a bill may not exceed its open amount: with 100 open, 120 is
                // refused outright, without the question that goods amounts ask. Fees without a
                // linked bill have no such limit.
                if (!fee->RelBillCode.isEmpty() && n > fee->WSFMoney) {
                    MsgBox(QStringLiteral("本次收付金额不能大于未收付的金额"), vbExclamation);
                    cancel = true;
                    return;
                }
                text = numberForm(text);
                (k == QLatin1String("bcsfmoney") ? fee->BCSFMoney : fee->BCJHMoney) =
                    mdlGridEx::CellNumber(text);
            } else if (k == QLatin1String("remark"))
                fee->Remark = text;
            else if (k == QLatin1String("memos"))
                fee->Memos = text;
            else if (k == QLatin1String("feetype"))
                fee->FeeType = text;
            else if (k == QLatin1String("feename"))
                fee->FeeName = text;
            grdPage->SetEditText(text);
            grdPage->SetTextMatrix(row, col, text);
            // The fee is attached before the totals are worked out, so a newly built record is
            // already in its row by then.
            mdlGridEx::SetRowRecord(grdPage, row, fee);
            CalcOrderFeePrice(QString());
            mdlGridEx::LoadDetailGridByRs(grdPage, grdSum);
            markChanged();
        } else if (mlngPropType == 4) {
            // A row carries either a debit or a credit. Typing 500 as debit empties a credit of
            // 200 in the same row, while clearing one side leaves the other alone.
            if (!text.isEmpty()) {
                const QString other = k == QLatin1String("debitmoney")    ? QStringLiteral("CreditMoney")
                                      : k == QLatin1String("creditmoney") ? QStringLiteral("DebitMoney")
                                                                          : QString();
                const int c = other.isEmpty() ? -1 : grdPage->ColIndex(other);
                if (c > 0) grdPage->SetTextMatrix(row, c, QString());
            }
            grdPage->SetTextMatrix(row, col, text);
            mdlGridEx::LoadDetailGridByRs(grdPage, grdSum);
            markChanged();
        } else {
            // Other kinds of rows have no record or totals to update here; the edit only marks the
            // order as changed.
            markChanged();
        }
    });
}
