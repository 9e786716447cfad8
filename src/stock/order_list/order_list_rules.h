#pragma once
// The order list's rules that need no window: which marked rows make one receipt or payment, the
// open amount of a row, and which approval item still blocks a project's settlement.
#include <QString>
#include <QVector>

namespace mdlOrderList {

// A listed row as the receipts and payments see it.
struct SettleRow {
    QString code, partner, partnerCode;
    double amount = 0; // "BCSFMoney"
};
// A receipt or payment to build: the rows (indexes into the given list) of one partner that lie
// next to each other, and their sum.
struct SettleGroup {
    QVector<int> rows;
    double total = 0;
};
// Rows without a positive amount take no part; a new group starts where the partner differs from
// the previous row that took part.
QVector<SettleGroup> GroupSettleRows(const QVector<SettleRow>& rows, double* grandTotal = nullptr);

// Total − received or paid − returned − advance.
double OpenAmount(double total, double paid, double returned, double advance);

// A stored approval decision of a project's item.
struct AuthItem {
    QString caption;  // "OrderCaption"
    int needAuth = 0; // 1: must be approved before the settlement
    QString result;   // the stored "AuthResult"
};
// The caption of the first item that still blocks the settlement of a project of the given type;
// empty when none does.
QString FirstBlockingItem(const QVector<AuthItem>& items, const QString& gcType);

} // namespace mdlOrderList
