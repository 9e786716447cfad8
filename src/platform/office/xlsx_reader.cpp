/*
 * Unpacks an .xlsx file into memory and builds a workbook from its XML parts. ReadXlsx takes the
 * relationships, shared texts and styles first, because cells refer to the last two by index, then
 * reads each sheet in the order the workbook lists them. Shared texts and sheets are tried with a
 * fast reader and read again from the start with Qt's when the fast one gives up. One XlsxReading
 * travels through all of it, carrying the cell count and the first error; once that is set the
 * loops stop and the book is emptied.
 */
#include "platform/office/xlsx_reader.h"

#include "platform/office/xml_pull.h"
#include "platform/vb/plain_number.h"

#include <QFileInfo>
#include <QXmlStreamReader>
#include <quazip.h>
#include <quazipfile.h>

#include <cmath>

namespace voffice {

// An empty list of wanted names takes every entry. A wanted name that the archive lacks is no
// error: it is simply absent from out, so the caller has to check. Keys are the names as the
// archive spells them, though the match ignores case.
bool ReadZipEntries(const QString& path, const QStringList& wanted, QHash<QString, QByteArray>& out, QString* error) {
    QuaZip zip(path);
    if (!zip.open(QuaZip::mdUnzip)) {
        if (error) *error = QStringLiteral("无法打开文件(不是有效的压缩文档)：") + path;
        return false;
    }
    // Whatever was read before the failure is dropped, so out never holds half an archive.
    const auto fail = [&](const QString& why) {
        if (error) *error = why;
        out.clear();
        return false;
    };
    const auto mb = [](qint64 bytes) { return QString::number(bytes >> 20) + QStringLiteral(" MB"); };
    // Counted over all the parts taken, so many parts that are each within their own limit still
    // cannot pass the common one.
    qint64 total = 0;
    for (bool more = zip.goToFirstFile(); more; more = zip.goToNextFile()) {
        const QString name = zip.getCurrentFileName();
        if (!wanted.isEmpty() && !wanted.contains(name, Qt::CaseInsensitive)) continue;
        QuaZipFile file(&zip);
        if (!file.open(QIODevice::ReadOnly)) return fail(QStringLiteral("无法读取文档的部件：") + name);
        // Inflated in pieces against the limits: the sizes the container states can lie.
        QByteArray bytes;
        // Room for the size the container states, within the limits: an honest part is read without
        // a copy on each growth; what a lying one left unused is given back below.
        bytes.reserve(qBound<qint64>(0, file.usize(),
                                     qMin(ReadLimits::kZipPartBytes, ReadLimits::kZipTotalBytes - total)));
        char buffer[1 << 16];
        for (;;) {
            const qint64 n = file.read(buffer, sizeof buffer);
            if (n < 0) return fail(QStringLiteral("文档已损坏，部件无法解压：") + name);
            if (n == 0) break;
            // Both limits are tested before the piece is appended, so memory never holds more than
            // they allow. A part of exactly the limit passes.
            if (bytes.size() + n > ReadLimits::kZipPartBytes)
                return fail(TooBigText(
                    QStringLiteral("部件 %1 解压后超过 %2").arg(name, mb(ReadLimits::kZipPartBytes))));
            if (total + n > ReadLimits::kZipTotalBytes)
                return fail(
                    TooBigText(QStringLiteral("解压后的内容超过 %1").arg(mb(ReadLimits::kZipTotalBytes))));
            bytes.append(buffer, n);
            total += n;
        }
        // The checksum is compared when the entry is closed, so the error can be asked for only
        // after that. A part that inflated without complaint can still fail here.
        file.close();
        if (file.getZipError() != UNZ_OK) return fail(QStringLiteral("文档已损坏，部件校验失败：") + name);
        if (bytes.capacity() > bytes.size()) bytes.squeeze();
        out.insert(name, bytes);
    }
    // The loop ends in the same way after the last entry and on a broken directory; only the error
    // code tells them apart.
    if (zip.getZipError() != UNZ_OK) return fail(QStringLiteral("文档已损坏，目录无法读取：") + path);
    return true;
}

namespace {

constexpr int kMaxRow = 1048576, kMaxCol = 16384;

// What a read has taken in so far, and why it stopped.
struct XlsxReading {
    // Runs on from sheet to sheet, as the limit is for the whole workbook.
    qint64 cells = 0;
    QString error;
    bool failed() const { return !error.isEmpty(); }
    bool fail(const QString& why) {
        // The first reason wins: later ones are mostly its consequences. Returning false lets a
        // check end with this call.
        if (!failed()) error = why;
        return false;
    }
    // The XML reader's own complaint about a damaged part, with where it found it.
    bool checkXml(const QXmlStreamReader& r, const QString& part) {
        // A limit that stopped the loop comes first; the XML reader has no error of its own then,
        // and the part still counts as failed.
        if (failed()) return false;
        if (!r.hasError()) return true;
        return fail(QStringLiteral("工作簿已损坏，%1 第%2行第%3列：%4")
                        .arg(part)
                        .arg(r.lineNumber())
                        .arg(r.columnNumber())
                        .arg(r.errorString()));
    }
    // where() names the text; made only for a text too long, as this runs for every cell.
    template <typename Where>
    bool checkText(const QString& text, const Where& where) {
        if (text.size() <= ReadLimits::kCellText) return true;
        return fail(
            TooBigText(QStringLiteral("%1的文字超过 %2 个字符").arg(where()).arg(ReadLimits::kCellText)));
    }
};

// A stored column width holds the cell padding (5 pixels of a 7-pixel digit): back to characters.
double CharsOfStoredWidth(double stored) {
    // For 9.140625: 9.140625 * 7 + 0.5 is 64.48, so 64 pixels, and (64 - 5) / 7 gives 8.43
    // characters. Up to 12 pixels the width is a share of one character: 6 pixels are 0.5.
    const int pixels = int(stored * 7 + 0.5);
    return pixels > 12 ? (pixels - 5) / 7.0 : pixels / 12.0;
}

// Whether a style shows dates is settled once here, so a cell needs only a lookup by its style
// index.
struct XlsxStyle {
    CellFormat format;
    bool isDate = false;
};

// Looks for a date or time letter outside quotes, brackets and escapes. "yyyy-mm-dd" is a date;
// "[Red]0.00" is not, since the d stands in brackets, and neither is a number followed by a quoted
// "days". "[h]:mm" counts through its mm.
bool IsDateFormatCode(const QString& code) {
    bool quoted = false;
    int bracket = 0;
    for (int i = 0; i < code.size(); ++i) {
        const QChar ch = code[i];
        if (ch == u'"') quoted = !quoted;
        else if (quoted) continue;
        else if (ch == u'\\') ++i;
        else if (ch == u'[') ++bracket;
        else if (ch == u']') --bracket;
        else if (bracket == 0 && QStringLiteral("ymdhsYMDHS").contains(ch)) return true;
    }
    return false;
}

// Formats known by id alone, which the file need not spell out; asked only when the styles give no
// code for the id.
bool IsBuiltInDate(int id) { return (id >= 14 && id <= 22) || (id >= 45 && id <= 47) || (id >= 27 && id <= 36) || (id >= 50 && id <= 58); }

QColor ReadColor(const QXmlStreamAttributes& a) {
    if (a.hasAttribute(QLatin1String("rgb"))) {
        const QString rgb = a.value(QLatin1String("rgb")).toString();
        bool ok = false;
        // The last six digits leave out the alpha in front: "FFFF0000" is read as FF0000, red. A
        // text that is no hex number falls through to the index.
        const uint v = rgb.right(6).toUInt(&ok, 16);
        if (ok) return QColor::fromRgb(QRgb(v));
    }
    if (a.hasAttribute(QLatin1String("indexed"))) {
        const int i = a.value(QLatin1String("indexed")).toInt();
        // The file's indexes 8 to 63 are palette colours 1 to 56, so 10 is 3, red. Indexes 0 to 7
        // repeat the first eight.
        if (i >= 8 && i <= 63) return PaletteColor(i - 7);
        if (i >= 0 && i < 8) return PaletteColor(i + 1);
    }
    // A colour given in another way, such as by theme, ends as an invalid one, which the format
    // takes as automatic or no fill.
    return QColor();
}

// The result's order matters: a cell names its style by position in it. Fonts, fills and number
// formats are gathered as they pass and copied into each style, so they have to stand before the
// cell styles in the part, as they do in the format.
std::vector<XlsxStyle> ReadStyles(const QByteArray& xml, XlsxReading& reading) {
    QHash<int, QString> numFmts;
    std::vector<CellFormat> fonts, fills;
    std::vector<XlsxStyle> styles;
    if (xml.isEmpty()) return styles; // a workbook without styles
    // Each entry costs a format in memory: more than spreadsheets allow is no real workbook.
    const auto tooMany = [&] {
        const size_t most = size_t(ReadLimits::kStyles);
        if (size_t(numFmts.size()) <= most && fonts.size() <= most && fills.size() <= most &&
            styles.size() <= most)
            return false;
        reading.fail(TooBigText(QStringLiteral("样式超过 %1 个").arg(ReadLimits::kStyles)));
        return true;
    };
    QXmlStreamReader r(xml);
    // The list being read. Fonts, fills and xf entries also occur inside cellStyleXfs and dxfs,
    // where they are no cell styles; naming those sections too keeps their children out of the
    // lists.
    QString section;
    while (!r.atEnd()) {
        r.readNext();
        if (r.isEndElement()) {
            const auto n = r.name();
            if (n == QLatin1String("fonts") || n == QLatin1String("fills") || n == QLatin1String("cellXfs"))
                section.clear();
            continue;
        }
        if (!r.isStartElement()) continue;
        const auto n = r.name();
        const auto a = r.attributes();
        // Tested before the element is taken, so a list can pass the limit by one entry at most.
        if (tooMany()) return {};
        if (n == QLatin1String("numFmt")) {
            numFmts.insert(a.value(QLatin1String("numFmtId")).toInt(), a.value(QLatin1String("formatCode")).toString());
        } else if (n == QLatin1String("fonts") || n == QLatin1String("fills") || n == QLatin1String("cellXfs") ||
                   n == QLatin1String("cellStyleXfs") || n == QLatin1String("dxfs")) {
            section = n.toString();
        } else if (section == QLatin1String("fonts")) {
            // A bare <b/> means bold: the missing val is not "0". The same holds for italic, and
            // for underline with "none".
            if (n == QLatin1String("font")) fonts.emplace_back();
            else if (fonts.empty()) continue;
            else if (n == QLatin1String("b")) fonts.back().bold = a.value(QLatin1String("val")) != QLatin1String("0");
            else if (n == QLatin1String("i")) fonts.back().italic = a.value(QLatin1String("val")) != QLatin1String("0");
            else if (n == QLatin1String("u")) fonts.back().underline = a.value(QLatin1String("val")) != QLatin1String("none");
            else if (n == QLatin1String("sz")) fonts.back().fontSize = a.value(QLatin1String("val")).toDouble();
            else if (n == QLatin1String("name")) fonts.back().fontName = a.value(QLatin1String("val")).toString();
            else if (n == QLatin1String("color")) fonts.back().fontColor = ReadColor(a);
        } else if (section == QLatin1String("fills")) {
            // A solid fill shows its pattern's foreground colour, so fgColor is the cell's fill.
            if (n == QLatin1String("fill")) fills.emplace_back();
            else if (!fills.empty() && n == QLatin1String("fgColor")) fills.back().fillColor = ReadColor(a);
        } else if (section == QLatin1String("cellXfs")) {
            if (n == QLatin1String("xf")) {
                XlsxStyle s;
                // A missing attribute reads as 0, the first font or fill.
                const int font = a.value(QLatin1String("fontId")).toInt();
                const int fill = a.value(QLatin1String("fillId")).toInt();
                if (font >= 0 && size_t(font) < fonts.size()) {
                    const CellFormat& f = fonts[size_t(font)];
                    s.format.bold = f.bold, s.format.italic = f.italic, s.format.underline = f.underline;
                    s.format.fontColor = f.fontColor;
                    // The default font's size and name count as the default.
                    if (font > 0) s.format.fontSize = f.fontSize, s.format.fontName = f.fontName;
                }
                // The first two fills are reserved by the format (none and a grey pattern), so a
                // chosen fill starts at index 2.
                if (fill >= 2 && size_t(fill) < fills.size()) s.format.fillColor = fills[size_t(fill)].fillColor;
                const int id = a.value(QLatin1String("numFmtId")).toInt();
                // A code given in the file goes before the built-in meaning of its id. A built-in
                // id leaves numberFormat empty and only marks dates.
                if (numFmts.contains(id)) {
                    s.format.numberFormat = numFmts.value(id);
                    s.isDate = IsDateFormatCode(s.format.numberFormat);
                } else {
                    s.isDate = IsBuiltInDate(id);
                }
                styles.push_back(s);
            } else if (n == QLatin1String("alignment") && !styles.empty()) {
                const auto h = a.value(QLatin1String("horizontal"));
                styles.back().format.hAlign = h == QLatin1String("left")      ? 1
                                              : h == QLatin1String("center")  ? 2
                                              : h == QLatin1String("right")   ? 3
                                              : h == QLatin1String("justify") ? 4
                                                                              : 0;
                const auto v = a.value(QLatin1String("vertical"));
                styles.back().format.vAlign = v == QLatin1String("top") ? 1 : v == QLatin1String("center") ? 2 : 0;
                styles.back().format.wrap = a.value(QLatin1String("wrapText")) == QLatin1String("1");
            }
        }
    }
    // Once more after the loop, as the last entry had no element after it to trigger the test.
    if (tooMany()) return {};
    reading.checkXml(r, QStringLiteral("xl/styles.xml"));
    return styles;
}

// The text of an <si> or <is>: its <t> parts joined, the phonetic runs left out.
template <typename Reader> QString ReadRichText(Reader& r) {
    // Copied, because the reader's name changes with every step; it is "si" or "is", whichever the
    // caller stands on.
    const QString end = r.name().toString();
    QString text;
    // Phonetic runs hold <t> elements of their own, so a <t> counts only at depth 0. Without this
    // the reading aid would be joined to the text it explains.
    int phonetic = 0;
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement()) {
            if (r.name() == QLatin1String("rPh")) ++phonetic;
            else if (r.name() == QLatin1String("t") && phonetic == 0) text += r.readElementText();
            // Past what a cell holds the caller refuses it: no need to gather the rest.
            if (text.size() > ReadLimits::kCellText) break;
        } else if (r.isEndElement()) {
            if (r.name() == QLatin1String("rPh")) --phonetic;
            else if (r.name() == end) break;
        }
    }
    return text;
}

