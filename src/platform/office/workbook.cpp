/*
 * Holds the cell store behind the file readers and the helpers they share: palette colours, column
 * letters and cell addresses, size refusals and date serials. Each sheet keeps its cells in one
 * map sorted by row, then column, so a cell exists only once something has been put there through
 * at(). Lookups with cell() or value() never create one, and the used range comes from the map's
 * keys. Addresses pass through one parser, and ranges become rectangles with the column as x and
 * the row as y.
 */
#include "platform/office/workbook.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace voffice {

namespace {

constexpr std::array<QRgb, 56> kStandardPalette = {
    0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF, 0x800000, 0x008000,
    0x000080, 0x808000, 0x800080, 0x008080, 0xC0C0C0, 0x808080, 0x9999FF, 0x993366, 0xFFFFCC, 0xCCFFFF,
    0x660066, 0xFF8080, 0x0066CC, 0xCCCCFF, 0x000080, 0xFF00FF, 0xFFFF00, 0x00FFFF, 0x800080, 0x800000,
    0x008080, 0x0000FF, 0x00CCFF, 0xCCFFFF, 0xCCFFCC, 0xFFFF99, 0x99CCFF, 0xFF99CC, 0xCC99FF, 0xFFCC99,
    0x3366FF, 0x33CCCC, 0x99CC00, 0xFFCC00, 0xFF9900, 0xFF6600, 0x666699, 0x969696, 0x003366, 0x339966,
    0x003300, 0x333300, 0x993300, 0x993366, 0x333399, 0x333333};

} // namespace

QColor PaletteColor(int index) {
    if (index < 1 || index > 56) return QColor();
    return QColor::fromRgb(kStandardPalette[size_t(index - 1)]);
}

// Smallest squared distance in red, green and blue. The strict comparison keeps the lower index on
// a tie: pure blue stands at 5 and again at 32, and 5 is returned.
int NearestPaletteIndex(const QColor& color) {
    int best = 1;
    long bestDistance = -1;
    for (int i = 1; i <= 56; ++i) {
        const QColor p = PaletteColor(i);
        const long dr = p.red() - color.red(), dg = p.green() - color.green(), db = p.blue() - color.blue();
        const long d = dr * dr + dg * dg + db * db;
        if (bestDistance < 0 || d < bestDistance) best = i, bestDistance = d;
    }
    return best;
}

QString ColumnName(int col) {
    if (col < 1 || col > 16384) return QString();
    QString name;
    // Letters count from 1, not 0, hence the col - 1 in both steps. For 28: 27 % 26 = 1 gives B,
    // 27 / 26 = 1 goes round again and gives A in front, so "AB".
    while (col > 0) {
        const int r = (col - 1) % 26;
        name.prepend(QChar(u'A' + r));
        col = (col - 1) / 26;
    }
    return name;
}

int ColumnNumber(const QString& letters) {
    // Three letters at most also keep n small (ZZZ is 18278), so it cannot overflow; the last line
    // then drops XFE and beyond.
    if (letters.isEmpty() || letters.size() > 3) return 0;
    int n = 0;
    for (QChar ch : letters) {
        const char16_t u = ch.toUpper().unicode();
        if (u < u'A' || u > u'Z') return 0;
        n = n * 26 + (u - u'A' + 1);
    }
    return n <= 16384 ? n : 0;
}

