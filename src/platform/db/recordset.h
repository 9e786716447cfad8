#pragma once
// A record set as the program's callers know it: fields by name (case-insensitive) and position,
// a current record, moves, paging, finding, and changes written back to the base table by its key.
// Rows are fetched from the engine in blocks as they are reached, so a record set over a large
// table opens on its first page at once.
#include <QString>
#include <QVariant>
#include <QVector>
#include <memory>

namespace vdb {

class RecordsetData;
struct QueryResult;
class RowRef;
class Vollex11Conn;

// ADO field type numbers.
namespace FieldType {
constexpr int SmallInt = 2, Integer = 3, Single = 4, Double = 5, Currency = 6, Date = 7, Boolean = 11,
              Decimal = 14, TinyInt = 16, UnsignedTinyInt = 17, BigInt = 20, Numeric = 131, DBDate = 133,
              DBTime = 134, DBTimeStamp = 135, Char = 129, VarChar = 200, LongVarChar = 201, WChar = 130,
              VarWChar = 202, LongVarWChar = 203, LongVarBinary = 205;
bool IsNumeric(int type);
bool IsDate(int type);
bool IsText(int type);
} // namespace FieldType

struct FieldInfo {
    QString Name; // as the engine names the result column (declared case where known)
    int Type = FieldType::VarWChar;
    QString BaseTable; // the table the column comes from, empty for an expression
    QString BaseColumn;
    bool IsKey = false; // part of the base table's primary key
};

// Edit mode of the current record.
enum class EditMode { None = 0, InProgress = 1, Add = 2 };

class Recordset;
using RecordsetPtr = std::shared_ptr<Recordset>;

class Field {
public:
    Field(Recordset* rs, int index) : m_rs(rs), m_index(index) {}
    QString Name() const;
    int Type() const;
    QVariant Value() const;
    void SetValue(const QVariant& v);
    Field& operator=(const QVariant& v) {
        SetValue(v);
        return *this;
    }
    operator QVariant() const { return Value(); }

private:
    Recordset* m_rs;
    int m_index;
};

class Recordset {
public:
    explicit Recordset(std::shared_ptr<RecordsetData> data);
    ~Recordset();

    // Fields. A missing name or index raises error 3265; reading with no current record raises 3021.
    int FieldCount() const;
    FieldInfo FieldAt(int index) const;
    const QString& FieldName(int index) const; // FieldAt(index).Name without the rest
    int FieldIndex(const QString& name) const; // -1 when missing
    bool HasField(const QString& name) const { return FieldIndex(name) >= 0; }
    Field Fields(int index);
    Field Fields(const QString& name);
    Field operator[](const QString& name) { return Fields(name); }
    QVariant Value(const QString& name) const;
    QVariant Value(int index) const;
    // Every field of the current record as Value gives them, read at once: a reader of every field of
    // many records does not find the record again for each field.
    QVector<QVariant> Values() const;
    void SetValue(const QString& name, const QVariant& v);
    void SetValue(int index, const QVariant& v);
    // Whether the field can store the value as Update would write it (its type, no NUL in a text);
    // false with the reason, naming the field, when it cannot.
    bool CanStore(int index, const QVariant& v, QString* why) const;

    // Position.
    bool EOF_() const;
    bool BOF() const;
    bool IsEmpty() const { return BOF() && EOF_(); }
    int RecordCount() const;      // the true number of records (deleted ones left out)
    int AbsolutePosition() const; // 1-based; -2 at BOF, -3 at EOF
    void MoveFirst();
    void MoveLast();
    void MoveNext();
    void MovePrevious();
    void Move(int n); // relative to the current record
    void SetAbsolutePosition(int pos);

    // Paging.
    int PageSize() const;
    void SetPageSize(int n);
    int PageCount() const;
    int AbsolutePage() const; // the page of the current record
    void SetAbsolutePage(int page);

    // Finds the first record from the current one on (or backwards) that meets a criterion of the
    // form "Field op value" (op: = <> < > <= >= Like; value a number, 'text' or #date#).
    // Leaves the record set at EOF (BOF backwards) when none does.
    bool Find(const QString& criteria, int skipRecords = 0, bool forward = true);

