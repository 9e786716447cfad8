// The consumption commands of the order window, on both engines: returning a line (once, never its
// negative copy, never the bill's own room), the gift (a user holding user management, with the
// password checked against its stored hash), tickets per goods group on each group's printer, and
// the consumption mode's OK command over a bill service of the test.
#include "forms/field_widgets.h"
#include "order_form_fixture.h"
#include "data/data_links.h"
#include "data/data_scope.h"
#include "data/dlg_input.h"
#include "security/password_hash.h"
#include "stock/hotel/cls_hotel.h"
#include "stock/order_form/order_kd.h"
#include "data/tree_index.h"
#include "platform/grid/flex_grid.h"

#include <QAction>
#include <QCheckBox>
#include <QToolBar>
#include <QTest>
#include <QTreeWidget>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>

namespace {

using ordertest::OrderFormTest;

// Who holds user management: user 7 only.
class GiftRights : public mdlSystem::PermissionSource {
public:
    // Of the four answers this rights source gives, the gift test leans on HasUserOperPerm; the
    // other three are fixed and grant everything, so no refusal in these tests comes from them.
    int GetGroupPermBase(const QString&) override { return 0; }
    QString GetGroupPermList(int, int) override { return QStringLiteral("all"); }
    bool IsOperDenied(int, int) override { return false; }
    // True for the exact combination of user 7, code 1073 and position 1. User 8 therefore gets
    // false even with a correct password, which is what the second gift case relies on.
    bool HasUserOperPerm(int user, int code, int position) override { return user == 7 && code == 1073 && position == 1; }
};

// A bill service that records what the window asked of it.
class TestBill : public mdlOrderForm::KDBillService {
public:
    // Returned by SaveOrderEx as it stands, so a test can have the same window meet first a
    // refused save and then a successful one.
    bool saveAnswer = true;
    int loads = 0, saves = 0, followUps = 0;
    void LoadOrderEx(dlgOrder&, long) override { ++loads; }
    // The call is counted before the answer is given, so saves is the number of attempts, refused
    // ones included.
    bool SaveOrderEx(dlgOrder&) override {
        ++saves;
        return saveAnswer;
    }
    bool IsCanJZ(dlgOrder&) override { return true; }
    void ShowOrderEx(long, const std::shared_ptr<clsHotel>&) override { ++followUps; }
};

class OrderKDTest : public OrderFormTest {
protected:
    // Constructed before SetUp runs, so it meets the links as they were before permissions and
    // verifyPassword are replaced. The permissions link is a plain pointer to the rights member
    // below and must not be used once the fixture is gone.
    mdlLinks::KeepLinks<DataLinks> keepData{mdlLinks::Data()};
    GiftRights rights;
    // The report path lives in the global settings and two tests point it into their work folder;
    // TearDown puts this value back.
    QString keptRpt;

