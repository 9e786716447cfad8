// The grid driven as a user meets it: typing, lists, buttons, outline, selection, sorting, merging.
#include "platform/grid/cell_format.h"
#include "platform/grid/flex_delegate.h"
#include "platform/grid/flex_grid.h"
#include "platform/vb/vb_error.h"
#include "support/db_test_support.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPainter>
#include <QProxyStyle>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>
#include <QWindow>
#include <atomic>
#include <functional>
#include <gtest/gtest.h>

namespace {

// A grid of `rows` x `cols` (one fixed row and column), shown and focused.
struct Shown {
    FlexGrid g;
    // Columns and rows are set before the window is shown, and the wait for activation comes
    // before setFocus, because key events sent through QApplication::focusWidget() need an active
    // window. The check is an EXPECT because ASSERT macros return from the function and cannot be
    // used in a constructor.
    Shown(int rows, int cols) {
        g.SetCols(cols);
        g.SetRows(rows);
        g.resize(640, 400);
        g.show();
        g.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&g));
        g.setFocus();
    }
    // The point is in the coordinates of the viewport of the view that draws this cell, so it must
    // be paired with viewportOf for the same cell. Fixed and frozen cells are drawn by other views
    // than the grid itself.
    QPoint center(int r, int c) const { return g.ViewFor(r, c)->visualRect(g.CellIndex(r, c)).center(); }
    QWidget* viewportOf(int r, int c) const { return g.ViewFor(r, c)->viewport(); }
    void click(int r, int c, Qt::KeyboardModifiers mods = {}) {
        QTest::mouseClick(viewportOf(r, c), Qt::LeftButton, mods, center(r, c));
    }
    void doubleClick(int r, int c) {
        // A user's double click starts with a press and release.
        click(r, c);
        QTest::mouseDClick(viewportOf(r, c), Qt::LeftButton, {}, center(r, c));
    }
};

// The focus widget is looked up again for each character: the first key may open an editor that
// takes the focus, and the rest must go to it. toLatin1 gives 0 for a character outside Latin-1,
// so the text has to stay within that set.
void typeInto(const QString& text) {
    for (QChar ch : text)
        QTest::keyClick(QApplication::focusWidget(), ch.toLatin1());
}

// Turns a raised VbError into its number so that tests can compare it with a plain EXPECT_EQ. 0
// means that f returned normally; an exception of another type is not caught here and fails the
// test through the framework.
int raisedNumber(const std::function<void()>& f) {
    try {
        f();
    } catch (const vb::VbError& e) {
        return e.Number();
    }
    return 0;
}

} // namespace

// Walks one small grid through keys, texts, cell settings, widths, row data and row insertion. The
// steps build on each other: the row numbers checked near the end depend on the insert and the
// removal before them.
TEST(FlexGridCells, TextMatrixAndKeysRoundTrip) {
    FlexGrid g;
    g.SetCols(4);
    g.SetRows(3);
    g.SetColKey(1, QStringLiteral("Code"));
    g.SetColKey(2, QStringLiteral("名称"));
    g.SetColKey(3, QStringLiteral("BuyDate"));
    struct Case {
        QString key;
        int index;
    } cases[] = {{"code", 1}, {"CODE", 1}, {"名称", 2}, {"buydate", 3}, {"Missing", -1}, {"", 0}};
    // Column 0 has the empty key, so "" finds it.
    for (const Case& c : cases)
        EXPECT_EQ(g.ColIndex(c.key), c.index) << c.key.toStdString();

    // The texts must come back unchanged: inner and outer spaces are kept, an empty text is a
    // value, and "#5;x", which has the form of a list entry, is not split because the column has
    // no list.
    const QString texts[] = {"E-1", "设备 一", "", "  spaced  ", "#5;x"};
    for (const QString& t : texts) {
        g.SetTextMatrix(2, 3, t);
        EXPECT_EQ(g.TextMatrix(2, 3), t);
    }
    // One value written to a range fills each cell of it, here the block (1,1) to (2,2). Reading a
    // range back joins the cells of a row with tabs, so (1,1) to (1,2) gives "x", a tab and "x".
    g.SetCell(0, 1, 1, 2, 2, QStringLiteral("x"));
    EXPECT_EQ(g.Cell(0, 1, 1, 1, 2).toString(), QStringLiteral("x\tx"));
    // The colour number keeps red in its lowest byte: 0x3AE480 splits into red 0x80, green 0xE4
    // and blue 0x3A. The number must read back as written, while the model hands the views a brush
    // with the bytes in QColor's order.
    g.SetCell(6, 1, 1, 0x3AE480);
    g.SetCell(20, 1, 1, QStringLiteral("oper"));
    EXPECT_EQ(g.Cell(6, 1, 1).toLongLong(), 0x3AE480);
    EXPECT_EQ(g.Cell(20, 1, 1).toString(), QStringLiteral("oper"));
    EXPECT_EQ(g.Model()->data(g.Model()->index(1, 1), Qt::BackgroundRole).value<QBrush>().color(),
              QColor(0x80, 0xE4, 0x3A));
    g.SetColWidth(2, 1000);
    EXPECT_EQ(g.ColWidth(2), 1000); // twips survive the pixel conversion
    // The data 17 sits on row 2. AddItem splits its text at the tabs, giving column 0 an empty
    // text, column 1 "A" and column 2 "B", and puts the new row at 1, so the old row 2 becomes 3.
    // Removing row 1 brings it back to 2.
    g.SetRowData(2, 17);
    g.AddItem(QStringLiteral("\tA\tB"), 1);
    EXPECT_EQ(g.Rows(), 4);
    EXPECT_EQ(g.TextMatrix(1, 2), QStringLiteral("B"));
    EXPECT_EQ(g.RowData(3).toInt(), 17); // moved down with its row
    g.RemoveItem(1);
    EXPECT_EQ(g.RowData(2).toInt(), 17);
    // Cutting the row count down to the fixed rows empties the grid of data rows and leaves the
    // header row standing.
    g.SetRows(g.FixedRows());
    EXPECT_EQ(g.Rows(), 1);
}

// A row's cells written together reach the views in one notice that covers them all; with drawing
// off, in none (the views hear of everything when it is switched on).
TEST(FlexGridCells, ARowsCellsWrittenTogetherAreToldOnce) {
    FlexGrid g;
    g.SetCols(6);
    g.SetRows(3);
    QList<std::pair<QModelIndex, QModelIndex>> told;
    // Listens on the model, not on the grid, because this is the signal the views repaint from.
    // Each notice is kept as its pair of corners, top left and bottom right.
    QObject::connect(g.Model(), &QAbstractItemModel::dataChanged,
                     [&](const QModelIndex& a, const QModelIndex& b) {
                         told.append({a, b});
                     });
    // The columns are given out of order as 4, 1, 3. The single notice must run from the smallest
    // to the largest, 1 to 4, so it also takes in column 2, which was not written.
    g.SetRowTexts(2, {{4, QStringLiteral("四")}, {1, QStringLiteral("一")}, {3, QString()}});
    EXPECT_EQ(g.TextMatrix(2, 1), QStringLiteral("一"));
    EXPECT_EQ(g.TextMatrix(2, 4), QStringLiteral("四"));
    ASSERT_EQ(told.size(), 1);
    EXPECT_EQ(told[0].first.column(), 1);
    EXPECT_EQ(told[0].second.column(), 4);
    EXPECT_EQ(told[0].first.row(), told[0].second.row());
    // The list is emptied first so that the following checks count just the notices from the write
    // made with drawing off. The text itself is stored at once; it is the telling that waits until
    // SetRedraw(true).
    told.clear();
    g.SetRedraw(false);
    g.SetRowTexts(1, {{2, QStringLiteral("二")}});
    EXPECT_TRUE(told.isEmpty());
    g.SetRedraw(true);
    EXPECT_EQ(g.TextMatrix(1, 2), QStringLiteral("二"));
    EXPECT_FALSE(told.isEmpty());
    // With six columns the valid indexes are 0 to 5, so column 6 is the first bad one.
    EXPECT_EQ(raisedNumber([&] { g.SetRowTexts(1, {{6, QStringLiteral("x")}}); }), 381);
}

// With 4 rows and 3 columns the valid indexes are rows 0 to 3 and columns 0 to 2. Several cases
// use the first index past the end, where a check written with the wrong comparison would show.
TEST(FlexGridCells, BadIndexRaises381) {
    FlexGrid g;
    g.SetCols(3);
    g.SetRows(4);
    const std::pair<const char*, std::function<void()>> cases[] = {
        {"TextMatrix row", [&] { g.TextMatrix(4, 0); }},
        {"TextMatrix col", [&] { g.TextMatrix(0, 3); }},
        {"TextMatrix negative", [&] { g.SetTextMatrix(-1, 0, "x"); }},
        {"ColKey", [&] { g.ColKey(3); }},
        {"ColWidth", [&] { g.SetColWidth(-1, 100); }},
        {"RowData", [&] { g.RowData(9); }},
        {"Cell range end", [&] { g.Cell(0, 1, 1, 5, 1); }},
        {"RemoveItem", [&] { g.RemoveItem(4); }},
        {"Row", [&] { g.SetRow(10); }},
        {"IsSubtotal", [&] { g.SetIsSubtotal(7, true); }},
        {"SelectedRow past the end", [&] { g.SelectedRow(5); }},
    };
    for (const auto& [name, call] : cases)
        EXPECT_EQ(raisedNumber(call), 381) << name;
    // The counterpart of the table: the last valid cell, row 3 and column 2, must raise nothing,
    // which raisedNumber reports as 0.
    EXPECT_EQ(raisedNumber([&] { g.TextMatrix(3, 2); }), 0);
}

// Each row gives a stored text, a format pattern, a type number and the text to show. Text that
// cannot be read as the number or date the pattern needs comes through unchanged, such as "abc",
// the 30th of February, or an hour of 24.
TEST(FlexGridFormat, VbFormatsAndLists) {
    struct Case {
        const char* text;
        const char* format;
        int type;
        const char* shown;
    } cases[] = {
        {"3.14159", "0.00", 5, "3.14"},
        {"1234567.5", "#,##0.00", 5, "1,234,567.50"},
        {"1234.5", "0,000.00", 5, "1,234.50"},
        {"0.255", "0%", 5, "26%"},
        {"0.5", "100.00%", 5, "50.00%"},
        {"2.5", "#.##", 5, "2.5"},
        {"-12", "0.0", 5, "-12.0"},
        {"abc", "0.00", 8, "abc"},
        {"2024-03-05 10:20:30", "yyyy-mm-dd", 7, "2024-03-05"},
        {"2024-03-05 10:20:30", "yyyy-mm-dd hh:nn", 7, "2024-03-05 10:20"},
        {" 2024-03-05 ", "yyyy/mm/dd", 7, "2024/03/05"},
        {"2024-02-30", "yyyy/mm/dd", 7, "2024-02-30"},
        {"2024-03-05 24:00:00", "yyyy/mm/dd", 7, "2024-03-05 24:00:00"},
        {"2024-03-05T10:20:30", "yyyy/mm/dd hh:nn", 7, "2024/03/05 10:20"},
        {"2024/3/5", "yyyy-mm-dd", 7, "2024-03-05"},
        {"2024-03-0x", "yyyy/mm/dd", 7, "2024-03-0x"},
        {"", "0.00", 5, ""},
        {"7", "", 3, "7"},
    };
    // Some worked cases: "0.255" under "0%" is 25.5 percent and rounds to "26%"; "2.5" under
    // "#.##" gets no padding zero, unlike "0.00"; in date patterns "mm" is the month and "nn" the
    // minute; spaces around a date do not stop it from being read.
    for (const Case& c : cases)
        EXPECT_EQ(vgrid::FormatCellText(c.text, c.format, c.type), QString::fromUtf8(c.shown))
            << c.text << c.format;

    // The leading bar marks the list as editable and makes no entry of its own. The rest splits
    // into four: the numbers 0 and 1 with their captions, an empty entry at index 2, and "plain",
    // whose stored value is its own text because it has no number.
    const auto list = vgrid::ComboList::Parse(QStringLiteral("|#0;借入借出|#1;还入还出||plain"));
    EXPECT_TRUE(list.editable);
    ASSERT_EQ(list.items.size(), 4);
    EXPECT_EQ(list.DisplayFor("1"), QStringLiteral("还入还出"));
    EXPECT_EQ(list.IndexOfStored(""), 2);
    EXPECT_EQ(list.StoredAt(3), QStringLiteral("plain"));
    EXPECT_TRUE(vgrid::ComboList::Parse("...").button);
}

