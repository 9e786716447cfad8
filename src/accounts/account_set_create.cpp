/*
 * Makes and deletes account sets, either as files copied from a template or as PostgreSQL
 * databases built from a schema, and keeps DBList in step with them. gSession.DBType picks the
 * branch: 1 means the server, any other value a file. Creation proposes a free code, lets the user
 * change it, checks the result again, builds the set and only then writes its list row. Deletion
 * connects, asks for a login and checks rights before it removes grid rows, list row and data, in
 * that order. List and server look-ups share gSession.DbMngConn, which must be connected
 * beforehand.
 */
#include "accounts/account_set_create.h"

#include "accounts/accounts_links.h"
#include "app/busy_cursor.h"

#include "accounts/account_set_open.h"
#include "accounts/dlg_input_db.h"
#include "app/account_prepare.h"
#include "app/main_window_link.h"
#include "app/session.h"
#include "app/sys_db.h"
#include "app/user_settings.h"
#include "core/error_block.h"
#include "core/error_log.h"
#include "core/file_paths.h"
#include "core/machine_identity.h"
#include "core/msg_box.h"
#include "data/grid_source.h"
#include "platform/db/schema_def.h"
#include "platform/db/sql_translate.h"
#include "platform/db/vollex11_conn.h"
#include "platform/vb/vb_error.h"
#include "security/perm_check.h"

#include <QCoreApplication>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QRegularExpression>

