// The material line and one grid row: the line's values under the columns' keys, the row's state
// colours, the computed cells, and the cells read back into a line.
#include "data/material_line.h"

#include "app/sys_parms.h"
#include "core/error_block.h"
#include "core/text_convert.h"
#include "platform/db/db_error.h"
#include "platform/grid/flex_grid.h"
#include "platform/grid/flex_types.h"

namespace {

using mdlConvert::NumberText;
using MtlCellText = QString (*)(clsMtl&);

// One grid column key and the function that makes its text. The line is passed as non-const
// because working out some texts changes it, so the order of a table of these entries matters.
struct MtlGridKey {
    const char* key;
    MtlCellText text;
};

QString mtlWholeText(int v) {
    return QString::number(v);
}

// The lambda captures nothing and so converts to a plain function pointer. Inside expr the line is
// called m.
#define MTL_CELL(key, expr)                                                                                  \
    MtlGridKey {                                                                                             \
        key, [](clsMtl& m) -> QString { return expr; }                                                       \
    }

// What a line shows in a row, key by key, in the order the cells are written.
const MtlGridKey kMtlToGridKeys[] = {
    MTL_CELL("ID", mtlWholeText(m.ID)),
    MTL_CELL("OrderNo", mtlWholeText(m.OrderNo)),
    MTL_CELL("MtlType", mtlWholeText(m.MtlType)),
    MTL_CELL("Code", m.Code),
    MTL_CELL("CodeEx", m.CodeEx),
    MTL_CELL("BarCode", m.BarCode),
    MTL_CELL("Color", m.Color),
    MTL_CELL("SizeEx", m.SizeEx),
    MTL_CELL("PinPai", m.PinPai),
    MTL_CELL("PiHao", m.PiHao),
    MTL_CELL("FCode", m.FCode),
    MTL_CELL("PosCode", m.PosCode),
    MTL_CELL("EmpMan", m.EmpMan),
    MTL_CELL("MoneyType", m.MoneyType),
    MTL_CELL("SName", m.sName),
    MTL_CELL("Name", m.name),
    MTL_CELL("CLCode", m.Code),
    MTL_CELL("CLName", m.name),
    MTL_CELL("GroupName", m.GroupName),
    MTL_CELL("ProductArea", m.ProductArea),
    MTL_CELL("Unit", m.Unit),
    MTL_CELL("XHType", m.XHType),
    MTL_CELL("Amount", NumberText(m.Amount)),
    MTL_CELL("AmountExec", NumberText(m.AmountExec)),
    MTL_CELL("AmountOut", NumberText(m.AmountOut)),
    MTL_CELL("KCAmount", NumberText(m.KCAmount())),
    MTL_CELL("PDAmount", NumberText(m.PDAmount)),
    MTL_CELL("QMAmount", NumberText(m.PDAmount - m.Amount)),
    MTL_CELL("OriginPrice", NumberText(m.OriginPrice())),
    MTL_CELL("CJPrice", NumberText(m.CJPrice())),
    MTL_CELL("RateType", mtlWholeText(m.RateType)),
    MTL_CELL("Price", NumberText(m.Price())),
    MTL_CELL("Price1", NumberText(m.Price1)),
    MTL_CELL("Price2", NumberText(m.Price2)),
    MTL_CELL("Agio", NumberText(m.Agio())),
    MTL_CELL("AgioFlag", mtlWholeText(m.AgioFlag)),
    MTL_CELL("CostPrice", NumberText(m.CostPrice)),
    MTL_CELL("BuyPrice", NumberText(m.BuyPrice)),
    MTL_CELL("SalePrice", NumberText(m.SalePrice)),
    MTL_CELL("JF", NumberText(m.JF)),
    MTL_CELL("Remark", m.Remark),
    MTL_CELL("Memos", m.Memos),
    MTL_CELL("UseDate", mtlWholeText(m.UseDate)),
    MTL_CELL("ExpDate", m.ExpDate),
    MTL_CELL("XFDate", m.XFDate),
    MTL_CELL("ColorGroupID", mtlWholeText(m.ColorGroupID)),
    MTL_CELL("SizeGroupID", mtlWholeText(m.SizeGroupID)),
    MTL_CELL("JS", NumberText(m.JS)),
    MTL_CELL("PerJS", NumberText(m.PerJS())), // after JS: taking it may set JS to 1
    MTL_CELL("FZUnit", m.FZUnit()),
    MTL_CELL("UBAmount", NumberText(m.UBAmount())),
    MTL_CELL("UAmount1", NumberText(m.UAmount1())),
    MTL_CELL("UAmount2", NumberText(m.UAmount2())),
    MTL_CELL("YSFY", NumberText(m.YSFY)),
    MTL_CELL("CusVal1", NumberText(m.CusVal1)),
    MTL_CELL("CusVal2", NumberText(m.CusVal2)),
    MTL_CELL("CusVal3", NumberText(m.CusVal3)),
    MTL_CELL("CusText1", m.CusText1),
    MTL_CELL("CusText2", m.CusText2),
    MTL_CELL("CusText3", m.CusText3),
    MTL_CELL("CusText4", m.CusText4),
    MTL_CELL("CusText5", m.CusText5),
    MTL_CELL("XQDate", m.XQDate),
    MTL_CELL("SJJHDate", m.SJJHDate),
    MTL_CELL("RelBillCode", m.RelBillCode),
    MTL_CELL("RelBillDate", m.RelBillDate),
    MTL_CELL("RelOrderType", mtlWholeText(m.RelOrderType)),
};

QString mtlMoneyText(double v) {
    return NumberText(mdlConvert::RoundEven(v, gParms.MoneyLen));
}

// The computed cells, in the order they are written.
const MtlGridKey kMtlTailKeys[] = {
    MTL_CELL("Amount", NumberText(m.Amount)),
    MTL_CELL("KCAmount", NumberText(m.KCAmount())), // follows the quantity, as a stock take's count sets it
    MTL_CELL("UBAmount", (m.IsNeedCalcUnit = true, m.CalcFJAmount(), NumberText(m.UBAmount()))),
    MTL_CELL("UAmount1", NumberText(m.UAmount1())),
    MTL_CELL("UAmount2", NumberText(m.UAmount2())),
    MTL_CELL("UPrice1", NumberText(m.UPrice1())),
    MTL_CELL("Agio", NumberText(m.Agio())),
    MTL_CELL("Cess", NumberText(m.Cess)),
    MTL_CELL("OriginPrice", NumberText(m.OriginPrice())),
    MTL_CELL("CostPrice", NumberText(m.CostPrice)),
    MTL_CELL("CJPrice", NumberText(m.CJPrice())),
    MTL_CELL("Price", NumberText(mdlConvert::RoundEven(m.Price(), 4))),
    MTL_CELL("SumCess", mtlMoneyText(m.SumCess())),
    MTL_CELL("SumP", mtlMoneyText(m.SumP())),
    MTL_CELL("SumPrice", mtlMoneyText(m.SumPrice())),
    MTL_CELL("SumJF", NumberText(m.SumJF())),
    MTL_CELL("SumYH", NumberText(m.SumYH())),
    MTL_CELL("SumHK", NumberText(m.SumHK())),
    MTL_CELL("SumPEx", NumberText(m.SumPEx())),
    MTL_CELL("SumLR", NumberText(m.SumLR())),
    MTL_CELL("SumLRRate", NumberText(m.SumLRRate())),
    MTL_CELL("SumCost", NumberText(m.SumCost())),
    MTL_CELL("ExpDate", m.ExpDate),
};

#undef MTL_CELL

double mtlCellNumber(const QString& text) {
    return mdlConvert::ValOf(text);
}

// A number that does not fit a 32-bit integer raises Overflow. The row readers below pass over
// ItemNotFound alone, so this error leaves their loop: fields read before it keep their new values
// and later ones are not read.
int mtlCellWhole(const QString& text) {
    const std::optional<qint32> v = mdlConvert::WholeOfNumber(mtlCellNumber(text));
    if (!v) throw vb::VbError(vb::ErrNo::Overflow, QStringLiteral("溢出：%1超出整数范围").arg(text));
    return *v;
}

using MtlCellRead = void (*)(clsMtl&, const QString&);
// One column key and the function that stores the cell's text in the line, the reverse of
// MtlGridKey.
struct MtlReadKey {
    const char* key; // null: OrderNo becomes the row index
    MtlCellRead read;
};

// Here stmt is a whole statement rather than a value, so an entry can carry a condition, as ID
// does. It sees the line as m and the cell's text as t.
#define MTL_READ(key, stmt)                                                                                  \
    MtlReadKey {                                                                                             \
        key, [](clsMtl& m, const QString& t) { stmt; }                                                       \
    }

// Entries are applied from top to bottom, so where two keys fill one field the later column wins:
// CLCode over Code, and Name over CLName. The prices with setters keep the order OriginPrice,
// CJPrice, Agio. An ID cell that is empty or not above zero leaves the line's ID as it was.
const MtlReadKey kMtlReadKeys[] = {
    MTL_READ("ID", if (const double v = mtlCellNumber(t); v > 0) m.ID = mtlCellWhole(t)),
    MTL_READ("Code", m.Code = t),
    MTL_READ("CLName", m.name = t),
    MTL_READ("CLCode", m.Code = t),
    MTL_READ("CodeEx", m.CodeEx = t),
    MTL_READ("BarCode", m.BarCode = t),
    MTL_READ("Color", m.Color = t),
    MTL_READ("SizeEx", m.SizeEx = t),
    MTL_READ("PinPai", m.PinPai = t),
    MTL_READ("PiHao", m.PiHao = t),
    MTL_READ("ExpDate", m.ExpDate = t),
    MTL_READ("FCode", m.FCode = t),
    MTL_READ("PosCode", m.PosCode = t),
    MTL_READ("EmpMan", m.EmpMan = t),
    MTL_READ("MoneyType", m.MoneyType = t),
    MTL_READ("SName", m.sName = t),
    MTL_READ("Name", m.name = t),
    MtlReadKey{nullptr, nullptr},
    MTL_READ("CostPrice", m.CostPrice = mtlCellNumber(t)),
    MTL_READ("Price1", m.Price1 = mtlCellNumber(t)),
    MTL_READ("Price2", m.Price2 = mtlCellNumber(t)),
    MTL_READ("Price", m.SalePrice = mtlCellNumber(t)), // the line's own price stays derived
    MTL_READ("OriginPrice", m.SetOriginPrice(mtlCellNumber(t))),
    MTL_READ("CJPrice", m.SetCJPrice(mtlCellNumber(t))),
    MTL_READ("Cess", m.Cess = mtlCellNumber(t)),
    MTL_READ("Amount", m.Amount = mtlCellNumber(t)),
    MTL_READ("JS", m.JS = mtlCellNumber(t)),
    MTL_READ("Agio", m.SetAgio(mtlCellNumber(t))),
    MTL_READ("AgioFlag", m.AgioFlag = mtlCellWhole(t)),
    MTL_READ("JF", m.JF = mtlCellNumber(t)),
    MTL_READ("XHType", m.XHType = t),
    MTL_READ("Unit", m.Unit = t),
    MTL_READ("ProductArea", m.ProductArea = t),
    MTL_READ("Remark", m.Remark = t),
    MTL_READ("Memos", m.Memos = t),
    MTL_READ("UseDate", m.UseDate = mtlCellWhole(t)),
    MTL_READ("CusVal1", m.CusVal1 = mtlCellNumber(t)),
    MTL_READ("CusVal2", m.CusVal2 = mtlCellNumber(t)),
    MTL_READ("CusVal3", m.CusVal3 = mtlCellNumber(t)),
    MTL_READ("CusText1", m.CusText1 = t),
    MTL_READ("CusText2", m.CusText2 = t),
    MTL_READ("CusText3", m.CusText3 = t),
    MTL_READ("CusText4", m.CusText4 = t),
    MTL_READ("CusText5", m.CusText5 = t),
    MTL_READ("SJJHDate", m.SJJHDate = t),
    MTL_READ("XQDate", m.XQDate = t),
};

// The short form; a key marked always is read whether or not a column carries it.
struct MtlReadExKey {
    const char* key;
    bool always;
};
// Apart from OrderNo, which the reader handles itself, a key listed here must also stand in
// kMtlReadKeys, because its reader is looked up there and called without a null test.
const MtlReadExKey kMtlReadExKeys[] = {
    {"Code", true},     {"Name", true},  {"OrderNo", false},    {"CostPrice", false}, {"OriginPrice", false},
    {"CJPrice", false}, {"Cess", false}, {"Amount", true},      {"Agio", false},      {"JF", false},
    {"XHType", true},   {"Unit", true},  {"ProductArea", true}, {"UseDate", false},
};

#undef MTL_READ

// Compares letter case exactly and steps over the entry with the null key. A key without a reader
// gives null.
MtlCellRead mtlReaderOf(const char* key) {
    for (const MtlReadKey& k : kMtlReadKeys)
        if (k.key && qstrcmp(k.key, key) == 0) return k.read;
    return nullptr;
}

// Passes over the grid's bad index error alone; another failure goes on to the caller's ErrorBlock
// and ends the row.
void mtlSkipBadIndex(const std::function<void()>& step) {
    vdb::SkipFailure({vgrid::ErrBadIndex}, step);
}

// Raises error 91 for a row that has no material line behind it; it does not return, so callers
// may use the line right after their null test.
[[noreturn]] void mtlNoLine() {
    throw vb::VbError(91, QStringLiteral("行中没有材料行对象"));
}

// The grid columns of the line's keys and of its computed cells, found once per column layout of a
// grid (a line writer asks the same keys for every row). Column 0 keeps the running number.
struct MtlColumnPlan {
    // The pointers lead into the static key tables, so they stay valid as long as the program
    // runs. Both lists keep the order of those tables, not the order of the grid's columns.
    std::vector<std::pair<const MtlGridKey*, int>> cells, tail;
    std::vector<bool> inTail; // by column: a computed cell's column
};

// Plans are kept per thread under the grid's layout stamp, so a changed stamp leads to a new plan.
// The returned reference points into the hash: a later call that adds a plan or empties the hash
// may end it, so fetch it again for each row and do not store it.
const MtlColumnPlan& mtlColumnPlanOf(const vgrid::FlexGrid* grid) {
    thread_local QHash<quint64, MtlColumnPlan> plans;
    const quint64 stamp = grid->ColLayoutStamp();
    if (const auto it = plans.constFind(stamp); it != plans.constEnd()) return *it;
    // The hash is emptied rather than trimmed once it holds more than 64 plans, so stamps of old
    // layouts cannot pile up. A plan dropped this way is simply built again when next asked for.
    if (plans.size() > 64) plans.clear();
    MtlColumnPlan plan;
    // Sized by the present column count, so a column index found below can be used as a position
    // directly.
    plan.inTail.assign(size_t(std::max(0, grid->Cols())), false);
    for (const MtlGridKey& k : kMtlToGridKeys)
        if (const int c = grid->ColIndex(QLatin1String(k.key)); c > 0) plan.cells.emplace_back(&k, c);
    for (const MtlGridKey& k : kMtlTailKeys)
        if (const int c = grid->ColIndex(QLatin1String(k.key)); c > 0) {
            // Column 0 and keys without a column have been left out by the test above, so the
            // writers need no test of their own.
            plan.tail.emplace_back(&k, c);
            plan.inTail[size_t(c)] = true;
        }
    return *plans.insert(stamp, std::move(plan));
}

// The line written cell by cell, each refused cell skipped.
bool updateMtlToGridCellByCell(vgrid::FlexGrid* grid, const MtlPtr& line, int row, bool updateTail) {
    clsMtl& m = *line;
    const bool done = ErrorBlock("mdlMtl", "UpdateMtlToGrid", QString(), false, [&] {
        mtlSkipBadIndex([&] { mdlGridEx::SetRowRecord(grid, row, line); });
        // The running number starts at 1 under the fixed rows: with 2 fixed rows, row 2 shows 1
        // and row 5 shows 4.
        mtlSkipBadIndex([&] { grid->SetTextMatrix(row, 0, QString::number(row - grid->FixedRows() + 1)); });
        for (const MtlGridKey& k : kMtlToGridKeys) {
            const int c = grid->ColIndex(QLatin1String(k.key));
            // The text is worked out inside the skipped step, so a bad index passes over this cell
            // alone and the loop goes on to the next key.
            if (c > 0) mtlSkipBadIndex([&] { grid->SetTextMatrix(row, c, k.text(m)); });
        }
        const int last = grid->Cols() - 1;
        // The three colour steps run from weakest to strongest. The returned colour replaces the
        // unsaved one in columns 0 to 3, and an edited line then paints the whole row over both.
        if (!m.IsSaved)
            mtlSkipBadIndex(
                [&] { grid->SetCell(vgrid::CellSetting::BackColor, row, 0, row, 3, mdlMtl::kUnsavedColour); });
        if (m.Amount < 0 || m.TDFlag != 0)
            mtlSkipBadIndex(
                [&] { grid->SetCell(vgrid::CellSetting::BackColor, row, 0, row, 3, mdlMtl::kReturnedColour); });
        if (m.EditFlag == 1)
            mtlSkipBadIndex(
                [&] { grid->SetCell(vgrid::CellSetting::BackColor, row, 0, row, last, mdlMtl::kUnsavedColour); });
        return true;
    });
    // The computed cells come last and only after the row went through, since UpdateTailGridByRow
    // gets its line from the record stored on the row above.
    if (done && updateTail) mdlMtl::UpdateTailGridByRow(grid, row);
    return done;
}

} // namespace

