/*
 * Gives the order window tests a common base: set-up hands modal dialogs to a script and remembers
 * the global settings, and tear-down puts those settings back. Goods and extra grid columns are
 * written straight to the tables, so a test adds columns before it opens the window. The static
 * helpers then read a grid row back, either as its record or as cell text.
 */
#pragma once
// The order window's lines as a user works them: goods in the catalogue, cells typed into,
// modal dialogs answered by a script.
#include "accounts/accounts_fixture.h"
#include "data/grid_totals.h"
#include "data/ref_dicts.h"
#include "order_form_fixture.h"
#include "stock/order_fee.h"

#include <QLineEdit>
#include <deque>
#include <functional>

namespace linestest {

class OrderLinesTest : public ordertest::OrderFormTest {
protected:
    apptest::DialogScript dialogs;
    UserSettingsRecord previousSettings;

    void SetUp() override {
        OrderFormTest::SetUp();
        // A skip or fatal failure in the base set-up only returns from that function, so it has to
        // be checked for here.
        if (IsSkipped() || HasFatalFailure()) return;
        previousSettings = gSettings;
        mdlLinks::Records().runModal = [this](QDialog& d) { dialogs.run(d); };
    }
    void TearDown() override {
        // gSettings is global, so a test's change to it would otherwise reach the next test.
        gSettings = previousSettings;
        OrderFormTest::TearDown();
    }
    // A goods item of the catalogue.
    void goods(int id, const QString& code, const QString& name, double cost, double sale, double p1 = 0,
               double p2 = 0, int agioFlag = 0, const QString& unit = QStringLiteral("个")) {
        exec(QStringLiteral(
                 "Insert Into Pub_CJB (ID, Code, CLCode, Name, Unit, CostPrice, SalePrice, Price1, Price2, "
                 "AgioFlag) Values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
             {id, code, code, name, unit, cost, sale, p1, p2, agioFlag});
    }
    static clsMtl item(const QString& code, double cost = 0, double sale = 0) {
        clsMtl m;
        m.Code = code;
        m.name = QStringLiteral("货品") + code;
        m.Unit = QStringLiteral("个");
        m.CostPrice = cost;
        m.SalePrice = sale;
        m.Amount = 1;
        return m;
    }
    // Null when the row's record is not a goods line, for example a fee line.
    static MtlPtr lineAt(dlgOrder& w, int row) {
        return std::dynamic_pointer_cast<clsMtl>(mdlGridEx::RowRecordOf(w.grdPage, row));
    }
    static QString cell(dlgOrder& w, int row, const char* key) {
        const int c = w.grdPage->ColIndex(QString::fromLatin1(key));
        return c < 0 ? QStringLiteral("<none>") : w.grdPage->TextMatrix(row, c);
    }
    static int first(dlgOrder& w) { return w.grdPage->FixedRows(); }
    // First column of the first row, or an invalid QVariant when nothing is found.
    QVariant scalar(const QString& sql, const QVariantList& params = {}) {
        auto rs = conn().OpenRecordsetP(sql, params);
        return rs && !rs->EOF_() ? rs->Value(0) : QVariant();
    }
    // Adds a grid column to a detail layout before the window opens.
    void addColumn(int gridType, const char* key, int dataType = 5) {
        execCfg(
            QStringLiteral("Insert Into GridDisp (GridType, OrderNo, Key, Caption, Name, Width, DataType) "
                           "Values (?, 90, ?, ?, ?, 900, ?)"),
            {gridType, QString::fromLatin1(key), QString::fromLatin1(key), QString::fromLatin1(key),
             dataType});
    }
};

} // namespace linestest
