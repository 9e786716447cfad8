#pragma once
// Codes of the grid control as its callers write them, and the interface of a virtual data source.
#include <QColor>
#include <QString>
#include <QVariant>
#include <functional>

class QKeyEvent;

namespace vgrid {

// Numbered settings of Cell().
namespace CellSetting {
constexpr int Text = 0, Alignment = 2, Picture = 3, PictureAlignment = 4, Checked = 5, BackColor = 6,
              ForeColor = 7, FontSize = 12, FontBold = 13, FontItalic = 14, FontUnderline = 15, Value = 18,
              TextDisplay = 19, Data = 20;
}

namespace DataType {
constexpr int Auto = 0, Short = 2, Long = 3, Single = 4, Double = 5, Currency = 6, Date = 7, String = 8,
              Boolean = 11;
bool IsNumeric(int type);
} // namespace DataType

// Alignment codes: column (left/centre/right) * 3 + row (top/centre/bottom); 9 = general.
namespace Align {
constexpr int LeftTop = 0, LeftCenter = 1, LeftBottom = 2, CenterTop = 3, CenterCenter = 4, CenterBottom = 5,
              RightTop = 6, RightCenter = 7, RightBottom = 8, General = 9;
Qt::Alignment ToQt(int code, bool numeric);
} // namespace Align

namespace MergeMode {
constexpr int Never = 0, Free = 1, RestrictRows = 2, RestrictColumns = 3, RestrictAll = 4, FixedOnly = 5;
}

namespace SelMode {
constexpr int Free = 0, ByRow = 1, ByColumn = 2, ListBox = 3;
}

namespace Collapse {
constexpr int Expanded = 0, Subtotal = 1, Collapsed = 2;
}

constexpr int ErrBadIndex = 381;

// OLE colour (BGR; high bit = system colour index) to a Qt colour.
QColor OleColorToQColor(quint32 ole);
quint32 QColorToOleColor(const QColor& c);

// Rows of a virtual grid: asked for only the rows being shown. Rows are numbered from 0 (the first
// row below the fixed rows); columns are the grid's own numbers, fixed columns included.
// A source may learn its rows later (from another thread): it then tells the grid, on the grid's
// thread, through the two notifications the grid installs.
class FlexDataSource {
public:
    virtual ~FlexDataSource() = default;
    virtual int RowCount() const = 0;
    virtual QString CellText(int row, int col) const = 0;
    // The value behind a cell as it came (number, date, text); the text when the source keeps none.
    virtual QVariant CellValue(int row, int col) const { return CellText(row, col); }
    // Accepts an edited value; false leaves the value to the grid's own overlay.
    virtual bool SetCellText(int row, int col, const QString& text) {
        Q_UNUSED(row);
        Q_UNUSED(col);
        Q_UNUSED(text);
        return false;
    }
    virtual QVariant RowData(int row) const {
        Q_UNUSED(row);
        return {};
    }

    // Installed by the grid while the source is shown: the row count changed, rows first..last
    // (inclusive) got their values.
    std::function<void()> onRowCountChanged;
    std::function<void(int first, int last)> onRowsChanged;
};

// Key codes as the program's handlers know them (Windows virtual keys), and the shift state
// (1 Shift, 2 Ctrl, 4 Alt).
int VirtualKey(const QKeyEvent* e);
int ShiftState(Qt::KeyboardModifiers m);

} // namespace vgrid
