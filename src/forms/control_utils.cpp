/*
 * Carries out cut, copy and paste on a given widget, blanks a form's inputs, and sets the drag
 * mode and pointer of item lists. The three edit calls share one dispatcher, run, which picks by
 * widget class: grids go to onGrid, and the text box classes to the onBox template. No state is
 * kept between calls except the system clipboard.
 */
#include "control_utils.h"

#include "platform/grid/flex_grid.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace mdlControl {

namespace {

QClipboard* clipboard() {
    return QApplication::clipboard();
}

// A line edit that is a box of its own, not the editing part of a combo box or spinner.
bool isPlainLineEdit(const QLineEdit* e) {
    const QWidget* p = e->parentWidget();
    return !qobject_cast<const QComboBox*>(p) && !qobject_cast<const QAbstractSpinBox*>(p);
}

enum class Command { Cut, Copy, Paste };

// The cell editor does the command on its own selection, as the edit messages do.
void onEditor(QWidget* editor, Command cmd) {
    // The slot is called by name, so an editor of any class with cut, copy and paste slots works
    // without a cast; for one without them the call returns false, which is ignored.
    const char* method = cmd == Command::Cut ? "cut" : cmd == Command::Copy ? "copy" : "paste";
    QMetaObject::invokeMethod(editor, method);
}

void onGrid(vgrid::FlexGrid* grid, Command cmd) {
    if (cmd != Command::Paste) clipboard()->clear();
    // With 1 row and 1 fixed row there is no data cell to act on: 1 <= 1 returns.
    if (grid->Rows() <= grid->FixedRows()) return;
    // An open editor comes first, and the return keeps the whole-cell commands below from running
    // on top of it.
    if (QWidget* editor = grid->EditWindow()) {
        onEditor(editor, cmd);
        return;
    }
    if (cmd == Command::Copy) {
        clipboard()->setText(grid->Text());
        return;
    }
    if (cmd == Command::Cut) {
        clipboard()->setText(grid->Text());
        grid->SetEditText(QString());
    } else {
        grid->SetEditText(clipboard()->text());
    }
    grid->Select(grid->Row(), grid->Col());
}

// Text boxes (single-line, multi-line and rich) through their own selection commands.
template <class Box> void onBox(Box* box, Command cmd) {
    // Stands before the clear, so a cut refused by a read-only box leaves the clipboard as it was.
    if (cmd != Command::Copy && box->isReadOnly()) return;
    switch (cmd) {
    case Command::Cut:
        clipboard()->clear();
        box->cut();
        break;
    case Command::Copy:
        // Qt's copy writes nothing without a selection; clearing first means the clipboard then
        // ends empty instead of keeping earlier text.
        clipboard()->clear();
        box->copy();
        break;
    case Command::Paste:
        box->paste();
        break;
    }
}

void run(QWidget* control, Command cmd) {
    if (!control) return;
    if (auto* grid = qobject_cast<vgrid::FlexGrid*>(control)) {
        onGrid(grid, cmd);
    } else if (auto* line = qobject_cast<QLineEdit*>(control); line && isPlainLineEdit(line)) {
        // The editing part of a combo box or spinner fails the test above, matches no later class,
        // and so is left alone.
        onBox(line, cmd);
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(control)) {
        onBox(plain, cmd);
    } else if (auto* rich = qobject_cast<QTextEdit*>(control)) {
        onBox(rich, cmd);
    }
}

} // namespace

void ClearFormCtrls(QWidget* form) {
    if (!form) return;
    for (QLineEdit* e : form->findChildren<QLineEdit*>())
        if (isPlainLineEdit(e)) e->clear();
    // Finds date-only and time-only editors too, as they derive from QDateTimeEdit.
    for (QDateTimeEdit* d : form->findChildren<QDateTimeEdit*>())
        d->setDateTime(QDateTime::currentDateTime());
}

void EditCut(QWidget* control) {
    run(control, Command::Cut);
}

void EditCopy(QWidget* control) {
    run(control, Command::Copy);
}

void EditPaste(QWidget* control) {
    run(control, Command::Paste);
}

void SetListDrag(QAbstractItemView* list, bool locked) {
    if (!list) return;
    list->setDragEnabled(!locked);
    // DragOnly also makes the view refuse drops.
    list->setDragDropMode(locked ? QAbstractItemView::NoDragDrop : QAbstractItemView::DragOnly);
}

void SetListHandCursor(QAbstractItemView* list, int x, int y) {
    if (!list) return;
    if (list->indexAt(QPoint(x, y)).isValid())
        list->viewport()->setCursor(Qt::PointingHandCursor);
    else
        list->viewport()->unsetCursor();
}

} // namespace mdlControl
