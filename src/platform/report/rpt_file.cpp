/*
 * Moves report sheets between memory and disk: as JSON templates in both directions, and as
 * spreadsheet workbooks read and written through voffice. Template loading and saving are thin
 * file wrappers round SheetFromJson and SheetToJson, whose keys and defaults must stay matched.
 * The loaders build a local sheet and move it into the caller's at the very end, so a failed load
 * leaves that sheet as it was. Failures are reported by a false result and a message.
 */
#include "platform/report/rpt_file.h"

#include "platform/office/workbook.h"
#include "platform/office/xls_reader.h"
#include "platform/office/xlsx_reader.h"
#include "platform/office/xlsx_writer.h"
#include "platform/report/rpt_fill.h"
#include "platform/report/rpt_formula.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

namespace vrpt {

namespace {

// Written into each template and compared on loading, so changing it makes existing templates
// unreadable.
const QString kFormatName = QStringLiteral("vr-report-template");
// SheetFromJson refuses a higher number than this; a lower or absent one is accepted.
constexpr int kFormatVersion = 1;

// PNG keeps the pixels without loss, and base64 makes the bytes fit into a JSON string.
QString ImageToBase64(const QImage& img) {
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return QString::fromLatin1(bytes.toBase64());
}
// Data that cannot be decoded gives a null image, not an error; drawing skips such pictures.
QImage ImageFromBase64(const QString& s) {
    QImage img;
    img.loadFromData(QByteArray::fromBase64(s.toLatin1()), "PNG");
    return img;
}

// Only values that differ from the default are written, to keep templates small. A key left out
// here must read back in CellFromJson as the same default.
QJsonObject CellToJson(const RptCell& c, int row, int col) {
    QJsonObject o{{"r", row}, {"c", col}};
    if (!c.text.isEmpty()) o["text"] = c.text;
    if (!c.formula.isEmpty()) o["formula"] = c.formula;
    if (!c.dataField.isEmpty()) o["field"] = c.dataField;
    if (c.userValue) o["userValue"] = c.userValue;
    if (!c.userString.isEmpty()) o["userString"] = c.userString;
    if (!c.fontName.isEmpty()) o["font"] = c.fontName;
    if (c.fontSize > 0) o["size"] = c.fontSize;
    if (c.bold) o["bold"] = true;
    if (c.italic) o["italic"] = true;
    if (c.underline) o["underline"] = true;
    if (c.hAlign) o["hAlign"] = c.hAlign;
    // The default is 2, not 0. A 0 therefore has to be written, or it would come back as 2.
    if (c.vAlign != 2) o["vAlign"] = c.vAlign;
    if (c.wrap) o["wrap"] = true;
    // name() writes the colour as #rrggbb, without its alpha.
    if (c.textColor.isValid()) o["color"] = c.textColor.name();
    if (c.backColor.isValid()) o["back"] = c.backColor.name();
    if (c.borders) o["borders"] = c.borders;
    // Decimals travel with the number kind, so they are stored only when a kind is set.
    if (c.numberKind) o["number"] = QJsonArray{c.numberKind, c.decimals};
    if (c.money) o["money"] = true;
    if (c.moneyHead) o["moneyHead"] = true;
    if (!c.dateFormat.isEmpty()) o["dateFormat"] = c.dateFormat;
    if (c.borderStyle) o["borderStyle"] = c.borderStyle;
    if (c.borderColor.isValid()) o["borderColor"] = c.borderColor.name();
    if (c.slash) o["slash"] = c.slash;
    if (!c.picture.isNull()) o["picture"] = ImageToBase64(c.picture);
    if (c.pictureMode) o["pictureMode"] = c.pictureMode;
    if (!c.picturePath.isEmpty()) o["picturePath"] = c.picturePath;
    return o;
}

// Meant for a fresh cell: absent keys reset most members to their defaults, but an absent colour
// or picture leaves what the cell already holds.
void CellFromJson(const QJsonObject& o, RptCell& c) {
    c.text = o["text"].toString();
    c.formula = o["formula"].toString();
    c.dataField = o["field"].toString();
    c.userValue = o["userValue"].toInt();
    c.userString = o["userString"].toString();
    c.fontName = o["font"].toString();
    c.fontSize = o["size"].toDouble();
    c.bold = o["bold"].toBool();
    c.italic = o["italic"].toBool();
    c.underline = o["underline"].toBool();
    c.hAlign = o["hAlign"].toInt();
    c.vAlign = o["vAlign"].toInt(2);
    c.wrap = o["wrap"].toBool();
    if (o.contains("color")) c.textColor = QColor(o["color"].toString());
    if (o.contains("back")) c.backColor = QColor(o["back"].toString());
    // The mask drops bits that stand for no border side.
    c.borders = o["borders"].toInt() & BorderAll;
    // [2, 3] gives kind 2 with 3 decimals; a missing array or entry reads as 0.
    const QJsonArray num = o["number"].toArray();
    c.numberKind = num.size() > 0 ? num[0].toInt() : 0;
    c.decimals = num.size() > 1 ? num[1].toInt() : 0;
    c.money = o["money"].toBool();
    c.moneyHead = o["moneyHead"].toBool();
    c.dateFormat = o["dateFormat"].toString();
    // Keeps a number from the file within the known line styles, which serve as a table index when
    // the pen is made.
    c.borderStyle = std::clamp(o["borderStyle"].toInt(), 0, int(LineStyleCount) - 1);
    if (o.contains("borderColor")) c.borderColor = QColor(o["borderColor"].toString());
    c.slash = std::clamp(o["slash"].toInt(), 0, int(SlashUp));
    if (o.contains("picture")) c.picture = ImageFromBase64(o["picture"].toString());
    c.pictureMode = o["pictureMode"].toInt();
    c.picturePath = o["picturePath"].toString();
}

// A size equal to the default is stored as 0: with a default of 80, widths 80 and 120 become [0,
// 120]. The entry cannot be dropped, because its position tells which row or column it belongs to.
QJsonArray SizesToJson(const RptSheet& s, bool rows) {
    QJsonArray a;
    const int n = rows ? s.rowCount() : s.colCount();
    const double dft = rows ? s.defaultRowHeight : s.defaultColWidth;
    for (int i = 1; i <= n; ++i) {
        const double v = rows ? s.rowHeight(i) : s.colWidth(i);
        a.append(v == dft ? QJsonValue(0) : QJsonValue(v));
    }
    return a;
}

} // namespace

QByteArray SheetToJson(const RptSheet& s) {
    QJsonObject root{{"format", kFormatName}, {"version", kFormatVersion}, {"template", s.isTemplate},
                     {"rows", s.rowCount()}, {"cols", s.colCount()}, {"font", s.defaultFont},
                     {"fontSize", s.defaultFontSize}, {"colWidth", s.defaultColWidth}, {"rowHeight", s.defaultRowHeight}};
    root["colWidths"] = SizesToJson(s, false);
    root["rowHeights"] = SizesToJson(s, true);
    root["page"] = QJsonObject{{"paper", s.page.paper}, {"landscape", s.page.landscape},
                               {"margins", QJsonArray{s.page.marginLeft, s.page.marginTop, s.page.marginRight, s.page.marginBottom}},
                               {"fixedHeaderRows", s.page.fixedHeaderRows}, {"detailRowsPerPage", s.page.detailRowsPerPage},
                               {"footerRows", s.page.footerRows}, {"preFooterRows", s.page.preFooterRows}};
    QJsonArray cells;
    // Empty cells are left out; on loading, the new sheet's own blank cells take their place.
    for (int r = 1; r <= s.rowCount(); ++r)
        for (int c = 1; c <= s.colCount(); ++c)
            if (!s.at(r, c).isEmpty()) cells.append(CellToJson(s.at(r, c), r, c));
    root["cells"] = cells;
    QJsonArray merges;
    // In a QRect of cells x is the column and y the row, both ends included. Rows 2 to 3 over
    // columns 1 to 4 are stored as [2, 1, 3, 4].
    for (const QRect& m : s.merges()) merges.append(QJsonArray{m.top(), m.left(), m.bottom(), m.right()});
    root["merges"] = merges;
    QJsonArray pics;
    for (const RptFloatPicture& p : s.pictures)
        pics.append(QJsonObject{{"r", p.row}, {"c", p.col}, {"x", p.x}, {"y", p.y}, {"width", p.width},
                                {"height", p.height}, {"image", ImageToBase64(p.image)}});
    root["pictures"] = pics;
    QJsonArray charts;
    for (const RptChart& ch : s.charts)
        charts.append(QJsonObject{{"r", ch.row}, {"c", ch.col}, {"width", ch.width}, {"height", ch.height},
                                  {"kind", ch.kind}, {"title", ch.title},
                                  {"range", QJsonArray{ch.range.top(), ch.range.left(), ch.range.bottom(), ch.range.right()}}});
    root["charts"] = charts;
    // The key is omitted when there are no queries, which the loader reads as an empty list.
    if (!s.queries.empty()) {
        QJsonArray queries;
        for (const RptQuery& q : s.queries)
            queries.append(QJsonObject{{"name", q.name}, {"table", q.table}, {"columns", QJsonArray::fromStringList(q.columns)},
                                       {"linkField", q.linkField}, {"mainField", q.mainField}});
        root["queries"] = queries;
    }
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

bool SheetFromJson(const QByteArray& json, RptSheet& out, QString* error) {
    QJsonParseError pe;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &pe);
    // Returns false so that a check can report and leave in one statement; error may be null.
    auto fail = [&](const QString& why) {
        if (error) *error = why;
        return false;
    };
    // Catches both text that is not JSON and JSON whose top level is not an object.
    if (doc.isNull() || !doc.isObject()) return fail(QStringLiteral("不是本系统的报表模板文件"));
    const QJsonObject root = doc.object();
    if (root["format"].toString() != kFormatName) return fail(QStringLiteral("不是本系统的报表模板文件"));
    if (root["version"].toInt() > kFormatVersion) return fail(QStringLiteral("报表模板文件的版本太新，无法打开"));
    const int rows = root["rows"].toInt(), cols = root["cols"].toInt();
    // Checked before the sheet is created, as its size comes straight from the file. The product
    // is taken in 64 bits because 1000000 * 16384 overflows an int. 1000000 rows by 50 columns
    // just pass, 51 columns fail.
    if (rows < 0 || cols < 0 || rows > 1000000 || cols > 16384 || qint64(rows) * cols > 50000000)
        return fail(QStringLiteral("报表模板文件已损坏"));
    RptSheet s(rows, cols);
    // A file without this key counts as a template.
    s.isTemplate = root["template"].toBool(true);
    // The new sheet's own values serve as fallbacks for missing keys here and in the next lines.
    s.defaultFont = root["font"].toString(s.defaultFont);
    s.defaultFontSize = root["fontSize"].toDouble(s.defaultFontSize);
    s.defaultColWidth = root["colWidth"].toDouble(s.defaultColWidth);
    s.defaultRowHeight = root["rowHeight"].toDouble(s.defaultRowHeight);
    const QJsonArray cw = root["colWidths"].toArray(), rh = root["rowHeights"].toArray();
    // The array counts from 0 and columns from 1. Surplus entries are ignored, and columns without
    // an entry keep the width the new sheet gave them.
    for (int i = 0; i < cw.size() && i < cols; ++i) s.setColWidth(i + 1, cw[i].toDouble());
    for (int i = 0; i < rh.size() && i < rows; ++i) s.setRowHeight(i + 1, rh[i].toDouble());
    const QJsonObject pg = root["page"].toObject();
    s.page.paper = pg["paper"].toString(s.page.paper);
    s.page.landscape = pg["landscape"].toBool();
    const QJsonArray m = pg["margins"].toArray();
    // Margins are taken as a full set of four or not at all, so a damaged array leaves the sheet's
    // defaults.
    if (m.size() == 4) {
        s.page.marginLeft = m[0].toDouble();
        s.page.marginTop = m[1].toDouble();
        s.page.marginRight = m[2].toDouble();
        s.page.marginBottom = m[3].toDouble();
    }
    s.page.fixedHeaderRows = pg["fixedHeaderRows"].toInt();
    s.page.detailRowsPerPage = pg["detailRowsPerPage"].toInt();
    s.page.footerRows = pg["footerRows"].toInt();
    s.page.preFooterRows = pg["preFooterRows"].toInt();
    for (const QJsonValue& v : root["cells"].toArray()) {
        const QJsonObject o = v.toObject();
        const int r = o["r"].toInt(), c = o["c"].toInt();
        // Must precede at(), since the position comes from the file. One cell outside the grid
        // rejects the whole file.
        if (!s.valid(r, c)) return fail(QStringLiteral("报表模板文件已损坏"));
        CellFromJson(o, s.at(r, c));
    }
    for (const QJsonValue& v : root["merges"].toArray()) {
        const QJsonArray a = v.toArray();
        if (a.size() != 4) return fail(QStringLiteral("报表模板文件已损坏"));
        // The stored order is row first while QPoint wants the column first, hence the crossed
        // indexes: [2, 1, 3, 4] becomes the corners (1, 2) and (4, 3).
        s.merge(QRect(QPoint(a[1].toInt(), a[0].toInt()), QPoint(a[3].toInt(), a[2].toInt())));
    }
    for (const QJsonValue& v : root["pictures"].toArray()) {
        const QJsonObject o = v.toObject();
        RptFloatPicture p;
        // The anchor is not checked against the grid here; drawPage skips a picture whose row is
        // outside the sheet and clamps its column.
        p.row = o["r"].toInt(1);
        p.col = o["c"].toInt(1);
        p.x = o["x"].toDouble();
        p.y = o["y"].toDouble();
        p.width = o["width"].toDouble();
        p.height = o["height"].toDouble();
        p.image = ImageFromBase64(o["image"].toString());
        s.pictures.push_back(p);
    }
    for (const QJsonValue& v : root["charts"].toArray()) {
        const QJsonObject o = v.toObject();
        RptChart ch;
        ch.row = o["r"].toInt(1);
        ch.col = o["c"].toInt(1);
        // A missing size keeps the default of a new RptChart.
        ch.width = o["width"].toDouble(ch.width);
        ch.height = o["height"].toDouble(ch.height);
        ch.kind = o["kind"].toInt();
        ch.title = o["title"].toString();
        const QJsonArray a = o["range"].toArray();
        // Same order as for merges; without exactly four numbers the chart keeps its initial
        // range.
        if (a.size() == 4) ch.range = QRect(QPoint(a[1].toInt(), a[0].toInt()), QPoint(a[3].toInt(), a[2].toInt()));
        s.charts.push_back(ch);
    }
    for (const QJsonValue& v : root["queries"].toArray()) {
        const QJsonObject o = v.toObject();
        RptQuery q;
        q.name = o["name"].toString();
        q.table = o["table"].toString();
        for (const QJsonValue& c : o["columns"].toArray()) q.columns << c.toString();
        q.linkField = o["linkField"].toString();
        q.mainField = o["mainField"].toString();
        s.queries.push_back(q);
    }
    out = std::move(s);
    return true;
}

bool LoadTemplateFile(const QString& path, RptSheet& sheet, QString* error) {
    QFile f(path);
    // Tested apart from open() so that a missing file gets its own message.
    if (!f.exists()) {
        if (error) *error = QStringLiteral("报表模板文件不存在：%1").arg(path);
        return false;
    }
    if (!f.open(QIODevice::ReadOnly)) {
        if (error) *error = QStringLiteral("报表模板文件无法打开：%1").arg(path);
        return false;
    }
    return SheetFromJson(f.readAll(), sheet, error);
}

bool SaveTemplateFile(const RptSheet& sheet, const QString& path, QString* error) {
    // QSaveFile writes to a temporary file and replaces the target only in commit(). If opening or
    // writing fails, commit() is not reached and an existing template stays intact.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(SheetToJson(sheet)) < 0 || !f.commit()) {
        if (error) *error = QStringLiteral("报表模板文件无法保存：%1").arg(path);
        return false;
    }
    return true;
}

