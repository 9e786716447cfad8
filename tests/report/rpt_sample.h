#pragma once
// A delivery-note template shared by the report tests: a title row with the main record's code and
// partner, a header row, one band row of detail fields with an amount formula, a total row, a page
// subtotal row (pre-footer) and a page-number row (footer).
#include "platform/report/rpt_fill.h"

#include <memory>

namespace vrtest {

inline vrpt::RptSheet DeliveryTemplate(int detailRowsPerPage = 5) {
    vrpt::RptSheet s(6, 4);
    s.at(1, 1).text = QStringLiteral("单号");
    s.at(1, 2).dataField = "main.Code";
    s.at(1, 3).text = QStringLiteral("客户");
    s.at(1, 4).dataField = "main.Partner";
    const char* heads[] = {"名称", "数量", "单价", "金额"};
    for (int c = 1; c <= 4; ++c) {
        s.at(2, c).text = QString::fromUtf8(heads[c - 1]);
        s.at(2, c).bold = true;
        s.at(2, c).hAlign = 2;
        s.at(3, c).borders = vrpt::BorderAll;
    }
    s.at(3, 1).dataField = "detail.Name";
    s.at(3, 2).dataField = "Qty";
    s.at(3, 3).dataField = "detail.Price";
    s.at(3, 4).formula = "B3*C3";
    s.at(3, 4).numberKind = vrpt::NumThousands;
    s.at(3, 4).decimals = 2;
    s.at(4, 1).text = QStringLiteral("合计");
    s.at(4, 2).formula = "Sum(B3:B3)";
    s.at(4, 4).formula = "Sum(D3:D3)";
    s.at(4, 4).numberKind = vrpt::NumThousands;
    s.at(4, 4).decimals = 2;
    s.at(5, 1).text = QStringLiteral("本页小计");
    s.at(5, 2).formula = "FieldPageCount(\"@Qty\",0)";
    s.at(6, 1).formula = "\"第\"&Page()&\"页  共\"& MaxPage()&\"页\"";
    s.merge(QRect(1, 6, 4, 1));
    s.setColWidth(1, 160);
    s.page.fixedHeaderRows = 2;
    s.page.detailRowsPerPage = detailRowsPerPage;
    s.page.preFooterRows = 1;
    s.page.footerRows = 1;
    return s;
}

// Detail records: item1 … itemN, quantity i, price 1.5.
inline std::shared_ptr<vrpt::RptTable> DeliveryLines(int n) {
    auto t = std::make_shared<vrpt::RptTable>();
    t->fields = QStringList{"Name", "Qty", "Price"};
    for (int i = 1; i <= n; ++i) t->rows.push_back({QStringLiteral("item%1").arg(i), double(i), 1.5});
    return t;
}

inline std::shared_ptr<vrpt::RptTable> DeliveryHeader(const QString& code, const QString& partner) {
    auto t = std::make_shared<vrpt::RptTable>();
    t->fields = QStringList{"Code", "Partner"};
    t->rows.push_back({code, partner});
    return t;
}

} // namespace vrtest
