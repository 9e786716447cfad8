#pragma once
// Cell formulas of the report control. The language (see FORMAT.md): numbers, "texts", cell
// references (A1, $B$2, AA10) and ranges (A1:C4; a range ending at row 0, D5:D0, runs to the last
// filled row above the formula's cell), the operators & + - * / ^ = <> < > <= >= and brackets, and
// the functions of FunctionNames(). A failed formula gives "#错误".
#include <QRect>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>

namespace vrpt {

inline const QString kFormulaError = QStringLiteral("#错误");

struct FormulaContext {
    int row = 0, col = 0; // the formula's own cell
    // The shown text of a cell (formulas already computed); empty outside the sheet.
    std::function<QString(int row, int col)> cellText;
    // The last row at or above `row` whose cell in `col` is filled, 0 when none.
    std::function<int(int col, int row)> lastFilledAbove;
    int page = 1, maxPage = 1;
    // The sum of a detail field over the records printed on this page.
    std::function<double(const QString& field)> pageSum;
};

struct FormulaResult {
    QVariant value; // a double or a QString
    bool ok = true;
    QString error;  // why it failed
    QString text() const;
};

FormulaResult EvaluateFormula(const QString& formula, const FormulaContext& ctx);
// Whether the formula's value depends on the page it is printed on (Page, MaxPage, FieldPageCount).
bool FormulaUsesPage(const QString& formula);
// Rewrites every reference and range of a formula outside its texts: map gets the rectangle (x column,
// y row; a single cell is 1×1) and whether it was written as a range, and gives the new rectangle.
QString MapFormulaRefs(const QString& formula, const std::function<QRect(const QRect&, bool)>& map);

// A number as the sheet shows it without a format: whole numbers without decimals.
QString NumberText(double v);
// Reads a cell text as a number (blanks and thousands separators allowed).
bool TextToNumber(const QString& text, double* v);

// Functions added by later layers (such as MoneyToChinese); names are matched without regard to case.
using ReportFunction = std::function<QVariant(const QVariantList& args)>;
void RegisterReportFunction(const QString& name, ReportFunction fn);
// The function dialog's list, built-in and registered.
QStringList FunctionNames();

} // namespace vrpt
