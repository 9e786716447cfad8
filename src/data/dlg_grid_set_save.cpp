// The column settings dialog: saving the settings and rows in one transaction, Apply, adding a
// row, the field test and the table-column operations.
#include "app/session.h"
#include "core/msg_box.h"
#include "core/text_convert.h"
#include "data/dlg_grid_set.h"
#include "data/grid_apply.h"
#include "data/grid_disp.h"
#include "data/grid_load.h"
#include "data/grid_order.h"
#include "data/grid_select.h"
#include "data/grid_write.h"
#include "data/record_ids.h"
#include "platform/db/db_error.h"
#include "platform/db/recordset.h"
#include "platform/db/sql_translate.h"
#include "platform/db/vollex11_conn.h"
#include "platform/grid/flex_grid.h"

#include <QCheckBox>
#include <QHash>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSet>
#include <cmath>

namespace {

// Keys never reported as missing fields of the table.
const QStringList kExemptKeys{
    QStringLiteral("groupname"), QStringLiteral("sumcost"),  QStringLiteral("sumhk"),
    QStringLiteral("fzunit"),    QStringLiteral("uamount1"), QStringLiteral("uamount2"),
    QStringLiteral("ubamount"),  QStringLiteral("uprice1"),  QStringLiteral("uprice2"),
    QStringLiteral("pihao"),     QStringLiteral("sumlr"),    QStringLiteral("sumlrrate"),
    QStringLiteral("pwdex"),     QStringLiteral("age"),      QStringLiteral("objcode"),
    QStringLiteral("objname"),   QStringLiteral("perjs")};

// Order tables whose columns the column-add leaves alone.
const QStringList kOrderTables{QStringLiteral("jxc_iock"),     QStringLiteral("jxc_order"),
                               QStringLiteral("jxc_ordercjb"), QStringLiteral("jxc_iockcjb"),
                               QStringLiteral("jxc_sfb"),      QStringLiteral("jxc_sfdetail"),
                               QStringLiteral("hotel_bkkd"),   QStringLiteral("hotel_order")};

// Rounds the number at the start of a cell or box text to an int. Under the default rounding mode
// a half goes to the even neighbour, so 2.5 gives 2 and 3.5 gives 4. Anything not finite or of
// magnitude 2e9 and above becomes 0, which keeps the cast inside the int range.
int wholeOf(const QString& text) {
    const double v = mdlConvert::LeadingValue(text);
    return std::isfinite(v) && std::abs(v) < 2e9 ? int(std::nearbyint(v)) : 0;
}

// A check cell: its truth, or `unreadable` when the text is no truth value.
bool truthOr(const QString& text, bool unreadable) {
    // The parsed value counts only when CellTruth reports success; otherwise the caller's fallback
    // decides.
    bool v = false;
    return mdlGridEx::CellTruth(text, &v) ? v : unreadable;
}

// One column row as the save writes it.
struct RowValues {
    // Grid row index. The saved order number is computed from it, so it must stay the real
    // position even when other rows are skipped.
    int row = 0;
    int id = 0; // 0: a row added in the dialog
    QString key, caption, format, sortMode, totalFunc, editType;
    // hidden holds -1 or 0 and sqlFlag 1 or 0; both come from check cells, hidden with the sense
    // reversed.
    int hidden = 0, width = 0, alignment = 0, dataType = 0, sqlNo = 0, sqlFlag = 0;
    // The key is no field of the open table; the save then also sets DBNotExist for the row.
    bool missing = false;
};

} // namespace

