/*
 * Mostly independent helpers; the attachment functions form one chain. The grid's current row
 * gives a relative path, which is either stored as the record's picture or joined to the server's
 * base address and opened. An empty path is the signal that no data row is current, and both users
 * of the path stop on it.
 */
#include "records/list/doc_helpers.h"

#include "app/session.h"
#include "app/sys_parms.h"
#include "core/error_log.h"
#include "data/grid_load.h"
#include "platform/db/vollex11_conn.h"
#include "platform/grid/flex_grid.h"
#include "shell/extern_programs.h"

#include <QDateTime>

namespace mdlDoc {

bool IsNumericFieldType(int adoType) {
    return GetFieldTypeClass(adoType) == 1;
}

bool IsDateFieldType(int adoType) {
    return GetFieldTypeClass(adoType) == 2;
}

// A value held by three rows lists all three. Rows with NULL in the field are not listed, since IN
// does not match NULL.
void ObjectFindSame(const QString& field, vgrid::FlexGrid* grid, const QString& table) {
    if (!gSession.DbConn) return;
    // Table and field come from the window's configuration, never from typed text.
    const QString sql = QStringLiteral("  select * from ") + table + QStringLiteral("  where ") + field +
                        QStringLiteral(" in ( select ") + field + QStringLiteral("  from ") + table +
                        QStringLiteral(" group by ") + field + QStringLiteral("   having(count(*))>1 )");
    mdlGridEx::LoadGridBySQL(grid, *gSession.DbConn, sql, true, 0, true);
}

QString AttachmentPath(const vgrid::FlexGrid* grid) {
    if (!grid || grid->Row() < grid->FixedRows() || grid->Row() >= grid->Rows()) return {};
    const auto cell = [&](const char* key) {
        // A missing column gives an empty part but the separators stay, so the path of a data row
        // is never empty.
        const int c = grid->ColIndex(QString::fromLatin1(key));
        return c < 0 ? QString() : grid->TextMatrix(grid->Row(), c);
    };
    return cell("FilePath") + QLatin1Char('/') + cell("FileName") + QLatin1Char('.') + cell("FileExt");
}

void UpdateImgUrl(qint64 recordID, const vgrid::FlexGrid* grid, const QString& table) {
    const QString path = AttachmentPath(grid);
    // The relative path is what gets stored; the server's base is added only when an address is
    // built.
    if (path.isEmpty() || !gSession.DbConn) return;
    // The path is a value: bound, so a quote in a file name cannot change the statement.
    gSession.DbConn->ExecuteP(QStringLiteral("Update ") + table + QStringLiteral(" Set ImgUrl=? Where ID=?"),
                              {path, recordID});
}

void OpenFileUrl(const vgrid::FlexGrid* grid) {
    // Without a file row there is nothing to open (not the server's bare address).
    const QString path = AttachmentPath(grid);
    if (path.isEmpty()) return;
    QString url = GetHttpUrl(path);
    mdlSystem::GoWebURL(url);
}

// One trailing slash is removed so that the join has a single one, and a base without a scheme
// gets http: "srv/" and "a/b.pdf" join as "srv/a/b.pdf" behind it.
QString JoinHttpUrl(QString base, const QString& path) {
    if (base.endsWith(QLatin1Char('/'))) base.chop(1);
    if (base.startsWith(QLatin1String("http"))) return base + QLatin1Char('/') + path;
    return QStringLiteral("http://") + base + QLatin1Char('/') + path;
}

QString GetHttpUrl(const QString& path) {
    return JoinHttpUrl(gParms.ServerHTTP, path);
}

bool IsTreeTable(const QString& table) {
    const QString t = table.toLower();
    return t == QLatin1String("htb") || t == QLatin1String("equipment") ||
           t == QLatin1String("equip_lbsubject");
}

// Units are matched exactly, and a negative count steps back. One month after 2024-01-31 is
// 2024-02-29.
QVariant GetDateNext(const QDateTime& date, long count, const QString& unit) {
    if (unit == QStringLiteral("年")) return date.addYears(int(count));
    if (unit == QStringLiteral("月")) return date.addMonths(int(count));
    if (unit == QStringLiteral("日")) return date.addDays(count);
    // Widened before multiplying, because long has 32 bits on Windows: 1,000,000 hours are
    // 3,600,000,000 seconds, more than it holds.
    if (unit == QStringLiteral("小时")) return date.addSecs(qint64(count) * 3600);
    if (unit == QStringLiteral("分")) return date.addSecs(qint64(count) * 60);
    if (unit == QStringLiteral("秒")) return date.addSecs(count);
    mdlFile::WriteErrorLog("mdlDoc", QStringLiteral("GetDateNext"), unit,
                           QStringLiteral("无效的时间单位：") + unit);
    // Callers can tell an unknown unit by the QVariant being invalid.
    return {};
}

} // namespace mdlDoc
