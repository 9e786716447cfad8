// The material line and record-set rows of the shipped line tables, on both engines: loading the
// same in any column order, Nulls, whole numbers, the save rules, and a refused value.
#include "app/sys_parms.h"
#include "core/dates.h"
#include "data/material_line.h"
#include "platform/db/db_driver.h"
#include "platform/db/recordset.h"
#include "platform/db/vollex11_conn.h"
#include "platform/db/schema_def.h"
#include "platform/vb/vb_error.h"
#include "support/db_test_support.h"
#include "support/program_dir.h"
#include "support/test_dirs.h"

#include <gtest/gtest.h>

namespace {

class MaterialSerialTest : public vrtest::DbTest {
protected:
    vrtest::TestProgramDir programDir;

    void SetUp() override {
        DbTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        gParms.MoneyLen = 2;
        // The shipped line tables, as the account sets have them.
        vdb::SchemaDef all, some;
        QString error;
        ASSERT_TRUE(vdb::ParseSchemaFile(vrtest::SourcePath("/schema/tmpvr.schema"), &all, &error))
            << error.toStdString();
        for (const char* name : {"JXC_IOCKCJB", "JXC_OrderCJB", "SC_YSDetail"})
            some.tables << *all.table(QString::fromLatin1(name));
        ASSERT_TRUE(vdb::CreateSchema(conn(), some, &error)) << error.toStdString();
    }
    void TearDown() override {
        gParms.MoneyLen = 0;
        DbTest::TearDown();
    }
    RecordsetPtr open(const QString& sql) {
        RecordsetPtr rs = conn().OpenRecordset(sql);
        EXPECT_TRUE(rs) << conn().LastError().toStdString();
        return rs;
    }
    void exec(const QString& sql, const QVariantList& params = {}) {
        ASSERT_TRUE(conn().ExecuteP(sql, params)) << conn().LastError().toStdString();
    }
    // Adds the line as a new row of the table.
    void save(clsMtl& line, const QString& table) {
        RecordsetPtr rs = open(QStringLiteral("Select * From %1 Where 1=-1").arg(table));
        rs->AddNew();
        line.Serial(false, *rs);
        ASSERT_TRUE(rs->Update()) << rs->LastError().toStdString();
    }
    clsMtl load(const QString& sql) {
        clsMtl m;
        RecordsetPtr rs = open(sql);
        EXPECT_EQ(rs->RecordCount(), 1);
        m.Serial(true, *rs);
        return m;
    }
};

TEST_P(MaterialSerialTest, StoredLinesLoadBackToTheirStoredPricesAndQuantities) {
    for (const char* table : {"JXC_IOCKCJB", "JXC_OrderCJB", "SC_YSDetail"}) {
        SCOPED_TRACE(table);
        clsMtl line;
        line.ID = 1;
        line.Code = QStringLiteral("A1");
        line.SetFZUnit(QStringLiteral("箱=2.5=10"));
        line.Amount = 7; // never split into the units
        line.SetOriginPrice(12.34);
        line.SetAgio(0.87654321); // a deal price with more than the four decimals money keeps
        line.Cess = 13;
        ASSERT_NO_FATAL_FAILURE(save(line, QString::fromLatin1(table)));
        RecordsetPtr rs =
            open(QStringLiteral("Select CJPrice, Amount From %1").arg(QString::fromLatin1(table)));
        const double storedCJ = rs->Value(0).toDouble();
        EXPECT_NEAR(storedCJ, 10.8165, 1e-9);
        const clsMtl back = load(QStringLiteral("Select * From %1").arg(QString::fromLatin1(table)));
        EXPECT_DOUBLE_EQ(back.CJPrice(), storedCJ);
        EXPECT_DOUBLE_EQ(back.OriginPrice(), 12.34);
        EXPECT_NEAR(back.Agio(), 0.87654321, 1e-5);
        EXPECT_DOUBLE_EQ(back.Amount, 7);
        EXPECT_EQ(back.FZUnit(), line.FZUnit());
        EXPECT_EQ(back.Code, QStringLiteral("A1"));
    }
}

// The columns that derive one another (list price, discount and deal price; unit figures and
// quantity) load the same in any order: a stored deal price and quantity stay as stored.
TEST_P(MaterialSerialTest, LoadIsTheSameWhateverTheColumnOrder) {
    exec(QStringLiteral("Insert Into JXC_IOCKCJB (ID, CJPrice, OriginPrice, Agio, Amount, UAmount1, UAmount2, "
                        "UBAmount, FZUnit, UPrice1) Values (1, 8.5, 10, 0.8, 5, 1, 1, 2, '箱=6=24', 60)"));
    const struct {
        QStringList orders; // the same columns, each order giving the same line
        double cj, origin, amount;
    } cases[] = {
        {{"CJPrice, OriginPrice, Agio", "Agio, CJPrice, OriginPrice", "OriginPrice, Agio, CJPrice"}, 8.5, 10, 0},
        {{"OriginPrice, Agio", "Agio, OriginPrice"}, 8, 10, 0},
        {{"FZUnit, UAmount1, UBAmount, UAmount2", "UAmount2, UBAmount, UAmount1, FZUnit"}, 0, 0, 30},
        {{"FZUnit, UAmount1, UAmount2, Amount", "Amount, UAmount2, UAmount1, FZUnit"}, 0, 0, 5},
        {{"FZUnit, UPrice1", "UPrice1, FZUnit"}, 10, 10, 0}, // 60 per box of 6
        {{"CJPrice, OriginPrice, Agio, Amount, UAmount1, UAmount2, UBAmount, FZUnit, UPrice1",
          "UPrice1, FZUnit, UBAmount, UAmount2, UAmount1, Amount, Agio, OriginPrice, CJPrice"},
         8.5, 10, 5},
    };
    for (const auto& c : cases)
        for (const QString& columns : c.orders) {
            SCOPED_TRACE(columns.toStdString());
            const clsMtl m = load(QStringLiteral("Select %1 From JXC_IOCKCJB").arg(columns));
            EXPECT_DOUBLE_EQ(m.CJPrice(), c.cj);
            EXPECT_DOUBLE_EQ(m.OriginPrice(), c.origin);
            EXPECT_DOUBLE_EQ(m.Amount, c.amount);
        }

    // A line table of an account set made before its columns took their present order.
    exec(QStringLiteral("Create Table OldLines (ID integer, UPrice1 double precision, CJPrice double precision, "
                        "Amount double precision, UBAmount double precision, UAmount2 double precision, "
                        "UAmount1 double precision, FZUnit varchar(50), Agio double precision, "
                        "OriginPrice double precision)"));
    exec(QStringLiteral("Insert Into OldLines (ID, CJPrice, OriginPrice, Agio, Amount, UAmount1, UAmount2, "
                        "UBAmount, FZUnit, UPrice1) Select ID, CJPrice, OriginPrice, Agio, Amount, UAmount1, "
                        "UAmount2, UBAmount, FZUnit, UPrice1 From JXC_IOCKCJB"));
    const clsMtl old = load(QStringLiteral("Select * From OldLines"));
    EXPECT_DOUBLE_EQ(old.CJPrice(), 8.5);
    EXPECT_DOUBLE_EQ(old.OriginPrice(), 10);
    EXPECT_DOUBLE_EQ(old.Amount, 5);
    EXPECT_EQ(old.FZUnit(), QStringLiteral("箱=6=24"));
}

TEST_P(MaterialSerialTest, NullsNamesAndWholeNumbersLoadAsTheRowSays) {
    exec(QStringLiteral("Insert Into JXC_IOCKCJB (ID, Code, CLCode, Name, Remark, Memos, Amount, PDAmount) "
                        "Values (3, 'A1', 'B2', '名', '2.5', '12abc', 99999999999, 4)"));
    exec(QStringLiteral("Insert Into JXC_OrderCJB (ID) Values (4)"));

    // Nulls: empty texts and zeros; an unused object keeps its defaults where no column is.
    clsMtl nulls = load(QStringLiteral("Select * From JXC_OrderCJB"));
    EXPECT_EQ(nulls.ID, 4);
    EXPECT_TRUE(nulls.Code.isEmpty());
    EXPECT_TRUE(nulls.XFDate.isEmpty());
    EXPECT_DOUBLE_EQ(nulls.Amount, 0);
    EXPECT_DOUBLE_EQ(nulls.Cess, 0);
    EXPECT_EQ(nulls.OrderNo, 0);

    // CLCode after Code wins; names in any letter case.
    clsMtl named = load(QStringLiteral("Select Code, CLCode, Name As clname, ID As iD From JXC_IOCKCJB"));
    EXPECT_EQ(named.Code, QStringLiteral("B2"));
    EXPECT_EQ(named.name, QStringLiteral("名"));
    EXPECT_EQ(named.ID, 3);
    // A goods row's empty line code and name keep its code and name.
    clsMtl goods = load(QStringLiteral("Select Code, Name, '' As CLCode, Null As CLName From JXC_IOCKCJB"));
    EXPECT_EQ(goods.Code, QStringLiteral("A1"));
    EXPECT_EQ(goods.name, QStringLiteral("名"));

    // Whole numbers round ties to even and read leading digits; beyond 32 bits is logged, the
    // member keeps its value and the columns after it still load.
    const struct {
        const char* column;
        int expected;
    } wholes[] = {{"Remark", 2}, {"Memos", 12}, {"Name", 0}, {"Amount", 77}};
    for (const auto& w : wholes) {
        SCOPED_TRACE(w.column);
        clsMtl m;
        m.UseDate = 77;
        RecordsetPtr rs = open(QStringLiteral("Select %1 As UseDate, PDAmount From JXC_IOCKCJB")
                                   .arg(QString::fromLatin1(w.column)));
        m.Serial(true, *rs);
        EXPECT_EQ(m.UseDate, w.expected);
        EXPECT_DOUBLE_EQ(m.PDAmount, 4);
    }
    const QByteArray log = programDir.ErrorLog();
    EXPECT_TRUE(log.contains("clsMtl.")) << log.toStdString();
    EXPECT_TRUE(log.contains("Serial"));
    EXPECT_TRUE(log.toLower().contains("sfiled=usedate")); // the alias as the engine names it
}

TEST_P(MaterialSerialTest, SavingFillsEmptyDatesAndDerivedColumns) {
    clsMtl line;
    line.ID = 5;
    line.Amount = 2;
    line.SetCJPrice(10);
    line.Cess = 10;
    line.AmountOut = 1;
    line.ExpDate = QStringLiteral("不是日期");
    line.XFDate.clear();
    line.XQDate.clear();
    line.SNLen = QStringLiteral("12位");
    ASSERT_NO_FATAL_FAILURE(save(line, QStringLiteral("JXC_IOCKCJB")));
    EXPECT_FALSE(line.XFDate.isEmpty()); // the object took the time as well
    RecordsetPtr rs = open(QStringLiteral(
        "Select AuthDate, BillDate, ExpDate, RelBillDate, XQDate, SJJHDate, XFDate, Price, SumP, SumCess, "
        "AmountOut, SNLen From JXC_IOCKCJB"));
    EXPECT_FALSE(rs->Value(QStringLiteral("AuthDate")).isValid());
    EXPECT_FALSE(rs->Value(QStringLiteral("BillDate")).isValid());
    EXPECT_FALSE(rs->Value(QStringLiteral("ExpDate")).isValid());
    EXPECT_EQ(rs->Value(QStringLiteral("RelBillDate")).toDateTime().date(), mdlSystem::Today());
    EXPECT_EQ(rs->Value(QStringLiteral("XQDate")).toDateTime().date(), mdlSystem::Today());
    EXPECT_EQ(rs->Value(QStringLiteral("SJJHDate")).toDateTime().date(), QDate(1901, 1, 1));
    EXPECT_EQ(rs->Value(QStringLiteral("XFDate")).toDateTime().date(), mdlSystem::Today());
    EXPECT_DOUBLE_EQ(rs->Value(QStringLiteral("Price")).toDouble(), 11);
    EXPECT_DOUBLE_EQ(rs->Value(QStringLiteral("SumP")).toDouble(), 22);
    EXPECT_DOUBLE_EQ(rs->Value(QStringLiteral("SumCess")).toDouble(), 2);
    EXPECT_FALSE(rs->Value(QStringLiteral("AmountOut")).isValid()); // read, never written
    EXPECT_DOUBLE_EQ(rs->Value(QStringLiteral("SNLen")).toDouble(), 12);
}

// A value the row cannot take fails the line, naming the column, and the caller's transaction
// keeps none of the lines (before, the column was left unwritten and the rest saved).
TEST_P(MaterialSerialTest, ARefusedValueFailsTheWholeSave) {
    const struct {
        const char* what;
        void (*spoil)(clsMtl&);
        const char* column;
    } cases[] = {
        {"a date that is none", [](clsMtl& m) { m.AuthDate = QStringLiteral("明天"); }, "AuthDate"},
        {"a NUL in a text",
         [](clsMtl& m) { m.Remark = QStringLiteral("a") + QChar(0) + QStringLiteral("b"); }, "Remark"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QString failure;
        {
            vdb::TransGuard guard(conn());
            ASSERT_TRUE(guard.Begun());
            try {
                clsMtl good;
                good.ID = 1;
                save(good, QStringLiteral("JXC_IOCKCJB"));
                clsMtl bad;
                bad.ID = 2;
                c.spoil(bad);
                save(bad, QStringLiteral("JXC_IOCKCJB"));
                guard.Commit();
            } catch (const vb::VbError& e) {
                failure = e.Description();
            }
        }
        EXPECT_TRUE(failure.contains(QString::fromLatin1(c.column))) << failure.toStdString();
        EXPECT_EQ(open(QStringLiteral("Select ID From JXC_IOCKCJB"))->RecordCount(), 0);
    }
}

// A row loads the same line whether read through a record set, read at once or visited where the
// engine holds it: every column the line saves gets the same value. Texts, whole numbers, money
// beyond four decimals, dates with and without a time, unit figures and Nulls.
TEST_P(MaterialSerialTest, ARowLoadsTheSameLineReadAtOnceVisitedOrThroughARecordSet) {
    const QString dates = QStringLiteral("'2024-03-01 08:30:00', '2024-01-05', '2024-01-06', '2024-01-07'");
    exec(QStringLiteral("Insert Into JXC_IOCKCJB (ID, OrderNo, Code, CLCode, Name, CLName, BarCode, Amount, "
                        "OriginPrice, YSFY, Agio, Cess, AgioFlag, UseDate, ExpDate, FZUnit, UAmount1, UBAmount, JS, "
                        "CusVal1, CusText1, SNLen, UPrice1, CJPrice, XFDate, RelBillDate, XQDate, SJJHDate) Values "
                        "(7, 3, 'A1', 'B2', '名称', '', 'ab69', 2.5, 12.34567, 1.23456, 0.875, 13, 1, 30, "
                        "'2024-02-29', '箱=6=24', 1, 2, 3, -1.5, '甲', 4, 60, 8.5, %1)")
             .arg(dates));
    exec(QStringLiteral("Insert Into JXC_IOCKCJB (ID, XFDate, RelBillDate, XQDate, SJJHDate) Values (8, %1)")
             .arg(dates));
    const QString sql = QStringLiteral("Select * From JXC_IOCKCJB Order By ID");
    // What a line writes into a new row, column by column (the row is not kept).
    auto saved = [&](clsMtl& line) {
        QVariantList values;
        RecordsetPtr rs = open(QStringLiteral("Select * From JXC_OrderCJB Where 1=-1"));
        if (!rs) return values;
        rs->AddNew();
        line.Serial(false, *rs);
        for (int i = 0; i < rs->FieldCount(); ++i)
            values << rs->Value(i);
        rs->CancelUpdate();
        return values;
    };
    QList<QVariantList> throughSet, atOnce, visited;
    QStringList names;
    for (RecordsetPtr rs = open(sql); rs && !rs->EOF_(); rs->MoveNext()) {
        clsMtl line;
        line.Serial(true, *rs);
        throughSet << saved(line);
    }
    vdb::RowsRead rows;
    ASSERT_TRUE(conn().ReadRows(sql, {}, &rows)) << conn().LastError().toStdString();
    for (const QVector<QVariant>& row : std::as_const(rows.rows)) {
        clsMtl line;
        line.LoadRow(rows.fields, row);
        atOnce << saved(line);
    }
    ASSERT_TRUE(conn().VisitRows(
        sql, {}, [&](const QStringList& fields) { names = fields; },
        [&](const vdb::RowCells& cells) {
            clsMtl line;
            line.LoadCells(names, cells);
            EXPECT_EQ(line.Code, visited.isEmpty() ? QStringLiteral("B2") : QString());
            visited << saved(line);
        }))
        << conn().LastError().toStdString();
    ASSERT_EQ(visited.size(), 2);
    EXPECT_EQ(visited, atOnce);
    EXPECT_EQ(visited, throughSet);
}

VR_INSTANTIATE_DB_TEST(MaterialSerialTest);

} // namespace
