#pragma once
// Translation of the program's SQL texts (the Jet dialect) into the dialect of the engine that runs them.
// The finished statement is tokenized once; text inside string literals is never changed.
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>

class QDateTime;

namespace vdb {

enum class Engine { SQLite, PostgreSQL };

struct SqlTranslation {
    QString sql;           // the statement to run on the engine
    bool isQuery = false;  // a top-level SELECT: rows come back
    bool pageable = false; // a plain SELECT without LIMIT of its own: LIMIT/OFFSET may be appended
    int paramCount = 0;    // '?' placeholders found outside literals (PostgreSQL gets $1..$n)
    // Select … Into: sql holds the SELECT without its INTO; the connection makes the table.
    QString intoTable;
    QString intoSource; // the one table read by "Select * Into x From t [Where …]", else empty
    // Drop Database x: the connection removes the database (file or server database).
    QString dropDatabase;
};

// What the translator may ask about the columns of the tables a statement names, so that it can
// tell date arithmetic and text joins from sums.
class ColumnTypes {
public:
    enum Kind { Unknown, Date, Text, Number };
    virtual ~ColumnTypes() = default;
    // The kind of a column of one of the tables (Unknown when none has it, or they disagree).
    virtual Kind KindOf(const QStringList& tables, const QString& column) = 0;
};

// Can a column of a table (as the statement names them) hold Null? Known only to a connection.
using NullableColumn = std::function<bool(const QString& table, const QString& column)>;

// Order By keys keep the original engine's null order (Nulls first going up); a key that is a column
// `nullable` says can hold no Null is left as it is, so that its index serves the order.
SqlTranslation TranslateSql(const QString& jetSql, Engine engine, ColumnTypes* types = nullptr,
                            const NullableColumn& nullable = {});

// The pieces of a statement as the translator reads it: string, date and bracketed literals whole,
// each piece with its nesting depth in parentheses (a closing parenthesis has the depth of its opener).
struct SqlLexeme {
    enum Kind { Word, Literal, Number, Open, Close, Semi, Other } kind;
    int start = 0, end = 0, depth = 0;
};
// False when the text does not lex (an unclosed literal or bracket).
bool LexSql(const QString& sql, QVector<SqlLexeme>* out);

// The one quoting helper for text that must be joined into a statement: 'it''s'.
// NUL characters are dropped (no engine keeps them in text).
QString SqlQuote(const QString& text);
// An identifier from configuration, quoted for the engine ("name" on PostgreSQL, lower case).
QString QuoteName(const QString& name, Engine engine);
// A table or column name that is a plain identifier (an ASCII letter or "_", then letters, digits or
// "_"): names from configuration go into SQL only so.
bool IsPlainName(const QString& name);
// The canonical text of a date-time value as stored and compared: "yyyy-MM-dd HH:mm:ss".
QString DateTimeText(const QDateTime& dt);

} // namespace vdb
