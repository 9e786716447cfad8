#include "platform/grid/flex_model.h"

#include "platform/vb/plain_number.h"

#include <QApplication>
#include <QBrush>
#include <QDateTime>
#include <QFont>
#include <QPalette>
#include <algorithm>
#include <atomic>
#include <cstdlib>

namespace vgrid {
FlexModel::FlexModel(QObject* parent) : QAbstractTableModel(parent) {}

FlexModel::~FlexModel() {
    unhook(); // the source may outlive the grid
}

int FlexModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid()) return 0;
    if (m_source) return int(m_rows.size()) + m_winRows;
    return int(m_rows.size());
}

int FlexModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_cols.size());
}

FlexModel::Row FlexModel::NewRow() const {
    Row row;
    row.cells.resize(m_cols.size());
    return row;
}

quint64 FlexModel::NextColGeneration() {
    static std::atomic<quint64> last{0};
    return ++last;
}

void FlexModel::SetRowCount(int n) {
    n = std::max(0, n);
    if (m_source) {
        beginResetModel();
        unhook();
        m_source.reset();
        m_virtualEdits.clear();
        m_rows.resize(size_t(n), NewRow());
        endResetModel();
        return;
    }
    const int old = Rows();
    if (n > old) {
        beginInsertRows({}, old, n - 1);
        m_rows.resize(size_t(n), NewRow());
        endInsertRows();
    } else if (n < old) {
        beginRemoveRows({}, n, old - 1);
        m_rows.resize(size_t(n));
        endRemoveRows();
    }
}

void FlexModel::SetColCount(int n) {
    n = std::max(0, n);
    const int old = Cols();
    if (n == old) return;
    if (n > old)
        beginInsertColumns({}, old, n - 1);
    else
        beginRemoveColumns({}, n, old - 1);
    m_cols.resize(size_t(n));
    colGeneration = NextColGeneration();
    for (Row& r : m_rows)
        r.cells.resize(size_t(n));
    if (n > old)
        endInsertColumns();
    else
        endRemoveColumns();
}

void FlexModel::InsertRow(int at) {
    beginInsertRows({}, at, at);
    m_rows.insert(m_rows.begin() + at, NewRow());
    endInsertRows();
}

void FlexModel::InsertRows(int at, std::vector<Row> rows) {
    if (rows.empty()) return;
    for (Row& r : rows)
        r.cells.resize(m_cols.size());
    beginInsertRows({}, at, at + int(rows.size()) - 1);
    m_rows.insert(m_rows.begin() + at, std::make_move_iterator(rows.begin()), std::make_move_iterator(rows.end()));
    endInsertRows();
}

void FlexModel::RemoveRow(int r) {
    beginRemoveRows({}, r, r);
    m_rows.erase(m_rows.begin() + r);
    endRemoveRows();
}

void FlexModel::RemoveRows(int first, int count) {
    if (count <= 0) return;
    beginRemoveRows({}, first, first + count - 1);
    m_rows.erase(m_rows.begin() + first, m_rows.begin() + first + count);
    endRemoveRows();
}

void FlexModel::MoveRow(int from, int to) {
    if (from == to) return;
    beginMoveRows({}, from, from, {}, to > from ? to + 1 : to);
    Row row = std::move(m_rows[size_t(from)]);
    m_rows.erase(m_rows.begin() + from);
    m_rows.insert(m_rows.begin() + to, std::move(row));
    endMoveRows();
}

void FlexModel::MoveRows(int from, int count, int to) {
    if (from == to || count <= 0) return;
    beginMoveRows({}, from, from + count - 1, {}, to > from ? to + count : to);
    auto first = m_rows.begin();
    if (to < from)
        std::rotate(first + to, first + from, first + from + count);
    else
        std::rotate(first + from, first + from + count, first + to + count);
    endMoveRows();
}

