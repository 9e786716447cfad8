#pragma once
// Printing one record through its report template: where the template of a record kind lies.
#include <QString>

namespace mdlDoc {

// <report folder>/<the kind's folder>/<base name of the report file>.tab; the kind's folder and the
// report file may be written with "\" as configuration keeps them.
QString RecordTemplatePath(const QString& reportFolder, const QString& parentPath, const QString& reportFile);

} // namespace mdlDoc
