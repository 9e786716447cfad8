#pragma once
// The steps of the input window's save that its property pages bring (the after-save rules and
// column formulas of the business rules are links of RecordsLinks). The save calls each where it
// needs it; an empty step is passed over. The writing steps run inside the save's transaction and
// raise a failure, which undoes the whole save: the record, its pages and what the rules changed
// land together or not at all.
#include <QString>
#include <functional>

class dlgInputEx;

namespace mdlDoc {

struct InputSaveSteps {
    // The equipment in/out checks and confirmations before a save; false refuses it (the user was
    // told). Empty: nothing to check.
    std::function<bool(dlgInputEx&)> checkEquipIO;
    // Questions the record's effects need answered, asked before the save's transaction begins so
    // that no row stays locked while the user reads them; the answers are kept on the window for
    // calcProp. Empty: nothing to ask.
    std::function<void(dlgInputEx&)> askBeforeWrite;
    // Writes the page grid's rows of the saved record.
    std::function<void(dlgInputEx&)> saveProp;
    // The record's effects on equipment, plans and statistics.
    std::function<void(dlgInputEx&)> calcProp;
    // What follows a save once it has landed, outside its transaction (a derived bill that opens
    // its own window).
    std::function<void(dlgInputEx&)> afterSave;
};

// The steps the program installed (tests install their own).
InputSaveSteps& InputSave();

} // namespace mdlDoc
