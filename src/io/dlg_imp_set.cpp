/*
 * Lets the user pick a wage set, one of its payroll sheets and the items to import. The first show
 * runs formLoad, which fills cmbZT and then calls cmbZT_Click; that method refills cmbGZZT and
 * grdPage and runs again on each later change of the set. OK puts the sheet's id in mlngGZZTID and
 * 1 in mRet. Item edits are written at once by grdPage_ValidateEdit, so Cancel does not take them
 * back. Init has to come before the first show, since the grid layout and the placement key use
 * its grid type.
 */
#include "io/dlg_imp_set.h"

#include "app/session.h"
#include "app/tool_buttons.h"
#include "app/window_placement.h"
#include "core/error_block.h"
#include "core/error_log.h"
#include "core/msg_box.h"
#include "core/settings_store.h"
#include "data/dlg_grid_set.h"
#include "data/grid_apply.h"
#include "data/grid_load.h"
#include "data/grid_select.h"
#include "data/type_lists.h"
#include "forms/combo_loaders.h"
#include "platform/cmdbars/transient_menu.h"
#include "platform/db/recordset.h"
#include "platform/db/vollex11_conn.h"
#include "platform/grid/flex_grid.h"
#include "records/records_links.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QCursor>
#include <QGridLayout>
#include <QLabel>
#include <QMenu>
#include <QSplitter>
#include <QToolBar>
#include <QVBoxLayout>

dlgImpSet::dlgImpSet(QWidget* parent) : QDialog(parent) {
    // Also part of a settings key: closeEvent stores the chosen index under this name joined to
    // that of cmbZT, "dlgImpSetcmbZT", so renaming either one loses the stored value.
    setObjectName(QStringLiteral("dlgImpSet"));
    setWindowTitle(QStringLiteral("工资帐套导入设置"));
    auto* outer = new QVBoxLayout(this);
    tbrTop = new QToolBar(this);
    tbrTop->setObjectName(QStringLiteral("tbrTop"));
    tbrTop->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    mdlControl::AddToolButtons(tbrTop,
                               {{"确定", "OK", QStyle::SP_DialogOkButton}, {"取消", "Cancel", QStyle::SP_DialogCancelButton}},
                               [this](const QString& key) { tbrTop_ButtonClick(key); });
    outer->addWidget(tbrTop);
    elcMain = new QSplitter(Qt::Vertical, this);
    elcMain->setObjectName(QStringLiteral("elcMain"));
    auto* top = new QWidget(elcMain);
    auto* form = new QGridLayout(top);
    lblZT = new QLabel(QStringLiteral("帐套类型"), top);
    cmbZT = new QComboBox(top);
    cmbZT->setObjectName(QStringLiteral("cmbZT"));
    lblGZZT = new QLabel(QStringLiteral("工资帐套"), top);
    cmbGZZT = new QComboBox(top);
    cmbGZZT->setObjectName(QStringLiteral("cmbGZZT"));
    lblPage = new QLabel(QStringLiteral("导入字段选择"), top);
    form->addWidget(lblZT, 0, 0);
    form->addWidget(cmbZT, 0, 1);
    form->addWidget(lblGZZT, 1, 0);
    form->addWidget(cmbGZZT, 1, 1);
    form->addWidget(lblPage, 2, 0, 1, 2);
    grdPage = new vgrid::FlexGrid(elcMain);
    grdPage->setObjectName(QStringLiteral("grdPage"));
    grdPage->SetEditable(2);
    elcMain->setStretchFactor(1, 1);
    outer->addWidget(elcMain, 1);
    resize(520, 480);

    // The signal also comes when code changes the index, not only from a user's click; formLoad
    // therefore blocks it while filling the list.
    connect(cmbZT, &QComboBox::currentIndexChanged, this, [this] { cmbZT_Click(); });
    connect(grdPage, &vgrid::FlexGrid::ValidateEdit, this,
            [this](int row, int col, bool& cancel) { grdPage_ValidateEdit(row, col, cancel); });
    // popup() returns at once, so the menu is made on the heap and outlives this handler.
    connect(grdPage, &vgrid::FlexGrid::MouseDown, this, [this](int button, int, int, int) {
        if (button != 2) return;
        auto* menu = new TransientMenu(this);
        menu->setObjectName(QStringLiteral("mnuPopup"));
        BuildPopupMenu(*menu);
        menu->popup(QCursor::pos());
    });
}

