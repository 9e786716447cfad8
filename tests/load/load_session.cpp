/*
 * Runs a random mix of record operations for one simulated user and checks afterwards that the
 * database agrees with what was reported. PrepareDatabase creates the tables and seeds the flow,
 * users and records; RunSession then loops until its time is up and hands outcomes as text lines
 * to a callback; Verify turns those lines into expected counts and compares them with the stored
 * rows, lines, approval steps and log. The wording of the lines is thus the contract between
 * RunSession and Verify. Both PrepareDatabase and RunSession lend the caller's connection to the
 * global gSession and take it back before returning.
 */
#include "load/load_session.h"

#include "app/session.h"
#include "core/msg_box.h"
#include "core/shared_records.h"
#include "data/record_ids.h"
#include "data/row_guard.h"
#include "platform/db/recordset.h"
#include "platform/db/schema_def.h"
#include "platform/db/vollex11_conn.h"
#include "platform/grid/flex_grid.h"
#include "platform/vb/vb_error.h"
#include "records/approval/doc_auth.h"
#include "records/approval/doc_delete.h"
#include "security/perm_cache.h"
#include "security/sys_log.h"

#include <QElapsedTimer>
#include <QHash>
#include <QMap>
#include <QSet>
#include <QThread>
#include <algorithm>
#include <random>

namespace loadrun {

namespace {

const QString kTable = QStringLiteral("LoadRec");
// The status a new record gets; the PASS branch of RunSession skips records that carry another
// one.
const QString kWaiting = QStringLiteral("等待办理");

// Two columns double as counters that Verify reads: Qty grows by one with each saved edit, and
// AuthStepNo must equal the number of reported passes. LoadLine repeats the record's code in
// BillCode, so a line can be traced to its record even when PID points elsewhere.
const char* kLoadTables = R"(
table LoadRec
    ID long key
    Code text
    Name text
    Qty long
    BillMan text
    FlowID long
    AuthStepNo long
    AuthStepName text
    AuthStatus text
    AuthResult text
    AuthMan text
    AuthTime date
    AuthNote text
    NextAuthMan text
    AuthEdManList text
    FlowSDate date
    FlowEDate date
table LoadLine
    ID long key
    PID long
    BillCode text
    Note text
)";

// Three users give "U0,U1,U2"; zero users give an empty string.
QString userList(int users) {
    QStringList names;
    for (int u = 0; u < users; ++u)
        names << QStringLiteral("U%1").arg(u);
    return names.join(QLatin1Char(','));
}

// The named tables of a shipped database's schema text.
bool makeShipped(vdb::Vollex11Conn& conn, const char* database, QSet<QString> tables, QString* error) {
    vdb::SchemaDef all, part;
    if (!vdb::ParseSchemaFile(QStringLiteral(VR_SOURCE_DIR "/schema/%1.schema").arg(QLatin1String(database)),
                              &all, error))
        return false;
    part.database = all.database;
    // tables is this function's own copy, so each name found is struck off and what remains at the
    // end was not in the file.
    for (const vdb::TableDef& t : all.tables)
        if (tables.remove(t.name)) part.tables.append(t);
    // A missing name fails the call before any table of this schema is created.
    if (!tables.isEmpty()) {
        *error = QStringLiteral("not in the schema: ") + QStringList(tables.values()).join(u',');
        return false;
    }
    return vdb::CreateSchema(conn, part, error);
}

// A record and its two lines, one log line, in one transaction; the new record's ID.
int addRecord(vdb::Vollex11Conn& conn, const QString& code, const QString& maker, const QString& approvers) {
    // Record, lines and log entry share one transaction, so an exception on the way must not leave
    // a record without its two lines or its log entry, both of which Verify counts.
    return vdb::RunInTransaction(conn, [&] {
        const int id = mdlIndex::InsertWithNewID(conn, kTable, QStringLiteral("ID"), [&](int newID) {
            // Qty and AuthStepNo start at 0, the base for Verify's counts, and FlowID 1 is the
            // flow seeded by PrepareDatabase. The approver list gets a closing comma here, for
            // example "U0,U1,".
            return conn.ExecuteP(
                QStringLiteral("Insert Into LoadRec (ID, Code, Name, Qty, BillMan, FlowID, AuthStepNo, "
                               "AuthStatus, NextAuthMan) Values (?, ?, ?, 0, ?, 1, 0, ?, ?)"),
                {newID, code, code, maker, kWaiting, approvers + QLatin1Char(',')});
        });
        // Exactly two lines, because Verify reports a record with any other number.
        for (int line = 0; line < 2; ++line)
            mdlIndex::InsertWithNewID(
                conn, QStringLiteral("LoadLine"), QStringLiteral("ID"), [&](int lineID) {
                    return conn.ExecuteP(
                        QStringLiteral("Insert Into LoadLine (ID, PID, BillCode, Note) Values (?, ?, ?, ?)"),
                        {lineID, id, code, QString::number(line)});
                });
        mdlJxc::AppendSysLog(code, QStringLiteral("增加"), QStringLiteral("增加") + code);
        return id;
    });
}

// Identity of a record as a list read showed it. The record may have been changed or deleted
// since.
struct Listed {
    qint64 id;
    QString code;
};

} // namespace

