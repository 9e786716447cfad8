#include "io/imp_writers.h"

#include "app/field_types.h"
#include "core/dates.h"
#include "core/error_log.h"
#include "core/msg_box.h"
#include "core/text_convert.h"
#include "data/grid_value_lists.h"
#include "data/record_ids.h"
#include "data/type_lists.h"
#include "platform/db/db_error.h"
#include "platform/db/db_values.h"
#include "platform/db/recordset.h"
#include "platform/db/vollex11_conn.h"
#include "platform/vb/plain_number.h"
#include "platform/vb/vb_error.h"
#include "records/rules/contract_rollups.h"
#include "stock/order_refs.h"

#include <QDateTime>
#include <QHash>
#include <cmath>

namespace mdlIO {

int ImpRows::ColOf(const QString& key) const {
    for (int c = 0; c < keys.size(); ++c)
        if (!keys[c].isEmpty() && keys[c].compare(key, Qt::CaseInsensitive) == 0) return c;
    return -1;
}

std::function<void(int done, int total)>& ImpProgressHook() {
    static std::function<void(int, int)> hook;
    return hook;
}

namespace {

// The fields a row's plan treats apart from the rest.
enum class ImpRole { Other, Id, ObjId, GroupId, GroupName, Name, Code };

// One field of the target table and the source column that feeds it.
struct ImpField {
    QString name;
    QString lower;
    int type = 0;
    int cls = 0; // GetFieldTypeClass
    int col = -1;
    ImpRole role = ImpRole::Other;
};

ImpRole RoleOf(const QString& lower) {
    static const QHash<QString, ImpRole> roles{{QStringLiteral("id"), ImpRole::Id},
                                               {QStringLiteral("objid"), ImpRole::ObjId},
                                               {QStringLiteral("groupid"), ImpRole::GroupId},
                                               {QStringLiteral("groupname"), ImpRole::GroupName},
                                               {QStringLiteral("name"), ImpRole::Name},
                                               {QStringLiteral("code"), ImpRole::Code}};
    return roles.value(lower, ImpRole::Other);
}

// A row as it will be written: the values by field index; name and code get the suffix of a retry.
struct ImpRowPlan {
    QList<QPair<int, QVariant>> values;
    int nameAt = -1, codeAt = -1; // positions in values
    int updateID = 0;             // the record a merge or stock look-up found (0: a new record)
};

enum class ImpWriter { Main, Prop };

// The values bound in one statement stay below the smaller engine limit (the file engine's 32766,
// the server's 65535).
constexpr int kImpMaxBound = 30000;

bool IsWholeType(int type) {
    using namespace vdb::FieldType;
    return type == SmallInt || type == Integer || type == TinyInt || type == UnsignedTinyInt || type == BigInt;
}

// Field names whose source columns are never written as such.
bool IsSystemField(const QString& lower) {
    return lower == QLatin1String("id") || lower == QLatin1String("objid") ||
           lower == QLatin1String("groupid");
}

// The lines of refused cells shown at most in one message; the rest are counted.
constexpr int kImpShownRefusals = 20;

class ImpRun {
public:
    ImpRun(vdb::Vollex11Conn& conn, const ImpTarget& target, const ImpRows& rows, const ImpOptions& options,
           ImpWriter kind)
        : m_conn(conn), m_target(target), m_rows(rows), m_opt(options), m_kind(kind) {}

