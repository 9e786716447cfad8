// The order window as a user meets it: every shipped kind opens from its configuration row, stored
// orders load with their lines, state and lock, and the window keeps its options per user, on both
// engines.
#include "order_form_fixture.h"
#include "data/grid_tree.h"
#include "forms/field_values.h"
#include "stock/order_fee.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QToolBar>

namespace {

using ordertest::OrderFormTest;

// Walks the configuration rows and opens a new order of each kind, so a kind added to OrderList is
// covered without touching this test.
TEST_P(OrderFormTest, EveryShippedKindOpensWithANewNumberItsHeaderAndItsLineGrid) {
    auto rs = cfg().OpenRecordset(QStringLiteral("Select ID, Caption, ChildGridType From OrderList Order By ID"));
    ASSERT_TRUE(rs);
    int kinds = 0;
    for (; !rs->EOF_(); rs->MoveNext(), ++kinds) {
        const long id = long(rs->Value(0).toLongLong());
        const long child = long(rs->Value(2).toLongLong());
        SCOPED_TRACE(id);
        auto w = open(id);
        ASSERT_TRUE(w);
        EXPECT_EQ(w->windowTitle(), rs->Value(1).toString());
        EXPECT_FALSE(w->txtCode->text().isEmpty());
        ASSERT_TRUE(w->CtrlItems());
        EXPECT_TRUE(w->CtrlItems()->GetItem(QStringLiteral("Remark")));
        // A new order starts without lines, so the grid has nothing but its fixed rows.
        EXPECT_EQ(w->grdPage->Rows(), w->grdPage->FixedRows());
        // A kind with a child grid type has a line grid and a side grid; one with 0 hides the
        // property bar and reports detail type 0. Remark must be at column 1 or later, as column 0
        // holds the running number.
        if (child != 0) {
            EXPECT_GE(w->grdPage->ColIndex(QStringLiteral("Remark")), 1);
            // Kind 9 is the approval order, whose side grid lists approval steps and therefore has
            // a type of its own.
            EXPECT_EQ(w->DetailGridType(), id == 9 ? 92 : 90);
            EXPECT_GE(w->grdDetail->Cols(), 3);
        } else {
            EXPECT_TRUE(w->tbrProp->isHidden());
            EXPECT_EQ(w->DetailGridType(), 0);
        }
        // Filling in the defaults must not count as an edit, or closing an untouched window would
        // ask whether to save.
        EXPECT_FALSE(w->IsChanged());
        w->close();
    }
    // Guards the loop itself: with an empty or shortened OrderList the checks above would pass
    // without having tested much.
    EXPECT_GE(kinds, 50);
    EXPECT_EQ(boxes().Count(), 0) << boxes().LastPrompt().toStdString();
}

// Covers both ways a row can be unusable, missing altogether or present with a Null BusinessType.
// Either way Init must return false after exactly one box that names the kind's number.
TEST_P(OrderFormTest, AKindWithoutAUsableRowIsRefusedWithAMessageInsteadOfActingAsKindZero) {
    const struct {
        const char* fault;
        long kind;
    } cases[] = {{"Delete From OrderList Where ID=51", 51}, {"Update OrderList Set BusinessType=Null Where ID=52", 52}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault);
        // Each fault hits a kind of its own, so the second case is not refused because of the
        // first.
        execCfg(QString::fromLatin1(c.fault));
        boxes().Clear();
        dlgOrder w;
        EXPECT_FALSE(w.Init(nullptr, c.kind));
        EXPECT_EQ(boxes().Count(), 1);
        EXPECT_TRUE(boxes().LastPrompt().contains(QString::number(c.kind)));
    }
}

