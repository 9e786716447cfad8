// The record input window's field rules of typing: the derived fields of a changed field (sums,
// differences, day counts, dates), the checks and recalculations when a field is left, the Enter
// rules and the key filter of numeric fields. One place connects every field event to its handler.
#include "dlg_input_ex.h"
#include "field_rules.h"

#include "app/session.h"
#include "core/error_block.h"
#include "core/msg_box.h"
#include "core/text_convert.h"
#include "forms/combo_loaders.h"
#include "forms/control_items.h"
#include "forms/ctrl_formula.h"
#include "forms/field_lookup.h"
#include "forms/field_services.h"
#include "forms/field_values.h"
#include "forms/field_widgets.h"
#include "platform/db/db_error.h"
#include "platform/db/recordset.h"
#include "platform/db/vollex11_conn.h"
#include "platform/vb/vb_error.h"
#include "records/equip/equip_state.h"
#include "records/equip/zjf_calc.h"

#include <QLineEdit>
#include <algorithm>

namespace mdlDoc {

int AgeInYears(const QDate& birthday, const QDate& today) {
    return today.year() - birthday.year();
}

} // namespace mdlDoc

namespace {

// The field rules of one field run inside one of these: a rule's writes raise the rules of the
// fields written, never those of a field whose rule is running (useyears and usemonths would
// otherwise rewrite each other while the user types).
class FieldRuleScope {
public:
    FieldRuleScope(std::vector<ControlItem*>& chain, ControlItem* item) : m_chain(chain) {
        m_chain.push_back(item);
    }
    ~FieldRuleScope() { m_chain.pop_back(); }
    FieldRuleScope(const FieldRuleScope&) = delete;
    FieldRuleScope& operator=(const FieldRuleScope&) = delete;

private:
    std::vector<ControlItem*>& m_chain;
};

bool fieldRuleIsDate(const ControlItem& item) {
    return item.ControlTypeEx == 2 || item.ControlType == CtrlType::DTPicker;
}

// A text read strictly as a number (the whole text, blanks around it allowed); raises a type
// mismatch otherwise, which ends the rule.
double fieldRuleStrictNumber(const QString& text) {
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    if (!ok) throw vb::VbError(13, QStringLiteral("类型不匹配"));
    return v;
}

} // namespace

bool dlgInputEx::ruleRunning(const ControlItem* item) const {
    return std::find(m_ruleChain.begin(), m_ruleChain.end(), item) != m_ruleChain.end();
}

void dlgInputEx::connectFieldRules() {
    ControlItems* items = mCtrlItems.get();
    connect(items, &ControlItems::Change, this, [this](ControlItem* item) { mCtrlItems_Change(item); });
    connect(items, &ControlItems::Validate, this,
            [this](ControlItem* item, bool& cancel) { mCtrlItems_Validate(item, cancel); });
    connect(items, &ControlItems::Click, this, [this](ControlItem* item) { mCtrlItems_Click(item); });
    connect(items, &ControlItems::GotFocus, this, [this](ControlItem* item) { mCtrlItems_GotFocus(item); });
    connect(items, &ControlItems::KeyPress, this,
            [this](ControlItem* item, int& key) { mCtrlItems_KeyPress(item, key); });
    connect(items, &ControlItems::KeyUp, this,
            [this](ControlItem* item, int& key, int& shift) { mCtrlItems_KeyUp(item, key, shift); });
}

