/*
 * Holds the column layout of each grid type, reads it from GridList and GridDisp, writes it back
 * and shares it through one cache. InitGridDispFromDB caches only the grid-wide settings;
 * GetGridDisp reads the columns when a layout that has none is asked for. Inside a layout, m_cols
 * keeps the column order and m_index maps each lower-case key to its place there, so addCol and
 * Clear change both together. CreatePage passes over single fields that fail, whereas CreatePageEx
 * stops at the first failure other than a repeated key.
 */
#include "grid_disp.h"

#include "app/session.h"
#include "app/soft_parm.h"
#include "app/sys_parms.h"
#include "core/error_block.h"
#include "core/text_convert.h"
#include "core/text_helpers.h"
#include "data/record_ids.h"
#include "platform/db/vollex11_conn.h"

GridDispCache gGridDispCache;

// Never replaces an entry: a caller that wants a new layout under a held key has to call Remove
// first, as ReloadGridDisp does.
bool GridDispCache::Add(const QString& key, std::shared_ptr<clsGridDisp> item) {
    if (m_items.contains(key)) return false;
    m_items.insert(key, std::move(item));
    return true;
}

namespace {

const mdlFile::LogSource& layoutSource() {
    static const mdlFile::LogSource s = mdlFile::LogSource::Object(QStringLiteral("clsGridDisp"));
    return s;
}

QString textOf(const QVariant& v) {
    return v.isNull() ? QString() : v.toString();
}

// A configuration number: the leading number of its text, rounded half to even; error 6 past 32 bits.
int numberOf(const QVariant& v) {
    const auto n = mdlConvert::LeadingOf(textOf(v));
    if (!n) vb::Err().Raise(vb::ErrNo::Overflow, QStringLiteral("溢出：%1").arg(textOf(v)));
    return *n;
}

// "True"/"False" in any letter case, or a number (non-zero = True); other text is a type mismatch.
bool booleanOf(const QString& text) {
    // " True " and "-1" are true and "0" is false. Empty text is no number and raises, so a null
    // field must be caught by the caller: AddFromRs skips the failure, CreatePageEx tests for null
    // beforehand.
    const QString t = text.trimmed();
    if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) return true;
    if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) return false;
    bool ok = false;
    const double d = t.toDouble(&ok);
    if (!ok) vb::Err().Raise(vb::ErrNo::TypeMismatch, QStringLiteral("类型不匹配：%1").arg(text));
    return d != 0;
}

// One step of a reading: a failure is logged; true when the reading may go on past it.
template <class F> bool readStep(const char* procedure, std::initializer_list<int> passable, F&& body) {
    // The callback keeps the error number of the failure so that it can be compared with the
    // passable ones. After a passed failure, whatever the body was to set may still be unset.
    int number = 0;
    const bool ok = ErrorBlock(layoutSource(), procedure, {}, std::forward<F>(body),
                               ErrOptions{0, [&](int n, const QString&) { number = n; }});
    if (ok) return true;
    for (int p : passable)
        if (p == number) return true;
    return false;
}

} // namespace

int clsGridDisp::GetRowHeightMin() {
    // Heights below 270, including an unset 0, become 300, while 270 stays. The corrected value is
    // kept in the layout, so a later writeRows stores it.
    if (m_rowHeight < 270) m_rowHeight = 300;
    return m_rowHeight;
}

QString clsGridDisp::GetColFormat(const QString& format) {
    return format == QLatin1String("GridFormatPDFlag") ? QString() : format;
}

clsGridCol& clsGridDisp::Item(int position) {
    // The range check and the lookup live in the const overload; the cast only restores the write
    // access this non-const object already has.
    return const_cast<clsGridCol&>(std::as_const(*this).Item(position));
}

const clsGridCol& clsGridDisp::Item(int position) const {
    // Positions count from 1 while m_cols counts from 0: position 1 is m_cols[0], and 0 or Count()
    // + 1 raises.
    if (position < 1 || position > Count())
        vb::Err().Raise(vb::ErrNo::SubscriptOutOfRange, QStringLiteral("下标越界：%1").arg(position));
    return *m_cols[position - 1];
}

clsGridCol& clsGridDisp::Item(const QString& key) {
    return const_cast<clsGridCol&>(std::as_const(*this).Item(key));
}

const clsGridCol& clsGridDisp::Item(const QString& key) const {
    const auto it = m_index.constFind(key.toLower());
    if (it == m_index.constEnd())
        vb::Err().Raise(vb::ErrNo::InvalidArgument, QStringLiteral("无效的过程调用或参数：%1").arg(key));
    return *m_cols[*it];
}

