#include "platform/report/rpt_query.h"

#include "platform/db/recordset.h"
#include "platform/db/vollex11_conn.h"

#include <QRegularExpression>

namespace vrpt {

bool IsReportPlainName(const QString& name) {
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]{0,62}$"));
    return plain.match(name).hasMatch();
}

namespace {

// The column of the table as the database spells it, empty when the table has none of that name.
QString ReportColumnOf(const QHash<QString, vdb::ColumnTypes::Kind>& kinds, const QString& name) {
    for (auto it = kinds.cbegin(); it != kinds.cend(); ++it)
        if (it.key().compare(name, Qt::CaseInsensitive) == 0) return it.key();
    return QString();
}

// One list: the statement and its parameter, or why it cannot be read.
std::shared_ptr<RptTable> ReadOneTemplateQuery(const RptQuery& q, vdb::Vollex11Conn& conn, const RptTable* main,
                                               QString* why) {
    if (!IsReportPlainName(q.table)) {
        *why = QStringLiteral("表名“%1”不合法").arg(q.table);
        return nullptr;
    }
    const auto kinds = conn.ColumnKinds(q.table);
    if (kinds.isEmpty()) {
        *why = QStringLiteral("数据库中没有表或视图“%1”").arg(q.table);
        return nullptr;
    }
    QStringList columns;
    for (const QString& c : q.columns) {
        const QString real = IsReportPlainName(c) ? ReportColumnOf(kinds, c) : QString();
        if (real.isEmpty()) {
            *why = QStringLiteral("表“%1”没有字段“%2”").arg(q.table, c);
            return nullptr;
        }
        if (!columns.contains(real, Qt::CaseInsensitive)) columns << real;
    }
    if (columns.isEmpty()) {
        *why = QStringLiteral("没有选择字段");
        return nullptr;
    }
    QString sql = QStringLiteral("Select ") + columns.join(QStringLiteral(", ")) + QStringLiteral(" From ") + q.table;
    QVariantList params;
    if (!q.linkField.isEmpty()) {
        const QString link = IsReportPlainName(q.linkField) ? ReportColumnOf(kinds, q.linkField) : QString();
        if (link.isEmpty()) {
            *why = QStringLiteral("表“%1”没有字段“%2”").arg(q.table, q.linkField);
            return nullptr;
        }
        const int at = main ? main->fieldIndex(q.mainField) : -1;
        if (at < 0 || main->rows.empty()) {
            *why = QStringLiteral("主记录没有字段“%1”").arg(q.mainField);
            return nullptr;
        }
        sql += QStringLiteral(" Where ") + link + QStringLiteral("=?");
        params << main->rows.front()[at];
    }
    const QString key = ReportColumnOf(kinds, QStringLiteral("ID"));
    if (!key.isEmpty()) sql += QStringLiteral(" Order By ") + key;
    auto rs = conn.OpenRecordsetP(sql, params);
    if (!rs) {
        *why = QStringLiteral("读取数据失败");
        return nullptr;
    }
    auto t = std::make_shared<RptTable>(TableFromRecordset(*rs));
    return t;
}

} // namespace

std::map<QString, std::shared_ptr<RptTable>> ReadTemplateQueries(const RptSheet& sheet, vdb::Vollex11Conn* conn,
                                                                  const RptTable* main, QStringList* failures) {
    std::map<QString, std::shared_ptr<RptTable>> out;
    for (const RptQuery& q : sheet.queries) {
        QString why;
        std::shared_ptr<RptTable> t;
        if (!conn || !conn->IsOpen()) why = QStringLiteral("没有数据库连接");
        else t = ReadOneTemplateQuery(q, *conn, main, &why);
        if (t) out[q.name.toLower()] = std::move(t);
        else if (failures) *failures << QStringLiteral("报表数据源“%1”无法读取：%2").arg(q.name, why);
    }
    return out;
}

} // namespace vrpt
