#include "forms_links.h"

namespace mdlLinks {

FormsLinks& Forms() {
    static FormsLinks links;
    return links;
}

} // namespace mdlLinks

namespace mdlControl {

QString GetBaseField(const QString& fieldName) {
    const QString lower = fieldName.toLower();
    const auto& link = mdlLinks::Forms().getBaseField;
    return link ? link(lower).toLower() : lower;
}

} // namespace mdlControl