// Takes only the first worksheet. The reader is picked by extension: "xls" in any case goes to
// ReadXls, everything else to ReadXlsx.
bool LoadWorkbookFile(const QString& path, RptSheet& sheet, QString* error) {
    voffice::Workbook book;
    const QString ext = QFileInfo(path).suffix().toLower();
    const bool ok = ext == "xls" ? voffice::ReadXls(path, book, error) : voffice::ReadXlsx(path, book, error);
    if (!ok) return false;
    const voffice::Worksheet* ws = book.sheet(1);
    if (!ws) {
        if (error) *error = QStringLiteral("工作簿中没有工作表");
        return false;
    }
    // The form is the used range cell by cell: a lone cell far down would make millions of them.
    const int rows = std::max(ws->maxRow(), 1), cols = std::max(ws->maxCol(), 1);
    // Has to run before the sheet is created, since that is where the memory for the full grid is
    // taken.
    if (!voffice::GridFits(*ws, rows, cols, QStringLiteral("用到的"), error)) return false;
    RptSheet s(rows, cols);
    for (const auto& [rc, cell] : ws->cells()) {
        if (!s.valid(rc.first, rc.second)) continue;
        RptCell& c = s.at(rc.first, rc.second);
        c.text = ws->text(rc.first, rc.second);
        c.formula = cell.formula;
        const voffice::CellFormat& f = cell.format;
        c.bold = f.bold;
        c.italic = f.italic;
        c.underline = f.underline;
        c.fontName = f.fontName;
        c.fontSize = f.fontSize;
        // An unset colour is not copied, so the cell keeps its own default.
        if (f.fontColor.isValid()) c.textColor = f.fontColor;
        if (f.fillColor.isValid()) c.backColor = f.fillColor;
        // Alignments other than left, centre and right become 0, which drawing resolves by
        // content: numbers right, texts left.
        c.hAlign = f.hAlign >= 1 && f.hAlign <= 3 ? f.hAlign : 0;
        // Values other than 1 and 2 become 3, bottom, which is where spreadsheets put text by
        // default. ExportWorkbookFile turns 3 back into 0.
        c.vAlign = f.vAlign == 1 ? 1 : f.vAlign == 2 ? 2 : 3;
        c.wrap = f.wrap;
        // The workbook's format is read as one border flag, so a cell gets all four sides or none.
        c.borders = f.border ? BorderAll : 0;
    }
    // Widths are characters of the default font (about 7 pixels), heights points.
    for (auto it = ws->colWidths.cbegin(); it != ws->colWidths.cend(); ++it) s.setColWidth(it.key(), it.value() * 7 + 5);
    // Rows of 15 points become 20 pixels high.
    for (auto it = ws->rowHeights.cbegin(); it != ws->rowHeights.cend(); ++it) s.setRowHeight(it.key(), it.value() * 96.0 / 72.0);
    for (const QRect& m : ws->merges) s.merge(m);
    // Of the page setup only the orientation is taken over; paper and margins stay at the new
    // sheet's defaults.
    s.page.landscape = ws->landscape;
    sheet = std::move(s);
    return true;
}

