// Search condition text run against real rows on both engines: exact and contains matches with
// hostile text, number and date ranges, numeric lists, group trees, and a condition that cannot be
// built reported instead of an unfiltered query.
#include "forms_fixture.h"

#include "core/app_info.h"
#include "data/tree_index.h"
#include "forms/search_sql.h"
#include "platform/db/schema_def.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>

using namespace formstest;
using mdlControl::GetSearchSql;

namespace {

// Tests that pass columns() to GetSearchSql depend on these types: Amount as a double and
// BuildDate as a date change what a list field of that name adds to the condition.
const char* kSchema = R"(
table SearchRows
    ID long key
    Name text
    Amount double
    BuildDate date
    GroupID long
    ZTID long
)";

// ID, Name, Amount, BuildDate (empty: Null), GroupID, ZTID
struct Row {
    int id;
    const char* name;
    double amount;
    const char* date;
    int group;
    int ztid;
};
// The names are picked so that a wrong match shows up in the IDs. Were the underscore of "a_b"
// taken as a wildcard, row 4 (axb) would be found along with row 3; row 5 carries a quote, a
// semicolon and a second statement. Amounts run from 50 to 300 in steps of 50, one row each, so a
// bound that is off by one row changes the answer.
const Row kRows[] = {
    {1, "O'Brien", 100, "2026-01-10", 3, 1},
    {2, "50%折扣", 150, "2026-02-10", 7, 1},
    {3, "a_b", 200, "", 9, 2},
    {4, "axb", 250, "2099-05-01", 4, 2},
    {5, "x'; Delete From SearchRows; --", 300, "2026-03-10", 3, 1},
    {6, "c!d", 50, "2026-04-10", 4, 2},
};

class SearchSqlTest : public vrtest::DbTest {
protected:
    // Its ErrorLog() is read by the last test, which expects the name of the failing function
    // there.
    ScratchProgram program;
    void SetUp() override {
        DbTest::SetUp();
        // A skip or a fatal failure in the base only returns from the base's SetUp, so it has to
        // be looked for here before the connection is used.
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_NO_FATAL_FAILURE(MakeSchema(kSchema));
        // The values are bound, not written into the statement, so the quotes in rows 1 and 5
        // reach the table unchanged.
        for (const Row& r : kRows)
            ASSERT_TRUE(conn().ExecuteP(
                QStringLiteral("Insert Into SearchRows (ID, Name, Amount, BuildDate, GroupID, ZTID) "
                               "Values (?, ?, ?, ?, ?, ?)"),
                {r.id, QString::fromUtf8(r.name), r.amount,
                 *r.date ? QVariant(QDate::fromString(QString::fromLatin1(r.date), Qt::ISODate)) : QVariant(),
                 r.group, r.ztid}))
                << conn().LastError().toStdString();
    }

    // The IDs the list query finds with the condition appended, "" when none.
    QString ids(const QString& condition) {
        // A condition begins with " and " or is empty, so "Where 1=1" keeps the statement valid
        // either way. The fixed order lets the result be compared as one string such as "1,5".
        RecordsetPtr rs = conn().OpenRecordset(QStringLiteral("Select ID From SearchRows Where 1=1") +
                                               condition + QStringLiteral(" Order By ID"));
        EXPECT_TRUE(rs) << condition.toStdString() << ": " << conn().LastError().toStdString();
        QStringList out;
        // EXPECT_TRUE does not end the function, so the loop tests rs itself. A query that failed
        // therefore returns "" as well, but the test has been marked failed by then.
        for (; rs && !rs->EOF_(); rs->MoveNext())
            out << rs->Value(0).toString();
        return out.join(u',');
    }
    // No row fits 1=0, so the record set carries just the columns and their types.
    RecordsetPtr columns() {
        return conn().OpenRecordset(QStringLiteral("Select * From SearchRows Where 1=0"));
    }
};

// A name list field, as a search panel makes it.
ControlItem* nameList(FormHost& host) {
    // The control's name is also the column of the condition. The entry 所有 ("all") stands for no
    // restriction, which the cases below check by choosing it.
    auto* combo = qobject_cast<QComboBox*>(host.items.AddCtrl(CtrlType::ComboBox, QStringLiteral("Name"),
                                                              QStringLiteral("名称"), 1000, 120, 2000, 300));
    combo->addItem(QStringLiteral("所有"));
    return host.items.GetItem(QStringLiteral("Name"));
}

