// The stock check of outbound lines and the recount of the stored stock rows, on both engines.
#include "stock_fixture.h"
#include "support/fail_each_statement.h"

namespace {

// Checks that stock is worked out from the saved bill lines and not from the amount kept in the
// stock row. The setup saves a few receipts and one issue, and the tests rely on the resulting
// figures throughout. The first suite asks whether an outbound line may be taken, which also
// writes the new stock and limits into the line object. The second suite, built on the same data,
// recounts the stored rows, merges duplicates and checks that a rollback or a failed statement
// leaves them unchanged.
class StockCheckTest : public stocktest::StockDbTest {
protected:
    void SetUp() override {
        StockDbTest::SetUp();
        // The base setup may skip or fail fatally, and either returns here normally; without this
        // test the inserts would run on an unprepared database.
        if (IsSkipped() || HasFatalFailure()) return;
        exec(QStringLiteral("Update Pub_ParmSet Set Value='0' Where Code='AllowZeroKC'"));
        // A001 in 主仓: 10 received, 4 issued by CK001, so 6 in stock; a code with a quote holds 2.
        bill(QStringLiteral("RK001"), 31);
        bill(QStringLiteral("CK001"), 41);
        line(QStringLiteral("RK001"), QStringLiteral("主仓"), QStringLiteral("A001"), 10, 1);
        line(QStringLiteral("CK001"), QStringLiteral("主仓"), QStringLiteral("A001"), 4, -1);
        // The 50 in the other warehouse would turn 6 into 56 if a query forgot the warehouse.
        line(QStringLiteral("RK001"), QStringLiteral("备件库"), QStringLiteral("A001"), 50, 1);
        line(QStringLiteral("RK001"), QStringLiteral("主仓"), QStringLiteral("O'Ring"), 2, 1);
    }
};

TEST_P(StockCheckTest, OutboundLinesAreRefusedBelowZeroAndWarnedAtTheirLimits) {
    struct Case {
        const char* name;
        // ioType is 1 for lines into the warehouse and -1 for lines out of it.
        int allowZero, mtlType, ioType;
        double amount;
        const char* code;
        const char* billCode;
        double down; // lower limit of the stored row; -1: no stored row
        bool passes;
        // The expected CurCkSumAmount, stock less the line's amount; an inbound line is not worked
        // out and keeps 0.
        double after;
        // -1 when the new stock is under the lower limit, even if the line is refused for another
        // reason.
        int kcFlag;
        const char* message; // part of the one message shown; empty: none
    };
    // With 6 in stock, taking 6.5 leaves -0.5 and is refused unless the option is on or the type
    // is 1, 2 or 6. Taking 5 leaves 1, which passes but warns at a lower limit of 2. When CK001
    // itself is edited its saved 4 are given back, so 10 are available and taking 10 leaves
    // exactly 0.
    const Case cases[] = {
        {"inbound", 0, 0, 1, 100, "A001", "", -1, true, 0, 0, ""},
        {"exactly zero", 0, 0, -1, 6, "A001", "", -1, true, 0, 0, ""},
        {"below zero", 0, 0, -1, 6.5, "A001", "", -1, false, -0.5, 0,
         "中当前库存为 [ 6],将出现负库存-0.5小于零!"},
        {"option on", 1, 0, -1, 6.5, "A001", "", -1, true, -0.5, 0, ""},
        {"option on, lower limit", 1, 0, -1, 5, "A001", "", 2, true, 1, -1, "]中下限是2新库存量1"},
        {"below zero hides the limit", 0, 0, -1, 7, "A001", "", 2, false, -1, -1, "小于零!"},
        {"services", 0, 1, -1, 9, "A001", "", -1, true, -3, 0, ""},
        {"rooms", 0, 2, -1, 9, "A001", "", -1, true, -3, 0, ""},
        {"type 6", 0, 6, -1, 9, "A001", "", 2, true, -3, -1, "下限是2"},
        {"type 3 counts", 0, 3, -1, 9, "A001", "", -1, false, -3, 0, "负库存-3"},
        {"edited bill leaves its own lines out", 0, 0, -1, 10, "A001", "CK001", -1, true, 0, 0, ""},
        {"a code with a quote", 0, 0, -1, 3, "O'Ring", "", -1, false, -1, 0, "商品[O'Ring  轴承]"},
        {"unknown material", 0, 0, -1, 1, "Z9", "", -1, false, -1, 0, "当前库存为 [ 0]"},
    };
    // Each case alone and as a run of checks reading its stock once.
    for (const bool run : {false, true})
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SCOPED_TRACE(run ? "run of checks" : "alone");
        // A row left by the case before would bring its lower limit into this one.
        exec(QStringLiteral("Delete From JXC_CKCJB"));
        // The stored amount is 0 on purpose: the cases still expect results based on 6, so the
        // check has to add up the bill lines.
        if (c.down >= 0) stockRow(1, QStringLiteral("主仓"), QString::fromUtf8(c.code), 0, 0, c.down);
        // The option as stored counts; the session's copy says the opposite.
        exec(QStringLiteral("Update Pub_ParmSet Set Value=? Where Code='AllowZeroKC'"),
             {QString::number(c.allowZero)});
        gParms.AllowZeroKC = 1 - c.allowZero;
        MtlPtr m = mtl(QString::fromUtf8(c.code), c.amount, QString::fromUtf8(c.billCode), c.mtlType);
        MsgBoxCapture box;
        // Made anew for each case, because the stored option and limits change between cases while
        // one such object keeps what it has read.
        mdlMtl::StockCheckReads reads;
        EXPECT_EQ(run ? mdlMtl::IsValidMtlEx(QStringLiteral("主仓"), *m, c.ioType, {m}, reads)
                      : mdlMtl::IsValidMtlEx(QStringLiteral("主仓"), *m, c.ioType),
                  c.passes);
        EXPECT_DOUBLE_EQ(m->CurCkSumAmount, c.after);
        EXPECT_EQ(m->KCFlag, c.kcFlag);
        if (*c.message) {
            ASSERT_EQ(box.Count(), 1);
            EXPECT_TRUE(box.LastPrompt().contains(QString::fromUtf8(c.message)))
                << box.LastPrompt().toStdString();
            EXPECT_EQ(box.Messages()[0].Icon(), vbExclamation);
        } else {
            EXPECT_EQ(box.Count(), 0) << box.LastPrompt().toStdString();
        }
    }
}

