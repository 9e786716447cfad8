/*
 * Tests the dialog that clears groups of account-set tables, driven by real mouse clicks against a
 * live database, and the parser of the list that names the groups. The fixture fills three tables
 * and puts the list in a separate system database; a test then scripts the clicks, shows the
 * dialog and compares row counts. Scripted steps and message-box answers have to be queued before
 * the dialog is shown. The session, the rights cache and the soft ID are globals, so the fixture
 * sets them anew for each test.
 */
#include "accounts/data_clear.h"
#include "accounts_fixture.h"
#include "app/session.h"
#include "app/user_settings.h"
#include "platform/db/schema_def.h"
#include "security/perm_cache.h"
#include "support/db_test_support.h"
#include "support/fail_each_statement.h"

#include <QListWidget>
#include <QPushButton>
#include <gtest/gtest.h>

using apptest::AppFolder;

namespace {

const QString kDenied = QStringLiteral("您没有权限执行此项操作，只有管理员才有此权限！在【文件】-"
                                       "【操作员管理】或【用户管理】可以设置权限管理！");

// Replaces the whole cache, so a right that isn't listed is absent rather than left over from an
// earlier call. The key joins user and right, as in "5K1073"; gSession.PermUserID must therefore
// be set before the call.
void grant(const std::vector<std::pair<long, QString>>& perms) {
    gPermCache = std::make_shared<PermDictionary>();
    for (const auto& [id, s] : perms) {
        auto p = std::make_shared<clsPerm>();
        p->UserID = gSession.PermUserID;
        p->PermID = id;
        p->PermString = s;
        gPermCache->Add(QString::number(gSession.PermUserID) + QLatin1Char('K') + QString::number(id), p);
    }
    gPermCache->Loaded = true;
}

class DataClearTest : public vrtest::DbTest {
protected:
    void SetUp() override {
        // Assigned ahead of the base SetUp so that it is already in place while that runs.
        shippedTables = QStringLiteral("tmpvr");
        vrtest::DbTest::SetUp();
        // A skip or fatal failure in the base SetUp returns only from that function, so it has to
        // be checked again here before conn() is used.
        if (IsSkipped() || HasFatalFailure()) return;
        folder = std::make_unique<AppFolder>(1);
        QString error;
        ASSERT_TRUE(vrtest::CreateShippedSchema(conn(), "tmpvr", &error)) << error.toStdString();
        // Three rows in each table: a full table counts 3 in the expectations below.
        for (const QString& t : tables)
            for (int id = 1; id <= 3; ++id)
                ASSERT_TRUE(conn().ExecuteP(
                    QStringLiteral("Insert Into %1 (ID, Name) Values (?, 'n')").arg(t), {id}));
        savedSoftID = gSoftID;
        // Has to match the SoftID of the row that setList inserts.
        gSoftID = 106;
        // The system database is SQLite on every run, even when the account set under test is on
        // the server.
        sys = std::make_unique<vrtest::TempDatabase>(vdb::Engine::SQLite);
        ASSERT_TRUE(
            sys->conn->Execute(QStringLiteral("Create Table SoftParm (SoftID integer, TableList text)")));
        gDbSys = sys->conn;
        gSession.DbConn = db->conn;
        // Comes before grant, which builds its keys from this ID.
        gSession.PermUserID = 5;
        grant({{1073, QStringLiteral("AAAA")}, {1249, QStringLiteral("AAAA")}});
        gSettings.AutoLog = 1;
    }
    void TearDown() override {
        gPermCache.reset();
        gDbSys.reset();
        gSoftID = savedSoftID;
        folder.reset();
        vrtest::DbTest::TearDown();
    }
    // Adds a row and doesn't replace one, so a test calls it once.
    void setList(const QString& list) {
        ASSERT_TRUE(sys->conn->ExecuteP(
            QStringLiteral("Insert Into SoftParm (SoftID, TableList) Values (106, ?)"), {list}));
    }
    // Counts in the order of tables, with the log rows last: {3, 3, 0, 1} means that only
    // Pub_CJGroup was emptied and one log row was written.
    std::vector<int> counts() {
        std::vector<int> n;
        for (const QString& t : tables)
            n.push_back(conn().Scalar(QStringLiteral("Select Count(*) From %1").arg(t)).toInt());
        n.push_back(conn().Scalar(QStringLiteral("Select Count(*) From Sys_Log")).toInt());
        return n;
    }
    // Shows the dialog, marks the lines by clicking them and clears (answering OK).
    void clearThroughDialog(const std::vector<int>& lines, QStringList* captions = nullptr) {
        // The lambda copies the line numbers but only the pointer to captions, so the caller's
        // list must outlive the ShowDBClear call below.
        folder->script.steps.push_back([=, this](QDialog& d) {
            auto& dlg = static_cast<dlgDBClear&>(d);
            if (captions)
                for (int i = 0; i < dlg.lstTable->count(); ++i)
                    *captions << dlg.lstTable->item(i)->text();
            for (int line : lines) {
                QListWidgetItem* item = dlg.lstTable->item(line);
                // visualItemRect answers in viewport coordinates, which is why the click goes to
                // the viewport and not to the list itself.
                QTest::mouseClick(dlg.lstTable->viewport(), Qt::LeftButton, {},
                                  dlg.lstTable->visualItemRect(item).center());
            }
            // Queued before the click, since the confirmation is asked while the click is being
            // handled.
            folder->boxes.Queue({vbOK});
            QTest::mouseClick(dlg.cmdOK, Qt::LeftButton);
        });
        mdlSystem::ShowDBClear(db->conn);
    }

