// The designer's layout grid: loading a kind's layout rows, the field choice lists, placing and
// relabelling fields cell by cell, inserting and deleting layout rows, and OK's duplicate check.
// Every change is written at once; the grid changes only after the table did.
#include "design/dlg_db_style.h"

#include "app/session.h"
#include "core/error_block.h"
#include "core/msg_box.h"
#include "data/grid_write.h"
#include "data/record_ids.h"
#include "forms/field_values.h"
#include "platform/db/db_error.h"
#include "platform/db/recordset.h"
#include "platform/db/vollex11_conn.h"
#include "platform/grid/cell_format.h"
#include "platform/grid/flex_grid.h"

#include <cmath>

namespace {

// The field text is the caption with "@" in front, and the two must stay in step:
// grdField_AfterEdit rebuilds the content text as "@" plus the title beside it.
const QString kRemarkCaption = QStringLiteral("备注说明行");
const QString kRemarkField = QStringLiteral("@备注说明行");

// A stored number as the layout reads it: the leading number of its text, to the nearest whole.
long layoutNumber(const QVariant& v) {
    return long(std::lround(mdlControl::VbVal(mdlControl::ValueText(v))));
}

// Tells title and content columns apart by the keys LoadTableField gives them, such as "Title1"
// and "Field1". The prefix must be exactly five characters long, because the key is cut to that
// length before comparing. A column outside the grid is simply no match, so callers may pass an
// unchecked one.
bool isLayoutKey(vgrid::FlexGrid* g, int col, const char* prefix) {
    return col >= 0 && col < g->Cols() && g->ColKey(col).left(5) == QLatin1String(prefix);
}

// The ID of the layout row shown in a cell, kept in the cell's Data by LoadTableField and
// storeContentCell. The result is 0 for a cell without one or outside the grid, and the writers
// take only an ID above 0 for a stored row.
long cellID(vgrid::FlexGrid* g, int r, int c) {
    if (r < 0 || r >= g->Rows() || c < 0 || c >= g->Cols()) return 0;
    return long(std::lround(mdlControl::VbVal(g->Cell(vgrid::CellSetting::Data, r, c).toString())));
}

// Keeps the grid's painting off for a scope and switches it on again however the scope ends.
struct LayoutPaintOff {
    vgrid::FlexGrid* g;
    explicit LayoutPaintOff(vgrid::FlexGrid* grid) : g(grid) { g->SetRedraw(false); }
    ~LayoutPaintOff() { g->SetRedraw(true); }
};

} // namespace

// The body returns nothing, so it can report a failure only by raising. Statements inside it
// therefore use ExecuteOrRaise; a plain ExecuteP whose result is ignored would let a half-done
// change be committed.
bool dlgDBStyle::layoutWrite(const char* procedure, QString* why, const std::function<void()>& body) {
    ErrOptions options;
    options.after = [why](int, const QString& description) {
        if (why) *why = description;
    };
    return ErrorBlock(
        this, procedure, {}, [&] { vdb::RunInTransaction(*gDbSys, body); }, options);
}

// names and values run in parallel and are taken by value because the defaults are appended to
// them. ID must not be among the names, as it is added separately. Returns the ID of the new row.
long dlgDBStyle::insertLayoutRow(QStringList names, QVariantList values) {
    // A new row gets the plain values of every property it is not given: the entry form reads a
    // missing style, row count or column count as a broken layout.
    static const std::pair<const char*, int> defaults[] = {
        {"Style", 0},    {"RowCount", 1}, {"ColCount", 1},   {"HasButton", 0}, {"CmbStyle", 0},
        {"IsLocked", 0}, {"NotNull", 0},  {"DataFormat", 0}, {"DataType", 0}};
    // The comparison ignores case as column names in SQL do; a property named twice would make the
    // Insert invalid.
    for (const auto& [name, value] : defaults)
        if (!names.contains(QLatin1String(name), Qt::CaseInsensitive)) {
            names << QLatin1String(name);
            values << value;
        }
    // One mark stands for ID and one more for each name. A plain field from storeContentCell on a
    // record kind gives 7 names, the defaults add 9, and the statement ends up with 17 marks.
    QString marks = QStringLiteral("?");
    for (int i = 0; i < names.size(); ++i)
        marks += QStringLiteral(",?");
    const QString sql = QStringLiteral("Insert Into ") + mTables.field + QStringLiteral(" (ID,") +
                        names.join(QLatin1Char(',')) + QStringLiteral(") Values (") + marks +
                        QStringLiteral(")");
    // The ID leads the value list because it is the first column named in the statement.
    return mdlIndex::InsertWithNewID(*gDbSys, mTables.field, QStringLiteral("ID"), [&](int id) {
        return gDbSys->ExecuteP(sql, QVariantList{id} + values);
    });
}

