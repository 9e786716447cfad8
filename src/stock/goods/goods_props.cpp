// The goods window's property tabs: stock rows, prices, components and pictures of the current goods
// item; the stock-limit, price and date edits written at once; the default price.
#include "stock/goods/frm_goods.h"

#include "app/session.h"
#include "core/error_block.h"
#include "core/msg_box.h"
#include "forms/field_values.h"
#include "core/error_log.h"
#include "data/grid_apply.h"
#include "data/grid_disp.h"
#include "data/grid_load.h"
#include "data/tree_index.h"
#include "media/draw_pics.h"
#include "platform/db/recordset.h"
#include "platform/db/sql_translate.h"
#include "platform/db/vollex11_conn.h"
#include "platform/grid/flex_grid.h"
#include "security/perm_check.h"
#include "stock/mtl_lookup.h"

#include <QAction>
#include <QDate>
#include <QLabel>
#include <QLineEdit>
#include <QToolBar>
#include <QDateEdit>
#include <QListWidget>
#include <QTabWidget>

namespace {

// A number typed into a cell: empty reads as 0; anything else must be a whole number.
bool goodsCellNumber(const QString& text, double& value) {
    // Spaces around the number don't count, so a cell of blanks reads as empty and gives 0.
    const QString t = text.trimmed();
    if (t.isEmpty()) {
        value = 0;
        return true;
    }
    bool ok = false;
    value = t.toDouble(&ok);
    return ok;
}

// Fifteen significant digits without trailing zeros: 12.50 shows as "12.5", and 0.1 + 0.2 as "0.3"
// instead of its binary tail.
QString goodsNumberText(double v) {
    return QString::number(v, 'g', 15);
}

// A write the database refused: logged; the cell keeps its old text, as nothing was stored.
void goodsWriteRefused(vdb::Vollex11Conn& db, const char* procedure, const QString& context) {
    // LastError belongs to the connection, so call this before another statement runs on db.
    mdlFile::WriteErrorLog(mdlFile::LogSource::Object(QStringLiteral("frmGoods")), QString::fromLatin1(procedure),
                           context, db.LastError());
}

} // namespace

