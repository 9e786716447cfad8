#include "field_lookup.h"

#include "app/session.h"
#include "combo_loaders.h"
#include "control_items.h"
#include "data/data_scope.h"
#include "data/pop_code_list.h"
#include "field_fill.h"
#include "field_values.h"
#include "field_widgets.h"
#include "forms_links.h"
#include "platform/db/recordset.h"
#include "platform/db/vollex11_conn.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSet>

namespace mdlControl {

namespace {

vdb::Vollex11Conn* accountSet() {
    return gSession.DbConn.get();
}

// The condition that keeps a list to the groups the user may see (" 1=1" for all of them); empty
// when it cannot be read, so that no list is shown rather than every group's.
QString groupCondition(const QString& groupTable) {
    try {
        const QString c = mdlSystem::GetGroupFilter(groupTable, QStringLiteral("GroupID"));
        return c.trimmed().isEmpty() ? QStringLiteral(" 1=1") : c;
    } catch (...) {
        return QString();
    }
}

void fillBySql(ControlItem& item, vdb::Vollex11Conn* conn, const QString& sql, bool remembered) {
    if (!item.cmbBox || !conn) return;
    QString reg;
    LoadComboListBySql(*item.cmbBox, conn, sql, QStringLiteral("Name"), reg, remembered);
}

// The first 50 employees of the groups the user may see; false when that condition cannot be read.
bool fillEmployees(ControlItem& item) {
    const QString c = groupCondition(QStringLiteral("Sys_UGroup"));
    if (c.isEmpty()) return false;
    fillBySql(item, accountSet(), QStringLiteral("Select Top 50 * From RS_Employee Where ") + c, true);
    return true;
}

void fillByCode(ControlItem& item, const QString& code, int context) {
    if (item.cmbBox) LoadFieldList(*item.cmbBox, code, true, context);
}

bool inFamily(const QString& family, std::initializer_list<const char*> names) {
    for (const char* n : names)
        if (family == QLatin1String(n)) return true;
    return false;
}

void setEnabled(ControlItems& items, const char* field, bool enabled) {
    if (ControlItem* t = items.GetItem(QString::fromLatin1(field))) t->SetEnabled(enabled);
}

// The look-up on Enter: the row whose key column holds the typed text within the condition, else
// the code list to choose from. The found row, or null when there is none or it was not chosen.
vdb::RecordsetPtr lookUp(ControlItem& item, QWidget* under, const QString& table, const QString& keyColumn,
                         const QString& condition) {
    vdb::Vollex11Conn* conn = accountSet();
    if (!conn || condition.isEmpty()) return nullptr;
    QString text = item.Text();
    vdb::RecordsetPtr rs =
        conn->OpenRecordsetP(QStringLiteral("Select * From ") + table + QStringLiteral(" Where ") +
                                 keyColumn + QStringLiteral("=? And ") + condition,
                             {text});
    if (!rs) return nullptr;
    // Found as typed (a vendor by its exact name too): that row is the one.
    if (!rs->EOF_()) return rs;
    if (!under) return nullptr;
    QString name = text;
    if (!mdlGridEx::ShowPopListByTextBox(under, text, table, name, condition)) return nullptr;
    item.SetText(name);
    rs = conn->OpenRecordsetP(QStringLiteral("Select * From ") + table + QStringLiteral(" Where Code=?"),
                              {text});
    if (!rs) return nullptr;
    if (rs->EOF_()) {
        // No such code after all: move on to the next field as Tab would.
        if (QWidget* focus = QApplication::focusWidget())
            QCoreApplication::postEvent(focus, new QKeyEvent(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier));
        return nullptr;
    }
    return rs;
}

void taxIncludedTotal(ControlItems& items) {
    ControlItem* amountItem = items.GetItem(QStringLiteral("SumNoTax"));
    if (!amountItem) return;
    const double amount = VbVal(amountItem->Text());
    ControlItem* rateItem = items.GetItem(QStringLiteral("Cess"));
    const double rate = rateItem ? VbVal(rateItem->Text()) : 0;
    ControlItem* total = items.GetItem(QStringLiteral("TotalPrice"));
    if (!total) return;
    // The plain form of the double to 15 digits, as the amounts are shown elsewhere ("1130").
    total->SetText(QString::number((rate / 100 + 1) * amount, 'g', 15));
}

} // namespace

int IsPickButtonField(const QString& family) {
    static const QSet<QString> families = [] {
        QSet<QString> s;
        for (const char* f : {"filepath", "gdpath", "customer", "vender", "y_corpname", "j_corpname",
                              "clcode", "clname", "htcode", "projname", "xmname", "zlcode", "zlname",
                              "empman", "userlistsee", "subname", "groupid", "department"})
            s.insert(QString::fromLatin1(f));
        return s;
    }();
    return families.contains(family) ? 1 : 0;
}

void ApplyMemberCardType(ControlItems& items, const QString& cardType) {
    ControlItem* target = items.GetItem(QStringLiteral("yhtype"));
    if (!target || !target->cmbBox) return;
    QString sql;
    if (cardType == QStringLiteral("储值卡"))
        sql = QStringLiteral("Select * From Mem_YHType Where YHType<>3 Order By OrderNo");
    else if (cardType == QStringLiteral("计次卡"))
        sql = QStringLiteral("Select * From Mem_YHType Where YHType=3 Order By OrderNo");
    else if (cardType != QStringLiteral("折扣卡"))
        return;
    target->cmbBox->clear();
    const bool enabled = !sql.isEmpty();
    target->SetEnabled(enabled);
    if (enabled) fillBySql(*target, accountSet(), sql, true);
    setEnabled(items, "pwd", enabled);
    setEnabled(items, "pwdex", enabled);
}

void LoadItemListOnFocus(ControlItems& items, ControlItem& item, int listContext) {
    if (item.ControlType == CtrlType::ImageCombo) {
        LoadTreeComboList(item);
        return;
    }
    if (item.ControlType != CtrlType::ComboBox || !item.cmbBox) return;
    const QString remembered = item.Text();
    const QString family = GetBaseField(item.FieldName).toLower();
    if (family == QLatin1String("corpcity")) return; // filled when a province is chosen
    if (family == QLatin1String("yhtype")) {
        // Refilled at every focus: the card type may have changed since.
        if (ControlItem* card = items.GetItem(QStringLiteral("memcardtype")))
            ApplyMemberCardType(items, card->cmbBox ? card->cmbBox->currentText() : card->Text());
        return;
    }
    if (item.IsLoadList) return;
    bool putBack = true;
    if (family == QLatin1String("corpcountry")) {
        fillBySql(item, gDbSys.get(),
                  QStringLiteral("Select * From AreaGroup Where ParentID=0 Order By OrderNo"), false);
    } else if (inFamily(family, {"corpprovince", "jiguan"})) {
        fillBySql(item, gDbSys.get(),
                  QStringLiteral("Select * From AreaGroup Where ParentID=1 Order By OrderNo"), false);
    } else if (inFamily(family, {"corptype", "corpkind"})) {
        fillByCode(item, QStringLiteral("CorpKind"), 0);
    } else if (inFamily(family, {"primarybusiness", "trade", "corpindustry"})) {
        fillByCode(item, QStringLiteral("trade"), 0);
    } else if (family == QLatin1String("nation")) {
        fillByCode(item, QStringLiteral("nation"), 0);
    } else if (inFamily(family, {"empman", "reqman", "pzempman", "oldempman", "newempman"})) {
        if (!fillEmployees(item)) return;
    } else if (inFamily(family, {"customer", "j_corpname"})) {
        const QString c = groupCondition(QStringLiteral("Pub_CusGroup"));
        if (c.isEmpty()) return;
        fillBySql(item, accountSet(), QStringLiteral("Select Top 50 * From Pub_Customer Where ") + c, false);
    } else if (inFamily(family, {"vender", "y_corpname"})) {
        const QString c = groupCondition(QStringLiteral("Pub_VenGroup"));
        if (c.isEmpty()) return;
        fillBySql(item, accountSet(), QStringLiteral("Select Top 50 * From Pub_Vender Where ") + c, false);
    } else if (family == QLatin1String("dbid")) {
        fillByCode(item, item.FieldName, 0);
        putBack = false;
    } else {
        fillByCode(item, family, listContext);
        // A field without a list of its own: a person lists the staff, a borrowing unit the
        // departments, rather than opening empty.
        if (item.cmbBox->count() == 0) {
            if (family.endsWith(QLatin1String("man")))
                fillEmployees(item);
            else if (family == QLatin1String("jydw"))
                fillByCode(item, QStringLiteral("department"), 0);
        }
    }
    item.IsLoadList = true;
    if (putBack) item.SetText(remembered);
}

void FillVenderBankCtrls(const QString& family, ControlItems& items, vdb::Recordset& rs) {
    if (!inFamily(family, {"vender", "skcorp"}) || rs.EOF_()) return;
    const std::pair<const char*, const char*> targets[] = {
        {"SKCode", "CorpBankNumber"}, {"SKBankName", "CorpBankName"}, {"CusText1", "CorpBankName"}};
    for (auto [field, column] : targets) {
        const int i = rs.FieldIndex(QString::fromLatin1(column));
        if (i < 0) return; // the first failure ends the fill
        if (ControlItem* t = items.GetItem(QString::fromLatin1(field))) t->SetText(ValueText(rs.Value(i)));
    }
}

void LookupItemByCode(ControlItems& items, ControlItem& item, int keyCode) {
    if (keyCode != 13) return;
    if (item.ControlType != CtrlType::TextBox && item.ControlType != CtrlType::ComboBox &&
        item.ControlType != CtrlType::DTPicker)
        return;
    const QString name = item.FieldName.toLower();
    // The pop-up sits under the field's combo box, else under its own control.
    QWidget* under = item.cmbBox ? static_cast<QWidget*>(item.cmbBox) : item.mCtrl.data();
    if (name == QLatin1String("empman")) {
        lookUp(item, under, QStringLiteral("RS_Employee"), QStringLiteral("Code"),
               groupCondition(QStringLiteral("Sys_UGroup")));
    } else if (name == QLatin1String("sumnotax") || name == QLatin1String("cess")) {
        taxIncludedTotal(items);
    } else if (inFamily(name, {"vender", "skcorp", "factory"})) {
        if (vdb::RecordsetPtr rs = lookUp(item, under, QStringLiteral("Pub_Vender"), QStringLiteral("Name"),
                                          groupCondition(QStringLiteral("Pub_VenGroup"))))
            FillVenderBankCtrls(GetBaseField(item.FieldName).toLower(), items, *rs);
    } else if (name == QLatin1String("equiptype")) {
        lookUp(item, under, QStringLiteral("Equip_Type"), QStringLiteral("Name"), QStringLiteral(" 1=1"));
    }
}

} // namespace mdlControl