TEST(FlexGridFormat, ATextTooWideForItsCellKeepsItsLeadingDigitsAtEveryWidth) {
    const QFontMetrics fm(QApplication::font());
    const QString total = QStringLiteral("28,705,124.00");
    const int full = fm.horizontalAdvance(total);
    // Every width from nothing to a little past the full text is tried, so the exact point where
    // the text begins to fit is covered as well.
    for (int width = 0; width <= full + 5; ++width) {
        // The flags go in as right-aligned and are changed through the pointer. A cut text must
        // come back left-aligned, since right alignment could push its leading digits out of the
        // cell; a text that fits keeps what it came with.
        int flags = Qt::AlignRight | Qt::AlignVCenter;
        const QString shown = vgrid::FitCellText(total, fm, width, &flags);
        if (width >= full) {
            EXPECT_EQ(shown, total) << width;
            EXPECT_EQ(flags & Qt::AlignHorizontal_Mask, Qt::AlignRight) << width;
            continue;
        }
        // Cut at its end, marked as cut, and read from its first digit.
        EXPECT_TRUE(shown.isEmpty() || shown.endsWith(QChar(0x2026))) << width << shown.toStdString();
        // Taking off the last character removes the ellipsis, and what is left must be a prefix of
        // the full number. An empty result has no ellipsis to take off, hence the 0.
        EXPECT_TRUE(total.startsWith(shown.chopped(shown.isEmpty() ? 0 : 1))) << width << shown.toStdString();
        EXPECT_EQ(flags & Qt::AlignHorizontal_Mask, Qt::AlignLeft) << width;
        // A cell may be narrower than the ellipsis itself. In that case the result may be as wide
        // as the ellipsis, but no wider; otherwise it has to fit the width.
        EXPECT_LE(fm.horizontalAdvance(shown), std::max(width, fm.horizontalAdvance(QChar(0x2026)))) << width;
    }
}

// The three cases cover an edit accepted as typed, one refused by the handler, and one whose text
// the handler replaces. AfterEdit must be raised once for each accepted edit and not at all for
// the refused one, which leaves "old" in the cell.
TEST(FlexGridEdit, TypingRunsValidateAndAfterEdit) {
    struct Case {
        bool cancel;
        QString replaceWith; // EditText written by the handler, empty = leave
        QString expected;
        int afterEdits;
    } cases[] = {{false, "", "42", 1}, {true, "", "old", 0}, {false, "43", "43", 1}};
    for (const Case& c : cases) {
        Shown s(3, 3);
        s.g.SetEditable(2);
        s.g.SetTextMatrix(1, 1, "old");
        QString seenEditText, seenCell;
        int afterEdits = 0;
        // The handler records both the editor's text and the cell's text at the moment of
        // validation, before it changes anything. Writing EditText from here replaces what will be
        // stored, so "42" typed and "43" written ends as "43".
        QObject::connect(&s.g, &FlexGrid::ValidateEdit, [&](int r, int col, bool& cancel) {
            seenEditText = s.g.EditText();
            seenCell = s.g.TextMatrix(r, col);
            if (!c.replaceWith.isEmpty()) s.g.SetEditText(c.replaceWith);
            cancel = c.cancel;
        });
        QObject::connect(&s.g, &FlexGrid::AfterEdit, [&](int, int) { ++afterEdits; });
        // No editor is opened explicitly: the click makes the cell current and the first character
        // typed starts the edit with that character in it. Return is sent to the focus widget
        // because by then it is the editor.
        s.click(1, 1);
        typeInto("42");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QApplication::processEvents(); // the editor commits on a queued call
        EXPECT_EQ(seenEditText, "42");
        EXPECT_EQ(seenCell, "old"); // the cell keeps its value while validating
        EXPECT_EQ(s.g.TextMatrix(1, 1), c.expected);
        EXPECT_EQ(afterEdits, c.afterEdits);
    }
}

TEST(FlexGridEdit, BeforeEditCancelKeepsEditorClosed) {
    Shown s(3, 3);
    s.g.SetEditable(2);
    // The handler refuses column 1 and lets the others through, so the same double click has both
    // outcomes in one grid. EditWindow() is null as long as no editor is open.
    QObject::connect(&s.g, &FlexGrid::BeforeEdit, [](int, int col, bool& cancel) { cancel = col == 1; });
    s.doubleClick(1, 1);
    EXPECT_EQ(s.g.EditWindow(), nullptr);
    s.doubleClick(1, 2);
    EXPECT_NE(s.g.EditWindow(), nullptr);
}

// The list shows captions but stores numbers. The test follows one value through all its readings:
// the stored text, the caption given to the views, the editor's current entry, and the position
// and data of the chosen entry.
TEST(FlexGridEdit, PickFromComboListStoresTheNumber) {
    Shown s(3, 3);
    s.g.SetEditable(2);
    s.g.SetColComboList(2, QStringLiteral("#1;已审核|#0;未审核"));
    s.g.SetTextMatrix(1, 2, "1");
    EXPECT_EQ(s.g.Model()->data(s.g.Model()->index(1, 2), Qt::DisplayRole).toString(),
              QStringLiteral("已审核"));
    int validated = 0;
    // EditText during validation is the stored value "0", not the caption the user sees in the
    // combo box.
    QObject::connect(&s.g, &FlexGrid::ValidateEdit, [&](int, int, bool&) {
        ++validated;
        EXPECT_EQ(s.g.EditText(), "0");
    });
    s.doubleClick(1, 2);
    auto* combo = qobject_cast<QComboBox*>(s.g.EditWindow());
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->currentText(), QStringLiteral("已审核"));
    // One step down goes from entry 0, number 1, to entry 1, number 0. The checks follow without
    // Return and without running the event loop, because choosing an entry stores it directly.
    // ComboIndex is the position, 1, while ComboData is the number, "0".
    QTest::keyClick(combo, Qt::Key_Down); // choosing commits at once
    EXPECT_EQ(validated, 1);
    EXPECT_EQ(s.g.TextMatrix(1, 2), "0");
    EXPECT_EQ(s.g.ComboData(), "0");
    EXPECT_EQ(s.g.ComboIndex(), 1);
    EXPECT_EQ(s.g.Model()->data(s.g.Model()->index(1, 2), Qt::DisplayRole).toString(),
              QStringLiteral("未审核"));
}

TEST(FlexGridEdit, TextTypedIntoAnEditableListIsCommittedAsTyped) {
    // A typed entry's text gives its value; other text, empty text included, stays as typed.
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("乙"), QStringLiteral("2")},
        {QStringLiteral("自由文本"), QStringLiteral("自由文本")},
        {QString(), QString()},
    };
    // Each case starts a fresh grid with an old text in the cell, so a commit that did nothing
    // would show. The empty case matters most: clearing the editor must store an empty text and
    // not be taken for an edit left alone.
    for (const auto& [typed, committed] : cases) {
        SCOPED_TRACE(typed.toStdString());
        Shown s(3, 3);
        s.g.SetEditable(2);
        s.g.SetTextMatrix(1, 2, QStringLiteral("旧"));
        // The list is set from inside BeforeEdit, before the editor is made, so it decides what
        // kind of editor opens. Its leading bar makes the combo box editable, which gives it the
        // line edit used below.
        QObject::connect(&s.g, &FlexGrid::BeforeEdit,
                         [&](int, int, bool&) { s.g.SetComboList("|#1;甲|#2;乙"); });
        QStringList validated;
        QObject::connect(&s.g, &FlexGrid::ValidateEdit,
                         [&](int, int, bool&) { validated << s.g.EditText(); });
        s.g.SetRow(1);
        s.g.SetCol(2);
        s.g.EditCell();
        auto* combo = qobject_cast<QComboBox*>(s.g.EditWindow());
        ASSERT_NE(combo, nullptr);
        // Setting the line edit's text does not choose a list entry, so the grid has to match the
        // text itself when Return commits it. "乙" is the caption of number 2 and is stored as "2";
        // other text has no match and is stored as it is.
        combo->lineEdit()->setText(typed);
        QTest::keyClick(combo->lineEdit(), Qt::Key_Return);
        QApplication::processEvents();
        // Comparing with a list of one element also checks that validation ran exactly once.
        EXPECT_EQ(validated, QStringList{committed});
        EXPECT_EQ(s.g.TextMatrix(1, 2), committed);
    }
}

TEST(FlexGridEdit, CellButtonSetInBeforeEditRaisesCellButtonClick) {
    Shown s(3, 3);
    s.g.SetEditable(2);
    // A list of "..." asks for a button in the editor. It is set for column 2 alone, so column 1
    // in the same grid must still get a plain text editor.
    QObject::connect(&s.g, &FlexGrid::BeforeEdit, [&](int, int col, bool&) {
        if (col == 2) s.g.SetComboList("...");
    });
    std::vector<std::pair<int, int>> clicks;
    QObject::connect(&s.g, &FlexGrid::CellButtonClick, [&](int r, int c) { clicks.emplace_back(r, c); });
    s.g.SetRow(2);
    s.g.SetCol(2);
    s.g.EditCell();
    // These are ASSERTs because the next lines use the pointers. The button is found by its object
    // name, so renaming it in the editor breaks this test.
    ASSERT_NE(s.g.EditWindow(), nullptr);
    auto* button = s.g.EditWindow()->findChild<QToolButton*>(QStringLiteral("CellButton"));
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_EQ(clicks.size(), 1u);
    EXPECT_EQ(clicks[0], std::make_pair(2, 2));
    // Column 1 has no list: a plain text editor.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    s.g.SetCol(1);
    s.g.EditCell();
    EXPECT_NE(qobject_cast<QLineEdit*>(s.g.EditWindow()), nullptr);
}

// A Boolean column needs no editor: one click, or Space on the current cell, flips the text
// between "True" and "False" and raises AfterEdit each time. True has the numeric value -1, as in
// Visual Basic. With editing off, the click leaves the value alone.
TEST(FlexGridEdit, CheckBoxCellToggles) {
    Shown s(3, 3);
    s.g.SetEditable(2);
    s.g.SetColDataType(1, vgrid::DataType::Boolean);
    s.g.SetTextMatrix(1, 1, "False");
    int afterEdits = 0;
    QObject::connect(&s.g, &FlexGrid::AfterEdit, [&](int, int) { ++afterEdits; });
    s.click(1, 1);
    EXPECT_EQ(s.g.TextMatrix(1, 1), "True");
    EXPECT_EQ(s.g.ValueMatrix(1, 1), -1);
    QTest::keyClick(&s.g, Qt::Key_Space);
    EXPECT_EQ(s.g.TextMatrix(1, 1), "False");
    EXPECT_EQ(afterEdits, 2);
    s.g.SetEditable(0);
    s.click(1, 1);
    EXPECT_EQ(s.g.TextMatrix(1, 1), "False");
}

