// The record input window's page lines: their save with the record, the immediate delete of selected
// lines, the page totals, equipment lines from a pick, material lines and the page toolbar.
#include "dlg_input_ex.h"

#include "app/field_types.h"
#include "app/user_settings.h"
#include "core/error_block.h"
#include "core/msg_box.h"
#include "core/not_available.h"
#include "data/grid_load.h"
#include "data/grid_select.h"
#include "data/grid_write.h"
#include "data/material_line.h"
#include "data/record_ids.h"
#include "data/type_lists.h"
#include "forms/control_item.h"
#include "forms/control_items.h"
#include "forms/field_values.h"
#include "forms/field_widgets.h"
#include "platform/db/db_error.h"
#include "platform/db/recordset.h"
#include "platform/db/vollex11_conn.h"
#include "platform/grid/flex_grid.h"
#include "platform/vb/vb_error.h"
#include "records/equip/equip_amounts.h"
#include "records/input/input_print.h"
#include "records/pickers/doc_pickers.h"
#include "records/records_links.h"

#include <QAction>
#include <QComboBox>
#include <QDate>
#include <cmath>

using mdlControl::ValueText;
using mdlControl::VbVal;

namespace {

// The plain text of a number as cells and fields show it: 12.5, 0.
QString pageNumText(double v) {
    return ValueText(QVariant(v));
}

// The number at the start of a row's cell of that key; 0 when the grid has no such column.
double pageCellNum(const vgrid::FlexGrid* grid, int row, const char* key) {
    const int c = grid->ColIndex(QString::fromLatin1(key));
    return c < 0 ? 0 : VbVal(grid->TextMatrix(row, c));
}

// Writes a row's cell of that key when the grid has the column right of column 0.
void pageSetCell(vgrid::FlexGrid* grid, int row, const char* key, const QString& text) {
    const int c = grid->ColIndex(QString::fromLatin1(key));
    if (c > 0) grid->SetTextMatrix(row, c, text);
}

// Table and field names are joined into SQL text, where they cannot be bound as parameters, so a
// name that IsPlainName rejects raises InvalidArgument before the statement is built. The result
// is the argument's own reference, so the argument must outlive it.
const QString& pagePlainName(const QString& name) {
    if (!mdlSystem::IsPlainName(name))
        vb::Err().Raise(vb::ErrNo::InvalidArgument, QStringLiteral("表名或字段名无效：") + name);
    return name;
}

// The value a page cell is stored as, by the field's type class.
QVariant pageStoredValue(const QString& text, int fieldType) {
    switch (mdlDoc::GetFieldTypeClass(fieldType)) {
    // An empty cell is stored as NULL, not as 0. Other text goes through VbVal, so "12.5 kg" is
    // stored as 12.5 and text without a leading number as 0.
    case 1:
        return text.isEmpty() ? QVariant() : QVariant(VbVal(text));
    case 2: {
        // Text that is no date, blanks included, becomes NULL instead of failing the save.
        const QDateTime d = mdlControl::ParseDateValue(text.trimmed());
        return d.isValid() ? QVariant(d) : QVariant();
    }
    case 3:
        return mdlDoc::StrToBool(text) ? -1 : 0;
    default:
        return text;
    }
}

} // namespace

// An absent layout, an absent field and a failed read all give an empty text, so a caller cannot
// tell them from a field left blank and has to treat empty as "not known".
QString dlgInputEx::ctrlText(const char* field) const {
    QString text;
    if (mCtrlItems)
        vdb::SkipFailure([&] {
            if (ControlItem* item = mCtrlItems->GetItem(QString::fromLatin1(field))) text = item->Text();
        });
    return text;
}

// ---- save and delete ------------------------------------------------------------------------------

