// The grouped type settings window's detail side: loading an item's detail rows, writing each
// accepted cell edit (values bound, number columns refusing text that is no number), the detail
// toolbar and menu, and the rebuilding of the salary items.
#include "app/session.h"
#include "core/error_block.h"
#include "core/error_log.h"
#include "core/msg_box.h"
#include "core/text_convert.h"
#include "core/text_helpers.h"
#include "data/data_scope.h"
#include "data/dlg_type_set_ex.h"
#include "data/grid_load.h"
#include "data/grid_order.h"
#include "data/grid_write.h"
#include "data/salary_items.h"
#include "platform/db/vollex11_conn.h"
#include "platform/grid/flex_grid.h"
#include "platform/grid/flex_types.h"

#include <QSet>
#include <cmath>

namespace {

// Salary columns the wage sheets cannot do without (compared in lower case).
const QSet<QString> kProtectedSalaryCodes{
    QStringLiteral("id"),           QStringLiteral("ztid"),         QStringLiteral("gzdate"),
    QStringLiteral("gzyear"),       QStringLiteral("gzmonth"),      QStringLiteral("qqdays"),
    QStringLiteral("hstxdays"),     QStringLiteral("gzdays"),       QStringLiteral("cqdays"),
    QStringLiteral("curmonqjdays"), QStringLiteral("curmontxdays"), QStringLiteral("empid"),
    QStringLiteral("empman"),       QStringLiteral("yfgz"),         QStringLiteral("sum"),
    QStringLiteral("sj"),
};

// The number a numeric cell stores: empty text clears it; anything else must read whole as a number.
bool numberOf(const QString& text, QVariant* value) {
    const QString t = text.trimmed();
    // Empty text counts as readable and gives a null value, so callers have to test for null as
    // well as for the result.
    if (t.isEmpty()) {
        *value = QVariant();
        return true;
    }
    bool ok = false;
    const double d = t.toDouble(&ok);
    if (!ok || !std::isfinite(d)) return false;
    *value = d == std::trunc(d) && std::abs(d) < 9e15 ? QVariant(qlonglong(d)) : QVariant(d);
    return true;
}

// Gives 0 when the grid has no ID column or the cell holds no number.
int rowID(vgrid::FlexGrid* grid, int row) {
    const int c = grid->ColIndex(QStringLiteral("ID"));
    return c < 0 ? 0 : int(grid->TextMatrix(row, c).trimmed().toDouble());
}

} // namespace

// Used for list mode, where each row also gets a CodeName made of its code and name: Code A1 and
// Name Rent show as A1_Rent. writeCell takes such a text apart again at the underscore. The table
// name comes from the TypeList row and cannot be bound as a value.
void dlgTypeSetEx::LoadDetails(int itemID) {
    ErrorBlock(this, "grdLeft_AfterRowColChange", itemID, [&] {
        if (!mDbAdo || m_detailTable.isEmpty()) return;
        vgrid::FlexGrid* grid = DetailGrid();
        mdlGridEx::LoadGridBySQL(grid, *mDbAdo,
                                 QStringLiteral("Select Code+'_' +Name As CodeName, * From ") +
                                     m_detailTable + QStringLiteral(" Where ObjID=") +
                                     QString::number(itemID) + QStringLiteral(" Order By OrderNo"),
                                 true, 0, true);
        const int nameCol = grid->ColIndex(QStringLiteral("Name"));
        // A carriage return in the name means more than one line of text, so the row is made
        // taller. writeCell does the same when a chosen entry brings such a name.
        if (nameCol > 0)
            for (int r = grid->FixedRows(); r < grid->Rows(); ++r)
                if (grid->TextMatrix(r, nameCol).contains(QLatin1Char('\r'))) grid->SetRowHeight(r, 600);
    });
}

// Selects the plain table, without the CodeName that LoadDetails computes. As Form_Load has set
// the page index to 1 in tree mode, the rows go to the grid beside the tree.
void dlgTypeSetEx::LoadGridInfo(int itemID) {
    ErrorBlock(this, "LoadGridInfo", {}, [&] {
        if (!mDbAdo || m_detailTable.isEmpty()) return;
        mdlGridEx::LoadGridBySQL(DetailGrid(), *mDbAdo,
                                 QStringLiteral("Select * From ") + m_detailTable +
                                     QStringLiteral(" Where ObjID=") + QString::number(itemID),
                                 true, 0, true);
    });
}

void dlgTypeSetEx::grdPage_BeforeEdit(int row, int col, bool& cancel) {
    (void)row;
    if (m_detailTable.isEmpty()) return;
    // Cancelling here keeps the editor from opening on the row key at all; writeCell refuses the
    // same column once more.
    if (DetailGrid()->ColKey(col).compare(QLatin1String("ID"), Qt::CaseInsensitive) == 0) cancel = true;
}

