// Date texts become local dates and times exactly as Qt makes them, in zones with summer time too.
#include "platform/db/db_values.h"

#include <QDateTime>
#include <cstring>
#include <ctime>
#include <gtest/gtest.h>

namespace {

// Sets the process's zone for one test and puts the old one back.
class ZoneScope {
public:
    explicit ZoneScope(const char* zone) : m_saved(qgetenv("TZ")) { set(zone); }
    ~ZoneScope() {
        if (m_saved.isNull())
            qunsetenv("TZ");
        else
            qputenv("TZ", m_saved);
        tzset();
    }
    void set(const char* zone) {
        qputenv("TZ", zone);
        tzset();
    }

private:
    QByteArray m_saved;
};

QDateTime parsed(QDate d, QTime t) {
    return vdb::DateFromText(d.toString(QStringLiteral("yyyy-MM-dd ")) +
                             t.toString(QStringLiteral("HH:mm:ss")))
        .toDateTime();
}

TEST(LocalDates, AroundChangesOfSummerTimeTheyAreQtsOwnLocalValues) {
    const struct {
        const char* zone;
        QDate spring, autumn; // days the offset changes
    } zones[] = {
        {"Europe/Berlin", QDate(2021, 3, 28), QDate(2021, 10, 31)},
        {"America/New_York", QDate(2021, 3, 14), QDate(2021, 11, 7)},
        {"Australia/Lord_Howe", QDate(2021, 10, 3), QDate(2021, 4, 4)}, // half an hour
        {"Asia/Shanghai", QDate(1988, 4, 17), QDate(1988, 9, 11)},
    };
    for (const auto& z : zones) {
        ZoneScope zone(z.zone);
        for (QDate change : {z.spring, z.autumn}) {
            for (int dd = -2; dd <= 2; ++dd) {
                const QDate day = change.addDays(dd);
                for (int secs = 0; secs < 86400; secs += 15 * 60 + 1) {
                    const QTime t = QTime(0, 0).addSecs(secs);
                    const QDateTime want(day, t), got = parsed(day, t);
                    const std::string where = std::string(z.zone) + " " +
                                              day.toString(Qt::ISODate).toStdString() + " " +
                                              t.toString(Qt::ISODate).toStdString();
                    ASSERT_EQ(got.timeSpec(), Qt::LocalTime) << where;
                    ASSERT_EQ(got.isValid(), want.isValid()) << where; // a skipped hour is no time
                    ASSERT_EQ(got.date(), want.date()) << where;
                    ASSERT_EQ(got.time(), want.time()) << where;
                    // In the small hours of the change an hour is missing or doubled, and which of two
                    // equal clock times the C library picks depends on its last call: compared where
                    // every time has one meaning.
                    if (dd == 0 && t >= QTime(1, 0) && t < QTime(5, 0)) continue;
                    ASSERT_EQ(got.offsetFromUtc(), want.offsetFromUtc()) << where;
                    ASSERT_EQ(got.toMSecsSinceEpoch(), want.toMSecsSinceEpoch()) << where;
                    ASSERT_EQ(got.isDaylightTime(), want.isDaylightTime()) << where;
                    ASSERT_EQ(got, want) << where;
                }
            }
        }
    }
}

TEST(LocalDates, AChangeOfZoneIsFollowedAtOnce) {
    ZoneScope zone("Asia/Shanghai");
    const QString text = QStringLiteral("2021-07-01 12:00:00");
    EXPECT_EQ(vdb::DateFromText(text).toDateTime().offsetFromUtc(), 8 * 3600);
    zone.set("America/New_York");
    EXPECT_EQ(vdb::DateFromText(text).toDateTime().offsetFromUtc(), -4 * 3600);
    EXPECT_EQ(vdb::DateFromText(text).toDateTime().toMSecsSinceEpoch(),
              QDateTime(QDate(2021, 7, 1), QTime(12, 0)).toMSecsSinceEpoch());
}

TEST(LocalDates, TextsThatAreNoDateStayInvalid) {
    for (const char* t : {"", "  ", "2021-13-01", "2021-02-30", "2021-01-01 25:00", "2021-01-01x",
                          "2021/01-01", "2021-01-01 10:00:00 x", "abc"})
        EXPECT_FALSE(vdb::DateFromText(QString::fromUtf8(t)).isValid()) << t;
    EXPECT_EQ(vdb::DateFromText(QStringLiteral(" 2021/1/2 3:04 ")).toDateTime(),
              QDateTime(QDate(2021, 1, 2), QTime(3, 4)));
    EXPECT_EQ(vdb::DateFromText(QStringLiteral("2021-01-02T03:04:05.678")).toDateTime(),
              QDateTime(QDate(2021, 1, 2), QTime(3, 4, 5)));
    // Full-width digits are digits too.
    EXPECT_EQ(vdb::DateFromText(QStringLiteral("２０２１-０１-０２")).toDateTime(),
              QDateTime(QDate(2021, 1, 2), QTime(0, 0)));
}

// An engine's bytes read in place give what the text read through QString gives.
TEST(LocalDates, EngineBytesReadAsTheirText) {
    ZoneScope zone("Europe/Berlin");
    for (const char* t :
         {"2021-01-02 03:04:05", "2021-01-02T03:04:05", "2021-01-02", "1999-12-31 23:59:59",
          "2021-03-28 02:30:00", "2021-10-31 02:30:00", "2021-13-01", "2021-02-30", "2021-02-29 00:00:00",
          "2024-02-29 12:00:00", "2021-01-01 24:00:00", "2021-01-01 10:60:00", "2021-01-01 10:00:61",
          "2021/01/02 03:04:05", "2021-01-02 3:04:05", "2021-01-02 03-04-05", "2021-01-02x03:04:05",
          "2021-1-02", "0000-01-01", "20a1-01-02", "2021-01-02 03:04:0x", "2021-01-02 03:04:05.5",
          " 2021-01-02", "2021-01-02 "}) {
        const QVariant fromBytes = vdb::DateFromUtf8(t, int(std::strlen(t)));
        const QVariant fromText = vdb::DateFromText(QString::fromUtf8(t));
        EXPECT_EQ(fromBytes.isValid(), fromText.isValid()) << t;
        EXPECT_EQ(fromBytes.toDateTime(), fromText.toDateTime()) << t;
        if (fromText.isValid()) { // namespace
            EXPECT_EQ(fromBytes.toDateTime().offsetFromUtc(), fromText.toDateTime().offsetFromUtc()) << t;
        }
    }
}

} // namespace
