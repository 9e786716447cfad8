// The main window's command dispatch: the right of each command id is checked, the main window's
// own commands are carried out, and the ids go on to the active record list window.
#include "cmd_centre.h"
#include "command_layout.h"
#include "extern_programs.h"
#include "frm_main.h"
#include "nav_dispatch.h"
#include "shell_links.h"
#include "toolbar_icons.h"

#include "accounts/account_set_open.h"
#include "accounts/backup_restore.h"
#include "accounts/compact_db.h"
#include "accounts/data_clear.h"
#include "app/session.h"
#include "app/sys_db.h"
#include "app/user_settings.h"
#include "core/error_log.h"
#include "core/msg_box.h"
#include "core/not_available.h"
#include "data/dlg_type_set_ex.h"
#include "data/grid_select.h"
#include "platform/cmdbars/command_application.h"
#include "platform/cmdbars/command_bars.h"
#include "platform/db/vollex11_conn.h"
#include "platform/vb/vb_error.h"
#include "security/dlg_perm.h"
#include "security/dlg_sys_log.h"
#include "security/perm_check.h"

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QStatusBar>

namespace {

// What happens to an id once its case is done: Forward also hands it to the record list window
// that was active, End keeps it here.
enum class Then { Forward, End };

// Takes the control's own caption, then the catalogue's, then the bare number, so a message has
// something to name the command by.
QString captionOf(int id, const CommandBarControl* control) {
    if (control && !control->Caption.isEmpty()) return control->Caption;
    for (const auto& e : mdlCmdLayout::Catalogue())
        if (e.id == id && !e.caption.isEmpty()) return e.caption;
    return QString::number(id);
}

// A command whose window lives in a later layer: opened through the navigation's openers, which
// say so when the window is not there yet.
void openLaterWindow(int id, const CommandBarControl* control) {
    const mdlNav::NavRecipe recipe = mdlNav::MainWindowRecipe(id, captionOf(id, control));
    if (recipe.kind != mdlNav::NavRecipe::Unknown) {
        mdlNav::OpenRecipe(recipe);
        return;
    }
    QString caption = captionOf(id, control);
    // The accelerator mark belongs to menus and would show up in the message text.
    caption.remove(QLatin1Char('&'));
    NotAvailableMsg(caption);
}

// Copy, cut, paste and select-all act on the control that has the focus in the active window.
// A control without the command (an icon list, a tree) takes nothing, as it has nothing to cut or
// paste.
void editFocused(const char* slot) {
    QWidget* focus = QApplication::focusWidget();
    if (!focus) return;
    // indexOfMethod wants the full signature, "copy()", while invokeMethod below takes the bare
    // name. Looking first keeps Qt from warning about a missing method.
    const QByteArray signature = QByteArray(slot) + "()";
    if (focus->metaObject()->indexOfMethod(signature.constData()) < 0) return;
    QMetaObject::invokeMethod(focus, slot, Qt::DirectConnection);
}

} // namespace

void frmMain::CmdBars_Execute(CommandBarControl* control) {
    if (!control) return;
    dispatch(control->Id, control);
}

// The control matters to dispatch for its caption: the workbench case writes a new one to it. With
// a null control the command runs all the same.
void frmMain::ExecuteCommand(int id) {
    CommandBarControl* control = nullptr;
    if (CommandBar* bar = CmdBars->Item(2)) control = bar->FindControl(id);
    if (!control) control = CmdBars->ActiveMenuBar()->FindControl(id, true);
    dispatch(id, control);
}

bool frmMain::ToggleCommandCentre() {
    // A command centre that exists but is hidden does not count as open, and a new one is made.
    if (QWidget* open = GetActiveFormByName(QStringLiteral("dlgCommand")); open && !open->isHidden()) {
        auto* sub = qobject_cast<QMdiSubWindow*>(open->parentWidget());
        // Behind another tab it is brought forward; in front it closes.
        if (sub && sub != MDIClient->currentSubWindow()) {
            MDIClient->setActiveSubWindow(sub);
            return true;
        }
        if (sub)
            sub->close();
        else
            open->close();
        return false;
    }
    // Made without a parent; AddChildWindow puts it in a frame and has it deleted on close.
    auto* centre = new dlgCommand;
    centre->Init(0, 0, QString());
    AddChildWindow(centre);
    return true;
}

