#pragma once
// Record objects kept in grid rows, and the material (goods) line: one line of an order, of the
// goods catalogue or of a picker, with its units, prices, discount, tax and amounts; its exchange
// with record-set rows by column name and with grid rows by column key; the goods look-ups by code.
// A row's RowData holds a RowRecordPtr when it carries an object: a shared reference, so every
// reader of the row holds the same line.
#include "platform/vb/name_key.h"

#include <QHash>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <memory>

namespace vgrid {
class FlexGrid;
}
namespace vdb {
class Recordset;
class RowCells;
}
class Collection;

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

class clsMtl;
using MtlPtr = std::shared_ptr<clsMtl>;

// Rules that would divide by zero (a tax rate of -100 %, a unit factor that rounds to 0) raise
// vb::VbError 11 with a message naming the cause; nothing becomes infinite or NaN.
class clsMtl : public clsRowRecord {
public:
    // The defaults of a new line: Agio 1, AgioFlag 1, XFDate now, XQDate today.
    clsMtl();
    // The same defaults without the two dates: for a line whose dates are set right after (a copy).
    struct Undated {};
    explicit clsMtl(Undated);

    QString ParentCode;
    int ParentID = 0;
    int ObjID = 0;
    QString BillCode;
    int PreID = 0;
    int MtlType = 0; // 0 goods, 1 service, 2 room, 3 dish, 7 fee
    int RowLevel = 0;
    QString Code, BarCode, Color;
    int ColorID = 0;
    QString SizeEx, PinPai, SNPre, SNLen, FCode, PosCode, sName, name;
    int GroupID = 0;
    QString GroupName, XHType, MoneyType, CodeEx, Unit;
    double Amount = 0; // quantity in the base unit
    double AmountOut = 0, AmountExec = 0, QMAmount = 0, PDAmount = 0;
    double UpAmount = 0, DownAmount = 0, CurCkSumAmount = 0, CurCkPHSumAmount = 0; // 0 limit: none
    double BuyPrice = 0, CostPrice = 0, SalePrice = 0;
    QString EmpMan;
    double JF = 0;
    QString DefaultCK, Remark, Memos;
    int AgioFlag = 0;
    QString Provide, ProductArea;
    int UseDate = 0;
    double Cess = 0; // tax rate in percent
    double Price1 = 0, Price2 = 0, PriceNew = 0;
    QString RelBillCode;
    int RelOrderType = 0;
    QString RelBillDate;
    int CustomerID = 0;
    double UnAmountExec = 0;
    int KCFlag = 0; // 1 above the upper stock limit, -1 below the lower one
    int IOType = 0;
    int IsRoom = 0, RateType = 0;
    bool IsSaved = false;
    int TDFlag = 0, CheckFlag = 0;
    QString AuthDate, AuthMan, BillMan, BillDate, CKName;
    double YSFY = 0; // extra charges, spread over the quantity in Price
    double CusVal1 = 0, CusVal2 = 0, CusVal3 = 0;
    QString CusText1, CusText2, CusText3, CusText4, CusText5;
    QString XFDate, XQDate, SJJHDate;
    double JS = 0;
    int PrintFlag = 0, EditFlag = 0;
    double mdUXS1 = 0, mdUXS2 = 0; // base units per first and second auxiliary unit
    bool IsNeedCalcUnit = false;
    QString CKAmountInfo, CKPHAmountInfo;
    int StopJS = 0, HourJF = 0, SizeGroupID = 0, ColorGroupID = 0;
    std::shared_ptr<Collection> mColGCL, mColGCLSum;
    QString PiHao, ExpDate, PiHaoList;
    std::shared_ptr<Collection> mColPiHao;

    // --- units (material_units.cpp) ---
    double KCAmount() const { return Amount - AmountOut; }
    QString FZUnit() const { return mstrFZUnit; }
    // "label=factor1=factor2"; an empty text changes nothing.
    void SetFZUnit(const QString& text);
    void CalcUnitXS();
    double UBAmount() const { return mdUBAmount; }
    void SetUBAmount(double v) { mdUBAmount = v; }
    double UAmount1() const { return mdUAmount1; }
    void SetUAmount1(double v) { mdUAmount1 = v; }
    double UAmount2() const { return mdUAmount2; }
    // Also recomputes Amount from the three unit quantities.
    void SetUAmount2(double v);
    double UPrice1() const { return CJPrice() * mdUXS1; }
    void SetUPrice1(double v);
    void SetUPrice2(double v);
    void CalcSumAmount();
    void CalcFJAmount();
    double PerJS();
    QString GetWarnMsg(const QString& ckName);

