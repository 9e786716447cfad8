#pragma once
// A workbook in memory: sheets of typed cells with formats, merged ranges, names, column widths and
// row heights, hidden rows and columns, page breaks, margins and drawn shapes. Rows and columns are
// 1-based, as the callers count them. The file formats (.xlsx, .xls, CSV) read into and write from it.
#include <QColor>
#include <QDateTime>
#include <QMap>
#include <QRect>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <deque>
#include <map>
#include <memory>
#include <vector>

namespace voffice {

// Colour indexes of the standard 56-colour palette; these two mean "none" and "automatic".
constexpr int kColorNone = -4142;
constexpr int kColorAutomatic = -4105;
// The RGB of palette index 1..56; an invalid colour for any other index.
QColor PaletteColor(int index);
// The palette index nearest to a colour (1..56).
int NearestPaletteIndex(const QColor& color);

// Column letters: 1 A, 26 Z, 27 AA, 16384 XFD; empty outside 1..16384.
QString ColumnName(int col);
// The column number of letters ("AA" 27), 0 when they are none.
int ColumnNumber(const QString& letters);
// "B3" → row 3, col 2; false for a text that is no cell address ("$B$3" is accepted).
bool ParseCellRef(QStringView ref, int* row, int* col);
bool ParseCellRef(QLatin1StringView ref, int* row, int* col);
// "A1:C4" → the range (a single cell gives a 1×1 range); an invalid QRect when it is none.
// x is the column and y the row.
QRect ParseRangeRef(const QString& ref);
QString RangeRef(const QRect& range);

struct CellFormat {
    bool bold = false;
    bool italic = false;
    bool underline = false;
    QString fontName;      // empty: the workbook default
    double fontSize = 0;   // points, 0: the default
    QColor fontColor;      // invalid: automatic
    QColor fillColor;      // invalid: no fill
    QString numberFormat;  // empty: General
    int hAlign = 0;        // 0 general, 1 left, 2 centre, 3 right, 4 justify
    int vAlign = 0;        // 0 bottom, 1 top, 2 centre
    bool wrap = false;
    int border = 0;        // 0 none, 1 thin on every side
    bool operator==(const CellFormat&) const = default;
    bool isDefault() const { return *this == CellFormat(); }
};

struct Cell {
    QVariant value;   // invalid: empty; QString, double, qint64, bool, QDate or QDateTime
    QString formula;  // without the leading "=", empty for none
    CellFormat format;
    bool error = false; // value is a formula's error text such as "#DIV/0!", no real value
};

// A drawn shape (line, rectangle, ellipse or text box) placed by points from the sheet's top left.
struct Shape {
    enum Kind { Line, Rectangle, Ellipse, TextBox, Arc };
    Kind kind = Rectangle;
    QString name;
    QRectF box; // points
    QColor lineColor = Qt::black;
    QColor fillColor; // invalid: not filled
    double lineWidth = 0.75;
    QString text;
    double fontSize = 0;   // text: points, 0 the default
    QColor textColor;      // text: invalid is black
    double transparency = 0; // fill: 0 opaque, 1 clear
    bool lineVisible = true;
    bool flipH = false, flipV = false;
    double adjust1 = 0, adjust2 = 0; // an arc's start and sweep adjustments (degrees)
};

struct Margins {
    // Inches, as the page set-up counts them.
    double left = 0.7, right = 0.7, top = 0.75, bottom = 0.75, header = 0.3, footer = 0.3;
    bool operator==(const Margins&) const = default;
};

class Worksheet {
public:
    explicit Worksheet(QString name = QStringLiteral("Sheet1")) : name(std::move(name)) {}
    QString name;

    const Cell* cell(int row, int col) const;
    Cell& at(int row, int col); // made when missing
    QVariant value(int row, int col) const;
    QString text(int row, int col) const; // the value as text, empty when none
    void setValue(int row, int col, const QVariant& value);
    void clearCell(int row, int col);
    // The used range: last row and column holding a cell (0 when the sheet is empty).
    int maxRow() const;
    int maxCol() const;
    const std::map<std::pair<int, int>, Cell>& cells() const { return m_cells; }

    QMap<int, double> colWidths;  // characters of the default font
    QMap<int, double> rowHeights; // points
    QSet<int> hiddenRows, hiddenCols;
    std::vector<QRect> merges;    // x column, y row
    std::vector<int> rowBreaks;   // a page starts at each of these rows
    std::vector<int> colBreaks;   // and at each of these columns
    Margins margins;
    bool landscape = false;
    std::deque<Shape> shapes; // a shape's address stays while others are added

    // Merges a range (a range overlapping an existing merge replaces it); a 1×1 range unmerges.
    void merge(const QRect& range);
    void unmerge(const QRect& range);
    // The merged range holding a cell, invalid when none.
    QRect mergeAt(int row, int col) const;

private:
    std::map<std::pair<int, int>, Cell> m_cells; // (row, col)
};

class Workbook {
public:
    Workbook() = default;
    std::vector<std::unique_ptr<Worksheet>> sheets;
    // Defined names: name → reference such as "Sheet1!$A$1:$B$3".
    QMap<QString, QString> names;

    int sheetCount() const { return int(sheets.size()); }
    Worksheet* sheet(int index1); // 1-based; null outside
    const Worksheet* sheet(int index1) const;
    Worksheet* sheetByName(const QString& name); // without regard to letter case
    Worksheet& addSheet(const QString& name = QString()); // a free "SheetN" when empty
    void clear(); // no sheets, no names
};

// What the readers take in at most: a crafted file of a few kilobytes can inflate to gigabytes or
// name a cell a million rows down. Real workbooks stay far below these.
struct ReadLimits {
    static constexpr qint64 kZipPartBytes = 128LL << 20;  // one part of a zipped file, inflated
    static constexpr qint64 kZipTotalBytes = 384LL << 20; // all parts of it together
    static constexpr qint64 kFileBytes = 128LL << 20;     // a CSV or .xls file as it is on disk
    static constexpr qint64 kCells = 3'000'000;           // cells of a whole workbook
    static constexpr int kCellText = 32767;               // characters of one cell, as spreadsheets allow
    static constexpr int kStyles = 65536;                 // formats, fonts, fills and column ranges each
};
// "文件太大，…" with what went over which limit.
QString TooBigText(const QString& what);
// Whether a grid of rows × columns made of a sheet stays within the cells a workbook may hold: a
// few cells far apart span millions. The refusal says which rows ("有数据的", "用到的") were counted.
bool GridFits(const Worksheet& sheet, qint64 rows, qint64 cols, const QString& counted, QString* error);

// Converts between a date-time and the spreadsheet's serial day number (1900 system).
double ToSerial(const QDateTime& dt);
QDateTime FromSerial(double serial);

} // namespace voffice
