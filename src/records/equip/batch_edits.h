#pragma once
// The list operations that change or describe many records at once, as data functions over the
// selected records' IDs and values: renumbering codes, the detail text of a record, the using
// department taken from the group, and parent links. The record list window reads its selection
// and its renumbering options and hands them here.
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>
#include <vector>

namespace vdb {
class Recordset;
class Vollex11Conn;
} // namespace vdb

namespace mdlDoc {

// The renumbering dialog's choices.
struct ReCodeOptions {
    int rule = 0;            // 0 prefix + running number; 1 Code from CodeEx; 2 CodeEx from Code
    bool barCode = false;    // rule 0 numbers BarCode instead of Code
    bool useStartNo = false; // start at startNo, else at 1
    long startNo = 1;
    QString prefix = QStringLiteral("A");
    int codeLen = 6;            // the running number is padded with zeros to this length
    bool onlyEmpty = false;     // rule 0: only the rows whose field is empty get a number
    bool appendID = false;      // rules 1 and 2: "_" and the record's ID follow the copied code
};

// One selected row as the list grid shows it.
struct ReCodeRow {
    long id = 0;
    QString code;
    QString codeEx;
    QString field; // the rule-0 field's current value (Code or BarCode)
};

// The column a rule writes: "Code", "BarCode" or "CodeEx".
QString ReCodeField(const ReCodeOptions& options);

// Renumbers the rows in their order and writes every new value in one transaction (bound values).
// The new values in row order, with an empty text for a row passed over (only-empty rule); nothing
// when the table name is no plain name or a write failed (logged under "ObjectReCode"; then no row
// changed).
std::optional<QStringList> ObjectReCode(vdb::Vollex11Conn& conn, const QString& table,
                                        const std::vector<ReCodeRow>& rows, const ReCodeOptions& options);

// The detail text of the current record by the visible columns of the kind's layout: "caption: value"
// lines, items 1 to 19 in the first text and 20 on in the second; the last column and a column keyed
// exactly "groupname" are not listed, and a field the record lacks shows empty. Nothing when the
// record set has no current record.
std::optional<std::pair<QString, QString>> FillDetailInfo(vdb::Recordset* record, int gridType);

// Sets the department of every employee (RS_Employee) or the using department of every piece of
// equipment (EquipMent) to its group's name, in one statement on both engines. The execute right
// (position 6 of the command) is checked first; the outcome is told ("批量修改成功！" only after
// success). False when refused, for another table, or on failure.
bool UpdateDeptByGroup(vdb::Vollex11Conn& conn, long commandID, const QString& windowCaption,
                       const QString& table);

// Gives the records the parent (0: top level again) in one transaction and tells the user; false
// (logged under "ProcSetParent", nothing changed) on failure or for a table name that is no plain name.
bool ProcSetParent(vdb::Vollex11Conn& conn, const QString& table, const std::vector<long>& ids, long parent);

} // namespace mdlDoc