TEST(FlexGridOutline, CollapsingANodeHidesItsChildren) {
    Shown s(8, 3);
    s.g.SetOutlineBar(4);
    s.g.SetOutlineCol(1);
    // Row: level, node?   1 A(0) / 2 A1(1) / 3 leaf / 4 A2(1) / 5 leaf / 6 B(0) / 7 leaf
    const std::pair<int, bool> rows[] = {{0, true},  {1, true}, {2, false}, {1, true},
                                         {2, false}, {0, true}, {1, false}};
    for (int i = 0; i < 7; ++i) {
        s.g.SetRowOutlineLevel(i + 1, rows[i].first);
        s.g.SetIsSubtotal(i + 1, rows[i].second);
        s.g.SetTextMatrix(i + 1, 1, QString("n%1").arg(i + 1));
    }
    // The inner node is closed before the event handler is connected, so the list of events holds
    // just the two clicks on A. It also sets up the main point: reopening A must not reopen A2.
    s.g.SetIsCollapsed(4, vgrid::Collapse::Collapsed); // A2 closed
    EXPECT_TRUE(s.g.isRowHidden(5));
    std::vector<std::pair<int, int>> events;
    QObject::connect(&s.g, &FlexGrid::AfterCollapse, [&](int r, int st) { events.emplace_back(r, st); });
    // The node box is found by arithmetic: each outline level takes 14 pixels, and the click goes
    // to the middle of the row's own step. Level 0 gives left + 7 and level 1 gives left + 21. A
    // change to the indent in the grid's drawing must be matched here.
    auto clickNodeBox = [&](int r) {
        const QRect rect = s.g.ViewFor(r, 1)->visualRect(s.g.Model()->index(r, 1));
        const int x = rect.left() + (s.g.RowOutlineLevel(r) + 1) * 14 - 7;
        QTest::mouseClick(s.viewportOf(r, 1), Qt::LeftButton, {}, QPoint(x, rect.center().y()));
    };
    clickNodeBox(1);
    EXPECT_EQ(s.g.IsCollapsed(1), vgrid::Collapse::Collapsed);
    for (int r = 2; r <= 5; ++r)
        EXPECT_TRUE(s.g.isRowHidden(r)) << r;
    EXPECT_FALSE(s.g.isRowHidden(6));
    EXPECT_FALSE(s.g.isRowHidden(7));
    clickNodeBox(1);
    EXPECT_FALSE(s.g.isRowHidden(2));
    EXPECT_FALSE(s.g.isRowHidden(3));
    EXPECT_FALSE(s.g.isRowHidden(4));
    EXPECT_TRUE(s.g.isRowHidden(5)); // still under the closed A2
    // Each event carries the row and its new state: 2 after the first click closed A, 0 after the
    // second opened it.
    EXPECT_EQ(events, (std::vector<std::pair<int, int>>{{1, 2}, {1, 0}}));
    // NodeEnd is the row after the node's last one: A covers rows 2 to 5, so its end is 6, where B
    // begins.
    EXPECT_EQ(s.g.NodeEnd(1), 6);
    // A click on the text, not the box, only moves the current cell.
    s.click(6, 1);
    EXPECT_EQ(s.g.IsCollapsed(6), vgrid::Collapse::Expanded);
    EXPECT_EQ(s.g.Row(), 6);
}

TEST(FlexGridOutline, RowsInsertedInOneStepTakeTheirPlaceInTheOutline) {
    // Rows: text, level, node?, collapsed?
    struct Spec {
        const char* text;
        int level;
        bool node, collapsed;
    };
    // Builds the rows as the model keeps them, to be handed over in one insert. The cells are cut
    // to two on purpose although the grid has three columns, so that the insert has to cope with a
    // short row.
    auto make = [](std::initializer_list<Spec> specs) {
        std::vector<vgrid::FlexModel::Row> rows;
        for (const Spec& s : specs) {
            vgrid::FlexModel::Row& r = rows.emplace_back();
            r.cells.resize(2);
            r.cells[1].text = QString::fromUtf8(s.text);
            r.level = s.level;
            r.subtotal = s.node;
            r.collapsed = s.collapsed;
        }
        return rows;
    };
    // Writes the data rows as one line of text, with "+" for a visible row and "-" for a hidden
    // one, so that a whole outline can be compared in a single check.
    auto hidden = [](const FlexGrid& g) {
        QString out;
        for (int r = g.FixedRows(); r < g.Rows(); ++r)
            out += g.TextMatrix(r, 1) + (g.isRowHidden(r) ? "-" : "+") + " ";
        return out.trimmed();
    };
    Shown s(1, 3);
    s.g.SetOutlineCol(1);
    // A top level: A collapsed over a1, B open over b1; C collapsed without children.
    auto top = make({{"A", 0, true, true}, {"a1", 1, true, false}, {"B", 0, true, false}, {"b1", 1, false, false},
                     {"C", 0, true, true}});
    // The height travels with the row into the grid. The block goes in at row 1, just after the
    // header, so its second row a1 becomes row 2, which is where the height is read back.
    top[1].height = 2;
    s.g.InsertRows(s.g.Rows(), std::move(top));
    EXPECT_EQ(hidden(s.g), "A+ a1- B+ b1+ C+");
    // Cells not made (column 2) come empty.
    EXPECT_EQ(s.g.TextMatrix(1, 0), "");
    EXPECT_EQ(s.g.TextMatrix(1, 2), "");
    EXPECT_EQ(s.g.RowHeight(2), 2);

    // Under the collapsed A (below a1): hidden; under the open B, a collapsed node hides its own child.
    s.g.InsertRows(3, make({{"a2", 1, false, false}}));
    s.g.InsertRows(6, make({{"B1", 1, true, true}, {"x", 2, false, false}}));
    EXPECT_EQ(hidden(s.g), "A+ a1- a2- B+ b1+ B1+ x- C+");
    // Opening the nodes shows what was put under them.
    s.g.SetIsCollapsed(1, vgrid::Collapse::Expanded);
    s.g.SetIsCollapsed(6, vgrid::Collapse::Expanded);
    EXPECT_EQ(hidden(s.g), "A+ a1+ a2+ B+ b1+ B1+ x+ C+");
    // A block that starts inside A but reaches the top level: the collapsed D hides the rows after it.
    s.g.SetIsCollapsed(1, vgrid::Collapse::Collapsed);
    // The rows are now A, a1, a2, then the insert at 4. a3 is still inside A and hidden by it; D
    // at level 0 ends A's reach, so D itself shows, and being closed it hides d1. B and the rows
    // after it must keep their state.
    s.g.InsertRows(4, make({{"a3", 1, false, false}, {"D", 0, true, true}, {"d1", 1, false, false}}));
    EXPECT_EQ(hidden(s.g), "A+ a1- a2- a3- D+ d1- B+ b1+ B1+ x+ C+");

    // Inserting at Rows() is allowed and appends, as the first insert did; one past that is a bad
    // index.
    EXPECT_EQ(raisedNumber([&] { s.g.InsertRows(s.g.Rows() + 1, make({{"?", 0, false, false}})); }),
              vgrid::ErrBadIndex);
}

TEST(FlexGridOutline, AGridWithoutFixedRowsLaysOutItsFirstNodeLikeTheOthers) {
    Shown s(4, 2);
    // Without fixed rows the first node is row 0, so code that starts its walk at row 1 or takes
    // row 0 for a header would miss it. The levels and node marks are set with drawing off and
    // laid out together when it is switched on.
    s.g.SetFixedRows(0);
    s.g.SetFixedCols(0);
    s.g.SetRedraw(false);
    // 0 A (collapsed) / 1 a1 / 2 B / 3 b1
    const std::pair<int, bool> rows[] = {{0, true}, {1, false}, {0, true}, {1, false}};
    for (int r = 0; r < 4; ++r) {
        s.g.SetRowOutlineLevel(r, rows[r].first);
        s.g.SetIsSubtotal(r, rows[r].second);
    }
    s.g.SetIsCollapsed(0, vgrid::Collapse::Collapsed);
    s.g.SetRedraw(true);
    EXPECT_FALSE(s.g.isRowHidden(0));
    EXPECT_TRUE(s.g.isRowHidden(1));
    EXPECT_FALSE(s.g.isRowHidden(2)); // B is not under A
    EXPECT_FALSE(s.g.isRowHidden(3));
}

TEST(FlexGridSelection, SeveralRowsInListBoxMode) {
    Shown s(8, 3);
    s.g.SetSelectionMode(vgrid::SelMode::ListBox);
    // The rows are clicked in the order 2, 5, 3, but SelectedRow counts through them from the top,
    // giving 2, 3, 5.
    s.click(2, 1);
    s.click(5, 2, Qt::ControlModifier);
    s.click(3, 1, Qt::ControlModifier);
    ASSERT_EQ(s.g.SelectedRows(), 3);
    EXPECT_EQ(s.g.SelectedRow(0), 2);
    EXPECT_EQ(s.g.SelectedRow(1), 3);
    EXPECT_EQ(s.g.SelectedRow(2), 5);
    EXPECT_TRUE(s.g.IsSelected(5));
    EXPECT_FALSE(s.g.IsSelected(4));
    // Selection set from code takes effect like the user's: row 5 goes, row 7 comes, and the count
    // stays at three with 7 as the last.
    s.g.SetIsSelected(5, false);
    s.g.SetIsSelected(7, true);
    EXPECT_EQ(s.g.SelectedRows(), 3);
    EXPECT_EQ(s.g.SelectedRow(2), 7);
    // A shift click extends from the current row.
    s.click(2, 1);
    // The plain click on 2 first drops the old selection, row 7 included. The shift click then
    // covers rows 2 to 4, and the row clicked last becomes the current one.
    s.click(4, 1, Qt::ShiftModifier);
    EXPECT_EQ(s.g.SelectedRows(), 3);
    EXPECT_EQ(s.g.Row(), 4);
}

