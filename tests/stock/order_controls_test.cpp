// The order header in the order window's header field controls, offscreen, as a user meets them:
// an order loaded (value lists filled once, the member grade's discount), edited by typing and
// choosing, and saved back; each check refuses with its message and the focus on its control; the
// rules of receipts, transfers, stock changes and assemblies.
#include "core/msg_box.h"
#include "core/settings_store.h"
#include "support/user_store.h"
#include "forms/combo_lists.h"
#include "forms/control_item.h"
#include "forms/control_items.h"
#include "forms/field_widgets.h"
#include "order_fixture.h"
#include "stock/order_controls.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

namespace {

// One control for build() to create. The name goes to AddCtrl twice and is also the key item()
// looks it up by; a two-element entry such as {TextBox, "InCK"} leaves notNull at 0.
struct Field {
    int type;
    const char* name;
    int notNull = 0;
};

// The window the controls live in. As a member, items is destroyed before the QWidget base deletes
// the child widgets that are still left.
class OrderHost : public QWidget {
public:
    OrderHost() {
        setObjectName(QStringLiteral("dlgOrder"));
        resize(900, 600);
        items.SetForm(this);
    }
    ControlItems items;
};

class OrderControlsTest : public stocktest::OrderDbTest {
protected:
    vrtest::UserStore userStore;
    // Replaced by each build(), so a reference or pointer got from item() or combo() is dead once
    // a test builds its second window.
    std::unique_ptr<OrderHost> host;
    std::unique_ptr<MsgBoxCapture> boxes;