void dlgInputEx::SaveProp() {
    // The lines need their owner's ID. When the record stands on a row, that row's ID wins over
    // the one held so far; otherwise mlngID stays as it is.
    if (mAdoRs && mAdoRs->RecordCount() > 0 && !mAdoRs->EOF_() && !mAdoRs->BOF())
        mlngID = long(VbVal(ValueText(mAdoRs->Value(QStringLiteral("ID")))));
    // A record without an ID, or a window without a page, ends here without an error and before
    // the delete, so no stored line is touched.
    if (mlngID < 1 || !grdPage) return;
    vdb::Vollex11Conn* conn = accountConn();
    if (!conn) vb::Err().Raise(vb::ErrNo::DbFailure, QStringLiteral("没有打开的账套"));
    const QString& table = pagePlainName(mstrTableSub);
    const QString& rel = pagePlainName(RelField);
    const QVariantList owner{qlonglong(mlngID)};
    // The page is written whole: the record's rows go, the grid's lines come. The save's transaction
    // holds both, so a failure on the way keeps the rows as they were.
    if (!conn->ExecuteP(QStringLiteral("Delete From ") + table + QStringLiteral(" Where ") + rel +
                            QStringLiteral("=?"),
                        owner))
        vdb::RaiseDbError(*conn);
    // The owner's rows have just been deleted, so this normally returns none. It is opened for the
    // table's fields and as the recordset that AddNew below adds to.
    vdb::RecordsetPtr rs = conn->OpenOrRaise(QStringLiteral("Select * From ") + table +
                                                 QStringLiteral(" Where ") + rel + QStringLiteral("=?"),
                                             owner);
    // Each data column whose key names a field of the table, by the field's own name.
    std::vector<std::pair<int, int>> saved; // grid column, field
    for (int c = grdPage->FixedCols(); c < grdPage->Cols(); ++c) {
        // A column whose key is not a field of the table is for show and is left out of the save.
        // Adding a grid column therefore stores nothing until the table has a field of that name.
        const int f = rs->FieldIndex(grdPage->ColKey(c));
        if (!grdPage->ColKey(c).isEmpty() && f >= 0) saved.emplace_back(c, f);
    }
    const int objCol = grdPage->ColIndex(QStringLiteral("ObjID"));
    // This has to come before the loop, which takes Rows() as the number of lines and reads their
    // values as cell text.
    mdlGridEx::MaterializeVirtualRows(grdPage);
    for (int r = grdPage->FixedRows(); r < grdPage->Rows(); ++r) {
        rs->AddNew();
        for (const auto& [c, f] : saved) {
            const vdb::FieldInfo info = rs->FieldAt(f);
            // The field's type in the table, not the look of the cell, decides how the text is
            // converted.
            rs->SetValue(f, pageStoredValue(grdPage->TextMatrix(r, c), info.Type));
        }
        // Set after the cells on purpose: if the grid has a column for the owner field, its text
        // was copied above and must give way to the record being saved.
        rs->SetValue(rel, qlonglong(mlngID));
        // The insert itself happens inside the callback: it gets the ID to use, puts it over any
        // ID text copied from the grid, and reports back what Update returned. The other fields
        // must therefore be complete by now.
        mdlIndex::InsertWithNewID(*conn, table, QStringLiteral("ID"), [&](int id) {
            rs->SetValue(QStringLiteral("ID"), id);
            return rs->Update();
        });
        // The recount follows the line's Update so that the stored line is there to be counted. A
        // failed recount raises and so fails the whole save, rather than leaving the equipment's
        // quantities out of step with its lines.
        if (mlngGridType == mdlGridEx::kKindEquipFS && objCol >= 0) {
            const long equip = long(VbVal(grdPage->TextMatrix(r, objCol)));
            if (!mdlDoc::CalcEquipSBAmount(equip, mlngGridType, 0))
                vb::Err().Raise(vb::ErrNo::DbFailure, QStringLiteral("资产数量未能重新计算"));
        }
    }
}

void dlgInputEx::DelProp() {
    ErrorBlock(this, "DelProp", {}, [&] {
        vdb::Vollex11Conn* conn = accountConn();
        // Without a connection, a page or a plain table name nothing is deleted, but the totals
        // below are worked out again all the same.
        if (conn && grdPage && mdlSystem::IsPlainName(mstrTableSub))
            // Acceptance lines count in their equipment's quantities: a deleted one is recounted.
            mdlGridEx::GridDelFromDB(grdPage, *conn, mstrTableSub, true, false,
                                     mlngGridType == mdlGridEx::kKindEquipFS ? int(mlngGridType) : 0);
        CalcPropTotal();
    });
}

// ---- totals ---------------------------------------------------------------------------------------

