/*
 * Builds a Jet 4 database in memory and writes it in one go, in pages of 4096 bytes, so that a
 * page's number is its place in the output. WriteFile turns the catalogue and the given tables
 * into Def records through Shape, numbers their definition pages, encodes the rows with EncodeRow
 * and packs them with AddRow, taking the next page number for each data page it starts. The usage
 * maps and definition pages are built last, since they need the rows and page lists gathered
 * before. Numbers are stored low byte first.
 */
#include "io/jet4_writer.h"

#include <QDateTime>
#include <QFile>
#include <cstring>
#include <array>

namespace jet4 {

namespace {

constexpr int kPage = 4096;
constexpr int kDataHead = 14; // data page header up to the first row offset

// Overwrites bytes that must already exist, low byte first: 0x0409 becomes 09 04. Add16 keeps the
// same order but lengthens the array.
void Put16(QByteArray& b, int at, quint32 v) {
    b[at] = char(v & 0xff);
    b[at + 1] = char((v >> 8) & 0xff);
}
void Put32(QByteArray& b, int at, quint32 v) {
    for (int i = 0; i < 4; ++i) b[at + i] = char((v >> (8 * i)) & 0xff);
}
void Add16(QByteArray& b, quint32 v) {
    b.append(char(v & 0xff));
    b.append(char((v >> 8) & 0xff));
}
void Add32(QByteArray& b, quint32 v) {
    for (int i = 0; i < 4; ++i) b.append(char((v >> (8 * i)) & 0xff));
}
// Two bytes for each UTF-16 unit, so a character outside the basic plane takes four. The size of
// the result is a byte count, not a character count.
QByteArray Ucs2(const QString& s) {
    QByteArray out;
    for (QChar c : s) Add16(out, c.unicode());
    return out;
}

// The definition page's obfuscation: a plain RC4 stream over part of the page.
void Rc4(const std::array<quint8, 4>& key, char* data, int len) {
    // The key shuffles the numbers 0 to 255, then the table is walked and shuffled on to give one
    // byte for each data byte. XOR makes a second run with the same key restore the data.
    std::array<quint8, 256> s{};
    for (int i = 0; i < 256; ++i) s[i] = quint8(i);
    for (int i = 0, j = 0; i < 256; ++i) {
        j = (j + s[i] + key[i % key.size()]) & 0xff;
        std::swap(s[i], s[j]);
    }
    for (int n = 0, i = 0, j = 0; n < len; ++n) {
        i = (i + 1) & 0xff;
        j = (j + s[i]) & 0xff;
        std::swap(s[i], s[j]);
        data[n] = char(quint8(data[n]) ^ s[(s[i] + s[j]) & 0xff]);
    }
}

enum : quint8 { TInt = 0x03, TLong = 0x04, TDouble = 0x07, TDate = 0x08, TText = 0x0a, TOle = 0x0b, TMemo = 0x0c };

// A column as the file stores it. fixedLen decides which position counts: fixedAt is an offset
// inside the row's fixed area, varIndex a place among the variable-length columns alone. Shape
// fills both.
struct Col {
    QString name;
    quint8 type = TText;
    int fixedLen = 0; // 0: a variable-length column
    int len = 0;      // the stored column length
    int fixedAt = 0;
    int varIndex = 0;
};

struct Def {
    QString name;
    bool system = false;
    QList<Col> cols;
    QList<QVariantList> rows;
    int varCount = 0;
    int fixedSize = 0;
    int tdefPage = 0;
    // Ascending, because WriteFile adds each number as it starts the page; UsageMap relies on that
    // order.
    QList<int> dataPages;
    int mapRow = 0; // row of its used-pages map on the map page (the free map follows)
};

// Places the columns: Long, Text, Double give fixedAt 0, varIndex 0 and fixedAt 4, with fixedSize
// 12 and varCount 1.
Def Shape(const QString& name, bool system, const QList<Col>& cols, const QList<QVariantList>& rows) {
    Def d;
    d.name = name;
    d.system = system;
    d.cols = cols;
    d.rows = rows;
    for (Col& c : d.cols) {
        if (c.fixedLen > 0) {
            c.fixedAt = d.fixedSize;
            d.fixedSize += c.fixedLen;
        } else {
            c.varIndex = d.varCount++;
        }
    }
    return d;
}

Col MakeCol(const Column& c) {
    switch (c.type) {
    case ColType::Long: return {c.name, TLong, 4, 4};
    case ColType::Double: return {c.name, TDouble, 8, 8};
    case ColType::DateTime: return {c.name, TDate, 8, 8};
    case ColType::Memo: return {c.name, TMemo, 0, 0};
    case ColType::Text: break;
    }
    return {c.name, TText, 0, c.textChars * 2};
}

double DaysSince1899(const QDateTime& t) {
    static const QDateTime base(QDate(1899, 12, 30), QTime(0, 0), Qt::UTC);
    // The date and clock time are taken over as they stand and only labelled UTC, so daylight
    // saving cannot shift them. Noon on 1 January 1900 gives 2.5.
    QDateTime u(t.date(), t.time(), Qt::UTC);
    return double(base.msecsTo(u)) / 86400000.0;
}

// A row is the column count, the fixed area, the variable data, the table of variable offsets and
// the mask of filled columns. The parts are gathered separately because the values come in column
// order, not in that order.
bool EncodeRow(const Def& d, const QVariantList& values, QByteArray& row, QString* error) {
    const int n = int(d.cols.size());
    row.clear();
    Add16(row, quint32(n));
    QByteArray fixed(d.fixedSize, '\0');
    QList<QByteArray> var(d.varCount);
    QByteArray mask((n + 7) / 8, '\0');
    for (int i = 0; i < n; ++i) {
        const Col& c = d.cols[i];
        const QVariant v = values.value(i);
        // A null leaves its mask bit clear and its fixed bytes zero. A list shorter than the
        // columns ends in nulls too, since value() gives an invalid QVariant past the end.
        if (!v.isValid() || v.isNull()) continue;
        mask[i / 8] = char(quint8(mask[i / 8]) | (1u << (i % 8)));
        bool ok = true;
        switch (c.type) {
        case TInt: Put16(fixed, c.fixedAt, quint32(v.toInt(&ok))); break;
        // Read as 64 bits and cut to the low 32, so that the catalogue's flags 0x80000002, too
        // large for a signed int, keep their bits.
        case TLong: Put32(fixed, c.fixedAt, quint32(v.toLongLong(&ok))); break;
        case TDouble:
        case TDate: {
            const double x = c.type == TDate ? DaysSince1899(v.toDateTime()) : v.toDouble(&ok);
            ok = ok && (c.type != TDate || v.toDateTime().isValid());
            quint64 bits;
            std::memcpy(&bits, &x, 8);
            Put32(fixed, c.fixedAt, quint32(bits));
            Put32(fixed, c.fixedAt + 4, quint32(bits >> 32));
            break;
        }
        case TText: {
            var[c.varIndex] = Ucs2(v.toString());
            // Both sides are bytes: a column of 255 characters takes up to 510.
            ok = var[c.varIndex].size() <= c.len;
            break;
        }
        case TMemo:
        case TOle: {
            const QByteArray text = c.type == TMemo ? Ucs2(v.toString()) : v.toByteArray();
            QByteArray head;
            Add32(head, quint32(text.size()) | 0x80000000u); // stored inline, after this header
            Add32(head, 0);
            Add32(head, 0);
            var[c.varIndex] = head + text;
            break;
        }
        default: ok = false;
        }
        if (!ok) {
            if (error) *error = QStringLiteral("%1.%2: value does not suit the column").arg(d.name, c.name);
            return false;
        }
    }
    row += fixed;
    QList<int> offsets;
    for (const QByteArray& b : var) {
        // Offsets count from the start of the row, the column count included. A null column adds
        // no bytes and shares its offset with the next; the mask tells it from an empty text.
        offsets << int(row.size());
        row += b;
    }
    if (d.varCount > 0) {
        Add16(row, quint32(row.size())); // end of the variable data
        // The offsets go in backwards. For a Long and the text "ab" the text starts at 2 + 4 = 6
        // and ends at 10, so the numbers after it are 10, 6 and 1, and the row has 17 bytes with
        // its mask.
        for (int i = d.varCount - 1; i >= 0; --i) Add16(row, quint32(offsets[i]));
        Add16(row, quint32(d.varCount));
    }
    row += mask;
    return true;
}

QByteArray DataPage(int owner) {
    QByteArray p(kPage, '\0');
    p[0] = 0x01;
    p[1] = 0x01;
    Put32(p, 4, quint32(owner));
    Put16(p, 2, kPage - kDataHead);
    return p;
}

// Puts the row on the page, rows growing from the end; false when it does not fit.
bool AddRow(QByteArray& page, const QByteArray& row) {
    const int count = (quint8(page[12]) | (quint8(page[13]) << 8));
    const int end = count == 0 ? kPage : (quint8(page[kDataHead + 2 * (count - 1)]) |
                                          (quint8(page[kDataHead + 2 * (count - 1) + 1]) << 8));
    const int start = end - int(row.size());
    // The new row ends where the last one starts, and its start must leave room for one more
    // two-byte offset. An empty page thus takes at most 4096 - 16 = 4080 bytes. Nothing has been
    // changed yet when this fails, so the caller can still keep the page.
    if (start < kDataHead + 2 * (count + 1)) return false;
    std::memcpy(page.data() + start, row.constData(), size_t(row.size()));
    Put16(page, kDataHead + 2 * count, quint32(start));
    Put16(page, 12, quint32(count + 1));
    Put16(page, 2, quint32(start - (kDataHead + 2 * (count + 1))));
    return true;
}

QByteArray UsageMap(const QList<int>& pages) {
    QByteArray m(5 + 64, '\0'); // type 0: a bitmap from page 0
    for (int p : pages) {
        // The first 64 bytes cover pages 0 to 511; page 512 makes the map 70 bytes long. Each
        // resize fits the current page, hence the need for ascending numbers.
        if (p >= 64 * 8) m.resize(5 + p / 8 + 1, '\0');
        m[5 + p / 8] = char(quint8(m[5 + p / 8]) | (1u << (p % 8)));
    }
    return m;
}

QByteArray TdefPage(const Def& d, int mapPage) {
    QByteArray p(kPage, '\0');
    p[0] = 0x02;
    p[1] = 0x01;
    Put32(p, 16, quint32(d.rows.size()));
    p[40] = char(d.system ? 0x53 : 0x4e);
    const int n = int(d.cols.size());
    Put16(p, 41, quint32(n));
    Put16(p, 43, quint32(d.varCount));
    Put16(p, 45, quint32(n));
    // The row number sits in the low byte and the page above it: the first table's maps, rows 2
    // and 3 of page 3, are 0x302 and 0x303.
    Put32(p, 55, quint32((mapPage << 8) | d.mapRow));
    Put32(p, 59, quint32((mapPage << 8) | (d.mapRow + 1)));
    int at = 63;
    // Entries take 25 bytes each after a head of 63, so with two columns the names start at 113.
    // The names follow in the same order as the entries.
    for (int i = 0; i < n; ++i, at += 25) {
        const Col& c = d.cols[i];
        p[at] = char(c.type);
        Put16(p, at + 5, quint32(i));
        Put16(p, at + 7, quint32(c.fixedLen > 0 ? 0 : c.varIndex));
        Put16(p, at + 9, quint32(i));
        if (c.type == TText || c.type == TMemo) Put16(p, at + 11, 0x0409);
        p[at + 15] = char(c.fixedLen > 0 ? 0x03 : 0x02);
        Put16(p, at + 21, quint32(c.fixedAt));
        Put16(p, at + 23, quint32(c.len));
    }
    for (const Col& c : d.cols) {
        const QByteArray name = Ucs2(c.name);
        Put16(p, at, quint32(name.size()));
        std::memcpy(p.data() + at + 2, name.constData(), size_t(name.size()));
        at += 2 + int(name.size());
    }
    Put16(p, at, 0xffff);
    at += 2;
    Put32(p, 8, quint32(at - 8));
    Put16(p, 2, quint32(kPage - at - 8));
    return p;
}

} // namespace

bool WriteFile(const QString& path, const QList<Table>& tables, QString* error) {
    QList<Def> defs;
    defs << Shape(QStringLiteral("MSysObjects"), true,
                  {{QStringLiteral("Id"), TLong, 4, 4},
                   {QStringLiteral("ParentId"), TLong, 4, 4},
                   {QStringLiteral("Name"), TText, 0, 255 * 2},
                   {QStringLiteral("Type"), TInt, 2, 2},
                   {QStringLiteral("Flags"), TLong, 4, 4},
                   {QStringLiteral("LvProp"), TOle, 0, 0}},
                  {});
    for (const Table& t : tables) {
        QList<Col> cols;
        for (const Column& c : t.columns) cols << MakeCol(c);
        defs << Shape(t.name, false, cols, t.rows);
    }
    // Pages: 0 definition, 1 global map, 2 the catalogue's definition, 3 the table maps, 4 on: the
    // other definitions, then the data pages.
    defs[0].tdefPage = 2;
    int next = 4;
    for (int i = 1; i < defs.size(); ++i) defs[i].tdefPage = next++;
    // Must match the order in which the maps are added below, two rows for each definition.
    for (int i = 0; i < defs.size(); ++i) defs[i].mapRow = 2 * i;
    // The Id is the table's definition page, which ties the name to its table, so the pages have
    // to be numbered first.
    for (int i = 1; i < defs.size(); ++i)
        defs[0].rows << QVariantList{defs[i].tdefPage, 0x0f000001, defs[i].name, 1, 0, QVariant()};
    defs[0].rows.prepend(QVariantList{2, 0x0f000001, QStringLiteral("MSysObjects"), 1, qint64(0x80000002u), QVariant()});

    QList<QByteArray> dataPages;
    for (Def& d : defs) {
        QByteArray page;
        for (const QVariantList& values : d.rows) {
            QByteArray row;
            if (!EncodeRow(d, values, row, error)) return false;
            // A full page is closed and the row tried again on a new one. Pages are closed in the
            // order they were numbered, which keeps the numbers true when they are written out. A
            // table with no rows gets no data page.
            if (page.isEmpty() || !AddRow(page, row)) {
                if (!page.isEmpty()) dataPages << page;
                page = DataPage(d.tdefPage);
                d.dataPages << next++;
                if (!AddRow(page, row)) {
                    if (error) *error = d.name + QStringLiteral(": a row longer than a page");
                    return false;
                }
            }
        }
        if (!page.isEmpty()) dataPages << page;
    }

    QByteArray head(kPage, '\0');
    head[1] = 0x01;
    const QByteArray magic("Standard Jet DB");
    std::memcpy(head.data() + 4, magic.constData(), size_t(magic.size()));
    Put32(head, 0x14, 1); // Jet 4
    Put16(head, 0x3c, 1252);
    Put32(head, 0x6e, 0x0409);
    // Has to follow the two writes at 0x3c and 0x6e, which lie in the 128 bytes from 0x18 on; the
    // version at 0x14 stays plain.
    Rc4({0xc7, 0xda, 0x39, 0x6b}, head.data() + 0x18, 128);

    QByteArray global(kPage, '\0');
    global[0] = 0x05;
    global[1] = 0x01;
    for (int p = 0; p < next && 4 + p / 8 < kPage; ++p) global[4 + p / 8] = char(quint8(global[4 + p / 8]) | (1u << (p % 8)));

    QByteArray maps = DataPage(0);
    for (const Def& d : defs) {
        // A 69-byte map takes 71 bytes with its offset, so the page holds 57 of them: enough for
        // 28 definitions, the catalogue among them.
        if (!AddRow(maps, UsageMap(d.dataPages)) || !AddRow(maps, UsageMap({}))) {
            if (error) *error = QStringLiteral("too many tables");
            return false;
        }
    }

    // Opened only once everything is encoded, so a row or table that does not fit leaves an
    // existing file as it was.
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        if (error) *error = f.errorString();
        return false;
    }
    QByteArray all = head + global + TdefPage(defs[0], 3) + maps;
    for (int i = 1; i < defs.size(); ++i) all += TdefPage(defs[i], 3);
    for (const QByteArray& p : dataPages) all += p;
    return f.write(all) == all.size();
}

} // namespace jet4
