// The schema and rows text formats (schema/README.md) and what each engine makes of a table.
#include "schema_def.h"
#include "sql_translate.h"

#include "db_driver.h"
#include "recordset.h"
#include "vollex11_conn.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QTime>
#include <algorithm>
#include <cmath>

namespace vdb {

// Linear search that ignores letter case, so "ID" finds a column declared as "Id"; nullptr means
// there is none. The pointer refers into columns and goes stale when that list grows, so callers
// look columns up only once the table is fully parsed or use the result at once.
const ColumnDef* TableDef::column(const QString& name) const {
    for (const ColumnDef& c : columns)
        if (c.name.compare(name, Qt::CaseInsensitive) == 0) return &c;
    return nullptr;
}

// Same lookup as TableDef::column. The pointers also serve as identities: ListRowsFiles,
// LoadTableRows and MergeShippedRows compare and hash them, so the SchemaDef has to stay alive and
// unchanged while they are in use.
const TableDef* SchemaDef::table(const QString& name) const {
    for (const TableDef& t : tables)
        if (t.name.compare(name, Qt::CaseInsensitive) == 0) return &t;
    return nullptr;
}

namespace {

// The type words a column line may use, in lower case; "text" can also carry a size, which
// addColumn handles apart. A word added here also needs a branch in ConvertValue and a row in
// EngineType, otherwise its values are refused and its engine type comes out empty.
const QStringList kTypes = {QStringLiteral("long"),  QStringLiteral("int"),     QStringLiteral("bool"),
                            QStringLiteral("text"),  QStringLiteral("memo"),    QStringLiteral("double"),
                            QStringLiteral("money"), QStringLiteral("decimal"), QStringLiteral("date"),
                            QStringLiteral("blob")};

QString At(const QString& file, int line, const QString& message) {
    return QStringLiteral("%1:%2: %3")
        .arg(file.isEmpty() ? QStringLiteral("<text>") : file)
        .arg(line)
        .arg(message);
}

bool IsTextType(const QString& type) {
    return type == QLatin1String("text") || type == QLatin1String("memo");
}

// "yyyy-MM-dd" or "yyyy-MM-dd HH:mm:ss", nothing else: a default row must not depend on a guess.
QDateTime ParseRowDate(const QString& s) {
    // The time is one optional group, so it is either complete or absent: "2024-03-01 12:30" does
    // not match. Being static, the pattern is compiled once for all rows.
    static const QRegularExpression re(
        QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})(?: (\\d{2}):(\\d{2}):(\\d{2}))?$"));
    const QRegularExpressionMatch m = re.match(s);
    if (!m.hasMatch()) return {};
    // The pattern checks only the number of digits. QDate and QTime check the ranges, so
    // "2023-02-30" gets past the pattern and is turned down by the isValid test below.
    const QDate d(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    const QTime t = m.captured(4).isEmpty()
                        ? QTime(0, 0, 0)
                        : QTime(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt());
    if (!d.isValid() || !t.isValid()) return {};
    return QDateTime(d, t);
}

// The text of one value converted to the column's type. Text stays as it is; for the other types
// blank text is Null. False with *why when the text does not read as a value of the type.
bool ConvertValue(const ColumnDef& c, const QString& text, QVariant* out, QString* why) {
    // Text is taken untrimmed, so leading and trailing blanks are data and count towards the size.
    // The limit applies only when the size is above zero, and empty text stays empty text and does
    // not become Null.
    if (IsTextType(c.type)) {
        if (c.size > 0 && text.size() > c.size) {
            *why = QStringLiteral("%1: text of %2 characters is longer than %3")
                       .arg(c.name)
                       .arg(text.size())
                       .arg(c.size);
            return false;
        }
        *out = text;
        return true;
    }
    // From here on blanks around the value do not matter. Text made of blanks only gives an
    // invalid QVariant, which stands for Null and counts as success; whether the column may be
    // Null is not looked at here.
    const QString s = text.trimmed();
    if (s.isEmpty()) {
        *out = QVariant();
        return true;
    }
    bool ok = false;
    if (c.type == QLatin1String("long")) {
        // toInt also clears ok when the number does not fit, so "3000000000" is refused and not
        // cut down. *out is written before ok is examined, so callers must ignore it when the
        // function returns false.
        const int v = s.toInt(&ok);
        *out = v;
    } else if (c.type == QLatin1String("int")) {
        // toShort sets the range: "32767" passes and "32768" fails. The value is widened to int so
        // that the variant holds the same kind of number as for a long column.
        const short v = s.toShort(&ok);
        *out = int(v);
    } else if (c.type == QLatin1String("bool")) {
        // The words true and false are tried before a number, in any letter case. "true", "1" and
        // "-1" all end as -1, while "false" and "0" end as 0; any other word fails in toInt.
        if (s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) {
            *out = -1;
            ok = true;
        } else if (s.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) {
            *out = 0;
            ok = true;
        } else {
            const int v = s.toInt(&ok);
            *out = v != 0 ? -1 : 0; // True is -1 whatever non-zero number was written
        }
    } else if (c.type == QLatin1String("double") || c.type == QLatin1String("money") ||
               c.type == QLatin1String("decimal")) {
        const double v = s.toDouble(&ok);
        ok = ok && std::isfinite(v);
        *out = v;
    } else if (c.type == QLatin1String("date")) {
        const QDateTime d = ParseRowDate(s);
        ok = d.isValid();
        *out = d;
    } else if (c.type == QLatin1String("blob")) {
        // fromHex skips characters that are not hex digits, so the text has to be checked first.
        // "0aFF" gives the two bytes 0x0A and 0xFF, while "ABC" fails because the last pair is
        // incomplete.
        static const QRegularExpression hex(QStringLiteral("^(?:[0-9A-Fa-f]{2})+$"));
        ok = hex.match(s).hasMatch();
        *out = QByteArray::fromHex(s.toLatin1());
    }
    // A type matched by none of the branches arrives here with ok still false, so it is reported
    // like a bad value. The message quotes the text as it was written, not the trimmed form.
    if (!ok) *why = QStringLiteral("%1: \"%2\" is not a %3 value").arg(c.name, text, c.type);
    return ok;
}

// Splits a schema line into words; a quoted word ('…', '' inside) keeps its quotes; '#' outside
// quotes starts a comment.
bool Tokenize(const QString& line, QStringList* words, QString* why) {
    words->clear();
    int i = 0;
    const int n = line.size();
    while (i < n) {
        if (line[i].isSpace()) {
            ++i;
            continue;
        }
        // This test is made only where a word begins. In "a #b" the rest of the line is a comment,
        // whereas in "a#b" the # is part of the word, since the loop for bare words does not stop
        // at it.
        if (line[i] == QLatin1Char('#')) break;
        const int start = i;
        if (line[i] == QLatin1Char('\'')) {
            ++i;
            for (;;) {
                if (i >= n) {
                    *why = QStringLiteral("unterminated quoted text");
                    return false;
                }
                if (line[i] == QLatin1Char('\'')) {
                    // A doubled quote stands for one quote inside the text, so both characters are
                    // stepped over and the word goes on. 'it''s' is one word and is kept exactly
                    // as written; Unquote resolves the doubling later.
                    if (i + 1 < n && line[i + 1] == QLatin1Char('\'')) {
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                ++i;
            }
        } else {
            // A bare word also ends at a quote, so default'x' gives the two words default and 'x'.
            // The first character is neither a blank, a quote nor #, so the loop moves on by at
            // least one character and the outer loop cannot stall.
            while (i < n && !line[i].isSpace() && line[i] != QLatin1Char('\''))
                ++i;
        }
        words->append(line.mid(start, i - start));
    }
    return true;
}

// Expects a word from Tokenize that starts with a quote; such a word also ends with one, so its
// length is at least 2. 'it''s' becomes it's, and '' becomes empty text.
QString Unquote(const QString& word) {
    return word.mid(1, word.size() - 2).replace(QStringLiteral("''"), QStringLiteral("'"));
}

// The SQL literal of a column default written as word.
bool DefaultLiteral(const ColumnDef& c, const QString& word, QString* literal, QString* why) {
    // The result is put into CREATE and ALTER statements as it stands, so the word is never passed
    // through raw: text and dates are quoted by SqlQuote, and numbers are converted and written
    // out again. An error leaves *literal untouched.
    const bool quoted = word.startsWith(QLatin1Char('\''));
    if (c.type == QLatin1String("blob")) {
        *why = QStringLiteral("a blob column takes no default");
        return false;
    }
    QVariant v;
    if (IsTextType(c.type) || c.type == QLatin1String("date")) {
        if (!quoted) {
            *why = QStringLiteral("the default of a %1 column is quoted text: '…'").arg(c.type);
            return false;
        }
        if (!ConvertValue(c, Unquote(word), &v, why)) return false;
        // A date default is written with its time whatever the schema says: '2024-01-05' becomes
        // '2024-01-05 00:00:00'. Blank text would convert to Null, which is no default, so it is
        // refused.
        if (c.type == QLatin1String("date")) {
            if (!v.isValid()) {
                *why = QStringLiteral("empty date default");
                return false;
            }
            *literal = SqlQuote(v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
        } else {
            *literal = SqlQuote(v.toString());
        }
        return true;
    }
    if (quoted) {
        *why = QStringLiteral("the default of a %1 column is a number, not quoted text").arg(c.type);
        return false;
    }
    // Going through the value normalises the literal: 007 becomes 7, and true on a bool column
    // becomes -1. Doubles are printed with 17 significant digits, enough to read back as exactly
    // the same number.
    if (!ConvertValue(c, word, &v, why)) return false;
    *literal = v.typeId() == QMetaType::Double ? QString::number(v.toDouble(), 'g', 17) : v.toString();
    return true;
}

// An index, unique or match line as it was read. Its columns may be declared further down in the
// table, so the names are resolved only in finishBlock; the line number is kept for an error found
// that late.
struct PendingIndex {
    QStringList columns;
    int line = 0;
};

// Reads the schema one line at a time into *m_out. An unindented line opens a block and closes the
// one before it; indented lines add to the open block, which is always the last table or view of
// the output. Call parse first and checkVersion only after it succeeds. On failure *m_out may hold
// a half-built schema.
class SchemaParser {
public:
    SchemaParser(SchemaDef* out, const QString& file) : m_out(out), m_file(file) {}

    bool parse(const QString& text, QString* error) {
        const QStringList lines = text.split(QLatin1Char('\n'));
        for (int i = 0; i < lines.size(); ++i) {
            QString line = lines[i];
            // The text is split at line feeds only, so files with CR LF endings leave a CR on each
            // line.
            if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
            // A byte order mark would otherwise stick to the first word, and "table" or "version"
            // would not be recognised.
            if (i == 0 && line.startsWith(QChar(0xFEFF))) line.remove(0, 1);
            if (!parseLine(line, i + 1)) {
                *error = At(m_file, m_errorLine, m_error);
                return false;
            }
        }
        // The last block has no header after it to close it, so its checks and its indexes are
        // dealt with here.
        if (!finishBlock()) {
            *error = At(m_file, m_errorLine, m_error);
            return false;
        }
        return true;
    }

private:
    enum class Block { None, Table, View };
    SchemaDef* m_out;
    QString m_file;
    Block m_block = Block::None;
    // Line of the open block's header. Errors that show only when the block ends, such as a table
    // without columns, are reported there.
    int m_blockLine = 0;
    // Pending lines of the open table. finishBlock moves them into the table and empties the
    // lists, so they never carry over to the next one.
    QVector<PendingIndex> m_indexes;
    QVector<PendingIndex> m_uniques;
    PendingIndex m_match;
    QString m_error;
    int m_errorLine = 0;

    // Records the error and returns false, so a check can leave with "return fail(...)". parse
    // puts the file name and line in front of the message.
    bool fail(int line, const QString& message) {
        m_errorLine = line;
        m_error = message;
        return false;
    }

    bool parseLine(const QString& line, int no) {
        const QString trimmed = line.trimmed();
        if (trimmed.isEmpty()) return true;
        // line[0] exists because a line without visible characters has already returned.
        // Indentation alone decides whether a line continues a block or starts a new one.
        const bool indented = line[0].isSpace();
        // Lines of a view are taken before comments and words are looked at, so # and quotes
        // inside the SELECT reach the SQL unchanged. Only the outer blanks go, and the lines are
        // joined with line feeds.
        if (indented && m_block == Block::View) {
            QString& sql = m_out->views.last().sql;
            if (!sql.isEmpty()) sql += QLatin1Char('\n');
            sql += trimmed;
            return true;
        }
        // Tested before indentation counts, so an unindented comment between two columns does not
        // end the table.
        if (trimmed.startsWith(QLatin1Char('#'))) return true;
        QStringList words;
        QString why;
        if (!Tokenize(line, &words, &why)) return fail(no, why);
        if (!indented) return startBlock(words, no);
        if (m_block == Block::None) return fail(no, QStringLiteral("indented line outside a table or view"));
        // index, unique and match are recognised before column names, so a column cannot bear one
        // of these names. The word list is not empty here, as blank lines and comment lines have
        // already returned.
        if (words[0].compare(QLatin1String("index"), Qt::CaseInsensitive) == 0) return addIndex(words, no);
        if (words[0].compare(QLatin1String("unique"), Qt::CaseInsensitive) == 0)
            return addIndex(words, no, &m_uniques);
        if (words[0].compare(QLatin1String("match"), Qt::CaseInsensitive) == 0) return addMatch(words, no);
        // Only a table can be open at this point: lines of a view returned above and a missing
        // block was refused. addColumn relies on this when it takes the last table.
        return addColumn(words, no);
    }

    bool startBlock(const QStringList& words, int no) {
        // The previous block must be closed before anything else, because m_blockLine, the pending
        // lists and the last table still belong to it.
        if (!finishBlock()) return false;
        const QString kind = words[0].toLower();
        // A version line opens no block. finishBlock has just set the state to None, so an
        // indented line right after it is refused.
        if (kind == QLatin1String("version")) return setVersion(words, no);
        if (kind != QLatin1String("table") && kind != QLatin1String("view"))
            return fail(no, QStringLiteral(
                                "expected \"table <name>\", \"view <name>\" or \"version …\", found \"%1\"")
                                .arg(words[0]));
        // Plain names matter beyond this file format: CreateView, StampVersion and
        // StoredSchemaVersion place them in their statements without quotes.
        if (words.size() != 2 || !IsPlainName(words[1]))
            return fail(no, QStringLiteral("%1 needs one name of letters, digits and _").arg(kind));
        const QString& name = words[1];
        // Tables and views share one set of names, compared without letter case, so a view cannot
        // take the name of a table either.
        if (m_out->table(name)) return fail(no, QStringLiteral("%1 is defined twice").arg(name));
        for (const ViewDef& v : m_out->views)
            if (v.name.compare(name, Qt::CaseInsensitive) == 0)
                return fail(no, QStringLiteral("%1 is defined twice").arg(name));
        m_blockLine = no;
        if (kind == QLatin1String("table")) {
            m_block = Block::Table;
            // The table is added empty at once; addColumn and finishBlock then work on the last
            // entry of the list.
            TableDef t;
            t.name = name;
            m_out->tables.append(t);
        } else {
            m_block = Block::View;
            ViewDef v;
            v.name = name;
            m_out->views.append(v);
        }
        return true;
    }

    bool finishBlock() {
        if (m_block == Block::Table) {
            TableDef& t = m_out->tables.last();
            if (t.columns.isEmpty())
                return fail(m_blockLine, QStringLiteral("table %1 has no columns").arg(t.name));
            // auto is allowed only on a column that is the whole primary key. With key on both A
            // and B and auto on A, keys is 2 and the table is refused. MergeShippedRows builds on
            // this: a table has either an auto column or key columns to compare, not both.
            int keys = 0;
            bool autoId = false;
            for (const ColumnDef& c : t.columns) {
                keys += c.key ? 1 : 0;
                autoId = autoId || c.autoId;
            }
            for (const ColumnDef& c : t.columns)
                if (c.autoId && (!c.key || keys != 1))
                    return fail(m_blockLine,
                                QStringLiteral("auto is for the one key column of %1").arg(t.name));
            // Both pending lists get the same treatment. Each name is replaced by the spelling of
            // its declaration, so "index id,NAME" on columns Id and Name is stored as "Id,Name".
            // CreateTableSql and UniqueKeySql split that text at the commas again.
            for (auto [pending, out] : {std::pair{&m_indexes, &t.indexes}, std::pair{&m_uniques, &t.uniques}})
                for (const PendingIndex& ix : *pending) {
                    QStringList names;
                    for (const QString& c : ix.columns) {
                        const ColumnDef* col = t.column(c);
                        if (!col)
                            return fail(ix.line, QStringLiteral("index on %1, which is no column of %2")
                                                     .arg(c, t.name));
                        names.append(col->name);
                    }
                    out->append(names.join(QLatin1Char(',')));
                }
            // The match columns also take their declared spelling, which lets MergeShippedRows
            // find them with an exact comparison. Without a match line the list stays empty, and
            // such a table gets no shipped rows on an upgrade.
            QStringList matched;
            for (const QString& c : m_match.columns) {
                const ColumnDef* col = t.column(c);
                if (!col)
                    return fail(m_match.line,
                                QStringLiteral("match on %1, which is no column of %2").arg(c, t.name));
                matched.append(col->name);
            }
            t.match = matched;
        } else if (m_block == Block::View && m_out->views.last().sql.isEmpty()) {
            return fail(m_blockLine,
                        QStringLiteral("view %1 has no SELECT text").arg(m_out->views.last().name));
        }
        m_block = Block::None;
        m_indexes.clear();
        m_uniques.clear();
        m_match = PendingIndex();
        return true;
    }

    bool setVersion(const QStringList& words, int no) {
        bool ok = false;
        // A valid line has three words, such as "version 12 Config.Ver", giving 12, Config and
        // Ver. Numbers below 1 are refused because version 0 stands for a schema that declares
        // none. toInt clears ok for a number too large for an int.
        const int v = words.size() == 3 ? words[1].toInt(&ok) : 0;
        const QStringList where = words.size() == 3 ? words[2].split(QLatin1Char('.')) : QStringList();
        if (!ok || v < 1 || where.size() != 2 || !IsPlainName(where[0]) || !IsPlainName(where[1]))
            return fail(no, QStringLiteral("expected \"version <number> <Table>.<Column>\""));
        if (m_out->version > 0) return fail(no, QStringLiteral("the version is declared twice"));
        m_out->version = v;
        // The table may be declared further down, so whether it and the column exist is left to
        // checkVersion.
        m_out->versionTable = where[0];
        m_out->versionColumn = where[1];
        m_versionLine = no;
        return true;
    }

public:
    // The version column must be a long column of a table of the schema.
    bool checkVersion(QString* error) {
        // Has to wait until all tables are parsed. A schema without a version line passes, and the
        // upgrade functions then leave its database alone.
        if (m_out->version == 0) return true;
        const TableDef* t = m_out->table(m_out->versionTable);
        const ColumnDef* c = t ? t->column(m_out->versionColumn) : nullptr;
        if (c && c->type == QLatin1String("long")) return true;
        *error = At(m_file, m_versionLine,
                    QStringLiteral("the version is kept in %1.%2, which is no long column of the schema")
                        .arg(m_out->versionTable, m_out->versionColumn));
        return false;
    }

private:
    // Line of the version declaration, so that checkVersion can point to it after the whole text
    // has been read.
    int m_versionLine = 0;

    bool addIndex(const QStringList& words, int no, QVector<PendingIndex>* into = nullptr) {
        // Blanks after commas split the list into several words, so the words are joined before
        // splitting: "index A, B" has the words "A," and "B", which become "A,B" and then A and B.
        const QString list = words.mid(1).join(QString());
        PendingIndex ix;
        ix.line = no;
        ix.columns = list.split(QLatin1Char(','));
        for (const QString& c : ix.columns)
            if (!IsPlainName(c))
                return fail(no, QStringLiteral("index needs column names separated by commas"));
        (into ? into : &m_indexes)->append(ix);
        return true;
    }

    bool addMatch(const QStringList& words, int no) {
        if (m_block != Block::Table) return fail(no, QStringLiteral("match belongs to a table"));
        // A table has at most one match line. m_match is emptied when a block closes, so columns
        // found here come from the same table.
        if (!m_match.columns.isEmpty()) return fail(no, QStringLiteral("match is declared twice"));
        m_match.line = no;
        m_match.columns = words.mid(1).join(QString()).split(QLatin1Char(','));
        for (const QString& c : m_match.columns)
            if (!IsPlainName(c))
                return fail(no, QStringLiteral("match needs column names separated by commas"));
        return true;
    }

    bool addColumn(const QStringList& words, int no) {
        TableDef& t = m_out->tables.last();
        ColumnDef c;
        c.name = words[0];
        if (!IsPlainName(c.name)) return fail(no, QStringLiteral("\"%1\" is no column name").arg(c.name));
        if (t.column(c.name)) return fail(no, QStringLiteral("column %1 is defined twice").arg(c.name));
        if (words.size() < 2) return fail(no, QStringLiteral("column %1 has no type").arg(c.name));
        const QString type = words[1].toLower();
        // The size must touch the word, as in text(50). In "text (50)" the type is plain text, and
        // "(50)" is then refused as an unknown word.
        static const QRegularExpression sized(QStringLiteral("^text\\((\\d+)\\)$"));
        const QRegularExpressionMatch m = sized.match(type);
        if (m.hasMatch()) {
            c.type = QStringLiteral("text");
            // A number too large for an int converts to 0, so the lower bound of the range check
            // refuses it as well.
            c.size = m.captured(1).toInt();
            if (c.size < 1 || c.size > 255) return fail(no, QStringLiteral("text size must be 1 to 255"));
        } else if (kTypes.contains(type)) {
            c.type = type;
        } else {
            return fail(no, QStringLiteral("unknown type \"%1\"").arg(words[1]));
        }
        // The words after the type may come in any order. The type and the size are already
        // settled, so each word can be checked against them on the spot.
        for (int i = 2; i < words.size(); ++i) {
            const QString w = words[i].toLower();
            if (w == QLatin1String("key")) {
                if (c.type == QLatin1String("memo") || c.type == QLatin1String("blob"))
                    return fail(no, QStringLiteral("a %1 column cannot be a key").arg(c.type));
                c.key = true;
            } else if (w == QLatin1String("auto")) {
                if (c.type != QLatin1String("long"))
                    return fail(no, QStringLiteral("auto needs a long column"));
                c.autoId = true;
            } else if (w == QLatin1String("notnull")) {
                c.notNull = true;
            } else if (w == QLatin1String("default")) {
                // default consumes the next word, whatever it is: in "default key" the word key is
                // taken as the value and does not mark the column as a key.
                if (++i >= words.size()) return fail(no, QStringLiteral("default needs a value"));
                QString why;
                if (!DefaultLiteral(c, words[i], &c.defaultValue, &why)) return fail(no, why);
            } else {
                return fail(no, QStringLiteral("unknown word \"%1\" (expected key, auto, notnull or default)")
                                    .arg(words[i]));
            }
        }
        // Added only after the whole line has been accepted, so a refused line leaves no partial
        // column behind.
        t.columns.append(c);
        return true;
    }
};

// Opens the file without line-end translation, so CR characters stay in the text and both parsers
// remove them themselves. A file that cannot be opened is an error; an empty one gives empty text.
bool ReadText(const QString& path, QString* text, QString* error) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("%1: cannot read: %2").arg(path, f.errorString());
        return false;
    }
    *text = QString::fromUtf8(f.readAll());
    return true;
}

// Undoes the escapes of one rows field; \N alone is Null.
bool Unescape(const QString& field, QString* out, bool* isNull, QString* why) {
    *isNull = false;
    // Returns without setting *out, so the caller has to look at *isNull first. An empty field is
    // something else: it is empty text in a text column and becomes Null only through ConvertValue
    // for the other types.
    if (field == QLatin1String("\\N")) {
        *isNull = true;
        return true;
    }
    out->clear();
    out->reserve(field.size());
    for (int i = 0; i < field.size(); ++i) {
        const QChar ch = field[i];
        if (ch != QLatin1Char('\\')) {
            out->append(ch);
            continue;
        }
        // Moves on to the character after the backslash. ParseRows splits a line at real tabs
        // before calling this, so a tab inside a value has to be written as \t, and a line break
        // as \n.
        if (++i >= field.size()) {
            *why = QStringLiteral("a field ends with a lone \\");
            return false;
        }
        switch (field[i].unicode()) {
        case 't':
            out->append(QLatin1Char('\t'));
            break;
        case 'n':
            out->append(QLatin1Char('\n'));
            break;
        case 'r':
            out->append(QLatin1Char('\r'));
            break;
        case '\\':
            out->append(QLatin1Char('\\'));
            break;
        // Inside a longer field such as "x\N" the meaning would be unclear, so it is an error and
        // not read as Null or as the letter N.
        case 'N':
            *why = QStringLiteral("\\N stands for Null only as a whole field");
            return false;
        default:
            *why = QStringLiteral("unknown escape \\%1").arg(field[i]);
            return false;
        }
    }
    return true;
}

} // namespace

// *out is emptied first, so nothing of an earlier schema remains. The version is checked only when
// the lines parsed without error. After a failure *out may be partly filled and is not to be used.
bool ParseSchema(const QString& text, SchemaDef* out, QString* error, const QString& fileName) {
    *out = SchemaDef();
    SchemaParser parser(out, fileName);
    return parser.parse(text, error) && parser.checkVersion(error);
}

bool ParseSchemaFile(const QString& path, SchemaDef* out, QString* error) {
    QString text;
    if (!ReadText(path, &text, error)) return false;
    if (!ParseSchema(text, out, error, path)) return false;
    // Set after ParseSchema, which resets the whole structure. Only the last extension is dropped:
    // "main.old.schema" gives "main.old".
    out->database = QFileInfo(path).completeBaseName();
    return true;
}

namespace {
// "version <n> <table>.<column>" (any case, blanks or tabs between, a trailing CR allowed). Read by
// hand: compiling a pattern for it cost start-up more than reading the lines.
bool versionLine(const QByteArray& raw, SchemaDef* out) {
    // The caller removes the line feed, and the CR of a CR LF ending goes here; otherwise it would
    // count as text after the column name and the line would not match.
    QByteArray bytes = raw;
    if (bytes.endsWith('\r')) bytes.chop(1);
    const QString text = QString::fromUtf8(bytes);
    const auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    const auto word = [](QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); };
    // 7 is the length of "version". The size is compared first, so text[i] is not read past the
    // end, and the blank required there keeps a word like "versions" from matching.
    qsizetype i = 7;
    if (text.size() <= i || !text.startsWith(QLatin1String("version"), Qt::CaseInsensitive) || !blank(text[i]))
        return false;
    while (i < text.size() && blank(text[i]))
        ++i;
    const qsizetype digits = i;
    while (i < text.size() && text[i].isDigit())
        ++i;
    if (i == digits || i >= text.size() || !blank(text[i])) return false;
    const QString number = text.mid(digits, i - digits);
    while (i < text.size() && blank(text[i]))
        ++i;
    const qsizetype table = i;
    while (i < text.size() && word(text[i]))
        ++i;
    if (i == table || i >= text.size() || text[i] != QLatin1Char('.')) return false;
    // Steps over the dot. For "version 12 Cfg.Ver" the number starts at 8, the table at 11, and
    // the column at 15.
    const qsizetype column = ++i;
    while (i < text.size() && word(text[i]))
        ++i;
    if (i == column) return false;
    const qsizetype end = i;
    while (i < text.size() && blank(text[i]))
        ++i;
    // Only blanks may follow the column name; anything else means the line does not match.
    if (i != text.size()) return false;
    // In "version 12 Cfg.Ver" the table has 15 - 1 - 11 = 3 characters, the 1 being the dot, and
    // the column 18 - 15 = 3. Too many digits make toInt return 0, which ReadSchemaVersion treats
    // as no version.
    out->version = number.toInt();
    out->versionTable = text.mid(table, column - 1 - table);
    out->versionColumn = text.mid(column, end - column);
    return true;
}
} // namespace

// A quick look at the declared version without parsing the schema. It does not check that the
// table and column exist, as checkVersion does. Only the three version fields of *out are set, and
// a false result leaves *out as it was.
bool ReadSchemaVersion(const QString& path, SchemaDef* out) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return false;
    // The version line stands near the top: the rest of a long text is not read for it.
    SchemaDef head;
    while (!f.atEnd()) {
        QByteArray bytes = f.readLine();
        if (bytes.endsWith('\n')) bytes.chop(1);
        if (versionLine(bytes, &head)) break;
    }
    if (head.version < 1) return false;
    out->version = head.version;
    out->versionTable = head.versionTable;
    out->versionColumn = head.versionColumn;
    return true;
}

