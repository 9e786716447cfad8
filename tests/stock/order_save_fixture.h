#pragma once
// Saving whole orders: goods in the catalogue, grids of goods lines, orders of a kind with their
// warehouses, and readers of stock rows, executed amounts and whole tables.
#include "app/sys_parms.h"
#include "core/msg_box.h"
#include "data/material_line.h"
#include "order_fixture.h"
#include "platform/grid/flex_grid.h"
#include "stock/order_save.h"
#include "stock/order_save_service.h"

#include <cmath>

namespace stocktest {

class OrderSaveDbTest : public OrderDbTest {
protected:
    ParmsRecord previousParms;
    std::vector<std::unique_ptr<vgrid::FlexGrid>> grids;

    void SetUp() override {
        OrderDbTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        previousParms = gParms;
        gParms.GoodsPriceCalcType = 1;
        gParms.THAutoCalcDD = 0;
        gParms.MoneyLen = 2;
        for (int i = 1; i <= 4; ++i)
            exec(QStringLiteral("Insert Into Pub_CJB (ID, Code, Name, CostPrice) Values (?, ?, ?, 0)"),
                 {i, QStringLiteral("M%1").arg(i), QStringLiteral("货品%1").arg(i)});
        // The warehouses the orders of these tests name: a save refuses one the list does not hold.
        int id = 100;
        for (const char* name : {"W1", "W2", "原料库", "成品库", "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K",
                                 "L", "N", "O", "Q"})
            exec(QStringLiteral("Insert Into JXC_CK (ID, Code, Name, OrderNo) Values (?, ?, ?, ?)"),
                 {id, QString::number(id), QString::fromUtf8(name), id}), ++id;
    }
    void TearDown() override {
        grids.clear();
        gParms = previousParms;
        OrderDbTest::TearDown();
    }

    static MtlPtr line(const QString& code, double amount, double price, int id = -1,
                       const QString& rel = QString(), int relType = 0) {
        auto m = std::make_shared<clsMtl>();
        m->Code = code;
        m->name = code.isEmpty() ? QString() : QStringLiteral("货品");
        m->Amount = amount;
        m->UpdatePrice(price);
        m->ID = id;
        m->RelBillCode = rel;
        m->RelOrderType = relType;
        return m;
    }
    // A detail grid with a fixed row and the columns Code and Amount, one row per line.
    vgrid::FlexGrid* grid(const std::vector<MtlPtr>& lines) {
        auto g = std::make_unique<vgrid::FlexGrid>();
        g->SetCols(2);
        g->SetFixedCols(0);
        g->SetRows(int(lines.size()) + 1);
        g->SetFixedRows(1);
        g->SetColKey(0, QStringLiteral("Code"));
        g->SetColKey(1, QStringLiteral("Amount"));
        for (size_t i = 0; i < lines.size(); ++i) {
            const int r = int(i) + 1;
            mdlGridEx::SetRowRecord(g.get(), r, lines[i]);
            g->SetTextMatrix(r, 0, lines[i]->Code);
            g->SetTextMatrix(r, 1, QString::number(lines[i]->Amount));
        }
        grids.push_back(std::move(g));
        return grids.back().get();
    }
    static clsOrder order(long kind, const QString& code, const QString& inCK = QString(),
                          const QString& outCK = QString(), long inOut = 0) {
        clsOrder o = header(kind, code);
        o.InCK = inCK;
        o.OutCK = outCK;
        o.InOutType = inOut != 0 ? inOut : (outCK.isEmpty() ? 1 : -1);
        return o;
    }
    // Saves the order with its lines; the test fails with the message when it did not land.
    void save(clsOrder& o, const std::vector<MtlPtr>& lines) {
        const mdlJxc::OrderSaveOutcome out = mdlJxc::SaveWholeOrder(o, grid(lines));
        ASSERT_TRUE(out.ok) << out.message.toStdString();
    }
    // The stored stock row of a warehouse and material (NaN when there is none).
    double stockRow(const QString& ck, const QString& code) {
        const QVariant v =
            scalar(QStringLiteral("Select Amount From JXC_CKCJB Where CKName=? And CLCode=?"), {ck, code});
        return v.isValid() && !v.isNull() ? v.toDouble() : std::nan("");
    }
    double number(const QString& sql, const QVariantList& params = {}) {
        return scalar(sql, params).toDouble();
    }
    QStringList rows(const QString& sql, const QVariantList& params = {}) {
        QStringList out;
        RecordsetPtr rs = conn().OpenRecordsetP(sql, params);
        EXPECT_TRUE(rs) << conn().LastError().toStdString();
        for (; rs && !rs->EOF_(); rs->MoveNext()) {
            QStringList cells;
            for (int i = 0; i < rs->FieldCount(); ++i) {
                const QVariant v = rs->Value(i);
                cells << (v.typeId() == QMetaType::Double ? QString::number(v.toDouble()) : v.toString());
            }
            out << cells.join(QLatin1Char('|'));
        }
        return out;
    }
    // Every stock row equals the sum of the stored movements of its warehouse and material.
    void expectStockRowsMatchMovements() {
        for (const QString& row : rows(QStringLiteral("Select CKName, CLCode, Amount From JXC_CKCJB"))) {
            const QStringList c = row.split(QLatin1Char('|'));
            const double moved = number(QStringLiteral("Select Sum(Amount*IOType) From v_cjkc Where CKName=? "
                                                       "And CLCode=? And EditFlag>-1"),
                                        {c[0], c[1]});
            EXPECT_DOUBLE_EQ(c[2].toDouble(), moved) << row.toStdString();
        }
    }
    // What any order operation may touch, as one text.
    QString snapshot() {
        QStringList parts;
        for (const char* sql :
             {"Select ID, Code, OrderType, FlagE, FlagF, YTMoney, YSFMoney, OldCode From JXC_IOCK Order By "
              "ID",
              "Select ID, BillCode, CLCode, Amount, AmountExec, EditFlag, CostPrice, RelBillCode From "
              "JXC_IOCKCJB "
              "Order By ID",
              "Select ID, Code, FlagF From JXC_Order Order By ID",
              "Select ID, BillCode, AmountExec From JXC_OrderCJB Order By ID",
              "Select ID, Code, RelBillCode From JXC_SFB Order By ID",
              "Select ID, BillCode, BCSFMoney From JXC_SFDetail Order By ID",
              "Select ID, CKName, CLCode, Amount From JXC_CKCJB Order By ID",
              "Select Code, CostPrice From Pub_CJB Order By Code", "Select Count(*) From Sys_Log"})
            parts << rows(QString::fromLatin1(sql)).join(QLatin1Char(';'));
        return parts.join(QStringLiteral(" / "));
    }
};

} // namespace stocktest