namespace {

// One body for UTF-16 and Latin-1 views. On false, row and col are left as they were, so a caller
// may fill them with defaults first; either pointer may be null.
template <typename View> bool CellRefIn(View ref, int* row, int* col) {
    // [$]letters[$]digits, 1 to 3 letters and 1 to 7 digits; read by hand, as a sheet's every cell is.
    const View t = ref.trimmed();
    qsizetype i = t.startsWith(u'$') ? 1 : 0;
    const qsizetype letters = i;
    int c = 0;
    // Reads up to four letters, one more than allowed, so that a fourth is seen and refused by the
    // count below.
    for (; i < t.size() && i - letters < 4; ++i) {
        const char16_t u = t[i].unicode() & ~char16_t(0x20); // upper case of an ASCII letter
        if (u < u'A' || u > u'Z' || t[i].unicode() > 0x7a) break;
        c = c * 26 + (u - u'A' + 1);
    }
    const qsizetype letterCount = i - letters;
    if (letterCount < 1 || letterCount > 3 || c > 16384) return false;
    if (i < t.size() && t[i].unicode() == u'$') ++i;
    const qsizetype digits = i;
    int r = 0;
    // Eight digits still fit an int; the eighth is read only to be refused.
    for (; i < t.size() && t[i].unicode() >= u'0' && t[i].unicode() <= u'9' && i - digits < 8; ++i)
        r = r * 10 + (t[i].unicode() - u'0');
    if (i != t.size() || i - digits < 1 || i - digits > 7) return false;
    if (c < 1 || r < 1 || r > 1048576) return false;
    if (row) *row = r;
    if (col) *col = c;
    return true;
}

} // namespace

bool ParseCellRef(QStringView ref, int* row, int* col) { return CellRefIn(ref, row, col); }

bool ParseCellRef(QLatin1StringView ref, int* row, int* col) { return CellRefIn(ref, row, col); }

QRect ParseRangeRef(const QString& ref) {
    QString text = ref.trimmed();
    // The sheet name goes first: "Sheet1!$A$1:$B$3" leaves "$A$1:$B$3". The last "!" counts, as a
    // quoted sheet name may hold one itself.
    if (const int bang = text.lastIndexOf(u'!'); bang >= 0) text = text.mid(bang + 1);
    const QStringList parts = text.split(u':');
    if (parts.size() > 2) return QRect();
    int r1 = 0, c1 = 0, r2 = 0, c2 = 0;
    if (!ParseCellRef(parts[0], &r1, &c1)) return QRect();
    if (parts.size() == 2) {
        if (!ParseCellRef(parts[1], &r2, &c2)) return QRect();
    } else {
        r2 = r1, c2 = c1;
    }
    // The corners may come in any order: "C4:A1" gives columns 1 to 3 and rows 1 to 4. QRect built
    // from two points includes both.
    return QRect(QPoint(std::min(c1, c2), std::min(r1, r2)), QPoint(std::max(c1, c2), std::max(r1, r2)));
}

QString RangeRef(const QRect& range) {
    const QString first = ColumnName(range.left()) + QString::number(range.top());
    if (range.width() == 1 && range.height() == 1) return first;
    return first + u':' + ColumnName(range.right()) + QString::number(range.bottom());
}

const Cell* Worksheet::cell(int row, int col) const {
    const auto it = m_cells.find({row, col});
    return it == m_cells.end() ? nullptr : &it->second;
}

Cell& Worksheet::at(int row, int col) {
    // A file's cells come row by row: the last one or one past it, without a search.
    const std::pair<int, int> key{row, col};
    if (!m_cells.empty()) {
        // A key past the last is inserted with the end as hint, which skips the tree search. Map
        // nodes do not move, so the reference stays good while other cells are added.
        const auto last = std::prev(m_cells.end());
        if (last->first == key) return last->second;
        if (last->first < key) return m_cells.emplace_hint(m_cells.end(), key, Cell())->second;
    }
    return m_cells[key];
}

QVariant Worksheet::value(int row, int col) const {
    const Cell* c = cell(row, col);
    return c ? c->value : QVariant();
}

QString Worksheet::text(int row, int col) const {
    const QVariant v = value(row, col);
    if (!v.isValid()) return QString();
    // Fifteen significant digits hide binary rounding: 0.1 + 0.2 reads "0.3".
    if (v.typeId() == QMetaType::Double) return QString::number(v.toDouble(), 'g', 15);
    if (v.typeId() == QMetaType::Bool) return v.toBool() ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    if (v.typeId() == QMetaType::QDateTime) return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (v.typeId() == QMetaType::QDate) return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    return v.toString();
}

