#pragma once
// How a field name finds its values: the family of fields that share lists and pickers, and the
// user-maintained list a combo field reads when no fixed list or query serves its family. The
// combo lists, the pickers and the configuration check read these one tables.
#include <QString>

namespace mdlControl {

// The family whose lists and pickers serve the field: person fields "empman" or "bgman", department
// fields "department", vendor and customer fields "vender" and "customer" … (lower case); any other
// name comes back unchanged, capitals kept.
QString GetBaseField(const QString& fieldName);

} // namespace mdlControl

namespace mdlSystem {

// The lookup-list code (Pub_TypeList.Code) a combo field of that lower-case family reads: the
// renamed families' shared list ("zcname" → "Tech", "fkmode" → "SFKMode" …), else fieldCode itself.
QString ComboListCode(const QString& family, const QString& fieldCode);

} // namespace mdlSystem
