// The stock detail ledger on both engines: opening, movement and closing rows by kind and boundary
// date, zero opening rows and idle goods on the whole key, and the optional columns.
#include "anly_fixture.h"
#include "reports/analyses/anly_frame.h"
#include "reports/analyses/anly_goods.h"

namespace anlytest {
using mdlRpt::AnlyRs;

class AnlyLedgerTest : public AnlyDbTest {
protected:
    // Period 2024-03-01 to 2024-03-31.
    void fixture() {
        lines({
            {"R0", 21, "2024-02-28", "A01", 10, 1, 100}, // opening
            {"R1", 21, "2024-03-01", "A01", 2, 1, 20},   // on the start date: a movement
            {"S1", 31, "2024-03-31 10:00:00", "A01", 3, -1, 30, "个", "M1", "一号库", nullptr, nullptr,
             nullptr, 0, "", "客户乙"},                                      // on the end date: both
            {"R2", 21, "2024-04-01", "A01", 50, 1, 500},                     // after
            {"R3", 21, "2024-03-10", "B02", 4, 1, 40, "个", "M1", "二号库"}, // only in 二号库 …
            {"R4", 21, "2024-02-10", "B02", 1, 1, 10, "个", "M1", "一号库"}, // … whose opening is in 一号库
            {"R5", 21, "2024-02-10", "C03", 1, 1, 10, "个"},                 // idle in two units
            {"R6", 21, "2024-02-10", "C03", 1, 1, 10, "箱"},
            {"R7", 21, "2024-03-05", "D04", 6, 1, 60, "个", nullptr}, // a missing model …
            {"R8", 31, "2024-02-05", "D04", 1, 1, 10, "个", ""},      // … meets an empty one
        });
    }
    // The ledger of the flags as "CKName|CLCode|Unit|OrderCaption|date|Amount|SumPrice" rows.
    QStringList ledger(bool byCk, int hideIdle, const char* fields = "CLCode,Unit,CLName,XHType ",
                       const char* end = "2024-03-31", const char* condition = "") {
        AnlyRs rs;
        const QString sql =
            mdlRpt::AnlyCJBMX(byCk, rs, nullptr, QStringLiteral("2024-03-01"), QString::fromLatin1(end),
                              QString::fromLatin1(fields), QString::fromUtf8(condition), hideIdle, 0, 0);
        EXPECT_FALSE(sql.isEmpty()) << msgs->LastPrompt().toStdString();
        EXPECT_TRUE(rs && rs->IsEmpty());
        vdb::RecordsetPtr out = conn().OpenRecordset(sql);
        EXPECT_TRUE(out) << sql.toStdString() << conn().LastError().toStdString();
        QStringList got;
        for (; out && !out->EOF_(); out->MoveNext())
            got << QStringList{byCk ? out->Value(QStringLiteral("CKName")).toString() : QString(),
                               out->Value(QStringLiteral("CLCode")).toString(),
                               out->Value(QStringLiteral("Unit")).toString(),
                               out->Value(QStringLiteral("OrderCaption")).toString(),
                               out->Value(QStringLiteral("BillDate"))
                                   .toDateTime()
                                   .toString(QStringLiteral("MM-dd")),
                               cellText(out->Value(QStringLiteral("Amount"))),
                               cellText(out->Value(QStringLiteral("SumPrice")))}
                       .join(QLatin1Char('|'));
        return got;
    }
};

TEST_P(AnlyLedgerTest, RowsByKindAndBoundaryDates) {
    ASSERT_NO_FATAL_FAILURE(fixture());
    EXPECT_ROWS(ledger(false, 0), (QStringList{
                                      "|A01|个|期初|03-01|10|100",
                                      "|A01|个|单据21|03-01|2|20",
                                      "|A01|个|期末|03-31|9|90",
                                      "|A01|个|单据31|03-31|-3|30",
                                      "|B02|个|期初|03-01|1|10",
                                      "|B02|个|单据21|03-10|4|40",
                                      "|B02|个|期末|03-31|5|50",
                                      "|C03|个|期初|03-01|1|10",
                                      "|C03|个|期末|03-31|1|10",
                                      "|C03|箱|期初|03-01|1|10",
                                      "|C03|箱|期末|03-31|1|10",
                                      "|D04|个|期初|03-01|1|10",
                                      "|D04|个|单据21|03-05|6|60",
                                      "|D04|个|期末|03-31|7|70",
                                  }));
}

// An end with a time includes a line of that very second, in the movements and in the closing.
TEST_P(AnlyLedgerTest, AnEndTimeIncludesItsOwnSecond) {
    ASSERT_NO_FATAL_FAILURE(fixture());
    const QStringList rows = ledger(false, 0, "CLCode,Unit,CLName,XHType ", "2024-03-31 10:00:00");
    EXPECT_TRUE(rows.contains(QStringLiteral("|A01|个|单据31|03-31|-3|30"))) << rows.join('\n').toStdString();
    EXPECT_TRUE(rows.contains(QStringLiteral("|A01|个|期末|03-31|9|90"))) << rows.join('\n').toStdString();
}

// An end before the start: every goods line with earlier lines has its opening row, only those with
// lines up to the end date a closing row, and no movement row is shown.
TEST_P(AnlyLedgerTest, EndBeforeStart) {
    ASSERT_NO_FATAL_FAILURE(fixture());
    EXPECT_ROWS(ledger(false, 0, "CLCode,Unit,CLName,XHType", "2024-02-15"), (QStringList{
                                                                                  "|A01|个|期初|03-01|10|100",
                                                                                  "|B02|个|期末|02-15|1|10",
                                                                                  "|B02|个|期初|03-01|1|10",
                                                                                  "|C03|个|期末|02-15|1|10",
                                                                                  "|C03|个|期初|03-01|1|10",
                                                                                  "|C03|箱|期末|02-15|1|10",
                                                                                  "|C03|箱|期初|03-01|1|10",
                                                                                  "|D04|个|期末|02-15|1|10",
                                                                                  "|D04|个|期初|03-01|1|10",
                                                                              }));
}

// Per warehouse, B02 gets a zero opening row in 二号库 although 一号库 has one; hiding idle goods
// drops C03 in both units, and per warehouse B02's idle 一号库 as well.
TEST_P(AnlyLedgerTest, ZeroOpeningAndIdleOnTheWholeKey) {
    ASSERT_NO_FATAL_FAILURE(fixture());
    const QStringList perCk = ledger(true, 0);
    EXPECT_TRUE(perCk.contains(QStringLiteral("二号库|B02|个|期初|03-01|0|0")))
        << perCk.join('\n').toStdString();
    EXPECT_TRUE(perCk.contains(QStringLiteral("一号库|B02|个|期初|03-01|1|10")));

    EXPECT_ROWS(ledger(true, 1), (QStringList{
                                     "一号库|A01|个|期初|03-01|10|100",
                                     "一号库|A01|个|单据21|03-01|2|20",
                                     "一号库|A01|个|期末|03-31|9|90",
                                     "一号库|A01|个|单据31|03-31|-3|30",
                                     "一号库|D04|个|期初|03-01|1|10",
                                     "一号库|D04|个|单据21|03-05|6|60",
                                     "一号库|D04|个|期末|03-31|7|70",
                                     "二号库|B02|个|期初|03-01|0|0",
                                     "二号库|B02|个|单据21|03-10|4|40",
                                     "二号库|B02|个|期末|03-31|4|40",
                                 }));
}

// A condition that begins with "and" filters the rows written and the ledger read; any other only the
// ledger read, which then holds no opening or closing row (they have no kind).
TEST_P(AnlyLedgerTest, ConditionWithAndFiltersTheRowsOtherwiseOnlyTheRead) {
    ASSERT_NO_FATAL_FAILURE(fixture());
    EXPECT_ROWS(ledger(false, 0, "CLCode,Unit,CLName,XHType ", "2024-03-31", " and CLCode='B02'"),
                (QStringList{"|B02|个|期初|03-01|1|10", "|B02|个|单据21|03-10|4|40", "|B02|个|期末|03-31|5|50"}));
    EXPECT_ROWS(ledger(false, 0, "CLCode,Unit,CLName,XHType ", "2024-03-31", "OrderType=21"),
                (QStringList{"|A01|个|单据21|03-01|2|20", "|B02|个|单据21|03-10|4|40", "|D04|个|单据21|03-05|6|60"}));
}

TEST(AnlyLedgerFields, OptionalColumnsTheViewAndTableHave) {
    const QStringList target{"CLCode", "EmpMan", "Remark", "PiHao", "Memos"};
    const QStringList source{"ID", "EmpMan", "Remark", "PiHao", "PinPai", "Memos", "Amount"};
    EXPECT_EQ(mdlRpt::GetCJMXFields(QStringLiteral("CLCode,Unit,CLName,XHType,PiHao"), target, source),
              QStringLiteral(",EmpMan,Remark,Memos"));
    EXPECT_EQ(mdlRpt::GetCJMXFields(QStringLiteral("CLCode"), {}, source), QString());
}

VR_INSTANTIATE_DB_TEST(AnlyLedgerTest);

} // namespace anlytest
