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
            if (!keyboard()) return;
            QTest::keyPress(QApplication::focusWidget(), ch.toLatin1());
            if (!keyboard()) return;
            QTest::keyRelease(QApplication::focusWidget(), ch.toLatin1());
        }
    }
    static void enter() {
        if (!keyboard()) return;
        QTest::keyPress(QApplication::focusWidget(), Qt::Key_Return);
        if (!keyboard()) return;
        QTest::keyRelease(QApplication::focusWidget(), Qt::Key_Return);
    }
    // A key typed while no widget has the keyboard goes nowhere.
    static bool keyboard() {
        if (QApplication::focusWidget()) return true;
        ADD_FAILURE() << "no widget has the keyboard";
        return false;
    }
    // Codes with a dash in them, and units, as a catalogue often has them.
    void dashedGoods() {
        exec(QStringLiteral("Insert Into Pub_CJB (ID, Code, Name, Unit, SalePrice) Values "
                            "(11, 'G-001', '螺栓', '个', 1), (13, 'G-003', '轴承', '套', 1)"));
    }
    // Lines typed as code, Enter, quantity, Enter; typed slowly, the window catches up after each key.
    static void typeLines(const QList<std::pair<QString, QString>>& lines, bool slowly) {
        for (const auto& [code, amount] : lines)
            for (const QString& text : {code, amount}) {
                for (const QChar ch : text) {
                    typeFast(ch);
                    if (slowly) QApplication::processEvents();
                }
                enter();
                if (slowly) QApplication::processEvents();
            }
        QApplication::processEvents();
    }
    // The window's 保存, then the stored lines as "code amount unit".
    QStringList savedLines(dlgOrder& w) {
        boxes().Clear();
        clickSave(w);
        EXPECT_EQ(said(), "已经成功保存到数据库中!");
        QStringList out;
        auto rs = conn().OpenRecordsetP(
            QStringLiteral("Select CLCode, Amount, Unit From JXC_IOCKCJB Order By OrderNo"), {});
        for (; rs && !rs->EOF_(); rs->MoveNext())
            out << QStringLiteral("%1 %2 %3")
                       .arg(rs->Value(0).toString(), QString::number(rs->Value(1).toDouble()),
                            rs->Value(2).toString());
        return out;
    }
    std::unique_ptr<dlgOrder> newReceipt() {
        auto w = open(31);
        if (!w) return w;
        setField(*w, "Vender", QStringLiteral("供应商甲"));
        setField(*w, "InCK", QStringLiteral("原料库"));
        w->resize(900, 520);
        QApplication::processEvents();
        return w;
    }
};

// A key typed into the empty grid adds no line; after Insert the first line is typed as every later
// line: the code starts the line, Enter goes on to its quantity, and a dash in a code is part of
// the code.
TEST_P(OrderFastEntryTest, AfterInsertTheFirstLineIsTypedAsEveryLine) {
    dashedGoods();
    vrtest::ModalScript codeList("popBillCode", [](QWidget* pop) { QTest::keyClick(pop, Qt::Key_Escape); });
    for (const bool slowly : {false, true}) {
        SCOPED_TRACE(slowly ? "typed slowly" : "typed fast");
        exec(QStringLiteral("Delete From JXC_IOCKCJB"));
        auto w = newReceipt();
        ASSERT_TRUE(w);
        vgrid::FlexGrid* g = w->grdPage;
        ASSERT_EQ(g->Rows(), g->FixedRows());
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->viewport()->rect().center());
        QApplication::processEvents();
        ASSERT_EQ(QApplication::focusWidget(), g);
        QTest::keyClick(g, Qt::Key_G);
        QApplication::processEvents();
        ASSERT_EQ(g->Rows(), g->FixedRows());
        QTest::keyClick(g, Qt::Key_Insert);
        QApplication::processEvents();
        ASSERT_EQ(g->Rows(), g->FixedRows() + 1);
        typeLines(
            {{QStringLiteral("G-001"), QStringLiteral("7")}, {QStringLiteral("G-003"), QStringLiteral("2")}},
            slowly);
        EXPECT_EQ(codeList.shown, 0);
        EXPECT_EQ(savedLines(*w).join(u'|').toStdString(), "G-001 7 个|G-003 2 套");
    }
}

