#pragma once
// Goods analyses: a new account set of the template on the test's engine as the session's account
// set, bills and their lines written straight into the order tables, a report grid with the columns
// a test names, and the message boxes answered by the test handler.
#include "app/session.h"
#include "core/msg_box.h"
#include "platform/db/recordset.h"
#include "platform/db/schema_def.h"
#include "platform/grid/flex_grid.h"
#include "reports/analyses/anly_frame.h"
#include "support/db_test_support.h"
#include "support/fail_each_statement.h"
#include "support/program_dir.h"
#include "support/test_dirs.h"

#include <QRegularExpression>
#include <gtest/gtest.h>
#include <memory>

// Lists of rows compared as readable text.
#define EXPECT_ROWS(got, ...)                                                                                \
    EXPECT_EQ(QStringList(got).join(QLatin1Char('\n')).toStdString(),                                        \
              QStringList(__VA_ARGS__).join(QLatin1Char('\n')).toStdString())

namespace anlytest {

// The failure hook of the connection an analysis runs on.
inline vrtest::StatementFault AnlyFault() {
    return {[](int n) { mdlRpt::AnlyFailAfterForTest(n); }, [] { return mdlRpt::AnlyFailureFiredForTest(); },
            [] { mdlRpt::AnlyFailAfterForTest(0); }};
}

// One movement line with its bill: kind, date, partner, warehouse and the goods key.
struct Mv {
    const char* bill;
    int kind;
    const char* date;
    const char* code;
    double amount;
    int io;
    double sum = 0;
    const char* unit = "个";
    const char* model = "M1"; // nullptr: no model
    const char* ck = "一号库";
    const char* color = nullptr;
    const char* size = nullptr;
    const char* batch = nullptr;
    double price = 0;
    const char* vender = "供应商甲";
    const char* customer = "";
    double cusVal1 = 0;
    double cost = 0;
};

class AnlyDbTest : public vrtest::DbTest {
protected:
    vrtest::TestProgramDir dir;
    std::shared_ptr<Vollex11Conn> previous;
    int previousUser = 0;
    int nextLineID = 1;
    std::unique_ptr<MsgBoxCapture> msgs;

    void SetUp() override {
        shipped = QStringLiteral("tmpvr");
        DbTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        QString err;
        ASSERT_TRUE(vrtest::MakeShipped(conn(), QStringLiteral("tmpvr"), &err)) << err.toStdString();
        previous = gSession.DbConn;
        previousUser = gSession.UserID;
        gSession.DbConn = db->conn;
        gSession.UserID = 7;
        msgs = std::make_unique<MsgBoxCapture>();
    }
    void TearDown() override {
        msgs.reset();
        gSession.DbConn = previous;
        gSession.UserID = previousUser;
        DbTest::TearDown();
    }
    void exec(const QString& sql, const QVariantList& params = {}) {
        ASSERT_TRUE(conn().ExecuteP(sql, params)) << sql.toStdString() << conn().LastError().toStdString();
    }
    QVariant scalar(const QString& sql, const QVariantList& params = {}) {
        return conn().Scalar(sql, params);
    }
    static QVariant text(const char* s) { return s ? QVariant(QString::fromUtf8(s)) : QVariant(); }