    ImpResult Run();

private:
    bool checkKeyColumns();
    void readFields();
    bool exists(const QString& field, const QString& value);
    bool askExisting(const QString& shown);
    QVariant convert(const ImpField& f, const QString& cell) const;
    // False when the user cancelled the row or the row is to be skipped.
    bool planMain(int r, ImpRowPlan& plan);
    bool planProp(int r, ImpRowPlan& plan, long& owner);
    int lookUp(const QString& where, const QVariantList& values);
    // Writes the row inside its own savepoint, with a letter suffix after a unique refusal.
    bool store(int r, ImpRowPlan& plan);
    bool writeOnce(const ImpRowPlan& plan, const QString& suffix);
    // New rows of the same columns in one statement.
    bool insertMany(const QList<const ImpRowPlan*>& plans);
    // Whether planning a row reads the target table: rows planned before must be stored first.
    bool planReadsTarget() const { return m_stock || m_merge || m_opt.checkCode || m_opt.checkName; }
    int gridRow(int r) const { return r < m_rows.gridRows.size() ? m_rows.gridRows[r] : r + 2; }
    void add(ImpRowPlan& plan, int field, const QVariant& v) { plan.values.append({field, v}); }
    int fieldIndex(const QString& lower) const { return m_byName.value(lower, -1); }
    void updateOwners();
    // Rows [from, to) in one nested transaction, the new ones in one statement; when the engine
    // refuses it the chunk is undone and its rows go again one by one, each in its own, with the
    // answers already given, so that a refused row is named.
    void runChunk(int from, int to);
    bool planRow(int r, ImpRowPlan& plan);
    // What is wrong with a cell for its field, empty when nothing.
    QString badValue(int r, int col, const ImpField* f) const;
    // The rows to write: the filled ones, less those with a bad value when the option leaves them
    // out. False (told) when a bad value stops the whole import.
    bool chooseRows();
    QString rowLabel(int r) const { return m_rows.rowLabels.value(r, QString::number(gridRow(r))); }
    void account(const ImpRowPlan& plan);