// The declared size of a text column does not appear in the engine's type. It is applied by
// ConvertValue, to rows files and defaults, and not by the database. An unknown type word gives an
// empty string.
QString EngineType(const ColumnDef& c, Engine engine) {
    // The SQLite names are what the record set reads the field types back from; the vr_ domains on
    // PostgreSQL do the same there.
    static const struct {
        const char* type;
        const char* sqlite;
        const char* pg;
    } kMap[] = {{"long", "INTEGER", "integer"},
                {"int", "SMALLINT", "vr_smallint"},
                {"bool", "BOOLINT", "vr_bool"},
                {"text", "TEXT COLLATE NOCASE", "citext"},
                {"memo", "MEMOTEXT COLLATE NOCASE", "vr_memo"},
                {"double", "DOUBLE", "double precision"},
                {"money", "MONEYREAL", "vr_money"},
                {"decimal", "DECIMALREAL", "numeric(18,8)"},
                {"date", "DATETEXT", "timestamp"},
                {"blob", "BLOB", "bytea"}};
    for (const auto& m : kMap)
        if (c.type == QLatin1String(m.type))
            return QString::fromLatin1(engine == Engine::PostgreSQL ? m.pg : m.sqlite);
    return QString();
}

// Returns the statements in the order they must run: the table, its comments, the trigger, the
// indexes and last the unique keys. UpgradeSchema picks the plain indexes out of this list by
// their first words, so the wording "CREATE INDEX" matters beyond this function.
QStringList CreateTableSql(const TableDef& table, Engine engine) {
    const bool pg = engine == Engine::PostgreSQL;
    const QString tableName = QuoteName(table.name, engine);
    QStringList defs, keys, statements;
    for (const ColumnDef& c : table.columns) {
        QString d = QuoteName(c.name, engine) + QLatin1Char(' ') + EngineType(c, engine);
        // Key columns are NOT NULL even without the word notnull. The default is already a
        // complete SQL literal made by DefaultLiteral, so it is appended without quoting.
        if (c.key || c.notNull) d += QStringLiteral(" NOT NULL");
        if (!c.defaultValue.isEmpty()) d += QStringLiteral(" DEFAULT ") + c.defaultValue;
        defs.append(d);
        if (c.key) keys.append(QuoteName(c.name, engine));
    }
    // One constraint at the end covers keys of one or several columns. On SQLite a single INTEGER
    // column named here becomes the row id, which is why an auto key is numbered there without
    // further help.
    if (!keys.isEmpty()) defs.append(QStringLiteral("PRIMARY KEY (%1)").arg(keys.join(QStringLiteral(", "))));
    statements.append(QStringLiteral("CREATE TABLE %1 (%2)").arg(tableName, defs.join(QStringLiteral(", "))));
    if (pg) {
        // Unquoted names fold to lower case on PostgreSQL; the comments keep the declared case.
        statements.append(QStringLiteral("COMMENT ON TABLE %1 IS %2").arg(tableName, SqlQuote(table.name)));
        for (const ColumnDef& c : table.columns)
            statements.append(QStringLiteral("COMMENT ON COLUMN %1.%2 IS %3")
                                  .arg(tableName, QuoteName(c.name, engine), SqlQuote(c.name)));
    }
    // The trigger acts only when the key is Null, so an insert that brings its own number keeps
    // it. It runs before the row is stored, hence before the NOT NULL check on the key. The
    // function vr_next_id has to exist in the database already.
    for (const ColumnDef& c : table.columns) {
        // SQLite fills a lone INTEGER key left out of an insert with maximum + 1 by itself; PostgreSQL
        // needs a trigger for it.
        if (c.autoId && pg)
            statements.append(
                QStringLiteral("CREATE TRIGGER %1 BEFORE INSERT ON %2 FOR EACH ROW WHEN (NEW.%3 IS "
                               "NULL) EXECUTE FUNCTION vr_next_id(%4)")
                    .arg(QuoteName(QStringLiteral("tr_%1_%2").arg(table.name, c.name), engine), tableName,
                         QuoteName(c.name, engine), SqlQuote(c.name.toLower())));
    }
    // An index "Dept,Name" on table Staff is named ix_Staff_Dept_Name. IF NOT EXISTS lets
    // UpgradeSchema send the same statement to a database that already has the index.
    for (const QString& index : table.indexes) {
        const QStringList cols = index.split(QLatin1Char(','));
        QStringList quoted;
        for (const QString& c : cols) {
            quoted.append(QuoteName(c, engine));
            // Jet puts Nulls first going up; an index in that order serves "Order By" as translated.
            if (pg)
                for (const ColumnDef& def : table.columns)
                    if (def.name.compare(c, Qt::CaseInsensitive) == 0 && !def.key && !def.notNull)
                        quoted.last() += QStringLiteral(" NULLS FIRST");
        }
        const QString name = QStringLiteral("ix_%1_%2").arg(table.name, cols.join(QLatin1Char('_')));
        statements.append(QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2 (%3)")
                              .arg(QuoteName(name, engine), tableName, quoted.join(QStringLiteral(", "))));
    }
    for (const QString& unique : table.uniques)
        statements.append(UniqueKeySql(table, unique, engine));
    return statements;
}

