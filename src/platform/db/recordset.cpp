/*
 * Implements a cursor over a row store, with an edit buffer in front of it and the statements that
 * carry changes to the engine. Rows, column data, deletion marks and the driver sit in a
 * RecordsetData that clones share, while position, end flags and buffer belong to one Recordset. A
 * move that leaves the row first saves an open edit, then finds an undeleted logical index and
 * settles on it. Setting a value opens an edit; Update converts the changed fields, writes to the
 * engine and only after that changes the store. Inserts may instead be gathered, and then reach
 * the engine when FlushAdded runs.
 */
#include "recordset.h"

#include "platform/vb/plain_number.h"
#include "platform/vb/vb_error.h"
#include "db_values.h"
#include "recordset_data.h"
#include "recordset_shape.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QVarLengthArray>
#include <algorithm>
#include <cmath>

namespace vdb {

using vb::ErrNo::ItemNotFound;
using vb::ErrNo::NoCurrentRecord;

namespace FieldType {
bool IsNumeric(int t) {
    return (t >= 2 && t <= 6) || t == 14 || (t >= 16 && t <= 21) || t == 131 || t == 11;
}
bool IsDate(int t) {
    return t == 7 || (t >= 133 && t <= 135);
}
bool IsText(int t) {
    return t == 129 || t == 130 || (t >= 200 && t <= 203);
}
} // namespace FieldType

namespace {

// Marked noreturn so that a function such as currentRow can end on it without giving a value back.
[[noreturn]] void raise(int number, const QString& text) {
    throw vb::VbError(number, text);
}

const QString kNoCurrent =
    QStringLiteral("BOF 或 EOF 中有一个是“真”，或者当前记录已被删除，所需的操作要求一个当前的记录。");

// Empty or Null; the common kinds told apart without a call into the library.
bool isNone(const QVariant& v) {
    // These types count as a value by their type alone, so an empty string is a value here and not
    // none.
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Double:
    case QMetaType::QString:
    case QMetaType::QDateTime:
        return false;
    default:
        return !v.isValid() || v.isNull();
    }
}

// The value as it is stored for a field of the given type; false when it cannot be.
bool convertForField(const QVariant& in, int type, QVariant* out) {
    // Nothing is accepted for a field of whatever type, ahead of the type tests, and is stored as
    // an invalid QVariant.
    if (isNone(in)) {
        *out = QVariant();
        return true;
    }
    if (FieldType::IsDate(type)) {
        if (in.typeId() == QMetaType::QDateTime) {
            *out = in;
            return true;
        }
        // A date without a time is taken as midnight of that day.
        if (in.typeId() == QMetaType::QDate) {
            *out = QDateTime(in.toDate(), QTime(0, 0));
            return true;
        }
        // Blank text clears a date field; other text has to be understood by DateFromText or the
        // value is refused.
        const QString t = in.toString().trimmed();
        if (t.isEmpty()) {
            *out = QVariant();
            return true;
        }
        *out = DateFromText(t);
        return out->isValid();
    }
    // Tested before the numeric branch, so that a Boolean field ends up as -1 or 0 whatever number
    // comes in: 5 is stored as -1.
    if (type == FieldType::Boolean) {
        if (in.typeId() == QMetaType::Bool) {
            *out = in.toBool() ? -1 : 0;
            return true;
        }
        bool ok = false;
        const double d = vb::ToDouble(QStringView(in.toString()).trimmed(), &ok);
        // Text that is no number may still be one of the two words, in any case; other text is
        // refused.
        if (!ok) {
            const QString t = in.toString().trimmed();
            if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
                *out = -1;
            else if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
                *out = 0;
            else
                return false;
            return true;
        }
        *out = d != 0 ? -1 : 0;
        return true;
    }
    if (FieldType::IsNumeric(type)) {
        switch (in.typeId()) {
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::UInt:
        case QMetaType::Double:
        case QMetaType::Float:
        case QMetaType::Short:
        case QMetaType::Long:
            *out = in;
            break;
        case QMetaType::Bool:
            *out = in.toBool() ? -1 : 0;
            return true;
        // Anything else goes by its text: blank means none, and what does not read as a number is
        // refused.
        default: {
            const QString t = in.toString().trimmed();
            if (t.isEmpty()) {
                *out = QVariant();
                return true;
            }
            bool ok = false;
            const double d = vb::ToDouble(t, &ok);
            if (!ok) return false;
            *out = d;
            break;
        }
        }
        const bool whole = type == 2 || type == 3 || type == 16 || type == 17 || type == 18 || type == 19 ||
                           type == 20 || type == 21;
        if (whole) {
            // Whole-number fields round halves to even, as the program's conversions do.
            const double d = out->toDouble();
            // nearbyint follows the current rounding mode, which is half to even unless changed:
            // 2.5 gives 2 and 3.5 gives 4.
            const double r = std::nearbyint(d);
            // The limit lies just under the largest 64-bit integer, about 9.22e18, so a larger
            // magnitude is refused before the cast. A result that fits 32 bits is kept as an int,
            // a larger one as a qlonglong.
            if (std::fabs(r) > 9.2e18) return false;
            *out = (r >= INT32_MIN && r <= INT32_MAX) ? QVariant(int(r)) : QVariant(qlonglong(r));
        } else if (type == FieldType::Currency) {
            // Money keeps four decimals on both engines: the nearest value with four, as numeric(19,4)
            // stores it.
            const double d = out->toDouble();
            // numeric(19,4) leaves fifteen digits before the point, so 1e15 and above, like
            // infinity and NaN, is refused.
            if (!std::isfinite(d) || std::fabs(d) >= 1e15) return false;
            *out = FourDecimals(d);
        } else {
            *out = out->toDouble();
        }
        return true;
    }
    // Binary data is kept as bytes; a type that no branch has claimed is kept as text.
    if (type == FieldType::LongVarBinary) {
        *out = in.toByteArray();
        return true;
    }
    *out = in.toString();
    return true;
}

// A failed read from the engine is an error, never the end of the rows.
bool haveRow(RecordsetData& d, int i) {
    // Cleared first because hasRow answers false both at the end of the rows and after a failed
    // read; only the text left in lastFetchError tells the two apart, and an old one would turn a
    // plain end into an error.
    d.lastFetchError.clear();
    if (d.hasRow(i)) return true;
    if (!d.lastFetchError.isEmpty()) raise(vb::ErrNo::DbFailure, d.lastFetchError);
    return false;
}

// The visible count serves positions, which pass over deleted rows; the total serves logical
// indexes, which still include them. Either count may need a read from the engine, so a failure is
// raised here too.
int countRows(RecordsetData& d, bool visible) {
    d.lastFetchError.clear();
    const int n = visible ? d.visibleCount() : d.total();
    if (!d.lastFetchError.isEmpty()) raise(vb::ErrNo::DbFailure, d.lastFetchError);
    return n;
}

} // namespace

