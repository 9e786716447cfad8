// The order window's header: choices in list fields, the pickers of the "..." buttons and what a
// picked or typed partner, member, employee, contract or earlier order fills in.
#include "app/main_window_link.h"
#include "app/session.h"
#include "core/error_block.h"
#include "core/msg_box.h"
#include "data/field_families.h"
#include "data/material_line.h"
#include "data/record_ids.h"
#include "data/tree_index.h"
#include "data/type_lists.h"
#include "forms/combo_lists.h"
#include "forms/control_items.h"
#include "forms/field_click.h"
#include "forms/field_fill.h"
#include "forms/field_values.h"
#include "forms/field_widgets.h"
#include "platform/db/db_error.h"
#include "platform/db/recordset.h"
#include "platform/db/vollex11_conn.h"
#include "platform/grid/flex_grid.h"
#include "records/list/frm_document.h"
#include "records/pickers/doc_pickers.h"
#include "security/perm_check.h"
#include "stock/order_form/dlg_order.h"
#include "stock/order_form/order_head.h"
#include "stock/order_writes.h"

#include <QPushButton>
#include <algorithm>

namespace mdlOrderForm {

// The list pickers are the second list form: their placements and settings are kept under its name.
HeaderPickers& HeaderPickerLinks() {
    // Built by the lambda on the first call and kept until the program ends. The caller gets a
    // reference, so assigning to one of its functions replaces that picker for every later click.
    static HeaderPickers links = [] {
        HeaderPickers p;
        p.vender = [](QWidget* owner) { mdlDoc::ShowSelVender(owner, 0, QString()); };
        p.customer = [](QWidget* owner) { mdlDoc::ShowSelCustomer(owner, 0, QString(), 0); };
        p.employee = [](QWidget* owner) { mdlDoc::ShowSelEmp(owner, 0); };
        p.oldCode = [](QWidget* owner) {
            // The list is a local object and is gone as soon as ShowListModal returns. Init is
            // handed the order window, while the modal list is shown over the main window's owner.
            dlgCustomer w;
            w.Init(4, owner);
            mdlDoc::ShowListModal(w, mdlMainWnd::Owner());
        };
        p.goods = [](QWidget* owner, long modal) { mdlDoc::ShowSelGoods(owner, modal); };
        p.typeDetail = [](ControlItems& items, ControlItem* item) { mdlDoc::ShowSelTypeDetail(items, item); };
        p.technician = [](QWidget* owner) {
            dlgCustomer w;
            w.InitEx(262, QString(), owner);
            w.SetShowNav(true);
            w.SetLoadAll(1);
            mdlDoc::ShowListModal(w, mdlMainWnd::Owner());
        };
        return p;
    }();
    return links;
}

} // namespace mdlOrderForm

namespace {

// A column the recordset lacks reads as an empty string. Through has, a caller can tell that from
// a column that is there but empty, and so leave a field alone in the first case and clear it in
// the second.
QString colText(vdb::Recordset& rs, const char* column, bool* has = nullptr) {
    const QString name = QString::fromLatin1(column);
    const bool there = rs.FieldIndex(name) >= 0;
    if (has) *has = there;
    return there ? rs.Value(name).toString() : QString();
}

// The number stored with the selected entry, or -1 when the field has no list box or nothing is
// selected. An entry whose data is no number reads as 0, which the rules below take for a real
// choice.
long comboChoice(ControlItem* item) {
    if (!item->cmbBox || item->cmbBox->currentIndex() < 0) return -1;
    return long(item->cmbBox->currentData().toLongLong());
}

bool hasChoice(ControlItem* item) {
    return item->cmbBox && item->cmbBox->currentIndex() >= 0;
}

} // namespace

