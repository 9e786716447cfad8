// The input window's click rules (check-box refusals by mouse and by key, the page effects, the
// computed-field rows) and the shipped equipment and employee forms typed into as a person does.
#include "field_rules_fixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>

using namespace inputtest;

namespace {

// Builds small forms over one table and operates them with real mouse and key events, then does
// the same with the forms for equipment and employees. The rules under test go by field name, so a
// test opens a record, brings the focus and the changed flag to a known state, acts on one field
// and reads the prompts, the other fields and the page grid. The window is kept in the fixture,
// and loops release it with w.reset() before opening the next. Tests that need another form take
// the kinds following this number, so those must stay free.
constexpr int kClickKind = 9932;

// The column names matter, because the click rules look for them. JSVal3 is in the table but gets
// no field on the form, which the computed-field test relies on.
const char* kClickSchema = R"(
table ClickRec
    ID long key
    Code text
    CWFlag long
    FlagE long
    DBType long
    DelFlag long
    JSVal1 double
    JSVal2 double
    JSVal3 double
    FilePath text
    ObjID long
    SFKName text
)";

// Holds a form with four check boxes and two stored records that differ in the write-off flag: 1
// has it set, 2 does not.
class FieldClickTest : public FieldRulesBase {
protected:
    void SetUp() override {
        FieldRulesBase::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // The table has to exist before the kind that refers to it and the rows that fill it.
        ASSERT_NO_FATAL_FAILURE(MakeSchema(kClickSchema));
        // The number after a name selects the control: 3 gives a check box, and 1 in the last
        // place adds a button beside the field.
        ASSERT_NO_FATAL_FAILURE(addRuleKind(kClickKind, "ClickRec",
                                            {{"Code"},
                                             {"CWFlag", 3},
                                             {"FlagE", 3},
                                             {"DBType", 3},
                                             {"DelFlag", 3},
                                             {"JSVal1"},
                                             {"JSVal2"},
                                             {"FilePath", 0, 0, 0, 1}}));
        exec(QStringLiteral("Insert Into ClickRec (ID, Code, CWFlag, FlagE, DBType, DelFlag) "
                            "Values (1, 'C1', 1, 0, 0, 0)"));
        exec(QStringLiteral("Insert Into ClickRec (ID, Code, CWFlag, FlagE, DBType, DelFlag) "
                            "Values (2, 'C2', 0, 0, 0, 0)"));
    }
    dlgInputEx& openClick(int id) { return openShown(kClickKind, "ClickRec", 3, id); }
    // Page lines under the header row, with a UseState column.
    static void pageLines(dlgInputEx& d, int lines) {
        vgrid::FlexGrid* g = d.grdPage;
        g->SetCols(3);
        g->SetFixedRows(1);
        g->SetRows(1 + lines);
        g->SetColKey(1, QStringLiteral("Code"));
        g->SetColKey(2, QStringLiteral("UseState"));
        for (int r = 1; r <= lines; ++r) {
            g->SetTextMatrix(r, 1, QStringLiteral("SB%1").arg(r));
            g->SetTextMatrix(r, 2, r == 1 ? QStringLiteral("在用") : QStringLiteral("已报废"));
        }
    }
    // Toggles the box as a person does: a mouse click on it, or Space with the focus in it.
    static void toggle(ControlItem* item, bool byKey) {
        QCheckBox* box = item->chkBox;
        // A fatal failure here leaves only this helper, so callers wrap it in
        // ASSERT_NO_FATAL_FAILURE to stop as well.
        ASSERT_TRUE(box);
        if (byKey) {
            box->setFocus(Qt::TabFocusReason);
            QTest::keyClick(box, Qt::Key_Space);
        } else {
            // Aims near the left edge, where the tick is drawn; the middle of a wide check box can
            // lie outside the part that reacts to a click.
            QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
        }
    }
};