// Shared by CreateTableSql, for new tables, and UpgradeSchema, which calls it only after checking
// for duplicates. Names start with ux_, so a unique key and a plain index on the same columns do
// not clash. Both engines let rows with a Null in such a key repeat.
QString UniqueKeySql(const TableDef& table, const QString& columns, Engine engine) {
    const QStringList cols = columns.split(QLatin1Char(','));
    QStringList quoted;
    for (const QString& c : cols)
        quoted.append(QuoteName(c, engine));
    const QString name = QStringLiteral("ux_%1_%2").arg(table.name, cols.join(QLatin1Char('_')));
    return QStringLiteral("CREATE UNIQUE INDEX IF NOT EXISTS %1 ON %2 (%3)")
        .arg(QuoteName(name, engine), QuoteName(table.name, engine), quoted.join(QStringLiteral(", ")));
}

namespace {

bool CreateView(Vollex11Conn& conn, const ViewDef& v) {
    // The SELECT is Jet text like any other statement of the program: the connection translates it.
    if (!conn.Execute(QStringLiteral("Create View %1 As %2").arg(v.name, v.sql))) return false;
    // SQLite keeps the view's name as written and is finished here. PostgreSQL folds it to lower
    // case, so the declared spelling is stored in a comment, as CreateTableSql does for tables.
    const Engine engine = conn.GetEngine();
    return engine != Engine::PostgreSQL ||
           conn.ExecuteScript(
               QStringLiteral("COMMENT ON VIEW %1 IS %2").arg(QuoteName(v.name, engine), SqlQuote(v.name)));
}

// Sets the version column of every row of the version table, or of a first row when it has none.
bool StampVersion(Vollex11Conn& conn, const SchemaDef& schema) {
    if (schema.version == 0) return true;
    if (!conn.Execute(QStringLiteral("Update %1 Set %2=%3")
                          .arg(schema.versionTable, schema.versionColumn)
                          .arg(schema.version)))
        return false;
    // An update that touches no row means the table is empty, so a first row is inserted with the
    // version alone; its other columns must then do without a value or be filled by the database.
    // RowsAffected has to be read before any other statement runs.
    return conn.RowsAffected() > 0 || conn.Execute(QStringLiteral("Insert Into %1 (%2) Values (%3)")
                                                       .arg(schema.versionTable, schema.versionColumn)
                                                       .arg(schema.version));
}

} // namespace

