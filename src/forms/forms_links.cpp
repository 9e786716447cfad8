/*
 * Holds the one set of links the program shares and chooses where a field's value list comes from.
 */
#include "forms_links.h"

#include "combo_lists.h"

namespace mdlLinks {

FormsLinks& Forms() {
    // Made on the first call, so it exists whenever it is asked for.
    static FormsLinks links;
    return links;
}

} // namespace mdlLinks

namespace mdlControl {

void LoadFieldList(QComboBox& combo, const QString& fieldCode, bool clearFirst, int context) {
    if (const auto& load = mdlLinks::Forms().loadCmbList)
        load(combo, fieldCode, clearFirst, context);
    else
        mdlSystem::LoadCmbList(&combo, fieldCode, clearFirst, context);
}

} // namespace mdlControl
