/*
 * Reacts to a click or choice in a field by filling, enabling or recalculating related fields.
 * CtrlItems_Click branches on the control type, packs the collection, item, text and chosen ID
 * into a Click, and hands it to comboCase or checkCase, which choose by lower-case field name;
 * buttons go to a linked handler. Look-ups read the account set or the configuration database, and
 * their results are written back through the target items. A target fetched with present may be
 * missing and is then skipped, while required and the database helpers throw, which ends the click
 * in the handlers of CtrlItems_Click.
 */
#include "field_click.h"

#include "app/session.h"
#include "combo_loaders.h"
#include "control_items.h"
#include "core/error_log.h"
#include "data/tree_index.h"
#include "field_fill.h"
#include "field_lookup.h"
#include "field_services.h"
#include "field_values.h"
#include "field_widgets.h"
#include "forms_links.h"
#include "platform/db/recordset.h"
#include "platform/db/sql_translate.h"
#include "platform/db/vollex11_conn.h"
#include "platform/vb/vb_error.h"

#include <QCheckBox>
#include <QLineEdit>

namespace mdlControl {

namespace {

// What a case works with: the collection, the clicked item, its text and the chosen entry's ID.
struct Click {
    // References, not copies: a Click lives only for the call that builds it, and the cases write
    // straight into the window's controls through it.
    ControlItems& items;
    ControlItem& item;
    QString text;
    int id = 0; // 0 when no entry is chosen

