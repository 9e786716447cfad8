/*
 * Recomputes figures stored on an owner record from its detail rows after one of those rows is
 * saved. The branches registered at the end map each saved table to a rule and pass it the owner's
 * ID. The rules either sum the owner's rows or copy from its latest row by date. They rebuild the
 * figures from the rows rather than adding a difference, so running one twice on the same rows and
 * day gives the same result. A latest-row rule leaves the owner untouched when there is no row,
 * while the member and day-count sums write 0.
 */
#include "records/rules/rules_people.h"

#include "core/dates.h"
#include "data/grid_totals.h"
#include "data/ref_dicts.h"
#include "data/tree_index.h"
#include "forms/field_values.h"
#include "platform/db/db_error.h"
#include "platform/db/recordset.h"
#include "platform/db/vollex11_conn.h"
#include "records/rules/rel_dispatch.h"

#include <cmath>

namespace {

// Compared with SKMode as a bound value, so it must equal the stored text exactly; otherwise card
// spending would sum to 0 and the card balance would come out too high.
const QString kCardPayment = QStringLiteral("储值卡扣除");

// The owner's sum of an expression over its rows of a table, with a bound condition; 0 when empty.
double peopleSum(const char* table, qint64 objID, const char* expression, const char* condition = "",
                 const QVariantList& params = {}) {
    // Table, expression and condition become part of the SQL and pass through Latin-1, so they
    // must be plain literals. Data, and the Chinese payment text above all, goes through params.
    return mdlJxc::GetSumByObjID(&mdlControl::RelConn(), QString::fromLatin1(table), objID,
                                 QString::fromLatin1(expression), QString::fromLatin1(condition), params);
}

// A column of the current row as text, Null as "".
QString peopleText(const vdb::Recordset& rs, const char* field) {
    return mdlControl::ValueText(rs.Value(QString::fromLatin1(field)));
}

// The owner's latest row of a table by a date column; null when the owner has none.
std::shared_ptr<vdb::Recordset> peopleLatest(const QString& table, const char* dateColumn, qint64 objID) {
    // Both forms of no row, a null pointer and a recordset at its end, become null here, so the
    // rules test only the pointer.
    auto rs = mdlControl::RelLatestRow(table, objID, QString::fromLatin1(dateColumn));
    return rs && !rs->EOF_() ? rs : nullptr;
}

} // namespace

