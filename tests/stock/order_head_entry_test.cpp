// The order window's header as a user meets it: Enter in a field, the partner look-ups and their
// choice list, choices in list fields, the "..." pickers and what a pick fills in, the date picker
// and the spinners, on both engines.
#include "../data/modal_script.h"
#include "forms/field_widgets.h"
#include "order_form_fixture.h"
#include "stock/order_form/order_head.h"

#include <QDateTimeEdit>
#include <QLineEdit>
#include <QPushButton>

namespace {

using ordertest::OrderFormTest;
// Fixture for the header tests. Partners and goods are not seeded on setup: a test that needs them
// calls seedPartners, and it adds its extra header fields with addFields before it opens the
// window.
class OrderHeadTest : public OrderFormTest {
protected:
    // The names tie the tables together. 华东机械 is customer K01 and member H001, 华北电力 is customer
    // K03 and member H002, so a member's code can lead to the customer of the same name. Renaming
    // one side alone breaks the expected K01. The doubled quote in K02 is one apostrophe in the
    // stored name.
    void seedPartners() {
        exec(QStringLiteral(
            "Insert Into Pub_Customer (ID, Code, Name, GroupID, LinkMan, Phone, CorpAddress) Values "
            "(1, 'K01', '华东机械', 0, '王工', '021-1', '上海路1号'), "
            "(2, 'K02', 'O''Brien贸易', 0, '欧', '022-2', '天津路2号'), "
            "(3, 'K03', '华北电力', 0, '李工', '010-3', '北京路3号')"));
        exec(QStringLiteral("Insert Into Pub_Vender (ID, Code, Name, GroupID, LinkMan, CorpAddress) Values "
                            "(1, 'V01', '东方轴承', 0, '赵', '沈阳路1号')"));
        // The codes M1 and M2 are the ones addLines puts on the order, so the lines there have
        // goods behind them.
        exec(QStringLiteral(
            "Insert Into Pub_CJB (ID, Code, CLCode, Name, AgioFlag, SalePrice) Values (801, 'M1', 'M1', 'M1', 1, 10), "
            "(802, 'M2', 'M2', 'M2', 1, 10)"));
        // H001 has a discount of 0.8 and H002 an empty one. The empty text is the case that has to
        // end as a discount of 1 and not of 0.
        exec(QStringLiteral("Insert Into Member (ID, Code, Name, YHAgio, GroupID) Values "
                            "(1, 'H001', '华东机械', '0.8', 0), (2, 'H002', '华北电力', '', 0)"));
    }
};

// Adds header fields to the layout of a kind (text boxes unless a style is given).
void addFields(Vollex11Conn& cfg, long kind, std::initializer_list<std::pair<const char*, int>> fields) {
    // Kind 41 starts at ID 4150 and row 10, away from low IDs such as 4104 that the layout already
    // has. A second call for the same kind would start at 4150 again, so a test names all its
    // fields in one call.
    int id = int(kind) * 100 + 50, row = 10;
    for (const auto& [code, style] : fields)
        ASSERT_TRUE(cfg.ExecuteP(
            QStringLiteral("Insert Into OrderField (ID, GridType, OrderType, ObjID, Row, Col, Code, "
                           "Title, Field, Style, RowCount, ColCount, HasButton, CmbStyle, IsLocked, "
                           "NotNull, DataFormat, DataType) Values (?, ?, ?, ?, ?, 2, ?, ?, ?, ?, 1, 1, "
                           "0, 0, 0, 0, 0, 0)"),
            {id++, qlonglong(kind), qlonglong(kind), qlonglong(kind), row++, QString::fromLatin1(code),
             QString::fromLatin1(code), QStringLiteral("@") + QString::fromLatin1(code), style}))
            << cfg.LastError().toStdString();
}

ControlItem* field(dlgOrder& w, const char* name) {
    return w.CtrlItems()->GetItem(QString::fromLatin1(name));
}

// Types the text into the field's box and presses Enter there, as a user does.
void enter(dlgOrder& w, const char* name, const QString& text) {
    // The text is put in whole, without key strokes, so Return is the only key the field sees. The
    // focus is set first because the tests then check which widget it moved on to.
    ControlItem* item = field(w, name);
    ASSERT_TRUE(item && item->txtBox) << name;
    item->txtBox->setFocus();
    item->txtBox->setText(text);
    QTest::keyClick(item->txtBox, Qt::Key_Return);
}

// The widget Tab reaches from w (w's own inner parts are passed over).
QWidget* nextTabStop(QWidget* w) {
    QWidget* n = w->nextInFocusChain();
    // The focus chain is a ring. The walk stops at the first visible, enabled widget that takes
    // Tab and is not inside w. When nothing else qualifies it comes back round to w and returns
    // that, so it cannot loop for ever.
    while (n != w && !(n->isVisible() && n->isEnabled() && (n->focusPolicy() & Qt::TabFocus) && !w->isAncestorOf(n)))
        n = n->nextInFocusChain();
    return n;
}

// Two goods lines on the order, each with its object.
void addLines(dlgOrder& w) {
    // Each line is 2 pieces at 10, so its sum is not zero and a discount wrongly taken as 0 would
    // show in the sums. The AgioFlag of 1 matches the seeded goods, and the discount checks rely
    // on both lines following the header.
    for (const char* code : {"M1", "M2"}) {
        clsMtl line;
        line.Code = QString::fromLatin1(code);
        line.name = line.Code;
        line.Amount = 2;
        line.SalePrice = line.CostPrice = 10; // the window prices a picked line by its kind
        line.SetOriginPrice(10);
        line.UpdatePrice(10);
        line.AgioFlag = 1;
        w.InsertMtl(line);
    }
}

// One window runs through all the cases, so their order matters: each starts from what the one
// before left. The YHMoney case, for example, expects the discount of 1 that member H002 set.
TEST_P(OrderHeadTest, EnterInEachFieldAppliesItsRuleAndMovesOn) {
    addFields(
        cfg(), 41,
        {{"CustomerCode", 0}, {"RealSFMoney", 0}, {"BeginDate", 0}, {"RemainTimes", 0}, {"YHMoney", 0}});
    seedPartners();
    auto w = open(41);
    ASSERT_TRUE(w);
    w->activateWindow();
    // Without an active window Qt reports no focus widget, and the focus check after each Enter
    // could not pass.
    QApplication::setActiveWindow(w.get());
    addLines(*w);
    // Reads the grid anew at each call, so a check sees the cells as they are after its Enter.
    const auto cells = [&](const char* key) { return column(w->grdPage, key); };
    struct Case {
        const char* field;
        QString typed;
        std::function<void()> check;
    } cases[] = {
        {"Cess", "13",
         [&] {
             // Two values because addLines put two lines on the order: the rate typed in the
             // header goes to each of them.
             EXPECT_EQ(cells("Cess"), QStringList({"13", "13"}));
         }},
        {"Agio", "0.9",
         [&] {
             EXPECT_DOUBLE_EQ(w->Order()->Agio, 0.9);
             EXPECT_EQ(cells("Agio"), QStringList({"0.9", "0.9"}));
         }},
        {"CustomerCode", "H001",
         [&] {
             EXPECT_EQ(w->Order()->Customer, "华东机械");
             EXPECT_EQ(fieldText(*w, "Customer"), "华东机械");
             EXPECT_DOUBLE_EQ(w->Order()->Agio, 0.8);
             EXPECT_EQ(w->Order()->CustomerCode, "K01"); // the customer of that name
         }},
        // A member without a discount of its own pays full price: the lines keep their sums.
        {"CustomerCode", "H002",
         [&] {
             // The empty discount of H002 also has to replace the 0.8 that H001 left on the order
             // and its lines.
             EXPECT_DOUBLE_EQ(w->Order()->Agio, 1);
             EXPECT_EQ(cells("Agio"), QStringList({"1", "1"}));
             EXPECT_NE(cells("SumP"), QStringList({"0", "0"}));
         }},
        {"RealSFMoney", "88.5", [&] { EXPECT_DOUBLE_EQ(w->Order()->RealSFMoney, 88.5); }},
        {"BeginDate", "2024-05-07 10:00:00",
         [&] { EXPECT_EQ(fieldText(*w, "RemainTimes"), "2024-05-07 10:28:48"); }},
        {"BeginDate", "2024-02-30", [&] { EXPECT_EQ(fieldText(*w, "RemainTimes"), "2024-05-07 10:28:48"); }},
        // A discount amount, never the lines' discount rate.
        {"YHMoney", "5",
         [&] {
             // The 5 stays an amount on the order. The rate is still the 1 from member H002, on
             // the order and on both lines.
             EXPECT_DOUBLE_EQ(w->Order()->YHMoney(), 5);
             EXPECT_DOUBLE_EQ(w->Order()->Agio, 1);
             EXPECT_EQ(cells("Agio"), QStringList({"1", "1"}));
         }},
    };
    // The second BeginDate, 2024-02-30, is no real day. RemainTimes is expected to keep the value
    // the valid date gave, and the focus still moves on.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " " + c.typed.toStdString());
        ControlItem* item = field(*w, c.field);
        ASSERT_TRUE(item);
        // Worked out before Enter, so the expected target comes from the window as the user found
        // it and not from anything the field's rule changed.
        QWidget* next = nextTabStop(item->txtBox);
        enter(*w, c.field, c.typed);
        c.check();
        EXPECT_EQ(QApplication::focusWidget(), next);
        EXPECT_TRUE(w->IsChanged());
    }
    // None of the cases may raise a message, not even the impossible date.
    EXPECT_EQ(boxes().Count(), 0) << boxes().LastPrompt().toStdString();
    // An unknown member code is reported and leaves the partner alone: the customer is still the
    // one H002 brought in.
    enter(*w, "CustomerCode", QStringLiteral("H999"));
    EXPECT_EQ(boxes().LastPrompt(), "编号H999不存在，请重新输入!");
    EXPECT_EQ(w->Order()->Customer, "华北电力");
}

