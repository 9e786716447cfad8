// The order list as a user meets it: choosing the kind, searching with filters, opening an order,
// attachments, hiding kinds, receipts, and the approval items of a project.
#include "support/top_levels.h"
#include "order_form_fixture.h"

#include "app/app_links.h"
#include "app/main_window_link.h"
#include "app/user_settings.h"
#include "core/core_links.h"
#include "core/msg_box.h"
#include "core/settings_store.h"
#include "data/dlg_input.h"
#include "media/draw_store.h"
#include "platform/db/db_driver.h"
#include "platform/report/china_excel.h"
#include "shell/nav_recipe.h"
#include "shell/shell_links.h"
#include "stock/order_list/dlg_find_order.h"
#include "stock/order_list/order_list_links.h"
#include "support/fail_each_statement.h"

#include <QAction>
#include <algorithm>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolBar>

namespace {

// Drives the real list window against the test database. Tests insert orders with order(), open
// the window with openList(), press toolbar actions by key with click(), and answer dialogs and
// pickers through replaceable hooks, so nothing waits for a user.
class OrderListWindowTest : public ordertest::OrderFormTest {
protected:
    std::unique_ptr<dlgFindOrder> w;
    mdlLinks::KeepLinks<ShellLinks> keepShell{mdlLinks::Shell()};

    // The hooks are shared by the tests and may hold references to a finished test's locals, so
    // they are emptied first. Order windows opened from the list go next, then the list itself,
    // and the base fixture last, so that no window of the test is left when the fixture is taken
    // down.
    void TearDown() override {
        dlgFindOrder::PopupChooser() = nullptr;
        dlgFindOrder::ProjectPicker() = nullptr;
        dlgFindOrder::AttachFileChooser() = nullptr;
        vrtest::DeleteTopLevels([](QWidget* top) { return top->objectName() == QLatin1String("dlgOrder"); });
        w.reset();
        OrderFormTest::TearDown();
    }
    // Orders of the kind dated today unless told.
    void order(const char* table, int id, const QString& code, int kind, int check, int flagE, const QString& man,
               const QDateTime& when = QDateTime::currentDateTime(), const QString& customer = {}, double total = 0) {
        // A table name cannot be a bound value, so it is put into the text while the rest is
        // bound. The partner code comes from the customer, A giving C-A, and stays empty without
        // one. The paid amounts start at 0, so the open amount equals the total.
        exec(QStringLiteral("Insert Into %1 (ID, Code, OrderType, CheckFlag, FlagE, BillDate, BillMan, Customer, "
                            "CustomerCode, TotalPrice, YSFMoney, YTMoney, YUSFK) Values (?,?,?,?,?,?,?,?,?,?,0,0,0)")
                 .arg(QString::fromLatin1(table)),
             {id, code, kind, check, flagE, when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), man, customer,
              customer.isEmpty() ? QString() : QStringLiteral("C-") + customer, total});
    }
    dlgFindOrder& openList(long kind, long msgID = 0) {
        // The kind is saved before the window is built as well as passed to Init, so the stored
        // choice and the one asked for agree. The mode is set before show(), so the window appears
        // with the buttons and title of that mode.
        mdlReg::SaveRegSetting(QStringLiteral("OrderListIndex"), qlonglong(kind));
        w = std::make_unique<dlgFindOrder>();
        w->Init(nullptr, kind);
        if (msgID) w->SetMsgID(msgID);
        w->show();
        return *w;
    }
    void click(const char* key) {
        // The assertion leaves just this helper when the key is unknown: the failure is recorded,
        // but the calling test goes on with its next line.
        QAction* a = w->ToolButton(QString::fromLatin1(key));
        ASSERT_TRUE(a) << key;
        a->trigger();
    }
    // Takes the place of running a dialog modally: the function given here fills in the dialog and
    // returns. It stays in force until it is replaced, so a test with several dialogs sets it anew
    // before each one.
    void runDialog(std::function<void(QDialog&)> answer) { mdlLinks::Records().runModal = std::move(answer); }
};

TEST_P(OrderListWindowTest, TheSearchListsTheKindsOrdersAndTheFiltersNarrowIt) {
    order("JXC_Order", 1, "CD-1", 1, 1, 0, QStringLiteral("李四"));
    order("JXC_Order", 2, "CD-2", 1, 0, 0, QStringLiteral("王五"));
    order("JXC_Order", 3, "CD-3", 1, 0, -1, QStringLiteral("李四"));
    // Forty days back lies before the date range the window opens with, so CD-4 checks the default
    // dates. CD-3 is void and XD-1 of another kind, which leaves CD-1 and CD-2 for the plain
    // search.
    order("JXC_Order", 4, "CD-4", 1, 0, 0, QStringLiteral("李四"), QDateTime::currentDateTime().addDays(-40));
    order("JXC_Order", 5, "XD-1", 2, 0, 0, QStringLiteral("李四"));
    dlgFindOrder& list = openList(1);
    ASSERT_EQ(list.cmbType->currentData().toLongLong(), 1);
    EXPECT_TRUE(list.cmbType->currentText().contains(QStringLiteral("采购订单")));
    EXPECT_EQ(list.GridType, 20001) << "the kind's own list layout";
    // Buttons without an action are shown and do nothing; those of the command-id modes are not.
    for (const char* key : {"Edit", "First", "Up", "Down", "Last", "Audit", "Cancel", "Refresh"})
        EXPECT_TRUE(list.ToolButton(QString::fromLatin1(key))->isVisible()) << key;
    for (const char* key : {"Add", "Delete", "Build"})
        EXPECT_FALSE(list.ToolButton(QString::fromLatin1(key))->isVisible()) << key;
    EXPECT_GE(list.grdPage->ColIndex(QStringLiteral("Code")), 1);
    click("FindOrder");
    EXPECT_EQ(column(list.grdPage, "Code"), (QStringList{"CD-1", "CD-2"}));
    // Emptied here so that the count below covers just these three buttons, which must neither
    // show a message nor change the list.
    boxes().Clear();
    for (const char* key : {"Edit", "Up", "Refresh"}) click(key);
    EXPECT_EQ(column(list.grdPage, "Code"), (QStringList{"CD-1", "CD-2"}));
    EXPECT_EQ(boxes().Count(), 0);

    list.cmbAutdit->setCurrentIndex(1);
    click("FindOrder");
    EXPECT_EQ(column(list.grdPage, "Code"), QStringList{"CD-1"});
    list.cmbAutdit->setCurrentIndex(0);
    list.cmbUserID->setEditText(QStringLiteral("王五"));
    click("FindOrder");
    EXPECT_EQ(column(list.grdPage, "Code"), QStringList{"CD-2"});
    // The controls keep their values between searches, so a filter is taken back before the next
    // is tried. With 王五 left in, the search for void orders would find nothing instead of CD-3,
    // which is by 李四.
    list.cmbUserID->setEditText(QString());
    list.chkShowDel->setChecked(true);
    click("FindOrder");
    EXPECT_EQ(column(list.grdPage, "Code"), QStringList{"CD-3"});
    list.chkShowDel->setChecked(false);

    list.txtCode->setText(QStringLiteral("CD-2\n"));
    // Return in the code box has to start the search by itself, as the toolbar is not used here.
    // The line break in the text must be dropped both for the search and in the box.
    QTest::keyClick(list.txtCode, Qt::Key_Return);
    EXPECT_EQ(column(list.grdPage, "Code"), QStringList{"CD-2"});
    EXPECT_EQ(list.txtCode->text(), QStringLiteral("CD-2")) << "the box shows the code searched";

    // A double-click opens the order to look at.
    list.grdPage->SetRow(list.grdPage->FixedRows());
    // The signal is sent directly, after the current row has been set to the one the handler is to
    // open. The list hands back no pointer to the order window, so it is looked for among the
    // visible top-level windows.
    emit list.grdPage->DblClick();
    dlgOrder* opened = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* o = qobject_cast<dlgOrder*>(top); o && o->isVisible()) opened = o;
    ASSERT_TRUE(opened);
    EXPECT_TRUE(opened->windowTitle().contains(QStringLiteral("[查找模式]")));
    EXPECT_EQ(opened->Order() ? opened->Order()->Code : QString(), QStringLiteral("CD-2"));
}

