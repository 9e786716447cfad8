#include "app/mdl_main.h"
#include "shell/frm_main.h"

int main(int argc, char** argv) {
    mdlMain::SetMainWindowFactory([] { return new frmMain; });
    return mdlMain::Main(argc, argv);
}