// The dialog shares ownership, so the connection lives at least as long as the dialog holds it. A
// null connection turns writing off just as an empty table name does.
void dlgImpSet::SetWriteBack(std::shared_ptr<vdb::Vollex11Conn> conn, const QString& table) {
    mDbAdo = std::move(conn);
    m_table = table;
}

// With grid type 12 and no mstrCurTypeID the key is "12". Changing either value between load and
// close would save the placement under another key than it was read from.
QString dlgImpSet::placementKey() const {
    // Saved and restored under the same key, the grid type unless the caller names another.
    return mstrCurTypeID.isEmpty() ? QString::number(m_gridType) : mstrCurTypeID;
}

// Loading waits for the first show so that the caller can set the dialog up after constructing it.
// A dialog hidden by OK and shown again keeps its lists and choices.
void dlgImpSet::showEvent(QShowEvent* e) {
    if (!m_loaded) {
        m_loaded = true;
        formLoad();
    }
    QDialog::showEvent(e);
}

void dlgImpSet::formLoad() {
    ErrorBlock(this, "Form_Load", {}, [&] {
        mdlReg::LoadFormPosEx(*this, placementKey());
        mdlGridEx::GridApplyDisp(grdPage, int(m_gridType));
        QString regName;
        // Lasts to the end of this lambda; without it, filling the list would already query sheets
        // and items for a passing index.
        const QSignalBlocker block(cmbZT);
        mdlControl::LoadComboListBySql(*cmbZT, gSession.DbConn.get(),
                                       QStringLiteral("Select * From GZ_ZTB Order By OrderNo"), QStringLiteral("Name"),
                                       regName, true);
    });
    // Stands in for the signal blocked above and runs after the blocker has gone, so the sheets
    // and items are loaded once for the set finally selected.
    cmbZT_Click();
}

void dlgImpSet::closeEvent(QCloseEvent* e) {
    // A dialog closed without ever being shown has no placement or choice of its own, and saving
    // would overwrite the stored ones.
    if (m_loaded) {
        mdlReg::SaveFormPosEx(*this, placementKey());
        mdlReg::SaveRegSetting(objectName() + cmbZT->objectName(), cmbZT->currentIndex());
    }
    QDialog::closeEvent(e);
}

// The sheet list is emptied before the checks, so with no set chosen or no connection no sheet of
// the former set can be confirmed with OK.
void dlgImpSet::cmbZT_Click() {
    cmbGZZT->clear();
    if (cmbZT->currentIndex() < 0 || !gSession.DbConn) return;
    const int id = cmbZT->currentData().toInt();
    ErrorBlock(this, "cmbZT_Click", id, [&] {
        QString regName;
        mdlControl::LoadComboListBySql(*cmbGZZT, gSession.DbConn.get(),
                                       QStringLiteral("Select * From GZ_GZZT Where ZTID=") + QString::number(id),
                                       QStringLiteral("Name"), regName, true);
        // Only rows with TypeF 0 of this set are offered. The recordset is lent to the grid loader
        // and released when the lambda ends.
        auto rs = gSession.DbConn->OpenOrRaise(
            QStringLiteral("Select * From GZ_ZTDetail Where TypeF=0 And ObjID=? Order By OrderNo"), {id});
        mdlGridEx::LoadGridByRs(grdPage, rs.get(), true);
    });
}

