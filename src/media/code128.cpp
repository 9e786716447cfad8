/*
 * Turns a text into Code 128 symbol values and draws them as an image. Code128Values checks the
 * characters, chooses the code sets and appends the check value. Code128Encode takes those values,
 * sizes the picture from their number and paints each one from the width table, followed by the
 * stop pattern. The values index the table directly, so they must stay between 0 and 105.
 */
#include "media/code128.h"

#include "platform/vb/vb_error.h"

#include <QFontMetrics>
#include <QPainter>
#include <limits>

namespace basBCREAD {

namespace {

// Bar and space widths of the values 0..105, bar first; each adds up to 11 modules.
constexpr const char* kWidths[106] = {
    "212222", "222122", "222221", "121223", "121322", "131222", "122213", "122312", "132212", "221213",
    "221312", "231212", "112232", "122132", "122231", "113222", "123122", "123221", "223211", "221132",
    "221231", "213212", "223112", "312131", "311222", "321122", "321221", "312212", "322112", "322211",
    "212123", "212321", "232121", "111323", "131123", "131321", "112313", "132113", "132311", "211313",
    "231113", "231311", "112133", "112331", "132131", "113123", "113321", "133121", "313121", "211331",
    "231131", "213113", "213311", "213131", "311123", "311321", "331121", "312113", "312311", "332111",
    "314111", "221411", "431111", "111224", "111422", "121124", "121421", "141122", "141221", "112214",
    "112412", "122114", "122411", "142112", "142211", "241211", "221114", "413111", "241112", "134111",
    "111242", "121142", "121241", "114212", "124112", "124211", "411212", "421112", "421211", "212141",
    "214121", "412121", "111143", "111341", "131141", "114113", "114311", "411113", "411311", "113141",
    "114131", "311141", "411131", "211412", "211214", "211232"};
// The stop pattern has seven elements and 13 modules, so it ends with a bar and is kept apart from
// the table.
constexpr const char* kStopWidths = "2331112";
constexpr int kCodeC = 99, kStartB = 104, kStartC = 105;

bool IsDigit(QChar c) {
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

} // namespace

// For "AB1234" the values are 104, 33, 34, 99, 12, 34 and the check value 102: start B, A, B, the
// switch to C, two digit pairs and the check.
QVector<int> Code128Values(const QString& text) {
    QVector<int> values;
    if (text.isEmpty()) return values;
    for (QChar c : text)
        if (c.unicode() < 32 || c.unicode() > 126)
            vb::Err().Raise(vb::ErrNo::InvalidArgument,
                            QStringLiteral("字符“%1”不能用于Code 128条码").arg(c));
    // Only a final run of four or more digits goes into code set C; an odd one leaves its first digit in B.
    qsizetype runStart = text.size();
    while (runStart > 0 && IsDigit(text.at(runStart - 1)))
        --runStart;
    qsizetype setBEnd = text.size();
    // The remainder moves the first digit of an odd run into set B, so that the rest forms pairs.
    // In "12345" the 1 stays in B and 23 and 45 become pairs.
    if (text.size() - runStart >= 4) setBEnd = runStart + (text.size() - runStart) % 2;
    // A text made only of an even run of four or more digits starts in C directly and needs no
    // switch.
    values.append(setBEnd > 0 ? kStartB : kStartC);
    for (qsizetype i = 0; i < setBEnd; ++i)
        values.append(text.at(i).unicode() - 32);
    if (setBEnd < text.size()) {
        if (setBEnd > 0) values.append(kCodeC);
        // Reading i + 1 stays inside the text because the part from setBEnd on has an even length.
        for (qsizetype i = setBEnd; i < text.size(); i += 2)
            values.append((text.at(i).unicode() - '0') * 10 + (text.at(i + 1).unicode() - '0'));
    }
    // Positions are 16-bit, and so is each product of code set C (its switch and its digit pairs);
    // the running sum is 32-bit. Past those bounds the drawing fails with an overflow.
    const qsizetype firstC = setBEnd < text.size() ? (setBEnd > 0 ? setBEnd + 1 : 1) : values.size();
    const auto overflow = [] { vb::Err().Raise(vb::ErrNo::Overflow, QStringLiteral("溢出")); };
    // The start value counts once, and each later value is multiplied by its position. For
    // "AB1234": 104 + 33 + 68 + 297 + 48 + 170 = 720, and 720 mod 103 is 102.
    qint64 sum = values.first();
    for (qsizetype weight = 1; weight < values.size(); ++weight) {
        if (weight > 32767) overflow();
        const qint64 product = qint64(weight) * values.at(weight);
        // The switch value 99 passes at position 330 (32670) and overflows at 331 (32769).
        if (weight >= firstC && product > 32767) overflow();
        sum += product;
        if (sum > std::numeric_limits<qint32>::max()) overflow();
    }
    values.append(int(sum % 103));
    return values;
}

Code128Symbol Code128Encode(int height, const QString& text, bool showText, const QFont& font) {
    Code128Symbol symbol;
    symbol.values = Code128Values(text);
    if (symbol.values.isEmpty()) return symbol;
    const int top = 10, barHeight = qBound(0, height, 32767) * 10; // a 16-bit height, in tens of pixels
    const QFontMetrics metrics(font);
    const int n = int(symbol.values.size()) - 2; // between the start and the check character
    // For "AB1234" n is 5 and the width 113: 12 columns on the left, 7 × 11 for the symbols, 13
    // for the stop pattern and 11 on the right.
    const int width = 11 * (n + 3) + 25;
    const int pictureHeight = showText ? metrics.height() + barHeight + 25 : barHeight + 20;
    symbol.picture = QImage(width, pictureHeight, QImage::Format_RGB32);
    // QImage is null when it cannot be allocated, and a painter could not draw on it.
    if (symbol.picture.isNull()) vb::Err().Raise(7, QStringLiteral("内存不足"));
    symbol.picture.fill(Qt::white);
    QPainter painter(&symbol.picture);
    int x = 1;
    auto draw = [&](const char* widths) {
        bool bar = true;
        // Elements alternate, starting with a bar. Spaces only move x, since the background is
        // already white.
        for (const char* w = widths; *w; ++w, bar = !bar) {
            const int modules = *w - '0';
            if (bar && barHeight > 0) painter.fillRect(x + 11, top, modules, barHeight, Qt::black);
            x += modules;
        }
    };
    for (int value : symbol.values)
        draw(kWidths[value]);
    draw(kStopWidths);
    if (showText) {
        painter.setFont(font);
        painter.setPen(Qt::black);
        const int textX = (x + 20) / 2 - metrics.horizontalAdvance(text) / 2;
        painter.drawText(QPoint(textX, barHeight + 15 + metrics.ascent()), text);
    }
    return symbol;
}

} // namespace basBCREAD
