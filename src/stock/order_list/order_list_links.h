#pragma once
// How the navigation opens the order list.
class dlgFindOrder;
class QWidget;

namespace mdlOrderList {

// The one shared order list (made again after it was destroyed).
dlgFindOrder* SharedFindOrder(QWidget* owner);
// Fills the navigation's "dlgFindOrder" opener.
void InstallFindOrderWindow();

} // namespace mdlOrderList
