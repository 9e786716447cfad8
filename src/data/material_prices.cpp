// The material line's prices and amounts: list price, discount, deal price, tax-inclusive price
// with the freight share, and the totals rounded by the money decimals.
#include "data/material_line.h"

#include "app/sys_parms.h"
#include "core/msg_box.h"
#include "core/text_convert.h"
#include "platform/vb/vb_error.h"

namespace {

// A discount of 0 counts as none where a price is derived from another.
double mtlRatio(double agio) {
    return agio == 0 ? 1.0 : agio;
}

} // namespace

double clsMtl::taxDivisor() const {
    const double d = 1 + Cess / 100;
    if (d == 0) throw vb::VbError(11, QStringLiteral("税率为-100%，无法由含税单价算出不含税的成交单价"));
    return d;
}

void clsMtl::SetOriginPrice(double v) {
    mOriginPrice = v;
    mCJPrice = v * mtlRatio(mAgio);
}

void clsMtl::SetAgio(double v) {
    mAgio = v;
    mCJPrice = mOriginPrice * mtlRatio(v);
}

void clsMtl::SetCJPrice(double v) {
    mCJPrice = v;
    if (v == 0) mOriginPrice = 0;
    if (mOriginPrice != 0)
        mAgio = v / mOriginPrice;
    else
        mOriginPrice = v / mtlRatio(mAgio);
}

double clsMtl::Price() {
    double p = mCJPrice * (1 + Cess / 100);
    if (Amount > 0) p += YSFY / Amount;
    m_price = p;
    return p;
}

void clsMtl::SetPrice(double v) {
    m_price = v;
    if (mCJPrice == 0) SetCJPrice(v / taxDivisor());
}

void clsMtl::UpdatePrice(double price) {
    m_price = price;
    SetCJPrice((Amount > 0 ? price - YSFY / Amount : price) / taxDivisor());
}

void clsMtl::UpdateSumP(double total) {
    if (Amount == 0) {
        MsgBox(QStringLiteral("请先输入数量，这样才能自动反算单价"), vbExclamation);
        return;
    }
    UpdatePrice(total / Amount);
}

double clsMtl::SumP() {
    if (mAgio == 0) return 0;
    return mdlConvert::RoundEven(Amount * Price(), gParms.MoneyLen);
}

double clsMtl::SumLRRate() {
    if (CostPrice == 0) return 0;
    return (Price() - CostPrice) * 100 / CostPrice;
}