// ---- Field ----

QString Field::Name() const {
    return m_rs->FieldAt(m_index).Name;
}
int Field::Type() const {
    return m_rs->FieldAt(m_index).Type;
}
// Reads through to the recordset at each call, so a Field kept across a move gives the value of
// the row that is current by then.
QVariant Field::Value() const {
    return m_rs->Value(m_index);
}
void Field::SetValue(const QVariant& v) {
    m_rs->SetValue(m_index, v);
}

// ---- Recordset ----

Recordset::Recordset(std::shared_ptr<RecordsetData> data) : d(std::move(data)) {
    // At least 1, because PageCount and AbsolutePage divide by it.
    m_pageSize = std::max(d->blockSize, 1);
    // May read from the engine, so building a recordset can raise.
    MoveFirst();
}

Recordset::~Recordset() = default;

void Recordset::ensureOpen() const {
    if (!m_open) raise(vb::ErrNo::OperationClosed, QStringLiteral("对象关闭时，不允许操作。"));
}

int Recordset::FieldCount() const {
    ensureOpen();
    return d->columns.size();
}

// Openness is tested before the range, so a closed recordset reports that it is closed whatever
// the index.
void Recordset::checkIndex(int index) const {
    ensureOpen();
    if (index < 0 || index >= d->columns.size())
        raise(ItemNotFound, QStringLiteral("在对应所需名称或序数的集合中，未找到项目。"));
}

const QString& Recordset::FieldName(int index) const {
    checkIndex(index);
    return d->columns.at(index).name;
}

FieldInfo Recordset::FieldAt(int index) const {
    checkIndex(index);
    const ColumnMeta& c = d->columns.at(index);
    FieldInfo f;
    f.Name = c.name;
    f.Type = c.adoType;
    f.BaseTable = c.baseTable;
    f.BaseColumn = c.baseColumn;
    f.IsKey = c.isKey;
    return f;
}

// An unknown name gives -1, as does a store without a shape; fieldIndexOrRaise turns that into an
// error.
int Recordset::FieldIndex(const QString& name) const {
    ensureOpen();
    return d->shape ? d->shape->Find(name) : -1;
}

int Recordset::fieldIndexOrRaise(const QString& name) const {
    const int i = FieldIndex(name);
    if (i < 0)
        raise(ItemNotFound, QStringLiteral("在对应所需名称或序数的集合中，未找到项目。(%1)").arg(name));
    return i;
}

Field Recordset::Fields(int index) {
    checkIndex(index);
    return Field(this, index);
}
Field Recordset::Fields(const QString& name) {
    return Field(this, fieldIndexOrRaise(name));
}

// A row being added counts as current though no stored row stands behind it. Otherwise currentRow
// is called just for the error it raises.
void Recordset::ensureCurrent() const {
    ensureOpen();
    if (m_edit == EditMode::Add) return;
    currentRow();
}

// Gives the stored row under the cursor or raises, so the result needs no test. After a Delete the
// cursor still stands on the deleted index, which counts as no current record until a move. An
// empty RowRef is a database failure when an error text came with it, and a missing record when
// none did.
RowRef Recordset::currentRow() const {
    if (m_bof || m_eof || d->deleted.count(m_pos)) raise(NoCurrentRecord, kNoCurrent);
    d->lastFetchError.clear();
    if (RowRef r = d->row(m_pos)) return r;
    if (!d->lastFetchError.isEmpty()) raise(vb::ErrNo::DbFailure, d->lastFetchError);
    raise(NoCurrentRecord, kNoCurrent);
}

QVariant Recordset::Value(int index) const {
    checkIndex(index);
    // During an edit the buffer answers, so a value just set reads back as it was given, before
    // any conversion to the field's type.
    if (m_edit != EditMode::None) return m_buffer[index];
    const RowRef row = currentRow();
    QVariant v = row.value(index);
    // Dates arrive as text; only the ones read are made dates, once.
    if (v.typeId() == QMetaType::QString && FieldType::IsDate(d->columns.at(index).adoType)) {
        // The date is put back into the row, so the next read finds a QDateTime and skips the
        // parsing. Text that cannot be read as a date is returned as it stands.
        QVariant date = DateFromText(v.toString());
        if (date.isValid()) {
            row.set(index, date);
            return date;
        }
    }
    return v;
}

QVector<QVariant> Recordset::Values() const {
    if (m_edit != EditMode::None) return m_buffer;
    const RowRef row = currentRow();
    QVector<QVariant> values = row.values();
    // The row and the column list may differ in length; dates are looked for only where both have
    // an entry.
    const qsizetype n = std::min<qsizetype>(values.size(), d->columns.size());
    // Read through a const view: the row shares its values with the block, and a write access
    // would copy all of them even when no date is there to convert.
    const QVector<QVariant>& read = values;
    for (qsizetype i = 0; i < n; ++i) {
        const QVariant& v = read[i];
        if (v.typeId() != QMetaType::QString || !FieldType::IsDate(d->columns.at(i).adoType)) continue;
        QVariant date = DateFromText(v.toString());
        if (!date.isValid()) continue;
        values[i] = date; // the copy made here leaves the block's row its only owner
        row.set(int(i), std::move(date));
    }
    return values;
}

QVariant Recordset::Value(const QString& name) const {
    return Value(fieldIndexOrRaise(name));
}