    vdb::Vollex11Conn& m_conn;
    const ImpTarget& m_target;
    const ImpRows& m_rows;
    const ImpOptions& m_opt;
    ImpWriter m_kind;
    QList<ImpField> m_fields;
    QHash<QString, int> m_byName;
    QList<int> m_mainFields; // the fields a main row may write, in the table's order
    QList<int> m_colField;   // each source column's field, -1 when none
    bool m_merge = false;
    bool m_stock = false;
    int m_nextID = 0;
    int m_batch = 1; // rows per chunk and statement
    QList<QPair<long, QString>> m_owners; // owner ID, its code, in the order met
    QList<int> m_order;                   // the rows written, by index, in their order
    ImpResult m_res;
};

bool ImpRun::checkKeyColumns() {
    const auto missing = [&](const QString& key) { return m_rows.ColOf(key) < 0; };
    if (m_kind == ImpWriter::Prop) return true;
    if (m_opt.autoGroup && missing(QStringLiteral("GroupName"))) {
        MsgBox(QStringLiteral("还未设置分组列，请设置对应的分组，请使用GroupName对应的中文字段！\r"
                              "当勾选了【自动匹配分组】选项时候，必须设置分组列,如果没有勾选，请取消【自动匹配分组】的勾选！"),
               vbInformation);
        return false;
    }
    if (m_opt.tree && missing(QStringLiteral("Name"))) {
        MsgBox(QStringLiteral("还未选定主标识列Name列，请在第一行下拉地方选择哪一列作为主标志列！"), vbExclamation);
        return false;
    }
    if (m_stock) {
        if (missing(QStringLiteral("CLCode"))) {
            MsgBox(QStringLiteral("还未选定主标识列 CLCode列，请在第一行下拉地方选择哪一列作为商品编码列！"), vbExclamation);
            return false;
        }
        if (missing(QStringLiteral("CKName"))) {
            MsgBox(QStringLiteral("还未选定主标识列 CKName列，请在第一行下拉地方选择哪一列作为仓库类别！"), vbExclamation);
            return false;
        }
    }
    // A stock row is found by its goods and warehouse, never by a code.
    if (m_merge && !m_stock && missing(QStringLiteral("Code"))) {
        MsgBox(QStringLiteral("还未选定主标识列 Code列，请在第一行下拉地方选择哪一列作为主标志列！"), vbExclamation);
        return false;
    }
    return true;
}

void ImpRun::readFields() {
    auto rs = m_conn.OpenOrRaise(QStringLiteral("Select * From ") + m_target.table + QStringLiteral(" Where 1=-1 "));
    for (int i = 0; i < rs->FieldCount(); ++i) {
        const vdb::FieldInfo info = rs->FieldAt(i);
        ImpField f{info.Name, info.Name.toLower(), info.Type, mdlDoc::GetFieldTypeClass(info.Type), -1};
        f.col = m_rows.ColOf(info.Name);
        f.role = RoleOf(f.lower);
        m_byName.insert(f.lower, int(m_fields.size()));
        // A main row writes its key fields and the mapped ones; the table's many others are passed over.
        if (f.role == ImpRole::Id || f.role == ImpRole::ObjId || f.role == ImpRole::GroupId ||
            (f.col >= 0 && f.role != ImpRole::GroupName))
            m_mainFields << int(m_fields.size());
        m_fields.append(f);
    }
    for (const QString& key : m_rows.keys)
        m_colField << (key.isEmpty() ? -1 : fieldIndex(key.toLower()));
}

bool ImpRun::exists(const QString& field, const QString& value) {
    return m_conn
               .OpenOrRaise(QStringLiteral("Select ID From ") + m_target.table + QStringLiteral(" Where ") + field +
                                QStringLiteral("=?"),
                            {value}, 1)
               ->RecordCount() > 0;
}

bool ImpRun::askExisting(const QString& shown) {
    const QString text = m_kind == ImpWriter::Main
                             ? QStringLiteral("已经存在记录[") + shown + QStringLiteral("]是否继续导入！")
                             : QStringLiteral("已经存在记录") + shown + QStringLiteral("是否继续导入！");
    return MsgBox(text, vbYesNo | vbQuestion) == vbYes;
}

QVariant ImpRun::convert(const ImpField& f, const QString& cell) const {
    // The main table takes trimmed texts and keeps an empty number empty; property rows take the
    // text as it stands and store 0.
    const QString text = m_kind == ImpWriter::Main ? cell.trimmed() : cell;
    switch (f.cls) {
    case 1: {
        if (text.trimmed().isEmpty()) return m_kind == ImpWriter::Main ? QVariant() : QVariant(0);
        const double v = mdlConvert::LeadingValue(text);
        if (IsWholeType(f.type)) return qlonglong(mdlConvert::RoundEven(v));
        return v;
    }
    case 2: {
        const QVariant d = vdb::DateFromText(text.trimmed());
        if (d.isValid()) return d;
        // Property rows always take today for a date they lack.
        return m_opt.dftDate || m_kind == ImpWriter::Prop ? QVariant(QDateTime(mdlSystem::Today(), QTime())) : QVariant();
    }
    case 3:
        return mdlDoc::StrToBool(text) ? -1 : 0;
    default:
        return text;
    }
}

int ImpRun::lookUp(const QString& where, const QVariantList& values) {
    auto rs = m_conn.OpenOrRaise(QStringLiteral("Select ID From ") + m_target.table + QStringLiteral(" Where ") + where +
                                     QStringLiteral(" Order By ID"),
                                 values, 1);
    return rs->EOF_() ? 0 : rs->Value(0).toInt();
}

QString ImpRun::badValue(int r, int col, const ImpField* f) const {
    const QString cell = m_rows.Cell(r, col);
    if (m_rows.errorCells.contains({r, col}))
        return QStringLiteral("[%1]是公式的错误值，不是有效的内容").arg(cell);
    if (!f || IsSystemField(f->lower)) return QString();
    const QString text = cell.trimmed();
    if (text.isEmpty()) return QString();
    if (f->cls == 1) {
        double n = 0;
        const QString why = ImpBadCell(cell, ImpValueKind::Number, &n);
        if (!why.isEmpty()) return why;
        if (!mdlGridEx::NumberFitsField(n, f->type))
            return QStringLiteral("[%1]超出了字段能保存的范围").arg(cell);
    } else if (f->cls == 2) {
        return ImpBadCell(cell, ImpValueKind::Date);
    }
    return QString();
}

bool ImpRun::chooseRows() {
    QStringList refusals;
    const int total = int(m_rows.cells.size());
    for (int r = 0; r < total; ++r) {
        if (!ImpRowFilled(m_rows, r)) continue;
        QStringList bad;
        for (int c = 0; c < m_rows.keys.size(); ++c) {
            if (m_rows.keys[c].isEmpty()) continue;
            const int i = m_colField.value(c, -1);
            const QString why = badValue(r, c, i >= 0 ? &m_fields[i] : nullptr);
            if (!why.isEmpty())
                bad << QStringLiteral("[%1]：%2").arg(m_rows.titles.value(c, m_rows.keys[c]), why);
        }
        if (bad.isEmpty()) {
            m_order << r;
            continue;
        }
        for (const QString& b : bad)
            refusals << QStringLiteral("行号：") + rowLabel(r) + QStringLiteral("，") + b;
    }
    if (refusals.isEmpty()) return true;
    if (m_opt.skipBad) {
        for (QString& line : refusals)
            m_res.report << line + QStringLiteral("，未导入");
        return true;
    }
    TellImpRefusals(refusals);
    return false;
}

bool ImpRun::planMain(int r, ImpRowPlan& plan) {
    if (m_stock) {
        plan.updateID = lookUp(QStringLiteral("CLCode=? And CKName=?"),
                               {m_rows.Cell(r, m_rows.ColOf(QStringLiteral("CLCode"))),
                                m_rows.Cell(r, m_rows.ColOf(QStringLiteral("CKName")))});
        // A stock row found merges the rest of this run.
        if (plan.updateID) m_merge = true;
    } else if (m_merge) {
        QString code = m_rows.Cell(r, m_rows.ColOf(QStringLiteral("Code"))).trimmed();
        code.remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));
        plan.updateID = lookUp(QStringLiteral("Code=?"), {code});
    }
    const bool adding = plan.updateID == 0;
    // Merging leaves the group alone, of an added record too.
    long group = adding && !m_merge ? m_target.groupID : -1;
    if (m_opt.autoGroup) {
        // The group's name exactly as the cell has it.
        const QString name = m_rows.Cell(r, m_rows.ColOf(QStringLiteral("GroupName")));
        const QString key = m_target.groups ? mdlSystem::GetCalcParmKey(*m_target.groups, name) : QString();
        group = key.isEmpty() ? 0 : QStringView(key).chopped(1).toLong();
    }
    plan.values.reserve(m_mainFields.size());
    // GroupName is never among them: the name only finds the group; the group's ID is what is stored.
    for (const int i : std::as_const(m_mainFields)) {
        const ImpField& f = m_fields[i];
        const QString cell = f.col >= 0 ? m_rows.Cell(r, f.col) : QString();
        if (f.role == ImpRole::Id) {
            if (adding) add(plan, i, m_nextID);
        } else if (f.role == ImpRole::ObjId) {
            add(plan, i, qlonglong(m_target.groupID));
        } else if (f.role == ImpRole::GroupId) {
            if (group >= 0) add(plan, i, qlonglong(group));
        } else if (f.role == ImpRole::Name) {
            if (m_opt.checkName && exists(f.name, cell) && !askExisting(cell)) return false;
            plan.nameAt = int(plan.values.size());
            add(plan, i, cell);
        } else if (f.role == ImpRole::Code) {
            QString shown = cell.trimmed();
            shown.remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));
            if (m_opt.checkCode && exists(f.name, cell) && !askExisting(shown)) return false;
            plan.codeAt = int(plan.values.size());
            add(plan, i, cell);
        } else {
            add(plan, i, convert(f, cell));
        }
    }
    return true;
}

