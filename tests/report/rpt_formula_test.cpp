// Formulas of the report control computed over a small sheet.
#include "platform/report/rpt_fill.h"
#include "platform/report/rpt_formula.h"

#include <gtest/gtest.h>

using namespace vrpt;

namespace {

// A sheet: A1..A4 numbers, B1 a text, AA1 beyond Z, C1..C3 with a gap at C4, formulas in row 10.
RptSheet SampleSheet() {
    // Thirty columns reach past Z, so AA is column 27, and twelve rows leave room for the formulas
    // that other tests put in rows 10 to 12.
    RptSheet s(12, 30);
    // "1,000" must be read as a number in spite of its comma: 10 + 20 + 1000 - 5 gives the 1025
    // expected of Sum(A1:A4).
    const char* a[] = {"10", "20", "1,000", "-5"};
    for (int i = 0; i < 4; ++i) s.at(i + 1, 1).text = a[i];
    s.at(1, 2).text = QStringLiteral("泵");
    s.at(1, 27).text = "7";
    s.at(2, 27).text = "8";
    s.at(1, 3).text = "1";
    s.at(2, 3).text = "2";
    s.at(3, 3).text = "3";
    return s;
}

struct FormulaCase {
    const char* formula;
    const char* expected;
};

class FormulaTable : public testing::TestWithParam<FormulaCase> {};

TEST_P(FormulaTable, ComputesAsTheSheetShowsIt) {
    RptSheet s = SampleSheet();
    // The formula sits in C10, so the case "C10+1" refers to its own cell and has to fail, and
    // "C1:C0" looks upward from row 10.
    s.at(10, 3).formula = QString::fromUtf8(GetParam().formula);
    ComputeFormulas(s, {});
    EXPECT_EQ(s.at(10, 3).text, QString::fromUtf8(GetParam().expected)) << GetParam().formula;
}

// Row 0 as the end of a range means the last filled row above the formula, so C1:C0 adds 1 + 2 +
// 3. Count(A1:B4) skips the text in B1 and the blanks below it, which leaves 4. Round(-2.5) gives
// -3 because halves go away from zero.
INSTANTIATE_TEST_SUITE_P(
    Cases, FormulaTable,
    testing::Values(FormulaCase{"A1+A2*2", "50"}, FormulaCase{"(A1+A2)/4", "7.5"}, FormulaCase{"2^3-A4", "13"},
                    FormulaCase{"B1&\"-\"&A1", "泵-10"}, FormulaCase{"\"第\"&1+1&\"页\"", "第2页"},
                    FormulaCase{"Sum(A1:A4)", "1025"}, FormulaCase{"sum(AA1:AA2)+AA1", "22"},
                    FormulaCase{"Sum(C1:C0)", "6"}, FormulaCase{"Avg(A1:A2)", "15"}, FormulaCase{"Count(A1:B4)", "4"},
                    FormulaCase{"Max(A1:A4)", "1000"}, FormulaCase{"Min(A1:A4,-9)", "-9"},
                    FormulaCase{"Round(2.345,2)", "2.35"}, FormulaCase{"Round(-2.5)", "-3"},
                    FormulaCase{"If(A1>5,\"大\",\"小\")", "大"}, FormulaCase{"If(A4>0,1,0)", "0"},
                    FormulaCase{"Len(B1&\"ab\")", "3"}, FormulaCase{"Mid(\"ABCDE\",2,3)", "BCD"},
                    FormulaCase{"Upper(\"ab\")&Lower(\"CD\")", "ABcd"}, FormulaCase{"=A1", "10"},
                    FormulaCase{"\"a\"\"b\"", "a\"b"},
                    // Failures show the error text, never a half result.
                    FormulaCase{"A1/0", "#错误"}, FormulaCase{"Sum(A1:A4", "#错误"}, FormulaCase{"Nope(1)", "#错误"},
                    FormulaCase{"B1*2", "#错误"}, FormulaCase{"C10+1", "#错误"}, FormulaCase{"\"open", "#错误"}));

TEST(Formula, ChainsAndLoopsAreComputedOnceAndLoopsFail) {
    RptSheet s = SampleSheet();
    // A11 needs A12, which lies below it: A12 becomes 10 + 1 = 11 first and A11 then 22, so the
    // order of the rows does not decide the result.
    s.at(11, 1).formula = "A12*2";
    s.at(12, 1).formula = "A1+1";
    // B11 and B12 need each other, so neither has a value to start from.
    s.at(11, 2).formula = "B12";
    s.at(12, 2).formula = "B11";
    std::vector<QString> logged;
    ComputeFormulas(s, [&](const QString&, const QString& m) { logged.push_back(m); });
    EXPECT_EQ(s.at(11, 1).text, "22");
    EXPECT_EQ(s.at(11, 2).text, "#错误");
    EXPECT_FALSE(logged.empty()) << "a failed formula is logged";
}

TEST(Formula, PageFunctionsWaitForThePage) {
    EXPECT_TRUE(FormulaUsesPage("\"第\"&Page()&\"页  共\"& MaxPage()&\"页\""));
    EXPECT_TRUE(FormulaUsesPage("FieldPageCount(\"@SumP\",0)"));
    // The word Page inside a quoted text is no call, so this formula need not wait for a page.
    EXPECT_FALSE(FormulaUsesPage("Sum(A1:A3)&\"Page\""));
    FormulaContext ctx;
    ctx.page = 2;
    ctx.maxPage = 5;
    // The field name arrives without its "@"; were the sign kept, the callback would answer -1
    // instead of 12.5.
    ctx.pageSum = [](const QString& f) { return f == "SumP" ? 12.5 : -1.0; };
    EXPECT_EQ(EvaluateFormula("\"第\"&Page()&\"页  共\"& MaxPage()&\"页\"", ctx).text(), "第2页  共5页");
    EXPECT_EQ(EvaluateFormula("FieldPageCount(\"@SumP\",0)", ctx).text(), "12.5");
}

TEST(Formula, RegisteredFunctionsJoinTheList) {
    RegisterReportFunction("MoneyToChinese", [](const QVariantList& a) { return QVariant(QStringLiteral("壹元整:") + a.value(0).toString()); });
    EXPECT_TRUE(FunctionNames().contains("MoneyToChinese"));
    EXPECT_TRUE(FunctionNames().contains("Sum"));
    EXPECT_EQ(EvaluateFormula("moneytochinese(1)", {}).text(), "壹元整:1");
}

TEST(Formula, ReferencesAreRewrittenOutsideTexts) {
    // The callback gets columns as x and rows as y. C5:C5 counts as a range although it is one
    // cell, and grows from row 5 to row 14; C6 and AA7 are single cells and move down by 100.
    const QString out = MapFormulaRefs("Sum(C5:C5)&\"C5\"&C6+AA7", [](const QRect& r, bool range) {
        return range ? QRect(QPoint(r.left(), r.top()), QPoint(r.right(), r.bottom() + 9)) : r.translated(0, 100);
    });
    EXPECT_EQ(out, "Sum(C5:C14)&\"C5\"&C106+AA107");
}

} // namespace
