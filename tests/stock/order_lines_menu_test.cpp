// The detail grid's right-click menus and their commands: the menu each grid gives, what each id
// does, batch numbers after other orders', and the discount of the chosen lines.
#include "core/core_links.h"
#include "core/error_log.h"
#include "core/input_box.h"
#include "data/dlg_input.h"
#include "order_lines_fixture.h"
#include "support/wait.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

namespace {

class OrderLinesMenu : public linestest::OrderLinesTest {
protected:
    // Built with the fixture object, so before SetUp puts its own inputBox into the core links.
    mdlLinks::KeepLinks<CoreLinks> keepCore{mdlLinks::Core()};
    // Replies for the input box, used from the front. A nullopt entry acts as a cancelled box, and
    // so does an empty queue, so a question no test planned for gets a cancel instead of waiting
    // for a user.
    std::deque<std::optional<QString>> answers;
    void SetUp() override {
        OrderLinesTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        mdlLinks::Core().inputBox = [this](const InputBoxRequest&) -> std::optional<QString> {
            if (answers.empty()) return std::nullopt;
            auto a = answers.front();
            answers.pop_front();
            return a;
        };
    }
    static QStringList captions(QMenu* menu) {
        QStringList out;
        // Separators become "|", so one joined string checks the captions, their order and their
        // grouping together.
        for (QAction* a : menu->actions())
            out << (a->isSeparator() ? QStringLiteral("|") : a->text());
        return out;
    }
    // Runs the menu item with the caption as a click on it does.
    static void choose(dlgOrder& w, long kind, const QString& caption) {
        // The menu is built afresh for the given kind and never shown; triggering the action runs
        // its command before the delete. A caption that is not in the menu triggers nothing and
        // reports nothing, so the caller's checks have to notice that.
        QMenu* menu = w.BuildPopupMenu(kind);
        for (QAction* a : menu->actions())
            if (a->text() == caption) a->trigger();
        delete menu;
    }
};

TEST_P(OrderLinesMenu, EachGridAndKindGivesItsMenu) {
    // msgID is set on the window before its popup kind is asked for. expectedKind is the number
    // PagePopupKind must return, and that same number then builds the menu compared with items.
    struct Case {
        long kind, msgID, expectedKind;
        const char* items;
    };
    // The first and last rows both use order kind 41: with message 0 it gives the full goods menu
    // of kind 0, with message 1163 only the column command of kind 7. So the menu depends on the
    // message as well as on the order kind.
    const Case cases[] = {
        {41, 0, 0, "增加,删除,批量修改,|,查找,显示隐藏列,|,上移,下移,按照编码重新排序"},
        {31, 0, 0, "增加,删除,批量修改,|,查找,显示隐藏列,|,上移,下移,按照编码重新排序,自动生成唯一码"},
        {56, 0, 9, "增加,删除,批量修改,|,查找,显示隐藏列,|,自动盘点,计算当前库存,|,上移,下移"},
        {71, 0, 1, "增加,删除,|,查找,显示隐藏列"},
        {81, 0, 2, "增加,删除,|,查找,显示隐藏列"},
        {41, 1163, 7, "显示隐藏列"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.kind) + "/" + std::to_string(c.msgID));
        auto w = open(c.kind);
        ASSERT_TRUE(w);
        w->SetMsgID(c.msgID);
        EXPECT_EQ(w->PagePopupKind(), c.expectedKind);
        std::unique_ptr<QMenu> menu(w->BuildPopupMenu(w->PagePopupKind()));
        EXPECT_EQ(captions(menu.get()).join(QLatin1Char(',')), QString::fromUtf8(c.items));
    }
    auto w = open(41);
    // A kind without commands still gives a menu object, only an empty one, so callers need no
    // null check for it.
    std::unique_ptr<QMenu> none(w->BuildPopupMenu(4));
    EXPECT_TRUE(none->actions().isEmpty());
    // On a room line the consumption menu offers 修改数量, which changes nothing.
    clsMtl room = item(QStringLiteral("R1"), 1, 1);
    room.MtlType = 2;
    w->InsertMtl(room);
    w->grdPage->SetRow(first(*w));
    const int rooms = w->grdPage->Rows();
    {
        // The inner block frees this menu before the right click below opens another one.
        std::unique_ptr<QMenu> menu(w->BuildPopupMenu(6));
        QAction* amount = nullptr;
        for (QAction* a : menu->actions())
            if (a->text() == QStringLiteral("修改数量")) amount = a;
        ASSERT_TRUE(amount);
        EXPECT_TRUE(amount->isEnabled());
        // Cleared so that the count of 0 after the trigger speaks for this command alone.
        boxes().Clear();
        amount->trigger();
        EXPECT_EQ(w->grdPage->Rows(), rooms);
        EXPECT_EQ(boxes().Count(), 0);
    }
    // A right click on the lines shows the goods menu.
    w->resize(1000, 700);
    // The click goes to the viewport because that is the widget of an item view that receives
    // mouse events on the cells.
    QTest::mouseClick(w->grdPage->viewport(), Qt::RightButton, {}, QPoint(20, 10));
    ASSERT_TRUE(w->LastPopup());
    EXPECT_EQ(captions(w->LastPopup()).value(0), QStringLiteral("增加"));
    // The click returned with the menu still open, so the test has to close it itself.
    w->LastPopup()->close();
}