// Works in three stages: read the boxes and rows into plain values, write them in one transaction,
// then set the same settings on the caller's grid. The list is not read for row values once the
// transaction has begun, apart from its fixed row count.
bool dlgGridSet::SaveGridSetting() {
    if (!gDbSys) return false;
    vdb::Vollex11Conn& conn = *gDbSys;
    const int n = mlngGridType;
    // The box itself is corrected, so the user sees the 1 that gets stored. A value such as 0.6 is
    // raised here too, before any rounding.
    if (mdlConvert::LeadingValue(txtFixRows->text()) < 1) txtFixRows->setText(QStringLiteral("1"));
    const int rowHeight = wholeOf(txtRowHeigh->text());
    const int fixRows = wholeOf(txtFixRows->text());
    const int frozenCols = wholeOf(txtFrozenCols->text());
    const int wordWrap = chkWordWrap->isChecked() ? 1 : 0;

    // The rows to write, read off the list first: the warnings come before the transaction.
    QVector<RowValues> rows;
    QStringList missingKeys;
    // Without a change to the rows only the GridList settings are written, and no duplicate or
    // missing-field message can appear.
    if (IsChangeGrid) {
        QSet<QString> seen;
        for (int i = grdCols->FixedRows(); i < grdCols->Rows(); ++i) {
            RowValues v;
            v.row = i;
            v.key = cell(i, "Key");
            // The first row with a key wins. A later one is reported and left out, so this save
            // does not touch its record. The comparison is case-sensitive, and two empty keys
            // count as duplicates as well.
            if (seen.contains(v.key)) {
                MsgBox(QStringLiteral("编码【") + v.key +
                           QStringLiteral("】已经存在！重复编码将不能保持，请更改重复的编码使其唯一"),
                       vbExclamation);
                continue;
            }
            seen.insert(v.key);
            v.id = wholeOf(cell(i, "ID"));
            if (!IsExistField(v.key, mRsTbl.get())) {
                v.missing = true;
                // Exempt keys are kept out of the message only; their row still carries the
                // missing flag.
                if (!mstrTblName.isEmpty() && !kExemptKeys.contains(v.key.toLower())) missingKeys << v.key;
            }
            // The cell says shown while the column stores hidden: a true cell gives 0, a false one
            // -1. Unreadable text counts as shown, so a column does not vanish because of it.
            v.hidden = truthOr(cell(i, "IsShow"), true) ? 0 : -1;
            v.sqlFlag = truthOr(cell(i, "SQLFlag"), true) ? 1 : 0;
            v.caption = cell(i, "Caption");
            v.format = cell(i, "Format");
            v.width = wholeOf(cell(i, "Width"));
            v.alignment = wholeOf(cell(i, "Alignment"));
            v.dataType = wholeOf(cell(i, "DataType"));
            v.sqlNo = wholeOf(cell(i, "SqlNo"));
            v.sortMode = cell(i, "SortMode");
            v.totalFunc = cell(i, "TotalFunc");
            v.editType = cell(i, "EditType");
            rows << v;
        }
    }

    // Settings and rows land together or not at all; every value is bound.
    QString failure;
    {
        vdb::TransGuard trans(conn);
        // Turns a refused statement into a raised error, so the first failure ends the loop and
        // the commit is not reached.
        auto exec = [&](const QString& sql, const QVariantList& params) {
            if (!conn.ExecuteP(sql, params, 600)) vdb::RaiseDbError(conn);
        };
        try {
            if (!trans.Begun()) vdb::RaiseDbError(conn);
            exec(QStringLiteral(
                     "Update GridList Set RowHeight =?, FixRows=?, WordWrap=?, FrozenCols=?, FuncList =? "
                     "Where GridType=?"),
                 {rowHeight, fixRows, wordWrap, frozenCols, txtFuncList->toPlainText(), n});
            if (IsChangeGrid) {
                QString cols = QStringLiteral("[Key]=?, IsHidden=?, Caption=?, Format=?, OrderNo=?, Width=?, "
                                              "Alignment=?, DataType=?, SqlNo=?, SQLFlag=?, TotalFunc=?");
                // Optional columns must be appended here in the same order as their values below,
                // SortMode before EditType, because the placeholders are matched by position. The
                // ID comes last, for the Where clause.
                if (m_hasSortMode) cols += QStringLiteral(", SortMode=?");
                if (m_hasEditType) cols += QStringLiteral(", EditType=?");
                for (const RowValues& v : rows) {
                    // Counts from 1 at the first row below the fixed ones. With one fixed row,
                    // grid rows 1, 2 and 3 get 1, 2 and 3; if row 2 was skipped as a duplicate,
                    // the others keep 1 and 3, leaving a gap.
                    const int orderNo = v.row - grdCols->FixedRows() + 1;
                    QVariantList values{v.key,       v.hidden,   v.caption, v.format,  orderNo,    v.width,
                                        v.alignment, v.dataType, v.sqlNo,   v.sqlFlag, v.totalFunc};
                    if (m_hasSortMode) values << v.sortMode;
                    if (m_hasEditType) values << v.editType;
                    const int id = v.id;
                    exec(QStringLiteral("Update GridDisp Set ") + cols + QStringLiteral(" Where ID=?"),
                         QVariantList(values) << id);
                    if (v.missing) exec(QStringLiteral("Update GridDisp Set DBNotExist=1 Where ID=?"), {id});
                }
            }
            if (!trans.Commit()) vdb::RaiseDbError(conn);
        } catch (const vb::VbError& e) {
            failure = e.Description();
        } catch (const std::exception& e) {
            failure = QString::fromUtf8(e.what());
        }
    }
    // A failed save says nothing, as a failed statement of it would: the tables keep what they had.
    const bool saved = failure.isEmpty();

    if (mGrid) {
        // Heights under 270 are shown as 300: 269 gives 300, while 270 stays 270. The table still
        // receives the number as typed.
        mGrid->SetRowHeightMin(rowHeight < 270 ? 300 : rowHeight);
        mGrid->SetWordWrap(wordWrap != 0);
        // The grid grows by one row at most, and the fixed count is set only if it then fits. With
        // 1 row, asking for 2 adds a row and fixes both; asking for 4 adds a row and leaves the
        // fixed count alone.
        if (fixRows > mGrid->Rows()) mGrid->SetRows(mGrid->Rows() + 1);
        if (fixRows <= mGrid->Rows()) mGrid->SetFixedRows(fixRows);
        mGrid->SetFrozenCols(frozenCols);
    }
    if (saved && !missingKeys.isEmpty())
        MsgBox(QStringLiteral("[") + missingKeys.join(QLatin1Char(',')) +
                   QStringLiteral("]等字段在数据库中不存在,可能无法起作用，该提示对系统正常使用毫无影响！"),
               vbInformation);
    return saved;
}

