// The designer's automatic fill: the kind's layout thrown away and rebuilt from the shown columns of
// its grid, one field per title and content column pair, each with a control style from its name and
// data type. The old layout goes and the new one comes in one transaction.
#include "design/dlg_db_style.h"
#include "design/layout_autofill.h"

#include "app/session.h"
#include "core/error_log.h"
#include "core/msg_box.h"
#include "data/field_families.h"
#include "data/record_ids.h"
#include "data/type_lists.h"
#include "forms/field_values.h"
#include "platform/db/db_error.h"
#include "platform/db/vollex11_conn.h"

#include <cmath>

namespace mdlDesign {

// The match is exact in case and length, so "ID" is left out but "id" would be placed. Spaces are
// not removed here: the caller must pass a trimmed key, or " ID" would get through.
bool IsAutoFillSkipped(const QString& trimmedKey) {
    static const QStringList skipped = {
        QStringLiteral("ID"),          QStringLiteral("ObjID"),       QStringLiteral("SumYSFMoney"),
        QStringLiteral("SumWSFMoney"), QStringLiteral("SumKPMoney"),  QStringLiteral("SumWKPMoney"),
        QStringLiteral("SumJSMoney"),  QStringLiteral("SumWJSMoney"), QStringLiteral("PerYSF"),
        QStringLiteral("WorkYears"),   QStringLiteral("WorkMonths"),  QStringLiteral("WorkYearMonth")};
    return skipped.contains(trimmedKey, Qt::CaseSensitive);
}

// Walks the columns in the order given and hands out positions. Rows count from 1 and content sits
// in the even columns, with its title one to the left: with cols 4, three plain fields land at
// (1,2), (1,4) and (2,2). A cols that is not a positive even number yields no cells at all.
QVector<AutoFillCell> PlanAutoFill(int cols, const QVector<AutoFillColumn>& columns,
                                   const std::function<bool(const QString&)>& isListCode) {
    QVector<AutoFillCell> cells;
    if (cols <= 0 || cols % 2 != 0) return cells;
    int row = 1, col = 2;
    bool pending = false; // the last field was a long text: the next starts a row of its own
    for (const AutoFillColumn& c : columns) {
        const QString trimmed = c.key.trimmed();
        if (IsAutoFillSkipped(trimmed)) continue;
        // The break after a long text is made only when a further field arrives that is not
        // skipped. With cols 4, a plain field, a remark and another plain field land at (1,2),
        // (2,2) and (3,2).
        if (pending) {
            ++row, col = 2;
            pending = false;
        }
        AutoFillCell cell;
        cell.code = c.key;
        cell.title = c.caption;
        cell.field = QStringLiteral("@") + c.caption;
        cell.row = row;
        cell.col = col;
        const QString key = trimmed.toLower();
        const QString base = mdlControl::GetBaseField(key).toLower();
        // The style tests run from weak to strong and a later match overwrites an earlier one: a
        // key containing "Date" gets 2, but 1 if its base name is also a registered list code. A
        // style left invalid is not written by grdLeft, and insertLayoutRow then supplies 0.
        if (c.key.contains(QLatin1String("Date"), Qt::CaseSensitive)) cell.style = 2;
        if (mdlControl::VbVal(mdlControl::ValueText(c.dataType)) == 7) cell.style = 2;
        if (isListCode && isListCode(base)) cell.style = 1;
        if (key == QLatin1String("groupid")) cell.style = 11;
        // Style 0 is set outright to undo what the tests above may have chosen: these two keep it
        // even when they are list codes, and get a button instead.
        if (base == QLatin1String("vender") || base == QLatin1String("customer")) {
            cell.style = 0;
            cell.hasButton = 1;
        } else if (base == QLatin1String("gdflag") || base == QLatin1String("markf") ||
                   base == QLatin1String("flagf")) {
            cell.style = 3;
        } else if (base == QLatin1String("htsftype") || base == QLatin1String("zjmethod")) {
            cell.style = 1;
            cell.dataType = 1;
        } else if (base == QLatin1String("groupid")) {
            cell.style = 11;
        } else if (base == QLatin1String("cont") || base == QLatin1String("contb") ||
                   base == QLatin1String("remark") || base == QLatin1String("remark1") ||
                   base == QLatin1String("remark2")) {
            // A long text must start in the first content column, so a row already begun is left
            // as it is. Its colCount is the number of title and content pairs: cols 6 gives 3.
            if (col != 2) ++row, col = 2;
            cell.row = row;
            cell.col = 2;
            cell.rowCount = 3;
            cell.colCount = cols / 2;
            pending = true;
        }
        cells.push_back(cell);
        if (col == cols)
            ++row, col = 2;
        else
            col += 2;
    }
    return cells;
}

} // namespace mdlDesign

