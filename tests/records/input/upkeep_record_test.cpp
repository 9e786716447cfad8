// A stored maintenance record as its people meet it, on the shipped maintenance kind (6003) and its
// one-step flow: opened as the equipment ledger's tab opens it, it shows its equipment and is
// submitted without picking it again; the approver's worklist (待我审批) lists it by its code, with
// the name and date the record itself has (none), and opens it with its equipment; after the approval the worklist is in
// front again, and asking for it again opens one more.
#include "input_fixture.h"

#include "app/user_settings.h"
#include "core/msg_box.h"
#include "records/input/list_grid_events.h"
#include "records/list/frm_document.h"
#include "records/list/list_fixture.h"
#include "records/list/list_opener.h"
#include "shell/nav_recipe.h"
#include "support/wait.h"

#include <QApplication>
#include <QComboBox>
#include <QPointer>
#include <QTest>

using namespace inputtest;

namespace {

class UpkeepRecordTest : public InputTest {
protected:
    std::unique_ptr<dlgInputEx> w;
    int group = 0;

    void SetUp() override {
        InputTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        group = firstGroup().first;
        gSettings.AutoLog = 1; // the operation log kept
        exec(QStringLiteral("Insert Into EquipMent (ID, Code, Name, GroupID) Values (7, 'SB-7', '车床', ?)"),
             {group});
        // Stored by 张三 without a date of its own, not yet submitted.
        exec(QStringLiteral("Insert Into Equip_WX (ID, BillCode, ObjID, ObjName, WXType, WXDate, WXState, BillMan, "
                            "AuthStatus) Values (3, 'WX-1', 7, '车床', '大修', ?, '在修', '张三', '未提交/未通过')"),
             {QDateTime(QDate(2024, 5, 6), QTime(0, 0))});
    }
    void TearDown() override {
        gSettings.AutoLog = 0;
        w.reset();
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->isVisible()) top->close();
        InputTest::TearDown();
    }
    // The record as the ledger's 维修记录 tab opens it: the ledger's row as the parent, no group table.
    dlgInputEx& openFromLedger(long operation) {
        w = std::make_unique<dlgInputEx>();
        auto rs = conn().OpenRecordsetP(QStringLiteral("Select * From Equip_WX Where ID=3"), {});
        auto ledgerRow = conn().OpenRecordsetP(QStringLiteral("Select * From EquipMent Where ID=7"), {});
        w->Init(operation, 6003, 7, nullptr, rs, QString(), ledgerRow, QString(), 0);
        EXPECT_TRUE(w->Load());
        w->show();
        return *w;
    }
    QString field(const char* column) {
        return scalar(QStringLiteral("Select %1 From Equip_WX Where ID=3").arg(QString::fromLatin1(column)))
            .toString();
    }
    static frmDocument* worklist() {
        frmDocument* found = nullptr;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<frmDocument*>(top); d && d->isVisible() && d->GetGridTye() == 4213) {
                EXPECT_EQ(found, nullptr) << "a second worklist";
                found = d;
            }
        return found;
    }
    // The window the user works in once the events have settled.
    static QWidget* activeAfterWait(QWidget* expected) {
        (void)QTest::qWaitFor([&] { return QApplication::activeWindow() == expected; }, vrtest::kWaitMs);
        return QApplication::activeWindow();
    }
    static QString cellOf(frmDocument& list, int row, const char* key) {
        vgrid::FlexGrid* g = list.grdPage;
        return g->TextMatrix(row, g->ColIndex(QString::fromLatin1(key)));
    }
};

TEST_P(UpkeepRecordTest, TheLedgersTabOpensTheRecordWithItsEquipmentAndItIsSubmittedAsItStands) {
    dlgInputEx& d = openFromLedger(3);
    EXPECT_EQ(Field(d, "ObjName")->Text(), QStringLiteral("车床"));
    boxes().Clear();
    ClickTop(d, "BatchSubmit");
    for (const MsgBoxRequest& m : boxes().Messages())
        EXPECT_FALSE(m.prompt.contains(QStringLiteral("不能为空"))) << m.prompt.toStdString();
    EXPECT_EQ(field("AuthStatus"), QStringLiteral("等待办理"));
    EXPECT_EQ(field("ObjID").toInt(), 7);
    EXPECT_EQ(field("ObjName"), QStringLiteral("车床"));

    // An equipment record gone since: the name stored with the record stands for it.
    exec(QStringLiteral("Update EquipMent Set ID=70 Where ID=7"));
    dlgInputEx& again = openFromLedger(3);
    EXPECT_EQ(Field(again, "ObjName")->Text(), QStringLiteral("车床"));
}

