/*
 * Draws a text as Code 39 into a picture supplied by the caller. makeBC raises the letters to
 * capitals, refuses characters outside the set, optionally prints the text and adds a check
 * character, then frames the data with stars and paints it. A character's position in kCharacters
 * is at once its value for the check sum and its index into kPatterns, so the two must keep the
 * same order.
 */
#include "media/code39.h"

#include <QFontMetrics>
#include <QPainter>

namespace mdlCode39 {

namespace {

const QString kCharacters = QStringLiteral("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-. $/+%*");
// The star marks start and end; makeBC refuses it inside the data.
constexpr int kStar = 43;

// Per value: bar, space, bar, ... bar; 1 wide, 0 narrow.
constexpr const char* kPatterns[44] = {
    "000110100", "100100001", "001100001", "101100000", "000110001", "100110000", "001110000", "000100101",
    "100100100", "001100100", "100001001", "001001001", "101001000", "000011001", "100011000", "001011000",
    "000001101", "100001100", "001001100", "000011100", "100000011", "001000011", "101000010", "000010011",
    "100010010", "001010010", "000000111", "100000110", "001000110", "000010110", "110000001", "011000001",
    "111000000", "010010001", "110010000", "011010000", "010000101", "110000100", "011000100", "010101000",
    "010100010", "010001010", "000101010", "010010100"};

// Prints at the print position (its top-left corner) and moves it to the end of the text.
void Print(QPainter& painter, QPoint& position, const QString& text) {
    const QFontMetrics metrics(painter.font());
    painter.drawText(QPoint(position.x(), position.y() + metrics.ascent()), text);
    position.rx() += metrics.horizontalAdvance(text);
}

} // namespace

// Gives -1 for a character outside the set, so test the result before using it as an index.
int CharValue(QChar c) {
    return int(kCharacters.indexOf(c));
}

// "AB1" sums to 10 + 11 + 1 = 22, which is M. The remainder is at most 42, so the star at 43
// cannot come out. Characters outside the set count as 0.
QChar CheckCharacter(const QString& text) {
    int sum = 0;
    for (QChar c : text)
        sum += qMax(0, CharValue(c));
    return kCharacters.at(sum % 43);
}

// Returns the characters drawn, with stars and check: "ab1" with the check on gives "*AB1M*". An
// empty result means that no bars were drawn. The picture keeps its size, so the caller must make
// it wide enough.
QString makeBC(QImage& picture, const QString& text, const Code39Options& options, qint16& lineHight,
               const QFont& font) {
    picture.fill(Qt::white);
    // The default is written back to the caller's variable, even when nothing is drawn afterwards.
    if (lineHight == 0) lineHight = 50;
    // Only a to z become capitals: other letters (ß, ı) would turn into valid characters they are not.
    QString data = text;
    for (QChar& c : data)
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z')) c = QChar(c.unicode() - 32);
    if (data.isEmpty() || picture.isNull()) return {};
    QPainter painter(&picture);
    painter.setFont(font);
    painter.setPen(Qt::black);
    QPoint position(0, 0);
    for (QChar c : data) {
        const int value = CharValue(c);
        // Checked before any bar is painted: the picture then shows only the message about the
        // first bad character.
        if (value < 0 || value == kStar) {
            Print(painter, position, QString(c) + QStringLiteral(" 字符无效"));
            return {};
        }
    }
    const int spacing = options.spacing ? 1 : 0;
    if (options.showText) {
        position = QPoint(int(data.size()) * (5 + 2 * spacing) + 35, lineHight);
        Print(painter, position, data);
    }
    if (options.check) {
        const QChar check = CheckCharacter(data);
        Print(painter, position, QStringLiteral("_") + check);
        data += check;
    }
    data = QLatin1Char('*') + data + QLatin1Char('*');
    const int bottom = options.showText ? lineHight : lineHight + 8;
    int x = 20;
    for (QChar c : data) {
        const char* pattern = kPatterns[CharValue(c)];
        for (int e = 0; e < 9; ++e) {
            // With three wide elements of nine, a character takes 15 pixels and a gap of 1. With
            // spacing on, its four inner spaces and the gap each grow by 1, making 21 in place of
            // 16.
            const int wide = pattern[e] == '1' ? 3 : 1;
            if (e % 2 == 0) {
                // Without a positive height no bar is painted, but x still moves on.
                if (bottom >= 1) painter.fillRect(x, 1, wide, bottom, Qt::black);
                x += wide;
            } else {
                x += wide + spacing;
            }
        }
        x += 1 + spacing;
    }
    return data;
}

} // namespace mdlCode39
