// The first databases of start-up opened on a worker: which files, taken once, and the files the
// start-up must handle itself left to it.
#include "app/early_open.h"
#include "platform/db/recordset.h"
#include "platform/db/vollex11_conn.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

// A program folder "bin" with its SysInfo.ini, and data folders beside it (run mode 1) and in it.
class EarlyOpenTest : public testing::Test {
protected:
    // Runs before root is destroyed, so connections a failed test left untaken are dropped before
    // their files are deleted.
    void TearDown() override { mdlSystem::DropEarlyOpened(); }
    QString bin() const { return root.filePath(QStringLiteral("bin")); }
    void writeIni(const QByteArray& text) {
        QDir(root.path()).mkpath(QStringLiteral("bin"));
        QFile f(bin() + QStringLiteral("/SysInfo.ini"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    // A database whose one table names the file, so a connection shows which file it holds.
    QString makeDb(const QString& folder, const QString& name) {
        QDir(root.path()).mkpath(folder);
        const QString file = root.filePath(folder + u'/' + name);
        // Several cases build the same path, such as Data/vrcfg.sys. Without the removal the
        // second build would open the earlier file and Create Table Which would fail on the table
        // already there.
        QFile::remove(file);
        vdb::Vollex11Conn c;
        c.DBType = 0;
        c.DataSource = file;
        c.CreateIfMissing = true;
        EXPECT_TRUE(c.Open()) << c.LastError().toStdString();
        EXPECT_TRUE(c.ExecuteScript(QStringLiteral("Create Table Which (Name varchar(50));")));
        EXPECT_TRUE(c.ExecuteP(QStringLiteral("Insert Into Which (Name) Values (?)"), {name}));
        c.Close();
        return file;
    }
    static QString which(vdb::Vollex11Conn& c) {
        RecordsetPtr rs = c.OpenRecordset(QStringLiteral("Select Name From Which"));
        // A failed query or an empty table gives an empty string, so the caller's comparison fails
        // with a message instead of reading a row that isn't there.
        return rs && !rs->EOF_() ? rs->Value(0).toString() : QString();
    }
    QTemporaryDir root;
};

TEST_F(EarlyOpenTest, TheFilesOfTheRunAreOpenedAheadAndHandedOutOnce) {
    const struct {
        const char* ini;
        const char* dataFolder;
        bool cfg, account, manager;
    } cases[] = {
        {"[SysInfo]\nRunInfo=1\n[DBSet]\nDBType=0\n", "Data", true, true, true},
        {"[SysInfo]\nRunInfo=1\n[DBSet]\nDBType=1\n", "Data", true, false, false}, // server edition
        {"[SysInfo]\nRunInfo=0\n", "bin/Data", true, false, false},                // account set chosen later
        {"[SysInfo]\nRunInfo=1\nFirstRun=1\n", "Data", false, false, false},        // the run ends at once
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ini);
        writeIni(c.ini);
        const QString cfg = makeDb(QString::fromLatin1(c.dataFolder), QStringLiteral("vrcfg.sys"));
        const QString account = makeDb(QString::fromLatin1(c.dataFolder), QStringLiteral("tmpvr.sys"));
        const QString manager = makeDb(QString::fromLatin1(c.dataFolder), QStringLiteral("dbmngtest.sys"));
        // Only the program folder is passed in: the run mode and engine have to come from the ini
        // text written above. Nothing here waits for the worker, so the takes below count on the
        // calls themselves to do any waiting.
        mdlSystem::StartEarlyOpen(bin());
        auto takenCfg = mdlSystem::TakeEarlyOpened(cfg);
        auto takenAccount = mdlSystem::TakeEarlyOpened(account);
        EXPECT_EQ(bool(takenCfg), c.cfg);
        EXPECT_EQ(bool(takenAccount), c.account);
        auto takenManager = mdlSystem::TakeEarlyOpened(manager);
        EXPECT_EQ(bool(takenManager), c.manager);
        // A non-null connection is not enough: the name stored in the file shows that the path
        // asked for and the connection handed out belong together.
        if (takenManager) {
            EXPECT_EQ(which(*takenManager), QStringLiteral("dbmngtest.sys"));
        }
        if (takenCfg) {
            EXPECT_EQ(which(*takenCfg), QStringLiteral("vrcfg.sys"));
        }
        if (takenAccount) {
            EXPECT_EQ(which(*takenAccount), QStringLiteral("tmpvr.sys"));
        }
        EXPECT_EQ(mdlSystem::TakeEarlyOpened(cfg), nullptr) << "handed out once";
        // Clears what this case left untaken, since the next one deletes and rebuilds files at the
        // same paths. The taken connections end with the loop body, also before that.
        mdlSystem::DropEarlyOpened();
    }
}

// The cases share one folder and run in order. Only vrcfg.sys is built at first; tmpvr.sys is
// absent until the last case writes it.
TEST_F(EarlyOpenTest, FilesTheStartUpMustMendAreLeftToIt) {
    writeIni("[SysInfo]\nRunInfo=1\n");
    const QString cfg = makeDb(QStringLiteral("Data"), QStringLiteral("vrcfg.sys"));
    const QString account = root.filePath(QStringLiteral("Data/tmpvr.sys"));
    const struct {
        const char* what;
        std::function<void()> make;
        QString file;
    } cases[] = {
        {"read-only: start-up makes it writable first",
         [&] { QFile::setPermissions(cfg, QFileDevice::ReadOwner); }, cfg},
        {"missing: start-up makes it from the template", [&] { QFile::remove(account); }, account},
        {"not a database: start-up reports it", [&] {
             QFile f(account);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             // The file exists and has a size, but lacks the header an SQLite database begins
             // with. An empty file would not do, as SQLite takes that for a new database.
             f.write(QByteArray(4096, 'x'));
         }, account},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.file == cfg && geteuid() == 0) continue; // the superuser writes to any file
        c.make();
        mdlSystem::StartEarlyOpen(bin());
        EXPECT_EQ(mdlSystem::TakeEarlyOpened(c.file), nullptr);
        mdlSystem::DropEarlyOpened();
        // Undoes the first case, so the later ones run with a writable vrcfg.sys.
        QFile::setPermissions(cfg, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
}

} // namespace
