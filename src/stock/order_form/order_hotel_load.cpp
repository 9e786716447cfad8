// Opening a consumption bill: the order window set up for its command (place word and table,
// captions, check boxes, toolbars, the two per-user settings, a new number and dates, the lists it
// needs, the top-up line and totals), then the bill number, date and maker in the header.
#include "stock/order_form/order_hotel_bill.h"

#include "app/session.h"
#include "core/dates.h"
#include "core/error_block.h"
#include "core/settings_store.h"
#include "core/text_convert.h"
#include "data/grid_apply.h"
#include "data/grid_load.h"
#include "data/grid_totals.h"
#include "data/grid_tree.h"
#include "data/material_line.h"
#include "data/tree_index.h"
#include "forms/control_item.h"
#include "forms/control_items.h"
#include "platform/db/recordset.h"
#include "platform/db/vollex11_conn.h"
#include "platform/grid/flex_grid.h"
#include "records/input/order_code.h"
#include "stock/hotel/cls_hotel.h"
#include "stock/hotel/mdl_hotel.h"
#include "stock/order_form/dlg_order.h"

#include <QCheckBox>
#include <QDateTimeEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolBar>
#include <QTreeWidget>

namespace mdlOrderForm {

HotelBillState::HotelBillState(QObject* parent) : QObject(parent) {
    // HotelStateOf finds the state by this name. The class declares no Q_OBJECT, so the lookup
    // cannot tell its type apart from other QObjects: no other direct child of the window may
    // carry the name.
    setObjectName(QStringLiteral("kdBillState"));
}

// Returns the window's state, building it on the first call and handing back the same object
// afterwards. The kind row is therefore read once per window, and what an opener changes in the
// state (lineModel, tableName, checkOutView) stays for later callers. Without a system database or
// a kind table the text fields stay empty and the numbers keep their defaults.
HotelBillState& HotelStateOf(dlgOrder& w) {
    if (auto* s = w.findChild<HotelBillState*>(QStringLiteral("kdBillState"), Qt::FindDirectChildrenOnly))
        return *s;
    auto* s = new HotelBillState(&w);
    // The kind row's tables and numbering; the window keeps only some of them.
    if (gDbSys && !w.KindTable().isEmpty()) {
        // A table name cannot be bound as a parameter, so it is joined into the text; the ID is
        // bound.
        auto rs = gDbSys->OpenOrRaise(QStringLiteral("Select * From ") + w.KindTable() +
                                          QStringLiteral(" Where ID=?"),
                                      {qlonglong(w.KindID())});
        // Reads one column as trimmed text. A missing row or a column the kind table does not have
        // gives an empty string instead of an error, so kind tables with fewer columns still work.
        auto text = [&](const char* f) {
            const QString name = QString::fromLatin1(f);
            return !rs->EOF_() && rs->FieldIndex(name) >= 0 ? rs->Value(name).toString().trimmed()
                                                            : QString();
        };
        s->tableName = text("TableName");
        s->tableProp = text("TableProp");
        s->tableGroup = text("TableGroup");
        s->tableGroupEx = text("TableGroupEx");
        s->preCode = text("PreCode");
        s->format = text("Format");
        // Empty text converts to 0, which placeColumns takes as "no column layout".
        s->relGridType = text("RelGridType").toInt();
    }
    return *s;
}

// Both results come back through the reference parameters. Variants 21 and 22 ignore the room
// flag; 24 uses it for the table only, so 24 with flag 0 gives 房间 with YL_Hotel.
void PlaceOfVariant(int softID, int isHotel, QString& word, QString& table) {
    const QString room = QStringLiteral("房间"), tag = QStringLiteral("手牌");
    switch (softID) {
    case 21:
        word = room, table = QStringLiteral("Hotel");
        return;
    case 22:
        word = QStringLiteral("餐桌"), table = QStringLiteral("VR_Table");
        return;
    case 24:
        word = room, table = isHotel == 1 ? QStringLiteral("Hotel") : QStringLiteral("YL_Hotel");
        return;
    // Here the flag decides both results: variant 26 with flag 1 gives 房间 and Hotel, with flag 0
    // 手牌 and YL_SP. Values other than 1 count as 0.
    default:
        word = isHotel == 1 ? room : tag;
        table = isHotel == 1 ? QStringLiteral("Hotel") : QStringLiteral("YL_SP");
    }
}

} // namespace mdlOrderForm

