/*
 * Writes and reads comma-separated text, both as plain rows and as the cells of a worksheet. On
 * the way out, rows gather in a byte buffer, go to a temporary file when the buffer is full, and
 * take the target's place only when close() commits. The first failure is kept as the writer's
 * error text, and from then on its steps do nothing. On the way in, the whole file is decoded
 * first and then split by a small state machine, with limits on file size, field length and field
 * count. The worksheet overloads sit on top of these two paths.
 */
#include "platform/office/csv_file.h"

#include "platform/office/safe_file.h"
#include "platform/vb/plain_number.h"

#include <QStringDecoder>
#include <cerrno>
#include <cmath>
#include <iconv.h>

namespace voffice {

namespace {

bool CsvStartsFormula(const QString& text) {
    if (text.isEmpty()) return false;
    const QChar first = text.front();
    if (first != u'=' && first != u'+' && first != u'-' && first != u'@' && first != u'\t' && first != u'\r')
        return false;
    bool number = false;
    vb::ToDouble(text, &number);
    return !number; // "-12.5" is a number, "=1+2" and "-A1" would be run
}

} // namespace

// The apostrophe goes on before the quoting, so it ends up inside the quotes: =A1,"x" is written
// as "'=A1,""x""".
QString CsvField(const QString& text) {
    QString t = CsvStartsFormula(text) ? QStringLiteral("'") + text : text;
    if (t.contains(u',') || t.contains(u'"') || t.contains(u'\n') || t.contains(u'\r')) {
        t.replace(QStringLiteral("\""), QStringLiteral("\"\""));
        return u'"' + t + u'"';
    }
    return t;
}

// A failure here is only recorded, so callers learn of it from ok() or close(). The byte-order
// mark goes through the buffer like any row, so a file without rows still carries it.
CsvWriter::CsvWriter(const QString& path) : m_target(std::make_unique<ReplaceOnCommit>(path)) {
    if (m_target->tempPath().isEmpty()) {
        m_error = m_target->error();
        return;
    }
    m_file.setFileName(m_target->tempPath());
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        m_error = QStringLiteral("无法写入文件：") + path;
        return;
    }
    m_buffer.reserve(1 << 16);
    m_buffer.append("\xEF\xBB\xBF");
}

// Defined here, where ReplaceOnCommit is a complete type; the header only declares it, and the
// unique_ptr needs the full type to delete it.
CsvWriter::~CsvWriter() = default;

void CsvWriter::flush() {
    if (m_buffer.isEmpty() || !ok()) return;
    if (m_file.write(m_buffer) != m_buffer.size()) m_error = QStringLiteral("写入文件失败(磁盘已满?)");
    m_buffer.clear();
}

// Once an error is set, further rows are dropped, so a caller may keep writing and look only at
// the result of close().
void CsvWriter::writeRow(const QStringList& cells) {
    if (!ok()) return;
    for (int i = 0; i < cells.size(); ++i) {
        if (i) m_buffer += ',';
        const QString& cell = cells[i];
        // Most cells need neither quotes nor the formula guard: their bytes go straight in.
        bool plain = !CsvStartsFormula(cell);
        for (const QChar ch : cell)
            if (ch == u',' || ch == u'"' || ch == u'\n' || ch == u'\r') {
                plain = false;
                break;
            }
        m_buffer += plain ? cell.toUtf8() : CsvField(cell).toUtf8();
    }
    m_buffer += "\r\n";
    // Hands the bytes on in blocks of about 64 KB instead of one write per row; close() sends the
    // rest.
    if (m_buffer.size() >= (1 << 16)) flush();
}

// Must be called for the target to appear: the destructor does not commit.
bool CsvWriter::close() {
    flush();
    if (m_file.isOpen()) {
        // QFile buffers too, so a full disk may show up only at this flush; it has to be checked
        // before the commit.
        if (!m_file.flush()) m_error = QStringLiteral("写入文件失败(磁盘已满?)");
        m_file.close();
    }
    if (!ok()) return false;
    if (!m_target->commit()) {
        m_error = m_target->error();
        return false;
    }
    return true;
}

QString FromCp936(const QByteArray& bytes) {
    iconv_t cd = iconv_open("UTF-8", "CP936");
    if (cd == iconv_t(-1)) return QString::fromLatin1(bytes);
    // A two-byte character becomes at most three UTF-8 bytes, so three times the input is enough.
    // Two Chinese characters, 4 bytes, get 16 bytes of room and use 6; outLeft is then 10, and the
    // resize below leaves 6.
    QByteArray out(bytes.size() * 3 + 4, Qt::Uninitialized);
    char* in = const_cast<char*>(bytes.constData());
    size_t inLeft = size_t(bytes.size());
    char* dst = out.data();
    size_t outLeft = size_t(out.size());
    const size_t rc = iconv(cd, &in, &inLeft, &dst, &outLeft);
    iconv_close(cd);
    // One invalid or cut-off sequence turns the whole text to Latin-1, not just the bad bytes.
    if (rc == size_t(-1)) return QString::fromLatin1(bytes);
    out.resize(out.size() - int(outLeft));
    return QString::fromUtf8(out);
}

