/*
 * Builds and keeps the field controls that a window makes at run time. AddCtrl picks a maker by
 * control kind, moves the widget into the frame if there is one, and wraps it in a ControlItem,
 * kept in m_items for fields or m_labels for captions. SetForm has to come first, because makers
 * need the form both as parent and to check names. Multi-line boxes and grids are borrowed from
 * pools of the window's own controls, and Clear hands them back. Items report their widgets'
 * events through the Notify_ methods, which re-emit them as signals, with Edited held back while a
 * Quiet guard is open.
 */
#include "control_items.h"

#include "core/error_block.h"
#include "core/msg_box.h"
#include "field_widgets.h"
#include "platform/grid/flex_grid.h"
#include "platform/vb/vb_error.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMetaMethod>
#include <QPlainTextEdit>
#include <QPushButton>
#include <functional>
#include <limits>

using namespace mdlControl;

namespace {

// Sets a name clash apart from other VbErrors: AddCtrl shows a message and writes the log for this
// number alone.
constexpr int kNameTaken = 727;

// Element i of the window's control array of that name.
template <class W> W* arrayElement(QWidget* form, const char* name, int index) {
    // A widget without an Index property would convert to 0 and pass for element 0, hence the
    // isValid test before the comparison. Gives null when there is no form or no such element.
    if (!form) return nullptr;
    for (W* w : form->findChildren<W*>(QString::fromLatin1(name)))
        if (w->property("Index").isValid() && w->property("Index").toInt() == index) return w;
    return nullptr;
}

} // namespace

ControlItems::ControlItems(QObject* parent) : QObject(parent) {}

ControlItems::~ControlItems() = default;

// frameP may be null: controls then sit directly on the form and their names get no prefix. The
// frame's name goes into the names of controls made later, so set both before adding fields.
void ControlItems::SetForm(QWidget* frm, QWidget* frameP) {
    mForm = frm;
    m_frame = frameP;
}

QWidget* ControlItems::host() const {
    return m_frame ? m_frame.data() : mForm.data();
}

QString ControlItems::frameName() const {
    return m_frame ? m_frame->objectName() : QString();
}

void ControlItems::AddDTPickerMain() {
    // AddDTP gives null without a form or when the name is taken, so the result is tested before
    // use.
    m_dtpMain = AddDTP(QStringLiteral("dtPickMainEx"), QString(), 0, 0, 2000, 300, 0);
    if (m_dtpMain && mForm && m_dtpMain->parentWidget() != mForm) {
        // setParent hides a widget and moves it to the new parent's origin, so it is placed and
        // shown again.
        m_dtpMain->setParent(mForm);
        PlaceTwips(m_dtpMain, 0, 0, 2000, 300);
        m_dtpMain->show();
    }
}

void ControlItems::SetRemarkTextBox(QWidget* frmP, int lCount) {
    // The pool's size caps lCount, and a slot whose box is not found keeps what it held. Call this
    // before adding multi-line fields, since the makers only take boxes already in the pool.
    for (int i = 0; i < lCount && i < int(m_remarkPool.size()); ++i)
        if (auto* box = arrayElement<QPlainTextEdit>(frmP, "txtRemark", i)) {
            box->hide();
            m_remarkPool[i] = box;
        }
}

void ControlItems::SetGrid(QWidget* frmP, int lCount) {
    for (int i = 0; i < lCount && i < int(m_gridPool.size()); ++i)
        if (auto* grid = arrayElement<vgrid::FlexGrid>(frmP, "GridMain", i)) m_gridPool[i] = grid;
}

// An index inside the pool can still give null, when no box was found for that slot; only an index
// outside it throws.
QPlainTextEdit* ControlItems::txtRemark(int lIndex) const {
    if (lIndex < 0 || lIndex >= int(m_remarkPool.size()))
        throw vb::VbError(vb::ErrNo::SubscriptOutOfRange, QStringLiteral("下标越界"));
    return m_remarkPool[lIndex];
}

