/*
 * Adds operation and audit columns to a grid, fills the operation cells as links, tells whether a
 * point hits a link, and turns grid rows into JSON and back. Columns are looked up by key, since
 * inserting at the front shifts the index of the columns behind. Link cells carry kLinkData in
 * their Data setting, and the JSON writer uses that marker to leave them out. Links are drawn for
 * the rows present at the time of the call, so rows are loaded first, or the adding method is
 * called again afterwards.
 */
#include "data/grid_oper_cols.h"
#include "core/error_log.h"
#include "core/json.h"
#include "core/vb_collections.h"
#include "platform/grid/flex_grid.h"
#include "platform/vb/vb_error.h"

#include <QApplication>
#include <QFontMetrics>
#include <QIcon>
#include <QStyle>

namespace mdlGridEx {

using vgrid::FlexGrid;
namespace CellSetting = vgrid::CellSetting;

namespace {

constexpr int kHeaderCentre = 4;
constexpr qint64 kLinkBlue = 0xFF0000; // BGR: pure blue

// Both texts are read as UTF-8, so the source must keep the Chinese headers in that encoding.
struct OperCol {
    const char* key;
    const char* header;
    int width;
};

// Appends a column with the header in the last fixed row (or all fixed rows) and returns its index.
int appendCol(FlexGrid* g, const QString& key, const QString& header, int width, bool allFixedRows) {
    g->SetCols(g->Cols() + 1);
    const int c = g->Cols() - 1;
    g->SetColWidth(c, width);
    g->SetColKey(c, key);
    if (g->FixedRows() > 0) {
        // With two fixed rows, the header goes into row 1 alone, or into rows 0 and 1 when
        // allFixedRows is set.
        const int first = allFixedRows ? 0 : g->FixedRows() - 1;
        for (int r = first; r < g->FixedRows(); ++r)
            g->SetTextMatrix(r, c, header);
    }
    g->SetFixedAlignment(c, kHeaderCentre);
    return c;
}

// Adds the missing columns of the set in order at the front of the data columns; the columns the
// grid has already stay where they are.
void ensureOperCols(FlexGrid* g, std::initializer_list<OperCol> cols, bool allFixedRows = false,
                    bool merge = false) {
    bool missing = false;
    for (const OperCol& oc : cols)
        missing = missing || g->ColIndex(QString::fromUtf8(oc.key)) < 0;
    if (!missing) return;
    // The position moves on for added columns alone. With one fixed column and five columns in
    // all, three new ones are appended at 5, 6 and 7 and moved to 1, 2 and 3, which pushes the old
    // column 1 to 4. Column indexes a caller took earlier are stale after this.
    int pos = g->FixedCols();
    for (const OperCol& oc : cols) {
        const QString key = QString::fromUtf8(oc.key);
        if (g->ColIndex(key) >= 0) continue;
        const int c = appendCol(g, key, QString::fromUtf8(oc.header), oc.width, allFixedRows);
        // Has to come before the move, because afterwards c is the index of a different column
        // unless the position was the last one.
        if (merge) g->SetMergeCol(c, true);
        g->SetColPosition(c, pos++);
    }
}

void textLinks(FlexGrid* g, const QString& key, const QString& text) {
    const int c = g->ColIndex(key);
    if (c < 0) return;
    // Each call rewrites every data row, so repeating it gives links to rows added since and does
    // not harm the existing ones.
    for (int r = g->FixedRows(); r < g->Rows(); ++r) {
        g->SetCell(CellSetting::ForeColor, r, c, kLinkBlue);
        g->SetCell(CellSetting::FontUnderline, r, c, true);
        g->SetCell(CellSetting::Data, r, c, QString::fromLatin1(kLinkData));
        g->SetTextMatrix(r, c, text);
    }
}

void pictureLinks(FlexGrid* g, const QString& key, QStyle::StandardPixmap icon) {
    const int c = g->ColIndex(key);
    if (c < 0) return;
    const QIcon pic = QApplication::style()->standardIcon(icon);
    for (int r = g->FixedRows(); r < g->Rows(); ++r) {
        g->SetCell(CellSetting::Picture, r, c, QVariant::fromValue(pic));
        g->SetCell(CellSetting::Data, r, c, QString::fromLatin1(kLinkData));
        g->SetTextMatrix(r, c, QString());
    }
}

// IsOperColKey knows the columns by this list, so a key introduced by a new GridAddOper method has
// to be entered here too.
const QStringList& operKeys() {
    static const QStringList keys{QStringLiteral("operpass"), QStringLiteral("opernopass"),
                                  QStringLiteral("operexec"), QStringLiteral("opergcjd"),
                                  QStringLiteral("delete"),   QStringLiteral("moveup"),
                                  QStringLiteral("movedown")};
    return keys;
}

const QString kOperHeader = QStringLiteral("操作");

} // namespace

bool IsOperColKey(const QString& key) {
    return operKeys().contains(key, Qt::CaseInsensitive);
}

bool OperLinkAt(const FlexGrid* grid, const QPoint& pos, const QStringList& keys, int* row, int* col) {
    constexpr int kTextMargin = 6; // pixels on each side of a link's text that still count as the link
    if (!grid) return false;
    const QModelIndex idx = grid->indexAt(pos);
    if (!idx.isValid()) return false;
    const int r = grid->GridRow(idx), c = idx.column();
    if (r < grid->FixedRows() || !keys.contains(grid->ColKey(c), Qt::CaseInsensitive)) return false;
    const QRect cell = grid->visualRect(idx);
    // The clickable part ends with the text, not with the cell: a cell starting at x 100 with text
    // 40 pixels wide accepts a point up to x 152. The row and col outputs are written on success
    // alone.
    const int textEnd =
        cell.left() + kTextMargin * 2 + QFontMetrics(grid->font()).horizontalAdvance(grid->TextMatrix(r, c));
    if (pos.x() > textEnd) return false;
    *row = r;
    *col = c;
    return true;
}

std::optional<QString> OperLinkTip(const FlexGrid* grid, int row, int col) {
    const QString data = grid->Cell(CellSetting::Data, row, col).toString();
    const int first = data.indexOf(QLatin1Char('#'));
    const int second = first < 0 ? -1 : data.indexOf(QLatin1Char('#'), first + 1);
    if (second < 0) return std::nullopt;
    // Everything after the second # is the tip, further # signs included: "a#b#c#d" gives "c#d". A
    // string ending at the second # gives an empty tip, which differs from nullopt.
    return data.mid(second + 1);
}

// Links go only into the columns of their own keys, so a grid that has other link columns or data
// columns at the front keeps their cells.
void GridAddOperPassCols(FlexGrid* grid) {
    ensureOperCols(grid, {{"operpass", "操作", 800}, {"opernopass", "操作", 800}});
    textLinks(grid, QStringLiteral("operpass"), QStringLiteral("通过"));
    textLinks(grid, QStringLiteral("opernopass"), QStringLiteral("不通过"));
}

void GridAddOperExecCol(FlexGrid* grid) {
    ensureOperCols(grid, {{"operexec", "操作", 800}});
    textLinks(grid, QStringLiteral("operexec"), QStringLiteral("执行"));
}

void GridAddOperCostCol(FlexGrid* grid) {
    // Unlike the other operation columns, this one repeats its header in all fixed rows and has
    // column merging switched on.
    ensureOperCols(grid, {{"opergcjd", "成本查看", 1800}}, true, true);
    textLinks(grid, QStringLiteral("opergcjd"), QStringLiteral("成本情况"));
}

void GridAddOperMoveCols(FlexGrid* grid) {
    ensureOperCols(grid, {{"delete", "操作", 300}, {"moveup", "操作", 300}, {"movedown", "操作", 300}});
    pictureLinks(grid, QStringLiteral("delete"), QStyle::SP_TrashIcon);
    pictureLinks(grid, QStringLiteral("moveup"), QStyle::SP_ArrowUp);
    pictureLinks(grid, QStringLiteral("movedown"), QStyle::SP_ArrowDown);
}

void GridAddAuthCols(FlexGrid* grid, int state) {
    struct AuthCol {
        QString key, header;
        bool merge, hidden;
    };
    const QString two = QStringLiteral("审核\r");
    QList<AuthCol> cols;
    if (state == 1)
        cols = {{QStringLiteral("@AuthNote"), two + QStringLiteral("建议"), true, false},
                {QStringLiteral("@AuthNoPass"), two + QStringLiteral("未通过"), false, false},
                {QStringLiteral("@AuthPass"), two + QStringLiteral("通过"), true, false}};
    else
        cols = {{QStringLiteral("@AuthSubmit"), QStringLiteral("是否提交审核"), true, false}};
    // @IsLock is added for every state, hidden, and being last in the list it ends up in front of
    // the others.
    cols.append({QStringLiteral("@IsLock"), QStringLiteral("锁定"), true, true});
    try {
        for (const AuthCol& a : cols) {
            if (grid->ColIndex(a.key) >= 0) continue; // added by an earlier call
            const int c = appendCol(grid, a.key, a.header, a.hidden ? 1 : -1, true);
            grid->SetMergeCol(c, a.merge);
            grid->SetColHidden(c, a.hidden);
            grid->SetColDataType(c, a.key == QLatin1String("@AuthNote") ? vgrid::DataType::Single
                                                                        : vgrid::DataType::Boolean);
            grid->SetColAlignment(c, kHeaderCentre);
            // Each new column goes to position 1, so the list ends up reversed: state 1 on a grid
            // without these columns gives @IsLock, @AuthPass, @AuthNoPass, @AuthNote from column 1
            // on. The settings above use c and must stay before this move.
            grid->SetColPosition(c, 1);
        }
    } catch (const vb::VbError& e) {
        // An error ends the loop, and columns added before it remain in the grid. A later call
        // skips those by key and tries the missing ones.
        mdlFile::WriteErrorLog(mdlFile::LogSource(QStringLiteral("mdlGridEx")),
                               QStringLiteral("GridAddAuthCols"), QString(), e.Description());
    }
}

void ShowAuthSubmitCol(FlexGrid* grid, bool hidden) {
    const int c = grid->ColIndex(QStringLiteral("@AuthSubmit"));
    if (c > 0) grid->SetColHidden(c, hidden);
}

namespace {

QString memberText(const QVariant& v) {
    // Nested objects and arrays have no cell form and become empty text, as do empty values.
    if (!v.isValid() || vbv::IsEmpty(v) || vbv::AsDictionary(v) || vbv::AsCollection(v)) return QString();
    if (v.metaType().id() == QMetaType::Bool)
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    if (JSON::IsNumber(v)) return JSON::NumberText(v);
    return v.toString();
}

} // namespace

void GridLoadJSON(FlexGrid* grid, const QString& json) {
    // Text that does not parse to an array changes nothing. Otherwise the rows are appended below
    // the existing ones, which are not cleared.
    const CollectionPtr rows = vbv::AsCollection(JSON::Parse(json));
    if (!rows) return;
    for (const QVariant& item : *rows) {
        const DictionaryPtr obj = vbv::AsDictionary(item);
        // The row is added before the item is looked at, so an array element that is not an object
        // still gives a row, with no cell filled from it.
        grid->SetRows(grid->Rows() + 1);
        const int r = grid->Rows() - 1;
        for (int c = grid->FixedCols(); c < grid->Cols(); ++c) {
            const QString key = grid->ColKey(c);
            // Members are matched by key with letter case, as the writer names them.
            if (obj && !key.isEmpty() && obj->Exists(key))
                grid->SetTextMatrix(r, c, memberText(obj->Item(key)));
        }
        grid->SetIsSubtotal(r, true);
    }
}

QString GridToJSON(FlexGrid* grid) {
    auto rows = std::make_shared<Collection>();
    for (int r = grid->FixedRows(); r < grid->Rows(); ++r) {
        auto obj = std::make_shared<Dictionary>();
        for (int c = grid->FixedCols(); c < grid->Cols(); ++c) {
            const QString key = grid->ColKey(c);
            // Link cells are left out; a row added after the links were drawn has plain cells there.
            if (grid->Cell(CellSetting::Data, r, c).toString() == QLatin1String(kLinkData)) continue;
            // When two columns share a key, the first one in column order wins. Values are the
            // cell texts, so a quantity shown as 5 is written as the string "5".
            if (!obj->Exists(key)) obj->Add(key, grid->TextMatrix(r, c));
        }
        rows->Add(vbv::FromObject(obj));
    }
    return JSON::ToString(vbv::FromObject(rows));
}

} // namespace mdlGridEx