bool ReadCsv(const QString& path, QList<QStringList>& rows, QString* error) {
    rows.clear();
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error) *error = QStringLiteral("无法打开文件：") + path;
        return false;
    }
    // Clears the rows gathered so far, so a failed read never hands back part of a file.
    const auto fail = [&](const QString& why) {
        if (error) *error = why;
        rows.clear();
        return false;
    };
    if (f.size() > ReadLimits::kFileBytes)
        return fail(TooBigText(QStringLiteral("CSV 文件超过 %1 MB").arg(ReadLimits::kFileBytes >> 20)));
    QByteArray bytes = f.readAll();
    QString text;
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        text = QString::fromUtf8(bytes.mid(3));
    } else {
        // Stateless makes a sequence cut off at the end count as an error instead of being held
        // for a next call. The conversion runs in the assignment below, so hasError() must come
        // after it.
        auto decoder = QStringDecoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        text = decoder(bytes);
        if (decoder.hasError()) text = FromCp936(bytes);
    }
    bytes.clear();
    // No text file holds a NUL: a binary file picked as CSV, or a damaged one.
    if (text.contains(QChar(0)))
        return fail(QStringLiteral("文件已损坏或不是文本文件(含有 NUL 字符)：") + path);
    QStringList row;
    QString field;
    // "any" says that the current row has begun. It keeps a line break at the end of the file from
    // adding an empty row, while a last line holding just "" still counts as one.
    bool quoted = false, any = false;
    qint64 cells = 0;
    // Every field counts, empty ones too: a file of commas is as many cells.
    const auto endField = [&] {
        if (field.size() > ReadLimits::kCellText)
            return fail(TooBigText(QStringLiteral("第 %1 行有字段超过 %2 个字符")
                                       .arg(rows.size() + 1)
                                       .arg(ReadLimits::kCellText)));
        if (++cells > ReadLimits::kCells)
            return fail(TooBigText(QStringLiteral("字段超过 %1 个").arg(ReadLimits::kCells)));
        row << field;
        field.clear();
        return true;
    };
    for (int i = 0; i < text.size(); ++i) {
        const QChar ch = text[i];
        // Inside quotes, commas and line breaks are ordinary text, and a doubled quote stands for
        // one. A quote also opens this state in mid-field: ab"c,d" reads as abc,d.
        if (quoted) {
            if (ch == u'"') {
                if (i + 1 < text.size() && text[i + 1] == u'"') field += u'"', ++i;
                else quoted = false;
            } else {
                field += ch;
            }
        } else if (ch == u'"') {
            quoted = true, any = true;
        } else if (ch == u',') {
            if (!endField()) return false;
            any = true;
        } else if (ch == u'\r' || ch == u'\n') {
            // CRLF is taken as one line end; a lone CR or LF ends the row as well.
            if (ch == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
            if (!endField()) return false;
            rows << row, row.clear(), any = false;
        } else {
            field += ch, any = true;
        }
    }
    // The last row may lack a line break. After "a," the row already holds one field, so an empty
    // second one is added.
    if (any || !field.isEmpty() || !row.isEmpty()) {
        if (!endField()) return false;
        rows << row;
    }
    return true;
}

bool ReadCsv(const QString& path, Worksheet& sheet, QString* error) {
    QList<QStringList> rows;
    // The file is read in full before the first cell is set, so a failed read leaves the sheet as
    // it was.
    if (!ReadCsv(path, rows, error)) return false;
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < rows[r].size(); ++c) {
            const QString& t = rows[r][c];
            if (t.isEmpty()) continue;
            bool number = false;
            const double d = vb::ToDouble(t, &number);
            // Rows and columns shift from 0-based to 1-based. A number too large for a double
            // stays text instead of becoming infinity.
            sheet.setValue(r + 1, c + 1, number && std::isfinite(d) ? QVariant(d) : QVariant(t));
        }
    return true;
}

// Each row gets the sheet's full column count, so short rows end in empty fields. The loop stops
// at the first error, and close() then reports it.
bool WriteCsv(const Worksheet& sheet, const QString& path, QString* error) {
    CsvWriter out(path);
    const int rows = sheet.maxRow(), cols = sheet.maxCol();
    for (int r = 1; r <= rows && out.ok(); ++r) {
        QStringList cells;
        for (int c = 1; c <= cols; ++c) cells << sheet.text(r, c);
        out.writeRow(cells);
    }
    const bool written = out.close();
    if (!written && error) *error = out.error();
    return written;
}

} // namespace voffice
