// The goods list: its query for the chosen group, the data scope, the warehouse-limit view and a
// search; the search panel and the advanced query; the group tree with its drop of goods rows;
// duplicates and locating a goods item.
#include "stock/goods/frm_goods.h"

#include "app/session.h"
#include "core/error_block.h"
#include "core/error_log.h"
#include "core/msg_box.h"
#include "data/data_scope.h"
#include "data/grid_disp.h"
#include "data/grid_load.h"
#include "data/grid_marks.h"
#include "data/grid_source.h"
#include "data/tree_index.h"
#include "design/dlg_adv_sql.h"
#include "forms/combo_lists.h"
#include "platform/db/recordset.h"
#include "platform/db/vollex11_conn.h"
#include "platform/grid/flex_grid.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDrag>
#include <QGroupBox>
#include <QLineEdit>
#include <QMimeData>
#include <QTreeWidget>

using mdlGoods::GoodsCond;

namespace {

// Whether the column of the goods layout holds numbers (searched through their text).
bool goodsNumberColumn(int dataType) {
    // Types 2 to 6 count as numbers. Type 7 is left out because cmbField_Click gives it the date
    // range, and GetSearchCond falls back on 8, so a column missing from the layout is searched as
    // plain text.
    return dataType == 3 || dataType == 5 || dataType == 2 || dataType == 4 || dataType == 6;
}

} // namespace

// Builds one query from the first source that applies: the warehouse-limit view, the search
// condition, the chosen group's IDs, or the whole view. The result is true only when rows came
// back, so an empty list, a refused load and a failure all give false.
bool frmGoods::LoadMainRSToGrid(GoodsCond condition) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    condition.sql = condition.sql.trimmed();
    QString sql;
    bool loaded = false;
    // The log text is a lambda so that it reads sql when it is called, with whatever was built by
    // then, and not the empty string of this moment.
    ErrorBlock(this, "LoadMainRSToGrid", [&] { return QStringLiteral("strSql=") + sql; }, [&] {
        QVariantList params;
        QString scope = mdlSystem::GetGroupFilter(GroupTable, QStringLiteral("GroupID"));
        if (ShowCK == 1) {
            // Goods with a stock limit in a warehouse the user may use; a search does not apply.
            QString group;
            if (!mstrNodeIndexs.isEmpty()) {
                group = QStringLiteral(" GroupID In(") + mstrNodeIndexs + QStringLiteral(")");
            } else {
                QTreeWidgetItem* node = treeGroup->currentItem();
                if (!node) throw vb::VbError(vb::ErrNo::InvalidArgument, QStringLiteral("没有选择分组"));
                // This return leaves just the lambda: the grid keeps its rows, the method returns
                // false and the wait cursor is still restored below.
                if (node->childCount() > 20) return;
                group = QStringLiteral("1=1");
            }
            QString limits = QStringLiteral(" DownAmount<>0 Or UpAmount<>0 ");
            // The brackets are needed once the warehouse list is added, because And binds tighter
            // than Or: without them a row with DownAmount<>0 would pass for a warehouse outside
            // the list.
            if (!gUserCKList.isEmpty())
                limits = QStringLiteral(" ( DownAmount<>0 Or UpAmount<>0 )  And  CKName In (") + gUserCKList +
                         QStringLiteral(")");
            // JXC_CKCJB can hold several rows for one code; Group By reduces them to one, so a
            // goods item with limits in three warehouses is listed once. The inner query yields
            // CLCode alone, which leaves the unprefixed GroupID of the outer Where unambiguous.
            sql = QStringLiteral("SELECT C.*, J.CLCode FROM v_PubCJB AS C INNER JOIN (Select CLCode From JXC_CKCJB  "
                                 "Where ") +
                  limits + QStringLiteral(" Group By CLCode ) AS J ON C.Code = J.CLCode Where ") + group;
            // The data scope holds here too: the limits view must not show groups the user may not see.
            if (!scope.isEmpty()) sql += QStringLiteral(" and C.") + scope;
        } else {
            // A condition may come with or without a leading "and". "and Name like ?" is hung on
            // "Where 1=1", while "Name like ?" follows Where directly. Either way it takes the
            // place of the chosen group and does not narrow it.
            if (!condition.isEmpty() && condition.sql.left(3).toLower() == QLatin1String("and")) {
                sql = QStringLiteral("Select * From ") + ViewName + QStringLiteral(" Where 1=1 ") + condition.sql;
                params = condition.params;
            } else if (!condition.isEmpty()) {
                sql = QStringLiteral("Select * From ") + ViewName + QStringLiteral(" Where ") + condition.sql;
                params = condition.params;
            } else if (!mstrNodeIndexs.isEmpty()) {
                sql = QStringLiteral("Select * From ") + ViewName + QStringLiteral(" where GroupID In(") +
                      mstrNodeIndexs + QStringLiteral(")");
            } else {
                sql = QStringLiteral("Select * From ") + ViewName + QStringLiteral(" Where 1=1 ");
            }
            if (!scope.isEmpty()) sql += QStringLiteral(" and ") + scope;
        }
        // The sort has to be appended last, after the scope has been added to the Where part.
        sql += mdlGridEx::GetGridSortSQL(GridType, true, QString());
        QString error;
        // The rows are opened before any member changes, so a query that fails raises with the
        // former list, its items and the grid still matching each other.
        auto rows = mdlGridEx::QueryRows::Open(*DB, sql, &error, mdlGridEx::QueryRows::kPageSize, params);
        if (!rows) throw vb::VbError(vb::ErrNo::DbFailure, error.isEmpty() ? DB->LastError() : error);
        ++m_loadCount;
        // The cached items are keyed by row number and belong to the former list. They must go
        // before SetRow below, or the row-change handler could be given the old item of the same
        // row.
        m_rowMtl.clear();
        m_rows = rows;
        // The limits view reads v_PubCJB with an added CLCode column, not ViewName, so MtlOfRow
        // must not take its items straight from these rows and reads them by ID.
        m_rowsOfView = ShowCK != 1;
        mdlGridEx::ShowQueryRows(grdPage, rows);
        loaded = rows->RowCount() > 0;
        if (grdPage->Rows() > grdPage->FixedRows()) {
            grdPage->SetRow(grdPage->FixedRows());
            // Moving onto the first row read its properties already; read here only when the row
            // number stayed the same (the row-change handler did not run).
            if (MtlPtr first = MtlOfRow(grdPage->Row()); first != PropMtl) LoadProp(CurTab, first);
        }
    });
    QApplication::restoreOverrideCursor();
    return loaded;
}

