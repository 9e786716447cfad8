// The group views of the account set are written with the records as the driving table, so that a
// page of records in their order is read by an index; they give the rows their earlier text gave,
// also for records whose group is missing, and an account set of the earlier text gets them when
// it is opened.
#include "app/sys_db.h"
#include "core/app_info.h"
#include "platform/db/recordset.h"
#include "platform/db/schema_def.h"
#include "support/db_test_support.h"
#include "support/test_dirs.h"

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>

namespace {

// The views as the earlier schema text wrote them (the group table first, joined to the right).
struct FormerView {
    const char* name;
    const char* select;
};
const FormerView kFormer[] = {
    {"v_EquipMent", "Select M.*, G.Name As GroupName, G.Code As GroupCode From Equip_Group As G Right Join "
                    "EquipMent As M On G.ID=M.GroupID"},
    {"v_Hotel", "Select M.*, G.Name As GroupName From Hotel_Group As G Right Join Hotel As M On G.ID=M.ObjID"},
    {"v_ht_gcb", "Select M.*, G.Name As GroupName From HT_GCGroup As G Right Join HT_GCB As M On G.ID=M.GroupID"},
    {"v_HTB", "Select M.*, G.Name As GroupName From HT_Group As G Right Join HTB As M On G.ID=M.GroupID"},
    {"v_member", "Select M.*, G.Name As GroupName From Mem_Group As G Right Join Member As M On G.ID=M.GroupID"},
    {"v_Pub_CJB", "Select G.Code As GroupCode, G.Name As GroupName, M.* From Pub_CJGroup As G Right Join "
                  "Pub_CJB As M On G.ID=M.GroupID"},
    {"v_pub_customer", "Select M.*, G.Name As GroupName From Pub_CusGroup As G Right Join Pub_Customer As M On "
                       "G.ID=M.GroupID"},
    {"v_PubCJB", "Select M.*, G.Name As GroupName From Pub_CJGroup As G Right Join Pub_CJB As M On G.ID=M.GroupID"},
    {"v_rs_dab", "Select M.*, G.Name As GroupName From RS_DAGroup As G Right Join RS_DAB As M On G.ID=M.GroupID"},
    {"v_rs_employee", "Select M.*, G.Name As GroupName From RS_EmpGroup As G Right Join RS_Employee As M On "
                      "G.ID=M.GroupID"},
    {"v_rs_employeeex", "Select M.*, G.Name As GroupName From Sys_UGroup As G Right Join RS_Employee As M On "
                        "G.ID=M.GroupID"},
    {"v_Sys_users", "Select U.*, G.Name As GroupName From Sys_UGroup As G Right Join Sys_Users As U On "
                    "G.ID=U.GroupID"},
    {"v_YL_SP", "Select M.*, G.Name As GroupName From YL_SPGroup As G Right Join YL_SP As M On G.ID=M.ObjID"},
};

QString text(const char* s) {
    return QString::fromUtf8(s);
}

class ShippedViewsTest : public vrtest::DbTest {
protected:
    void SetUp() override {
        shippedTables = QStringLiteral("tmpvr");
        DbTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        QString error;
        ASSERT_TRUE(vrtest::CreateShippedSchema(conn(), "tmpvr", &error)) << error.toStdString();
    }
    void run(const QString& sql, const QVariantList& values = {}) {
        ASSERT_TRUE(conn().ExecuteP(sql, values)) << sql.toStdString() << ": " << conn().LastError().toStdString();
    }
    // Every row of a query as text, in one order whatever order the engine gave them (names in the
    // case the server gives them).
    QStringList rowsOf(const QString& sql) {
        vdb::RowsRead read;
        EXPECT_TRUE(conn().ReadRows(sql, {}, &read)) << sql.toStdString() << ": " << conn().LastError().toStdString();
        QStringList rows;
        for (const QVector<QVariant>& r : read.rows) {
            QStringList cells;
            for (int i = 0; i < r.size(); ++i)
                cells << read.fields[i].toLower() + u'=' + (r[i].isNull() ? QStringLiteral("<null>") : r[i].toString());
            rows << cells.join(u'|');
        }
        std::sort(rows.begin(), rows.end());
        return rows;
    }
};

TEST_P(ShippedViewsTest, EachRewrittenViewGivesTheRowsOfItsEarlierText) {
    static const QRegularExpression join(
        QStringLiteral("From (\\w+) As (\\w+) Right Join (\\w+) As (\\w+) On \\w+\\.ID=\\w+\\.(\\w+)"));
    for (const FormerView& v : kFormer) {
        SCOPED_TRACE(v.name);
        const QRegularExpressionMatch m = join.match(text(v.select));
        ASSERT_TRUE(m.hasMatch());
        const QString groups = m.captured(1), records = m.captured(3), field = m.captured(5);
        run(QStringLiteral("Delete From ") + groups);
        run(QStringLiteral("Delete From ") + records);
        // Two groups with records, one without; records in a group, in a group that is gone and in none.
        const bool groupCode = conn().ColumnKinds(groups).contains(QStringLiteral("code"));
        for (int id = 1; id <= 3; ++id)
            run(QStringLiteral("Insert Into %1 (ID, Name%2) Values (?, ?%3)")
                    .arg(groups, groupCode ? QStringLiteral(", Code") : QString(),
                         groupCode ? QStringLiteral(", ?") : QString()),
                groupCode ? QVariantList{id, QStringLiteral("组%1").arg(id), QStringLiteral("0%1").arg(id)}
                          : QVariantList{id, QStringLiteral("组%1").arg(id)});
        const QVariant inGroup[] = {1, 1, 2, 99, QVariant()};
        const bool recordName = conn().ColumnKinds(records).contains(QStringLiteral("name"));
        for (int id = 1; id <= 5; ++id)
            run(QStringLiteral("Insert Into %1 (ID, %2%3) Values (?, ?%4)")
                    .arg(records, field, recordName ? QStringLiteral(", Name") : QString(),
                         recordName ? QStringLiteral(", ?") : QString()),
                recordName ? QVariantList{id, inGroup[id - 1], QStringLiteral("记录%1").arg(id)}
                           : QVariantList{id, inGroup[id - 1]});

        const QStringList now = rowsOf(QStringLiteral("Select * From ") + text(v.name));
        EXPECT_EQ(now.size(), 5);
        EXPECT_EQ(now, rowsOf(text(v.select)));
    }
}

class ShippedViewsUpgradeTest : public ShippedViewsTest {
protected:
    QTemporaryDir programDir;
    void SetUp() override {
        ShippedViewsTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        QDir(programDir.path()).mkpath(QStringLiteral("Log"));
        mdlApp::SetAppPath(programDir.path());
        mdlSystem::SetSchemaDir(vrtest::SourcePath("/schema"));
    }
    void TearDown() override {
        mdlSystem::SetSchemaDir(QString());
        mdlApp::SetAppPath(QString());
        ShippedViewsTest::TearDown();
    }
};

TEST_P(ShippedViewsUpgradeTest, AnAccountSetWithTheEarlierViewsGetsTheNewOnesWhenOpened) {
    // The account set as the earlier text left it: the equipment view joined to the right.
    run(QStringLiteral("Drop View v_equipmentex"));
    run(QStringLiteral("Drop View v_EquipMent"));
    run(QStringLiteral("Create View v_EquipMent As ") + text(kFormer[0].select));
    run(QStringLiteral("Create View v_equipmentex As Select * From v_EquipMent"));
    run(QStringLiteral("Insert Into Sys_DBInfo (DBVer, SchemaVer) Values (25, 11)"));
    run(QStringLiteral("Insert Into EquipMent (ID, Code, GroupID) Values (1, 'E1', 7)"));
    vrtest::PlanAsForLargeTables(conn());
    const QString firstPage = QStringLiteral("Select * From v_EquipMent Where 1=1 Order By Code Limit 301");
    // SQLite can only read such a join by sorting every row; PostgreSQL turns it round itself.
    if (!isPg()) {
        EXPECT_TRUE(vrtest::PlanSortsAll(conn().QueryPlan(firstPage), GetParam()));
    }

    EXPECT_TRUE(mdlSystem::UpgradeDataDb(conn(), QStringLiteral("tmpvr")));
    const QStringList plan = conn().QueryPlan(firstPage);
    ASSERT_FALSE(plan.isEmpty()) << conn().LastError().toStdString();
    EXPECT_FALSE(vrtest::PlanSortsAll(plan, GetParam())) << plan.join(u'\n').toStdString();
    EXPECT_EQ(conn().Scalar(QStringLiteral("Select Count(*) From v_equipmentex Where ID=1 And GroupName Is Null"))
                  .toInt(),
              1);
}

} // namespace

VR_INSTANTIATE_DB_TEST(ShippedViewsTest);
VR_INSTANTIATE_DB_TEST(ShippedViewsUpgradeTest);
