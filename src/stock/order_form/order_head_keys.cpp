// The order window's header fields: Enter in a field (partner look-ups, the discount, tax and
// quantity applied to the lines, the header product and its bill of materials), and entering,
// leaving and spinning a field. Typed names and codes are bound values.
#include "app/session.h"
#include "core/msg_box.h"
#include "data/data_scope.h"
#include "data/material_line.h"
#include "data/pop_code_list.h"
#include "forms/control_items.h"
#include "forms/field_lookup.h"
#include "forms/field_services.h"
#include "forms/field_values.h"
#include "forms/field_widgets.h"
#include "platform/db/db_error.h"
#include "platform/db/recordset.h"
#include "platform/db/vollex11_conn.h"
#include "platform/grid/flex_grid.h"
#include "security/perm_check.h"
#include "stock/order_form/dlg_order.h"
#include "stock/price_bom.h"

#include <QApplication>
#include <QDateTimeEdit>
#include <QLineEdit>

namespace {

bool isField(const QString& lower, std::initializer_list<const char*> names) {
    for (const char* n : names)
        if (lower == QLatin1String(n)) return true;
    return false;
}

// A date typed in a header field; invalid for any other text.
QDateTime headerDate(const QString& text) {
    const QString t = text.trimmed();
    for (const char* f : {"yyyy-MM-dd HH:mm:ss", "yyyy-MM-dd HH:mm", "yyyy-MM-dd", "yyyy/M/d", "yyyy-M-d"}) {
        const QDateTime d = QDateTime::fromString(t, QString::fromLatin1(f));
        if (d.isValid()) return d;
    }
    return {};
}

} // namespace

clsMtl& dlgOrder::curMtl() {
    if (!mcZZCXMtl) mcZZCXMtl = std::make_shared<clsMtl>();
    return *mcZZCXMtl;
}

// The Tab key's move from the field: found along the focus chain so that it also holds while the
// window is inactive (a modal list just closed), when it takes effect on activation.
void dlgOrder::moveFocusOn(QWidget* from) {
    if (!from) {
        focusNextChild();
        return;
    }
    // A field's own inner parts (an editable list's text box) are no next field.
    QWidget* next = from->nextInFocusChain();
    while (next != from && !(next->window() == this && next->isVisible() && next->isEnabled() &&
                             (next->focusPolicy() & Qt::TabFocus) && !from->isAncestorOf(next)))
        next = next->nextInFocusChain();
    next->setFocus(Qt::TabFocusReason);
}

