// The designer's kind list: the modules, the kinds of a module or of a group, the current kind and
// what it loads, and the cell edits that write the kind rows.
#include "design/dlg_db_style.h"

#include "app/busy_cursor.h"
#include "app/session.h"
#include "app/user_settings.h"
#include "core/error_block.h"
#include "core/error_log.h"
#include "core/file_dialogs.h"
#include "forms/field_values.h"
#include "platform/db/db_error.h"
#include "platform/db/recordset.h"
#include "platform/db/sql_translate.h"
#include "platform/db/vollex11_conn.h"
#include "platform/grid/flex_grid.h"

#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <cmath>

namespace {

// The kind row's columns the list shows, by key.
const QStringList kListColumns = {
    QStringLiteral("ID"),          QStringLiteral("ParentID"),      QStringLiteral("GridType"),
    QStringLiteral("tblName"),     QStringLiteral("Caption"),       QStringLiteral("ParentPath"),
    QStringLiteral("Rows"),        QStringLiteral("Cols"),          QStringLiteral("RowHeight"),
    QStringLiteral("ColWidth"),    QStringLiteral("lblWidth"),      QStringLiteral("AutoCode"),
    QStringLiteral("DateField"),   QStringLiteral("PreCode"),       QStringLiteral("Format"),
    QStringLiteral("RptFileName"), QStringLiteral("SpaceColWidth"), QStringLiteral("SpaceRowHeight")};

// "Name" is never edited in the list; nor is the ID, which the kind's layout and template rows
// refer to.
bool isKeyColumn(const QString& key) {
    return key.compare(QLatin1String("Name"), Qt::CaseInsensitive) == 0 ||
           key.compare(QLatin1String("ID"), Qt::CaseInsensitive) == 0;
}

// A column the grid does not have gives a negative index, and the caller then reads an empty
// string instead of a cell.
QString cellText(vgrid::FlexGrid* g, int row, const QString& key) {
    const int c = g->ColIndex(key);
    return c >= 0 ? g->TextMatrix(row, c) : QString();
}

} // namespace

// Fills the module combo and selects the module that owns the current kind, so the list opens
// where that kind can be found. The module already in mlngSoftID is only the fallback, kept when
// the kind has no row or its lookup fails. The kind list is loaded through cmbType_Click, and only
// if the module turns up among the combo's entries.
void dlgDBStyle::LoadModuleList() {
    long module = mlngSoftID;
    vdb::SkipFailure([&] {
        auto rs = gDbSys->OpenRecordsetP(QStringLiteral("Select * From ") + mTables.list +
                                             QStringLiteral(" Where ID=?"),
                                         {qlonglong(mlngSelObj)});
        if (rs && !rs->EOF_())
            module = long(mdlControl::VbVal(mdlControl::ValueText(rs->Value(QStringLiteral("SoftID")))));
    });
    mlngSoftID = module;
    cmbType->clear();
    vdb::SkipFailure([&] {
        auto rs = gDbSys->OpenRecordsetP(QStringLiteral("Select *  from SoftParm Where SoftID=?"),
                                         {qlonglong(module)});
        for (; rs && !rs->EOF_(); rs->MoveNext())
            cmbType->addItem(
                mdlControl::ValueText(rs->Value(QStringLiteral("Name"))),
                qlonglong(mdlControl::VbVal(mdlControl::ValueText(rs->Value(QStringLiteral("SoftID"))))));
    });
    // The entries carry their SoftID as qlonglong, so the search value is given the same type.
    const int index = cmbType->findData(qlonglong(module));
    if (index >= 0) {
        cmbType->setCurrentIndex(index);
        cmbType_Click();
    }
}

// With no entry current the index is -1 and there is no SoftID to load by, so the module and the
// list stay as they were.
void dlgDBStyle::cmbType_Click() {
    if (cmbType->currentIndex() < 0) return;
    mlngSoftID = cmbType->currentData().toLongLong();
    LoadTableList(mlngSoftID);
}

