#pragma once
// The renumbering options dialog "重新编码": which rows, which field, which rule, prefix, length and
// start number, and whether a table of old and new codes is exported. It renumbers nothing itself;
// its options start from the user's stored choices, and OK stores them again.
#include "records/equip/batch_edits.h"

#include <QDialog>
#include <array>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

class dlgReCode : public QDialog {
    Q_OBJECT
public:
    explicit dlgReCode(QWidget* parent = nullptr);

    int mRet = 2;           // 1 confirmed, 2 cancelled or closed
    int mlngRange = 0;      // 0 all rows, 1 the selected rows
    int mlngReCodeNull = 0; // 1: only empty codes
    int mlngType = 0;       // 0 Code, 1 BarCode
    int mlngReCodeType = 0; // rule index 0..2
    int mlchkStartNo = 0;   // 1: start at mlngStartNo
    double mlngStartNo = 0;

    // The choices as the renumbering takes them (valid after OK).
    mdlDoc::ReCodeOptions Options() const;
    bool AutoExport() const;

    QLabel* lblTip;
    QLabel* lblTip2;
    QCheckBox* chkStartNo;
    QLineEdit* txtStartNo;
    QCheckBox* chkReCodeNull;
    std::array<QRadioButton*, 2> optRange{};
    std::array<QRadioButton*, 2> optType{};
    std::array<QRadioButton*, 3> optReCodeType{};
    QLineEdit* txtPreCode;
    QLineEdit* txtCodeLen;
    std::array<QCheckBox*, 2> chkAddTpye{};
    QCheckBox* chkReCodeGroup;
    QCheckBox* chkRecodeAutoExport;
    QPushButton* cmdOk;
    QPushButton* cmdCancel;

protected:
    void done(int r) override;

private:
    void loadStored();
    void cmdOk_Click();
};

namespace vgrid {
class FlexGrid;
}

namespace mdlDoc {

// Renumbers the rows of a list grid (all, or the selected ones) in the table by the options the
// user confirms in dlgReCode: the codes are written in one transaction and shown in the grid. With
// the export option the grid carries a column "旧编码" of the old codes while it is exported.
void ObjectReCode(vgrid::FlexGrid* grid, const QString& table, QWidget* owner = nullptr);

} // namespace mdlDoc