// Kind 51 has a row in both sets of tables with different captions and fields, so the title and
// the field found tell which set was read: version 13 takes OrderList and OrderField, version 14
// takes DBTblList and DBTblField.
TEST_P(OrderFormTest, KindRowsAndHeaderLayoutsComeFromTheTablesOfTheConfigurationVersion) {
    execCfg(QStringLiteral("Insert Into DBTblList (ID, OrderType, GridType, ChildGridType, Caption, BusinessType, "
                           "InOutType, PreCode, Format, RowHeight, ColWidth, lblWidth) "
                           "Values (51, 51, 51, 19, '领料（新版）', 1, -1, 'LX', 'yyyymmdd-0000', 300, 2000, 1000)"));
    execCfg(QStringLiteral("Insert Into DBTblField (GridType, ObjID, Row, Col, Code, Title, Style, RowCount, ColCount) "
                           "Values (51, 51, 1, 2, 'ProjName', '项目', 0, 1, 1)"));
    const struct {
        int version;
        const char *kindTable, *fieldTable, *caption, *field;
    } cases[] = {{13, "OrderList", "OrderField", "领料", "OutCK"}, {14, "DBTblList", "DBTblField", "领料（新版）", "ProjName"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        // Has to be set before the window opens, since the tables are chosen by it while the kind
        // is loaded.
        gSession.SysDBVer = c.version;
        auto w = open(51);
        ASSERT_TRUE(w);
        EXPECT_EQ(w->KindTable(), QLatin1String(c.kindTable));
        EXPECT_EQ(w->ListFieldTable(), QLatin1String(c.fieldTable));
        EXPECT_EQ(w->windowTitle(), QString::fromUtf8(c.caption));
        ASSERT_TRUE(w->CtrlItems());
        EXPECT_TRUE(w->CtrlItems()->GetItem(QString::fromLatin1(c.field)));
        w->close();
    }
}

// Init resets the modes, so a view mode set beforehand reads 0 afterwards. OperType 5 then turns
// approval mode on, and a second Init of the same window with OperType 3 must turn it off again.
TEST_P(OrderFormTest, ModesSetBeforeInitAreLostAndAnApprovalOrderOpensInApprovalMode) {
    dlgOrder w;
    w.SetSeeMode(1);
    auto approval = orderOf(1, QStringLiteral("CD-X"));
    approval->OperType = 5;
    ASSERT_TRUE(w.Init(approval, 1));
    EXPECT_EQ(w.SeeMode(), 0);
    EXPECT_EQ(w.AuthMode(), 1);
    auto edit = orderOf(1, QStringLiteral("CD-Y"));
    edit->OperType = 3;
    ASSERT_TRUE(w.Init(edit, 1));
    EXPECT_EQ(w.AuthMode(), 0);
    w.show();
    EXPECT_FALSE(w.IsLocked());
    EXPECT_FALSE(w.windowTitle().contains(QStringLiteral("模式")));
    // The number was not stored: a new order of the kind begun for the same partner.
    EXPECT_NE(w.Order()->Code, QStringLiteral("CD-Y"));
}

// An audited order (check 1) and an approval order whose status is 办理审结 are locked, and view mode
// locks any order. Execution alone does not lock: check 0 with FlagE 1 reads 未审核[已执行] and stays
// editable. FlagE -1 replaces the whole label by 作废, and FlagF drives the reference label
// independently.
TEST_P(OrderFormTest, StateLabelAndLockFollowTheOrderAndTheViewMode) {
    const struct {
        long kind;
        int check, flagE, flagF;
        const char* authStatus;
        long seeMode;
        const char* label;
        bool locked;
        const char* refLabel;
    } cases[] = {
        {31, 0, 0, 0, "", 0, "未审核", false, "未引用"},
        {31, 1, 0, 1, "", 0, "已审核", true, "已被引用"},
        {31, 1, 2, 0, "", 0, "已审核[已执行]", true, "未引用"},
        {31, 0, 1, 0, "", 0, "未审核[已执行]", false, "未引用"},
        {31, 1, -1, 0, "", 0, "作废", true, "未引用"},
        {9, 0, 0, 0, "办理审结", 0, "未审核", true, "未引用"},
        {9, 0, 0, 0, "等待办理", 0, "未审核", false, "未引用"},
        {31, 0, 0, 0, "", 1, "未审核", true, "未引用"},
    };
    // Serves as row ID and as part of the code (S1 to S8), so the stored headers of the cases
    // never collide.
    int id = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(++id);
        const QString code = QStringLiteral("S%1").arg(id);
        storeHeader(c.kind, code, id, c.check, c.flagE, c.flagF, QString::fromUtf8(c.authStatus));
        auto w = open(c.kind, orderOf(c.kind, code), c.seeMode);
        ASSERT_TRUE(w);
        EXPECT_EQ(w->lblFlag->text(), QString::fromUtf8(c.label));
        EXPECT_EQ(w->lblFlagF->text(), QString::fromUtf8(c.refLabel));
        EXPECT_EQ(w->IsLocked(), c.locked);
        // The line grid takes 2 for editable and 0 for locked.
        EXPECT_EQ(w->grdPage->Editable(), c.locked ? 0 : 2);
        ControlItem* remark = w->CtrlItems()->GetItem(QStringLiteral("Remark"));
        ASSERT_TRUE(remark);
        // For a locked order both sides are false whatever Enabled() returns, so this asks just
        // that an unlocked order leaves the field enabled.
        EXPECT_EQ(remark->Enabled() && !c.locked, !c.locked);
        EXPECT_EQ(w->txtCode->text(), code);
        if (c.flagE == -1) {
            EXPECT_EQ(w->lblFlag->palette().color(QPalette::WindowText), QColor(255, 0, 0));
        }
        if (c.seeMode == 1) {
            EXPECT_TRUE(w->windowTitle().endsWith(QStringLiteral("[查看模式]")));
        }
        w->close();
    }
    // A member-consumption order shows no audit state.
    storeHeader(46, QStringLiteral("HY1"), 99);
    auto member = open(46, orderOf(46, QStringLiteral("HY1")));
    EXPECT_TRUE(member->lblFlag->isHidden());
}

// The order code contains a quote, which must survive every query the window builds from it. The
// line with ID 1 has order number 2, so the expected M1, M2 shows sorting by OrderNo and not by
// ID.
TEST_P(OrderFormTest, StockLinesLoadInTheirOrderWithTheirTotals) {
    storeHeader(31, QStringLiteral("RK'01"), 1);
    for (auto [id, no, code, amount, price] :
         {std::tuple{1, 2, "M2", 3.0, 5.0}, {2, 1, "M1", 2.0, 10.0}})
        exec(QStringLiteral("Insert Into JXC_IOCKCJB (ID, BillCode, OrderNo, CLCode, CLName, Amount, OriginPrice, "
                            "CJPrice, Agio, IOType) Values (?, 'RK''01', ?, ?, '货品', ?, ?, ?, 1, 1)"),
             {id, no, QString::fromLatin1(code), amount, price, price});
    auto w = open(31, orderOf(31, QStringLiteral("RK'01")));
    ASSERT_TRUE(w);
    EXPECT_EQ(column(w->grdPage, "CLCode"), (QStringList{QStringLiteral("M1"), QStringLiteral("M2")}));
    // Type 1 stands for goods lines, whose row objects are clsMtl; the payment test below sees
    // type 2 with clsFee.
    EXPECT_EQ(w->PropType(), 1);
    for (int r = w->grdPage->FixedRows(); r < w->grdPage->Rows(); ++r)
        EXPECT_TRUE(std::dynamic_pointer_cast<clsMtl>(mdlGridEx::RowRecordOf(w->grdPage, r)));
    // 2 × 10 + 3 × 5 = 35.
    EXPECT_EQ(w->grdSum->TextMatrix(0, w->grdSum->ColIndex(QStringLiteral("SumP"))), QStringLiteral("35"));
    // Unit prices are not added up: their sum would be 15, but the totals cell shows 0.
    EXPECT_EQ(w->grdSum->TextMatrix(0, w->grdSum->ColIndex(QStringLiteral("Price"))), QStringLiteral("0"));
}

