/*
 * Moves the row colours between the database table, a cache of two arrays and a colour grid.
 * InitSetting takes the rows and names from the table but the colours from the cache, so
 * InitGridColorDispFromDB has to run before it. PickGridColor repaints only the grid;
 * SaveColorSetting then reads the colours back from the cells and writes them to the table and the
 * cache. ResetColorSetting works on the cache and the grid and leaves the table as it is. The
 * preview background travels separately, as a property of the grid and the setting ObjBackColor9.
 */
#include "color_settings.h"

#include "app/main_window_link.h"
#include "app/session.h"
#include "app/soft_parm.h"
#include "core/error_log.h"
#include "core/ini_file.h"
#include "core/settings_store.h"
#include "platform/db/vollex11_conn.h"
#include "platform/grid/flex_grid.h"
#include "platform/grid/flex_types.h"

#include <QColorDialog>
#include <QRegularExpression>
#include <stdexcept>

// Both arrays hold zeros until they are loaded, and stay so when ColorObjID is 0, because the load
// then returns at once.
std::array<qint32, 21> gColorFore{};
std::array<qint32, 21> gColorBack{};

namespace {

const char* const kPreview = "PreviewBackColor";

// The colour table's name comes from the configuration; anything but a plain name is not read.
QString colorTable() {
    // An empty result means there is no usable table: readRows turns it into an exception, and
    // SaveColorSetting skips its rows. The name needs the check because it becomes part of the SQL
    // text.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return plain.match(gSoftParm.TableColor).hasMatch() ? gSoftParm.TableColor : QString();
}

// Returns an open recordset or throws, so callers loop over it without a null test, but they must
// call it inside a try block.
vdb::RecordsetPtr readRows() {
    const QString table = colorTable();
    if (table.isEmpty() || !gSession.DbConn) throw std::runtime_error("没有颜色表");
    vdb::RecordsetPtr rs = gSession.DbConn->OpenRecordsetP(
        QStringLiteral("Select * From %1 Where ObjID=? Order By OrderNo").arg(table), {gSoftParm.ColorObjID});
    if (!rs) throw std::runtime_error(gSession.DbConn->LastError().toStdString());
    return rs;
}

// The cache slot of a row ID; an ID outside -1 to 19 is an error.
size_t slotOf(const QVariant& id) {
    // ID -1 gives slot 0 and ID 19 gives slot 20, the last; ID 20 would give 21 and throws. Both
    // bounds must follow the size of the arrays.
    const long slot = id.toLongLong() + 1;
    if (slot < 0 || slot >= 21) throw std::out_of_range("颜色行的ID超出范围");
    return size_t(slot);
}

// Colours with the high bit set are negative as qint32: the default 0x80000005 is -2147483643.
// Reading 64 bits and narrowing gives the same colour whether the setting holds that number or
// 2147483653.
qint32 ObjBackColor9() {
    return qint32(
        mdlReg::GetRegSetting(QStringLiteral("ObjBackColor9"), mdlColor::kWindowBackground).toLongLong());
}

} // namespace

namespace mdlGridEx {

// Rows read before an error keep their new colours in the cache, while later slots keep what they
// had.
void InitGridColorDispFromDB() {
    if (gSoftParm.ColorObjID == 0) return;
    try {
        for (vdb::RecordsetPtr rs = readRows(); !rs->EOF_(); rs->MoveNext()) {
            const size_t slot = slotOf(rs->Value(QStringLiteral("ID")));
            gColorFore[slot] = qint32(rs->Value(QStringLiteral("ForeColor")).toLongLong());
            gColorBack[slot] = qint32(rs->Value(QStringLiteral("BackColor")).toLongLong());
        }
        // Slot 10 belongs to ID 9. The line follows the loop so that the user's setting wins over
        // the BackColor in the table; the row's ForeColor still comes from the table.
        gColorBack[10] = ObjBackColor9();
    } catch (const std::exception& e) {
        // The load stops at the first error, the user's row-9 colour included.
        mdlFile::WriteErrorLog(QStringLiteral("mdlGridEx"), QStringLiteral("InitGridColorDispFromDB"),
                               QString(), QString::fromUtf8(e.what()));
    }
}

} // namespace mdlGridEx