// Only the header row and the number column exist at first; LoadTableField gives the grid its real
// size. The grid must already sit in elcProp, since its index there is looked up to keep it from
// being collapsed.
void dlgDBStyle::setupLayoutGrid() {
    vgrid::FlexGrid* g = grdField;
    g->SetRows(1);
    g->SetCols(1);
    g->SetFixedRows(1);
    g->SetFixedCols(1);
    g->SetEditable(2);
    g->setMinimumWidth(300);
    elcProp->setCollapsible(elcProp->indexOf(g), false);
    connect(g, &vgrid::FlexGrid::BeforeEdit, this, &dlgDBStyle::grdField_BeforeEdit);
    connect(g, &vgrid::FlexGrid::ValidateEdit, this, &dlgDBStyle::grdField_ValidateEdit);
    connect(g, &vgrid::FlexGrid::AfterEdit, this, &dlgDBStyle::grdField_AfterEdit);
    connect(g, &vgrid::FlexGrid::AfterRowColChange, this, &dlgDBStyle::grdField_AfterRowColChange);
    connect(g, &vgrid::FlexGrid::MouseDown, this, &dlgDBStyle::grdField_MouseDown);
}

// Rebuilds the grid from the kind's Rows and Cols and from its stored layout rows. m_loadingLayout
// silences grdField_AfterRowColChange while the resizing moves the current cell; the property
// sheet is then loaded once at the end.
void dlgDBStyle::LoadTableField(long lngID) {
    if (!gDbSys) return;
    vgrid::FlexGrid* g = grdField;
    m_loadingLayout = true;
    ErrorBlock(this, "Init", {}, [&] {
        vdb::RowsRead kind;
        if (!gDbSys->ReadRows(QStringLiteral("Select * From ") + mTables.list +
                                  QStringLiteral(" Where ID =?"),
                              {qlonglong(lngID)}, &kind))
            vdb::RaiseDbError(*gDbSys);
        if (kind.rows.isEmpty()) return;
        const auto kindValue = [&](const char* name) {
            const int i = kind.FieldIndex(QLatin1String(name));
            return i >= 0 ? kind.rows[0][i] : QVariant();
        };
        const long rows = std::max(0L, layoutNumber(kindValue("Rows")));
        const long cols = std::max(0L, layoutNumber(kindValue("Cols")));
        mstrTblName = mdlControl::ValueText(kindValue("tblName"));

        // The highest row in use is needed because fields may be stored below the kind's own Rows.
        // A kind without layout rows gives an invalid value, taken as 0.
        const QVariant top = gDbSys->Scalar(QStringLiteral("Select Top 1 Row From ") + mTables.field +
                                                QStringLiteral(" Where ObjID =? Order By Row Desc"),
                                            {qlonglong(lngID)});
        const long maxRow = top.isValid() ? layoutNumber(top) : 0;
        vdb::RowsRead cells;
        if (!gDbSys->ReadRows(QStringLiteral("Select ID, Row, Col, Title, Field From ") + mTables.field +
                                  QStringLiteral(" Where ObjID =? Order By Row,Col"),
                              {qlonglong(lngID)}, &cells))
            vdb::RaiseDbError(*gDbSys);

        LayoutPaintOff paintOff(g);
        // Fixed rows and columns alone first: nothing of the previous kind stays behind.
        g->SetRows(g->FixedRows());
        g->SetCols(g->FixedCols());
        g->SetRows(1 + int(rows));
        g->SetCols(1 + int(cols));
        // Above 10, the highest stored row alone sets the height: Rows 8 with a field in row 12
        // gives 13 grid rows, header included. Up to 10, a field below Rows is met by the loop
        // over the cells, which lets the grid grow when it gets there.
        if (maxRow > 10) g->SetRows(1 + int(maxRow));
        for (int r = g->FixedRows(); r < g->Rows(); ++r)
            g->SetTextMatrix(r, 0, QString::number(r));
        // Columns are handled in pairs, the title at the odd index and its content at the even
        // one. Cols 4 gives Title1, Field1, Title2 and Field2 in columns 1 to 4. With an odd Cols
        // the last column gets no key here, so the edit handlers pass it by.
        for (int j = 2; j < g->Cols(); j += 2) {
            const QString k = QString::number(j / 2);
            g->SetTextMatrix(0, j - 1, QStringLiteral("标题") + k);
            g->SetTextMatrix(0, j, QStringLiteral("内容") + k);
            g->SetColKey(j - 1, QStringLiteral("Title") + k);
            g->SetColKey(j, QStringLiteral("Field") + k);
            g->SetColWidth(j - 1, 1300);
            g->SetColWidth(j, 1800);
        }
        const int idCol = cells.FieldIndex(QStringLiteral("ID"));
        const int rowCol = cells.FieldIndex(QStringLiteral("Row"));
        const int colCol = cells.FieldIndex(QStringLiteral("Col"));
        const int titleCol = cells.FieldIndex(QStringLiteral("Title"));
        const int fieldCol = cells.FieldIndex(QStringLiteral("Field"));
        for (const QVector<QVariant>& row : cells.rows) {
            const long r = rowCol >= 0 ? layoutNumber(row[rowCol]) : 0;
            const long c = colCol >= 0 ? layoutNumber(row[colCol]) : 0;
            // Row 0 is the header, so a layout row stored with a number below 1 cannot be shown.
            if (r < g->FixedRows()) continue;
            if (r >= g->Rows()) {
                const int from = g->Rows();
                g->SetRows(int(r) + 1);
                for (int n = from; n < g->Rows(); ++n)
                    g->SetTextMatrix(n, 0, QString::number(n));
            }
            // A field is shown only in a content column, with its title one column to the left. A
            // row stored at an odd column or beyond Cols stays in the table without appearing in
            // the grid.
            if (c >= 2 && c < g->Cols() && isLayoutKey(g, int(c), "Field")) {
                g->SetTextMatrix(int(r), int(c) - 1,
                                 titleCol >= 0 ? mdlControl::ValueText(row[titleCol]) : QString());
                g->SetTextMatrix(int(r), int(c),
                                 fieldCol >= 0 ? mdlControl::ValueText(row[fieldCol]) : QString());
                // This ID ties the cell to its row: later edits update or delete by it, and the
                // property sheet is loaded with it.
                g->SetCell(vgrid::CellSetting::Data, int(r), int(c),
                           qlonglong(idCol >= 0 ? layoutNumber(row[idCol]) : 0));
            }
        }
    });
    // Reset outside the block, so that leaving it early, as for an unknown kind, does not keep the
    // selection handler switched off.
    m_loadingLayout = false;
    // The sheet shows the cell now current in this kind's layout, never a cell of the kind before.
    LoadFieldProp(isLayoutKey(g, g->Col(), "Field") && g->Row() >= g->FixedRows() ? cellID(g, g->Row(), g->Col())
                                                                                  : 0);
}

