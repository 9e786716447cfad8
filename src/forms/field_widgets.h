#pragma once
// The widgets behind the field controls where Qt's own lack a property the fields rely on: a combo
// box that can be locked, a date picker whose lowest date stands for "no date", a picture box that
// stretches its picture, a spinner that tells up from down, and the tree drop-down. Sizes of field
// controls are kept in twips in the properties vbLeft, vbTop, vbWidth and vbHeight; the pixels follow
// from the DPI of the widget's screen.
#include <QCalendarWidget>
#include <QComboBox>
#include <QDate>
#include <QDateTimeEdit>
#include <QLabel>
#include <QPointer>
#include <QToolButton>

namespace mdlControl {

// The date that stands for no date in date fields.
inline constexpr const char* kNoDateText = "1901-01-01";
QDate NoDate();

// Places a widget at a rectangle given in twips (kept on the widget) using its screen's DPI.
void PlaceTwips(QWidget* w, int left, int top, int width, int height);
// The rectangle in twips last given to PlaceTwips (vbLeft …); for a widget never placed so, its
// pixels converted.
int TwipsLeft(const QWidget* w);
int TwipsTop(const QWidget* w);
int TwipsWidth(const QWidget* w);
int TwipsHeight(const QWidget* w);
int TwipsToPx(const QWidget* w, int twips);
// Shrinks a caption's font, by half points down to three quarters of its size, until the text fits
// in widthTwips, so that a long caption is not cut off by the field placed after it.
void FitCaption(QLabel* label, int widthTwips);

// A combo box whose Locked state keeps its text and selection as they are while it stays enabled.
class VbComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit VbComboBox(QWidget* parent = nullptr);
    bool Locked() const { return m_locked; }
    void SetLocked(bool locked);
    // Adds items without changing the selection or the text (Qt would select the first item added).
    void AddItemKeep(const QString& text, const QVariant& data = QVariant());

protected:
    void showPopup() override;
    void keyPressEvent(QKeyEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;

private:
    bool m_locked = false;
};

// The tree drop-down: items indented by level, each keyed in mdlIndex::KeyRole ("12K").
class VbTreeCombo : public VbComboBox {
    Q_OBJECT
public:
    explicit VbTreeCombo(QWidget* parent = nullptr);
};

// A date picker: the marker date 1901-01-01 is its lowest value and shows as an empty field.
class VbDatePicker : public QDateTimeEdit {
    Q_OBJECT
public:
    explicit VbDatePicker(QWidget* parent = nullptr);
    // dataType 1: date and time "yyyy-MM-dd HH:mm:ss", else the date "yyyy-MM-dd".
    void SetDataType(int dataType);
    bool IsEmpty() const { return date() == NoDate(); }
    void Clear() { setDateTime(QDateTime(NoDate(), QTime(0, 0))); }
    // Drops the calendar down; nothing while hidden or read-only.
    void DropDown();

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void hideEvent(QHideEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

signals:
    void Clicked();

private:
    QPointer<QCalendarWidget> m_calendar;
    void prepareCalendar();
    // A key typed while the calendar is open: closes it and gives the key to the field.
    bool handOverTyping(QKeyEvent* e);
};

// A picture box: shows its picture stretched to its size.
class VbPictureBox : public QLabel {
    Q_OBJECT
public:
    explicit VbPictureBox(QWidget* parent = nullptr);
    void SetPicture(const QImage& image);
    const QImage& Picture() const { return m_image; }

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    QImage m_image;
    void refresh();
};

// The up/down spinner beside a field: two arrow buttons over a value from 0 to Max.
class VbUpDown : public QWidget {
    Q_OBJECT
public:
    explicit VbUpDown(QWidget* parent = nullptr);
    int Value() const { return m_value; }
    void SetValue(int v);
    void setMaximum(int max) { m_max = max; }
    // The step a click of an arrow stands for (1 unless set).
    int Increment() const { return m_increment; }
    void SetIncrement(int step) { m_increment = step; }
    // Steps up (positive) or down as the arrows do.
    void stepBy(int steps);

signals:
    void UpClick();
    void DownClick();
    void Change();

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    QToolButton* m_up;
    QToolButton* m_down;
    int m_value = 0;
    int m_max = 10000;
    int m_increment = 1;
};

} // namespace mdlControl