    static QDateTime when(const char* text) {
        const QString t = QString::fromUtf8(text);
        return t.size() > 10 ? QDateTime::fromString(t, QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                             : QDateTime(QDate::fromString(t, QStringLiteral("yyyy-MM-dd")), QTime(0, 0));
    }
    // The lines, each with a bill of its own number (bills met again are not written twice).
    void lines(std::initializer_list<Mv> mvs) {
        for (const Mv& m : mvs) {
            const QString bill = QString::fromUtf8(m.bill);
            if (scalar(QStringLiteral("Select Count(*) From JXC_IOCK Where Code=?"), {bill}).toInt() == 0)
                exec(QStringLiteral(
                         "Insert Into JXC_IOCK (ID, Code, OrderType, OrderCaption, Vender, Customer, "
                         "BillDate, FlagE) Values (?,?,?,?,?,?,?,0)"),
                     {scalar(QStringLiteral("Select Count(*) From JXC_IOCK")).toInt() + 1, bill, m.kind,
                      QStringLiteral("单据%1").arg(m.kind), text(m.vender), text(m.customer), when(m.date)});
            exec(QStringLiteral(
                     "Insert Into JXC_IOCKCJB (ID, BillCode, BillDate, CKName, CLCode, CLName, Unit, "
                     "XHType, Color, SizeEx, PiHao, Amount, IOType, SumP, Price, CostPrice, "
                     "OriginPrice, CJPrice, CusVal1, CusVal2, CusVal3, SumCess) Values "
                     "(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,0,0,0)"),
                 {nextLineID++, bill, when(m.date), text(m.ck), text(m.code),
                  QStringLiteral("品名") + QString::fromUtf8(m.code), text(m.unit), text(m.model),
                  text(m.color), text(m.size), text(m.batch), m.amount, m.io, m.sum, m.price, m.cost, m.price,
                  m.price, m.cusVal1});
        }
    }
    // A catalogue entry with its group.
    void goods(const char* code, int groupID, const char* groupName, double cost = 0, double sale = 0) {
        if (groupID > 0 &&
            scalar(QStringLiteral("Select Count(*) From Pub_CJGroup Where ID=?"), {groupID}).toInt() == 0)
            exec(QStringLiteral("Insert Into Pub_CJGroup (ID, Name) Values (?,?)"),
                 {groupID, text(groupName)});
        exec(QStringLiteral("Insert Into Pub_CJB (ID, GroupID, Code, Name, CostPrice, SalePrice) Values "
                            "(?,?,?,?,?,?)"),
             {scalar(QStringLiteral("Select Count(*) From Pub_CJB")).toInt() + 1, groupID, text(code),
              QStringLiteral("品名") + QString::fromUtf8(code), cost, sale});
    }
    // A report grid with one fixed row and the columns of the keys (numbers right-aligned as the
    // grid styles do).
    static std::unique_ptr<vgrid::FlexGrid> grid(const QStringList& keys) {
        auto g = std::make_unique<vgrid::FlexGrid>();
        g->SetCols(keys.size() + 1);
        g->SetFixedCols(1);
        g->SetRows(1);
        g->SetFixedRows(1);
        for (int c = 0; c < keys.size(); ++c) {
            g->SetColKey(c + 1, keys[c]);
            g->SetTextMatrix(0, c + 1, keys[c]);
            static const QRegularExpression figure(QStringLiteral("Amount|Sum|Price|Val|^Per|^Inc"));
            if (figure.match(keys[c]).hasMatch()) g->SetColDataType(c + 1, 5);
        }
        return g;
    }
    // The grid's data rows as "cell|cell|…" of the keys.
    static QStringList gridRows(vgrid::FlexGrid& g, const QStringList& keys) {
        QStringList out;
        for (int r = g.FixedRows(); r < g.Rows(); ++r) {
            QStringList cells;
            for (const QString& k : keys)
                cells << g.TextMatrix(r, g.ColIndex(k));
            out << cells.join(QLatin1Char('|'));
        }
        return out;
    }
    // A value as the tests compare it: numbers without trailing zeros, Null as empty.
    static QString cellText(const QVariant& v) {
        if (v.isNull() || !v.isValid()) return QString();
        const int t = v.typeId();
        if (t == QMetaType::Double || t == QMetaType::Int || t == QMetaType::LongLong ||
            t == QMetaType::Float)
            return QString::number(v.toDouble(), 'g', 12);
        bool num = false;
        const double d = v.toString().toDouble(&num); // decimals the engine gives as text
        if (num && v.toString().contains(QLatin1Char('.'))) return QString::number(d, 'g', 12);
        return v.toString();
    }
    // The record set's rows (from the first) as "value|value|…" of the fields.
    static QStringList rsRows(vdb::Recordset* rs, const QStringList& fields) {
        QStringList out;
        if (!rs) return out;
        if (!rs->IsEmpty()) rs->MoveFirst();
        for (; !rs->EOF_(); rs->MoveNext()) {
            QStringList cells;
            for (const QString& f : fields)
                cells << cellText(rs->Value(f));
            out << cells.join(QLatin1Char('|'));
        }
        return out;
    }
    // A query's rows as "value|value|…" (numbers as the engine gives them, read as doubles).
    QStringList rows(const QString& sql) {
        QStringList out;
        vdb::RowsRead r;
        EXPECT_TRUE(conn().ReadRows(sql, {}, &r)) << sql.toStdString() << conn().LastError().toStdString();
        for (const auto& row : r.rows) {
            QStringList cells;
            for (const QVariant& v : row) {
                bool num = false;
                const double d = v.toDouble(&num);
                cells << (v.isNull()                                ? QString()
                          : num && v.typeId() != QMetaType::QString ? QString::number(d)
                                                                    : v.toString());
            }
            out << cells.join(QLatin1Char('|'));
        }
        return out;
    }
};

} // namespace anlytest
