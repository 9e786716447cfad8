/*
 * Works out record keys from the extreme value a table holds and writes rows under them. The Get
 * functions differ only in their SQL and in what they add, and share aggregate, which turns the
 * query's single value into a 32-bit key. A key from GetNewID is not reserved by itself;
 * InsertWithNewIDs closes that gap by locking, reading, inserting and committing inside one
 * transaction level. The month's key depends on the globals gAcctYear and gAcctMonth, which must
 * be assigned before it is asked for.
 */
#include "record_ids.h"

#include "app/session.h"
#include "core/error_block.h"
#include "core/text_convert.h"
#include "platform/db/vollex11_conn.h"
#include "platform/vb/vb_error.h"

#include <QThread>
#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

int gAcctYear = 0;
int gAcctMonth = 0;

namespace mdlIndex {
namespace {

QString fieldOrID(const QString& field) {
    return field.isEmpty() ? QStringLiteral("ID") : field;
}

// Puts the failing SQL behind the connection's last error, so call it before anything else uses
// the connection.
[[noreturn]] void raiseDb(const vdb::Vollex11Conn& conn, const QString& sql) {
    vb::Err().Raise(vb::ErrNo::DbFailure, conn.LastError() + QStringLiteral(" (") + sql + QLatin1Char(')'));
}

// The first value of the query read as a key, plus `add`; `none` when there is no row.
int aggregate(vdb::Vollex11Conn& conn, const QString& sql, int add, int none) {
    RecordsetPtr rs = conn.OpenRecordset(sql, 2, 3, 3, 300);
    if (!rs) raiseDb(conn, sql);
    if (rs->RecordCount() < 1) {
        rs->Close();
        return none;
    }
    const QVariant v = rs->Value(0);
    rs->Close();
    // An aggregate over an empty table still yields one row, holding Null. That reads as 0, so a
    // new key becomes 0 + 1 = 1 without passing through none.
    const double r = std::nearbyint(ReadIDNumber(v.isNull() ? QString() : v.toString()) + add);
    // Written as a negated range test so that a NaN, which fails both comparisons, raises too.
    if (!(r >= std::numeric_limits<qint32>::min() && r <= std::numeric_limits<qint32>::max()))
        vb::Err().Raise(vb::ErrNo::Overflow, QStringLiteral("溢出：%1 的新编号超出范围").arg(sql));
    return int(r);
}

} // namespace

double ReadIDNumber(const QString& text) {
    // A plain key, as a list's cell holds it, is read without copying.
    if (!text.isEmpty() && text.size() <= 9 &&
        std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; })) {
        // Nine digits reach at most 999999999, which fits an int; longer texts take the slower
        // path below.
        int n = 0;
        for (QChar c : text)
            n = n * 10 + (c.unicode() - u'0');
        return n;
    }
    QString t;
    t.reserve(text.size());
    for (QChar c : text)
        if (c != QLatin1Char(' ') && c != QLatin1Char('\t') && c != QLatin1Char('\n')) t.append(c);
    // "&H1F" gives 1 * 16 + 15 = 31 and "&O17" gives 1 * 8 + 7 = 15. Another letter after the "&"
    // leaves the text to LeadingValue.
    if (t.size() >= 2 && t[0] == QLatin1Char('&')) {
        const QChar kind = t[1].toUpper();
        const int base = kind == QLatin1Char('H') ? 16 : kind == QLatin1Char('O') ? 8 : 0;
        if (base != 0) {
            double n = 0;
            for (int i = 2; i < t.size(); ++i) {
                const int d =
                    t[i].isDigit() ? t[i].digitValue()
                    : (base == 16 && t[i].toLower() >= QLatin1Char('a') && t[i].toLower() <= QLatin1Char('f'))
                        ? t[i].toLower().unicode() - 'a' + 10
                        : -1;
                // The first character that is no digit of the base ends the number: "&O18" reads
                // as 1, and "&H" alone as 0.
                if (d < 0 || d >= base) break;
                n = n * base + d;
            }
            return n;
        }
    }
    return mdlConvert::LeadingValue(t);
}

int GetNewID(vdb::Vollex11Conn& conn, const QString& table, const QString& field) {
    return aggregate(
        conn, QStringLiteral("select max(") + fieldOrID(field) + QStringLiteral(") from ") + table + u' ', 1,
        1);
}

int GetMaxID(vdb::Vollex11Conn& conn, const QString& table, const QString& field) {
    return aggregate(
        conn, QStringLiteral("select max(") + fieldOrID(field) + QStringLiteral(") from ") + table + u' ', 0,
        0);
}

