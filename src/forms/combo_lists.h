#pragma once
// The value list of every field code: fixed lists of the program (states, kinds, months, hours …),
// queries on business and system tables, and the users' lookup list whose code is the field code.
#include <QString>

class QComboBox;

namespace mdlSystem {

// Fills the combo box with the list of the field code (its lookup family decides where the list
// comes from); clearFirst empties it first. context narrows a few lists: the flow steps (6085), the
// change types (their direction) and the period units (6060: hours and kilometres only). Entries
// carry the row's ID as item data (fixed lists: their fixed codes); a user list leaves its ID in the
// combo box's "Tag" ("0" for a list with its own table). Nothing is shown to the user; a list that
// cannot be read is logged and the combo box keeps what it has.
void LoadCmbList(QComboBox* combo, const QString& fieldCode, bool clearFirst = true, int context = 0);

} // namespace mdlSystem
