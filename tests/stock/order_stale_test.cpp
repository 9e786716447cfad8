// Two users with windows on the same order: what one of them does from a window that read the order
// before the other audited, executed, voided, changed or deleted it is refused on the stored order
// and told, with the offer to load the order again; nothing of the other user's work is undone.
#include "order_life_fixture.h"
#include "records/approval/doc_auth.h"
#include "shell/shell_links.h"
#include "stock/goods/goods_edit.h"
#include "stock/order_form/order_form_links.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTimer>
#include <QToolButton>

namespace {

using ordertest::OrderLifeTest;

// The names double as expected values: the checks compare AuthMan and BillMan with them to tell
// whose write a stored order carries. They must differ, or a write that overwrote the other user's
// would pass unseen.
const QString kFirstUser = QStringLiteral("张三");
const QString kOtherUser = QStringLiteral("李四");

// Adds a second user to the order fixture. Tests hold two dlgOrder windows on one stored order and
// switch the global session around each action, so who acts is decided by gSession at the moment
// of the click and not by the window. asOther changes the name alone and shares the connection;
// inOtherSession changes the connection as well.
class OrderStaleTest : public OrderLifeTest {
protected:
    // Runs act as the other user, then returns to the first.
    void asOther(const std::function<void()>& act) {
        // The name goes back to kFirstUser by constant, not to whatever it was before. A test that
        // runs under a third name, such as Admin, would therefore come out of this call as 张三.
        gSession.UserName = kOtherUser;
        act();
        gSession.UserName = kFirstUser;
    }
    // Runs act as the other user on a connection of his own, then returns to the first user's.
    std::shared_ptr<Vollex11Conn> otherConn;
    // The second connection is opened on first use and kept in otherConn, so later calls within a
    // test act through the same one. An ASSERT here returns from this helper alone: if the
    // connection can't be opened, act doesn't run and the calling test goes on to its own checks.
    void inOtherSession(const std::function<void()>& act) {
        if (!otherConn) otherConn = db->OpenAnother();
        ASSERT_TRUE(otherConn && otherConn->IsOpen());
        const std::shared_ptr<Vollex11Conn> mine = gSession.DbConn;
        gSession.DbConn = otherConn;
        asOther(act);
        gSession.DbConn = mine;
    }
    // The column name is pasted into the SQL text, so it has to be a literal column of JXC_IOCK;
    // the code is bound as a parameter. Orders kept in JXC_Order aren't reached from here, so
    // tests on those run their own query.
    QString stored(const char* column, const QString& code) {
        return conn()
            .Scalar(QStringLiteral("Select %1 From JXC_IOCK Where Code=?").arg(QLatin1String(column)), {code})
            .toString();
    }
    // Triggers the action directly, without looking for a visible button. click() below goes
    // through the widget and fails when the button isn't shown, which makes it the stricter of the
    // two.
    static void press(dlgOrder& w, const char* key) { w.ToolButton(QString::fromLatin1(key))->trigger(); }
    // The entry of the 操作 drop-down chosen as the user does: a click on the button's arrow, then on
    // the entry of the menu it opens.
    static void chooseOper(dlgOrder& w, const QString& caption) {
        // A toolbar action has no geometry of its own; the widget the toolbar made for it is what
        // can be clicked.
        auto* face = qobject_cast<QToolButton*>(w.tbrTop[0]->widgetForAction(w.ToolButton(QStringLiteral("Oper"))));
        ASSERT_TRUE(face && face->isVisible());
        auto chosen = std::make_shared<bool>(false);
        // Has to be queued before the click below: opening the menu runs an event loop of its own,
        // and the click doesn't return until the menu closes. The timer fires inside that loop,
        // finds the menu as the active popup and picks the entry there.
        QTimer::singleShot(0, face, [chosen, caption] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu) return;
            for (QAction* a : menu->actions())
                if (a->text() == caption && a->isEnabled() && !*chosen) {
                    *chosen = true;
                    // The chosen flag is set before the click and tested in the loop, so one entry
                    // is clicked even if two carry the same caption. A disabled entry is passed
                    // over, and the assert at the end then reports the caption.
                    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(a).center());
                }
            // When no entry matched, the menu is still open; left so, its event loop would keep
            // the test waiting.
            if (menu->isVisible()) menu->close();
        });
        // Three pixels in from the right edge, at half height, lands on the arrow part of the
        // button. For a face 60 wide and 24 high that is the point (57, 12); a click in the middle
        // would hit the button itself.
        QTest::mouseClick(face, Qt::LeftButton, {}, QPoint(face->width() - 3, face->height() / 2));
        QApplication::processEvents();
        ASSERT_TRUE(*chosen) << caption.toStdString();
    }
    // The stored lines of an order as code:amount, in their order.
    QString storedLines(const QString& code) {
        // Lines with the same OrderNo fall back to ID, which keeps the text repeatable. Amounts
        // pass through QString::number, so 4.0 reads "4" and two lines give "M1:5|M2:4". An order
        // without lines gives an empty string.
        QStringList lines;
        auto rs = conn().OpenRecordsetP(
            QStringLiteral("Select CLCode, Amount From JXC_IOCKCJB Where BillCode=? Order By OrderNo, ID"), {code});
        for (; rs && !rs->EOF_(); rs->MoveNext())
            lines << rs->Value(0).toString() + QLatin1Char(':') + QString::number(rs->Value(1).toDouble());
        return lines.join(u'|');
    }
    // A click on the toolbar button, as the user gives it.
    static void click(dlgOrder& w, const char* key) {
        // The asserts return from this helper and not from the test, so after a missing or hidden
        // button the test continues and its later checks fail too; the first failure, which names
        // the key, is the one to read.
        QAction* a = w.ToolButton(QString::fromLatin1(key));
        ASSERT_TRUE(a) << key;
        QWidget* face = w.tbrTop[0]->widgetForAction(a);
        ASSERT_TRUE(face && face->isVisible()) << key;
        QTest::mouseClick(face, Qt::LeftButton);
    }
};