// The list shows its kind's layout as designed, whatever party the kind's bills have: an issue's
// list keeps the layout's customer column and its partner code, and the audit flag as stored.
TEST_P(OrderListWindowTest, TheListShowsItsLayoutAsDesigned) {
    order("JXC_IOCK", 1, "LL-1", 51, 1, 0, QStringLiteral("李四"));
    order("JXC_IOCK", 2, "LL-2", 51, 0, 0, QStringLiteral("李四"));
    // Order 1 is given a department so that a list which swapped the customer column for the
    // department would have something to show. The checks below want the customer heading kept and
    // no InDepartMent column at all.
    exec(QStringLiteral("Update JXC_IOCK Set InDepartMent='一车间' Where ID=1"));
    dlgFindOrder& list = openList(51);
    click("FindOrder");
    vgrid::FlexGrid* g = list.grdPage;
    // Joins what the user sees in a column, not the raw cell values. A missing column gives index
    // -1, the loop does not start, and the empty text then fails the comparison instead of reading
    // a wrong cell.
    auto shown = [g](const char* key) {
        QStringList out;
        const int c = g->ColIndex(QString::fromLatin1(key));
        for (int r = g->FixedRows(); c >= 0 && r < g->Rows(); ++r)
            out << g->Model()->DisplayText(r, c);
        return out.join(QLatin1Char(',')).toStdString();
    };
    EXPECT_EQ(shown("Code"), "LL-1,LL-2");
    const int customer = g->ColIndex(QStringLiteral("Customer"));
    ASSERT_GT(customer, 0);
    EXPECT_EQ(g->TextMatrix(0, customer), QStringLiteral("客户"));
    EXPECT_FALSE(g->ColHidden(customer));
    const int partnerCode = g->ColIndex(QStringLiteral("CustomerCode"));
    ASSERT_GT(partnerCode, 0);
    EXPECT_FALSE(g->ColHidden(partnerCode));
    EXPECT_LT(g->ColIndex(QStringLiteral("InDepartMent")), 0);
    const int audit = g->ColIndex(QStringLiteral("CheckFlag"));
    ASSERT_GT(audit, 0);
    // With no value list on the column, the stored flag is displayed as it is, hence 1,0 below and
    // not a caption.
    EXPECT_TRUE(g->ColComboList(audit).isEmpty());
    EXPECT_EQ(shown("CheckFlag"), "1,0");
    // Another kind chosen: both grids carry the layout's headings, none left from the kind before.
    list.cmbType->setCurrentIndex(list.cmbType->findData(31));
    // Qt sends activated for a user's choice, not for setCurrentIndex, so the test has to send it
    // for the window to react to the new kind.
    emit list.cmbType->activated(list.cmbType->currentIndex());
    // In the page grid just the heading rows are looked at, since the rows below hold orders; in
    // the sum grid every row is.
    for (vgrid::FlexGrid* grid : {list.grdPage, list.grdSum})
        for (int c = 0; c < grid->Cols(); ++c)
            for (int r = 0; r < (grid == list.grdSum ? grid->Rows() : grid->FixedRows()); ++r)
                EXPECT_NE(grid->TextMatrix(r, c), QStringLiteral("领料部门")) << grid->objectName().toStdString();
}