TEST_P(StockCheckTest, TwoLinesOfOneMaterialCannotTakeTheStockBelowZeroBetweenThem) {
    // 6 in stock: 4 and then 4 more of A001 on one issue; B's line of another material is no matter.
    QVector<MtlPtr> lines{mtl(QStringLiteral("A001"), 4), mtl(QStringLiteral("O'Ring"), 1),
                          mtl(QStringLiteral("a001"), 4)};
    MsgBoxCapture box;
    // Lines further down do not count yet: 6 - 4 = 2, although the third line will take 4 more.
    EXPECT_TRUE(mdlMtl::IsValidMtlEx(QStringLiteral("主仓"), *lines[0], -1, lines));
    EXPECT_DOUBLE_EQ(lines[0]->CurCkSumAmount, 2);
    EXPECT_TRUE(mdlMtl::IsValidMtlEx(QStringLiteral("主仓"), *lines[1], -1, lines));
    // Its own 4 come after the first line's 4, so 6 - 4 - 4 = -2. The code is matched without
    // regard to case, a001 being the same material as A001.
    EXPECT_FALSE(mdlMtl::IsValidMtlEx(QStringLiteral("主仓"), *lines[2], -1, lines));
    EXPECT_DOUBLE_EQ(lines[2]->CurCkSumAmount, -2);
    EXPECT_EQ(box.Count(), 1);
    // A line checked on its own against the bill counts all the bill's lines of its material.
    MtlPtr extra = mtl(QStringLiteral("A001"), 1);
    // This object is not among the lines, so there is no place to stop at and both 4s count: 6 - 4
    // - 4 - 1 = -3.
    EXPECT_FALSE(mdlMtl::IsValidMtlEx(QStringLiteral("主仓"), *extra, -1, lines));
    EXPECT_DOUBLE_EQ(extra->CurCkSumAmount, -3);
}

