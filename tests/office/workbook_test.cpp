// Workbooks written with our writer and read back by our reader and by LibreOffice; CSV rules.
#include "office/soffice_convert.h"
#include "platform/office/csv_file.h"
#include "platform/office/xlsx_reader.h"
#include "platform/office/xlsx_writer.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace voffice;

namespace {

// Writes workbooks and CSV files to a temporary directory and compares what comes back through the
// project's own readers, as raw bytes, or after a trip through LibreOffice. Tests of cell
// addresses, palette colours and CSV quoting need no file at all. FileBytes and PutBytes go round
// the readers and writers, so a test can plant content or see what is really on disk. FileBytes
// gives empty bytes both for an empty file and for one it cannot open, so it is compared with
// content that is not empty.
QByteArray FileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The ASSERT leaves only this function: after a failed open the calling test goes on, with the
// failure recorded. The file is closed on return, so callers can read it at once.
void PutBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

} // namespace

TEST(WorkbookColumns, LettersBothWays) {
    // The letters count in base 26 without a zero, so the steps are at 26/27 and 702/703. XFD is
    // 24*676 + 6*26 + 4 = 16384, the last column.
    const std::vector<std::pair<int, const char*>> cases = {
        {1, "A"}, {26, "Z"}, {27, "AA"}, {28, "AB"}, {52, "AZ"}, {53, "BA"}, {702, "ZZ"}, {703, "AAA"}, {16384, "XFD"}};
    for (const auto& [n, letters] : cases) {
        EXPECT_EQ(ColumnName(n), QString::fromLatin1(letters)) << n;
        EXPECT_EQ(ColumnNumber(QString::fromLatin1(letters)), n) << letters;
        EXPECT_EQ(ColumnNumber(QString::fromLatin1(letters).toLower()), n) << letters;
    }
    for (int bad : {0, -1, 16385}) EXPECT_TRUE(ColumnName(bad).isEmpty()) << bad;
    // XFE would be column 16385, one past the end. 0 means "no column", which is free because
    // columns count from 1.
    for (const char* bad : {"", "A1", "XFE", "ABCD", "中"}) EXPECT_EQ(ColumnNumber(QString::fromUtf8(bad)), 0) << bad;
    int r = 0, c = 0;
    EXPECT_TRUE(ParseCellRef(QStringLiteral("$AB$12"), &r, &c));
    EXPECT_EQ(r, 12);
    EXPECT_EQ(c, 28);
    EXPECT_FALSE(ParseCellRef(QStringLiteral("12"), &r, &c));
    // Dollar signs, lower case and blanks around the address are accepted. The refused ones sit at
    // edges: row 0, the row and column after the last, a doubled or trailing "$", and "{", the
    // character right after "z".
    const struct {
        const char* ref;
        int row, col; // 0: no cell address
    } refs[] = {{"a1", 1, 1},        {" B$3 ", 3, 2},      {"XFD1048576", 1048576, 16384}, {"A0", 0, 0},
                {"A1048577", 0, 0},  {"XFE1", 0, 0},       {"ABCD1", 0, 0},                {"B3x", 0, 0},
                {"$B$", 0, 0},       {"$$B3", 0, 0},       {"B12345678", 0, 0},            {"中1", 0, 0},
                {"{1", 0, 0},        {"", 0, 0}};
    for (const auto& x : refs) {
        // Reset each time, so that values left by the previous address cannot pass for this one's
        // result.
        r = c = -1;
        EXPECT_EQ(ParseCellRef(QString::fromUtf8(x.ref), &r, &c), x.row > 0) << x.ref;
        if (x.row > 0) {
            EXPECT_EQ(std::pair(r, c), std::pair(x.row, x.col)) << x.ref;
        }
    }
    // A QRect here has the column as x and the row as y, both corners included. The corners come
    // in reverse order, C4 before A1, and are put in order: columns 1 to 3, rows 1 to 4.
    EXPECT_EQ(ParseRangeRef(QStringLiteral("Sheet1!$C$4:A1")), QRect(QPoint(1, 1), QPoint(3, 4)));
    EXPECT_EQ(RangeRef(QRect(QPoint(27, 2), QPoint(28, 5))), QStringLiteral("AA2:AB5"));
}