void clsGridDisp::Clear() {
    m_cols.clear();
    m_index.clear();
}

bool clsGridDisp::addCol(std::shared_ptr<clsGridCol> col) {
    const QString k = col->key.toLower();
    if (m_index.contains(k)) return false;
    // The index entry is made before the push, when size() is still the new column's place: with
    // three columns held it is 3.
    m_index.insert(k, int(m_cols.size()));
    m_cols.push_back(std::move(col));
    return true;
}

void clsGridDisp::Add(const QString& key, const QString& caption, int width, int dataType, int alignment,
                      const QString& format, bool hidden, int sqlNo, int sqlFlag, const QString& totalFunc) {
    auto c = std::make_shared<clsGridCol>();
    c->key = key;
    c->Caption = caption;
    c->Width = width;
    c->DataType = dataType;
    c->Alignment = alignment;
    c->Format = format;
    c->Hidden = hidden;
    c->SqlNo = sqlNo;
    c->SQLFlag = sqlFlag;
    c->TotalFunc = totalFunc;
    // Here a repeated key is an error for the caller to handle, unlike in AddFromRs, which drops
    // the column.
    if (!addCol(std::move(c)))
        vb::Err().Raise(457, QStringLiteral("此键已与该集合中的一个元素相关联。(%1)").arg(key));
}

void clsGridDisp::AddFromRs(vdb::Recordset& rs) {
    auto c = std::make_shared<clsGridCol>();
    // Each field is read in a step of its own, so a missing or malformed one leaves that member at
    // its initial value and the rest of the column is still read.
    vdb::SkipFailure([&] { c->key = textOf(rs.Value(QStringLiteral("Key"))); });
    vdb::SkipFailure([&] { c->Caption = textOf(rs.Value(QStringLiteral("Caption"))); });
    vdb::SkipFailure([&] { c->Width = numberOf(rs.Value(QStringLiteral("Width"))); });
    vdb::SkipFailure([&] { c->DataType = numberOf(rs.Value(QStringLiteral("DataType"))); });
    vdb::SkipFailure([&] { c->Format = GetColFormat(textOf(rs.Value(QStringLiteral("Format")))); });
    vdb::SkipFailure([&] { c->Hidden = booleanOf(textOf(rs.Value(QStringLiteral("IsHidden")))); });
    vdb::SkipFailure([&] { c->Alignment = numberOf(rs.Value(QStringLiteral("Alignment"))); });
    vdb::SkipFailure([&] { c->SqlNo = numberOf(rs.Value(QStringLiteral("SqlNo"))); });
    vdb::SkipFailure([&] { c->SQLFlag = numberOf(rs.Value(QStringLiteral("SQLFlag"))); });
    if (gSession.SysVer > 5)
        vdb::SkipFailure([&] { c->TotalFunc = textOf(rs.Value(QStringLiteral("TotalFunc"))); });
    addCol(std::move(c)); // a key held already is dropped
}

bool clsGridDisp::CreatePage(int gridType) {
    const QVariantList t{gridType};
    RecordsetPtr rs;
    // Opens one statement for the grid type into rs. Errors 457 and ItemNotFound count as passed
    // and leave rs null, which is why the callers test rs as well as the result.
    const auto open = [&](const QString& sql) {
        return readStep("CreatePage", {457, vb::ErrNo::ItemNotFound}, [&] {
            if (!gDbSys) vb::Err().Raise(91, QStringLiteral("系统配置数据库未打开"));
            rs = gDbSys->OpenRecordsetP(sql, t);
            if (!rs) vdb::RaiseDbError(*gDbSys);
        });
    };
    // Without a GridList row the reading ends here, even if GridDisp has columns for the type.
    if (!open(QStringLiteral("Select * From GridList Where GridType=? ")) || !rs || rs->EOF_()) return false;
    if (!readStep("CreatePage", {457, vb::ErrNo::ItemNotFound},
                  [&] { m_funcList = textOf(rs->Value(QStringLiteral("FuncList"))); }))
        return false;
    if (!readStep("CreatePage", {457, vb::ErrNo::ItemNotFound},
                  [&] { m_fixRows = numberOf(rs->Value(QStringLiteral("FixRows"))); }))
        return false;
    if (gSession.SysDBVer > 2 && !readStep("CreatePage", {457, vb::ErrNo::ItemNotFound}, [&] {
            m_frozenCols = numberOf(rs->Value(QStringLiteral("FrozenCols")));
        }))
        return false;
    rs->Close();
    rs.reset();
    if (!open(QStringLiteral("Select * From GridDisp Where GridType=? Order By OrderNo")) || !rs ||
        rs->EOF_())
        return false;
    // Columns are added to those already held, as nothing is cleared first; GetGridDisp calls this
    // only for a layout without columns.
    return readStep("CreatePage", {}, [&] {
        for (; !rs->EOF_(); rs->MoveNext())
            AddFromRs(*rs);
        rs->Close();
    });
}

