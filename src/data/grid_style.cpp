// Grid-style files: layouts moved between the configuration database and a style file, one key per
// transaction.
#include "data/grid_style.h"

#include "app/busy_cursor.h"
#include "app/cfg_import.h"
#include "app/kind_tables.h"
#include "app/main_window_link.h"
#include "app/session.h"
#include "app/sys_db.h"
#include "core/error_block.h"
#include "core/file_dialogs.h"
#include "core/msg_box.h"
#include "core/text_convert.h"
#include "data/grid_apply.h"
#include "data/grid_disp.h"
#include "platform/db/recordset.h"
#include "platform/db/vollex11_conn.h"

#include <QFile>
#include <QFileInfo>
#include <cmath>

namespace mdlGridEx {
namespace {

const QString kGridList = QStringLiteral("GridList");
const QString kGridDisp = QStringLiteral("GridDisp");
const QString kGridType = QStringLiteral("GridType");
const QString kObjID = QStringLiteral("ObjID");

// The layout tables of a kind: order kinds kept their own tables before configuration version 14.
struct KindTables {
    QString main, detail;
};
// A nonzero order kind selects the order tables; 0 selects the record tables, also when the caller
// has no kind at all. The result is the pair GridDispImpExpSingle takes as its main and detail
// table.
KindTables kindTables(int orderKind) {
    const mdlKind::KindTables t = orderKind != 0 ? mdlKind::OrderKindTables() : mdlKind::RecordKindTables();
    return {t.list, t.field};
}

// A style file opened as the other database; false (without a word) when it cannot be opened.
bool openStyleFile(vdb::Vollex11Conn& file, const QString& path) {
    file.DBType = 0;
    file.DataSource = path;
    // The file test comes first, so Open is not tried on a missing path or a folder.
    return QFileInfo(path).isFile() && file.Open();
}

// The file to export into, copied from the template when new; empty after the missing-template
// message or a cancelled dialog.
QString exportTarget(const QString& proposedName) {
    const QString tmpl = StyleTemplatePath();
    if (!QFileInfo(tmpl).isFile()) {
        MsgBox(QStringLiteral("模版文件") + tmpl + QStringLiteral("不存在，无法导出！"), vbExclamation);
        return QString();
    }
    const QString path = mdlFile::ShowSaveFileDialog(proposedName, QStringLiteral("grd"));
    if (path.isEmpty()) return QString();
    // A file that already exists is kept and receives the keys on top of what it holds; only a new
    // path starts from the template.
    if (!QFileInfo::exists(path) && !QFile::copy(tmpl, path))
        vb::Err().Raise(vb::ErrNo::DbFailure, QStringLiteral("无法复制模版文件到 ") + path);
    // A copy of a read-only template must still take rows.
    QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::WriteOwner);
    return path;
}

QString gridLabel(int gridType) {
    return QStringLiteral("表格样式 GridType=") + QString::number(gridType);
}
QString kindLabel(int kind) {
    return QStringLiteral("窗体样式 ID=") + QString::number(kind);
}

// The grid types of the GridList rows a query gives.
QList<int> gridTypesOf(vdb::Vollex11Conn& conn, const QString& sql) {
    RecordsetPtr rs = conn.OpenRecordset(sql);
    if (!rs) vdb::RaiseDbError(conn);
    QList<int> types;
    // A GridType without a leading number becomes 0, a key GridDispImpExpSingle passes over
    // without counting it as failed.
    for (; !rs->EOF_(); rs->MoveNext())
        types << mdlConvert::LeadingOf(rs->Value(kGridType).toString()).value_or(0);
    rs->Close();
    return types;
}

// What the user is told when some keys did not move.
void reportFailures(const QStringList& failed, bool import) {
    MsgBox((import ? QStringLiteral("以下样式导入失败，其余样式已导入：")
                   : QStringLiteral("以下样式导出失败，其余样式已导出：")) +
               QStringLiteral("\r\r") + failed.join(QLatin1Char('\r')),
           vbExclamation);
}

void reportExport(const QStringList& failed) {
    if (failed.isEmpty())
        MsgBox(QStringLiteral("成功导出！"), vbInformation);
    else
        reportFailures(failed, false);
}

} // namespace

QString StyleTemplatePath() {
    return mdlSystem::DataPath() + QStringLiteral("style.grd");
}

bool GridDispImpExpSingle(int direction, int key, const QString& mainTable, const QString& detailTable,
                          const QString& keyField, vdb::Vollex11Conn& other) {
    // Nothing to do counts as success, so callers do not list such a key among the failures.
    if (key == 0 || (direction != kStyleImport && direction != kStyleExport)) return true;
    const QString context = keyField + QLatin1Char('=') + QString::number(key);
    return ErrorBlock("mdlGridEx", "GridDispImpExpSingle", context, false, [&] {
        if (!gDbSys) vb::Err().Raise(91, QStringLiteral("系统配置数据库未打开"));
        // Import reads the style file passed as other and writes gDbSys; export swaps the two. The
        // transaction below belongs to whichever side receives.
        vdb::Vollex11Conn& source = direction == kStyleImport ? other : *gDbSys;
        vdb::Vollex11Conn& dest = direction == kStyleImport ? *gDbSys : other;
        // The key's detail rows are replaced whole or not at all.
        vdb::TransGuard trans(dest);
        // Without a transaction a failure halfway through would leave the key with part of its
        // rows, so the copy does not start.
        if (!trans.Begun()) vdb::RaiseDbError(dest);
        mdlSystem::CopyConfigKey(source, dest, key, mainTable, detailTable, keyField,
                                 direction == kStyleExport);
        // A refused commit is raised too, which turns the result into false instead of reporting a
        // key that was not stored.
        if (!trans.Commit()) vdb::RaiseDbError(dest);
        return true;
    });
}

