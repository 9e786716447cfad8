#pragma once
// The tables and views a statement names, read from its lexemes: a name inside a string literal
// never counts, and one inside a sub-query or a join does.
#include <QStringList>

namespace vdb {

// What a statement reads, as far as its text tells.
struct StatementReads {
    // Each name in a From list (and its groups in parentheses), after Join, Into, Update and Table,
    // at any depth: brackets and quotes taken off, a schema prefix kept ("main.Sys_Users"). The
    // names a With at the query's beginning (also a view's, after its "Create View … As", or within
    // parentheses holding the whole query) gives its own sub-queries are not tables.
    QStringList tables;
    // Each name written before an opening parenthesis, lower case: the functions the statement
    // calls, with the keywords that open a parenthesis (In, Exists, As …).
    QStringList calls;
    // One Select (a leading With allowed) that writes nothing: no second statement, no Into, Insert,
    // Update, Delete or other command word.
    bool onlySelect = false;
};

// False when the statement cannot be read whole: the text does not lex; it holds what the lexer
// reads otherwise than an engine does (a comment, a dollar quote, a prefixed literal such as
// U&"…" or E'…', a backquote); a From, Join, Into, Update or Table is followed by no name or
// sub-query; a From or Join item is followed by anything but an alias, a comma or a clause.
bool ReadStatement(const QString& sql, StatementReads* out);

// The tables of ReadStatement, a schema prefix dropped; false when the statement cannot be read.
bool TablesOfStatement(const QString& sql, QStringList* out);

} // namespace vdb