void dlgOrder::mCtrlItems_Click(ControlItem* item) {
    // Clicks that arrive before mbLoaded is set are dropped, so values put into the fields until
    // then neither run the field rules nor mark the order changed.
    if (!mbLoaded || !item || !mCtrlItems) return;
    ErrorBlock(this, "mCtrlItems_Click", {}, [&] {
        switch (item->ControlType) {
        case CtrlType::ComboBox:
            clickCombo(item);
            break;
        case CtrlType::CommandButton:
            clickButton(item);
            break;
        default:
            // Check boxes of this window belong to the room mode only.
            markChanged();
            break;
        }
    });
}

void dlgOrder::clickCombo(ControlItem* item) {
    // This entry is a command to empty the field, not a value. The method does not stop here: the
    // field's rule below still runs, now with an empty text.
    if (item->Text().trimmed() == QStringLiteral("...置空")) {
        if (item->cmbBox) {
            // Emptying the list would otherwise raise the box's own signals and could bring the
            // click back into this method.
            const QSignalBlocker quiet(item->cmbBox);
            if (item->cmbBox->isEditable())
                item->cmbBox->setEditText(QString());
            else
                item->cmbBox->setCurrentIndex(-1);
        } else {
            item->SetText(QString());
        }
    }
    const QString name = item->FieldName.toLower();
    // Must come after the emptying above: a list without free text then gives -1 instead of the
    // data of the entry that emptied it.
    const long choice = comboChoice(item);
    auto showCol = [this](const char* key, bool shown) {
        // Only an index above 0 is touched, so column 0 is never hidden here and a name the grid
        // does not know is passed over.
        const int c = grdPage->ColIndex(QString::fromLatin1(key));
        if (c > 0) grdPage->SetColHidden(c, !shown);
    };
    // Choice 1 hides the three money columns. Every other choice, an emptied field included, shows
    // them again.
    if (name == QLatin1String("sktype") || name == QLatin1String("fktype")) {
        for (const char* key : {"YSFMoney", "YTMoney", "WSFMoney"})
            showCol(key, choice != 1);
    } else if (name == QLatin1String("changetype")) {
        // The early returns in these branches also skip markChanged at the end, so a click that
        // cannot be applied leaves the order unchanged.
        if (!mcOrder || !hasChoice(item)) return;
        mcOrder->ChangeType = item->Text();
        // The entry's data is the ID of its Pub_TypeDetail record, and the direction comes from
        // that record. Without a record it becomes 0.
        auto rs = mdlJxc::OpenRsByID(int(choice), gSession.DbConn.get(), QStringLiteral("Pub_TypeDetail"));
        mcOrder->InOutType = rs && !rs->EOF_() ? long(mdlControl::VbVal(colText(*rs, "InOutType"))) : 0;
        if (ControlItem* io = mCtrlItems->GetItem(QStringLiteral("InOutType")); io && io->cmbBox) {
            // The list has to be filled before an entry is chosen, because setting an index on an
            // empty box selects nothing.
            if (!io->IsLoadList) {
                mdlSystem::LoadCmbList(io->cmbBox, QStringLiteral("InOutType"));
                io->IsLoadList = true;
            }
            // Direction 1 takes the first entry, anything else the second. The bound covers short
            // lists: with one entry min(1, 0) gives 0, and with none min(1, -1) gives -1, no
            // selection. The field is then locked, since the change type decides it.
            io->cmbBox->setCurrentIndex(mcOrder->InOutType == 1 ? 0 : std::min(1, io->cmbBox->count() - 1));
            io->SetEnabled(false);
        }
    } else if (name == QLatin1String("jstype")) {
        // Choice 0 empties the account and choice 1 takes the first account, if the list already
        // has entries. Other choices keep the account as it is.
        if (ControlItem* acc = mCtrlItems->GetItem(QStringLiteral("inaccount"))) {
            if (choice == 0)
                acc->SetText(QString());
            else if (choice == 1 && acc->cmbBox && acc->cmbBox->count() > 0)
                acc->cmbBox->setCurrentIndex(0);
        }
    } else if (name == QLatin1String("invoicetype")) {
        if (!mcOrder) return;
        // The rate is a whole number, 17 and not 0.17. Choice 2 gives 17, any other choice 0, and
        // the same value goes to the header field, the order and all its lines so that the three
        // agree.
        const double cess = choice == 2 ? 17 : 0;
        if (ControlItem* f = mCtrlItems->GetItem(QStringLiteral("Cess"))) f->SetText(QString::number(cess));
        mcOrder->Cess = cess;
        UpdateAllMtlByKey(QStringLiteral("Cess"), cess);
    } else if (name == QLatin1String("agiotype") || name == QLatin1String("memgrade")) {
        if (!mcOrder) return;
        if (!hasChoice(item)) return;
        applyDiscountEntry(choice, item->Text(), name == QLatin1String("memgrade"));
    } else if (name == QLatin1String("vender")) {
        if (!mcOrder) return;
        mcOrder->Vender = item->Text();
        // CustomerCode holds the partner's code for venders too. UpdateVenderInfo sets it again
        // from the vender's record; if it finds none, the value from here stays.
        mcOrder->CustomerCode =
            mdlJxc::GetValueByNameEx(mcOrder->Vender, QStringLiteral("Pub_Vender"), QStringLiteral("Code"))
                .toString();
        vdb::SkipFailure([&] { UpdateVenderInfo(mCtrlItems.get()); });
    } else if (name == QLatin1String("customer")) {
        if (!mcOrder) return;
        // Has to be compared before mcOrder->Customer is overwritten below. If the order is tied
        // to a related order, another customer drops all the lines, and the prices are then
        // recalculated on the empty grid. Choosing the same customer again keeps them.
        if (item->Text() != mcOrder->Customer && mcOrder->HasRelOrder) {
            grdPage->SetRows(grdPage->FixedRows());
            CalcOrderMtlPrice();
        }
        mcOrder->Customer = item->Text();
        UpdateCustomerInfo();
    } else if (name == QLatin1String("moneytype")) {
        // Set even when the grid has no MoneyType column; the lines are only touched if it has
        // one. Cell and line record are separate, so both are written, and a row without a clsMtl
        // record gets the text alone.
        gMoneyType = item->Text();
        const int c = grdPage->ColIndex(QStringLiteral("MoneyType"));
        if (c > 0)
            for (int r = grdPage->FixedRows(); r < grdPage->Rows(); ++r) {
                grdPage->SetTextMatrix(r, c, gMoneyType);
                if (auto line = std::dynamic_pointer_cast<clsMtl>(mdlGridEx::RowRecordOf(grdPage, r)))
                    line->MoneyType = gMoneyType;
            }
    } else if (name == QLatin1String("inck") || name == QLatin1String("outck")) {
        // Assigned afresh on each choice: it is true only for an order that IsExistOrder already
        // finds, so changing the warehouse field of a new order leaves it false.
        mbCKChanged = mcOrder && mdlJxc::IsExistOrder(*mcOrder);
    } else if (name == QLatin1String("inouttype") || name == QLatin1String("agio") ||
               name == QLatin1String("member") || name == QLatin1String("realsfmoney") ||
               name == QLatin1String("ydsd")) {
        // no rule of their own
    } else {
        // The common rule for fields without a branch here. The names listed in the empty branch
        // above do not reach it.
        mdlControl::CtrlItems_Click(*mCtrlItems, *item);
    }
    markChanged();
}