// Mode 0 compares the whole name, mode 1 looks for the text anywhere in it. The condition is run,
// not just compared as text, so the quoting has to hold on the engine itself.
TEST_P(SearchSqlTest, TypedTextIsMatchedAsItStandsExactlyOrAnywhere) {
    struct Case {
        const char* text;
        int mode;
        const char* expected;
    };
    // "o'brien" has to find "O'Brien", so case makes no difference to the exact match. "' Or
    // '1'='1" finds nothing in either mode: taken as plain text no name contains it, while taken
    // as SQL it would find all six rows.
    const Case cases[] = {
        {"O'Brien", 0, "1"},
        {"o'brien", 0, "1"},
        {"'", 1, "1,5"},
        {"%", 1, "2"},
        {"_", 1, "3"},
        {"a_b", 0, "3"},
        {"a_b", 1, "3"},
        {"!", 1, "6"},
        {"x'; Delete From SearchRows; --", 0, "5"},
        {"'; Delete From SearchRows; --", 1, "5"},
        {"' Or '1'='1", 0, ""},
        {"' Or '1'='1", 1, ""},
        {"所有", 1, "1,2,3,4,5,6"},
        {"", 0, "1,2,3,4,5,6"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " mode " + std::to_string(c.mode));
        // A new host for each case, so the Name field is added once and no text is left from the
        // case before.
        FormHost host;
        nameList(host)->SetText(QString::fromUtf8(c.text));
        const auto sql = GetSearchSql(host.items, nullptr, c.mode);
        ASSERT_TRUE(sql.has_value());
        EXPECT_EQ(ids(*sql).toStdString(), c.expected) << sql->toStdString();
    }
    EXPECT_EQ(ids(QString()).toStdString(), "1,2,3,4,5,6"); // no second statement ever ran
}

