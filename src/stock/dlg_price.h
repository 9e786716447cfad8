#pragma once
// "材料单价": works out the prices of one goods line on a copy of it. A box that is left after an
// edit applies its leading number to the copy through the line's rules, and every box shows the
// copy again. OK applies a value still being typed, then sets mRet 1; the caller then takes mcMtl
// over. Cancel leaves mRet 2 and the caller's line untouched.
#include "data/material_line.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

class dlgPrice : public QDialog {
public:
    explicit dlgPrice(QWidget* parent = nullptr);

    // mcMtl becomes a copy of the line; the line itself is not touched.
    void Init(clsMtl& line);

    int mRet = 2; // 1 confirmed, 2 cancelled
    MtlPtr mcMtl;

    QLabel *lblName, *lblUnit, *lblCess, *lblAmount, *lblPrice, *lblOriginPrice, *lblHK, *lblAgio,
        *lblSumCess, *lblCJPrice, *lblSumP;
    QLineEdit* txtName;
    QLineEdit* txtUnit;
    QLineEdit* txtCess;
    QLineEdit* txtAmount;
    QLineEdit* txtPrice;
    QLineEdit* txtOriginPrice;
    QLineEdit* txtHK;
    QLineEdit* txtAgio;
    QLineEdit* txtSumCess;
    QLineEdit* txtCJPrice;
    QLineEdit* txtSumP;
    QPushButton* cmdOK;
    QPushButton* cmdCancel;

    void ShowMtlPrice();

protected:
    void showEvent(QShowEvent* e) override;
    void done(int r) override;

private:
    void Form_Load();
    void cmdOK_Click();
    // Applies the box's number to the copy when the user changed its text since it was filled.
    // False when the line's rules refused the number (the user was told).
    bool applyBox(QLineEdit* box);

    QLineEdit* m_pending = nullptr;
};
