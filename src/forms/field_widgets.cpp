#include "field_widgets.h"

#include "data/tree_index.h"

#include <QCalendarWidget>
#include <QCompleter>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QWheelEvent>
#include <algorithm>

namespace mdlControl {

QDate NoDate() {
    return QDate(1901, 1, 1);
}

namespace {

int dpiOf(const QWidget* w) {
    const int dpi = w ? w->logicalDpiX() : 96;
    return dpi > 0 ? dpi : 96;
}

int twipsProperty(const QWidget* w, const char* name, int px) {
    const QVariant v = w->property(name);
    return v.isValid() ? v.toInt() : qRound(px * 1440.0 / dpiOf(w));
}

// Indents the tree drop-down's items by their level.
class IndentDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QStyleOptionViewItem o(option);
        o.rect.setLeft(o.rect.left() + 12 * std::max(0, index.data(mdlIndex::IndentRole).toInt() - 1));
        QStyledItemDelegate::paint(p, o, index);
    }
};

} // namespace

int TwipsToPx(const QWidget* w, int twips) {
    return qRound(twips * dpiOf(w) / 1440.0);
}

void FitCaption(QLabel* label, int widthTwips) {
    if (!label || label->text().isEmpty()) return;
    const int room = TwipsToPx(label, widthTwips);
    QFont font = label->font();
    const bool points = font.pointSizeF() > 0;
    const qreal size = points ? font.pointSizeF() : font.pixelSize();
    if (size <= 0) return;
    for (qreal s = size; s >= size * 0.75; s -= (points ? 0.5 : 1)) {
        if (points)
            font.setPointSizeF(s);
        else
            font.setPixelSize(int(s));
        if (QFontMetrics(font).horizontalAdvance(label->text()) <= room) {
            if (s != size) label->setFont(font);
            return;
        }
    }
    label->setFont(font); // the smallest tried: as much of the text as can be shown
}

void PlaceTwips(QWidget* w, int left, int top, int width, int height) {
    w->setProperty("vbLeft", left);
    w->setProperty("vbTop", top);
    w->setProperty("vbWidth", width);
    w->setProperty("vbHeight", height);
    w->setGeometry(TwipsToPx(w, left), TwipsToPx(w, top), std::max(0, TwipsToPx(w, width)),
                   std::max(0, TwipsToPx(w, height)));
}

int TwipsLeft(const QWidget* w) {
    return twipsProperty(w, "vbLeft", w->x());
}
int TwipsTop(const QWidget* w) {
    return twipsProperty(w, "vbTop", w->y());
}
int TwipsWidth(const QWidget* w) {
    return twipsProperty(w, "vbWidth", w->width());
}
int TwipsHeight(const QWidget* w) {
    return twipsProperty(w, "vbHeight", w->height());
}

// ---- combo boxes ------------------------------------------------------------------------------

namespace {
// Lent to each new combo box's line edit for the moment it is handed in; taken back at once.
QCompleter* comboPlaceholderCompleter() {
    static QPointer<QCompleter> shared;
    if (!shared) shared = new QCompleter(QCoreApplication::instance());
    return shared;
}
} // namespace

VbComboBox::VbComboBox(QWidget* parent) : QComboBox(parent) {
    // Editable through a line edit handed in: the drop-down list is then made when it first drops
    // down, not with every field of a window, and a line edit that has a completer gets none of
    // Qt's, which would be made only to be dropped below.
    auto* edit = new QLineEdit(this);
    edit->setPalette(palette());
    edit->setCompleter(comboPlaceholderCompleter());
    setLineEdit(edit);
    setInsertPolicy(QComboBox::NoInsert);
    // Entries are matched by the caller; Qt's completion would change the text while typing.
    setCompleter(nullptr);
}

void VbComboBox::SetLocked(bool locked) {
    m_locked = locked;
    if (lineEdit()) lineEdit()->setReadOnly(locked);
}

void VbComboBox::AddItemKeep(const QString& text, const QVariant& data) {
    const QSignalBlocker block(this);
    const int index = currentIndex();
    const QString shown = currentText();
    addItem(text, data);
    if (currentIndex() != index) setCurrentIndex(index);
    if (isEditable() && currentText() != shown) setEditText(shown);
}