// A stored order opened in the window: each line's cells (running number, prices, discount, amounts,
// a returned line marked), the totals and the current row; the views hear of the lines together, so
// what they are told does not grow with the order's lines.
TEST_P(OrderFormTest, AStoredOrderOpensWithItsLinesCellsAndTotalsToldToTheViewsAtOnce) {
    // Stores an order with the two special lines M1 and M2 and fills up to the wanted count with
    // M3. Line IDs start at id × 1000 + 1, so RK2 uses 2001 and 2002 while RK3 uses 3001 to 3300.
    auto store = [&](const QString& code, int id, int lines) {
        storeHeader(31, code, id);
        exec(QStringLiteral("Insert Into JXC_IOCKCJB (ID, BillCode, OrderNo, CLCode, CLName, Unit, Amount, "
                            "OriginPrice, CJPrice, Agio, Cess, IOType) Values (?, ?, 1, 'M1', '钢板', '张', 2, 10, "
                            "9, 0.9, 13, 1), (?, ?, 2, 'M2', '螺母', '个', -3, 2.5, 2.5, 1, 0, 1)"),
             {id * 1000 + 1, code, id * 1000 + 2, code});
        for (int i = 3; i <= lines; ++i)
            exec(QStringLiteral("Insert Into JXC_IOCKCJB (ID, BillCode, OrderNo, CLCode, CLName, Unit, Amount, "
                                "OriginPrice, CJPrice, Agio, IOType) Values (?, ?, ?, 'M3', '垫片', '个', 1, 0.5, 0.5, "
                                "1, 1)"),
                 {id * 1000 + i, code, i});
    };
    // The signals the line grid's model sends while the window opens the order.
    struct Told {
        int changed = 0, inserted = 0;
    };
    // Connects the counters between Init and show(), so that they catch what the model sends while
    // the lines are loaded. Returns null when Init refuses.
    auto opened = [&](const QString& code, Told& told) {
        auto w = std::make_unique<dlgOrder>();
        if (!w->Init(orderOf(31, code), 31, 0, 0, QStringLiteral("请核对"))) return std::unique_ptr<dlgOrder>();
        QObject::connect(w->grdPage->model(), &QAbstractItemModel::dataChanged, w->grdPage, [&] { ++told.changed; });
        QObject::connect(w->grdPage->model(), &QAbstractItemModel::rowsInserted, w->grdPage, [&] { ++told.inserted; });
        w->show();
        return w;
    };
    store(QStringLiteral("RK2"), 2, 2);
    store(QStringLiteral("RK3"), 3, 300);
    // Declared before the windows and so destroyed after them, because the connected lambdas hold
    // references to these counters.
    Told few, many;
    auto small = opened(QStringLiteral("RK2"), few);
    auto w = opened(QStringLiteral("RK3"), many);
    ASSERT_TRUE(small && w);
    // One signal per line would make the counts of 300 and 2 lines differ by 298; equal counts
    // mean the loading is reported as a whole.
    EXPECT_EQ(many.changed, few.changed);
    EXPECT_EQ(many.inserted, few.inserted);

    vgrid::FlexGrid* g = w->grdPage;
    ASSERT_EQ(g->Rows() - g->FixedRows(), 300);
    auto firstTwo = [&](const char* key) { return column(g, key).mid(0, 2); };
    EXPECT_EQ(firstTwo("CLCode"), QStringList({"M1", "M2"}));
    EXPECT_EQ(firstTwo("Amount"), QStringList({"2", "-3"}));
    EXPECT_EQ(firstTwo("OriginPrice"), QStringList({"10", "2.5"}));
    EXPECT_EQ(firstTwo("Price"), QStringList({"10.17", "2.5"})); // with its tax
    EXPECT_EQ(firstTwo("Agio"), QStringList({"0.9", "1"}));
    // The first line is 9 plus 13 percent tax = 10.17, times 2 = 20.34; the returned line is -3 ×
    // 2.5 = -7.5 and stays negative.
    EXPECT_EQ(firstTwo("SumP"), QStringList({"20.34", "-7.5"}));
    EXPECT_EQ(column(g, "SumP").last(), "0.5");
    QStringList numbers, shown;
    // Column 0 must count from 1 without a gap through all 300 lines.
    for (int r = g->FixedRows(); r < g->Rows(); ++r) {
        shown << g->TextMatrix(r, 0);
        numbers << QString::number(r - g->FixedRows() + 1);
    }
    EXPECT_EQ(shown, numbers);
    // The returned line is marked; the others are marked as not yet saved.
    const int first = g->FixedRows();
    EXPECT_EQ(g->Cell(vgrid::CellSetting::BackColor, first + 1, 0).toLongLong(), mdlMtl::kReturnedColour);
    EXPECT_EQ(g->Cell(vgrid::CellSetting::BackColor, first, 0).toLongLong(), mdlMtl::kUnsavedColour);
    // 2 - 3 + 298 lines of 1 = 297. The amount below is 20.34 - 7.5 + 298 × 0.5 = 161.84, so
    // returned goods reduce both totals.
    EXPECT_EQ(w->grdSum->TextMatrix(0, w->grdSum->ColIndex(QStringLiteral("Amount"))), QStringLiteral("297"));
    EXPECT_EQ(w->grdSum->TextMatrix(0, w->grdSum->ColIndex(QStringLiteral("SumP"))), QStringLiteral("161.84"));
}

