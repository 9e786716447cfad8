#pragma once
// A database made from the shipped schema text ("vrcfg" or "tmpvr") in a program folder of its own,
// for the tests of what an older database gains at start-up.
#include "app/sys_db.h"
#include "core/app_info.h"
#include "platform/db/schema_def.h"
#include "support/db_test_support.h"
#include "support/test_dirs.h"

#include <QDir>
#include <QTemporaryDir>

namespace vrtest {

class MadeDbTest : public DbTest {
protected:
    explicit MadeDbTest(const char* db) : m_db(QString::fromLatin1(db)) {}
    void SetUp() override {
        DbTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        QDir(programDir.path()).mkpath(QStringLiteral("Log"));
        mdlApp::SetAppPath(programDir.path());
        mdlSystem::SetSchemaDir(SourcePath("/schema"));
        QString err;
        ASSERT_TRUE(vdb::MakeDatabase(conn(), SourcePath("/schema"), m_db, &err)) << err.toStdString();
    }
    void TearDown() override {
        mdlSystem::SetSchemaDir(QString());
        mdlApp::SetAppPath(QString());
        DbTest::TearDown();
    }
    void exec(const QString& sql) {
        ASSERT_TRUE(conn().Execute(sql)) << sql.toStdString() << " " << conn().LastError().toStdString();
    }
    QTemporaryDir programDir;

private:
    QString m_db;
};

} // namespace vrtest
