#pragma once
// What saving a record does to the equipment ledger (the input window's calcProp step): by the
// record's kind, the equipment of the record or of each of its page lines gets its states, dates,
// stock counts, keeper and place, monthly statistics and plan rows brought up to date. Runs inside
// the save's transaction: a failing statement raises and undoes the save. A field the kind's
// layout lacks, or a date a step needs that is no date, ends the effects there with a line in the
// error log; the save stands. A page column the page lacks passes over the statement that needs it.
#include <QDate>
#include <QString>

class dlgInputEx;
namespace vgrid {
class FlexGrid;
}

namespace mdlDoc {

void CalcProp(dlgInputEx& w);
// The questions CalcProp's effects depend on, asked before the save's transaction (the input
// window's askBeforeWrite step): a scrap record that removes its equipment from the ledger.
void CalcPropAsk(dlgInputEx& w);
// The equipment in/out check before a save (the input window's checkEquipIO step): in/out records
// are accepted as typed; what they move is settled by CalcProp inside the save.
bool CheckEquipIO(dlgInputEx& w);

// ---- shared by the kinds' files ----
// The text of a field of the window's record; false when the kind has no such field.
bool CalcPropField(const dlgInputEx& w, const QString& field, QString* text);
// The text of a field the effects cannot go on without; ends them (logged) when the kind lacks it.
QString CalcPropNeed(const dlgInputEx& w, const QString& field);
// The date a step needs the year and month of; ends the effects (logged) when the text is no date.
QDate CalcPropNeedDate(const QString& field, const QString& text);
// The text of a page cell by its column key; false when the page has no such column.
bool CalcPropCell(const vgrid::FlexGrid* grid, int row, const QString& key, QString* text);
// The equipment of a page line (its ObjID as a whole number; 0 without that column).
long CalcPropLineEquip(const vgrid::FlexGrid* grid, int row);
// The progress value after a page line.
void CalcPropLineDone(const vgrid::FlexGrid* grid, int row);

// The kinds by topic (each true when it handled the kind).
bool CalcPropCustody(dlgInputEx& w);
bool CalcPropUpkeep(dlgInputEx& w);

// The spare-part requisition a maintenance record asked for, made once its save has landed
// (the input window's afterSave step); nothing when none is due.
void CalcPropAfterSave(dlgInputEx& w);

} // namespace mdlDoc
