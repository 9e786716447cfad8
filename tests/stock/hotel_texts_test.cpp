// The room bill shown as text: state names, elapsed times, cell and detail texts, joined places.
#include "core/core_links.h"
#include "order_fixture.h"
#include "platform/vb/vb_error.h"
#include "stock/hotel/cls_hotel.h"

#include <gtest/gtest.h>

namespace {

// Checks the texts that clsHotel builds from its own fields, and those for which it reads joined
// places from the database. Elapsed times depend on the current time, so this fixed noon stands in
// for it: TextsClock hands it to the core links, and beginBefore counts back from it. The plain
// tests compare tables of inputs with whole strings, in which \r separates the entries.
// HotelJoinTest adds rows with a ParentID and checks both the list of codes and FJCount, which
// GetChildCodeList sets as a side effect.
const QDateTime kTextsNow(QDate(2024, 5, 6), QTime(12, 0, 0));

// The member keep is initialised before the constructor body runs, so it takes hold of the links
// before now is replaced. A test that depends on the time keeps one of these as a local variable
// until its end.
struct TextsClock {
    mdlLinks::KeepLinks<CoreLinks> keep{mdlLinks::Core()};
    TextsClock() {
        mdlLinks::Core().now = [] { return kTextsNow; };
    }
};

// beginBefore(1505) goes back 25 hours and 5 minutes and gives 2024-05-05 10:55:00; a negative
// number gives a begin in the future.
QString beginBefore(int minutes) {
    return kTextsNow.addSecs(-60 * minutes).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

TEST(HotelTexts, StateNamesCoverTheSevenStatesOnly) {
    const char* names[] = {"可供", "开单", "预订", "清洁", "维修", "保留", "停用"};
    clsHotel h;
    for (int s = 0; s < 7; ++s) {
        h.State = s;
        EXPECT_EQ(h.GetStrState(), QString::fromUtf8(names[s]));
    }
    for (int s : {7, -1, 100}) {
        h.State = s;
        EXPECT_EQ(h.GetStrState(), QString());
    }
}

// Type 21 splits off whole days, the other types shown count hours on: 1505 minutes are 1440 + 60
// + 5, so 1天1小时5分 for type 21 and 25小时5分 for type 0. With no time passed, or a begin still ahead,
// the text is empty instead of showing zeros.
TEST(HotelTexts, ElapsedTimeByType) {
    TextsClock clock;
    struct {
        int minutes, type;
        const char* expected;
    } cases[] = {
        {1505, 21, "1天1小时5分"},
        {1505, 0, "25小时5分"},
        {59, 21, "0天0小时59分"},
        {60, 22, "1小时0分"},
        {60, 21, "0天1小时0分"},
        {1, 0, "0小时1分"},
        {0, 21, ""},
        {-30, 0, ""},
    };
    for (const auto& c : cases) {
        clsHotel h;
        h.BeginDate = beginBefore(c.minutes);
        EXPECT_EQ(h.GetYYTime(c.type), QString::fromUtf8(c.expected)) << c.minutes << " " << c.type;
        EXPECT_EQ(h.BeginDate, beginBefore(c.minutes)); // a given begin stays
    }
    // Asking for the time of a room without a begin writes the current time into BeginDate. No
    // time has passed then, so the text is empty, but the object has changed.
    clsHotel empty;
    EXPECT_EQ(empty.GetYYTime(21), QString());
    EXPECT_EQ(empty.BeginDate, QStringLiteral("2024-05-06 12:00:00"));
    // A begin that cannot be read as a date raises an error and is not treated like an empty one.
    clsHotel bad;
    bad.BeginDate = QStringLiteral("明天");
    EXPECT_THROW(bad.GetYYTime(0), vb::VbError);
}

// The code comes first, and empty parent, customer and remark add no line. An unknown state such
// as 7 still takes its line, hence the two \r in a row. The closing 全天房 or 钟点房 needs both show 1
// and state 1: the booked room with hourJF 1 ends with the customer.
TEST(HotelTexts, CellTextByStateAndJoin) {
    struct {
        int show, state, hourJF;
        const char *parent, *customer, *remark, *expected;
    } cases[] = {
        {0, 1, 0, "", "", "", "R01"},
        {1, 1, 0, "", "", "", "R01\r开单\r标准间\r全天房"},
        {1, 1, 1, "R00", "李四", "VIP", "R01\r开单\r标准间\r主:R00\r李四\rVIP\r钟点房"},
        {1, 2, 1, "", "李四", "", "R01\r预订\r标准间\r李四"},
        {1, 7, 0, "", "", "", "R01\r\r标准间"},
        {0, 1, 1, "R00", "", "脏", "R01\r主:R00\r脏"},
    };
    for (const auto& c : cases) {
        clsHotel h;
        h.Code = QStringLiteral("R01");
        h.GroupName = QStringLiteral("标准间");
        h.State = c.state;
        h.HourJF = c.hourJF;
        h.ParentCode = QString::fromUtf8(c.parent);
        h.Customer = QString::fromUtf8(c.customer);
        h.Remark = QString::fromUtf8(c.remark);
        EXPECT_EQ(h.GetCellText(c.show), QString::fromUtf8(c.expected)) << c.expected;
    }
}

// The amounts all differ, so a detail text that takes the wrong field shows up in the comparison.
// ID, IsHotel and the hourly flags are left for the test to set.
clsHotel textsRoom(int state) {
    clsHotel h;
    h.Code = QStringLiteral("R01");
    h.Customer = QStringLiteral("李四");
    h.Tel = QStringLiteral("139");
    h.RoomTel = QStringLiteral("8001");
    h.Address = QStringLiteral("二楼");
    h.State = state;
    h.PriceDay = 300;
    h.PriceHour = 40;
    h.Price = 255.5;
    h.MinConsume = 200;
    h.YJMoney = 500;
    h.TotalPrice = 1234.5;
    h.BeginDate = beginBefore(1505);
    h.EndDate = QStringLiteral("2024-05-08 12:00:00");
    h.RemainTimes = QStringLiteral("2024-05-06 18:00:00");
    return h;
}

// The type picks the wording, 22 for a table and 0 or 21 for a room, and the state picks the
// entries: the customer is set in every case but appears only for state 2.
TEST(HotelTexts, DetailTextsOfTablesAndOfRoomsNotInUse) {
    TextsClock clock;
    struct {
        int type, state;
        const char* expected;
    } cases[] = {
        {22, 1,
         "餐桌编号:R01\r\r最低消费:200\r\r所在区域:二楼\r\r进店时间:2024-05-05 "
         "10:55:00\r\r已用时间:25小时5分\r\r"
         "应收金额:1234.5\r\r"},
        {22, 2,
         "餐桌编号:R01\r\r预定宾客:李四\r\r宾客电话:139\r\r预抵时间:2024-05-05 10:55:00\r\r"
         "保留时间:2024-05-06 18:00:00\r\r最低消费:200\r\r所在区域:二楼\r\r"},
        {22, 5, "餐桌编号:R01\r\r最低消费:200\r\r所在区域:二楼\r\r"},
        {0, 2,
         "房间编号:R01\r\r预定宾客:李四\r\r宾客电话:139\r\r房间电话:8001\r\r所在区域:二楼\r\r"
         "预抵时间:2024-05-05 10:55:00\r\r预离时间:2024-05-08 12:00:00\r\r保留时间:2024-05-06 18:00:00\r\r"},
        {21, 0, "房间编号:R01\r\r标准单价:300\r\r房间电话:8001\r\r所在区域:二楼\r\r"},
    };
    for (const auto& c : cases) {
        clsHotel h = textsRoom(c.state);
        EXPECT_EQ(h.GetDetailText(c.type), QString::fromUtf8(c.expected)) << c.type << "/" << c.state;
    }
}

// ---- joined places, read from the database ----

class HotelJoinTest : public stocktest::OrderDbTest {
protected:
    void place(const QString& table, int id, const QString& code, int parentID) {
        exec(QStringLiteral("Insert Into %1 (ID, Code, ParentID, ObjID) Values (?,?,?,0)").arg(table),
             {id, code, parentID});
    }
    // IDs are built from the parent, 501 to 513 for parent 5, so the rows of one case do not
    // collide with those of the others, which stay in the table.
    void children(const QString& table, int parentID, int n) {
        for (int i = 1; i <= n; ++i)
            place(table, parentID * 100 + i, QStringLiteral("%1").arg(parentID * 100 + i), parentID);
    }
};

// A break follows each sixth code only if another code comes: six codes end without a comma, seven
// give 406, then \r and 407.
TEST_P(HotelJoinTest, JoinedPlacesSixToALineWithTheirCount) {
    struct {
        int parentID, n;
        const char* expected;
    } cases[] = {
        {1, 0, ""},
        {2, 3, "201,202,203"},
        {3, 6, "301,302,303,304,305,306"},
        {4, 7, "401,402,403,404,405,406,\r407"},
        {5, 13, "501,502,503,504,505,506,\r507,508,509,510,511,512,\r513"},
    };
    for (const auto& c : cases) {
        children(QStringLiteral("Hotel"), c.parentID, c.n);
        clsHotel h;
        h.ID = c.parentID;
        h.IsHotel = 1;
        // Starts from a wrong count to show that it is overwritten, also with 0 when nothing is
        // joined.
        h.FJCount = 99;
        EXPECT_EQ(h.GetChildCodeList(), QString::fromUtf8(c.expected)) << c.parentID;
        EXPECT_EQ(h.FJCount, c.n);
    }
}

// The tables use the same IDs and parent but different codes, so the code returned tells which
// table was read: IsHotel chooses between YL_SP and Hotel, and a table name passed in goes before
// both.
TEST_P(HotelJoinTest, PlacesComeFromTheBillsOwnKindAndAFailureKeepsTheCount) {
    place(QStringLiteral("Hotel"), 1, QStringLiteral("R1"), 0);
    place(QStringLiteral("Hotel"), 2, QStringLiteral("R2"), 1);
    place(QStringLiteral("YL_SP"), 1, QStringLiteral("S1"), 0);
    place(QStringLiteral("YL_SP"), 2, QStringLiteral("S2"), 1);
    place(QStringLiteral("VR_Table"), 2, QStringLiteral("T2"), 1);
    clsHotel h;
    h.ID = 1;
    h.IsHotel = 0;
    EXPECT_EQ(h.GetChildCodeList(), QStringLiteral("S2"));
    h.IsHotel = 1;
    EXPECT_EQ(h.GetChildCodeList(), QStringLiteral("R2"));
    EXPECT_EQ(h.GetChildCodeList(QStringLiteral("VR_Table")), QStringLiteral("T2"));
    EXPECT_EQ(h.FJCount, 1);
    // A look-up that fails returns an empty text like one that finds nothing, but leaves FJCount
    // at 5, where an empty result would have set it to 0.
    h.FJCount = 5;
    EXPECT_EQ(h.GetChildCodeList(QStringLiteral("NoSuchTable")), QString());
    EXPECT_EQ(h.GetChildCodeList(QStringLiteral("Hotel; Delete From Hotel")), QString());
    EXPECT_EQ(h.FJCount, 5);
    EXPECT_EQ(count(QStringLiteral("Hotel")), 2);
}

TEST_P(HotelJoinTest, OpenRoomDetailShowsTheJoinedRoomsAndTheirCountFromTwo) {
    TextsClock clock;
    place(QStringLiteral("Hotel"), 1, QStringLiteral("R01"), 0);
    place(QStringLiteral("Hotel"), 2, QStringLiteral("R02"), 1);
    clsHotel h = textsRoom(1);
    h.ID = 1;
    h.IsHotel = 1;
    // With HourJF 1 the standard price is PriceHour, 40, and not PriceDay, 300. CanHourJF decides
    // the label of the charge, 钟点计费 or 全天房.
    h.HourJF = 1;
    h.CanHourJF = 1;
    const QString head = QStringLiteral(
        "房间编号:R01\r\r宾客姓名:李四\r标准单价:40\r折后单价:255.5\r\r房间电话:8001\r所在区域:二楼\r\r"
        "进店时间:2024-05-05 10:55:00\r已用时间:1天1小时5分\r\r已交押金:500\r应收金额:1234.5\r\r"
        "钟点计费:1234.5\r\r");
    // A single joined room is listed without a count; the 子房间数 entry appears once there are two.
    EXPECT_EQ(h.GetDetailText(21), head + QStringLiteral("子房间号:R02\r"));
    place(QStringLiteral("Hotel"), 3, QStringLiteral("R03"), 1);
    h.CanHourJF = 0;
    QString two = head;
    two.replace(QStringLiteral("钟点计费:"), QStringLiteral("全天房:"));
    two.replace(QStringLiteral("已用时间:1天1小时5分"), QStringLiteral("已用时间:25小时5分"));
    EXPECT_EQ(h.GetDetailText(0), two + QStringLiteral("子房间号:R02,R03\r子房间数:2\r\r"));
    // An empty begin is filled only after its own entry was written.
    h.BeginDate.clear();
    EXPECT_TRUE(h.GetDetailText(0).contains(QStringLiteral("进店时间:\r已用时间:\r\r")));
    EXPECT_EQ(h.BeginDate, QStringLiteral("2024-05-06 12:00:00"));
}

VR_INSTANTIATE_DB_TEST(HotelJoinTest);

} // namespace
