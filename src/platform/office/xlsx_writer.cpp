/*
 * Turns cell values, formats, merges, page settings and shapes into libxlsxwriter calls. The
 * library is reached through the table that Lxw() returns, and cell calls act on the current
 * sheet, m_sheet. The first failure stays in m_error and turns later cell, row, column and merge
 * calls into no-ops, so callers can write a whole sheet and check once at the end. close() must
 * come last: it has the library write its file, then commits the temporary file only if no error
 * was recorded. WriteXlsx drives the same stream for a whole book, going to the raw handles for
 * margins, page breaks, pictures and names.
 */
#include "platform/office/xlsx_writer.h"

#include "platform/office/safe_file.h"
#include "platform/office/xlsxwriter_api.h"

#include <QBuffer>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstring>

namespace voffice {

namespace {

// rgb() gives 0xAARRGGBB; masking the top byte leaves the 0xRRGGBB the library takes, so red
// 0xFFFF0000 becomes 0xFF0000.
lxw_color_t LxwColor(const QColor& c) { return lxw_color_t(c.rgb() & 0xFFFFFF); }

// The cache key of a format. Each field that format() applies must appear here, or two formats
// differing only in that field would share one library format. A bold, underlined, non-italic
// format starts with "101|".
QString FormatKey(const CellFormat& f) {
    return QStringLiteral("%1%2%3|%4|%5|%6|%7|%8|%9|%10|%11|%12")
        .arg(int(f.bold))
        .arg(int(f.italic))
        .arg(int(f.underline))
        .arg(f.fontName)
        .arg(f.fontSize)
        .arg(f.fontColor.isValid() ? qint64(f.fontColor.rgb()) : -1)
        .arg(f.fillColor.isValid() ? qint64(f.fillColor.rgb()) : -1)
        .arg(f.numberFormat)
        .arg(f.hAlign)
        .arg(f.vAlign)
        .arg(int(f.wrap))
        .arg(f.border);
}

// Shapes have no writer of their own in the library: each is drawn into a picture of its box.
QByteArray DrawShapePng(const Shape& s) {
    const double scale = 96.0 / 72.0; // points to pixels
    // The extra 2 pixels leave a 1-pixel border for the outline: a box 72 points wide gives 96 + 2
    // = 98 pixels. The minimum of 1 gives a flat line an image with some height.
    const int w = std::max(1, int(std::ceil(s.box.width() * scale))) + 2;
    const int h = std::max(1, int(std::ceil(s.box.height() * scale))) + 2;
    QImage img(w, h, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    {
        // The painter lives in its own block so that it has finished with the image before the
        // image is saved.
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        QPen pen(s.lineVisible ? s.lineColor : QColor(Qt::transparent));
        pen.setWidthF(std::max(0.5, s.lineWidth * scale));
        p.setPen(pen);
        QColor fill = s.fillColor;
        // Transparency runs from 0 (opaque) to 1 (invisible), the reverse of alpha: 0.25 gives an
        // alpha of 0.75.
        if (fill.isValid()) fill.setAlphaF(float(1.0 - std::clamp(s.transparency, 0.0, 1.0)));
        p.setBrush(fill.isValid() ? QBrush(fill) : Qt::NoBrush);
        // A flipped shape is drawn mirrored in its own box.
        p.translate(s.flipH ? w : 0, s.flipV ? h : 0);
        // Together with the translation this maps x to w - x, so at w = 98 the box's edges 1 and
        // 97 change places and the drawing stays inside the image.
        p.scale(s.flipH ? -1 : 1, s.flipV ? -1 : 1);
        const QRectF r(1, 1, w - 2, h - 2);
        switch (s.kind) {
        case Shape::Line: p.drawLine(r.topLeft(), r.bottomRight()); break;
        case Shape::Ellipse: p.drawEllipse(r); break;
        case Shape::Rectangle:
        case Shape::TextBox: p.drawRect(r); break;
        // The ellipse is twice the box's size and centred on the box's bottom left corner, so only
        // its top right quarter falls in the box. Angles are in sixteenths of a degree,
        // counter-clockwise from three o'clock: the arc runs from the bottom right corner to the
        // top left.
        case Shape::Arc: p.drawArc(QRectF(r.left() - r.width(), r.top(), r.width() * 2, r.height() * 2), 0, 90 * 16); break;
        }
        if (!s.text.isEmpty()) {
            // Dropping the flip keeps the text readable on a mirrored shape.
            p.resetTransform();
            QFont font = p.font();
            if (s.fontSize > 0) font.setPointSizeF(s.fontSize);
            p.setFont(font);
            p.setPen(s.textColor.isValid() ? s.textColor : QColor(Qt::black));
            p.drawText(r, Qt::AlignCenter | Qt::TextWordWrap, s.text);
        }
    }
    QByteArray png;
    QBuffer buf(&png);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return png;
}

} // namespace

// Each early return leaves m_sheet null and m_error set, so ok() is false and the cell methods do
// nothing.
XlsxStream::XlsxStream(const QString& path, const QString& sheetName, bool rowsInOrder)
    : m_target(std::make_unique<ReplaceOnCommit>(path)) {
    if (m_target->tempPath().isEmpty()) {
        m_error = m_target->error();
        return;
    }
    if (!Lxw(&m_error)) return;
    lxw_workbook_options options;
    // Options not set below stay zero, which the library takes as its defaults.
    std::memset(&options, 0, sizeof options);
    // In constant memory mode the library flushes a row once a later one is begun, so cells cannot
    // be written to earlier rows.
    options.constant_memory = rowsInOrder ? LXW_TRUE : LXW_FALSE;
    options.use_zip64 = LXW_TRUE;
    m_book = Lxw()->workbook_new_opt(QFile::encodeName(m_target->tempPath()).constData(), &options);
    if (!m_book) {
        m_error = QStringLiteral("无法创建工作簿：") + path;
        return;
    }
    m_sheet = addSheet(sheetName);
}

XlsxStream::~XlsxStream() {
    // This runs before the members are destroyed, so the library has let go of the temporary file
    // when m_target goes. No commit happens here: a stream dropped without close() leaves the
    // target alone.
    if (m_book && !m_closed) {
        // Let the library free itself; the temporary file goes with m_target.
        Lxw()->workbook_close(m_book);
    }
}

// Adds a sheet without making it current; pass the result to useSheet() for that. For example,
// "a/b" becomes "a_b".
lxw_worksheet* XlsxStream::addSheet(const QString& name) {
    if (!m_book) return nullptr;
    // Sheet names: at most 31 characters, none of []:*?/\ (the library refuses them).
    QString n = name;
    for (QChar bad : {u'[', u']', u':', u'*', u'?', u'/', u'\\'}) n.replace(bad, u'_');
    n = n.left(31);
    lxw_worksheet* sheet = Lxw()->workbook_add_worksheet(m_book, n.isEmpty() ? nullptr : n.toUtf8().constData());
    // A name can still be refused, for instance when cleaning or cutting made it equal to another
    // sheet's; a null name lets the library number the sheet itself.
    if (!sheet) sheet = Lxw()->workbook_add_worksheet(m_book, nullptr);
    return sheet;
}

// Takes the result code of a library call. Only the first error is kept, since later ones tend to
// follow from it.
void XlsxStream::fail(int code) {
    if (code != LXW_NO_ERROR && m_error.isEmpty())
        m_error = QStringLiteral("写入工作簿失败：") + QString::fromUtf8(Lxw()->lxw_strerror(lxw_error(code)));
}

// Returns one shared library format for equal CellFormats. The workbook owns it, so the pointer is
// good only until the book is closed, and changing it would restyle each cell that uses it.
lxw_format* XlsxStream::format(const CellFormat& f) {
    if (!m_book || f.isDefault()) return nullptr;
    const QString key = FormatKey(f);
    if (lxw_format* known = m_formats.value(key)) return known;
    lxw_format* fmt = Lxw()->workbook_add_format(m_book);
    if (f.bold) Lxw()->format_set_bold(fmt);
    if (f.italic) Lxw()->format_set_italic(fmt);
    if (f.underline) Lxw()->format_set_underline(fmt, LXW_UNDERLINE_SINGLE);
    if (!f.fontName.isEmpty()) Lxw()->format_set_font_name(fmt, f.fontName.toUtf8().constData());
    if (f.fontSize > 0) Lxw()->format_set_font_size(fmt, f.fontSize);
    if (f.fontColor.isValid()) Lxw()->format_set_font_color(fmt, LxwColor(f.fontColor));
    if (f.fillColor.isValid()) {
        Lxw()->format_set_pattern(fmt, LXW_PATTERN_SOLID);
        Lxw()->format_set_bg_color(fmt, LxwColor(f.fillColor));
    }
    if (!f.numberFormat.isEmpty()) Lxw()->format_set_num_format(fmt, f.numberFormat.toUtf8().constData());
    static const uint8_t kH[] = {LXW_ALIGN_NONE, LXW_ALIGN_LEFT, LXW_ALIGN_CENTER, LXW_ALIGN_RIGHT, LXW_ALIGN_JUSTIFY};
    static const uint8_t kV[] = {LXW_ALIGN_VERTICAL_BOTTOM, LXW_ALIGN_VERTICAL_TOP, LXW_ALIGN_VERTICAL_CENTER};
    // Value 0 and values outside the table set nothing, leaving the default alignment. Both
    // directions use the same setter; the library tells them apart by the constant.
    if (f.hAlign > 0 && f.hAlign < 5) Lxw()->format_set_align(fmt, kH[f.hAlign]);
    if (f.vAlign > 0 && f.vAlign < 3) Lxw()->format_set_align(fmt, kV[f.vAlign]);
    if (f.wrap) Lxw()->format_set_text_wrap(fmt);
    if (f.border) Lxw()->format_set_border(fmt, LXW_BORDER_THIN);
    m_formats.insert(key, fmt);
    return fmt;
}

// The library counts from 0, so column 1 goes out as 0. Width and hidden flag are set in one call,
// and a second call for the same column replaces both.
void XlsxStream::setColumn(int col, double width, bool hidden) {
    if (!ok() || col < 1) return;
    lxw_row_col_options o{};
    o.hidden = hidden ? 1 : 0;
    fail(Lxw()->worksheet_set_column_opt(m_sheet, lxw_col_t(col - 1), lxw_col_t(col - 1), width, nullptr, &o));
}

void XlsxStream::setRow(int row, double height, bool hidden) {
    if (!ok() || row < 1) return;
    lxw_row_col_options o{};
    o.hidden = hidden ? 1 : 0;
    fail(Lxw()->worksheet_set_row_opt(m_sheet, lxw_row_t(row - 1), height, nullptr, &o));
}

void XlsxStream::writeText(int row, int col, const QString& text, const CellFormat& f) {
    if (!ok()) return;
    // The library's limit of a cell's text; longer text is cut rather than losing the row.
    const QByteArray utf8 = text.left(32767).toUtf8();
    fail(Lxw()->worksheet_write_string(m_sheet, lxw_row_t(row - 1), lxw_col_t(col - 1), utf8.constData(), format(f)));
}

void XlsxStream::writeNumber(int row, int col, double number, const CellFormat& f) {
    if (!ok()) return;
    fail(Lxw()->worksheet_write_number(m_sheet, lxw_row_t(row - 1), lxw_col_t(col - 1), number, format(f)));
}

// Only the formula text is passed, so the library stores 0 as its result until a spreadsheet
// program recalculates.
void XlsxStream::writeFormula(int row, int col, const QString& formula, const CellFormat& f) {
    if (!ok()) return;
    fail(Lxw()->worksheet_write_formula(m_sheet, lxw_row_t(row - 1), lxw_col_t(col - 1), formula.toUtf8().constData(),
                                 format(f)));
}

void XlsxStream::write(int row, int col, const QVariant& value, const CellFormat& f) {
    if (!ok()) return;
    switch (value.typeId()) {
    case QMetaType::UnknownType:
        // A blank cell is written only to carry its format, such as a fill or border.
        if (!f.isDefault())
            fail(Lxw()->worksheet_write_blank(m_sheet, lxw_row_t(row - 1), lxw_col_t(col - 1), format(f)));
        return;
    case QMetaType::Bool:
        fail(Lxw()->worksheet_write_boolean(m_sheet, lxw_row_t(row - 1), lxw_col_t(col - 1), value.toBool(), format(f)));
        return;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    // The file format holds numbers as doubles, so whole numbers beyond 2^53 may be rounded.
    case QMetaType::Float: writeNumber(row, col, value.toDouble(), f); return;
    case QMetaType::QDate:
    case QMetaType::QDateTime: {
        CellFormat dated = f;
        // A date-time at exactly midnight counts as a plain date and is shown without a time,
        // unless the caller gave a number format.
        const bool dateOnly = value.typeId() == QMetaType::QDate ||
                              value.toDateTime().time() == QTime(0, 0);
        if (dated.numberFormat.isEmpty())
            dated.numberFormat = dateOnly ? QStringLiteral("yyyy-mm-dd") : QStringLiteral("yyyy-mm-dd hh:mm:ss");
        const QDateTime dt = value.typeId() == QMetaType::QDate ? value.toDate().startOfDay() : value.toDateTime();
        // The cell holds just a serial number; it is the number format that makes it show as a
        // date.
        writeNumber(row, col, ToSerial(dt), dated);
        return;
    }
    default: writeText(row, col, value.toString(), f);
    }
}

// Columns are the rectangle's x and rows its y, 1-based with both ends included. B2:D3 is QRect(2,
// 2, 3, 2) and goes out as rows 1 to 2, columns 1 to 3.
void XlsxStream::merge(const QRect& r, const QString& text, const CellFormat& f) {
    if (!ok() || !r.isValid()) return;
    fail(Lxw()->worksheet_merge_range(m_sheet, lxw_row_t(r.top() - 1), lxw_col_t(r.left() - 1), lxw_row_t(r.bottom() - 1),
                               lxw_col_t(r.right() - 1), text.toUtf8().constData(), format(f)));
}

bool XlsxStream::close() {
    if (m_closed) return false;
    // Set before the work, so neither a second call nor the destructor closes the book again.
    m_closed = true;
    if (!m_book) return false;
    fail(Lxw()->workbook_close(m_book));
    // workbook_close frees the book even when it fails, along with its sheets and formats. With
    // the pointers null, ok() is false and format() no longer hands out cached formats.
    m_book = nullptr;
    m_sheet = nullptr;
    // An error from any earlier cell counts too, so a partly written book is not committed.
    if (!m_error.isEmpty()) return false;
    if (!m_target->commit()) {
        m_error = m_target->error();
        return false;
    }
    return true;
}

bool WriteXlsx(const Workbook& book, const QString& path, QString* error) {
    const Worksheet* first = book.sheet(1);
    // The constructor makes the first sheet, and the loop below adds the others. Rows cannot be in
    // order here, because merges are written before the cells.
    XlsxStream out(path, first ? first->name : QStringLiteral("Sheet1"), false);
    std::vector<QByteArray> pictures; // the library reads them when the book is closed
    // Runs at least once, so a book without sheets still gives a file with one empty sheet.
    for (int i = 1; out.ok() && i <= std::max(1, book.sheetCount()); ++i) {
        const Worksheet* s = book.sheet(i);
        if (i > 1) out.useSheet(out.addSheet(s->name));
        if (!s) break;
        lxw_worksheet* ws = out.sheetHandle();
        for (auto it = s->colWidths.begin(); it != s->colWidths.end(); ++it)
            out.setColumn(it.key(), it.value(), s->hiddenCols.contains(it.key()));
        // Hidden columns without a width of their own need a second pass; those with one were
        // hidden above, and setting them again would lose that width.
        for (int c : s->hiddenCols)
            if (!s->colWidths.contains(c)) out.setColumn(c, LXW_DEF_COL_WIDTH, true);
        for (auto it = s->rowHeights.begin(); it != s->rowHeights.end(); ++it)
            out.setRow(it.key(), it.value(), s->hiddenRows.contains(it.key()));
        for (int r : s->hiddenRows)
            if (!s->rowHeights.contains(r)) out.setRow(r, LXW_DEF_ROW_HEIGHT, true);
        // Merges come before the cells because the library writes the text and blanks over the
        // whole range; the loop below then replaces the first cell with its typed value.
        for (const QRect& m : s->merges) {
            const Cell* c = s->cell(m.top(), m.left());
            out.merge(m, c ? s->text(m.top(), m.left()) : QString(), c ? c->format : CellFormat());
        }
        for (const auto& [key, c] : s->cells()) {
            const QRect m = s->mergeAt(key.first, key.second);
            // A merged range's first cell keeps its typed value; the others stay blank.
            if (m.isValid() && (key.first != m.top() || key.second != m.left())) continue;
            if (!c.formula.isEmpty())
                out.writeFormula(key.first, key.second, c.formula, c.format);
            else
                out.write(key.first, key.second, c.value, c.format);
        }
        Lxw()->worksheet_set_margins(ws, s->margins.left, s->margins.right, s->margins.top, s->margins.bottom);
        if (s->landscape) Lxw()->worksheet_set_landscape(ws);
        if (!s->rowBreaks.empty()) {
            std::vector<lxw_row_t> breaks;
            // The library wants the number of rows above the break: a page starting at row 21 is
            // passed as 20. Row 1 is left out because it would give 0, which ends the list.
            for (int r : s->rowBreaks)
                if (r > 1) breaks.push_back(lxw_row_t(r - 1));
            breaks.push_back(0);
            Lxw()->worksheet_set_h_pagebreaks(ws, breaks.data());
        }
        if (!s->colBreaks.empty()) {
            std::vector<lxw_col_t> breaks;
            // Same rule for columns: a page starting at column 5 is passed as 4, a break between D
            // and E.
            for (int c : s->colBreaks)
                if (c > 1) breaks.push_back(lxw_col_t(c - 1));
            breaks.push_back(0);
            Lxw()->worksheet_set_v_pagebreaks(ws, breaks.data());
        }
        for (const Shape& shape : s->shapes) {
            // The vector may move its QByteArrays as it grows, but their bytes stay where they are
            // on the heap, so pointers already handed out remain valid.
            pictures.push_back(DrawShapePng(shape));
            lxw_image_options o{};
            // Shapes are anchored at cell A1 and placed by pixel offset: 36 points from the left
            // become 48 pixels.
            o.x_offset = int32_t(shape.box.left() * 96.0 / 72.0);
            o.y_offset = int32_t(shape.box.top() * 96.0 / 72.0);
            const QByteArray name = shape.name.toUtf8();
            o.description = const_cast<char*>(name.isEmpty() ? "" : name.constData());
            Lxw()->worksheet_insert_image_buffer_opt(ws, 0, 0, reinterpret_cast<const unsigned char*>(pictures.back().constData()),
                                              size_t(pictures.back().size()), &o);
        }
    }
    // Names come after the sheets, so the sheets they refer to already exist. A reference such as
    // Sheet1!$A$1 gets its leading "=" here if it lacks one.
    for (auto it = book.names.begin(); out.ok() && it != book.names.end(); ++it) {
        QString ref = it.value();
        if (!ref.startsWith(u'=')) ref.prepend(u'=');
        Lxw()->workbook_define_name(out.workbookHandle(), it.key().toUtf8().constData(), ref.toUtf8().constData());
    }
    // Called even after a failure: it still frees the book, and returns false for the earlier
    // error.
    const bool written = out.close();
    if (!written && error) *error = out.error();
    return written;
}

} // namespace voffice
