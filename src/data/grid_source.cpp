#include "data/grid_source.h"

#include "core/background_thread.h"
#include "core/error_log.h"
#include "data/grid_apply.h"
#include "data/grid_load.h"
#include "platform/db/recordset.h"
#include "platform/db/sql_translate.h"
#include "platform/db/vollex11_conn.h"
#include "platform/grid/flex_grid.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QRegularExpression>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <set>
#include <thread>
#include <sys/stat.h>

namespace mdlGridEx {
namespace {

constexpr int kQueuedPages = 3; // page reads waiting at most; older ones are stale
constexpr int kAheadPages = 2;  // pages read ahead of the last one asked for
constexpr int kKeptPages = 64;  // pages kept in memory (some 19,200 rows)

// Workers still running; the program's end waits a little for them to finish their statement.
std::atomic<int> gLiveWorkers{0};
std::atomic<int> gSideReads{0}; // ReadAll's threads: not a list's worker, waited for all the same
std::atomic<bool> gHoldOpenings{false}; // test hook
std::atomic<bool> gHoldCounts{false};   // test hook
std::atomic<int> gCountsHeld{0};        // test hook
std::mutex gReadHookMutex;
std::function<void(const QString&)> gReadHook; // test hook

void readHook(const QString& sql) {
    std::lock_guard<std::mutex> lock(gReadHookMutex);
    if (gReadHook) gReadHook(sql);
}

std::function<void(vdb::Vollex11Conn&)> gCountHook; // test hook, under gReadHookMutex

void countHook(vdb::Vollex11Conn& conn) {
    std::lock_guard<std::mutex> lock(gReadHookMutex);
    if (gCountHook) gCountHook(conn);
}
struct WorkerWait {
    ~WorkerWait() {
        for (int i = 0; i < 200 && gLiveWorkers.load() + gSideReads.load() > 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
} gWorkerWait;

// The application results are handed to; cleared first thing when it ends, under the lock, so a
// worker never posts to an application that is going.
std::mutex gAppMutex;
QCoreApplication* gApp = nullptr;

void dropIdle(bool all);

void watchApp() {
    std::lock_guard<std::mutex> lock(gAppMutex);
    if (gApp || !QCoreApplication::instance()) return;
    gApp = QCoreApplication::instance();
    qAddPostRoutine([] {
        {
            std::lock_guard<std::mutex> lock(gAppMutex);
            gApp = nullptr;
        }
        dropIdle(true);
    });
}

// Runs f on the application's thread, later, if there still is an application.
template <class F> void post(F&& f) {
    std::lock_guard<std::mutex> lock(gAppMutex);
    if (gApp) QMetaObject::invokeMethod(gApp, std::forward<F>(f), Qt::QueuedConnection);
}

// Runs f on the application's thread once the events waiting now are handled, the windows' paints
// among them (posted below their priority), if there still is an application; at once without one.
class AfterPaint final : public QEvent {
public:
    explicit AfterPaint(std::function<void()> f) : QEvent(kType), fn(std::move(f)) {}
    static constexpr QEvent::Type kType = QEvent::Type(QEvent::User + 731);
    std::function<void()> fn;
};

class AfterPaintRunner final : public QObject {
public:
    using QObject::QObject;
    bool event(QEvent* e) override {
        if (e->type() != AfterPaint::kType) return QObject::event(e);
        static_cast<AfterPaint*>(e)->fn();
        return true;
    }
};

void afterPainting(std::function<void()> f) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread()) return f();
    static QPointer<AfterPaintRunner> runner;
    if (!runner) runner = new AfterPaintRunner(app);
    QCoreApplication::postEvent(runner, new AfterPaint(std::move(f)), Qt::LowEventPriority - 1);
}

// Connections of ended workers, kept a while for the next list on the same database: a new one costs
// the engine's start each time (PostgreSQL's log-in and its catalog caches, SQLite's schema and page
// cache), which the count and every page would wait for. Four: a list's worker, its count, the last
// rows read from the end while it counts, and an analysis run beside the window.
constexpr int kIdleKept = 4;
constexpr int kPrepared = 3; // opened ahead of a first list: its worker, its count, a read beside it
constexpr auto kIdleFor = std::chrono::seconds(30);
struct IdleConn {
    QString key;
    std::unique_ptr<vdb::Vollex11Conn> conn;
    std::chrono::steady_clock::time_point since;
    dev_t dev = 0; // the file a SQLite connection was on: a file put in its place is another database
    ino_t ino = 0;
};
// Never destroyed: a worker still ending as the process exits may hand its connection on.
std::mutex& gIdleMutex = *new std::mutex;
std::vector<IdleConn>& gIdle = *new std::vector<IdleConn>;
// Connections being opened ahead for the lists by database (PrepareConnections), under gIdleMutex:
// a worker asking meanwhile waits for one of them instead of starting another server session.
QHash<QString, int>& gPreparing = *new QHash<QString, int>;
std::condition_variable& gIdleChanged = *new std::condition_variable;

bool fileId(const QString& path, dev_t* dev, ino_t* ino) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return false;
    *dev = st.st_dev;
    *ino = st.st_ino;
    return true;
}

// Closes the kept connections idle for too long (all of them when `all`), outside the lock.
void dropIdle(bool all) {
    std::vector<IdleConn> gone;
    {
        std::lock_guard<std::mutex> lock(gIdleMutex);
        const auto now = std::chrono::steady_clock::now();
        for (auto it = gIdle.begin(); it != gIdle.end();) {
            if (all || now - it->since >= kIdleFor) {
                gone.push_back(std::move(*it));
                it = gIdle.erase(it);
            } else {
                ++it;
            }
        }
    }
}

} // namespace

// What the list and its worker share; everything but the settings is guarded by the mutex.
struct QueryRows::Shared {
    int dbType = 0;
    QString dataSource, database, user, password;
    QString sql;
    QVariantList params;
    int pageSize = kPageSize;

    // Where the worker's own connection goes: the same database as conn.
    void connectLike(const vdb::Vollex11Conn& conn) {
        dbType = conn.DBType;
        dataSource = conn.DataSource;
        database = conn.Database;
        user = conn.User;
        password = conn.Password;
    }

    std::mutex m;
    std::condition_variable cv;
    bool stop = false;
    int generation = 0;     // the read the worker serves; a new one restarts it
    std::deque<int> wanted; // pages asked for, the newest first
    std::deque<int> ahead;  // pages to read when nothing is wanted
    int dropped = 0;
    bool held = false; // no page is taken off the queue while held
    QStringList sumFields; // asked for and not read yet; empty when none are asked
    QString reversed;      // the statement read backwards, once the worker opened the result
    bool reversedKnown = false;
    // The first page of the first read with its field names, handed over before the count, so that
    // the list taking a started worker over need not read it again; firstDone once it is there or
    // the worker failed to get it. firstTaken: the list holds it, the worker need not send it.
    bool firstDone = false, firstTaken = false;
    // The list showed without the first page and waits to be told when it is there (or failed).
    bool firstAwaited = false, firstTold = false;
    QStringList firstFields;
    QVector<QVector<QVariant>> firstPage;
    // The list read the first page itself, in the order of the later pages: the worker reads from the
    // second page on.
    bool firstHeld = false;
    // Until released the worker reads nothing: a list on a server lets it begin once the window has
    // shown and painted its first page, which its reads and the count would otherwise slow.
    bool released = true;
    // A file's count under way: stopped when the list goes, so a list left at once (the user going
    // down the group tree) does not go on taking a core from the window and the next list's reads.
    vdb::Vollex11Conn* counting = nullptr;