bool ImpRun::planProp(int r, ImpRowPlan& plan, long& owner) {
    const int codeCol = m_rows.ColOf(QStringLiteral("ObjCode"));
    const int nameCol = m_rows.ColOf(QStringLiteral("ObjName"));
    const QString ownerCode = m_rows.Cell(r, codeCol);
    const QString ownerName = m_rows.Cell(r, nameCol);
    // An empty code too names the record whose code is empty, when there is one.
    auto rs = m_conn.OpenOrRaise(QStringLiteral("Select ID From ") + m_target.groupTable +
                                     QStringLiteral(" Where Code=? Order By ID"),
                                 {ownerCode}, 1);
    owner = rs->EOF_() ? 0 : rs->Value(0).toInt();
    if (owner < 1) {
        owner = m_target.parentID;
        if (!ownerCode.trimmed().isEmpty()) {
            // Never attached to the window's record: the row is left out and reported.
            m_res.report << QStringLiteral("行号：") + QString::number(gridRow(r)) + QStringLiteral("，所属编码[") +
                                ownerCode + QStringLiteral("]不存在，未导入");
            return false;
        }
    }
    bool known = false;
    for (const auto& o : m_owners) known = known || o.first == owner;
    if (!known) m_owners.append({owner, ownerCode});

    const bool iock = m_target.table == QLatin1String("JXC_IOCK");
    QHash<int, QVariant> preset;
    const auto presetField = [&](const char* name, const QVariant& v) {
        const int i = fieldIndex(QString::fromLatin1(name).toLower());
        if (i >= 0 && m_fields[i].col < 0) preset.insert(i, v);
    };
    if (iock) {
        presetField("CustomerCode", ownerCode);
        presetField("Customer", ownerName);
        presetField("InOutType", -1);
        presetField("OrderCaption", QStringLiteral("会员消费"));
        presetField("OrderType", 46);
    } else {
        presetField("OrderNo", m_nextID);
    }
    for (int i = 0; i < m_fields.size(); ++i) {
        const ImpField& f = m_fields[i];
        const QString cell = f.col >= 0 ? m_rows.Cell(r, f.col) : QString();
        if (f.lower == QLatin1String("id")) {
            add(plan, i, m_nextID);
        } else if (f.lower == QLatin1String("objid")) {
            add(plan, i, qlonglong(owner));
        } else if (f.lower == QLatin1String("groupid")) {
            add(plan, i, qlonglong(m_target.groupID));
        } else if (preset.contains(i)) {
            add(plan, i, preset.value(i));
        } else if (f.col < 0) {
            continue;
        } else if (f.lower == QLatin1String("name")) {
            if (m_opt.checkName && exists(f.name, cell) && !askExisting(cell)) return false;
            plan.nameAt = int(plan.values.size());
            add(plan, i, cell);
        } else if (f.lower == QLatin1String("code")) {
            if (m_opt.checkCode && exists(f.name, cell) && !askExisting(cell)) return false;
            plan.codeAt = int(plan.values.size());
            add(plan, i, cell);
        } else {
            add(plan, i, convert(f, cell));
        }
    }
    return true;
}

