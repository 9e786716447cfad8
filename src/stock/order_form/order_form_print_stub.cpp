// Printing and export of the order window until its print routines are built.
#include "core/not_available.h"
#include "stock/order_form/dlg_order.h"

void dlgOrder::ProcPrintPreview(long mode) {
    Q_UNUSED(mode);
    NotAvailableMsg(QStringLiteral("打印"));
}
