#pragma once
// The reversible transform of stored passwords (user passwords, the remembered login password,
// the database password of the run-information file). It scrambles, it does not protect: it has
// no key. Every stored value is compared only after DecodeText, since encoding is randomised.
#include <QString>

namespace mdlString {

// Two alphabet characters per code-page-936 byte of the text; the empty text for the empty text.
// A character that code page 936 lacks is written in its four-byte GB18030 form (a superset of
// code page 936 whose four-byte sequences cannot be mistaken for GBK pairs), so it survives.
QString EncodeText(const QString& text);
// The plain text; the empty text when the input is empty or not a valid encoding. *ok (when
// given) tells the two empty results apart: false only for a text that is no valid encoding.
QString DecodeText(const QString& encoded, bool* ok = nullptr);

} // namespace mdlString
