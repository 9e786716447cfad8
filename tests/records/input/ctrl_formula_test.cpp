// The entry-form formulas of a kind, evaluated over the field controls of an input window: their
// order, conditions, missing targets and the pieces that end the evaluation; and the formulas a
// trigger field runs on Enter and on a choice.
#include "field_rules_fixture.h"

#include "forms/ctrl_formula.h"

#include <QComboBox>

using namespace inputtest;

namespace {

constexpr int kFormulaKind = 9933;

const char* kFormulaSchema = R"(
table FormulaRec
    ID long key
    A double
    B money
    C double
    X decimal
    Y double
    N long
    T text
)";

class CtrlFormulaTest : public FieldRulesBase {
protected:
    void SetUp() override {
        FieldRulesBase::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_NO_FATAL_FAILURE(MakeSchema(kFormulaSchema));
        exec(QStringLiteral(
            "Insert Into FormulaRec (ID, A, B, C, X, Y, N, T) Values (1, 0, 0, 0, 0, 0, 0, '')"));
    }
    dlgInputEx& openFormula(const QString& funcList = QString(), const QString& fieldListCalc = QString()) {
        addRuleKind(kFormulaKind, "FormulaRec", {{"A"}, {"B"}, {"C"}, {"X"}, {"Y"}, {"N"}, {"T", 1}},
                    funcList, fieldListCalc);
        return openShown(kFormulaKind, "FormulaRec", 3, 1);
    }
};

