/*
 * Lets the user pick a column and a value in one dialog and puts the value into the selected rows.
 * Both entry points start with askField, which yields the key, the shown text and, for a list
 * entry, its data. GridBatchEdit then leaves the writing to GridBatchEditRows, while
 * GridBatchEditMtl fills the cells itself and brings each row's line object up to date. A VbError
 * on the way is logged and does not reach the caller.
 */
#include "data/grid_batch_edit.h"
#include "app/main_window_link.h"
#include "core/error_log.h"
#include "core/msg_box.h"
#include "data/dlg_input.h"
#include "data/grid_value_lists.h"
#include "data/material_line.h"
#include "platform/grid/flex_grid.h"
#include "platform/vb/vb_error.h"

#include <QComboBox>
#include <QSet>

namespace mdlGridEx {

using vgrid::FlexGrid;

namespace {

// Asks for the field and the value; false when the user cancelled.
bool askField(FlexGrid* grid, int gridType, const QString& groupTable, QString* key, QString* display,
              QVariant* chosenId) {
    dlgInput box(mdlMainWnd::Owner());
    if (!box.Init(3, gridType, groupTable)) return false;
    box.cmbField->clear();
    // The captions come from the last fixed row; without fixed rows this is -1 and the captions
    // stay empty.
    const int captionRow = grid->FixedRows() - 1;
    for (int c = grid->FixedCols(); c < grid->Cols(); ++c) {
        const QString caption = captionRow >= 0 ? grid->TextMatrix(captionRow, c) : QString();
        box.cmbField->addItem(grid->ColKey(c) + u'|' + caption);
    }
    box.RegLoadCmbField();
    box.exec();
    if (box.mRet != 1) return false;
    *key = box.cmbField->currentText().section(u'|', 0, 0);
    *display = box.cmbEdit->currentText();
    const int index = box.cmbEdit->currentIndex();
    // A list entry counts only while the box still shows its text (typed text replaces it).
    if (index >= 0 && box.cmbEdit->itemText(index) == *display) *chosenId = box.cmbEdit->itemData(index);
    // An empty key is treated like a cancel, as it names no column.
    return !key->isEmpty();
}

} // namespace

bool GridBatchEdit(FlexGrid* grid, const QString& table, const QString& groupTable) {
    static const QSet<QString> idKeys{QStringLiteral("htsftype"),     QStringLiteral("groupid"),
                                      QStringLiteral("objid"),        QStringLiteral("mtltype"),
                                      QStringLiteral("colorgroupid"), QStringLiteral("sizegroupid"),
                                      QStringLiteral("permid"),       QStringLiteral("zjtype")};
    if (!grid) return false;
    try {
        QString key, display;
        QVariant id;
        if (!askField(grid, grid->Tag().toInt(), groupTable, &key, &display, &id)) return false;
        // For a key in idKeys, an entry "A" with data 7 stores "7" and displays "A". Typed text
        // leaves id invalid, so the text itself is stored.
        const QString stored = idKeys.contains(key.toLower()) && id.isValid() ? id.toString() : display;
        QString message;
        const int done = GridBatchEditRows(grid, table, key, display, stored, &message);
        // Only -2 leads to the question, and only Yes gives true; a finished batch returns false
        // as well.
        if (done == -2) return MsgBox(message, vbYesNo + vbExclamation) == vbYes;
    } catch (const vb::VbError& e) {
        mdlFile::WriteErrorLog(mdlFile::LogSource(QStringLiteral("mdlGridEx")),
                               QStringLiteral("GridBatchEdit"), QString(), e.Description());
    }
    return false;
}

void GridBatchEditMtl(FlexGrid* grid, int gridType) {
    if (!grid) return;
    try {
        QString key, text;
        QVariant id;
        if (!askField(grid, gridType, QString(), &key, &text, &id)) return;
        const int col = grid->ColIndex(key);
        if (col < 0) return;
        for (int i = 0; i < grid->SelectedRows(); ++i) {
            const int r = grid->SelectedRow(i);
            grid->SetTextMatrix(r, col, text);
            // The cell is set first because the line object is updated from the grid row. A row
            // with another kind of record, or none, just keeps the text.
            if (auto line = std::dynamic_pointer_cast<clsMtl>(RowRecordOf(grid, r)))
                mdlMtl::UpdateGridRowToMtl(grid, r, *line);
        }
    } catch (const vb::VbError& e) {
        mdlFile::WriteErrorLog(mdlFile::LogSource(QStringLiteral("mdlGridEx")),
                               QStringLiteral("GridBatchEditMtl"), QString(), e.Description());
    }
}

} // namespace mdlGridEx
