// The record input window's click and focus rules of its field controls: combo choices, the
// refusals and effects of its check boxes, the buttons beside fields (owner, group and user
// pickers, the attached file), the group tree, the computed-field rows of the page, the lists
// loaded on first focus and the floating date picker.
#include "dlg_input_ex.h"

#include "app/session.h"
#include "core/error_block.h"
#include "core/msg_box.h"
#include "core/not_available.h"
#include "core/text_convert.h"
#include "data/dlg_tree.h"
#include "data/tree_index.h"
#include "forms/combo_loaders.h"
#include "forms/control_items.h"
#include "forms/ctrl_formula.h"
#include "forms/field_click.h"
#include "forms/field_lookup.h"
#include "forms/field_values.h"
#include "forms/field_widgets.h"
#include "platform/db/db_error.h"
#include "platform/db/recordset.h"
#include "platform/db/vollex11_conn.h"
#include "platform/grid/flex_grid.h"
#include "platform/vb/vb_error.h"
#include "records/pickers/doc_pickers.h"
#include "records/records_links.h"
#include "security/perm_check.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QSignalBlocker>

namespace {

// Unticks or ticks the box without raising its click again: the rule that undoes a click.
void fieldClickSetBox(ControlItem& item, bool ticked) {
    if (!item.chkBox) return;
    const QSignalBlocker quiet(item.chkBox);
    item.chkBox->setChecked(ticked);
}

bool fieldClickIs(const QString& name, std::initializer_list<const char*> names) {
    for (const char* n : names)
        if (name == QLatin1String(n)) return true;
    return false;
}

} // namespace

void dlgInputEx::mCtrlItems_Click(ControlItem* item) {
    // Values put in while the record loads or a list fills are no choice of the user's.
    if (!item || !mCtrlItems || m_fillingList || !m_rulesOn || ruleRunning(item)) return;
    m_ruleChain.push_back(item);
    ControlItems& items = *mCtrlItems;
    const QString name = item->FieldName.toLower();
    bool refused = false;
    ErrorBlock(this, "mCtrlItems_Click", item->FieldName, [&] {
        switch (item->ControlType) {
        case CtrlType::ComboBox: {
            if (!mstrFieldListCalc.isEmpty() && mstrFieldListCalc.contains(item->FieldName)) {
                mdlControl::CalcCtrlFormula(items, mAdoRs.get(), item->FieldName, mstrFuncList);
                if (mlngGridType == 4179) GridCalcField(&items, grdPage);
            }
            if (name == QLatin1String("jystate")) {
                mblnJYEdit = item->Text() != QStringLiteral("在检");
            } else if (name == QLatin1String("groupid")) {
                mlngGroupID = item->cmbBox ? item->cmbBox->currentData().toInt() : 0;
                ControlItem* keeper = items.GetItem(QStringLiteral("BGMan"));
                if (mlngGridType == 5107 && gSession.UseGroup == 1 && keeper && keeper->cmbBox &&
                    gSession.DbConn) {
                    // The keepers of the chosen group.
                    keeper->cmbBox->clear();
                    auto rs = gSession.DbConn->OpenOrRaise(
                        QStringLiteral("Select * From v_Sys_users where GroupID=? And AuthGrade>0"),
                        {int(mlngGroupID)});
                    QString reg = objectName() + keeper->key;
                    mdlControl::FillComboByRs(*keeper->cmbBox, *rs, QStringLiteral("Name"), reg, true);
                    keeper->IsLoadList = true;
                }
            } else if (name == QLatin1String("zciotype") && mlngGridType == 6027) {
                const bool out = item->Text() == QStringLiteral("出库");
                cmdAddLike->setVisible(!out);
                if (QAction* ok = TopButton(QStringLiteral("OK"))) ok->setEnabled(out);
            } else if (fieldClickIs(name, {"jffrom", "lytype"})) {
                CalcPropTotal();
            }
            mdlControl::CtrlItems_Click(items, *item);
            break;
        }
        case CtrlType::CheckBox:
            if (!clickCheckBox(*item, &refused)) mdlControl::CtrlItems_Click(items, *item);
            break;
        case CtrlType::CommandButton:
            clickButton(*item);
            break;
        case CtrlType::ImageCombo:
            clickTreeCombo(*item);
            break;
        default:
            break;
        }
    });
    m_ruleChain.pop_back();
    // A click makes the record changed, unless its rule refused and undid it.
    if (!refused) mblnChanged = true;
}

