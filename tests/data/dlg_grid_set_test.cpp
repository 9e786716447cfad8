// The column settings dialog on both engines, driven as an administrator drives it: rows hidden,
// moved, added and deleted, saved in one transaction, and the open list laid out again.
#include "app/session.h"
#include "core/app_info.h"
#include "core/core_links.h"
#include "core/msg_box.h"
#include "core/settings_store.h"
#include "data/data_links.h"
#include "data/dlg_grid_set.h"
#include "data/grid_apply.h"
#include "data/grid_disp.h"
#include "platform/db/schema_def.h"
#include "platform/grid/flex_grid.h"
#include "platform/grid/flex_model.h"
#include "support/db_test_support.h"
#include "support/fail_each_statement.h"
#include "window_env.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSet>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>

namespace {

class AdminRights : public mdlSystem::PermissionSource {
public:
    bool admin = true;
    int GetGroupPermBase(const QString&) override { return 0; }
    QString GetGroupPermList(int, int) override { return QStringLiteral("all"); }
    bool IsOperDenied(int id, int pos) override { return !admin && pos == 1 && (id == 1073 || id == 1249); }
    bool HasUserOperPerm(int, int, int) override { return true; }
};

const char* kAccountTables = R"(
table Equip_WX
    ID long key
    Code text
    Name text
    Price double
)";

class GridSetTest : public vrtest::DbTest {
protected:
    AdminRights rights;
    std::unique_ptr<datatest::WindowEnv> env;
    std::unique_ptr<vgrid::FlexGrid> list; // the open list of the grid type
    std::unique_ptr<dlgGridSet> dlg;

    void SetUp() override {
        shippedTables = QStringLiteral("vrcfg");
        DbTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        QString err;
        ASSERT_TRUE(vrtest::CreateShippedSchema(conn(), "vrcfg", &err)) << err.toStdString();
        vdb::SchemaDef schema;
        ASSERT_TRUE(vdb::ParseSchema(QString::fromUtf8(kAccountTables), &schema, &err));
        ASSERT_TRUE(vdb::CreateSchema(conn(), schema, &err)) << err.toStdString();
        // Settings and placements in a store of the test's own.
        env = std::make_unique<datatest::WindowEnv>(db->conn, &rights);
        gSession.SysDBVer = 3;
        gSession.SysVer = 14;
        exec(QStringLiteral(
            "Insert Into GridList (GridType, SoftID, FixRows, RowHeight, WordWrap, FrozenCols, "
            "FuncList, TblName, ChineseName) Values (5101, 106, 1, 300, 0, 0, '', 'Equip_WX', '维修')"));
        const QStringList keys{"Code", "Name", "Price", "Remark2", "SumCost"};
        for (int i = 0; i < keys.size(); ++i)
            exec(QStringLiteral(
                     "Insert Into GridDisp (ID, GridType, OrderNo, [Key], Caption, Width, DataType, "
                     "Alignment, IsHidden, SqlNo, SQLFlag, DBNotExist) Values (?, 5101, ?, ?, ?, 1000, 0, 1, "
                     "0, 0, 0, 0)"),
                 {i + 1, i + 1, keys[i], keys[i] + QStringLiteral("名")});
        list = std::make_unique<vgrid::FlexGrid>();
        mdlGridEx::GridApplyDisp(list.get(), 5101);
    }
    void TearDown() override {
        dlg.reset();
        list.reset();
        env.reset();
        DbTest::TearDown();
    }
    void exec(const QString& sql, const QVariantList& params = {}) {
        ASSERT_TRUE(conn().ExecuteP(sql, params))
            << conn().LastError().toStdString() << " " << sql.toStdString();
    }
    // The dialog as the list's grid-settings command opens it.
    void open() {
        dlg = std::make_unique<dlgGridSet>();
        dlg->SetMsgID(1001);
        dlg->Init(list.get(), 5101);
        ASSERT_TRUE(dlg->Form_Load());
        dlg->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg.get()));
    }
    int rowOf(const QString& key) {
        const int c = dlg->grdCols->ColIndex(QStringLiteral("Key"));
        for (int r = 1; r < dlg->grdCols->Rows(); ++r)
            if (dlg->grdCols->TextMatrix(r, c) == key) return r;
        return -1;
    }
    void click(int r, const char* key) {
        vgrid::FlexGrid* g = dlg->grdCols;
        const int c = g->ColIndex(QString::fromLatin1(key));
        g->ShowCell(r, c);
        QTableView* v = g->ViewFor(r, c);
        QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, v->visualRect(g->Model()->index(r, c)).center());
    }
    // A check box is ticked on its box, not on the empty space beside its text.
    void tick(QCheckBox* box) { QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2)); }
    void press(const char* button) {
        QAction* a = dlg->Button(QString::fromLatin1(button));
        ASSERT_TRUE(a);
        QTest::mouseClick(dlg->tbrTop->widgetForAction(a), Qt::LeftButton);
    }
    // Deletes the Remark2 row and adds a row under Code; the new row.
    int deleteRemark2AndAddUnderCode() {
        dlg->grdCols->SetRow(rowOf(QStringLiteral("Remark2")));
        press("Delete");
        dlg->grdCols->SetRow(rowOf(QStringLiteral("Code")));
        return dlg->ProcAddCol();
    }
    // "key:caption:hidden" of the grid type's rows in OrderNo order, with the settings row.
    QStringList stored() {
        QStringList out;
        auto rs = conn().OpenRecordset(QStringLiteral("Select [Key], Caption, IsHidden, OrderNo From "
                                                      "GridDisp Where GridType=5101 Order By OrderNo, ID"));
        for (; rs && !rs->EOF_(); rs->MoveNext())
            out << QStringLiteral("%1:%2:%3:%4")
                       .arg(rs->Value(0).toString(), rs->Value(1).toString())
                       .arg(rs->Value(2).toInt() != 0)
                       .arg(rs->Value(3).toInt());
        rs = conn().OpenRecordset(
            QStringLiteral("Select RowHeight, FixRows, FuncList From GridList Where GridType=5101"));
        out << QStringLiteral("list:%1:%2:%3")
                   .arg(rs->Value(0).toInt())
                   .arg(rs->Value(1).toInt())
                   .arg(rs->Value(2).toString());
        return out;
    }
};

