#include "app/mdl_main.h"
#include "data/grid_disp.h"
#include "shell/frm_main.h"

int main(int argc, char** argv) {
    mdlSystem::Stages().InitGridDispFromDB = mdlGridEx::InitGridDispFromDB;
    mdlMain::SetMainWindowFactory([] { return new frmMain; });
    return mdlMain::Main(argc, argv);
}