// Builds both choice lists and the lookup behind them from one query, so they agree. A column with
// ID 12 and caption 姓名 becomes "|#12;@姓名" for content cells, "|姓名" for title cells and the entry
// "12K". The results are collected in locals and replace the old lists only at the end.
void dlgDBStyle::LoadFieldList(long lngGridType) {
    QString fields;
    QString titles;
    QHash<QString, FieldItem> items;
    vdb::SkipFailure([&] {
        if (!gDbSys) return;
        vdb::RowsRead rs;
        // A query that could not run leaves the lists with the remark line alone.
        if (!gDbSys->ReadRows(QStringLiteral("Select ID, [Key], Caption From  GridDisp Where GridType=? "
                                             "Order By OrderNo"),
                              {qlonglong(lngGridType)}, &rs))
            return;
        const int idCol = rs.FieldIndex(QStringLiteral("ID"));
        const int keyCol = rs.FieldIndex(QStringLiteral("Key"));
        const int captionCol = rs.FieldIndex(QStringLiteral("Caption"));
        for (const QVector<QVariant>& row : rs.rows) {
            const QString id = QString::number(idCol >= 0 ? layoutNumber(row[idCol]) : 0);
            const QString caption = captionCol >= 0 ? mdlControl::ValueText(row[captionCol]) : QString();
            fields += QStringLiteral("|#") + id + QStringLiteral(";@") + caption;
            titles += QStringLiteral("|") + caption;
            items.insert(id + QStringLiteral("K"),
                         {keyCol >= 0 ? mdlControl::ValueText(row[keyCol]) : QString(), caption});
        }
    });
    // Added after the query block, so the remark line can be chosen even when the kind has no
    // columns. Its code is empty because storeContentCell makes one from the position.
    fields += QStringLiteral("|#-1;") + kRemarkField;
    titles += QStringLiteral("|") + kRemarkCaption;
    items.insert(QStringLiteral("-1K"), {QString(), kRemarkCaption});
    mstrFieldList = fields;
    mstrTitleList = titles;
    mFieldItems = items;
}

