// The colour rows of the product: the cache, the colour grid, picking, saving and resetting, on
// both engines.
#include "shell_fixture.h"

#include "app/soft_parm.h"
#include "core/settings_store.h"
#include "platform/grid/flex_grid.h"
#include "shell/color_settings.h"
#include "support/db_test_support.h"

#include <QDir>
#include <gtest/gtest.h>

using apptest::AppFolder;

namespace {

// Gives each test three colour rows for product 1, one row for product 2, caches filled with a
// marker and a grid that has only its header row.
class ColorSettingsTest : public shelltest::AccountSetTest {
protected:
    void SetUp() override {
        AccountSetTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // ID, OrderNo, level, Name1, Name, fore, back
        const std::tuple<int, int, int, const char*, const char*, qint64, qint64> rows[] = {
            {0, 2, 1, "单据", "已审核", 255, 65280},
            {-1, 1, 0, "全部", "默认", 0, 16777215},
            {9, 3, 1, "列表", "背景", 128, 8421504},
        };
        // Inserted in the order 0, -1, 9, while OrderNo asks for -1, 0, 9, so a load that ignores
        // OrderNo shows up in the grid.
        for (const auto& [id, order, level, name1, name, fore, back] : rows)
            ASSERT_TRUE(conn().ExecuteP(
                QStringLiteral(
                    "Insert Into Sys_Color (ID, ObjID, OrderNo, RowOutlineLevel, Name1, Name, ForeColor, "
                    "BackColor) Values (?, 1, ?, ?, ?, ?, ?, ?)"),
                {id, order, level, QString::fromUtf8(name1), QString::fromUtf8(name), fore, back}));
        // A row of product 2. If it were read, its ID 5 would change cache index 6.
        ASSERT_TRUE(
            conn().ExecuteP(QStringLiteral("Insert Into Sys_Color (ID, ObjID, OrderNo, ForeColor, BackColor) "
                                           "Values (5, 2, 1, 1, 1)"),
                            {}));
        gSoftParm.TableColor = QStringLiteral("Sys_Color");
        gSoftParm.ColorObjID = 1;
        // No row uses the colour 7, so an entry that still holds 7 has not been written.
        gColorFore.fill(7);
        gColorBack.fill(7);
        grid = std::make_unique<vgrid::FlexGrid>();
        grid->SetCols(5);
        grid->SetFixedRows(1);
        grid->SetRows(1);
        // The key marks column 3 as the text colour; PickGridColor treats the other columns as
        // background.
        grid->SetColKey(3, QStringLiteral("ForeColor"));
    }
    void TearDown() override {
        grid.reset();
        gSoftParm = SoftParmRecord();
        AccountSetTest::TearDown();
    }
    // The column name is put into the text and must be a constant; only product 1 is read.
    qint64 stored(int id, const char* column) {
        return conn()
            .Scalar(
                QStringLiteral("Select %1 From Sys_Color Where ID=? And ObjID=1").arg(QLatin1String(column)),
                {id})
            .toLongLong();
    }
    qint64 cell(int setting, int r, int c) { return grid->Cell(setting, r, c).toLongLong(); }
    std::unique_ptr<vgrid::FlexGrid> grid;
};

TEST_P(ColorSettingsTest, TheCacheTheGridAndTheSavedColours) {
    mdlGridEx::InitGridColorDispFromDB();
    // The cache index is the row's ID plus 1: -1 goes to index 0, 0 to 1 and 9 to 10.
    EXPECT_EQ(gColorFore[1], 255);
    EXPECT_EQ(gColorBack[1], 65280);
    EXPECT_EQ(gColorBack[0], 16777215);
    EXPECT_EQ(gColorFore[10], 128);
    EXPECT_EQ(gColorBack[10], mdlColor::kWindowBackground); // the user's setting, not the table's
    EXPECT_EQ(gColorFore[6], 7);                            // the other product's row is not read

    mdlColor::InitSetting(*grid);
    ASSERT_EQ(grid->Rows(), 4);
    EXPECT_EQ(grid->TextMatrix(1, 2), QStringLiteral("默认")); // in OrderNo order
    // RowData keeps the row's ID, here 0, which ties a grid row to its table row.
    EXPECT_EQ(grid->RowData(2).toInt(), 0);
    EXPECT_EQ(grid->RowOutlineLevel(2), 1);
    EXPECT_TRUE(grid->IsSubtotal(2));
    // The text colour shows twice: as the text of the name cells, and as the background of column
    // 3, which serves as a sample. Column 4 does the same for the background colour.
    EXPECT_EQ(cell(vgrid::CellSetting::ForeColor, 2, 1), 255);
    EXPECT_EQ(cell(vgrid::CellSetting::BackColor, 2, 3), 255);
    EXPECT_EQ(cell(vgrid::CellSetting::BackColor, 2, 4), 65280);
    // A system colour has the top bit set and is negative as a signed number, so it is compared as
    // unsigned. Row 3 is ID 9 and shows the user's setting instead of the table's 8421504.
    EXPECT_EQ(quint32(cell(vgrid::CellSetting::BackColor, 3, 4)), 0x80000005u);

    // Picking: the fore-colour column colours the names' text, any other their background.
    std::vector<QString> titles;
    // Replaces the dialog with one that answers blue and notes its title. It refers to titles, a
    // local, so it must be taken out again before the test ends.
    mdlColor::ColorDialog() = [&](const QColor&, const QString& title) -> std::optional<QColor> {
        titles.push_back(title);
        return QColor(0, 0, 255);
    };
    qint32 chosen = 0;
    ASSERT_TRUE(mdlColor::PickGridColor(*grid, 2, 3, chosen));
    EXPECT_EQ(chosen, 0xff0000); // blue as an OLE number
    EXPECT_EQ(cell(vgrid::CellSetting::ForeColor, 2, 2), chosen);
    EXPECT_EQ(cell(vgrid::CellSetting::BackColor, 2, 3), chosen);
    ASSERT_TRUE(mdlColor::PickGridColor(*grid, 2, 4, chosen));
    EXPECT_EQ(cell(vgrid::CellSetting::BackColor, 2, 1), chosen);
    EXPECT_EQ(titles, (std::vector<QString>{QStringLiteral("字体颜色"), QStringLiteral("背景颜色")}));
    // An empty optional is a cancelled dialog; the pick then returns false.
    mdlColor::ColorDialog() = [](const QColor&, const QString&) { return std::optional<QColor>(); };
    EXPECT_FALSE(mdlColor::PickGridColor(*grid, 2, 4, chosen));
    mdlColor::ColorDialog() = nullptr;

    mdlColor::SetPreviewBackColor(*grid, 0x123456);
    mdlColor::SaveColorSetting(*grid);
    EXPECT_EQ(stored(0, "ForeColor"), 0xff0000);
    EXPECT_EQ(stored(0, "BackColor"), 0xff0000);
    EXPECT_EQ(gColorFore[1], 0xff0000);
    // 0x80000005 becomes -2147483643 as a signed 32-bit number. It replaces the table's 8421504,
    // while the preview colour goes to the user's setting checked next.
    EXPECT_EQ(stored(9, "BackColor"), qint64(qint32(0x80000005u))); // a system colour is stored negative
    EXPECT_EQ(mdlReg::GetRegSetting(QStringLiteral("ObjBackColor9")).toLongLong(), 0x123456);

    // Reset, then save: every text colour is black, the backgrounds stay.
    mdlColor::ResetColorSetting(*grid);
    EXPECT_EQ(mdlColor::PreviewBackColor(*grid), mdlColor::kWindowBackground);
    // The reset changes the grid; the table and the user's setting are checked after this save.
    mdlColor::SaveColorSetting(*grid);
    for (int id : {-1, 0, 9})
        EXPECT_EQ(stored(id, "ForeColor"), 0) << id;
    EXPECT_EQ(stored(-1, "BackColor"), 16777215);
    EXPECT_EQ(quint32(mdlReg::GetRegSetting(QStringLiteral("ObjBackColor9")).toLongLong()), 0x80000005u);
}

TEST_P(ColorSettingsTest, NoColourRowsOrARowOutOfRange) {
    // No row belongs to product 0, so the grid keeps only its header and the cache its marker.
    gSoftParm.ColorObjID = 0;
    mdlGridEx::InitGridColorDispFromDB();
    mdlColor::InitSetting(*grid);
    EXPECT_EQ(grid->Rows(), 1);
    EXPECT_EQ(gColorFore[1], 7);

    gSoftParm.ColorObjID = 1;
    // ID 20 would need index 21, which is outside the cache, and OrderNo 4 puts it after the three
    // good rows.
    ASSERT_TRUE(
        conn().ExecuteP(QStringLiteral("Insert Into Sys_Color (ID, ObjID, OrderNo, ForeColor, BackColor) "
                                       "Values (20, 1, 4, 99, 99)"),
                        {}));
    // Makes the early stop visible: a load that ran to its end would leave 0x0a0b0c at index 10.
    mdlReg::SaveRegSetting(QStringLiteral("ObjBackColor9"), 0x0a0b0c);
    mdlGridEx::InitGridColorDispFromDB();
    EXPECT_EQ(gColorFore[1], 255); // the rows before it keep their effect
    EXPECT_EQ(gColorBack[10], 8421504); // the table's: the load stopped before the user's row-9 colour
    mdlColor::InitSetting(*grid);
    // The header and IDs -1, 0 and 9; the row with ID 20 is not listed.
    EXPECT_EQ(grid->Rows(), 4);
    // A table name that is not a plain name is not read.
    gSoftParm.TableColor = QStringLiteral("Sys_Color; Delete From Sys_Color");
    gColorFore.fill(7);
    mdlGridEx::InitGridColorDispFromDB();
    EXPECT_EQ(gColorFore[1], 7);
    // Three rows of product 1, one of product 2 and ID 20 make 5, so the second statement in the
    // name was not run.
    EXPECT_EQ(conn().Scalar(QStringLiteral("Select Count(*) From Sys_Color")).toInt(), 5);
}

// Runs both tests on the database engines.
VR_INSTANTIATE_DB_TEST(ColorSettingsTest);

} // namespace