// A discount type, or a member grade, chosen in the header: its rate (and remark) applied to the
// order and its lines. A member grade's rate is the grade's own.
void dlgOrder::applyDiscountEntry(long choice, const QString& text, bool memberGrade) {
    // clickCombo calls this only with an entry selected, so from there a negative choice is the
    // entry's own data. The rate goes back to 1, full price, and AgioType keeps its old text.
    if (!memberGrade && choice < 0) {
        mcOrder->Agio = 1;
    } else {
        // Runs for a member grade as well, so the grade's name lands in AgioType and, further
        // down, in MemGrade.
        mcOrder->AgioType = text;
        auto rs =
            mdlJxc::OpenRsByID(int(choice), gSession.DbConn.get(),
                               memberGrade ? QStringLiteral("Mem_Grade") : QStringLiteral("Pub_TypeDetail"));
        // When no recordset could be opened, the entry's text itself is read as the rate, so "0.9"
        // gives 0.9. An opened recordset without a record means full price, 1.
        if (!rs) {
            mcOrder->Agio = mdlControl::VbVal(text);
        } else if (rs->EOF_()) {
            mcOrder->Agio = 1;
        } else {
            mcOrder->Agio = mdlControl::VbVal(colText(*rs, "Agio"));
            // The order's remark is replaced by the discount type's, even when that one is empty.
            // A member grade leaves the remark alone.
            if (!memberGrade) mcOrder->Remark = colText(*rs, "Remark");
        }
        if (memberGrade) mcOrder->MemGrade = text;
    }
    // Both ends belong to the range: kinds 60 to 2000 recompute their fees from the order's rate,
    // while a kind such as 58 gets the rate written to each line.
    if (mlngOrderType >= 60 && mlngOrderType <= 2000)
        CalcOrderFeePrice(QStringLiteral("agio"));
    else
        UpdateAllMtlByKey(QStringLiteral("Agio"), mcOrder->Agio);
    // The field shows at most six significant digits: a rate of 0.8333333 appears as 0.833333,
    // while mcOrder->Agio keeps the full value.
    if (ControlItem* f = mCtrlItems->GetItem(QStringLiteral("Agio")))
        f->SetText(QString::number(mcOrder->Agio));
}

