#pragma once
// Writes the mapped rows of the import dialog into a kind's main table or into a property table.
// A run is one transaction; new rows go in batches, each nested in its own. When the engine refuses
// a batch, its rows go again one by one: a row refused for repeating a unique value is tried again
// with "_B", "_C" … after its Name and Code, any other failure undoes the whole run, naming the row.
#include "data/list_services.h"

#include <QDate>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>

namespace vdb {
class Vollex11Conn;
}

namespace mdlIO {

// The rows handed to a writer: one key per source column (the target field, empty when the column
// is not mapped) and the cells of each chosen row with its grid row number.
struct ImpRows {
    QStringList keys;
    QList<QStringList> cells;
    QList<int> gridRows; // for the messages and the progress; 2, 3 … when empty
    QStringList titles;  // the columns as the user sees them; the keys when empty
    QStringList rowLabels; // the rows as the user sees them (the file's row numbers); gridRows when empty
    QSet<std::pair<int, int>> errorCells; // (row, column) indexes of cells read from a formula's error
    int ColOf(const QString& key) const; // -1 when no column carries the key (letter case ignored)
    QString Cell(int row, int col) const { return col >= 0 && col < cells[row].size() ? cells[row][col] : QString(); }
};

// The dialog's options as a run reads them.
struct ImpOptions {
    bool autoGroup = false; // GroupID from the row's GroupName
    bool checkCode = false; // ask when the Code exists
    bool checkName = false; // ask when the Name exists
    bool merge = false;     // a row whose Code exists updates that record
    bool dftDate = false;   // an invalid date becomes today
    bool tree = false;      // a tree's entries: Name must be mapped
    bool skipBad = false;   // rows with a value the field cannot take are left out and reported;
                            // without it such a value stops the whole import before anything is written
};

// Where the rows go.
struct ImpTarget {
    QString table;
    QString groupTable; // the main rows' groups, or the property rows' owner table
    long parentID = 0;  // the property rows' default owner
    long groupID = 0;   // the chosen group of new main rows
    const CalcParmDic* groups = nullptr; // automatic grouping: ID + "K" → group name
};

struct ImpResult {
    bool completed = false; // the run reached its end and landed (false: stopped or undone)
    int imported = 0;       // rows stored
    int firstNewID = 0;
    QStringList report;     // "行号：" lines of refused rows and of unknown owners
    QList<int> updatedIDs;  // records a merge or a stock row changed
    QString failure;        // why the run was undone
    bool mergeOn = false;   // merging was on at the end (a stock row found switches it on)
};

// The main-table writer. Asks its questions and tells missing key columns itself; the caller shows
// the closing message (ImpClosingText) and reloads its grid.
ImpResult ProcInsDataEx(vdb::Vollex11Conn& conn, const ImpTarget& target, const ImpRows& rows, const ImpOptions& options);
// The property-table writer: each row's owner by its ObjCode in the owner table; the contract and
// member totals of every owner touched are recomputed once, inside the run.
ImpResult ProcImpProp(vdb::Vollex11Conn& conn, const ImpTarget& target, const ImpRows& rows, const ImpOptions& options);

// What is wrong with a cell for a value of that kind (1 a number, 2 a date, other kinds take any
// text); empty when nothing. number, when given, gets a good number cell's value.
enum class ImpValueKind { Text, Number, Date };
QString ImpBadCell(const QString& cell, ImpValueKind kind, double* number = nullptr);
// The "行号：…" lines of the filled rows holding a value their column cannot take (kindOf gives a
// column's kind); badRows gets the indexes of those rows.
QStringList ImpRefusals(const ImpRows& rows, const std::function<ImpValueKind(int col)>& kindOf, QSet<int>* badRows);
// Tells the refusals that keep a whole import from being written.
void TellImpRefusals(const QStringList& refusals);

// Whether a row holds a value in any mapped column: the others are blank lines, never records.
bool ImpRowFilled(const ImpRows& rows, int row);

// "已成功导入N记录！…" (with the tree's reload hint).
QString ImpClosingText(int imported, bool tree);
// Shows the closing message and the report of refused rows; a failed run shows nothing.
void ShowImpResult(const ImpResult& result, bool tree);

// The ID of the owner table's record with the code (bound); 0 when none or on failure.
int GetIDByCode(vdb::Vollex11Conn& conn, const QString& table, const QString& code);
// Whether a member payment with the code is recorded for the owner on that day; asks or tells as
// the import of payments does.
bool CheckMemPay(vdb::Vollex11Conn& conn, long ownerID, const QDate& day, const QString& code, const QString& memCode,
                 const QString& memName);

// New rows sent to the engine in one statement (fewer when a row has very many columns).
constexpr int kImpBatchRows = 1000;

// Called after every row (row index, rows in all); the dialog drives the progress bar with it.
std::function<void(int done, int total)>& ImpProgressHook();

} // namespace mdlIO
