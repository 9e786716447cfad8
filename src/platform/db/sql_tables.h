#pragma once
// The tables and views a statement names, read from its lexemes: a name inside a string literal
// never counts, and one inside a sub-query or a join does.
#include <QStringList>

namespace vdb {

// Each name after From (and after the commas of its list), Join, Into and Update, at any depth:
// an outer list's names before those of its sub-queries; brackets and quotes taken off, a schema
// prefix ("main.") dropped. False when the text does not lex, or a From, Join, Into or Update is
// followed by no name or sub-query: the caller cannot know what it reads then.
bool TablesOfStatement(const QString& sql, QStringList* out);

} // namespace vdb
