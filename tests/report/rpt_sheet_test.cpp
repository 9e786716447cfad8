// The sheet model, the template file, filling and paging.
#include "platform/report/china_excel.h"
#include "platform/report/rpt_file.h"
#include "platform/office/xlsx_reader.h"
#include "rpt_sample.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vrpt;

namespace {

// Three records turn the six template rows into eight: band row 3 becomes rows 3 to 5, and the
// rows below it move down by two. FillSheet has to come first, since ComputeFormulas works on the
// references as the fill has adjusted them.
TEST(RptFill, BandRepeatsPerRecordAndFormulasFollow) {
    RptSheet s = vrtest::DeliveryTemplate();
    const auto lines = vrtest::DeliveryLines(3);
    const auto head = vrtest::DeliveryHeader("CK-01", "O'Neil");
    FillSheet(s, head.get(), lines.get());
    ComputeFormulas(s, {});
    ASSERT_EQ(s.rowCount(), 8);
    EXPECT_FALSE(s.isTemplate);
    EXPECT_EQ(s.at(1, 2).text, "CK-01");
    EXPECT_EQ(s.at(1, 4).text, "O'Neil");
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(s.at(3 + i, 1).text, QStringLiteral("item%1").arg(i + 1));
        // The band formula B3*C3 acts as B4*C4 in the second copy, so 2 * 1.5 gives "3". The cell
        // text holds the plain number, without the column's two decimals.
        EXPECT_EQ(s.at(3 + i, 4).text, QString::number((i + 1) * 1.5)) << "each copy computes its own row";
        // rowRecord is indexed from 0 and holds record numbers from 0, so sheet row 3 is entry 2
        // and carries record 0.
        EXPECT_EQ(s.rowRecord[2 + i], i);
        EXPECT_EQ(s.at(3 + i, 2).borders, BorderAll) << "copies keep the band's formats";
    }
    // Sum(B3:B3) names one band row and has to widen to B3:B5, giving 1 + 2 + 3 = 6. Its own row
    // has moved from 4 to 6.
    EXPECT_EQ(s.at(6, 2).text, "6") << "the total runs over every copy";
    EXPECT_EQ(s.at(6, 4).text, "9");
    // The plain 9 (1.5 + 3 + 4.5) becomes "9.00" only through FormattedText, which applies the
    // cell's number format.
    EXPECT_EQ(FormattedText(s.at(6, 4)), "9.00");
    // Merge rectangles count cells from 1, with x as the column and y as the row. Asking for
    // column 2 must find the merge that starts in column 1.
    EXPECT_EQ(s.mergeAt(8, 2), QRect(1, 8, 4, 1)) << "merges below the band move down";
    // A filled sheet is not filled twice.
    FillSheet(s, head.get(), lines.get());
    EXPECT_EQ(s.rowCount(), 8);
}

TEST(RptFill, NoRecordsKeepOneEmptyBand) {
    RptSheet s = vrtest::DeliveryTemplate();
    RptTable none;
    none.fields = QStringList{"Name", "Qty", "Price"};
    // Two kinds of empty input at once: a null main table, and a detail table that has fields but
    // no rows.
    FillSheet(s, nullptr, &none);
    ComputeFormulas(s, {});
    EXPECT_EQ(s.rowCount(), 6);
    EXPECT_EQ(s.at(3, 1).text, "");
    // Summing the one empty band cell gives 0, not a blank or an error.
    EXPECT_EQ(s.at(4, 2).text, "0");
    EXPECT_EQ(s.at(1, 2).text, "") << "no main record: empty main fields";
}

// A perPage of 0 sets no row limit, so the page height alone decides where to break.
struct PagingCase {
    int records;
    int perPage;
    int pages;
};

class RptPaging : public testing::TestWithParam<PagingCase> {};

