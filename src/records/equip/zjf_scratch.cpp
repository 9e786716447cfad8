/*
 * Buffers computed rows and writes them as multi-row Insert statements; Add flushes a full block,
 * and the caller must call Flush at the end for the rest.
 */
#include "records/equip/zjf_scratch.h"

#include "platform/db/vollex11_conn.h"

#include <algorithm>

namespace mdlRpt {

BulkRowInserter::BulkRowInserter(vdb::Vollex11Conn& conn, const QString& table, const QStringList& columns)
    : m_conn(conn), m_columns(int(columns.size())) {
    m_head = QStringLiteral("Insert Into ") + table + QStringLiteral(" (") + columns.join(QLatin1Char(',')) +
             QStringLiteral(") Values ");
    QStringList marks;
    for (int i = 0; i < m_columns; ++i)
        marks << QStringLiteral("?");
    m_rowMarks = QLatin1Char('(') + marks.join(QLatin1Char(',')) + QLatin1Char(')');
    // Well below the bound-value limits of both engines.
    m_perStatement = std::max(1, 4000 / std::max(1, m_columns));
}

void BulkRowInserter::Add(const QVariantList& row) {
    // The row is flattened into one value list, so it must hold exactly one value per column. With
    // 23 columns a block is 4000 / 23 = 173 rows.
    m_values.append(row);
    if (++m_rows >= m_perStatement) Flush();
}

void BulkRowInserter::Flush() {
    if (m_rows == 0) return;
    QString sql = m_head;
    sql.reserve(m_head.size() + m_rows * (m_rowMarks.size() + 1));
    for (int i = 0; i < m_rows; ++i) {
        if (i) sql += QLatin1Char(',');
        sql += m_rowMarks;
    }
    const QVariantList values = std::move(m_values);
    // Emptied before the statement runs, so a raised failure leaves no rows to be sent again.
    m_values = {};
    m_rows = 0;
    m_conn.ExecuteOrRaise(sql, values);
}

} // namespace mdlRpt
