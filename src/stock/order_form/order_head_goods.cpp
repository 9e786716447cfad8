// The order window's goods entry besides the barcode box: the goods tree (groups open to show their
// goods, a double-click adds one) and the quick-entry boxes (code, quantity, price and Enter).
#include "app/session.h"
#include "app/user_settings.h"
#include "core/not_available.h"
#include "data/material_line.h"
#include "data/pop_code_list.h"
#include "data/tree_index.h"
#include "forms/control_items.h"
#include "forms/field_values.h"
#include "forms/field_widgets.h"
#include "platform/db/db_error.h"
#include "platform/db/vollex11_conn.h"
#include "platform/grid/flex_grid.h"
#include "stock/hotel/cls_hotel.h"
#include "stock/hotel/mdl_hotel.h"
#include "stock/order_form/dlg_order.h"
#include "stock/order_form/order_head.h"

#include <QAction>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QToolBar>
#include <QTreeWidget>
#include <limits>

namespace {

// Hands Enter in a box to its handler, which may swallow it (key code 0); other keys pass.
class EnterKeys : public QObject {
public:
    EnterKeys(QObject* parent, std::function<void(QObject*, int&)> handler)
        : QObject(parent), m_handler(std::move(handler)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() != QEvent::KeyPress) return false;
        auto* k = static_cast<QKeyEvent*>(e);
        if (k->key() != Qt::Key_Return && k->key() != Qt::Key_Enter) return false;
        int key = 13;
        m_handler(watched, key);
        return key == 0;
    }

private:
    std::function<void(QObject*, int&)> m_handler;
};

} // namespace

void dlgOrder::connectEntryEvents() {
    auto* keys = new EnterKeys(this, [this](QObject* box, int& key) {
        if (box == txtCLCode)
            txtCLCode_KeyPress(key);
        else if (box == txtAmount)
            txtAmount_KeyPress(key);
        else if (box == txtPrice)
            txtPrice_KeyPress(key);
        else if (box == txtBarCode)
            txtBarCode_KeyPress(key);
    });
    for (QLineEdit* box : {txtCLCode, txtAmount, txtPrice, txtBarCode})
        box->installEventFilter(keys);
    // A pasted list of codes may be long: the box's default limit would cut it off unseen.
    txtBarCode->setMaxLength(std::numeric_limits<int>::max());
    // The name and unit only show the goods found: Enter in the code box goes on to the quantity.
    txtCLName->setReadOnly(true);
    for (QWidget* w : std::initializer_list<QWidget*>{txtCLName, cmbUnit, cmdBrow})
        w->setFocusPolicy(Qt::ClickFocus);
    setTabOrder(txtCLCode, txtAmount);
    setTabOrder(txtAmount, txtPrice);

    connect(treeNavigate, &QTreeWidget::itemExpanded, this,
            [this](QTreeWidgetItem* n) { treeNavigate_Expand(n); });
    connect(treeNavigate, &QTreeWidget::itemDoubleClicked, this, [this] { treeNavigate_DblClick(); });
    connect(treeNavigate, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem* n) { treeNavigate_NodeClick(n); });
    disconnect(cmdBrow, &QPushButton::clicked, this, nullptr);
    connect(cmdBrow, &QPushButton::clicked, this, [this] { cmdBrow_Click(); });
}

void dlgOrder::setupHeaderEvents() {
    ControlItems* items = mCtrlItems.get();
    if (!items) return;
    connect(items, &ControlItems::KeyPress, this,
            [this](ControlItem* i, int& k) { mCtrlItems_KeyPress(i, k); });
    connect(items, &ControlItems::Click, this, [this](ControlItem* i) { mCtrlItems_Click(i); });
    connect(items, &ControlItems::GotFocus, this, [this](ControlItem* i) { mCtrlItems_GotFocus(i); });
    connect(items, &ControlItems::LostFocus, this, [this](ControlItem* i) { mCtrlItems_LostFocus(i); });
    connect(items, &ControlItems::UpClick, this, [this](ControlItem* i) { mCtrlItems_UpClick(i); });
    connect(items, &ControlItems::DownClick, this, [this](ControlItem* i) { mCtrlItems_DownClick(i); });
    connect(items, &ControlItems::Change, this, [this](ControlItem* i) { mCtrlItems_Change(i); });
    connect(items, &ControlItems::Validate, this,
            [this](ControlItem* i, bool& c) { mCtrlItems_Validate(i, c); });
    LoadGoodsTree();
}

