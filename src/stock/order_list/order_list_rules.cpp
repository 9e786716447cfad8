/*
 * Works purely on the values passed in: it groups rows for settlement, computes an open amount and
 * finds the item that blocks a project.
 */
#include "stock/order_list/order_list_rules.h"

namespace mdlOrderList {

QVector<SettleGroup> GroupSettleRows(const QVector<SettleRow>& rows, double* grandTotal) {
    QVector<SettleGroup> groups;
    QString previous;
    bool any = false;
    double total = 0;
    for (int i = 0; i < rows.size(); ++i) {
        const SettleRow& r = rows[i];
        if (!(r.amount > 0)) continue;
        // Partners A, A, B, A make three groups. With amounts A 5, B 0, A 3 the B row is skipped,
        // and both A rows share one group of 8. The any flag is needed because a first partner
        // with an empty name equals the initial previous.
        if (!any || r.partner != previous) groups.push_back({});
        any = true;
        previous = r.partner;
        groups.back().rows << i;
        groups.back().total += r.amount;
        total += r.amount;
    }
    if (grandTotal) *grandTotal = total;
    return groups;
}

double OpenAmount(double total, double paid, double returned, double advance) {
    return total - paid - returned - advance;
}

QString FirstBlockingItem(const QVector<AuthItem>& items, const QString& gcType) {
    const bool pipeline = gcType == QStringLiteral("管线");
    for (const AuthItem& item : items) {
        if (item.needAuth != 1) continue;
        if (pipeline && item.caption == QStringLiteral("罐清洗")) continue;
        if (!pipeline && item.caption == QStringLiteral("管线表")) continue;
        // A blocking item without a caption returns a space, because an empty result means nothing
        // blocks.
        if (item.result != QStringLiteral("同意")) return item.caption.isEmpty() ? QStringLiteral(" ") : item.caption;
    }
    return QString();
}

} // namespace mdlOrderList
