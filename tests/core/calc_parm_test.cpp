// The named-value calculator and its expression evaluator.
#include "core/calc_parm.h"
#include "platform/vb/vb_error.h"

#include <gtest/gtest.h>

namespace {

// Failing rows carry the value 0 because the loop compares the result for them too, so a failed
// evaluation must return 0 as well as clear ok. A sign may follow an operator, as in 1--5, which
// is 1 minus -5 and gives 6.
TEST(EvaluateExpr, ArithmeticAndFailures) {
    struct Case {
        const char* text;
        bool ok;
        double value;
    };
    const Case cases[] = {
        {"1+2*3", true, 7},   {"(1+2)*3", true, 9},
        {"10-4-3", true, 3}, // left to right
        {"24/4/2", true, 3}, // left to right
        {"2*3/4", true, 1.5}, {"-2*3", true, -6},
        {"1--5", true, 6},    {"2*-5", true, -10},
        {"-(1+2)", true, -3}, {"+4", true, 4},
        {"--4", true, 4},     {"1.5+.5", true, 2},
        {"3.", true, 3},      {"0.1+0.2", true, 0.1 + 0.2},
        {" 1 + 2 ", true, 3}, {"((((2))))", true, 2},
        {"1/0", false, 0},    {"1/(2-2)", false, 0},
        {"", false, 0},       {"1+", false, 0},
        {"(1+2", false, 0},   {"1+2)", false, 0},
        {"()", false, 0},     {"1 2", false, 0},
        {"A+1", false, 0},    {"1..2", false, 0},
        {".", false, 0},      {"1e5", false, 0},
        {"2**3", false, 0},   {"1,5", false, 0},
    };
    for (const Case& c : cases) {
        // Starting ok at the opposite of the expected answer makes a row fail if EvaluateExpr
        // never writes the flag.
        bool ok = !c.ok;
        const double v = EvaluateExpr(QString::fromLatin1(c.text), &ok);
        EXPECT_EQ(ok, c.ok) << c.text;
        EXPECT_DOUBLE_EQ(v, c.value) << c.text;
    }
}

// Nesting must end in an ordinary failure with 0. Leading minus signs are tried as well as
// parentheses, since a recursive evaluator can go one level deeper for each sign.
TEST(EvaluateExpr, DeepNestingFailsInsteadOfOverflowingTheStack) {
    bool ok = true;
    EXPECT_EQ(EvaluateExpr(QString(100000, u'(') + "1" + QString(100000, u')'), &ok), 0);
    EXPECT_FALSE(ok);
    EXPECT_EQ(EvaluateExpr(QString(100000, u'-') + "1", &ok), 0);
    EXPECT_FALSE(ok);
}

TEST(EvaluateExpr, OverflowIsAFailure) {
    bool ok = true;
    // A 1 with 308 zeros is 1e308, which still fits in a double (the limit is about 1.8e308). Each
    // operand is therefore valid and only the product overflows.
    const QString huge = "1" + QString(308, u'0');
    EXPECT_EQ(EvaluateExpr(huge + "*" + huge, &ok), 0);
    EXPECT_FALSE(ok);
}

// GoogleTest builds a new fixture object for each test, so calc starts empty every time.
class CalcTest : public ::testing::Test {
protected:
    QStringList Names() const {
        QStringList names;
        for (const auto& r : calc)
            names << r->name;
        return names;
    }
    clsCalc calc;
};

// Value has no success flag: a formula that cannot be worked out gives 0, just like a true zero.
// The lone A gives 0 although A holds 1, while the two-letter AB gives its value 2.
TEST_F(CalcTest, FormulasWithNames) {
    calc.Add("A", 1);
    calc.Add("AB", 2);
    calc.Add("Qty", 2);
    calc.Add("price", 2.5);
    calc.Add("B", -5);
    calc.Add("Z9", 0);
    struct Case {
        const char* expr;
        double value;
    };
    const Case cases[] = {
        {"qty * 3", 6},   {"AB+A", 3}, {"A+AB", 3},
        {"ab*a", 2},      {"A", 0}, // a lone one-letter formula
        {"AB", 2},        {"7", 7},    {"(A+AB)*qty", 6},
        {"Qty*Price", 5}, {"A-B", 6},                // the negative value goes in with its sign
        {"A*B", -5},      {"-B", 5},   {"AB/Z9", 0}, // division by zero
        {"ABC+1", 0},                                // a name without a value
        {"A B", 2},                                  // blanks are dropped, so this reads AB
        {"", 0},          {"   ", 0},  {"Qty*", 0},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(calc.Value(QString::fromLatin1(c.expr)), c.value) << c.expr;
}

// Value writes the normalised text back into the caller's string. A one-letter text gives 0 and
// stays untouched, lower case included.
TEST_F(CalcTest, ValueLeavesTheCallersTextUpperCaseWithoutBlanks) {
    calc.Add("Qty", 2);
    QString expr = "qty * 3";
    EXPECT_EQ(calc.Value(expr), 6);
    EXPECT_EQ(expr, "QTY*3");
    QString lone = "q";
    EXPECT_EQ(calc.Value(lone), 0);
    EXPECT_EQ(lone, "q");
}

// Names must be matched as whole operands. Replacing N by 1 inside N12 would read 112 instead of
// 100, and the sum would no longer be 100+10+1.
TEST_F(CalcTest, NamesThatArePrefixesOrHoldOperators) {
    calc.Add("N", 1);
    calc.Add("N1", 10);
    calc.Add("N12", 100);
    calc.Add("A-B", 7); // can never be matched as one operand
    EXPECT_EQ(calc.Value("N12+N1+N"), 111);
    EXPECT_EQ(calc.Value("N1*N12"), 1000);
    // The minus splits the text into A and B, and neither has a value here.
    EXPECT_EQ(calc.Value("A-B"), 0);
    // An empty name must not fill the gap between two operators.
    calc.Add("", 3);
    // Between the star and the parenthesis lies an empty operand. If the empty name matched there,
    // its 3 would break the product 10*100.
    EXPECT_EQ(calc.Value("N1*(N12)"), 1000);
    EXPECT_EQ(calc.Value("N1*-N"), -10);
}

// Add upper-cases the caller's variable, yet the stored record keeps the case it was given. Adding
// an existing name again drops the old record and appends the new one, so Price comes before qty.
TEST_F(CalcTest, AddReplacesAnyCaseAndMovesToTheEnd) {
    QString name = "Qty";
    calc.Add(name, 2);
    EXPECT_EQ(name, "QTY");
    calc.Add("Price", 3);
    calc.Add("qty", 5);
    EXPECT_EQ(calc.Count(), 2);
    EXPECT_EQ(Names(), QStringList({"Price", "qty"}));
    EXPECT_EQ(calc.Item("QTY")->Value, 5);
    EXPECT_EQ(calc.Item("qTy")->name, "qty");
    EXPECT_TRUE(calc.Exist("QTY"));
    EXPECT_TRUE(calc.Exist("price"));
    EXPECT_FALSE(calc.Exist("pric"));
}

TEST_F(CalcTest, ItemAndRemoveByKeyOrPosition) {
    calc.Add("A", 1);
    calc.Add("B", 2);
    calc.Add("C", 3);
    // Item takes a name, never a position.
    EXPECT_THROW(calc.Item(2), vb::VbError);
    EXPECT_THROW(calc.Item("D"), vb::VbError);
    // An integer is a position counted from 1, so 2 takes out B.
    calc.Remove(2);
    EXPECT_EQ(Names(), QStringList({"A", "C"}));
    // The key for C is CK, matched in any case.
    calc.Remove("ck");
    EXPECT_EQ(Names(), QStringList({"A"}));
    EXPECT_THROW(calc.Remove("A"), vb::VbError); // a key is the name followed by K
    // With one record left the only valid position is 1, so both 0 and 2 must throw.
    EXPECT_THROW(calc.Remove(0), vb::VbError);
    EXPECT_THROW(calc.Remove(2), vb::VbError);
    EXPECT_EQ(calc.Count(), 1);
}

TEST_F(CalcTest, CloneIsIndependentAndClearEmpties) {
    calc.Add("Rate", 0.1);
    calc.Add("Base", 200);
    clsCalc copy = calc.Clone();
    EXPECT_EQ(copy.Count(), 2);
    EXPECT_DOUBLE_EQ(copy.Value("RATE*BASE"), 20);
    // The original now gives 0.1*400, while the clone must stay at 0.1*200.
    calc.Add("Base", 400);
    EXPECT_DOUBLE_EQ(copy.Value("RATE*BASE"), 20);
    EXPECT_DOUBLE_EQ(calc.Value("RATE*BASE"), 40);
    QStringList copyNames;
    for (const auto& r : copy)
        copyNames << r->name;
    EXPECT_EQ(copyNames, QStringList({"Rate", "Base"}));
    calc.Clear();
    EXPECT_EQ(calc.Count(), 0);
    // RATE has no value after Clear, so the whole formula gives 0 and not 1.
    EXPECT_EQ(calc.Value("RATE+1"), 0);
    EXPECT_EQ(copy.Count(), 2);
}

// EvaluateExpr refuses exponent notation such as 1e5, so a value put into the formula as 1e-10
// would make it fail and give 0. A third cut to a few digits would miss 1.0 when multiplied by 3.
TEST_F(CalcTest, ValuesKeepTheirPrecisionInTheFormula) {
    calc.Add("Small", 1e-10);
    calc.Add("Big", 1e20);
    calc.Add("Third", 1.0 / 3);
    EXPECT_DOUBLE_EQ(calc.Value("Small*1"), 1e-10);
    EXPECT_DOUBLE_EQ(calc.Value("Big/1"), 1e20);
    EXPECT_DOUBLE_EQ(calc.Value("Third*3"), 1.0);
}

} // namespace
