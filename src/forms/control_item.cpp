/*
 * Puts one form widget of a supported kind behind common calls for text, value, state and focus.
 * Init finds the kind through CtrlTypeName, stores it in ControlType together with the matching
 * typed pointer, and connects the events; the other methods switch on ControlType, so Init must
 * come first. Widget signals, and the focus and key events caught by eventFilter, are passed to
 * the owning ControlItems through its Notify methods. A kind that a method does not list gets an
 * empty or false result, or is left unchanged.
 */
#include "control_item.h"

#include "control_items.h"
#include "data/grid_oper_cols.h"
#include "data/tree_index.h"
#include "field_values.h"
#include "field_widgets.h"
#include "platform/grid/flex_grid.h"
#include "platform/grid/flex_types.h"
#include "platform/vb/vb_error.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <cmath>

using namespace mdlControl;

namespace {

// The background colours of enabled and disabled fields: the window and the button face.
void setBackground(QWidget* w, bool enabled) {
    if (!w) return;
    // Changes a copy of the widget's own palette, so its other colours stay. The new colour comes
    // from the style's standard palette, because the widget's own Base colour may already have
    // been changed by an earlier call.
    QPalette p = w->palette();
    const QPalette standard = w->style() ? w->style()->standardPalette() : QPalette();
    p.setColor(QPalette::Base, enabled ? standard.color(QPalette::Base) : standard.color(QPalette::Button));
    w->setPalette(p);
}

} // namespace

// A derived class must be tested before its base: VbTreeCombo is also a QComboBox and would
// otherwise be reported as "ComboBox". An unknown widget gives an empty name, which makes Init
// leave ControlType as it was.
QString CtrlTypeName(const QWidget* w) {
    if (!w) return QString();
    if (qobject_cast<const vgrid::FlexGrid*>(w)) return QStringLiteral("VSFlexGrid");
    if (qobject_cast<const VbTreeCombo*>(w)) return QStringLiteral("ImageCombo");
    if (qobject_cast<const QComboBox*>(w)) return QStringLiteral("ComboBox");
    if (qobject_cast<const QDateTimeEdit*>(w)) return QStringLiteral("DTPicker");
    if (qobject_cast<const QCheckBox*>(w)) return QStringLiteral("CheckBox");
    if (qobject_cast<const QPushButton*>(w)) return QStringLiteral("CommandButton");
    if (qobject_cast<const VbPictureBox*>(w)) return QStringLiteral("PictureBox");
    if (qobject_cast<const VbUpDown*>(w)) return QStringLiteral("UpDown");
    if (qobject_cast<const QLineEdit*>(w) || qobject_cast<const QPlainTextEdit*>(w))
        return QStringLiteral("TextBox");
    if (qobject_cast<const QLabel*>(w)) return QStringLiteral("Label");
    return QString();
}

ControlItem::ControlItem(QObject* parent) : QObject(parent) {}

ControlItem::~ControlItem() = default;

// Gives null before Init and after the owner is gone, so callers test the result each time they
// fetch it.
ControlItems* ControlItem::Owner() const {
    return static_cast<ControlItems*>(m_owner.data());
}

