/*
 * Owns the program's single SecurityLinks object, created on first use.
 */
#include "security/security_links.h"

namespace mdlLinks {

SecurityLinks& Security() {
    static SecurityLinks links;
    return links;
}

} // namespace mdlLinks
