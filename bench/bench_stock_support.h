#pragma once
// Stock lines for the stock benchmarks: n lines over kBills bills of kind 31, kMaterials materials in
// kWarehouses warehouses, and one stored stock row per (warehouse, material) pair.
#include "bench_bare.h"

#include <QString>

namespace vrbench {

inline constexpr int kMaterials = 20000;
inline constexpr int kWarehouses = 5;
inline constexpr int kBills = 10000;

// Lines 1..n: material i % kMaterials, warehouse (i / kMaterials) % kWarehouses, two in and one out of
// every three; one stored row per pair.
inline void FillStockLines(Bare& bare, int n) {
    const QString billCount = QString::number(kBills), materials = QString::number(kMaterials),
                  warehouses = QString::number(kWarehouses);
    const QString lines =
        QStringLiteral("INSERT INTO JXC_IOCKCJB (ID,BillCode,CKName,Code,CLCode,Amount,IOType) "
                       "SELECT i,'B'||(i%") +
        billCount + QStringLiteral("),'W'||((i/") + materials + QStringLiteral(")%") + warehouses +
        QStringLiteral("),'M'||(i%") + materials + QStringLiteral("),'M'||(i%") + materials +
        QStringLiteral("),1+i%7,CASE WHEN i%3=0 THEN -1 ELSE 1 END FROM ");
    const QString bills =
        QStringLiteral("INSERT INTO JXC_IOCK (ID,Code,OrderType,FlagE) SELECT i,'B'||i,31,0 FROM ");
    const QString stored =
        QStringLiteral("INSERT INTO JXC_CKCJB (ID,CKName,CLCode,Amount,UpAmount,DownAmount) SELECT "
                       "i+1,'W'||(i/") +
        materials + QStringLiteral("),'M'||(i%") + materials + QStringLiteral("),0,0,0 FROM ");
    const int pairs = kMaterials * kWarehouses;
    bare.run(QStringLiteral("BEGIN"));
    if (bare.isPg()) {
        const auto series = [](int from, int to) {
            return QStringLiteral("generate_series(%1,%2) AS i").arg(from).arg(to);
        };
        bare.run(bills + series(0, kBills - 1));
        bare.run(lines + series(1, n));
        bare.run(stored + series(0, pairs - 1));
    } else {
        const auto seq = [](int from, int to) {
            return QStringLiteral(
                       "(WITH RECURSIVE n(i) AS (SELECT %1 UNION ALL SELECT i+1 FROM n WHERE i<%2) "
                       "SELECT i FROM n)")
                .arg(from)
                .arg(to);
        };
        bare.run(bills + seq(0, kBills - 1));
        bare.run(lines + seq(1, n));
        bare.run(stored + seq(0, pairs - 1));
    }
    bare.run(QStringLiteral("COMMIT"));
    bare.run(QStringLiteral("ANALYZE"));
}

} // namespace vrbench