// Loads one property tab for a goods item: 0 stock rows, 1 prices, 2 components, 3 pictures. A
// null item or a missing connection leaves the tabs as they are. Tab 2 also reads cMtl, so a
// caller that changes the current item must set cMtl first, as grdPage_AfterRowColChange does.
void frmGoods::LoadProp(int tabIndex, const MtlPtr& goods) {
    if (!goods || !DB) return;
    ++m_propLoadCount;
    ErrorBlock(this, "LoadProp", {}, [&] {
        PropMtl = goods;
        PropID = goods->ID;
        const QString code = goods->Code;
        if (tabIndex == 0) {
            vgrid::FlexGrid* g = grdProp[0];
            PropGridType = gSession.DBVer > 24 ? 123 : 21;
            const std::shared_ptr<const void> layout = mdlGridEx::GetGridDisp(PropGridType);
            // The layout is applied again only when needed: none was found, it is another object
            // than the last one applied, or the grid's tag names another type. m_propLayout does
            // not keep the layout alive; once that object is gone, lock() gives null and the new
            // layout is applied.
            if (!layout || layout != m_propLayout.lock() || g->Tag() != QString::number(PropGridType)) {
                mdlGridEx::GridApplyDisp(g, PropGridType, true, 0);
                m_propLayout = layout;
            }
            // The old rows go before the query runs, so a query that fails leaves an empty grid
            // and not the previous item's stock.
            g->SetRows(g->FixedRows());
            auto rs = DB->OpenRecordsetP(QStringLiteral("SELECT J.*, C.OrderNo  FROM JXC_CKCJB AS J LEFT JOIN JXC_CK AS "
                                                        "C ON J.CKName = C.Name  where CLCode=? order by C.OrderNo, J.ID"),
                                         {code});
            if (!rs) return;
            // ColIndex is negative for a column the layout lacks; such a column is skipped below.
            const int ck = g->ColIndex(QStringLiteral("CKName")), cl = g->ColIndex(QStringLiteral("CLCode"));
            for (; !rs->EOF_(); rs->MoveNext()) {
                // The row is added first and then filled. With one fixed row, the first record
                // takes Rows from 1 to 2 and lands in row 1.
                g->SetRows(g->Rows() + 1);
                const int r = g->Rows() - 1;
                if (ck >= 0) g->SetTextMatrix(r, ck, rs->Value(QStringLiteral("CKName")).toString());
                if (cl >= 0) g->SetTextMatrix(r, cl, code);
                for (const char* key : {"Amount", "UpAmount", "DownAmount"}) {
                    const int c = g->ColIndex(QString::fromLatin1(key));
                    if (c >= 0)
                        g->SetTextMatrix(r, c,
                                         goodsNumberText(mdlJxc::NumberOfValue(rs->Value(QString::fromLatin1(key)))));
                }
            }
            rs->Close();
        } else if (tabIndex == 1) {
            PropGridType = 22;
            // LoadGridBySQL takes finished SQL text with no parameters, so the code has to go
            // through SqlQuote.
            mdlGridEx::LoadGridBySQL(grdProp[1], *DB,
                                     QStringLiteral("Select * From Pub_CJPrice Where Code=") + vdb::SqlQuote(code) +
                                         QStringLiteral(" Order By ID"),
                                     true);
            mdlGridEx::MaterializeVirtualRows(grdProp[1]);
        } else if (tabIndex == 2) {
            PropGridType = 154;
            vgrid::FlexGrid* g = grdProp[2];
            mdlGridEx::LoadGridBySQL(g, *DB,
                                     QStringLiteral("Select * From SC_BOM Where ParentCode=") + vdb::SqlQuote(code) +
                                         QStringLiteral(" Order By OrderNo"),
                                     true);
            mdlGridEx::MaterializeVirtualRows(g);
            // Each component row gets a clsMtl of its own, filled from its cells.
            // takeComponentCell fetches it through RowRecordOf; without it a typed amount or
            // remark would change the cell alone.
            for (int r = g->FixedRows(); r < g->Rows(); ++r) {
                auto line = std::make_shared<clsMtl>();
                mdlMtl::UpdateGridRowToMtl(g, r, *line);
                mdlGridEx::SetRowRecord(g, r, line);
            }
            // Components can be edited only while CheckFlag is 0 and right 3 is not denied. With
            // MsgID 0 the right is not asked for, so CheckFlag alone decides.
            if (cMtl) g->setEnabled(cMtl->CheckFlag == 0 && !(MsgID != 0 && mdlSystem::IsOperDenied(MsgID, 3)));
            PropPrintTitle = QStringLiteral("物料结构清单");
            // The grid has just been read from the database, so it holds no unsaved component
            // changes.
            BOMChanged = false;
            if (cMtl) {
                // The label shows the present state, while the button's text names the step that
                // reverses it.
                lblFlag->setText(cMtl->CheckFlag != 0 ? QStringLiteral("已审核") : QStringLiteral("未审核"));
                // The button is found by its data, because its text changes with the state.
                for (QAction* a : tbrProp[0]->actions())
                    if (a->data().toString() == QLatin1String("Audit"))
                        a->setText(cMtl->CheckFlag != 0 ? QStringLiteral("反审") : QStringLiteral("审核"));
                txtAuthMan->setText(cMtl->AuthMan);
                txtAuthDate->setText(cMtl->AuthDate);
                txtBillMan->setText(cMtl->BillMan);
                txtBillDate->setText(cMtl->BillDate);
            }
        }
        // The pictures have a tab of their own: read when it is the one shown (switching to it loads
        // it), else emptied so that it never holds another goods item's pictures.
        if (tabIndex != 3) {
            lstProp->clear();
            return;
        }
        // Pictures belong to the item's numeric ID, unlike the other three tabs, which go by its
        // code.
        auto pics = DB->OpenRecordsetP(QStringLiteral("Select * From Pub_CJImg Where ObjID=? Order By ID"), {PropID});
        if (pics) mdlDraw::LoadListViewPic(lstProp, pics.get());
    });
}

// Makes the newly entered row the current goods item and reloads the visible tab. Moving sideways
// within a row reloads nothing.
void frmGoods::grdPage_AfterRowColChange(int oldRow, int newRow) {
    if (newRow < 1 || newRow >= grdPage->Rows() || oldRow == newRow) return;
    MtlPtr line = MtlOfRow(newRow);
    if (!line) return;
    // Set before LoadProp, which takes the audit state and the signature fields of the component
    // tab from cMtl.
    cMtl = line;
    LoadProp(CurTab, cMtl);
}

void frmGoods::TabProp_Switch(int newTab) {
    if (newTab == CurTab || newTab < 0) return;
    // Kept even when no goods row is current, so that the next row change loads the tab now shown.
    CurTab = newTab;
    if (grdPage->Row() >= grdPage->FixedRows()) LoadProp(CurTab, MtlOfRow(grdPage->Row()));
}

