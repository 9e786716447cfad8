/*
 * Derives the discount and the change of an order header, ties the companion flags to the order
 * kind and makes partial copies. The discount methods share the pair TotalSumHK and TotalPrice,
 * where a zero TotalSumHK counts as not set yet. Copies take their kind through SetOrderType, so
 * their flags follow from it.
 */
#include "stock/order_header.h"

#include "core/text_convert.h"

#include <cmath>

// Reading the discount can change the header: with TotalSumHK 0 and TotalPrice 100 it stores 100
// and returns 0. With 120 and 100.5 it returns 19.5.
double clsOrder::YHMoney() {
    if (TotalSumHK == 0) TotalSumHK = TotalPrice;
    return mdlConvert::RoundEven(std::fabs(TotalSumHK - TotalPrice), 2);
}

void clsOrder::SetYHMoney(double v) {
    m_yhMoney = v;
    // Must run before TotalPrice changes. TotalPrice 100 and v 10 give TotalSumHK 110 and leave
    // TotalPrice at 100; a second call with 20 starts from 110 again and gives 90, so discounts do
    // not pile up.
    if (TotalSumHK == 0) TotalSumHK = TotalPrice + v;
    TotalPrice = TotalSumHK - v;
}

double clsOrder::GetZLMoney() const {
    return mdlConvert::RoundEven(BKZFMoney - BCSFMoney, 2);
}

void clsOrder::SetOrderType(long v) {
    m_orderType = v;
    if (v >= 4701 && v <= 4704)
        HasSCD = true;
    else if (v == 5101)
        HasCW = true;
}

// StoredRow and StoredLines stay empty although ID is copied, so the copy carries no stored state
// to compare against. TotalSumHK stays 0 as well and is filled by the copy's first discount call.
OrderPtr clsOrder::Clone() const {
    auto c = std::make_shared<clsOrder>();
    c->ID = ID;
    c->ObjID = ObjID;
    c->Code = Code;
    c->HTCode = HTCode;
    c->ProjName = ProjName;
    c->InDepartMent = InDepartMent;
    c->OutDepartMent = OutDepartMent;
    c->CustomerCode = CustomerCode;
    c->Vender = Vender;
    c->Customer = Customer;
    c->LinkMan = LinkMan;
    c->LinkCall = LinkCall;
    c->DHDate = DHDate;
    c->JHDate = JHDate;
    c->JHAddress = JHAddress;
    c->BillMan = BillMan;
    c->BillDate = BillDate;
    c->AuthMan = AuthMan;
    c->AuthDate = AuthDate;
    c->TotalPrice = TotalPrice;
    c->YUSFK = YUSFK;
    c->RealSFMoney = RealSFMoney;
    c->EmpCode = EmpCode;
    c->EmpMan = EmpMan;
    c->OldCode = OldCode;
    c->CheckCode = CheckCode;
    c->MoneyType = MoneyType;
    c->BGMan = BGMan;
    c->YSMan = YSMan;
    c->FlagF = FlagF;
    c->Remark = Remark;
    c->SetOrderType(OrderType());
    c->OrderCaption = OrderCaption;
    c->SHType = SHType;
    c->JHQX = JHQX;
    c->InCK = InCK;
    c->OutCK = OutCK;
    c->SRType = SRType;
    c->ZCType = ZCType;
    c->InAccount = InAccount;
    c->OutAccount = OutAccount;
    c->FKMode = FKMode;
    c->SKMode = SKMode;
    c->FKType = FKType;
    c->SKType = SKType;
    c->TKType = TKType;
    c->JSType = JSType;
    c->JSTypeEx = JSTypeEx;
    c->SFKTimeLimit = SFKTimeLimit;
    c->AgioType = AgioType;
    c->Agio = Agio;
    c->Cess = Cess;
    c->ChangeType = ChangeType;
    c->InOutType = InOutType;
    c->InvoiceType = InvoiceType;
    c->ZZCXType = ZZCXType;
    c->TotalJF = TotalJF;
    c->MemGrade = MemGrade;
    c->HasRelOrder = HasRelOrder;
    c->Custom1 = Custom1;
    c->Custom2 = Custom2;
    c->Custom3 = Custom3;
    c->Custom4 = Custom4;
    c->Custom5 = Custom5;
    c->FKTypeT = FKTypeT;
    c->SKTypeT = SKTypeT;
    c->TKTypeT = TKTypeT;
    return c;
}
