// The year and month box as a user meets it: opens on the current year and month, takes the number
// each box begins with, refuses empty boxes, and counts as cancelled when closed any other way.
#include "app/window_placement.h"
#include "core/core_links.h"
#include "core/msg_box.h"
#include "core/settings_store.h"
#include "support/user_store.h"
#include "data/dlg_input_date.h"
#include "modal_script.h"
#include "support/program_dir.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using vrtest::ModalScript;

class DlgInputDateTest : public testing::Test {
protected:
    vrtest::TestProgramDir dir;
    vrtest::UserStore userStore;
    mdlLinks::KeepLinks<CoreLinks> keep{mdlLinks::Core()};
    MsgBoxCapture boxes;

    void SetUp() override {
        mdlReg::ResetForTest();
        userStore.Use(dir.filePath(QStringLiteral("user.ini")));
        mdlReg::InitRegPath(QStringLiteral("SOFTWARE\\Test\\vrequip"), QStringLiteral("Postion"),
                            QStringLiteral("Setting"));
        // a day in March
        mdlLinks::Core().now = [] { return QDateTime(QDate(2026, 3, 14), QTime(9, 0)); };
    }
    void TearDown() override {
        mdlReg::ResetForTest();
    }
    // Shows the box modally and lets act do what the user does.
    void run(dlgInputDate& dlg, std::function<void(dlgInputDate&)> act) {
        ModalScript script("dlgInputDate", [&](QWidget* w) { act(static_cast<dlgInputDate&>(*w)); });
        dlg.exec();
        EXPECT_EQ(script.shown, 1);
    }
    // Typed text; Chinese characters arrive as an input method commits them.
    static void type(QLineEdit* edit, const QString& text) {
        edit->clear();
        edit->insert(text);
    }
};

TEST_F(DlgInputDateTest, OpensOnTheCurrentMonthAndReturnsIt) {
    dlgInputDate dlg;
    dlg.Init();
    QStringList months;
    run(dlg, [&](dlgInputDate& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("时间选择"));
        EXPECT_EQ(d.txtYear->text(), "2026");
        EXPECT_EQ(d.cmbPeriod->currentText(), "3");
        for (int i = 0; i < d.cmbPeriod->count(); ++i)
            months << d.cmbPeriod->itemText(i);
        QTest::mouseClick(d.cmdOK, Qt::LeftButton);
    });
    EXPECT_EQ(months, (QStringList{"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12"}));
    EXPECT_EQ(dlg.Modal, 1);
    EXPECT_EQ(dlg.mlngYear, "2026");
    EXPECT_EQ(dlg.mlngMonth, "3");
}

// What the user leaves in the boxes and what the caller reads.
TEST_F(DlgInputDateTest, TheNumberEachBoxBeginsWith) {
    struct Case {
        QString year, month, wantYear, wantMonth;
    };
    const Case cases[] = {
        {"2025", " 7 ", "2025", "7"},
        {"2024", "7月", "2024", "7"},
        {" 1999年", "12", "1999", "12"},
        {"abc", "x", "0", "0"},
        {" ", " ", "0", "0"}, // only an empty box is refused
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.month.toStdString());
        dlgInputDate dlg;
        run(dlg, [&](dlgInputDate& d) {
            type(d.txtYear, c.year);
            d.cmbPeriod->setEditText(c.month);
            QTest::keyClick(d.txtYear, Qt::Key_Return);
        });
        EXPECT_EQ(dlg.Modal, 1);
        EXPECT_EQ(dlg.mlngYear, c.wantYear);
        EXPECT_EQ(dlg.mlngMonth, c.wantMonth);
    }
}

TEST_F(DlgInputDateTest, EmptyBoxesAreRefusedWithFocusOnThem) {
    struct Case {
        bool emptyYear;
        QString message;
    };
    for (const Case& c : {Case{true, "年份不能为空!"}, Case{false, "月份不能为空!"}}) {
        SCOPED_TRACE(c.message.toStdString());
        boxes.Clear();
        dlgInputDate dlg;
        bool open = false, focused = false;
        run(dlg, [&](dlgInputDate& d) {
            if (c.emptyYear)
                d.txtYear->clear();
            else
                d.cmbPeriod->setEditText(QString());
            QTest::mouseClick(d.cmdOK, Qt::LeftButton);
            open = d.isVisible();
            QApplication::setActiveWindow(&d);
            focused = d.focusWidget() == (c.emptyYear ? static_cast<QWidget*>(d.txtYear) : d.cmbPeriod);
            QTest::mouseClick(d.cmdCancel, Qt::LeftButton);
        });
        ASSERT_EQ(boxes.Count(), 1);
        EXPECT_EQ(boxes.LastPrompt(), c.message);
        EXPECT_EQ(boxes.Messages()[0].Icon(), vbExclamation);
        EXPECT_TRUE(open);
        EXPECT_TRUE(focused);
        EXPECT_EQ(dlg.Modal, 2);
    }
}

// The spinner counts from the current year; typing into the year box does not move it.
TEST_F(DlgInputDateTest, SpinnerStepsTheYear) {
    dlgInputDate dlg;
    dlg.SetCaption(QStringLiteral("选择折旧月份"));
    run(dlg, [&](dlgInputDate& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("选择折旧月份"));
        d.UpDownYear->stepUp();
        EXPECT_EQ(d.txtYear->text(), "2027");
        type(d.txtYear, QStringLiteral("1990"));
        d.UpDownYear->stepDown();
        EXPECT_EQ(d.txtYear->text(), "2026");
        QTest::mouseClick(d.cmdOK, Qt::LeftButton);
    });
    EXPECT_EQ(dlg.mlngYear, "2026");
}

// Cancel, Esc and the close box give 2, also after an earlier OK on the same box.
TEST_F(DlgInputDateTest, EveryOtherWayOutIsCancel) {
    dlgInputDate dlg;
    run(dlg, [](dlgInputDate& d) { QTest::mouseClick(d.cmdOK, Qt::LeftButton); });
    EXPECT_EQ(dlg.Modal, 1);
    run(dlg, [](dlgInputDate& d) { d.close(); });
    EXPECT_EQ(dlg.Modal, 2);
    run(dlg, [](dlgInputDate& d) { QTest::keyClick(&d, Qt::Key_Escape); });
    EXPECT_EQ(dlg.Modal, 2);
    run(dlg, [](dlgInputDate& d) { QTest::mouseClick(d.cmdCancel, Qt::LeftButton); });
    EXPECT_EQ(dlg.Modal, 2);
    // Enter presses the button that has the focus.
    run(dlg, [](dlgInputDate& d) {
        d.cmdCancel->setFocus();
        QTest::keyClick(d.cmdCancel, Qt::Key_Return);
    });
    EXPECT_EQ(dlg.Modal, 2);
}

} // namespace