// A transfer stores an outgoing and an incoming row under each order number, so its four rows must
// come up as two lines. An assembly stores its product as a row like the parts, told apart by
// IsZZCX = 1; that row belongs in the header fields and not in the grid.
TEST_P(OrderFormTest, ATransferShowsEachLineOnceAndAnAssemblyShowsItsProductInTheHeader) {
    storeHeader(57, QStringLiteral("DB1"), 1);
    for (auto [id, no, io] : {std::tuple{1, 1, -1}, {2, 1, 1}, {3, 2, -1}, {4, 2, 1}})
        exec(QStringLiteral("Insert Into JXC_IOCKCJB (ID, BillCode, OrderNo, CLCode, Amount, IOType) "
                            "Values (?, 'DB1', ?, ?, 1, ?)"),
             {id, no, QStringLiteral("M%1").arg(no), io});
    auto transfer = open(57, orderOf(57, QStringLiteral("DB1")));
    EXPECT_EQ(column(transfer->grdPage, "CLCode"), (QStringList{QStringLiteral("M1"), QStringLiteral("M2")}));

    storeHeader(58, QStringLiteral("ZZ1"), 2);
    exec(QStringLiteral("Insert Into JXC_IOCKCJB (ID, BillCode, OrderNo, CLCode, CLName, Unit, Amount, Price, IsZZCX) "
                        "Values (10, 'ZZ1', 1, 'P1', '成品', '台', 2, 30, 1), (11, 'ZZ1', 2, 'C1', '部件', '个', 4, 0, 0)"));
    auto assembly = open(58, orderOf(58, QStringLiteral("ZZ1")));
    EXPECT_EQ(column(assembly->grdPage, "CLCode"), QStringList{QStringLiteral("C1")});
    EXPECT_EQ(fieldText(*assembly, "CLCode"), QStringLiteral("P1"));
    EXPECT_EQ(fieldText(*assembly, "CLName"), QStringLiteral("成品"));
    EXPECT_EQ(fieldText(*assembly, "Amount"), QStringLiteral("2"));
    EXPECT_EQ(fieldText(*assembly, "Price"), QStringLiteral("30"));
    // The product's price is shown but the user can't type into it.
    EXPECT_FALSE(assembly->CtrlItems()->GetItem(QStringLiteral("Price"))->Enabled());
}

// Lines stored out of order, two to an order number, show by number and then as they were added (by
// ID), each with the bill it came from.
TEST_P(OrderFormTest, AStoredOrdersLinesOfOneNumberShowInTheOrderTheyWereAddedWithTheirRelatedBill) {
    // The IDs are mixed on purpose: number 1 has IDs 13 and 14, number 2 has 11 and 15, stored as
    // 15, 13, 11, 14. Sorting by ID alone would put M11 first, and insertion order would put M15
    // first.
    storeHeader(31, QStringLiteral("RK7"), 7);
    for (auto [id, no, rel] : {std::tuple{15, 2, 44}, {13, 1, 41}, {11, 2, 42}, {14, 1, 43}})
        exec(QStringLiteral("Insert Into JXC_IOCKCJB (ID, BillCode, OrderNo, CLCode, Amount, IOType, RelBillCode, "
                            "RelBillDate, RelOrderType) Values (?, 'RK7', ?, ?, 1, 1, ?, '2024-03-05', ?)"),
             {id, no, QStringLiteral("M%1").arg(id), QStringLiteral("CG%1").arg(rel), rel});
    auto w = open(31, orderOf(31, QStringLiteral("RK7")));
    ASSERT_TRUE(w);
    EXPECT_EQ(column(w->grdPage, "CLCode"), QStringList({"M13", "M14", "M11", "M15"}));
    QStringList related;
    // Reads the related bill from the line objects and not from cells, since the bill's code, kind
    // and date must travel with the right line after sorting.
    for (int r = w->grdPage->FixedRows(); r < w->grdPage->Rows(); ++r) {
        const auto line = std::dynamic_pointer_cast<clsMtl>(mdlGridEx::RowRecordOf(w->grdPage, r));
        ASSERT_TRUE(line);
        related << QStringLiteral("%1 %2 %3").arg(line->RelBillCode).arg(line->RelOrderType).arg(
                       mdlControl::ParseDateValue(line->RelBillDate).date().toString(Qt::ISODate));
    }
    EXPECT_EQ(related, QStringList({"CG41 41 2024-03-05", "CG43 43 2024-03-05", "CG42 42 2024-03-05",
                                    "CG44 44 2024-03-05"}));
    EXPECT_EQ(boxes().Count(), 0);
}