vgrid::FlexGrid* ControlItems::Grid(int lIndex) const {
    if (lIndex < 0 || lIndex >= int(m_gridPool.size()))
        throw vb::VbError(vb::ErrNo::SubscriptOutOfRange, QStringLiteral("下标越界"));
    // A grid is made on first request and stored, so later calls return the same one. Without a
    // maker an empty slot gives null.
    if (!m_gridPool[lIndex] && m_gridMaker) m_gridPool[lIndex] = m_gridMaker(lIndex);
    return m_gridPool[lIndex];
}

// ---- wrapping ----------------------------------------------------------------------------------

ControlItem* ControlItems::Add(QWidget* ctrl, const QString& sKey, const QString& sFieldName,
                               const QString& sCaption, int lNotNull, int IsMul, const QVariant& lDateType,
                               int lCmbStyle, int lControlTypeEx) {
    auto item = std::make_shared<ControlItem>();
    // IsMul must be set before Init, which reads it to wrap the control. The remaining settings
    // can follow.
    item->IsMul = IsMul;
    item->Init(ctrl, this);
    item->FieldName = sFieldName;
    item->NotNull = lNotNull;
    item->DateType = lDateType.toInt();
    item->Caption = sCaption;
    item->CmbStyle = lCmbStyle;
    item->ControlTypeEx = lControlTypeEx;
    // Init has filled item->key by now, so the test cannot come earlier. The key is passed as a
    // string, so it is matched as a name regardless of case, never as a position. On a clash the
    // item is dropped and the list stays as it was, but the widget itself is not removed.
    if (indexOf(m_items, item->key) >= 0)
        throw vb::VbError(457, QStringLiteral("此键已经与该集合的一个元素相关联"));
    m_items.push_back(item);
    return item.get();
}

// Captions go into a list of their own, so GetItem on a field name finds the editing control and
// GetLableItem finds its caption, though both carry the same FieldName.
ControlItem* ControlItems::AddEx(QWidget* ctrl, const QString& sKey, const QString& sFieldName) {
    auto item = std::make_shared<ControlItem>();
    item->Init(ctrl, this);
    item->FieldName = sFieldName;
    if (indexOf(m_labels, item->key) >= 0)
        throw vb::VbError(457, QStringLiteral("此键已经与该集合的一个元素相关联"));
    m_labels.push_back(item);
    return item.get();
}

// ---- creating -----------------------------------------------------------------------------------

