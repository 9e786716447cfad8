#pragma once
// Drop-down value lists of grid columns by column key, and setting one column of the selected
// rows at once (in the table and in the grid).
#include <QString>

namespace vgrid {
class FlexGrid;
}

namespace mdlGridEx {

// The fixed list of a column key (any letter case). listKey receives the lookup-list code to use
// instead of the key itself; skip is set for keys whose columns keep their list; final is set for a
// list that takes no lookup list and no edit entry.
QString FixedComboList(const QString& key, QString* listKey, bool* skip, bool* final);

// The lookup-list text of a code ("|" then "|Name" per entry, "|" alone for a list without names);
// a null text when the account set has no such list. Built from the database once per code and run.
QString LookupComboList(const QString& code);
// Forgets the lists read so far (a different account set was opened).
void ResetLookupComboLists();

// Gives every data column its value list: the lookup list of its code, else its fixed list; with
// withEdit an "编辑..." entry follows. A column with no list keeps the one it had.
void InitGridComboList(vgrid::FlexGrid* grid, int gridType, bool withEdit);

// Whether a number is within what a column of the field type holds on both engines alike (money
// as numeric(19,4), whole numbers in their integer width); the batch edit's and the import's check.
bool NumberFitsField(double n, int fieldType);

// Writes one value into the field of the table for every selected row (by the row's "ID" cell),
// bound, in one transaction, and shows the display text in the rows only when the update went
// through. stored is what the field gets (an ID for list fields), display what the grid shows. A
// number or date the field cannot take is refused with a message in *message and nothing changes;
// an empty text clears a date field. Returns the number of rows updated, -1 on refusal or failure.
// A row whose record another user deleted, or whose field holds no longer what its cell shows, makes
// it -2 with kBatchConflictText in *message: nothing is written, the list is stale.
extern const QString kBatchConflictText;
int GridBatchEditRows(vgrid::FlexGrid* grid, const QString& table, const QString& key, const QString& display,
                      const QString& stored, QString* message);

} // namespace mdlGridEx
