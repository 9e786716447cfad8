// The order window's command surface: the layout of its top toolbars, the dispatch of their buttons
// and drop-down items, OK, the goods-browse button, lookup lists, the layout designer, grid styles
// and confidential fields, and the enabling rule of the grid popup commands.
#include "app/main_window_link.h"
#include "app/session.h"
#include "app/sys_parms.h"
#include "core/error_block.h"
#include "core/msg_box.h"
#include "core/not_available.h"
#include "data/data_scope.h"
#include "data/dlg_input.h"
#include "data/dlg_type_set.h"
#include "data/grid_style.h"
#include "data/material_line.h"
#include "design/dlg_db_style.h"
#include "platform/grid/flex_grid.h"
#include "records/records_links.h"
#include "security/perm_check.h"
#include "stock/order_controls.h"
#include "stock/order_derived.h"
#include "stock/order_form/dlg_order.h"
#include "stock/order_form/order_head.h"
#include "stock/order_kinds.h"

#include <QAction>
#include <QCheckBox>
#include <QCursor>
#include <QDateTimeEdit>
#include <QListWidget>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>

namespace {

// The denial of the settings commands, which need two rights.
void lifeDenySettings() {
    MsgBox(QStringLiteral("用户") + gSession.UserName +
               QStringLiteral("没有对该操作的权限，请联系管理员为您开通权限！\r\n\r\n"
                              "您也可以 单击 【文件】再选择【用户设置】或者【操作员管理】进行操作授权！"),
           vbExclamation);
}

// Lacking either of the two rights is enough to be denied.
bool lifeSettingsDenied() {
    return mdlSystem::IsOperDenied(1249, 1) || mdlSystem::IsOperDenied(1073, 1);
}

// A registered runModal handler takes the place of exec(), so callers read the outcome from the
// dialog afterwards, as runCryptFields does with mRet.
void lifeRunModal(QDialog& d) {
    d.setWindowModality(Qt::ApplicationModal);
    if (const auto& run = mdlLinks::Records().runModal)
        run(d);
    else
        d.exec();
}

using LifeMenuItem = std::pair<const char*, const char*>;

} // namespace

// Call this once per window, after the toolbars have their buttons: a second call would connect
// the menus it does not replace again, and their items would then run twice.
void dlgOrder::setupTopMenus() {
    // Each entry names a toolbar by its index in tbrTop, the button on it and the button's items.
    // The item keys become object names, and RunDropItem picks the command by them.
    const struct {
        int bar;
        const char* key;
        std::vector<LifeMenuItem> items;
    } menus[] = {
        {0, "Audit", {{"auth", "评审"}}},
        {0, "Oper", {{"Exec", "执行"}, {"UnExec", "反执行"}, {"ExecF", "引用完成"}, {"UnExecF", "反引用"}}},
        {0,
         "Design",
         {{"styleexp", "导出设计样式"}, {"styleimp", "导入设计样式"}, {"setcryptfield", "设计网格保密字段"}}},
        {2,
         "PrintPreview",
         {{"PrintDirect", "直接打印"}, {"PrintSet", "报表设置"}, {"PrintWord", "打印Word"}}},
    };
    for (const auto& m : menus) {
        QAction* button = nullptr;
        for (QAction* a : tbrTop[m.bar]->actions())
            if (a->objectName() == QLatin1String(m.key)) button = a;
        // A toolbar without this button simply gets no menu.
        if (!button) continue;
        auto* menu = new QMenu(this);
        menu->setObjectName(QStringLiteral("mnu") + QLatin1String(m.key));
        for (const auto& [key, caption] : m.items)
            menu->addAction(QString::fromUtf8(caption))->setObjectName(QString::fromLatin1(key));
        button->setMenu(menu);
        // With this mode the button's face still runs its own command and only the arrow opens the
        // menu.
        if (auto* tb = qobject_cast<QToolButton*>(tbrTop[m.bar]->widgetForAction(button)))
            tb->setPopupMode(QToolButton::MenuButtonPopup);
    }
    // Every drop-down of the top toolbars, also the items the kind adds later.
    for (QToolBar* bar : {tbrTop[0], tbrTop[1], tbrTop[2]})
        for (QAction* a : bar->actions())
            if (QMenu* menu = a->menu())
                connect(menu, &QMenu::triggered, this,
                        [this](QAction* item) { RunDropItem(item->objectName()); });
}