void dlgOrder::clickButton(ControlItem* item) {
    mdlOrderForm::HeaderPickers& pick = mdlOrderForm::HeaderPickerLinks();
    const QString lower = item->FieldName.toLower();
    const QString base = mdlControl::GetBaseField(lower).toLower();
    if (base == QLatin1String("vender")) {
        // Must be set before the picker opens, because SetControlText reads mstrPickField to find
        // the field and the rule for the record picked. Here the name is fixed, whichever field of
        // this base the button belongs to.
        mstrPickField = QStringLiteral("Vender");
        if (pick.vender) pick.vender(this);
    } else if (base == QLatin1String("customer")) {
        mstrPickField = QStringLiteral("Customer");
        if (pick.customer) pick.customer(this);
    } else if (base == QLatin1String("oldcode")) {
        mstrPickField = QStringLiteral("OldCode");
        if (pick.oldCode) pick.oldCode(this);
    } else if (base == QLatin1String("clcode") || base == QLatin1String("custom10")) {
        mstrPickField = base;
        if (pick.goods) pick.goods(this, mlngModal);
    } else if (base == QLatin1String("htcode") || base == QLatin1String("projname")) {
        // The button's full field name is kept, not its base, so the pick goes back to this very
        // field. SetControlText reduces it to the base itself when it chooses the rule.
        mstrPickField = lower;
        if (pick.typeDetail) pick.typeDetail(*mCtrlItems, item);
    } else if (base == QLatin1String("empman")) {
        mstrPickField = lower;
        if (pick.employee) pick.employee(this);
    } else {
        // A button captioned X opens nothing and does not mark the order changed.
        if (item->cmdButton && item->cmdButton->text() == QLatin1String("X")) return;
        ControlItem* fld = mCtrlItems->GetItem(item->FieldName);
        if (!fld) return;
        // The ID of the field's list is kept in its Tag and looked up by field name only while the
        // Tag reads as 0, so later clicks reuse it.
        if (mdlIndex::ReadIDNumber(fld->Tag().toString()) == 0)
            fld->SetTag(mdlSystem::GetTypeListIDByField(fld->FieldName));
        const long listID = long(mdlIndex::ReadIDNumber(fld->Tag().toString()));
        // The lists of the goods' kinds and units need their own right.
        if ((listID == 41 || listID == 42) && mdlSystem::IsOperDeniedMsg(1246, 1)) return;
        // Passes the field, whose Tag now holds the list ID, and not the button that was clicked.
        if (pick.typeDetail) pick.typeDetail(*mCtrlItems, fld);
    }
    markChanged();
}

