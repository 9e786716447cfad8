// The record input window after its record was loaded: the page grid, the field-panel switches, the
// kind's field lists, the toolbar buttons, the audit and execute labels and the approval panel; then
// which fields the user may change or see.
#include "dlg_input_ex.h"

#include "app/session.h"
#include "app/soft_parm.h"
#include "app/sys_parms.h"
#include "core/error_block.h"
#include "core/settings_store.h"
#include "data/grid_apply.h"
#include "data/grid_value_lists.h"
#include "forms/combo_lists.h"
#include "forms/control_item.h"
#include "forms/control_items.h"
#include "forms/field_values.h"
#include "forms/field_widgets.h"
#include "input_rules.h"
#include "platform/db/db_error.h"
#include "platform/grid/flex_grid.h"
#include "security/perm_check.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolBar>

using mdlControl::VbVal;

namespace mdlDoc {

// Sets the look of a loaded record window from its kind, operation, parameters and user rights.
// InitToolbarState comes first: it reads the kind's field lists into members and shows the
// buttons, then hands the page part to applyPageState, which does its work only once the page
// exists. SetControlState must follow, since it reads those lists and hides an Audit button that
// the first step may have shown. A kind counts as listed when its number followed by a comma is
// found, so the last entry of a check list needs its comma too.
bool CheckListHasKind(const QString& checkList, long kind) {
    return checkList.contains(QString::number(kind) + QLatin1Char(','));
}

// Each name in the list ends with a bar, so the piece after the last bar is dropped: "Code|Name|"
// gives Code and Name. An empty list splits into one empty piece and so gives no names.
QStringList FieldListNames(const QString& list) {
    QStringList names = list.split(QLatin1Char('|'));
    names.removeLast();
    return names;
}

// Maps an operation to the position its right is checked at: 18 shares position 2 with the plain
// add, 3 is checked at 1, and other operations use their own number.
long OperRightPosition(long operation) {
    if (operation == 18) return 2;
    if (operation == 3) return 1;
    return operation;
}

} // namespace mdlDoc

namespace {

// A button that the toolbar lookup does not find is passed over, so callers need no null check.
void showAction(QAction* a, bool visible) {
    if (a) a->setVisible(visible);
}

} // namespace