TEST_P(OrderStaleTest, AStateCommandOnAnOrderAnotherUserMovedOnIsToldAndOffersTheStoredOrder) {
    // Both windows are opened before either acts, so mine works from flags that are out of date by
    // the time it is used. storedAfter is the state the other user left, which the refused command
    // must not alter: "1|0|李四" means audited, not executed, audited by him.
    const struct {
        const char* what;
        std::function<void(dlgOrder&)> other; // the other user's window, from the same stored order
        std::function<void(dlgOrder&)> mine;
        const char* told;
        const char* storedAfter; // CheckFlag|FlagE|AuthMan
    } cases[] = {
        {"audit after an audit", [](dlgOrder& w) { press(w, "Audit"); },
         [](dlgOrder& w) { press(w, "Audit"); }, "该单据已经被其他用户审核，是否重新载入该单据？",
         "1|0|李四"},
        {"execute after an execution", [](dlgOrder& w) { w.RunDropItem(QStringLiteral("Exec")); },
         [](dlgOrder& w) { w.RunDropItem(QStringLiteral("Exec")); },
         "该单据已经被其他用户执行，是否重新载入该单据？", "0|1|"},
        {"execute after a void",
         [this](dlgOrder& w) {
             // The void asks for confirmation, and the answer is queued inside the action because
             // the test queues its own answer only after the other user is done.
             boxes().Queue({vbYes});
             w.ProcOrder(9, true);
         },
         [](dlgOrder& w) { w.RunDropItem(QStringLiteral("Exec")); },
         "该单据已经被其他用户作废，是否重新载入该单据？", "0|-1|"},
        {"audit after a change", [](dlgOrder& w) { w.RunDropItem(QStringLiteral("ExecF")); },
         [](dlgOrder& w) { press(w, "Audit"); }, "单据已经被其他用户修改，是否重新载入该单据？", "0|0|"},
    };
    // Numbers the cases so that each works on an order of its own, RK1 to RK4, with the same
    // number as its ID. Nothing needs emptying between them, and RK1 stays audited for the part
    // after the loop.
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString code = QStringLiteral("RK%1").arg(++n);
        storeHeader(31, code, n);
        exec(QStringLiteral("Update JXC_IOCK Set InCK='原料库', InOutType=1 Where ID=?"), {n});
        auto mine = open(31, orderOf(31, code));
        auto other = open(31, orderOf(31, code));
        ASSERT_TRUE(mine && other);
        asOther([&] { c.other(*other); });
        // Clears what the other user's action showed, so that the exact comparison below sees the
        // messages of the refused command alone.
        boxes().Clear();
        boxes().Queue({vbNo});
        c.mine(*mine);
        EXPECT_EQ(prompts(), QStringList{QString::fromUtf8(c.told)});
        // AuthMan tells the refused audit from one that went through: a second audit would leave
        // CheckFlag at 1 as well but put 张三 in place of 李四. In the last case the flags are 0 and 0
        // both before and after the other user's step, so the refusal there can't come from
        // comparing these two flags.
        EXPECT_EQ(stored("CheckFlag", code) + QLatin1Char('|') + stored("FlagE", code) + QLatin1Char('|') +
                      stored("AuthMan", code),
                  QString::fromUtf8(c.storedAfter));
        // Answering No keeps the window's own copy. Both flags still read 0 there, even where the
        // stored row now holds 1 or -1.
        EXPECT_EQ(mine->Order()->CheckFlag, 0);
        EXPECT_EQ(mine->Order()->FlagE, 0);
    }
    // Yes loads the order as stored: audited by the other user, locked, the button offering the undo.
    auto mine = open(31, orderOf(31, QStringLiteral("RK1")));
    auto other = open(31, orderOf(31, QStringLiteral("RK1")));
    // Both windows read RK1 after the first case had audited it, so the same Audit button now
    // takes the audit back. The stored flag goes from 1 to 0 while the first user's copy still
    // says 1.
    asOther([&] { press(*other, "Audit"); }); // un-audited by him
    boxes().Clear();
    boxes().Queue({vbYes});
    press(*mine, "Audit"); // his copy is audited: this is an un-audit
    EXPECT_EQ(prompts(), QStringList{QStringLiteral("该单据已经被其他用户反审核，是否重新载入该单据？")});
    EXPECT_EQ(stored("CheckFlag", QStringLiteral("RK1")), QStringLiteral("0"));
    // After Yes the window stands on the un-audited order: the flag is 0 instead of the 1 it had
    // read, the lock is gone and the button carries the audit caption again. Were the command
    // repeated after the reload, the stored flag checked above would be back at 1.
    EXPECT_EQ(mine->Order()->CheckFlag, 0);
    EXPECT_FALSE(mine->IsLocked());
    EXPECT_EQ(mine->ToolButton(QStringLiteral("Audit"))->text(), gAuditCaption);
}

TEST_P(OrderStaleTest, ASecondAuditMakesNoSecondAdvanceBill) {
    storeHeader(1, QStringLiteral("CG1"), 1);
    // The 30 in YUSFK is what makes the audit produce a JXC_SFB row for this order. That side
    // effect is the point of the test: an audit run twice would leave a second bill, not just a
    // flag set again.
    exec(QStringLiteral("Update JXC_Order Set YUSFK=30, Vender='供应商甲', TotalPrice=100 Where ID=1"));
    auto mine = open(1, orderOf(1, QStringLiteral("CG1")));
    auto other = open(1, orderOf(1, QStringLiteral("CG1")));
    ASSERT_TRUE(mine && other);
    asOther([&] { press(*other, "Audit"); });
    const QString bill =
        conn().Scalar(QStringLiteral("Select Code From JXC_SFB Where RelBillCode='CG1'")).toString();
    // Guards the checks that follow: if the first audit had made no bill, a refused second audit
    // would prove nothing.
    ASSERT_FALSE(bill.isEmpty());
    boxes().Clear();
    boxes().Queue({vbYes});
    press(*mine, "Audit");
    EXPECT_EQ(prompts(), QStringList{QStringLiteral("该单据已经被其他用户审核，是否重新载入该单据？")});
    EXPECT_EQ(conn().Scalar(QStringLiteral("Select AuthMan From JXC_Order Where ID=1")).toString(),
              kOtherUser);
    EXPECT_EQ(count(QStringLiteral("Select Count(*) From JXC_SFB")), 1);
    // One row alone could also mean that the bill was deleted and made anew; the same code as
    // before shows that it is the other user's bill.
    EXPECT_EQ(conn().Scalar(QStringLiteral("Select Code From JXC_SFB")).toString(), bill);
    EXPECT_EQ(mine->lblFlag->text(), QStringLiteral("已审核"));
    EXPECT_TRUE(mine->IsLocked());
}

