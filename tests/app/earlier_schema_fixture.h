#pragma once
// An account set as an earlier schema version made it (the shipped tables with some columns as they
// were then, no shipped rows), in a program folder of its own, for the tests of what opening it with
// this build changes.
#include "app/sys_db.h"
#include "core/app_info.h"
#include "platform/db/schema_def.h"
#include "support/db_test_support.h"
#include "support/test_dirs.h"

#include <QDir>
#include <QTemporaryDir>
#include <functional>

namespace vrtest {

class EarlierAccountSetTest : public DbTest {
protected:
    QTemporaryDir programDir;
    vdb::SchemaDef shipped;
    void SetUp() override {
        DbTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        QDir(programDir.path()).mkpath(QStringLiteral("Log"));
        mdlApp::SetAppPath(programDir.path());
        mdlSystem::SetSchemaDir(SourcePath("/schema"));
        QString err;
        ASSERT_TRUE(vdb::ParseSchemaFile(SourcePath("/schema/tmpvr.schema"), &shipped, &err)) << err.toStdString();
    }
    void TearDown() override {
        mdlSystem::SetSchemaDir(QString());
        mdlApp::SetAppPath(QString());
        DbTest::TearDown();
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
    void run(const QStringList& statements) {
        for (const QString& s : statements)
            ASSERT_TRUE(conn().Execute(s)) << s.toStdString() << ": " << conn().LastError().toStdString();
    }
};

} // namespace vrtest