// Writes what the cells show, not how it was computed: formulas are left out and their results go
// in as values.
bool ExportWorkbookFile(const RptSheet& s, const QString& path, QString* error) {
    voffice::Workbook book;
    voffice::Worksheet& ws = book.addSheet(QStringLiteral("Sheet1"));
    for (int r = 1; r <= s.rowCount(); ++r) {
        ws.rowHeights[r] = s.rowHeight(r) * 72.0 / 96.0;
        for (int c = 1; c <= s.colCount(); ++c) {
            const RptCell& cell = s.at(r, c);
            const QString text = FormattedText(cell);
            voffice::CellFormat f;
            f.bold = cell.bold;
            f.italic = cell.italic;
            f.underline = cell.underline;
            f.fontName = cell.fontName;
            f.fontSize = cell.fontSize;
            f.fontColor = cell.textColor;
            f.fillColor = cell.backColor;
            f.hAlign = cell.hAlign;
            f.vAlign = cell.vAlign == 1 ? 1 : cell.vAlign == 2 ? 2 : 0;
            f.wrap = cell.wrap;
            // A border on a single side is enough to set the flag for the whole cell.
            f.border = cell.borders ? 1 : 0;
            // Cells with neither text nor formatting are not created, which keeps the file's used
            // range small.
            if (text.isEmpty() && f.isDefault()) continue;
            double v;
            // Only a cell without a number kind is written as a number, so "12.5" can be
            // calculated with. One with a kind goes in as its formatted text, to look the same as
            // in the report.
            const bool number = cell.numberKind != NumText && TextToNumber(cell.text, &v) && cell.numberKind == NumNone;
            ws.at(r, c).format = f;
            ws.setValue(r, c, number ? QVariant(v) : QVariant(text));
        }
    }
    // The reverse of the import: 75 pixels give (75 - 5) / 7 = 10 characters. Columns narrower
    // than 12 pixels are held at 1 character, as the formula would reach zero at 5.
    for (int c = 1; c <= s.colCount(); ++c) ws.colWidths[c] = std::max(1.0, (s.colWidth(c) - 5) / 7.0);
    for (const QRect& m : s.merges()) ws.merge(m);
    ws.landscape = s.page.landscape;
    return voffice::WriteXlsx(book, path, error);
}

} // namespace vrpt
