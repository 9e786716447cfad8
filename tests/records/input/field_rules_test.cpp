// The input window's field rules of typing: what a changed field derives, what leaving a field
// checks or recomputes, Enter and the key filter, driven offscreen as a person types.
#include "field_rules_fixture.h"

#include "records/input/field_rules.h"

using namespace inputtest;

namespace {

// addRuleKind numbers the cells kind * 100 + n, so the 32 cells below take 993100 to 993131. A
// hundredth cell would be the last before the numbers run into those of kind 9932.
constexpr int kRuleKind = 9931;

// Every cell of kRuleCells needs a column of the same name here; ID is the one column without a
// cell.
const char* kRuleSchema = R"(
table RuleRec
    ID long key
    Code text
    UseYears double
    UseMonths double
    SSMoney1 double
    SSMoney2 double
    SSMoney double
    YCZ double
    YMZ double
    LJYZ double
    RKMoney double
    YUFUMoney double
    YINFUMoney double
    BZRate double
    AuthMoney double
    TotalPrice double
    BZMoney double
    BeginDate date
    EndDate date
    GCDays double
    MonthL date
    MonthN date
    ZDDays double
    RZDate date
    SYEndDate date
    Birthday date
    Sex text
    TXDate date
    PerExec double
    DebitMoney double
    CreditMoney double
    Period double
    LJYZHours double
)";

// The first number is the style, the second the data type, so {"Period", 0, 1} is a numeric text
// box and {"BeginDate", 2} a date. Amounts such as RKMoney stay plain text boxes although their
// columns are double. The order counts: cells go three to a row, so BZRate at index 12 lands in
// row 5, column 2, and the Enter and Tab tests rely on Code, UseYears and UseMonths following one
// another.
const std::vector<RuleCell> kRuleCells = {
    {"Code"},
    {"UseYears", 0, 1},
    {"UseMonths", 0, 1},
    {"SSMoney1", 0, 1},
    {"SSMoney2", 0, 1},
    {"SSMoney"},
    {"YCZ"},
    {"YMZ"},
    {"LJYZ"},
    {"RKMoney"},
    {"YUFUMoney"},
    {"YINFUMoney"},
    {"BZRate"},
    {"AuthMoney"},
    {"TotalPrice"},
    {"BZMoney"},
    {"BeginDate", 2},
    {"EndDate", 2},
    {"GCDays"},
    {"MonthL", 2},
    {"MonthN", 2},
    {"ZDDays"},
    {"RZDate", 2},
    {"SYEndDate", 2},
    {"Birthday", 2},
    {"Sex"},
    {"TXDate", 2},
    {"PerExec"},
    {"DebitMoney"},
    {"CreditMoney"},
    {"Period", 0, 1},
    {"LJYZHours"},
};

// Sets up one table, one layout and record 2 for each test. The tests work on what the window
// shows and never press OK, so record 2 keeps its stored values however many windows a test opens.
class FieldRulesTest : public FieldRulesBase {
protected:
    void SetUp() override {
        FieldRulesBase::SetUp();
        // A skip or a failed ASSERT in the base's SetUp returns only from that function, so it has
        // to be asked for here. The ASSERT_NO_FATAL_FAILURE wrappers below do the same for the
        // helpers.
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_NO_FATAL_FAILURE(MakeSchema(kRuleSchema));
        ASSERT_NO_FATAL_FAILURE(addRuleKind(kRuleKind, "RuleRec", kRuleCells));
        // The values are picked for the tests: 2 years against 5 months shows whether loading
        // derives anything, and a debit of 0 beside a credit of 80 shows which side is cleared on
        // leaving.
        exec(QStringLiteral("Insert Into RuleRec (ID, Code, UseYears, UseMonths, DebitMoney, CreditMoney) "
                            "Values (2, 'R2', 2, 5, 0, 80)"));
    }
    // Operation 3 edits the stored record; a new one is operation 2 with ID -1, as the running
    // hours test opens it.
    dlgInputEx& openRule(long operation = 3, int id = 2, long owner = 0) {
        return openShown(kRuleKind, "RuleRec", operation, id, owner);
    }
};