// Reads only the columns, from the given connection, and leaves the grid-wide settings alone. A
// repeated key is logged and passed; any other bad row returns false, with the columns before it
// still held.
bool clsGridDisp::CreatePageEx(vdb::Vollex11Conn& conn, int gridType) {
    RecordsetPtr rs;
    if (!readStep("CreatePageEx", {}, [&] {
            rs = conn.OpenRecordsetP(
                QStringLiteral("Select * From GridDisp Where GridType=? Order By OrderNo"), {gridType});
            if (!rs) vdb::RaiseDbError(conn);
        }))
        return false;
    if (rs->EOF_()) return false;
    for (; !rs->EOF_(); rs->MoveNext()) {
        const bool goOn = readStep("CreatePageEx", {457}, [&] {
            const QVariant hidden = rs->Value(QStringLiteral("IsHidden"));
            Add(textOf(rs->Value(QStringLiteral("Key"))), textOf(rs->Value(QStringLiteral("Caption"))),
                numberOf(rs->Value(QStringLiteral("Width"))), numberOf(rs->Value(QStringLiteral("DataType"))),
                numberOf(rs->Value(QStringLiteral("Alignment"))), textOf(rs->Value(QStringLiteral("Format"))),
                !hidden.isNull() && booleanOf(textOf(hidden)), numberOf(rs->Value(QStringLiteral("SqlNo"))),
                numberOf(rs->Value(QStringLiteral("SQLFlag"))), QString());
        });
        if (!goOn) return false;
    }
    rs->Close();
    return true;
}

