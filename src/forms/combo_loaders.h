#pragma once
// Combo boxes filled from a query: one entry per row, its text from a named column and its item data
// (Qt::UserRole) the row's ID, optionally with the entry chosen last time selected again; and the
// group tree of a department field's tree drop-down. None of them empties the combo box first.
#include <QString>

class ControlItem;
class QComboBox;
namespace vdb {
class Recordset;
class Vollex11Conn;
} // namespace vdb

namespace mdlControl {

// sRegName is in-out: "" with bSelReg True comes back as the window's name followed by the combo's.
// Failures of the query are logged and leave the combo box as it was.
void LoadComboListBySql(QComboBox& combo, vdb::Vollex11Conn* conn, const QString& sql, const QString& sField,
                        QString& sRegName, bool bSelReg);
// "Select * From " + table + " Order By OrderNo".
void LoadComboListByTable(QComboBox& combo, vdb::Vollex11Conn* conn, const QString& table,
                          const QString& sField, QString& sRegName, bool bSelReg);
// Adds one entry with its item data, leaving the selection and the text as they were.
void AddComboEntry(QComboBox& combo, const QString& text, int itemData);
// The filling step, from the record set's current row to its end; never fails.
void FillComboByRs(QComboBox& combo, vdb::Recordset& rs, const QString& sField, QString& sRegName,
                   bool bSelReg);
// Fills a department field's tree drop-down with the group tree (sys_ugroup) once.
void LoadTreeComboList(ControlItem& item);

} // namespace mdlControl
