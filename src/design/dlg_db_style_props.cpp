// The designer's cell property sheet: the stored properties of the layout row behind the current
// content cell, each edit written at once as one update of that one column.
#include "design/dlg_db_style.h"

#include "app/session.h"
#include "forms/field_values.h"
#include "platform/db/vollex11_conn.h"
#include "platform/grid/cell_format.h"
#include "platform/grid/flex_grid.h"

#include <QRegularExpression>
#include <cmath>

namespace {

struct PropCode {
    int code;
    const char* text;
};

enum class PropEdit { Refused, Text, List };

struct PropSheetRow {
    const char* column;
    const char* caption;
    PropEdit edit;
    const char* list;                      // the edit list of a list row
    std::initializer_list<PropCode> shown; // display texts of a coded row
};

const char* const kYesNoList = "|#01;是|#0;否|";

// The sheet's rows, always in this order; the first is the ID row the edits take the row's ID from.
const PropSheetRow kPropRows[] = {
    {"ID", "ID", PropEdit::Refused, "", {}},
    {"Title", "标题", PropEdit::Text, "", {}},
    // The code changes through the layout grid's field list only.
    {"Code", "编码", PropEdit::Refused, "", {}},
    {"Row", "所在行", PropEdit::Refused, "", {}},
    {"Col", "所在列", PropEdit::Refused, "", {}},
    {"RowCount", "行数", PropEdit::Text, "", {}},
    {"ColCount", "列数", PropEdit::Text, "", {}},
    {"Style",
     "控件格式",
     PropEdit::List,
     "|#0;文本型|#1;下拉框型|#2;日期型|#3;CheckBox型|#5;图片型|#5;上传图片型|#7;富文本|#8;备注说明|#11;"
     "树形下拉框",
     {{0, "文本型"},
      {1, "下拉框型"},
      {2, "日期型"},
      {5, "图片型"},
      {7, "富文本"},
      {8, "备注说明行"},
      {11, "树形下拉框"}}},
    {"HasButton",
     "是否有按钮",
     PropEdit::List,
     "|#0;无按钮|#1;Button按钮|#2;UpDown按钮|",
     {{0, "无按钮"}, {1, "Button按钮"}, {2, "UpDown按钮"}}},
    {"CmbStyle", "下拉类型", PropEdit::Text, "", {}},
    {"IsLocked", "是否锁定", PropEdit::List, kYesNoList, {{0, "否"}, {1, "是"}}},
    {"NotNull", "是否必填", PropEdit::List, kYesNoList, {{0, "否"}, {1, "是"}}},
    {"DataFormat",
     "日期样式",
     PropEdit::List,
     "|#0;短整型2008-08-08|#1;长整型 2008-08-08 08:08:08|",
     {{0, "短整型2008-08-08"}, {1, "长整型 2008-08-08 08:08:08"}}},
    {"DataType", "文本类型", PropEdit::List, "|#0;普通文本型|#1;数字型|", {{0, "普通文本型"}, {1, "数字型"}}},
};

const PropSheetRow* propRowOf(const QString& column) {
    for (const PropSheetRow& p : kPropRows)
        if (column.compare(QLatin1String(p.column), Qt::CaseInsensitive) == 0) return &p;
    return nullptr;
}

// The text a stored value shows: a coded row's display text, else the value as it is.
QString propShownText(const PropSheetRow& p, const QString& stored) {
    if (p.shown.size() == 0) return stored;
    const double n = mdlControl::VbVal(stored);
    for (const PropCode& c : p.shown)
        if (n == c.code) return QString::fromUtf8(c.text);
    return stored;
}

// Whether a typed number is one the sheet's number columns (integers) hold: its leading number is
// within their range, also when it is written so large that it reads as none ("1e400").
bool propNumberFits(const QString& typed, double n) {
    static const QRegularExpression lead(QStringLiteral("^\\s*[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?"));
    const auto m = lead.match(typed);
    if (m.hasMatch()) {
        bool ok = false;
        const double read = m.captured(0).trimmed().toDouble(&ok);
        if (!ok || !std::isfinite(read)) return false;
    }
    return n >= -2147483648.0 && n <= 2147483647.0;
}

QVariant propNumber(double n) {
    return n == std::floor(n) ? QVariant(qlonglong(n)) : QVariant(n);
}

} // namespace