// Follows the header filters through their life: opened by the button, used by the search, left
// out of it once hidden although their texts remain, and closed when another kind is chosen.
TEST_P(OrderListWindowTest, HeaderFiltersApplyOnlyWhileShownAndCloseWithTheKind) {
    exec(QStringLiteral("Insert Into JXC_Order (ID, Code, OrderType, CheckFlag, FlagE, BillDate, Vender) Values "
                        "(1, 'CD-1', 1, 0, 0, ?, ?), (2, 'CD-2', 1, 0, 0, ?, ?)"),
         {QDateTime::currentDateTime(), QStringLiteral("甲公司"), QDateTime::currentDateTime(), QStringLiteral("乙公司")});
    dlgFindOrder& list = openList(1);
    list.cmdSql->click();
    ASSERT_TRUE(list.ShowFilter);
    EXPECT_EQ(list.cmdSql->text(), QStringLiteral("隐藏过滤条件"));
    ASSERT_TRUE(list.mCtrlItems);
    ASSERT_TRUE(list.mCtrlItems->GetItem(QStringLiteral("Vender"))) << "the order window's header fields";
    list.mCtrlItems->SetControlText(QStringLiteral("Vender"), QStringLiteral("乙"));
    click("FindOrder");
    EXPECT_EQ(column(list.grdPage, "Code"), QStringList{"CD-2"});
    // A key-number field given a text that is no number: the search fails, only logged, and the
    // list stays as it was.
    boxes().Clear();
    // The vender is emptied so that a search which ignored the bad Cess text would list both
    // orders. That CD-2 still stands alone shows that the grid was not filled again.
    list.mCtrlItems->SetControlText(QStringLiteral("Vender"), QString());
    list.mCtrlItems->SetControlText(QStringLiteral("Cess"), QStringLiteral("十七"));
    click("FindOrder");
    EXPECT_EQ(boxes().Count(), 0) << boxes().LastPrompt().toStdString();
    EXPECT_EQ(column(list.grdPage, "Code"), QStringList{"CD-2"});
    list.mCtrlItems->SetControlText(QStringLiteral("Cess"), QString());
    list.mCtrlItems->SetControlText(QStringLiteral("Vender"), QStringLiteral("乙"));

    // The vendor picker answers into its field.
    list.CurCtrlName = QStringLiteral("Vender");
    // CurCtrlName tells which field the picker was opened for. Of the three values handed over,
    // the name goes into the field, not the code V1.
    list.SetControlText(QStringLiteral("V1"), QStringLiteral("甲公司"), 3);
    EXPECT_EQ(list.mCtrlItems->GetItem(QStringLiteral("Vender"))->Text(), QStringLiteral("甲公司"));

    // The vender field still holds 甲公司, which would leave CD-1 alone. Both orders coming back
    // shows that a hidden filter takes no part in the search.
    list.cmdSql->click();
    EXPECT_FALSE(list.ShowFilter);
    click("FindOrder");
    EXPECT_EQ(column(list.grdPage, "Code"), (QStringList{"CD-1", "CD-2"}));

    // The filters are opened again before the kind changes, as otherwise there would be nothing
    // for the change to close.
    list.cmdSql->click();
    list.mCtrlItems->SetControlText(QStringLiteral("Vender"), QStringLiteral("乙"));
    list.cmbType->setCurrentIndex(list.cmbType->findData(2));
    emit list.cmbType->activated(list.cmbType->currentIndex());
    EXPECT_FALSE(list.ShowFilter);
    EXPECT_EQ(list.cmdSql->text(), QStringLiteral("设置过滤条件"));
    EXPECT_TRUE(list.frameLine->isHidden());
}

TEST_P(OrderListWindowTest, DefaultsWithoutSettingsAndHiddenKinds) {
    {
        // Built without Init and without a saved kind, so the window has to fall back on its own
        // defaults, here kind 41.
        w = std::make_unique<dlgFindOrder>();
        w->show();
        EXPECT_EQ(w->cmbAutdit->currentText(), QStringLiteral("所有"));
        EXPECT_FALSE(w->chkShowDel->isChecked());
        EXPECT_FALSE(w->chkShowWSF->isChecked());
        EXPECT_EQ(w->cmbType->currentData().toLongLong(), 41);
        EXPECT_EQ(w->windowTitle(), QStringLiteral("查找订单"));
        w->chkShowDel->setChecked(true);
        // Closing writes the settings but does not delete the window, which w still owns; the same
        // object is shown again below.
        w->close();
        EXPECT_EQ(mdlReg::GetRegSetting(QStringLiteral("chkShowDel")).toInt(), 1);
        EXPECT_EQ(mdlReg::GetRegSetting(QStringLiteral("OrderListIndex")).toInt(), 41);
    }
    // Hidden while the window is closed, so the next show() has to read the kinds again. The saved
    // choice is still 41, which the list no longer offers, so nothing is selected and the search
    // asks for a kind instead of running with one.
    execCfg(QStringLiteral("Update OrderList Set IsHide=1 Where ID=41"));
    w->show();
    EXPECT_EQ(w->cmbType->findData(41), -1) << "a hidden kind leaves the list at the next opening";
    EXPECT_EQ(w->cmbType->currentIndex(), -1);
    EXPECT_TRUE(w->chkShowDel->isChecked()) << "the check box comes back as it was left";
    click("FindOrder");
    EXPECT_EQ(boxes().LastPrompt(), QStringLiteral("请选择要查找的订单类型!"));
}

// Kind 3 is hidden beforehand and the dialog is answered with kind 2 alone ticked. The stored
// result must be exactly 2: kind 3 has to be written back as shown, not just kind 2 as hidden.
TEST_P(OrderListWindowTest, HidingKindsWritesEveryKind) {
    auto hidden = [&] {
        QList<int> out;
        auto rs = cfg().OpenRecordset(QStringLiteral("Select ID From OrderList Where IsHide<>0 Order By ID"));
        for (; rs && !rs->EOF_(); rs->MoveNext()) out << rs->Value(0).toInt();
        return out;
    };
    execCfg(QStringLiteral("Update OrderList Set IsHide=1 Where ID=3"));
    openList(1);
    // The checks inside the answer function run only if the dialog opens. This flag makes the test
    // fail when it does not.
    bool shown = false;
    runDialog([&](QDialog& d) {
        shown = true;
        auto* input = dynamic_cast<dlgInput*>(&d);
        ASSERT_TRUE(input);
        for (int i = 0; i < input->lstBox->count(); ++i) {
            QListWidgetItem* item = input->lstBox->item(i);
            const int id = item->data(Qt::UserRole).toInt();
            if (id == 3) {
                EXPECT_EQ(item->checkState(), Qt::Checked) << "the kinds hidden now are ticked";
            }
            item->setCheckState(id == 2 ? Qt::Checked : Qt::Unchecked);
        }
        input->mRet = 1;
    });
    // No right is asked for: a user without the administrator's rights hides kinds too.
    shelltest::SetRights(false, {{1073, QStringLiteral("A")}}, {1249});
    w->findChild<QAction*>(QStringLiteral("SetOrderList"))->trigger();
    EXPECT_TRUE(shown);
    EXPECT_EQ(boxes().Count(), 0) << boxes().LastPrompt().toStdString();
    EXPECT_EQ(hidden(), QList<int>{2});
}

TEST_P(OrderListWindowTest, PopupItemsFollowTheMode) {
    // The window is not shown and no mode is set up through it: the items are worked out from
    // MsgID, RelMode and AuthMode as they stand, so the cases write these fields directly.
    dlgFindOrder list;
    auto captions = [&](int type) {
        QStringList out;
        for (const auto& [caption, id] : list.PopupItems(type)) out << caption;
        return out;
    };
    struct Case {
        long msgID, relMode, authMode;
        QStringList items;
    };
    // 1404 and 1405 add the receipt and the payment item. Approval mode puts 审核 where the
    // attachments would be, and relation mode puts 插入 in front and drops the attachments.
    const Case cases[] = {
        {0, 0, 0, {"查看", "显示隐藏列", "附件管理"}},
        {1473, 0, 1, {"查看", "显示隐藏列", "审核"}},
        {1404, 0, 0, {"查看", "显示隐藏列", "生成收款单", "附件管理"}},
        {1405, 0, 0, {"查看", "显示隐藏列", "生成付款单", "附件管理"}},
        {0, 1, 0, {"插入", "查看", "显示隐藏列"}},
    };
    for (const Case& c : cases) {
        list.MsgID = c.msgID;
        list.RelMode = c.relMode;
        list.AuthMode = c.authMode;
        EXPECT_EQ(captions(0), c.items) << c.msgID << " " << c.relMode;
    }
    // RelMode is still 1 from the last case when the items of type 3 are read; MsgID and AuthMode
    // are 0.
    EXPECT_EQ(captions(3), (QStringList{"插入", "修改", "删除", "查看", "显示隐藏列"}));
}