// The content list must be the one set here, because storeContentCell reads the grid's combo index
// as a position in mstrFieldList.
void dlgDBStyle::grdField_BeforeEdit(int, int col, bool&) {
    if (isLayoutKey(grdField, col, "Field"))
        grdField->SetComboList(mstrFieldList);
    else if (isLayoutKey(grdField, col, "Title"))
        grdField->SetComboList(mstrTitleList);
}

void dlgDBStyle::grdField_ValidateEdit(int row, int col, bool&) {
    // The grid takes the typed text in any case; what could not be stored is logged.
    const QString text = grdField->EditText();
    if (isLayoutKey(grdField, col, "Field"))
        storeContentCell(row, col, text);
    else if (isLayoutKey(grdField, col, "Title"))
        storeTitleCell(row, col, text);
}

// Stores what was entered in a content cell. An empty text deletes the row, a known field updates
// the cell's row or inserts a new one, and a text that matches no entry is logged and changes
// nothing. Title, ID and edit text follow only after the table write has succeeded.
bool dlgDBStyle::storeContentCell(int r, int c, const QString& typed) {
    vgrid::FlexGrid* g = grdField;
    const long id = cellID(g, r, c);
    const QString& t = mTables.field;
    const long k = mlngSelObj;
    if (typed.isEmpty()) {
        // A cleared cell drops its layout row and its ID: the next choice there adds a new row.
        if (id > 0 && !gDbSys->ExecuteP(QStringLiteral("Delete  From ") + t + QStringLiteral(" Where ID =?"),
                                        {qlonglong(id)})) {
            mdlFile::WriteErrorLog(this, QStringLiteral("grdField_ValidateEdit"), t, gDbSys->LastError());
            return false;
        }
        g->SetCell(vgrid::CellSetting::Data, r, c, QVariant());
        g->SetTextMatrix(r, c - 1, QString());
        return true;
    }
    // The entry chosen: by the list's index, else the typed text matched against the entries.
    const vgrid::ComboList list = vgrid::ComboList::Parse(mstrFieldList);
    int index = g->ComboIndex();
    if (index < 0 || index >= list.items.size())
        for (int i = 0; i < list.items.size() && index < 0; ++i)
            if (list.items[i].text == typed || list.items[i].data == typed) index = i;
    // The entry's data is the column's ID as text; with "K" added it is the key under which
    // LoadFieldList stored the code and caption.
    const auto item = index >= 0 ? mFieldItems.constFind(list.items[index].data + QStringLiteral("K"))
                                 : mFieldItems.constEnd();
    if (item == mFieldItems.constEnd()) {
        mdlFile::WriteErrorLog(this, QStringLiteral("grdField_ValidateEdit"), typed,
                               QStringLiteral("no such field"));
        return false;
    }
    const bool remark = item.key() == QLatin1String("-1K");
    const QString field = list.items[index].text;
    // A remark line in row 3, column 4 gets the code "rem_ark34". With one fixed code for them
    // all, HasSameEx would report two remark lines as the same field placed twice.
    const QString code =
        remark ? QStringLiteral("rem_ark") + QString::number(r) + QString::number(c) : item->code;
    const bool orderField = t == QLatin1String("OrderField");
    long newID = id;
    const bool ok = layoutWrite("grdField_ValidateEdit", nullptr, [&] {
        // This must come before the lookup by ID. It normally removes the cell's own row as well,
        // so the remark is then inserted afresh with default properties instead of inheriting
        // those of the field it replaces.
        if (remark)
            gDbSys->ExecuteOrRaise(QStringLiteral("Delete From ") + t +
                                       QStringLiteral(" Where Row =? And Col=? And ObjID =?"),
                                   {r, c, qlonglong(k)});
        // The old style is read only to recognise a remark line, style 8. When one ordinary field
        // replaces another, Style is not named in the Update, so the row keeps the style it had.
        QVariant style;
        bool found = false;
        // A known ID is still looked up, since its row may be gone from the table by now. In that
        // case the field is inserted as a new row rather than lost in an Update that matches
        // nothing.
        if (id > 0) {
            auto rs = gDbSys->OpenOrRaise(
                QStringLiteral("Select *  From ") + t + QStringLiteral(" Where ID =?"), {qlonglong(id)});
            found = !rs->EOF_();
            if (found) style = rs->Value(QStringLiteral("Style"));
        }
        QStringList names{QStringLiteral("ObjID"), QStringLiteral("GridType"), QStringLiteral("Row"),
                          QStringLiteral("Col"),   QStringLiteral("Title"),    QStringLiteral("Field"),
                          QStringLiteral("Code")};
        QVariantList values{qlonglong(k), qlonglong(k), r, c, item->caption, field, code};
        if (orderField) {
            names << QStringLiteral("OrderType");
            values << qlonglong(k);
        }
        // A field placed over a remark line loses the remark style, else it gets no input control.
        if (remark || (found && layoutNumber(style) == 8)) {
            names << QStringLiteral("Style");
            values << (remark ? 8 : 0);
        }
        if (found) {
            QString sets;
            for (const QString& n : names)
                sets += (sets.isEmpty() ? QString() : QStringLiteral(", ")) + n + QStringLiteral("=?");
            // The ID is bound last because its mark stands in the Where clause, after all those of
            // the Set list.
            gDbSys->ExecuteOrRaise(QStringLiteral("Update ") + t + QStringLiteral(" Set ") + sets +
                                       QStringLiteral(" Where ID=?"),
                                   values + QVariantList{qlonglong(id)});
            // Leaves only the transaction body; newID still holds the old ID, which remains right
            // for an updated row.
            return;
        }
        newID = insertLayoutRow(names, values);
    });
    if (!ok) return false;
    g->SetTextMatrix(r, c - 1, item->caption);
    g->SetCell(vgrid::CellSetting::Data, r, c, qlonglong(newID));
    // The edit then ends with the list's own text: someone who typed the data value "12" sees
    // "@姓名" instead.
    g->SetEditText(field);
    if (r == g->Row() && c == g->Col()) LoadFieldProp(newID);
    return true;
}

