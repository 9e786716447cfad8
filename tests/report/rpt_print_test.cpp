// Reports printed to PDF and read back with poppler: texts, order, pages, repeated rows, subtotals.
#include "pdf_tools.h"
#include "platform/report/china_excel.h"
#include "platform/report/rpt_draw.h"
#include "platform/report/rpt_file.h"
#include "rpt_sample.h"
#include "support/db_test_support.h"

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QPrinterInfo>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

using namespace vrpt;

namespace {

class RptPrint : public testing::Test {
protected:
    void SetUp() override {
        // A skip in SetUp keeps the body of the test from running, so the tests below can call
        // both tools without asking again.
        if (!vrtest::HaveTool("pdftotext") || !vrtest::HaveTool("pdfinfo")) GTEST_SKIP() << "poppler-utils missing";
        ASSERT_TRUE(dir.isValid());
    }
    // Prints into the folder of the test and returns the path. A failed print is recorded as a
    // failure, but the path is still returned, so the reading of the file then fails too. Two
    // reports in one test need different names.
    QString printed(ChinaExcel& ctl, const char* name = "r.pdf") {
        const QString pdf = dir.filePath(name);
        EXPECT_TRUE(ctl.PrintToPdf(pdf));
        return pdf;
    }
    QTemporaryDir dir;
};

TEST_F(RptPrint, PagesRepeatTheHeaderAndCarryTheirSubtotals) {
    ChinaExcel ctl;
    // Five rows of the body go on a page. The twelve lines and the total row make 13, hence pages
    // of 5, 5 and 3 rows.
    ctl.Sheet() = vrtest::DeliveryTemplate(5);
    ctl.SetTables(vrtest::DeliveryHeader("CK-0007", "O'Neil & Sons"), vrtest::DeliveryLines(12));
    ctl.Recalculate();
    const QString pdf = printed(ctl);
    ASSERT_EQ(vrtest::PdfPages(pdf), 3);
    // Page p holds items 5p-4 … 5p (the last page items 11, 12 and the total).
    const int subtotal[] = {1 + 2 + 3 + 4 + 5, 6 + 7 + 8 + 9 + 10, 11 + 12};
    for (int p = 1; p <= 3; ++p) {
        const QStringList lines = vrtest::PdfLines(pdf, p);
        ASSERT_GE(lines.size(), 5) << p;
        EXPECT_TRUE(lines[0].contains("CK-0007") && lines[0].contains("O'Neil & Sons")) << lines[0].toStdString();
        EXPECT_EQ(lines[1], QStringLiteral("名称 数量 单价 金额"));
        // The subtotal and the page number are the last two lines of each page: 15, 40 and 23 for
        // the three pages, which together give the total of 78.
        EXPECT_EQ(lines[lines.size() - 2], QStringLiteral("本页小计 %1").arg(subtotal[p - 1]));
        EXPECT_EQ(lines.last(), QStringLiteral("第%1页 共3页").arg(p));
        int last = 0;
        for (const QString& l : lines) {
            if (!l.startsWith("item")) continue;
            // From "item7 7 1.5 10.50" the first word is "item7", and dropping its four letters
            // leaves 7.
            const int n = l.section(' ', 0, 0).mid(4).toInt();
            EXPECT_GT(n, last) << "records in their order";
            EXPECT_EQ(l, QStringLiteral("item%1 %1 1.5 %2").arg(n).arg(QString::number(n * 1.5, 'f', 2)));
            last = n;
        }
        // Page 3 would end at 15, but there are twelve lines, so the last item there is 12.
        EXPECT_EQ(last, std::min(5 * p, 12));
    }
    // The total adds the numbers 1 to 12, which is 78, and the amounts at 1.5 each: 78 * 1.5 =
    // 117.00.
    EXPECT_TRUE(vrtest::PdfLines(pdf, 3).contains(QStringLiteral("合计 78 117.00")));
}

TEST_F(RptPrint, ByPaperTheRowsFillEachPage) {
    ChinaExcel ctl;
    // With 0 there is no fixed number of rows, and the height of the paper decides where a page
    // ends. The test therefore compares with PageCount and does not expect a given number of
    // pages.
    ctl.Sheet() = vrtest::DeliveryTemplate(0);
    ctl.SetTables(nullptr, vrtest::DeliveryLines(150));
    ctl.Recalculate();
    const QString pdf = printed(ctl);
    const int pages = vrtest::PdfPages(pdf);
    ASSERT_GE(pages, 3);
    EXPECT_EQ(pages, ctl.PageCount());
    // Collects the item names over the pages in reading order, so that a record dropped or
    // repeated at a page break changes the count.
    QStringList all;
    for (int p = 1; p <= pages; ++p) {
        const QStringList lines = vrtest::PdfLines(pdf, p);
        EXPECT_EQ(lines.value(1), QStringLiteral("名称 数量 单价 金额")) << p;
        EXPECT_EQ(lines.last(), QStringLiteral("第%1页 共%2页").arg(p).arg(pages));
        for (const QString& l : lines)
            if (l.startsWith("item")) all << l.section(' ', 0, 0);
    }
    ASSERT_EQ(all.size(), 150) << "no record lost or printed twice";
    EXPECT_EQ(all.first(), "item1");
    EXPECT_EQ(all.last(), "item150");
}

TEST_F(RptPrint, FormatsMoneyMergesAndPicturesAreDrawn) {
    if (!vrtest::HaveTool("pdftoppm")) GTEST_SKIP() << "pdftoppm missing";
    ChinaExcel ctl;
    RptSheet s(4, 3);
    s.at(1, 1).text = QStringLiteral("标题跨三列");
    // QRect takes column, row, width and height, so this joins A1 to C1. The text and the
    // alignment belong to the top left cell.
    s.merge(QRect(1, 1, 3, 1));
    s.at(1, 1).hAlign = 2;
    s.at(2, 1).text = "1234.5";
    s.at(2, 1).numberKind = NumThousands;
    s.at(2, 1).decimals = 2;
    s.at(2, 2).text = "0.125";
    s.at(2, 2).numberKind = NumPercent;
    s.at(2, 2).decimals = 1;
    s.at(2, 3).text = "7";
    s.at(2, 3).numberKind = NumPlain;
    s.at(2, 3).decimals = 3;
    s.at(3, 1).text = "12.34";
    // A money cell spreads its digits over ruled columns with no decimal point, so 12.34 comes
    // back from the PDF as four separate digits.
    s.at(3, 1).money = true;
    s.setColWidth(1, 200);
    s.at(4, 2).picture = QImage(10, 10, QImage::Format_RGB32);
    s.at(4, 2).picture.fill(QColor(255, 0, 0));
    s.at(4, 2).pictureMode = 1;
    s.setRowHeight(4, 80);
    ctl.Sheet() = s;
    ctl.Recalculate();
    const QString pdf = printed(ctl);
    const QStringList lines = vrtest::PdfLines(pdf);
    ASSERT_GE(lines.size(), 3);
    EXPECT_EQ(lines[0], QStringLiteral("标题跨三列"));
    EXPECT_EQ(lines[1], QStringLiteral("1,234.50 12.5% 7.000"));
    EXPECT_EQ(lines[2], QStringLiteral("1 2 3 4")) << "money digits in their own columns";
    bool ok = false;
    // With -singlefile the tool adds no page number to the name, so the picture is found as
    // page.png.
    vrtest::RunTool("pdftoppm", {"-r", "48", "-png", "-singlefile", pdf, dir.filePath("page")}, &ok);
    ASSERT_TRUE(ok);
    const QImage page(dir.filePath("page.png"));
    ASSERT_FALSE(page.isNull());
    int red = 0;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x) {
            const QColor c = page.pixelColor(x, y);
            // The limits leave room for the blended pixels at the edge of the picture, while black
            // text and white paper stay out of the count.
            if (c.red() > 200 && c.green() < 60 && c.blue() < 60) ++red;
        }
    EXPECT_GT(red, 50) << "the cell picture is drawn";
}

