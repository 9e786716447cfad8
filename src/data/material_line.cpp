// Material lines in grid rows and the goods look-ups by code.
#include "data/material_line.h"

#include "app/session.h"
#include "core/error_block.h"
#include "core/text_convert.h"
#include "data/grid_load.h"
#include "platform/db/vollex11_conn.h"
#include "platform/grid/flex_grid.h"

#include <array>
#include <cmath>
#include <variant>

QString gMoneyType;

namespace {

using Member = std::variant<int clsMtl::*, double clsMtl::*, QString clsMtl::*, std::monostate>;
struct Prop {
    const char* name;
    Member member; // monostate: the price, kept behind UpdatePrice
};

const std::array kProps = {
    Prop{"ID", &clsMtl::ID},
    Prop{"ObjID", &clsMtl::ObjID},
    Prop{"OrderNo", &clsMtl::OrderNo},
    Prop{"Code", &clsMtl::Code},
    Prop{"CLName", &clsMtl::CLName},
    Prop{"CLCode", &clsMtl::CLCode},
    Prop{"CodeEx", &clsMtl::CodeEx},
    Prop{"BarCode", &clsMtl::BarCode},
    Prop{"Color", &clsMtl::Color},
    Prop{"SizeEx", &clsMtl::SizeEx},
    Prop{"PinPai", &clsMtl::PinPai},
    Prop{"PiHao", &clsMtl::PiHao},
    Prop{"ExpDate", &clsMtl::ExpDate},
    Prop{"FCode", &clsMtl::FCode},
    Prop{"PosCode", &clsMtl::PosCode},
    Prop{"EmpMan", &clsMtl::EmpMan},
    Prop{"MoneyType", &clsMtl::MoneyType},
    Prop{"SName", &clsMtl::SName},
    Prop{"Name", &clsMtl::Name},
    Prop{"CostPrice", &clsMtl::CostPrice},
    Prop{"SalePrice", &clsMtl::SalePrice},
    Prop{"Price1", &clsMtl::Price1},
    Prop{"Price2", &clsMtl::Price2},
    Prop{"Price", std::monostate{}},
    Prop{"OriginPrice", &clsMtl::OriginPrice},
    Prop{"CJPrice", &clsMtl::CJPrice},
    Prop{"Cess", &clsMtl::Cess},
    Prop{"Amount", &clsMtl::Amount},
    Prop{"JS", &clsMtl::JS},
    Prop{"Agio", &clsMtl::Agio},
    Prop{"AgioFlag", &clsMtl::AgioFlag},
    Prop{"JF", &clsMtl::JF},
    Prop{"YSFY", &clsMtl::YSFY},
    Prop{"XHType", &clsMtl::XHType},
    Prop{"Unit", &clsMtl::Unit},
    Prop{"ProductArea", &clsMtl::ProductArea},
    Prop{"Remark", &clsMtl::Remark},
    Prop{"Memos", &clsMtl::Memos},
    Prop{"UseDate", &clsMtl::UseDate},
    Prop{"CusVal1", &clsMtl::CusVal1},
    Prop{"CusVal2", &clsMtl::CusVal2},
    Prop{"CusVal3", &clsMtl::CusVal3},
    Prop{"CusText1", &clsMtl::CusText1},
    Prop{"CusText2", &clsMtl::CusText2},
    Prop{"CusText3", &clsMtl::CusText3},
    Prop{"CusText4", &clsMtl::CusText4},
    Prop{"CusText5", &clsMtl::CusText5},
    Prop{"SJJHDate", &clsMtl::SJJHDate},
    Prop{"XQDate", &clsMtl::XQDate},
};

const Prop* findProp(const QString& key) {
    for (const Prop& p : kProps)
        if (key.compare(QLatin1String(p.name), Qt::CaseInsensitive) == 0) return &p;
    return nullptr;
}

QString numberText(double v) {
    return QString::number(v, 'g', 15);
}

} // namespace

void clsMtl::UpdatePrice(double price) {
    m_price = price;
    const double base = Amount > 0 ? price - YSFY / Amount : price;
    CJPrice = base / (1 + Cess / 100);
}

bool clsMtl::Property(const QString& key, QString* text) const {
    const Prop* p = findProp(key);
    if (!p) return false;
    *text = std::visit(
        [this](auto m) -> QString {
            using M = decltype(m);
            if constexpr (std::is_same_v<M, std::monostate>)
                return numberText(m_price);
            else if constexpr (std::is_same_v<M, QString clsMtl::*>)
                return this->*m;
            else
                return numberText(double(this->*m));
        },
        p->member);
    return true;
}

bool clsMtl::SetProperty(const QString& key, const QString& text) {
    const Prop* p = findProp(key);
    if (!p) return false;
    std::visit(
        [&](auto m) {
            using M = decltype(m);
            if constexpr (std::is_same_v<M, std::monostate>)
                m_price = mdlConvert::LeadingValue(text.trimmed());
            else if constexpr (std::is_same_v<M, QString clsMtl::*>)
                this->*m = text;
            else if constexpr (std::is_same_v<M, int clsMtl::*>)
                this->*m = mdlConvert::LeadingOf(text).value_or(0);
            else
                this->*m = mdlConvert::LeadingValue(text.trimmed());
        },
        p->member);
    return true;
}

namespace mdlGridEx {

RowRecordPtr RowRecordOf(const vgrid::FlexGrid* grid, int row) {
    const QVariant v = grid->RowData(row);
    return v.canConvert<RowRecordPtr>() && v.userType() == qMetaTypeId<RowRecordPtr>()
               ? v.value<RowRecordPtr>()
               : nullptr;
}

void SetRowRecord(vgrid::FlexGrid* grid, int row, RowRecordPtr record) {
    grid->SetRowData(row, QVariant::fromValue(std::move(record)));
}

} // namespace mdlGridEx

namespace mdlMtl {

void UpdateGridRowToMtl(vgrid::FlexGrid* grid, int row, clsMtl& line) {
    for (int c = grid->FixedCols(); c < grid->Cols(); ++c) {
        const QString key = grid->ColKey(c);
        if (!key.isEmpty()) line.SetProperty(key, grid->TextMatrix(row, c));
    }
}

void UpdateMtlToGrid(vgrid::FlexGrid* grid, const MtlPtr& line, int row, bool flag) {
    Q_UNUSED(flag);
    mdlGridEx::SetRowRecord(grid, row, line);
    for (int c = grid->FixedCols(); c < grid->Cols(); ++c) {
        QString text;
        if (line->Property(grid->ColKey(c), &text)) grid->SetTextMatrix(row, c, text);
    }
}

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
        for (int f = 0; f < rs->FieldCount(); ++f)
            line->SetProperty(rs->FieldAt(f).Name, mdlGridEx::GridCellText(rs->Value(f)));
        rs->Close();
        // Lines name their goods by CLCode and CLName.
        line->CLCode = line->Code;
        line->CLName = line->Name;
        line->OriginPrice = mode == 2 ? line->SalePrice : line->CostPrice;
        line->MoneyType = gMoneyType;
        line->ID = -1;
    });
    return line;
}

} // namespace mdlMtl