// Adds a configured column PayNote to the payment grid that the detail table does not have.
// Loading must leave its cells empty and show no box, while the other columns fill as usual.
TEST_P(OrderFormTest, APaymentLoadsItsFeeLinesAndAColumnTheTableLacksStaysEmpty) {
    execCfg(QStringLiteral("Insert Into GridDisp (GridType, OrderNo, Key, Caption, Name, Width, DataType) "
                           "Values (8, 99, 'PayNote', '附注', '附注', 900, 8)"));
    storeHeader(71, QStringLiteral("FK1"), 1);
    exec(QStringLiteral("Insert Into JXC_SFDetail (ID, BillCode, OrderNo, RelBillCode, RelOrderType, BCSFMoney, Remark) "
                        "Values (1, 'FK1', 1, 'RK1', 31, 600, '首付'), (2, 'FK1', 2, 'RK2', 31, 400, '')"));
    auto w = open(71, orderOf(71, QStringLiteral("FK1")));
    ASSERT_TRUE(w);
    EXPECT_EQ(w->PropType(), 2);
    EXPECT_EQ(column(w->grdPage, "BCSFMoney"), (QStringList{QStringLiteral("600"), QStringLiteral("400")}));
    EXPECT_EQ(column(w->grdPage, "PayNote"), (QStringList{QString(), QString()}));
    // The typed object behind the row must hold the same values as the cells, with the amount as a
    // number.
    auto fee = std::dynamic_pointer_cast<clsFee>(mdlGridEx::RowRecordOf(w->grdPage, w->grdPage->FixedRows()));
    ASSERT_TRUE(fee);
    EXPECT_EQ(fee->BCSFMoney, 600);
    EXPECT_EQ(fee->RelOrderType, 31);
    EXPECT_EQ(fee->Remark, QStringLiteral("首付"));
    EXPECT_EQ(boxes().Count(), 0);
}

TEST_P(OrderFormTest, AnApprovalOrderShowsItsStepsInTheSideGridAndOffersTheAuthButton) {
    storeHeader(9, QStringLiteral("SP1"), 7);
    // Gives the header its flow. The step stored next names kind 9, flow 3 and order ID 7, and
    // these three tie it to this order.
    exec(QStringLiteral("Update JXC_Order Set FlowID=3 Where ID=7"));
    exec(QStringLiteral("Insert Into OA_AuthStep (ID, DBID, FlowID, ObjID, AuthMan, AuthCont, AuthResult) "
                        "Values (1, 9, 3, 7, '王五', '同意', '通过')"));
    auto w = open(9, orderOf(9, QStringLiteral("SP1")));
    ASSERT_TRUE(w);
    EXPECT_EQ(w->DetailGridType(), 92);
    EXPECT_TRUE(w->ToolButton(QStringLiteral("Auth"))->isVisible());
    EXPECT_EQ(column(w->grdDetail, "AuthMan"), QStringList{QStringLiteral("王五")});
    EXPECT_EQ(column(w->grdDetail, "AuthCont"), QStringList{QStringLiteral("同意")});
}

// The number of a new order contains its date, so choosing another day must give a new number, in
// the box and in the order object alike. A stored order keeps its number and its BillDate when the
// picker is moved.
TEST_P(OrderFormTest, ANewDateRenumbersANewOrderButNotAStoredOne) {
    auto w = open(51);
    ASSERT_TRUE(w);
    const QString first = w->txtCode->text();
    w->dtpDate->setDate(QDate(2024, 1, 2));
    EXPECT_NE(w->txtCode->text(), first);
    EXPECT_TRUE(w->txtCode->text().contains(QStringLiteral("20240102"))) << w->txtCode->text().toStdString();
    EXPECT_EQ(w->Order()->Code, w->txtCode->text());

    storeHeader(51, QStringLiteral("LL-OLD"), 5);
    auto stored = open(51, orderOf(51, QStringLiteral("LL-OLD")));
    stored->dtpDate->setDate(QDate(2023, 3, 4));
    EXPECT_EQ(stored->txtCode->text(), QStringLiteral("LL-OLD"));
    EXPECT_EQ(stored->Order()->BillDate, QStringLiteral("2024-05-07 10:00:00"));
}

// The picker writes each chosen day straight into the cell. Two days are chosen so that Esc has to
// return to the text from before the edit, 2024-01-01, and not just to the previous pick,
// 2024-02-05.
TEST_P(OrderFormTest, EscInTheGridDatePickerPutsBackTheTextBeforeTheEdit) {
    auto w = open(1);
    ASSERT_TRUE(w);
    clsMtl m;
    m.Code = QStringLiteral("M1");
    // The date cell needs a line to belong to; the inserted goods take the first row below the
    // fixed ones.
    w->InsertMtl(m);
    const int row = w->grdPage->FixedRows();
    const int col = w->grdPage->ColIndex(QStringLiteral("XQDate"));
    ASSERT_GE(col, 1);
    w->grdPage->SetTextMatrix(row, col, QStringLiteral("2024-01-01"));
    w->StartDateEdit(row, col);
    ASSERT_TRUE(w->dtPick->isVisible());
    for (int day : {5, 9}) {
        w->dtPick->setDate(QDate(2024, 2, day));
        EXPECT_EQ(w->grdPage->TextMatrix(row, col), QStringLiteral("2024-02-0%1").arg(day));
    }
    QTest::keyClick(w->dtPick, Qt::Key_Escape);
    EXPECT_FALSE(w->dtPick->isVisible());
    EXPECT_EQ(w->grdPage->TextMatrix(row, col), QStringLiteral("2024-01-01"));
}