TEST_P(FieldClickTest, TakingBackAStoredWriteOffNeedsTheRight) {
    struct Case {
        int id;           // 1: stored written off, 2: not
        const char* perm; // the window's command rights
        bool byKey;
        bool refused;
    };
    // The sixth letter is the right in question. With N there, record 1 is refused by mouse and by
    // key, while record 2 may be unticked because its flag was never stored; with A, record 1 may
    // be unticked too.
    const Case cases[] = {
        {1, "AAAAAN", false, true}, {1, "AAAAAN", true, true},   {1, "AAAAAA", false, false},
        {1, "AAAAAA", true, false}, {2, "AAAAAN", false, false}, {2, "AAAAAN", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.id << c.perm << c.byKey);
        SetRights(false, {{kMsg, QString::fromLatin1(c.perm)}});
        dlgInputEx& d = openClick(c.id);
        ControlItem* flag = Field(d, "CWFlag");
        if (c.id == 2) flag->chkBox->setChecked(true); // ticked but not stored so
        // In the box already: leaving another field would count as a change of its own.
        flag->chkBox->setFocus(Qt::TabFocusReason);
        // Lets the focus change finish before the changed flags are cleared, so that a change seen
        // later comes from the toggle.
        QApplication::processEvents();
        d.mCtrlItems->MarkClean();
        d.mblnChanged = false;
        boxes().Clear();
        ASSERT_NO_FATAL_FAILURE(toggle(flag, c.byKey));
        if (c.refused) {
            EXPECT_EQ(boxes().LastPrompt(), QStringLiteral("需要取得财务核销执行权限，才能反核销操作!"));
            // The click has already unticked the box, so a refusal must put the tick back and
            // leave the record unchanged.
            EXPECT_TRUE(flag->chkBox->isChecked());
            EXPECT_FALSE(d.mblnChanged);
        } else {
            EXPECT_EQ(boxes().Count(), 0);
            EXPECT_FALSE(flag->chkBox->isChecked());
            EXPECT_TRUE(d.mblnChanged);
        }
        w.reset();
    }
}

TEST_P(FieldClickTest, ExecutingAPaymentNeedsTheRight) {
    for (bool byKey : {false, true}) {
        SCOPED_TRACE(byKey);
        // Here the N in sixth place blocks the ticking itself, where the write-off rule blocks the
        // unticking of a stored flag.
        SetRights(false, {{kMsg, QStringLiteral("AAAAAN")}});
        dlgInputEx& d = openClick(2);
        ControlItem* flag = Field(d, "FlagE");
        flag->chkBox->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        d.mblnChanged = false;
        boxes().Clear();
        ASSERT_NO_FATAL_FAILURE(toggle(flag, byKey));
        EXPECT_EQ(boxes().LastPrompt(), QStringLiteral("需要取得财务付款执行权限，才能执行付款执行操作!"));
        EXPECT_FALSE(flag->chkBox->isChecked());
        // The refusal goes further than removing the tick: the field is left disabled.
        EXPECT_FALSE(flag->Enabled());
        EXPECT_FALSE(d.mblnChanged);
        w.reset();
    }
    // The same record with the right granted: the tick stays and counts as a change.
    SetRights(false, {{kMsg, QStringLiteral("AAAAAA")}});
    dlgInputEx& d = openClick(2);
    ASSERT_NO_FATAL_FAILURE(toggle(Field(d, "FlagE"), false));
    EXPECT_TRUE(Field(d, "FlagE")->chkBox->isChecked());
    EXPECT_TRUE(d.mblnChanged);
}

TEST_P(FieldClickTest, ATransferBetweenDepartmentsTakesOneEquipmentOnly) {
    for (int lines : {1, 2}) {
        SCOPED_TRACE(lines);
        dlgInputEx& d = openClick(2);
        // The rule depends on the number of lines below the header, so the page is filled before
        // the box is clicked.
        pageLines(d, lines);
        Field(d, "DBType")->chkBox->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        d.mblnChanged = false;
        boxes().Clear();
        ASSERT_NO_FATAL_FAILURE(toggle(Field(d, "DBType"), false));
        if (lines == 1) {
            EXPECT_EQ(boxes().Count(), 0);
            EXPECT_TRUE(Field(d, "DBType")->chkBox->isChecked());
        } else {
            EXPECT_EQ(boxes().LastPrompt(), QStringLiteral("多台设备不能做部门级之间调拨！"));
            // The message comes after the click has ticked the box, so the tick has to be taken
            // back and the record must not count as changed.
            EXPECT_FALSE(Field(d, "DBType")->chkBox->isChecked());
            EXPECT_FALSE(d.mblnChanged);
        }
        w.reset();
    }
}