bool dlgInputEx::clickCheckBox(ControlItem& item, bool* refused) {
    const QString name = item.FieldName.toLower();
    const bool ticked = item.chkBox && item.chkBox->isChecked();
    if (name == QLatin1String("dbtype")) {
        if (ticked && grdPage && grdPage->Rows() > 2) {
            MsgBox(QStringLiteral("多台设备不能做部门级之间调拨！"), vbExclamation);
            fieldClickSetBox(item, false);
            *refused = true;
        }
    } else if (name == QLatin1String("dbtype1")) {
        ControlItems& items = *mCtrlItems;
        if (ticked) {
            if (ControlItem* group = items.GetItem(QStringLiteral("groupid"))) {
                group->SetText(QString());
                group->SetEnabled(false);
            }
        } else {
            MsgBox(QStringLiteral("是否取消临时调拨，取消后，调入单位自动变成为调拨来源了"), vbOKOnly);
            ControlItem* from = items.GetItem(QStringLiteral("olddepartment"));
            ControlItem* to = items.GetItem(QStringLiteral("newdepartment"));
            if (from && to) to->SetText(from->Text());
        }
    } else if (name == QLatin1String("delflag")) {
        if (ticked && grdPage) {
            const int col = grdPage->ColIndex(QStringLiteral("UseState"));
            for (int r = grdPage->FixedRows(); col >= 0 && r < grdPage->Rows(); ++r)
                grdPage->SetTextMatrix(r, col, QStringLiteral("已报废"));
        }
    } else if (name == QLatin1String("cwflag")) {
        // Taking back a stored write-off needs the right to execute it.
        double stored = 0;
        if (mAdoRs && !mAdoRs->EOF_() && !mAdoRs->BOF() && mAdoRs->HasField(QStringLiteral("cwflag")))
            stored = mdlControl::VbVal(mdlControl::ValueText(mAdoRs->Value(QStringLiteral("cwflag"))));
        if (!ticked && stored == 1 && mdlSystem::IsOperDenied(MsgID, 6)) {
            fieldClickSetBox(item, true);
            MsgBox(QStringLiteral("需要取得财务核销执行权限，才能反核销操作!"), vbExclamation);
            *refused = true;
        }
    } else if (name == QLatin1String("flage")) {
        if (ticked && mdlSystem::IsOperDenied(MsgID, 6)) {
            MsgBox(QStringLiteral("需要取得财务付款执行权限，才能执行付款执行操作!"), vbExclamation);
            item.SetEnabled(false);
            fieldClickSetBox(item, false);
            *refused = true;
        }
    } else {
        return false;
    }
    return true;
}

void dlgInputEx::clickButton(ControlItem& item) {
    const QString name = item.FieldName.toLower();
    // The field waits for its picker's choice; the pickers are modal, so it has come on return.
    mstrCurField = item.FieldName;
    if (fieldClickIs(name, {"objid", "objname"})) {
        pickOwnerByKind();
    } else if (name == QLatin1String("filepathopen")) {
        const auto& open = mdlLinks::Records().openAttachFileByRs;
        if (open)
            open(mAdoRs.get(), tblName);
        else
            NotAvailableMsg(QStringLiteral("打开附件"));
    } else if (fieldClickIs(name, {"authmanlist", "userlistsee", "userlistperm"})) {
        mdlDoc::ShowSelUser(this, 1);
    } else if (fieldClickIs(name, {"groupid", "oldgroupid"})) {
        mdlDoc::ShowSelTree(this, int(MsgID), int(mlngObjID), TableGroup, 0);
    } else if (name == QLatin1String("lbsubject")) {
        mdlDoc::ShowSelUserEx(this);
    } else {
        mdlControl::CtrlItems_Click(*mCtrlItems, item);
    }
    mstrCurField.clear();
}

void dlgInputEx::pickOwnerByKind() {
    // Kinds outside the owner ranges pick by the owning table, as the window's own button does.
    if (!mdlDoc::ShowSelOwner(this, mlngGridType)) {
        const QString field = mstrCurField;
        cmdSelObj_Click();
        mstrCurField = field;
    }
}