// Scanned codes stand one per row in the side grid, and the goods line must carry their sum. Both
// a direct call and a quantity typed in the side grid are tried.
TEST_P(OrderFormTest, ScannedQuantitiesAddUpIntoTheirGoodsLine) {
    auto w = open(31);
    ASSERT_TRUE(w);
    // The side grid of scanned codes shows with the barcode input.
    w->chkShowFZInPut->click();
    w->chkBarCodeMode->click();
    for (const char* code : {"M1", "M2"}) {
        clsMtl m;
        m.Code = QString::fromLatin1(code);
        m.Amount = 1;
        w->InsertMtl(m);
    }
    // A row that shows goods but carries no line object.
    const int bare = w->grdPage->Rows();
    w->grdPage->SetRows(bare + 1);
    w->grdPage->SetTextMatrix(bare, w->grdPage->ColIndex(QStringLiteral("CLCode")), QStringLiteral("M9"));
    vgrid::FlexGrid* d = w->grdDetail;
    const int code = d->ColIndex(QStringLiteral("CLCode")), amount = d->ColIndex(QStringLiteral("Amount"));
    ASSERT_GE(code, 0);
    ASSERT_GE(amount, 0);
    // M1 is scanned twice, 2 and 3, so its line must come to 5; M9 belongs to the row without a
    // line object.
    for (auto [c, a] : {std::pair{"M1", "2"}, {"M1", "3"}, {"M2", "1"}, {"M9", "6"}}) {
        const int r = d->Rows();
        d->SetRows(r + 1);
        d->SetTextMatrix(r, code, QString::fromLatin1(c));
        d->SetTextMatrix(r, amount, QString::fromLatin1(a));
    }
    // Uses the row's object without a null check, so it may be called for the two inserted goods
    // but not for the bare row.
    auto amountOf = [&](int row) {
        return std::dynamic_pointer_cast<clsMtl>(mdlGridEx::RowRecordOf(w->grdPage, row))->Amount;
    };
    const int first = w->grdPage->FixedRows();
    w->UpdateMtlAmountByDetail(QStringLiteral("M1"));
    // The sum replaces the line's quantity of 1 from the insertion; adding to it would give 6.
    EXPECT_EQ(amountOf(first), 5);
    // A typed quantity is kept as its plain number and the line follows.
    d->SetRow(d->FixedRows());
    d->SetCol(amount);
    d->EditCell();
    auto* edit = qobject_cast<QLineEdit*>(d->EditWindow());
    // The grid's edit window may be the line edit itself or a widget that contains it, so both are
    // tried.
    if (!edit && d->EditWindow()) edit = d->EditWindow()->findChild<QLineEdit*>();
    ASSERT_TRUE(edit);
    edit->setText(QStringLiteral("4.00"));
    QTest::keyClick(edit, Qt::Key_Return);
    // Lets work that was posted by the edit run before the results are read.
    QApplication::processEvents();
    EXPECT_EQ(d->TextMatrix(d->FixedRows(), amount), QStringLiteral("4"));
    // 4 typed plus the 3 of the second M1 row; the line of M2 must stay at 1.
    EXPECT_EQ(amountOf(first), 7);
    EXPECT_EQ(amountOf(first + 1), 1);
    // The goods row without a line object is left alone.
    w->UpdateMtlAmountByDetail(QStringLiteral("M9"));
    EXPECT_FALSE(mdlGridEx::RowRecordOf(w->grdPage, bare));
    EXPECT_EQ(amountOf(first + 1), 1);
}

