#include "accounts/accounts_links.h"
#include "accounts/backup_restore.h"
#include "accounts/dlg_back_restore.h"
#include "accounts_fixture.h"
#include "app/session.h"
#include "app/sys_db.h"
#include "app/window_placement.h"
#include "core/error_log.h"
#include "core/settings_store.h"
#include "document_windows.h"
#include "platform/db/schema_def.h"
#include "platform/vb/codepage.h"
#include "support/db_test_support.h"
#include "support/desktop_spy.h"
#include "support/other_program_sqlite.h"

#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QUuid>
#include <gtest/gtest.h>
#include <thread>

using apptest::AppFolder;
using apptest::ProgramEnded;

namespace {

const QFileDevice::Permissions kOthersOrGroup =
    QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther | QFileDevice::WriteOther;

// Every row of every table of a database file, in the order the file keeps them.
QStringList contentOf(const QString& file) {
    Vollex11Conn c;
    c.DataSource = file;
    if (!c.Open()) return {QStringLiteral("<cannot open: %1>").arg(c.LastError())};
    QStringList tables, out;
    for (RecordsetPtr rs = c.OpenRecordset(
             QStringLiteral("Select name From sqlite_master Where type='table' Order By name"));
         rs && !rs->EOF_(); rs->MoveNext())
        tables << rs->Value(0).toString();
    for (const QString& table : tables) {
        out << QStringLiteral("table ") + table;
        RecordsetPtr rs = c.OpenRecordset(QStringLiteral("Select * From [%1]").arg(table));
        if (!rs) return {QStringLiteral("<cannot read %1: %2>").arg(table, c.LastError())};
        for (; !rs->EOF_(); rs->MoveNext()) {
            QStringList row;
            for (int i = 0; i < rs->FieldCount(); ++i) {
                const QVariant v = rs->Value(i);
                row << (v.typeId() == QMetaType::QByteArray ? QString::fromLatin1(v.toByteArray().toHex())
                                                            : v.toString());
            }
            out << row.join(u'|');
        }
    }
    return out;
}

// A file account set with the table T holding one row.
std::shared_ptr<Vollex11Conn> makeFileAccountSet(const QString& file, const QString& row) {
    auto conn = std::make_shared<Vollex11Conn>();
    conn->DataSource = file;
    conn->CreateIfMissing = true;
    if (!conn->Open() ||
        !conn->ExecuteScript(QStringLiteral("Create Table Sys_DBInfo (DBVer integer); Create Table T (Name text);")) ||
        !conn->ExecuteP(QStringLiteral("Insert Into T (Name) Values (?)"), {row}))
        ADD_FAILURE() << conn->LastError().toStdString();
    return conn;
}

class BackupRestoreTest : public vrtest::DbTest {
protected:
    void SetUp() override {
        shippedTables = QStringLiteral("tmpvr");
        vrtest::DbTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        folder = std::make_unique<AppFolder>(1);
        QString error;
        ASSERT_TRUE(vrtest::CreateShippedSchema(conn(), "tmpvr", &error)) << error.toStdString();
        ASSERT_TRUE(
            conn().ExecuteP(QStringLiteral("Insert Into Sys_Info (ID, Code, Name) Values (1, 'C1', ?)"),
                            {QStringLiteral("原值")}));
        gSession.DbConn = db->conn;
        apptest::SessionOnEngine(isPg());
        backupFolder = QDir(folder->work).filePath(QStringLiteral("Backup"));
        gSettings.DftPathBackup = backupFolder;
    }
    void TearDown() override {
        if (db && db->conn) db->conn->Close();
        folder.reset();
        vrtest::DbTest::TearDown();
    }

    // The live account set as the program would reopen it.
    QString rowName() {
        auto c = db->OpenAnother();
        if (!c->IsOpen()) return QStringLiteral("<cannot open: %1>").arg(c->LastError());
        return c->Scalar(QStringLiteral("Select Name From Sys_Info Where ID=1")).toString();
    }
    void setRowName(const QString& name) {
        auto c = db->OpenAnother();
        ASSERT_TRUE(c->ExecuteP(QStringLiteral("Update Sys_Info Set Name=? Where ID=1"), {name}));
    }

    // Backs up through the dialog; returns the backup file.
    QString backupThroughDialog() {
        QString file;
        folder->script.steps.push_back([&](QDialog& d) {
            auto& dlg = static_cast<dlgBackRestore&>(d);
            EXPECT_TRUE(dlg.cmdBackup->isVisible());
            EXPECT_FALSE(dlg.cmdRestore->isVisible());
            EXPECT_EQ(dlg.cmbFilePath->currentText(), backupFolder);
            file = QDir(backupFolder).filePath(dlg.txtFileName->text());
            QTest::mouseClick(dlg.cmdBackup, Qt::LeftButton);
            EXPECT_TRUE(dlg.mblnSuccess);
        });
        mdlSystem::ShowBackRestore(0, 1);
        return file;
    }

    // Restores through the dialog; true when the program ended (the restore succeeded).
    bool restoreThroughDialog(const QString& file) {
        bool ended = false;
        folder->boxes.Queue({vbYes});
        folder->script.steps.push_back([&](QDialog& d) {
            auto& dlg = static_cast<dlgBackRestore&>(d);
            EXPECT_FALSE(gSession.DbConn->IsOpen()); // the account set was closed before the dialog
            EXPECT_TRUE(dlg.cmdRestore->isVisible());
            EXPECT_FALSE(dlg.cmdBackup->isVisible());
            EXPECT_TRUE(dlg.txtFileName->text().isEmpty());
            dlg.txtFileName->setText(file);
            try {
                QTest::mouseClick(dlg.cmdRestore, Qt::LeftButton);
            } catch (const ProgramEnded&) {
                ended = true;
            }
        });
        const bool wasOpen = gSession.DbConn->IsOpen();
        mdlSystem::ShowBackRestore(1, 1);
        // A restore that did not end the program leaves the account set open again.
        if (!ended && wasOpen) {
            EXPECT_TRUE(gSession.DbConn->IsOpen());
        }
        return ended;
    }

    QStringList leftovers() {
        QStringList found;
        if (isPg()) {
            Vollex11Conn server;
            vrtest::ConfigureServer(server);
            if (!server.Open()) return {QStringLiteral("<server>")};
            RecordsetPtr rs =
                server.OpenRecordsetP(QStringLiteral("Select datname From pg_database Where datname Like ?"),
                                      {db->dbName + QStringLiteral("_%")});
            for (; rs && !rs->EOF_(); rs->MoveNext())
                found << rs->Value(0).toString();
        } else {
            // The open account set's own log files belong to it; anything else was left behind.
            const QFileInfo fi(db->dbName);
            const QStringList own{fi.fileName(), fi.fileName() + QStringLiteral("-wal"),
                                  fi.fileName() + QStringLiteral("-shm")};
            for (const QString& f : fi.dir().entryList(QDir::Files))
                if (!own.contains(f)) found << f;
        }
        return found;
    }

    std::unique_ptr<AppFolder> folder;
    QString backupFolder;
};

} // namespace

