/*
 * Gives approval tests a database, a session and the helpers to fill and inspect them. SetUp
 * creates the tables first, then points the session globals, program folder, user settings and
 * rights cache at this test's own data; TearDown lets go of the connection before the base class
 * ends. Tests build a case with addFlow, addUser and grant, then read the outcome back with
 * scalar, count and the log readers, all through the connection and cache the session itself uses.
 * MakeGrid stands apart and needs no database.
 */
#pragma once
// An account set holding the shipped definitions of the tables the approval flows and the record
// deletion use (and DBTblField and SysTblRelD of the configuration database, in the same database),
// open as the session's account set, with a logged-in user, rights and a private log folder.
#include "app/session.h"
#include "app/user_settings.h"
#include "core/app_info.h"
#include "core/msg_box.h"
#include "core/settings_store.h"
#include "support/user_store.h"
#include "platform/db/schema_def.h"
#include "platform/grid/flex_grid.h"
#include "platform/vb/codepage.h"
#include "security/perm_cache.h"
#include "support/db_test_support.h"
#include "support/test_dirs.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <memory>

namespace approvaltest {

// A list grid with one fixed row and column, a column per key and a row per list of cell texts.
inline std::unique_ptr<FlexGrid> MakeGrid(const QStringList& keys, const QList<QStringList>& rows) {
    auto g = std::make_unique<FlexGrid>();
    g->SetFixedRows(1);
    g->SetFixedCols(1);
    // Column 0 is the fixed one, so the keys sit in columns 1 to keys.size(): two keys make three
    // columns.
    g->SetCols(keys.size() + 1);
    g->SetRows(1);
    for (int c = 0; c < keys.size(); ++c)
        g->SetColKey(c + 1, keys[c]);
    // The leading tab leaves the fixed column empty, so {"a","b"} is added as "\ta\tb" and lands
    // in columns 1 and 2. A cell text must not contain a tab itself, or the later cells would
    // shift.
    for (const QStringList& row : rows)
        g->AddItem(QLatin1Char('\t') + row.join(QLatin1Char('\t')));
    return g;
}

class ApprovalDbTest : public vrtest::DbTest {
protected:
    QTemporaryDir programDir;
    vrtest::UserStore userStore;

    void SetUp() override {
        DbTest::SetUp();
        // A skip or fatal failure in the base SetUp only returns from that function, so it has to
        // be checked here before the database is used.
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_NO_FATAL_FAILURE(makeTables(
            "tmpvr",
            {"OA_FlowList", "OA_FlowStep", "OA_AuthStep", "OA_FlowAuthList", "HT_Auth",  "OA_FLowDetail",
             "Sys_Users",   "Sys_UGroup",  "Sys_Log",     "EquipMent",       "Equip_MX", "Equip_FS",
             "Equip_ZCIO",  "Equip_ZCCZ",  "Equip_MXIO",  "Equip_DBM",       "HT_FKB",   "JXC_Order",
             "JXC_IOCK",    "Sys_DBInfo",  "Equip_Type"},
            {"v_OA_FlowList"}));
        ASSERT_NO_FATAL_FAILURE(makeTables("vrcfg", {"DBTblField", "SysTblRelD", "DBTblList"}, {}));
        // The log folder must exist under the program path, because errorLogged and infoLog look
        // for their files in it.
        QDir(programDir.path()).mkpath(QStringLiteral("Log"));
        mdlApp::SetAppPath(programDir.path());
        userStore.Use(programDir.filePath(QStringLiteral("user.ini")));
        mdlReg::InitRegPath(QStringLiteral("SOFTWARE\\Vantor\\test"), QStringLiteral("Postion"),
                            QStringLiteral("Setting"));
        // Session and configuration connections are the same one, which is why the vrcfg tables
        // are created beside the tmpvr ones.
        gSession.DbConn = db->conn;
        gDbSys = db->conn;
        gSession.DBVer = 25;
        gSession.UserID = 2;
        gSession.PermUserID = 2;
        gSession.IsAdmin = false;
        gSession.OnlyOperMe = 0;
        login(QStringLiteral("张三"));
        gSettings.AutoLog = 0;
        // The cache starts empty and already marked loaded, so the rights in it are just those a
        // test adds with grant.
        gPermCache = std::make_shared<PermDictionary>();
        gPermCache->Loaded = true;
    }
    // GoogleTest runs this even when SetUp skipped or failed, so it must not rely on SetUp having
    // reached its end.
    void TearDown() override {
        gSession.DbConn.reset();
        gDbSys.reset();
        gSession.UserName.clear();
        gPermCache = std::make_shared<PermDictionary>();
        mdlReg::ResetForTest();
        mdlApp::SetAppPath(QString());
        DbTest::TearDown();
    }

