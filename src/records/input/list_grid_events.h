#pragma once
// What the record list window's grid does on its own: a double-click opens the row's record (or
// hands the row to the window that asked for it), only the approval marks are edited in place, the
// totals grid follows the column widths, Backspace and Enter have their routines, and rows are
// dragged onto the group tree. Installed into every list window at its load.
#include <QString>

class clsMtl;
class frmDocument;
class QWidget;
namespace vgrid {
class FlexGrid;
}

namespace mdlDoc {

// A window that asks a list window for records (an input window, an order window, a report…): the
// picked rows reach it through here, never by the name of a method.
class PickTarget {
public:
    virtual ~PickTarget() = default;
    // One picked row: its Code, Name and ID.
    virtual void SetControlText(const QString& code, const QString& name, qint64 id) = 0;
    // A picked technician or room (the order window of those variants); default: as SetControlText.
    virtual void InsertMtlEx(const QString& code, const QString& name, const QString& orderNo);
    // The group chosen in the list window's group tree; default: nothing.
    virtual void SetSelGroup(qint64 groupID, const QString& groupText, const QString& groupTable);
    // Goods taken in the catalogue, each a copy for the target to keep: fill the target's material
    // fields (SetMtl), add a line (InsertMtl), replace the current line (ReplaceMtl), add the goods'
    // bill of materials (InsertMtlBom: false when the target takes none). Defaults: not taken.
    virtual void SetMtl(const clsMtl& line);
    virtual void InsertMtl(const clsMtl& line);
    virtual void ReplaceMtl(const clsMtl& line);
    virtual bool InsertMtlBom(const clsMtl& line);
    // Whether picked goods go to InsertMtlBom rather than InsertMtl (a goods window taking components).
    virtual bool TakesMtlBom() const { return false; }
    // The grid whose line numbers the catalogue renumbers after it added lines; null: none.
    virtual vgrid::FlexGrid* RenumberGrid() { return nullptr; }
    // The rows selected in the related-bill picker's grid become lines of the target; false when
    // none were taken (default: the target takes none).
    virtual bool InsertRelOrderInfo(vgrid::FlexGrid* grdSrc);
    // The open lines of one referenced order (all of them when lID is 0, else that line whose goods
    // code is sCLCode); false when refused. Default: the target takes none.
    virtual bool InsertMtlByRelOrder(const QString& sCode, long lngOrderType, const QString& sCLCode = QString(),
                                     long lID = 0);
    // The payment-request lines that refer to the order sCode of kind lngOrderType; false when
    // refused. Default: the target takes none.
    virtual bool InsertFeeBySQD(const QString& sCode, long lngOrderType);
    // The import dialog hands over its grid of read rows (a barcode list); default: not taken.
    virtual bool GridImpMtlByBarCode(vgrid::FlexGrid* grdSrc) {
        (void)grdSrc;
        return false;
    }
};

// Connects the list grid's events of every list window that loads from now on (once).
void InstallListGridEvents();

// The handlers, callable on their own.
void grdPage_DblClick(frmDocument& doc);
// True when the cell may not be edited (only the approval marks are, on rows that are not locked).
bool grdPage_BeforeEdit(frmDocument& doc, int row, int col);
void grdPage_AfterEdit(frmDocument& doc, int row, int col);
void grdPage_AfterUserResize(frmDocument& doc, int row, int col);
// Hands the chosen rows to the window that asked (mode 0) or the chosen group (mode 1).
void ProcSelObj(frmDocument& doc, long mode);
// Opens the record behind the current row of a list that mixes record kinds (columns ObjID, DBID).
void ProcAuthZH(frmDocument& doc, long eOper, vgrid::FlexGrid* grid);
// Asks for the current member card's password; true when it matches.
bool CheckMemberPwd(frmDocument& doc);

} // namespace mdlDoc
