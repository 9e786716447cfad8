#pragma once
// The depreciation of one piece of equipment at one date (clsZJF): months and years of use, this
// month's and this year's depreciation, the accumulated depreciation, the net value and the rates,
// by one of four named methods; the figures as text; and the value fields of an equipment form kept
// consistent (original value, residual value and rate). A plain value object: it writes nothing.
//
// Month rule for the figures that accrue by year (年数总和法, 双倍余额法, lives under a year): each
// year's amount falls on its twelve months in equal shares, so the accumulated depreciation after n
// months is the whole years before plus the used months of the current year, and this month's
// depreciation is the accumulated depreciation after this month less that after the month before.
// The monthly run books this month's figure and the report takes differences of the accumulated one,
// so the months booked always add up to the accumulated depreciation the report shows.
#include <QString>

class ControlItems;
namespace vdb {
class Recordset;
}

class clsZJF {
public:
    // Fields in the class's declared order.
    double UseYears = 0; // useful life in years; Calc takes exactly 0 as 1
    int UseMonths = 0;
    int ZJType = 0; // carried, not used by the calculation
    QString ZJMethod;
    int SYYears = 0; // years of use, a begun year counted
    int SYMonths = 0;
    double CurYearZJVal = 0;
    double CurMonthZJVal = 0;
    double CurVal = 0;  // net value
    double LjZjVal = 0; // accumulated depreciation
    QString BeginDate;
    double OriginValue = 0;
    double EndValue = 0; // net residual value
    double JRate = 0;    // residual rate in percent
    double YearZJRate = 0;
    double MonthZJRate = 0;
    double SumYear = 0;
    double SumMonhs = 0;
    double Amount = 0;
    double Price = 0;
    bool DelFlag = false;
    QString DelDate;
    QString CalcDate; // empty: today
    int ID = 0;

    // Load: reads ID, ZJType, ZJMethod, UseYears, DelFlag, BeginDate, DelDate, OriginValue, EndValue
    // and JRate from the current row (each failing field skipped), then calculates (a failure is
    // passed over). Save: writes SYYears, SYMonths, CurMonthZJVal, CurVal, LjZjVal and CurYearZJVal
    // into the row without saving it. Never fails.
    void Serial(bool bLoad, vdb::Recordset* rs);
    // Exchanges Price, Amount, OriginValue, EndValue and JRate with the form's field controls.
    void SerialControls(bool bLoad, ControlItems* mCtrlItems);
    void Init(int lZJType, int lUseYears, const QString& strBgeinDate, double dOriginvalue, double dEndValue,
              double dJRate, const QString& sCalcDate);
    // Raises a type mismatch (13) for a begin, calculation or (when scrapped) scrapping date that is no date.
    void Calc();
    QString GetMsg() const;

    void SetEndValue(double dVal);
    void SetOriginValue(double dVal);
    void SetJRate(double dVal);
    void SetAmount(double dVal);
    void SetPrice(double dVal);

    // The method names, by code 0 to 3.
    static QString MethodName(int code);

private:
    void calcStraightLine(int m);
    void calcSumOfYears();
    void calcDoubleDeclining();
    // Accumulated depreciation after n months of use, for the methods that accrue by year.
    double sumOfYearsAfter(int n) const;
    double decliningAfter(int n) const;
};
