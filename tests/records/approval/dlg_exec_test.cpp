// The approval execution dialog as a user meets it: items from JSON text under the shipped list
// layout, the "通过" and "不通过" links clicked, the pointer over them, and the results on OK.
#include "approval_fixture.h"
#include "data/grid_disp.h"
#include "platform/grid/flex_grid.h"
#include "records/approval/dlg_exec.h"
#include "support/test_dirs.h"

#include <QPushButton>
#include <QTest>

using namespace approvaltest;

// Adds the two grid layout tables and the rows of layout 199 to the approval database, so that the
// dialog's grid gets its columns, links included, from the shipped definitions.
class ExecDialog : public ApprovalDbTest {
protected:
    void SetUp() override {
        ApprovalDbTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        vdb::SchemaDef cfg;
        QString err;
        ASSERT_TRUE(vdb::ParseSchemaFile(vrtest::SourcePath("/schema/vrcfg.schema"), &cfg, &err));
        vdb::SchemaDef part;
        // The order matters: the row files below are loaded by index, GridList into 0 and GridDisp
        // into 1. Both names must be in the schema, since the lookups are dereferenced at once.
        part.tables = {*cfg.table(QStringLiteral("GridList")), *cfg.table(QStringLiteral("GridDisp"))};
        ASSERT_TRUE(vdb::CreateSchema(conn(), part, &err)) << err.toStdString();
        ASSERT_TRUE(vdb::LoadRowsFile(conn(), part.tables[0],
                                      vrtest::SourcePath("/schema/vrcfg/GridList.rows"), &err))
            << err.toStdString();
        ASSERT_TRUE(vdb::LoadRowsFile(conn(), part.tables[1],
                                      vrtest::SourcePath("/schema/vrcfg/GridDisp/199.rows"), &err))
            << err.toStdString();
        // The cache outlives a single test, so it is emptied once the rows are in, and again in
        // TearDown, to keep layouts from passing between tests.
        gGridDispCache.Clear();
    }
    void TearDown() override {
        gGridDispCache.Clear();
        ApprovalDbTest::TearDown();
    }
    // The middle of a link's text in the grid's viewport.
    static QPoint linkPoint(dlgExec& d, int row, const char* key) {
        // visualRect gives viewport coordinates, the same ones the mouse events are sent in. The
        // point lies 8 pixels in from the left edge, because only the link's text reacts and not
        // the whole cell.
        const QRect cell = d.grdPage->visualRect(
            d.grdPage->model()->index(row, d.grdPage->ColIndex(QString::fromLatin1(key))));
        return QPoint(cell.left() + 8, cell.center().y());
    }
    static void click(dlgExec& d, int row, const char* key) {
        QTest::mouseClick(d.grdPage->viewport(), Qt::LeftButton, {}, linkPoint(d, row, key));
    }
};

