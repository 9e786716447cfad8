#pragma once
// Room billing on the test's engine: the template account set with places, room bills and
// consumption lines written as the tests need them, and small grids of keyed columns.
#include "app/session.h"
#include "app/sys_parms.h"
#include "core/msg_box.h"
#include "data/material_line.h"
#include "order_fixture.h"
#include "platform/grid/flex_grid.h"
#include "stock/hotel/cls_hotel.h"
#include "stock/hotel/mdl_hotel.h"
#include "support/program_dir.h"

#include <QApplication>
#include <memory>

namespace hoteltest {

class HotelDbTest : public stocktest::OrderDbTest {
protected:
    int previousSoftID = 0;
    ParmsRecord previousParms;
    void SetUp() override {
        OrderDbTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        previousSoftID = gSoftID;
        previousParms = gParms;
        gParms.MoneyLen = 2;
    }
    void TearDown() override {
        gSoftID = previousSoftID;
        gParms = previousParms;
        OrderDbTest::TearDown();
    }
    // A room bill row.
    void bkkd(int id, const QString& code, const QString& billCode, double total = 0, double yj = 0,
              double sumHK = 0, int yzDays = 1) {
        exec(QStringLiteral(
                 "Insert Into Hotel_BKKD (ID, Code, BillCode, TotalPrice, YJMoney, TotalSumHK, YZDays) "
                 "Values (?,?,?,?,?,?,?)"),
             {id, code, billCode, total, yj, sumHK, yzDays});
    }
    // A consumption line.
    void xf(int id, const QString& billCode, const QString& code, double amount, double origin, double sumP,
            int orderNo = 0, const QVariant& xfDate = QVariant(), const QString& remark = QString()) {
        exec(
            QStringLiteral("Insert Into Hotel_XFMX (ID, BillCode, CLCode, CLName, Amount, OriginPrice, SumP, "
                           "OrderNo, XFDate, Remark, IsRoom) Values (?,?,?,?,?,?,?,?,?,?,0)"),
            {id, billCode, code, QStringLiteral("品") + code, amount, origin, sumP, orderNo, xfDate, remark});
    }
    // A hand-tag place.
    void place(int id, const QString& code, int parentID, int state, const QString& billCode,
               int orderNo = 0) {
        exec(QStringLiteral("Insert Into YL_SP (ID, Code, ParentID, State, BillCode, ObjID, OrderNo) "
                            "Values (?,?,?,?,?,1,?)"),
             {id, code, parentID, state, billCode, orderNo});
    }
};

// A grid with one fixed row and column and the keyed columns after it.
inline std::unique_ptr<vgrid::FlexGrid> keyedGrid(const QStringList& keys) {
    auto g = std::make_unique<vgrid::FlexGrid>();
    g->SetCols(int(keys.size()) + 1);
    g->SetRows(1);
    g->SetFixedRows(1);
    g->SetFixedCols(1);
    for (int i = 0; i < keys.size(); ++i)
        g->SetColKey(i + 1, keys[i]);
    return g;
}

inline MtlPtr lineOf(vgrid::FlexGrid* g, int row) {
    return std::dynamic_pointer_cast<clsMtl>(mdlGridEx::RowRecordOf(g, row));
}

} // namespace hoteltest