// Selecting every second row gives the worst case for a selection kept as ranges, since no two
// selected rows touch. The test first reads the rows many times under a time limit, then checks
// that the answers follow each change to the rows or the selection.
TEST(FlexGridSelection, ManySelectedRowsReadAndDeletedFollowEveryChange) {
    Shown s(2001, 3);
    s.g.SetSelectionMode(vgrid::SelMode::ListBox);
    for (int r = 1; r < s.g.Rows(); ++r)
        s.g.SetTextMatrix(r, 1, QString::number(r));
    for (int r = 2; r < s.g.Rows(); r += 2)
        s.g.SetIsSelected(r, true); // 1,000 runs of one row each
    vrtest::WorkClock clock;
    ASSERT_EQ(s.g.SelectedRows(), 1000);
    std::vector<int> rows;
    for (int i = 0; i < s.g.SelectedRows(); ++i)
        rows.push_back(s.g.SelectedRow(i));
    EXPECT_EQ(rows.front(), 2);
    // The selected row at position i is 2 * (i + 1), so position 499 holds row 1000.
    EXPECT_EQ(rows[499], 1000);
    EXPECT_EQ(rows.back(), 2000);
    // The windows read the rows several times over (to list, to check, to delete): each pass is
    // linear. Worked out again for every row, twenty passes took seconds here.
    qint64 sum = 0;
    for (int pass = 0; pass < 20; ++pass)
        for (int i = 0; i < s.g.SelectedRows(); ++i)
            sum += s.g.SelectedRow(i);
    // The even numbers from 2 to 2000 add up to 1,001,000, and the passes read them twenty times.
    // The sum proves that the repeated reads return the right rows and not just fast ones.
    EXPECT_EQ(sum, 20LL * 1001000);
    EXPECT_LT(clock.elapsedMs(), 1000);
    // The selection moves with rows taken out and put in above it, and with the user's changes.
    s.g.RemoveItem(1);
    EXPECT_EQ(s.g.SelectedRow(0), 1);
    s.g.RemoveItem(1); // a selected row goes
    EXPECT_EQ(s.g.SelectedRows(), 999);
    EXPECT_EQ(s.g.SelectedRow(0), 2);
    s.g.AddItem(QStringLiteral("\tnew"), 1);
    EXPECT_EQ(s.g.SelectedRow(0), 3);
    s.g.SetIsSelected(1, true);
    EXPECT_EQ(s.g.SelectedRow(0), 1);
    EXPECT_EQ(s.g.SelectedRows(), 1000);
    EXPECT_EQ(s.g.TextMatrix(s.g.SelectedRow(999), 1), QStringLiteral("2000"));
    // Deleting every selected row, the way the list windows do: read them, then remove from the bottom.
    rows.clear();
    for (int i = 0; i < s.g.SelectedRows(); ++i)
        rows.push_back(s.g.SelectedRow(i));
    // Removal goes from the bottom up because the row numbers were read beforehand: taking out a
    // row shifts the ones below it, so the numbers still to be used stay right.
    for (auto it = rows.rbegin(); it != rows.rend(); ++it)
        s.g.RemoveItem(*it);
    EXPECT_EQ(s.g.Rows(), 2001 - 1 - 1 + 1 - 1000);
    // The remaining rows should hold odd numbers. The row "new" was selected too and must be gone;
    // if it had stayed, toInt would give 0 for it, which is even, so this loop would report it as
    // well.
    for (int r = 1; r < s.g.Rows(); ++r)
        if (s.g.TextMatrix(r, 1).toInt() % 2 == 0) ADD_FAILURE() << "row " << r << " stayed";
    // After the deletion the selection works from a clean start: a count of 1 shows that no other
    // row is still marked. The valid positions are then 0 alone, so both 1 and -1 are bad.
    s.g.SetIsSelected(1, true);
    EXPECT_EQ(s.g.SelectedRows(), 1);
    EXPECT_EQ(raisedNumber([&] { s.g.SelectedRow(1); }), 381);
    EXPECT_EQ(raisedNumber([&] { s.g.SelectedRow(-1); }), 381);
}

// Rows taken out together (scattered, unordered, repeated): each run of neighbours leaves in one
// step, the views hear of each run once, and a bad row leaves every row in place.
TEST(FlexGridCells, SeveralRowsRemovedAtOnce) {
    FlexGrid g;
    g.SetCols(2);
    g.SetRows(11);
    for (int r = 1; r < 11; ++r)
        g.SetTextMatrix(r, 1, QString::number(r));
    int removals = 0;
    QObject::connect(g.Model(), &QAbstractItemModel::rowsRemoved, [&] { ++removals; });
    // Row 2 exists but row 11 does not. The whole list has to be checked before the first row is
    // taken out, or row 2 would be lost although the call failed.
    EXPECT_EQ(raisedNumber([&] { g.RemoveItems({2, 11}); }), 381);
    EXPECT_EQ(g.Rows(), 11);
    // Sorted and without the repeated 3 the list is 2, 3, 4, 6, 9, 10, which makes three runs and
    // so three removals. The texts 1, 5, 7 and 8 stay behind. An empty list removes nothing and
    // raises nothing.
    g.RemoveItems({9, 3, 4, 2, 10, 3, 6});
    EXPECT_EQ(removals, 3); // 2..4, 6, 9..10
    QStringList left;
    for (int r = 1; r < g.Rows(); ++r)
        left << g.TextMatrix(r, 1);
    EXPECT_EQ(left, (QStringList{"1", "5", "7", "8"}));
    g.RemoveItems({});
    EXPECT_EQ(g.Rows(), 5);
}

TEST(FlexGridSelection, RangeAndCurrentCell) {
    Shown s(6, 5);
    std::vector<std::array<int, 4>> moves;
    // The four numbers are the old row and column followed by the new row and column.
    QObject::connect(&s.g, &FlexGrid::AfterRowColChange, [&](int a, int b, int c, int d) {
        moves.push_back({a, b, c, d});
    });
    s.click(2, 2);
    // After a shift click the current cell is the one clicked, (3,4), and RowSel and ColSel name
    // the other end, where the selection began. With Select it is the reverse of what a drag might
    // suggest: the first pair becomes the current cell and the second pair the far end.
    s.click(3, 4, Qt::ShiftModifier);
    EXPECT_EQ(s.g.Row(), 3);
    EXPECT_EQ(s.g.RowSel(), 2);
    EXPECT_EQ(s.g.ColSel(), 2);
    EXPECT_EQ(s.g.SelectedRows(), 2);
    s.g.Select(2, 1, 4, 3);
    EXPECT_EQ(s.g.Row(), 2);
    EXPECT_EQ(s.g.RowSel(), 4);
    EXPECT_EQ(s.g.ColSel(), 3);
    EXPECT_EQ(s.g.SelectedRows(), 3);
    // How many changes came before is left open; the last two are checked from the end of the
    // list, so an extra notice from the first click does no harm.
    ASSERT_GE(moves.size(), 2u);
    EXPECT_EQ(moves[moves.size() - 2], (std::array<int, 4>{2, 2, 3, 4}));
    EXPECT_EQ(moves.back(), (std::array<int, 4>{3, 4, 2, 1}));
}

TEST(FlexGridSort, HeaderClickSortsByValue) {
    Shown s(6, 3);
    s.g.SetExplorerBar(5);
    s.g.SetColDataType(2, vgrid::DataType::Double);
    const char* names[] = {"b", "a", "d", "c", "e"};
    const char* values[] = {"9", "10", "1.5", "", "100"};
    for (int i = 0; i < 5; ++i) {
        s.g.SetTextMatrix(i + 1, 1, names[i]);
        s.g.SetTextMatrix(i + 1, 2, values[i]);
        // Each row gets its original position as row data, which shows later that the data moves
        // along with the texts.
        s.g.SetRowData(i + 1, i);
    }
    auto column = [&](int c) {
        QStringList out;
        for (int r = 1; r < s.g.Rows(); ++r)
            out << s.g.TextMatrix(r, c);
        return out.join(',');
    };
    // The Double type makes the column compare by value, so 9 comes before 10, and the empty cell
    // sorts ahead of the numbers. That row was the fourth one written, so its row data is 3.
    s.click(0, 2);
    EXPECT_EQ(column(2), ",1.5,9,10,100");
    EXPECT_EQ(column(1), "c,d,b,a,e"); // whole rows move
    EXPECT_EQ(s.g.RowData(1).toInt(), 3);
    // A second click on the same header turns the order round, and a click on another header
    // starts ascending again. With the explorer bar set to 0 the last click must leave the rows as
    // they are.
    s.click(0, 2);
    EXPECT_EQ(column(2), "100,10,9,1.5,");
    s.click(0, 1);
    EXPECT_EQ(column(1), "a,b,c,d,e");
    s.g.SetExplorerBar(0);
    s.click(0, 2);
    EXPECT_EQ(column(1), "a,b,c,d,e");
}

TEST(FlexGridMerge, EqualHeaderCaptionsShowAsOneCell) {
    Shown s(4, 5);
    s.g.SetFixedRows(2);
    const char* top[] = {"", "单价", "单价", "数量", "备注"};
    const char* bottom[] = {"", "含税", "不含税", "数量", "备注"};
    for (int c = 0; c < 5; ++c) {
        s.g.SetTextMatrix(0, c, QString::fromUtf8(top[c]));
        s.g.SetTextMatrix(1, c, QString::fromUtf8(bottom[c]));
        // Column 0 is left out of merging, although its two header cells are both empty and would
        // otherwise count as equal.
        s.g.SetMergeCol(c, c > 0);
    }
    s.g.SetMergeRow(0, true);
    s.g.SetMergeRow(1, true);
    s.g.SetTextMatrix(2, 3, "5");
    s.g.SetTextMatrix(3, 3, "5");
    s.g.SetMergeCells(vgrid::MergeMode::FixedOnly);
    // Each case names a cell and the corners of the block it belongs to. (0,2) joins its equal
    // neighbour to the left, (1,3) joins the cell above it, (1,1) stands alone because the
    // captions below the shared one differ, and (2,3) stands alone because data cells do not merge
    // in this mode.
    struct Case {
        int r, c, r1, c1, r2, c2;
    } cases[] = {
        {0, 2, 0, 1, 0, 2}, {1, 1, 1, 1, 1, 1}, {1, 3, 0, 3, 1, 3}, {0, 4, 0, 4, 1, 4}, {2, 3, 2, 3, 2, 3}};
    for (const Case& c : cases) {
        int r1, c1, r2, c2;
        s.g.GetMergedRange(c.r, c.c, r1, c1, r2, c2);
        EXPECT_EQ((std::array<int, 4>{r1, c1, r2, c2}), (std::array<int, 4>{c.r1, c.c1, c.r2, c.c2}))
            << c.r << "," << c.c;
    }
    // Lets the event loop run before the spans are read from the view. GetMergedRange above is
    // asked of the grid itself, while columnSpan and rowSpan are what the header pane has been
    // told to draw.
    QTest::qWait(1);
    QTableView* header = s.g.ViewFor(0, 1);
    EXPECT_EQ(header->columnSpan(0, 1), 2); // one cell drawn over both columns
    EXPECT_EQ(header->rowSpan(0, 3), 2);
    // Mode 3 merges equal data cells of merging columns too.
    s.g.SetMergeCells(vgrid::MergeMode::RestrictColumns);
    int r1, c1, r2, c2;
    s.g.GetMergedRange(3, 3, r1, c1, r2, c2);
    EXPECT_EQ(r1, 2);
    EXPECT_EQ(r2, 3);
}

namespace {
// A data source that makes up its cells from the row and column and counts how often it is asked.
// Source rows start at 0 and the grid has one fixed row, so grid row r shows source row r - 1:
// grid row 1000000 reads "R999999C2" in column 2.
class CountingSource : public vgrid::FlexDataSource {
public:
    explicit CountingSource(int rows) : m_rows(rows) {}
    int RowCount() const override { return m_rows; }
    QString CellText(int row, int col) const override {
        ++asked;
        return col == 0 ? QString::number(row + 1) : QStringLiteral("R%1C%2").arg(row).arg(col);
    }
    QVariant RowData(int row) const override { return row * 10; }
    // The source learns a new count, as a list does when its count arrives.
    void SetRowCount(int n) {
        m_rows = n;
        if (onRowCountChanged) onRowCountChanged();
    }
    // Mutable because CellText is const and still has to count; the total is read by the tests as
    // a bound on how many cells were fetched.
    mutable std::atomic<long> asked{0};

private:
    int m_rows;
};
} // namespace

