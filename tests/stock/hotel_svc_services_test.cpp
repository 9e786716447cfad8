// The room bill services on both engines: order kinds per command and variant, bill and group
// totals with their rounding, a bill's lines into the detail grid and showing one bill's lines,
// places found by code (values bound) and places loaded into a grid.
#include "app/made_db_fixture.h"
#include "hotel_fixture.h"

namespace {

using hoteltest::HotelDbTest;
using hoteltest::keyedGrid;
using hoteltest::lineOf;

TEST(HotelOrderKinds, EachCommandMapsToTheKindOfTheVariantAndAHotelRoomTakesTheFirst) {
    struct Case {
        long msgID, isHotel;
        int softID;
        long kind;
    };
    const Case cases[] = {
        {1166, 0, 106, 2605},
        {1166, 1, 106, 2105},
        {1162, 0, 21, 2102},
        {1163, 0, 22, 2201},
        {1164, 0, 24, 2403},
        {1165, 0, 26, 2604},
        {1167, 0, 29, 2606},
        {1168, 1, 24, 2107},
        {1171, 0, 22, 2210},
        {1173, 0, 24, 2408},
        {1194, 0, 21, 2113},
        {1194, 0, 106, 2613},
        // 1180 gives 2209 in the first three columns alike.
        {1180, 0, 21, 2209},
        {1180, 0, 24, 2209},
        {1180, 1, 106, 2209},
        {1180, 0, 106, 2609},
        {1169, 0, 21, 0},
        {0, 1, 106, 0},
    };
    const int kept = gSoftID;
    for (const Case& c : cases) {
        gSoftID = c.softID;
        EXPECT_EQ(mdlHotel::GetOrderTypeByMsgID(c.msgID, c.isHotel), c.kind) << c.msgID << "/" << c.softID;
    }
    gSoftID = kept;
}

class HotelServicesTest : public HotelDbTest {};

TEST_P(HotelServicesTest, ABillsTotalsComeFromItsLinesAndABillWithoutLinesGetsZero) {
    bkkd(1, QStringLiteral("A01"), QStringLiteral("B1"), 999, 0, 999);
    bkkd(2, QStringLiteral("A02"), QStringLiteral("B2"), 50, 0, 60);
    xf(1, QStringLiteral("B1"), QStringLiteral("M1"), 2, 10, 18);
    xf(2, QStringLiteral("B1"), QStringLiteral("M2"), 1, 5.5, 5.5);
    clsHotel bill;
    EXPECT_TRUE(mdlHotel::CalcHotel(QStringLiteral("B1"), &bill));
    EXPECT_DOUBLE_EQ(bill.TotalPrice, 23.5);
    EXPECT_DOUBLE_EQ(bill.TotalSumHK, 25.5);
    EXPECT_DOUBLE_EQ(scalar(QStringLiteral("Select TotalPrice From Hotel_BKKD Where ID=1")).toDouble(), 23.5);
    EXPECT_DOUBLE_EQ(scalar(QStringLiteral("Select TotalSumHK From Hotel_BKKD Where ID=1")).toDouble(), 25.5);
    EXPECT_TRUE(mdlHotel::CalcHotel(QStringLiteral("B2"), nullptr));
    EXPECT_DOUBLE_EQ(scalar(QStringLiteral("Select TotalPrice From Hotel_BKKD Where ID=2")).toDouble(), 0);
    EXPECT_DOUBLE_EQ(scalar(QStringLiteral("Select TotalSumHK From Hotel_BKKD Where ID=2")).toDouble(), 0);
    // A bill code is a value, never part of the statement.
    EXPECT_TRUE(mdlHotel::CalcHotel(QStringLiteral("B1' Or '1'='1"), nullptr));
    EXPECT_DOUBLE_EQ(scalar(QStringLiteral("Select TotalPrice From Hotel_BKKD Where ID=1")).toDouble(), 23.5);
}

TEST_P(HotelServicesTest, AGroupTotalsItsOpenPlacesFromEitherEndRoundingTheAmountHalvesToEven) {
    // Main place 10 with joined places 11 and 12 (12 no longer open); 20 stands alone.
    place(10, QStringLiteral("P10"), 0, 1, QStringLiteral("B10"), 1);
    place(11, QStringLiteral("P11"), 10, 1, QStringLiteral("B11"), 2);
    place(12, QStringLiteral("P12"), 10, 0, QStringLiteral("B12"), 3);
    place(20, QStringLiteral("P20"), 0, 1, QStringLiteral("B20"), 4);
    bkkd(1, QStringLiteral("P10"), QStringLiteral("B10"), 0.1, 100, 1);
    bkkd(2, QStringLiteral("P11"), QStringLiteral("B11"), 0.025, 50, 2);
    bkkd(3, QStringLiteral("P12"), QStringLiteral("B12"), 1000, 1000, 1000);
    bkkd(4, QStringLiteral("P20"), QStringLiteral("B20"), 0.375, 5, 0.375);
    struct Case {
        int id, parent;
        double total, yj, sumHK;
    };
    const Case cases[] = {
        {10, 0, 0.12, 150, 3},  // the main place brings its joined places
        {11, 10, 0.12, 150, 3}, // a joined place brings its main place and siblings
        {20, 0, 0.38, 5, 0.375},
        {30, 0, 0, 0, 0}, // no open place in the group
    };
    for (const Case& c : cases) {
        clsHotel bill;
        bill.ID = c.id;
        bill.ParentID = c.parent;
        bill.TotalPrice = bill.YJMoney = bill.TotalSumHK = 77;
        EXPECT_TRUE(mdlHotel::CalcHotels(&bill, false));
        EXPECT_DOUBLE_EQ(bill.TotalPrice, c.total) << c.id;
        EXPECT_DOUBLE_EQ(bill.YJMoney, c.yj) << c.id;
        EXPECT_DOUBLE_EQ(bill.TotalSumHK, c.sumHK) << c.id;
    }
    // With the recompute flag each bill of the group is first totalled from its lines.
    xf(1, QStringLiteral("B10"), QStringLiteral("M1"), 1, 30, 30);
    xf(2, QStringLiteral("B11"), QStringLiteral("M2"), 2, 10, 15);
    clsHotel bill;
    bill.ID = 11;
    bill.ParentID = 10;
    EXPECT_TRUE(mdlHotel::CalcHotels(&bill, true));
    EXPECT_DOUBLE_EQ(bill.TotalPrice, 45);
    EXPECT_DOUBLE_EQ(bill.TotalSumHK, 50);
    EXPECT_DOUBLE_EQ(scalar(QStringLiteral("Select TotalPrice From Hotel_BKKD Where ID=3")).toDouble(), 1000);
    // A hotel room's group is read from the rooms, a table's from the table it names.
    exec(QStringLiteral(
        "Insert Into Hotel (ID, Code, ParentID, State, BillCode) Values (10, 'R10', 0, 1, 'B20')"));
    exec(QStringLiteral(
        "Insert Into VR_Table (ID, Code, ParentID, State, BillCode) Values (10, 'T10', 0, 1, 'B11')"));
    clsHotel room;
    room.ID = 10;
    room.IsHotel = 1;
    EXPECT_TRUE(mdlHotel::CalcHotels(&room, false));
    EXPECT_DOUBLE_EQ(room.TotalPrice, 0.38);
    clsHotel table;
    table.ID = 10;
    EXPECT_TRUE(mdlHotel::CalcHotels(&table, false, QStringLiteral("VR_Table")));
    EXPECT_DOUBLE_EQ(table.TotalPrice, 15);
    // A place view that is no plain name is refused.
    EXPECT_FALSE(mdlHotel::CalcHotels(&bill, false, QStringLiteral("YL_SP; Drop Table YL_SP")));
    EXPECT_EQ(count(QStringLiteral("YL_SP")), 4);
}

TEST_P(HotelServicesTest, LinesLoadInTheirOrderMarkedSavedAndOneBillsLinesCanBeShownAlone) {
    bkkd(1, QStringLiteral("A01"), QStringLiteral("B1"));
    bkkd(2, QStringLiteral("A02"), QStringLiteral("B2"));
    xf(1, QStringLiteral("B1"), QStringLiteral("M2"), 1, 5, 5, 2, QStringLiteral("2024-05-01 10:00:00"),
       QStringLiteral("加冰"));
    xf(2, QStringLiteral("B1"), QStringLiteral("M1"), 2, 10, 20, 1, QVariant(), QStringLiteral("不显示"));
    xf(3, QStringLiteral("B2"), QStringLiteral("M3"), 1, 8, 8, 1);
    auto g = keyedGrid({QStringLiteral("CLCode"), QStringLiteral("CLName"), QStringLiteral("Amount")});
    g->SetRows(3); // rows of an earlier bill
    mdlHotel::LoadPropMtlRs(g.get(), QStringLiteral("v_HotelXF"), QStringLiteral("B1"), true);
    mdlHotel::LoadPropMtlRs(g.get(), QStringLiteral("v_HotelXF"), QStringLiteral("B2"), false);
    ASSERT_EQ(g->Rows(), 4);
    QStringList seen;
    for (int r = 1; r < g->Rows(); ++r) {
        MtlPtr m = lineOf(g.get(), r);
        ASSERT_TRUE(m);
        EXPECT_TRUE(m->IsSaved);
        seen << m->BillCode + QLatin1Char('/') + m->Code + QLatin1Char('/') + m->Remark;
    }
    // The line's own code, not the room's; the remark only for a line with a consumption time.
    EXPECT_EQ(seen.join(QLatin1Char(',')), QStringLiteral("B1/M1/,B1/M2/加冰,B2/M3/"));
    EXPECT_EQ(g->TextMatrix(1, 1), QStringLiteral("M1"));

    // A subtotal row ends the rows the filter looks at.
    g->SetRows(5);
    g->SetIsSubtotal(4, true);
    g->SetRows(6);
    mdlGridEx::SetRowRecord(g.get(), 5, lineOf(g.get(), 3));
    mdlHotel::UpdateGridShow(g.get(), QStringLiteral("B2"));
    EXPECT_TRUE(g->RowHidden(1));
    EXPECT_TRUE(g->RowHidden(2));
    EXPECT_FALSE(g->RowHidden(3));
    g->SetRowHidden(5, true);
    mdlHotel::UpdateGridShow(g.get(), QString());
    EXPECT_FALSE(g->RowHidden(1));
    EXPECT_FALSE(g->RowHidden(2));
    EXPECT_TRUE(g->RowHidden(5)) << "rows after the subtotal are left alone";

    // A row without a line ends the pass there: it and the rows after it stay as they are.
    g->SetRows(4);
    g->SetRowHidden(3, true);
    mdlGridEx::SetRowRecord(g.get(), 1, nullptr);
    EXPECT_FALSE(errorLog().contains("UpdateGridShow"));
    mdlHotel::UpdateGridShow(g.get(), QStringLiteral("B2"));
    EXPECT_FALSE(g->RowHidden(1));
    EXPECT_TRUE(g->RowHidden(3));
    EXPECT_TRUE(errorLog().contains("UpdateGridShow"));
}

TEST_P(HotelServicesTest, APlaceIsFoundByItsBoundCodeInATableOrASelectAndNothingWhenMissing) {
    exec(QStringLiteral("Insert Into YL_Hotel (ID, Code, Name, State, PriceDay, MinConsume) Values "
                        "(1, '101', '一楼', 0, 200, 300), (2, '102', '二楼', 1, 100, 0)"));
    struct Case {
        const char* value;
        const char* source;
        const char* name; // nullptr: none found
    };
    const Case cases[] = {
        {"101", "YL_Hotel", "一楼"},
        {"102", "select * from YL_Hotel Where State=1", "二楼"},
        {"101", "Select * From YL_Hotel Where State=1", nullptr},
        {"103", "YL_Hotel", nullptr},
        {"101' Or '1'='1", "YL_Hotel", nullptr},
    };
    for (const Case& c : cases) {
        auto h = mdlHotel::GetHotelByCode(QString::fromUtf8(c.value), QString::fromUtf8(c.source),
                                          QStringLiteral("Code"));
        if (!c.name) {
            EXPECT_FALSE(h) << c.value << " " << c.source;
            continue;
        }
        ASSERT_TRUE(h) << c.value;
        EXPECT_EQ(h->name, QString::fromUtf8(c.name));
        EXPECT_EQ(h->Code, QString::fromUtf8(c.value));
    }
    // A field that is no plain name gives nothing and a log line.
    EXPECT_FALSE(mdlHotel::GetHotelByCode(QStringLiteral("101"), QStringLiteral("YL_Hotel"),
                                          QStringLiteral("Code='101' Or Code")));
    EXPECT_TRUE(errorLog().contains("GetHotelByCode"));
}

TEST_P(HotelServicesTest, PlacesLoadIntoNewRowsEachCarryingItsPricedBill) {
    exec(QStringLiteral("Insert Into YL_Hotel (ID, Code, Name, State, PriceDay, MinConsume) Values "
                        "(1, '101', '一楼', 0, 200, 300), (2, '102', '二楼', 1, 100, 0)"));
    auto g = keyedGrid({QStringLiteral("Code"), QStringLiteral("name"), QStringLiteral("MinConsume"),
                        QStringLiteral("Agio")});
    g->SetRows(2); // a row already there stays
    mdlHotel::LoadHotelInfo(g.get(), conn(),
                            QStringLiteral("Select * From YL_Hotel  Where Code<>? Order By Code"),
                            {QStringLiteral("none")});
    ASSERT_EQ(g->Rows(), 4);
    EXPECT_EQ(g->TextMatrix(2, 1), QStringLiteral("101"));
    EXPECT_EQ(g->TextMatrix(2, 2), QStringLiteral("一楼"));
    EXPECT_EQ(g->TextMatrix(2, 3), QStringLiteral("300"));
    EXPECT_EQ(g->TextMatrix(3, 1), QStringLiteral("102"));
    HotelPtr second = HotelOfRow(g.get(), 3);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->name, QStringLiteral("二楼"));
    EXPECT_FALSE(HotelOfRow(g.get(), 1));
}

