// Two users with windows on the same order: what one of them does from a window that read the order
// before the other audited, executed, voided, changed or deleted it is refused on the stored order
// and told, with the offer to load the order again; nothing of the other user's work is undone.
#include "order_life_fixture.h"
#include "records/approval/doc_auth.h"
#include "shell/shell_links.h"
#include "stock/order_form/order_form_links.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>

namespace {

using ordertest::OrderLifeTest;

const QString kFirstUser = QStringLiteral("张三");
const QString kOtherUser = QStringLiteral("李四");

class OrderStaleTest : public OrderLifeTest {
protected:
    // Runs act as the other user, then returns to the first.
    void asOther(const std::function<void()>& act) {
        gSession.UserName = kOtherUser;
        act();
        gSession.UserName = kFirstUser;
    }
    QString stored(const char* column, const QString& code) {
        return conn()
            .Scalar(QStringLiteral("Select %1 From JXC_IOCK Where Code=?").arg(QLatin1String(column)), {code})
            .toString();
    }
    static void press(dlgOrder& w, const char* key) { w.ToolButton(QString::fromLatin1(key))->trigger(); }
};

TEST_P(OrderStaleTest, AStateCommandOnAnOrderAnotherUserMovedOnIsToldAndOffersTheStoredOrder) {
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
             boxes().Queue({vbYes});
             w.ProcOrder(9, true);
         },
         [](dlgOrder& w) { w.RunDropItem(QStringLiteral("Exec")); },
         "该单据已经被其他用户作废，是否重新载入该单据？", "0|-1|"},
        {"audit after a change", [](dlgOrder& w) { w.RunDropItem(QStringLiteral("ExecF")); },
         [](dlgOrder& w) { press(w, "Audit"); }, "单据已经被其他用户修改，是否重新载入该单据？", "0|0|"},
    };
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
        boxes().Clear();
        boxes().Queue({vbNo});
        c.mine(*mine);
        EXPECT_EQ(prompts(), QStringList{QString::fromUtf8(c.told)});
        EXPECT_EQ(stored("CheckFlag", code) + QLatin1Char('|') + stored("FlagE", code) + QLatin1Char('|') +
                      stored("AuthMan", code),
                  QString::fromUtf8(c.storedAfter));
        EXPECT_EQ(mine->Order()->CheckFlag, 0);
        EXPECT_EQ(mine->Order()->FlagE, 0);
    }
    // Yes loads the order as stored: audited by the other user, locked, the button offering the undo.
    auto mine = open(31, orderOf(31, QStringLiteral("RK1")));
    auto other = open(31, orderOf(31, QStringLiteral("RK1")));
    asOther([&] { press(*other, "Audit"); }); // un-audited by him
    boxes().Clear();
    boxes().Queue({vbYes});
    press(*mine, "Audit"); // his copy is audited: this is an un-audit
    EXPECT_EQ(prompts(), QStringList{QStringLiteral("该单据已经被其他用户反审核，是否重新载入该单据？")});
    EXPECT_EQ(stored("CheckFlag", QStringLiteral("RK1")), QStringLiteral("0"));
    EXPECT_EQ(mine->Order()->CheckFlag, 0);
    EXPECT_FALSE(mine->IsLocked());
    EXPECT_EQ(mine->ToolButton(QStringLiteral("Audit"))->text(), gAuditCaption);
}

TEST_P(OrderStaleTest, ASecondAuditMakesNoSecondAdvanceBill) {
    storeHeader(1, QStringLiteral("CG1"), 1);
    exec(QStringLiteral("Update JXC_Order Set YUSFK=30, Vender='供应商甲', TotalPrice=100 Where ID=1"));
    auto mine = open(1, orderOf(1, QStringLiteral("CG1")));
    auto other = open(1, orderOf(1, QStringLiteral("CG1")));
    ASSERT_TRUE(mine && other);
    asOther([&] { press(*other, "Audit"); });
    const QString bill =
        conn().Scalar(QStringLiteral("Select Code From JXC_SFB Where RelBillCode='CG1'")).toString();
    ASSERT_FALSE(bill.isEmpty());
    boxes().Clear();
    boxes().Queue({vbYes});
    press(*mine, "Audit");
    EXPECT_EQ(prompts(), QStringList{QStringLiteral("该单据已经被其他用户审核，是否重新载入该单据？")});
    EXPECT_EQ(conn().Scalar(QStringLiteral("Select AuthMan From JXC_Order Where ID=1")).toString(),
              kOtherUser);
    EXPECT_EQ(count(QStringLiteral("Select Count(*) From JXC_SFB")), 1);
    EXPECT_EQ(conn().Scalar(QStringLiteral("Select Code From JXC_SFB")).toString(), bill);
    EXPECT_EQ(mine->lblFlag->text(), QStringLiteral("已审核"));
    EXPECT_TRUE(mine->IsLocked());
}

TEST_P(OrderStaleTest, ASaveOrDeleteFromAWindowThatReadTheOrderBeforeIsRefusedAndKeepsTheInput) {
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
        exec(QStringLiteral("Delete From JXC_IOCKCJB"));
        exec(QStringLiteral("Delete From JXC_IOCK"));
        auto mine = receipt({{"M1", 5}});
        ASSERT_TRUE(mine);
        ASSERT_TRUE(mine->ProcSaveOrder(false));
        const QString code = mine->txtCode->text();
        auto other = open(31, orderOf(31, code));
        ASSERT_TRUE(other);
        asOther([&] { c.other(*other); });
        const QString before = conn()
                                   .Scalar(QStringLiteral("Select Count(*) & '|' & Sum(Amount) From "
                                                          "JXC_IOCKCJB Where BillCode=?"),
                                           {code})
                                   .toString();
        addLine(*mine, QStringLiteral("M2"), 4);
        boxes().Clear();
        boxes().Queue({c.deleting ? vbYes : vbNo, vbNo});
        press(*mine, c.deleting ? "Delete" : "Save");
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

TEST_P(OrderStaleTest, AnApproverWhoseOrderWasPassedMeanwhileRecordsNoSecondPass) {
    gSession.UserName = QStringLiteral("Admin");
    auto w = open(9);
    ASSERT_TRUE(w);
    setField(*w, "ProjName", QStringLiteral("新设备"));
    addLine(*w, QStringLiteral("M1"), 2);
    inputAnswers = {QStringLiteral("审批单审批")};
    w->ToolButton(QStringLiteral("Auth"))->trigger();
    const qlonglong id =
        conn().Scalar(QStringLiteral("Select ID From JXC_Order Where OrderType=9")).toLongLong();
    ASSERT_GT(id, 0);
    const auto steps = [&] {
        return count(QStringLiteral("Select Count(*) From OA_AuthStep Where ObjID=?"), {id});
    };
    ASSERT_EQ(steps(), 1);
    mdlLinks::KeepLinks<ShellLinks> keepShell{mdlLinks::Shell()};
    mdlOrderForm::InstallOrderWindow();
    const auto& openForAuth = mdlLinks::Records().openOrderForAuth;
    ASSERT_TRUE(openForAuth);
    int passesOfOthers = 0;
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
        EXPECT_EQ(count(QStringLiteral("Select CheckFlag From JXC_Order Where ID=?"), {id}), 1);
    }
}

VR_INSTANTIATE_DB_TEST(OrderStaleTest);

} // namespace
