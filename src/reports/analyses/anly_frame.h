#pragma once
// What every built-in analysis shares: the progress caption on the main window, the user's own work
// tables, and one transaction on a connection of its own run beside the event loop (the window
// paints, input waits). A failed statement rolls the whole run back: work tables keep the previous
// run's rows, the caller's grid is loaded only after a run that went through, and the user is told
// which analysis failed (the business analyses only log it).
#include "platform/db/recordset.h"
#include "platform/db/vollex11_conn.h"

#include <QDateTime>
#include <QString>
#include <QVariantList>
#include <functional>

namespace mdlRpt {

// The analysis's handle on its own connection, inside its transaction. Every call raises the
// database's failure; the statement in hand goes to the error log.
class AnlyWork {
public:
    explicit AnlyWork(vdb::Vollex11Conn& conn) : m_conn(conn) {}
    vdb::Vollex11Conn& Conn() { return m_conn; }
    bool IsServer() const { return m_conn.DBType == 1; }
    // The user's copy of a work table (the table itself on the single-user edition unless forced),
    // made afresh from the base table when forced or on the server, and emptied.
    QString UserTable(const QString& base, bool force = false, const QString& suffix = QString());
    void Clear(const QString& table);
    // An index on a work table's columns, for the joins of the run (copies have none of their own).
    void Index(const QString& table, const QStringList& columns);
    void Exec(const QString& sql, const QVariantList& params = {});
    // A query's rows, cut from the connection (the connection ends with the run).
    vdb::RecordsetPtr Open(const QString& sql, const QVariantList& params = {});
    // A query's rows read at once, for code that walks them once.
    vdb::RowsRead Read(const QString& sql, const QVariantList& params = {});
    QVariant Scalar(const QString& sql, const QVariantList& params = {});
    const QString& Statement() const { return m_statement; }

private:
    vdb::Vollex11Conn& m_conn;
    QString m_statement;
};

// Runs an analysis: shows caption as progress, opens a connection like the account set's, runs work
// on it in one transaction on a thread beside the event loop and commits. A failure is logged under
// procedure with the statement in hand, rolled back, and told to the user as "<title>没有完成…".
// True when the work ran through and was committed. Without an account set nothing runs (false).
bool RunAnalysis(const QString& procedure, const QString& caption, const QString& title,
                 const std::function<void(AnlyWork&)>& work);
// As RunAnalysis, the failure only logged: the grid keeps what it showed, and nothing is said.
bool RunAnalysisLogged(const QString& procedure, const QString& caption,
                       const std::function<void(AnlyWork&)>& work, const char* source = "mdlRpt");
// As RunAnalysis for an analysis without its own handling: rolled back, then the failure goes on to
// the caller unlogged.
void RunAnalysisRaising(const QString& caption, const std::function<void(AnlyWork&)>& work);

// A date box's text as a date value; an invalid text is refused (false): in the error log under
// procedure when one is given, else with a message.
bool AnlyDateArg(const QString& text, QDateTime* out, const char* procedure = nullptr,
                 const char* source = "mdlRpt");
// The end of a period given inclusive: the day after a date without time, else the second after
// the time; compare "BillDate < end".
QDateTime AnlyEndBound(const QDateTime& end);
// A year box's text as a year (1900..9999); anything else is refused (false), as AnlyDateArg.
bool AnlyYearArg(const QString& text, int* year, const char* procedure = nullptr);

// The field list of the report window ("CLCode,Unit,CLName,XHType ,PiHao") as checked column
// names; a name that is not a plain identifier raises.
QStringList AnlyFields(const QString& fieldList);
// A column list whose texts read empty where the value is missing: "Nz(CLCode,'') As CLCode,…",
// so that rows group and match on whole keys, an empty model matching an empty model.
QString AnlyKeySelect(const QStringList& fields, const QString& alias = QString());
// The grouping terms of AnlyKeySelect: "Nz(CLCode,''),…".
QString AnlyKeyGroup(const QStringList& fields);
// "a.CLCode=b.CLCode And a.Unit=b.Unit …" over keys already made non-empty by AnlyKeySelect.
QString AnlyKeyMatch(const QStringList& fields, const QString& left = QStringLiteral("a"),
                     const QString& right = QStringLiteral("b"));
// A condition of the condition panel as a piece to follow a Where clause: "" or " And (…)", the
// leading "and" of the panel's text taken off.
QString AnlyAndCondition(const QString& condition);

// Test hook: the Nth statement of the next run's connection fails (0: off).
void AnlyFailAfterForTest(int n);
// Test hook: whether the failure set by AnlyFailAfterForTest happened in a run since.
bool AnlyFailureFiredForTest();

} // namespace mdlRpt