// The first value set opens the edit by copying the current row into the buffer; later ones only
// change the buffer. Neither store nor engine sees anything before Update.
void Recordset::SetValue(int index, const QVariant& v) {
    checkIndex(index);
    if (m_edit == EditMode::None) {
        // Raises when there is no row to edit, before the buffer or the edit mode is touched.
        ensureCurrent();
        m_buffer = currentRow().values();
        // Text dates become dates as they do in Value, but are not marked changed, so the
        // conversion alone writes nothing.
        for (int i = 0; i < m_buffer.size(); ++i)
            if (m_buffer[i].typeId() == QMetaType::QString && FieldType::IsDate(d->columns.at(i).adoType)) {
                QVariant date = DateFromText(m_buffer[i].toString());
                if (date.isValid()) m_buffer[i] = date;
            }
        m_changed = QVector<bool>(d->columns.size(), false);
        m_edit = EditMode::InProgress;
    }
    // Kept exactly as given: conversion, and refusal of a value that does not fit, wait for
    // Update.
    m_buffer[index] = v;
    m_changed[index] = true;
}

// Tries the conversion that Update makes, leaving buffer and edit mode alone, so a value can be
// tested before it is set. A result that is text must also pass CheckBoundText. The reason is
// written to why only on refusal, and why must then point to a string.
bool Recordset::CanStore(int index, const QVariant& v, QString* why) const {
    checkIndex(index);
    const QString& name = d->columns.at(index).name;
    QVariant stored;
    if (!convertForField(v, d->columns.at(index).adoType, &stored)) {
        *why = QStringLiteral("字段“%1”的值“%2”类型不符").arg(name, v.toString());
        return false;
    }
    QString error;
    if (stored.typeId() == QMetaType::QString && !CheckBoundText(stored.toString(), &error)) {
        *why = QStringLiteral("字段“%1”：%2").arg(name, error);
        return false;
    }
    return true;
}

void Recordset::SetValue(const QString& name, const QVariant& v) {
    SetValue(fieldIndexOrRaise(name), v);
}

bool Recordset::EOF_() const {
    ensureOpen();
    return m_eof;
}
bool Recordset::BOF() const {
    ensureOpen();
    return m_bof;
}

int Recordset::RecordCount() const {
    ensureOpen();
    return countRows(*d, true);
}

// Gives the logical index of the first undeleted row, starting with from itself, or -1. Callers
// moving on therefore pass the index after or before their own. With rows 3 and 4 deleted, a
// search forwards from 3 gives 5 if that row exists.
int Recordset::nextVisible(int from, int step) const {
    for (int i = from; i >= 0; i += step) {
        // Back from the rows added before the end was known: on to the last of the others.
        if (step < 0 && i == RecordsetData::kPending - 1) i = countRows(*d, false) - 1;
        // The jump above gives -1 when there are no other rows to go back to.
        if (i < 0) return -1;
        // Deleted rows are passed over before any read is tried; the first undeleted index without
        // a row ends the search.
        if (d->deleted.count(i)) continue;
        return haveRow(*d, i) ? i : -1;
    }
    return -1;
}

void Recordset::settle(int logical, bool forward) {
    // Leaves the cursor on a row, or past the end in the direction of travel.
    if (logical >= 0) {
        m_pos = logical;
        m_bof = m_eof = false;
        return;
    }
    if (forward) {
        m_eof = true;
        // Both flags are true together only when no visible row is left, hence the search from the
        // very start.
        m_bof = nextVisible(0, 1) < 0;
        m_pos = std::max(m_pos, 0);
    } else {
        m_bof = true;
        m_eof = nextVisible(0, 1) < 0;
        m_pos = -1;
    }
}

// A save that fails raises before the cursor has moved, and leaves the edit open with its values,
// so the caller can correct them or cancel.
void Recordset::finishEditBeforeMove() {
    if (m_edit != EditMode::None && !Update()) raise(vb::ErrNo::DbFailure, m_lastError);
}

void Recordset::MoveFirst() {
    ensureOpen();
    finishEditBeforeMove();
    const int i = nextVisible(0, 1);
    // With no visible row both ends are true and m_pos is -1.
    if (i < 0) {
        m_bof = m_eof = true;
        m_pos = -1;
        return;
    }
    settle(i, true);
}

void Recordset::MoveLast() {
    ensureOpen();
    finishEditBeforeMove();
    // Logical indexes still count deleted rows, so the walk goes back from the last one: of ten
    // rows with 8 and 9 deleted, it stops at 7.
    const int n = countRows(*d, false);
    int i = n - 1;
    while (i >= 0 && d->deleted.count(i))
        --i;
    if (i < 0 || !haveRow(*d, i)) {
        m_bof = m_eof = true;
        m_pos = -1;
        return;
    }
    settle(i, true);
}

void Recordset::MoveNext() {
    ensureOpen();
    // A new row being added is saved first and becomes the current one.
    finishEditBeforeMove();
    // Tested after the save, because saving a new row makes it current and clears the flag.
    if (m_eof) raise(NoCurrentRecord, kNoCurrent);
    // Before the first row m_pos is -1, so the search starts at 0.
    const int i = nextVisible(m_pos + 1, 1);
    if (i < 0) {
        // Past the end m_pos stands one after the row just left, so MovePrevious comes back to it:
        // from row 9 it becomes 10, and one step back tries 9.
        m_pos = m_pos + 1;
        m_eof = true;
        m_bof = false;
        return;
    }
    settle(i, true);
}

void Recordset::MovePrevious() {
    ensureOpen();
    finishEditBeforeMove();
    if (m_bof) raise(NoCurrentRecord, kNoCurrent);
    int i = m_pos - 1;
    if (i == RecordsetData::kPending - 1) {
        // From the first row added before the end was known: the engine has it among its rows
        // too, most likely last, so that copy is passed over.
        i = countRows(*d, false) - 1;
        while (i >= 0 && d->deleted.count(i))
            --i;
        // sameRow recognises the copy by the key fields or, without a key, by all values. A last
        // row that differs is a row of its own and is not passed over.
        if (i >= 0 && haveRow(*d, i) && sameRow(d->row(i).values(), d->row(m_pos).values())) --i;
    }
    while (i >= 0 && d->deleted.count(i))
        --i;
    if (i < 0) {
        m_pos = -1;
        m_bof = true;
        m_eof = false;
        return;
    }
    settle(i, false);
}

