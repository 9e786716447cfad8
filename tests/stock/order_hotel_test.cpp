// Room, table and hand-tag bills in the order window, driven as a user on both engines: opening
// one and two places, booking, adding consumption, deposits, the check-out with its refusals and
// its kinds of payment, joining and splitting bills, the room change, counter and expense bills.
// Every save lands whole or not at all, and two windows never open one place twice.
#include "order_form_fixture.h"

#include "core/core_links.h"
#include "core/settings_store.h"
#include "data/data_links.h"
#include "data/dlg_input.h"
#include "data/grid_load.h"
#include "data/grid_totals.h"
#include "data/material_line.h"
#include "forms/control_item.h"
#include "platform/db/db_driver.h"
#include "records/records_links.h"
#include "security/password_hash.h"
#include "stock/hotel/cls_hotel.h"
#include "stock/hotel/jf_set.h"
#include "stock/hotel/mdl_hotel.h"
#include "stock/order_form/order_hotel_bill.h"
#include "support/fail_each_statement.h"

#include <QDir>
#include <QFile>
#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

// Texts readable in failure messages.
[[maybe_unused]] static void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

namespace {

using ordertest::OrderFormTest;

// The place grid, the line grid and the place list of the consumption kinds.
constexpr int kPlaceGrid = 99101, kLineGrid = 99102, kLeftGrid = 99103;

// Fixture for the bills on rooms, tables and hand tags. A test picks the variant in gSoftID,
// describes its window with grid and kind, reads a place with place, opens it with openKD and
// saves with clickOK. Afterwards mRet is 1 for a finished save and 2 for one that was refused or
// failed, and the tables are read to see what was written.
class OrderHotelTest : public OrderFormTest {
protected:
    // Held for the life of the fixture because SetUp puts its own password check into these shared
    // links.
    mdlLinks::KeepLinks<DataLinks> keepData{mdlLinks::Data()};
    std::array<QString, 11> keptJF;
    int keptSoft = 0;

    void SetUp() override {
        OrderFormTest::SetUp();
        // When the base has skipped or failed there is no account set to seed, so nothing below
        // may run.
        if (IsSkipped() & HasFatalFailure()) return;
        // The settings and the variant are global and the tests change both, so the values found
        // here are kept for TearDown.
        keptJF = gJFSet;
        keptSoft = gSoftID;
        mdlOrderForm::InstallHotelBill();
        // Uses the real comparison with a stored hash, which the member card with a password needs
        // at the check-out.
        mdlLinks::Data().verifyPassword = [](const QString& stored, const QString& typed) {
            return mdlPassword::VerifyPassword(stored, typed);
        };
        grid(kPlaceGrid, {"Code", "Name", "GroupName", "Agio", "OriginPrice", "Price", "HourJF"});
        grid(kLineGrid, {"CLCode", "CLName", "Amount", "CJPrice", "SumP", "BillCode"});
        grid(kLeftGrid, {"ID", "ParentID", "Code", "Name", "BillCode", "State"});
        // Rooms of two types, hand tags, tables.
        exec(QStringLiteral(
            "Insert Into Hotel_Group (ID, ParentID, Name) Values (1, 0, '标准间'), (2, 0, '套房')"));
        // Many expected numbers come from these rows. A01 and A02 are of one type at 200 a day and
        // 50 an hour, B01 is of the other type, and only A01 asks for a deposit, 300. The ID 11 of
        // A01 is the ParentID that joined places get.
        exec(QStringLiteral(
            "Insert Into Hotel (ID, Code, Name, ObjID, OrderNo, State, ParentID, PriceDay, PriceHour, "
            "PriceYJ, MinConsume) Values (11, 'A01', '一号', 1, 1, 0, 0, 200, 50, 300, 0), "
            "(12, 'A02', '二号', 1, 2, 0, 0, 200, 50, 0, 0), (13, 'B01', '套一', 2, 3, 0, 0, 500, 90, "
            "0, 0)"));
        exec(QStringLiteral("Insert Into YL_SPGroup (ID, ParentID, Name) Values (1, 0, '手牌')"));
        exec(QStringLiteral(
            "Insert Into YL_SP (ID, Code, Name, ObjID, OrderNo, State, ParentID, PriceHour) Values "
            "(21, 'S01', '手牌1', 1, 1, 0, 0, 30), (22, 'S02', '手牌2', 1, 2, 0, 0, 30)"));
        // The table has no hourly price, and no test here expects a charge for it.
        exec(QStringLiteral(
            "Insert Into VR_Table (ID, Code, Name, ObjID, OrderNo, State, ParentID, PriceHour) Values "
            "(31, 'T01', '一桌', 1, 1, 0, 0, 0)"));
    }
    void TearDown() override {
        // Follow-up windows close themselves; they are gone before the account set is.
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<dlgOrder*>(top); d && d->testAttribute(Qt::WA_DeleteOnClose)) d->close();
        // Windows that delete themselves on closing do so through a posted event, and no event
        // loop runs here to deliver it. Sending it by hand makes sure they are gone before the
        // base takes the database away.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        gJFSet = keptJF;
        gSoftID = keptSoft;
        // Lets go of the shared bill so that the next test does not start with this one's.
        mdlOrderForm::KDBill().reset();
        OrderFormTest::TearDown();
    }

