#pragma once
// How the rest of the program opens order windows: the navigation's "dlgOrder", the order rows of
// list windows and the modal order of a tab row.
#include <QString>
#include <QVariantList>

class QWidget;
class dlgOrder;

namespace mdlOrderForm {

// Runs a navigation call on the window ("Init", "SetMsgID", "SetSeeMode", "SetNeedAuth",
// "SetModal"); false with the reason when the call is unknown or the kind cannot be opened.
bool RunOrderCall(dlgOrder& w, const QString& name, const QVariantList& args, QString* error);
// Fills the navigation's "dlgOrder" opener and the records' order links.
void InstallOrderWindow();

} // namespace mdlOrderForm
