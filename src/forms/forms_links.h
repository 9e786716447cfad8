#pragma once
// Every call the field controls make into parts of the program that come with later work or live
// in later layers, in one place. The program fills these links at start-up; tests fill them through
// the same struct (mdlLinks::KeepLinks restores them). An empty link has the default named here.
#include <QImage>
#include <QString>
#include <functional>

class ControlItem;
class ControlItems;
class QComboBox;
class QWidget;

struct FormsLinks {
    // A stand-in for the value lists of field codes; empty: mdlSystem::LoadCmbList.
    std::function<void(QComboBox& combo, const QString& fieldCode, bool clearFirst, int context)> loadCmbList;
    // The attachment server's address of a relative picture path; empty: pictures stored as server
    // addresses are not shown.
    std::function<QString(const QString& relativePath)> httpUrl;
    // Reads a picture from a web address; empty: no picture.
    std::function<QImage(const QString& url, bool* loaded)> loadPicFromUrl;
    // Whether the lookup-list registry holds a list of that code (lower case); empty: none does.
    std::function<bool(const QString& listCode)> isTypeListKey;
    // The "..." and attachment buttons of field controls by click key (pickers, files); empty:
    // a button click does nothing. The program links mdlControl::ClickFieldButton.
    std::function<void(ControlItems& items, ControlItem& item, const QString& clickKey)> buttonClick;
    // The discount rate of a member discount type by ID; false when the dictionary lacks it; empty:
    // no type is known.
    std::function<bool(int id, double* rate)> memberDiscountRate;
    // Fills the fields of a record picked by name or ID from the table (a contract: "htcode",
    // "projname", "Custom1" to "Custom3"); empty: nothing is filled.
    std::function<void(const QString& table, ControlItems& items, const QString& name, int id)>
        setObjCtrlText;
    // Opens the record picker of a lookup family ("customer", "vender", "clcode", "clname", "htcode",
    // "projname", "xmname", "zlcode", "zlname", "empman", "userlistsee") for the clicked button of a
    // field (record windows and the goods catalogue); the picker hands the pick to the host window.
    // caption: the caption of the family's label, where the picker shows one. Empty: nothing opens.
    std::function<void(const QString& family, QWidget* host, ControlItems& items, ControlItem* item,
                       const QString& caption)>
        showSelRecord;
    // The ID of the lookup list that serves a field (lookup lists); empty: the list whose code is
    // the field name.
    std::function<int(const QString& fieldName)> getTypeListIDByField;
    // Fills the code fields that go with a picked entry of a field (field fill after a pick); false
    // refuses the pick and the field keeps its text. Empty: every pick is taken.
    std::function<bool(ControlItems& items, const QString& fieldName, int id)> updateCtrlCodeByName;
};

namespace mdlLinks {

FormsLinks& Forms();

} // namespace mdlLinks

namespace mdlControl {
// Fills the combo box with the value list of the field code: through the loadCmbList link when one
// is set, else mdlSystem::LoadCmbList.
void LoadFieldList(QComboBox& combo, const QString& fieldCode, bool clearFirst, int context);
} // namespace mdlControl