void dlgInputEx::mCtrlItems_Change(ControlItem* item) {
    if (!item || !mCtrlItems || !m_rulesOn || m_fillingList || ruleRunning(item)) return;
    FieldRuleScope scope(m_ruleChain, item);
    ControlItems& items = *mCtrlItems;
    const QString name = item->FieldName.toLower();
    const auto num = [&](const char* field) {
        ControlItem* it = items.GetItem(QString::fromLatin1(field));
        return it ? mdlControl::VbVal(it->Text()) : 0.0;
    };
    // Writes only where the layout has the field, and only a text that differs; a field whose rule
    // is running is the one being typed in and keeps what the user typed.
    const auto put = [&](const char* field, const QString& text) {
        ControlItem* it = items.GetItem(QString::fromLatin1(field));
        if (!it) return false;
        if (it->Text() != text && !ruleRunning(it)) it->SetText(text);
        return true;
    };
    const auto putNum = [&](const char* field, double v) { return put(field, mdlConvert::NumberText(v)); };
    const auto is = [&](std::initializer_list<const char*> names) {
        return std::any_of(names.begin(), names.end(),
                           [&](const char* n) { return name == QLatin1String(n); });
    };
    ErrorBlock(this, "mCtrlItems_Change", item->FieldName, [&] {
        if (fieldRuleIsDate(*item)) {
            // A rule's dates must be dates: a text that is none (or a field the layout lacks) ends
            // the rule, logged.
            const auto date = [&](const char* field) {
                ControlItem* it = items.GetItem(QString::fromLatin1(field));
                const QDate d = it ? mdlControl::ParseDateValue(it->Text()).date() : QDate();
                if (!d.isValid()) throw vb::VbError(13, QStringLiteral("类型不匹配"));
                return d;
            };
            const auto dateText = [](const QDate& d) { return d.toString(QStringLiteral("yyyy-MM-dd")); };
            if (is({"begindate", "enddate"})) {
                const QDate b = date("begindate"), e = date("enddate");
                putNum("GCDays", double(b.daysTo(e) + (mlngGridType == 4171)));
            } else if (is({"jhkgdate", "jhwgdate"})) {
                const QDate b = date("jhkgdate"), e = date("jhwgdate");
                putNum("GCDays", double(b.daysTo(e)));
            } else if (name == QLatin1String("rzdate")) {
                put("syenddate", dateText(date("rzdate").addMonths(3)));
            } else if (name == QLatin1String("birthday")) {
                ControlItem* sex = items.GetItem(QStringLiteral("sex"));
                const int years = sex && sex->Text() == QStringLiteral("男") ? 60 : 50;
                put("txdate", dateText(date("birthday").addYears(years)));
            } else if (name == QLatin1String("datel")) {
                mdlControl::CalcNextDate(items);
            } else if (is({"monthl", "monthn"})) {
                const QDate b = date("monthl"), e = date("monthn");
                putNum("ZDDays", double(b.daysTo(e) + 1));
            }
            return;
        }
        if (name == QLatin1String("useyears")) {
            putNum("usemonths", num("useyears") * 12);
        } else if (name == QLatin1String("usemonths")) {
            putNum("useyears", num("usemonths") / 12);
        } else if (name == QLatin1String("period")) {
            mdlControl::CalcNextDate(items);
        } else if (is({"ssmoney1", "ssmoney2"})) {
            putNum("ssmoney", num("ssmoney1") + num("ssmoney2"));
        } else if (is({"ysmoney1", "ysmoney2"})) {
            putNum("ysmoney", num("ysmoney1") + num("ysmoney2"));
        } else if (is({"ycz", "ymz"})) {
            putNum("ljyz", num("ymz") - num("ycz"));
        } else if (is({"rkmoney", "yufumoney"})) {
            putNum("YINFUMoney", num("rkmoney") - num("YUFUMoney"));
        } else if (name == QLatin1String("bzrate")) {
            const double rate = fieldRuleStrictNumber(item->Text());
            const double base = num("authmoney") > 0 ? num("authmoney") : num("totalprice");
            putNum("bzmoney", base * rate / 100);
        } else if (name == QLatin1String("ssmoney")) {
            // The payment plan line chosen in SFKName: planned, received so far, and what is left.
            ControlItem* line = items.GetItem(QStringLiteral("SFKName"));
            if (!line || !line->cmbBox || line->cmbBox->currentIndex() < 0)
                throw vb::VbError(381, QStringLiteral("没有选定收付款计划"));
            const QVariant id = line->cmbBox->currentData();
            vdb::Vollex11Conn* conn = accountConn();
            if (!conn) return;
            auto rs = conn->OpenOrRaise(QStringLiteral("Select * From HT_SFJH Where ID=?"), {id});
            if (rs->EOF_()) throw vb::VbError(3021, QStringLiteral("收付款计划不存在"));
            if (!putNum("YSMoney",
                        mdlControl::VbVal(mdlControl::ValueText(rs->Value(QStringLiteral("YSMoney"))))))
                return;
            if (!put("YiShouMoney", mdlControl::ValueText(rs->Value(QStringLiteral("YiShouMoney"))))) return;
            const double left = fieldRuleStrictNumber(items.GetItem(QStringLiteral("YSMoney"))->Text()) -
                                fieldRuleStrictNumber(items.GetItem(QStringLiteral("YiShouMoney"))->Text()) -
                                num("ssmoney");
            putNum("WSFMoney", left);
        }
    });
    mblnChanged = true; // also when no rule matched
}