// The edit stands whatever was stored: a failed write is only logged.
void dlgTypeSetEx::grdPage_ValidateEdit(int row, int col, bool& /*cancel*/) {
    if (m_detailTable.isEmpty() || !mDbAdo) return;
    vgrid::FlexGrid* grid = DetailGrid();
    const QString text = grid->EditText();
    // The cell still holds the old text at this point, so leaving the editor without a change
    // writes nothing.
    if (text == grid->TextMatrix(row, col)) return;
    writeCell(grid, m_detailTable, row, col, text, true);
}

// The column's type and key choose both the value to bind and, for Code and CodeName, a different
// statement. Each branch must leave as many parameters as its statement has question marks, with
// the row's ID last. False comes back for the ID column alone; other outcomes, failed writes
// included, return true.
bool dlgTypeSetEx::writeCell(vgrid::FlexGrid* grid, const QString& table, int row, int col,
                             const QString& text, bool detail) {
    const QString key = grid->ColKey(col);
    // The row key is never rewritten: its details and references hang on it.
    if (key.compare(QLatin1String("ID"), Qt::CaseInsensitive) == 0) return false;
    const int id = rowID(grid, row);
    const int type = grid->ColDataType(col);
    // The column key is used as the field name, so the keys of the grid layout must match the
    // fields of the table.
    QString sql =
        QStringLiteral("Update ") + table + QStringLiteral(" Set ") + key + QStringLiteral(" = ? Where ID=?");
    QVariantList params;
    if (vgrid::DataType::IsNumeric(type)) {
        const QString lower = key.toLower();
        const QString list = grid->ColComboList(col);
        // Detail grids name their list columns here, the same ones that applyCombos gives numbered
        // entries. In the item grid a column counts as a list when the layout gave it one other
        // than "...".
        const bool byList = detail ? (lower == QLatin1String("typef") || lower == QLatin1String("state") ||
                                      lower == QLatin1String("datatype") || lower == QLatin1String("alignment"))
                                   : !list.isEmpty() && list != QLatin1String("...");
        if (byList) {
            // No entry chosen (text typed into the list): the statement has no number and fails, as
            // it is logged; nothing is stored.
            if (grid->ComboData().isEmpty()) {
                const QString proc =
                    detail ? QStringLiteral("grdPage_ValidateEdit") : QStringLiteral("grdLeft_ValidateEdit");
                mdlFile::WriteErrorLog(this, proc, QStringLiteral("strSql") + sql,
                                       QStringLiteral("没有选中的列表项"));
                return true;
            }
            // The entry's number is bound, not its text: choosing 停用 for State writes 6.
            params = {grid->ComboData(), id};
        } else if (detail) {
            // The typed text is the number written; text that is no number fails as such a statement
            // would: logged, the cell keeps it.
            QVariant value;
            // Cleared text passes numberOf with a null value, and the second test sends it the
            // same way as text like "abc": logged, with nothing written.
            if (!numberOf(text, &value) || value.isNull()) {
                mdlFile::WriteErrorLog(this, QStringLiteral("grdPage_ValidateEdit"), sql,
                                       QStringLiteral("数据类型不匹配"));
                return true;
            }
            // Typing 12 in the row with ID 7 sets the field to 12 where ID is 7.
            params = {value, id};
        } else {
            params = {mdlConvert::LeadingValue(text), id};
        }
    } else if (type == vgrid::DataType::Boolean) {
        // A leading value of exactly 1 means on. Text without a leading number falls back to 0 and
        // means off.
        const bool on = mdlConvert::LeadingOf(text).value_or(0) == 1;
        // The detail tables keep 1 and 0; the item tables the engine's True and False.
        params = {detail ? (on ? 1 : 0) : (on ? -1 : 0), id};
    } else if (detail && key == QLatin1String("Code") && m_colDic.Exists(text)) {
        // A code known to the dictionary brings its name along. The Name cell changes at once and
        // both fields go into one statement, so grid and table stay in step. An unknown code is
        // stored by the last branch as plain text, leaving the name alone.
        const QString name = m_colDic.Item(text)->name;
        const int nameCol = grid->ColIndex(QStringLiteral("Name"));
        if (nameCol >= 0) grid->SetTextMatrix(row, nameCol, name);
        sql = QStringLiteral("Update ") + table + QStringLiteral(" Set ") + key +
              QStringLiteral(" = ?, Name=? Where ID=?");
        params = {text, name, id};
    } else if (detail && key == QLatin1String("CodeName")) {
        // The text is cut at the first underscore, so A1_Rent is looked up as A1. Without an
        // underscore or a known code the method ends before any cell or field is touched.
        const int cut = text.indexOf(QLatin1Char('_'));
        if (cut < 0 || !m_colDic.Exists(text.left(cut))) return true; // nothing to store
        const CalcParmDic::Record e = m_colDic.Item(text.left(cut));
        const int codeCol = grid->ColIndex(QStringLiteral("Code"));
        const int nameCol = grid->ColIndex(QStringLiteral("Name"));
        if (codeCol >= 0) grid->SetTextMatrix(row, codeCol, e->key);
        if (nameCol >= 0) grid->SetTextMatrix(row, nameCol, e->name);
        if (e->name.contains(QLatin1Char('\r'))) grid->SetRowHeight(row, 600);
        // CodeName exists only in the query of LoadDetails, not in the table, so the two fields it
        // was made from are written instead.
        sql = QStringLiteral("Update ") + table + QStringLiteral(" Set  Code = ?, Name=? Where ID=?");
        params = {e->key, e->name, id};
    } else {
        params = {text, id};
    }
    // A failed statement is logged with its text, yet the method still returns true, so the caller
    // does not cancel the edit.
    if (!mDbAdo->ExecuteP(sql, params, 600))
        mdlFile::WriteErrorLog(
            this, detail ? QStringLiteral("grdPage_ValidateEdit") : QStringLiteral("grdLeft_ValidateEdit"),
            QStringLiteral("strSql") + sql, mDbAdo->LastError());
    return true;
}

