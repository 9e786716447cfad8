// The designer's editing commands on the report control: border kinds, rows, columns and cells at
// the selection, merging, totals, money cells and the clipboard.
#include "pdf_tools.h"
#include "platform/report/china_excel.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vrpt;

namespace {

// The sides of four cells of the range B2:D4 after a border kind: the corner B2, the top edge C2,
// the centre C3 and the corner D4 (L 1, T 2, R 4, B 8).
struct BorderKindCase {
    int kind;
    int corner, edge, centre, farCorner;
};

class RptBorderKinds : public testing::TestWithParam<BorderKindCase> {};

TEST_P(RptBorderKinds, DrawAndClearTouchTheKindsSides) {
    const BorderKindCase& k = GetParam();
    ChinaExcel ctl;
    ctl.SetRowCount(5);
    ctl.SetColCount(5);
    ctl.DrawBorder(2, 2, 4, 4, 0, 0, k.kind);
    auto bits = [&](int r, int c) { return ctl.Sheet().at(r, c).borders; };
    EXPECT_EQ(bits(2, 2), k.corner);
    EXPECT_EQ(bits(2, 3), k.edge);
    EXPECT_EQ(bits(3, 3), k.centre);
    EXPECT_EQ(bits(4, 4), k.farCorner);
    EXPECT_EQ(bits(1, 1) | bits(5, 5) | bits(1, 3), 0) << "nothing outside the range";
    // Clearing the same kind from a fully drawn range leaves the other sides.
    ctl.DrawBorder(2, 2, 4, 4, 0, 0, 0);
    ctl.ClearBorder(2, 2, 4, 4, k.kind);
    EXPECT_EQ(bits(2, 2), BorderAll & ~k.corner);
    EXPECT_EQ(bits(3, 3), BorderAll & ~k.centre);
    EXPECT_EQ(bits(4, 4), BorderAll & ~k.farCorner);
}

INSTANTIATE_TEST_SUITE_P(Kinds, RptBorderKinds,
                         testing::Values(BorderKindCase{0, 15, 15, 15, 15}, BorderKindCase{1, 3, 2, 0, 12},
                                         BorderKindCase{2, 2, 2, 0, 0}, BorderKindCase{3, 0, 0, 0, 8},
                                         BorderKindCase{4, 1, 0, 0, 0}, BorderKindCase{5, 0, 0, 0, 4},
                                         BorderKindCase{6, 2, 2, 0, 8}, BorderKindCase{7, 1, 0, 0, 4},
                                         BorderKindCase{8, 12, 13, 15, 3}, BorderKindCase{9, 8, 8, 10, 2},
                                         BorderKindCase{10, 4, 5, 5, 1}));

// A 4 × 3 sheet whose cells say where they started: "r,c".
void FillNamed(ChinaExcel& ctl) {
    ctl.SetRowCount(4);
    ctl.SetColCount(3);
    for (int r = 1; r <= 4; ++r)
        for (int c = 1; c <= 3; ++c) ctl.SetCellText(r, c, QStringLiteral("%1,%2").arg(r).arg(c));
}

TEST(RptEdit, RowsColumnsAndCellsAtTheSelection) {
    ChinaExcel ctl;
    FillNamed(ctl);
    ctl.MergeCells(3, 3, 1, 2);
    ctl.SetSelection(2, 1, 3, 1); // two rows selected: two rows go in before them
    ctl.InsertRow();
    EXPECT_EQ(ctl.RowCount(), 6);
    EXPECT_EQ(ctl.GetCellText(2, 1), "");
    EXPECT_EQ(ctl.GetCellText(4, 1), "2,1");
    EXPECT_EQ(ctl.Sheet().mergeAt(5, 2), QRect(QPoint(1, 5), QPoint(2, 5))) << "the merge moves with its row";
    ctl.SetSelection(4, 2, 4, 2);
    ctl.InsertColumn();
    EXPECT_EQ(ctl.ColCount(), 4);
    EXPECT_EQ(ctl.GetCellText(4, 3), "2,2");
    EXPECT_EQ(ctl.Sheet().mergeAt(5, 1), QRect(QPoint(1, 5), QPoint(3, 5))) << "a merge across the new column widens";
    ctl.DeleteColumns();
    EXPECT_EQ(ctl.ColCount(), 3);
    EXPECT_EQ(ctl.GetCellText(4, 2), "2,2");
    EXPECT_EQ(ctl.Sheet().mergeAt(5, 1), QRect(QPoint(1, 5), QPoint(2, 5)));
    // Cells: inserting pushes the column's cells down, deleting pulls them up, the other columns stay.
    ctl.SetSelection(1, 3, 1, 3);
    ctl.InsertCells();
    EXPECT_EQ(ctl.GetCellText(2, 3), "1,3");
    EXPECT_EQ(ctl.GetCellText(1, 2), "1,2");
    ctl.DeleteCells();
    EXPECT_EQ(ctl.GetCellText(1, 3), "1,3");
    EXPECT_EQ(ctl.GetCellText(2, 3), "");
    // Merge and split at the selection; clearing empties the cells.
    ctl.SetSelection(1, 1, 1, 3);
    ctl.MergeSelection(true);
    EXPECT_EQ(ctl.Sheet().mergeAt(1, 2), QRect(QPoint(1, 1), QPoint(3, 1)));
    ctl.SetSelection(1, 2, 1, 2);
    ctl.MergeSelection(false);
    EXPECT_TRUE(ctl.Sheet().mergeAt(1, 1).isNull());
    ctl.ClearSelection();
    EXPECT_EQ(ctl.GetCellText(1, 2), "");
    // Rows go, but the last row of a sheet stays.
    ASSERT_EQ(ctl.RowCount(), 7);
    ctl.SetSelection(1, 1, 2, 1);
    ctl.DeleteRows();
    EXPECT_EQ(ctl.RowCount(), 5);
    EXPECT_EQ(ctl.GetCellText(2, 1), "2,1");
    ctl.SetSelection(1, 1, 5, 1);
    ctl.DeleteRows();
    EXPECT_EQ(ctl.RowCount(), 5);
}

TEST(RptEdit, CopyCutAndPasteCarryTextsFormulasAndLooks) {
    ChinaExcel ctl;
    FillNamed(ctl);
    ctl.SetCellFormula(2, 2, "A1&\"!\"");
    ctl.SetRangeMoney(1, 1, 1, 1, true);
    ctl.SetSelection(1, 1, 2, 2);
    ctl.Copy();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "1,1\t1,2\n2,1\t2,2") << "other programs get the texts";
    ctl.SetSelection(4, 2, 4, 2);
    ctl.Paste();
    EXPECT_EQ(ctl.ColCount(), 3 + 0) << "the paste grows the sheet only where it must";
    EXPECT_EQ(ctl.RowCount(), 5);
    EXPECT_EQ(ctl.GetCellText(4, 2), "1,1");
    EXPECT_TRUE(ctl.Sheet().at(4, 2).money);
    EXPECT_EQ(ctl.GetCellFormula(5, 3), "A1&\"!\"");
    ctl.SetSelection(1, 3, 1, 3);
    ctl.Cut();
    EXPECT_EQ(ctl.GetCellText(1, 3), "");
    // Text another program put on the clipboard: one cell per tab, one row per line.
    QGuiApplication::clipboard()->setText("x\ty\n1\t2\n");
    ctl.SetSelection(1, 1, 1, 1);
    ctl.Paste();
    EXPECT_EQ(ctl.GetCellText(1, 2), "y");
    EXPECT_EQ(ctl.GetCellText(2, 2), "2");
    EXPECT_FALSE(ctl.Sheet().at(1, 1).money) << "plain text brings no looks";
}