QWidget* ControlItems::AddCtrl(int iCtrlType, const QString& sCode, const QString& sCaption, int lLeft,
                               int lTop, int lWidth, int lHeight, int IsMul, int lDataType, int lNotNull,
                               int lCmbStyle) {
    // The prefix lets two frames of one window use the same field code. With frame "fra1" and code
    // "Qty" a text box is named "fra1Qty", its label "lblfra1Qty" and its button "cmdfra1Qty".
    // Makers that add the frame name themselves are given the bare sCode.
    const QString key = frameName() + sCode;
    QWidget* ctl = nullptr;
    try {
        switch (iCtrlType) {
        case CtrlType::Label: {
            QString caption = sCaption;
            // Line breaks are taken out of a label's caption before the label is made.
            caption.remove(QLatin1Char('\n')).remove(QLatin1Char('\r'));
            ctl = AddLable(sCode, caption, lLeft, lTop, lWidth, lHeight);
            break;
        }
        case CtrlType::TextBox:
        case CtrlType::TextBoxEx:
            ctl = IsMul != 0
                      ? static_cast<QWidget*>(AddTextBoxMul(sCode, sCaption, lLeft, lTop, lWidth, lHeight))
                      : AddTextBox(key, sCaption, lLeft, lTop, lWidth, lHeight, 0);
            break;
        case CtrlType::ComboBox:
            ctl = AddComboBox(key, sCaption, lLeft, lTop, lWidth, lHeight, lCmbStyle);
            break;
        case CtrlType::DTPicker:
            // Only a required date (lNotNull 1) gets a real picker. An optional one is made as a
            // text box, which can be left empty, and with lNotNull 0 the Add call below marks it
            // with ControlTypeEx 2.
            ctl = lNotNull == 1
                      ? static_cast<QWidget*>(AddDTP(key, sCaption, lLeft, lTop, lWidth, lHeight, lDataType))
                      : AddTextBox(key, sCaption, lLeft, lTop, lWidth, lHeight, 0);
            break;
        case CtrlType::CheckBox:
            ctl = AddCheckBox(key, sCaption, lLeft, lTop, lWidth, lHeight);
            break;
        case CtrlType::CommandButton:
            ctl = AddCommandButton(key, sCaption, lLeft, lTop, lWidth, lHeight, 0);
            break;
        case CtrlType::PictureBox:
            ctl = AddPictureBox(sCode, sCaption, lLeft, lTop, lWidth, lHeight);
            break;
        case CtrlType::UpDown:
            ctl = AddUpDown(key, sCaption, lLeft, lTop, lWidth, lHeight, 0);
            break;
        case CtrlType::VSFlexGrid:
            ctl = AddGrid(key, sCaption, lLeft, lTop, lWidth, lHeight, 0);
            break;
        case CtrlType::ImageCombo:
            ctl = AddImageCombo(key, sCaption, lLeft, lTop, lWidth, lHeight);
            break;
        default:
            break;
        }
        // No item is made without a widget: an unknown kind, a used-up pool or a date picker whose
        // name is taken ends here without a message.
        if (!ctl) return nullptr;
        // Several makers use the form as parent, so their widgets are moved into the frame here.
        // The move hides the widget and resets its position, so it must be placed and shown again.
        if (m_frame && ctl->parentWidget() != m_frame) {
            ctl->setParent(m_frame);
            PlaceTwips(ctl, lLeft, lTop, lWidth, lHeight);
            ctl->show();
        }
        // Puts the new control on top of its siblings in the frame, which also matters for a
        // pooled control that was already there.
        if (m_frame) ctl->raise();
        if (iCtrlType == CtrlType::Label)
            AddEx(ctl, key, sCode);
        else
            Add(ctl, key, sCode, sCaption, lNotNull, IsMul, lDataType, lCmbStyle,
                iCtrlType == CtrlType::DTPicker && lNotNull == 0 ? 2 : 0);
    } catch (const vb::VbError& e) {
        // Any other VbError falls through to the last return, so the caller gets whatever ctl held
        // when the error was thrown: null if the maker failed, the widget if wrapping it did.
        if (e.Number() == kNameTaken) {
            MsgBox(QStringLiteral("设计产生了错误，请仔细检查错误，是否有重复字段设计") + e.Description(),
                   vbExclamation);
            mdlFile::WriteErrorLog(this, QStringLiteral("AddCtrl"), sCode, e.Description());
            return nullptr;
        }
    } catch (const std::exception&) {
    }
    return ctl;
}

// Must run before a widget is created, so that a clash leaves nothing half made. Names are
// compared with case. Without a NameBatch each call searches the form's whole widget tree; with
// one it is a set look-up.
void ControlItems::checkName(const QString& name) const {
    if (!mForm) throw vb::VbError(91, QStringLiteral("对象变量未设置"));
    const bool taken =
        m_takenNames ? m_takenNames->contains(name) : mForm->findChild<QWidget*>(name) != nullptr;
    if (taken) throw vb::VbError(kNameTaken, QStringLiteral("控件“%1”已经存在").arg(name));
    if (m_takenNames) m_takenNames->insert(name); // the control of that name is made next
}

// Collects the form's names once, so that adding many fields does not search the widget tree for
// each. Only the outermost batch builds the set; a nested one finds it present and leaves it
// alone. A control removed while a batch is open keeps its name taken until the batch ends.
ControlItems::NameBatch::NameBatch(ControlItems& items) : m_items(items), m_outer(!items.m_takenNames) {
    if (!m_outer || !items.mForm) return;
    items.m_takenNames = std::make_unique<QSet<QString>>();
    for (const QWidget* w : items.mForm->findChildren<QWidget*>())
        if (!w->objectName().isEmpty()) items.m_takenNames->insert(w->objectName());
}

