// The template combo of the order windows: the kind's default templates, the remembered choice,
// the given name, and the table chosen by the configuration version.
#include "forms_fixture.h"

#include "app/session.h"
#include "core/settings_store.h"
#include "forms/default_reports.h"

#include <QComboBox>

namespace {

// Checks how a combo is filled with the report templates of one kind and which entry ends up
// selected. The fixture fills two tables of the same columns with different rows and points the
// global connection and version number at them. The tests call LoadDftRptList and compare the
// entries as name=ID text; TearDown puts the globals back.
const char* kDftRptSchema = R"(
table OrderDftRpt
    ID long
    ObjID long
    OrderNo long
    FileName text
table DBTblDftRpt
    ID long
    ObjID long
    OrderNo long
    FileName text
)";

class DefaultReportsTest : public vrtest::DbTest {
protected:
    formstest::ScratchProgram program;
    void SetUp() override {
        DbTest::SetUp();
        // A skip or fatal failure in the base SetUp returns only from that function, so this one
        // has to stop itself.
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_NO_FATAL_FAILURE(MakeSchema(kDftRptSchema));
        // ID 11 goes in before ID 10, so the expected OrderNo order differs from the insertion
        // order.
        ASSERT_TRUE(conn().Execute(QStringLiteral(
            "Insert Into OrderDftRpt (ID, ObjID, OrderNo, FileName) Values (11, 31, 2, '入库单B'), "
            "(10, 31, 1, '入库单A'), (12, 31, 3, '入库单C'), (20, 32, 1, '出库单')")));
        ASSERT_TRUE(conn().Execute(QStringLiteral(
            "Insert Into DBTblDftRpt (ID, ObjID, OrderNo, FileName) Values (50, 31, 1, '新入库单')")));
        keepSys = gDbSys;
        keepVer = gSession.SysDBVer;
        gDbSys = db->conn;
        gSession.SysDBVer = 13;
        // The two object names and the kind make up the key of the remembered choice:
        // dlgFindOrder, cmbFile and 31 give dlgFindOrdercmbFile31.
        host.setObjectName(QStringLiteral("dlgFindOrder"));
        combo = new QComboBox(&host);
        combo->setObjectName(QStringLiteral("cmbFile"));
    }
    void TearDown() override {
        gDbSys = keepSys;
        gSession.SysDBVer = keepVer;
        DbTest::TearDown();
    }
    QStringList items() const {
        QStringList out;
        for (int i = 0; i < combo->count(); ++i) out << combo->itemText(i) + '=' + combo->itemData(i).toString();
        return out;
    }
    std::shared_ptr<vdb::Vollex11Conn> keepSys;
    int keepVer = 0;
    QWidget host;
    QComboBox* combo = nullptr;
};

TEST_P(DefaultReportsTest, TheGivenNameThenTheRememberedChoiceThenTheFirst) {
    struct Case {
        QVariant remembered; // under dlgFindOrdercmbFile31
        const char* given;
        // A given name found in the list beats the remembered index: with 1 remembered, 入库单A is
        // still selected. For the unlisted 别的 the index decides: 1 gives 入库单B, and 9, past the end
        // of three entries, gives the last one.
        const char* selected;
    } cases[] = {{QVariant(), "入库单C", "入库单C"}, {1, "入库单A", "入库单A"}, {1, "别的", "入库单B"},
                 {9, "别的", "入库单C"}, {QVariant(), "别的", "入库单A"}, {QVariant(), "入库单a", "入库单A"}};
    for (const Case& c : cases) {
        // Writing 0 when nothing is remembered keeps the previous case's index from carrying over.
        mdlReg::SaveRegSetting(QStringLiteral("dlgFindOrdercmbFile31"), c.remembered.isValid() ? c.remembered : QVariant(0));
        mdlRpt::LoadDftRptList(31, QString::fromUtf8(c.given), *combo);
        EXPECT_EQ(items(), (QStringList{"入库单A=10", "入库单B=11", "入库单C=12"}));
        EXPECT_EQ(combo->currentText(), QString::fromUtf8(c.selected)) << c.given;
    }
}

TEST_P(DefaultReportsTest, AKindWithoutRowsShowsTheGivenNameAlone) {
    mdlRpt::LoadDftRptList(31, "x", *combo);
    mdlRpt::LoadDftRptList(99, QStringLiteral("自定义单"), *combo);
    EXPECT_EQ(items(), QStringList{"自定义单="});
    EXPECT_EQ(combo->currentIndex(), 0);
    mdlRpt::LoadDftRptList(99, QString(), *combo);
    EXPECT_EQ(items(), QStringList{"="});
    EXPECT_EQ(combo->currentIndex(), 0);
    // Another kind replaces the list.
    mdlRpt::LoadDftRptList(32, QString(), *combo);
    EXPECT_EQ(items(), QStringList{"出库单=20"});
}

TEST_P(DefaultReportsTest, FromVersion14TheSharedTableIsRead) {
    gSession.SysDBVer = 14;
    mdlRpt::LoadDftRptList(31, QString(), *combo);
    EXPECT_EQ(items(), QStringList{"新入库单=50"});
}

VR_INSTANTIATE_DB_TEST(DefaultReportsTest);

} // namespace