// Gives the goods item of a grid row, or null outside the data rows. The item is built once and
// then kept, on the row itself when the grid has no data source and otherwise in m_rowMtl, so
// repeated calls return the same pointer. LoadMainRSToGrid relies on this when it compares the
// first row's item with PropMtl.
MtlPtr frmGoods::MtlOfRow(int row) {
    if (row < grdPage->FixedRows() || row >= grdPage->Rows()) return nullptr;
    const bool stored = grdPage->DataSource() == nullptr;
    if (stored) {
        if (auto line = std::dynamic_pointer_cast<clsMtl>(mdlGridEx::RowRecordOf(grdPage, row))) return line;
    } else if (MtlPtr line = m_rowMtl.value(row)) {
        return line;
    }
    auto line = std::make_shared<clsMtl>();
    const int idCol = grdPage->ColIndex(QStringLiteral("ID"));
    const int id = idCol >= 0 ? int(mdlJxc::NumberOfValue(grdPage->TextMatrix(row, idCol))) : 0;
    bool read = false;
    // A virtual row of the goods view holds the goods row as the read by its ID would give it.
    const int at = row - grdPage->FixedRows();
    // The loaded values are used only while the grid still shows m_rows and these came from
    // ViewName; otherwise the pointer is null and the row is read by its ID. Data rows count from
    // 0 here: with one fixed row, grid row 5 is row 4 of m_rows.
    const QVector<QVariant>* values =
        !stored && m_rowsOfView && m_rows && grdPage->DataSource() == m_rows.get() ? m_rows->RowValues(at) : nullptr;
    if (values && id > 0) {
        QStringList fields;
        for (int f = 0; f < m_rows->FieldCount(); ++f)
            fields << m_rows->FieldName(f);
        line->LoadRow(fields, *values);
        line->Code = m_rows->Value(at, m_rows->FieldIndex(QStringLiteral("Code"))).toString();
        line->name = m_rows->Value(at, m_rows->FieldIndex(QStringLiteral("Name"))).toString();
        read = true;
    } else if (id > 0 && DB) {
        vdb::SkipFailure([&] {
            auto rs = DB->OpenRecordsetP(QStringLiteral("Select * From ") + ViewName + QStringLiteral(" Where ID=?"),
                                         {id});
            if (rs && !rs->EOF_()) {
                line->Serial(true, *rs);
                // The goods row's own code and name, not the line columns (CLCode) it also carries.
                line->Code = rs->Value(QStringLiteral("Code")).toString();
                line->name = rs->Value(QStringLiteral("Name")).toString();
                read = true;
            }
        });
    }
    // Last resort when there is no ID, no connection or no row found: the item is filled from what
    // the grid row holds.
    if (!read) mdlMtl::UpdateGridRowToMtl(grdPage, row, *line);
    line->IsSaved = true;
    if (stored)
        mdlGridEx::SetRowRecord(grdPage, row, line);
    else
        m_rowMtl.insert(row, line);
    return line;
}

