// The designer's layout grid as an administrator meets it: a kind's layout loaded with its size
// rules, fields chosen into cells and relabelled, rows inserted and deleted whole or not at all, the
// duplicate check of OK and the grid's context menu.
#include "layout_grid_fixture.h"
#include "support/fail_each_statement.h"

namespace designtest {
namespace {

class LayoutGrid : public LayoutGridTest {};

TEST_P(LayoutGrid, TheLoadSizesTheGridByTheKindAndItsHighestRow) {
    struct Case {
        const char* name;
        int rows, cols;
        std::vector<std::pair<int, int>> cells; // row, col
        int dataRows, gridCols;
    };
    const Case cases[] = {
        {"no cells", 4, 6, {}, 4, 7},
        {"Rows 0, cells in rows 1 to 3", 0, 4, {{1, 2}, {2, 4}, {3, 2}}, 3, 5},
        {"Rows 20, highest row 12", 20, 4, {{1, 2}, {12, 2}}, 12, 5},
        {"Rows 20, highest row 8", 20, 4, {{8, 2}}, 20, 5},
        {"a cell below the rows grows the grid", 5, 4, {{2, 2}, {9, 4}}, 9, 5},
        {"an odd Cols", 2, 5, {{1, 4}, {1, 6}}, 2, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        execCfg(QStringLiteral("Delete From DBTblField Where ObjID=6020"));
        setKind(c.rows, c.cols);
        int id = 900001;
        for (const auto& [r, col] : c.cells) {
            const int cellId = id++;
            addCell(cellId, r, col, QStringLiteral("F%1").arg(cellId), QStringLiteral("标签%1").arg(cellId));
        }
        reload();
        EXPECT_EQ(g()->Rows(), 1 + c.dataRows);
        EXPECT_EQ(g()->Cols(), c.gridCols);
        for (int r = 1; r < g()->Rows(); ++r)
            EXPECT_EQ(g()->TextMatrix(r, 0), QString::number(r));
        // Pairs of title and content columns; a last odd column starts no pair.
        for (int col = 1; col < g()->Cols(); ++col) {
            const int k = (col + 1) / 2;
            const bool paired = col + (col % 2) < g()->Cols();
            EXPECT_EQ(g()->ColKey(col), !paired   ? QString()
                                        : col % 2 ? QStringLiteral("Title%1").arg(k)
                                                  : QStringLiteral("Field%1").arg(k));
            EXPECT_EQ(g()->TextMatrix(0, col), !paired   ? QString()
                                               : col % 2 ? QStringLiteral("标题%1").arg(k)
                                                         : QStringLiteral("内容%1").arg(k));
        }
        id = 900001;
        for (const auto& [r, col] : c.cells) {
            const int cellId = id++;
            if (col >= g()->Cols()) continue; // beyond the last column: not shown
            EXPECT_EQ(g()->TextMatrix(r, col - 1), QStringLiteral("标签%1").arg(cellId));
            EXPECT_EQ(g()->TextMatrix(r, col), QStringLiteral("@标签%1").arg(cellId));
            EXPECT_EQ(cellID(r, col), cellId);
        }
    }
    // A smaller kind after a bigger one keeps nothing of it; of two rows in one cell the last read wins.
    execCfg(QStringLiteral("Delete From DBTblField Where ObjID=6020"));
    setKind(12, 8);
    for (int r = 1; r <= 12; ++r)
        addCell(900100 + r, r, 8, QStringLiteral("B%1").arg(r), QStringLiteral("B"));
    reload();
    ASSERT_EQ(g()->Rows(), 13);
    execCfg(QStringLiteral("Delete From DBTblField Where ObjID=6020"));
    setKind(2, 4);
    addCell(900201, 1, 2, QStringLiteral("A"), QStringLiteral("甲"));
    addCell(900202, 1, 2, QStringLiteral("B"), QStringLiteral("乙"));
    reload();
    EXPECT_EQ(g()->Rows(), 3);
    EXPECT_EQ(g()->Cols(), 5);
    EXPECT_EQ(rowText(g(), 1), QStringLiteral("乙|@乙||"));
    EXPECT_EQ(rowText(g(), 2), QStringLiteral("|||"));
    EXPECT_EQ(cellID(1, 2), 900202);
    EXPECT_EQ(cellID(1, 4), 0);
}

TEST_P(LayoutGrid, ChoosingFieldsPlacesReplacesAndClearsLayoutRows) {
    addCell(900001, 3, 4, QStringLiteral("Old"), QStringLiteral("旧"));
    addCell(900002, 3, 4, QStringLiteral("Older"), QStringLiteral("更旧"));
    reload();
    // Into an empty cell: a new row with the field's code, caption and the kind's IDs.
    choose(2, 4, QStringLiteral("@设备名称"));
    const long long id = cellID(2, 4);
    ASSERT_GT(id, 900002);
    EXPECT_EQ(stored("Row", id).toInt(), 2);
    EXPECT_EQ(stored("Col", id).toInt(), 4);
    EXPECT_EQ(stored("ObjID", id).toInt(), kKind);
    EXPECT_EQ(stored("GridType", id).toInt(), kKind);
    EXPECT_EQ(stored("Code", id).toString(), QStringLiteral("Name"));
    EXPECT_EQ(stored("Title", id).toString(), QStringLiteral("设备名称"));
    EXPECT_EQ(stored("Field", id).toString(), QStringLiteral("@设备名称"));
    EXPECT_EQ(g()->TextMatrix(2, 3), QStringLiteral("设备名称"));
    EXPECT_EQ(g()->TextMatrix(2, 4), QStringLiteral("@设备名称"));

    // Another field in the same cell: the same row, its code and labels replaced.
    choose(2, 4, QStringLiteral("@设备编号"));
    EXPECT_EQ(cellID(2, 4), id);
    EXPECT_EQ(stored("Code", id).toString(), QStringLiteral("Code"));
    EXPECT_EQ(stored("Title", id).toString(), QStringLiteral("设备编号"));
    EXPECT_EQ(count(QStringLiteral("DBTblField"), QStringLiteral("ObjID=6020"), {}), 3);

    // The remark line removes whatever the kind stored at that cell and adds a row of its own.
    choose(3, 4, QStringLiteral("@备注说明行"));
    const long long remark = cellID(3, 4);
    EXPECT_EQ(count(QStringLiteral("DBTblField"), QStringLiteral("ID In (900001, 900002)"), {}), 0);
    EXPECT_EQ(stored("Style", remark).toInt(), 8);
    EXPECT_EQ(stored("Code", remark).toString(), QStringLiteral("rem_ark34"));
    EXPECT_EQ(stored("Title", remark).toString(), QStringLiteral("备注说明行"));
    EXPECT_EQ(g()->TextMatrix(3, 4), QStringLiteral("@备注说明行"));

    // A field over the remark line keeps the row but not the remark style.
    choose(3, 4, QStringLiteral("@规格型号"));
    EXPECT_EQ(cellID(3, 4), remark);
    EXPECT_EQ(stored("Style", remark).toInt(), 0);
    EXPECT_EQ(stored("Code", remark).toString(), QStringLiteral("XHType"));

    // Clearing the cell deletes its row and its ID: the next choice adds a new row.
    typeIn(g(), 2, 4, QString());
    EXPECT_EQ(count(QStringLiteral("DBTblField"), QStringLiteral("ID=?"), {id}), 0);
    EXPECT_EQ(cellID(2, 4), 0);
    EXPECT_EQ(g()->TextMatrix(2, 4), QString());
    EXPECT_EQ(g()->TextMatrix(2, 3), QString());
    choose(2, 4, QStringLiteral("@设备编号"));
    EXPECT_GT(cellID(2, 4), remark);
    EXPECT_EQ(count(QStringLiteral("DBTblField"), QStringLiteral("ObjID=6020 And Code='Code'"), {}), 1);

    // A text that is no entry of the list stores nothing and says nothing; the grid takes the edit.
    const QStringList before = layout();
    boxes().Clear();
    typeIn(g(), 1, 2, QStringLiteral("@没有这个字段"));
    EXPECT_EQ(boxes().Count(), 0) << boxes().LastPrompt().toStdString();
    EXPECT_EQ(layout(), before);
    EXPECT_EQ(g()->TextMatrix(1, 2), QStringLiteral("@"));
    EXPECT_EQ(cellID(1, 2), 0);
}

TEST_P(LayoutGrid, AFailedChoiceKeepsTheCellAndItsRow) {
    addCell(900001, 3, 4, QStringLiteral("Old"), QStringLiteral("旧"));
    reload();
    const QStringList before = layout();
    auto chosen = [&] {
        EXPECT_EQ(layout(), QStringList{QStringLiteral("3,4:rem_ark34")});
        EXPECT_EQ(g()->TextMatrix(3, 4), QStringLiteral("@备注说明行"));
    };
    const int failed = vrtest::FailEachStatementInTurn(
        cfg(), {.prepare =
                    [&] {
                        execCfg(QStringLiteral("Delete From DBTblField Where ObjID=6020"));
                        addCell(900001, 3, 4, QStringLiteral("Old"), QStringLiteral("旧"));
                        reload();
                        boxes().Clear();
                    },
                .op =
                    [&] {
                        choose(3, 4, QStringLiteral("@备注说明行"));
                        return true;
                    },
                .landed = [&] { return layout() != before; },
                .afterFailure =
                    [&](int) {
                        EXPECT_EQ(g()->TextMatrix(3, 4), QStringLiteral("@旧"));
                        EXPECT_EQ(g()->TextMatrix(3, 3), QStringLiteral("旧"));
                        EXPECT_EQ(cellID(3, 4), 900001);
                        EXPECT_EQ(boxes().Count(), 0) << boxes().LastPrompt().toStdString();
                    },
                .afterPassedOver = [&](int) { chosen(); }});
    chosen();
    EXPECT_GE(failed, 3); // the removal, the read and the new row at least
}

TEST_P(LayoutGrid, TitlesAreTypedOrChosenAndBoundAsTyped) {
    reload();
    choose(1, 2, QStringLiteral("@设备名称"));
    const long long id = cellID(1, 2);
    const QString typed[] = {QStringLiteral("名称 'A'"), QStringLiteral("x'); Delete From DBTblField; --")};
    for (const QString& t : typed) {
        SCOPED_TRACE(t.toStdString());
        typeIn(g(), 1, 1, t);
        EXPECT_EQ(stored("Title", id).toString(), t);
        EXPECT_EQ(g()->TextMatrix(1, 1), t);
        EXPECT_EQ(cellID(1, 1), id);
    }
    EXPECT_GT(count(QStringLiteral("DBTblField"), QStringLiteral("ObjID<>6020"), {}), 10);
    // A caption from the title list; then a new field in the cell shows "@" and the label.
    choose(1, 1, QStringLiteral("保管人"));
    EXPECT_EQ(stored("Title", id).toString(), QStringLiteral("保管人"));
    // A title over a cell without a layout row changes the grid only.
    const QStringList before = layout();
    typeIn(g(), 2, 1, QStringLiteral("孤立标题"));
    EXPECT_EQ(g()->TextMatrix(2, 1), QStringLiteral("孤立标题"));
    EXPECT_EQ(layout(), before);
}

TEST_P(LayoutGrid, OrderKindsWriteTheirOrderTypeOnOrderField) {
    execCfg(QStringLiteral("Insert Into OrderList (ID, OrderType, GridType, Caption, Rows, Cols, tblName) "
                           "Values (990, 990, 990, '测试单', 2, 4, 'T_Order')"));
    d->mTables.list = QStringLiteral("OrderList");
    d->mTables.field = QStringLiteral("OrderField");
    d->mlngSelObj = 990;
    d->LoadTableField(990);
    ASSERT_EQ(g()->Rows(), 3);
    choose(1, 4, QStringLiteral("@设备名称"));
    const long long id = cellID(1, 4);
    EXPECT_EQ(cfgScalar(QStringLiteral("Select OrderType From OrderField Where ID=?"), {id}).toInt(), 990);
    EXPECT_EQ(cfgScalar(QStringLiteral("Select GridType From OrderField Where ID=?"), {id}).toInt(), 990);
    EXPECT_EQ(cfgScalar(QStringLiteral("Select Code From OrderField Where ID=?"), {id}).toString(),
              QStringLiteral("Name"));
    EXPECT_EQ(count(QStringLiteral("DBTblField"), QStringLiteral("ObjID=990"), {}), 0);
}

TEST_P(LayoutGrid, RowsAreInsertedAndDeletedWithTheTableInStep) {
    for (int r = 1; r <= 5; ++r)
        addCell(900000 + r, r, 2, QStringLiteral("C%1").arg(r), QStringLiteral("第%1行").arg(r));
    setKind(5, 4);
    reload();
    // Insert below row 2.
    g()->SetRow(2);
    g()->SetCol(2);
    d->CmdBars_Execute(5);
    EXPECT_EQ(layout(), (QStringList{"1,2:C1", "2,2:C2", "4,2:C3", "5,2:C4", "6,2:C5"}));
    ASSERT_EQ(g()->Rows(), 7);
    for (int r = 1; r < 7; ++r)
        EXPECT_EQ(g()->TextMatrix(r, 0), QString::number(r));
    EXPECT_EQ(rowText(g(), 3), QStringLiteral("|||"));
    EXPECT_EQ(g()->TextMatrix(4, 1), QStringLiteral("第3行"));
    // The field of grid row 5 (title cell current) is the stored row 5.
    g()->SetRow(5);
    g()->SetCol(1);
    d->CmdBars_Execute(3);
    EXPECT_EQ(layout(), (QStringList{"1,2:C1", "2,2:C2", "4,2:C3", "6,2:C5"}));
    EXPECT_EQ(rowText(g(), 5), QStringLiteral("|||"));

    // Delete rows 2 and 4 (answered yes): the rows below move up, the grid renumbers.
    g()->SetSelectionMode(vgrid::SelMode::ListBox);
    g()->SetRow(2);
    for (int r = 1; r < g()->Rows(); ++r)
        g()->SetIsSelected(r, false);
    g()->SetIsSelected(2, true);
    g()->SetIsSelected(4, true);
    boxes().Queue({vbYes});
    d->CmdBars_Execute(4);
    EXPECT_EQ(layout(), (QStringList{"1,2:C1", "4,2:C5"}));
    ASSERT_EQ(g()->Rows(), 5);
    for (int r = 1; r < 5; ++r)
        EXPECT_EQ(g()->TextMatrix(r, 0), QString::number(r));
    EXPECT_EQ(g()->TextMatrix(4, 1), QStringLiteral("第5行"));
    EXPECT_EQ(g()->TextMatrix(3, 1), QString());

    // Answered no: nothing changes.
    g()->SetRow(1);
    boxes().Queue({vbNo});
    d->CmdBars_Execute(4);
    EXPECT_EQ(layout(), (QStringList{"1,2:C1", "4,2:C5"}));
    EXPECT_EQ(g()->Rows(), 5);
}

TEST_P(LayoutGrid, AFailedRowChangeLeavesTableAndGridAsTheyWere) {
    setKind(5, 4);
    const auto lay = [&] {
        execCfg(QStringLiteral("Delete From DBTblField Where ObjID=6020"));
        for (int r = 1; r <= 5; ++r)
            addCell(900000 + r, r, 2, QStringLiteral("C%1").arg(r), QStringLiteral("第%1行").arg(r));
        reload();
    };
    const auto gridRows = [&] {
        QStringList rows;
        for (int r = 0; r < g()->Rows(); ++r)
            rows << g()->TextMatrix(r, 0) + QLatin1Char(':') + rowText(g(), r);
        return rows;
    };
    lay();
    const QStringList before = layout();
    const QStringList shown = gridRows();
    g()->SetSelectionMode(vgrid::SelMode::ListBox);
    // Each statement of the deletion of rows 2 and 4 fails in turn: all of it lands or none.
    struct Op {
        const char* name;
        std::function<void()> run;
        QStringList done;
        int doneRows;
    };
    const Op ops[] = {
        {"delete rows 2 and 4",
         [&] {
             g()->SetRow(2);
             for (int r = 1; r < g()->Rows(); ++r)
                 g()->SetIsSelected(r, r == 2 || r == 4);
             boxes().Queue({vbYes});
             d->ProcDel(4);
         },
         {"1,2:C1", "2,2:C3", "3,2:C5"},
         4},
        {"insert below row 1",
         [&] {
             g()->SetRow(1);
             d->ProcAdd();
         },
         {"1,2:C1", "3,2:C2", "4,2:C3", "5,2:C4", "6,2:C5"},
         7},
    };
    for (const Op& op : ops) {
        SCOPED_TRACE(op.name);
        auto done = [&] {
            EXPECT_EQ(layout(), op.done);
            EXPECT_EQ(g()->Rows(), op.doneRows);
        };
        const int failed = vrtest::FailEachStatementInTurn(
            cfg(), {.prepare =
                        [&] {
                            lay();
                            boxes().Clear();
                        },
                    .op =
                        [&] {
                            op.run();
                            return true;
                        },
                    .landed = [&] { return layout() != before; },
                    .afterFailure =
                        [&](int) {
                            EXPECT_EQ(gridRows(), shown);
                            // Logged only; the delete's question is the one box.
                            EXPECT_LE(boxes().Count(), 1) << boxes().LastPrompt().toStdString();
                            EXPECT_FALSE(boxes().LastPrompt().contains(QStringLiteral("失败")))
                                << boxes().LastPrompt().toStdString();
                        },
                    .afterPassedOver = [&](int) { done(); }});
        done();
        EXPECT_GE(failed, std::string(op.name)[0] == 'd' ? 4 : 1);
    }
}

TEST_P(LayoutGrid, OKStaysOpenWhileAFieldIsPlacedTwice) {
    addCell(900001, 1, 2, QStringLiteral("Name"), QStringLiteral("名称"));
    addCell(900002, 3, 4, QStringLiteral("Name"), QStringLiteral("又名称"));
    addCell(900003, 2, 2, QStringLiteral("rem_ark22"), QStringLiteral("备注说明行"), 8);
    addCell(900004, 2, 4, QStringLiteral("rem_ark24"), QStringLiteral("备注说明行"), 8);
    addCell(900005, 4, 2, QStringLiteral("Code"), QStringLiteral("名称"));
    reload();
    boxes().Clear();
    click(d->ToolBarButton(QStringLiteral("OK")));
    ASSERT_EQ(boxes().Count(), 1);
    EXPECT_EQ(boxes().LastPrompt(), QStringLiteral("设计出现重复字段,请根据提示信息修改\r\n"
                                                   " 在第[1行，第2列]字段[Name名称] ！\r\n"
                                                   " 在第[3行，第4列]字段[Name又名称] ！\r\n"));
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(d->mRet, 2);
    // Two fields with an empty code are the same field too.
    addCell(900006, 5, 2, QStringLiteral(""), QStringLiteral("甲"));
    addCell(900007, 5, 4, QStringLiteral(""), QStringLiteral("乙"));
    boxes().Clear();
    click(d->ToolBarButton(QStringLiteral("OK")));
    ASSERT_EQ(boxes().Count(), 1);
    EXPECT_TRUE(boxes().LastPrompt().endsWith(QStringLiteral(" 在第[5行，第2列]字段[甲] ！\r\n"
                                                             " 在第[5行，第4列]字段[乙] ！\r\n")))
        << boxes().LastPrompt().toStdString();
    execCfg(QStringLiteral("Delete From DBTblField Where ID=900007"));
    // One of the two cleared as the user does: OK closes.
    typeIn(g(), 3, 4, QString());
    boxes().Clear();
    click(d->ToolBarButton(QStringLiteral("OK")));
    EXPECT_EQ(boxes().Count(), 0) << boxes().LastPrompt().toStdString();
    EXPECT_EQ(d->mRet, 1);
    EXPECT_FALSE(d->isVisible());
}

TEST_P(LayoutGrid, TheRightButtonOpensTheLayoutMenuAndItsItemsRun) {
    reload();
    const QStringList items{"增加一行", "删除选定行", "删除选定字段", "自动填充"};
    EXPECT_EQ(pressOn(g(), 1, 2, Qt::RightButton), items);
    EXPECT_EQ(pressOn(g(), 3, 1, Qt::RightButton), items);
    EXPECT_TRUE(pressOn(g(), 1, 2, Qt::LeftButton).isEmpty());
    EXPECT_TRUE(pressOn(g(), 1, 2, Qt::MiddleButton).isEmpty());
    const auto menu = d->ShowPopupMenu(1, false);
    QList<int> ids;
    for (QAction* a : menu->actions())
        ids << a->data().toInt();
    EXPECT_EQ(ids, (QList<int>{5, 4, 3, 2}));
    // "增加一行" from the menu adds a row; no item answers that it is not available.
    const int rows = g()->Rows();
    g()->SetRow(1);
    boxes().Clear();
    menu->actions().at(0)->trigger();
    EXPECT_EQ(g()->Rows(), rows + 1);
    EXPECT_EQ(boxes().Count(), 0);
}

VR_INSTANTIATE_DB_TEST(LayoutGrid);

} // namespace
} // namespace designtest
