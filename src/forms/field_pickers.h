#pragma once
// The buttons beside field controls: "..." (and "X", after the collection has cleared the field)
// opens the picker of the field's lookup family and writes the pick into the field, and the button
// of a file field ("filepath", "gdpath") attaches a file. With the shared folder the file is copied
// there at the click, under a name made from the file's own name with every folder part and ".."
// taken out, and never over another file.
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

} // namespace mdlControl