void frmMain::CloseActiveChild() {
    if (QMdiSubWindow* sub = MDIClient->currentSubWindow()) sub->close();
}

void frmMain::arrangeChildren(int mode) {
    if (mode == 0) {
        MDIClient->cascadeSubWindows();
        return;
    }
    QList<QMdiSubWindow*> windows;
    // Hidden and minimised windows get no share of the area, which would otherwise show gaps.
    for (QMdiSubWindow* sub : MDIClient->subWindowList())
        if (sub->isVisible() && !sub->isMinimized()) windows << sub;
    if (windows.isEmpty()) return;
    const QRect area = MDIClient->viewport()->rect();
    const int n = int(windows.size());
    for (int i = 0; i < n; ++i) {
        // A maximised window has to return to its normal state before it can take the geometry set
        // below.
        windows[i]->showNormal();
        if (mode == 1) { // one above the other
            // The division drops the remainder: three windows in a height of 700 get 233 each, at
            // 0, 233 and 466, with one pixel left over.
            const int h = area.height() / n;
            windows[i]->setGeometry(0, i * h, area.width(), h);
        } else { // side by side
            const int w = area.width() / n;
            windows[i]->setGeometry(i * w, 0, w, area.height());
        }
    }
}

// Runs in three stages: the right is checked, the main window does its own part in the switch, and
// the id goes on to the record list window unless the case ended it. Ids without a case here fall
// through to that last stage, which is how 1134 to 1137 reach the list.
void frmMain::dispatch(int id, CommandBarControl* control) {
    // The window to hand the id on to is the one that was active when the user clicked.
    mdlMainWnd::DocWindow* doc = GetActiveDoc();
    // A command may close this window, and closing deletes it. DocWindow is a plain interface
    // pointer that would not notice, so the widget behind it is watched as well.
    QPointer<QWidget> docWidget = dynamic_cast<QWidget*>(doc);
    // The user switch and the workbench are everyone's: the workbench's functions are checked one
    // by one when chosen (its id is the system lock's right in the command centre).
    const bool everyone = id == 1078 || id == 1183 || id == mdlCmdLayout::ID_WORKBENCH;
    // The second check is not made once the first has refused.
    if (!everyone && (mdlSystem::IsCommandDeniedMsg(id, 1) ||
                      mdlNav::MainWindowRightDeniedMsg(id, captionOf(id, control))))
        return;

    Then then = Then::Forward;
    bool stop = false; // a refusal or a No: nothing is handed on
    try {
        switch (id) {
        case 3:
            CloseActiveChild();
            then = Then::End;
            break;
        case 1020: {
            QString address = gSession.Email;
            mdlSystem::GoWebURL(address);
            break;
        }
        case 1021: {
            QString address = gSession.URL;
            mdlSystem::GoWebURL(address);
            break;
        }
        case 1118:
        case 1197: {
            QString address = gSession.URLAdv;
            mdlSystem::GoWebURL(address);
            break;
        }
        case 1022:
            mdlSystem::ShowHelpFile(this);
            break;
        case 1026:
        case 1185:
            mdlSystem::RunDesktopTool(id);
            break;
        case 1027:
        case 1028:
        case 1030:
        case 1104:
        case 1160:
            mdlSystem::RunToolExe(id);
            break;
        case 1064:
            mdlFile::SelectAllText(QApplication::focusWidget());
            break;
        case 1073:
            // User administration has a test of its own besides the general one above; a refusal
            // also keeps the id from the record list.
            if (mdlNav::UserAdminDenied()) {
                mdlNav::ShowUserAdminRefusal();
                stop = true;
            } else {
                mdlSecurity::ShowPermEditor(this);
            }
            break;
        case 1031:
            mdlSecurity::ShowSysLog(this);
            break;
        case 1074:
            mdlNav::ShowOwnPassword(this);
            break;
        case 1077:
        case 1175:
        case 1189:
        case 1192:
        case 1198:
            // Of this group just 1175 needs the further right.
            if (id == 1175 && mdlSystem::IsOperDeniedMsg(1175, 1)) {
                stop = true;
                break;
            }
            openLaterWindow(id, control);
            then = Then::End;
            break;
        case 1078:
        case 1183:
            switchUser();
            // The windows open at the click are closed by the switch, so there is no list left to
            // hand the id to.
            then = Then::End;
            break;
        case 1093:
            ShowOption();
            break;
        case 1097:
        case 1100:
        case 1103:
            // The sizes run against the ids: 1097 is 2, 1100 is 1 and 1103 is 0. CmdBars_Update
            // uses the same mapping for its check marks, and the two must stay in step.
            mdlSystem::SetToolbarIconSize(*CmdBars, id == 1097 ? 2 : id == 1100 ? 1 : 0);
            break;
        case 1182:
            // Both rights are needed, because the window opened below is the one of 1246.
            if (mdlSystem::IsOperDeniedMsg(1182, 1) || mdlSystem::IsOperDeniedMsg(1246, 1)) {
                stop = true;
                break;
            }
            // The lookup lists of the account set with their navigation, as the command centre's.
            mdlNav::OpenRecipe(mdlNav::RecipeOf(1246));
            break;
        case 1184:
            if (mdlSystem::IsOperDeniedMsg(1184, 2)) {
                stop = true;
                break;
            }
            mdlSystem::ShowDBClear(gSession.DbConn);
            break;
        case 1186:
        case 1187:
            // The first argument chooses the direction, 0 for backup and 1 for restore; the backup
            // offered under 1193 passes 0 too.
            mdlSystem::ShowBackRestore(id == 1186 ? 0 : 1, 0);
            then = Then::End;
            break;
        case 1188:
            // Asked for whatever child window is current, not just a record list. With none open
            // the compaction starts without a question.
            if (MDIClient->currentSubWindow()) {
                if (MsgBox(QStringLiteral("压缩数据库必须关闭当前帐套？单击是关闭"), vbYesNo | vbQuestion) !=
                    vbYes) {
                    stop = true;
                    break;
                }
                CloseActiveChild();
            }
            mdlSystem::CompactDatabase(gSession.DbConn);
            // The program goes on with the account set: it is connected again after the compaction.
            mdlSystem::DBAdoConnect(gSession.DbConn);
            then = Then::End;
            break;
        case 1193: {
            if (mdlNav::UserAdminDenied()) {
                mdlNav::ShowUserAdminRefusal();
                stop = true;
                break;
            }
            const int answer =
                MsgBox(QStringLiteral("数据库升级可能会导致意外的失败，建议您在升级之前做好数据库备份！\r\r"
                                      "单击是备份数据库后再升级，单击否则直接升级数据库，取消则退出升级！"),
                       vbYesNoCancel | vbQuestion);
            // Cancel ends the command before a backup is offered or the id is handed on.
            if (answer == vbCancel) {
                stop = true;
                break;
            }
            if (answer == vbYes) mdlSystem::ShowBackRestore(0, 1);
            break;
        }
        case 1199: // hand tags, modal
        case 1357: // areas, tree mode
            mdlTypeSet::ShowTypeSetEx(id, this);
            break;
        case 1212:
            OpenFile(4);
            break;
        case 1214:
            OpenFile(79);
            break;
        case 1302:
            OpenFile(gSoftID);
            break;
        case mdlCmdLayout::ID_WORKBENCH: {
            const bool shown = ToggleCommandCentre();
            // The caption follows the result at once: the centre may have been opened, brought
            // forward or closed. The control is null when the id came from no bar.
            if (control) control->Caption = mdlCmdLayout::WorkbenchCaption(shown);
            CmdBars->RefreshToolBars();
            break;
        }
        case 57601:
            // Here the question depends on the active window being a record list; with another
            // window in front the wizard opens straight away.
            if (doc) {
                if (MsgBox(QStringLiteral("打开新的帐套必须关闭当前帐套？单击是关闭"),
                           vbYesNo | vbQuestion) != vbYes) {
                    stop = true;
                    break;
                }
                CloseActiveChild();
            }
            mdlSystem::ShowWzdFile(true);
            then = Then::End;
            break;
        case 57602:
        case 57665:
            // Goes through closeEvent like the window's own close button.
            close();
            break;
        case 57634:
            editFocused("copy");
            break;
        case 57635:
            editFocused("cut");
            break;
        case 57637:
            editFocused("paste");
            break;
        case 57649:
            // The ids do not follow the mode numbers: 57649 is side by side, 57650 cascaded and
            // 57651 one above the other.
            arrangeChildren(2);
            break;
        case 57650:
            arrangeChildren(0);
            break;
        case 57651:
            arrangeChildren(1);
            break;
        case mdlCmdLayout::ID_VIEW_STATUS_BAR:
            // isHidden tells the bar's own state; isVisible would also be false while the main
            // window itself is not shown.
            statusBar()->setVisible(statusBar()->isHidden());
            break;
        case 1029:
        case 1043:
        case 1156:
        case 1161:
        case 1203:
        case 1204:
            // The hook may be unset, and it returns false for an id it does not carry out; both
            // cases lead to the navigation's openers.
            if (const auto& run = mdlLinks::Shell().mainCommand; run && run(id)) break;
            openLaterWindow(id, control);
            break;
        case 1191:
        case 1205:
        case 1207:
        case 1208:
        case 1213:
        case 1219:
        case 1705:
        case 1802:
        case 1807:
        case 1808:
        case 1809:
        case 57664:
            openLaterWindow(id, control);
            break;
        default:
            // Five slots, base + 1 to base + 5, numbered as InitMenuTheme numbers its entries; the
            // base itself is no command.
            if (id > mdlCmdLayout::ID_EXTERN_EXE_BASE && id <= mdlCmdLayout::ID_EXTERN_EXE_BASE + 5)
                mdlSystem::RunExternExe(id);
            break;
        }
    } catch (const vb::VbError& e) {
        // Errors are logged with the command id and stop here, since exceptions must not pass
        // through Qt's event handling, from which this is called.
        mdlFile::WriteErrorLog(this, QStringLiteral("CmdBars_Execute"), QString::number(id), e.Description());
    } catch (const std::exception& e) {
        mdlFile::WriteErrorLog(this, QStringLiteral("CmdBars_Execute"), QString::number(id),
                               QString::fromLocal8Bit(e.what()));
    }
    if (stop || then == Then::End) return;
    // Only a record list window still open receives the id; any other window, or none, gets nothing.
    if (!doc || !docWidget) return;
    // The child's command may wait on a dialog while something closes the child.
    const CommandApplication::CommandScope busy(docWidget);
    // doc may be used because docWidget, which watches the same object, was found alive just
    // above.
    doc->WinCmdMsg(id);
}

