#pragma once
// How record-set field types group for value conversion, and the text-to-Boolean rule of the
// record operations.
#include <QString>

namespace mdlDoc {

// 1 numeric (ADO types 2 to 6, 14, 16 to 21, 131), 2 date and time (7, 133 to 135), 3 Boolean (11),
// 0 anything else (texts among them).
int GetFieldTypeClass(int fieldType);

// False for the empty text and for a text that does not read as a Boolean: "True"/"False" in any
// letter case, or a number (non-zero is True), blanks around either allowed.
bool StrToBool(const QString& text);

// The same reading, telling whether the text was a Boolean at all.
bool ReadBool(const QString& text, bool* value);

} // namespace mdlDoc