// Answering no closes without storing, while yes stores the order and keeps the window open on it.
// In mode 2 no question comes at all, so the queued yes must have no effect and nothing is stored.
TEST_P(OrderFormTest, ClosingAnEditedOrderAsksToSaveAndYesKeepsTheWindowOnTheSavedOrder) {
    const struct {
        long seeMode;
        int answer;
        bool asked, stays;
        int stored;
    } cases[] = {{0, vbNo, true, false, 0}, {0, vbYes, true, true, 1}, {2, vbYes, false, false, 0}};
    // The warehouse and the goods named on the order below get rows in their own tables, for the
    // case that saves it.
    exec(QStringLiteral("Insert Into JXC_CK (ID, Code, Name, OrderNo) Values (91, '91', '原料库', 1)"));
    exec(QStringLiteral("Insert Into Pub_CJB (ID, Code, Name) Values (1, 'M1', '货品')"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        // Each case counts orders with the same remark, so those of the case before have to go
        // first.
        exec(QStringLiteral("Delete From JXC_IOCK"));
        auto w = open(31, nullptr, c.seeMode);
        ASSERT_TRUE(w);
        QList<qint64> saved; // what the list that opened the window is told
        w->SetSavedHandler([&saved](qint64 id) { saved << id; });
        w->CtrlItems()->GetItem(QStringLiteral("InCK"))->SetText(QStringLiteral("原料库"));
        w->CtrlItems()->GetItem(QStringLiteral("Vender"))->SetText(QStringLiteral("供应商甲"));
        clsMtl goods;
        goods.Code = QStringLiteral("M1");
        goods.name = QStringLiteral("货品");
        goods.Amount = 1;
        w->InsertMtl(goods);
        ControlItem* remark = w->CtrlItems()->GetItem(QStringLiteral("Remark"));
        ASSERT_TRUE(remark);
        remark->SetText(QStringLiteral("月度领料"));
        ASSERT_TRUE(w->IsChanged());
        boxes().Clear();
        // The box is answered from this queue while close() runs, so the answer must be waiting
        // beforehand.
        boxes().Queue({c.answer});
        w->close();
        // The count is tested first because front() must not be called on an empty list.
        EXPECT_EQ(boxes().Count() > 0 && boxes().Messages().front().prompt == QStringLiteral("单据已经改变，是否保存当前单据?"),
                  c.asked);
        EXPECT_EQ(w->isVisible(), c.stays);
        const int stored = conn().Scalar(QStringLiteral("Select Count(*) From JXC_IOCK Where Remark='月度领料'")).toInt();
        EXPECT_EQ(stored, c.stored) << boxes().LastPrompt().toStdString();
        // The handler must hear of a save exactly once, and of a refused or skipped one not at
        // all.
        EXPECT_EQ(saved.size(), c.stored);
        if (c.stored) {
            EXPECT_EQ(saved.value(0),
                      conn().Scalar(QStringLiteral("Select ID From JXC_IOCK Where Remark='月度领料'")).toLongLong());
        }
        if (c.stays) {
            // After the save the window reports result 1 and counts as unchanged, so the second
            // close goes through without asking.
            EXPECT_EQ(w->mRet, 1);
            EXPECT_FALSE(w->IsChanged());
            boxes().Clear();
            w->close();
            EXPECT_EQ(boxes().Count(), 0);
            EXPECT_FALSE(w->isVisible());
        }
    }
}

// Changes options in a window of kind 31, then opens kinds 31 and 51. The code display and the
// input mode must come back for 31 alone, while the separator and the size entry box reach 51 as
// well.
TEST_P(OrderFormTest, OptionsAreKeptPerKindRowAndTheSeparatorAndSizeEntryForAllKinds) {
    EXPECT_EQ(open(31)->SettingKey(QStringLiteral("ShowCode")), QStringLiteral("dlgOrderShowCode31"));
    {
        // The block closes and destroys this window before the next one opens, so the later
        // windows read what was stored and share nothing with this one.
        auto w = open(31);
        // A first start reads the defaults.
        EXPECT_TRUE(w->chkShowCode->isChecked());
        EXPECT_FALSE(w->chkShowFZInPut->isChecked());
        EXPECT_EQ(w->cmbSep->currentText(), QStringLiteral("Tab键"));
        EXPECT_TRUE(w->optInputMode[0]->isChecked());
        w->chkShowCode->click();
        w->chkPrintOrder->setChecked(true);
        w->optInputMode[1]->click();
        w->cmbSep->setCurrentIndex(1);
        w->chkGCLInPutType->setChecked(false);
        w->close();
    }
    auto again = open(31);
    EXPECT_FALSE(again->chkShowCode->isChecked());
    EXPECT_TRUE(again->optInputMode[1]->isChecked());
    EXPECT_FALSE(again->chkPrintOrder->isChecked()); // stored, but not read back
    // This key is built from the control's name, chkPrintOrder, unlike the ShowCode key above,
    // which has no chk in it.
    EXPECT_EQ(mdlReg::GetRegSetting(QStringLiteral("dlgOrderchkPrintOrder31")).toString(), QStringLiteral("1"));
    auto other = open(51);
    EXPECT_TRUE(other->chkShowCode->isChecked());
    EXPECT_TRUE(other->optInputMode[0]->isChecked());
    EXPECT_EQ(other->cmbSep->currentText(), QStringLiteral("逗号"));
    EXPECT_FALSE(other->chkGCLInPutType->isChecked());
}

// Each key is made of dlgOrder, the pane's name and the kind, here 31. The query sorts by name, so
// the list can be compared as a whole, and a further stored pane would fail it.
TEST_P(OrderFormTest, PaneSizesAreStoredUnderTheWindowsPaneNames) {
    {
        auto w = open(31);
        // Both boxes are ticked so that the side pane is shown and has a size to store.
        w->chkShowFZInPut->setChecked(true);
        w->chkBarCodeMode->setChecked(true);
        w->close();
    }
    auto rs = cfg().OpenRecordset(QStringLiteral("Select Name From RegPostion Where Name Like 'dlgOrderelc%' Order By Name"));
    ASSERT_TRUE(rs);
    QStringList names;
    for (; !rs->EOF_(); rs->MoveNext()) names << rs->Value(0).toString();
    EXPECT_EQ(names, (QStringList{QStringLiteral("dlgOrderelcGrid31"), QStringLiteral("dlgOrderelcRight31")}));
}

// Leaves the window at a different height in mode 0 and in mode 1, then reopens it in three modes.
// Mode 2 was never resized but must open at 750, which shows that it shares the placement of mode
// 1, while the 790 of mode 0 stays untouched.
TEST_P(OrderFormTest, ViewAndFindModesKeepAPlacementOfTheirOwn) {
    const struct {
        long seeMode;
        QSize size;
    } placed[] = {{0, QSize(900, 790)}, {1, QSize(900, 750)}};
    for (const auto& p : placed) {
        auto w = open(31, nullptr, p.seeMode);
        w->resize(p.size);
        w->close();
    }
    const std::pair<long, QSize> reopened[] = {{0, QSize(900, 790)}, {1, QSize(900, 750)}, {2, QSize(900, 750)}};
    for (const auto& [seeMode, size] : reopened) {
        auto w = open(31, nullptr, seeMode);
        // The window is as high as it was left in its own mode (its width is the screen's here).
        EXPECT_NEAR(w->height(), size.height(), 2) << seeMode;
    }
}

TEST_P(OrderFormTest, EveryButtonAnswersAndExitCloses) {
    auto w = open(51);
    // The reference button opens the related-orders picker.
    QString opened;
    // Takes the place of running the dialog, which would otherwise wait for a user; the name is
    // enough to tell which one was to open.
    mdlLinks::Records().runModal = [&](QDialog& d) { opened = d.objectName(); };
    w->ToolButton(QStringLiteral("relorder"))->trigger();
    EXPECT_EQ(opened, QStringLiteral("dlgRelOrder"));
    w->ToolButton(QStringLiteral("Exit"))->trigger();
    EXPECT_FALSE(w->isVisible());
}

// Widths pass from the line grid to the totals grid, while scrolling is tried the other way, from
// the totals to the lines. The grid's signals are emitted by hand in place of a user's drag.
TEST_P(OrderFormTest, TotalsGridsFollowTheirGridsAndF3GoesToTheBarcodeBox) {
    auto w = open(31);
    const int col = w->grdPage->ColIndex(QStringLiteral("SumP"));
    ASSERT_GT(col, 0);
    // Kept to show later that widening column 0 of the line grid by 500 does not reach the totals
    // grid.
    const int first = w->grdSum->ColWidth(0);
    w->grdPage->SetColWidth(col, 2345);
    emit w->grdPage->AfterUserResize(0, col);
    EXPECT_EQ(w->grdSum->ColWidth(col), 2345);
    w->grdPage->SetColWidth(0, first + 500);
    emit w->grdPage->AfterUserResize(0, 0);
    EXPECT_EQ(w->grdSum->ColWidth(0), first); // the first column is not followed
    emit w->grdSum->AfterScroll(0, 0, 0, 3);
    EXPECT_EQ(w->grdPage->LeftCol(), 3);

    w->activateWindow();
    w->txtBarCode->setText(QStringLiteral("6901234"));
    // F3 must also empty the box, so that the next scan does not run into the old code.
    QTest::keyClick(w.get(), Qt::Key_F3);
    EXPECT_TRUE(w->txtBarCode->text().isEmpty());
    w->SetInputFocus(7); // any other command changes nothing
    EXPECT_TRUE(w->isVisible());
}

// The side grid's branches load what their placeholder stands for when opened: the sub-groups of a
// group that has them, the goods of a group without.
TEST_P(OrderFormTest, AnOpenedBranchOfTheSideGridLoadsItsSubGroupsOrItsGoods) {
    // Group 901 has the sub-group 902, whose goods are 933; group 903 has no sub-groups but the
    // goods 931 and 932. The two groups opened below thus take the two different ways of loading.
    exec(QStringLiteral("Insert Into Pub_CJGroup (ID, ParentID, OrderNo, Code, Name) Values "
                        "(901, 0, 1, 'G1', '原料'), (902, 901, 1, 'G2', '钢材'), (903, 0, 2, 'G3', '辅料')"));
    exec(QStringLiteral("Insert Into Pub_CJB (ID, GroupID, OrderNo, Code, Name) Values "
                        "(931, 903, 1, 'M31', '焊丝'), (932, 903, 2, 'M32', '砂轮'), (933, 902, 1, 'M33', '角钢')"));
    auto w = open(1);
    ASSERT_TRUE(w);
    vgrid::FlexGrid* g = w->grdLeft;
    mdlGridEx::LoadGridIndex(g, conn(), QStringLiteral("Pub_CJGroup"));
    // Finds a row by the ID kept as its row data, or gives -1. Groups and goods share this search,
    // so their IDs must not overlap. Loading a branch shifts the rows, so the position is looked
    // up anew each time.
    auto rowOf = [g](qint64 id) {
        for (int r = g->FixedRows(); r < g->Rows(); ++r)
            if (g->RowData(r).toLongLong() == id) return r;
        return -1;
    };
    ASSERT_GE(rowOf(901), 0);
    // Before anything is opened, a sub-group must not be in the grid yet, otherwise its arrival
    // would prove nothing.
    ASSERT_EQ(rowOf(902), -1);
    emit g->AfterCollapse(rowOf(901), vgrid::Collapse::Expanded);
    EXPECT_GE(rowOf(902), 0) << "the sub-group arrives";
    EXPECT_EQ(rowOf(933), -1) << "a group with sub-groups lists no goods of its own yet";
    const int before = g->Rows();
    emit g->AfterCollapse(rowOf(903), vgrid::Collapse::Collapsed);
    EXPECT_EQ(g->Rows(), before) << "closing loads nothing";
    emit g->AfterCollapse(rowOf(903), vgrid::Collapse::Expanded);
    EXPECT_GE(rowOf(931), 0);
    EXPECT_GE(rowOf(932), 0);
    const int loaded = g->Rows();
    // Opening it a second time must find the placeholder gone, or the goods would be listed twice.
    emit g->AfterCollapse(rowOf(903), vgrid::Collapse::Expanded);
    EXPECT_EQ(g->Rows(), loaded) << "a loaded branch loads nothing again";
}

// A TEST_P suite runs nothing without an instantiation. This one covers OrderFormTest itself; a
// fixture derived from it, such as the one of the print tests, needs its own.
VR_INSTANTIATE_DB_TEST(OrderFormTest);

} // namespace