void VbComboBox::showPopup() {
    if (!m_locked) QComboBox::showPopup();
}

void VbComboBox::keyPressEvent(QKeyEvent* e) {
    if (m_locked) {
        // Leaving the field still works.
        if (e->key() == Qt::Key_Tab || e->key() == Qt::Key_Backtab) QComboBox::keyPressEvent(e);
        return;
    }
    QComboBox::keyPressEvent(e);
}

void VbComboBox::wheelEvent(QWheelEvent* e) {
    if (m_locked) return;
    QComboBox::wheelEvent(e);
}

VbTreeCombo::VbTreeCombo(QWidget* parent) : VbComboBox(parent) {
    setItemDelegate(new IndentDelegate(this));
}

// ---- date picker ------------------------------------------------------------------------------

VbDatePicker::VbDatePicker(QWidget* parent) : QDateTimeEdit(parent) {
    setCalendarPopup(true);
    setMinimumDate(NoDate());
    // The marker date is the lowest value; it shows as an empty field.
    setSpecialValueText(QStringLiteral(" "));
    SetDataType(0);
    // Month and day names in the user interface's language, whatever the system's.
    const QLocale chinese(QLocale::Chinese, QLocale::China);
    setLocale(chinese);
}

// The calendar is made when it is first opened: a form of many date fields opens without building a
// calendar for each.
void VbDatePicker::prepareCalendar() {
    if (m_calendar) return;
    m_calendar = calendarWidget();
    if (!m_calendar) return;
    m_calendar->setLocale(QLocale(QLocale::Chinese, QLocale::China));
    m_calendar->installEventFilter(this);
    // Installed after the calendar's own typing box, so that typed keys come here first.
    if (QWidget* days = m_calendar->findChild<QWidget*>(QStringLiteral("qt_calendar_calendarview")))
        days->installEventFilter(this);
}

bool VbDatePicker::handOverTyping(QKeyEvent* e) {
    // Keys that type (digits, separators) belong to the field: the calendar's own typing box would
    // take them into its year and lose them. Navigation, Enter and Esc stay with the calendar.
    const QString typed = e->text();
    if (typed.size() != 1 || !typed.at(0).isPrint() || typed.at(0).isSpace()) return false;
    if (QWidget* popup = m_calendar ? m_calendar->window() : nullptr; popup && popup != window()) popup->hide();
    setFocus(Qt::PopupFocusReason);
    // The typed date replaces the shown one from its start.
    if (!IsEmpty()) setSelectedSection(QDateTimeEdit::YearSection);
    QKeyEvent copy(QEvent::KeyPress, e->key(), e->modifiers(), typed, e->isAutoRepeat(), ushort(e->count()));
    QCoreApplication::sendEvent(this, &copy);
    return true;
}

bool VbDatePicker::eventFilter(QObject* watched, QEvent* e) {
    // The only other object watched is the calendar's grid of days.
    if (e->type() == QEvent::KeyPress && watched != m_calendar && handOverTyping(static_cast<QKeyEvent*>(e)))
        return true;
    // An empty field's calendar opens at this month, not at the marker's January 1901.
    if (e->type() == QEvent::Show && watched == m_calendar && IsEmpty()) {
        const QDate today = QDate::currentDate();
        calendarWidget()->setCurrentPage(today.year(), today.month());
    }
    return QDateTimeEdit::eventFilter(watched, e);
}

void VbDatePicker::focusInEvent(QFocusEvent* e) {
    QDateTimeEdit::focusInEvent(e);
    // Entered by a click, the field takes a whole date typed from its start: the year is selected
    // once the click has placed the cursor.
    if (e->reason() == Qt::MouseFocusReason)
        QTimer::singleShot(0, this, [this] {
            if (hasFocus() && !IsEmpty()) setSelectedSection(QDateTimeEdit::YearSection);
        });
}