// A cell's text stays inside its cell, and looks the same whether or not the painter clips it
// there: drawn on a painter already clipped to the cell, the pixels are those of the plain one.
TEST(RptDraw, ACellsTextStaysInsideItsCell) {
    RptSheet sheet(1, 1);
    // The cases cover the ways a text can leave its cell: too wide, too tall, slanted over the
    // right edge, or with more lines than fit. The short ones show that an ordinary text is not
    // changed by the clip.
    const struct {
        const char* name;
        const char16_t* text;
        int hAlign;
        double fontSize;
        bool italic;
        bool wrap;
        double height;
    } cases[] = {
        {"short, left", u"车床", 1, 0, false, false, 24},
        {"short, centred", u"车床 CK6140", 2, 0, false, false, 24},
        {"number, right", u"1234.5", 0, 0, false, false, 24},
        {"italic at the right edge", u"WWWWWWW", 3, 0, true, false, 24},
        {"wider than the cell", u"一台很长很长很长很长很长很长的设备名称", 1, 0, false, false, 24},
        {"taller than the cell", u"高", 1, 28, false, false, 14},
        {"two lines", u"上\n下", 1, 0, false, false, 24},
        {"wrapped", u"一台很长很长很长很长的设备名称", 1, 0, false, true, 24},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RptCell cell;
        cell.hAlign = c.hAlign;
        cell.fontSize = c.fontSize;
        cell.italic = c.italic;
        cell.wrap = c.wrap;
        // The cell covers 30 to 120 across and starts 20 down in an image of 160 by 80, so there
        // is paper on each side where stray pixels would show.
        const QRectF box(30, 20, 90, c.height);
        auto drawn = [&](bool clipped) {
            QImage img(160, 80, QImage::Format_RGB32);
            img.fill(Qt::white);
            QPainter p(&img);
            // The clip is the one difference between the two images. Text drawn beyond the box
            // would appear in the unclipped image alone and make them unequal.
            if (clipped) p.setClipRect(box);
            DrawSheetCell(p, box, cell, QString::fromUtf16(c.text), sheet);
            return img;
        };
        EXPECT_EQ(drawn(false), drawn(true));
    }
}

