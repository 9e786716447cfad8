// A warehouse typed into an order's warehouse box that the warehouse list does not hold: the save
// refuses it by name and writes nothing, on both engines.
#include "order_life_fixture.h"

#include "forms/control_item.h"

#include <QApplication>
#include <QComboBox>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QTest>

namespace {

using ordertest::OrderLifeTest;

class OrderWarehouseTest : public OrderLifeTest {
protected:
    // The line edit a person types into for the header field.
    static QLineEdit* boxOf(dlgOrder& w, const char* field) {
        ControlItem* item = w.CtrlItems()->GetItem(QString::fromLatin1(field));
        if (!item) return nullptr;
        if (item->txtBox) return item->txtBox;
        if (item->cmbBox) return item->cmbBox->lineEdit();
        return item->mCtrl ? item->mCtrl->findChild<QLineEdit*>() : nullptr;
    }
    // Chinese comes through the input method; what was selected is replaced.
    static void typeChinese(QLineEdit* box, const QString& text) {
        QInputMethodEvent typed;
        typed.setCommitString(text);
        QApplication::sendEvent(box, &typed);
    }
    int written() {
        return count(QStringLiteral("Select Count(*) From JXC_IOCK")) +
               count(QStringLiteral("Select Count(*) From JXC_IOCKCJB")) +
               count(QStringLiteral("Select Count(*) From JXC_CKCJB"));
    }
};

TEST_P(OrderWarehouseTest, AWarehouseTypedOnAfterPickingOneIsRefusedByNameAndNothingIsWritten) {
    auto w = receipt({{"M1", 5}});
    ASSERT_TRUE(w);
    QLineEdit* box = boxOf(*w, "InCK");
    ASSERT_TRUE(box);
    // 配件仓库, a warehouse of the list, chosen; then more typed after it.
    box->setFocus();
    box->selectAll();
    typeChinese(box, QStringLiteral("配件仓库"));
    box->end(false);
    QTest::keyClicks(box, QStringLiteral("G-001"));
    ASSERT_EQ(fieldText(*w, "InCK"), QStringLiteral("配件仓库G-001"));
    boxes().Clear();
    ASSERT_NO_FATAL_FAILURE(clickSave(*w));
    EXPECT_EQ(said(), "仓库[配件仓库G-001]不存在，请从仓库列表中选择。");
    EXPECT_FALSE(w->IsSaved());
    EXPECT_EQ(written(), 0);
    // Put right, the same window saves.
    box->selectAll();
    typeChinese(box, QStringLiteral("成品库"));
    boxes().Clear();
    ASSERT_NO_FATAL_FAILURE(clickSave(*w));
    EXPECT_EQ(said(), "已经成功保存到数据库中!");
    EXPECT_EQ(count(QStringLiteral("Select Amount From JXC_CKCJB Where CKName='成品库' And CLCode='M1'")), 5);
}

// Every warehouse box of the stock kinds, and a warehouse removed from the list after the window
// read it: the save reads the list it checks against.
TEST_P(OrderWarehouseTest, EveryWarehouseBoxOfTheStockKindsIsCheckedAgainstTheStoredList) {
    exec(QStringLiteral("Insert Into JXC_CK (ID, Code, Name, OrderNo) Values (93, '93', '旧库', 3)"));
    // Stock to issue from, so the issues pass every other check.
    {
        auto in = receipt({{"M1", 50}});
        ASSERT_TRUE(in);
        ASSERT_TRUE(in->ProcSaveOrder(false));
        auto in2 = receipt({{"M1", 50}});
        ASSERT_TRUE(in2);
        setField(*in2, "InCK", QStringLiteral("成品库"));
        ASSERT_TRUE(in2->ProcSaveOrder(false));
    }
    const int before = written();
    const struct {
        long kind;
        const char* bad;   // the box typed into
        const char* other; // the other box of a transfer
        const char* name;  // what is typed
    } cases[] = {
        {31, "InCK", nullptr, "配件仓库G-001"},   // receipt
        {41, "OutCK", nullptr, "配件仓库G-001"},  // sale issue
        {51, "OutCK", nullptr, "配件仓库G-001"},  // materials issue
        {57, "InCK", "OutCK", "配件仓库G-001"},   // transfer, incoming
        {57, "OutCK", "InCK", "配件仓库G-001"},   // transfer, outgoing
        {31, "InCK", nullptr, "旧库"},       // in the window's list, gone before the save
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.kind) + " " + c.bad + " " + c.name);
        auto w = open(c.kind);
        ASSERT_TRUE(w);
        if (ControlItem* v = w->CtrlItems()->GetItem(QStringLiteral("Vender"))) v->SetText(QStringLiteral("供应商甲"));
        if (ControlItem* v = w->CtrlItems()->GetItem(QStringLiteral("Customer")))
            v->SetText(QStringLiteral("客户甲"));
        addLine(*w, QStringLiteral("M1"), 1);
        if (c.other) setField(*w, c.other, QStringLiteral("成品库"));
        QLineEdit* box = boxOf(*w, c.bad);
        ASSERT_TRUE(box) << "no box " << c.bad;
        box->setFocus();
        box->selectAll();
        typeChinese(box, QString::fromUtf8(c.name));
        ASSERT_EQ(fieldText(*w, c.bad).toStdString(), c.name);
        if (QString::fromUtf8(c.name) == QStringLiteral("旧库"))
            exec(QStringLiteral("Delete From JXC_CK Where Name='旧库'"));
        boxes().Clear();
        ASSERT_NO_FATAL_FAILURE(clickSave(*w));
        EXPECT_EQ(said(), std::string("仓库[") + c.name + "]不存在，请从仓库列表中选择。");
        EXPECT_FALSE(w->IsSaved());
        EXPECT_EQ(written(), before);
        w.reset();
    }
}