TEST(RptEdit, TotalsAndMoneyCellsPrint) {
    if (!vrtest::HaveTool("pdftotext")) GTEST_SKIP() << "poppler-utils missing";
    ChinaExcel ctl;
    ctl.SetRowCount(4);
    ctl.SetColCount(2);
    ctl.SetCellText(2, 1, "12.5");
    ctl.SetCellText(3, 1, "30");
    ctl.SetCellText(2, 2, "1");
    ctl.SetCellText(3, 2, "2");
    ctl.SetRangeTotal(2, 1, 3, 2, 3);
    EXPECT_EQ(ctl.GetCellFormula(4, 1), "Sum(A2:A3)");
    ctl.SetRangeTotal(2, 1, 4, 2, 3); // at the last row: a row is added for the total
    EXPECT_EQ(ctl.RowCount(), 5);
    EXPECT_EQ(ctl.GetCellFormula(5, 2), "Sum(B2:B4)");
    ctl.RefreshRange(4, 1, 4, 1);
    EXPECT_EQ(ctl.GetCellText(4, 1), "42.5");
    ctl.SetColWidth(1, 1, 300);
    ctl.SetFinanceHeadType(1, 1, 1, 1);
    ctl.SetFinanceType(4, 1, 4, 1);
    ctl.SetNormalType(3, 1);
    EXPECT_FALSE(ctl.Sheet().at(3, 1).money);
    QTemporaryDir dir;
    const QString pdf = dir.filePath("money.pdf");
    ASSERT_TRUE(ctl.PrintToPdf(pdf));
    const QString text = vrtest::PdfText(pdf).remove(QLatin1Char(' '));
    EXPECT_TRUE(text.contains(QStringLiteral("亿千百十万千百十元角分"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("4250"))) << "the amount in its digit columns: " << text.toStdString();
    ctl.SetNormalType(1, 1);
    EXPECT_FALSE(ctl.Sheet().at(1, 1).moneyHead);
}

// The slash is drawn through its cell: rendered by poppler, the diagonal's pixels are dark and the
// other diagonal's are not.
TEST(RptEdit, SlashesAreDrawnThroughTheirCell) {
    if (!vrtest::HaveTool("pdftoppm")) GTEST_SKIP() << "poppler-utils missing";
    QTemporaryDir dir;
    for (int kind : {SlashDown, SlashUp}) {
        ChinaExcel ctl;
        ctl.SetRowCount(1);
        ctl.SetColCount(1);
        ctl.SetColWidth(1, 1, 400);
        ctl.SetRowHeight(1, 1, 200);
        ctl.DrawBorder(1, 1, 1, 1, LineThin, 0, 1);
        ctl.Sheet().at(1, 1).slash = kind;
        const QString pdf = dir.filePath(QStringLiteral("slash%1.pdf").arg(kind));
        ASSERT_TRUE(ctl.PrintToPdf(pdf));
        const QString base = dir.filePath(QStringLiteral("slash%1").arg(kind));
        bool ok = false;
        vrtest::RunTool(QStringLiteral("pdftoppm"), {"-r", "200", "-png", "-singlefile", pdf, base}, &ok);
        ASSERT_TRUE(ok);
        QImage img(base + ".png");
        ASSERT_FALSE(img.isNull());
        // The cell's frame: the bounding box of the dark pixels.
        QRect box;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if (qGray(img.pixel(x, y)) < 200) box |= QRect(x, y, 1, 1);
        ASSERT_GT(box.width(), 100);
        auto darkNear = [&](double fx, double fy) {
            const int cx = box.left() + int(fx * box.width()), cy = box.top() + int(fy * box.height());
            for (int dy = -2; dy <= 2; ++dy)
                for (int dx = -2; dx <= 2; ++dx)
                    if (qGray(img.pixel(cx + dx, cy + dy)) < 200) return true;
            return false;
        };
        EXPECT_TRUE(darkNear(0.5, 0.5)) << kind;
        EXPECT_EQ(darkNear(0.25, 0.25), kind == SlashDown) << kind;
        EXPECT_EQ(darkNear(0.25, 0.75), kind == SlashUp) << kind;
    }
}

} // namespace
