#pragma once
// What a pasted list of codes keeps while the order window adds its lines.
#include "data/material_line.h"
#include "platform/vb/name_key.h"
#include "stock/order_form/dlg_order.h"

#include <QHash>
#include <QString>

struct dlgOrder::BarCodeBatch {
    QHash<NameKey, int> rowOf;       // the first line of each barcode on the grid
    QHash<NameKey, MtlPtr> goodsOf;  // the goods of each pasted code, read before the lines are added
    QHash<NameKey, MtlPtr> byCode;   // the goods of the codes read by the code template
    QHash<NameKey, int> agioOf;      // the discount flag of each goods code
    bool indexed = false;
    bool prefetched = false;
    int lastRow = -1; // the row last added: the next goes below it and becomes current at the end
    int remaining = 0; // the codes not added yet, the current one included: the most rows still needed
    // Rows made ahead in one block below the last line, taken one by one; those left go at the end.
    int spareFrom = -1, spare = 0;
};