// The new row is tied to the current item through ObjID. markState changes only the cell in the
// grid, after the row has been added, and only if the grid has a State column.
void dlgTypeSetEx::addDetailRow(bool checkRight, bool markState) {
    if (checkRight && denied(2)) return;
    if (!mDbAdo) return;
    vgrid::FlexGrid* grid = DetailGrid();
    const int r =
        mdlGridEx::GridAddRowToDB(grid, 6, *mDbAdo, m_detailTable, QStringLiteral("ObjID"), mlngCurTypeID);
    const int stateCol = grid->ColIndex(QStringLiteral("State"));
    if (r > 0 && markState && stateCol >= 0) grid->SetTextMatrix(r, stateCol, QStringLiteral("0"));
}

void dlgTypeSetEx::addSameRow() {
    if (denied(2) || !mDbAdo) return;
    vgrid::FlexGrid* grid = DetailGrid();
    const int r =
        mdlGridEx::GridAddRowToDB(grid, 6, *mDbAdo, m_detailTable, QStringLiteral("ObjID"), mlngCurTypeID);
    if (r <= 0) return;
    // Reads the row above the new one and writes the following code into the new row's cell before
    // returning it. If the new row is the first data row there is nothing to continue from: the
    // cell stays as it is and the result is empty.
    auto nextOf = [&](const char* key) {
        const int c = grid->ColIndex(QString::fromLatin1(key));
        if (c < 1 || r - 1 < grid->FixedRows()) return QString();
        const QString next = mdlString::GetNextCode(grid->TextMatrix(r - 1, c));
        grid->SetTextMatrix(r, c, next);
        return next;
    };
    // These calls fill the grid cells as well; the returned texts are then written to the row just
    // added, found by its ID.
    const QString code = nextOf("Code");
    const QString name = nextOf("Name");
    if (!mDbAdo->ExecuteP(QStringLiteral("Update ") + m_detailTable +
                              QStringLiteral(" Set Code=? ,Name=? Where ID=?"),
                          {code, name, rowID(grid, r)}, 600))
        mdlFile::WriteErrorLog(this, QStringLiteral("tbrTop_ButtonClick"), QStringLiteral("AddSame"),
                               mDbAdo->LastError());
    const int stateCol = grid->ColIndex(QStringLiteral("State"));
    if (stateCol >= 0) grid->SetTextMatrix(r, stateCol, QStringLiteral("0"));
    // The new row becomes current and is selected across its columns after the fixed ones, ready
    // for further editing.
    grid->SetRow(r);
    grid->Select(r, grid->FixedCols(), r, grid->Cols() - 1);
}

