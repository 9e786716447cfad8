// The grid's own save to a workbook and to comma text, the export file names and the placement of
// one column's values, read back by our readers and by LibreOffice.
#include "io/dlg_export.h"
#include "io/export_entry.h"
#include "io/grid_save.h"
#include "office/soffice_convert.h"
#include "platform/grid/flex_grid.h"
#include "platform/office/csv_file.h"
#include "platform/office/xlsx_reader.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A list as the record windows show one: a fixed header row and a fixed row-number column, a
// numeric, a code, a date and a hidden column, and a hidden row.
std::unique_ptr<vgrid::FlexGrid> SampleListGrid() {
    auto g = std::make_unique<vgrid::FlexGrid>();
    // Row 0 is the header, so the data rows are 1 to 4. With row 3 and column 5 hidden below, a
    // save should hold four rows of five columns.
    g->SetRows(5);
    g->SetCols(6);
    g->SetFixedRows(1);
    g->SetFixedCols(1);
    const char* keys[] = {"", "Name", "Price", "Code", "BuyDate", "Secret"};
    const char* heads[] = {"", "设备名称", "原值", "编号", "购置日期", "密码"};
    for (int c = 0; c < 6; ++c) {
        g->SetColKey(c, QString::fromLatin1(keys[c]));
        g->SetTextMatrix(0, c, QString::fromUtf8(heads[c]));
    }
    // Only the price and date columns get a type. The code column has none, so the save must judge
    // each of its cells by its text: "12" becomes a number while "007" stays text.
    g->SetColDataType(2, vgrid::DataType::Double);
    g->SetColDataType(4, vgrid::DataType::Date);
    g->SetColHidden(5, true);
    // Each entry holds the texts of columns 1 to 5, so grid row r and column c read rows[r - 1][c
    // - 1]. Column 0 gets its row number in the loop.
    const char* rows[][5] = {{"数控车床", "1,234.5", "007", "2026-12-11", "x1"},
                             {"=HYPERLINK(\"http://x\")", "-3", "12", "", "x2"},
                             {"隐藏行", "9", "9", "", "x3"},
                             {"锅炉,蒸汽", "", "A-1", "2025-01-02 08:30:00", "x4"}};
    for (int r = 1; r < 5; ++r) {
        g->SetTextMatrix(r, 0, QString::number(r));
        for (int c = 1; c < 6; ++c) g->SetTextMatrix(r, c, QString::fromUtf8(rows[r - 1][c - 1]));
    }
    g->SetRowHidden(3, true);
    // Sizes are in twips: at 15 to a pixel the width is 160 pixels, and at 20 to a point the
    // height below is 20 points.
    g->SetColWidth(1, 2400);
    g->SetRowHeight(1, 400);
    return g;
}

} // namespace

