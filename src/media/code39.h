#pragma once
// Code 39 drawn into the barcode dialog's picture: narrow elements one unit (pixel) wide, wide ones
// three, a left quiet zone of 20 units, optionally the text under the bars and the modulo-43 check
// character.
#include <QFont>
#include <QImage>
#include <QString>

namespace mdlCode39 {

struct Code39Options {
    bool spacing = false;  // every space and gap one unit wider ("印刷优化")
    bool showText = false; // the text under the bars, bars shortened ("添加标志")
    bool check = false;    // the modulo-43 check character ("添加校验字符")
};

// The value of a character (0..43, "*" 43), -1 for one outside the set.
int CharValue(QChar c);
// The check character of a text of valid characters other than "*".
QChar CheckCharacter(const QString& text);

// Clears the picture to white and draws the text (in capitals) into it, keeping its size. A lineHight
// of 0 becomes 50. The first character outside the set (or "*") is shown as that character followed
// by " 字符无效" at the top-left corner, and nothing else is drawn. Returns the characters encoded,
// stars included ("*CODE39W*"), empty when no bars were drawn.
QString makeBC(QImage& picture, const QString& text, const Code39Options& options, qint16& lineHight,
               const QFont& font = QFont());

} // namespace mdlCode39