TEST_P(OrderLinesMenu, TheCommandsOfTheGoodsMenuWorkOnTheGridOnly) {
    int searches = 0;
    // Stands in for the goods search window; it only counts calls, which is enough to show that 查找
    // reached it.
    mdlLinks::Records().showPageGoods = [&](QWidget*, const clsMtl*) { ++searches; };
    auto w = open(41);
    ASSERT_TRUE(w);
    for (const char* code : {"C3", "A1", "B2"})
        w->InsertMtl(item(QString::fromLatin1(code), 1, 1));
    // Each insert goes below the current (last inserted) line.
    EXPECT_EQ(column(w->grdPage, "CLCode"), (QStringList{"C3", "A1", "B2"}));
    choose(*w, 0, QStringLiteral("按照编码重新排序"));
    EXPECT_EQ(column(w->grdPage, "CLCode"), (QStringList{"A1", "B2", "C3"}));
    // Sorting moves the lines but stores nothing, so they keep the -1 of a line that has no
    // database key yet.
    EXPECT_EQ(column(w->grdPage, "ID"), (QStringList{"-1", "-1", "-1"}));
    w->grdPage->SetRow(first(*w));
    choose(*w, 0, QStringLiteral("下移"));
    EXPECT_EQ(column(w->grdPage, "CLCode"), (QStringList{"B2", "A1", "C3"}));
    // No row is chosen again before this. 下移 took A1 to the second row, and 上移 brings it back only
    // because the current row went along with it; had it stayed on the first row, the order would
    // remain B2, A1, C3.
    choose(*w, 0, QStringLiteral("上移"));
    EXPECT_EQ(column(w->grdPage, "CLCode"), (QStringList{"A1", "B2", "C3"}));
    const int rows = w->grdPage->Rows();
    choose(*w, 0, QStringLiteral("增加"));
    EXPECT_EQ(w->grdPage->Rows(), rows + 1);
    // The command deletes the selected lines after a question, so the selection and the Yes must
    // both be in place before it runs.
    w->grdPage->Select(first(*w), 1);
    boxes().Queue({vbYes});
    choose(*w, 0, QStringLiteral("删除"));
    EXPECT_EQ(w->grdPage->Rows(), rows);
    choose(*w, 0, QStringLiteral("查找"));
    EXPECT_EQ(searches, 1);
    const int before = boxes().Count();
    const int lineRows = w->grdPage->Rows();
    w->grdPage->SetRow(first(*w));
    // 消费退单 belongs to menu kind 6 and is run here on a plain goods line. It asks nothing, which
    // the unchanged box count shows.
    choose(*w, 6, QStringLiteral("消费退单"));
    EXPECT_EQ(boxes().Count(), before);
    EXPECT_EQ(w->grdPage->Rows(), lineRows + 1) << "the line is returned: its negative copy below it";

    // The fee menus' "增加" adds a fee line.
    auto fees = open(71);
    choose(*fees, 1, QStringLiteral("增加"));
    EXPECT_TRUE(std::dynamic_pointer_cast<clsFee>(mdlGridEx::RowRecordOf(fees->grdPage, first(*fees))));
}