namespace hotelload {

using mdlOrderForm::HotelBillState;

// The current time moved by a number of days, fractions allowed: 0.1 is 8,640,000 ms, or 2 h 24
// min. The product is computed in double and cast to 64 bits, so spans of many days do not
// overflow.
QString nowText(double days = 0) {
    const QDateTime now = mdlSystem::Now();
    return FmtDateTime(now.addMSecs(qint64(days * 86400000.0)));
}

// Raises when no account set is open, so the openers can use the reference without a test of their
// own.
vdb::Vollex11Conn& db() {
    if (!gSession.DbConn) vb::Err().Raise(91, QStringLiteral("帐套数据库未打开"));
    return *gSession.DbConn;
}

// The next free number of the table, dated by the window's date picker.
QString newNumber(dlgOrder& w, const HotelBillState& s, const QString& table) {
    // LoadOrderEx puts today into the picker before an opener runs, and the number depends on that
    // order. Without a picker an empty date is passed on.
    const QString date = w.dtpDate ? FmtDate(w.dtpDate->date()) : QString();
    const QString code =
        mdlSystem::GetOrderCodeV(QStringLiteral("BillCode"), table, QString(), 0, s.preCode, s.format, date);
    // Stops the opening here rather than letting the window go on with a blank bill number.
    if (code.isEmpty()) vb::Err().Raise(5, QStringLiteral("无法生成单号"));
    return code;
}

// Openers that fill in bill fields do so before this call, because it works from the bill as it
// stands at that moment. A window without control items is left as it is.
void headerLoad(dlgOrder& w) {
    if (ControlItems* items = w.CtrlItems()) w.Hotel()->SerialControls(true, items);
}

// The font is copied, resized and set back, so the label keeps its family and weight. Openers call
// this again to replace the text LoadOrderEx put there.
void setFlag(dlgOrder& w, const QString& text, int pointSize) {
    if (!w.lblFlag) return;
    w.lblFlag->setText(text);
    QFont f = w.lblFlag->font();
    f.setPointSize(pointSize);
    w.lblFlag->setFont(f);
}

// Accepts null, so the openers can switch widgets without checking whether this window has them.
void show(QWidget* widget, bool on) {
    if (widget) widget->setVisible(on);
}

// The place movers: ">>" and "<<" go together.
void show(const std::array<QPushButton*, 2>& buttons, bool on) {
    for (QPushButton* b : buttons)
        show(b, on);
}

// A key the toolbar does not have is passed over.
void showButton(dlgOrder& w, const char* key, bool on) {
    if (QAction* a = w.ToolButton(QString::fromLatin1(key))) a->setVisible(on);
}

// The consumption buttons of the line toolbar, each added once.
void addLineButtons(dlgOrder& w, bool withPrint) {
    if (!w.tbrRelOper) return;
    struct Button {
        const char* key;
        const char* caption;
    };
    // The flag picks the set: with it there are four buttons, the last for printing; without it
    // three, and the delete button has the shorter caption.
    std::vector<Button> buttons{
        {"Add", "增加消费"}, {"AddLike", "消费退单"}, {"Delete", withPrint ? "删除消费" : "删除"}};
    if (withPrint) buttons.push_back({"PrintNew", "打印"});
    // The bar answers its buttons by key (the window's own dispatch).
    for (const Button& b : buttons) {
        const QString key = QString::fromLatin1(b.key);
        QAction* a = nullptr;
        for (QAction* x : w.tbrRelOper->actions())
            if (x->objectName() == key) a = x;
        // A button already on the bar under this key gets the caption and is shown again, so a
        // repeated call makes no duplicate.
        if (a) {
            a->setText(QString::fromUtf8(b.caption));
            a->setVisible(true);
            continue;
        }
        a = w.tbrRelOper->addAction(QString::fromUtf8(b.caption));
        // The object name is what the search above compares. Without it a second call would not
        // recognise the button and would add another.
        a->setObjectName(key);
        a->setData(key);
        if (key == QLatin1String("PrintNew")) a->setToolTip(QStringLiteral("打印新增加的消费(Ctrl+P)"));
    }
    showButton(w, "relorder", false);
}

// Groups open lazily: the entries of a group (goods or places) arrive when it is first opened.
void loadGoodsTree(dlgOrder& w) {
    if (!w.treeNavigate) return;
    w.treeNavigate->clear();
    w.treeNavigate->setHeaderHidden(true);
    w.treeNavigate->show();
    mdlIndex::LoadIndexEx(w.treeNavigate, db(), nullptr, 0, false, QString());
    // Opening the first group by code makes its entries arrive at once; the other groups stay
    // closed until the user opens them. An empty tree has no first item and is skipped.
    if (QTreeWidgetItem* first = w.treeNavigate->topLevelItem(0)) first->setExpanded(true);
}

// The place list's columns, once.
void placeColumns(dlgOrder& w, const HotelBillState& s) {
    // A "Code" column serves as the sign that the layout is already applied. A negative index
    // means the column is absent.
    if (s.relGridType != 0 && w.grdLeft->ColIndex(QStringLiteral("Code")) < 0)
        mdlGridEx::GridApplyDisp(w.grdLeft, s.relGridType, true, int(w.GetMsgID()));
}

// The places of a query as a tree in the left list; the child query carries only numbers.
void loadPlaceTree(dlgOrder& w, const HotelBillState& s, const QString& top, const QVariantList& params,
                   const QString& child, const QString& parentField = QStringLiteral("ParentID")) {
    // The columns must stand before the rows are loaded into them.
    placeColumns(w, s);
    auto rs = db().OpenOrRaise(top, params);
    mdlGridEx::LoadGridIndexEx(0, s.tableGroupEx, w.grdLeft, db(), rs.get(), child, parentField);
}

// Prepares a new bill on a place: prices and dates are set in the bill first, then shown through
// headerLoad, then the place's own row and the two per-user check boxes are loaded.
void open1162(dlgOrder& w, HotelBillState& s, clsHotel& h) {
    s.lineModel = 3;
    if (h.State == 2) {
        // In state 2 the deposit and day prices are read again from the place with this code. They
        // must be in the bill before the deposit and price are worked out below. A code that is no
        // longer found stops the opening.
        auto own = mdlHotel::GetHotelByCode(h.Code, s.tableGroupEx, QStringLiteral("Code"));
        if (!own) vb::Err().Raise(3021, QStringLiteral("预订的%1[%2]不存在").arg(s.placeWord, h.Code));
        h.PriceYJ = own->PriceYJ;
        h.PriceDay = own->PriceDay;
    }
    h.BillCode = newNumber(w, s, s.tableName);
    h.BillDate = nowText();
    h.EndDate = nowText(1);
    if (h.IsHotel != 0 || gSoftID == 21) {
        h.YZDays = 1;
        // One day is assumed, so the first deposit equals PriceYJ: a PriceYJ of 200 gives 1 × 200
        // = 200.
        h.YJMoney = h.YZDays * h.PriceYJ;
    }
    // The day price applies only in variant 21 with HourJF at 0; all other cases start from the
    // hour price. With Agio 1 below, the price begins equal to the original one.
    h.OriginPrice = gSoftID != 21 || h.HourJF != 0 ? h.PriceHour : h.PriceDay;
    h.Price = h.OriginPrice;
    h.Agio = 1;
    h.CusCount = 1;
    headerLoad(w);
    show(w.grdLeft, false);
    if (w.treeNavigate) mdlIndex::LoadIndexEx(w.treeNavigate, db(), nullptr, 0, false, QString());
    mdlHotel::LoadHotelInfo(
        w.grdPage, db(), QStringLiteral("Select * From ") + s.tableGroupEx + QStringLiteral("  Where Code=?"),
        {h.Code});
    if (gSoftID == 22 || gSoftID == 24 || gSoftID == 26 || gSoftID == 27 || gSoftID == 29) {
        w.chkRelOper->setText(QStringLiteral("开单后立即增加消费"));
        w.chkRelOper->show();
        w.mlngRelOper = mdlReg::GetRegSetting(QStringLiteral("chkRelOper1162"), 1).toInt();
        w.chkRelOper->setChecked(w.mlngRelOper == 1);
        // Reduces the stored setting to 0 or 1 by way of the box: a stored 2 leaves the box
        // unticked and becomes 0.
        w.mlngRelOper = w.chkRelOper->isChecked() ? 1 : 0;
    }
    w.chkPrintOrder->setText(QStringLiteral("开单后立即打印单据"));
    w.chkPrintOrder->show();
    // Unlike the setting above, this key is built by the window's SettingKey instead of being a
    // fixed name.
    const long print = mdlReg::GetRegSetting(w.SettingKey(QStringLiteral("chkPrintOrder")), 0).toInt();
    w.chkPrintOrder->setChecked(print == 1);
    w.SetPrintOrder(print);
}

void open1163(dlgOrder& w, HotelBillState& s, clsHotel& h) {
    s.lineModel = 3;
    // With FlagF 3 the bill keeps the number, dates and head count it came with. Otherwise it is
    // started new, running from one day ahead to two days ahead.
    if (h.FlagF != 3) {
        h.BillCode = newNumber(w, s, s.tableName);
        h.BillDate = nowText();
        h.BeginDate = nowText(1);
        h.EndDate = nowText(2);
        // 1.2 days is 28 h 48 min from now, for variants 21 and 29; 0.02 days is 28 min 48 s, for
        // the others.
        h.RemainTimes = nowText(gSoftID == 21 || gSoftID == 29 ? 1.2 : 0.02);
        h.CusCount = 1;
    }
    headerLoad(w);
    // Order type 2 shows the row from the bill table, other types the row from the place table.
    // Both are looked up by the same Code.
    const QString table = h.OrderType == 2 ? s.tableName : s.tableGroupEx;
    auto rs = db().OpenOrRaise(QStringLiteral("Select * From ") + table + QStringLiteral(" Where Code=?"),
                               {h.Code});
    mdlGridEx::LoadGridByRs(w.grdPage, rs.get(), true);
    show(w.grdLeft, false);
    if (w.treeNavigate) mdlIndex::LoadIndexEx(w.treeNavigate, db(), nullptr, 0, false, QString());
}

void open1164(dlgOrder& w, HotelBillState& s, clsHotel& h) {
    show(w.tbrTop[1], true);
    showButton(w, "SaveAdd", false);
    showButton(w, "JZ", true);
    show(w.chkShowCode, true);
    show(w.chkShowFZInPut, true);
    addLineButtons(w, true);
    show(w.grdLeft, false);
    show(w.tbrProp, false);
    show(w.tbrRelOper, true);
    setFlag(w, s.placeWord + QStringLiteral("号：") + h.Code, 11);
    // The add-consumption window starts from the bill without its top-up line. A failed total is
    // logged by the total itself; the window goes on.
    vdb::RunInTransaction(db(), [&] {
        // The line must go before CalcHotel runs, or the total would still contain it. Sharing one
        // transaction keeps the stored lines and the stored total in step.
        if (gSoftID == 21 || gSoftID == 22 || gSoftID == 24) mdlHotel::DelMinConsumeLine(h, &db());
        mdlHotel::CalcHotel(h.BillCode, &h, &db());
    });
    headerLoad(w);
    // Loaded after the transaction so that the grid shows the lines without the removed one. The
    // sum grid is built from this grid and therefore comes next.
    mdlHotel::LoadPropMtlRs(w.grdPage, s.tableProp, h.BillCode, true);
    mdlGridEx::LoadDetailGridByRs(w.grdPage, w.grdSum);
    loadGoodsTree(w);
}

void open1165(dlgOrder& w, HotelBillState& s, clsHotel& h) {
    h.YJMoney = 0;
    h.XZDays = 0;
    // The number is drawn from the deposit table Hotel_YJGL, not from the kind row's table as in
    // the other openers.
    h.BillCode = newNumber(w, s, QStringLiteral("Hotel_YJGL"));
    h.TotalPrice = 0;
    headerLoad(w);
}

// The places of the check-out: the main place in use with every place joined to it, whatever their
// state; when the main place is not in use, the place itself (in use) with the places joined to it.
// The place tables carry no child flag, so the joined places are read with their top place.
void loadCheckOutPlaces(dlgOrder& w, HotelBillState& s, clsHotel& h) {
    // Example: place 12 is joined to 5. If 5 is in use, 5 and the places joined to it are listed.
    // If not, and 12 is in use, 12 and those joined to it are listed. If neither is, the list
    // stays empty.
    const int mainID = h.ParentID != 0 ? h.ParentID : h.ID;
    const QString child = QStringLiteral("Select * From ") + s.tableGroupEx + QStringLiteral(" ");
    const auto inUse = [&](int id) {
        return !db()
                    .OpenOrRaise(QStringLiteral("Select ID From ") + s.tableGroupEx +
                                     QStringLiteral(" Where State=1 And ID=?"),
                                 {id})
                    ->EOF_();
    };
    int top = mainID;
    if (!inUse(top)) {
        top = h.ID;
        // When the place is its own main place it has just been tested, so there is nothing
        // further to try.
        if (top == mainID || !inUse(top)) return;
    }
    const QString sql = QStringLiteral("Select * From ") + s.tableGroupEx +
                        QStringLiteral(" Where ID=? Or ParentID=? Order By ParentID,ObjID,OrderNo ");
    // The place itself stands at the top even when joined: its main place is not listed.
    if (top == mainID)
        loadPlaceTree(w, s, sql, {top, top}, child);
    else
        loadPlaceTree(w, s, sql, {top, top}, child, QStringLiteral("ParentID_"));
}

// Builds the check-out in a fixed order: decide whether the bill is still open, fill the left list
// with places or settlement rows, gather the consumption lines of the listed bills, and only then
// give an open bill its new ID and number.
void open1166(dlgOrder& w, HotelBillState& s, clsHotel& h) {
    s.checkOutView = 1;
    w.chkRelOper->setText(QStringLiteral("结帐后立刻打印账单"));
    w.chkRelOper->show();
    w.mlngRelOper = mdlReg::GetRegSetting(QStringLiteral("chkRelOper1166"), 0).toInt();
    w.chkRelOper->setChecked(w.mlngRelOper == 1);
    w.mlngRelOper = w.chkRelOper->isChecked() ? 1 : 0;
    show(w.frameFkType, true);
    show(w.cmdSelect, false);
    setFlag(w, w.lblFlag ? w.lblFlag->text() : QString(), 9);
    if (QAction* ok = w.ToolButton(QStringLiteral("OK"))) ok->setText(QStringLiteral("结账"));
    // FlagF is settled from the text state first, because the branch below and the numbering
    // further down both test it. A 挂账 bill keeps the FlagF it came with.
    if (h.JSState.isEmpty()) h.FlagF = 0;
    if (h.JSState == QStringLiteral("已结账")) h.FlagF = 3;
    if (h.JSState != QStringLiteral("挂账") && h.FlagF != 3) {
        loadCheckOutPlaces(w, s, h);
        const QString view = s.tableGroupEx;
        // A failed total is logged by the total itself; the window goes on.
        vdb::RunInTransaction(db(), [&] {
            // Totals are brought up to date before the comparison with the minimum. Example with a
            // minimum of 300: goods of 280 and an old top-up of 40 make 320, so the line is
            // removed; the new total of 280 is below 300, so the second test writes a fresh line.
            // A total of exactly 300 changes nothing.
            mdlHotel::CalcHotels(&h, true, view, &db());
            if (gSoftID == 21 || gSoftID == 22 || gSoftID == 24 || gSoftID == 29) {
                if (h.TotalPrice > h.MinConsume) {
                    mdlHotel::DelMinConsumeLine(h, &db());
                    // The totals without the removed line, so the window never shows the old amount.
                    mdlHotel::CalcHotels(&h, true, view, &db());
                }
                // Tests the total as recalculated after a removal, so this must stay a separate
                // test and not become an else branch.
                if (h.TotalPrice < h.MinConsume) {
                    mdlHotel::SaveMinConsumeLine(h, &db());
                    mdlHotel::CalcHotels(&h, true, view, &db());
                }
            }
        });
        setFlag(w, QStringLiteral("消费金额：") + mdlConvert::NumberText(h.TotalSumHK), 9);
    } else {
        if (w.chkFkType[1]) w.chkFkType[1]->setEnabled(false);
        placeColumns(w, s);
        // The rows are found by the bill's existing number, which is why a new one may be drawn
        // only further down.
        auto rs =
            db().OpenOrRaise(QStringLiteral("Select * From Hotel_BKKD Where RelBillCode=?"), {h.BillCode});
        mdlGridEx::LoadGridByRs(w.grdLeft, rs.get(), true);
        setFlag(w, QStringLiteral("结账单号：") + h.BillCode, 9);
        // Cleared only after it has chosen the branch, and before headerLoad shows the bill.
        h.JSState.clear();
    }
    // Emptied once before the loop, since the lines of several bills are collected in this one
    // grid. If the list has no BillCode column the loop does not run and the grid stays empty.
    w.grdPage->SetRows(w.grdPage->FixedRows());
    const int codeCol = w.grdLeft->ColIndex(QStringLiteral("BillCode"));
    for (int r = w.grdLeft->FixedRows(); codeCol >= 0 && r < w.grdLeft->Rows(); ++r)
        mdlHotel::LoadPropMtlRs(w.grdPage, QStringLiteral("v_HotelXF"), w.grdLeft->TextMatrix(r, codeCol),
                                false);
    // Summed after the loop so that the totals cover the lines of all listed bills.
    mdlGridEx::LoadDetailGridByRs(w.grdPage, w.grdSum);
    // A settled bill keeps its ID and number, and its total is opened for editing. Any other bill,
    // 挂账 included, gets a new ID and number for the settlement about to be written.
    if (h.FlagF == 3) {
        if (ControlItem* total =
                w.CtrlItems() ? w.CtrlItems()->GetItem(QStringLiteral("TotalPrice")) : nullptr) {
            if (auto* box = qobject_cast<QLineEdit*>(total->mCtrl.data())) box->setReadOnly(false);
            total->SetEnabled(true);
        }
    } else {
        h.ID = mdlIndex::GetNewID(db(), s.tableName);
        h.BillCode = newNumber(w, s, s.tableName);
    }
    if (w.chkBCard) w.chkBCard->setText(QStringLiteral("结账时自动退房卡"));
    headerLoad(w);
    // Choosing a place shows its lines only; a main place with joined places shows them all.
    QPointer<dlgOrder> win(&w);
    // Connected after the lists are filled, so the loading itself does not trigger the filter. The
    // window as context object ends the connection when it is destroyed.
    QObject::connect(
        w.grdLeft, &vgrid::FlexGrid::AfterRowColChange, &w, [win](int oldRow, int, int newRow, int) {
            // Moving between columns of the same row leaves the filter as it is.
            if (!win || oldRow == newRow) return;
            vgrid::FlexGrid* left = win->grdLeft;
            if (newRow < left->FixedRows() || newRow >= left->Rows()) return;
            const int idCol = left->ColIndex(QStringLiteral("ID")),
                      parentCol = left->ColIndex(QStringLiteral("ParentID"));
            const int billCol = left->ColIndex(QStringLiteral("BillCode"));
            bool hasJoined = false;
            // A place counts as having joined places when another row's ParentID equals its ID,
            // compared as cell text. Choosing the row with ID 5 while another row has ParentID 5
            // passes no bill code, so the lines stay unfiltered.
            if (idCol >= 0 && parentCol >= 0)
                for (int r = left->FixedRows(); r < left->Rows(); ++r)
                    if (r != newRow && left->TextMatrix(r, parentCol) == left->TextMatrix(newRow, idCol))
                        hasJoined = true;
            mdlHotel::UpdateGridShow(
                win->grdPage, hasJoined || billCol < 0 ? QString() : left->TextMatrix(newRow, billCol));
        });
}

// Serves 1167 with merge set and 1168 without. Both list main places in use (State 1, ParentID 0)
// with their joined places; merging leaves out the window's own place, which cannot be joined to
// itself.
void openJoin(dlgOrder& w, HotelBillState& s, clsHotel& h, bool merge) {
    // Changes the window's kept state, so whatever reads tableName afterwards gets YL_Hotel too.
    if (h.IsHotel == 0 && gSoftID == 24) s.tableName = QStringLiteral("YL_Hotel");
    if (merge) headerLoad(w);
    show(w.cmdSelect, true);
    show(w.grdLeft, true);
    show(w.treeNavigate, false);
    if (merge) {
        show(w.lblFlag, false);
        loadPlaceTree(w, s,
                      QStringLiteral("Select * From ") + s.tableGroupEx +
                          QStringLiteral(" Where State=1 And ParentID=0 And Code<>? Order By ObjID,OrderNo "),
                      {h.Code}, QStringLiteral("Select * From ") + s.tableGroupEx);
    } else {
        loadPlaceTree(w, s,
                      QStringLiteral("Select * From ") + s.tableGroupEx +
                          QStringLiteral(" Where State=1 And ParentID=0 Order By ObjID,OrderNo "),
                      {}, QStringLiteral("Select * From ") + s.tableGroupEx);
        mdlGridEx::GridDelNoChild(w.grdLeft);
        // Must follow the call above that shows both movers, which would bring this one back.
        show(w.cmdSelect[1], false);
    }
}

void open1171(dlgOrder& w, HotelBillState& s, clsHotel& h) {
    // Replaces the plain place label with the original place and its type. The bill's fields are
    // not sent to the controls in this opener.
    setFlag(w,
            QStringLiteral("原") + s.placeWord + QStringLiteral("号：") + h.Code + QStringLiteral("类型：") +
                h.GroupName,
            9);
    if (w.lblTipMsg) {
        // Only order type 2110 shows the hint about prices when changing places.
        w.lblTipMsg->setVisible(w.OrderType() == 2110);
        w.lblTipMsg->setText(QStringLiteral(
            "注意：调换同类型房间时，房价更改无效！\r\n类型不同时，不输入房价则目标房价同原房间相同！"));
    }
}

// Starts a bill without a place: the place label is cleared, and a new number and times are set
// before the header is shown. The end time is 0.1 days, or 2 h 24 min, after the start.
void open1180(dlgOrder& w, HotelBillState& s, clsHotel& h) {
    if (QAction* ok = w.ToolButton(QStringLiteral("OK"))) ok->setText(QStringLiteral("开始结账"));
    showButton(w, "Save", true);
    addLineButtons(w, false);
    show(w.grdLeft, false);
    show(w.tbrProp, false);
    show(w.tbrRelOper, true);
    setFlag(w, QString(), 11);
    s.lineModel = 1;
    h.BillCode = newNumber(w, s, s.tableName);
    h.BillDate = nowText();
    h.BeginDate = nowText();
    h.EndDate = nowText(0.1);
    headerLoad(w);
    loadGoodsTree(w);
}

void open1194(dlgOrder& w, HotelBillState& s, clsHotel& h) {
    s.lineModel = 2;
    showButton(w, "Audit", false);
    // ID and number are both taken before the header is loaded, so the controls show the new bill.
    h.ID = mdlIndex::GetNewID(db(), s.tableName);
    h.BillCode = newNumber(w, s, s.tableName);
    headerLoad(w);
}

} // namespace hotelload

