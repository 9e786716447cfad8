#pragma once
// Code 128 with one pixel per module: code set B, except a final run of four or more digits, which
// goes into code set C two digits to a symbol.
#include <QFont>
#include <QImage>
#include <QString>
#include <QVector>

namespace basBCREAD {

struct Code128Symbol {
    QImage picture;
    // The symbol values from the start character to the check character (the stop pattern not included).
    QVector<int> values;
};

// The values of the symbol characters of a text, start character first, check character last;
// empty for an empty text. A character outside printable ASCII fails with an error naming it.
QVector<int> Code128Values(const QString& text);

// The text drawn as Code 128: bars height × 10 pixels high from row 10, the first module in column
// 12, quiet zones of 12 and 11 columns, the picture 11 × (symbols + 3) + 25 wide; with showText the
// text centred under the bars in font. An empty text gives no picture; a character Code 128 cannot
// carry fails before anything is drawn.
Code128Symbol Code128Encode(int height, const QString& text, bool showText, const QFont& font = QFont());

} // namespace basBCREAD