TEST(GridSave, WorkbookHoldsTheVisibleCellsTyped) {
    QTemporaryDir dir;
    auto g = SampleListGrid();
    const QString path = dir.filePath(QStringLiteral("list.xlsx"));
    QString error;
    ASSERT_TRUE(mdlIO::SaveGridXlsx(*g, path, &error)) << error.toStdString();
    voffice::Workbook book;
    ASSERT_TRUE(voffice::ReadXlsx(path, book, &error)) << error.toStdString();
    // The sheet belongs to the book, so the book must outlive this reference. Sheets, rows and
    // columns count from 1 here, while the grid counts from 0: grid cell (0, 1) is read at (1, 2).
    const voffice::Worksheet& s = *book.sheet(1);
    EXPECT_EQ(s.maxRow(), 4) << "the hidden row is left out";
    EXPECT_EQ(s.maxCol(), 5) << "the hidden column is left out";
    // The fixed row-number column stands first, as the grid shows it.
    EXPECT_EQ(s.text(2, 1), QStringLiteral("1"));
    // Grid row 3 is skipped and the rows below move up, so grid row 4 lands in sheet row 4 and
    // still carries its own number.
    EXPECT_EQ(s.text(4, 1), QStringLiteral("4"));
    EXPECT_EQ(s.text(1, 2), QStringLiteral("设备名称"));
    EXPECT_TRUE(s.cell(1, 2)->format.bold);
    EXPECT_EQ(s.text(2, 2), QStringLiteral("数控车床"));
    EXPECT_EQ(s.value(2, 3).typeId(), QMetaType::Double);
    EXPECT_DOUBLE_EQ(s.value(2, 3).toDouble(), 1234.5);
    EXPECT_EQ(s.value(2, 4).toString(), QStringLiteral("007")) << "a code keeps its zeros";
    EXPECT_EQ(s.value(3, 4).typeId(), QMetaType::Double);
    EXPECT_EQ(s.value(2, 5).toDateTime(), QDateTime(QDate(2026, 12, 11), QTime(0, 0)));
    EXPECT_EQ(s.value(4, 5).toDateTime(), QDateTime(QDate(2025, 1, 2), QTime(8, 30)));
    EXPECT_EQ(s.value(3, 2).toString(), QStringLiteral("=HYPERLINK(\"http://x\")")) << "text, not a formula";
    EXPECT_TRUE(s.cell(3, 2)->formula.isEmpty());
    EXPECT_EQ(s.text(4, 2), QStringLiteral("锅炉,蒸汽"));
    // The lookup can give no cell, so only those present are checked for a fill.
    for (int r = 1; r <= 4; ++r)
        for (int c = 1; c <= 5; ++c)
            if (const auto* cell = s.cell(r, c)) {
                EXPECT_FALSE(cell->format.fillColor.isValid()) << r << "," << c;
            }
    // The key is the sheet column, so 2 is the grid's column 1. Its 160 pixels less 5 of padding,
    // at 7 pixels a character, make about 22.14 characters.
    EXPECT_NEAR(s.colWidths.value(2), (2400 / 15.0 - 5) / 7.0, 0.2);
    EXPECT_NEAR(s.rowHeights.value(2), 20, 0.01) << "data rows take the first data row's height";
}

TEST(GridSave, WithoutTidyingTheSizesStayDefault) {
    QTemporaryDir dir;
    auto g = SampleListGrid();
    const QString path = dir.filePath(QStringLiteral("plain.xlsx"));
    // The error pointer may be null. The last argument turns the tidying off; the typing of the
    // values must not depend on it, as the price below shows.
    ASSERT_TRUE(mdlIO::SaveGridXlsx(*g, path, nullptr, false));
    voffice::Workbook book;
    ASSERT_TRUE(voffice::ReadXlsx(path, book));
    EXPECT_TRUE(book.sheet(1)->colWidths.isEmpty());
    EXPECT_TRUE(book.sheet(1)->rowHeights.isEmpty());
    EXPECT_DOUBLE_EQ(book.sheet(1)->value(2, 3).toDouble(), 1234.5);
}

TEST(GridSave, CommaTextHoldsTheVisibleCells) {
    QTemporaryDir dir;
    auto g = SampleListGrid();
    const QString path = dir.filePath(QStringLiteral("list.csv"));
    ASSERT_TRUE(mdlIO::SaveGridCsv(*g, path));
    QList<QStringList> rows;
    ASSERT_TRUE(voffice::ReadCsv(path, rows));
    // This has to stop the test on failure, since the rows are indexed up to 3 below.
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(rows[0], (QStringList{QString(), QStringLiteral("设备名称"), QStringLiteral("原值"), QStringLiteral("编号"),
                                    QStringLiteral("购置日期")}));
    EXPECT_EQ(rows[1].value(0), QStringLiteral("1")) << "the row number";
    EXPECT_EQ(rows[3].value(0), QStringLiteral("4"));
    EXPECT_EQ(rows[1].value(3), QStringLiteral("007"));
    // Text starting with an equals sign gets an apostrophe in front, so that a spreadsheet program
    // does not calculate it. The -3 in the next field is a plain number and gets none.
    EXPECT_EQ(rows[2].value(1), QStringLiteral("'=HYPERLINK(\"http://x\")"));
    EXPECT_EQ(rows[2].value(2), QStringLiteral("-3"));
    EXPECT_EQ(rows[3].value(1), QStringLiteral("锅炉,蒸汽"));
}

