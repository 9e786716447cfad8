/*
 * Holds one workbook in memory, loaded from an .xlsx, .xls or .csv file, and reads and edits its
 * cells, names, sizes, margins and shapes until CloseExcel() writes it back as .xlsx. Many cell
 * calls come in families: the forms taking a key or a column number convert it and pass on to the
 * form taking column letters, which does the work. A missing sheet or closed book mostly yields an
 * empty result or no action, while paths through sheetOrRaise() throw. Edits set m_changed, which
 * together with m_writable decides whether closing saves. Margins go through the object's own
 * fields: read them first, then apply them to sheets.
 */
#include "platform/office/cls_excel.h"

#include "platform/office/csv_file.h"
#include "platform/office/xls_reader.h"
#include "platform/office/xlsx_reader.h"
#include "platform/office/xlsx_writer.h"
#include "platform/vb/vb_error.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <cmath>

namespace voffice {

namespace {

// Factor between the widths and heights callers pass and the units a sheet stores. It serves both
// column characters and row points, divided out on setting and multiplied back on reading, so a
// value set is the value read.
constexpr double kTwipsPerPixel = 15.0;
// Width in characters of a column without an entry in colWidths. The next constant does the same
// for rows, in points.
constexpr double kDefaultColChars = 8.43;
constexpr double kDefaultRowPoints = 15.0;

// Error 91 is for calls that need an open book. Being noreturn, it lets callers go on without a
// return value of their own.
[[noreturn]] void RaiseNoBook() { throw vb::VbError(91, QStringLiteral("未打开工作簿")); }

// The first column of a reference ("'S'!$D:$D", "B3", "A1:C4"), 0 when it is none.
int RefFirstColumn(const QString& ref) {
    // lastIndexOf() gives -1 without a sheet part, so mid(0) keeps the whole text. "'S'!$D:$D" is
    // cut to "D:D" and then to "D", which is column 4.
    QString t = ref.mid(ref.lastIndexOf(u'!') + 1).remove(u'$').section(u':', 0, 0).trimmed();
    if (const int c = ColumnNumber(t)) return c;
    // Only text that is no bare column gets here: "$B$3" has become "B3", which reads as a cell
    // address in column 2.
    int row = 0, col = 0;
    return ParseCellRef(t, &row, &col) ? col : 0;
}

QString RefSheet(const QString& ref) {
    const int bang = ref.lastIndexOf(u'!');
    // An empty result means the reference names no sheet; callers take such a reference as valid
    // on whichever sheet they are asked about.
    if (bang < 0) return QString();
    QString s = ref.left(bang);
    // Inside the quotes an apostrophe is written twice, so 'It''s'!A1 gives the sheet It's. This
    // undoes what SheetRef() does.
    if (s.startsWith(u'\'') && s.endsWith(u'\'')) s = s.mid(1, s.size() - 2).replace(QStringLiteral("''"), QStringLiteral("'"));
    return s;
}

// Quotes the sheet name even where it is not needed, so names with spaces or apostrophes need no
// case of their own: It's with $B$3 gives 'It''s'!$B$3.
QString SheetRef(const QString& sheet, const QString& address) {
    QString quoted = sheet;
    quoted.replace(QStringLiteral("'"), QStringLiteral("''"));
    return u'\'' + quoted + QStringLiteral("'!") + address;
}

// A name a spreadsheet accepts: a letter or "_" first, then letters, digits, "_" and "."; not a
// cell address.
bool IsValidBookName(const QString& name) {
    // One first character and up to 254 more keep a name within 255 characters. R and C are
    // refused in either case because spreadsheets read them as row and column references.
    static const QRegularExpression re(QStringLiteral("^[\\p{L}_][\\p{L}\\p{N}_.]{0,254}$"));
    return re.match(name).hasMatch() && !ParseCellRef(name, nullptr, nullptr) &&
           name.compare(QLatin1String("R"), Qt::CaseInsensitive) != 0 &&
           name.compare(QLatin1String("C"), Qt::CaseInsensitive) != 0;
}

// Picks the reader by suffix, ignoring case, and reports through xlsx whether the file is of the
// kind that may be written back. A suffix other than csv or xls, or none at all, is read as .xlsx,
// and the flag is then true even if reading fails.
bool LoadBookFile(const QString& path, Workbook& book, bool* xlsx) {
    const QString ext = QFileInfo(path).suffix().toLower();
    *xlsx = false;
    if (ext == QLatin1String("csv")) {
        // ReadCsv() fills a sheet that must already exist, so one is added first, named after the
        // file. If reading fails the book is cleared again and no half-filled sheet stays behind.
        book.clear();
        Worksheet& s = book.addSheet(QFileInfo(path).completeBaseName());
        if (ReadCsv(path, s)) return true;
        book.clear();
        return false;
    }
    if (ext == QLatin1String("xls")) return ReadXls(path, book);
    *xlsx = true;
    return ReadXlsx(path, book);
}

} // namespace

// ---- application, workbooks and sheets ----

void clsExcel::OpenExcel(const QString& FileName, bool IsVisible) { OpenExcelBook(FileName, IsVisible); }

// The result is true whatever happened to the file, so it says only that the object now counts as
// open. A book opened earlier is dropped together with its unsaved edits.
bool clsExcel::OpenExcelBook(const QString& sFileName, bool IsVisible) {
    m_file = sFileName;
    m_book.clear();
    bool xlsx = false;
    const bool exists = QFileInfo::exists(sFileName);
    const bool read = exists && LoadBookFile(sFileName, m_book, &xlsx);
    // Only a readable .xlsx (or a new one) is ever written back: an unreadable file, an .xls or a
    // comma text stays as it is.
    m_writable = xlsx && (read || !exists);
    if (!exists && xlsx) m_book.addSheet();
    m_open = true;
    // Loading is no edit: closing without a change must not rewrite the file.
    m_changed = false;
    m_visible = IsVisible;
    return true;
}

// Saves only when asked, when something changed and when the file may be written; otherwise it
// closes without a word, even if edits are lost.
void clsExcel::CloseExcel(bool bSaveBooks) {
    if (!m_open) RaiseNoBook();
    // Closed before the write, so a failed save throws 75 with the book already closed, and a
    // second call raises 91.
    m_open = false;
    if (!bSaveBooks || !m_changed || !m_writable) return;
    QString error;
    if (!WriteXlsx(m_book, m_file, &error)) throw vb::VbError(75, error);
    m_changed = false;
}

// Sheet numbers start at 1. A closed book gives null even though its data is still in memory, so
// the null test in the callers covers both a closed book and a bad number.
Worksheet* clsExcel::sheet(int n) const { return m_open ? m_book.sheet(n) : nullptr; }

// For callers that have no sensible empty answer: 91 without an open book, 9 for a number without
// a sheet.
Worksheet& clsExcel::sheetOrRaise(int n) const {
    if (!m_open) RaiseNoBook();
    Worksheet* s = m_book.sheet(n);
    if (!s) throw vb::VbError(9, QStringLiteral("工作表不存在：") + QString::number(n));
    return *s;
}

// Zero for a closed book makes loops from 1 to SheetCount() do nothing.
int clsExcel::SheetCount() const { return m_open ? m_book.sheetCount() : 0; }

QString clsExcel::SheetName(int sNum) const {
    const Worksheet* s = sheet(sNum);
    return s ? s->name : QString();
}

QVariant clsExcel::SetPageBreakByRow(int SheetNumber, int Row) {
    // Row 1 is refused and a row already listed is not added twice. Breaks are kept in the order
    // of the calls, so the list may be unsorted. The result is an empty value either way.
    if (Worksheet* s = sheet(SheetNumber); s && Row > 1 && std::find(s->rowBreaks.begin(), s->rowBreaks.end(), Row) == s->rowBreaks.end()) {
        s->rowBreaks.push_back(Row);
        m_changed = true;
    }
    return QVariant();
}

QVariant clsExcel::SetPageBreakByCol(int SheetNumber, int Col) {
    if (Worksheet* s = sheet(SheetNumber); s && Col > 1 && std::find(s->colBreaks.begin(), s->colBreaks.end(), Col) == s->colBreaks.end()) {
        s->colBreaks.push_back(Col);
        m_changed = true;
    }
    return QVariant();
}

void clsExcel::AddSheet(const QString& sName) {
    if (!m_open) return;
    Worksheet& added = m_book.addSheet();
    // A name that is empty, already taken or longer than the 31 characters a spreadsheet allows is
    // ignored, and the sheet keeps the name addSheet() gave it.
    if (!sName.isEmpty() && !m_book.sheetByName(sName) && sName.size() <= 31) added.name = sName;
    // Brings the new last sheet to the front: A, B, New becomes New, A, B. The new sheet is now
    // number 1 and the others go up by one, so sheet numbers held by a caller must be looked up
    // again.
    std::rotate(m_book.sheets.begin(), m_book.sheets.end() - 1, m_book.sheets.end());
    m_changed = true;
}

bool clsExcel::DeleteSheet(int sNum) {
    // Reports nothing: False also when the sheet went.
    if (!sheet(sNum)) return false;
    // Numbers start at 1 and the vector at 0. The sheets behind the deleted one each move down by
    // one number.
    m_book.sheets.erase(m_book.sheets.begin() + (sNum - 1));
    m_changed = true;
    return false;
}

// Appends the sheets of another file behind those of this book; the defined names of that file do
// not come along. A file that cannot be read changes nothing.
void clsExcel::CopySheet(const QString& sFileName, bool bReName) {
    if (!m_open) return;
    Workbook source;
    bool xlsx = false;
    if (!LoadBookFile(sFileName, source, &xlsx)) return;
    const QString base = QFileInfo(sFileName).completeBaseName();
    for (int i = 1; i <= source.sheetCount(); ++i) {
        // A full copy is needed because the source workbook ends with this call.
        auto copy = std::make_unique<Worksheet>(*source.sheet(i));
        // With bReName, a file rep.xlsx of three sheets gives rep, rep2 and rep3.
        QString name = bReName ? (i == 1 ? base : base + QString::number(i)) : copy->name;
        // Tries numbers from 2 until the name is free: a second Sheet1 becomes Sheet1 (2), a third
        // Sheet1 (3). Each copy is added before the next one is named, so sheets from the same
        // file are checked against each other too.
        for (int n = 2; m_book.sheetByName(name); ++n) name = copy->name + QStringLiteral(" (%1)").arg(n);
        copy->name = name;
        m_book.sheets.push_back(std::move(copy));
    }
    m_changed = true;
}

// Throws 438 whatever the macro and whether or not a book is open.
void clsExcel::RunMarco(const QString&) { throw vb::VbError(438, QStringLiteral("不支持运行宏")); }

bool clsExcel::Visible() const {
    if (!m_open) RaiseNoBook();
    return m_visible;
}

void clsExcel::SetVisible(bool vNewValue) {
    if (!m_open) RaiseNoBook();
    m_visible = vNewValue;
}

// Copies the object's six margin fields into the sheet. Fill them first, by one of the
// ReadPageSetup methods or directly, or the sheet gets whatever they held before.
void clsExcel::SetPageSetupMargin(int SheetNumber) {
    Worksheet* s = sheet(SheetNumber);
    if (!s) return;
    s->margins.header = mHeaderMargin, s->margins.footer = mFooterMargin, s->margins.top = mTopMargin;
    s->margins.bottom = mBottomMargin, s->margins.left = mLeftMargin, s->margins.right = mRightMargin;
    m_changed = true;
}

void clsExcel::SetPageSetupMarginEx() {
    for (int i = 1; i <= SheetCount(); ++i) SetPageSetupMargin(i);
}

// Raises for a missing sheet, unlike SetPageSetupMargin(): returning quietly would leave old
// margins in the fields as if they had been read.
void clsExcel::ReadPageSetupMarin(int SheetNumber) {
    const Margins& m = sheetOrRaise(SheetNumber).margins;
    mHeaderMargin = m.header, mFooterMargin = m.footer, mTopMargin = m.top;
    mBottomMargin = m.bottom, mLeftMargin = m.left, mRightMargin = m.right;
}

// Changes the fields only; a sheet sees the new margins at the next SetPageSetupMargin().
void clsExcel::ReadPageSetupMarinByExcel(const clsExcel& c) {
    mHeaderMargin = c.mHeaderMargin, mFooterMargin = c.mFooterMargin, mTopMargin = c.mTopMargin;
    mBottomMargin = c.mBottomMargin, mLeftMargin = c.mLeftMargin, mRightMargin = c.mRightMargin;
}

void clsExcel::ReadPageSetupMarinByExcelRpt(const PrintMarginSource& r) {
    mHeaderMargin = r.GetPrintHeaderMargin(), mFooterMargin = r.GetPrintFooterMargin();
    mTopMargin = r.GetPrintTopMargin(), mBottomMargin = r.GetPrintBottomMargin();
    mLeftMargin = r.GetPrintLeftMargin(), mRightMargin = r.GetPrintRightMargin();
}

// Loads the file into a workbook of its own, so the open book is not touched. Only the first
// sheet's margins count, and on false the fields keep their former values.
bool clsExcel::ReadPageSetupMarinByFileName(const QString& sFileName) {
    Workbook book;
    bool xlsx = false;
    if (!LoadBookFile(sFileName, book, &xlsx) || !book.sheet(1)) return false;
    const Margins& m = book.sheet(1)->margins;
    mHeaderMargin = m.header, mFooterMargin = m.footer, mTopMargin = m.top;
    mBottomMargin = m.bottom, mLeftMargin = m.left, mRightMargin = m.right;
    return true;
}

// ---- cells ----

int clsExcel::keyColumn(int SheetNumber, const QString& key) const {
    // Turns a key into a column number, 0 when it has none. Defined names go first, then the key
    // is read as a column or cell reference: with Price set to 'S'!$D:$D, the key "price" on sheet
    // S gives 4, and so does a plain "D".
    const Worksheet* s = sheet(SheetNumber);
    if (!s || key.trimmed().isEmpty()) return 0;
    // Walks through the names because the comparison must ignore case.
    for (auto it = m_book.names.begin(); it != m_book.names.end(); ++it)
        if (it.key().compare(key, Qt::CaseInsensitive) == 0) {
            const QString on = RefSheet(it.value());
            // A name that belongs to another sheet ends the search with 0; the key is not tried as
            // column letters after that.
            if (!on.isEmpty() && on.compare(s->name, Qt::CaseInsensitive) != 0) return 0;
            return RefFirstColumn(it.value());
        }
    return RefFirstColumn(key);
}

QVariant clsExcel::GetCell(int SheetNumber, int Row, const QString& ColKey) const {
    const Worksheet* s = sheet(SheetNumber);
    const int col = ColumnNumber(ColKey);
    return s && col && Row >= 1 ? s->value(Row, col) : QVariant();
}

// One cell gives its bare value, a larger block a list of row lists: columns 2 to 3 and rows 5 to
// 6 give ((B5, C5), (B6, C6)). Callers must be ready for both shapes.
QVariant clsExcel::GetCellValue(int SheetNumber, int RowStart, int ColumnStart, int ColumnEnd, int RowEnd) const {
    const Worksheet* s = sheet(SheetNumber);
    // An empty ColumnName() is the test for a column number out of range.
    if (!s || ColumnName(ColumnStart).isEmpty() || ColumnName(ColumnEnd).isEmpty() || RowStart < 1 || RowEnd < 1)
        return QVariant();
    // The corners may come in any order. A QRect built from two points includes both, so equal
    // corners give width and height 1.
    const QRect block(QPoint(std::min(ColumnStart, ColumnEnd), std::min(RowStart, RowEnd)),
                      QPoint(std::max(ColumnStart, ColumnEnd), std::max(RowStart, RowEnd)));
    if (block.width() == 1 && block.height() == 1) return s->value(block.top(), block.left());
    QVariantList rows;
    for (int r = block.top(); r <= block.bottom(); ++r) {
        QVariantList row;
        for (int c = block.left(); c <= block.right(); ++c) row << s->value(r, c);
        // The explicit QVariant adds the row as one element; without it the list operator would
        // append the row's cells one by one and flatten the block.
        rows << QVariant(row);
    }
    return rows;
}

// Goes through the letters so that a bad column number, whose name is empty, meets the same checks
// as bad letters.
QVariant clsExcel::GetCellByColumn(int SheetNumber, int Row, int Col) const {
    return GetCell(SheetNumber, Row, ColumnName(Col));
}

QVariant clsExcel::GetCellByKey(int SheetNumber, const QString& key, int Row) const {
    const int col = keyColumn(SheetNumber, key);
    return col ? GetCellByColumn(SheetNumber, Row, col) : QVariant();
}

int clsExcel::GetColumnByKey(int SheetNumber, const QString& key) const { return keyColumn(SheetNumber, key); }

QVariant clsExcel::GetCellByName(int SheetNumber, const QString& name) const {
    // WriteCellName() stores its names with the prefix NAME, so "Total" is looked up as NAMETotal.
    // A name that already starts so, in any case, is taken as it is.
    const QString full = name.left(4).compare(QLatin1String("NAME"), Qt::CaseInsensitive) == 0 ? name
                                                                                               : QStringLiteral("NAME") + name;
    const Worksheet* s = sheet(SheetNumber);
    if (!s) return QVariant();
    for (auto it = m_book.names.begin(); it != m_book.names.end(); ++it)
        if (it.key().compare(full, Qt::CaseInsensitive) == 0) {
            const QString on = RefSheet(it.value());
            if (!on.isEmpty() && on.compare(s->name, Qt::CaseInsensitive) != 0) return QVariant();
            const QRect r = ParseRangeRef(it.value().mid(it.value().lastIndexOf(u'!') + 1).remove(u'$'));
            // For a name that covers a range, the top left cell counts.
            return r.isValid() ? s->value(r.top(), r.left()) : QVariant();
        }
    return QVariant();
}

QVariant clsExcel::GetHead(int SheetNumber, const QString& Column) const {
    const Worksheet* s = sheet(SheetNumber);
    const int col = ColumnNumber(Column);
    if (!s || !col) return QVariant();
    QVariantList values;
    // Empty cells are added as well, so the list index stays the row number less one.
    for (int r = 1; r <= s->maxRow(); ++r) values << s->value(r, col);
    return values;
}

QVariant clsExcel::GetHeadByColumn(int SheetNumber, int ColumnNumber) const {
    return GetHead(SheetNumber, ColumnName(ColumnNumber));
}

void clsExcel::WriteToCellByKey(const QVariant& pValue, int SheetNumber, const QString& key, int Row, int Alignment,
                                bool IsWordWrap) {
    if (const int col = keyColumn(SheetNumber, key)) WriteToCellByColumn(pValue, SheetNumber, col, Row, Alignment, IsWordWrap);
}

void clsExcel::WriteToCellByColumn(const QVariant& pValue, int SheetNumber, int ColumnNumber, int Row, int Alignment,
                                   bool IsWordWrap, int lngRecn) {
    // The last two arguments are only passed along; WriteToCell() leaves them unnamed and unread.
    WriteToCell(pValue, SheetNumber, ColumnName(ColumnNumber), Row, Alignment, IsWordWrap, ColumnNumber, lngRecn);
}

void clsExcel::WriteToCell(const QVariant& pValue, int SheetNumber, const QString& Column, int Row, int Alignment,
                           bool IsWordWrap, int, int) {
    Worksheet* s = sheet(SheetNumber);
    const int col = ColumnNumber(Column);
    // 1048576 is the last row of an .xlsx sheet.
    if (!s || !col || Row < 1 || Row > 1048576) return;
    Cell& c = s->at(Row, col);
    c.value = pValue;
    // The cell may have held a formula; left in place, it would stand beside a value it did not
    // produce.
    c.formula.clear();
    c.format.vAlign = 2;
    // Alignment 1 is stored as 4, 4 as 2 and anything else as 3. Vertical alignment and wrapping
    // are overwritten on each write too, so formatting set earlier for these does not survive.
    c.format.hAlign = Alignment == 1 ? 4 : Alignment == 4 ? 2 : 3;
    c.format.wrap = IsWordWrap;
    m_changed = true;
}

void clsExcel::WriteCellNameByKey(const QVariant& pValue, int SheetNumber, const QString& key, int Row) {
    if (const int col = keyColumn(SheetNumber, key)) WriteCellNameByColumn(pValue, SheetNumber, col, Row);
}

void clsExcel::WriteCellNameByColumn(const QVariant& pValue, int SheetNumber, int ColumnNumber, int Row) {
    WriteCellName(pValue, SheetNumber, ColumnName(ColumnNumber), Row);
}

// Names a cell and leaves its contents alone. The value Total for column b, row 3 of sheet S adds
// the name NAMETotal for 'S'!$B$3. Values that make no valid name, such as text with a space, are
// dropped silently.
void clsExcel::WriteCellName(const QVariant& pValue, int SheetNumber, const QString& Column, int Row) {
    const Worksheet* s = sheet(SheetNumber);
    const QString name = QStringLiteral("NAME") + pValue.toString();
    if (!s || !ColumnNumber(Column) || Row < 1 || !IsValidBookName(name)) return;
    m_book.names.insert(name, SheetRef(s->name, u'$' + Column.toUpper() + u'$' + QString::number(Row)));
    m_changed = true;
}

QString clsExcel::GetCellName(int SheetNumber, const QString& Column, int Row) const {
    const Worksheet* s = sheet(SheetNumber);
    const int col = ColumnNumber(Column);
    if (!s || !col) return QString();
    for (auto it = m_book.names.begin(); it != m_book.names.end(); ++it) {
        const QString on = RefSheet(it.value());
        if (!on.isEmpty() && on.compare(s->name, Qt::CaseInsensitive) != 0) continue;
        const QRect r = ParseRangeRef(it.value().mid(it.value().lastIndexOf(u'!') + 1).remove(u'$'));
        // Only a name for exactly this one cell counts; one for a range that contains it does not.
        // With several matches, the first in the order of the name list wins.
        if (r == QRect(col, Row, 1, 1)) {
            const QString n = it.key();
            return n.left(4).compare(QLatin1String("NAME"), Qt::CaseInsensitive) == 0 ? n.mid(4) : n;
        }
    }
    return QString();
}

QString clsExcel::GetCellNameByColumn(int SheetNumber, int ColumnNumber, int Row) const {
    return GetCellName(SheetNumber, ColumnName(ColumnNumber), Row);
}

// Gives a whole column a name that keyColumn() can find later: Price for column d of sheet S is
// stored as 'S'!$D:$D. No prefix is added here and no cell is written.
void clsExcel::WriteToHead(const QVariant& pValue, int SheetNumber, const QString& Column) {
    const Worksheet* s = sheet(SheetNumber);
    const QString name = pValue.toString();
    if (!s || !ColumnNumber(Column) || !IsValidBookName(name)) return;
    const QString c = u'$' + Column.toUpper();
    m_book.names.insert(name, SheetRef(s->name, c + u':' + c));
    m_changed = true;
}

void clsExcel::WriteToHeadByColumn(const QVariant& pValue, int SheetNumber, int ColumnNumber) {
    // Column numbers count from 0 here, so 3 names column D; the other methods that take a column
    // number count from 1.
    WriteToHead(pValue, SheetNumber, ColumnName(ColumnNumber + 1));
}

void clsExcel::SetColumnWidthByKey(int SheetNumber, const QString& ColumnStartKey, const QString& ColumnEndKey,
                                   double ColumnWidth) {
    // Both keys must resolve, otherwise no width changes.
    const int first = keyColumn(SheetNumber, ColumnStartKey);
    const int last = first ? keyColumn(SheetNumber, ColumnEndKey) : 0;
    if (first && last) SetColumnWidthByColumn(SheetNumber, first, last, ColumnWidth);
}

double clsExcel::GetColumnWidthByKey(int SheetNumber, const QString& ColumnKey) const {
    const int col = keyColumn(SheetNumber, ColumnKey);
    return col ? GetColumnWidthByColumn(SheetNumber, col) : 0;
}

void clsExcel::SetColumnWidthByColumn(int SheetNumber, int ColumnStartNumber, int ColumnEndNumber, double ColumnWidth) {
    SetColumnWidth(SheetNumber, ColumnName(ColumnStartNumber), ColumnName(ColumnEndNumber), ColumnWidth);
}

double clsExcel::GetColumnWidthByColumn(int SheetNumber, int ColumnNumber) const {
    return GetColumnWidth(SheetNumber, ColumnName(ColumnNumber));
}

void clsExcel::SetColumnWidth(int SheetNumber, const QString& ColumnStart, const QString& ColumnEnd, double ColumnWidth) {
    Worksheet* s = sheet(SheetNumber);
    const int a = ColumnNumber(ColumnStart), b = ColumnNumber(ColumnEnd);
    const double chars = ColumnWidth / kTwipsPerPixel;
    // Widths beyond 255 characters are refused, not cut: 3000 gives 200 and is stored, 3900 gives
    // 260 and is ignored. Zero is accepted.
    if (!s || !a || !b || chars < 0 || chars > 255) return;
    for (int c = std::min(a, b); c <= std::max(a, b); ++c) s->colWidths[c] = chars;
    m_changed = true;
}

double clsExcel::GetColumnWidth(int SheetNumber, const QString& Column) const {
    const Worksheet* s = sheet(SheetNumber);
    const int c = ColumnNumber(Column);
    if (!s || !c) return 0;
    // A column without a width of its own reports 8.43 * 15, which is 126.45.
    return s->colWidths.value(c, kDefaultColChars) * kTwipsPerPixel;
}

void clsExcel::SetRowHeight(int SheetNumber, int RowStart, int RowEnd, double RowHeight) {
    Worksheet* s = sheet(SheetNumber);
    const double points = RowHeight / kTwipsPerPixel;
    // Heights are limited to 409 points: 300 is stored as 20 points, while 6150 gives 410 and is
    // ignored.
    if (!s || RowStart < 1 || RowEnd < 1 || points < 0 || points > 409) return;
    for (int r = std::min(RowStart, RowEnd); r <= std::max(RowStart, RowEnd); ++r) s->rowHeights[r] = points;
    m_changed = true;
}

double clsExcel::GetRowHeight(int SheetNumber, int Row) const {
    const Worksheet* s = sheet(SheetNumber);
    if (!s || Row < 1) return 0;
    return s->rowHeights.value(Row, kDefaultRowPoints) * kTwipsPerPixel;
}

// The sheet owns the shape; the pointer returned is for adjusting it further and is null when
// nothing was added. Infinite or undefined sizes are refused here, so the Add methods need no
// checks of their own.
Shape* clsExcel::addShape(int SheetNumber, Shape shape) {
    Worksheet* s = sheet(SheetNumber);
    if (!s || !std::isfinite(shape.box.width()) || !std::isfinite(shape.box.height())) return nullptr;
    s->shapes.push_back(std::move(shape));
    m_changed = true;
    return &s->shapes.back();
}

namespace {
Shape LineShape(double x1, double y1, double x2, double y2, double weight) {
    Shape s;
    s.kind = Shape::Line;
    // Normalizing makes width and height positive but loses the direction of the line, which flipV
    // has to keep. From (0, 10) to (10, 0) only y falls, so it is set; from (10, 10) to (0, 0)
    // both fall and it stays off.
    s.box = QRectF(QPointF(x1, y1), QPointF(x2, y2)).normalized();
    // A line rising to the right runs from the box's bottom left corner.
    s.flipV = (x2 < x1) != (y2 < y1);
    s.lineWidth = weight;
    return s;
}
Shape BoxShape(Shape::Kind kind, double x1, double y1, double x2, double y2) {
    Shape s;
    s.kind = kind;
    // The two corners may come in any order.
    s.box = QRectF(x1, y1, x2 - x1, y2 - y1).normalized();
    s.lineWidth = 1.2;
    return s;
}
} // namespace

Shape* clsExcel::AddLine(int n, double x1, double y1, double x2, double y2) { return addShape(n, LineShape(x1, y1, x2, y2, 1.2)); }
Shape* clsExcel::AddLightLine(int n, double x1, double y1, double x2, double y2) {
    return addShape(n, LineShape(x1, y1, x2, y2, 0.75));
}
Shape* clsExcel::AddRectangle(int n, double x1, double y1, double x2, double y2) {
    return addShape(n, BoxShape(Shape::Rectangle, x1, y1, x2, y2));
}
Shape* clsExcel::AddEllipse(int n, double x1, double y1, double x2, double y2) {
    return addShape(n, BoxShape(Shape::Ellipse, x1, y1, x2, y2));
}

Shape* clsExcel::AddArc(int SheetNumber, double nLeftRect, double nTopRect, double nRightRect, double nBottomRect,
                        double nXStartArc, double nYStartArc, double nXEndArc, double nYEndArc) {
    // The start and end points do not set the exact angles; comparing them only chooses which
    // quarter is drawn. The box is half the given rectangle in each direction: for 100 to 140
    // across and 50 to 70 down, left is 119, width 20 and height 10.
    const double dx = std::abs(nXStartArc - nXEndArc), dy = std::abs(nYStartArc - nYEndArc);
    const double left = (nLeftRect + nRightRect - 2) / 2;
    const double width = std::abs(nRightRect - nLeftRect) / 2, height = std::abs(nBottomRect - nTopRect) / 2;
    Shape arc;
    arc.kind = Shape::Arc;
    arc.lineWidth = 1.2;
    // Mainly horizontal movement comes here and flips by the order of the x values; equal
    // distances go to the other branch.
    if (dy < dx) {
        arc.box = QRectF(left, nTopRect, width, height);
        arc.adjust1 = 180;
        arc.flipV = nXStartArc < nXEndArc;
    } else {
        arc.box = QRectF(left, nTopRect - 1, width, height);
        arc.adjust2 = -90;
        if (nYStartArc < nYEndArc) {
            arc.flipH = true;
            // The mirrored arc belongs on the other side of the middle, so its box moves left by
            // its own width, from 119 to 99 in the example above.
            arc.box.moveLeft(arc.box.left() - width);
        }
    }
    return addShape(SheetNumber, arc);
}

Shape* clsExcel::AddText(int SheetNumber, double BeginX, double BeginY, const QString& strText) {
    Shape text;
    text.kind = Shape::TextBox;
    // The box has a fixed size whatever the length of the text; the caller can widen it through
    // the pointer returned.
    text.box = QRectF(BeginX, BeginY, 25.5, 10.5);
    text.text = strText;
    text.fontSize = 9;
    text.textColor = PaletteColor(5);
    text.fillColor = QColor(Qt::white);
    text.transparency = 0.5;
    text.lineVisible = false;
    return addShape(SheetNumber, text);
}

void clsExcel::MergeCellsEx(int SheetNumber, const QString& ColumnStart, int RowStart, const QString& ColumnEnd,
                            int RowEnd) {
    Worksheet* s = sheet(SheetNumber);
    const int a = ColumnNumber(ColumnStart), b = ColumnNumber(ColumnEnd);
    if (!s || !a || !b || RowStart < 1 || RowEnd < 1) return;
    s->merge(QRect(QPoint(std::min(a, b), std::min(RowStart, RowEnd)), QPoint(std::max(a, b), std::max(RowStart, RowEnd))));
    m_changed = true;
}

void clsExcel::MergeCells(int SheetNumber, int ColumnStart, int RowStart, int ColumnEnd, int RowEnd) {
    MergeCellsEx(SheetNumber, ColumnName(ColumnStart), RowStart, ColumnName(ColumnEnd), RowEnd);
}

void clsExcel::SetCell(int SheetNumber, const QString& Row, int Column, const QVariant& vData) {
    Worksheet* s = sheet(SheetNumber);
    bool ok = false;
    // The row comes as text here: " 12 " is row 12, while "3a" or an empty text leaves the sheet
    // unchanged.
    const int row = Row.trimmed().toInt(&ok);
    if (!s || !ok || row < 1 || row > 1048576 || ColumnName(Column).isEmpty()) return;
    s->setValue(row, Column, vData);
    m_changed = true;
}

void clsExcel::SetCellText(int SheetNumber, int RowStart, int ColumnStart, int RowEnd, int ColumnEnd, const QVariant& vData) {
    Worksheet* s = sheet(SheetNumber);
    if (!s || ColumnName(ColumnStart).isEmpty() || ColumnName(ColumnEnd).isEmpty() || RowStart < 1 || RowEnd < 1) return;
    for (int r = std::min(RowStart, RowEnd); r <= std::max(RowStart, RowEnd); ++r)
        for (int c = std::min(ColumnStart, ColumnEnd); c <= std::max(ColumnStart, ColumnEnd); ++c) s->setValue(r, c, vData);
    m_changed = true;
}

void clsExcel::setBlockState(int SheetNumber, const QRect& block, int hAlign, bool wrap) {
    Worksheet* s = sheet(SheetNumber);
    if (!s || !block.isValid()) return;
    for (int r = block.top(); r <= block.bottom(); ++r)
        for (int c = block.left(); c <= block.right(); ++c) {
            // at() adds cells that are missing, so blank cells get the format too. A very large
            // block therefore fills the sheet with cells.
            CellFormat& f = s->at(r, c).format;
            f.vAlign = 2, f.hAlign = hAlign, f.wrap = wrap;
        }
    m_changed = true;
}

void clsExcel::SetCellStateEx(int SheetNumber, int RowStart, int ColStart, int RowEnd, int ColEnd, int Alignment,
                              bool IsWordWrap) {
    SetCellState(SheetNumber, RowStart, ColumnName(ColStart), RowEnd, ColumnName(ColEnd), Alignment, IsWordWrap);
}

void clsExcel::SetCellState(int SheetNumber, int RowStart, const QString& ColKeyStart, int RowEnd,
                            const QString& ColKeyEnd, int Alignment, bool IsWordWrap) {
    // Joins the parts into one address, "B2:D5" for columns B to D and rows 2 to 5, and leaves
    // checking it to ParseRangeRef(); an invalid block is then ignored.
    const QRect block = ParseRangeRef(ColKeyStart + QString::number(RowStart) + u':' + ColKeyEnd + QString::number(RowEnd));
    setBlockState(SheetNumber, block, Alignment == 1 ? 1 : Alignment == 4 ? 2 : 3, IsWordWrap);
}

bool clsExcel::IsRowHidden(int SheetNumber, int lRow) const {
    const Worksheet* s = sheet(SheetNumber);
    return s && s->hiddenRows.contains(lRow);
}

void clsExcel::SetCellColorEx(int SheetNumber, int RowStart, int ColStart, int RowEnd, int ColEnd, int ColorIndex) {
    SetCellColor(SheetNumber, RowStart, ColumnName(ColStart), RowEnd, ColumnName(ColEnd), ColorIndex);
}

void clsExcel::SetCellColor(int SheetNumber, int RowStart, const QString& ColKeyStart, int RowEnd,
                            const QString& ColKeyEnd, int ColorIndex) {
    Worksheet* s = sheet(SheetNumber);
    const QRect block = ParseRangeRef(ColKeyStart + QString::number(RowStart) + u':' + ColKeyEnd + QString::number(RowEnd));
    // An index without a palette colour is refused; kColorNone is let through because it means
    // clearing.
    if (!s || !block.isValid() || (ColorIndex != kColorNone && !PaletteColor(ColorIndex).isValid())) return;
    // Blank cells must exist to take a colour, so they are added first, but only up to a million;
    // in a larger block just the existing cells are coloured. The 64-bit product matters: 1048576
    // rows by 16384 columns would overflow an int.
    if (ColorIndex != kColorNone && qint64(block.width()) * block.height() <= 1000000)
        for (int r = block.top(); r <= block.bottom(); ++r)
            for (int c = block.left(); c <= block.right(); ++c) s->at(r, c);
    // Clearing touches only the cells there are: a whole grid's block is not filled with empty cells.
    for (auto it = s->cells().lower_bound({block.top(), 0}); it != s->cells().end() && it->first.first <= block.bottom(); ++it)
        if (it->first.second >= block.left() && it->first.second <= block.right()) {
            CellFormat& f = s->at(it->first.first, it->first.second).format;
            f.fillColor = PaletteColor(ColorIndex);
            // Any font colour set earlier goes with the change of fill, also when clearing.
            f.fontColor = QColor();
        }
    m_changed = true;
}

double clsExcel::columnPoints(const Worksheet& s, int col) const {
    if (s.hiddenCols.contains(col)) return 0;
    const double chars = s.colWidths.value(col, kDefaultColChars);
    // Seven pixels a character and five of padding: 8.43 characters give 64.01, rounded to 64
    // pixels, and at 0.75 points a pixel that is 48 points. Below one character the width shrinks
    // evenly to zero; both formulas give 12 pixels at exactly one.
    const double pixels = chars < 1 ? chars * 12 : std::round(chars * 7 + 5);
    return pixels * 0.75;
}

double clsExcel::rowPoints(const Worksheet& s, int row) const {
    return s.hiddenRows.contains(row) ? 0 : s.rowHeights.value(row, kDefaultRowPoints);
}

// Position and size of a cell in points from the sheet's top left corner, found by adding up what
// lies before it; hidden rows and columns count as zero. With default sizes C3 starts at 96, 30
// and measures 48 by 15. The time grows with the row number.
QRectF clsExcel::cellBox(int SheetNumber, const QString& Column, int Row) const {
    const Worksheet& s = sheetOrRaise(SheetNumber);
    const int col = ColumnNumber(Column);
    if (!col || Row < 1 || Row > 1048576) throw vb::VbError(1004, QStringLiteral("无效的单元格地址：") + Column + QString::number(Row));
    double left = 0, top = 0;
    for (int c = 1; c < col; ++c) left += columnPoints(s, c);
    for (int r = 1; r < Row; ++r) top += rowPoints(s, r);
    return QRectF(left, top, columnPoints(s, col), rowPoints(s, Row));
}

double clsExcel::GetCellLeft(int n, const QString& c, int r) const { return cellBox(n, c, r).left(); }
double clsExcel::GetCellTop(int n, const QString& c, int r) const { return cellBox(n, c, r).top(); }
double clsExcel::GetCellRight(int n, const QString& c, int r) const { return cellBox(n, c, r).right(); }
double clsExcel::GetCellBottom(int n, const QString& c, int r) const { return cellBox(n, c, r).bottom(); }
// A column number out of range has an empty name, so these forms end in error 1004 from cellBox().
double clsExcel::GetCellLeftByColumn(int n, int c, int r) const { return GetCellLeft(n, ColumnName(c), r); }
double clsExcel::GetCellTopByColumn(int n, int c, int r) const { return GetCellTop(n, ColumnName(c), r); }
double clsExcel::GetCellRightByColumn(int n, int c, int r) const { return GetCellRight(n, ColumnName(c), r); }
double clsExcel::GetCellBottomByColumn(int n, int c, int r) const { return GetCellBottom(n, ColumnName(c), r); }

namespace {
// Makes the key forms return 0 where the others throw, for an unknown key as for a bad row. Zero
// is also the true left edge of column A, so a caller cannot tell the two apart.
template <class F> double GuardedByKey(int col, F&& f) {
    if (!col) return 0;
    try {
        return f(col);
    } catch (const std::exception&) {
        return 0;
    }
}
} // namespace

double clsExcel::GetCellLeftByKey(int n, const QString& key, int r) const {
    return GuardedByKey(keyColumn(n, key), [&](int c) { return GetCellLeftByColumn(n, c, r); });
}
double clsExcel::GetCellTopByKey(int n, const QString& key, int r) const {
    return GuardedByKey(keyColumn(n, key), [&](int c) { return GetCellTopByColumn(n, c, r); });
}
double clsExcel::GetCellRightByKey(int n, const QString& key, int r) const {
    return GuardedByKey(keyColumn(n, key), [&](int c) { return GetCellRightByColumn(n, c, r); });
}
double clsExcel::GetCellBottomByKey(int n, const QString& key, int r) const {
    return GuardedByKey(keyColumn(n, key), [&](int c) { return GetCellBottomByColumn(n, c, r); });
}

} // namespace voffice
