// Price lists in goods-library files, and bills of materials: cycle checks and expansion.
#include "stock/price_bom.h"

#include "app/sys_db.h"
#include "core/error_block.h"
#include "core/file_dialogs.h"
#include "core/msg_box.h"
#include "platform/db/db_file_copy.h"
#include "platform/db/recordset.h"
#include "platform/db/vollex11_conn.h"
#include "platform/grid/flex_grid.h"
#include "stock/stock_sums.h"

#include <QFileInfo>
#include <QHash>

namespace mdlMtl {

namespace {

// The row's record as a goods line, never null: a row that carries no record, or one of another
// type, raises error 91 with the grid's own row index, so callers use the result without a test.
MtlPtr priceLineOf(vgrid::FlexGrid* grid, int row) {
    auto line = std::dynamic_pointer_cast<clsMtl>(mdlGridEx::RowRecordOf(grid, row));
    if (!line) vb::Err().Raise(91, QStringLiteral("第%1行没有商品明细").arg(row));
    return line;
}

// Import fills its table and looks lines up through this one key, so both sides must keep using
// it. The unit is part of it: code A1 with unit 箱 gives A1箱K, and a price listed for another unit
// of A1 does not match. The comparison is exact, case included.
QString priceKey(const clsMtl& line) {
    return line.Code + line.Unit + QStringLiteral("K");
}

// The goods-library file opened on its own connection; raises with a message for the user when it
// is no goods library with a price list.
std::unique_ptr<vdb::Vollex11Conn> openPriceFileOrRaise(const QString& file) {
    auto conn = std::make_unique<vdb::Vollex11Conn>();
    conn->DataSource = file;
    // The tests run left to right and stop at the first that fails, so Open is not tried on a
    // missing path and the tables are looked up only on an open connection.
    if (!QFileInfo::exists(file) || !conn->Open() || !conn->IsExistTable(QStringLiteral("Pub_CJB")) ||
        !conn->IsExistTable(QStringLiteral("Pub_CJPrice")))
        vb::Err().Raise(vb::ErrNo::InvalidArgument, QStringLiteral("所选文件不是有效的商品库文件：") + file);
    return conn;
}

void importPricesOrRaise(vgrid::FlexGrid* grid, const QString& file) {
    auto conn = openPriceFileOrRaise(file);
    QHash<QString, MtlPtr> prices;
    // The whole list goes into memory and the file is closed before the grid is touched, so an
    // unreadable file changes no line.
    RecordsetPtr rs = conn->OpenOrRaise(QStringLiteral("Select * From Pub_CJPrice"));
    for (; !rs->EOF_(); rs->MoveNext()) {
        auto line = std::make_shared<clsMtl>();
        line->Serial(true, *rs);
        if (!prices.contains(priceKey(*line))) prices.insert(priceKey(*line), line);
    }
    rs->Close();
    conn->Close();
    for (int r = grid->FixedRows(); r < grid->Rows(); ++r) {
        MtlPtr line = priceLineOf(grid, r);
        // value() gives a null pointer for an unknown key, so a line that the file does not list
        // keeps its prices and is merely redrawn.
        if (const MtlPtr price = prices.value(priceKey(*line))) {
            line->CostPrice = price->CostPrice;
            line->SalePrice = price->SalePrice;
            line->SetCJPrice(price->CJPrice());
            line->UpdatePrice(price->Price());
        }
        UpdateTailGridByRow(grid, r);
    }
}

void exportPricesOrRaise(vgrid::FlexGrid* grid, const QString& file) {
    // Only a missing file is created here. An existing one is left as it is and must pass the
    // goods-library test below, as the fresh copy must too.
    if (!QFileInfo::exists(file)) {
        const QString library = mdlSystem::DataPath() + QStringLiteral("vrMtl.mtl");
        // The default library may be in use, its latest rows still in its log.
        if (const QString why = vdb::CopyDatabaseFile(library, file); !why.isEmpty())
            vb::Err().Raise(vb::ErrNo::InvalidArgument, QStringLiteral("无法复制默认商品库文件到：") + file +
                                                            QStringLiteral("\r\n") + why);
    }
    auto conn = openPriceFileOrRaise(file);
    // The old list goes only with the new one written whole.
    vdb::RunInTransaction(*conn, [&] {
        conn->ExecuteOrRaise(QStringLiteral("Delete From Pub_CJPrice"));
        // The condition is never true: the recordset brings the table's columns but no rows, and
        // serves only for adding.
        RecordsetPtr rs = conn->OpenOrRaise(QStringLiteral("Select * From Pub_CJPrice Where 1=0"));
        for (int r = grid->FixedRows(); r < grid->Rows(); ++r) {
            MtlPtr line = priceLineOf(grid, r);
            rs->AddNew();
            line->Serial(false, *rs);
            // Update reports failure by its result alone. Raising turns that into an exception
            // leaving the transaction's body, without which the delete above would be kept with a
            // row short.
            if (!rs->Update()) vdb::RaiseDbError(*conn);
        }
        rs->Close();
    });
    conn->Close();
}

// The components of a product as lines, in their order: loaded from the goods row and the bill's
// custom texts, listed at the cost price, Amount = per-unit quantity × amount.
QVector<MtlPtr> bomComponentsOrRaise(const QString& productCode, double amount) {
    vdb::Vollex11Conn& conn = stocksql::StockConnOrRaise();
    // Goes one level down only: a component with a bill of its own comes back as a plain line. The
    // inner join drops components whose code has no goods row, and a product without a bill gives
    // an empty list.
    RecordsetPtr rs =
        conn.OpenOrRaise(QStringLiteral("Select B.Remark As BRowLevel, B.Amount As BomAmount, B.CusText1, "
                                        "B.CusText2, C.Code, C.CodeEx, C.BarCode, "
                                        "C.Name, C.XHType, C.Unit, C.FZUnit, C.SName, C.SizeEx, C.Color, "
                                        "C.MtlType, C.GroupID, C.GG, C.PinPai, "
                                        "C.CostPrice, C.UpAmount, C.DownAmount, C.BuyPrice, C.SalePrice, "
                                        "C.UseDate, C.ProductArea, C.BookInDate, "
                                        "C.ColorGroupID, C.SizeGroupID, C.IsZZCX From SC_BOM As B Inner Join "
                                        "Pub_CJB As C On B.Code=C.Code Where "
                                        "B.ParentCode=? Order By B.OrderNo, B.ID"),
                         {productCode});
    QVector<MtlPtr> out;
    for (; !rs->EOF_(); rs->MoveNext()) {
        auto line = std::make_shared<clsMtl>();
        line->Serial(true, *rs);
        // Must follow Serial, which loads the cost price that is copied here.
        line->SetOriginPrice(line->CostPrice);
        // BomAmount is the quantity for one unit of the product: 0.5 per unit for 12 units gives
        // 6. A null quantity counts as 0.
        line->Amount = rs->Value(QStringLiteral("BomAmount")).toDouble() * amount;
        out << line;
    }
    return out;
}

} // namespace

bool LoadPropFile(vgrid::FlexGrid* grid, int mode, const QString& file) {
    // A failure is logged only; the success message is then not shown.
    const bool done = ErrorBlock("mdlMtl", "LoadProp", file, false, [&] {
        // Raised inside the block, so a null grid ends like other failures: logged, with false as
        // the result.
        if (!grid) vb::Err().Raise(91, QStringLiteral("没有明细表格"));
        if (mode == 1)
            importPricesOrRaise(grid, file);
        else
            exportPricesOrRaise(grid, file);
        return true;
    });
    if (!done) return false;
    MsgBox(mode == 1 ? QStringLiteral("已经成功导入！") : QStringLiteral("已经成功导出！"), vbExclamation);
    return true;
}

bool LoadProp(vgrid::FlexGrid* grid, int mode) {
    const QString file = mode == 1 ? mdlFile::ShowOpenFileDialog(QString(), QStringLiteral("mtl"))
                                   : mdlFile::ShowSaveFileDialog(QString(), QStringLiteral("mtl"));
    if (file.isEmpty()) return false; // cancelled
    return LoadPropFile(grid, mode, file);
}

// Depth-first walk. path holds the codes above code and gains code only for the next level, so a
// code listing itself is found one level down: with A listing A below P, "P," holds no "A,", then
// "P,A," does, and P,A,A is reported. Testing before descending is what ends the walk on a cyclic
// bill.
bool IsValidBOMCode(const QString& code, const QString& ownerCode, const QString& path, QString& report) {
    Q_UNUSED(ownerCode);
    return ErrorBlock("mdlMtl", "IsValidBOMCode", code, false, [&] {
        vdb::Vollex11Conn& conn = stocksql::StockConnOrRaise();
        vdb::RowsRead rows;
        if (!conn.ReadRows(QStringLiteral("Select Code From SC_BOM Where ParentCode=? Order By OrderNo, ID"),
                           {code}, &rows))
            vdb::RaiseDbError(conn);
        for (const auto& row : rows.rows) {
            const QString component = row[0].toString();
            if ((path + QStringLiteral(",")).contains(component + QStringLiteral(","), Qt::CaseSensitive))
                report += QStringLiteral("\r") + path + QStringLiteral(",") + component;
            else if (!IsValidBOMCode(component, code, path + QStringLiteral(",") + code, report))
                if (report.isEmpty())
                    vb::Err().Raise(vb::ErrNo::InvalidArgument, QStringLiteral("物料清单检查失败"));
        }
        return report.isEmpty();
    });
}

bool IsValidBOM(vgrid::FlexGrid* grid, const QString& parentCode) {
    return ErrorBlock("mdlMtl", "IsValidBOM", parentCode, false, [&] {
        QString report;
        const int col = grid->ColIndex(QStringLiteral("Code"));
        // The first level comes from the grid's rows, so unsaved edits count; the levels below
        // come from the saved bills.
        for (int r = grid->FixedRows(); r < grid->Rows(); ++r) {
            const QString code = col < 0 ? QString() : grid->TextMatrix(r, col);
            if (!IsValidBOMCode(code, parentCode, parentCode, report) && report.isEmpty())
                vb::Err().Raise(vb::ErrNo::InvalidArgument, QStringLiteral("物料清单检查失败"));
        }
        if (report.isEmpty()) return true;
        // Each chain starts with a carriage return and so gets its own line: P,A,A is shown as
        // P->A->A.
        MsgBox(QStringLiteral("该物料清单存在循环引用问题！") +
                   report.replace(QStringLiteral(","), QStringLiteral("->")),
               vbExclamation);
        return false;
    });
}

void ProcBacthEdit(vgrid::FlexGrid* grid) {
    ErrorBlock("mdlMtl", "ProcBacthEdit", QString(), [&] {
        const int n = grid->Rows();
        QVector<int> expanded;
        QVector<MtlPtr> components;
        for (int r = grid->FixedRows(); r < n; ++r) {
            // All bills are read before the grid changes, so a failing read or a row without a
            // goods line leaves it whole.
            MtlPtr parent = priceLineOf(grid, r);
            const QVector<MtlPtr> parts = bomComponentsOrRaise(parent->Code, parent->Amount);
            if (parts.isEmpty()) continue;
            // Indexes are gathered in ascending order and removed from the last back. With rows 2
            // and 5, removing 2 first would move 5 to 4 and the wrong row would go.
            expanded << r;
            components += parts;
        }
        if (components.isEmpty()) return;
        // Only the expanded lines go; a row the user happened to select stays.
        for (int i = expanded.size() - 1; i >= 0; --i)
            grid->RemoveItem(expanded[i]);
        for (const MtlPtr& line : components) {
            grid->SetRows(grid->Rows() + 1);
            UpdateMtlToGrid(grid, line, grid->Rows() - 1, true);
        }
    });
}

void LoadBomToGrid(vgrid::FlexGrid* grid, const clsMtl& product, int flag) {
    Q_UNUSED(flag);
    ErrorBlock("mdlMtl", "ProcBacthEdit", product.Code, [&] {
        // Read before the grid is cleared, so that a failure keeps the present lines too.
        const QVector<MtlPtr> parts = bomComponentsOrRaise(product.Code, product.Amount);
        if (parts.isEmpty()) return;
        grid->SetRows(grid->FixedRows());
        int id = -1;
        for (const MtlPtr& line : parts) {
            // The query selects no ID column; the running negative numbers keep the lines
            // distinct.
            line->ID = id--;
            grid->SetRows(grid->Rows() + 1);
            UpdateMtlToGrid(grid, line, grid->Rows() - 1, true);
        }
    });
}

void UpdateRowAfterEdit(vgrid::FlexGrid*, int) {}

} // namespace mdlMtl
