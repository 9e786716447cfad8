#pragma once
// Shared focus and key logic of field controls: a list field fills its list once when it first gets
// the focus (by its lookup family), and Enter in an employee, vendor or equipment-type field looks
// the typed text up, with the code-list pop-up when nothing matches. Typed texts are bound values;
// employee, customer and vendor lists keep to the groups the user may see.
#include <QString>

class ControlItem;
class ControlItems;
namespace vdb {
class Recordset;
}

namespace mdlControl {

// Fills the list of the item that got the focus; listContext goes to the value lists by field code.
void LoadItemListOnFocus(ControlItems& items, ControlItem& item, int listContext = 0);

// Acts on Enter (key code 13) in the employee, vendor and equipment-type fields, and recomputes the
// tax-included total in the amount and tax-rate fields.
void LookupItemByCode(ControlItems& items, ControlItem& item, int keyCode);

// Fills "SKCode", "SKBankName" and "CusText1" (each when present) from the vendor row of rs, for the
// families "vender" and "skcorp".
void FillVenderBankCtrls(const QString& family, ControlItems& items, vdb::Recordset& rs);

// 1 for the lookup families whose search-panel fields get a "..." pick button, else 0.
int IsPickButtonField(const QString& family);

// The discount-type list of a member card type: "折扣卡" empties and disables it and the password
// fields, "储值卡" and "计次卡" enable them and fill the types of that card. Any other text: nothing.
void ApplyMemberCardType(ControlItems& items, const QString& cardType);

} // namespace mdlControl