// Works with either XML reader. Each <si> adds one entry, an empty one too, because cells refer to
// the texts by position and a skipped entry would shift all that follow.
template <typename Reader> QStringList SharedStringsWith(Reader& r, XlsxReading& reading) {
    QStringList out;
    while (!r.atEnd() && !reading.failed()) {
        r.readNext();
        if (!r.isStartElement() || r.name() != QLatin1String("si")) continue;
        out << ReadRichText(r);
        reading.checkText(out.last(), [&] { return QStringLiteral("共享文字第 %1 条").arg(out.size()); });
        if (out.size() > ReadLimits::kCells)
            reading.fail(TooBigText(QStringLiteral("共享文字超过 %1 条").arg(ReadLimits::kCells)));
    }
    return out;
}

QStringList ReadSharedStrings(const QByteArray& xml, XlsxReading& reading) {
    if (xml.isEmpty()) return {}; // a workbook without shared texts
    {
        // The fast reader works on a copy of the state, so an attempt that is given up leaves no
        // count and no error behind.
        XlsxReading attempt = reading;
        XmlPull fast(xml);
        QStringList out = SharedStringsWith(fast, attempt);
        // A limit passed on the fast way is a result as well: the copy carries its error back, and
        // no second reading is made.
        if (fast.ok()) {
            reading = attempt;
            return out;
        }
    }
    QXmlStreamReader r(xml);
    QStringList out = SharedStringsWith(r, reading);
    reading.checkXml(r, QStringLiteral("xl/sharedStrings.xml"));
    return out;
}