TEST_P(OrderListWindowTest, AttachmentsAreAddedListedAndDeletedWithoutRightChecks) {
    order("JXC_Order", 7, "CD-7", 1, 0, 0, QStringLiteral("李四"));
    QTemporaryDir files;
    const QString source = files.filePath(QStringLiteral("报价单.txt"));
    {
        QFile f(source);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("quote");
    }
    // The chooser stands in for the file dialog and reads source by reference, so it is valid for
    // the length of this test; TearDown removes it.
    dlgFindOrder::AttachFileChooser() = [&] { return source; };
    dlgFindOrder& list = openList(1);
    // Nothing chosen yet: nothing to attach to.
    list.WinCmdMsg(1124);
    EXPECT_EQ(boxes().LastPrompt(), QStringLiteral("未选定左边单据内容，无法上传附件"));

    click("FindOrder");
    list.grdPage->SetRow(list.grdPage->FixedRows());
    // Chooses the menu entry by its caption, so the test does not depend on the id behind it. 0
    // stands for a menu closed without a choice.
    dlgFindOrder::PopupChooser() = [](const QVector<QPair<QString, int>>& items) {
        for (const auto& [caption, id] : items)
            if (caption == QStringLiteral("附件管理")) return id;
        return 0;
    };
    list.ShowPopupMenu(0);
    EXPECT_EQ(list.SelOrderID, 7);
    EXPECT_FALSE(list.chkShowPropSum->isHidden()) << "shown beside the attachments";

    // No right is asked for: the kind's edit right withheld, the file is attached all the same.
    shelltest::SetRights(false, {{1221, QStringLiteral("A")}});
    // The first action beside the attachments adds a file: it asks the chooser for the path, then
    // writes a row for the selected order 7 and keeps a file at the path stored in that row.
    list.tbrPropEx->actions().at(0)->trigger();
    ASSERT_EQ(conn().Scalar(QStringLiteral("Select Count(*) From JXC_OrderFJ Where ObjID=7")).toInt(), 1);
    EXPECT_EQ(column(list.grdProp, "FileName"), QStringList{QStringLiteral("报价单")});
    // Read now because the row is gone after the deletion, while the path is still needed to show
    // that the file was left on disk.
    const QString stored = conn().Scalar(QStringLiteral("Select FilePath From JXC_OrderFJ")).toString();
    EXPECT_TRUE(QFile::exists(stored));

    list.grdProp->SetRow(list.grdProp->FixedRows());
    list.grdProp->Select(list.grdProp->FixedRows(), 1);
    // The answers are queued before the command, as the deletion asks while it runs: Yes comes
    // first and OK second.
    boxes().Queue({vbYes, vbOK});
    list.WinCmdMsg(1126);
    EXPECT_EQ(conn().Scalar(QStringLiteral("Select Count(*) From JXC_OrderFJ")).toInt(), 0);
    EXPECT_TRUE(QFile::exists(stored)) << "the file stays where it is";
}

// Marks an amount on three delivered orders and expects one receipt for each partner, not for each
// order, with the amounts paid written back to the orders.
TEST_P(OrderListWindowTest, ReceiptsArePerPartnerWithTheirLinesAndPaidAmounts) {
    order("JXC_IOCK", 1, "XS-1", 41, 1, 0, QStringLiteral("李四"), QDateTime::currentDateTime(), QStringLiteral("A"), 100);
    order("JXC_IOCK", 2, "XS-2", 41, 1, 0, QStringLiteral("李四"), QDateTime::currentDateTime(), QStringLiteral("A"), 50);
    order("JXC_IOCK", 3, "XS-3", 41, 1, 0, QStringLiteral("李四"), QDateTime::currentDateTime(), QStringLiteral("B"), 80);
    dlgFindOrder& list = openList(41, 1404);
    EXPECT_EQ(list.windowTitle(), QStringLiteral("应收管理"));
    EXPECT_TRUE(list.ToolButton(QStringLiteral("Build"))->isVisible());
    click("FindOrder");
    ASSERT_EQ(column(list.grdPage, "Code"), (QStringList{"XS-1", "XS-2", "XS-3"}));
    EXPECT_EQ(column(list.grdPage, "WSFMoney"), (QStringList{"100", "50", "80"}));

    // Nothing marked: the total of 0 is offered for confirmation first, then the user is told.
    boxes().Clear();
    // One answer is queued for the two boxes expected: OK confirms the amount of 0, and the notice
    // that follows then ends the build.
    boxes().Queue({vbOK});
    click("Build");
    ASSERT_EQ(boxes().Count(), 2);
    EXPECT_EQ(boxes().Messages()[0].prompt, QStringLiteral("本次收款额为:0是否确认收款？"));
    EXPECT_TRUE(boxes().LastPrompt().startsWith(QStringLiteral("请设置需要收款的内容")));

    const int amount = list.grdPage->ColIndex(QStringLiteral("BCSFMoney"));
    const int first = list.grdPage->FixedRows();
    // A pays 100 + 20 and B pays 80, which makes the 200 in the confirmation. XS-2 is paid in part
    // so that something stays open on it.
    list.grdPage->SetTextMatrix(first, amount, QStringLiteral("100"));
    list.grdPage->SetTextMatrix(first + 1, amount, QStringLiteral("20"));
    list.grdPage->SetTextMatrix(first + 2, amount, QStringLiteral("80"));
    boxes().Clear();
    // OK confirms the amount and No declines the question that follows the build, so the test goes
    // on with the list.
    boxes().Queue({vbOK, vbNo});
    click("Build");
    ASSERT_GE(boxes().Count(), 2);
    EXPECT_EQ(boxes().Messages()[0].prompt, QStringLiteral("本次收款额为:200是否确认收款？"));
    EXPECT_EQ(conn().Scalar(QStringLiteral("Select Count(*) From JXC_SFB Where OrderType=81")).toInt(), 2);
    // Joining the heads to their lines and grouping by receipt gives total and line count: 80 with
    // one line for B, 120 with two for A. Sorting by total makes the order independent of the
    // receipt codes.
    auto rs = conn().OpenRecordset(QStringLiteral("Select H.TotalPrice, Count(*) From JXC_SFB H Inner Join "
                                                  "JXC_SFDetail D On D.BillCode=H.Code Group By H.Code, "
                                                  "H.TotalPrice Order By H.TotalPrice"));
    ASSERT_TRUE(rs);
    QStringList groups;
    for (; !rs->EOF_(); rs->MoveNext())
        groups << QStringLiteral("%1x%2").arg(rs->Value(0).toDouble()).arg(rs->Value(1).toInt());
    EXPECT_EQ(groups, (QStringList{"80x1", "120x2"}));
    EXPECT_DOUBLE_EQ(conn().Scalar(QStringLiteral("Select YSFMoney From JXC_IOCK Where ID=2")).toDouble(), 20);
    // The new open amounts are 100 - 100 = 0, 50 - 20 = 30 and 80 - 80 = 0, which needs a new
    // search after the build.
    EXPECT_EQ(column(list.grdPage, "WSFMoney"), (QStringList{"0", "30", "0"})) << "searched again";
}

