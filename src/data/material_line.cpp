// Row objects of grid rows, and the goods look-ups by code.
#include "data/material_line.h"

#include "app/session.h"
#include "core/error_block.h"
#include "platform/db/vollex11_conn.h"
#include "platform/grid/flex_grid.h"

QString gMoneyType;

namespace mdlGridEx {

RowRecordPtr RowRecordOf(const vgrid::FlexGrid* grid, int row) {
    const QVariant v = grid->RowData(row);
    return v.userType() == qMetaTypeId<RowRecordPtr>() ? v.value<RowRecordPtr>() : nullptr;
}

void SetRowRecord(vgrid::FlexGrid* grid, int row, RowRecordPtr record) {
    grid->SetRowData(row, QVariant::fromValue(std::move(record)));
}

} // namespace mdlGridEx

namespace mdlMtl {

bool IsExistMtlCode(const QString& code) {
    return ErrorBlock("mdlMtl", "IsExistMtlCode", code, false, [&] {
        if (!gSession.DbConn) vb::Err().Raise(91, QStringLiteral("帐套数据库未打开"));
        const QString sql = QStringLiteral("Select Name From Pub_CJB Where Code =?");
        RecordsetPtr rs = gSession.DbConn->OpenRecordsetP(sql, {code});
        if (!rs) vdb::RaiseDbError(*gSession.DbConn);
        const bool found = rs->RecordCount() > 0;
        rs->Close();
        return found;
    });
}

MtlPtr GetMtlByKey(const QVariant& value, int mode, const QString& customer, const QString& field) {
    Q_UNUSED(customer);
    auto line = std::make_shared<clsMtl>();
    ErrorBlock("mdlMtl", "GetMtlByKey", value.toString(), [&] {
        if (!gSession.DbConn) vb::Err().Raise(91, QStringLiteral("帐套数据库未打开"));
        RecordsetPtr rs = gSession.DbConn->OpenRecordsetP(
            QStringLiteral("Select * From v_PubCJB Where ") + field + QStringLiteral(" =?"), {value});
        if (!rs) vdb::RaiseDbError(*gSession.DbConn);
        if (rs->RecordCount() < 1) return;
        line->Serial(true, *rs);
        rs->Close();
        line->SetOriginPrice(mode == 2 ? line->SalePrice : line->CostPrice);
        line->MoneyType = gMoneyType;
        line->ID = -1;
    });
    return line;
}

} // namespace mdlMtl