// ---- fills ----

void dlgOrder::SetControlText(const QString& code, const QString& name, qint64 id) {
    if (!mCtrlItems) return;
    ControlItem* target = mstrPickField.isEmpty() ? nullptr : mCtrlItems->GetItem(mstrPickField);
    // Guarded separately from the rules below, so a field that refuses the text does not keep the
    // order from getting the picked record.
    if (target) vdb::SkipFailure([&] { target->SetText(name); });
    const QString kind = mdlControl::GetBaseField(mstrPickField.toLower()).toLower();
    vdb::SkipFailure([&] {
        if (kind == QLatin1String("vender")) {
            if (!mcOrder) return;
            mcOrder->Vender = name;
            // The code is looked up again by name, here and for the customer; the code passed in
            // is used only for contracts and earlier orders.
            mcOrder->CustomerCode =
                mdlJxc::GetValueByNameEx(name, QStringLiteral("Pub_Vender"), QStringLiteral("Code"))
                    .toString();
            UpdateVenderInfo(mCtrlItems.get());
        } else if (kind == QLatin1String("customer")) {
            if (!mcOrder) return;
            mcOrder->Customer = name;
            mcOrder->CustomerCode =
                mdlJxc::GetValueByNameEx(name, QStringLiteral("Pub_Customer"), QStringLiteral("Code"))
                    .toString();
            UpdateCustomerInfo();
        } else if (kind == QLatin1String("empman")) {
            // The picked employee's phone goes to custom3, if the header has that field.
            if (ControlItem* tel = mCtrlItems->GetItem(QStringLiteral("custom3")))
                tel->SetText(
                    mdlJxc::GetValueByNameEx(name, QStringLiteral("RS_Employee"), QStringLiteral("Tel"))
                        .toString());
        } else if (kind == QLatin1String("htcode") || kind == QLatin1String("projname")) {
            if (mcOrder) {
                // A pick from either of the two fields sets both the contract code and the project
                // name.
                mcOrder->HTCode = code;
                mcOrder->ProjName = name;
            }
            int objID = int(id);
            mdlControl::SetObjCtrlText(QStringLiteral("HTB"), *mCtrlItems, name, objID);
        } else if (kind == QLatin1String("oldcode")) {
            if (!mcOrder) return;
            mcOrder->OldCode = code;
            // The field was given the name at the top; for an earlier order it has to show the
            // code instead.
            if (target) target->SetText(code);
        }
    });
}

bool dlgOrder::UpdateByCustomerCode(ControlItems*, const QString& sCode) {
    vdb::Vollex11Conn* conn = gSession.DbConn.get();
    if (!conn) return false;
    auto rs = conn->OpenRecordsetP(QStringLiteral("Select * From Member Where Code=?"), {sCode});
    // Returns false for a missing connection, a failed query and an unknown code, but only the
    // unknown code is reported to the user.
    if (!rs) return false;
    if (rs->EOF_()) {
        MsgBox(QStringLiteral("编号") + sCode + QStringLiteral("不存在，请重新输入!"), vbExclamation);
        return false;
    }
    UpdateCtrlByRs(rs.get());
    return true;
}

