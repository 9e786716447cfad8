#pragma once
// How field values travel as text between record sets and field controls: the number at the start
// of a text, whole numbers rounded as the program rounds them, date texts, and whether a text fits
// the column it is stored in.
#include <QDateTime>
#include <QString>
#include <QVariant>

class QCheckBox;
class QComboBox;

namespace mdlControl {

// The number at the start of a text (blanks skipped): "12K" gives 12, "" and "abc" give 0.
double VbVal(const QString& text);
// Rounded to the nearest whole number, halves to even; overflow (error 6) outside the range.
int VbInt16(double v);
int VbInt32(double v);

// A date text or value read as a date and time ("yyyy-M-d", "yyyy/M/d", optional time); invalid
// when it is no date.
QDateTime ParseDateValue(const QString& text);
// "yyyy-MM-dd" for a date at midnight, else "yyyy-MM-dd HH:mm:ss".
QString DateValueText(const QDateTime& d);
// A field's value as text: Null gives "", a number its plain form, a date DateValueText.
QString ValueText(const QVariant& v);

// The text of a combo box, selecting nothing else.
void SetComboText(QComboBox* combo, const QString& text);
// 0 clear, 1 checked, 2 greyed; other values raise error 380.
void SetCheckValue(QCheckBox* box, int value);
int CheckValue(const QCheckBox* box);

// Whether a value text can be stored in a column of that field type (type class of mdlDoc): the
// stored value in *out (invalid = Null) or, when it cannot, why in *why (Chinese, without the
// field's name).
bool ConvertForField(const QString& text, int fieldType, QVariant* out, QString* why);

// The most characters a text column takes (memo columns: no limit, 0).
int TextColumnLimit(int fieldType);

} // namespace mdlControl
