/*
 * Shows the price figures of a goods line and recalculates them by editing a clone. Init makes the
 * clone, showing the dialog fills the boxes from it, and an edited box passes its number to the
 * clone, after which all boxes are refilled. m_pending links these steps: it holds the box the
 * user typed in until applyBox takes it or a refill clears it. The caller reads mRet after the
 * dialog has closed.
 */
#include "stock/dlg_price.h"

#include "app/sys_parms.h"
#include "app/window_placement.h"
#include "core/msg_box.h"
#include "core/text_convert.h"
#include "platform/db/db_error.h"
#include "platform/vb/vb_error.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>
#include <array>

namespace {

QString priceBoxText(double v, int places) {
    return mdlConvert::NumberText(mdlConvert::RoundEven(v, places));
}

} // namespace

dlgPrice::dlgPrice(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("dlgPrice"));
    setWindowTitle(QStringLiteral("材料单价"));
    auto label = [this](const char* name, const char* caption) {
        auto* l = new QLabel(QString::fromUtf8(caption), this);
        l->setObjectName(QLatin1String(name));
        return l;
    };
    auto box = [this](const char* name, bool editable) {
        auto* t = new QLineEdit(this);
        t->setObjectName(QLatin1String(name));
        t->setReadOnly(!editable); // read-only boxes still take the focus
        if (editable) {
            // textEdited is sent for the user's typing but not for setText, so a refill by
            // ShowMtlPrice marks no box as pending.
            connect(t, &QLineEdit::textEdited, this, [this, t] { m_pending = t; });
            connect(t, &QLineEdit::editingFinished, this, [this, t] { applyBox(t); });
        }
        return t;
    };
    lblName = label("lblName", "商品名称：");
    lblUnit = label("lblUnit", "单位：");
    lblCess = label("lblCess", "税率：");
    lblAmount = label("lblAmount", "数量：");
    lblPrice = label("lblPrice", "含税单价：");
    lblOriginPrice = label("lblOriginPrice", "原始单价：");
    lblHK = label("lblHK", "货款：");
    lblAgio = label("lblAgio", "折扣比例：");
    lblSumCess = label("lblSumCess", "税款：");
    lblCJPrice = label("lblCJPrice", "成交单价：");
    lblSumP = label("lblSumP", "价税合计：");
    txtName = box("txtName", false);
    txtUnit = box("txtUnit", false);
    txtCess = box("txtCess", true);
    txtAmount = box("txtAmount", false);
    txtPrice = box("txtPrice", true);
    txtOriginPrice = box("txtOriginPrice", true);
    txtHK = box("txtHK", false);
    txtAgio = box("txtAgio", true);
    txtSumCess = box("txtSumCess", false);
    txtCJPrice = box("txtCJPrice", true);
    txtSumP = box("txtSumP", false);
    cmdOK = new QPushButton(QStringLiteral("确定(&Y)"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setDefault(true);
    cmdCancel = new QPushButton(QStringLiteral("取消(&C)"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    // Buttons in a dialog are auto-default; without this, Cancel would answer the Return key
    // whenever it has the focus.
    cmdCancel->setAutoDefault(false);

    auto* grid = new QGridLayout;
    grid->addWidget(lblName, 0, 0);
    grid->addWidget(txtName, 0, 1, 1, 3);
    const std::array<std::array<QWidget*, 4>, 5> rows{{
        {lblUnit, txtUnit, lblCess, txtCess},
        {lblAmount, txtAmount, lblPrice, txtPrice},
        {lblOriginPrice, txtOriginPrice, lblHK, txtHK},
        {lblAgio, txtAgio, lblSumCess, txtSumCess},
        {lblCJPrice, txtCJPrice, lblSumP, txtSumP},
    }};
    // Grid row 0 holds the name across three columns, so rows[0] lands in grid row 1.
    for (int r = 0; r < int(rows.size()); ++r)
        for (int c = 0; c < 4; ++c)
            grid->addWidget(rows[r][c], r + 1, c);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);
    auto* all = new QVBoxLayout(this);
    all->addLayout(grid);
    all->addLayout(buttons);

    QWidget* const order[] = {txtUnit, txtAmount,  txtCess, txtPrice,  txtOriginPrice, txtAgio, txtCJPrice,
                              txtHK,   txtSumCess, txtSumP, cmdCancel, cmdOK,          txtName};
    // setTabOrder puts its second widget right after its first, so the chain is built pair by pair
    // from the front.
    for (size_t i = 0; i + 1 < std::size(order); ++i)
        setTabOrder(order[i], order[i + 1]);

    connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
    connect(cmdCancel, &QPushButton::clicked, this, [this] { reject(); });
}

// Belongs before the showing: Form_Load fills the boxes from the clone, or from an empty line when
// there is none.
void dlgPrice::Init(clsMtl& line) {
    mcMtl = line.Clone();
}

void dlgPrice::showEvent(QShowEvent* e) {
    // A spontaneous show comes from the window system, for instance when a minimised window is
    // restored; loading again then would overwrite a text still being typed.
    if (!e->spontaneous()) Form_Load();
    QDialog::showEvent(e);
}

void dlgPrice::Form_Load() {
    mRet = 2;
    if (!mcMtl) mcMtl = std::make_shared<clsMtl>();
    ShowMtlPrice();
    vdb::SkipFailure([&] { mdlReg::LoadFormPos(*this); });
    txtUnit->setFocus();
}

void dlgPrice::ShowMtlPrice() {
    if (!mcMtl) return;
    clsMtl& m = *mcMtl;
    txtName->setText(m.name);
    txtUnit->setText(m.Unit);
    txtCess->setText(priceBoxText(m.Cess, gParms.MoneyLen));
    txtAmount->setText(mdlConvert::NumberText(m.Amount));
    txtPrice->setText(mdlConvert::NumberText(m.Price()));
    txtOriginPrice->setText(priceBoxText(m.OriginPrice(), 4));
    txtCJPrice->setText(priceBoxText(m.CJPrice(), 4));
    txtSumCess->setText(priceBoxText(m.SumCess(), 4));
    txtSumP->setText(priceBoxText(m.SumP(), 4));
    // The goods value is worked out here from the deal price: 2.5 times an amount of 4 shows 10.
    txtHK->setText(priceBoxText(m.CJPrice() * m.Amount, 4));
    txtAgio->setText(mdlConvert::NumberText(m.Agio()));
    m_pending = nullptr;
}

bool dlgPrice::applyBox(QLineEdit* box) {
    // A box only passed through keeps the line's full-precision value, not its rounded text.
    if (box != m_pending || !mcMtl) return true;
    // Cleared before the setter runs, so an editingFinished sent by a focus change in the meantime
    // returns at once instead of applying the number twice.
    m_pending = nullptr;
    clsMtl& m = *mcMtl;
    const double v = mdlConvert::ValOf(box->text());
    try {
        if (box == txtOriginPrice)
            m.SetOriginPrice(v);
        else if (box == txtAgio)
            m.SetAgio(v);
        else if (box == txtCJPrice)
            m.SetCJPrice(v);
        else if (box == txtCess)
            m.Cess = v;
        else if (box == txtPrice)
            m.UpdatePrice(v);
    } catch (const vb::VbError& e) {
        // The rule refused the number (a tax rate of -100 %): the copy stays as it was.
        MsgBox(e.Description(), vbExclamation);
        ShowMtlPrice();
        box->setFocus();
        return false;
    }
    ShowMtlPrice();
    return true;
}

void dlgPrice::cmdOK_Click() {
    // A refused number stops the confirmation: the dialog stays open and mRet keeps its 2.
    if (m_pending && !applyBox(m_pending)) return;
    mRet = 1;
    accept();
}

// OK, Cancel and closing the window all end here, so the position is saved on each way out and an
// ending other than acceptance puts mRet back to 2.
void dlgPrice::done(int r) {
    if (r != QDialog::Accepted) mRet = 2;
    m_pending = nullptr;
    vdb::SkipFailure([&] { mdlReg::SaveFormPos(*this); });
    QDialog::done(r);
}
