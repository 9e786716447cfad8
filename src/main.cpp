#include "app/mdl_main.h"
#include "accounts/account_set_create.h"
#include "accounts/account_set_open.h"
#include "accounts/backup_restore.h"
#include "accounts/dlg_wzd_file.h"
#include "data/grid_disp.h"
#include "security/lower_layer_links.h"
#include "shell/frm_main.h"

// The layers are built bottom up; what a lower one needs of a higher one is installed here.
int main(int argc, char** argv) {
    mdlSecurity::InstallIntoLowerLayers();
    mdlSystem::Stages().InitGridDispFromDB = mdlGridEx::InitGridDispFromDB;
    mdlMain::SetMainWindowFactory([] { return new frmMain; });
    mdlAccountSet::SetBackupOffer([] { mdlSystem::ShowBackRestore(0, 1); });
    mdlSystem::SetWzdFileWindow(mdlSystem::ShowDlgWzdFile);
    mdlMain::SetShowWzdFile([](bool showManager) { mdlSystem::ShowWzdFile(showManager); });
    return mdlMain::Main(argc, argv);
}
