// Work on many rows of the equipment ledger at once, on SQLite and PostgreSQL, each against a bare
// program doing the same work on the same database, timed in turn in one run (wall time, medians):
//   group tree     10,000 groups (100 top groups of 99 each) loaded whole into a shown tree with
//                  LoadIndexAll (bare: one read of the groups and a plain QTreeWidget filled);
//   approval batch 1,000 rows of an approval list passed with SaveAuthInfoAll (bare, the faster of
//                  two ways, each in one transaction with the flow read once: row by row, the
//                  records' states read 100 at a time, then per row the record moved on, its history
//                  and overview rows written; or set-wise, each of those a statement for all the
//                  keys, sent as one array);
//   delete         1,000 selected rows of a list grid deleted with ObjectDel (bare, the faster of
//                  row by row, the statements ObjectDel runs per row, and set-wise, each of them once
//                  for all the keys: the record, its log line, its dependants and approval rows, in
//                  one transaction).
#include "bench_bare_view.h"
#include "bench_ledger_support.h"
#include "core/core_links.h"
#include "core/msg_box.h"
#include "core/shared_records.h"
#include "data/grid_oper_cols.h"
#include "data/tree_index.h"
#include "platform/grid/flex_grid.h"
#include "records/approval/doc_auth_batch.h"
#include "records/approval/doc_delete.h"

#include <QApplication>
#include <QDateTime>
#include <QStyle>
#include <QTreeWidget>
#include <benchmark/benchmark.h>