// Creates tables and views in a transaction of its own but writes no version: MakeDatabase stamps
// it after the rows are loaded. MakeDatabase calls this with a transaction already begun, so the
// connection has to accept one BeginTrans inside another.
bool CreateSchema(Vollex11Conn& conn, const SchemaDef& schema, QString* error) {
    const Engine engine = conn.GetEngine();
    if (!conn.BeginTrans()) {
        *error = QStringLiteral("cannot begin a transaction: %1").arg(conn.LastError());
        return false;
    }
    // The message is built before the rollback, because another call on the connection may replace
    // LastError.
    auto fail = [&](const QString& what) {
        *error = QStringLiteral("%1: %2").arg(what, conn.LastError());
        conn.RollbackTrans();
        return false;
    };
    // The tables go to the engine in one script: one round trip for all of them. The engine's
    // message names the table that failed.
    QStringList script;
    for (const TableDef& t : schema.tables)
        script += CreateTableSql(t, engine);
    if (!script.isEmpty() && !conn.ExecuteScript(script.join(QStringLiteral(";\n"))))
        return fail(QStringLiteral("tables"));
    // Views come after all tables and in the order of the schema, so a view can select from views
    // declared above it.
    for (const ViewDef& v : schema.views)
        if (!CreateView(conn, v)) return fail(QStringLiteral("view %1").arg(v.name));
    if (!conn.CommitTrans()) return fail(QStringLiteral("commit"));
    return true;
}