TEST(FlexGridVirtual, MillionRowsScrollToTheEndAskingOnlyShownRows) {
    Shown s(1, 4);
    auto source = std::make_shared<CountingSource>(1000000);
    // The data rows come from the source and are added to the fixed row, giving 1000001. The
    // header text is written to the grid after that and has to survive the scrolling.
    s.g.SetDataSource(source);
    s.g.SetTextMatrix(0, 1, "Code");
    EXPECT_EQ(s.g.Rows(), 1000001);
    s.click(1, 1);
    QTest::keyClick(&s.g, Qt::Key_End, Qt::ControlModifier);
    QApplication::processEvents();
    // repaint draws at once, so the cells of the last page have been asked for before the count is
    // checked.
    s.g.repaint();
    EXPECT_EQ(s.g.Row(), 1000000);
    EXPECT_EQ(s.g.BottomRow(), 1000000);
    EXPECT_GT(s.g.TopRow(), 999000);
    // A pass over the whole list would ask for at least a million cells, so the bound tells a grid
    // that fetches what it shows from one that walks all its rows, while leaving room for repeated
    // painting.
    EXPECT_LT(source->asked.load(), 20000); // only the rows on screen were asked for
    EXPECT_EQ(s.g.TextMatrix(1000000, 2), "R999999C2");
    // Grid row 1000000 is source row 999999, and the source gives ten times its row number:
    // 9999990.
    EXPECT_EQ(s.g.RowData(1000000).toInt(), 9999990);
    EXPECT_EQ(s.g.TextMatrix(0, 1), "Code");
    s.g.SetTextMatrix(5, 1, "edited"); // kept beside the source
    EXPECT_EQ(s.g.TextMatrix(5, 1), "edited");
    EXPECT_EQ(raisedNumber([&] { s.g.TextMatrix(1000001, 1); }), 381);
    // The fixed-row pane keeps no section per data row: its fixed row and one below its edge.
    EXPECT_EQ(s.g.ViewFor(0, 1)->verticalHeader()->count(), 2);
}

TEST(FlexGridVirtual, ALargeCountIsTakenAtOnceKeepingTheCurrentCell) {
    Shown s(1, 3);
    auto source = std::make_shared<CountingSource>(300);
    s.g.SetDataSource(source);
    s.click(5, 1);
    ASSERT_EQ(s.g.Row(), 5);
    // The count jumps while row 5 is current and the top of the list is in sight; neither may
    // move, although the list is now thousands of times longer.
    source->SetRowCount(1000000);
    EXPECT_EQ(s.g.Rows(), 1000001);
    EXPECT_EQ(s.g.Row(), 5);
    EXPECT_EQ(s.g.TopRow(), 1);
    // The views hold the rows in sight, not a section per row of the list.
    for (QTableView* v : {static_cast<QTableView*>(&s.g), s.g.ViewFor(5, 0)})
        EXPECT_LT(v->verticalHeader()->count(), 100);
    s.g.ShowCell(1000000, 1);
    s.g.repaint();
    EXPECT_EQ(s.g.BottomRow(), 1000000);
    EXPECT_EQ(s.g.verticalScrollBar()->value(), s.g.verticalScrollBar()->maximum());
    // A count that falls below the rows in sight brings the window back to the list's end.
    source->SetRowCount(10);
    EXPECT_EQ(s.g.Rows(), 11);
    EXPECT_EQ(s.g.TopRow(), 1);
    EXPECT_EQ(s.g.BottomRow(), 10);
    EXPECT_EQ(s.g.Row(), 5);
    source->SetRowCount(40);
    EXPECT_EQ(s.g.Rows(), 41);
    EXPECT_EQ(s.g.TextMatrix(40, 2), "R39C2");
}

namespace {
// A million-row list in a shown grid, with the text a view's cell shows.
struct ShownList : Shown {
    // The source is made after the Shown base has built and shown the grid and before the
    // constructor body runs, so the body can hand it over.
    std::shared_ptr<CountingSource> source = std::make_shared<CountingSource>(1000000);
    explicit ShownList(int mode) : Shown(1, 4) {
        g.SetSelectionMode(mode);
        g.SetDataSource(source);
        // Paints once before the test begins, so that the rows in sight are laid out when the
        // first click is placed.
        g.repaint();
    }
    // Reads through the index the view uses, not through TextMatrix, so it shows what is on
    // screen. In a long list the view holds a window of rows, and CellIndex turns a grid row into
    // a place in that window; shownSelected works the same way.
    QString shownText(int r, int c) const { return g.Model()->data(g.CellIndex(r, c), Qt::DisplayRole).toString(); }
    bool shownSelected(int r, int c) const { return g.selectionModel()->isSelected(g.CellIndex(r, c)); }
    // Clicks the cell where the grid says it lies.
    void clickAt(int r, int c, Qt::KeyboardModifiers mods = {}) {
        QWidget* viewport = g.ViewFor(r, c)->viewport();
        QTest::mouseClick(viewport, Qt::LeftButton, mods, viewport->mapFrom(&g, g.CellRect(r, c).center()));
    }
};
} // namespace

TEST(FlexGridVirtual, ScrollingAwayAndBackKeepsTheCurrentCellAndTheSelection) {
    for (int mode : {vgrid::SelMode::ByRow, vgrid::SelMode::ListBox}) {
        SCOPED_TRACE(mode);
        ShownList s(mode);
        s.click(3, 1);
        QTest::keyClick(&s.g, Qt::Key_Down, Qt::ShiftModifier);
        QTest::keyClick(&s.g, Qt::Key_Down, Qt::ShiftModifier);
        ASSERT_EQ(s.g.Row(), 5);
        // The click anchors the selection at row 3 and two Shift+Down steps carry the current cell
        // to 5, so RowSel stays at 3 and three rows are selected.
        EXPECT_EQ(s.g.RowSel(), 3);
        EXPECT_EQ(s.g.SelectedRows(), 3);
        s.g.verticalScrollBar()->setValue(s.g.verticalScrollBar()->maximum());
        EXPECT_EQ(s.g.BottomRow(), 1000000);
        EXPECT_EQ(s.shownText(1000000, 1), "R999999C1");
        EXPECT_EQ(s.g.Row(), 5);
        EXPECT_EQ(s.g.SelectedRows(), 3);
        EXPECT_TRUE(s.g.IsSelected(4));
        EXPECT_FALSE(s.shownSelected(s.g.TopRow(), 1)); // the rows in sight are not the selected ones
        s.g.verticalScrollBar()->setValue(0);
        EXPECT_EQ(s.g.TopRow(), 1);
        // The view's current index is a place in the window of rows, so it has to be turned back
        // into a grid row. It must again stand for row 5 after the window has been elsewhere.
        EXPECT_EQ(s.g.GridRow(s.g.currentIndex()), 5);
        for (int r = 1; r <= 7; ++r)
            EXPECT_EQ(s.shownSelected(r, 2), r >= 3 && r <= 5) << r;
        // Shift with the anchor out of sight selects from it.
        s.g.verticalScrollBar()->setValue(s.g.verticalScrollBar()->maximum());
        // The anchor is still row 3, far above the window, so the selection covers 3 to 999990,
        // which is 999988 rows. Row 500000 was never in sight and has to count as selected too.
        s.clickAt(999990, 2, Qt::ShiftModifier);
        EXPECT_EQ(s.g.Row(), 999990);
        EXPECT_EQ(s.g.SelectedRows(), 999990 - 3 + 1);
        EXPECT_TRUE(s.g.IsSelected(500000));
        EXPECT_TRUE(s.shownSelected(999989, 1));
    }
}

TEST(FlexGridVirtual, CtrlClicksInAListBoxAddRowsOutOfSight) {
    ShownList s(vgrid::SelMode::ListBox);
    s.click(2, 1);
    // The first selected row is out of sight when the second is added. The views can mark just the
    // rows they hold, so the grid has to keep the selection by grid row; the call that deselects
    // row 2 also reaches it while it is out of sight.
    s.g.SetTopRow(700000);
    s.clickAt(700003, 1, Qt::ControlModifier);
    EXPECT_EQ(s.g.SelectedRows(), 2);
    EXPECT_EQ(s.g.SelectedRow(0), 2);
    EXPECT_EQ(s.g.SelectedRow(1), 700003);
    s.g.SetIsSelected(2, false);
    EXPECT_EQ(s.g.SelectedRows(), 1);
    s.clickAt(700005, 1); // a plain click starts again
    EXPECT_EQ(s.g.SelectedRows(), 1);
    EXPECT_EQ(s.g.SelectedRow(0), 700005);
}

// A right press on another row tells the program where it went and opens the context menu, but
// the current cell and the selection stay: the menu's commands act on them. Pressed through the
// window, as the system delivers it, in a plain grid and a long list.
TEST(FlexGridSelection, ARightPressLeavesTheCurrentCellAndSelection) {
    // The same steps run on both kinds of grid. The lambda returns nothing, so the ASSERTs inside
    // can leave it early; in that case the caller goes on to the next block.
    auto check = [](Shown& s) {
        FlexGrid& g = s.g;
        s.click(2, 1);
        s.click(3, 2, Qt::ControlModifier);
        ASSERT_EQ(g.Row(), 3);
        ASSERT_EQ(g.SelectedRows(), 2);
        std::vector<std::pair<int, int>> downs;
        QObject::connect(&g, &FlexGrid::MouseDown,
                         [&](int button, int, int, int) { downs.push_back({button, g.MouseRow()}); });
        int menus = 0;
        g.setContextMenuPolicy(Qt::CustomContextMenu);
        QObject::connect(&g, &QWidget::customContextMenuRequested, [&] { ++menus; });
        QWindow* window = g.window()->windowHandle();
        // The press goes to the native window, so the point is mapped into window coordinates. Qt
        // then finds the widget under it and makes the context menu event, which a press sent
        // straight to the viewport would not test in the same way.
        const QPoint at = s.viewportOf(5, 1)->mapTo(g.window(), s.center(5, 1));
        QTest::mouseClick(window, Qt::RightButton, {}, at);
        QTest::mouseDClick(window, Qt::RightButton, {}, at);
        EXPECT_EQ(g.Row(), 3);
        EXPECT_EQ(g.Col(), 2);
        EXPECT_EQ(g.SelectedRows(), 2);
        EXPECT_FALSE(g.IsSelected(5));
        // A click and a double click bring at least two presses. The exact number is left open,
        // but the first and the last must both report the right button, 2, over row 5.
        ASSERT_GE(downs.size(), 2u);
        EXPECT_EQ(downs.front(), std::make_pair(2, 5));
        EXPECT_EQ(downs.back(), std::make_pair(2, 5));
        EXPECT_GE(menus, 1);
        // The left button still moves it.
        s.click(5, 1);
        EXPECT_EQ(g.Row(), 5);
        EXPECT_EQ(g.SelectedRows(), 1);
    };
    {
        SCOPED_TRACE("grid");
        Shown s(8, 4);
        s.g.SetSelectionMode(vgrid::SelMode::ListBox);
        check(s);
    }
    {
        SCOPED_TRACE("list");
        ShownList s(vgrid::SelMode::ListBox);
        check(s);
    }
}