// Tables come first, then flow and users in one transaction, then each record in a transaction of
// its own. A failure therefore leaves whatever was committed before it, and a new attempt needs an
// empty database again.
bool PrepareDatabase(vdb::Vollex11Conn& conn, int records, int users, QString* error) {
    if (!makeShipped(conn, "tmpvr",
                     {QStringLiteral("OA_FlowList"), QStringLiteral("OA_FlowStep"),
                      QStringLiteral("OA_AuthStep"), QStringLiteral("OA_FlowAuthList"),
                      QStringLiteral("HT_Auth"), QStringLiteral("Sys_Users"), QStringLiteral("Sys_UGroup"),
                      QStringLiteral("Sys_Log")},
                     error) ||
        !makeShipped(conn, "vrcfg", {QStringLiteral("SysTblRelD"), QStringLiteral("DBTblField")}, error))
        return false;
    vdb::SchemaDef schema;
    if (!vdb::ParseSchema(QString::fromUtf8(kLoadTables), &schema, error) ||
        !vdb::CreateSchema(conn, schema, error))
        return false;
    const QString approvers = userList(users);
    try {
        vdb::RunInTransaction(conn, [&] {
            // Flow ID 1 is what addRecord stores in FlowID and what RunSession passes when it
            // approves; DBID ties the flow to kKind.
            conn.ExecuteOrRaise(
                QStringLiteral("Insert Into OA_FlowList (ID, DBID, Name, StepS, UserListPerm) Values "
                               "(1, ?, '负载流程', '1', '[所有人]')"),
                {kKind});
            // Steps are numbered from 1, so a record at AuthStepNo 0 has passed none of them. Each
            // step admits the full user list, which lets any session approve any record at any
            // step.
            for (int step = 1; step <= kSteps; ++step)
                conn.ExecuteOrRaise(QStringLiteral("Insert Into OA_FlowStep (ID, ObjID, StepNo, Name, "
                                                   "AuthManList) Values (?, 1, ?, ?, ?)"),
                                    {step, step, QStringLiteral("第%1步").arg(step), approvers});
            // IDs start at 1 while names start at 0: user U0 is stored with ID 1.
            for (int u = 0; u < users; ++u)
                conn.ExecuteOrRaise(
                    QStringLiteral("Insert Into Sys_Users (ID, ParentID, Name, GroupID, AuthGrade) "
                                   "Values (?, 0, ?, 0, 0)"),
                    {u + 1, QStringLiteral("U%1").arg(u)});
        });
        gSession.DbConn.reset();
        for (int r = 0; r < records; ++r) {
            // The seed rows go in like any other addition, through a session of their own.
            auto shared = std::shared_ptr<vdb::Vollex11Conn>(&conn, [](vdb::Vollex11Conn*) {});
            // The caller owns conn. The empty deleter lets the shared pointer be reset without
            // destroying the connection.
            gSession.DbConn = shared;
            // The prefix "I-" sets seed records apart from those of the sessions ("S..."); Verify
            // relies on it to count the seeds' log lines.
            addRecord(conn, QStringLiteral("I-%1").arg(r), QStringLiteral("U0"), approvers);
        }
        gSession.DbConn.reset();
    } catch (const std::exception& e) {
        // The failure path clears the global too, or it would keep pointing at a connection whose
        // owner may destroy it.
        gSession.DbConn.reset();
        *error = QString::fromUtf8(e.what());
        return false;
    }
    return true;
}

