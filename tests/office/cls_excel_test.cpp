// The spreadsheet object as the windows call it: addresses past Z, names and keys, widths in twips,
// colours, geometry, drawing, sheets and margins, and which books a close writes back.
#include "office/soffice_convert.h"
#include "platform/office/cls_excel.h"
#include "platform/office/xls_reader.h"
#include "platform/office/xlsx_reader.h"
#include "platform/office/xlsx_writer.h"
#include "platform/vb/vb_error.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace voffice;

namespace {

// Each test starts with its own two-sheet book on disk, already open in x, with one known value in
// A1 of the first sheet. Sheets, rows and columns count from 1.
class ExcelObjectTest : public testing::Test {
protected:
    // The book is written before x opens it. A failed assertion here makes the test body be
    // skipped, so tests can rely on an open book.
    void SetUp() override {
        path = dir.filePath(QStringLiteral("book.xlsx"));
        Workbook b;
        b.addSheet(QStringLiteral("Sheet1"));
        b.addSheet(QStringLiteral("Sheet2"));
        b.sheet(1)->setValue(1, 1, QStringLiteral("旧值"));
        ASSERT_TRUE(WriteXlsx(b, path));
        ASSERT_TRUE(x.OpenExcelBook(path));
    }
    // Reads the file from disk, not the open object, so comparing two results shows whether a
    // close has written anything.
    QByteArray fileBytes() const {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QTemporaryDir dir;
    QString path;
    clsExcel x;
};

TEST_F(ExcelObjectTest, CellsByRowTextAndColumnNumberReachPastZ) {
    // This call takes the row as text and the column as a number, while GetCell takes the row as a
    // number and the column as letters. Column 27 is AA.
    x.SetCell(1, QStringLiteral("3"), 2, QStringLiteral("B3值"));
    x.SetCell(1, QStringLiteral("3"), 27, 27.5);
    x.SetCell(1, QStringLiteral("x"), 1, 1); // no row: nothing
    x.SetCell(1, QStringLiteral("3"), 0, 1);
    EXPECT_EQ(x.GetCell(1, 3, QStringLiteral("B")).toString(), QStringLiteral("B3值"));
    EXPECT_EQ(x.GetCellByColumn(1, 3, 27).toDouble(), 27.5);
    EXPECT_EQ(x.GetCell(1, 3, QStringLiteral("AA")).toDouble(), 27.5);
    EXPECT_FALSE(x.GetCellByColumn(1, 3, 0).isValid());
    EXPECT_FALSE(x.GetCellValue(1, 1, 1, 0, 0).isValid()) << "a column 0 address is refused";
    // The corners are given as row 2, column 1 to row 5, column 3, with the end row before the end
    // column.
    x.SetCellText(1, 2, 1, 5, 3, QStringLiteral("块"));
    // Here the end column comes before the end row, unlike in SetCellText: 3, 5 means column 3,
    // row 5. Swapping them would read two rows of five columns.
    const QVariantList block = x.GetCellValue(1, 2, 1, 3, 5).toList();
    ASSERT_EQ(block.size(), 4);
    EXPECT_EQ(block[0].toList().size(), 3);
    // The lists count from 0 and start at the block's first cell, so [3][2] is row 5, column 3,
    // the last cell written.
    EXPECT_EQ(block[3].toList()[2].toString(), QStringLiteral("块"));
    // A range of one cell gives the plain value, not a list of lists.
    EXPECT_EQ(x.GetCellValue(1, 1, 1, 1, 1).toString(), QStringLiteral("旧值"));
    EXPECT_FALSE(x.GetCell(9, 1, QStringLiteral("A")).isValid()) << "no such sheet";
}

TEST_F(ExcelObjectTest, NamesAndColumnKeys) {
    x.WriteCellName(QStringLiteral("Code"), 1, QStringLiteral("B"), 3);
    x.WriteToCell(QStringLiteral("E-01"), 1, QStringLiteral("B"), 3);
    // A lookup accepts the name with or without a NAME prefix, in either case of the prefix shown,
    // while GetCellName returns it without one.
    for (const char* name : {"Code", "NAMECode", "nameCode"})
        EXPECT_EQ(x.GetCellByName(1, QString::fromLatin1(name)).toString(), QStringLiteral("E-01")) << name;
    EXPECT_EQ(x.GetCellName(1, QStringLiteral("B"), 3), QStringLiteral("Code"));
    EXPECT_TRUE(x.GetCellName(1, QStringLiteral("B"), 4).isEmpty());

    x.WriteToHead(QStringLiteral("Price"), 1, QStringLiteral("D"));
    EXPECT_EQ(x.GetColumnByKey(1, QStringLiteral("Price")), 4);
    // Column keys are matched without regard to case.
    EXPECT_EQ(x.GetColumnByKey(1, QStringLiteral("price")), 4);
    x.WriteToCellByKey(12.5, 1, QStringLiteral("Price"), 7);
    EXPECT_EQ(x.GetCell(1, 7, QStringLiteral("D")).toDouble(), 12.5);
    // WriteToHeadByColumn counts columns from 0, unlike GetColumnByKey, which counts from 1: 0
    // becomes column 1 and 26 becomes column 27.
    x.WriteToHeadByColumn(QStringLiteral("First"), 1, 0);
    EXPECT_EQ(x.GetColumnByKey(1, QStringLiteral("First")), 1);
    x.WriteToHeadByColumn(QStringLiteral("AfterZ"), 1, 26);
    EXPECT_EQ(x.GetColumnByKey(1, QStringLiteral("AfterZ")), 27);

    // A key that names nothing changes nothing.
    EXPECT_EQ(x.GetColumnByKey(1, QStringLiteral("Nope")), 0);
    EXPECT_FALSE(x.GetCellByKey(1, QStringLiteral("Nope"), 7).isValid());
    x.WriteToCellByKey(1, 1, QStringLiteral("Nope"), 7);
    // Only the first key is unknown, yet the range is dropped whole: Price keeps the default
    // width, 8.43 units of 15 twips, or 126.45.
    x.SetColumnWidthByKey(1, QStringLiteral("Nope"), QStringLiteral("Price"), 3000);
    EXPECT_DOUBLE_EQ(x.GetColumnWidthByKey(1, QStringLiteral("Price")), 8.43 * 15);
    // Names a spreadsheet would refuse are not made.
    x.WriteToHead(QStringLiteral("A1"), 1, QStringLiteral("E"));
    x.WriteToHead(QStringLiteral("two words"), 1, QStringLiteral("E"));
    // Column E must not have been given this key, so the lookup ends in 0 like any unknown key.
    EXPECT_EQ(x.GetColumnByKey(1, QStringLiteral("two words")), 0);
    // The answer is column A, read from the address itself, and not column E, where the heading
    // was written.
    EXPECT_EQ(x.GetColumnByKey(1, QStringLiteral("A1")), 1) << "an address is a key of its own";
}

TEST_F(ExcelObjectTest, WidthsAndHeightsInTwips) {
    x.SetColumnWidth(1, QStringLiteral("A"), QStringLiteral("C"), 1500);
    // The sheet stores widths in units of 15 twips, so 1500 is kept as 100. Column 2 lies inside
    // the range A to C, which shows that inner columns are set too.
    EXPECT_DOUBLE_EQ(x.Book().sheet(1)->colWidths.value(2), 100);
    EXPECT_DOUBLE_EQ(x.GetColumnWidth(1, QStringLiteral("C")), 1500);
    // D lies just past the range and keeps the default of 8.43 * 15.
    EXPECT_DOUBLE_EQ(x.GetColumnWidth(1, QStringLiteral("D")), 126.45);
    x.SetColumnWidthByColumn(1, 27, 28, 300);
    EXPECT_DOUBLE_EQ(x.GetColumnWidthByColumn(1, 28), 300);
    x.SetRowHeight(1, 1, 10, 300);
    // Row heights use the same factor: 300 / 15 = 20. Row 11, just past the range, reports the
    // default of 15 * 15 = 225.
    EXPECT_DOUBLE_EQ(x.Book().sheet(1)->rowHeights.value(10), 20);
    EXPECT_DOUBLE_EQ(x.GetRowHeight(1, 5), 300);
    EXPECT_DOUBLE_EQ(x.GetRowHeight(1, 11), 225);
}

TEST_F(ExcelObjectTest, AlignmentCodesOfTheTwoFamilies) {
    struct Case {
        int alignment, writeAlign, stateAlign;
    };
    // The two call families translate the same code differently only for 1, which WriteToCell
    // stores as 4 and SetCellStateEx as 1. Codes 4, 7 and 0 agree in both.
    const Case cases[] = {{1, 4, 1}, {4, 2, 2}, {7, 3, 3}, {0, 3, 3}};
    for (const Case& c : cases) {
        x.WriteToCell(QStringLiteral("v"), 1, QStringLiteral("A"), 20, c.alignment, true);
        const CellFormat& w = x.Book().sheet(1)->cell(20, 1)->format;
        EXPECT_EQ(w.hAlign, c.writeAlign) << c.alignment;
        // The vertical code stays 2 for each horizontal code tried.
        EXPECT_EQ(w.vAlign, 2);
        EXPECT_TRUE(w.wrap);
        x.SetCellStateEx(1, 21, 1, 21, 2, c.alignment);
        // Column 2 is the far end of the formatted range. The cell never had a value, so setting a
        // state must create it, or cell() would return null.
        EXPECT_EQ(x.Book().sheet(1)->cell(21, 2)->format.hAlign, c.stateAlign) << c.alignment;
    }
}

TEST_F(ExcelObjectTest, ColoursClearAndFill) {
    x.SetCellColorEx(1, 2, 2, 3, 3, 6);
    EXPECT_EQ(x.Book().sheet(1)->cell(3, 3)->format.fillColor, PaletteColor(6));
    // The font colour is set directly so that the next call has both a fill and a font colour to
    // remove.
    x.Book().sheet(1)->at(2, 2).format.fontColor = PaletteColor(3);
    // Leaving out the colour clears the range, rows 1 to 20 and columns 1 to 5, instead of filling
    // it.
    x.SetCellColorEx(1, 1, 1, 20, 5);
    EXPECT_FALSE(x.Book().sheet(1)->cell(2, 2)->format.fillColor.isValid());
    EXPECT_FALSE(x.Book().sheet(1)->cell(2, 2)->format.fontColor.isValid());
    EXPECT_EQ(x.Book().sheet(1)->cell(20, 5), nullptr) << "clearing makes no empty cells";
}

TEST_F(ExcelObjectTest, GeometryAndDrawing) {
    // With default sizes a column is 48 wide and a row 15 high, so B runs from 48 to 96 and row 2
    // ends at 30.
    EXPECT_DOUBLE_EQ(x.GetCellLeft(1, QStringLiteral("B"), 1), 48);
    EXPECT_DOUBLE_EQ(x.GetCellRight(1, QStringLiteral("B"), 1), 96);
    EXPECT_DOUBLE_EQ(x.GetCellBottom(1, QStringLiteral("A"), 2), 30);
    // Twenty-six columns lie to the left of column 27.
    EXPECT_DOUBLE_EQ(x.GetCellLeftByColumn(1, 27, 1), 26 * 48);
    // A bad column number or sheet throws, while an unknown key two lines below gives 0. Callers
    // have to handle both.
    EXPECT_THROW(x.GetCellLeftByColumn(1, 0, 1), vb::VbError);
    EXPECT_THROW(x.GetCellTop(9, QStringLiteral("A"), 1), vb::VbError);
    EXPECT_DOUBLE_EQ(x.GetCellLeftByKey(1, QStringLiteral("Nope"), 1), 0);

    const Shape* rect = x.AddRectangle(1, 10, 20, 110, 70);
    ASSERT_TRUE(rect);
    // The call takes two corners but the shape keeps position and size: 110 - 10 = 100 wide and 70
    // - 20 = 50 high.
    EXPECT_EQ(rect->box, QRectF(10, 20, 100, 50));
    EXPECT_DOUBLE_EQ(rect->lineWidth, 1.2);
    EXPECT_DOUBLE_EQ(x.AddLightLine(1, 0, 0, 5, 5)->lineWidth, 0.75);
    // The arguments are the corners of the full ellipse, then the start and end points. The start
    // (10, 50) lies straight left of the centre (50, 50), which fits the 180 in adjust1. The
    // stored box is 50 by 50, not the 100 by 100 passed in.
    const Shape* arc = x.AddArc(1, 0, 0, 100, 100, 10, 50, 90, 50);
    ASSERT_TRUE(arc);
    EXPECT_EQ(arc->box, QRectF(49, 0, 50, 50));
    EXPECT_DOUBLE_EQ(arc->adjust1, 180);
    EXPECT_TRUE(arc->flipV);
    const Shape* text = x.AddText(1, 5, 6, QStringLiteral("注"));
    EXPECT_EQ(text->box, QRectF(5, 6, 25.5, 10.5));
    EXPECT_FALSE(text->lineVisible);
    // Drawing on a sheet that does not exist returns null instead of throwing as the geometry
    // calls do.
    EXPECT_EQ(x.AddLine(9, 0, 0, 1, 1), nullptr);
    // Three more shapes were added to the sheet since, so the container must not move its elements
    // as it grows; callers keep these pointers.
    EXPECT_EQ(rect, &x.Book().sheet(1)->shapes.front()) << "a shape stays where it was returned";
}

TEST_F(ExcelObjectTest, SheetsAndMargins) {
    EXPECT_EQ(x.SheetCount(), 2);
    x.AddSheet(QStringLiteral("封面"));
    // A new sheet goes to the front and shifts the others up by one, so sheet numbers held from
    // before are out of date.
    EXPECT_EQ(x.SheetName(1), QStringLiteral("封面"));
    EXPECT_EQ(x.SheetName(3), QStringLiteral("Sheet2"));
    EXPECT_TRUE(x.SheetName(4).isEmpty());
    EXPECT_FALSE(x.DeleteSheet(1)) << "a deleted sheet is not reported";
    EXPECT_EQ(x.SheetName(1), QStringLiteral("Sheet1"));
    EXPECT_FALSE(x.DeleteSheet(7));
    EXPECT_FALSE(x.SetPageBreakByRow(1, 10).isValid());
    EXPECT_FALSE(x.SetPageBreakByCol(1, 3).isValid());
    // The break is stored even though the call returned an invalid value, so that result says
    // nothing about success.
    EXPECT_EQ(x.Book().sheet(1)->rowBreaks, std::vector<int>{10});

    Workbook plan;
    plan.addSheet(QStringLiteral("一"));
    plan.addSheet(QStringLiteral("二"));
    ASSERT_TRUE(WriteXlsx(plan, dir.filePath(QStringLiteral("Plan.xlsx"))));
    x.CopySheet(dir.filePath(QStringLiteral("Plan.xlsx")));
    // Copied sheets go to the end and are named after the file, with a number from the second one
    // on. Passing false keeps their own names, as sheet 5 shows.
    EXPECT_EQ(x.SheetName(3), QStringLiteral("Plan"));
    EXPECT_EQ(x.SheetName(4), QStringLiteral("Plan2"));
    x.CopySheet(dir.filePath(QStringLiteral("Plan.xlsx")), false);
    EXPECT_EQ(x.SheetName(5), QStringLiteral("一"));

    x.mTopMargin = 1.5, x.mLeftMargin = 0.25;
    x.SetPageSetupMarginEx();
    clsExcel other;
    // Six different values make a mix-up of two margins visible: only the right margin returns 6.
    struct Rpt : PrintMarginSource {
        double GetPrintHeaderMargin() const override { return 1; }
        double GetPrintFooterMargin() const override { return 2; }
        double GetPrintTopMargin() const override { return 3; }
        double GetPrintBottomMargin() const override { return 4; }
        double GetPrintLeftMargin() const override { return 5; }
        double GetPrintRightMargin() const override { return 6; }
    } rpt;
    other.ReadPageSetupMarinByExcelRpt(rpt);
    EXPECT_DOUBLE_EQ(other.mRightMargin, 6);
    other.ReadPageSetupMarinByExcel(x);
    EXPECT_DOUBLE_EQ(other.mTopMargin, 1.5);
    EXPECT_THROW(other.ReadPageSetupMarin(1), vb::VbError) << "no book is open there";
    // Saving puts the margins set above into the file, which the next call reads by path.
    x.CloseExcel(true);
    EXPECT_TRUE(other.ReadPageSetupMarinByFileName(path));
    EXPECT_DOUBLE_EQ(other.mLeftMargin, 0.25);
    EXPECT_FALSE(other.ReadPageSetupMarinByFileName(dir.filePath(QStringLiteral("none.xlsx"))));
}

TEST_F(ExcelObjectTest, CloseWritesOnlyABookChangedHere) {
    const QByteArray before = fileBytes();
    // Asking for a save is not enough: without a change the file keeps its exact bytes.
    x.CloseExcel(true);
    EXPECT_EQ(fileBytes(), before) << "an unchanged book (an import source) is not rewritten";
    EXPECT_THROW(x.CloseExcel(true), vb::VbError) << "no book is open any more";
    EXPECT_THROW(x.Visible(), vb::VbError);
    EXPECT_THROW(x.RunMarco(QStringLiteral("Auto_Open")), vb::VbError);

    ASSERT_TRUE(x.OpenExcelBook(path));
    x.SetCell(1, QStringLiteral("2"), 1, QStringLiteral("新值"));
    // The change is discarded with the book, so it has to be made again after the next open.
    x.CloseExcel(false);
    EXPECT_EQ(fileBytes(), before) << "closed without saving";
    ASSERT_TRUE(x.OpenExcelBook(path));
    x.SetCell(1, QStringLiteral("2"), 1, QStringLiteral("新值"));
    x.CloseExcel(true);
    Workbook back;
    ASSERT_TRUE(ReadXlsx(path, back));
    EXPECT_EQ(back.sheet(1)->text(2, 1), QStringLiteral("新值"));
    // The old value must survive too, since saving writes the whole book and not just the changed
    // cell.
    EXPECT_EQ(back.sheet(1)->text(1, 1), QStringLiteral("旧值"));

    // An unreadable file opens without sheets and is never rewritten.
    const QString broken = dir.filePath(QStringLiteral("broken.xlsx"));
    QFile f(broken);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a workbook");
    // Closing flushes the text to disk before y opens the file; f is opened again later to read it
    // back.
    f.close();
    clsExcel y;
    // Success here does not mean that sheets were read, so a caller has to look at SheetCount.
    EXPECT_TRUE(y.OpenExcelBook(broken));
    EXPECT_EQ(y.SheetCount(), 0);
    EXPECT_TRUE(y.SheetName(1).isEmpty());
    // The object still accepts a sheet and a cell, which makes the book changed and puts the
    // refusal to write to the test.
    y.AddSheet(QStringLiteral("S"));
    y.SetCell(1, QStringLiteral("1"), 1, 1);
    y.CloseExcel(true);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("not a workbook"));
}

TEST(XlsFile, ReadsWhatLibreOfficeWritesAndIsNeverRewritten) {
    VR_SKIP_WITHOUT_SOFFICE();
    QTemporaryDir dir;
    Workbook b;
    Worksheet& s = b.addSheet(QStringLiteral("设备"));
    s.setValue(1, 1, QStringLiteral("名称"));
    s.setValue(2, 1, QStringLiteral("车床"));
    s.setValue(2, 2, 3.25);
    // The date must come back from the xls file as a date, not as a bare number.
    s.setValue(2, 3, QDate(2026, 12, 11));
    const QString xlsx = dir.filePath(QStringLiteral("old.xlsx"));
    ASSERT_TRUE(WriteXlsx(b, xlsx));
    const QString xls = vrtest::SofficeConvert(xlsx, QStringLiteral("xls:MS Excel 97"), dir.path(), QStringLiteral("xls"));
    ASSERT_FALSE(xls.isEmpty());
    Workbook back;
    QString error;
    ASSERT_TRUE(ReadXls(xls, back, &error)) << error.toStdString();
    EXPECT_EQ(back.sheet(1)->name, QStringLiteral("设备"));
    EXPECT_EQ(back.sheet(1)->text(2, 1), QStringLiteral("车床"));
    EXPECT_DOUBLE_EQ(back.sheet(1)->value(2, 2).toDouble(), 3.25);
    EXPECT_EQ(back.sheet(1)->value(2, 3).toDate(), QDate(2026, 12, 11));

    QFile f(xls);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The bytes are taken after the conversion and before clsExcel opens the file, so any later
    // difference comes from the close.
    const QByteArray before = f.readAll();
    f.close();
    clsExcel x;
    ASSERT_TRUE(x.OpenExcelBook(xls));
    EXPECT_EQ(x.GetCell(1, 2, QStringLiteral("A")).toString(), QStringLiteral("车床"));
    x.SetCell(1, QStringLiteral("5"), 1, QStringLiteral("改"));
    // The book is changed and a save is requested, yet an xls file stays as it was; the edit is
    // lost without an error.
    x.CloseExcel(true);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);
}

} // namespace