// The order of the steps matters: several buttons are set more than once, and the last call
// decides.
void dlgOrder::SetToolbarState() {
    auto shown = [this](const char* key, bool visible) {
        for (QAction* a : tbrTop[0]->actions())
            if (a->objectName() == QLatin1String(key)) a->setVisible(visible);
    };
    // These commands work on an existing order, so they are greyed while the window has none.
    for (const char* key : {"Oper", "Delete", "Edit", "Excel", "PrintPreview"})
        for (QAction* a : tbrTop[0]->actions())
            if (a->objectName() == QLatin1String(key)) a->setEnabled(mcOrder != nullptr);
    const bool modal = mlngModal == 1;
    for (const char* key :
         {"Save", "Add", "Delete", "Audit", "Oper", "First", "Pre", "Next", "Last", "sep1", "sep2"})
        shown(key, !modal);
    shown("OK", modal);
    // The view-only mode comes after the modal rule because it must also hide the OK button that a
    // modal window has just been given.
    if (mlngSeeMode == 1)
        for (const char* key :
             {"OK", "Save", "Add", "Delete", "First", "Pre", "Next", "Last", "sep1", "sep2"})
            shown(key, false);
    // Either the loaded setting or the stored parameter is enough. The caption is more than text:
    // runToolKey reads it to choose between voiding and deleting.
    if (gParms.DelState == 1 ||
        mdlSystem::GetParmValue(QStringLiteral("DelState"), QStringLiteral("0")).toString() ==
            QLatin1String("1"))
        ToolButton(QStringLiteral("Delete"))->setText(QStringLiteral("作废"));
    shown("Audit", !mbKDMode);
    shown("Oper", !mbKDMode);
    shown("Card", false);
    // Reviews and approval belong to the approval bills; other kinds audit with a plain button.
    if (QAction* audit = ToolButton(QStringLiteral("Audit")); audit && mlngOrderType != 9 && audit->menu()) {
        // deleteLater acts only once the event loop is reached again, so the menu is also detached
        // from the button at once.
        audit->menu()->deleteLater();
        audit->setMenu(nullptr);
        // No menu, no arrow: an arrow that opens nothing would only take room from the caption.
        if (auto* tb = qobject_cast<QToolButton*>(tbrTop[0]->widgetForAction(audit)))
            tb->setPopupMode(QToolButton::DelayedPopup);
    }
    if (QAction* rel = ToolButton(QStringLiteral("relorder")); rel && rel->menu())
        for (QAction* item : rel->menu()->actions())
            if (item->objectName() == QLatin1String("preorder")) item->setVisible(false);
    // In a modal window the second toolbar stays only if its JZ button is visible; otherwise the
    // bar is always shown.
    tbrTop[1]->setVisible(!modal || ToolButton(QStringLiteral("JZ"))->isVisible());
    for (QAction* a : tbrTop[2]->actions())
        if (a->menu())
            for (QAction* item : a->menu()->actions())
                if (item->objectName() == QLatin1String("PrintWord")) item->setVisible(false);
}

// Runs a command by its number. OK and Save go through runToolKey, so a shortcut gets the same
// locking and error handling as a click. Unknown numbers do nothing.
void dlgOrder::RunCommand(long id) {
    switch (id) {
    case 1:
        runToolKey(QStringLiteral("OK"));
        break;
    case 2:
        runToolKey(QStringLiteral("Save"));
        break;
    case 3:
        // F10 asks before it saves a changed order; the saved order is what prints, and the print
        // checks the right.
        ErrorBlock(this, "CmdBars_Execute", id, [&] {
            if (!mcOrder) return;
            if (mcOrder->CheckFlag == 0 && mbChanged) {
                if (MsgBox(QStringLiteral("单据已经改变，需先保存修改才能打印，是否保存当前单据?"),
                           vbYesNo | vbQuestion) != vbYes)
                    return;
                // A failed save ends the command, so unsaved changes are not printed as if they
                // were stored.
                if (!ProcSaveOrder(false)) return;
            }
            mlngPrintDirect = chkPriintDirect->isChecked() ? 1 : 0;
            ProcPrintPreview(0, mlngPrintDirect, mlngPrintMergeCode, 0);
        });
        break;
    // Unlike command 3, this neither saves nor asks first.
    case 8:
        // Ctrl+P previews the stored order as it stands, with the new consumption lines only.
        ErrorBlock(this, "CmdBars_Execute", id, [&] { ProcPrintPreview(0, 0, 0, 1); });
        break;
    case 5:
    // Both numbers share one handler, which gets the number itself to tell them apart.
    case 6:
        SetInputFocus(id);
        break;
    case 7:
        close();
        break;
    default:
        break;
    }
}