namespace mdlMtl {

// Writes a line into a row and returns false for a null line without touching the grid. For a row
// inside the grid the texts are gathered first and handed over in one call. With updateTail the
// computed cells go into the same call, so UpdateTailGridByRow is not needed here.
bool UpdateMtlToGrid(vgrid::FlexGrid* grid, const MtlPtr& line, int row, bool updateTail) {
    if (!line) return false;
    clsMtl& m = *line;
    // A row out of the grid: each cell is tried and skipped, as the grid refuses it.
    if (row < 0 || row >= grid->Rows()) return updateMtlToGridCellByCell(grid, line, row, updateTail);
    return ErrorBlock("mdlMtl", "UpdateMtlToGrid", QString(), false, [&] {
        const MtlColumnPlan& plan = mtlColumnPlanOf(grid);
        // The row takes shared hold of the line, which is how UpdateTailGridByRow finds it later
        // from the row number alone.
        mdlGridEx::SetRowRecord(grid, row, line);
        std::vector<std::pair<int, QString>> cells;
        // Room for both lists and the running number, so the vector does not grow while it is
        // filled.
        cells.reserve(plan.cells.size() + plan.tail.size() + 1);
        cells.emplace_back(0, QString::number(row - grid->FixedRows() + 1));
        for (const auto& [k, c] : plan.cells) {
            // Price shows why the computed text must win: this table gives 1.23456 in full, while
            // the computed cell rounds it to 1.2346. With updateTail only the second is written;
            // without it the first stays.
            QString text = k->text(m);
            // A cell the computed cells write again keeps only their text (its own is still worked
            // out: some values are taken on first reading).
            if (!updateTail || !plan.inTail[size_t(c)]) cells.emplace_back(c, std::move(text));
        }
        const int last = grid->Cols() - 1;
        // The state is taken before the computed cells are worked out, because those may change
        // the line: the UBAmount entry sets IsNeedCalcUnit and runs CalcFJAmount. The cell by cell
        // path also colours before its computed cells, so both judge the line at the same point.
        const bool unsaved = !m.IsSaved, returned = m.Amount < 0 || m.TDFlag != 0, edited = m.EditFlag == 1;
        // This must follow the loop above, as the computed texts are to be made from a line whose
        // first readings are done. Within the list UBAmount comes before UAmount1 and UAmount2, so
        // these are read after the recalculation.
        if (updateTail)
            for (const auto& [k, c] : plan.tail)
                cells.emplace_back(c, k->text(m));
        grid->SetRowTexts(row, std::move(cells));
        if (unsaved) grid->SetCell(vgrid::CellSetting::BackColor, row, 0, row, 3, kUnsavedColour);
        // An unsaved line with Amount -2 gets both colours in turn and ends with the returned one
        // in columns 0 to 3.
        if (returned) grid->SetCell(vgrid::CellSetting::BackColor, row, 0, row, 3, kReturnedColour);
        // Painted last and across to the last column, so an edited line hides the two marks above.
        if (edited) grid->SetCell(vgrid::CellSetting::BackColor, row, 0, row, last, kUnsavedColour);
        return true;
    });
}

// Works out the computed cells again from the line stored on the row, for use after the line's
// values have changed. It does not read the cells, so typed text must first be taken into the
// line, for example with ReadMtlCell. Colours and the other cells stay as they are.
void UpdateTailGridByRow(vgrid::FlexGrid* grid, int row) {
    ErrorBlock("mdlMtl", "UpdateTailGridByRow", row, [&] {
        MtlPtr line;
        // A refused row or a missing record leaves line null, and so does a record of another
        // type, through the cast. All these cases then end in the one error raised below.
        vdb::SkipFailure({vgrid::ErrBadIndex, vb::ErrNo::ItemNotFound}, [&] {
            line = std::dynamic_pointer_cast<clsMtl>(mdlGridEx::RowRecordOf(grid, row));
        });
        if (!line) mtlNoLine();
        const MtlColumnPlan& plan = mtlColumnPlanOf(grid);
        std::vector<std::pair<int, QString>> cells;
        cells.reserve(plan.tail.size());
        // The texts are completed before the grid is touched, so a failure while working one out
        // leaves the row's old texts in place.
        for (const auto& [k, c] : plan.tail)
            cells.emplace_back(c, k->text(*line));
        // The grid may still refuse the row at this point; a bad index or a missing item then
        // leaves the step without an error.
        vdb::SkipFailure({vgrid::ErrBadIndex, vb::ErrNo::ItemNotFound},
                         [&] { grid->SetRowTexts(row, std::move(cells)); });
    });
}

// Reads a row's cells back into the line, key by key in the order of kMtlReadKeys. Fields whose
// column is missing keep their value, so the line should already hold what the grid does not show.
// The computed sums have no reader and are not taken back.
void UpdateGridRowToMtl(vgrid::FlexGrid* grid, int row, clsMtl& line) {
    ErrorBlock("mdlMtl", "UpdateGridRowToMtl", row, [&] {
        for (const MtlReadKey& k : kMtlReadKeys) {
            if (!k.key) {
                // This is the grid's row index with the fixed rows counted in, not the running
                // number of column 0: with 2 fixed rows, row 3 gives OrderNo 3 while the cell
                // shows 2.
                line.OrderNo = row;
                continue;
            }
            // Asked of the grid for each key and row, without the column plan, which covers only
            // the keys that are written.
            const int c = grid->ColIndex(QLatin1String(k.key));
            if (c > 0)
                vdb::SkipFailure({vb::ErrNo::ItemNotFound}, [&] { k.read(line, grid->TextMatrix(row, c)); });
        }
    });
}

// Stores one cell's text by its column key, for a caller that has the text but need not have a
// grid row. Letter case is ignored here, unlike in mtlReaderOf. A key without a reader, such as
// SumP or OrderNo, returns false and changes nothing. There is no ErrorBlock, so an Overflow from
// a whole number field reaches the caller.
bool ReadMtlCell(clsMtl& line, const QString& key, const QString& text) {
    for (const MtlReadKey& k : kMtlReadKeys)
        if (k.key && key.compare(QLatin1String(k.key), Qt::CaseInsensitive) == 0) {
            k.read(line, text);
            return true;
        }
    return false;
}

// Reads only the keys of the short table, in that table's order, and leaves the line's other
// fields alone, the ID among them.
void UpdateGridRowToMtlEx(vgrid::FlexGrid* grid, int row, clsMtl& line) {
    ErrorBlock("mdlMtl", "UpdateGridRowToMtlEx", row, [&] {
        for (const MtlReadExKey& k : kMtlReadExKeys) {
            // OrderNo is handled before the look-up because its entry in kMtlReadKeys has no key,
            // so mtlReaderOf would find no reader for it.
            if (qstrcmp(k.key, "OrderNo") == 0) {
                line.OrderNo = row;
                continue;
            }
            const MtlCellRead read = mtlReaderOf(k.key);
            // Not tested at once, because an always-read key goes on with whatever index comes
            // back. For the other keys a missing column just leaves the field unchanged.
            const int c = grid->ColIndex(QLatin1String(k.key));
            // A missing column of the always-read keys fails here (the grid's bad index) and ends it.
            if (k.always || c > 0)
                vdb::SkipFailure({vb::ErrNo::ItemNotFound}, [&] { read(line, grid->TextMatrix(row, c)); });
        }
    });
}

} // namespace mdlMtl