    void SetUp() override {
        OrderDbTest::SetUp();
        // A skip or fatal failure in the base SetUp returns from that function only, so it has to
        // be asked for here before the database is used.
        if (IsSkipped() || HasFatalFailure()) return;
        userStore.Use(dir.filePath(QStringLiteral("UserSettings.ini")));
        mdlReg::InitRegPath(QStringLiteral("Software\\VrTest"), QStringLiteral("Postion"),
                            QStringLiteral("Setting"));
        // Has to exist before the first save: expectRefused() reads the refusals from it.
        boxes = std::make_unique<MsgBoxCapture>();
        exec(QStringLiteral("Insert Into Pub_Vender (ID, Code, Name) Values (1, 'V01', '华东机械')"));
        exec(QStringLiteral("Insert Into Pub_Customer (ID, Code, Name) Values (1, 'C01', '北方电力')"));
        exec(QStringLiteral("Insert Into RS_Employee (ID, Code, Name) Values (1, 'E01', '王五')"));
        // Whatever kinds ObjID 72 already had are removed first, so the change type list holds
        // just these three: one with InOutType 1 and two with -1. The stock change test depends on
        // that split and on OrderNo for the order of the entries.
        exec(QStringLiteral("Delete From Pub_TypeDetail Where ObjID=72"));
        exec(
            QStringLiteral("Insert Into Pub_TypeDetail (ID, ObjID, Name, InOutType, OrderNo) Values "
                           "(9001, 72, '盘盈', 1, 1), (9002, 72, '报损', -1, 2), (9003, 72, '领用', -1, 3)"));
    }
    // Goes backwards through SetUp: the window with its controls is gone before the message
    // capture, the registry path and the base fixture's database are.
    void TearDown() override {
        host.reset();
        boxes.reset();
        mdlReg::ResetForTest();
        OrderDbTest::TearDown();
    }
    // Stacks the controls from the top, 320 apart at a height of 300 (0, 320, 640 and so on), so
    // they don't overlap and a mouse click reaches the intended box. The assertion inside ends
    // this helper alone, which is why callers wrap it in ASSERT_NO_FATAL_FAILURE.
    void build(std::initializer_list<Field> fields) {
        host = std::make_unique<OrderHost>();
        int top = 0;
        for (const Field& f : fields) {
            host->items.AddCtrl(f.type, QString::fromLatin1(f.name), QString::fromLatin1(f.name), 0, top,
                                2000, 300, 0, 0, f.notNull);
            top += 320;
        }
        host->show();
        // QApplication::focusWidget() returns null while no window of the application is active,
        // so without this the focus checks in expectRefused() could not pass.
        QApplication::setActiveWindow(host.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(host.get()));
    }
    // The name must be one that was passed to build(); the result of GetItem is dereferenced
    // straight away.
    ControlItem& item(const char* name) { return *host->items.GetItem(QString::fromLatin1(name)); }
    mdlControl::VbComboBox& combo(const char* name) { return *item(name).cmbBox; }
    QStringList entries(const char* name) {
        QStringList out;
        for (int i = 0; i < combo(name).count(); ++i)
            out << combo(name).itemText(i);
        return out;
    }
    // Clicks into the box and types the text over what it held.
    void type(const char* name, const QString& text) {
        QLineEdit* box = item(name).txtBox;
        QTest::mouseClick(box, Qt::LeftButton);
        box->selectAll();
        // A separate Delete is needed because an empty text types nothing: type("InCK", QString())
        // has to leave the box empty. The characters are then sent as key events, so the box's own
        // key handling and validator see them, which setText would bypass.
        QTest::keyClick(box, Qt::Key_Delete);
        if (!text.isEmpty()) QTest::keyClicks(box, text);
    }
    void choose(const char* name, const QString& entry) {
        mdlControl::VbComboBox& c = combo(name);
        // findText gives -1 for an unknown entry, and setCurrentIndex(-1) would quietly clear the
        // selection, so a missing entry stops the test here.
        const int i = c.findText(entry);
        ASSERT_GE(i, 0) << entry.toStdString();
        c.setCurrentIndex(i);
    }
    bool save(clsOrder& o) { return mdlJxc::SerialOrderControlsSave(&host->items, &o); }
    // The save is refused with the message and the focus lands on the widget.
    void expectRefused(clsOrder& o, const QString& message, QWidget* focus) {
        // Drops earlier messages, so the count of 1 below means that this one save spoke exactly
        // once.
        boxes->Clear();
        EXPECT_FALSE(save(o));
        ASSERT_EQ(boxes->Count(), 1);
        EXPECT_EQ(boxes->LastPrompt(), message);
        EXPECT_EQ(boxes->Messages().back().Icon(), int(vbExclamation));
        // A null focus is passed for the refusals about two equal warehouses or accounts; there
        // only the message is checked. The short wait lets the event loop run, so a queued focus
        // change has happened before it is read.
        if (focus) {
            QTest::qWait(1);
            EXPECT_EQ(QApplication::focusWidget(), focus) << message.toStdString();
        }
    }
};

TEST_P(OrderControlsTest, AReceiptLoadsEditsAndSavesItsHeader) {
    using namespace CtrlType;
    ASSERT_NO_FATAL_FAILURE(build({{TextBox, "Code"},
                                   {Label, "Remark"},
                                   {TextBox, "CustomerCode"},
                                   {TextBox, "Vender"},
                                   {ComboBox, "SKType"},
                                   {ComboBox, "JSType"},
                                   {TextBox, "TotalPrice"},
                                   {TextBox, "SFKTimeLimit"},
                                   {TextBox, "BillMan"},
                                   {DTPicker, "DHDate", 1},
                                   {TextBox, "InCK"},
                                   {ComboBox, "MemGrade"},
                                   {TextBox, "YHAgio"},
                                   {ComboBox, "EmpMan"}}));
    mdlSystem::LoadCmbList(&combo("MemGrade"), QStringLiteral("memgrade"));
    clsOrder o = header(31, QStringLiteral("RK001"), 12.5);
    // The number is the position in the list counted from 0: 2 shows the third entry, 预收冲应收, and
    // choosing the first one, 应收款, later saves as 0.
    o.SKType = 2;
    o.JSType = 1;
    o.Vender = QStringLiteral("华东机械");
    // A wrong code on purpose: the save has to replace it with V01, found through the vendor name
    // set above.
    o.CustomerCode = QStringLiteral("OLD");
    o.MemGrade = QStringLiteral("银卡会员");
    o.DHDate = QStringLiteral("2024-05-09");
    o.InCK = QStringLiteral("主仓");
    o.BillMan = QStringLiteral("录入人");
    mdlJxc::LoadOrderToCtrls(&host->items, &o);

    EXPECT_TRUE(item("Code").Text().isEmpty()); // the number never goes through the controls
    EXPECT_EQ(entries("SKType"), (QStringList{"应收款", "预收款", "预收冲应收", "应收转预收"}));
    EXPECT_TRUE(item("SKType").IsLoadList);
    EXPECT_EQ(combo("SKType").currentText(), QStringLiteral("预收冲应收"));
    EXPECT_EQ(combo("JSType").currentText(), QStringLiteral("现款结算"));
    EXPECT_EQ(item("TotalPrice").Text(), QStringLiteral("12.5"));
    EXPECT_EQ(item("BillMan").Text(), QStringLiteral("录入人"));
    EXPECT_EQ(item("DHDate").Text(), QStringLiteral("2024-05-09"));
    // The member grade sets the discount, shown and locked.
    EXPECT_EQ(o.Agio, 0.95);
    EXPECT_EQ(item("YHAgio").Text(), QStringLiteral("0.95"));
    EXPECT_FALSE(item("YHAgio").txtBox->isEnabled());
    EXPECT_FALSE(combo("MemGrade").isEnabled());
    // A second order into the same window keeps the lists it has.
    clsOrder other = header(31, QStringLiteral("RK002"));
    other.SKType = 7; // no such entry: the selection stays
    mdlJxc::LoadOrderToCtrls(&host->items, &other);
    EXPECT_EQ(combo("SKType").count(), 4);
    EXPECT_EQ(combo("SKType").currentText(), QStringLiteral("预收冲应收"));
    // Unlike the combo above, a text box follows the new order even when its value is empty: 主仓
    // from the first order is gone.
    EXPECT_TRUE(item("InCK").Text().isEmpty());

    // Back to the first order; the user edits and saves.
    mdlJxc::LoadOrderToCtrls(&host->items, &o);
    type("TotalPrice", QStringLiteral("99.5"));
    // Saved as 30; the trailing letter does not reach the order.
    type("SFKTimeLimit", QStringLiteral("30x"));
    // Typed in vain: the save stores 张三 whatever the box held.
    type("BillMan", QStringLiteral("someone"));
    ASSERT_NO_FATAL_FAILURE(choose("SKType", QStringLiteral("应收款")));
    // Sets the text without picking a list entry, so the save must find code E01 by the name, from
    // the employee added in SetUp.
    combo("EmpMan").setEditText(QStringLiteral("王五"));
    ASSERT_TRUE(save(o)) << boxes->LastPrompt().toStdString();
    EXPECT_EQ(o.TotalPrice, 99.5);
    EXPECT_EQ(o.SKType, 0);
    EXPECT_EQ(o.JSType, 1);
    EXPECT_EQ(o.JSTypeEx, QStringLiteral("现款结算"));
    EXPECT_EQ(o.CustomerCode, QStringLiteral("V01")); // the vendor after the code decides it
    EXPECT_EQ(o.SFKTimeLimit, 30);
    EXPECT_EQ(o.BillMan, QStringLiteral("张三"));
    EXPECT_EQ(o.DHDate, QStringLiteral("2024-05-09"));
    EXPECT_EQ(o.EmpCode, QStringLiteral("E01"));
    EXPECT_EQ(boxes->Count(), 0);
    // Text that is no number leaves the total as it was.
    type("TotalPrice", QStringLiteral("about 100"));
    ASSERT_TRUE(save(o));
    EXPECT_EQ(o.TotalPrice, 99.5);

    // Each check refuses with its message, the focus on its control.
    type("InCK", QString());
    expectRefused(o, QStringLiteral("请选择仓库！"), item("InCK").txtBox);
    // The warehouse is filled again so that the missing receipt type is the one thing left to
    // refuse.
    type("InCK", QStringLiteral("W0"));
    combo("SKType").setCurrentIndex(-1);
    expectRefused(o, QStringLiteral("请选择收款类型"), &combo("SKType"));
}

TEST_P(OrderControlsTest, ATransferAndABankTransferRefuseTheSameWarehouseOrAccount) {
    using namespace CtrlType;
    ASSERT_NO_FATAL_FAILURE(build({{TextBox, "InCK"}, {TextBox, "OutCK"}}));
    clsOrder o = header(57, QStringLiteral("DB001"));
    o.InCK = QStringLiteral("W1");
    o.OutCK = QStringLiteral("W1");
    mdlJxc::LoadOrderToCtrls(&host->items, &o);
    // The order object is filled with W1 on both sides and loaded, so the first save already meets
    // the clash without typing.
    expectRefused(o, QStringLiteral("调入仓库同调出仓库相同，请重新选择！"), nullptr);
    type("OutCK", QStringLiteral("W2"));
    EXPECT_TRUE(save(o));
    EXPECT_EQ(o.OutCK, QStringLiteral("W2"));

    // The second build() destroys the transfer's window; from here on item() finds the three bank
    // controls.
    ASSERT_NO_FATAL_FAILURE(build({{TextBox, "InAccount"}, {TextBox, "OutAccount"}, {ComboBox, "TKType"}}));
    clsOrder bank = header(62, QStringLiteral("YH001"));
    // With this type both accounts count. The steps below go through an empty receiving account,
    // then the same account twice, then two different ones, and the last is saved.
    bank.TKType = 1;
    mdlJxc::LoadOrderToCtrls(&host->items, &bank);
    expectRefused(bank, QStringLiteral("请选择收款帐户！"), item("InAccount").txtBox);
    type("InAccount", QStringLiteral("ICBC"));
    type("OutAccount", QStringLiteral("ICBC"));
    expectRefused(bank, QStringLiteral("转入帐户跟转出帐户不能相同，请重新选择！"), nullptr);
    type("OutAccount", QStringLiteral("CASH"));
    EXPECT_TRUE(save(bank));
    // Without a refund the accounts may stay empty.
    type("InAccount", QString());
    ASSERT_NO_FATAL_FAILURE(choose("TKType", QStringLiteral("冲抵往来")));
    // Set on the order as well as in the combo, so the save meets no refund whichever of the two
    // its check reads.
    bank.TKType = 0;
    EXPECT_TRUE(save(bank));
}

TEST_P(OrderControlsTest, AStockChangeKeepsAnIssuesWarehouseApartAndNeedsItsChangeType) {
    using namespace CtrlType;
    ASSERT_NO_FATAL_FAILURE(build({{TextBox, "InCK"}, {ComboBox, "ChangeType"}}));
    clsOrder o = header(55, QStringLiteral("BG001"));
    // Marks the order as an issue. Its window has just the InCK box, so the save moves the typed
    // warehouse to OutCK and leaves InCK empty, and loading shows OutCK in that same box.
    o.InOutType = -1;
    o.ChangeType = QStringLiteral("领用");
    mdlJxc::LoadOrderToCtrls(&host->items, &o);
    EXPECT_EQ(entries("ChangeType"), (QStringList{"报损", "领用"})); // the issues' change types only
    EXPECT_EQ(combo("ChangeType").currentText(), QStringLiteral("领用"));
    type("InCK", QStringLiteral("W1"));
    ASSERT_TRUE(save(o)) << boxes->LastPrompt().toStdString();
    EXPECT_TRUE(o.InCK.isEmpty());
    EXPECT_EQ(o.OutCK, QStringLiteral("W1"));
    EXPECT_EQ(o.ChangeType, QStringLiteral("领用"));
    // Emptied first, so the W1 seen after loading must come from the order's OutCK and not from
    // text left in the box.
    type("InCK", QString());
    mdlJxc::LoadOrderToCtrls(&host->items, &o);
    EXPECT_EQ(item("InCK").Text(), QStringLiteral("W1"));
    combo("ChangeType").setCurrentIndex(-1);
    expectRefused(o, QStringLiteral("请选择变动类型"), &combo("ChangeType"));
}

TEST_P(OrderControlsTest, AnAssemblyTakesOneWarehouseForBothSides) {
    using namespace CtrlType;
    ASSERT_NO_FATAL_FAILURE(build({{TextBox, "InCK"}, {TextBox, "OutCK"}, {ComboBox, "ZZCXType"}}));
    clsOrder o = header(58, QStringLiteral("ZZ001"));
    o.ZZCXType = 1;
    o.InCK = QStringLiteral("A");
    // Differs from InCK so that the overwrite shows: after the save both sides are A. Typing C
    // into InCK alone then gives C on both sides, although the OutCK box was not touched.
    o.OutCK = QStringLiteral("B");
    mdlJxc::LoadOrderToCtrls(&host->items, &o);
    EXPECT_EQ(combo("ZZCXType").currentText(), QStringLiteral("拆卸单"));
    ASSERT_TRUE(save(o));
    EXPECT_EQ(o.InCK, QStringLiteral("A"));
    EXPECT_EQ(o.OutCK, QStringLiteral("A"));
    EXPECT_EQ(o.ZZCXType, 1);
    ASSERT_NO_FATAL_FAILURE(choose("ZZCXType", QStringLiteral("组装单")));
    type("InCK", QStringLiteral("C"));
    ASSERT_TRUE(save(o));
    EXPECT_EQ(o.OutCK, QStringLiteral("C"));
    EXPECT_EQ(o.ZZCXType, 0);
    // Points exchange: the total is never kept.
    clsOrder points = header(47, QStringLiteral("JF001"), 40);
    // Saved through the assembly's window, which has no TotalPrice control, so the 0 in place of
    // 40 comes from the order kind and not from a box.
    EXPECT_TRUE(save(points));
    EXPECT_EQ(points.TotalPrice, 0);
    EXPECT_FALSE(mdlJxc::SerialOrderControlsSave(nullptr, &points));
}

// A TEST_P body runs only through an instantiation; this one has to follow the tests it serves.
VR_INSTANTIATE_DB_TEST(OrderControlsTest);

} // namespace
