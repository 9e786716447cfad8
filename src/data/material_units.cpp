// The material line's fields and units: defaults, the auxiliary-unit split and join, the stock
// limit warning, the copy and the catalogue text.
#include "data/material_line.h"

#include "core/dates.h"
#include "core/text_convert.h"
#include "platform/vb/vb_error.h"

#include <cmath>

namespace {

// Visual Basic's run-time error number for division by zero, raised here for a factor that rounds
// to 0.
constexpr int kMtlDivisionByZero = 11;

// The factor as the split uses it: rounded to a whole number, which must not be 0.
double mtlWholeFactor(double factor) {
    // The test is on the rounded value, so a factor of 0.4 throws although it is not 0 itself.
    // Without the throw, fmod by 0 would give NaN and carry it into the unit quantities.
    const double whole = mdlConvert::RoundEven(factor);
    if (whole == 0)
        throw vb::VbError(
            kMtlDivisionByZero,
            QStringLiteral("辅助单位换算系数%1取整后为0，无法拆分数量").arg(mdlConvert::NumberText(factor)));
    return whole;
}

} // namespace

// A new line is stamped with the current time and today's date.
clsMtl::clsMtl() {
    SetAgio(1);
    XFDate = FmtDateTime(mdlSystem::Now());
    XQDate = FmtDate(mdlSystem::Today());
    AgioFlag = 1;
}

// Leaves XFDate and XQDate unstamped for a caller such as Clone that assigns them itself.
clsMtl::clsMtl(Undated) {
    SetAgio(1);
    AgioFlag = 1;
}

// Empty text is ignored, so the unit text and both factors stay as they were.
void clsMtl::SetFZUnit(const QString& text) {
    if (text.isEmpty()) return;
    mstrFZUnit = text;
    CalcUnitXS();
}

// The factors are the parts after the first and second equals signs: "件=24=6" gives mdUXS1 24 and
// mdUXS2 6. A factor is assigned only when its part is present.
void clsMtl::CalcUnitXS() {
    const QStringList parts = mstrFZUnit.split(QLatin1Char('='));
    if (parts.size() > 1) mdUXS1 = mdlConvert::ValOf(parts[1]);
    if (parts.size() > 2) mdUXS2 = mdlConvert::ValOf(parts[2]);
}

// The total follows at once, so the factors must already be set.
void clsMtl::SetUAmount2(double v) {
    mdUAmount2 = v;
    CalcSumAmount();
}

// Turns a price per auxiliary unit into the price per base unit: 48 with a factor of 24 sets 2.
// With a factor of 0 the call changes nothing, so SetFZUnit has to come first.
void clsMtl::SetUPrice1(double v) {
    if (mdUXS1 != 0) SetCJPrice(v / mdUXS1);
}

void clsMtl::SetUPrice2(double v) {
    if (mdUXS2 != 0) SetCJPrice(v / mdUXS2);
}

// Joins the unit quantities: with factors 6 and 24, quantities 1 and 2 and a remainder of 2,
// Amount is 6 + 2 + 48 = 56. A line without unit text keeps the Amount it was given.
void clsMtl::CalcSumAmount() {
    if (!mstrFZUnit.isEmpty()) Amount = mdUXS1 * mdUAmount1 + mdUBAmount + mdUXS2 * mdUAmount2;
}

// The reverse of CalcSumAmount. With factors 6 and 24, 56 leaves 8 after two of the second unit,
// then 2 after one of the first.
void clsMtl::CalcFJAmount() {
    // The second unit first; remainders keep the sign of the quantity (-50 by 24 leaves -2).
    double rest = mdlConvert::RoundEven(Amount);
    if (mdUXS2 != 0) {
        const double r = std::fmod(rest, mtlWholeFactor(mdUXS2));
        mdUAmount2 = (Amount - r) / mdUXS2;
        rest = r;
    }
    double rem = 0;
    if (mdUXS1 != 0) {
        rem = std::fmod(rest, mtlWholeFactor(mdUXS1));
        mdUAmount1 = (rest - rem) / mdUXS1;
    }
    // fmod of -48 by 24 gives -0.0, which equals 0; storing 0.0 drops the sign.
    mdUBAmount = rem == 0 ? 0.0 : rem;
}

// A JS of 0 is changed to 1 in the line itself, not just for this division. Type 7 returns before
// that and leaves JS alone.
double clsMtl::PerJS() {
    if (MtlType == 7) return 0;
    if (JS == 0) JS = 1;
    return Amount / JS;
}

