// The order window's option boxes and the per-user settings they keep: read at start-up, kept in
// the window's fields while it is open, written when it closes.
#include "app/pane_sizes.h"
#include "core/settings_store.h"
#include "forms/combo_lists.h"
#include "forms/field_values.h"
#include "stock/order_form/dlg_order.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QEvent>
#include <QRadioButton>

namespace mdlOrderForm {

// Keeps the option boxes, the window's option fields and the stored settings in step. setupOptions
// connects handlers that copy a box's state into its field as 1 or 0, readOptions fills the fields
// from the store and then sets the boxes, and writeOptions stores them again. Keys come from
// SettingKey, which uses the window's kind, so readOptions has to run after Init has set mlngID.
// The value returned here is one static for the whole process, 1 at first, so open order windows
// share it.
int& GCLInPutType() {
    static int value = 1;
    return value;
}

} // namespace mdlOrderForm

namespace {

// The default is passed as text because writeOptions stores numbers as text; both then go through
// the same conversion.
long orderOptionNumber(const QString& key, const char* dft) {
    return long(mdlControl::VbVal(mdlReg::GetRegSetting(key, QString::fromLatin1(dft)).toString()));
}

// The box's value without running its handler twice: a box already at the value raises nothing.
void setOrderOptionBox(QCheckBox* box, long value) { box->setChecked(value == 1); }

// Gives back the 1 or 0 that setOrderOptionBox understands. A stored 2 leaves the box unchecked,
// so an option written from its box goes back as 0.
long orderBoxValue(const QCheckBox* box) { return box->isChecked() ? 1 : 0; }

} // namespace

// Runs once from the constructor, before a kind is known; the handlers read mlngID and the other
// fields when they fire, not when they are connected.
void dlgOrder::setupOptions() {
    connect(chkBarCodeMode, &QCheckBox::toggled, this, [this](bool on) {
        mlngBarCodeMode = on ? 1 : 0;
        // Pane 3 opens when both bar code mode and mlngShowTMInput are 1, the same test as in
        // ElcMain_Layout and savePanes. The name built here must match theirs, or the pane comes
        // back at a size stored under another key.
        if (mlngBarCodeMode == 1 && mlngShowTMInput == 1)
            restorePane(objectName() + QStringLiteral("elcGrid") + QString::number(mlngID), elcGrid,
                        mdlControl::PaneSetting::ColWidth, 3);
        else
            mdlControl::SetPaneSize(*elcGrid, 3, 1);
    });
    connect(chkBCard, &QCheckBox::toggled, this, [this](bool on) { mlngBCard = on ? 1 : 0; });
    // Writes the process-wide value, so this lambda needs no window.
    connect(chkGCLInPutType, &QCheckBox::toggled, this, [](bool on) { mdlOrderForm::GCLInPutType() = on ? 1 : 0; });
    connect(chkMergeCode, &QCheckBox::toggled, this, [this](bool on) { mlngPrintMergeCode = on ? 1 : 0; });
    connect(chkPriintDirect, &QCheckBox::toggled, this, [this](bool on) { mlngPrintDirect = on ? 1 : 0; });
    connect(chkPrintOrder, &QCheckBox::toggled, this, [this](bool on) { mlngPrintOrder = on ? 1 : 0; });
    connect(chkRelOper, &QCheckBox::toggled, this, [this](bool on) { mlngRelOper = on ? 1 : 0; });
    connect(chkShowCode, &QCheckBox::toggled, this, [this](bool on) { mlngShowCode = on ? 1 : 0; });
    connect(chkShowFZInPut, &QCheckBox::toggled, this, [this](bool on) {
        mlngShowTMInput = on ? 1 : 0;
        // Width 1 collapses pane 0 rather than removing it; ElcMain_Layout uses the same pair of
        // widths.
        mdlControl::SetPaneSize(*elcGrid, 0, mlngShowTMInput == 1 ? 1000 : 1);
    });
    // activated fires for a choice by the user and not for an index set in code, so filling the
    // list does not overwrite the stored choice. This one is saved at once and is not part of
    // writeOptions.
    connect(cmbFile, &QComboBox::activated, this, [this](int index) {
        mdlReg::SaveRegSetting(SettingKey(QStringLiteral("cmbFile")), index);
        mstrRptFileName = cmbFile->currentText();
    });
    connect(cmbSep, &QComboBox::activated, this, [this](int) { mstrBarCodeSep = cmbSep->currentText(); });
    cmbUnit->installEventFilter(this);
}

bool dlgOrder::eventFilter(QObject* watched, QEvent* e) {
    // The unit list is loaded when the box first gets the focus and is still empty; a later focus
    // finds entries and skips the load. The event is not consumed, so the box still handles its
    // focus.
    if (watched == cmbUnit && e->type() == QEvent::FocusIn && cmbUnit->count() == 0)
        mdlSystem::LoadCmbList(cmbUnit, QStringLiteral("unit"));
    // dtPickMain may not be created yet; watched is a real object, so the comparison simply fails
    // then.
    if (watched == dtPick || watched == dtPickMain) return datePickerEvent(watched, e);
    return QDialog::eventFilter(watched, e);
}