void dlgInputEx::InitToolbarState() {
    if (mlngGridTypeC > 0) {
        // The grid gets its columns and their choice lists before LoadProp runs for operations 3
        // and 5.
        mdlGridEx::GridApplyDisp(grdPage, int(mlngGridTypeC), true, 0);
        mdlGridEx::InitGridComboList(grdPage, int(mlngGridTypeC), false);
        if (mlngOperType == 3 || mlngOperType == 5) LoadProp();
    }
    cmdAddLike->setVisible(mlngGridType == 6027);
    chkAddType->setChecked(
        VbVal(
            mdlReg::GetRegSetting(QStringLiteral("AddType") + QString::number(mlngGridType), 0).toString()) !=
        0);
    m_storedAddType = chkAddType->isChecked() ? 1 : 0;
    chkAddType->setVisible(mlngOperType != 3);
    mlngCheckCode = long(VbVal(
        mdlReg::GetRegSetting(objectName() + QStringLiteral("CheckCode") + QString::number(mlngGridType), 1)
            .toString()));
    chkCheckCode->setChecked(mlngCheckCode != 0);
    m_storedCheckCode = chkCheckCode->isChecked() ? 1 : 0;
    chkCheckCode->hide();
    // From here the value is 1 whatever was stored; the stored setting survives in the hidden
    // check box and in m_storedCheckCode.
    mlngCheckCode = 1;
    mstrFieldList = mdlSystem::GetParmValueKept(QStringLiteral("fieldlist") + tblName,
                                            TableGroup == QLatin1String("Pub_CusGroup")
                                                ? QStringLiteral("Code|Name|QQ|MobileTel|Phone|CorpWebUrl")
                                                : QString())
                        .toString();
    // This list and the strict one are keyed by the kind's number, while the field list above is
    // keyed by table name. Both default to empty, which makes SetControlState skip their rules.
    mstrFieldCrypt =
        mdlSystem::GetParmValueKept(QStringLiteral("fieldcrypt") + QString::number(mlngGridType), QString())
            .toString();
    mstrFieldStrict =
        mdlSystem::GetParmValueKept(QStringLiteral("fieldstrict") + QString::number(mlngGridType), QString())
            .toString();
    switch (mlngGridType) {
    case 5101:
        showAction(TopButton(QStringLiteral("Print")), false);
        break;
    case 6027:
        cmdAddLike->setText(QStringLiteral("入库确定"));
        cmdAddLike->hide();
        break;
    default:
        break;
    }
    if (mdlDoc::CheckListHasKind(gSoftParm.CheckList, mlngGridType)) {
        showAction(TopButton(QStringLiteral("Audit")), true);
        lblFlag->show();
        lblFlag->setText(mlngCheckFlag == 1 ? QStringLiteral("已审核") : QStringLiteral("未审核"));
        if (QAction* audit = TopButton(QStringLiteral("Audit")))
            audit->setText(mlngCheckFlag != 0 ? gUnAuditCaption : gAuditCaption);
    } else {
        lblFlag->hide();
    }
    if (ShowExec == 1) {
        showAction(TopButton(QStringLiteral("Exec")), true);
        lblExec->show();
        lblExec->setText(mlngFlagE != 0 ? QStringLiteral("已执行") : QStringLiteral("未执行"));
        if (QAction* exec = TopButton(QStringLiteral("Exec")))
            exec->setText(mlngFlagE != 0 ? QStringLiteral("反执行") : QStringLiteral("执行"));
    }
    // 8658 twips is about 577 pixels; 9200 about 613.
    if (width() < 577) resize(613, height());
    showAction(TopButton(QStringLiteral("PrintWord")), false);
    showAction(TopButton(QStringLiteral("Design")), false);
    if (mlngAuthMode > 0 || NeedAuth == 1) {
        // A failure while laying out the approval grid is passed over, so the rest of the window
        // is still set up.
        vdb::SkipFailure([&] { mdlGridEx::GridApplyDisp(grdAuth, 95, true, 0); });
        if (mlngAuthMode == 1 || gParms.PrintFlagAuth == 1) {
            showAction(TopButton(QStringLiteral("Print")), false);
            cmbFile->hide();
        }
        LoadAuthInfo();
        vdb::SkipFailure(
            [&] { mdlSystem::LoadCmbList(cmbAuthResult, QStringLiteral("AuthResult"), true, 0); });
        if (mlngAuthMode == 1) tbrProp->setEnabled(false);
        // The panel can be filled and yet stay hidden: with mlngAuthMode 2 and NeedAuth 0 the
        // branch runs, but neither test here holds.
        elcRight->setVisible(NeedAuth == 1 || mlngAuthMode == 1);
    } else {
        elcRight->hide();
    }
    applyPageState();
}

void dlgInputEx::applyPageState() {
    // Kept for a page made later, which then gets the same states.
    m_pageStateDue = true;
    if (!HasPropPage()) return;
    lblTXM->setVisible(mlngPropType > 0 && mlngGridType != 6022);
    txtBarCode->setVisible(mlngPropType > 0 && mlngGridType != 6022);
    // This comes before the switch on purpose of order: for kind 6022 with property type 6 Add
    // stays hidden, while for a kind that reaches the default case, such as 4051, it is shown
    // again.
    if (mlngPropType == 6) showAction(PropButton(QStringLiteral("Add")), false);
    switch (mlngGridType) {
    case 5036:
        showAction(PropButton(QStringLiteral("Export")), true);
        break;
    case 5101:
    case 6022:
    case 6027:
    case 6053:
    case 6073:
    case 6093:
        break;
    default: // 4051 and every other kind
        showAction(PropButton(QStringLiteral("Add")), true);
        break;
    }
    if (mstrTableRel.isEmpty()) showAction(PropButton(QStringLiteral("Sel")), false);
}