// Stores a new label for the field to its right, whose cell holds the ID. Only Title is written;
// Code and the stored Field text stay as they are. Without a field there, nothing goes to the
// table and the label stands in the grid alone.
bool dlgDBStyle::storeTitleCell(int r, int c, const QString& text) {
    vgrid::FlexGrid* g = grdField;
    const long id = cellID(g, r, c + 1);
    if (id > 0 && !gDbSys->ExecuteP(QStringLiteral("Update ") + mTables.field +
                                        QStringLiteral(" Set Title =? Where ID=?"),
                                    {text, qlonglong(id)})) {
        mdlFile::WriteErrorLog(this, QStringLiteral("grdField_ValidateEdit"), text, gDbSys->LastError());
        return false;
    }
    g->SetCell(vgrid::CellSetting::Data, r, c, qlonglong(id));
    return true;
}

void dlgDBStyle::grdField_AfterEdit(int row, int col) {
    if (!isLayoutKey(grdField, col, "Field")) return;
    // A cleared cell stays empty; a placed field reads "@" and its label.
    if (grdField->TextMatrix(row, col).isEmpty()) return;
    grdField->SetTextMatrix(row, col, QStringLiteral("@") + grdField->TextMatrix(row, col - 1));
}

void dlgDBStyle::grdField_AfterRowColChange(int, int, int newRow, int newCol) {
    if (m_loadingLayout) return;
    ErrorBlock(this, "grdField_AfterRowColChange", {}, [&] {
        // Moving to a title column leaves the sheet as it is. An empty content cell loads it with
        // ID 0.
        if (newRow < grdField->FixedRows() || !isLayoutKey(grdField, newCol, "Field")) return;
        LoadFieldProp(cellID(grdField, newRow, newCol));
    });
}

