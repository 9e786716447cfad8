/*
 * Holds the one shared set of links, created on first use.
 */
#include "core/core_links.h"

namespace mdlLinks {

CoreLinks& Core() {
    static CoreLinks links;
    return links;
}

} // namespace mdlLinks
