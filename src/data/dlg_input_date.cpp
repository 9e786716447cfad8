/*
 * Asks for a year and a month in a modal box that starts on the current date each time it opens.
 * showEvent runs Form_Load, which fills the controls and the result strings; OK then replaces
 * those strings with the numbers read from the boxes. done settles Modal and saves the window
 * position, so a caller must look at Modal before using the strings, which hold a date after
 * Cancel too.
 */
#include "data/dlg_input_date.h"
#include "app/window_placement.h"
#include "core/dates.h"
#include "core/msg_box.h"
#include "core/text_convert.h"
#include "platform/db/db_error.h"

#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QSpinBox>

namespace {

// The years the spinner reaches: every year the books are kept in.
constexpr int kFirstYear = 1900;
constexpr int kLastYear = 2100;

// Twips are 1440 to the inch, so at 96 dpi the frame's width of 5115 becomes 341 pixels.
int px(const QWidget* w, int twips) {
    return int(qRound64(twips * w->logicalDpiX() / 1440.0));
}

// The number the text begins with, as decimal text ("7月" gives 7, "abc" 0).
QString numberText(const QString& text) {
    // Fifteen significant digits keep a longer number such as 1234567 plain; the default of six
    // would write it with an exponent.
    return QString::number(mdlConvert::LeadingValue(text.trimmed()), 'g', 15);
}

} // namespace

dlgInputDate::dlgInputDate(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("dlgInputDate"));
    setWindowTitle(QStringLiteral("时间选择"));
    auto named = [](auto* w, const char* name) {
        w->setObjectName(QLatin1String(name));
        return w;
    };
    const auto place = [this](QWidget* w, int left, int top, int width, int height) {
        w->setGeometry(px(this, left), px(this, top), px(this, width), px(this, height));
    };
    frameSql = named(new QFrame(this), "frameSql");
    frameSql->setFrameShape(QFrame::NoFrame);
    lblYear = named(new QLabel(QStringLiteral("年份："), frameSql), "lblYear");
    txtYear = named(new QLineEdit(frameSql), "txtYear");
    UpDownYear = named(new QSpinBox(frameSql), "UpDownYear");
    // Limits the spinner alone; the result is read from txtYear, where a year can also be typed.
    UpDownYear->setRange(kFirstYear, kLastYear);
    lblPeriod = named(new QLabel(QStringLiteral("月份："), frameSql), "lblPeriod");
    cmbPeriod = named(new QComboBox(frameSql), "cmbPeriod");
    cmbPeriod->setEditable(true);
    cmbPeriod->setInsertPolicy(QComboBox::NoInsert);
    cmdOK = named(new QPushButton(QStringLiteral("确定(&Y)"), this), "cmdOK");
    cmdOK->setDefault(true);
    // Enter presses the button that has the focus, Cancel included.
    cmdCancel = named(new QPushButton(QStringLiteral("取消(&C)"), this), "cmdCancel");
    place(frameSql, 600, 240, 5115, 570);
    place(lblYear, 120, 120, 615, 300);
    place(txtYear, 720, 120, 615, 300);
    place(UpDownYear, 1440, 120, 255, 300);
    place(lblPeriod, 2040, 120, 735, 300);
    place(cmbPeriod, 3000, 120, 960, 300);
    place(cmdOK, 1560, 1200, 945, 330);
    place(cmdCancel, 3960, 1200, 945, 330);
    // wide enough for the arrows; the year itself is shown in txtYear
    UpDownYear->setMinimumWidth(px(this, 255));
    UpDownYear->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    resize(px(this, 6060), px(this, 1650));

    // the spinner counts from its own value; typing into the year box does not move it
    connect(UpDownYear, &QSpinBox::valueChanged, this,
            [this](int year) { txtYear->setText(QString::number(year)); });
    // Only the OK button checks the input; Cancel goes straight to done by way of reject.
    connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
    connect(cmdCancel, &QPushButton::clicked, this, [this] { reject(); });
}

// A spontaneous show event comes from the window system, for instance when the window is restored
// after being minimised. Loading again then would throw away what the user has entered.
void dlgInputDate::showEvent(QShowEvent* e) {
    if (!e->spontaneous()) Form_Load();
    QDialog::showEvent(e);
}

void dlgInputDate::Form_Load() {
    Modal = 2;
    cmbPeriod->clear();
    // Entry i holds month i + 1, which the index set below depends on: July is index 6.
    for (int m = 1; m <= 12; ++m)
        cmbPeriod->addItem(QString::number(m));
    const QDate today = mdlSystem::Today();
    mlngYear = QString::number(today.year());
    mlngMonth = QString::number(today.month());
    {
        // Keeps the spinner from writing to txtYear by itself; the year box is set explicitly
        // below. That is needed on a later opening as well, because setValue sends no signal when
        // the spinner already stands at this year, whatever was typed in the box.
        const QSignalBlocker block(UpDownYear);
        UpDownYear->setValue(today.year());
    }
    txtYear->setText(mlngYear);
    cmbPeriod->setCurrentIndex(today.month() - 1);
    if (!m_caption.isEmpty()) setWindowTitle(m_caption);
    vdb::SkipFailure([&] { mdlReg::LoadFormPos(*this); });
}

// An empty box brings a message and the focus and leaves the window open with Modal still 2. The
// strings are written only after both checks, so a refused OK does not alter them.
void dlgInputDate::cmdOK_Click() {
    // a box of blanks alone holds no number either
    if (txtYear->text().isEmpty()) {
        MsgBox(QStringLiteral("年份不能为空!"), vbExclamation);
        txtYear->setFocus();
        return;
    }
    if (cmbPeriod->currentText().isEmpty()) {
        MsgBox(QStringLiteral("月份不能为空!"), vbExclamation);
        cmbPeriod->setFocus();
        return;
    }
    mlngYear = numberText(txtYear->text());
    mlngMonth = numberText(cmbPeriod->currentText());
    Modal = 1;
    accept();
}

// Cancel and closing the window arrive here as a rejected result and set Modal to 2; cmdOK_Click
// has already set 1 before an accepted one.
void dlgInputDate::done(int r) {
    if (r != QDialog::Accepted) Modal = 2;
    vdb::SkipFailure([&] { mdlReg::SaveFormPos(*this); });
    QDialog::done(r);
}