TEST_P(FieldClickTest, ScrappingMarksEveryPageLine) {
    dlgInputEx& d = openClick(2);
    pageLines(d, 3);
    ASSERT_NO_FATAL_FAILURE(toggle(Field(d, "DelFlag"), false));
    for (int r = 1; r <= 3; ++r)
        EXPECT_EQ(d.grdPage->TextMatrix(r, 2), QStringLiteral("已报废")) << r;
    // Set back by hand, so that an untick which marked the lines again, or restored them, would be
    // noticed on this line.
    d.grdPage->SetTextMatrix(1, 2, QStringLiteral("在用"));
    ASSERT_NO_FATAL_FAILURE(toggle(Field(d, "DelFlag"), false)); // unticking changes nothing
    EXPECT_EQ(d.grdPage->TextMatrix(1, 2), QStringLiteral("在用"));
}

TEST_P(FieldClickTest, ComputedFieldsBecomePageRows) {
    dlgInputEx& d = openClick(2);
    vgrid::FlexGrid g;
    // Column 0 stays without a key; the three keyed columns follow it.
    g.SetCols(4);
    g.SetFixedRows(1);
    g.SetRows(2);
    for (int c = 1; c <= 3; ++c)
        g.SetColKey(c, QStringList{"TCField", "TCType", "TCJE"}[c - 1]);
    g.SetTextMatrix(1, 1, QStringLiteral("JSVal2"));
    // An old amount for JSVal2 with its type left empty: the call must reuse this row, replace 9
    // with 0 and fill in the type.
    g.SetTextMatrix(1, 3, QStringLiteral("9"));
    Field(d, "JSVal1")->SetText(QStringLiteral("5"));
    Field(d, "JSVal2")->SetText(QStringLiteral("0"));
    d.GridCalcField(d.mCtrlItems.get(), &g);
    // The first gets a new row, the second's row is updated to 0; there is no third.
    ASSERT_EQ(g.Rows(), 3);
    EXPECT_EQ(g.TextMatrix(1, 1), QStringLiteral("JSVal2"));
    EXPECT_EQ(g.TextMatrix(1, 2), QStringLiteral("JSVal2"));
    // A value of 0 is written into the row; the row is not removed.
    EXPECT_EQ(g.TextMatrix(1, 3), QStringLiteral("0"));
    // JSVal1 had no row, so its row is added behind the existing one with the amount 5.
    EXPECT_EQ(g.TextMatrix(2, 1), QStringLiteral("JSVal1"));
    EXPECT_EQ(g.TextMatrix(2, 3), QStringLiteral("5"));
}

TEST_P(FieldClickTest, TheAttachedFileOpensThroughItsLinkOrIsToldMissing) {
    dlgInputEx& d = openClick(2);
    QPushButton* open = nullptr;
    // The button belongs to an item named after the field with "open" added, so it is searched for
    // by that name and not through the field itself.
    for (ControlItem* item : d.mCtrlItems->Items())
        if (item->cmdButton &&
            item->FieldName.compare(QLatin1String("FilePathopen"), Qt::CaseInsensitive) == 0)
            open = item->cmdButton;
    ASSERT_TRUE(open);
    boxes().Clear();
    QTest::mouseClick(open, Qt::LeftButton);
    // While no function is set in the link, a click ends in this message.
    EXPECT_EQ(boxes().LastPrompt(), QStringLiteral("【打开附件】功能暂未提供。"));
    QString table;
    qlonglong id = 0;
    // Once the link is set, the same button calls it with the open record and its table name, and
    // the message no longer appears.
    mdlLinks::Records().openAttachFileByRs = [&](vdb::Recordset* rs, const QString& t) {
        // A null recordset would leave the ID at 0, which fails the check for record 2 below.
        table = t;
        id = rs ? rs->Value(QStringLiteral("ID")).toLongLong() : 0;
    };
    boxes().Clear();
    QTest::mouseClick(open, Qt::LeftButton);
    EXPECT_EQ(boxes().Count(), 0);
    EXPECT_EQ(table, QStringLiteral("ClickRec"));
    EXPECT_EQ(id, 2);
}