TEST_P(BackupRestoreTest, BackUpChangeRestoreBringsTheRowBack) {
    const QString file = backupThroughDialog();
    ASSERT_TRUE(QFileInfo(file).isFile()) << file.toStdString();
    EXPECT_TRUE(QFileInfo(file).fileName().endsWith(QStringLiteral(".bak")));
    ASSERT_EQ(folder->boxes.Count(), 1);
    EXPECT_EQ(folder->boxes.Messages()[0].Icon(), vbInformation);
    EXPECT_TRUE(folder->boxes.LastPrompt().endsWith(QStringLiteral("备份成功！")));

    setRowName(QStringLiteral("改过"));
    ASSERT_EQ(rowName(), QStringLiteral("改过"));
    folder->boxes.Clear();

    EXPECT_TRUE(restoreThroughDialog(file));
    ASSERT_EQ(folder->boxes.Count(), 2);
    EXPECT_EQ(folder->boxes.Messages()[0].prompt, QStringLiteral("恢复必须关掉当前窗口,是否继续恢复？"));
    EXPECT_TRUE(
        folder->boxes.LastPrompt().endsWith(QStringLiteral("恢复成功！请重新启动系统 使恢复的数据生效！")))
        << folder->boxes.LastPrompt().toStdString();
    EXPECT_EQ(rowName(), QStringLiteral("原值"));
    EXPECT_EQ(leftovers(), QStringList());
    // The backup, and the restored file, are their owner's only.
    const auto ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    EXPECT_EQ(QFileInfo(file).permissions() & kOthersOrGroup, QFileDevice::Permissions());
    EXPECT_EQ(QFileInfo(file).permissions() & ownerOnly, ownerOnly);
    if (!isPg()) {
        EXPECT_EQ(QFileInfo(db->dbName).permissions() & kOthersOrGroup, QFileDevice::Permissions());
    } else {
        // The login has the restored database and its tables back from the restore's own role.
        Vollex11Conn server;
        vrtest::ConfigureServer(server);
        ASSERT_TRUE(server.Open());
        EXPECT_EQ(
            server
                .Scalar(QStringLiteral("Select pg_get_userbyid(datdba) From pg_database Where datname=?"),
                        {db->dbName})
                .toString(),
            server.User);
        auto c = db->OpenAnother();
        EXPECT_EQ(c->Scalar(QStringLiteral("Select Count(*) From pg_tables Where schemaname='public' And "
                                           "tableowner<>current_user"))
                      .toInt(),
                  0);
    }
}

// A backup leaves the progress bar as it stands: no value set on it, its range as it was.
TEST_P(BackupRestoreTest, ABackupLeavesTheProgressBarAlone) {
    int changes = 0;
    int valueBefore = 0, valueAfter = 0;
    std::pair<int, int> rangeBefore, rangeAfter;
    folder->script.steps.push_back([&](QDialog& d) {
        auto& dlg = static_cast<dlgBackRestore&>(d);
        valueBefore = dlg.ProgBar->value();
        rangeBefore = {dlg.ProgBar->minimum(), dlg.ProgBar->maximum()};
        QObject::connect(dlg.ProgBar, &QProgressBar::valueChanged, [&] { ++changes; });
        QTest::mouseClick(dlg.cmdBackup, Qt::LeftButton);
        EXPECT_TRUE(dlg.mblnSuccess);
        valueAfter = dlg.ProgBar->value();
        rangeAfter = {dlg.ProgBar->minimum(), dlg.ProgBar->maximum()};
    });
    mdlSystem::ShowBackRestore(0, 1);
    ASSERT_EQ(folder->boxes.Count(), 1);
    EXPECT_TRUE(folder->boxes.LastPrompt().endsWith(QStringLiteral("备份成功！")));
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(valueAfter, valueBefore);
    EXPECT_EQ(rangeAfter, rangeBefore);
}

// Lists left open on the account set read it through connections of their own: the restore closes
// them first and the file or database is replaced at once, not refused as in use.
TEST_P(BackupRestoreTest, RestoreClosesTheOpenListsFirst) {
    for (int id = 2; id <= 40; ++id)
        ASSERT_TRUE(conn().ExecuteP(QStringLiteral("Insert Into Sys_Info (ID, Code, Name) Values (?, ?, ?)"),
                                    {id, QStringLiteral("C%1").arg(id), QStringLiteral("n")}));
    const QString file = backupThroughDialog();
    ASSERT_TRUE(QFileInfo(file).isFile());
    setRowName(QStringLiteral("改过"));
    folder->boxes.Clear();
    acctest::DocumentWindows docs;
    for (int i = 0; i < 2; ++i)
        docs.openList(conn(), QStringLiteral("Select * From Sys_Info Order By ID"));
    ASSERT_EQ(mdlGridEx::QueryRows::LiveWorkers(), 2);

    // A file or database still held would be refused as in use.
    EXPECT_TRUE(restoreThroughDialog(file)) << folder->boxes.LastPrompt().toStdString();
    EXPECT_EQ(docs.open(), 0);
    EXPECT_EQ(mdlGridEx::QueryRows::LiveWorkers(), 0);
    EXPECT_EQ(rowName(), QStringLiteral("原值"));
}

// Work saved while a list reads beside it stays in the write-ahead log: the backup holds it all, the
// program's connection stays open meanwhile, and a restore brings every saved row back.
TEST_P(BackupRestoreTest, ABackupHoldsTheWorkStillInTheLog) {
    if (isPg()) GTEST_SKIP() << "file account sets only";
    for (int id = 2; id <= 40; ++id)
        ASSERT_TRUE(conn().ExecuteP(QStringLiteral("Insert Into Sys_Info (ID, Code, Name) Values (?, ?, ?)"),
                                    {id, QStringLiteral("C%1").arg(id), QStringLiteral("n")}));
    // A list reading the account set page by page on a connection of its own keeps what it reads.
    auto reader = db->OpenAnother();
    RecordsetPtr list = reader->OpenRecordsetP(QStringLiteral("Select * From Sys_Info Order By ID"), {}, 2);
    ASSERT_TRUE(list);
    for (int i = 0; i < 3; ++i)
        list->MoveNext();
    ASSERT_EQ(list->Value(QStringLiteral("ID")).toInt(), 4);
    // Saved through the program's own connection, which stays open.
    const QByteArray picture(70000, '\x5a');
    for (int id = 41; id <= 90; ++id)
        ASSERT_TRUE(conn().ExecuteP(QStringLiteral("Insert Into Sys_Info (ID, Code, Name) Values (?, ?, ?)"),
                                    {id, QStringLiteral("C%1").arg(id), QStringLiteral("新存")}));
    ASSERT_TRUE(conn().ExecuteP(
        QStringLiteral("Insert Into HT_IMG (ObjID, FileName, ContB) Values (1, 'a.png', ?)"), {picture}));
    ASSERT_GT(QFileInfo(db->dbName + QStringLiteral("-wal")).size(), 0); // the rows are in the log

    const QString file = backupThroughDialog();
    ASSERT_TRUE(QFileInfo(file).isFile()) << folder->boxes.LastPrompt().toStdString();
    EXPECT_TRUE(conn().IsOpen());
    const auto savedRows = [](Vollex11Conn& c) {
        return c.Scalar(QStringLiteral("Select Count(*) From Sys_Info Where Name='新存'")).toInt();
    };
    const auto savedPicture = [](Vollex11Conn& c) {
        return c.Scalar(QStringLiteral("Select ContB From HT_IMG Where FileName='a.png'")).toByteArray();
    };

    // Into a folder of its own.
    QTemporaryDir fresh;
    const QString copy = fresh.filePath(QStringLiteral("copy.sys"));
    ASSERT_EQ(mdlSystem::RestoreDbFile(file, copy).error, QString());
    {
        Vollex11Conn c;
        c.DataSource = copy;
        ASSERT_TRUE(c.Open());
        EXPECT_EQ(savedRows(c), 50);
        EXPECT_EQ(savedPicture(c), picture);
    }

    // Over the live account set, as the user restores it, after the saved work was lost.
    list.reset();
    reader->Close();
    ASSERT_TRUE(conn().Execute(QStringLiteral("Delete From Sys_Info Where Name='新存'")));
    ASSERT_TRUE(conn().Execute(QStringLiteral("Delete From HT_IMG")));
    folder->boxes.Clear();
    EXPECT_TRUE(restoreThroughDialog(file)) << folder->boxes.LastPrompt().toStdString();
    auto c = db->OpenAnother();
    ASSERT_TRUE(c->IsOpen());
    EXPECT_EQ(savedRows(*c), 50);
    EXPECT_EQ(savedPicture(*c), picture);
    EXPECT_TRUE(c->CheckIntegrity()) << c->LastError().toStdString();
}

