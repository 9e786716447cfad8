#pragma once
// Layout styles of a kind: alternative entry forms of a base kind, made as copies of its rows under
// a new kind ID and removed with every row of their own. Each add or delete is one transaction on
// the configuration database: it lands whole or not at all.
#include "app/kind_tables.h"

#include <QList>
#include <QString>

namespace vdb {
class Vollex11Conn;
}

namespace mdlDesign {

// Base kind IDs of more digits than this cannot take styles (the serial would not fit).
constexpr int kStyleBaseDigits = 4;

// The new style ID for base kind `base`: its digits, zeros up to four digits, then the first free
// serial (at least two digits) from the number of its styles plus one. 0 when the base has more than
// four digits or is not positive. Raises a database failure.
long NewStyleID(vdb::Vollex11Conn& conn, const QString& kindTable, long base);

// Makes a style of `base`: the new ID, then copies of the base's GridList row, kind row (with
// GridType and ID = new ID, ParentID = base) and GridDisp rows (new row IDs). The new ID, or 0 when
// refused (*error tells the user why) or failed (logged only); nothing was written then.
long GenNewType(vdb::Vollex11Conn& conn, const QString& kindTable, const QString& base,
                QString* error = nullptr);

// Deletes the styles with their layout rows, template rows, kind rows and grid layouts. False when
// it failed (logged); nothing was deleted then.
bool DeleteStyles(vdb::Vollex11Conn& conn, const mdlKind::KindTables& tables, const QList<long>& ids);

} // namespace mdlDesign