void VbDatePicker::DropDown() {
    if (!calendarPopup() || isReadOnly() || !isVisible()) return;
    prepareCalendar();
    // The calendar opens by the path a click on the arrow takes, which also places it under the field.
    QStyleOptionComboBox opt;
    opt.initFrom(this);
    opt.editable = true;
    opt.subControls = QStyle::SC_All;
    const QRect arrow = style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxArrow, this);
    if (arrow.isEmpty()) return;
    const QPointF at = arrow.center();
    QMouseEvent press(QEvent::MouseButtonPress, at, mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    // Straight to the base: a dropped calendar is no click on the field.
    QDateTimeEdit::mousePressEvent(&press);
}

void VbDatePicker::hideEvent(QHideEvent* e) {
    // A calendar left open over a field put away would pick into nothing.
    if (m_calendar && m_calendar->window() != window() && m_calendar->window()->isVisible())
        m_calendar->window()->hide();
    QDateTimeEdit::hideEvent(e);
}

void VbDatePicker::keyPressEvent(QKeyEvent* e) {
    prepareCalendar();
    // The first digit typed into an empty field starts a date: the field takes today's date with
    // its year selected, so that the typed year, month and day replace it section by section.
    if (IsEmpty() && !e->text().isEmpty() && e->text().at(0).isDigit()) {
        setDateTime(QDateTime(QDate::currentDate(), QTime(0, 0)));
        setSelectedSection(QDateTimeEdit::YearSection);
    }
    // A full section moves on by itself: the separator typed after it is the one already passed,
    // not a further step to the section after.
    if (QLineEdit* edit = lineEdit(); edit && e->text().size() == 1 && !e->text().at(0).isLetterOrNumber()) {
        const int at = edit->hasSelectedText() ? edit->selectionStart() : edit->cursorPosition();
        if (at > 0 && edit->text().at(at - 1) == e->text().at(0)) {
            e->accept();
            return;
        }
    }
    QDateTimeEdit::keyPressEvent(e);
}

void VbDatePicker::SetDataType(int dataType) {
    setDisplayFormat(dataType == 1 ? QStringLiteral("yyyy-MM-dd HH:mm:ss") : QStringLiteral("yyyy-MM-dd"));
}

void VbDatePicker::mousePressEvent(QMouseEvent* e) {
    prepareCalendar();
    QDateTimeEdit::mousePressEvent(e);
    if (e->button() == Qt::LeftButton) emit Clicked();
}

// ---- picture box ------------------------------------------------------------------------------

VbPictureBox::VbPictureBox(QWidget* parent) : QLabel(parent) {
    setFrameShape(QFrame::StyledPanel);
    setAlignment(Qt::AlignCenter);
}

void VbPictureBox::SetPicture(const QImage& image) {
    m_image = image;
    refresh();
}

void VbPictureBox::resizeEvent(QResizeEvent* e) {
    QLabel::resizeEvent(e);
    refresh();
}

void VbPictureBox::refresh() {
    if (m_image.isNull()) {
        clear();
        return;
    }
    setPixmap(QPixmap::fromImage(
        m_image.scaled(contentsRect().size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
}

// ---- spinner ----------------------------------------------------------------------------------

VbUpDown::VbUpDown(QWidget* parent)
    : QWidget(parent), m_up(new QToolButton(this)), m_down(new QToolButton(this)) {
    m_up->setArrowType(Qt::UpArrow);
    m_down->setArrowType(Qt::DownArrow);
    for (QToolButton* b : {m_up, m_down}) {
        b->setAutoRepeat(true);
        b->setFocusPolicy(Qt::NoFocus);
    }
    m_up->setObjectName(QStringLiteral("up"));
    m_down->setObjectName(QStringLiteral("down"));
    connect(m_up, &QToolButton::clicked, this, [this] { stepBy(1); });
    connect(m_down, &QToolButton::clicked, this, [this] { stepBy(-1); });
}

void VbUpDown::SetValue(int v) {
    v = std::clamp(v, 0, m_max);
    if (v == m_value) return;
    m_value = v;
    emit Change();
}

void VbUpDown::stepBy(int steps) {
    SetValue(m_value + steps);
    if (steps > 0) emit UpClick();
    if (steps < 0) emit DownClick();
}

void VbUpDown::resizeEvent(QResizeEvent*) {
    const int half = height() / 2;
    m_up->setGeometry(0, 0, width(), half);
    m_down->setGeometry(0, half, width(), height() - half);
}

} // namespace mdlControl
