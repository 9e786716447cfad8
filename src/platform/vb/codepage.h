#pragma once
// Conversion between Unicode text and the bytes of code page 936 (GBK), the ANSI code page of the
// files this program shares with its older installations.
#include <QByteArray>
#include <QString>

namespace vb {

// Text to code page 936 bytes. A character without a code-page-936 form becomes '?', as the
// system's ANSI conversion does; *lossless is set to false when that happened.
QByteArray ToCP936(const QString& text, bool* lossless = nullptr);
// Code page 936 bytes to text; bytes that are not valid GBK become U+FFFD.
QString FromCP936(const QByteArray& bytes);

} // namespace vb