TEST(WorkbookPalette, StandardIndexes) {
    EXPECT_EQ(PaletteColor(3), QColor(255, 0, 0));
    EXPECT_EQ(PaletteColor(6), QColor(255, 255, 0));
    EXPECT_EQ(PaletteColor(56), QColor(0x33, 0x33, 0x33));
    // Both the "no colour" index and the first index after 56 give an invalid QColor, not a
    // default such as black.
    EXPECT_FALSE(PaletteColor(kColorNone).isValid());
    EXPECT_FALSE(PaletteColor(57).isValid());
    for (int i : {1, 2, 3, 5, 15, 48}) EXPECT_EQ(NearestPaletteIndex(PaletteColor(i)), i);
}

TEST(XlsxFile, RoundTripKeepsValuesFormatsAndLayout) {
    QTemporaryDir dir;
    Workbook book;
    // s is last used before the second addSheet below, so the test does not depend on whether
    // adding a sheet moves the earlier ones.
    Worksheet& s = book.addSheet(QStringLiteral("设备"));
    s.setValue(1, 1, QStringLiteral("设备名称"));
    s.at(1, 1).format.bold = true;
    s.at(1, 1).format.fillColor = PaletteColor(6);
    s.setValue(1, 2, QStringLiteral("数量"));
    s.setValue(2, 1, QStringLiteral("车床,甲\"型\""));
    s.setValue(2, 2, 12.5);
    s.at(2, 2).format.fontColor = PaletteColor(3);
    s.setValue(3, 1, true);
    s.setValue(3, 2, QDate(2026, 12, 11));
    s.setValue(4, 2, QDateTime(QDate(2026, 12, 11), QTime(8, 30, 15)));
    s.setValue(4, 28, QStringLiteral("AB 列"));
    // The formula is kept without a leading "=", and is compared in that form after reading.
    s.at(5, 1).formula = QStringLiteral("B2*2");
    // Columns 3 to 5, rows 6 to 7. setValue takes the row first, so (6, 3) on the next line is the
    // top left cell of this area.
    s.merge(QRect(QPoint(3, 6), QPoint(5, 7)));
    s.setValue(6, 3, QStringLiteral("合并"));
    s.colWidths[1] = 20;
    s.rowHeights[2] = 30;
    s.hiddenRows.insert(3);
    s.hiddenCols.insert(4);
    s.rowBreaks = {10};
    s.margins.left = 1.25;
    s.landscape = true;
    Shape line;
    line.kind = Shape::Line;
    line.box = QRectF(10, 10, 80, 40);
    s.shapes.push_back(line);
    book.addSheet(QStringLiteral("第二页")).setValue(1, 1, 7.0);
    book.names.insert(QStringLiteral("数据区"), QStringLiteral("'设备'!$A$1:$B$4"));

    const QString path = dir.filePath(QStringLiteral("往返.xlsx"));
    QString error;
    ASSERT_TRUE(WriteXlsx(book, path, &error)) << error.toStdString();
    Workbook back;
    ASSERT_TRUE(ReadXlsx(path, back, &error)) << error.toStdString();
    ASSERT_EQ(back.sheetCount(), 2);
    const Worksheet& b = *back.sheet(1);
    EXPECT_EQ(b.name, QStringLiteral("设备"));
    EXPECT_EQ(back.sheet(2)->name, QStringLiteral("第二页"));
    EXPECT_EQ(b.value(1, 1).toString(), QStringLiteral("设备名称"));
    EXPECT_TRUE(b.cell(1, 1)->format.bold);
    EXPECT_EQ(b.cell(1, 1)->format.fillColor, PaletteColor(6));
    EXPECT_EQ(b.value(2, 1).toString(), QStringLiteral("车床,甲\"型\""));
    EXPECT_EQ(b.value(2, 2).typeId(), QMetaType::Double);
    EXPECT_DOUBLE_EQ(b.value(2, 2).toDouble(), 12.5);
    EXPECT_EQ(b.cell(2, 2)->format.fontColor, PaletteColor(3));
    EXPECT_EQ(b.value(3, 1).typeId(), QMetaType::Bool);
    // A date without a time comes back as midnight of that day, so both date cells are compared as
    // QDateTime.
    EXPECT_EQ(b.value(3, 2).toDateTime(), QDateTime(QDate(2026, 12, 11), QTime(0, 0)));
    EXPECT_EQ(b.value(4, 2).toDateTime(), QDateTime(QDate(2026, 12, 11), QTime(8, 30, 15)));
    EXPECT_EQ(b.value(4, 28).toString(), QStringLiteral("AB 列"));
    EXPECT_EQ(b.cell(5, 1)->formula, QStringLiteral("B2*2"));
    ASSERT_EQ(b.merges.size(), 1u);
    EXPECT_EQ(b.merges[0], QRect(QPoint(3, 6), QPoint(5, 7)));
    EXPECT_EQ(b.value(6, 3).toString(), QStringLiteral("合并"));
    // Widths and heights may be rounded a little in the file, hence the tolerance.
    EXPECT_NEAR(b.colWidths.value(1), 20, 0.01);
    EXPECT_NEAR(b.rowHeights.value(2), 30, 0.01);
    EXPECT_TRUE(b.hiddenRows.contains(3));
    EXPECT_TRUE(b.hiddenCols.contains(4));
    EXPECT_EQ(b.rowBreaks, std::vector<int>{10});
    EXPECT_DOUBLE_EQ(b.margins.left, 1.25);
    EXPECT_TRUE(b.landscape);
    EXPECT_EQ(back.names.value(QStringLiteral("数据区")), QStringLiteral("'设备'!$A$1:$B$4"));
}