TEST_P(CtrlFormulaTest, FormulasRunInOrderOverTheNumericFields) {
    struct Case {
        const char* formulas;
        std::vector<std::pair<const char*, const char*>> before;
        std::vector<std::pair<const char*, const char*>> after;
    };
    const Case cases[] = {
        {"c=a*b;", {{"A", "3"}, {"B", "2.5"}}, {{"C", "7.5"}}},
        // Without its closing ";" a formula computes nothing.
        {"c=a*b", {{"A", "3"}, {"B", "2.5"}, {"C", "1"}}, {{"C", "1"}}},
        {"a=b+1;c=a*2;", {{"A", "9"}, {"B", "1"}}, {{"A", "2"}, {"C", "4"}}},
        {"c=a*2;a=b+1;", {{"A", "9"}, {"B", "1"}}, {{"A", "2"}, {"C", "18"}}},
        // Letter case and line breaks do not count in the words.
        {"C = A *\r\n B;", {{"A", "2"}, {"B", "4"}}, {{"C", "8"}}},
        {"x=y*0.1 where [t]='现金';", {{"Y", "50"}, {"T", "现金"}, {"X", "1"}}, {{"X", "5"}}},
        {"x=y*0.1 where [t]='现金';c=x+1;",
         {{"Y", "50"}, {"T", "支票"}, {"X", "1"}},
         {{"X", "1"}, {"C", "2"}}},
        // The formula is read in lower case: a value in capitals never matches.
        {"x=y*2 where [t]='ABC';", {{"Y", "3"}, {"T", "ABC"}, {"X", "1"}}, {{"X", "1"}}},
        {"x=y*2 where [t]='abc';", {{"Y", "3"}, {"T", "abc"}, {"X", "1"}}, {{"X", "6"}}},
        {"x=y*2 where [t] = 'abc';", {{"Y", "3"}, {"T", "abc"}, {"X", "1"}}, {{"X", "1"}}},
        // An empty piece ends the evaluation; the targets before it keep their results.
        {"a=b*1;;c=b*1;", {{"B", "4"}, {"A", "0"}, {"C", "0"}}, {{"A", "4"}, {"C", "0"}}},
        // A target without a field control is computed for the formulas after it.
        {"z=b*2;c=z+1;", {{"B", "4"}}, {{"C", "9"}}},
        // A condition on a field without a control ends the evaluation there.
        {"a=1;c=2 where [nofield]='1';x=3;", {{"X", "0"}}, {{"A", "1"}, {"C", "0"}, {"X", "0"}}},
        // A field stored as an integer is no variable.
        {"c=n+1;", {{"N", "5"}}, {{"C", "0"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.formulas);
        dlgInputEx& d = openFormula();
        for (const auto& [field, value] : c.before)
            Field(d, field)->SetText(QString::fromUtf8(value));
        EXPECT_EQ(mdlControl::CalcCtrlFormula(*d.mCtrlItems, d.mAdoRs.get(), QString(),
                                              QString::fromUtf8(c.formulas)),
                  0);
        for (const auto& [field, value] : c.after)
            EXPECT_EQ(Field(d, field)->Text(), QString::fromUtf8(value)) << field;
        w.reset();
    }
}

TEST_P(CtrlFormulaTest, ATriggerFieldRunsTheKindsFormulasOnEnterAndOnAChoice) {
    dlgInputEx& d = openFormula(QStringLiteral("c=a*b;x=2 where [t]='现金';"), QStringLiteral("A|T|"));
    ASSERT_NO_FATAL_FAILURE(typeOver(Field(d, "B"), QStringLiteral("4")));
    ASSERT_NO_FATAL_FAILURE(typeOver(Field(d, "A"), QStringLiteral("3")));
    EXPECT_EQ(Field(d, "C")->Text(), QStringLiteral("0")); // typing alone computes nothing
    QTest::keyClick(Field(d, "A")->txtBox, Qt::Key_Return);
    EXPECT_EQ(Field(d, "C")->Text(), QStringLiteral("12"));
    // Enter in a field that is no trigger leaves the formulas alone.
    ASSERT_NO_FATAL_FAILURE(typeOver(Field(d, "B"), QStringLiteral("5")));
    QTest::keyClick(Field(d, "B")->txtBox, Qt::Key_Return);
    EXPECT_EQ(Field(d, "C")->Text(), QStringLiteral("12"));
    // Choosing an entry of a trigger list.
    QComboBox* combo = Field(d, "T")->cmbBox;
    ASSERT_TRUE(combo);
    combo->addItem(QStringLiteral("支票"));
    combo->addItem(QStringLiteral("现金"));
    combo->setCurrentIndex(1);
    EXPECT_EQ(Field(d, "X")->Text(), QStringLiteral("2"));
    EXPECT_EQ(Field(d, "C")->Text(), QStringLiteral("15"));
    // Choosing again the entry the list showed when it got the focus is a choice like any other.
    Field(d, "T")->IsLoadList = true; // the two entries above are its list
    combo->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    ASSERT_EQ(combo->count(), 2);
    ASSERT_EQ(combo->currentIndex(), 1);
    combo->setCurrentIndex(0);
    Field(d, "X")->SetText(QStringLiteral("0"));
    combo->setCurrentIndex(1);
    EXPECT_EQ(Field(d, "X")->Text(), QStringLiteral("2"));
}

TEST_P(CtrlFormulaTest, AColumnFormulaListLeavesTheSavedRowAsWritten) {
    ASSERT_TRUE(cfg->conn->ExecuteP(
        QStringLiteral("Insert Into GridList (GridType, SoftID, FuncList) Values (?, 106, ?)"),
        {kFormulaKind, QStringLiteral("c=a*100;")}));
    dlgInputEx& d = openFormula();
    ASSERT_NO_FATAL_FAILURE(typeOver(Field(d, "A"), QStringLiteral("2")));
    ASSERT_NO_FATAL_FAILURE(typeOver(Field(d, "C"), QStringLiteral("3")));
    ASSERT_TRUE(d.ProcSave(false));
    EXPECT_EQ(scalar(QStringLiteral("Select A From FormulaRec Where ID=1")).toDouble(), 2);
    EXPECT_EQ(scalar(QStringLiteral("Select C From FormulaRec Where ID=1")).toDouble(), 3);
}

VR_INSTANTIATE_DB_TEST(CtrlFormulaTest);

} // namespace