// A kind outside the owner ranges whose table has no picker: the owner field's button does nothing.
TEST_P(FieldClickTest, AnOwnerWithoutAPickerIsNotPicked) {
    // A kind of its own, so the form built in SetUp keeps its fields. The last 1 gives the owner
    // field the button that is clicked here.
    ASSERT_NO_FATAL_FAILURE(addRuleKind(kClickKind + 1, "ClickRec", {{"Code"}, {"ObjID", 0, 0, 0, 1}}));
    dlgInputEx& d = openShown(kClickKind + 1, "ClickRec", 3, 2);
    ControlItem* owner = d.mCtrlItems->GetItem(QStringLiteral("ObjID"));
    QPushButton* pick = nullptr;
    for (ControlItem* item : d.mCtrlItems->Items())
        if (item->cmdButton && item->FieldName.compare(QLatin1String("ObjID"), Qt::CaseInsensitive) == 0)
            pick = item->cmdButton;
    ASSERT_TRUE(owner && pick);
    // Counts the visible top-level windows, so a picker of whatever type would raise the number.
    const auto shown = [] {
        int n = 0;
        for (QWidget* w : QApplication::topLevelWidgets()) n += w->isVisible();
        return n;
    };
    const int before = shown();
    const QString text = owner->Text();
    boxes().Clear();
    QTest::mouseClick(pick, Qt::LeftButton);
    EXPECT_EQ(boxes().Count(), 0) << boxes().LastPrompt().toStdString();
    EXPECT_EQ(shown(), before);
    EXPECT_EQ(owner->Text(), text);
    // The click must not close the input window either.
    EXPECT_TRUE(d.isVisible());
}

// The payment line list holds the plan lines of the contract picked for the record, each with its
// ID; before a contract is picked it holds nothing, not the list of payment kinds.
TEST_P(FieldClickTest, ThePaymentLineListHoldsThePickedContractsPlanLines) {
    exec(QStringLiteral("Delete From Pub_TypeList Where Code='SFKName'"));
    exec(QStringLiteral("Insert Into Pub_TypeList (ID, Code, Name) Values (9629, 'SFKName', '收付类型')"));
    // This payment kind is there to be missed: it would show up if the list fell back to the
    // general kinds.
    exec(QStringLiteral("Insert Into Pub_TypeDetail (ID, ObjID, Name, OrderNo) Values (96291, 9629, '预付款', 1)"));
    exec(QStringLiteral("Insert Into HTB (ID, Code) Values (5, 'HT5')"));
    // Two lines belong to contract 5 and one to contract 6, so the list must also filter by
    // contract.
    exec(QStringLiteral("Insert Into HT_SFJH (ID, ObjID, SFKName) Values (11, 5, '首付款'), (12, 5, '尾款'), "
                        "(13, 6, '别的合同')"));
    ASSERT_NO_FATAL_FAILURE(addRuleKind(kClickKind + 2, "ClickRec", {{"Code"}, {"SFKName", 1}}));
    dlgInputEx& d = openShown(kClickKind + 2, "ClickRec", 3, 2);
    ControlItem* line = d.mCtrlItems->GetItem(QStringLiteral("SFKName"));
    ASSERT_TRUE(line && line->cmbBox);
    // Joins the shown name and the stored ID as name=ID, so one comparison covers both and their
    // order.
    const auto entries = [&] {
        QStringList out;
        for (int i = 0; i < line->cmbBox->count(); ++i)
            out << line->cmbBox->itemText(i) + QLatin1Char('=') + line->cmbBox->itemData(i).toString();
        return out;
    };
    // The list is filled when it receives the focus, and the short wait lets that happen before
    // the entries are read.
    line->cmbBox->setFocus(Qt::TabFocusReason);
    QTest::qWait(5);
    EXPECT_EQ(entries(), QStringList());
    // The focus has to leave first; setting it again on a control that already has it would not
    // trigger a new filling.
    Field(d, "Code")->mCtrl->setFocus(Qt::TabFocusReason);
    // Stands for picking a contract: the list reads the contract from this recordset.
    d.mAdoRsObj = conn().OpenRecordset(QStringLiteral("Select * From HTB Where ID=5"));
    line->cmbBox->setFocus(Qt::TabFocusReason);
    QTest::qWait(5);
    EXPECT_EQ(entries(), (QStringList{QStringLiteral("首付款=11"), QStringLiteral("尾款=12")}));
}