TEST(XlsxFile, FailedOrAbandonedWriteLeavesTheOldFile) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("old.xlsx"));
    PutBytes(path, "old content");
    {
        XlsxStream out(path, QStringLiteral("S"));
        out.writeText(1, 1, QStringLiteral("new"));
        // Goes out of scope without close: a cancelled export.
    }
    EXPECT_EQ(FileBytes(path), QByteArray("old content"));
    {
        XlsxStream out(path, QStringLiteral("S"));
        out.writeText(1, 1, QStringLiteral("new"));
        // The bad row is not reported by this call's result; the stream has to remember it until
        // close, which then fails and leaves the old file in place.
        out.writeNumber(2000000, 1, 1); // beyond the last row of a sheet
        EXPECT_FALSE(out.close());
        EXPECT_FALSE(out.error().isEmpty());
    }
    EXPECT_EQ(FileBytes(path), QByteArray("old content"));
    // Hidden files are counted too, since a temporary file may have a name starting with a dot.
    // The one file left is old.xlsx.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1) << "no temporary file is left";
    Workbook book;
    book.addSheet().setValue(1, 1, 1.0);
    QString error;
    EXPECT_FALSE(WriteXlsx(book, dir.filePath(QStringLiteral("missing/x.xlsx")), &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST(XlsxFile, UnreadableFilesAreRefusedWithAReason) {
    QTemporaryDir dir;
    const QString text = dir.filePath(QStringLiteral("a.xlsx"));
    PutBytes(text, "not a zip");
    Workbook book;
    QString error;
    EXPECT_FALSE(ReadXlsx(text, book, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(book.sheetCount(), 0);
    EXPECT_FALSE(ReadXlsx(dir.filePath(QStringLiteral("none.xlsx")), book, &error));
}

TEST(CsvFile, FieldsAreQuotedAndFormulasStayText) {
    // A text starting with "=", "+", "-" or "@" gets an apostrophe unless it is a plain number:
    // "-12.5" and "+3" stay, "-A1" and "+86 138" do not. The apostrophe comes before the quoting,
    // so in the HYPERLINK case it stands inside the quotes.
    const std::vector<std::pair<QString, QString>> cases = {
        {QStringLiteral("车床"), QStringLiteral("车床")},
        {QStringLiteral("a,b"), QStringLiteral("\"a,b\"")},
        {QStringLiteral("say \"hi\""), QStringLiteral("\"say \"\"hi\"\"\"")},
        {QStringLiteral("two\nlines"), QStringLiteral("\"two\nlines\"")},
        {QStringLiteral("=1+2"), QStringLiteral("'=1+2")},
        {QStringLiteral("=HYPERLINK(\"x\",\"y\")"), QStringLiteral("\"'=HYPERLINK(\"\"x\"\",\"\"y\"\")\"")},
        {QStringLiteral("+86 138"), QStringLiteral("'+86 138")},
        {QStringLiteral("@SUM(A1)"), QStringLiteral("'@SUM(A1)")},
        {QStringLiteral("-A1"), QStringLiteral("'-A1")},
        {QStringLiteral("-12.5"), QStringLiteral("-12.5")},
        {QStringLiteral("+3"), QStringLiteral("+3")},
        {QString(), QString()},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(CsvField(in), out) << in.toStdString();
}

TEST(CsvFile, WrittenWithMarkAndReadBackInEitherEncoding) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("t.csv"));
    CsvWriter out(path);
    out.writeRow({QStringLiteral("名称"), QStringLiteral("数量")});
    out.writeRow({QStringLiteral("车床,甲"), QStringLiteral("3")});
    out.writeRow({QStringLiteral("多\n行"), QString()});
    // The file must be closed before it is read: until then the path need not hold the new
    // content.
    ASSERT_TRUE(out.close()) << out.error().toStdString();
    const QByteArray bytes = FileBytes(path);
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
    EXPECT_TRUE(bytes.contains("\r\n"));
    QList<QStringList> rows;
    ASSERT_TRUE(ReadCsv(path, rows));
    // Three rows although the file has four line breaks: the one inside the quoted field belongs
    // to the text.
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[1], (QStringList{QStringLiteral("车床,甲"), QStringLiteral("3")}));
    // The empty last field is kept, so the row still has two columns.
    EXPECT_EQ(rows[2], (QStringList{QStringLiteral("多\n行"), QString()}));

    // "名称,数量" in code page 936.
    const QString gbk = dir.filePath(QStringLiteral("g.csv"));
    // There is no mark, and C3 followed by FB is not valid UTF-8, which is what lets a reader tell
    // that another encoding is needed. The last row has no line end and still counts.
    PutBytes(gbk, QByteArray("\xC3\xFB\xB3\xC6,\xCA\xFD\xC1\xBF\r\n1,2"));
    ASSERT_TRUE(ReadCsv(gbk, rows));
    // rows still held three rows from the first file; 2 shows that a read replaces them and does
    // not append.
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0], (QStringList{QStringLiteral("名称"), QStringLiteral("数量")}));
    EXPECT_EQ(rows[1], (QStringList{QStringLiteral("1"), QStringLiteral("2")}));
}

