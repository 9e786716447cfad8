// The record input window's buttons inside page cells (user lists from the operator picker, check
// lists from the execution dialog), the link cells of its field grids, lines taken from a related
// bill, and groups picked in a list window's group tree.
#include "dlg_input_ex.h"

#include "core/error_block.h"
#include "core/msg_box.h"
#include "data/grid_load.h"
#include "data/grid_oper_cols.h"
#include "data/grid_order.h"
#include "data/grid_write.h"
#include "data/tree_index.h"
#include "data/type_lists.h"
#include "forms/control_item.h"
#include "forms/control_items.h"
#include "forms/field_values.h"
#include "platform/db/db_error.h"
#include "platform/db/recordset.h"
#include "platform/db/vollex11_conn.h"
#include "platform/grid/flex_grid.h"
#include "records/approval/dlg_exec.h"
#include "records/approval/doc_flow.h"
#include "records/pickers/doc_pickers.h"
#include "records/records_links.h"

#include <QApplication>
#include <QGuiApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <QStyleOptionButton>
#include <functional>

namespace {

// The button's hit zone, measured from the cell's right edge.
constexpr int kCellButtonPx = 18;

bool cellBtnUserListKey(const QString& key) {
    return key == QLatin1String("userlistsee") || key == QLatin1String("authmanlist") ||
           key == QLatin1String("userlistperm");
}

// The "…" button drawn into a cell, raised or pressed.
QIcon cellBtnPicture(bool pressed) {
    QPixmap pix(kCellButtonPx, kCellButtonPx - 2);
    pix.fill(Qt::transparent);
    QPainter p(&pix);
    QStyleOptionButton opt;
    opt.rect = pix.rect();
    opt.state = QStyle::State_Enabled | (pressed ? QStyle::State_Sunken : QStyle::State_Raised);
    opt.text = QStringLiteral("…");
    QApplication::style()->drawControl(QStyle::CE_PushButton, &opt, &p);
    return QIcon(pix);
}

void cellBtnShow(vgrid::FlexGrid* grid, int row, int col, const QVariant& picture) {
    vdb::SkipFailure([&] {
        grid->SetCell(vgrid::CellSetting::Picture, row, col, picture);
        grid->SetCell(vgrid::CellSetting::PictureAlignment, row, col, vgrid::Align::RightCenter);
    });
}

// Enter in the barcode box runs the scan and goes no further: the window's default button must not
// take a scanner's Enter for a click.
class CellBtnBarcodeEnter : public QObject {
public:
    CellBtnBarcodeEnter(QObject* parent, std::function<void()> run)
        : QObject(parent), m_run(std::move(run)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() != QEvent::KeyPress) return QObject::eventFilter(watched, e);
        const int key = static_cast<QKeyEvent*>(e)->key();
        if (key != Qt::Key_Return && key != Qt::Key_Enter) return false;
        m_run();
        return true;
    }

private:
    std::function<void()> m_run;
};

} // namespace

void dlgInputEx::setupPageButtons() {
    connect(grdPage.made(), &vgrid::FlexGrid::BeforeMouseDown, this,
            [this](int button, int shift, int x, int y, bool& cancel) {
                grdPage_BeforeMouseDown(button, shift, x, y, cancel);
            });
    QLineEdit* barcode = txtBarCode.made();
    barcode->installEventFilter(new CellBtnBarcodeEnter(barcode, [this] { ProcBarCode(); }));
}

vgrid::FlexGrid* dlgInputEx::fieldGrid(int index) {
    for (auto* grid : frameParent->findChildren<vgrid::FlexGrid*>(QStringLiteral("GridMain")))
        if (grid->property("Index").toInt() == index) return grid;
    auto* grid = new vgrid::FlexGrid(frameParent);
    grid->setObjectName(QStringLiteral("GridMain"));
    grid->setProperty("Index", index);
    grid->hide();
    connect(grid, &vgrid::FlexGrid::BeforeMouseDown, this,
            [this, index](int button, int shift, int x, int y, bool& cancel) {
                GridMain_BeforeMouseDown(index, button, shift, x, y, cancel);
            });
    // The right button opens the grid's context menu.
    connect(grid, &vgrid::FlexGrid::MouseDown, this, [this, index](int button, int, int, int) {
        if (button == 2) ShowPopupMenu(3, index);
    });
    return grid;
}

