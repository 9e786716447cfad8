/*
 * Formats dates, works out month lengths and turns preset names and menu keys into date ranges.
 * Clock readings go through Now, so a replaced clock link moves every range with it.
 * GetDateRangeOf and TbrMenuDateRange each choose a start text and an end bound that lies just
 * past the range; MakeRange parses both and moves the end back one second. Unreadable text and
 * unknown names end in RaiseTypeMismatch, which GetDateRangeOf passes on to its caller and
 * TbrMenuDateRange turns into false.
 */
#include "core/dates.h"

#include "core/core_links.h"
#include "core/error_block.h"
#include "core/settings_store.h"
#include "platform/vb/vb_error.h"

#include <QTime>
#include <limits>

namespace {

// Digits written directly: the locale's general formatter is slow, and a list writes a date per row.
void putDigits(QChar*& out, int value, int width) {
    // Fills from the right: 7 with width 2 writes the 7, then a 0, giving "07". Digits beyond the
    // width would be dropped and a negative value would give no digits, so callers check the year
    // first. The pointer moves on past the field.
    for (int i = width - 1; i >= 0; --i, value /= 10)
        out[i] = QChar(u'0' + value % 10);
    out += width;
}

} // namespace

QString FmtDate(const QDate& date) {
    // These years do not fit four plain digits, so Qt formats them; for an invalid date it returns
    // an empty text.
    if (!date.isValid() || date.year() < 1 || date.year() > 9999)
        return date.toString(QStringLiteral("yyyy-MM-dd"));
    int y = 0, m = 0, d = 0;
    date.getDate(&y, &m, &d);
    QString text(10, Qt::Uninitialized);
    QChar* out = text.data();
    putDigits(out, y, 4);
    *out++ = u'-';
    putDigits(out, m, 2);
    *out++ = u'-';
    putDigits(out, d, 2);
    return text;
}
QString FmtDate(const QDateTime& dateTime) {
    return FmtDate(dateTime.date());
}
QString FmtDateTime(const QDateTime& dateTime) {
    if (!dateTime.isValid() || dateTime.date().year() < 1 || dateTime.date().year() > 9999)
        return dateTime.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    const QTime t = dateTime.time();
    QString text = FmtDate(dateTime.date());
    // Ten characters of date plus nine for " HH:mm:ss". The pointer is taken after the resize,
    // which may move the buffer.
    text.resize(19);
    QChar* out = text.data() + 10;
    *out++ = u' ';
    putDigits(out, t.hour(), 2);
    *out++ = u':';
    putDigits(out, t.minute(), 2);
    *out++ = u':';
    putDigits(out, t.second(), 2);
    return text;
}