namespace mdlControl {

void UpdateMemberTotals(qint64 objID) {
    vdb::Vollex11Conn& conn = RelConn();
    // The code is read first because the room receipts carry it instead of the member's ID.
    auto member = conn.OpenOrRaise(QStringLiteral("Select Code From Member Where ID=?"), {objID});
    if (member->EOF_()) return;
    const QString code = peopleText(*member, "Code");
    // The receipts are tied to the member by its code, bound.
    const auto receipts = [&](const char* where, const QVariantList& params) {
        return mdlJxc::GetSumByWhere(&conn, QStringLiteral("hotel_sfb"), QStringLiteral("TotalPrice"),
                                     QString::fromLatin1(where), params);
    };
    const double topUp = peopleSum("mem_pay", objID, "JFValue");
    // The -1 turns the stock direction into spending: a row of 200 with InOutType -1 adds 200, and
    // one with InOutType 1 takes 200 off.
    const double spent = peopleSum("jxc_iock", objID, "-1*TotalPrice*InOutType") +
                         receipts("CustomerCode=?", {code});
    // The same two sources narrowed to card payments, so this is a part of spent. With 500 topped
    // up, 200 paid by card and 100 otherwise, spent is 300, fromCard 200 and the balance TotalJE
    // 300.
    const double fromCard = peopleSum("jxc_iock", objID, "-1*TotalPrice*InOutType", " And SKMode=?", {kCardPayment}) +
                            receipts("CustomerCode=? And SKMode=?", {code, kCardPayment});
    // Orders of type 46 add their points and those of type 47 take them off; other types do not
    // count. 100 from top-ups, 30 from type 46 and 10 from type 47 give 120.
    const double points = peopleSum("mem_pay", objID, "JF") +
                          peopleSum("jxc_iock", objID, "-1*TotalJF", " And OrderType=47") +
                          peopleSum("jxc_iock", objID, "TotalJF", " And OrderType=46");
    // TotalJF is a text column: it takes the plain text of the number.
    RelConn().ExecuteOrRaise(QStringLiteral("Update Member Set TotalJE=?, TotalJF=?, TotalXF=?, TotalXFCZK=? Where ID=?"),
                        {topUp - fromCard, mdlGridEx::SumText(points), spent, fromCard, objID});
    // No grade below the points writes nothing; a grade that was not written fails the save.
    if (!mdlSystem::UpdateMemGrade(objID, points) && !conn.LastError().isEmpty()) vdb::RaiseDbError(conn);
}

void UpdateEmployeeTransfer(const QString& table, qint64 objID) {
    auto latest = peopleLatest(table, "ddDate", objID);
    if (!latest) return;
    // The group number read from the start of its text, halves to the even neighbour.
    const double group = std::nearbyint(RelNumber(*latest, QStringLiteral("NewGroupID")));
    // A Null department, position or post type is written as empty text. The group is whole by
    // now: 2.5 became 2 and 3.5 became 4.
    RelConn().ExecuteOrRaise(
        QStringLiteral("Update RS_Employee Set NewDepartMent=?, HeadShip=?, GroupID=?, GWType=? Where ID=?"),
        {peopleText(*latest, "NewDepartment"), peopleText(*latest, "NewHeadShip"), group,
         peopleText(*latest, "NewGWType"), objID});
}

void UpdateEmployeeDayCounts(qint64 objID, const QDate& today) {
    const QDate first(today.year(), today.month(), 1);
    // The upper bound is exclusive, so on 15 March the range takes in all of 31 March whatever the
    // time of day. In December addMonths carries into January of the next year.
    const double days = peopleSum("rs_kqb", objID, "JBDays-TXDays", "And TXDate>=? And TXDate<?",
                                  {QDateTime(first, QTime(0, 0)), QDateTime(first.addMonths(1), QTime(0, 0))});
    RelConn().ExecuteOrRaise(QStringLiteral("Update RS_Employee Set HSTxDays=? Where ID=?"), {days, objID});
}

void UpdateFileMovement(const QString& table, qint64 objID) {
    auto latest = peopleLatest(table, "JCDate", objID);
    if (!latest) return;
    RelConn().ExecuteOrRaise(QStringLiteral("Update RS_DAB Set ZCIOType=?, JYManL=?, JYDate=? Where ID=?"),
                        {peopleText(*latest, "ZCIOType"), peopleText(*latest, "EmpMan"),
                         latest->Value(QStringLiteral("JCDate")), objID});
}

void UpdateCustomerNote(qint64 objID) {
    auto latest = peopleLatest(QStringLiteral("CRM_NOTE"), "RelDate", objID);
    if (!latest) return;
    // The date is bound as it was read, without a detour through text that would depend on a date
    // format.
    RelConn().ExecuteOrRaise(QStringLiteral("Update Pub_Customer Set LastRelDate=? Where ID=?"),
                        {latest->Value(QStringLiteral("RelDate")), objID});
}

void UpdateServiceDate(qint64 objID, int kind) {
    // Any kind other than 1 counts as the second. The chosen column name serves both the source
    // table and Crm_SaleSvc, and it can be joined into the SQL because it is one of two literals.
    const bool first = kind == 1;
    const char* column = first ? "BYDate1" : "BYDate2";
    auto latest = peopleLatest(first ? QStringLiteral("CRM_SALEBY") : QStringLiteral("CRM_SALEBY2"), column, objID);
    if (!latest) return;
    RelConn().ExecuteOrRaise(QStringLiteral("Update Crm_SaleSvc Set ") + QString::fromLatin1(column) +
                            QStringLiteral("=? Where ID=?"),
                        {latest->Value(QString::fromLatin1(column)), objID});
}

void UpdateVendorGrade(qint64 objID) {
    auto latest = peopleLatest(QStringLiteral("VEN_GRADE"), "GradeDate", objID);
    if (!latest) return;
    // Adds across the columns of the latest grading only; earlier gradings do not count.
    double total = 0;
    for (int k = 0; k <= 15; ++k) {
        const int col = latest->FieldIndex(QStringLiteral("Grade") + QString::number(k));
        if (col >= 0) total += VbVal(ValueText(latest->Value(col))); // a column the table lacks adds nothing
    }
    RelConn().ExecuteOrRaise(QStringLiteral("Update Pub_Vender Set SumGrade=?, LastGradeDate=? Where ID=?"),
                        {total, latest->Value(QStringLiteral("GradeDate")), objID});
}

void UpdateCustomerStock(qint64 objID) {
    // StockIO gives the sign: 50 with StockIO 1 and 20 with StockIO -1 leave 30. A Sum without
    // Group By returns one row of Nulls when the customer has no stock rows, so that case is
    // caught by the Null test in the loop.
    auto rs = RelConn().OpenOrRaise(QStringLiteral("Select Sum(StockIO*SVal1) As CrmVal1, Sum(StockIO*SVal2) As CrmVal2, "
                                              "Sum(StockIO*SVal3) As CrmVal3 From Crm_Stock Where ObjID=?"),
                               {objID});
    if (rs->EOF_()) return;
    QVariantList values;
    for (int i = 0; i < 3; ++i) {
        const QVariant v = rs->Value(i);
        // The three are written together: an empty sum keeps all of them.
        if (v.isNull() || !v.isValid()) return;
        values << VbVal(ValueText(v));
    }
    values << objID;
    RelConn().ExecuteOrRaise(QStringLiteral("Update Pub_Customer Set CrmVal1=?, CrmVal2=?, CrmVal3=? Where ID=?"), values);
}

void installPeopleRelBranches() {
    // All three tables feed the same totals, so a save in one recomputes them from all. The objID
    // passed on is used as the member's ID.
    RegisterRelBranch({QStringLiteral("MEM_PAY"), QStringLiteral("JXC_IOCK"), QStringLiteral("HOTEL_SFB")},
                      [](const RelDataCall& c) { UpdateMemberTotals(c.objID); });
    RegisterRelBranch({QStringLiteral("RS_DDGL")},
                      [](const RelDataCall& c) { UpdateEmployeeTransfer(c.tableName, c.objID); });
    // Today is asked for at each save, not at registration, so a program left running over a
    // month's end moves on to the new month.
    RegisterRelBranch({QStringLiteral("RS_KQB")},
                      [](const RelDataCall& c) { UpdateEmployeeDayCounts(c.objID, mdlSystem::Today()); });
    RegisterRelBranch({QStringLiteral("RS_DAIO")},
                      [](const RelDataCall& c) { UpdateFileMovement(c.tableName, c.objID); });
    RegisterRelBranch({QStringLiteral("CRM_NOTE")}, [](const RelDataCall& c) { UpdateCustomerNote(c.objID); });
    RegisterRelBranch({QStringLiteral("CRM_SALEBY")}, [](const RelDataCall& c) { UpdateServiceDate(c.objID, 1); });
    RegisterRelBranch({QStringLiteral("CRM_SALEBY2")}, [](const RelDataCall& c) { UpdateServiceDate(c.objID, 2); });
    RegisterRelBranch({QStringLiteral("VEN_GRADE")}, [](const RelDataCall& c) { UpdateVendorGrade(c.objID); });
    RegisterRelBranch({QStringLiteral("CRM_STOCK")}, [](const RelDataCall& c) { UpdateCustomerStock(c.objID); });
}

} // namespace mdlControl
