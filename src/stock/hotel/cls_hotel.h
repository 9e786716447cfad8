#pragma once
// The room bill record: one billed place (guest room, restaurant table or hand tag) with the bill
// open on it. Its money rules, prices, bill numbers, copy, display texts and its exchange with a
// record-set row by column name.
#include <QMetaType>
#include <QString>
#include <QVariant>
#include <memory>

namespace vdb {
class Recordset;
}
namespace vgrid {
class FlexGrid;
}
class ControlItems;

// A grid row of places holds its bill as RowData (a HotelPtr).
class clsHotel : public std::enable_shared_from_this<clsHotel> {
public:
    clsHotel() = default;

    // Fields in their fixed order; construction values are 0 or empty except YZDays, Agio and CusCount.
    int ID = 0;
    int OrderType = 0;
    int ObjID = 0;
    int OrderNo = 0;
    int ParentID = 0;
    QString ParentCode;
    QString BillCode;
    QString Code;
    QString name;
    QString GroupName;
    int State = 0; // 0 可供, 1 开单, 2 预订, 3 清洁, 4 维修, 5 保留, 6 停用
    QString RoomTel;
    QString GateKeyCode;
    QString Address;
    int ForeColor = 0;
    QString BackColor;
    QString BeginDate; // the five times are date-time texts
    QString EndDate;
    int YZDays = 1;
    int XZDays = 0;
    QString YDLKDate;
    QString BillMan;
    QString BillDate;
    QString RemainTimes;
    QString RZState;
    int AutoCancel = 0;
    QString OutDepartMent;
    QString InDepartMent;
    QString Remark;
    int FlagF = 0;
    double ZLMoney = 0;
    QString EmpMan;
    QString OrderCaption;
    double MinConsume = 0;
    double MaxMans = 0;
    double PriceDay = 0;
    double PriceHalf = 0;
    double PriceHour = 0;
    double PriceYJ = 0;
    double OriginPrice = 0;
    double Price = 0;
    int AmountBed = 0;
    int CanHourJF = 0;
    double TotalSumHK = 0;
    double TotalPrice = 0;
    QString InvoiceFlag;
    double YJMoney = 0;
    double DJQMoney = 0;
    double mSSMoney = 0;
    double QDMoney = 0;
    double SKMoney = 0;
    double mYHMoney = 0;
    double BKZFMoney = 0;
    QString JSState; // "", "已结账", "挂账", "免费", "退单"
    int mbTYJ = 0;
    int HourJF = 0;
    QString SKMode;
    QString FKMode;
    QString Sex;
    QString CusSource;
    QString CusType;
    QString CusGrade;
    QString CusArea;
    QString Grade;
    QString CustomerCode;
    QString Customer;
    QString CorpName;
    int CusCount = 1;
    QString CusAddress;
    QString Tel;
    QString IDClass;
    QString IDNumber;
    QString IDCard;
    QString AgioType;
    double Agio = 1;
    double Cess = 0;
    QString ChangeType;
    int InOutType = 0;
    QString InvoiceType;
    int ZZCXType = 0;
    double TotalJF = 0;
    QString InCK;
    QString OutCK;
    QString InAccount;
    QString OutAccount;
    int RateType = 0;
    int IsHotel = 0;
    int FJCount = 0;
    bool IsKTV = false;
    QString Custom1;
    QString Custom2;
    QString Custom3;
    QString Custom4;
    QString Custom5;
    double GZMoney = 0;

    // A field by its name (letter case ignored): invalid for an unknown name.
    QVariant Value(const QString& field) const;
    // Sets a field by its name, converted to the field's type; false for an unknown name.
    bool SetValue(const QString& field, const QVariant& value);
    // The names of the fields in their order.
    static QStringList FieldNames();

    // |TotalSumHK - TotalPrice|, rounded.
    double YHMoney() const;
    // Keeps v and makes TotalPrice = TotalSumHK - v.
    void SetYHMoney(double v);
    // The amount to collect by the settlement state, rounded; keeps the unrounded one in mSSMoney.
    double SSMoney();
    // BKZFMoney minus the amount to collect, rounded.
    double GetZLMoney();
    // Days since BeginDate, with their fraction, as text.
    QString HasXHSJ() const;
    // Code followed by "yyMMddHHmmss" of now; kept in BillCode.
    QString GenNewBillCode();
    void UpdatePrice();
    double GetOriginPrice();
    // load true: the record set's current row into the record; false: the record into the row.
    // Each column is one step; a step that fails is skipped.
    void Serial(bool load, vdb::Recordset& rs);
    clsHotel Clone() const;
    // A timed place whose booked hours (YZDays) have fewer than 20 minutes left.
    bool IsOverTime() const;

    // Display texts.
    QString GetStrState() const;
    QString GetYYTime(int lType);
    QString GetCellText(int lShowState);
    QString GetDetailText(int lType);
    // The codes of the places joined to this one, six a line; sets FJCount. The places are read from
    // placeTable when given (the bill's own place table), else from v_Hotel or v_YL_SP by IsHotel.
    QString GetChildCodeList(const QString& placeTable = QString());

    // Exchange with the header's field controls by field name (bLoad true: bill to controls).
    // A conversion that fails ends the exchange at that control (logged); true in every case.
    bool SerialControls(bool bLoad, ControlItems* mCtrlItems);
    // Exchange with one grid row by column key. A failure raises (vb::VbError) to the caller; on
    // load the row's data becomes this bill (the same object when it is owned by a shared pointer).
    void SerialGridRow(bool bLoad, vgrid::FlexGrid* Grid, int lRow);
};

using HotelPtr = std::shared_ptr<clsHotel>;
Q_DECLARE_METATYPE(HotelPtr)

// The bill a grid row holds; null when none.
HotelPtr HotelOfRow(const vgrid::FlexGrid* grid, int row);

namespace mdlHotel {

// Money rounded to two places, an exact half of the stored value going to the even neighbour.
double RoundMoney(double value);
// Minute boundaries passed from one time to the other (10:00:59 to 10:01:00 counts 1).
qint64 MinutesBetween(const QDateTime& from, const QDateTime& to);

} // namespace mdlHotel