// Builds the same two receipts again and again, failing a later statement each round, and checks
// the tables after it. A partner must end with head, lines and paid amounts together or with none
// of them, so the writes for one partner have to stand or fall as one.
TEST_P(OrderListWindowTest, AFailureWhileBuildingOnePartnersReceiptLeavesThatPartnerWholeOrNoneAndNamesIt) {
    order("JXC_IOCK", 1, "XS-1", 41, 1, 0, QStringLiteral("李四"), QDateTime::currentDateTime(), QStringLiteral("A"), 100);
    order("JXC_IOCK", 2, "XS-2", 41, 1, 0, QStringLiteral("李四"), QDateTime::currentDateTime(), QStringLiteral("A"), 50);
    order("JXC_IOCK", 3, "XS-3", 41, 1, 0, QStringLiteral("李四"), QDateTime::currentDateTime(), QStringLiteral("B"), 80);
    dlgFindOrder& list = openList(41, 1404);
    // Kept because the handler below replaces the usual one for the whole run.
    const MsgBoxHandler keptBox = mdlLinks::Core().msgBox;
    bool onlyOneFailed = false;
    // The Nth statement after the confirmation fails, for every N until the build needs fewer.
    QStringList prompts;
    int failAt = 0;
    bool armed = false;
    // The fault is set off from within the confirmation, so the count begins with the build and
    // not with the search or the preparation before it. The texts are collected for the check on
    // who was named. Yes/no questions get No and other boxes their default.
    mdlLinks::Core().msgBox = [&](const MsgBoxRequest& m) {
        prompts << m.prompt;
        if (m.prompt.startsWith(QStringLiteral("本次收款额为"))) {
            if (failAt > 0) gSession.DbConn->SetFailAfter(failAt);
            armed = failAt > 0;
            return int(vbOK);
        }
        return m.ButtonSet() == vbYesNo ? int(vbNo) : m.DefaultAnswer();
    };
    // Three steps for the runner: choose the statement to fail, tell whether the fault was
    // reached, and switch it off. It was reached when the confirmation armed it and the driver's
    // countdown stands at 0; a countdown still above 0 means that the build needed fewer
    // statements.
    const vrtest::StatementFault atConfirmation{
        [&](int n) {
            failAt = n;
            armed = false;
        },
        [&] { return armed && gSession.DbConn->Driver()->failAfter == 0; },
        [&] {
            failAt = 0;
            gSession.DbConn->SetFailAfter(0);
        }};
    // Set when the runner asks whether the work landed and read by afterFailure, so both judge the
    // same look at the tables.
    int receipts = 0;
    // Both partners' receipts whole, or the one left out named to the user; how many were built.
    auto builtReceipts = [&] {
        // The expected figures with every order paid in full: A has 100 + 50 = 150 on two lines, B
        // has 80 on one.
        const struct {
            const char* partner;
            const char* orders;
            double total;
            int lines;
        } partners[] = {{"A", "'XS-1','XS-2'", 150, 2}, {"B", "'XS-3'", 80, 1}};
        int built = 0;
        for (const auto& p : partners) {
            SCOPED_TRACE(p.partner);
            const QString code = QStringLiteral("C-") + QString::fromLatin1(p.partner);
            const int heads =
                conn()
                    .Scalar(QStringLiteral("Select Count(*) From JXC_SFB Where CustomerCode=?"), {code})
                    .toInt();
            const int lines =
                conn()
                    .Scalar(QStringLiteral("Select Count(*) From JXC_SFDetail D Inner Join JXC_SFB H On "
                                           "D.BillCode=H.Code Where H.CustomerCode=?"),
                            {code})
                    .toInt();
            const double paid =
                conn()
                    .Scalar(QStringLiteral("Select Sum(YSFMoney) From JXC_IOCK Where Code In (%1)")
                                .arg(QString::fromLatin1(p.orders)))
                    .toDouble();
            // A second head for the same partner would mean that a failed build left something
            // behind or that a receipt was built twice.
            EXPECT_LE(heads, 1);
            if (heads >= 1) {
                ++built;
                EXPECT_EQ(lines, p.lines);
                EXPECT_DOUBLE_EQ(paid, p.total);
            } else {
                EXPECT_EQ(lines, 0);
                EXPECT_DOUBLE_EQ(paid, 0);
                // A partner left out before the last one built is named ahead of the success question;
                // when the last one fails nothing is said.
                const bool named = std::any_of(prompts.begin(), prompts.end(), [&](const QString& t) {
                    return t.contains(QStringLiteral("未能生成")) &&
                           t.contains(QString::fromLatin1(p.partner));
                });
                EXPECT_EQ(named, std::string(p.partner) == "A") << prompts.join(QLatin1Char('|')).toStdString();
            }
        }
        return built;
    };
    vrtest::FailEachStatementInTurn(
        atConfirmation,
        {.prepare =
             [&] {
                 // Puts the tables back to unpaid, since the round before may have built one
                 // receipt or both. The search must come after that, so that the grid shows the
                 // full open amounts again.
                 exec(QStringLiteral("Delete From JXC_SFDetail"));
                 exec(QStringLiteral("Delete From JXC_SFB"));
                 exec(QStringLiteral("Update JXC_IOCK Set YSFMoney=0, YTMoney=0, YUSFK=0, FlagF=0"));
                 click("FindOrder");
                 const int amount = list.grdPage->ColIndex(QStringLiteral("BCSFMoney"));
                 const int first = list.grdPage->FixedRows();
                 ASSERT_EQ(list.grdPage->Rows() - first, 3);
                 // Marks each order with its whole open amount, 100, 50 and 80, which is what the
                 // totals of 150 and 80 rely on.
                 for (int r = 0; r < 3; ++r)
                     list.grdPage->SetTextMatrix(first + r, amount,
                                                 column(list.grdPage, "WSFMoney").value(r));
                 prompts.clear();
             },
         .op =
             [&] {
                 click("Build");
                 // Says just that the button was pressed. Whether the receipts exist is read from
                 // the tables in landed, since click() gives no result.
                 return true;
             },
         .landed = [&] { return (receipts = builtReceipts()) == 2; },
         .afterFailure = [&](int) { onlyOneFailed = onlyOneFailed || receipts == 1; },
         .afterPassedOver = [&](int) {}});
    // The replacement handler refers to locals of this test, so the kept one goes back before they
    // end.
    mdlLinks::Core().msgBox = keptBox;
    // Without this the test would also pass if a failure at any statement stopped both partners.
    // At least one round must have left exactly one receipt.
    EXPECT_TRUE(onlyOneFailed) << "a failure inside one partner's receipt still builds the other";
}

