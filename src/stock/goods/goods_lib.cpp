// The goods library file: an SQLite file with the account set's goods tables (groups, goods, bills of
// materials, a price list). The catalogue opens one in its place, saves its goods into one, and
// imports one into the database it shows. Rows are copied column by column by name.
#include "stock/goods/frm_goods.h"

#include "app/busy_cursor.h"
#include "app/cfg_import.h"
#include "app/session.h"
#include "app/sys_db.h"
#include "app/user_settings.h"
#include "core/error_block.h"
#include "core/error_log.h"
#include "core/file_dialogs.h"
#include "core/msg_box.h"
#include "data/record_ids.h"
#include "platform/db/db_file_copy.h"
#include "platform/db/recordset.h"
#include "platform/db/vollex11_conn.h"
#include "platform/vb/vb_error.h"
#include "security/perm_check.h"

#include <QDir>
#include <QFileInfo>
#include <QTreeWidget>

namespace {

const char* const kLibraryTables[] = {"Pub_CJGroup", "Pub_CJB", "SC_BOM"};

QString libraryTemplate() {
    return mdlSystem::DataPath() + QStringLiteral("vrMtl.mtl");
}

QString outputFolder() {
    QString folder = gSettings.DftPathOutput;
    if (!folder.isEmpty() && !folder.endsWith(u'/') && !folder.endsWith(u'\\')) folder += QDir::separator();
    return folder;
}

// The file opened on a connection of its own; null when it cannot be opened. A file without the
// goods tables is refused with a message.
std::shared_ptr<vdb::Vollex11Conn> openLibrary(const QString& file) {
    if (file.isEmpty() || !QFileInfo(file).isFile()) return nullptr;
    auto conn = std::make_shared<vdb::Vollex11Conn>();
    conn->DBType = 0;
    conn->DataSource = file;
    if (!conn->Open()) return nullptr;
    for (const char* table : kLibraryTables) {
        if (!conn->IsExistTable(QString::fromLatin1(table))) {
            MsgBox(QStringLiteral("所选文件不是商品库文件（缺少表") + QString::fromLatin1(table) +
                       QStringLiteral("）：") + QDir::toNativeSeparators(file),
                   vbExclamation);
            return nullptr;
        }
    }
    return conn;
}

// Appends every row of the table from one database to the other (inside the target's transaction);
// with newIDs the rows get fresh keys of the target. Raises naming the table when a row or value
// could not be stored.
void copyTableOrRaise(vdb::Vollex11Conn& from, vdb::Vollex11Conn& to, const QString& table, bool newIDs = false) {
    auto source = from.OpenOrRaise(QStringLiteral("Select * From ") + table);
    auto target = to.OpenOrRaise(QStringLiteral("Select * From ") + table + QStringLiteral(" Where 1=0"));
    mdlSystem::CopyStats stats;
    if (newIDs) {
        to.LockForNewID(table);
        int next = mdlIndex::GetNewID(to, table);
        stats = mdlSystem::CopyRsByTypeEx(source, target, next);
    } else {
        stats = mdlSystem::CopyRs(source, target);
    }
    if (!stats.Ok())
        vb::Err().Raise(vb::ErrNo::DbFailure, QStringLiteral("表%1复制失败（%2处错误）").arg(table).arg(stats.failures));
}

} // namespace

void frmGoods::ProcOpenDBFile() {
    const QString file = mdlFile::ShowOpenFileDialog(libraryTemplate(), QStringLiteral("mtl"));
    if (!file.isEmpty()) OpenDBFile(file);
}

bool frmGoods::OpenDBFile(const QString& file) {
    return ErrorBlock(this, "ProcOpenDBFile", {}, false, [&] {
        auto conn = openLibrary(file);
        if (!conn) return false;
        if (!conn->IsExistView(ViewName))
            mdlSystem::CreateGroupView(*conn, GroupTable, TableName, ViewName, QStringLiteral("GroupID"));
        DB = conn;
        // The tree shows the file's groups at once; the list keeps its rows until a group is clicked.
        loadTree();
        return true;
    });
}

void frmGoods::ProcSaveDBFile() {
    const QString file = mdlFile::ShowSaveFileDialog(outputFolder() + QStringLiteral("导出商品库.mtl"), QStringLiteral("mtl"));
    if (!file.isEmpty()) SaveDBFile(file);
}