void dlgOrder::runToolKey(const QString& key) {
    QAction* button = ToolButton(key);
    // The button is locked while its command runs, so a second click during a message box or a
    // long save cannot start it again. ToolButton may find no button for a key; the command then
    // runs without the lock.
    if (button) button->setEnabled(false);
    ErrorBlock("dlgOrder", "tbrTop_ButtonClick", key, [&] {
        if (key == QLatin1String("Add")) {
            ProcOrder(2, true);
        } else if (key == QLatin1String("Edit")) {
            ProcOrder(3, true);
        } else if (key == QLatin1String("Delete")) {
            // The caption set in SetToolbarState decides: 作废 leads to operation 9 (void), another
            // caption to 4 (delete).
            ProcOrder(button && button->text() == QStringLiteral("作废") ? 9 : 4, true);
        } else if (key == QLatin1String("First")) {
            FindOrder(0);
        } else if (key == QLatin1String("Pre")) {
            FindOrder(1);
        } else if (key == QLatin1String("Next")) {
            FindOrder(2);
        } else if (key == QLatin1String("Last")) {
            FindOrder(3);
        } else if (key == QLatin1String("Save")) {
            if (ProcSaveOrder(false)) mRet = 1;
        } else if (key == QLatin1String("SaveAdd")) {
            ProcSaveOrder(true);
        } else if (key == QLatin1String("OK")) {
            ProcOK();
        } else if (key == QLatin1String("JZ")) {
            // Set before ProcOK, so it is in place while the order is being saved.
            mlngRelOper = 1;
            ProcOK();
        } else if (key == QLatin1String("PrintPreview")) {
            // The two check boxes are read after the save, just before the preview that uses them.
            if (printWithSave(false)) {
                mlngPrintDirect = chkPriintDirect->isChecked() ? 1 : 0;
                mlngPrintMergeCode = chkMergeCode->isChecked() ? 1 : 0;
                ProcPrintPreview(0);
            }
        } else if (key == QLatin1String("Excel")) {
            if (printWithSave(true)) ProcPrintPreview(2);
        } else if (key == QLatin1String("Audit")) {
            // The caption tells the direction: the button audits (1) while it shows gAuditCaption,
            // and otherwise takes the audit back (0).
            ProcAudit(button && button->text() == gAuditCaption ? 1 : 0);
        } else if (key == QLatin1String("Auth")) {
            SaveAuthInfo();
        } else if (key == QLatin1String("Oper")) {
            // The face opens the state commands rather than guessing one.
            if (button && button->menu()) {
                // The menu opens at the lower left corner of the button, or at the mouse pointer
                // when the button has no widget on the toolbar.
                QWidget* face = tbrTop[0]->widgetForAction(button);
                button->menu()->popup(face ? face->mapToGlobal(QPoint(0, face->height())) : QCursor::pos());
            }
        } else if (key == QLatin1String("Set")) {
            runSet();
        } else if (key == QLatin1String("Design")) {
            runDesign();
        } else if (key == QLatin1String("Exit")) {
            close();
        }
        // Cancel and Card carry no command.
    });
    if (button) button->setEnabled(true);
}