namespace mdlAccountSet {

namespace {

const char kSource[] = "dlgWzdFile";
// The name of a database on the server. makeServerDatabase spells the template schema's name, also
// "tmpvr", as a literal of its own, so changing one does not change the other.
const QString kWorkingDatabase = QStringLiteral("tmpvr");

// The server's address for the server-machine rule; a socket folder is this machine.
QString serverAddress() {
    const QString host = vdb::SplitServer(gSession.DBSource).host;
    if (host.startsWith(QLatin1Char('/'))) return QStringLiteral("127.0.0.1");
    return mdlMachine::GetLocalIP(host).trimmed();
}

QString addressNote(const QString& server, const QString& action) {
    return QStringLiteral("\r服务器IP [") + server + QStringLiteral("],本机IP[") + gSession.LocalIP +
           QStringLiteral("],请到服务器上去执行") + action + QStringLiteral("帐套操作！");
}

bool serverDbExists(const QString& code) {
    return detail::Manager().IsExistDB(code);
}

// A new server database made from the template's schema text; false with *error, and then nothing is left.
bool makeServerDatabase(const QString& code, QString* error) {
    // Two connections are at work: the manager creates and drops the database, while db is opened
    // on the new database to fill it. *error should come in empty, because the fallback text below
    // is chosen by testing it.
    vdb::Vollex11Conn& mng = detail::Manager();
    if (!mng.CreateDatabase(code)) {
        *error = mng.LastError();
        // Returns without a drop on purpose: creation can fail because the name is taken, and then
        // the database of that name is not this function's to remove.
        return false;
    }
    vdb::Vollex11Conn db;
    db.ConfigureLike(mng, code);
    bool ok = db.Open() && vdb::InstallPgFunctions(db);
    // An open or function-install failure is explained by db itself, while MakeDatabase writes
    // *error on its own. The schema is only run once both earlier steps have worked.
    if (!ok)
        *error = db.LastError();
    else if (!vdb::MakeDatabase(db, mdlSystem::SchemaDir(), QStringLiteral("tmpvr"), error))
        ok = false;
    // Closed on success and on failure alike, so this function leaves no session of its own on the
    // database when it is dropped or handed to the caller.
    db.Close();
    if (!ok) {
        // Covers a step that failed without leaving a message, so that the caller's text does not
        // end in an empty reason.
        if (error->isEmpty()) *error = QStringLiteral("模板建库失败");
        mng.DropDatabase(code);
    }
    return ok;
}

std::optional<DbListRow> createFile(const QString& listTitle, const QString& templatePath, int counter) {
    QString code;
    // The counter starts past the listed codes, but a file can lie in the work folder without
    // being listed. The loop steps over those: if app2.sys and app3.sys exist and the counter is
    // 2, app4 is proposed.
    do {
        code = CodeStem() + QString::number(counter++);
    } while (QFileInfo::exists(AccountFilePath(code)));
    QString name;
    // The code goes in as the proposal and comes back as typed, so nothing found out about the
    // proposal holds any longer. That is why the safety check and the file test follow here.
    if (!detail::AskCodeAndName(listTitle + QStringLiteral("新建"), code, name) || code.isEmpty())
        return std::nullopt;
    if (!CheckAccountCode(code)) return std::nullopt;
    const QString file = AccountFilePath(code);
    if (QFileInfo::exists(file)) {
        MsgBox(QStringLiteral("帐套") + file + QStringLiteral(" 已经存在,请重新输入!"), vbExclamation);
        return std::nullopt;
    }
    QDir().mkpath(QFileInfo(file).absolutePath());
    // The account set is written to, and read by its owner only, from its first byte.
    if (!mdlFile::CopyPrivate(templatePath, file))
        vb::Err().Raise(vb::ErrNo::InvalidArgument, QStringLiteral("无法复制模板文件到 ") + file);
    // Runs on the finished copy; the user and database arguments stay empty because a file set is
    // named by its path alone.
    mdlSystem::DBInitMtl(file, QString(), QString());
    return DbListRow{code, name, file, QDateTime::currentDateTime()};
}

std::optional<DbListRow> createServer(const QString& listTitle, int counter) {
    const QString server = serverAddress();
    // An empty address and "." count as this machine as well. Any other address must equal
    // gSession.LocalIP, so a client computer is turned away before any dialog opens.
    if (!(server == QLatin1String("127.0.0.1") || server.isEmpty() || server == QLatin1String(".") ||
          server == gSession.LocalIP)) {
        MsgBox(
            QStringLiteral("只能在安装PostgreSQL数据库服务器的机器上创建帐套，不能在客户端机器创建帐套！") +
                addressNote(server, QStringLiteral("创建")),
            vbExclamation);
        return std::nullopt;
    }
    QString code;
    do {
        code = CodeStem() + QString::number(counter++);
    } while (serverDbExists(code));
    // In run mode 1 the counted code gives way to vr_tmpdata for as long as the server lacks a
    // database of that name. It is still only a proposal that the user can overwrite.
    if (gSession.RunInfo == 1 && !serverDbExists(QStringLiteral("vr_tmpdata")))
        code = QStringLiteral("vr_tmpdata");
    QString name;
    if (!detail::AskCodeAndName(listTitle + QStringLiteral("新建"), code, name) || code.isEmpty())
        return std::nullopt;
    if (!CheckAccountCode(code)) return std::nullopt;
    // Lowered before the list and server look-ups, so that both test the name that will be used:
    // "Set1" typed here is looked up, created and listed as "set1".
    code = detail::ServerCode(code);
    if (detail::IsListed(code)) {
        MsgBox(QStringLiteral("帐套") + code + QStringLiteral(" 已经存在,请重新输入!"), vbExclamation);
        return std::nullopt;
    }
    vdb::Vollex11Conn& mng = detail::Manager();
    // Filled in before the database exists because two exits return it: adopting a database
    // already on the server, and making a new one.
    const DbListRow row{code, name, mng.DataSource, QDateTime::currentDateTime()};
    if (serverDbExists(code)) {
        // The database exists but is not listed, as happens when a deletion removed the list row
        // and the drop then failed. Saying yes only lists it: neither the schema nor DBInitMtl is
        // run on its contents.
        if (MsgBox(QStringLiteral("数据库中已经存在帐套[") + code + QStringLiteral("],是否添加到帐套列表！"),
                   vbYesNo | vbQuestion) == vbYes)
            return row;
        return std::nullopt;
    }
    QString error;
    bool made = false;
    {
        // The inner block ends the busy cursor's life before either message box below is shown.
        BusyCursor busy;
        made = makeServerDatabase(code, &error);
    }
    if (!made) {
        MsgBox(QStringLiteral("帐套") + code + QStringLiteral("未成功增加!错误原因:") + error, vbInformation);
        return std::nullopt;
    }
    MsgBox(QStringLiteral("帐套") + code + QStringLiteral("增加成功"), vbInformation);
    mdlSystem::DBInitMtl(mng.DataSource, mng.User, code);
    return row;
}

// The rights to delete an account set: both commands held with "A" at position 1. A user without
// an entry of its own for a command is refused.
bool mayDelete() {
    // Both ids must pass both tests, so one denial or one missing permission refuses the deletion.
    // The user judged is the one in gSession at the time of the call, which is why deleteRow logs
    // in first.
    for (long id : {1073L, 1249L}) {
        if (mdlSystem::IsOperDenied(id, 1)) return false;
        if (!mdlSystem::HasUserOperPerm(gSession.UserID, id, 1)) return false;
    }
    return true;
}

bool login() {
    return mdlSystem::ShowLogin(mdlMainWnd::Owner()).LoggedIn();
}

// A file that is already missing is no error. If the main file cannot be removed, the raise comes
// before the loop, so the -wal and -shm files stay beside the database they belong to. Their own
// removal is not checked, since often neither exists.
void removeFile(const QString& file) {
    if (QFileInfo::exists(file) && !QFile::remove(file))
        vb::Err().Raise(vb::ErrNo::InvalidArgument, QStringLiteral("无法删除文件 ") + file);
    for (const char* suffix : {"-wal", "-shm"})
        QFile::remove(file + QLatin1String(suffix));
}

// On the server the name alone identifies the row, because its DBSource may be empty.
void deleteListRow(const DbListRow& row) {
    vdb::Vollex11Conn& mng = detail::Manager();
    // A file row is told apart by its file as well: a code listed twice may name two files.
    const bool ok = gSession.DBType == 1
                        ? mng.ExecuteP(QStringLiteral("Delete From DBList Where DBName=?"), {row.DBName})
                        : mng.ExecuteP(QStringLiteral("Delete From DBList Where DBName=? And DBSource=?"),
                                       {row.DBName, row.DBSource});
    if (!ok) vdb::RaiseDbError(mng);
}

// Tells a stale list row from a set that merely cannot be reached. deleteRow asks this after a
// failed connection, where deleting the row of an existing set would hide its data.
bool accountSetGone(const DbListRow& row) {
    if (gSession.DBType == 1) return !serverDbExists(row.DBName);
    return !QFileInfo::exists(row.DBSource);
}

// The order is the safeguard here: everything that can refuse comes before the first deletion. The
// early exits after a successful connection leave gSession.DbConn open on the chosen set.
bool deleteRow(const DbListRow& row, const std::function<bool()>& removeGridRows) {
    if (row.DBName.isEmpty()) {
        MsgBox(QStringLiteral("请选定要删除的帐套！"), vbExclamation);
        return false;
    }
    // A server row may carry no server (imported ones): the connection settings' server stays.
    if (gSession.DBType != 1 || !row.DBSource.isEmpty()) gSession.DBSource = row.DBSource;
    gSession.DBName = row.DBName;
    if (!mdlSystem::DBAdoConnect(gSession.DbConn)) {
        MsgBox(QStringLiteral("连接数据库服务器 ") + gSession.DBSource + QStringLiteral(" 失败,无法删除！"),
               vbExclamation);
        // With no connection there can be no login or rights check, so only a set that no longer
        // exists is taken off the list. For example, when the .sys file was removed by hand, the
        // grid is asked, the list row goes and no data is touched.
        if (!accountSetGone(row) || !removeGridRows()) return false;
        deleteListRow(row);
        return true;
    }
    QString notice = QStringLiteral("在删除帐套前，请先备份该帐套，然后再删除该帐套，点击确定开始备份帐套");
    if (gSession.DbConn->DBType == 1) {
        const QString server = serverAddress();
        if (server == QLatin1String("127.0.0.1") || server == gSession.LocalIP) {
            notice = QStringLiteral("只能在安装PostgreSQL数据库服务器的机器上删除帐套，") + notice;
        } else {
            MsgBox(QStringLiteral("只能在安装PostgreSQL数据库服务器的机器上删除帐套，在删除帐套前，请先备份该"
                                  "帐套，然后再删除该帐套") +
                       addressNote(server, QStringLiteral("删除")),
                   vbExclamation);
            return false;
        }
    }
    MsgBox(notice, vbExclamation);
    // The backup link may be unset, and then no offer is made. Its outcome is not looked at; the
    // question below decides whether to go on.
    if (const auto offer = mdlLinks::Accounts().offerBackup) offer();
    if (MsgBox(
            QStringLiteral(
                "删除帐套需要有该帐套管理员权限才可以删除,如果选择是将会弹出登录对话确认框确认您是否有删除权"
                "限！确信要删除帐套吗？"),
            vbYesNo | vbQuestion) != vbYes)
        return false;
    mdlSystem::LoadDBVer(*gSession.DbConn);
    // gSession already names the chosen account set at this point, so the login concerns that set
    // and not the one that was open before.
    if (!login()) return false;
    if (!mayDelete()) {
        MsgBox(QStringLiteral("用户") + gSession.UserName +
                   QStringLiteral("没有对该操作的权限，需要具有管理员权限的才能删除帐套！\r\r管理员可以 单击 "
                                  "【文件】再选择【用户设置】"
                                  "或者【操作员管理】进行操作授权！"),
               vbExclamation);
        return false;
    }
    // The program's own connection must be gone before the file or database is removed. If the
    // grid then refuses, nothing has been deleted, but gSession.DbConn stays closed.
    gSession.DbConn->Close();
    mdlGridEx::QueryRows::CloseIdleConnections(); // lists' readers kept open are no other users
    if (!removeGridRows()) return false;
    // The list row goes before the data. Should the drop fail, the database survives unlisted, and
    // creating a set with the same code offers to list it again.
    deleteListRow(row);
    if (gSession.DBType == 1) {
        // The drop ends every session on the database first.
        BusyCursor busy;
        vdb::Vollex11Conn& mng = detail::Manager();
        // A database that has vanished in the meantime counts as deleted; only a drop that was
        // tried and failed raises.
        if (serverDbExists(row.DBName) && !mng.DropDatabase(row.DBName)) vdb::RaiseDbError(mng);
    } else {
        removeFile(row.DBSource);
    }
    return true;
}

} // namespace

namespace detail {

vdb::Vollex11Conn& Manager() {
    if (!gSession.DbMngConn) vb::Err().Raise(91, QStringLiteral("帐套管理库未连接"));
    return *gSession.DbMngConn;
}

bool IsListed(const QString& code) {
    vdb::Vollex11Conn& mng = Manager();
    vdb::RecordsetPtr rs = mng.OpenRecordsetP(QStringLiteral("Select * From DBList Where DBName=?"), {code});
    // A failed query raises instead of answering false, which callers would take to mean that the
    // code is free.
    if (!rs) vdb::RaiseDbError(mng);
    return rs->RecordCount() > 0;
}

int CounterPastListed() {
    int counter = 0;
    // The increment also happens on the test that ends the loop, so the result is one past the
    // first unlisted number: 1 when nothing is listed, 3 when stem0 and stem1 are. Later numbers
    // may still be listed, so callers test the final code again.
    while (IsListed(CodeStem() + QString::number(counter++))) {
    }
    return counter;
}

void AddListRow(const DbListRow& row) {
    vdb::Vollex11Conn& mng = Manager();
    if (!mng.ExecuteP(
            QStringLiteral("Insert Into DBList (DBName, ChineseName, DBSource, CreateTime, IsDft) Values "
                           "(?, ?, ?, ?, 0)"),
            {row.DBName, row.ChineseName, row.DBSource, vdb::DateTimeText(row.CreateTime)}))
        vdb::RaiseDbError(mng);
}

bool AskCodeAndName(const QString& caption, QString& code, QString& name) {
    dlgInputDB dlg;
    dlg.Init(caption, code, QString());
    mdlSystem::RunModal(dlg);
    // On cancel both arguments keep their values, as they are written only after this test.
    if (dlg.Modal != 1) return false;
    code = dlg.mstrCode;
    name = dlg.mstrName;
    return true;
}

QString ServerCode(const QString& code) {
    return code.toLower();
}

} // namespace detail

std::optional<DbListRow> CreateAccountSet(const QString& listTitle) {
    return ErrorBlock(kSource, "ProcAddDelFile", 2, std::optional<DbListRow>(),
                      [&]() -> std::optional<DbListRow> {
                          const QString templatePath = TemplatePath();
                          // Tested before any dialog, so the user does not type a code in vain.
                          // Only the file branch receives this path; the server branch finds the
                          // schema through SchemaDir().
                          if (!QFileInfo(templatePath).isFile()) {
                              MsgBox(QStringLiteral("模板文件[") + templatePath + QStringLiteral("]") +
                                         QStringLiteral("不存在!请修复之后再运行！"),
                                     vbExclamation);
                              return std::nullopt;
                          }
                          const int counter = detail::CounterPastListed();
                          std::optional<DbListRow> row = gSession.DBType == 1
                                                             ? createServer(listTitle, counter)
                                                             : createFile(listTitle, templatePath, counter);
                          // Written last, so a creation that failed or was cancelled leaves no row
                          // behind.
                          if (row) detail::AddListRow(*row);
                          return row;
                      });
}

bool MakeWorkingDatabase(QString* error) {
    error->clear();
    return ErrorBlock(kSource, "MakeWorkingDatabase", kWorkingDatabase, false, [&] {
        // An existing working database is used as it stands, which makes repeated calls harmless
        // to its contents.
        if (serverDbExists(kWorkingDatabase)) return true;
        mdlFile::WriteInfoLog(kSource, QStringLiteral("MakeWorkingDatabase"), kWorkingDatabase,
                              QStringLiteral("工作库不存在，由模板创建"));
        bool made = false;
        {
            BusyCursor busy;
            made = makeServerDatabase(kWorkingDatabase, error);
        }
        if (!made) return false;
        vdb::Vollex11Conn& mng = detail::Manager();
        mdlSystem::DBInitMtl(mng.DataSource, mng.User, kWorkingDatabase);
        return true;
    });
}

bool DeleteAccountSet(const DbListRow& row, const std::function<bool()>& removeGridRows) {
    return ErrorBlock(kSource, "ProcAddDelFile", 4, false, [&] { return deleteRow(row, removeGridRows); });
}

bool CheckAccountCode(const QString& code) {
    // File sets obey the same rule as databases, since AccountFilePath puts the code straight into
    // a path.
    if (vdb::IsSafeDatabaseName(code)) return true;
    MsgBox(QStringLiteral("帐套代号[") + code +
               QStringLiteral(
                   "]只能由英文字母、数字和下划线组成，并以字母或下划线开头，最长63个字符,请重新输入!"),
           vbExclamation);
    return false;
}

QString TemplatePath() {
    if (gSession.DBType == 1) return QDir(mdlSystem::SchemaDir()).filePath(QStringLiteral("tmpvr.schema"));
    return mdlSystem::TemplateFile(QStringLiteral("tmpvr.sys"));
}

QString AccountFilePath(const QString& code) {
    return QDir(gSettings.DftPathWork).filePath(code + QStringLiteral(".sys"));
}

QString CodeStem() {
    // "my-app.1" loses its last suffix and gives "my_app" by way of "my-app"; "7vr" becomes
    // "v7vr", as a code may not begin with a digit. The cut to 50 leaves 13 of the 63 allowed
    // characters for the counter.
    QString stem = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    stem.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_]")), QStringLiteral("_"));
    if (stem.isEmpty() || stem.at(0).isDigit()) stem.prepend(QLatin1Char('v'));
    return stem.left(50);
}

} // namespace mdlAccountSet
