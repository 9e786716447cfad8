// Row services on real grids built offscreen: select all, group children, check columns, sums,
// clearing a cell from the keyboard, pick-list moves and the Enter key in entry grids.
#include "core/app_info.h"
#include "data/grid_order.h"
#include "data/grid_select.h"
#include "data/material_line.h"
#include "platform/grid/flex_grid.h"
#include "platform/vb/codepage.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace {

using vgrid::FlexGrid;

// A grid with one fixed row and column; keys name the data columns 1…n.
std::unique_ptr<FlexGrid> makeGrid(const QStringList& keys, int dataRows) {
    auto g = std::make_unique<FlexGrid>();
    g->resize(700, 300);
    g->SetCols(int(keys.size()) + 1);
    g->SetRows(dataRows + 1);
    g->SetFixedRows(1);
    g->SetFixedCols(1);
    for (int i = 0; i < keys.size(); ++i)
        g->SetColKey(i + 1, keys[i]);
    g->show();
    return g;
}

QList<int> selectedRows(const FlexGrid& g) {
    QList<int> rows;
    for (int i = 0; i < g.SelectedRows(); ++i)
        rows << g.SelectedRow(i);
    return rows;
}

// Outline rows: level per row, every row a node.
void outline(FlexGrid& g, const QList<int>& levels) {
    for (int i = 0; i < levels.size(); ++i) {
        g.SetIsSubtotal(i + 1, true);
        g.SetRowOutlineLevel(i + 1, levels[i]);
    }
}

class LogFolder {
public:
    QTemporaryDir dir;
    LogFolder() {
        QDir(dir.path()).mkpath(QStringLiteral("Log"));
        mdlApp::SetAppPath(dir.path());
    }
    ~LogFolder() { mdlApp::SetAppPath(QString()); }
    QString text() {
        QFile f(dir.filePath(QStringLiteral("Log/ErrorOper.log")));
        return f.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(f.readAll()) : QString();
    }
};

TEST(GridRowsTest, SelectAllSelectsDataCellsOnlyWhereAllowed) {
    auto g = makeGrid({QStringLiteral("Code"), QStringLiteral("Name")}, 3);
    mdlFile::SelectAllText(g.get());
    EXPECT_EQ(selectedRows(*g), (QList<int>{1, 2, 3}));

    auto empty = makeGrid({QStringLiteral("Code")}, 0);
    mdlFile::SelectAllText(empty.get());
    EXPECT_EQ(empty->SelectedRows(), 0);

    auto locked = makeGrid({QStringLiteral("Code")}, 3);
    locked->Select(2, 1);
    locked->SetAllowBigSelection(false);
    mdlFile::SelectAllText(locked.get());
    EXPECT_EQ(selectedRows(*locked), (QList<int>{2}));

    QLineEdit edit(QStringLiteral("设备编码"));
    mdlFile::SelectAllText(&edit);
    EXPECT_EQ(edit.selectedText(), QStringLiteral("设备编码"));
    mdlFile::SelectAllText(nullptr); // nothing to do, nothing breaks
}

TEST(GridRowsTest, SelectingAGroupRowSelectsAllItsDescendants) {
    // 1 ─ 2 ─ 3, 4 ; 5 (plain top row) ; 6 ─ 7
    auto g = makeGrid({QStringLiteral("Name")}, 7);
    outline(*g, {0, 1, 2, 2, 0, 0, 1});
    g->Select(1, 1);
    g->SetIsSelected(5, true);
    mdlFile::GetSelectedRows(g.get(), true);
    EXPECT_EQ(selectedRows(*g), (QList<int>{1, 2, 3, 4, 5}));

    g->Select(5, 1); // a row without children changes nothing
    mdlFile::GetSelectedRows(g.get(), true);
    EXPECT_EQ(selectedRows(*g), (QList<int>{5}));
}