void dlgInputEx::SetControlState() {
    if (!mCtrlItems || mCtrlItems->Count() == 0) return;
    // Both password boxes get the same text. A kind without these two fields is left alone.
    vdb::SkipFailure([&] {
        ControlItem* pwd = mCtrlItems->GetItem(QStringLiteral("Pwd"));
        ControlItem* pwdEx = mCtrlItems->GetItem(QStringLiteral("PwdEx"));
        if (pwd && pwdEx) pwdEx->SetText(pwd->Text());
    });
    if (mlngGridType == 6003 && HasPropPage()) showAction(PropButton(QStringLiteral("Add")), true);
    // Runs after the audit setup, so a missing right at position 5 wins over a kind that is in the
    // check list.
    if (mdlSystem::IsOperDenied(MsgID, 5)) showAction(TopButton(QStringLiteral("Audit")), false);
    // Strict fields are locked only on an existing record; operations 2 and 18 make a new one,
    // whose fields must still be open to entry. Each name has its own failure guard, so one bad
    // name does not leave the later ones unlocked.
    if (mlngOperType != 2 && mlngOperType != 18 && !mstrFieldStrict.isEmpty() &&
        mdlSystem::IsOperDenied(MsgID, 10))
        for (const QString& name : mdlDoc::FieldListNames(mstrFieldStrict))
            vdb::SkipFailure([&] {
                if (ControlItem* item = mCtrlItems->GetItem(name)) item->SetEnabled(false);
            });
    // Unlike the strict list, this one applies to new records as well.
    if (!mstrFieldCrypt.isEmpty() && mdlSystem::IsOperDenied(MsgID, 11))
        for (const QString& name : mdlDoc::FieldListNames(mstrFieldCrypt))
            vdb::SkipFailure([&] {
                ControlItem* item = mCtrlItems->GetItem(name);
                if (!item) return;
                item->SetEnabled(false);
                // A text box can mask its content, so it stays on screen with password echo; a
                // control without one is hidden whole.
                if (item->txtBox)
                    item->txtBox->setEchoMode(QLineEdit::Password);
                else
                    item->SetVisible(false);
            });
    if (mlngGridType == 4108)
        for (const char* name : {"ZCIOType", "JCState"})
            vdb::SkipFailure([&] {
                if (ControlItem* item = mCtrlItems->GetItem(QString::fromLatin1(name)))
                    item->SetEnabled(false);
            });
    if ((mlngGridType == 5101 || mlngGridType == 5106) && mCtrlItems->Enalble())
        vdb::SkipFailure([&] {
            ControlItem* type = mCtrlItems->GetItem(QStringLiteral("EquipType"));
            if (!type) return;
            ControlItem* t1 = mCtrlItems->GetItem(QStringLiteral("EquipType1"));
            ControlItem* t2 = mCtrlItems->GetItem(QStringLiteral("EquipType2"));
            // The type decides which of the two detail fields is open, and the closed one is
            // emptied so that it keeps no value from the other type. With 固定资产, EquipType1 is
            // locked and cleared and EquipType2 opened; 库存物资 does the reverse. Another text leaves
            // both as they were.
            if (type->Text() == QStringLiteral("固定资产")) {
                if (t1) {
                    t1->SetEnabled(false);
                    t1->SetText(QString());
                }
                if (t2) t2->SetEnabled(true);
            } else if (type->Text() == QStringLiteral("库存物资")) {
                if (t1) t1->SetEnabled(true);
                if (t2) {
                    t2->SetEnabled(false);
                    t2->SetText(QString());
                }
            }
        });
}