// With a null control the toolbars are refreshed as a whole, as on a change of the active child.
// With a control, its caption, check mark and visibility are worked out from the current settings
// and session.
void frmMain::CmdBars_Update(CommandBarControl* control) {
    if (!control) {
        CmdBars->RefreshToolBars();
        return;
    }
    control->DescriptionText = control->Caption;
    switch (control->Id) {
    case 1023:
    case 1027:
    case 1028:
    case 1030:
        // Set at each update, so these entries stay hidden even if something else shows them.
        control->Visible = false;
        break;
    case 1058:
    case 1060:
    case 1061:
    case 1062: {
        // The theme numbers do not follow the ids: 1058 is 1, 1060 is 2, 1061 is 0 and 1062 is 3.
        const int theme = control->Id == 1058 ? 1 : control->Id == 1060 ? 2 : control->Id == 1061 ? 0 : 3;
        control->Checked = gSettings.VisualTheme == theme;
        break;
    }
    case 1078:
        // An open child window is taken as the sign of a session to switch from; without one the
        // entry offers the login.
        control->Caption =
            MDIClient->currentSubWindow() ? QStringLiteral("切换用户") : QStringLiteral("用户登录");
        break;
    case 1097:
    case 1100:
    case 1103:
        control->Checked = gSettings.ShowIconSize == (control->Id == 1097 ? 2 : control->Id == 1100 ? 1 : 0);
        break;
    case mdlCmdLayout::ID_WORKBENCH: {
        // The lookup also finds hidden windows, so the test matches the one in
        // ToggleCommandCentre, and caption and action agree.
        const QWidget* centre = GetActiveFormByName(QStringLiteral("dlgCommand"));
        control->Caption = mdlCmdLayout::WorkbenchCaption(centre && !centre->isHidden());
    } break;
    case 1188:
        // Compaction is offered for database type 0 alone; other types do not see the entry.
        control->Visible = gSession.DBType == 0;
        break;
    case 1193:
        control->Visible = gSession.ShowDebug == 1;
        break;
    case mdlCmdLayout::ID_VIEW_STATUS_BAR:
        control->Checked = !statusBar()->isHidden();
        break;
    default:
        break;
    }
}
