#pragma once
// The field controls of one field area of a window (an entry form, a search panel, an order
// header): makes them at run time in twips, wraps each in a ControlItem, finds them by field name,
// enables, locks and clears them, and raises every field event to the window with the field's item
// first. Multi-line boxes and grids come from pools of the window's own hidden controls: children
// named "txtRemark" and "GridMain" carrying their array index in the property "Index".
#include "forms/control_item.h"
#include "forms/field_widgets.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QVector>
#include <array>
#include <functional>
#include <memory>

class QLabel;

class ControlItems : public QObject {
    Q_OBJECT
public:
    explicit ControlItems(QObject* parent = nullptr);
    ~ControlItems() override;

    QPointer<QWidget> mForm; // the host window
    int RowHeight = 0, ColWidth = 0, SpaceColWidth = 0, SpaceRowHeight = 0, rows = 0;

    void SetForm(QWidget* frm, QWidget* frameP = nullptr);
    void AddDTPickerMain();
    mdlControl::VbDatePicker* GetDtpickMain() const { return m_dtpMain; }
    void SetRemarkTextBox(QWidget* frmP, int lCount);
    void SetGrid(QWidget* frmP, int lCount);
    // Makes the field grid of an index when a layout first asks for one the window has not got: a
    // window whose layouts seldom hold a grid field makes none up front.
    void SetGridMaker(std::function<vgrid::FlexGrid*(int index)> make) { m_gridMaker = std::move(make); }
    QPlainTextEdit* txtRemark(int lIndex) const; // raises 9 outside 0 to 10
    vgrid::FlexGrid* Grid(int lIndex) const;     // raises 9 outside 0 to 2; made when missing
    QWidget* frameParent() const { return m_frame; }
    int RemarkCount() const { return m_remarkCount; }

    ControlItem* Add(QWidget* ctrl, const QString& sKey, const QString& sFieldName, const QString& sCaption,
                     int lNotNull, int IsMul = 0, const QVariant& lDateType = 0, int lCmbStyle = 0,
                     int lControlTypeEx = 0);
    ControlItem* AddEx(QWidget* ctrl, const QString& sKey, const QString& sFieldName);
    // Makes, places and wraps one field control; the control, or null when none was made.
    QWidget* AddCtrl(int iCtrlType, const QString& sCode, const QString& sCaption, int lLeft = 0,
                     int lTop = 0, int lWidth = 0, int lHeight = 0, int IsMul = 0, int lDataType = 0,
                     int lNotNull = 0, int lCmbStyle = 0);
    // Removes every control it made and empties both collections. The pooled boxes and grids it
    // handed out are hidden and go back to their pools, so a rebuilt form gets them again.
    void Clear();
    void RemoveCtrl(const QVariant& vntIndexKey);
    ControlItem* Item(const QVariant& vntIndexKey) const; // position from 1, or key (any case)
    bool IsExist(const QString& sKey) const;              // key compared exactly
    void EnalbleAll(bool bEnable);
    void EnalbleByField(const QString& strFieldList, bool bEnable);
    bool Enalble() const { return m_enabled; }
    void LockAll(bool Block);
    ControlItem* GetItem(const QString& sFieldName) const;
    ControlItem* GetLableItem(const QString& sFieldName) const;
    QWidget* GetItemCtrl(const QString& sFieldName) const;
    void ClearText();
    void ClearCombox();

    QLabel* AddLable(const QString& sCode, const QString& strCaption, int lLeft, int lTop, int lWidth,
                     int lHeight);
    mdlControl::VbPictureBox* AddPictureBox(const QString& sCode, const QString& strCaption, int lLeft,
                                            int lTop, int lWidth, int lHeight);
    mdlControl::VbTreeCombo* AddImageCombo(const QString& sCode, const QString& strCaption, int lLeft,
                                           int lTop, int lWidth, int lHeight);
    QWidget* AddTextBox(const QString& strCode, const QString& strCaption, int lLeft, int lTop, int lWidth,
                        int lHeight, int IsMul);
    vgrid::FlexGrid* AddGrid(const QString& strCode, const QString& strCaption, int lLeft, int lTop,
                             int lWidth, int lHeight, int IsMul);
    QPushButton* AddCommandButton(const QString& strCode, const QString& strCaption, int lLeft, int lTop,
                                  int lWidth, int lHeight, int IsMul);
    mdlControl::VbUpDown* AddUpDown(const QString& strCode, const QString& strCaption, int lLeft, int lTop,
                                    int lWidth, int lHeight, int IsMul);
    mdlControl::VbComboBox* AddComboBox(const QString& strCode, const QString& strCaption, int lLeft,
                                        int lTop, int lWidth, int lHeight, int lCmbStyle);
    QCheckBox* AddCheckBox(const QString& strCode, const QString& strCaption, int lLeft, int lTop, int lWidth,
                           int lHeight);
    mdlControl::VbDatePicker* AddDTP(const QString& strCode, const QString& strCaption, int lLeft, int lTop,
                                     int lWidth, int lHeight, int lDataType);
    QPlainTextEdit* AddTextBoxMul(const QString& sCode, const QString& strCaption, int lLeft, int lTop,
                                  int lWidth, int lHeight);