bool ImpRun::writeOnce(const ImpRowPlan& plan, const QString& suffix) {
    QString sql;
    QVariantList params;
    params.reserve(plan.values.size() + 1);
    QStringList names;
    for (int k = 0; k < plan.values.size(); ++k) {
        QVariant v = plan.values[k].second;
        if (!suffix.isEmpty() && (k == plan.nameAt || k == plan.codeAt)) v = v.toString() + QLatin1Char('_') + suffix;
        names << m_fields[plan.values[k].first].name;
        params << v;
    }
    if (plan.updateID) {
        if (names.isEmpty()) return true;
        sql = QStringLiteral("Update ") + m_target.table + QStringLiteral(" Set ") +
              names.join(QStringLiteral("=?,")) + QStringLiteral("=? Where ID=?");
        params << plan.updateID;
    } else {
        sql = QStringLiteral("Insert Into ") + m_target.table + QStringLiteral(" (") + names.join(QLatin1Char(',')) +
              QStringLiteral(") Values (") + QStringLiteral("?,").repeated(names.size()).chopped(1) +
              QStringLiteral(")");
    }
    return m_conn.ExecuteP(sql, params);
}

bool ImpRun::insertMany(const QList<const ImpRowPlan*>& plans) {
    if (plans.size() == 1 || plans[0]->values.isEmpty()) {
        for (const ImpRowPlan* plan : plans)
            if (!writeOnce(*plan, QString())) return false;
        return true;
    }
    QStringList names;
    for (const auto& v : plans[0]->values) names << m_fields[v.first].name;
    QVariantList params;
    params.reserve(plans.size() * names.size());
    for (const ImpRowPlan* plan : plans)
        for (const auto& v : plan->values) params << v.second;
    // The server's bulk load where it takes the table; one multi-row statement otherwise.
    return m_conn.CopyRows(m_target.table, names, params);
}

bool ImpRun::store(int r, ImpRowPlan& plan) {
    const bool canSuffix = plan.nameAt >= 0 || plan.codeAt >= 0;
    for (int letter = 0; letter <= 25; ++letter) {
        const QString suffix = letter == 0 ? QString() : QString(QChar(u'A' + letter));
        if (!m_conn.BeginTrans()) vdb::RaiseDbError(m_conn);
        if (writeOnce(plan, suffix)) {
            if (!m_conn.CommitTrans()) vdb::RaiseDbError(m_conn);
            return true;
        }
        vdb::DbFailure f = m_conn.LastFailure();
        m_conn.RollbackTrans();
        if (!vdb::IsUniqueViolation(f)) {
            // The whole run is undone: the user learns which row the engine refused.
            if (!f.cancelled) f.message = QStringLiteral("行号：") + rowLabel(r) + QStringLiteral("，") + f.message;
            throw vdb::DbError(f);
        }
        if (!canSuffix || plan.updateID) break;
    }
    // Property rows refused are passed over without a line.
    if (m_kind == ImpWriter::Main)
        m_res.report << QStringLiteral("行号：") + QString::number(gridRow(r)) + QStringLiteral("，与已有记录重复，未导入");
    return false;
}

