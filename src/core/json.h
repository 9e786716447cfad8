#pragma once
// JSON text to a tree of Dictionary, Collection and plain values, and back to compact text.
// The reader is lenient (comments, unquoted or apostrophe keys, apostrophe strings, optional
// commas, text after the outermost bracket ignored) and never throws: each problem becomes a line
// of the error text and the caller gets what was built so far. Numbers are read as exact Decimals.
// Inside quotes, keys take the escapes of strings, so every key the writer gives reads back.
// Nesting deeper than 1000 stops the reading with an "Out of stack space" line.
// Like the rest of the user-interface code, one thread only (the error text is shared).
#include "core/vb_collections.h"
#include "core/vb_decimal.h"

#include <QString>
#include <QVariant>

namespace JSON {

// The outermost object (DictionaryPtr) or array (CollectionPtr), possibly incomplete; an invalid
// variant when the text, after blanks and comments, does not begin with "{" or "[".
QVariant Parse(const QString& text);
// The problems of the last Parse, one line each ended by CR LF; "Invalid JSON" stands alone.
QString ParseErrorText();

// Compact text with no blank or line break. Texts and keys escape '"', '\' and control characters
// (keys also the blank and the apostrophe) so that Parse reads them back unchanged; every other character is
// written as it is. Null, the empty value, a non-finite number and an unknown object are written as null.
// Throws Type mismatch for a typed array (QStringList, QByteArray) and Out of stack space for a tree nested
// past 1000.
QString ToString(const QVariant& value);

// Default text forms shared with the script evaluator.
bool IsNumber(const QVariant& v);
bool IsDate(const QVariant& v);
// Shortest text that reads back to the same number; "." as decimal separator in every locale.
QString NumberText(const QVariant& v);
// yyyy-MM-dd, with " HH:mm:ss" when there is a time of day.
QString DateText(const QVariant& v);

} // namespace JSON
