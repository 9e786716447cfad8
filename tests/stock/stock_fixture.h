#pragma once
// Stock tests: saved bills and their lines, stored stock rows and warehouses, on the test's engine.
#include "app/sys_parms.h"
#include "core/msg_box.h"
#include "order_fixture.h"
#include "stock/mtl_stock.h"

namespace stocktest {

class StockDbTest : public OrderDbTest {
protected:
    int nextLineID = 1;
    int previousAllowZeroKC = 0;

    void SetUp() override {
        OrderDbTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        previousAllowZeroKC = gParms.AllowZeroKC;
        gParms.AllowZeroKC = 0;
    }
    void TearDown() override {
        gParms.AllowZeroKC = previousAllowZeroKC;
        OrderDbTest::TearDown();
    }
    // A saved stock bill header of the kind.
    void bill(const QString& code, int kind) {
        exec(QStringLiteral("Insert Into JXC_IOCK (ID, Code, OrderType, FlagE) Values (?,?,?,0)"),
             {scalar(QStringLiteral("Select Count(*) From JXC_IOCK")).toInt() + 1, code, kind});
    }
    // A saved line of a bill: amount of the material into (ioType 1) or out of (-1) the warehouse.
    void line(const QString& billCode, const QString& ck, const QString& code, double amount, int ioType) {
        exec(QStringLiteral("Insert Into JXC_IOCKCJB (ID, BillCode, CKName, Code, CLCode, Amount, IOType) Values "
                            "(?,?,?,?,?,?,?)"),
             {nextLineID++, billCode, ck, code, code, amount, ioType});
    }
    void stockRow(int id, const QString& ck, const QString& code, double amount, double up = 0, double down = 0) {
        exec(QStringLiteral("Insert Into JXC_CKCJB (ID, CKName, CLCode, Amount, UpAmount, DownAmount) Values "
                            "(?,?,?,?,?,?)"),
             {id, ck, code, amount, up, down});
    }
    // The stored rows of a material as "ID|CKName|Amount|Up|Down|GG" in ID order.
    QStringList stockRows(const QString& code) {
        QStringList out;
        RecordsetPtr rs = conn().OpenRecordsetP(
            QStringLiteral("Select ID, CKName, Amount, UpAmount, DownAmount, GG From JXC_CKCJB Where CLCode=? "
                           "Order By ID"),
            {code});
        for (; rs && !rs->EOF_(); rs->MoveNext())
            out << QStringLiteral("%1|%2|%3|%4|%5|%6")
                       .arg(rs->Value(0).toString(), rs->Value(1).toString(), rs->Value(2).toString(),
                            rs->Value(3).toString(), rs->Value(4).toString(), rs->Value(5).toString());
        return out;
    }
    static MtlPtr mtl(const QString& code, double amount, const QString& billCode = QString(), int type = 0) {
        auto m = std::make_shared<clsMtl>();
        m->Code = code;
        m->name = QStringLiteral("轴承");
        m->Amount = amount;
        m->BillCode = billCode;
        m->MtlType = type;
        return m;
    }
};

} // namespace stocktest
