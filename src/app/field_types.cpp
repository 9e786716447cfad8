/*
 * Sorts record-set field types into conversion classes and reads text as a Boolean, from the
 * arguments alone and with no state kept.
 */
#include "app/field_types.h"

namespace mdlDoc {

int GetFieldTypeClass(int fieldType) {
    switch (fieldType) {
    case 2:
    case 3:
    case 4:
    case 5:
    case 6:
    case 14:
    case 16:
    case 17:
    case 18:
    case 19:
    case 20:
    case 21:
    case 131:
        return 1;
    case 7:
    case 133:
    case 134:
    case 135:
        return 2;
    case 11:
        return 3;
    default:
        return 0;
    }
}

bool ReadBool(const QString& text, bool* value) {
    const QString t = text.trimmed();
    if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) {
        *value = true;
        return true;
    }
    if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) {
        *value = false;
        return true;
    }
    // Neither word matched, so a number decides: "-1" and "0.5" give True, "0" gives False. Empty
    // text fails the conversion and leaves *value untouched.
    bool ok = false;
    const double n = t.toDouble(&ok);
    if (!ok) return false;
    *value = n != 0;
    return true;
}

bool StrToBool(const QString& text) {
    bool v = false;
    return ReadBool(text, &v) && v;
}

} // namespace mdlDoc
