#pragma once
// The sheet of the report control: one model for a template and for the report filled from it.
// Cells are (row, column) from 1. Sizes are pixels at 96 per inch; page margins are millimetres.
#include <QColor>
#include <QImage>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <vector>

namespace vrpt {

// Borders of a cell, as bits.
enum BorderSide { BorderLeft = 1, BorderTop = 2, BorderRight = 4, BorderBottom = 8, BorderAll = 15 };

// Number formats by kind: 0 none (the text as it stands), 1 plain number, 4 percentage, 5 number
// with thousands separators, 6 date (the cell's date pattern), 8 text.
enum NumberKind { NumNone = 0, NumPlain = 1, NumPercent = 4, NumThousands = 5, NumDate = 6, NumText = 8 };

// Line styles of borders: thin, medium, thick, dotted, dashed, dash-dot, dash-dot-dot.
enum LineStyle { LineThin = 0, LineMedium, LineThick, LineDot, LineDash, LineDashDot, LineDashDotDot, LineStyleCount };
// A diagonal line through a cell.
enum SlashKind { SlashNone = 0, SlashDown = 1, SlashUp = 2 };

struct RptCell {
    QString text;       // what the cell shows (in a template: the designed text)
    QString formula;    // without the leading "=", empty for none
    QString dataField;  // "main.Field" or "detail.Field" (a bare name is a detail field)
    int userValue = 0;
    QString userString;

    QString fontName;   // empty: the sheet's font
    double fontSize = 0; // points, 0: the sheet's size
    bool bold = false, italic = false, underline = false;
    int hAlign = 0;     // 0 general (numbers right, texts left), 1 left, 2 centre, 3 right
    int vAlign = 2;     // 1 top, 2 centre, 3 bottom
    bool wrap = false;
    QColor textColor;   // invalid: black
    QColor backColor;   // invalid: none
    int borders = 0;    // BorderSide bits
    int numberKind = NumNone;
    int decimals = 0;
    bool money = false; // drawn in digit columns (亿 … 分)
    bool moneyHead = false; // the heading of money columns: the digit names 亿 … 分
    QString dateFormat;  // the pattern of a date cell (NumDate), e.g. "yyyy-MM-dd"
    int borderStyle = LineThin;
    QColor borderColor;  // invalid: black
    int slash = SlashNone;
    QImage picture;     // a cell picture, drawn over the cell
    int pictureMode = 0; // 1 stretched over the cell, otherwise kept in proportion
    QString picturePath; // where the picture was loaded from (kept with the template)

    bool formatEquals(const RptCell& o) const;
    // The cell's looks without its contents.
    RptCell formatOnly() const;
    bool isEmpty() const;
};

struct RptPage {
    QString paper = QStringLiteral("A4"); // A3, A4, A5, B5, Letter, Legal
    bool landscape = false;
    double marginLeft = 15, marginTop = 15, marginRight = 15, marginBottom = 15; // mm
    int fixedHeaderRows = 0;   // repeated at the top of every page
    int detailRowsPerPage = 0; // body rows per page; 0: as many as the paper holds
    int footerRows = 0;        // the last rows of the sheet, at the foot of every page
    int preFooterRows = 0;     // the rows above the footer, on every page above it
    bool operator==(const RptPage&) const = default;
};

// A picture floating over the sheet, anchored at a cell with an offset in pixels.
struct RptFloatPicture {
    int row = 1, col = 1;
    double x = 0, y = 0, width = 0, height = 0;
    QImage image;
};

// A chart over the sheet: its data are the numbers of a range (series by column, categories by row).
struct RptChart {
    int row = 1, col = 1;
    double width = 320, height = 200;
    int kind = 0; // 0 bars, 1 lines, 2 pie
    QString title;
    QRect range;  // x column, y row
};

// A list the template reads itself through the database source: the chosen columns of a table or
// view, the rows whose linkField equals the main record's mainField (all rows when linkField is
// empty). Its fields are bound as "name.Column".
struct RptQuery {
    QString name;
    QString table;
    QStringList columns;
    QString linkField, mainField;
    bool operator==(const RptQuery&) const = default;
};

class RptSheet {
public:
    RptSheet(int rows = 0, int cols = 0) { resize(rows, cols); }

    int rowCount() const { return m_rows; }
    int colCount() const { return m_cols; }
    void resize(int rows, int cols);
    bool valid(int row, int col) const { return row >= 1 && col >= 1 && row <= m_rows && col <= m_cols; }
    RptCell& at(int row, int col) { return m_cells[size_t(row - 1) * m_cols + (col - 1)]; }
    const RptCell& at(int row, int col) const { return m_cells[size_t(row - 1) * m_cols + (col - 1)]; }
    const RptCell* cell(int row, int col) const { return valid(row, col) ? &at(row, col) : nullptr; }

    // Inserts count rows before row (rowCount() + 1 appends); a new row copies the formats of `like`
    // when it is a row of the sheet. Merges and floating objects below move down.
    void insertRows(int row, int count, int like = 0);
    void removeRows(int row, int count);
    // Moves the cells of columns c1..c2 from row on down by count rows (rows are added at the end).
    void shiftCellsDown(int row, int c1, int c2, int count);
    // Moves the cells of columns c1..c2 below row + count - 1 up by count rows; the freed cells at
    // the foot are emptied.
    void shiftCellsUp(int row, int c1, int c2, int count);
    // Inserts count columns before col (formats of `like` copied when it is a column of the sheet);
    // removes count columns from col. Merges, pictures and charts follow.
    void insertColumns(int col, int count, int like = 0);
    void removeColumns(int col, int count);

    double colWidth(int col) const;
    void setColWidth(int col, double px);
    double rowHeight(int row) const;
    void setRowHeight(int row, double px);

    // Merged ranges (x column, y row). Merging a range replaces the merges it overlaps.
    const std::vector<QRect>& merges() const { return m_merges; }
    void merge(const QRect& range);
    QRect mergeAt(int row, int col) const;

    // A TrueType font: PDFs made with it keep their texts searchable and copyable.
    QString defaultFont = QStringLiteral("Droid Sans Fallback");
    double defaultFontSize = 10;
    double defaultColWidth = 72;
    double defaultRowHeight = 24;
    RptPage page;
    bool isTemplate = true;
    std::vector<RptFloatPicture> pictures;
    std::vector<RptChart> charts;
    std::vector<RptQuery> queries;

    // After filling: the detail record each row shows (-1 for rows that show none).
    std::vector<int> rowRecord;

    bool operator==(const RptSheet& o) const;

private:
    int m_rows = 0, m_cols = 0;
    std::vector<RptCell> m_cells;
    std::vector<double> m_colWidths;  // 0: the default
    std::vector<double> m_rowHeights; // 0: the default
    std::vector<QRect> m_merges;
};

// Column letters: 1 A, 26 Z, 27 AA.
QString ColumnLetters(int col);
int ColumnFromLetters(const QString& letters);

} // namespace vrpt