TEST_P(OrderStaleTest, ASaveOrDeleteFromAWindowThatReadTheOrderBeforeIsRefusedAndKeepsTheInput) {
    // In the first three cases the first user saves, in the last he deletes. linesStored counts
    // what the other user left: his own save adds M3 to the M1 line, hence 2, while an audit
    // leaves the single line.
    const struct {
        const char* what;
        std::function<void(dlgOrder&)> other;
        bool deleting;
        const char* told;
        int linesStored; // -1: the order is gone
    } cases[] = {
        {"save after an audit", [](dlgOrder& w) { press(w, "Audit"); }, false,
         "该单据已经被其他用户审核，您的修改未保存。是否重新载入该单据？\r选“否”保留您输入的内容。", 1},
        {"save after another save",
         [](dlgOrder& w) {
             addLine(w, QStringLiteral("M3"), 1);
             w.ProcSaveOrder(false);
         },
         false, "单据已经被其他用户修改，您的修改未保存。是否重新载入该单据？\r选“否”保留您输入的内容。", 2},
        {"save after a delete",
         [this](dlgOrder& w) {
             boxes().Queue({vbYes});
             press(w, "Delete");
         },
         false, "该单据已经被其他用户删除！", -1},
        {"delete after an audit", [](dlgOrder& w) { press(w, "Audit"); }, true,
         "该单据已经被其他用户审核，未能删除。是否重新载入该单据？", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The lines go before the headers and both start empty, so that the count and sum taken
        // later belong to this case's receipt.
        exec(QStringLiteral("Delete From JXC_IOCKCJB"));
        exec(QStringLiteral("Delete From JXC_IOCK"));
        auto mine = receipt({{"M1", 5}});
        ASSERT_TRUE(mine);
        ASSERT_TRUE(mine->ProcSaveOrder(false));
        const QString code = mine->txtCode->text();
        auto other = open(31, orderOf(31, code));
        ASSERT_TRUE(other);
        asOther([&] { c.other(*other); });
        // Read after the other user has acted, so it holds his result and not the first user's.
        // After his save it is "2|6": two lines, 5 of M1 and 1 of M3. The refused action must
        // leave the same text behind.
        const QString before = conn()
                                   .Scalar(QStringLiteral("Select Count(*) & '|' & Sum(Amount) From "
                                                          "JXC_IOCKCJB Where BillCode=?"),
                                           {code})
                                   .toString();
        // Gives the window an unsaved line of goods that no one else enters, so any trace of M2 in
        // the stock table would come from the refused save or delete.
        addLine(*mine, QStringLiteral("M2"), 4);
        boxes().Clear();
        // A delete first asks for confirmation, which takes the Yes, and then offers the reload,
        // which takes the No. A save goes straight to the reload offer, so its first answer is
        // already No.
        boxes().Queue({c.deleting ? vbYes : vbNo, vbNo});
        press(*mine, c.deleting ? "Delete" : "Save");
        // Compares the last message because the delete has its confirmation before it.
        EXPECT_EQ(prompts().last(), QString::fromUtf8(c.told));
        EXPECT_EQ(count(QStringLiteral("Select Count(*) From JXC_IOCK Where Code=?"), {code}),
                  c.linesStored < 0 ? 0 : 1);
        if (c.linesStored >= 0) {
            EXPECT_EQ(count(QStringLiteral("Select Count(*) From JXC_IOCKCJB Where BillCode=?"), {code}),
                      c.linesStored);
            EXPECT_EQ(conn()
                          .Scalar(QStringLiteral("Select Count(*) & '|' & Sum(Amount) From JXC_IOCKCJB "
                                                 "Where BillCode=?"),
                                  {code})
                          .toString(),
                      before);
        }
        EXPECT_EQ(count(QStringLiteral("Select Count(*) From JXC_CKCJB Where CLCode='M2' And Amount<>0")), 0);
        // What the user typed stays on screen.
        EXPECT_EQ(mine->grdPage->Rows() - mine->grdPage->FixedRows(), 2);
        EXPECT_TRUE(mine->IsChanged());
        mine.reset(); // unsaved changes are dropped without the closing question
    }
}

// Browsing asks to save a changed order; when that save's write is refused as stale, nothing of it
// was stored and the order stays on screen as typed instead of being browsed away.
TEST_P(OrderStaleTest, BrowsingAwayFromAnOrderWhoseSaveWasRefusedAsStaleKeepsIt) {
    // Gives First somewhere to go. Without an earlier receipt the window would stay where it is
    // whether or not the save was refused.
    auto earlier = receipt({{"M1", 1}});
    ASSERT_TRUE(earlier);
    ASSERT_TRUE(earlier->ProcSaveOrder(false));
    auto mine = receipt({{"M1", 5}});
    ASSERT_TRUE(mine);
    ASSERT_TRUE(mine->ProcSaveOrder(false));
    const QString code = mine->txtCode->text();
    auto other = open(31, orderOf(31, code));
    ASSERT_TRUE(other);
    asOther([&] {
        addLine(*other, QStringLiteral("M3"), 1);
        other->ProcSaveOrder(false);
    });
    addLine(*mine, QStringLiteral("M2"), 4);
    boxes().Clear();
    // Two questions come in a row: Yes to saving the changed order before browsing, then No to
    // loading the stored one again.
    boxes().Queue({vbYes, vbNo});
    press(*mine, "First");
    EXPECT_TRUE(prompts().last().startsWith(QStringLiteral("单据已经被其他用户修改"))) << prompts().join(u'\n').toStdString();
    // The code shows that the window didn't move to the earlier receipt; the two rows and the
    // changed mark show that the typed M2 line is still there and still counts as unsaved.
    EXPECT_EQ(mine->txtCode->text(), code);
    EXPECT_EQ(mine->grdPage->Rows() - mine->grdPage->FixedRows(), 2);
    EXPECT_TRUE(mine->IsChanged());
    mine.reset(); // unsaved changes are dropped without the closing question
}

TEST_P(OrderStaleTest, AnApproverWhoseOrderWasPassedMeanwhileRecordsNoSecondPass) {
    gSession.UserName = QStringLiteral("Admin");
    auto w = open(9);
    ASSERT_TRUE(w);
    setField(*w, "ProjName", QStringLiteral("新设备"));
    addLine(*w, QStringLiteral("M1"), 2);
    // Names the approval flow that the Auth button asks for when it is pressed on the new order.
    // This first press starts the flow and records its first step.
    inputAnswers = {QStringLiteral("审批单审批")};
    w->ToolButton(QStringLiteral("Auth"))->trigger();
    const qlonglong id =
        conn().Scalar(QStringLiteral("Select ID From JXC_Order Where OrderType=9")).toLongLong();
    ASSERT_GT(id, 0);
    // Counts the steps stored for this order. The test expects 1 after the flow is started and 2
    // after the other approver's pass; a 3 would be the second pass that must not be recorded.
    const auto steps = [&] {
        return count(QStringLiteral("Select Count(*) From OA_AuthStep Where ObjID=?"), {id});
    };
    ASSERT_EQ(steps(), 1);
    mdlLinks::KeepLinks<ShellLinks> keepShell{mdlLinks::Shell()};
    mdlOrderForm::InstallOrderWindow();
    const auto& openForAuth = mdlLinks::Records().openOrderForAuth;
    ASSERT_TRUE(openForAuth);
    int passesOfOthers = 0;
    // Stands in for running a dialog modally: the order window is shown, driven by this script and
    // left again, without waiting for a user. Dialogs of other types are passed over untouched.
    mdlLinks::Records().runModal = [&](QDialog& d) {
        auto* order = dynamic_cast<dlgOrder*>(&d);
        if (!order) return;
        order->show();
        // While the window is open another approver concludes the flow (or has concluded it).
        if (passesOfOthers++ == 0) {
            ASSERT_EQ(mdlDoc::SaveAuthInfoOneEx(QStringLiteral("审批单"), int(order->Order()->FlowID), 9,
                                                QStringLiteral("JXC_Order"), int(id), mdlDoc::kAuthPass,
                                                QString(), QString()),
                      mdlDoc::AuthOutcome::Recorded);
        }
        // The Auth button opens a further dialog through this same hook, so the hook is exchanged
        // for one that fills in 通过 and presses OK. The window script is put back afterwards
        // because the second opening needs it again.
        auto script = mdlLinks::Records().runModal;
        mdlLinks::Records().runModal = [](QDialog& box) {
            auto* input = dynamic_cast<dlgInput*>(&box);
            ASSERT_TRUE(input);
            input->cmbEdit->setEditText(QStringLiteral("通过"));
            input->cmdOK->click();
        };
        boxes().Clear();
        boxes().Queue({vbNo});
        order->ToolButton(QStringLiteral("Auth"))->trigger();
        mdlLinks::Records().runModal = script;
    };
    // Opened before the other approver passed it, and opened again after.
    for (const char* when : {"before", "after"}) {
        SCOPED_TRACE(when);
        openForAuth(9, long(id), 1, nullptr);
        EXPECT_EQ(boxes().Count(), 1);
        EXPECT_EQ(steps(), 2);
        EXPECT_EQ(
            conn().Scalar(QStringLiteral("Select AuthStatus From JXC_Order Where ID=?"), {id}).toString(),
            QStringLiteral("办理审结"));
        // The query selects the flag itself, so count() returns its value here and not a number of
        // rows.
        EXPECT_EQ(count(QStringLiteral("Select CheckFlag From JXC_Order Where ID=?"), {id}), 1);
    }
}

TEST_P(OrderStaleTest, AReloadAfterARefusedStateCommandHoldsTheStoredOrderForTheNextSave) {
    // Puts 20 of M1 in stock for the order of type 51 to draw on. The stock checks further down
    // are this 20 less the stored amount: 15 after a save of 5, 12 after a save of 8.
    auto stock = receipt({{"M1", 20}});
    ASSERT_TRUE(stock && stock->ProcSaveOrder(false));
    auto mine = open(51);
    ASSERT_TRUE(mine);
    setField(*mine, "OutCK", QStringLiteral("原料库"));
    addLine(*mine, QStringLiteral("M1"), 2);
    boxes().Clear();
    click(*mine, "Save");
    ASSERT_EQ(prompts(), QStringList{QStringLiteral("已经成功保存到数据库中!")});
    const QString code = mine->txtCode->text();
    const auto storedAmount = [&] {
        return conn().Scalar(QStringLiteral("Select Amount From JXC_IOCKCJB Where BillCode=?"), {code}).toDouble();
    };
    std::unique_ptr<dlgOrder> other;
    // Opened in the other session so that the window's first read goes over the second connection,
    // like its later clicks.
    inOtherSession([&] { other = open(51, orderOf(51, code)); });
    ASSERT_TRUE(other);
    // The first line of the order sits on this row in both windows, so the one index serves for
    // typing into either.
    const int row = other->grdPage->FixedRows();

    // He audits; the other user's audit is refused and he loads the order again.
    boxes().Clear();
    click(*mine, "Audit");
    boxes().Clear();
    // One more Yes is queued than the single question needs. If the command were tried again after
    // the reload and asked a second time, that question would be answered and would show up in the
    // exact comparison below.
    boxes().Queue({vbYes, vbYes});
    inOtherSession([&] { click(*other, "Audit"); });
    EXPECT_EQ(prompts(), QStringList{QStringLiteral("该单据已经被其他用户审核，是否重新载入该单据？")});
    // He un-audits; the other user's un-audit is refused: one question, one reload.
    click(*mine, "Audit");
    ASSERT_EQ(stored("CheckFlag", code), QStringLiteral("0"));
    boxes().Clear();
    boxes().Queue({vbYes, vbYes});
    inOtherSession([&] { click(*other, "Audit"); });
    EXPECT_EQ(prompts(), QStringList{QStringLiteral("该单据已经被其他用户反审核，是否重新载入该单据？")});
    EXPECT_EQ(other->Order()->CheckFlag, 0);
    EXPECT_FALSE(other->IsLocked());

    // He changes the amount and saves; the other user's save from the copy read before is refused,
    // and the order loaded again shows his amount, which the other user may then change.
    const auto amountShown = [](dlgOrder& w) {
        return w.grdPage->TextMatrix(w.grdPage->FixedRows(), w.grdPage->ColIndex(QStringLiteral("Amount")));
    };
    ASSERT_TRUE(typeInto(mine->grdPage, row, QStringLiteral("Amount"), QStringLiteral("5")));
    boxes().Clear();
    click(*mine, "Save");
    ASSERT_EQ(storedAmount(), 5) << prompts().join(u'|').toStdString();
    // Typed over the 2 that this window last read, while the stored line already holds 5.
    ASSERT_TRUE(typeInto(other->grdPage, row, QStringLiteral("Amount"), QStringLiteral("8")));
    ASSERT_EQ(amountShown(*other), QStringLiteral("8"));
    boxes().Clear();
    boxes().Queue({vbYes});
    inOtherSession([&] { click(*other, "Save"); });
    EXPECT_EQ(prompts(), QStringList{QStringLiteral(
                             "单据已经被其他用户修改，您的修改未保存。是否重新载入该单据？\r选“否”保留您输入的内容。")});
    // Nothing of the refused save is stored: the amount and BillMan are the first user's, and the
    // stock stands at 20 - 5 = 15. The 8 typed into the window gives way to the stored 5 because
    // the question was answered Yes.
    EXPECT_EQ(storedAmount(), 5);
    EXPECT_EQ(stored("BillMan", code), kFirstUser);
    EXPECT_EQ(count(QStringLiteral("Select Count(*) From JXC_CKCJB Where CLCode='M1' And Amount=15")), 1);
    EXPECT_EQ(amountShown(*other), QStringLiteral("5"));
    // The same change once more, now from the reloaded copy. It goes through only if the reload
    // also renewed what the window compares with the stored order; otherwise this save would be
    // refused like the one before.
    ASSERT_TRUE(typeInto(other->grdPage, row, QStringLiteral("Amount"), QStringLiteral("8")));
    boxes().Clear();
    inOtherSession([&] { click(*other, "Save"); });
    EXPECT_EQ(prompts(), QStringList{QStringLiteral("保存或修改单据成功！")});
    EXPECT_EQ(storedAmount(), 8);
    EXPECT_EQ(stored("BillMan", code), kOtherUser);
    EXPECT_EQ(count(QStringLiteral("Select Count(*) From JXC_CKCJB Where CLCode='M1' And Amount=12")), 1);
}

TEST_P(OrderStaleTest, ALineOfGoodsAnotherUserDeletedIsRefusedUnlessItIsKeptAsStored) {
    const QString gone = QStringLiteral("商品[M2]已经被其他用户删除，您的修改未保存。");
    // A null told stands for the refusal that names M2. The first three cases would write a new or
    // altered line of the deleted goods; in the last two the M2 line keeps its content, and it may
    // even move up a row when the line before it is removed.
    const struct {
        const char* what;
        bool stored; // the receipt was saved before the goods went
        std::function<void(dlgOrder&)> edit;
        const char* told;
        const char* linesAfter; // code:amount of the stored lines; empty: no receipt stored
        const char* asked = nullptr; // a question on the way, answered yes
    } cases[] = {
        {"a new receipt", false, [](dlgOrder&) {}, nullptr, ""},
        {"its line changed", true,
         [](dlgOrder& w) { ASSERT_TRUE(typeInto(w.grdPage, w.grdPage->FixedRows() + 1, QStringLiteral("Amount"), QStringLiteral("6"))); },
         nullptr, "M1:5|M2:4"},
        {"a new line of it", true, [](dlgOrder& w) { addLine(w, QStringLiteral("M2"), 1); }, nullptr, "M1:5|M2:4",
         "编码【M2】存在相同的，是否继续保存，点击是继续保存！"},
        {"another line changed", true,
         [](dlgOrder& w) { ASSERT_TRUE(typeInto(w.grdPage, w.grdPage->FixedRows(), QStringLiteral("Amount"), QStringLiteral("7"))); },
         "保存或修改单据成功！", "M1:7|M2:4"},
        {"a line before it removed", true,
         [](dlgOrder& w) { w.grdPage->RemoveItem(w.grdPage->FixedRows()); },
         "保存或修改单据成功！", "M2:4"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const char* table : {"JXC_IOCKCJB", "JXC_IOCK", "JXC_CKCJB", "Pub_CJB"})
            exec(QStringLiteral("Delete From %1").arg(QLatin1String(table)));
        // The IDs are set by hand so that M2 has ID 2, the one deleted below.
        for (int i = 1; i <= 2; ++i)
            exec(QStringLiteral("Insert Into Pub_CJB (ID, Code, Name, SalePrice) Values (?, ?, ?, 1)"),
                 {i, QStringLiteral("M%1").arg(i), QStringLiteral("货品%1").arg(i)});
        auto mine = receipt({{"M1", 5}, {"M2", 4}});
        ASSERT_TRUE(mine);
        if (c.stored) {
            boxes().Clear();
            click(*mine, "Save");
            ASSERT_EQ(prompts(), QStringList{QStringLiteral("已经成功保存到数据库中!")});
        }
        const QString code = mine->txtCode->text();
        // The other user deletes the goods in the catalogue; their lines and stock stay.
        inOtherSession([&] { mdlGoods::DeleteGoodsRows(*gSession.DbConn, QStringLiteral("Pub_CJB"), {2}); });
        ASSERT_EQ(count(QStringLiteral("Select Count(*) From Pub_CJB Where Code='M2'")), 0);
        c.edit(*mine);
        // Taken after the edit, since the edit itself changes the number: adding a line to the two
        // gives 3.
        const int rowsTyped = mine->grdPage->Rows() - mine->grdPage->FixedRows();
        boxes().Clear();
        // Answers the question about the repeated code M2, which comes up when a second line of it
        // is added.
        boxes().Queue({vbYes});
        click(*mine, "Save");
        QStringList told{c.told ? QString::fromUtf8(c.told) : gone};
        if (c.asked) told.prepend(QString::fromUtf8(c.asked));
        EXPECT_EQ(prompts(), told);
        QStringList lines;
        auto rs = conn().OpenRecordsetP(
            QStringLiteral("Select CLCode, Amount From JXC_IOCKCJB Where BillCode=? Order By OrderNo"), {code});
        for (; rs && !rs->EOF_(); rs->MoveNext())
            lines << rs->Value(0).toString() + QLatin1Char(':') + QString::number(rs->Value(1).toDouble());
        EXPECT_EQ(lines.join(u'|'), QString::fromUtf8(c.linesAfter));
        // An unsaved receipt already shows a code, so the lookup works in the first case too and
        // must find no header there.
        EXPECT_EQ(count(QStringLiteral("Select Count(*) From JXC_IOCK Where Code=?"), {code}), c.stored ? 1 : 0);
        // The stock of the deleted goods is what the stored lines moved, no more.
        EXPECT_EQ(count(QStringLiteral("Select Count(*) From JXC_CKCJB Where CLCode='M2' And Amount<>?"),
                        {c.stored ? 4 : 0}),
                  0);
        if (!c.told) {
            // What the user typed stays on screen.
            EXPECT_EQ(mine->grdPage->Rows() - mine->grdPage->FixedRows(), rowsTyped);
            EXPECT_TRUE(mine->IsChanged());
        }
        mine.reset();
    }
}

TEST_P(OrderStaleTest, AReturnOfGoodsAnotherUserDeletedIsRefusedAndStoresNothing) {
    // Without an order window to open it in, the new return is told by its number.
    mdlLinks::KeepLinks<ShellLinks> keepShell{mdlLinks::Shell()};
    mdlLinks::Shell().navWindows.erase(QStringLiteral("dlgOrder"));
    // The second round makes the same return with the goods still in the catalogue. It shows that
    // the menu entry does store a return under these conditions, so the refusal in the first round
    // is due to the deleted goods.
    for (const bool deleted : {true, false}) {
        SCOPED_TRACE(deleted ? "goods deleted" : "goods kept");
        for (const char* table : {"JXC_IOCKCJB", "JXC_IOCK", "JXC_CKCJB", "Pub_CJB"})
            exec(QStringLiteral("Delete From %1").arg(QLatin1String(table)));
        exec(QStringLiteral("Insert Into Pub_CJB (ID, Code, Name, SalePrice) Values (2, 'M2', '货品2', 1)"));
        auto mine = receipt({{"M2", 5}});
        ASSERT_TRUE(mine);
        boxes().Clear();
        click(*mine, "Save");
        ASSERT_EQ(prompts(), QStringList{QStringLiteral("已经成功保存到数据库中!")});
        const QString code = mine->txtCode->text();
        if (deleted)
            inOtherSession([&] { mdlGoods::DeleteGoodsRows(*gSession.DbConn, QStringLiteral("Pub_CJB"), {2}); });
        boxes().Clear();
        chooseOper(*mine, QStringLiteral("生成采购退货单"));
        const QString returns = QStringLiteral("Select Count(*) From JXC_IOCK Where OrderType=33");
        if (deleted) {
            EXPECT_EQ(prompts(), QStringList{QStringLiteral("商品[M2]已经被其他用户删除，您的修改未保存。")});
            EXPECT_EQ(count(returns), 0);
            // Looks for lines under any code but the receipt's, which would catch lines written
            // without their header.
            EXPECT_EQ(count(QStringLiteral("Select Count(*) From JXC_IOCKCJB Where BillCode<>?"), {code}), 0);
            // The stock of the deleted goods is what the receipt moved.
            EXPECT_EQ(count(QStringLiteral("Select Count(*) From JXC_CKCJB Where CLCode='M2' And Amount=5")), 1);
        } else {
            ASSERT_EQ(prompts().size(), 1);
            // Compares the beginning alone, because the number of the new order follows.
            EXPECT_TRUE(prompts()[0].startsWith(QStringLiteral("已生成单据["))) << prompts()[0].toStdString();
            EXPECT_EQ(count(returns), 1);
            EXPECT_EQ(storedLines(conn().Scalar(QStringLiteral("Select Code From JXC_IOCK Where OrderType=33")).toString()),
                      QStringLiteral("M2:5"));
        }
        EXPECT_EQ(storedLines(code), QStringLiteral("M2:5"));
        mine.reset();
    }
}

TEST_P(OrderStaleTest, AnOrderWhoseGoodsWereEditedInTheCatalogueSavesUnlessTheirCodeMoved) {
    // Both cases change the goods behind a saved receipt, and in both the first user then raises
    // the amount from 5 to 6. With the code still M1 the save is stored as "M1:6"; with the code
    // moved to M9 the stored line no longer matches the one the window read, and it stays "M9:5".
    const struct {
        const char* what;
        const char* newCode;
        const char* told;
        const char* linesAfter;
    } cases[] = {
        {"name, model, code, brand and colour", "M1", "保存或修改单据成功！", "M1:6"},
        {"the goods code", "M9",
         "单据已经被其他用户修改，您的修改未保存。是否重新载入该单据？\r选“否”保留您输入的内容。", "M9:5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const char* table : {"JXC_IOCKCJB", "JXC_IOCK", "JXC_CKCJB"})
            exec(QStringLiteral("Delete From %1").arg(QLatin1String(table)));
        // Sets the goods back to M1 by ID, whatever code they carry, because the receipt below is
        // entered under M1.
        exec(QStringLiteral("Update Pub_CJB Set Code='M1' Where ID=1"));
        auto mine = receipt({{"M1", 5}});
        ASSERT_TRUE(mine);
        boxes().Clear();
        click(*mine, "Save");
        ASSERT_EQ(prompts(), QStringList{QStringLiteral("已经成功保存到数据库中!")});
        const QString code = mine->txtCode->text();
        // The other user edits the goods in the catalogue; the edit reaches every stored line of them.
        inOtherSession([&] {
            clsMtl item;
            item.Code = QString::fromUtf8(c.newCode);
            item.name = QStringLiteral("新货品");
            item.XHType = QStringLiteral("X-2");
            item.CodeEx = QStringLiteral("C-2");
            item.PinPai = QStringLiteral("牌子");
            item.Color = QStringLiteral("红");
            // The catalogue row is changed first; CarryGoodsEdit then takes the old code M1 to
            // find the stored lines and the item for their new values.
            exec(QStringLiteral("Update Pub_CJB Set Code=?, Name=? Where ID=1"), {item.Code, item.name});
            mdlGoods::CarryGoodsEdit(*gSession.DbConn, QStringLiteral("M1"), item, true);
        });
        // Makes sure that the edit did reach the receipt's line. Otherwise the first case would
        // save over an untouched line and pass without testing anything.
        ASSERT_EQ(count(QStringLiteral("Select Count(*) From JXC_IOCKCJB Where CLName='新货品' And Color='红'")), 1);
        ASSERT_TRUE(typeInto(mine->grdPage, mine->grdPage->FixedRows(), QStringLiteral("Amount"), QStringLiteral("6")));
        boxes().Clear();
        boxes().Queue({vbNo});
        click(*mine, "Save");
        EXPECT_EQ(prompts(), QStringList{QString::fromUtf8(c.told)});
        EXPECT_EQ(storedLines(code), QString::fromUtf8(c.linesAfter));
        mine.reset();
    }
}

TEST_P(OrderStaleTest, AnAuditOrDeleteFromAWindowThatReadTheLinesBeforeAnotherUserChangedThemIsRefused) {
    const QString changed = QStringLiteral("单据已经被其他用户修改，");
    // The delete has one answer more because its confirmation comes before the reload offer. The
    // No in both cases leaves the other window on its old lines for the second half of the test.
    const struct {
        const char* what;
        const char* key;
        std::vector<int> answers;
        const char* told;
    } cases[] = {
        {"audit", "Audit", {vbNo}, "是否重新载入该单据？"},
        {"delete", "Delete", {vbYes, vbNo}, "未能删除。是否重新载入该单据？"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const char* table : {"JXC_IOCKCJB", "JXC_IOCK", "JXC_CKCJB"})
            exec(QStringLiteral("Delete From %1").arg(QLatin1String(table)));
        auto mine = receipt({{"M1", 5}, {"M2", 5}});
        ASSERT_TRUE(mine);
        boxes().Clear();
        click(*mine, "Save");
        ASSERT_EQ(prompts(), QStringList{QStringLiteral("已经成功保存到数据库中!")});
        const QString code = mine->txtCode->text();
        std::unique_ptr<dlgOrder> other;
        inOtherSession([&] { other = open(31, orderOf(31, code)); });
        ASSERT_TRUE(other);
        // A unit moves from one line to the other at the same price: the header stays as it was.
        const QString header = conn()
                                   .Scalar(QStringLiteral("Select TotalAmount & '|' & TotalPrice & '|' & BillMan "
                                                          "From JXC_IOCK Where Code=?"),
                                           {code})
                                   .toString();
        // Takes the lines from 5 and 5 to 4 and 6. The total stays 10, and the same user saves, so
        // BillMan stays as well. The assert below confirms that the header text is unchanged,
        // which means the refusal has to come from the lines themselves.
        const int row = mine->grdPage->FixedRows();
        ASSERT_TRUE(typeInto(mine->grdPage, row, QStringLiteral("Amount"), QStringLiteral("4")));
        ASSERT_TRUE(typeInto(mine->grdPage, row + 1, QStringLiteral("Amount"), QStringLiteral("6")));
        boxes().Clear();
        click(*mine, "Save");
        ASSERT_EQ(prompts(), QStringList{QStringLiteral("保存或修改单据成功！")});
        ASSERT_EQ(conn()
                      .Scalar(QStringLiteral("Select TotalAmount & '|' & TotalPrice & '|' & BillMan From JXC_IOCK "
                                             "Where Code=?"),
                              {code})
                      .toString(),
                  header);
        boxes().Clear();
        for (int a : c.answers) boxes().Queue({a});
        inOtherSession([&] { click(*other, c.key); });
        EXPECT_EQ(prompts().last(), changed + QString::fromUtf8(c.told));
        EXPECT_EQ(stored("CheckFlag", code), QStringLiteral("0"));
        EXPECT_EQ(storedLines(code), QStringLiteral("M1:4|M2:6"));
        EXPECT_EQ(count(QStringLiteral("Select Count(*) From JXC_CKCJB Where CLCode='M1' And Amount=4")), 1);
        // Loaded again, the window shows the lines as stored and its audit lands.
        boxes().Clear();
        // The window still holds 5 and 5, so this audit is refused too; the Yes then loads 4 and
        // 6. The next audit is made on lines that match the stored ones and is accepted.
        boxes().Queue({vbYes});
        inOtherSession([&] { click(*other, "Audit"); });
        EXPECT_EQ(prompts(), (QStringList{changed + QStringLiteral("是否重新载入该单据？")}));
        EXPECT_EQ(other->grdPage->TextMatrix(row, other->grdPage->ColIndex(QStringLiteral("Amount"))),
                  QStringLiteral("4"));
        boxes().Clear();
        inOtherSession([&] { click(*other, "Audit"); });
        EXPECT_EQ(prompts(), QStringList{QStringLiteral("单据审核成功！")});
        EXPECT_EQ(stored("CheckFlag", code), QStringLiteral("1"));
        mine.reset();
        other.reset();
    }
}

// A return made in a window whose receipt another user changed, or whose warehouse he removed from
// the list, since the window read it: refused before anything is written, told as a save would tell
// it; yes loads the receipt as stored.
TEST_P(OrderStaleTest, AnOrderDerivedFromASourceThatMovedOnSinceTheWindowReadItIsRefused) {
    mdlLinks::KeepLinks<ShellLinks> keepShell{mdlLinks::Shell()};
    mdlLinks::Shell().navWindows.erase(QStringLiteral("dlgOrder"));
    // The first case changes the receipt itself, the second takes away something it refers to. In
    // both the return must leave no header and no lines, and the receipt and its stock must stay
    // as the other user's action left them.
    const struct {
        const char* what;
        std::function<void(dlgOrder&)> other; // the other user, in his window on the receipt
        const char* told;
        const char* linesAfter; // of the receipt, stored and shown
        double stock;           // of M1 in 原料库
    } cases[] = {
        {"its amount changed",
         [](dlgOrder& w) {
             ASSERT_TRUE(
                 typeInto(w.grdPage, w.grdPage->FixedRows(), QStringLiteral("Amount"), QStringLiteral("2")));
             click(w, "Save");
         },
         "单据已经被其他用户修改，是否重新载入该单据？", "M1:2", 2},
        {"its warehouse removed from the list",
         [this](dlgOrder&) { exec(QStringLiteral("Delete From JXC_CK Where Name='原料库'")); },
         "仓库[原料库]不存在，请从仓库列表中选择。", "M1:5", 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const char* table : {"JXC_IOCKCJB", "JXC_IOCK", "JXC_CKCJB"})
            exec(QStringLiteral("Delete From %1").arg(QLatin1String(table)));
        // The second case deletes this warehouse, so it is removed and entered anew for each
        // round; the delete first avoids a double entry.
        exec(QStringLiteral("Delete From JXC_CK Where Name='原料库'"));
        exec(QStringLiteral("Insert Into JXC_CK (ID, Code, Name, OrderNo) Values (91, '91', '原料库', 1)"));
        auto mine = receipt({{"M1", 5}});
        ASSERT_TRUE(mine);
        boxes().Clear();
        click(*mine, "Save");
        ASSERT_EQ(said(), "已经成功保存到数据库中!");
        const QString code = mine->txtCode->text();
        std::unique_ptr<dlgOrder> other;
        inOtherSession([&] { other = open(31, orderOf(31, code)); });
        ASSERT_TRUE(other);
        inOtherSession([&] { c.other(*other); });
        boxes().Clear();
        boxes().Queue({vbYes});
        chooseOper(*mine, QStringLiteral("生成采购退货单"));
        EXPECT_EQ(said(), c.told);
        EXPECT_EQ(count(QStringLiteral("Select Count(*) From JXC_IOCK Where OrderType=33")), 0);
        EXPECT_EQ(count(QStringLiteral("Select Count(*) From JXC_IOCKCJB Where BillCode<>?"), {code}), 0);
        EXPECT_EQ(storedLines(code), QString::fromUtf8(c.linesAfter));
        EXPECT_EQ(count(QStringLiteral("Select Count(*) From JXC_CKCJB Where CLCode='M1' And Amount<>?"),
                        {c.stock}),
                  0);
        // mid(3) cuts the "M1:" off the expected line, so "M1:2" is compared as "2". In the first
        // case the window changes from 5 to 2 by the reload; in the second it still shows its 5.
        EXPECT_EQ(mine->grdPage->TextMatrix(mine->grdPage->FixedRows(),
                                            mine->grdPage->ColIndex(QStringLiteral("Amount"))),
                  QString::fromUtf8(c.linesAfter).mid(3));
        mine.reset();
        other.reset();
    }
}

// The window that made an order from its own goes on with the order as that work left it stored.
TEST_P(OrderStaleTest, AWindowGoesOnFromWhatItsOwnDerivedOrderWroteIntoItsSource) {
    mdlLinks::KeepLinks<ShellLinks> keepShell{mdlLinks::Shell()};
    mdlLinks::Shell().navWindows.erase(QStringLiteral("dlgOrder"));
    auto mine = receipt({{"M1", 5}});
    ASSERT_TRUE(mine);
    boxes().Clear();
    click(*mine, "Save");
    ASSERT_EQ(said(), "已经成功保存到数据库中!");
    const QString code = mine->txtCode->text();
    boxes().Clear();
    chooseOper(*mine, QStringLiteral("生成采购退货单"));
    ASSERT_EQ(count(QStringLiteral("Select Count(*) From JXC_IOCK Where OrderType=33")), 1) << said();
    // The return took the whole receipt: the receipt is referenced now, and its window shows it.
    ASSERT_EQ(stored("FlagF", code), QStringLiteral("1"));
    EXPECT_EQ(mine->lblFlagF->text().toStdString(), "已被引用");
    boxes().Clear();
    click(*mine, "Audit");
    EXPECT_EQ(said(), "单据审核成功！");
    EXPECT_EQ(stored("CheckFlag", code), QStringLiteral("1"));
}

// A purchase order audited in one window, received in part from another window of the same user:
// what the receipt writes into the order's lines (executed amounts, the day of the delivery) is no
// change of the order, so the first window un-audits and executes it.
TEST_P(OrderStaleTest, ReceivingPartOfAnOrderLeavesTheOrdersOtherWindowWorking) {
    mdlLinks::KeepLinks<ShellLinks> keepShell{mdlLinks::Shell()};
    // Makes the menu entry below open the new receipt in a real window, which the test then looks
    // up and fills in.
    mdlOrderForm::InstallOrderWindow();
    auto first = open(1);
    ASSERT_TRUE(first);
    setField(*first, "Vender", QStringLiteral("供应商甲"));
    addLine(*first, QStringLiteral("M1"), 10);
    boxes().Clear();
    click(*first, "Save");
    ASSERT_EQ(said(), "已经成功保存到数据库中!");
    const QString code = first->txtCode->text();
    const auto orderStored = [&](const char* column) {
        return conn()
            .Scalar(QStringLiteral("Select %1 From JXC_Order Where Code=?").arg(QLatin1String(column)),
                    {code})
            .toString();
    };
    click(*first, "Audit");
    ASSERT_EQ(orderStored("CheckFlag"), QStringLiteral("1")) << said();
    auto second = open(1, orderOf(1, code));
    ASSERT_TRUE(second);
    boxes().Clear();
    chooseOper(*second, QStringLiteral("生成采购收货单"));
    dlgOrder* receiving = nullptr;
    // The receipt's window is not handed back by the menu, so it is looked for among the top-level
    // windows. Order type 31 sets it apart from the two windows on the purchase order, which are
    // of type 1.
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* w = qobject_cast<dlgOrder*>(top);
            w && w->isVisible() && w->Order() && w->Order()->OrderType() == 31)
            receiving = w;
    ASSERT_TRUE(receiving) << said();
    setField(*receiving, "InCK", QStringLiteral("原料库"));
    // Receives 4 of the 10 ordered, so the purchase order stays open for the rest and can still be
    // un-audited and executed.
    ASSERT_TRUE(typeInto(receiving->grdPage, receiving->grdPage->FixedRows(), QStringLiteral("Amount"),
                         QStringLiteral("4")));
    boxes().Clear();
    click(*receiving, "Save");
    ASSERT_EQ(said(), "保存或修改单据成功！");
    receiving->close();
    // Confirms that the receipt did write into the order's line after the first window had read
    // it. Without that write, the un-audit below would succeed for want of any difference.
    ASSERT_EQ(count(QStringLiteral("Select Count(*) From JXC_OrderCJB Where BillCode=? And AmountExec=4 And "
                                   "SJJHDate Is Not Null"),
                    {code}),
              1);
    boxes().Clear();
    click(*first, "Audit");
    EXPECT_EQ(said(), "单据反审核成功！");
    EXPECT_EQ(orderStored("CheckFlag"), QStringLiteral("0"));
    boxes().Clear();
    chooseOper(*first, QStringLiteral("执行"));
    EXPECT_EQ(said(), "单据执行成功！");
    EXPECT_EQ(orderStored("FlagE"), QStringLiteral("1"));
}

// TEST_P bodies are patterns that don't run by themselves; without this instantiation none of the
// tests above would be executed.
VR_INSTANTIATE_DB_TEST(OrderStaleTest);

} // namespace
