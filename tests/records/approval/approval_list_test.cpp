// The approval worklist (kind 4213 over OA_FlowAuthList) in the record list window as a batch
// list: its tick columns and, on top, the row whose ticks set every row.
#include "platform/grid/flex_grid.h"
#include "records/list/frm_document.h"
#include "records/list/list_fixture.h"

#include <QTest>
#include <gtest/gtest.h>

namespace {

class ApprovalList : public listtest::ListTest {
protected:
    std::unique_ptr<frmDocument> open(long authState) {
        auto w = std::make_unique<frmDocument>();
        w->SetAuthState(authState);
        w->SetAuthAuthBatch(1);
        w->InitEx(4213, QStringLiteral("DBTblList"), nullptr);
        w->SetLoadAll(1);
        w->resize(1000, 700);
        w->show();
        for (int i = 0; i < 500 && (w->grdPage->DataSource() || w->RecordCount() < 0); ++i)
            QTest::qWait(10);
        return w;
    }
};

} // namespace

TEST_P(ApprovalList, AnApprovalBatchListShowsItsTicksAndTheAllRowsRow) {
    for (int id : {1, 2, 3})
        ASSERT_TRUE(conn().ExecuteP(
            QStringLiteral("Insert Into OA_FlowAuthList (ID, ObjID, DBID, FlowID, Code, BillMan, "
                           "NextAuthMan, AuthStatus) Values (?,?,5101,1,?,'张三','Admin,','等待办理')"),
            {id, id, QStringLiteral("ZC-%1").arg(id)}))
            << conn().LastError().toStdString();
    auto w = open(1);
    FlexGrid* g = w->grdPage;
    for (const char* key :
         {"@AuthPass", "@AuthNoPass", "@AuthNote", "@IsLock", "DBID", "ObjID", "FLowID", "BillMan"})
        EXPECT_GE(g->ColIndex(QString::fromLatin1(key)), 1) << key;
    const int marks = g->FixedRows();
    ASSERT_EQ(g->Rows() - marks, 4); // the marks row and three records
    EXPECT_EQ(g->TextMatrix(marks, g->ColIndex(QStringLiteral("Code"))), QString());
    EXPECT_EQ(g->Cell(vgrid::CellSetting::BackColor, marks, 1).toLongLong(), 0x80000018LL);
    for (int r = marks; r < g->Rows(); ++r) {
        EXPECT_EQ(g->TextMatrix(r, g->ColIndex(QStringLiteral("@AuthPass"))), QStringLiteral("False"));
        EXPECT_EQ(g->TextMatrix(r, g->ColIndex(QStringLiteral("@AuthNoPass"))), QStringLiteral("False"));
    }
    EXPECT_FALSE(g->TextMatrix(marks + 1, g->ColIndex(QStringLiteral("Code"))).isEmpty());
}

VR_INSTANTIATE_DB_TEST(ApprovalList);
