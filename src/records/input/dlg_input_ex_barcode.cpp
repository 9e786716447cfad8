// The record input window's barcode box: scanned, typed or pasted codes into a material page (one
// line per code, a repeated scan adds one) or a stocktaking page (the counted quantity of each piece
// of equipment, with who counted it when), and the stocktaking fill with a department's equipment.
#include "dlg_input_ex.h"

#include "app/session.h"
#include "core/error_block.h"
#include "core/error_log.h"
#include "core/msg_box.h"
#include "data/grid_load.h"
#include "data/grid_source.h"
#include "data/material_line.h"
#include "forms/control_item.h"
#include "forms/control_items.h"
#include "forms/field_values.h"
#include "platform/db/db_error.h"
#include "platform/db/recordset.h"
#include "platform/db/vollex11_conn.h"
#include "platform/grid/flex_grid.h"
#include "platform/vb/vb_error.h"

#include <QDateTime>
#include <QLineEdit>
#include <QRegularExpression>

namespace {

// Writes a page cell of that key when the page has the column; a failing write skips only itself.
void barcodeSetCell(vgrid::FlexGrid* grid, int row, const char* key, const QString& text) {
    vdb::SkipFailure([&] {
        const int c = grid->ColIndex(QString::fromLatin1(key));
        if (c >= grid->FixedCols()) grid->SetTextMatrix(row, c, text);
    });
}

QString barcodeNumText(double v) {
    return mdlControl::ValueText(QVariant(v));
}

// The first data row whose cell of that key equals text, without regard to letter case as the
// databases compare codes; -1 when none or the page has no such column.
int barcodeFindRow(vgrid::FlexGrid* grid, const char* key, const QString& text) {
    const int c = grid->ColIndex(QString::fromLatin1(key));
    return c < 0 ? -1 : grid->FindRow(text, grid->FixedRows(), c, false, true);
}

} // namespace

void dlgInputEx::ProcBarCode() {
    if (mlngPropType == 1)
        ErrorBlock(this, "InsertMtlByCode", {}, [&] { InsertMtlByCode(); });
    else if (mlngPropType == 6)
        ErrorBlock(this, "InsertSBByBarCode", {}, [&] { InsertSBByBarCode(); });
}

void dlgInputEx::InsertMtlByCode() {
    if (!grdPage || !txtBarCode) return;
    const QString code = txtBarCode->text();
    auto addOne = [&](int row) {
        auto line = std::dynamic_pointer_cast<clsMtl>(mdlGridEx::RowRecordOf(grdPage, row));
        if (!line) {
            line = std::make_shared<clsMtl>();
            mdlMtl::UpdateGridRowToMtl(grdPage, row, *line);
        }
        line->Amount += 1;
        mdlMtl::UpdateMtlToGrid(grdPage, line, row, true);
    };
    int row = barcodeFindRow(grdPage, "BarCode", code);
    if (row >= 0) {
        addOne(row);
    } else {
        MtlPtr found = mdlMtl::GetMtlByKey(code, 2, QString(), QStringLiteral("BarCode"));
        found->Amount = 1;
        if (found->Code.isEmpty()) found = mdlMtl::GetMtlByKey(code, 2, QString(), QStringLiteral("Code"));
        // Unknown: the text stays in the box to be corrected.
        if (found->Code.isEmpty()) return;
        // A page without a bar-code column finds a scanned material's line by its code: one more of it.
        row = barcodeFindRow(grdPage, "CLCode", found->Code);
        if (row >= 0)
            addOne(row);
        else
            InsertMtl(*found, true);
    }
    txtBarCode->clear();
}

void dlgInputEx::InsertSBByBarCode() {
    if (!grdPage || !txtBarCode) return;
    const QStringList entries = txtBarCode->text().split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
    for (const QString& entry : entries) {
        QString code = entry;
        double quantity = 1;
        const int comma = entry.indexOf(QLatin1Char(','));
        if (comma >= 0) {
            code = entry.left(comma);
            bool isNumber = false;
            quantity = entry.mid(comma + 1).trimmed().toDouble(&isNumber);
            // The batch ends here, logged: what came before is recorded, the box keeps its text.
            if (!isNumber) vb::Err().Raise(vb::ErrNo::TypeMismatch, QStringLiteral("数量不是数字：") + entry);
        }
        // A blank line (or an empty box) is no code.
        if (code.isEmpty()) continue;
        InsertSBBarCodeEx(code, quantity);
    }
    txtBarCode->clear();
}

