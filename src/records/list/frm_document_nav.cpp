// The navigation tree of the list window (the kind's category lists with their entries), its
// clicks and settings, the approval-state display that follows a click, and the approval marks of
// the list grid.
#include "records/list/frm_document.h"

#include "app/field_types.h"
#include "app/kept_reads.h"
#include "app/main_window_link.h"
#include "app/session.h"
#include "core/error_block.h"
#include "core/error_log.h"
#include "core/msg_box.h"
#include "data/data_scope.h"
#include "data/dlg_type_set.h"
#include "data/grid_oper_cols.h"
#include "data/tree_index.h"
#include "platform/db/db_error.h"
#include "platform/db/recordset.h"
#include "platform/db/vollex11_conn.h"
#include "platform/grid/flex_grid.h"
#include "records/list/list_search.h"
#include "records/records_links.h"
#include "security/perm_check.h"

#include <QAction>
#include <QToolBar>
#include <QTreeWidget>

// Fills the navigation tree from the category numbers in mStrNavIndex, lets the user choose other
// numbers, and turns a click on a node into a condition for the list. A new choice is stored in
// the settings and the tree is then built again from it. A click passes the node's key, its text
// and its parent's tag to mdlDoc::NavCondition; the result is kept in mNavCond and loaded. The
// clicked text also drives the submit button and column, while GridAuthSel works on the grid's
// approval ticks alone.
void frmDocument::LoadNavigate() {
    if (mStrNavIndex.trimmed().isEmpty()) return;
    ErrorBlock(this, "LoadNavigate", {}, [&] {
        // The index is spliced into the statement: whole numbers only.
        if (!mdlDoc::IsIdList(mStrNavIndex))
            throw vb::VbError(5, QStringLiteral("导航设置不是编号列表：") + mStrNavIndex);
        if (!DocConn) return;
        // The category lists are settings: read once while nothing is written through the connection.
        vdb::RowsRead lists;
        if (!mdlKept::ReadRows(*DocConn,
                               QStringLiteral("Select * From Pub_TypeList Where ID In (") + mStrNavIndex +
                                   QStringLiteral(")  Order By ParentID, OrderNo"),
                               {}, &lists))
            throw vb::VbError(vb::ErrNo::DbFailure, DocConn->LastError());
        // Cleared only once the read has succeeded: a failed read throws above and leaves the
        // earlier nodes standing.
        treeNavigate->clear();
        // Unset means not asked yet, which differs from an empty filter, so the group filter is
        // fetched at most once per load.
        std::optional<QString> contractScope;
        for (const QVector<QVariant>& row : std::as_const(lists.rows)) {
            // A Null value reads as empty text, but a missing column is an error that names the
            // field.
            const auto text = [&](const char* f) {
                const int i = lists.FieldIndex(QString::fromLatin1(f));
                if (i < 0)
                    throw vb::VbError(vb::ErrNo::ItemNotFound,
                                      QStringLiteral("记录集中没有字段 ") + QLatin1String(f));
                const QVariant& v = row.at(i);
                return v.isNull() ? QString() : v.toString();
            };
            // The key is the ID followed by K, so ID 12 gives "12K"; treeNavigate_NodeClick takes
            // that last letter as the node kind.
            QTreeWidgetItem* node =
                mdlIndex::AddNode(treeNavigate, nullptr, text("ID") + QLatin1Char('K'), text("Name"), 1);
            const QString tblName = text("tblName");
            if (tblName == QLatin1String("HTB Where SBIOType<>1") && !contractScope)
                contractScope =
                    mdlSystem::GetGroupFilter(QStringLiteral("HTB"), QStringLiteral("GroupID"), 0, 82);
            mdlIndex::LoadIndexChild(treeNavigate, *DocConn,
                                     mdlDoc::NavEntrySource(tblName, contractScope.value_or(QString())),
                                     QStringLiteral("ObjID"), node, false, QStringLiteral("Name"));
            // A click on an entry below reads this tag from its parent as the list code.
            mdlIndex::SetNodeTag(node, text("Code"));
        }
        mdlIndex::ExpandNode(treeNavigate);
    });
}

void frmDocument::SelectNavigate() {
    ErrorBlock(this, "LoadNavigate", {}, [&] {
        dlgTypeSet dlg(mdlMainWnd::Owner());
        dlg.Init(QStringLiteral("1K"), DocConn, QStringLiteral("Pub_TypeDetail"), true);
        dlg.SetParm(true, mStrNavIndex);
        // Loaded by hand before it is shown; a failed load ends here with the settings unchanged.
        if (!dlg.Form_Load()) return;
        // A runModal link, when set, runs the dialog in place of exec(). Either way the outcome is
        // read from ModalResult.
        if (const auto& run = mdlLinks::Records().runModal)
            run(dlg);
        else
            dlg.exec();
        if (dlg.ModalResult != 1) return;
        const QString index = dlg.mstrNavIndex;
        // Checked before it is assigned, so a malformed list reaches neither mStrNavIndex nor the
        // stored settings.
        if (!mdlDoc::IsIdList(index)) throw vb::VbError(5, QStringLiteral("导航设置不是编号列表：") + index);
        mStrNavIndex = index;
        // Whether the settings were stored is not tested.
        if (gDbSys) {
            // Below version 2 the list is kept per mSoftID, from 2 on per mGridType.
            if (gSession.SysVer < 2)
                gDbSys->ExecuteP(QStringLiteral("Update SoftParm Set StrNavIndex=?  Where SoftID=?"),
                                 {index, qlonglong(mSoftID)});
            else
                gDbSys->ExecuteP(QStringLiteral("Update DBTblList Set StrNavIndex=?  Where GridType=?"),
                                 {index, qlonglong(mGridType)});
            // Order lists also keep the choice per order type, in addition to the row written
            // above.
            if (mListTable == QLatin1String("OrderList"))
                gDbSys->ExecuteP(QStringLiteral("Update OrderList Set StrNavIndex=?  Where OrderType=?"),
                                 {index, qlonglong(mOrderType)});
        }
        // Runs even without gDbSys, so the choice still applies to this window.
        LoadNavigate();
    });
}

