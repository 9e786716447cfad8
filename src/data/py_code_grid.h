/*
 * Adapts a FlexGrid to the PYCodeGrid interface by passing each call straight on, so code written
 * against that interface reads and writes the live grid.
 */
#pragma once
// A grid control's rows as the pinyin-code maker (mdlSystem::MakePYCode) walks them.
#include "data/data_scope.h"
#include "platform/grid/flex_grid.h"

namespace mdlSystem {

class FlexPYCodeGrid : public PYCodeGrid {
public:
    explicit FlexPYCodeGrid(vgrid::FlexGrid* g) : m_g(g) {}
    int Rows() const override { return m_g->Rows(); }
    int FixedRows() const override { return m_g->FixedRows(); }
    int ColIndex(const QString& key) const override { return m_g->ColIndex(key); }
    QString TextMatrix(int row, int col) const override { return m_g->TextMatrix(row, col); }
    void SetTextMatrix(int row, int col, const QString& text) override { m_g->SetTextMatrix(row, col, text); }

private:
    // Borrowed and used unchecked: it must be non-null and outlive this adapter.
    vgrid::FlexGrid* m_g;
};

} // namespace mdlSystem