TEST_P(StockCheckTest, ARunOfChecksGivesEachLineItsFiguresWithStatementsFlatInTheLines) {
    // Lines below zero must pass here, so that the long bill is worked through with figures for
    // each line.
    exec(QStringLiteral("Update Pub_ParmSet Set Value='1' Where Code='AllowZeroKC'"));
    stockRow(1, QStringLiteral("主仓"), QStringLiteral("A001"), 0, 20, 1);
    stockRow(2, QStringLiteral("主仓"), QStringLiteral("A001"), 0, 30, 2); // a newer duplicate: not read
    // O'Ring has limits in the other warehouse alone; they must not show up for 主仓.
    stockRow(3, QStringLiteral("备件库"), QStringLiteral("O'Ring"), 0, 9, 9);
    const QString codes[] = {QStringLiteral("A001"), QStringLiteral("O'Ring"), QStringLiteral("Z9"),
                             QStringLiteral("a001")};
    // Each call makes new objects, since a check writes its results into the line. The codes
    // repeat every four lines and the amounts run 1, 2, 3, so the long bill has many lines of one
    // material.
    auto issue = [&](int n) {
        QVector<MtlPtr> lines;
        for (int i = 0; i < n; ++i) lines << mtl(codes[i % 4], 1 + i % 3, QStringLiteral("CK001"));
        return lines;
    };
    QStringList single, batched;
    // The check is an argument of this call and has therefore finished before the fields it fills
    // are read here.
    auto figures = [](const MtlPtr& m, bool ok) {
        return QStringLiteral("%1 %2 %3 %4 %5")
            .arg(m->Code)
            .arg(ok ? 1 : 0)
            .arg(m->CurCkSumAmount)
            .arg(m->UpAmount)
            .arg(m->DownAmount);
    };
    // Keeps the limit warnings from opening real boxes; their number does not matter here.
    MsgBoxCapture box;
    QVector<int> sent;
    for (const int n : {4, 40}) {
        const QVector<MtlPtr> alone = issue(n), lines = issue(n);
        for (const MtlPtr& m : alone)
            single << figures(m, mdlMtl::IsValidMtlEx(QStringLiteral("主仓"), *m, -1, alone));
        // One object serves all lines of a bill, and the next bill gets a new one, so both counts
        // include the first reading.
        mdlMtl::StockCheckReads reads;
        sent << vrtest::StatementsSent(conn(), [&] {
            for (const MtlPtr& m : lines)
                batched << figures(m, mdlMtl::IsValidMtlEx(QStringLiteral("主仓"), *m, -1, lines, reads));
        });
    }
    EXPECT_EQ(batched, single);
    // CK001's own 4 out are left out: 10 in stock; the newer duplicate row's limits are not read.
    EXPECT_EQ(single[0], QStringLiteral("A001 1 9 20 1"));
    // Z9 has no stock and no stored row: the third line's 3 leave -3, with both limits 0.
    EXPECT_EQ(single[2], QStringLiteral("Z9 1 -3 0 0"));
    // The last line, a001 again, finds the bill's earlier lines of the material past the stock.
    EXPECT_TRUE(single.last().startsWith(QStringLiteral("a001 1 -"))) << single.last().toStdString();
    ASSERT_EQ(sent.size(), 2);
    // 4 lines and 40 lines must cost the same; a query per line would show up as a difference.
    EXPECT_EQ(sent[0], sent[1]);
    EXPECT_EQ(sent[1], 1); // stock, limits and the option read together
}

TEST_P(StockCheckTest, AFailingQueryRefusesTheLineWithALogLine) {
    MsgBoxCapture box;
    MtlPtr m = mtl(QStringLiteral("A001"), 1);
    // A query that fails must not count as "enough stock": the line is refused, without a box but
    // with a log entry.
    conn().SetFailAfter(1);
    EXPECT_FALSE(mdlMtl::IsValidMtlEx(QStringLiteral("主仓"), *m, -1));
    conn().SetFailAfter(0);
    EXPECT_EQ(box.Count(), 0);
    EXPECT_TRUE(errorLog().contains("IsValidMtlEx"));
    EXPECT_TRUE(errorLog().contains("v_cjio"));
}

// Inherits the setup, so the figures 6, 50 and 2 hold here too; the separate name needs its own
// instantiation below.
class StockRecountTest : public StockCheckTest {};