TEST(GridRowsTest, CheckColumnModes) {
    struct Case {
        const char* mode;
        QStringList after;
    };
    const Case cases[] = {
        {"SelAll", {"True", "True", "True"}},
        {"unselall", {"False", "False", "False"}},
        {"unsel", {"False", "True", "False"}},
        {"other", {"True", "False", "-1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        auto g = makeGrid({QStringLiteral("Name"), QStringLiteral("Chk")}, 3);
        const QStringList before{"True", "False", "-1"};
        for (int r = 0; r < 3; ++r)
            g->SetTextMatrix(r + 1, 2, before[r]);
        mdlFile::SelectGridByCol(g.get(), QString::fromLatin1(c.mode), QStringLiteral("chk"));
        for (int r = 0; r < 3; ++r)
            EXPECT_EQ(g->TextMatrix(r + 1, 2), c.after[r]) << "row " << r + 1;
    }

    LogFolder log;
    auto g = makeGrid({QStringLiteral("Chk")}, 3);
    g->SetTextMatrix(1, 1, QStringLiteral("True"));
    g->SetTextMatrix(2, 1, QStringLiteral("是")); // no truth value: the walk ends there
    g->SetTextMatrix(3, 1, QStringLiteral("True"));
    mdlFile::SelectGridByCol(g.get(), QStringLiteral("unsel"), QStringLiteral("Chk"));
    EXPECT_EQ(g->TextMatrix(1, 1), QStringLiteral("False"));
    EXPECT_EQ(g->TextMatrix(3, 1), QStringLiteral("True"));
    EXPECT_TRUE(log.text().contains(QStringLiteral("SelectGridByCol")));
}

TEST(GridRowsTest, ColumnSumsReadLeadingNumbersAndSkipSubtotalsOnDemand) {
    auto g = makeGrid({QStringLiteral("Name"), QStringLiteral("Amount")}, 5);
    const QStringList cells{"1,234.50", " 1 2\t", "2.5e1", "abc", "-3"};
    for (int r = 0; r < cells.size(); ++r)
        g->SetTextMatrix(r + 1, 2, cells[r]);
    g->SetIsSubtotal(3, true); // the 2.5e1 row is a subtotal row
    EXPECT_DOUBLE_EQ(mdlFile::GridSumColAll(g.get(), QStringLiteral("amount")), 1 + 12 + 25 + 0 - 3);
    EXPECT_DOUBLE_EQ(mdlFile::GridSumCol(g.get(), QStringLiteral("Amount")), 1 + 12 + 0 - 3);
    EXPECT_DOUBLE_EQ(mdlFile::GridSumCol(g.get(), QStringLiteral("Price")), 0);
}

TEST(GridRowsTest, KeyboardClearsTheCurrentCell) {
    struct Case {
        int key, shift;
        bool cleared;
    };
    const Case cases[] = {{46, 0, true}, {46, 1, false}, {46, 2, false},
                          {8, 0, true},  {8, 1, true},   {65, 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "key " << c.key << " shift " << c.shift);
        auto g = makeGrid({QStringLiteral("Name")}, 2);
        g->SetEditable(2);
        g->SetTextMatrix(2, 1, QStringLiteral("车床"));
        g->Select(2, 1);
        mdlFile::GridKeyClearCell(g.get(), c.key, c.shift);
        EXPECT_EQ(g->EditWindow() != nullptr, c.cleared);
        if (c.cleared) {
            EXPECT_EQ(g->EditText(), QString());
        }
    }
    QLineEdit notAGrid;
    mdlFile::GridKeyClearCell(&notAGrid, 46, 0);
}

// A failure while moving rows back from the pick list is logged under the name the move there
// carries, as both moves share it.
TEST(GridRowsTest, AFailedMoveBackIsLoggedUnderThePickListName) {
    LogFolder log;
    auto src = makeGrid({QStringLiteral("Name")}, 2); // no code column to find the row by
    src->SetTextMatrix(1, 1, QStringLiteral("车床"));
    auto pick = makeGrid({QStringLiteral("Name"), QStringLiteral("Code")}, 1);
    pick->SetTextMatrix(1, 1, QStringLiteral("车床"));
    pick->SetTextMatrix(1, 2, QStringLiteral("C1"));
    pick->SetCell(vgrid::CellSetting::Data, 1, 1, 1);
    pick->Select(1, 1);
    mdlFile::GridSelDstToSrc(pick.get(), src.get());
    QFile f(log.dir.filePath(QStringLiteral("Log/ErrorOper.log")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString logged = vb::FromCP936(f.readAll());
    EXPECT_TRUE(logged.contains(QStringLiteral("GridSelSrcToDst"))) << logged.toStdString();
    EXPECT_FALSE(logged.contains(QStringLiteral("GridSelDstToSrc"))) << logged.toStdString();
}

TEST(GridRowsTest, PickListMovesAndMovesBack) {
    // Source: a top-level group "G" with two leaves, and a top-level leaf "T".
    auto src = makeGrid({QStringLiteral("Code"), QStringLiteral("Name")}, 4);
    const QStringList codes{"G", "A1", "A2", "T"};
    for (int r = 0; r < 4; ++r) {
        src->SetTextMatrix(r + 1, 1, codes[r]);
        src->SetTextMatrix(r + 1, 2, codes[r] + QStringLiteral("名"));
    }
    outline(*src, {0, 1, 1, 0});
    auto pick = makeGrid({QStringLiteral("Name"), QStringLiteral("Code")}, 0);

    src->Select(1, 1, 4, 1); // everything: only the leaves below the top level are taken
    mdlFile::GridSelSrcToDst(src.get(), pick.get(), false, false);
    ASSERT_EQ(pick->Rows(), 3);
    EXPECT_EQ(pick->TextMatrix(1, 2), QStringLiteral("A2")); // worked from the last selected row
    EXPECT_EQ(pick->TextMatrix(2, 2), QStringLiteral("A1"));
    EXPECT_EQ(pick->TextMatrix(2, 1), QStringLiteral("A1名"));
    EXPECT_TRUE(src->RowHidden(2));
    EXPECT_TRUE(src->RowHidden(3));
    EXPECT_FALSE(src->RowHidden(1));
    EXPECT_FALSE(src->RowHidden(4));

    // A code the pick list holds shows its pick-list row instead of adding it again.
    pick->SetRowHidden(2, true);
    src->Select(2, 1);
    mdlFile::GridSelSrcToDst(src.get(), pick.get(), true, false);
    EXPECT_EQ(pick->Rows(), 3);
    EXPECT_FALSE(pick->RowHidden(2));

    // Back: the source row is shown again and the pick-list row goes.
    pick->Select(2, 1);
    mdlFile::GridSelDstToSrc(pick.get(), src.get());
    EXPECT_EQ(pick->Rows(), 2);
    EXPECT_FALSE(src->RowHidden(2));

    // Rows removed from the source: their kept indexes name other rows by then, so the move back
    // finds its row by code, or puts it back when it is gone.
    src->Select(3, 1, 4, 1);
    pick->SetRows(1);
    mdlFile::GridSelSrcToDst(src.get(), pick.get(), true, true);
    ASSERT_EQ(pick->Rows(), 3);
    EXPECT_EQ(src->Rows(), 3); // G, A1
    pick->Select(1, 1, 2, 1);
    mdlFile::GridSelDstToSrc(pick.get(), src.get());
    EXPECT_EQ(pick->Rows(), 1);
    ASSERT_EQ(src->Rows(), 5);
    EXPECT_EQ(src->TextMatrix(3, 1), QStringLiteral("A2"));
    EXPECT_EQ(src->TextMatrix(4, 1), QStringLiteral("T"));
    EXPECT_EQ(src->TextMatrix(4, 2), QStringLiteral("T名"));
}

TEST(GridRowsTest, EnterModesMoveTheCellCursor) {
    // Columns: CLCode, Name, Amount, CJPrice, Remark, Hidden (hidden).
    struct Case {
        const char* what;
        int mode;
        const char* startKey;
        int startRow;
        int row;         // expected current row
        const char* key; // expected current column's key
        bool editing;
        int rows; // expected Rows
    };
    const Case cases[] = {
        {"0: code to quantity", 0, "CLCode", 1, 1, "Amount", true, 3},
        {"0: quantity to next row's code", 0, "Amount", 1, 2, "CLCode", true, 3},
        {"0: quantity on the last row adds a line", 0, "Amount", 2, 3, "CLCode", true, 4},
        {"1: quantity to price", 1, "Amount", 1, 1, "CJPrice", true, 3},
        {"1: price to next row's code", 1, "CJPrice", 1, 2, "CLCode", true, 3},
        {"0: other column one to the right", 0, "Name", 1, 1, "Amount", false, 3},
        {"0: last visible column goes home and down", 0, "Remark", 1, 2, "CLCode", false, 3},
        {"0: last visible column on the last row", 0, "Remark", 2, 2, "CLCode", false, 3},
        {"2: one cell to the right", 2, "CLCode", 1, 1, "Name", false, 3},
        {"2: nowhere right of the last", 2, "Remark", 1, 1, "Remark", false, 3},
        {"3: no move", 3, "CLCode", 1, 1, "CLCode", false, 3},
        {"9: no move", 9, "Amount", 1, 1, "Amount", false, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto g = makeGrid({QStringLiteral("CLCode"), QStringLiteral("Name"), QStringLiteral("Amount"),
                           QStringLiteral("CJPrice"), QStringLiteral("Remark"), QStringLiteral("Hidden")},
                          2);
        g->SetColHidden(6, true);
        g->SetEditable(2);
        g->Select(c.startRow, g->ColIndex(QString::fromLatin1(c.startKey)));
        mdlGridEx::GridKeyEnter(g.get(), c.mode);
        EXPECT_EQ(g->Row(), c.row);
        EXPECT_EQ(g->ColKey(g->Col()), QString::fromLatin1(c.key));
        EXPECT_EQ(g->EditWindow() != nullptr, c.editing);
        EXPECT_EQ(g->Rows(), c.rows);
        if (c.rows == 4) {
            const RowRecordPtr rec = mdlGridEx::RowRecordOf(g.get(), 3);
            ASSERT_TRUE(rec);
            const auto line = std::dynamic_pointer_cast<clsMtl>(rec);
            ASSERT_TRUE(line);
            EXPECT_EQ(line->ID, 0);
            EXPECT_TRUE(line->Code.isEmpty());
        }
    }
}

// A stock take's grid has no quantity column: Enter goes from the code to the count, and from the
// count to the next line's code, in both modes.
TEST(GridRowsTest, EnterInAStockTakeGoesFromTheCodeToTheCount) {
    const struct {
        int mode;
        const char* startKey;
        int startRow, row;
        const char* key;
        int rows;
    } cases[] = {
        {0, "CLCode", 1, 1, "PDAmount", 2}, {1, "CLCode", 1, 1, "PDAmount", 2},
        {0, "PDAmount", 1, 2, "CLCode", 3}, {1, "PDAmount", 1, 2, "CLCode", 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.mode) + c.startKey);
        auto g = makeGrid({QStringLiteral("CLCode"), QStringLiteral("CLName"), QStringLiteral("QMAmount"),
                           QStringLiteral("PDAmount"), QStringLiteral("KCAmount"), QStringLiteral("Remark")},
                          1);
        g->SetEditable(2);
        g->Select(c.startRow, g->ColIndex(QString::fromLatin1(c.startKey)));
        mdlGridEx::GridKeyEnter(g.get(), c.mode);
        EXPECT_EQ(g->Row(), c.row);
        EXPECT_EQ(g->ColKey(g->Col()), QString::fromLatin1(c.key));
        EXPECT_TRUE(g->EditWindow() != nullptr);
        EXPECT_EQ(g->Rows(), c.rows);
    }
}

TEST(GridRowsTest, MaterialLineAndGridRowExchangeByKey) {
    auto g = makeGrid({QStringLiteral("clcode"), QStringLiteral("Amount"), QStringLiteral("Price"),
                       QStringLiteral("Remark"), QStringLiteral("Nothing")},
                      1);
    auto line = std::make_shared<clsMtl>();
    line->Code = QStringLiteral("M-01");
    line->Amount = 2.5;
    line->Cess = 25;
    line->UpdatePrice(10);
    EXPECT_DOUBLE_EQ(line->Price(), 10);
    EXPECT_DOUBLE_EQ(line->CJPrice(), 8);
    g->SetTextMatrix(1, 5, QStringLiteral("kept"));
    mdlMtl::UpdateMtlToGrid(g.get(), line, 1);
    EXPECT_EQ(g->TextMatrix(1, 1), QStringLiteral("M-01"));
    EXPECT_EQ(g->TextMatrix(1, 2), QStringLiteral("2.5"));
    EXPECT_EQ(g->TextMatrix(1, 3), QStringLiteral("10"));
    EXPECT_EQ(g->TextMatrix(1, 5), QStringLiteral("kept"));
    EXPECT_EQ(mdlGridEx::RowRecordOf(g.get(), 1), line);

    g->SetTextMatrix(1, 2, QStringLiteral("3,5"));
    g->SetTextMatrix(1, 4, QStringLiteral("加急"));
    clsMtl back;
    mdlMtl::UpdateGridRowToMtl(g.get(), 1, back);
    EXPECT_EQ(back.Code, QStringLiteral("M-01"));
    EXPECT_DOUBLE_EQ(back.Amount, 3);
    EXPECT_EQ(back.Remark, QStringLiteral("加急"));

    g->SetRowData(1, 42); // a plain ID is no object
    EXPECT_EQ(mdlGridEx::RowRecordOf(g.get(), 1), nullptr);
}

} // namespace