TEST_P(GridSetTest, AnAdministratorHidesAColumnMovesAnotherAndTheOpenListShowsIt) {
    MsgBoxCapture box;
    open();
    EXPECT_EQ(dlg->windowTitle(), QStringLiteral("列设置[维修][GridType=5101]"));
    EXPECT_FALSE(dlg->cmbGrid->isEnabled());
    ASSERT_EQ(dlg->grdCols->Rows(), 6);
    EXPECT_FALSE(list->ColHidden(list->ColIndex(QStringLiteral("Name"))));

    click(rowOf(QStringLiteral("Name")), "IsShow"); // untick 显示
    EXPECT_EQ(dlg->grdCols->TextMatrix(rowOf(QStringLiteral("Name")),
                                       dlg->grdCols->ColIndex(QStringLiteral("IsShow"))),
              QStringLiteral("False"));
    click(rowOf(QStringLiteral("Price")), "Key");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape); // whatever editor opened, nothing typed
    ASSERT_EQ(dlg->grdCols->Row(), rowOf(QStringLiteral("Price")));
    press("Top");
    EXPECT_EQ(rowOf(QStringLiteral("Price")), 1);
    press("OK");

    EXPECT_FALSE(dlg->isVisible());
    EXPECT_EQ(dlg->ModalResult, 1);
    EXPECT_EQ(stored(), (QStringList{"Price:Price名:0:1", "Code:Code名:0:2", "Name:Name名:1:3",
                                     "Remark2:Remark2名:0:4", "SumCost:SumCost名:0:5", "list:300:1:"}));
    // The open list: Price first, Name hidden.
    EXPECT_EQ(list->ColKey(1), QStringLiteral("Price"));
    EXPECT_EQ(list->ColKey(2), QStringLiteral("Code"));
    EXPECT_TRUE(list->ColHidden(list->ColIndex(QStringLiteral("Name"))));
    // The cache holds the saved layout for every list opened later.
    auto disp = gGridDispCache.Item(QStringLiteral("5101K"));
    ASSERT_TRUE(disp);
    EXPECT_EQ(disp->Item(1).key, QStringLiteral("Price"));
    EXPECT_TRUE(disp->Item(QStringLiteral("Name")).Hidden);
    // Remark2 is no field of Equip_WX and named; SumCost is exempt from the message.
    ASSERT_EQ(box.Count(), 1);
    EXPECT_EQ(
        box.LastPrompt(),
        QStringLiteral("[Remark2]等字段在数据库中不存在,可能无法起作用，该提示对系统正常使用毫无影响！"));
    auto rs =
        conn().OpenRecordset(QStringLiteral("Select [Key] From GridDisp Where DBNotExist=1 Order By [Key]"));
    QStringList marked;
    for (; !rs->EOF_(); rs->MoveNext())
        marked << rs->Value(0).toString();
    EXPECT_EQ(marked, (QStringList{"Remark2", "SumCost"}));
}