    void SetUp() override {
        OrderFormTest::SetUp();
        // A skip or fatal failure in the base SetUp leaves just that function, so it has to be
        // asked for here before the connection is used.
        if (IsSkipped() || HasFatalFailure()) return;
        keptRpt = gSettings.DftPathRpt;
        // The bill all tests share: RK-1 holds two M1 at 5 and a second line whose goods code is
        // the bill's own code. The update below marks that second line as a room, and this is the
        // line the return and the gift must refuse.
        exec(QStringLiteral("Insert Into JXC_IOCK (ID, Code, OrderType, BillDate) Values (1, 'RK-1', 31, '2024-05-01 00:00:00')"));
        exec(QStringLiteral("Insert Into JXC_IOCKCJB (ID, OrderNo, BillCode, CLCode, CLName, Amount, Price, CJPrice) "
                            "Values (1, 1, 'RK-1', 'M1', '茶', 2, 5, 5), (2, 2, 'RK-1', 'RK-1', '包间', 1, 100, 100)"));
        exec(QStringLiteral("Update JXC_IOCKCJB Set IsRoom=1 Where ID=2"));
        // The hashes are made at run time, so the password check runs against real stored hashes:
        // m1 for user 7, who holds the right, and c1 for user 8, who does not.
        exec(QStringLiteral("Insert Into Sys_Users (ID, ParentID, Name, Pwd) Values (7, 1, '经理', ?), (8, 1, '收银', ?)"),
             {mdlPassword::HashPassword(QStringLiteral("m1")), mdlPassword::HashPassword(QStringLiteral("c1"))});
        mdlLinks::Data().permissions = &rights;
        mdlLinks::Data().verifyPassword = [](const QString& stored, const QString& typed) {
            return mdlPassword::VerifyPassword(stored, typed);
        };
    }
    // The bill service is held globally, so it is dropped here; otherwise the next test's window
    // would find the service of this one.
    void TearDown() override {
        gSettings.DftPathRpt = keptRpt;
        mdlOrderForm::KDBill().reset();
        OrderFormTest::TearDown();
    }
    // Gives an empty pointer when the order could not be opened, which is why the callers assert
    // it first. The command number is set after opening and before any command is run.
    std::unique_ptr<dlgOrder> openBill() {
        auto w = open(31, orderOf(31, QStringLiteral("RK-1")));
        if (w) w->SetMsgID(1381);
        return w;
    }
    // Writes one entry per data row as Code|Amount|TDFlag|Remark, read from the row's record and
    // not from the cell text. An untouched M1 line gives "M1|2|0|", with an empty remark at the
    // end; a row without a goods record gives "-".
    static QString lines(dlgOrder& w) {
        QStringList out;
        for (int r = w.grdPage->FixedRows(); r < w.grdPage->Rows(); ++r) {
            auto* m = dynamic_cast<clsMtl*>(mdlGridEx::RowRecordOf(w.grdPage, r).get());
            out << (m ? QStringLiteral("%1|%2|%3|%4").arg(m->Code).arg(m->Amount).arg(m->TDFlag).arg(m->Remark)
                      : QStringLiteral("-"));
        }
        return out.join(QLatin1Char(';'));
    }
};

// The steps share one window, so their order matters. Returning row 0 flags the M1 line and puts a
// copy with amount -2 directly below it, which moves the room from row 1 to row 2. The later steps
// count on that: row 1 is then the negative copy and row 2 the room.
TEST_P(OrderKDTest, ALineIsReturnedOnceAndNeitherItsCopyNorTheBillsOwnRoomCanBe) {
    auto w = openBill();
    ASSERT_TRUE(w);
    const int first = w->grdPage->FixedRows();
    struct Step {
        int row; // data row, -1 none
        const char* message;
        // Null where the lines are not compared; the step after it checks that the refusals
        // changed nothing.
        const char* after;
    } steps[] = {
        {-1, "请选择消费退单商品！", "M1|2|0|;RK-1|1|0|"},
        {0, "", "M1|2|1|已退单;M1|-2|1|退单;RK-1|1|0|"},
        {0, "消费退单不能重复退单！", nullptr},
        {1, "消费退单不能重复退单！", nullptr},
        {2, "已经开单的房间不能删除也不能退单！", "M1|2|1|已退单;M1|-2|1|退单;RK-1|1|0|"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.row);
        // Cleared in each step, so an expected empty text means this step showed no message and an
        // old prompt cannot pass for a new one.
        boxes().Clear();
        // Grid row 0 is the header, so making it current stands for having no line chosen.
        w->grdPage->SetRow(s.row < 0 ? 0 : first + s.row);
        w->ProcReturnXF();
        EXPECT_EQ(boxes().LastPrompt(), QString::fromUtf8(s.message));
        if (s.after) {
            EXPECT_EQ(lines(*w), QString::fromUtf8(s.after));
        }
    }
}

// The case that succeeds comes last, because the first line is looked at after every case and must
// still be ungiven until then. The room case also checks the first line, so a gift landing on the
// wrong row would show.
TEST_P(OrderKDTest, AGiftNeedsTheRightUsersPasswordAndIsRefusedForAReturnedLine) {
    auto w = openBill();
    ASSERT_TRUE(w);
    const int first = w->grdPage->FixedRows();
    struct Case {
        const char* user;
        const char* password;
        int row;
        const char* message;
        bool given;
    } cases[] = {
        {"经理", "wrong", 0, "不存在或者密码错误", false},
        {"收银", "c1", 0, "", false}, // right password, no user management
        {"经理", "m1", 1, "已经开单的房间不能删除也不能赠单！", false},
        {"经理", "m1", 0, "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.user);
        // Set anew for each case because it refers to the loop's own case. It answers the password
        // dialog through its fields and OK button, so the dialog's own handling runs too; the
        // assertion inside leaves this function and not the test.
        mdlLinks::Records().runModal = [&](QDialog& d) {
            auto* ask = dynamic_cast<dlgInput*>(&d);
            ASSERT_TRUE(ask);
            ask->cmbField->setEditText(QString::fromUtf8(c.user));
            ask->txtEdit->setText(QString::fromUtf8(c.password));
            ask->cmdOK->click();
        };
        boxes().Clear();
        w->grdPage->SetRow(first + c.row);
        w->ProcGiftXF();
        // A message is matched as a fragment, while an empty one demands that no box was shown at
        // all. The user without the right is thus refused silently: no box, and the line stays as
        // it was.
        if (*c.message)
            EXPECT_TRUE(boxes().LastPrompt().contains(QString::fromUtf8(c.message))) << boxes().LastPrompt().toStdString();
        else
            EXPECT_EQ(boxes().Count(), 0) << boxes().LastPrompt().toStdString();
        auto* m = dynamic_cast<clsMtl*>(mdlGridEx::RowRecordOf(w->grdPage, first).get());
        ASSERT_TRUE(m);
        // A given line is recognised by two things that must agree: the remark 赠 and a price of
        // zero.
        EXPECT_EQ(m->Remark == QStringLiteral("赠"), c.given);
        EXPECT_EQ(m->CJPrice() == 0, c.given);
    }
    // A returned line cannot be given away.
    mdlLinks::Records().runModal = [](QDialog& d) {
        auto* ask = dynamic_cast<dlgInput*>(&d);
        ask->cmbField->setEditText(QStringLiteral("经理"));
        ask->txtEdit->setText(QStringLiteral("m1"));
        ask->cmdOK->click();
    };
    auto* returned = dynamic_cast<clsMtl*>(mdlGridEx::RowRecordOf(w->grdPage, first).get());
    ASSERT_TRUE(returned);
    // The flag is set directly on the record instead of running the return, which shows that the
    // flag alone is enough for the refusal. The line already carries the gift remark from the last
    // case, yet the message expected is the one about returns.
    returned->TDFlag = 1;
    w->grdPage->SetRow(first);
    boxes().Clear();
    w->ProcGiftXF();
    EXPECT_EQ(boxes().LastPrompt(), QStringLiteral("消费退单不能再赠单！"));
}

TEST_P(OrderKDTest, TheConsumptionPopupItemsReturnAndGiveTheCurrentLine) {
    auto w = openBill();
    ASSERT_TRUE(w);
    // The gift asks for a user and password, so the answer is prepared before either command runs,
    // with the user who holds the right.
    mdlLinks::Records().runModal = [](QDialog& d) {
        auto* ask = dynamic_cast<dlgInput*>(&d);
        ASSERT_TRUE(ask);
        ask->cmbField->setEditText(QStringLiteral("经理"));
        ask->txtEdit->setText(QStringLiteral("m1"));
        ask->cmdOK->click();
    };
    const int first = w->grdPage->FixedRows();
    w->grdPage->SetRow(first);
    // The commands are reached by their numbers here, 11 and 4, so this covers the step from
    // number to command that the two tests above bypass.
    w->RunLineCommand(11); // "消费退单"
    EXPECT_EQ(lines(*w), QStringLiteral("M1|2|1|已退单;M1|-2|1|退单;RK-1|1|0|"));
    boxes().Clear();
    // The original line is chosen again, so the result does not depend on which row the return
    // left current.
    w->grdPage->SetRow(first);
    w->RunLineCommand(4); // "消费赠单"
    EXPECT_EQ(boxes().LastPrompt(), QStringLiteral("消费退单不能再赠单！"));
}

TEST_P(OrderKDTest, TicketsGoToEachGroupsPrinterOneJobPerPrinter) {
    gSettings.DftPathRpt = folder->work + QStringLiteral("/Report");
    QDir().mkpath(gSettings.DftPathRpt + QStringLiteral("/出入库"));
    // The report file has to exist, but its content does not matter: the print function put in
    // below ignores the path it is given.
    QFile f(gSettings.DftPathRpt + QStringLiteral("/出入库/出入库单.tab"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("t");
    f.close();
    // Groups C2 and C4 share the printer 热菜间, so their rows must come together there.
    exec(QStringLiteral("Insert Into Pub_CJGroup (ID, Code, Name, DftPrint) Values (1, 'C1', '凉菜', '冷菜间'), "
                        "(2, 'C2', '热菜', '热菜间'), (3, 'C3', '酒水', '吧台'), (4, 'C4', '点心', '热菜间')"));
    // The last row belongs to another bill. If it were taken along, 冷菜间 would receive 2 rows
    // instead of 1.
    exec(QStringLiteral("Insert Into Hotel_XFMX (ID, BillCode, CLCode) Values (1, 'RK-1', 'C1'), (2, 'RK-1', 'C2'), "
                        "(3, 'RK-1', 'C3'), (4, 'RK-1', 'C4'), (5, 'OTHER', 'C1')"));
    std::map<QString, int> printed;
    mdlOrderForm::TicketPrinter kept = mdlOrderForm::TicketPrint();
    // Stands in for the real printing and adds up the rows handed over for each printer. The
    // expected sums are 1 for 冷菜间 (C1), 2 for 热菜间 (C2 and C4) and 1 for 吧台 (C3).
    mdlOrderForm::TicketPrint() = [&](const QString&, const QString& printer, vdb::Recordset*, vdb::Recordset* rows) {
        int n = 0;
        for (rows->MoveFirst(); !rows->EOF_(); rows->MoveNext()) ++n;
        printed[printer] += n;
        return true;
    };
    auto w = openBill();
    ASSERT_TRUE(w);
    w->ProcPrintPreviewEx();
    // The replacement refers to the local map, so it must not stay installed when the test ends.
    mdlOrderForm::TicketPrint() = kept;
    EXPECT_EQ(printed, (std::map<QString, int>{{QStringLiteral("冷菜间"), 1}, {QStringLiteral("热菜间"), 2},
                                               {QStringLiteral("吧台"), 1}}));
}

TEST_P(OrderKDTest, TheConsumptionOKSavesThroughTheBillServiceAndOpensTheFollowUp) {
    auto bill = std::make_shared<TestBill>();
    // The service has to be in place before the window is set up and shown, since the window asks
    // it to load the bill on the way; one load is expected by the time the events have run.
    mdlOrderForm::KDBill() = bill;
    auto hotel = std::make_shared<clsHotel>();
    hotel->Code = QStringLiteral("A01");
    hotel->IsHotel = 1;
    dlgOrder w;
    w.InitEx(hotel, 46);
    w.SetMsgID(1162);
    w.mlngRelOper = 1;
    w.show();
    QApplication::processEvents();
    ASSERT_TRUE(w.IsKDMode());
    EXPECT_EQ(bill->loads, 1);
    EXPECT_TRUE(w.windowTitle().contains(QStringLiteral("F8确定")));
    // A required header field left empty stops it before the bill is saved.
    EXPECT_FALSE(w.ProcOKEx());
    EXPECT_TRUE(boxes().LastPrompt().contains(QStringLiteral("不能为空")));
    EXPECT_EQ(bill->saves, 0);
    // Fills whatever is still empty with "1", so the required-field check passes and the next OK
    // reaches the service.
    for (ControlItem* item : w.CtrlItems()->Items())
        if (item->Text().isEmpty()) w.CtrlItems()->SetControlText(item->FieldName, QStringLiteral("1"));
    bill->saveAnswer = false;
    EXPECT_FALSE(w.ProcOKEx());
    // One attempt so far: the first OK stopped at the empty field, the second reached the service
    // and was refused. The result stays 2 until a save succeeds.
    EXPECT_EQ(bill->saves, 1);
    EXPECT_EQ(w.mRet, 2);
    bill->saveAnswer = true;
    EXPECT_TRUE(w.ProcOKEx()) << boxes().LastPrompt().toStdString();
    EXPECT_EQ(w.mRet, 1);
    // Counted over all the OK calls, so the refused save opened no follow-up of its own.
    EXPECT_EQ(bill->followUps, 1);
    // The window's bill is a copy of the one given.
    ASSERT_TRUE(w.Hotel());
    // A different object with the same code: changes made in the window do not reach the bill the
    // caller holds.
    EXPECT_NE(w.Hotel(), hotel.get());
    EXPECT_EQ(w.Hotel()->Code, QStringLiteral("A01"));
}

VR_INSTANTIATE_DB_TEST(OrderKDTest);

// A consumption window of command msgID over a bill service that lists places in the side grid, as
// the bill's set-up does.
class OrderKDToolsTest : public OrderKDTest {
protected:
    // Replaces the base's load without calling it, so it counts the load itself.
    class PlacesBill : public TestBill {
    public:
        void LoadOrderEx(dlgOrder& w, long) override {
            ++loads;
            vgrid::FlexGrid* g = w.grdLeft;
            g->SetCols(3);
            // Four rows are the header and three places; the texts below therefore start at row 1.
            // Column 0 gets no key.
            g->SetRows(4);
            g->SetColKey(1, QStringLiteral("Code"));
            g->SetColKey(2, QStringLiteral("Name"));
            const char* places[][2] = {{"A02", "二号"}, {"A03", "三号"}, {"A04", "四号"}};
            for (int r = 0; r < 3; ++r) {
                g->SetTextMatrix(r + 1, 1, QString::fromUtf8(places[r][0]));
                g->SetTextMatrix(r + 1, 2, QString::fromUtf8(places[r][1]));
            }
            g->show();
            // A joining bill lists places in its lines.
            if (w.GetMsgID() == 1167) {
                // The line grid gets the same column keys as the side grid and just a header row,
                // so a joining bill starts with no places in it.
                w.grdPage->SetCols(3);
                w.grdPage->SetRows(1);
                w.grdPage->SetColKey(1, QStringLiteral("Code"));
                w.grdPage->SetColKey(2, QStringLiteral("Name"));
            }
        }
    };
    // Shared with the global service holder, so the counter can still be read here while the
    // window uses the same object.
    std::shared_ptr<PlacesBill> bill = std::make_shared<PlacesBill>();
    std::unique_ptr<dlgOrder> w;

    // The window belongs to the fixture and the caller gets a reference, which ends when openKD is
    // called again or the test is torn down.
    dlgOrder& openKD(long msgID) {
        mdlOrderForm::KDBill() = bill;
        auto hotel = std::make_shared<clsHotel>();
        hotel->Code = QStringLiteral("A01");
        hotel->BillCode = QStringLiteral("RK-1");
        // The signing test counts on this total: 300 less 120 signed for leaves 180 to be paid.
        hotel->TotalPrice = 300;
        w = std::make_unique<dlgOrder>();
        w->InitEx(hotel, 46);
        // Set before the window is shown, because the service's load asks for this number to
        // decide whether the line grid lists places.
        w->SetMsgID(msgID);
        w->show();
        QApplication::processEvents();
        return *w;
    }
    // A grid without a Code column gives an empty list. With shownOnly a hidden row counts as
    // gone, which is how a place moved out of the side grid is judged.
    QStringList codes(vgrid::FlexGrid* g, bool shownOnly) {
        QStringList out;
        const int c = g->ColIndex(QStringLiteral("Code"));
        for (int r = g->FixedRows(); c >= 0 && r < g->Rows(); ++r)
            if (!shownOnly || !g->RowHidden(r)) out << g->TextMatrix(r, c);
        return out;
    }
    void TearDown() override {
        // The window goes first, while the bill service and the database it was opened on are
        // still there.
        w.reset();
        OrderKDTest::TearDown();
    }
};

// A consumption bill's lines take the bill's discount where the goods may be discounted; its rooms
// are always discounted.
TEST_P(OrderKDToolsTest, ABillsLinesTakeItsDiscountAndItsRoomsAlways) {
    // Two goods that differ in AgioFlag; the room code A05 is deliberately not in the catalogue.
    exec(QStringLiteral("Insert Into Pub_CJB (ID, Code, CLCode, Name, AgioFlag) Values (901, 'G1', 'G1', '茶', 1), "
                        "(902, 'G2', 'G2', '水', 0)"));
    mdlOrderForm::KDBill() = bill;
    auto hotel = std::make_shared<clsHotel>();
    hotel->Code = QStringLiteral("A01");
    hotel->BillCode = QStringLiteral("RK-1");
    // The window works on a copy of the bill, so the discount must be set before InitEx. That is
    // why openKD, which sets none, is not used here.
    hotel->Agio = 0.8;
    w = std::make_unique<dlgOrder>();
    w->InitEx(hotel, 46);
    w->SetMsgID(1164);
    w->show();
    QApplication::processEvents();
    QStringList agios;
    for (const char* code : {"G1", "G2", "A05"}) {
        clsMtl line;
        line.Code = QString::fromLatin1(code);
        line.Amount = 1;
        line.IsRoom = line.Code == QLatin1String("A05") ? 1 : 0;
        w->InsertMtl(line, true);
        // The discount is read from the record the grid holds and not from the local line, on the
        // row that inserting left current.
        const auto held = std::dynamic_pointer_cast<clsMtl>(mdlGridEx::RowRecordOf(w->grdPage, w->grdPage->Row()));
        ASSERT_TRUE(held);
        agios << QString::number(held->Agio());
    }
    // G1 takes the bill's 0.8, G2 keeps 1 because its flag is 0, and A05 takes 0.8 as a room
    // although the catalogue does not know it.
    EXPECT_EQ(agios.join(u','), QStringLiteral("0.8,1,0.8"));
}

TEST_P(OrderKDToolsTest, TheSelectorsMovePlacesIntoTheBillAndBackWhenJoining) {
    dlgOrder& d = openKD(1167);
    ASSERT_TRUE(d.IsKDMode());
    EXPECT_EQ(mdlIndex::TreeTable(d.treeNavigate), QStringLiteral("Pub_CJGroup"));
    d.cmdSelect[1]->show();
    // Row 2 is the second place, A03. Taking the middle one shows on the way back whether it
    // returns to its old position.
    d.grdLeft->Select(2, 1);
    d.cmdSelect[0]->click();
    EXPECT_EQ(codes(d.grdPage, false), QStringList{QStringLiteral("A03")});
    EXPECT_EQ(codes(d.grdLeft, true), (QStringList{QStringLiteral("A02"), QStringLiteral("A04")}));
    d.grdPage->Select(d.grdPage->FixedRows(), 1);
    d.cmdSelect[1]->click();
    EXPECT_TRUE(codes(d.grdPage, false).isEmpty());
    // A03 stands between the other two again and not at the end of the list.
    EXPECT_EQ(codes(d.grdLeft, true), (QStringList{QStringLiteral("A02"), QStringLiteral("A03"), QStringLiteral("A04")}));
}

TEST_P(OrderKDToolsTest, TheConsumptionButtonsOfTheReferenceBarRunTheirCommands) {
    dlgOrder& d = openKD(1164);
    d.grdLeft->hide();
    // The buttons the bill's set-up adds for adding consumption.
    for (const char* key : {"Add", "AddLike", "Delete", "PrintNew"}) {
        QAction* a = d.tbrRelOper->addAction(QString::fromLatin1(key));
        // The object name is the key press() looks for below.
        a->setObjectName(QString::fromLatin1(key));
    }
    d.tbrRelOper->show();
    // Triggers the first action with this name and returns; reaching the end means there is none,
    // which is reported with the key instead of passing silently.
    auto press = [&](const char* key) {
        for (QAction* a : d.tbrRelOper->actions())
            if (a->objectName() == QLatin1String(key)) {
                a->trigger();
                return;
            }
        ADD_FAILURE() << key;
    };
    const int before = d.grdPage->Rows();
    press("Add");
    EXPECT_EQ(d.grdPage->Rows(), before + 1);
    // The added row is the last one, so choosing it makes sure the deletion takes that row and
    // brings the count back to where it was.
    d.grdPage->SetRow(d.grdPage->Rows() - 1);
    press("Delete");
    EXPECT_EQ(d.grdPage->Rows(), before);
    // A saved line: choosing it enables the return, which adds its negative copy.
    auto saved = std::make_shared<clsMtl>();
    saved->Code = QStringLiteral("M1");
    saved->Amount = 2;
    saved->IsSaved = true;
    // The old row count is also the index of the row about to be added.
    const int row = d.grdPage->Rows();
    d.grdPage->SetRows(row + 1);
    mdlMtl::UpdateMtlToGrid(d.grdPage, saved, row);
    d.grdPage->SetRow(row);
    press("AddLike");
    // Exactly two entries: adding and deleting before left no line behind.
    EXPECT_EQ(lines(d), QStringLiteral("M1|2|1|已退单;M1|-2|1|退单"));
    boxes().Clear();
    // This folder is not created, so the print command finds no report and must say so. Just the
    // start of the message is compared.
    gSettings.DftPathRpt = folder->work + QStringLiteral("/NoReports");
    press("PrintNew");
    EXPECT_TRUE(boxes().LastPrompt().startsWith(QStringLiteral("报表文件["))) << boxes().LastPrompt().toStdString();
}

TEST_P(OrderKDToolsTest, TheSigningFrameTakesTheSignedAmountOfAKnownUserAndRefusesBadInput) {
    dlgOrder& d = openKD(1166);
    d.frameFkType->show();
    QCheckBox* sign = nullptr;
    // Found by its caption, so the test does not depend on the order of the payment boxes.
    for (QCheckBox* b : d.chkFkType)
        if (b->text() == QStringLiteral("签单")) sign = b;
    ASSERT_TRUE(sign);
    sign->click();
    ASSERT_TRUE(d.frameQD->isVisible());
    // The refused inputs come first and must leave the frame open and nothing signed for; the
    // accepted one is last because it closes the frame. A wrong password and an unknown user get
    // the same wording with the name filled in.
    const struct {
        const char* user;
        const char* password;
        const char* typed;
        const char* message;
        bool closes;
        double signedFor;
    } cases[] = {
        {"经理", "m1", "abc", "签单金额必须是数字！", false, 0},
        {"经理", "m1", "-1", "签单金额不能小于0！", false, 0},
        {"经理", "wrong", "120", "用户经理不存在或者密码错误！请重新输入", false, 0},
        {"", "", "120", "用户不存在或者密码错误！请重新输入", false, 0},
        {"无此人", "m1", "120", "用户无此人不存在或者密码错误！请重新输入", false, 0},
        {"经理", "m1", "120", "", true, 120},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        SCOPED_TRACE(c.password);
        boxes().Clear();
        d.txtUser->setText(QString::fromUtf8(c.user));
        d.txtPwd->setText(QString::fromUtf8(c.password));
        d.txtQDMoney->setText(QString::fromLatin1(c.typed));
        d.cmdQDOK->click();
        EXPECT_EQ(boxes().LastPrompt(), QString::fromUtf8(c.message));
        EXPECT_EQ(d.frameQD->isVisible(), !c.closes);
        EXPECT_DOUBLE_EQ(d.Hotel()->QDMoney, c.signedFor);
    }
    // The password is not kept once the frame took it.
    EXPECT_TRUE(d.txtPwd->text().isEmpty());
    // What is not signed for is still to be paid.
    EXPECT_DOUBLE_EQ(d.Hotel()->BKZFMoney, 180);
    // The box is still ticked after the accepted amount: the first click clears it and the second
    // ticks it again, which brings the frame back for the exit button.
    sign->click();
    sign->click();
    ASSERT_TRUE(d.frameQD->isVisible());
    d.cmdQDExit->click();
    EXPECT_FALSE(d.frameQD->isVisible());
}

TEST_P(OrderKDToolsTest, TheBillsAccountListIsLoadedWithItsFirstEntryChosen) {
    exec(QStringLiteral("Insert Into Pub_Bank (ID, OrderNo, Code, Name) Values (1, 1, 'XJ', '现金'), (2, 2, 'YH', '工行')"));
    mdlOrderForm::KDBill() = bill;
    auto hotel = std::make_shared<clsHotel>();
    hotel->Code = QStringLiteral("A01");
    w = std::make_unique<dlgOrder>();
    w->InitEx(hotel, 81);
    w->SetMsgID(1166);
    w->show();
    QApplication::processEvents();
    // The field may be missing, or not be a combo box, so both are asserted before its entries are
    // read.
    ControlItem* account = w->CtrlItems() ? w->CtrlItems()->GetItem(QStringLiteral("inaccount")) : nullptr;
    ASSERT_TRUE(account && account->cmbBox);
    ASSERT_GT(account->cmbBox->count(), 0);
    EXPECT_EQ(account->cmbBox->currentText(), QStringLiteral("现金"));
}

// The derived fixture needs its own instantiation; the one above covers the tests written for
// OrderKDTest.
VR_INSTANTIATE_DB_TEST(OrderKDToolsTest);



} // namespace
