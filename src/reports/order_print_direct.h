#pragma once
// Orders printed straight to the printer through a print template, without a preview.
#include <QString>

class clsOrder;
namespace vrpt {
class ChinaExcel;
}

namespace mdlRpt {

// Binds the order's header and lines to the template (main/sub when cell (1,1) holds 1, else the
// lines alone), fills the parameter cells and prints. Returns normally whatever happens: a template
// that cannot be opened or any failure is logged and nothing is printed for this order.
void PrintOrder(const clsOrder& order, vrpt::ChinaExcel& report, const QString& templatePath);
// The batch print of the order list: loads the order of the kind by its number and prints it.
void PrintOrderByCode(long orderType, const QString& code, const QString& templatePath);

} // namespace mdlRpt
