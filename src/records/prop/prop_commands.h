#pragma once
// The commands of the property tabs: add, edit and delete on the current tab (by its content kind),
// the copy of tab rows onto the other selected records, mail to the selected rows, the order
// window for a tab's order row, and the window's command ids that reach them.
#include <QString>
#include <QVariant>

class frmDocument;
namespace vgrid {
class FlexGrid;
}

namespace mdlDoc {

class PropPane;
struct TabOrder;

// operation 2 add, 3 edit, 4 delete; wParam 1 with add: from the document camera.
void ProcProp(PropPane& pane, long operation, const QVariant& wParam);
// Copies the selected rows of the current grid tab to every other selected list record.
void PropPropCopy(PropPane& pane);
// mode 1: the selected rows of the list; mode 0: the records of the chosen groups.
void SendEmail(frmDocument& doc, long mode);
// Shows the order window for the header: 1 saved, 2 closed without saving, 0 refused.
long ProcShowOrder(long msgID, TabOrder& header, QWidget* owner);
// Writes the remark box into the selected record's Remark (bound).
bool SaveRemark(PropPane& pane);
// A picture command of the current tab through the pictures link (or says it is not available);
// folder: where the record's attachments are filed, for the attachment-list mode's commands.
bool PictureCommand(PropPane& pane, const QString& action, int addMode, const QString& folder = QString());

// The window's command ids of the property area: 1124–1126, 14, 24, 1044, 1052, 1129, 1131, 1150,
// 20, 22, 23, 1127, -3, 7, 1149 and 1080. True when the id was one of them.
bool RunPropCommand(frmDocument& doc, long id, const QVariant& wParam);

} // namespace mdlDoc
