/*
 * Installs the program's links before mdlMain::Main runs and supplies the exit code.
 */
#include "app/mdl_main.h"
#include "program_links.h"

int main(int argc, char** argv) {
    InstallProgramLinks();
    return mdlMain::Main(argc, argv);
}