// The shipped forms.
class ShippedFormsTest : public FieldRulesBase {};

TEST_P(ShippedFormsTest, TheEquipmentFormKeepsItsValuesConsistent) {
    exec(QStringLiteral(
             "Insert Into EquipMent (ID, Code, Name, GroupID, OriginValue, JRate, EndValue, UseYears) "
             "Values (31, 'SB031', '车床', ?, 10000, 5, 500, 10)"),
         {firstGroup().first});
    dlgInputEx& d = openShown(6020, "EquipMent", 3, 31);
    EXPECT_EQ(d.windowTitle(), QStringLiteral("设备台账_修改"));
    // Walking through the empty quantity and the price runs their rule as any leave does: quantity
    // × price sets the original value, here 0, and the record counts as changed.
    ASSERT_NO_FATAL_FAILURE(leave(Field(d, "Amount"), Field(d, "Price")));
    ASSERT_NO_FATAL_FAILURE(leave(Field(d, "Price"), Field(d, "Name")));
    EXPECT_EQ(text(d, "OriginValue"), QStringLiteral("0"));
    EXPECT_TRUE(d.mblnChanged);
    struct Step {
        const char* field;
        const char* typed;
        const char* origin;
        const char* rate;
        const char* residual;
    };
    // The steps build on each other. 36000 at 5 percent leaves 1800; a rate of 10 makes it 3600;
    // typing the residual 720 works backwards to a rate of 720 / 36000 = 2 percent.
    const Step steps[] = {
        {"OriginValue", "36000", "36000", "5", "1800"},
        {"JRate", "10", "36000", "10", "3600"},
        {"EndValue", "720", "36000", "2", "720"},
    };
    // Each step types a field, leaves it, and reads the three values that follow it.
    const auto run = [&](const Step& s) {
        SCOPED_TRACE(s.field);
        ControlItem* item = Field(d, s.field);
        ASSERT_NO_FATAL_FAILURE(typeOver(item, QString::fromLatin1(s.typed)));
        // These rules run when the field is left, so typing alone would not yet show their result.
        ASSERT_NO_FATAL_FAILURE(leave(item, Field(d, "Name")));
        EXPECT_EQ(text(d, "OriginValue"), QString::fromLatin1(s.origin));
        EXPECT_EQ(text(d, "JRate"), QString::fromLatin1(s.rate));
        EXPECT_EQ(text(d, "EndValue"), QString::fromLatin1(s.residual));
    };
    for (const Step& s : steps) ASSERT_NO_FATAL_FAILURE(run(s));
    // The daily rent over a 360-day year follows the original value.
    EXPECT_EQ(text(d, "DayRent"), QStringLiteral("10"));
    // Quantity and price make the original value, even while the price is still empty.
    const Step products[] = {
        {"Amount", "2", "0", "2", "0"},
        {"Price", "4000", "8000", "2", "160"},
    };
    // The rate of 2 is left over from the steps before. A quantity of 2 without a price gives 0
    // and 0; with the price of 4000 it gives 8000 and a residual of 160.
    for (const Step& s : products) ASSERT_NO_FATAL_FAILURE(run(s));
}