// Does the set-up shared by the commands, lets the command's opener do its part, then writes the
// results to the header. The order matters: openers rely on the date, place word and tree table
// set here. The flag argument is not used.
void mdlOrderForm::HotelBill::LoadOrderEx(dlgOrder& w, long) {
    using namespace hotelload;
    const long msg = w.GetMsgID();
    // A raise from an opener leaves this block at once, so the steps after the switch are skipped.
    ErrorBlock(&w, "LoadOrderEx", QStringLiteral("MSGID=") + QString::number(msg), [&] {
        clsHotel* bill = w.Hotel();
        if (!bill) vb::Err().Raise(91, QStringLiteral("没有账单"));
        clsHotel& h = *bill;
        HotelBillState& s = HotelStateOf(w);
        show(w.chkFZUnit, false);
        if (w.dtpDate) {
            // Set even though the picker is hidden next: newNumber takes its date from here.
            w.dtpDate->setDate(mdlSystem::Today());
            w.dtpDate->hide();
        }
        // The default for commands whose opener chooses no line model; it also resets a value kept
        // from an earlier load.
        s.lineModel = 1;
        if (w.lblDate) {
            w.lblDate->setText(QStringLiteral("时间:\r") + nowText());
            w.lblDate->setWordWrap(true);
            w.lblDate->setMinimumHeight(w.lblDate->fontMetrics().height() * 2);
        }
        show(w.chkShowFZInPut, false);
        // The room flag has to be set before the place is worked out. In variant 26 it turns 手牌
        // and YL_SP into 房间 and Hotel.
        if (msg == 1163 && (gSoftID == 26 || gSoftID == 27 || gSoftID == 29)) {
            h.IsHotel = 1;
            w.SetKDModal(1);
        }
        PlaceOfVariant(gSoftID, h.IsHotel, s.placeWord, s.placeTable);
        setFlag(w, s.placeWord + QStringLiteral("号：") + h.Code, 11);
        // The tree must know its table before an opener loads it.
        if (w.treeNavigate && !s.tableGroup.isEmpty()) mdlIndex::SetTreeTable(w.treeNavigate, s.tableGroup);
        switch (msg) {
        case 1162:
            open1162(w, s, h);
            break;
        case 1163:
            open1163(w, s, h);
            break;
        case 1164:
            open1164(w, s, h);
            break;
        case 1165:
            open1165(w, s, h);
            break;
        case 1166:
            open1166(w, s, h);
            break;
        case 1167:
            openJoin(w, s, h, true);
            break;
        case 1168:
            openJoin(w, s, h, false);
            break;
        case 1171:
            open1171(w, s, h);
            break;
        case 1173:
            headerLoad(w);
            break;
        case 1180:
            open1180(w, s, h);
            break;
        case 1194:
            open1194(w, s, h);
            break;
        // A command not listed gets the shared set-up and the header fields only.
        default:
            break;
        }
        // Applied after the switch because the openers choose the model. The number and date boxes
        // below wait for the same reason: openers may have drawn new ones.
        w.SetPropType(s.lineModel);
        if (w.txtCode) w.txtCode->setText(h.BillCode);
        if (w.txtBillDate) w.txtBillDate->setText(h.BillDate);
        if (auto* label = w.findChild<QLabel*>(QStringLiteral("lblBillDate")))
            label->setText(QStringLiteral("制单时间"));
        // The maker becomes the current user even on an existing bill. This comes after the
        // openers' headerLoad, so the box is filled by hand.
        h.BillMan = gSession.UserName;
        if (w.txtBillMan) w.txtBillMan->setText(h.BillMan);
    });
}