ControlItems::NameBatch::~NameBatch() {
    // A nested batch must not drop the set, as the outer one is still using it.
    if (m_outer) m_items.m_takenNames.reset();
}

void ControlItems::place(QWidget* w, int lLeft, int lTop, int lWidth, int lHeight) {
    PlaceTwips(w, lLeft, lTop, lWidth, lHeight);
    // A child added to a window that is already visible stays hidden until it is shown.
    w->show();
}

QLabel* ControlItems::AddLable(const QString& sCode, const QString& strCaption, int lLeft, int lTop,
                               int lWidth, int lHeight) {
    const QString name = QStringLiteral("lbl") + frameName() + sCode;
    checkName(name);
    auto* w = new QLabel(strCaption, host());
    w->setObjectName(name);
    w->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    place(w, lLeft, lTop, lWidth, lHeight);
    return w;
}

VbPictureBox* ControlItems::AddPictureBox(const QString& sCode, const QString&, int lLeft, int lTop,
                                          int lWidth, int lHeight) {
    const QString name = QStringLiteral("pic") + frameName() + sCode;
    checkName(name);
    auto* w = new VbPictureBox(host());
    w->setObjectName(name);
    place(w, lLeft, lTop, lWidth, lHeight);
    return w;
}

VbTreeCombo* ControlItems::AddImageCombo(const QString& sCode, const QString&, int lLeft, int lTop,
                                         int lWidth, int lHeight) {
    const QString name = QStringLiteral("cmb") + frameName() + sCode;
    checkName(name);
    auto* w = new VbTreeCombo(host());
    w->setObjectName(name);
    w->setEditText(QString());
    place(w, lLeft, lTop, lWidth, lHeight);
    return w;
}

QWidget* ControlItems::AddTextBox(const QString& strCode, const QString& strCaption, int lLeft, int lTop,
                                  int lWidth, int lHeight, int IsMul) {
    if (IsMul != 0) {
        // m_remarkCount is the next free slot, and boxes are handed out in pool order. If two
        // slots are filled, the third multi-line field gets null.
        if (m_remarkCount >= int(m_remarkPool.size()) || !m_remarkPool[m_remarkCount]) return nullptr;
        QPlainTextEdit* box = m_remarkPool[m_remarkCount++];
        box->setProperty("Tag", strCode);
        place(box, lLeft, lTop, lWidth, lHeight);
        return box;
    }
    checkName(strCode);
    auto* w = new QLineEdit(mForm);
    w->setObjectName(strCode);
    place(w, lLeft, lTop, lWidth, lHeight);
    return w;
}

QPlainTextEdit* ControlItems::AddTextBoxMul(const QString& sCode, const QString&, int lLeft, int lTop,
                                            int lWidth, int lHeight) {
    if (m_remarkCount >= int(m_remarkPool.size()) || !m_remarkPool[m_remarkCount]) return nullptr;
    QPlainTextEdit* box = m_remarkPool[m_remarkCount];
    place(box, lLeft, lTop, lWidth, lHeight);
    // The Tag must be set before the box is wrapped: a pooled box keeps its own object name, and
    // its item takes the Tag as key.
    box->setProperty("Tag", sCode);
    ++m_remarkCount;
    return box;
}

vgrid::FlexGrid* ControlItems::AddGrid(const QString&, const QString&, int lLeft, int lTop, int lWidth,
                                       int lHeight, int) {
    // The window's own grids are looked up when none has been handed out since the start or the
    // last Clear. If element 0 is not among them, m_gridMaker is asked for one.
    if (m_gridCount == 0) SetGrid(mForm, 2);
    if (!m_gridPool[0] && m_gridMaker) m_gridPool[0] = m_gridMaker(0);
    vgrid::FlexGrid* grid = m_gridPool[0];
    if (!grid) return nullptr;
    place(grid, lLeft, lTop, lWidth, lHeight);
    ++m_gridCount;
    return grid;
}

