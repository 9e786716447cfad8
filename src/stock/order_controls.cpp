// The order header and the order window's header field controls: each control by its field name,
// the value lists loaded once into the list fields, the checks that refuse a save with a message and
// the focus on the control, and the rules by order kind.
#include "stock/order_controls.h"

#include "app/session.h"
#include "core/msg_box.h"
#include "core/text_convert.h"
#include "data/grid_load.h"
#include "data/tree_index.h"
#include "forms/combo_lists.h"
#include "forms/control_item.h"
#include "forms/control_items.h"
#include "forms/field_widgets.h"
#include "platform/db/db_error.h"
#include "platform/db/vollex11_conn.h"
#include "stock/order_header.h"

#include <QLineEdit>
#include <QSet>

namespace {

using mdlControl::VbComboBox;

// Moves the order header to and from the window's controls, matching each control to a header
// field by its lower-cased field name. Loading and saving go through the same stages: tables of
// plain text, number and list fields, then names with rules of their own, and last the order's
// companions for names the header does not know. Saving writes into the header as it goes and
// stops at the first refusal, so fields read before it keep their new values. The rules by order
// kind run after the controls, since they compare and overwrite fields that several controls
// filled.
QString ctlNumberText(double v) {
    return mdlConvert::NumberText(v);
}

double ctlNumber(const QString& text) {
    return mdlConvert::ValOf(text);
}

// A number written whole in the control; nothing when it is empty or no number.
std::optional<double> ctlStrictNumber(const QString& text) {
    // The whole trimmed text must be a number: " 12.5 " gives 12.5, while "12x" and an empty text
    // give nothing, which the caller can tell from a real 0.
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    if (!ok) return std::nullopt;
    return v;
}

VbComboBox* ctlCombo(ControlItem& item) {
    // A control of another type gives null, so callers need one test for both the wrong type and a
    // missing combo box.
    return item.ControlType == CtrlType::ComboBox ? item.cmbBox.data() : nullptr;
}

// The item data of the selected entry; nothing when none is selected.
std::optional<long> ctlSelected(ControlItem& item) {
    VbComboBox* c = ctlCombo(item);
    // Index -1 means that no entry is selected, which is kept apart from an entry whose item data
    // is 0.
    if (!c || c->currentIndex() < 0) return std::nullopt;
    return long(mdlConvert::ValOf(c->itemData(c->currentIndex()).toString()));
}

// Selects the first entry whose item data equals the value. When none does, the present selection
// stays as it is.
void ctlSelectNumber(ControlItem& item, long value) {
    VbComboBox* c = ctlCombo(item);
    if (!c) return;
    for (int i = 0; i < c->count(); ++i)
        if (long(mdlConvert::ValOf(c->itemData(i).toString())) == value) {
            c->setCurrentIndex(i);
            return;
        }
}

void ctlSelectText(ControlItem& item, const QString& text) {
    VbComboBox* c = ctlCombo(item);
    if (!c) return;
    // The match is exact and heeds case; a text outside the list leaves the selection alone.
    const int i = c->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (i >= 0) c->setCurrentIndex(i);
}

// A field of the row named name, or with that ID; the empty text when there is none.
QString ctlByName(const QString& name, const QString& table, const QString& field) {
    return mdlJxc::GetValueByNameEx(name, table, field).toString();
}

QString ctlByID(long id, const QString& table, const QString& field) {
    return mdlJxc::GetValueByName(id, table, field).toString();
}

// The row of a table by ID; null when it cannot be read.
RecordsetPtr ctlRowByID(long id, const QString& table) {
    RecordsetPtr rs;
    // A raise is swallowed and leaves rs null. Callers tell three cases apart: null for
    // unreadable, EOF for no such row, and a row.
    vdb::SkipFailure([&] { rs = mdlJxc::OpenRsByID(int(id), nullptr, table); });
    return rs;
}

void ctlTextBoxText(ControlItem& item, const QString& text) {
    // Writes to a text box only; a control without one is left alone.
    if (item.txtBox) item.txtBox->setText(text);
}

// L1: a list field gets its value list once, narrowed to the header's stock direction.
void ctlLoadList(ControlItem& item, const clsOrder& order) {
    VbComboBox* c = ctlCombo(item);
    // Once the list is in, later loads keep it, even if the order's InOutType has changed since.
    if (!c || item.IsLoadList) return;
    mdlSystem::LoadCmbList(c, item.FieldName, true, int(order.InOutType));
    // An empty result does not count as loaded, so the next load asks for the list again.
    if (c->count() > 0) item.IsLoadList = true;
}

// L4: an empty date shows as an empty control.
void ctlShowDate(ControlItem& item, const QString& value) {
    if (item.dtp) {
        // A date control is cleared explicitly, as an empty text is not a date it could be given.
        if (value.isEmpty())
            item.dtp->Clear();
        else
            vdb::SkipFailure([&] { item.SetValue(value); });
        return;
    }
    vdb::SkipFailure([&] { item.SetValue(value); });
}

// L3: the member grade shows its discount, which is then locked.
void ctlLoadMemGrade(ControlItems& items, ControlItem& item, clsOrder& order) {
    VbComboBox* c = ctlCombo(item);
    if (c) {
        // The text is set before the selection, so a grade that is missing from the list still
        // shows.
        c->setEditText(order.MemGrade);
        ctlSelectText(item, order.MemGrade);
        RecordsetPtr rs;
        // The item data of the selected entry is the ID of its Mem_Grade row, so the selection
        // above must come first.
        if (const std::optional<long> id = ctlSelected(item)) rs = ctlRowByID(*id, QStringLiteral("Mem_Grade"));
        // Without a grade row the discount is read from the combo box's own text.
        if (!rs || rs->EOF_())
            order.Agio = ctlNumber(c->currentText());
        else
            order.Agio = ctlNumber(mdlGridEx::GridCellText(rs->Value(QStringLiteral("Agio"))));
    }
    // Runs after order.Agio is settled, because the control shows that value. The discount follows
    // from the grade, so neither can be edited here.
    if (ControlItem* agio = items.GetItem(QStringLiteral("YHAgio"))) {
        agio->SetText(ctlNumberText(order.Agio));
        if (agio->txtBox) agio->txtBox->setEnabled(false);
    }
    if (c) c->setEnabled(false);
}

// X: a name the header does not hold goes to the kind companions.
void ctlCompanions(clsOrder& order, bool load, ControlItem*& item) {
    // Both companions are offered the control, one after the other, when the order has them. The
    // load flag passes through, so one route serves both directions.
    if (order.HasSCD && order.mcSCD) order.mcSCD->SerialCtrlItem(load, item);
    if (order.HasCW && order.mCW) order.mCW->SerialCtrlItem(load, item);
}

// Finds the header member for a plain text field. The keys are in lower case, so callers must
// lower-case the name first. The pointer leads into the given order, so writing through it changes
// the header; null means that the name is no plain text field and the caller tries its next stage.
QString* ctlTextField(clsOrder& o, const QString& name) {
    static const QHash<QString, QString clsOrder::*> fields = {
        {QStringLiteral("oldcode"), &clsOrder::OldCode},         {QStringLiteral("htcode"), &clsOrder::HTCode},
        {QStringLiteral("projname"), &clsOrder::ProjName},       {QStringLiteral("relbillcode"), &clsOrder::RelBillCode},
        {QStringLiteral("checkcode"), &clsOrder::CheckCode},     {QStringLiteral("moneytype"), &clsOrder::MoneyType},
        {QStringLiteral("fkmode"), &clsOrder::FKMode},           {QStringLiteral("shtype"), &clsOrder::SHType},
        {QStringLiteral("sktypet"), &clsOrder::SKTypeT},         {QStringLiteral("fktypet"), &clsOrder::FKTypeT},
        {QStringLiteral("tktypet"), &clsOrder::TKTypeT},         {QStringLiteral("invoicetype"), &clsOrder::InvoiceType},
        {QStringLiteral("branch"), &clsOrder::Branch},           {QStringLiteral("bgman"), &clsOrder::BGMan},
        {QStringLiteral("ysman"), &clsOrder::YSMan},             {QStringLiteral("remark"), &clsOrder::Remark},
        {QStringLiteral("customercode"), &clsOrder::CustomerCode}, {QStringLiteral("linkman"), &clsOrder::LinkMan},
        {QStringLiteral("linkcall"), &clsOrder::LinkCall},       {QStringLiteral("corpaddress"), &clsOrder::CorpAddress},
        {QStringLiteral("corpfax"), &clsOrder::CorpFax},         {QStringLiteral("headship"), &clsOrder::HeadShip},
        {QStringLiteral("jhaddress"), &clsOrder::JHAddress},     {QStringLiteral("indepartment"), &clsOrder::InDepartMent},
        {QStringLiteral("outdepartment"), &clsOrder::OutDepartMent}, {QStringLiteral("ddstate"), &clsOrder::DDState},
        {QStringLiteral("custom1"), &clsOrder::Custom1},         {QStringLiteral("custom2"), &clsOrder::Custom2},
        {QStringLiteral("custom3"), &clsOrder::Custom3},         {QStringLiteral("custom4"), &clsOrder::Custom4},
        {QStringLiteral("custom5"), &clsOrder::Custom5},         {QStringLiteral("custom6"), &clsOrder::Custom6},
        {QStringLiteral("custom7"), &clsOrder::Custom7},         {QStringLiteral("custom8"), &clsOrder::Custom8},
        {QStringLiteral("custom9"), &clsOrder::Custom9},         {QStringLiteral("custom10"), &clsOrder::Custom10},
    };
    const auto it = fields.constFind(name);
    return it == fields.cend() ? nullptr : &(o.*(*it));
}

// The same look-up for fields held as double. The totals totalprice, totalsumhk and yhmoney are
// not here, as their saving follows a stricter rule.
double* ctlNumberField(clsOrder& o, const QString& name) {
    static const QHash<QString, double clsOrder::*> fields = {
        {QStringLiteral("bcsfmoney"), &clsOrder::BCSFMoney}, {QStringLiteral("yusfk"), &clsOrder::YUSFK},
        {QStringLiteral("realsfmoney"), &clsOrder::RealSFMoney}, {QStringLiteral("agio"), &clsOrder::Agio},
        {QStringLiteral("cess"), &clsOrder::Cess},           {QStringLiteral("totaljf"), &clsOrder::TotalJF},
    };
    const auto it = fields.constFind(name);
    return it == fields.cend() ? nullptr : &(o.*(*it));
}

// The same look-up for fields that store the selected entry's item data as a number.
long* ctlListField(clsOrder& o, const QString& name) {
    static const QHash<QString, long clsOrder::*> fields = {
        {QStringLiteral("sktype"), &clsOrder::SKType},       {QStringLiteral("fktype"), &clsOrder::FKType},
        {QStringLiteral("tktype"), &clsOrder::TKType},       {QStringLiteral("jstype"), &clsOrder::JSType},
        {QStringLiteral("inouttype"), &clsOrder::InOutType},
    };
    const auto it = fields.constFind(name);
    return it == fields.cend() ? nullptr : &(o.*(*it));
}

// Wider than ctlListField: zzcxtype and changetype need a value list too, but the header keeps an
// index for the one and a text for the other.
bool ctlIsListField(const QString& name) {
    static const QSet<QString> lists = {QStringLiteral("sktype"),    QStringLiteral("fktype"),
                                        QStringLiteral("tktype"),    QStringLiteral("jstype"),
                                        QStringLiteral("inouttype"), QStringLiteral("zzcxtype"),
                                        QStringLiteral("changetype")};
    return lists.contains(name);
}

// The message of a list field saved without a choice.
QString ctlListMessage(const QString& name) {
    static const QHash<QString, QString> messages = {
        {QStringLiteral("sktype"), QStringLiteral("请选择收款类型")},
        {QStringLiteral("fktype"), QStringLiteral("请选择付款类型")},
        {QStringLiteral("tktype"), QStringLiteral("请选择退款类型")},
        {QStringLiteral("jstype"), QStringLiteral("请选择结算类型")},
        {QStringLiteral("changetype"), QStringLiteral("请选择变动类型")},
    };
    // Names without a message, such as inouttype, give an empty text; saving does not refuse those
    // for a missing choice.
    return messages.value(name);
}

bool ctlSkipped(const ControlItem& item) {
    // Captions, buttons and spin arrows hold no header value, so both loops pass over them.
    return item.ControlType == CtrlType::Label || item.ControlType == CtrlType::CommandButton ||
           item.ControlType == CtrlType::UpDown;
}

// A refusal: the message, then the focus on the control; the save stops.
bool ctlRefuse(const QString& message, ControlItem* focus) {
    MsgBox(message, vbExclamation);
    // A control that cannot take the focus must not turn the refusal into an error, so that
    // failure is skipped and the result is still false.
    if (focus) vdb::SkipFailure([&] { focus->SetFocus(); });
    return false;
}

void ctlLoadItem(ControlItems& items, ControlItem& item, clsOrder& o) {
    const QString name = item.FieldName.toLower();
    // The list must be filled before any branch below selects in it, otherwise there is no entry
    // to find.
    if (ctlIsListField(name)) ctlLoadList(item, o);
    // The order code is neither shown nor read back through this route; ctlSaveItem passes over it
    // as well.
    if (name == QLatin1String("code")) return;
    if (QString* text = ctlTextField(o, name)) return item.SetText(*text);
    if (double* number = ctlNumberField(o, name)) {
        // This amount goes into a text box only, unlike the other number fields, which use the
        // control's general setter.
        if (name == QLatin1String("realsfmoney")) return ctlTextBoxText(item, ctlNumberText(*number));
        return item.SetText(ctlNumberText(*number));
    }
    if (long* list = ctlListField(o, name)) return ctlSelectNumber(item, *list);
    if (name == QLatin1String("skmode")) {
        // Text first, then the selection, so that a payment mode outside the list remains visible.
        item.SetText(o.SKMode);
        return ctlSelectText(item, o.SKMode);
    }
    if (name == QLatin1String("inaccount")) return item.SetText(o.InAccount);
    if (name == QLatin1String("outaccount")) return item.SetText(o.OutAccount);
    // The counterpart of the kind 55 rule in ctlKindRules, which moves the warehouse of an issuing
    // change from InCK to OutCK on saving. Without the second step such an order would reopen with
    // an empty warehouse.
    if (name == QLatin1String("inck")) {
        item.SetText(o.InCK);
        // A stock change that issues keeps its warehouse in OutCK.
        if (o.OrderType() == 55 && o.InOutType == -1) item.SetText(o.OutCK);
        return;
    }
    if (name == QLatin1String("outck")) return item.SetText(o.OutCK);
    if (name == QLatin1String("vender")) return item.SetText(o.Vender);
    if (name == QLatin1String("customer")) return item.SetText(o.Customer);
    if (name == QLatin1String("empman")) return item.SetText(o.EmpMan);
    if (name == QLatin1String("empcode")) return item.SetText(o.EmpCode);
    if (name == QLatin1String("agiotype")) return item.SetText(o.AgioType);
    if (name == QLatin1String("memgrade")) return ctlLoadMemGrade(items, item, o);
    if (name == QLatin1String("changetype")) return ctlSelectText(item, o.ChangeType);
    if (name == QLatin1String("zzcxtype")) {
        // Type 0 shows the first entry and any other type the second. The count test makes sure
        // that entry exists: a list of one entry can show type 0 only.
        if (VbComboBox* c = ctlCombo(item); c && c->count() > (o.ZZCXType == 0 ? 0 : 1))
            c->setCurrentIndex(o.ZZCXType == 0 ? 0 : 1);
        return;
    }
    if (name == QLatin1String("totalprice")) return item.SetText(ctlNumberText(o.TotalPrice));
    if (name == QLatin1String("totalsumhk")) return item.SetText(ctlNumberText(o.TotalSumHK));
    if (name == QLatin1String("yhmoney")) return item.SetText(ctlNumberText(o.YHMoney()));
    if (name == QLatin1String("sfktimelimit")) return item.SetText(QString::number(o.SFKTimeLimit));
    if (name == QLatin1String("billman")) return ctlTextBoxText(item, o.BillMan);
    if (name == QLatin1String("authman")) return ctlTextBoxText(item, o.AuthMan);
    if (name == QLatin1String("billdate")) return ctlShowDate(item, o.BillDate);
    if (name == QLatin1String("authdate")) return ctlShowDate(item, o.AuthDate);
    if (name == QLatin1String("dhdate")) return ctlShowDate(item, o.DHDate);
    // Two field names share one header value, so either control shows JHDate.
    if (name == QLatin1String("jhdate") || name == QLatin1String("sfkdate")) return ctlShowDate(item, o.JHDate);
    // Reached when no name above matched. The companions take a reference to a pointer, hence the
    // local copy.
    ControlItem* p = &item;
    ctlCompanions(o, true, p);
}

// One control into the header; false when its check refuses the save (the user was told).
bool ctlSaveItem(ControlItem& item, clsOrder& o) {
    const QString name = item.FieldName.toLower();
    if (name == QLatin1String("code")) return true;
    // Plain text fields are taken as they are, empty text included, and cannot refuse the save.
    if (QString* text = ctlTextField(o, name)) {
        *text = item.Text();
        return true;
    }
    if (name == QLatin1String("skmode")) {
        o.SKMode = item.Text();
        return true;
    }
    if (name == QLatin1String("inaccount") || name == QLatin1String("outaccount")) {
        const bool in = name == QLatin1String("inaccount");
        (in ? o.InAccount : o.OutAccount) = item.Text();
        // The account is written before it is checked, and an empty one is refused only when
        // TKType is not 0. TKType is the value held at this moment, so a tktype control that
        // stands earlier in the collection already counts with its new choice.
        if (item.Text().isEmpty() && o.TKType != 0)
            return ctlRefuse(in ? QStringLiteral("请选择收款帐户！") : QStringLiteral("请选择付款帐户！"), &item);
        return true;
    }
    if (name == QLatin1String("inck") || name == QLatin1String("outck")) {
        // Checked before the assignment, so a refusal leaves the header's former warehouse in
        // place.
        if (item.Text().isEmpty()) return ctlRefuse(QStringLiteral("请选择仓库！"), &item);
        (name == QLatin1String("inck") ? o.InCK : o.OutCK) = item.Text();
        return true;
    }
    if (name == QLatin1String("vender")) {
        o.Vender = item.Text();
        // The code follows the name on each save, also replacing one that was there; the customer
        // branch below differs in this.
        o.CustomerCode = ctlByName(o.Vender, QStringLiteral("Pub_Vender"), QStringLiteral("Code"));
        return true;
    }
    if (name == QLatin1String("customer")) {
        if (item.Text().isEmpty()) return ctlRefuse(QStringLiteral("请选择客户！"), &item);
        o.Customer = item.Text();
        // A code already in the header stands, and the look-up by name only fills an empty one.
        // Customers who share a name thus keep the code that was chosen.
        if (o.CustomerCode.isEmpty())
            o.CustomerCode = ctlByName(o.Customer, QStringLiteral("Pub_Customer"), QStringLiteral("Code"));
        return true;
    }
    if (name == QLatin1String("empman")) {
        o.EmpMan = item.Text();
        // A selected entry is resolved by its ID, which keeps employees of the same name apart; a
        // typed name can only be looked up by name.
        const std::optional<long> id = ctlSelected(item);
        o.EmpCode = id ? ctlByID(*id, QStringLiteral("RS_Employee"), QStringLiteral("Code"))
                       : ctlByName(o.EmpMan, QStringLiteral("RS_Employee"), QStringLiteral("Code"));
        return true;
    }
    if (name == QLatin1String("agiotype")) {
        const std::optional<long> id = ctlSelected(item);
        // Without a selection the discount becomes 1, while AgioType keeps the text it had.
        if (!id) {
            o.Agio = 1;
            return true;
        }
        o.AgioType = item.Text();
        RecordsetPtr rs = ctlRowByID(*id, QStringLiteral("Pub_TypeDetail"));
        // An unreadable row falls back to the number in the control's text, and a missing row to
        // 1. A row without an Agio column leaves the header's discount as it was.
        if (!rs)
            o.Agio = ctlNumber(item.Text());
        else if (rs->EOF_())
            o.Agio = 1;
        else if (rs->HasField(QStringLiteral("Agio")))
            o.Agio = ctlNumber(mdlGridEx::GridCellText(rs->Value(QStringLiteral("Agio"))));
        return true;
    }
    if (long* list = ctlListField(o, name)) {
        const std::optional<long> selected = ctlSelected(item);
        if (name == QLatin1String("inouttype")) {
            // The direction is optional: without a selection the header keeps the one it has, and
            // the save goes on.
            if (selected) *list = *selected;
            return true;
        }
        // Refused before the assignment, so the former type is not lost when nothing is selected.
        if (!selected) return ctlRefuse(ctlListMessage(name), &item);
        *list = *selected;
        // The settlement type is kept twice, as the entry's number and as the text shown.
        if (name == QLatin1String("jstype")) o.JSTypeEx = item.Text();
        return true;
    }
    if (name == QLatin1String("changetype")) {
        // The header stores the text, but a selected entry is required, so typed text without a
        // selection is refused.
        if (!ctlSelected(item)) return ctlRefuse(ctlListMessage(name), &item);
        o.ChangeType = item.Text();
        return true;
    }
    if (name == QLatin1String("zzcxtype")) {
        if (VbComboBox* c = ctlCombo(item)) o.ZZCXType = c->currentIndex();
        return true;
    }
    if (name == QLatin1String("totalprice") || name == QLatin1String("totalsumhk") ||
        name == QLatin1String("yhmoney")) {
        // A total that is no number leaves the header's value.
        const std::optional<double> v = ctlStrictNumber(item.Text());
        if (!v) return true;
        // One parsed value serves three totals, and only the one named by the control changes.
        if (name == QLatin1String("totalprice"))
            o.TotalPrice = *v;
        else if (name == QLatin1String("totalsumhk"))
            o.TotalSumHK = *v;
        else
            o.SetYHMoney(*v);
        return true;
    }
    // Stored without the strict test the totals get: whatever ctlNumber makes of the text replaces
    // the former value.
    if (double* number = ctlNumberField(o, name)) {
        *number = ctlNumber(item.Text());
        return true;
    }
    if (name == QLatin1String("sfktimelimit")) {
        // When WholeOfNumber yields nothing, the header keeps its former limit.
        if (const std::optional<qint32> v = mdlConvert::WholeOfNumber(ctlNumber(item.Text()))) o.SFKTimeLimit = *v;
        return true;
    }
    if (name == QLatin1String("billman")) {
        // The bill is signed by the user of the session, whatever text the control shows.
        o.BillMan = gSession.UserName;
        return true;
    }
    if (name == QLatin1String("dhdate")) {
        // An empty date control gives an empty text, matching what ctlShowDate shows for it. A
        // control without a date part is read through its general value.
        o.DHDate = item.dtp ? (item.dtp->IsEmpty() ? QString() : item.Text()) : item.Value().toString();
        return true;
    }
    if (name == QLatin1String("jhdate")) {
        o.JHDate = item.dtp && item.dtp->IsEmpty() ? QString() : item.Text();
        return true;
    }
    // These are shown on loading but not taken from the window, so edits in their controls do not
    // reach the header.
    if (name == QLatin1String("authman") || name == QLatin1String("billdate") || name == QLatin1String("authdate"))
        return true;
    // Names the header does not know go to the companions. Nothing they do is taken as a refusal,
    // since the result is true regardless.
    ControlItem* p = &item;
    ctlCompanions(o, false, p);
    return true;
}

// K: the rules by order kind, once the controls are read.
bool ctlKindRules(clsOrder& o) {
    switch (o.OrderType()) {
    // Kind 47 carries no price, so whatever the total's control supplied is overwritten here.
    case 47: o.TotalPrice = 0; break;
    case 55:
        // The window offers the warehouse as InCK, and the direction decides where it is kept.
        // With InCK "A", direction -1 gives OutCK "A" and an empty InCK; direction 1 keeps InCK
        // "A" and clears OutCK. Other directions leave both as they are.
        if (o.InOutType == -1) {
            o.OutCK = o.InCK;
            o.InCK.clear();
        } else if (o.InOutType == 1) {
            o.OutCK.clear();
        }
        break;
    case 57:
        // The refusal concerns two controls at once, so none gets the focus. Two empty names count
        // as equal too.
        if (o.InCK == o.OutCK) return ctlRefuse(QStringLiteral("调入仓库同调出仓库相同，请重新选择！"), nullptr);
        break;
    case 58:
        // Both fields end up with one warehouse, and InCK takes precedence: "A" and "B" become "A"
        // twice. Only when InCK is empty does OutCK fill it.
        if (!o.InCK.isEmpty()) o.OutCK = o.InCK;
        if (!o.OutCK.isEmpty()) o.InCK = o.OutCK;
        break;
    case 62:
        // Compared after the controls are read, as either account may come from a later control.
        if (o.InAccount == o.OutAccount)
            return ctlRefuse(QStringLiteral("转入帐户跟转出帐户不能相同，请重新选择！"), nullptr);
        break;
    default: break;
    }
    return true;
}

} // namespace

