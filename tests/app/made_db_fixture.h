#pragma once
// Databases made from the shipped schema text in a program folder of their own, for the tests of
// what an older database gains at start-up.
#include "app/sys_db.h"
#include "core/app_info.h"
#include "platform/db/schema_def.h"
#include "support/db_test_support.h"
#include "support/test_dirs.h"

#include <QDir>
#include <QTemporaryDir>
#include <functional>

namespace vrtest {

// A program folder with its log folder, the shipped schema texts as the schema folder.
class ProgramFolderDbTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        QDir(programDir.path()).mkpath(QStringLiteral("Log"));
        mdlApp::SetAppPath(programDir.path());
        mdlSystem::SetSchemaDir(SourcePath("/schema"));
    }
    void TearDown() override {
        mdlSystem::SetSchemaDir(QString());
        mdlApp::SetAppPath(QString());
        DbTest::TearDown();
    }
    void exec(const QString& sql) {
        ASSERT_TRUE(conn().Execute(sql)) << sql.toStdString() << " " << conn().LastError().toStdString();
    }
    void run(const QStringList& statements) {
        for (const QString& s : statements)
            ASSERT_NO_FATAL_FAILURE(exec(s));
    }
    QTemporaryDir programDir;
};

// The database ("vrcfg" or "tmpvr") as the shipped schema and rows make it.
class MadeDbTest : public ProgramFolderDbTest {
protected:
    explicit MadeDbTest(const char* db) : m_db(QString::fromLatin1(db)) {}
    void SetUp() override {
        shipped = m_db;
        ProgramFolderDbTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        QString err;
        ASSERT_TRUE(vrtest::MakeShipped(conn(), m_db, &err)) << err.toStdString();
    }

private:
    QString m_db;
};

// An account set as an earlier schema version made it: the shipped tables with some columns as they
// were then, no shipped rows.
class EarlierAccountSetTest : public ProgramFolderDbTest {
protected:
    vdb::SchemaDef shipped;
    void SetUp() override {
        ProgramFolderDbTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        QString err;
        ASSERT_TRUE(vdb::ParseSchemaFile(SourcePath("/schema/tmpvr.schema"), &shipped, &err)) << err.toStdString();
    }
    // The shipped tables with each column passed through `then` (what it was in that version), stamped
    // with the version.
    void makeEarlier(int version, const std::function<void(const vdb::TableDef&, vdb::ColumnDef&)>& then) {
        vdb::SchemaDef prev = shipped;
        for (vdb::TableDef& t : prev.tables)
            for (vdb::ColumnDef& c : t.columns)
                then(t, c);
        QString err;
        ASSERT_TRUE(vdb::CreateSchema(conn(), prev, &err)) << err.toStdString();
        run({QStringLiteral("Insert Into Sys_DBInfo (DBVer, SchemaVer) Values (25, %1)").arg(version)});
    }
};

} // namespace vrtest
