/*
 * Holds the one DataLinks object of the program, created with empty links when Data is first
 * called.
 */
#include "data/data_links.h"

namespace mdlLinks {

DataLinks& Data() {
    static DataLinks links;
    return links;
}

} // namespace mdlLinks
