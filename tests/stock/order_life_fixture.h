#pragma once
// The order window's lifecycle as a user meets it: warehouses and goods in the account set, lines
// typed into the window, small dialogs answered by a script.
#include "data/data_scope.h"
#include "data/dlg_input.h"
#include "order_form_fixture.h"
#include "stock/order_form/dlg_order.h"

#include <QAction>
#include <QComboBox>
#include <QListWidget>
#include <QTest>
#include <QToolBar>

namespace ordertest {

class OrderLifeTest : public OrderFormTest {
protected:
    UserSettingsRecord previousSettings;
    // What the next small dialogs answer: the text typed or the entry chosen (by text); empty
    // cancels. Taken in order.
    QStringList inputAnswers;
    int inputsShown = 0;

    void SetUp() override {
        OrderFormTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        previousSettings = gSettings;
        gSettings.AutoCKTip = 1;
        gAuditCaption = QStringLiteral("审核");
        gUnAuditCaption = QStringLiteral("反审");
        exec(QStringLiteral("Insert Into JXC_CK (ID, Code, Name, OrderNo) Values (91, '91', '原料库', 1)"));
        exec(QStringLiteral("Insert Into JXC_CK (ID, Code, Name, OrderNo) Values (92, '92', '成品库', 2)"));
        for (int i = 1; i <= 3; ++i)
            exec(QStringLiteral("Insert Into Pub_CJB (ID, Code, Name, SalePrice) Values (?, ?, ?, 1)"),
                 {i, QStringLiteral("M%1").arg(i), QStringLiteral("货品%1").arg(i)});
        mdlLinks::Records().runModal = [this](QDialog& d) {
            ++inputsShown;
            auto* box = dynamic_cast<dlgInput*>(&d);
            if (!box || inputAnswers.isEmpty()) return;
            const QString answer = inputAnswers.takeFirst();
            if (answer.isEmpty()) return; // cancelled: mRet stays 2
            const int i = box->cmbEdit->findText(answer);
            if (i >= 0)
                box->cmbEdit->setCurrentIndex(i);
            else
                box->cmbEdit->setEditText(answer);
            box->cmdOK->click();
        };
    }
    void TearDown() override {
        gSettings = previousSettings;
        OrderFormTest::TearDown();
    }

    static void addLine(dlgOrder& w, const QString& code, double amount, double price = 10) {
        clsMtl m;
        m.Code = code;
        m.name = code.isEmpty() ? QString() : QStringLiteral("货品");
        m.Amount = amount;
        m.UpdatePrice(price);
        m.ID = -1;
        w.InsertMtl(m);
    }
    static void setField(dlgOrder& w, const char* field, const QString& text) {
        ControlItem* item = w.CtrlItems()->GetItem(QString::fromLatin1(field));
        ASSERT_TRUE(item) << field;
        item->SetText(text);
    }
    // A receipt into the raw-material store with a vendor, ready to save.
    std::unique_ptr<dlgOrder> receipt(std::initializer_list<std::pair<const char*, double>> lines) {
        auto w = open(31);
        if (!w) return w;
        setField(*w, "Vender", QStringLiteral("供应商甲"));
        setField(*w, "InCK", QStringLiteral("原料库"));
        for (const auto& [code, amount] : lines)
            addLine(*w, QString::fromUtf8(code), amount);
        return w;
    }
    // The messages shown, one line each, readable in a failure.
    std::string said() const { return prompts().join(QLatin1Char('\n')).toStdString(); }
    // Clicks the window's 保存 button.
    static void clickSave(dlgOrder& w) {
        QAction* save = w.ToolButton(QStringLiteral("Save"));
        ASSERT_TRUE(save);
        for (QToolBar* bar : w.tbrTop)
            if (QWidget* button = bar ? bar->widgetForAction(save) : nullptr) {
                QTest::mouseClick(button, Qt::LeftButton);
                return;
            }
        FAIL() << "no 保存 button";
    }
    int count(const QString& sql, const QVariantList& params = {}) {
        return conn().Scalar(sql, params).toInt();
    }
    QStringList prompts() const {
        QStringList out;
        for (const MsgBoxRequest& m : folder->boxes.Messages())
            out << m.prompt;
        return out;
    }
};

} // namespace ordertest
