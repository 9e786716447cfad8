/*
 * Holds the one AppLinks object, built when first asked for.
 */
#include "app/app_links.h"

namespace mdlLinks {

AppLinks& App() {
    static AppLinks links;
    return links;
}

} // namespace mdlLinks