// Copies cost and sale price from the current price row to the current goods item: first the
// database, then the item, then its grid row. A refused update returns before the item or the grid
// has changed.
void frmGoods::ProcSetDftPrice() {
    MtlPtr item = MtlOfRow(grdPage->Row());
    vgrid::FlexGrid* prices = grdProp[1];
    if (!item || prices->Row() < prices->FixedRows() || prices->Row() >= prices->Rows()) return;
    const int costCol = prices->ColIndex(QStringLiteral("CostPrice")),
              saleCol = prices->ColIndex(QStringLiteral("SalePrice"));
    // A column missing from the layout counts as 0, and that 0 is written as the item's price.
    const double cost = costCol >= 0 ? mdlJxc::NumberOfValue(prices->TextMatrix(prices->Row(), costCol)) : 0;
    const double sale = saleCol >= 0 ? mdlJxc::NumberOfValue(prices->TextMatrix(prices->Row(), saleCol)) : 0;
    if (!DB->ExecuteP(QStringLiteral("Update ") + TableName + QStringLiteral(" Set CostPrice =?,SalePrice=? Where ID=?"),
                      {cost, sale, item->ID})) {
        goodsWriteRefused(*DB, "ProcSetDftPrice", QString::number(item->ID));
        return;
    }
    item->CostPrice = cost;
    item->SalePrice = sale;
    const int row = grdPage->Row();
    // Without a data source the row is redrawn from the item; with one, only the two price cells
    // are set.
    if (!grdPage->DataSource()) {
        mdlMtl::UpdateMtlToGrid(grdPage, item, row, true);
    } else {
        for (auto [key, v] : {std::pair{"CostPrice", cost}, {"SalePrice", sale}})
            if (const int c = grdPage->ColIndex(QString::fromLatin1(key)); c >= 0)
                grdPage->SetTextMatrix(row, c, goodsNumberText(v));
    }
}

// Decides whether a cell may open for typing. On the stock tab only the limits and three dates
// may; date columns on every tab get the picker in place of the grid's editor.
void frmGoods::grdProp_BeforeEdit(int index, int row, int col, bool& cancel) {
    vgrid::FlexGrid* g = grdProp[index];
    if (row < g->FixedRows()) return;
    if (index == 0) {
        // Lower case, as the column key is lowered before the comparison.
        static const QStringList editable = {QStringLiteral("upamount"), QStringLiteral("downamount"),
                                             QStringLiteral("begindate"), QStringLiteral("builddate"),
                                             QStringLiteral("enddate")};
        if (!editable.contains(g->ColKey(col).toLower())) {
            cancel = true;
            return;
        }
    }
    // Date cells take a date from the picker laid over the cell.
    if (g->ColDataType(col) == 7) {
        // Stops the grid's own editor, which would otherwise open under the picker.
        cancel = true;
        QDateEdit* pick = dtPick[index];
        const QRect cell = g->CellRect(row, col);
        pick->setGeometry(cell);
        // Only the date part is read: "2024-03-05 00:00:00" becomes "2024-03-05". An empty or
        // unreadable cell starts the picker at today.
        const QDate d = QDate::fromString(g->TextMatrix(row, col).left(10), QStringLiteral("yyyy-MM-dd"));
        // dtPick_Change compares the chosen date with this text. It is set before setDate, so a
        // change raised by setDate is measured against this cell and not the one edited before.
        pick->setProperty("Tag", g->TextMatrix(row, col));
        pick->setDate(d.isValid() ? d : QDate::currentDate());
        pick->show();
        pick->setFocus();
    }
}

