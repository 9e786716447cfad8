// The Edit menu's clipboard commands on grids and text boxes, a new form's blank fields, and the
// hand pointer of a list.
#include "forms/control_utils.h"
#include "platform/grid/flex_grid.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <gtest/gtest.h>

using namespace mdlControl;

namespace {

// Runs the clipboard, form clearing and list helpers on real widgets and compares the text, dates
// and cursors they leave with expected values. The tests share the application's one clipboard,
// which clip() reads, so a step that needs known content sets it first or relies on an earlier cut
// or copy. Order therefore matters inside a test.
QString clip() {
    return QApplication::clipboard()->text();
}

TEST(ControlUtils, ClipboardCommandsOnTextBoxesKeepReadOnlyBoxesIntact) {
    QLineEdit box(QStringLiteral("设备编号E001"));
    // Start 4, length 4: the four Chinese characters stay and E001 is selected.
    box.setSelection(4, 4);
    EditCut(&box);
    EXPECT_EQ(box.text().toStdString(), "设备编号");
    EXPECT_EQ(clip().toStdString(), "E001");
    box.setText(QStringLiteral("A-"));
    box.setCursorPosition(2);
    EditPaste(&box);
    EXPECT_EQ(box.text().toStdString(), "A-E001");

    QPlainTextEdit locked(QStringLiteral("只读文本"));
    locked.setReadOnly(true);
    locked.selectAll();
    // A different text goes on the clipboard first, so a cut that copied from the locked box would
    // show up as a change.
    QApplication::clipboard()->setText(QStringLiteral("旧"));
    EditCut(&locked);
    EXPECT_EQ(locked.toPlainText().toStdString(), "只读文本");
    EXPECT_EQ(clip().toStdString(), "旧");
    EditPaste(&locked);
    EXPECT_EQ(locked.toPlainText().toStdString(), "只读文本");
    // The selection made by selectAll is still in place here, because the cut and the paste left
    // the box as it was.
    EditCopy(&locked);
    EXPECT_EQ(clip().toStdString(), "只读文本");

    // Combo boxes, date pickers and check boxes are left alone, their edit boxes too.
    QComboBox combo;
    combo.setEditable(true);
    combo.setEditText(QStringLiteral("列表"));
    combo.lineEdit()->selectAll();
    QCheckBox check;
    QDateTimeEdit date;
    // The selected 列表 gives a cut something to take, and 只读文本 from the copy above gives a paste
    // something to insert, so either one would upset the checks below.
    for (QWidget* w : {static_cast<QWidget*>(&combo), static_cast<QWidget*>(combo.lineEdit()),
                       static_cast<QWidget*>(&check), static_cast<QWidget*>(&date)}) {
        EditCut(w);
        EditPaste(w);
    }
    EXPECT_EQ(combo.currentText().toStdString(), "列表");
    EXPECT_EQ(clip().toStdString(), "只读文本");
}

TEST(ControlUtils, ClipboardCommandsOnGridCells) {
    vgrid::FlexGrid grid;
    grid.SetRows(1);
    grid.SetCols(2);
    // One row and one fixed row leave no data row to copy from or paste into.
    grid.SetFixedRows(1);
    QApplication::clipboard()->setText(QStringLiteral("旧"));
    EditCopy(&grid); // only fixed rows: the clipboard is cleared, nothing copied
    EXPECT_EQ(clip().toStdString(), "");
    QApplication::clipboard()->setText(QStringLiteral("贴"));
    EditPaste(&grid);
    EXPECT_EQ(grid.TextMatrix(0, 1).toStdString(), "");

    grid.SetRows(3);
    grid.SetTextMatrix(1, 1, QStringLiteral("泵"));
    grid.Select(1, 1);
    EditCopy(&grid);
    EXPECT_EQ(clip().toStdString(), "泵");
    // A cell not being edited gets the clipboard as its edit text; a cut empties that and keeps the copy.
    grid.Select(2, 1);
    EditPaste(&grid);
    EXPECT_EQ(grid.EditText().toStdString(), "泵");
    grid.Select(1, 1);
    EditCut(&grid);
    EXPECT_EQ(grid.EditText().toStdString(), "");
    EXPECT_EQ(clip().toStdString(), "泵");
}

TEST(ControlUtils, ClearFormEmptiesTextBoxesAndDatesShowNow) {
    QWidget form;
    auto* text = new QLineEdit(QStringLiteral("旧单号"), &form);
    auto* date = new QDateTimeEdit(QDateTime(QDate(2001, 1, 1), QTime(0, 0)), &form);
    auto* combo = new QComboBox(&form);
    combo->setEditable(true);
    combo->setEditText(QStringLiteral("保留"));
    ClearFormCtrls(&form);
    EXPECT_TRUE(text->text().isEmpty());
    EXPECT_EQ(date->date(), QDate::currentDate());
    EXPECT_EQ(combo->currentText().toStdString(), "保留");
}

TEST(ControlUtils, ListsDragUnlessLockedAndShowTheHandOverItems) {
    QListWidget list;
    // One item in a list 200 pixels high leaves blank space below it, which the point (5, 190)
    // needs.
    list.resize(200, 200);
    list.addItem(QStringLiteral("设备台账"));
    list.show();
    SetListDrag(&list, false);
    EXPECT_TRUE(list.dragEnabled());
    SetListDrag(&list, true);
    EXPECT_FALSE(list.dragEnabled());
    // visualItemRect gives viewport coordinates, and the cursor is read from the viewport too.
    const QRect item = list.visualItemRect(list.item(0));
    SetListHandCursor(&list, item.center().x(), item.center().y());
    EXPECT_EQ(list.viewport()->cursor().shape(), Qt::PointingHandCursor);
    SetListHandCursor(&list, 5, 190);
    EXPECT_EQ(list.viewport()->cursor().shape(), Qt::ArrowCursor);
}

} // namespace