// Walks a project from its undecided approval items to its settlement. Decisions are made through
// the popup menu, and the settlement button is tried before a project is chosen, while an item is
// undecided, and after it is approved.
TEST_P(OrderListWindowTest, ApprovalItemsAreDecidedAsStoredAndTheSettlementWaitsForThem) {
    // The type 管线 decides which items block: 管线表 has to be approved, while 罐清洗, which has no item
    // here, does not hold the settlement up.
    exec(QStringLiteral("Insert Into HTB (ID, Code, Name, GCType) Values (7, 'HT-1', ?, ?)"),
         {QStringLiteral("项目甲"), QStringLiteral("管线")});
    const QString now = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    // Three items for project 7, each naming the table and record it belongs to. The one with ID
    // 11 points at the project's own row, so its decision can be checked in both places.
    for (const auto& [id, kind, table, record] : {std::tuple{11, 4048, "HTB", 7}, std::tuple{12, 4002, "HT_SFB", 3},
                                                 std::tuple{13, 4008, "HT_JDGL", 4}})
        exec(QStringLiteral("Insert Into HT_Auth (ID, ObjID, HTCode, OrderType, TableName, OrderID, BillDate) "
                            "Values (?, 7, 'HT-1', ?, ?, ?, ?)"),
             {id, kind, QString::fromLatin1(table), record, now});
    exec(QStringLiteral("Insert Into HT_SFB (ID) Values (3)"));
    w = std::make_unique<dlgFindOrder>();
    // InitAuth takes the place of Init here and the mode is set before the window is shown. Order
    // search and toolbar are then hidden and the project part is visible.
    w->InitAuth();
    w->SetMsgID(1473);
    w->show();
    EXPECT_TRUE(w->tbrTop->isHidden());
    EXPECT_TRUE(w->frameSql->isHidden());
    EXPECT_TRUE(w->frameOrder->isHidden());
    EXPECT_FALSE(w->frameHT->isHidden());
    EXPECT_EQ(w->windowTitle(), QStringLiteral("查找订单"));

    w->cmdAudid->click();
    EXPECT_EQ(boxes().LastPrompt(), QStringLiteral("还未选择项目，请先选择项目！"));

    // Answers like the real picker, by handing code, name and ID to SetControlText. The box shows
    // the name.
    dlgFindOrder::ProjectPicker() = [](dlgFindOrder& list) {
        list.SetControlText(QStringLiteral("HT-1"), QStringLiteral("项目甲"), 7);
    };
    w->cmdSelHT->click();
    EXPECT_EQ(w->txtCode->text(), QStringLiteral("项目甲"));
    const QStringList captions = column(w->grdPage, "OrderCaption");
    ASSERT_EQ(captions.size(), 5) << "every template row, with or without an item";

    // Decides one item as a user would: makes its row current, prepares the answer to the input
    // dialog, and opens the menu choosing the last entry, which is 审核 in approval mode. Both hooks
    // are set before ShowPopupMenu because it uses them while it runs.
    auto decide = [&](const QString& caption, const QString& result) {
        w->grdPage->SetRow(w->grdPage->FixedRows() + int(column(w->grdPage, "OrderCaption").indexOf(caption)));
        runDialog([result](QDialog& d) {
            auto* input = dynamic_cast<dlgInput*>(&d);
            ASSERT_TRUE(input);
            input->cmbEdit->setEditText(result);
            input->mRet = 1;
        });
        dlgFindOrder::PopupChooser() = [](const QVector<QPair<QString, int>>& items) { return items.last().second; };
        w->ShowPopupMenu(0);
    };
    decide(QStringLiteral("罐清洗"), QStringLiteral("同意"));
    EXPECT_TRUE(boxes().LastPrompt().contains(QStringLiteral("还没有提交此审批事项"))) << "a template row without an item";

    decide(QStringLiteral("立项审批"), QStringLiteral("同意"));
    // The decision is written in two places, the approval item and the record it belongs to, and
    // the item also keeps who decided.
    EXPECT_EQ(conn().Scalar(QStringLiteral("Select AuthResult From HT_Auth Where ID=11")).toString(), QStringLiteral("同意"));
    EXPECT_EQ(conn().Scalar(QStringLiteral("Select AuthResult From HTB Where ID=7")).toString(), QStringLiteral("同意"));
    EXPECT_EQ(conn().Scalar(QStringLiteral("Select AuthMan From HT_Auth Where ID=11")).toString(), QStringLiteral("张三"));
    decide(QStringLiteral("付款审批"), QStringLiteral("同意"));

    // An undecided pipeline table blocks, even with its grid cell showing a decision.
    const int r = w->grdPage->FixedRows() + int(column(w->grdPage, "OrderCaption").indexOf(QStringLiteral("管线表")));
    // Changes the cell but not the database. The refusal that follows shows that the settlement
    // goes by the stored result, so an edited or outdated grid cannot let it through.
    w->grdPage->SetTextMatrix(r, w->grdPage->ColIndex(QStringLiteral("AuthResult")), QStringLiteral("同意"));
    w->cmdAudid->click();
    EXPECT_EQ(boxes().LastPrompt(), QStringLiteral("[管线表]还有未审核的项目，请先审核完毕再进行项目结算！"));

    decide(QStringLiteral("管线表"), QStringLiteral("同意"));
    // Yes is queued for the question about the settlement, which appears once no required item is
    // open; the project is then stored as 完工.
    boxes().Queue({vbYes});
    w->cmdAudid->click();
    EXPECT_EQ(boxes().LastPrompt(), QStringLiteral("是否要对项目【项目甲】进行项目结算,单击是将结算！"));
    EXPECT_EQ(conn().Scalar(QStringLiteral("Select WGState From HTB Where ID=7")).toString(), QStringLiteral("完工"));
}