// Counts visible rows from 1, with negative codes where there is no such place. The start is
// tested first, so an empty recordset, with both flags set, gives -2.
int Recordset::AbsolutePosition() const {
    ensureOpen();
    if (m_bof) return -2;
    if (m_eof) return -3;
    if (d->isPending(m_pos)) return -1; // added where the engine sorts it: the place is unknown
    return d->visibleFromLogical(m_pos) + 1;
}

void Recordset::SetAbsolutePosition(int pos) {
    ensureOpen();
    finishEditBeforeMove();
    if (pos < 1 || pos > countRows(*d, true))
        raise(3001, QStringLiteral("参数类型不正确，或不在可以接受的范围之内，或与其他参数冲突。"));
    // From here on a logical index is needed: with logical row 0 deleted, position 1 is logical
    // row 1.
    const int l = d->logicalFromVisible(pos - 1);
    if (!haveRow(*d, l)) raise(vb::ErrNo::DbFailure, d->lastFetchError);
    settle(l, true);
}

// Works in visible positions from 1, with 0 before the first row and count + 1 past the end. From
// position 4 of 10, a move by 3 gives target 7.
void Recordset::Move(int n) {
    ensureOpen();
    // A move by nothing neither saves an open edit nor leaves the row; it only raises when there
    // is no current record.
    if (n == 0) {
        ensureCurrent();
        return;
    }
    finishEditBeforeMove();
    int from;
    if (m_bof)
        from = 0;
    else if (m_eof || d->isPending(m_pos))
        from = countRows(*d, true) + 1;
    else
        from = d->visibleFromLogical(m_pos) + 1;
    // A deleted current row sits between its neighbours: forwards counts from the one before it.
    if (!m_bof && !m_eof && n > 0 && d->deleted.count(m_pos)) --from;
    const int target = from + n;
    // A move too far back stops before the first row and raises only when the cursor already stood
    // there. The other end works the same way below.
    if (target < 1) {
        if (m_bof) raise(NoCurrentRecord, kNoCurrent);
        m_pos = -1;
        m_bof = true;
        m_eof = countRows(*d, true) == 0;
        return;
    }
    if (target > countRows(*d, true)) {
        if (m_eof) raise(NoCurrentRecord, kNoCurrent);
        // The total of logical rows, deleted ones included, is one past the last logical index, so
        // a step back from here starts at the last row.
        m_pos = countRows(*d, false);
        m_eof = true;
        m_bof = countRows(*d, true) == 0;
        return;
    }
    SetAbsolutePosition(target);
}

int Recordset::PageSize() const {
    return m_pageSize;
}
void Recordset::SetPageSize(int n) {
    if (n < 1) raise(3001, QStringLiteral("参数类型不正确，或不在可以接受的范围之内，或与其他参数冲突。"));
    m_pageSize = n;
}
// Rounds up: 101 rows at 50 a page give (101 + 49) / 50 = 3 pages, and no rows give 0.
int Recordset::PageCount() const {
    ensureOpen();
    const int n = countRows(*d, true);
    return (n + m_pageSize - 1) / m_pageSize;
}
// The negative codes of AbsolutePosition are passed on unchanged. At 50 a page, position 50 is on
// page 1 and position 51 on page 2.
int Recordset::AbsolutePage() const {
    const int p = AbsolutePosition();
    if (p < 1) return p;
    return (p - 1) / m_pageSize + 1;
}
// Goes to the first row of the page: page 3 at 50 a page is position 101. A page below 1 or past
// the last one falls to the range test of SetAbsolutePosition.
void Recordset::SetAbsolutePage(int page) {
    SetAbsolutePosition((page - 1) * m_pageSize + 1);
}

// ---- Find ----