TEST_P(StockRecountTest, DuplicateRowsMergeIntoTheOldestKeepingTheirLimits) {
    stockRow(7, QStringLiteral("主仓"), QStringLiteral("A001"), 99, 50, 0);
    stockRow(9, QStringLiteral("主仓"), QStringLiteral("A001"), 98, 70, 5);
    stockRow(8, QStringLiteral("备件库"), QStringLiteral("A001"), 1, 0, 3);
    MtlPtr m = mtl(QStringLiteral("A001"), 0);
    mdlMtl::UpdateCKAmountByMtl(QStringLiteral("主仓"), *m, 41);
    EXPECT_DOUBLE_EQ(m->CurCkSumAmount, 6);
    // The lowest ID, 7, survives. Its upper limit 50 wins over the duplicate's 70, while its lower
    // limit 0 counts as not set and takes the 5. Row 8 belongs to the other warehouse and keeps
    // its wrong amount.
    EXPECT_EQ(stockRows(QStringLiteral("A001")),
              (QStringList{QStringLiteral("7|主仓|6|50|5|1"), QStringLiteral("8|备件库|1|0|3|")}));
}

TEST_P(StockRecountTest, AMissingRowIsAddedAndBlanksAroundTheNameAreTrimmed) {
    // Takes ID 3, so the added row must get 4, the next after the highest ID in the table and not
    // just in this material.
    stockRow(3, QStringLiteral("备件库"), QStringLiteral("X"), 0);
    MtlPtr m = mtl(QStringLiteral("A001"), 0);
    mdlMtl::UpdateCKAmountByMtl(QStringLiteral("  主仓 "), *m, 31);
    EXPECT_DOUBLE_EQ(m->CurCkSumAmount, 6);
    EXPECT_EQ(stockRows(QStringLiteral("A001")), QStringList{QStringLiteral("4|主仓|6|0|0|1")});
    // A pair without lines is stored as 0.
    MtlPtr none = mtl(QStringLiteral("Z9"), 0);
    mdlMtl::UpdateCKAmountByMtl(QStringLiteral("主仓"), *none, 31);
    EXPECT_EQ(stockRows(QStringLiteral("Z9")), QStringList{QStringLiteral("5|主仓|0|0|0|1")});
}

TEST_P(StockRecountTest, EveryKindThatMovesStockRecountsAndOthersLeaveTheRowAlone) {
    const int recounting[] = {0, 31, 33, 35, 36, 41, 42, 43, 44, 46, 51, 52, 53, 55, 56, 57, 58};
    const int others[] = {1, 11, 20, 60, 81, -1};
    for (int kind : recounting) {
        SCOPED_TRACE(kind);
        exec(QStringLiteral("Delete From JXC_CKCJB"));
        stockRow(1, QStringLiteral("主仓"), QStringLiteral("A001"), 0);
        MtlPtr m = mtl(QStringLiteral("A001"), 0);
        mdlMtl::UpdateCKAmountByMtl(QStringLiteral("主仓"), *m, kind);
        // The row starts at 0, so 6 shows that this kind did recount.
        EXPECT_EQ(stockRows(QStringLiteral("A001")), QStringList{QStringLiteral("1|主仓|6|0|0|1")});
    }
    for (int kind : others) {
        SCOPED_TRACE(kind);
        exec(QStringLiteral("Delete From JXC_CKCJB"));
        MtlPtr m = mtl(QStringLiteral("A001"), 0);
        mdlMtl::UpdateCKAmountByMtl(QStringLiteral("主仓"), *m, kind);
        // There is no row beforehand, so one inserted by a kind that should do nothing would be
        // counted.
        EXPECT_EQ(count(QStringLiteral("JXC_CKCJB")), 0);
        EXPECT_DOUBLE_EQ(m->CurCkSumAmount, 0);
    }
}

