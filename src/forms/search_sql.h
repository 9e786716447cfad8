#pragma once
// What the user entered in a search panel (or any field collection) as SQL condition text: pieces
// each beginning with " and ", for the caller to append to its own WHERE clause. Typed texts go in
// through the database layer's quoting helper, and a contains-match escapes the user's % and _, so a
// typed value never changes what the statement does.
#include <QString>
#include <optional>

class ControlItems;
class QWidget;
namespace vdb {
class Recordset;
}

namespace mdlControl {

// The condition text of the collection's value items in collection order ("" when nothing applies).
// columns (may be null) has the fields of the queried columns and tells numeric and date columns
// from text ones; matchMode 1 makes text conditions match anywhere, any other value exactly.
// nullopt when the condition could not be built: the failure is logged and told to the user, and the
// caller must run no query in its place (never the query without conditions).
std::optional<QString> GetSearchSql(ControlItems& items, const vdb::Recordset* columns, int matchMode);

// Marks a date picker as holding no bound (the advanced query's "所有"): until it is changed,
// GetSearchSql takes no bound from it.
void MarkUntouchedBound(QWidget* picker);
// Marks the period box of a date range: it adds no condition of its own, its pickers do.
void MarkPeriodBox(QWidget* combo);
bool IsPeriodBox(const QWidget* w);

} // namespace mdlControl