// Turns the search panel into a condition with bound values. The column key comes from the Tag
// that cmbField_Click sets, since a column name cannot be bound. An empty result (no field, empty
// text or "所有") is what LoadMainRSToGrid takes as no search.
GoodsCond frmGoods::GetSearchCond() const {
    const QString key = cmbField->property("Tag").toString();
    GoodsCond c;
    if (key.isEmpty()) return c;
    int dataType = 8;
    if (auto disp = mdlGridEx::GetGridDisp(GridType); disp && disp->Exists(key)) dataType = disp->Item(key).DataType;
    // A number column is searched through its text, as a text column is.
    const QString target = goodsNumberColumn(dataType) ? QStringLiteral("CStr(") + key + QStringLiteral(")") : key;
    if (SearchKind == 1) {
        // isHidden reads the box's own hide flag, which cmbField_Click sets. isVisible would also
        // be false while the surrounding frame or window is not shown.
        if (!cmbValue->isHidden()) {
            const QString text = cmbValue->currentText();
            if (text.isEmpty() || text == QStringLiteral("所有")) return c;
            // This field is matched exactly, by the number stored with the list entry, and not by
            // the text shown.
            if (key.toLower() == QLatin1String("memcardtype")) {
                c.sql = key + QStringLiteral("=?");
                c.params << cmbValue->currentData().toInt();
            } else {
                // The text may stand anywhere in the value: "12" also finds 112 and 120, in a
                // number column too.
                c.sql = target + QStringLiteral(" like ?");
                c.params << QStringLiteral("%") + text + QStringLiteral("%");
            }
        } else {
            if (txtValue->text().isEmpty()) return c;
            c.sql = target + QStringLiteral(" like ?");
            c.params << QStringLiteral("%") + txtValue->text() + QStringLiteral("%");
        }
    } else if (SearchKind == 0) {
        // Both days count in full: with 5 March in both pickers the range runs from 5 March
        // 00:00:00 to 5 March 23:59:59.
        c.sql = key + QStringLiteral(" >= ? And ") + key + QStringLiteral("<= ? ");
        c.params << QDateTime(dtpStart->date(), QTime(0, 0, 0)) << QDateTime(dtpEnd->date(), QTime(23, 59, 59));
    }
    return c;
}