TEST_P(UpkeepRecordTest, TheWorklistNamesTheRecordOpensItWithItsEquipmentAndStaysInFront) {
    ClickTop(openFromLedger(3), "BatchSubmit");
    ASSERT_EQ(field("AuthStatus"), QStringLiteral("等待办理"));
    w.reset();

    // Admin's 待我审批, opened over the main window.
    gSession.UserName = QStringLiteral("Admin");
    mdlDoc::InstallListGridEvents();
    QWidget mainWindow;
    mainWindow.resize(800, 600);
    mainWindow.show();
    ASSERT_TRUE(mdlDoc::OpenListByRecipe(mdlNav::RecipeOf(1431), &mainWindow).isEmpty());
    QPointer<frmDocument> list = worklist();
    ASSERT_TRUE(list);
    ASSERT_TRUE(listtest::SettleList(*list));
    vgrid::FlexGrid* g = list->grdPage;
    int row = -1;
    for (int r = g->FixedRows(); r < g->Rows(); ++r)
        if (cellOf(*list, r, "ObjID").toInt() == 3 && cellOf(*list, r, "DBID").toInt() == 6003) row = r;
    ASSERT_GE(row, 0);
    EXPECT_EQ(cellOf(*list, row, "Code"), QStringLiteral("WX-1"));
    // The record has neither Name nor Title, nor a date of its own.
    EXPECT_EQ(cellOf(*list, row, "Name"), QString());
    EXPECT_EQ(cellOf(*list, row, "BillDate").trimmed(), QString());

    // Double-clicked, it opens to approve with its equipment; passing it needs no new pick.
    QString owner = QStringLiteral("<not opened>");
    script().steps.push_back([&](QDialog& dlg) {
        auto& in = dynamic_cast<dlgInputEx&>(dlg);
        owner = Field(in, "ObjName")->Text();
        const int i = in.cmbAuthResult->findText(QStringLiteral("通过"));
        ASSERT_GE(i, 0);
        in.cmbAuthResult->setCurrentIndex(i);
        emit in.cmbAuthResult->activated(i);
        ClickTop(in, "BatchSubmit");
    });
    boxes().Clear();
    g->SetRow(row);
    const QModelIndex cell = g->model()->index(row, g->ColIndex(QStringLiteral("Code")));
    g->scrollTo(cell);
    QTest::mouseDClick(g->viewport(), Qt::LeftButton, {}, g->visualRect(cell).center());
    EXPECT_EQ(owner, QStringLiteral("车床"));
    for (const MsgBoxRequest& m : boxes().Messages())
        EXPECT_FALSE(m.prompt.contains(QStringLiteral("不能为空"))) << m.prompt.toStdString();
    EXPECT_EQ(field("AuthStatus"), QStringLiteral("办理审结"));
    // The submission date is still the record's own (none), not the time of the approval.
    EXPECT_TRUE(scalar(QStringLiteral("Select BillDate From OA_FlowAuthList Where ObjID=3 And DBID=6003"))
                    .isNull());
    // A record opened by its ID is logged without a code.
    EXPECT_EQ(scalar(QStringLiteral("Select Count(*) From Sys_Log Where BillCode='WX-1'")).toInt(), 0);
    EXPECT_EQ(scalar(QStringLiteral("Select Count(*) From Sys_Log Where Coalesce(BillCode,'')=''")).toInt(), 1);

    // The worklist is in front, not the main window.
    ASSERT_TRUE(list);
    EXPECT_EQ(activeAfterWait(list), list.data());

    // Asked for again while open: one more worklist opens; the first stays open as it was.
    ASSERT_TRUE(mdlDoc::OpenListByRecipe(mdlNav::RecipeOf(1431), &mainWindow).isEmpty());
    int open = 0;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<frmDocument*>(top); d && d->isVisible() && d->GetGridTye() == 4213) ++open;
    EXPECT_EQ(open, 2);
    EXPECT_TRUE(list && list->isVisible());
}

VR_INSTANTIATE_DB_TEST(UpkeepRecordTest);

} // namespace