    void login(const QString& name) { gSession.UserName = name; }
    // The rights string of a command for the session's permission user ("A" allows a position).
    void grant(long id, const QString& rights) {
        auto p = std::make_shared<clsPerm>();
        p->UserID = gSession.PermUserID;
        p->PermID = id;
        p->MsgID = id;
        p->PermString = rights;
        // User 2 and command 15 give the key "2K15". The user part is read at the time of the
        // call, so a test that changes PermUserID must do so before granting.
        const QString key = QString::number(gSession.PermUserID) + QLatin1Char('K') + QString::number(id);
        // Removing the old entry first lets a test grant the same command again with other rights.
        gPermCache->Remove(key);
        gPermCache->Add(key, p);
    }

    void exec(const QString& sql, const QVariantList& params = {}) {
        // A failed assertion leaves only this helper; the calling test runs on unless it checks
        // HasFatalFailure.
        ASSERT_TRUE(conn().ExecuteP(sql, params))
            << sql.toStdString() << ": " << conn().LastError().toStdString();
    }
    QVariant scalar(const QString& sql, const QVariantList& params = {}) {
        return conn().Scalar(sql, params);
    }
    int count(const QString& table, const QString& where = QStringLiteral("1=1"),
              const QVariantList& params = {}) {
        // The condition is pasted into the SQL as it stands, so values belong in params, one for
        // each question mark. The default 1=1 counts the whole table.
        return scalar(QStringLiteral("Select Count(*) From ") + table + QStringLiteral(" Where ") + where,
                      params)
            .toInt();
    }
    bool errorLogged() const {
        // The program folder is new for each test, so the mere presence of the file means this
        // test logged an error.
        return QFile::exists(programDir.filePath(QStringLiteral("Log/ErrorOper.log")));
    }
    QString infoLog() const {
        QFile f(programDir.filePath(QStringLiteral("Log/LogInfo.log")));
        // The log is decoded from code page 936 to compare with Unicode text; a file that cannot
        // be opened reads as empty.
        return f.open(QIODevice::ReadOnly) ? vb::FromCP936(f.readAll()) : QString();
    }

    // A flow of a kind with its steps (name and approvers each).
    void addFlow(int id, int kind, const QString& users, const QList<QPair<QString, QString>>& steps,
                 const QString& order = QStringLiteral("1")) {
        // StepS receives the order text, not the number of entries in steps.
        exec(QStringLiteral(
                 "Insert Into OA_FlowList (ID, DBID, Name, StepS, UserListPerm) Values (?,?,?,?,?)"),
             {id, kind, QStringLiteral("流程%1").arg(id), order, users});
        int no = 0;
        for (const auto& [name, approvers] : steps)
            exec(
                QStringLiteral("Insert Into OA_FlowStep (ObjID, StepNo, Name, AuthManList) Values (?,?,?,?)"),
                {id, ++no, name, approvers});
    }
    void addUser(int id, const QString& name, int group, int grade = 0) {
        exec(QStringLiteral(
                 "Insert Into Sys_Users (ID, ParentID, Name, GroupID, AuthGrade) Values (?,0,?,?,?)"),
             {id, name, group, grade});
    }

private:
    // Both sets are taken by value because they are used up: each definition found removes its
    // name, and whatever is left was not in the schema. Names must match the schema's spelling,
    // including case, as in OA_FLowDetail.
    void makeTables(const char* database, QSet<QString> tables, QSet<QString> views) {
        vdb::SchemaDef all, part;
        QString err;
        ASSERT_TRUE(vdb::ParseSchemaFile(
            vrtest::SourcePath("/schema/%1.schema").arg(QString::fromLatin1(database)), &all, &err))
            << err.toStdString();
        part.database = all.database;
        for (const vdb::TableDef& t : all.tables)
            if (tables.remove(t.name)) part.tables.append(t);
        for (const vdb::ViewDef& v : all.views)
            if (views.remove(v.name)) part.views.append(v);
        // Checked before anything is created, so a misspelt name fails here and not later as a
        // missing table in some query.
        ASSERT_TRUE(tables.isEmpty() && views.isEmpty()) << "not in the schema";
        ASSERT_TRUE(vdb::CreateSchema(conn(), part, &err)) << err.toStdString();
    }
};

} // namespace approvaltest