void ImpRun::updateOwners() {
    for (const auto& [owner, code] : m_owners) {
        if (m_target.table == QLatin1String("HT_SFB") || m_target.table == QLatin1String("HT_KPGL"))
            mdlControl::UpdateJDFK(QStringLiteral("HTB"), int(owner));
        else
            mdlJxc::UpdateMemberTotals(m_target.table, owner, code);
    }
}

bool ImpRun::planRow(int r, ImpRowPlan& plan) {
    long owner = 0;
    return m_kind == ImpWriter::Main ? planMain(r, plan) : planProp(r, plan, owner);
}

void ImpRun::account(const ImpRowPlan& plan) {
    if (plan.updateID) m_res.updatedIDs << plan.updateID;
    // A stock row found still uses up its ID.
    if (!plan.updateID || m_stock) ++m_nextID;
    ++m_res.imported;
}

void ImpRun::runChunk(int from, int to) {
    // By the row's place among the rows handed over, as the dialog counts its grid rows.
    const int total = int(m_rows.cells.size());
    int shown = from; // rows the progress has counted
    const auto progress = [&](int k) {
        shown = k + 1;
        if (const auto& hook = ImpProgressHook()) hook(m_order[k] + 1, total);
    };
    // What the chunk's rows change, to go back to when they go again one by one.
    const int nextID = m_nextID, imported = m_res.imported;
    const qsizetype updated = m_res.updatedIDs.size();
    QList<ImpRowPlan> plans;
    plans.reserve(to - from);
    QList<bool> going;
    // Undone when anything raises, before the run's own transaction is.
    vdb::TransGuard chunk(m_conn);
    if (!chunk.Begun()) vdb::RaiseDbError(m_conn);
    // New rows planned and not yet sent, by their place in plans; they share their columns.
    QList<int> pending;
    const auto flush = [&] {
        if (pending.isEmpty()) return true;
        QList<const ImpRowPlan*> batch;
        batch.reserve(pending.size());
        for (const int p : std::as_const(pending)) batch << &plans[p];
        pending.clear();
        return insertMany(batch);
    };
    const auto sameColumns = [](const ImpRowPlan& a, const ImpRowPlan& b) {
        if (a.values.size() != b.values.size()) return false;
        for (int v = 0; v < a.values.size(); ++v)
            if (a.values[v].first != b.values[v].first) return false;
        return true;
    };
    bool refused = false;
    for (int k = from; k < to && !refused; ++k) {
        if (planReadsTarget() && !flush()) {
            refused = true;
            break;
        }
        ImpRowPlan plan;
        const bool go = planRow(m_order[k], plan);
        plans << plan;
        going << go;
        if (go) {
            const ImpRowPlan& planned = plans.last();
            if (planned.updateID) {
                refused = !flush() || !writeOnce(planned, QString());
            } else {
                if (!pending.isEmpty() && !sameColumns(plans[pending.first()], planned)) refused = !flush();
                pending << int(plans.size()) - 1;
            }
            if (refused) break;
            account(planned);
        }
        progress(k);
    }
    if (!refused && !flush()) refused = true;
    if (!refused) {
        if (!chunk.Commit()) vdb::RaiseDbError(m_conn);
        return;
    }
    const vdb::DbFailure failure = m_conn.LastFailure();
    if (failure.cancelled) throw vdb::DbError(failure);
    if (!chunk.Rollback()) vdb::RaiseDbError(m_conn);
    // Other refusals undo the whole run; one by one the row the engine refuses is named.
    const bool unique = vdb::IsUniqueViolation(failure);
    m_nextID = nextID;
    m_res.imported = imported;
    m_res.updatedIDs.resize(updated);
    // The owners met stay listed: recounting an owner that got no row changes nothing.
    for (int k = from; k < to; ++k) {
        const int r = m_order[k];
        ImpRowPlan plan;
        bool go;
        if (k - from < plans.size()) {
            // Planned before: the user is not asked again.
            plan = plans[k - from];
            go = going[k - from];
        } else {
            go = planRow(r, plan);
        }
        if (go && store(r, plan)) account(plan);
        if (k >= shown) progress(k);
    }
    // Not refused again row by row: the failure still undoes the run.
    if (!unique) throw vdb::DbError(failure);
}

