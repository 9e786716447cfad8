#pragma once
// The bare program's page on screen: the rows read (every field as text) behind a plain table view.
#include "app/ui_setup.h"

#include <QAbstractTableModel>
#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QString>
#include <QStyle>
#include <QStyleFactory>
#include <QTableView>
#include <QWidget>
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

// The bare program draws with Qt's own style of the program's look: the program's style keeps
// pictures of what it drew (scroll bars, tab page frames), which is the program's own work. Set on
// the window and every widget in it before it is shown (a widget's style is not inherited).
inline void StockLook(QWidget& window) {
    static QStyle* const stock = QStyleFactory::create(mdlUiSetup::StyleName());
    if (!stock) return;
    window.setStyle(stock);
    for (QWidget* w : window.findChildren<QWidget*>())
        w->setStyle(stock);
}

// StockLook for a window made inside a timed span, returning the milliseconds it took for the span to
// leave out: a bare program has the stock style as its application's from its start, so its widgets
// are made in it and nothing is restyled.
inline double StockLookMs(QWidget& window) {
    QElapsedTimer t;
    t.start();
    StockLook(window);
    return t.nsecsElapsed() / 1e6;
}

// The bare side's table of the program's grid size, in the stock look, shown.
inline void ShowTable(QTableView& view, QAbstractItemModel& model, const QSize& size) {
    view.setModel(&model);
    view.resize(size);
    StockLook(view);
    view.show();
}

} // namespace vrbench