namespace {
// One comparison taken from the text. ok turns true only once all of it was understood; an invalid
// value together with ok stands for null.
struct Criterion {
    QString field;
    QString op;
    QVariant value;
    bool ok = false;
};

Criterion parseCriterion(const QString& text) {
    // Takes a single comparison, so AND and OR are not understood. The field may stand in brackets
    // but can hold no space. The two-character operators come before the single ones, otherwise
    // "<=" would be read as "<" with "=" left in the value.
    static const QRegularExpression re(
        QStringLiteral(R"(^\s*\[?([^\]\s=<>!]+)\]?\s*(<=|>=|<>|=|<|>|\blike\b)\s*(.*?)\s*$)"),
        QRegularExpression::CaseInsensitiveOption);
    Criterion c;
    const auto m = re.match(text);
    if (!m.hasMatch()) return c;
    c.field = m.captured(1);
    c.op = m.captured(2).toLower();
    const QString v = m.captured(3);
    // The length test keeps a lone quote from counting as both opening and closing. Doubled quotes
    // inside become one: 'it''s' gives it's.
    if (v.size() >= 2 && v.startsWith('\'') && v.endsWith('\'')) {
        c.value = v.mid(1, v.size() - 2).replace(QLatin1String("''"), QLatin1String("'"));
    } else if (v.size() >= 2 && v.startsWith('#') && v.endsWith('#')) {
        c.value = DateFromText(v.mid(1, v.size() - 2));
        // Must leave with ok still false: an invalid value that went further would be taken for
        // null by meets.
        if (!c.value.isValid()) return c;
    } else if (v.compare(QLatin1String("null"), Qt::CaseInsensitive) == 0) {
        c.value = QVariant();
    } else if (v.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) {
        c.value = -1.0; // Booleans are kept as -1 and 0
    } else if (v.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) {
        c.value = 0.0;
    } else {
        // Without quotes or hash signs only a number is left; anything else fails the parse and
        // makes Find raise.
        bool ok = false;
        const double d = v.toDouble(&ok);
        if (!ok) return c;
        c.value = d;
    }
    c.ok = true;
    return c;
}

// Jet's Like with % and _ (and * and ?), without regard to case.
bool likeMatch(const QString& s, const QString& pattern) {
    // Built one character at a time, with everything but the wildcards escaped so that it matches
    // itself, and tied to both ends of the text: a_c% becomes ^a.c.*$.
    QString rx;
    for (QChar ch : pattern) {
        if (ch == '%' || ch == '*')
            rx += QLatin1String(".*");
        else if (ch == '_' || ch == '?')
            rx += QLatin1Char('.');
        else
            rx += QRegularExpression::escape(QString(ch));
    }
    return QRegularExpression(QLatin1Char('^') + rx + QLatin1Char('$'),
                              QRegularExpression::CaseInsensitiveOption |
                                  QRegularExpression::DotMatchesEverythingOption)
        .match(s)
        .hasMatch();
}

// The kinds of the two sides decide how they are compared. A date on either side makes it a
// comparison of dates, the other side being read from its text. A number in the criterion makes it
// numeric if the field's text reads as a number, so 10 is above 9 although as text it sorts below.
// The rest is compared as text without regard to case.
int compareValues(const QVariant& a, const QVariant& b) {
    if (a.typeId() == QMetaType::QDateTime || b.typeId() == QMetaType::QDateTime) {
        const QDateTime x =
            a.typeId() == QMetaType::QDateTime ? a.toDateTime() : DateFromText(a.toString()).toDateTime();
        const QDateTime y =
            b.typeId() == QMetaType::QDateTime ? b.toDateTime() : DateFromText(b.toString()).toDateTime();
        return x < y ? -1 : (y < x ? 1 : 0);
    }
    if (b.typeId() == QMetaType::Double) {
        bool ok = false;
        const double x = a.toString().toDouble(&ok);
        if (ok) {
            const double y = b.toDouble();
            return x < y ? -1 : (x > y ? 1 : 0);
        }
    }
    return a.toString().compare(b.toString(), Qt::CaseInsensitive);
}

bool meets(const QVariant& v, const Criterion& c) {
    // Against null only = and <> can hold; any other operator is never met.
    if (!c.value.isValid()) {
        const bool isNull = !v.isValid() || v.isNull();
        return c.op == QLatin1String("=") ? isNull : (c.op == QLatin1String("<>") ? !isNull : false);
    }
    // A null field meets no criterion that has a value, not even <>.
    if (!v.isValid() || v.isNull()) return false;
    if (c.op == QLatin1String("like")) return likeMatch(v.toString(), c.value.toString());
    const int r = compareValues(v, c.value);
    if (c.op == QLatin1String("=")) return r == 0;
    if (c.op == QLatin1String("<>")) return r != 0;
    if (c.op == QLatin1String("<")) return r < 0;
    if (c.op == QLatin1String(">")) return r > 0;
    if (c.op == QLatin1String("<=")) return r <= 0;
    // Only >= can be left here, since the parser lets no other operator through.
    return r >= 0;
}
} // namespace

// The current row is itself examined unless skipRecords is above 0. A criterion that cannot be
// read or an unknown field raises before an open edit is saved. When nothing is found the cursor
// ends past the last row, or before the first when searching backwards.
bool Recordset::Find(const QString& criteria, int skipRecords, bool forward) {
    ensureOpen();
    const Criterion c = parseCriterion(criteria);
    if (!c.ok)
        raise(
            3001,
            QStringLiteral("参数类型不正确，或不在可以接受的范围之内，或与其他参数冲突。(%1)").arg(criteria));
    const int f = fieldIndexOrRaise(c.field);
    finishEditBeforeMove();
    const int step = forward ? 1 : -1;
    int i;
    if (forward)
        i = m_bof ? 0 : (m_eof ? countRows(*d, false) : m_pos);
    else
        i = m_eof ? countRows(*d, false) - 1 : m_pos;
    // Only visible rows count as skipped. Running out of rows leaves i at -1, and the search below
    // does not begin.
    for (int s = 0; s < skipRecords && i >= 0; ++s)
        i = nextVisible(i + step, step);
    // Starts with i itself, through nextVisible, so a deleted current row is stepped over and not
    // examined.
    for (i = i < 0 ? -1 : nextVisible(i, step); i >= 0; i = nextVisible(i + step, step)) {
        if (meets(d->row(i).value(f), c)) {
            settle(i, forward);
            return true;
        }
    }
    if (forward) {
        m_pos = countRows(*d, false);
        m_eof = true;
        m_bof = false;
    } else {
        m_pos = -1;
        m_bof = true;
        m_eof = false;
    }
    return false;
}

// ---- Changes ----

EditMode Recordset::GetEditMode() const {
    return m_edit;
}
QString Recordset::LastError() const {
    return m_lastError;
}

// The cursor stays where it was until the new row is saved, so CancelUpdate brings back the row
// that was current before.
void Recordset::AddNew() {
    ensureOpen();
    finishEditBeforeMove();
    // The room of the last row's buffer is kept (a row added after another, thousands of times).
    m_buffer.clear();
    m_buffer.resize(d->columns.size());
    // Fields that are never set stay unmarked and are left out of the insert, which lets the
    // table's defaults apply.
    m_changed.fill(false, d->columns.size());
    m_edit = EditMode::Add;
}

void Recordset::CancelUpdate() {
    m_edit = EditMode::None;
    m_buffer.clear();
    m_changed.clear();
}

// Returns false so that a caller can note the message and fail in one statement.
bool Recordset::writeFailed(const QString& message) {
    m_lastError = message;
    return false;
}