TEST_P(OrderListWindowTest, TheNavigationOpensTheOneSharedListAndBringsItToTheFront) {
    mdlOrderList::InstallFindOrderWindow();
    // Reading a missing key from the map adds an empty function, so the entry is checked before it
    // is called.
    const auto& open = mdlLinks::Shell().navWindows[QStringLiteral("dlgFindOrder")];
    ASSERT_TRUE(open);
    mdlNav::NavRecipe r = mdlNav::RecipeOf(1609, {}, {}, mdlNav::NavContext{});
    ASSERT_EQ(r.window, QStringLiteral("dlgFindOrder"));
    // The recipe carries the kind as a setting, which has to be saved before the window opens, as
    // the window takes its kind from there. An empty text returned by open means success.
    mdlReg::SaveRegSetting(r.settingName, r.settingValue);
    EXPECT_TRUE(open(r, nullptr).isEmpty());
    dlgFindOrder* list = mdlOrderList::SharedFindOrder(nullptr);
    ASSERT_TRUE(list->isVisible());
    EXPECT_EQ(list->cmbType->currentData().toLongLong(), 1);
    EXPECT_EQ(list->PropGridType, 516);
    // Opened again for another kind while open: it stays as the user left it.
    open(mdlNav::RecipeOf(1607, {}, {}, mdlNav::NavContext{}), nullptr);
    // The second call asks for another kind, yet the window still shows 1: a list that is already
    // open is shared and does not read the setting again.
    EXPECT_EQ(list->cmbType->currentData().toLongLong(), 1);
    list->close();
    // This window comes from SharedFindOrder and is not held by w, so resetting w does not reach
    // it and the test deletes it itself.
    delete list;
}

VR_INSTANTIATE_DB_TEST(OrderListWindowTest);

} // namespace