void FlexModel::MoveCol(int from, int to) {
    if (from == to) return;
    beginMoveColumns({}, from, from, {}, to > from ? to + 1 : to);
    auto move = [&](auto& v) {
        auto item = std::move(v[size_t(from)]);
        v.erase(v.begin() + from);
        v.insert(v.begin() + to, std::move(item));
    };
    move(m_cols);
    colGeneration = NextColGeneration();
    for (Row& r : m_rows)
        move(r.cells);
    if (sortCol == from) sortCol = to;
    endMoveColumns();
}

namespace {
// Sort key of a cell: numbers and dates by value, the rest as text without letter case.
struct SortKey {
    int kind = 2; // 0 empty, 1 number, 2 text
    double number = 0;
    QString text;
};

SortKey MakeKey(const QString& s, int dataType) {
    SortKey k;
    if (s.isEmpty()) {
        k.kind = 0;
        return k;
    }
    bool ok = false;
    k.number = vb::ToDouble(QStringView(s).trimmed(), &ok);
    if (ok && dataType != DataType::String) {
        k.kind = 1;
        return k;
    }
    if (dataType == DataType::Date) {
        const QDateTime d = QDateTime::fromString(s.trimmed(), Qt::ISODate);
        if (d.isValid()) {
            k.kind = 1;
            k.number = double(d.toSecsSinceEpoch());
            return k;
        }
    }
    if (dataType == DataType::Boolean) {
        k.kind = 1;
        k.number = FlexModel::IsTrue(s) ? 1 : 0;
        return k;
    }
    k.text = s.toLower();
    return k;
}

bool Less(const SortKey& a, const SortKey& b) {
    if (a.kind != b.kind) return a.kind < b.kind;
    if (a.kind == 1) return a.number < b.number;
    return QString::localeAwareCompare(a.text, b.text) < 0;
}
} // namespace