TEST(LibreOffice, OpensOurWorkbookAndWeReadItsWorkbook) {
    // Has to stand in the test body itself, because GTEST_SKIP leaves the function it is written
    // in.
    VR_SKIP_WITHOUT_SOFFICE();
    QTemporaryDir dir;
    Workbook book;
    Worksheet& s = book.addSheet(QStringLiteral("设备台帐"));
    s.setValue(1, 1, QStringLiteral("设备名称"));
    s.setValue(1, 2, QStringLiteral("原值"));
    s.setValue(2, 1, QStringLiteral("数控车床"));
    s.setValue(2, 2, 1234.5);
    s.setValue(3, 1, QStringLiteral("=不是公式"));
    // The converted file keeps the base name, so it becomes lo/ours.xlsx; a directory of its own
    // keeps it from landing on this one.
    const QString xlsx = dir.filePath(QStringLiteral("ours.xlsx"));
    ASSERT_TRUE(WriteXlsx(book, xlsx));
    // One conversion serves both sides: what LibreOffice writes back is what it read from ours, and
    // we read LibreOffice's own .xlsx typed.
    const QString theirs = vrtest::SofficeConvert(xlsx, QStringLiteral("xlsx:Calc MS Excel 2007 XML"),
                                                  dir.filePath(QStringLiteral("lo")), QStringLiteral("xlsx"));
    ASSERT_FALSE(theirs.isEmpty()) << "LibreOffice did not convert the workbook";
    Workbook back;
    QString error;
    ASSERT_TRUE(ReadXlsx(theirs, back, &error)) << error.toStdString();
    const Worksheet* sheet = back.sheet(1);
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->name, QStringLiteral("设备台帐"));
    EXPECT_EQ(sheet->value(1, 1).toString(), QStringLiteral("设备名称"));
    EXPECT_EQ(sheet->value(1, 2).toString(), QStringLiteral("原值"));
    EXPECT_EQ(sheet->value(2, 1).toString(), QStringLiteral("数控车床"));
    EXPECT_EQ(sheet->value(2, 2).typeId(), QMetaType::Double);
    // A text that starts like a formula stays a text.
    ASSERT_NE(sheet->cell(3, 1), nullptr);
    // Value and formula are checked apart: the text must come back whole, "=" included, and
    // nothing may have been stored as a formula.
    EXPECT_EQ(sheet->cell(3, 1)->value.toString(), QStringLiteral("=不是公式"));
    EXPECT_TRUE(sheet->cell(3, 1)->formula.isEmpty());
    EXPECT_DOUBLE_EQ(back.sheet(1)->value(2, 2).toDouble(), 1234.5);
}