// On failure it returns false with the reason in LastError and the edit still open; the edit is
// closed only after both engine and store have taken the row. Without an open edit there is
// nothing to do and it succeeds.
bool Recordset::Update() {
    ensureOpen();
    if (m_edit == EditMode::None) return true;
    m_lastError.clear();
    // Values in the form their fields keep them; the buffer stays as given should the save fail.
    QVector<QVariant>& values = m_saving;
    // Emptied after the save, its room kept: a large value (a picture) is not held on to.
    struct Empty {
        QVector<QVariant>& v;
        // Runs on each way out of Update, failed ones included.
        ~Empty() { v.clear(); }
    } empty{values};
    values.resize(m_buffer.size());
    for (int i = 0; i < values.size(); ++i) {
        // An untouched field is passed on as it was read, so a stored value that its type would
        // refuse does not block the saving of other fields.
        if (!m_changed[i]) {
            values[i] = m_buffer[i];
            continue;
        }
        if (!convertForField(m_buffer[i], d->columns.at(i).adoType, &values[i]))
            return writeFailed(QStringLiteral("字段“%1”的值“%2”类型不符")
                                   .arg(d->columns.at(i).name, m_buffer[i].toString()));
    }
    // A detached recordset has no driver; its changes go to the rows in memory alone.
    if (d->driver) {
        if (d->writeTable.isEmpty()) return writeFailed(QStringLiteral("该记录集不能更新：它不来自一张表"));
        if (m_edit == EditMode::Add) {
            if (!insertRow(values)) return false;
        } else if (!updateRow(values)) {
            return false;
        }
    }
    if (m_edit == EditMode::Add) {
        // The new row becomes current under the logical index that the store gives it.
        m_pos = d->appendRow(values);
        m_bof = m_eof = false;
    } else {
        // By now values may hold what the engine gave back, not just what was set.
        if (const RowRef row = d->row(m_pos)) row.assign(values);
    }
    m_edit = EditMode::None;
    m_buffer.clear();
    m_changed.clear();
    return true;
}

// Clears the changed mark of fields whose new value equals the held one, so that a following
// Update leaves them out; if none stay marked, no statement is sent. It concerns edits of existing
// rows only, as a new row has nothing to compare with.
void Recordset::DropUnchangedValues() {
    if (m_edit != EditMode::InProgress) return;
    const RowRef row = d->row(m_pos);
    if (!row) return;
    for (int i = 0; i < m_changed.size(); ++i) {
        if (!m_changed[i]) continue;
        const int type = d->columns.at(i).adoType;
        QVariant mine, held;
        // Both sides are converted first, so the text "5" set on a whole-number field that holds 5
        // counts as unchanged. A value that cannot be converted stays marked, and Update then
        // reports it.
        if (!convertForField(m_buffer[i], type, &mine) || !convertForField(row.value(i), type, &held)) continue;
        // Only the same value in the same form is left out: a text differing in case, a number of
        // another type or a Null against an empty text is written.
        const bool noneMine = !mine.isValid() || mine.isNull(), noneHeld = !held.isValid() || held.isNull();
        if (noneMine != noneHeld) continue;
        if (noneMine || (mine.typeId() == held.typeId() && mine == held)) m_changed[i] = false;
    }
}

// Key fields alone decide when there are any, so two reads of one row match even if its other
// values differ.
bool Recordset::sameRow(const QVector<QVariant>& a, const QVector<QVariant>& b) const {
    if (d->keyFields.isEmpty()) return a == b;
    for (int i : d->keyFields)
        if (a[i] != b[i]) return false;
    return true;
}

// Describes one row by its values as read. In SQL a comparison with Null by = never holds, so Null
// takes IS NULL and binds nothing. next is advanced only for bound values: keys 7 and Null use one
// placeholder and one parameter. Gives false when there is no column to tell the row by.
bool Recordset::keyCondition(const QVector<QVariant>& original, QString* where, QVariantList* params,
                             int* next) const {
    DbDriver& drv = *d->driver;
    QStringList parts;
    QVector<int> fields = d->keyFields;
    if (fields.isEmpty()) {
        // No key: the row is the one whose every value is as read.
        for (int i = 0; i < d->columns.size(); ++i)
            if (d->columns.at(i).baseTable == d->writeTable &&
                d->columns.at(i).adoType != FieldType::LongVarBinary)
                fields << i;
    }
    for (int i : fields) {
        const QString col = drv.quoteName(d->columns.at(i).baseColumn);
        const QVariant& v = original[i];
        if (!v.isValid() || v.isNull()) {
            parts << col + QStringLiteral(" IS NULL");
        } else {
            parts << col + QStringLiteral(" = ") + drv.placeholder((*next)++);
            *params << v;
        }
    }
    if (parts.isEmpty()) return false;
    *where = parts.join(QStringLiteral(" AND "));
    return true;
}

