/*
 * Connects the layers by storing functions and objects of the upper layers in link structures,
 * through which the lower layers call them without including their headers. Function entries are
 * only stored here and run later, on a call through the link, while the Install functions run at
 * once. The lambdas capture nothing, so they find the main window and the dictionaries as they are
 * at the time of the call. An entry has to be in place before anything calls through it, so this
 * must run before the windows and services are used.
 */
#include "program_links.h"

#include "accounts/account_set_open.h"
#include "accounts/accounts_links.h"
#include "accounts/backup_restore.h"
#include "accounts/dlg_input_db.h"
#include "accounts/dlg_wzd_file.h"
#include "app/app_links.h"
#include "app/file_dialogs_ui.h"
#include "app/input_box_ui.h"
#include "app/msg_box_ui.h"
#include "app/system_services.h"
#include "app/user_settings.h"
#include "core/core_links.h"
#include "design/design_links.h"
#include "data/data_links.h"
#include "design/dlg_adv_sql.h"
#include "design/dlg_prop_set.h"
#include "data/grid_disp.h"
#include "data/grid_totals.h"
#include "data/ref_dicts.h"
#include "data/type_lists.h"
#include "forms/field_fill.h"
#include "forms/field_pickers.h"
#include "forms/forms_links.h"
#include "media/media_links.h"
#include "io/export_entry.h"
#include "io/mdl_io.h"
#include "reports/word_print.h"
#include "records/commands/doc_commands.h"
#include "records/equip/equip_amounts.h"
#include "records/equip/equip_commands.h"
#include "records/input/dlg_input_ex.h"
#include "records/equip/equip_links.h"
#include "records/input/doc_open.h"
#include "records/input/list_grid_events.h"
#include "records/input/save_steps.h"
#include "records/list/frm_document.h"
#include "records/list/list_opener.h"
#include "records/list/doc_helpers.h"
#include "records/payroll/dlg_wzd_gz.h"
#include "records/prop/prop_pane.h"
#include "records/rules/people_auto_calc.h"
#include "records/rules/rel_dispatch.h"
#include "records/pickers/doc_pickers.h"
#include "security/dlg_perm.h"
#include "security/password_hash.h"
#include "security/security_links.h"
#include "security/user_permissions.h"
#include "shell/dlg_sys_set.h"
#include "shell/extern_programs.h"
#include "shell/frm_main.h"
#include "shell/login_first.h"
#include "shell/shell_links.h"
#include "stock/goods/frm_goods.h"
#include "stock/stock_links.h"
#include "stock/order_form/order_form_links.h"
#include "stock/order_form/order_hotel_bill.h"
#include "stock/order_list/order_list_links.h"
#include "stock/order_form/order_lines_links.h"
#include "reports/analyses/anly_goods.h"
#include "platform/db/sql_translate.h"

#include <QApplication>
#include <QMdiArea>