void GridDispImpExp(int operation, vgrid::FlexGrid* grid, int gridType, int orderKind, int recordKind) {
    if (operation != kStyleImport && operation != kStyleExport) return;
    const int kindKey = recordKind != 0 ? recordKind : orderKind;
    const KindTables kind = kindTables(orderKind);
    ErrorBlock("mdlGridEx", "GridDispImpExp", gridType, [&] {
        QStringList failed;
        vdb::Vollex11Conn file;
        if (operation == kStyleExport) {
            // Done before the copy, which reads the configuration database, so that what it saves
            // for this grid type reaches the file.
            if (grid && gridType != 0) SaveGridColWidth(grid, gridType);
            const QString path = exportTarget(QString::number(gridType));
            if (path.isEmpty() || !openStyleFile(file, path)) return;
            // The two keys move independently: a failed grid type is noted and the kind is still
            // tried. A key of 0 is skipped.
            if (gridType != 0 &&
                !GridDispImpExpSingle(kStyleExport, gridType, kGridList, kGridDisp, kGridType, file))
                failed << gridLabel(gridType);
            if (kindKey != 0 &&
                !GridDispImpExpSingle(kStyleExport, kindKey, kind.main, kind.detail, kObjID, file))
                failed << kindLabel(kindKey);
            // Closed before the message, so the file is not held open while the box waits for the
            // user.
            file.Close();
            reportExport(failed);
            return;
        }
        const QString path = mdlFile::ShowOpenFileDialog(QString(), QStringLiteral("grd"));
        if (path.isEmpty() || !openStyleFile(file, path)) return;
        if (gridType != 0) {
            if (!GridDispImpExpSingle(kStyleImport, gridType, kGridList, kGridDisp, kGridType, file))
                failed << gridLabel(gridType);
            if (grid)
                SaveGridDisp(grid, gridType);
            else
                ReloadGridDisp(gridType);
        }
        if (kindKey != 0 &&
            !GridDispImpExpSingle(kStyleImport, kindKey, kind.main, kind.detail, kObjID, file))
            failed << kindLabel(kindKey);
        file.Close();
        if (!failed.isEmpty()) {
            reportFailures(failed, true);
        } else {
            QString text = QStringLiteral("成功导入");
            // The kind's layout is not applied to the open window here, hence the request to leave
            // the window and enter it again.
            if (kindKey != 0)
                text += QStringLiteral(", 请先退出该窗体，然后重新进入该窗体以使导入样式的生效！");
            MsgBox(text, vbExclamation);
        }
    });
}

void GridDispExportAll(int operation, const QString& condition) {
    if (operation != kStyleImport && operation != kStyleExport) return;
    ErrorBlock("mdlGridEx", "GridDispImpExp", condition, [&] {
        // Checked before any dialog opens. GridDispImpExpSingle makes the same check, but there it
        // would fail key by key after the user had chosen a file.
        if (!gDbSys) vb::Err().Raise(91, QStringLiteral("系统配置数据库未打开"));
        vdb::Vollex11Conn file;
        QStringList failed;
        if (operation == kStyleExport) {
            const QString path = exportTarget(QString());
            if (path.isEmpty() || !openStyleFile(file, path)) return;
            // Set up after the dialog has closed, so that it spans only the copying.
            BusyCursor busy;
            const QString cond = condition.trimmed();
            QString sql = QStringLiteral("Select * From GridList");
            // Blank takes every row. "and GridType=5" ends as "Where 1=1 and GridType=5",
            // "GridType=5" as "Where GridType=5"; the 1=1 gives the leading "and" something to
            // join.
            if (!cond.isEmpty())
                sql = cond.startsWith(QLatin1String("and"))
                          ? QStringLiteral("Select * From GridList Where 1=1 ") + cond
                          : QStringLiteral("Select * From GridList Where ") + cond;
            // The list is read to its end and its record set closed before the first key is
            // copied, so no open cursor on GridList overlaps the transactions.
            const QList<int> types = gridTypesOf(*gDbSys, sql);
            mdlMainWnd::SetProgressOn(QStringLiteral("开始导出"));
            for (int i = 0; i < types.size(); ++i) {
                if (!GridDispImpExpSingle(kStyleExport, types[i], kGridList, kGridDisp, kGridType, file))
                    failed << gridLabel(types[i]);
                // Counts the keys dealt with, so the last one reaches 100: three types show 33, 67
                // and 100. An empty list does not get here, so there is no division by zero.
                mdlMainWnd::SetProgressValue(int(std::nearbyint((i + 1) * 100.0 / types.size())));
            }
            file.Close();
            mdlMainWnd::SetProgressOff();
            reportExport(failed);
            return;
        }
        const QString path = mdlFile::ShowOpenFileDialog(QString(), QStringLiteral("grd"));
        if (path.isEmpty() || !openStyleFile(file, path)) return;
        BusyCursor busy;
        // No message follows: a key that failed has its line in the error log.
        for (int t : gridTypesOf(file, QStringLiteral("Select * From GridList")))
            GridDispImpExpSingle(kStyleImport, t, kGridList, kGridDisp, kGridType, file);
        // The keys were committed one by one, so a failed one does not undo the others.
        file.Close();
    });
}

} // namespace mdlGridEx