    void SetContainer(QWidget* frameP);
    void MoveStep(int lStep);
    int Count() const { return int(m_items.size()); }
    void Remove(const QVariant& vntIndexKey);
    // The value items in insertion order (NewEnum).
    QVector<ControlItem*> Items() const;
    QVector<ControlItem*> LabelItems() const;

    // While one lives, the names taken in the form are read once and kept as controls are made: a
    // form of many fields is built without searching every control for each new one.
    class NameBatch {
    public:
        explicit NameBatch(ControlItems& items);
        ~NameBatch();
        NameBatch(const NameBatch&) = delete;
        NameBatch& operator=(const NameBatch&) = delete;

    private:
        ControlItems& m_items;
        bool m_outer;
    };

    // Takes the fields' present values as the unchanged ones: after a record was loaded or saved.
    void MarkClean();
    bool IsChanged() const; // some field differs from its value at the last MarkClean
    // While one lives, changes raise no Edited (values being loaded, lists being filled); on leaving
    // the outermost the fields are taken as unchanged (MarkClean) when markClean is set.
    class Quiet {
    public:
        explicit Quiet(ControlItems& items, bool markClean = false);
        ~Quiet();
        Quiet(const Quiet&) = delete;
        Quiet& operator=(const Quiet&) = delete;

    private:
        QPointer<ControlItems> m_items;
        bool m_markClean;
    };

    // Writes a text into the field's control; false when the window has no such field. The setter
    // of the date presets (GetDateRange) and of pickers that hand back a value.
    bool SetControlText(const QString& sFieldName, const QString& text);

    // Relays of the items' events (Notify_Click clears the field of an "X" button first).
    void Notify_Change(ControlItem* item);
    void Notify_Validate(ControlItem* item, bool& Cancel);
    void Notify_Click(ControlItem* item);
    void Notify_GotFocus(ControlItem* item);
    void Notify_LostFocus(ControlItem* item);
    void Notify_KeyDown(ControlItem* item, int& KeyCode, int& Shift);
    void Notify_KeyUp(ControlItem* item, int& KeyCode, int& Shift);
    void Notify_KeyPress(ControlItem* item, int& KeyAscii);
    void Notify_UpClick(ControlItem* item);
    void Notify_DownClick(ControlItem* item);
    void Notify_CellButtonClick(ControlItem* item, int& Row, int& Col);
    // Raises Edited when the item's value now differs from its unchanged one.
    void Notify_Edit(ControlItem* item);

signals:
    // Arguments after the item are the event's own: a handler connected directly may change them.
    void Change(ControlItem* ctrlItem);
    void Validate(ControlItem* ctrlItem, bool& Cancel);
    void Click(ControlItem* ctrlItem);
    void GotFocus(ControlItem* ctrlItem);
    void LostFocus(ControlItem* ctrlItem);
    void KeyDown(ControlItem* ctrlItem, int& KeyCode, int& Shift);
    void KeyUp(ControlItem* ctrlItem, int& KeyCode, int& Shift);
    void KeyPress(ControlItem* ctrlItem, int& KeyAscii);
    void UpClick(ControlItem* ctrlItem);
    void DownClick(ControlItem* ctrlItem);
    void CellButtonClick(ControlItem* ctrlItem, int& Row, int& Col);
    // A field's value differs from its value at the last MarkClean, whatever the kind of control
    // (text boxes single- or multi-line, combo boxes typed or chosen, tree combos, date pickers,
    // check boxes, up-downs, field grids) and whether the user or a rule changed it. Raised after
    // the field's own Change or Click handlers ran, so a handler that undoes a change raises none.
    void Edited(ControlItem* ctrlItem);

private:
    QPointer<QWidget> m_frame;
    std::vector<std::shared_ptr<ControlItem>> m_items;
    std::vector<std::shared_ptr<ControlItem>> m_labels;
    std::array<QPointer<QPlainTextEdit>, 11> m_remarkPool;
    mutable std::array<QPointer<vgrid::FlexGrid>, 3> m_gridPool; // made on first ask by m_gridMaker
    std::function<vgrid::FlexGrid*(int)> m_gridMaker;
    int m_remarkCount = 0;
    int m_gridCount = 0;
    QPointer<mdlControl::VbDatePicker> m_dtpMain;
    bool m_enabled = true;
    int m_quiet = 0; // depth of the living Quiet scopes

    QWidget* host() const; // the frame parent, else the window
    QString frameName() const;
    // Raises 727 when the window already has a control of that name.
    void checkName(const QString& name) const;
    std::unique_ptr<QSet<QString>> m_takenNames; // while a NameBatch lives
    void place(QWidget* w, int lLeft, int lTop, int lWidth, int lHeight);
    int indexOf(const std::vector<std::shared_ptr<ControlItem>>& list, const QVariant& vntIndexKey) const;
    static void removeControl(QWidget* w, bool pooled);
    bool isPooled(const QWidget* w) const;
    void clearTexts(bool textBoxesToo);
};

namespace mdlControl {
// The setter GetDateRange writes through (date_range_ui.h): each text goes to the field of that name.
std::function<void(const QString&, const QString&)> FieldTextSetter(ControlItems& items);
} // namespace mdlControl
