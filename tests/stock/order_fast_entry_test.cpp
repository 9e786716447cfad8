// Lines typed into a new receipt as fast as a person types them: a code, Enter, the quantity,
// Enter, the next code, with no pause for the window to catch up, until the grid needs a scroll bar.
// Every quantity typed is the one stored, on both engines.
#include "order_life_fixture.h"

#include "data/modal_script.h"

#include <QApplication>
#include <QScrollBar>
#include <QTest>

namespace {

using ordertest::OrderLifeTest;

class OrderFastEntryTest : public OrderLifeTest {
protected:
    // Each key, pressed and let go, goes where the keyboard focus is at that moment, with no events
    // run between keys: the keys a person typed while the window was busy, arriving together.
    static void typeFast(const QString& text) {
        for (const QChar ch : text) {
            QTest::keyPress(QApplication::focusWidget(), ch.toLatin1());
            QTest::keyRelease(QApplication::focusWidget(), ch.toLatin1());
        }
    }
    static void enter() {
        QTest::keyPress(QApplication::focusWidget(), Qt::Key_Return);
        QTest::keyRelease(QApplication::focusWidget(), Qt::Key_Return);
    }
};

TEST_P(OrderFastEntryTest, QuantitiesTypedFastWhileLinesAreAddedAreAllStored) {
    constexpr int kLines = 14; // more than the small window's grid shows
    for (int i = 4; i <= kLines; ++i) // M1 to M3 are the fixture's
        exec(QStringLiteral("Insert Into Pub_CJB (ID, Code, Name, SalePrice) Values (?, ?, ?, 1)"),
             {i, QStringLiteral("M%1").arg(i), QStringLiteral("货品%1").arg(i)});
    auto w = open(31);
    ASSERT_TRUE(w);
    setField(*w, "Vender", QStringLiteral("供应商甲"));
    setField(*w, "InCK", QStringLiteral("原料库"));
    w->resize(900, 520);
    QApplication::processEvents();
    vgrid::FlexGrid* g = w->grdPage;
    ASSERT_FALSE(g->verticalScrollBar()->isVisible());
    // Into the empty grid, and Insert for the first line.
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->viewport()->rect().center());
    QApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), g);
    QTest::keyClick(g, Qt::Key_Insert);
    QApplication::processEvents();
    ASSERT_EQ(g->Rows(), g->FixedRows() + 1);
    // A code the catalogue does not hold opens the code list: a failure here, closed so it cannot hang.
    vrtest::ModalScript codeList("popBillCode", [](QWidget* pop) { QTest::keyClick(pop, Qt::Key_Escape); });
    QStringList codes;
    QList<int> typed;
    for (int i = 0; i < kLines; ++i) {
        codes << QStringLiteral("M%1").arg(i + 1);
        typeFast(codes.last());
        enter();
        typed << i + 2;
        typeFast(QString::number(i + 2));
        enter();
    }
    QApplication::processEvents();
    EXPECT_EQ(codeList.shown, 0);
    EXPECT_TRUE(g->verticalScrollBar()->isVisible());
    QStringList shown = column(g, "Amount");
    shown.removeAll(QString());
    QStringList want;
    for (int n : typed) want << QString::number(n);
    EXPECT_EQ(shown.join(u' ').toStdString(), want.join(u' ').toStdString());
    boxes().Clear();
    ASSERT_NO_FATAL_FAILURE(clickSave(*w));
    EXPECT_EQ(said(), "已经成功保存到数据库中!");
    QStringList stored, storedCodes;
    auto rs = conn().OpenRecordsetP(QStringLiteral("Select CLCode, Amount From JXC_IOCKCJB Order By OrderNo"), {});
    for (; rs && !rs->EOF_(); rs->MoveNext()) {
        storedCodes << rs->Value(0).toString();
        stored << QString::number(rs->Value(1).toDouble());
    }
    EXPECT_EQ(storedCodes.join(u' ').toStdString(), codes.join(u' ').toStdString());
    EXPECT_EQ(stored.join(u' ').toStdString(), want.join(u' ').toStdString());
}

VR_INSTANTIATE_DB_TEST(OrderFastEntryTest);

} // namespace