TEST_P(GridSetTest, ANonAdministratorIsRefused) {
    rights.admin = false;
    MsgBoxCapture box;
    dlgGridSet d;
    d.Init(list.get(), 5101);
    EXPECT_FALSE(d.Form_Load());
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(d.grdCols->Rows(), 1); // nothing loaded
    ASSERT_EQ(box.Count(), 1);
    EXPECT_EQ(box.LastPrompt(), QStringLiteral("您没有权限执行此项操作，只有管理员才有此权限！在【文件】-"
                                               "【操作员管理】或【用户管理】可以设置权限管理！"));
    EXPECT_EQ(box.Messages()[0].Icon(), vbExclamation);
}

TEST_P(GridSetTest, ADuplicateKeyIsRefusedAndTheOtherRowsAreSaved) {
    MsgBoxCapture box;
    open();
    vgrid::FlexGrid* g = dlg->grdCols;
    const int key = g->ColIndex(QStringLiteral("Key")), caption = g->ColIndex(QStringLiteral("Caption"));
    g->SetTextMatrix(rowOf(QStringLiteral("Price")), caption, QStringLiteral("单价"));
    g->SetTextMatrix(rowOf(QStringLiteral("Remark2")), caption, QStringLiteral("不写"));
    g->SetTextMatrix(rowOf(QStringLiteral("Remark2")), key, QStringLiteral("Code"));
    dlg->IsChangeGrid = true;
    dlg->txtRowHeigh->setText(QStringLiteral("200"));
    dlg->txtFixRows->setText(QStringLiteral("0"));
    dlg->ProcApply();
    ASSERT_GE(box.Count(), 1);
    EXPECT_EQ(box.Messages()[0].prompt,
              QStringLiteral("编码【Code】已经存在！重复编码将不能保持，请更改重复的编码使其唯一"));
    EXPECT_EQ(box.Messages()[0].Icon(), vbExclamation);
    const QStringList s = stored();
    EXPECT_TRUE(s.contains(QStringLiteral("Price:单价:0:3")));
    EXPECT_TRUE(s.contains(QStringLiteral("Remark2:Remark2名:0:4"))); // the repeated row kept its values
    EXPECT_EQ(s.last(), QStringLiteral("list:200:1:"));
    EXPECT_EQ(dlg->txtFixRows->text(), QStringLiteral("1"));
    EXPECT_EQ(list->RowHeightMin(), 300);
    EXPECT_TRUE(dlg->isVisible()); // Apply leaves the window open
    EXPECT_EQ(dlg->ModalResult, 1);
    // The open list took the new caption at once.
    EXPECT_EQ(list->TextMatrix(0, list->ColIndex(QStringLiteral("Price"))), QStringLiteral("单价"));
}

