#pragma once
// One field control of a window whose fields are made at run time: the field's name, caption and
// control kind, and Text, Value, Enabled, Visible and Tag mapped onto whichever widget holds the
// field, so that callers need not know whether it is a text box, a combo box or a date picker.
// The item forwards its widget's events to its owning ControlItems (control_items.h).
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QWidget;
namespace vgrid {
class FlexGrid;
}

namespace mdlControl {
class VbComboBox;
class VbDatePicker;
class VbPictureBox;
class VbTreeCombo;
class VbUpDown;
} // namespace mdlControl

class ControlItems;

// Control kinds of field controls (ControlItem::ControlType, ControlItems::AddCtrl).
namespace CtrlType {
enum : int {
    Label = -1,
    TextBox = 0,
    ComboBox = 1,
    DTPicker = 2,
    CheckBox = 3,
    CommandButton = 4,
    PictureBox = 5,
    UpDown = 6,
    VSFlexGrid = 10,
    ImageCombo = 11,
    TextBoxEx = 13, // AddCtrl makes a text box, as for TextBox
};
} // namespace CtrlType

class ControlItem : public QObject {
    Q_OBJECT
public:
    explicit ControlItem(QObject* parent = nullptr);
    ~ControlItem() override;

    QPointer<QWidget> mCtrl; // the wrapped control, whatever its kind
    QString key;             // the item's key: the control's name (a pooled box's: its Tag)
    QString FieldName;       // the record set's column the field edits
    QString Caption;
    int ControlType = CtrlType::TextBox;
    int ControlTypeEx = 0; // 2: a date field shown in a plain text box
    bool IsLoadList = false;
    int DateType = 0; // 1: date and time
    int NotNull = 0;
    int IsMul = 0;    // non-zero: a multi-line field on a pooled box (set before Init)
    int CmbStyle = 0; // 1: list only, typed characters are swallowed

    QPointer<QPlainTextEdit> txtBoxMul;
    QPointer<vgrid::FlexGrid> Grid;
    QPointer<mdlControl::VbPictureBox> picBox;
    QPointer<mdlControl::VbUpDown> updDown;
    QPointer<QLineEdit> txtBox;
    QPointer<mdlControl::VbComboBox> cmbBox;
    QPointer<mdlControl::VbTreeCombo> cmbTree;
    QPointer<mdlControl::VbDatePicker> dtp;
    QPointer<QCheckBox> chkBox;
    QPointer<QPushButton> cmdButton;
    QPointer<QLabel> Label; // declared, never set

    // Wraps ctl for the owner parnt; reads IsMul.
    void Init(QWidget* ctl, ControlItems* parnt);
    void SetContainer(QWidget* frameP);

    QString Text() const;
    void SetText(const QString& sVal);
    bool Enabled() const;
    void SetEnabled(bool b);
    bool Visible() const;
    void SetVisible(bool b);
    QVariant Value() const;
    void SetValue(const QVariant& v);
    QVariant SetSelect(int lVal);
    QVariant Tag() const;
    void SetTag(const QVariant& v);
    void SetFocus();
    void MoveStep(int lHeight);

    // The value the record would take from the field, in one text for any kind (a field grid: its
    // rows as JSON). Compared with the value at the last MarkClean to tell whether it changed.
    QString StateText() const;
    void MarkClean() { m_clean = StateText(); }
    bool IsChanged() const { return StateText() != m_clean; }

    ControlItems* Owner() const;

private:
    QPointer<QObject> m_owner; // the ControlItems
    int m_gridTag = 0;
    bool m_inKey = false;
    QString m_clean; // StateText at the last MarkClean (the empty control at Init)

    QWidget* textWidget() const; // the single-line box, else the pooled one
    void connectEvents();
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// The control kind name Init matches for a widget ("TextBox", "ComboBox" …); empty for others.
QString CtrlTypeName(const QWidget* w);