TEST_P(ShippedFormsTest, TheEquipmentFormsKeepLifeAndDepreciationCodeInStep) {
    exec(QStringLiteral("Insert Into EquipMent (ID, Code, Name, GroupID, UseYears, ZJMethod, ZJType) "
                        "Values (32, 'SB032', '铣床', ?, 10, '不计提折旧', 0)"),
         {firstGroup().first});
    // Both kinds edit the same stored record. Nothing is saved in between, so the second starts
    // from the same values as the first.
    for (int kind : {6020, 5101}) {
        SCOPED_TRACE(kind);
        dlgInputEx& d = openShown(kind, "EquipMent", 3, 32);
        // No leave is needed here: typing 5 years gives 60 months at once, and typing 30 months
        // gives 2.5 years.
        ASSERT_NO_FATAL_FAILURE(typeOver(Field(d, "UseYears"), QStringLiteral("5")));
        EXPECT_EQ(text(d, "UseMonths"), QStringLiteral("60"));
        ASSERT_NO_FATAL_FAILURE(typeOver(Field(d, "UseMonths"), QStringLiteral("30")));
        EXPECT_EQ(text(d, "UseYears"), QStringLiteral("2.5"));
        // Choosing a depreciation method sets its code through the kind's formulas.
        QComboBox* method = Field(d, "ZJMethod")->cmbBox;
        ASSERT_TRUE(method);
        // The list gets its entries on focus, so the method can be looked up only after this and
        // the wait.
        method->setFocus(Qt::TabFocusReason);
        QTest::qWait(5);
        const int pick = method->findText(QStringLiteral("双倍余额法"));
        // findText gives -1 for a missing entry, and setting that index would clear the choice
        // instead of making one.
        ASSERT_GE(pick, 0);
        method->setCurrentIndex(pick);
        EXPECT_EQ(text(d, "ZJType"), QStringLiteral("3"));
        w.reset();
    }
}

TEST_P(ShippedFormsTest, EnterOnAnIdentityCardNumberFillsTheEmployee) {
    exec(QStringLiteral("Insert Into RS_Employee (ID, Code, Name, Sex) Values (41, 'E41', '李四', '')"));
    struct Case {
        const char* number;
        const char* message;
        const char* birthday;
        const char* sex;
        int age;
    };
    // The expected age is the difference of the calendar years, whatever the month of birth.
    const int year = QDate::currentDate().year();
    // Characters 7 to 14 are the birthday and the 17th gives the sex: 3 is odd and means 男, 4 is
    // even and means 女. An age of -1 stands for a field left empty.
    const Case cases[] = {
        {"110101198503150031", "", "1985-03-15", "男", year - 1985},
        {"11010119900101004X", "", "1990-01-01", "女", year - 1990},
        // Told, and read all the same: the birthday text as it falls, no 17th character is an
        // even one; no date, no age.
        {"110101850315003", "身份证号必须为18位", "8503-15-00", "女", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        dlgInputEx& d = openShown(7011, "RS_Employee", 3, 41);
        ControlItem* number = Field(d, "IDNumber");
        ASSERT_NO_FATAL_FAILURE(typeOver(number, QString::fromLatin1(c.number)));
        // Cleared after typing, so the message compared is the one that Enter brings.
        boxes().Clear();
        QTest::keyClick(number->txtBox, Qt::Key_Return);
        QTest::qWait(5);
        EXPECT_EQ(boxes().LastPrompt(), QString::fromUtf8(c.message));
        EXPECT_EQ(text(d, "birthday"), QString::fromLatin1(c.birthday));
        EXPECT_EQ(text(d, "Sex"), QString::fromUtf8(c.sex));
        EXPECT_EQ(text(d, "Age"), c.age < 0 ? QString() : QString::number(c.age));
        if (!*c.message) {
            // After a valid number the focus must have moved on; after a refused one its place is
            // not checked.
            EXPECT_NE(QApplication::focusWidget(), number->txtBox.data());
        }
        w.reset();
    }
}

// A TEST_P suite runs only when it is instantiated, so each of the two suites needs its own line.
VR_INSTANTIATE_DB_TEST(FieldClickTest);
VR_INSTANTIATE_DB_TEST(ShippedFormsTest);

} // namespace