bool dlgInputEx::IsKeyDown(int key) {
    const Qt::KeyboardModifiers held = QGuiApplication::queryKeyboardModifiers();
    switch (key) {
    case 16:
        return held & Qt::ShiftModifier;
    case 17:
        return held & Qt::ControlModifier;
    case 18:
        return held & Qt::AltModifier;
    default:
        return false;
    }
}

void dlgInputEx::grdPage_BeforeMouseDown(int button, int shift, int x, int y, bool& cancel) {
    Q_UNUSED(shift);
    Q_UNUSED(y);
    Q_UNUSED(cancel); // the grid goes on with its own handling of the click
    if (button != 1 || !grdPage) return;
    ErrorBlock(this, "grdPage_BeforeMouseDown", {}, [&] {
        const int row = grdPage->MouseRow(), col = grdPage->MouseCol();
        // The button shown in another cell goes: one cell shows it at a time.
        const QPoint shown = grdPage->property("cellButtonAt").toPoint();
        if (!shown.isNull() && shown != QPoint(col, row) && shown.y() < grdPage->Rows() &&
            shown.x() < grdPage->Cols())
            cellBtnShow(grdPage, shown.y(), shown.x(), QVariant());
        grdPage->setProperty("cellButtonAt", QPoint());
        if (row < grdPage->FixedRows() || row >= grdPage->Rows() || col < 0) return;
        const QString key = grdPage->ColKey(col).toLower();
        if (!cellBtnUserListKey(key) && key != QLatin1String("execcont")) return;
        grdPage->setProperty("cellButtonAt", QPoint(col, row));
        mstrCurField = key;
        grdPage->SetRow(row);
        cellBtnShow(grdPage, row, col, QVariant::fromValue(cellBtnPicture(false)));
        // Left of the button the click only shows it.
        if (grdPage->CellRect(row, col).right() - grdPage->TwipsToPx(x) > kCellButtonPx) return;
        cellBtnShow(grdPage, row, col, QVariant::fromValue(cellBtnPicture(true)));
        runPageCellButton(row, col, key);
        cellBtnShow(grdPage, row, col, QVariant());
    });
}

void dlgInputEx::runPageCellButton(int row, int col, const QString& key) {
    PickTargetScope target(*this, 1);
    if (cellBtnUserListKey(key)) {
        // Each user picked comes back through SetControlText into the cell.
        mdlDoc::ShowSelUser(this, 1);
        return;
    }
    dlgExec dlg(this);
    dlg.Init(0, grdPage->TextMatrix(row, col));
    if (const auto& run = mdlLinks::Records().runModal)
        run(dlg);
    else
        dlg.exec();
    if (dlg.mRet != 1) return;
    grdPage->SetTextMatrix(row, col, dlg.mObjRet.value(QStringLiteral("JsonGrid")));
    // A page without the result columns stops here (a bad index is raised and logged).
    grdPage->SetTextMatrix(row, grdPage->ColIndex(QStringLiteral("Result")),
                           dlg.mObjRet.value(QStringLiteral("Result")));
    grdPage->SetTextMatrix(row, grdPage->ColIndex(QStringLiteral("NoPass")),
                           dlg.mObjRet.value(QStringLiteral("NoPass")));
}

void dlgInputEx::GridMain_BeforeMouseDown(int index, int button, int shift, int x, int y, bool& cancel) {
    Q_UNUSED(shift);
    Q_UNUSED(x);
    Q_UNUSED(y);
    if (button != 1 || !mCtrlItems) return;
    vgrid::FlexGrid* grid = nullptr;
    vdb::SkipFailure([&] { grid = mCtrlItems->Grid(index); });
    if (!grid) return;
    const int row = grid->MouseRow(), col = grid->MouseCol();
    if (row < 0 || col < 0 || row >= grid->Rows() || col >= grid->Cols()) return;
    // A click on a cell is this handler's alone: it makes the row current and runs a link.
    cancel = true;
    vdb::SkipFailure([&] {
        grid->ShowCell(row, col);
        grid->SetRow(row);
    });
    const QString key = grid->ColKey(col).toLower();
    if (!mdlGridEx::IsOperColKey(key) ||
        grid->Cell(vgrid::CellSetting::Data, row, col).toString() != QLatin1String(mdlGridEx::kLinkData))
        return;
    vdb::SkipFailure([&] {
        if (key == QLatin1String("delete")) {
            // The clicked row goes, with the others selected beside it.
            if (!grid->IsSelected(row)) grid->Select(row, grid->FixedCols());
            mdlGridEx::GridDelSelRows(grid);
        } else if (key == QLatin1String("moveup") || key == QLatin1String("movedown")) {
            // The grid only: the lines reach the table with the record's save.
            vdb::Vollex11Conn* conn = accountConn();
            if (!conn) return;
            mdlGridEx::ProcGridMove(
                grid, key == QLatin1String("moveup") ? mdlGridEx::MoveType::Up : mdlGridEx::MoveType::Down,
                false, *conn, QString());
        }
    });
}