// Deleting, moving and adding column rows write GridDisp at once; Cancel saves nothing more and
// takes none of them back.
TEST_P(GridSetTest, DeletesMovesAndAddsLandAtOnceAndCancelKeepsThem) {
    MsgBoxCapture box(vbYes);
    open();
    vgrid::FlexGrid* g = dlg->grdCols;
    g->SetRow(rowOf(QStringLiteral("Remark2")));
    press("Delete");
    EXPECT_TRUE(box.LastPrompt().startsWith(QStringLiteral("是否删除下列行？删除后数据将不可恢复：")));
    EXPECT_EQ(rowOf(QStringLiteral("Remark2")), -1);
    EXPECT_EQ(stored(), (QStringList{"Code:Code名:0:1", "Name:Name名:0:2", "Price:Price名:0:3",
                                     "SumCost:SumCost名:0:4", "list:300:1:"}));
    g->SetRow(rowOf(QStringLiteral("Price")));
    press("Up");
    EXPECT_EQ(stored(), (QStringList{"Code:Code名:0:1", "Price:Price名:0:2", "Name:Name名:0:3",
                                     "SumCost:SumCost名:0:4", "list:300:1:"}));
    // A new row under the current one (Price, row 2): stored with OrderNo 3, width 1000, left aligned.
    g->SetRow(rowOf(QStringLiteral("Price")));
    press("Add");
    EXPECT_EQ(g->Rows(), 6);
    EXPECT_EQ(rowOf(QString()), 3);
    auto rs = conn().OpenRecordset(QStringLiteral(
        "Select ID, OrderNo, Width, Alignment, GridType From GridDisp Where [Key] Is Null Or [Key]=''"));
    ASSERT_TRUE(rs && !rs->EOF_());
    EXPECT_EQ(rs->Value(1).toInt(), 3);
    EXPECT_EQ(rs->Value(2).toInt(), 1000);
    EXPECT_EQ(rs->Value(3).toInt(), 1);
    EXPECT_EQ(rs->Value(4).toInt(), 5101);
    EXPECT_EQ(g->RowData(3).toInt(), rs->Value(0).toInt());
    EXPECT_EQ(g->TextMatrix(3, g->ColIndex(QStringLiteral("IsShow"))), QStringLiteral("False"));
    const QStringList before = stored();
    press("Cancel");
    EXPECT_EQ(dlg->ModalResult, 2);
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_EQ(stored(), before);
}

TEST_P(GridSetTest, AnAddedRowTakesItsKeyWithTheSave) {
    MsgBoxCapture box(vbYes);
    open();
    vgrid::FlexGrid* g = dlg->grdCols;
    const int added = deleteRemark2AndAddUnderCode();
    EXPECT_EQ(added, 2); // under the current row
    g->SetTextMatrix(added, g->ColIndex(QStringLiteral("Key")), QStringLiteral("Remark"));
    g->SetTextMatrix(added, g->ColIndex(QStringLiteral("Caption")), QStringLiteral("备注"));
    dlg->IsChangeGrid = true;
    ASSERT_TRUE(dlg->SaveGridSetting());
    EXPECT_EQ(stored(), (QStringList{"Code:Code名:0:1", "Remark:备注:1:2", "Name:Name名:0:3",
                                     "Price:Price名:0:4", "SumCost:SumCost名:0:5", "list:300:1:"}));
    EXPECT_GT(g->TextMatrix(added, g->ColIndex(QStringLiteral("ID"))).toInt(), 5);
    ASSERT_TRUE(dlg->SaveGridSetting());
    EXPECT_EQ(stored().size(), 6);
}

// Only the current row's key is tested for a system column; every selected row is then deleted.
TEST_P(GridSetTest, DeleteTestsOnlyTheCurrentRowForSystemColumns) {
    MsgBoxCapture box(vbYes);
    open();
    vgrid::FlexGrid* g = dlg->grdCols;
    g->SetRow(rowOf(QStringLiteral("Price")));
    g->SetIsSelected(rowOf(QStringLiteral("Code")), true); // with the current row, not current itself
    press("Delete");
    ASSERT_EQ(box.Count(), 1);
    EXPECT_TRUE(box.LastPrompt().startsWith(QStringLiteral("是否删除下列行？删除后数据将不可恢复：")));
    EXPECT_EQ(g->Rows(), 4);
    EXPECT_EQ(stored(), (QStringList{"Name:Name名:0:1", "Remark2:Remark2名:0:2", "SumCost:SumCost名:0:3",
                                     "list:300:1:"}));
}

