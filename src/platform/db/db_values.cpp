#include "db_driver.h"

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <cstdlib>
#include <ctime>

namespace vdb {

// Accepts "yyyy-M-d", "yyyy/M/d", with an optional "h:m[:s]" after a blank or a "T".
QVariant DateFromText(const QString& text) {
    const QString t = text.trimmed();
    if (t.isEmpty()) return {};
    int i = 0;
    const int n = t.size();
    auto number = [&](int maxDigits, int* out) {
        int start = i, v = 0;
        while (i < n && i - start < maxDigits && t[i].isDigit())
            v = v * 10 + t[i++].digitValue();
        *out = v;
        return i > start;
    };
    int y, mo, d, h = 0, mi = 0, s = 0;
    if (!number(4, &y) || i >= n || (t[i] != '-' && t[i] != '/')) return {};
    const QChar sep = t[i++];
    if (!number(2, &mo) || i >= n || t[i] != sep) return {};
    ++i;
    if (!number(2, &d)) return {};
    if (i < n) {
        if (t[i] != ' ' && t[i] != 'T') return {};
        while (i < n && (t[i] == ' ' || t[i] == 'T'))
            ++i;
        if (!number(2, &h) || i >= n || t[i] != ':') return {};
        ++i;
        if (!number(2, &mi)) return {};
        if (i < n && t[i] == ':') {
            ++i;
            if (!number(2, &s)) return {};
            if (i < n && t[i] == '.') { // fractions of a second are dropped
                ++i;
                while (i < n && t[i].isDigit())
                    ++i;
            }
        }
        if (i != n) return {};
    }
    QDate date(y, mo, d);
    QTime time(h, mi, s);
    if (!date.isValid() || !time.isValid()) return {};
    return QDateTime(date, time);
}

void FixLocalZone() {
    static const bool fixed = [] {
        if (!qEnvironmentVariableIsSet("TZ")) qputenv("TZ", ":/etc/localtime");
        tzset();
        return true;
    }();
    (void)fixed;
}

QString DateToText(const QVariant& value) {
    switch (value.typeId()) {
    case QMetaType::QDateTime:
        return value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    case QMetaType::QDate:
        return value.toDate().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 00:00:00");
    default: {
        QVariant d = DateFromText(value.toString());
        return d.isValid() ? d.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : QString();
    }
    }
}

bool CheckBoundTexts(const QVariantList& params, QString* error) {
    for (const QVariant& v : params) {
        if (v.typeId() != QMetaType::QString) continue;
        if (v.toString().contains(QChar(0))) {
            if (error) *error = QStringLiteral("文本中含有空字符(NUL)，不能保存或查询");
            return false;
        }
    }
    return true;
}

} // namespace vdb