void RunSession(vdb::Vollex11Conn& conn, int session, int users, int milliseconds, unsigned seed,
                const std::function<void(const QString&)>& report) {
    // Both globals share one pointer that does not own conn, so conn must outlive this call and
    // both must be reset at its end.
    gSession.DbConn = std::shared_ptr<vdb::Vollex11Conn>(&conn, [](vdb::Vollex11Conn*) {});
    gDbSys = gSession.DbConn;
    gSession.UserName = QStringLiteral("U%1").arg(session);
    gSession.DBVer = 25;
    // Rights are not what the sessions measure: each acts as the administrator, who holds them all.
    gSession.IsAdmin = true;
    gPermCache = std::make_shared<PermDictionary>();
    gPermCache->Loaded = true;
    const QString approvers = userList(users);
    std::mt19937 random(seed);
    // Draws from 0 to n - 1, so n must be at least 1. The pick from the list meets this because an
    // empty list has already led to a LIST.
    auto chance = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };
    QList<Listed> list; // as this user's list window last read it
    auto readList = [&] {
        list.clear();
        vdb::RecordsetPtr rs = conn.OpenOrRaise(QStringLiteral("Select ID, Code From LoadRec Order By ID"));
        for (; !rs->EOF_(); rs->MoveNext())
            list.append({rs->Value(0).toLongLong(), rs->Value(1).toString()});
    };
    // Numbers this session's additions. Together with the session number it makes codes unique
    // across sessions, provided each session of a run has its own number.
    int added = 0;
    QElapsedTimer clock;
    clock.start();
    // Time is checked only between operations, so the last one may run past the limit.
    while (clock.elapsed() < milliseconds) {
        // Out of 100 draws, 0-9 list, 10-24 add, 25-59 edit, 60-71 delete and 72-99 approve. An
        // empty list forces a LIST whatever the draw, so while the table holds no records the
        // session does nothing but read it.
        const int pick = chance(100);
        // Declared outside the try block so that the handler can name the operation that threw.
        QString kind;
        try {
            if (list.isEmpty() || pick < 10) {
                kind = QStringLiteral("LIST");
                readList();
                continue;
            }
            // The list is not updated by the session's own additions and deletes, so the row
            // picked may be one that this very session has already deleted.
            const Listed seen = list.at(chance(int(list.size())));
            if (pick < 25) {
                kind = QStringLiteral("ADD");
                // The counter moves before the insert, so a failed addition uses up its number and
                // its code does not come back.
                const QString code = QStringLiteral("S%1-%2").arg(session).arg(++added);
                addRecord(conn, code, gSession.UserName, approvers);
                // Reported only after addRecord has returned. If it throws, the handler writes a
                // FAILED line, which Verify does not count as an addition.
                report(QStringLiteral("ADD ") + code);
            } else if (pick < 60) {
                // An edit window: the record as loaded, a moment of typing, then the save's check.
                kind = QStringLiteral("EDIT");
                vdb::RecordsetPtr rs =
                    conn.OpenOrRaise(QStringLiteral("Select * From LoadRec Where ID=?"), {seen.id});
                if (rs->EOF_()) {
                    report(QStringLiteral("REFUSED EDIT"));
                    continue;
                }
                // Only these three columns are in the snapshot. Each saved edit raises Qty, so a
                // snapshot taken before another session's edit no longer matches the row.
                const mdlIndex::RowSnapshot loaded = mdlIndex::SnapshotRow(
                    *rs, {QStringLiteral("Code"), QStringLiteral("Name"), QStringLiteral("Qty")});
                const QString code = rs->Value(QStringLiteral("Code")).toString();
                const qint64 qty = rs->Value(QStringLiteral("Qty")).toLongLong();
                // Lets go of the recordset before the pause, so it is not held open during the
                // simulated typing.
                rs.reset();
                QThread::msleep(chance(15));
                // The new Qty is computed from the value read before the pause, so comparison and
                // update belong in one transaction. Without the comparison two sessions could both
                // read 4 and both store 5; Verify would then find one more edit reported than
                // stored.
                const bool saved = vdb::RunInTransaction(conn, [&] {
                    if (mdlIndex::HoldAndCompareRow(conn, kTable, seen.id, loaded) !=
                        mdlIndex::RowState::Unchanged)
                        return false;
                    conn.ExecuteOrRaise(QStringLiteral("Update LoadRec Set Qty=?, Name=? Where ID=?"),
                                        {qty + 1, code + QLatin1Char('*'), seen.id});
                    // Written in the same transaction as the update, since Verify expects one log
                    // line for each reported edit.
                    mdlJxc::AppendSysLog(code, QStringLiteral("修改"), QStringLiteral("修改") + code);
                    return true;
                });
                report(saved ? QStringLiteral("EDIT ") + code : QStringLiteral("REFUSED EDIT"));
            } else if (pick < 72) {
                // The list window's delete of the row as the list shows it, however old the list.
                kind = QStringLiteral("DEL");
                // Builds the least grid that the delete needs: row 0 and column 0 are fixed,
                // column 1 holds the ID and column 2 the code.
                auto grid = std::make_unique<vgrid::FlexGrid>();
                grid->SetFixedRows(1);
                grid->SetFixedCols(1);
                grid->SetCols(3);
                grid->SetRows(1);
                grid->SetColKey(1, QStringLiteral("ID"));
                grid->SetColKey(2, QStringLiteral("Code"));
                // The leading tab leaves the fixed column empty, so ID and code land in columns 1
                // and 2 of the new row 1, which is then selected.
                grid->AddItem(QLatin1Char('\t') + QString::number(seen.id) + QLatin1Char('\t') + seen.code);
                grid->SetSelectionMode(vgrid::SelMode::ListBox);
                grid->SetIsSelected(1, true);
                // Stands in for the user by answering Yes, and keeps the messages for the check
                // below. It has to exist before ObjectDel is called.
                MsgBoxCapture box(vbYes);
                mdlDoc::ObjectDel(kKind, 0, grid.get(), kTable, true, {}, QStringLiteral("LoadLine"));
                // The outcome is read from the captured messages, so these two phrases must stay
                // in step with the wording that the delete uses for a vanished record or a
                // failure.
                bool refused = false;
                for (const auto& m : box.Messages())
                    refused = refused || m.prompt.contains(QStringLiteral("已不存在")) ||
                              m.prompt.contains(QStringLiteral("失败"));
                report(refused ? QStringLiteral("REFUSED DEL") : QStringLiteral("DEL ") + seen.code);
            } else {
                kind = QStringLiteral("PASS");
                vdb::RecordsetPtr rs = conn.OpenOrRaise(
                    QStringLiteral("Select Code, AuthStepNo, AuthStatus From LoadRec Where ID=?"), {seen.id});
                // A record that is gone or no longer waiting is passed over without a report line.
                if (rs->EOF_() || rs->Value(2).toString() != kWaiting) continue;
                // Carries the step, status and code just read, so the approval is tied to what
                // this user saw and not to the record's state at the time of saving.
                const mdlDoc::AuthSeen where{rs->Value(1).toInt(), kWaiting, rs->Value(0).toString()};
                rs.reset();
                const mdlDoc::AuthOutcome outcome =
                    mdlDoc::SaveAuthInfoOneEx(QStringLiteral("负载记录"), 1, kKind, kTable, int(seen.id),
                                              QStringLiteral("通过"), QString(), QString(), where);
                if (outcome == mdlDoc::AuthOutcome::Recorded)
                    report(QStringLiteral("PASS %1 %2").arg(where.code).arg(where.stepNo + 1));
                else if (outcome == mdlDoc::AuthOutcome::Conflict || outcome == mdlDoc::AuthOutcome::Failed)
                    report(QStringLiteral("REFUSED PASS")); // moved on, or deleted since it was read
                else
                    report(QStringLiteral("FAILED PASS outcome %1").arg(int(outcome)));
            }
        } catch (const std::exception& e) {
            // One failed operation does not end the session. simplified() folds line breaks in the
            // message into spaces, which keeps the report to a single line.
            report(QStringLiteral("FAILED ") + kind + QLatin1Char(' ') +
                   QString::fromUtf8(e.what()).simplified());
        }
    }
    gSession.DbConn.reset();
    gDbSys.reset();
}

