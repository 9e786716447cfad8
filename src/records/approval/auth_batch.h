#pragma once
// What the approval actions of one batch share inside the batch's transaction: the approval locks,
// taken once before the first record is read, so that every record is read where it stands under
// them and needs no second read; the history and overview rows written by bound statements over
// the fields of their tables learnt once, their new keys counted on from one read of the largest
// (the locks keep every writer that takes them away). Rows run a hundred at a time at one nesting
// level, their new history and overview rows written together when it ends, or, after a failure,
// each at a level of its own; the keys of a level are given back when it is rolled back.
#include "platform/db/recordset.h"
#include "records/approval/doc_auth.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>

namespace vdb {
class Vollex11Conn;
}

namespace mdlDoc {

// A column of a row to write with its value; an optional column the table lacks is passed over.
struct ColumnValue {
    QString name;
    QVariant value;
    bool optional = true;
};
using ColumnValues = QList<ColumnValue>;
// Sets the values on the record set's current row (an optional one only where it has the field).
void SetValues(vdb::Recordset& row, const ColumnValues& values);

// A row of a record's approval history, as an action reads it.
struct AuthHistoryRow {
    int flowID = 0, stepNo = 0;
    QString stepName, nextAuthMan, authMan, result;
};

class AuthBatch {
public:
    explicit AuthBatch(vdb::Vollex11Conn& conn) : m_conn(conn) {}
    AuthBatch(const AuthBatch&) = delete;
    AuthBatch& operator=(const AuthBatch&) = delete;

    vdb::Vollex11Conn& Conn() const { return m_conn; }
    // Takes the locks and reads the next keys the first time; raises a failure. Inside the batch's
    // transaction only.
    void Prepare();
    // Reads the approval history and overview rows of these records of the kind at once, under the
    // locks, so that their actions find them without a read each.
    void Preload(int kind, const QList<int>& recordIDs);
    // Reads the records of the table (a name from configuration) at once, the fields an action reads
    // and writes, so that their actions find them without a read each (handed out once, like the
    // history). Raises a failure.
    void PreloadRecords(const QString& table, const QList<int>& recordIDs);
    // The record's history, oldest first: as read ahead, or read now where it was not, or where an
    // action of the batch may have written to it since (it is handed out once). Raises a failure.
    QList<AuthHistoryRow> History(int kind, int recordID);
    // The record of the table (a name from configuration) as it stands under the locks: with
    // `whole`, every field; else the fields an action reads and writes. Raises a failure.
    vdb::RecordsetPtr Record(const QString& table, int recordID, bool whole);
    // The record's columns of the table (a name from configuration) written by a bound statement,
    // those it lacks passed over; raises a failure, and when the row is gone.
    void UpdateRecord(const QString& table, int recordID, const ColumnValues& values);
    // A new history row with the next key; raises a failure.
    void AddHistory(const ColumnValues& values);
    // The record's overview row of the flow: the first one rewritten with the values, else a new one
    // with the next key, started now; raises a failure.
    void PutOverview(int objID, int kind, int flowID, const ColumnValues& values);

    // Around one row's level: the keys it takes are given back when the level was rolled back.
    void RowBegins();
    void RowUndone();
    // The row's action is about to write (or wrote through the batch): a refusal after it cannot be
    // left standing at a level shared with other rows.
    void Writes() { m_rowWrote = true; }
    bool RowWrote() const { return m_rowWrote; }

    // Around the level of a hundred rows: their new history and overview rows are written together
    // when it ends
    // (false when that failed: the level must be rolled back); rolled back, its keys are given back,
    // and the submissions confirmed in it are not asked again when its rows go one by one.
    void ChunkBegins();
    bool ChunkEnds();
    void ChunkUndone();
    // The history rows held for the chunk written now; raises a failure.
    void FlushHistory();
    // A submission's question answered yes in a chunk since rolled back: taken (true) once.
    bool TakeConfirmed(int kind, int recordID);
    void Confirmed(int kind, int recordID);
    // After a failed row: true when writers that went around the locks took keys this batch counted
    // on; the keys then follow theirs, and the row is worth another try.
    bool KeysTakenByOthers();

private:
    // How a list of columns is written to a table: each value's place among the columns written (-1:
    // passed over) with the fields' types, and the statements.
    struct Plan {
        QVector<int> places;
        QVector<int> types;
        QString insert, update;
    };
    // A table written by bound statements: its fields (names and types) learnt once per batch.
    struct Table {
        QString name;
        vdb::RecordsetPtr fields;
        QHash<QString, Plan> plans; // by the names of the values
        QStringList lastNames;      // the names of the plan used last, found again without a key
        const Plan* last = nullptr;
        // New rows held: one statement text (the single row's), their values one after another.
        QString heldInsert = {};
        int heldColumns = 0;
        QVariantList held = {};
    };
    // The rows held for the table written by one statement; raises a failure.
    void flush(Table& table);
    // The plan of the values' columns; raises for a column that is not optional and missing.
    const Plan& planOf(Table& table, const ColumnValues& values);
    // The values in the form the fields keep them, in the plan's order; raises for a value its field
    // cannot hold.
    QVariantList bound(const Table& table, const Plan& plan, const ColumnValues& values) const;
    void insert(Table& table, int id, const ColumnValues& values);
    static qint64 recordKey(int kind, int recordID) { return (qint64(kind) << 32) | quint32(recordID); }
    vdb::Vollex11Conn& m_conn;
    bool m_prepared = false;
    // Read ahead, by record; taken by the record's first action.
    QHash<qint64, QList<AuthHistoryRow>> m_histories;
    QHash<qint64, QHash<int, int>> m_overviews; // flow → the first overview row's ID
    struct RecordReads {
        QString all;  // every field
        QString used; // the fields an action reads and writes
    };
    QHash<QString, RecordReads> m_recordReads; // by the table's name as given
    // The statement text reading the used fields of a table; empty when the table has no ID.
    const QString& usedRead(const QString& table);
    QHash<QString, QHash<int, vdb::RecordsetPtr>> m_readRecords; // read ahead, by table and ID
    Table m_history, m_overview;
    QHash<QString, Table> m_records; // the records' tables, by name as given
    int m_nextHistory = 1, m_nextOverview = 1;
    int m_rowHistory = 1, m_rowOverview = 1;
    int m_chunkHistory = 1, m_chunkOverview = 1;
    bool m_rowWrote = false;
    // New history and overview rows are held while a chunk is open.
    bool m_hold = false;
    QHash<qint64, int> m_confirmed, m_answered; // submissions asked, by record: how many times
};

// SaveAuthInfoOneEx as one row of a batch, at the nesting level the caller opened for the row (which
// it rolls back when the outcome is not Recorded); no approvers chosen for the next step.
AuthOutcome SaveAuthInfoInBatch(AuthBatch& batch, const QString& caption, int flowID, int kind,
                                const QString& tableName, int recordID, const QString& result,
                                const QString& note, const AuthSeen& seen);

namespace detail {
// AddEditOAAuth; with a batch, the row goes through it and no level of its own is opened.
bool AddEditOAAuthIn(AuthBatch* batch, vdb::Recordset& record, const QString& caption, int kind, int flowID,
                     const QString& authEdManList);
} // namespace detail

} // namespace mdlDoc