TEST(FlexGridVirtual, KeysAndJumpsShowTheRowsTheyReach) {
    ShownList s(vgrid::SelMode::Free);
    s.click(1, 1);
    // The tests below count in whole rows, so the page step is read from the scroll bar instead of
    // being fixed for one font or window height.
    const int shown = s.g.verticalScrollBar()->pageStep(); // rows wholly in sight
    ASSERT_GT(shown, 5);
    QTest::keyClick(&s.g, Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(s.g.Row(), 1000000);
    EXPECT_EQ(s.g.BottomRow(), 1000000);
    EXPECT_EQ(s.shownText(1000000, 1), "R999999C1");
    EXPECT_EQ(s.shownText(s.g.TopRow(), 1), QStringLiteral("R%1C1").arg(s.g.TopRow() - 1));
    QTest::keyClick(&s.g, Qt::Key_Up);
    EXPECT_EQ(s.g.Row(), 999999);
    QTest::keyClick(&s.g, Qt::Key_PageUp);
    // Page Up moves the current cell by one page from 999999, and the row it reaches becomes the
    // top one.
    EXPECT_EQ(s.g.Row(), 999999 - shown);
    EXPECT_EQ(s.g.TopRow(), 999999 - shown);
    QTest::keyClick(&s.g, Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(s.g.Row(), 1);
    EXPECT_EQ(s.g.TopRow(), 1);
    // Down past the last row in sight moves the window by a row.
    for (int i = 0; i < shown; ++i)
        QTest::keyClick(&s.g, Qt::Key_Down);
    EXPECT_EQ(s.g.Row(), shown + 1);
    EXPECT_EQ(s.g.TopRow(), 2);
    // The wheel scrolls the list, the current cell stays.
    QWheelEvent wheel(QPointF(50, 50), s.g.viewport()->mapToGlobal(QPointF(50, 50)), {}, QPoint(0, -120 * 10),
                      Qt::NoButton, {}, Qt::NoScrollPhase, false);
    QApplication::sendEvent(s.g.viewport(), &wheel);
    EXPECT_GT(s.g.TopRow(), 2);
    EXPECT_EQ(s.g.Row(), shown + 1);
    EXPECT_LT(s.source->asked.load(), 20000);
}

TEST(FlexGridVirtual, MouseHitsRowPositionsAndHeightsFollowTheScroll) {
    ShownList s(vgrid::SelMode::Free);
    // A taller header and a frozen column are set so that the positions below cannot come out
    // right by leaving either of them out of the sum.
    s.g.SetRowHeight(0, 600);
    s.g.SetFrozenCols(1);
    s.g.SetTopRow(500000);
    ASSERT_EQ(s.g.TopRow(), 500000);
    const int h = s.g.TwipsToPx(s.g.RowHeight(500000));
    EXPECT_EQ(s.g.RowHeight(500000), s.g.RowHeight(1));
    EXPECT_EQ(s.g.RowHeight(0), 600);
    // Rows in sight and out of it lie a row's height apart, below the header row.
    EXPECT_EQ(s.g.CellRect(500000, 2).top(), s.g.CellRect(0, 2).top() + s.g.TwipsToPx(600));
    // Positions are worked out from the row's distance, in sight or not. Row 499990 lies 10
    // heights above the top row, giving a negative offset, and row 500500 lies 500 heights below
    // it.
    for (int r : {499990, 500003, 500500})
        EXPECT_EQ(s.g.CellRect(r, 2).top() - s.g.CellRect(500000, 2).top(), (r - 500000) * h) << r;
    int pressed = -1;
    QObject::connect(&s.g, &FlexGrid::MouseDown, [&](int, int, int, int) { pressed = s.g.MouseRow(); });
    s.clickAt(500003, 2);
    EXPECT_EQ(pressed, 500003);
    EXPECT_EQ(s.g.Row(), 500003);
    EXPECT_EQ(s.g.Col(), 2);
    // The frozen column's pane shows the same rows.
    s.clickAt(500004, 1);
    EXPECT_EQ(s.g.Row(), 500004);
    EXPECT_EQ(s.g.Col(), 1);
    EXPECT_EQ(s.g.ViewFor(500004, 1)->model()->data(s.g.CellIndex(500004, 1)).toString(), "R500003C1");
}

TEST(FlexGridVirtual, AnEditOpenWhenTheListScrollsGoesToItsOwnRow) {
    ShownList s(vgrid::SelMode::Free);
    s.g.SetEditable(2);
    s.click(3, 2);
    // Typing opens the editor on row 3 with "x" in it. The scroll that follows must store the text
    // in row 3, not in row 400002, which now stands in the same place on screen.
    QTest::keyClick(&s.g, Qt::Key_X);
    ASSERT_NE(s.g.EditWindow(), nullptr);
    s.g.SetTopRow(400000);
    QApplication::processEvents();
    EXPECT_EQ(s.g.TextMatrix(3, 2), "x");
    EXPECT_EQ(s.g.TextMatrix(400002, 2), "R400001C2");
    EXPECT_EQ(s.shownText(400002, 2), "R400001C2");
}

TEST(FlexGridPanes, FixedRowsKeepTheirHeightsAndHiddenMarksInTheirPane) {
    Shown s(6, 3);
    // The heights and the hidden mark are set while the rows still belong to the scrolling part;
    // making three rows fixed must carry them over to the pane.
    s.g.SetRowHeight(0, 600);
    s.g.SetRowHeight(1, 450);
    s.g.SetRowHidden(2, true);
    s.g.SetFixedRows(3);
    QTableView* pane = s.g.ViewFor(0, 1);
    EXPECT_EQ(pane->verticalHeader()->count(), 3 + 1); // and one below its edge
    EXPECT_EQ(pane->rowHeight(0), s.g.TwipsToPx(600));
    EXPECT_EQ(pane->rowHeight(1), s.g.TwipsToPx(450));
    EXPECT_TRUE(pane->isRowHidden(2));
    // The fixed row count was 3 and stays above the number of rows, so the pane has to hold the
    // two that exist and the one below its edge.
    s.g.SetRows(2); // fewer rows than fixed rows
    EXPECT_EQ(pane->verticalHeader()->count(), 2 + 1);
    EXPECT_EQ(pane->rowHeight(0), s.g.TwipsToPx(600));
}

// A grid never shown makes no side views, nor one shown without room for a cell; one set up while
// hidden, or shown without room and given some later, shows exactly what one set up while shown does.
TEST(FlexGridPanes, AGridSetUpHiddenShowsAsOneSetUpShown) {
    // Touches each setting that a side view has to copy when it is made: sizes, hidden marks,
    // wrapping, selection mode and merged headers. The caption in column 3 matches its neighbours
    // 2 and 4 while that column is hidden, so the merge has to reach across it.
    auto setUp = [](FlexGrid& g) {
        g.SetCols(6);
        g.SetRows(9);
        g.SetFixedRows(2);
        g.SetFixedCols(1);
        g.SetFrozenCols(1);
        g.SetRowHeight(0, 600);
        g.SetRowHidden(1, true);
        g.SetRowHidden(5, true);
        g.SetRowHeight(6, 700);
        g.SetColWidth(0, 1500);
        g.SetColWidth(1, 400);
        g.SetColHidden(3, true);
        g.SetWordWrap(true);
        g.SetSelectionMode(vgrid::SelMode::ListBox);
        for (int c = 0; c < 6; ++c) {
            g.SetTextMatrix(0, c, c == 2 || c == 4 ? QStringLiteral("单价") : QString::number(c));
            g.SetMergeCol(c, true);
        }
        g.SetTextMatrix(0, 3, QStringLiteral("单价"));
        g.SetMergeRow(0, true);
        g.SetMergeCells(vgrid::MergeMode::FixedOnly);
    };
    // Three ways to the same grid: early is shown before it is set up, late is set up while
    // hidden, and folded is shown one pixel high. The first serves as the model for the other two.
    FlexGrid early, late, folded;
    for (FlexGrid* g : {&early, &late})
        g->resize(640, 400);
    folded.resize(640, 1);
    early.show();
    folded.show();
    setUp(early);
    setUp(late);
    setUp(folded);
    QApplication::processEvents();
    EXPECT_TRUE(late.findChildren<QTableView*>().isEmpty()); // nothing made for a grid not shown
    EXPECT_TRUE(folded.findChildren<QTableView*>().isEmpty());
    // Moved below the first window so that the two do not cover each other while the test waits
    // for this one to be exposed.
    late.move(early.pos() + QPoint(0, 420));
    late.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&late));
    folded.resize(640, 400);
    QApplication::processEvents();
    EXPECT_EQ(late.viewport()->geometry(), early.viewport()->geometry());
    EXPECT_EQ(folded.viewport()->geometry(), early.viewport()->geometry());
    for (int r = 0; r < 9; ++r)
        for (int c = 0; c < 6; ++c) {
            QTableView* a = early.ViewFor(r, c);
            QTableView* b = folded.ViewFor(r, c);
            // The views are different objects, so the check is whether the cell is drawn by the
            // grid itself in both or by a side view in both. Geometry is then compared for side
            // views, as the grids themselves are top-level windows.
            EXPECT_EQ(a == &early, b == &folded) << r << "," << c;
            if (b != &folded) {
                EXPECT_TRUE(b->isVisible()) << r << "," << c;
                EXPECT_EQ(b->geometry(), a->geometry()) << r << "," << c;
            }
            EXPECT_EQ(folded.CellRect(r, c), early.CellRect(r, c)) << r << "," << c;
        }
    for (int r = 0; r < 9; ++r)
        for (int c = 0; c < 6; ++c) {
            SCOPED_TRACE(QStringLiteral("%1,%2").arg(r).arg(c).toStdString());
            QTableView* a = early.ViewFor(r, c);
            QTableView* b = late.ViewFor(r, c);
            EXPECT_EQ(a == &early, b == &late);
            EXPECT_EQ(b->isRowHidden(r), a->isRowHidden(r));
            EXPECT_EQ(b->isColumnHidden(c), a->isColumnHidden(c));
            EXPECT_EQ(b->rowHeight(r), a->rowHeight(r));
            EXPECT_EQ(b->columnWidth(c), a->columnWidth(c));
            EXPECT_EQ(b->columnSpan(r, c), a->columnSpan(r, c));
            EXPECT_EQ(b->wordWrap(), a->wordWrap());
            EXPECT_EQ(b->selectionMode(), a->selectionMode());
            if (b != &late) { // a side view in its grid
                EXPECT_EQ(b->geometry(), a->geometry());
            }
            EXPECT_EQ(late.CellRect(r, c), early.CellRect(r, c));
        }
}

// The grid's own headers only hold room for the fixed panes laid over them: they are left unpainted,
// and the grid looks the same to the pixel as when they paint.
TEST(FlexGridPanes, HeadersUnderTheFixedPanesAreLeftUnpainted) {
    Shown s(40, 8);
    s.g.SetFrozenCols(1);
    for (int c = 0; c < 8; ++c)
        s.g.SetTextMatrix(0, c, QStringLiteral("列%1").arg(c));
    for (int r = 1; r < 40; ++r)
        s.g.SetTextMatrix(r, 0, QString::number(r));
    QApplication::processEvents();
    // The cast gives access to the covered flag, which tells the header to skip its painting.
    // Setting it to false below and grabbing the grid again gives the reference picture.
    auto* h = dynamic_cast<vgrid::FlexHeader*>(s.g.horizontalHeader());
    auto* v = dynamic_cast<vgrid::FlexHeader*>(s.g.verticalHeader());
    ASSERT_TRUE(h && v);
    EXPECT_TRUE(h->covered && v->covered);
    const QImage unpainted = s.g.grab().toImage();
    h->covered = v->covered = false;
    const QImage painted = s.g.grab().toImage();
    EXPECT_EQ(unpainted, painted);
}

