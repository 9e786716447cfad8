#pragma once
// The links as the program fills them at start-up, put back as they were when the test ends (the
// test's own message and login answers come after them). For test programs that link the program.
#include "accounts/accounts_links.h"
#include "app/app_links.h"
#include "core/core_links.h"
#include "data/data_links.h"
#include "forms/forms_links.h"
#include "program_links.h"
#include "records/records_links.h"
#include "security/security_links.h"
#include "shell/shell_links.h"

namespace vrtest {

struct ProgramLinksForTest {
    mdlLinks::KeepLinks<CoreLinks> core{mdlLinks::Core()};
    mdlLinks::KeepLinks<AppLinks> app{mdlLinks::App()};
    mdlLinks::KeepLinks<DataLinks> data{mdlLinks::Data()};
    mdlLinks::KeepLinks<FormsLinks> forms{mdlLinks::Forms()};
    mdlLinks::KeepLinks<ShellLinks> shell{mdlLinks::Shell()};
    mdlLinks::KeepLinks<AccountsLinks> accounts{mdlLinks::Accounts()};
    mdlLinks::KeepLinks<RecordsLinks> records{mdlLinks::Records()};
    mdlLinks::KeepLinks<SecurityLinks> security{mdlLinks::Security()};
    ProgramLinksForTest() { InstallProgramLinks(); }
};

} // namespace vrtest
