// Importing an account set: a file of this program copied into the work folder, or on the server a
// pg_dump backup restored under a typed code; foreign and damaged sources are refused.
#include "account_set_test_support.h"
#include "accounts/account_set_import.h"
#include "core/core_links.h"
#include "support/test_dirs.h"

#include <QProcess>
#include <QProcessEnvironment>

using acctest::AccountSetTest;
using mdlAccountSet::DbListRow;

namespace {

// The import runs for real here, with its questions answered in advance. A test first sets
// dialog->path, and on the server also queues the code and name through answerNameDialog, because
// both dialogs open inside ImportAccountSet. Afterwards it compares the returned row, the account
// list and the messages gathered in folder->boxes. Each test branches on isPg(), as the server
// restores a backup under a typed code while the file engine copies a file under a counted one.
class ImportAccountSetTest : public AccountSetTest {
protected:
    std::shared_ptr<acctest::FixedFileDialog> dialog = std::make_shared<acctest::FixedFileDialog>();
    // backup() moves its source databases in here, so they live as long as the fixture and not
    // just until that call returns.
    std::vector<std::unique_ptr<vrtest::TempDatabase>> sources;

    void SetUp() override {
        AccountSetTest::SetUp();
        // A skip or fatal failure in the base set-up returns only from the base function, so it
        // has to be asked for again here.
        if (IsSkipped() || HasFatalFailure()) return;
        // The pointer is shared with the program, so a path set later in a test is the one the
        // import receives.
        mdlLinks::Core().fileDialogs = dialog;
    }
    QString notOurs() const {
        return QStringLiteral("数据库 不是") + gSoftName + QStringLiteral("系列的数据库！请检查后再导入！");
    }
    // Sources lie outside folder->work, so a check of that folder sees only what the import put
    // there.
    QString outside(const QString& name) const { return folder->dir.filePath(name); }