// A result of -1 means there is nothing to compare: no declared version, no version table, or no
// row in it. 0 means the table has rows but lacks the version column, so it counts as older than
// any declared version, since those start at 1.
int StoredSchemaVersion(Vollex11Conn& conn, const SchemaDef& schema) {
    if (schema.version == 0 || !conn.IsExistTable(schema.versionTable)) return -1;
    RecordsetPtr rs = conn.OpenRecordset(QStringLiteral("Select * From %1").arg(schema.versionTable));
    if (!rs || rs->EOF_()) return -1;
    if (!rs->HasField(schema.versionColumn)) return 0;
    // The highest value counts when there are several rows: 3 and 5 give 5. A Null reads as 0 and
    // so does not lower the result.
    int version = 0;
    for (; !rs->EOF_(); rs->MoveNext())
        version = std::max(version, rs->Value(schema.versionColumn).toInt());
    return version;
}

namespace {

// Sorts the schema's types into the same coarse kinds that ColumnKinds reports for the stored
// table. bool counts as a number. blob is Unknown, which makes RetypeScript leave such a column
// alone.
ColumnTypes::Kind SchemaKind(const ColumnDef& c) {
    if (IsTextType(c.type)) return ColumnTypes::Text;
    if (c.type == QLatin1String("date")) return ColumnTypes::Date;
    if (c.type == QLatin1String("blob")) return ColumnTypes::Unknown;
    return ColumnTypes::Number;
}

// A column stored as a number that the schema now keeps as text: every value reads the same as text.
bool LosslessChange(ColumnTypes::Kind stored, ColumnTypes::Kind wanted) {
    return stored == ColumnTypes::Number && wanted == ColumnTypes::Text;
}

// A text column the schema now keeps as a number is converted only when every stored value reads as
// one (blank text becoming Null); otherwise it stays text and is named in the notes.
bool IsNumberType(const ColumnDef& c) {
    // bool is not in this list, with two effects: a text column that the schema turns into bool is
    // only noted and not converted, and Nulls in a bool column are not replaced by a newly added
    // default.
    return c.type == QLatin1String("long") || c.type == QLatin1String("int") ||
           c.type == QLatin1String("double") || c.type == QLatin1String("money") ||
           c.type == QLatin1String("decimal");
}

// The first stored value of a text column that does not read as the schema's number type: empty
// when all of them do. False with *why when the values cannot be read.
bool FirstNonNumber(Vollex11Conn& conn, const TableDef& t, const ColumnDef& c, QString* bad,
                    QString* why) {
    const Engine engine = conn.GetEngine();
    const QString column = QuoteName(c.name, engine);
    QueryResult values;
    QString err;
    // DISTINCT fetches each value once, however many rows hold it, and the cast delivers text on
    // both engines. Nulls are left out because they stay Null after a conversion.
    if (!conn.Driver()->exec(QStringLiteral("SELECT DISTINCT CAST(%1 AS text) FROM %2 WHERE %1 IS NOT NULL")
                                 .arg(column, QuoteName(t.name, engine)),
                             {}, &values, &err, 600)) {
        *why = err;
        return false;
    }
    bad->clear();
    for (const auto& row : values.rows) {
        // The same rules as for a rows file decide: for an int column "12" passes and "40000" does
        // not. Blank text passes as Null, so *bad is never blank when a value was refused, and an
        // empty *bad clearly means that all values read.
        QVariant converted;
        QString ignored;
        const QString text = row[0].toString();
        if (!ConvertValue(c, text, &converted, &ignored)) {
            *bad = text;
            return true;
        }
    }
    return true;
}

// SQLite cannot change a column's type or default: the table is made again under a new name from its
// own CREATE text with the columns' types replaced and the missing defaults added, the rows copied (the new affinity converts them),
// the old table dropped and the new one renamed, its indexes and triggers made again. Every step is
// a statement of the caller's transaction. False with *why when the CREATE text cannot be read.
bool SqliteRetypeScript(Vollex11Conn& conn, const TableDef& t, const QVector<const ColumnDef*>& columns,
                        const QVector<const ColumnDef*>& fromText, const QVector<const ColumnDef*>& defaults,
                        QStringList* script, QString* why) {
    // Adds the rebuild of one table to *script and runs only reads itself. columns get a new type,
    // fromText is the part of them stored as text so far, and defaults get a default; a column may
    // be in more than one list.
    QueryResult create, info, extras;
    QString err;
    auto& d = *conn.Driver();
    // Three things are read: the CREATE text, the declared type of each column, and the text of
    // the indexes and triggers, which disappear with the old table. Indexes that SQLite made
    // itself for a key have no text and come back with the new table.
    if (!d.exec(QStringLiteral("SELECT name, sql FROM sqlite_master WHERE type = 'table' AND name = ? "
                               "COLLATE NOCASE"),
                {t.name}, &create, &err, 60) ||
        !d.exec(QStringLiteral("SELECT name, type FROM pragma_table_info(?)"), {t.name}, &info, &err, 60) ||
        !d.exec(QStringLiteral("SELECT sql FROM sqlite_master WHERE type IN ('index', 'trigger') AND "
                               "tbl_name = ? COLLATE NOCASE AND sql IS NOT NULL"),
                {t.name}, &extras, &err, 60) ||
        create.rows.size() != 1) {
        *why = err.isEmpty() ? QStringLiteral("no CREATE text") : err;
        return false;
    }
    const QString stored = create.rows[0][0].toString();
    QString sql = create.rows[0][1].toString();
    // Joins both lists without repeats, so a column that needs a new type and a default is edited
    // once, with both changes together.
    QVector<const ColumnDef*> changed = columns;
    for (const ColumnDef* c : defaults)
        if (!changed.contains(c)) changed.append(c);
    for (const ColumnDef* c : changed) {
        QString declared;
        for (const auto& row : info.rows)
            if (row[0].toString().compare(c->name, Qt::CaseInsensitive) == 0) declared = row[1].toString();
        const QString name = QRegularExpression::escape(c->name);
        // Group 1 runs from the bracket or comma before the column through its name, in any of
        // SQLite's quotings, up to the type. In "([Qty] TEXT COLLATE NOCASE" the declared type is
        // TEXT, so only that word is replaced and the collation stays. The lookahead keeps INT
        // from matching the start of INTEGER.
        const QRegularExpression re(QStringLiteral("([(,]\\s*(?:\\[%1\\]|\"%1\"|`%1`|%1)\\s+)%2(?=[\\s,)])")
                                        .arg(name, QRegularExpression::escape(declared)),
                                    QRegularExpression::CaseInsensitiveOption);
        QRegularExpressionMatchIterator it = re.globalMatch(sql);
        // The edit goes ahead only with exactly one match. None or two would mean the wrong part
        // of the text could be rewritten, so the upgrade stops with a message.
        if (declared.isEmpty() || !it.hasNext()) {
            *why = QStringLiteral("column %1 not found in the CREATE text").arg(c->name);
            return false;
        }
        const QRegularExpressionMatch m = it.next();
        if (it.hasNext()) {
            *why = QStringLiteral("column %1 found twice in the CREATE text").arg(c->name);
            return false;
        }
        // A column that only lacks its default keeps the type it was declared with, even where
        // EngineType would name another one.
        QString type = columns.contains(c) ? EngineType(*c, Engine::SQLite) : declared;
        // SQLite takes a column's constraints in any order: the default goes right after the type.
        if (defaults.contains(c)) type += QStringLiteral(" DEFAULT ") + c->defaultValue;
        // The match positions fit the text as it is at this moment. Each column is searched anew
        // in the text already edited, so earlier replacements do not shift them.
        sql.replace(m.capturedStart(), m.capturedLength(), m.captured(1) + type);
    }
    const int open = sql.indexOf(QLatin1Char('('));
    const QString table = QuoteName(stored, Engine::SQLite);
    // The new table is made from the old one's own column list, so the columns stand in the same
    // order in both; that is what allows the copy with SELECT * and no names.
    const QString temp = QuoteName(QStringLiteral("vr_retype_") + stored, Engine::SQLite);
    *script += QStringLiteral("CREATE TABLE %1 %2").arg(temp, sql.mid(open));
    *script += QStringLiteral("INSERT INTO %1 SELECT * FROM %2").arg(temp, table);
    // The new affinity converts number text; blank or padded text it leaves as text.
    for (const ColumnDef* c : fromText) {
        const QString column = QuoteName(c->name, Engine::SQLite);
        // Values that SQLite did not convert on copying are cast here, and blank ones become NULL.
        // A cast turns text that is no number into 0, so this depends on FirstNonNumber having
        // accepted each stored value beforehand.
        const bool whole = c->type == QLatin1String("long") || c->type == QLatin1String("int");
        *script += QStringLiteral("UPDATE %1 SET %2 = CASE WHEN TRIM(%2) = '' THEN NULL ELSE CAST(TRIM(%2) AS %3) "
                                  "END WHERE typeof(%2) = 'text'")
                       .arg(temp, column, whole ? QStringLiteral("INTEGER") : QStringLiteral("REAL"));
    }
    *script += QStringLiteral("DROP TABLE %1").arg(table);
    *script += QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(temp, table);
    // These statements name the original table, so they run only after the rename. It also means
    // the table's triggers do not fire while the rows are copied and updated.
    for (const auto& row : extras.rows)
        *script += row[0].toString();
    return true;
}

// The columns of the table that the schema gives a default the stored column lacks (the stored
// table's column names, lower case). False with *why when the catalog cannot be read.
bool ColumnsWithoutDefault(Vollex11Conn& conn, const TableDef& t, QSet<QString>* out, QString* why) {
    const bool pg = conn.GetEngine() == Engine::PostgreSQL;
    QueryResult rows;
    const QString sql =
        pg ? QStringLiteral("SELECT column_name FROM information_schema.columns WHERE table_schema = "
                            "current_schema() AND table_name = $1 AND column_default IS NULL")
           : QStringLiteral("SELECT name FROM pragma_table_info(?) WHERE dflt_value IS NULL");
    // PostgreSQL compares the catalog name as text and stores it folded, so the name is passed in
    // lower case; SQLite's table_info finds it in any case. A failed read puts the driver's
    // message straight into *why.
    if (!conn.Driver()->exec(sql, {pg ? t.name.toLower() : t.name}, &rows, why, 60)) return false;
    for (const auto& row : rows.rows)
        out->insert(row[0].toString().toLower());
    return true;
}

// The statements that bring stored column types to the schema's where no value can change, and give
// a column the default the schema names where it has none (a number column's Nulls then take it,
// as rows written without the column would have); a column that could lose values is named in
// *notes and left as it is.
bool RetypeScript(Vollex11Conn& conn, const TableDef& t, QStringList* script, QStringList* notes,
                  QString* why) {
    const Engine engine = conn.GetEngine();
    const QHash<QString, ColumnTypes::Kind> kinds = conn.ColumnKinds(t.name);
    if (kinds.isEmpty()) { // a table that exists has columns: the catalog could not be read
        *why = conn.LastError().isEmpty() ? QStringLiteral("its columns could not be read") : conn.LastError();
        return false;
    }
    // Pointers into t.columns. A column can be in several lists: retype gets a new type, fromText
    // marks those of them coming from text, defaults get a default.
    QVector<const ColumnDef*> retype, fromText, defaults;
    if (std::any_of(t.columns.cbegin(), t.columns.cend(),
                    [](const ColumnDef& c) { return !c.defaultValue.isEmpty(); })) {
        QSet<QString> bare;
        if (!ColumnsWithoutDefault(conn, t, &bare, why)) return false;
        // Key columns are passed over. A column missing from the stored table is not in bare
        // either; it gets its default when UpgradeSchema adds it.
        for (const ColumnDef& c : t.columns)
            if (!c.defaultValue.isEmpty() && !c.key && bare.contains(c.name.toLower())) defaults.append(&c);
    }
    for (const ColumnDef& c : t.columns) {
        const ColumnTypes::Kind stored = kinds.value(c.name.toLower(), ColumnTypes::Unknown);
        const ColumnTypes::Kind wanted = SchemaKind(c);
        // A column the table lacks is skipped here and added by UpgradeSchema. Only the coarse
        // kinds are compared, so a column stored as a long that the schema now calls double is
        // equal here and keeps its stored type.
        if (!kinds.contains(c.name.toLower()) || stored == wanted || stored == ColumnTypes::Unknown ||
            wanted == ColumnTypes::Unknown)
            continue;
        if (LosslessChange(stored, wanted)) {
            retype.append(&c);
            continue;
        }
        // Stored values decide. With "12" and "" the column is converted and "" becomes Null; with
        // "12" and "n/a" it stays text and the note quotes "n/a". Neither case fails the upgrade.
        if (stored == ColumnTypes::Text && IsNumberType(c)) {
            QString bad;
            if (!FirstNonNumber(conn, t, c, &bad, why)) return false;
            if (bad.isEmpty()) {
                retype.append(&c);
                fromText.append(&c);
            } else if (notes) {
                *notes += QStringLiteral("%1.%2: stored text \"%3\" is not a %4 value; left as text")
                              .arg(t.name, c.name, bad, c.type);
            }
        } else if (notes) {
            *notes +=
                QStringLiteral("%1.%2: stored type differs from %3; left as it is, values could be lost")
                    .arg(t.name, c.name, c.type);
        }
    }
    if (retype.isEmpty() && defaults.isEmpty()) return true;
    const QString table = QuoteName(t.name, engine);
    // SQLite gets types and defaults in a single rebuild of the table. PostgreSQL can alter
    // columns in place, so there the defaults are set here and the types changed further down.
    if (engine == Engine::SQLite) {
        if (!SqliteRetypeScript(conn, t, retype, fromText, defaults, script, why)) return false;
    } else {
        for (const ColumnDef* c : defaults)
            if (!retype.contains(c)) // a retyped column is given its default below
                *script += QStringLiteral("ALTER TABLE %1 ALTER COLUMN %2 SET DEFAULT %3")
                               .arg(table, QuoteName(c->name, engine), c->defaultValue);
    }
    // Only number columns get their Nulls filled; Nulls in text, date and bool columns stay. The
    // literal comes from DefaultLiteral and can stand in the statement as it is.
    for (const ColumnDef* c : defaults)
        if (IsNumberType(*c))
            *script += QStringLiteral("UPDATE %1 SET %2 = %3 WHERE %2 IS NULL")
                           .arg(table, QuoteName(c->name, engine), c->defaultValue);
    if (engine == Engine::SQLite) return true;
    // The order matters on PostgreSQL: changing the type would also have to cast the existing
    // default, and fails where it cannot, so the default is dropped first and the schema's own set
    // last. The values pass through text on their way to the new type.
    for (const ColumnDef* c : retype) {
        const QString column = QuoteName(c->name, engine);
        const QString type = EngineType(*c, engine);
        // The old default is of the old type; the schema's default, if any, takes its place.
        *script += QStringLiteral("ALTER TABLE %1 ALTER COLUMN %2 DROP DEFAULT").arg(table, column);
        // Text to number: blank text has no number and becomes Null.
        const QString value = fromText.contains(c) ? QStringLiteral("NULLIF(TRIM(CAST(%1 AS text)), '')").arg(column)
                                                   : QStringLiteral("CAST(%1 AS text)").arg(column);
        *script += QStringLiteral("ALTER TABLE %1 ALTER COLUMN %2 TYPE %3 USING CAST(%4 AS %3)")
                       .arg(table, column, type, value);
        if (!c->defaultValue.isEmpty())
            *script += QStringLiteral("ALTER TABLE %1 ALTER COLUMN %2 SET DEFAULT %3")
                           .arg(table, column, c->defaultValue);
    }
    return true;
}

} // namespace

