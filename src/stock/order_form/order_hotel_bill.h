#pragma once
// The room, table and hand-tag bill of the order window's consumption mode: setting the window up
// for its command, the checks and confirmations of a save, and the writing of the bill. A save runs
// in one transaction on the account set: bill rows, place states and joins, lines, deposits, totals
// and member totals land together or not at all.
#include "stock/order_form/order_kd.h"

#include <QObject>
#include <QString>
#include <QStringList>

class dlgOrder;
class clsHotel;
namespace vdb {
class Vollex11Conn;
}

namespace mdlOrderForm {

// The error a save raises when another window changed the place or the bill meanwhile: the save is
// undone and, unlike other failures, the user is told.
constexpr int kHotelChangedMeanwhile = 1001;

// What the consumption mode keeps beside one window: the kind row's tables, the place word and
// table, and the check-out view. Made on first use, a child of the window.
class HotelBillState : public QObject {
public:
    explicit HotelBillState(QObject* parent);
    QString tableName, tableProp, tableGroup, tableGroupEx, preCode, format;
    QString placeWord, placeTable;
    int relGridType = 0; // the columns of the place list
    int checkOutView = 0;
    int lineModel = 1;
};

// The window's state, reading the kind row the first time.
HotelBillState& HotelStateOf(dlgOrder& w);

// The place word ("房间", "餐桌", "手牌") and the place table of a bill by variant and room flag.
void PlaceOfVariant(int softID, int isHotel, QString& word, QString& table);

// The bill service of the consumption mode.
class HotelBill : public KDBillService {
public:
    void LoadOrderEx(dlgOrder& w, long flag) override;
    bool SaveOrderEx(dlgOrder& w) override;
    bool IsCanJZ(dlgOrder& w) override;
    void ShowOrderEx(long msgID, const std::shared_ptr<clsHotel>& bill) override;
};

// Writes what the window's command stands for, inside the caller's transaction on conn; raises on
// a failure (the caller rolls back). deleteOldLines: the answer to the question of a room change to
// a place of another type.
void SavePropHotel(dlgOrder& w, vdb::Vollex11Conn& conn, bool deleteOldLines);

// Inside a save: the working bill's number, drawn when the window opened, is drawn again from the
// first table when another window has written it to any of the tables since.
void KeepBillNumberFree(dlgOrder& w, vdb::Vollex11Conn& conn, const QStringList& tables);

// Installs the service for the order window.
void InstallHotelBill();

} // namespace mdlOrderForm