void dlgInputEx::clickTreeCombo(ControlItem& item) {
    const QString name = item.FieldName.toLower();
    auto* combo = item.cmbTree.data();
    if (!combo || combo->currentIndex() < 0) return;
    const int index = combo->currentIndex();
    const QString text = combo->itemText(index);
    ControlItems& items = *mCtrlItems;
    const auto put = [&](const char* field, const QString& value) {
        if (ControlItem* it = items.GetItem(QString::fromLatin1(field))) it->SetText(value);
    };
    if (name == QLatin1String("groupid")) {
        mlngGroupID = int(mdlControl::VbVal(combo->itemData(index, mdlIndex::KeyRole).toString()));
        const int level = combo->itemData(index, mdlIndex::IndentRole).toInt();
        QString first, second;
        if (level == 1 || level == 2) {
            first = text;
        } else if (level == 3) {
            second = text;
            if (gSession.DbConn)
                first = mdlIndex::GetParentNodeName(*gSession.DbConn, int(mlngGroupID), TableGroup);
        }
        if (items.GetItem(QStringLiteral("GroupFirst"))) {
            put("GroupFirst", first);
            put("GroupSecond", second);
        }
        if (gSession.MergeDeptGroup == 1) {
            put("Department", text);
            put("NewDepartment", text);
        }
    } else if (name == QLatin1String("newgroupid")) {
        if (gSession.MergeDeptGroup == 1) put("NewDepartment", text);
    }
}

void dlgInputEx::GridCalcField(ControlItems* controls, vgrid::FlexGrid* grid) {
    if (!controls || !grid) return;
    const int fieldCol = grid->ColIndex(QStringLiteral("TCField"));
    const int typeCol = grid->ColIndex(QStringLiteral("TCType"));
    const int amountCol = grid->ColIndex(QStringLiteral("TCJE"));
    if (fieldCol < 0 || typeCol < 0 || amountCol < 0) return;
    for (int i = 1; i <= 20; ++i) {
        const QString name = QStringLiteral("JSVal%1").arg(i);
        ControlItem* item = controls->GetItem(name);
        if (!item) return;
        const double x = mdlControl::VbVal(item->Value().toString());
        int row = grid->FindRow(name, grid->FixedRows(), fieldCol);
        if (x > 0 && row < 0) {
            grid->SetRows(grid->Rows() + 1);
            row = grid->Rows() - 1;
        }
        if (row > 0) {
            grid->SetTextMatrix(row, fieldCol, name);
            grid->SetTextMatrix(row, typeCol, item->Caption);
            grid->SetTextMatrix(row, amountCol, mdlConvert::NumberText(x));
        }
    }
}

void dlgInputEx::mCtrlItems_GotFocus(ControlItem* item) {
    if (item && mCtrlItems) {
        const QString name = item->FieldName.toLower();
        // Filling a list is no choice of the user's: the field rules wait for one.
        m_fillingList = true;
        const QString shown = item->Text();
        vdb::SkipFailure([&] {
            if (name == QLatin1String("groupid")) {
                LoadGroupList(item); // the groups the user may see, once
            } else if (name == QLatin1String("sfkname")) {
                // The payment plan lines of the picked contract, each carrying its ID; nothing before
                // a contract is picked.
                vdb::Vollex11Conn* conn = accountConn();
                if (item->IsLoadList || !item->cmbBox || !conn) return;
                if (!mAdoRsObj || mAdoRsObj->EOF_() || mAdoRsObj->BOF())
                    throw vb::VbError(91, QStringLiteral("没有选定合同"));
                const auto objID = qlonglong(
                    mdlControl::VbVal(mdlControl::ValueText(mAdoRsObj->Value(QStringLiteral("ID")))));
                auto rs = conn->OpenOrRaise(QStringLiteral("Select * From HT_SFJH Where ObjID=?"), {objID});
                QString reg;
                mdlControl::FillComboByRs(*item->cmbBox, *rs, QStringLiteral("SFKName"), reg, false);
                item->IsLoadList = true;
            } else {
                mdlControl::LoadItemListOnFocus(*mCtrlItems, *item, int(mlngGridType));
            }
            // The list is filled; the value shown stays the record's.
            if (item->ControlType == CtrlType::ComboBox && item->Text() != shown) item->SetText(shown);
        });
        m_fillingList = false;
    }
    // A date field shown in a text box gets the floating date picker while it has the focus.
    ShowDatePicker(item);
}