// Another program that opened the account set before the restore and had read nothing yet writes
// after it: the write lands on the restored data, and the replaced file never comes back. One that
// opens after the restore reads everything the backup held.
TEST_P(BackupRestoreTest, AnotherProgramOnTheAccountSetWritesOnTheRestoredData) {
    if (isPg()) GTEST_SKIP() << "file account sets only";
    for (int id = 2; id <= 40; ++id)
        ASSERT_TRUE(conn().ExecuteP(QStringLiteral("Insert Into Sys_Info (ID, Code, Name) Values (?, ?, ?)"),
                                    {id, QStringLiteral("C%1").arg(id), QStringLiteral("n")}));
    const QString file = backupThroughDialog();
    ASSERT_TRUE(QFileInfo(file).isFile()) << folder->boxes.LastPrompt().toStdString();
    setRowName(QStringLiteral("改过"));
    ASSERT_TRUE(conn().Execute(QStringLiteral("Delete From Sys_Info Where ID > 20")));
    vrtest::OtherProgramSqlite opened(db->dbName); // opened, nothing read
    ASSERT_TRUE(opened.isOpen()) << opened.lastError.toStdString();
    folder->boxes.Clear();

    ASSERT_TRUE(restoreThroughDialog(file)) << folder->boxes.LastPrompt().toStdString();
    EXPECT_TRUE(
        folder->boxes.LastPrompt().endsWith(QStringLiteral("恢复成功！请重新启动系统 使恢复的数据生效！")));
    vrtest::OtherProgramSqlite later(db->dbName);
    EXPECT_EQ(later.scalar(QStringLiteral("Select Name From Sys_Info Where ID=1")), QStringLiteral("原值"));
    EXPECT_EQ(later.scalar(QStringLiteral("PRAGMA journal_mode")), QStringLiteral("wal"));
    EXPECT_EQ(contentOf(db->dbName), contentOf(file));

    ASSERT_TRUE(opened.exec(QStringLiteral("Update Sys_Info Set Code='写过' Where ID=2")))
        << opened.lastError.toStdString();
    for (vrtest::OtherProgramSqlite* c : {&opened, &later}) {
        EXPECT_EQ(c->scalar(QStringLiteral("Select Name From Sys_Info Where ID=1")), QStringLiteral("原值"));
        EXPECT_EQ(c->scalar(QStringLiteral("Select Count(*) From Sys_Info")), QStringLiteral("40"));
        EXPECT_EQ(c->scalar(QStringLiteral("Select Code From Sys_Info Where ID=2")), QStringLiteral("写过"));
    }
    EXPECT_EQ(rowName(), QStringLiteral("原值"));
    auto c = db->OpenAnother();
    EXPECT_EQ(c->Scalar(QStringLiteral("Select Count(*) From Sys_Info")).toInt(), 40);
    EXPECT_TRUE(c->CheckIntegrity()) << c->LastError().toStdString();
    EXPECT_EQ(leftovers(), QStringList());
}

// Another program writing on the account set: the restore waits for its write to end; one that keeps
// writing past the wait stops the restore, which says the account set is in use and changes nothing.
TEST_P(BackupRestoreTest, AWriteElsewhereIsWaitedForOrStopsTheRestore) {
    if (isPg()) GTEST_SKIP() << "file account sets only";
    const QString file = backupThroughDialog();
    ASSERT_TRUE(QFileInfo(file).isFile()) << folder->boxes.LastPrompt().toStdString();
    for (const bool endsInTime : {false, true}) {
        SCOPED_TRACE(endsInTime);
        setRowName(QStringLiteral("改过"));
        db->conn->Open();
        folder->boxes.Clear();
        vrtest::OtherProgramSqlite writer(db->dbName);
        ASSERT_TRUE(
            writer.exec(QStringLiteral("Begin Immediate; Update Sys_Info Set Code='写着' Where ID=1")))
            << writer.lastError.toStdString();
        std::thread commit;
        if (endsInTime)
            commit = std::thread([&] {
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
                writer.exec(QStringLiteral("Commit"));
            });
        const bool ended = restoreThroughDialog(file);
        if (commit.joinable()) commit.join();
        EXPECT_EQ(ended, endsInTime) << folder->boxes.LastPrompt().toStdString();
        if (endsInTime) {
            EXPECT_EQ(writer.scalar(QStringLiteral("Select Name || Code From Sys_Info Where ID=1")),
                      QStringLiteral("原值C1"));
        } else {
            EXPECT_EQ(folder->boxes.LastPrompt(),
                      QStringLiteral("当前库[") + db->dbName +
                          QStringLiteral("]正在使用，无法恢复，请关闭所有文件单击工具再进行恢复操作！"));
            ASSERT_TRUE(writer.exec(QStringLiteral("Commit"))) << writer.lastError.toStdString();
            EXPECT_EQ(writer.scalar(QStringLiteral("Select Name || Code From Sys_Info Where ID=1")),
                      QStringLiteral("改过写着"));
        }
    }
    EXPECT_EQ(leftovers(), QStringList());
}

// A window that keeps its unsaved work open stops the restore before anything is closed.
TEST_P(BackupRestoreTest, AWindowThatStaysOpenStopsTheRestore) {
    acctest::DocumentWindows docs;
    docs.openList(conn(), QStringLiteral("Select * From Sys_Info"));
    docs.keepOpen = true;
    folder->boxes.Queue({vbYes});
    mdlSystem::ShowBackRestore(1, 1);
    EXPECT_EQ(folder->script.shown, 0);
    EXPECT_EQ(folder->boxes.LastPrompt(),
              QStringLiteral("还有窗口未关闭，无法恢复，请先保存并关闭所有窗口再进行恢复操作！"));
    EXPECT_TRUE(gSession.DbConn->IsOpen());
    EXPECT_EQ(docs.open(), 1);
}

