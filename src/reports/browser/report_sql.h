#pragma once
// The report browser's SQL: a report's own SQL completed with the date condition of its condition
// frame, the condition panel's filter, the user's groups and the grid's sort order. Everything is
// written in the program's Jet form; the connection translates it. Keywords are found only at the
// main statement's level and outside literals, so subqueries stay whole and literals keep their case.
#include <QDate>
#include <QDateTime>
#include <QString>
#include <functional>

namespace mdlRpt {

// What BuildDateWhere reads from the window.
struct DateWhereInput {
    int conType = -1;      // SqlConType, the index of the condition frame
    QString dateCode;      // the column the condition applies to
    int isTip = 0;         // 1: a reminder report
    int tipDays = 30;      // look-ahead of reminders in days
    QString dayStart = QStringLiteral("00:00:00");
    QDateTime start, end;  // dtpStart(i), dtpEnd(i); a midnight value counts as a date only
    QString year;          // txtYear(i)
    int period = 0;        // item data of the selected cmbPeriod(i) entry, 0 when none is selected
    QDate today;
    QString panelFilter;   // GetConditionSql
};

struct DateWhereResult {
    QString sql;           // the date condition followed by the panel's filter
    int period = 0;        // frame 6 without a selection: the quarter chosen (to select in the list)
    QString error;         // a value the condition cannot use (told to the user, nothing runs)
};

DateWhereResult BuildDateWhere(const DateWhereInput& in);

// The user-group condition of a grouped table ("GroupID In (…,0)"), or empty text.
QString HasGroupID(const QString& table);

struct AnlySqlInput {
    QString sqlQuery;
    int gridType = 0;
    bool mergeDeptGroup = false;
    QString dateWhere;     // BuildDateWhere's text
    QString gridSort;      // mdlGridEx::GetGridSortSQL of the grid type, may be empty
    std::function<QString(const QString& table)> groupFilter = HasGroupID;
};

// The completed SQL of a report.
QString BuildAnlySql(const AnlySqlInput& in);

// The text with every word, number and symbol outside literals in lower case.
QString LowerOutsideLiterals(const QString& sql);

// Empty when sql is one statement that only reads; else why it may not run (for the message).
QString ReadOnlyRefusal(const QString& sql);

} // namespace mdlRpt