// The total row counts against the page limit like a band row. With 5 per page, 4 records make 5
// rows and fit one page, 5 records make 6 and need two, and 12 records make 13 and need three.
TEST_P(RptPaging, HeaderAndFooterOnEveryPage) {
    RptSheet s = vrtest::DeliveryTemplate(GetParam().perPage);
    const auto lines = vrtest::DeliveryLines(GetParam().records);
    FillSheet(s, nullptr, lines.get());
    const auto pages = PaginateSheet(s, QSizeF(700, 1000));
    ASSERT_EQ(int(pages.size()), GetParam().pages);
    int body = 0;
    for (const auto& p : pages) {
        // Two header rows, one pre-footer and one footer make the 4. A shorter page stops the test
        // here, before the indexes from its end are used.
        ASSERT_GE(p.size(), 4u);
        // A page is a list of sheet row numbers from 1, so rows 1 and 2 open it and the sheet's
        // last two rows close it.
        EXPECT_EQ(p[0], 1);
        EXPECT_EQ(p[1], 2);
        EXPECT_EQ(p[p.size() - 2], s.rowCount() - 1);
        EXPECT_EQ(p.back(), s.rowCount());
        if (GetParam().perPage > 0) {
            EXPECT_LE(int(p.size()) - 4, GetParam().perPage);
        }
        body += int(p.size()) - 4;
    }
    // Every band row and the total once; no records keep one empty band.
    EXPECT_EQ(body, std::max(GetParam().records, 1) + 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, RptPaging,
                         testing::Values(PagingCase{0, 5, 1}, PagingCase{4, 5, 1}, PagingCase{5, 5, 2},
                                         PagingCase{12, 5, 3}, PagingCase{12, 0, 1}, PagingCase{60, 0, 2}));

TEST(RptFile, SavedTemplateReopensUnchanged) {
    QTemporaryDir dir;
    RptSheet s = vrtest::DeliveryTemplate();
    // From here on the test sets properties that DeliveryTemplate leaves alone, so that one
    // dropped in writing or reading shows up in the comparison.
    s.at(1, 1).userValue = 1;
    s.at(1, 2).userValue = 10;
    s.at(2, 2).userString = "2,7010|15,7012";
    s.at(2, 3).userString = QStringLiteral("c_corpname");
    s.at(2, 1).backColor = QColor("#ffeecc");
    s.at(2, 1).money = true;
    s.at(3, 3).picture = QImage(4, 4, QImage::Format_RGB32);
    s.at(3, 3).picture.fill(Qt::red);
    s.page.paper = "A5";
    s.page.landscape = true;
    s.page.marginLeft = 7.5;
    s.setRowHeight(2, 40);
    RptFloatPicture pic;
    pic.row = 2;
    pic.image = QImage(8, 6, QImage::Format_ARGB32);
    pic.image.fill(Qt::blue);
    s.pictures.push_back(pic);
    RptChart ch;
    ch.range = QRect(1, 2, 2, 3);
    ch.title = QStringLiteral("数量");
    s.charts.push_back(ch);
    const QString path = dir.filePath(QStringLiteral("出库单.tab"));
    QString err;
    ASSERT_TRUE(SaveTemplateFile(s, path, &err)) << err.toStdString();
    RptSheet back;
    ASSERT_TRUE(LoadTemplateFile(path, back, &err)) << err.toStdString();
    EXPECT_TRUE(back == s);
    EXPECT_EQ(back.at(3, 3).picture.pixelColor(1, 1), QColor(Qt::red));
    // Saved again, the file is the same byte for byte.
    const QString again = dir.filePath("again.tab");
    // Equal bytes need a writer whose output depends only on the sheet's content, and a loader
    // that loses nothing the writer stores.
    ASSERT_TRUE(SaveTemplateFile(back, again));
    QFile a(path), b(again);
    ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
    EXPECT_EQ(a.readAll(), b.readAll());
}

TEST(RptFile, ForeignOrDamagedFilesAreRefusedAndLeaveTheOpenTemplateAsItWas) {
    QTemporaryDir dir;
    const QString good = dir.filePath("good.tab");
    ASSERT_TRUE(SaveTemplateFile(vrtest::DeliveryTemplate(), good));
    // Empty bytes mean that no file is created. The binary sample gives its length of 10 because
    // it holds a zero byte, and its literal is split so that the C of CELL is not read as part of
    // the hex escape before it.
    struct Bad {
        const char* name;
        QByteArray bytes;
    } bads[] = {{"binary.tab", QByteArray("\xd0\xcf\x11\xe0\x00\x01"
                                          "CELL",
                                          10)},
                {"other.tab", R"({"format":"something-else","rows":2,"cols":2})"},
                {"cut.tab", SheetToJson(vrtest::DeliveryTemplate()).left(200)},
                {"outside.tab",
                 R"({"format":"vr-report-template","version":1,"rows":2,"cols":2,"cells":[{"r":9,"c":1}]})"},
                {"huge.tab", R"({"format":"vr-report-template","version":1,"rows":900000,"cols":9000})"},
                {"missing.tab", {}},
                {"damaged.xlsx", "PK\x03\x04 not a workbook"}};
    ChinaExcel ctl;
    for (const Bad& b : bads) {
        const QString path = dir.filePath(b.name);
        if (!b.bytes.isEmpty()) {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(b.bytes);
            f.close();
        }
        // Reopening the good file gives each bad one the same starting point. The modified flag is
        // then raised, so a failed open that clears it is noticed.
        ASSERT_TRUE(ctl.OpenFile(good));
        ctl.SetModified(true);
        const QVariant before = ctl.SaveSnapshot();
        const bool book = QString::fromLatin1(b.name).endsWith(QLatin1String(".xlsx"));
        EXPECT_FALSE(book ? ctl.OpenExcelFile(path) : ctl.OpenFile(path)) << b.name;
        EXPECT_FALSE(ctl.LastError().isEmpty()) << b.name;
        EXPECT_EQ(ctl.RowCount(), 6) << b.name << ": the open template is kept";
        EXPECT_EQ(ctl.SaveSnapshot(), before) << b.name;
        EXPECT_EQ(ctl.FileName(), good) << b.name;
        EXPECT_TRUE(ctl.Modified()) << b.name;
    }
}

TEST(RptFile, ExportIsReadBackByTheWorkbookReader) {
    QTemporaryDir dir;
    ChinaExcel ctl;
    ctl.Sheet() = vrtest::DeliveryTemplate();
    // Two records make seven rows: item2 lands in row 4, the total in row 5 and the merged
    // page-number row in row 7.
    ctl.SetTables(vrtest::DeliveryHeader("CK-9", "Zhang"), vrtest::DeliveryLines(2));
    ctl.Recalculate();
    const QString path = dir.filePath("out.xlsx");
    ASSERT_TRUE(ctl.ExportExcelFile(path));
    voffice::Workbook book;
    QString err;
    ASSERT_TRUE(voffice::ReadXlsx(path, book, &err)) << err.toStdString();
    const voffice::Worksheet* ws = book.sheet(1);
    ASSERT_TRUE(ws);
    EXPECT_EQ(ws->text(1, 2), "CK-9");
    EXPECT_EQ(ws->text(4, 1), "item2");
    EXPECT_EQ(ws->value(4, 2).toDouble(), 2.0);
    // Text carries the number format, so 1.5 + 3 reads "4.50", while the quantity above is checked
    // as a number.
    EXPECT_EQ(ws->text(5, 4), "4.50");
    EXPECT_EQ(ws->mergeAt(7, 3), QRect(1, 7, 4, 1));
    // And the export opens as a template again.
    ASSERT_TRUE(ctl.OpenExcelFile(path, 0));
    EXPECT_EQ(ctl.GetCellText(4, 1), "item2");
}

TEST(RptControl, CellOperationsAsTheCallersUseThem) {
    ChinaExcel ctl;
    ctl.SetRowCount(5);
    ctl.SetColCount(3);
    for (int r = 1; r <= 5; ++r) ctl.SetCellText(r, 1, QString::number(r));
    // The range is first row, first column, last row, last column, then the value; cells outside
    // it read 0.
    ctl.SetCellUserValue(1, 1, 2, 2, 6);
    EXPECT_EQ(ctl.GetCellUserValue(2, 2), 6);
    EXPECT_EQ(ctl.GetCellUserValue(3, 1), 0);
    ctl.SetCellUserString(1, 3, 1, 3, "billman");
    EXPECT_EQ(ctl.GetCellUserString(1, 3), "billman");
    // InsertRows keeps the template row in place and adds rows right after it.
    ctl.InsertRows(2, 2, 2, 2);
    // Old row 3 is now row 5, with the new blank rows 3 and 4 above it.
    EXPECT_EQ(ctl.RowCount(), 7);
    EXPECT_EQ(ctl.GetCellText(2, 1), "2");
    EXPECT_EQ(ctl.GetCellText(3, 1), "");
    EXPECT_EQ(ctl.GetCellText(5, 1), "3");
    // InsertCellRange pushes the given columns down only.
    ctl.SetCellText(5, 3, "x");
    ctl.InsertCellRange(5, 1, 5, 2, true);
    // The "3" moved down within columns 1 and 2, while the "x" beside it in column 3 stayed.
    // Making room for the pushed cells brings the sheet to 8 rows.
    EXPECT_EQ(ctl.GetCellText(6, 1), "3");
    EXPECT_EQ(ctl.GetCellText(5, 3), "x");
    ctl.MergeCells(1, 2, 2, 3); // rows 1..2, columns 2..3
    EXPECT_EQ(ctl.Sheet().mergeAt(2, 3), QRect(2, 1, 2, 2));
    EXPECT_FALSE(ctl.SetFixedHeaderRows(2)) << "rows holding merged cells cannot be fixed";
    EXPECT_TRUE(ctl.SetFixedHeaderRows(0));
    EXPECT_EQ(ctl.RowCount(), 8);
    // Column A now holds 1, 2, three blanks, 3, 4 and 5. The formula stands in row 8, so the sum
    // stops at row 7 and leaves out the 5.
    ctl.SetCellFormula(8, 2, "=Sum(A1:A0)"); // down to the last filled row above: 1+2+3+4
    ctl.Recalculate();
    EXPECT_EQ(ctl.GetCellText(8, 2), "10");
    ctl.SetSelection(1, 1, 2, 1);
    ctl.SetSelBold(true);
    EXPECT_TRUE(ctl.Sheet().at(2, 1).bold);
    EXPECT_FALSE(ctl.Sheet().at(3, 1).bold);
    EXPECT_TRUE(ctl.Modified());
}

} // namespace