void ControlItem::Init(QWidget* ctl, ControlItems* parnt) {
    key = ctl ? ctl->objectName() : QString();
    mCtrl = ctl;
    const QString type = CtrlTypeName(ctl);
    if (type == QLatin1String("Label")) {
        ControlType = CtrlType::Label;
    } else if (type == QLatin1String("TextBox")) {
        // IsMul must be set before Init is called. It decides which kind of text widget is
        // expected, and a multi-line field takes its key from the Tag property in place of the
        // object name.
        if (IsMul != 0) {
            key = ctl->property("Tag").toString();
            txtBoxMul = qobject_cast<QPlainTextEdit*>(ctl);
        } else {
            txtBox = qobject_cast<QLineEdit*>(ctl);
        }
        ControlType = CtrlType::TextBox;
    } else if (type == QLatin1String("ComboBox")) {
        // The type name only says the widget is some QComboBox; if it is not a VbComboBox, this
        // pointer is null although ControlType is set. That is why later methods still test the
        // typed pointers.
        cmbBox = qobject_cast<VbComboBox*>(ctl);
        ControlType = CtrlType::ComboBox;
    } else if (type == QLatin1String("DTPicker")) {
        dtp = qobject_cast<VbDatePicker*>(ctl);
        ControlType = CtrlType::DTPicker;
    } else if (type == QLatin1String("CheckBox")) {
        chkBox = qobject_cast<QCheckBox*>(ctl);
        ControlType = CtrlType::CheckBox;
    } else if (type == QLatin1String("CommandButton")) {
        cmdButton = qobject_cast<QPushButton*>(ctl);
        ControlType = CtrlType::CommandButton;
    } else if (type == QLatin1String("PictureBox")) {
        picBox = qobject_cast<VbPictureBox*>(ctl);
        ControlType = CtrlType::PictureBox;
    } else if (type == QLatin1String("UpDown")) {
        updDown = qobject_cast<VbUpDown*>(ctl);
        ControlType = CtrlType::UpDown;
    } else if (type == QLatin1String("VSFlexGrid")) {
        Grid = qobject_cast<vgrid::FlexGrid*>(ctl);
        ControlType = CtrlType::VSFlexGrid;
    } else if (type == QLatin1String("ImageCombo")) {
        cmbTree = qobject_cast<VbTreeCombo*>(ctl);
        ControlType = CtrlType::ImageCombo;
    }
    m_owner = parnt;
    // Must follow the assignments above: connectEvents wires whichever typed pointers are set and
    // would connect nothing before them.
    connectEvents();
    MarkClean();
}

void ControlItem::SetContainer(QWidget* frameP) {
    if (!mCtrl) return;
    // Qt hides a widget and moves it to the corner of its new parent on setParent, so the geometry
    // is saved and put back and the widget shown again. A control that was hidden before becomes
    // visible by this.
    const QRect g = mCtrl->geometry();
    mCtrl->setParent(frameP);
    mCtrl->setGeometry(g);
    mCtrl->show();
    mCtrl->raise();
}

// The single-line box if there is one, else the multi-line box, else null.
QWidget* ControlItem::textWidget() const {
    if (txtBox) return txtBox;
    return txtBoxMul;
}

QString ControlItem::Text() const {
    switch (ControlType) {
    case CtrlType::TextBox:
        if (txtBox) return txtBox->text();
        // Casts the general pointer and not txtBoxMul, so the text is found even if the widget was
        // set up while IsMul was 0.
        if (auto* m = qobject_cast<QPlainTextEdit*>(mCtrl.data())) return m->toPlainText();
        return QString();
    case CtrlType::ComboBox:
        return cmbBox ? cmbBox->currentText() : QString();
    case CtrlType::DTPicker:
        return dtp ? DateValueText(dtp->dateTime()) : QString();
    case CtrlType::CheckBox:
        return chkBox ? QString::number(CheckValue(chkBox)) : QString();
    case CtrlType::ImageCombo:
        return cmbTree ? cmbTree->currentText() : QString();
    default:
        return QString();
    }
}

void ControlItem::SetText(const QString& sVal) {
    switch (ControlType) {
    case CtrlType::TextBox:
        if (txtBox)
            txtBox->setText(sVal);
        else if (auto* m = qobject_cast<QPlainTextEdit*>(mCtrl.data()))
            m->setPlainText(sVal);
        break;
    case CtrlType::ComboBox:
        if (cmbBox) SetComboText(cmbBox, sVal);
        break;
    case CtrlType::DTPicker: {
        // Text that is not a date leaves the picker as it was, whereas SetValue raises an error in
        // that case.
        const QDateTime d = ParseDateValue(sVal);
        if (dtp && d.isValid()) dtp->setDateTime(d);
        break;
    }
    case CtrlType::CheckBox:
        if (chkBox) SetCheckValue(chkBox, VbInt16(VbVal(sVal)));
        break;
    case CtrlType::ImageCombo:
        if (cmbTree) SetComboText(cmbTree, sVal);
        break;
    default:
        break;
    }
}