void frmDocument::treeNavigate_Expand(QTreeWidgetItem* node) {
    if (!node || !DocConn) return;
    // A first child carrying the temporary key derived from this node's key marks entries not read
    // yet. With any other first child this read is skipped.
    if (node->childCount() > 0 &&
        mdlIndex::NodeKey(node->child(0)) == mdlIndex::GetTempChildKey(mdlIndex::NodeKey(node)))
        mdlIndex::LoadIndexChild(treeNavigate, *DocConn, QStringLiteral("Pub_TypeDetail"),
                                 QStringLiteral("ObjID"), node, false, QStringLiteral("Name"));
    mdlIndex::LoadIndexEx(treeNavigate, *DocConn, node, 0, false, QString());
}

void frmDocument::treeNavigate_NodeClick(QTreeWidgetItem* node) {
    if (!node) return;
    const QString key = mdlIndex::NodeKey(node);
    mdlDoc::NavClick click;
    // back() needs a non-empty string, so an empty key gives a null character.
    click.nodeKind = key.isEmpty() ? QChar() : key.back();
    click.tableName = mTableName;
    // A top-level node has no parent, and listCode then keeps its initial value.
    if (node->parent()) click.listCode = mdlIndex::NodeTag(node->parent()).toString();
    click.text = node->text(0);
    click.sqlUnion = SqlUnion == 1;
    click.parentKey = mParentKey;
    click.nodeIndexs = mstrNodeIndexs;
    QString error;
    const auto cond = mdlDoc::NavCondition(click, &error);
    // Must precede UpdateUI, which decides by this text. Both come before the condition is tested,
    // so the display follows the click even when nothing is loaded.
    mstrNavText = node->text(0);
    UpdateUI();
    // Without a condition the error is logged, and mNavCond and the loaded list stay as they were.
    if (!cond) {
        mdlFile::WriteErrorLog(this, QStringLiteral("treeNavigate_NodeClick"), key, error);
        return;
    }
    mNavCond = *cond;
    LoadAsked(*cond, 0);
}

void frmDocument::UpdateUI() {
    if (mNeedAuth != 1) return;
    QAction* submit = Button(tbrTop[0], QStringLiteral("BatchSubmit"));
    // The submit column shows for the first text below only. A text matching neither branch hides
    // the column but leaves the button as it was.
    bool hideColumn = true;
    if (mstrNavText == QStringLiteral("未提交/未通过")) {
        if (submit) submit->setVisible(true);
        hideColumn = false;
    } else if (mstrNavText == QStringLiteral("等待办理") || mstrNavText == QStringLiteral("办理审结")) {
        if (submit) submit->setVisible(false);
    }
    mdlGridEx::ShowAuthSubmitCol(grdPage, hideColumn);
}

void frmDocument::GridAuthSel(vgrid::FlexGrid* grid, const QString& sColKey, int lRow) {
    if (!grid) return;
    const QString key = sColKey.toLower();
    const int col = grid->ColIndex(sColKey);
    if (col < 0) return;
    // Ticking one of pass and reject unticks the other in that row.
    const QString partner = key == QLatin1String("@authpass")     ? QStringLiteral("@AuthNoPass")
                            : key == QLatin1String("@authnopass") ? QStringLiteral("@AuthPass")
                                                                  : QString();
    // -1 stands for no partner, either because the column is neither pass nor reject or because
    // the grid lacks the other one.
    const int other = partner.isEmpty() ? -1 : grid->ColIndex(partner);
    const QString yes = QStringLiteral("True"), no = QStringLiteral("False");
    const auto ticked = [&](int r) { return mdlDoc::StrToBool(grid->TextMatrix(r, col)); };
    if (lRow == grid->FixedRows()) {
        // The row for all rows.
        const bool value = ticked(lRow);
        // Starts at the all-rows row itself. With 1 fixed row and 5 rows, ticking row 1 sets rows
        // 1 to 4 and clears their partner cells; unticking it clears this column and leaves the
        // partner alone.
        for (int r = grid->FixedRows(); r < grid->Rows(); ++r) {
            grid->SetTextMatrix(r, col, value ? yes : no);
            if (value && other >= 0) grid->SetTextMatrix(r, other, no);
        }
        return;
    }
    // Only a tick clears the partner, so both cells of a row may be unticked. Fixed rows and rows
    // past the end are ignored.
    if (other >= 0 && lRow > grid->FixedRows() && lRow < grid->Rows() && ticked(lRow))
        grid->SetTextMatrix(lRow, other, no);
}