// A backup is code as much as data: a check that calls a function running a server program must
// run nothing when it is restored, and the live account set stays as it was.
TEST_P(BackupRestoreTest, ACraftedServerBackupRunsNothing) {
    if (!isPg()) GTEST_SKIP() << "server backups only";
    const QString marker =
        QDir::temp().filePath(QStringLiteral("vr_probe_") + QUuid::createUuid().toString(QUuid::Id128));
    QFile::remove(marker);
    vrtest::TempDatabase crafted(GetParam());
    ASSERT_TRUE(crafted.ok());
    // Loaded harmless, then the function is swapped, so only a restore would run the program.
    ASSERT_TRUE(crafted.conn->ExecuteScript(
        QStringLiteral("CREATE TABLE sys_dbinfo (dbver integer);"
                       "CREATE FUNCTION vr_probe(v integer) RETURNS boolean LANGUAGE plpgsql AS "
                       "$f$ BEGIN RETURN true; END $f$;"
                       "CREATE TABLE probe (v integer CHECK (vr_probe(v)));"
                       "INSERT INTO probe VALUES (1), (2);"
                       "CREATE OR REPLACE FUNCTION vr_probe(v integer) RETURNS boolean LANGUAGE plpgsql AS "
                       "$f$ BEGIN EXECUTE format('COPY (SELECT 1) TO PROGRAM %L', 'touch %1'); "
                       "RETURN true; END $f$;")
            .arg(marker)))
        << crafted.conn->LastError().toStdString();
    const QString file = QDir(folder->work).filePath(QStringLiteral("crafted.bak"));
    ASSERT_EQ(mdlSystem::DBBackupDatabase(file, crafted.dbName, *crafted.conn, false), QString());
    ASSERT_FALSE(QFileInfo::exists(marker)); // making the backup ran nothing
    setRowName(QStringLiteral("当前"));
    db->conn->Open();

    EXPECT_FALSE(restoreThroughDialog(file));
    EXPECT_FALSE(QFileInfo::exists(marker)) << "the backup ran a program on the server";
    // Refused for what it tried, not for something else on the way.
    EXPECT_TRUE(folder->boxes.LastPrompt().contains(QStringLiteral("COPY")) ||
                folder->boxes.LastPrompt().contains(QStringLiteral("program")))
        << folder->boxes.LastPrompt().toStdString();
    QFile::remove(marker);
    ASSERT_EQ(folder->boxes.Count(), 2);
    EXPECT_TRUE(folder->boxes.LastPrompt().startsWith(QStringLiteral("导入数据库失败 失败原因!\r\n")))
        << folder->boxes.LastPrompt().toStdString();
    // The tool's reason, without the statements it quotes.
    for (const char* statement : {"Command was", "SQL statement", "CONTEXT", "TO PROGRAM", "LINE 1"})
        EXPECT_FALSE(folder->boxes.LastPrompt().contains(QLatin1String(statement)))
            << folder->boxes.LastPrompt().toStdString();
    EXPECT_EQ(rowName(), QStringLiteral("当前"));
    EXPECT_EQ(leftovers(), QStringList());
    // The import path restores through the same call.
    EXPECT_NE(mdlSystem::DBRestoreDatabase(file, crafted.dbName + QStringLiteral("_imp")), QString());
    EXPECT_FALSE(QFileInfo::exists(marker));
    QFile::remove(marker);
}