QPushButton* ControlItems::AddCommandButton(const QString& strCode, const QString& strCaption, int lLeft,
                                            int lTop, int lWidth, int lHeight, int) {
    const QString name = QStringLiteral("cmd") + strCode;
    checkName(name);
    auto* w = new QPushButton(strCaption, mForm);
    w->setObjectName(name);
    w->setFocusPolicy(Qt::NoFocus); // a field's button is clicked, never tabbed through
    place(w, lLeft, lTop, lWidth, lHeight);
    return w;
}

VbUpDown* ControlItems::AddUpDown(const QString& strCode, const QString&, int lLeft, int lTop, int lWidth,
                                  int lHeight, int) {
    const QString name = QStringLiteral("upd") + strCode;
    checkName(name);
    auto* w = new VbUpDown(mForm);
    w->setObjectName(name);
    w->setMaximum(10000);
    place(w, lLeft, lTop, lWidth, lHeight);
    return w;
}

VbComboBox* ControlItems::AddComboBox(const QString& strCode, const QString&, int lLeft, int lTop, int lWidth,
                                      int lHeight, int) {
    checkName(strCode);
    auto* w = new VbComboBox(mForm);
    w->setObjectName(strCode);
    place(w, lLeft, lTop, lWidth, lHeight);
    return w;
}

QCheckBox* ControlItems::AddCheckBox(const QString& strCode, const QString& strCaption, int lLeft, int lTop,
                                     int lWidth, int lHeight) {
    checkName(strCode);
    auto* w = new QCheckBox(strCaption, mForm);
    w->setObjectName(strCode);
    place(w, lLeft, lTop, lWidth, lHeight);
    return w;
}

VbDatePicker* ControlItems::AddDTP(const QString& strCode, const QString&, int lLeft, int lTop, int lWidth,
                                   int lHeight, int lDataType) {
    // A missing form is swallowed here too, since checkName reports it with a VbError as well.
    try {
        checkName(strCode);
    } catch (const vb::VbError&) {
        return nullptr; // a taken name: no picker, no message
    }
    auto* w = new VbDatePicker(mForm);
    w->setObjectName(strCode);
    w->SetDataType(lDataType);
    // A date-only picker starts at midnight today, so no stray time of day gets into its value;
    // type 1 starts at the present moment.
    w->setDateTime(lDataType == 1 ? QDateTime::currentDateTime()
                                  : QDateTime(QDate::currentDate(), QTime(0, 0)));
    place(w, lLeft, lTop, lWidth, lHeight);
    return w;
}

// ---- removing -----------------------------------------------------------------------------------

bool ControlItems::isPooled(const QWidget* w) const {
    // Testing p first keeps an empty slot from matching a null w.
    for (const auto& p : m_remarkPool)
        if (p && p == w) return true;
    for (const auto& p : m_gridPool)
        if (p && p == w) return true;
    return false;
}

void ControlItems::removeControl(QWidget* w, bool pooled) {
    if (!w) return;
    // Pooled controls belong to the window and are used again, so they must not be deleted.
    // Clearing the Tag takes away the last field's key.
    if (pooled) {
        // The window's own control: hidden and emptied, left for the next form.
        w->hide();
        w->setProperty("Tag", QVariant());
        if (auto* box = qobject_cast<QPlainTextEdit*>(w)) box->clear();
        return;
    }
    w->hide();
    // Leaving the form at once frees the object name, so a field of the same code can be added
    // before the widget is really deleted. Deletion waits for the event loop because the call may
    // come from one of the widget's own events.
    w->setParent(nullptr);
    w->deleteLater();
}

// Widgets go before the items, since the items hold the only list of them used here.
void ControlItems::Clear() {
    for (const auto& item : m_items)
        removeControl(item->mCtrl, isPooled(item->mCtrl));
    for (const auto& item : m_labels)
        removeControl(item->mCtrl, isPooled(item->mCtrl));
    m_items.clear();
    m_labels.clear();
    // The pooled controls went back to their pools.
    m_remarkCount = 0;
    // A count of 0 makes the next AddGrid look up the window's grids again.
    m_gridCount = 0;
}

