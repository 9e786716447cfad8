/*
 * Keeps the monthly wage sheets in GZ_GZZT and their employee lines in GZ_GZDetail, where ObjID
 * holds the sheet's ID. AddSheet inserts a sheet and has InitSheetLines create a line per member
 * and fill it from the set's default sheet; TopUpSheet later adds members who have no line. Both
 * take new line IDs from payrollLineBase, which has to run inside their transaction. The closed
 * and default marks are plain columns of the sheet, read and set by the short functions at the
 * end.
 */
#include "records/payroll/payroll_sheets.h"

#include "core/dates.h"
#include "data/record_ids.h"
#include "platform/db/db_error.h"
#include "platform/db/vollex11_conn.h"

#include <QRegularExpression>
#include <QStringList>
#include <algorithm>

namespace {

// Numeric columns of the lines that a new month starts afresh: keys, days, sums and flags.
const char* const kNotCopiedItems[] = {
    "SJ",       "SUM",         "GZYEAR",       "GZDAYS",      "QQDAYS",       "GZMONTH", "GZYEARMONTH", "ZTID",
    "ISJZ",     "ISDFT",       "ID",           "OBJID",       "ORDERNO",      "EMPID",   "CURMONTXDAYS",
    "CURMONQJDAYS", "CQDAYS",  "CURMONJBDAYS", "DAYGZ",       "YFGZ",         "FLAGF",   "MARKF", "WORKYEARS",
};

// The column is turned to upper case and the list is not, so a new entry in kNotCopiedItems must
// be written in upper case to have any effect.
bool payrollExcluded(const QString& column) {
    const QString upper = column.toUpper();
    return std::any_of(std::begin(kNotCopiedItems), std::end(kNotCopiedItems),
                       [&](const char* name) { return upper == QLatin1String(name); });
}

// The statement must have exactly one '?' for the ID and give its count in the first column.
int payrollCount(vdb::Vollex11Conn& conn, const QString& sql, int id) {
    auto rs = conn.OpenOrRaise(sql, {id});
    return rs->EOF_() ? 0 : rs->Value(0).toInt();
}

// The largest line ID, read under the lock on new line IDs that lasts until the transaction ends.
int payrollLineBase(vdb::Vollex11Conn& conn) {
    // Without the lock two users could read the same largest ID and insert lines with equal IDs.
    // Call this inside a transaction, before the insert.
    if (!conn.LockForNewID(QStringLiteral("GZ_GZDetail"))) vdb::RaiseDbError(conn);
    return mdlIndex::GetMaxID(conn, QStringLiteral("GZ_GZDetail"));
}

} // namespace

