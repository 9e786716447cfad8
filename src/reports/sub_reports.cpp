/*
 * Lays detail records out in the sheet, one row per record, starting at a template row whose cells
 * name the fields. BuildSubRptList opens the records itself from "row,kind" entries, while
 * BuildSubRptOtherList looks for marked rows and uses the lists passed in. Both end in
 * LayOutSubRptRows, which inserts rows and so shifts what lies below; that is why both work
 * backwards.
 */
#include "reports/rpt_fill_steps.h"

#include "app/session.h"
#include "core/error_block.h"
#include "core/msg_box.h"
#include "forms/field_values.h"
#include "platform/db/recordset.h"
#include "platform/db/vollex11_conn.h"
#include "platform/report/china_excel.h"
#include "platform/report/rpt_formula.h"
#include "platform/vb/vb_error.h"
#include "reports/kind_rows.h"

#include <cmath>
#include <limits>

namespace mdlRpt {

namespace {

// The field names of a template row, one per column ("" where the cell is empty).
QStringList SubRptFieldNames(vrpt::ChinaExcel& report, int row, bool clearFormulas) {
    QStringList names;
    for (int c = 1; c <= report.ColCount(); ++c) {
        names << report.GetCellText(row, c);
        if (clearFormulas) report.SetCellFormula(row, c, QString());
    }
    return names;
}

// Lays the records out from the template row down: the row keeps its place, rows for the other
// records follow it. A field the records lack is named in a warning for each record and its cells
// are left.
void LayOutSubRptRows(vrpt::ChinaExcel& report, int row, vdb::Recordset& rs, const QStringList& names,
                      bool skipMarks) {
    const int count = rs.RecordCount();
    if (count <= 0) return;
    // Three records on template row 5 need two more rows and fill rows 5, 6 and 7; a single record
    // inserts none.
    report.InsertRows(row, count - 1, row, row);
    constexpr int kLeft = -2; // a column no field fills
    std::vector<int> fieldOf(names.size(), kLeft);
    for (int c = 0; c < names.size(); ++c) {
        const QString& name = names[c];
        // The marks "0" and "%" are passed over only for the second and third detail lists; a
        // sub-report by kind looks them up as field names.
        if (name.isEmpty() || (skipMarks && (name == QLatin1String("0") || name == QLatin1String("%")))) continue;
        fieldOf[c] = rs.FieldIndex(name);
    }
    // The record set may be the caller's and stand on another row; it is rewound here and left at
    // its end.
    rs.MoveFirst();
    for (int n = 0; !rs.EOF_(); ++n, rs.MoveNext())
        for (int c = 0; c < names.size(); ++c) {
            if (fieldOf[c] >= 0)
                report.SetCellText(row + n, c + 1, mdlControl::ValueText(rs.Value(fieldOf[c])));
            else if (fieldOf[c] != kLeft)
                MsgBox(QStringLiteral("从表字段名[") + names[c] +
                           QStringLiteral("]不存在，请在报表设计状态下仔细核对一下报表的字段名"),
                       vbExclamation);
        }
}

} // namespace

void BuildSubRptList(vrpt::ChinaExcel& report, vdb::Recordset* mainRs) {
    const QString list = report.GetCellUserString(2, 2);
    if (list.isEmpty()) return;
    ErrorBlock("ExcelRpt", "BuildSubRptList", list, [&] {
        const QStringList entries = list.split(QLatin1Char('|'));
        // With "5,12|9,14" row 9 is filled first and the rows it adds lie below row 5. This needs
        // the entries listed from top to bottom.
        for (auto it = entries.crbegin(); it != entries.crend(); ++it) {
            const int comma = it->indexOf(QLatin1Char(','));
            if (comma < 0) {
                mdlFile::WriteErrorLog("ExcelRpt", QStringLiteral("BuildSubRptList"), *it,
                                       QStringLiteral("子表设置缺少逗号，已跳过"));
                continue;
            }
            // A whole number as a conversion reads it: blanks around it, a fraction rounded half to even.
            bool ok = false;
            // "2.5" gives row 2 and "3.5" row 4. Text that is no number throws out of the loop, so
            // the entries before it in the list are not built.
            const double rowNumber = std::nearbyint(it->left(comma).trimmed().toDouble(&ok));
            if (!ok) throw vb::VbError(13, QStringLiteral("类型不匹配"));
            if (rowNumber < std::numeric_limits<qint32>::min() || rowNumber > std::numeric_limits<qint32>::max())
                throw vb::VbError(6, QStringLiteral("溢出"));
            const int row = int(rowNumber);
            double kind = 0;
            // Unlike the row, a kind ending in a half rounds away from zero: "2.5" means kind 3.
            vrpt::TextToNumber(it->mid(comma + 1), &kind);
            BuildSubRpt(report, row, int(std::lround(kind)), mainRs);
        }
    });
}

void BuildSubRpt(vrpt::ChinaExcel& report, int row, int kindId, vdb::Recordset* mainRs) {
    ErrorBlock("ExcelRpt", "BuildSubRpt", kindId, [&] {
        if (row < 1 || row > report.RowCount()) throw vb::VbError(9, QStringLiteral("下标越界"));
        const QStringList names = SubRptFieldNames(report, row, true);
        if (!mainRs || mainRs->EOF_()) throw vb::VbError(91, QStringLiteral("没有主表记录"));
        double mainId = 0;
        vrpt::TextToNumber(mdlControl::ValueText(mainRs->Value(QStringLiteral("ID"))), &mainId);
        QString refused;
        auto rs = OpenKindRows(long(kindId), long(std::llround(mainId)), &refused);
        // A refusal is shown to the user; a null result without one is only logged.
        if (!refused.isEmpty()) {
            MsgBox(refused, vbExclamation);
            return;
        }
        if (!rs) {
            mdlFile::WriteErrorLog("ExcelRpt", QStringLiteral("BuildSubRpt"), QString::number(kindId),
                                   QStringLiteral("子表的记录类型不存在或没有可读的表，已跳过"));
            return;
        }
        LayOutSubRptRows(report, row, *rs, names, false);
    });
}

// Clears the column 1 user string of each row it visits, marked or not, so a step that needs those
// strings must run earlier. As the walk stops at "subrs3", a "subrs2" row is filled only when it
// lies below that row.
void BuildSubRptOtherList(vrpt::ChinaExcel& report, vdb::Recordset* rs2, vdb::Recordset* rs3) {
    ErrorBlock("ExcelRpt", "BuildSubRptList", {}, [&] {
        for (int r = report.RowCount(); r >= 1; --r) {
            const QString mark = report.GetCellUserString(r, 1);
            report.SetCellUserString(r, 1, r, 1, QString());
            if (mark == QLatin1String("subrs2")) {
                BuildSubRptOther(report, r, rs2);
            } else if (mark == QLatin1String("subrs3")) {
                BuildSubRptOther(report, r, rs3);
                break;
            }
        }
    });
}

// A null list leaves the row untouched. The row's formulas are kept here, whereas BuildSubRpt
// clears them.
void BuildSubRptOther(vrpt::ChinaExcel& report, int row, vdb::Recordset* rs) {
    if (!rs) return;
    ErrorBlock("ExcelRpt", "BuildSubRpt", {}, [&] {
        const QStringList names = SubRptFieldNames(report, row, false);
        LayOutSubRptRows(report, row, *rs, names, true);
    });
}

} // namespace mdlRpt
