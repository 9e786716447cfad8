#pragma once
// The print templates offered for an order kind, in the template combo of the order windows.
#include <QString>

class QComboBox;

namespace mdlRpt {

// Fills cmbFile with the kind's default templates (OrderDftRpt, or DBTblDftRpt from configuration
// version 14), each entry's data its row ID; selects the entry remembered under the window's name,
// the combo's name and the kind, then the entry equal to sFileName. With no rows the given name is
// the only entry.
void LoadDftRptList(int orderType, const QString& sFileName, QComboBox& cmbFile);

} // namespace mdlRpt