// Two text boxes form one range: their names end in start and end, and both carry the column in
// their tag. An empty box leaves its side open.
TEST_P(SearchSqlTest, NumberRangesTakeTheNumberAtTheStartOfEachBound) {
    struct Case {
        const char* from;
        const char* to;
        const char* expected;
    };
    // Both bounds are inclusive: "100" to "250abc" keeps the rows with 100 and 250. "1e2' Or 1=1
    // --" reads as 100 and "1.5e2" as 150, which leaves rows 1 and 2. "260; Drop Table SearchRows"
    // reads as 260, so just the 300 of row 5 lies above it.
    const Case cases[] = {
        {"", "", "1,2,3,4,5,6"},
        {"", "150", "1,2,6"},
        {"200", "", "3,4,5"},
        {"100", "250abc", "1,2,3,4"},
        {"abc", "60", "6"},
        {"260; Drop Table SearchRows", "", "5"},
        {"1e2' Or 1=1 --", "1.5e2", "1,2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.from) + " .. " + c.to);
        FormHost host;
        host.items.AddCtrl(CtrlType::TextBox, QStringLiteral("Amountstart"), QStringLiteral("金额从"), 1000,
                           120, 1000, 300, 0, 5);
        host.items.AddCtrl(CtrlType::TextBox, QStringLiteral("Amountend"), QStringLiteral("金额"), 3000, 120,
                           1000, 300, 0, 5);
        // Without the tag the box names would be the only names at hand, and the table has no
        // column Amountstart or Amountend.
        for (const char* f : {"Amountstart", "Amountend"})
            host.items.GetItem(QString::fromLatin1(f))->SetTag(QStringLiteral("Amount"));
        host.items.GetItem(QStringLiteral("Amountstart"))->SetText(QString::fromUtf8(c.from));
        host.items.GetItem(QStringLiteral("Amountend"))->SetText(QString::fromUtf8(c.to));
        const auto sql = GetSearchSql(host.items, nullptr, 0);
        ASSERT_TRUE(sql.has_value());
        EXPECT_EQ(ids(*sql).toStdString(), c.expected) << sql->toStdString();
    }
    // This query also needs the table to exist, so it would fail had the Drop Table text been run.
    EXPECT_EQ(ids(QString()).toStdString(), "1,2,3,4,5,6");
}

// The pickers of a date range always bound it, as the panel built it too: from 1900-01-01 to
// tomorrow, which leaves out the empty date and the date far ahead.
TEST_P(SearchSqlTest, DateRangesAreBoundByTheirPickersEvenUntouched) {
    FormHost host;
    host.items.AddCtrl(CtrlType::DTPicker, QStringLiteral("BuildDatestart"), QStringLiteral("日期从"), 1000, 120,
                       1500, 300, 0, 7, 1);
    host.items.AddCtrl(CtrlType::DTPicker, QStringLiteral("BuildDateend"), QStringLiteral("日期"), 3000, 120,
                       1500, 300, 0, 7, 1);
    for (const char* f : {"BuildDatestart", "BuildDateend"})
        host.items.GetItem(QString::fromLatin1(f))->SetTag(QStringLiteral("BuildDate"));
    host.items.GetItem(QStringLiteral("BuildDatestart"))->SetValue(QStringLiteral("1900-01-01"));
    host.items.GetItem(QStringLiteral("BuildDateend"))->SetValue(QDate::currentDate().addDays(1));

    // The temporary from columns() lives until the end of this full statement, so the bare pointer
    // is valid during the call.
    auto sql = GetSearchSql(host.items, columns().get(), 0);
    ASSERT_TRUE(sql.has_value());
    // The pickers know no day before 1901-01-01: the start bound is that day.
    EXPECT_TRUE(sql->startsWith(QStringLiteral(" and BuildDate>=#1901-01-01# and BuildDate<#")))
        << sql->toStdString();
    // Row 3 drops out because a comparison with Null is not true, row 4 because 2099 lies after
    // the end bound.
    EXPECT_EQ(ids(*sql).toStdString(), "1,2,5,6");

    // The later start takes away row 1, dated 2026-01-10, and nothing else.
    host.items.GetItem(QStringLiteral("BuildDatestart"))->SetValue(QStringLiteral("2026-02-01"));
    sql = GetSearchSql(host.items, columns().get(), 0);
    ASSERT_TRUE(sql.has_value());
    EXPECT_TRUE(sql->startsWith(QStringLiteral(" and BuildDate>=#2026-02-01# and BuildDate<#")));
    EXPECT_EQ(ids(*sql).toStdString(), "2,5,6");

    host.items.GetItem(QStringLiteral("BuildDateend"))->SetValue(QStringLiteral("2026-03-10"));
    sql = GetSearchSql(host.items, columns().get(), 0);
    ASSERT_TRUE(sql.has_value());
    // Row 5 is dated 2026-03-10, the very day in the end picker, and stays in. The end day thus
    // counts as part of the range.
    EXPECT_EQ(ids(*sql).toStdString(), "2,5");
}

TEST_P(SearchSqlTest, NumericListsTakeTheChosenEntrysIDAndGroupTreesTheSubtree) {
    FormHost host;
    auto* zt = qobject_cast<QComboBox*>(host.items.AddCtrl(CtrlType::ComboBox, QStringLiteral("ZTID"),
                                                           QStringLiteral("账套"), 1000, 120, 2000, 300));
    zt->addItem(QStringLiteral("所有"));
    // The second argument is the entry's data, the ID that goes into the condition. 所有 has no
    // data.
    zt->addItem(QStringLiteral("一号"), 1);
    zt->addItem(QStringLiteral("二号"), 2);
    auto* tree = qobject_cast<QComboBox*>(host.items.AddCtrl(CtrlType::ImageCombo, QStringLiteral("GroupID"),
                                                             QStringLiteral("分组"), 1000, 520, 2000, 300));
    // Node 3 with the children 7 and 9, then node 4 at the top.
    const std::pair<int, int> nodes[] = {{3, 0}, {7, 1}, {9, 1}, {4, 0}};
    // The tree is a flat list in display order, its shape held by the indent alone. A subtree is
    // an entry with the deeper ones that follow it: from node 3 at indent 0 come 7 and 9 at indent
    // 1, and node 4 at indent 0 ends it.
    for (auto [id, indent] : nodes) {
        tree->addItem(QStringLiteral("组%1").arg(id));
        tree->setItemData(tree->count() - 1, QStringLiteral("%1K").arg(id), mdlIndex::KeyRole);
        tree->setItemData(tree->count() - 1, indent, mdlIndex::IndentRole);
    }
    // Qt makes the first entry added to an empty combo box the current one, so the choice is taken
    // back to start with no group.
    tree->setCurrentIndex(-1);

    zt->setCurrentIndex(0);
    auto sql = GetSearchSql(host.items, nullptr, 0);
    ASSERT_TRUE(sql.has_value());
    // No restriction is an empty string, which differs from the missing value returned when a
    // condition cannot be built.
    EXPECT_EQ(sql->toStdString(), "");

    zt->setCurrentIndex(2);
    tree->setCurrentIndex(0);
    sql = GetSearchSql(host.items, nullptr, 0);
    ASSERT_TRUE(sql.has_value());
    // ZTID is numeric here although no column record set was passed. Groups 3, 7 and 9 hold rows
    // 1, 2, 3 and 5, and of these only row 3 has ZTID 2.
    EXPECT_EQ(sql->toStdString(), " and ZTID=2 and GroupID In (3,7,9)");
    EXPECT_EQ(ids(*sql).toStdString(), "3");

    // A typed text that is no entry of a numeric list adds nothing.
    zt->setEditable(true);
    zt->setEditText(QStringLiteral("2 Or 1=1"));
    // This is the position in the list, not a node number: position 3 is node 4, which has nothing
    // below it, so rows 4 and 6 remain.
    tree->setCurrentIndex(3);
    sql = GetSearchSql(host.items, nullptr, 0);
    ASSERT_TRUE(sql.has_value());
    EXPECT_EQ(ids(*sql).toStdString(), "4,6");
}

// The same two fields are built twice, with and without the column types, to show that the types
// alone change the outcome.
TEST_P(SearchSqlTest, ColumnTypesDecideNumericAndDateLists) {
    FormHost host;
    auto* amount = qobject_cast<QComboBox*>(host.items.AddCtrl(CtrlType::ComboBox, QStringLiteral("Amount"),
                                                               QStringLiteral("金额"), 1000, 120, 2000, 300));
    amount->addItem(QStringLiteral("一百五"), 150);
    amount->setCurrentIndex(0);
    auto* date = qobject_cast<QComboBox*>(host.items.AddCtrl(CtrlType::ComboBox, QStringLiteral("BuildDate"),
                                                             QStringLiteral("日期"), 1000, 520, 2000, 300));
    date->setEditable(true);
    date->setEditText(QStringLiteral("本月"));
    auto sql = GetSearchSql(host.items, columns().get(), 0);
    ASSERT_TRUE(sql.has_value());
    // For the double column the entry's data 150 is used instead of its caption. 本月 is no date, so
    // the date column adds nothing and no message is needed.
    EXPECT_EQ(sql->toStdString(), " and Amount=150");
    EXPECT_EQ(ids(*sql).toStdString(), "2");
    // Without the column record set both are text columns.
    sql = GetSearchSql(host.items, nullptr, 0);
    ASSERT_TRUE(sql.has_value());
    // Here the caption is compared and the typed word is quoted as text. The statement is checked
    // but not run.
    EXPECT_EQ(sql->toStdString(), " and Amount='一百五' and BuildDate='本月'");
}

TEST_P(SearchSqlTest, AConditionThatCannotBeBuiltIsToldAndGivesNoQuery) {
    struct Case {
        const char* what;
        // Adds one bad field to a host that already has a good one, so each case differs by that
        // field alone.
        std::function<void(FormHost&)> build;
    };
    const Case cases[] = {
        {"a date text that is no date",
         [](FormHost& h) {
             h.items.AddCtrl(CtrlType::DTPicker, QStringLiteral("BuildDateend"), QStringLiteral("日期"), 1000,
                             120, 1500, 300, 0, 7, 0);
             h.items.GetItem(QStringLiteral("BuildDateend"))->SetTag(QStringLiteral("BuildDate"));
             h.items.GetItem(QStringLiteral("BuildDateend"))->SetText(QStringLiteral("明天"));
         }},
        {"a column name that is no name",
         [](FormHost& h) {
             h.items.AddCtrl(CtrlType::TextBox, QStringLiteral("Amountstart"), QStringLiteral("金额从"), 1000,
                             120, 1000, 300, 0, 5);
             // The tag goes into the statement as a column name, where no quoting would help, so a
             // tag that is more than a name has to be refused.
             h.items.GetItem(QStringLiteral("Amountstart"))->SetTag(QStringLiteral("1=1 Or Amount"));
             h.items.GetItem(QStringLiteral("Amountstart"))->SetText(QStringLiteral("5"));
         }},
        {"a numeric column on a check box",
         [](FormHost& h) {
             h.items.AddCtrl(CtrlType::CheckBox, QStringLiteral("ztid"), QStringLiteral("账套"), 1000, 120,
                             1000, 300);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FormHost host;
        // This field alone would give a valid condition. The call must still return no value, or
        // the user would see rows found without the part that failed.
        nameList(host)->SetText(QStringLiteral("axb"));
        c.build(host);
        MsgBoxCapture box;
        EXPECT_FALSE(GetSearchSql(host.items, nullptr, 0).has_value());
        // One message for each refused search, counted by a capture that is new in every round.
        EXPECT_EQ(box.Count(), 1);
        EXPECT_TRUE(box.LastPrompt().startsWith(QStringLiteral("查询条件有误")))
            << box.LastPrompt().toStdString();
    }
    EXPECT_TRUE(program.ErrorLog().contains("GetSearchSql"));
}

// TEST_P only defines the bodies; this line gives them the parameters they run with.
VR_INSTANTIATE_DB_TEST(SearchSqlTest);

} // namespace