void dlgInputEx::CalcPropTotal() {
    // Takes the page's column sums and writes them to the record's fields. Fields the layout lacks
    // are skipped, and the grid itself is not changed, so it can be called again after any change
    // to the lines.
    if (!mCtrlItems || !grdPage) return;
    auto total = [&](const char* key) { return mdlFile::GridSumColAll(grdPage, QString::fromLatin1(key)); };
    auto set = [&](const char* field, const QString& text) {
        if (ControlItem* item = mCtrlItems->GetItem(QString::fromLatin1(field))) item->SetText(text);
    };
    // These three sums are kept because the funding split and the repair costs below both build on
    // them.
    const double sumP = total("SumP"), sumP1 = total("SumP1"), sumP2 = total("SumP2");
    const std::pair<const char*, const char*> plain[] = {
        {"TotalPrice", "SumP"},        {"TotalAmount", "Amount"},    {"TotalPricePD", "SumPD"},
        {"TotalAmountPD", "PDAmount"}, {"TotalPriceEx", "SumPrice"}, {"TotalAmountEx", "AmountEx"},
        {"TotalPriceBJ", "BJMoney"}};
    for (const auto& [field, key] : plain)
        set(field, pageNumText(total(key)));
    // The split fields are emptied first, since the branches below fill just those that apply.
    // Otherwise a change of funding source would leave the former source's amounts standing beside
    // the new ones.
    for (const char* f :
         {"TotalPrice1", "TotalPrice2", "TotalPrice11", "TotalPrice12", "TotalPrice21", "TotalPrice22"})
        set(f, QString());
    // With a JFFrom field the whole SumP goes to one source and one use. For 上级调拨 and 供应部队 with a
    // sum of 500, TotalPrice1 and TotalPrice11 become 500 and the other four stay empty; any other
    // source leaves all six empty. Without JFFrom the two amounts come from the SumP1 and SumP2
    // columns.
    if (ControlItem* from = mCtrlItems->GetItem(QStringLiteral("JFFrom"))) {
        const QString source = from->cmbBox ? from->cmbBox->currentText() : from->Text();
        QString use;
        if (ControlItem* ly = mCtrlItems->GetItem(QStringLiteral("LYType")))
            use = ly->cmbBox ? ly->cmbBox->currentText() : ly->Text();
        // Any other use, also an empty one or a layout without LYType, counts under the second
        // field of the pair.
        const bool supply = use == QStringLiteral("供应部队");
        if (source == QStringLiteral("上级调拨")) {
            set("TotalPrice1", pageNumText(sumP));
            set(supply ? "TotalPrice11" : "TotalPrice12", pageNumText(sumP));
        } else if (source == QStringLiteral("本级自筹")) {
            set("TotalPrice2", pageNumText(sumP));
            set(supply ? "TotalPrice21" : "TotalPrice22", pageNumText(sumP));
        }
    } else {
        set("TotalPrice1", pageNumText(sumP1));
        set("TotalPrice2", pageNumText(sumP2));
    }
    if (mlngGridTypeC == 6051) {
        const int sumCol = grdPage->ColIndex(QStringLiteral("SumP"));
        if (sumCol < 0) return;
        // Labour starts from the SumP1 total and material from the SumP2 total; then each line's
        // SumP is added to one of them. With totals 100 and 50, a line of 30 with MtlType 1 and
        // one of 20 with MtlType 2 give labour 130 and material 70. A line without a type reads as
        // 0 and goes to material.
        double labour = sumP1, material = sumP2;
        for (int r = grdPage->FixedRows(); r < grdPage->Rows(); ++r) {
            const double v = VbVal(grdPage->TextMatrix(r, sumCol));
            (pageCellNum(grdPage, r, "MtlType") == 1 ? labour : material) += v;
        }
        set("WXRGF", pageNumText(labour));
        set("BYRGF", pageNumText(labour));
        set("WXCLF", pageNumText(material));
        set("BYCLF", pageNumText(material));
    }
    if (mlngGridType == 5036) {
        // Lines marked as counted, whether the mark was scanned ("1") or stored (True, -1).
        double counted = 0;
        if (const int flag = grdPage->ColIndex(QStringLiteral("PDFlag")); flag >= 0)
            for (int r = grdPage->FixedRows(); r < grdPage->Rows(); ++r)
                if (vgrid::FlexModel::IsTrue(grdPage->TextMatrix(r, flag))) ++counted;
        // A marked line counts as one, whatever its quantity: an AmountEx total of 10 with 3
        // marked lines leaves 7. The difference is rounded because the conversion to an integer
        // below cuts off decimals, and a sum such as 6.9999999 would show as 6.
        const double uncounted = std::nearbyint(total("AmountEx") - counted);
        set("SumYPDAmount", QString::number(qlonglong(counted)));
        set("SumWPDAmount", QString::number(qlonglong(uncounted)));
    }
}