    QString key() const {
        return QString::number(dbType) + QChar(1) + dataSource + QChar(1) + database + QChar(1) + user + QChar(1) +
               password;
    }

    void configure(vdb::Vollex11Conn& c) const {
        c.DBType = dbType;
        c.DataSource = dataSource;
        c.Database = database;
        c.User = user;
        c.Password = password;
    }
};

bool SelectsTopAt(QStringView s, qsizetype at) {
    // Read by hand: a pattern's first use is compiled in the turn that opens a list.
    const qsizetype n = s.size();
    auto wordChar = [&](qsizetype i) {
        const char16_t c = s[i].unicode();
        return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_';
    };
    auto spaceChar = [&](qsizetype i) {
        const char16_t c = s[i].unicode();
        return c == u' ' || (c >= u'\t' && c <= u'\r');
    };
    // Past the word at i, or -1.
    auto word = [&](qsizetype i, QLatin1StringView w) -> qsizetype {
        if (i < 0 || s.mid(i, w.size()).compare(w, Qt::CaseInsensitive) != 0) return -1;
        i += w.size();
        return i < n && wordChar(i) ? -1 : i;
    };
    // Past the spaces at i, or -1 when there are none.
    auto spaces = [&](qsizetype i) -> qsizetype {
        if (i < 0) return -1;
        const qsizetype from = i;
        while (i < n && spaceChar(i)) ++i;
        return i > from ? i : -1;
    };
    if (at < 0 || at >= n || (at > 0 && wordChar(at - 1))) return false;
    qsizetype i = spaces(word(at, QLatin1StringView("select")));
    if (i < 0) return false;
    for (const char* quantifier : {"distinct", "distinctrow", "all"}) {
        const qsizetype past = word(i, QLatin1StringView(quantifier));
        if (past < 0) continue;
        if (spaces(past) >= 0) i = spaces(past);
        break;
    }
    i = spaces(word(i, QLatin1StringView("top")));
    return i >= 0 && i < n && s[i] >= u'0' && s[i] <= u'9';
}

namespace {

using Page = QVector<QVector<QVariant>>;

// A kept connection to the list's database, else a new one (not yet open). A kept PostgreSQL
// connection is not asked first whether the server still holds it (a round trip before every page
// and count): `kept` says it was kept, and a first statement on it that fails with the connection
// lost is made again on a new one (`reopened`). waitAhead: one still being opened ahead is waited
// for (a worker's thread; the window's thread never waits on a server's connecting).
std::unique_ptr<vdb::Vollex11Conn> workerConnection(const QueryRows::Shared& s, bool* kept, bool waitAhead = true) {
    if (kept) *kept = false;
    dropIdle(false);
    const QString key = s.key();
    for (;;) {
        IdleConn idle;
        {
            std::unique_lock<std::mutex> lock(gIdleMutex);
            auto found = [&] {
                return std::find_if(gIdle.rbegin(), gIdle.rend(), [&](const IdleConn& c) { return c.key == key; });
            };
            // One being opened ahead is as near as a new one would be, and spares the server a session.
            if (waitAhead)
                gIdleChanged.wait_for(lock, std::chrono::seconds(30),
                                      [&] { return found() != gIdle.rend() || gPreparing.value(key) == 0; });
            auto it = found();
            if (it == gIdle.rend()) break;
            idle = std::move(*it);
            gIdle.erase(std::next(it).base());
        }
        dev_t dev = 0;
        ino_t ino = 0;
        const bool same = s.dbType == 1 || (fileId(s.dataSource, &dev, &ino) && dev == idle.dev && ino == idle.ino);
        if (same && idle.conn->IsOpen()) {
            if (kept) *kept = true;
            return std::move(idle.conn);
        }
    }
    auto conn = std::make_unique<vdb::Vollex11Conn>();
    s.configure(*conn);
    return conn;
}

// After a failed first statement on a kept connection: a new, open connection in its place when the
// server had closed the kept one, for the statement to be made again.
bool reopened(const QueryRows::Shared& s, std::unique_ptr<vdb::Vollex11Conn>& conn, bool& kept) {
    if (!kept) return false;
    kept = false;
    if (conn->IsOpen()) return false;
    conn = std::make_unique<vdb::Vollex11Conn>();
    s.configure(*conn);
    return conn->Open();
}

// Keeps an ended worker's connection for the next list, the oldest going beyond the few kept.
void keepConnection(const QueryRows::Shared& s, std::unique_ptr<vdb::Vollex11Conn> conn) {
    IdleConn idle;
    if (!conn || !conn->IsOpen() || (s.dbType != 1 && !fileId(s.dataSource, &idle.dev, &idle.ino))) return;
    // A count stopped with its list may have ended before the stop reached it.
    conn->ForgetCancel();
    idle.key = s.key();
    idle.conn = std::move(conn);
    idle.since = std::chrono::steady_clock::now();
    std::vector<IdleConn> gone;
    {
        std::lock_guard<std::mutex> lock(gIdleMutex);
        gIdle.push_back(std::move(idle));
        while (int(gIdle.size()) > kIdleKept) {
            gone.push_back(std::move(gIdle.front()));
            gIdle.erase(gIdle.begin());
        }
    }
    gIdleChanged.notify_all();
    // The application closes what is left once it stays idle.
    post([] { QTimer::singleShot(kIdleFor + std::chrono::seconds(1), [] { dropIdle(false); }); });
}

// The first rows of a result just opened, as far as its first read went: no count, no further read.
// The row whole: its values are shared with the record set's block, not made again one field at a time.
QVector<QVariant> currentRow(vdb::Recordset& rs) {
    return rs.Values();
}

Page leadingRows(vdb::Recordset& rs, int size) {
    Page rows;
    while (!rs.EOF_() && rows.size() < size) {
        rows.push_back(currentRow(rs));
        if (rows.size() < size) rs.MoveNext();
    }
    return rows;
}

Page readPage(vdb::Recordset& rs, int first, int size) {
    Page rows;
    if (rs.IsEmpty() || first >= rs.RecordCount()) return rows;
    rs.SetAbsolutePosition(first + 1);
    while (!rs.EOF_() && rows.size() < size) {
        rows.push_back(currentRow(rs));
        rs.MoveNext();
    }
    return rows;
}

// The text with its string literals blanked, so that nothing inside one is taken for a keyword.
QString blankLiterals(const QString& sql) {
    QString plain = sql;
    QChar quote;
    for (QChar& ch : plain) {
        if (!quote.isNull()) {
            if (ch == quote) quote = QChar();
            else ch = u' ';
        } else if (ch == u'\'' || ch == u'"') {
            quote = ch;
        }
    }
    return plain;
}

// A query that bounds its own rows ("select ... top <digit>" anywhere, whole words): it gets no
// limit of ours, and read backwards it would give other rows.
bool hasTop(const QString& plain) {
    const QStringView s(plain);
    for (qsizetype at = s.indexOf(u"select", 0, Qt::CaseInsensitive); at >= 0;
         at = s.indexOf(u"select", at + 1, Qt::CaseInsensitive))
        if (SelectsTopAt(s, at)) return true;
    return false;
}

} // namespace

