#pragma once
// The bare program's page on screen: the rows read (every field as text) behind a plain table view.
#include <QAbstractTableModel>
#include <QByteArray>
#include <QList>
#include <QString>
#include <utility>

namespace vrbench {

class BareTableModel final : public QAbstractTableModel {
public:
    QList<QList<QByteArray>> rows;
    int rowCount(const QModelIndex& = {}) const override { return int(rows.size()); }
    int columnCount(const QModelIndex& = {}) const override { return rows.isEmpty() ? 0 : int(rows[0].size()); }
    QVariant data(const QModelIndex& i, int role) const override {
        if (role != Qt::DisplayRole) return {};
        return QString::fromUtf8(rows[i.row()][i.column()]);
    }
    void Reset(QList<QList<QByteArray>> r) {
        beginResetModel();
        rows = std::move(r);
        endResetModel();
    }
};

} // namespace vrbench