bool dlgInputEx::InsertRelOrderInfo(vgrid::FlexGrid* grdSrc) {
    if (!grdSrc || !grdPage) return false;
    // The picked data rows (a selected heading row is no bill row).
    std::vector<int> picked;
    for (int i = 0; i < grdSrc->SelectedRows(); ++i)
        if (const int r = grdSrc->SelectedRow(i); r >= grdSrc->FixedRows()) picked.push_back(r);
    if (picked.empty()) return false;
    bool imported = false;
    ErrorBlock(this, "InsertRelOrderInfo", {}, [&] {
        std::vector<std::pair<int, int>> columns; // source, page
        for (int c = grdSrc->FixedCols(); c < grdSrc->Cols(); ++c) {
            const QString key = grdSrc->ColKey(c);
            const int to = key.isEmpty() ? -1 : grdPage->ColIndex(key);
            if (to >= grdPage->FixedCols()) columns.emplace_back(c, to);
        }
        const int srcID = grdSrc->ColIndex(QStringLiteral("ID"));
        const int pageID = grdPage->ColIndex(QStringLiteral("ID"));
        const int relID = grdPage->ColIndex(QStringLiteral("RelID"));
        mdlGridEx::MaterializeVirtualRows(grdPage);
        for (auto it = picked.rbegin(); it != picked.rend(); ++it) {
            grdPage->SetRows(grdPage->Rows() + 1);
            const int row = grdPage->Rows() - 1;
            for (const auto& [from, to] : columns)
                grdPage->SetTextMatrix(row, to, grdSrc->TextMatrix(*it, from));
            if (pageID >= 0) grdPage->SetTextMatrix(row, pageID, QStringLiteral("0"));
            // A source without IDs links nothing, rather than repeating another line's source.
            if (relID >= 0)
                grdPage->SetTextMatrix(row, relID,
                                       srcID < 0 ? QString()
                                                 : QString::number(qlonglong(
                                                       mdlControl::VbVal(grdSrc->TextMatrix(*it, srcID)))));
        }
        MsgBox(QStringLiteral("成功导入") + QString::number(picked.size()) + QStringLiteral("条记录!"),
               vbInformation);
        imported = true;
    });
    return imported;
}

void dlgInputEx::SetSelGroup(qint64 id, const QString& name, const QString& table) {
    if (mlngPickTarget > 0) AppendPickedName(mlngPickTarget, name);
    if (!mCtrlItems) return;
    ControlItem* item = nullptr;
    vdb::SkipFailure([&] { item = mCtrlItems->GetItem(mstrCurField); });
    if (!item) return;
    const QString field = mstrCurField.toLower();
    vdb::SkipFailure([&] {
        if (field == QLatin1String("usedepartment")) {
            // The group record's own name, which may differ from the tree's text.
            if (!mdlSystem::IsPlainName(table)) return;
            auto rs = mdlJxc::OpenRsByID(int(id), accountConn(), table);
            if (rs && !rs->EOF_()) item->SetText(mdlControl::ValueText(rs->Value(QStringLiteral("Name"))));
        } else if (cellBtnUserListKey(field)) {
            // Unchanged when the list's text holds the name already, also inside a longer name.
            const QString text = item->Text();
            if (!text.contains(name)) item->SetText(text.isEmpty() ? name : text + QLatin1Char(',') + name);
        } else {
            item->SetText(name);
        }
    });
}
