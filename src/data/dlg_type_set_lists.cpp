// The category maintenance window: choosing a list, how it is kept (flat or a tree), which table and
// layout hold its entries, loading them, and switching a list between flat and tree form.
#include "data/dlg_type_set.h"

#include "app/session.h"
#include "core/error_block.h"
#include "data/grid_apply.h"
#include "data/grid_load.h"
#include "data/grid_value_lists.h"
#include "data/record_ids.h"
#include "data/tree_index.h"
#include "platform/db/recordset.h"
#include "platform/db/vollex11_conn.h"
#include "platform/grid/flex_grid.h"

#include <QAction>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

namespace {

// Null and a missing value both come back as an empty string, so LoadListInfo can test the result
// with isEmpty and ReadIDNumber is handed plain text.
QString textOf(const QVariant& v) {
    return v.isNull() ? QString() : v.toString();
}

// The name may come from the TblName column in any spelling of case, so "PUB_TYPEDETAIL" matches
// as well. A match means several lists share the table, and the caller must narrow its rows by
// ObjID.
bool isTypeDetail(const QString& table) {
    return table.compare(QLatin1String("Pub_TypeDetail"), Qt::CaseInsensitive) == 0;
}

} // namespace

// The order matters: LoadListMode settles tree or grid, LoadListInfo settles table and layout, and
// only then are entries loaded. The tree or the grid is filled, not both.
void dlgTypeSet::treeNavigate_NodeClick(QTreeWidgetItem* node) {
    if (!node) return;
    ErrorBlock(this, "treeNavigate_NodeClick", "ndParent", [&] {
        // LoadListInfo overwrites mlngGridType, yet the column widths on screen still belong to
        // the layout shown before, so its number is kept for saving them.
        const int previousGridType = mlngGridType;
        mstrKey = mdlIndex::NodeKey(node);
        const int id = listID();
        LoadListMode(id);
        QString sql;
        // In this mode table and layout stay as they are for every node and just the ObjID filter
        // changes. The other branch looks up both for the clicked list.
        if (mlngTypeListMode != 0) {
            setWindowTitle(mstrName + u'[' + node->text(0) + u']');
            sql = QStringLiteral("Select * From ") + mstrTableName + QStringLiteral("  Where ObjID=") +
                  QString::number(id) + QStringLiteral(" Order By OrderNo");
        } else {
            setWindowTitle(node->text(0));
            grdPage->SetRows(grdPage->FixedRows());
            // Every list is read afresh: its own table, names and layout, so that no edit of this
            // list can reach the table of the list shown before it.
            LoadListInfo(id);
            // Changed widths must be saved before GridApplyDisp puts the new layout in, and under
            // the old number: going from layout 12 to 15 saves under 12. When the layout stays the
            // same, the flag remains set and the saving waits for a later switch.
            if (mlngGridType != previousGridType && mblnColWidthChanged) {
                mdlGridEx::SaveGridColWidth(grdPage, previousGridType);
                mblnColWidthChanged = false;
            }
            mdlGridEx::GridApplyDisp(grdPage, mlngGridType, true);
            // The shared table is read for this list's ObjID alone; a table of any other name is
            // read whole, in OrderNo order.
            if (isTypeDetail(mstrTableName))
                sql = QStringLiteral("Select * From ") + mstrTableName + QStringLiteral(" Where ObjID=") +
                      QString::number(id) + QStringLiteral(" Order By OrderNo");
            else
                sql = QStringLiteral("Select * From ") + mstrTableName + QStringLiteral("  Order By OrderNo");
        }
        // The statement built above serves the grid alone. The tree is loaded by table name and
        // condition, so the ObjID filter is repeated for it below.
        if (mlngGridShowTree != 0) {
            treeRight->show();
            grdPage->hide();
            mdlIndex::ClearTreeNodes(treeRight);
            // The table name is attached to the tree because IndexAddDlg and IndexEdit read it
            // back with TreeTable to build their statements.
            mdlIndex::SetTreeTable(treeRight, mstrTableName);
            bool showCode = false;
            QString condition =
                isTypeDetail(mstrTableName) ? QStringLiteral("objid=") + QString::number(id) : QString();
            mdlIndex::LoadIndex(treeRight, db(), nullptr, 0, showCode, QString(), condition);
        } else {
            treeRight->hide();
            grdPage->show();
            mdlGridEx::LoadGridBySQL(grdPage, db(), sql, true);
        }
        // Comes after loading, since the colour cells are painted from the values in the loaded
        // rows.
        decorateGrid();
    });
}

// Columns are sought by key, and a negative index means that the current layout lacks the column.
// In the lists, "#-1;出库类" stores -1 and shows the name; the leading bar also lets the user type
// text.
void dlgTypeSet::decorateGrid() {
    const int changeCol = grdPage->ColIndex(QStringLiteral("ChangeType"));
    if (changeCol >= 0) grdPage->SetColComboList(changeCol, QStringLiteral("|#0;借入借出|#1;还入还出"));
    const int inOutCol = grdPage->ColIndex(QStringLiteral("InOutType"));
    if (inOutCol >= 0) grdPage->SetColComboList(inOutCol, QStringLiteral("|#1;入库类|#-1;出库类"));
    const int fileCol = grdPage->ColIndex(QStringLiteral("FileName"));
    if (fileCol >= 0) grdPage->SetColComboList(fileCol, QStringLiteral("..."));
    mdlGridEx::InitGridComboList(grdPage, mlngGridType, false);
    const int backCol = grdPage->ColIndex(QStringLiteral("BackColor"));
    if (backCol < 0) return;
    // Text and background get the same colour, so the cell looks like a plain swatch with its
    // number hidden: 255 gives red on red, as red is the lowest byte. Empty cells and those that
    // are no whole number fail toInt and keep their look.
    for (int r = grdPage->FixedRows(); r < grdPage->Rows(); ++r) {
        bool ok = false;
        const int colour = grdPage->TextMatrix(r, backCol).toInt(&ok);
        if (!ok) continue;
        grdPage->SetCell(vgrid::CellSetting::BackColor, r, backCol, colour);
        grdPage->SetCell(vgrid::CellSetting::ForeColor, r, backCol, colour);
    }
}