void dlgDBStyle::setupPropSheet() {
    vgrid::FlexGrid* g = grdPropEx;
    g->SetRows(1);
    g->SetCols(4);
    g->SetFixedRows(1);
    g->SetFixedCols(1);
    const char* const keys[] = {"", "Code", "Name", "Value"};
    const char* const heads[] = {"", "属性", "属性", "值"};
    for (int c = 1; c < 4; ++c) {
        g->SetColKey(c, QString::fromUtf8(keys[c]));
        g->SetTextMatrix(0, c, QString::fromUtf8(heads[c]));
    }
    g->SetColHidden(1, true);
    g->SetColWidth(0, 240);
    g->SetColWidth(2, 1100);
    g->SetColWidth(3, 2600);
    g->SetEditable(2);
    // The sheet stays in sight whatever pane size was kept.
    g->setMinimumWidth(220);
    elcProp->setCollapsible(elcProp->indexOf(g), false);
    connect(g, &vgrid::FlexGrid::BeforeEdit, this, &dlgDBStyle::grdPropEx_BeforeEdit);
    connect(g, &vgrid::FlexGrid::ValidateEdit, this, &dlgDBStyle::grdPropEx_ValidateEdit);
}

void dlgDBStyle::LoadFieldProp(long lngID) {
    vgrid::FlexGrid* g = grdPropEx;
    g->SetRows(g->FixedRows());
    if (lngID <= 0 || !gDbSys) return;
    vdb::RowsRead rs;
    // A query that could not run leaves the sheet empty, never showing another row.
    if (!gDbSys->ReadRows(QStringLiteral("Select * From ") + mTables.field + QStringLiteral(" Where ID= ?"),
                          {qlonglong(lngID)}, &rs) ||
        rs.rows.isEmpty())
        return;
    const int code = g->ColIndex(QStringLiteral("Code"));
    const int name = g->ColIndex(QStringLiteral("Name"));
    const int value = g->ColIndex(QStringLiteral("Value"));
    for (const PropSheetRow& p : kPropRows) {
        const int r = g->Rows();
        g->SetRows(r + 1);
        g->SetTextMatrix(r, code, QString::fromUtf8(p.column));
        g->SetTextMatrix(r, name, QString::fromUtf8(p.caption));
        const int i = rs.FieldIndex(QString::fromUtf8(p.column));
        const QString stored = i >= 0 ? mdlControl::ValueText(rs.rows[0][i]) : QString();
        g->SetTextMatrix(r, value, propShownText(p, stored));
    }
}

void dlgDBStyle::grdPropEx_BeforeEdit(int row, int col, bool& cancel) {
    vgrid::FlexGrid* g = grdPropEx;
    const QString key = g->ColKey(col);
    if (key == QLatin1String("Code") || key == QLatin1String("Name")) {
        cancel = true;
        return;
    }
    if (key != QLatin1String("Value")) return;
    const PropSheetRow* p = propRowOf(g->TextMatrix(row, g->ColIndex(QStringLiteral("Code"))));
    if (!p || p->edit == PropEdit::Refused) {
        cancel = true;
        return;
    }
    g->SetComboList(QString::fromUtf8(p->list));
}

void dlgDBStyle::grdPropEx_ValidateEdit(int row, int col, bool&) {
    // Never cancelled: the sheet keeps the edit whatever was stored; a value not stored is passed
    // over without a word.
    vgrid::FlexGrid* g = grdPropEx;
    if (g->ColKey(col) != QLatin1String("Value") || !gDbSys) return;
    const PropSheetRow* p = propRowOf(g->TextMatrix(row, g->ColIndex(QStringLiteral("Code"))));
    if (!p || p->edit == PropEdit::Refused) return;
    const long id = long(mdlControl::VbVal(g->TextMatrix(g->FixedRows(), col)));
    const QString typed = g->EditText();
    QVariant value;
    if (p->edit == PropEdit::List) {
        // The entry chosen: by the list's index, else the typed text (or code) matched against it.
        const vgrid::ComboList list = vgrid::ComboList::Parse(QString::fromUtf8(p->list));
        int index = g->ComboIndex();
        if (index < 0 || index >= list.items.size())
            for (int i = 0; i < list.items.size() && index < 0; ++i)
                if (list.items[i].hasData && (list.items[i].text == typed || list.items[i].data == typed))
                    index = i;
        if (index < 0 || !list.items[index].hasData) return;
        value = propNumber(mdlControl::VbVal(list.items[index].data));
        g->SetEditText(list.items[index].text);
    } else if (QLatin1String(p->column) == QLatin1String("Title")) {
        value = typed;
    } else {
        // The leading number, as the layout reads it; what no whole-number column holds is not
        // stored through an overflowing conversion.
        bool ok = false;
        const double whole = typed.trimmed().toDouble(&ok);
        const double n = mdlControl::VbVal(typed);
        if ((ok && !std::isfinite(whole)) || !propNumberFits(typed, n)) return;
        value = propNumber(n);
    }
    // The column name comes from the sheet's own table, never from the grid's text.
    gDbSys->ExecuteP(QStringLiteral("Update ") + mTables.field + QStringLiteral(" Set ") +
                         QString::fromUtf8(p->column) + QStringLiteral(" =? Where ID=? "),
                     {value, qlonglong(id)});
}
