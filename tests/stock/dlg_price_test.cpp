// The price dialog as a user meets it: boxes filled from a copy of the line, a number typed and
// the box left, OK and Cancel.
#include "app/sys_parms.h"
#include "core/app_info.h"
#include "core/msg_box.h"
#include "core/settings_store.h"
#include "support/user_store.h"
#include "stock/dlg_price.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Drives the price dialog by keyboard and mouse and checks how a number entered in one box changes
// the others. Each test sets up the line first, then calls open, which gives the dialog its own
// copy in mcMtl. Leaving a box after typing, or confirming with OK, applies the number to that
// copy, and the checks compare the boxes, the copy and the untouched line. Focus decides when a
// value is applied, so the dialog has to be the active window.
class DlgPriceTest : public testing::Test {
protected:
    QTemporaryDir dir;
    vrtest::UserStore userStore;
    std::unique_ptr<dlgPrice> dlg;
    clsMtl line;

    void SetUp() override {
        QDir(dir.path()).mkpath(QStringLiteral("Log"));
        mdlApp::SetAppPath(dir.path());
        mdlReg::ResetForTest();
        userStore.Use(dir.filePath(QStringLiteral("user.ini")));
        mdlReg::InitRegPath(QStringLiteral("SOFTWARE\\Test\\vrequip"), QStringLiteral("Postion"),
                            QStringLiteral("Setting"));
        // A global setting, like the application path and the registry store; TearDown puts them
        // back so that later tests do not inherit them.
        gParms.MoneyLen = 2;
        line.name = QStringLiteral("螺栓");
        line.Unit = QStringLiteral("个");
        line.Amount = 4;
        line.SetOriginPrice(100);
        line.Cess = 13;
    }
    void TearDown() override {
        // The dialog goes first, while the settings it was opened with still hold.
        dlg.reset();
        gParms.MoneyLen = 0;
        mdlReg::ResetForTest();
        mdlApp::SetAppPath(QString());
    }
    // May be called again in one test: the new dialog replaces the old one and copies the line as
    // it is now. The assertion leaves only this function, so callers wrap it in
    // ASSERT_NO_FATAL_FAILURE.
    void open() {
        dlg = std::make_unique<dlgPrice>();
        dlg->Init(line);
        dlg->show();
        QApplication::setActiveWindow(dlg.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(dlg.get()));
    }
    // Clicks into the box, replaces its text by typing, and leaves it with Tab.
    void typeAndLeave(QLineEdit* box, const QString& text) {
        // Focus first, then a real deletion and real key presses, so the box sees an edit by the
        // user and not a text set by code. The Tab at the end is what applies the value.
        box->setFocus();
        box->selectAll();
        QTest::keyClick(box, Qt::Key_Delete);
        QTest::keyClicks(box, text);
        QTest::keyClick(box, Qt::Key_Tab);
    }
    // The name must be that of an existing box; the result of the search is used without a check.
    QString text(const char* name) { return dlg->findChild<QLineEdit*>(QLatin1String(name))->text(); }
};