// ---- goods tree ----

void dlgOrder::LoadGoodsTree() {
    treeNavigate->clear();
    const bool goodsKind = mlngPropType == 1 && !mstrTableGroup.isEmpty() && gSession.DbConn;
    treeNavigate->setVisible(goodsKind);
    grdLeft->setVisible(!goodsKind);
    if (!goodsKind) return;
    treeNavigate->setHeaderHidden(true);
    mdlIndex::SetTreeTable(treeNavigate, mstrTableGroup);
    mdlIndex::LoadIndexEx(treeNavigate, *gSession.DbConn, nullptr, 0, false, QString());
}

void dlgOrder::treeNavigate_Expand(QTreeWidgetItem* node) {
    if (!node || !gSession.DbConn || !mdlIndex::IsUnloaded(node)) return;
    vdb::Vollex11Conn& conn = *gSession.DbConn;
    // A group's goods come first, then its sub-groups; both only on its first opening. A
    // consumption kind's second table holds its places, so its goods come from the goods table
    // and a place group's entries are its places.
    const bool goodsGroups = mstrTableGroup.compare(QLatin1String("pub_cjgroup"), Qt::CaseInsensitive) == 0;
    if (goodsGroups && (mbKDMode || !mstrTableGroupEx.isEmpty()))
        mdlIndex::LoadIndexChild(treeNavigate, conn, mbKDMode ? QStringLiteral("Pub_CJB") : mstrTableGroupEx,
                                 QStringLiteral("GroupID"), node, mlngShowCode != 0, QStringLiteral("Name"),
                                 QStringLiteral("SalePrice"));
    else if (mbKDMode && !mstrTableGroupEx.isEmpty())
        mdlIndex::LoadIndexChild(treeNavigate, conn, mstrTableGroupEx, QStringLiteral("ObjID"), node,
                                 mlngShowCode != 0, QStringLiteral("Name"));
    mdlIndex::LoadIndexEx(treeNavigate, conn, node, 0, false, QString());
}

void dlgOrder::treeNavigate_NodeClick(QTreeWidgetItem*) {}

void dlgOrder::treeNavigate_DblClick() {
    QTreeWidgetItem* node = treeNavigate->currentItem();
    if (!node || !mdlIndex::NodeKey(node).endsWith(QLatin1Char('C'))) return;
    const QString text = node->text(0);
    const QString code = text.contains(QLatin1Char('|')) ? text.section(QLatin1Char('|'), 0, 0)
                                                         : mdlIndex::NodeTag(node).toString();
    if (mbKDMode) {
        kdTreePick(code);
        return;
    }
    if (mlngPropType != 1) return;
    MtlPtr goods;
    vdb::SkipFailure(
        [&] { goods = mdlMtl::GetMtlByKey(code, mlngBusinessType, QString(), QStringLiteral("Code")); });
    if (!goods || goods->Code.isEmpty()) return;
    if (goods->MtlType == 1) {
        mstrPickField = QStringLiteral("js");
        mcZZCXMtl = goods->Clone();
        if (const auto& tech = mdlOrderForm::HeaderPickerLinks().technician) tech(this);
    } else if (goods->MtlType == 2) {
        // Rooms are billed in the room mode, which this window does not run.
        mstrPickField = QStringLiteral("fj");
        mcZZCXMtl = goods->Clone();
    } else {
        goods->Amount = 1;
        vdb::SkipFailure([&] { InsertMtl(*goods); });
        vdb::SkipFailure([&] { CalcOrderMtlPrice(); });
    }
}