// A typed value takes the place of a formula; the cell's format stays.
void Worksheet::setValue(int row, int col, const QVariant& value) {
    Cell& c = at(row, col);
    c.value = value;
    c.formula.clear();
}

void Worksheet::clearCell(int row, int col) { m_cells.erase({row, col}); }

// The keys sort by row first, so the last one holds the greatest row. The greatest column can be
// in any row, so maxCol() has to walk every cell. A cell that has only a format counts in both.
int Worksheet::maxRow() const { return m_cells.empty() ? 0 : m_cells.rbegin()->first.first; }

int Worksheet::maxCol() const {
    int m = 0;
    for (const auto& [key, c] : m_cells) m = std::max(m, key.second);
    return m;
}

void Worksheet::merge(const QRect& range) {
    if (!range.isValid()) return;
    // Overlapping merges go first, so the new range meets none in the list; a 1×1 range ends here.
    unmerge(range);
    if (range.width() > 1 || range.height() > 1) merges.push_back(range);
}

void Worksheet::unmerge(const QRect& range) {
    merges.erase(std::remove_if(merges.begin(), merges.end(), [&](const QRect& m) { return m.intersects(range); }),
                 merges.end());
}

QRect Worksheet::mergeAt(int row, int col) const {
    for (const QRect& m : merges)
        if (m.contains(col, row)) return m;
    return QRect();
}

Worksheet* Workbook::sheet(int index1) {
    return index1 >= 1 && index1 <= sheetCount() ? sheets[size_t(index1 - 1)].get() : nullptr;
}

const Worksheet* Workbook::sheet(int index1) const {
    return index1 >= 1 && index1 <= sheetCount() ? sheets[size_t(index1 - 1)].get() : nullptr;
}

Worksheet* Workbook::sheetByName(const QString& name) {
    for (auto& s : sheets)
        if (s->name.compare(name, Qt::CaseInsensitive) == 0) return s.get();
    return nullptr;
}

Worksheet& Workbook::addSheet(const QString& name) {
    QString n = name;
    // A name already taken is replaced as an empty one is. With two sheets, one of them "Sheet3",
    // the search starts at 3, finds it taken and settles on "Sheet4".
    for (int i = sheetCount() + 1; n.isEmpty() || sheetByName(n); ++i) n = QStringLiteral("Sheet") + QString::number(i);
    sheets.push_back(std::make_unique<Worksheet>(n));
    return *sheets.back();
}

void Workbook::clear() {
    sheets.clear();
    names.clear();
}

QString TooBigText(const QString& what) {
    return QStringLiteral("文件太大，无法读取：") + what;
}

bool GridFits(const Worksheet& sheet, qint64 rows, qint64 cols, const QString& counted, QString* error) {
    if (rows * cols <= ReadLimits::kCells) return true;
    if (error)
        *error = TooBigText(QStringLiteral("工作表[%1]%2 %3 行 × %4 列超过 %5 个单元格")
                                .arg(sheet.name, counted)
                                .arg(rows)
                                .arg(cols)
                                .arg(ReadLimits::kCells));
    return false;
}

double ToSerial(const QDateTime& dt) {
    // Day 0 is 30 December 1899, so 1 January 2024 is 45292 and its noon 45292.5.
    static const QDate epoch(1899, 12, 30);
    const double days = double(epoch.daysTo(dt.date()));
    return days + dt.time().msecsSinceStartOfDay() / 86400000.0;
}

QDateTime FromSerial(double serial) {
    static const QDate epoch(1899, 12, 30);
    // Floor, not truncation, keeps the time part positive before day 0: -0.25 is day -1 plus 18
    // hours.
    const double whole = std::floor(serial);
    const qint64 ms = qint64(std::llround((serial - whole) * 86400000.0));
    // Rounding can yield a full 86400000 ms; added to midnight it rolls into the next day, where a
    // QTime could not hold it.
    return QDateTime(epoch.addDays(qint64(whole)), QTime(0, 0)).addMSecs(ms);
}

} // namespace voffice
