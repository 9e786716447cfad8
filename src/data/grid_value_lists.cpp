#include "data/grid_value_lists.h"
#include "app/session.h"
#include "core/error_log.h"
#include "data/record_ids.h"
#include "data/row_guard.h"
#include "data/type_lists.h"
#include "platform/db/db_values.h"
#include "platform/db/recordset.h"
#include "platform/db/vollex11_conn.h"
#include "platform/grid/flex_grid.h"
#include "platform/vb/vb_error.h"

#include <QHash>
#include <QRegularExpression>
#include <cmath>

namespace mdlGridEx {

using vgrid::FlexGrid;

const QString kBatchConflictText =
    QStringLiteral("选中的记录中有记录已被其他用户修改或删除，批量修改未做任何修改。是否重新载入列表？");

QString FixedComboList(const QString& key, QString* listKey, bool* skip, bool* final) {
    static const QHash<QString, QString> fixed{
        {QStringLiteral("sex"), QStringLiteral("男|女")},
        {QStringLiteral("checkflag"), QStringLiteral("#1;已审核|#0;未审核")},
        {QStringLiteral("useflag"), QStringLiteral("可用|不可用")},
        {QStringLiteral("zzstate"), QStringLiteral("#1;离职|#0;在职")},
        {QStringLiteral("ygstyle"), QStringLiteral("#0;临时工|#1;正式员工|#2;离休|#3;退休|")},
        {QStringLiteral("htsftype"), QStringLiteral("#1;收款|#-1;付款")},
        {QStringLiteral("htsftypeex"), QStringLiteral("收款|付款")},
        {QStringLiteral("state"),
         QStringLiteral("|#0;可供|#1;开单|#2;预订|#3;整理清洁|#4;维修|#5;保留|#6;停用")},
        {QStringLiteral("jhtype"), QStringLiteral("#0;固定时间循环|#1;按运转时间循环|#2;单次计划")},
        {QStringLiteral("jhstate"), QStringLiteral("#0;结束|#1;有效|#2;已过期计划|#3;今日计划|#4;明日计划|#5;"
                                                   "30日内计划|#6;更长时间计划|#7;超过运转小时")},
        {QStringLiteral("szflag"), QStringLiteral("#1;收款|#-1;付款")},
    };
    const QString k = key.toLower();
    *listKey = k;
    *skip = k == QLatin1String("clcode") || k == QLatin1String("customer") || k == QLatin1String("vender");
    *final = k == QLatin1String("mtltype");
    if (*final)
        return QStringLiteral("|#0;一般商品类|#1;人工服务类|#2;房间包房类|#3;菜品类(经营性)|#7;费用杂费类");
    if (k == QLatin1String("olddepartment") || k == QLatin1String("newdepartment"))
        *listKey = QStringLiteral("department");
    else if (k == QLatin1String("idclass"))
        *listKey = QStringLiteral("certtype");
    return fixed.value(k);
}

QString LookupComboList(const QString& code) {
    mdlSystem::EnsureTypeListRegistry();
    clsCalcParm* entry = gDicTypeList.Find(code.toLower());
    if (!entry) return QString();
    // Read once per opening of the account set, then served from the registry.
    if (entry->Func == QLatin1String("null"))
        entry->Func = mdlSystem::GetTypeDetailList(code, entry->name, entry->key);
    return entry->Func.isNull() ? QString(QLatin1String("")) : entry->Func;
}

void ResetLookupComboLists() {
    mdlSystem::ForgetTypeListRegistry();
}

void InitGridComboList(FlexGrid* grid, int /*gridType*/, bool withEdit) {
    try {
        for (int c = grid->FixedCols(); c < grid->Cols(); ++c) {
            QString listKey;
            bool skip = false, final = false;
            QString list = FixedComboList(grid->ColKey(c), &listKey, &skip, &final);
            if (skip) continue;
            if (final) {
                grid->SetColComboList(c, list);
                continue;
            }
            const QString lookup = LookupComboList(listKey);
            if (!lookup.isNull()) list = lookup;
            if (list.isEmpty()) continue;
            if (!list.startsWith(QLatin1Char('|'))) list.prepend(QLatin1Char('|'));
            if (list == QLatin1String("|")) list.clear();
            if (withEdit) list += QStringLiteral("|      编辑...|");
            grid->SetColComboList(c, list);
        }
    } catch (const vb::VbError& e) {
        mdlFile::WriteErrorLog(mdlFile::LogSource(QStringLiteral("mdlGridEx")),
                               QStringLiteral("InitGridComboList"), QString(), e.Description());
    }
}

namespace {

// The leading number of a cell, as the list grids keep record IDs.
qint64 leadingId(const QString& text) {
    static const QRegularExpression re(QStringLiteral("^\\s*([+-]?\\d+)"));
    const auto m = re.match(text);
    return m.hasMatch() ? m.captured(1).toLongLong() : 0;
}

} // namespace

namespace {

// Whether a number is within what a column of the field type holds on both engines alike: money as
// numeric(19,4), whole numbers in their integer width.
bool fitsColumn(double n, int type) {
    switch (type) {
    case vdb::FieldType::Currency:
        return std::fabs(n) < 1e15;
    case vdb::FieldType::SmallInt:
        return n >= -32768.0 && n <= 32767.0;
    case vdb::FieldType::Integer:
        return n >= -2147483648.0 && n <= 2147483647.0;
    case vdb::FieldType::BigInt:
        return std::fabs(n) < 9.2e18;
    default:
        return true;
    }
}

} // namespace

bool NumberFitsField(double n, int fieldType) {
    return fitsColumn(n, fieldType);
}

int GridBatchEditRows(FlexGrid* grid, const QString& table, const QString& key, const QString& display,
                      const QString& stored, QString* message) {
    // A failure is logged, as a failed statement is: the grid keeps what it showed.
    auto refuse = [&](const QString& text) {
        if (message) *message = text;
        mdlFile::WriteErrorLog(mdlFile::LogSource(QStringLiteral("mdlGridEx")), QStringLiteral("GridBatchEdit"),
                               table, text);
        return -1;
    };
    vdb::Vollex11Conn* conn = gSession.DbConn.get();
    if (!conn || !mdlSystem::IsPlainName(table) || !mdlSystem::IsPlainName(key))
        return refuse(QStringLiteral("无法批量修改：表或字段名无效。"));
    vdb::RecordsetPtr rs =
        conn->OpenRecordset(QStringLiteral("Select * From ") + table + QStringLiteral(" Where 1=-1"));
    if (!rs) return refuse(QStringLiteral("无法批量修改：") + conn->LastError());
    const int fieldIndex = rs->FieldIndex(key);
    if (fieldIndex < 0) return refuse(QStringLiteral("字段[%1]不在表中，无法批量修改。").arg(key));
    const vdb::FieldInfo field = rs->FieldAt(fieldIndex);
    const int col = grid->ColIndex(key);

    QVariant value;
    if (vdb::FieldType::IsDate(field.Type)) {
        // a text that is no date (an empty one included) clears the date: value stays null
        if (!display.trimmed().isEmpty()) value = vdb::DateFromText(display.trimmed());
        if (!value.isValid()) value = QVariant();
    } else if (vdb::FieldType::IsNumeric(field.Type)) {
        // The text's leading number; a text without one is 0.
        const double n = mdlIndex::ReadIDNumber(stored);
        if (!std::isfinite(n) || !fitsColumn(n, field.Type))
            return refuse(QStringLiteral("[%1]超出了字段[%2]能保存的范围。").arg(display, key));
        // whole numbers go as integers so that integer columns take them on every engine
        if (std::floor(n) == n && std::fabs(n) < 9e15)
            value = qint64(n);
        else
            value = n;
    } else {
        value = display;
    }

    QList<int> rows;
    QVariantList ids;
    const int idCol = grid->ColIndex(QStringLiteral("ID"));
    for (int i = 0; i < grid->SelectedRows(); ++i) {
        const int r = grid->SelectedRow(i);
        const qint64 id = idCol >= 0 ? leadingId(grid->TextMatrix(r, idCol)) : 0;
        if (id == 0) continue; // not a stored record
        rows << r;
        ids << id;
    }
    if (rows.isEmpty()) return 0;

    const QString sql = QStringLiteral("Update ") + table + QStringLiteral(" Set ") + key +
                        QStringLiteral(" = ? Where ID = ?");
    // What each row shows of the field, where a cell can be read back as the stored value: the
    // batch does not overwrite a value another user changed after the list was read.
    const bool comparable =
        col >= 0 && (vdb::FieldType::IsText(field.Type) || vdb::FieldType::IsNumeric(field.Type));
    auto shown = [&](int r) {
        mdlIndex::RowSnapshot snap;
        if (!comparable) return snap;
        const QString text = grid->TextMatrix(r, col);
        if (vdb::FieldType::IsText(field.Type)) {
            // A blank cell may be a column the list leaves empty: it is not compared.
            if (!text.isEmpty()) snap.insert(key.toLower(), text);
        } else {
            // A number shown otherwise (a list's name, a blank for 0) tells nothing of what is stored.
            bool ok = false;
            const double n = text.trimmed().toDouble(&ok);
            if (ok) snap.insert(key.toLower(), n);
        }
        return snap;
    };
    vdb::TransGuard trans(*conn);
    if (!trans.Begun()) return refuse(QStringLiteral("批量修改失败，未做任何修改：") + conn->LastError());
    for (int i = 0; i < rows.size(); ++i) {
        mdlIndex::RowState state = mdlIndex::RowState::Unchanged;
        try {
            state = mdlIndex::HoldAndCompareRow(*conn, table, ids[i].toLongLong(), shown(rows[i]));
        } catch (const vb::VbError& e) {
            mdlFile::WriteErrorLog(mdlFile::LogSource(QStringLiteral("mdlGridEx")),
                                   QStringLiteral("GridBatchEdit"), table, e.Description());
            return refuse(QStringLiteral("批量修改失败，未做任何修改：") + e.Description());
        }
        if (state != mdlIndex::RowState::Unchanged) {
            if (message) *message = kBatchConflictText;
            return -2;
        }
        if (!conn->ExecuteP(sql, {value, ids[i]})) {
            const QString err = conn->LastError();
            mdlFile::WriteErrorLog(mdlFile::LogSource(QStringLiteral("mdlGridEx")),
                                   QStringLiteral("GridBatchEdit"), sql, err);
            return refuse(QStringLiteral("批量修改失败，未做任何修改：") + err);
        }
    }
    if (!trans.Commit()) {
        const QString err = conn->LastError();
        conn->RollbackTrans();
        return refuse(QStringLiteral("批量修改失败，未做任何修改：") + err);
    }
    if (col >= 0)
        for (int r : rows)
            grid->SetTextMatrix(r, col, display);
    return int(rows.size());
}

} // namespace mdlGridEx