// The cancel flag is left unnamed because no edit is refused here. The column key serves as the
// field name in the table, so a grid column is writable only if its key matches a field.
void dlgImpSet::grdPage_ValidateEdit(int row, int col, bool&) {
    const QString key = grdPage->ColKey(col);
    const QString typed = grdPage->EditText();
    // During validation the cell still holds its old text, so equal texts mean nothing changed and
    // no statement is run.
    if (m_table.isEmpty() || !mDbAdo || typed == grdPage->TextMatrix(row, col)) return;
    // Edits in these two columns stay in the grid and are not written to the table.
    if (key.compare(QLatin1String("ChangeType"), Qt::CaseInsensitive) == 0 ||
        key.compare(QLatin1String("InOutType"), Qt::CaseInsensitive) == 0)
        return;
    const int idCol = grdPage->ColIndex(QStringLiteral("ID"));
    const QVariant data = grdPage->RowData(row);
    // The id attached to the row goes first; the text of the ID column serves rows without one.
    // Text that is no number gives 0.
    const qlonglong id = data.isValid() ? data.toLongLong() : grdPage->TextMatrix(row, idCol).toLongLong();
    // The column only when it is one of the table's; the text always bound. The edit stands either way.
    const QString sql = QStringLiteral("Update ") + m_table + QStringLiteral(" Set ") + key + QStringLiteral(" = ? Where ID=?");
    // Names cannot be bound as parameters, so both are checked before the update runs: the table
    // name by IsPlainName, the column against the fields of a query whose condition matches no
    // row.
    auto shape = mdlSystem::IsPlainName(m_table)
                     ? mDbAdo->OpenRecordset(QStringLiteral("Select * From ") + m_table + QStringLiteral(" Where 1=-1"))
                     : nullptr;
    if (!shape || shape->FieldIndex(key) < 0 || !mDbAdo->ExecuteP(sql, {typed, id}, 600))
        mdlFile::WriteErrorLog(this, QStringLiteral("grdPage_ValidateEdit"), sql,
                               mDbAdo->LastError().isEmpty() ? QStringLiteral("不能写入的列：") + key : mDbAdo->LastError());
}

void dlgImpSet::tbrTop_ButtonClick(const QString& key) {
    const QString k = key.toLower();
    if (k == QLatin1String("ok")) {
        // The dialog stays open and mRet keeps its value until a sheet is chosen.
        if (cmbGZZT->currentIndex() < 0) {
            MsgBox(QStringLiteral("请选择要导入的工资帐套！"), vbOKOnly | vbExclamation);
            cmbGZZT->setFocus();
            return;
        }
        mlngGZZTID = cmbGZZT->currentData().toInt();
        mRet = 1;
        // Hiding ends the modal loop without a close event, and the caller can still read the
        // results from the object.
        hide();
    } else if (k == QLatin1String("exit") || k == QLatin1String("cancel")) {
        // Closing by the title bar does not pass here and leaves mRet as it was, 2 unless OK had
        // set it.
        mRet = 2;
        close();
    }
}

void dlgImpSet::BuildPopupMenu(QMenu& menu) {
    ErrorBlock("mdlPublic", "ShowPopupMenu", {}, [&] {
        // An entry without a caption becomes a separator; the numbers are the ids PopupMenuClick
        // acts on, so both places must change together.
        const std::pair<const char*, int> items[] = {{"选择所有", 2}, {"取消所有选择", 3}, {nullptr, 0}, {"显示隐藏列", 4}};
        for (const auto& [caption, id] : items) {
            if (!caption) {
                menu.addSeparator();
                continue;
            }
            QAction* a = menu.addAction(QString::fromUtf8(caption));
            a->setObjectName(QStringLiteral("mnuItem") + QString::number(id));
            // Runs once the menu has gone: the column settings are modal.
            connect(a, &QAction::triggered, this, [this, id = id] { PopupMenuClick(id); }, Qt::QueuedConnection);
        }
    });
}

// Ids 2 and 3 set or clear the IsUse column over the grid; 4 opens the column settings, which are
// not shown if their loading fails. Other ids do nothing.
void dlgImpSet::PopupMenuClick(int id) {
    if (id == 2 || id == 3) {
        mdlFile::SelectGridByCol(grdPage, id == 2 ? QStringLiteral("selall") : QStringLiteral("unselall"),
                                 QStringLiteral("IsUse"));
    } else if (id == 4) {
        dlgGridSet dlg(this);
        dlg.Init(grdPage, int(m_gridType), 0, nullptr);
        if (!dlg.Form_Load()) return;
        // A runner installed in the links takes the place of exec(), so the dialog can be run
        // modally by other code.
        if (const auto& run = mdlLinks::Records().runModal)
            run(dlg);
        else
            dlg.exec();
    }
}
