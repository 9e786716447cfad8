/*
 * Holds the program's one shared set of links, made on first use.
 */
#include "records_links.h"

namespace mdlLinks {

RecordsLinks& Records() {
    static RecordsLinks links;
    return links;
}

} // namespace mdlLinks
