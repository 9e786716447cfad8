#pragma once
// The property area of a record list window: the module strip and the record-kind strip of tabs
// built from configuration, and the content of the current tab for the record selected in the
// list (its fields, its detail text, related rows with totals and child rows, its files, its
// remark). One pane per window, made at the window's load; the list grid's and the tab grid's
// events and the tab toolbars are connected here.
#include "core/error_log.h"
#include "core/shared_records.h"
#include "records/prop/prop_rules.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>

class ControlItems;
class frmDocument;
class QEvent;
class QLabel;
class QTabBar;
class QTextEdit;
class QWidget;
namespace vgrid {
class FlexGrid;
}
namespace mdlControl {
class VbDatePicker;
}

namespace mdlDoc {

// A window that shows orders in a tab: the order window reports a saved order here (iMsgID 2 adds a
// row for it, any other value refreshes the current row of the tab grid).
class OrderRowTarget {
public:
    virtual ~OrderRowTarget() = default;
    virtual void LoadOrderToGridByRow(TabOrder& cOrder, long iMsgID) = 0;
};

class PropPane : public QObject, public OrderRowTarget {
    Q_OBJECT
public:
    explicit PropPane(frmDocument& doc);
    ~PropPane() override;

    // The pane of a window (made on first use).
    static PropPane* Of(frmDocument& doc);

    frmDocument& Doc() const { return m_doc; }

    // ---- set-up ----
    void InitTabProp();
    void InitTabPropEx(long lObjID);
    // The set-up the list's first sight waits for, in turns of the event loop so that none holds
    // the window a frame: the tab strips; the current tab's entry controls, made unpainted; the
    // current record loaded and shown. Rows chosen meanwhile wait (mSetUpPending) for the last.
    void SetUpInTurns();

    // ---- loading ----
    // Shows the tab at that position for the record; show: prepare the tab's page first.
    void LoadProp(int page, qint64 recordID, bool show);
    void LoadPropDisp(const clsProp& prop);
    // Loads the current tab again for the window's current record.
    void ReloadCurrent();

    // ---- state ----
    bool mSetUpPending = false; // the tabs wait for the list's first page; rows chosen meanwhile wait too
    QList<clsProp> mColPropM;
    std::optional<QList<clsProp>> mColProp; // none until a tab set with rows was built
    long mlngHasPropM = 0;
    long mlngPropID = 0;
    QString mstrPropTable = QStringLiteral("TabPropInfo");
    int mcurPropPage = -1;
    int mcurPropType = 0;
    // The tab loaded last (an index into mColProp), -1 for none.
    int mcurPropIndex = -1;
    clsProp* CurProp();
    // The record of the tab at a strip position, null when none.
    clsProp* PropAt(int page);
    // "|"-joined tables of the record-kind tabs.
    QString TablePropList() const;
    // The record whose files the picture tab shows (the contract of a contract payment).
    qint64 PictureOwnerID() const { return m_picOwner; }
    // Rows of the current grid tab are still being read.
    bool GridPaged() const;

    // ---- the pages the property area shows by content kind ----
    QWidget* pageFields = nullptr;
    QLabel* lblFields = nullptr;
    // The kind's entry controls on the fields page, built on its first showing (null until then,
    // when the kind has no layout, and always on the second form).
    QWidget* frameFields = nullptr;
    std::unique_ptr<ControlItems> mCtrlItems;
    // Writes the fields page into the selected record; false when nothing was written (told, unless
    // the page has no controls: then there is nothing to write and nothing to say). A
    // record another user changed since the page showed it is not written over: the user may load
    // it again or keep what he typed.
    bool SaveFields();
    QHash<QString, QVariant> m_fieldsLoaded; // the page's fields as shown, by lower-case name
    QWidget* pageDetail = nullptr;
    QTextEdit* txtDetail = nullptr;
    QTextEdit* txtDetailEx = nullptr;
    QTextEdit* rtfProp = nullptr;
    QWidget* pageNone = nullptr;
    // The browse mode of the picture tab: "传统模式" (thumbnails), "预览模式", "列表模式" (file table).
    QTabBar* TabPropPic = nullptr;
    // The stock of the material under the selected "CLName" cell of the tab grid.
    QLabel* lblTip = nullptr;