VR_INSTANTIATE_DB_TEST(HotelServicesTest);

// An account set made before the consumption view carried the lines' order and kinds gets the new
// view when it is opened; its lines stay.
class HotelViewUpgradeTest : public vrtest::MadeDbTest {
protected:
    HotelViewUpgradeTest() : MadeDbTest("tmpvr") {}
};

TEST_P(HotelViewUpgradeTest, TheConsumptionViewGainsTheLinesOrderAndKinds) {
    exec(QStringLiteral("Update Sys_DBInfo Set SchemaVer=20"));
    exec(QStringLiteral("Drop View v_HotelXF"));
    exec(QStringLiteral(
        "Create View v_HotelXF As Select X.ID, X.BillCode, X.CLCode, X.SumP, B.Code From Hotel_XFMX As X "
        "Inner Join Hotel_BKKD As B On X.BillCode=B.BillCode"));
    exec(QStringLiteral("Insert Into Hotel_BKKD (ID, Code, BillCode) Values (1, '101', 'B1')"));
    exec(QStringLiteral("Insert Into Hotel_XFMX (ID, BillCode, CLCode, OrderNo, MtlType, SumP) Values (1, "
                        "'B1', 'M1', 3, 2, 9)"));
    EXPECT_FALSE(conn().OpenRecordset(QStringLiteral("Select OrderNo From v_HotelXF")));
    EXPECT_TRUE(mdlSystem::UpgradeDataDb(conn(), QStringLiteral("tmpvr")));
    auto rs =
        conn().OpenRecordset(QStringLiteral("Select OrderNo, MtlType, CLCode, Code, SumP From v_HotelXF"));
    ASSERT_TRUE(rs && !rs->EOF_()) << conn().LastError().toStdString();
    EXPECT_EQ(rs->Value(0).toInt(), 3);
    EXPECT_EQ(rs->Value(1).toInt(), 2);
    EXPECT_EQ(rs->Value(2).toString(), QStringLiteral("M1"));
    EXPECT_EQ(rs->Value(3).toString(), QStringLiteral("101"));
    EXPECT_DOUBLE_EQ(rs->Value(4).toDouble(), 9);
}

VR_INSTANTIATE_DB_TEST(HotelViewUpgradeTest);

} // namespace
