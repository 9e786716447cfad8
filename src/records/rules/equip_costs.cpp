// The cost lines of Equip_FY kept from the records that bear a cost, and the spreading of a cost
// allocation over its lines.
#include "data/record_ids.h"
#include "platform/db/recordset.h"
#include "platform/db/vollex11_conn.h"
#include "records/equip/zjf_run.h"
#include "records/rules/equip_rules.h"
#include "records/rules/rel_dispatch.h"

#include <cmath>

namespace mdlControl {

namespace {

// Each row maps a source table onto a cost line: amountField goes into costColumn, dateField into
// TJDate and the record's ID into keyColumn. The column names are joined into SQL text, so only
// program constants belong here.
struct CostSource {
    const char* table; // upper case
    const char* amountField;
    const char* dateField;
    const char* keyColumn;
    const char* costColumn;
    const char* source; // FYLY
};

// EQUIP_WX and EQUIP_BY share WXID, and EQUIP_RY and EQUIP_DAYS share RYID. Record 7 of EQUIP_WX
// and record 7 of EQUIP_BY both carry WXID=7, and only SrcTable tells their lines apart.
const CostSource kCostSources[] = {
    {"EQUIP_WX", "TotalPrice", "WXDate", "WXID", "WXF", "维修费"},
    {"EQUIP_BY", "TotalPrice", "WXDate", "WXID", "WXF", "维修费"},
    {"EQUIP_RY", "SumP", "JYDate", "RYID", "RANYOU", "燃油费"},
    {"EQUIP_DAYS", "SumP", "MonthL", "RYID", "RANYOU", "燃油费"},
    {"EQUIP_SG", "SGSumFY", "SGDate", "SGID", "SGF", "事故费"},
    {"EQUIP_ZJDETAIL", "CurMonthZJVal", "ZJDate", "ZJID", "ZJF", "折旧费"},
};

// The cost line of the record: the one of its source table, else one written before sources were
// kept; depreciation lines by the line's ID alone. 0 when there is none.
qint64 costLineOf(vdb::Vollex11Conn& conn, const CostSource& s, const QString& source, qint64 recordID) {
    const QString key = QString::fromLatin1(s.keyColumn);
    QStringList conditions;
    if (source == QLatin1String("EQUIP_ZJDETAIL"))
        conditions << QString();
    else
        conditions << QStringLiteral(" And SrcTable=?")
                   << QStringLiteral(" And (SrcTable Is Null Or SrcTable='')");
    // Tried in order, so a line marked with this source wins over an unmarked one. The source is
    // bound only where the condition has a placeholder, which keeps parameters and marks equal in
    // number. Among several matches the lowest ID is taken.
    for (const QString& cond : conditions) {
        QVariantList params{recordID};
        if (cond.contains(QLatin1Char('?'))) params << source;
        auto rs = conn.OpenOrRaise(QStringLiteral("Select ID From Equip_FY Where ") + key +
                                       QStringLiteral(" =?") + cond + QStringLiteral(" Order By ID"),
                                   params);
        if (!rs->EOF_()) return rs->Value(0).toLongLong();
    }
    return 0;
}

// Reads the saved record back, builds columns and values as parallel lists, then updates the line
// costLineOf finds or inserts a new one, so saving a record again rewrites its line instead of
// adding a second.
void costRecordLine(const CostSource& s, const QString& tableName, qint64 recordID) {
    vdb::Vollex11Conn& conn = RelConn();
    const QString source = QString::fromLatin1(s.table);
    auto rec = conn.OpenOrRaise(QStringLiteral("Select * From ") + tableName + QStringLiteral(" Where ID =?"),
                                {recordID});
    if (rec->EOF_()) return; // no saved record (a list's deletion): no line to keep
    // A field the table lacks leaves its value out; the rest is written.
    QStringList columns{QStringLiteral("FYLY"), QStringLiteral("IOType"), QStringLiteral("SrcTable")};
    QVariantList values{QString::fromUtf8(s.source), -1, source};
    qint64 equip = 0;
    if (rec->HasField(QStringLiteral("ObjID"))) {
        // RelNumber yields a double, so the ID is rounded to a whole number. Without an ObjID
        // field equip stays 0 and the depreciation total at the end is skipped.
        equip = qint64(std::nearbyint(RelNumber(*rec, QStringLiteral("ObjID"))));
        columns << QStringLiteral("ObjID");
        values << equip;
    }
    if (rec->HasField(QString::fromLatin1(s.dateField))) {
        columns << QStringLiteral("TJDate");
        values << rec->Value(QString::fromLatin1(s.dateField));
    }
    if (rec->HasField(QString::fromLatin1(s.amountField))) {
        columns << QString::fromLatin1(s.costColumn);
        values << RelNumber(*rec, QString::fromLatin1(s.amountField));
    }
    const qint64 line = costLineOf(conn, s, source, recordID);
    // SrcTable is among the columns set, so an unmarked line taken over here belongs to this
    // source afterwards. The key column is left out because the line was found by it.
    if (line > 0) {
        QStringList sets;
        for (const QString& col : columns)
            sets << col + QStringLiteral("=?");
        conn.ExecuteOrRaise(QStringLiteral("Update Equip_FY Set ") + sets.join(QLatin1Char(',')) +
                                QStringLiteral(" Where ID=?"),
                            values + QVariantList{line});
    } else {
        columns << QString::fromLatin1(s.keyColumn);
        values << recordID;
        mdlIndex::InsertWithNewID(conn, QStringLiteral("Equip_FY"), QStringLiteral("ID"), [&](int id) {
            // One mark more than there are columns, for the ID put in front. With ObjID, date,
            // amount and key present that makes seven columns and eight marks.
            QStringList marks(columns.size() + 1, QStringLiteral("?"));
            return conn.ExecuteP(QStringLiteral("Insert Into Equip_FY (ID,") +
                                     columns.join(QLatin1Char(',')) + QStringLiteral(") Values (") +
                                     marks.join(QLatin1Char(',')) + QLatin1Char(')'),
                                 QVariantList{id} + values);
        });
    }
    if (source == QLatin1String("EQUIP_ZJDETAIL") && equip != 0) mdlRpt::UpdateEquipSumZJF(int(equip));
}

// An allocation's seven cost columns, each spread evenly over its lines.
void costAllocation(qint64 recordID) {
    vdb::Vollex11Conn& conn = RelConn();
    auto count = conn.OpenOrRaise(QStringLiteral("Select Count(*) From Equip_FY Where PID=?"), {recordID});
    const qint64 n = count->EOF_() ? 0 : count->Value(0).toLongLong();
    // Without lines there is nothing to spread, and share would divide by zero.
    if (n == 0) return;
    auto rec = conn.OpenOrRaise(QStringLiteral("Select * From Equip_FYM Where ID=?"), {recordID});
    if (rec->EOF_()) return;
    // The quotient is not rounded: 100 over 4 lines gives 25 each. A Null amount counts as 0. The
    // amounts come from Equip_FYM and not from the lines, so running again over the same lines
    // gives the same shares.
    const auto share = [&](const char* column) {
        return RelNumber(*rec, QString::fromLatin1(column)) / double(n);
    };
    conn.ExecuteOrRaise(
        QStringLiteral("Update Equip_FY Set  WXCLF=?, RYFY=?, RGF1=?, RGF2=?,WXJJF=? Where PID =?"),
        {share("WXCLF"), share("RYFY"), share("RGF1"), share("RGF2"), share("WXJJF"), recordID});
    conn.ExecuteOrRaise(QStringLiteral("Update Equip_FY Set  RHYF=? Where PID =?"),
                        {share("RHYF"), recordID});
    conn.ExecuteOrRaise(QStringLiteral("Update Equip_FY Set  QGF=? Where PID =?"), {share("QGF"), recordID});
    conn.ExecuteOrRaise(QStringLiteral("Update Equip_FY Set FYLY=? Where PID =?"),
                        {QStringLiteral("费用分摊"), recordID});
    conn.ExecuteOrRaise(QStringLiteral("Update Equip_FY Set TJDate=? Where PID =?"),
                        {rec->Value(QStringLiteral("TJDate")), recordID});
    conn.ExecuteOrRaise(QStringLiteral("Update Equip_FY Set IOType=-1 Where PID =?"), {recordID});
}

} // namespace

// The upper-cased name is used for matching only. The Select gets the caller's spelling, while
// SrcTable gets the constant from kCostSources, so the stored source does not vary with letter
// case.
void EquipADDFYMX(const QString& tableName, qint64 recordID) {
    const QString table = tableName.toUpper();
    if (table == QLatin1String("EQUIP_FYM")) return costAllocation(recordID);
    for (const CostSource& s : kCostSources)
        if (table == QLatin1String(s.table)) return costRecordLine(s, tableName, recordID);
}

} // namespace mdlControl