    // Writes one grid layout: a row for the grid and a row for each column, in the order given.
    // The key also serves as caption and field name, so a column is found later under the same
    // word that fills it.
    void grid(int type, std::initializer_list<const char*> keys) {
        execCfg(
            QStringLiteral(
                "Insert Into GridList (GridType, SoftID, FixRows, FrozenCols, RowHeight, WordWrap, TblName, "
                "ChineseName) Values (?, 0, 1, 1, 300, 0, '', '消费')"),
            {type});
        int n = 0;
        for (const char* k : keys)
            execCfg(QStringLiteral(
                        "Insert Into GridDisp (GridType, OrderNo, Key, Caption, Name, Width, DataType) "
                        "Values (?, ?, ?, ?, ?, 900, 8)"),
                    {type, ++n, QString::fromLatin1(k), QString::fromLatin1(k), QString::fromLatin1(k)});
    }
    // A consumption kind: its tables, its grids and a header of text boxes.
    void kind(int id, const QString& table, const QString& prop, const QString& places, int childGrid,
              std::initializer_list<const char*> fields) {
        // The tables decide what the window works on: the place view goes to TableGroupEx, the
        // header's table to TableName and the lines' table to TableProp. Each kind shares the
        // place list kLeftGrid, while the line grid is the caller's choice.
        execCfg(QStringLiteral(
                    "Insert Into OrderList (ID, OrderType, GridType, ChildGridType, Caption, Name, SoftID, "
                    "BusinessType, InOutType, RelGridType, PreCode, Format, TableGroup, TableGroupEx, "
                    "TableName, TableProp, Rows, Cols, RowHeight, ColWidth, lblWidth, SpaceColWidth, "
                    "SpaceRowHeight) Values (?, ?, 0, ?, '消费', '消费', 106, 0, 0, ?, 'XF', "
                    "'yyyymmdd-0000', 'Pub_CJGroup', ?, ?, ?, 3, 4, 300, 2000, 1000, 150, 80)"),
                {id, id, childGrid, QString::number(kLeftGrid), places, table, prop});
        int col = 0;
        for (const char* f : fields) {
            // Four fields to a row, in every second column. The 4th field lands in row 1, column 8
            // and the 5th in row 2, column 2. The ID is the kind's number times 100 plus the
            // position, so the third field of kind 2102 is 210203.
            ++col;
            execCfg(
                QStringLiteral(
                    "Insert Into OrderField (ID, GridType, OrderType, ObjID, Row, Col, Code, Title, "
                    "Field, Style, RowCount, ColCount, HasButton, CmbStyle, IsLocked, NotNull, "
                    "DataFormat, DataType) Values (?, 0, ?, ?, ?, ?, ?, ?, ?, 0, 1, 1, 0, 0, 0, 0, 0, 0)"),
                {id * 100 + col, id, id, 1 + (col - 1) / 4, 2 * ((col - 1) % 4) + 2, QString::fromLatin1(f),
                 QString::fromLatin1(f), QStringLiteral("@") + QString::fromLatin1(f)});
        }
    }
    // The place as the room-status window hands it over.
    std::shared_ptr<clsHotel> place(const QString& code, const QString& view = QStringLiteral("v_Hotel")) {
        // Reads the place as it is at this moment, so a test seeds bills and states first and
        // calls this afterwards. The view differs by sort of place: v_Hotel for rooms, v_YL_SP for
        // hand tags, VR_Table for tables. An unknown code is recorded as a failure and gives null.
        auto rs = conn().OpenRecordsetP(
            QStringLiteral("Select * From ") + view + QStringLiteral(" Where Code=?"), {code});
        if (!rs || rs->EOF_()) {
            ADD_FAILURE() << "no place " << code.toStdString();
            return nullptr;
        }
        auto h = std::make_shared<clsHotel>();
        h->Serial(true, *rs);
        return h;
    }
    // The kind and the message number go together by the kind's last two digits: 02 opens a bill
    // with 1162, 01 books with 1163, 03 adds consumption with 1164, 04 is the deposit with 1165,
    // 05 the check-out with 1166 and 10 the room change with 1171.
    std::unique_ptr<dlgOrder> openKD(std::shared_ptr<clsHotel> bill, int kindID, long msg) {
        auto w = std::make_unique<dlgOrder>();
        w->InitEx(bill, kindID);
        w->SetMsgID(msg);
        w->show();
        // Lets the events that showing the window has queued run before a test looks at it.
        QApplication::processEvents();
        return w;
    }
    static void clickOK(dlgOrder& w) {
        // Found by its key and not by its caption, which changes with the kind: 结账 at the
        // check-out, 开始结账 on a counter bill.
        QAction* ok = w.ToolButton(QStringLiteral("OK"));
        ASSERT_TRUE(ok);
        ok->trigger();
        QApplication::processEvents();
    }
    // A new line typed into the window's line grid.
    static void addLine(dlgOrder& w, const QString& code, const QString& name, double amount, double price) {
        // Builds the line's record and hands it to the grid as a new last row. Both prices are set
        // to the same value, so the line has no discount. Nothing reaches the database until the
        // window is saved.
        auto line = std::make_shared<clsMtl>();
        line->Code = code;
        line->name = name;
        line->Amount = amount;
        line->SetOriginPrice(price);
        line->SetCJPrice(price);
        // Row numbers start at 0, so the count before growing is the number of the new row.
        const int row = w.grdPage->Rows();
        w.grdPage->SetRows(row + 1);
        mdlMtl::UpdateMtlToGrid(w.grdPage, line, row);
    }
    static void setField(dlgOrder& w, const char* field, const QString& text) {
        // Sets the text without any key, so the field's Enter rule is not triggered this way. What
        // a test then sees in the tables is what the save itself read from the header.
        ControlItem* item = w.CtrlItems() ? w.CtrlItems()->GetItem(QString::fromLatin1(field)) : nullptr;
        ASSERT_TRUE(item) << field;
        item->SetText(text);
    }
    QString one(const QString& sql, const QVariantList& params = {}) {
        // Everything is read as text, so several columns joined with '|' can be checked in one
        // comparison.
        return conn().Scalar(sql, params).toString();
    }
    QByteArray errorLog() const {
        QFile f(folder->bin + QStringLiteral("/Log/ErrorOper.log"));
        // A log that cannot be opened reads as empty, so a test that looks for an entry fails
        // there in the normal way.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    int count(const QString& table) { return one(QStringLiteral("Select Count(*) From ") + table).toInt(); }
    QString placeState(const QString& table, const QString& code) {
        // Gives state, bill, main place's ID and main place's code. "1|KD1|0|" is a place in use
        // on bill KD1 that is joined to nothing; "1||11|A01" is in use, without a bill number, and
        // joined to A01.
        return one(QStringLiteral("Select State & '|' & BillCode & '|' & ParentID & '|' & "
                                  "ParentCode From ") +
                       table + QStringLiteral(" Where Code=?"),
                   {code});
    }
    // What a save may change, to compare before and after a refused or failed save.
    QString snapshot() {
        // Holds the row counts of the bill tables, the state of the three rooms and the totals of
        // member M1. A changed value inside a bill or a line does not show here, so tests that
        // care about one query it themselves.
        QStringList out;
        for (const char* t : {"Hotel_BKKD", "Hotel_XFMX", "Hotel_YJGL", "Hotel_SFB", "Hotel_Order"})
            out << QString::number(count(QString::fromLatin1(t)));
        for (const char* c : {"A01", "A02", "B01"})
            out << placeState(QStringLiteral("Hotel"), QString::fromLatin1(c));
        out << one(QStringLiteral("Select TotalJE & '|' & TotalXF From Member Where Code='M1'"));
        return out.join(QLatin1Char(';'));
    }
    // Fails the 1st, 2nd, ... statement of the save of a freshly opened window until a save runs
    // without reaching the failure. A failure leaves the database as it was and is reported; one
    // the save may pass over (a read it can do without) still leaves the whole save.
    void eachStatementFails(const std::function<std::unique_ptr<dlgOrder>()>& open,
                            const std::function<void()>& reset, const std::function<void()>& whole) {
        // Kept outside the steps because one step opens the window, the next saves it and a third
        // looks at it after the failure.
        std::unique_ptr<dlgOrder> w;
        QString before;
        const int failures = vrtest::FailEachStatementInTurn(
            conn(), {.prepare =
                         [&] {
                             // The order counts. The old window goes before its rows are deleted,
                             // the tables are put back before the new window reads them, and the
                             // snapshot comes after opening, because opening can itself write, as
                             // the top-up line at the check-out does.
                             w.reset();
                             reset();
                             w = open();
                             ASSERT_TRUE(w);
                             before = snapshot();
                             boxes().Clear();
                         },
                     .op =
                         [&] {
                             clickOK(*w);
                             return w->mRet == 1;
                         },
                     .afterFailure =
                         [&](int) {
                             // The save is one unit: whichever statement failed, the counts, room
                             // states and member totals must be those from before it.
                             EXPECT_EQ(snapshot(), before);
                             // Logged only: no box after the failure.
                             for (const MsgBoxRequest& m : boxes().Messages())
                                 EXPECT_FALSE(m.prompt.startsWith(QStringLiteral("保存失败")))
                                     << m.prompt.toStdString();
                             EXPECT_FALSE(w->IsSaved());
                         },
                     .afterPassedOver = [&](int) { whole(); }});
        // The last run meets no failure and must leave the complete result.
        whole();
        // At least six failures must have been met. Without this the test would also pass if the
        // save had stopped early and hardly any statement had been tried.
        EXPECT_GT(failures, 5);
    }
    // An open bill on A01 with two lines (tea 2 x 15, fruit 1 x 40) and a deposit of 100.
    void openBillOnA01(const QString& billCode = QStringLiteral("KD1")) {
        // The amounts agree with each other: 2 x 15 and 1 x 40 make the 70 stored on the bill, and
        // the deposit of 100 stands both on the bill and in Hotel_YJGL. The IDs are fixed, so a
        // test that calls this again empties the tables first.
        exec(QStringLiteral("Update Hotel Set State=1, BillCode=? Where Code='A01'"), {billCode});
        exec(QStringLiteral(
                 "Insert Into Hotel_BKKD (ID, BillCode, Code, GroupName, RZState, YJMoney, TotalPrice, "
                 "TotalSumHK, BillDate, BeginDate, IsHotel) Values (1, ?, 'A01', '标准间', '正在消费', 100, "
                 "70, 70, '2024-05-07 10:00:00', '2024-05-07 10:00:00', 1)"),
             {billCode});
        exec(QStringLiteral(
                 "Insert Into Hotel_XFMX (ID, OrderNo, BillCode, Code, CLCode, CLName, Amount, CJPrice, "
                 "OriginPrice, Price, SumP, Agio, IsRoom, MtlType, StopJS) Values (1, 1, ?, 'C1', 'C1', "
                 "'茶', 2, 15, 15, 15, 30, 1, 0, 0, 0), (2, 2, ?, 'C2', 'C2', '果盘', 1, 40, 40, 40, 40, "
                 "1, 0, 0, 0)"),
             {billCode, billCode});
        exec(QStringLiteral(
                 "Insert Into Hotel_YJGL (ID, BillCode, RelBillCode, TotalPrice) Values (1, 'YJ1', ?, 100)"),
             {billCode});
    }
};

// Variants 21 and 22 give the same answer whatever the flag says. For 24 the flag changes the
// table only, YL_Hotel or Hotel, and for 106 it changes the word as well, from 手牌 to 房间.
TEST_P(OrderHotelTest, ThePlaceWordAndTableFollowTheVariantAndTheRoomFlag) {
    struct Case {
        int soft, isHotel;
        const char *word, *table;
    } cases[] = {
        {21, 0, "房间", "Hotel"},    {21, 1, "房间", "Hotel"},    {22, 0, "餐桌", "VR_Table"},
        {22, 1, "餐桌", "VR_Table"}, {24, 0, "房间", "YL_Hotel"}, {24, 1, "房间", "Hotel"},
        {26, 0, "手牌", "YL_SP"},    {29, 1, "房间", "Hotel"},    {106, 0, "手牌", "YL_SP"},
        {106, 1, "房间", "Hotel"},
    };
    for (const Case& c : cases) {
        QString word, table;
        mdlOrderForm::PlaceOfVariant(c.soft, c.isHotel, word, table);
        // Word and table are joined so that one comparison covers both and a failure prints the
        // pair.
        EXPECT_EQ(word + QLatin1Char('|') + table,
                  QString::fromUtf8(c.word) + QLatin1Char('|') + QString::fromLatin1(c.table))
            << c.soft << "/" << c.isHotel;
    }
}

// The same room opened under different variants shows what depends on the variant: 21 takes the
// day price of 200 and the others the hourly 50, and the follow-up box is missing for 21 and 106.
TEST_P(OrderHotelTest, OpeningABillSetsTheWindowUpByVariant) {
    kind(2102, QStringLiteral("Hotel_BKKD"), QStringLiteral("Hotel_XFMX"), QStringLiteral("v_Hotel"),
         kPlaceGrid, {"Code", "YJMoney", "Customer"});
    kind(2602, QStringLiteral("Hotel_BKKD"), QStringLiteral("Hotel_XFMX"), QStringLiteral("v_YL_SP"),
         kPlaceGrid, {"Code", "YJMoney", "Customer"});
    struct Case {
        int soft, kindID;
        const char *code, *view;
        int isHotel;
        const char* flag;
        bool relOper; // the follow-up box is offered
        double deposit, price;
    } cases[] = {
        {21, 2102, "A01", "v_Hotel", 1, "房间号：A01", false, 300, 200}, // by the day
        {22, 2102, "A01", "v_Hotel", 1, "餐桌号：A01", true, 300, 50},
        {24, 2102, "A01", "v_Hotel", 1, "房间号：A01", true, 300, 50},
        {26, 2602, "S01", "v_YL_SP", 0, "手牌号：S01", true, 0, 30},
        {29, 2102, "A01", "v_Hotel", 1, "房间号：A01", true, 300, 50},
        {106, 2602, "S01", "v_YL_SP", 0, "手牌号：S01", false, 0, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.soft);
        gSoftID = c.soft;
        auto bill = place(QString::fromLatin1(c.code), QString::fromLatin1(c.view));
        ASSERT_TRUE(bill);
        // Each case sets the flag itself, in the way the caller of the window would, whatever the
        // place's row says.
        bill->IsHotel = c.isHotel;
        auto w = openKD(bill, c.kindID, 1162);
        EXPECT_EQ(w->lblFlag->text(), QString::fromUtf8(c.flag));
        EXPECT_EQ(w->chkRelOper->isVisibleTo(w.get()), c.relOper);
        // Where the follow-up box is offered, following up is also the starting value.
        EXPECT_EQ(w->mlngRelOper, c.relOper ? 1 : 0);
        EXPECT_TRUE(w->chkPrintOrder->isVisibleTo(w.get()));
        EXPECT_EQ(w->PropType(), 3);
        // The number is drawn when the window opens, before anything is saved, and the code box
        // shows the same one.
        EXPECT_FALSE(w->Hotel()->BillCode.isEmpty());
        EXPECT_EQ(w->txtCode->text(), w->Hotel()->BillCode);
        EXPECT_EQ(w->txtBillMan->text(), QStringLiteral("张三"));
        EXPECT_EQ(w->Hotel()->YJMoney, c.deposit);
        EXPECT_EQ(w->Hotel()->Price, c.price);
        // The place the window was opened for is already the first row of the grid.
        EXPECT_EQ(column(w->grdPage, "Code"), QStringList{QString::fromLatin1(c.code)});
    }
}

TEST_P(OrderHotelTest, OpeningOneAndTwoPlacesGivesEachItsBillAndJoinsTheSecond) {
    gSoftID = 21;
    kind(2102, QStringLiteral("Hotel_BKKD"), QStringLiteral("Hotel_XFMX"), QStringLiteral("v_Hotel"),
         kPlaceGrid, {"Code", "YJMoney", "Customer"});
    auto w = openKD(place(QStringLiteral("A01")), 2102, 1162);
    // A second room moved into the grid, charged by the hour.
    mdlHotel::LoadHotelInfo(w->grdPage, conn(), QStringLiteral("Select * From v_Hotel Where Code=?"),
                            {QStringLiteral("A02")});
    ASSERT_EQ(w->grdPage->Rows() - w->grdPage->FixedRows(), 2);
    // Only the last row, A02, is switched to hourly. A01 stays on the day price, so the two rows
    // must end as two different sorts of fee line.
    w->grdPage->SetTextMatrix(w->grdPage->Rows() - 1, w->grdPage->ColIndex(QStringLiteral("HourJF")),
                              QStringLiteral("True"));
    setField(*w, "Customer", QStringLiteral("王先生"));
    clickOK(*w);
    EXPECT_EQ(w->mRet, 1) << boxes().LastPrompt().toStdString();
    const QString a = one(QStringLiteral("Select BillCode From Hotel_BKKD Where Code='A01'"));
    const QString b = one(QStringLiteral("Select BillCode From Hotel_BKKD Where Code='A02'"));
    EXPECT_FALSE(a.isEmpty());
    EXPECT_FALSE(b.isEmpty());
    EXPECT_NE(a, b);
    // Both rooms are in use on bills of their own. The first stays independent, and the second
    // points to it with ID 11 and code A01.
    EXPECT_EQ(placeState(QStringLiteral("Hotel"), QStringLiteral("A01")), QStringLiteral("1|%1|0|").arg(a));
    EXPECT_EQ(placeState(QStringLiteral("Hotel"), QStringLiteral("A02")),
              QStringLiteral("1|%1|11|A01").arg(b));
    EXPECT_EQ(one(QStringLiteral("Select RZState & '|' & OrderCaption & '|' & Customer & '|' & YJMoney From "
                                 "Hotel_BKKD Where Code='A01'")),
              QStringLiteral("正在消费|消费|王先生|300"));
    // The deposit of 300 belongs to the first bill. The second room's bill gets none.
    EXPECT_EQ(one(QStringLiteral("Select YJMoney From Hotel_BKKD Where Code='A02'")).toDouble(), 0);
    // The day-price room gets a line of type 6 marked as a room line. The hourly one below is
    // named 钟点房 instead.
    EXPECT_EQ(
        one(QStringLiteral("Select CLName & '|' & IsRoom & '|' & MtlType From Hotel_XFMX Where BillCode=?"),
            {a}),
        QStringLiteral("主房间费|1|6"));
    EXPECT_EQ(one(QStringLiteral("Select CLName From Hotel_XFMX Where BillCode=?"), {b}),
              QStringLiteral("钟点房"));
    // The money on the bill also has to stand in the deposit table, under the first room's bill
    // number.
    EXPECT_EQ(
        one(QStringLiteral("Select Sum(TotalPrice) From Hotel_YJGL Where RelBillCode=?"), {a}).toDouble(),
        300);
}

// Each case writes into the cells of the place row and then reads the fee line that the save made
// from them.
TEST_P(OrderHotelTest, TheRoomFeeLineTakesThePricesOfItsRow) {
    gSoftID = 24;
    kind(2102, QStringLiteral("Hotel_BKKD"), QStringLiteral("Hotel_XFMX"), QStringLiteral("v_Hotel"),
         kPlaceGrid, {"Code"});
    // A grid without the hourly and discount columns: the hourly test counts as passed, the
    // discount is the bill's own.
    grid(99104, {"Code", "Name", "GroupName", "OriginPrice", "Price"});
    kind(2402, QStringLiteral("Hotel_BKKD"), QStringLiteral("Hotel_XFMX"), QStringLiteral("v_Hotel"), 99104,
         {"Code"});
    // With a row price of 160 against 200 the line keeps both. With no list price the 150 serves
    // as both, and a row price of 0 makes both 0 although the list price was 100. In the last case
    // the 180 does not reach the line: 200 stands, with the bill's discount of 1.
    struct Case {
        int kindID;
        const char *agio, *origin, *price;
        const char* line; // CLName|OriginPrice|CJPrice|Agio
    } cases[] = {
        {2102, "0.8", "200", "160", "主房间费|200|160|0.8"},
        {2102, "1", "0", "150", "主房间费|150|150|1"},
        {2102, "0.9", "100", "0", "主房间费|0|0|0.9"},
        {2402, nullptr, "200", "180", "钟点房|200|200|1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // Bills go and the rooms are free again before each case, because a room already in use
        // would refuse the next opening.
        for (const char* t : {"Hotel_BKKD", "Hotel_XFMX", "Hotel_YJGL"})
            exec(QStringLiteral("Delete From ") + QString::fromLatin1(t));
        exec(QStringLiteral("Update Hotel Set State=0, BillCode=''"));
        auto bill = place(QStringLiteral("A01"));
        ASSERT_TRUE(bill);
        bill->IsHotel = 1;
        auto w = openKD(bill, c.kindID, 1162);
        const int r = w->grdPage->FixedRows();
        ASSERT_EQ(w->grdPage->Rows(), r + 1);
        auto set = [&](const char* key, const char* text) {
            // A null text means that the grid of this case has no such column, so there is no cell
            // to write to.
            if (text)
                w->grdPage->SetTextMatrix(r, w->grdPage->ColIndex(QString::fromLatin1(key)),
                                          QString::fromLatin1(text));
        };
        set("Agio", c.agio);
        set("OriginPrice", c.origin);
        set("Price", c.price);
        clickOK(*w);
        ASSERT_EQ(w->mRet, 1) << boxes().LastPrompt().toStdString();
        EXPECT_EQ(one(QStringLiteral(
                      "Select CLName & '|' & OriginPrice & '|' & CJPrice & '|' & Agio From Hotel_XFMX")),
                  QString::fromUtf8(c.line));
    }
    // A discount that is not a number, or an hourly flag that is neither yes/no nor a number, stops
    // the whole save; it is logged, not said.
    for (const auto& [key, text] : {std::pair{"Agio", ""}, std::pair{"HourJF", "是"}}) {
        SCOPED_TRACE(key);
        for (const char* t : {"Hotel_BKKD", "Hotel_XFMX", "Hotel_YJGL"})
            exec(QStringLiteral("Delete From ") + QString::fromLatin1(t));
        exec(QStringLiteral("Update Hotel Set State=0, BillCode=''"));
        auto bill = place(QStringLiteral("A01"));
        ASSERT_TRUE(bill);
        bill->IsHotel = 1;
        auto w = openKD(bill, 2102, 1162);
        // One cell is spoilt at a time: the discount is emptied, or the hourly flag gets a word
        // that cannot be read as yes, no or a number.
        w->grdPage->SetTextMatrix(w->grdPage->FixedRows(), w->grdPage->ColIndex(QString::fromLatin1(key)),
                                  QString::fromUtf8(text));
        const QString before = snapshot();
        boxes().Clear();
        clickOK(*w);
        // The refusal shows only in mRet. There is no message box and the database is unchanged.
        EXPECT_EQ(w->mRet, 2);
        EXPECT_EQ(boxes().Count(), 0) << boxes().LastPrompt().toStdString();
        EXPECT_EQ(snapshot(), before);
    }
    // The rate type is the number the cell begins with, a half going to the even neighbour.
    for (const char* t : {"Hotel_BKKD", "Hotel_XFMX", "Hotel_YJGL"})
        exec(QStringLiteral("Delete From ") + QString::fromLatin1(t));
    exec(QStringLiteral("Update Hotel Set State=0, BillCode=''"));
    grid(99105, {"Code", "Name", "GroupName", "Agio", "OriginPrice", "Price", "HourJF", "RateType"});
    kind(2502, QStringLiteral("Hotel_BKKD"), QStringLiteral("Hotel_XFMX"), QStringLiteral("v_Hotel"), 99105,
         {"Code"});
    auto bill = place(QStringLiteral("A01"));
    ASSERT_TRUE(bill);
    bill->IsHotel = 1;
    auto w = openKD(bill, 2502, 1162);
    // The text starts with 2.5, and the even neighbour is 2. Rounding a half upwards would give 3,
    // so the expected 2 tells the two rules apart.
    w->grdPage->SetTextMatrix(w->grdPage->FixedRows(), w->grdPage->ColIndex(QStringLiteral("RateType")),
                              QStringLiteral("2.5档"));
    clickOK(*w);
    ASSERT_EQ(w->mRet, 1) << boxes().LastPrompt().toStdString();
    EXPECT_EQ(one(QStringLiteral("Select RateType From Hotel_XFMX")).toInt(), 2);
}

// A hand tag is only handed out at this point: one bill is written and the tag is in use, but no
// line is charged yet.
TEST_P(OrderHotelTest, AHandTagOpensWithoutARoomFeeLine) {
    gSoftID = 106;
    kind(2602, QStringLiteral("Hotel_BKKD"), QStringLiteral("Hotel_XFMX"), QStringLiteral("v_YL_SP"),
         kPlaceGrid, {"Code"});
    auto w = openKD(place(QStringLiteral("S01"), QStringLiteral("v_YL_SP")), 2602, 1162);
    clickOK(*w);
    EXPECT_EQ(w->mRet, 1) << boxes().LastPrompt().toStdString();
    EXPECT_EQ(count(QStringLiteral("Hotel_BKKD")), 1);
    EXPECT_EQ(count(QStringLiteral("Hotel_XFMX")), 0);
    EXPECT_TRUE(placeState(QStringLiteral("YL_SP"), QStringLiteral("S01")).startsWith(QStringLiteral("1|")));
}

// Two rooms are opened in the one save, so a failure while the second is being written also has to
// take back the first.
TEST_P(OrderHotelTest, AFailureAtAnyStatementOfOpeningLeavesNothing) {
    gSoftID = 21;
    kind(2102, QStringLiteral("Hotel_BKKD"), QStringLiteral("Hotel_XFMX"), QStringLiteral("v_Hotel"),
         kPlaceGrid, {"Code"});
    eachStatementFails(
        [&] {
            auto w = openKD(place(QStringLiteral("A01")), 2102, 1162);
            mdlHotel::LoadHotelInfo(w->grdPage, conn(), QStringLiteral("Select * From v_Hotel Where Code=?"),
                                    {QStringLiteral("A02")});
            return w;
        },
        [&] {
            for (const char* t : {"Hotel_BKKD", "Hotel_XFMX", "Hotel_YJGL"})
                exec(QStringLiteral("Delete From ") + QString::fromLatin1(t));
            // The joining is undone too, because a complete run leaves A02 pointing at A01.
            exec(QStringLiteral("Update Hotel Set State=0, BillCode='', ParentID=0, ParentCode=''"));
        },
        [&] {
            EXPECT_EQ(count(QStringLiteral("Hotel_BKKD")), 2);
            // Two bills with a fee line each, but one deposit: only A01 asks for one.
            EXPECT_EQ(count(QStringLiteral("Hotel_XFMX")), 2);
            EXPECT_EQ(count(QStringLiteral("Hotel_YJGL")), 1);
        });
}

TEST_P(OrderHotelTest, TwoWindowsNeverOpenOnePlaceTwiceAndNeverShareANumber) {
    gSoftID = 21;
    kind(2102, QStringLiteral("Hotel_BKKD"), QStringLiteral("Hotel_XFMX"), QStringLiteral("v_Hotel"),
         kPlaceGrid, {"Code"});
    // All three windows are open before any is saved, so each has read its room as free and drawn
    // its number from the same state.
    auto first = openKD(place(QStringLiteral("A01")), 2102, 1162);
    auto second = openKD(place(QStringLiteral("A01")), 2102, 1162);
    auto other = openKD(place(QStringLiteral("B01")), 2102, 1162);
    EXPECT_EQ(first->Hotel()->BillCode, other->Hotel()->BillCode); // drawn before either was written
    clickOK(*first);
    ASSERT_EQ(first->mRet, 1);
    const QString before = snapshot();
    // The second window still holds A01 as free. The save has to find out that the room has been
    // taken meanwhile and must write nothing.
    clickOK(*second);
    EXPECT_EQ(second->mRet, 2);
    EXPECT_TRUE(boxes().LastPrompt().contains(QStringLiteral("已经开单")))
        << boxes().LastPrompt().toStdString();
    EXPECT_EQ(snapshot(), before);
    // B01 is free, so this save goes through although its number is already used by the first
    // bill. The count of two different numbers shows that it took another one.
    clickOK(*other);
    EXPECT_EQ(other->mRet, 1);
    EXPECT_EQ(one(QStringLiteral("Select Count(Distinct BillCode) From Hotel_BKKD")).toInt(), 2);
}

// A unit after the number does no harm, and a text that starts with no digit counts as 0. Neither
// stops the save, unlike a spoilt discount in the place row.
TEST_P(OrderHotelTest, AHeaderDepositIsReadAsTheNumberItsTextBeginsWith) {
    gSoftID = 21;
    kind(2102, QStringLiteral("Hotel_BKKD"), QStringLiteral("Hotel_XFMX"), QStringLiteral("v_Hotel"),
         kPlaceGrid, {"Code", "YJMoney"});
    struct Case {
        const char* typed;
        double deposit;
    } cases[] = {{"300元", 300}, {"三百", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        for (const char* t : {"Hotel_BKKD", "Hotel_XFMX", "Hotel_YJGL"})
            exec(QStringLiteral("Delete From ") + QString::fromLatin1(t));
        exec(QStringLiteral("Update Hotel Set State=0, BillCode=''"));
        auto w = openKD(place(QStringLiteral("A01")), 2102, 1162);
        setField(*w, "YJMoney", QString::fromUtf8(c.typed));
        boxes().Clear();
        clickOK(*w);
        ASSERT_EQ(w->mRet, 1) << boxes().LastPrompt().toStdString();
        EXPECT_EQ(boxes().Count(), 0) << boxes().LastPrompt().toStdString();
        EXPECT_EQ(one(QStringLiteral("Select YJMoney From Hotel_BKKD Where Code='A01'")).toDouble(), c.deposit);
        // With a deposit of 0 no row goes into the deposit table at all.
        EXPECT_EQ(count(QStringLiteral("Hotel_YJGL")), c.deposit > 0 ? 1 : 0);
    }
}

TEST_P(OrderHotelTest, ABookingReservesEachAvailablePlaceUnderANumberOfItsOwn) {
    // Under this variant a booking is always for a room, whatever record it was opened with.
    gSoftID = 29;
    kind(2101, QStringLiteral("Hotel_Order"), QStringLiteral("Hotel_XFMX"), QStringLiteral("v_Hotel"),
         kPlaceGrid, {"Code", "Customer"});
    // A02 is already in use on another bill, so the booking meets one free room and one taken.
    exec(QStringLiteral("Update Hotel Set State=1, BillCode='KD9' Where Code='A02'"));
    auto bill = place(QStringLiteral("A01"));
    ASSERT_TRUE(bill);
    // Opened as if it were not a room. The window is expected to turn this into 1 by itself, which
    // IsHotelKind shows below.
    bill->IsHotel = 0;
    auto w = openKD(bill, 2101, 1163);
    EXPECT_EQ(w->lblFlag->text(), QStringLiteral("房间号：A01"));
    EXPECT_EQ(w->IsHotelKind(), 1);
    ASSERT_EQ(column(w->grdPage, "Code"), QStringList{QStringLiteral("A01")});
    auto more = conn().OpenRecordsetP(QStringLiteral("Select * From v_Hotel Where Code='A02'"), {});
    ASSERT_TRUE(more);
    // The last argument keeps the rows already there, so A02 is added below A01. The joining test
    // passes true, which replaces them.
    mdlGridEx::LoadGridByRs(w->grdPage, more.get(), false);
    clickOK(*w);
    ASSERT_EQ(w->mRet, 1) << boxes().LastPrompt().toStdString();
    const QString a = one(QStringLiteral("Select BillCode From Hotel_Order Where Code='A01'"));
    const QString b = one(QStringLiteral("Select BillCode From Hotel_Order Where Code='A02'"));
    EXPECT_FALSE(a.isEmpty());
    EXPECT_FALSE(b.isEmpty());
    EXPECT_NE(a, b);
    // The free room goes to state 2 and carries its booking number. The one in use gets a booking
    // as well, but its state and its bill KD9 stay as they were.
    EXPECT_EQ(placeState(QStringLiteral("Hotel"), QStringLiteral("A01")), QStringLiteral("2|%1|0|").arg(a));
    EXPECT_EQ(placeState(QStringLiteral("Hotel"), QStringLiteral("A02")), QStringLiteral("1|KD9|0|"));
}

// Kind 2106 joins the listed places to the main place named in the header, and kind 2107 takes the
// listed places out. All rooms are in use from the start.
TEST_P(OrderHotelTest, PlacesAreJoinedToAMainPlaceAndTakenOutAgain) {
    gSoftID = 21;
    kind(2106, QStringLiteral("Hotel"), QStringLiteral("Hotel_XFMX"), QStringLiteral("v_Hotel"), kPlaceGrid,
         {"Code"});
    kind(2107, QStringLiteral("Hotel"), QStringLiteral("Hotel_XFMX"), QStringLiteral("v_Hotel"), kPlaceGrid,
         {"Code"});
    exec(QStringLiteral("Update Hotel Set State=1"));
    auto rowsOf = [&](dlgOrder& w, const char* codes) {
        // Ordered by ID so that the rows come in a fixed order on both engines, and loaded with
        // true so that they replace what the window had put there.
        auto rs = conn().OpenRecordsetP(QStringLiteral("Select * From v_Hotel Where Code In (") +
                                            QString::fromLatin1(codes) + QStringLiteral(") Order By ID"),
                                        {});
        ASSERT_TRUE(rs);
        mdlGridEx::LoadGridByRs(w.grdPage, rs.get(), true);
    };
    // A main place typed in the header that no place has is refused.
    auto bad = openKD(place(QStringLiteral("A01")), 2106, 1167);
    rowsOf(*bad, "'A01','A02'");
    // Overwrites the main place that the window took from A01. The yes queued next is for the
    // question that may come before the check.
    setField(*bad, "Code", QStringLiteral("Z99"));
    boxes().Queue({vbYes});
    clickOK(*bad);
    EXPECT_EQ(bad->mRet, 2);
    EXPECT_EQ(boxes().LastPrompt(), QStringLiteral("房间号Z99 不存在，请重新输入！"));
    // Declining the question writes nothing either.
    auto merge = openKD(place(QStringLiteral("A01")), 2106, 1167);
    rowsOf(*merge, "'A01','A02','B01'");
    boxes().Queue({vbNo});
    clickOK(*merge);
    EXPECT_EQ(merge->mRet, 2);
    EXPECT_EQ(placeState(QStringLiteral("Hotel"), QStringLiteral("A02")), QStringLiteral("1||0|"));
    // The same window is used again after the refusal: saying no must leave it ready for another
    // try.
    boxes().Queue({vbYes});
    clickOK(*merge);
    ASSERT_EQ(merge->mRet, 1) << boxes().LastPrompt().toStdString();
    // The main place stands in the list too, but it must not be joined to itself.
    EXPECT_EQ(placeState(QStringLiteral("Hotel"), QStringLiteral("A01")), QStringLiteral("1||0|"));
    EXPECT_EQ(placeState(QStringLiteral("Hotel"), QStringLiteral("A02")), QStringLiteral("1||11|A01"));
    EXPECT_EQ(placeState(QStringLiteral("Hotel"), QStringLiteral("B01")), QStringLiteral("1||11|A01"));
    auto split = openKD(place(QStringLiteral("A01")), 2107, 1168);
    // Splitting keeps ">>" and takes "<<" away again.
    EXPECT_TRUE(split->cmdSelect[0]->isVisibleTo(split.get()));
    EXPECT_FALSE(split->cmdSelect[1]->isVisibleTo(split.get()));
    // Only A02 is listed, so B01 has to stay joined to A01.
    rowsOf(*split, "'A02'");
    clickOK(*split);
    ASSERT_EQ(split->mRet, 1) << boxes().LastPrompt().toStdString();
    EXPECT_EQ(placeState(QStringLiteral("Hotel"), QStringLiteral("A02")), QStringLiteral("1||0|"));
    EXPECT_EQ(placeState(QStringLiteral("Hotel"), QStringLiteral("B01")), QStringLiteral("1||11|A01"));
}

// Each case opens a new window on the same open bill and names a target that cannot be used: the
// room itself, a code that no room has, and a room that is not free.
TEST_P(OrderHotelTest, ARoomChangeIsRefusedBeforeAnythingIsWritten) {
    gSoftID = 21;
    kind(2110, QStringLiteral("Hotel_BKKD"), QStringLiteral("Hotel_XFMX"), QStringLiteral("v_Hotel"),
         kLineGrid, {"Code", "Price"});
    openBillOnA01();
    // Any state other than free will do here; 4 is neither the in-use nor the booked one that
    // other tests use.
    exec(QStringLiteral("Update Hotel Set State=4 Where Code='A02'"));
    struct Case {
        const char *code, *message;
    } cases[] = {
        {"A01", "新房间号跟原房间号相同！"},
        {"Z99", "房间号Z99 不存在，请重新输入！"},
        {"A02", "新房间是非可供状态，请选择可供的房间！"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        auto w = openKD(place(QStringLiteral("A01")), 2110, 1171);
        EXPECT_TRUE(w->lblTipMsg->isVisibleTo(w.get()));
        setField(*w, "Code", QString::fromLatin1(c.code));
        const QString before = snapshot();
        boxes().Clear();
        clickOK(*w);
        EXPECT_EQ(w->mRet, 2);
        EXPECT_EQ(boxes().LastPrompt(), QString::fromUtf8(c.message));
        EXPECT_EQ(snapshot(), before);
    }
}

// The target room is free when it is first checked and taken by the time the save runs, so the
// save has to look again.
TEST_P(OrderHotelTest, ARoomTakenWhileTheChangeIsConfirmedRefusesIt) {
    gSoftID = 106;
    kind(2110, QStringLiteral("Hotel_BKKD"), QStringLiteral("Hotel_XFMX"), QStringLiteral("v_Hotel"),
         kLineGrid, {"Code", "Price"});
    openBillOnA01();
    auto bill = place(QStringLiteral("A01"));
    ASSERT_TRUE(bill);
    bill->IsHotel = 1;
    auto w = openKD(bill, 2110, 1171);
    setField(*w, "Code", QStringLiteral("A02"));
    // Another workstation opens A02 while this user reads the question.
    MsgBoxHandler kept = mdlLinks::Core().msgBox;
    // Answering the question is the moment between the check and the save, so the other
    // workstation's change is made there. Every other prompt goes on to the usual handler.
    mdlLinks::Core().msgBox = [&](const MsgBoxRequest& r) {
        if (r.prompt == QStringLiteral("确认要换房间吗？")) {
            conn().ExecuteP(QStringLiteral("Update Hotel Set State=1, BillCode='KD7' Where Code='A02'"), {});
            return int(vbYes);
        }
        return kept(r);
    };
    clickOK(*w);
    // Put back straight after the save, because the function holds references to variables of this
    // test.
    mdlLinks::Core().msgBox = kept;
    EXPECT_EQ(w->mRet, 2);
    // This is the save's own message. The earlier check would have spoken of a room that is not
    // available.
    EXPECT_EQ(boxes().LastPrompt(), QStringLiteral("保存失败：新房间[A02]已被占用，请选择可供的房间！"));
    EXPECT_EQ(one(QStringLiteral("Select Code From Hotel_BKKD Where BillCode='KD1'")), QStringLiteral("A01"));
    EXPECT_EQ(placeState(QStringLiteral("Hotel"), QStringLiteral("A01")), QStringLiteral("1|KD1|0|"));
    // The other workstation's bill KD7 keeps the room, and the old room still carries KD1.
    EXPECT_EQ(placeState(QStringLiteral("Hotel"), QStringLiteral("A02")), QStringLiteral("1|KD7|0|"));
    EXPECT_EQ(one(QStringLiteral("Select Count(*) From Hotel_XFMX Where StopJS=1")).toInt(), 0);
}

TEST_P(OrderHotelTest, ARoomChangeMovesTheBillToTheNewPlace) {
    gSoftID = 21;
    kind(2110, QStringLiteral("Hotel_BKKD"), QStringLiteral("Hotel_XFMX"), QStringLiteral("v_Hotel"),
         kLineGrid, {"Code", "Price"});
    // A02 is of the same type as A01, so no question comes and its fee line takes the place of the
    // old one. For B01, of another type, the user is asked: no keeps the A01 line and adds B01,
    // yes leaves only B01. The goods C1 and C2 move along each time.
    struct Case {
        const char* to;
        int deleteAnswer;  // to the question of another type; 0 when none comes
        const char* lines; // CLCode of the bill's lines afterwards, by ID
    } cases[] = {
        {"A02", 0, "C1,C2,A02"},
        {"B01", vbNo, "C1,C2,A01,B01"},
        {"B01", vbYes, "C1,C2,B01"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.to) + std::to_string(c.deleteAnswer));
        for (const char* t : {"Hotel_BKKD", "Hotel_XFMX", "Hotel_YJGL"})
            exec(QStringLiteral("Delete From ") + QString::fromLatin1(t));
        exec(QStringLiteral("Update Hotel Set State=0, BillCode='', ParentID=0, ParentCode=''"));
        openBillOnA01();
        // The bill starts with a fee line for A01, as opening the room would have made it. It is
        // the line the question is about.
        exec(QStringLiteral(
            "Insert Into Hotel_XFMX (ID, OrderNo, BillCode, Code, CLCode, CLName, Amount, CJPrice, IsRoom, "
            "MtlType) Values (3, 3, 'KD1', 'A01', 'A01', '主房间费', 1, 200, 1, 6)"));
        // For the move to B01 a second room hangs on A01, to see that joined rooms follow their
        // main place to its new room.
        if (QString::fromLatin1(c.to) == QStringLiteral("B01"))
            exec(QStringLiteral("Update Hotel Set ParentID=11, ParentCode='A01', State=1 Where Code='A02'"));
        auto w = openKD(place(QStringLiteral("A01")), 2110, 1171);
        setField(*w, "Code", QString::fromLatin1(c.to));
        boxes().Clear();
        // The answers are used in turn: first the yes to changing the room, then the one about the
        // old fee line, which comes only for another type.
        boxes().Queue({vbYes});
        if (c.deleteAnswer) boxes().Queue({c.deleteAnswer});
        clickOK(*w);
        ASSERT_EQ(w->mRet, 1) << boxes().LastPrompt().toStdString();
        EXPECT_EQ(one(QStringLiteral("Select Code From Hotel_BKKD Where BillCode='KD1'")),
                  QString::fromLatin1(c.to));
        // The old room is free, without a bill, and the new one below carries the same number KD1:
        // the bill moves and is not replaced.
        EXPECT_EQ(placeState(QStringLiteral("Hotel"), QStringLiteral("A01")), QStringLiteral("0||0|"));
        EXPECT_TRUE(placeState(QStringLiteral("Hotel"), QString::fromLatin1(c.to))
                        .startsWith(QStringLiteral("1|KD1|")));
        QStringList codes;
        auto rs = conn().OpenRecordsetP(
            QStringLiteral("Select CLCode From Hotel_XFMX Where BillCode='KD1' Order By ID"), {});
        for (; rs && !rs->EOF_(); rs->MoveNext())
            codes << rs->Value(0).toString();
        EXPECT_EQ(codes.join(QLatin1Char(',')), QString::fromLatin1(c.lines));
        if (QString::fromLatin1(c.to) == QStringLiteral("B01")) {
            // A02 now points to B01 by its ID 13 and no longer to A01.
            EXPECT_EQ(placeState(QStringLiteral("Hotel"), QStringLiteral("A02")),
                      QStringLiteral("1||13|B01"));
        }
    }
}

// Opened with an empty bill, since a counter sale has no place. The save has to write the bill,
// its line and the settlement together.
TEST_P(OrderHotelTest, ACounterBillIsWrittenAndSettledInOneSave) {
    gSoftID = 22;
    kind(2209, QStringLiteral("Hotel_BKKD"), QStringLiteral("Hotel_XFMX"), QStringLiteral("VR_Table"),
         kLineGrid, {"Code", "BKZFMoney", "Customer"});
    auto bill = std::make_shared<clsHotel>();
    auto w = openKD(bill, 2209, 1180);
    EXPECT_EQ(w->ToolButton(QStringLiteral("OK"))->text(), QStringLiteral("开始结账"));
    ASSERT_TRUE(w->ToolButton(QStringLiteral("AddLike")));
    addLine(*w, QStringLiteral("C1"), QStringLiteral("盒饭"), 2, 12);
    // The line went straight into the grid, so the total of 2 x 12 is set by hand. The payment
    // check compares with it.
    w->Hotel()->TotalPrice = 24;
    setField(*w, "BKZFMoney", QStringLiteral("20"));
    clickOK(*w);
    EXPECT_EQ(w->mRet, 2);
    EXPECT_EQ(boxes().LastPrompt(), QStringLiteral("付款金额不足!"));
    // 20 is less than 24, so the save stops before the bill itself is written. The same window is
    // then paid with 30 and saved.
    EXPECT_EQ(count(QStringLiteral("Hotel_BKKD")), 0);
    setField(*w, "BKZFMoney", QStringLiteral("30"));
    clickOK(*w);
    ASSERT_EQ(w->mRet, 1) << boxes().LastPrompt().toStdString();
    const QString code = w->Hotel()->BillCode;
    EXPECT_EQ(one(QStringLiteral("Select Count(*) From Hotel_BKKD Where BillCode=?"), {code}).toInt(), 1);
    EXPECT_EQ(one(QStringLiteral("Select JSState From Hotel_SFB Where BillCode=?"), {code}),
              QStringLiteral("已结账"));
    // The amount of the line is worked out on saving: 2 x 12, the total without any change.
    EXPECT_EQ(one(QStringLiteral("Select SumP From Hotel_XFMX Where BillCode=?"), {code}).toDouble(), 24);
}

// Both windows are opened before either is saved and show the same number. The second save must
// find that number used and store its expense under another one.
TEST_P(OrderHotelTest, AnExpenseBillIsStoredUnderAFreeNumber) {
    gSoftID = 21;
    kind(2113, QStringLiteral("Hotel_SFB"), QStringLiteral("JXC_SFDetail"), QStringLiteral("v_Hotel"), 8,
         {"Code", "TotalPrice", "Remark"});
    auto first = openKD(std::make_shared<clsHotel>(), 2113, 1194);
    auto second = openKD(std::make_shared<clsHotel>(), 2113, 1194);
    // An expense has no place and no consumption, and its PropType differs from the 3 of an
    // opening bill.
    EXPECT_EQ(first->PropType(), 2);
    ASSERT_EQ(first->Hotel()->BillCode, second->Hotel()->BillCode);
    for (dlgOrder* w : {first.get(), second.get()}) {
        setField(*w, "TotalPrice", QStringLiteral("80"));
        clickOK(*w);
        ASSERT_EQ(w->mRet, 1) << boxes().LastPrompt().toStdString();
    }
    EXPECT_EQ(
        one(QStringLiteral("Select Count(Distinct BillCode) From Hotel_SFB Where OrderCaption='费用开支'"))
            .toInt(),
        2);
}

TEST_P(OrderHotelTest, ConsumptionIsAddedToAnOpenBillAndItsTotalsFollow) {
    gSoftID = 24;
    kind(2103, QStringLiteral("Hotel_BKKD"), QStringLiteral("Hotel_XFMX"), QStringLiteral("v_Hotel"),
         kLineGrid, {"Code", "Customer"});
    openBillOnA01();
    // A top-up line left by an earlier check-out. It belongs to the minimum charge and not to what
    // the guest consumed, so adding consumption starts without it.
    exec(QStringLiteral(
        "Insert Into Hotel_XFMX (ID, OrderNo, BillCode, Code, CLCode, CLName, Amount, CJPrice, SumP, IsRoom) "
        "Values (9, 9, 'KD1', 'A01', 'A01', '最低消费补差价', 1, 30, 30, 0)"));
    auto bill = place(QStringLiteral("A01"));
    ASSERT_TRUE(bill);
    bill->IsHotel = 1;
    auto w = openKD(bill, 2103, 1164);
    // The window starts from the bill without its top-up line.
    EXPECT_EQ(column(w->grdPage, "CLName"), (QStringList{QStringLiteral("茶"), QStringLiteral("果盘")}));
    // The 30 of the top-up line is not in the total.
    EXPECT_EQ(w->Hotel()->TotalPrice, 70);
    QStringList lineButtons;
    // Only visible buttons are collected, each as key and caption, so one comparison covers their
    // choice, order and wording.
    for (QAction* a : w->tbrRelOper->actions())
        if (a->isVisible()) lineButtons << a->objectName() + QLatin1Char('=') + a->text();
    EXPECT_EQ(lineButtons.join(QLatin1Char(',')),
              QStringLiteral("Add=增加消费,AddLike=消费退单,Delete=删除消费,PrintNew=打印"));
    EXPECT_TRUE(w->ToolButton(QStringLiteral("JZ"))->isVisible());
    EXPECT_FALSE(w->ToolButton(QStringLiteral("relorder"))->isVisible());
    // 3 x 10 brings the bill's total from 70 to 100.
    addLine(*w, QStringLiteral("C3"), QStringLiteral("啤酒"), 3, 10);
    setField(*w, "Customer", QStringLiteral("李先生"));
    clickOK(*w);
    ASSERT_EQ(w->mRet, 1) << boxes().LastPrompt().toStdString();
    // Tea, fruit and beer: the top-up line is gone from the table and not only from the window.
    EXPECT_EQ(count(QStringLiteral("Hotel_XFMX")), 3);
    EXPECT_EQ(one(QStringLiteral("Select TotalPrice & '|' & Customer From Hotel_BKKD Where BillCode='KD1'")),
              QStringLiteral("100|李先生"));
}

TEST_P(OrderHotelTest, NewLinesAreStoredBeforeTheyPrintAndTheLineButtonsActOnce) {
    gSoftID = 24;
    kind(2103, QStringLiteral("Hotel_BKKD"), QStringLiteral("Hotel_XFMX"), QStringLiteral("v_Hotel"),
         kLineGrid, {"Code", "Customer"});
    openBillOnA01();
    auto bill = place(QStringLiteral("A01"));
    ASSERT_TRUE(bill);
    bill->IsHotel = 1;
    auto w = openKD(bill, 2103, 1164);
    // Counted after opening, so that anything the opening removes or adds is not taken for the
    // work of the print button.
    const int stored = count(QStringLiteral("Hotel_XFMX"));
    addLine(*w, QStringLiteral("C3"), QStringLiteral("啤酒"), 2, 10);
    // Buttons are found by their object name, because their captions differ between kinds. Null
    // when there is none of that name.
    auto button = [&](const char* key) {
        for (QAction* a : w->tbrRelOper->actions())
            if (a->objectName() == QLatin1String(key)) return a;
        return static_cast<QAction*>(nullptr);
    };
    ASSERT_TRUE(button("PrintNew") && button("Add"));
    // The print button has to store the new line first, and no click on OK is needed for that.
    button("PrintNew")->trigger();
    EXPECT_EQ(count(QStringLiteral("Hotel_XFMX")), stored + 1);
    EXPECT_EQ(one(QStringLiteral("Select CLName From Hotel_XFMX Where CLCode='C3'")), QStringLiteral("啤酒"));
    const int rows = w->grdPage->Rows();
    button("Add")->trigger();
    // One press gives exactly one new row. If the button's signal were connected twice, two would
    // appear.
    EXPECT_EQ(w->grdPage->Rows(), rows + 1);
}

TEST_P(OrderHotelTest, ADoubleClickInTheTreeAddsGoodsAtTheirSalePriceAndAPlaceAsARoomLine) {
    gSoftID = 24;
    kind(2103, QStringLiteral("Hotel_BKKD"), QStringLiteral("Hotel_XFMX"), QStringLiteral("v_Hotel"),
         kLineGrid, {"Code", "Customer"});
    // The second article has the code A02, which is also a room. This is the clash the second half
    // of the test is about.
    exec(QStringLiteral("Insert Into Pub_CJGroup (ID, ParentID, Name, OrderNo) Values (81, 0, '酒水', 1)"));
    exec(QStringLiteral("Insert Into Pub_CJB (ID, Code, Name, GroupID, SalePrice, CostPrice) Values "
                        "(501, 'G1', '花生', 81, 12, 5), (502, 'A02', '同码商品', 81, 7, 3)"));
    openBillOnA01();
    auto bill = place(QStringLiteral("A01"));
    ASSERT_TRUE(bill);
    bill->IsHotel = 1;
    auto w = openKD(bill, 2103, 1164);
    QTreeWidget* tree = w->treeNavigate;
    ASSERT_TRUE(tree->isVisible());
    ASSERT_GE(tree->topLevelItemCount(), 1);
    QTreeWidgetItem* group = tree->topLevelItem(0);
    EXPECT_TRUE(group->isExpanded());
    // Both articles hang under the group, which is already open, so the double clicks can reach
    // them.
    ASSERT_EQ(group->childCount(), 2);
    auto node = [&](const QString& code) -> QTreeWidgetItem* {
        // Nodes are recognised by the code kept in their tag and not by the text shown.
        for (int i = 0; i < group->childCount(); ++i)
            if (mdlIndex::NodeTag(group->child(i)).toString() == code) return group->child(i);
        return nullptr;
    };
    auto dblClick = [&](QTreeWidgetItem* n) {
        ASSERT_TRUE(n);
        // Scrolled into view first, because the position is only usable while the node is visible.
        // The mouse events go to the viewport, whose coordinates visualItemRect uses. A plain
        // click comes before the double click, as with a real mouse.
        tree->scrollToItem(n);
        const QPoint at = tree->visualItemRect(n).center();
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, at);
        QApplication::processEvents();
    };
    auto cell = [&](const QString& code, const char* key) {
        // Looks the row up by CLCode below the header rows. When the line is missing the text
        // "(none)" makes the comparison fail readably.
        const int row = w->grdPage->FindRow(code, w->grdPage->FixedRows(), w->grdPage->ColIndex(QStringLiteral("CLCode")));
        return row < 0 ? QStringLiteral("(none)") : w->grdPage->TextMatrix(row, w->grdPage->ColIndex(QString::fromLatin1(key)));
    };
    // Goods: a line of one at the sale price.
    dblClick(node(QStringLiteral("G1")));
    EXPECT_EQ(cell(QStringLiteral("G1"), "CLName"), QStringLiteral("花生"));
    EXPECT_EQ(cell(QStringLiteral("G1"), "Amount"), QStringLiteral("1"));
    // The sale price of 12 and not the cost price of 5. It is compared as a number, so the cell's
    // format does not matter.
    EXPECT_EQ(mdlGridEx::CellNumber(cell(QStringLiteral("G1"), "CJPrice")), 12);
    // A code that is a place's becomes that place's room line at its hourly price.
    dblClick(node(QStringLiteral("A02")));
    EXPECT_EQ(cell(QStringLiteral("A02"), "CLName"), QStringLiteral("房间费"));
    // The room's hourly price of 50, not the 7 of the article with the same code.
    EXPECT_EQ(mdlGridEx::CellNumber(cell(QStringLiteral("A02"), "CJPrice")), 50);
    // Two lines were on the bill and each double click added one.
    EXPECT_EQ(column(w->grdPage, "CLCode").size(), 4);
    clickOK(*w);
    ASSERT_EQ(w->mRet, 1) << boxes().LastPrompt().toStdString();
    EXPECT_EQ(one(QStringLiteral("Select Count(*) From Hotel_XFMX Where BillCode='KD1' And CLCode In ('G1','A02')")),
              QStringLiteral("2"));
    // The line is also stored as a room line, so the save keeps the difference between the room
    // and the article.
    EXPECT_EQ(one(QStringLiteral("Select IsRoom From Hotel_XFMX Where CLCode='A02'")).toInt(), 1);
}

TEST_P(OrderHotelTest, ABillPrintsItsOwnRowAndLinesAfterOpeningAndTheLineBarPrintsOnlyNewLines) {
    gSoftID = 21;
    kind(2102, QStringLiteral("Hotel_BKKD"), QStringLiteral("Hotel_XFMX"), QStringLiteral("v_Hotel"),
         kPlaceGrid, {"Code", "YJMoney", "Customer"});
    kind(2103, QStringLiteral("Hotel_BKKD"), QStringLiteral("Hotel_XFMX"), QStringLiteral("v_Hotel"),
         kLineGrid, {"Code", "Customer"});
    // Both kinds get the same folder and report name. The template file made below has to be found
    // under exactly that path.
    execCfg(QStringLiteral("Update OrderList Set ParentPath='消费', RptFileName='消费单' Where ID In (2102, 2103)"));
    const QString keptRpt = gSettings.DftPathRpt;
    gSettings.DftPathRpt = folder->work + QStringLiteral("/Report");
    QDir().mkpath(gSettings.DftPathRpt + QStringLiteral("/消费"));
    {
        QFile f(gSettings.DftPathRpt + QStringLiteral("/消费/消费单.tab"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("template");
    }
    struct Printed {
        QString bill;
        QStringList lines;
    };
    std::vector<Printed> jobs;
    // Takes the place of the preview and notes what each job would print: the bill number of its
    // main row and the names of its lines. Walking the lines uses up the record set, which is fine
    // as nothing is drawn.
    mdlLinks::Records().printPreview = [&](QWidget*, const RecordPrintJob& job) {
        Printed p;
        // A job may come without a main row or without lines; the note then stays empty and the
        // checks below show it.
        if (job.main && !job.main->EOF_()) p.bill = job.main->Value(QStringLiteral("BillCode")).toString();
        if (job.detail)
            for (; !job.detail->EOF_(); job.detail->MoveNext())
                p.lines << job.detail->Value(QStringLiteral("CLName")).toString();
        // Reports the print as done. The test then expects the printed lines to be flagged, so
        // that they do not print again.
        job.printed = true;
        jobs.push_back(p);
        // Another window adds a line to the bill while this print runs: it was not printed.
        if (jobs.size() == 2)
            exec(QStringLiteral("Insert Into Hotel_XFMX (ID, BillCode, CLCode, CLName, Amount, PrintFlag) "
                                "Values (9901, '%1', 'C9', '花生', 1, 0)").arg(p.bill));
    };
    auto w = openKD(place(QStringLiteral("A01")), 2102, 1162);
    ASSERT_TRUE(w->chkPrintOrder->isVisible());
    // Ticked only if it is not already, since a click on a ticked box would switch the printing
    // off.
    if (!w->chkPrintOrder->isChecked()) QTest::mouseClick(w->chkPrintOrder, Qt::LeftButton);
    setField(*w, "Customer", QStringLiteral("王先生"));
    clickOK(*w);
    ASSERT_EQ(w->mRet, 1) << boxes().LastPrompt().toStdString();
    const QString bill = one(QStringLiteral("Select BillCode From Hotel_BKKD Where Code='A01'"));
    // One job from the save itself: the ticked box prints the bill without a further click.
    ASSERT_EQ(jobs.size(), 1u) << boxes().LastPrompt().toStdString();
    EXPECT_EQ(jobs[0].bill, bill);
    EXPECT_EQ(jobs[0].lines, QStringList{QStringLiteral("主房间费")});
    // The lowest flag being 1 means that no line of the bill was left unprinted.
    EXPECT_EQ(one(QStringLiteral("Select Min(PrintFlag) From Hotel_XFMX Where BillCode=?"), {bill}).toInt(), 1);

    // The add-consumption window's print button prints the lines not printed yet.
    auto opened = place(QStringLiteral("A01"));
    ASSERT_TRUE(opened);
    opened->IsHotel = 1;
    auto add = openKD(opened, 2103, 1164);
    addLine(*add, QStringLiteral("C3"), QStringLiteral("啤酒"), 2, 10);
    for (QAction* a : add->tbrRelOper->actions())
        if (a->objectName() == QLatin1String("PrintNew")) a->trigger();
    gSettings.DftPathRpt = keptRpt;
    ASSERT_EQ(jobs.size(), 2u) << boxes().LastPrompt().toStdString();
    EXPECT_EQ(jobs[1].bill, bill);
    // The room fee was flagged by the first job, so only the beer is left for this one.
    EXPECT_EQ(jobs[1].lines, QStringList{QStringLiteral("啤酒")});
    EXPECT_EQ(one(QStringLiteral("Select PrintFlag From Hotel_XFMX Where CLName='啤酒'")).toInt(), 1);
    // The line that came in during the print keeps its 0. The flag may be set only on lines that
    // were in the job, not on everything the bill holds by then.
    EXPECT_EQ(one(QStringLiteral("Select PrintFlag From Hotel_XFMX Where ID=9901")).toInt(), 0);
}

// The header has three fields, but the bill's row has many more. The save may change the two typed
// ones and must keep the row's ID, state, deposit, total and start date.
TEST_P(OrderHotelTest, TheGuestsDataChangeKeepsWhatTheHeaderDoesNotShow) {
    gSoftID = 106;
    kind(2108, QStringLiteral("Hotel_BKKD"), QStringLiteral("Hotel_XFMX"), QStringLiteral("v_Hotel"),
         kLineGrid, {"Code", "Customer", "Tel"});
    openBillOnA01();
    auto bill = place(QStringLiteral("A01"));
    ASSERT_TRUE(bill);
    bill->IsHotel = 1;
    auto w = openKD(bill, 2108, 1173);
    setField(*w, "Customer", QStringLiteral("赵女士"));
    setField(*w, "Tel", QStringLiteral("13800000000"));
    clickOK(*w);
    ASSERT_EQ(w->mRet, 1) << boxes().LastPrompt().toStdString();
    // The ID of 1 shows that the row was kept or written back as itself and not added under a new
    // ID.
    EXPECT_EQ(
        one(QStringLiteral("Select ID & '|' & Customer & '|' & Tel & '|' & RZState & '|' & YJMoney & '|' & "
                           "TotalPrice From Hotel_BKKD Where BillCode='KD1'")),
        QStringLiteral("1|赵女士|13800000000|正在消费|100|70"));
    EXPECT_TRUE(one(QStringLiteral("Select BeginDate From Hotel_BKKD Where BillCode='KD1'"))
                    .startsWith(QStringLiteral("2024-05-07")));
}

// Works on the open check-out without saving it: first the kinds of payment as tick boxes, then
// typing the amount on account key by key.
TEST_P(OrderHotelTest, ThePaymentBoxesShowTheBillAgainAndTheAmountOnAccountSetsWhatIsToPay) {
    gSoftID = 21;
    kind(2105, QStringLiteral("Hotel_SFB"), QStringLiteral("Hotel_XFMX"), QStringLiteral("v_Hotel"), kLineGrid,
         {"Code", "Custom1", "Remark", "FKMode", "SSMoney", "BKZFMoney", "ZLMoney"});
    openBillOnA01();
    auto bill = place(QStringLiteral("A01"));
    ASSERT_TRUE(bill);
    auto w = openKD(bill, 2105, 1166);
    ASSERT_TRUE(w && w->IsKDMode());
    // The boxes are found by their captions; null when no box has that caption.
    auto box = [&](const char* caption) {
        for (QCheckBox* b : w->chkFkType)
            if (b->text() == QString::fromUtf8(caption)) return b;
        return static_cast<QCheckBox*>(nullptr);
    };
    auto field = [&](const char* name) { return w->CtrlItems()->GetItem(QString::fromLatin1(name))->Text(); };
    // Ticking 免费 shows the bill's kind of payment; the free field and the typed remark stay.
    setField(*w, "Custom1", QStringLiteral("甲"));
    setField(*w, "Remark", QStringLiteral("熟客"));
    ASSERT_TRUE(box("免费"));
    box("免费")->click();
    EXPECT_EQ(field("FKMode"), QStringLiteral("免费"));
    EXPECT_EQ(field("Custom1"), QStringLiteral("甲"));
    EXPECT_EQ(field("Remark"), QStringLiteral("熟客"));
    // Unticked again, so that the next part starts from an ordinary payment.
    box("免费")->click();
    // On account: what is typed is taken off what is to pay; only digits and a point go in (no
    // backspace, no Ctrl+V either), and above the bill's total a key takes the last character back.
    box("挂账")->click();
    auto* gz = w->findChild<QLineEdit*>(QStringLiteral("txtGZMoney"));
    ASSERT_TRUE(gz);
    const clsHotel& h = *w->Hotel();
    ASSERT_EQ(h.TotalPrice, 70);
    // In "1a.5" the letter is dropped and 1.5 remains. In "999" the first 9 stands, the second
    // makes 99, which is above the 70 of the bill, and is taken back, and the third goes the same
    // way.
    const struct {
        const char* typed;
        const char* shown;
    } cases[] = {{"20", "20"}, {"1a.5", "1.5"}, {"999", "9"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        gz->setFocus();
        // Selects the text of the case before, so that the first key replaces it.
        gz->selectAll();
        QTest::keyClicks(gz, QString::fromLatin1(c.typed));
        EXPECT_EQ(gz->text(), QString::fromLatin1(c.shown));
        QTest::keyClick(gz, Qt::Key_Backspace);
        QTest::keyClick(gz, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(gz->text(), QString::fromLatin1(c.shown));
        // Total less deposit less the amount on account. With 20 on account that is 70 - 100 - 20
        // = -50, so a negative amount is right here: the guest gets money back.
        const QString toPay = QString::number(h.TotalPrice - h.YJMoney - gz->text().toDouble());
        EXPECT_EQ(field("BKZFMoney"), toPay);
        EXPECT_EQ(field("SSMoney"), toPay);
    }
}

// Starts from the 100 already on the bill. The first step adds 200 and makes 300, the second gives
// 300 back through a negative total and leaves 0.
TEST_P(OrderHotelTest, ADepositIsTakenAndGivenBack) {
    gSoftID = 29;
    kind(2104, QStringLiteral("Hotel_YJGL"), QStringLiteral("Hotel_XFMX"), QStringLiteral("v_Hotel"),
         kLineGrid, {"Code", "YJMoney", "TotalPrice", "SKMode"});
    openBillOnA01();
    struct Step {
        const char *deposit, *total, *mode;
        double held;
    } steps[] = {{"200", "0", "刷卡", 300}, {"0", "-300", "刷卡", 0}};
    QStringList numbers;
    for (const Step& st : steps) {
        SCOPED_TRACE(st.deposit);
        // Read again for each step, because the step before changed what the bill holds.
        auto bill = place(QStringLiteral("A01"));
        ASSERT_TRUE(bill);
        auto w = openKD(bill, 2104, 1165);
        // A deposit gets a number of its own and does not use that of the guest's bill.
        EXPECT_NE(w->Hotel()->BillCode, QStringLiteral("KD1"));
        setField(*w, "YJMoney", QString::fromLatin1(st.deposit));
        setField(*w, "TotalPrice", QString::fromLatin1(st.total));
        setField(*w, "SKMode", QString::fromUtf8(st.mode));
        clickOK(*w);
        ASSERT_EQ(w->mRet, 1) << boxes().LastPrompt().toStdString();
        numbers << w->Hotel()->BillCode;
        EXPECT_EQ(one(QStringLiteral("Select YJMoney From Hotel_BKKD Where BillCode='KD1'")).toDouble(),
                  st.held);
    }
    EXPECT_NE(numbers[0], numbers[1]);
    EXPECT_EQ(one(QStringLiteral("Select SKMode From Hotel_YJGL Where BillCode=?"), {numbers[0]}),
              QStringLiteral("刷卡"));
    // Money given back is stored as cash, even though 刷卡 was chosen in the header. The payment
    // taken above keeps the chosen way.
    EXPECT_EQ(one(QStringLiteral("Select TotalPrice & '|' & SKMode From Hotel_YJGL Where BillCode=?"),
                  {numbers[1]}),
              QStringLiteral("-300|现金"));
}

// Three windows in a row: opening the table leads to adding consumption, and its 结账 button leads
// to the check-out. Kinds 2202, 2203 and 2205 are the three layouts the chain needs.
TEST_P(OrderHotelTest, AfterOpeningTheAddConsumptionWindowFollowsAndThenTheCheckOut) {
    gSoftID = 22;
    kind(2202, QStringLiteral("Hotel_BKKD"), QStringLiteral("Hotel_XFMX"), QStringLiteral("VR_Table"),
         kPlaceGrid, {"Code"});
    kind(2203, QStringLiteral("Hotel_BKKD"), QStringLiteral("Hotel_XFMX"), QStringLiteral("VR_Table"),
         kLineGrid, {"Code"});
    kind(2205, QStringLiteral("Hotel_SFB"), QStringLiteral("Hotel_XFMX"), QStringLiteral("VR_Table"),
         kLineGrid, {"Code", "BKZFMoney"});
    // The follow-up windows are not handed back to the caller, so they are looked for among the
    // visible top-level windows by their message number.
    auto followUp = [](long msg) -> dlgOrder* {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<dlgOrder*>(top); d && d->isVisible() && d->GetMsgID() == msg) return d;
        return nullptr;
    };
    auto w = openKD(place(QStringLiteral("T01"), QStringLiteral("VR_Table")), 2202, 1162);
    EXPECT_EQ(w->lblFlag->text(), QStringLiteral("餐桌号：T01"));
    // The ticked box is the condition for the next window. This variant ticks it by itself.
    ASSERT_TRUE(w->chkRelOper->isChecked());
    clickOK(*w);
    ASSERT_EQ(w->mRet, 1) << boxes().LastPrompt().toStdString();
    EXPECT_TRUE(
        placeState(QStringLiteral("VR_Table"), QStringLiteral("T01")).startsWith(QStringLiteral("1|")));
    // A further round of events, so that the follow-up window has opened before it is looked for.
    QApplication::processEvents();
    dlgOrder* add = followUp(1164);
    ASSERT_TRUE(add);
    EXPECT_EQ(add->KindID(), 2203);
    EXPECT_EQ(add->Hotel()->Code, QStringLiteral("T01"));
    // 结账 on the add-consumption window saves it and opens the check-out.
    QAction* jz = add->ToolButton(QStringLiteral("JZ"));
    ASSERT_TRUE(jz);
    // Saves the consumption window and opens the check-out without any click on OK.
    jz->trigger();
    QApplication::processEvents();
    dlgOrder* out = followUp(1166);
    ASSERT_TRUE(out) << boxes().LastPrompt().toStdString();
    EXPECT_EQ(out->KindID(), 2205);
    EXPECT_EQ(column(out->grdLeft, "Code"), QStringList{QStringLiteral("T01")});
    out->close();
    QApplication::processEvents();
}

// The check-out window on A01's bill (lines 70, deposit 100), header of the payment fields.
class OrderHotelCheckOutTest : public OrderHotelTest {
protected:
    // Adds to the base what every check-out test needs: variant 21, the layout, the open bill on
    // A01 and four member cards.
    void SetUp() override {
        OrderHotelTest::SetUp();
        if (IsSkipped() & HasFatalFailure()) return;
        gSoftID = 21;
        kind(2105, QStringLiteral("Hotel_SFB"), QStringLiteral("Hotel_XFMX"), QStringLiteral("v_Hotel"),
             kLineGrid, {"Code", "BKZFMoney", "SKMode", "CustomerCode", "Customer", "Remark", "MinConsume"});
        openBillOnA01();
        // The cards are cut to the bill of 70. M1 holds exactly that, M4 is one cent short, M2 has
        // plenty but is out of use, and M3 has a password, stored as a hash.
        exec(
            QStringLiteral(
                "Insert Into Member (ID, Code, Name, UseFlag, TotalJE, Pwd) Values (1, 'M1', '会员', '可用', "
                "'70', ''), (2, 'M2', '停卡', '停用', '900', ''), (3, 'M3', '有密码', '可用', '900', ?), "
                "(4, 'M4', '差一分', '可用', '69.99', '')"),
            {mdlPassword::HashPassword(QStringLiteral("8888"))});
    }
    // A02 joined to A01 with a bill of its own holding one line.
    void joinA02ToA01() {
        // Gives A02 a bill KD2 of its own with one line of 25. The bill's total is left at 0, so
        // the 25 can only come from the line when the group is added up.
        exec(QStringLiteral(
            "Update Hotel Set State=1, BillCode='KD2', ParentID=11, ParentCode='A01' Where Code='A02'"));
        exec(QStringLiteral(
            "Insert Into Hotel_BKKD (ID, BillCode, Code, RZState, TotalPrice, TotalSumHK, YJMoney) Values "
            "(2, 'KD2', 'A02', '正在消费', 0, 0, 0)"));
        exec(QStringLiteral(
            "Insert Into Hotel_XFMX (ID, OrderNo, BillCode, Code, CLCode, CLName, Amount, CJPrice, SumP, "
            "IsRoom) Values (5, 1, 'KD2', 'C5', 'C5', '茶点', 1, 25, 25, 0)"));
    }
    std::unique_ptr<dlgOrder> checkOut() {
        auto bill = place(QStringLiteral("A01"));
        // Null when the room cannot be read; most callers assert on the result.
        return bill ? openKD(bill, 2105, 1166) : nullptr;
    }
    void answerPassword(const QString& typed, bool confirm) {
        // Answers the password box without showing it. The values are captured by copy because the
        // box opens long after this function has returned. Without confirm the box is cancelled
        // and not closed with OK. The tests clear the link again after the save.
        mdlLinks::Records().runModal = [typed, confirm](QDialog& d) {
            auto* box = dynamic_cast<dlgInput*>(&d);
            ASSERT_TRUE(box);
            box->txtEdit->setText(typed);
            if (confirm)
                box->cmdOK->click();
            else
                box->reject();
        };
    }
};

// The amount at list price shows in full in the window's title line, however large.
TEST_P(OrderHotelCheckOutTest, TheTitleLineShowsTheAmountAtListPriceInFull) {
    // Tea adds 2 x 15 = 30, so the title must read 1234557.6. Shortened to six digits or written
    // with an exponent it would not match.
    exec(QStringLiteral("Update Hotel_XFMX Set OriginPrice=1234527.6 Where CLName='果盘'"));
    auto w = checkOut();
    ASSERT_TRUE(w);
    EXPECT_EQ(w->lblFlag->text(), QStringLiteral("消费金额：1234557.6"));
}

TEST_P(OrderHotelCheckOutTest, TheWindowListsThePlaceAndItsLinesWithTheTotal) {
    auto w = checkOut();
    ASSERT_TRUE(w);
    EXPECT_EQ(column(w->grdLeft, "Code"), QStringList{QStringLiteral("A01")});
    EXPECT_EQ(column(w->grdPage, "CLName"), (QStringList{QStringLiteral("茶"), QStringLiteral("果盘")}));
    EXPECT_EQ(w->Hotel()->TotalPrice, 70);
    EXPECT_EQ(w->lblFlag->text(), QStringLiteral("消费金额：70"));
    EXPECT_EQ(w->ToolButton(QStringLiteral("OK"))->text(), QStringLiteral("结账"));
    // The check-out has a number of its own. KD1 stays the number of the guest's bill and is
    // linked to this one only on saving.
    EXPECT_NE(w->Hotel()->BillCode, QStringLiteral("KD1"));
}

TEST_P(OrderHotelCheckOutTest, AFailedTotalIsLoggedAndTheWindowStillOpensTheBill) {
    kind(2103, QStringLiteral("Hotel_BKKD"), QStringLiteral("Hotel_XFMX"), QStringLiteral("v_Hotel"),
         kLineGrid, {"Code", "Customer"});
    // Without this view the totals cannot be worked out, and opening both windows has to cope with
    // that.
    exec(QStringLiteral("Drop View v_HotelXF"));
    auto bill = place(QStringLiteral("A01"));
    ASSERT_TRUE(bill);
    bill->IsHotel = 1;
    auto add = openKD(bill, 2103, 1164);
    // Looked for before the check-out opens, because the later entry, CalcHotels, also contains
    // this word.
    EXPECT_TRUE(errorLog().contains("CalcHotel"));
    EXPECT_EQ(column(add->grdPage, "CLName"), (QStringList{QStringLiteral("茶"), QStringLiteral("果盘")}));
    EXPECT_EQ(add->txtCode->text(), QStringLiteral("KD1"));
    EXPECT_EQ(add->txtBillMan->text(), QStringLiteral("张三"));

    auto w = checkOut();
    ASSERT_TRUE(w);
    EXPECT_TRUE(errorLog().contains("CalcHotels"));
    EXPECT_EQ(column(w->grdLeft, "Code"), QStringList{QStringLiteral("A01")});
    EXPECT_TRUE(w->lblFlag->text().startsWith(QStringLiteral("消费金额："))) << w->lblFlag->text().toStdString();
    EXPECT_FALSE(w->Hotel()->BillCode.isEmpty());
    // Even with the totals missing, the check-out draws a number of its own.
    EXPECT_NE(w->Hotel()->BillCode, QStringLiteral("KD1"));
    EXPECT_EQ(w->txtCode->text(), w->Hotel()->BillCode);
}

TEST_P(OrderHotelCheckOutTest, AFailedMemberTotalIsLoggedAndTheCheckOutStands) {
    // A trigger makes each change to a member fail while all other tables work. PostgreSQL needs a
    // function for it; SQLite can raise the error in the trigger itself.
    const QString refuse =
        isPg() ? QStringLiteral("CREATE FUNCTION refuse_member() RETURNS trigger LANGUAGE plpgsql AS $f$ BEGIN "
                                "RAISE EXCEPTION 'member locked'; END $f$;\n"
                                "CREATE TRIGGER t_member BEFORE UPDATE ON member FOR EACH ROW EXECUTE FUNCTION "
                                "refuse_member();")
               : QStringLiteral("CREATE TRIGGER t_member BEFORE UPDATE ON Member BEGIN "
                                "SELECT RAISE(ABORT, 'member locked'); END;");
    ASSERT_TRUE(conn().ExecuteScript(refuse)) << conn().LastError().toStdString();
    // No cleaning minutes, so the room goes straight back to free and the last check can expect
    // state 0.
    gJFSet[8].clear();
    auto w = checkOut();
    ASSERT_TRUE(w);
    setField(*w, "CustomerCode", QStringLiteral("M1"));
    setField(*w, "BKZFMoney", QStringLiteral("70"));
    clickOK(*w);
    // The member's totals are a side entry. When writing them fails, it goes to the log and the
    // settlement still counts.
    ASSERT_EQ(w->mRet, 1) << boxes().LastPrompt().toStdString();
    EXPECT_TRUE(errorLog().contains("SavePropEx"));
    EXPECT_EQ(one(QStringLiteral("Select JSState From Hotel_SFB Where BillCode=?"), {w->Hotel()->BillCode}),
              QStringLiteral("已结账"));
    EXPECT_TRUE(placeState(QStringLiteral("Hotel"), QStringLiteral("A01")).startsWith(QStringLiteral("0||")));
}

TEST_P(OrderHotelCheckOutTest, EveryRefusalLeavesTheBillOpen) {
    // A null password means that no password box is expected, an empty one that the box is
    // cancelled. A null message means a refusal without any box. The short payment is -31 because
    // 70 less the deposit of 100 makes -30 the amount due.
    struct Case {
        const char* name;
        const char *state, *skMode, *card, *remark, *paid, *onAccount, *password;
        int answer; // to the minimum-charge question, 0 when none comes
        const char* message;
    } cases[] = {
        {"below minimum", "", "", "", "", "70", "", nullptr, vbNo,
         "当前消费小于最低消费[100]，是否确定结账？"},
        {"free without reason", "免费", "", "", "", "0", "", nullptr, 0, "请在备注处输入免费或退单的原因!"},
        {"cancelled without reason", "退单", "", "", "", "0", "", nullptr, 0,
         "请在备注处输入免费或退单的原因!"},
        {"on account of 0", "挂账", "", "", "", "0", "0", nullptr, 0,
         "挂账金额必须大于0，否则没必要挂账操作!"},
        {"short payment", "", "", "", "", "-31", "", nullptr, 0, "付款金额不足!"},
        {"card without number", "", "储值卡扣除", "", "", "70", "", nullptr, 0,
         "储值卡扣除时，卡号不能为空！"},
        {"unknown card", "", "储值卡扣除", "X9", "", "70", "", nullptr, 0, "编号X9不存在，请重新输入!"},
        {"card not usable", "", "储值卡扣除", "M2", "", "70", "", nullptr, 0,
         "卡片处于不可用状态，不能结账！"},
        {"card a cent short", "", "储值卡扣除", "M4", "", "70", "", nullptr, 0,
         "卡内余额为[69.99]<当前消费金额[70]"},
        {"wrong password", "", "储值卡扣除", "M3", "", "70", "", "1234", 0,
         "密码不正确，请重新输入,无法结账!"},
        {"password cancelled", "", "储值卡扣除", "M3", "", "70", "", "", 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The minimum charge is asked about where no top-up line makes it up at opening.
        const bool minimum = c.answer != 0;
        // Variant 26 adds no top-up line, so the bill stays at 70 against a minimum of 100 and the
        // user is asked. The other cases have no minimum charge.
        gSoftID = minimum ? 26 : 21;
        exec(QStringLiteral("Update Hotel Set MinConsume=? Where Code='A01'"), {minimum ? 100 : 0});
        auto w = checkOut();
        ASSERT_TRUE(w);
        // The kind of payment is set straight on the bill, in place of ticking its box.
        w->Hotel()->JSState = QString::fromUtf8(c.state);
        setField(*w, "SKMode", QString::fromUtf8(c.skMode));
        setField(*w, "CustomerCode", QString::fromLatin1(c.card));
        setField(*w, "Remark", QString::fromUtf8(c.remark));
        setField(*w, "BKZFMoney", QString::fromLatin1(c.paid));
        if (auto* gz = w->findChild<QLineEdit*>(QStringLiteral("txtGZMoney")))
            gz->setText(QString::fromLatin1(c.onAccount));
        if (c.password) answerPassword(QString::fromLatin1(c.password), *c.password != 0);
        if (minimum) boxes().Queue({c.answer});
        const QString before = snapshot();
        boxes().Clear();
        clickOK(*w);
        // The refusal has to come before anything is written: the snapshot below must equal the
        // one from before the click.
        EXPECT_EQ(w->mRet, 2);
        if (c.message)
            EXPECT_EQ(boxes().LastPrompt(), QString::fromUtf8(c.message));
        else
            EXPECT_EQ(boxes().Count(), 0) << boxes().LastPrompt().toStdString();
        EXPECT_EQ(snapshot(), before);
        // Taken away again, so that the next case meets no answer left over from this one.
        mdlLinks::Records().runModal = nullptr;
    }
}

TEST_P(OrderHotelCheckOutTest, EachKindOfPaymentSettlesTheBillAndFreesThePlace) {
    // The cleaning minutes decide the room's state afterwards: with 20 it is 3, with none or 0 it
    // is free. "15分钟" counts as 15. An empty way of paying is stored as cash, while free and
    // cancelled bills are stored under their own word.
    struct Case {
        const char* name;
        const char *state, *skMode, *card, *remark, *paid, *onAccount, *password, *cleanMinutes;
        const char *storedState, *storedMode, *placeState;
        int linesLeft;
        const char* member; // TotalJE|TotalXFCZK of M1 afterwards, or nullptr when untouched
    } cases[] = {
        {"cash", "", "", "", "", "70", "", nullptr, "20", "已结账", "现金", "3", 2, nullptr},
        {"cash, no cleaning", "", "", "", "", "70", "", nullptr, "", "已结账", "现金", "0", 2, nullptr},
        {"cash, minutes with their unit", "", "", "", "", "70", "", nullptr, "15分钟", "已结账", "现金", "3", 2,
         nullptr},
        {"on account", "挂账", "支票", "", "", "0", "70", nullptr, "0", "挂账", "支票", "0", 2, nullptr},
        {"on account, amount with its unit", "挂账", "支票", "", "", "0", "70元", nullptr, "0", "挂账", "支票", "0",
         2, nullptr},
        {"free", "免费", "", "", "老客户", "0", "", nullptr, "0", "免费", "免费", "0", 2, nullptr},
        {"cancelled", "退单", "", "", "走错房", "0", "", nullptr, "0", "退单", "退单", "0", 0, nullptr},
        {"card", "", "储值卡扣除", "M1", "", "70", "", nullptr, "0", "已结账", "储值卡扣除", "0", 2,
         "-70|70"},
        {"card with password", "", "储值卡扣除", "M3", "", "70", "", "8888", "0", "已结账", "储值卡扣除", "0",
         2, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Bills, lines, deposits and settlements start anew for each case. openBillOnA01 uses
        // fixed IDs and also puts the room back in use.
        exec(QStringLiteral("Delete From Hotel_SFB"));
        exec(QStringLiteral("Delete From Hotel_BKKD"));
        exec(QStringLiteral("Delete From Hotel_XFMX"));
        exec(QStringLiteral("Delete From Hotel_YJGL"));
        openBillOnA01();
        // The card is filled up again, because a case that pays with it changes its totals.
        exec(QStringLiteral("Update Member Set TotalJE='70', TotalXFCZK=0 Where Code='M1'"));
        // Set before the window is opened, as each case has its own cleaning time.
        gJFSet[8] = QString::fromUtf8(c.cleanMinutes);
        auto w = checkOut();
        ASSERT_TRUE(w);
        w->Hotel()->JSState = QString::fromUtf8(c.state);
        setField(*w, "SKMode", QString::fromUtf8(c.skMode));
        setField(*w, "CustomerCode", QString::fromLatin1(c.card));
        setField(*w, "Remark", QString::fromUtf8(c.remark));
        setField(*w, "BKZFMoney", QString::fromLatin1(c.paid));
        if (auto* gz = w->findChild<QLineEdit*>(QStringLiteral("txtGZMoney")))
            gz->setText(QString::fromUtf8(c.onAccount));
        if (c.password) answerPassword(QString::fromLatin1(c.password), true);
        boxes().Clear();
        clickOK(*w);
        mdlLinks::Records().runModal = nullptr;
        ASSERT_EQ(w->mRet, 1) << boxes().LastPrompt().toStdString();
        const QString code = w->Hotel()->BillCode;
        EXPECT_EQ(
            one(QStringLiteral("Select JSState & '|' & SKMode From Hotel_SFB Where BillCode=?"), {code}),
            QString::fromUtf8(c.storedState) + QLatin1Char('|') + QString::fromUtf8(c.storedMode));
        EXPECT_EQ(placeState(QStringLiteral("Hotel"), QStringLiteral("A01")),
                  QString::fromLatin1(c.placeState) + QStringLiteral("||0|"));
        // The guest's bill is kept and closed. It points to the settlement by number, which is how
        // an on-account bill is found again later.
        EXPECT_EQ(
            one(QStringLiteral("Select RZState & '|' & RelBillCode From Hotel_BKKD Where BillCode='KD1'")),
            QStringLiteral("已经离店|") + code);
        // A cancelled bill loses its lines; each other kind of payment keeps both.
        EXPECT_EQ(count(QStringLiteral("Hotel_XFMX")), c.linesLeft);
        if (c.member) {
            EXPECT_EQ(one(QStringLiteral("Select TotalJE & '|' & TotalXFCZK From Member Where Code='M1'")),
                      QString::fromLatin1(c.member));
        }
    }
}

// The bill of 70 is opened again and again under different variants and minimum charges, and
// nothing is saved: the top-up line is written by opening the check-out.
TEST_P(OrderHotelCheckOutTest, TheTopUpLineMakesUpTheMinimumChargeOnlyWhereTheVariantHasIt) {
    struct Case {
        int soft;
        double minimum;
        bool existing; // a top-up line from an earlier opening
        double total;
        int topUps;
    } cases[] = {
        {21, 100, false, 100, 1},     {21, 70, false, 70, 0},  {21, 50, true, 70, 0},
        {24, 100.5, false, 100.5, 1}, {29, 100, true, 100, 1}, {106, 100, false, 70, 0},
        {26, 100, true, 100, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.soft);
        SCOPED_TRACE(c.minimum);
        gSoftID = c.soft;
        // Removes what the case before left, so that only the cases with existing set start with
        // such a line.
        exec(QStringLiteral("Delete From Hotel_XFMX Where CLName='最低消费补差价'"));
        if (c.existing)
            exec(QStringLiteral(
                "Insert Into Hotel_XFMX (ID, OrderNo, BillCode, Code, CLCode, CLName, Amount, CJPrice, "
                "OriginPrice, Price, SumP, IsRoom) Values (9, 9, 'KD1', 'A01', 'A01', '最低消费补差价', 1, "
                "30, 30, 30, 30, 0)"));
        exec(QStringLiteral("Update Hotel Set MinConsume=? Where Code='A01'"), {c.minimum});
        auto w = checkOut();
        ASSERT_TRUE(w);
        EXPECT_DOUBLE_EQ(w->Hotel()->TotalPrice, c.total);
        EXPECT_EQ(
            one(QStringLiteral("Select Count(*) From Hotel_XFMX Where CLName='最低消费补差价'")).toInt(),
            c.topUps);
    }
}

TEST_P(OrderHotelCheckOutTest, AGroupIsSettledTogetherAndChoosingAPlaceShowsItsLines) {
    joinA02ToA01();
    gJFSet[8].clear();
    // Opened from the joined place, the check-out lists the main place with it.
    auto w = openKD(place(QStringLiteral("A02")), 2105, 1166);
    EXPECT_EQ(column(w->grdLeft, "Code"), (QStringList{QStringLiteral("A01"), QStringLiteral("A02")}));
    EXPECT_EQ(column(w->grdPage, "CLName").size(), 3);
    // 70 for A01 and 25 for A02, added up from the lines although the stored total of KD2 is 0.
    EXPECT_EQ(w->Hotel()->TotalPrice, 95);
    // The grid holds the lines of the whole group, and choosing a place only hides rows. So the
    // visible ones are collected here.
    auto shown = [&] {
        QStringList out;
        const int c = w->grdPage->ColIndex(QStringLiteral("CLName"));
        for (int r = w->grdPage->FixedRows(); r < w->grdPage->Rows(); ++r)
            if (!w->grdPage->RowHidden(r)) out << w->grdPage->TextMatrix(r, c);
        return out.join(QLatin1Char(','));
    };
    const int first = w->grdLeft->FixedRows();
    w->grdLeft->SetRow(first + 1);
    // A joined place shows its own lines only. The main place, chosen next, shows those of the
    // whole group.
    EXPECT_EQ(shown(), QStringLiteral("茶点"));
    w->grdLeft->SetRow(first);
    EXPECT_EQ(shown(), QStringLiteral("茶,果盘,茶点"));
    setField(*w, "BKZFMoney", QStringLiteral("95"));
    clickOK(*w);
    ASSERT_EQ(w->mRet, 1) << boxes().LastPrompt().toStdString();
    for (const char* code : {"A01", "A02"})
        EXPECT_EQ(placeState(QStringLiteral("Hotel"), QString::fromLatin1(code)), QStringLiteral("0||0|"));
    // Both bills are closed by one settlement and point to the same number.
    EXPECT_EQ(
        one(QStringLiteral("Select Count(*) From Hotel_BKKD Where RZState='已经离店' And RelBillCode=?"),
            {w->Hotel()->BillCode})
            .toInt(),
        2);
}

// A joined place whose main place is no longer in use is checked out on its own.
TEST_P(OrderHotelCheckOutTest, AJoinedPlaceWhoseMainPlaceIsNotInUseIsSettledAlone) {
    joinA02ToA01();
    // The main room is free, but its bill KD1 is still there. The check-out must not pull that
    // bill in.
    exec(QStringLiteral("Update Hotel Set State=0 Where Code='A01'"));
    gJFSet[8].clear();
    auto w = openKD(place(QStringLiteral("A02")), 2105, 1166);
    ASSERT_TRUE(w);
    EXPECT_EQ(column(w->grdLeft, "Code"), QStringList{QStringLiteral("A02")});
    EXPECT_EQ(column(w->grdPage, "CLName"), QStringList{QStringLiteral("茶点")});
    setField(*w, "BKZFMoney", QStringLiteral("25"));
    clickOK(*w);
    ASSERT_EQ(w->mRet, 1) << boxes().LastPrompt().toStdString();
    EXPECT_EQ(placeState(QStringLiteral("Hotel"), QStringLiteral("A02")), QStringLiteral("0||0|"));
    // The other bill is not touched: it is still open after A02 has left.
    EXPECT_EQ(one(QStringLiteral("Select RZState From Hotel_BKKD Where BillCode='KD1'")),
              QStringLiteral("正在消费"));
}

TEST_P(OrderHotelCheckOutTest, AnOnAccountBillIsSettledLater) {
    // First half: the whole 70 goes on account and nothing is paid. The bill is settled with the
    // state 挂账 and can be opened again later.
    auto w = checkOut();
    ASSERT_TRUE(w);
    w->Hotel()->JSState = QStringLiteral("挂账");
    setField(*w, "BKZFMoney", QStringLiteral("0"));
    auto* gz = w->findChild<QLineEdit*>(QStringLiteral("txtGZMoney"));
    ASSERT_TRUE(gz);
    gz->setText(QStringLiteral("70"));
    clickOK(*w);
    ASSERT_EQ(w->mRet, 1) << boxes().LastPrompt().toStdString();
    const QString onAccount = w->Hotel()->BillCode;
    // The deposit is cleared here and on the record below, so that the full 70 is due at the
    // second settlement and no 100 is set against it.
    exec(QStringLiteral("Update Hotel_BKKD Set YJMoney=0"));
    // The on-account row opened again: its bills are listed, and settling replaces the row.
    auto rs = conn().OpenRecordsetP(QStringLiteral("Select * From Hotel_SFB Where BillCode=?"), {onAccount});
    ASSERT_TRUE(rs && !rs->EOF_());
    // This time the window is opened from the settlement's row and not from a room, since the
    // guest has left and the room no longer carries the bill.
    auto record = std::make_shared<clsHotel>();
    record->Serial(true, *rs);
    record->YJMoney = 0;
    auto later = openKD(record, 2105, 1166);
    // The guest's bill KD1 is listed again although no room points to it any more.
    EXPECT_EQ(column(later->grdLeft, "BillCode"), QStringList{QStringLiteral("KD1")});
    EXPECT_EQ(later->lblFlag->text(), QStringLiteral("结账单号：") + onAccount);
    EXPECT_NE(later->Hotel()->BillCode, onAccount);
    setField(*later, "BKZFMoney", QStringLiteral("70"));
    setField(*later, "SKMode", QStringLiteral("现金"));
    clickOK(*later);
    ASSERT_EQ(later->mRet, 1) << boxes().LastPrompt().toStdString();
    const QString settled = later->Hotel()->BillCode;
    // The old on-account row is gone and the new one takes its place, so the amount is not counted
    // twice. KD1 is linked to the new number.
    EXPECT_EQ(one(QStringLiteral("Select Count(*) From Hotel_SFB Where BillCode=?"), {onAccount}).toInt(), 0);
    EXPECT_EQ(one(QStringLiteral("Select JSState From Hotel_SFB Where BillCode=?"), {settled}),
              QStringLiteral("已结账"));
    EXPECT_EQ(one(QStringLiteral("Select RelBillCode From Hotel_BKKD Where BillCode='KD1'")), settled);
}

TEST_P(OrderHotelCheckOutTest, TwoCheckOutWindowsNeverSettleOneBillTwice) {
    auto first = checkOut();
    auto second = checkOut();
    ASSERT_TRUE(first && second);
    // Both windows are filled in while the bill is still open, so neither knows of the other.
    for (dlgOrder* w : {first.get(), second.get()})
        setField(*w, "BKZFMoney", QStringLiteral("70"));
    clickOK(*first);
    ASSERT_EQ(first->mRet, 1) << boxes().LastPrompt().toStdString();
    const QString before = snapshot();
    clickOK(*second);
    EXPECT_EQ(second->mRet, 2);
    // The second save finds the bill already closed, stops and leaves a single settlement.
    EXPECT_EQ(boxes().LastPrompt(), QStringLiteral("保存失败：房间[A01]已经结账，不能重复结账！"));
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(count(QStringLiteral("Hotel_SFB")), 1);
}

TEST_P(OrderHotelCheckOutTest, LinesChangedAtCheckOutAreStoredWithTheirFinalValues) {
    auto w = checkOut();
    ASSERT_TRUE(w);
    // The changes are made on the record behind the row, as an edit in the grid would leave them.
    // Clearing IsSaved marks the line as one the save has to write again.
    auto tea = std::dynamic_pointer_cast<clsMtl>(mdlGridEx::RowRecordOf(w->grdPage, w->grdPage->FixedRows()));
    ASSERT_TRUE(tea);
    tea->Amount = 3;
    tea->IsSaved = false;
    auto extra = std::make_shared<clsMtl>();
    extra->Code = QStringLiteral("C3");
    extra->name = QStringLiteral("毛巾");
    extra->Amount = 1;
    extra->SetOriginPrice(5);
    extra->SetCJPrice(5);
    const int row = w->grdPage->Rows();
    w->grdPage->SetRows(row + 1);
    mdlMtl::UpdateMtlToGrid(w->grdPage, extra, row);
    // The new total is 45 for tea, 40 for fruit and 5 for the towel, 90 in all, so 100 is enough
    // whatever the deposit does.
    setField(*w, "BKZFMoney", QStringLiteral("100"));
    clickOK(*w);
    ASSERT_EQ(w->mRet, 1) << boxes().LastPrompt().toStdString();
    // The sum was not set here: the save works it out again as 3 x 15 = 45. StopJS is 1 on this
    // changed line, while the untouched fruit below keeps its 0.
    EXPECT_EQ(one(QStringLiteral("Select Amount & '|' & SumP & '|' & StopJS From Hotel_XFMX Where ID=1")),
              QStringLiteral("3|45|1"));
    EXPECT_EQ(one(QStringLiteral("Select StopJS From Hotel_XFMX Where ID=2")), QStringLiteral("0"));
    // The line added at the check-out goes to the guest's bill KD1 and not to the settlement's
    // number.
    EXPECT_EQ(one(QStringLiteral("Select BillCode & '|' & SumP From Hotel_XFMX Where CLCode='C3'")),
              QStringLiteral("KD1|5"));
}

// The member's code is filled in as well, so the run also covers the statements that touch the
// member.
TEST_P(OrderHotelCheckOutTest, AFailureAtAnyStatementOfTheCheckOutLeavesNothing) {
    eachStatementFails(
        [&] {
            auto w = checkOut();
            setField(*w, "BKZFMoney", QStringLiteral("70"));
            setField(*w, "CustomerCode", QStringLiteral("M1"));
            return w;
        },
        [&] {
            for (const char* t : {"Hotel_BKKD", "Hotel_XFMX", "Hotel_YJGL", "Hotel_SFB"})
                exec(QStringLiteral("Delete From ") + QString::fromLatin1(t));
            // Puts the room back in use on KD1 as well as the bill, since a complete run has freed
            // it.
            openBillOnA01();
            exec(QStringLiteral("Update Member Set TotalJE='70', TotalXFCZK=0 Where Code='M1'"));
        },
        [&] {
            EXPECT_EQ(count(QStringLiteral("Hotel_SFB")), 1);
            EXPECT_EQ(one(QStringLiteral("Select RZState From Hotel_BKKD Where BillCode='KD1'")),
                      QStringLiteral("已经离店"));
            // The code was given but the bill was not paid from the card, so nothing is booked as
            // spent from it.
            EXPECT_EQ(one(QStringLiteral("Select TotalXFCZK From Member Where Code='M1'")).toDouble(), 0);
        });
}

// Each fixture needs a line of its own: the tests of the check-out fixture form a separate suite,
// although it derives from this one.
VR_INSTANTIATE_DB_TEST(OrderHotelTest);
VR_INSTANTIATE_DB_TEST(OrderHotelCheckOutTest);

} // namespace