TEST_F(RptPrint, WithoutAPrinterTheReportLandsAsAPdfAndANoticeNamesIt) {
    // With a printer present PrintDirect would send the report to it, so the path under test
    // cannot be reached and paper might be used.
    if (!QPrinterInfo::availablePrinters().isEmpty()) GTEST_SKIP() << "this computer has a printer";
    QString notice;
    SetReportNotice([&](const QString& t) { notice = t; });
    // The test does not create this folder; the report still has to arrive in it.
    SetPdfOutputFolder(dir.filePath("输出"));
    ChinaExcel ctl;
    ctl.Sheet() = vrtest::DeliveryTemplate();
    ctl.SetTables(vrtest::DeliveryHeader("CK-1", "A"), vrtest::DeliveryLines(2));
    ctl.Recalculate();
    ASSERT_TRUE(ctl.PrintDirect());
    SetReportNotice({});
    // The folder setting outlives this test while the temporary directory does not, so it is taken
    // back.
    SetPdfOutputFolder(QString());
    ASSERT_FALSE(ctl.LastPdf().isEmpty());
    EXPECT_TRUE(ctl.LastPdf().startsWith(dir.filePath("输出")));
    // The notice shows the path in the platform's own notation, so the path is converted before it
    // is looked for.
    EXPECT_TRUE(notice.contains(QDir::toNativeSeparators(ctl.LastPdf()))) << notice.toStdString();
    EXPECT_TRUE(vrtest::PdfText(ctl.LastPdf()).contains("item2"));
}