TEST_P(GridSetTest, AFailedSaveChangesNothingAndSaysNothing) {
    MsgBoxCapture box(vbYes);
    open();
    vgrid::FlexGrid* g = dlg->grdCols;
    deleteRemark2AndAddUnderCode();
    g->SetTextMatrix(rowOf(QStringLiteral("Price")), g->ColIndex(QStringLiteral("Caption")),
                     QStringLiteral("改"));
    dlg->IsChangeGrid = true;
    dlg->txtFuncList->setPlainText(QStringLiteral("price=1;"));
    const QStringList before = stored();
    const int asked = box.Count();
    bool saved = false;
    vrtest::FailEachStatementInTurn(
        conn(), [&] { return saved = dlg->SaveGridSetting(); },
        [&](int) {
            ASSERT_EQ(stored(), before);
            EXPECT_EQ(box.Count(), asked);
        });
    ASSERT_TRUE(saved);
    const QStringList after = stored();
    EXPECT_TRUE(after.contains(QStringLiteral("Price:改:0:4")));
    EXPECT_EQ(after.last(), QStringLiteral("list:300:1:price=1;"));
    EXPECT_EQ(after.size(), 6);
}

TEST_P(GridSetTest, OpeningAddsTheSortColumnToAnOlderGridDisp) {
    exec(QStringLiteral("Alter Table GridDisp Drop Column SortMode"));
    MsgBoxCapture box;
    open();
    EXPECT_EQ(dlg->grdCols->Rows(), 6);
    auto rs = conn().OpenRecordset(QStringLiteral("Select * From GridDisp Where 1=-1"));
    EXPECT_TRUE(rs->HasField(QStringLiteral("SortMode")));
    EXPECT_TRUE(dlg->grdCols->TextMatrix(rowOf(QStringLiteral("Price")),
                                         dlg->grdCols->ColIndex(QStringLiteral("SortMode")))
                    .isEmpty());
    // The save writes the sort direction too, and the next opening reads it.
    const int price = rowOf(QStringLiteral("Price"));
    dlg->grdCols->SetTextMatrix(price, dlg->grdCols->ColIndex(QStringLiteral("Caption")), QStringLiteral("价"));
    dlg->grdCols->SetTextMatrix(price, dlg->grdCols->ColIndex(QStringLiteral("SortMode")), QStringLiteral("Desc"));
    dlg->IsChangeGrid = true;
    EXPECT_TRUE(dlg->SaveGridSetting());
    EXPECT_TRUE(stored().contains(QStringLiteral("Price:价:0:3")));
    press("Cancel");
    open();
    EXPECT_EQ(dlg->grdCols->TextMatrix(rowOf(QStringLiteral("Price")),
                                       dlg->grdCols->ColIndex(QStringLiteral("SortMode"))),
              QStringLiteral("Desc"));
}

TEST_P(GridSetTest, TableColumnsAreAddedOnlyUnderPlainNames) {
    MsgBoxCapture box;
    open();
    EXPECT_FALSE(dlg->RsFieldAdd(QStringLiteral("Remark2"), 200, QStringLiteral("Equip_WX")));
    EXPECT_FALSE(
        dlg->RsFieldAdd(QStringLiteral("x text; drop table GridList"), 200, QStringLiteral("Equip_WX")));
    EXPECT_FALSE(dlg->RsFieldAdd(QStringLiteral("Odd"), 11, QStringLiteral("Equip_WX")));
    auto rs = conn().OpenRecordset(QStringLiteral("Select * From Equip_WX Where 1=-1"));
    EXPECT_TRUE(rs->HasField(QStringLiteral("Remark2")));
    EXPECT_FALSE(rs->HasField(QStringLiteral("Odd")));
    EXPECT_TRUE(conn().IsExistTable(QStringLiteral("GridList")));
    EXPECT_FALSE(dlg->RsFeildDelete(QStringLiteral("Remark2"), QStringLiteral("Equip_WX")));
    rs = conn().OpenRecordset(QStringLiteral("Select * From Equip_WX Where 1=-1"));
    EXPECT_FALSE(rs->HasField(QStringLiteral("Remark2")));
}