namespace {

// The values of the columns that more than one row holds (Nulls left out), at most ten of them.
bool DuplicateValues(Vollex11Conn& conn, const TableDef& t, const QString& columns, QStringList* held) {
    const QStringList cols = columns.split(QLatin1Char(','));
    QStringList notNull;
    // Rows with a Null in any of the columns do not offend a unique index, so they are left out of
    // the count.
    for (const QString& c : cols)
        notNull << c + QStringLiteral(" Is Not Null");
    RecordsetPtr rs = conn.OpenRecordset(QStringLiteral("Select %1 From %2 Where %3 Group By %1 Having Count(*)>1")
                                             .arg(cols.join(QLatin1Char(',')), t.name,
                                                  notNull.join(QStringLiteral(" And "))));
    if (!rs) return false;
    // The list only feeds a note to the user, so it stops at ten. For two columns holding 1 and x
    // the entry reads "1/x".
    for (; !rs->EOF_() && held->size() < 10; rs->MoveNext()) {
        QStringList parts;
        for (int i = 0; i < rs->FieldCount(); ++i)
            parts << rs->Value(i).toString();
        held->append(parts.join(QLatin1Char('/')));
    }
    return true;
}

} // namespace

bool UpgradeSchema(Vollex11Conn& conn, const SchemaDef& schema, QString* error, bool* changed,
                   QStringList* notes) {
    if (changed) *changed = false;
    // Nothing is done, and true is returned with *changed false, when there is no stored version
    // to compare or the database is at least as new as the schema. Otherwise all changes and the
    // new version number are made in one transaction.
    const int stored = StoredSchemaVersion(conn, schema);
    if (stored < 0 || stored >= schema.version) return true;
    const Engine engine = conn.GetEngine();
    const bool pg = engine == Engine::PostgreSQL;
    if (!conn.BeginTrans()) {
        *error = QStringLiteral("cannot begin a transaction: %1").arg(conn.LastError());
        return false;
    }
    auto fail = [&](const QString& what) {
        *error = QStringLiteral("%1: %2").arg(what, conn.LastError());
        conn.RollbackTrans();
        return false;
    };
    // Statements for all tables are collected first and run together after the views are dropped.
    // Until then the loop only reads, so each table is examined in its stored state.
    QStringList script;
    QVector<const TableDef*> kept; // tables that hold rows already: their unique keys wait for a check
    for (const TableDef& t : schema.tables) {
        const QStringList create = CreateTableSql(t, engine);
        if (!conn.IsExistTable(t.name)) {
            script += create;
            continue;
        }
        // A missing table gets its unique keys with the rest of its statements, since it starts
        // empty. An existing one may hold duplicates, so its keys are left for the check after the
        // script.
        if (!t.uniques.isEmpty()) kept.append(&t);
        // The condition is never true, so no rows come back and only the field names are used.
        // names takes the schema's spelling, which lets the test below compare exactly.
        RecordsetPtr rs = conn.OpenRecordset(QStringLiteral("Select * From %1 Where 1=-1").arg(t.name));
        if (!rs) return fail(QStringLiteral("table %1").arg(t.name));
        QStringList names;
        for (const ColumnDef& c : t.columns)
            if (rs->HasField(c.name)) names += c.name;
        rs.reset(); // SQLite drops no table a statement still reads
        QString why;
        // Type changes go into the script ahead of the new columns. On SQLite the rebuild uses the
        // CREATE text as it is now; were a column added before it, the old table would have more
        // columns than the new one and the copy would fail.
        if (!RetypeScript(conn, t, &script, notes, &why)) {
            *error = QStringLiteral("table %1: %2").arg(t.name, why);
            conn.RollbackTrans();
            return false;
        }
        const QString table = QuoteName(t.name, engine);
        for (const ColumnDef& c : t.columns) {
            if (names.contains(c.name)) continue;
            // A key or notnull column added to rows that exist is a plain column.
            QString add = QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3")
                              .arg(table, QuoteName(c.name, engine), EngineType(c, engine));
            // With a default, rows that already exist take that value in the new column; without
            // one they hold Null.
            if (!c.defaultValue.isEmpty()) add += QStringLiteral(" DEFAULT ") + c.defaultValue;
            script += add;
            if (pg)
                script += QStringLiteral("COMMENT ON COLUMN %1.%2 IS %3")
                              .arg(table, QuoteName(c.name, engine), SqlQuote(c.name));
        }
        // Placed after the added columns, since an index may use them. Unique keys start with
        // "CREATE UNIQUE INDEX", so they do not pass this test.
        for (const QString& statement : create)
            if (statement.startsWith(QLatin1String("CREATE INDEX"))) script += statement;
    }
    // Views go before the tables change, later ones first out: they are made again at the end (a view
    // of "M.*" takes the new columns on PostgreSQL only when it is made anew), and a column that
    // changes its type or a table made again must have no view over it.
    for (auto v = schema.views.crbegin(); v != schema.views.crend(); ++v)
        if (conn.IsExistView(v->name) && !conn.Execute(QStringLiteral("Drop View %1").arg(v->name)))
            return fail(QStringLiteral("view %1").arg(v->name));
    if (!script.isEmpty() && !conn.ExecuteScript(script.join(QStringLiteral(";\n"))))
        return fail(QStringLiteral("tables"));
    // Checked after the script has run, so the duplicates are looked for in converted values and
    // in columns just added. A key with duplicates is left off and noted; the rows are not changed
    // and the upgrade goes on.
    for (const TableDef* t : kept)
        for (const QString& unique : t->uniques) {
            QStringList held;
            if (!DuplicateValues(conn, *t, unique, &held)) return fail(QStringLiteral("table %1").arg(t->name));
            if (held.isEmpty()) {
                if (!conn.ExecuteScript(UniqueKeySql(*t, unique, engine)))
                    return fail(QStringLiteral("unique key of %1").arg(t->name));
            } else if (notes) {
                *notes << QStringLiteral("%1 的 %2 有重复值（%3），未加唯一约束")
                              .arg(t->name, unique, held.join(QStringLiteral("、")));
            }
        }
    for (const ViewDef& v : schema.views)
        if (!CreateView(conn, v)) return fail(QStringLiteral("view %1").arg(v.name));
    // The version is written last, within the transaction. If any step fails, the rollback leaves
    // the old number in place and the next call tries the whole upgrade again.
    if (!StampVersion(conn, schema)) return fail(QStringLiteral("version"));
    if (!conn.CommitTrans()) return fail(QStringLiteral("commit"));
    // Set only once the commit has succeeded, so true means that the database really differs from
    // before.
    if (changed) *changed = true;
    return true;
}

