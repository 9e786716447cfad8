// Row objects of grid rows, and the goods look-ups by code.
#include "data/material_line.h"

#include "app/session.h"
#include "core/error_block.h"
#include "platform/db/vollex11_conn.h"
#include "platform/grid/flex_grid.h"
#include "app/user_settings.h"

#include <QRegularExpression>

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

QString PlainNameOrRaise(const QString& name) {
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    if (!plain.match(name).hasMatch())
        vb::Err().Raise(vb::ErrNo::InvalidArgument, QStringLiteral("无效的表名或字段名：") + name);
    return name;
}

void SetLastCusPrice(const QString& customer, clsMtl& line) {
    if (!gSession.DbConn) vb::Err().Raise(91, QStringLiteral("帐套数据库未打开"));
    vdb::Vollex11Conn& conn = *gSession.DbConn;
    vdb::RowsRead rows;
    if (!conn.ReadRows(QStringLiteral("Select Top 1 Price, CJPrice From v_cjio Where (OrderType=41 Or "
                                      "OrderType=44) And Customer=? And CLCode=? And Unit=? And ID<>? "
                                      "Order By BillDate Desc, ID Desc"),
                       {customer, line.Code, line.Unit, line.ID}, &rows))
        vdb::RaiseDbError(conn);
    if (rows.rows.isEmpty()) return;
    const double price = rows.rows[0][0].toDouble();
    // The list price first: set last, it would take the old discount factor over the sold price a
    // second time.
    line.SalePrice = price;
    line.SetOriginPrice(line.SalePrice);
    line.SetCJPrice(rows.rows[0][1].toDouble());
    line.SetPrice(price);
}

MtlPtr GetMtlByKey(const QVariant& value, int mode, const QString& customer, const QString& field) {
    auto found = ErrorBlock("mdlMtl", "GetMtlByKey", value.toString(), MtlPtr(), [&] {
        if (!gSession.DbConn) vb::Err().Raise(91, QStringLiteral("帐套数据库未打开"));
        auto line = std::make_shared<clsMtl>();
        RecordsetPtr rs = gSession.DbConn->OpenRecordsetP(
            QStringLiteral("Select * From v_PubCJB Where ") + PlainNameOrRaise(field) + QStringLiteral(" =?"),
            {value});
        if (!rs) vdb::RaiseDbError(*gSession.DbConn);
        if (rs->EOF_()) return line;
        line->Serial(true, *rs);
        rs->Close();
        if (mode == 2) {
            switch (gSettings.DftPriceType) {
            case 1:
                line->SalePrice = line->Price1;
                break;
            case 2:
                line->SalePrice = line->Price2;
                break;
            default:
                break;
            }
            line->SetOriginPrice(line->SalePrice);
            if (gSettings.DftPriceType == 3 && !customer.isEmpty()) {
                // A goods row is no bill line: none of the customer's lines is its own last price.
                const int goodsID = line->ID;
                line->ID = -1;
                ErrorBlock("mdlMtl", "SetLastCusPrice", customer, [&] { SetLastCusPrice(customer, *line); });
                line->ID = goodsID;
            }
        } else {
            line->SetOriginPrice(line->CostPrice);
        }
        line->MoneyType = gMoneyType;
        line->ID = -1;
        return line;
    });
    // A failed look-up reads as not found: a new, empty line.
    return found ? found : std::make_shared<clsMtl>();
}

} // namespace mdlMtl