// A string is matched as a key, ignoring case; anything else is read as a position counted from 1.
// With three items, 2 gives index 1, while 0 and 4 give -1. The string "2" looks for a key "2",
// not for the second item.
int ControlItems::indexOf(const std::vector<std::shared_ptr<ControlItem>>& list, const QVariant& k) const {
    if (k.metaType().id() == QMetaType::QString) {
        const QString key = k.toString();
        for (size_t i = 0; i < list.size(); ++i)
            if (list[i]->key.compare(key, Qt::CaseInsensitive) == 0) return int(i);
        return -1;
    }
    bool ok = false;
    const int pos = k.toInt(&ok);
    return ok && pos >= 1 && pos <= int(list.size()) ? pos - 1 : -1;
}

// Takes the field's widget away together with its item. The pool counters stay as they are, so a
// pooled box given back this way is not handed out again before Clear.
void ControlItems::RemoveCtrl(const QVariant& vntIndexKey) {
    const int i = indexOf(m_items, vntIndexKey);
    if (i < 0) throw vb::VbError(5, QStringLiteral("无效的过程调用或参数"));
    removeControl(m_items[i]->mCtrl, isPooled(m_items[i]->mCtrl));
    m_items.erase(m_items.begin() + i);
}

// Drops the item only; the widget stays in the window, unlike with RemoveCtrl.
void ControlItems::Remove(const QVariant& vntIndexKey) {
    const int i = indexOf(m_items, vntIndexKey);
    if (i < 0) throw vb::VbError(5, QStringLiteral("无效的过程调用或参数"));
    m_items.erase(m_items.begin() + i);
}

// ---- look-ups -----------------------------------------------------------------------------------

ControlItem* ControlItems::Item(const QVariant& vntIndexKey) const {
    const int i = indexOf(m_items, vntIndexKey);
    return i < 0 ? nullptr : m_items[i].get();
}

// Compares with case, unlike Item: for a key "Qty", IsExist("qty") is false although Item("qty")
// finds it.
bool ControlItems::IsExist(const QString& sKey) const {
    for (const auto& item : m_items)
        if (item->key == sKey) return true;
    return false;
}

// Field names are compared without making lower-case copies: a save asks for many fields.
ControlItem* ControlItems::GetItem(const QString& sFieldName) const {
    // The first match in order of adding wins. A field and its button can share a field name, so
    // the field must be added first for this to return it.
    for (const auto& item : m_items)
        if (item->FieldName.compare(sFieldName, Qt::CaseInsensitive) == 0) return item.get();
    return nullptr;
}

ControlItem* ControlItems::GetLableItem(const QString& sFieldName) const {
    for (const auto& item : m_labels)
        if (item->FieldName.compare(sFieldName, Qt::CaseInsensitive) == 0) return item.get();
    return nullptr;
}

QWidget* ControlItems::GetItemCtrl(const QString& sFieldName) const {
    ControlItem* item = GetItem(sFieldName);
    if (!item) return nullptr;
    // Null can mean an unknown field or a kind not listed here, such as a grid or a picture box.
    switch (item->ControlType) {
    case CtrlType::TextBox:
        return item->txtBox;
    case CtrlType::ComboBox:
        return item->cmbBox;
    case CtrlType::DTPicker:
        return item->dtp;
    case CtrlType::CheckBox:
        return item->chkBox;
    default:
        return nullptr;
    }
}

// The vector is a copy, so it may be walked while fields are added or removed, but its pointers do
// not keep the items alive.
QVector<ControlItem*> ControlItems::Items() const {
    QVector<ControlItem*> out;
    for (const auto& item : m_items)
        out.append(item.get());
    return out;
}

QVector<ControlItem*> ControlItems::LabelItems() const {
    QVector<ControlItem*> out;
    for (const auto& item : m_labels)
        out.append(item.get());
    return out;
}