namespace {

class OrderListEditPrintTest : public OrderListWindowTest {
protected:
    // Read when the fixture is built, before a test points the process-wide report folder at a
    // temporary one. TearDown puts it back so that later tests do not look in a folder that is
    // gone.
    QString keptReportPath = gSettings.DftPathRpt;
    void TearDown() override {
        gSettings.DftPathRpt = keptReportPath;
        OrderListWindowTest::TearDown();
    }
};

TEST_P(OrderListEditPrintTest, TheAmountToSettleIsCheckedAgainstTheOpenAmount) {
    order("JXC_IOCK", 1, "XS-1", 41, 1, 0, QStringLiteral("李四"), QDateTime::currentDateTime(), QStringLiteral("A"), 100);
    order("JXC_IOCK", 2, "XS-2", 41, 1, 0, QStringLiteral("李四"), QDateTime::currentDateTime(), QStringLiteral("B"), 0);
    dlgFindOrder& list = openList(41, 1404);
    click("FindOrder");
    const int first = list.grdPage->FixedRows();
    struct Case {
        int row;
        const char* typed;
        const char* message; // "" when accepted
        const char* stays;
    };
    // XS-1 has 100 open: 150 is refused and the cell stays empty, 100 is just allowed, and -5 is
    // taken as typed. XS-2 has a total of 0, so 5 is refused with a message of its own.
    const Case cases[] = {
        {0, "150", "收付款金额不能大于未收付金额，请重新输入！", ""},
        {0, "100", "", "100"},
        {0, "-5", "", "-5"},
        {1, "5", "无未收付款金额不能收付！", ""},
    };
    for (const Case& c : cases) {
        // Emptied before typing, so that what the cell holds afterwards comes from this case and
        // not from the one before on the same row.
        list.grdPage->SetTextMatrix(first + c.row, list.grdPage->ColIndex(QStringLiteral("BCSFMoney")), QString());
        boxes().Clear();
        typeInto(list.grdPage, first + c.row, "BCSFMoney", QString::fromLatin1(c.typed));
        EXPECT_EQ(boxes().LastPrompt(), QString::fromUtf8(c.message)) << c.typed;
        EXPECT_EQ(column(list.grdPage, "BCSFMoney").value(c.row), QString::fromLatin1(c.stays)) << c.typed;
    }
}

TEST_P(OrderListEditPrintTest, TemplatePrintingTakesTheChosenOrdersAndTheListReportTheCompanyItems) {
    order("JXC_Order", 1, "CD-1", 1, 0, 0, QStringLiteral("李四"));
    order("JXC_Order", 2, "CD-2", 1, 0, 0, QStringLiteral("李四"));
    exec(QStringLiteral("Insert Into Sys_Info (ID, Code, Name, Cont) Values (901, 'Fax', '传真', '110'), "
                        "(902, 'FAX', '传真2', '120')"));
    QTemporaryDir reports;
    gSettings.DftPathRpt = reports.path();
    // The lines of CD-1 are stored with number 2 before number 1, so M3 ahead of M2 shows sorting
    // by OrderNo. CD-9 is not among the listed orders, and its line must stay out of the preview.
    exec(QStringLiteral("Insert Into JXC_OrderCJB (ID, BillCode, OrderNo, CLCode) Values (1, 'CD-2', 1, 'M1'), "
                        "(2, 'CD-1', 2, 'M2'), (3, 'CD-1', 1, 'M3'), (4, 'CD-9', 1, 'M9')"));
    RecordPrintJob job;
    int previews = 0;
    // The job is copied because the reference is good for the length of the call, while the tests
    // look at the job after the click has returned.
    mdlLinks::Records().printPreview = [&](QWidget*, const RecordPrintJob& j) {
        job = j;
        ++previews;
    };
    dlgFindOrder& list = openList(1);
    click("FindOrder");
    // The template is looked for under the report folder by the list's own ParentPath and file
    // name, so the path can be worked out only once the list is open. An empty file is enough
    // here, as the preview is replaced.
    const QString path = QDir(reports.path()).filePath(list.ParentPath + QStringLiteral("/") +
                                                       QFileInfo(list.RptFileName).completeBaseName() +
                                                       QStringLiteral(".tab"));
    QDir().mkpath(QFileInfo(path).path());
    QFile tab(path);
    ASSERT_TRUE(tab.open(QIODevice::WriteOnly));
    tab.close();

    // One preview holds the lines of all the chosen orders, order by order.
    auto lines = [&job] {
        QStringList out;
        if (!job.detail) return out;
        // Goes back to the first row each time, so the lines can be read whatever position the
        // recordset was left in.
        for (job.detail->MoveFirst(); !job.detail->EOF_(); job.detail->MoveNext())
            out << job.detail->Value(QStringLiteral("BillCode")).toString() + QLatin1Char(':') +
                       job.detail->Value(QStringLiteral("CLCode")).toString();
        return out;
    };
    // Looks the order up by code, so the selection does not depend on how the list is sorted.
    int row = list.grdPage->FixedRows();
    while (row < list.grdPage->Rows() && list.grdPage->TextMatrix(row, list.grdPage->ColIndex(QStringLiteral("Code"))) !=
                                             QStringLiteral("CD-2"))
        ++row;
    list.grdPage->Select(row, 1);
    list.tbrTop_ButtonMenuClick(QStringLiteral("PrintSel"));
    ASSERT_EQ(previews, 1);
    EXPECT_EQ(job.viewType, int(RecordPrintJob::Preview));
    EXPECT_FALSE(job.direct);
    EXPECT_EQ(QFileInfo(job.templateFile).fileName(), QFileInfo(path).fileName());
    EXPECT_EQ(lines(), QStringList{QStringLiteral("CD-2:M1")});
    EXPECT_EQ(job.parms.value(QStringLiteral("l_dwmc")).toString(), QStringLiteral("示范单位"));
    click("PrintPreview");
    EXPECT_EQ(previews, 2) << "every listed order in one preview";
    EXPECT_EQ(lines(), (QStringList{QStringLiteral("CD-1:M3"), QStringLiteral("CD-1:M2"), QStringLiteral("CD-2:M1")}));
    previews = 0;

    // Compared again at the end: the list report, whether it fails or succeeds, must leave the
    // number of rows in this table unchanged.
    const int before = conn().Scalar(QStringLiteral("Select Count(*) From Anly_SqlContent")).toInt();
    // Two company items whose codes differ only in letter case give one key twice: the report fails
    // (logged) and nothing is shown.
    boxes().Clear();
    list.tbrTop_ButtonMenuClick(QStringLiteral("PrintList"));
    EXPECT_EQ(previews, 0);
    EXPECT_EQ(boxes().Count(), 0) << boxes().LastPrompt().toStdString();
    // With 902 gone, the key l_fax, made from the item's code in lower case, occurs once, so the
    // same command now gives a preview.
    exec(QStringLiteral("Delete From Sys_Info Where ID=902"));
    list.tbrTop_ButtonMenuClick(QStringLiteral("PrintList"));
    ASSERT_EQ(previews, 1);
    EXPECT_EQ(job.parms.value(QStringLiteral("l_fax")).toString(), QStringLiteral("110"));
    EXPECT_EQ(job.parms.value(QStringLiteral("l_dwmc")).toString(), QStringLiteral("示范单位"));
    // The report period covers whole days: it begins at 00:00:00, given as text, and ends at
    // 23:59:59.
    EXPECT_TRUE(job.parms.value(QStringLiteral("begindate")).toString().endsWith(QStringLiteral(" 00:00:00")));
    EXPECT_EQ(job.parms.value(QStringLiteral("enddate")).toDateTime().time(), QTime(23, 59, 59));
    ASSERT_TRUE(job.detail);
    EXPECT_EQ(job.detail->RecordCount(), 2);
    EXPECT_EQ(conn().Scalar(QStringLiteral("Select Count(*) From Anly_SqlContent")).toInt(), before);
}

// Records what the list asks of the main window's progress display.
class ProgressLog : public mdlMainWnd::MainWindowLink {
public:
    QWidget* Window() override { return nullptr; }
    void SetProgressOn(const QString& caption) override { calls << QStringLiteral("on:") + caption; }
    // Values are left out of the log, so it holds just the start and the end, and the test need
    // not know how many steps a print takes.
    void SetProgressValue(int) override {}
    void SetProgressOff(const QString&) override { calls << QStringLiteral("off"); }
    bool OpenFile(int) override { return false; }
    QStringList calls;
};

// Prints twice, first with a template marked as main and detail and then with a plain one. The
// first has to be refused with a message and no preview, and in both cases the progress display
// must be switched off again.
TEST_P(OrderListEditPrintTest, AMainAndDetailTemplateIsRefusedForTemplatePrintingAndTheProgressEnds) {
    order("JXC_Order", 1, "CD-1", 1, 0, 0, QStringLiteral("李四"));
    QTemporaryDir reports;
    gSettings.DftPathRpt = reports.path();
    int printed = 0;
    mdlLinks::Records().printPreview = [&](QWidget*, const RecordPrintJob&) { ++printed; };
    ProgressLog progress;
    mdlLinks::App().mainWindow = &progress;
    dlgFindOrder& list = openList(1);
    click("FindOrder");
    const QString path = QDir(reports.path()).filePath(list.ParentPath + QStringLiteral("/") +
                                                       QFileInfo(list.RptFileName).completeBaseName() +
                                                       QStringLiteral(".tab"));
    QDir().mkpath(QFileInfo(path).path());
    const struct {
        int userValue;
        const char* message;
        int printed;
    } cases[] = {
        {1, "系统检测到该报表为主从报表，套打只能打印分组报表形式报表！", 0},
        {0, "", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.userValue);
        vrpt::ChinaExcel tab;
        tab.SetRowCount(2);
        tab.SetColCount(2);
        // The user value of cell 1,1 tells the two kinds apart: with 1 the file counts as a main
        // and detail report, with 0 it may be printed.
        tab.SetCellUserValue(1, 1, 1, 1, c.userValue);
        ASSERT_TRUE(tab.SaveFile(path));
        printed = 0;
        progress.calls.clear();
        boxes().Clear();
        click("PrintPreview");
        EXPECT_EQ(boxes().LastPrompt(), QString::fromUtf8(c.message));
        EXPECT_EQ(printed, c.printed);
        // The same pair is expected in both cases, so the refusal has to pass through the step
        // that ends the progress too.
        EXPECT_EQ(progress.calls, (QStringList{QStringLiteral("on:开始套打"), QStringLiteral("off")}));
    }
    // The link points to a local object, so it is taken away before that object ends.
    mdlLinks::App().mainWindow = nullptr;
}

VR_INSTANTIATE_DB_TEST(OrderListEditPrintTest);

} // namespace