void dlgOrder::mCtrlItems_KeyPress(ControlItem* item, int& KeyAscii) {
    if (!mbLoaded || !item) return;
    // The discount field needs the edit right for every key ("agio" exactly, as the layout names it).
    if (item->FieldName == QLatin1String("agio") && mdlSystem::IsOperDenied(mlngMsgID, 3)) {
        MsgBox(QStringLiteral("用户") + gSession.UserName +
                   QStringLiteral(
                       "没有对该操作的权限，执行该操作需要有结账修改的权限 ,请联系管理员为您开通权限！") +
                   QStringLiteral("\r\r是否以其他用户登录？"),
               vbExclamation | vbOKOnly);
        KeyAscii = 0;
        return;
    }
    if (KeyAscii != 13) return;
    if (item->ControlType != CtrlType::TextBox && item->ControlType != CtrlType::ComboBox &&
        item->ControlType != CtrlType::DTPicker)
        return;
    // Enter is handled here; it must not press the window's default button.
    KeyAscii = 0;
    QWidget* from = item->mCtrl;
    const QString name = item->FieldName.toLower();
    const QString text = item->Text();
    bool tail = true;
    vdb::SkipFailure([&] {
        if (name == QLatin1String("customercode")) {
            UpdateByCustomerCode(mCtrlItems.get(), text);
        } else if (name == QLatin1String("empcode")) {
            mdlControl::SetEmpByCode(*mCtrlItems, text);
        } else if (name == QLatin1String("customer")) {
            partnerEnter(item, QStringLiteral("Pub_Customer"), QStringLiteral("Pub_CusGroup"));
            tail = false; // the look-up moves the focus itself
        } else if (name == QLatin1String("vender")) {
            partnerEnter(item, QStringLiteral("Pub_Vender"), QStringLiteral("Pub_VenGroup"));
            tail = false;
        } else if (name == QLatin1String("empman")) {
            mdlControl::LookupItemByCode(*mCtrlItems, *item, 13);
            // The salesman is the employee the field now shows.
            if (mcOrder) mcOrder->EmpMan = item->Text();
        } else if (name == QLatin1String("cess")) {
            UpdateAllMtlByKey(QStringLiteral("Cess"), mdlControl::VbVal(text));
        } else if (isField(name, {"amount", "jgamount", "custom9"})) {
            headerProductAmount(item);
        } else if (name == QLatin1String("agio")) {
            if (mcOrder) {
                mcOrder->Agio = mdlControl::VbVal(text);
                UpdateAllMtlByKey(QStringLiteral("Agio"), mcOrder->Agio);
            }
        } else if (name == QLatin1String("yhmoney")) {
            // The discount amount: fee kinds recompute their totals from it; it is no rate.
            if (mcOrder) {
                mcOrder->SetYHMoney(mdlControl::VbVal(text));
                if (mlngPropType == 2) CalcOrderFeePrice(QStringLiteral("yhmoney"));
            }
        } else if (name == QLatin1String("totalprice")) {
            if (mcOrder && mlngPropType == 2) CalcOrderFeePrice(QStringLiteral("totalprice"));
        } else if (name == QLatin1String("realsfmoney")) {
            if (mcOrder) {
                mcOrder->RealSFMoney = mdlControl::VbVal(text);
                if (ControlItem* total = mCtrlItems->GetItem(QStringLiteral("TotalPrice")))
                    mcOrder->TotalPrice = mdlControl::VbVal(total->Text());
            }
        } else if (name == QLatin1String("begindate")) {
            ControlItem* remain = mCtrlItems->GetItem(QStringLiteral("RemainTimes"));
            const QDateTime d = headerDate(text);
            if (remain && d.isValid())
                remain->SetText(
                    d.addSecs(qint64(0.02 * 86400)).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
        } else if (isField(name, {"clcode", "custom10"})) {
            headerProductCode(item);
        }
    });
    if (!tail) return;
    moveFocusOn(from);
    markChanged();
}

// Looks the typed partner up by exact name, else through the choice list, then reads it by code
// and fills the header from it. The focus moves on unless the user cancelled the list.
void dlgOrder::partnerEnter(ControlItem* item, const QString& table, const QString& groupTable) {
    vdb::Vollex11Conn* conn = gSession.DbConn.get();
    if (!conn) return;
    QWidget* from = item->mCtrl;
    QString condition = mdlSystem::GetGroupFilter(groupTable, QStringLiteral("GroupID"));
    if (condition.trimmed().isEmpty()) condition = QStringLiteral(" 1=1");
    const QString typed = item->Text();
    vdb::RecordsetPtr byName = conn->OpenRecordsetP(
        QStringLiteral("Select * From ") + table + QStringLiteral(" Where Name=? And ") + condition, {typed});
    if (!byName) return;
    QString code = typed;
    if (byName->EOF_()) {
        QString chosen = typed, name = typed;
        QWidget* field = item->txtBox ? static_cast<QWidget*>(item->txtBox) : item->mCtrl.data();
        if (!mdlGridEx::ShowPopListByTextBox(field, chosen, table, name, condition)) return;
        item->SetText(name);
        code = chosen;
    }
    // An exact name is read by the typed text as its code: a name whose code differs fills nothing
    // and the focus moves on twice.
    vdb::RecordsetPtr rs = conn->OpenRecordsetP(
        QStringLiteral("Select * From ") + table + QStringLiteral(" Where Code=?"), {code});
    if (!rs) return;
    QWidget* at = from;
    if (rs->EOF_()) {
        moveFocusOn(at);
        if (focusWidget()) at = focusWidget();
    }
    if (table == QLatin1String("Pub_Customer")) {
        UpdateCtrlByRs(rs.get());
    } else {
        if (mcOrder && !rs->EOF_()) {
            auto col = [&rs](const char* c) {
                const QString n = QString::fromLatin1(c);
                return rs->FieldIndex(n) >= 0 ? rs->Value(n).toString() : QString();
            };
            mcOrder->CustomerCode = col("Code");
            mcOrder->Vender = col("Name");
            if (rs->FieldIndex(QStringLiteral("HomeAddress")) >= 0) mcOrder->JHAddress = col("HomeAddress");
        }
        UpdateVenderInfo(mCtrlItems.get());
    }
    moveFocusOn(at);
    markChanged();
}

void dlgOrder::headerProductAmount(ControlItem* item) {
    clsMtl& product = curMtl();
    const double old = product.Amount;
    const double now = mdlControl::VbVal(item->txtBox ? item->txtBox->text() : item->Text());
    const double ratio = now / (old == 0 ? 1 : old);
    product.Amount = now;
    if (product.Code.isEmpty()) {
        if (ControlItem* code = mCtrlItems->GetItem(QStringLiteral("CLCode")))
            product.Code = code->Text();
        else if (mlngOrderType == 6)
            if (ControlItem* c10 = mCtrlItems->GetItem(QStringLiteral("Custom10")))
                product.Code = c10->Text();
        if (!mCtrlItems->GetItem(QStringLiteral("CLCode")) && mlngOrderType != 6) return;
    }
    UpdateAllMtlByKey(QStringLiteral("Amount"), ratio);
    if (mlngOrderType == 58) {
        ControlItem* price = mCtrlItems->GetItem(QStringLiteral("Price"));
        ControlItem* total = mCtrlItems->GetItem(QStringLiteral("TotalPrice"));
        ControlItem* amount = mCtrlItems->GetItem(QStringLiteral("Amount"));
        if (price) {
            const double a = amount ? mdlControl::VbVal(amount->Text()) : 0;
            price->SetText(
                QString::number((total ? mdlControl::VbVal(total->Text()) : 0) / (a == 0 ? 1 : a)));
        }
    }
    if (mlngOrderType == 6 || mlngOrderType == 58 || mlngOrderType == 4702) {
        mdlMtl::LoadBomToGrid(grdPage, product);
        CalcOrderMtlPrice();
    }
}

bool dlgOrder::headerProductCode(ControlItem* item) {
    QString code = item->Text();
    if (!mdlMtl::IsExistMtlCode(code)) {
        QString picked = code;
        QWidget* field = item->txtBox ? static_cast<QWidget*>(item->txtBox) : item->mCtrl.data();
        if (mdlGridEx::ShowPopCodeListByTextBox(field, picked, code)) {
            code = picked;
            item->SetText(code);
        }
    }
    MtlPtr goods =
        mdlMtl::GetMtlByKey(code, 1, mcOrder ? mcOrder->Customer : QString(), QStringLiteral("Code"));
    if (!goods || goods->Code.isEmpty()) return false;
    auto put = [this](const char* field, const QString& text) {
        if (ControlItem* f = mCtrlItems->GetItem(QString::fromLatin1(field))) f->SetText(text);
    };
    put("clname", goods->name);
    put("xhtype", goods->XHType);
    put("unit", goods->Unit);
    if (goods->Amount == 0) goods->Amount = 1;
    const QString amount = QString::number(goods->Amount);
    put("JGAmount", amount);
    put("Amount", amount);
    put("Custom9", amount);
    put("Custom8", goods->name);
    mcZZCXMtl = goods->Clone();
    if (mlngChildGridType > 0) {
        mdlMtl::LoadBomToGrid(grdPage, *goods);
        CalcOrderMtlPrice();
    }
    return true;
}

// ---- focus, spin, change and validation ----

void dlgOrder::mCtrlItems_GotFocus(ControlItem* item) {
    if (!item || !mCtrlItems) return;
    if (item->ControlType == CtrlType::TextBox) {
        if (item->ControlTypeEx != 2 || !dtPickMain || !item->txtBox) return;
        mstrPickField = item->FieldName;
        QLineEdit* box = item->txtBox;
        QWidget* host = dtPickMain->parentWidget();
        const QPoint at = host ? box->mapTo(host->window(), QPoint(0, 0)) : box->pos();
        const QPoint local = host ? host->mapFrom(host->window(), at) : at;
        const QDateTime typed = headerDate(box->text());
        QDateTime value = typed.isValid() ? typed : QDateTime::currentDateTime();
        if (value.date() == QDate(1901, 1, 1)) value = QDateTime::currentDateTime();
        {
            const QSignalBlocker quiet(dtPickMain);
            dtPickMain->setGeometry(QRect(local, box->size()));
            dtPickMain->setDateTime(value);
        }
        dtPickMain->raise();
        dtPickMain->show();
        dtPickMain->setFocus();
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        return;
    }
    mdlControl::LoadItemListOnFocus(*mCtrlItems, *item, 0);
}

void dlgOrder::mCtrlItems_LostFocus(ControlItem* item) {
    if (!item || !mCtrlItems || item->ControlType == CtrlType::TextBox) return;
    mdlControl::LoadItemListOnFocus(*mCtrlItems, *item, 0);
}

void dlgOrder::mCtrlItems_UpClick(ControlItem* item) {
    if (!mbLoaded || !item) return;
    vdb::SkipFailure([&] {
        if (item->ControlType != CtrlType::UpDown || !item->updDown) return;
        if (ControlItem* fld = mCtrlItems->GetItem(item->FieldName))
            fld->SetText(QString::number(mdlControl::VbVal(fld->Text()) + item->updDown->Increment()));
    });
    markChanged();
}

void dlgOrder::mCtrlItems_DownClick(ControlItem* item) {
    if (!mbLoaded || !item) return;
    vdb::SkipFailure([&] {
        if (item->ControlType != CtrlType::UpDown || !item->updDown) return;
        if (ControlItem* fld = mCtrlItems->GetItem(item->FieldName))
            fld->SetText(QString::number(mdlControl::VbVal(fld->Text()) - item->updDown->Increment()));
    });
    markChanged();
}

// Typing alone does not mark the order changed: Enter, a choice or a spin does.
void dlgOrder::mCtrlItems_Change(ControlItem*) {}

void dlgOrder::mCtrlItems_Validate(ControlItem*, bool&) {}