// ---- equipment lines ------------------------------------------------------------------------------

void dlgInputEx::CalcEquipAmount(vgrid::FlexGrid* grid, int row) {
    // Works out a row's differences, in and out quantities and money from its AmountEx, Amount,
    // PDAmount and Price cells. Those must be filled before the call, and the page totals have to
    // be recalculated after it, as InsertSBByRs does.
    if (!grid) return;
    ErrorBlock(this, "CalcEquipAmount", {}, [&] {
        QString type;
        // A kind not listed here keeps an empty type: its in and out quantities and their money
        // become 0, while SumP and SumPrice are still worked out.
        switch (mlngGridType) {
        case 6073:
            type = QStringLiteral("入库");
            break;
        case 6027:
            type = QStringLiteral("出库");
            break;
        case 6038:
            type = QStringLiteral("直接领用");
            break;
        case 5036:
            type = QStringLiteral("清查盘点");
            break;
        default:
            break;
        }
        const int exCol = grid->ColIndex(QStringLiteral("AmountEx"));
        const int priceCol = grid->ColIndex(QStringLiteral("Price"));
        // These two columns are required. The others may be missing: they then read as 0 and are
        // not written.
        if (exCol < 0 || priceCol < 0)
            vb::Err().Raise(vb::ErrNo::ItemNotFound, QStringLiteral("明细缺少数量或单价列"));
        bool isNumber = false;
        // AmountEx is read strictly, unlike the other numbers: an empty or partly numeric text
        // raises a type mismatch. This comes before the first write, so the row keeps its former
        // values.
        const double e = grid->TextMatrix(row, exCol).trimmed().toDouble(&isNumber);
        if (!isNumber) vb::Err().Raise(vb::ErrNo::TypeMismatch, QStringLiteral("数量不是数字"));
        const double m = pageCellNum(grid, row, "Amount");
        const double p = VbVal(grid->TextMatrix(row, priceCol));
        // Registered less billed quantity; a stocktake replaces it below with counted less booked.
        pageSetCell(grid, row, "AmountDiff", pageNumText(m - e));
        for (const char* k : {"Amount1", "Amount2", "SumP1", "SumP2"})
            pageSetCell(grid, row, k, QStringLiteral("0"));
        double in = 0, out = 0, counted = 0;
        if (type == QStringLiteral("入库")) {
            in = e;
        } else if (type == QStringLiteral("出库")) {
            out = e;
        } else if (type == QStringLiteral("直接领用")) {
            in = out = e;
        } else if (type == QStringLiteral("清查盘点")) {
            // A stocktake compares the count with the booked AmountEx. With AmountEx 10, price 5
            // and a count of 12, 2 go in, AmountDiff is 2 and SumPD 60. With a count of 7, 3 go
            // out and AmountDiff is -3. An equal count moves nothing.
            const double c = pageCellNum(grid, row, "PDAmount");
            if (c - e > 0)
                in = c - e;
            else
                out = std::fabs(c - e);
            pageSetCell(grid, row, "AmountDiff", pageNumText(c - e));
            counted = p * c;
        }
        pageSetCell(grid, row, "Amount1", pageNumText(in));
        pageSetCell(grid, row, "Amount2", pageNumText(out));
        pageSetCell(grid, row, "SumP1", pageNumText(p * in));
        pageSetCell(grid, row, "SumP2", pageNumText(p * out));
        // SumP prices the registered Amount and SumPrice the quantity of this bill: Amount 10,
        // AmountEx 4 and price 5 give 50 and 20.
        pageSetCell(grid, row, "SumP", pageNumText(p * m));
        pageSetCell(grid, row, "SumPrice", pageNumText(p * e));
        pageSetCell(grid, row, "SumPD", pageNumText(counted));
    });
}