    // Changes.
    void AddNew();
    bool Update(); // writes the current record's changes; false and LastError on failure
    // Rows added from now on are written and not read back (fields not given keep no value here): for
    // a set only written through, such as lines stored in bulk.
    void SetNoReadBack(bool on) { m_noReadBack = on; }
    // An update from now on leaves the record holding the row as the engine stored it (its rounding
    // of money, its forms of dates), learnt by the update itself: for a caller that keeps the row to
    // tell later whether another user changed it, with no read of its own after the write.
    void SetReadBackUpdates(bool on) { m_readBackUpdates = on; }
    // With no read-back: rows added from now on wait for FlushAdded, which writes them several to a
    // statement (one exchange with the server in place of one per row). Close drops rows not flushed.
    void SetGatherAdded(bool on) { m_gather = on; }
    bool FlushAdded(); // false and LastError on failure; the waiting rows are dropped either way
    // Of the edit in progress, the fields given the very value the record holds are not written.
    void DropUnchangedValues();
    void CancelUpdate();
    bool Delete(); // deletes the current record from the base table
    EditMode GetEditMode() const;
    QString LastError() const;

    // A second cursor over the same rows.
    RecordsetPtr Clone() const;
    // Loads every row and cuts the record set from its connection: later changes stay in memory.
    void Detach();
    bool IsDetached() const;
    bool IsOpen() const;
    void Close();

    // The SQL it was opened with (as the caller wrote it).
    QString Source() const;
    // The engine's text of a read of its rows, in the engine's dialect: the statement in its full
    // order, then (when it is read in blocks) placeholders for the number of rows and the offset
    // after the caller's values.
    QString BlockStatement() const;
    // The engine's text that counts its rows.
    QString CountStatement() const;
    // The engine's row count learnt elsewhere (the same query counted on another connection while
    // this one read its first block), so that RecordCount does not count again. Ignored once the
    // count is known, or when rows were added or deleted here.
    void SetEngineCount(int rows);
    // The rows each later read of the engine takes at least; the opening read took the number the
    // record set was opened with (one row, for a reader that holds the first rows already).
    void SetBlockSize(int rows);
    // What it added to the caller's order so that no two rows tie (field positions from 1, comma
    // separated); empty when it read the statement as it stands.
    QString TieBreaker() const;

private:
    friend class Field;
    std::shared_ptr<RecordsetData> d;
    int m_pos = -1; // logical row index
    bool m_bof = true, m_eof = true;
    int m_pageSize = 300;
    EditMode m_edit = EditMode::None;
    QVector<QVariant> m_buffer; // the values being edited
    QVector<bool> m_changed;
    QVector<QVariant> m_saving; // the buffer's values as written; its room is kept from one save to the next
    QString m_lastError;
    bool m_open = true;
    bool m_noReadBack = false;
    bool m_readBackUpdates = false;
    bool m_gather = false;
    std::vector<std::pair<QByteArray, QVariantList>> m_gathered; // shape, values

    void ensureOpen() const;
    void checkIndex(int index) const; // raises 3265 for a field that is not there
    void ensureCurrent() const;
    RowRef currentRow() const; // the current row; raises when there is none
    int fieldIndexOrRaise(const QString& name) const;
    int nextVisible(int from, int step) const; // first row from `from` on that is not deleted, -1 none
    void settle(int logical, bool forward);
    void finishEditBeforeMove();
    bool writeFailed(const QString& message);
    bool sameRow(const QVector<QVariant>& a, const QVector<QVariant>& b) const;
    bool keyCondition(const QVector<QVariant>& original, QString* where, QVariantList* params,
                      int* next) const;
    bool updateRow(QVector<QVariant>& values);
    bool insertRow(QVector<QVariant>& values);
    bool runRowStatement(const QString& sql, const QVariantList& params, QueryResult* result = nullptr);
};

} // namespace vdb

// Names as the program's callers write them.
using vdb::Recordset;
using vdb::RecordsetPtr;
