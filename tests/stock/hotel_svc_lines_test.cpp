// A room bill's consumption lines on both engines: rewriting them from the detail grid with the
// technician queue and room lines, whole or not at all; the minimum-charge top-up line; stopping
// and restarting a line's timing.
#include "app/user_settings.h"
#include "hotel_fixture.h"
#include "support/fail_each_statement.h"

namespace {

using hoteltest::HotelDbTest;
using hoteltest::keyedGrid;
using hoteltest::lineOf;

// Gives the tests a small bill world: seed() fills the tables, billGrid() builds the grid that
// SaveXFMX writes, and snapshot() turns what the save may touch into one string. Whole states are
// compared as text, so a change to a room, the queue or another bill shows up as well as one to
// the lines. The expected strings depend on the exact codes, places and prices set in these
// helpers, so changing a helper means recalculating them.
class HotelLinesTest : public HotelDbTest {
protected:
    QString keptCK;
    void SetUp() override {
        HotelDbTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        keptCK = gSettings.DftCK;
        // SaveXFMX is expected to put this value in CKName of every line it writes, which is the
        // 吧台 in the expected snapshot. Rows inserted by seed() have an empty CKName there, as B9
        // shows.
        gSettings.DftCK = QStringLiteral("吧台");
    }
    void TearDown() override {
        gSettings.DftCK = keptCK;
        // The mark is a global that the queue test sets to 1. Left set, it would put a busy star
        // on technicians in tests that expect none.
        mdlHotel::gStaffBusyMark = 0;
        HotelDbTest::TearDown();
    }
    // Adds J1 to Jn, all free, with the queue place equal to the number. It does not clear the
    // table first, so a test that calls it again has to empty YL_JS before.
    void technicians(int n) {
        for (int i = 1; i <= n; ++i)
            exec(QStringLiteral("Insert Into YL_JS (Code, JSState, OrderNo) Values (?, '闲', ?)"),
                 {QStringLiteral("J%1").arg(i), i});
    }
    // Writes each technician as code:place, with a star when busy, such as "J2:5*". Sorting is by
    // code and not by place, so a technician keeps the same position in the text and only the
    // number changes when the queue moves.
    QString queue() {
        QStringList out;
        auto rs =
            conn().OpenRecordset(QStringLiteral("Select Code, OrderNo, JSState From YL_JS Order By Code"));
        for (; rs && !rs->EOF_(); rs->MoveNext())
            out << QStringLiteral("%1:%2%3").arg(rs->Value(0).toString(), rs->Value(1).toString(),
                                                 rs->Value(2).toString() == QStringLiteral("忙") ? "*" : "");
        return out.join(QLatin1Char(' '));
    }
    // Original and final price are set alike, so the line has no discount and its expected sum is
    // simply amount times price: M1 with 2 at 10 gives 20.
    static MtlPtr line(const QString& code, int type, bool saved, double amount, double price) {
        auto m = std::make_shared<clsMtl>();
        m->Code = code;
        m->name = QStringLiteral("品") + code;
        m->MtlType = type;
        m->IsSaved = saved;
        m->SetOriginPrice(price);
        m->SetCJPrice(price);
        m->Amount = amount;
        return m;
    }
    // Everything a save of bill B1 may touch, as text.
    QString snapshot() {
        // The parts are joined by semicolons in a fixed order: lines, rooms, queue, total. The
        // queue must remain second from last, because the failure test picks it out by that
        // position.
        QStringList out;
        // There is no filter on the bill, so the line of B9 is in the text too and a save of B1
        // that disturbed it would be noticed.
        auto rs = conn().OpenRecordset(
            QStringLiteral("Select BillCode, CLCode, OrderNo, PrintFlag, BillMan, CKName, SumP From "
                           "Hotel_XFMX Order By BillCode, OrderNo, CLCode"));
        for (; rs && !rs->EOF_(); rs->MoveNext()) {
            QStringList row;
            for (int i = 0; i < 7; ++i)
                row << rs->Value(i).toString();
            out << row.join(QLatin1Char('|'));
        }
        rs = conn().OpenRecordset(QStringLiteral("Select Code, State, BillCode From YL_Hotel Order By Code"));
        for (; rs && !rs->EOF_(); rs->MoveNext())
            out << rs->Value(0).toString() + QLatin1Char(':') + rs->Value(1).toString() +
                       rs->Value(2).toString();
        out << queue();
        out << scalar(QStringLiteral("Select TotalPrice From Hotel_BKKD Where BillCode='B1'")).toString();
        return out.join(QLatin1Char(';'));
    }
    // Empties the four tables before filling them, so it can be called repeatedly within one test
    // and gives the same start each time. The stored total 99 matches the two old lines, 40 and
    // 59.
    void seed() {
        for (const char* t : {"Hotel_XFMX", "YL_Hotel", "YL_JS", "Hotel_BKKD"})
            exec(QStringLiteral("Delete From ") + QString::fromLatin1(t));
        bkkd(1, QStringLiteral("K1"), QStringLiteral("B1"), 99);
        xf(1, QStringLiteral("B1"), QStringLiteral("OLD1"), 1, 40, 40, 1);
        xf(2, QStringLiteral("B1"), QStringLiteral("OLD2"), 1, 59, 59, 2);
        xf(3, QStringLiteral("B9"), QStringLiteral("OTHER"), 1, 7, 7, 1);
        exec(QStringLiteral(
            "Insert Into YL_Hotel (ID, Code, State, BillCode) Values (1, '101', 0, ''), (2, '102', 3, '')"));
        technicians(5);
    }
    // The detail grid of bill B1: a saved line, a new one, a technician taken in turn from place 2,
    // two room lines and a row typed in without a line behind it.
    std::unique_ptr<vgrid::FlexGrid> billGrid() {
        auto g = keyedGrid({QStringLiteral("CLCode"), QStringLiteral("CLName"), QStringLiteral("Amount"),
                            QStringLiteral("CJPrice")});
        auto tech = line(QStringLiteral("S1"), 1, false, 1, 80);
        tech->CodeEx = QStringLiteral("J2");
        // This place has to agree with the one technicians() stores for J2.
        tech->OrderNo = 2;
        tech->CusText1 = QStringLiteral("轮单");
        const MtlPtr lines[] = {
            line(QStringLiteral("M1"), 0, true, 2, 10), line(QStringLiteral("M2"), 0, false, 1, 5), tech,
            line(QStringLiteral("101"), 2, false, 1, 100), line(QStringLiteral("102"), 2, false, 1, 100)};
        for (const MtlPtr& m : lines) {
            // The grid starts with only its fixed row, so the five lines land in rows 1 to 5 and
            // the typed row becomes row 6. Tests address lines by these numbers.
            const int r = g->Rows();
            g->SetRows(r + 1);
            mdlMtl::UpdateMtlToGrid(g.get(), m, r, false);
        }
        // Only cell text is set here, in the column order given to keyedGrid. The save has to
        // build the line from that text: 3 at 2 gives the sum 6 seen in the snapshot.
        const int r = g->Rows();
        g->SetRows(r + 1);
        g->SetTextMatrix(r, 1, QStringLiteral("M9"));
        g->SetTextMatrix(r, 2, QStringLiteral("手写"));
        g->SetTextMatrix(r, 3, QStringLiteral("3"));
        g->SetTextMatrix(r, 4, QStringLiteral("2"));
        return g;
    }
};

TEST_P(HotelLinesTest, ABillsLinesAreRewrittenFromTheGridWithTheQueueRoomsAndTotals) {
    seed();
    auto g = billGrid();
    clsHotel bill;
    bill.BillCode = QStringLiteral("B1");
    // The old lines OLD1 and OLD2 must vanish and the total must follow the new ones: 20 + 5 + 80
    // + 100 + 100 + 6 = 311.
    ASSERT_TRUE(mdlHotel::SaveXFMX(g.get(), &bill));
    // Lines in grid order, saved ones printed already, the user and warehouse on each.
    EXPECT_EQ(snapshot().toStdString(),
              std::string("B1|M1|1|1|张三|吧台|20;B1|M2|2|0|张三|吧台|5;B1|S1|3|0|张三|吧台|80;"
                          "B1|101|4|0|张三|吧台|100;B1|102|5|0|张三|吧台|100;B1|M9|6|0|张三|吧台|6;"
                          "B9|OTHER|1||||7;"
                          // an available room opens under the bill, one being cleaned stays
                          "101:1B1;102:3;"
                          // the technician from place 2 goes to the end, those behind move up
                          "J1:1 J2:5 J3:2 J4:3 J5:4;311"));
    // The typed row now carries its line, and every line now counts as saved: saving again (print,
    // then confirm) marks them printed and takes no technician in turn a second time.
    ASSERT_TRUE(lineOf(g.get(), 6));
    EXPECT_EQ(lineOf(g.get(), 6)->Code, QStringLiteral("M9"));
    for (int r = 1; r < g->Rows(); ++r)
        EXPECT_TRUE(lineOf(g.get(), r)->IsSaved) << r;
    ASSERT_TRUE(mdlHotel::SaveXFMX(g.get(), &bill));
    EXPECT_EQ(count(QStringLiteral("Hotel_XFMX"), QStringLiteral("BillCode='B1' And PrintFlag=1")), 6);
    EXPECT_EQ(queue().toStdString(), "J1:1 J2:5 J3:2 J4:3 J5:4");

    // Inside a caller's transaction the caller marks them, after its commit.
    seed();
    auto again = billGrid();
    {
        // The outer guard decides whether the rows persist. Lines marked saved before that
        // decision would still claim to be stored after the rollback, and a retry would then print
        // them as old and leave the technician in place.
        vdb::TransGuard outer(conn());
        ASSERT_TRUE(mdlHotel::SaveXFMX(again.get(), &bill));
        outer.Rollback();
    }
    // Row 2 is M2, which billGrid() creates unsaved. Row 1 would prove nothing, since M1 is marked
    // saved from the start.
    EXPECT_FALSE(lineOf(again.get(), 2)->IsSaved);
    EXPECT_EQ(count(QStringLiteral("Hotel_XFMX"), QStringLiteral("BillCode='B1'")), 2)
        << "rolled back with the caller";
}

TEST_P(HotelLinesTest, OnlyANewTechnicianTakenInTurnMovesInTheQueue) {
    struct Case {
        bool saved;
        const char* mode;
        int busyMark;
        const char* queue;
    };
    // J2 leaves place 2 for place 5 and J3 to J5 each move up one, but only for an unsaved line in
    // mode 轮单. The busy mark adds the star to that move; the last case shows that it does nothing
    // for a line already saved.
    const Case cases[] = {
        {false, "轮单", 0, "J1:1 J2:5 J3:2 J4:3 J5:4"},
        {false, "轮单", 1, "J1:1 J2:5* J3:2 J4:3 J5:4"},
        {false, "点钟", 0, "J1:1 J2:2 J3:3 J4:4 J5:5"},
        {true, "轮单", 1, "J1:1 J2:2 J3:3 J4:4 J5:5"},
    };
    for (const Case& c : cases) {
        exec(QStringLiteral("Delete From YL_JS"));
        technicians(5);
        mdlHotel::gStaffBusyMark = c.busyMark;
        auto g = keyedGrid({QStringLiteral("CLCode")});
        auto tech = line(QStringLiteral("S1"), 1, c.saved, 1, 80);
        tech->CodeEx = QStringLiteral("J2");
        tech->OrderNo = 2;
        tech->CusText1 = QString::fromUtf8(c.mode);
        g->SetRows(2);
        mdlMtl::UpdateMtlToGrid(g.get(), tech, 1, false);
        clsHotel bill;
        bill.BillCode = QStringLiteral("B1");
        ASSERT_TRUE(mdlHotel::SaveXFMX(g.get(), &bill));
        EXPECT_EQ(queue().toStdString(), std::string(c.queue)) << c.saved << c.mode << c.busyMark;
    }
}

TEST_P(HotelLinesTest, AnEmptyGridLeavesTheBillWithoutLinesAndZeroTotals) {
    seed();
    auto g = keyedGrid({QStringLiteral("CLCode")});
    clsHotel bill;
    bill.BillCode = QStringLiteral("B1");
    ASSERT_TRUE(mdlHotel::SaveXFMX(g.get(), &bill));
    EXPECT_EQ(count(QStringLiteral("Hotel_XFMX"), QStringLiteral("BillCode='B1'")), 0);
    // The one line left belongs to B9, so the delete is limited to the bill being saved.
    EXPECT_EQ(count(QStringLiteral("Hotel_XFMX")), 1);
    EXPECT_DOUBLE_EQ(
        scalar(QStringLiteral("Select TotalPrice From Hotel_BKKD Where BillCode='B1'")).toDouble(), 0);
}

TEST_P(HotelLinesTest, AFailureAtAnyStatementLeavesTheBillAsItWas) {
    seed();
    // Two reference states frame the test: this one as seeded, and the one taken after an
    // undisturbed save. Each disturbed round is compared with them.
    const QString before = snapshot();
    clsHotel bill;
    bill.BillCode = QStringLiteral("B1");
    {
        auto g = billGrid();
        ASSERT_TRUE(mdlHotel::SaveXFMX(g.get(), &bill));
    }
    const QString after = snapshot();
    // Everything but the technician queue, whose move may fail on its own; it then stays whole.
    auto lines = [](const QString& state) {
        QStringList parts = state.split(QLatin1Char(';'));
        // Drops the queue, second from last in the snapshot, so that lines, rooms and total can be
        // compared apart from it.
        parts.removeAt(parts.size() - 2);
        return parts.join(QLatin1Char(';')).toStdString();
    };
    auto queueOf = [](const QString& state) {
        const QStringList parts = state.split(QLatin1Char(';'));
        return parts.value(parts.size() - 2).toStdString();
    };
    decltype(billGrid()) g;
    const int failures = vrtest::FailEachStatementInTurn(
        conn(), {.prepare =
                     [&] {
                         // Both tables and grid are rebuilt for a round, because a save that
                         // succeeds changes the stored rows and also marks the grid's lines as
                         // saved.
                         seed();
                         g = billGrid();
                     },
                 .op = [&] { return mdlHotel::SaveXFMX(g.get(), &bill); },
                 .afterFailure = [&](int) { EXPECT_EQ(snapshot().toStdString(), before.toStdString()); },
                 .afterPassedOver =
                     [&](int) {
                         const QString now = snapshot();
                         EXPECT_EQ(lines(now), lines(after));
                         const std::string queue = queueOf(now);
                         // The queue may be wholly old or wholly new. A half-done move, such as J3
                         // moved up while J2 has not gone to the end, matches neither text.
                         EXPECT_TRUE(queue == queueOf(before) || queue == queueOf(after)) << queue;
                     },
                 .maxRounds = 50});
    // Guards against the test passing emptily: with no failures injected, the callbacks would have
    // checked nothing.
    EXPECT_GT(failures, 10);
    EXPECT_EQ(snapshot().toStdString(), after.toStdString());
    EXPECT_TRUE(errorLog().contains("SaveXFMX"));
}

TEST_P(HotelLinesTest, TheTopUpLineMakesUpTheMinimumAndIsRewrittenAndRemovedAlone) {
    bkkd(1, QStringLiteral("K1"), QStringLiteral("B1"));
    xf(1, QStringLiteral("B1"), QStringLiteral("M1"), 1, 250, 250, 1);
    clsHotel bill;
    bill.Code = QStringLiteral("K1");
    bill.BillCode = QStringLiteral("B1");
    bill.MinConsume = 300;
    struct Case {
        double total; // the bill's total when the line is written
        double price;
    };
    // The stored lines stay at 250 throughout, yet the expected price follows the total held in
    // the bill object: 300 - 280 = 20. Callers must therefore have TotalPrice up to date first.
    // The count of 1 shows that a second call replaces the line and does not add another.
    for (const Case c : {Case{250, 50}, Case{280, 20}, Case{299.99, 0.01}}) {
        bill.TotalPrice = c.total;
        mdlHotel::SaveMinConsumeLine(bill);
        EXPECT_EQ(count(QStringLiteral("Hotel_XFMX"), QStringLiteral("CLName='最低消费补差价'")), 1);
        EXPECT_NEAR(
            scalar(QStringLiteral("Select SumP From Hotel_XFMX Where CLName='最低消费补差价'")).toDouble(),
            c.price, 1e-9);
    }
    EXPECT_EQ(
        scalar(QStringLiteral("Select CLCode From Hotel_XFMX Where CLName='最低消费补差价'")).toString(),
        QStringLiteral("K1"));
    EXPECT_EQ(
        scalar(QStringLiteral("Select BillMan From Hotel_XFMX Where CLName='最低消费补差价'")).toString(),
        QStringLiteral("张三"));
    // At 250 the bill then totals its minimum.
    bill.TotalPrice = 250;
    // The loop ended with a top-up of 0.01, so the line is written again from 250. CalcHotel then
    // adds the stored lines, 250 + 50.
    mdlHotel::SaveMinConsumeLine(bill);
    clsHotel totals;
    ASSERT_TRUE(mdlHotel::CalcHotel(QStringLiteral("B1"), &totals));
    EXPECT_DOUBLE_EQ(totals.TotalPrice, 300);
    mdlHotel::DelMinConsumeLine(bill);
    EXPECT_EQ(count(QStringLiteral("Hotel_XFMX")), 1);
    EXPECT_EQ(count(QStringLiteral("Hotel_XFMX"), QStringLiteral("CLCode='M1'")), 1);
    // A code is bound: a hostile one removes nothing.
    bill.TotalPrice = 250;
    mdlHotel::SaveMinConsumeLine(bill);
    clsHotel hostile = bill;
    hostile.Code = QStringLiteral("K1' Or '1'='1");
    mdlHotel::DelMinConsumeLine(hostile);
    // The two lines are M1 and the top-up, both still there.
    EXPECT_EQ(count(QStringLiteral("Hotel_XFMX")), 2);
}

TEST_P(HotelLinesTest, TimingStopsAndRestartsOnlyOnASavedTimedLineTheUserConfirms) {
    technicians(2);
    exec(QStringLiteral("Update YL_JS Set JSState='忙' Where Code='J1'"));
    exec(QStringLiteral("Insert Into Hotel_XFMX (ID, BillCode, CLCode, StopJS) Values (1, 'B1', 'S1', 0), "
                        "(2, 'B1', '101', 1), (3, 'B1', 'M1', 0), (4, 'B1', 'M2', 0)"));
    auto g = keyedGrid({QStringLiteral("CLCode")});
    struct Row {
        int id, type;
        bool saved;
        int stop;
    };
    // These objects repeat the StopJS values just inserted, and each id equals its grid row. All
    // carry CodeEx J1, so the technician's state also shows which kinds of line affect him.
    const Row rows[] = {{1, 1, true, 0}, {2, 2, true, 1}, {3, 0, true, 0}, {4, 6, false, 0}};
    for (const Row& r : rows) {
        auto m = line(QStringLiteral("X"), r.type, r.saved, 1, 1);
        m->ID = r.id;
        m->StopJS = r.stop;
        m->CodeEx = QStringLiteral("J1");
        const int row = g->Rows();
        g->SetRows(row + 1);
        mdlMtl::UpdateMtlToGrid(g.get(), m, row, false);
    }
    struct Case {
        int row;
        long flag;
        int answer;
        const char* messages; // prompts, first characters
        int id, stopJS;       // the stored flag of line id afterwards
    };
    const Case cases[] = {
        {0, 1, vbOK, "", 1, 0},                  // the fixed row: nothing
        {4, 1, vbOK, "还未保存", 4, 0},          // not saved yet: only the warning
        {1, 1, vbCancel, "停止计时", 1, 0},      // cancelled
        {1, 1, vbOK, "停止计时,信息修改", 1, 1}, // technician stopped
        {2, 0, vbOK, "重新计时,信息修改", 2, 0}, // room restarted
        {3, 1, vbOK, "停止计时", 3, 0},          // goods: asked, nothing changes
    };
    for (const Case& c : cases) {
        MsgBoxCapture boxes(c.answer);
        g->SetRow(c.row);
        mdlHotel::ProcEditStopJS(g.get(), nullptr, c.flag);
        QStringList prompts;
        for (const MsgBoxRequest& m : boxes.Messages())
            prompts << m.prompt.left(4);
        EXPECT_EQ(prompts.join(QLatin1Char(',')).toStdString(), std::string(c.messages)) << c.row;
        EXPECT_EQ(scalar(QStringLiteral("Select StopJS From Hotel_XFMX Where ID=?"), {c.id}).toInt(),
                  c.stopJS)
            << c.row;
    }
    EXPECT_EQ(lineOf(g.get(), 1)->StopJS, 1);
    EXPECT_EQ(lineOf(g.get(), 2)->StopJS, 0);
    {
        // A failed write shows nothing after the question, and neither the row nor the line takes the new flag.
        MsgBoxCapture boxes(vbOK);
        g->SetRow(2);
        conn().SetFailAfter(1);
        mdlHotel::ProcEditStopJS(g.get(), nullptr, 1);
        conn().SetFailAfter(0);
        ASSERT_EQ(boxes.Messages().size(), 1u);
        EXPECT_TRUE(boxes.Messages()[0].prompt.startsWith(QStringLiteral("停止计时"))) << boxes.Messages()[0].prompt.toStdString();
        EXPECT_EQ(scalar(QStringLiteral("Select StopJS From Hotel_XFMX Where ID=2")).toInt(), 0);
        EXPECT_EQ(lineOf(g.get(), 2)->StopJS, 0);
    }
    {
        // A row without a line is logged and says nothing.
        MsgBoxCapture boxes(vbOK);
        // The new row is given no line. The answer is OK, yet no box may appear, so the missing
        // line has to be noticed before the question is asked.
        const int row = g->Rows();
        g->SetRows(row + 1);
        g->SetRow(row);
        mdlHotel::ProcEditStopJS(g.get(), nullptr, 1);
        EXPECT_EQ(boxes.Count(), 0);
        EXPECT_TRUE(errorLog().contains("ProcEditStopJS"));
    }
    // The stopped technician is free again.
    EXPECT_EQ(scalar(QStringLiteral("Select JSState From YL_JS Where Code='J1'")).toString(),
              QStringLiteral("闲"));
}

// The TEST_P bodies run only for the parameters supplied here; without this line none of them
// would run.
VR_INSTANTIATE_DB_TEST(HotelLinesTest);

} // namespace