// A consumption bill takes a place of the tree as a room line at its own price, anything
// else as goods at the sale price.
void dlgOrder::kdTreePick(const QString& code) {
    if (!mcHotel || code.isEmpty()) return;
    if (mbLocked) {
        MsgBox(QStringLiteral("单据已锁定，不能增加商品！"), vbExclamation);
        return;
    }
    if (auto place = mdlHotel::GetHotelByCode(code, mstrTableGroupEx, QStringLiteral("Code"))) {
        clsMtl line;
        line.Code = place->Code;
        line.name = QStringLiteral("房间费");
        line.GroupName = place->GroupName;
        line.Amount = 1;
        line.IsRoom = 1;
        line.MtlType = 2;
        line.HourJF = place->HourJF;
        line.SetAgio(mcHotel->Agio == 0 ? 1 : mcHotel->Agio);
        line.SetOriginPrice(gSoftID != 21 || place->HourJF != 0 ? place->PriceHour : place->PriceDay);
        InsertMtl(line);
        return;
    }
    MtlPtr goods = mdlMtl::GetMtlByKey(code, 2, QString(), QStringLiteral("Code"));
    if (!goods || goods->Code.isEmpty()) {
        MsgBox(QStringLiteral("没有找到编码为[%1]的商品或房间！").arg(code), vbExclamation);
        return;
    }
    goods->Amount = 1;
    InsertMtl(*goods);
}

// ---- quick entry ----

void dlgOrder::txtCLCode_KeyPress(int& KeyAscii) {
    if (KeyAscii != 13) return;
    KeyAscii = 0;
    for (;;) {
        MtlPtr goods = mdlMtl::GetMtlByKey(txtCLCode->text(), 1, mcOrder ? mcOrder->Customer : QString(),
                                           QStringLiteral("Code"));
        cmbUnit->setEditText(goods->Unit);
        if (cmbUnit->isEditable() == false) {
            cmbUnit->clear();
            if (!goods->Unit.isEmpty()) cmbUnit->addItem(goods->Unit);
        }
        txtCLName->setText(goods->name);
        txtPrice->setText(QString::number(mlngInOutType == 1 ? goods->CostPrice : goods->SalePrice));
        txtAmount->clear();
        if (!goods->Code.isEmpty()) {
            moveFocusOn(txtCLCode);
            return;
        }
        QString code = txtCLCode->text();
        if (!mdlGridEx::ShowPopCodeListByTextBox(txtCLCode, code, txtCLCode->text())) return;
        txtCLCode->setText(code);
    }
}

void dlgOrder::txtAmount_KeyPress(int& KeyAscii) {
    if (KeyAscii != 13) return;
    KeyAscii = 0;
    if (gSettings.KeyEnter != 0) {
        txtPrice->clear();
        moveFocusOn(txtAmount);
        return;
    }
    InsertMtlByInput();
    txtCLCode->clear();
    txtCLCode->setFocus();
}

void dlgOrder::txtPrice_KeyPress(int& KeyAscii) {
    if (KeyAscii != 13) return;
    KeyAscii = 0;
    InsertMtlByInput();
    txtCLCode->clear();
    txtCLCode->setFocus();
}

void dlgOrder::InsertMtlByInput() {
    QString code = txtCLCode->text();
    if (!mdlMtl::IsExistMtlCode(code)) {
        QString picked = code;
        if (mdlGridEx::ShowPopCodeListByTextBox(txtCLCode, picked, code)) {
            code = picked;
            txtCLCode->setText(code);
        }
    }
    MtlPtr line = mdlMtl::GetMtlByKey(code, mlngBusinessType, mcOrder ? mcOrder->Customer : QString(),
                                      QStringLiteral("Code"));
    if (line->Code.isEmpty()) return;
    line->Amount = mdlControl::VbVal(txtAmount->text());
    const double price = mdlControl::VbVal(txtPrice->text());
    // The price is the kind the box showed: cost on stock-in kinds, sale on the others.
    line->SetOriginPrice(price);
    if (mlngInOutType == 1)
        line->CostPrice = price;
    else
        line->SalePrice = price;
    line->UpdatePrice(price);
    line->BarCode = txtBarCode->text();
    InsertMtl(*line);
    CalcOrderMtlPrice();
}

// The quantity command reads the goods type of the current line and changes nothing: the
// quantity itself is edited in its cell.
void dlgOrder::ProcEditAmount() {
    const int row = grdPage->Row();
    if (row < grdPage->FixedRows() || row >= grdPage->Rows()) return;
    auto line = std::dynamic_pointer_cast<clsMtl>(mdlGridEx::RowRecordOf(grdPage, row));
    [[maybe_unused]] const int type = line ? line->MtlType : 0;
}