void frmGoods::cmbField_Click() {
    // Each step is guarded on its own, so a failure while filling the value list does not keep the
    // second step from choosing the input box.
    auto step = [](auto&& body) { vdb::SkipFailure([&] { body(); }); };
    auto disp = mdlGridEx::GetGridDisp(GridType);
    if (!disp) return;
    const clsGridCol* col = nullptr;
    for (const auto& c : *disp)
        if (c && c->Caption == cmbField->currentText()) {
            // The pointer refers to a column held by disp, so disp has to live until the end of
            // the method.
            col = c.get();
            break;
        }
    if (!col) return; // the previous field stays the searched one
    step([&] {
        cmbValue->clear();
        // This entry comes first and so is the preselected one; GetSearchCond reads it as no
        // restriction.
        cmbValue->addItem(QStringLiteral("所有"));
        if (col->DataType == 7) {
            frameSql[0]->show();
            frameSql[1]->hide();
            SearchKind = 0;
        } else {
            mdlSystem::LoadCmbList(cmbValue, col->key, false);
            frameSql[0]->hide();
            frameSql[1]->show();
            SearchKind = 1;
        }
        // Set last on purpose: if filling the list throws, the Tag and SearchKind both still
        // describe the former field.
        cmbField->setProperty("Tag", col->key);
    });
    step([&] {
        // The system database decides between free text (Style 0) and a list (other values). Just
        // the first record counts, and without one the boxes stay as the former field left them.
        auto rs = gDbSys->OpenRecordsetP(
            QStringLiteral("SELECT DBTblList.*, DBTblField.* FROM DBTblList INNER JOIN DBTblField ON DBTblList.ID = "
                           "DBTblField.ObjID  Where DBTblField.ObjID=? And Code=? Order By Row,Col"),
            {GridType, col->key});
        if (!rs || rs->EOF_()) return;
        if (int(mdlJxc::NumberOfValue(rs->Value(QStringLiteral("Style")))) == 0) {
            txtValue->show();
            txtValue->clear();
            cmbValue->hide();
        } else {
            txtValue->hide();
            cmbValue->show();
        }
    });
}

void frmGoods::ProcAdvSearch() {
    ErrorBlock(this, "ProcAdvSearch", {}, [&] {
        // The dialog is given the goods record already held, or else that of the current row; with
        // neither it gets a null pointer.
        if (!rsMtl && grdPage->Row() > 0) {
            const int idCol = grdPage->ColIndex(QStringLiteral("ID"));
            if (idCol >= 0)
                rsMtl = mdlJxc::OpenRsByID(int(mdlJxc::NumberOfValue(grdPage->TextMatrix(grdPage->Row(), idCol))),
                                           nullptr, TableName);
        }
        dlgAdvSql dlg(this);
        dlg.Init(GridType, int(MsgID), rsMtl.get(), GroupTable);
        dlg.exec();
        // The dialog's SQL comes as finished text, so there are no values to bind.
        if (dlg.mRet == 1) LoadMainRSToGrid({dlg.mstrSqlCont, {}});
    });
}

// ---- the group tree -------------------------------------------------------------------------

void frmGoods::treeGroup_NodeClick(QTreeWidgetItem* node) {
    if (!node) return;
    const int id = mdlIndex::NodeID(node);
    if (id == mCurGroupIndex) return; // the listed group is not loaded again
    mCurGroupIndex = id;
    mstrNodeIndexs = mdlIndex::GetNodeChildIndexS(node);
    // The top node stands for all goods. With the list cleared LoadMainRSToGrid sets no group
    // filter, so goods whose group is not in the tree are listed too.
    if (treeGroup->topLevelItemCount() > 0 && node->text(0) == treeGroup->topLevelItem(0)->text(0))
        mstrNodeIndexs.clear();
    LoadMainRSToGrid({});
}

void frmGoods::treeGroup_Expand(QTreeWidgetItem* node) {
    // A node's children are loaded when it is first opened; one that is no longer marked as
    // unloaded is left alone.
    if (!node || !DB || !mdlIndex::IsUnloaded(node)) return;
    bool showCode = ShowCode != 0;
    QString cond;
    mdlIndex::LoadIndex(treeGroup, *DB, node, 0, showCode, GroupPermList, cond);
}

