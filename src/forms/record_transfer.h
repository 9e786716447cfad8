#pragma once
// Moving one record between the field controls of a window and the current row of a record set,
// paired by name, every value passing through text. A control whose content does not fit its
// column (a text too long, a number that is none or out of range, a date that is none) refuses the
// whole transfer with the field's caption in the message, and the record is left as it was.
#include <QString>

class ControlItem;
class ControlItems;
namespace vdb {
class Recordset;
}

namespace mdlControl {

// toControls True: record into the controls; False: controls into the record's fields (the caller
// writes the row). False when the record set or the collection is missing, the record set is at
// its end or before its start, or a value was refused or failed (the user was told).
bool SerialAdoRs(ControlItems* items, vdb::Recordset* rs, bool toControls);

// The fields never transferred: pwdex, oldpwd, groupname, objname, and objcode when the record set
// has no such field.
bool IsSkipSerialField(const QString& fieldName, vdb::Recordset* rs);

// The combo box of one item: into the control (valueText: the field's text) or, with toControls
// False, the text to store into valueText (companion fields are written here).
void SerialComboItem(bool toControls, vdb::Recordset& rs, ControlItem& item, QString& valueText);
// The same for a tree drop-down.
void SerialTreeComboItem(bool toControls, vdb::Recordset& rs, ControlItem& item, QString& valueText);

// True for "zjmethod", whose entry is found by its text. "inck", "outck" and "ckset" take the
// default warehouse as their text and answer False.
bool IsTextListCombo(ControlItem& item);

// The caption a message names a field by: its caption without the required mark, else its name.
QString FieldCaption(const ControlItem& item);

} // namespace mdlControl