void dlgOrder::RunDropItem(const QString& itemKey) {
    // The menus name their items in mixed case, such as PrintDirect, while the tests below use
    // lower case. A new branch must be written in lower case, or it will never match.
    const QString key = itemKey.toLower();
    ErrorBlock("dlgOrder", "tbrTop_ButtonDropDown", key, [&] {
        if (key == QLatin1String("exec"))
            ProcExec(1);
        else if (key == QLatin1String("unexec"))
            ProcExec(0);
        else if (key == QLatin1String("execf"))
            ProcRef(1);
        else if (key == QLatin1String("unexecf"))
            ProcRef(0);
        else if (key == QLatin1String("auth"))
            ProcAuth(2);
        else if (key == QLatin1String("printset"))
            ProcPrintPreview(1);
        else if (key == QLatin1String("printword"))
            ProcPrintPreview(3);
        else if (key == QLatin1String("printdirect"))
            ProcPrintPreview(0, 1, mlngPrintMergeCode, 0);
        else if (key == QLatin1String("styleimp"))
            runStyleImpExp(1);
        else if (key == QLatin1String("styleexp"))
            runStyleImpExp(-1);
        else if (key == QLatin1String("setcryptfield"))
            runCryptFields();
        else if (key == QLatin1String("finishwork"))
            finishWork(1);
        else if (key == QLatin1String("unfinishwork"))
            finishWork(0);
        else if (mdlJxc::DerivedTargetOfKey(key) > 0)
            runDerived(key);
        // The production items have no command here: they do nothing.
    });
}

// Printing saves an unaudited order with changes first (no question); exporting asks. False: the
// command stops.
bool dlgOrder::printWithSave(bool askFirst) {
    // Without an order there is nothing to save, so the calling command goes on.
    if (!mcOrder) return true;
    // An audited order counts as having nothing to save, even if changed. In the consumption mode
    // the audit flag is not looked at: a change is enough.
    const bool pending = (mcOrder->CheckFlag == 0 && mbChanged) || (mbKDMode && mbChanged);
    if (!pending) return true;
    if (askFirst && MsgBox(QStringLiteral("单据已经改变，需先保存修改才能打印，是否保存当前单据?"),
                           vbYesNo | vbQuestion) != vbYes)
        return false;
    return ProcSaveOrder(false);
}

bool dlgOrder::ProcOK() {
    if (mbKDMode) return ProcOKEx();
    // A failed save keeps the window open with its contents.
    if (!ProcSaveOrder(false)) return false;
    // The list refreshed its row through the save's handlers.
    mRet = 1;
    hide();
    // Only a modal window has a caller waiting for a result; any other window is just hidden. mRet
    // is set earlier, so that the caller finds it when the wait ends.
    if (isModal() || testAttribute(Qt::WA_ShowModal)) done(QDialog::Accepted);
    return true;
}

bool dlgOrder::IsCommandEnabled(long id) const {
    // The rules below concern the goods line under the cursor. With another layout, or with the
    // cursor on a heading row, no command is held back here.
    if (mlngPropType != 1 || grdPage->Row() < grdPage->FixedRows()) return true;
    auto line = std::dynamic_pointer_cast<clsMtl>(mdlGridEx::RowRecordOf(grdPage, grdPage->Row()));
    // All the conditions must hold: a saved line with amount 2 and TDFlag 0 enables the command,
    // while amount 0 or -2 does not. A row without a goods record disables it.
    if (id == 11) return line && line->Amount > 0 && line->TDFlag == 0 && line->IsSaved;
    // The reverse of command 11 as to saving: in the consumption mode this one is for lines not
    // yet saved.
    if (id == 1062 && mbKDMode) return line && !line->IsSaved;
    return true;
}

void dlgOrder::runSet() {
    // Needs a third right besides the two that the other settings commands ask for.
    if (mdlSystem::IsOperDenied(1246, 1) || lifeSettingsDenied()) {
        lifeDenySettings();
        return;
    }
    auto* w = new dlgTypeSet(mdlMainWnd::Owner());
    // The window is not modal and outlives this method, so it frees itself when closed.
    w->setAttribute(Qt::WA_DeleteOnClose, true);
    w->Init(QString(), gSession.DbConn, QStringLiteral("Pub_TypeDetail"), true);
    w->show();
}

