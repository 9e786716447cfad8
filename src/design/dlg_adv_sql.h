#pragma once
// The advanced query window "高级查询": a condition panel built from the searchable columns of a
// record kind, turned on OK into one condition text for the window that opened it. Text fields match
// by containment or equality (the "模糊查询" switch, kept per user), date ranges take presets, list
// fields fill their lists when first entered, and a date text box gets a picker laid over it.
// A condition that cannot be built is told and the window stays open: it never hands back an empty
// condition in place of a failed one.
#include "records/input/list_grid_events.h"

#include <QDialog>
#include <QString>
#include <array>

class ControlItem;
class ControlItems;
class QCheckBox;
class QPlainTextEdit;
class QScrollArea;
class QToolBar;
namespace mdlControl {
class VbDatePicker;
}
namespace vdb {
class Recordset;
}

class dlgAdvSql : public QDialog, public mdlDoc::PickTarget {
    Q_OBJECT
public:
    explicit dlgAdvSql(QWidget* owner = nullptr);
    ~dlgAdvSql() override;

    // The kind's grid type, the caller's command id, a record of the kind's table (only its field
    // types are read; may be null and must outlive the window's use) and the kind's group table.
    void Init(int lngGridType, int mlngMsgID, const vdb::Recordset* rs, const QString& strTableGroup);
    int GetMsgID() const { return m_msgID; }
    // Builds the panel and restores the placement and the switch; done by the first showing.
    void Form_Load();

    // 1 after OK, 2 after Init, Cancel or closing.
    int mRet = 2;
    // The condition built on OK ("" after Init): pieces each beginning with " and ".
    QString mstrSqlCont;

    // The panel is laid out and its events count (set by the first resize of the main pane).
    bool IsReady() const { return m_ready; }
    ControlItems* CtrlItems() const { return mCtrlItems; }
    // The field the date picker is shown over ("" when hidden).
    const QString& PickerField() const { return m_pickerField; }

    // A picked record for the object condition ("objid").
    void SetControlText(const QString& code, const QString& name, qint64 id) override;

    void tbrTop_ButtonClick(const QString& key);

    QWidget* elcMain = nullptr;
    QWidget* elcTop = nullptr;
    QCheckBox* chkSelType = nullptr;
    QScrollArea* scrollMain = nullptr;
    QWidget* frameParent = nullptr;
    std::array<QPlainTextEdit*, 3> txtRemark{};
    mdlControl::VbDatePicker* dtPickMain = nullptr;
    QToolBar* tbrTop = nullptr;

    void done(int r) override;

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void setupUi();
    void mCtrlItems_GotFocus(ControlItem* item);
    void mCtrlItems_Click(ControlItem* item);
    void loadListOnFocus(ControlItem& item);
    void showDatePicker(ControlItem& item);
    void hideDatePicker();
    void dtPickMain_Change();
    void Form_Unload();
    void ProcOK();
    void ProcCancel();

    int m_gridType = 0;
    int m_msgID = 0;
    const vdb::Recordset* mAdoRs = nullptr;
    QString m_tableGroup;
    int m_selType = 0;
    bool m_ready = false;
    bool m_loaded = false;
    bool m_unloaded = false;
    bool m_fillingList = false;
    QString m_pickerField;
    ControlItems* mCtrlItems = nullptr;
};

namespace mdlDesign {

// The setting that keeps the fuzzy switch, one for every kind.
QString AdvSqlSelTypeSetting();
// Fills the records link of the advanced query with this window (modal, one use per call).
void InstallAdvSqlLink();

} // namespace mdlDesign
