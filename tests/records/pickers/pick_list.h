#pragma once
// Picking in a list window opened as a picker, as the user does: choosing a group of its tree and
// double-clicking the row that shows a text.
#include "platform/grid/flex_grid.h"
#include "records/input/list_grid_events.h"
#include "records/list/frm_document.h"
#include "support/list_ready.h"
#include "support/wait.h"

#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace picktest {

// The data row of the list whose column holds the text now, -1 when the list does not show it.
inline int RowShown(frmDocument& list, const char* column, const QString& text) {
    vgrid::FlexGrid* g = list.grdPage;
    const int col = g->ColIndex(QString::fromLatin1(column));
    for (int r = g->FixedRows(); col >= 0 && r < g->Rows(); ++r)
        if (g->TextMatrix(r, col) == text) return r;
    return -1;
}

// The same once the list shows it: its rows are read by a worker and may come a while later. -1
// when they never do.
inline int RowOf(frmDocument& list, const char* column, const QString& text) {
    int row = -1;
    (void)QTest::qWaitFor([&] { return (row = RowShown(list, column, text)) >= 0; }, vrtest::kWaitMs);
    return row;
}

// Whether the list shows the text once its count is known (its rows of the page are here then).
inline bool ShowsOnceCounted(frmDocument& list, const char* column, const QString& text) {
    EXPECT_TRUE(QTest::qWaitFor([&] { return list.RecordCount() >= 0; }, vrtest::kWaitMs));
    return RowShown(list, column, text) >= 0;
}

// Clicks the group node of that name in the list's group tree.
inline void ChooseGroup(frmDocument& list, const QString& groupName) {
    ASSERT_TRUE(vrtest::WaitSetUp(list)); // the tree is filled in the window's set-up
    const auto nodes = list.treeGroup->findItems(groupName, Qt::MatchExactly | Qt::MatchRecursive);
    ASSERT_FALSE(nodes.isEmpty()) << groupName.toStdString();
    list.treeGroup_NodeClick(nodes.first());
}

// Double-clicks the row showing the text, as the user picks.
inline void PickRow(QWidget* win, const char* column, const QString& text) {
    auto* list = qobject_cast<frmDocument*>(win);
    ASSERT_TRUE(list);
    const int row = RowOf(*list, column, text);
    ASSERT_GE(row, 0) << text.toStdString();
    list->grdPage->SetRow(row);
    mdlDoc::grdPage_DblClick(*list);
}

} // namespace picktest