bool ControlItems::SetControlText(const QString& sFieldName, const QString& text) {
    ControlItem* item = GetItem(sFieldName);
    if (!item) return false;
    item->SetText(text);
    return true;
}

// ---- enabling, locking, clearing ----------------------------------------------------------------

void ControlItems::EnalbleAll(bool bEnable) {
    for (const auto& item : m_items)
        item->SetEnabled(bEnable);
    // Remembers the last setting for the whole form; EnalbleByField leaves it unchanged. Captions
    // are not touched.
    m_enabled = bEnable;
}

void ControlItems::EnalbleByField(const QString& strFieldList, bool bEnable) {
    if (strFieldList.isEmpty()) return;
    // "A|B|" splits into "A", "B" and an empty piece, and the first two are used. In "A|B" the B
    // would be passed over, and a single name without a bar does nothing. Unknown names are
    // skipped.
    const QStringList pieces = strFieldList.split(QLatin1Char('|'));
    // The piece after the last "|" is not a field: lists are written "A|B|".
    for (int i = 0; i + 1 < pieces.size(); ++i)
        if (ControlItem* item = GetItem(pieces[i])) item->SetEnabled(bEnable);
}

// Text and combo boxes are locked but stay enabled, while pickers, check boxes and buttons are
// disabled outright. Unlocking therefore enables those three kinds even if EnalbleAll had disabled
// them. Other kinds are left alone.
void ControlItems::LockAll(bool Block) {
    for (const auto& item : m_items) {
        switch (item->ControlType) {
        case CtrlType::TextBox:
            if (item->txtBox) item->txtBox->setReadOnly(Block);
            break;
        case CtrlType::ComboBox:
            if (item->cmbBox) item->cmbBox->SetLocked(Block);
            break;
        case CtrlType::DTPicker:
        case CtrlType::CheckBox:
        case CtrlType::CommandButton:
            if (item->mCtrl) item->mCtrl->setEnabled(!Block);
            break;
        default:
            break;
        }
    }
}

void ControlItems::ClearText() {
    clearTexts(true);
}

void ControlItems::ClearCombox() {
    clearTexts(false);
}

void ControlItems::clearTexts(bool textBoxesToo) {
    for (const auto& item : m_items) {
        if (item->ControlType != CtrlType::ComboBox &&
            !(textBoxesToo && item->ControlType == CtrlType::TextBox))
            continue;
        // A field that throws while being emptied must not stop the rest from being cleared.
        try {
            item->SetText(QString());
        } catch (...) {
        }
    }
}

// ---- placement ----------------------------------------------------------------------------------

void ControlItems::SetContainer(QWidget* frameP) {
    for (const auto& item : m_items)
        item->SetContainer(frameP);
}

void ControlItems::MoveStep(int lStep) {
    // The product is formed in 64 bits so that an overflow can be seen before the cast. The test
    // comes before the first move, so on an error nothing has moved. With a RowHeight of 300, a
    // step of -2 passes -600 to each item.
    const long long step = static_cast<long long>(RowHeight) * lStep;
    if (step < std::numeric_limits<int>::min() || step > std::numeric_limits<int>::max())
        throw vb::VbError(vb::ErrNo::Overflow, QStringLiteral("溢出"));
    for (const auto& item : m_items)
        item->MoveStep(int(step));
    for (const auto& item : m_labels)
        item->MoveStep(int(step));
}

// ---- event relays -------------------------------------------------------------------------------

void ControlItems::Notify_Change(ControlItem* item) {
    emit Change(item);
}
void ControlItems::Notify_Edit(ControlItem* item) {
    // The cheap tests come first because IsChanged builds the field's whole text, for a grid its
    // rows as JSON. Nothing is emitted when the value is back to what it was at the last
    // MarkClean.
    if (!item || m_quiet > 0 || !isSignalConnected(QMetaMethod::fromSignal(&ControlItems::Edited))) return;
    if (item->IsChanged()) emit Edited(item);
}