ImpResult ImpRun::Run() {
    m_merge = m_kind == ImpWriter::Main && m_opt.merge;
    m_stock = m_kind == ImpWriter::Main && m_target.table.compare(QLatin1String("jxc_ckcjb"), Qt::CaseInsensitive) == 0;
    if (m_rows.cells.isEmpty() || !checkKeyColumns()) return m_res;
    if (!mdlSystem::IsPlainName(m_target.table) ||
        (m_kind == ImpWriter::Prop && !mdlSystem::IsPlainName(m_target.groupTable))) {
        m_res.failure = QStringLiteral("无效的表名：") + m_target.table;
        return m_res;
    }
    try {
        // The values are judged before anything is written: a refusal changes nothing.
        readFields();
        if (!chooseRows()) return m_res;
        vdb::TransGuard guard(m_conn);
        if (!guard.Begun()) vdb::RaiseDbError(m_conn);
        // No other user takes the IDs this run hands out.
        if (!m_conn.LockForNewID(m_target.table)) vdb::RaiseDbError(m_conn);
        m_nextID = mdlIndex::GetNewID(m_conn, m_target.table);
        m_res.firstNewID = m_nextID;
        // A main row writes its mapped and key fields only; a property row may preset others.
        const int columns = int(m_kind == ImpWriter::Main ? m_mainFields.size() : m_fields.size());
        m_batch = std::max(1, std::min(kImpBatchRows, kImpMaxBound / std::max(1, columns)));
        const int total = int(m_order.size());
        for (int start = 0; start < total; start += m_batch) runChunk(start, std::min(total, start + m_batch));
        if (m_kind == ImpWriter::Prop) updateOwners();
        if (!guard.Commit()) vdb::RaiseDbError(m_conn);
        m_res.completed = true;
        m_res.mergeOn = m_merge;
        // The server plans by the table's rows as they are now (the rows are stored whatever this gives).
        if (m_res.imported > 0) m_conn.RefreshStatistics(m_target.table);
    } catch (const std::exception& e) {
        const auto* vbe = dynamic_cast<const vb::VbError*>(&e);
        m_res.failure = vbe ? vbe->Description() : QString::fromUtf8(e.what());
        mdlFile::WriteErrorLog(QStringLiteral("dlgImpData"),
                               m_kind == ImpWriter::Main ? QStringLiteral("ProcInsDataEx") : QStringLiteral("ProcImpProp"),
                               QString(), m_res.failure);
        m_res.imported = 0;
        m_res.updatedIDs.clear();
        m_res.completed = false;
    }
    return m_res;
}

} // namespace

ImpResult ProcInsDataEx(vdb::Vollex11Conn& conn, const ImpTarget& target, const ImpRows& rows, const ImpOptions& options) {
    return ImpRun(conn, target, rows, options, ImpWriter::Main).Run();
}

ImpResult ProcImpProp(vdb::Vollex11Conn& conn, const ImpTarget& target, const ImpRows& rows, const ImpOptions& options) {
    return ImpRun(conn, target, rows, options, ImpWriter::Prop).Run();
}

QString ImpBadCell(const QString& cell, ImpValueKind kind, double* number) {
    const QStringView text = QStringView(cell).trimmed();
    if (text.isEmpty()) return QString();
    if (kind == ImpValueKind::Number) {
        // As the batch edit takes a number: all of the text ("12abc", "0x10", "十二块" are none), finite.
        bool ok = false;
        const double n = vb::ToDouble(text, &ok);
        if (!ok || !std::isfinite(n)) return QStringLiteral("[%1]不是有效的数字").arg(cell);
        if (number) *number = n;
    } else if (kind == ImpValueKind::Date) {
        if (!vdb::DateFromText(text.toString()).isValid()) return QStringLiteral("[%1]不是有效的日期").arg(cell);
    }
    return QString();
}

