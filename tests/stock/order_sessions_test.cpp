// Many users saving, auditing, voiding and deleting orders that move the same goods at once, each in a
// process of its own; and a save killed half way. Afterwards every stock row is the sum of its
// movements, every executed amount the sum of its referencing lines, and every save that reported
// success is there.
#include "order_save_fixture.h"
#include "stock/order_fee.h"
#include "stock/order_kinds.h"
#include "stock/order_state.h"
#include "stock/order_writes.h"
#include "support/wait.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QThread>
#include <csignal>

namespace {

using stocktest::OrderSaveDbTest;

constexpr const char* kWorkerDb = "VR_ORDSAVE_WORKER_DB";
constexpr const char* kWorkerEngine = "VR_ORDSAVE_WORKER_ENGINE";
constexpr const char* kWorkerTask = "VR_ORDSAVE_WORKER_TASK";
// How many steps each session takes (10 unless set): a longer load run, e.g. for three minutes.
constexpr const char* kWorkerSteps = "VR_ORDER_SESSION_STEPS";

int workerSteps() {
    const int n = qEnvironmentVariableIntValue(kWorkerSteps);
    return n > 0 ? n : 10;
}

// A save, delete or void refused on its stored state (negative stock among them) is told: "TOLD
// why"; any other failure is "FAIL why".
QString toldOrFailed(const mdlJxc::OrderSaveOutcome& out) {
    return (out.refusal == mdlJxc::OrderRefusal::None ? QStringLiteral("FAIL ") : QStringLiteral("TOLD ")) +
           QString(out.message)
               .replace(QLatin1Char('\n'), QLatin1Char(' '))
               .replace(QLatin1Char('\r'), QLatin1Char(' '));
}

// One worker session: its own connection to the test's database as the session's account set.
class SessionWorker {
public:
    SessionWorker() {
        conn = std::make_shared<Vollex11Conn>();
        const QString db = qEnvironmentVariable(kWorkerDb);
        if (qEnvironmentVariable(kWorkerEngine) == QLatin1String("pg")) {
            vrtest::ConfigureServer(*conn);
            conn->Database = db;
        } else {
            conn->DBType = 0;
            conn->DataSource = db;
        }
        gSession.DbConn = conn;
        gSession.UserName = QStringLiteral("用户") + qEnvironmentVariable(kWorkerTask);
        gSession.DBVer = 25;
        gParms.GoodsPriceCalcType = 1;
        gParms.THAutoCalcDD = 1;
        gParms.MoneyLen = 2;
    }
    ~SessionWorker() { gSession.DbConn.reset(); }
    bool open() { return conn->Open(); }
    std::shared_ptr<Vollex11Conn> conn;
};

MtlPtr workerLine(const QString& code, double amount, double price, const QString& rel, int relType) {
    auto m = std::make_shared<clsMtl>();
    m->Code = code;
    m->name = code;
    m->Amount = amount;
    m->UpdatePrice(price);
    m->ID = -1;
    m->RelBillCode = rel;
    m->RelOrderType = relType;
    return m;
}

void putLines(vgrid::FlexGrid& g, const std::vector<MtlPtr>& lines) {
    g.SetCols(2);
    g.SetFixedCols(0);
    g.SetRows(int(lines.size()) + 1);
    g.SetFixedRows(1);
    g.SetColKey(0, QStringLiteral("Code"));
    g.SetColKey(1, QStringLiteral("Amount"));
    for (size_t i = 0; i < lines.size(); ++i)
        mdlGridEx::SetRowRecord(&g, int(i) + 1, lines[i]);
}

clsOrder workerOrder(long kind, const QString& code, const QString& in, const QString& out) {
    clsOrder o;
    o.SetOrderType(kind);
    o.Code = code;
    o.InCK = in;
    o.OutCK = out;
    o.InOutType = out.isEmpty() ? 1 : -1;
    o.BillDate = QStringLiteral("2024-05-07 10:00:00");
    o.OrderCaption = QStringLiteral("单据");
    return o;
}

// The orders every session works on from copies it read a moment before, as a window does: purchase
// orders with an advance, and receipts into W1.
const QStringList kSharedOrders{QStringLiteral("PO1"), QStringLiteral("PO2"), QStringLiteral("SR1"),
                                QStringLiteral("SR2"), QStringLiteral("SR3")};

long sharedKind(const QString& code) {
    return code.startsWith(QLatin1String("PO")) ? 1 : 31;
}

// One command on a shared order from the session's copy of it, refused by the copy as the window
// refuses it: "LAND op code", "REFUSED op code kind reason", "SKIP op code" or "FAIL why".
QString workOnShared(QRandomGenerator& random, const QString& code) {
    clsOrder copy;
    copy.SetOrderType(sharedKind(code));
    copy.Code = code;
    std::shared_ptr<vdb::Recordset> rs;
    if (!mdlJxc::GetOrderInfo(copy, copy.OrderType(), rs)) return QStringLiteral("SKIP READ ") + code;
    rs.reset();
    QThread::msleep(random.bounded(2, 25)); // the user looks at it while others work
    const int pick = random.bounded(10);
    QString op;
    mdlJxc::OrderSaveOutcome out;
    if (pick < 5 || copy.OrderType() == 1) {
        // The audit button audits what the copy shows unaudited, and un-audits the rest.
        op = copy.CheckFlag == 1 ? QStringLiteral("UNAUDIT") : QStringLiteral("AUDIT");
        out = mdlJxc::AuditWholeOrder(copy, copy.CheckFlag == 1 ? 0 : 1, QStringLiteral("2024-05-07"));
    } else if (copy.CheckFlag == 1) {
        return QStringLiteral("SKIP EDIT ") + code;
    } else if (pick < 9) {
        op = QStringLiteral("SAVE");
        vgrid::FlexGrid g;
        putLines(g, {workerLine(QStringLiteral("M3"), 1 + random.bounded(4), 5, {}, 0)});
        copy.BillMan = gSession.UserName;
        out = mdlJxc::SaveWholeOrder(copy, &g);
    } else {
        op = QStringLiteral("DEL");
        out = mdlJxc::DeleteWholeOrder(copy);
    }
    if (out.ok) return QStringLiteral("LAND %1 %2").arg(op, code);
    if (out.refusal == mdlJxc::OrderRefusal::None) return QStringLiteral("FAIL ") + out.message;
    return QStringLiteral("REFUSED %1 %2 %3 %4").arg(op, code).arg(int(out.refusal)).arg(out.message);
}

// The worker: a few receipts against P, issues, an audit of sales order DD with its advance, a void
// and a delete, and commands on the shared orders; each outcome on a line of its own ("OK code",
// "GONE code", "FAIL why", and those of workOnShared).
TEST(OrderSessionWorker, Run) {
    if (!qEnvironmentVariableIsSet(kWorkerDb)) GTEST_SKIP() << "run by the sessions test";
    SessionWorker w;
    ASSERT_TRUE(w.open()) << w.conn->LastError().toStdString();
    const QString task = qEnvironmentVariable(kWorkerTask);
    auto say = [](const QString& text) {
        fprintf(stdout, "%s\n", text.toUtf8().constData());
        fflush(stdout);
    };
    if (task == QLatin1String("long")) {
        std::vector<MtlPtr> lines;
        for (int i = 0; i < 400; ++i)
            lines.push_back(workerLine(QStringLiteral("M%1").arg(1 + i % 4), 1, 2, {}, 0));
        vgrid::FlexGrid g;
        putLines(g, lines);
        clsOrder o = workerOrder(31, QStringLiteral("KILL1"), QStringLiteral("W1"), QString());
        say(QStringLiteral("START"));
        const mdlJxc::OrderSaveOutcome out = mdlJxc::SaveWholeOrder(o, &g);
        say(out.ok ? QStringLiteral("OK KILL1") : QStringLiteral("FAIL ") + out.message);
        return;
    }
    QRandomGenerator random(task.toUInt() * 7919u + 13u);
    std::vector<clsOrder> mine;
    const int steps = workerSteps();
    for (int step = 0; step < steps; ++step) {
        const QString code = QStringLiteral("S%1-%2").arg(task).arg(step);
        if (step % 2 == 1) {
            say(workOnShared(random, kSharedOrders[random.bounded(int(kSharedOrders.size()))]));
            continue;
        }
        const int pick = random.bounded(10);
        mdlJxc::OrderSaveOutcome out;
        if (pick < 4 || mine.empty()) {
            vgrid::FlexGrid g;
            putLines(g,
                     {workerLine(QStringLiteral("M1"), 1 + random.bounded(3), 10 + random.bounded(5), "P", 1),
                      workerLine(QStringLiteral("M2"), 1, 7, "P", 1)});
            clsOrder o = workerOrder(31, code, QStringLiteral("W1"), QString());
            out = mdlJxc::SaveWholeOrder(o, &g);
            if (out.ok) mine.push_back(o);
        } else if (pick < 6) {
            vgrid::FlexGrid g;
            // Issues outrun the receipts now and then: the stock floor refuses those.
            putLines(g, {workerLine(QStringLiteral("M1"), 2 + random.bounded(15), 20, {}, 0)});
            clsOrder o = workerOrder(41, code, QString(), QStringLiteral("W1"));
            out = mdlJxc::SaveWholeOrder(o, &g);
            if (out.ok) mine.push_back(o);
        } else if (pick < 7) {
            clsOrder dd = workerOrder(2, QStringLiteral("DD"), QString(), QString());
            dd.YUSFK = 100;
            out.ok = mdlJxc::BuildAdvanceSFOrder(dd, QStringLiteral("2024-05-07"));
            say(out.ok ? QStringLiteral("AUDIT") : QStringLiteral("FAIL audit"));
            continue;
        } else {
            clsOrder o = mine.back();
            mine.pop_back();
            out = pick < 8 ? mdlJxc::VoidWholeOrder(o) : mdlJxc::DeleteWholeOrder(o);
            say(out.ok ? QStringLiteral("GONE ") + o.Code : toldOrFailed(out));
            if (!out.ok) mine.push_back(o);
            continue;
        }
        say(out.ok ? QStringLiteral("OK ") + code : toldOrFailed(out));
    }
}

class OrderSessionsTest : public OrderSaveDbTest {
protected:
    QProcess* startWorker(const QString& task) {
        auto* p = new QProcess;
        QProcessEnvironment env = vrtest::WorkerEnvironment();
        env.insert(QString::fromLatin1(kWorkerDb), db->dbName);
        env.insert(QString::fromLatin1(kWorkerEngine),
                   isPg() ? QStringLiteral("pg") : QStringLiteral("sqlite"));
        env.insert(QString::fromLatin1(kWorkerTask), task);
        env.insert(QString::fromLatin1(kWorkerSteps), QString::number(workerSteps()));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        p->setProcessEnvironment(env);
        p->start(QStringLiteral("/proc/self/exe"), {QStringLiteral("--gtest_filter=OrderSessionWorker.Run")});
        workers.emplace_back(p);
        return p;
    }
    std::vector<std::unique_ptr<QProcess>> workers;
    // Every refusal was told; every shared order was audited and un-audited in turn, never rewritten
    // or deleted while audited (a stale rewrite stores it unaudited, a stale delete leaves an audit
    // standing), and has at most one advance bill.
    void expectSharedOrdersTrue(const QStringList& landed, const QStringList& refused) {
        for (const QString& r : refused) {
            const QStringList f = r.split(QLatin1Char(' '));
            EXPECT_TRUE(f.size() >= 4 && f[2].toInt() > 0 && !f.mid(3).join(QString()).isEmpty())
                << r.toStdString();
        }
        for (const QString& code : kSharedOrders) {
            SCOPED_TRACE(code.toStdString());
            const int audited = int(landed.count(QStringLiteral("AUDIT ") + code)) -
                                int(landed.count(QStringLiteral("UNAUDIT ") + code));
            const bool deleted = landed.contains(QStringLiteral("DEL ") + code);
            const QString table =
                sharedKind(code) == 1 ? QStringLiteral("JXC_Order") : QStringLiteral("JXC_IOCK");
            EXPECT_EQ(count(table, QStringLiteral("Code='%1'").arg(code)), deleted ? 0 : 1);
            EXPECT_EQ(audited, deleted ? 0
                                       : number(QStringLiteral("Select CheckFlag From ") + table +
                                                    QStringLiteral(" Where Code=?"),
                                                {code}));
            EXPECT_LE(count(QStringLiteral("JXC_SFB"), QStringLiteral("RelBillCode='%1'").arg(code)), 1);
        }
        QStringList figures;
        for (const char* op : {"AUDIT", "UNAUDIT", "SAVE", "DEL"}) {
            const QString prefix = QString::fromLatin1(op) + QLatin1Char(' ');
            figures << QStringLiteral("%1 %2 landed, %3 refused")
                           .arg(QString::fromLatin1(op))
                           .arg(landed.filter(QRegularExpression(QLatin1Char('^') + prefix)).size())
                           .arg(refused.filter(QRegularExpression(QLatin1Char('^') + prefix)).size());
        }
        std::printf("[ sessions ] %s\n", figures.join(QStringLiteral("; ")).toUtf8().constData());
    }
    void expectExecutedAmountsMatch() {
        for (const QString& code : {QStringLiteral("M1"), QStringLiteral("M2")}) {
            const double exec =
                number(QStringLiteral("Select AmountExec From JXC_OrderCJB Where BillCode='P' And CLCode=?"),
                       {code});
            const double lines = number(QStringLiteral("Select Sum(Amount-AmountExec) From JXC_IOCKCJB Where "
                                                       "RelBillCode='P' And CLCode=? And EditFlag>-1"),
                                        {code});
            EXPECT_DOUBLE_EQ(exec, lines) << code.toStdString();
        }
    }
};

TEST_P(OrderSessionsTest, TwentySessionsLeaveStockAndExecutedAmountsTrue) {
    if (!isPg()) GTEST_SKIP() << "many sessions run on the server";
    clsOrder p = order(1, QStringLiteral("P"));
    save(p, {line(QStringLiteral("M1"), 1000, 10), line(QStringLiteral("M2"), 1000, 7)});
    clsOrder dd = order(2, QStringLiteral("DD"));
    dd.YUSFK = 100;
    ASSERT_TRUE(mdlJxc::AddOrder(dd));
    for (const QString& code : kSharedOrders) {
        clsOrder o = order(sharedKind(code), code, QStringLiteral("W1"));
        o.YUSFK = sharedKind(code) == 1 ? 50 : 0;
        save(o, {line(QStringLiteral("M3"), 2, 5)});
    }
    // Negative stock forbidden, as stored: every issue past the stock, and every delete or void of a
    // receipt its goods left by, is refused and told.
    ASSERT_TRUE(conn().ExecuteP(QStringLiteral("Update Pub_ParmSet Set Value=? Where Code=?"),
                                {QStringLiteral("0"), QStringLiteral("AllowZeroKC")}));
    for (int i = 0; i < 20; ++i)
        startWorker(QString::number(i));
    QStringList saved, gone, failures, landed, refused, told;
    int audits = 0;
    for (auto& w : workers) {
        ASSERT_TRUE(w->waitForFinished(60000 + workerSteps() * 3000)) << "a session did not end";
        for (const QByteArray& raw : w->readAllStandardOutput().split('\n')) {
            const QString line = QString::fromUtf8(raw);
            if (line.startsWith(QLatin1String("OK "))) saved << line.mid(3);
            if (line.startsWith(QLatin1String("GONE "))) gone << line.mid(5);
            if (line.startsWith(QLatin1String("FAIL "))) failures << line.mid(5);
            if (line.startsWith(QLatin1String("TOLD "))) told << line.mid(5);
            if (line.startsWith(QLatin1String("LAND "))) landed << line.mid(5);
            if (line.startsWith(QLatin1String("REFUSED "))) refused << line.mid(8);
            if (line == QLatin1String("AUDIT")) ++audits;
        }
    }
    expectSharedOrdersTrue(landed, refused);
    EXPECT_GT(saved.size(), 40);
    EXPECT_TRUE(failures.isEmpty()) << failures.join(QLatin1Char('\n')).toStdString();
    for (const QString& code : saved) {
        const bool stored =
            count(QStringLiteral("JXC_IOCK"), QStringLiteral("Code='%1' And FlagE<>-1").arg(code)) == 1;
        EXPECT_EQ(stored, !gone.contains(code)) << code.toStdString();
    }
    EXPECT_EQ(count(QStringLiteral("JXC_IOCK"),
                    QStringLiteral("OrderType In (31,41) And FlagE<>-1 And Code Not Like 'SR%'")),
              saved.size() - gone.size());
    if (audits > 0) {
        EXPECT_EQ(count(QStringLiteral("JXC_SFB"), QStringLiteral("RelBillCode='DD'")), 1);
    }
    expectStockRowsMatchMovements();
    expectExecutedAmountsMatch();
    for (const QString& why : told)
        EXPECT_TRUE(why.contains(QStringLiteral("负库存"))) << why.toStdString();
    EXPECT_EQ(count(QStringLiteral("JXC_CKCJB"), QStringLiteral("Amount<0")), 0);
    std::printf("[ sessions ] %lld saved, %lld deleted or voided, %lld refused for stock\n",
                qlonglong(saved.size()), qlonglong(gone.size()), qlonglong(told.size()));
}

TEST_P(OrderSessionsTest, ASaveKilledHalfWayLeavesTheOrderWhollyThereOrWhollyAbsent) {
    QProcess* w = startWorker(QStringLiteral("long"));
    ASSERT_TRUE(w->waitForStarted(vrtest::kWaitMs));
    bool started = false;
    while (!started && (w->canReadLine() || w->waitForReadyRead(vrtest::kWaitMs)))
        while (w->canReadLine())
            started = started || w->readLine().startsWith("START");
    ASSERT_TRUE(started);
    if (isPg()) {
        // Killed once the server sees the save's transaction open (or the save done).
        for (int i = 0; i < 2000 && w->state() == QProcess::Running &&
                        number(QStringLiteral("Select Count(*) From pg_stat_activity Where datname=? And "
                                              "pid <> pg_backend_pid() And xact_start Is Not Null"),
                               {db->dbName}) == 0;
             ++i)
            QThread::msleep(5);
    } else {
        QThread::msleep(30);
    }
    ::kill(pid_t(w->processId()), SIGKILL);
    ASSERT_TRUE(w->waitForFinished(vrtest::kWaitMs));
    // The server may need a moment to end the killed session's transaction.
    for (QDeadlineTimer deadline(vrtest::kWaitMs);
         isPg() && !deadline.hasExpired() &&
         number(QStringLiteral(
                    "Select Count(*) From pg_stat_activity Where datname=? And state Like 'idle in%'"),
                {db->dbName}) > 0;)
        QThread::msleep(10);
    const int headers = count(QStringLiteral("JXC_IOCK"), QStringLiteral("Code='KILL1'"));
    const int lines = count(QStringLiteral("JXC_IOCKCJB"), QStringLiteral("BillCode='KILL1'"));
    EXPECT_TRUE((headers == 0 && lines == 0) || (headers == 1 && lines == 400)) << headers << " " << lines;
    expectStockRowsMatchMovements();
}

VR_INSTANTIATE_DB_TEST(OrderSessionsTest);

} // namespace
