#pragma once
// Storage of a FlexGrid: every row and column of the grid (fixed ones included) with their
// settings. In virtual mode the data rows come from a FlexDataSource and are not stored, and the
// views see the fixed rows and a window of the source's rows only (row numbers of the views then
// differ from the grid's: ViewRow / GridRow / CellIndex translate).
#include "platform/grid/cell_format.h"
#include "platform/grid/flex_types.h"

#include <QAbstractTableModel>
#include <QHash>
#include <memory>
#include <optional>
#include <vector>

namespace vgrid {

class FlexModel : public QAbstractTableModel {
    Q_OBJECT
public:
    struct CellExtra {
        std::optional<quint32> back, fore;
        std::optional<double> fontSize;
        std::optional<bool> bold, italic, underline;
        QVariant picture;
        int pictureAlign = Align::LeftCenter;
        QVariant data;
        int alignment = -1;
    };
    struct Cell {
        QString text;
        std::unique_ptr<CellExtra> x;
        Cell() = default;
        Cell(const Cell& o) : text(o.text), x(o.x ? std::make_unique<CellExtra>(*o.x) : nullptr) {}
        Cell(Cell&&) noexcept = default;
        Cell& operator=(const Cell& o) {
            text = o.text;
            x = o.x ? std::make_unique<CellExtra>(*o.x) : nullptr;
            return *this;
        }
        Cell& operator=(Cell&&) noexcept = default;
        CellExtra& extra() {
            if (!x) x = std::make_unique<CellExtra>();
            return *x;
        }
    };
    struct Row {
        std::vector<Cell> cells;
        QVariant data;
        int height = -1; // twips, -1 = default
        int level = 0;
        bool hidden = false;        // RowHidden
        bool outlineHidden = false; // under a collapsed node
        bool subtotal = false;
        bool collapsed = false;
    };
    struct Col {
        QString key;
        int width = -1; // twips, -1 = default
        bool hidden = false;
        int dataType = DataType::Auto;
        QString format;
        int alignment = Align::General;
        int fixedAlignment = -1; // -1 = as the column
        QString comboList;
        ComboList parsedList;
        bool merge = false;
    };

    explicit FlexModel(QObject* parent = nullptr);
    ~FlexModel() override;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // Structure. Rows counts the grid's rows (in virtual mode every row of the source).
    int Rows() const { return int(m_rows.size()) + (m_source ? m_sourceRows : 0); }
    int Cols() const { return int(m_cols.size()); }
    int fixedRows = 1, fixedCols = 1;
    void SetRowCount(int n);
    void SetColCount(int n);
    void InsertRow(int at);
    // Rows made apart, inserted at `at` in one step (their cells are sized to the columns here).
    void InsertRows(int at, std::vector<Row> rows);
    void RemoveRow(int r);
    void RemoveRows(int first, int count);
    void MoveRow(int from, int to);
    void MoveRows(int from, int count, int to);
    void MoveCol(int from, int to);
    // Stable sort of the data rows by one column; numbers and dates compare by value.
    void SortRows(int col, bool ascending);
    void SetSource(std::shared_ptr<FlexDataSource> source);
    FlexDataSource* Source() const { return m_source.get(); }
    std::shared_ptr<FlexDataSource> SourcePtr() const { return m_source; }
    bool IsVirtualRow(int r) const { return m_source && r >= fixedRows; }
    // The source's row count changed (it learns its rows later): the grid's row count follows at
    // once, the views' window only where it reaches past the new end.
    void SourceRowCountChanged();

    // The window of a virtual grid: the source rows from `top` on, at most `capacity` of them, follow
    // the fixed rows in the views. A moved window tells the views its rows changed.
    void SetWindow(int top, int capacity);
    int WindowTop() const { return m_winTop; }
    int WindowRows() const { return m_winRows; }
    int SourceRows() const { return m_source ? m_sourceRows : 0; }
    // A grid row's row in the views (-1 outside the window) and back.
    int ViewRow(int r) const;
    int GridRow(int viewRow) const;
    QModelIndex CellIndex(int r, int c) const; // invalid outside the window

    // Cells. Virtual rows give a temporary cell with their text only.
    QString Text(int r, int c) const;
    // The typed value of a virtual row's cell (as the source keeps it), else the text.
    QVariant Value(int r, int c) const;
    void SetText(int r, int c, QString text, bool notify = true); // moved into the cell
    const Cell* CellAt(int r, int c) const; // null for a virtual row
    Cell* MutableCell(int r, int c);        // null for a virtual row
    void CellChanged(int r1, int c1, int r2, int c2);

    Row* RowAt(int r); // null for a virtual row
    const Row* RowAt(int r) const;
    Col& ColAt(int c) { return m_cols[size_t(c)]; }
    const Col& ColAt(int c) const { return m_cols[size_t(c)]; }
    QVariant RowData(int r) const;

    // Raw text read as a Boolean cell (True / non-zero).
    static bool IsTrue(const QString& text);
    QString DisplayText(int r, int c) const;
    bool IsBooleanCell(int r, int c) const;

    // Sort sign shown in the header: column and order (0 none).
    int sortCol = -1;
    bool sortAscending = true;
    // Changes with the columns' number, order and keys, to a value no other layout of any grid had:
    // the grid's key look-up, and plans of columns made from it, are kept while it stays.
    quint64 colGeneration = NextColGeneration();
    static quint64 NextColGeneration();

signals:
    void SourceRowsChanged(); // the grid's row count changed with the source's

private:
    std::vector<Row> m_rows;
    std::vector<Col> m_cols;
    std::shared_ptr<FlexDataSource> m_source;
    int m_sourceRows = 0;
    int m_winTop = 0, m_winRows = 0, m_winCapacity = 64;
    QHash<quint64, QString> m_virtualEdits;

    static quint64 Key(int r, int c) { return (quint64(quint32(r)) << 32) | quint32(c); }
    Row NewRow() const;
    void unhook();
    void placeWindow(int top, int rows);
    void rowsChanged(int r1, int c1, int r2, int c2); // grid rows, told in the views' rows
};

} // namespace vgrid