    // The order here fixes the order of the figures in counts().
    const QStringList tables{QStringLiteral("Sys_Info"), QStringLiteral("JXC_CK"),
                             QStringLiteral("Pub_CJGroup")};
    std::unique_ptr<AppFolder> folder;
    std::unique_ptr<vrtest::TempDatabase> sys;
    int savedSoftID = 0;
};

} // namespace

TEST_P(DataClearTest, ClearsExactlyTheMarkedGroupsAndLogsEach) {
    // The last item has no closing ";" and is no item; empty and missing table names are passed over.
    setList(QStringLiteral("A:Sys_Info||JXC_CK|NoSuchTable;B:Pub_CJGroup;C:JXC_CK"));
    QStringList captions;
    clearThroughDialog({1}, &captions);
    EXPECT_EQ(captions, (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
    EXPECT_EQ(folder->boxes.LastPrompt(), QStringLiteral("清除数据成功！"));
    EXPECT_EQ(counts(), (std::vector<int>{3, 3, 0, 1}));
    EXPECT_EQ(conn().Scalar(QStringLiteral("Select BillCode From Sys_Log")).toString(),
              QStringLiteral("数据清理"));

    // Group B is empty by now but is still logged: one row from the first clear plus two from this
    // one make 3.
    clearThroughDialog({0, 1});
    EXPECT_EQ(folder->boxes.LastPrompt(), QStringLiteral("清除数据成功！"));
    EXPECT_EQ(counts(), (std::vector<int>{0, 0, 0, 3})); // one log row per group
}

// The server plans an emptied table as empty, not by the rows its last look found.
TEST_P(DataClearTest, AClearBringsTheServersStatisticsOfTheEmptiedTablesUpToDate) {
    if (!isPg()) GTEST_SKIP() << "the file engine keeps no statistics";
    setList(QStringLiteral("A:Sys_Info;B:Pub_CJGroup;"));
    ASSERT_TRUE(conn().ExecuteScript(QStringLiteral("ANALYZE Pub_CJGroup; ANALYZE Sys_Info;")));
    // PostgreSQL folds unquoted names to lower case, so the tables are looked up in pg_class as
    // pub_cjgroup and sys_info.
    auto counted = [&](const char* table) {
        return conn()
            .Scalar(QStringLiteral("Select reltuples From pg_class Where relname='%1'").arg(QLatin1String(table)))
            .toDouble();
    };
    // Proves that ANALYZE recorded the three rows; without this baseline the later 0 would show
    // nothing.
    ASSERT_EQ(counted("pub_cjgroup"), 3);
    clearThroughDialog({1});
    EXPECT_EQ(counts(), (std::vector<int>{3, 3, 0, 1}));
    EXPECT_EQ(counted("pub_cjgroup"), 0);
    EXPECT_EQ(counted("sys_info"), 3); // a table left alone keeps its figures
}

TEST_P(DataClearTest, CancelClearsNothing) {
    setList(QStringLiteral("A:Sys_Info;"));
    folder->script.steps.push_back([&](QDialog& d) {
        auto& dlg = static_cast<dlgDBClear&>(d);
        dlg.lstTable->item(0)->setSelected(true);
        folder->boxes.Queue({vbCancel});
        QTest::mouseClick(dlg.cmdOK, Qt::LeftButton);
    });
    mdlSystem::ShowDBClear(db->conn);
    // The one box is the confirmation; neither a success nor a failure message follows it.
    EXPECT_EQ(folder->boxes.Count(), 1);
    EXPECT_EQ(counts(), (std::vector<int>{3, 3, 3, 0}));
}

// A failure at any statement leaves every table as it was and is reported.
TEST_P(DataClearTest, FailureMidwayLeavesEveryTableAsItWas) {
    setList(QStringLiteral("A:Sys_Info|JXC_CK;B:Pub_CJGroup;"));
    // The boxes are emptied before each round, so the last prompt that op and afterFailure read
    // belongs to that round.
    const int failures = vrtest::FailEachStatementInTurn(
        conn(), {.prepare = [&] { folder->boxes.Clear(); },
                 .op =
                     [&] {
                         clearThroughDialog({0, 1});
                         return folder->boxes.LastPrompt() == QStringLiteral("清除数据成功！");
                     },
                 .afterFailure =
                     [&](int) {
                         EXPECT_EQ(folder->boxes.LastPrompt(), QStringLiteral("清除数据失败！"));
                         EXPECT_EQ(folder->boxes.Messages().back().Icon(), vbCritical);
                         // The final 0 matters too: a log row written before the failure must be
                         // undone along with the deletions.
                         ASSERT_EQ(counts(), (std::vector<int>{3, 3, 3, 0}));
                     },
                 .maxRounds = 59});
    // Only the round that succeeds leaves a trace, two log rows for two groups; a row surviving a
    // failed round would push the count higher.
    EXPECT_EQ(counts(), (std::vector<int>{0, 0, 0, 2}));
    EXPECT_GE(failures, 4); // each clear and each log row was a point of failure
}

TEST_P(DataClearTest, RightsRefusedWithTheMessage) {
    setList(QStringLiteral("A:Sys_Info;"));
    struct Case {
        const char* name;
        bool cache;
        std::vector<std::pair<long, QString>> perms;
        bool denied;
    };
    // The first character decides: "AX" grants and "XAAA" refuses. One refused command is enough
    // to deny even when the other is granted, while a command absent from the cache doesn't count
    // against a granted one.
    const std::vector<Case> cases{
        {"no rights loaded", false, {}, true},
        {"neither command", true, {{1184, QStringLiteral("AAAA")}}, true},
        {"1073 refused", true, {{1073, QStringLiteral("XAAA")}, {1249, QStringLiteral("AAAA")}}, true},
        {"1249 refused", true, {{1073, QStringLiteral("AAAA")}, {1249, QStringLiteral("X")}}, true},
        {"empty right", true, {{1073, QString()}}, true},
        {"both granted", true, {{1073, QStringLiteral("A")}, {1249, QStringLiteral("AX")}}, false},
        {"one granted, other absent", true, {{1249, QStringLiteral("A")}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        folder->boxes.Clear();
        folder->script.shown = 0;
        if (c.cache)
            grant(c.perms);
        else
            gPermCache.reset();
        EXPECT_EQ(mdlSystem::IsDataClearDenied(), c.denied);
        // Queued for the denied cases as well: if the dialog did open, it would be closed and the
        // shown count would tell.
        folder->script.steps.push_back([](QDialog& d) { d.reject(); });
        mdlSystem::ShowDBClear(db->conn);
        EXPECT_EQ(folder->script.shown, c.denied ? 0 : 1);
        if (c.denied) {
            // One box after both calls above, so the check and the dialog together tell the user
            // just once.
            ASSERT_EQ(folder->boxes.Count(), 1);
            EXPECT_EQ(folder->boxes.LastPrompt(), kDenied);
            EXPECT_EQ(folder->boxes.Messages()[0].Icon(), vbExclamation);
            // The step wasn't used, and left in the queue it would still be there for the next
            // case.
            folder->script.steps.clear();
        } else {
            EXPECT_EQ(folder->boxes.Count(), 0);
        }
    }
    EXPECT_EQ(counts(), (std::vector<int>{3, 3, 3, 0}));
}

VR_INSTANTIATE_DB_TEST(DataClearTest);

TEST(DataClearList, ParsesItemsClosedBySemicolons) {
    struct Case {
        const char* text;
        QStringList names;
        QStringList funcs;
    };
    // An item splits at its first colon, so "X:a:b" gives the name "X" and the tables "a:b".
    // Without a colon, as in "T9", the name is empty and the whole item is the table list.
    const std::vector<Case> cases{
        {"A:T1|T2;B:T3;", {"A", "B"}, {"T1|T2", "T3"}},
        {"A:T1|T2;B:T3", {"A"}, {"T1|T2"}},
        {"T9;X:a:b;", {"", "X"}, {"T9", "a:b"}},
        {"", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto groups = dlgDBClear::ParseTableList(QString::fromUtf8(c.text));
        QStringList names, funcs;
        for (const auto& g : groups) {
            names << g->name;
            funcs << g->Func;
        }
        EXPECT_EQ(names, c.names);
        EXPECT_EQ(funcs, c.funcs);
        // last() must not be called on an empty list. Keys count from zero, so the second of two
        // groups has "1K".
        if (!groups.isEmpty()) {
            EXPECT_EQ(groups.last()->key, QString::number(groups.size() - 1) + QStringLiteral("K"));
        }
    }
}