TEST_F(RptPrint, AFailedFormulaPrintsTheErrorTextAndIsLogged) {
    QStringList logged;
    SetReportLog([&](const QString& proc, const QString& t) { logged << proc + ":" + t; });
    ChinaExcel ctl;
    ctl.SetRowCount(2);
    ctl.SetColCount(2);
    ctl.SetCellText(1, 1, "abc");
    ctl.SetCellFormula(1, 2, "A1*2");
    // This formula depends on the page, so it is computed while printing, whereas A1*2 fails on
    // the text "abc" without needing a page. The two failures take different paths and both must
    // end in the error text.
    ctl.SetCellFormula(2, 1, "FieldPageCount(\"@Nope\",0)");
    ctl.SetCellText(2, 2, QStringLiteral("后面照样打印"));
    ctl.Recalculate();
    const QString pdf = printed(ctl);
    // The log is removed after printing and not right after Recalculate, or the failure of the
    // page formula would be missed.
    SetReportLog({});
    const QStringList lines = vrtest::PdfLines(pdf);
    EXPECT_EQ(lines.value(0), QStringLiteral("abc #错误"));
    EXPECT_EQ(lines.value(1), QStringLiteral("#错误 后面照样打印"));
    // At least two, because a page formula may be computed, and so logged, more than once.
    EXPECT_GE(logged.size(), 2);
}

TEST_F(RptPrint, AChartOfTheSheetIsDrawn) {
    if (!vrtest::HaveTool("pdftoppm")) GTEST_SKIP() << "pdftoppm missing";
    ChinaExcel ctl;
    RptSheet s(4, 2);
    s.at(1, 2).text = QStringLiteral("数量");
    s.at(2, 1).text = "A";
    s.at(2, 2).text = "3";
    s.at(3, 1).text = "B";
    s.at(3, 2).text = "5";
    RptChart ch;
    ch.row = 4;
    // Columns 1 to 2 and rows 1 to 3, that is A1:B3: the names A and B with their values 3 and 5,
    // and the heading of the values in the first row.
    ch.range = QRect(1, 1, 2, 3);
    ch.title = QStringLiteral("按类统计");
    s.charts.push_back(ch);
    ctl.Sheet() = s;
    ctl.Recalculate();
    const QString pdf = printed(ctl);
    EXPECT_TRUE(vrtest::PdfText(pdf).contains(QStringLiteral("按类统计")));
}

// Templates whose band is drawn row by row when printed, beside the same report printed from its
// filled sheet (read once before printing): the same pages, texts, pictures and log lines.
struct PrintedTemplate {
    const char* name;
    // Called once for each of the two controls, so it has to build the same sheet and the same
    // records both times; otherwise the comparison would say nothing about printing.
    std::function<void(ChinaExcel&)> load;
};

// Rows 3 and 4 together form the band of one record, with formulas, a merge and borders inside it
// and cells below that refer back into it. These are the spots where printing row by row could
// differ from the filled sheet.
RptSheet TwoRowBandTemplate() {
    RptSheet s(7, 4);
    s.at(1, 1).dataField = "main.Code";
    s.merge(QRect(1, 1, 3, 1));
    s.at(2, 1).text = QStringLiteral("名称");
    s.at(3, 1).dataField = "detail.Name";
    s.merge(QRect(1, 3, 2, 1)); // inside the band: one merge per record
    // Without a list name the field is taken from the detail list: the formulas below count on C3
    // being the quantity of the record.
    s.at(3, 3).dataField = "Qty";
    // A field of the main record inside the band repeats the same value for each detail record.
    s.at(3, 4).dataField = "main.Partner";
    s.at(4, 1).formula = "C3*2";      // the other row of the same record
    s.at(4, 2).formula = "Page()";    // computed per page inside the band
    s.at(4, 3).dataField = "detail.Price";
    s.at(4, 4).formula = "C4/(C3-3)"; // fails for record 3, logged once
    s.at(4, 4).borders = BorderAll;
    s.at(5, 1).text = QStringLiteral("首行");
    s.at(5, 2).formula = "A3";        // a lone band cell: the first record
    s.at(5, 3).formula = "Sum(C3:C4)";
    s.at(5, 4).formula = "Count(A4:A0)"; // up to the last filled row above
    s.at(6, 1).formula = "A5&\"/\"&C5";
    s.merge(QRect(2, 6, 2, 1));       // below the band: moves down
    s.at(7, 1).formula = "\"第\"&Page()&\"页 共\"&MaxPage()&\"页 小计 \"&FieldPageCount(\"@Qty\",0)";
    s.at(6, 4).text = "tail";
    RptFloatPicture pic;              // below the band: on the last page
    pic.row = 6;
    pic.col = 4;
    pic.width = pic.height = 30;
    pic.image = QImage(8, 8, QImage::Format_RGB32);
    pic.image.fill(QColor(0, 0, 255));
    s.pictures.push_back(pic);
    // Rows 1 and 2 head each page and row 7 closes it, so what flows between them is the band with
    // rows 5 and 6.
    s.page.fixedHeaderRows = 2;
    s.page.detailRowsPerPage = 6;
    s.page.footerRows = 1;
    return s;
}

