#include "records/approval/auth_batch.h"
#include "data/record_ids.h"
#include "platform/db/vollex11_conn.h"
#include "platform/vb/vb_error.h"

namespace mdlDoc {

namespace {
const QString kHistory = QStringLiteral("OA_AuthStep");
const QString kOverview = QStringLiteral("OA_FlowAuthList");
} // namespace

void AuthBatch::Prepare() {
    if (m_prepared) return;
    // In the order every single action takes them.
    if (!m_conn.LockForNewID(kHistory) || !m_conn.LockForNewID(kOverview)) vdb::RaiseDbError(m_conn);
    m_nextHistory = mdlIndex::GetNewID(m_conn, kHistory);
    m_nextOverview = mdlIndex::GetNewID(m_conn, kOverview);
    m_history = m_conn.OpenOrRaise(QStringLiteral("Select * From OA_AuthStep Where 1=-1"));
    m_overview = m_conn.OpenOrRaise(QStringLiteral("Select * From OA_FlowAuthList Where 1=-1"));
    m_rowHistory = m_nextHistory;
    m_rowOverview = m_nextOverview;
    m_prepared = true;
}

void AuthBatch::add(vdb::RecordsetPtr& rows, const QString& table, int& next,
                    const std::function<void(vdb::Recordset&)>& fill) {
    Prepare();
    rows->AddNew();
    rows->SetValue(QStringLiteral("ID"), next);
    fill(*rows);
    if (!rows->Update()) {
        const QString why = rows->LastError();
        rows->CancelUpdate();
        vb::Err().Raise(vb::ErrNo::DbFailure, table + QLatin1Char(' ') + why);
    }
    ++next;
}

void AuthBatch::AddHistory(const std::function<void(vdb::Recordset&)>& fill) {
    add(m_history, kHistory, m_nextHistory, fill);
}

void AuthBatch::AddOverview(const std::function<void(vdb::Recordset&)>& fill) {
    add(m_overview, kOverview, m_nextOverview, fill);
}

void AuthBatch::RowBegins() {
    m_rowHistory = m_nextHistory;
    m_rowOverview = m_nextOverview;
}

void AuthBatch::RowUndone() {
    m_nextHistory = m_rowHistory;
    m_nextOverview = m_rowOverview;
}

bool AuthBatch::KeysTakenByOthers() {
    if (!m_prepared) return false;
    try {
        const int history = mdlIndex::GetNewID(m_conn, kHistory);
        const int overview = mdlIndex::GetNewID(m_conn, kOverview);
        const bool taken = history > m_nextHistory || overview > m_nextOverview;
        m_nextHistory = std::max(m_nextHistory, history);
        m_nextOverview = std::max(m_nextOverview, overview);
        RowBegins();
        return taken;
    } catch (const vb::VbError&) {
        vb::Err().Clear();
        return false;
    }
}

} // namespace mdlDoc
