/*
 * Turns the raw text of a grid cell into what is shown, and reads the value lists that cells are
 * edited with. FormatCellText picks one of three routes by format: locale display or plain text
 * when it is empty, a date pattern when it looks like one, otherwise a number format. Dates go
 * through ParseDate and then a translated Qt pattern; numbers are rounded and rebuilt digit by
 * digit. ComboList::Parse splits a list definition into entries, and the lookups then map between
 * stored value, position and shown text. No state is kept between calls.
 */
#include "platform/grid/cell_format.h"

#include "platform/grid/flex_types.h"
#include "platform/vb/plain_number.h"

#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>
#include <cmath>

namespace vgrid {

namespace {

bool IsDateFormat(const QString& f) {
    const QString l = f.toLower();
    return l.contains(QLatin1String("yy")) || l.contains(QLatin1String("dd")) ||
           l.contains(QLatin1String("hh")) || l.contains(QLatin1String("nn")) ||
           l == QLatin1String("short date") || l == QLatin1String("long date");
}

// "yyyy-mm-dd hh:nn:ss" -> Qt pattern; "mm" after an hour means minutes.
QString QtDatePattern(const QString& f) {
    // Works on runs of the same letter, ignoring case, so "hh:mm" becomes "HH:mm" while
    // "yyyy-mm-dd" becomes "yyyy-MM-dd".
    QString out;
    bool afterHour = false;
    for (int i = 0; i < f.size();) {
        const QChar c = f[i].toLower();
        int n = 1;
        while (i + n < f.size() && f[i + n].toLower() == c)
            ++n;
        if (c == 'h') {
            out += QString(n, 'H');
            afterHour = true;
        } else if (c == 'm') {
            out += QString(n, afterHour ? 'm' : 'M');
            afterHour = false;
        } else if (c == 'y') {
            out += n <= 2 ? QStringLiteral("yy") : QStringLiteral("yyyy");
        } else if (c == 'd' || c == 's') {
            out += QString(n, c);
        } else if (c == 'n') {
            out += QString(n, 'm');
        } else if (c.isLetter()) {
            // Quoted so that Qt copies the letters out instead of reading them as pattern codes.
            out += '\'' + f.mid(i, n) + '\'';
        } else {
            out += f.mid(i, n);
        }
        // Only a colon may stand between the hour and its minutes; in "hh mm" the space ends the
        // hour context and "mm" is read as the month.
        if (c != 'h' && c != ':' && c != 'm') afterHour = false;
        i += n;
    }
    return out;
}

namespace {

// "yyyy-MM-dd" and "yyyy-MM-dd HH:mm:ss", the forms stored dates are shown in, read directly:
// Qt's pattern reading costs microseconds and every date cell painted asks.
QDateTime StoredDate(QStringView t) {
    // The two accepted lengths also keep every fixed index below inside the text. An invalid
    // result sends ParseDate on to its slower patterns.
    if (t.size() != 10 && t.size() != 19) return {};
    const auto digits = [&](qsizetype at, qsizetype n) {
        int v = 0;
        for (qsizetype i = at; i < at + n; ++i) {
            if (t[i] < u'0' || t[i] > u'9') return -1;
            v = v * 10 + (t[i].unicode() - u'0');
        }
        return v;
    };
    if (t[4] != u'-' || t[7] != u'-') return {};
    const int y = digits(0, 4), m = digits(5, 2), d = digits(8, 2);
    if (y < 0 || m < 0 || d < 0) return {};
    int h = 0, mi = 0, sec = 0;
    if (t.size() == 19) {
        if (t[10] != u' ' || t[13] != u':' || t[16] != u':') return {};
        h = digits(11, 2), mi = digits(14, 2), sec = digits(17, 2);
        if (h < 0 || mi < 0 || sec < 0) return {};
    }
    const QDate date(y, m, d);
    const QTime time(h, mi, sec);
    if (!date.isValid() || !time.isValid()) return {};
    return QDateTime(date, time);
}

} // namespace

QDateTime ParseDate(const QString& text) {
    const QString t = text.trimmed();
    if (QDateTime d = StoredDate(t); d.isValid()) return d;
    static const char* const patterns[] = {"yyyy-MM-dd HH:mm:ss", "yyyy-MM-dd", "yyyy/M/d H:mm:ss",
                                           "yyyy/M/d", "yyyy-MM-ddTHH:mm:ss"};
    for (const char* p : patterns) {
        QDateTime d = QDateTime::fromString(t, QLatin1String(p));
        if (d.isValid()) return d;
    }
    return {};
}

QString FormatNumber(double v, QString f) {
    const bool percent = f.contains('%');
    // Scaled before rounding, so 0.256 with "0%" becomes 25.6 and then "26%".
    if (percent) v *= 100;
    f.remove('%');
    const int dot = f.indexOf('.');
    const QString intPart = dot < 0 ? f : f.left(dot);
    const QString fracPart = dot < 0 ? QString() : f.mid(dot + 1);
    const bool group = intPart.contains(',');
    // Each "0" is a decimal that must appear, each "#" one that may: "0.0#" gives 1 and 2, so 1.5
    // is printed as "1.50" and trimmed to "1.5".
    int minFrac = 0, maxFrac = 0;
    for (QChar c : fracPart) {
        if (c == '0')
            ++minFrac, ++maxFrac;
        else if (c == '#')
            ++maxFrac;
    }
    // A leading "1" as in "100%" stands for a digit too.
    int minInt = 0;
    for (QChar c : intPart)
        if (c == '0') ++minInt;
    // Replaces the count of zeros, so 0.05 with "100%" shows "5%" and not "05%".
    if (!intPart.isEmpty() && intPart[0] >= '1' && intPart[0] <= '9') minInt = 1;
    const bool neg = v < 0;
    QString digits = QString::number(std::fabs(v), 'f', maxFrac);
    QString ip = digits.section('.', 0, 0), fp = digits.section('.', 1);
    while (fp.size() > minFrac && fp.endsWith('0'))
        fp.chop(1);
    // Without a "0" before the point a lone zero is dropped: 0.5 with "#.00" shows ".50".
    if (ip == QLatin1String("0") && minInt == 0) ip.clear();
    while (ip.size() < minInt)
        ip.prepend('0');
    // Runs from the right after padding, so inserted commas don't shift the places still to come:
    // 1234567 becomes "1234,567", then "1,234,567".
    if (group)
        for (int i = ip.size() - 3; i > 0; i -= 3)
            ip.insert(i, ',');
    QString out = ip;
    if (!fp.isEmpty() || (dot >= 0 && minFrac > 0)) out += '.' + fp;
    if (out.isEmpty()) out = QStringLiteral("0");
    // The sign depends on the rounded digits, so -0.001 with "0.00" shows "0.00" without a minus.
    if (neg && out.contains(QRegularExpression(QStringLiteral("[1-9]")))) out.prepend('-');
    return percent ? out + '%' : out;
}

} // namespace

QString FormatCellText(const QString& text, const QString& format, int dataType) {
    if (text.isEmpty()) return text;
    if (format.isEmpty()) {
        if (dataType == DataType::Date) {
            const QDateTime d = ParseDate(text);
            if (!d.isValid()) return text;
            const QLocale loc;
            QString s = loc.toString(d.date(), QLocale::ShortFormat);
            // Midnight counts as a date without a time.
            if (d.time() != QTime(0, 0)) s += ' ' + loc.toString(d.time(), QLocale::ShortFormat);
            return s;
        }
        return text;
    }
    if (IsDateFormat(format)) {
        const QDateTime d = ParseDate(text);
        if (!d.isValid()) return text;
        const QString l = format.toLower();
        if (l == QLatin1String("short date")) return QLocale().toString(d.date(), QLocale::ShortFormat);
        if (l == QLatin1String("long date")) return QLocale().toString(d.date(), QLocale::LongFormat);
        return d.toString(QtDatePattern(format));
    }
    bool ok = false;
    const double v = vb::ToDouble(QStringView(text).trimmed(), &ok);
    if (!ok) return text;
    return FormatNumber(v, format);
}

ComboList ComboList::Parse(const QString& def) {
    ComboList list;
    if (def.isEmpty()) return list;
    if (def == QLatin1String("...")) {
        list.button = true;
        return list;
    }
    QString body = def;
    if (body.startsWith('|')) {
        list.editable = true;
        body = body.mid(1);
    }
    // Empty parts are kept as entries, so positions match the definition: "A||B" has three.
    for (const QString& entry : body.split('|')) {
        Item item;
        if (entry.startsWith('#') && entry.contains(';')) {
            // For "#12;Open" the semicolon is at 3, giving data "12" and text "Open". Later
            // semicolons stay in the text.
            item.data = entry.mid(1, entry.indexOf(';') - 1);
            item.text = entry.mid(entry.indexOf(';') + 1);
            item.hasData = true;
        } else {
            item.text = entry;
        }
        list.items.push_back(item);
    }
    return list;
}

int ComboList::IndexOfStored(const QString& stored) const {
    // With duplicate stored values the first entry wins.
    for (int i = 0; i < items.size(); ++i)
        if ((items[i].hasData ? items[i].data : items[i].text) == stored) return i;
    return -1;
}

QString ComboList::StoredAt(int index) const {
    // Accepts the -1 that IndexOfStored returns for no match and gives an empty string.
    if (index < 0 || index >= items.size()) return {};
    return items[index].hasData ? items[index].data : items[index].text;
}

QString ComboList::DisplayFor(const QString& stored) const {
    // Only entries with a number are translated; a plain entry or an unlisted value is shown as
    // stored.
    for (const Item& it : items)
        if (it.hasData && it.data == stored) return it.text;
    return stored;
}

} // namespace vgrid
