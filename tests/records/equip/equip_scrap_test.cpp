// The scrap copy of an equipment row and the equipment issued to a project, on both engines.
#include "core/msg_box.h"
#include "records/equip/equip_scrap.h"
#include "equip_fixture.h"

namespace {

class EquipScrapTest : public equiptest::AccountSetTest {
protected:
    void SetUp() override {
        AccountSetTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        exec(QStringLiteral("Insert Into EquipMent (ID, Code, Name, Price, BuyDate, UseState) Values "
                            "(5, 'E5', '车床', 1200.5, ?, '在用'), (6, 'E6', '铣床', Null, Null, '')"),
             {QDateTime(QDate(2024, 3, 1), QTime(0, 0))});
    }
    QStringList copies() {
        QStringList out;
        for (const QString& row : rows(QStringLiteral("Select ID, Code, Name, Price, BuyDate, UseState From Equip_BF "
                                                      "Order By ID"),
                                       true)) {
            QStringList cells = row.split(u'|');
            cells[4] = cells[4].left(10); // the date without its time
            out << cells.join(u'|');
        }
        return out;
    }
};

TEST_P(EquipScrapTest, OneCopyPerEquipmentWithItsLatestValues) {
    MsgBoxCapture boxes;
    ASSERT_TRUE(mdlDoc::FileEquipScrapCopy(conn(), 5));
    ASSERT_TRUE(mdlDoc::FileEquipScrapCopy(conn(), 6));
    exec(QStringLiteral("Update EquipMent Set UseState='报废', Price=900 Where ID=5"));
    ASSERT_TRUE(mdlDoc::FileEquipScrapCopy(conn(), 5));
    EXPECT_EQ(copies(), (QStringList{"5|E5|车床|900|2024-03-01|报废", "6|E6|铣床|null|null|"}));
    EXPECT_EQ(boxes.Count(), 0);

    // The equipment row is gone: the earlier copy stays and the user is told.
    exec(QStringLiteral("Delete From EquipMent Where ID=5"));
    EXPECT_FALSE(mdlDoc::FileEquipScrapCopy(conn(), 5));
    EXPECT_EQ(copies(), (QStringList{"5|E5|车床|900|2024-03-01|报废", "6|E6|铣床|null|null|"}));
    EXPECT_EQ(boxes.LastPrompt(), QStringLiteral("资产清理记录没有保存，原有的清理记录保持不变！"));
    EXPECT_TRUE(dir.ErrorLog().contains("ProcEquipScrap"));
}

TEST_P(EquipScrapTest, EquipmentIssuedToAProject) {
    exec(QStringLiteral("Insert Into Equip_IOM (ID, Code, ProjName) Values (1, 'C1', 'O''Neil 厂房'), (2, 'C2', '')"));
    exec(QStringLiteral("Insert Into Equip_IOD (ID, PID, ObjID) Values (1, 1, 5), (2, 1, 6), (3, 2, 7)"));
    const QList<long> ids = mdlDoc::GetProjIODOutIDs(conn(), QStringLiteral("O'Neil 厂房"));
    EXPECT_EQ(QSet<long>(ids.begin(), ids.end()), (QSet<long>{5, 6}));
    EXPECT_EQ(mdlDoc::IDInCondition({5, 6}), QStringLiteral("ID In (5,6)"));
    // A project without issued equipment lists nothing, and its condition runs.
    EXPECT_TRUE(mdlDoc::GetProjIODOutIDs(conn(), QStringLiteral("x' Or '1'='1")).isEmpty());
    const QString none = mdlDoc::IDInCondition({});
    auto rs = conn().OpenRecordset(QStringLiteral("Select * From EquipMent Where ") + none);
    ASSERT_TRUE(rs);
    EXPECT_TRUE(rs->EOF_());
}

VR_INSTANTIATE_DB_TEST(EquipScrapTest);

} // namespace