// The formula list is kept, never checked: its button is offered as the window shows it, and
// pressing it with any text says nothing and touches no table. The export button is offered too.
TEST_P(GridSetTest, TheFormulaCheckIsOfferedAndDoesNothing) {
    MsgBoxCapture box;
    mdlLinks::KeepLinks<DataLinks> keep{mdlLinks::Data()};
    mdlLinks::Data().procExportExcel = nullptr;
    open();
    EXPECT_TRUE(dlg->Button(QStringLiteral("Export"))->isEnabled());
    exec(QStringLiteral("Insert Into Equip_WX (ID, Code, Price) Values (1, 'A', 5)"));
    EXPECT_TRUE(dlg->cmdCheck->isVisible());
    EXPECT_EQ(dlg->cmdCheck->text(), QStringLiteral("检查公式"));
    EXPECT_TRUE(dlg->cmdCheck->isEnabled());
    for (const char* formulas :
         {"", "Price = (Price + 1) / price;\r\nprice=price*0.17 where [Code]='增值税';",
          "Price=Price*2;Code=1;drop table Equip_WX;", "SumP=Amount*;"}) {
        dlg->txtFuncList->setPlainText(QString::fromUtf8(formulas));
        QTest::mouseClick(dlg->cmdCheck, Qt::LeftButton);
        EXPECT_EQ(box.Count(), 0) << formulas << box.LastPrompt().toStdString();
    }
    auto rs = conn().OpenRecordset(QStringLiteral("Select Price From Equip_WX"));
    ASSERT_TRUE(rs);
    EXPECT_EQ(rs->Value(0).toDouble(), 5);
}

TEST_P(GridSetTest, TheSortViewSwapsColumnsAndSystemRowsCanOnlyBeHidden) {
    MsgBoxCapture box;
    open();
    vgrid::FlexGrid* g = dlg->grdCols;
    auto hidden = [&](const char* key) { return g->ColHidden(g->ColIndex(QString::fromLatin1(key))); };
    for (const char* k : {"Width", "DataType", "Alignment", "Format", "SQLFlag", "TotalFunc"})
        EXPECT_FALSE(hidden(k)) << k;
    for (const char* k : {"SqlNo", "SortMode", "ID", "Name", "EditType"})
        EXPECT_TRUE(hidden(k)) << k;
    tick(dlg->chkSqlNo);
    for (const char* k : {"Width", "DataType", "Alignment", "Format", "SortMode"})
        EXPECT_TRUE(hidden(k)) << k;
    EXPECT_FALSE(hidden("SqlNo"));
    EXPECT_FALSE(hidden("SQLFlag"));
    tick(dlg->chkSqlNo);
    EXPECT_TRUE(hidden("SQLFlag"));
    EXPECT_FALSE(hidden("Width"));
    // Deleting a row keyed OrderNo in any letter case is refused.
    g->SetTextMatrix(rowOf(QStringLiteral("Price")), g->ColIndex(QStringLiteral("Key")),
                     QStringLiteral("orderNO"));
    g->SetRow(rowOf(QStringLiteral("orderNO")));
    press("Delete");
    EXPECT_TRUE(box.LastPrompt().contains(QStringLiteral("系统字段")));
    EXPECT_EQ(g->Rows(), 6);
}

TEST_P(GridSetTest, HidingUntickedRowsIsRememberedPerGridType) {
    const QString name = QStringLiteral("chkShow5101");
    MsgBoxCapture box;
    exec(QStringLiteral("Update GridDisp Set IsHidden=-1 Where [Key]='Price'"));
    open();
    EXPECT_FALSE(dlg->chkShow->isChecked());
    tick(dlg->chkShow);
    EXPECT_TRUE(dlg->grdCols->RowHidden(rowOf(QStringLiteral("Price"))));
    EXPECT_FALSE(dlg->grdCols->RowHidden(rowOf(QStringLiteral("Code"))));
    tick(dlg->chkShow);
    EXPECT_FALSE(dlg->grdCols->RowHidden(rowOf(QStringLiteral("Price"))));
    tick(dlg->chkShow);
    press("Cancel");
    EXPECT_EQ(mdlReg::GetRegSetting(name, 0).toInt(), 1);
    open();
    EXPECT_TRUE(dlg->chkShow->isChecked());
}

VR_INSTANTIATE_DB_TEST(GridSetTest);

} // namespace