// The row is looked up by the values held in the store, not those in the buffer, so an edit that
// changes a key field still finds the old row.
bool Recordset::updateRow(QVector<QVariant>& values) {
    DbDriver& drv = *d->driver;
    const RowRef row = d->row(m_pos);
    if (!row) return writeFailed(d->lastFetchError);
    // The row as stored after the write: an engine that stores values as bound keeps them in the form
    // a read gives; any other gives the row back from the update.
    const bool returning = m_readBackUpdates && !drv.storesAsBound();
    // Which fields go in and which key values are Null: one text of the statement for each, kept with
    // what is known of the statement, so that a row saved again and again does not build it anew.
    QVarLengthArray<char, 160> plan;
    // Filled in the order in which the placeholders are numbered: the changed values first, then
    // the key values that are not Null.
    QVariantList params;
    for (int i = 0; i < values.size(); ++i) {
        if (!m_changed[i]) {
            plan.append('0');
            continue;
        }
        // A changed value that has no column of the table to go to would be lost: refused.
        if (d->columns.at(i).baseTable != d->writeTable)
            return writeFailed(QStringLiteral("字段“%1”不能更新").arg(d->columns.at(i).name));
        if (m_readBackUpdates && !returning) drv.toReadForm(&values[i]);
        plan.append('1');
        params << values[i];
    }
    // No field is marked changed, so the save succeeds without a statement.
    if (params.isEmpty()) return true;
    QVector<int> keys = d->keyFields;
    if (keys.isEmpty()) {
        // No key: the row is the one whose every value is as read.
        for (int i = 0; i < d->columns.size(); ++i)
            if (d->columns.at(i).baseTable == d->writeTable &&
                d->columns.at(i).adoType != FieldType::LongVarBinary)
                keys << i;
    }
    if (keys.isEmpty()) return writeFailed(QStringLiteral("该记录集不能更新：找不到行的键"));
    for (int i : keys) {
        const QVariant v = row.value(i);
        const bool none = !v.isValid() || v.isNull();
        plan.append(none ? 'n' : 'v');
        if (!none) params << v;
    }
    // The plan is now complete: a mark for each column, one for each key field, and one for the
    // returned row. Three columns with the second changed, one key that is not Null and nothing
    // returned give 010v-.
    plan.append(returning ? 'r' : '-');
    QVector<int> back;
    QStringList backColumns;
    if (returning)
        for (int i = 0; i < d->columns.size(); ++i)
            if (d->columns.at(i).baseTable == d->writeTable) {
                back << i;
                backColumns << drv.quoteName(d->columns.at(i).baseColumn);
            }
    QHash<QByteArray, QString>& kept = d->shape->updates;
    // Only a view of the characters in plan, good for the lookup; the entry inserted below gets a
    // copy that outlives this call.
    const QByteArray key = QByteArray::fromRawData(plan.constData(), plan.size());
    auto it = kept.constFind(key);
    if (it == kept.constEnd()) {
        QStringList sets, parts;
        int next = 1;
        for (int i = 0; i < values.size(); ++i)
            if (m_changed[i])
                sets << drv.quoteName(d->columns.at(i).baseColumn) + QStringLiteral(" = ") + drv.placeholder(next++);
        // The key marks follow the column marks in plan, hence the offset. Placeholder numbers run
        // on from the SET part.
        for (int k = 0; k < keys.size(); ++k) {
            const QString col = drv.quoteName(d->columns.at(keys[k]).baseColumn);
            parts << (plan[values.size() + k] == 'n' ? col + QStringLiteral(" IS NULL")
                                                     : col + QStringLiteral(" = ") + drv.placeholder(next++));
        }
        QString sql = QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                          .arg(drv.quoteName(d->writeTable), sets.join(QStringLiteral(", ")),
                               parts.join(QStringLiteral(" AND ")));
        if (returning) sql += QStringLiteral(" RETURNING ") + backColumns.join(QStringLiteral(", "));
        it = kept.insert(QByteArray(plan.constData(), plan.size()), sql);
    }
    QueryResult r;
    if (!runRowStatement(*it, params, &r)) return false;
    if (returning && r.rows.size() == 1)
        for (int k = 0; k < back.size(); ++k)
            values[back[k]] = r.rows[0][k];
    return true;
}

// A statement that ran but touched no row and returned none counts as a failed save, since the row
// it describes is no longer there as read. A caller that needs no rows back leaves result null.
bool Recordset::runRowStatement(const QString& sql, const QVariantList& params, QueryResult* result) {
    QueryResult own;
    QueryResult& r = result ? *result : own;
    QString err;
    if (!d->driver->exec(sql, params, &r, &err, d->timeout)) return writeFailed(err);
    if (r.rowsAffected == 0 && r.rows.isEmpty())
        return writeFailed(QStringLiteral("找不到要更新的行，该行可能已被删除或被其他用户修改。"));
    return true;
}

// The row goes one of three ways: gathered for later, executed as it is, or executed and read back
// into values, which is how defaults made by the table reach the store.
bool Recordset::insertRow(QVector<QVariant>& values) {
    DbDriver& drv = *d->driver;
    // Which fields go in: one text of the statement for each. Looked up without a copy of its own.
    QVarLengthArray<char, 64> shapeChars(values.size(), '0');
    // A view of shapeChars, so the marks set in the loop below show through it; it is complete
    // only after that loop.
    const QByteArray shape = QByteArray::fromRawData(shapeChars.constData(), shapeChars.size());
    bool asGiven = true; // every field of the table given, none Null
    int given = 0;
    for (int i = 0; i < values.size(); ++i) {
        if (d->columns.at(i).baseTable != d->writeTable) {
            // A value for a field outside the written table would be lost, so it is refused; an
            // empty one is let pass.
            if (m_changed[i] && values[i].isValid())
                return writeFailed(QStringLiteral("字段“%1”不能更新").arg(d->columns.at(i).name));
            continue;
        }
        if (!m_changed[i]) {
            asGiven = false;
            continue;
        }
        shapeChars[i] = '1';
        ++given;
        if (isNone(values[i])) asGiven = false;
    }
    // Stored as bound: the row keeps the values in the form a read gives them and is not read back.
    const bool asBound = asGiven && drv.storesAsBound();
    if (asBound)
        for (int i = 0; i < values.size(); ++i)
            if (shapeChars[i] == '1') drv.toReadForm(&values[i]);
    // Every field given: the values are the parameters as they stand.
    QVariantList params;
    if (given < values.size()) {
        params.reserve(given);
        for (int i = 0; i < values.size(); ++i)
            if (shapeChars[i] == '1') params << values[i];
    }
    // Refers to values itself when all of them are bound, which saves copying the list. Its order
    // is that of the plan's fields.
    const QVariantList& bound = given < values.size() ? params : values;
    auto plan = d->inserts.find(shape);
    if (plan == d->inserts.end()) {
        QStringList cols, marks, back;
        RecordsetData::InsertPlan p;
        for (int i = 0; i < values.size(); ++i) {
            if (d->columns.at(i).baseTable != d->writeTable) continue;
            back << drv.quoteName(d->columns.at(i).baseColumn);
            p.backFields << i;
            if (shape[i] != '1') continue;
            cols << drv.quoteName(d->columns.at(i).baseColumn);
            // Placeholders count up from 1 in the order of p.fields, matching the order of the
            // bound values.
            marks << drv.placeholder(int(marks.size()) + 1);
            p.fields << i;
        }
        // With no field given there are no columns to list, and the row is made from defaults
        // alone.
        p.sql = cols.isEmpty()
                    ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(drv.quoteName(d->writeTable))
                    : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                          .arg(drv.quoteName(d->writeTable), cols.join(QStringLiteral(", ")),
                               marks.join(QStringLiteral(", ")));
        // The row as the table made it, defaults included.
        p.back = back.join(QStringLiteral(", "));
        p.given = int(cols.size());
        plan = d->inserts.insert(QByteArray(shape.constData(), shape.size()), p);
    }
    // A gathered row already counts as saved here; an error of the engine shows only in
    // FlushAdded. A row without given fields is not gathered, because FlushAdded divides by their
    // number.
    if (m_gather && (asBound || m_noReadBack) && plan->given > 0) {
        m_gathered.emplace_back(plan.key(), bound);
        return true;
    }
    QueryResult r;
    QString err;
    if (asBound || m_noReadBack) return drv.exec(plan->sql, bound, &r, &err, d->timeout) || writeFailed(err);
    if (!drv.insertReturning(d->writeTable, plan->sql, plan->back, bound, &r, &err, d->timeout))
        return writeFailed(err);
    if (r.rows.size() == 1)
        for (int k = 0; k < plan->backFields.size(); ++k)
            values[plan->backFields[k]] = r.rows[0][k];
    return true;
}

