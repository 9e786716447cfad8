/*
 * Holds the program's one set of links, created on first use.
 */
#include "shell_links.h"

namespace mdlLinks {

ShellLinks& Shell() {
    static ShellLinks links;
    return links;
}

} // namespace mdlLinks
