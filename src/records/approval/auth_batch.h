#pragma once
// What the approval actions of one batch share inside the batch's transaction: the approval locks,
// taken once before the first record is read, so that every record is read where it stands under
// them and needs no second read; the history and overview rows added through two record sets
// opened once, their new keys counted on from one read of the largest (the locks keep every writer
// that takes them away). A row's action runs at one nesting level of its own (the batch's), and its
// keys are given back when that level is rolled back.
#include "platform/db/recordset.h"
#include "records/approval/doc_auth.h"

#include <QString>
#include <functional>

namespace vdb {
class Vollex11Conn;
}

namespace mdlDoc {

class AuthBatch {
public:
    explicit AuthBatch(vdb::Vollex11Conn& conn) : m_conn(conn) {}
    AuthBatch(const AuthBatch&) = delete;
    AuthBatch& operator=(const AuthBatch&) = delete;

    vdb::Vollex11Conn& Conn() const { return m_conn; }
    // Takes the locks and reads the next keys the first time; raises a failure. Inside the batch's
    // transaction only.
    void Prepare();
    // A new history or overview row with the next key, filled by fill; raises a failure.
    void AddHistory(const std::function<void(vdb::Recordset&)>& fill);
    void AddOverview(const std::function<void(vdb::Recordset&)>& fill);

    // Around one row's level: the keys it takes are given back when the level was rolled back.
    void RowBegins();
    void RowUndone();
    // After a failed row: true when writers that went around the locks took keys this batch counted
    // on; the keys then follow theirs, and the row is worth another try.
    bool KeysTakenByOthers();

private:
    void add(vdb::RecordsetPtr& rows, const QString& table, int& next,
             const std::function<void(vdb::Recordset&)>& fill);
    vdb::Vollex11Conn& m_conn;
    bool m_prepared = false;
    vdb::RecordsetPtr m_history, m_overview;
    int m_nextHistory = 1, m_nextOverview = 1;
    int m_rowHistory = 1, m_rowOverview = 1;
};

// SaveAuthInfoOneEx as one row of a batch, at the nesting level the caller opened for the row (which
// it rolls back when the outcome is not Recorded); no approvers chosen for the next step.
AuthOutcome SaveAuthInfoInBatch(AuthBatch& batch, const QString& caption, int flowID, int kind,
                                const QString& tableName, int recordID, const QString& result,
                                const QString& note, const AuthSeen& seen);

namespace detail {
// AddEditOAAuth; with a batch, a new row goes through it and no level of its own is opened.
bool AddEditOAAuthIn(AuthBatch* batch, vdb::Recordset& record, const QString& caption, int kind, int flowID,
                     const QString& authEdManList);
} // namespace detail

} // namespace mdlDoc