TEST_P(FieldRulesTest, ARecordIsLoadedAsStoredWithoutRules) {
    // 2 years and 5 months disagree; loading them derives nothing and changes nothing.
    dlgInputEx& d = openRule();
    EXPECT_EQ(text(d, "UseYears"), QStringLiteral("2"));
    EXPECT_EQ(text(d, "UseMonths"), QStringLiteral("5"));
    EXPECT_FALSE(d.mblnChanged);
}

TEST_P(FieldRulesTest, TypedAmountsDeriveTheirFields) {
    struct Case {
        std::vector<std::pair<const char*, const char*>> typed;
        const char* target;
        const char* expected;
    };
    // Fields are typed in the order given and the target is read after the last. The retention is
    // taken from AuthMoney unless that is 0, then from TotalPrice: 3000 * 10 / 100 = 300, but 5000
    // * 10 / 100 = 500.
    const Case cases[] = {
        {{{"UseYears", "2"}}, "UseMonths", "24"},
        {{{"UseMonths", "18"}}, "UseYears", "1.5"},
        // Typed key by key: the months follow without rewriting the years being typed.
        {{{"UseYears", "1.5"}}, "UseMonths", "18"},
        {{{"SSMoney1", "100"}, {"SSMoney2", "50"}}, "SSMoney", "150"},
        {{{"YCZ", "30"}, {"YMZ", "100"}}, "LJYZ", "70"},
        {{{"RKMoney", "500"}, {"YUFUMoney", "200"}}, "YINFUMoney", "300"},
        {{{"AuthMoney", "0"}, {"TotalPrice", "5000"}, {"BZRate", "10"}}, "BZMoney", "500"},
        {{{"AuthMoney", "3000"}, {"TotalPrice", "5000"}, {"BZRate", "10"}}, "BZMoney", "300"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        // A new window for each case, loaded from record 2, so amounts typed in one case don't
        // leak into the next.
        dlgInputEx& d = openRule();
        for (const auto& [field, value] : c.typed)
            ASSERT_NO_FATAL_FAILURE(typeOver(Field(d, field), QString::fromUtf8(value)));
        EXPECT_EQ(text(d, c.target), QString::fromUtf8(c.expected));
        // The field typed last must still read as typed. A rule that wrote back into it would
        // disturb a half-typed "1." on the way to "1.5".
        EXPECT_EQ(text(d, c.typed.back().first), QString::fromUtf8(c.typed.back().second));
        EXPECT_TRUE(d.mblnChanged);
        w.reset();
    }
    // A rate that is no number changes nothing.
    dlgInputEx& d = openRule();
    // 7 is a marker that no rule would compute here: an empty rate taken as 0 would turn it into
    // 0.
    Field(d, "BZMoney")->SetText(QStringLiteral("7"));
    ASSERT_NO_FATAL_FAILURE(typeOver(Field(d, "TotalPrice"), QStringLiteral("5000")));
    ASSERT_NO_FATAL_FAILURE(typeOver(Field(d, "BZRate"), QString()));
    EXPECT_EQ(text(d, "BZMoney"), QStringLiteral("7"));
}

TEST_P(FieldRulesTest, ChangedDatesGiveDayCountsAndLaterDates) {
    struct Case {
        int kind;
        std::vector<std::pair<const char*, const char*>> set;
        const char* target;
        const char* expected;
    };
    // GCDays is the plain difference, 31 - 1 = 30, while ZDDays counts both ends, 31. SYEndDate is
    // three months on; 30 February doesn't exist, so it falls back to the 28th. TXDate adds 60
    // years for 男 and 50 for 女 or an empty Sex, and 29 February 1972 becomes 28 February 2022. Sex
    // is set ahead of Birthday so that it is already there when the birthday changes.
    const Case cases[] = {
        {kRuleKind, {{"BeginDate", "2024-01-01"}, {"EndDate", "2024-01-31"}}, "GCDays", "30"},
        // The work days of this kind count both ends.
        {4171, {{"BeginDate", "2024-01-01"}, {"EndDate", "2024-01-31"}}, "GCDays", "31"},
        {kRuleKind, {{"MonthL", "2024-01-01"}, {"MonthN", "2024-01-31"}}, "ZDDays", "31"},
        {kRuleKind, {{"RZDate", "2024-11-30"}}, "SYEndDate", "2025-02-28"},
        {kRuleKind, {{"Sex", "男"}, {"Birthday", "1970-05-20"}}, "TXDate", "2030-05-20"},
        {kRuleKind, {{"Sex", "女"}, {"Birthday", "1970-05-20"}}, "TXDate", "2020-05-20"},
        {kRuleKind, {{"Birthday", "1972-02-29"}}, "TXDate", "2022-02-28"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        // SetUp has made only kRuleKind. The other kind gets the same cells over the same table,
        // so the kind's number alone makes the difference between 30 and 31 days.
        if (c.kind != kRuleKind) {
            ASSERT_NO_FATAL_FAILURE(addRuleKind(c.kind, "RuleRec", kRuleCells));
        }
        dlgInputEx& d = openShown(c.kind, "RuleRec", 3, 2);
        for (const auto& [field, value] : c.set) {
            ControlItem* item = Field(d, field);
            ASSERT_TRUE(item && item->txtBox) << field;
            // setText raises textChanged but neither textEdited nor key events, so the rules have
            // to fire without any typing.
            item->txtBox->setText(QString::fromUtf8(value)); // as the floating date picker writes it
        }
        EXPECT_EQ(text(d, c.target), QString::fromUtf8(c.expected));
        w.reset();
    }
}

TEST_P(FieldRulesTest, LeavingAProgressOutsideZeroToHundredIsRefused) {
    struct Case {
        const char* typed;
        bool refused;
    };
    // The limits themselves are allowed: 0 and 100 pass, and the nearest whole numbers outside
    // them are refused.
    for (const Case& c : {Case{"101", true}, Case{"-1", true}, Case{"100", false}, Case{"0", false}}) {
        SCOPED_TRACE(c.typed);
        dlgInputEx& d = openRule();
        ControlItem* progress = Field(d, "PerExec");
        ASSERT_NO_FATAL_FAILURE(typeOver(progress, QString::fromLatin1(c.typed)));
        // Cleared after the typing, so that only a prompt raised by leaving the field is counted.
        boxes().Clear();
        ASSERT_NO_FATAL_FAILURE(leave(progress, Field(d, "DebitMoney")));
        QTest::qWait(20);
        if (c.refused) {
            EXPECT_EQ(boxes().LastPrompt(), QStringLiteral("进度描述在0到100之间，请正确输入！"));
            EXPECT_EQ(QApplication::focusWidget(), progress->txtBox.data());
        } else {
            EXPECT_EQ(boxes().Count(), 0);
            EXPECT_NE(QApplication::focusWidget(), progress->txtBox.data());
        }
        // A refusal brings the focus back but leaves the wrong text in place for the user to
        // correct.
        EXPECT_EQ(progress->Text(), QString::fromLatin1(c.typed));
        w.reset();
    }
}

TEST_P(FieldRulesTest, LeavingOneSideOfALineClearsTheOther) {
    dlgInputEx& d = openRule();
    ControlItem* debit = Field(d, "DebitMoney");
    ControlItem* credit = Field(d, "CreditMoney");
    // Whatever the two hold: walking through the stored debit of 0 clears the stored credit.
    ASSERT_NO_FATAL_FAILURE(leave(debit, Field(d, "Code")));
    EXPECT_EQ(credit->Text(), QString());
    EXPECT_EQ(debit->Text(), QStringLiteral("0"));
    ASSERT_NO_FATAL_FAILURE(typeOver(credit, QStringLiteral("60")));
    ASSERT_NO_FATAL_FAILURE(leave(credit, Field(d, "Code")));
    EXPECT_EQ(debit->Text(), QString());
    EXPECT_EQ(credit->Text(), QStringLiteral("60"));
    // The debit is empty by now, and leaving it still clears the credit's 60: what counts is which
    // field is left, not what it holds.
    ASSERT_NO_FATAL_FAILURE(leave(debit, Field(d, "Code")));
    EXPECT_EQ(credit->Text(), QString());
    EXPECT_TRUE(d.mblnChanged);
}

// The typed 4 is added to the stored periods of equipment 7, which is passed as the owner; the 100
// hours of equipment 8 stay out. Editing record 2 skips the log row with ID 2, so 5 + 4 = 9. A new
// record takes both rows, 5 + 3 + 4 = 12.
TEST_P(FieldRulesTest, RunningHoursAddTheOtherLogRecordsOfTheEquipment) {
    exec(QStringLiteral("Insert Into Equip_YX (ID, ObjID, Period) Values (1, 7, 5)"));
    exec(QStringLiteral("Insert Into Equip_YX (ID, ObjID, Period) Values (2, 7, 3)"));
    exec(QStringLiteral("Insert Into Equip_YX (ID, ObjID, Period) Values (3, 8, 100)"));
    struct Case {
        long operation;
        const char* expected;
    };
    // Editing record 2 leaves its stored hours out; a new record counts every other one.
    for (const Case& c : {Case{3, "9"}, Case{2, "12"}}) {
        SCOPED_TRACE(c.operation);
        dlgInputEx& d = openShown(kRuleKind, "RuleRec", c.operation, c.operation == 3 ? 2 : -1, 7);
        ControlItem* period = Field(d, "Period");
        ASSERT_NO_FATAL_FAILURE(typeOver(period, QStringLiteral("4")));
        ASSERT_NO_FATAL_FAILURE(leave(period, Field(d, "Code")));
        EXPECT_EQ(text(d, "LJYZHours"), QString::fromLatin1(c.expected));
        w.reset();
    }
}

TEST_P(FieldRulesTest, NumericFieldsTakeOnlyNumberKeys) {
    dlgInputEx& d = openRule();
    ControlItem* years = Field(d, "UseYears");
    // The letter and the minus sign are dropped one key at a time and the rest goes in, so
    // "1a2-.5" leaves "12.5".
    ASSERT_NO_FATAL_FAILURE(typeOver(years, QStringLiteral("1a2-.5")));
    EXPECT_EQ(years->Text(), QStringLiteral("12.5"));
    QTest::keyClick(years->txtBox, Qt::Key_Backspace);
    EXPECT_EQ(years->Text(), QStringLiteral("12."));
    // A text field takes any key.
    ControlItem* code = Field(d, "Code");
    ASSERT_NO_FATAL_FAILURE(typeOver(code, QStringLiteral("a-1")));
    EXPECT_EQ(code->Text(), QStringLiteral("a-1"));
    // A period has four characters at most; Backspace still works.
    ControlItem* period = Field(d, "Period");
    ASSERT_NO_FATAL_FAILURE(typeOver(period, QStringLiteral("123456")));
    EXPECT_EQ(period->Text(), QStringLiteral("1234"));
    QTest::keyClick(period->txtBox, Qt::Key_Backspace);
    EXPECT_EQ(period->Text(), QStringLiteral("123"));
}

// Coming into a number field by Tab selects it whole, so "7" typed stores 7. Ctrl+A is a key like
// any other there: swallowed, nothing selected, so what is typed next joins the number.
TEST_P(FieldRulesTest, NumberFieldsAreSelectedWholeByTabAndSwallowCtrlA) {
    dlgInputEx& d = openRule();
    ControlItem* years = Field(d, "UseYears");
    ControlItem* months = Field(d, "UseMonths");
    ControlItem* period = Field(d, "Period");
    ASSERT_TRUE(years->txtBox && months->txtBox && period->txtBox);
    // Record 2 has no period, and the loop below needs text in each field. Four characters also
    // fill the field to its limit.
    ASSERT_NO_FATAL_FAILURE(typeOver(period, QStringLiteral("2024")));
    const struct {
        const char* what;
        ControlItem* field;
        std::function<void()> enter;
        bool selected;
        const char* typed;
        const char* after;
    } cases[] = {
        {"Ctrl+A", years,
         [&] {
             // Focus given for another reason than Tab doesn't select the text by itself, and
             // deselect with End puts the cursor behind the "2". If Ctrl+A did select, the "3"
             // would replace the number instead of making "23".
             years->txtBox->setFocus(Qt::OtherFocusReason);
             years->txtBox->deselect();
             QTest::keyClick(years->txtBox, Qt::Key_End);
             QTest::keyClick(years->txtBox, Qt::Key_A, Qt::ControlModifier);
         },
         false, "3", "23"},
        {"Ctrl+A in a full period", period,
         [&] {
             // The full period refuses all four keys and keeps "2024". Had Ctrl+A selected it,
             // "2025" would have replaced it, which is why the typed text differs.
             period->txtBox->setFocus(Qt::OtherFocusReason);
             period->txtBox->deselect();
             QTest::keyClick(period->txtBox, Qt::Key_End);
             QTest::keyClick(period->txtBox, Qt::Key_A, Qt::ControlModifier);
         },
         false, "2025", "2024"},
        {"Tab", months,
         [&] {
             years->txtBox->setFocus(Qt::OtherFocusReason);
             QTest::keyClick(years->txtBox, Qt::Key_Tab);
         },
         true, "7", "7"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Read anew for each case, because the cases share one window and build on each other. The
        // first leaves 23 years, which derives 23 * 12 = 276 months, so Tab finds 276 selected in
        // the months, not the stored 5.
        const QString before = c.field->Text();
        ASSERT_FALSE(before.isEmpty());
        c.enter();
        EXPECT_EQ(QApplication::focusWidget(), c.field->txtBox.data());
        EXPECT_EQ(c.field->txtBox->selectedText(), c.selected ? before : QString());
        QTest::keyClicks(c.field->txtBox, QString::fromLatin1(c.typed));
        EXPECT_EQ(c.field->Text(), QString::fromLatin1(c.after));
    }
}

TEST_P(FieldRulesTest, EnterMovesTheFocusToTheNextField) {
    dlgInputEx& d = openRule();
    ControlItem* code = Field(d, "Code");
    ASSERT_NO_FATAL_FAILURE(typeOver(code, QStringLiteral("R9")));
    boxes().Clear();
    // Return must not set off a button of the window: the typed code would then be saved or asked
    // about, so the window has to stay open with no message shown.
    QTest::keyClick(code->txtBox, Qt::Key_Return);
    QTest::qWait(5);
    EXPECT_EQ(QApplication::focusWidget(), Field(d, "UseYears")->txtBox.data());
    EXPECT_EQ(code->Text(), QStringLiteral("R9"));
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(boxes().Count(), 0);
}

// The age is the difference of the calendar years, month and day left aside.
TEST(IdCardTest, TheAgeCountsCalendarYears) {
    // The 40th birthday was only the day before, yet 2026 - 1985 gives 41.
    EXPECT_EQ(mdlDoc::AgeInYears(QDate(1985, 12, 31), QDate(2026, 1, 1)), 41);
}

// The TEST_P bodies run only for the databases instantiated here; the age test is a plain TEST
// because it needs none.
VR_INSTANTIATE_DB_TEST(FieldRulesTest);

} // namespace