namespace {
// The drag carries the window it came from: a tree takes the rows of its own window's grid only.
QByteArray goodsDragToken(const frmGoods* w) {
    // The window's address as decimal text. It is only compared, never turned back into a pointer,
    // and differs between two open goods windows.
    return QByteArray::number(quintptr(w));
}
} // namespace

// The drag carries no rows, only the token; treeGroup_Drop reads the grid's selection when the
// drop happens. Qt owns the drag object and its data after this, so nothing is deleted here.
void frmGoods::startRowDrag() {
    auto* drag = new QDrag(grdPage);
    auto* data = new QMimeData;
    data->setData(QString::fromLatin1(mdlGoods::kGoodsRowsMime), goodsDragToken(this));
    drag->setMimeData(data);
    mdlIndex::gDragSource = grdPage;
    drag->exec(Qt::MoveAction);
}

bool frmGoods::treeGroup_DragOver(const QMimeData* data, const QPoint& pos) {
    // Foreign data is refused and the highlight is cleared, so that no target stays marked from an
    // earlier move.
    if (!data || data->data(QString::fromLatin1(mdlGoods::kGoodsRowsMime)) != goodsDragToken(this)) {
        treeGroup->setProperty("DropHighlight", QVariant());
        return false;
    }
    // IndexDragOver works with the global drag source, which is set to this grid for the call and
    // then put back. The effect starts at 0, so a position for which it sets nothing is refused.
    QWidget* previous = mdlIndex::gDragSource;
    mdlIndex::gDragSource = grdPage;
    int effect = 0;
    mdlIndex::IndexDragOver(treeGroup, pos, effect);
    mdlIndex::gDragSource = previous;
    return effect == 2;
}

bool frmGoods::treeGroup_Drop(const QMimeData* data, const QPoint& pos) {
    // The check is repeated for the drop position because it also sets the highlighted node, which
    // is read next as the target.
    if (!treeGroup_DragOver(data, pos)) return false;
    QTreeWidgetItem* target = mdlIndex::DropHighlight(treeGroup);
    if (!target) return false;
    const int group = mdlIndex::NodeID(target);
    QList<int> ids;
    const int idCol = grdPage->ColIndex(QStringLiteral("ID"));
    for (int i = 0; i < grdPage->SelectedRows(); ++i) {
        const int r = grdPage->SelectedRow(i);
        if (r >= grdPage->FixedRows() && idCol >= 0)
            ids << int(mdlJxc::NumberOfValue(grdPage->TextMatrix(r, idCol)));
    }
    // With no usable selected row the current row is moved, provided it is a data row.
    if (ids.isEmpty() && grdPage->Row() >= grdPage->FixedRows() && idCol >= 0)
        ids << int(mdlJxc::NumberOfValue(grdPage->TextMatrix(grdPage->Row(), idCol)));
    // One statement per row; a row that cannot be moved is logged and the next one goes on.
    bool moved = true;
    for (int id : ids)
        if (!DB->ExecuteP(QStringLiteral("Update ") + TableName + QStringLiteral(" Set GroupID = ? Where ID = ?"),
                          {group, id})) {
            moved = false;
            mdlFile::WriteErrorLog(mdlFile::LogSource::Object(QStringLiteral("frmGoods")),
                                   QStringLiteral("treeGroup_OLEDragDrop"), QString::number(id), DB->LastError());
        }
    // The target group is opened so that the list shows the goods in their new place. The result
    // is false if one row failed, even though the others have moved.
    treeGroup->setCurrentItem(target);
    treeGroup_NodeClick(target);
    treeGroup->setProperty("DropHighlight", QVariant());
    return moved;
}

// ---- duplicates and locating ----------------------------------------------------------------

