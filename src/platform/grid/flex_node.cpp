#include "platform/grid/flex_node.h"

#include "platform/grid/flex_grid.h"

#include <algorithm>
#include <climits>

namespace vgrid {

int FlexNode::Level() const {
    return m_grid->RowOutlineLevel(m_row);
}

int FlexNode::end() const {
    return m_grid->NodeEnd(m_row);
}

namespace {
int ParentRow(const FlexGrid* g, int row) {
    const int level = g->RowOutlineLevel(row);
    for (int r = row - 1; r >= g->FixedRows(); --r)
        if (g->IsSubtotal(r) && g->RowOutlineLevel(r) < level) return r;
    return -1;
}

// Direct child nodes in rows from..to-1: those with no shallower node before them.
std::vector<int> DirectNodes(const FlexGrid* g, int from, int to) {
    std::vector<int> out;
    int minLevel = INT_MAX;
    for (int r = from; r < to; ++r) {
        if (!g->IsSubtotal(r)) continue;
        const int l = g->RowOutlineLevel(r);
        if (l <= minLevel) {
            out.push_back(r);
            minLevel = l;
        }
    }
    return out;
}
} // namespace

int FlexNode::parentRow() const {
    return ParentRow(m_grid, m_row);
}

std::vector<int> FlexNode::siblings() const {
    const int p = parentRow();
    if (p >= 0) return DirectNodes(m_grid, p + 1, m_grid->NodeEnd(p));
    std::vector<int> top;
    const int level = Level();
    for (int r = m_grid->FixedRows(); r < m_grid->Rows(); ++r)
        if (r == m_row ||
            (m_grid->IsSubtotal(r) && m_grid->RowOutlineLevel(r) == level && ParentRow(m_grid, r) < 0))
            top.push_back(r);
    return top;
}

int FlexNode::Children() const {
    if (IsNothing()) return 0;
    return int(DirectNodes(m_grid, m_row + 1, end()).size());
}

FlexNode FlexNode::GetNode(int relation) const {
    if (IsNothing()) return {};
    switch (relation) {
    case NodeRel::Root: {
        FlexNode n = *this;
        for (FlexNode p = n.GetNode(NodeRel::Parent); !p.IsNothing(); p = p.GetNode(NodeRel::Parent))
            n = p;
        return n;
    }
    case NodeRel::Parent: {
        const int p = parentRow();
        return p >= 0 ? FlexNode(m_grid, p) : FlexNode();
    }
    case NodeRel::FirstChild:
    case NodeRel::LastChild: {
        const std::vector<int> kids = DirectNodes(m_grid, m_row + 1, end());
        if (kids.empty()) return {};
        return FlexNode(m_grid, relation == NodeRel::FirstChild ? kids.front() : kids.back());
    }
    default: {
        const std::vector<int> sib = siblings();
        const auto it = std::find(sib.begin(), sib.end(), m_row);
        if (it == sib.end()) return {};
        switch (relation) {
        case NodeRel::FirstSibling:
            return FlexNode(m_grid, sib.front());
        case NodeRel::LastSibling:
            return FlexNode(m_grid, sib.back());
        case NodeRel::NextSibling:
            return it + 1 != sib.end() ? FlexNode(m_grid, *(it + 1)) : FlexNode();
        case NodeRel::PreviousSibling:
            return it != sib.begin() ? FlexNode(m_grid, *(it - 1)) : FlexNode();
        default:
            return {};
        }
    }
    }
}

FlexNode FlexNode::AddNode(int relation, const QString& text) {
    if (IsNothing()) return {};
    const int level = Level();
    int at = -1, newLevel = level;
    switch (relation) {
    case NodeRel::FirstChild:
        at = m_row + 1, newLevel = level + 1;
        break;
    case NodeRel::LastChild:
        at = end(), newLevel = level + 1;
        break;
    case NodeRel::NextSibling:
    case NodeRel::LastSibling: {
        const FlexNode anchor = relation == NodeRel::NextSibling ? *this : GetNode(NodeRel::LastSibling);
        at = anchor.end();
        break;
    }
    case NodeRel::PreviousSibling:
        at = m_row;
        break;
    case NodeRel::FirstSibling:
        at = GetNode(NodeRel::FirstSibling).Row();
        break;
    default:
        return {};
    }
    m_grid->AddItem(QString(), at);
    m_grid->SetIsSubtotal(at, true);
    m_grid->SetRowOutlineLevel(at, newLevel);
    if (!text.isEmpty() && m_grid->OutlineCol() < m_grid->Cols())
        m_grid->SetTextMatrix(at, m_grid->OutlineCol(), text);
    if (at <= m_row) ++m_row;
    return FlexNode(m_grid, at);
}

bool FlexNode::Move(int code) {
    if (IsNothing()) return false;
    FlexNode target;
    switch (code) {
    case NodeMove::Up:
        target = GetNode(NodeRel::PreviousSibling);
        break;
    case NodeMove::Down:
        target = GetNode(NodeRel::NextSibling);
        break;
    case NodeMove::First:
        target = GetNode(NodeRel::FirstSibling);
        break;
    case NodeMove::Last:
        target = GetNode(NodeRel::LastSibling);
        break;
    default:
        return false;
    }
    if (target.IsNothing() || target.Row() == m_row) return false;
    const int count = end() - m_row;
    int to;
    if (target.Row() < m_row)
        to = target.Row();
    else
        to = target.end() - count; // after the target's subtree
    m_grid->MoveRows(m_row, count, to);
    m_row = to;
    return true;
}

} // namespace vgrid
