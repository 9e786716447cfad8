// Settings read at every opening of a window, kept while nothing is written through the connection
// they were read on: a second reading sends nothing, any write there or a new login reads again.
#include "app/kept_reads.h"
#include "app/session.h"
#include "app/sys_parms.h"
#include "platform/db/db_driver.h"
#include "platform/db/vollex11_conn.h"
#include "support/db_test_support.h"

namespace {

class KeptReadsTest : public vrtest::DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_NO_FATAL_FAILURE(MakeSchema(R"(
table Pub_ParmSet
    Code text(50) key
    ID long default 0
    ParentID long default 0
    Name text(50)
    OrderNo long default 0
    Value memo default '0'
    IsSys long
)"));
        exec("Insert Into Pub_ParmSet (Code, ID, [Value]) Values ('fieldcrypt6020', 1, 'Price|')");
        gSession.DbConn = db->conn;
        gParmCache.clear();
    }
    void TearDown() override {
        gSession.DbConn.reset();
        gParmCache.clear();
        mdlKept::Forget();
        DbTest::TearDown();
    }
    void exec(const char* sql) {
        ASSERT_TRUE(conn().Execute(QString::fromUtf8(sql))) << sql << conn().LastError().toStdString();
    }
    static QVariant parm(const char* code) {
        return mdlSystem::GetParmValueKept(QString::fromLatin1(code), QStringLiteral("dft"));
    }
    // Statements the work sent on the test's connection.
    int statements(const std::function<void()>& work) { return vrtest::StatementsSent(conn(), work); }
};

TEST_P(KeptReadsTest, AParameterIsReadOnceUntilSomethingIsWrittenThroughTheConnection) {
    EXPECT_EQ(statements([] {
                  EXPECT_EQ(parm("fieldcrypt6020"), QStringLiteral("Price|"));
                  EXPECT_EQ(parm("fieldcrypt9999"), QStringLiteral("dft")); // no row: the default
              }),
              2);
    EXPECT_EQ(statements([] {
                  EXPECT_EQ(parm("fieldcrypt6020"), QStringLiteral("Price|"));
                  EXPECT_EQ(parm("fieldcrypt9999"), QStringLiteral("dft"));
              }),
              0);

    // A reading that fails is not kept: the next one reads.
    conn().SetFailAfter(1);
    EXPECT_FALSE(parm("fieldlistX").isValid());
    EXPECT_EQ(parm("fieldlistX"), QStringLiteral("dft"));

    // Written through the program, or by any statement on the connection: seen at once.
    EXPECT_TRUE(mdlSystem::WriteParmValue(QStringLiteral("fieldcrypt6020"), QStringLiteral("Name|")));
    EXPECT_EQ(parm("fieldcrypt6020"), QStringLiteral("Name|"));
    EXPECT_TRUE(mdlSystem::WriteParmValue(QStringLiteral("fieldcrypt9999"), QStringLiteral("Code|")));
    EXPECT_EQ(parm("fieldcrypt9999"), QStringLiteral("Code|"));
    exec("Update Pub_ParmSet Set [Value]='Remark|' Where Code='fieldcrypt6020'");
    EXPECT_EQ(parm("fieldcrypt6020"), QStringLiteral("Remark|"));

    // Another workstation's write is seen after a new login (which reloads the parameters).
    auto other = db->OpenAnother();
    ASSERT_TRUE(other && other->Execute(QStringLiteral(
                             "Update Pub_ParmSet Set [Value]='Spec|' Where Code='fieldcrypt6020'")));
    EXPECT_EQ(parm("fieldcrypt6020"), QStringLiteral("Remark|"));
    mdlSystem::LoadSysParms();
    EXPECT_EQ(parm("fieldcrypt6020"), QStringLiteral("Spec|"));
    // The plain reader keeps nothing.
    ASSERT_TRUE(
        other->Execute(QStringLiteral("Update Pub_ParmSet Set [Value]='Size|' Where Code='fieldcrypt6020'")));
    EXPECT_EQ(mdlSystem::GetParmValue(QStringLiteral("fieldcrypt6020"), QString()), QStringLiteral("Size|"));
}

// Reads are kept per connection and per statement with its values.
TEST_P(KeptReadsTest, ReadsAreKeptPerConnectionStatementAndValues) {
    const QString sql = QStringLiteral("Select ID From Pub_ParmSet Where Code=? Or ID=?");
    auto read = [&](Vollex11Conn& c, const QVariantList& params) {
        vdb::RowsRead rows;
        EXPECT_TRUE(mdlKept::ReadRows(c, sql, params, &rows)) << c.LastError().toStdString();
        return rows.rows.size();
    };
    EXPECT_EQ(read(conn(), {QStringLiteral("fieldcrypt6020"), 0}), 1);
    EXPECT_EQ(statements([&] { EXPECT_EQ(read(conn(), {QStringLiteral("fieldcrypt6020"), 0}), 1); }), 0);
    for (const QVariantList& params :
         {QVariantList{QStringLiteral("x"), 1}, QVariantList{QStringLiteral("fieldcrypt6020"), 2}})
        EXPECT_EQ(statements([&] { read(conn(), params); }), 1) << params.last().toInt();
    auto other = db->OpenAnother();
    ASSERT_TRUE(other);
    ASSERT_TRUE(other->Execute(QStringLiteral("Delete From Pub_ParmSet")));
    EXPECT_EQ(read(*other, {QStringLiteral("fieldcrypt6020"), 0}), 0);
    mdlKept::Forget();
    EXPECT_EQ(read(conn(), {QStringLiteral("fieldcrypt6020"), 0}), 0);
}

VR_INSTANTIATE_DB_TEST(KeptReadsTest);

} // namespace
