#pragma once
// The product's colour rows (the table SoftParm.TableColor, rows of SoftParm.ColorObjID): cached
// when an account set opens, and shown, picked, saved and reset in a colour grid.
#include <QColor>
#include <QString>
#include <array>
#include <functional>
#include <optional>

namespace vgrid {
class FlexGrid;
}

// The colour cache: the row with ID n in slot n + 1 (IDs -1 to 19); colours as OLE numbers.
extern std::array<qint32, 21> gColorFore;
extern std::array<qint32, 21> gColorBack;

namespace mdlGridEx {

// Fills the cache from the colour table, and slot 10 from the user's setting ObjBackColor9.
void InitGridColorDispFromDB();

} // namespace mdlGridEx

namespace mdlColor {

// The system colour of window backgrounds, the default of ObjBackColor9.
constexpr qint32 kWindowBackground = qint32(0x80000005u);

// The grid's preview background colour (an OLE number), kept as a property of the grid.
qint32 PreviewBackColor(const vgrid::FlexGrid& grid);
void SetPreviewBackColor(vgrid::FlexGrid& grid, qint32 colour);

// Columns: 1 Name1, 2 Name, 3 the fore-colour swatch (key "ForeColor"), 4 the back-colour swatch.
void InitSetting(vgrid::FlexGrid& grid);
// False when a row's statement failed (the others are still written).
bool SaveColorSetting(vgrid::FlexGrid& grid);
void ResetColorSetting(vgrid::FlexGrid& grid);
// Lets the user pick the colour of a swatch cell; false (nothing changed) when cancelled.
bool PickGridColor(vgrid::FlexGrid& grid, int row, int col, qint32& chosen);

// Asks for a colour through the colour dialog: an OLE number, none when cancelled.
std::optional<qint32> AskColor(const QColor& start, const QString& title);

// The colour dialog (start colour, title); tests replace it. Empty: QColorDialog.
std::function<std::optional<QColor>(const QColor& start, const QString& title)>& ColorDialog();

} // namespace mdlColor