// A limit of 0 means none is set, and stock equal to a limit gives no warning. The upper limit is
// tested first: 130 against 100 sets KCFlag to 1 and reports 30 over. Below the lower limit KCFlag
// is -1 and the text gives the stock itself. With no warning the text is empty and KCFlag is not
// touched.
QString clsMtl::GetWarnMsg(const QString& ckName) {
    using mdlConvert::NumberText;
    const QString head = QStringLiteral("商品[") + Code + QStringLiteral("]在仓库 [") + ckName;
    if (UpAmount != 0 && CurCkSumAmount > UpAmount) {
        KCFlag = 1;
        return head + QStringLiteral("]中上限是") + NumberText(UpAmount) + QStringLiteral("新库存将超过") +
               NumberText(CurCkSumAmount - UpAmount);
    }
    if (DownAmount != 0 && CurCkSumAmount < DownAmount) {
        KCFlag = -1;
        return head + QStringLiteral("]中下限是") + NumberText(DownAmount) + QStringLiteral("新库存量") +
               NumberText(CurCkSumAmount);
    }
    return {};
}

MtlPtr clsMtl::Clone() const {
    // Its dates are this line's (below): stamping the time first would be thrown away.
    auto c = std::make_shared<clsMtl>(Undated{});
    c->ID = ID;
    c->StopJS = StopJS;
    c->CheckFlag = CheckFlag;
    c->CustomerID = CustomerID;
    c->OrderNo = OrderNo;
    c->BillCode = BillCode;
    c->RelBillCode = RelBillCode;
    c->Code = Code;
    c->EditFlag = EditFlag;
    c->MoneyType = MoneyType;
    c->IsRoom = IsRoom;
    c->RateType = RateType;
    c->CodeEx = CodeEx;
    c->BarCode = BarCode;
    c->Color = Color;
    c->SizeEx = SizeEx;
    c->PinPai = PinPai;
    c->PiHao = PiHao;
    c->SNLen = SNLen;
    c->SNPre = SNPre;
    c->PosCode = PosCode;
    c->FCode = FCode;
    // Through the properties, in this order: the unit quantities, then the prices below.
    c->SetFZUnit(FZUnit());
    c->SetUAmount1(UAmount1());
    c->SetUAmount2(UAmount2());
    c->SetUPrice1(UPrice1());
    c->name = name;
    c->GroupName = GroupName;
    c->ProductArea = ProductArea;
    c->Provide = Provide;
    c->Unit = Unit;
    c->XHType = XHType;
    c->MtlType = MtlType;
    // SetUAmount2 above may have computed an Amount from the unit quantities; this puts the
    // source's own total in its place, so it must stay after the unit setters.
    c->Amount = Amount;
    c->UpAmount = UpAmount;
    c->DownAmount = DownAmount;
    c->BuyPrice = BuyPrice;
    c->SalePrice = SalePrice;
    c->CostPrice = CostPrice;
    c->SetAgio(Agio());
    c->Cess = Cess;
    c->Price1 = Price1;
    c->Price2 = Price2;
    c->DefaultCK = DefaultCK;
    c->SetOriginPrice(OriginPrice());
    // SetUPrice1 above may have derived a price from the unit price; the source's own price is set
    // after it.
    c->SetCJPrice(CJPrice());
    c->UseDate = UseDate;
    c->BillMan = BillMan;
    c->EmpMan = EmpMan;
    c->AgioFlag = AgioFlag;
    c->TDFlag = TDFlag;
    c->Remark = Remark;
    c->CusText1 = CusText1;
    c->CusText2 = CusText2;
    c->CusText3 = CusText3;
    c->CusText4 = CusText4;
    c->CusText5 = CusText5;
    c->CusVal1 = CusVal1;
    c->CusVal2 = CusVal2;
    c->CusVal3 = CusVal3;
    c->HourJF = HourJF;
    c->ColorID = ColorID;
    c->SizeGroupID = SizeGroupID;
    c->ColorGroupID = ColorGroupID;
    c->JS = JS;
    c->Memos = Memos;
    c->XFDate = XFDate;
    c->XQDate = XQDate;
    c->SJJHDate = SJJHDate;
    return c;
}

// Gives three lines separated by CR LF: code, name, and the sale price behind its label.
QString clsMtl::GetCellText() const {
    return Code + QStringLiteral("\r\n") + name + QStringLiteral("\r\n价格:") +
           mdlConvert::NumberText(SalePrice);
}