    // --- prices and amounts (material_prices.cpp) ---
    double CJPrice() const { return mCJPrice; }
    void SetCJPrice(double v);
    double OriginPrice() const { return mOriginPrice; }
    void SetOriginPrice(double v);
    double Agio() const { return mAgio; }
    void SetAgio(double v);
    // The tax-inclusive price with the freight share; every read replaces the kept price.
    double Price();
    void SetPrice(double v);
    void UpdatePrice(double price);
    void UpdateSumP(double total);
    double SumHK() const { return CJPrice() * Amount; }
    double SumPrice() const { return CJPrice() * Amount; }
    double SumP();
    double SumPEx() { return SumP() + CusVal1 + CusVal2 + CusVal3; }
    double SumJF() const { return Amount * JF; }
    double SumYH() { return (OriginPrice() - Price()) * Amount; }
    double SumDiffPrice() { return (PriceNew - Price()) * Amount; }
    double SumCess() const { return Amount * CJPrice() * Cess / 100; }
    double SumLR() { return (Price() - CostPrice) * Amount; }
    double SumLRRate();
    double SumCost() const { return Amount * CostPrice; }

    MtlPtr Clone() const;
    QString GetCellText() const;

    // --- record-set rows (material_serial.cpp) ---
    // bLoad: the current row into the line, column by column in the record set's order (a value
    // that cannot be read is logged and the column passed over). Saving: the line into the current
    // row; a value the column refuses raises an error naming the column, so the caller's
    // transaction does not keep a half-written line.
    void Serial(bool bLoad, vdb::Recordset& rs);
    // The load of Serial from one row read at once (Vollex11Conn::ReadRows), fields as the query names them.
    void LoadRow(const QStringList& fields, const QVector<QVariant>& values);
    // The same load from a row visited where the engine holds it (Vollex11Conn::VisitRows).
    void LoadCells(const QStringList& fields, const vdb::RowCells& cells);

private:
    double taxDivisor() const;

    double mOriginPrice = 0, mCJPrice = 0, mAgio = 0;
    double m_price = 0;
    QString mstrFZUnit;
    double mdUBAmount = 0, mdUAmount1 = 0, mdUAmount2 = 0;
};

namespace mdlGridEx {
// The object a row carries in its RowData; null when the row holds a plain value.
RowRecordPtr RowRecordOf(const vgrid::FlexGrid* grid, int row);
void SetRowRecord(vgrid::FlexGrid* grid, int row, RowRecordPtr record);
} // namespace mdlGridEx

namespace mdlMtl {

// Colours of a line's row: unsaved green, and the returned grey (the system's button shadow).
constexpr qint64 kUnsavedColour = 128 + 228 * 256 + 58 * 65536;
constexpr qint64 kReturnedColour = 0x80000010;

// Writes the line into the row: RowData becomes the line, column 0 the running number, every
// column whose key the line knows its value, then the state colours; updateTail refreshes the
// computed cells. False when there is no line or a failure (logged) ended it.
bool UpdateMtlToGrid(vgrid::FlexGrid* grid, const MtlPtr& line, int row, bool updateTail = true);
// The computed cells of the row (auxiliary units, prices, tax, totals by MoneyLen, profit) from
// the row's line; a row without a line writes nothing and is logged.
void UpdateTailGridByRow(vgrid::FlexGrid* grid, int row);
// Reads the row's cells back into the line key by key; absent keys leave their members.
void UpdateGridRowToMtl(vgrid::FlexGrid* grid, int row, clsMtl& line);
// One cell's text into the line's field of the column key (any letter case), as the row reader
// reads it; false when the line has no field for that key.
bool ReadMtlCell(clsMtl& line, const QString& key, const QString& text);
// The short form for rows of the side list: code, name, prices, quantity and a few texts.
void UpdateGridRowToMtlEx(vgrid::FlexGrid* grid, int row, clsMtl& line);

// Whether the account set's goods table holds the code; false (logged) when it cannot be read.
bool IsExistMtlCode(const QString& code);
// Always a new line; filled from the goods view when a row's key field equals the value, with its
// list price, the session currency and ID -1. Mode 2 prices it for sale by the user's DftPriceType
// (0 SalePrice, 1 Price1, 2 Price2, 3 the customer's last price in the line's unit when there is a
// customer, else SalePrice); any other mode at the cost price. The field name comes from the caller's
// code and must be a plain name. A failure is logged and reads as not found (an empty line); failed,
// when given, tells the two apart.
MtlPtr GetMtlByKey(const QVariant& value, int mode, const QString& customer, const QString& field,
                   bool* failed = nullptr);
// The lines of many values of the key field as GetMtlByKey makes them, read a few hundred values a
// statement and keyed by the value as given; a value no goods carries is absent. When the reading
// fails (logged) each value is asked alone. agioOf, when given, gets the discount flag of the lines'
// codes read in the same statements (a line asked alone has none there). failed, when given, is set
// when a value could not be read at all (neither in its statement nor alone).
QHash<NameKey, MtlPtr> GetMtlsByKeys(const QStringList& values, int mode, const QString& customer,
                                     const QString& field, QHash<NameKey, int>* agioOf = nullptr,
                                     bool* failed = nullptr);
// The last price of kinds 41 and 44 sold to the customer in the line's material and unit (newest
// bill date; the bill line with the line's own ID left out) becomes the line's sale, discounted and
// list price; without one the line keeps its prices. Raises on failure.
void SetLastCusPrice(const QString& customer, clsMtl& line);
// A table or column name a caller passes: letters, digits and "_" only, else raises error 5.
QString PlainNameOrRaise(const QString& name);

} // namespace mdlMtl