    // A target the case needs: its absence ends the click with a log line.
    ControlItem& required(const char* field) const {
        ControlItem* t = items.GetItem(QString::fromLatin1(field));
        if (!t) throw vb::VbError(91, QStringLiteral("缺少字段“%1”").arg(QLatin1String(field)));
        return *t;
    }
    ControlItem* present(const char* field) const { return items.GetItem(QString::fromLatin1(field)); }
    void enable(std::initializer_list<const char*> fields, bool on) const {
        // Fields the window lacks are skipped, so one list can serve windows with different field
        // sets.
        for (const char* f : fields)
            if (ControlItem* t = present(f)) t->SetEnabled(on);
    }
};

vdb::Vollex11Conn& accountSet() {
    // A null connection becomes an error here, so callers can use the returned reference without a
    // test of their own.
    if (!gSession.DbConn) throw vb::VbError(91, QStringLiteral("账套未打开"));
    return *gSession.DbConn;
}

vdb::Vollex11Conn& configDb() {
    if (!gDbSys) throw vb::VbError(91, QStringLiteral("系统配置库未打开"));
    return *gDbSys;
}

// The rows of a look-up; a statement the database refuses ends the click.
vdb::RecordsetPtr openRows(vdb::Vollex11Conn& conn, const QString& sql, const QVariantList& params = {}) {
    // Text from a field is passed in params, one value for each "?" of the statement; IDs are
    // formatted into the SQL as integers.
    vdb::RecordsetPtr rs = params.isEmpty() ? conn.OpenRecordset(sql) : conn.OpenRecordsetP(sql, params);
    if (!rs) throw vb::VbError(3146, conn.LastError());
    return rs;
}

// The value text of a column of the current row; a column the row lacks leaves *out alone (false).
bool column(vdb::Recordset& rs, const char* name, QString* out) {
    // The column is tested before the row: a missing column gives false even when there are no
    // rows, while an existing column without a current row raises 3021.
    const int i = rs.FieldIndex(QString::fromLatin1(name));
    if (i < 0) return false;
    if (rs.EOF_()) throw vb::VbError(3021, QStringLiteral("无当前记录"));
    *out = ValueText(rs.Value(i));
    return true;
}

void setFromColumn(vdb::Recordset& rs, const char* col, ControlItem* target, bool asNumber = false) {
    QString v;
    // The null target is tested first, so a field the window lacks costs no read and cannot raise
    // 3021.
    if (!target || !column(rs, col, &v)) return;
    target->SetText(asNumber ? ValueText(VbVal(v)) : v);
}

// Empties the target's list and fills it from the query (text column "Name", the remembered entry
// chosen again).
void refill(ControlItem& target, vdb::Vollex11Conn& conn, const QString& sql) {
    // Raised before anything is cleared, so a target of the wrong kind keeps its content.
    if (!target.cmbBox) throw vb::VbError(13, QStringLiteral("“%1”不是列表字段").arg(target.FieldName));
    target.cmbBox->clear();
    QString reg;
    LoadComboListBySql(*target.cmbBox, &conn, sql, QStringLiteral("Name"), reg, true);
}

// An absent field gives null, which the caller may accept; a field that exists but is no list
// raises 13.
QComboBox* comboOf(ControlItems& items, const char* field) {
    QWidget* w = items.GetItemCtrl(QString::fromLatin1(field));
    if (!w) return nullptr;
    auto* combo = qobject_cast<QComboBox*>(w);
    if (!combo) throw vb::VbError(13, QStringLiteral("“%1”不是列表字段").arg(QLatin1String(field)));
    return combo;
}

// Gives 0 for a null combo, for no current entry (index -1), and for an entry whose data does not
// convert to an integer.
int selectedID(const QComboBox* combo) {
    if (!combo || combo->currentIndex() < 0) return 0;
    return combo->itemData(combo->currentIndex()).toInt();
}

// ---- combo-box cases ---------------------------------------------------------------------------

void areas(const Click& c, const QString& key) {
    // A province choice rebuilds the city list from its ID and stops here; a city choice goes on
    // to the post code.
    if (key == QLatin1String("corpprovince")) {
        QComboBox* city = comboOf(c.items, "CorpCity");
        if (!city) return;
        city->clear();
        QString reg;
        LoadComboListBySql(*city, &configDb(),
                           QStringLiteral("Select * From AreaCity Where ObjID=%1 Order By OrderNo").arg(c.id),
                           QStringLiteral("City"), reg, false);
        return;
    }
    QWidget* postWidget = c.items.GetItemCtrl(QStringLiteral("CorpPost"));
    if (!postWidget) return;
    auto* post = qobject_cast<QLineEdit*>(postWidget);
    QComboBox* city = comboOf(c.items, "CorpCity");
    QComboBox* province = comboOf(c.items, "CorpProvince");
    // A window without CorpPost has already left quietly; one that has it must also have both
    // lists, and CorpPost must be a line edit.
    if (!post || !city || !province) throw vb::VbError(91, QStringLiteral("缺少省份、城市或邮编字段"));
    if (province->currentText().isEmpty() || city->currentText().isEmpty()) return;
    vdb::RecordsetPtr rs =
        openRows(configDb(), QStringLiteral("Select * From AreaCity Where ID=%1").arg(selectedID(city)));
    if (!rs->EOF_()) post->setText(ValueText(rs->Value(0)));
}

void memberGrade(const Click& c) {
    // Stays "1" when the grade has no row or the row has no Agio column, so the combo's Tag and
    // yhagio are written in every case that does not throw.
    QString tag = QStringLiteral("1");
    if (vdb::RecordsetPtr rs = mdlJxc::OpenRsByID(c.id, &accountSet(), QStringLiteral("Mem_Grade"));
        rs && !rs->EOF_()) {
        QString agio;
        if (column(*rs, "Agio", &agio)) tag = ValueText(VbVal(agio));
    }
    c.item.cmbBox->setProperty("Tag", tag);
    if (ControlItem* t = c.present("yhagio")) t->SetText(tag);
}

void paymentPlan(const Click& c) {
    vdb::RecordsetPtr rs =
        openRows(accountSet(), QStringLiteral("Select * From HT_SFJH Where ID=%1").arg(c.id));
    // A plan without a row is an error and ends the click before any field is written.
    if (rs->EOF_()) throw vb::VbError(3021, QStringLiteral("无当前记录"));
    QString v;
    if (column(*rs, "HTSFType", &v)) c.item.SetTag(ValueText(VbVal(v)));
    setFromColumn(*rs, "YSMoney", c.present("YSMoney"), true);
    setFromColumn(*rs, "WSFMoney", c.present("WSFMoney"), true);
    if (ControlItem* t = c.present("YSDate"); t && column(*rs, "YSDate", &v)) t->SetValue(v);
    setFromColumn(*rs, "YiShouMoney", c.present("YiShouMoney"));
}

void bankAccount(const Click& c, bool byCode) {
    vdb::RecordsetPtr rs = openRows(accountSet(),
                                    byCode ? QStringLiteral("Select * From Pub_Bank Where Code=?")
                                           : QStringLiteral("Select * From Pub_Bank Where Name=?"),
                                    {c.text});
    // Unlike in paymentPlan, a text that matches no row is no error: the other field keeps what it
    // holds.
    if (rs->EOF_()) return;
    if (byCode)
        setFromColumn(*rs, "Name", c.present("AccountName"));
    else
        setFromColumn(*rs, "BANKAccount", c.present("AccountCode"));
}

void department(const Click& c) {
    // The code of the entry of that name in the department list only.
    vdb::RecordsetPtr rs = openRows(accountSet(),
                                    QStringLiteral("Select * From Pub_TypeDetail Where Name=? And ObjID In "
                                                   "(Select ID From Pub_TypeList Where Code='Department')"),
                                    {c.text});
    if (!rs->EOF_()) setFromColumn(*rs, "Code", c.present("deptcode"));
    // The manager list depends on the department only when UseGroup is 1. From here BGMan is
    // required; if it is missing the click ends, but a department code already written stays.
    if (gSession.UseGroup != 1) return;
    ControlItem& managers = c.required("BGMan");
    refill(managers, accountSet(),
           QStringLiteral("Select * From v_RS_Employee where GroupID=%1 And AuthGrade>0").arg(c.id));
    managers.IsLoadList = true;
}

void equipmentType(const Click& c) {
    ControlItem* sub = c.present("equiptypex");
    if (!sub) return;
    // Lowered before the refill and raised after it, so a refill that throws leaves the flag
    // false.
    sub->IsLoadList = false;
    // No type chosen: every sub-type.
    QString sql = QStringLiteral("Select * From Equip_TypeX");
    // refill takes a finished statement without parameters, so the text has to be quoted into it
    // here.
    if (!c.text.isEmpty()) sql += QStringLiteral(" Where EquipType=") + vdb::SqlQuote(c.text);
    refill(*sub, accountSet(), sql);
    sub->IsLoadList = true;
}

void employee(const Click& c) {
    vdb::RecordsetPtr rs = openRows(
        accountSet(), QStringLiteral("Select NewDepartMent, Tel,MobileTel From RS_Employee Where Name=?"),
        {c.text});
    if (rs->EOF_()) return;
    setFromColumn(*rs, "Tel", c.present("custom3"));
    // Index 0 is NewDepartMent, the first column of the select list above; the two must stay in
    // step.
    if (ControlItem* t = c.present("NewDepartMent")) t->SetText(ValueText(rs->Value(0)));
}

void comboCase(const Click& c, const QString& key) {
    // The key arrives in lower case, so each name tested in this chain must be written in lower
    // case or it would never match. The first match is the only branch run, and an unlisted field
    // does nothing.
    auto is = [&](const char* k) { return key == QLatin1String(k); };
    if (is("deptfirst")) {
        if (ControlItem* t = c.present("DeptSecond"))
            refill(
                *t, accountSet(),
                QStringLiteral("Select * From Sys_UGroup Where ParentID=%1 Order By ParentID,ID").arg(c.id));
    } else if (is("wxstate")) {
        // Compares the entry's text, not its ID: the date is enabled for exactly this text and
        // disabled for any other.
        c.enable({"wxenddate"}, c.text == QStringLiteral("已结束"));
    } else if (is("zzstate")) {
        // Entry 1 enables the date; any other entry, or none chosen (0), disables it.
        c.required("LZDate").SetEnabled(c.id == 1);
    } else if (is("flowid")) {
        if (ControlItem* t = c.present("flowname")) t->SetText(c.item.cmbBox->currentText());
    } else if (is("corpprovince") || is("corpcity")) {
        areas(c, key);
    } else if (is("yhtype")) {
        double rate = 0;
        const auto& lookup = mdlLinks::Forms().memberDiscountRate;
        // A lookup that is not linked and one that finds no rate both raise, so the Tag set below
        // keeps its earlier value.
        if (!lookup || !lookup(c.id, &rate))
            throw vb::VbError(vb::ErrNo::ItemNotFound, QStringLiteral("找不到优惠类型%1K").arg(c.id));
        c.item.cmbBox->setProperty("Tag", ValueText(rate));
    } else if (is("memgrade")) {
        memberGrade(c);
    } else if (is("memcardtype")) {
        ApplyMemberCardType(c.items, c.item.cmbBox->currentText());
    } else if (is("sfkname")) {
        paymentPlan(c);
    } else if (is("accountcode") || is("accountname")) {
        bankAccount(c, is("accountcode"));
    } else if (is("projname")) {
        // Without a linked handler this choice does nothing, whereas yhtype raises in that case.
        if (const auto& fill = mdlLinks::Forms().setObjCtrlText)
            fill(QStringLiteral("HTB"), c.items, c.text, 0);
    } else if (is("gclb")) {
        // ID and name must both match: arg puts the ID in place of %1, and the name fills the "?".
        // GCLBCode is required only once a row is found.
        vdb::RecordsetPtr rs = openRows(
            accountSet(), QStringLiteral("Select * From Pub_TypeDetail Where Name=? And ID=%1").arg(c.id),
            {c.text});
        if (!rs->EOF_()) setFromColumn(*rs, "Code", &c.required("GCLBCode"));
    } else if (is("department")) {
        department(c);
    } else if (is("equiptype")) {
        equipmentType(c);
    } else if (is("empman")) {
        employee(c);
    } else if (is("jhtype")) {
        // Entry 2 disables the three fields; any other, including none chosen (0), enables them.
        c.enable({"DateL", "PeriodUnit", "Period"}, c.id != 2);
    } else if (is("wxtype")) {
        c.enable({"BYType", "WXEndDate"}, c.text == QStringLiteral("保养"));
    } else if (is("period") || is("periodunit")) {
        CalcNextDate(c.items);
    } else if (is("dbid")) {
        if (ControlItem* t = c.present("DBName")) t->SetText(c.text);
    }
}

// ---- check-box cases ---------------------------------------------------------------------------

void checkCase(const Click& c, const QString& key, int value) {
    // The key here is the whole field name in lower case, without the reduction by GetBaseField
    // that combo boxes and buttons get.
    if (key == QLatin1String("zzstate")) {
        // Checked means the employee has left, as the state 1 of the list does.
        c.required("LZDate").SetEnabled(value == 1);
    } else if (key == QLatin1String("usedaysflag")) {
        c.required("EndDate").SetEnabled(value != 0);
    } else if (key == QLatin1String("wxcorptype")) {
        // The two lists are opposites: value 1 disables these seven and enables JHEndDate, and 0
        // does the reverse.
        c.enable({"PZMan", "SendDate", "WXCust1", "WXDate", "WXCust3", "ReqMan", "WXEndDate"}, value != 1);
        c.enable({"JHEndDate"}, value == 1);
    }
}

} // namespace

void CtrlItems_Click(ControlItems& items, ControlItem& item) {
    // Declared outside the try so that the handlers below can put the field's name into the log
    // line.
    QString key;
    try {
        switch (item.ControlType) {
        case CtrlType::ComboBox: {
            // The cases use item.cmbBox without testing it, so this check must stay ahead of
            // comboCase.
            if (!item.cmbBox) return;
            key = GetBaseField(item.FieldName).toLower();
            // Text and ID are read once, before any case runs, so a list refilled by a case does
            // not change what that case works with.
            comboCase(Click{items, item, item.Text(), selectedID(item.cmbBox)}, key);
            break;
        }
        case CtrlType::CheckBox:
            if (!item.chkBox) return;
            // A check box has no list entry, so the ID is 0 and its state travels as the separate
            // value.
            checkCase(Click{items, item, item.Text(), 0}, item.FieldName.toLower(), CheckValue(item.chkBox));
            break;
        case CtrlType::CommandButton:
            key = GetBaseField(item.FieldName).toLower();
            // Buttons are left entirely to the linked handler; without one the click does nothing.
            if (const auto& button = mdlLinks::Forms().buttonClick) button(items, item, key);
            break;
        default:
            break; // tree drop-downs and every other control: nothing
        }
    } catch (const vb::VbError& e) {
        // Nothing is rethrown: the click ends with this log line, and fields set before the error
        // keep their new values.
        mdlFile::WriteErrorLog(mdlFile::LogSource(QStringLiteral("mdlControl")),
                               QStringLiteral("CtrlItems_Click"), key, e.Description());
    } catch (const std::exception& e) {
        mdlFile::WriteErrorLog(mdlFile::LogSource(QStringLiteral("mdlControl")),
                               QStringLiteral("CtrlItems_Click"), key, QString::fromUtf8(e.what()));
    }
}

} // namespace mdlControl
