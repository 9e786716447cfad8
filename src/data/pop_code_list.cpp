/*
 * Searches a table for the typed text and shows the matching rows in a popBillCode until the user
 * picks an existing code or gives up. The public functions describe the search in a ListRun: SQL,
 * layout number and a callback that positions the window. runLogged sets the pointer and turns a
 * VbError into a log entry, while runList queries, fills the grid and repeats the list when a
 * choice cannot be used. Its result number tells the caller whether to take the chosen code,
 * restore the old text or leave the typed one. The session's connection must be open beforehand.
 */
#include "data/pop_code_list.h"
#include "app/main_window_link.h"
#include "app/session.h"
#include "app/sys_db.h"
#include "core/error_log.h"
#include "data/data_links.h"
#include "data/data_scope.h"
#include "data/grid_apply.h"
#include "data/grid_load.h"
#include "data/pop_bill_code.h"
#include "data/pop_place.h"
#include "platform/db/recordset.h"
#include "platform/db/vollex11_conn.h"
#include "platform/grid/flex_grid.h"
#include "platform/vb/vb_error.h"

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QHash>
#include <QRegularExpression>
#include <functional>

namespace mdlGridEx {

using vgrid::FlexGrid;

namespace {

constexpr int kGoodsGridType = 4;
constexpr int kGoodsCommand = 1245, kCostPosition = 5;

// The ordinary pointer while a list is open (a busy pointer may be on), the caller's one after.
class DefaultCursor {
public:
    DefaultCursor() {
        // Override cursors belong to QGuiApplication, so under a plain QCoreApplication nothing is
        // done.
        if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) &&
            QGuiApplication::overrideCursor()) {
            QGuiApplication::setOverrideCursor(Qt::ArrowCursor);
            // Remembered because Qt keeps override cursors on a stack: a restore without a
            // matching set would remove the caller's cursor.
            m_set = true;
        }
    }
    ~DefaultCursor() {
        if (m_set) QGuiApplication::restoreOverrideCursor();
    }
    // A copy would restore twice for one set.
    DefaultCursor(const DefaultCursor&) = delete;
    DefaultCursor& operator=(const DefaultCursor&) = delete;

private:
    bool m_set = false;
};

// A table name cannot be a bound value and is joined into the SQL, so it has to be a single plain
// word: "member" passes, while "dbo.member", "a b" and an empty name fail.
bool isIdentifier(const QString& name) {
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return re.match(name).hasMatch();
}

// A table without a layout of its own shows its code and name.
void codeNameCols(FlexGrid* grid) {
    grid->SetRows(1);
    grid->SetCols(3);
    grid->SetFixedRows(1);
    grid->SetFixedCols(1);
    // Column 0 is the fixed one, so the data starts at 1. runList finds the cells by these keys.
    grid->SetColKey(1, QStringLiteral("Code"));
    grid->SetColKey(2, QStringLiteral("Name"));
    grid->SetTextMatrix(0, 1, QStringLiteral("编号"));
    grid->SetTextMatrix(0, 2, QStringLiteral("名称"));
    grid->SetColWidth(1, 1500);
    grid->SetColWidth(2, 3000);
}

// Does nothing when the layout has no CostPrice column, where ColIndex is negative.
void hideCost(FlexGrid* grid) {
    const int col = grid->ColIndex(QStringLiteral("CostPrice"));
    auto* perms = mdlLinks::Data().permissions;
    if (col > 0 && perms && perms->IsOperDenied(kGoodsCommand, kCostPosition)) WithholdCol(grid, col);
}

// One search as runList needs it. patterns must equal the number of question marks in sql, because
// the same pattern is bound that many times.
struct ListRun {
    QString procedure; // for the error log
    int gridType = 0;
    QString table; // where the chosen code must exist
    QString sql;   // with one ? per pattern
    int patterns = 0;
    std::function<void(popBillCode&)> place;
};

// Shows the list until a code of the table is chosen or the user cancels. Returns 1 when chosen
// (with the row's code and name), 0 when nothing matched, 2 on cancel, -1 on a failure.
int runList(const ListRun& run, const QString& search, QString* chosenCode, QString* chosenName) {
    vdb::Vollex11Conn* conn = gSession.DbConn.get();
    if (!conn) vb::Err().Raise(91, QStringLiteral("帐套未连接"));
    popBillCode pop(mdlMainWnd::Owner());
    pop.Init(run.gridType);
    run.place(pop);
    // Repeats one pattern for each placeholder; the goods search binds it three times.
    const QVariantList params(run.patterns, LikeContainsPattern(search));
    // Each pass lays out the grid and queries again, so a code deleted while the list was open is
    // gone from the next showing.
    for (;;) {
        FlexGrid* grid = pop.grdPage;
        GridApplyDisp(grid, run.gridType);
        if (grid->ColIndex(QStringLiteral("Code")) < 0) codeNameCols(grid);
        // Repeated in each pass because GridApplyDisp has just applied the layout again, and done
        // before the rows are loaded.
        hideCost(grid);
        vdb::RecordsetPtr rs = conn->OpenRecordsetP(run.sql, params);
        if (!rs) vb::Err().Raise(vb::ErrNo::DbFailure, conn->LastError());
        // Tested before exec, so a search without matches opens no window.
        if (rs->EOF_()) return 0;
        LoadGridByRs(grid, rs.get());
        if (grid->Rows() > grid->FixedRows()) {
            // Starts on the first data row, so Enter alone can choose it.
            grid->SetRow(grid->FixedRows());
            grid->ShowCell(grid->FixedRows(), std::max(grid->Col(), grid->FixedCols()));
        }
        // Set to cancel before each showing, so a 1 left from the previous pass cannot be taken
        // for a new choice.
        pop.ModalResult = 2;
        pop.exec();
        if (pop.ModalResult != 1) return 2;
        const int row = grid->Row();
        if (row < grid->FixedRows()) continue;
        const int codeCol = grid->ColIndex(QStringLiteral("Code"));
        const QString code = codeCol >= 0 ? grid->TextMatrix(row, codeCol) : QString();
        // An empty code, or one no longer in the table, shows the list again instead of going back
        // to the caller.
        if (code.isEmpty() || !mdlSystem::IsExistRs(run.table, code, QStringLiteral("Code"))) continue;
        *chosenCode = code;
        const int nameCol = grid->ColIndex(QStringLiteral("Name"));
        if (chosenName && nameCol >= 0) *chosenName = grid->TextMatrix(row, nameCol);
        return 1;
    }
}

