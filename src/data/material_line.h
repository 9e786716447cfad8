#pragma once
// Record objects kept in grid rows, and the material (goods) line of document detail grids as far
// as the grid engine needs it: its properties by column key, copying between a line and a grid row,
// and the goods look-ups by code. A row's RowData holds a RowRecordPtr when it carries an object.
#include <QMetaType>
#include <QString>
#include <QVariant>
#include <memory>

namespace vgrid {
class FlexGrid;
}

// The session currency lines are made with ("人民币" once an account set is open).
extern QString gMoneyType;

// What the order-keeping and write-back services read of a row's object.
class clsRowRecord {
public:
    virtual ~clsRowRecord() = default;
    int ID = 0;
    int OrderNo = 0;
};
using RowRecordPtr = std::shared_ptr<clsRowRecord>;
Q_DECLARE_METATYPE(RowRecordPtr)

class clsMtl : public clsRowRecord {
public:
    int ObjID = 0;
    int AgioFlag = 0;
    QString Code, CLCode, CLName, CodeEx, BarCode, Color, SizeEx, PinPai, PiHao, ExpDate, FCode, PosCode,
        EmpMan, MoneyType, SName, Name, XHType, Unit, ProductArea, Remark, Memos, UseDate, SJJHDate, XQDate;
    QString CusText1, CusText2, CusText3, CusText4, CusText5;
    double CostPrice = 0, SalePrice = 0, Price1 = 0, Price2 = 0, OriginPrice = 0, CJPrice = 0, Cess = 0,
           Amount = 0, JS = 0, Agio = 0, JF = 0, YSFY = 0, CusVal1 = 0, CusVal2 = 0, CusVal3 = 0;

    double Price() const { return m_price; }
    // Keeps the price and derives the pre-tax price from it with the line's tax rate, extra costs
    // and quantity.
    void UpdatePrice(double price);

    // The property named by a column key (without regard to letter case), as cell text; false when
    // the line has no such property.
    bool Property(const QString& key, QString* text) const;
    // Sets the property from cell text (numbers by their leading value); false when there is none.
    bool SetProperty(const QString& key, const QString& text);

private:
    double m_price = 0;
};
using MtlPtr = std::shared_ptr<clsMtl>;

namespace mdlGridEx {
// The object a row carries in its RowData; null when the row holds a plain value.
RowRecordPtr RowRecordOf(const vgrid::FlexGrid* grid, int row);
void SetRowRecord(vgrid::FlexGrid* grid, int row, RowRecordPtr record);
} // namespace mdlGridEx

namespace mdlMtl {

// Copies the row's cells into the line's properties by column key.
void UpdateGridRowToMtl(vgrid::FlexGrid* grid, int row, clsMtl& line);
// Writes the line into the row: RowData becomes the line and every column whose key names a line
// property shows that property.
void UpdateMtlToGrid(vgrid::FlexGrid* grid, const MtlPtr& line, int row, bool flag = true);
// Whether the account set's goods table holds the code; false (logged) when it cannot be read.
bool IsExistMtlCode(const QString& code);
// Always a new line; filled from the goods view when a row's key field equals the value, with its
// list price (mode 2: the sale price, else the cost price), the session currency and ID -1. The
// field name comes from the caller's code, never from input.
MtlPtr GetMtlByKey(const QVariant& value, int mode, const QString& customer, const QString& field);

} // namespace mdlMtl