// One window is used for all typed texts. Each case tells whether the list opens, which row is
// taken, what the field then shows, which customer code was filled in and how far the focus went.
TEST_P(OrderHeadTest, APartnerIsFoundByExactNameOrChosenFromTheListOfWhatMatches) {
    seedPartners();
    auto w = open(41);
    ASSERT_TRUE(w);
    w->activateWindow();
    QApplication::setActiveWindow(w.get());
    ControlItem* customer = field(*w, "Customer");
    ASSERT_TRUE(customer);
    QWidget* next = nextTabStop(customer->txtBox);
    QWidget* afterNext = nextTabStop(next);
    struct Case {
        QString typed;
        int listRow; // row chosen in the list; -1 no list expected, -2 the list cancelled
        const char* shown;
        const char* code; // the customer the header was filled from ("" none)
        int moves;        // fields the focus moved on
    } cases[] = {
        // An exact name is then read as a code: a name whose code differs fills nothing, and the
        // focus moves on twice.
        {"O'Brien贸易", -1, "O'Brien贸易", "", 2}, // an apostrophe is text like any other
        {"华东机械", -1, "华东机械", "", 2},
        {"K01", 0, "华东机械", "K01", 1},
        {"K0", 2, "华北电力", "K03", 1}, // part of a code: the list, the third row
        {"电力", -2, "电力", "", 0},     // cancelled: the field stays as typed
        {"无此单位", -1, "无此单位", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        // Emptied so that a code left by the case before cannot pass for one this case filled in.
        w->Order()->CustomerCode.clear();
        int shown = 0;
        // Set up before Enter is pressed, because the list opens while that key is being handled.
        // The counter shows afterwards whether it came at all.
        vrtest::ModalScript list("popBillCode", [&](QWidget* pop) {
            ++shown;
            auto* grid = pop->findChild<vgrid::FlexGrid*>(QStringLiteral("grdPage"));
            // Covers the cancelled list and also a list that was not expected. Escape closes the
            // latter too, so the test goes on and the count below reports it.
            if (c.listRow < 0) {
                QTest::keyClick(grid, Qt::Key_Escape);
                return;
            }
            // List rows count from 0 below the header rows. For "K0" the codes K01, K02 and K03
            // match, and row 2 is K03.
            grid->SetRow(grid->FixedRows() + c.listRow);
            QTest::keyClick(grid, Qt::Key_Return);
        });
        enter(*w, "Customer", c.typed);
        list.stop();
        QApplication::processEvents();
        EXPECT_EQ(shown, c.listRow == -1 ? 0 : 1);
        EXPECT_EQ(customer->Text(), QString::fromUtf8(c.shown));
        EXPECT_EQ(w->Order()->CustomerCode, QString::fromLatin1(c.code));
        // The window's focus field: where the focus is, or returns to once the closed list gives it back.
        EXPECT_EQ(w->focusWidget() == next, c.moves == 1);
        EXPECT_EQ(w->focusWidget() == afterNext, c.moves == 2);
        customer->txtBox->setFocus();
    }
    // The vendor of a purchase fills its own details.
    auto p = open(31);
    ASSERT_TRUE(p);
    p->activateWindow();
    QApplication::setActiveWindow(p.get());
    {
        vrtest::ModalScript list("popBillCode", [](QWidget* pop) {
            auto* grid = pop->findChild<vgrid::FlexGrid*>(QStringLiteral("grdPage"));
            // The first row below the header; V01 is the only vendor that seedPartners adds.
            grid->SetRow(grid->FixedRows());
            QTest::keyClick(grid, Qt::Key_Return);
        });
        enter(*p, "Vender", QStringLiteral("东方"));
    }
    EXPECT_EQ(p->Order()->Vender, "东方轴承");
    // The vendor's code is kept in the order's CustomerCode, the same member a sale uses for its
    // customer.
    EXPECT_EQ(p->Order()->CustomerCode, "V01");
}

// The same layout row is opened once with the code 'agio' and once with 'Agio', under the same
// rights. The two spellings are expected to behave differently: the first asks at each key, the
// second takes the typing.
TEST_P(OrderHeadTest, TheDiscountFieldNeedsTheEditRightForEveryKey) {
    execCfg(QStringLiteral("Update OrderField Set Code='agio' Where ID=4104"));
    for (const bool lower : {true, false}) {
        if (!lower) execCfg(QStringLiteral("Update OrderField Set Code='Agio' Where ID=4104"));
        SCOPED_TRACE(lower);
        // The rights are set for number 1084 before the window opens, and SetMsgID below ties the
        // window to that number.
        shelltest::SetRights(false, {{1084, QStringLiteral("AAXAAAA")}});
        auto w = open(41);
        ASSERT_TRUE(w);
        w->SetMsgID(1084);
        // Drops what opening may have said, so the counts below belong to the two keys alone.
        boxes().Clear();
        ControlItem* agio = field(*w, "Agio");
        ASSERT_TRUE(agio);
        const QString before = agio->Text();
        agio->txtBox->setFocus();
        QTest::keyClicks(agio->txtBox, QStringLiteral("9"));
        QTest::keyClick(agio->txtBox, Qt::Key_Return);
        if (lower) {
            // Two keys were pressed, the 9 and Return, and each raises the question. The text
            // stays as it was before.
            EXPECT_EQ(boxes().Count(), 2);
            EXPECT_TRUE(boxes().LastPrompt().contains(QStringLiteral("结账修改的权限")));
            EXPECT_TRUE(boxes().LastPrompt().endsWith(QStringLiteral("是否以其他用户登录？")));
            EXPECT_EQ(agio->Text(), before);
        } else {
            EXPECT_EQ(boxes().Count(), 0);
            EXPECT_EQ(agio->Text(), before + "9");
        }
    }
}

TEST_P(OrderHeadTest, ChoicesInListFieldsChangeTheOrderAndItsLines) {
    // Style 1 makes these fields lists. The choose helper below depends on it, since it works on
    // the field's cmbBox.
    addFields(cfg(), 41, {{"MemGrade", 1}, {"AgioType", 1}, {"ChangeType", 1}, {"InOutType", 1}});
    exec(QStringLiteral("Insert Into Mem_Grade (ID, Name, Agio, OrderNo) Values (9101, '金卡', 0.85, 1)"));
    seedPartners();
    // One incoming type (1) and one outgoing (-1). Kind 41 is a sale, so 调出 is the one its list
    // has to offer.
    exec(QStringLiteral("Insert Into Pub_TypeDetail (ID, ObjID, Name, InOutType, OrderNo) Values "
                        "(9101, 72, '调入', 1, 1), (9102, 72, '调出', -1, 2)"));
    auto w = open(41);
    ASSERT_TRUE(w);
    addLines(*w);
    auto choose = [&](const char* name, const char* entry) {
        ControlItem* item = field(*w, name);
        ASSERT_TRUE(item && item->cmbBox) << name;
        w->mCtrlItems_GotFocus(item); // the list arrives when the field is entered
        const int at = item->cmbBox->findText(QString::fromUtf8(entry));
        ASSERT_GE(at, 0) << entry;
        // Qt signals a change of index only when the index really changes. Going to -1 first makes
        // the choice count even when the entry was already the current one.
        item->cmbBox->setCurrentIndex(-1);
        item->cmbBox->setCurrentIndex(at);
    };
    choose("InvoiceType", "增值税发票");
    EXPECT_EQ(column(w->grdPage, "Cess"), QStringList({"17", "17"}));
    EXPECT_EQ(fieldText(*w, "Cess"), "17");
    choose("InvoiceType", "收据");
    EXPECT_EQ(column(w->grdPage, "Cess"), QStringList({"0", "0"}));

    choose("MemGrade", "金卡"); // the grade's own discount
    EXPECT_DOUBLE_EQ(w->Order()->Agio, 0.85);
    EXPECT_EQ(fieldText(*w, "Agio"), "0.85");
    // The blank entry takes the discount back from the grade's 0.85 to 1, on the order and on its
    // lines.
    choose("AgioType", " ");
    EXPECT_DOUBLE_EQ(w->Order()->Agio, 1);
    EXPECT_EQ(column(w->grdPage, "Agio"), QStringList({"1", "1"}));

    // A sale offers the outgoing change types; the in/out field follows the chosen one and locks.
    choose("ChangeType", "调出");
    ControlItem* io = field(*w, "InOutType");
    EXPECT_EQ(io->Text(), "出仓类");
    EXPECT_FALSE(io->Enabled());
    EXPECT_EQ(w->Order()->InOutType, -1);
    EXPECT_EQ(w->Order()->ChangeType, "调出");

    ControlItem* grade = field(*w, "MemGrade");
    grade->cmbBox->addItem(QStringLiteral("...置空"), -5);
    // The added entry is the last in the list. Choosing it must leave the field empty and not show
    // the entry's own caption.
    grade->cmbBox->setCurrentIndex(grade->cmbBox->count() - 1);
    EXPECT_EQ(grade->Text(), "");
}

TEST_P(OrderHeadTest, EachButtonOpensItsPickerForTheFieldItFillsAndThePickComesBack) {
    seedPartners();
    exec(QStringLiteral("Insert Into RS_Employee (ID, Code, Name, Tel) Values (1, 'E1', '孙七', '139')"));
    addFields(cfg(), 41, {{"OldCode", 0}, {"custom3", 0}, {"Vender", 0}});
    auto w = open(41);
    ASSERT_TRUE(w);
    QString opened;
    // A copy of the links, put back after the loop. The functions set below hold references to
    // this test's window and text, so there is no ASSERT between here and the restoring line: an
    // early return would leave them in place.
    mdlOrderForm::HeaderPickers saved = mdlOrderForm::HeaderPickerLinks();
    mdlOrderForm::HeaderPickers& links = mdlOrderForm::HeaderPickerLinks();
    links.vender = [&](QWidget*) {
        opened = "vender";
        // A picker hands its pick back through SetControlText. The code, name and number are those
        // of the seeded row: V01 is 1, and K03 further down is 3.
        w->SetControlText("V01", "东方轴承", 1);
    };
    links.customer = [&](QWidget*) {
        opened = "customer";
        w->SetControlText("K03", "华北电力", 3);
    };
    links.oldCode = [&](QWidget*) {
        opened = "oldcode";
        w->SetControlText("XS-9", "旧单", 9);
    };
    links.employee = [&](QWidget*) {
        opened = "employee";
        w->SetControlText("E1", "孙七", 1);
    };
    links.goods = [&](QWidget*, long) { opened = "goods"; };
    links.typeDetail = [&](ControlItems&, ControlItem*) { opened = "typedetail"; };
    // The third column is the field the pick is meant for, which need not be the button's own:
    // "factory" fills Vender and "kpcorp" fills Customer.
    struct Case {
        const char* button;
        const char* picker;
        const char* curCtrl;
    } cases[] = {{"factory", "vender", "Vender"},   {"kpcorp", "customer", "Customer"},
                 {"OldCode", "oldcode", "OldCode"}, {"lyman", "employee", "lyman"},
                 {"CLCode", "goods", "clcode"},     {"ProjName", "typedetail", "projname"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        // The click handler is called with an item made here that has only a name and a type, so
        // the layout needs no real button for each case.
        ControlItem button;
        button.FieldName = QString::fromLatin1(c.button);
        button.ControlType = CtrlType::CommandButton;
        opened.clear();
        w->mCtrlItems_Click(&button);
        EXPECT_EQ(opened, c.picker);
        EXPECT_EQ(w->CurCtrlName(), c.curCtrl);
    }
    mdlOrderForm::HeaderPickerLinks() = saved;
    EXPECT_EQ(w->Order()->Vender, "东方轴承"); // written into "Vender", not "factory"
    EXPECT_EQ(fieldText(*w, "Vender"), "东方轴承");
    // The customer was picked after the vendor, and it is the customer's code that stands on the
    // order.
    EXPECT_EQ(w->Order()->CustomerCode, "K03");
    EXPECT_EQ(fieldText(*w, "JHAddress"), "<none>");
    EXPECT_EQ(w->Order()->OldCode, "XS-9");
    EXPECT_EQ(fieldText(*w, "OldCode"), "XS-9"); // the code, not the name
    // The phone number of employee E1, which comes from the RS_Employee row and was not passed by
    // the picker.
    EXPECT_EQ(fieldText(*w, "custom3"), "139");
    EXPECT_TRUE(w->IsChanged());
}

// The "..." of the earlier-order field opens the second list form, so its placement is its own.
TEST_P(OrderHeadTest, TheEarlierOrderButtonOpensTheSecondListForm) {
    addFields(cfg(), 41, {{"OldCode", 0}});
    execCfg(QStringLiteral("Update OrderField Set HasButton=1 Where OrderType=41 And Code='OldCode'"));
    auto w = open(41);
    ASSERT_TRUE(w);
    QPushButton* button = nullptr;
    for (QPushButton* b : w->findChildren<QPushButton*>())
        if (b->text() == QLatin1String("...") && b->isVisible()) button = b;
    // If several "..." buttons are visible the last one found is used. The field name checked at
    // the end shows that it was the one of OldCode.
    ASSERT_TRUE(button);
    // Both list forms are prepared for, so whichever opens is closed again, and the two counts
    // tell which one it was.
    vrtest::ModalScript second("dlgCustomer", [](QWidget* list) { list->close(); });
    vrtest::ModalScript first("frmDocument", [](QWidget* list) { list->close(); });
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(second.shown, 1);
    EXPECT_EQ(first.shown, 0);
    EXPECT_EQ(w->CurCtrlName(), QStringLiteral("OldCode"));
}

TEST_P(OrderHeadTest, ADateFieldOpensTheFloatingPickerAndSpinnersStepTheirBox) {
    auto w = open(41);
    ASSERT_TRUE(w);
    // Neither the window's own fills nor typing change the order; Enter in the field does.
    EXPECT_FALSE(w->IsChanged());
    field(*w, "Cess")->txtBox->setFocus();
    QTest::keyClicks(field(*w, "Cess")->txtBox, QStringLiteral("5"));
    EXPECT_FALSE(w->IsChanged());
    QTest::keyClick(field(*w, "Cess")->txtBox, Qt::Key_Return);
    EXPECT_TRUE(w->IsChanged());
    // An item made by hand that borrows the name Remark. Its ControlTypeEx of 2 is what makes
    // entering it open the date picker.
    ControlItem date;
    date.FieldName = QStringLiteral("Remark");
    date.ControlType = CtrlType::TextBox;
    date.ControlTypeEx = 2;
    ControlItem* remark = field(*w, "Remark");
    ASSERT_TRUE(remark);
    // The box is a child of the window but lives on the stack. It is declared after the window, so
    // it goes first and takes itself off its parent, which then does not delete it.
    QLineEdit box(w.get());
    date.txtBox = &box;
    for (const char* text : {"", "1901-01-01", "2024-02-30", "2023-12-31"}) {
        SCOPED_TRACE(text);
        box.setText(QString::fromLatin1(text));
        w->mCtrlItems_GotFocus(&date);
        ASSERT_TRUE(w->dtPickMain);
        EXPECT_TRUE(w->dtPickMain->isVisible());
        EXPECT_EQ(w->CurCtrlName(), "Remark");
        // Only 2023-12-31 is taken over. The empty text, 1901-01-01 and the impossible 30 February
        // all make the picker start at today.
        EXPECT_EQ(w->dtPickMain->date(),
                  std::string(text) == "2023-12-31" ? QDate(2023, 12, 31) : QDate::currentDate());
    }

    addFields(cfg(), 42, {{"Days", 0}});
    execCfg(QStringLiteral("Update OrderField Set HasButton=2 Where ObjID=42 And Code='Days'"));
    auto r = open(42);
    ASSERT_TRUE(r);
    // With HasButton 2 two items carry the name Days, the box and its arrows. GetItem gives one of
    // them, so the arrows are found by their control type.
    QVector<ControlItem*> spin;
    for (ControlItem* i : r->CtrlItems()->Items())
        if (i->FieldName == QLatin1String("Days")) spin << i;
    ControlItem* days = field(*r, "Days");
    ControlItem* arrows = nullptr;
    for (ControlItem* i : spin)
        if (i->ControlType == CtrlType::UpDown) arrows = i;
    ASSERT_TRUE(arrows && days);
    // Text that is no number counts as 0: one step up gives 1, and two steps down go through 0 to
    // -1, so the box does not stop at 0.
    days->SetText(QStringLiteral("abc"));
    r->mCtrlItems_UpClick(arrows);
    EXPECT_EQ(days->Text(), "1");
    r->mCtrlItems_DownClick(arrows);
    r->mCtrlItems_DownClick(arrows);
    EXPECT_EQ(days->Text(), "-1");
    EXPECT_TRUE(r->IsChanged());
}

// Runs each test of the fixture once per database engine; without this line the parameterised
// tests would have no engine to run on.
VR_INSTANTIATE_DB_TEST(OrderHeadTest);

} // namespace
