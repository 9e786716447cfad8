// The grouped type sets as a fresh install ships them, on both engines: each command opens its set
// with the item columns of the shipped layouts, and the salary items are built from the shipped
// salary sheet.
#include "app/session.h"
#include "core/msg_box.h"
#include "data/data_links.h"
#include "data/data_scope.h"
#include "data/dlg_type_set_ex.h"
#include "data/salary_items.h"
#include "platform/db/recordset.h"
#include "platform/db/schema_def.h"
#include "platform/grid/flex_grid.h"
#include "support/db_test_support.h"
#include "window_env.h"
#include "support/test_dirs.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

namespace {

// Refuses nothing, so no column or command can be missing from these tests for want of a
// permission.
class AllRights : public mdlSystem::PermissionSource {
public:
    int GetGroupPermBase(const QString&) override { return 0; }
    QString GetGroupPermList(int, int) override { return QStringLiteral("all"); }
    bool IsOperDenied(int, int) override { return false; }
    bool HasUserOperPerm(int, int, int) override { return true; }
};

// The shown captions of a grid's column headers, in order.
QStringList shownCaptions(vgrid::FlexGrid* g) {
    // Starts after the fixed columns and reads row 0, the header row; hidden columns are skipped,
    // so the result is what a user would see.
    QStringList out;
    for (int c = g->FixedCols(); c < g->Cols(); ++c)
        if (!g->ColHidden(c)) out << g->TextMatrix(0, c);
    return out;
}

// Works on two databases at once: the account set from DbTest and a separate configuration
// database, because the sets under test are stored in one or the other.
class TypeSetShippedTest : public vrtest::DbTest {
protected:
    AllRights rights;
    std::unique_ptr<vrtest::TempDatabase> cfg;
    std::unique_ptr<datatest::WindowEnv> env;
    // Clears itself when the window is destroyed, so TearDown can tell whether there is still
    // something to delete.
    QPointer<dlgTypeSetEx> w;

    void SetUp() override {
        shipped = QStringLiteral("tmpvr");
        DbTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // Created with the same test parameter as the account database, so both run on the same
        // engine.
        cfg = std::make_unique<vrtest::TempDatabase>(GetParam(), QStringLiteral("vrcfg"));
        ASSERT_TRUE(cfg->ok()) << cfg->error.toStdString();
        QString err;
        const QString dir = vrtest::SourcePath("/schema");
        ASSERT_TRUE(vrtest::MakeShipped(*cfg->conn, QStringLiteral("vrcfg"), &err)) << err.toStdString();
        ASSERT_TRUE(vrtest::MakeShipped(conn(), QStringLiteral("tmpvr"), &err)) << err.toStdString();
        // The environment gets the account connection, while gDbSys points to the configuration
        // database; the area test checks that its window took that one.
        env = std::make_unique<datatest::WindowEnv>(db->conn, &rights);
        gDbSys = cfg->conn;
    }
    // The window goes first, while the environment and both connections still exist; the
    // configuration database goes before the base class closes the account set.
    void TearDown() override {
        if (w) delete w.data();
        env.reset();
        cfg.reset();
        DbTest::TearDown();
    }
    // Collects the first field of each row as text, in query order. A failed open is reported with
    // its SQL and yields an empty list, since the loop also tests rs.
    QStringList column(Vollex11Conn& c, const QString& sql) {
        QStringList out;
        auto rs = c.OpenRecordset(sql);
        EXPECT_TRUE(rs) << sql.toStdString() << ": " << c.LastError().toStdString();
        for (; rs && !rs->EOF_(); rs->MoveNext())
            out << rs->Value(0).toString();
        return out;
    }
};

// Runs one window through opening, reopening, filling and replacement, so each step relies on the
// state left by the one before.
TEST_P(TypeSetShippedTest, TheSalarySetOpensWithItsColumnsAndBuildsItsItems) {
    w = mdlTypeSet::ShowTypeSetEx(1355, nullptr);
    ASSERT_TRUE(w);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.data()));
    EXPECT_EQ(w->windowTitle(), QStringLiteral("工资账套设置"));
    EXPECT_EQ(w->SetCode(), QStringLiteral("ZTSZ"));
    EXPECT_TRUE(w->lblMsg->text().contains(QStringLiteral("自动填充数据")));
    // The wage account sets with their columns, the shipped one current; its details below.
    EXPECT_EQ(shownCaptions(w->grdLeft), (QStringList{"工资账套名称", "顺序"}));
    // Rows() counts the header rows too, so they are taken off to get the number of data rows.
    ASSERT_EQ(w->grdLeft->Rows() - w->grdLeft->FixedRows(), 1);
    EXPECT_EQ(w->grdLeft->TextMatrix(1, w->grdLeft->ColIndex("Name")), QStringLiteral("默认工资账套"));
    EXPECT_EQ(w->mlngCurTypeID, 1);
    EXPECT_TRUE(shownCaptions(w->DetailGrid()).contains(QStringLiteral("项目名称")));
    // The code look-up offers the salary sheet's columns.
    EXPECT_TRUE(w->KeyCaptionList().contains(QStringLiteral("SJ_实发工资")));
    EXPECT_TRUE(w->KeyCaptionList().contains(QStringLiteral("EmpMan_姓名")));

    // The same command while it shows brings the same window forward.
    EXPECT_EQ(mdlTypeSet::ShowTypeSetEx(1355, nullptr), w.data());

    // Catches the message box, which would otherwise wait for a user; the OK has to be queued
    // before the command runs.
    MsgBoxCapture box;
    box.Queue({vbOK});
    w->MenuCommand(4);
    ASSERT_EQ(box.Count(), 1) << box.LastPrompt().toStdString();
    // The expected codes come from the configuration database and the built items from the account
    // set, so the comparison below covers both content and order across the two.
    const QStringList sheet = column(
        *cfg->conn, QStringLiteral("Select [Key] From GridDisp Where GridType=8002 Order By OrderNo"));
    // Stops here if the sheet is nearly empty; two empty lists would otherwise compare as equal
    // and prove nothing.
    ASSERT_GE(sheet.size(), 10);
    EXPECT_EQ(column(conn(), QStringLiteral("Select Code From GZ_ZTDetail Where ObjID=1 Order By OrderNo")),
              sheet);
    // Names stay text, amounts become two-decimal numbers.
    EXPECT_EQ(column(conn(), QStringLiteral("Select Format From GZ_ZTDetail Where Code='EmpMan'")),
              QStringList{QString()});
    EXPECT_EQ(column(conn(), QStringLiteral("Select Format From GZ_ZTDetail Where Code='SJ'")),
              QStringList{"0.00"});
    EXPECT_EQ(column(conn(), QStringLiteral("Select Name From GZ_ZTDetail Where Code='YFGZ'")),
              QStringList{"应发工资"});
    // The open grid must show the new items without being reopened.
    EXPECT_EQ(w->DetailGrid()->Rows() - w->DetailGrid()->FixedRows(), sheet.size());

    // Another set's command replaces the window.
    QPointer<dlgTypeSetEx> salary = w;
    // The second QPointer keeps watching the old window after w is overwritten with the new one.
    w = mdlTypeSet::ShowTypeSetEx(1303, nullptr);
    ASSERT_TRUE(w);
    EXPECT_NE(w.data(), salary.data());
    // A deleteLater is carried out only when deferred deletes are processed, and the test body
    // runs no event loop at this point, so they are flushed by hand before the pointer is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(salary.isNull());
    EXPECT_EQ(w->windowTitle(), QStringLiteral("设备类别设置"));
}