// Expects the reports of all sessions together, after they have ended; a missing report would show
// up as a mismatch.
QStringList Verify(vdb::Vollex11Conn& conn, const QStringList& reports) {
    QStringList problems;
    QSet<QString> added, deleted;
    QHash<QString, int> edits, passes;
    int logged = 0;
    for (const QString& line : reports) {
        // Codes contain no spaces, so the second word is the whole code. "REFUSED EDIT" and
        // "FAILED ..." lines also split, but their first word matches no branch and they count for
        // nothing.
        const QStringList p = line.split(QLatin1Char(' '));
        if (p.size() < 2) continue;
        const QString& code = p[1];
        if (p[0] == QLatin1String("ADD")) {
            added << code;
            // Counts the operations that write a log line through this program: ADD, EDIT and DEL.
            // Passes are left out.
            ++logged;
        } else if (p[0] == QLatin1String("EDIT")) {
            ++edits[code];
            ++logged;
        } else if (p[0] == QLatin1String("DEL")) {
            if (deleted.contains(code)) problems << QStringLiteral("%1 reported deleted twice").arg(code);
            deleted << code;
            ++logged;
        } else if (p[0] == QLatin1String("PASS")) {
            ++passes[code];
        }
    }
    struct Row {
        qint64 id;
        qint64 qty;
        int step;
        QString status;
    };
    QMap<QString, Row> rows;
    QHash<qint64, QString> codeOf;
    vdb::RecordsetPtr rs = conn.OpenOrRaise(
        QStringLiteral("Select ID, Code, Qty, AuthStepNo, AuthStatus From LoadRec Order By ID"));
    for (; !rs->EOF_(); rs->MoveNext()) {
        const QString code = rs->Value(1).toString();
        // The later row replaces the earlier one in rows, while codeOf keeps both IDs, so the
        // lines of either can still be matched.
        if (rows.contains(code)) problems << QStringLiteral("%1 stored twice").arg(code);
        rows.insert(code, {rs->Value(0).toLongLong(), rs->Value(2).toLongLong(), rs->Value(3).toInt(),
                           rs->Value(4).toString()});
        codeOf.insert(rs->Value(0).toLongLong(), code);
    }
    // A code that was both added and deleted is expected to be absent, so it is excluded here and
    // covered by the next loop.
    for (const QString& code : added)
        if (!deleted.contains(code) && !rows.contains(code))
            problems << QStringLiteral("%1 reported added, not stored").arg(code);
    for (const QString& code : deleted)
        if (rows.contains(code)) problems << QStringLiteral("%1 reported deleted, still stored").arg(code);
    for (auto it = rows.cbegin(); it != rows.cend(); ++it) {
        // Qty starts at 0 and gains 1 per edit, so five reported edits with 4 stored mean that one
        // overwrote another. A record nobody edited yields 0 from value().
        if (it->qty != edits.value(it.key()))
            problems << QStringLiteral("%1: %2 edits reported, %3 stored (lost update)")
                            .arg(it.key())
                            .arg(edits.value(it.key()))
                            .arg(it->qty);
        QList<int> steps;
        vdb::RecordsetPtr h = conn.OpenOrRaise(
            QStringLiteral("Select StepNo From OA_AuthStep Where DBID=? And ObjID=? Order By StepNo"),
            {kKind, it->id});
        for (; !h->EOF_(); h->MoveNext())
            steps << h->Value(0).toInt();
        // Two reported passes require the history 1, 2 and a record at step 2. A history of 1, 1
        // or of 2 alone fails, and no passes require an empty history and step 0.
        QList<int> expected;
        for (int s = 1; s <= passes.value(it.key()); ++s)
            expected << s;
        if (steps != expected || it->step != int(expected.size()))
            problems << QStringLiteral("%1: %2 passes reported, history steps %3, record at step %4")
                            .arg(it.key())
                            .arg(passes.value(it.key()))
                            .arg([&] {
                                QStringList t;
                                for (int s : steps)
                                    t << QString::number(s);
                                return t.join(u',');
                            }())
                            .arg(it->step);
    }
    vdb::RecordsetPtr lines = conn.OpenOrRaise(QStringLiteral("Select PID, BillCode From LoadLine"));
    QHash<QString, int> lineCount;
    for (; !lines->EOF_(); lines->MoveNext()) {
        // PID says where the line hangs now, the tag which record it was written for. A PID
        // without a record means the delete left the line behind; a differing code means it hangs
        // under another record.
        const qint64 pid = lines->Value(0).toLongLong();
        const QString tag = lines->Value(1).toString();
        if (!codeOf.contains(pid))
            problems << QStringLiteral("line of %1 left without its record").arg(tag);
        else if (codeOf.value(pid) != tag)
            problems << QStringLiteral("line of %1 under record %2").arg(tag, codeOf.value(pid));
        ++lineCount[tag];
    }
    // Counts are kept by tag, so a line that has moved to another record still counts for the one
    // it was written for.
    for (auto it = rows.cbegin(); it != rows.cend(); ++it)
        if (lineCount.value(it.key()) != 2)
            problems << QStringLiteral("%1 has %2 lines").arg(it.key()).arg(lineCount.value(it.key()));
    vdb::RecordsetPtr orphans = conn.OpenOrRaise(
        QStringLiteral("Select Count(*) From OA_AuthStep Where ObjID Not In (Select ID From LoadRec)"));
    if (orphans->Value(0).toInt() != 0)
        problems << QStringLiteral("%1 history rows of deleted records").arg(orphans->Value(0).toInt());
    // Every reported add, edit and delete wrote its log line; the seed rows wrote theirs.
    const int seeded =
        int(std::count_if(rows.keyBegin(), rows.keyEnd(),
                          [](const QString& c) { return c.startsWith(QLatin1String("I-")); })) +
        int(std::count_if(deleted.cbegin(), deleted.cend(),
                          [](const QString& c) { return c.startsWith(QLatin1String("I-")); }));
    // Seeds count whether still stored or deleted meanwhile, as their log line was written either
    // way. With 50 seeds and 40 reported adds, edits and deletes, 90 log lines are expected.
    const int lines_ = conn.OpenOrRaise(QStringLiteral("Select Count(*) From Sys_Log"))->Value(0).toInt();
    if (lines_ != logged + seeded)
        problems
            << QStringLiteral("%1 log lines for %2 reported operations").arg(lines_).arg(logged + seeded);
    return problems;
}

// The order must match ConfigureFromArgs; the worker process places these five after its four run
// settings.
QStringList ConnectionArgs(const vdb::Vollex11Conn& conn) {
    return {QString::number(conn.DBType), conn.DataSource, conn.Database, conn.User, conn.Password};
}

// With fewer than five arguments conn stays untouched; further ones are ignored.
bool ConfigureFromArgs(vdb::Vollex11Conn& conn, const QStringList& args) {
    if (args.size() < 5) return false;
    conn.DBType = args[0].toInt();
    conn.DataSource = args[1];
    conn.Database = args[2];
    conn.User = args[3];
    conn.Password = args[4];
    return true;
}

} // namespace loadrun