    // A backup in the custom format of pg_dump of a new database: from the template, or foreign.
    QString backup(bool ours) {
        auto src = std::make_unique<vrtest::TempDatabase>(vdb::Engine::PostgreSQL,
                                                          ours ? QStringLiteral("tmpvr") : QString());
        // The helper returns a value, which rules out ASSERT macros; a failure here is recorded
        // and the function runs on.
        EXPECT_TRUE(src->ok()) << src->error.toStdString();
        if (!ours) {
            // One table of its own makes a backup that restores properly, so the refusal has to
            // come from looking at the content.
            EXPECT_TRUE(src->conn->Execute(QStringLiteral("Create Table Foreign_Stuff (ID integer)")));
        }
        // This connection is never opened; it only supplies the user and password for pg_dump.
        Vollex11Conn s;
        vrtest::ConfigureServer(s);
        const QString file = outside(src->dbName + QStringLiteral(".bak"));
        QProcess p;
        // The child gets a copy of the whole environment, which keeps PATH, plus the password, so
        // pg_dump has no need to prompt for it.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PGPASSWORD"), s.Password);
        p.setProcessEnvironment(env);
        p.start(QStringLiteral("pg_dump"),
                {QStringLiteral("-Fc"), QStringLiteral("-h"), qEnvironmentVariable("VR_PG_HOST"),
                 QStringLiteral("-p"), qEnvironmentVariable("VR_PG_PORT"), QStringLiteral("-U"), s.User,
                 QStringLiteral("-f"), file, src->dbName});
        // The backup must be complete before anyone reads it. The wait is at most 120000 ms, two
        // minutes, and also fails if pg_dump did not start.
        EXPECT_TRUE(p.waitForFinished(120000));
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        // src is null after this move, so its dbName has to be used before it.
        sources.push_back(std::move(src));
        return file;
    }
};

TEST_P(ImportAccountSetTest, ImportsAValidSource) {
    QString code;
    if (isPg()) {
        dialog->path = backup(true);
        code = uniqueCode(QStringLiteral("imp"));
        answerNameDialog(code, QStringLiteral("导入的帐套"));
    } else {
        dialog->path = outside(QStringLiteral("mine.sys"));
        makeFile(dialog->path, QStringLiteral("tmpvr"));
        code = mdlAccountSet::CodeStem() + QStringLiteral("1"); // empty list, empty work folder
    }
    const std::optional<DbListRow> row = mdlAccountSet::ImportAccountSet(QStringLiteral("帐套"));
    ASSERT_TRUE(row) << folder->boxes.LastPrompt().toStdString();
    EXPECT_EQ(folder->boxes.Count(), 0) << folder->boxes.LastPrompt().toStdString();
    EXPECT_EQ(row->DBName, code);
    // Only the server import asks for a name; a file import leaves it empty.
    EXPECT_EQ(row->ChineseName, isPg() ? QStringLiteral("导入的帐套") : QString());
    EXPECT_EQ(row->DBSource,
              isPg() ? QString() : folder->work + QStringLiteral("/") + code + QStringLiteral(".sys"));
    EXPECT_EQ(listCount(code), 1);
    if (!isPg()) { // the chosen file stays where it was
        EXPECT_TRUE(QFileInfo::exists(dialog->path));
    }
    DbListRow probe = *row;
    // If the returned code was wrong, the check above has already failed, and the account opened
    // is still the one asked for.
    if (isPg()) probe.DBName = code;
    auto account = openAccount(probe);
    ASSERT_TRUE(account);
    // Reading through a fresh connection shows that the content came over, not just a list row.
    EXPECT_EQ(account->Scalar(QStringLiteral("Select Max(DBVer) From Sys_DBInfo")).toInt(), 25);
    EXPECT_TRUE(account->IsExistTable(QStringLiteral("Pub_CJB")));
}

// A code already listed is refused only after the copy or the restore, which stays in place
// unlisted; the message names the target path (empty for the server).
TEST_P(ImportAccountSetTest, AListedCodeIsRefusedAfterTheCopy) {
    const QString stem = mdlAccountSet::CodeStem();
    QString code;
    if (isPg()) {
        dialog->path = backup(true);
        code = uniqueCode(QStringLiteral("dup"));
        // Only the list row is made, not a database, so the restore under this code finds the name
        // free.
        ASSERT_TRUE(conn().ExecuteP(QStringLiteral("Insert Into DBList (DBName) Values (?)"), {code}));
        answerNameDialog(code, QStringLiteral("导入的帐套"));
    } else {
        // Listed 0, 1 and 3: the counter stops past 2 and proposes 3, which is listed.
        for (const char* n : {"0", "1", "3"})
            ASSERT_TRUE(conn().ExecuteP(QStringLiteral("Insert Into DBList (DBName) Values (?)"),
                                        {stem + QLatin1String(n)}));
        dialog->path = outside(QStringLiteral("mine.sys"));
        makeFile(dialog->path, QStringLiteral("tmpvr"));
        code = stem + QStringLiteral("3");
    }
    EXPECT_FALSE(mdlAccountSet::ImportAccountSet(QStringLiteral("帐套")));
    const QString target = isPg() ? QString() : folder->work + QStringLiteral("/") + code + QStringLiteral(".sys");
    // For a file the text is 帐套, then the work folder, then the stem with 3.sys, then the rest; on
    // the server nothing stands between 帐套 and the rest.
    EXPECT_EQ(folder->boxes.LastPrompt(), QStringLiteral("帐套") + target + QStringLiteral(" 已经存在,请重新输入!"));
    // The one row is the one inserted above; the import added no second.
    EXPECT_EQ(listCount(code), 1);
    if (isPg()) {
        EXPECT_TRUE(accountExists(code, QString()));
    } else {
        EXPECT_TRUE(QFileInfo::exists(target));
    }
}

// A file still in use elsewhere, its latest work only in its write-ahead log, comes over whole.
TEST_P(ImportAccountSetTest, ALiveFileComesWithWhatItsLogHolds) {
    if (isPg()) GTEST_SKIP() << "file account sets only";
    dialog->path = outside(QStringLiteral("live.sys"));
    makeFile(dialog->path, QStringLiteral("tmpvr"));
    // Both connections stay open during the import, so the source is copied while in use.
    Vollex11Conn writer, reader;
    for (Vollex11Conn* c : {&writer, &reader}) {
        c->DataSource = dialog->path;
        ASSERT_TRUE(c->Open());
    }
    for (int id = 1; id <= 10; ++id)
        ASSERT_TRUE(
            writer.ExecuteP(QStringLiteral("Insert Into Sys_Info (ID, Name) Values (?, 'old')"), {id}));
    // A list reading page by page keeps what it reads, so the log is not given back to the file.
    RecordsetPtr list = reader.OpenRecordsetP(QStringLiteral("Select * From Sys_Info Order By ID"), {}, 2);
    ASSERT_TRUE(list);
    // Three moves from the first row reach the fourth, so with ten rows inserted the list is still
    // unfinished when the import runs.
    for (int i = 0; i < 3; ++i)
        list->MoveNext();
    // Written after the list began reading, this is the row that a copy of the main file alone
    // would lack.
    ASSERT_TRUE(writer.Execute(QStringLiteral("Insert Into Sys_Info (ID, Name) Values (11, '新存')")));

    const std::optional<DbListRow> row = mdlAccountSet::ImportAccountSet(QStringLiteral("帐套"));
    ASSERT_TRUE(row) << folder->boxes.LastPrompt().toStdString();
    auto account = openAccount(*row);
    ASSERT_TRUE(account);
    EXPECT_EQ(account->Scalar(QStringLiteral("Select Name From Sys_Info Where ID=11")).toString(),
              QStringLiteral("新存"));
}

// A source of another kind, or no database at all, is refused with the message of its case and
// leaves nothing behind.
TEST_P(ImportAccountSetTest, RefusesForeignAndDamagedSources) {
    struct Case {
        const char* what;
        bool database; // a database of another kind, else damaged bytes
    };
    for (const Case& c : {Case{"foreign", true}, Case{"damaged", false}}) {
        SCOPED_TRACE(c.what);
        // Without this the second round could match a message left by the first.
        folder->boxes.Clear();
        QString expected, code;
        if (isPg()) {
            code = uniqueCode(QStringLiteral("bad"));
            answerNameDialog(code, QStringLiteral("x"));
            if (c.database) {
                dialog->path = backup(false);
            } else {
                dialog->path = outside(QStringLiteral("junk.bak"));
                QFile f(dialog->path);
                ASSERT_TRUE(f.open(QIODevice::WriteOnly));
                // The text starts with PGDMP, as custom format backups do, but nothing restorable
                // follows, so the restore itself must fail.
                f.write("PGDMP this is not a backup");
            }
            expected = c.database ? notOurs() : QStringLiteral("导入数据库失败 失败原因!");
        } else {
            dialog->path = outside(QString::fromUtf8(c.what) + QStringLiteral(".sys"));
            if (c.database) {
                Vollex11Conn f;
                f.DataSource = dialog->path;
                f.CreateIfMissing = true;
                ASSERT_TRUE(f.Open());
                // The file is a working database without the expected tables, which separates this
                // message from the one for damaged files.
                ASSERT_TRUE(f.Execute(QStringLiteral("Create Table Pub_Other (ID INTEGER)")));
            } else {
                QFile f(dialog->path);
                ASSERT_TRUE(f.open(QIODevice::WriteOnly));
                f.write(QByteArray(8192, '\x5a'));
            }
            expected =
                c.database ? notOurs() : QStringLiteral("数据库 不是一个有效的数据库！请检查后再导入！");
        }
        EXPECT_FALSE(mdlAccountSet::ImportAccountSet(QStringLiteral("帐套")));
        EXPECT_EQ(folder->boxes.LastPrompt(), expected);
        EXPECT_EQ(folder->boxes.Messages().back().Icon(), vbExclamation);
        if (isPg()) {
            // A refused source must leave no database under the typed code, unlike a listed code,
            // where the restored one stays.
            EXPECT_FALSE(gSession.DbMngConn->IsExistDB(code));
        }
    }
    EXPECT_EQ(listTotal(), 0);
    EXPECT_TRUE(QDir(folder->work).entryList(QDir::Files).isEmpty());
}

TEST_P(ImportAccountSetTest, CancelledOrUnsafeCodeImportsNothing) {
    // An empty path stands for a cancelled file dialog, which must be asked exactly once.
    dialog->path.clear();
    EXPECT_FALSE(mdlAccountSet::ImportAccountSet(QStringLiteral("帐套")));
    EXPECT_EQ(dialog->asked, 1);
    if (!isPg()) return;
    // No such file is made: the code has to be refused before the import needs the backup.
    dialog->path = outside(QStringLiteral("never-read.bak"));
    // The three codes hold a quote with SQL behind it, a slash and a blank.
    for (const char* code : {"a';drop database x;--", "a/b", "x y"}) {
        folder->boxes.Clear();
        answerNameDialog(QString::fromUtf8(code), QStringLiteral("x"));
        EXPECT_FALSE(mdlAccountSet::ImportAccountSet(QStringLiteral("帐套")));
        EXPECT_TRUE(folder->boxes.LastPrompt().startsWith(QStringLiteral("帐套代号["))) << code;
    }
    EXPECT_EQ(listTotal(), 0);
}

} // namespace

// Tests written with TEST_P run only once the suite is instantiated with its parameters.
VR_INSTANTIATE_DB_TEST(ImportAccountSetTest);