bool ParseRows(const QString& text, const TableDef& table, RowsData* out, QString* error,
               const QString& fileName) {
    *out = RowsData();
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString& l : lines)
        if (l.endsWith(QLatin1Char('\r'))) l.chop(1);
    if (!lines.isEmpty() && lines[0].startsWith(QChar(0xFEFF))) lines[0].remove(0, 1);
    // Splitting empty text still gives one empty line, so an empty file ends here with a clear
    // message.
    if (lines.isEmpty() || lines[0].trimmed().isEmpty()) {
        *error = At(fileName, 1, QStringLiteral("the first line names the columns, separated by tabs"));
        return false;
    }
    // The column for each field position, taken from the header. Columns may be in any order and
    // some may be missing, which leaves them to the database's defaults.
    QVector<const ColumnDef*> cols;
    for (const QString& raw : lines[0].split(QLatin1Char('\t'))) {
        const QString name = raw.trimmed();
        const ColumnDef* c = table.column(name);
        if (!c) {
            *error = At(fileName, 1, QStringLiteral("%1 is no column of %2").arg(name, table.name));
            return false;
        }
        // Both names lead to the same ColumnDef, so "Name" and "NAME" in one header are caught as
        // a repeat.
        if (cols.contains(c)) {
            *error = At(fileName, 1, QStringLiteral("column %1 is named twice").arg(c->name));
            return false;
        }
        cols.append(c);
        out->columns.append(c->name);
    }
    for (int i = 1; i < lines.size(); ++i) {
        const QString& line = lines[i];
        // Only a line with no characters is skipped. With two columns a line holding a single tab
        // is a row of two empty fields.
        if (line.isEmpty()) continue;
        const QStringList fields = line.split(QLatin1Char('\t'));
        if (fields.size() != cols.size()) {
            *error = At(fileName, i + 1,
                        QStringLiteral("%1 fields where the header names %2 columns")
                            .arg(fields.size())
                            .arg(cols.size()));
            return false;
        }
        QVariantList row;
        row.reserve(cols.size());
        for (int f = 0; f < fields.size(); ++f) {
            QString value, why;
            bool isNull = false;
            QVariant v;
            // A field of \N skips the conversion and leaves v as an invalid variant, which is
            // Null. Whether the column accepts Null is left to the database when the row is
            // inserted.
            if (!Unescape(fields[f], &value, &isNull, &why) ||
                (!isNull && !ConvertValue(*cols[f], value, &v, &why))) {
                *error = At(fileName, i + 1, why);
                return false;
            }
            row.append(v);
        }
        out->rows.append(row);
        out->lines.append(i + 1);
    }
    return true;
}

// The file is parsed completely before the first insert, so a format error adds no rows. There is
// no transaction here: when an insert fails, the rows before it stay unless the caller rolls back,
// as MakeDatabase does.
bool LoadRowsFile(Vollex11Conn& conn, const TableDef& table, const QString& path, QString* error) {
    QString text;
    if (!ReadText(path, &text, error)) return false;
    RowsData data;
    if (!ParseRows(text, table, &data, error, path)) return false;
    QStringList names, marks;
    for (const QString& c : data.columns) {
        names.append(QLatin1Char('[') + c + QLatin1Char(']'));
        marks.append(QStringLiteral("?"));
    }
    // The values are bound by position, so the names here must have the same order as the values
    // of each row; both follow the file's header.
    const QString sql = QStringLiteral("Insert Into [%1] (%2) Values (%3)")
                            .arg(table.name, names.join(QLatin1Char(',')), marks.join(QLatin1Char(',')));
    for (int r = 0; r < data.rows.size(); ++r) {
        if (!conn.ExecuteP(sql, data.rows[r])) {
            *error = At(path, data.lines[r], conn.LastError());
            return false;
        }
    }
    return true;
}

bool ListRowsFiles(const SchemaDef& schema, const QString& schemaDir, const QString& db,
                   QVector<RowsFile>* out, QString* error) {
    // Every rows file must belong to a table: a misspelt file name would otherwise drop its rows unseen.
    struct Found {
        RowsFile file;
        int part; // 0 the table's own file, 1 a file of its folder
    };
    QVector<Found> found;
    // The folder bears the database's name and lies beside the schema. If it does not exist the
    // listing is empty, and the result is success with no files.
    const QDir rowsDir(QDir(schemaDir).filePath(db));
    const auto filters = QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot;
    for (const QFileInfo& fi : rowsDir.entryInfoList(filters, QDir::Name)) {
        // Other files at this level are ignored, and the suffix is compared with letter case. A
        // folder is taken as a table's name: Staff.rows and Staff/ both belong to table Staff.
        if (!fi.isDir() && fi.suffix() != QLatin1String("rows")) continue;
        const QString name = fi.isDir() ? fi.fileName() : fi.completeBaseName();
        const TableDef* t = schema.table(name);
        if (!t) {
            *error = QStringLiteral("%1: no table %2 in %3.schema").arg(fi.filePath(), name, db);
            return false;
        }
        if (!fi.isDir()) {
            found.append({{t, fi.filePath()}, 0});
            continue;
        }
        // Stricter than the level above: inside a table's folder a subfolder or a file with
        // another suffix is an error.
        for (const QFileInfo& part : QDir(fi.filePath()).entryInfoList(filters, QDir::Name)) {
            if (part.isDir() || part.suffix() != QLatin1String("rows")) {
                *error = QStringLiteral("%1: a table's folder holds only .rows files").arg(part.filePath());
                return false;
            }
            found.append({{t, part.filePath()}, 1});
        }
    }
    // The tables lie next to each other in one list, so comparing their addresses gives schema
    // order. The stable sort keeps the parts of a folder in name order: B.rows, A/2.rows, A/1.rows
    // and A.rows come out as A.rows, A/1.rows, A/2.rows, B.rows.
    std::stable_sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
        return a.file.table != b.file.table ? a.file.table < b.file.table : a.part < b.part; // schema order
    });
    out->clear();
    for (const Found& f : found)
        out->append(f.file);
    return true;
}