void dlgDBStyle::grdLeft() {
    if (!gDbSys) return;
    if (MsgBox(QStringLiteral("自动填充功能是根据当前列设置自动填充，生成录入界面，将会删除以前的录入样式!") +
                   QChar(13) + QStringLiteral("请慎重使用此功能，单击确定自动填充！"),
               vbOKCancel + vbQuestion) != vbOK)
        return;
    const long k = mlngSelObj;
    const QString& t = mTables.field;
    // Everything is read and checked before the old layout is touched.
    vdb::RowsRead kind;
    if (!gDbSys->ReadRows(QStringLiteral("Select * From ") + mTables.list + QStringLiteral(" Where ID = ?"),
                          {qlonglong(k)}, &kind)) {
        mdlFile::WriteErrorLog(this, QStringLiteral("grdLeft"), QString(), gDbSys->LastError());
        return;
    }
    if (kind.rows.isEmpty()) {
        mdlFile::WriteErrorLog(this, QStringLiteral("grdLeft"), QString(), QStringLiteral("no such kind"));
        return;
    }
    const int colsAt = kind.FieldIndex(QStringLiteral("Cols"));
    const double colsValue = colsAt >= 0 ? mdlControl::VbVal(mdlControl::ValueText(kind.rows[0][colsAt])) : 0;
    const int cols = int(colsValue);
    // A fraction is refused too: 4.5 becomes 4 and no longer equals the stored value. A missing
    // Cols column counts as 0. Without this test an odd count would give an empty plan, and the
    // transaction below would still delete the old layout.
    if (cols <= 0 || cols % 2 != 0 || colsValue != cols) {
        MsgBox(
            QStringLiteral("当前类别的列数[") +
                mdlControl::ValueText(colsAt >= 0 ? kind.rows[0][colsAt] : QVariant()) +
                QStringLiteral("]不是大于0的偶数（每个字段占标题和内容两列），不能自动填充！请先修改列数。"),
            vbExclamation);
        return;
    }
    vdb::RowsRead disp;
    // OrderNo fixes the order in which the fields are placed. Hidden columns and those without a
    // caption stay out, yet GroupID is taken even when hidden, through the Or branch. The lookup
    // goes by the grid type, not by the kind's ID.
    if (!gDbSys->ReadRows(
            QStringLiteral("Select [Key], Caption, DataType From GridDisp Where GridType =? And "
                           "((IsHidden = False And Caption <>'' And [Key]<> 'GroupName' And "
                           "[Key]<>'ID') Or [Key]='GroupID') Order By OrderNo"),
            {qlonglong(mlngGridType)}, &disp)) {
        mdlFile::WriteErrorLog(this, QStringLiteral("grdLeft"), QString(), gDbSys->LastError());
        return;
    }
    QVector<mdlDesign::AutoFillColumn> columns;
    const int keyAt = disp.FieldIndex(QStringLiteral("Key"));
    const int captionAt = disp.FieldIndex(QStringLiteral("Caption"));
    const int typeAt = disp.FieldIndex(QStringLiteral("DataType"));
    for (const QVector<QVariant>& v : disp.rows)
        columns.push_back({keyAt >= 0 ? mdlControl::ValueText(v[keyAt]) : QString(),
                           captionAt >= 0 ? mdlControl::ValueText(v[captionAt]) : QString(),
                           typeAt >= 0 ? v[typeAt] : QVariant()});
    // The registry has to be ready before the planner asks gDicTypeList about base names. It only
    // helps to choose styles, so a failure to build it is not allowed to stop the fill.
    vdb::SkipFailure([] { mdlSystem::EnsureTypeListRegistry(); });
    const QVector<mdlDesign::AutoFillCell> cells = mdlDesign::PlanAutoFill(
        cols, columns, [](const QString& code) { return gDicTypeList.Exists(code.toLower()); });

    const bool withGridType = t == QLatin1String("DBTblField");
    // One transaction: a fill that fails keeps the old layout (logged).
    const bool ok = layoutWrite("grdLeft", nullptr, [&] {
        // The delete also runs when no column qualified; the layout is then left empty.
        gDbSys->ExecuteOrRaise(QStringLiteral("Delete From ") + t + QStringLiteral(" Where ObjID=?"),
                               {qlonglong(k)});
        for (const mdlDesign::AutoFillCell& cell : cells) {
            QStringList names{QStringLiteral("ObjID"), QStringLiteral("Code"), QStringLiteral("Field"),
                              QStringLiteral("Title"), QStringLiteral("Row"),  QStringLiteral("Col")};
            QVariantList values{qlonglong(k), cell.code, cell.field, cell.title, cell.row, cell.col};
            if (withGridType) {
                names << QStringLiteral("GridType");
                values << qlonglong(k);
            }
            const std::pair<const char*, const QVariant*> optional[] = {{"Style", &cell.style},
                                                                        {"HasButton", &cell.hasButton},
                                                                        {"DataType", &cell.dataType},
                                                                        {"RowCount", &cell.rowCount},
                                                                        {"ColCount", &cell.colCount}};
            for (const auto& [name, value] : optional)
                if (value->isValid()) {
                    names << QLatin1String(name);
                    values << *value;
                }
            insertLayoutRow(names, values);
        }
    });
    // The new rows have new IDs, so the IDs still held in the grid's cells belong to deleted rows.
    // The reload replaces them before the next edit can use them.
    if (ok) LoadTableField(k);
}