// What the program's schema never makes would run with the rights of whoever reads or writes the
// restored tables: each is refused before the live account set is touched, naming what it found, and
// reading the restored copy runs none of it.
TEST_P(BackupRestoreTest, ABackupWithForeignCodeIsRefused) {
    if (!isPg()) GTEST_SKIP() << "server backups only";
    const QString marker =
        QDir::temp().filePath(QStringLiteral("vr_probe_") + QUuid::createUuid().toString(QUuid::Id128));
    const QString probe =
        QStringLiteral("CREATE FUNCTION vr_probe() RETURNS integer LANGUAGE plpgsql AS $f$ BEGIN "
                       "EXECUTE format('COPY (SELECT 1) TO PROGRAM %L', 'touch %1'); RETURN 1; END $f$;")
            .arg(marker);
    const struct {
        const char* name;
        QString script;
        const char* named; // what the refusal names
    } cases[] = {
        {"a view calling a function", probe + "CREATE VIEW sys_dbinfo AS SELECT vr_probe() AS dbver;",
         "vr_probe"},
        {"a view in the place of a table", QStringLiteral("CREATE VIEW sys_dbinfo AS SELECT 1 AS dbver;"),
         "Sys_DBInfo"},
        {"a trigger",
         probe + "CREATE TABLE sys_dbinfo (dbver integer);"
                 "CREATE FUNCTION vr_fire() RETURNS trigger LANGUAGE plpgsql AS $f$ BEGIN PERFORM vr_probe(); "
                 "RETURN NEW; END $f$;"
                 "CREATE TRIGGER t_probe BEFORE INSERT ON sys_dbinfo FOR EACH ROW EXECUTE FUNCTION vr_fire();",
         "vr_"},
        {"a default", probe + "CREATE TABLE sys_dbinfo (dbver integer DEFAULT vr_probe());", "vr_probe"},
        {"a built-in that reads the server's files",
         QStringLiteral("CREATE TABLE sys_dbinfo (dbver integer, t text DEFAULT pg_read_file('PG_VERSION'));"),
         "pg_read_file"},
        {"the program's own function made to run with its owner's rights",
         QStringLiteral("CREATE TABLE sys_dbinfo (dbver integer);"
                        "ALTER FUNCTION vr_cstr(text) SECURITY DEFINER;"),
         "vr_cstr"},
        {"a rule", QStringLiteral("CREATE TABLE sys_dbinfo (dbver integer); CREATE TABLE t (a integer);"
                                  "CREATE RULE r_probe AS ON INSERT TO t DO ALSO DELETE FROM sys_dbinfo;"),
         "r_probe"},
    };
    setRowName(QStringLiteral("当前"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        vrtest::TempDatabase crafted(GetParam());
        ASSERT_TRUE(crafted.ok());
        ASSERT_TRUE(crafted.conn->ExecuteScript(c.script))
            << crafted.conn->LastError().toStdString();
        const QString file = QDir(folder->work).filePath(QStringLiteral("crafted.bak"));
        ASSERT_EQ(mdlSystem::DBBackupDatabase(file, crafted.dbName, *crafted.conn, false), QString());
        crafted.conn->Close();

        const QString why = mdlSystem::DBRestoreDatabase(file, db->dbName);
        EXPECT_TRUE(why.startsWith(QStringLiteral("备份中有本程序不会建立的对象，不能恢复："))) << why.toStdString();
        EXPECT_TRUE(why.contains(QLatin1String(c.named))) << why.toStdString();
        EXPECT_FALSE(QFileInfo::exists(marker)) << "the backup ran a program on the server";
        EXPECT_EQ(rowName(), QStringLiteral("当前"));
        EXPECT_EQ(leftovers(), QStringList());
        QFile::remove(marker);
    }
    // No role made for a restore is left behind to own anything.
    Vollex11Conn server;
    vrtest::ConfigureServer(server);
    ASSERT_TRUE(server.Open());
    EXPECT_EQ(server.Scalar(QStringLiteral("Select count(*) From pg_roles Where rolname Like 'vr_restore_%'")).toInt(),
              0);
}

// The full check: a file whose index no longer matches its table is refused, the live one kept.
TEST(BackupRestoreFile, AFileWithADamagedIndexIsNotRestored) {
    AppFolder folder(1);
    const QString live = QDir(folder.work).filePath(QStringLiteral("live.sys"));
    const QString bad = QDir(folder.work).filePath(QStringLiteral("bad.bak"));
    for (const QString& f : {live, bad}) {
        Vollex11Conn c;
        c.DataSource = f;
        c.CreateIfMissing = true;
        ASSERT_TRUE(c.Open());
        ASSERT_TRUE(c.ExecuteScript(
            QStringLiteral("Create Table Sys_DBInfo (DBVer integer); Create Table T (A integer, B integer);"
                           "Create Index IX On T (A); Insert Into T Values (1, 99), (2, 98), (3, 97);")));
        if (f == bad) {
            ASSERT_TRUE(c.ExecuteScript(QStringLiteral(
                "PRAGMA writable_schema=ON; Update sqlite_master Set sql='CREATE INDEX IX ON T (B)' "
                "Where name='IX'; PRAGMA writable_schema=OFF;")))
                << c.LastError().toStdString();
        }
        // New database files are their owner's only.
        EXPECT_EQ(QFileInfo(f).permissions() & kOthersOrGroup, QFileDevice::Permissions());
    }
    {
        Vollex11Conn c;
        c.DataSource = bad;
        ASSERT_TRUE(c.Open());
        ASSERT_EQ(c.Scalar(QStringLiteral("PRAGMA quick_check")).toString(), QStringLiteral("ok"));
    }
    const mdlSystem::FileRestoreResult r = mdlSystem::RestoreDbFile(bad, live);
    EXPECT_FALSE(r.error.isEmpty());
    EXPECT_TRUE(r.error.contains(QStringLiteral("IX"))) << r.error.toStdString();
    Vollex11Conn c;
    c.DataSource = live;
    ASSERT_TRUE(c.Open());
    EXPECT_TRUE(c.CheckIntegrity()) << c.LastError().toStdString();
}

// A backup that is no account set of this program never replaces the live one, and the user is told why.
TEST_P(BackupRestoreTest, DamagedOrForeignBackupKeepsTheAccountSet) {
    // A real database of the same engine that is not an account set (no Sys_DBInfo).
    vrtest::TempDatabase foreign(GetParam());
    ASSERT_TRUE(foreign.ok());
    ASSERT_TRUE(foreign.conn->Execute(QStringLiteral("Create Table Other (ID integer)")));
    const QString foreignBak = QDir(folder->work).filePath(QStringLiteral("foreign.bak"));
    ASSERT_EQ(mdlSystem::DBBackupDatabase(foreignBak, foreign.dbName, *foreign.conn, false), QString());

    const QString garbage = QDir(folder->work).filePath(QStringLiteral("garbage.bak"));
    QFile g(garbage);
    ASSERT_TRUE(g.open(QIODevice::WriteOnly));
    g.write(QByteArray(20000, 'x'));
    g.close();
    // The head of a real backup, as a copy that broke off.
    const QString good = backupThroughDialog();
    const QString truncated = QDir(folder->work).filePath(QStringLiteral("truncated.bak"));
    {
        QFile in(good), out(truncated);
        ASSERT_TRUE(in.open(QIODevice::ReadOnly) && out.open(QIODevice::WriteOnly));
        out.write(in.read(in.size() / 8));
    }
    setRowName(QStringLiteral("当前"));
    db->conn->Open();

    for (const QString& file : {garbage, foreignBak, truncated}) {
        SCOPED_TRACE(file.toStdString());
        folder->boxes.Clear();
        EXPECT_FALSE(restoreThroughDialog(file));
        ASSERT_EQ(folder->boxes.Count(), 2);
        const MsgBoxRequest& m = folder->boxes.Messages()[1];
        EXPECT_TRUE(m.prompt.startsWith(QStringLiteral("导入数据库失败 失败原因!\r\n")))
            << m.prompt.toStdString();
        EXPECT_GT(m.prompt.size(), QStringLiteral("导入数据库失败 失败原因!\r\n").size()); // with the reason
        EXPECT_EQ(m.Icon(), vbExclamation);
        EXPECT_EQ(rowName(), QStringLiteral("当前"));
        EXPECT_EQ(leftovers(), QStringList());
    }
}

TEST_P(BackupRestoreTest, MissingOrEmptyRestoreFileWarns) {
    const QString missing = QDir(folder->work).filePath(QStringLiteral("none.bak"));
    struct Case {
        QString file;
        QString message;
    };
    const std::vector<Case> cases =
        isPg() ? std::vector<Case>{{missing, QStringLiteral("文件【") + missing +
                                                 QStringLiteral("】不存在，请重新选择！")}}
               : std::vector<Case>{{QString(), QStringLiteral("请选需要恢复的库！")},
                                   {missing, QStringLiteral("所选择的库不存在，请重新选择！")}};
    for (const Case& c : cases) {
        folder->boxes.Clear();
        EXPECT_FALSE(restoreThroughDialog(c.file));
        EXPECT_EQ(folder->boxes.LastPrompt(), c.message);
        EXPECT_EQ(rowName(), QStringLiteral("原值"));
    }
}

TEST_P(BackupRestoreTest, BackupThatCannotBeWrittenReportsFailure) {
    // A file where the backup folder should be.
    QFile blocker(backupFolder);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    bool success = true;
    folder->script.steps.push_back([&](QDialog& d) {
        auto& dlg = static_cast<dlgBackRestore&>(d);
        QTest::mouseClick(dlg.cmdBackup, Qt::LeftButton);
        success = dlg.mblnSuccess;
    });
    mdlSystem::ShowBackRestore(0, 1);
    EXPECT_FALSE(success);
    if (isPg()) {
        ASSERT_EQ(folder->boxes.Count(), 1);
        EXPECT_EQ(folder->boxes.LastPrompt(), QStringLiteral("数据库备份失败！"));
        EXPECT_EQ(folder->boxes.Messages().back().Icon(), vbCritical);
    } else {
        // A file copy that fails goes to the error log only.
        EXPECT_EQ(folder->boxes.Count(), 0) << folder->boxes.LastPrompt().toStdString();
        QFile log(mdlFile::LogFolder() + QStringLiteral("/ErrorOper.log"));
        ASSERT_TRUE(log.open(QIODevice::ReadOnly));
        EXPECT_TRUE(vb::FromCP936(log.readAll()).contains(QStringLiteral("cmdBackup_Click")));
    }
}

// 打开 opens the backup folder; where the desktop cannot, nothing is said and the dialog keeps its
// folder and name.
TEST_P(BackupRestoreTest, OpenButtonOpensTheFolderAndSaysNothing) {
    vrtest::DesktopSpy desktop{mdlLinks::Accounts().openTarget};
    for (const bool opens : {true, false}) {
        SCOPED_TRACE(opens);
        desktop.opens = opens;
        desktop.asked.clear();
        folder->boxes.Clear();
        QString name, after;
        bool stays = false;
        folder->script.steps.push_back([&](QDialog& d) {
            auto& dlg = static_cast<dlgBackRestore&>(d);
            name = dlg.cmbFilePath->currentText() + u'|' + dlg.txtFileName->text();
            QTest::mouseClick(dlg.cmdBrowFolder, Qt::LeftButton);
            after = dlg.cmbFilePath->currentText() + u'|' + dlg.txtFileName->text();
            stays = dlg.isVisible();
        });
        mdlSystem::ShowBackRestore(0, 1);
        EXPECT_EQ(desktop.asked, QStringList{backupFolder});
        EXPECT_EQ(after, name);
        EXPECT_TRUE(stays);
        EXPECT_EQ(folder->boxes.Count(), 0);
    }
}

// Only databases of this program are offered: those of the manager's list that exist, and the open one.
TEST_P(BackupRestoreTest, DatabaseListOffersOnlyThisProgramsDatabases) {
    if (!isPg()) {
        dlgBackRestore dlg;
        dlg.Init(db->conn, 0);
        ASSERT_EQ(dlg.cmbDB->count(), 1);
        EXPECT_EQ(dlg.cmbDB->currentText(), db->dbName);
        return;
    }
    vrtest::TempDatabase other(GetParam()), stranger(GetParam());
    ASSERT_TRUE(other.ok() && stranger.ok());
    QTemporaryDir dir;
    auto mng = std::make_shared<Vollex11Conn>();
    mng->DataSource = dir.filePath(QStringLiteral("mng.sys"));
    mng->CreateIfMissing = true;
    ASSERT_TRUE(mng->Open());
    ASSERT_TRUE(mng->Execute(QStringLiteral("Create Table DBList (DBName text)")));
    for (const QString& name : {other.dbName.toUpper(), QStringLiteral("postgres"),
                                QStringLiteral("template1"), QStringLiteral("no_such_db")})
        ASSERT_TRUE(mng->ExecuteP(QStringLiteral("Insert Into DBList (DBName) Values (?)"), {name}));
    gSession.DbMngConn = mng;

    QStringList expected{db->dbName, other.dbName};
    expected.sort();
    EXPECT_EQ(mdlSystem::ProgramDatabases(*db->conn), expected);
    dlgBackRestore dlg;
    dlg.Init(db->conn, 0);
    QStringList shown;
    for (int i = 0; i < dlg.cmbDB->count(); ++i)
        shown << dlg.cmbDB->itemText(i);
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(dlg.cmbDB->currentText(), db->dbName);
    EXPECT_TRUE(dlg.txtFileName->text().startsWith(db->dbName));
    gSession.DbMngConn.reset();
}

// An older program cut off between renaming the live account set aside and the restored one into its
// place left no account set under the name. The next open puts back the newest database retired from
// it, the account set as it stood before that restore, and leaves the rest alone; with the name there,
// or with nothing retired from it, it renames nothing.
TEST_P(BackupRestoreTest, AnOpenPutsBackTheAccountSetACutRestoreLeftAside) {
    if (!isPg()) GTEST_SKIP() << "server account sets only";
    const QString file = backupThroughDialog(); // holds 原值
    ASSERT_TRUE(QFileInfo(file).isFile());
    setRowName(QStringLiteral("改过"));
    db->conn->Close();
    Vollex11Conn server;
    vrtest::ConfigureServer(server);
    ASSERT_TRUE(server.Open());
    const QString live = db->dbName;
    const QString stem = live.toLower().left(40);
    const QString olderOld = stem + QStringLiteral("_old_0000aaaa"), lastOld = stem + QStringLiteral("_old_ffff0000"),
                  staged = stem + QStringLiteral("_rs_12345678");
    auto cleanUp = qScopeGuard([&] {
        for (const QString& name : server.DatabasesStartingWith(stem + QStringLiteral("_")))
            server.DropDatabase(name);
    });
    // The account set as it was before the cut restore, made after an older retired one.
    ASSERT_TRUE(server.EndOtherSessions(live));
    ASSERT_TRUE(server.ExecuteScript(QStringLiteral("CREATE DATABASE %1 TEMPLATE %2").arg(lastOld, live)))
        << server.LastError().toStdString();
    setRowName(QStringLiteral("更早"));
    ASSERT_TRUE(server.RenameDatabase(live, olderOld)) << server.LastError().toStdString();
    // The restored copy the cut restore had made and checked.
    ASSERT_TRUE(server.CreateDatabase(staged));
    ASSERT_TRUE(server.RestoreDatabase(file, staged)) << server.LastError().toStdString();

    gSession.DBName = live;
    const auto opensWith = [&]() -> QString {
        if (!mdlSystem::DBAdoConnect(gSession.DbConn)) return QStringLiteral("<not opened>");
        const QString name = gSession.DbConn->Scalar(QStringLiteral("Select Name From Sys_Info Where ID=1")).toString();
        gSession.DbConn->Close();
        return name;
    };
    const auto present = [&](const QString& name) { return server.IsExistDB(name); };
    EXPECT_EQ(opensWith(), QStringLiteral("改过"));
    EXPECT_FALSE(present(lastOld));
    EXPECT_TRUE(present(olderOld));
    EXPECT_TRUE(present(staged));

    // The name is there: nothing is renamed.
    EXPECT_EQ(opensWith(), QStringLiteral("改过"));
    EXPECT_TRUE(present(olderOld));
    EXPECT_TRUE(present(staged));

    // Only a restored copy and a name that merely looks retired: neither is taken for the account set.
    ASSERT_TRUE(server.DropDatabase(olderOld));
    const QString lookalike = stem + QStringLiteral("_old_backup01");
    ASSERT_TRUE(server.RenameDatabase(live, lookalike)) << server.LastError().toStdString();
    EXPECT_EQ(opensWith(), QStringLiteral("<not opened>"));
    EXPECT_FALSE(present(live));
    EXPECT_TRUE(present(staged));
    EXPECT_TRUE(present(lookalike));
}

VR_INSTANTIATE_DB_TEST(BackupRestoreTest);

// Single-user edition: connections left open on the file go on and read the restored content; one
// inside a read keeps what it read until that ends and cannot write from it. The file keeps its page
// size and its log mode, also when the backup's page size differs.
TEST(BackupRestoreFile, ConnectionsOpenOnTheFileReadTheRestoredContent) {
    for (const int backupPageSize : {0, 8192}) {
        SCOPED_TRACE(backupPageSize);
        AppFolder folder(1);
        const QString live = QDir(folder.work).filePath(QStringLiteral("live.sys"));
        const QString bak = QDir(folder.work).filePath(QStringLiteral("live.bak"));
        auto conn = std::make_shared<Vollex11Conn>();
        conn->DataSource = live;
        conn->CreateIfMissing = true;
        ASSERT_TRUE(conn->Open());
        ASSERT_TRUE(conn->ExecuteScript(
            QStringLiteral("Create Table Sys_DBInfo (DBVer integer);"
                           "Create Table T (Name text); Insert Into T Values ('备份');")));
        const QString pageSize = conn->Scalar(QStringLiteral("PRAGMA page_size")).toString();
        ASSERT_EQ(mdlSystem::BackupDbFile(live, bak), QString());
        if (backupPageSize) {
            Vollex11Conn b;
            b.DataSource = bak;
            ASSERT_TRUE(b.Open());
            ASSERT_TRUE(
                b.ExecuteScript(QStringLiteral("PRAGMA journal_mode=DELETE; PRAGMA page_size=%1; VACUUM;")
                                    .arg(backupPageSize)));
            ASSERT_EQ(b.Scalar(QStringLiteral("PRAGMA page_size")).toInt(), backupPageSize);
        }
        ASSERT_TRUE(conn->Execute(QStringLiteral("Insert Into T (Name) Values ('later')")));
        ASSERT_EQ(conn->Scalar(QStringLiteral("Select Count(*) From T")).toInt(), 2);
        vrtest::OtherProgramSqlite reading(live);
        ASSERT_TRUE(reading.exec(QStringLiteral("Begin")));
        ASSERT_EQ(reading.scalar(QStringLiteral("Select Count(*) From T")), QStringLiteral("2"));

        // conn stays open, as another part of the program would hold it.
        const mdlSystem::FileRestoreResult r = mdlSystem::RestoreDbFile(bak, live);
        EXPECT_EQ(r.error, QString());
        EXPECT_FALSE(r.inUse);
        EXPECT_EQ(conn->Scalar(QStringLiteral("Select Count(*) From T")).toInt(), 1);
        EXPECT_EQ(reading.scalar(QStringLiteral("Select Count(*) From T")), QStringLiteral("2"));
        EXPECT_FALSE(reading.exec(QStringLiteral("Insert Into T (Name) Values ('旧的')")));
        ASSERT_TRUE(reading.exec(QStringLiteral("Rollback")));
        EXPECT_EQ(reading.scalar(QStringLiteral("Select Name From T")), QStringLiteral("备份"));
        EXPECT_EQ(reading.scalar(QStringLiteral("Select Count(*) From T")), QStringLiteral("1"));
        EXPECT_EQ(reading.scalar(QStringLiteral("PRAGMA page_size")), pageSize);
        EXPECT_EQ(reading.scalar(QStringLiteral("PRAGMA journal_mode")), QStringLiteral("wal"));
        EXPECT_TRUE(conn->CheckIntegrity()) << conn->LastError().toStdString();
        conn->Close();
        EXPECT_EQ(contentOf(live), contentOf(bak));
        EXPECT_EQ(QDir(folder.work).entryList({QStringLiteral("*.restore*")}, QDir::Files), QStringList());
    }
}

// A log or shared index left beside the target by a file that is gone is not replayed over the restore.
TEST(BackupRestoreFile, ALogLeftBesideTheTargetIsNotReplayed) {
    AppFolder folder(1);
    const QString live = QDir(folder.work).filePath(QStringLiteral("live.sys"));
    const QString bak = QDir(folder.work).filePath(QStringLiteral("live.bak"));
    const QString kept = QDir(folder.work).filePath(QStringLiteral("kept"));
    {
        Vollex11Conn c;
        c.DataSource = live;
        c.CreateIfMissing = true;
        ASSERT_TRUE(c.Open());
        ASSERT_TRUE(c.ExecuteScript(QStringLiteral("Create Table Sys_DBInfo (DBVer integer); Create Table T "
                                                   "(Name text); Insert Into T Values ('备份');")));
        ASSERT_EQ(mdlSystem::BackupDbFile(live, bak), QString());
        Vollex11Conn reader;
        reader.DataSource = live;
        ASSERT_TRUE(reader.Open());
        RecordsetPtr rs = reader.OpenRecordsetP(QStringLiteral("Select * From T"), {}, 1);
        ASSERT_TRUE(c.Execute(QStringLiteral("Update T Set Name='旧文件'")));
        ASSERT_TRUE(c.ExecuteScript(QStringLiteral("Create Table Other (A integer)")));
        // The log as it stood before the file went.
        for (const char* s : {"-wal", "-shm"})
            ASSERT_TRUE(QFile::copy(live + QLatin1String(s), kept + QLatin1String(s)));
    }
    ASSERT_TRUE(QFile::remove(live));
    for (const char* s : {"-wal", "-shm"}) {
        QFile::remove(live + QLatin1String(s));
        ASSERT_TRUE(QFile::rename(kept + QLatin1String(s), live + QLatin1String(s)));
    }
    ASSERT_EQ(mdlSystem::RestoreDbFile(bak, live).error, QString());
    for (const char* s : {"-wal", "-shm"})
        EXPECT_FALSE(QFileInfo::exists(live + QLatin1String(s))) << s;
    Vollex11Conn c;
    c.DataSource = live;
    ASSERT_TRUE(c.Open());
    EXPECT_EQ(c.Scalar(QStringLiteral("Select Name From T")).toString(), QStringLiteral("备份"));
    EXPECT_FALSE(c.IsExistTable(QStringLiteral("Other")));
    EXPECT_TRUE(c.CheckIntegrity()) << c.LastError().toStdString();
}

// A backup broken off within its last page opens and passes the engine's own checks, which read the
// missing bytes as zeros: its row would come back changed. It is refused and the account set stays.
TEST(BackupRestoreFile, ABackupCutShortWithinItsLastPageIsRefused) {
    for (const int cut : {1, 2}) {
        SCOPED_TRACE(cut);
        AppFolder folder(1);
        const QString live = QDir(folder.work).filePath(QStringLiteral("live.sys"));
        const QString bak = QDir(folder.work).filePath(QStringLiteral("live.bak"));
        auto conn = makeFileAccountSet(live, QStringLiteral("BAK"));
        ASSERT_EQ(mdlSystem::BackupDbFile(live, bak), QString());
        {
            QFile f(bak);
            ASSERT_TRUE(f.resize(f.size() - cut));
        }
        {
            // The row is the last thing in the file: the engine reads it back changed and finds no fault.
            vrtest::OtherProgramSqlite cutFile(bak);
            EXPECT_EQ(cutFile.scalar(QStringLiteral("PRAGMA integrity_check")), QStringLiteral("ok"));
            EXPECT_EQ(cutFile.scalar(QStringLiteral("Select hex(Name) From T")),
                      QStringLiteral("42414B").left(6 - 2 * cut) + QStringLiteral("00").repeated(cut));
        }
        ASSERT_TRUE(conn->Execute(QStringLiteral("Update T Set Name='当前'")));
        gSession.DbConn = conn;

        EXPECT_FALSE(RestoreFileThroughDialog(folder, bak));
        EXPECT_EQ(folder.boxes.LastPrompt(),
                  QStringLiteral("导入数据库失败 失败原因!\r\n备份文件不完整或已损坏：文件大小与其页数不符，不能恢复"));
        ASSERT_TRUE(conn->IsOpen());
        EXPECT_EQ(conn->Scalar(QStringLiteral("Select Name From T")).toString(), QStringLiteral("当前"));
        EXPECT_TRUE(conn->CheckIntegrity()) << conn->LastError().toStdString();
        EXPECT_EQ(QDir(folder.work).entryList({QStringLiteral("*.restore*")}, QDir::Files), QStringList());
    }
}

// A backup in another text encoding would leave every connection already open on the account set
// failing each statement: it is refused, and they go on reading and writing the account set.
TEST(BackupRestoreFile, ABackupInAnotherTextEncodingIsRefused) {
    AppFolder folder(1);
    const QString live = QDir(folder.work).filePath(QStringLiteral("live.sys"));
    const QString bak = QDir(folder.work).filePath(QStringLiteral("utf16.bak"));
    auto conn = makeFileAccountSet(live, QStringLiteral("当前"));
    {
        QFile empty(bak);
        ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    }
    {
        vrtest::OtherProgramSqlite made(bak);
        ASSERT_TRUE(made.exec(QStringLiteral("PRAGMA encoding='UTF-16le'; Create Table Sys_DBInfo (DBVer integer);"
                                             "Create Table T (Name text); Insert Into T Values ('备份');")))
            << made.lastError.toStdString();
        ASSERT_EQ(made.scalar(QStringLiteral("PRAGMA encoding")), QStringLiteral("UTF-16le"));
    }
    vrtest::OtherProgramSqlite other(live);
    ASSERT_EQ(other.scalar(QStringLiteral("Select Name From T")), QStringLiteral("当前"));
    gSession.DbConn = conn;

    EXPECT_FALSE(RestoreFileThroughDialog(folder, bak));
    EXPECT_EQ(folder.boxes.LastPrompt(),
              QStringLiteral("导入数据库失败 失败原因!\r\n备份的文字编码（UTF-16le）与当前账套（UTF-8）不同，不能恢复"));
    EXPECT_EQ(other.scalar(QStringLiteral("Select Name From T")), QStringLiteral("当前")) << other.lastError.toStdString();
    EXPECT_TRUE(other.exec(QStringLiteral("Insert Into T (Name) Values ('又写')"))) << other.lastError.toStdString();
    ASSERT_TRUE(conn->IsOpen());
    EXPECT_EQ(conn->Scalar(QStringLiteral("Select Count(*) From T")).toInt(), 2);
    EXPECT_EQ(conn->Scalar(QStringLiteral("PRAGMA encoding")).toString(), QStringLiteral("UTF-8"));
}

// An existing backup file: No keeps it, Yes replaces it even when it is read-only.
TEST(BackupRestoreFile, ExistingBackupFileAsksBeforeReplacing) {
    for (int answer : {vbNo, vbYes}) {
        SCOPED_TRACE(answer);
        AppFolder folder(1);
        const QString live = QDir(folder.work).filePath(QStringLiteral("AbcData.sys"));
        auto conn = std::make_shared<Vollex11Conn>();
        conn->DataSource = live;
        conn->CreateIfMissing = true;
        ASSERT_TRUE(conn->Open());
        ASSERT_TRUE(conn->Execute(QStringLiteral("Create Table Sys_DBInfo (DBVer integer)")));
        gSession.DbConn = conn;
        gSettings.DftPathBackup = folder.work;
        QString target;
        folder.script.steps.push_back([&](QDialog& d) {
            auto& dlg = static_cast<dlgBackRestore&>(d);
            EXPECT_TRUE(dlg.txtFileName->text().startsWith(QStringLiteral("AbcData.sys")));
            dlg.txtFileName->setText(QStringLiteral("old.bak"));
            target = QDir(folder.work).filePath(QStringLiteral("old.bak"));
            QFile f(target);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("old");
            f.close();
            f.setPermissions(QFileDevice::ReadOwner);
            folder.boxes.Queue({answer});
            QTest::mouseClick(dlg.cmdBackup, Qt::LeftButton);
        });
        mdlSystem::ShowBackRestore(0, 1);
        ASSERT_GE(folder.boxes.Count(), 1);
        EXPECT_EQ(folder.boxes.Messages()[0].prompt,
                  QStringLiteral("文件[") + target + QStringLiteral("] 已经存在，确实要覆盖吗？"));
        EXPECT_EQ(QFileInfo(target).size() == 3, answer == vbNo);
        EXPECT_EQ(folder.boxes.Count(), answer == vbNo ? 1 : 2);
    }
}

// The saved folder index: beyond the list selects the last folder; -1 adds the default folder first.
TEST(BackupRestoreDialog, SavedFolderIndexIsApplied) {
    struct Case {
        int saved;
        QString expected;
        int count;
    };
    for (const Case& c : {Case{1, QStringLiteral("/b"), 3}, Case{5, QStringLiteral("/c"), 3},
                          Case{-1, QStringLiteral("/default"), 4}}) {
        SCOPED_TRACE(c.saved);
        AppFolder folder(1);
        gSettings.DftPathBackup = QStringLiteral("/default");
        {
            dlgBackRestore setup;
            setup.cmbFilePath->addItems({QStringLiteral("/a"), QStringLiteral("/b"), QStringLiteral("/c")});
            mdlReg::SaveComboList(setup, *setup.cmbFilePath);
        }
        mdlReg::SaveRegSetting(QStringLiteral("BackFilePathIndex"), c.saved);
        auto conn = std::make_shared<Vollex11Conn>();
        dlgBackRestore dlg;
        dlg.Init(conn, 0);
        EXPECT_EQ(dlg.cmbFilePath->currentText(), c.expected);
        EXPECT_EQ(dlg.cmbFilePath->count(), c.count);
    }
}

TEST(BackupRestoreDialog, DefaultBackupNameKeepsTheFileNameAndStamps) {
    const QDateTime at(QDate(2024, 3, 15), QTime(9, 30, 0));
    EXPECT_EQ(dlgBackRestore::DefaultBackupName(QStringLiteral("/x/y/AbcData.sys"), at),
              QStringLiteral("AbcData.sys20240315093000.bak"));
    EXPECT_EQ(dlgBackRestore::DefaultBackupName(QStringLiteral("acct01"), at),
              QStringLiteral("acct0120240315093000.bak"));
}

TEST(BackupRestoreDialog, RestoreAnsweredNoShowsNothingAndKeepsTheConnection) {
    AppFolder folder(1);
    QTemporaryDir dir;
    auto conn = std::make_shared<Vollex11Conn>();
    conn->DataSource = dir.filePath(QStringLiteral("a.sys"));
    conn->CreateIfMissing = true;
    ASSERT_TRUE(conn->Open());
    gSession.DbConn = conn;
    folder.boxes.Queue({vbNo});
    mdlSystem::ShowBackRestore(1, 1);
    EXPECT_EQ(folder.script.shown, 0);
    EXPECT_TRUE(conn->IsOpen());
}