TEST(GridSave, FailedSaveKeepsTheOldFileAndSaysWhy) {
    QTemporaryDir dir;
    auto g = SampleListGrid();
    QString error;
    // The folder is never created, so the target cannot be opened for writing.
    EXPECT_FALSE(mdlIO::SaveGridXlsx(*g, dir.filePath(QStringLiteral("nofolder/a.xlsx")), &error));
    EXPECT_FALSE(error.isEmpty());
    // Without this the second check could pass on the message left by the first save.
    error.clear();
    EXPECT_FALSE(mdlIO::SaveGridCsv(*g, dir.filePath(QStringLiteral("nofolder/a.csv")), &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST(GridSave, TypedCellValues) {
    namespace DT = vgrid::DataType;
    struct Case {
        const char* text;
        int type;
        QVariant expected;
    };
    // An untyped cell turns into a number only when its text is written plainly: no exponent, no
    // thousands separator, no needless leading zero, and digits on both sides of a point. Fifteen
    // digits still convert and sixteen stay text; ten decimals convert and eleven stay text. A
    // declared type is more lenient, so "1,234" is a number as Currency, but an impossible date
    // stays as typed and an empty text gives an invalid variant.
    const Case cases[] = {
        {"12", DT::Auto, 12.0},         {"-0.5", DT::Auto, -0.5},         {"007", DT::Auto, QStringLiteral("007")},
        {"1e5", DT::Auto, QStringLiteral("1e5")},                          {"1,234", DT::Auto, QStringLiteral("1,234")},
        {"1,234", DT::Currency, 1234.0}, {"12", DT::String, QStringLiteral("12")},
        {"1234567890123456", DT::Auto, QStringLiteral("1234567890123456")}, // an ID card number keeps its digits
        {"-1", DT::Boolean, true},      {"否", DT::Boolean, false},       {"", DT::Double, QVariant()},
        {"2026-02-30", DT::Date, QStringLiteral("2026-02-30")},
        {"0", DT::Auto, 0.0},           {"0.25", DT::Auto, 0.25},         {" 12 ", DT::Auto, 12.0},
        {"123456789012345", DT::Auto, 123456789012345.0},                 {"1.", DT::Auto, QStringLiteral("1.")},
        {".5", DT::Auto, QStringLiteral(".5")},                            {"-", DT::Auto, QStringLiteral("-")},
        {"1.2.3", DT::Auto, QStringLiteral("1.2.3")},                      {"--1", DT::Auto, QStringLiteral("--1")},
        {"1.1234567891", DT::Auto, 1.1234567891}, {"1.12345678912", DT::Auto, QStringLiteral("1.12345678912")},
        {"-00.5", DT::Auto, QStringLiteral("-00.5")},
    };
    for (const Case& c : cases) {
        const QVariant v = mdlIO::TypedCellValue(QString::fromUtf8(c.text), c.type);
        // QVariant can call values of different numeric types equal, so the type needs its own
        // check.
        EXPECT_EQ(v.typeId(), c.expected.typeId()) << c.text;
        EXPECT_EQ(v, c.expected) << c.text;
    }
}

TEST(ExportNames, TargetFileOfTheWizard) {
    struct Case {
        const char* folder;
        const char* name;
        long type;
        const char* expected;
    };
    // The name loses any folder part, with either kind of slash, then what follows its last dot,
    // and the type's extension is added: "a.b.c" gives "a.b.xlsx". By the same rule ".." keeps one
    // dot and becomes "..xlsx". Blanks are not trimmed, and an unknown type gives an empty path.
    const Case cases[] = {
        {"/out", "报表.txt", mdlIO::ExportExcel, "/out/报表.xlsx"},
        {"/out/", "a.b.c", mdlIO::ExportExcel, "/out/a.b.xlsx"},
        {"/out", "设备台帐20261211", mdlIO::ExportCsv, "/out/设备台帐20261211.csv"},
        {"/out", "x", mdlIO::ExportDbFile, "/out/x.db"},
        {"/out", "../../etc/passwd", mdlIO::ExportCsv, "/out/passwd.csv"},
        {"/out", "C:\\temp\\名单.xls", mdlIO::ExportExcel, "/out/名单.xlsx"},
        {"/out", ".xlsx", mdlIO::ExportExcel, "/out/.xlsx"},
        {"/out", "   ", mdlIO::ExportExcel, "/out/   .xlsx"},
        {"/out", "..", mdlIO::ExportExcel, "/out/..xlsx"},
        {"/out", "x", 7, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(mdlIO::ExportTargetPath(QString::fromUtf8(c.folder), QString::fromUtf8(c.name), c.type),
                  QString::fromUtf8(c.expected))
            << c.name;
}

TEST(ExportField, ValuesLaidNToARow) {
    // With 3 a row, values 1..7 fill A1, C1, E1, A2, C2, E2, A3.
    const std::pair<int, int> three[] = {{1, 1}, {1, 3}, {1, 5}, {2, 1}, {2, 3}, {2, 5}, {3, 1}};
    // The index counts from 0 and a free column follows each value: index 4 with 3 a row gives row
    // 4 / 3 + 1 = 2 and column 2 * (4 % 3) + 1 = 3.
    for (int i = 0; i < 7; ++i) {
        const auto p = mdlIO::FieldValuePlace(i, 3);
        EXPECT_EQ(std::make_pair(p.row, p.col), three[i]) << i;
    }
    // A count of 0 acts as 1, one value to a row, so it must not reach a division.
    for (int n : {0, 1}) EXPECT_EQ(mdlIO::FieldValuePlace(4, n).row, 5) << n;
    EXPECT_EQ(mdlIO::FieldValuePlace(4, -2).row, 3) << "a negative count wraps as its size";
    // The rows wrap after each grid row that is a multiple of n: from grid row 2 the first sheet row
    // takes two values, from grid row 0 the first value stands alone.
    struct From {
        int firstRow;
        std::pair<int, int> places[4];
    } const froms[] = {{2, {{1, 1}, {1, 3}, {2, 1}, {2, 3}}}, {0, {{1, 1}, {2, 1}, {2, 3}, {2, 5}}}};
    // From grid row 2, the values come from rows 2, 3, 4 and 5. Row 3 is a multiple of 3, so the
    // value of row 4 opens the second sheet row. Calls without a first row behave as if it were 1.
    for (const From& f : froms)
        for (int i = 0; i < 4; ++i) {
            const auto p = mdlIO::FieldValuePlace(i, 3, f.firstRow);
            EXPECT_EQ(std::make_pair(p.row, p.col), f.places[i]) << f.firstRow << " " << i;
        }
    EXPECT_EQ(mdlIO::FieldValuePlace(13, 14).col, 27) << "the 14th of a row lands in AA";

    QTemporaryDir dir;
    QStringList values;
    // Thirty values at 14 a row fill two rows and leave two values in a third, so a part-filled
    // last row is covered too.
    for (int i = 1; i <= 30; ++i) values << QStringLiteral("值%1").arg(i);
    const QString path = dir.filePath(QStringLiteral("field.xlsx"));
    ASSERT_TRUE(mdlIO::WriteFieldValues(values, 14, path));
    voffice::Workbook book;
    ASSERT_TRUE(voffice::ReadXlsx(path, book));
    const voffice::Worksheet& s = *book.sheet(1);
    for (int i = 0; i < 30; ++i) {
        const auto p = mdlIO::FieldValuePlace(i, 14);
        EXPECT_EQ(s.text(p.row, p.col), values[i]) << i;
    }
    // The loop takes its places from the same function as the test above, so these two checks pin
    // the cells on both sides of the row break by fixed numbers.
    EXPECT_EQ(s.text(1, 27), QStringLiteral("值14"));
    EXPECT_EQ(s.text(2, 1), QStringLiteral("值15"));
}

TEST(GridSave, LibreOfficeReadsTheListWorkbook) {
    VR_SKIP_WITHOUT_SOFFICE();
    QTemporaryDir dir;
    auto g = SampleListGrid();
    const QString path = dir.filePath(QStringLiteral("list.xlsx"));
    ASSERT_TRUE(mdlIO::SaveGridXlsx(*g, path));
    // The numbers in the filter text set the field separator, the text quote and the character
    // set, in that order; they must suit what ReadCsv expects.
    const QString csv = vrtest::SofficeConvert(path, QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76"),
                                               dir.path(), QStringLiteral("csv"));
    ASSERT_FALSE(csv.isEmpty());
    QList<QStringList> rows;
    ASSERT_TRUE(voffice::ReadCsv(csv, rows));
    ASSERT_GE(rows.size(), 4);
    EXPECT_EQ(rows[0].value(1), QStringLiteral("设备名称"));
    EXPECT_EQ(rows[1].value(0), QStringLiteral("1")) << "the row number";
    EXPECT_EQ(rows[1].value(1), QStringLiteral("数控车床"));
    // A cell stored as text would come out with its comma, so this shows that another program sees
    // a number too.
    EXPECT_EQ(rows[1].value(2), QStringLiteral("1234.5")) << "a number, not the text 1,234.5";
    EXPECT_EQ(rows[1].value(3), QStringLiteral("007"));
}