QString ReversedQuery(const QString& sql, const vdb::Recordset& rs) {
    // With the record set's tie-breaker the order names every row, joins or not, and that order
    // read backwards is the forward one reversed.
    const QString tieBreak = rs.TieBreaker();
    QString key;
    if (tieBreak.isEmpty()) {
        QString keyTable;
        for (int f = 0; f < rs.FieldCount(); ++f) {
            const vdb::FieldInfo info = rs.FieldAt(f);
            if (!info.IsKey) continue;
            if (!key.isEmpty()) return {}; // a key of several fields
            key = info.BaseColumn.isEmpty() ? info.Name : info.BaseColumn;
            keyTable = info.BaseTable;
        }
        if (key.isEmpty()) return {};
        // A key repeats in the rows of a join with another table.
        for (int f = 0; f < rs.FieldCount(); ++f) {
            const QString table = rs.FieldAt(f).BaseTable;
            if (!table.isEmpty() && table != keyTable) return {};
        }
    }
    const QString plain = blankLiterals(sql);
    if (hasTop(plain)) return {};
    static const QRegularExpression orderBy(QStringLiteral("\\border\\s+by\\b"),
                                            QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression item(
        QStringLiteral("^\\s*(?:\\w+\\.)?(\\w+)(?:\\s+(asc|desc))?\\s*$"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    static const QRegularExpression spaces(QStringLiteral("\\s+"));
    int at = -1;
    for (auto it = orderBy.globalMatch(plain); it.hasNext();)
        at = int(it.next().capturedStart());
    if (at < 0) return {};
    const int keysAt = int(plain.indexOf(QLatin1String("by"), at, Qt::CaseInsensitive)) + 2;
    QString order = sql.mid(keysAt);
    if (!tieBreak.isEmpty()) order += QStringLiteral(", ") + tieBreak;
    QStringList reversed;
    QString last;
    for (const QString& part : order.split(u',')) {
        const QRegularExpressionMatch m = item.match(part);
        if (!m.hasMatch()) return {}; // an expression, a subquery's order or a limit of its own
        const bool desc = m.captured(2).compare(QLatin1String("desc"), Qt::CaseInsensitive) == 0;
        const QString column = part.trimmed().section(spaces, 0, 0);
        reversed << column + (desc ? QStringLiteral(" Asc") : QStringLiteral(" Desc"));
        last = m.captured(1);
    }
    if (tieBreak.isEmpty() && last.compare(key, Qt::CaseInsensitive) != 0) return {};
    return sql.left(at) + QStringLiteral("Order By ") + reversed.join(QStringLiteral(", "));
}

namespace {

// One aggregate over the whole query: the sums of its fields, without its main order (a sum needs
// none). Field names come from the query's own result; one that cannot be bracketed is left at 0.
QString sumsQuery(const QString& sql, const QStringList& fields) {
    QVector<vdb::SqlLexeme> lx;
    QString body = sql;
    if (vdb::LexSql(sql, &lx)) {
        const auto word = [&](int i, QLatin1String w) {
            return lx[i].kind == vdb::SqlLexeme::Word && lx[i].depth == 0 &&
                   QStringView(sql).mid(lx[i].start, lx[i].end - lx[i].start).compare(w, Qt::CaseInsensitive) == 0;
        };
        for (int i = 0; i + 1 < lx.size(); ++i)
            if (word(i, QLatin1String("order")) && word(i + 1, QLatin1String("by"))) {
                body = sql.left(lx[i].start);
                break;
            }
    }
    QStringList sums;
    for (const QString& f : fields)
        sums << (f.contains(u']') || f.isEmpty() ? QStringLiteral("0") : QStringLiteral("Sum([%1])").arg(f));
    return QStringLiteral("Select ") + sums.join(QStringLiteral(", ")) + QStringLiteral(" From (") + body +
           QStringLiteral(") vr_sums");
}

// Rows first..first+size-1 of a result of total rows, read from its end through the reversed query.
bool readFromEnd(vdb::Vollex11Conn& conn, const QString& reversed, const QVariantList& params, int total,
                 int first, int size, Page* rows) {
    const int n = std::min(size, total - first);
    rows->clear();
    if (n <= 0) return true;
    vdb::RecordsetPtr rs = conn.OpenRecordsetP(
        reversed + QStringLiteral(" Limit %1 Offset %2").arg(n).arg(total - first - n), params);
    if (!rs) return false;
    *rows = readPage(*rs, 0, n);
    std::reverse(rows->begin(), rows->end());
    return true;
}

// The count in one server process: the window's own reads (the current record, the group tree)
// would otherwise wait for the workers of a parallel count. One process still counts a million rows
// in a few hundred ms.
int countOn(vdb::Vollex11Conn& conn, const QueryRows::Shared& s) {
    return conn.CountRowsSingly(s.sql, s.params, [&conn] { countHook(conn); });
}

// The count of one read, made on a connection of its own while the worker reads on: the engine
// counts and pages at once (SQLite's readers do not wait for each other under WAL), and the count
// goes to the list as soon as it is made.
class Counter {
public:
    Counter(std::shared_ptr<QueryRows::Shared> s, std::function<void(int)> counted)
        : m_thread([this, s = std::move(s), counted = std::move(counted)] {
              mdlSystem::RunBelowWindowThread();
              try {
                  bool kept = false;
                  std::unique_ptr<vdb::Vollex11Conn> conn = workerConnection(*s, &kept);
                  const bool file = s->dbType != 1;
                  bool stopped = false;
                  if (conn->IsOpen() || conn->Open()) {
                      if (file) {
                          std::lock_guard<std::mutex> lock(s->m);
                          stopped = s->stop;
                          if (!stopped) s->counting = conn.get();
                      }
                      if (gHoldCounts.load()) {
                          ++gCountsHeld;
                          while (gHoldCounts.load())
                              std::this_thread::sleep_for(std::chrono::milliseconds(1));
                          --gCountsHeld;
                      }
                      if (!stopped) m_rows = countOn(*conn, *s);
                      if (file) {
                          std::lock_guard<std::mutex> lock(s->m);
                          s->counting = nullptr;
                          stopped = s->stop;
                      }
                  }
                  if (stopped) {
                      // Nobody waits for this count; the connection serves the next list.
                      if (conn->IsOpen()) keepConnection(*s, std::move(conn));
                      return;
                  }
                  if (m_rows < 0 && reopened(*s, conn, kept)) m_rows = countOn(*conn, *s);
                  if (m_rows >= 0) {
                      counted(m_rows);
                      keepConnection(*s, std::move(conn));
                  }
              } catch (const std::exception&) {
                  m_rows = -1; // the worker counts on its own connection then
              }
          }) {}
    ~Counter() { Rows(); }
    Counter(const Counter&) = delete;
    Counter& operator=(const Counter&) = delete;
    // Waits for the count; -1 when it could not be made here.
    int Rows() {
        if (m_thread.joinable()) m_thread.join();
        return m_rows;
    }

private:
    int m_rows = -1;
    std::thread m_thread; // last: it starts once m_rows is there
};

// The worker: its own connection; the count (made beside it by a counter), then the pages asked
// for, newest first, then the pages ahead of them.
using SumsFn = void (*)(const std::weak_ptr<QueryRows>&, int, QVector<double>);

void readPages(std::shared_ptr<QueryRows::Shared> s, std::weak_ptr<QueryRows> list,
               void (*count)(const std::weak_ptr<QueryRows>&, int, int),
               void (*page)(const std::weak_ptr<QueryRows>&, int, int, Page),
               void (*error)(const std::weak_ptr<QueryRows>&, int, QString), SumsFn sums) {
    while (gHoldOpenings.load())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    {
        std::unique_lock<std::mutex> lock(s->m);
        s->cv.wait(lock, [&] { return s->stop || s->released; });
    }
    bool wasKept = false;
    std::unique_ptr<vdb::Vollex11Conn> kept = workerConnection(*s, &wasKept);
    bool spoilt = false; // a failure may have left the connection in a state not to hand on
    int generation = -1;
    vdb::RecordsetPtr rs;
    std::unique_ptr<Counter> counter; // the count of the read the worker opens, beside it
    QString reversed; // the query read backwards, when its order allows
    std::set<int> served;
    // Waits until the list is read again or closed.
    const auto holdOn = [&] {
        std::unique_lock<std::mutex> lock(s->m);
        s->cv.wait(lock, [&] { return s->stop || s->generation != generation; });
    };
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(s->m);
            if (s->stop) break;
            if (s->generation != generation) {
                generation = s->generation;
                rs.reset();
                served.clear();
            }
        }
        // A list shown without its first page is told once it is there, or the worker failed to get
        // it (the list then reads it itself).
        const auto tellFirst = [&] {
            bool tell = false;
            {
                std::lock_guard<std::mutex> lock(s->m);
                tell = s->firstAwaited && !s->firstTold;
                s->firstTold = s->firstTold || tell;
            }
            if (tell) page(list, 0, -1, {});
        };
        const auto noFirstPage = [&] {
            {
                std::lock_guard<std::mutex> lock(s->m);
                s->firstDone = true;
                s->cv.notify_all();
            }
            tellFirst();
        };
        try {
            if (!rs) {
                // An earlier read's count is left to end first; its result is of no use now.
                counter.reset();
                const auto startCounter = [&] {
                    counter = std::make_unique<Counter>(
                        s, [list, generation, count](int n) { count(list, generation, n); });
                };
                // On a server the first page of a new list is read alone: a count beside it, with
                // workers of its own, slows the rows the user waits for most. A file's count runs on
                // a core of this computer beside the window's set-up.
                const bool countLater = generation == 0 && s->dbType == 1;
                if (!countLater) startCounter();
                if (!kept->IsOpen() && !kept->Open()) {
                    noFirstPage();
                    error(list, generation, kept->LastError());
                    holdOn();
                    continue;
                }
                // Of a first page the list holds, one row is read again: the result's fields and order.
                const bool held = generation == 0 && s->firstHeld;
                const int opening = held ? 1 : s->pageSize;
                readHook(s->sql);
                rs = kept->OpenRecordsetP(s->sql, s->params, opening);
                if (!rs && reopened(*s, kept, wasKept)) rs = kept->OpenRecordsetP(s->sql, s->params, opening);
                wasKept = false;
                if (rs) rs->SetBlockSize(s->pageSize);
                if (!rs) {
                    noFirstPage();
                    error(list, generation, kept->LastError());
                    holdOn();
                    continue;
                }
                Page opened; // the first page read with the opening, shared with the list's page 0
                if (held) {
                    if (countLater) startCounter();
                } else if (generation == 0) {
                    // The first page came with the opening read: it goes to the list before the count.
                    QStringList fields;
                    for (int f = 0; f < rs->FieldCount(); ++f)
                        fields << rs->FieldAt(f).Name;
                    Page first = leadingRows(*rs, s->pageSize);
                    opened = first;
                    {
                        std::lock_guard<std::mutex> lock(s->m);
                        s->firstFields = std::move(fields);
                        s->firstPage = std::move(first);
                        s->firstDone = true;
                        s->cv.notify_all();
                    }
                    tellFirst();
                    if (countLater) startCounter();
                }
                reversed = ReversedQuery(s->sql, *rs);
                {
                    // The window may read the last page from the end while the count runs.
                    std::lock_guard<std::mutex> lock(s->m);
                    s->reversed = reversed;
                    s->reversedKnown = true;
                }
                // The counter told the list already; where it could not count, the read counts here.
                const int n = counter ? counter->Rows() : -1;
                if (n < 0) {
                    // A count stopped with its list is not made again here.
                    std::lock_guard<std::mutex> lock(s->m);
                    if (s->stop) continue;
                }
                if (n >= 0)
                    rs->SetEngineCount(n);
                else
                    count(list, generation, rs->RecordCount());
                // The first page again, in the order every later page follows, unless the list
                // already holds this read's own (then the pages after it are read ahead). One read
                // above from this record set is that page: it is handed over, not read again, and
                // nothing more is read until the window, which may still be being made, asks (pages
                // read ahead would take a core from it meanwhile).
                const int total = rs->RecordCount();
                bool holds = false; // the list took this read's first page, or has it coming
                {
                    std::lock_guard<std::mutex> lock(s->m);
                    holds = generation == 0 && (s->firstTaken || s->firstAwaited);
                }
                if (!held && !holds && generation == 0 && !opened.isEmpty()) {
                    page(list, generation, 0, std::move(opened));
                    served.insert(0);
                }
                std::lock_guard<std::mutex> lock(s->m);
                if (held) {
                    for (int i = 1; i <= kAheadPages && i * s->pageSize < total; ++i)
                        s->ahead.push_back(i);
                } else if (!holds && !served.count(0)) {
                    s->wanted.push_back(0);
                }
            }
            int want = -1;
            bool asked = false; // by the window, not read ahead
            QStringList sumFields;
            {
                std::unique_lock<std::mutex> lock(s->m);
                s->cv.wait(lock, [&] {
                    return s->stop || s->generation != generation || !s->sumFields.isEmpty() ||
                           (!s->held && (!s->wanted.empty() || !s->ahead.empty()));
                });
                if (s->stop) break;
                if (s->generation != generation) continue;
                if (!s->sumFields.isEmpty()) {
                    sumFields.swap(s->sumFields);
                } else if (!s->wanted.empty()) {
                    want = s->wanted.front();
                    s->wanted.pop_front();
                    asked = true;
                } else {
                    want = s->ahead.front();
                    s->ahead.pop_front();
                    if (served.count(want)) continue;
                }
            }
            if (!sumFields.isEmpty()) {
                // The total row: one statement on the server, however many rows the result holds.
                vdb::RecordsetPtr agg = kept->OpenRecordsetP(sumsQuery(s->sql, sumFields), s->params);
                if (!agg) {
                    error(list, generation, kept->LastError());
                    continue;
                }
                QVector<double> values(sumFields.size(), 0.0);
                for (int f = 0; f < values.size() && !agg->EOF_() && f < agg->FieldCount(); ++f) {
                    const QVariant v = agg->Value(f);
                    values[f] = v.isNull() ? 0.0 : v.toDouble();
                }
                sums(list, generation, std::move(values));
                continue;
            }
            const int total = rs->RecordCount();
            const int first = want * s->pageSize;
            Page rows;
            // Past the middle, the rows are fewer from the end than from the start.
            bool fromEnd = !reversed.isEmpty() && first > total / 2;
            if (fromEnd && !readFromEnd(*kept, reversed, s->params, total, first, s->pageSize, &rows)) {
                reversed.clear(); // not tried again
                fromEnd = false;
            }
            if (!fromEnd) rows = readPage(*rs, first, s->pageSize);
            page(list, generation, want, std::move(rows));
            served.insert(want);
            // The pages after one the window asked for are likely next; none past the end.
            std::lock_guard<std::mutex> lock(s->m);
            for (int i = 1; asked && i <= kAheadPages && (want + i) * s->pageSize < total; ++i)
                s->ahead.push_back(want + i);
        } catch (const std::exception& e) {
            spoilt = true;
            noFirstPage();
            error(list, generation, QString::fromUtf8(e.what()));
            holdOn();
        }
    }
    // No statement of the list may stay open on a connection handed on.
    rs.reset();
    if (!spoilt) keepConnection(*s, std::move(kept));
}

void work(std::shared_ptr<QueryRows::Shared> s, std::weak_ptr<QueryRows> list,
          void (*count)(const std::weak_ptr<QueryRows>&, int, int),
          void (*page)(const std::weak_ptr<QueryRows>&, int, int, Page),
          void (*error)(const std::weak_ptr<QueryRows>&, int, QString), SumsFn sums) {
    mdlSystem::RunBelowWindowThread();
    readPages(std::move(s), std::move(list), count, page, error, sums);
    // Counted gone only once its connection is closed: whoever waits for it may then take the file.
    --gLiveWorkers;
}

} // namespace

namespace {
QString plainStatement(const QString& sql) {
    QString text = sql.trimmed();
    while (text.endsWith(QLatin1Char(';')))
        text.chop(1);
    return text;
}
} // namespace

// The worker's own connection to the same database, and its statement.
void QueryRows::startWorker(const vdb::Vollex11Conn& conn, const QString& text, const QVariantList& params,
                            bool firstHeld, const QString& reversed) {
    auto s = std::make_shared<Shared>();
    s->connectLike(conn);
    s->sql = text;
    s->params = params;
    s->firstHeld = firstHeld;
    s->reversed = reversed;
    s->reversedKnown = firstHeld;
    // On a server the program and the server share the cores: the worker waits until the window has
    // painted the page it holds. A file's count runs beside the window's set-up as before.
    s->released = !(firstHeld && s->dbType == 1);
    m_shared = s;
    if (s->released) {
        start();
        return;
    }
    // Its thread is made then too: not on the window's thread before the page is in the grid. The
    // worker counts as live from now on; a list gone before the paint (or a quit) uncounts it.
    struct Pending {
        bool launched = false;
        ~Pending() {
            if (!launched) --gLiveWorkers;
        }
    };
    watchApp();
    ++gLiveWorkers;
    afterPainting([w = weak_from_this(), s, pending = std::make_shared<Pending>()] {
        {
            std::lock_guard<std::mutex> lock(s->m);
            s->released = true;
            if (s->stop) return;
        }
        auto list = w.lock();
        if (!list || list->m_shared != s) return;
        pending->launched = true;
        list->launch();
    });
}

std::shared_ptr<QueryRows> QueryRows::Start(const vdb::Vollex11Conn& conn, const QString& sql,
                                            const QVariantList& params) {
    const QString text = plainStatement(sql);
    if (hasTop(blankLiterals(text))) return nullptr; // read whole by Open, no worker
    std::shared_ptr<QueryRows> list(new QueryRows);
    list->m_sql = text;
    list->startWorker(conn, text, params);
    return list;
}

void QueryRows::ReadAll(const vdb::Vollex11Conn& conn, const QString& sql,
                        std::function<void(QVector<QVector<QVariant>> rows)> done) {
    auto s = std::make_shared<Shared>();
    s->connectLike(conn);
    watchApp();
    ++gSideReads;
    std::thread([s, sql, done = std::move(done)] {
        mdlSystem::RunBelowWindowThread();
        Page rows;
        bool ok = false;
        {
            bool kept = false;
            std::unique_ptr<vdb::Vollex11Conn> conn = workerConnection(*s, &kept);
            try {
                if (conn->IsOpen() || conn->Open()) {
                    vdb::RecordsetPtr rs = conn->OpenRecordset(sql);
                    if (!rs && reopened(*s, conn, kept)) rs = conn->OpenRecordset(sql);
                    if (rs) {
                        while (!rs->EOF_()) {
                            rows.push_back(currentRow(*rs));
                            rs->MoveNext();
                        }
                        rs->Close();
                        ok = true;
                    }
                }
            } catch (const std::exception&) {
                ok = false;
            }
            if (ok) keepConnection(*s, std::move(conn));
        }
        // A failed read hands nothing over: the caller reads for itself when it needs the rows.
        if (ok) post([done, rows = std::move(rows)]() mutable { done(std::move(rows)); });
        --gSideReads;
    }).detach();
}

bool QueryRows::StartedFor(const QString& sql, const QVariantList& params) const {
    return m_shared && m_fields.isEmpty() && m_generation == 0 && m_sql == plainStatement(sql) &&
           m_shared->params == params;
}

std::shared_ptr<QueryRows> QueryRows::Open(vdb::Vollex11Conn& conn, const QString& sql, QString* error,
                                           int firstRows, const QVariantList& params,
                                           std::shared_ptr<QueryRows> started) {
    const QString text = plainStatement(sql);
    const bool takeOver = started && started->StartedFor(text, params) &&
                          started->m_shared->dataSource == conn.DataSource &&
                          started->m_shared->database == conn.Database && started->m_shared->dbType == conn.DBType;
    std::shared_ptr<QueryRows> list = takeOver ? std::move(started) : std::shared_ptr<QueryRows>(new QueryRows);
    list->m_sql = text;
    firstRows = std::clamp(firstRows, 1, kPageSize);
    // The worker's first page is taken when it is there; else the list shows and it follows.
    if (takeOver && list->takeFirstPage(true) != FirstPage::Failed) return list;
    // One row past the first read tells whether there are more. The read is the record set's first
    // block, in the order its later blocks follow (ties broken as theirs), so the worker need not
    // read the page again.
    const bool top = hasTop(blankLiterals(text));
    readHook(text);
    vdb::RecordsetPtr rs = conn.OpenRecordsetP(text, params, top ? kPageSize : firstRows + 1);
    if (!rs) {
        if (error) *error = conn.LastError();
        return nullptr;
    }
    for (int f = 0; f < rs->FieldCount(); ++f) {
        const QString name = rs->FieldAt(f).Name;
        list->m_fields << name;
        if (!list->m_fieldIndex.contains(name.toLower())) list->m_fieldIndex.insert(name.toLower(), f);
    }
    Page first = leadingRows(*rs, firstRows + 1);
    // The last rows can be read from the end at once, the worker not begun yet.
    const QString reversed = top ? QString() : ReversedQuery(text, *rs);
    rs->Close();
    const bool more = first.size() > firstRows;
    if (more) first.resize(firstRows);
    if (!list->m_countKnown) list->m_count = int(first.size()); // a count that came first stays
    // The worker's page may have come first, whole and in the order of the later pages.
    if (!first.isEmpty() && !list->m_pages.contains(0)) list->m_pages.insert(0, std::move(first));
    if (!more) {
        list->m_count = int(list->m_pages.value(0).size());
        list->m_countKnown = true; // every row is here: no worker
        list->stopWorker();
        return list;
    }
    if (takeOver) return list;
    // A first page of other than the worker's page size is not one of its pages.
    list->startWorker(conn, text, params, !top && firstRows == kPageSize, reversed);
    return list;
}

QueryRows::FirstPage QueryRows::takeFirstPage(bool await) {
    // Never waited for on the window's thread: a page not there yet is handed over when it comes.
    Shared& s = *m_shared;
    std::unique_lock<std::mutex> lock(s.m);
    if (!s.firstDone && !s.stop && await) {
        s.firstAwaited = true;
        m_firstPending = true;
        return FirstPage::Pending;
    }
    if (!s.firstDone || s.firstFields.isEmpty() || s.generation != 0) return FirstPage::Failed;
    // The last rows read meanwhile brought the same fields.
    const bool learnt = !m_fields.isEmpty();
    for (int f = 0; !learnt && f < s.firstFields.size(); ++f) {
        const QString& name = s.firstFields[f];
        m_fields << name;
        if (!m_fieldIndex.contains(name.toLower())) m_fieldIndex.insert(name.toLower(), f);
    }
    Page first = std::move(s.firstPage);
    s.firstPage.clear();
    s.firstTaken = true;
    lock.unlock();
    // Fewer rows than the worker's page is every row (the first read asks for a whole page).
    const bool whole = first.size() < m_pageSize;
    const int shown = int(first.size());
    if (!m_countKnown) m_count = shown; // a count that came first stays
    if (!first.isEmpty() && !m_pages.contains(0)) m_pages.insert(0, std::move(first));
    if (whole) {
        m_count = shown;
        m_countKnown = true;
        stopWorker();
    }
    return FirstPage::Taken;
}

void QueryRows::deliverFirst() {
    if (!m_firstPending || !m_shared) return;
    m_firstPending = false;
    if (takeFirstPage(false) == FirstPage::Failed) {
        if (whenFirstFailed) whenFirstFailed();
        return;
    }
    if (onRowCountChanged) onRowCountChanged();
    if (m_count > 0 && onRowsChanged) onRowsChanged(0, std::min(m_count, m_pageSize) - 1);
    if (m_countKnown && whenCounted) whenCounted();
}

int QueryRows::LiveWorkers() {
    return gLiveWorkers.load();
}

int QueryRows::SideReads() {
    return gSideReads.load();
}

namespace {

std::shared_ptr<QueryRows::Shared> settingsOf(const vdb::Vollex11Conn& like) {
    auto s = std::make_shared<QueryRows::Shared>();
    s->connectLike(like);
    return s;
}

} // namespace

std::unique_ptr<vdb::Vollex11Conn> TakeKeptConnection(const vdb::Vollex11Conn& like, bool* kept) {
    return workerConnection(*settingsOf(like), kept, false);
}

void KeepConnection(const vdb::Vollex11Conn& like, std::unique_ptr<vdb::Vollex11Conn> conn) {
    if (!conn || conn->InTransaction()) return;
    watchApp();
    keepConnection(*settingsOf(like), std::move(conn));
}

void PrepareConnections(const vdb::Vollex11Conn& like, const QStringList& warm) {
    int n = kPrepared;
    std::shared_ptr<QueryRows::Shared> s = settingsOf(like);
    const QString key = s->key();
    {
        std::lock_guard<std::mutex> lock(gIdleMutex);
        int ready = 0;
        for (const IdleConn& c : gIdle) ready += c.key == key;
        n -= ready + gPreparing.value(key);
        if (n <= 0) return;
        gPreparing[key] += n;
    }
    watchApp();
    // Side by side: the list's worker wants the first at once, its count the next soon after.
    for (int i = 0; i < n; ++i) {
        ++gSideReads;
        std::thread([s, key, warm] {
            mdlSystem::RunBelowWindowThread();
            auto conn = std::make_unique<vdb::Vollex11Conn>();
            s->configure(*conn);
            if (conn->Open())
                for (const QString& sql : warm) conn->OpenRecordset(sql);
            // Handed on before it counts as no longer coming, so a waiting worker finds it.
            keepConnection(*s, std::move(conn));
            {
                std::lock_guard<std::mutex> lock(gIdleMutex);
                if (--gPreparing[key] <= 0) gPreparing.remove(key);
            }
            gIdleChanged.notify_all();
            --gSideReads;
        }).detach();
    }
}

void QueryRows::CloseIdleConnections() {
    {
        // Those being opened ahead are closed with the rest: the database may be taken away next.
        std::unique_lock<std::mutex> lock(gIdleMutex);
        gIdleChanged.wait_for(lock, std::chrono::seconds(30), [] { return gPreparing.isEmpty(); });
    }
    dropIdle(true);
}

void QueryRows::start() {
    watchApp();
    ++gLiveWorkers;
    launch();
}

void QueryRows::launch() {
    std::thread(
        work, m_shared, weak_from_this(),
        [](const std::weak_ptr<QueryRows>& w, int g, int n) {
            post([w, g, n] {
                if (auto l = w.lock()) l->deliverCount(g, n);
            });
        },
        [](const std::weak_ptr<QueryRows>& w, int g, int p, Page rows) {
            post([w, g, p, rows = std::move(rows)]() mutable {
                if (auto l = w.lock()) l->deliverPage(g, p, std::move(rows));
            });
        },
        [](const std::weak_ptr<QueryRows>& w, int g, QString e) {
            post([w, g, e] {
                if (auto l = w.lock()) l->deliverError(g, e);
            });
        },
        [](const std::weak_ptr<QueryRows>& w, int g, QVector<double> v) {
            post([w, g, v] {
                if (auto l = w.lock()) l->deliverSums(g, v);
            });
        })
        .detach();
}

void QueryRows::Retire(std::shared_ptr<QueryRows> list) {
    if (!list) return;
    list->stopWorker();
    afterPainting([gone = std::move(list)] {});
}

QueryRows::~QueryRows() {
    stopWorker();
}

void QueryRows::stopWorker() {
    if (!m_shared) return;
    {
        // The worker ends after its statement; nothing here waits for it.
        std::lock_guard<std::mutex> lock(m_shared->m);
        m_shared->stop = true;
        if (m_shared->counting) m_shared->counting->Cancel();
        m_shared->cv.notify_all();
    }
    m_shared.reset();
}

int QueryRows::RowCount() const {
    return m_count;
}

void QueryRows::want(int page) const {
    if (!m_shared || m_asked.contains(page)) return;
    m_asked.insert(page, true);
    std::lock_guard<std::mutex> lock(m_shared->m);
    auto& w = m_shared->wanted;
    w.erase(std::remove(w.begin(), w.end(), page), w.end());
    w.push_front(page);
    while (int(w.size()) > kQueuedPages) {
        m_asked.remove(w.back()); // stale: the user has moved on
        w.pop_back();
        ++m_shared->dropped;
    }
    m_shared->ahead.clear();
    m_shared->cv.notify_all();
}

const QVector<QVariant>* QueryRows::rowAt(int row) const {
    if (row < 0 || row >= m_count) return nullptr;
    const int page = row / m_pageSize;
    auto it = m_pages.constFind(page);
    if (it == m_pages.constEnd()) {
        want(page);
        return nullptr;
    }
    const int i = row % m_pageSize;
    return i < it->size() ? &it->at(i) : nullptr;
}

bool QueryRows::HasRow(int row) const {
    const int page = row / m_pageSize;
    auto it = m_pages.constFind(page);
    return row >= 0 && row < m_count && it != m_pages.constEnd() && row % m_pageSize < it->size();
}

QVariant QueryRows::Value(int row, int field) const {
    const QVector<QVariant>* r = rowAt(row);
    return r && field >= 0 && field < r->size() ? r->at(field) : QVariant();
}

int QueryRows::FieldIndex(const QString& name) const {
    return m_fieldIndex.value(name.toLower(), -1);
}

int QueryRows::fieldOfCol(int col) const {
    if (!m_grid || col < 1 || col >= m_grid->Cols() || IsColWithheld(m_grid, col)) return -1;
    const QString key = m_grid->ColKey(col);
    if (key.isEmpty()) return -1;
    return m_colFields.Of(col, key, [this](const QString& k) { return FieldIndex(k); });
}

QString QueryRows::CellText(int row, int col) const {
    if (col == 0) return QString::number(row + 1);
    const int f = fieldOfCol(col);
    return f < 0 ? QString() : GridCellText(Value(row, f));
}

QVariant QueryRows::CellValue(int row, int col) const {
    if (col == 0) return row + 1;
    const int f = fieldOfCol(col);
    return f < 0 ? QVariant() : Value(row, f);
}

void QueryRows::deliverCount(int generation, int count) {
    if (generation != m_generation) return; // a result of an earlier read
    m_count = count;
    m_countKnown = true;
    // The rows read from the end are the last ones: the pages they cover whole are here (unless
    // rows went meanwhile, and the tail no longer ends where the count says).
    if (const int from = count - int(m_tail.size()); !m_tail.isEmpty() && from >= 0) {
        for (int p = (from + m_pageSize - 1) / m_pageSize; p * m_pageSize < count; ++p) {
            const int n = std::min(m_pageSize, count - p * m_pageSize);
            m_pages.insert(p, m_tail.mid(p * m_pageSize - from, n));
            m_asked.remove(p);
        }
    }
    m_tail.clear();
    if (onRowCountChanged) onRowCountChanged();
    if (whenCounted) whenCounted();
}

void QueryRows::deliverPage(int generation, int page, Page rows) {
    if (page < 0) return deliverFirst(); // the first page of the first read is there, or failed
    if (generation != m_generation) return;
    m_asked.remove(page);
    if (m_pages.size() >= kKeptPages) {
        // The pages farthest from this one go first.
        for (auto it = m_pages.begin(); it != m_pages.end();)
            it = std::abs(it.key() - page) > kKeptPages / 2 ? m_pages.erase(it) : std::next(it);
    }
    const int n = int(rows.size());
    m_pages.insert(page, std::move(rows));
    if (n > 0 && onRowsChanged) onRowsChanged(page * m_pageSize, page * m_pageSize + n - 1);
}

void QueryRows::deliverError(int generation, const QString& error) {
    if (generation != m_generation) return;
    m_error = error;
    mdlFile::WriteErrorLog("mdlGridEx", QStringLiteral("QueryRows"), m_sql, error);
}

void QueryRows::deliverSums(int generation, const QVector<double>& sums) {
    if (generation != m_generation || !m_sumsDone) return;
    const auto done = std::move(m_sumsDone);
    m_sumsDone = nullptr;
    done(sums);
}

void QueryRows::RequestSums(const QStringList& fields, std::function<void(const QVector<double>&)> done) {
    if (!done) return;
    if (!m_shared || fields.isEmpty()) {
        // Every row is here: no statement.
        QVector<double> sums(fields.size(), 0.0);
        for (int i = 0; i < fields.size(); ++i) {
            const int f = FieldIndex(fields[i]);
            for (int r = 0; f >= 0 && r < m_count; ++r) {
                const QVariant v = Value(r, f);
                sums[i] += v.isNull() ? 0.0 : v.toDouble();
            }
        }
        done(sums);
        return;
    }
    m_sumsDone = std::move(done);
    std::lock_guard<std::mutex> lock(m_shared->m);
    m_shared->sumFields = fields;
    m_shared->cv.notify_all();
}

QString QueryRows::tailStatement(int n) const {
    if (!m_shared || m_countKnown || n <= 0) return {};
    std::lock_guard<std::mutex> lock(m_shared->m);
    return m_shared->reversedKnown ? m_shared->reversed : QString();
}

bool QueryRows::ReadTail(vdb::Vollex11Conn& conn, int n) {
    const QString reversed = tailStatement(n);
    if (reversed.isEmpty()) return false;
    readHook(reversed);
    vdb::RecordsetPtr rs = conn.OpenRecordsetP(reversed + QStringLiteral(" Limit %1").arg(n), m_shared->params);
    if (!rs) {
        m_error = conn.LastError();
        return false;
    }
    // Asked for before the first page came: the fields are learnt here.
    const bool learnt = !m_fields.isEmpty();
    for (int f = 0; !learnt && f < rs->FieldCount(); ++f) {
        const QString name = rs->FieldAt(f).Name;
        m_fields << name;
        if (!m_fieldIndex.contains(name.toLower())) m_fieldIndex.insert(name.toLower(), f);
    }
    Page rows = readPage(*rs, 0, n);
    rs->Close();
    std::reverse(rows.begin(), rows.end());
    m_tail = std::move(rows);
    return true;
}

bool QueryRows::RequestTail(int n, std::function<void()> done) {
    const QString reversed = tailStatement(n);
    if (reversed.isEmpty()) return false;
    watchApp();
    ++gLiveWorkers;
    // Not on the list's worker: it may be busy counting a million rows, which "末页" does not wait for.
    std::thread([s = m_shared, list = weak_from_this(), generation = m_generation, n, reversed,
                 sql = reversed + QStringLiteral(" Limit %1").arg(n), done = std::move(done)] {
        mdlSystem::RunBelowWindowThread();
        QStringList fields;
        Page rows;
        bool ok = false;
        QString error;
        {
            bool kept = false;
            std::unique_ptr<vdb::Vollex11Conn> conn = workerConnection(*s, &kept);
            try {
                if (conn->IsOpen() || conn->Open()) {
                    readHook(reversed);
                    vdb::RecordsetPtr rs = conn->OpenRecordsetP(sql, s->params);
                    if (!rs && reopened(*s, conn, kept)) rs = conn->OpenRecordsetP(sql, s->params);
                    if (rs) {
                        for (int f = 0; f < rs->FieldCount(); ++f)
                            fields << rs->FieldAt(f).Name;
                        rows = readPage(*rs, 0, n);
                        rs->Close();
                        ok = true;
                    }
                }
                if (!ok) error = conn->LastError();
            } catch (const std::exception& e) {
                ok = false;
                error = QString::fromUtf8(e.what());
            }
            if (ok) keepConnection(*s, std::move(conn));
        }
        if (ok) {
            std::reverse(rows.begin(), rows.end());
            post([list, generation, fields, rows = std::move(rows), done]() mutable {
                if (auto l = list.lock()) l->deliverTail(generation, fields, std::move(rows), done);
            });
        } else {
            // The page comes by its number with the count; the failure goes to the log.
            post([sql, error] { mdlFile::WriteErrorLog("mdlGridEx", QStringLiteral("RequestTail"), sql, error); });
        }
        --gLiveWorkers;
    }).detach();
    return true;
}

void QueryRows::deliverTail(int generation, const QStringList& fields, Page rows, const std::function<void()>& done) {
    // The count came first: the last page is read by its number as any other.
    if (generation != m_generation || m_countKnown) return;
    for (int f = 0; m_fields.isEmpty() && f < fields.size(); ++f)
        if (!m_fieldIndex.contains(fields[f].toLower())) m_fieldIndex.insert(fields[f].toLower(), f);
    if (m_fields.isEmpty()) m_fields = fields;
    m_tail = std::move(rows);
    if (done) done();
}

QVariant QueryRows::TailValue(int row, int field) const {
    if (row < 0 || row >= m_tail.size() || field < 0 || field >= m_tail[row].size()) return {};
    return m_tail[row][field];
}

void QueryRows::Refresh() {
    if (!m_shared) return;
    m_tail.clear();
    {
        std::lock_guard<std::mutex> lock(m_shared->m);
        m_generation = ++m_shared->generation;
        m_shared->wanted.clear();
        m_shared->ahead.clear();
        m_shared->cv.notify_all();
    }
    m_asked.clear();
    m_pages.clear();
    m_countKnown = false;
    if (m_count > 0 && onRowsChanged) onRowsChanged(0, m_count - 1);
}

bool QueryRows::FetchAll() {
    if (!m_shared) return true; // every row is here
    if (m_countKnown) {
        bool whole = true;
        for (int p = 0; whole && p * m_pageSize < m_count; ++p)
            whole = m_pages.contains(p) &&
                    m_pages.value(p).size() == std::min(m_pageSize, m_count - p * m_pageSize);
        if (whole) return true; // the rows shown are the rows kept
    }
    vdb::Vollex11Conn conn;
    m_shared->configure(conn);
    vdb::RecordsetPtr rs = conn.Open() ? conn.OpenRecordsetP(m_sql, m_shared->params) : nullptr;
    if (!rs) {
        m_error = conn.LastError();
        return false;
    }
    Page all = readPage(*rs, 0, INT_MAX);
    const int before = m_count;
    m_pages.clear();
    m_asked.clear();
    m_count = int(all.size());
    for (int p = 0; p * m_pageSize < m_count; ++p)
        m_pages.insert(p, all.mid(p * m_pageSize, m_pageSize));
    {
        // Nothing the worker still reads is needed now.
        std::lock_guard<std::mutex> lock(m_shared->m);
        m_generation = ++m_shared->generation;
        m_shared->wanted.clear();
        m_shared->ahead.clear();
        m_shared->cv.notify_all();
    }
    m_countKnown = true;
    if (before != m_count && onRowCountChanged) onRowCountChanged();
    if (m_count > 0 && onRowsChanged) onRowsChanged(0, m_count - 1);
    return true;
}

void QueryRows::HoldOpenings(bool held) {
    gHoldOpenings = held;
}

void QueryRows::WithIdleConnections(const std::function<void(vdb::Vollex11Conn&)>& fn) {
    std::lock_guard<std::mutex> lock(gIdleMutex);
    for (IdleConn& idle : gIdle)
        fn(*idle.conn);
}

void QueryRows::HoldCounts(bool held) {
    gHoldCounts = held;
}

int QueryRows::CountsHeld() {
    return gCountsHeld.load();
}

void QueryRows::SetCountHook(std::function<void(vdb::Vollex11Conn& conn)> hook) {
    std::lock_guard<std::mutex> lock(gReadHookMutex);
    gCountHook = std::move(hook);
}

void QueryRows::SetReadHook(std::function<void(const QString&)> hook) {
    std::lock_guard<std::mutex> lock(gReadHookMutex);
    gReadHook = std::move(hook);
}

void QueryRows::HoldPages(bool held) {
    if (!m_shared) return;
    std::lock_guard<std::mutex> lock(m_shared->m);
    m_shared->held = held;
    m_shared->cv.notify_all();
}

int QueryRows::DroppedRequests() const {
    if (!m_shared) return 0;
    std::lock_guard<std::mutex> lock(m_shared->m);
    return m_shared->dropped;
}

} // namespace mdlGridEx
