#pragma once
// What the order window's header and goods entry reach outside the window: the record pickers of
// the header's buttons, the import dialog for a barcode list and the desktop's opener of a result
// log. Each is a replaceable function; the defaults open the real windows.
#include <QString>
#include <functional>

class ControlItem;
class ControlItems;
class QWidget;
namespace vgrid {
class FlexGrid;
}

namespace mdlOrderForm {

struct HeaderPickers {
    std::function<void(QWidget*owner)> vender, customer, employee, oldCode;
    std::function<void(QWidget* owner, long modal)> goods;
    // The category list of the field in the lookup-list editor.
    std::function<void(ControlItems& items, ControlItem* item)> typeDetail;
    // The labour-service goods' technician (the picker hands it to the window's InsertMtlEx).
    std::function<void(QWidget* owner)> technician;
};
HeaderPickers& HeaderPickerLinks();

// Opens the import dialog for rows that go into the window's grid (the window, its grid, the
// kind's line grid type, the line table, the order's ID and the field read: "BarCode"). The import
// layer installs it; until then the command says it is not available.
using BarCodeImportOpener = std::function<void(QWidget* window, vgrid::FlexGrid* grid, long gridType,
                                               const QString& table, long objID, const QString& field)>;
BarCodeImportOpener& BarCodeImportLink();

// How many pieces an anti-counterfeit code stands for: 0 when it is no anti-counterfeit code of
// the rule (a product barcode, or ignored), -1 when it is a product barcode. stockIn: the order
// takes stock in. carton: the carton rule, else the plain rule. A first character compared as a
// number that is no digit gives -2.
int AntiCodePieces(const QString& code, bool carton, bool stockIn);

} // namespace mdlOrderForm