TEST(FlexGridKeys, KeyDownCanSwallowAKey) {
    Shown s(4, 3);
    s.g.SetEditable(2);
    std::vector<int> codes;
    // The code comes by reference, and setting it to 0 stops the key, so Delete neither clears the
    // cell nor opens an editor. Code and shift state are packed into one number: Delete without
    // Shift is 46 * 10 + 0 = 460, and Down with Shift is 40 * 10 + 1 = 401.
    QObject::connect(&s.g, &FlexGrid::KeyDown, [&](int& code, int shift) {
        codes.push_back(code * 10 + shift);
        if (code == 46) code = 0; // Delete is handled by the window
    });
    s.click(1, 1);
    QTest::keyClick(&s.g, Qt::Key_Delete);
    QTest::keyClick(&s.g, Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(codes, (std::vector<int>{460, 161, 401})); // the Shift key itself comes first
    EXPECT_EQ(s.g.EditWindow(), nullptr);
    EXPECT_EQ(s.g.Row(), 2);
}

// Punctuation is no editing key: a code typed with '-' or '.' in it never reads as Insert or Delete,
// nor '(' as Down; those keys and the keys without a character keep their own codes.
TEST(FlexGridKeys, EveryKeyHasItsOwnCode) {
    Shown s(4, 3);
    int last = -1;
    QObject::connect(&s.g, &FlexGrid::KeyDown, [&](int& code, int) {
        if (code != 16) last = code; // not the Shift key pressed first
    });
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        int code;
    } cases[] = {
        {Qt::Key_Minus, {}, 189},
        {Qt::Key_Period, {}, 190},
        {Qt::Key_Comma, {}, 188},
        {Qt::Key_Apostrophe, {}, 222},
        {Qt::Key_ParenLeft, Qt::ShiftModifier, 57},
        {Qt::Key_Dollar, Qt::ShiftModifier, 52},
        {Qt::Key_Minus, Qt::KeypadModifier, 109},
        {Qt::Key_Period, Qt::KeypadModifier, 110},
        {Qt::Key_CapsLock, {}, 20},
        {Qt::Key_VolumeUp, {}, 255},
        {Qt::Key_Insert, {}, 45},
        {Qt::Key_Delete, {}, 46},
        {Qt::Key_Down, {}, 40},
        {Qt::Key_M, {}, 77},
        {Qt::Key_5, {}, 53},
        {Qt::Key_F2, {}, 113},
        {Qt::Key_Backtab, Qt::ShiftModifier, 9},
    };
    for (const auto& c : cases) {
        // Reset before each key, so that a key raising no KeyDown at all fails and does not pass
        // on the code of the one before.
        last = -1;
        QTest::keyClick(&s.g, c.key, c.mods);
        EXPECT_EQ(last, c.code) << QKeySequence(c.key).toString().toStdString();
    }
}

// A key typed into a cell of a frozen column edits it where the column is shown: the edit stays
// open through the grid's next layout and takes every key typed after it.
TEST(FlexGridKeys, TypingIntoAFrozenColumnKeepsItsEditor) {
    Shown s(3, 4);
    s.g.SetEditable(2);
    s.g.SetFrozenCols(1);
    QApplication::processEvents();
    s.click(1, 1);
    ASSERT_EQ(s.g.Col(), 1);
    // The column is drawn by the still pane, yet the focus has to be on the grid itself, since
    // that is where the first key is sent. Once the edit is open the focus must be on the editor
    // and stay there through the resize.
    ASSERT_EQ(QApplication::focusWidget(), &s.g);
    QTest::keyClick(&s.g, Qt::Key_A);
    s.g.resize(s.g.width() + 20, s.g.height()); // lays the grid out again
    QApplication::processEvents();
    ASSERT_NE(s.g.EditWindow(), nullptr);
    EXPECT_TRUE(s.g.EditWindow()->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), s.g.EditWindow());
    typeInto("b");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QApplication::processEvents();
    // Both letters must arrive: "a" opened the editor before the new layout and "b" was typed
    // after it.
    EXPECT_EQ(s.g.TextMatrix(1, 1), "ab");
    EXPECT_EQ(s.g.Col(), 1);
}

TEST(FlexGridOutline, NodesAddMoveAndWalk) {
    FlexGrid g;
    g.SetCols(3);
    g.SetRows(1);
    g.SetOutlineCol(1);
    g.AddItem("");
    g.SetIsSubtotal(1, true); // root node A at row 1
    g.SetTextMatrix(1, 1, "A");
    vgrid::FlexNode a = g.GetNode(1);
    // The rows shift with every insert. C goes in at 2, B then takes 2 and pushes C to 3, and D
    // follows at 4. C1 goes in under C at 4 and pushes D to 5, and E comes after all of A at 6.
    vgrid::FlexNode c = a.AddNode(vgrid::NodeRel::LastChild, "C");
    vgrid::FlexNode b = a.AddNode(vgrid::NodeRel::FirstChild, "B");
    vgrid::FlexNode d = a.AddNode(vgrid::NodeRel::LastChild, "D");
    // A node object holds a row number that does not follow later inserts, so the old c would now
    // point at B. It must be fetched again before a child is added to it.
    c = g.GetNode(3); // B went in above C
    vgrid::FlexNode c1 = c.AddNode(vgrid::NodeRel::LastChild, "C1");
    vgrid::FlexNode e = a.AddNode(vgrid::NodeRel::NextSibling, "E");
    // Writes each data row as its text with one dot per outline level, so that both order and
    // depth are compared in one string.
    auto outline = [&] {
        QStringList out;
        for (int r = 1; r < g.Rows(); ++r)
            out << QString("%1%2").arg(QString(g.RowOutlineLevel(r), '.'), g.TextMatrix(r, 1));
        return out.join(' ');
    };
    EXPECT_EQ(outline(), "A .B .C ..C1 .D E");
    EXPECT_EQ(b.Row(), 2);
    EXPECT_EQ(c1.Row(), 4);
    EXPECT_EQ(d.Row(), 4); // a node keeps the row it was made at
    EXPECT_EQ(e.Row(), 6);
    EXPECT_EQ(a.Children(), 3);
    EXPECT_EQ(c.Children(), 1);
    // d still says row 4, where C1 stands now, so this count is that of C1.
    EXPECT_EQ(d.Children(), 0);
    // Each walk names a starting row, a relation and the row expected, with -1 where there is no
    // such node. The rows are 1 A, 2 B, 3 C, 4 C1, 5 D, 6 E, so the next sibling of C skips its
    // child and is 5.
    struct Case {
        int row, rel, expected;
    } walks[] = {{1, vgrid::NodeRel::FirstChild, 2},  {1, vgrid::NodeRel::LastChild, 5},
                 {3, vgrid::NodeRel::NextSibling, 5}, {5, vgrid::NodeRel::NextSibling, -1},
                 {2, vgrid::NodeRel::LastSibling, 5}, {4, vgrid::NodeRel::Parent, 3},
                 {4, vgrid::NodeRel::Root, 1},        {1, vgrid::NodeRel::NextSibling, 6},
                 {5, vgrid::NodeRel::FirstChild, -1}, {3, vgrid::NodeRel::PreviousSibling, 2}};
    for (const Case& w : walks)
        EXPECT_EQ(g.GetNodeRow(w.row, w.rel), w.expected) << w.row << "/" << w.rel;

    // The data marks the row of C, so the checks can tell that the whole row moved and not just
    // its text: after passing D it is found at row 4.
    g.SetRowData(3, 33);
    EXPECT_TRUE(g.GetNode(3).Move(vgrid::NodeMove::Down)); // C with C1 after D
    EXPECT_EQ(outline(), "A .B .D .C ..C1 E");
    EXPECT_EQ(g.RowData(4).toInt(), 33);
    EXPECT_TRUE(g.GetNode(4).Move(vgrid::NodeMove::First));
    EXPECT_EQ(outline(), "A .C ..C1 .B .D E");
    EXPECT_FALSE(g.GetNode(2).Move(vgrid::NodeMove::Up)); // already first
    // Moving up passes the whole block of the previous sibling, not one row, so E goes from row 6
    // to row 1 and A with its children follows intact.
    EXPECT_TRUE(g.GetNode(6).Move(vgrid::NodeMove::Up));  // E before the whole of A
    EXPECT_EQ(outline(), "E A .C ..C1 .B .D");
}

TEST(FlexGridLayout, ColumnsAndRowsKeepTheirSettingsWhenMoved) {
    Shown s(4, 4);
    for (int c = 1; c < 4; ++c) {
        s.g.SetColKey(c, QString("K%1").arg(c));
        s.g.SetTextMatrix(1, c, QString("v%1").arg(c));
    }
    s.g.SetColWidth(1, 2000);
    s.g.SetColFormat(1, "0.00");
    s.g.SetTextMatrix(2, 1, "3");
    // Column 1 goes to position 3 and the two after it move up by one. Key, width, text and format
    // must all go with it, which is why "3" in the moved column now shows as "3.00".
    s.g.SetColPosition(1, 3);
    EXPECT_EQ(s.g.ColIndex("K1"), 3);
    EXPECT_EQ(s.g.ColWidth(3), 2000);
    EXPECT_EQ(s.g.TextMatrix(1, 3), "v1");
    EXPECT_EQ(s.g.Cell(vgrid::CellSetting::TextDisplay, 2, 3).toString(), "3.00");
    EXPECT_EQ(s.g.columnWidth(3), s.g.TwipsToPx(2000));

    s.g.SetRowHeight(1, 600);
    s.g.SetRowData(1, "first");
    // The same for a row: its data and height arrive at row 3, both in the grid's own record in
    // twips and in the view's height in pixels.
    s.g.SetRowPosition(1, 3);
    EXPECT_EQ(s.g.RowData(3).toString(), "first");
    EXPECT_EQ(s.g.RowHeight(3), 600);
    EXPECT_EQ(s.g.rowHeight(3), s.g.TwipsToPx(600));

    s.g.SetColHidden(2, true);
    EXPECT_TRUE(s.g.isColumnHidden(2));
    EXPECT_TRUE(s.g.ViewFor(0, 2)->isColumnHidden(2)); // the header goes with it
    // A frozen column is drawn by the still pane, not the scrolling view.
    s.g.SetFrozenCols(1);
    EXPECT_NE(s.g.ViewFor(1, 1), static_cast<QTableView*>(&s.g));
    EXPECT_TRUE(s.g.isColumnHidden(1));
    EXPECT_FALSE(s.g.ViewFor(1, 1)->isColumnHidden(1));
}

TEST(FlexGridLayout, RedrawOffDefersWorkUntilOn) {
    Shown s(1, 3);
    s.g.SetFixedRows(1);
    s.g.SetMergeCol(1, true);
    s.g.SetMergeCol(2, true);
    s.g.SetMergeCells(vgrid::MergeMode::RestrictColumns);
    // With drawing off, rows, texts, a node and its closed state are all set without any layout.
    // Row 2 stays visible until drawing is switched on, when hiding and merging are worked out
    // together.
    s.g.SetRedraw(false);
    s.g.SetRows(5);
    for (int r = 1; r < 5; ++r)
        s.g.SetTextMatrix(r, 1, r < 3 ? "same" : QString::number(r));
    s.g.SetOutlineBar(4);
    s.g.SetIsSubtotal(1, true);
    s.g.SetIsCollapsed(1, vgrid::Collapse::Collapsed);
    EXPECT_FALSE(s.g.isRowHidden(2)); // nothing is laid out while drawing is off
    s.g.SetRedraw(true);
    // The rows below were given no level, yet they are not nodes, so they belong to the closed
    // node at row 1 and are hidden down to the last one.
    EXPECT_TRUE(s.g.isRowHidden(2));
    EXPECT_TRUE(s.g.isRowHidden(4));
    EXPECT_EQ(s.g.Model()->data(s.g.Model()->index(3, 1), Qt::DisplayRole).toString(), "3");
    EXPECT_EQ(s.g.rowSpan(1, 1), 2);
}

