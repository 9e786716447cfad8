#include "records/rules/rules_people.h"

#include "data/grid_totals.h"
#include "data/ref_dicts.h"
#include "forms/field_values.h"
#include "platform/db/db_error.h"
#include "platform/db/recordset.h"
#include "platform/db/vollex11_conn.h"

#include <cmath>

namespace {

const QString kCardPayment = QStringLiteral("储值卡扣除");

// The sum a query gives as a number; 0 when it is empty.
double peopleSum(vdb::Vollex11Conn& conn, const QString& sql, const QVariantList& params) {
    auto rs = conn.OpenOrRaise(sql, params);
    return rs->EOF_() ? 0 : mdlControl::VbVal(mdlControl::ValueText(rs->Value(0)));
}

// A column of the current row as text, Null as "".
QString peopleText(vdb::Recordset& rs, const char* field) {
    return mdlControl::ValueText(rs.Value(QString::fromLatin1(field)));
}

// The owner's latest row of a table by a date column; null when the owner has none.
vdb::RecordsetPtr peopleLatest(vdb::Vollex11Conn& conn, const QString& table, const char* dateColumn, int objID) {
    auto rs = conn.OpenOrRaise(QStringLiteral("Select Top 1 * From ") + table + QStringLiteral(" Where ObjID=? Order By ") +
                                   QString::fromLatin1(dateColumn) + QStringLiteral(" Desc"),
                               {objID});
    return rs->EOF_() ? nullptr : rs;
}

} // namespace