TEST_P(StockRecountTest, ManyPairsAreRecountedTogetherInsideTheCallersTransaction) {
    stockRow(1, QStringLiteral("备件库"), QStringLiteral("A001"), 0, 80, 0);
    // The fourth pair is the first one again, with a trailing blank and in lower case, and the
    // last has no code.
    const QVector<mdlMtl::StockPair> pairs{{QStringLiteral("主仓"), QStringLiteral("A001")},
                                           {QStringLiteral("备件库"), QStringLiteral("A001")},
                                           {QStringLiteral("主仓"), QStringLiteral("O'Ring")},
                                           {QStringLiteral("主仓 "), QStringLiteral("a001")},
                                           {QStringLiteral("主仓"), QString()}};
    {
        // Left without Commit, so the guard's end rolls back the rows the recount added.
        vdb::TransGuard guard(conn());
        mdlMtl::UpdateCKAmountByMtl(pairs, 57);
        // Rolled back with the caller's work.
    }
    EXPECT_EQ(count(QStringLiteral("JXC_CKCJB")), 1);
    QVector<double> sums;
    {
        vdb::TransGuard guard(conn());
        mdlMtl::UpdateCKAmountByMtl(pairs, 57, &sums);
        ASSERT_TRUE(guard.Commit());
    }
    // One sum per pair in the order given: the repeated pair gets its 6 again and the pair without
    // a code gets 0.
    EXPECT_EQ(sums, (QVector<double>{6, 50, 2, 6, 0}));
    // The repeated pair added no second row, and the existing row kept its limit of 80.
    EXPECT_EQ(stockRows(QStringLiteral("A001")),
              (QStringList{QStringLiteral("1|备件库|50|80|0|1"), QStringLiteral("2|主仓|6|0|0|1")}));
    EXPECT_EQ(stockRows(QStringLiteral("O'Ring")), QStringList{QStringLiteral("3|主仓|2|0|0|1")});
}

TEST_P(StockRecountTest, PairsRecountedTogetherLeaveTheRowsOfOtherPairsAlone) {
    // The pairs name A001 in 主仓 and X in 备件库; A001 in 备件库 is none of them, duplicates and all.
    stockRow(1, QStringLiteral("主仓"), QStringLiteral("A001"), 0);
    stockRow(2, QStringLiteral("备件库"), QStringLiteral("A001"), 4, 0, 0);
    stockRow(3, QStringLiteral("备件库"), QStringLiteral("A001"), 7, 3, 0);
    QVector<double> sums;
    {
        vdb::TransGuard guard(conn());
        // Matching the warehouses and the codes as two separate lists would also catch A001 in
        // 备件库.
        mdlMtl::UpdateCKAmountByMtl({{QStringLiteral("主仓"), QStringLiteral("A001")},
                                     {QStringLiteral("备件库"), QStringLiteral("X")}},
                                    31, &sums);
        ASSERT_TRUE(guard.Commit());
    }
    EXPECT_EQ(sums, (QVector<double>{6, 0}));
    // Rows 2 and 3 keep 4 and 7; a recount would have merged them and stored 50.
    EXPECT_EQ(stockRows(QStringLiteral("A001")),
              (QStringList{QStringLiteral("1|主仓|6|0|0|1"), QStringLiteral("2|备件库|4|0|0|"),
                           QStringLiteral("3|备件库|7|3|0|")}));
}

TEST_P(StockRecountTest, AFailingRecountLeavesEveryStoredRowAsItWas) {
    stockRow(1, QStringLiteral("主仓"), QStringLiteral("A001"), 0, 1, 0);
    stockRow(2, QStringLiteral("主仓"), QStringLiteral("A001"), 0, 0, 2);
    const QVector<mdlMtl::StockPair> pairs{{QStringLiteral("主仓"), QStringLiteral("A001")},
                                           {QStringLiteral("主仓"), QStringLiteral("O'Ring")}};
    // Both codes are compared, so a row already inserted for O'Ring would be noticed as well as a
    // half-done merge.
    const QStringList before = stockRows(QStringLiteral("A001")) + stockRows(QStringLiteral("O'Ring"));
    const int failed = vrtest::FailEachStatementInTurn(
        conn(),
        [&] {
            // The error goes to the caller; it is turned into false here to report the run as
            // failed. No transaction is opened in this function.
            try {
                mdlMtl::UpdateCKAmountByMtl(pairs, 31);
            } catch (const vb::VbError&) {
                return false;
            }
            return true;
        },
        [&](int) {
            ASSERT_EQ(stockRows(QStringLiteral("A001")) + stockRows(QStringLiteral("O'Ring")), before);
        },
        39);
    EXPECT_GE(failed, 4); // sums, stored rows, merge, rewrite, insert
    // The state after the run that got through: one row, with the upper limit from row 1 and the
    // lower limit from row 2.
    EXPECT_EQ(stockRows(QStringLiteral("A001")), QStringList{QStringLiteral("1|主仓|6|1|2|1")});
}

VR_INSTANTIATE_DB_TEST(StockCheckTest);
VR_INSTANTIATE_DB_TEST(StockRecountTest);

} // namespace