// Rebuilds the kind rows, then makes the row of mlngSelObj current again if it is among them. In
// group mode lngSoftID plays no part: the rows come from mlngGroupGridType instead.
void dlgDBStyle::LoadTableList(long lngSoftID) {
    BusyCursor busy;
    vgrid::FlexGrid* g = grdPage;
    int current = -1;
    // Held while rows are filled and the current row is moved, so that grdPage_AfterRowColChange
    // does not load the details of a kind for each intermediate move.
    m_loadingList = true;
    ErrorBlock(this, "LoadTableList", {}, [&] {
        g->SetRows(g->FixedRows());
        std::shared_ptr<vdb::Recordset> rs;
        // A group shows the rows of its own grid type together with the rows filed under it: for
        // group type 7, those with GridType 7 or ParentID 7.
        if (mblnGroup)
            rs = gDbSys->OpenOrRaise(QStringLiteral("Select * From ") + mTables.list +
                                         QStringLiteral(" Where  (GridType=?  Or ParentID=?) Order BY ID "),
                                     {qlonglong(mlngGroupGridType), qlonglong(mlngGroupGridType)});
        else
            rs = gDbSys->OpenOrRaise(QStringLiteral("Select * From ") + mTables.list +
                                         QStringLiteral(" Where SoftID=? Order BY ID "),
                                     {qlonglong(lngSoftID)});
        const int parentCol = g->ColIndex(QStringLiteral("ParentID"));
        if (parentCol >= 0) {
            if (mblnGroup) {
                g->SetOutlineCol(parentCol);
                g->SetOutlineBar(1);
            } else {
                g->SetColHidden(parentCol, true);
            }
        }
        // This leaves only the lambda, so the flag below is still cleared. With no rows, current
        // stays -1 and no kind is selected.
        if (rs->EOF_()) return;
        g->SetRows(g->FixedRows() + rs->RecordCount());
        int r = g->FixedRows();
        // The grid was sized from RecordCount, so the loop is bounded by the grid as well and
        // cannot write past its last row if the recordset yields more.
        for (; !rs->EOF_() && r < g->Rows(); rs->MoveNext(), ++r) {
            const long id = long(mdlControl::VbVal(mdlControl::ValueText(rs->Value(QStringLiteral("ID")))));
            // The edit and selection handlers take the kind's ID from this row data, not from the
            // ID cell, so it must be set for every row.
            g->SetRowData(r, qlonglong(id));
            for (const QString& key : kListColumns) {
                const int c = g->ColIndex(key);
                if (c < 0 || !rs->HasField(key)) continue;
                g->SetTextMatrix(r, c, mdlControl::ValueText(rs->Value(key)));
            }
            // A positive ParentID puts the row at outline level 1; zero, or a table without that
            // column, leaves it at level 0.
            const double parent =
                rs->HasField(QStringLiteral("ParentID"))
                    ? mdlControl::VbVal(mdlControl::ValueText(rs->Value(QStringLiteral("ParentID"))))
                    : 0;
            g->SetIsSubtotal(r, true);
            g->SetRowOutlineLevel(r, parent > 0 ? 1 : 0);
            if (id == mlngSelObj) current = r;
        }
    });
    if (current >= 0) {
        g->SetRow(current);
        if (current >= g->BottomRow()) g->SetTopRow(current);
        g->ShowCell(current, std::max(g->Col(), g->FixedCols()));
    }
    // Cleared before the one explicit selection below, which loads the details once for the row
    // finally chosen.
    m_loadingList = false;
    if (current >= 0) selectKindRow(current);
}

// Makes a row's kind current and reloads all that hangs on it. The ID is read first because the
// later loads take it from mlngSelObj. Each step is wrapped by itself, so one that fails does not
// keep the others from running. A row outside the data rows changes no member, and the loads then
// repeat for the kind already current.
void dlgDBStyle::selectKindRow(int row) {
    vgrid::FlexGrid* g = grdPage;
    if (row >= g->FixedRows() && row < g->Rows()) {
        vdb::SkipFailure([&] { mlngSelObj = long(g->RowData(row).toLongLong()); });
        vdb::SkipFailure([&] { mstrTblName = cellText(g, row, QStringLiteral("tblName")); });
        vdb::SkipFailure(
            [&] { mlngGridType = long(mdlControl::VbVal(cellText(g, row, QStringLiteral("GridType")))); });
        vdb::SkipFailure([&] { LoadFieldList(mlngGridType); });
    }
    showStatus();
    vdb::SkipFailure([&] { LoadTableField(mlngSelObj); });
    vdb::SkipFailure([&] { LoadDftRpt(mlngSelObj); });
    vdb::SkipFailure([&] { LoadFuncList(mlngSelObj); });
}

void dlgDBStyle::showStatus() {
    lblMsg->setText(QStringLiteral("分组【") + (mblnGroup ? mstrGroupName : QString()) +
                    QStringLiteral("】录入界面格式【") + QString::number(mlngSelObj) + QStringLiteral("】"));
}

// Moving between columns of one row keeps the same kind, so nothing is reloaded.
void dlgDBStyle::grdPage_AfterRowColChange(int oldRow, int, int newRow, int) {
    if (m_loadingList || oldRow == newRow) return;
    selectKindRow(newRow);
}