namespace mdlPayroll {

QStringList CopiedItemColumns(vdb::Vollex11Conn& conn) {
    const auto kinds = conn.ColumnKinds(QStringLiteral("GZ_GZDetail"));
    // The table has columns, so an empty answer means that reading its definition failed.
    if (kinds.isEmpty()) vdb::RaiseDbError(conn);
    // Names come from the table's definition; only plain identifiers are joined into the statement.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    QStringList out;
    // A column is copied when it is numeric, not listed in kNotCopiedItems and a plain name.
    // QQDays, for instance, is left out because QQDAYS is listed.
    for (auto it = kinds.cbegin(); it != kinds.cend(); ++it)
        if (it.value() == vdb::ColumnTypes::Number && !payrollExcluded(it.key()) && plain.match(it.key()).hasMatch())
            out << it.key();
    // Makes the order of the assignments independent of the order in which ColumnKinds returns the
    // names.
    out.sort();
    return out;
}

// Deletes, inserts and copies in one transaction, so a failure does not leave the sheet without
// its old lines. With dbVer above 17 the lines also take over the employee's department.
void InitSheetLines(vdb::Vollex11Conn& conn, int sheetID, int ztID, int dbVer) {
    vdb::RunInTransaction(conn, [&] {
        conn.ExecuteOrRaise(QStringLiteral("Delete From GZ_GZDetail Where ObjID=?"), {sheetID});
        // The inserts number the rows from this value on: a base of 120 and three members give the
        // IDs 121, 122 and 123.
        const int base = payrollLineBase(conn);
        // Members without an employee row get no line.
        if (dbVer > 17)
            conn.ExecuteOrRaise(
                QStringLiteral("Insert Into GZ_GZDetail (ID,ObjID,EmpID,GZDepartMent) Select ?+ROW_NUMBER() "
                               "OVER (ORDER BY A.ID),?,A.EmpID,R.NewDepartMent From GZ_ZTRYB AS A INNER JOIN "
                               "RS_Employee AS R ON A.EmpID = R.ID Where A.ZTID=?"),
                {base, sheetID, ztID});
        else
            conn.ExecuteOrRaise(QStringLiteral("Insert Into GZ_GZDetail (ID,ObjID,EmpID) Select ?+ROW_NUMBER() "
                                               "OVER (ORDER BY A.ID),?,A.EmpID From GZ_ZTRYB AS A INNER JOIN "
                                               "RS_Employee AS R ON A.EmpID = R.ID Where A.ZTID=?"),
                                {base, sheetID, ztID});

        // If several sheets of the set are marked as default, the one with the lowest ID counts.
        auto dft = conn.OpenOrRaise(
            QStringLiteral("Select Top 1 ID From GZ_GZZT Where ZTID=? And IsDft=1 Order By ID"), {ztID});
        // Without a default sheet the new lines stay without copied amounts; this leaves the block
        // normally, so they are kept.
        if (dft->EOF_()) return;
        const int dftID = dft->Value(0).toInt();
        if (dftID == sheetID) return; // a default sheet rebuilt has no amounts to take from
        const QStringList items = CopiedItemColumns(conn);
        if (items.isEmpty()) return;
        // Each item from the default line of the same employee (its last line when it has several).
        QStringList sets;
        QVariantList params;
        for (const QString& item : items) {
            // A Null amount in the default line becomes 0. The item name is joined into the text,
            // which is why CopiedItemColumns lets only plain names through.
            sets << item + QStringLiteral("=(Select Nz(D.") + item +
                        QStringLiteral(",0) From GZ_GZDetail AS D Where D.ID=(Select Max(E.ID) From GZ_GZDetail "
                                       "AS E Where E.ObjID=? And E.EmpID=GZ_GZDetail.EmpID))");
            params << dftID;
        }
        // The values must follow the placeholders in the text: one dftID per item, then these two.
        // Three items make five values.
        params << sheetID << dftID;
        // The Where clause leaves out employees who have no line in the default sheet; for them
        // the subquery finds no row and would set the items to Null.
        conn.ExecuteOrRaise(QStringLiteral("Update GZ_GZDetail Set ") + sets.join(u',') +
                                QStringLiteral(" Where ObjID=? And EmpID In (Select EmpID From GZ_GZDetail Where "
                                               "ObjID=?)"),
                            params);
    });
}

bool SheetExists(vdb::Vollex11Conn& conn, int ztID, int year, int month) {
    auto rs = conn.OpenOrRaise(QStringLiteral("Select ID From GZ_GZZT Where ZTID=? And GZYear=? And GZMonth=?"),
                               {ztID, year, month});
    return !rs->EOF_();
}

// InitSheetLines works inside this transaction, so a failure while filling the lines takes the new
// sheet back as well. Whether the month already exists is for the caller to ask through
// SheetExists.
int AddSheet(vdb::Vollex11Conn& conn, int ztID, int year, int month, const QDate& day, int dbVer) {
    return vdb::RunInTransaction(conn, [&] {
        // Year 2024 and month 3 give "2024年3月"; the month is not padded with a zero.
        const QString name = QString::number(year) + QStringLiteral("年") + QString::number(month) + QStringLiteral("月");
        const int id = mdlIndex::InsertWithNewID(conn, QStringLiteral("GZ_GZZT"), QStringLiteral("ID"), [&](int newID) {
            return conn.ExecuteP(QStringLiteral("Insert Into GZ_GZZT (ID,ZTID,Name,GZDate,GZYear,GZMonth,GZDays) "
                                                "Values (?,?,?,?,?,?,?)"),
                                 {newID, ztID, name, day, year, month, mdlSystem::GetMonthDays(year, month)});
        });
        InitSheetLines(conn, id, ztID, dbVer);
        return id;
    });
}

// Members without an employee row are not counted, in line with the join that InitSheetLines uses.
int MemberCount(vdb::Vollex11Conn& conn, int ztID) {
    return payrollCount(conn,
                        QStringLiteral("SELECT Count(*) FROM RS_Employee INNER JOIN GZ_ZTRYB ON RS_Employee.ID = "
                                       "GZ_ZTRYB.EmpID Where ZTID=?"),
                        ztID);
}

// Joined with the employees just as MemberCount is, so that openSheet can compare the two numbers.
int SheetLineCount(vdb::Vollex11Conn& conn, int sheetID) {
    return payrollCount(conn,
                        QStringLiteral("SELECT Count(*) FROM RS_Employee INNER JOIN GZ_GZDetail ON RS_Employee.ID = "
                                       "GZ_GZDetail.EmpID Where ObjID=?"),
                        sheetID);
}

// Existing lines stay untouched, and a second run finds nobody left to add. The new lines get no
// amounts from the default sheet. The result is the number of lines added.
int TopUpSheet(vdb::Vollex11Conn& conn, int sheetID, int ztID) {
    return vdb::RunInTransaction(conn, [&] {
        const int base = payrollLineBase(conn);
        conn.ExecuteOrRaise(QStringLiteral("Insert Into GZ_GZDetail (ID,ObjID,EmpID) Select ?+ROW_NUMBER() OVER "
                                           "(ORDER BY Z.ID),?,Z.EmpID From GZ_ZTRYB AS Z Where Z.ZTID=? And Not "
                                           "Exists (Select 1 From GZ_GZDetail AS G Where G.ObjID=? And G.EmpID=Z.EmpID)"),
                            {base, sheetID, ztID, sheetID});
        return int(conn.RowsAffected());
    });
}

int SheetClosedMark(vdb::Vollex11Conn& conn, int sheetID) {
    auto rs = conn.OpenOrRaise(QStringLiteral("Select IsJZ From GZ_GZZT Where ID=?"), {sheetID});
    // A sheet that no longer exists reads as open.
    return rs->EOF_() ? 0 : rs->Value(0).toInt();
}

// Sets the mark whatever it was before; closeMonth compares it first. An ID without a sheet
// changes nothing and raises no error.
void SetSheetClosed(vdb::Vollex11Conn& conn, int sheetID, bool closed) {
    conn.ExecuteOrRaise(QStringLiteral("Update GZ_GZZT Set IsJZ=? Where ID=?"), {closed ? 1 : 0, sheetID});
}

void SetSheetDefault(vdb::Vollex11Conn& conn, int sheetID, bool isDefault) {
    vdb::RunInTransaction(conn, [&] {
        // Clears the marks of all sheets in the same set, this one included, so it must come
        // before the update below. The transaction keeps a failure between the two from leaving
        // the set without its default. Taking a default away skips this step and leaves the other
        // sheets alone.
        if (isDefault)
            conn.ExecuteOrRaise(QStringLiteral("Update GZ_GZZT Set IsDft=0 Where IsDft<>0 And ZTID=(Select ZTID "
                                               "From GZ_GZZT Where ID=?)"),
                                {sheetID});
        conn.ExecuteOrRaise(QStringLiteral("Update GZ_GZZT Set IsDft=? Where ID=?"), {isDefault ? 1 : 0, sheetID});
    });
}

} // namespace mdlPayroll