int GetMinID(vdb::Vollex11Conn& conn, const QString& table, const QString& field) {
    return aggregate(
        conn, QStringLiteral("select Min(") + fieldOrID(field) + QStringLiteral(") from ") + table + u' ', 0,
        0);
}

// The maximum covers the accounting month's rows only, so numbering starts again at 1 in a month
// without rows, and the same key can occur in several months.
int GetNewIDByMonth(vdb::Vollex11Conn& conn, const QString& table, const QString& field) {
    return aggregate(conn,
                     QStringLiteral("Select max(") + fieldOrID(field) + QStringLiteral(") from ") + table +
                         QStringLiteral(" Where Year(BillDate)=") + QString::number(gAcctYear) +
                         QStringLiteral(" And Month(BillDate)=") + QString::number(gAcctMonth),
                     1, 1);
}

bool IsExistID(const QString& table, int id) {
    return ErrorBlock("mdlIndex", "IsExistID", id, false, [&] {
        // Raised inside the block, so a closed account set ends in the same logged false as a
        // failed query.
        if (!gSession.DbConn) vb::Err().Raise(91, QStringLiteral("帐套数据库未打开"));
        const QString sql = QStringLiteral("Select ID From ") + table + QStringLiteral(" Where ID =?");
        RecordsetPtr rs = gSession.DbConn->OpenRecordsetP(sql, {id});
        if (!rs) raiseDb(*gSession.DbConn, sql);
        const bool found = rs->RecordCount() > 0;
        rs->Close();
        return found;
    });
}

int InsertWithNewID(vdb::Vollex11Conn& conn, const QString& table, const QString& field,
                    const std::function<bool(int id)>& insert, int attempts) {
    return InsertWithNewIDs(conn, table, field, 1, insert, attempts);
}

// Only the first key is read from the table; insert must use exactly the count keys from there on,
// since the collision check looks at that range and no further. With first 41 and count 3 these
// are 41, 42 and 43. insert may run several times, so whatever it changes outside the database
// must bear repeating.
int InsertWithNewIDs(vdb::Vollex11Conn& conn, const QString& table, const QString& field, int count,
                     const std::function<bool(int first)>& insert, int attempts) {
    // A count below 1 would leave the check an empty range, and no collision would be recognised.
    count = std::max(count, 1);
    const QString f = fieldOrID(field);
    std::mt19937 random(std::random_device{}());
    for (int attempt = 0; attempt < attempts; ++attempt) {
        // A level of its own: inside the caller's transaction a collision undoes this attempt only.
        // Writers through here wait for each other on the table's lock, which lasts to the outermost
        // commit, so the key read after it is free; only writers that go around it can collide.
        vdb::TransGuard level(conn);
        if (!level.Begun() || !conn.LockForNewID(table)) vdb::RaiseDbError(conn);
        // Read after the lock and anew in each attempt, so a retry sees the keys that others have
        // committed meanwhile.
        const int id = GetNewID(conn, table, f);
        if (insert(id)) {
            if (!level.Commit()) vdb::RaiseDbError(conn);
            return id;
        }
        // Kept before the rollback and the check use the same connection, so that the error raised
        // below is the one of the write.
        const QString failure = conn.LastError();
        // Undone before the check, or rows this attempt had already written would count as someone
        // else's.
        level.Rollback();
        // Only keys that someone else holds now are worth another try.
        const QString check = QStringLiteral("Select ") + f + QStringLiteral(" From ") + table +
                              QStringLiteral(" Where ") + f + QStringLiteral(">=? And ") + f +
                              QStringLiteral("<?");
        RecordsetPtr rs = conn.OpenRecordsetP(check, {id, id + count});
        if (!rs) raiseDb(conn, check);
        const bool taken = rs->RecordCount() > 0;
        rs->Close();
        // The range is free, so the write failed for some other reason and repeating it would not
        // help.
        if (!taken) vb::Err().Raise(vb::ErrNo::DbFailure, failure);
        // Writers that collided once would collide again in step: each waits a little, at random.
        const int ceiling = std::min(400, 10 << std::min(attempt, 5));
        QThread::msleep(std::uniform_int_distribution<int>(1, ceiling)(random));
    }
    vb::Err().Raise(vb::ErrNo::DbFailure,
                    QStringLiteral("%1 的新编号连续 %2 次被他人占用，请稍后再试").arg(table).arg(attempts));
}

} // namespace mdlIndex