void FlexModel::SortRows(int col, bool ascending) {
    sortCol = col;
    sortAscending = ascending;
    if (m_source || col < 0 || col >= Cols() || int(m_rows.size()) <= fixedRows) {
        emit headerDataChanged(Qt::Horizontal, 0, Cols() - 1);
        return;
    }
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const int type = m_cols[size_t(col)].dataType;
    std::vector<std::pair<SortKey, int>> keys;
    for (int r = fixedRows; r < int(m_rows.size()); ++r)
        keys.emplace_back(MakeKey(m_rows[size_t(r)].cells[size_t(col)].text, type), r);
    std::stable_sort(keys.begin(), keys.end(), [&](const auto& a, const auto& b) {
        return ascending ? Less(a.first, b.first) : Less(b.first, a.first);
    });
    std::vector<Row> sorted;
    sorted.reserve(m_rows.size());
    for (int r = 0; r < fixedRows; ++r)
        sorted.push_back(std::move(m_rows[size_t(r)]));
    std::vector<int> newPos(m_rows.size());
    for (int r = 0; r < fixedRows; ++r)
        newPos[size_t(r)] = r;
    for (const auto& k : keys) {
        newPos[size_t(k.second)] = int(sorted.size());
        sorted.push_back(std::move(m_rows[size_t(k.second)]));
    }
    m_rows = std::move(sorted);
    const QModelIndexList old = persistentIndexList();
    QModelIndexList now;
    for (const QModelIndex& i : old)
        now << index(newPos[size_t(i.row())], i.column());
    changePersistentIndexList(old, now);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void FlexModel::SetSource(std::shared_ptr<FlexDataSource> source) {
    beginResetModel();
    unhook();
    m_source = std::move(source);
    m_virtualEdits.clear();
    m_sourceRows = 0;
    m_winTop = m_winRows = 0;
    if (m_source) {
        m_rows.resize(size_t(fixedRows), NewRow());
        m_sourceRows = std::max(0, m_source->RowCount());
        m_winRows = std::min(m_sourceRows, m_winCapacity);
        m_source->onRowCountChanged = [this] { SourceRowCountChanged(); };
        m_source->onRowsChanged = [this](int first, int last) {
            if (Cols() > 0 && last >= first) rowsChanged(fixedRows + first, 0, fixedRows + last, Cols() - 1);
        };
    }
    endResetModel();
}

void FlexModel::unhook() {
    if (!m_source) return;
    m_source->onRowCountChanged = nullptr;
    m_source->onRowsChanged = nullptr;
}

void FlexModel::SourceRowCountChanged() {
    if (!m_source) return;
    const int now = std::max(0, m_source->RowCount());
    if (now == m_sourceRows) return;
    m_sourceRows = now;
    const int top = std::max(0, std::min(m_winTop, now - 1));
    placeWindow(top, std::min(m_winCapacity, now - top));
    emit SourceRowsChanged();
}

void FlexModel::SetWindow(int top, int capacity) {
    m_winCapacity = std::max(0, capacity);
    if (!m_source) return;
    top = std::max(0, std::min(top, m_sourceRows - 1));
    placeWindow(top, std::max(0, std::min(m_winCapacity, m_sourceRows - top)));
}

// Only the rows past the end come and go; the rest are told they show other rows.
void FlexModel::placeWindow(int top, int rows) {
    const int base = int(m_rows.size());
    if (rows < m_winRows) {
        beginRemoveRows({}, base + rows, base + m_winRows - 1);
        m_winRows = rows;
        endRemoveRows();
    }
    const bool moved = top != m_winTop;
    const int kept = m_winRows;
    m_winTop = top;
    if (rows > m_winRows) {
        beginInsertRows({}, base + m_winRows, base + rows - 1);
        m_winRows = rows;
        endInsertRows();
    }
    if (moved && kept > 0 && Cols() > 0) emit dataChanged(index(base, 0), index(base + kept - 1, Cols() - 1));
}

int FlexModel::ViewRow(int r) const {
    if (!IsVirtualRow(r)) return r;
    const int w = r - fixedRows - m_winTop;
    return w >= 0 && w < m_winRows ? fixedRows + w : -1;
}

int FlexModel::GridRow(int viewRow) const {
    return m_source && viewRow >= fixedRows ? viewRow + m_winTop : viewRow;
}

QModelIndex FlexModel::CellIndex(int r, int c) const {
    const int v = ViewRow(r);
    return v < 0 ? QModelIndex() : index(v, c);
}

void FlexModel::rowsChanged(int r1, int c1, int r2, int c2) {
    if (r1 > r2) std::swap(r1, r2);
    if (!m_source) {
        emit dataChanged(index(r1, c1), index(r2, c2));
        return;
    }
    if (r1 < fixedRows) emit dataChanged(index(r1, c1), index(std::min(r2, fixedRows - 1), c2));
    const int first = std::max(r1, fixedRows + m_winTop), last = std::min(r2, fixedRows + m_winTop + m_winRows - 1);
    if (first <= last) emit dataChanged(index(ViewRow(first), c1), index(ViewRow(last), c2));
}

QVariant FlexModel::Value(int r, int c) const {
    if (IsVirtualRow(r) && !m_virtualEdits.contains(Key(r, c))) return m_source->CellValue(r - fixedRows, c);
    return Text(r, c);
}

QString FlexModel::Text(int r, int c) const {
    if (IsVirtualRow(r)) {
        auto it = m_virtualEdits.constFind(Key(r, c));
        if (it != m_virtualEdits.constEnd()) return *it;
        return m_source->CellText(r - fixedRows, c);
    }
    return m_rows[size_t(r)].cells[size_t(c)].text;
}

void FlexModel::SetText(int r, int c, QString text, bool notify) {
    if (IsVirtualRow(r)) {
        if (!m_source->SetCellText(r - fixedRows, c, text)) m_virtualEdits.insert(Key(r, c), text);
    } else {
        m_rows[size_t(r)].cells[size_t(c)].text = std::move(text);
    }
    if (notify) rowsChanged(r, c, r, c);
}

const FlexModel::Cell* FlexModel::CellAt(int r, int c) const {
    if (IsVirtualRow(r)) return nullptr;
    return &m_rows[size_t(r)].cells[size_t(c)];
}

FlexModel::Cell* FlexModel::MutableCell(int r, int c) {
    if (IsVirtualRow(r)) return nullptr;
    return &m_rows[size_t(r)].cells[size_t(c)];
}

void FlexModel::CellChanged(int r1, int c1, int r2, int c2) {
    rowsChanged(r1, c1, r2, c2);
}

FlexModel::Row* FlexModel::RowAt(int r) {
    return IsVirtualRow(r) ? nullptr : &m_rows[size_t(r)];
}
const FlexModel::Row* FlexModel::RowAt(int r) const {
    return IsVirtualRow(r) ? nullptr : &m_rows[size_t(r)];
}

QVariant FlexModel::RowData(int r) const {
    if (IsVirtualRow(r)) return m_source->RowData(r - fixedRows);
    return m_rows[size_t(r)].data;
}

bool FlexModel::IsTrue(const QString& text) {
    const QString t = text.trimmed();
    if (t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0) return true;
    bool ok = false;
    const double v = vb::ToDouble(t, &ok);
    return ok && v != 0;
}

bool FlexModel::IsBooleanCell(int r, int c) const {
    return r >= fixedRows && c >= fixedCols && m_cols[size_t(c)].dataType == DataType::Boolean;
}

QString FlexModel::DisplayText(int r, int c) const {
    QString text = Text(r, c);
    if (r < fixedRows || c < fixedCols) return text;
    const Col& col = m_cols[size_t(c)];
    if (!col.parsedList.items.isEmpty()) return col.parsedList.DisplayFor(text);
    return FormatCellText(text, col.format, col.dataType);
}

QVariant FlexModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    const int r = GridRow(index.row()), c = index.column();
    const bool fixed = r < fixedRows || c < fixedCols;
    const Cell* cell = CellAt(r, c);
    const CellExtra* x = cell ? cell->x.get() : nullptr;
    switch (role) {
    case Qt::DisplayRole:
        if (IsBooleanCell(r, c)) return {};
        return DisplayText(r, c);
    case Qt::EditRole:
        return Text(r, c);
    case Qt::CheckStateRole:
        if (IsBooleanCell(r, c)) return IsTrue(Text(r, c)) ? Qt::Checked : Qt::Unchecked;
        return {};
    case Qt::TextAlignmentRole: {
        int code = x && x->alignment >= 0 ? x->alignment : -1;
        const Col& col = m_cols[size_t(c)];
        if (code < 0) code = (r < fixedRows && col.fixedAlignment >= 0) ? col.fixedAlignment : col.alignment;
        if (fixed && code == Align::General) code = Align::LeftCenter;
        bool numeric = DataType::IsNumeric(col.dataType);
        if (code == Align::General && col.dataType == DataType::Auto) {
            bool ok = false;
            vb::ToDouble(Text(r, c), &ok);
            numeric = ok;
        }
        return int(Align::ToQt(code, numeric));
    }
    case Qt::BackgroundRole:
        if (x && x->back) return QBrush(OleColorToQColor(*x->back));
        if (fixed) return QApplication::palette().button();
        return {};
    case Qt::ForegroundRole:
        if (x && x->fore) return QBrush(OleColorToQColor(*x->fore));
        return {};
    case Qt::FontRole: {
        if (!x || !(x->fontSize || x->bold || x->italic || x->underline)) return {};
        QFont f = QApplication::font();
        if (x->fontSize) f.setPointSizeF(*x->fontSize);
        if (x->bold) f.setBold(*x->bold);
        if (x->italic) f.setItalic(*x->italic);
        if (x->underline) f.setUnderline(*x->underline);
        return f;
    }
    default:
        return {};
    }
}

Qt::ItemFlags FlexModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.row() >= fixedRows && index.column() >= fixedCols) f |= Qt::ItemIsEditable;
    return f;
}

} // namespace vgrid