QStringList ImpRefusals(const ImpRows& rows, const std::function<ImpValueKind(int col)>& kindOf, QSet<int>* badRows) {
    QStringList refusals;
    for (int r = 0; r < rows.cells.size(); ++r) {
        if (!ImpRowFilled(rows, r)) continue;
        bool bad = false;
        for (int c = 0; c < rows.keys.size(); ++c) {
            if (rows.keys[c].isEmpty()) continue;
            QString why = rows.errorCells.contains({r, c})
                              ? QStringLiteral("[%1]是公式的错误值，不是有效的内容").arg(rows.Cell(r, c))
                              : ImpBadCell(rows.Cell(r, c), kindOf(c));
            if (why.isEmpty()) continue;
            bad = true;
            refusals << QStringLiteral("行号：%1，[%2]：%3")
                            .arg(rows.rowLabels.value(r, QString::number(rows.gridRows.value(r, r + 2))),
                                 rows.titles.value(c, rows.keys[c]), why);
        }
        if (bad && badRows) badRows->insert(r);
    }
    return refusals;
}

void TellImpRefusals(const QStringList& refusals) {
    QStringList shown = refusals.mid(0, kImpShownRefusals);
    if (refusals.size() > kImpShownRefusals) shown << QStringLiteral("……共 %1 处").arg(refusals.size());
    MsgBox(QStringLiteral("以下内容无法导入，本次未导入任何记录：\r") + shown.join(QLatin1Char('\r')) +
               QStringLiteral("\r请改正文件后重新导入，或勾选【跳过有错误的行】只导入其余的行。"),
           vbExclamation);
}

bool ImpRowFilled(const ImpRows& rows, int row) {
    for (int c = 0; c < rows.keys.size(); ++c)
        if (!rows.keys[c].isEmpty() && !rows.Cell(row, c).trimmed().isEmpty()) return true;
    return false;
}

QString ImpClosingText(int imported, bool tree) {
    return QStringLiteral("已成功导入") + QString::number(imported) +
           (tree ? QStringLiteral("记录！对于重复记录系统会自动加上后缀字母,请退出后重新加载窗体！")
                 : QStringLiteral("记录！对于重复记录系统会自动加上后缀字母"));
}

void ShowImpResult(const ImpResult& result, bool tree) {
    // A run that failed was logged by the writer and ends without a word.
    if (!result.completed) return;
    MsgBox(ImpClosingText(result.imported, tree), vbInformation);
    if (!result.report.isEmpty()) MsgBox(result.report.join(QLatin1Char('\r')), vbExclamation);
}

int GetIDByCode(vdb::Vollex11Conn& conn, const QString& table, const QString& code) {
    if (!mdlSystem::IsPlainName(table)) return 0;
    auto rs = conn.OpenRecordsetP(QStringLiteral("Select ID From ") + table + QStringLiteral(" Where Code=? Order By ID"),
                                  {code}, 1);
    if (!rs || rs->EOF_()) return 0;
    return int(mdlConvert::LeadingValue(rs->Value(0).toString()));
}

bool CheckMemPay(vdb::Vollex11Conn& conn, long ownerID, const QDate& day, const QString& code, const QString& memCode,
                 const QString& memName) {
    const QDateTime from(day, QTime(0, 0, 0)), to(day, QTime(23, 59, 59));
    auto rs = conn.OpenRecordsetP(
        QStringLiteral("Select ID From Mem_Pay Where ObjID=? And Code=? And JFDate>=? And JFDate<=?"),
        {qlonglong(ownerID), code, from, to}, 1);
    if (!rs || rs->EOF_()) return false;
    if (!code.isEmpty()) {
        MsgBox(QStringLiteral("编码【") + code + QStringLiteral("】已经存在，不能重新导入"), vbExclamation);
        return true;
    }
    const QString text = QStringLiteral("会员编码【") + memCode + QStringLiteral("】,名称【") + memName +
                         QStringLiteral("】在【") + day.toString(QStringLiteral("yyyy-MM-dd")) +
                         QStringLiteral("】已经有过一次缴费记录，单机确定继续导入，单机取消取消导入");
    return MsgBox(text, vbOKCancel) == vbCancel;
}

} // namespace mdlIO