void dlgInputEx::mCtrlItems_Validate(ControlItem* item, bool& Cancel) {
    if (!item || !mCtrlItems || !m_rulesOn) return;
    // Leaving any field makes the record changed; only text boxes have rules.
    mblnChanged = true;
    if (item->ControlType != CtrlType::TextBox || ruleRunning(item)) return;
    FieldRuleScope scope(m_ruleChain, item);
    ControlItems& items = *mCtrlItems;
    const QString name = item->FieldName.toLower();
    ErrorBlock(this, "mCtrlItems_Validate", item->FieldName, [&] {
        if (name == QLatin1String("perexec")) {
            const double v = mdlControl::VbVal(item->Text());
            if (v < 0 || v > 100) {
                MsgBox(QStringLiteral("进度描述在0到100之间，请正确输入！"), vbOKOnly);
                Cancel = true;
            }
            return;
        }
        if (name == QLatin1String("jfprice")) {
            ControlItem* value = items.GetItem(QStringLiteral("JFValue"));
            if (value && mAdoRsObj && !mAdoRsObj->IsEmpty())
                value->SetText(mdlConvert::NumberText(mdlControl::VbVal(item->Text())));
        } else if (name == QLatin1String("originvalue") || name == QLatin1String("jrate") ||
                   name == QLatin1String("amount") || name == QLatin1String("price") ||
                   name == QLatin1String("endvalue")) {
            CalcZJFByField(item);
        } else if (name == QLatin1String("debitmoney") || name == QLatin1String("creditmoney")) {
            // A line is either a debit or a credit: leaving one side clears the other.
            const QString other = name == QLatin1String("debitmoney") ? QStringLiteral("creditmoney")
                                                                      : QStringLiteral("debitmoney");
            if (ControlItem* it = items.GetItem(other); it && !it->Text().isEmpty()) it->SetText(QString());
        } else if (name == QLatin1String("period")) {
            // The equipment's running hours: its other running-log records plus this one.
            ControlItem* total = items.GetItem(QStringLiteral("LJYZHours"));
            if (!total) return;
            const QDate today = QDate::currentDate();
            const double others =
                mdlRpt::GetEquipTJVal(QStringLiteral("LJYZHours"), int(mlngObjID), today.year(),
                                      today.month(), mlngOperType == 3 ? int(mlngID) : 0);
            total->SetText(mdlConvert::NumberText(others + mdlControl::VbVal(item->Text())));
        }
    });
}

void dlgInputEx::CalcZJFByField(ControlItem* item) {
    if (!item || !mCtrlItems) return;
    ControlItems& items = *mCtrlItems;
    clsZJF zjf;
    zjf.SerialControls(false, &items);
    const QString name = item->FieldName.toLower();
    const double v = mdlControl::VbVal(item->Text());
    if (name == QLatin1String("originvalue"))
        zjf.SetOriginValue(v);
    else if (name == QLatin1String("endvalue"))
        zjf.SetEndValue(v);
    else if (name == QLatin1String("jrate"))
        zjf.SetJRate(v);
    else if (name == QLatin1String("amount"))
        zjf.SetAmount(v);
    else if (name == QLatin1String("price"))
        zjf.SetPrice(v);
    if (name == QLatin1String("originvalue")) {
        // A daily rent over a 360-day year; without a life the rent stays as it was.
        ControlItem* rent = items.GetItem(QStringLiteral("DayRent"));
        ControlItem* years = items.GetItem(QStringLiteral("UseYears"));
        const double u = years ? mdlControl::VbVal(years->Text()) : 0;
        if (rent && u > 0) rent->SetText(mdlConvert::NumberText(v / (u * 360)));
    }
    // The calculator's writes are no edits of the user's: they raise no rules.
    const bool rulesWere = m_rulesOn;
    m_rulesOn = false;
    zjf.SerialControls(true, &items);
    m_rulesOn = rulesWere;
}

