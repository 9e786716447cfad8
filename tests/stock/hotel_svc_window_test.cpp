// The room billing from the order window, as a user meets it: 停止计时 and 重新计时 on the consumption
// lines' popup of the check-out grid, and the follow-up window opened after a bill was saved.
#include "hotel_fixture.h"
#include "order_form_fixture.h"
#include "stock/order_form/order_kd.h"

#include <QAction>
#include <QMenu>

namespace {

// Drives dlgOrder in check-out mode against a test database and reads the outcome from the popup's
// captions, the recorded message boxes, the stored rows and the windows left open. Each test first
// calls checkOutKind, so that kind 2105 is configured before InitEx(hotel, 2105) asks for it. The
// popup tests then put a clsMtl straight into grdPage and make its row the current one before they
// build the menu. The last test needs no lines: it follows which order windows stay visible after
// mdlHotel::ShowOrderEx.
class HotelWindowTest : public ordertest::OrderFormTest {
protected:
    // Copies configuration rows, changing the named columns (an "ID" change is added to the ID).
    void copyRows(const QString& table, const QString& where, const QVariantList& params,
                  const QHash<QString, QVariant>& set, int idOffset) {
        auto from = cfg().OpenRecordsetP(
            QStringLiteral("Select * From ") + table + QStringLiteral(" Where ") + where, params);
        ASSERT_TRUE(from) << cfg().LastError().toStdString();
        // 1=-1 matches no row, so this recordset serves only for its columns and AddNew. Both
        // queries select * from the same table, which is why column i can be copied to column i.
        auto to =
            cfg().OpenRecordset(QStringLiteral("Select * From ") + table + QStringLiteral(" Where 1=-1"));
        ASSERT_TRUE(to);
        for (; !from->EOF_(); from->MoveNext()) {
            to->AddNew();
            for (int i = 0; i < from->FieldCount(); ++i) {
                const QString name = from->FieldAt(i).Name;
                QVariant v = from->Value(i);
                if (name.compare(QLatin1String("ID"), Qt::CaseInsensitive) == 0) v = v.toInt() + idOffset;
                // Applied after the ID shift, so a column named in set ends with the value from
                // set.
                for (auto it = set.begin(); it != set.end(); ++it)
                    if (name.compare(it.key(), Qt::CaseInsensitive) == 0) v = it.value();
                to->SetValue(i, v);
            }
            ASSERT_TRUE(to->Update()) << to->LastError().toStdString();
        }
    }
    // The check-out kind 2105 made from the sale kind 41, its lines shown in grid type 2105.
    void checkOutKind() {
        QString kinds, fields;
        mdlOrderForm::KindTablesAt(gSession.SysDBVer, kinds, fields);
        // The GridDisp rows to copy are found by the grid type that kind 41 uses for its lines;
        // the copied kind points to 2105 instead.
        const int child =
            cfg()
                .Scalar(QStringLiteral("Select ChildGridType From ") + kinds + QStringLiteral(" Where ID=41"))
                .toInt();
        // The offset 2105 - 41 = 2064 turns ID 41 into 2105, the number the tests pass to InitEx.
        copyRows(kinds, QStringLiteral("ID=41"), {},
                 {{QStringLiteral("OrderType"), 2105}, {QStringLiteral("ChildGridType"), 2105}}, 2105 - 41);
        // ObjID ties the field rows to their kind, so it is redirected to 2105. The large offset
        // gives the copies IDs of their own beside the originals: ID 12 would become 500012.
        copyRows(fields, QStringLiteral("ObjID=41"), {}, {{QStringLiteral("ObjID"), 2105}}, 500000);
        copyRows(QStringLiteral("GridDisp"), QStringLiteral("GridType=?"), {child},
                 {{QStringLiteral("GridType"), 2105}}, 500000);
    }
    static QStringList captions(QMenu* menu) {
        QStringList out;
        for (QAction* a : menu->actions())
            if (!a->isSeparator()) out << a->text();
        return out;
    }
};

// The parts build on each other: one window, one clsMtl and the stored row 5 serve the stop, the
// restart, the refused write and the unsaved line, so their order cannot be changed freely.
TEST_P(HotelWindowTest, TimingIsStoppedAndRestartedFromTheConsumptionLinesPopup) {
    checkOutKind();
    exec(QStringLiteral("Insert Into YL_JS (Code, JSState, OrderNo) Values ('J1', '忙', 1)"));
    exec(QStringLiteral(
        "Insert Into Hotel_XFMX (ID, BillCode, CLCode, StopJS, MtlType) Values (5, 'B1', 'S1', 0, 1)"));
    auto hotel = std::make_shared<clsHotel>();
    hotel->Code = QStringLiteral("101");
    hotel->BillCode = QStringLiteral("B1");
    dlgOrder w;
    w.InitEx(hotel, 2105);
    w.SetMsgID(1166);
    w.show();
    QApplication::processEvents();
    ASSERT_TRUE(w.IsKDMode());
    ASSERT_EQ(w.PagePopupKind(), 6);
    // The window works on this same object: IsSaved is changed on tech further down and takes
    // effect without another UpdateMtlToGrid.
    auto tech = std::make_shared<clsMtl>();
    tech->ID = 5;
    tech->Code = QStringLiteral("S1");
    tech->MtlType = 1;
    tech->CodeEx = QStringLiteral("J1");
    tech->IsSaved = true;
    // Rows count from 0, so the old count is the index of the row about to be added: with 2 rows,
    // SetRows(3) adds row 2.
    const int row = w.grdPage->Rows();
    w.grdPage->SetRows(row + 1);
    mdlMtl::UpdateMtlToGrid(w.grdPage, tech, row, false);
    w.grdPage->SetRow(row);

    struct Step {
        const char* item;
        int stored;
        const char* next; // the item the menu offers afterwards
    };
    // The second step finds 重新计时 only because the first one has left the line stopped.
    const Step steps[] = {{"停止计时", 1, "重新计时"}, {"重新计时", 0, "停止计时"}};
    for (const Step& s : steps) {
        boxes().Clear();
        // The captions follow the state of the line when the menu is built, so each look needs a
        // new menu.
        std::unique_ptr<QMenu> menu(w.BuildPopupMenu(w.PagePopupKind()));
        ASSERT_TRUE(captions(menu.get()).contains(QString::fromUtf8(s.item))) << s.item;
        for (QAction* a : menu->actions())
            if (a->text() == QString::fromUtf8(s.item)) a->trigger();
        EXPECT_EQ(boxes().LastPrompt(), QStringLiteral("信息修改成功!")) << s.item;
        EXPECT_EQ(conn().Scalar(QStringLiteral("Select StopJS From Hotel_XFMX Where ID=5")).toInt(),
                  s.stored);
        std::unique_ptr<QMenu> after(w.BuildPopupMenu(w.PagePopupKind()));
        EXPECT_TRUE(captions(after.get()).contains(QString::fromUtf8(s.next)));
    }
    // JSState was seeded as 忙 and reads 闲 after both steps: restarting the line does not bring J1
    // back to 忙.
    EXPECT_EQ(conn().Scalar(QStringLiteral("Select JSState From YL_JS Where Code='J1'")).toString(),
              QStringLiteral("闲"));

    // A write the engine refuses: the question, then nothing more.
    boxes().Clear();
    {
        std::unique_ptr<QMenu> menu(w.BuildPopupMenu(w.PagePopupKind()));
        // Set after the menu is built, so that only the triggered command meets the failure, and
        // reset to 0 before the checks read through the same connection.
        conn().SetFailAfter(1);
        for (QAction* a : menu->actions())
            if (a->text() == QStringLiteral("停止计时")) a->trigger();
        conn().SetFailAfter(0);
    }
    EXPECT_EQ(boxes().Count(), 1) << boxes().LastPrompt().toStdString();
    EXPECT_EQ(conn().Scalar(QStringLiteral("Select StopJS From Hotel_XFMX Where ID=5")).toInt(), 0);
    // The line in memory has to agree with the stored row. With StopJS left at 1 after the refused
    // write, the window would treat a running line as stopped.
    EXPECT_EQ(tech->StopJS, 0);

    // A line not saved yet only gets the warning.
    tech->IsSaved = false;
    boxes().Clear();
    // Runs the command by its number, without the menu. One box in all means the warning comes
    // instead of the question, not after it.
    w.RunLineCommand(1057);
    EXPECT_EQ(boxes().LastPrompt(), QStringLiteral("还未保存，不能停止计费！"));
    EXPECT_EQ(boxes().Count(), 1);
}

// Items of the consumption lines' popup that have nothing behind them are offered and do nothing:
// 修改数量 on a room line, and 停止计时 where the lines are not a consumption bill's.
TEST_P(HotelWindowTest, ItemsWithoutEffectAreOfferedOnTheLinesPopupAndDoNothing) {
    checkOutKind();
    auto hotel = std::make_shared<clsHotel>();
    hotel->Code = QStringLiteral("101");
    hotel->BillCode = QStringLiteral("B1");
    // Gives nullptr for a missing caption, hence the ASSERT_TRUE before use. The action belongs to
    // the menu and is gone when the menu is.
    const auto item = [](QMenu* menu, const char* caption) -> QAction* {
        for (QAction* a : menu->actions())
            if (a->text() == QString::fromUtf8(caption)) return a;
        return nullptr;
    };
    const auto withLine = [](dlgOrder& w, int mtlType) {
        auto line = std::make_shared<clsMtl>();
        line->ID = 5;
        line->Code = QStringLiteral("R1");
        line->MtlType = mtlType;
        line->IsSaved = true;
        const int row = w.grdPage->Rows();
        w.grdPage->SetRows(row + 1);
        mdlMtl::UpdateMtlToGrid(w.grdPage, line, row, false);
        w.grdPage->SetRow(row);
    };
    {
        dlgOrder w;
        w.InitEx(hotel, 2105);
        w.SetMsgID(1166);
        w.show();
        QApplication::processEvents();
        withLine(w, 2); // a room
        std::unique_ptr<QMenu> menu(w.BuildPopupMenu(w.PagePopupKind()));
        QAction* amount = item(menu.get(), "修改数量");
        ASSERT_TRUE(amount);
        EXPECT_TRUE(amount->isEnabled());
        ASSERT_TRUE(item(menu.get(), "停止计时"));
        EXPECT_TRUE(item(menu.get(), "停止计时")->isEnabled());
    }
    auto sale = open(41);
    ASSERT_TRUE(sale);
    withLine(*sale, 1);
    // Popup kind 6 is asked for directly, which puts the check-out popup over the lines of a sale
    // window.
    std::unique_ptr<QMenu> menu(sale->BuildPopupMenu(6));
    ASSERT_TRUE(item(menu.get(), "停止计时"));
    EXPECT_TRUE(item(menu.get(), "停止计时")->isEnabled());
    boxes().Clear();
    item(menu.get(), "停止计时")->trigger();
    // Not even the question appears, so the command ends before it asks anything.
    EXPECT_EQ(boxes().Count(), 0);
}

TEST_P(HotelWindowTest, AfterASaveTheNextWindowOfTheModeOpensOnTheSameBill) {
    checkOutKind();
    auto hotel = std::make_shared<clsHotel>();
    hotel->Code = QStringLiteral("101");
    hotel->BillCode = QStringLiteral("B1");
    hotel->IsHotel = 1;
    auto openOrders = [] {
        QList<dlgOrder*> out;
        // Only visible windows count, since a closed one can still be listed among the top-level
        // widgets until it is deleted.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* o = qobject_cast<dlgOrder*>(w); o && o->isVisible()) out << o;
        return out;
    };
    auto* first = new dlgOrder;
    // The window deletes itself when closed, so it must be created with new, and after ShowOrderEx
    // the pointer first is only compared, not dereferenced.
    first->setAttribute(Qt::WA_DeleteOnClose, true);
    first->InitEx(hotel, 2105);
    first->show();
    // An ordinary order window open elsewhere is not the mode's.
    auto other = open(41);
    ASSERT_TRUE(other);
    QApplication::processEvents();
    ASSERT_EQ(openOrders().size(), 2);
    // After adding consumption the check-out window follows; the consumption window closes.
    mdlHotel::ShowOrderEx(1164, hotel);
    QApplication::processEvents();
    auto now = openOrders();
    ASSERT_EQ(now.size(), 2);
    EXPECT_FALSE(now.contains(first));
    EXPECT_TRUE(now.contains(other.get()));
    // The two windows are the sale and the follow-up; with the sale taken out, the follow-up is
    // what remains.
    now.removeAll(other.get());
    dlgOrder* next = now.first();
    EXPECT_TRUE(next->IsKDMode());
    ASSERT_TRUE(next->Hotel());
    EXPECT_EQ(next->Hotel()->BillCode, QStringLiteral("B1"));
    EXPECT_EQ(next->PagePopupKind(), 6) << "the check-out kind of a hotel room, 2105";
    // A check-out, or no bill, only closes the consumption window.
    mdlHotel::ShowOrderEx(1166, hotel);
    QApplication::processEvents();
    EXPECT_EQ(openOrders(), QList<dlgOrder*>{other.get()});
    // The 1166 call closed the follow-up window, so the case without a bill needs another window
    // to close.
    auto* again = new dlgOrder;
    again->setAttribute(Qt::WA_DeleteOnClose, true);
    again->InitEx(hotel, 2105);
    again->show();
    QApplication::processEvents();
    ASSERT_EQ(openOrders().size(), 2);
    mdlHotel::ShowOrderEx(1162, nullptr);
    QApplication::processEvents();
    EXPECT_EQ(openOrders(), QList<dlgOrder*>{other.get()});
}

VR_INSTANTIATE_DB_TEST(HotelWindowTest);

} // namespace
