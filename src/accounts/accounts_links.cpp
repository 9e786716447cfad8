/*
 * Keeps one shared set of links, created empty on first use.
 */
#include "accounts/accounts_links.h"

namespace mdlLinks {

AccountsLinks& Accounts() {
    static AccountsLinks links;
    return links;
}

} // namespace mdlLinks