void dlgTypeSet::LoadListMode(int id) {
    ErrorBlock(this, "LoadListMode", id, [&] {
        if (!mDbAdo) {
            mlngGridShowTree = 0;
        } else {
            // Type sets ask the configuration database's list table with the group's ID.
            auto rs =
                mDbAdo->OpenRecordsetP(QStringLiteral("Select IsTree From Pub_TypeList Where ID =?"), {id});
            // A failed query counts as a flat list. An ID without a row returns early, so the form
            // and the buttons of the list shown before stay as they were.
            if (!rs)
                mlngGridShowTree = 0;
            else if (rs->EOF_())
                return;
            else
                mlngGridShowTree = int(mdlIndex::ReadIDNumber(textOf(rs->Value(0))));
        }
        showTreeButtons(mlngGridShowTree == 1);
    });
}

// Edit, Left and Right appear for a tree, Import, Export, Top and Bottom for a flat list; the two
// sets are never visible together.
void dlgTypeSet::showTreeButtons(bool tree) {
    for (const char* k : {"Edit", "Left", "Right"})
        Button(QString::fromLatin1(k))->setVisible(tree);
    for (const char* k : {"Import", "Export", "Top", "Bottom"})
        Button(QString::fromLatin1(k))->setVisible(!tree);
    QAction* add = Button(QStringLiteral("Add"));
    add->setMenu(tree ? m_addMenu : nullptr);
    // The popup mode belongs to the tool button and not to the action, so the widget is fetched
    // from the bar; the cast gives null if the action has no tool button there.
    if (auto* b = qobject_cast<QToolButton*>(tbrTop->widgetForAction(add)))
        b->setPopupMode(tree ? QToolButton::MenuButtonPopup : QToolButton::DelayedPopup);
    AddMenuItem(QStringLiteral("AddChild"))->setVisible(tree);
    AddMenuItem(QStringLiteral("Add"))->setVisible(false);
    if (tree) mdlIndex::ClearTreeNodes(treeRight);
}

// Mode and details come from different places: LoadListMode asks mDbAdo, this asks the account
// set. The defaults are applied after the row is read, so they also fill what the row leaves
// empty.
void dlgTypeSet::LoadListInfo(int id) {
    ErrorBlock(this, "LoadListInfo", id, [&] {
        auto rs = accountSet().OpenRecordsetP(QStringLiteral("Select * From Pub_TypeList Where ID=?"), {id});
        if (rs && !rs->EOF_()) {
            mstrCode = textOf(rs->Value(QStringLiteral("Code")));
            mstrName = textOf(rs->Value(QStringLiteral("Name")));
            mstrTableName = textOf(rs->Value(QStringLiteral("TblName")));
            mlngGridType = int(mdlIndex::ReadIDNumber(textOf(rs->Value(QStringLiteral("GridType")))));
        }
        // In layout 12 an edited Name also refills SName with its initials, where that column
        // exists.
        if (mlngGridType == 0) mlngGridType = 12;
        if (mstrTableName.isEmpty()) mstrTableName = QStringLiteral("Pub_TypeDetail");
        // The first three letters decide, in any case: "htb_2" and "HTB5" both end up as the one
        // table HTB, which treeNavigate_NodeClick then loads without an ObjID filter.
        if (mstrTableName.left(3).compare(QLatin1String("HTB"), Qt::CaseInsensitive) == 0)
            mstrTableName = QStringLiteral("HTB");
    });
}

// Passing the opened node loads what lies below it, and no condition narrows the result.
void dlgTypeSet::treeNavigate_Expand(QTreeWidgetItem* node) {
    if (!mDbAdo) return;
    bool showCode = mlngShowCode != 0;
    QString condition;
    mdlIndex::LoadIndex(treeNavigate, *mDbAdo, node, 0, showCode, QString(), condition);
}

void dlgTypeSet::ProcSetTree(int lIsTree) {
    // Declared outside the block so that the error handler's lambda can report the statement that
    // was running when it failed.
    QString sql;
    ErrorBlock(
        this, "ProcSetTree", [&] { return sql; },
        [&] {
            vdb::Vollex11Conn& conn = accountSet();
            sql = QStringLiteral("Update Pub_typelist set IsTree=? Where ID=?");
            const bool stored = conn.ExecuteP(sql, {lIsTree, listID()}, 600);
            SetGridShowTree(lIsTree);
            if (stored) return;
            // Reached when the Update failed, which happens while the IsTree column does not exist
            // yet. ParentID has to be added before the last statement can set it to 0, the value
            // for entries at the top.
            for (const char* s : {"alter table Pub_TypeList add IsTree int default 0 ",
                                  "alter table Pub_TypeDetail add ParentID int default 0 ",
                                  "Update Pub_TypeDetail set ParentID=0"}) {
                sql = QString::fromLatin1(s);
                conn.Execute(sql, 600);
            }
        });
}