TEST(FlexGridLayout, DraggingAHeaderEdgeSizesTheColumn) {
    Shown s(4, 4);
    bool refuse = false;
    std::vector<int> resized;
    QObject::connect(&s.g, &FlexGrid::BeforeUserResize, [&](int, int, bool& cancel) { cancel = refuse; });
    QObject::connect(&s.g, &FlexGrid::AfterUserResize, [&](int, int c) { resized.push_back(c); });
    // Drags the right edge of a header cell by dx pixels. The move event is built by hand so that
    // it says the left button is held; press and release alone would not show the drag on the way.
    auto drag = [&](int col, int dx) {
        QTableView* header = s.g.ViewFor(0, col);
        const QRect rect = header->visualRect(s.g.Model()->index(0, col));
        const QPoint edge(rect.right(), rect.center().y());
        QTest::mousePress(header->viewport(), Qt::LeftButton, {}, edge);
        QMouseEvent move(QEvent::MouseMove, QPointF(edge + QPoint(dx, 0)),
                         header->viewport()->mapToGlobal(QPointF(edge + QPoint(dx, 0))), Qt::NoButton,
                         Qt::LeftButton, {});
        QApplication::sendEvent(header->viewport(), &move);
        QTest::mouseRelease(header->viewport(), Qt::LeftButton, {}, edge + QPoint(dx, 0));
    };
    const int before = s.g.columnWidth(2);
    drag(2, 30);
    EXPECT_EQ(s.g.columnWidth(2), before + 30);
    EXPECT_EQ(s.g.ColWidth(2), s.g.PxToTwips(before + 30));
    EXPECT_EQ(s.g.ViewFor(0, 2)->columnWidth(2), before + 30); // the header follows
    EXPECT_EQ(resized, std::vector<int>{2});
    // A refused drag leaves the width alone and raises no AfterUserResize, so the list still has
    // the one entry from the first drag.
    refuse = true;
    drag(2, 30);
    EXPECT_EQ(s.g.columnWidth(2), before + 30);
    EXPECT_EQ(resized.size(), 1u);

    // A frozen column grows by the drag too, from its own width.
    refuse = false;
    s.g.SetFrozenCols(1);
    s.g.SetColWidth(1, 1500);
    QApplication::processEvents();
    // The starting width comes from the twips that were set, not from the grid's columnWidth: the
    // scrolling view hides a frozen column, and a hidden column has width 0 there.
    const int frozenBefore = s.g.TwipsToPx(1500);
    drag(1, 25);
    EXPECT_EQ(s.g.ColWidth(1), s.g.PxToTwips(frozenBefore + 25));
}

TEST(FlexGridLayout, BeforeScrollCanRefuse) {
    Shown s(200, 3);
    bool refuse = true;
    int after = 0;
    // The same call is made twice, once refused and once allowed. A refused scroll must leave the
    // top row where it was and raise no AfterScroll; the allowed one raises it exactly once.
    QObject::connect(&s.g, &FlexGrid::BeforeScroll,
                     [&](int, int, int, int, bool& cancel) { cancel = refuse; });
    QObject::connect(&s.g, &FlexGrid::AfterScroll, [&](int, int, int, int) { ++after; });
    const int top = s.g.TopRow();
    s.g.SetTopRow(100);
    EXPECT_EQ(s.g.TopRow(), top);
    EXPECT_EQ(after, 0);
    refuse = false;
    s.g.SetTopRow(100);
    EXPECT_EQ(s.g.TopRow(), 100);
    EXPECT_EQ(after, 1);
}

TEST(FlexGridCells, FindRowAndAlignment) {
    FlexGrid g;
    g.SetCols(3);
    g.SetRows(5);
    const char* codes[] = {"A1", "b2", "B2", "c3"};
    for (int r = 1; r < 5; ++r)
        g.SetTextMatrix(r, 1, codes[r - 1]);
    struct Case {
        const char* value;
        int start;
        bool caseSensitive, full;
        int row;
    } cases[] = {{"B2", -1, false, true, 2}, {"B2", -1, true, true, 3},  {"B2", 3, false, true, 3},
                 {"c", -1, false, false, 4}, {"c", -1, false, true, -1}, {"zz", -1, false, true, -1}};
    for (const Case& c : cases)
        EXPECT_EQ(g.FindRow(c.value, c.start, 1, c.caseSensitive, c.full), c.row) << c.value << c.start;

    auto align = [&](int r, int c) {
        return Qt::Alignment(g.Model()->data(g.Model()->index(r, c), Qt::TextAlignmentRole).toInt()) &
               Qt::AlignHorizontal_Mask;
    };
    g.SetTextMatrix(1, 2, "12.5");
    g.SetTextMatrix(2, 2, "text");
    EXPECT_EQ(align(1, 2), Qt::AlignRight); // general: numbers right, text left
    EXPECT_EQ(align(2, 2), Qt::AlignLeft);
    // The settings go from general to particular. The column's alignment replaces the general rule
    // for data cells, the fixed alignment applies to the header cell, and a single cell's own
    // setting wins over its column while the other rows keep the column's.
    g.SetColAlignment(2, vgrid::Align::CenterCenter);
    EXPECT_EQ(align(1, 2), Qt::AlignHCenter);
    g.SetFixedAlignment(2, vgrid::Align::RightCenter);
    EXPECT_EQ(align(0, 2), Qt::AlignRight);
    g.SetCell(vgrid::CellSetting::Alignment, 2, 2, vgrid::Align::LeftCenter);
    EXPECT_EQ(align(2, 2), Qt::AlignLeft);
    EXPECT_EQ(align(1, 2), Qt::AlignHCenter);
}

// A cell's text is measured only when it may not fit: whenever the quick sum says it fits, the
// laid-out line does, for Latin, digits and Han in any face and size; other scripts are measured.
TEST(FlexGridPaint, ATextSaidToFitFitsWhenLaidOut) {
    QFont bold = QApplication::font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.6);
    QFont italic = QApplication::font();
    italic.setItalic(true);
    const QString texts[] = {QStringLiteral("E0000001"), QStringLiteral("设备名称12"), QStringLiteral("28,705,124.00"),
                             QStringLiteral("AVAWAYToT.,ffi"), QStringLiteral("机加工（一车间）"), QStringLiteral("2026-12-15"),
                             QStringLiteral("Größe é ñ"), QString()};
    vgrid::CellTextFit fit;
    // Bold at a larger size and italic are tried along with the plain font through the same fit
    // object, so whatever it keeps from one font must not be used for another.
    for (const QFont& font : {QApplication::font(), bold, italic}) {
        const QFontMetrics fm(font);
        for (const QString& text : texts) {
            const int full = fm.horizontalAdvance(text);
            // The promise runs one way: a yes must be true, while a no may come for a text that
            // would fit. Widths up to two pixels per character plus 12 beyond the real one are
            // tried, and at that last width the answer has to be yes.
            for (int width = 0; width <= full + 2 * int(text.size()) + 12; ++width)
                if (fit.SurelyFits(text, font, width)) {
                    EXPECT_LE(fm.horizontalAdvance(text), width) << text.toStdString() << " in " << width;
                }
            // Roomy cells skip the measuring.
            EXPECT_TRUE(fit.SurelyFits(text, font, full + 2 * int(text.size()) + 12)) << text.toStdString();
        }
        // A line break, Arabic and a combining accent cannot be judged by adding up single
        // characters, so even a width of 10000 must get a no and lead to real measuring.
        for (const QString& other : {QStringLiteral("two\nlines"), QStringLiteral("مرحبا"), QStringLiteral("e\u0301")})
            EXPECT_FALSE(fit.SurelyFits(other, font, 10000)) << other.toStdString();
    }
}

namespace {
// A style whose item panel marks every cell, plain ones too.
class MarkedCells : public QProxyStyle {
public:
    // The mark is painted after the base style so that nothing covers it. It appears on empty
    // cells as well, so a grid that skips drawing their panels under this style would show a
    // difference.
    void drawControl(ControlElement e, const QStyleOption* o, QPainter* p, const QWidget* w) const override {
        QProxyStyle::drawControl(e, o, p, w);
        if (e == CE_ItemViewItem) p->fillRect(QRect(o->rect.topLeft(), QSize(3, 3)), Qt::magenta);
    }
};
} // namespace

// The page painted with the shortcuts (texts that surely fit not measured, empty item panels not
// drawn) looks the same to the pixel as painted the long way: plain, cut, right-aligned and check box
// cells, coloured ones, the selection and the current cell, under the application's style and under
// one that marks every cell.
TEST(FlexGridPaint, ShortcutsPaintTheSamePixels) {
    Shown s(40, 7);
    s.g.SetFrozenCols(1);
    s.g.SetColWidth(2, 500); // too narrow for its texts
    s.g.SetColDataType(4, vgrid::DataType::Boolean);
    s.g.SetColAlignment(5, 7); // right, centre
    for (int c = 0; c < 7; ++c)
        s.g.SetTextMatrix(0, c, QStringLiteral("列%1").arg(c));
    for (int r = 1; r < 40; ++r) {
        s.g.SetTextMatrix(r, 0, QString::number(r));
        s.g.SetTextMatrix(r, 1, QStringLiteral("E%1").arg(r, 7, 10, QChar(u'0')));
        s.g.SetTextMatrix(r, 2, QStringLiteral("设备名称很长很长%1").arg(r));
        s.g.SetTextMatrix(r, 3, r % 3 ? QStringLiteral("机加工") : QString());
        s.g.SetTextMatrix(r, 4, r % 2 ? QStringLiteral("True") : QStringLiteral("False"));
        // The largest value is 39 * 1234567 = 48148113, which still fits an int.
        s.g.SetTextMatrix(r, 5, QStringLiteral("%1.00").arg(r * 1234567));
    }
    s.g.SetCell(vgrid::CellSetting::BackColor, 3, 1, 4, 3, 0x00C0FF);
    s.click(6, 2);
    s.g.Select(6, 2, 8, 5);
    QApplication::processEvents();
    // The switch is set on the class and not on one delegate, so it is turned on again at the end;
    // otherwise the following grabs and tests would paint the long way.
    auto grabBoth = [&] {
        vgrid::FlexDelegate::SetPaintShortcuts(true);
        const QImage quick = s.g.grab().toImage();
        vgrid::FlexDelegate::SetPaintShortcuts(false);
        const QImage plain = s.g.grab().toImage();
        vgrid::FlexDelegate::SetPaintShortcuts(true);
        return std::make_pair(quick, plain);
    };
    const auto [quick, plain] = grabBoth();
    EXPECT_EQ(quick, plain);
    MarkedCells marked;
    s.g.setStyle(&marked);
    // A style set on a widget does not pass to its children in Qt, so the side views and viewports
    // need it one by one.
    for (QWidget* w : s.g.findChildren<QWidget*>())
        w->setStyle(&marked);
    const auto [markedQuick, markedPlain] = grabBoth();
    EXPECT_EQ(markedQuick, markedPlain);
    // Proves that the marking style was really in use. Without it, the comparison above could pass
    // because both pictures were painted in the ordinary style.
    EXPECT_NE(markedQuick, quick);
    // setStyle does not take ownership, and marked is destroyed before s because it was declared
    // later. The widgets must let go of it here, or they would keep a pointer to a dead style
    // while they are torn down.
    for (QWidget* w : s.g.findChildren<QWidget*>())
        w->setStyle(nullptr);
    s.g.setStyle(nullptr);
}