// The main window's two sets: the areas of the configuration database as a tree, the hand tags modal.
TEST_P(TypeSetShippedTest, TheAreasOpenAsATreeAndTheHandTagsModally) {
    // Two levels: area 2 lies under area 1, and the city added next has ObjID 2, so it belongs to
    // the child and not to the root.
    ASSERT_TRUE(cfg->conn->Execute(QStringLiteral(
        "Insert Into AreaGroup (ID, ParentID, Name, OrderNo) Values (1, 0, '中国', 1), (2, 1, '江苏', 1)")));
    ASSERT_TRUE(cfg->conn->Execute(
        QStringLiteral("Insert Into AreaCity (ID, ObjID, City, OrderNo) Values (1, 2, '南京', 1)")));
    w = mdlTypeSet::ShowTypeSetEx(1357, nullptr);
    ASSERT_TRUE(w);
    EXPECT_EQ(w->mDbAdo, gDbSys);
    EXPECT_EQ(w->PageIndex(), 1);
    ASSERT_EQ(w->treeGroup->topLevelItemCount(), 1);
    QTreeWidgetItem* china = w->treeGroup->topLevelItem(0);
    EXPECT_EQ(china->text(0), QStringLiteral("中国"));
    ASSERT_EQ(china->childCount(), 1);
    // Setting the current item does not emit itemClicked, so the signal is emitted separately to
    // act as the user's click.
    w->treeGroup->setCurrentItem(china->child(0));
    emit w->treeGroup->itemClicked(china->child(0), 0);
    // Now the ID of the clicked child, which is also the ObjID the city in the detail grid was
    // stored with.
    EXPECT_EQ(w->mlngCurTypeID, 2);
    vgrid::FlexGrid* cities = w->DetailGrid();
    ASSERT_EQ(cities->Rows() - cities->FixedRows(), 1);
    EXPECT_EQ(cities->TextMatrix(1, cities->ColIndex("City")), QStringLiteral("南京"));
    // Closes the area set before the modal one opens; w becomes null, so TearDown does not delete
    // it again.
    delete w.data();

    ASSERT_TRUE(conn().Execute(QStringLiteral(
        "Insert Into YL_SPGroup (ID, ParentID, OrderNo, Code, Name) Values (1, 0, 1, '01', '一楼')")));
    ASSERT_TRUE(conn().Execute(QStringLiteral(
        "Insert Into YL_SP (ID, ObjID, OrderNo, Code, Name, State) Values (1, 1, 1, 'A01', '一号', 0)")));
    QStringList groups, tags;
    bool modal = false;
    // Must be queued before the call below, which blocks in the dialog's own event loop; the timer
    // fires inside that loop and is the only chance to inspect the window.
    QTimer::singleShot(0, [&] {
        auto* d = qobject_cast<dlgTypeSetEx*>(QApplication::activeModalWidget());
        // If no such dialog is active, modal stays false and the check after the call fails.
        if (!d) return;
        modal = true;
        groups = shownCaptions(d->grdLeft);
        // Captions and the code of the first data row share one list, so a single comparison
        // covers the layout and the loaded tag.
        tags << shownCaptions(d->DetailGrid())
             << d->DetailGrid()->TextMatrix(1, d->DetailGrid()->ColIndex("Code"));
        // Ends the modal loop; without it the call below would not return.
        d->close();
    });
    // A modal set is finished by the time the call returns, so there is no window to hand back.
    EXPECT_EQ(mdlTypeSet::ShowTypeSetEx(1199, nullptr), nullptr);
    EXPECT_TRUE(modal);
    EXPECT_EQ(groups, (QStringList{"分组编码", "分组名称", "顺序"}));
    EXPECT_EQ(tags, (QStringList{"手牌号", "手牌名称", "状态", "备注", "A01"}));
}

} // namespace

VR_INSTANTIATE_DB_TEST(TypeSetShippedTest);
