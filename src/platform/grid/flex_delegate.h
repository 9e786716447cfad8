#pragma once
// Paints the grid's cells (outline, pictures, sort sign) and opens the editor a cell's value list
// asks for, running the grid's edit events around it.
#include <QFont>
#include <QFontMetrics>
#include <QHash>
#include <QStyledItemDelegate>

namespace vgrid {

class FlexGrid;

// The text a cell of that width shows, and its alignment: a line too wide for the cell keeps its
// beginning and ends in "…" (a right-aligned number clipped at the cell's left edge would lose its
// leading digits and read as another number).
QString FitCellText(const QString& text, const QFontMetrics& fm, int width, int* flags);

// Whether a line surely fits a width without laying it out: the sum of its characters' own
// advances, each rounded up and given a pixel for what may come between two of them, for the
// characters whose shapes do not change with their neighbours (Latin, digits, Han and its
// punctuation). Measuring every cell's text cost as much as drawing it; most cells' texts fit.
class CellTextFit {
public:
    bool SurelyFits(const QString& text, const QFont& font, int width);

private:
    QFont m_font;
    bool m_known = false;
    QHash<char16_t, int> m_advance;
};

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
    // Off: every cell's text measured and its item panel drawn, the long way the shortcuts stand for
    // (to compare the two).
    static void SetPaintShortcuts(bool on);

protected:
    bool eventFilter(QObject* object, QEvent* event) override;

private:
    bool drawsNothing(const QStyleOptionViewItem& opt, QStyle* style) const;

    FlexGrid* m_grid;
    mutable CellTextFit m_fit;
    mutable QHash<QByteArray, bool> m_blank; // per look: the style's item panel draws nothing
};

} // namespace vgrid