// Stores the picked date in the grid's current cell, and in the database where the tab has a table
// and the row an ID. The cell is found by the grid's Row and Col, so these must still be the ones
// the picker was opened on.
void frmGoods::dtPick_Change(int index) {
    // CurTab can be 3, the pictures, but the grids end at 2.
    vgrid::FlexGrid* g = grdProp[std::clamp(CurTab, 0, 2)];
    const int row = g->Row(), col = g->Col();
    if (row < g->FixedRows() || col < 0) return;
    const QString before = dtPick[index]->property("Tag").toString();
    const QString text = dtPick[index]->date().toString(QStringLiteral("yyyy-MM-dd"));
    if (text == before) return;
    QString table;
    // The component tab gets no table: its dates change only in the grid.
    if (CurTab == 0) table = QStringLiteral("JXC_CKCJBPH");
    if (CurTab == 1) table = QStringLiteral("Pub_CJPrice");
    const int idCol = g->ColIndex(QStringLiteral("ID"));
    bool isId = false;
    const int id = idCol >= 0 ? g->TextMatrix(row, idCol).trimmed().toInt(&isId) : 0;
    // A row without a numeric ID has no row of the table to write: only the cell changes.
    if (!table.isEmpty() && isId) {
        // A column name can't be a bound parameter and is joined into the SQL, so it passes
        // PlainNameOrRaise first.
        const QString key = mdlMtl::PlainNameOrRaise(g->ColKey(col));
        if (!DB->ExecuteP(QStringLiteral("Update ") + table + QStringLiteral(" Set ") + key +
                              QStringLiteral(" = ? Where ID=?"),
                          {QDateTime(dtPick[index]->date(), QTime(0, 0)), id})) {
            // Returning here leaves both the cell and the Tag at the old date, so picking the same
            // date again tries the write again.
            goodsWriteRefused(*DB, "dtPick_Change", table);
            return;
        }
    }
    g->SetTextMatrix(row, col, text);
    // The new date becomes the one to compare with, so choosing it twice writes once.
    dtPick[index]->setProperty("Tag", text);
}

// Sends the typed text to the writer for its tab; a writer that returns false cancels the edit.
// With no goods row current, nothing is written and the text is accepted.
void frmGoods::grdProp_ValidateEdit(int index, int row, int col, bool& cancel) {
    if (grdPage->Row() < grdPage->FixedRows()) return;
    vgrid::FlexGrid* g = grdProp[index];
    if (row < g->FixedRows()) return;
    if (index == 0) {
        const QString key = g->ColKey(col).toLower();
        if (key != QLatin1String("upamount") && key != QLatin1String("downamount")) return;
        if (!writeStockLimit(row, col, g->EditText())) cancel = true;
    } else if (index == 1) {
        if (!writePriceCell(row, col, g->EditText())) cancel = true;
    } else if (index == 2) {
        if (!takeComponentCell(row, col, g->EditText())) cancel = true;
    }
}

bool frmGoods::takeComponentCell(int row, int col, const QString& text) {
    // Component lines change only in the grid and their line objects; the save writes them.
    vgrid::FlexGrid* g = grdProp[2];
    // A typed code fills the whole row from the goods item found; other columns pass their text to
    // the row's line object.
    const QString key = g->ColKey(col);
    if (key.compare(QLatin1String("Code"), Qt::CaseInsensitive) == 0) {
        const QString code = text.trimmed();
        MtlPtr item = mdlMtl::GetMtlByField(code, QStringLiteral("v_PubCJB"), QStringLiteral("Code"));
        // A code that isn't found is not refused: an empty item goes through the same checks and
        // fills the row.
        if (!item) item = std::make_shared<clsMtl>();
        item->SetOriginPrice(item->CostPrice);
        // The ID found is that of the goods item, not of a component line, so it must not stay in
        // the row as the line's ID.
        item->ID = -1;
        // A match in the edited row itself is allowed. If the code stands in row 4, typing it in
        // row 2 is refused, while typing it again in row 4 passes.
        const int found = g->FindRow(code, g->FixedRows(), col, false, true);
        if (found >= g->FixedRows() && found != row) {
            MsgBox(QStringLiteral("编码【") + code + QStringLiteral("】 已经存在！请重新输入!"), vbExclamation);
            return false;
        }
        // A goods item can't be its own component.
        if (cMtl && code == cMtl->Code) {
            MsgBox(QStringLiteral("编码【") + item->Code + QStringLiteral("】 跟主编码相同，请重新选择!"), vbExclamation);
            return false;
        }
        // A typed code starts the line at amount 1, also when it replaces a line that had another
        // amount.
        item->Amount = 1;
        mdlMtl::UpdateMtlToGrid(g, item, row, true);
        return true;
    }
    auto line = std::dynamic_pointer_cast<clsMtl>(mdlGridEx::RowRecordOf(g, row));
    // A row without a line object still accepts the text, but only its cell changes.
    if (!line) return true;
    const QString k = key.toLower();
    if (k == QLatin1String("amount"))
        line->Amount = mdlControl::VbVal(text);
    else if (k == QLatin1String("barcode"))
        line->BarCode = text;
    else if (k == QLatin1String("codeex"))
        line->CodeEx = text;
    else if (k == QLatin1String("custext1"))
        line->CusText1 = text;
    else if (k == QLatin1String("custext2"))
        line->CusText2 = text;
    else if (k == QLatin1String("custext3"))
        line->CusText3 = text;
    else if (k == QLatin1String("remark"))
        line->Remark = text;
    return true;
}