void dlgDBStyle::grdField_MouseDown(int button, int, int, int) {
    if (button == 2) ShowPopupMenu(1);
}

// The numbers in column 0 are more than a display: ProcDel reads them back as the stored Row, so
// they must match the grid rows after every insertion or removal.
void dlgDBStyle::renumberLayoutRows(int from) {
    for (int r = std::max(from, grdField->FixedRows()); r < grdField->Rows(); ++r)
        grdField->SetTextMatrix(r, 0, QString::number(r));
}

// An empty row has no record of its own; it exists in the table only as a gap in the row numbers.
// With row 3 current, stored rows 4 and 5 become 5 and 6, and the new grid row is 4.
void dlgDBStyle::ProcAdd() {
    vgrid::FlexGrid* g = grdField;
    const int r = g->Row();
    if (r < g->FixedRows() || r >= g->Rows() || !gDbSys) return;
    // A failure is logged; the grid changes only after the table did.
    const bool ok = layoutWrite("ProcAdd", nullptr, [&] {
        gDbSys->ExecuteOrRaise(QStringLiteral("Update ") + mTables.field +
                                   QStringLiteral(" Set Row = Row+1 Where Row >? And ObjID = ?"),
                               {r, qlonglong(mlngSelObj)});
    });
    if (!ok) return;
    g->AddItem(QString(), r + 1);
    renumberLayoutRows(r + 1);
}