void frmGoods::ProcFindSame(const QString& sField) {
    // The field name goes into the SQL as text, so it must pass this check first. The check stands
    // outside SkipFailure, so its error reaches the caller.
    const QString field = mdlMtl::PlainNameOrRaise(sField);
    // The inner query finds the values that occur more than once. With codes A1, A1 and B2 it
    // gives A1, and both A1 rows are listed next to each other, ordered by ID. Rows where the
    // field is Null do not match.
    const QString sql = QStringLiteral("  select * from ") + ViewName + QStringLiteral("  where ") + field +
                        QStringLiteral(" in ( select ") + field + QStringLiteral("  from ") + ViewName +
                        QStringLiteral(" group by ") + field + QStringLiteral("   having(count(*))>1 )") +
                        QStringLiteral(" Order By ") + field + QStringLiteral(", ID");
    vdb::SkipFailure([&] {
        QString error;
        auto rows = mdlGridEx::QueryRows::Open(*DB, sql, &error);
        if (!rows) return;
        ++m_loadCount;
        m_rowMtl.clear();
        m_rows = rows;
        // These rows are whole rows of ViewName, so MtlOfRow may build its items from them without
        // another read.
        m_rowsOfView = true;
        mdlGridEx::ShowQueryRows(grdPage, rows);
        if (grdPage->Rows() > grdPage->FixedRows()) grdPage->SetRow(grdPage->FixedRows());
    });
}

void frmGoods::FindPos(const clsMtl& mtl, const QString& sColKey, bool bShowFindMsg) {
    // A copy, because mtl may refer to an item held in m_rowMtl, which is cleared when the group
    // is loaded below.
    const QString code = mtl.Code;
    if (code.isEmpty()) return;
    ErrorBlock(this, "FindPos", QStringLiteral("clsMtl"), [&] {
        if (sColKey != QLatin1String("Code"))
            throw vb::VbError(vb::ErrNo::InvalidArgument, QStringLiteral("只能按编码定位"));
        auto rs = DB->OpenRecordsetP(QStringLiteral("SELECT C.Code AS CodeF, G.* FROM ") + TableName +
                                         QStringLiteral(" AS C INNER JOIN ") + GroupTable +
                                         QStringLiteral(" AS G ON C.GroupID = G.ID WHERE C.Code=?"),
                                     {code});
        if (!rs) throw vb::VbError(vb::ErrNo::DbFailure, DB->LastError());
        // The inner join means that a goods item whose group does not exist also ends here, as not
        // found.
        if (rs->EOF_()) {
            if (bShowFindMsg) MsgBox(QStringLiteral("没有可查询的数据！"), vbExclamation);
            return;
        }
        // ID comes from G.*, so it is the group's ID and not that of the goods item.
        const int group = int(mdlJxc::NumberOfValue(rs->Value(QStringLiteral("ID"))));
        // Nodes are keyed by the group ID and "K", so group 12 is "12K". Groups are loaded as the
        // tree is opened, so a node not there yet is looked up through the database.
        QTreeWidgetItem* node = mdlIndex::NodeByKey(treeGroup, QString::number(group) + QStringLiteral("K"));
        if (!node && DB) node = mdlIndex::FindNodeByDB(*DB, treeGroup, group, QString(), 0);
        if (!node) throw vb::VbError(vb::ErrNo::ItemNotFound, QStringLiteral("分组不在树中"));
        treeGroup->setCurrentItem(node);
        // The goods row can be searched for only after its group is listed; this loads the group
        // unless it is the listed one already.
        treeGroup_NodeClick(node);
        bool found = false;
        GridFindRow(grdPage, QStringLiteral("Code"), code, found);
    });
}

// Selects the first match and brings it into view. bFound is only ever set to true, so the caller
// must pass it in as false.
void frmGoods::GridFindRow(vgrid::FlexGrid* grid, const QString& sColKey, const QString& sValue, bool& bFound) {
    vdb::SkipFailure([&] {
        const int col = grid->ColIndex(sColKey);
        if (col < 0) return;
        const int row = grid->FindRow(sValue, grid->FixedRows(), col, false, true);
        if (row < 1) return;
        grid->SetRow(row);
        grid->ShowCell(row, std::max(grid->Col(), 0));
        // A row at or near the lower edge is moved to the top: with BottomRow 20, row 18 is moved
        // and row 17 stays where it is.
        if (row + 2 >= grid->BottomRow()) grid->SetTopRow(row);
        bFound = true;
    });
}
