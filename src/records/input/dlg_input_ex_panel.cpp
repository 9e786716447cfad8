// The record input window's own controls around the field panel: the code-check switch, the report
// file, copy-add, the card button, and the commands of its grids' context menus.
#include "dlg_input_ex.h"

#include "core/error_block.h"
#include "core/msg_box.h"
#include "data/dlg_grid_set.h"
#include "data/grid_write.h"
#include "data/material_line.h"
#include "forms/control_item.h"
#include "forms/control_items.h"
#include "forms/field_widgets.h"
#include "platform/cmdbars/transient_menu.h"
#include "platform/db/db_error.h"
#include "platform/grid/flex_grid.h"
#include "records/records_links.h"
#include "save_steps.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QMenu>
#include <QPushButton>

void dlgInputEx::connectFieldPanel() {
    connect(chkCheckCode, &QCheckBox::toggled, this, [this] { chkCheckCode_Click(); });
    connect(cmbFile, &QComboBox::currentTextChanged, this, [this] { cmbFile_Click(); });
    connect(cmdAddLike, &QPushButton::clicked, this, [this] { cmdAddLike_Click(); });
    connect(cmdReadCard, &QPushButton::clicked, this, [this] { cmdReadCard_Click(); });
    // The page grid's and the approval history's context menus come with them (makePropPage,
    // makeAuthPanel).
}

void dlgInputEx::BuildPopupMenu(QMenu& menu, int mode, int index) {
    ErrorBlock("mdlPublic", "ShowPopupMenu", {}, [&] {
        auto item = [&](const QString& caption, long id) {
            QAction* a = menu.addAction(caption);
            a->setData(qlonglong(id));
            // Run once the menu has closed and gone: a command may open a modal window.
            connect(
                a, &QAction::triggered, this, [this, id] { CmdBars_Execute(id); }, Qt::QueuedConnection);
        };
        switch (mode) {
        case 0:
            item(QStringLiteral("插入"), 1124);
            item(QStringLiteral("删除"), 1126);
            item(QStringLiteral("显示隐藏列"), 3);
            if (mlngGridType == 5036) item(QStringLiteral("自动盘点资产"), -4);
            break;
        case 1:
            item(QStringLiteral("显示隐藏列"), 4);
            break;
        case 3:
            mlngGridMainIndex = index;
            item(QStringLiteral("删除"), 5);
            break;
        default:
            break;
        }
    });
}

void dlgInputEx::ShowPopupMenu(int mode, int index) {
    auto* menu = new TransientMenu(this);
    menu->setObjectName(QStringLiteral("Popup"));
    BuildPopupMenu(*menu, mode, index);
    if (menu->isEmpty()) {
        delete menu;
        return;
    }
    // Shown without a loop of its own: it closes on a choice, a click elsewhere or Esc.
    menu->popup(QCursor::pos());
}

void dlgInputEx::chkCheckCode_Click() {
    mlngCheckCode = chkCheckCode->isChecked() ? 1 : 0;
}

void dlgInputEx::cmbFile_Click() {
    RptFileName = cmbFile->currentText();
}

void dlgInputEx::cmdAddLike_Click() {
    vdb::SkipFailure([&] {
        mlngOperType = 2;
        // The record shown is the template of a new one: the next save adds it.
        mblnSaved = false;
        setWindowTitle(Caption + QStringLiteral("_增加类似"));
        SetAutoCode();
        if (const auto& equipIO = mdlDoc::InputSave().checkEquipIO) equipIO(*this);
        if (!cmdAddLike->isHidden())
            if (QAction* ok = TopButton(QStringLiteral("OK"))) ok->setEnabled(true);
    });
}

void dlgInputEx::cmdReadCard_Click() {
    // Reading a card into the code field needs a reader; the field is only looked up.
    if (mCtrlItems) mCtrlItems->GetItem(QStringLiteral("Code"));
}

void dlgInputEx::CmdBars_Execute(long id, vgrid::FlexGrid* grid) {
    ErrorBlock(this, "CmdBars_Execute", id, [&] {
        auto columns = [&](vgrid::FlexGrid* target, int gridType) {
            dlgGridSet dlg(this);
            dlg.Init(target, gridType, 0, nullptr);
            if (!dlg.Form_Load()) return;
            if (const auto& run = mdlLinks::Records().runModal)
                run(dlg);
            else
                dlg.exec();
        };
        switch (id) {
        case 3:
            columns(grdPage, int(mlngGridTypeC));
            break;
        case 4:
            columns(grdAuth, 95);
            break;
        case 5:
            if (!grid && mCtrlItems) grid = mCtrlItems->Grid(int(mlngGridMainIndex));
            if (grid) mdlGridEx::GridDelSelRows(grid);
            break;
        case 1124:
            InsertMtl(clsMtl(), true);
            break;
        case 1126:
            DelProp();
            break;
        case -4:
            AutoEquipPD();
            break;
        default:
            break;
        }
    });
}