void ControlItems::MarkClean() {
    for (const auto& item : m_items)
        item->MarkClean();
}

bool ControlItems::IsChanged() const {
    for (const auto& item : m_items)
        if (item->IsChanged()) return true;
    return false;
}

// Guards are counted, so they may be nested; Edited stays silent until the last one is gone.
ControlItems::Quiet::Quiet(ControlItems& items, bool markClean) : m_items(&items), m_markClean(markClean) {
    ++items.m_quiet;
}

ControlItems::Quiet::~Quiet() {
    if (!m_items) return;
    // Only the guard that brings the count to 0 can mark the form clean, and only by its own flag.
    // An inner guard asking for it inside an outer one that does not has no effect.
    if (--m_items->m_quiet == 0 && m_markClean) m_items->MarkClean();
}

// Cancel is passed on for the handlers to change, so they must be connected directly; the same
// holds for the key and cell relays below.
void ControlItems::Notify_Validate(ControlItem* item, bool& Cancel) {
    emit Validate(item, Cancel);
}
void ControlItems::Notify_GotFocus(ControlItem* item) {
    // A list filled on entering the field is no change of its value; what the handlers left is.
    QPointer<ControlItem> held(item);
    {
        // The guard must end with this block, or the Notify_Edit after it would return at once.
        Quiet filling(*this);
        emit GotFocus(item);
    }
    // A handler may have removed the field, so the item is used again only if it still exists.
    if (held) Notify_Edit(item);
}
void ControlItems::Notify_LostFocus(ControlItem* item) {
    emit LostFocus(item);
}
void ControlItems::Notify_KeyDown(ControlItem* item, int& KeyCode, int& Shift) {
    emit KeyDown(item, KeyCode, Shift);
}
void ControlItems::Notify_KeyUp(ControlItem* item, int& KeyCode, int& Shift) {
    emit KeyUp(item, KeyCode, Shift);
}
void ControlItems::Notify_KeyPress(ControlItem* item, int& KeyAscii) {
    emit KeyPress(item, KeyAscii);
}
void ControlItems::Notify_UpClick(ControlItem* item) {
    emit UpClick(item);
}
void ControlItems::Notify_DownClick(ControlItem* item) {
    emit DownClick(item);
}
void ControlItems::Notify_CellButtonClick(ControlItem* item, int& Row, int& Col) {
    emit CellButtonClick(item, Row, Col);
}

void ControlItems::Notify_Click(ControlItem* item) {
    // Keeps the item alive while the handlers run, even when one of them clears the form.
    std::shared_ptr<ControlItem> hold;
    for (const auto& p : m_items)
        if (p.get() == item) hold = p;
    ErrorBlock(this, "Notify_Click", item ? item->FieldName : QString(), [&] {
        // A button captioned "X" clears the field that shares its FieldName. This relies on
        // GetItem returning the field and not the button, so the field must have been added before
        // it. A text box is emptied and a picker gets the no-date text.
        if (item->ControlType == CtrlType::CommandButton && item->cmdButton &&
            item->cmdButton->text() == QLatin1String("X")) {
            ControlItem* field = GetItem(item->FieldName);
            if (!field) throw vb::VbError(91, QStringLiteral("对象变量或 With 块变量未设置"));
            if (field->ControlType == CtrlType::TextBox)
                field->SetText(QString());
            else if (field->ControlType == CtrlType::DTPicker)
                field->SetValue(QString::fromLatin1(kNoDateText));
        }
        // Comes after the clearing, so the handlers already see the emptied field.
        emit Click(item);
    });
}

namespace mdlControl {
// The function may be kept longer than the collection: once that is gone, calls do nothing. An
// unknown field name is ignored too, as the result of SetControlText is not passed on.
std::function<void(const QString&, const QString&)> FieldTextSetter(ControlItems& items) {
    QPointer<ControlItems> p(&items);
    return [p](const QString& field, const QString& text) {
        if (p) p->SetControlText(field, text);
    };
}
} // namespace mdlControl