namespace mdlSystem {
namespace {

[[noreturn]] void RaiseTypeMismatch(const QString& what) {
    vb::Err().Raise(vb::ErrNo::TypeMismatch, QStringLiteral("类型不匹配: ") + what);
}

// Reads "yyyy-MM-dd" optionally followed by a time "H:mm" or "H:mm:ss".
QDateTime ParseMoment(const QString& text) {
    const QString t = text.trimmed();
    // "2024-03-05 8:30" splits into the date and "8:30"; the form with seconds fails and the one
    // without succeeds. A date alone means midnight.
    const QDate date = QDate::fromString(t.left(10), QStringLiteral("yyyy-MM-dd"));
    const QString timePart = t.mid(10).trimmed();
    QTime time(0, 0);
    if (!timePart.isEmpty()) {
        time = QTime::fromString(timePart, QStringLiteral("H:mm:ss"));
        if (!time.isValid()) time = QTime::fromString(timePart, QStringLiteral("H:mm"));
    }
    // The eleventh character must be a blank, so "2024-03-0508:30" is refused although both halves
    // can be read.
    if (!date.isValid() || !time.isValid() || (t.size() > 10 && t[10] != u' ')) RaiseTypeMismatch(text);
    return QDateTime(date, time);
}

QString MonthStartText(int year, int month) {
    // The month must be 1 to 12. Month 13 makes an invalid date, whose empty text ParseMoment
    // later refuses, so callers carry over into the next or previous year themselves.
    return FmtDate(QDate(year, month, 1)) + QStringLiteral(" 00:00:00");
}

// The start text and end bound as texts; the end is moved back one second.
DateRange MakeRange(const QString& startText, const QString& endBoundText) {
    // The bound "2024-04-01 00:00:00" gives the end 2024-03-31 23:59:59, so month lengths and leap
    // years need no handling by the callers.
    const QDateTime endBound = ParseMoment(endBoundText);
    DateRange range;
    range.Start = ParseMoment(startText);
    // Kept as written: a start without a time stays a bare date, while EndText carries a time.
    range.StartText = startText;
    range.End = endBound.addSecs(-1);
    range.EndText = FmtDateTime(range.End);
    return range;
}

QDateTime NowToSecond() {
    QDateTime now = Now();
    const QTime t = now.time();
    now.setTime(QTime(t.hour(), t.minute(), t.second()));
    return now;
}

} // namespace

QDateTime Now() {
    const auto& source = mdlLinks::Core().now;
    return source ? source() : QDateTime::currentDateTime();
}

QDate Today() {
    return Now().date();
}

WorkPeriod GetWorkPeriod() {
    if (const auto& source = mdlLinks::Core().workPeriod) {
        const WorkPeriod p = source();
        // The date test also refuses year 0, which Qt's calendar does not have.
        if (p.month >= 1 && p.month <= 12 && QDate(p.year, p.month, 1).isValid()) return p;
    }
    const QDate today = Today();
    return {today.year(), today.month()};
}

int GetMonthLastDay(int year, int month) {
    constexpr int lo = std::numeric_limits<qint16>::min(), hi = std::numeric_limits<qint16>::max();
    if (year < lo || year > hi || month + 1 < lo || month + 1 > hi)
        vb::Err().Raise(vb::ErrNo::Overflow, QStringLiteral("溢出"));
    // Months counted from January of year 0 make month 0 and 13 fall into the neighbouring years.
    const int index = year * 12 + month; // the month after, zero-based
    // Takes the first of the following month and steps back a day. For 2024 and month 2 the index
    // is 24290, which gives year 2024 and month 3, so the last day is 29. Division in C++ rounds
    // towards zero, so negative indexes need the second form to round down: -1 gives year -1,
    // month 12.
    const int nextYear = index >= 0 ? index / 12 : -((-index + 11) / 12);
    const int nextMonth = index - nextYear * 12 + 1;
    const QDate firstOfNext(nextYear, nextMonth, 1);
    const QDate last = firstOfNext.addDays(-1);
    // Year 10000 is let through because December 9999 is measured from January 10000.
    if (nextYear < 1 || nextYear > 10000 || !last.isValid() || last.year() < 1 || last.year() > 9999)
        vb::Err().Raise(vb::ErrNo::Overflow, QStringLiteral("溢出"));
    return last.day();
}

int GetMonthDays(int year, int month) {
    if (month < 1 || month > 12) return 0;
    switch (month) {
    case 2:
        // Qt's calendar decides on leap years: the 29th is valid only in one.
        return QDate(year, 2, 29).isValid() ? 29 : 28;
    case 4:
    case 6:
    case 9:
    case 11:
        return 30;
    default:
        return 31;
    }
}

int GetQuarterFirstMonth(int month) {
    if (month < 1 || month > 12) return 0;
    // Integer division drops the place within the quarter: month 8 gives 7 / 3 = 2, then 2 * 3 + 1
    // = 7.
    return (month - 1) / 3 * 3 + 1;
}

// GetDateRangeOf compares with these captions, so a change here needs the same change there; it
// also accepts presets that are not in this list.
QList<std::pair<QString, QVariant>> DateRangeComboItems() {
    return {{QStringLiteral("所有"), 0},
            {QStringLiteral("本年至今"), 1},
            {QStringLiteral("本月至今"), 2},
            {QStringLiteral("自定义"), QVariant()}};
}

DateRange GetDateRangeOf(const QString& preset) {
    // Read once, so that day, month and quarter agree even when midnight passes during the call.
    const QDateTime now = NowToSecond();
    const QDate today = now.date();
    const int y = today.year(), m = today.month();
    const int q = GetQuarterFirstMonth(m);
    const WorkPeriod work = GetWorkPeriod();
    const int ay = work.year, am = work.month;
    const int aq = GetQuarterFirstMonth(am);
    const QString tomorrow = FmtDate(today.addDays(1)) + QStringLiteral(" 00:00:00");

    if (preset == QStringLiteral("所有") || preset == QStringLiteral("自定义"))
        return MakeRange(QStringLiteral("1900-01-01"), FmtDateTime(now));
    if (preset == QStringLiteral("本年至今")) return MakeRange(MonthStartText(y, 1), tomorrow);
    if (preset == QStringLiteral("本月至今")) return MakeRange(MonthStartText(y, m), tomorrow);
    // Qt counts Monday as 1 and Sunday as 7: a Wednesday goes back two days, a Sunday six.
    if (preset == QStringLiteral("本周至今"))
        return MakeRange(FmtDate(today.addDays(1 - today.dayOfWeek())) + QStringLiteral(" 00:00:00"),
                         tomorrow);
    // In May q is 4, so the range runs from 1 January to the last second of 31 March. In the first
    // quarter it starts in October of the year before.
    if (preset == QStringLiteral("上季"))
        return MakeRange(q == 1 ? MonthStartText(y - 1, 10) : MonthStartText(y, q - 3), MonthStartText(y, q));
    if (preset == QStringLiteral("上年")) return MakeRange(MonthStartText(y - 1, 1), MonthStartText(y, 1));
    // December ends at January of the next year, since MonthStartText takes no month 13.
    if (preset == QStringLiteral("会计本期"))
        return MakeRange(MonthStartText(ay, am),
                         am == 12 ? MonthStartText(ay + 1, 1) : MonthStartText(ay, am + 1));
    // The accounting quarters belong to the working year, not to today's.
    if (preset == QStringLiteral("会计本季"))
        return MakeRange(MonthStartText(ay, aq),
                         aq == 10 ? MonthStartText(ay + 1, 1) : MonthStartText(ay, aq + 3));
    if (preset == QStringLiteral("会计本年"))
        return MakeRange(MonthStartText(ay, 1), MonthStartText(ay + 1, 1));
    if (preset == QStringLiteral("会计上期"))
        return MakeRange(am == 1 ? MonthStartText(ay - 1, 12) : MonthStartText(ay, am - 1),
                         MonthStartText(ay, am));
    if (preset == QStringLiteral("会计上季"))
        return MakeRange(aq == 1 ? MonthStartText(ay - 1, 10) : MonthStartText(ay, aq - 3),
                         MonthStartText(ay, aq));
    if (preset == QStringLiteral("会计上年"))
        return MakeRange(MonthStartText(ay - 1, 1), MonthStartText(ay, 1));
    RaiseTypeMismatch(preset);
}

QList<std::pair<QString, QString>> TbrDateMenuItems(int mode) {
    if (mode == 0 || mode == 1) {
        return {{QStringLiteral("daycur"), QStringLiteral("当日报表")},
                {QStringLiteral("daypre"), QStringLiteral("昨日报表")},
                {QStringLiteral("dayprepre"), QStringLiteral("前日报表")},
                {QStringLiteral("daythree"), QStringLiteral("近三日报表")},
                {QStringLiteral("thisweek"), QStringLiteral("本周至今")},
                {QStringLiteral("lastweek"), QStringLiteral("上周报表")},
                {QStringLiteral("week"), QStringLiteral("最近一周")},
                {QStringLiteral("monthcur"), QStringLiteral("本月至今")},
                {QStringLiteral("monthone"), QStringLiteral("上月")},
                {QStringLiteral("halfyear"), QStringLiteral("上半年")},
                {QStringLiteral("halfyearnext"), QStringLiteral("下半年")},
                {QStringLiteral("year"), QStringLiteral("本年至今")},
                {QStringLiteral("alldate"), QStringLiteral("建账至今")}};
    }
    // TbrMenuDateRange knows none of these keys and gives false for them.
    if (mode == 2) {
        return {{QStringLiteral("onemonth"), QStringLiteral("本月内计划")},
                {QStringLiteral("threemonth"), QStringLiteral("三个月内计划")},
                {QStringLiteral("sixmonth"), QStringLiteral("半年内计划")},
                {QStringLiteral("twelvemonth"), QStringLiteral("一年内付款计划")}};
    }
    return {};
}

bool TbrMenuDateRange(const QString& key, DateRange* range) {
    return ErrorBlock("mdlSystem", "TbrButtonMenuClick", key, false, [&] {
        // Stays text and is appended to the dates, so a bad setting shows up only when MakeRange
        // parses it. With "06:00:00", daycur runs from 06:00:00 today to 05:59:59 tomorrow.
        const QString t =
            mdlReg::GetRegSetting(QStringLiteral("DayTimeStart"), QStringLiteral("00:00:00")).toString();
        const QDate today = Today();
        const int y = today.year(), m = today.month();
        const QDate monday = today.addDays(1 - today.dayOfWeek());
        auto at = [&t](const QDate& d) { return FmtDate(d) + u' ' + t; };
        const QString k = key.toLower();
        // Filled first and copied to *range at the end, so an error on the way leaves the caller's
        // range as it was. Bounds reach one day past the last day covered: -2 to +1 is three days
        // and -6 to +1 is seven, today included.
        DateRange r;
        if (k == u"daycur")
            r = MakeRange(at(today), at(today.addDays(1)));
        else if (k == u"daypre")
            r = MakeRange(at(today.addDays(-1)), at(today));
        else if (k == u"dayprepre")
            r = MakeRange(at(today.addDays(-2)), at(today.addDays(-1)));
        else if (k == u"daythree")
            r = MakeRange(at(today.addDays(-2)), at(today.addDays(1)));
        else if (k == u"thisweek")
            r = MakeRange(FmtDate(monday), at(today.addDays(1)));
        else if (k == u"lastweek")
            r = MakeRange(FmtDate(monday.addDays(-7)), FmtDate(monday));
        else if (k == u"week")
            r = MakeRange(at(today.addDays(-6)), at(today.addDays(1)));
        else if (k == u"monthcur")
            r = MakeRange(at(QDate(y, m, 1)), at(today.addDays(1)));
        else if (k == u"monthone")
            r = MakeRange(at(QDate(y, m, 1).addMonths(-1)), at(QDate(y, m, 1)));
        else if (k == u"halfyear")
            r = MakeRange(at(QDate(y, 1, 1)), at(QDate(y, 7, 1)));
        else if (k == u"halfyearnext")
            r = MakeRange(at(QDate(y, 7, 1)), at(QDate(y + 1, 1, 1)));
        else if (k == u"year")
            r = MakeRange(at(QDate(y, 1, 1)), at(today.addDays(1)));
        else if (k == u"alldate")
            r = MakeRange(at(QDate(2000, 1, 1)), at(today.addDays(1)));
        else
            RaiseTypeMismatch(key);
        *range = r;
        return true;
    });
}

} // namespace mdlSystem
