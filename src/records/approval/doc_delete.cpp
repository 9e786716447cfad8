#include "records/approval/doc_delete.h"
#include "app/busy_cursor.h"
#include "core/error_block.h"
#include "core/error_log.h"
#include "core/msg_box.h"
#include "core/shared_records.h"
#include "data/grid_order.h"
#include "data/grid_write.h"
#include "data/record_ids.h"
#include "platform/grid/flex_grid.h"
#include "records/approval/approval_support.h"
#include "records/records_links.h"
#include "security/perm_check.h"
#include "security/sys_log.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>

namespace mdlDoc {

using detail::AccountSet;
using detail::FieldText;
using detail::PlainName;

namespace {

const QChar kCr(13);

int commandOrList(int commandID) {
    return commandID == 0 ? kListCommand : commandID;
}

int rowID(vgrid::FlexGrid* grid, int row) {
    const int c = grid->ColIndex(QStringLiteral("ID"));
    return c < 0 ? 0 : int(std::nearbyint(mdlIndex::ReadIDNumber(grid->TextMatrix(row, c))));
}

QString rowText(vgrid::FlexGrid* grid, int row, const char* key) {
    const int c = grid->ColIndex(QString::fromLatin1(key));
    return c > 0 ? grid->TextMatrix(row, c) : QString();
}

struct DelRow {
    int row;
    int id;
    QString code, name;
    QVariantList identity; // the row's own codes, as the grid shows them (see identityColumns)
};

// The code columns both the grid and the table have. A record is deleted only while it still holds
// the codes its row shows: an ID freed by another user's delete may have gone to a new record since.
QStringList identityColumns(vgrid::FlexGrid* grid, vdb::Vollex11Conn& conn, const QString& table) {
    QStringList out;
    const QHash<QString, vdb::ColumnTypes::Kind> kinds = conn.ColumnKinds(table);
    for (const char* key : {"Code", "BillCode"})
        if (grid->ColIndex(QString::fromLatin1(key)) > 0 &&
            kinds.contains(QString::fromLatin1(key).toLower()))
            out << QString::fromLatin1(key);
    return out;
}

} // namespace

namespace {

// What the edit-and-delete rule reads of a record.
struct EditDelFacts {
    QString shown, maker, result;
    bool underApproval = false;
};

EditDelFacts editDelFactsOf(const vdb::Recordset& rs) {
    EditDelFacts f;
    f.shown = rs.HasField(QStringLiteral("Title")) ? FieldText(rs, QStringLiteral("Title"))
                                                   : FieldText(rs, QStringLiteral("Name"));
    f.maker = FieldText(rs, QStringLiteral("BillMan"));
    f.result = FieldText(rs, QStringLiteral("AuthResult"));
    f.underApproval = rs.HasField(QStringLiteral("AuthStatus")) && !f.result.isEmpty() &&
                      f.result != QStringLiteral("未通过");
    return f;
}

// A record that cannot be read counts as one that may be changed: the rule has nothing to go on.
void logUnreadable(const QString& table, const vb::VbError& e) {
    mdlFile::WriteErrorLog("mdlDoc", QStringLiteral("IsCanEditDelRs"), table, e.Description());
}

// The rule on a record read; False after a message. `denied` tells (asked once, when needed)
// whether the user lacks the command's approval right.
bool editDelAllowed(const EditDelFacts& f, const QString& table, const std::function<bool()>& denied) {
    if (table.toLower() == QLatin1String("sys_users") && f.shown.toLower() == QLatin1String("admin")) {
        MsgBox(QStringLiteral("用户Admin为系统管理员不能删除，请勿修改或删除！"), vbExclamation);
        return false;
    }
    if (!denied()) return true;
    if (f.underApproval) {
        MsgBox(f.shown + QStringLiteral("已提交审核，不能修改或删除！") + kCr +
                   QStringLiteral("如果想要删除该记录，除非取得相应的审核权限") + kCr +
                   QStringLiteral("或请下阶段审核不通过退回，修改后重新提交！"),
               vbExclamation);
        return false;
    }
    if (gSession.OnlyOperMe == 1 && !f.maker.isEmpty() && f.maker != gSession.UserName) {
        MsgBox(
            QStringLiteral("该单据由[") + f.maker +
                QStringLiteral("]制作，只有具有审核权限能够修改其他人的信息，无审核权限只能修改自己的信息！"),
            vbExclamation);
        return false;
    }
    return true;
}

// The approval right of the command, asked on first need and kept for the operation.
std::function<bool()> deniedOnce(int cmd) {
    auto known = std::make_shared<std::optional<bool>>();
    return [cmd, known] {
        if (!*known) *known = mdlSystem::IsOperDenied(cmd, 5);
        return **known;
    };
}

// The dependants SysTblRelD declares for a table: per relation a delete by the record's ID, and
// whether the kind is bound after it (RelKey2).
struct RelDelete {
    QString sql;
    bool withKind = false;
};

QList<RelDelete> relationDeletes(const QString& table) {
    QList<RelDelete> out;
    if (!gDbSys || !gDbSys->IsOpen()) return out;
    vdb::RecordsetPtr rel = gDbSys->OpenOrRaise(
        QStringLiteral("Select RelKey, RelKey2, TableRel From SysTblRelD Where TableName=?"), {table});
    for (; !rel->EOF_(); rel->MoveNext()) {
        const QString key = rel->Value(0).toString().trimmed();
        const QString key2 = rel->Value(1).toString().trimmed();
        for (const QString& part : rel->Value(2).toString().split(QLatin1Char('|'), Qt::SkipEmptyParts)) {
            const QString dependant = part.trimmed();
            if (dependant.isEmpty()) continue;
            RelDelete d{QStringLiteral("Delete From ") + PlainName(dependant) + QStringLiteral(" Where ") +
                            PlainName(key) + QStringLiteral("=?"),
                        !key2.isEmpty()};
            if (d.withKind) d.sql += QStringLiteral(" And ") + PlainName(key2) + QStringLiteral("=?");
            out << d;
        }
    }
    return out;
}

void deleteRelated(vdb::Vollex11Conn& conn, const QList<RelDelete>& rels, int kind, int recordID) {
    for (const RelDelete& d : rels)
        conn.ExecuteOrRaise(d.sql, d.withKind ? QVariantList{recordID, kind} : QVariantList{recordID});
    // The approval rows go with the record whether or not relations are configured, so that no
    // approval list offers a record that is gone.
    conn.ExecuteOrRaise(QStringLiteral("Delete From OA_AuthStep Where DBID=? And ObjID=?"), {kind, recordID});
    conn.ExecuteOrRaise(QStringLiteral("Delete From OA_FlowAuthList Where DBID=? And ObjID=?"),
                        {kind, recordID});
    conn.ExecuteOrRaise(QStringLiteral("Delete From HT_Auth Where OrderType=? And OrderID=?"),
                        {kind, recordID});
}

// Records are read for the rule this many at a time (well under every engine's bound-value limit).
constexpr int kRuleChunk = 500;

} // namespace

bool IsCanEditDelRs(int commandID, int recordID, const QString& table) {
    const int cmd = commandOrList(commandID);
    vdb::RecordsetPtr rs;
    try {
        rs = AccountSet().OpenOrRaise(
            QStringLiteral("Select * From ") + PlainName(table) + QStringLiteral(" Where ID=?"), {recordID});
    } catch (const vb::VbError& e) {
        logUnreadable(table, e);
        return true;
    }
    if (rs->EOF_()) return true;
    return editDelAllowed(editDelFactsOf(*rs), table, deniedOnce(cmd));
}

bool IsCanDelSelRows(int commandID, vgrid::FlexGrid* grid, const QString& table) {
    if (!grid) return false;
    const int n = grid->SelectedRows();
    if (n == 0) return false;
    QList<int> ids; // in the selection's order, each record once
    QSet<int> seen;
    for (int i = 0; i < n; ++i) {
        const int r = grid->SelectedRow(i);
        if (r < grid->FixedRows()) continue;
        const int id = rowID(grid, r);
        if (!seen.contains(id)) {
            seen.insert(id);
            ids << id;
        }
    }
    // The records are read a chunk at a time, not one statement per row, and only the columns the
    // rule reads (those the table has; all of them when its columns cannot be told).
    QString columns = QStringLiteral("*");
    vdb::SkipFailure([&] {
        const QHash<QString, vdb::ColumnTypes::Kind> kinds = AccountSet().ColumnKinds(PlainName(table));
        if (!kinds.contains(QStringLiteral("id"))) return;
        QStringList read;
        for (const char* c : {"ID", "Title", "Name", "BillMan", "AuthResult", "AuthStatus"})
            if (kinds.contains(QString::fromLatin1(c).toLower())) read << QString::fromLatin1(c);
        columns = read.join(QLatin1Char(','));
    });
    QHash<int, EditDelFacts> facts;
    try {
        for (int from = 0; from < ids.size(); from += kRuleChunk) {
            const QList<int> part = ids.mid(from, kRuleChunk);
            QVariantList values;
            QStringList marks;
            for (int id : part) {
                values << id;
                marks << QStringLiteral("?");
            }
            vdb::RecordsetPtr rs = AccountSet().OpenOrRaise(
                QStringLiteral("Select ") + columns + QStringLiteral(" From ") + PlainName(table) +
                    QStringLiteral(" Where ID In (") + marks.join(QLatin1Char(',')) + QLatin1Char(')'),
                values);
            for (; !rs->EOF_(); rs->MoveNext())
                facts.insert(rs->Value(QStringLiteral("ID")).toInt(), editDelFactsOf(*rs));
        }
    } catch (const vb::VbError& e) {
        logUnreadable(table, e);
        return true;
    }
    const auto denied = deniedOnce(commandOrList(commandID));
    for (int id : std::as_const(ids)) {
        const auto it = facts.constFind(id);
        // A record that is not there is allowed, as for one record.
        if (it != facts.constEnd() && !editDelAllowed(*it, table, denied)) return false;
    }
    return true;
}

void ObjectDelRel(int kind, const QString& table, int recordID) {
    deleteRelated(AccountSet(), relationDeletes(table), kind, recordID);
}

void ObjectDelPropRows(const clsProp& tab, int recordID) {
    if (tab.OrderType == 0) return;
    const auto& detailOf = mdlLinks::Records().orderDetailTable;
    if (!detailOf) {
        mdlFile::WriteInfoLog("mdlDoc", QStringLiteral("ObjectDelPropRows"), QString::number(tab.OrderType),
                              QStringLiteral("订单明细表暂未提供，属性页订单的明细未删除"));
        return;
    }
    const QString detail = detailOf(tab.OrderType);
    // Kinds 20, 60 and 4701 keep no lines: there are none to delete.
    if (detail.isEmpty()) {
        mdlFile::WriteInfoLog("mdlDoc", QStringLiteral("ObjectDelPropRows"), QString::number(tab.OrderType),
                              QStringLiteral("该类单据没有明细表，属性页订单无明细可删除"));
        return;
    }
    AccountSet().ExecuteOrRaise(QStringLiteral("Delete From ") + PlainName(detail) +
                                    QStringLiteral(" Where BillCode In (Select Code From ") +
                                    PlainName(tab.TableName) + QStringLiteral(" Where ObjID=?)"),
                                {recordID});
}

void ObjectDel(int kind, int commandID, vgrid::FlexGrid* grid, const QString& table, bool withDependants,
               const QList<clsProp>& tabs, const QString& childTable, const std::function<void()>& alsoInside) {
    if (!grid) return;
    const int cmd = commandOrList(commandID);
    if (mdlSystem::IsOperDeniedMsg(cmd, 4)) return;
    if (!IsCanDelSelRows(cmd, grid, table)) return;
    QString prompt;
    QVector<int> selected;
    if (!mdlGridEx::ShowDelMsg(grid, prompt, 0, selected)) return;
    BusyCursor busy;
    QList<DelRow> rows;
    QStringList identity;
    vdb::SkipFailure([&] { identity = identityColumns(grid, AccountSet(), PlainName(table)); });
    for (int r : selected)
        if (r >= grid->FixedRows()) {
            DelRow d{r, rowID(grid, r), rowText(grid, r, "Code"), rowText(grid, r, "Name"), {}};
            for (const QString& key : identity)
                d.identity << grid->TextMatrix(r, grid->ColIndex(key));
            rows.append(d);
        }
    std::sort(rows.begin(), rows.end(), [](const DelRow& a, const DelRow& b) { return a.row > b.row; });
    const bool hasCode = grid->ColIndex(QStringLiteral("Code")) > 0;
    const bool hasID = grid->ColIndex(QStringLiteral("ID")) > 0;
    QString deleteSql = QStringLiteral("Delete From ") + table + QStringLiteral(" Where ID=?");
    for (const QString& key : identity)
        deleteSql += QStringLiteral(" And Coalesce(") + key + QStringLiteral(",'')=?");
    QStringList gone;
    const bool done = ErrorBlock(
        "mdlDoc", "ObjectDel", table,
        [&] {
            vdb::Vollex11Conn& conn = AccountSet();
            PlainName(table);
            gone.clear();
            const QList<RelDelete> rels = relationDeletes(table);
            vdb::RunInTransaction(conn, [&] {
                QList<mdlJxc::SysLogLine> log;
                for (const DelRow& d : rows) {
                    // The record goes first; one that another user deleted already takes nothing with
                    // it, since its ID may now belong to a new record and its dependants.
                    conn.ExecuteOrRaise(deleteSql, QVariantList{d.id} + d.identity);
                    if (conn.RowsAffected() < 1) {
                        QString shown = d.code;
                        for (const QVariant& v : d.identity)
                            if (shown.isEmpty()) shown = v.toString();
                        gone << (shown.isEmpty() ? QString::number(d.id) : shown);
                        continue;
                    }
                    log << mdlJxc::SysLogLine{d.code, QStringLiteral("删除"),
                                              QStringLiteral("删除") + d.code + d.name};
                    deleteRelated(conn, rels, kind, d.id);
                    if (!withDependants) continue;
                    for (const clsProp& tab : tabs) {
                        ObjectDelPropRows(tab, d.id);
                        if (!tab.TableName.isEmpty() && tab.TableName.toLower() != table.toLower())
                            conn.ExecuteOrRaise(QStringLiteral("Delete From ") + PlainName(tab.TableName) +
                                                    QStringLiteral(" Where ObjID=?"),
                                                {d.id});
                    }
                    if (childTable.isEmpty()) continue;
                    if (hasCode)
                        conn.ExecuteOrRaise(QStringLiteral("Delete From ") + PlainName(childTable) +
                                                QStringLiteral(" Where BillCode=?"),
                                            {d.code});
                    if (hasID)
                        conn.ExecuteOrRaise(QStringLiteral("Delete From ") + PlainName(childTable) +
                                                QStringLiteral(" Where PID=?"),
                                            {d.id});
                }
                mdlJxc::AppendSysLogs(log);
                if (alsoInside) alsoInside();
            });
        });
    // Nothing was deleted: the rows stay, and the user is told rather than shown them gone.
    if (!done) {
        MsgBox(QStringLiteral("删除失败，记录未作任何改动！"), vbExclamation);
        return;
    }
    // The records are gone (also those another user deleted first); now their rows go, at once.
    QVector<int> shown;
    for (const DelRow& d : rows)
        shown << d.row;
    grid->RemoveItems(shown);
    // A record another user deleted (or whose ID went to a new record) first is refused, not reported
    // as deleted by this user.
    if (!gone.isEmpty())
        MsgBox(QStringLiteral("以下记录已不存在（可能已被其他用户删除或修改），未删除任何相关数据：") + kCr +
                   gone.join(QStringLiteral("、")),
               vbExclamation);
}

void ObjectDelNull(vgrid::FlexGrid* grid, const QString& table, const QString& field, int commandID) {
    if (!grid) return;
    if (mdlSystem::IsOperDeniedMsg(commandOrList(commandID), 4)) return;
    const int col = grid->ColIndex(field);
    if (col < 0) return;
    QList<DelRow> rows;
    for (int r = grid->Rows() - 1; r >= grid->FixedRows(); --r)
        if (grid->TextMatrix(r, col).isEmpty()) rows.append({r, rowID(grid, r), {}, {}, {}});
    if (rows.isEmpty()) return;
    const bool done = ErrorBlock("mdlDoc", "ObjectDelNull", table, [&] {
        vdb::Vollex11Conn& conn = AccountSet();
        vdb::RunInTransaction(conn, [&] {
            for (const DelRow& d : rows)
                conn.ExecuteOrRaise(QStringLiteral("Delete From ") + PlainName(table) +
                                        QStringLiteral(" Where ID=?"),
                                    {d.id});
        });
    });
    if (!done) return;
    for (const DelRow& d : rows)
        grid->RemoveItem(d.row);
    int first = 0, last = 0;
    QString name = table;
    mdlGridEx::RefreshOrderNo(grid, first, last, true, AccountSet(), name);
}

} // namespace mdlDoc