TEST_P(OrderLinesMenu, BatchNumbersFollowTheGreatestOfTheKindsOtherOrders) {
    // Two orders of kind 31 hold numbers 41 and 7, and one of kind 41 holds 500. Only the first
    // two count for a new order of kind 31, so the greatest is 41 although 500 is higher.
    storeHeader(31, QStringLiteral("RK-A"), 1);
    storeHeader(31, QStringLiteral("RK-B"), 2);
    storeHeader(41, QStringLiteral("XS-A"), 3);
    exec(QStringLiteral("Insert Into JXC_IOCKCJB (ID, BillCode, CLCode, Amount, IOType, PiHao) Values "
                        "(1, 'RK-A', 'A1', 1, 1, '00000041'), (2, 'RK-B', 'A1', 1, 1, '00000007'), "
                        "(3, 'XS-A', 'A1', 1, -1, '00000500')"));
    addColumn(6, "PiHao", 8);
    auto w = open(31);
    ASSERT_TRUE(w);
    // The window's own order code is known only after opening. Its stored line with number 99 must
    // be left out too, otherwise numbering would go on from 100.
    storeHeader(31, w->Order()->Code, 4);
    exec(QStringLiteral("Insert Into JXC_IOCKCJB (ID, BillCode, CLCode, Amount, IOType, PiHao) Values "
                        "(4, ?, 'A1', 1, 1, '00000099')"),
         {w->Order()->Code});
    for (const char* code : {"A1", "B1"})
        w->InsertMtl(item(QString::fromLatin1(code)));
    // The second run must give the same numbers: 41 + 1 = 42 for the first line and 43 for the
    // second, padded to eight digits. Counting the numbers already on these lines would give 44
    // and 45 instead.
    for (int run = 0; run < 2; ++run) {
        choose(*w, 0, QStringLiteral("自动生成唯一码"));
        EXPECT_EQ(lineAt(*w, first(*w))->PiHao, QStringLiteral("00000042"));
        EXPECT_EQ(lineAt(*w, first(*w) + 1)->PiHao, QStringLiteral("00000043"));
    }
}

TEST_P(OrderLinesMenu, TheDiscountGoesToTheChosenLinesOnlyAndANonNumberChangesNothing) {
    auto w = open(41);
    ASSERT_TRUE(w);
    boxes().Clear();
    // With no lines in the grid the command stops at this message.
    choose(*w, 5, QStringLiteral("打折"));
    EXPECT_EQ(boxes().LastPrompt(), QStringLiteral("请选择要打折的数据行！"));
    for (const char* code : {"A1", "B1", "C1"})
        w->InsertMtl(item(QString::fromLatin1(code), 1, 10));
    // Selects the first two rows and leaves C1 out, so its sum has to stay 10 in every case.
    w->grdPage->Select(first(*w), 1, first(*w) + 1, 1);
    // Counts the entries naming ProcBacthEdit; a log that can't be opened counts as 0. Earlier
    // entries may be there already, so the loop compares the count before and after each command.
    const auto errorLog = [] {
        QFile f(mdlFile::LogFolder() + QStringLiteral("/ErrorOper.log"));
        return f.open(QIODevice::ReadOnly) ? f.readAll().count("ProcBacthEdit") : 0;
    };
    struct Case {
        std::optional<QString> answer;
        const char* sums;
        bool logged; // a non-number is only written to the error log
    };
    // All cases work on the same lines, so the one that changes the sums comes last. A cancelled
    // box is logged just like a text that is no number. Zero is a number and is not logged, yet it
    // leaves the sums alone too. 0.8 turns 10 into 8 on the two chosen lines.
    const Case cases[] = {
        {QStringLiteral("八折"), "10,10,10", true},
        {std::nullopt, "10,10,10", true},
        {QStringLiteral("0"), "10,10,10", false},
        {QStringLiteral("0.8"), "8,8,10", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer.value_or(QStringLiteral("<cancel>")).toStdString());
        boxes().Clear();
        const auto logged = errorLog();
        answers.push_back(c.answer);
        choose(*w, 5, QStringLiteral("打折"));
        EXPECT_EQ(column(w->grdPage, "SumP").join(QLatin1Char(',')), QString::fromLatin1(c.sums));
        EXPECT_EQ(boxes().Count(), 0) << boxes().LastPrompt().toStdString();
        EXPECT_EQ(errorLog(), logged + (c.logged ? 1 : 0));
    }
    // 8 + 8 + 10: the order's total follows the discount.
    EXPECT_DOUBLE_EQ(w->Order()->TotalPrice, 26);

    // An audited order's lines take the discount too: its save refuses it.
    storeHeader(41, QStringLiteral("XS-OK"), 9, 1);
    auto audited = open(41, orderOf(41, QStringLiteral("XS-OK")));
    audited->InsertMtl(item(QStringLiteral("A1"), 1, 10));
    audited->grdPage->Select(first(*audited), 1);
    boxes().Clear();
    // 10 * 0.5 gives the 5 expected below, with no message about the audit.
    answers.push_back(QStringLiteral("0.5"));
    choose(*audited, 5, QStringLiteral("打折"));
    EXPECT_EQ(boxes().Count(), 0) << boxes().LastPrompt().toStdString();
    EXPECT_EQ(column(audited->grdPage, "SumP").join(QLatin1Char(',')), QStringLiteral("5"));
}

