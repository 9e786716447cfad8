#include "core/period_dates.h"

#include "core/text_convert.h"
#include "platform/db/sql_functions.h"

#include <cmath>

namespace mdlJxc {

QString GetDateAddUnit(const QString& unitWord) {
    if (unitWord == QStringLiteral("年")) return QStringLiteral("yyyy");
    if (unitWord == QStringLiteral("月")) return QStringLiteral("m");
    if (unitWord == QStringLiteral("日")) return QStringLiteral("d");
    if (unitWord == QStringLiteral("小时")) return QStringLiteral("h");
    return QString();
}

} // namespace mdlJxc

namespace mdlSystem {

QDateTime DateAdd(const QString& interval, long long number, const QDateTime& date) {
    if (!date.isValid()) return {};
    // Steps far beyond the calendar would overflow the arithmetic below.
    if (std::llabs(number) > 100000000LL) return {};
    const QString i = interval.toLower();
    QDateTime r;
    if (i == QLatin1String("yyyy"))
        r = date.addYears(int(number));
    else if (i == QLatin1String("q"))
        r = date.addMonths(int(number * 3));
    else if (i == QLatin1String("m"))
        r = date.addMonths(int(number));
    else if (i == QLatin1String("ww"))
        r = date.addDays(number * 7);
    else if (i == QLatin1String("d") || i == QLatin1String("y") || i == QLatin1String("w"))
        r = date.addDays(number);
    else if (i == QLatin1String("h"))
        r = date.addSecs(number * 3600);
    else if (i == QLatin1String("n"))
        r = date.addSecs(number * 60);
    else if (i == QLatin1String("s"))
        r = date.addSecs(number);
    if (!r.isValid() || r.date().year() < 100 || r.date().year() > 9999) return {};
    return r;
}

QDateTime DateFromText(const QString& text) {
    vdb::DateParts p;
    if (!vdb::ParseDateText(text.trimmed().toStdString(), &p)) return {};
    const QDateTime d(QDate(p.year, p.month, p.day), QTime(p.hour, p.minute, p.second));
    return d.isValid() ? d : QDateTime();
}

QString DateText(const QDateTime& date) {
    if (!date.isValid()) return QString();
    const QString day = date.date().toString(QStringLiteral("yyyy-MM-dd"));
    return date.time() == QTime(0, 0)
               ? day
               : day + QLatin1Char(' ') + date.time().toString(QStringLiteral("HH:mm:ss"));
}

double LeadingNumber(const QString& text) {
    const double v = mdlConvert::LeadingValue(text);
    return std::isfinite(v) ? v : 0;
}

QString NextDateText(const QString& lastDate, const QString& periodText, const QString& unitWord) {
    const QString interval = mdlJxc::GetDateAddUnit(unitWord);
    if (interval.isEmpty()) return QString();
    // The steps are whole units: a fraction of one is dropped.
    const double period = std::trunc(LeadingNumber(periodText));
    if (period < 1 || period > 1e8) return QString();
    const QDateTime last = DateFromText(lastDate);
    if (!last.isValid()) return QString();
    return DateText(DateAdd(interval, (long long)period, last));
}

} // namespace mdlSystem