// Gives -1 for a VbError, after logging it; other exception types pass through.
int runLogged(const ListRun& run, const QString& search, QString* code, QString* name) {
    // Declared outside the try, so the caller's pointer returns on success, cancel and failure
    // alike.
    DefaultCursor cursor;
    try {
        return runList(run, search, code, name);
    } catch (const vb::VbError& e) {
        mdlFile::WriteErrorLog(mdlFile::LogSource(QStringLiteral("mdlGridEx")), run.procedure, QString(),
                               e.Description());
        return -1;
    }
}

const QString kGoodsSql = QStringLiteral(
    "Select * From Pub_CJB where Code Like ? Escape '!' Or Name Like ? Escape '!' Or SName Like ? Escape '!'"
    " order by Code");

bool goodsList(const QString& procedure, const std::function<void(popBillCode&)>& place, QString& code,
               const QString& oldText) {
    // The 3 matches the three placeholders of kGoodsSql.
    const ListRun run{procedure, kGoodsGridType, QStringLiteral("Pub_CJB"), kGoodsSql, 3, place};
    // Kept apart from code, which is also the search text and must survive a search without a
    // match.
    QString chosen;
    switch (runLogged(run, code, &chosen, nullptr)) {
    case 1:
        code = chosen;
        return true;
    case 2:
        code = oldText;
        return false;
    default:
        return false;
    }
}

} // namespace

// The escape character is itself escaped: "5%_a!" becomes "%5!%!_a!!%". Empty text gives "%%",
// which matches any value that is not null.
QString LikeContainsPattern(const QString& text) {
    QString escaped;
    escaped.reserve(text.size() + 2);
    for (QChar ch : text) {
        if (ch == QLatin1Char('!') || ch == QLatin1Char('%') || ch == QLatin1Char('_'))
            escaped += QLatin1Char('!');
        escaped += ch;
    }
    return QLatin1Char('%') + escaped + QLatin1Char('%');
}

// The name is lowered before the lookup, so new keys must be written in lower case.
int GetPopListGridType(const QString& table) {
    static const QHash<QString, int> types{
        {QStringLiteral("member"), 3001},     {QStringLiteral("pub_customer"), 2013},
        {QStringLiteral("pub_vender"), 1001}, {QStringLiteral("pub_typedetail"), 12},
        {QStringLiteral("equip_type"), 12},   {QStringLiteral("rs_employee"), 7001},
    };
    return types.value(table.toLower(), 0);
}

bool ShowPopCodeList(FlexGrid* grid, QString& code, const QString& oldText) {
    return goodsList(
        QStringLiteral("ShowPopCodeList"), [grid](popBillCode& pop) { SetPopPos(grid, &pop); }, code,
        oldText);
}

bool ShowPopCodeListByTextBox(QWidget* field, QString& code, const QString& oldText, int) {
    return goodsList(
        QStringLiteral("ShowPopCodeListByTextBox"),
        [field](popBillCode& pop) { SetPopPosByTextBox(field, &pop); }, code, oldText);
}

bool ShowPopListByTextBox(QWidget* field, QString& code, const QString& table, QString& name,
                          const QString& condition) {
    if (!isIdentifier(table)) {
        mdlFile::WriteErrorLog(mdlFile::LogSource(QStringLiteral("mdlGridEx")),
                               QStringLiteral("ShowPopCodeListByTextBox"), table, QStringLiteral("表名无效"));
        return false;
    }
    QString sql = QStringLiteral("Select * From ") + table +
                  QStringLiteral(" where (Code Like ? Escape '!' Or Name Like ? Escape '!')");
    // The parentheses keep an Or inside the condition from widening the search. The condition is
    // joined as SQL text; only the search text is bound.
    if (!condition.trimmed().isEmpty()) sql += QStringLiteral(" And (") + condition + QLatin1Char(')');
    sql += QStringLiteral(" order by Code");
    const ListRun run{QStringLiteral("ShowPopCodeListByTextBox"),
                      GetPopListGridType(table),
                      table,
                      sql,
                      2,
                      [field](popBillCode& pop) { SetPopPosByTextBox(field, &pop); }};
    QString chosen, chosenName;
    switch (runLogged(run, code, &chosen, &chosenName)) {
    case 1:
        code = chosen;
        // Empty when the grid layout has no Name column.
        name = chosenName;
        return true;
    case 2:
        code = name;
        return false;
    default:
        return false;
    }
}

} // namespace mdlGridEx