void dlgDBStyle::grdPage_BeforeEdit(int row, int col, bool& cancel) {
    const QString key = grdPage->ColKey(col);
    if (isKeyColumn(key)) {
        cancel = true;
        return;
    }
    if (key.compare(QLatin1String("RptFileName"), Qt::CaseInsensitive) == 0)
        grdPage->SetComboList(QStringLiteral("..."));
}

void dlgDBStyle::grdPage_MouseDown(int button, int, int, int) {
    if (button == 2) ShowPopupMenu(0);
}

void dlgDBStyle::grdPage_CellButtonClick(int row, int col) {
    if (grdPage->ColKey(col).compare(QLatin1String("RptFileName"), Qt::CaseInsensitive) != 0) return;
    ErrorBlock(this, "grdPage_CellButtonClick", {}, [&] {
        const QString path =
            mdlFile::ShowOpenFileDialog(QString(), QStringLiteral("tab"), false, gSettings.DftPathRpt);
        mlngSelObj = long(grdPage->RowData(row).toLongLong());
        // Only the base name is stored, without folder or last extension: "stock.month.tab"
        // becomes "stock.month". An empty path gives an empty name, and the row is left alone.
        const QString name = path.isEmpty() ? QString() : QFileInfo(path).completeBaseName();
        if (name.isEmpty()) return;
        grdPage->SetTextMatrix(row, col, name);
        // The kind's own row, by its ID.
        if (!gDbSys->ExecuteP(QStringLiteral("Update  ") + mTables.list +
                                  QStringLiteral(" Set RptFileName=? Where ID=?"),
                              {name, qlonglong(mlngSelObj)}))
            vdb::RaiseDbError(*gDbSys);
    });
}

// Writes one edited cell to its kind row, checking column, number and range in that order before
// any SQL is built. The edit is not cancelled from here, whatever the outcome.
void dlgDBStyle::grdPage_ValidateEdit(int row, int col, bool&) {
    const QString key = grdPage->ColKey(col);
    const long id = long(grdPage->RowData(row).toLongLong());
    mlngSelObj = id;
    const QString typed = grdPage->EditText();
    // A value the column cannot take is logged, as a failed statement is; the cell keeps the text.
    auto refused = [&](const QString& why) {
        mdlFile::WriteErrorLog(this, QStringLiteral("grdPage_ValidateEdit"), key, why);
    };
    // Only the kind table's own columns are written, by a name taken from the table itself.
    const auto kinds = gDbSys->ColumnKinds(mTables.list);
    // The lookup uses the lower-cased key, since the map is searched by exact text.
    const auto kind = kinds.constFind(key.toLower());
    if (isKeyColumn(key) || kind == kinds.constEnd()) return refused(QStringLiteral("no such column"));
    QVariant value = typed;
    const bool autoCode = key.compare(QLatin1String("AutoCode"), Qt::CaseInsensitive) == 0;
    if (autoCode || *kind == vdb::ColumnTypes::Number) {
        bool ok = false;
        const double number = typed.trimmed().toDouble(&ok);
        // The whole text must parse, so an empty cell or "12abc" is refused in a number column.
        if (!ok || !std::isfinite(number)) return refused(QStringLiteral("not a number"));
        // The kind table's numbers are integers: a larger one would overflow on the way in.
        if (!autoCode && (number < -2147483648.0 || number > 2147483647.0))
            return refused(QStringLiteral("number out of range"));
        // AutoCode ends up as -1 or 0 whatever number was typed, which is why the range test
        // passes it by. Elsewhere "12" is bound as an integer and "12.5" as a double.
        if (autoCode)
            value = number == 1 ? -1 : 0;
        else
            value = number == std::floor(number) ? QVariant(qlonglong(number)) : QVariant(number);
    }
    // A column name cannot be a bound parameter, so it is spliced in after the lookup above; the
    // value and the ID are bound.
    const QString sql = QStringLiteral("Update  ") + mTables.list + QStringLiteral(" Set [") + key +
                        QStringLiteral("] =? Where ID =?");
    if (!gDbSys->ExecuteP(sql, {value, qlonglong(id)})) return refused(gDbSys->LastError());
    // mstrTblName mirrors the current row, so it follows only an edit of that row, and only once
    // the update has succeeded.
    if (key.compare(QLatin1String("tblName"), Qt::CaseInsensitive) == 0 && row == grdPage->Row()) {
        mstrTblName = typed;
        showStatus();
    }
}