TEST_F(DlgPriceTest, OpensOnACopyWithItsBoxesFilledInFocusOrder) {
    ASSERT_NO_FATAL_FAILURE(open());
    EXPECT_EQ(dlg->windowTitle(), QStringLiteral("材料单价"));
    EXPECT_NE(dlg->mcMtl.get(), &line);
    // 2 is also the result after Cancel, 1 the result after OK, so a dialog that was never
    // confirmed counts as cancelled.
    EXPECT_EQ(dlg->mRet, 2);
    EXPECT_EQ(text("txtName"), QStringLiteral("螺栓"));
    EXPECT_EQ(text("txtUnit"), QStringLiteral("个"));
    EXPECT_EQ(text("txtAmount"), QStringLiteral("4"));
    EXPECT_EQ(text("txtCess"), QStringLiteral("13"));
    EXPECT_EQ(text("txtOriginPrice"), QStringLiteral("100"));
    EXPECT_EQ(text("txtAgio"), QStringLiteral("1"));
    EXPECT_EQ(text("txtCJPrice"), QStringLiteral("100"));
    // 100 plus 13 percent tax is 113; with an amount of 4 the sums are 400 without tax, 52 tax and
    // 452 together.
    EXPECT_EQ(text("txtPrice"), QStringLiteral("113"));
    EXPECT_EQ(text("txtHK"), QStringLiteral("400"));
    EXPECT_EQ(text("txtSumCess"), QStringLiteral("52"));
    EXPECT_EQ(text("txtSumP"), QStringLiteral("452"));
    EXPECT_TRUE(dlg->txtHK->isReadOnly());
    EXPECT_FALSE(dlg->txtAgio->isReadOnly());
    EXPECT_TRUE(dlg->cmdOK->isDefault());

    // Tab walks the boxes in the dialog's order, read-only ones included.
    QStringList walked;
    QWidget* w = QApplication::focusWidget();
    // Thirteen stops make one full round, from txtUnit to txtName; the loop ends early if nothing
    // has the focus.
    for (int i = 0; i < 13 && w; ++i) {
        walked << w->objectName();
        QTest::keyClick(w, Qt::Key_Tab);
        w = QApplication::focusWidget();
    }
    EXPECT_EQ(walked,
              (QStringList{"txtUnit", "txtAmount", "txtCess", "txtPrice", "txtOriginPrice", "txtAgio",
                           "txtCJPrice", "txtHK", "txtSumCess", "txtSumP", "cmdCancel", "cmdOK", "txtName"}));
    // Passing through a box applies nothing.
    EXPECT_DOUBLE_EQ(dlg->mcMtl->OriginPrice(), 100);
}

TEST_F(DlgPriceTest, LeavingABoxAppliesItsNumberThroughTheLinesRules) {
    ASSERT_NO_FATAL_FAILURE(open());
    typeAndLeave(dlg->txtAgio, QStringLiteral("0.9"));
    EXPECT_EQ(text("txtCJPrice"), QStringLiteral("90"));
    EXPECT_EQ(text("txtHK"), QStringLiteral("360"));
    // 100 × 0.9 gives 90, and 90 × 1.13 gives 101.7.
    EXPECT_EQ(text("txtPrice"), QStringLiteral("101.7"));

    typeAndLeave(dlg->txtCJPrice, QStringLiteral("80"));
    // A typed deal price keeps the origin price and moves the discount: 80 / 100 = 0.8.
    EXPECT_EQ(text("txtAgio"), QStringLiteral("0.8"));

    // A tax-inclusive price goes back to the deal price without the tax.
    typeAndLeave(dlg->txtPrice, QStringLiteral("56.5 yuan"));
    // Only the leading number of "56.5 yuan" counts: 56.5 / 1.13 = 50, and four pieces at 56.5
    // make 226.
    EXPECT_EQ(text("txtCJPrice"), QStringLiteral("50"));
    EXPECT_EQ(text("txtPrice"), QStringLiteral("56.5"));
    EXPECT_EQ(text("txtSumP"), QStringLiteral("226"));

    typeAndLeave(dlg->txtCJPrice, QStringLiteral("0"));
    // A deal price of zero takes the origin price to zero as well.
    EXPECT_EQ(text("txtOriginPrice"), QStringLiteral("0"));

    typeAndLeave(dlg->txtOriginPrice, QStringLiteral("abc"));
    // Text without a number ends as 0 and not as an error.
    EXPECT_EQ(text("txtOriginPrice"), QStringLiteral("0"));
    // None of it reached the caller's line.
    EXPECT_DOUBLE_EQ(line.CJPrice(), 100);
}

