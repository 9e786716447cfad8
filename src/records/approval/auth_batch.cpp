/*
 * Writes the approval history, the approval overview and the record changes of many actions with
 * few statements. Prepare locks the keys of the two approval tables and from then on IDs are
 * counted in memory. Preload and PreloadRecords read ahead into caches whose entries are handed
 * out once, so a later action on the same record reads the tables again. Between ChunkBegins and
 * ChunkEnds new approval rows are held and sent together, while updates go out at once. When
 * ChunkEnds returns false, the chunk's writes have to be undone and ChunkUndone called before the
 * rows are repeated singly.
 */
#include "records/approval/auth_batch.h"
#include "data/record_ids.h"
#include "platform/db/db_values.h"
#include "platform/db/vollex11_conn.h"
#include "platform/vb/vb_error.h"
#include "records/approval/approval_support.h"

#include <QSet>
#include <algorithm>
#include <utility>

namespace mdlDoc {

namespace {
const QString kHistory = QStringLiteral("OA_AuthStep");
const QString kOverview = QStringLiteral("OA_FlowAuthList");

// A value in the form a field of that type keeps it, as a record set would write it; false when it
// cannot be.
bool storable(const QVariant& in, int type, QVariant* out) {
    if (!in.isValid() || in.isNull()) {
        *out = QVariant();
        return true;
    }
    // Only date fields need converting here; a value for another type is passed on unchanged,
    // without a check that it fits.
    if (!vdb::FieldType::IsDate(type) || in.typeId() == QMetaType::QDateTime) {
        *out = in;
        return true;
    }
    // A date alone becomes midnight of that day: 2024-03-05 is kept as 2024-03-05 00:00:00.
    if (in.typeId() == QMetaType::QDate) {
        *out = QDateTime(in.toDate(), QTime(0, 0));
        return true;
    }
    const QString text = in.toString().trimmed();
    *out = text.isEmpty() ? QVariant() : vdb::DateFromText(text);
    // Blank text counts as no value and succeeds with null; text that cannot be read as a date is
    // the one case that fails.
    return text.isEmpty() || out->isValid();
}
} // namespace

// Only values marked optional are passed over when the record lacks the column; planOf applies the
// same rule to the statements it builds.
void SetValues(vdb::Recordset& row, const ColumnValues& values) {
    for (const ColumnValue& v : values)
        if (v.optional)
            detail::SetIfPresent(row, v.name, v.value);
        else
            row.SetValue(v.name, v.value);
}

void AuthBatch::Prepare() {
    // The flag is set at the very end, so a call that raised half-way is done in full the next
    // time.
    if (m_prepared) return;
    // In the order every single action takes them.
    if (!m_conn.LockForNewID(kHistory) || !m_conn.LockForNewID(kOverview)) vdb::RaiseDbError(m_conn);
    // Read only after both locks are held; a number read earlier could be given to another user's
    // row before this batch inserts its own.
    m_nextHistory = mdlIndex::GetNewID(m_conn, kHistory);
    m_nextOverview = mdlIndex::GetNewID(m_conn, kOverview);
    // The condition matches no row: these record sets are opened for their field names and types,
    // which planOf looks up.
    m_history = {
        kHistory, m_conn.OpenOrRaise(QStringLiteral("Select * From OA_AuthStep Where 1=-1")), {}, {}};
    m_overview = {
        kOverview, m_conn.OpenOrRaise(QStringLiteral("Select * From OA_FlowAuthList Where 1=-1")), {}, {}};
    m_rowHistory = m_nextHistory;
    m_rowOverview = m_nextOverview;
    m_prepared = true;
}

namespace {
constexpr int kReadAhead = 100; // records per read ahead: one statement text whatever the batch's size

// "?, ?, …" for the chunk's records, the last one repeated to the full count.
QVariantList chunkOf(const QList<int>& ids, int from, QString* marks) {
    static const QString all = QStringLiteral("?, ").repeated(kReadAhead - 1) + QLatin1Char('?');
    *marks = all;
    // With 250 ids and from = 200, the places take ids 200 to 249 and then the last one 50 times
    // more. A repeated id in an In list brings no extra rows. The list of ids must not be empty.
    QVariantList bound;
    bound.reserve(kReadAhead);
    for (int i = 0; i < kReadAhead; ++i)
        bound << ids[std::min<qsizetype>(from + i, ids.size() - 1)];
    return bound;
}
} // namespace

void AuthBatch::Preload(int kind, const QList<int>& recordIDs) {
    Prepare();
    QList<int> ids;
    QSet<int> listed;
    // Records already read and not yet used are left out, and so are repeats within the list, so
    // that each id is asked for once.
    for (int id : recordIDs)
        if (!m_histories.contains(recordKey(kind, id)) && !listed.contains(id)) {
            listed.insert(id);
            ids << id;
        }
    for (qsizetype from = 0; from < ids.size(); from += kReadAhead) {
        QString marks;
        // The kind comes first because DBID=? stands before the In list in both statements.
        const QVariantList bound = QVariantList{kind} + chunkOf(ids, int(from), &marks);
        vdb::RowsRead history, overview;
        // Put in order here: an order in the statement leads the engine to walk every row of the kind.
        if (!m_conn.ReadRows(QStringLiteral("Select ObjID, FlowID, StepNo, StepName, NextAuthMan, AuthMan, "
                                            "AuthResult, ID From OA_AuthStep Where DBID=? And ObjID In (%1)")
                                 .arg(marks),
                             bound, &history) ||
            !m_conn.ReadRows(
                QStringLiteral("Select ObjID, FlowID, ID From OA_FlowAuthList Where DBID=? And ObjID In (%1)")
                    .arg(marks),
                bound, &overview))
            vdb::RaiseDbError(m_conn);
        for (qsizetype i = from; i < std::min(from + kReadAhead, ids.size()); ++i) {
            // An empty entry is made even for a record without rows. It marks the record as read,
            // so History and PutOverview need no statement to find that there is nothing.
            m_histories.insert(recordKey(kind, ids[i]), {});
            m_overviews.insert(recordKey(kind, ids[i]), {});
        }
        // History promises the rows in ID order, as its own statement gives them; r[7] is the ID,
        // read for this sort only.
        std::sort(history.rows.begin(), history.rows.end(),
                  [](const QVector<QVariant>& a, const QVector<QVariant>& b) {
                      return a[7].toInt() < b[7].toInt();
                  });
        for (const QVector<QVariant>& r : history.rows)
            m_histories[recordKey(kind, r[0].toInt())]
                << AuthHistoryRow{r[1].toInt(),    r[2].toInt(),    r[3].toString(),
                                  r[4].toString(), r[5].toString(), r[6].toString()};
        for (const QVector<QVariant>& r : overview.rows) {
            QHash<int, int>& flows = m_overviews[recordKey(kind, r[0].toInt())];
            const int flow = r[1].toInt(), id = r[2].toInt();
            // Keeps the smallest ID of each flow, the same choice PutOverview makes when it reads
            // for itself: of the rows 12 and 9 of one flow, 9 stays.
            if (!flows.contains(flow) || id < flows.value(flow)) flows.insert(flow, id);
        }
    }
}

QList<AuthHistoryRow> AuthBatch::History(int kind, int recordID) {
    const auto known = m_histories.constFind(recordKey(kind, recordID));
    // The entry is removed as it is handed out, since the action that asks may add a row of its
    // own. A second call for the record therefore goes to the table.
    if (known != m_histories.constEnd()) {
        QList<AuthHistoryRow> rows = *known;
        m_histories.erase(known);
        return rows;
    }
    FlushHistory(); // rows held for the chunk are part of what is read
    QList<AuthHistoryRow> rows;
    vdb::RowsRead read;
    if (!m_conn.ReadRows(
            QStringLiteral(
                "Select FlowID, StepNo, StepName, NextAuthMan, AuthMan, AuthResult From OA_AuthStep "
                "Where ObjID=? And DBID=? Order By ID"),
            {recordID, kind}, &read))
        vdb::RaiseDbError(m_conn);
    rows.reserve(read.rows.size());
    for (const QVector<QVariant>& r : read.rows)
        rows << AuthHistoryRow{r[0].toInt(),    r[1].toInt(),    r[2].toString(),
                               r[3].toString(), r[4].toString(), r[5].toString()};
    return rows;
}

// Returns the statement reading one record with just the columns the actions use, and keeps the
// one for all columns beside it. A name that PlainName refuses leaves reads.all empty, so it is
// checked again at the next call. The text built for reads.used relies on that check having
// passed.
const QString& AuthBatch::usedRead(const QString& table) {
    // The reads of a table are made once per batch; the name is checked when they are made.
    RecordReads& reads = m_recordReads[table];
    if (reads.all.isEmpty())
        reads.all =
            QStringLiteral("Select * From ") + detail::PlainName(table) + QStringLiteral(" Where ID=?");
    if (reads.used.isEmpty()) {
        // What the actions read of the record, write back, and show in the overview.
        static const char* const used[] = {
            "ID",       "Code",        "BillCode",      "Name",       "Title",      "BillMan", "BillDate",
            "FlowID",   "AuthStepNo",  "AuthStepName",  "AuthStatus", "AuthResult", "AuthMan", "AuthTime",
            "AuthNote", "NextAuthMan", "AuthEdManList", "FlowSDate",  "FlowEDate"};
        vdb::RecordsetPtr fields =
            m_conn.OpenOrRaise(QStringLiteral("Select * From ") + table + QStringLiteral(" Where 1=-1"));
        QStringList columns;
        for (const char* u : used)
            if (const int at = fields->FieldIndex(QLatin1String(u)); at >= 0)
                columns << fields->FieldAt(at).Name;
        // Without an ID column the two statements are the same text, which PreloadRecords takes as
        // the sign not to read ahead.
        reads.used = columns.contains(QLatin1String("ID"), Qt::CaseInsensitive)
                         ? QStringLiteral("Select ") + columns.join(QStringLiteral(", ")) +
                               QStringLiteral(" From ") + table + QStringLiteral(" Where ID=?")
                         : reads.all;
    }
    return reads.used;
}

void AuthBatch::PreloadRecords(const QString& table, const QList<int>& recordIDs) {
    Prepare();
    const QString one = usedRead(table);
    if (one == m_recordReads[table].all) return; // a table without its ID: read row by row
    QHash<int, vdb::RecordsetPtr>& known = m_readRecords[table];
    QList<int> ids;
    QSet<int> listed;
    for (int id : recordIDs)
        if (!known.contains(id) && !listed.contains(id)) {
            listed.insert(id);
            ids << id;
        }
    // Cuts "=?" off the end, so "… Where ID=?" becomes "… Where ID", to which the In list is
    // added. This depends on usedRead ending its statement that way.
    const QString head = one.left(one.size() - QStringLiteral("=?").size());
    for (qsizetype from = 0; from < ids.size(); from += kReadAhead) {
        QString marks;
        const QVariantList bound = chunkOf(ids, int(from), &marks);
        // A chunk is fewer rows than a block of the record set: all of them come with its one read, and
        // the batch's writes meanwhile send nothing more through it.
        static_assert(kReadAhead < 300);
        vdb::RecordsetPtr rows = m_conn.OpenOrRaise(head + QStringLiteral(" In (%1)").arg(marks), bound, 300);
        for (rows->MoveFirst(); !rows->EOF_(); rows->MoveNext()) {
            // Each record gets a clone placed on its own row, so Record can return it without any
            // search. An id with no row gets no entry and is read singly later.
            vdb::RecordsetPtr row = rows->Clone();
            row->SetAbsolutePosition(rows->AbsolutePosition());
            known.insert(rows->Value(QStringLiteral("ID")).toInt(), row);
        }
    }
}

vdb::RecordsetPtr AuthBatch::Record(const QString& table, int recordID, bool whole) {
    const QString& used = usedRead(table);
    // A record read ahead is handed out once: a second action on it reads what the first wrote.
    vdb::RecordsetPtr ahead;
    // take comes before the test of whole on purpose: a whole read drops the copy read ahead too,
    // which would otherwise reach a later action with values from before this one's writes.
    if (auto t = m_readRecords.find(table); t != m_readRecords.end()) ahead = t->take(recordID);
    if (whole) return m_conn.OpenOrRaise(m_recordReads[table].all, {recordID});
    if (ahead) return ahead;
    return m_conn.OpenOrRaise(used, {recordID});
}

// Finds or builds the statements for a list of column names. places gives each value its position
// among the bound ones, or -1 when it is left out. The reference points into table.plans, so use
// it before planOf runs again for the same table.
const AuthBatch::Plan& AuthBatch::planOf(Table& table, const ColumnValues& values) {
    // Row after row the same names come: compared with the last ones before any key is made.
    if (table.last && table.lastNames.size() == values.size() &&
        std::equal(values.cbegin(), values.cend(), table.lastNames.cbegin(),
                   [](const ColumnValue& v, const QString& name) { return v.name == name; }))
        return *table.last;
    QString key;
    // Cleared before the names are replaced: if a missing column raises below, the next call must
    // not match the new names with the old plan.
    table.last = nullptr;
    table.lastNames.clear();
    for (const ColumnValue& v : values) {
        // The separator keeps lists apart that would join to the same text, such as "AB", "C" and
        // "A", "BC".
        key += v.name + QChar(0x1f);
        table.lastNames << v.name;
    }
    if (auto it = table.plans.constFind(key); it != table.plans.constEnd()) return *(table.last = &*it);
    Plan plan;
    QStringList columns;
    for (const ColumnValue& v : values) {
        const int field = table.fields->FieldIndex(v.name);
        if (field < 0) {
            if (!v.optional)
                vb::Err().Raise(vb::ErrNo::ItemNotFound,
                                QStringLiteral("在对应所需名称或序数的集合中，未找到项目。(%1)").arg(v.name));
            plan.places << -1;
            continue;
        }
        const vdb::FieldInfo info = table.fields->FieldAt(field);
        // A column named twice takes the last value, as a field set twice does.
        int at = int(columns.indexOf(info.Name));
        if (at < 0) {
            at = int(columns.size());
            columns << info.Name;
            plan.types << info.Type;
        }
        // For the names AuthMan, an optional one the table lacks, and AuthMan again, places
        // becomes 0, -1, 0 and the statement has a single column.
        plan.places << at;
    }
    plan.insert = QStringLiteral("Insert Into %1 (ID, %2) Values (?%3)")
                      .arg(table.name, columns.join(QStringLiteral(", ")),
                           QStringLiteral(", ?").repeated(columns.size()));
    // Gives "Update T Set A=?, B=? Where ID=?" for two columns. With no column left the text is
    // empty, and callers then skip the update.
    plan.update = columns.isEmpty() ? QString()
                                    : QStringLiteral("Update %1 Set %2=? Where ID=?")
                                          .arg(table.name, columns.join(QStringLiteral("=?, ")));
    return *(table.last = &*table.plans.insert(key, plan));
}

// Puts the values in the order of the plan's marks, without the ID: an insert adds it in front, an
// update at the end. Of two values for one place the later overwrites the earlier.
QVariantList AuthBatch::bound(const Table& table, const Plan& plan, const ColumnValues& values) const {
    QVariantList out(plan.types.size());
    for (int i = 0; i < values.size(); ++i) {
        const int at = plan.places[i];
        if (at < 0) continue;
        if (!storable(values[i].value, plan.types[at], &out[at]))
            vb::Err().Raise(vb::ErrNo::DbFailure,
                            QStringLiteral("%1 字段“%2”的值“%3”类型不符")
                                .arg(table.name, values[i].name, values[i].value.toString()));
    }
    return out;
}

void AuthBatch::insert(Table& table, int id, const ColumnValues& values) {
    m_rowWrote = true;
    const Plan& plan = planOf(table, values);
    if (m_hold && (&table == &m_history || &table == &m_overview)) {
        // Rows sent together share one column list, so a row with other columns first sends those
        // already held. The extra column counted is the ID.
        if (plan.insert != table.heldInsert) {
            flush(table);
            table.heldInsert = plan.insert;
            table.heldColumns = int(plan.types.size()) + 1;
        }
        table.held << id << bound(table, plan, values);
        return;
    }
    if (!m_conn.ExecuteP(plan.insert, QVariantList{id} + bound(table, plan, values)))
        vb::Err().Raise(vb::ErrNo::DbFailure, table.name + QLatin1Char(' ') + m_conn.LastError());
}

void AuthBatch::flush(Table& table) {
    if (table.held.isEmpty()) return;
    const qsizetype rows = table.held.size() / table.heldColumns;
    // The single row's statement with as many rows of marks.
    const QString& one = table.heldInsert;
    // The offset 8 stops at the opening bracket, so marks is "(?, ?, ?)" for a row of three
    // values. With 12 values held at 4 a row, rows is 3 and the group is added twice more.
    const QString marks = one.mid(one.lastIndexOf(QLatin1String(" Values (")) + 8);
    QString sql;
    sql.reserve(one.size() + (marks.size() + 2) * (rows - 1));
    sql += one;
    for (qsizetype i = 1; i < rows; ++i)
        sql += QStringLiteral(", ") + marks;
    // The list is emptied before the statement runs, so rows that failed are not sent again by a
    // later flush.
    const QVariantList values = std::exchange(table.held, {});
    if (!m_conn.ExecuteP(sql, values))
        vb::Err().Raise(vb::ErrNo::DbFailure, table.name + QLatin1Char(' ') + m_conn.LastError());
}

void AuthBatch::FlushHistory() { flush(m_history); }

void AuthBatch::UpdateRecord(const QString& table, int recordID, const ColumnValues& values) {
    m_rowWrote = true;
    Table& t = m_records[table];
    if (!t.fields) {
        t.fields = m_conn.OpenOrRaise(QStringLiteral("Select * From ") + detail::PlainName(table) +
                                      QStringLiteral(" Where 1=-1"));
        t.name = table;
    }
    const Plan& plan = planOf(t, values);
    if (plan.update.isEmpty()) return;
    if (!m_conn.ExecuteP(plan.update, bound(t, plan, values) << recordID))
        vb::Err().Raise(vb::ErrNo::DbFailure, table + QLatin1Char(' ') + m_conn.LastError());
    // An update that matches no row is no error to the engine; only the count shows that the
    // record has gone.
    if (m_conn.RowsAffected() != 1)
        vb::Err().Raise(vb::ErrNo::DbFailure,
                        QStringLiteral("找不到要更新的行，该行可能已被删除或被其他用户修改。"));
}

void AuthBatch::AddHistory(const ColumnValues& values) {
    Prepare();
    insert(m_history, m_nextHistory, values);
    // Counted on only after insert returned, so a number whose insert raised is used again.
    ++m_nextHistory;
}

void AuthBatch::PutOverview(int objID, int kind, int flowID, const ColumnValues& values) {
    Prepare();
    m_rowWrote = true;
    int id = 0;
    if (const auto known = m_overviews.constFind(recordKey(kind, objID)); known != m_overviews.constEnd()) {
        // value gives 0 for a flow without a row, and 0 then stands for "none" below, leading to
        // an insert.
        id = known->value(flowID);
        m_overviews.erase(known);
    } else {
        flush(m_overview); // rows held for the chunk are part of what is read
        vdb::RowsRead found;
        if (!m_conn.ReadRows(
                QStringLiteral("Select ID From OA_FlowAuthList Where ObjID=? And DBID=? And FlowID=?"),
                {objID, kind, flowID}, &found))
            vdb::RaiseDbError(m_conn);
        // The first row of the record's flow, as a single action finds it.
        for (const QVector<QVariant>& row : found.rows)
            if (id == 0 || row[0].toInt() < id) id = row[0].toInt();
    }
    if (id == 0) {
        ColumnValues fresh{{QStringLiteral("ObjID"), objID, false},
                           {QStringLiteral("DBID"), kind, false},
                           {QStringLiteral("FlowID"), flowID, false},
                           {QStringLiteral("FlowSDate"), detail::Now(), false},
                           // The worklists show the top rows of the overview only.
                           {QStringLiteral("ParentID"), 0, true}};
        // The caller's values come after the defaults, and a column named twice takes the last
        // value, so a FlowSDate in values replaces the current time.
        insert(m_overview, m_nextOverview, fresh + values);
        ++m_nextOverview;
        return;
    }
    const Plan& plan = planOf(m_overview, values);
    if (plan.update.isEmpty()) return;
    if (!m_conn.ExecuteP(plan.update, bound(m_overview, plan, values) << id))
        vb::Err().Raise(vb::ErrNo::DbFailure, kOverview + QLatin1Char(' ') + m_conn.LastError());
    if (m_conn.RowsAffected() != 1)
        vb::Err().Raise(vb::ErrNo::DbFailure,
                        QStringLiteral("找不到要更新的行，该行可能已被删除或被其他用户修改。"));
}

// Marks where the row's numbers start, for RowUndone, and clears m_rowWrote, which the writing
// methods set.
void AuthBatch::RowBegins() {
    m_rowHistory = m_nextHistory;
    m_rowOverview = m_nextOverview;
    m_rowWrote = false;
}

void AuthBatch::ChunkBegins() {
    m_chunkHistory = m_nextHistory;
    m_chunkOverview = m_nextOverview;
    m_hold = true;
    m_history.held.clear();
    m_overview.held.clear();
    m_confirmed.clear();
    m_answered.clear();
}

bool AuthBatch::ChunkEnds() {
    m_hold = false;
    try {
        // The history may already be written when the overview fails, so false means the whole
        // chunk has to be undone, not just the overview.
        flush(m_history);
        flush(m_overview);
        return true;
    } catch (const vb::VbError&) {
        vb::Err().Clear(); // the rows go again one by one, where the failing one is named
        return false;
    }
}

// Both counters return to where the chunk began, so its rows must be gone from the tables first or
// the IDs would repeat. Holding is off, so repeated rows are inserted at once. The confirmations
// given so far move to m_answered, where TakeConfirmed finds them.
void AuthBatch::ChunkUndone() {
    m_hold = false;
    m_history.held.clear();
    m_overview.held.clear();
    m_nextHistory = m_chunkHistory;
    m_nextOverview = m_chunkOverview;
    RowBegins();
    m_answered = std::exchange(m_confirmed, {});
}

void AuthBatch::Confirmed(int kind, int recordID) {
    // Counted rather than just noted, because one record can be confirmed several times in a
    // chunk.
    if (m_hold) ++m_confirmed[recordKey(kind, recordID)];
}

bool AuthBatch::TakeConfirmed(int kind, int recordID) {
    const auto it = m_answered.find(recordKey(kind, recordID));
    if (it == m_answered.end()) return false;
    // Each call uses up one confirmation: after two for a record, the calls give true, true and
    // then false.
    if (--*it == 0) m_answered.erase(it);
    return true;
}

// Lets the row's numbers be given out again, which requires that its inserts have been undone in
// the tables.
void AuthBatch::RowUndone() {
    m_nextHistory = m_rowHistory;
    m_nextOverview = m_rowOverview;
}

bool AuthBatch::KeysTakenByOthers() {
    if (!m_prepared) return false;
    try {
        const int history = mdlIndex::GetNewID(m_conn, kHistory);
        const int overview = mdlIndex::GetNewID(m_conn, kOverview);
        // If the next number here is 105 and the table gives 108, others have added rows and
        // counting goes on from 108. A lower number from the table changes nothing, as the
        // counters never step back here.
        const bool taken = history > m_nextHistory || overview > m_nextOverview;
        m_nextHistory = std::max(m_nextHistory, history);
        m_nextOverview = std::max(m_nextOverview, overview);
        // Moves the row's marks along, so that RowUndone cannot return to numbers now taken.
        RowBegins();
        return taken;
    } catch (const vb::VbError&) {
        // Both numbers are read before either counter changes, so a failed read leaves the
        // counters as they were.
        vb::Err().Clear();
        return false;
    }
}

} // namespace mdlDoc