// Mode 4 takes out whole rows and closes the gaps they leave. Otherwise only the field at the
// current position goes, and the other fields keep their places.
void dlgDBStyle::ProcDel(long lngMode) {
    vgrid::FlexGrid* g = grdField;
    const int r = g->Row();
    if (r < g->FixedRows() || r >= g->Rows() || !gDbSys) return;
    const QString& t = mTables.field;
    const qlonglong k = mlngSelObj;
    if (lngMode == 4) {
        QString prompt;
        QVector<int> rows;
        if (!mdlGridEx::ShowDelMsg(g, prompt, 0, rows) || rows.isEmpty()) return;
        std::sort(rows.begin(), rows.end(), std::greater<int>());
        const bool ok = layoutWrite("ProcAdd", nullptr, [&] {
            // From the highest row down, so the rows still to go keep their numbers.
            for (int s : rows) {
                // With rows 5 and 3 selected, 5 goes first and old row 6 becomes 5; then 3 goes,
                // old row 4 becomes 3 and old row 6 ends as 4. Starting with 3 would make the
                // second pass delete old row 6 instead of 5.
                gDbSys->ExecuteOrRaise(
                    QStringLiteral("Delete From ") + t + QStringLiteral(" Where Row =? And ObjID=?"), {s, k});
                gDbSys->ExecuteOrRaise(QStringLiteral("Update ") + t +
                                           QStringLiteral(" Set Row = Row-1 Where Row >=? And ObjID = ?"),
                                       {s, k});
            }
        });
        if (!ok) return;
        // The list is still in descending order, so removing one grid row does not shift those
        // still to be removed.
        for (int s : rows)
            if (s >= g->FixedRows() && s < g->Rows()) g->RemoveItem(s);
        // The last entry is the smallest row removed, hence the first whose number can have
        // changed.
        renumberLayoutRows(rows.isEmpty() ? g->FixedRows() : rows.back());
        return;
    }
    // On a title column the field to its right is meant: column 3 becomes 4. The number column
    // stays 0 and is turned away by the key test.
    int c = g->Col();
    if (c % 2 == 1) ++c;
    if (!isLayoutKey(g, c, "Field")) return;
    const int n = int(std::lround(mdlControl::VbVal(g->TextMatrix(r, 0))));
    if (!gDbSys->ExecuteP(QStringLiteral("Delete From ") + t +
                              QStringLiteral(" Where Row =?  And Col=? And ObjID=?"),
                          {n, c, k})) {
        mdlFile::WriteErrorLog(this, QStringLiteral("ProcAdd"), t, gDbSys->LastError());
        return;
    }
    g->SetTextMatrix(r, c, QString());
    g->SetTextMatrix(r, c - 1, QString());
    // The ID must be cleared along with the texts, or the cell would go on pointing to a row that
    // no longer exists.
    g->SetCell(vgrid::CellSetting::Data, r, c, QVariant());
    if (r == g->Row()) LoadFieldProp(0);
}

// Checks the table rather than the grid, which is enough because edits are stored as they are
// made. With no current kind there is nothing to check.
bool dlgDBStyle::HasSameEx() {
    if (!gDbSys || mlngSelObj == 0) return false;
    QString lines;
    vdb::SkipFailure([&] {
        const QString& t = mTables.field;
        vdb::RowsRead rs;
        // A query that could not run finds nothing to report.
        if (!gDbSys->ReadRows(
                QStringLiteral("Select Row, Col, Code, Title From ") + t +
                    QStringLiteral(" Where ObjID=? And Code In (Select Code From ") + t +
                    QStringLiteral(
                        " Where ObjID=? Group By Code Having Count(*)>1) Order By Row, Col"),
                {qlonglong(mlngSelObj), qlonglong(mlngSelObj)}, &rs))
            return;
        const int row = rs.FieldIndex(QStringLiteral("Row"));
        const int col = rs.FieldIndex(QStringLiteral("Col"));
        const int code = rs.FieldIndex(QStringLiteral("Code"));
        const int title = rs.FieldIndex(QStringLiteral("Title"));
        // Each cell involved gets its own line: a field placed at (1,2) and (4,4) gives two, so
        // both places can be found.
        for (const QVector<QVariant>& v : rs.rows)
            lines += QStringLiteral(" 在第[") + mdlControl::ValueText(v[row]) + QStringLiteral("行，第") +
                     mdlControl::ValueText(v[col]) + QStringLiteral("列]字段[") +
                     mdlControl::ValueText(v[code]) + mdlControl::ValueText(v[title]) +
                     QStringLiteral("] ！\r\n");
    });
    if (lines.isEmpty()) return false;
    MsgBox(QStringLiteral("设计出现重复字段,请根据提示信息修改\r\n") + lines, vbExclamation);
    return true;
}