void dlgInputEx::mCtrlItems_KeyPress(ControlItem* item, int& KeyAscii) {
    if (!item || !mCtrlItems) return;
    ControlItems& items = *mCtrlItems;
    const QString name = item->FieldName.toLower();
    if (KeyAscii == 13) {
        const auto num = [&](const char* field) {
            ControlItem* it = items.GetItem(QString::fromLatin1(field));
            return it ? mdlControl::VbVal(it->Text()) : 0.0;
        };
        const auto putNum = [&](const char* field, double v) {
            ControlItem* it = items.GetItem(QString::fromLatin1(field));
            if (it) it->SetText(mdlConvert::NumberText(v));
            return it != nullptr;
        };
        const auto is = [&](std::initializer_list<const char*> names) {
            return std::any_of(names.begin(), names.end(),
                               [&](const char* n) { return name == QLatin1String(n); });
        };
        bool moveOn = true;
        ErrorBlock(this, "mCtrlItems_KeyPress", item->FieldName, [&] {
            moveOn = false;
            if (name == QLatin1String("customercode")) {
            } else if (name == QLatin1String("empcode")) {
                mdlControl::SetEmpByCode(items, item->Text());
            } else if (is({"amount", "price"})) {
                const double p = num("amount") * num("price");
                putNum("sump", p);
                putNum("totalprice", p);
                if (putNum("OriginValue", p)) CalcZJFByField(item);
            } else if (is({"bqamount", "bqprice", "cqprice1", "cqprice2", "cqamount1", "cqamount2", "sykk",
                           "jcf"})) {
                // A factor the layout lacks counts 0.
                putNum("bqsump", num("bqamount") * num("bqprice"));
                putNum("cqje1", num("cqamount1") * num("cqprice1"));
                putNum("cqje2", num("cqamount2") * num("cqprice2"));
                if (items.GetItem(QStringLiteral("sumjs")))
                    putNum("sumjs", num("bqsump") + num("cqje1") + num("cqje2") - num("sykk") + num("jcf"));
            } else if (is({"wxdays", "dgdays"})) {
                if (items.GetItem(QStringLiteral("cqdays")))
                    putNum("cqdays", num("zddays") - num("dgdays") - num("wxdays"));
            } else if (name == QLatin1String("idnumber")) {
                enterIDNumber(*item);
            } else {
                mdlControl::LookupItemByCode(items, *item, 13);
            }
            moveOn = true;
        });
        // Enter finishes the field: the focus moves on, then the kind's formulas follow. The key
        // goes no further (it would press the window's default button).
        KeyAscii = 0;
        if (!moveOn) return;
        focusNextChild();
        if (!mstrFieldListCalc.isEmpty() && mstrFieldListCalc.contains(item->FieldName))
            mdlControl::CalcCtrlFormula(items, mAdoRs.get(), item->FieldName, mstrFuncList);
        return;
    }
    if (item->ControlType == CtrlType::TextBox && item->DateType == 1) {
        // A numeric field takes digits, the point, the slash and the colon.
        if (KeyAscii == 8) return;
        if (KeyAscii < 46 || KeyAscii > 58) {
            KeyAscii = 0;
            return;
        }
    }
    // A period has at most four characters: further keys are swallowed.
    if (name == QLatin1String("period") && item->Text().size() >= 4) KeyAscii = 0;
}

void dlgInputEx::mCtrlItems_KeyUp(ControlItem* item, int& KeyCode, int& Shift) {
    Q_UNUSED(item);
    Q_UNUSED(KeyCode);
    Q_UNUSED(Shift);
}

void dlgInputEx::enterIDNumber(ControlItem& item) {
    // A number of another length is told, and read all the same.
    const QString number = item.Text();
    if (number.size() != 18) MsgBox(QStringLiteral("身份证号必须为18位"), vbExclamation);
    const QString birthdayText = number.mid(6, 4) + QLatin1Char('-') + number.mid(10, 2) + QLatin1Char('-') +
                                 number.mid(12, 2);
    const QChar sexDigit = number.size() >= 17 ? number.at(16) : QChar();
    const int n = sexDigit.isDigit() ? sexDigit.digitValue() : 0;
    ControlItems& items = *mCtrlItems;
    // The sex first: the birthday's own rule reads it for the retirement date.
    if (ControlItem* sex = items.GetItem(QStringLiteral("sex")))
        sex->SetText(n % 2 == 1 ? QStringLiteral("男") : QStringLiteral("女"));
    if (ControlItem* birthday = items.GetItem(QStringLiteral("birthday"))) birthday->SetText(birthdayText);
    const QDate born = QDate::fromString(birthdayText, QStringLiteral("yyyy-MM-dd"));
    if (!born.isValid()) return;
    if (ControlItem* age = items.GetItem(QStringLiteral("Age")))
        age->SetText(QString::number(mdlDoc::AgeInYears(born, QDate::currentDate())));
}