bool LoadTableRows(Vollex11Conn& conn, const SchemaDef& schema, const QString& table,
                   const QString& schemaDir, const QString& db, QString* error) {
    const TableDef* t = schema.table(table);
    if (!t) {
        *error = QStringLiteral("no table %1 in %2.schema").arg(table, db);
        return false;
    }
    QVector<RowsFile> files;
    // Lists the files of the whole database, so a stray file of another table fails this call too.
    // Comparing pointers below works because both come from the same schema.
    if (!ListRowsFiles(schema, schemaDir, db, &files, error)) return false;
    for (const RowsFile& f : files)
        if (f.table == t && !LoadRowsFile(conn, *t, f.path, error)) return false;
    return true;
}

namespace {

// A row's values in some columns as one text; text compares ignore letter case, as the engines do.
QString MatchText(const QVariantList& values) {
    // Values from the database and from a file both pass through here, so they are equal when
    // their texts are. "Ab" and Null give "ab", a tab and \N, which keeps Null apart from empty
    // text.
    QStringList parts;
    for (const QVariant& v : values)
        parts.append(v.isNull() ? QStringLiteral("\\N") : v.toString().toLower());
    return parts.join(QLatin1Char('\t'));
}

// The distinct values the table holds in the columns.
bool StoredMatches(Vollex11Conn& conn, const TableDef& t, const QStringList& columns, QSet<QString>* out,
                   QString* error) {
    QStringList quoted;
    for (const QString& c : columns)
        quoted.append(QLatin1Char('[') + c + QLatin1Char(']'));
    RecordsetPtr rs = conn.OpenRecordset(
        QStringLiteral("Select Distinct %1 From [%2]").arg(quoted.join(QLatin1Char(',')), t.name));
    if (!rs) {
        *error = QStringLiteral("%1: %2").arg(t.name, conn.LastError());
        return false;
    }
    for (; !rs->EOF_(); rs->MoveNext()) {
        QVariantList values;
        // Read by position: the SELECT names the columns in the order of the list, and the file's
        // side must pick its values in that order too.
        for (int i = 0; i < columns.size(); ++i)
            values.append(rs->Value(i));
        out->insert(MatchText(values));
    }
    return true;
}

} // namespace

// Adds the rows that the database does not have yet, for tables with a match line only; existing
// rows are never updated. It begins no transaction, so after a failure the rows already added stay
// unless the caller rolls back.
bool MergeShippedRows(Vollex11Conn& conn, const SchemaDef& schema, const QString& schemaDir,
                      const QString& db, QStringList* notes, QString* error) {
    QVector<RowsFile> files;
    if (!ListRowsFiles(schema, schemaDir, db, &files, error)) return false;
    struct Held {
        QSet<QString> matches, keys;
        QStringList keyColumns; // the key the database does not fill itself
        QString autoColumn;     // numbered on here: a table made before it was `auto` fills nothing
        qlonglong nextAuto = 1;
        int added = 0;
    };
    QHash<const TableDef*, Held> held;
    // Tables in the order of their first file. Walking the hash would give the closing notes in no
    // fixed order.
    QVector<const TableDef*> order;
    for (const RowsFile& f : files) {
        const TableDef& t = *f.table;
        if (t.match.isEmpty()) continue;
        if (!held.contains(&t)) {
            // What the table held before any row of this upgrade.
            Held h;
            for (const ColumnDef& c : t.columns) {
                if (c.key && !c.autoId) h.keyColumns.append(c.name);
                if (c.autoId) {
                    h.autoColumn = c.name;
                    // On an empty table the maximum is Null, which reads as 0, so numbering starts
                    // at 1; with a highest number of 41 it goes on at 42.
                    h.nextAuto = conn.Scalar(QStringLiteral("Select Max([%1]) From [%2]").arg(c.name, t.name))
                                     .toLongLong() +
                                 1;
                }
            }
            if (!StoredMatches(conn, t, t.match, &h.matches, error) ||
                (!h.keyColumns.isEmpty() && !StoredMatches(conn, t, h.keyColumns, &h.keys, error)))
                return false;
            held.insert(&t, h);
            order.append(&t);
        }
        // Taken after the insert above. The hash does not grow again until the next file, so the
        // reference stays good for this pass.
        Held& h = held[&t];
        QString text;
        if (!ReadText(f.path, &text, error)) return false;
        RowsData data;
        if (!ParseRows(text, t, &data, error, f.path)) return false;
        QStringList names, marks;
        QVector<int> kept, matchAt, keyAt;
        for (int i = 0; i < data.columns.size(); ++i) {
            const ColumnDef* c = t.column(data.columns[i]);
            // Numbers that the file gives for the auto column are left out, as they could already
            // belong to other rows.
            if (c->autoId) continue; // numbered on below
            kept.append(i);
            names.append(QLatin1Char('[') + c->name + QLatin1Char(']'));
            marks.append(QStringLiteral("?"));
        }
        // The auto column is named last, so its value must also be appended last to each row
        // below.
        if (!h.autoColumn.isEmpty()) {
            names.append(QLatin1Char('[') + h.autoColumn + QLatin1Char(']'));
            marks.append(QStringLiteral("?"));
        }
        // Both sides use the declared spelling, so the exact search works. A column the file does
        // not have gives -1, which pick turns into Null.
        for (const QString& c : t.match)
            matchAt.append(data.columns.indexOf(c));
        for (const QString& c : h.keyColumns)
            keyAt.append(data.columns.indexOf(c));
        const QString sql = QStringLiteral("Insert Into [%1] (%2) Values (%3)")
                                .arg(t.name, names.join(QLatin1Char(',')), marks.join(QLatin1Char(',')));
        auto pick = [](const QVariantList& row, const QVector<int>& at) {
            QVariantList values;
            for (int i : at)
                values.append(i < 0 ? QVariant() : row[i]);
            return MatchText(values);
        };
        for (int r = 0; r < data.rows.size(); ++r) {
            const QVariantList& row = data.rows[r];
            // matches holds what the table had before the merge and is not extended. Two rows in
            // the files with the same match values are therefore both added if the table had none
            // of them. A row already present is passed over without a note.
            if (h.matches.contains(pick(row, matchAt))) continue;
            // Here the match values are new but the key is in use, so inserting would fail. The
            // row is skipped and noted, and the merge continues.
            if (!h.keyColumns.isEmpty() && h.keys.contains(pick(row, keyAt))) {
                if (notes)
                    *notes += QStringLiteral("%1:%2: key taken by a row of the database; not added")
                                  .arg(f.path)
                                  .arg(data.lines[r]);
                continue;
            }
            QVariantList values;
            for (int i : kept)
                values.append(row[i]);
            if (!h.autoColumn.isEmpty()) values.append(h.nextAuto++);
            if (!conn.ExecuteP(sql, values)) {
                *error = At(f.path, data.lines[r], conn.LastError());
                return false;
            }
            // Keys do grow with each added row, so a later file row with the same key is noted as
            // taken and does not end the merge with an error.
            if (!h.keyColumns.isEmpty()) h.keys.insert(pick(row, keyAt));
            ++h.added;
        }
    }
    for (const TableDef* t : order)
        if (notes && held[t].added > 0)
            *notes += QStringLiteral("%1: %2 shipped rows added").arg(t->name).arg(held[t].added);
    return true;
}

bool MakeDatabase(Vollex11Conn& conn, const QString& schemaDir, const QString& db, QString* error) {
    const QDir dir(schemaDir);
    SchemaDef schema;
    if (!ParseSchemaFile(dir.filePath(db + QStringLiteral(".schema")), &schema, error)) return false;

    QVector<RowsFile> rowsFiles;
    // The schema and the file names are checked before the transaction begins, so a mistake there
    // leaves the database untouched. The rows themselves are parsed only while loading.
    if (!ListRowsFiles(schema, schemaDir, db, &rowsFiles, error)) return false;

    if (!conn.BeginTrans()) {
        *error = QStringLiteral("cannot begin a transaction: %1").arg(conn.LastError());
        return false;
    }
    // Each step runs only if the ones before it succeeded. The files come in schema order, so a
    // table's rows are loaded after those of the tables declared above it.
    bool ok = CreateSchema(conn, schema, error);
    for (int i = 0; ok && i < rowsFiles.size(); ++i)
        ok = LoadRowsFile(conn, *rowsFiles[i].table, rowsFiles[i].path, error);
    // Stamped after the rows, because a rows file may supply the row of the version table: then
    // its number is overwritten, and only an empty table gets a row of its own.
    if (ok && !StampVersion(conn, schema)) {
        *error = QStringLiteral("version: %1").arg(conn.LastError());
        ok = false;
    }
    if (ok && !conn.CommitTrans()) {
        *error = QStringLiteral("commit: %1").arg(conn.LastError());
        ok = false;
    }
    // Reached with ok false from any step, a failed commit included, so tables and rows are undone
    // together.
    if (!ok) conn.RollbackTrans();
    return ok;
}

} // namespace vdb
