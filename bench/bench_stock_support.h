#pragma once
// Stock lines for the stock benchmarks: n lines over kBills bills of kind 31, kMaterials materials in
// kWarehouses warehouses, and one stored stock row per (warehouse, material) pair.
#include "bench_engine_db.h"

#include <QString>

namespace vrbench {

inline constexpr int kMaterials = 20000;
inline constexpr int kWarehouses = 5;
inline constexpr int kBills = 10000;

// Lines 1..n: material i % kMaterials, warehouse (i / kMaterials) % kWarehouses, two in and one out of
// every three; one stored row per pair.
inline void FillStockLines(Bare& bare, int n) {
    const QString bills = QString::number(kBills), materials = QString::number(kMaterials),
                  warehouses = QString::number(kWarehouses);
    bare.run(QStringLiteral("BEGIN"));
    InsertSeries(bare, QStringLiteral("JXC_IOCK (ID,Code,OrderType,FlagE)"), QStringLiteral("i,'B'||i,31,0"),
                 0, kBills - 1);
    InsertSeries(bare, QStringLiteral("JXC_IOCKCJB (ID,BillCode,CKName,Code,CLCode,Amount,IOType)"),
                 QStringLiteral("i,'B'||(i%") + bills + QStringLiteral("),'W'||((i/") + materials +
                     QStringLiteral(")%") + warehouses + QStringLiteral("),'M'||(i%") + materials +
                     QStringLiteral("),'M'||(i%") + materials +
                     QStringLiteral("),1+i%7,CASE WHEN i%3=0 THEN -1 ELSE 1 END"),
                 1, n);
    InsertSeries(bare, QStringLiteral("JXC_CKCJB (ID,CKName,CLCode,Amount,UpAmount,DownAmount)"),
                 QStringLiteral("i+1,'W'||(i/") + materials + QStringLiteral("),'M'||(i%") + materials +
                     QStringLiteral("),0,0,0"),
                 0, kMaterials * kWarehouses - 1);
    bare.run(QStringLiteral("COMMIT"));
    bare.run(QStringLiteral("ANALYZE"));
}

} // namespace vrbench