bool dlgInputEx::InsertSBBarCodeEx(const QString& code, double dAmount, bool* readFailed) {
    if (readFailed) *readFailed = false;
    if (!grdPage) return false;
    int row = barcodeFindRow(grdPage, "BarCode", code);
    if (row < 0) {
        vdb::Vollex11Conn* conn = accountConn();
        if (!conn) return false;
        vdb::RecordsetPtr rs;
        const bool read = vdb::SkipFailure([&] {
            rs = conn->OpenOrRaise(QStringLiteral("Select * From EquipMent  Where BarCode=?"), {code});
        });
        // A failed read is no unknown code: the caller keeps it to be tried again.
        if (!read && readFailed) *readFailed = true;
        if (!rs || rs->EOF_()) return false;
        // The equipment's line may be on the page without its barcode: that line is counted.
        QString equipCode;
        vdb::SkipFailure([&] { equipCode = mdlControl::ValueText(rs->Value(QStringLiteral("Code"))); });
        if (!equipCode.isEmpty()) row = barcodeFindRow(grdPage, "Code", equipCode);
        if (row < 0) {
            const int before = grdPage->Rows();
            double quantity = dAmount;
            ErrorBlock(this, "InsertSBByRs", {}, [&] { InsertSBByRs(rs.get(), quantity); });
            // Refused (the user was told why): the equipment exists, nothing to record.
            if (grdPage->Rows() == before) return true;
            row = grdPage->Row();
        }
    }
    if (row < grdPage->FixedRows()) return true;
    barcodeSetCell(grdPage, row, "PDAmount", barcodeNumText(dAmount));
    double diff = dAmount;
    vdb::SkipFailure([&] {
        const int ex = grdPage->ColIndex(QStringLiteral("AmountEx"));
        if (ex >= 0) diff = dAmount - mdlControl::VbVal(grdPage->TextMatrix(row, ex));
    });
    barcodeSetCell(grdPage, row, "AmountDiff", barcodeNumText(diff));
    barcodeSetCell(grdPage, row, "PDFlag", QStringLiteral("1"));
    barcodeSetCell(grdPage, row, "PDDate",
                   QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    barcodeSetCell(grdPage, row, "PDMan", gSession.UserName);
    CalcEquipAmount(grdPage, row);
    vdb::SkipFailure([&] { CalcPropTotal(); });
    return true;
}

void dlgInputEx::AutoEquipPD() {
    ControlItem* dept = nullptr;
    if (mCtrlItems) vdb::SkipFailure([&] { dept = mCtrlItems->GetItem(QStringLiteral("DepartMent")); });
    if (!dept) {
        MsgBox(QStringLiteral("无部门设置字段，无法自动盘点！"), vbOKOnly);
        return;
    }
    const QString department = dept->Text().trimmed();
    ErrorBlock(this, "AutoEquipPD", {}, [&] {
        vdb::Vollex11Conn* conn = accountConn();
        if (!conn || !grdPage) vb::Err().Raise(vb::ErrNo::DbFailure, QStringLiteral("没有打开的账套"));
        QString error;
        // Loaded as the page is, without the progress bar.
        auto rows = mdlGridEx::QueryRows::Open(
            *conn,
            QStringLiteral("Select *, Amount As AmountEx,Amount*1 As PDAmount,  ID as ObjID From v_EquipMent "
                           "Where UseDepartment =?"),
            &error, mdlGridEx::QueryRows::kPageSize, {department});
        if (!rows) vb::Err().Raise(vb::ErrNo::DbFailure, error);
        mdlGridEx::ShowQueryRows(grdPage, rows);
        // The lines are counted and edited one by one, and none is a stored line yet: the IDs shown
        // are the equipment's, which a delete of the line must never take for a stored line's.
        mdlGridEx::MaterializeVirtualRows(grdPage);
        const int idCol = grdPage->ColIndex(QStringLiteral("ID"));
        if (idCol >= grdPage->FixedCols())
            for (int r = grdPage->FixedRows(); r < grdPage->Rows(); ++r)
                grdPage->SetTextMatrix(r, idCol, QString());
        CalcPropTotal();
    });
}