// The save has to come first, because the steps after it lay out the grids and refresh the cache
// from the stored settings.
void dlgGridSet::ProcApply() {
    SaveGridSetting();
    if (mGrid && mlngInitGridType != 0) mdlGridEx::SaveGridDisp(mGrid, mlngInitGridType, mlngMsgID);
    // The cache takes the saved layout also when no open grid shows this grid type.
    if (!mGrid || mlngGridType != mlngInitGridType) mdlGridEx::ReloadGridDisp(mlngGridType);
    // Refills the box from the cached layout of the selected grid type; without a cache entry the
    // typed text stays.
    if (auto disp = gGridDispCache.Item(mdlGridEx::GridDispKey(mlngGridType)))
        txtFuncList->setPlainText(disp->GetFuncList());
    if (mGridSum) mdlGridEx::GridApplyDisp(mGridSum, mlngInitGridType, false, 0);
    ModalResult = 1;
}

// Creates the GridDisp record first, so that the new list row can carry its ID, then adds the row
// and fills it from that record. Returns 0 when there is no connection or the list gave no row.
int dlgGridSet::ProcAddCol(int row) {
    if (!gDbSys) return 0;
    vdb::Vollex11Conn& conn = *gDbSys;
    if (row == 0) row = grdCols->Row();
    // The record lands in GridDisp at once, whatever the dialog does later.
    int id = 0;
    // If the insert raises an error, id stays 0 and the row is still added, only without values
    // from a record.
    vdb::SkipFailure([&] {
        id = mdlIndex::InsertWithNewID(conn, QStringLiteral("GridDisp"), QStringLiteral("ID"), [&](int newID) {
            return conn.ExecuteP(QStringLiteral("Insert Into GridDisp (ID, OrderNo, Width, Alignment, GridType) "
                                                "Values (?, ?, 1000, 1, ?)"),
                                 {newID, row + 1, mlngGridType}, 600);
        });
    });
    int relation = vgrid::NodeRel::NextSibling;
    const int added = mdlGridEx::GridAddNodeRow(grdCols, relation, row);
    if (added < 1) return 0;
    // Runs before the record is read back, so these are starting values that remain when there is
    // no record to read.
    for (int c = grdCols->FixedCols(); c < grdCols->Cols(); ++c)
        if (grdCols->ColDataType(c) == vgrid::DataType::Boolean)
            grdCols->SetTextMatrix(added, c, QStringLiteral("False"));
    if (id > 0)
        vdb::SkipFailure([&] {
            // The insert names only five columns; reading the record back also brings in what the
            // table gave the others.
            RecordsetPtr rs = conn.OpenRecordsetP(QStringLiteral("Select * From GridDisp Where ID=?"), {id});
            if (rs) mdlGridEx::RefreshGridRowByRs(grdCols, rs.get(), added);
        });
    grdCols->SetRowData(added, id);
    grdCols->SetTextMatrix(added, 0, QString::number(added));
    return added;
}