bool ControlItem::Enabled() const {
    switch (ControlType) {
    case CtrlType::TextBox: {
        QWidget* w = textWidget();
        return w && w->isEnabled();
    }
    case CtrlType::ComboBox:
    case CtrlType::DTPicker:
    case CtrlType::CheckBox:
    case CtrlType::CommandButton:
    case CtrlType::ImageCombo:
        return mCtrl && mCtrl->isEnabled();
    // Labels, grids and the other kinds not listed report false whatever the state of their
    // widget.
    default:
        return false;
    }
}

void ControlItem::SetEnabled(bool b) {
    switch (ControlType) {
    case CtrlType::TextBox:
        if (QWidget* w = textWidget()) {
            // Text boxes and both combo kinds also change their background; date pickers, check
            // boxes and buttons are just switched.
            w->setEnabled(b);
            setBackground(w, b);
        }
        break;
    case CtrlType::ComboBox:
    case CtrlType::ImageCombo:
        if (mCtrl) {
            mCtrl->setEnabled(b);
            setBackground(mCtrl, b);
        }
        break;
    case CtrlType::DTPicker:
    case CtrlType::CheckBox:
    case CtrlType::CommandButton:
        if (mCtrl) mCtrl->setEnabled(b);
        break;
    default:
        break;
    }
}

bool ControlItem::Visible() const {
    switch (ControlType) {
    case CtrlType::TextBox: {
        QWidget* w = textWidget();
        // isHidden tells whether the widget itself was hidden. isVisible would also be false while
        // its window or page is not shown, and the field would wrongly count as invisible.
        return w && !w->isHidden();
    }
    case CtrlType::ComboBox:
    case CtrlType::DTPicker:
    case CtrlType::CheckBox:
    case CtrlType::ImageCombo:
        return mCtrl && !mCtrl->isHidden();
    default:
        return false;
    }
}

void ControlItem::SetVisible(bool b) {
    switch (ControlType) {
    case CtrlType::TextBox:
        if (txtBox) {
            txtBox->setVisible(b);
            setBackground(txtBox, b);
        } else if (txtBoxMul) {
            txtBoxMul->setVisible(b);
        }
        break;
    case CtrlType::ComboBox:
    case CtrlType::DTPicker:
    case CtrlType::CheckBox:
    case CtrlType::ImageCombo:
        if (mCtrl) mCtrl->setVisible(b);
        break;
    default:
        break;
    }
}

QVariant ControlItem::Value() const {
    switch (ControlType) {
    case CtrlType::TextBox:
        // A multi-line field has no single-line box: its text is its value.
        return txtBox ? txtBox->text() : Text();
    case CtrlType::DTPicker:
        return dtp ? QVariant(dtp->dateTime()) : QVariant();
    case CtrlType::CheckBox:
        return chkBox ? QVariant(CheckValue(chkBox)) : QVariant();
    case CtrlType::ImageCombo:
        // The value of a tree drop-down is the numeric key stored with the selected node, not its
        // caption; without a selection it is an invalid variant.
        if (cmbTree && cmbTree->currentIndex() >= 0)
            return VbVal(cmbTree->itemData(cmbTree->currentIndex(), mdlIndex::KeyRole).toString());
        return QVariant();
    // A plain combo box has no value here; its content is read through Text.
    default:
        return QVariant();
    }
}