// Adds one line for the object on the recordset's current row. The quantity goes both ways: on
// entry it is the counted number for a stocktake, on return it is the AmountEx the line was given.
// If the object is refused, it comes back unchanged.
void dlgInputEx::InsertSBByRs(vdb::Recordset* rs, double& quantity) {
    const QString ioType = mlngGridType == mdlGridEx::kKindEquipFS ? QString() : ctrlText("ZCIOType");
    if (!rs || rs->RecordCount() < 1 || rs->EOF_() || !grdPage) return;
    // A field the object's table lacks, or one that cannot be read, gives an empty text and so
    // counts as 0 in the quantities below.
    auto value = [&](const char* field) {
        QString text;
        vdb::SkipFailure([&] {
            if (rs->HasField(QString::fromLatin1(field)))
                text = ValueText(rs->Value(QString::fromLatin1(field)));
        });
        return text;
    };
    const QString code = value("Code");
    const long id = long(VbVal(value("ID")));
    const int codeCol = grdPage->ColIndex(QStringLiteral("Code"));
    if (codeCol >= 0)
        for (int r = grdPage->FixedRows(); r < grdPage->Rows(); ++r)
            if (grdPage->TextMatrix(r, codeCol) == code) return; // an object is on the page once
    const QString state = value("UseState");
    if (mlngGridType == 4051 && state == QStringLiteral("已报废")) {
        MsgBox(QStringLiteral("该设备处于[") + state + QStringLiteral("]状态，不能做设备需求引用计划！"),
               vbExclamation);
        return;
    }
    // Filled for acceptance lines alone, the one branch below that reads it.
    mdlDoc::EquipAmounts sums;
    // Read only: the acceptances so far, no line left out. Unread, the line would offer the whole
    // registered quantity again: it is not added.
    if (mlngGridType == mdlGridEx::kKindEquipFS && !mdlDoc::CalcEquipSBAmount(id, mlngGridType, -1, &sums)) {
        MsgBox(QStringLiteral("读取设备[%1]已验收的数量失败，未加入明细，请稍后再试。").arg(code), vbExclamation);
        return;
    }
    // All refusals stand above this call, because it may add a row: an object turned down later
    // would leave an empty line on the page.
    const int row = mdlFile::GetGridCurRow(grdPage, true);
    if (row < grdPage->FixedRows()) return;
    // A new line is no stored line yet: it takes no ID from the object, nor the object's finance number
    // as the voucher code a line gets when it is printed.
    static const QStringList ruled{"ID",      "ObjID", "AmountEx", "PDAmount", "AmountDiff", "Amount1", "Amount2",
                                   "SumP1",   "SumP2", "Memo",     "IOState",  "SumPrice",   "CWCode"};
    // Columns that share a key with a field of the object are copied as they are. The keys in the
    // list are held back: most are set by the rules below or by CalcEquipAmount, the rest stay as
    // the row has them.
    for (int c = grdPage->FixedCols(); c < grdPage->Cols(); ++c) {
        const QString key = grdPage->ColKey(c);
        if (key.isEmpty() || ruled.contains(key) || !rs->HasField(key)) continue;
        // Skipped cell by cell, so one unreadable field does not lose the rest of the line.
        vdb::SkipFailure([&] { grdPage->SetTextMatrix(row, c, ValueText(rs->Value(key))); });
    }
    double diff = quantity, counted = 0;
    const double amount = VbVal(value("Amount"));
    if (mlngGridType == 5036) {
        // The caller's number is the count and the registered amount becomes the booked quantity:
        // a count of 12 against an Amount of 10 gives PDAmount 12, AmountEx 10 and AmountDiff 2.
        counted = quantity;
        quantity = amount;
        diff = counted - amount;
    } else if (mlngGridType == mdlGridEx::kKindEquipFS) {
        // The object's own type decides here, not the field of this window. What is still open is
        // offered: with AmountOut 10, sums.hb 4 and AmountCZ 1 the line gets 5. Any other type
        // leaves the caller's quantity.
        const QString own = value("ZCIOType");
        if (own == QStringLiteral("入库"))
            quantity = VbVal(value("AmountOut")) - sums.hb - VbVal(value("AmountCZ"));
        else if (own == QStringLiteral("直接领用"))
            quantity = VbVal(value("AmountDJ")) - sums.hb - VbVal(value("AmountCZ"));
        // Replaces the registered amount copied by the loop above, so on an acceptance line Amount
        // and AmountEx start out equal.
        pageSetCell(grdPage, row, "Amount", pageNumText(quantity));
        pageSetCell(grdPage, row, "BillDate", QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")));
    } else {
        // The default is the whole registered quantity. An entry offers what has not come in yet,
        // so Amount 10 with AmountIn 4 gives 6; a direct issue does the same with AmountOut, and
        // an issue takes AmountKC as it stands.
        quantity = amount;
        if (ioType == QStringLiteral("入库"))
            quantity = amount - VbVal(value("AmountIn"));
        else if (ioType == QStringLiteral("直接领用"))
            quantity = amount - VbVal(value("AmountOut"));
        else if (ioType == QStringLiteral("出库"))
            quantity = VbVal(value("AmountKC"));
        // The line's Amount stays the registered quantity; AmountEx is the quantity of this bill.
    }
    // SaveProp reads this cell to know which equipment to recount after an acceptance line is
    // stored.
    pageSetCell(grdPage, row, "ObjID", QString::number(id));
    pageSetCell(grdPage, row, "AmountEx", pageNumText(quantity));
    pageSetCell(grdPage, row, "PDAmount", pageNumText(counted));
    pageSetCell(grdPage, row, "AmountDiff", pageNumText(diff));
    pageSetCell(grdPage, row, "IOState", QStringLiteral("完好"));
    pageSetCell(grdPage, row, "OutDepartMent", value("NewDepartMent"));
    grdPage->SetRowData(row, QString::number(id));
    // Needs the cells written above, as it reads AmountEx and PDAmount back from the row and may
    // rewrite AmountDiff. The totals come last because they add up the money columns it fills.
    CalcEquipAmount(grdPage, row);
    CalcPropTotal();
}

// Looks for the code on the page before reading the database, so picking an object twice costs no
// query. The record found is passed on to InsertSBByRs, which sets the quantities.
void dlgInputEx::InsertSBByID(const QString& code, const QString& name, qint64 id) {
    Q_UNUSED(name);
    if (!grdPage) return;
    const int codeCol = grdPage->ColIndex(QStringLiteral("Code"));
    if (codeCol >= 0 && grdPage->FindRow(code, grdPage->FixedRows(), codeCol, true, true) >= 0) return;
    // A record that cannot be read adds no line.
    std::shared_ptr<vdb::Recordset> rs;
    vdb::SkipFailure([&] {
        vdb::Vollex11Conn* conn = accountConn();
        if (conn && mdlSystem::IsPlainName(mstrTableRel))
            rs = conn->OpenOrRaise(QStringLiteral("Select * From ") + mstrTableRel +
                                       QStringLiteral(" Where ID=?"),
                                   {qlonglong(id)});
    });
    // Nothing is counted yet when an object is picked by hand: on a stocktake page an object with
    // Amount 8 starts with PDAmount 0 and AmountDiff -8.
    double quantity = 0;
    ErrorBlock(this, "InsertSBByRs", {}, [&] { InsertSBByRs(rs.get(), quantity); });
    vdb::SkipFailure([&] { CalcPropTotal(); });
}

// Loads the row just when the caller passes an empty rs; one already loaded is kept and not read
// again. If the read fails rs stays null, so the caller has to test it before use.
QVariant dlgInputEx::UpdateObjectState(const QString& table, qint64 id, std::shared_ptr<vdb::Recordset>& rs) {
    if (!rs)
        vdb::SkipFailure([&] {
            vdb::Vollex11Conn* conn = accountConn();
            if (conn && mdlSystem::IsPlainName(table))
                rs = conn->OpenOrRaise(
                    QStringLiteral("Select * From ") + table + QStringLiteral(" Where ID=?"), {id});
        });
    return {};
}

// ---- material lines and the page toolbar --------------------------------------------------------

void dlgInputEx::InsertMtl(const clsMtl& tMtl, bool bAddRow) {
    if (!grdPage) return;
    ErrorBlock(this, "InsertMtl", {}, [&] {
        auto line = tMtl.Clone(); // the caller's line stays as it was
        line->SetOriginPrice(line->CostPrice);
        const int codeCol = grdPage->ColIndex(QStringLiteral("CLCode"));
        // A page holds a material code once; an empty code is a line still to be filled.
        if (codeCol >= 0 && !line->Code.isEmpty() &&
            grdPage->FindRow(line->Code, grdPage->FixedRows(), codeCol, true, true) >= 0)
            return;
        // The duplicate check stands before this call, so a code already on the page does not
        // leave a new empty row behind.
        const int row = mdlFile::GetGridCurRow(grdPage, bAddRow);
        if (row < grdPage->FixedRows()) return;
        // A line without a quantity goes in as one piece; the clone is changed, not the caller's
        // line.
        if (line->Amount == 0) line->Amount = 1;
        mdlMtl::UpdateMtlToGrid(grdPage, line, row, true);
    });
}

void dlgInputEx::SelGoodsForPage() {
    std::shared_ptr<clsMtl> start;
    vdb::SkipFailure([&] {
        const int row = grdPage->Row();
        // Without a current data row start stays null, and the picker opens with no line to begin
        // from.
        if (row < grdPage->FixedRows() || row >= grdPage->Rows()) return;
        // The row's own record is preferred. If the row carries none of this type, a temporary one
        // is read from its cells.
        start = std::dynamic_pointer_cast<clsMtl>(mdlGridEx::RowRecordOf(grdPage, row));
        if (!start) {
            start = std::make_shared<clsMtl>();
            mdlMtl::UpdateGridRowToMtl(grdPage, row, *start);
        }
    });
    // The picker borrows the raw pointer: start owns the line, or shares it with the row, until
    // this method returns.
    if (const auto& link = mdlLinks::Records().showPageGoods)
        link(this, start.get());
    else
        NotAvailableMsg(QStringLiteral("物料选择"));
}

void dlgInputEx::tbrProp_ButtonClick(const QString& key) {
    mstrCurField.clear();
    // A failure that gets this far is skipped. InsertMtl and DelProp run their work in an
    // ErrorBlock of their own inside it.
    vdb::SkipFailure([&] {
        if (key == QLatin1String("Add")) {
            clsMtl line;
            line.EditFlag = 1; // a line typed by hand
            InsertMtl(line, true);
        } else if (key == QLatin1String("AddNew")) {
            ProcProp(2);
        } else if (key == QLatin1String("Delete")) {
            DelProp();
        } else if (key == QLatin1String("Excel") || key == QLatin1String("Export")) {
            if (const auto& link = mdlLinks::Records().exportGrid)
                link(this, grdPage, windowTitle());
            else
                NotAvailableMsg(QStringLiteral("导出"));
        } else if (key == QLatin1String("Print")) {
            const QString file = mdlDoc::RecordTemplatePath(gSettings.DftPathRpt, ParentPath, RptFileName);
            if (const auto& link = mdlLinks::Records().printPreviewGrid)
                link(int(mlngGridTypeC), grdPage, MsgID, file);
            else
                NotAvailableMsg(QStringLiteral("打印"));
        } else if (key == QLatin1String("Sel")) {
            // The page's kind decides first, and its cases return. Kinds not listed fall through
            // to the property type below, and after that to the choice of a related order.
            switch (mlngGridType) {
            case 5003:
            case 5073:
            case 6003:
            case 6112:
                SelGoodsForPage();
                return;
            case mdlGridEx::kKindEquipFS:
                // Neither the record itself nor a part of another asset.
                mdlDoc::ShowSelEquip(this, 1, QStringLiteral(" ID <>? And (IsMain=0 Or IsMain Is Null) "),
                                     {qlonglong(mlngID)});
                return;
            case 6026:
            case 6027:
            case 6038:
            case 6042:
            case 6045:
            case 6073:
            case 6074:
                mdlDoc::ShowSelEquip(this, 1, QString());
                return;
            case 6053: {
                const QString dept = ctrlText("OldDepartMent");
                // An empty department opens the choice without a filter; comparing with an empty
                // text would hide the equipment that has a department.
                if (dept.isEmpty())
                    mdlDoc::ShowSelEquip(this, 1, QString());
                else
                    mdlDoc::ShowSelEquip(this, 1, QStringLiteral(" UseDepartMent=?"), {dept});
                return;
            }
            default:
                break;
            }
            if (mlngPropType == 6) {
                mdlDoc::ShowSelEquip(this, 1, QString());
            } else if (mlngPropType == 7) {
                mdlDoc::ShowSelEmp(this, 1);
            } else if (const auto& link = mdlLinks::Records().showRelOrder) {
                link(this, mstrTableSub, mstrDateCode, int(mlngGridTypeC + 1));
            } else {
                NotAvailableMsg(QStringLiteral("引用单据"));
            }
        }
    });
}
