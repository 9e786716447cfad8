/*
 * Runs a report analysis as one transaction on a connection apart from the session's, and supplies
 * the argument checks and SQL fragments analyses are built from. The three public run functions
 * lead into one private runner and differ in what follows a failure: log and tell, log only, or
 * rethrow. The runner takes or makes a connection, wraps it in an AnlyWork for the caller's
 * function, then keeps or closes it. AnlyWork notes its SQL before executing, so a failure can be
 * logged with the statement in hand. The fragment builders only assemble text and touch no
 * database.
 */
#include "anly_frame.h"

#include "app/long_work.h"
#include "app/main_window_link.h"
#include "app/session.h"
#include "app/sys_db.h"
#include "core/error_block.h"
#include "core/error_log.h"
#include "core/msg_box.h"
#include "data/grid_source.h"
#include "platform/grid/flex_grid.h"
#include "forms/field_values.h"
#include "platform/db/db_driver.h"

#include <QRegularExpression>
#include <atomic>
#include <exception>
#include <memory>

namespace mdlRpt {

namespace {
// Set by the test hook and taken by the next run, which puts 0 back, so the setting reaches one
// run only.
std::atomic<int> gAnlyFailAfter{0};
std::atomic<bool> gAnlyFailFired{false};
} // namespace

// The base name stands in as the statement while the copy is made, so a failure there is logged
// with the table concerned. Clear also covers the case where the base table itself comes back, so
// rows of an earlier run cannot mix with new ones.
QString AnlyWork::UserTable(const QString& base, bool force, const QString& suffix) {
    m_statement = base;
    const QString name = mdlSystem::MakeUserTable(m_conn, base, force, suffix);
    Clear(name);
    return name;
}

void AnlyWork::Clear(const QString& table) {
    Exec(QStringLiteral("Delete * From ") + table);
}

// The index name is the table name plus "_k", so a table has room for one index made here. Call it
// once per table with all the join columns.
void AnlyWork::Index(const QString& table, const QStringList& columns) {
    Exec(QStringLiteral("Create Index If Not Exists ") + table + QStringLiteral("_k On ") + table +
         QStringLiteral(" (") + columns.join(QLatin1Char(',')) + QLatin1Char(')'));
}

void AnlyWork::Exec(const QString& sql, const QVariantList& params) {
    m_statement = sql;
    m_conn.ExecuteOrRaise(sql, params, 600);
}

vdb::RecordsetPtr AnlyWork::Open(const QString& sql, const QVariantList& params) {
    m_statement = sql;
    // All rows in the first read: the cut below then runs the query no second time.
    vdb::RecordsetPtr rs = m_conn.OpenOrRaise(sql, params, 1 << 28);
    // Must come before the run ends, because the connection is then closed or handed to another
    // run while the caller still holds the rows.
    rs->Detach();
    rs->SetPageSize(300); // the pages the result shows, as before
    return rs;
}

vdb::RowsRead AnlyWork::Read(const QString& sql, const QVariantList& params) {
    m_statement = sql;
    vdb::RowsRead rows;
    if (!m_conn.ReadRows(sql, params, &rows)) vdb::RaiseDbError(m_conn);
    return rows;
}

// Gives a null QVariant when the query returns no row. The whole result is read for one value, so
// the query itself should be narrow.
QVariant AnlyWork::Scalar(const QString& sql, const QVariantList& params) {
    vdb::RowsRead rows = Read(sql, params);
    return rows.rows.isEmpty() || rows.rows[0].isEmpty() ? QVariant() : rows.rows[0][0];
}

namespace {

enum class AnlyFailure { Tell, Log, Raise };

// Without a session connection it returns false before any work, in Raise mode too, where the
// caller then sees no exception.
bool runAnalysis(const QString& procedure, const QString& caption, const QString& title, AnlyFailure failure,
                 const std::function<void(AnlyWork&)>& work, const char* source = "mdlRpt") {
    if (!gSession.DbConn) return false;
    vdb::Vollex11Conn like;
    like.ConfigureLike(*gSession.DbConn, gSession.DbConn->Database);
    // On the server a run takes a connection kept from an earlier run or list: a new one costs the
    // log-in and the session's catalog caches, a large part of a short analysis.
    const bool server = like.DBType == 1;
    bool kept = false;
    std::unique_ptr<vdb::Vollex11Conn> conn;
    if (server) conn = mdlGridEx::TakeKeptConnection(like, &kept);
    // A kept session the server has ended since is left for a new one.
    if (kept && !conn->Execute(QStringLiteral("Select 1"), 10)) conn.reset();
    // Covers a database that is not on the server as well as a kept connection that has just been
    // dropped.
    if (!conn) {
        conn = std::make_unique<vdb::Vollex11Conn>();
        conn->ConfigureLike(like, like.Database);
    }
    const int failAfter = gAnlyFailAfter.exchange(0);
    AnlyWork handle(*conn);
    mdlMainWnd::SetProgressOn(caption);
    // Refers to the locals by reference, so conn, handle and failAfter must outlive the work. The
    // same body serves both failure paths below.
    const auto body = [&] {
        mdlLongWork::RunBeside([&] {
            if (!conn->IsOpen() && !conn->Open()) vdb::RaiseDbError(*conn);
            // An analysis reads the stock lines more than once and fills its work tables: its own
            // connection keeps up to 64 MB of pages in memory instead of reading them again.
            if (conn->GetEngine() == vdb::Engine::SQLite &&
                !conn->Execute(QStringLiteral("PRAGMA cache_size=-65536")))
                vdb::RaiseDbError(*conn);
            // Set only after opening and the cache setting, so those statements do not use up the
            // count.
            if (failAfter > 0) conn->SetFailAfter(failAfter);
            vdb::RunInTransaction(*conn, [&] { work(handle); });
        });
    };
    std::exception_ptr raised;
    bool done = true;
    if (failure == AnlyFailure::Raise) {
        try {
            body();
        } catch (...) {
            // Held back so that the connection is settled and the progress caption removed before
            // the caller sees the failure.
            raised = std::current_exception();
            done = false;
        }
    } else {
        done = ErrorBlock(source, procedure, [&] { return handle.Statement(); }, body);
    }
    if (failAfter > 0) {
        // Read before the reset below, since a countdown that has reached 0 is the sign that the
        // failure took place. The reset keeps a connection that is handed on from carrying the
        // countdown into another run.
        gAnlyFailFired = conn->Driver() && conn->Driver()->failAfter == 0;
        conn->SetFailAfter(0);
    }
    // A run that failed may leave its session in a state not to hand on.
    if (done && server && conn->IsOpen() && !conn->InTransaction())
        mdlGridEx::KeepConnection(like, std::move(conn));
    else
        conn->Close();
    mdlMainWnd::SetProgressOff(QString());
    if (raised) std::rethrow_exception(raised);
    if (!done && failure == AnlyFailure::Tell)
        MsgBox(title + QStringLiteral("没有完成，表格保持原样。请检查查询条件后重试。"), vbExclamation);
    return done;
}

// A refused argument: logged under the analysis's procedure, else told.
void refuseArg(const char* procedure, const QString& text, const char* source = "mdlRpt") {
    if (procedure)
        mdlFile::WriteErrorLog(QString::fromLatin1(source), QLatin1String(procedure), QString(), text);
    else
        MsgBox(text, vbExclamation);
}

} // namespace

bool RunAnalysis(const QString& procedure, const QString& caption, const QString& title,
                 const std::function<void(AnlyWork&)>& work) {
    return runAnalysis(procedure, caption, title, AnlyFailure::Tell, work);
}

bool RunAnalysisLogged(const QString& procedure, const QString& caption,
                       const std::function<void(AnlyWork&)>& work, const char* source) {
    return runAnalysis(procedure, caption, QString(), AnlyFailure::Log, work, source);
}

void RunAnalysisRaising(const QString& caption, const std::function<void(AnlyWork&)>& work) {
    runAnalysis(QString(), caption, QString(), AnlyFailure::Raise, work);
}

bool AnlyDateArg(const QString& text, QDateTime* out, const char* procedure, const char* source) {
    const QDateTime d = mdlControl::ParseDateValue(text.trimmed());
    if (!d.isValid()) {
        refuseArg(procedure, QStringLiteral("日期不正确：") + text, source);
        return false;
    }
    *out = d;
    return true;
}

// For "BillDate < end": 5 March 00:00 becomes 6 March 00:00, taking in the whole day, while 5
// March 14:30:00 becomes 14:30:01.
QDateTime AnlyEndBound(const QDateTime& end) {
    // A time is itself included: the bound is the next second.
    return end.time() == QTime(0, 0) ? end.addDays(1) : end.addSecs(1);
}

bool AnlyYearArg(const QString& text, int* year, const char* procedure) {
    bool ok = false;
    const int y = text.trimmed().toInt(&ok);
    if (!ok || y < 1900 || y > 9999) {
        refuseArg(procedure, QStringLiteral("年份不正确，请输入四位数字的年份！"));
        return false;
    }
    *year = y;
    return true;
}

QStringList AnlyFields(const QString& fieldList) {
    // The names are joined into SQL text, where a parameter cannot stand for a column, so this
    // pattern decides what may get there: at most 64 letters, digits and underscores, not starting
    // with a digit.
    static const QRegularExpression plain(QStringLiteral("\\A[A-Za-z_][A-Za-z0-9_]{0,63}\\z"));
    QStringList out;
    for (const QString& part : fieldList.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString name = part.trimmed();
        if (name.isEmpty()) continue;
        if (!plain.match(name).hasMatch())
            vb::Err().Raise(vb::ErrNo::InvalidArgument, QStringLiteral("字段名不正确：") + name);
        out << name;
    }
    return out;
}

QString AnlyKeySelect(const QStringList& fields, const QString& alias) {
    const QString prefix = alias.isEmpty() ? QString() : alias + QLatin1Char('.');
    QStringList parts;
    for (const QString& f : fields)
        parts << QStringLiteral("Nz(%1%2,'') As %2").arg(prefix, f);
    return parts.join(QLatin1Char(','));
}

// Takes no alias, so the column names must be unambiguous in the query that groups by them.
QString AnlyKeyGroup(const QStringList& fields) {
    QStringList parts;
    for (const QString& f : fields)
        parts << QStringLiteral("Nz(%1,'')").arg(f);
    return parts.join(QLatin1Char(','));
}

// An empty field list gives an empty text, which a caller must not place after On or Where.
QString AnlyKeyMatch(const QStringList& fields, const QString& left, const QString& right) {
    QStringList parts;
    for (const QString& f : fields)
        parts << QStringLiteral("%1.%3=%2.%3").arg(left, right, f);
    return parts.join(QStringLiteral(" And "));
}

// "and Qty>0" gives " And (Qty>0)", while "Android=1" keeps its start because a letter follows the
// first three. The brackets hold an Or inside the condition together, so it cannot widen the
// conditions before it.
QString AnlyAndCondition(const QString& condition) {
    QString c = condition.trimmed();
    if (c.left(3).compare(QLatin1String("and"), Qt::CaseInsensitive) == 0 &&
        (c.size() == 3 || !c.at(3).isLetterOrNumber()))
        c = c.mid(3).trimmed();
    return c.isEmpty() ? QString() : QStringLiteral(" And (") + c + QLatin1Char(')');
}

// Clears the fired flag too, so a result left by an earlier run is not taken for this one.
void AnlyFailAfterForTest(int n) {
    gAnlyFailAfter = n;
    gAnlyFailFired = false;
}

bool AnlyFailureFiredForTest() {
    return gAnlyFailFired;
}

} // namespace mdlRpt
