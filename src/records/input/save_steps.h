#pragma once
// The steps of the input window's save that the property pages and the business rules of record
// kinds bring. The save calls each where it needs it; an empty step is passed over. The writing steps
// run inside the save's transaction and raise a failure, which undoes the whole save: the record,
// its pages and what the rules changed land together or not at all.
#include <QString>
#include <functional>

class ControlItems;
class dlgInputEx;
namespace vgrid {
class FlexGrid;
}

namespace mdlDoc {

struct InputSaveSteps {
    // The equipment in/out checks and confirmations before a save; false refuses it (the user was
    // told). Empty: nothing to check.
    std::function<bool(dlgInputEx&)> checkEquipIO;
    // Writes the page grid's rows of the saved record.
    std::function<void(dlgInputEx&)> saveProp;
    // The after-save rules of the table for one saved record (controls, table, owning record ID,
    // record ID or 0, page grid or none).
    std::function<void(ControlItems* items, const QString& table, long objID, long recordID,
                       vgrid::FlexGrid* grid)>
        updateRelData;
    // The column formulas of the record kind applied to the saved row.
    std::function<void(const QString& table, long recordID, long gridType, const QString& groupTable,
                       long objID)>
        applyGridFunc;
    // The record's effects on equipment, plans and statistics.
    std::function<void(dlgInputEx&)> calcProp;
};

// The steps the program installed (tests install their own).
InputSaveSteps& InputSave();

} // namespace mdlDoc