namespace {

using vdb::Engine;
using vrbench::Ledger;

constexpr int kBatch = 1000;
constexpr int kBatchRuns = 5;

QString where(Engine e, int rows) {
    return rows > 0 ? QStringLiteral("%1, %2 rows").arg(QLatin1String(vrbench::EngineName(e))).arg(rows)
                    : QString::fromLatin1(vrbench::EngineName(e));
}

// ---- group tree ---------------------------------------------------------------------------------

constexpr int kTopGroups = 100, kSubGroups = 99;

bool addGroups(Vollex11Conn& c) {
    QStringList script{QStringLiteral("BEGIN")};
    int id = 0;
    for (int top = 1; top <= kTopGroups; ++top) {
        const int topID = ++id;
        QStringList values{QStringLiteral("(%1,0,%2,'%3','分组%1',0)")
                               .arg(topID)
                               .arg(top)
                               .arg(top, 3, 10, QLatin1Char('0'))};
        for (int sub = 1; sub <= kSubGroups; ++sub)
            values << QStringLiteral("(%1,%2,%3,'%4%5','分组%1',0)")
                          .arg(++id)
                          .arg(topID)
                          .arg(sub)
                          .arg(top, 3, 10, QLatin1Char('0'))
                          .arg(sub, 3, 10, QLatin1Char('0'));
        script << QStringLiteral("INSERT INTO Equip_Group (ID,ParentID,OrderNo,Code,Name,IsHide) VALUES ") +
                      values.join(QLatin1Char(','));
    }
    script << QStringLiteral("COMMIT") << QStringLiteral("ANALYZE");
    return c.ExecuteScript(script.join(QStringLiteral(";\n")));
}

void groupTree(benchmark::State& state, Engine e) {
    Ledger ledger(e, 0, false);
    if (!ledger.ok() || !addGroups(*ledger.conn)) {
        state.SkipWithError(ledger.error.isEmpty() ? qPrintable(ledger.conn->LastError())
                                                   : qPrintable(ledger.error));
        return;
    }
    const std::unique_ptr<vrbench::Bare> bare = ledger.bare();
    const QString read =
        QStringLiteral("SELECT ID, ParentID, Code, Name FROM Equip_Group ORDER BY ParentID, OrderNo");
    int nodes = 0;
    auto ours = [&] {
        QElapsedTimer t;
        t.start();
        QTreeWidget tree;
        tree.resize(300, 700);
        mdlIndex::SetTreeTable(&tree, QStringLiteral("Equip_Group"));
        tree.show();
        mdlIndex::LoadIndexAll(&tree, *ledger.conn, nullptr, 0, true, QString());
        tree.repaint();
        const double ms = t.nsecsElapsed() / 1e6;
        nodes = int(mdlIndex::AllNodes(&tree).size());
        return nodes == kTopGroups * (1 + kSubGroups) ? ms : -1;
    };
    // The careful program: the rows read once, each node under its parent found by ID in a hash,
    // the folder picture made once, every node open, as the program shows them.
    auto bareFill = [&] {
        QElapsedTimer t;
        t.start();
        QTreeWidget tree;
        tree.resize(300, 700);
        const double restyle = vrbench::StockLookMs(tree);
        tree.show();
        const QIcon folder = QApplication::style()->standardIcon(QStyle::SP_DirIcon);
        QHash<qint64, QTreeWidgetItem*> byID;
        byID.reserve(kTopGroups * (1 + kSubGroups));
        bare->rows(read, {}, [&](const QList<QByteArray>& f) {
            const qint64 id = f[0].toLongLong(), parent = f[1].toLongLong();
            QTreeWidgetItem* under = parent ? byID.value(parent) : nullptr;
            auto* node = under ? new QTreeWidgetItem(under) : new QTreeWidgetItem(&tree);
            node->setText(0, QString::fromUtf8(parent ? f[3] : f[2] + f[3]));
            node->setIcon(0, folder);
            byID.insert(id, node);
        });
        tree.expandAll();
        tree.repaint();
        return byID.size() == kTopGroups * (1 + kSubGroups) ? t.nsecsElapsed() / 1e6 - restyle : -1;
    };
    // Warm-up; a load of many seconds is measured once more, not five times.
    const double warm = ours();
    bareFill();
    vrbench::Paired p;
    for (auto _ : state)
        if (!vrbench::Interleave(p, warm > 2000 ? 1 : 5, ours, bareFill))
            state.SkipWithError("the tree did not show every group");
    state.counters["nodes"] = nodes;
    p.Report(state, "tree",
             qPrintable(QStringLiteral("group tree, 10,000 groups loaded (%1)").arg(where(e, 0))));
}

// ---- approval batch and delete ------------------------------------------------------------------

// A set of keys as one bound value, and the rows of its keys (column id): a careful program sends a
// batch's keys as one array rather than a statement per key.
QString keysFrom(const vrbench::Bare& bare, int param) {
    return bare.isPg()
               ? QStringLiteral("(SELECT unnest(CAST(%1 AS bigint[])) AS id)").arg(bare.placeholder(param))
               : QStringLiteral("(SELECT value AS id FROM json_each(%1))").arg(bare.placeholder(param));
}
QByteArray keyList(const vrbench::Bare& bare, int first, int n) {
    QByteArray list;
    for (int id = first; id < first + n; ++id)
        list += (list.isEmpty() ? "" : ",") + QByteArray::number(id);
    return bare.isPg() ? "{" + list + "}" : "[" + list + "]";
}
// A bound time in a statement whose value has no column to take its type from.
QString timeParam(const vrbench::Bare& bare, int param) {
    return bare.isPg() ? QStringLiteral("CAST(%1 AS timestamp)").arg(bare.placeholder(param))
                       : bare.placeholder(param);
}

// A bare side's batch on the next kBatch keys: `work(first, now)` timed, given the first key and the
// time to write; its milliseconds, or -1 when `done(first)` finds the work not done.
template <class Work, class Done> double timedBatch(int& next, Work work, Done done) {
    const int first = next;
    next += kBatch;
    const QByteArray now =
        QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toUtf8();
    QElapsedTimer t;
    t.start();
    work(first, now);
    const double ms = t.nsecsElapsed() / 1e6;
    return done(first) ? ms : -1;
}

// A set-wise bare side's batch: `work(keys, now)` in one transaction, keys the batch's keys as one
// bound array.
template <class Work, class Done> double setWiseBatch(int& next, vrbench::Bare& bare, Work work, Done done) {
    return timedBatch(
        next,
        [&](int first, const QByteArray& now) {
            const QByteArray keys = keyList(bare, first, kBatch);
            bare.run(QStringLiteral("BEGIN"));
            work(keys, now);
            bare.run(QStringLiteral("COMMIT"));
        },
        done);
}

// A list grid of the ledger's records first..first+n-1 (columns ID, Code, Name, BillMan, FLowID),
// shown, with the approval marks of the state when it is given (a marks row first).
std::unique_ptr<vgrid::FlexGrid> recordGrid(int first, int n, int authState = -1) {
    auto g = std::make_unique<vgrid::FlexGrid>();
    g->resize(1000, 600);
    const QStringList keys{QStringLiteral("ID"), QStringLiteral("Code"), QStringLiteral("Name"),
                           QStringLiteral("BillMan"), QStringLiteral("FLowID")};
    const int marks = authState >= 0 ? 1 : 0;
    g->SetCols(keys.size() + 1);
    g->SetRows(1 + marks + n);
    g->SetFixedRows(1);
    for (int c = 0; c < keys.size(); ++c) {
        g->SetColKey(c + 1, keys[c]);
        g->SetTextMatrix(0, c + 1, keys[c]);
    }
    for (int i = 0; i < n; ++i) {
        const int r = 1 + marks + i, id = first + i;
        g->SetTextMatrix(r, 1, QString::number(id));
        g->SetTextMatrix(r, 2, QStringLiteral("E%1").arg(id, 7, 10, QLatin1Char('0')));
        g->SetTextMatrix(r, 3, QStringLiteral("设备%1").arg(id));
        g->SetTextMatrix(r, 4, QStringLiteral("Admin"));
        g->SetTextMatrix(r, 5, QStringLiteral("1"));
    }
    if (authState >= 0) mdlGridEx::GridAddAuthCols(g.get(), authState);
    g->show();
    return g;
}

void approvalBatch(benchmark::State& state, Engine e) {
    const int rows = int(state.range(0));
    Ledger ledger(e, rows);
    if (!ledger.ok()) {
        state.SkipWithError(qPrintable(ledger.error));
        return;
    }
    Vollex11Conn& c = *ledger.conn;
    // A flow of two steps over the ledger; every record waiting at its first step, the
    // administrator's to decide.
    const bool made =
        c.ExecuteScript(QStringLiteral(
            "INSERT INTO OA_FlowList (ID, DBID, Name, StepS, UserListPerm) VALUES (1, 6020, '流程1', '1', "
            "'[所有人]');"
            "INSERT INTO OA_FlowStep (ObjID, StepNo, Name, AuthManList) VALUES (1, 1, '部门审核', 'Admin');"
            "INSERT INTO OA_FlowStep (ObjID, StepNo, Name, AuthManList) VALUES (1, 2, '领导审批', '乙');")) &&
        c.ExecuteP(QStringLiteral("UPDATE EquipMent SET FlowID=1, AuthStepNo=0, NextAuthMan='Admin,', "
                                  "AuthStatus='等待办理' WHERE ID<=?"),
                   {3 * kBatch * (kBatchRuns + 1)});
    if (!made) {
        state.SkipWithError(qPrintable(c.LastError()));
        return;
    }
    MsgBoxCapture boxes(vbOK);
    const std::unique_ptr<vrbench::Bare> bare = ledger.bare();
    auto ph = [&](int i) { return bare->placeholder(i); };
    // The records' states read ahead, 100 at a time, as a careful program reads them.
    constexpr int kChunk = 100;
    QStringList marks;
    for (int i = 1; i <= kChunk; ++i)
        marks << ph(i);
    const QString readStates =
        QStringLiteral("SELECT ID, FlowID, AuthStepNo, NextAuthMan, AuthStatus, BillMan, "
                       "Code, Name FROM EquipMent WHERE ID IN (%1)")
            .arg(marks.join(QStringLiteral(", ")));
    const QString readFlow =
        QStringLiteral("SELECT StepNo, Name, AuthManList FROM OA_FlowStep WHERE ObjID=%1 ORDER BY StepNo")
            .arg(ph(1));
    // The columns the action writes: the record's approval columns, the history row and the
    // overview row in full. Each placeholder once: SQLite numbers "?" by place, so a value used
    // twice is bound twice.
    const QString moveOn =
        QStringLiteral(
            "UPDATE EquipMent SET AuthStepNo=%1, AuthStepName=%2, NextAuthMan=%3, AuthStatus=%4, "
            "AuthMan=%5, AuthTime=%6, AuthEdManList=%7, AuthResult='通过', AuthNote='同意', FlowID=1, "
            "FlowSDate=%8, FlowEDate=NULL WHERE ID=%9")
            .arg(ph(1), ph(2), ph(3), ph(4), ph(5), ph(6), ph(7), ph(8), ph(9));
    const QString history =
        QStringLiteral(
            "INSERT INTO OA_AuthStep (ID, DBID, ObjID, FlowID, StepNo, StepName, AuthMan, AuthResult, "
            "AuthNote, AuthStatus, AuthTime, NextAuthMan) VALUES ((SELECT Coalesce(Max(ID), 0) + 1 FROM "
            "OA_AuthStep), 6020, %1, 1, 1, %2, %3, '通过', '同意', %4, %5, %6)")
            .arg(ph(1), ph(2), ph(3), ph(4), ph(5), ph(6));
    const QString overviewGone =
        QStringLiteral("DELETE FROM OA_FlowAuthList WHERE DBID=6020 AND ObjID=%1").arg(ph(1));
    const QString overview =
        QStringLiteral(
            "INSERT INTO OA_FlowAuthList (ID, DBID, ObjID, FlowID, ParentID, OrderCaption, Code, Name, "
            "BillMan, AuthStepNo, AuthStepName, AuthStatus, AuthResult, NextAuthMan, AuthMan, AuthTime, "
            "AuthEdManList, FlowSDate) VALUES ((SELECT Coalesce(Max(ID), 0) + 1 FROM OA_FlowAuthList), "
            "6020, %1, 1, 0, '设备台账', %2, %3, %4, 1, %5, %6, '通过', %7, %8, %9, %10, %11)")
            .arg(ph(1), ph(2), ph(3), ph(4), ph(5), ph(6), ph(7), ph(8), ph(9))
            .arg(ph(10), ph(11));
    // Each side's work is checked: every record of its rows moved on (a failed side reads -1).
    auto movedOn = [&](int first) {
        return c.Scalar(
                    QStringLiteral("Select Count(*) From EquipMent Where ID>=? And ID<? And AuthStepNo=1"),
                    {first, first + kBatch})
                   .toInt() == kBatch;
    };
    int next = 1;
    auto ours = [&] {
        const int first = next;
        next += kBatch;
        auto g = recordGrid(first, kBatch, 1);
        const int pass = g->ColIndex(QStringLiteral("@AuthPass"));
        for (int r = 2; r < g->Rows(); ++r)
            g->SetTextMatrix(r, pass, QStringLiteral("True"));
        QElapsedTimer t;
        t.start();
        mdlDoc::SaveAuthInfoAll(1, QStringLiteral("设备台账"), g.get(), 6020, QStringLiteral("EquipMent"));
        const double ms = t.nsecsElapsed() / 1e6;
        return movedOn(first) ? ms : -1;
    };
    auto plain = [&] {
        return timedBatch(
            next,
            [&](int first, const QByteArray& now) {
                bare->run(QStringLiteral("BEGIN"));
                bare->run(readFlow, {"1"});
                for (int id = first; id < first + kBatch; ++id) {
                    const QByteArray key = QByteArray::number(id);
                    if ((id - first) % kChunk == 0) {
                        QVector<QByteArray> ids;
                        for (int i = 0; i < kChunk; ++i)
                            ids << QByteArray::number(std::min(id + i, first + kBatch - 1));
                        bare->run(readStates, ids);
                    }
                    bare->run(moveOn, {"1", "部门审核", "乙,", "等待办理", "Admin", now, "Admin,", now, key});
                    bare->run(history, {key, "部门审核", "Admin", "审结", now, "乙,"});
                    bare->run(overviewGone, {key});
                    bare->run(overview, {key, "E" + key, "设备" + key, "Admin", "部门审核", "等待办理", "乙,",
                                         "Admin", now, "Admin,", now});
                }
                bare->run(QStringLiteral("COMMIT"));
            },
            movedOn);
    };
    // Set-wise: the same rows written, each statement once for the batch's keys.
    const QString keys = keysFrom(*bare, 1);
    const QString readStatesAll =
        QStringLiteral("SELECT ID, FlowID, AuthStepNo, NextAuthMan, AuthStatus, BillMan, Code, Name FROM "
                       "EquipMent WHERE ID IN %1")
            .arg(keys);
    const QString moveOnAll =
        QStringLiteral(
            "UPDATE EquipMent SET AuthStepNo=%1, AuthStepName=%2, NextAuthMan=%3, AuthStatus=%4, "
            "AuthMan=%5, AuthTime=%6, AuthEdManList=%7, AuthResult='通过', AuthNote='同意', FlowID=1, "
            "FlowSDate=%8, FlowEDate=NULL WHERE ID IN %9")
            .arg(ph(2), ph(3), ph(4), ph(5), ph(6), ph(7), ph(8), ph(9), keys);
    const QString historyAll =
        QStringLiteral(
            "INSERT INTO OA_AuthStep (ID, DBID, ObjID, FlowID, StepNo, StepName, AuthMan, AuthResult, "
            "AuthNote, AuthStatus, AuthTime, NextAuthMan) SELECT (SELECT Coalesce(Max(ID), 0) FROM "
            "OA_AuthStep) + row_number() OVER (ORDER BY k.id), 6020, k.id, 1, 1, %1, %2, '通过', '同意', %3, "
            "%4, %5 FROM %6 k")
            .arg(ph(2), ph(3), ph(4), timeParam(*bare, 5), ph(6), keys);
    const QString overviewGoneAll =
        QStringLiteral("DELETE FROM OA_FlowAuthList WHERE DBID=6020 AND ObjID IN %1").arg(keys);
    const QString overviewAll =
        QStringLiteral(
            "INSERT INTO OA_FlowAuthList (ID, DBID, ObjID, FlowID, ParentID, OrderCaption, Code, Name, "
            "BillMan, AuthStepNo, AuthStepName, AuthStatus, AuthResult, NextAuthMan, AuthMan, AuthTime, "
            "AuthEdManList, FlowSDate) SELECT (SELECT Coalesce(Max(ID), 0) FROM OA_FlowAuthList) + "
            "row_number() OVER (ORDER BY k.id), 6020, k.id, 1, 0, '设备台账', 'E' || k.id, '设备' || k.id, "
            "%1, 1, %2, %3, '通过', %4, %5, %6, %7, %8 FROM %9 k")
            .arg(ph(2), ph(3), ph(4), ph(5), ph(6), timeParam(*bare, 7), ph(8), timeParam(*bare, 9), keys);
    auto setWise = [&] {
        return setWiseBatch(
            next, *bare,
            [&](const QByteArray& all, const QByteArray& now) {
                bare->run(readFlow, {"1"});
                bare->run(readStatesAll, {all});
                bare->run(moveOnAll, {all, "1", "部门审核", "乙,", "等待办理", "Admin", now, "Admin,", now});
                bare->run(historyAll, {all, "部门审核", "Admin", "审结", now, "乙,"});
                bare->run(overviewGoneAll, {all});
                bare->run(overviewAll,
                          {all, "Admin", "部门审核", "等待办理", "乙,", "Admin", now, "Admin,", now});
            },
            movedOn);
    };
    vrbench::Paired p;
    for (auto _ : state)
        if (!vrbench::InterleaveFaster(p, kBatchRuns, ours, "row by row", plain, "set-wise", setWise)) {
            std::fprintf(stderr, "batch: %s\n", qPrintable(boxes.LastPrompt()));
            state.SkipWithError("a side did not pass every row");
        }
    std::fprintf(stderr, "the batch's summary: %s\n", qPrintable(boxes.LastPrompt()));
    p.Report(state, "batch",
             qPrintable(QStringLiteral("approval batch of 1,000 rows (%1)").arg(where(e, rows))));
}

void deleteRows(benchmark::State& state, Engine e) {
    const int rows = int(state.range(0));
    Ledger ledger(e, rows);
    if (!ledger.ok()) {
        state.SkipWithError(qPrintable(ledger.error));
        return;
    }
    Vollex11Conn& c = *ledger.conn;
    MsgBoxCapture boxes(vbYes);
    const std::unique_ptr<vrbench::Bare> bare = ledger.bare();
    auto ph = [&](int i) { return bare->placeholder(i); };
    // The dependants the configuration declares for the table, read once.
    QStringList dependants;
    {
        auto rel = gDbSys->OpenRecordset(
            QStringLiteral("Select RelKey, TableRel From SysTblRelD Where TableName='EquipMent'"));
        for (; rel && !rel->EOF_(); rel->MoveNext())
            for (const QString& t : rel->Value(1).toString().split(QLatin1Char('|'), Qt::SkipEmptyParts))
                dependants << QStringLiteral("DELETE FROM %1 WHERE %2=%3")
                                  .arg(t.trimmed(), rel->Value(0).toString(), ph(1));
    }
    const QString delRecord = QStringLiteral("DELETE FROM EquipMent WHERE ID=%1").arg(ph(1));
    const QString log =
        QStringLiteral(
            "INSERT INTO Sys_Log (ID, OccurTime, BillCode, Action, Operation, LoginUserName, "
            "TJYear, TJMonth, FlagO) VALUES ((SELECT Coalesce(Max(ID), 0) + 1 FROM Sys_Log), %1, %2, "
            "%3, '删除', 'Admin', 2026, 12, 1)")
            .arg(ph(1), ph(2), ph(3));
    const QStringList approval{
        QStringLiteral("DELETE FROM OA_AuthStep WHERE DBID=6020 AND ObjID=%1").arg(ph(1)),
        QStringLiteral("DELETE FROM OA_FlowAuthList WHERE DBID=6020 AND ObjID=%1").arg(ph(1)),
        QStringLiteral("DELETE FROM HT_Auth WHERE OrderType=6020 AND OrderID=%1").arg(ph(1))};
    // Each side's work is checked: no record of its rows left.
    auto allGone = [&](int first) {
        return c.Scalar(QStringLiteral("Select Count(*) From EquipMent Where ID>=? And ID<?"),
                        {first, first + kBatch})
                   .toInt() == 0;
    };
    int next = 1;
    auto ours = [&] {
        const int first = next;
        next += kBatch;
        auto g = recordGrid(first, kBatch);
        for (int r = g->FixedRows(); r < g->Rows(); ++r)
            g->SetIsSelected(r, true);
        QElapsedTimer t;
        t.start();
        mdlDoc::ObjectDel(6020, 16020, g.get(), QStringLiteral("EquipMent"), false, {}, QString());
        const double ms = t.nsecsElapsed() / 1e6;
        return allGone(first) && g->Rows() == g->FixedRows() ? ms : -1;
    };
    auto plain = [&] {
        return timedBatch(
            next,
            [&](int first, const QByteArray& now) {
                bare->run(QStringLiteral("BEGIN"));
                for (int id = first; id < first + kBatch; ++id) {
                    const QByteArray key = QByteArray::number(id), code = "E" + key;
                    bare->run(delRecord, {key});
                    bare->run(log, {now, code, "删除" + code + "设备" + key});
                    for (const QString& d : std::as_const(dependants))
                        bare->run(d, {key});
                    for (const QString& a : approval)
                        bare->run(a, {key});
                }
                bare->run(QStringLiteral("COMMIT"));
            },
            allGone);
    };
    // Set-wise: the same rows deleted and logged, each statement once for the batch's keys.
    const QString keys = keysFrom(*bare, 1);
    QStringList allOnce{
        QStringLiteral("DELETE FROM EquipMent WHERE ID IN %1").arg(keys),
        QStringLiteral("DELETE FROM OA_AuthStep WHERE DBID=6020 AND ObjID IN %1").arg(keys),
        QStringLiteral("DELETE FROM OA_FlowAuthList WHERE DBID=6020 AND ObjID IN %1").arg(keys),
        QStringLiteral("DELETE FROM HT_Auth WHERE OrderType=6020 AND OrderID IN %1").arg(keys)};
    for (const QString& d : std::as_const(dependants))
        allOnce << QString(d).replace(QStringLiteral("=") + ph(1), QStringLiteral(" IN ") + keys);
    const QString logAll =
        QStringLiteral(
            "INSERT INTO Sys_Log (ID, OccurTime, BillCode, Action, Operation, LoginUserName, TJYear, "
            "TJMonth, "
            "FlagO) SELECT (SELECT Coalesce(Max(ID), 0) FROM Sys_Log) + row_number() OVER (ORDER BY k.id), "
            "%1, 'E' || k.id, '删除E' || k.id || '设备' || k.id, '删除', 'Admin', 2026, 12, 1 FROM %2 k")
            .arg(timeParam(*bare, 2), keys);
    auto setWise = [&] {
        return setWiseBatch(
            next, *bare,
            [&](const QByteArray& all, const QByteArray& now) {
                bare->run(logAll, {all, now});
                for (const QString& d : std::as_const(allOnce))
                    bare->run(d, {all});
            },
            allGone);
    };
    vrbench::Paired p;
    for (auto _ : state)
        if (!vrbench::InterleaveFaster(p, kBatchRuns, ours, "row by row", plain, "set-wise", setWise)) {
            std::fprintf(stderr, "delete: %s\n", qPrintable(boxes.LastPrompt()));
            state.SkipWithError("a side did not delete every row");
        }
    p.Report(state, "delete",
             qPrintable(QStringLiteral("1,000 selected grid rows deleted (%1)").arg(where(e, rows))));
}

void registerAll() {
    const QList<int> sizes = vrbench::LedgerSizes();
    for (const Engine e : {Engine::SQLite, Engine::PostgreSQL}) {
        const std::string name = vrbench::EngineName(e);
        benchmark::RegisterBenchmark(("BM_GroupTree_" + name).c_str(),
                                     [e](benchmark::State& s) { groupTree(s, e); })
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond);
        // Every size the ledger is measured at, as the list and input benchmarks are.
        auto* batch = benchmark::RegisterBenchmark(("BM_ApprovalBatch_" + name).c_str(),
                                                   [e](benchmark::State& s) { approvalBatch(s, e); });
        auto* del = benchmark::RegisterBenchmark(("BM_DeleteSelectedRows_" + name).c_str(),
                                                 [e](benchmark::State& s) { deleteRows(s, e); });
        for (const int rows : sizes) {
            batch->Arg(rows);
            del->Arg(rows);
        }
        batch->Iterations(1)->Unit(benchmark::kMillisecond);
        del->Iterations(1)->Unit(benchmark::kMillisecond);
    }
}

const bool registered = (registerAll(), true);

} // namespace
