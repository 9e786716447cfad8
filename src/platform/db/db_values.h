#pragma once
// Date values as the databases keep them: "yyyy-MM-dd HH:mm:ss" text on SQLite, timestamps on
// PostgreSQL, QDateTime in the program.
#include <QString>
#include <QVariant>

namespace vdb {

// Accepts "yyyy-M-d" or "yyyy/M/d" with an optional "h:m[:s]"; invalid when the text is no date.
QVariant DateFromText(const QString& text);
// The same for UTF-8 text as an engine gives it.
QVariant DateFromUtf8(const char* text, int size);
// The canonical text of a date value (QDateTime, QDate or a date text); empty when it is none.
QString DateToText(const QVariant& value);

// False (with the message in *error) when a bound text holds a NUL character. PostgreSQL cannot
// store one and SQLite would keep it, so "a\0b" would mean different rows on the two engines;
// both refuse it alike.
bool CheckBoundTexts(const QVariantList& params, QString* error);
bool CheckBoundText(const QString& text, QString* error); // the same for one text

// The UTF-8 of a text written at `out`, which has room for 3 bytes per UTF-16 unit; gives the bytes
// written. The same bytes as QString::toUtf8 (a lone surrogate becomes '?'), without a buffer of its
// own per text.
qsizetype Utf8Into(char* out, QStringView text);

// The nearest value of four decimals, as a money column (numeric(19,4)) keeps it: the same double as
// QString::number(v, 'f', 4).toDouble(), without the text in between unless a value lies that close to
// a half of the fourth decimal.
double FourDecimals(double v);

// A value read as a number, taken as it is stored (the variant's general conversion costs more than
// the loads it feeds); false for any other kind of value.
bool StoredNumber(const QVariant& v, double* out);

// Dates are local times. The C library looks at the system's zone file again on every conversion
// unless TZ is set: it is set once to that same file, so the zone is read once, not per value.
void FixLocalZone();

} // namespace vdb