// Loads the fields first and sets the boxes last. The bar code handler also reads mlngShowTMInput,
// so both fields must hold their stored values before a box changes.
void dlgOrder::readOptions() {
    mlngShowTMInput = orderOptionNumber(SettingKey(QStringLiteral("ShowTMInput")), "0");
    mlngPrintDirect = orderOptionNumber(SettingKey(QStringLiteral("PrintDirect")), "0");
    mlngPrintMergeCode = orderOptionNumber(SettingKey(QStringLiteral("PrintMergeCode")), "0");
    mlngBarCodeMode = orderOptionNumber(SettingKey(QStringLiteral("BarCodeMode")), "0");
    mlngInputMode = orderOptionNumber(SettingKey(QStringLiteral("InputMode")), "0");
    mlngPrintGroup = orderOptionNumber(SettingKey(QStringLiteral("PrintGroup")), "0");
    mstrBarCodeSep = mdlReg::GetRegSetting(SettingKey(QStringLiteral("BarCodeSep")), QStringLiteral("Tab键")).toString();
    // The setting holds the separator's text, not its index. Text other than these two stays in
    // mstrBarCodeSep while the combo keeps its present selection.
    if (mstrBarCodeSep == QStringLiteral("Tab键"))
        cmbSep->setCurrentIndex(0);
    else if (mstrBarCodeSep == QStringLiteral("逗号"))
        cmbSep->setCurrentIndex(1);
    // The range test guards the array index: a stored 2 checks neither button.
    if (mlngInputMode == 0 || mlngInputMode == 1) optInputMode[size_t(mlngInputMode)]->setChecked(true);
    mlngBCard = orderOptionNumber(SettingKey(QStringLiteral("BCard")), "0");
    mdlOrderForm::GCLInPutType() = int(orderOptionNumber(SettingKey(QStringLiteral("GCLInPutType")), "1"));
    mlngShowCode = orderOptionNumber(SettingKey(QStringLiteral("ShowCode")), "1");
    // Copies first: setting a box runs its handler, which reads the window's fields back.
    const long printDirect = mlngPrintDirect, showTM = mlngShowTMInput, group = mlngPrintGroup,
               merge = mlngPrintMergeCode, gcl = mdlOrderForm::GCLInPutType(), card = mlngBCard,
               showCode = mlngShowCode, barCode = mlngBarCodeMode;
    setOrderOptionBox(chkPriintDirect, printDirect);
    setOrderOptionBox(chkShowFZInPut, showTM);
    setOrderOptionBox(chkPrintGroup, group);
    setOrderOptionBox(chkMergeCode, merge);
    setOrderOptionBox(chkGCLInPutType, gcl);
    setOrderOptionBox(chkBCard, card);
    setOrderOptionBox(chkShowCode, showCode);
    setOrderOptionBox(chkBarCodeMode, barCode);
}

// Mixes two sources: some options are read from their box, others from the field that the box's
// handler keeps up to date.
void dlgOrder::writeOptions() {
    mdlReg::SaveRegSetting(SettingKey(QStringLiteral("ShowTMInput")), QString::number(mlngShowTMInput));
    mdlReg::SaveRegSetting(SettingKey(QStringLiteral("PrintDirect")), QString::number(orderBoxValue(chkPriintDirect)));
    mdlReg::SaveRegSetting(SettingKey(QStringLiteral("PrintMergeCode")), QString::number(orderBoxValue(chkMergeCode)));
    // Taken from the box because setupOptions connects no handler for it; mlngPrintGroup is
    // refreshed when an ordinary order is printed.
    mdlReg::SaveRegSetting(SettingKey(QStringLiteral("PrintGroup")), QString::number(orderBoxValue(chkPrintGroup)));
    mdlReg::SaveRegSetting(SettingKey(QStringLiteral("chkPrintOrder")), QString::number(mlngPrintOrder));
    mdlReg::SaveRegSetting(SettingKey(QStringLiteral("BCard")), QString::number(mlngBCard));
    mdlReg::SaveRegSetting(SettingKey(QStringLiteral("ShowCode")), QString::number(mlngShowCode));
    mdlReg::SaveRegSetting(SettingKey(QStringLiteral("BarCodeMode")), QString::number(mlngBarCodeMode));
    // Stored as text, since readOptions compares the text to choose the index.
    mdlReg::SaveRegSetting(SettingKey(QStringLiteral("BarCodeSep")), cmbSep->currentText());
    mdlReg::SaveRegSetting(SettingKey(QStringLiteral("GCLInPutType")), QString::number(orderBoxValue(chkGCLInPutType)));
    // Stores the index of the checked button, 0 or 1. With neither checked, the earlier setting
    // stays.
    for (int i = 0; i < 2; ++i)
        if (optInputMode[size_t(i)]->isChecked())
            mdlReg::SaveRegSetting(SettingKey(QStringLiteral("InputMode")), QString::number(i));
}
