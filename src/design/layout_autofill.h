#pragma once
// Where the automatic fill of a kind's layout puts each grid column and which control style it
// gives it: worked out before anything is written, so a kind it cannot fill loses nothing.
#include <QString>
#include <QVariant>
#include <QVector>
#include <functional>

namespace mdlDesign {

// One grid column offered to the fill, in OrderNo order.
struct AutoFillColumn {
    QString key;
    QString caption;
    QVariant dataType;
};

// One layout row the fill writes. An invalid value is not written (the table's default stays).
struct AutoFillCell {
    QString code, title, field;
    int row = 0, col = 0;
    QVariant style, hasButton, dataType, rowCount, colCount;
};

// The columns that never become fields.
bool IsAutoFillSkipped(const QString& trimmedKey);

// Places the columns row by row, cols / 2 fields to a row, a long text on a row of its own;
// isListCode tells whether a lower-case base field name is a lookup-list code. cols must be even and
// above 0.
QVector<AutoFillCell> PlanAutoFill(int cols, const QVector<AutoFillColumn>& columns,
                                   const std::function<bool(const QString&)>& isListCode);

} // namespace mdlDesign
