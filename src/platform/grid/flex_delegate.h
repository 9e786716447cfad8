#pragma once
// Paints the grid's cells (outline, pictures, sort sign) and opens the editor a cell's value list
// asks for, running the grid's edit events around it.
#include <QFontMetrics>
#include <QStyledItemDelegate>

namespace vgrid {

class FlexGrid;

// The text a cell of that width shows, and its alignment: a line too wide for the cell keeps its
// beginning and ends in "…" (a right-aligned number clipped at the cell's left edge would lose its
// leading digits and read as another number).
QString FitCellText(const QString& text, const QFontMetrics& fm, int width, int* flags);

class FlexDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit FlexDelegate(FlexGrid* grid);
    static constexpr int kIndent = 14; // px per outline level

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;
    // Left edge of a cell's text in the outline column (the node box lies just before it).
    int OutlineIndent(int row) const;

private:
    FlexGrid* m_grid;
};

} // namespace vgrid
