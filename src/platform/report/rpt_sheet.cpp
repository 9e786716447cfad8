#include "platform/report/rpt_sheet.h"

#include <algorithm>

namespace vrpt {

bool RptCell::formatEquals(const RptCell& o) const {
    return fontName == o.fontName && fontSize == o.fontSize && bold == o.bold && italic == o.italic &&
           underline == o.underline && hAlign == o.hAlign && vAlign == o.vAlign && wrap == o.wrap &&
           textColor == o.textColor && backColor == o.backColor && borders == o.borders &&
           numberKind == o.numberKind && decimals == o.decimals && money == o.money && moneyHead == o.moneyHead &&
           dateFormat == o.dateFormat && borderStyle == o.borderStyle && borderColor == o.borderColor &&
           slash == o.slash;
}

RptCell RptCell::formatOnly() const {
    RptCell f = *this;
    f.text.clear();
    f.formula.clear();
    f.dataField.clear();
    f.userValue = 0;
    f.userString.clear();
    f.picture = QImage();
    f.pictureMode = 0;
    f.picturePath.clear();
    return f;
}

bool RptCell::isEmpty() const {
    return text.isEmpty() && formula.isEmpty() && dataField.isEmpty() && userValue == 0 && userString.isEmpty() &&
           picture.isNull() && formatEquals(RptCell());
}

void RptSheet::resize(int rows, int cols) {
    rows = std::max(rows, 0);
    cols = std::max(cols, 0);
    if (rows == m_rows && cols == m_cols) return;
    std::vector<RptCell> cells(size_t(rows) * cols);
    for (int r = 1; r <= std::min(rows, m_rows); ++r)
        for (int c = 1; c <= std::min(cols, m_cols); ++c) cells[size_t(r - 1) * cols + (c - 1)] = std::move(at(r, c));
    m_cells = std::move(cells);
    m_rows = rows;
    m_cols = cols;
    m_colWidths.resize(cols, 0);
    m_rowHeights.resize(rows, 0);
    if (!rowRecord.empty()) rowRecord.resize(rows, -1);
    std::erase_if(m_merges, [&](const QRect& m) { return m.top() > rows || m.left() > cols; });
    for (QRect& m : m_merges) {
        m.setBottom(std::min(m.bottom(), rows));
        m.setRight(std::min(m.right(), cols));
    }
}

void RptSheet::insertRows(int row, int count, int like) {
    if (count <= 0) return;
    row = std::clamp(row, 1, m_rows + 1);
    const bool copyLike = like >= 1 && like <= m_rows;
    std::vector<RptCell> pattern;
    double likeHeight = 0;
    if (copyLike) {
        for (int c = 1; c <= m_cols; ++c) pattern.push_back(at(like, c).formatOnly());
        likeHeight = m_rowHeights[like - 1];
    }
    const size_t at0 = size_t(row - 1) * m_cols;
    std::vector<RptCell> fresh(size_t(count) * m_cols);
    if (copyLike)
        for (int k = 0; k < count; ++k)
            for (int c = 0; c < m_cols; ++c) fresh[size_t(k) * m_cols + c] = pattern[c];
    m_cells.insert(m_cells.begin() + at0, std::make_move_iterator(fresh.begin()), std::make_move_iterator(fresh.end()));
    m_rowHeights.insert(m_rowHeights.begin() + (row - 1), count, likeHeight);
    if (!rowRecord.empty()) rowRecord.insert(rowRecord.begin() + (row - 1), count, -1);
    m_rows += count;
    for (QRect& m : m_merges) {
        if (m.top() >= row) m.translate(0, count);
        else if (m.bottom() >= row) m.setBottom(m.bottom() + count);
    }
    for (auto& p : pictures) if (p.row >= row) p.row += count;
    for (auto& ch : charts) {
        if (ch.row >= row) ch.row += count;
        if (ch.range.top() >= row) ch.range.translate(0, count);
        else if (ch.range.bottom() >= row) ch.range.setBottom(ch.range.bottom() + count);
    }
}

void RptSheet::removeRows(int row, int count) {
    if (row < 1 || row > m_rows || count <= 0) return;
    count = std::min(count, m_rows - row + 1);
    const size_t at0 = size_t(row - 1) * m_cols;
    m_cells.erase(m_cells.begin() + at0, m_cells.begin() + at0 + size_t(count) * m_cols);
    m_rowHeights.erase(m_rowHeights.begin() + (row - 1), m_rowHeights.begin() + (row - 1 + count));
    if (!rowRecord.empty()) rowRecord.erase(rowRecord.begin() + (row - 1), rowRecord.begin() + (row - 1 + count));
    m_rows -= count;
    const int last = row + count - 1;
    std::vector<QRect> kept;
    for (QRect m : m_merges) {
        if (m.top() > last) m.translate(0, -count);
        else if (m.bottom() >= row) {
            const int top = m.top() < row ? m.top() : row;
            const int removedInside = std::min(m.bottom(), last) - std::max(m.top(), row) + 1;
            m = QRect(QPoint(m.left(), top), QPoint(m.right(), m.bottom() - removedInside));
            if (m.bottom() < m.top()) continue;
        }
        if (m.width() > 1 || m.height() > 1) kept.push_back(m);
    }
    m_merges = std::move(kept);
}

void RptSheet::shiftCellsDown(int row, int c1, int c2, int count) {
    if (count <= 0 || row < 1) return;
    c1 = std::max(c1, 1);
    c2 = std::min(c2, m_cols);
    const int oldRows = m_rows;
    resize(std::max(m_rows, oldRows) + count, m_cols);
    for (int r = oldRows; r >= row; --r)
        for (int c = c1; c <= c2; ++c) at(r + count, c) = std::move(at(r, c));
    for (int r = row; r < row + count && r <= m_rows; ++r)
        for (int c = c1; c <= c2; ++c) at(r, c) = RptCell();
}

void RptSheet::shiftCellsUp(int row, int c1, int c2, int count) {
    if (count <= 0 || row < 1 || row > m_rows) return;
    c1 = std::max(c1, 1);
    c2 = std::min(c2, m_cols);
    for (int r = row; r <= m_rows; ++r)
        for (int c = c1; c <= c2; ++c) at(r, c) = r + count <= m_rows ? std::move(at(r + count, c)) : RptCell();
}

void RptSheet::insertColumns(int col, int count, int like) {
    if (count <= 0) return;
    col = std::clamp(col, 1, m_cols + 1);
    const bool copyLike = like >= 1 && like <= m_cols;
    const double likeWidth = copyLike ? m_colWidths[like - 1] : 0;
    const int oldCols = m_cols;
    std::vector<RptCell> cells(size_t(m_rows) * (oldCols + count));
    for (int r = 1; r <= m_rows; ++r)
        for (int c = 1; c <= oldCols + count; ++c) {
            RptCell& d = cells[size_t(r - 1) * (oldCols + count) + (c - 1)];
            if (c < col) d = std::move(at(r, c));
            else if (c >= col + count) d = std::move(at(r, c - count));
            else if (copyLike) d = at(r, like).formatOnly();
        }
    m_cells = std::move(cells);
    m_cols += count;
    m_colWidths.insert(m_colWidths.begin() + (col - 1), count, likeWidth);
    for (QRect& m : m_merges) {
        if (m.left() >= col) m.translate(count, 0);
        else if (m.right() >= col) m.setRight(m.right() + count);
    }
    for (auto& p : pictures) if (p.col >= col) p.col += count;
    for (auto& ch : charts) {
        if (ch.col >= col) ch.col += count;
        if (ch.range.left() >= col) ch.range.translate(count, 0);
        else if (ch.range.right() >= col) ch.range.setRight(ch.range.right() + count);
    }
}

void RptSheet::removeColumns(int col, int count) {
    if (col < 1 || col > m_cols || count <= 0) return;
    count = std::min(count, m_cols - col + 1);
    const int last = col + count - 1, newCols = m_cols - count;
    std::vector<RptCell> cells(size_t(m_rows) * newCols);
    for (int r = 1; r <= m_rows; ++r)
        for (int c = 1; c <= newCols; ++c)
            cells[size_t(r - 1) * newCols + (c - 1)] = std::move(at(r, c < col ? c : c + count));
    m_cells = std::move(cells);
    m_colWidths.erase(m_colWidths.begin() + (col - 1), m_colWidths.begin() + last);
    m_cols = newCols;
    std::vector<QRect> kept;
    for (QRect m : m_merges) {
        if (m.left() > last) m.translate(-count, 0);
        else if (m.right() >= col) {
            const int inside = std::min(m.right(), last) - std::max(m.left(), col) + 1;
            m = QRect(QPoint(std::min(m.left(), col), m.top()), QPoint(m.right() - inside, m.bottom()));
            if (m.right() < m.left()) continue;
        }
        if (m.width() > 1 || m.height() > 1) kept.push_back(m);
    }
    m_merges = std::move(kept);
    std::erase_if(pictures, [&](const RptFloatPicture& p) { return p.col >= col && p.col <= last; });
    for (auto& p : pictures) if (p.col > last) p.col -= count;
    std::erase_if(charts, [&](const RptChart& ch) { return ch.col >= col && ch.col <= last; });
    for (auto& ch : charts) {
        if (ch.col > last) ch.col -= count;
        if (ch.range.left() > last) ch.range.translate(-count, 0);
    }
}

double RptSheet::colWidth(int col) const {
    if (col < 1 || col > m_cols) return defaultColWidth;
    return m_colWidths[col - 1] > 0 ? m_colWidths[col - 1] : defaultColWidth;
}

void RptSheet::setColWidth(int col, double px) {
    if (col >= 1 && col <= m_cols) m_colWidths[col - 1] = std::max(px, 0.0);
}

double RptSheet::rowHeight(int row) const {
    if (row < 1 || row > m_rows) return defaultRowHeight;
    return m_rowHeights[row - 1] > 0 ? m_rowHeights[row - 1] : defaultRowHeight;
}

void RptSheet::setRowHeight(int row, double px) {
    if (row >= 1 && row <= m_rows) m_rowHeights[row - 1] = std::max(px, 0.0);
}

void RptSheet::merge(const QRect& range) {
    const QRect r = range.normalized().intersected(QRect(1, 1, m_cols, m_rows));
    if (r.isEmpty()) return;
    std::erase_if(m_merges, [&](const QRect& m) { return m.intersects(r); });
    if (r.width() > 1 || r.height() > 1) m_merges.push_back(r);
}

QRect RptSheet::mergeAt(int row, int col) const {
    for (const QRect& m : m_merges)
        if (m.contains(col, row)) return m;
    return QRect();
}

bool RptSheet::operator==(const RptSheet& o) const {
    if (m_rows != o.m_rows || m_cols != o.m_cols || m_merges != o.m_merges || !(page == o.page) ||
        isTemplate != o.isTemplate || defaultFont != o.defaultFont || defaultFontSize != o.defaultFontSize ||
        defaultColWidth != o.defaultColWidth || defaultRowHeight != o.defaultRowHeight ||
        pictures.size() != o.pictures.size() || charts.size() != o.charts.size() || queries != o.queries)
        return false;
    for (int c = 1; c <= m_cols; ++c)
        if (colWidth(c) != o.colWidth(c)) return false;
    for (int r = 1; r <= m_rows; ++r)
        if (rowHeight(r) != o.rowHeight(r)) return false;
    for (size_t i = 0; i < m_cells.size(); ++i) {
        const RptCell& a = m_cells[i];
        const RptCell& b = o.m_cells[i];
        if (a.text != b.text || a.formula != b.formula || a.dataField != b.dataField || a.userValue != b.userValue ||
            a.userString != b.userString || !a.formatEquals(b) || a.pictureMode != b.pictureMode ||
            a.picture.isNull() != b.picture.isNull() || a.picturePath != b.picturePath)
            return false;
    }
    for (size_t i = 0; i < charts.size(); ++i) {
        const RptChart& a = charts[i];
        const RptChart& b = o.charts[i];
        if (a.row != b.row || a.col != b.col || a.kind != b.kind || a.title != b.title || a.range != b.range ||
            a.width != b.width || a.height != b.height)
            return false;
    }
    for (size_t i = 0; i < pictures.size(); ++i) {
        const RptFloatPicture& a = pictures[i];
        const RptFloatPicture& b = o.pictures[i];
        if (a.row != b.row || a.col != b.col || a.x != b.x || a.y != b.y || a.width != b.width ||
            a.height != b.height || a.image.size() != b.image.size())
            return false;
    }
    return true;
}

QString ColumnLetters(int col) {
    QString s;
    while (col > 0) {
        const int m = (col - 1) % 26;
        s.prepend(QChar('A' + m));
        col = (col - 1) / 26;
    }
    return s;
}

int ColumnFromLetters(const QString& letters) {
    int n = 0;
    for (QChar ch : letters) {
        const char c = ch.toUpper().toLatin1();
        if (c < 'A' || c > 'Z') return 0;
        n = n * 26 + (c - 'A' + 1);
        if (n > 100000) return 0;
    }
    return n;
}

} // namespace vrpt