// Fills the controls from the header and gives true in every case, also without controls.
bool clsOrder::LoadControls(ControlItems* ctrlItems) {
    if (!ctrlItems) return true;
    const int n = ctrlItems->Count();
    // The collection counts from 1, so the loop includes n.
    for (int i = 1; i <= n; ++i) {
        ControlItem* item = ctrlItems->Item(i);
        if (!item || ctlSkipped(*item)) continue;
        // Each control has its own guard, so one that fails to load does not keep the following
        // ones from being filled.
        vdb::SkipFailure([&] { ctlLoadItem(*ctrlItems, *item, *this); });
    }
    return true;
}

// Reads the controls into the header. Unlike loading, a missing collection gives false, since
// nothing was read that could be saved.
bool clsOrder::SaveControls(ControlItems* ctrlItems) {
    if (!ctrlItems) return false;
    const int n = ctrlItems->Count();
    for (int i = 1; i <= n; ++i) {
        ControlItem* item = ctrlItems->Item(i);
        if (!item || ctlSkipped(*item)) continue;
        // Starts as true, so a control whose reading raises is passed over; only an explicit
        // refusal ends the loop.
        bool accepted = true;
        vdb::SkipFailure([&] { accepted = ctlSaveItem(*item, *this); });
        if (!accepted) return false;
    }
    // Comes last, because the rules replace values the controls have just written; their refusal
    // is the result of the whole save.
    return ctlKindRules(*this);
}

bool clsOrder::SerilaControl(bool load, ControlItems* ctrlItems) {
    return load ? LoadControls(ctrlItems) : SaveControls(ctrlItems);
}

namespace mdlJxc {

void LoadOrderToCtrls(ControlItems* ctrlItems, clsOrder* cOrder) {
    if (ctrlItems && cOrder) vdb::SkipFailure([&] { cOrder->SerilaControl(true, ctrlItems); });
}

bool SerialOrderControlsSave(ControlItems* ctrlItems, clsOrder* cOrder) {
    if (!ctrlItems || !cOrder) return false;
    // Starts as false, so a raise outside the guards of the single controls, for example in the
    // kind rules, counts as a refused save.
    bool ok = false;
    vdb::SkipFailure([&] { ok = cOrder->SaveControls(ctrlItems); });
    return ok;
}

} // namespace mdlJxc