void dlgOrder::UpdateCtrlByRs(vdb::Recordset* rs) {
    // The record may come from Member or, through partnerEnter, from Pub_Customer, so columns are
    // read with colText, which tolerates missing ones. partnerEnter may also pass an empty result,
    // which changes nothing.
    if (!rs || rs->EOF_() || !mcOrder) return;
    // Declared outside the guarded step and starting at 1: if reading the record fails early, the
    // field and the lines below get full price.
    double agio = 1;
    vdb::SkipFailure([&] {
        mcOrder->CustomerCode = colText(*rs, "Code");
        mcOrder->Customer = colText(*rs, "Name");
        bool has = false;
        const QString address = colText(*rs, "HomeAddress", &has);
        if (has) mcOrder->JHAddress = address;
        // A partner without its own discount pays full price: 0 would zero every line.
        const double own = mdlControl::VbVal(colText(*rs, "YHAgio"));
        agio = own > 0 ? own : 1;
        mcOrder->Agio = agio;
    });
    if (ControlItem* customer = mCtrlItems ? mCtrlItems->GetItem(QStringLiteral("Customer")) : nullptr)
        if (customer->Text() != mcOrder->Customer) customer->SetText(mcOrder->Customer);
    // Needs mcOrder->Customer set above, since it searches Pub_Customer by that name. If it finds
    // a record there, that record's code replaces the one just read.
    vdb::SkipFailure([&] { UpdateCustomerInfo(); });
    vdb::SkipFailure([&] {
        // The lines get the rate only when the header has an Agio field; without it only
        // mcOrder->Agio has changed.
        if (ControlItem* f = mCtrlItems ? mCtrlItems->GetItem(QStringLiteral("Agio")) : nullptr) {
            f->SetText(QString::number(agio));
            UpdateAllMtlByKey(QStringLiteral("Agio"), agio);
        }
    });
    markChanged();
}

void dlgOrder::UpdateCustomerInfo() {
    if (!mcOrder || !mCtrlItems) return;
    auto rs = mdlJxc::GetRsByName(mcOrder->Customer, QStringLiteral("Pub_Customer"));
    // An unknown name leaves all header fields as they were.
    if (!rs || rs->EOF_()) return;
    vdb::SkipFailure([&] { mcOrder->CustomerCode = colText(*rs, "Code"); });
    // Each pair is a header field and the Pub_Customer column that fills it; the names often
    // differ, as with EmpMan from BillMan. This method itself puts only CustomerCode into mcOrder,
    // the rest goes to the fields.
    const char* fills[][2] = {{"JHAddress", "CorpAddress"}, {"LinkMan", "LinkMan"},  {"LinkCall", "Phone"},
                              {"Custom1", "CrmCust1"},      {"Custom2", "CrmCust2"}, {"EmpMan", "BillMan"},
                              {"CorpFax", "CorpFax"},       {"CustomerCode", "Code"}};
    for (const auto& f : fills)
        vdb::SkipFailure([&] {
            ControlItem* item = mCtrlItems->GetItem(QString::fromLatin1(f[0]));
            bool has = false;
            const QString value = colText(*rs, f[1], &has);
            if (item && has) item->SetText(value);
        });
}

void dlgOrder::UpdateVenderInfo(ControlItems* ctrlItems) {
    if (!mcOrder || !ctrlItems) return;
    auto rs = mdlJxc::GetRsByName(mcOrder->Vender, QStringLiteral("Pub_Vender"));
    if (!rs || rs->EOF_()) return;
    // Nothing is guarded in this method: a failure ends it and leaves the remaining fields
    // unfilled. clickCombo and SetControlText therefore call it inside SkipFailure.
    mcOrder->CustomerCode = colText(*rs, "Code");
    // Header field first, then the Pub_Vender column. The phone comes from CorpTel here, but from
    // Phone for a customer.
    const char* fills[][2] = {{"LinkMan", "LinkMan"},         {"LinkCall", "CorpTel"},
                              {"HeadShip", "HeadShip"},       {"CorpFax", "CorpFax"},
                              {"CorpAddress", "CorpAddress"}, {"CustomerCode", "Code"}};
    for (const auto& f : fills) {
        ControlItem* item = ctrlItems->GetItem(QString::fromLatin1(f[0]));
        bool has = false;
        const QString value = colText(*rs, f[1], &has);
        // A column that is present but empty clears the field, so the previous vender's value does
        // not remain; a missing column leaves it alone.
        if (item && has) item->SetText(value);
    }
}
