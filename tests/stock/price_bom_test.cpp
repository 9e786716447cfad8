// Price lists in goods-library files and bills of materials: cycles and expansion, on both engines
// (the goods library itself is always a file).
#include "app/sys_db.h"
#include "platform/db/schema_def.h"
#include "platform/grid/flex_grid.h"
#include "stock/price_bom.h"
#include "stock_fixture.h"

#include <QDir>

namespace {

// Checks prices and bills of materials through grids of clsMtl lines, so most results are read
// back from the line objects held by the rows rather than from cell text. The price test sends a
// grid's prices into a goods library file and back, with a second connection looking at the file
// on its own. The bill of materials tests fill SC_BOM with parent and component rows, then search
// them for cycles or multiply them out into grid lines. Message boxes are captured, so both a
// prompt and silence can be asserted.
class PriceBomTest : public stocktest::StockDbTest {
protected:
    // A goods library made from the shipped schema, with price rows "code|unit|price".
    void makeLibrary(const QString& file, const QStringList& prices = {}) {
        vdb::Vollex11Conn lib;
        lib.DataSource = file;
        lib.CreateIfMissing = true;
        // A fatal assertion here leaves just this helper, not the calling test, which goes on and
        // fails at its own checks.
        ASSERT_TRUE(lib.Open()) << lib.LastError().toStdString();
        QString err;
        ASSERT_TRUE(vrtest::MakeShipped(lib, QStringLiteral("vrMtl"), &err)) << err.toStdString();
        for (const QString& p : prices) {
            const QStringList f = p.split(QLatin1Char('|'));
            // The sale and cost prices are set one above and one below the given price, so a later
            // import shows which column each field came from: "9" is stored with sale price 10 and
            // cost price 8.
            ASSERT_TRUE(
                lib.ExecuteP(QStringLiteral("Insert Into Pub_CJPrice (Code, CLCode, Unit, Price, CJPrice, "
                                            "OriginPrice, SalePrice, CostPrice) Values (?,?,?,?,?,?,?,?)"),
                             {f[0], f[0], f[1], f[2].toDouble(), f[2].toDouble(), f[2].toDouble(),
                              f[2].toDouble() + 1, f[2].toDouble() - 1}))
                << lib.LastError().toStdString();
        }
    }
    // Reads the list through a fresh connection. A file that cannot be opened gives the row
    // "unopened", which keeps it apart from an empty list.
    QStringList priceRows(const QString& file) {
        vdb::Vollex11Conn lib;
        lib.DataSource = file;
        QStringList out;
        if (!lib.Open()) return {QStringLiteral("unopened")};
        RecordsetPtr rs =
            lib.OpenRecordset(QStringLiteral("Select Code, Unit, CJPrice From Pub_CJPrice Order By RowNo"));
        for (; rs && !rs->EOF_(); rs->MoveNext())
            out << QStringLiteral("%1|%2|%3")
                       .arg(rs->Value(0).toString(), rs->Value(1).toString())
                       .arg(rs->Value(2).toDouble());
        return out;
    }
    static MtlPtr priced(const QString& code, const QString& unit, double price, double amount = 1) {
        MtlPtr m = mtl(code, amount);
        m->Unit = unit;
        m->SetOriginPrice(price);
        return m;
    }
    // A line grid of the lines with the keys "Code" and "Amount".
    static void lineGrid(vgrid::FlexGrid& grid, const QVector<MtlPtr>& lines) {
        // Column 0 has no key and row 0 is the heading, so the first line lands in row 1.
        grid.SetCols(3);
        grid.SetRows(1);
        grid.SetColKey(1, QStringLiteral("Code"));
        grid.SetColKey(2, QStringLiteral("Amount"));
        for (const MtlPtr& m : lines) {
            grid.SetRows(grid.Rows() + 1);
            mdlMtl::UpdateMtlToGrid(&grid, m, grid.Rows() - 1, false);
        }
    }
    // A row that holds no line shows as "-", so a stray blank row makes the comparison fail
    // instead of being passed over.
    static QStringList gridLines(vgrid::FlexGrid& grid) {
        QStringList out;
        for (int r = grid.FixedRows(); r < grid.Rows(); ++r) {
            auto m = std::dynamic_pointer_cast<clsMtl>(mdlGridEx::RowRecordOf(&grid, r));
            out << (m ? QStringLiteral("%1 %2 #%3").arg(m->Code).arg(m->Amount).arg(m->ID)
                      : QStringLiteral("-"));
        }
        return out;
    }
};

TEST_P(PriceBomTest, PriceListsAreExportedWholeAndImportedByCodeAndUnit) {
    const QString file = dir.filePath(QStringLiteral("prices.mtl"));
    // Z9 is not in the grid; its absence after the export shows that the old list is replaced, not
    // added to.
    makeLibrary(file, {QStringLiteral("Z9|个|1")});
    vgrid::FlexGrid grid;
    lineGrid(grid, {priced(QStringLiteral("A'1"), QStringLiteral("个"), 5),
                    priced(QStringLiteral("B2"), QStringLiteral("箱"), 7)});
    MsgBoxCapture box;
    // The second argument gives the direction: -1 writes the grid's prices to the file, 1 reads
    // them from it.
    ASSERT_TRUE(mdlMtl::LoadPropFile(&grid, -1, file));
    EXPECT_EQ(box.LastPrompt(), QStringLiteral("已经成功导出！"));
    EXPECT_EQ(priceRows(file), (QStringList{QStringLiteral("A'1|个|5"), QStringLiteral("B2|箱|7")}));

    // A failure in the middle (a row without its line) leaves the file's list as it was; it is
    // logged, and nothing is said.
    grid.SetRows(grid.Rows() + 1);
    box.Clear();
    EXPECT_FALSE(mdlMtl::LoadPropFile(&grid, -1, file));
    EXPECT_EQ(box.Count(), 0) << box.LastPrompt().toStdString();
    EXPECT_EQ(dir.ErrorLog().count("LoadProp"), 1);
    EXPECT_EQ(priceRows(file), (QStringList{QStringLiteral("A'1|个|5"), QStringLiteral("B2|箱|7")}));
    // The row without a line has to go again, or the next export would fail for the same reason.
    grid.SetRows(grid.Rows() - 1);

    // A new name starts from the default goods library.
    QDir().mkpath(mdlSystem::DataPath());
    // The default library must exist before the export to a new name, which takes its tables from
    // it.
    makeLibrary(mdlSystem::DataPath() + QStringLiteral("vrMtl.mtl"));
    const QString fresh = dir.filePath(QStringLiteral("new.mtl"));
    ASSERT_TRUE(mdlMtl::LoadPropFile(&grid, -1, fresh));
    EXPECT_EQ(priceRows(fresh).size(), 2);

    // Import: the first row of a code and unit wins; another unit or code changes nothing.
    const QString source = dir.filePath(QStringLiteral("source.mtl"));
    makeLibrary(source,
                {QStringLiteral("A'1|个|9"), QStringLiteral("A'1|个|10"), QStringLiteral("B2|个|20")});
    ASSERT_TRUE(mdlMtl::LoadPropFile(&grid, 1, source));
    EXPECT_EQ(box.LastPrompt(), QStringLiteral("已经成功导入！"));
    auto a = std::dynamic_pointer_cast<clsMtl>(mdlGridEx::RowRecordOf(&grid, 1));
    auto b = std::dynamic_pointer_cast<clsMtl>(mdlGridEx::RowRecordOf(&grid, 2));
    // The source holds 9 and then 10 for this code and unit; 9 shows that the later row did not
    // overwrite the first.
    EXPECT_DOUBLE_EQ(a->Price(), 9);
    EXPECT_DOUBLE_EQ(a->SalePrice, 10);
    EXPECT_DOUBLE_EQ(a->CostPrice, 8);
    // B2 is sold by 箱 in the grid and by 个 in the source, so the 20 does not apply and 7 stays.
    EXPECT_DOUBLE_EQ(b->Price(), 7);

    // A file that is no goods library is refused: logged, nothing said, no price changed.
    const QString junk = dir.filePath(QStringLiteral("junk.mtl"));
    QFile f(junk);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a database");
    f.close();
    box.Clear();
    EXPECT_FALSE(mdlMtl::LoadPropFile(&grid, 1, junk));
    EXPECT_EQ(box.Count(), 0) << box.LastPrompt().toStdString();
    // The log is not emptied between the steps: one entry is from the failed export, the second
    // from this import.
    EXPECT_EQ(dir.ErrorLog().count("LoadProp"), 2);
    EXPECT_DOUBLE_EQ(a->Price(), 9);
}

TEST_P(PriceBomTest, CyclesAreFoundByAPlainSearchOfTheChain) {
    // A needs B and B needs A, a true loop; AB reaches B through C; X ends at Y.
    exec(QStringLiteral(
        "Insert Into SC_BOM (ID, ParentCode, Code, OrderNo, Amount) Values (1, 'A', 'B', 1, 1), "
        "(2, 'B', 'A', 1, 1), (3, 'AB', 'C', 1, 1), (4, 'C', 'B', 1, 1), (5, 'X', 'Y', 1, 1)"));
    struct Case {
        const char* row;
        bool valid;
        const char* message;
    };
    // The expected chain names the row's code and the code that closed the loop, without the steps
    // between: A leads to B and back to A, yet the text is P->A->A.
    const Case cases[] = {
        {"X", true, ""},
        {"P", true, ""}, // the product itself as a row is no cycle on its own
        {"A", false, "该物料清单存在循环引用问题！\rP->A->A"},
        {"AB", false, "该物料清单存在循环引用问题！\rP->AB->B"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        vgrid::FlexGrid grid;
        grid.SetCols(2);
        grid.SetRows(1);
        grid.SetColKey(1, QStringLiteral("Code"));
        // AddItem splits its text at tabs, so the leading tab leaves column 0 empty and puts the
        // code into column 1.
        grid.AddItem(QStringLiteral("\t") + QString::fromUtf8(c.row));
        MsgBoxCapture box;
        EXPECT_EQ(mdlMtl::IsValidBOM(&grid, QStringLiteral("P")), c.valid);
        EXPECT_EQ(box.LastPrompt(), QString::fromUtf8(c.message));
    }
}

TEST_P(PriceBomTest, LinesAreExpandedIntoTheirComponents) {
    exec(QStringLiteral(
        "Insert Into Pub_CJB (ID, Code, CLCode, Name, CostPrice) Values (1, 'X', 'X', '甲', 4), "
        "(2, 'Y', 'Y', '乙', 6)"));
    // OrderNo runs against the IDs, so X must come before Y, and GONE has no goods row to be built
    // from.
    exec(QStringLiteral(
        "Insert Into SC_BOM (ID, ParentCode, Code, OrderNo, Amount) Values (1, 'K', 'Y', 2, 0.5), "
        "(2, 'K', 'X', 1, 2), (3, 'K', 'GONE', 3, 1)"));
    vgrid::FlexGrid grid;
    lineGrid(grid, {mtl(QStringLiteral("K"), 3), mtl(QStringLiteral("N"), 1)});
    grid.SetIsSelected(2, true); // a row the user selected is no line to remove
    mdlMtl::ProcBacthEdit(&grid);
    // K's 3 pieces give X 3 * 2 = 6 and Y 3 * 0.5 = 1.5 behind the remaining lines. K itself and
    // GONE are not there, and N stays because it has no components.
    EXPECT_EQ(gridLines(grid),
              (QStringList{QStringLiteral("N 1 #0"), QStringLiteral("X 6 #0"), QStringLiteral("Y 1.5 #0")}));
    auto x = std::dynamic_pointer_cast<clsMtl>(mdlGridEx::RowRecordOf(&grid, 2));
    // The price comes from the goods row's CostPrice.
    EXPECT_DOUBLE_EQ(x->CJPrice(), 4);
    mdlMtl::ProcBacthEdit(&grid); // nothing left to expand
    EXPECT_EQ(gridLines(grid).size(), 3);

    // N has no components, so the grid keeps its three lines instead of being emptied.
    mdlMtl::LoadBomToGrid(&grid, *mtl(QStringLiteral("N"), 2));
    EXPECT_EQ(gridLines(grid).size(), 3);
    mdlMtl::LoadBomToGrid(&grid, *mtl(QStringLiteral("K"), 2));
    // Here the grid's former lines are replaced, and the new ones carry the temporary IDs -1, -2
    // in component order, where the expansion above left 0.
    EXPECT_EQ(gridLines(grid), (QStringList{QStringLiteral("X 4 #-1"), QStringLiteral("Y 1 #-2")}));
}

// The TEST_P bodies run only through an instantiation; a new suite needs its own line like this.
VR_INSTANTIATE_DB_TEST(PriceBomTest);

} // namespace
