/*
 * Colours the rows of a list grid and then adds the link columns some grid types have.
 * GridSetColor reads the marked columns of the grid type, takes each column's colour dictionary
 * from GetDicColorKey and looks up every row's cell text in it. The dictionaries sit in one cache
 * that belongs to the open connection and is emptied when another connection is found or
 * ResetDicColorKeys is called. Database failures are logged and end the work without an exception.
 */
#include "data/grid_colors.h"
#include "app/session.h"
#include "core/error_log.h"
#include "data/grid_oper_cols.h"
#include "platform/db/recordset.h"
#include "platform/db/vollex11_conn.h"
#include "platform/grid/flex_grid.h"
#include "platform/vb/vb_error.h"

#include <QRegularExpression>

namespace mdlGridEx {

using vgrid::FlexGrid;

namespace {

// The lists are valid only for conn, which is kept merely to be compared with the session's
// connection.
struct ColorCache {
    QHash<QString, std::shared_ptr<const ColorDic>> lists;
    vdb::Vollex11Conn* conn = nullptr;
};

ColorCache& colorCache() {
    static ColorCache cache;
    return cache;
}

void logError(const char* procedure, const QString& description) {
    mdlFile::WriteErrorLog(mdlFile::LogSource(QStringLiteral("mdlGridEx")), QString::fromUtf8(procedure),
                           QString(), description);
}

// A cell is a number when it starts with one ("1", "1.0", " 1 ").
bool leadingNumber(const QString& text, double* value) {
    // Only the front of the text has to be a number: "12abc" gives 12 and ".5" gives 0.5, while
    // "abc" and an empty cell fail.
    static const QRegularExpression re(QStringLiteral("^\\s*[+-]?(\\d+\\.?\\d*|\\.\\d+)"));
    const auto m = re.match(text);
    if (!m.hasMatch()) return false;
    *value = m.captured(0).trimmed().toDouble();
    return true;
}

} // namespace

std::shared_ptr<const ColorDic> GetDicColorKey(const QString& code) {
    ColorCache& cache = colorCache();
    vdb::Vollex11Conn* conn = gSession.DbConn.get();
    if (cache.conn != conn) cache = ColorCache{{}, conn};
    if (auto it = cache.lists.constFind(code); it != cache.lists.constEnd()) return *it;
    if (!conn) return nullptr;
    vdb::RecordsetPtr rs = conn->OpenRecordsetP(
        QStringLiteral(
            "SELECT Pub_TypeDetail.*, Pub_TypeList.Code FROM Pub_TypeDetail INNER JOIN Pub_TypeList"
            " ON Pub_TypeDetail.ObjID = Pub_TypeList.ID Where Pub_TypeList.Code = ?"
            " Order By Pub_TypeDetail.OrderNo, Pub_TypeDetail.ID"),
        {code});
    if (!rs) {
        // A failed read is not put into the cache, so the next call for this code tries again.
        logError("GetDicColorKey", conn->LastError());
        return nullptr;
    }
    auto dic = std::make_shared<ColorDic>();
    // An account set made before entries had colours has no BackColor column: no colours.
    const int colorField = rs->FieldIndex(QStringLiteral("BackColor"));
    const int nameField = rs->FieldIndex(QStringLiteral("Name"));
    for (; colorField >= 0 && !rs->EOF_(); rs->MoveNext()) {
        const double color = rs->Value(colorField).toDouble();
        const QString key = rs->Value(nameField).toString() + QLatin1Char('K');
        // The rows arrive in list order, so the contains check lets the first coloured entry of a
        // name win.
        if (color != 0 && !dic->contains(key)) dic->insert(key, color);
    }
    cache.lists.insert(code, dic);
    return dic;
}

void ResetDicColorKeys() {
    colorCache() = ColorCache{};
}

void GridSetColor(FlexGrid* grid, int gridType) {
    if (!grid || !gDbSys) return;
    // Rows of a virtual grid are fetched as shown and keep no cell settings.
    const bool stored = grid->DataSource() == nullptr;
    const int firstCol = grid->FixedCols(), lastCol = grid->Cols() - 1;
    try {
        vdb::RecordsetPtr rs = gDbSys->OpenRecordsetP(
            QStringLiteral("Select * From GridDisp Where GridType = ? And FlagC>0 Order By ID"), {gridType});
        if (!rs) {
            logError("GridSetColor", gDbSys->LastError());
            return;
        }
        for (; !rs->EOF_(); rs->MoveNext()) {
            const QString key = rs->Value(QStringLiteral("Key")).toString();
            const std::shared_ptr<const ColorDic> dic = GetDicColorKey(key);
            const int col = grid->ColIndex(key);
            // An unreadable list or a column the grid lacks ends the whole call, link columns
            // included; the conditions on the next line only pass over this one column.
            if (!dic || col < 0) return;
            if (!stored || dic->isEmpty() || lastCol < firstCol) continue;
            for (int r = grid->FixedRows(); r < grid->Rows(); ++r) {
                // The dictionary keys carry a trailing "K", so a cell "Done" has to be looked up
                // as "DoneK".
                const auto it = dic->constFind(grid->TextMatrix(r, col) + QLatin1Char('K'));
                if (it != dic->constEnd())
                    grid->SetCell(vgrid::CellSetting::BackColor, r, firstCol, r, lastCol, qint64(*it));
            }
        }
        // This runs after the colour columns, so green replaces a colour painted above.
        if ((gridType == 4249 || gridType == 4251) && stored && lastCol >= firstCol) {
            const int flagCol = grid->ColIndex(QStringLiteral("FlagE"));
            if (flagCol > 0)
                for (int r = grid->FixedRows(); r < grid->Rows(); ++r) {
                    double flag = 0;
                    // A FlagE cell without a leading number stops here, before the link columns
                    // are added.
                    if (!leadingNumber(grid->TextMatrix(r, flagCol), &flag)) {
                        logError("GridSetColor", QStringLiteral("FlagE: ") + grid->TextMatrix(r, flagCol));
                        return;
                    }
                    if (flag == 1)
                        grid->SetCell(vgrid::CellSetting::BackColor, r, firstCol, r, lastCol, qint64(65280));
                }
        }
        // These do not depend on stored, so a virtual grid gets its link columns too.
        if (gridType == 4247 || gridType == 4251) GridAddOperCostCol(grid);
        if (gridType == 6042 || gridType == 6045) GridAddOperExecCol(grid);
    } catch (const vb::VbError& e) {
        logError("GridSetColor", e.Description());
    }
}

} // namespace mdlGridEx