// The line toolbar's + gives the new line the keyboard: the code typed next goes into the line, not
// into the header box the user was in.
TEST_P(OrderFastEntryTest, ALineAddedByPlusTakesTheKeys) {
    dashedGoods();
    vrtest::ModalScript codeList("popBillCode", [](QWidget* pop) { QTest::keyClick(pop, Qt::Key_Escape); });
    auto w = newReceipt();
    ASSERT_TRUE(w);
    ControlItem* store = w->CtrlItems()->GetItem(QStringLiteral("InCK"));
    ASSERT_TRUE(store && store->cmbBox);
    store->cmbBox->setFocus(Qt::MouseFocusReason);
    QApplication::processEvents();
    QAction* plus = w->PropButton(QStringLiteral("Add"));
    ASSERT_TRUE(plus && w->tbrProp->widgetForAction(plus));
    QTest::mouseClick(w->tbrProp->widgetForAction(plus), Qt::LeftButton);
    QApplication::processEvents();
    typeLines({{QStringLiteral("G-003"), QStringLiteral("5")}}, false);
    EXPECT_EQ(fieldText(*w, "InCK").toStdString(), "原料库");
    EXPECT_EQ(codeList.shown, 0);
    EXPECT_EQ(savedLines(*w).join(u'|').toStdString(), "G-003 5 套");
}

// A stock take's lines, the first one added by Insert, are typed code, Enter, the counted quantity,
// Enter. Each line keeps its goods, shows the warehouse's stock on hand as its book quantity and
// the difference from the count, and is stored so.
TEST_P(OrderFastEntryTest, AStockTakesLinesAreTypedCodeEnterCountEnter) {
    {
        auto in = receipt({{"M1", 3}, {"M2", 2}});
        ASSERT_TRUE(in);
        ASSERT_TRUE(in->ProcSaveOrder(false)) << said();
    }
    vrtest::ModalScript codeList("popBillCode", [](QWidget* pop) { QTest::keyClick(pop, Qt::Key_Escape); });
    auto w = open(56);
    ASSERT_TRUE(w);
    setField(*w, "InCK", QStringLiteral("原料库"));
    w->resize(900, 520);
    QApplication::processEvents();
    vgrid::FlexGrid* g = w->grdPage;
    ASSERT_EQ(g->Rows(), g->FixedRows());
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->viewport()->rect().center());
    QApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), g);
    QTest::keyClick(g, Qt::Key_Insert);
    QApplication::processEvents();
    typeLines({{QStringLiteral("M1"), QStringLiteral("5")}, {QStringLiteral("M2"), QStringLiteral("1")}}, true);
    EXPECT_EQ(codeList.shown, 0);
    const auto shown = [&](const char* key) {
        QStringList c = column(g, key);
        while (!c.isEmpty() && c.last().isEmpty()) c.removeLast();
        return c.join(u' ').toStdString();
    };
    EXPECT_EQ(shown("CLCode"), "M1 M2");
    EXPECT_EQ(shown("QMAmount"), "3 2"); // 账面数量: the stock on hand
    EXPECT_EQ(shown("PDAmount"), "5 1");  // 盘点数量
    EXPECT_EQ(shown("KCAmount"), "2 -1"); // 盈亏数量
    const QString code = w->txtCode->text();
    boxes().Clear();
    ASSERT_NO_FATAL_FAILURE(clickSave(*w));
    EXPECT_EQ(said(), "已经成功保存到数据库中!");
    QStringList stored;
    auto rs = conn().OpenRecordsetP(
        QStringLiteral("Select CLCode, PDAmount, Amount From JXC_IOCKCJB Where BillCode=? Order By OrderNo"), {code});
    for (; rs && !rs->EOF_(); rs->MoveNext())
        stored << QStringLiteral("%1 %2 %3")
                      .arg(rs->Value(0).toString(), QString::number(rs->Value(1).toDouble()),
                           QString::number(rs->Value(2).toDouble()));
    EXPECT_EQ(stored.join(u'|').toStdString(), "M1 5 2|M2 1 -1");

    // A code the catalogue does not hold, typed over the first line's, leaves the line without goods:
    // the save refuses it and the stored line keeps its goods.
    g->SetRow(g->FixedRows());
    g->SetCol(g->ColIndex(QStringLiteral("CLCode")));
    g->setFocus();
    typeLines({{QStringLiteral("X9"), QString()}}, true);
    EXPECT_EQ(column(g, "CLCode").value(0), QString());
    boxes().Clear();
    ASSERT_NO_FATAL_FAILURE(clickSave(*w));
    EXPECT_EQ(said(), "商品[货品1]没有编码,请输入编码或者删除！");
    EXPECT_EQ(count(QStringLiteral("Select Count(*) From JXC_IOCKCJB Where BillCode=? And CLCode='M1'"), {code}), 1);
    EXPECT_EQ(count(QStringLiteral("Select Count(*) From JXC_IOCKCJB Where BillCode=? And CLCode=''"), {code}), 0);
}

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
