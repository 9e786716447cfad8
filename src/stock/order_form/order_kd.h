#pragma once
// What the order window needs of the room billing in its consumption mode: showing and saving the
// room bill and the check-out check (the billing installs them; tests install a bill of their own),
// and the printing of one consumption ticket on a named printer.
#include <QString>
#include <functional>
#include <memory>

class clsHotel;
class dlgOrder;
namespace vdb {
class Recordset;
}

namespace mdlOrderForm {

class KDBillService {
public:
    virtual ~KDBillService() = default;
    // Shows the window's bill: header fields, consumption lines, places, captions.
    virtual void LoadOrderEx(dlgOrder& w, long flag) = 0;
    // Saves the window's bill; false when refused or failed (the user was told).
    virtual bool SaveOrderEx(dlgOrder& w) = 0;
    // The check-out check of a stored-value card payment.
    virtual bool IsCanJZ(dlgOrder& w) = 0;
    // Opens the follow-up window of the command on the same bill.
    virtual void ShowOrderEx(long msgID, const std::shared_ptr<clsHotel>& bill) = 0;
};

// The installed service; null until the room billing installs one (the mode then says so).
std::shared_ptr<KDBillService>& KDBill();

// Prints one ticket through the template on the named printer, without touching the system's
// default printer; true when it was printed.
using TicketPrinter = std::function<bool(const QString& templateFile, const QString& printer,
                                         vdb::Recordset* header, vdb::Recordset* lines)>;
TicketPrinter& TicketPrint();

} // namespace mdlOrderForm