    // ---- events ----
    void TabPropEx_Switch(int newIndex);
    void TabPropM_Switch(int newIndex);
    void ListRowChanged(qint64 id);
    void grdProp_AfterRowColChange(int oldRow, int newRow);
    // A click on a link cell of a grid (the list grid or the tab grid).
    void LinkClick(vgrid::FlexGrid* grid, int row, int col);
    void rtfProp_Validate();
    void TabPropPic_Switch(int newIndex);
    // The picture browse mode chosen from the 查看 drop-down (1 web page, 3 table): kept, and the
    // current tab shown again.
    void SetImgBrowMode(int mode);
    void grdProp_AfterSelChange(int row, int col);
    void tbrPropEx_ButtonClick(const QString& key);
    void tbrProp_ButtonClick(const QString& key);
    // In-place edits: a list cell, a date cell through the calendar, a contact tab's cell.
    void grdPage_StartEdit(int row, int col, bool& cancel);
    void grdPage_ValidateEdit(int row, int col, bool& cancel);
    void grdProp_ValidateEdit(int row, int col, bool& cancel);
    void dtPick_Change();
    void dtPick_KeyDown(int key);
    void dtPick_LostFocus();
    // The list grid's date editor, made at the first date edit.
    QPointer<mdlControl::VbDatePicker> dtPick;

    // OrderRowTarget
    void LoadOrderToGridByRow(TabOrder& cOrder, long iMsgID) override;
    // Brings the list row of the selected record up to date after its related rows changed.
    void RefreshMainRow(const QString& tableName, const TabOrder* cOrder);

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    frmDocument& m_doc;
    bool m_building = false;
    bool m_tabLoadLater = false; // the strips' set-up leaves the tab's load to a later turn
    int m_setUpNext = -1;        // the set-up's next turn; -1 when none is coming
    void setUpTurn(int turn);
    bool makeFieldControls(); // the fields page's controls, once; false without a layout
    // Makes the fields page's controls for about the time given; true once they are made (or
    // cannot be). The rest of a build begun here is made at once by makeFieldControls.
    bool makeFieldControlsFor(int ms);
    struct FieldsBuild;
    std::unique_ptr<FieldsBuild> m_fieldsBuild; // a build in parts under way
    void endFieldControls();                     // the made controls' last touches
    qint64 m_picOwner = 0;
    int m_picPage = -1;
    void setupPages();
    void connectEvents();
    void connectGridEvents();    // once the grid page is made
    void connectCellEdits();
    void makeDatePicker();
    bool datePickerEvent(QEvent* e);
    int m_dateRow = -1, m_dateCol = -1; // the cell the date editor edits
    void applyTabGrid(const clsProp& prop);
    std::optional<clsProp> m_gridPending; // the tab whose grid the page takes when it is made
    bool m_gridWaits = false;
    void showPage(int controlType);
    void showPicturePage(int page);
    void showRecordPhoto();
    void loadGridTab(clsProp& prop, qint64 id);
    void loadFieldsTab();
    void loadPictureTab(clsProp& prop, qint64 id);
    void fillPropSums(const PropRowsQuery& q);
    void setCurrentStripTab(int open);
    void saveLeavingTab();
    QString tabKey() const;
    mdlFile::LogSource tabSetUpLogSource() const;
};

// Makes the property pane of every list window that loads from now on (once).
void InstallPropPane();

// The order window's way back to the window that opened it (null when it shows no order tabs).
OrderRowTarget* OrderRowTargetOf(QWidget* window);

} // namespace mdlDoc