// A further list's band, the detail list's first record above it.
RptSheet FurtherListTemplate() {
    RptSheet s(4, 2);
    s.at(1, 1).dataField = "detail.Name";
    s.at(2, 1).dataField = "sub2.Name";
    s.at(2, 2).formula = "Len(A2)";
    // Grows with the band. For nine records named item1 to item9 each length is 5, so the sum is
    // 45.
    s.at(3, 2).formula = "Sum(B2:B2)";
    s.at(4, 1).formula = "Page()&\"/\"&MaxPage()";
    s.page.fixedHeaderRows = 1;
    s.page.footerRows = 1;
    s.page.detailRowsPerPage = 4;
    return s;
}

// The sheets vary what decides the pages: a fixed number of rows, the height of the paper, no
// records, two rows to a record, and a band from a list other than the detail list.
const PrintedTemplate kPrintedTemplates[] = {
    {"delivery note, five lines a page",
     [](ChinaExcel& c) {
         c.Sheet() = vrtest::DeliveryTemplate(5);
         c.SetTables(vrtest::DeliveryHeader("CK-0007", "O'Neil & Sons"), vrtest::DeliveryLines(12));
     }},
    {"delivery note by paper",
     [](ChinaExcel& c) {
         c.Sheet() = vrtest::DeliveryTemplate(0);
         c.SetTables(nullptr, vrtest::DeliveryLines(130));
     }},
    {"delivery note without lines",
     [](ChinaExcel& c) {
         c.Sheet() = vrtest::DeliveryTemplate(5);
         c.SetTables(vrtest::DeliveryHeader("CK-0008", "X"), vrtest::DeliveryLines(0));
     }},
    {"band of two rows",
     [](ChinaExcel& c) {
         c.Sheet() = TwoRowBandTemplate();
         c.SetTables(vrtest::DeliveryHeader("CK-0009", "Y"), vrtest::DeliveryLines(7));
     }},
    {"a further list's band",
     [](ChinaExcel& c) {
         c.Sheet() = FurtherListTemplate();
         c.SetTables(nullptr, vrtest::DeliveryLines(2));
         c.SetListTable("sub2", vrtest::DeliveryLines(9));
     }},
};