// Writes one upper or lower limit for the row's warehouse to all selected goods items in one
// transaction, then to their objects. False means that nothing was kept and the caller must cancel
// the edit.
bool frmGoods::writeStockLimit(int row, int col, const QString& text) {
    vgrid::FlexGrid* g = grdProp[0];
    // The typed text counts by its numeric value; the limit is written for every selected goods
    // item, also when the current one's cell keeps its value.
    const double x = mdlControl::VbVal(text);
    // grdProp_ValidateEdit lets only the two limit columns through, so anything but UpAmount is
    // DownAmount.
    const bool up = g->ColKey(col).compare(QLatin1String("UpAmount"), Qt::CaseInsensitive) == 0;
    const QString key = up ? QStringLiteral("UpAmount") : QStringLiteral("DownAmount");
    const int ckCol = g->ColIndex(QStringLiteral("CkName"));
    const QString warehouse = ckCol >= 0 ? g->TextMatrix(row, ckCol) : QString();
    QList<MtlPtr> items;
    for (int i = 0; i < grdPage->SelectedRows(); ++i)
        if (MtlPtr m = MtlOfRow(grdPage->SelectedRow(i))) items << m;
    // With no usable selected row, the limit goes to the current goods item alone.
    if (items.isEmpty())
        if (MtlPtr m = MtlOfRow(grdPage->Row())) items << m;
    // One limit for every selected goods item, all of them or none.
    vdb::TransGuard guard(*DB);
    // If the second of three items is refused, the first one's new limit is rolled back too and
    // the third is not tried.
    for (const MtlPtr& m : items)
        if (!DB->ExecuteP(QStringLiteral("Update JXC_CKCJB Set ") + key +
                              QStringLiteral(" = ? Where  CkName=? And CLCode = ? "),
                          {x, warehouse, m->Code})) {
            guard.Rollback();
            goodsWriteRefused(*DB, "grdProp_ValidateEdit", warehouse);
            return false;
        }
    if (!guard.Commit()) {
        goodsWriteRefused(*DB, "grdProp_ValidateEdit", warehouse);
        return false;
    }
    // The objects change only after the commit, so a refused write leaves them with the old
    // limits.
    for (const MtlPtr& m : items) (up ? m->UpAmount : m->DownAmount) = x;
    // The cell takes the number that was stored, not the typed text: "5.50" ends as "5.5".
    g->SetEditText(goodsNumberText(x));
    return true;
}

// Writes one edited price cell at once. The cell itself is left to the grid, which takes the typed
// text when this returns true.
bool frmGoods::writePriceCell(int row, int col, const QString& text) {
    vgrid::FlexGrid* g = grdProp[1];
    if (g->TextMatrix(row, col) == text) return true; // the same text writes nothing
    const int idCol = g->ColIndex(QStringLiteral("ID"));
    bool isId = false;
    const int id = idCol >= 0 ? g->TextMatrix(row, idCol).trimmed().toInt(&isId) : 0;
    // The update finds its row by ID alone, so a row without a numeric one is refused.
    if (!isId) {
        mdlFile::WriteErrorLog(mdlFile::LogSource::Object(QStringLiteral("frmGoods")),
                               QStringLiteral("grdProp_ValidateEdit"), g->TextMatrix(row, idCol),
                               QStringLiteral("价格行没有编号"));
        return false;
    }
    const int type = g->ColDataType(col);
    QVariant value = text;
    // Columns of these two types are bound as numbers: "12.5" is stored as 12.5, an empty cell as
    // 0, and "abc" is refused. Other types are bound as the text typed.
    if (type == 3 || type == 5) {
        double x = 0;
        if (!goodsCellNumber(text, x)) {
            // The database would refuse the text as a number: logged, nothing written.
            mdlFile::WriteErrorLog(mdlFile::LogSource::Object(QStringLiteral("frmGoods")),
                                   QStringLiteral("grdProp_ValidateEdit"), text, QStringLiteral("数据类型不匹配"));
            return false;
        }
        value = x;
    }
    const QString key = mdlMtl::PlainNameOrRaise(g->ColKey(col));
    if (!DB->ExecuteP(QStringLiteral("Update Pub_CJPrice Set ") + key + QStringLiteral(" = ? Where  ID=? "),
                      {value, id})) {
        goodsWriteRefused(*DB, "grdProp_ValidateEdit", QString::number(id));
        return false;
    }
    return true;
}
