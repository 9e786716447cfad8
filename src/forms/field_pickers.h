#pragma once
// The buttons beside field controls: "..." (and "X", after the collection has cleared the field)
// opens the picker of the field's lookup family and writes the pick into the field, and the button
// of a file field ("filepath", "gdpath") attaches a file. An attachment kept in the shared folder is
// only noted at the click; CommitAttachments copies it when the record is saved, under a name made
// from the file's own name with every folder part and ".." taken out, and never over another file.
#include <QString>

class ControlItem;
class ControlItems;

namespace mdlControl {

// The click of a button item (other items are passed over): file families attach a file, every
// other family opens its picker.
void ClickFieldButton(ControlItems& items, ControlItem* item);
// The pickers of the "..." buttons by lookup family.
void ClickPickButton(ControlItems& items, ControlItem* item);
// The attachment button of a file field.
void ClickFileButton(ControlItems& items, ControlItem* item);

// Whether attachments chosen since the last save wait to be copied.
bool HasPendingAttachments(const ControlItems& items);
// Copies the attachments chosen since the last save into the shared folder; the record's save calls
// it before it writes the fields. A name taken meanwhile gets a free one and the field follows.
// False when a copy failed (the user was told; the record should not be saved).
bool CommitAttachments(ControlItems& items);
// Forgets the attachments chosen since the last save (the record was not saved).
void DiscardAttachments(ControlItems& items);

} // namespace mdlControl