void dlgOrder::runDesign() {
    dlgDBStyle style(mdlMainWnd::Owner());
    // The consumption mode keeps its layout under the order kind and gSoftID, other windows under
    // their own ID and business type.
    style.Init(mbKDMode ? mlngOrderType : mlngID, mbKDMode ? gSoftID : mlngBusinessType,
               QStringLiteral("OrderDftRpt"));
    // Any result other than 1 leaves the window as it is, with nothing rebuilt.
    if (style.ShowModalOver(mdlMainWnd::Owner()) != 1) return;
    // The window is set up again with its own current values, so that the changed layout is read.
    // The controls are then rebuilt, and only after that filled from the order, since the new ones
    // start without its values.
    InitOrderInfo(mlngID, mlngOrderType, mlngGridType, mlngChildGridType, mstrCaption, mlngBusinessType,
                  mlngInOutType, mstrPreCode, mlngRelGridType, mstrParentPath, mstrRptFileName);
    // The standard table names only fill gaps; a name already set by the setup stays.
    if (mstrOrderTable.isEmpty()) mstrOrderTable = mdlJxc::GetOrderTblName(mlngOrderType);
    if (mstrDetailTable.isEmpty()) mstrDetailTable = mdlJxc::GetOrderDetailTblName(mlngOrderType);
    InitDynamicControl();
    if (mcOrder) mdlJxc::LoadOrderToCtrls(mCtrlItems.get(), mcOrder.get());
}

// A direction of 1 imports and -1 exports, as RunDropItem passes them.
void dlgOrder::runStyleImpExp(int direction) {
    mdlGridEx::GridDispImpExp(direction, grdPage, int(mlngChildGridType), int(mlngID), 0);
}

void dlgOrder::runCryptFields() {
    if (lifeSettingsDenied()) {
        lifeDenySettings();
        return;
    }
    dlgInput box(this);
    box.SetGridType(int(mlngChildGridType));
    if (!box.Init(19, mstrCryptFields, QString())) return;
    lifeRunModal(box);
    // Cancelling leaves both the window's list and the stored one unchanged.
    if (box.mRet != 1) return;
    mstrCryptFields = box.TickedKeys();
    // The list is stored by grid type, not by order kind: type 12 is kept under fieldcrypt12, so
    // windows with the same grid type share it.
    mdlSystem::SetParmValue(QStringLiteral("fieldcrypt") + QString::number(mlngChildGridType),
                            mstrCryptFields);
}

void dlgOrder::runDerived(const QString& key) {
    const long target = mdlJxc::DerivedTargetOfKey(key);
    if (!mcOrder) return;
    // Deriving an order adds one of the target kind.
    const long rightID = mdlSystem::GetMsgIDByOrderType(int(target));
    // A target kind without a rights entry (0 or less) is not checked. No message is added here
    // when the right is missing.
    if (rightID > 0 && mdlSystem::IsOperDeniedMsg(rightID, 2)) return;
    // It tells its own outcome; a source another user moved on since this window read it is offered
    // again as stored.
    const mdlJxc::DerivedOrderOutcome out = mdlJxc::BuildRelOrder(
        *mcOrder, target, grdPage, dtpDate->dateTime().toString(QStringLiteral("yyyy-MM-dd")),
        [this](const mdlJxc::OrderSaveOutcome& refused) {
            return tellStoredRefusal(refused, QStringLiteral("，是否重新载入该单据？"));
        });
    // The window is refreshed only when the derived order was built; after a refusal nothing here
    // changes.
    if (out.ok) tookDerivedWork();
}

// After an order derived from this one landed: the window shows the marks that work gave its order.
void dlgOrder::tookDerivedWork() {
    // The earlier copy is renewed first, so that a later edit compares with the order as it is
    // now.
    mcOrderOld = mcOrder->Clone();
    lblFlagF->setText(mcOrder->FlagF == 1 ? QStringLiteral("已被引用") : QStringLiteral("未引用"));
    // The order was read again as stored: its boxes show that, not what was typed and not saved.
    const bool changed = mbChanged;
    mdlJxc::LoadOrderToCtrls(mCtrlItems.get(), mcOrder.get());
    if (mCtrlItems) mCtrlItems->MarkClean();
    // Filling the boxes can touch the changed mark, so its former value is put back: the reload
    // neither hides nor invents unsaved work in the window.
    mbChanged = changed;
}

void dlgOrder::cmdBrow_Click() {
    // Both values are set before a picker opens, because the picker gets only the window and its
    // modal state from here.
    mstrPickField = QStringLiteral("clcode");
    mlngPickMode = 1;
    // The order form's own picker has precedence, then the general one of the records part. If
    // neither is registered, the user is told that the function is not available.
    if (const auto& goods = mdlOrderForm::HeaderPickerLinks().goods)
        goods(this, mlngModal);
    else if (const auto& show = mdlLinks::Records().showGoods)
        show(this, mlngModal == 1);
    else
        NotAvailableMsg(QStringLiteral("物料选择"));
}