// The member mRsTbl decides whether there is a table to test against at all; the fields are then
// looked up in the passed recordset. Names are compared without regard to case, and groupname
// always passes.
bool dlgGridSet::IsExistField(const QString& sField, const vdb::Recordset* rs) const {
    if (!mRsTbl) return true;
    if (sField.toLower() == QLatin1String("groupname")) return true;
    if (!rs) return false;
    for (int i = 0; i < rs->FieldCount(); ++i)
        if (rs->FieldAt(i).Name.compare(sField, Qt::CaseInsensitive) == 0) return true;
    return false;
}

// Runs on the session's connection, not on gDbSys, which holds the grid settings. Since the result
// is false either way, a caller cannot tell from it whether the column was added.
bool dlgGridSet::RsFieldAdd(const QString& sField, int aType, const QString& strTable) {
    if (mstrTblName.isEmpty() || kOrderTables.contains(mstrTblName.toLower()) ||
        sField.toLower() == QLatin1String("groupname"))
        return false;
    // Names reach the statement only as plain identifiers.
    if (!vdb::IsPlainName(sField) || !vdb::IsPlainName(strTable) || !gSession.DbConn) return false;
    QString def;
    // Each definition starts with a space because it is appended straight to the field name: type
    // 14 with field qty and table t1 gives "alter table t1 add qty float Default(0)". An unlisted
    // type leaves before any statement runs.
    switch (aType) {
    case 3:
        def = QStringLiteral(" int Default(0)");
        break;
    case 7:
    case 133:
    case 134:
        def = QStringLiteral(" datetime DEFAULT (date())");
        break;
    case 14:
        def = QStringLiteral(" float Default(0)");
        break;
    case 200:
        def = QStringLiteral(" varchar(100)");
        break;
    default:
        return false;
    }
    gSession.DbConn->Execute(
        QStringLiteral("alter table ") + strTable + QStringLiteral(" add ") + sField + def, 600);
    return false;
}

// Needs a table name for the current grid type, plain names and an open session connection;
// otherwise nothing is executed. Table and column names cannot be bound as parameters, hence the
// name test before they are joined into the statement.
bool dlgGridSet::RsFeildDelete(const QString& sField, const QString& strTable) {
    if (mstrTblName.isEmpty() || !vdb::IsPlainName(sField) || !vdb::IsPlainName(strTable) || !gSession.DbConn)
        return false;
    gSession.DbConn->Execute(QStringLiteral("alter table ") + strTable + QStringLiteral(" drop column  ") +
                                 sField + QStringLiteral(" "),
                             600);
    return false;
}