void ControlItem::SetValue(const QVariant& v) {
    switch (ControlType) {
    case CtrlType::TextBox:
        if (txtBox)
            txtBox->setText(v.toString());
        else
            SetText(v.toString());
        break;
    case CtrlType::DTPicker:
        if (dtp) {
            // A plain date gets midnight as its time, and what is neither a date nor a date-time
            // is parsed from its text.
            const QDateTime d = v.metaType().id() == QMetaType::QDateTime ? v.toDateTime()
                                : v.metaType().id() == QMetaType::QDate   ? QDateTime(v.toDate(), QTime(0, 0))
                                                                          : ParseDateValue(v.toString());
            if (!d.isValid()) throw vb::VbError(vb::ErrNo::TypeMismatch, QStringLiteral("类型不匹配"));
            dtp->setDateTime(d);
        }
        break;
    case CtrlType::CheckBox:
        if (chkBox)
            SetCheckValue(chkBox, VbInt16(v.toString().trimmed().isEmpty() ? 0 : VbVal(v.toString())));
        break;
    // Neither combo kind is set here: SetText writes their text, and SetSelect picks a tree node
    // by its key.
    default:
        break;
    }
}

// Selects the first node whose key equals lVal and leaves the selection alone when none does. The
// result is an empty variant either way, so a caller cannot tell from it whether a node was found.
// A changed selection raises the click event as a user's choice would.
QVariant ControlItem::SetSelect(int lVal) {
    if (ControlType != CtrlType::ImageCombo || !cmbTree) return QVariant();
    const int count = cmbTree->count();
    for (int i = 0; i < count; ++i) {
        if (VbVal(cmbTree->itemData(i, mdlIndex::KeyRole).toString()) == lVal) {
            cmbTree->setCurrentIndex(i);
            break;
        }
    }
    return QVariant();
}

QVariant ControlItem::Tag() const {
    switch (ControlType) {
    case CtrlType::TextBox:
        // A multi-line field gives an invalid variant: its widget's Tag was used as the key in
        // Init. SetTag leaves that Tag alone in the same way.
        return txtBox ? QVariant(txtBox->property("Tag").toString()) : QVariant();
    case CtrlType::ComboBox:
    case CtrlType::DTPicker:
    case CtrlType::CheckBox:
    case CtrlType::ImageCombo:
        return mCtrl ? QVariant(mCtrl->property("Tag").toString()) : QVariant();
    case CtrlType::VSFlexGrid:
        return m_gridTag;
    default:
        return QVariant();
    }
}

void ControlItem::SetTag(const QVariant& v) {
    switch (ControlType) {
    case CtrlType::TextBox:
        if (txtBox) txtBox->setProperty("Tag", v.toString());
        break;
    case CtrlType::ComboBox:
    case CtrlType::DTPicker:
    case CtrlType::CheckBox:
    case CtrlType::ImageCombo:
        if (mCtrl) mCtrl->setProperty("Tag", v.toString());
        break;
    case CtrlType::VSFlexGrid:
        // A grid's tag is kept in this item as a number and not in the widget's property, so text
        // is converted first.
        m_gridTag = VbInt32(VbVal(v.toString()));
        break;
    default:
        break;
    }
}

void ControlItem::SetFocus() {
    if (ControlType == CtrlType::TextBox) {
        if (QWidget* w = textWidget()) w->setFocus();
    } else if (ControlType == CtrlType::ComboBox && cmbBox) {
        cmbBox->setFocus();
    } else if ((ControlType == CtrlType::DTPicker || ControlType == CtrlType::ImageCombo) && mCtrl) {
        mCtrl->setFocus();
    }
}

// Adds to Text the two kinds it returns nothing for: a grid gives its whole content as JSON, an
// up-down its number.
QString ControlItem::StateText() const {
    switch (ControlType) {
    case CtrlType::VSFlexGrid:
        return Grid ? mdlGridEx::GridToJSON(Grid) : QString();
    case CtrlType::UpDown:
        return updDown ? QString::number(updDown->Value()) : QString();
    default:
        return Text();
    }
}

void ControlItem::MoveStep(int lHeight) {
    if (!mCtrl) return;
    // Shifts the top by lHeight twips, upwards when it is negative; left, width and height are
    // passed back unchanged.
    PlaceTwips(mCtrl, TwipsLeft(mCtrl), TwipsTop(mCtrl) + lHeight, TwipsWidth(mCtrl), TwipsHeight(mCtrl));
}