TEST_F(RptPrint, ABandPrintedRowByRowMatchesTheFilledSheet) {
    if (!vrtest::HaveTool("pdftoppm")) GTEST_SKIP() << "pdftoppm missing";
    QStringList logged;
    SetReportLog([&](const QString& proc, const QString& t) { logged << proc + ":" + t; });
    // Turns a PDF into one image per page, in page order: the tool pads the page numbers with
    // zeros, so sorting by name is enough. One common pixel format lets the images be compared by
    // their pixels.
    auto pageImages = [&](const QString& pdf, const QString& stem) {
        bool ok = false;
        vrtest::RunTool("pdftoppm", {"-r", "30", "-png", pdf, dir.filePath(stem)}, &ok);
        EXPECT_TRUE(ok);
        QList<QImage> pages;
        for (const QString& f : QDir(dir.path()).entryList({stem + "-*.png"}, QDir::Files, QDir::Name))
            pages << QImage(dir.filePath(f)).convertToFormat(QImage::Format_RGB32);
        return pages;
    };
    for (const PrintedTemplate& t : kPrintedTemplates) {
        SCOPED_TRACE(t.name);
        logged.clear();
        ChinaExcel rowByRow;
        t.load(rowByRow);
        rowByRow.Recalculate();
        // The page count may be asked before printing, but not RowCount or Sheet: reading the
        // sheet fills it, and both controls would then print in the same way.
        const int pages = rowByRow.PageCount();
        const QString streamed = printed(rowByRow, "streamed.pdf");
        // A copy is kept, since the second control writes to the same list.
        const QStringList streamedLog = logged;

        logged.clear();
        ChinaExcel filled;
        t.load(filled);
        filled.Recalculate();
        ASSERT_GT(filled.RowCount(), 0); // reading the sheet fills it
        const QString whole = printed(filled, "whole.pdf");

        // The same lines in the same order: a failing formula such as the one for record 3 must
        // not be logged more often because its row is computed during printing.
        EXPECT_EQ(streamedLog, logged);
        ASSERT_EQ(vrtest::PdfPages(streamed), vrtest::PdfPages(whole));
        EXPECT_EQ(pages, vrtest::PdfPages(whole));
        // The name is compared as a std::string, because == on two char pointers would compare
        // addresses. Without lines the report fits on one page; the others must break at least
        // once to test what happens there.
        EXPECT_GE(pages, t.name == std::string("delivery note without lines") ? 1 : 2);
        for (int p = 1; p <= pages; ++p)
            EXPECT_EQ(vrtest::PdfText(streamed, p).toStdString(), vrtest::PdfText(whole, p).toStdString()) << "page " << p;
        const QList<QImage> a = pageImages(streamed, "s"), b = pageImages(whole, "w");
        // The sizes are checked with ASSERT because the loop below indexes both lists up to this
        // count.
        ASSERT_EQ(a.size(), pages);
        ASSERT_EQ(b.size(), pages);
        for (int p = 0; p < pages; ++p) EXPECT_TRUE(a[p] == b[p]) << "page " << p + 1 << " drawn alike";
        // The next template uses the same file names. If it has fewer pages, images left over from
        // this one would be picked up by the name filter and counted as its pages.
        for (const QString& f : QDir(dir.path()).entryList({"*.png"}, QDir::Files)) QFile::remove(dir.filePath(f));
        // Read after printing, the sheet is filled as the other one was.
        EXPECT_TRUE(rowByRow.Sheet() == filled.Sheet());
    }
    SetReportLog({});
}

// A long report is printed without its filled sheet laid out in memory: what the control holds
// after computing and printing it stays far below one cell per printed line.
TEST_F(RptPrint, ALongReportDoesNotHoldItsFilledRows) {
#if !defined(__GLIBC__)
    GTEST_SKIP() << "needs the C library's allocation figures";
#else
    // Adds the bytes in use on the heap and those in blocks mapped on their own. Large arrays
    // usually go to the second kind, so the first figure alone could miss a filled sheet.
    auto heldBytes = [] {
        const struct mallinfo2 m = mallinfo2();
        return m.uordblks + m.hblkhd;
    };
    {
        // Fonts and the PDF engine's caches, made once for the process.
        ChinaExcel warm;
        warm.Sheet() = vrtest::DeliveryTemplate(40);
        warm.SetTables(nullptr, vrtest::DeliveryLines(100));
        warm.Recalculate();
        printed(warm, "warm.pdf");
    }
    const int n = 20000;
    // The records exist before the first measurement, so their own memory is not charged to the
    // report.
    const auto lines = vrtest::DeliveryLines(n);
    ChinaExcel ctl;
    ctl.Sheet() = vrtest::DeliveryTemplate(40);
    ctl.SetTables(vrtest::DeliveryHeader("CK-1", "Z"), lines);
    const size_t before = heldBytes();
    ctl.Recalculate();
    const QString pdf = printed(ctl);
    const size_t after = heldBytes();
    // The sizes are unsigned, so a drop in memory would wrap to a huge number without the
    // comparison. The limit is a quarter of a cell per line; a filled sheet would need four cells
    // per line, sixteen times as much.
    EXPECT_LT(after > before ? after - before : 0, size_t(n) * sizeof(RptCell) / 4) << "held after printing";
    // Integer division rounded up: 20001 rows at forty a page give 20040 / 40 = 501.
    const int pages = (n + 1 + 39) / 40; // the lines and the total row, forty a page
    ASSERT_EQ(vrtest::PdfPages(pdf), pages);
    EXPECT_EQ(vrtest::PdfLines(pdf, 1).value(2), QStringLiteral("item1 1 1.5 1.50"));
    // Five hundred pages of forty take all 20000 lines, so the page before the last ends with
    // item20000 and the last one has the total row alone.
    const QStringList beforeLast = vrtest::PdfLines(pdf, pages - 1);
    EXPECT_TRUE(beforeLast.contains(QStringLiteral("item20000 20000 1.5 30,000.00")));
    // Forty numbers with a mean of 19980.5 add up to 799220.
    EXPECT_TRUE(beforeLast.contains(QStringLiteral("本页小计 799220"))) << "items 19961 … 20000";
    const QStringList last = vrtest::PdfLines(pdf, pages);
    // The numbers 1 to 20000 add up to 20000 * 20001 / 2 = 200010000, and 1.5 times that is
    // 300015000.
    EXPECT_TRUE(last.contains(QStringLiteral("合计 200010000 300,015,000.00")));
    EXPECT_EQ(last.value(last.size() - 1), QStringLiteral("第501页 共501页"));
#endif
}