void InstallProgramLinks() {
    CoreLinks& core = mdlLinks::Core();
    core.msgBox = mdlMsgBoxUi::ShowMsgBox;
    core.inputBox = mdlInputBoxUi::ShowInputBox;
    // The link shares ownership of the provider, which lives as long as something holds the
    // pointer.
    core.fileDialogs = std::make_shared<mdlFileDialogUi::QtFileDialogProvider>();
    core.defaultFolder = mdlSystem::DefaultFolder;

    AppLinks& app = mdlLinks::App();
    // A factory: no window is made until the link is called, and each call hands its caller a new
    // frmMain.
    app.createMainWindow = [] { return new frmMain; };
    app.loginBeforeMainWindow = mdlShell::LoginBeforeMainWindow;
    app.showWzdFile = [](bool showManager) { mdlSystem::ShowWzdFile(showManager); };
    app.openTarget = mdlSystem::OpenTarget;
    app.startProgram = [](const QString& program) { return mdlSystem::StartProgram(program, {}); };
    app.initGridDispFromDB = mdlGridEx::InitGridDispFromDB;

    DataLinks& data = mdlLinks::Data();
    // UserPermissions() is called now and the link keeps its result, unlike the entries around it,
    // which hold functions that run at each call.
    data.permissions = mdlSecurity::UserPermissions();
    data.verifyPassword = [](const QString& stored, const QString& typed) {
        return mdlPassword::VerifyPassword(stored, typed);
    };
    data.groupDialog = AskGroup;
    data.refreshGridTotalRow = mdlGridEx::RefreshGridTotalRow;
    data.calcEquipSBAmount = [](int id, int kind, int excludeID) {
        return mdlDoc::CalcEquipSBAmount(id, kind, excludeID);
    };
    data.inputTreeEntry = mdlDoc::InputTreeEntry;
    // The flag selects one of two calls: true runs InitSysParms, false runs InitYHType.
    data.reloadDictionaries = [](bool unitsAndCurrencies) {
        if (unitsAndCurrencies)
            mdlSystem::InitSysParms();
        else
            mdlSystem::InitYHType();
    };
    data.loadCmbList = [](QComboBox& combo, const QString& code, bool clearFirst) {
        mdlControl::LoadFieldList(combo, code, clearFirst, 0);
    };
    data.showWarehouseRights = [](QWidget* owner, const QString& table) {
        mdlSecurity::ShowGroupScopeEditor(owner, table);
    };

    FormsLinks& forms = mdlLinks::Forms();
    // The text passed as the third argument is ignored; the click is handled from the items and
    // the item alone.
    forms.buttonClick = [](ControlItems& items, ControlItem& item, const QString&) {
        mdlControl::ClickFieldButton(items, &item);
    };
    // The code is made lower-case before the look-up, so the caller's letter case does not matter.
    forms.isTypeListKey = [](const QString& code) { return gDicTypeList.Exists(code.toLower()); };
    forms.memberDiscountRate = [](int id, double* rate) {
        // The key is the number followed by K, so id 7 looks for "7K". On a miss the result is
        // false and *rate keeps what it had; a caller that only asks whether the entry exists may
        // pass null.
        const clsCalcParm* type = gDicYHType.Find(QString::number(id) + QLatin1Char('K'));
        if (type && rate) *rate = type->Value;
        return type != nullptr;
    };
    forms.setObjCtrlText = [](const QString& table, ControlItems& items, const QString& name, int id) {
        mdlControl::SetObjCtrlText(table, items, name, id);
    };
    forms.getTypeListIDByField = mdlSystem::GetTypeListIDByField;
    // Picture fields kept on the attachment server (picture save mode 1).
    forms.httpUrl = mdlDoc::GetHttpUrl;
    forms.loadPicFromUrl = mdlSystem::LoadPicByUrl;
    forms.updateCtrlCodeByName = [](ControlItems& items, const QString& fieldName, int id) {
        return mdlControl::UpdateCtrlCodeByName(items, fieldName, id);
    };

    mdlLinks::Shell().newDocument = [](int softID) -> QWidget* { return mdlDoc::NewDocument(softID); };
    mdlLinks::Shell().prepareDocuments = [] { mdlDoc::PrepareListWindows(); };
    // This map finds windows by name. Assigning a name again replaces the earlier entry, so the
    // order of these lines and the Install calls matters wherever two of them set the same name.
    mdlLinks::Shell().navWindows[QStringLiteral("dlgCustomer")] = mdlDoc::OpenListByRecipe;
    mdlShell::InstallSysWindows();
    mdlDoc::InstallListGridEvents();
    mdlLinks::Shell().navWindows[QStringLiteral("ObjectAddEdit")] = mdlDoc::NavObjectAddEdit;
    mdlDoc::InstallEquipCommands();
    mdlDoc::InstallEquipDepreciationLinks();
    mdlDoc::InstallPropPane();
    mdlControl::InstallRelDataRules();
    // The input window writes its page lines with the record.
    mdlDoc::InputSave().saveProp = [](dlgInputEx& w) { w.SaveProp(); };
    mdlDoc::InstallDocCommands();
    mdlPayroll::InstallPayrollWindow();
    mdlSystem::InstallAutoCalcLink();
    mdlDoc::InstallRecordPickers();
    mdlDesign::InstallAdvSqlLink();
    mdlDesign::InstallPropSetLink();
    mdlDesign::InstallDesignLinks();
    mdlDraw::InstallMediaLinks();
    mdlIO::InstallExportLinks();
    mdlIO::InstallImportLinks();
    mdlRpt::InstallReportLinks();
    mdlJxc::InstallStockLinks();
    mdlGoods::InstallGoodsWindow();
    mdlOrderForm::InstallOrderWindow();
    mdlOrderForm::InstallHotelBill();
    mdlOrderList::InstallFindOrderWindow();
    // The order lines' import dialog and stock-take base live above the stock layer.
    mdlOrderForm::LineLinks().gridImportMtl = mdlIO::GridImportMtl;
    mdlOrderForm::LineLinks().stockTakeFill = [](vgrid::FlexGrid* grid, const QString& warehouse) {
        mdlRpt::AnlyRs rs;
        // The warehouse name becomes part of the condition's text, so it passes through SqlQuote
        // first; a quote mark in the name would otherwise end the literal early. The local rs is
        // gone once the function returns, so nothing may refer to it afterwards.
        return mdlRpt::AnlyPDCKCJB(true, rs, grid, QStringLiteral("CKName=") + vdb::SqlQuote(warehouse),
                                   QStringLiteral("CLCode,Unit,CLName,XHType,Color,SizeEx "), 0, 0);
    };

    mdlLinks::Security().showUserRecords = mdlDoc::ShowUserRecords;
    // The same call as the shell's prepareDocuments, so the preparation can be asked for through
    // either link and may run more than once.
    mdlLinks::Security().prepareWhileLoginWaits = [] { mdlDoc::PrepareListWindows(); };

    AccountsLinks& accounts = mdlLinks::Accounts();
    accounts.showWzdFileWindow = mdlSystem::ShowDlgWzdFile;
    accounts.offerBackup = [] { mdlSystem::ShowBackRestore(0, 1); };
    accounts.openTarget = mdlSystem::OpenTarget;
    // Tells whether the windows it asks to close did close. It stops at the first one that stays
    // open and returns false; those closed before it are not reopened. When the main window is
    // missing or is not a frmMain, only the top-level documents are handled.
    accounts.closeDocuments = [] {
        if (auto* main = dynamic_cast<frmMain*>(mdlLinks::App().mainWindow))
            for (QMdiArea* area : main->findChildren<QMdiArea*>()) {
                // closeAllSubWindows returns nothing and a window may refuse its close event, so
                // the list of those left is what shows a refusal.
                area->closeAllSubWindows();
                if (!area->subWindowList().isEmpty()) return false;
            }
        // Lists opened beside the main window read the account set too.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* doc = dynamic_cast<frmDocument*>(w); doc && doc->isVisible() && !doc->close())
                return false;
        // Reached only when no window refused; hidden top-level documents were passed over without
        // being asked.
        return true;
    };
}