// ---- events -----------------------------------------------------------------------------------

void ControlItem::connectEvents() {
    // Each change raises the field's own event first, then tells whether the value changed; a
    // multi-line box raises no event of its own (its rules live elsewhere) but still tells.
    // A handler may clear the form, and this item with it: checked before telling.
    auto changed = [this] {
        QPointer<ControlItem> self(this);
        if (ControlItems* o = Owner()) o->Notify_Change(this);
        if (self && Owner()) Owner()->Notify_Edit(this);
    };
    auto clicked = [this] {
        QPointer<ControlItem> self(this);
        if (ControlItems* o = Owner()) o->Notify_Click(this);
        if (self && Owner()) Owner()->Notify_Edit(this);
    };
    auto edited = [this] {
        if (ControlItems* o = Owner()) o->Notify_Edit(this);
    };
    if (txtBox) {
        // textChanged also fires when the program sets the text, so SetText and SetValue raise the
        // change event too if the text differs.
        connect(txtBox, &QLineEdit::textChanged, this, changed);
        txtBox->installEventFilter(this);
    }
    if (txtBoxMul) connect(txtBoxMul, &QPlainTextEdit::textChanged, this, edited);
    // The two combo kinds have different classes but the same wiring, so both are handled as
    // QComboBox.
    for (QComboBox* combo :
         {static_cast<QComboBox*>(cmbBox.data()), static_cast<QComboBox*>(cmbTree.data())}) {
        if (!combo) continue;
        // Fires just when the index really changes; choosing the current entry again raises
        // nothing.
        connect(combo, &QComboBox::currentIndexChanged, this, clicked);
        // Typing into an editable box need not change its index, so edited text is reported
        // separately.
        connect(combo, &QComboBox::editTextChanged, this, edited);
        combo->installEventFilter(this);
        // Only an edit line that exists now is watched; one created later by making the box
        // editable would have no filter.
        if (combo->lineEdit()) combo->lineEdit()->installEventFilter(this);
    }
    if (dtp) {
        connect(dtp, &QDateTimeEdit::dateTimeChanged, this, changed);
        // Raises the click alone, because a changed date is already reported through
        // dateTimeChanged.
        connect(dtp, &VbDatePicker::Clicked, this, [this] {
            if (ControlItems* o = Owner()) o->Notify_Click(this);
        });
    }
    if (chkBox) connect(chkBox, &QCheckBox::stateChanged, this, clicked);
    if (cmdButton)
        connect(cmdButton, &QPushButton::clicked, this, [this] {
            if (ControlItems* o = Owner()) o->Notify_Click(this);
        });
    if (updDown) {
        connect(updDown, &VbUpDown::Change, this, changed);
        connect(updDown, &VbUpDown::UpClick, this, [this] {
            if (ControlItems* o = Owner()) o->Notify_UpClick(this);
        });
        connect(updDown, &VbUpDown::DownClick, this, [this] {
            if (ControlItems* o = Owner()) o->Notify_DownClick(this);
        });
    }
    if (Grid) {
        connect(Grid, &vgrid::FlexGrid::AfterEdit, this, edited);
        // AfterEdit covers edited cells, while these report rows added or removed and a reset,
        // including those made by the program. They are tied to the model the grid has at this
        // moment.
        connect(Grid->model(), &QAbstractItemModel::rowsInserted, this, edited);
        connect(Grid->model(), &QAbstractItemModel::rowsRemoved, this, edited);
        connect(Grid->model(), &QAbstractItemModel::modelReset, this, edited);
    }
}