// Makes the tables match this layout. Failed statements raise instead of returning a result, so
// that the transaction WriteToDB opens around this call does not commit half a layout.
void clsGridDisp::writeRows(vdb::Vollex11Conn& conn, int gridType) {
    // The grid as a whole.
    RecordsetPtr rs =
        conn.OpenRecordsetP(QStringLiteral("Select GridType From GridList Where GridType=?"), {gridType});
    if (!rs) vdb::RaiseDbError(conn);
    const bool listed = !rs->EOF_();
    rs->Close();
    // Names and values must grow in the same order, because both statements below pair them by
    // position.
    QStringList cols{QStringLiteral("FixRows"), QStringLiteral("FuncList")};
    QVariantList values{m_fixRows, m_funcList};
    if (gSession.SysDBVer > 2) {
        cols << QStringLiteral("FrozenCols");
        values << m_frozenCols;
    }
    if (m_rowHeight != 0) { // a layout read by CreatePage alone does not carry them
        cols << QStringLiteral("RowHeight") << QStringLiteral("WordWrap");
        values << m_rowHeight << m_wordWrap;
    }
    if (listed) {
        // join puts "=?, " only between the names, so the last one gets its "=?" from the next
        // literal: "FixRows=?, FuncList=? Where GridType=?".
        conn.ExecuteOrRaise(QStringLiteral("Update GridList Set ") + cols.join(QStringLiteral("=?, ")) +
                                QStringLiteral("=? Where GridType=?"),
                            values << gridType);
    } else {
        // The first "?" is for GridType and one more follows per column name: two names give "(?,
        // ?, ?)".
        conn.ExecuteOrRaise(QStringLiteral("Insert Into GridList (GridType, ") +
                                cols.join(QStringLiteral(", ")) + QStringLiteral(") Values (?") +
                                QStringLiteral(", ?").repeated(cols.size()) + u')',
                            QVariantList{gridType} + values);
    }

    // The columns: rows kept by key, the rest deleted.
    QHash<QString, int> rowOfKey;
    QList<int> drop;
    rs = conn.OpenRecordsetP(
        QStringLiteral("Select ID, [Key] From GridDisp Where GridType=? Order By OrderNo, ID"), {gridType});
    if (!rs) vdb::RaiseDbError(conn);
    for (; !rs->EOF_(); rs->MoveNext()) {
        const int id = numberOf(rs->Value(0));
        const QString k = textOf(rs->Value(1)).toLower();
        // The first row of a key the layout holds is kept, compared without case. With the layout
        // holding "name", rows 5 "Name", 6 "NAME" and 7 "Old" keep 5 and drop 6 and 7. The deletes
        // wait until the recordset is closed.
        if (m_index.contains(k) && !rowOfKey.contains(k))
            rowOfKey.insert(k, id);
        else
            drop << id;
    }
    rs->Close();
    for (int id : drop)
        conn.ExecuteOrRaise(QStringLiteral("Delete From GridDisp Where ID=?"), {id});

    const bool withTotals = gSession.SysVer > 5;
    for (int i = 0; i < m_cols.size(); ++i) {
        const clsGridCol& c = *m_cols[i];
        // These ten values follow the order of the placeholders in both statements below. OrderNo
        // is i + 1, so saving renumbers the columns from 1 without gaps.
        QVariantList v{c.key,    c.Caption,         c.Width,    c.DataType, c.Alignment,
                       c.Format, c.Hidden ? -1 : 0, int(i + 1), c.SqlNo,    c.SQLFlag};
        const auto row = rowOfKey.constFind(c.key.toLower());
        if (row != rowOfKey.constEnd()) {
            QString sql =
                QStringLiteral("Update GridDisp Set [Key]=?, Caption=?, Width=?, DataType=?, Alignment=?, "
                               "Format=?, IsHidden=?, OrderNo=?, SqlNo=?, SQLFlag=?");
            if (withTotals) {
                sql += QStringLiteral(", TotalFunc=?");
                v << c.TotalFunc;
            }
            // The row's ID goes last, after the optional TotalFunc, to meet the placeholder in the
            // Where clause.
            conn.ExecuteOrRaise(sql + QStringLiteral(" Where ID=?"), v << *row);
        } else {
            // A new row without a name takes its caption as Name; the update above leaves Name
            // untouched.
            v << c.TotalFunc << (c.name.isEmpty() ? c.Caption : c.name) << gridType;
            mdlIndex::InsertWithNewID(conn, QStringLiteral("GridDisp"), QStringLiteral("ID"), [&](int id) {
                return conn.ExecuteP(
                    QStringLiteral("Insert Into GridDisp ([Key], Caption, Width, DataType, Alignment, "
                                   "Format, IsHidden, OrderNo, SqlNo, SQLFlag, TotalFunc, Name, "
                                   "GridType, ID) Values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                    QVariantList(v) << id);
            });
        }
    }
}

bool clsGridDisp::WriteToDB(vdb::Vollex11Conn& conn, int gridType) {
    // The transaction lies inside the error block, so a failure passes through it first and only
    // then turns into the result false.
    return ErrorBlock(layoutSource(), "WriteToDB", gridType, false, [&] {
        vdb::RunInTransaction(conn, [&] { writeRows(conn, gridType); });
        return true;
    });
}

QVector<QStringList> clsGridDisp::HeaderCaptions() const {
    // The empty first cell stands for grid column 0, so the first caption lands in column 1. Every
    // header row gets the same captions, and a negative m_fixRows gives none.
    QStringList row{QString()};
    for (const auto& c : m_cols)
        row << c->Caption;
    return QVector<QStringList>(qMax(m_fixRows, 0), row);
}

// Finds runs of neighbouring columns with the same non-empty caption, as grid column numbers with
// both ends included. Captions A, A, B give i = 0 and j = 2, hence the merge 1 to 2; B stands
// alone and gives none.
QVector<GridHeaderMerge> clsGridDisp::HeaderMerges() const {
    QVector<GridHeaderMerge> merges;
    for (int i = 0; i < m_cols.size();) {
        int j = i + 1;
        const QString& cap = m_cols[i]->Caption;
        while (j < m_cols.size() && !cap.isEmpty() && m_cols[j]->Caption == cap)
            ++j;
        if (j - i > 1) merges.push_back({i + 1, j, cap});
        i = j;
    }
    return merges;
}

namespace mdlGridEx {
namespace {

// A configuration number as the layouts read it: the leading number of its text, rounded half to even.
int leadingWhole(const QVariant& v) {
    // Unlike numberOf, this gives 0 for a number that cannot be read and does not raise.
    return v.isNull() ? 0 : mdlConvert::LeadingOf(v.toString()).value_or(0);
}

} // namespace

QString GridDispKey(int gridType) {
    return QString::number(gridType) + QLatin1Char('K');
}

// Has to run before layouts of the same types are cached: a type already held makes Add return
// false, which raises 457 and ends the loading at that row.
void InitGridDispFromDB() {
    ErrorBlock("mdlGridEx", "InitGridDispFromDB", {}, [] {
        if (!gDbSys) vb::Err().Raise(91, QStringLiteral("系统配置数据库未打开"));
        // The list comes from configuration; only its whole numbers reach the statement.
        const QString ids = mdlString::IdList(gSoftParm.StrGridListIndex);
        // An empty list becomes "In (Null)", which matches no row, where "In ()" would be a syntax
        // error. A gSoftID of 0 loads every grid type.
        const QString sql = gSoftID != 0 ? QStringLiteral("Select * From GridList Where SoftID In (") +
                                               (ids.isEmpty() ? QStringLiteral("Null") : ids) +
                                               QStringLiteral(") Order By GridType")
                                         : QStringLiteral("Select * From GridList   Order By GridType");
        RecordsetPtr rs = gDbSys->OpenRecordset(sql, 2, 3, 3, 300);
        if (!rs) vb::Err().Raise(vb::ErrNo::DbFailure, gDbSys->LastError());
        for (; !rs->EOF_(); rs->MoveNext()) {
            auto disp = std::make_shared<clsGridDisp>();
            vdb::SkipFailure({381, vb::ErrNo::ItemNotFound},
                             [&] { disp->SetFixRows(leadingWhole(rs->Value(QStringLiteral("FixRows")))); });
            if (gSession.SysDBVer > 2)
                vdb::SkipFailure({381, vb::ErrNo::ItemNotFound}, [&] {
                    disp->SetFrozeCols(leadingWhole(rs->Value(QStringLiteral("FrozenCols"))));
                });
            vdb::SkipFailure({381, vb::ErrNo::ItemNotFound},
                             [&] { disp->SetWordWrap(leadingWhole(rs->Value(QStringLiteral("WordWrap")))); });
            vdb::SkipFailure({381, vb::ErrNo::ItemNotFound}, [&] {
                disp->SetRowHeightMin(leadingWhole(rs->Value(QStringLiteral("RowHeight"))));
            });
            if (gSession.SysVer > 4)
                vdb::SkipFailure({381, vb::ErrNo::ItemNotFound}, [&] {
                    disp->SetFuncList(rs->Value(QStringLiteral("FuncList")).toString());
                });
            const QString key = GridDispKey(leadingWhole(rs->Value(QStringLiteral("GridType"))));
            if (!gGridDispCache.Add(key, disp))
                vb::Err().Raise(457, QStringLiteral("此键已与该集合中的一个元素相关联。(%1)").arg(key));
        }
        rs->Close();
    });
}

std::shared_ptr<clsGridDisp> GetGridDisp(int gridType) {
    if (gridType == 0) return nullptr;
    const QString key = GridDispKey(gridType);
    auto disp = gGridDispCache.Item(key);
    if (!disp) {
        disp = std::make_shared<clsGridDisp>();
        // Defaults for a type the cache does not hold; CreatePage then replaces the header row
        // count if GridList has one.
        disp->SetFixRows(1);
        disp->SetRowHeightMin(300);
        gGridDispCache.Add(key, disp);
    }
    // A layout that found no columns stays cached, so each later call tries the tables again.
    if (disp->Count() <= 0) disp->CreatePage(gridType);
    return disp;
}

// Builds a new object, so a caller still holding the former pointer keeps the old columns. The
// result is cached and returned even if no columns could be read.
std::shared_ptr<clsGridDisp> ReloadGridDisp(int gridType) {
    if (gridType == 0) return nullptr;
    const QString key = GridDispKey(gridType);
    gGridDispCache.Remove(key);
    auto disp = std::make_shared<clsGridDisp>();
    disp->CreatePage(gridType);
    disp->SetSearchSqlString(QString());
    gGridDispCache.Add(key, disp);
    return disp;
}

// Each key has to end with "|": "A|B|" gives A and B, but "A|B" gives only A. An empty setting
// still splits into one empty part, so there is a last part to remove.
QStringList GetConfidentialKeys(int gridType) {
    QStringList parts =
        mdlSystem::GetParmStr(QStringLiteral("fieldcrypt") + QString::number(gridType), QString())
            .split(u'|');
    parts.removeLast(); // the text after the last "|"
    parts.removeAll(QString());
    return parts;
}

} // namespace mdlGridEx