// Two overloads, so that SheetWith can hand over an attribute of either reader with the same call.
bool CellRefOf(QStringView v, int* row, int* col) { return ParseCellRef(v, row, col); }

// A plain value goes to the address parser as it stands; only the others take the way through a
// QString.
bool CellRefOf(const XmlValue& v, int* row, int* col) {
    return v.isPlain() ? ParseCellRef(v.plain(), row, col) : ParseCellRef(v.toString(), row, col);
}

template <typename Reader>
void SheetWith(Reader& r, const QString& part, const QStringList& strings, const std::vector<XlsxStyle>& styles,
               Worksheet& s, XlsxReading& reading) {
    // The place, style and type of the current cell, set by its <c> element and used by the <f>,
    // <v> and <is> elements inside it. Cells and rows without a number count on from them.
    int row = 0, col = 0, style = 0;
    QString type;
    // The <brk> elements look alike for rows and columns; the list last opened decides where they
    // go. One before either list is ignored.
    std::vector<int>* breaks = nullptr;
    int colsWalked = 0;
    const auto where = [&] {
        return QStringLiteral("工作表[%1]单元格 %2%3").arg(s.name, ColumnName(col)).arg(row);
    };
    while (!r.atEnd() && !reading.failed()) {
        r.readNext();
        if (!r.isStartElement()) continue;
        const auto n = r.name();
        const auto a = r.attributes();
        if (n == QLatin1String("col")) {
            // At most 1025 columns of one range are kept: 3 to 16384 sets only 3 to 1027.
            const int first = a.value(QLatin1String("min")).toInt(), last = a.value(QLatin1String("max")).toInt();
            // A last column of 16384 is the rest of the sheet: keep only the explicit ones.
            for (int c = first; c >= 1 && c <= std::min(last, first + 1024); ++c) {
                // Ranges are walked column by column; real ones do not overlap, so a sheet walks
                // no more columns than it has.
                if (++colsWalked > kMaxCol + 1025) break;
                if (a.hasAttribute(QLatin1String("width")))
                    s.colWidths[c] = CharsOfStoredWidth(a.value(QLatin1String("width")).toDouble());
                if (a.value(QLatin1String("hidden")) == QLatin1String("1") ||
                    a.value(QLatin1String("hidden")) == QLatin1String("true"))
                    s.hiddenCols.insert(c);
            }
            // The 1025 above the sheet's width leave room for one such cut range. The break above
            // ends only the inner loop, so the refusal is made here.
            if (colsWalked > kMaxCol + 1025) {
                reading.fail(
                    TooBigText(QStringLiteral("工作表[%1]的列设置超过 %2 列").arg(s.name).arg(kMaxCol)));
                break;
            }
        } else if (n == QLatin1String("row")) {
            // A row without a number follows the last one. The column starts again at 0, so its
            // first cell without an address is in column A.
            row = a.hasAttribute(QLatin1String("r")) ? a.value(QLatin1String("r")).toInt() : row + 1;
            col = 0;
            if (row < 1 || row > kMaxRow) {
                // A row without its number is the one after the last: say which that was.
                reading.fail(QStringLiteral("工作簿已损坏，%1 中的行号无效：%2")
                                 .arg(part, a.hasAttribute(QLatin1String("r"))
                                                ? a.value(QLatin1String("r")).toString()
                                                : QString::number(row)));
                break;
            }
            // Only heights set by hand are kept; an automatic one stays out of rowHeights.
            if (a.value(QLatin1String("customHeight")) == QLatin1String("1") ||
                a.value(QLatin1String("customHeight")) == QLatin1String("true"))
                s.rowHeights[row] = a.value(QLatin1String("ht")).toDouble();
            if (a.value(QLatin1String("hidden")) == QLatin1String("1") ||
                a.value(QLatin1String("hidden")) == QLatin1String("true"))
                s.hiddenRows.insert(row);
        } else if (n == QLatin1String("c")) {
            // The place right of the last cell, kept when the address is missing or cannot be
            // read, since the parser then leaves both untouched. After B3 such a cell is C3.
            int rr = row, cc = col + 1;
            if (a.hasAttribute(QLatin1String("r"))) CellRefOf(a.value(QLatin1String("r")), &rr, &cc);
            if (rr < 1 || rr > kMaxRow || cc < 1 || cc > kMaxCol) {
                reading.fail(QStringLiteral("工作簿已损坏，%1 中的单元格位置无效").arg(part));
                break;
            }
            // The address decides, not the enclosing row: cells that follow without one count on
            // from here.
            row = rr, col = cc;
            // The cells the file names, not the range they span: a lone cell far down costs one.
            if (++reading.cells > ReadLimits::kCells) {
                reading.fail(TooBigText(QStringLiteral("单元格超过 %1 个").arg(ReadLimits::kCells)));
                break;
            }
            type = a.value(QLatin1String("t")).toString();
            style = a.value(QLatin1String("s")).toInt();
            // Style 0 and styles equal to the default make no cell, so plain empty cells do not
            // widen the used range. An empty cell with a real format is made and does count.
            if (style > 0 && size_t(style) < styles.size() && !styles[size_t(style)].format.isDefault())
                s.at(row, col).format = styles[size_t(style)].format;
        } else if (n == QLatin1String("f")) {
            s.at(row, col).formula = r.readElementText();
        } else if (n == QLatin1String("v")) {
            const QString v = r.readElementText();
            // Checked before at() is called, so a refused text makes no cell.
            if (!reading.checkText(v, where)) break;
            Cell& c = s.at(row, col);
            // For this type the value is a position in the shared texts, counted from 0; one
            // outside the list gives an empty text.
            if (type == QLatin1String("s")) {
                const int i = v.toInt();
                c.value = i >= 0 && i < strings.size() ? strings[i] : QString();
            } else if (type == QLatin1String("b")) {
                c.value = v == QLatin1String("1");
            } else if (type == QLatin1String("str")) {
                c.value = v;
            } else if (type == QLatin1String("e")) {
                // The text, such as "#DIV/0!", is kept as the value, and the flag tells it from a
                // cell where somebody typed the same.
                c.value = v;
                c.error = true;
            } else {
                bool ok = false;
                // Without a type the value is a number, and only the style tells a date from it:
                // 45292.5 becomes noon on 1 January 2024 under a date style and stays 45292.5
                // under any other.
                const double d = vb::ToDouble(v, &ok);
                const bool date = style >= 0 && size_t(style) < styles.size() && styles[size_t(style)].isDate;
                // A number that is none ("abc", "NaN", "1e309") stays its text for the caller to judge.
                if (!ok || !std::isfinite(d))
                    c.value = v;
                else
                    c.value = date ? QVariant(FromSerial(d)) : QVariant(d);
            }
        } else if (n == QLatin1String("is")) {
            // A text written in the cell itself instead of the shared list; it may consist of
            // several runs, as a shared one may.
            const QString text = ReadRichText(r);
            if (!reading.checkText(text, where)) break;
            s.at(row, col).value = text;
        } else if (n == QLatin1String("mergeCell")) {
            // Put straight on the list: merge() would search all earlier ranges for overlaps each
            // time. A reference that cannot be read is left out.
            const QRect m = ParseRangeRef(a.value(QLatin1String("ref")).toString());
            if (m.isValid()) s.merges.push_back(m);
        } else if (n == QLatin1String("rowBreaks") || n == QLatin1String("colBreaks")) {
            breaks = n == QLatin1String("rowBreaks") ? &s.rowBreaks : &s.colBreaks;
        } else if (n == QLatin1String("brk") && breaks) {
            // The file names the last row or column before the break, the sheet the first one
            // after it: id 10 starts a page at row 11.
            breaks->push_back(a.value(QLatin1String("id")).toInt() + 1);
        } else if (n == QLatin1String("pageMargins")) {
            // The file counts in inches, as Margins does, so nothing is converted.
            s.margins.left = a.value(QLatin1String("left")).toDouble();
            s.margins.right = a.value(QLatin1String("right")).toDouble();
            s.margins.top = a.value(QLatin1String("top")).toDouble();
            s.margins.bottom = a.value(QLatin1String("bottom")).toDouble();
            s.margins.header = a.value(QLatin1String("header")).toDouble();
            s.margins.footer = a.value(QLatin1String("footer")).toDouble();
        } else if (n == QLatin1String("pageSetup")) {
            s.landscape = a.value(QLatin1String("orientation")) == QLatin1String("landscape");
        }
    }
}

