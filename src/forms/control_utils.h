#pragma once
// Small services on a window's controls: a new order's blank form, the Edit menu's cut, copy and
// paste on the active control (grid cells, text boxes, rich text boxes), and the drag mode and hand
// pointer of the command centre's lists. (The most-recent combo list is AddToComboBoxList,
// app/window_placement.h.)
class QAbstractItemView;
class QWidget;

namespace mdlControl {

// Every plain text box of the form becomes empty and every date picker shows the current date and
// time; other controls keep what they hold.
void ClearFormCtrls(QWidget* form);

// The clipboard commands on a control: a grid's open cell editor or current cell, a text box or rich
// text box (cut and paste leave a read-only box alone; copy copies its selection). Any other
// control, and a grid with only fixed rows, is left as it is (copy and cut still clear the clipboard
// for a grid).
void EditCut(QWidget* control);
void EditCopy(QWidget* control);
void EditPaste(QWidget* control);

// Items of the list may be dragged unless locked.
void SetListDrag(QAbstractItemView* list, bool locked);
// The hand pointer over an item of the list (x, y in viewport pixels), the default one elsewhere.
void SetListHandCursor(QAbstractItemView* list, int x, int y);

} // namespace mdlControl