// Takes three items through the dialog: the first is rejected and then passed, the second stays
// undecided and the third is passed. One undecided item is enough to make the overall result 不通过.
TEST_P(ExecDialog, ClickedDecisionsComeBackWithTheItemsNotPassed) {
    dlgExec d;
    d.Init(0,
           QStringLiteral(
               R"([{"Name":"外观","Result":""},{"Name":"电气","Result":""},{"Name":"噪声","Result":""}])"));
    d.show();
    // The window has to be on screen before cell positions are taken from the grid for the clicks.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    EXPECT_EQ(d.windowTitle(), QStringLiteral("输入框"));
    const int first = d.grdPage->FixedRows();
    ASSERT_EQ(d.grdPage->Rows(), first + 3);
    ASSERT_GE(d.grdPage->ColIndex(QStringLiteral("operpass")), 0);
    const int result = d.grdPage->ColIndex(QStringLiteral("Result"));
    click(d, first, "opernopass");
    EXPECT_EQ(d.grdPage->TextMatrix(first, result), QStringLiteral("不通过"));
    // The later click replaces the earlier decision, which is why 外观 is absent from NoPass below.
    click(d, first, "operpass");
    click(d, first + 2, "operpass");
    // right of the link's text is no button
    const QRect cell = d.grdPage->visualRect(
        d.grdPage->model()->index(first + 1, d.grdPage->ColIndex(QStringLiteral("operpass"))));
    // One pixel inside the right edge is still the same cell but beyond the text, so the result
    // stays empty.
    QTest::mouseClick(d.grdPage->viewport(), Qt::LeftButton, {}, QPoint(cell.right() - 1, cell.center().y()));
    EXPECT_EQ(d.grdPage->TextMatrix(first + 1, result), QString());
    QTest::mouseClick(d.cmdOK, Qt::LeftButton);
    EXPECT_EQ(d.mRet, 1);
    EXPECT_EQ(d.mResutlt, QStringLiteral("不通过"));
    EXPECT_EQ(d.mObjRet.value(QStringLiteral("Result")), QStringLiteral("不通过"));
    // Each name not passed is followed by a space, the last one too, so a single name still ends
    // in one.
    EXPECT_EQ(d.mObjRet.value(QStringLiteral("NoPass")), QStringLiteral("电气 "));
    const QString json = d.mObjRet.value(QStringLiteral("JsonGrid"));
    EXPECT_TRUE(json.contains(QStringLiteral("\"Result\":\"通过\""))) << json.toStdString();
    // The link columns belong to the layout only and must not leak into the returned JSON.
    EXPECT_FALSE(json.contains(QStringLiteral("operpass")));
    EXPECT_FALSE(d.isVisible());

    // everything passed, and an empty list, pass
    dlgExec all;
    // Results already in the JSON count as decisions, so OK passes without a click.
    all.Init(0, QStringLiteral(R"([{"Name":"A","Result":"通过"},{"Name":"B","Result":"通过"}])"));
    all.show();
    QTest::mouseClick(all.cmdOK, Qt::LeftButton);
    EXPECT_EQ(all.mObjRet.value(QStringLiteral("Result")), QStringLiteral("通过"));
    EXPECT_EQ(all.mObjRet.value(QStringLiteral("NoPass")), QString());
    dlgExec none;
    none.Init(0, QStringLiteral("[]"));
    none.show();
    QTest::mouseClick(none.cmdOK, Qt::LeftButton);
    EXPECT_EQ(none.mResutlt, QStringLiteral("通过"));
    // two not passed, in order
    dlgExec two;
    // An explicit 不通过 and an empty result are treated alike: both names are listed, in item order.
    two.Init(0, QStringLiteral(R"([{"Name":"A","Result":"不通过"},{"Name":"B","Result":""}])"));
    two.show();
    QTest::mouseClick(two.cmdOK, Qt::LeftButton);
    EXPECT_EQ(two.mObjRet.value(QStringLiteral("NoPass")), QStringLiteral("A B "));
}

TEST_P(ExecDialog, ThePointerShowsTheLinksAndCancelChangesNothing) {
    dlgExec d;
    d.Init(0, QStringLiteral(R"([{"Name":"外观","Result":""}])"));
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    const int first = d.grdPage->FixedRows();
    QTest::mouseMove(d.grdPage->viewport(), linkPoint(d, first, "operpass"));
    EXPECT_EQ(d.grdPage->viewport()->cursor().shape(), Qt::PointingHandCursor);
    // A tooltip is planted so that the check after the next move can tell clearing it from never
    // having set one.
    d.grdPage->setToolTip(QStringLiteral("旧提示"));
    const QRect name =
        d.grdPage->visualRect(d.grdPage->model()->index(first, d.grdPage->ColIndex(QStringLiteral("Name"))));
    // Leaving the link for a plain cell must undo the hand cursor and remove the tooltip.
    QTest::mouseMove(d.grdPage->viewport(), name.center());
    EXPECT_NE(d.grdPage->viewport()->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(d.grdPage->toolTip(), QString());
    QTest::mouseClick(d.cmdCancel, Qt::LeftButton);
    // Cancel returns 2 where OK returns 1, and the result map stays empty, so a caller can tell
    // the two apart.
    EXPECT_EQ(d.mRet, 2);
    EXPECT_TRUE(d.mObjRet.isEmpty());
}

// The bodies above are TEST_P patterns and run only once the suite is instantiated.
VR_INSTANTIATE_DB_TEST(ExecDialog);
