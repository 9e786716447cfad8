#pragma once
// A template filled from its lists without laying the filled sheet out in memory: the rows of the
// detail band are made from the template and their record when they are drawn, so printing a long
// list takes the memory of one page. Cells, formulas, page breaks and totals come out as FillSheet
// and ComputeFormulas would make them.
#include "platform/report/rpt_draw.h"

#include <map>
#include <memory>
#include <unordered_map>

namespace vrpt {

class RptFilledRows : public RptRows {
public:
    // Null when the template is one this cannot fill row by row (several list bands, charts, merges
    // across the band's edges, formulas referring to each other in a circle); the caller fills the
    // sheet instead. Computes every formula once, logging the failures as ComputeFormulas does.
    static std::unique_ptr<RptFilledRows> Make(const RptSheet& tmpl, const RptTable* main, const RptTable* detail,
                                               const RptLists& lists, const RptLog& log);

    const RptSheet& layout() const override { return m_tmpl; }
    int rowCount() const override { return m_tmpl.rowCount() + m_extra; }
    double rowHeight(int row) const override { return m_tmpl.rowHeight(templateRow(row)); }
    const RptCell& cell(int row, int col) const override;
    QRect mergeAt(int row, int col) const override;
    bool pageDependent(int row, int col) const override;
    int record(int row) const override;
    int pictureRow(const RptFloatPicture& pic) const override { return pic.row > m_b2 ? pic.row + m_extra : pic.row; }
    void beginPage() const override { m_rows.clear(); }
    // The filled rows held at the moment (those of the page being drawn).
    size_t heldRows() const { return m_rows.size(); }

private:
    RptFilledRows() = default;
    int templateRow(int row) const;
    int copyOf(int row) const; // the band copy a row belongs to, -1 outside the band
    RptCell make(int row, int col) const;
    QString fieldText(int row, const QString& field) const; // a bound field's value on a filled row
    QString formulaAt(int row, int col) const;               // a cell's formula on a filled row
    // The shown text of a cell; made: the cell as make() gave it, when at hand.
    QString text(int row, int col, const RptCell* made = nullptr) const;
    QString compute(int row, int col, const QString& formula) const;
    bool valid(int row, int col) const { return row >= 1 && col >= 1 && row <= rowCount() && col <= m_tmpl.colCount(); }

    RptSheet m_tmpl; // the template, its formulas mapped as the band's first copy has them
    const RptTable* m_main = nullptr;
    const RptTable* m_list = nullptr; // the band's list
    RptLists m_lists;
    const RptTable* m_detail = nullptr;
    QString m_listName;
    int m_b1 = 0, m_b2 = 0, m_h = 0, m_records = 0, m_extra = 0;
    std::vector<char> m_pageDependent; // per template cell
    mutable std::map<std::pair<int, int>, QString> m_computed; // formulas outside the band, computed once
    mutable std::vector<std::pair<int, int>> m_busy;            // formulas being computed
    mutable bool m_circle = false;
    // While every formula is computed first: the log lines, and the band cells already computed.
    bool m_firstPass = false;
    mutable std::vector<QString> m_failures;
    mutable std::vector<bool> m_bandSeen;
    mutable std::unordered_map<int, std::vector<RptCell>> m_rows;
};

} // namespace vrpt