namespace mdlColor {

qint32 PreviewBackColor(const vgrid::FlexGrid& grid) {
    const QVariant v = grid.property(kPreview);
    return v.isValid() ? qint32(v.toLongLong()) : kWindowBackground;
}

// The number is kept beside the style sheet because the sheet holds only the resolved colour. A
// system colour such as 0x80000005 could not be read back from it.
void SetPreviewBackColor(vgrid::FlexGrid& grid, qint32 colour) {
    grid.setProperty(kPreview, qint64(colour));
    grid.setStyleSheet(
        QStringLiteral("QTableView{background:%1}").arg(vgrid::OleColorToQColor(quint32(colour)).name()));
}

void InitSetting(vgrid::FlexGrid& grid) {
    // Drops the data rows of an earlier call, so filling the grid again does not double them. With
    // ColorObjID 0 the grid stays at its fixed rows.
    grid.SetRows(grid.FixedRows());
    if (gSoftParm.ColorObjID == 0) return;
    try {
        for (vdb::RecordsetPtr rs = readRows(); !rs->EOF_(); rs->MoveNext()) {
            const QVariant id = rs->Value(QStringLiteral("ID"));
            // Checked before the row is added, so an ID out of range ends the load without leaving
            // a half-filled row behind.
            const size_t slot = slotOf(id);
            grid.AddItem(QString());
            const int r = grid.Rows() - 1;
            // The row carries its ID, which SaveColorSetting needs to find the table row and the
            // cache slot.
            grid.SetRowData(r, id.toLongLong());
            grid.SetRowOutlineLevel(r, rs->Value(QStringLiteral("RowOutlineLevel")).toInt());
            grid.SetTextMatrix(r, 1, rs->Value(QStringLiteral("Name1")).toString());
            grid.SetTextMatrix(r, 2, rs->Value(QStringLiteral("Name")).toString());
            // The two name cells are a sample of the row in its own colours. The swatches in
            // columns 3 and 4 show each colour as a cell background, the fore colour included.
            grid.SetCell(vgrid::CellSetting::ForeColor, r, 1, r, 2, qint64(gColorFore[slot]));
            grid.SetCell(vgrid::CellSetting::BackColor, r, 3, qint64(gColorFore[slot]));
            grid.SetCell(vgrid::CellSetting::BackColor, r, 1, r, 2, qint64(gColorBack[slot]));
            grid.SetCell(vgrid::CellSetting::BackColor, r, 4, qint64(gColorBack[slot]));
        }
    } catch (const std::exception& e) {
        mdlFile::WriteErrorLog(QStringLiteral("mdlColor"), QStringLiteral("InitSetting"),
                               QStringLiteral("ndParent"), QString::fromUtf8(e.what()));
    }
    // Stands after the catch block so that rows added before an error are marked as well.
    for (int r = grid.FixedRows(); r < grid.Rows(); ++r)
        grid.SetIsSubtotal(r, true);
}

bool SaveColorSetting(vgrid::FlexGrid& grid) {
    const QString table = colorTable();
    bool all = true;
    for (int r = grid.FixedRows(); r < grid.Rows() && gSession.DbConn && !table.isEmpty(); ++r) {
        const qint64 id = grid.RowData(r).toLongLong();
        // Column 1 is the source for both colours, not the swatches. PickGridColor must therefore
        // go on painting the name cells, or a picked colour would not be saved.
        const qint32 fore = qint32(grid.Cell(vgrid::CellSetting::ForeColor, r, 1).toLongLong());
        const qint32 back = qint32(grid.Cell(vgrid::CellSetting::BackColor, r, 1).toLongLong());
        // Each statement on its own: one that fails leaves the others.
        all = gSession.DbConn->ExecuteP(
                  QStringLiteral("Update %1 Set ForeColor =? Where ID=? And ObjID=?").arg(table),
                  {fore, id, gSoftParm.ColorObjID}) &&
              all;
        // The call stands to the left of "&& all" on purpose: the other way round, one failure
        // would keep every later statement from running.
        all = gSession.DbConn->ExecuteP(
                  QStringLiteral("Update %1 Set BackColor =? Where ID=? And ObjID=?").arg(table),
                  {back, id, gSoftParm.ColorObjID}) &&
              all;
        // The same range as in slotOf, but here an ID outside it only skips the cache instead of
        // ending the save.
        if (id + 1 >= 0 && id + 1 < 21) {
            gColorFore[size_t(id + 1)] = fore;
            gColorBack[size_t(id + 1)] = back;
        }
    }
    // InitGridColorDispFromDB puts this setting into slot 10 at its next run.
    mdlReg::SaveRegSetting(QStringLiteral("ObjBackColor9"), PreviewBackColor(grid));
    return all;
}

void ResetColorSetting(vgrid::FlexGrid& grid) {
    // Without the system ini file both default colours are 0, which is black as an OLE number.
    const qint32 fore =
        gSysIni
            ? qint32(
                  gSysIni->ReadStringEx(QStringLiteral("Color"), QStringLiteral("ForeColor"), 0).toLongLong())
            : 0;
    const qint32 back =
        gSysIni
            ? qint32(
                  gSysIni->ReadStringEx(QStringLiteral("Color"), QStringLiteral("BackColor"), 0).toLongLong())
            : 0;
    // Slots 1 to 11 are the IDs 0 to 10; slot 0 and slots 12 to 20 keep their colours.
    for (size_t slot = 1; slot <= 11; ++slot) {
        gColorFore[slot] = fore;
        gColorBack[slot] = back;
    }
    SetPreviewBackColor(grid, kWindowBackground);
    for (int r = grid.FixedRows(); r < grid.Rows(); ++r)
        grid.SetCell(vgrid::CellSetting::ForeColor, r, 1, r, 2, qint64(0));
}

// Returns a reference to the one stored function, so assigning to the result replaces the dialog
// for the calls that follow.
std::function<std::optional<QColor>(const QColor&, const QString&)>& ColorDialog() {
    static std::function<std::optional<QColor>(const QColor&, const QString&)> dialog;
    return dialog;
}

// The optional keeps a cancelled dialog apart from black, whose OLE number is 0. QColorDialog
// reports a cancel as an invalid colour.
std::optional<qint32> AskColor(const QColor& start, const QString& title) {
    std::optional<QColor> picked;
    if (ColorDialog()) {
        picked = ColorDialog()(start, title);
    } else {
        const QColor c = QColorDialog::getColor(start, mdlMainWnd::Owner(), title);
        if (c.isValid()) picked = c;
    }
    if (!picked) return std::nullopt;
    return qint32(vgrid::QColorToOleColor(*picked));
}

// The dialog starts from the background of the clicked cell, which for a swatch is its present
// colour. Any column but "ForeColor" is treated as the back colour.
bool PickGridColor(vgrid::FlexGrid& grid, int row, int col, qint32& chosen) {
    const int f = grid.ColIndex(QStringLiteral("ForeColor"));
    const QColor start =
        vgrid::OleColorToQColor(quint32(grid.Cell(vgrid::CellSetting::BackColor, row, col).toLongLong()));
    const QString title = col == f ? QStringLiteral("字体颜色") : QStringLiteral("背景颜色");
    const std::optional<qint32> picked = AskColor(start, title);
    if (!picked) return false;
    chosen = *picked;
    // The sample cells and the swatch are painted together so that they agree. The table and the
    // cache keep the old colour until SaveColorSetting runs.
    grid.SetCell(col == f ? vgrid::CellSetting::ForeColor : vgrid::CellSetting::BackColor, row, 1, row, 2,
                 qint64(chosen));
    grid.SetCell(vgrid::CellSetting::BackColor, row, col, qint64(chosen));
    return true;
}

} // namespace mdlColor