TEST_F(DlgPriceTest, TaxInclusivePriceWithoutQuantityAndARefusedTaxRate) {
    line.Amount = 0;
    line.YSFY = 30; // no quantity: no freight share
    ASSERT_NO_FATAL_FAILURE(open());
    typeAndLeave(dlg->txtPrice, QStringLiteral("226"));
    // 226 / 1.13 = 200; the freight of 30 plays no part, since there is no amount to spread it
    // over.
    EXPECT_EQ(text("txtCJPrice"), QStringLiteral("200"));

    // Has to exist before the typing, because the message comes up while the box is being left.
    MsgBoxCapture box(vbOK);
    typeAndLeave(dlg->txtCess, QStringLiteral("-100"));
    // The rate itself is accepted. It makes the factor 1 - 100 / 100 = 0, so it is the next
    // tax-inclusive price that cannot be divided back and is refused with one message.
    EXPECT_EQ(dlg->mcMtl->Cess, -100);
    typeAndLeave(dlg->txtPrice, QStringLiteral("50"));
    ASSERT_EQ(box.Count(), 1);
    EXPECT_TRUE(box.LastPrompt().contains(QStringLiteral("-100%")));
    EXPECT_DOUBLE_EQ(dlg->mcMtl->CJPrice(), 200); // unchanged, no infinity
    EXPECT_EQ(text("txtCJPrice"), QStringLiteral("200"));
}

TEST_F(DlgPriceTest, CancelLeavesTheLineAndOkTakesAValueStillBeingTyped) {
    ASSERT_NO_FATAL_FAILURE(open());
    typeAndLeave(dlg->txtAgio, QStringLiteral("0.5"));
    QTest::mouseClick(dlg->cmdCancel, Qt::LeftButton);
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_EQ(dlg->mRet, 2);
    // The discount of 0.5 had been applied to the copy when the box was left; Cancel drops it with
    // the copy.
    EXPECT_DOUBLE_EQ(line.Agio(), 1);
    EXPECT_DOUBLE_EQ(line.CJPrice(), 100);

    ASSERT_NO_FATAL_FAILURE(open());
    // Typed, not left: Enter confirms at once, and the value counts.
    dlg->txtAgio->setFocus();
    dlg->txtAgio->selectAll();
    QTest::keyClicks(dlg->txtAgio, QStringLiteral("0.75"));
    QTest::keyClick(dlg->txtAgio, Qt::Key_Return);
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_EQ(dlg->mRet, 1);
    // The typed 0.75 was taken before closing: 100 × 0.75 = 75.
    EXPECT_DOUBLE_EQ(dlg->mcMtl->CJPrice(), 75);

    // The same with the OK button's key, without the box losing the focus first.
    ASSERT_NO_FATAL_FAILURE(open());
    dlg->txtCJPrice->setFocus();
    dlg->txtCJPrice->selectAll();
    QTest::keyClicks(dlg->txtCJPrice, QStringLiteral("60"));
    // click() does not move the focus, so no leaving of the box applies the 60; OK has to take it
    // up itself.
    dlg->cmdOK->click();
    EXPECT_EQ(dlg->mRet, 1);
    // 60 / 100 = 0.6, while the caller's line below keeps its 100: even after OK the result is in
    // mcMtl only.
    EXPECT_DOUBLE_EQ(dlg->mcMtl->Agio(), 0.6);
    EXPECT_DOUBLE_EQ(line.CJPrice(), 100);
}

// The boxes show four decimals; passing through one must not round the line's own price.
TEST_F(DlgPriceTest, PassingThroughABoxKeepsTheFullPrice) {
    // Both values have more than four decimals, so applying the displayed text again would show up
    // as 12.3457 and 0.3333.
    line.SetOriginPrice(12.345678);
    line.SetAgio(0.333333);
    ASSERT_NO_FATAL_FAILURE(open());
    EXPECT_EQ(text("txtOriginPrice"), QStringLiteral("12.3457"));
    // One full round of the thirteen stops, so each box gets and loses the focus once without
    // typing.
    for (int i = 0; i < 13; ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    dlg->cmdOK->click();
    EXPECT_EQ(dlg->mRet, 1);
    // Compared with the full value; OK must not read the rounded text back either.
    EXPECT_DOUBLE_EQ(dlg->mcMtl->OriginPrice(), 12.345678);
    EXPECT_DOUBLE_EQ(dlg->mcMtl->Agio(), 0.333333);
    EXPECT_DOUBLE_EQ(dlg->mcMtl->CJPrice(), line.CJPrice());
}

} // namespace