// A receipt or payment bill made from a stock order carries the order's warehouse, though it has no
// warehouse box and moves no stock: a warehouse removed from the list since stops neither its save
// nor its submission for approval.
TEST_P(OrderWarehouseTest, AMoneyBillCarryingAWarehouseRemovedFromTheListSavesAndIsSubmitted) {
    exec(QStringLiteral("Insert Into JXC_CK (ID, Code, Name, OrderNo) Values (93, '93', '旧库', 3)"));
    const struct {
        long kind;
        const char* partner;
        const char* saved;
    } cases[] = {{61, "Customer", "保存或修改单据成功！"},
                 {71, "Vender", "保存或修改单据成功！"},
                 {81, "Customer", "保存或修改单据成功！"}};
    int id = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        ++id;
        const QString code = QStringLiteral("SF%1").arg(id);
        storeHeader(c.kind, code, id);
        exec(
            QStringLiteral(
                "Update JXC_SFB Set InCK='旧库', OutCK='旧库', InAccount='现金', OutAccount='现金', %1='甲', "
                "TotalPrice=30, RealSFMoney=30 "
                "Where ID=?")
                .arg(QLatin1String(c.partner)),
            {id});
        exec(QStringLiteral(
                 "Insert Into JXC_SFDetail (ID, BillCode, BCSFMoney, FeeType, OrderNo) Values (?, ?, 30, "
                 "'货款', 1)"),
             {id, code});
        exec(QStringLiteral(
                 "Insert Into OA_FlowList (ID, DBID, Name, StepS, UserListPerm, OrderNo) Values (?, ?, ?, 1, "
                 "'[所有人]', ?)"),
             {900 + id, qlonglong(c.kind), QStringLiteral("收付款审批%1").arg(id), 900 + id});
        exec(QStringLiteral(
                 "Insert Into OA_FlowStep (ID, ObjID, StepNo, Name, AuthManList, OrderNo) Values (?, ?, 1, "
                 "'领导审批', 'Admin', 1)"),
             {900 + id, 900 + id});
    }
    exec(QStringLiteral("Delete From JXC_CK Where Name='旧库'"));
    id = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        const QString code = QStringLiteral("SF%1").arg(++id);
        auto w = open(c.kind, orderOf(c.kind, code));
        ASSERT_TRUE(w);
        setField(*w, "Remark", QStringLiteral("改过"));
        boxes().Clear();
        ASSERT_NO_FATAL_FAILURE(clickSave(*w));
        EXPECT_EQ(said(), c.saved);
        EXPECT_EQ(conn().Scalar(QStringLiteral("Select Remark From JXC_SFB Where Code=?"), {code}).toString(),
                  QStringLiteral("改过"));
        // Submitted for approval: the bill is stored again first.
        inputAnswers = {QStringLiteral("收付款审批%1").arg(id)};
        boxes().Clear();
        w->ToolButton(QStringLiteral("Auth"))->trigger();
        EXPECT_FALSE(said().find("不存在") != std::string::npos) << said();
        EXPECT_EQ(count(QStringLiteral("Select Count(*) From OA_AuthStep Where ObjID=?"), {id}), 1) << said();
        w.reset();
    }
}

// A price adjustment's lines are stored with the warehouse of its header but move no stock: a
// warehouse removed from the list since it was chosen stops neither its save nor its submission for
// approval, which stores it again.
TEST_P(OrderWarehouseTest, APriceAdjustmentOnAWarehouseRemovedFromTheListSavesAndIsSubmitted) {
    exec(QStringLiteral("Insert Into JXC_CK (ID, Code, Name, OrderNo) Values (93, '93', '旧库', 3)"));
    exec(QStringLiteral("Insert Into OA_FlowList (ID, DBID, Name, StepS, UserListPerm, OrderNo) Values (954, 54, "
                        "'调价审批', 1, '[所有人]', 954)"));
    exec(QStringLiteral("Insert Into OA_FlowStep (ID, ObjID, StepNo, Name, AuthManList, OrderNo) Values (954, "
                        "954, 1, '领导审批', 'Admin', 1)"));
    auto w = open(54);
    ASSERT_TRUE(w);
    setField(*w, "InCK", QStringLiteral("旧库"));
    addLine(*w, QStringLiteral("M1"), 1);
    exec(QStringLiteral("Delete From JXC_CK Where Name='旧库'"));
    boxes().Clear();
    ASSERT_NO_FATAL_FAILURE(clickSave(*w));
    EXPECT_EQ(said(), "已经成功保存到数据库中!");
    const QString code = w->txtCode->text();
    EXPECT_EQ(count(QStringLiteral("Select Count(*) From JXC_IOCKCJB Where BillCode=? And CKName='旧库' And "
                                   "CLCode='M1'"),
                    {code}),
              1);
    EXPECT_EQ(count(QStringLiteral("Select Count(*) From JXC_CKCJB")), 0);
    inputAnswers = {QStringLiteral("调价审批")};
    boxes().Clear();
    w->ToolButton(QStringLiteral("Auth"))->trigger();
    EXPECT_EQ(said().find("不存在"), std::string::npos) << said();
    const int id = count(QStringLiteral("Select ID From JXC_IOCK Where Code=?"), {code});
    EXPECT_EQ(count(QStringLiteral("Select Count(*) From OA_AuthStep Where ObjID=?"), {id}), 1) << said();
    EXPECT_EQ(count(QStringLiteral("Select Count(*) From JXC_IOCKCJB Where BillCode=? And CLCode='M1'"), {code}),
              1);
}

VR_INSTANTIATE_DB_TEST(OrderWarehouseTest);

} // namespace
