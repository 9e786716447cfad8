// Fee lines and paid amounts, the advance bill of an audited order, derived orders, and a failure at
// any statement of an order operation, on both engines.
#include "forms/control_item.h"
#include "forms/control_items.h"
#include "order_save_fixture.h"
#include "platform/db/db_values.h"
#include "records/approval/doc_auth_after.h"
#include "records/input/dlg_input_ex.h"
#include "records/records_links.h"
#include "records/rules/calc_prop.h"
#include "security/sys_log.h"
#include "shell/shell_links.h"
#include "stock/order_derived.h"
#include "stock/order_fee.h"
#include "stock/order_kinds.h"
#include "stock/order_numbers.h"
#include "stock/order_writes.h"
#include "stock/stock_links.h"
#include "support/fail_each_statement.h"

#include <QComboBox>
#include <QMenu>
#include <QToolBar>

#include <array>

namespace {

using stocktest::OrderSaveDbTest;

// Saves orders and fee bills through the base fixture and keeps the messages they show in boxes.
// Checks mostly read the tables back as text, a row's columns joined by a bar, so a wrong, missing
// or extra row fails the same comparison.
class OrderDerivedTest : public OrderSaveDbTest {
protected:
    std::unique_ptr<MsgBoxCapture> boxes;
    void SetUp() override {
        OrderSaveDbTest::SetUp();
        // As the base SetUp can only return from itself, a skipped or failed start has to be
        // noticed here before anything else is touched.
        if (IsSkipped() || HasFatalFailure()) return;
        boxes = std::make_unique<MsgBoxCapture>();
        // The table of window openers is shared by the whole process. With no dlgOrder entry a
        // derived order is made without opening a window; tests that want to see the opening
        // install their own entry and erase it again.
        mdlLinks::Shell().navWindows.erase(QStringLiteral("dlgOrder"));
    }
    void TearDown() override {
        boxes.reset();
        OrderSaveDbTest::TearDown();
    }
    // The prompts since boxes was created, oldest first. Nothing clears them between steps, so the
    // counts in a test add up until boxes is replaced.
    QStringList messages() {
        QStringList out;
        for (const MsgBoxRequest& m : boxes->Messages())
            out << m.prompt;
        return out;
    }
    // A fee grid: columns BCSFMoney, Remark, RelTotalPrice and RelBillDate, a clsFee per row.
    vgrid::FlexGrid* feeGrid(const std::vector<FeePtr>& fees, const QStringList& extra = {}) {
        // Row 0 holds the headings, so fee i sits in row i + 1. The optional extra texts are the
        // same for each row: the first goes to RelTotalPrice, the second to RelBillDate, and a
        // missing one gives an empty cell.
        auto g = std::make_unique<vgrid::FlexGrid>();
        g->SetCols(4);
        g->SetFixedCols(0);
        g->SetRows(int(fees.size()) + 1);
        g->SetFixedRows(1);
        const QStringList keys{"BCSFMoney", "Remark", "RelTotalPrice", "RelBillDate"};
        for (int c = 0; c < 4; ++c)
            g->SetColKey(c, keys[c]);
        for (size_t i = 0; i < fees.size(); ++i) {
            const int r = int(i) + 1;
            // The row shares the clsFee with the caller's list; it is not a copy. Amount and
            // remark are also written as cell text, so cells and record agree at the start.
            mdlGridEx::SetRowRecord(g.get(), r, fees[i]);
            g->SetTextMatrix(r, 0, QString::number(fees[i]->BCSFMoney));
            g->SetTextMatrix(r, 1, fees[i]->Remark);
            g->SetTextMatrix(r, 2, extra.value(0));
            g->SetTextMatrix(r, 3, extra.value(1));
        }
        // grids keeps the ownership, so the plain pointer returned stays valid while later grids
        // are added: moving a unique_ptr does not move the grid it points to.
        grids.push_back(std::move(g));
        return grids.back().get();
    }
    // Builds a line that pays money on the order numbered rel; relType tells which kind of order
    // that is, such as 41 for XS1 or 2 for DD1.
    static FeePtr fee(const QString& rel, int relType, double money, const QString& remark = QString()) {
        auto f = std::make_shared<clsFee>();
        f->RelBillCode = rel;
        f->RelOrderType = relType;
        f->BCSFMoney = money;
        f->Remark = remark;
        f->FeeType = QStringLiteral("货款");
        return f;
    }
    // A fee bill has no material lines, hence the null grid. The assertion ends this helper alone,
    // so a failed save is reported but the calling test goes on.
    void saveFees(clsOrder& bill, const std::vector<FeePtr>& fees, const QStringList& extra = {}) {
        const mdlJxc::OrderSaveOutcome out = mdlJxc::SaveWholeOrder(bill, nullptr, feeGrid(fees, extra));
        ASSERT_TRUE(out.ok) << out.message.toStdString();
    }
};

TEST_P(OrderDerivedTest, PaidAmountsFollowTheFeeLinesThatReferenceAStockOrder) {
    clsOrder s = order(41, QStringLiteral("XS1"), QString(), QStringLiteral("W1"));
    save(s, {line(QStringLiteral("M1"), 2, 50)});
    clsOrder sales = order(2, QStringLiteral("DD1"));
    save(sales, {line(QStringLiteral("M1"), 2, 50)});
    // Queries again at each call, so the same expression can be compared after each step.
    auto paid = [&] { return number(QStringLiteral("Select YSFMoney From JXC_IOCK Where Code='XS1'")); };
    clsOrder f1 = order(81, QStringLiteral("SK1"));
    // Two lines of one bill: 30 on stock order XS1 and 5 on sales order DD1. The total cell
    // "12abc" is stored as 12 in both, and the date cell "abc", which is no date, still gives a
    // stored date.
    saveFees(f1,
             {fee(QStringLiteral("XS1"), 41, 30, QStringLiteral("首付")), fee(QStringLiteral("DD1"), 2, 5)},
             {QStringLiteral("12abc"), QStringLiteral("abc")});
    EXPECT_DOUBLE_EQ(paid(), 30);
    EXPECT_EQ(rows(QStringLiteral(
                  "Select RelTotalPrice, FeeType From JXC_SFDetail Where BillCode='SK1' Order By ID")),
              (QStringList{"12|货款", "12|货款"}));
    EXPECT_EQ(count(QStringLiteral("JXC_SFDetail"), QStringLiteral("RelBillDate Is Null")), 0);
    // The line on DD1 was saved too, but a sales order's own paid amount stays 0: the amount is
    // carried to the stock order alone.
    EXPECT_EQ(rows(QStringLiteral("Select YSFMoney From JXC_Order Where Code='DD1'")), QStringList{"0"});
    clsOrder f2 = order(81, QStringLiteral("SK2"));
    saveFees(f2, {fee(QStringLiteral("XS1"), 41, 20)});
    EXPECT_DOUBLE_EQ(paid(), 50);
    // Before this both bills count, 30 + 20 = 50; voiding the second takes its 20 off again.
    ASSERT_TRUE(mdlJxc::VoidWholeOrder(f2).ok);
    EXPECT_DOUBLE_EQ(paid(), 30);
    gSession.DBVer = 10; // old account sets count voided lines
    // The version alone changes nothing stored, so the amount is worked out again by hand: the
    // voided 20 counts once more and gives 50.
    mdlJxc::UpdateRelOrderByFee(QStringLiteral("XS1"), 81, 41, QString());
    EXPECT_DOUBLE_EQ(paid(), 50);
    gSession.DBVer = 25;
    // Rewritten without the line, and deleted: nothing is paid any more.
    saveFees(f1, {fee(QStringLiteral("DD1"), 2, 5)});
    // The first bill no longer names XS1, so the recalculation is asked for explicitly. Its 30 is
    // gone and the other bill's 20 is voided, which leaves 0.
    mdlJxc::UpdateRelOrderByFee(QStringLiteral("XS1"), 81, 41, QString());
    EXPECT_DOUBLE_EQ(paid(), 0);
    // A receipt with AutoCalcCMtlAmount passes its remark to the order's lines.
    const int before = gSettings.AutoCalcCMtlAmount;
    gSettings.AutoCalcCMtlAmount = 1;
    clsOrder f3 = order(81, QStringLiteral("SK3"));
    saveFees(f3, {fee(QStringLiteral("XS1"), 41, 20, QStringLiteral("尾款"))});
    // The setting is shared by the whole process, so it goes back as soon as the one save that
    // needs it has run.
    gSettings.AutoCalcCMtlAmount = before;
    EXPECT_EQ(rows(QStringLiteral("Select Remark, Memos From JXC_IOCKCJB Where BillCode='XS1'")),
              QStringList{"尾款|尾款"});
}

TEST_P(OrderDerivedTest, AuditingTwiceReplacesOnlyTheAdvanceBillItGenerated) {
    clsOrder so = order(2, QStringLiteral("XS2024001"));
    so.YUSFK = 500;
    ASSERT_TRUE(mdlJxc::AddOrder(so));
    // A bill entered by hand whose line names the same sales order. It must survive both audits,
    // as the generated bill is the only one to be replaced.
    clsOrder hand = order(81, QStringLiteral("SK-HAND"));
    saveFees(hand, {fee(QStringLiteral("XS2024001"), 2, 100)});
    // The second pass must replace the bill of the first: one header of 500 remains, not two, and
    // the details hold 100 from the hand-made bill and 500 from the generated one.
    for (int audit = 0; audit < 2; ++audit) {
        QString code;
        ASSERT_TRUE(mdlJxc::BuildAdvanceSFOrder(so, QStringLiteral("2024-05-07"), &code));
        EXPECT_FALSE(code.isEmpty());
    }
    // The hand-made bill does not show up here because its header carries no RelBillCode; only its
    // line refers to the order.
    EXPECT_EQ(
        rows(QStringLiteral("Select OrderType, TotalPrice, SKType, Remark, CheckFlag From JXC_SFB Where "
                            "RelBillCode='XS2024001'")),
        QStringList{"81|500|1|销售订单[XS2024001]转预收款|0"});
    EXPECT_EQ(rows(QStringLiteral("Select BCSFMoney From JXC_SFDetail Where RelBillCode='XS2024001' Order By "
                                  "BCSFMoney")),
              (QStringList{"100", "500"}));
    EXPECT_EQ(count(QStringLiteral("JXC_SFB"), QStringLiteral("Code='SK-HAND'")), 1);
    // A purchase order's advance line has no referenced date: it is stored without one.
    clsOrder po = order(1, QStringLiteral("CG1"));
    po.YUSFK = 200;
    ASSERT_TRUE(mdlJxc::AddOrder(po));
    // The bill's number is an optional result, left out here. A purchase order leads to a bill of
    // type 71 with an FKType, where the sales order above led to type 81 with an SKType.
    ASSERT_TRUE(mdlJxc::BuildAdvanceSFOrder(po, QStringLiteral("2024-05-07")));
    EXPECT_EQ(rows(QStringLiteral(
                  "Select H.OrderType, H.FKType, D.BCSFMoney From JXC_SFB H Inner Join JXC_SFDetail "
                  "D On D.BillCode=H.Code Where H.RelBillCode='CG1'")),
              QStringList{"71|1|200"});

    // Approved for good, a sales order makes its advance bill in the approval's transaction, once.
    mdlJxc::InstallStockLinks();
    clsOrder dd = order(2, QStringLiteral("XS2"));
    dd.YUSFK = 80;
    ASSERT_TRUE(mdlJxc::AddOrder(dd));
    // Approved twice, each time in a transaction of its own. The second approval must add neither
    // a bill, nor a line, nor a message, which the single row 80|80 and the message count of 1
    // check.
    for (int audit = 0; audit < 2; ++audit)
        ASSERT_TRUE(vdb::RunInTransaction(
            conn(), [&] { return mdlDoc::SaveAuthInfoOneAfter(2, "JXC_Order", int(dd.ID)); }));
    EXPECT_EQ(
        rows(QStringLiteral("Select H.TotalPrice, D.BCSFMoney From JXC_SFB H Inner Join JXC_SFDetail D On "
                            "D.BillCode=H.Code Where H.RelBillCode='XS2'")),
        QStringList{"80|80"});
    EXPECT_EQ(number(QStringLiteral("Select CheckFlag From JXC_Order Where Code='XS2'")), 1);
    EXPECT_EQ(messages().count(QStringLiteral("单据审核成功,自动产生了一张预收付款单，请注意查看！")), 1);
}

TEST_P(OrderDerivedTest, AnAdvanceBillWhoseNumberAnotherSessionTakesMeanwhileTakesTheNextOne) {
    clsOrder po = order(1, QStringLiteral("CG1"));
    po.YUSFK = 200;
    ASSERT_TRUE(mdlJxc::AddOrder(po));
    // InitOrderInfo fills all of these; the test goes on to use just preCode and format, which the
    // numbering needs.
    long grid = 0, soft = 0, inOut = 0, rel = 0;
    QString caption, preCode, format, path, rpt, day = QStringLiteral("2024-05-07");
    mdlJxc::InitOrderInfo(71, grid, caption, soft, inOut, preCode, format, rel, path, rpt);
    // The number the advance bill would get next. It is worked out before the other session
    // starts, so that this session can insert a bill under exactly this number.
    const QString taken = mdlSystem::GetNewOrderCode(71, preCode, format, day);
    ASSERT_FALSE(taken.isEmpty());
    // Another user's payment bill under that number, written under the new-key lock, not yet committed.
    vrtest::OtherSession other(*db, [&](Vollex11Conn& c) {
        // Takes the same lock the numbering works under. The build in the main session thus meets
        // a number that was free when first read but is taken once the other transaction commits.
        if (!c.LockForNewID(QStringLiteral("JXC_SFB"))) vdb::RaiseDbError(c);
        c.ExecuteOrRaise(QStringLiteral("Insert Into JXC_SFB (ID, Code, OrderType) Values (900, ?, 71)"),
                         {taken});
    });
    // Without this wait the build below could run first and take the number itself, and the clash
    // would not happen.
    other.WaitStarted();
    QString code;
    EXPECT_TRUE(mdlJxc::BuildAdvanceSFOrder(po, QStringLiteral("2024-05-07"), &code));
    // An empty text means the other session ended without an error, so its bill really holds the
    // number and the inequality below proves something.
    EXPECT_EQ(other.Finish(), QString());
    EXPECT_FALSE(code.isEmpty());
    EXPECT_NE(code, taken);
    EXPECT_EQ(count(QStringLiteral("JXC_SFB"), QStringLiteral("RelBillCode='CG1'")), 1);
}

TEST_P(OrderDerivedTest, DerivedOrdersCarryTheirSourceAndReplaceOnlyTheirOwnKind) {
    // A receipt from purchase order P: its lines reference P, which they execute.
    clsOrder p = order(1, QStringLiteral("P01"));
    p.OrderCaption = QStringLiteral("采购订单");
    vgrid::FlexGrid* pg = grid({line(QStringLiteral("M1"), 10, 5), line(QStringLiteral("M2"), 3, 5)});
    ASSERT_TRUE(mdlJxc::SaveWholeOrder(p, pg).ok);
    // Kept to show at the end that deriving orders did not rewrite the purchase order's lines
    // under new IDs.
    const QStringList pIDs = rows(QStringLiteral("Select ID From JXC_OrderCJB Order By ID"));
    // The second round must replace the first receipt. If it added another, the query below would
    // give two rows and the executed amounts would be 20 and 6 in place of 10 and 3.
    for (int round = 0; round < 2; ++round) {
        const mdlJxc::DerivedOrderOutcome out =
            mdlJxc::BuildRelOrder(p, 31, pg, QStringLiteral("2024-05-07"));
        ASSERT_TRUE(out.ok) << out.message.toStdString();
    }
    EXPECT_EQ(rows(QStringLiteral("Select OldCode, InOutType From JXC_IOCK Where OrderType=31")),
              QStringList{"P01|1"});
    EXPECT_EQ(rows(QStringLiteral("Select Distinct RelBillCode, RelOrderType, CKName From JXC_IOCKCJB")),
              QStringList{"P01|1|"});
    EXPECT_EQ(rows(QStringLiteral("Select AmountExec From JXC_OrderCJB Order By ID")),
              (QStringList{"10", "3"}));
    // Both lines are executed in full, 10 of 10 and 3 of 3, which marks the whole order as taken
    // up.
    EXPECT_EQ(number(QStringLiteral("Select FlagF From JXC_Order Where Code='P01'")), 1);
    // Two messages per round: the first tells of success, the second names the bill.
    ASSERT_EQ(messages().size(), 4);
    EXPECT_TRUE(messages()[0].startsWith(QStringLiteral("已经成功生成[")));
    EXPECT_TRUE(messages()[1].startsWith(QStringLiteral("已生成单据[")));
    EXPECT_EQ(rows(QStringLiteral("Select ID From JXC_OrderCJB Order By ID")),
              pIDs); // the window's lines keep theirs
    expectStockRowsMatchMovements();

    // A return from receipt R moves its stock back; regenerating it leaves an issue made from R.
    clsOrder r = order(31, QStringLiteral("RK1"), QStringLiteral("W1"));
    r.OrderCaption = QStringLiteral("采购收货单");
    vgrid::FlexGrid* rg = grid({line(QStringLiteral("M1"), 4, 5)});
    ASSERT_TRUE(mdlJxc::SaveWholeOrder(r, rg).ok);
    ASSERT_TRUE(mdlJxc::BuildRelOrder(r, 51, rg, QStringLiteral("2024-05-07")).ok);
    // Run twice like the receipt above, but now an issue made from the same source exists too.
    // Replacing goes by source and kind together, so the one issue stays and a single return
    // remains.
    for (int round = 0; round < 2; ++round)
        ASSERT_TRUE(mdlJxc::BuildRelOrder(r, 33, rg, QStringLiteral("2024-05-07")).ok);
    EXPECT_EQ(rows(QStringLiteral(
                  "Select OrderType, InCK, OutCK, InOutType From JXC_IOCK Where OldCode='RK1' Order By "
                  "OrderType")),
              (QStringList{"33||W1|-1", "51||W1|-1"}));
    EXPECT_EQ(rows(QStringLiteral(
                  "Select Distinct H.OrderType, D.CKName, D.IOType, D.RelOrderType From JXC_IOCKCJB D "
                  "Inner Join JXC_IOCK H On H.Code=D.BillCode Where H.OrderType=33")),
              QStringList{"33|W1|-1|31"});
    // The lines made from P01 have no warehouse, so they leave W1 alone. A return counted twice
    // would give -8.
    EXPECT_DOUBLE_EQ(stockRow(QStringLiteral("W1"), QStringLiteral("M1")),
                     -4); // received 4, issued 4, returned 4
    // The returned amount on the receipt: 4 pieces at 5, counted once although the return was made
    // twice.
    EXPECT_DOUBLE_EQ(number(QStringLiteral("Select YTMoney From JXC_IOCK Where Code='RK1'")), 20);

    // An issue from a source whose lines are all taken is refused.
    boxes.reset();
    boxes = std::make_unique<MsgBoxCapture>();
    clsOrder done = p;
    // A copy of the purchase order turned into another kind and marked as fully taken. The refusal
    // must come from that mark, since the grid still holds lines.
    done.SetOrderType(6);
    done.FlagF = 1;
    EXPECT_FALSE(mdlJxc::BuildRelOrder(done, 51, pg, QStringLiteral("2024-05-07")).ok);
    EXPECT_EQ(messages(), QStringList{"已经引用完毕，不能再生成领料出库单！"});
    expectStockRowsMatchMovements();
}

TEST_P(OrderDerivedTest, ARepairRecordsSparePartsBecomeAnIssueWhoseWarehouseIsLeftToTheUser) {
    mdlJxc::InstallStockLinks();
    vgrid::FlexGrid* parts = grid({line(QStringLiteral("M1"), 2, 30), line(QStringLiteral("M2"), 1, 8)});
    const int partID = 77;
    // Gives the window's own record an ID, to be checked afterwards: making the issue must not
    // write the new lines' IDs back into the grid it was made from.
    std::dynamic_pointer_cast<clsMtl>(mdlGridEx::RowRecordOf(parts, 1))->ID = partID;
    // Called through the link that InstallStockLinks fills, as the records code does. The
    // warehouse passed here appears neither as the issue's OutCK nor in the stock table, which the
    // checks below confirm.
    mdlLinks::Records().buildRelOrder(6003, QStringLiteral("WX9"), QStringLiteral("配件仓库"), 51, parts,
                                      QStringLiteral("2024-05-07"));
    // The issue takes the record's receiving warehouse (none): the message asks for it.
    EXPECT_EQ(rows(QStringLiteral("Select OrderType, OutCK, Remark, OldCode, InOutType From JXC_IOCK")),
              QStringList{"51||由维修单[WX9]产生|WX9|-1"});
    EXPECT_EQ(rows(QStringLiteral("Select CLCode, IOType, CKName From JXC_IOCKCJB Order By CLCode")),
              (QStringList{"M1|-1|", "M2|-1|"}));
    const QString code = scalar(QStringLiteral("Select Code From JXC_IOCK")).toString();
    ASSERT_EQ(messages().size(), 2);
    EXPECT_EQ(messages()[0],
              QStringLiteral("已经成功生成领料单，还有领料仓，领料部门，领料人等信息还未完善，请继续完善"));
    EXPECT_TRUE(messages()[1].contains(code));
    EXPECT_EQ(count(QStringLiteral("JXC_CKCJB"), QStringLiteral("CKName='配件仓库'")), 0);
    EXPECT_EQ(count(QStringLiteral("Sys_Log"), QStringLiteral("BillCode='%1'").arg(code)), 1);
    EXPECT_EQ(std::dynamic_pointer_cast<clsMtl>(mdlGridEx::RowRecordOf(parts, 1))->ID, partID);

    // With the order window installed, it opens the new order modally.
    std::vector<mdlNav::NavRecipe> opened;
    // The opener refers to the local list opened, so it is erased again before the test ends; left
    // in the shared table it would outlive that list.
    mdlLinks::Shell().navWindows[QStringLiteral("dlgOrder")] = [&](const mdlNav::NavRecipe& r, QWidget*) {
        opened.push_back(r);
        return QString();
    };
    mdlLinks::Records().buildRelOrder(6003, QStringLiteral("WX10"), QStringLiteral("配件仓库"), 51, parts,
                                      QStringLiteral("2024-05-07"));
    mdlLinks::Shell().navWindows.erase(QStringLiteral("dlgOrder"));
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_TRUE(opened[0].modal);
    // Two messages came from the first issue; the second added just one, as its window was opened.
    EXPECT_EQ(messages().size(), 3);
}

// A repair record saved with spare parts: its after-save rules make the issue through the installed
// link, once the save landed.
TEST_P(OrderDerivedTest, SavingARepairRecordWithSparePartsMakesTheIssue) {
    mdlJxc::InstallStockLinks();
    dlgInputEx w;
    w.mlngGridType = 6003;
    w.mCtrlItems = std::make_unique<ControlItems>();
    // The controls get a page of their own inside the window; being its child, the page is deleted
    // with it.
    w.mCtrlItems->SetForm(&w, new QWidget(&w));
    for (const auto& [code, text] :
         {std::pair{"WXDate", "2024-01-30"}, {"WXEndDate", "2024-01-31"}, {"WXState", "完好"},
          {"BillCode", "WX9"}, {"WXCorpType", "0"}}) {
        w.mCtrlItems->AddCtrl(CtrlType::TextBox, QString::fromLatin1(code), QString::fromLatin1(code), 0, 0,
                              1000, 300);
        w.mCtrlItems->GetItem(QString::fromLatin1(code))->SetText(QString::fromUtf8(text));
    }
    // The spare parts are present twice, as the cells Code and Amount and as the row's record;
    // both say two pieces of M1.
    vgrid::FlexGrid* g = w.grdPage;
    g->SetCols(3);
    g->SetFixedRows(1);
    g->SetRows(2);
    g->SetColKey(1, QStringLiteral("Code"));
    g->SetColKey(2, QStringLiteral("Amount"));
    g->SetTextMatrix(1, 1, QStringLiteral("M1"));
    g->SetTextMatrix(1, 2, QStringLiteral("2"));
    MtlPtr part = line(QStringLiteral("M1"), 2, 30);
    part->EditFlag = 0;
    mdlGridEx::SetRowRecord(g, 1, part);
    // Calculates inside a transaction, as during a save. No issue may come out of it yet, because
    // a save that is rolled back would otherwise leave one behind or have announced it.
    vdb::RunInTransaction(conn(), [&] { mdlDoc::CalcProp(w); });
    EXPECT_EQ(count(QStringLiteral("JXC_IOCK")), 0); // nothing before the save landed
    mdlDoc::CalcPropAfterSave(w);
    EXPECT_EQ(rows(QStringLiteral("Select OrderType, OutCK, Remark From JXC_IOCK")),
              QStringList{"51||由维修单[WX9]产生"});
    EXPECT_EQ(rows(QStringLiteral("Select CLCode, Amount, IOType, CKName From JXC_IOCKCJB")),
              QStringList{"M1|2|-1|"});
    ASSERT_FALSE(messages().isEmpty());
    EXPECT_EQ(messages()[0],
              QStringLiteral("已经成功生成领料单，还有领料仓，领料部门，领料人等信息还未完善，请继续完善"));
}

TEST_P(OrderDerivedTest, AGoodsUseReportBecomesAnIssueAndAFailedOneIsOnlyLogged) {
    // Makes a report grid from rows of code, amount and price. The texts go one column to the
    // right, since column 0 is the running number. Inside, rows means the parameter and hides the
    // fixture's query helper of that name.
    auto use = [&](std::initializer_list<std::array<const char*, 3>> rows) {
        auto* g = grid({});
        g->SetCols(4); // column 0: the running number
        g->SetColKey(0, QStringLiteral("No"));
        g->SetColKey(1, QStringLiteral("Code"));
        g->SetColKey(2, QStringLiteral("SumAmount"));
        g->SetColKey(3, QStringLiteral("AvgPrice"));
        g->SetRows(int(rows.size()) + 1);
        int r = 0;
        for (const auto& row : rows) {
            ++r;
            for (int c = 0; c < 3; ++c)
                g->SetTextMatrix(r, c + 1, QString::fromUtf8(row[size_t(c)]));
        }
        return g;
    };
    std::vector<mdlNav::NavRecipe> opened;
    // Installed before the failing run as well, so the empty list shows that no window was opened
    // for it.
    mdlLinks::Shell().navWindows[QStringLiteral("dlgOrder")] = [&](const mdlNav::NavRecipe& r, QWidget*) {
        opened.push_back(r);
        return QString();
    };
    // A cell that is no number: nothing stays, nothing opens, no message; the error is logged.
    mdlJxc::BuildLLOrderByUse(QString(), use({{"M1", "2", "5"}, {"M2", "abc", "3"}}));
    // The first line, M1, was fine, yet nothing of it may stay: the report becomes an issue as a
    // whole or not at all.
    EXPECT_EQ(count(QStringLiteral("JXC_IOCK")), 0);
    EXPECT_TRUE(messages().isEmpty()) << messages().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(opened.empty());
    EXPECT_TRUE(errorLog().contains("BuildLLOrderByUse"));
    mdlJxc::BuildLLOrderByUse(QString(), use({{"M1", "2", "5"}, {"M2", "1", "3"}}));
    mdlLinks::Shell().navWindows.erase(QStringLiteral("dlgOrder"));
    EXPECT_EQ(rows(QStringLiteral("Select OrderType, Remark, BillMan, InOutType From JXC_IOCK")),
              QStringList{"51|由货品领用产生||-1"});
    EXPECT_EQ(rows(QStringLiteral("Select CLCode, Amount, Price, IOType From JXC_IOCKCJB Order By CLCode")),
              (QStringList{"M1|2|5|-1", "M2|1|3|-1"}));
    EXPECT_EQ(opened.size(), 1u);
    EXPECT_TRUE(messages().isEmpty());
}

TEST_P(OrderDerivedTest, AFeeLineLoadsByColumnNameAndSpecialCombosTakeTheirContent) {
    clsFee f;
    f.FeeName = QStringLiteral("留着");
    // The query is made up so that each column shows one rule: BILLCODE differs in case from the
    // field's name, a null amount reads as 0, "12.5x" reads as 12.5, and FeeName is absent.
    RecordsetPtr rs = conn().OpenRecordset(QStringLiteral(
        "Select 7 As ID, 'SK1' As BILLCODE, Null As RelBillDate, Null As BCSFMoney, '12.5x' As YSFMoney"));
    ASSERT_TRUE(rs);
    f.Serial(true, *rs);
    EXPECT_EQ(f.ID, 7);
    EXPECT_EQ(f.BillCode, QStringLiteral("SK1"));
    EXPECT_TRUE(vdb::DateFromText(f.RelBillDate).isValid()); // no date reads as now
    EXPECT_EQ(f.BCSFMoney, 0);
    EXPECT_EQ(f.YSFMoney, 12.5);
    EXPECT_EQ(f.FeeName, QStringLiteral("留着")); // no column: kept
    // 3000000000 is above 2147483647, the largest 32-bit integer, so converting it raises the
    // error. It stands between the other two columns to show how far the load had got.
    rs = conn().OpenRecordset(
        QStringLiteral("Select 1 As BCSFMoney, 3000000000 As RelOrderType, 'x' As Remark"));
    ASSERT_TRUE(rs);
    f.Remark = QStringLiteral("原有");
    EXPECT_THROW(f.Serial(true, *rs), vb::VbError);
    EXPECT_EQ(f.BCSFMoney, 1);                   // the column before the failure is loaded
    EXPECT_EQ(f.Remark, QStringLiteral("原有")); // the one after it is not

    // Both session values are shared by the process and are put back at the end of the test.
    const int dft = gSession.UseDftDept;
    const QString dept = gSession.UserDept;
    gSession.UseDftDept = 1;
    gSession.UserDept = QStringLiteral("维修部");
    QComboBox box;
    box.setEditable(true);
    EXPECT_EQ(mdlJxc::IsSpecialCmbName(&box, QStringLiteral("InDepartMent")), 1);
    EXPECT_EQ(box.currentText(), QStringLiteral("维修部"));
    QComboBox kinds;
    // The result does not tell whether the box was filled: this one gets its two entries and still
    // returns 0, just like the unknown name below, which gets none. The 1 above came with the
    // default department as text.
    EXPECT_EQ(mdlJxc::IsSpecialCmbName(&kinds, QStringLiteral("ZZCXType")), 0);
    EXPECT_EQ(kinds.count(), 2);
    QComboBox other;
    EXPECT_EQ(mdlJxc::IsSpecialCmbName(&other, QStringLiteral("Customer")), 0);
    EXPECT_EQ(other.count(), 0);
    gSession.UseDftDept = dft;
    gSession.UserDept = dept;
}

TEST_P(OrderDerivedTest, TheOperationMenuOffersTheKindsCommands) {
    QToolBar bar;
    // Builds a toolbar with one existing command, runs both set-up functions for the kind, and
    // returns the menu as text: a "hidden:" prefix when the menu's button is not shown, and "-"
    // after a disabled item.
    auto menuOf = [&](long kind, long finish) {
        bar.clear();
        QAction* oper = bar.addAction(QStringLiteral("操作"));
        oper->setObjectName(QStringLiteral("Oper"));
        auto* menu = new QMenu(&bar);
        menu->addAction(QStringLiteral("执行"))->setObjectName(QStringLiteral("Exec"));
        oper->setMenu(menu);
        clsOrder o = order(kind, QStringLiteral("X"));
        // The finished mark is read from this companion object, so it has to be attached before
        // InitOperCmdsSC runs.
        o.mcSCD = std::make_shared<clsOrderCompanion>();
        o.mcSCD->FlagFinish = finish;
        mdlJxc::InitOperCmds(&bar, kind);
        mdlJxc::InitOperCmdsSC(&bar, kind, o);
        QStringList items;
        for (QAction* a : menu->actions())
            items << a->text() + (a->isEnabled() ? "" : "-");
        // QAction::isVisible() gives the action's own flag, so it can be checked although the
        // toolbar itself is not shown.
        return (oper->isVisible() ? QString() : QStringLiteral("hidden:")) + items.join(QLatin1Char(','));
    };
    EXPECT_EQ(menuOf(6, 0), QStringLiteral("hidden:执行,生成领料出库单,生成采购订单"));
    EXPECT_EQ(menuOf(3, 0), QStringLiteral("hidden:执行"));
    // The one kind here whose menu loses the 执行 command it started with; the others add to it.
    EXPECT_EQ(menuOf(4701, 0), QStringLiteral("完工处理,反完工处理"));
    // The production items stay enabled although picking them does nothing; the finished mark
    // switches the five items of a work order.
    EXPECT_EQ(menuOf(4702, 1),
              QStringLiteral(
                  "执行,选择计划单,生产领料单-,生成退料单-,生成验收单-,完工处理-,反完工处理,检查加工单"));
    EXPECT_EQ(menuOf(4702, 0),
              QStringLiteral(
                  "执行,选择计划单,生产领料单,生成退料单,生成验收单,完工处理,反完工处理-,检查加工单"));
    EXPECT_EQ(menuOf(53, 0), QStringLiteral("hidden:执行,选择验收单"));
    EXPECT_EQ(menuOf(4704, 0), QStringLiteral("执行,选择加工单,检查验收单"));
    // Maps a menu key to the order type it makes; a key that derives no order gives 0.
    EXPECT_EQ(mdlJxc::DerivedTargetOfKey(QStringLiteral("BuildCGTHD")), 33);
    EXPECT_EQ(mdlJxc::DerivedTargetOfKey(QStringLiteral("finishwork")), 0);
}

// Each operation, failed at its 1st, 2nd … statement, leaves the database as it was; the run that
// meets no failure lands. A failed read that the numbering passes over may let a run land: the data
// are then made again and the next statement is tried.
TEST_P(OrderDerivedTest, AFailureAtAnyStatementOfAnOperationLeavesNothing) {
    gParms.THAutoCalcDD = 1;
    clsOrder p, r, xs;
    // Restores the starting point: a purchase order for 10 with an advance of 50, a receipt of 6
    // of them into W1, and a sale of 1. The orders are assigned anew too, because the operations
    // below need the objects that belong to the rows just written.
    auto setUpOrders = [&] {
        for (const char* table : {"JXC_IOCK", "JXC_IOCKCJB", "JXC_Order", "JXC_OrderCJB", "JXC_SFB",
                                  "JXC_SFDetail", "JXC_CKCJB", "Sys_Log"})
            exec(QStringLiteral("Delete From %1").arg(QLatin1String(table)));
        p = order(1, QStringLiteral("P01"));
        p.YUSFK = 50;
        save(p, {line(QStringLiteral("M1"), 10, 5)});
        r = order(31, QStringLiteral("RK1"), QStringLiteral("W1"));
        save(r, {line(QStringLiteral("M1"), 6, 5, -1, QStringLiteral("P01"), 1)});
        xs = order(41, QStringLiteral("XS1"), QString(), QStringLiteral("W1"));
        save(xs, {line(QStringLiteral("M1"), 1, 9)});
    };
    struct Path {
        const char* name;
        std::function<bool()> run;
    };
    // Each operation runs many times, once per failing statement, and returns true when it landed.
    // Those that save, void or delete make their order inside the function or work on a copy, so
    // what a failed try left in the object does not reach the next one.
    const std::vector<Path> paths{
        {"new return",
         [&] {
             // One line returns goods of receipt RK1 and the other has no source, so both ways
             // through a line are tried.
             clsOrder t = order(33, QStringLiteral("TH1"), QString(), QStringLiteral("W1"));
             return mdlJxc::SaveWholeOrder(
                        t, grid({line(QStringLiteral("M1"), 2, 5, -1, QStringLiteral("RK1"), 31),
                                 line(QStringLiteral("M2"), 1, 5)}))
                 .ok;
         }},
        {"edited receipt",
         [&] {
             // Changes amount and price together, 6 at 5 to 9 at 4, so stock and the source
             // order's executed amount have to follow.
             clsOrder e = r;
             return mdlJxc::SaveWholeOrder(
                        e, grid({line(QStringLiteral("M1"), 9, 4, -1, QStringLiteral("P01"), 1)}))
                 .ok;
         }},
        {"fee bill",
         [&] {
             clsOrder f = order(81, QStringLiteral("SK1"));
             return mdlJxc::SaveWholeOrder(f, nullptr, feeGrid({fee(QStringLiteral("XS1"), 41, 9)})).ok;
         }},
        {"advance bill", [&] { return mdlJxc::BuildAdvanceSFOrder(p, QStringLiteral("2024-05-07")); }},
        {"derived return",
         [&] {
             return mdlJxc::BuildRelOrder(r, 33, grid({line(QStringLiteral("M1"), 1, 5)}),
                                          QStringLiteral("2024-05-07"))
                 .ok;
         }},
        {"void",
         [&] {
             clsOrder v = r;
             return mdlJxc::VoidWholeOrder(v).ok;
         }},
        {"delete",
         [&] {
             clsOrder d = xs;
             return mdlJxc::DeleteWholeOrder(d).ok;
         }},
    };
    for (const Path& path : paths) {
        SCOPED_TRACE(path.name);
        // The path before this one ended with a run that landed, so the data are made afresh for
        // each path and the comparison starts from its own snapshot.
        ASSERT_NO_FATAL_FAILURE(setUpOrders());
        QString before = snapshot();
        // Runs the operation again and again with the failure one statement further on. After a
        // refused run the tables must equal the snapshot. After a run that landed in spite of a
        // failed read, the changed data are legitimate, so orders and snapshot are renewed; before
        // is captured by reference, and the later comparisons use the new one.
        const int failed = vrtest::FailEachStatementInTurn(
            conn(), {.op = path.run,
                     .afterFailure = [&](int) { ASSERT_EQ(snapshot(), before); },
                     .afterPassedOver =
                         [&](int) {
                             expectStockRowsMatchMovements();
                             ASSERT_NO_FATAL_FAILURE(setUpOrders());
                             before = snapshot();
                         }});
        expectStockRowsMatchMovements();
        // Guards against a hollow pass: at least five tries must really have failed, and the final
        // run must have changed the database.
        EXPECT_GE(failed, 5);
        EXPECT_NE(snapshot(), before);
    }
}

// Comes after the last TEST_P of the suite; without an instantiation none of these bodies would
// run.
VR_INSTANTIATE_DB_TEST(OrderDerivedTest);

} // namespace