// Bound record sets from the database: texts with apostrophes print as they are.
class RptPrintDb : public vrtest::DbTest {};

TEST_P(RptPrintDb, MainAndDetailRecordsetsFillTheTemplate) {
    if (!vrtest::HaveTool("pdftotext")) GTEST_SKIP() << "poppler-utils missing";
    ASSERT_TRUE(conn().ExecuteScript(
        "CREATE TABLE RptHead (ID integer, Code varchar(40), Partner varchar(80));"
        "CREATE TABLE RptLine (ID integer, BillCode varchar(40), Name varchar(80), Qty double precision, Price double precision);"))
        << conn().LastError().toStdString();
    // The texts are passed as parameters, so their apostrophes need no doubling here and a doubled
    // one in the report would be a mistake of the report.
    ASSERT_TRUE(conn().ExecuteP("Insert Into RptHead (ID, Code, Partner) Values (1, ?, ?)", {"D'01", "L'Oréal"}));
    for (int i = 1; i <= 3; ++i)
        ASSERT_TRUE(conn().ExecuteP("Insert Into RptLine (ID, BillCode, Name, Qty, Price) Values (?, ?, ?, ?, 1.5)",
                                    {i, "D'01", QStringLiteral("零件'%1").arg(i), i}));
    auto head = conn().OpenRecordsetP("Select * From RptHead Where Code=?", {"D'01"});
    auto lines = conn().OpenRecordsetP("Select * From RptLine Where BillCode=? Order By ID", {"D'01"});
    ASSERT_TRUE(head && lines);
    ChinaExcel ctl;
    ctl.Sheet() = vrtest::DeliveryTemplate();
    // The control gets plain pointers. The owners head and lines live to the end of the test, so
    // both record sets are still there while the report is computed and printed.
    ctl.SetMainSubRecordsets(head.get(), lines.get());
    ctl.Recalculate();
    QTemporaryDir dir;
    const QString pdf = dir.filePath("db.pdf");
    ASSERT_TRUE(ctl.PrintToPdf(pdf));
    const QStringList out = vrtest::PdfLines(pdf);
    // The line with number and customer, the column headings and three records: the records are
    // therefore out[2] to out[4].
    ASSERT_GE(out.size(), 5);
    EXPECT_EQ(out[0], QStringLiteral("单号 D'01 客户 L'Oréal"));
    EXPECT_EQ(out[2], QStringLiteral("零件'1 1 1.5 1.50"));
    // Quantity 3 at 1.5 gives 4.50, computed in the template from the values the database
    // returned.
    EXPECT_EQ(out[4], QStringLiteral("零件'3 3 1.5 4.50"));
}

VR_INSTANTIATE_DB_TEST(RptPrintDb);

} // namespace
