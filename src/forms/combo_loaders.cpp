/*
 * Puts query rows into combo boxes and the group tree into department fields. LoadComboListByTable
 * builds a statement for LoadComboListBySql, which opens the record set and passes it to
 * FillComboByRs; that adds the rows through AddComboEntry and then restores the last choice.
 * LoadTreeComboList works apart from these and relies on the item's IsLoadList flag to fill its
 * tree once.
 */
#include "combo_loaders.h"

#include "app/session.h"
#include "app/window_placement.h"
#include "control_item.h"
#include "core/error_block.h"
#include "core/settings_store.h"
#include "data/tree_index.h"
#include "field_values.h"
#include "field_widgets.h"
#include "field_fill.h"
#include "forms_links.h"
#include "platform/db/recordset.h"
#include "platform/db/vollex11_conn.h"
#include "platform/vb/vb_error.h"

#include <QComboBox>
#include <QSignalBlocker>

namespace mdlControl {

void LoadComboListBySql(QComboBox& combo, vdb::Vollex11Conn* conn, const QString& sql, const QString& sField,
                        QString& sRegName, bool bSelReg) {
    ErrorBlock("mdlControl", "LoadComboListBySql", sField + QLatin1Char('|') + sql, [&] {
        // Raised as an error so that a missing connection is handled by the same block as a failed
        // query.
        if (!conn) throw vb::VbError(91, QStringLiteral("对象变量未设置"));
        auto rs = conn->OpenRecordset(sql);
        if (!rs) vdb::RaiseDbError(*conn);
        // Returns before the restoring step, so sRegName comes back as it was given.
        if (rs->IsEmpty()) return;
        FillComboByRs(combo, *rs, sField, sRegName, bSelReg);
    });
}

void LoadComboListByTable(QComboBox& combo, vdb::Vollex11Conn* conn, const QString& table,
                          const QString& sField, QString& sRegName, bool bSelReg) {
    LoadComboListBySql(combo, conn,
                       QStringLiteral("Select * From ") + table + QStringLiteral(" Order By OrderNo"), sField,
                       sRegName, bSelReg);
}

void AddComboEntry(QComboBox& combo, const QString& text, int itemData) {
    if (auto* keep = qobject_cast<VbComboBox*>(&combo)) {
        keep->AddItemKeep(text, itemData);
    } else {
        // Qt selects the first item added to an empty box that is not editable. Setting the old
        // index again, -1 in that case, undoes this, and the blocker keeps handlers from seeing
        // either change.
        const QSignalBlocker block(combo);
        const int index = combo.currentIndex();
        combo.addItem(text, itemData);
        combo.setCurrentIndex(index);
    }
}

void FillComboByRs(QComboBox& combo, vdb::Recordset& rs, const QString& sField, QString& sRegName,
                   bool bSelReg) {
    const int textCol = rs.FieldIndex(sField);
    const int idCol = rs.FieldIndex(QStringLiteral("ID"));
    for (; !rs.EOF_(); rs.MoveNext()) {
        if (textCol < 0) continue; // no entry for a row without the text column
        int id = 0;
        if (idCol >= 0) {
            // An ID that cannot be read becomes 0, and the row still gets its entry.
            try {
                id = VbInt32(VbVal(ValueText(rs.Value(idCol))));
            } catch (...) {
            }
        }
        AddComboEntry(combo, ValueText(rs.Value(textCol)), id);
    }
    // Comes after the loop because an entry can be selected only once it exists.
    if (bSelReg) mdlReg::RestoreComboPos(combo, sRegName);
}

void LoadTreeComboList(ControlItem& item) {
    if (item.IsLoadList || item.ControlType != CtrlType::ImageCombo || !item.cmbTree) return;
    if (GetBaseField(item.FieldName).toLower() != QLatin1String("department")) return;
    if (!gSession.DbConn) return;
    mdlIndex::SetTreeTable(item.cmbTree, QStringLiteral("sys_ugroup"));
    mdlIndex::LoadIndexCmb(item.cmbTree, *gSession.DbConn, 1, 0, QString(), false);
    // Set last, so a call that returned early for lack of a connection can be repeated later.
    item.IsLoadList = true;
}

} // namespace mdlControl