void ReadSheet(const QByteArray& xml, const QString& part, const QStringList& strings,
               const std::vector<XlsxStyle>& styles, Worksheet& s, XlsxReading& reading) {
    {
        XlsxReading attempt = reading;
        // A separate sheet takes the fast attempt, so cells of one that is given up never mix with
        // those of the second reading. It bears the real name because error texts quote it and
        // because it replaces s as a whole.
        Worksheet trial(s.name);
        XmlPull fast(xml);
        SheetWith(fast, part, strings, styles, trial, attempt);
        if (fast.ok()) {
            s = std::move(trial);
            reading = attempt;
            return;
        }
    }
    // Here s and reading are still as they were before the attempt. This reader also knows the
    // line and column of a fault, which the message gives.
    QXmlStreamReader r(xml);
    SheetWith(r, part, strings, styles, s, reading);
    reading.checkXml(r, part);
}

// Targets are relative to the xl folder or start at the archive's root, while part names have no
// leading slash: "worksheets/sheet1.xml" and "/xl/worksheets/sheet1.xml" both give
// "xl/worksheets/sheet1.xml".
QString ResolveTarget(const QString& target) {
    if (target.startsWith(u'/')) return target.mid(1);
    return QStringLiteral("xl/") + target;
}

} // namespace

bool ReadXlsx(const QString& path, Workbook& book, QString* error) {
    book.clear();
    if (!QFileInfo::exists(path)) {
        if (error) *error = QStringLiteral("文件不存在：") + path;
        return false;
    }
    QHash<QString, QByteArray> parts;
    if (!ReadZipEntries(path, {}, parts, error)) return false;
    // A missing part reads as empty, so another kind of zipped document, such as a .docx, is
    // refused here.
    const QByteArray wb = parts.value(QStringLiteral("xl/workbook.xml"));
    if (wb.isEmpty()) {
        if (error) *error = QStringLiteral("文件不是 Excel 工作簿：") + path;
        return false;
    }
    // From relationship id to part name. The workbook lists its sheets by id only, so this has to
    // be filled before they are read.
    QHash<QString, QString> rels;
    {
        QXmlStreamReader r(parts.value(QStringLiteral("xl/_rels/workbook.xml.rels")));
        while (!r.atEnd())
            if (r.readNext() == QXmlStreamReader::StartElement && r.name() == QLatin1String("Relationship"))
                rels.insert(r.attributes().value(QLatin1String("Id")).toString(),
                            ResolveTarget(r.attributes().value(QLatin1String("Target")).toString()));
    }
    XlsxReading reading;
    const auto failed = [&] {
        if (error) *error = reading.error;
        book.clear();
        return false;
    };
    const QStringList strings =
        ReadSharedStrings(parts.value(QStringLiteral("xl/sharedStrings.xml")), reading);
    const std::vector<XlsxStyle> styles = ReadStyles(parts.value(QStringLiteral("xl/styles.xml")), reading);
    // Checked before the first sheet: with the shared texts or styles incomplete, the indexes in
    // the cells would point to the wrong entries.
    if (reading.failed()) return failed();
    QXmlStreamReader r(wb);
    while (!r.atEnd() && !reading.failed()) {
        if (r.readNext() != QXmlStreamReader::StartElement) continue;
        if (r.name() == QLatin1String("sheet")) {
            const auto a = r.attributes();
            QString id;
            // Compared without the prefix, as the attribute is usually written r:id and a file may
            // choose another prefix. The sheet's own number is called sheetId and does not match.
            for (const auto& attr : a)
                if (attr.name() == QLatin1String("id")) id = attr.value().toString();
            Worksheet& s = book.addSheet(a.value(QLatin1String("name")).toString());
            // An unknown id gives an empty name, which is no part either, so both cases end in the
            // refusal below.
            const QString part = rels.value(id);
            if (!parts.contains(part)) {
                reading.fail(QStringLiteral("工作簿已损坏，缺少工作表[%1]的内容").arg(s.name));
                break;
            }
            ReadSheet(parts.value(part), part, strings, styles, s, reading);
        } else if (r.name() == QLatin1String("definedName")) {
            // Taken before the text is read, since readElementText moves the reader on and the
            // attributes are gone.
            const QString name = r.attributes().value(QLatin1String("name")).toString();
            const QString ref = r.readElementText();
            // The print areas and titles are the program's own, not the user's names.
            if (!name.startsWith(QLatin1String("_xlnm."))) book.names.insert(name, ref);
        }
    }
    // Also reached after a break in the loop; the reason already set is kept then.
    reading.checkXml(r, QStringLiteral("xl/workbook.xml"));
    if (reading.failed()) return failed();
    // Sound XML that lists no sheet is refused too, so a successful read has at least one.
    if (book.sheetCount() == 0) {
        if (error) *error = QStringLiteral("工作簿内容无法读取：") + path;
        book.clear();
        return false;
    }
    return true;
}

} // namespace voffice
