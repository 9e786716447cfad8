// The import writers on both engines: values converted by the field's class, questions, merges and
// stock look-ups, the letter suffix of a refused row, owners by code, totals per owner, and a
// failure at any statement leaving the table as it was.
#include "core/dates.h"
#include "io/imp_writers.h"
#include "records/list/list_fixture.h"
#include "support/fail_each_statement.h"

#include <QDate>

namespace {

using listtest::ListTest;
using mdlIO::ImpOptions;
using mdlIO::ImpRows;
using mdlIO::ImpTarget;

const char* kImpSchema = "table ImpT\n    ID long key\n    Code text\n    Name text\n    Qty double\n"
                         "    Num long\n    Day date\n    Flag bool\n    Note text\n    GroupID long\n"
                         "    ObjID long\n    Amt money\n    unique Code\n";

class ImpWriterTest : public ListTest {
protected:
    void SetUp() override {
        ListTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_NO_FATAL_FAILURE(MakeSchema(kImpSchema));
    }
    static ImpRows rows(const QStringList& keys, const QList<QStringList>& cells) {
        ImpRows r;
        r.keys = keys;
        r.cells = cells;
        return r;
    }
    mdlIO::ImpResult write(const ImpRows& r, ImpOptions o = {}, const QString& table = QStringLiteral("ImpT")) {
        ImpTarget t;
        t.table = table;
        t.groupTable = QStringLiteral("Equip_Group");
        t.groupID = 3;
        t.groups = &groupDic;
        return mdlIO::ProcInsDataEx(conn(), t, r, o);
    }
    QVariant value(const QString& sql, const QVariantList& params = {}) {
        auto rs = conn().OpenRecordsetP(sql, params);
        return rs && !rs->EOF_() ? rs->Value(0) : QVariant(QStringLiteral("<none>"));
    }
    int count(const QString& table) { return conn().Scalar(QStringLiteral("Select Count(*) From ") + table).toInt(); }
    void insert(int id, const QString& code, const QString& name) {
        ASSERT_TRUE(conn().ExecuteP(QStringLiteral("Insert Into ImpT (ID,Code,Name,Qty) Values (?,?,?,1)"), {id, code, name}));
    }
    CalcParmDic groupDic;
};

TEST_P(ImpWriterTest, ValuesFollowTheFieldClass) {
    struct Case {
        const char *qty, *num, *day, *flag;
        bool dftDate;
        QVariant wantQty, wantNum;
        QString wantDay; // "today", "" for Null, or the date
        int wantFlag;
    };
    const Case cases[] = {
        {" 12.5 ", "7.5", "2024-3-5", "True", false, 12.5, 8, QStringLiteral("2024-03-05"), -1},
        {"", "", "", "yes", false, QVariant(), QVariant(), QString(), 0},
        {"1e3", "-8.5", "2024-02-29", "0", false, 1000.0, -8, QStringLiteral("2024-02-29"), 0},
        {"-3", "2", "", "1", true, -3.0, 2, QStringLiteral("today"), -1},
    };
    QList<QStringList> cells;
    for (const Case& c : cases)
        cells << QStringList{QStringLiteral("C%1").arg(cells.size()), QString::fromUtf8(c.qty), QString::fromUtf8(c.num),
                             QString::fromUtf8(c.day), QString::fromUtf8(c.flag)};
    const QStringList keys{"Code", "Qty", "Num", "Day", "Flag"};
    // The option is read per run; the first three rows without it, the last with it.
    ImpOptions off;
    ImpOptions on;
    on.dftDate = true;
    ASSERT_TRUE(write(rows(keys, cells.mid(0, 3)), off).completed);
    ASSERT_TRUE(write(rows(keys, cells.mid(3)), on).completed);
    for (int i = 0; i < 4; ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(i);
        const QString code = QStringLiteral("C%1").arg(i);
        const QVariant qty = value(QStringLiteral("Select Qty From ImpT Where Code=?"), {code});
        if (c.wantQty.isValid())
            EXPECT_DOUBLE_EQ(qty.toDouble(), c.wantQty.toDouble());
        else
            EXPECT_TRUE(qty.isNull());
        const QVariant num = value(QStringLiteral("Select Num From ImpT Where Code=?"), {code});
        if (c.wantNum.isValid())
            EXPECT_EQ(num.toInt(), c.wantNum.toInt());
        else
            EXPECT_TRUE(num.isNull());
        const QVariant day = value(QStringLiteral("Select Day From ImpT Where Code=?"), {code});
        if (c.wantDay.isEmpty())
            EXPECT_TRUE(day.isNull()) << day.toString().toStdString();
        else
            EXPECT_EQ(day.toDateTime().date(),
                      c.wantDay == QLatin1String("today") ? QDate::currentDate() : QDate::fromString(c.wantDay, Qt::ISODate));
        EXPECT_EQ(value(QStringLiteral("Select Flag From ImpT Where Code=?"), {code}).toInt(), c.wantFlag);
        // The chosen group, IDs from 1 on.
        EXPECT_EQ(value(QStringLiteral("Select GroupID From ImpT Where Code=?"), {code}).toInt(), 3);
    }
    EXPECT_EQ(value(QStringLiteral("Select Max(ID) From ImpT")).toInt(), 4);
}

// A value its field cannot take stops the run before anything is written, naming row and column;
// with the option the other rows go and the refused ones are reported. Blank rows are no records.
TEST_P(ImpWriterTest, ValuesTheFieldCannotTakeStopTheRunOrLeaveTheirRows) {
    struct Bad {
        const char* key;
        const char* text;
        const char* why;
    };
    const Bad bad[] = {
        {"Qty", "12.5kg", "不是有效的数字"},
        {"Qty", "abc", "不是有效的数字"},
        {"Qty", "十二块", "不是有效的数字"},
        {"Qty", "0x10", "不是有效的数字"},
        {"Qty", "NaN", "不是有效的数字"},
        {"Qty", "Infinity", "不是有效的数字"},
        {"Qty", "1e309", "不是有效的数字"},
        {"Amt", "1e20", "超出了字段能保存的范围"},
        {"Amt", "9.99e18", "超出了字段能保存的范围"},
        {"Num", "3e9", "超出了字段能保存的范围"},
        {"Day", "2023-02-30", "不是有效的日期"},
        {"Day", "45号", "不是有效的日期"},
        {"Note", "#DIV/0!", "是公式的错误值"},
    };
    const QStringList keys{"Code", "Qty", "Amt", "Num", "Day", "Note", ""};
    ImpRows r = rows(keys, {{"G1", "1.5", "12.25", "3", "2024-01-31", "#DIV/0!", ""}});
    r.titles = QStringList{"编码", "数量", "金额", "整数", "日期", "说明", "未用"};
    for (const Bad& b : bad) {
        QStringList row{QStringLiteral("B%1").arg(r.cells.size()), "", "", "", "", "", ""};
        row[keys.indexOf(QString::fromLatin1(b.key))] = QString::fromUtf8(b.text);
        r.cells << row;
        if (QLatin1String(b.key) == QLatin1String("Note")) r.errorCells.insert({int(r.cells.size()) - 1, 5});
    }
    // Blank rows and a row holding only an unmapped column are no records.
    r.cells << QStringList(7, QString()) << QStringList{" ", "", "", "", "", "", "远处"};
    r.rowLabels << QStringLiteral("2");
    for (int i = 1; i < r.cells.size(); ++i)
        r.rowLabels << QString::number(i * 10);

    const auto all = write(r);
    EXPECT_FALSE(all.completed);
    EXPECT_EQ(all.imported, 0);
    EXPECT_EQ(count(QStringLiteral("ImpT")), 0);
    ASSERT_EQ(boxes.Count(), 1);
    const QString told = boxes.LastPrompt();
    EXPECT_TRUE(told.startsWith(QStringLiteral("以下内容无法导入，本次未导入任何记录：")))
        << told.toStdString();
    for (int i = 0; i < int(std::size(bad)); ++i) {
        const int c = keys.indexOf(QString::fromLatin1(bad[i].key));
        const QString line = QStringLiteral("行号：%1，[%2]：[%3]%4")
                                 .arg(QString::number((i + 1) * 10), r.titles[c],
                                      QString::fromUtf8(bad[i].text), QString::fromUtf8(bad[i].why));
        EXPECT_TRUE(told.contains(line)) << line.toStdString();
    }
    // The good row's text that reads like an error value is only text.
    EXPECT_FALSE(told.contains(QStringLiteral("行号：2，")));

    ImpOptions skip;
    skip.skipBad = true;
    const auto some = write(r, skip);
    ASSERT_TRUE(some.completed) << some.failure.toStdString();
    EXPECT_EQ(some.imported, 1);
    EXPECT_EQ(count(QStringLiteral("ImpT")), 1);
    EXPECT_DOUBLE_EQ(value(QStringLiteral("Select Amt From ImpT Where Code='G1'")).toDouble(), 12.25);
    ASSERT_EQ(some.report.size(), int(std::size(bad)));
    for (const QString& line : some.report)
        EXPECT_TRUE(line.endsWith(QStringLiteral("，未导入"))) << line.toStdString();
}

TEST_P(ImpWriterTest, ARefusedDuplicateTakesTheNextLetterAndLaterRowsKeepTheirNames) {
    ASSERT_NO_FATAL_FAILURE(insert(1, QStringLiteral("A1"), QStringLiteral("甲")));
    const auto r = write(
        rows({"Code", "Name", "ID"}, {{"B0", "戊", "1"}, {"A1", "乙", "99"}, {"A1", "丙", "98"}, {"B1", "丁", "97"}}));
    ASSERT_TRUE(r.completed) << r.failure.toStdString();
    EXPECT_EQ(r.imported, 4);
    EXPECT_EQ(count(QStringLiteral("ImpT")), 5);
    EXPECT_EQ(value(QStringLiteral("Select ID From ImpT Where Code='B0'")).toInt(), 2);
    EXPECT_TRUE(r.report.isEmpty());
    EXPECT_EQ(value(QStringLiteral("Select Name From ImpT Where Code='A1_B'")).toString(), QStringLiteral("乙_B"));
    EXPECT_EQ(value(QStringLiteral("Select Name From ImpT Where Code='A1_C'")).toString(), QStringLiteral("丙_C"));
    // A mapped ID is never written: IDs run on from the largest.
    EXPECT_EQ(value(QStringLiteral("Select ID From ImpT Where Code='B1'")).toInt(), 5);
    EXPECT_EQ(value(QStringLiteral("Select Name From ImpT Where Code='B1'")).toString(), QStringLiteral("丁"));
    EXPECT_EQ(mdlIO::ImpClosingText(r.imported, false), QStringLiteral("已成功导入4记录！对于重复记录系统会自动加上后缀字母"));
}

TEST_P(ImpWriterTest, AnswersToTheQuestionsSkipRowsWithoutUsingTheirIDs) {
    ASSERT_NO_FATAL_FAILURE(insert(1, QStringLiteral("A1"), QStringLiteral("甲")));
    ImpOptions o;
    o.checkCode = true;
    o.checkName = true;
    boxes.Queue({vbNo, vbYes});
    const auto r = write(rows({"Code", "Name"}, {{" A1 ", "新"}, {"A1", "乙"}, {"X", "甲"}}), o);
    ASSERT_TRUE(r.completed);
    EXPECT_EQ(r.imported, 2);
    // The untrimmed " A1 " is no existing code: no question for it.
    ASSERT_EQ(boxes.Messages().size(), 2u);
    EXPECT_EQ(boxes.Messages()[0].prompt, QStringLiteral("已经存在记录[A1]是否继续导入！"));
    EXPECT_EQ(boxes.Messages()[1].prompt, QStringLiteral("已经存在记录[甲]是否继续导入！"));
    EXPECT_EQ(value(QStringLiteral("Select ID From ImpT Where Code=' A1 '")).toInt(), 2);
    EXPECT_EQ(value(QStringLiteral("Select Count(*) From ImpT Where Name='乙'")).toInt(), 0);
    // The skipped row used no ID.
    EXPECT_EQ(value(QStringLiteral("Select ID From ImpT Where Code='X'")).toInt(), 3);
}

TEST_P(ImpWriterTest, MergeUpdatesTheRecordOfTheCodeAndStockRowsFindTheirPair) {
    ASSERT_NO_FATAL_FAILURE(insert(1, QStringLiteral("X"), QStringLiteral("旧")));
    ImpOptions o;
    o.merge = true;
    auto r = write(rows({"Code", "Qty"}, {{"X\r\n", "5"}, {"Y", "6"}}), o);
    ASSERT_TRUE(r.completed);
    EXPECT_EQ(r.updatedIDs, QList<int>{1});
    EXPECT_DOUBLE_EQ(value(QStringLiteral("Select Qty From ImpT Where ID=1")).toDouble(), 5.0);
    EXPECT_EQ(value(QStringLiteral("Select Name From ImpT Where ID=1")).toString(), QStringLiteral("旧"));
    EXPECT_EQ(value(QStringLiteral("Select ID From ImpT Where Code='Y'")).toInt(), 2);
    // Merging leaves the group alone, of a record it adds too.
    EXPECT_EQ(value(QStringLiteral("Select Count(*) From ImpT Where Code='Y' And GroupID Is Null")).toInt(), 1);
    EXPECT_EQ(value(QStringLiteral("Select ObjID From ImpT Where Code='Y'")).toInt(), 3);

    ASSERT_TRUE(conn().Execute(QStringLiteral("Insert Into JXC_CKCJB (ID,CLCode,CKName,Amount) Values (7,'M1','总仓',1)")));
    r = write(rows({"CLCode", "CKName", "Amount"}, {{"M1", "总仓", "9"}, {"M2", "总仓", "4"}, {"M1", "分仓", "3"}}), {},
              QStringLiteral("JXC_CKCJB"));
    ASSERT_TRUE(r.completed) << r.failure.toStdString();
    EXPECT_EQ(count(QStringLiteral("JXC_CKCJB")), 3);
    EXPECT_DOUBLE_EQ(value(QStringLiteral("Select Amount From JXC_CKCJB Where ID=7")).toDouble(), 9.0);
    // The pair found still used up its ID; from it on the run merges.
    EXPECT_EQ(value(QStringLiteral("Select ID From JXC_CKCJB Where CLCode='M2'")).toInt(), 9);
    EXPECT_EQ(value(QStringLiteral("Select ID From JXC_CKCJB Where CKName='分仓'")).toInt(), 10);
    EXPECT_TRUE(r.mergeOn);
    // Merging stock rows asks for no code column.
    r = write(rows({"CLCode", "CKName", "Amount"}, {{"M2", "总仓", "5"}}), o, QStringLiteral("JXC_CKCJB"));
    ASSERT_TRUE(r.completed) << boxes.LastPrompt().toStdString();
    EXPECT_DOUBLE_EQ(value(QStringLiteral("Select Amount From JXC_CKCJB Where ID=9")).toDouble(), 5.0);

    // Without the pair's columns nothing is written and the user is told which is missing.
    r = write(rows({"CLCode", "Amount"}, {{"M1", "1"}}), {}, QStringLiteral("JXC_CKCJB"));
    EXPECT_FALSE(r.completed);
    EXPECT_EQ(boxes.LastPrompt(), QStringLiteral("还未选定主标识列 CKName列，请在第一行下拉地方选择哪一列作为仓库类别！"));
    EXPECT_DOUBLE_EQ(value(QStringLiteral("Select Amount From JXC_CKCJB Where ID=7")).toDouble(), 9.0);
}

TEST_P(ImpWriterTest, GroupNamesFindTheirGroups) {
    mdlSystem::LoadDicByTable(QStringLiteral("Equip_Group"), groupDic);
    ImpOptions o;
    o.autoGroup = true;
    auto r = write(rows({"Code"}, {{"A"}}), o);
    EXPECT_FALSE(r.completed);
    EXPECT_TRUE(boxes.LastPrompt().startsWith(QStringLiteral("还未设置分组列")));
    r = write(rows({"Code", "GroupName"}, {{"A", "锅炉"}, {"B", "没有的组"}, {"C", ""}, {"D", " 锅炉"}}), o);
    ASSERT_TRUE(r.completed);
    // The name must match exactly, blanks included.
    EXPECT_EQ(value(QStringLiteral("Select GroupID From ImpT Where Code='D'")).toInt(), 0);
    EXPECT_EQ(value(QStringLiteral("Select GroupID From ImpT Where Code='A'")).toInt(), 5);
    EXPECT_EQ(value(QStringLiteral("Select GroupID From ImpT Where Code='B'")).toInt(), 0);
    EXPECT_EQ(value(QStringLiteral("Select GroupID From ImpT Where Code='C'")).toInt(), 0);
}

TEST_P(ImpWriterTest, AFailureAtAnyStatementLeavesTheTableAsItWas) {
    ASSERT_NO_FATAL_FAILURE(insert(1, QStringLiteral("A1"), QStringLiteral("甲")));
    const ImpRows r = rows({"Code", "Name", "Qty"}, {{"A1", "乙", "1"}, {"B", "丙", "2"}, {"C", "丁", "3"}});
    ImpOptions o;
    o.merge = true;
    decltype(write(r, o)) res;
    const int failed = vrtest::FailEachStatementInTurn(
        conn(), [&] { return (res = write(r, o)).completed; },
        [&](int) {
            EXPECT_FALSE(res.failure.isEmpty());
            EXPECT_EQ(res.imported, 0);
            ASSERT_FALSE(conn().InTransaction());
            ASSERT_EQ(count(QStringLiteral("ImpT")), 1);
            EXPECT_EQ(value(QStringLiteral("Select Name From ImpT Where ID=1")).toString(),
                      QStringLiteral("甲"));
        },
        60);
    EXPECT_GE(failed, 8);
    EXPECT_EQ(count(QStringLiteral("ImpT")), 3);
}

// Many rows: the new ones go to the engine in batches, a few statements for all of them, and the row
// after a full batch lands like the rest.
TEST_P(ImpWriterTest, RowsPastAFullBatchLandInAFewStatements) {
    const int n = mdlIO::kImpBatchRows + 1;
    QList<QStringList> cells;
    for (int i = 1; i <= n; ++i) cells << QStringList{QStringLiteral("K%1").arg(i), QStringLiteral("名%1").arg(i), QString::number(i)};
    mdlIO::ImpResult r;
    const int sent = vrtest::StatementsSent(conn(), [&] { r = write(rows({"Code", "Name", "Qty"}, cells)); });
    ASSERT_TRUE(r.completed) << r.failure.toStdString();
    EXPECT_EQ(r.imported, n);
    EXPECT_EQ(count(QStringLiteral("ImpT")), n);
    EXPECT_LT(sent, 20);
    for (const int i : {1, mdlIO::kImpBatchRows, n}) {
        SCOPED_TRACE(i);
        const QString code = QStringLiteral("K%1").arg(i);
        EXPECT_EQ(value(QStringLiteral("Select ID From ImpT Where Code=?"), {code}).toInt(), i);
        EXPECT_EQ(value(QStringLiteral("Select Name From ImpT Where Code=?"), {code}).toString(), QStringLiteral("名%1").arg(i));
        EXPECT_DOUBLE_EQ(value(QStringLiteral("Select Qty From ImpT Where Code=?"), {code}).toDouble(), i);
        EXPECT_EQ(value(QStringLiteral("Select GroupID From ImpT Where Code=?"), {code}).toInt(), 3);
    }
}

// Rows going together (on the server by its bulk load) keep texts holding what that load's text form
// escapes, empty values as Null, dates and money as written.
TEST_P(ImpWriterTest, RowsTogetherKeepEveryCharacterAndValue) {
    const QList<QStringList> cells{
        {"T1", "a\tb", "c:\\dir\\N", "2024-03-05", "12.3456"},
        {"T2", "line1\nline2\r\nend", "\\N", "", ""},
        {"T3", "引号\"'", "", "2024-12-31", "-0.5"},
    };
    const auto r = write(rows({"Code", "Name", "Note", "Day", "Amt"}, cells));
    ASSERT_TRUE(r.completed) << r.failure.toStdString();
    ASSERT_EQ(count(QStringLiteral("ImpT")), 3);
    for (const QStringList& c : cells) {
        SCOPED_TRACE(c[0].toStdString());
        const auto field = [&](const char* name) {
            return value(QStringLiteral("Select %1 From ImpT Where Code=?").arg(QLatin1String(name)), {c[0]});
        };
        EXPECT_EQ(field("Name").toString(), c[1]);
        const QVariant note = field("Note");
        if (c[2].isEmpty()) EXPECT_TRUE(note.isNull() || note.toString().isEmpty()) << note.toString().toStdString();
        else EXPECT_EQ(note.toString(), c[2]);
        const QVariant day = field("Day");
        if (c[3].isEmpty()) EXPECT_TRUE(day.isNull());
        else EXPECT_EQ(day.toDateTime().date(), QDate::fromString(c[3], Qt::ISODate));
        const QVariant amt = field("Amt");
        if (c[4].isEmpty()) EXPECT_TRUE(amt.isNull());
        else EXPECT_DOUBLE_EQ(amt.toDouble(), c[4].toDouble());
    }
}

// A wide row: a batch holds fewer rows, so that a statement never binds more values than the
// engine takes (the server 65,535).
TEST_P(ImpWriterTest, WideRowsStayWithinTheEnginesLimitOfBoundValues) {
    QByteArray schema = "table ImpW\n    ID long key\n";
    QStringList keys;
    for (int c = 1; c <= 70; ++c) {
        schema += "    F" + QByteArray::number(c) + " text\n";
        keys << QStringLiteral("F%1").arg(c);
    }
    ASSERT_NO_FATAL_FAILURE(MakeSchema(schema.constData()));
    const int n = mdlIO::kImpBatchRows + 1;
    QList<QStringList> cells;
    for (int i = 1; i <= n; ++i) {
        QStringList row;
        for (int c = 1; c <= 70; ++c) row << QStringLiteral("%1-%2").arg(i).arg(c);
        cells << row;
    }
    const auto r = write(rows(keys, cells), {}, QStringLiteral("ImpW"));
    ASSERT_TRUE(r.completed) << r.failure.toStdString();
    EXPECT_EQ(count(QStringLiteral("ImpW")), n);
    EXPECT_EQ(value(QStringLiteral("Select F70 From ImpW Where ID=?"), {n}).toString(), QStringLiteral("%1-70").arg(n));
}

// One odd row in the middle of a batch of two batches' rows: a repeated code takes its letter, a
// bad value is refused or left out by the option, a value the engine refuses undoes the run; each
// named by its row.
TEST_P(ImpWriterTest, AnOddRowInABatchIsNamedAndTheOthersFollowTheOption) {
    ASSERT_NO_FATAL_FAILURE(MakeSchema("table ImpN\n    ID long key\n    Code text\n    Name text\n"
                                       "    Qty double notnull\n    unique Code\n"));
    const int n = mdlIO::kImpBatchRows + 2;
    struct Case {
        const char* what;
        const char* code; // the odd row's cells
        const char* qty;
        bool skipBad;
        int stored;       // rows in the table afterwards
        const char* told; // in the failure, the report or the message box
    };
    const Case cases[] = {
        {"repeated code", "K1", "5", false, n, nullptr},
        {"bad number left out", "X", "abc", true, n - 1, "行号：502，[Qty]：[abc]不是有效的数字，未导入"},
        {"bad number refused", "X", "abc", false, 0, "行号：502，[Qty]：[abc]不是有效的数字"},
        {"engine refuses", "X", "", false, 0, "行号：502，"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(conn().Execute(QStringLiteral("Delete From ImpN")));
        boxes.Clear();
        QList<QStringList> cells;
        for (int i = 1; i <= n; ++i) cells << QStringList{QStringLiteral("K%1").arg(i), QStringLiteral("名%1").arg(i), QString::number(i)};
        cells[500] = QStringList{QString::fromUtf8(c.code), QStringLiteral("怪"), QString::fromUtf8(c.qty)};
        ImpOptions o;
        o.skipBad = c.skipBad;
        const auto r = write(rows({"Code", "Name", "Qty"}, cells), o, QStringLiteral("ImpN"));
        EXPECT_EQ(count(QStringLiteral("ImpN")), c.stored);
        EXPECT_EQ(r.completed, c.stored > 0) << r.failure.toStdString();
        EXPECT_EQ(r.imported, c.stored);
        ASSERT_FALSE(conn().InTransaction());
        if (c.told) {
            const QString told = r.failure + r.report.join(QLatin1Char('\n')) + boxes.LastPrompt();
            EXPECT_TRUE(told.contains(QString::fromUtf8(c.told))) << told.toStdString();
        } else {
            EXPECT_EQ(value(QStringLiteral("Select Name From ImpN Where Code='K1_B'")).toString(), QStringLiteral("怪_B"));
        }
        if (c.stored > 0) {
            // The rows after the odd one, to the end of the next batch, are there with their IDs.
            EXPECT_EQ(value(QStringLiteral("Select ID From ImpN Where Code=?"), {QStringLiteral("K%1").arg(n)}).toInt(),
                      c.stored);
            EXPECT_DOUBLE_EQ(value(QStringLiteral("Select Qty From ImpN Where Code='K502'")).toDouble(), 502);
        }
    }
}

// The server plans the table by its rows as the import left them, not as its last look found them.
TEST_P(ImpWriterTest, AnImportBringsTheServersStatisticsOfItsTableUpToDate) {
    if (!isPg()) GTEST_SKIP() << "the file engine keeps no statistics";
    QList<QStringList> cells;
    for (int i = 0; i < 300; ++i) cells << QStringList{QStringLiteral("K%1").arg(i), QStringLiteral("名%1").arg(i)};
    ASSERT_TRUE(write(rows({"Code", "Name"}, cells)).completed);
    EXPECT_EQ(conn().Scalar(QStringLiteral("Select reltuples From pg_class Where relname='impt'")).toDouble(), 300);
}

// Property rows: owners by code, the window's record for an empty code, unknown codes left out.
TEST_P(ImpWriterTest, PropertyRowsFindTheirOwnersAndRecountEachContractOnce) {
    for (int id : {1, 2})
        ASSERT_TRUE(conn().ExecuteP(QStringLiteral("Insert Into HTB (ID,Code,Name,TotalPrice) Values (?,?,?,100)"),
                                    {id, QStringLiteral("HT%1").arg(id), QStringLiteral("合同%1").arg(id)}));
    ImpTarget t;
    t.table = QStringLiteral("HT_SFB");
    t.groupTable = QStringLiteral("HTB");
    t.parentID = 2;
    t.groupID = 2;
    const ImpRows r = rows({"ObjCode", "SSMoney", "SSDate"},
                           {{"HT1", "10", "2020-01-02"}, {"", "5", ""}, {"HT9", "7", ""}, {"HT1", "", ""}});
    const auto res = mdlIO::ProcImpProp(conn(), t, r, {});
    ASSERT_TRUE(res.completed) << res.failure.toStdString();
    EXPECT_EQ(res.imported, 3);
    ASSERT_EQ(res.report.size(), 1);
    EXPECT_TRUE(res.report[0].contains(QStringLiteral("HT9")));
    EXPECT_EQ(count(QStringLiteral("HT_SFB")), 3);
    EXPECT_EQ(conn().Scalar(QStringLiteral("Select Count(*) From HT_SFB Where ObjID=1")).toInt(), 2);
    // An empty amount stores 0; OrderNo follows the ID; an empty date is today's, with or without the option.
    EXPECT_EQ(value(QStringLiteral("Select SSMoney From HT_SFB Where ID=3")).toDouble(), 0.0);
    EXPECT_EQ(value(QStringLiteral("Select OrderNo From HT_SFB Where ID=3")).toInt(), 3);
    EXPECT_EQ(value(QStringLiteral("Select SSDate From HT_SFB Where ID=2")).toDate(), mdlSystem::Today());
    // Both contracts recounted.
    EXPECT_DOUBLE_EQ(value(QStringLiteral("Select SumYSFMoney From HTB Where ID=1")).toDouble(), 10.0);
    EXPECT_DOUBLE_EQ(value(QStringLiteral("Select SumYSFMoney From HTB Where ID=2")).toDouble(), 5.0);

    // Once a contract has an empty code, a row without one belongs to it rather than to the window's.
    ASSERT_TRUE(conn().Execute(QStringLiteral("Insert Into HTB (ID,Code,Name,TotalPrice) Values (3,'','合同3',100)")));
    ASSERT_TRUE(mdlIO::ProcImpProp(conn(), t, rows({"ObjCode", "SSMoney"}, {{"", "4"}}), {}).completed);
    EXPECT_EQ(value(QStringLiteral("Select ObjID From HT_SFB Where ID=4")).toInt(), 3);
    EXPECT_DOUBLE_EQ(value(QStringLiteral("Select SumYSFMoney From HTB Where ID=3")).toDouble(), 4.0);
}

// A row refused whatever letter it takes: listed after a main-table import, passed over in silence
// after a property import.
TEST_P(ImpWriterTest, ARowRefusedForGoodIsListedOnlyByTheMainImport) {
    ASSERT_NO_FATAL_FAILURE(insert(1, QStringLiteral("A"), QString()));
    for (int l = 1; l < 26; ++l)
        ASSERT_NO_FATAL_FAILURE(insert(1 + l, QStringLiteral("A_") + QChar(u'A' + l), QString()));
    auto res = write(rows({"Code"}, {{"A"}}));
    ASSERT_TRUE(res.completed) << res.failure.toStdString();
    EXPECT_EQ(res.imported, 0);
    EXPECT_EQ(res.report.size(), 1);
    ImpTarget t;
    t.table = QStringLiteral("ImpT");
    t.groupTable = QStringLiteral("HTB");
    res = mdlIO::ProcImpProp(conn(), t, rows({"Code"}, {{"A"}}), {});
    ASSERT_TRUE(res.completed) << res.failure.toStdString();
    EXPECT_EQ(res.imported, 0);
    EXPECT_TRUE(res.report.isEmpty()) << res.report.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(count(QStringLiteral("ImpT")), 26);
}

TEST_P(ImpWriterTest, OwnerCodesAndPaymentChecksAreBoundValues) {
    ASSERT_TRUE(conn().Execute(QStringLiteral("Insert Into HTB (ID,Code) Values (4,'K''1')")));
    struct Case {
        QString code;
        int id;
    } cases[] = {{QStringLiteral("K'1"), 4}, {QStringLiteral("x' Or '1'='1"), 0}, {QString(), 0}};
    for (const Case& c : cases) EXPECT_EQ(mdlIO::GetIDByCode(conn(), QStringLiteral("HTB"), c.code), c.id) << c.code.toStdString();
    EXPECT_EQ(mdlIO::GetIDByCode(conn(), QStringLiteral("HTB; Drop Table HTB"), QStringLiteral("K'1")), 0);

    ASSERT_TRUE(conn().ExecuteP(QStringLiteral("Insert Into Mem_Pay (ID,ObjID,Code,JFDate) Values (1,5,?,?)"),
                                {QStringLiteral("P'1"), QDateTime(QDate(2024, 5, 6), QTime(23, 59, 0))}));
    ASSERT_TRUE(conn().ExecuteP(QStringLiteral("Insert Into Mem_Pay (ID,ObjID,Code,JFDate) Values (2,6,'',?)"),
                                {QDateTime(QDate(2024, 5, 6), QTime(0, 0, 0))}));
    const QDate day(2024, 5, 6);
    EXPECT_TRUE(mdlIO::CheckMemPay(conn(), 5, day, QStringLiteral("P'1"), {}, {}));
    EXPECT_EQ(boxes.LastPrompt(), QStringLiteral("编码【P'1】已经存在，不能重新导入"));
    EXPECT_FALSE(mdlIO::CheckMemPay(conn(), 5, day.addDays(1), QStringLiteral("P'1"), {}, {}));
    EXPECT_FALSE(mdlIO::CheckMemPay(conn(), 7, day, QStringLiteral("P'1"), {}, {}));
    boxes.Queue({vbCancel, vbOK});
    EXPECT_TRUE(mdlIO::CheckMemPay(conn(), 6, day, QString(), QStringLiteral("M6"), QStringLiteral("张三")));
    EXPECT_TRUE(boxes.LastPrompt().startsWith(QStringLiteral("会员编码【M6】,名称【张三】在【2024-05-06】")));
    EXPECT_FALSE(mdlIO::CheckMemPay(conn(), 6, day, QString(), QStringLiteral("M6"), QStringLiteral("张三")));
}

VR_INSTANTIATE_DB_TEST(ImpWriterTest);

} // namespace