namespace mdlControl {

void UpdateMemberTotals(vdb::Vollex11Conn& conn, int objID) {
    auto member = conn.OpenOrRaise(QStringLiteral("Select Code From Member Where ID=?"), {objID});
    if (member->EOF_()) return;
    const QString code = peopleText(*member, "Code");
    const double topUp = peopleSum(conn, QStringLiteral("Select Sum(JFValue) From mem_pay Where ObjID=?"), {objID});
    const double spent =
        peopleSum(conn, QStringLiteral("Select Sum(-1*TotalPrice*InOutType) From jxc_iock Where ObjID=?"), {objID}) +
        peopleSum(conn, QStringLiteral("Select Sum(TotalPrice) From hotel_sfb Where CustomerCode=?"), {code});
    const double fromCard =
        peopleSum(conn, QStringLiteral("Select Sum(-1*TotalPrice*InOutType) From jxc_iock Where ObjID=? And SKMode=?"),
                  {objID, kCardPayment}) +
        peopleSum(conn, QStringLiteral("Select Sum(TotalPrice) From hotel_sfb Where CustomerCode=? And SKMode=?"),
                  {code, kCardPayment});
    const double points =
        peopleSum(conn, QStringLiteral("Select Sum(JF) From mem_pay Where ObjID=?"), {objID}) +
        peopleSum(conn, QStringLiteral("Select Sum(-1*TotalJF) From jxc_iock Where ObjID=? And OrderType=47"), {objID}) +
        peopleSum(conn, QStringLiteral("Select Sum(TotalJF) From jxc_iock Where ObjID=? And OrderType=46"), {objID});
    // TotalJF is a text column: it takes the plain text of the number.
    conn.ExecuteOrRaise(QStringLiteral("Update Member Set TotalJE=?, TotalJF=?, TotalXF=?, TotalXFCZK=? Where ID=?"),
                        {topUp - fromCard, mdlGridEx::SumText(points), spent, fromCard, objID});
    // No grade below the points writes nothing; a grade that was not written fails the save.
    if (!mdlSystem::UpdateMemGrade(objID, points) && !conn.LastError().isEmpty()) vdb::RaiseDbError(conn);
}

void UpdateEmployeeTransfer(vdb::Vollex11Conn& conn, const QString& table, int objID) {
    auto latest = peopleLatest(conn, table, "ddDate", objID);
    if (!latest) return;
    // The group number read from the start of its text, halves to the even neighbour.
    const double group = std::nearbyint(VbVal(peopleText(*latest, "NewGroupID")));
    conn.ExecuteOrRaise(
        QStringLiteral("Update RS_Employee Set NewDepartMent=?, HeadShip=?, GroupID=?, GWType=? Where ID=?"),
        {peopleText(*latest, "NewDepartment"), peopleText(*latest, "NewHeadShip"), group,
         peopleText(*latest, "NewGWType"), objID});
}

void UpdateEmployeeDayCounts(vdb::Vollex11Conn& conn, int objID, const QDate& today) {
    const QDate first(today.year(), today.month(), 1);
    const double days = peopleSum(
        conn, QStringLiteral("Select Sum(JBDays-TXDays) From rs_kqb Where ObjID=? And TXDate>=? And TXDate<?"),
        {objID, QDateTime(first, QTime(0, 0)), QDateTime(first.addMonths(1), QTime(0, 0))});
    conn.ExecuteOrRaise(QStringLiteral("Update RS_Employee Set HSTxDays=? Where ID=?"), {days, objID});
}

void UpdateFileMovement(vdb::Vollex11Conn& conn, const QString& table, int objID) {
    auto latest = peopleLatest(conn, table, "JCDate", objID);
    if (!latest) return;
    conn.ExecuteOrRaise(QStringLiteral("Update RS_DAB Set ZCIOType=?, JYManL=?, JYDate=? Where ID=?"),
                        {peopleText(*latest, "ZCIOType"), peopleText(*latest, "EmpMan"),
                         latest->Value(QStringLiteral("JCDate")), objID});
}

void UpdateCustomerNote(vdb::Vollex11Conn& conn, int objID) {
    auto latest = peopleLatest(conn, QStringLiteral("CRM_NOTE"), "RelDate", objID);
    if (!latest) return;
    conn.ExecuteOrRaise(QStringLiteral("Update Pub_Customer Set LastRelDate=? Where ID=?"),
                        {latest->Value(QStringLiteral("RelDate")), objID});
}

void UpdateServiceDate(vdb::Vollex11Conn& conn, int objID, int kind) {
    const bool first = kind == 1;
    const char* column = first ? "BYDate1" : "BYDate2";
    auto latest = peopleLatest(conn, first ? QStringLiteral("CRM_SALEBY") : QStringLiteral("CRM_SALEBY2"), column, objID);
    if (!latest) return;
    conn.ExecuteOrRaise(QStringLiteral("Update Crm_SaleSvc Set ") + QString::fromLatin1(column) +
                            QStringLiteral("=? Where ID=?"),
                        {latest->Value(QString::fromLatin1(column)), objID});
}

void UpdateVendorGrade(vdb::Vollex11Conn& conn, int objID) {
    auto latest = peopleLatest(conn, QStringLiteral("VEN_GRADE"), "GradeDate", objID);
    if (!latest) return;
    double total = 0;
    for (int k = 0; k <= 15; ++k) {
        const int col = latest->FieldIndex(QStringLiteral("Grade") + QString::number(k));
        if (col >= 0) total += VbVal(ValueText(latest->Value(col))); // a column the table lacks adds nothing
    }
    conn.ExecuteOrRaise(QStringLiteral("Update Pub_Vender Set SumGrade=?, LastGradeDate=? Where ID=?"),
                        {total, latest->Value(QStringLiteral("GradeDate")), objID});
}

void UpdateCustomerStock(vdb::Vollex11Conn& conn, int objID) {
    auto rs = conn.OpenOrRaise(QStringLiteral("Select Sum(StockIO*SVal1) As CrmVal1, Sum(StockIO*SVal2) As CrmVal2, "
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
    conn.ExecuteOrRaise(QStringLiteral("Update Pub_Customer Set CrmVal1=?, CrmVal2=?, CrmVal3=? Where ID=?"), values);
}

} // namespace mdlControl
