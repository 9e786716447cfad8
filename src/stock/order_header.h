#pragma once
// The header of one order of any kind (one row of the kind's header table): its fields, the three
// derived money amounts, the order kind with its companion flags, and a copy of chosen fields. It
// moves to and from a header row by column name (Serial) and to and from the order window's header
// field controls (LoadControls, SaveControls).
#include <QByteArray>
#include <QHash>
#include <QString>
#include <QVariant>
#include <memory>

class ControlItem;
class ControlItems;
namespace vdb {
class Recordset;
}

// The extra header data of the production kinds (4701 to 4704) and of the voucher kind (5101). The
// header only holds it and hands over the columns and controls it does not handle itself; nothing
// makes one yet, so every operation does nothing here.
class clsOrderCompanion {
public:
    virtual ~clsOrderCompanion() = default;
    // A column the header does not map: index may be moved on past columns the companion read.
    virtual void SerialRsField(bool load, vdb::Recordset& rs, int& index) {
        Q_UNUSED(load);
        Q_UNUSED(rs);
        Q_UNUSED(index);
    }
    // A field control the header does not map; the companion may hand back another item.
    virtual void SerialCtrlItem(bool load, ControlItem*& item) {
        Q_UNUSED(load);
        Q_UNUSED(item);
    }
    long FlagFinish = 0;         // production: the finished mark
    QString CertOrderNo, CertNo; // voucher: its number in the accounting period
};
using OrderCompanionPtr = std::shared_ptr<clsOrderCompanion>;

class clsOrder;
using OrderPtr = std::shared_ptr<clsOrder>;

class clsOrder {
public:
    long ID = 0;
    long ObjID = 0; // the owning record; written to the row, never read back
    QString Code, RelBillCode, InDepartMent, OutDepartMent, CustomerCode, Vender, Customer, LinkMan, LinkCall,
        CorpAddress, CorpFax, HeadShip, DHDate, JHDate, JHAddress;
    double TotalSumHK = 0; // goods amount before discount
    double TotalPrice = 0; // total after discount
    double YUSFK = 0, RealSFMoney = 0;
    long FlagE = 0; // -1 void, 0 open, 1 or more executed
    // The consumption settlement of room billing: no column carries them.
    double DJQMoney = 0, SSMoney = 0, BCSFMoney = 0, QDMoney = 0, SKMoney = 0, BKZFMoney = 0;
    QString JSTypeEx; // written, never read back
    double YSFMoney = 0, YTMoney = 0;
    QString EmpCode, EmpMan, BGMan, YSMan;
    long CheckFlag = 0;
    QString OldCode, CheckCode, MoneyType;
    long FlagY = 0, FlagF = 0;
    QString DDState, Remark, OrderCaption, SHType;
    long JHQX = 0;
    QString InCK, Branch, OutCK, SRType, ZCType;
    QString Custom1, Custom2, Custom3, Custom4, Custom5, Custom6, Custom7, Custom8, Custom9, Custom10;
    QString HTCode, ProjName, InAccount, OutAccount, FKMode, SKMode;
    long FKType = 0, SKType = 0, TKType = 0;
    QString FKTypeT, SKTypeT, TKTypeT;
    long JSType = 0;
    QString JSState;
    long SFKTimeLimit = 0;
    QString AgioType;
    double Agio = 0, Cess = 0;
    QString ChangeType;
    long InOutType = 0;
    QString InvoiceType;
    long ZZCXType = 0; // kind 58: non-zero dismantles
    double TotalJF = 0;
    QString MemGrade;
    bool HasRelOrder = false;
    long OperType = 0; // 2 add, 3 edit, 4 delete, 5 approval, 9 void
    long FlowID = 0;
    QString AuthStatus, BillMan, BillDate, AuthMan, AuthDate;
    bool HasSCD = false;
    OrderCompanionPtr mcSCD;
    bool HasCW = false;
    OrderCompanionPtr mCW;
    // The stored header row as this order last read or wrote it, by lower-case column name; empty
    // for an order never stored. Saves and state changes refuse when the stored row moved on since.
    QHash<QString, QVariant> StoredRow;
    // The stored goods lines as this order last read or wrote them (StoredLinesDigest); empty when
    // they were never read. A save refuses when the stored lines moved on since.
    QByteArray StoredLines;

    // The discount: |TotalSumHK - TotalPrice| to two places; a zero TotalSumHK first becomes TotalPrice.
    double YHMoney();
    // Keeps v; a zero TotalSumHK becomes TotalPrice + v; then TotalPrice = TotalSumHK - v.
    void SetYHMoney(double v);
    // The change to hand back: BKZFMoney - BCSFMoney to two places.
    double GetZLMoney() const;
    // The open amount: TotalPrice - YSFMoney - YTMoney - YUSFK.
    double WSFMoney() const { return TotalPrice - YSFMoney - YTMoney - YUSFK; }
    long OrderType() const { return m_orderType; }
    // Kinds 4701 to 4704 set HasSCD, 5101 HasCW; no kind clears a flag.
    void SetOrderType(long v);

    // A new header with the fields an order copied from another keeps (see order_header.cpp); the
    // companions stay empty.
    OrderPtr Clone() const;

    // bLoad: the current row into the header, column by column in the record set's order; a value
    // that does not convert leaves its field as it was. Saving: the header into the current row; a
    // value the column refuses raises vb::VbError naming the column, so no save keeps a header that
    // lost a value. A load also keeps the row as StoredRow.
    void Serial(bool bLoad, vdb::Recordset& rs);

    // The order window's header field controls (order_controls.cpp). load true: LoadControls.
    bool SerilaControl(bool load, ControlItems* ctrlItems);
    bool LoadControls(ControlItems* ctrlItems);
    // False when the collection is missing or a check refused the save (the user was told and the
    // focus moved to the control).
    bool SaveControls(ControlItems* ctrlItems);

private:
    double m_yhMoney = 0;
    long m_orderType = 0;
};
