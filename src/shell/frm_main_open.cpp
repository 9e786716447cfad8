#include "frm_main.h"

// Opening an account set comes with the account-set work; until then nothing opens.
bool frmMain::OpenFile(int) {
    return false;
}