// While a row is being added this only drops it. Otherwise unsaved changes are discarded and the
// stored row is deleted, at the engine first if there is a driver, so that a failure there leaves
// the row visible.
bool Recordset::Delete() {
    ensureOpen();
    m_lastError.clear();
    if (m_edit == EditMode::Add) {
        CancelUpdate();
        return true;
    }
    CancelUpdate();
    ensureCurrent();
    if (d->driver) {
        if (d->writeTable.isEmpty()) return writeFailed(QStringLiteral("该记录集不能更新：它不来自一张表"));
        QString where;
        QVariantList params;
        int next = 1;
        if (!keyCondition(currentRow().values(), &where, &params, &next))
            return writeFailed(QStringLiteral("该记录集不能更新：找不到行的键"));
        if (!runRowStatement(
                QStringLiteral("DELETE FROM %1 WHERE %2").arg(d->driver->quoteName(d->writeTable), where),
                params))
            return false;
    }
    // The row is only marked, so the logical indexes of the others stay valid, and clones pass
    // over it too because the marks are shared.
    d->deleted.insert(m_pos);
    return true;
}

// Saved changes and deletions show in both, as the store is the same. The clone starts on the
// first row, with no edit open.
RecordsetPtr Recordset::Clone() const {
    ensureOpen();
    return std::make_shared<Recordset>(d);
}

void Recordset::Detach() {
    ensureOpen();
    QString err;
    // All rows have to be in memory before the driver goes, as nothing can be read afterwards. A
    // failure raises with the driver still in place. Clones share the store and are detached along
    // with this one.
    if (!d->loadAll(&err)) raise(vb::ErrNo::DbFailure, err);
    d->driver.reset();
}

bool Recordset::IsDetached() const {
    return !d->driver;
}
bool Recordset::IsOpen() const {
    return m_open;
}
bool Recordset::FlushAdded() {
    std::vector<std::pair<QByteArray, QVariantList>> rows;
    // Taken out of the queue at once, so a second call does not send these rows again, even after
    // a failure. A driver is needed, so this has to come before Detach.
    rows.swap(m_gathered);
    DbDriver& drv = *d->driver;
    // Runs of rows of one shape, as many rows a statement as stay under both engines' limits of
    // bound values.
    constexpr int kMaxValues = 30000, kMaxRows = 1000;
    for (size_t from = 0; from < rows.size();) {
        const RecordsetData::InsertPlan& plan = d->inserts[rows[from].first];
        // With 12 values a row, 30000 / 12 = 2500 is cut to 1000 rows a statement; with 40 it is
        // 750. At least one row is always sent, or the loop would not advance.
        const size_t perStatement = size_t(std::max(1, std::min(kMaxRows, kMaxValues / plan.given)));
        // A run takes in only neighbours of the same shape, so the rows go out in the order in
        // which they were added.
        size_t to = from;
        while (to < rows.size() && to - from < perStatement && rows[to].first == rows[from].first) ++to;
        // A column Null in every row of the run and without a default is left out: it is stored Null
        // all the same, and the server parses and plans a value less per row (most of a line's fields
        // are Null).
        std::vector<int> kept;
        kept.reserve(size_t(plan.given));
        for (int c = 0; c < plan.given; ++c) {
            // A column that may have a default is always kept: leaving it out would store the
            // default where Null was given.
            bool keep = !d->columns.at(plan.fields.value(c)).noDefault;
            for (size_t k = from; !keep && k < to; ++k)
                keep = !isNone(rows[k].second.at(c));
            if (keep) kept.push_back(c);
        }
        // An insert needs a column, so when all were left out the first comes back, with its
        // Nulls.
        if (kept.empty()) kept.push_back(0);
        QStringList cols;
        for (int c : kept)
            cols << d->columns.at(plan.fields.value(c)).baseColumn;
        // Row after row, each in the order of kept: two rows with columns 0 and 2 kept give four
        // values, the first row's two and then the second's.
        QVariantList params;
        params.reserve(int(to - from) * int(kept.size()));
        for (size_t k = from; k < to; ++k)
            for (int c : kept)
                params << rows[k].second.at(c);
        QString err;
        if (!drv.insertRows(d->writeTable, cols, params, &err, d->timeout)) return writeFailed(err);
        from = to;
    }
    return true;
}

// An open edit and gathered rows are dropped, not written, so Update and FlushAdded have to come
// before it. The store itself stays for any clones.
void Recordset::Close() {
    m_open = false;
    m_gathered.clear();
    CancelUpdate();
}
QString Recordset::Source() const {
    return d->source;
}

QString Recordset::TieBreaker() const {
    return d ? d->tieBreak : QString();
}

QString Recordset::BlockStatement() const {
    return d ? d->blockSql() : QString();
}

QString Recordset::CountStatement() const {
    return d ? d->countSql() : QString();
}

void Recordset::SetEngineCount(int rows) {
    if (d) d->knowTotal(rows);
}

// Held to at least 1. The page size was taken from the block size when the recordset was built and
// does not follow this change.
void Recordset::SetBlockSize(int rows) {
    if (d) d->blockSize = std::max(rows, 1);
}

} // namespace vdb
