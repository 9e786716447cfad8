#pragma once
// Outline nodes of a FlexGrid: a node is a row; its subtree runs to the next node row of its
// level or above. Codes are the grid's own (relations and move codes below).
#include <QString>
#include <vector>

namespace vgrid {

class FlexGrid;

namespace NodeRel {
constexpr int Root = 0, Parent = 1, FirstChild = 2, LastChild = 3, FirstSibling = 4, LastSibling = 5,
              NextSibling = 6, PreviousSibling = 7;
}
namespace NodeMove {
constexpr int Up = 2, Down = 3, First = 4, Last = 5;
}

class FlexNode {
public:
    FlexNode() = default;
    FlexNode(FlexGrid* grid, int row) : m_grid(grid), m_row(row) {}
    bool IsNothing() const { return !m_grid || m_row < 0; }
    int Row() const { return m_row; }
    int Level() const;
    int Children() const; // direct child nodes
    // A related node; IsNothing() when there is none.
    FlexNode GetNode(int relation) const;
    // Inserts a node row (IsSubtotal, text in the outline column) and returns it.
    FlexNode AddNode(int relation, const QString& text);
    // Moves the node with its subtree among its siblings; false when it cannot move.
    bool Move(int code);

private:
    FlexGrid* m_grid = nullptr;
    int m_row = -1;
    int end() const; // one past the subtree
    int parentRow() const;
    std::vector<int> siblings() const; // rows of the parent's direct children (or the top level)
};

} // namespace vgrid
