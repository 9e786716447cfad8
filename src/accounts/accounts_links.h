#pragma once
// Every call the account-set windows make into the layers above them, and the few seams between
// them that tests replace, in one place. The program fills these links at start-up (src/main.cpp);
// tests fill them through the same struct (mdlLinks::KeepLinks).
#include <QString>
#include <functional>

class QDialog;

struct AccountsLinks {
    // The main window closes its document windows before the account set under them is closed
    // (restore, compaction); false when one kept its unsaved work open. Empty: there are none.
    std::function<bool()> closeDocuments;
    // Shows the manager window modally and returns its ModalResult (2: an account set was opened
    // and logged in to); empty: counts as closed without one.
    std::function<int()> showWzdFileWindow;
    // Shows a dialog of this layer modally; tests drive the real dialog instead. Empty: exec().
    std::function<void(QDialog&)> runModal;
    // Offers a backup before an account set is deleted; empty: no offer.
    std::function<void()> offerBackup;
    // Opens a folder with the desktop's handler; false when it could not. Empty: the desktop directly.
    std::function<bool(const QString& target)> openTarget;
};

namespace mdlLinks {

AccountsLinks& Accounts();

} // namespace mdlLinks