// A result of true keeps the event from the widget, false lets it through.
bool ControlItem::eventFilter(QObject* watched, QEvent* event) {
    ControlItems* owner = Owner();
    if (!owner) return false;
    const bool isText = txtBox && watched == txtBox;
    const bool isCombo = cmbBox && (watched == cmbBox || watched == cmbBox->lineEdit());
    const bool isTree = cmbTree && (watched == cmbTree || watched == cmbTree->lineEdit());
    switch (event->type()) {
    case QEvent::FocusIn:
        // A combo box and its edit line share one focus: raised once, for the box.
        if (isText || ((isCombo || isTree) && watched == mCtrl.data())) owner->Notify_GotFocus(this);
        return false;
    case QEvent::FocusOut: {
        if (!isText) return false;
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        // Opening a popup or switching to another window does not count as leaving the field, so
        // nothing is validated then.
        if (reason == Qt::PopupFocusReason || reason == Qt::ActiveWindowFocusReason) return false;
        bool cancel = false;
        owner->Notify_Validate(this, cancel);
        if (cancel) {
            QPointer<QLineEdit> box = txtBox;
            // Setting the focus at once would be overruled by the focus change still under way, so
            // it waits for the next turn of the event loop. The guarded pointer covers a box
            // deleted by then. A refused field raises no lost-focus event.
            QTimer::singleShot(0, box, [box] {
                if (box) box->setFocus(Qt::OtherFocusReason);
            });
            return false;
        }
        owner->Notify_LostFocus(this);
        return false;
    }
    case QEvent::KeyPress: {
        // m_inKey is set while a replaced key is being resent below; without this test that key
        // would come back through the filter and reach the handlers a second time.
        if (m_inKey || (!isText && !isCombo)) return false;
        // The edit line of a combo box passes its keys to the box: handle them once.
        if (isCombo && watched == cmbBox->lineEdit()) return false;
        auto* e = static_cast<QKeyEvent*>(event);
        if (isText) {
            int code = vgrid::VirtualKey(e), shift = vgrid::ShiftState(e->modifiers());
            owner->Notify_KeyDown(this, code, shift);
            // A handler swallows the key by setting its code to 0, and then no key-press event
            // follows.
            if (code == 0) return true;
        }
        int ascii = 0;
        if ((e->modifiers() & Qt::ControlModifier) && e->key() >= Qt::Key_A && e->key() <= Qt::Key_Z) {
            // A letter with Ctrl held is the control character it types (Ctrl+A is 1, Ctrl+V 22).
            ascii = e->key() - Qt::Key_A + 1;
        } else {
            const QString text = e->text();
            // Keys that type no single character, such as arrows and function keys, raise no
            // key-press event and go on to the widget; Tab is let through as well, so it still
            // moves the focus.
            if (text.size() != 1 || e->key() == Qt::Key_Tab || e->key() == Qt::Key_Backtab) return false;
            ascii = text.at(0).unicode();
        }
        // Kept to see afterwards whether the handler changed the character.
        const int typed = ascii;
        if (isCombo && CmbStyle == 1) ascii = 0; // a list-only box takes no typed character
        // Called for a list-only box too, with 0; if that stays 0 the key is swallowed.
        owner->Notify_KeyPress(this, ascii);
        if (ascii == 0) return true;
        // If a handler turns 97 ("a") into 65 ("A"), a new key event with the text "A" is sent and
        // the original one is swallowed.
        if (ascii != typed) {
            QKeyEvent changed(QEvent::KeyPress, e->key(), e->modifiers(), QString(QChar(ascii)));
            m_inKey = true;
            // sendEvent returns only after the event has been handled, so the flag covers exactly
            // that time and the event may live on the stack.
            QCoreApplication::sendEvent(watched, &changed);
            m_inKey = false;
            return true;
        }
        return false;
    }
    case QEvent::KeyRelease: {
        if (!isText) return false;
        auto* e = static_cast<QKeyEvent*>(event);
        // Local copies: what a handler does to them has no effect, and the key release goes on to
        // the box.
        int code = vgrid::VirtualKey(e), shift = vgrid::ShiftState(e->modifiers());
        owner->Notify_KeyUp(this, code, shift);
        return false;
    }
    default:
        return false;
    }
}