// Whatever closes the window while 批量修改 waits for its dialog (the main window closing its
// children, a user switch, the end of the session), the window goes only after the command is over.
TEST_P(OrderLinesMenu, AWindowClosedWhileItsBatchEditAsksGoesOnlyAfterTheCommand) {
    const struct {
        const char* what;
        bool dialogFirst; // the main window closes the modal dialogs first, then its children
    } cases[] = {{"window closed, then the dialog answered", false},
                 {"dialog closed, then the window", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto owned = open(41);
        ASSERT_TRUE(owned);
        // The window is to delete itself on closing, so the unique_ptr must give it up first or it
        // would be deleted twice. The QPointer turns null when the window goes, which the last
        // check waits for.
        QPointer<dlgOrder> w = owned.release();
        w->setAttribute(Qt::WA_DeleteOnClose, true);
        w->InsertMtl(item(QStringLiteral("A1"), 1, 1));
        w->InsertMtl(item(QStringLiteral("B2"), 1, 1));
        w->grdPage->Select(first(*w), 1, first(*w) + 1, 1);
        w->resize(1000, 700);
        boxes().Clear();
        boxes().Queue({vbNo}); // not saved on closing
        bool clickOver = false, closedMeanwhile = false, goneTooEarly = false;
        // Runs at the moment of destruction: if the click has not returned by then, the command
        // was still on the stack of a deleted window.
        QObject::connect(w, &QObject::destroyed, [&] { goneTooEarly = !clickOver; });
        // The click on the menu item does not return while the batch dialog is open, so everything
        // done meanwhile has to come from a timer that the dialog's own event loop serves.
        QTimer closer;
        closer.setInterval(10);
        QObject::connect(&closer, &QTimer::timeout, [&] {
            auto* box = dynamic_cast<dlgInput*>(QApplication::activeModalWidget());
            // Ticks before the dialog is up do nothing and wait for the next one.
            if (!box) return;
            if (c.dialogFirst) {
                closer.stop();
                box->close();
                w->close();
                closedMeanwhile = true;
            } else if (!closedMeanwhile) {
                // The dialog stays up for a while after its window was closed.
                w->close();
                closedMeanwhile = true;
            } else {
                closer.stop();
                // findData gives -1 when Amount is not offered; max then falls back to the first
                // field.
                box->cmbField->setCurrentIndex(std::max(0, box->cmbField->findData(QStringLiteral("Amount"))));
                box->cmbEdit->setEditText(QStringLiteral("3"));
                QTest::mouseClick(box->cmdOK, Qt::LeftButton);
            }
        });
        closer.start();
        QTest::mouseClick(w->grdPage->viewport(), Qt::RightButton, {}, QPoint(20, 10));
        QMenu* menu = w->LastPopup();
        ASSERT_TRUE(menu);
        QAction* batch = nullptr;
        for (QAction* a : menu->actions())
            if (a->text() == QStringLiteral("批量修改")) batch = a;
        ASSERT_TRUE(batch);
        // A real click instead of trigger(), so the command runs inside the menu's own mouse
        // handling, as it does for a user.
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(batch).center());
        clickOver = true;
        closer.stop();
        EXPECT_TRUE(closedMeanwhile);
        EXPECT_FALSE(goneTooEarly) << "the window was deleted while its command still ran";
        // Deletion may come only after control is back in the event loop, so the test lets events
        // run until the pointer is null or the time is up.
        EXPECT_TRUE(QTest::qWaitFor([&] { return w.isNull(); }, vrtest::kWaitMs)) << "the closed window stays";
    }
}

// Tests written with TEST_P run only when their suite is instantiated.
VR_INSTANTIATE_DB_TEST(OrderLinesMenu);

} // namespace