bool frmGoods::SaveDBFile(const QString& file) {
    if (!DB) return false;
    BusyCursor wait;
    if (!QFileInfo::exists(file)) {
        // The default library may be open in this window, its latest rows still in its log.
        // A file that cannot be made cannot be opened: the save ends quietly (logged).
        if (const QString why = vdb::CopyDatabaseFile(libraryTemplate(), file); !why.isEmpty()) {
            mdlFile::WriteErrorLog(this, QStringLiteral("ProcSaveDBFile"), file, why);
            return false;
        }
    }
    auto conn = openLibrary(file);
    if (!conn) return false;
    ErrOptions told;
    // "保存成功!" would not be true: the user is told in one sentence, the reason is in the log.
    told.after = [](int, const QString&) { MsgBox(QStringLiteral("保存失败，商品库文件未改变。"), vbExclamation); };
    // The file's tables are replaced whole or not at all; its price list stays.
    const bool ok = ErrorBlock(
        this, "ProcSaveDBFile", {}, false,
        [&] {
            vdb::RunInTransaction(*conn, [&] {
                for (const char* table : kLibraryTables)
                    conn->ExecuteOrRaise(QStringLiteral("Delete From ") + QString::fromLatin1(table));
                for (const char* table : kLibraryTables) copyTableOrRaise(*DB, *conn, QString::fromLatin1(table));
            });
            return true;
        },
        told);
    conn->Close();
    if (ok) MsgBox(QStringLiteral("保存成功!"), vbExclamation);
    return ok;
}

void frmGoods::ProcImpMtlFile() {
    if (mdlSystem::IsOperDenied(1073, 1) || mdlSystem::IsOperDenied(1249, 1)) {
        MsgBox(QStringLiteral("需要有管理员操作权限才能执行此操作，在【文件】-【操作员管理】或【用户管理】可以设置权限管理！"),
               vbExclamation);
        return;
    }
    const QString file = mdlFile::ShowOpenFileDialog(outputFolder(), QStringLiteral("mtl"));
    if (!file.isEmpty() && QFileInfo::exists(file)) ImpMtlFile(file);
}

bool frmGoods::ImpMtlFile(const QString& file) {
    if (!DB) return false;
    if (mdlSystem::IsOperDenied(1073, 1) || mdlSystem::IsOperDenied(1249, 1)) {
        MsgBox(QStringLiteral("需要有管理员操作权限才能执行此操作，在【文件】-【操作员管理】或【用户管理】可以设置权限管理！"),
               vbExclamation);
        return false;
    }
    BusyCursor wait;
    auto conn = openLibrary(file);
    if (!conn) return false;
    ErrOptions told;
    told.after = [](int, const QString&) { MsgBox(QStringLiteral("导入失败，商品资料未改变。"), vbExclamation); };
    const bool ok = ErrorBlock(
        this, "ProcImpMtlFile", {}, false,
        [&] {
            vdb::RunInTransaction(*DB, [&] {
                DB->ExecuteOrRaise(QStringLiteral("Delete From ") + GroupTable);
                DB->ExecuteOrRaise(QStringLiteral("Delete From ") + TableName);
                // The file's bills replace those of the same products; other bills stay. Their rows
                // get keys of this database, so a second import neither doubles nor collides.
                QStringList parents;
                auto rs = conn->OpenOrRaise(QStringLiteral("Select Distinct ParentCode From SC_BOM"));
                for (; !rs->EOF_(); rs->MoveNext()) parents << rs->Value(0).toString();
                for (const QString& p : parents)
                    DB->ExecuteOrRaise(QStringLiteral("Delete From SC_BOM Where ParentCode=?"), {p});
                copyTableOrRaise(*conn, *DB, GroupTable);
                copyTableOrRaise(*conn, *DB, TableName);
                copyTableOrRaise(*conn, *DB, QStringLiteral("SC_BOM"), true);
            });
            return true;
        },
        told);
    conn->Close();
    if (ok) MsgBox(QStringLiteral("导入成功，请退出该界面后，再重新开启！"), vbExclamation);
    return ok;
}