void dlgTypeSetEx::deleteDetailRows(bool withChecks) {
    if (!mDbAdo) return;
    vgrid::FlexGrid* grid = DetailGrid();
    if (withChecks) {
        const int stateCol = grid->ColIndex(QStringLiteral("State"));
        const int codeCol = grid->ColIndex(QStringLiteral("Code"));
        const int nameCol = grid->ColIndex(QStringLiteral("Name"));
        const bool salary = m_code.compare(QLatin1String("ZTSZ"), Qt::CaseInsensitive) == 0;
        // The whole selection is checked before anything is deleted. One blocked row ends the
        // method with a message, so either all selected rows go on to deletion or none do.
        for (int i = 0; i < grid->SelectedRows(); ++i) {
            const int r = grid->SelectedRow(i);
            if (r < grid->FixedRows()) continue;
            // State 0 (可供) and an empty cell let the row pass, while 2 (预订), for example, stops
            // the deletion.
            if (stateCol >= 0 && grid->TextMatrix(r, stateCol).trimmed().toDouble() > 0) {
                MsgBox(QStringLiteral("该") +
                           (nameCol >= 0 ? grid->TextMatrix(0, nameCol).left(2) : QString()) +
                           QStringLiteral("已处于占用状态，无法删除！"),
                       vbExclamation);
                return;
            }
            const QString code = codeCol >= 0 ? grid->TextMatrix(r, codeCol) : QString();
            // The set holds lower-case names, so the code is lowered first: EmpID matches empid.
            // Sets other than ZTSZ are not held to this list.
            if (salary && kProtectedSalaryCodes.contains(code.toLower())) {
                MsgBox(QStringLiteral("字段[") + code + QStringLiteral("]") +
                           (nameCol >= 0 ? grid->TextMatrix(r, nameCol) : QString()) +
                           QStringLiteral("不能删除！\r如果不想显示，可以取消显示钩钩!"),
                       vbExclamation);
                return;
            }
        }
    }
    mdlGridEx::GridDelFromDB(grid, *mDbAdo, m_detailTable, false, false, 0);
}

// Keys are compared in their exact case here, unlike in tbrGroup_ButtonClick, which lowers them
// first. A key that matches no command and no move gives 0 below and changes nothing.
void dlgTypeSetEx::tbrTop_ButtonClick(const QString& key) {
    ErrorBlock(this, "tbrTop_ButtonClick", key, [&] {
        if (key == QLatin1String("Add")) {
            addDetailRow(true, true);
        } else if (key == QLatin1String("AddSame")) {
            addSameRow();
        } else if (key == QLatin1String("Delete")) {
            if (!denied(4)) deleteDetailRows(true);
        } else if (key == QLatin1String("Export") || key == QLatin1String("Excel")) {
            if (!denied(7)) exportGrid(DetailGrid());
        } else if (key == QLatin1String("Exit")) {
            close();
        } else {
            const int move =
                key == QLatin1String("First") || key == QLatin1String("Top")     ? mdlGridEx::MoveType::Top
                : key == QLatin1String("Up")                                     ? mdlGridEx::MoveType::Up
                : key == QLatin1String("Down")                                   ? mdlGridEx::MoveType::Down
                : key == QLatin1String("Last") || key == QLatin1String("Bottom") ? mdlGridEx::MoveType::Bottom
                                                                                 : 0;
            if (move && mDbAdo) mdlGridEx::ProcGridMove(DetailGrid(), move, true, *mDbAdo, m_detailTable);
        }
    });
}

void dlgTypeSetEx::AutoFillGrid() {
    // Rebuilding takes every item away and adds new ones: both rights are needed, whatever asked.
    if (denied(2) || denied(4) || !mDbAdo) return;
    // Asked before anything is touched; any answer other than OK leaves the item's rows as they
    // are.
    if (MsgBox(QStringLiteral(
                   "确定要重新生成帐套数据吗，新生成的将会覆盖当前的工资帐套！单击确定继续，单击取消退出"),
               vbOKCancel | vbQuestion) != vbOK)
        return;
    const mdlTypeSet::SalaryItemsResult r =
        mdlTypeSet::RegenerateSalaryItems(*mDbAdo, mlngCurTypeID, m_gridTypeCmb);
    // Failure arrives in the result, not as an error raised. It is logged and the grid is not
    // reloaded, so it goes on showing the rows loaded before.
    if (!r.ok) {
        mdlFile::WriteErrorLog(this, QStringLiteral("AutoFillGrid"), QString::number(mlngCurTypeID), r.error);
        return;
    }
    ErrorBlock(this, "AutoFillGrid", mlngCurTypeID, [&] {
        // The rebuilt rows exist only in the database so far; this brings them into the detail
        // grid in place of the old ones.
        mdlGridEx::LoadGridBySQL(DetailGrid(), *mDbAdo,
                                 QStringLiteral("Select * From GZ_ZTDetail Where ObjID=") +
                                     QString::number(mlngCurTypeID),
                                 true, 0, true);
    });
}
